// The expression base: node positions, the operator-precedence expression parser of the lexer,
// the argument-list helpers of the built-in functions and the value comparison shared by the
// comparison operators.

#include "expression.h"
#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlercall.h"
#include "literal.h"
#include "numconv.h"
#include "operators.h"
#include "scriptpoint.h"
#include "variable.h"
#include "varref.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace
{

// A word used as a variable: the reference the handler being compiled resolves, else (with
// create) a new local of that handler: empty before "[", else holding its own name (an unquoted
// literal that can be assigned to). PS_NO_MATCH when the word names no variable and create is
// off; PS_ERROR after reporting an error. The reference has parsed its "[index]" suffixes.
Parse_stat parsevariable(KXScriptPoint &sp, const KXString &name, bool bracket, bool create,
                         KXExpression **node)
{
    KXHandler *handler = sp.gethandler();
    KXVarref *ref = nullptr;
    if (handler == nullptr || handler->findvar(name, &ref) != PS_NORMAL) {
        delete ref;
        ref = nullptr;
        if (!create)
            return PS_NO_MATCH;
        if (KXexplicitvariables)
            return KXE_parseerror(PE_EXPRESSION_NOTNUMBER, sp);
        if (handler == nullptr || handler->newvar(name, bracket ? KXString() : name, &ref) != PS_NORMAL ||
            ref == nullptr) {
            delete ref;
            return KXE_parseerror(PE_EXPRESSION_FACTOR, sp);
        }
    }
    if (ref->parse(sp, false) != PS_NORMAL) {
        delete ref;
        return KXE_parseerror(PE_EXPRESSION_FACTOR, sp);
    }
    if (ref->parsearray(sp) != PS_NORMAL) {
        delete ref;
        return PS_ERROR;
    }
    *node = ref;
    return PS_NORMAL;
}

// Parses a property expression from the lexer's next token with errors locked (the words may
// be read another way). On failure the lexer is back where it was and nothing is left behind.
bool trypropertyparse(KXScriptPoint &sp, KXExpression **node, bool the = true)
{
    KXScriptPoint saved(sp);
    KXExpression *prop = KXhooks.newproperty();
    KXerrorlock++;
    Parse_stat stat = prop->parse(sp, the);
    KXerrorlock--;
    if (stat != PS_NORMAL) {
        delete prop;
        sp = saved;
        return false;
    }
    *node = prop;
    return true;
}

// Relative bound under which two numbers compare equal.
const double COMPARE_EPSILON = 2.220446049250313e-15;

} // namespace

// ---------------------------------------------------------------------------------------------
// The node base

Parse_stat KXExpression::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    return PS_NORMAL;
}

void KXExpression::initpoint(KXScriptPoint &sp)
{
    line = sp.getline();
    column = sp.getprevioustokencolumn();
}

// ---------------------------------------------------------------------------------------------
// Building the tree

void KXScriptPoint::insertfactor(KXExpression *node, KXExpression *&top, KXExpression **root)
{
    if (top != nullptr) {
        top->right = node;
        node->root = top;
    } else {
        *root = node;
        top = node;
    }
}

Parse_stat KXScriptPoint::insertbinop(KXExpression *op, KXExpression *&top, KXExpression **root)
{
    if (top == nullptr) {
        delete op;
        return KXE_parseerror(PE_EXPRESSION_NOLEFT, *this);
    }
    if (op->rank > top->rank) {
        // Binds more tightly: takes top's right operand.
        op->left = top->right;
        if (op->left != nullptr)
            op->left->root = op;
        top->right = op;
        op->root = top;
    } else {
        KXExpression *n = top;
        while (n->root != nullptr && op->rank <= n->root->rank)
            n = n->root;
        if (n->rank == OR_POW && op->rank == OR_POW) {
            // "^" groups to the right.
            op->left = n->right;
            if (op->left != nullptr)
                op->left->root = op;
            n->right = op;
            op->root = n;
        } else {
            KXExpression *parent = n->root;
            op->left = n;
            op->root = parent;
            if (parent != nullptr) {
                if (parent->right == n)
                    parent->right = op;
                else
                    parent->left = op;
            } else {
                *root = op;
            }
            n->root = op;
        }
    }
    top = op;
    return PS_NORMAL;
}

