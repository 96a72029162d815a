// Evaluation of the operators, and the operator factory.

#include "operators.h"

#include "chunk.h"
#include "colornames.h"
#include "comparetruth.h"
#include "error.h"
#include "execpoint.h"
#include "hooks.h"
#include "keywords.h"
#include "literal.h"
#include "numconv.h"
#include "osservices.h"
#include "paths.h"
#include "processes.h"
#include "scriptpoint.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

KXExpression *KXN_new_operator(int number)
{
    switch (number) {
    case O_GROUPING:
        return new KXGrouping;
    case O_NOT:
        return new KXNot;
    case O_NOT_BITS:
        return new KXNotBits;
    case O_POW:
        return new KXPow;
    case O_THERE:
        return new KXThere;
    case O_TIMES:
        return new KXTimes;
    case O_OVER:
        return new KXOver;
    case O_DIV:
        return new KXDiv;
    case O_MOD:
        return new KXMod;
    case O_PLUS:
        return new KXPlus;
    case O_MINUS:
        return new KXMinus;
    case O_CONCAT:
        return new KXConcat;
    case O_CONCAT_SPACE:
        return new KXConcatSpace;
    case O_LT:
        return new KXLessThan;
    case O_LE:
        return new KXLessThanEqual;
    case O_GE:
        return new KXGreaterThanEqual;
    case O_GT:
        return new KXGreaterThan;
    case O_CONTAINS:
        return new KXContains;
    case O_NE:
        return new KXNotEqual;
    case O_EQ:
        return new KXEqual;
    case O_IS:
        return new KXIs;
    case O_AND_BITS:
        return new KXAndBits;
    case O_XOR_BITS:
        return new KXXorBits;
    case O_OR_BITS:
        return new KXOrBits;
    case O_AND:
        return new KXAnd;
    case O_OR:
        return new KXOr;
    case O_WRAP:
        return new KXWrap;
    case O_BEGINS_WITH:
        return new KXBeginsWith;
    case O_ENDS_WITH:
        return new KXEndsWith;
    default:
        return new KXExpression;
    }
}

namespace
{

// Boolean results borrow the shared views of "true" and "false".
inline void setboolean(KXExecPoint &ep, bool b)
{
    ep.setsvalue(b ? KXtruemcstring : KXfalsemcstring);
}

// Evaluates first into ep and makes its text ep's own (an array counts as empty), then second
// into a copy of ep, and hands that copy to finish, which sets the result in ep. An operand that
// fails adds its error code.
template <class Finish>
Exec_stat evaltextpair(const KXExpression *node, KXExecPoint &ep, KXExpression *first, uint16_t firsterr,
                       KXExpression *second, uint16_t seconderr, Finish finish)
{
    if (first == nullptr || first->eval(ep) != ES_NORMAL) {
        KXE_execerror(firsterr, node->line, node->column);
        return ES_ERROR;
    }
    if (ep.getformat() == VF_ARRAY) {
        ep.clear();
    } else if (ep.grabsvalue() != ES_NORMAL) {
        KXE_execerror(firsterr, node->line, node->column);
        return ES_ERROR;
    }
    KXExecPoint ep2(ep);
    if (second == nullptr || second->eval(ep2) != ES_NORMAL) {
        KXE_execerror(seconderr, node->line, node->column);
        return ES_ERROR;
    }
    finish(ep2);
    return ES_NORMAL;
}

// Whether a value is the text "true" (without regard to case).
bool istrue(KXExecPoint &ep)
{
    KXString s = ep.textvalue();
    if (s.length != KXtruemcstring.length)
        return false;
    for (uint32_t i = 0; i < s.length; i++)
        if (KXlowercasingtable[(unsigned char)s.sptr[i]] != (unsigned char)KXtruemcstring.sptr[i])
            return false;
    return true;
}

// The value as a number; false for an array or a text that is not one.
bool tonumber(KXExecPoint &ep, double &n)
{
    if (ep.getformat() == VF_ARRAY || ep.ton() != ES_NORMAL)
        return false;
    n = ep.getnvalue();
    return true;
}

// The unsigned 32-bit operand of the bitwise operators.
uint32_t touint32(double x)
{
    if (!(x > 0.0))
        return 0;
    x += 0.5;
    if (!(x < 4294967295.0))
        return 4294967295u;
    return (uint32_t)x;
}

// Replaces the exec point's array value (borrowed or owned) by an owned deep copy.
KXVariableValue *copyarray(KXExecPoint &ep)
{
    KXVariableValue *v = new KXVariableValue;
    v->copy(*ep.getarray());
    ep.setarray(v, true);
    return v;
}

// Equal bytes, exactly or through the lower-casing table.
bool sametext(const char *a, const char *b, uint32_t n, bool casesensitive)
{
    if (casesensitive)
        return memcmp(a, b, n) == 0;
    for (uint32_t i = 0; i < n; i++)
        if (KXlowercasingtable[(unsigned char)a[i]] != KXlowercasingtable[(unsigned char)b[i]])
            return false;
    return true;
}

// Error numbers of the arithmetic operators.
struct ArithErrors {
    uint16_t left, right, overflow, divzero, rightarray, array;
};

ArithErrors aritherrors(int which)
{
    switch (which) {
    case O_TIMES:
        return {EE_TIMES_BADLEFT, EE_TIMES_BADRIGHT, EE_TIMES_OVERFLOW, 0, 0, EE_TIMES_BADARRAY};
    case O_OVER:
        return {EE_OVER_BADLEFT, EE_OVER_BADRIGHT,   EE_OVER_OVERFLOW,
                EE_OVER_ZERO,    EE_OVER_RIGHTARRAY, EE_OVER_BADARRAY};
    case O_DIV:
        return {EE_DIV_BADLEFT, EE_DIV_BADRIGHT,   EE_DIV_OVERFLOW,
                EE_DIV_ZERO,    EE_DIV_RIGHTARRAY, EE_DIV_BADARRAY};
    case O_MOD:
        return {EE_MOD_BADLEFT, EE_MOD_BADRIGHT,   EE_MOD_OVERFLOW,
                EE_MOD_ZERO,    EE_MOD_RIGHTARRAY, EE_MOD_BADARRAY};
    case O_WRAP:
        return {EE_WRAP_BADLEFT, EE_WRAP_BADRIGHT,   EE_WRAP_OVERFLOW,
                EE_WRAP_ZERO,    EE_WRAP_RIGHTARRAY, EE_WRAP_BADARRAY};
    case O_PLUS:
        return {EE_PLUS_BADLEFT, EE_PLUS_BADRIGHT, EE_PLUS_OVERFLOW, 0, 0, EE_ADD_BADARRAY};
    case O_MINUS:
    default:
        return {EE_MINUS_BADLEFT,    EE_MINUS_BADRIGHT, EE_MINUS_OVERFLOW, 0,
                EE_MINUS_RIGHTARRAY, EE_MINUS_BADARRAY};
    }
}

} // namespace

Exec_stat KXGrouping::eval(KXExecPoint &ep)
{
    if (right == nullptr)
        return ES_ERROR;
    return right->eval(ep);
}

Exec_stat KXNot::eval(KXExecPoint &ep)
{
    if (right == nullptr || right->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_NOT_BADRIGHT, line, column);
        return ES_ERROR;
    }
    setboolean(ep, !istrue(ep));
    return ES_NORMAL;
}

Exec_stat KXNotBits::eval(KXExecPoint &ep)
{
    double n;
    if (right == nullptr || right->eval(ep) != ES_NORMAL || !tonumber(ep, n)) {
        KXE_execerror(EE_BITNOT_BADRIGHT, line, column);
        return ES_ERROR;
    }
    ep.setnvalue((double)(uint32_t)~touint32(n));
    return ES_NORMAL;
}

Exec_stat KXPow::eval(KXExecPoint &ep)
{
    double l, r;
    if (left == nullptr || left->eval(ep) != ES_NORMAL || !tonumber(ep, l)) {
        KXE_execerror(EE_POW_BADLEFT, line, column);
        return ES_ERROR;
    }
    if (right == nullptr || right->eval(ep) != ES_NORMAL || !tonumber(ep, r)) {
        KXE_execerror(EE_POW_BADRIGHT, line, column);
        return ES_ERROR;
    }
    errno = 0;
    double result = pow(l, r);
    if (errno != 0) {
        errno = 0;
        KXE_execerror(EE_POW_OVERFLOW, line, column);
        return ES_ERROR;
    }
    ep.setnvalue(result);
    return ES_NORMAL;
}