namespace
{

// Puts a unary operator, a group or a prefix sign below top (or at the root) and makes it top.
Parse_stat insertunary(KXScriptPoint &sp, KXExpression *node, KXExpression *&top, KXExpression **root)
{
    if (top != nullptr) {
        if (top->right != nullptr) {
            delete node;
            return KXE_parseerror(PE_EXPRESSION_UNARY, sp);
        }
        top->right = node;
        node->root = top;
    } else {
        *root = node;
    }
    top = node;
    return PS_NORMAL;
}

// Tokens read by the outermost expression being parsed, nested argument lists included. A
// compiled expression is evaluated and freed by recursion as deep as its tree, and parsing a
// nested call recurses too, so the size of one expression is capped to keep that recursion well
// inside the machine stack: a larger one is a parsing error instead of a crash.
const uint32_t MAX_EXPRESSION_TOKENS = 5000;
uint32_t s_expnesting = 0;
uint32_t s_exptokens = 0;

struct ExpressionNesting {
    ExpressionNesting()
    {
        if (s_expnesting++ == 0)
            s_exptokens = 0;
    }
    ~ExpressionNesting() { s_expnesting--; }
};

} // namespace

Parse_stat KXScriptPoint::parseexp(bool single, bool items, KXExpression **root)
{
    ExpressionNesting nesting;
    KXExpression *top = nullptr;
    *root = nullptr;
    bool needfact = true;
    bool the = false;
    uint32_t depth = 0;
    bool commaitems = items;

    for (;;) {
        Symbol_type type;
        Parse_stat stat = next(type);
        if (stat != PS_NORMAL) {
            if (needfact)
                return KXE_parseerror(PE_EXPRESSION_MISSING, *this);
            if (depth > 0)
                return KXE_parseerror(PE_EXPRESSION_PAREN, *this);
            return PS_NORMAL;
        }
        if (++s_exptokens > MAX_EXPRESSION_TOKENS)
            return KXE_parseerror(PE_EXPRESSION_FACTOR, *this);

        const LT *te = nullptr;
        bool found = false;
        if (type == ST_OP || type == ST_MIN || type == ST_LP || type == ST_RP || type == ST_ID)
            found = lookup(SP_FACTOR, te) == PS_NORMAL;

        if (!needfact) {
            bool continues = type == ST_OP || type == ST_MIN || type == ST_RP ||
                             (type == ST_SEP && commaitems) ||
                             (found && (te->type == TT_UNOP || te->type == TT_BINOP));
            if (!continues) {
                if (depth > 0)
                    return KXE_parseerror(PE_EXPRESSION_FOLLOW, *this);
                backup();
                return PS_NORMAL;
            }
        }

        switch (type) {
        case ST_SEP: {
            if (!commaitems) {
                // A missing argument: an empty value in its place.
                KXExpression *lit = new KXLiteral(KXString(KXnull, 0));
                lit->parse(*this, false);
                insertfactor(lit, top, root);
                backup();
                return PS_NORMAL;
            }
            if (needfact)
                return KXE_parseerror(PE_EXPRESSION_OPERAND, *this);
            KXExpression *item = new KXItem;
            if (insertbinop(item, top, root) != PS_NORMAL)
                return PS_ERROR;
            needfact = true;
            if (item->parse(*this, false) == PS_ERROR)
                return PS_ERROR;
            continue; // single never ends on an operator
        }
        case ST_LIT: {
            KXExpression *lit = new KXLiteral(gettoken());
            insertfactor(lit, top, root);
            needfact = false;
            the = false;
            if (lit->parse(*this, false) == PS_ERROR)
                return PS_ERROR;
            break;
        }
        case ST_NUM: {
            double n;
            if (!KXU_stor8(gettoken(), n))
                return KXE_parseerror(PE_EXPRESSION_NOTNUMBER, *this);
            KXExpression *c = new KXConstant(gettoken(), n);
            c->parse(*this, false);
            insertfactor(c, top, root);
            needfact = false;
            the = false;
            break;
        }
        default:
            if (!found) {
                if (the) {
                    // "the" followed by a word that is not a keyword: a custom property, else
                    // a call of a user-defined function without arguments.
                    backup();
                    KXExpression *prop = nullptr;
                    if (trypropertyparse(*this, &prop)) {
                        insertfactor(prop, top, root);
                        needfact = false;
                        the = false;
                        break;
                    }
                    // Not a property: a call of the user-defined function of that name. Without
                    // "(" its argument list fails to parse; the call then has no arguments.
                    Symbol_type wordtype;
                    if (next(wordtype) != PS_NORMAL || gettoken().length == 0)
                        return KXE_parseerror(PE_EXPRESSION_FACTOR, *this);
                    KXFuncref *call = new KXFuncref(gettoken());
                    call->parse(*this, false);
                    insertfactor(call, top, root);
                    needfact = false;
                    the = false;
                    break;
                }
                if (type != ST_ID)
                    return KXE_parseerror(PE_EXPRESSION_FACTOR, *this);
                KXExpression *c = nullptr;
                if (lookupconstant(&c) == PS_NORMAL) {
                    c->parse(*this, false);
                    insertfactor(c, top, root);
                    needfact = false;
                    the = false;
                    break;
                }
                // A call of a user-defined function (a "(" follows) or a variable of the
                // handler being compiled.
                KXScriptPoint atname(*this);
                Symbol_type nexttype;
                Parse_stat nextstat = next(nexttype);
                bool paren = nextstat == PS_NORMAL && nexttype == ST_LP;
                bool bracket = nextstat == PS_NORMAL && nexttype == ST_LB && gettoken().sptr[0] == '[';
                *this = atname; // errors name the word
                if (paren) {
                    KXFuncref *call = new KXFuncref(gettoken());
                    if (call->parse(*this, false) != PS_NORMAL) {
                        delete call;
                        return KXE_parseerror(PE_EXPRESSION_FACTOR, *this);
                    }
                    insertfactor(call, top, root);
                    needfact = false;
                    the = false;
                    break;
                }
                KXExpression *var = nullptr;
                if (parsevariable(*this, gettoken(), bracket, true, &var) != PS_NORMAL)
                    return PS_ERROR;
                insertfactor(var, top, root);
                needfact = false;
                the = false;
                break;
            }
            switch (te->type) {
            case TT_THE:
                if (!needfact)
                    return KXE_parseerror(PE_EXPRESSION_FOLLOW, *this);
                the = true;
                continue;
            case TT_CHUNK: {
                // A chunk or object reference reads itself from its first word.
                backup();
                KXChunk *ref = new KXChunk(0);
                if (ref->parse(*this, the) != PS_NORMAL) {
                    delete ref;
                    return KXE_parseerror(PE_EXPRESSION_CHUNK, *this);
                }
                insertfactor(ref, top, root);
                needfact = false;
                the = false;
                break;
            }
            case TT_FUNCTION: {
                KXString name = gettoken();
                KXExpression *f = KXhooks.newfunction(te->which);
                if (f != nullptr) {
                    KXScriptPoint saved(*this);
                    if (f->parse(*this, the) == PS_NORMAL) {
                        insertfactor(f, top, root);
                        needfact = false;
                        the = false;
                        break;
                    }
                    delete f;
                    *this = saved;
                }
                if (the)
                    return KXE_parseerror(PE_EXPRESSION_FUNCTION, *this);
                // The word serves as a name: a variable the handler knows, else a literal.
                KXExpression *var = nullptr;
                Parse_stat vstat = parsevariable(*this, name, false, false, &var);
                if (vstat == PS_ERROR)
                    return PS_ERROR;
                if (vstat == PS_NORMAL) {
                    insertfactor(var, top, root);
                    needfact = false;
                    the = false;
                    break;
                }
                if (KXexplicitvariables)
                    return KXE_parseerror(PE_EXPRESSION_NOTNUMBER, *this);
                KXExpression *lit = new KXLiteral(name);
                lit->parse(*this, false);
                insertfactor(lit, top, root);
                needfact = false;
                the = false;
                break;
            }
            case TT_UNOP:
            case TT_LPAREN: {
                if (!needfact)
                    return KXE_parseerror(PE_EXPRESSION_UNARY, *this);
                KXExpression *op = KXN_new_operator(te->which);
                Parse_stat ostat = op->parse(*this, the);
                if (ostat == PS_ERROR) {
                    delete op;
                    return PS_ERROR;
                }
                if (insertunary(*this, op, top, root) != PS_NORMAL)
                    return PS_ERROR;
                if (te->type == TT_LPAREN) {
                    depth++;
                    commaitems = true;
                }
                needfact = ostat != PS_BREAK;
                if (!needfact)
                    the = false;
                break;
            }
            case TT_BIN_OR_UNOP:
                if (needfact && (top == nullptr || (top->rank == OR_GROUP_OPEN && top->right == nullptr) ||
                                 (top->left != nullptr && top->right == nullptr))) {
                    KXExpression *op = KXN_new_operator(te->which);
                    op->rank = OR_UNARY;
                    op->initpoint(*this);
                    if (insertunary(*this, op, top, root) != PS_NORMAL)
                        return PS_ERROR;
                    continue;
                }
                // A binary "+" or "-".
                [[fallthrough]];
            case TT_BINOP: {
                if (needfact)
                    return KXE_parseerror(PE_EXPRESSION_OPERAND, *this);
                KXExpression *op = KXN_new_operator(te->which);
                Parse_stat ostat = op->parse(*this, the);
                if (ostat == PS_ERROR) {
                    delete op;
                    return PS_ERROR;
                }
                if (insertbinop(op, top, root) != PS_NORMAL)
                    return PS_ERROR;
                if (ostat == PS_BREAK) {
                    // The operator has read its own operand ("is a number").
                    op->right = op->left;
                    op->left = nullptr;
                    needfact = false;
                } else {
                    needfact = true;
                }
                break;
            }
            case TT_RPAREN:
                if (depth == 0) {
                    if (needfact)
                        return KXE_parseerror(PE_EXPRESSION_MISSING, *this);
                    backup();
                    return PS_NORMAL;
                }
                if (top == nullptr || top->right == nullptr)
                    return KXE_parseerror(PE_EXPRESSION_MISSING, *this);
                while (top->rank != OR_GROUP_OPEN && top->root != nullptr)
                    top = top->root;
                if (top->rank != OR_GROUP_OPEN)
                    return KXE_parseerror(PE_EXPRESSION_MISSING, *this);
                top->rank = OR_FACTOR;
                if (--depth == 0)
                    commaitems = items;
                if (top->root != nullptr)
                    top = top->root;
                needfact = false;
                the = false;
                break;
            case TT_PROPERTY: {
                // A property expression, tried quietly; when it fails the word serves as a value.
                backup();
                KXExpression *prop = nullptr;
                if (trypropertyparse(*this, &prop, the)) {
                    insertfactor(prop, top, root);
                    needfact = false;
                    the = false;
                    break;
                }
                next(type);
                if (KXexplicitvariables)
                    return KXE_parseerror(PE_EXPRESSION_NOTNUMBER, *this);
                {
                    KXExpression *lit = new KXLiteral(gettoken());
                    lit->parse(*this, false);
                    insertfactor(lit, top, root);
                }
                needfact = false;
                the = false;
                break;
            }
            default:
                backup();
                return KXE_parseerror(PE_EXPRESSION_FACTOR, *this);
            }
        }
        if (single && !needfact && depth == 0)
            return PS_NORMAL;
    }
}