// The forms with an array operand, in ep: the left array (leftarray; it is copied) combined with
// the right number or array, else the right array (n + a, n * a) combined with the left number l.
Exec_stat KXArithmetic::evalarrays(KXExecPoint &ep, bool leftarray, double l)
{
    const ArithErrors errs = aritherrors(which);
    if (leftarray) {
        KXVariableValue *copy = copyarray(ep);
        // The right operand goes into a second exec point while ep holds the left array.
        KXExecPoint ep2(ep);
        double r = 0.0;
        if (right == nullptr || right->eval(ep2) != ES_NORMAL ||
            (ep2.getformat() != VF_ARRAY && !tonumber(ep2, r))) {
            KXE_execerror(errs.right, line, column);
            return ES_ERROR;
        }
        // Every element of the copy combined with the right number or the right array's partner.
        if (!copy->getarray().factorarray(ep2, which)) {
            errno = 0;
            KXE_execerror(errs.array, line, column);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
    if (which != O_PLUS && which != O_TIMES) {
        KXE_execerror(errs.rightarray, line, column);
        return ES_ERROR;
    }
    // n + a and n * a: the copy of the right array combined with the left number.
    KXVariableValue *v = new KXVariableValue;
    v->copy(*ep.getarray());
    ep.clear();
    ep.setnvalue(l);
    bool ok = v->getarray().factorarray(ep, which);
    ep.setarray(v, true);
    if (!ok) {
        errno = 0;
        KXE_execerror(errs.array, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

namespace
{
// fmod, with whole numbers (the common case) done in integers: the same remainder, with the
// sign of l also when it is 0.
// The remainder of whole numbers below 2^53 with a divisor that is not 0, done in integers (the
// unsigned 32-bit division when both fit: the common counters and moduli); false otherwise.
inline bool wholeremainder(double l, double r, double &result)
{
    const double limit = 9007199254740992.0; // 2^53: every whole number below is exact
    if (!(l > -limit && l < limit && r > -limit && r < limit))
        return false;
    int64_t li = (int64_t)l;
    int64_t ri = (int64_t)r;
    if ((double)li != l || (double)ri != r || ri == 0)
        return false;
    int64_t q;
    if (li >= 0 && ri > 0 && li <= (int64_t)UINT32_MAX && ri <= (int64_t)UINT32_MAX)
        q = (int64_t)((uint32_t)li % (uint32_t)ri);
    else
        q = li % ri;
    result = q != 0 ? (double)q : std::copysign(0.0, l);
    return true;
}

inline double remainderof(double l, double r)
{
    double result;
    if (wholeremainder(l, r, result))
        return result;
    return fmod(l, r);
}

enum Arith_outcome { AO_OK, AO_DIVZERO, AO_OVERFLOW };

// The operations with a quotient: division, div, mod and wrap.
Arith_outcome quotientof(int which, double l, double r, double &result)
{
    // A whole remainder needs no quotient: a divisor of at least 1 in size keeps it finite.
    if (which == O_MOD && wholeremainder(l, r, result))
        return AO_OK;
    if (r == 0.0)
        return AO_DIVZERO;
    double q = l / r;
    if (!std::isfinite(q))
        return AO_OVERFLOW;
    if (which == O_DIV)
        result = q >= 0.0 ? floor(q) : ceil(q);
    else if (which == O_MOD)
        result = remainderof(l, r);
    else if (which == O_WRAP)
        result = KXU_fwrap(l, r);
    else
        result = q;
    return std::isfinite(result) ? AO_OK : AO_OVERFLOW;
}

// One arithmetic operation on two numbers. Adding, subtracting, multiplying and dividing
// doubles sets no errno: only a result that is not finite is an overflow. Inline: the sum,
// difference and product of the general path are done in place.
inline Arith_outcome arithmetic(int which, double l, double r, double &result)
{
    switch (which) {
    case O_PLUS:
        result = l + r;
        break;
    case O_MINUS:
        result = l - r;
        break;
    case O_TIMES:
        result = l * r;
        break;
    default:
        return quotientof(which, l, r, result);
    }
    // A sum or product beyond the largest double is an overflow, whichever its sign.
    return std::isfinite(result) ? AO_OK : AO_OVERFLOW;
}
} // namespace

KXArithmetic::Operand KXArithmetic::classify(KXExpression *e, bool isleft)
{
    Operand op;
    if (e == nullptr) {
        op.kind = isleft ? OK_ZERO : OK_OTHER;
        return op;
    }
    // Parentheses evaluate their contents.
    while (e != nullptr && dynamic_cast<KXGrouping *>(e) != nullptr && e->rank == OR_FACTOR)
        e = e->right;
    if (e == nullptr)
        return op;
    // A variable with subscripts is read through the exec point (its keys are evaluated).
    if (KXVarref *v = dynamic_cast<KXVarref *>(e)) {
        if (v->getdimensions() == 0) {
            op.kind = OK_VARIABLE;
            op.variable = v;
        }
    } else if (KXConstant *c = dynamic_cast<KXConstant *>(e);
               c != nullptr && c->getnumber() != KXConstant::NOVALUE) {
        op.kind = OK_CONSTANT;
        op.constant = c->getnumber();
    } else if (KXArithmetic *a = dynamic_cast<KXArithmetic *>(e)) {
        op.kind = OK_NESTED;
        op.nested = a;
    }
    return op;
}

void KXArithmetic::knowoperands()
{
    leftop = classify(left, true);
    rightop = classify(right, false);
    bothheld = leftop.kind != OK_OTHER && rightop.kind != OK_OTHER;
    double r = rightop.constant;
    if (rightop.kind == OK_CONSTANT && r >= 1.0 && r < 4294967296.0 && (double)(uint32_t)r == r) {
        wholedivisor = (uint32_t)r;
        divisormagic = UINT64_MAX / wholedivisor + 1;
    }
    operandsknown = true;
}

__attribute__((always_inline)) inline bool KXArithmetic::operandnumber(const Operand &op, KXExecPoint &ep,
                                                                       double &r_number)
{
    if (op.kind == OK_VARIABLE)
        return op.variable->heldnumber(ep, r_number);
    if (op.kind == OK_CONSTANT) {
        r_number = op.constant;
        return true;
    }
    if (op.kind == OK_NESTED)
        return op.nested->heldnumber(ep, r_number);
    r_number = 0.0;
    return op.kind == OK_ZERO;
}

namespace
{
// The answer of a held form that has none.
constexpr double NOTHELD = std::numeric_limits<double>::quiet_NaN();
} // namespace

double KXArithmetic::heldnone(KXArithmetic *, KXExecPoint &)
{
    return NOTHELD;
}

double KXArithmetic::heldany(KXArithmetic *a, KXExecPoint &ep)
{
    double l, r, result;
    if (!operandnumber(a->leftop, ep, l) || !operandnumber(a->rightop, ep, r) ||
        arithmetic(a->which, l, r, result) != AO_OK)
        return NOTHELD;
    return result;
}

// An operand's number, read as its kind is: false for a variable that holds none or is not
// found without a call (heldany then reads it); a nested operation gives what it gave.
template <int L>
__attribute__((always_inline)) inline bool KXArithmetic::operandas(const Operand &op, KXExecPoint &ep,
                                                                   double &r_number, KXVariable **r_var)
{
    if constexpr (L == OK_VARIABLE) {
        // The variable has no subscripts (classify); r_var, when asked, is set to it.
        KXVariable *var = op.variable->quickvar(ep);
        if (var == nullptr || (var->value.format != VF_NUMBER && var->value.format != VF_BOTH))
            return false;
        r_number = var->value.nvalue;
        if (r_var != nullptr)
            *r_var = var;
    } else if constexpr (L == OK_CONSTANT) {
        r_number = op.constant;
    } else {
        r_number = op.nested->heldvalue(ep);
    }
    return true;
}

template <int L, int R, int OP>
__attribute__((always_inline)) inline double KXArithmetic::combine(const KXArithmetic *a, double l, double r)
{
    // A sum, difference or product with an operand that is not finite is not finite: the
    // caller sees no number, as it would have for the operand.
    if constexpr (OP == O_PLUS) {
        return l + r;
    } else if constexpr (OP == O_MINUS) {
        return l - r;
    } else if constexpr (OP == O_TIMES) {
        return l * r;
    } else {
        // Positive whole numbers below 2^32 (a counter, a bound): an unsigned remainder, the
        // answer of the general path for them. The divisor of a constant is known.
        if (l > 0.0 && l < 4294967296.0) {
            uint32_t li = (uint32_t)l;
            if constexpr (R == OK_CONSTANT) {
                if (a->wholedivisor != 0 && (double)li == l) {
                    uint64_t fraction = a->divisormagic * li;
                    return (double)(uint32_t)(((unsigned __int128)fraction * a->wholedivisor) >> 64);
                }
            } else if (r >= 1.0 && r < 4294967296.0) {
                uint32_t ri = (uint32_t)r;
                if ((double)li == l && (double)ri == r)
                    return (double)(li % ri);
            }
        }
        // A remainder need not be infinite with an operand that is: a nested operation's result
        // that is not finite is no number.
        if ((L == OK_NESTED && !std::isfinite(l)) || (R == OK_NESTED && !std::isfinite(r)))
            return NOTHELD;
        double result;
        return arithmetic(O_MOD, l, r, result) == AO_OK ? result : NOTHELD;
    }
}

template <int L, int R, int OP> double KXArithmetic::heldas(KXArithmetic *a, KXExecPoint &ep)
{
    double l, r;
    if (!operandas<L>(a->leftop, ep, l) || !operandas<R>(a->rightop, ep, r))
        return heldany(a, ep);
    return combine<L, R, OP>(a, l, r);
}

namespace
{
// storenumber's store into a variable that does not hold a number yet or is synchronized.
__attribute__((noinline)) Exec_stat storeinto(KXVariable *var, double number, KXExecPoint &ep)
{
    var->value.assign_real(number);
    var->synchronize(ep, true);
    return ES_NORMAL;
}
} // namespace

// A held number that is finite stored into var, the variable to.dest names (null when it is not
// found without a call); anything else is the statement's general path. The common store (a variable holding
// a number, nothing mirrored or watched) is done here; the rest out of line, so that the forms need no frame.
__attribute__((always_inline)) inline Exec_stat
KXArithmetic::storenumber(double number, KXExecPoint &ep, const KXHeldStore &to, KXVariable *var)
{
    if (!__builtin_isfinite(number) || var == nullptr)
        return to.general(to.statement, ep);
    if (var->value.format != VF_NUMBER || var->synchronizes(true))
        return storeinto(var, number, ep);
    var->value.assign_real(number);
    return ES_NORMAL;
}

template <int L, int R, int OP>
Exec_stat KXArithmetic::storeas(KXArithmetic *a, KXExecPoint &ep, const KXHeldStore &to)
{
    double l, r;
    KXVariable *leftvar = nullptr;
    if (!operandas<L>(a->leftop, ep, l, &leftvar) || !operandas<R>(a->rightop, ep, r))
        return storeany(a, ep, to);
    double number = combine<L, R, OP>(a, l, r);
    if (L == OK_VARIABLE && to.destisleft)
        return storenumber(number, ep, to, leftvar);
    return storenumber(number, ep, to, to.dest->quickvar(ep));
}

Exec_stat KXArithmetic::storeany(KXArithmetic *a, KXExecPoint &ep, const KXHeldStore &to)
{
    double number = heldany(a, ep);
    return storenumber(number, ep, to, to.dest->quickvar(ep));
}

Exec_stat KXArithmetic::storenone(KXArithmetic *, KXExecPoint &ep, const KXHeldStore &to)
{
    return to.general(to.statement, ep);
}

template <int L, int R> KXArithmetic::Forms KXArithmetic::formfor(int op)
{
    switch (op) {
    case O_PLUS:
        return {&heldas<L, R, O_PLUS>, &storeas<L, R, O_PLUS>};
    case O_MINUS:
        return {&heldas<L, R, O_MINUS>, &storeas<L, R, O_MINUS>};
    case O_TIMES:
        return {&heldas<L, R, O_TIMES>, &storeas<L, R, O_TIMES>};
    case O_MOD:
        return {&heldas<L, R, O_MOD>, &storeas<L, R, O_MOD>};
    default:
        return {&heldany, &storeany};
    }
}

template <int L> KXArithmetic::Forms KXArithmetic::formfor(int rightkind, int op)
{
    switch (rightkind) {
    case OK_VARIABLE:
        return formfor<L, OK_VARIABLE>(op);
    case OK_CONSTANT:
        return formfor<L, OK_CONSTANT>(op);
    case OK_NESTED:
        return formfor<L, OK_NESTED>(op);
    default:
        return {&heldany, &storeany};
    }
}

void KXArithmetic::chooseforms()
{
    knowoperands();
    generalonly = !bothheld;
    Forms forms{&heldany, &storeany};
    if (!bothheld)
        forms = {&heldnone, &storenone};
    else if (leftop.kind == OK_VARIABLE)
        forms = formfor<OK_VARIABLE>(rightop.kind, which);
    else if (leftop.kind == OK_CONSTANT)
        forms = formfor<OK_CONSTANT>(rightop.kind, which);
    else if (leftop.kind == OK_NESTED)
        forms = formfor<OK_NESTED>(rightop.kind, which);
    shape = forms.held;
    store = forms.store;
}

double KXArithmetic::heldfirst(KXArithmetic *a, KXExecPoint &ep)
{
    a->chooseforms();
    return a->shape(a, ep);
}

Exec_stat KXArithmetic::storefirst(KXArithmetic *a, KXExecPoint &ep, const KXHeldStore &to)
{
    a->chooseforms();
    return a->store(a, ep, to);
}

Exec_stat KXArithmetic::eval(KXExecPoint &ep)
{
    if (!mayhold())
        return evalgeneral(ep);
    double result = heldvalue(ep);
    if (std::isfinite(result)) {
        ep.setnvalue(result);
        return ES_NORMAL;
    }
    return evalgeneral(ep);
}

// A number in ep is read as it is, text converted.
inline Exec_stat KXArithmetic::generaloperand(KXExecPoint &ep, KXExpression *e, const Operand &op,
                                              double &r_number)
{
    if (op.kind == OK_VARIABLE && op.variable->heldnumber(ep, r_number))
        return ES_NORMAL;
    if (e == nullptr || e->eval(ep) != ES_NORMAL)
        return ES_ERROR;
    if (ep.getformat() == VF_NUMBER) {
        r_number = ep.getnvalue();
        return ES_NORMAL;
    }
    if (ep.getformat() == VF_ARRAY)
        return ES_NOT_HANDLED;
    return tonumber(ep, r_number) ? ES_NORMAL : ES_ERROR;
}

Exec_stat KXArithmetic::evalgeneral(KXExecPoint &ep)
{
    // Left operand: a prefix sign has none and counts as 0.
    // A variable holding a number is still read in place when the other operand is not.
    double l = 0.0;
    if (left == nullptr) {
        ep.setnvalue(0.0);
    } else if (Exec_stat stat = generaloperand(ep, left, leftop, l); stat != ES_NORMAL) {
        if (stat == ES_NOT_HANDLED)
            return evalarrays(ep, true, l);
        KXE_execerror(aritherrors(which).left, line, column);
        return ES_ERROR;
    }

    // Right operand: into ep itself (the left value has been read into l).
    double r = 0.0;
    if (Exec_stat stat = generaloperand(ep, right, rightop, r); stat != ES_NORMAL) {
        if (stat == ES_NOT_HANDLED)
            return evalarrays(ep, false, l);
        KXE_execerror(aritherrors(which).right, line, column);
        return ES_ERROR;
    }

    double result;
    switch (arithmetic(which, l, r, result)) {
    case AO_DIVZERO:
        KXE_execerror(aritherrors(which).divzero, line, column);
        return ES_ERROR;
    case AO_OVERFLOW:
        KXE_execerror(aritherrors(which).overflow, line, column);
        return ES_ERROR;
    default:
        break;
    }
    ep.setnvalue(result);
    return ES_NORMAL;
}

Exec_stat KXJoin::eval(KXExecPoint &ep)
{
    // The left text becomes the exec point's own before the right operand runs.
    Exec_stat joined = ES_NORMAL;
    Exec_stat stat = evaltextpair(this, ep, left, lefterr, right, righterr, [&](KXExecPoint &ep2) {
        KXString r = ep2.textvalue();
        joined = ep.concat(r, sep == ' ' ? EC_SPACE : (sep == ',' ? EC_COMMA : EC_NONE), false);
    });
    if (stat == ES_NORMAL && joined != ES_NORMAL) {
        // The joined text would be longer than a value may hold, or memory ran out.
        KXE_execerror(righterr, line, column);
        return ES_ERROR;
    }
    return stat;
}

int KXComparison::truthgeneral(KXExecPoint &ep)
{
    if (!rightchecked) {
        KXConstant *c = dynamic_cast<KXConstant *>(right);
        numberright = c != nullptr && c->getnumber() != KXConstant::NOVALUE ? c : nullptr;
        leftvar = dynamic_cast<KXVarref *>(left);
        if (numberright != nullptr && leftvar != nullptr && leftvar->getdimensions() == 0) {
            heldleft = leftvar;
            rightnumber = numberright->getnumber();
        }
        rightchecked = true;
    }
    int16_t result = 0;
    double l;
    if (numberright != nullptr && leftvar != nullptr && leftvar->heldnumber(ep, l)) {
        result = (int16_t)ordernumbers(l, numberright->getnumber());
    } else if (numberright != nullptr && left != nullptr) {
        if ((leftvar != nullptr ? leftvar->eval(ep) : left->eval(ep)) != ES_NORMAL) {
            KXE_execerror(EE_EXPRESSION_LEFT, line, column);
            KXE_execerror(err, line, column);
            return -1;
        }
        if (ep.getformat() == VF_NUMBER || ep.getformat() == VF_BOTH) {
            result = (int16_t)ordernumbers(ep.getnvalue(), numberright->getnumber());
        } else {
            KXExecPoint ep2(ep);
            numberright->eval(ep2);
            result = (int16_t)compare_values(ep, ep2, ep, arrays);
        }
    } else if (!compare(ep, result, arrays)) {
        KXE_execerror(err, line, column);
        return -1;
    }
    return answer(result);
}

Exec_stat KXComparison::eval(KXExecPoint &ep)
{
    int answer = truth(ep);
    if (answer < 0)
        return ES_ERROR;
    setboolean(ep, answer != 0);
    return ES_NORMAL;
}

Exec_stat KXContains::eval(KXExecPoint &ep)
{
    // The right operand first, kept as the exec point's own text, then the left one.
    return evaltextpair(this, ep, right, EE_CONTAINS_BADRIGHT, left, EE_CONTAINS_BADLEFT,
                        [&](KXExecPoint &ep2) {
                            KXString part = ep.textvalue();
                            KXString whole = ep2.textvalue();
                            uint32_t offset;
                            bool found = KXU_offset(part, whole, offset, ep.getcasesensitive());
                            setboolean(ep, found);
                        });
}

Exec_stat KXBeginsEndsWith::eval(KXExecPoint &ep)
{
    return evaltextpair(
        this, ep, right, EE_BEGINSENDS_BADRIGHT, left, EE_BEGINSENDS_BADLEFT, [&](KXExecPoint &ep2) {
            KXString b = ep.textvalue();
            KXString a = ep2.textvalue();
            bool result;
            if (b.length > a.length)
                result = false;
            else {
                const char *from = begins ? a.sptr : a.sptr + (a.length - b.length);
                result = b.length == 0 || sametext(from, b.sptr, b.length, ep.getcasesensitive());
            }
            setboolean(ep, result);
        });
}

Exec_stat KXBits::eval(KXExecPoint &ep)
{
    double n;
    if (left == nullptr || left->eval(ep) != ES_NORMAL || !tonumber(ep, n)) {
        KXE_execerror(lefterr, line, column);
        return ES_ERROR;
    }
    uint32_t l = touint32(n);
    if (right == nullptr || right->eval(ep) != ES_NORMAL || !tonumber(ep, n)) {
        KXE_execerror(righterr, line, column);
        return ES_ERROR;
    }
    uint32_t r = touint32(n);
    uint32_t result = which == O_AND_BITS ? (l & r) : (which == O_OR_BITS ? (l | r) : (l ^ r));
    ep.setnvalue((double)result);
    return ES_NORMAL;
}

Exec_stat KXAnd::eval(KXExecPoint &ep)
{
    if (left == nullptr || left->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_AND_BADLEFT, line, column);
        return ES_ERROR;
    }
    if (!istrue(ep)) {
        setboolean(ep, false);
        return ES_NORMAL;
    }
    if (right == nullptr || right->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_AND_BADRIGHT, line, column);
        return ES_ERROR;
    }
    setboolean(ep, istrue(ep));
    return ES_NORMAL;
}

Exec_stat KXOr::eval(KXExecPoint &ep)
{
    if (left == nullptr || left->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_OR_BADLEFT, line, column);
        return ES_ERROR;
    }
    if (istrue(ep)) {
        setboolean(ep, true);
        return ES_NORMAL;
    }
    if (right == nullptr || right->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_OR_BADRIGHT, line, column);
        return ES_ERROR;
    }
    setboolean(ep, istrue(ep));
    return ES_NORMAL;
}

Parse_stat KXBeginsEndsWith::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    // "with" of the repeat table (number 7).
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, 7) != PS_NORMAL) {
        return KXE_parseerror(PE_BEGINSENDS_NOWITH, sp);
    }
    return PS_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// "is" and its family

namespace
{

// Whether the current word is "not" or "no".
bool isnotword(KXScriptPoint &sp)
{
    const LT *te;
    return sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_UNOP && te->which == O_NOT;
}

// Whether the current word is the factor word of the given type (and number, unless which < 0).
bool isfactorword(KXScriptPoint &sp, Token_type type, int which = -1)
{
    const LT *te;
    return sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == type && (which < 0 || te->which == which);
}

// Whether text equals the word without regard to case.
bool sameword(const KXString &text, const char *word)
{
    uint32_t n = (uint32_t)strlen(word);
    return text.length == n && sametext(text.sptr, word, n, false);
}

} // namespace

Parse_stat KXIs::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    Symbol_type type;
    const LT *te;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_IS_NORIGHT, sp);
    if (type == ST_ID && isnotword(sp)) {
        form = IS_NOT;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_IS_NORIGHT, sp);
    }
    const bool negated = form == IS_NOT;
    if (type != ST_ID) {
        // An operand such as a number or a literal: the plain comparison.
    } else if (sp.lookup(SP_FACTOR, te) == PS_NORMAL) {
        if (te->type == TT_IN) {
            form = negated ? IS_NOT_IN : IS_IN;
            rank = OR_RELATION;
            return PS_NORMAL;
        }
        if (te->type == TT_FUNCTION && te->which == F_WITHIN) {
            form = negated ? IS_NOT_WITHIN : IS_WITHIN;
            return PS_NORMAL;
        }
    } else if (sp.lookup(SP_VALIDATION, te) == PS_NORMAL) {
        if (te->which == VALIDATION_A) {
            if (sp.next(type) != PS_NORMAL)
                return KXE_parseerror(PE_IS_NOVALIDTYPE, sp);
            if (type != ST_ID || sp.lookup(SP_VALIDATION, te) != PS_NORMAL || te->which == VALIDATION_A ||
                te->which == VALIDATION_AMONG)
                return KXE_parseerror(PE_IS_BADVALIDTYPE, sp);
            valid = te->which;
            return PS_BREAK;
        }
        if (te->which == VALIDATION_AMONG)
            return parseamong(sp);
        return KXE_parseerror(PE_IS_NOVALIDTYPE, sp);
    }
    sp.backup();
    return PS_NORMAL;
}