// ---------------------------------------------------------------------------------------------
// Argument lists of built-in functions

void KXExpression::freeexps(KXExpression *exps[], uint16_t count)
{
    for (uint16_t i = 0; i < count; i++) {
        delete exps[i];
        exps[i] = nullptr;
    }
}

Parse_stat KXExpression::getexps(KXScriptPoint &sp, KXExpression *exps[], uint16_t &count)
{
    count = 0;
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL || type != ST_LP)
        return KXE_parseerror(PE_FACTOR_NOLPAREN, sp);
    if (sp.next(type) == PS_NORMAL && type == ST_RP)
        return PS_NORMAL;
    sp.backup();
    for (;;) {
        KXExpression *exp = nullptr;
        if (sp.parseexp(false, false, &exp) != PS_NORMAL) {
            delete exp;
            freeexps(exps, count);
            count = 0;
            return KXE_parseerror(PE_FACTOR_BADPARAM, sp);
        }
        exps[count++] = exp;
        if (sp.next(type) != PS_NORMAL) {
            freeexps(exps, count);
            count = 0;
            return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
        }
        if (type == ST_RP)
            return PS_NORMAL;
        if (count >= MAX_EXP) {
            freeexps(exps, count);
            count = 0;
            return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
        }
        if (type != ST_SEP) {
            freeexps(exps, count);
            count = 0;
            return KXE_parseerror(PE_FACTOR_NOTSEP, sp);
        }
    }
}