// "among [the] plural [of]", "among [the] keys [of] [the dragData | the clipboardData]".
Parse_stat KXIs::parseamong(KXScriptPoint &sp)
{
    const bool negated = form == IS_NOT;
    Symbol_type type;
    const LT *te;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_IS_NOVALIDTYPE, sp);
    if (type == ST_ID && isfactorword(sp, TT_THE) && sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_IS_NOVALIDTYPE, sp);
    if (type != ST_ID || sp.lookup(SP_FACTOR, te) != PS_NORMAL)
        return KXE_parseerror(PE_IS_BADAMONGTYPE, sp);
    if (te->type == TT_CLASS)
        chunktype = te->which;
    else if (te->type == TT_FUNCTION && te->which == F_KEYS)
        chunktype = IS_AMONG_KEYS;
    else
        return KXE_parseerror(PE_IS_BADAMONGTYPE, sp);
    if (sp.skip_token(SP_FACTOR, TT_OF) == PS_ERROR)
        return PS_ERROR;
    if (chunktype == CT_CHARACTER) {
        form = negated ? IS_NOT_IN : IS_IN;
        return PS_NORMAL;
    }
    form = negated ? IS_NOT_AMONG : IS_AMONG;
    if (chunktype != IS_AMONG_KEYS)
        return PS_NORMAL;
    // "of the dragData" and "of the clipboardData" name the transfer data; anything else after
    // "the" is the start of the right operand.
    Parse_stat stat = sp.next(type);
    if (stat != PS_NORMAL)
        return stat == PS_ERROR ? PS_ERROR : PS_NORMAL;
    if (type != ST_ID || !isfactorword(sp, TT_THE)) {
        sp.backup();
        return PS_NORMAL;
    }
    stat = sp.next(type);
    if (stat == PS_ERROR)
        return PS_ERROR;
    if (stat == PS_NORMAL && type == ST_ID && sp.lookup(SP_FACTOR, te) == PS_NORMAL &&
        te->type == TT_PROPERTY && (te->which == P_DRAGDATA || te->which == P_CLIPBOARDDATA)) {
        if (te->which == P_DRAGDATA)
            form = negated ? IS_NOT_AMONG_DRAGDATA : IS_AMONG_DRAGDATA;
        else
            form = negated ? IS_NOT_AMONG_CLIPBOARDDATA : IS_AMONG_CLIPBOARDDATA;
        return PS_BREAK;
    }
    if (stat == PS_NORMAL)
        sp.backup();
    sp.backup();
    return PS_NORMAL;
}