namespace
{

// Reads a parenthesised list of between low and high expressions into out (unused slots null).
// A wrong count fails without a message of its own.
Parse_stat getrange(KXExpression *self, KXScriptPoint &sp, uint16_t low, uint16_t high, KXExpression **out[])
{
    KXExpression *exps[KXExpression::MAX_EXP] = {};
    uint16_t count = 0;
    if (self->getexps(sp, exps, count) != PS_NORMAL)
        return PS_ERROR;
    if (count < low || count > high) {
        KXExpression::freeexps(exps, count);
        return PS_ERROR;
    }
    for (uint16_t i = 0; i < high; i++)
        *out[i] = i < count ? exps[i] : nullptr;
    return PS_NORMAL;
}

// The the-form argument: "of" and one operand (or a whole expression).
Parse_stat getofparam(KXExpression *self, KXScriptPoint &sp, KXExpression **exp, bool single, bool optional)
{
    self->initpoint(sp);
    *exp = nullptr;
    if (sp.skip_token(SP_FACTOR, TT_OF, PT_OF) != PS_NORMAL) {
        if (optional)
            return PS_NORMAL;
        return KXE_parseerror(PE_FACTOR_NOOF, sp);
    }
    if (sp.parseexp(single, false, exp) != PS_NORMAL) {
        delete *exp;
        *exp = nullptr;
        return KXE_parseerror(PE_FACTOR_BADPARAM, sp);
    }
    return PS_NORMAL;
}

} // namespace