Exec_stat KXIs::eval(KXExecPoint &ep)
{
    if (valid != 0)
        return evaltype(ep);
    switch (form) {
    case IS_IS:
    case IS_NOT: {
        int16_t result = 0;
        if (!compare(ep, result, true)) {
            KXE_execerror(EE_IS_BADCOMPARE, line, column);
            return ES_ERROR;
        }
        setboolean(ep, form == IS_IS ? result == 0 : result != 0);
        return ES_NORMAL;
    }
    case IS_AMONG_DRAGDATA:
    case IS_NOT_AMONG_DRAGDATA:
    case IS_AMONG_CLIPBOARDDATA:
    case IS_NOT_AMONG_CLIPBOARDDATA: {
        // The one operand (the transfer type) is evaluated as the left one.
        if (right == nullptr || right->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_IS_BADLEFT, line, column);
            return ES_ERROR;
        }
        bool drag = form == IS_AMONG_DRAGDATA || form == IS_NOT_AMONG_DRAGDATA;
        bool has = KXhooks.transfercontains(drag, ep.textvalue());
        setboolean(ep, form == IS_AMONG_CLIPBOARDDATA || form == IS_AMONG_DRAGDATA ? has : !has);
        return ES_NORMAL;
    }
    default:
        break;
    }
    Exec_stat inner = ES_NORMAL;
    Exec_stat stat =
        evaltextpair(this, ep, left, EE_IS_BADLEFT, right, EE_IS_BADRIGHT, [&](KXExecPoint &ep2) {
            switch (form) {
            case IS_IN:
            case IS_NOT_IN: {
                uint32_t offset;
                bool found = KXU_offset(ep.textvalue(), ep2.textvalue(), offset, ep.getcasesensitive());
                setboolean(ep, form == IS_IN ? found : !found);
                break;
            }
            case IS_AMONG:
            case IS_NOT_AMONG: {
                bool found = among(ep, ep2);
                setboolean(ep, form == IS_AMONG ? found : !found);
                break;
            }
            default: { // within
                KXString p = ep.textvalue();
                int16_t x, y, l, t, r, b;
                if (!KXU_stoi2x2(p, x, y)) {
                    inner = KXE_execerror(EE_IS_WITHIN_NAP, line, column, p);
                    break;
                }
                KXString rect = ep2.textvalue();
                if (!KXU_stoi2x4(rect, l, t, r, b)) {
                    inner = KXE_execerror(EE_IS_WITHIN_NAR, line, column, rect);
                    break;
                }
                bool within = x >= l && x < r && y >= t && y < b;
                setboolean(ep, form == IS_WITHIN ? within : !within);
                break;
            }
            }
        });
    return stat != ES_NORMAL ? stat : inner;
}