Parse_stat KXExpression::get0params(KXScriptPoint &sp)
{
    return getrange(this, sp, 0, 0, nullptr);
}

Parse_stat KXExpression::get0or1param(KXScriptPoint &sp, KXExpression **exp, bool the)
{
    if (the)
        return getofparam(this, sp, exp, false, true);
    KXExpression **out[] = {exp};
    return getrange(this, sp, 0, 1, out);
}

Parse_stat KXExpression::get1param(KXScriptPoint &sp, KXExpression **exp, bool the)
{
    if (the)
        return getofparam(this, sp, exp, true, false);
    KXExpression **out[] = {exp};
    return getrange(this, sp, 1, 1, out);
}

Parse_stat KXExpression::get1or2params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2, bool the)
{
    if (the) {
        *e2 = nullptr;
        return getofparam(this, sp, e1, true, false);
    }
    KXExpression **out[] = {e1, e2};
    return getrange(this, sp, 1, 2, out);
}

Parse_stat KXExpression::get2params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2)
{
    KXExpression **out[] = {e1, e2};
    return getrange(this, sp, 2, 2, out);
}

Parse_stat KXExpression::get2or3params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2,
                                       KXExpression **e3)
{
    KXExpression **out[] = {e1, e2, e3};
    return getrange(this, sp, 2, 3, out);
}

Parse_stat KXExpression::get3params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2,
                                    KXExpression **e3)
{
    KXExpression **out[] = {e1, e2, e3};
    return getrange(this, sp, 3, 3, out);
}

Parse_stat KXExpression::get4or5params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2,
                                       KXExpression **e3, KXExpression **e4, KXExpression **e5)
{
    KXExpression **out[] = {e1, e2, e3, e4, e5};
    return getrange(this, sp, 4, 5, out);
}

Parse_stat KXExpression::get6params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2,
                                    KXExpression **e3, KXExpression **e4, KXExpression **e5,
                                    KXExpression **e6)
{
    KXExpression **out[] = {e1, e2, e3, e4, e5, e6};
    return getrange(this, sp, 6, 6, out);
}

// ---------------------------------------------------------------------------------------------
// Comparison

bool KXExpression::compare(KXExecPoint &ep, int16_t &result, bool deep)
{
    if (left == nullptr || left->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_EXPRESSION_LEFT, line, column);
        return false;
    }
    KXExecPoint ep2(ep);
    if (right == nullptr || right->eval(ep2) != ES_NORMAL) {
        KXE_execerror(EE_EXPRESSION_RIGHT, line, column);
        return false;
    }
    // ep is also the context: only its settings are read from it.
    result = (int16_t)compare_values(ep, ep2, ep, deep);
    return true;
}

namespace
{

// Whether the value may be a number: a number, or a string whose first byte after white space
// can begin one. (Cheap: it reads no further.)
bool maybenumeric(KXExecPoint &ep)
{
    switch (ep.getformat()) {
    case VF_NUMBER:
    case VF_BOTH:
        return true;
    case VF_STRING: {
        const KXString &s = ep.getsvalue();
        uint32_t i = 0;
        while (i < s.length &&
               (s.sptr[i] == ' ' || s.sptr[i] == '\t' || s.sptr[i] == '\n' || s.sptr[i] == '\r' ||
                s.sptr[i] == '\v' || s.sptr[i] == '\f' || (unsigned char)s.sptr[i] == 0xCA))
            i++;
        if (i == s.length)
            return false;
        char c = s.sptr[i];
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
    }
    default:
        return false;
    }
}

// Whether the value counts as a number; a string that reads as one becomes both.
bool isnumeric(KXExecPoint &ep)
{
    switch (ep.getformat()) {
    case VF_NUMBER:
    case VF_BOTH:
        return true;
    case VF_STRING: {
        if (!maybenumeric(ep))
            return false;
        errno = 0;
        bool ok = ep.ston() == ES_NORMAL && errno != ERANGE;
        errno = 0;
        return ok;
    }
    default:
        return false;
    }
}

} // namespace

int KXExpression::compare_numbers(double n1, double n2)
{
    double d = std::fabs(n1 - n2);
    // Equal numbers, and numbers that differ by far more than the tolerance (d / m above
    // 1e-12, rounding or not), are told without the division: counters and bounds compared in
    // every loop. A difference that is no number (a NaN operand, or two infinities) is left to
    // the full test below.
    if (d == 0.0)
        return 0;
    if (d == d) {
        double a1 = std::fabs(n1);
        double a2 = std::fabs(n2);
        double least = a1 < a2 ? a1 : a2;
        if (d > least * 1e-12 && (least >= COMPARE_EPSILON || d >= COMPARE_EPSILON))
            return n1 < n2 ? -1 : 1;
    }
    double m = std::fmin(std::fabs(n1), std::fabs(n2));
    if (d / m < COMPARE_EPSILON || (m < COMPARE_EPSILON && d < COMPARE_EPSILON))
        return 0;
    return n1 < n2 ? -1 : 1;
}

int KXExpression::compare_values(KXExecPoint &a, KXExecPoint &b, KXExecPoint &context, bool deep)
{
    // Two numbers (the common case) compare at once, as the test below would find them.
    Value_format af = a.getformat();
    Value_format bf = b.getformat();
    if ((af == VF_NUMBER || af == VF_BOTH) && (bf == VF_NUMBER || bf == VF_BOTH))
        return compare_numbers(a.getnvalue(), b.getnvalue());
    bool aarray = af == VF_ARRAY;
    bool barray = bf == VF_ARRAY;
    if (deep && aarray && barray)
        return compare_arrays(a, b, context);
    // An array and a value that is not one are never equal.
    if (deep && aarray != barray)
        return aarray ? 1 : -1;

    // Both sides are read as numbers only when both can be (a long text compared with empty is
    // not read through first).
    if (maybenumeric(a) && maybenumeric(b) && isnumeric(a) && isnumeric(b))
        return compare_numbers(a.getnvalue(), b.getnvalue());

    // An array (compared shallowly) reads as the empty text.
    KXString s1 = a.textvalue();
    KXString s2 = b.textvalue();
    uint32_t n = s1.length < s2.length ? s1.length : s2.length;
    if (n > 0) {
        if (a.getcasesensitive()) {
            // Only the sign of memcmp is defined; the caller keeps 16 bits of the answer.
            int r = memcmp(s1.sptr, s2.sptr, n);
            if (r != 0)
                return r < 0 ? -1 : 1;
        } else {
            const unsigned char *p1 = (const unsigned char *)s1.sptr;
            const unsigned char *p2 = (const unsigned char *)s2.sptr;
            for (uint32_t i = 0; i < n; i++) {
                int r = (int)KXlowercasingtable[p1[i]] - (int)KXlowercasingtable[p2[i]];
                if (r != 0)
                    return r;
            }
        }
    }
    if (s1.length == s2.length)
        return 0;
    return s1.length < s2.length ? -1 : 1;
}

int KXExpression::compare_arrays(KXExecPoint &a, KXExecPoint &b, KXExecPoint &context)
{
    KXVariableArray &aa = a.getarray()->getarray();
    KXVariableArray &ba = b.getarray()->getarray();
    if (aa.getnfilled() != ba.getnfilled())
        return aa.getnfilled() < ba.getnfilled() ? -1 : 1;
    bool cs = context.getcasesensitive();
    uint32_t index = 0;
    KXHashentry *entry = nullptr;
    while ((entry = aa.getnextkey(index, entry)) != nullptr) {
        KXHashentry *other = ba.lookuphash(entry->getkey(), cs, false);
        if (other == nullptr)
            return 32767;
        KXExecPoint e1(context);
        KXExecPoint e2(context);
        entry->getvalue().fetch(e1);
        other->getvalue().fetch(e2);
        int r = compare_values(e1, e2, context, true);
        if (r != 0)
            return r;
    }
    return 0;
}