// "a is among the plural of b", with a the text of ep and b the value of ep2.
bool KXIs::among(KXExecPoint &ep, KXExecPoint &ep2)
{
    KXString a = ep.textvalue();
    if (chunktype == IS_AMONG_KEYS) {
        if (ep2.getformat() != VF_ARRAY)
            return false;
        return ep2.getarray()->getarray().lookuphash(a, ep.getcasesensitive(), false) != nullptr;
    }
    KXString b = ep2.textvalue();
    if (chunktype == CT_TOKEN) {
        // The script lexer's tokens; case never matters here. A lexer error ends the list and
        // is nobody's parse error.
        KXError *saved = KXperror;
        KXperror = nullptr;
        KXScriptPoint sp(b);
        bool found = false;
        while (!found && sp.nexttoken() == PS_NORMAL) {
            const KXString &t = sp.gettoken();
            found = t.length == a.length && sametext(t.sptr, a.sptr, a.length, false);
        }
        KXperror = saved;
        return found;
    }
    if ((chunktype == CT_LINE || chunktype == CT_ITEM) && a.length == 0 && b.length != 0) {
        // The empty line or item: a delimiter at either end, or two in a row.
        const char d = chunktype == CT_LINE ? '\n' : ',';
        if (b.sptr[0] == d || b.sptr[b.length - 1] == d)
            return true;
        for (uint32_t i = 1; i < b.length; i++)
            if (b.sptr[i] == d && b.sptr[i - 1] == d)
                return true;
        return false;
    }
    KXString haystack = b;
    KXU_chunk_offset(ep, haystack, true, chunktype);
    return ep.getnvalue() != 0.0;
}

// "is a type" and "is not a type": the operand stands alone in the right slot.
Exec_stat KXIs::evaltype(KXExecPoint &ep)
{
    if (right == nullptr || right->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_IS_BADLEFT, line, column);
        return ES_ERROR;
    }
    bool result = false;
    const Value_format f = ep.getformat();
    if (valid == VALIDATION_ARRAY) {
        result = f == VF_ARRAY;
    } else if (f != VF_ARRAY && f != VF_UNDEFINED && (f != VF_STRING || ep.getsvalue().length != 0)) {
        switch (valid) {
        case VALIDATION_NUMBER:
            result = ep.ton() == ES_NORMAL;
            break;
        case VALIDATION_INTEGER:
            result = ep.ton() == ES_NORMAL && ep.getnvalue() == floor(ep.getnvalue());
            break;
        case VALIDATION_BOOLEAN: {
            KXString s = ep.getsvalue();
            result = sameword(s, "true") || sameword(s, "false");
            break;
        }
        case VALIDATION_POINT: {
            int16_t x, y;
            result = KXU_stoi2x2(ep.getsvalue(), x, y);
            break;
        }
        case VALIDATION_RECT: {
            int16_t l, t, r, b;
            result = KXU_stoi2x4(ep.getsvalue(), l, t, r, b);
            break;
        }
        case VALIDATION_DATE:
            result = KXhooks.convertdate(ep);
            break;
        case VALIDATION_COLOR:
            result = KXU_iscolor(ep.getsvalue());
            break;
        default:
            break;
        }
    }
    setboolean(ep, form == IS_NOT ? !result : result);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// "there is"

KXThere::~KXThere()
{
    delete object;
}

Parse_stat KXThere::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (sp.skip_token(SP_FACTOR, TT_BINOP, O_IS) != PS_NORMAL)
        return KXE_parseerror(PE_THERE_NOTIS, sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_THERE_BADOBJECT, sp);
    if (type == ST_ID && isnotword(sp)) {
        form = IS_NOT;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_THERE_BADOBJECT, sp);
    }
    const LT *te;
    if (type == ST_ID && sp.lookup(SP_VALIDATION, te) == PS_NORMAL && te->which == VALIDATION_A) {
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_THERE_BADOBJECT, sp);
    }
    if (type == ST_ID && sp.lookup(SP_THERE, te) == PS_NORMAL) {
        kind = (There_kind)te->which;
        // Exactly one factor names it: a computed name needs parentheses.
        if (sp.parseexp(true, false, &right) != PS_NORMAL)
            return KXE_parseerror(PE_THERE_NOFILE, sp);
        right->root = this;
        return PS_BREAK;
    }
    sp.backup();
    object = new KXChunk(0);
    if (object->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_THERE_BADOBJECT, sp);
    right = new KXExpression;
    right->root = this;
    return PS_BREAK;
}

Exec_stat KXThere::eval(KXExecPoint &ep)
{
    bool found = false;
    if (object != nullptr) {
        // A missing object is an answer here, not an error.
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        KXerrorlock++;
        found = KXhooks.chunkgetobj(*object, ep, optr, parid, true) == ES_NORMAL && optr != nullptr;
        KXerrorlock--;
    } else {
        if (right == nullptr || right->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_THERE_BADSOURCE, line, column);
            return ES_ERROR;
        }
        KXString s = ep.textvalue();
        std::string name(s.sptr, s.length);
        // A name with a NUL byte inside names nothing (not the part before the NUL).
        if (name.find('\0') != std::string::npos)
            name.clear();
        switch (kind) {
        case TM_FILE:
            found = KXS_exists(name.c_str(), true);
            break;
        case TM_PROCESS: {
            uint16_t index;
            found = IO_findprocess(name.c_str(), index);
            break;
        }
        default: // folders, directories, and URLs by the folder test
            found = KXS_exists(name.c_str(), false);
            break;
        }
    }
    setboolean(ep, form == IS_NOT ? !found : found);
    return ES_NORMAL;
}
