// The control structures and declarations: parsing of their forms, and their execution through
// Exec_stat alone (each structure consumes its own statuses and hands every other one up).

#include "controlstruct.h"

#include "comparetruth.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "handlercall.h"
#include "handlerlist.h"
#include "hooks.h"
#include "keywords.h"
#include "literal.h"
#include "operators.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "tracing.h"
#include "variable.h"
#include "varref.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// A failure inside a structure: status 0, or 1 while an exit to top unwinds.
Exec_stat failed()
{
    return KXexitall ? ES_NORMAL : ES_ERROR;
}

bool debugging()
{
    return KXU_debugging();
}

// Structures nested inside one another in the text being compiled. Parsing, running and
// freeing a structure recurse as deep as its nesting, so deeper nesting is a parsing error
// instead of a machine-stack overflow. An "else if" chain is not nesting.
const uint32_t MAX_BLOCK_NESTING = 500;
uint32_t s_blocknesting = 0;

struct BlockNesting {
    BlockNesting() { s_blocknesting++; }
    ~BlockNesting() { s_blocknesting--; }
    BlockNesting(const BlockNesting &) = delete;
    BlockNesting &operator=(const BlockNesting &) = delete;
    bool toodeep() const { return s_blocknesting > MAX_BLOCK_NESTING; }
};

// Running a structure recurses through the structures nested in it, and a handler they call
// runs its own: the same machine-stack guard as handler calls.
bool stacktoodeep()
{
    return KXU_stacktoodeep();
}

Exec_stat recursionerror(uint16_t line, uint16_t column)
{
    return KXE_execerror(EE_RECURSION, line, column);
}

// The debugger may be asked to retry a failing statement.
bool retryallowed()
{
    return debugging() && KXtrylock == 0 && !KXlockerrors;
}

void trace(KXExecPoint &ep, uint16_t line, uint16_t column)
{
    KXhooks.trace(ep, line, column);
}

// A condition that is not one of the engine's own answers: true only when its text is "true" in
// any mix of cases.
bool istruetext(KXExecPoint &ep)
{
    if (ep.getformat() == VF_ARRAY || ep.getformat() == VF_UNDEFINED)
        return false;
    KXString text = ep.textvalue();
    return text.length == 4 && text.equalnocase(KXString("true", 4));
}

// A condition is true only when its text is "true" in any mix of cases. Inline: a comparison's
// answer, the condition of most structures, is one of the engine's own texts, known by its
// address.
inline bool istrue(KXExecPoint &ep)
{
    if (ep.getformat() == VF_STRING) {
        const KXString &s = ep.getsvalue();
        if (s.sptr == KXtruemcstring.sptr && s.length == KXtruemcstring.length)
            return true;
        if (s.sptr == KXfalsemcstring.sptr && s.length == KXfalsemcstring.length)
            return false;
    }
    return istruetext(ep);
}

// White space as the C library's isspace accepts it in the "C" locale, independent of the
// process locale.
inline bool isspacebyte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The loop variable's value as a number: a number as it is, text converted (the empty text is
// 0); false for an array or text that is not a number.
bool loopnumber(KXExecPoint &ep, KXVariableValue &value, double &r_number)
{
    if (value.format == VF_NUMBER || value.format == VF_BOTH) {
        r_number = value.nvalue;
        return true;
    }
    value.fetch(ep);
    if (ep.getformat() == VF_ARRAY || ep.ton() != ES_NORMAL)
        return false;
    r_number = ep.getnvalue();
    return true;
}

// Evaluates one part of a structure (a condition, count, bound or case) into ep; with number,
// the value must be a number. A failure is retried through the debugger when that is allowed,
// else (code, line, column) is recorded (not while an exit to top unwinds) and the answer is 0.
// One evaluation of a part: its value, read as a number when number is set.
inline bool evalonce(KXExecPoint &ep, KXExpression *exp, bool number)
{
    if (exp->eval(ep) != ES_NORMAL)
        return false;
    return !number || (ep.getformat() != VF_ARRAY && ep.getformat() != VF_UNDEFINED && ep.ton() == ES_NORMAL);
}

// The failure of a part: offered to the debugger, and evaluated again only while tracing stays
// on (breakpoints alone would repeat the failure for ever).
Exec_stat partfailed(KXExecPoint &ep, KXExpression *exp, bool number, uint16_t code, uint16_t line,
                     uint16_t column)
{
    for (;;) {
        if (retryallowed() && !KXexitall) {
            KXhooks.error(ep, line, column, code);
            if (!KXexitall && KXtrace) {
                if (evalonce(ep, exp, number))
                    return ES_NORMAL;
                continue;
            }
        }
        if (!KXexitall)
            KXE_execerror(code, line, column);
        return ES_ERROR;
    }
}

inline Exec_stat evalpart(KXExecPoint &ep, KXExpression *exp, bool number, uint16_t code, uint16_t line,
                          uint16_t column)
{
    if (evalonce(ep, exp, number))
        return ES_NORMAL;
    return partfailed(ep, exp, number, code, line, column);
}

// Offers a failed statement to the debugger (error code at the statement's line and column) and
// runs it again for as long as it fails, tracing stays on and no exit to top unwinds. The
// answer is the status of the last run, or 0 when the debugger did not ask for another.
Exec_stat retry(KXExecPoint &ep, KXStatement *s, uint16_t code)
{
    Exec_stat stat = ES_ERROR;
    do {
        KXhooks.error(ep, s->line, s->column, code);
        if (!KXtrace || KXexitall)
            break;
        ep.setline(s->line);
        stat = s->run(ep);
    } while (stat == ES_ERROR);
    return stat;
}

// What a statement list does with the status a statement returned: goon is set when the list
// goes on with the next statement; otherwise the answer is the list's status. A failure is
// retried through the debugger when that is allowed; one that stands is recorded with the
// structure's code, line and column (not while an exit to top unwinds).
Exec_stat settle(KXExecPoint &ep, KXStatement *s, Exec_stat stat, uint16_t code, uint16_t line,
                 uint16_t column, bool &goon)
{
    goon = false;
    if (stat == ES_NORMAL) {
        goon = !KXexitall;
        return ES_NORMAL;
    }
    if (stat != ES_ERROR)
        return stat;
    if (retryallowed() && retry(ep, s, code) != ES_ERROR) {
        goon = true;
        return ES_NORMAL;
    }
    if (KXexitall)
        return ES_NORMAL;
    KXE_execerror(code, line, column);
    return ES_ERROR;
}

// Runs a statement list with the common failure handling. The answer is 1 at the end of the
// list (or when an exit to top is seen), 0 for a failure that stands (recorded with the
// structure's code, line and column), or any other status a statement returned. This is the
// list with every check: runlist takes it while the debugger watches, and after a statement
// that needs more than going on to the next.
Exec_stat runlistchecked(KXExecPoint &ep, KXStatement *s, uint16_t code, uint16_t line, uint16_t column)
{
    for (; s != nullptr; s = s->next) {
        if (debugging()) {
            trace(ep, s->line, s->column);
            if (KXexitall)
                return ES_NORMAL;
        }
        ep.setline(s->line);
        Exec_stat stat = s->runinner(ep);
        if (stat == ES_NORMAL && !KXexitall)
            continue;
        bool goon = false;
        stat = settle(ep, s, stat, code, line, column, goon);
        if (!goon)
            return stat;
    }
    return ES_NORMAL;
}

// The list of structure owner after its statement s returned stat: settled, then the
// statements after s.
Exec_stat runlistafter(KXExecPoint &ep, KXStatement *s, Exec_stat stat, uint16_t code,
                       const KXStatement *owner)
{
    bool goon = false;
    stat = settle(ep, s, stat, code, owner->line, owner->column, goon);
    if (!goon)
        return stat;
    return runlistchecked(ep, s->next, code, owner->line, owner->column);
}

// runlistchecked for a list of structure owner (its line and column), with the common case
// inline: while the debugger does not watch, a statement that returns 1 and leaves every run
// flag clear is followed by the next without further tests (after the last one the list ends
// with 1 whatever the flags say, as runlistchecked ends it).
__attribute__((always_inline)) inline Exec_stat runlist(KXExecPoint &ep, KXStatement *s, uint16_t code,
                                                        const KXStatement *owner)
{
    if (s == nullptr)
        return ES_NORMAL;
    if (debugging())
        return runlistchecked(ep, s, code, owner->line, owner->column);
    for (;;) {
        ep.setline(s->line);
        Exec_stat stat = s->runinner(ep);
        if (stat != ES_NORMAL) {
            // Any status but a failure ends the list as it is (settle hands it up).
            if (stat != ES_ERROR)
                return stat;
            return runlistafter(ep, s, stat, code, owner);
        }
        KXStatement *next = s->next;
        if (next == nullptr)
            return ES_NORMAL;
        if (KXU_anyrunflag())
            return runlistafter(ep, s, stat, code, owner);
        s = next;
    }
}

// The statement that the current token begins: a statement word through the factory, any
// other identifier a handler call. Null when the token is neither.
KXStatement *newstatement(KXScriptPoint &sp, Symbol_type type, const LT *entry)
{
    if (entry != nullptr)
        return entry->type == TT_STATEMENT ? KXhooks.newstatement((Statements)entry->which) : nullptr;
    if (type != ST_ID)
        return nullptr;
    return new KXComref(sp.gettoken());
}

// Looks the current token up in the command table (words only).
const LT *commandword(KXScriptPoint &sp, Symbol_type type)
{
    const LT *entry = nullptr;
    if (type != ST_ID || sp.lookup(SP_COMMAND, entry) != PS_NORMAL)
        return nullptr;
    return entry;
}

void appendstatement(KXStatement *&first, KXStatement *&last, KXStatement *s)
{
    if (last == nullptr)
        first = s;
    else
        last->next = s;
    last = s;
}

// The current token is a built-in or declared constant.
bool isconstantname(KXScriptPoint &sp)
{
    KXExpression *exp = nullptr;
    if (sp.lookupconstant(&exp) != PS_NORMAL)
        return false;
    delete exp;
    return true;
}

// A name a declaration may use: an identifier that is neither a factor-table word nor a
// constant.
bool isdeclarablename(KXScriptPoint &sp, Symbol_type type)
{
    if (type != ST_ID)
        return false;
    const LT *entry = nullptr;
    if (sp.lookup(SP_FACTOR, entry) == PS_NORMAL)
        return false;
    return !isconstantname(sp);
}

// The handler variable of the current token, found or made with an empty initial value.
bool handlervariable(KXScriptPoint &sp, KXVarref *&ref)
{
    KXHandler *h = sp.gethandler();
    if (h == nullptr)
        return false;
    KXVarref *found = nullptr;
    if (h->findvar(sp.gettoken(), &found) == PS_NORMAL && found != nullptr) {
        ref = found;
        return true;
    }
    delete found;
    found = nullptr;
    if (h->newvar(sp.gettoken(), KXString(), &found) != PS_NORMAL || found == nullptr) {
        delete found;
        return false;
    }
    ref = found;
    return true;
}

bool tokenis(KXScriptPoint &sp, const char *word)
{
    return sp.gettoken().equalnocase(KXString(word));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// if

KXIf *KXIf::elselink() const
{
    if (elsestatements == nullptr || elsestatements->next != nullptr)
        return nullptr;
    return dynamic_cast<KXIf *>(elsestatements);
}

KXIf::~KXIf()
{
    delete cond;
    deletestatements(thenstatements);
    // An "else if" chain is freed link by link, not by recursion.
    KXIf *link = elselink();
    if (link == nullptr) {
        deletestatements(elsestatements);
        return;
    }
    while (link != nullptr) {
        KXIf *following = link->elselink();
        if (following != nullptr)
            link->elsestatements = nullptr;
        delete link;
        link = following;
    }
}

uint16_t KXIf::linecount()
{
    uint32_t count = 0;
    for (KXIf *link = this; link != nullptr;) {
        count += countlines(link->thenstatements);
        KXIf *following = link->elselink();
        if (following == nullptr)
            count += countlines(link->elsestatements);
        link = following;
    }
    return (uint16_t)count;
}

Parse_stat KXIf::parse(KXScriptPoint &sp)
{
    BlockNesting nesting;
    if (nesting.toodeep())
        return KXE_parseerror(PE_IF_BADSTATEMENT, sp);

    // An "else if" chain is parsed link by link in this loop: each link is an if statement that
    // is the whole else branch of the one before, parsed where that one's parse would have
    // parsed it.
    KXIf *current = this;
    for (;;) {
        KXIf *link = nullptr;
        if (current->parseclauses(sp, link) != PS_NORMAL) {
            // As a nested parse fails: each link before deletes the failed one and reports that
            // its statement failed.
            while (current != this) {
                KXIf *before = current->chainparent;
                delete current;
                KXE_parseerror(PE_IF_BADSTATEMENT, sp);
                current = before;
            }
            return PS_ERROR;
        }
        if (link == nullptr)
            break;
        link->chainparent = current;
        current = link;
    }
    // The chain is complete: each link becomes the else branch of the one before.
    while (current != this) {
        KXIf *before = current->chainparent;
        KXStatement *last = before->elsestatements;
        while (last != nullptr && last->next != nullptr)
            last = last->next;
        appendstatement(before->elsestatements, last, current);
        current = before;
    }
    knowparts();
    return PS_NORMAL;
}

namespace
{
// The list holds a structure that runs statement lists of its own.
bool holdsstructure(KXStatement *s)
{
    for (; s != nullptr; s = s->next) {
        if (dynamic_cast<KXIf *>(s) != nullptr || dynamic_cast<KXRepeat *>(s) != nullptr ||
            dynamic_cast<KXSwitch *>(s) != nullptr || dynamic_cast<KXTry *>(s) != nullptr)
            return true;
    }
    return false;
}
} // namespace

void KXIf::knowparts()
{
    for (KXIf *link = this; link != nullptr; link = link->elselink()) {
        link->condtest = dynamic_cast<KXComparison *>(link->cond);
        link->chained = link->elselink() != nullptr;
        link->guarded = holdsstructure(link->thenstatements) || holdsstructure(link->elsestatements);
    }
}

Parse_stat KXIf::parseclauses(KXScriptPoint &sp, KXIf *&link)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &cond) != PS_NORMAL)
        return KXE_parseerror(PE_IF_BADCONDITION, sp);

    enum { B_NONE, B_THEN, B_ELSE } branch = B_NONE;
    bool needstatement = false; // set by "then" and "else", cleared after a same-line statement
    bool thenseen = false;
    int state = 0; // layout state, updated at each line end
    KXStatement *thenlast = nullptr;
    KXStatement *elselast = nullptr;

    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL) {
            switch (state) {
            case 0:
                state = thenseen ? 3 : 2;
                break;
            case 1:
                if (branch == B_ELSE)
                    return PS_NORMAL;
                state = 2;
                needstatement = false;
                break;
            case 2:
                state = branch == B_ELSE ? 4 : 3;
                break;
            case 3:
                if (branch == B_ELSE)
                    state = 4;
                break;
            default:
                break;
            }
            if (sp.skip_eol() == PS_ERROR)
                return KXE_parseerror(PE_IF_BADEOL, sp);
            continue;
        }
        if (stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL)
            return KXE_parseerror(PE_IF_BADTYPE, sp);

        const LT *entry = commandword(sp, type);
        if (entry != nullptr && entry->type == TT_THEN) {
            branch = B_THEN;
            thenseen = true;
            needstatement = true;
            continue;
        }
        if (entry != nullptr && entry->type == TT_ELSE) {
            branch = B_ELSE;
            needstatement = true;
            continue;
        }
        if (entry != nullptr && entry->type == TT_END) {
            if (!needstatement) {
                sp.backup();
                return PS_NORMAL;
            }
            if (sp.skip_token(SP_COMMAND, TT_STATEMENT, S_IF) != PS_NORMAL)
                return KXE_parseerror(PE_IF_BADEND, sp);
            return PS_NORMAL;
        }
        if (entry != nullptr && entry->type != TT_STATEMENT) {
            // case, catch, default, finally
            if (needstatement)
                return KXE_parseerror(PE_IF_BADEND, sp);
            sp.backup();
            return PS_NORMAL;
        }
        if (!needstatement) {
            if (branch == B_NONE)
                return KXE_parseerror(PE_IF_WHICHBRANCH, sp);
            sp.backup();
            return PS_NORMAL;
        }
        if (branch == B_ELSE && state != 4 && entry != nullptr && entry->which == S_IF) {
            // A one-line else that is an if: the next link of an "else if" chain, which the
            // caller parses.
            link = new KXIf;
            return PS_NORMAL;
        }
        KXStatement *s = newstatement(sp, type, entry);
        if (s == nullptr)
            return KXE_parseerror(PE_IF_NOTCOMMAND, sp);
        if (s->parse(sp) != PS_NORMAL) {
            delete s;
            return KXE_parseerror(PE_IF_BADSTATEMENT, sp);
        }
        if (branch == B_THEN) {
            appendstatement(thenstatements, thenlast, s);
            if (state == 0) {
                state = 1;
                needstatement = false;
            } else if (state == 2) {
                needstatement = false;
            }
        } else {
            appendstatement(elsestatements, elselast, s);
            if (state != 4)
                return PS_NORMAL; // a one-line else
        }
    }
}

__attribute__((always_inline)) inline int KXIf::condition(KXExecPoint &ep)
{
    if (condtest != nullptr) {
        int answer = condtest->truth(ep);
        if (answer >= 0)
            return answer;
    } else if (cond->eval(ep) == ES_NORMAL) {
        return istrue(ep);
    }
    if (partfailed(ep, cond, false, EE_IF_BADCOND, line, column) != ES_NORMAL)
        return -1;
    return istrue(ep);
}

Exec_stat KXIf::exec(KXExecPoint &ep)
{
    if (guarded && stacktoodeep())
        return recursionerror(line, column);
    int answer = condition(ep);
    if (answer < 0)
        return failed();
    if (answer != 0)
        return runlist(ep, thenstatements, EE_IF_BADSTATEMENT, this);
    if (!chained)
        return runlist(ep, elsestatements, EE_IF_BADSTATEMENT, this);
    return execchain(ep);
}

// An "else if" chain runs link by link in this loop: entering a link is what running the else
// branch as a statement list would do, and the status then travels back through the links as
// through those lists.
__attribute__((noinline)) Exec_stat KXIf::execchain(KXExecPoint &ep)
{
    KXIf *current = this;
    KXIf *link = elselink();
    Exec_stat stat;
    for (;;) {
        if (debugging()) {
            trace(ep, link->line, link->column);
            if (KXexitall) {
                stat = ES_NORMAL;
                break;
            }
        }
        ep.setline(link->line);
        link->chainparent = current;
        current = link;
        int answer = current->condition(ep);
        if (answer < 0) {
            stat = failed();
            break;
        }
        if (answer != 0) {
            stat = runlist(ep, current->thenstatements, EE_IF_BADSTATEMENT, current);
            break;
        }
        link = current->elselink();
        if (link == nullptr) {
            stat = runlist(ep, current->elsestatements, EE_IF_BADSTATEMENT, current);
            break;
        }
    }
    while (current != this) {
        KXIf *before = current->chainparent;
        bool goon = false;
        stat = settle(ep, current, stat, EE_IF_BADSTATEMENT, before->line, before->column, goon);
        if (goon)
            stat = ES_NORMAL; // the end of the one-statement else branch
        current = before;
    }
    return stat;
}

// ---------------------------------------------------------------------------------------------
// repeat

KXRepeat::~KXRepeat()
{
    delete startcond;
    delete endcond;
    delete loopvar;
    delete stepexp;
    deletestatements(statements);
}

uint16_t KXRepeat::linecount()
{
    return (uint16_t)countlines(statements);
}

Parse_stat KXRepeat::parsevariable(KXScriptPoint &sp, uint16_t missingcode)
{
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL || type != ST_ID)
        return KXE_parseerror(missingcode, sp);
    if (isconstantname(sp) || !handlervariable(sp, loopvar))
        return KXE_parseerror(PE_REPEAT_BADWITHVAR, sp);
    return PS_NORMAL;
}

Parse_stat KXRepeat::parse(KXScriptPoint &sp)
{
    BlockNesting nesting;
    if (nesting.toodeep())
        return KXE_parseerror(PE_REPEAT_BADCOMMAND, sp);
    initpoint(sp);
    Symbol_type type;
    Parse_stat stat = sp.next(type);
    if (stat == PS_EOL) {
        form = RF_FOREVER;
        if (sp.skip_eol() != PS_NORMAL)
            return KXE_parseerror(PE_REPEAT_BADEOL, sp);
        return parsebody(sp);
    }
    if (stat != PS_NORMAL)
        return KXE_parseerror(PE_REPEAT_BADFORM, sp);

    const LT *entry = nullptr;
    if (type != ST_ID || sp.lookup(SP_REPEAT, entry) != PS_NORMAL) {
        sp.backup();
        form = RF_FOR;
        if (sp.parseexp(false, true, &endcond) != PS_NORMAL)
            return KXE_parseerror(PE_REPEAT_BADCOND, sp);
    } else {
        switch (entry->which) {
        case RF_FOREVER:
            form = RF_FOREVER;
            break;
        case RF_UNTIL:
        case RF_WHILE:
            form = entry->which;
            if (sp.parseexp(false, true, &endcond) != PS_NORMAL)
                return KXE_parseerror(PE_REPEAT_BADCOND, sp);
            break;
        case RF_FOR:
            if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_EACH) == PS_NORMAL) {
                form = RF_EACH;
                const LT *unit = nullptr;
                if (sp.next(type) != PS_NORMAL || type != ST_ID || sp.lookup(SP_UNIT, unit) != PS_NORMAL)
                    return KXE_parseerror(PE_REPEAT_BADCOND, sp);
                each = unit->which;
                if (parsevariable(sp, PE_REPEAT_BADWITHVAR) != PS_NORMAL)
                    return PS_ERROR;
                if (sp.skip_token(SP_FACTOR, TT_IN) != PS_NORMAL)
                    return KXE_parseerror(PE_REPEAT_NOIN, sp);
            } else {
                form = RF_FOR;
            }
            if (sp.parseexp(false, true, &endcond) != PS_NORMAL)
                return KXE_parseerror(PE_REPEAT_BADCOND, sp);
            break;
        case RF_WITH: {
            form = RF_WITH;
            if (parsevariable(sp, PE_REPEAT_NOWITHVAR) != PS_NORMAL)
                return PS_ERROR;
            if (sp.next(type) != PS_NORMAL)
                return KXE_parseerror(PE_REPEAT_NOEQUALS, sp);
            const LT *eq = nullptr;
            if (sp.lookup(SP_FACTOR, eq) != PS_NORMAL || eq->type != TT_BINOP || eq->which != O_EQ)
                return KXE_parseerror(PE_REPEAT_NOTEQUALS, sp);
            if (sp.parseexp(false, true, &startcond) != PS_NORMAL)
                return KXE_parseerror(PE_REPEAT_BADWITHSTART, sp);
            if (sp.next(type) != PS_NORMAL)
                return KXE_parseerror(PE_REPEAT_NOTTO, sp);
            const LT *to = nullptr;
            if (type == ST_ID && sp.lookup(SP_FACTOR, to) == PS_NORMAL && to->type == TT_TO &&
                to->which == PT_TO) {
                step = 1.0;
            } else if (type == ST_ID && tokenis(sp, "down")) {
                if (sp.skip_token(SP_FACTOR, TT_TO, PT_TO) != PS_NORMAL)
                    return KXE_parseerror(PE_REPEAT_NODOWNTO, sp);
                step = -1.0;
            } else {
                return KXE_parseerror(PE_REPEAT_NOTWITHTO, sp);
            }
            if (sp.parseexp(false, true, &endcond) != PS_NORMAL)
                return KXE_parseerror(PE_REPEAT_BADWITHEND, sp);
            if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_STEP) == PS_NORMAL) {
                if (sp.parseexp(false, true, &stepexp) != PS_NORMAL)
                    return KXE_parseerror(PE_REPEAT_BADWITHSTART, sp);
            }
            break;
        }
        default: // "each" or "step" first
            fputs("Repeat: ERROR bad control form\n", stderr);
            return PS_ERROR;
        }
    }
    if (sp.skip_eol() != PS_NORMAL)
        return KXE_parseerror(PE_REPEAT_BADHEADEREOL, sp);
    return parsebody(sp);
}

// Statements up to "end repeat".
Parse_stat KXRepeat::parsebody(KXScriptPoint &sp)
{
    KXStatement *last = nullptr;
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL) {
            if (sp.skip_eol() != PS_NORMAL)
                return KXE_parseerror(PE_REPEAT_BADEND, sp);
            continue;
        }
        if (stat != PS_NORMAL)
            return KXE_parseerror(PE_REPEAT_BADTOKEN, sp);
        const LT *entry = commandword(sp, type);
        if (entry != nullptr && entry->type == TT_END) {
            if (sp.skip_token(SP_COMMAND, TT_STATEMENT, S_REPEAT) != PS_NORMAL)
                return KXE_parseerror(PE_REPEAT_BADEND, sp);
            return PS_NORMAL;
        }
        if (entry != nullptr && entry->type != TT_STATEMENT)
            return KXE_parseerror(PE_REPEAT_BADSTATEMENT, sp);
        KXStatement *s = newstatement(sp, type, entry);
        if (s == nullptr)
            return KXE_parseerror(PE_REPEAT_NOTCOMMAND, sp);
        if (s->parse(sp) != PS_NORMAL) {
            delete s;
            return KXE_parseerror(PE_REPEAT_BADCOMMAND, sp);
        }
        appendstatement(statements, last, s);
    }
}

// One run of the body and the end-of-iteration step. The checks that may end the loop there
// (an exit to top, the interrupt key, a termination request, the debugger) are taken out of
// line only when one of them has something to do: the common iteration tests the run flags'
// word, the interrupt count, the step budget and the termination requests, all at one address.
__attribute__((always_inline)) inline bool KXRepeat::iterate(KXExecPoint &ep, Exec_stat &r_stat)
{
    Exec_stat stat = runlist(ep, statements, EE_REPEAT_BADSTATEMENT, this);
    switch (stat) {
    case ES_NORMAL:
    case ES_NEXT_REPEAT:
        break;
    case ES_EXIT_REPEAT:
        r_stat = ES_NORMAL;
        return false;
    default:
        r_stat = stat;
        return false;
    }
    if (__builtin_expect(!KXU_loopchecksdue(), 1))
        return true;
    int ended = endchecks(ep, stat == ES_NORMAL);
    if (ended < 0)
        return true;
    r_stat = (Exec_stat)ended;
    return false;
}

int KXRepeat::endchecks(KXExecPoint &ep, bool normal)
{
    if (normal && KXexitall)
        return ES_NORMAL;
    // The interrupt key ends a long loop at the end of an iteration (the check is counted).
    if ((KXabortkeychecks % KX_ABORTKEY_EVERY == 0 || KXsteplimit != 0) && KXhooks.abortkey()) {
        KXE_execerror(EE_REPEAT_ABORT, line, column);
        return ES_ERROR;
    }
    // So does a termination request, as an exit to top.
    if (KXU_terminating())
        return ES_NORMAL;
    if (debugging()) {
        trace(ep, line, column);
        if (KXexitall)
            return ES_NORMAL;
    }
    return -1;
}

// The iterations of "repeat with": the test is value < end going up and value > end going down
// (a value or bound that is no number ends the loop). It uses the value before the step is
// added, so a body that changes the variable changes where the loop goes on. The variable (it
// has no subscripts) is read and set in place: a number stays one.
template <bool UP> Exec_stat KXRepeat::withloop(KXExecPoint &ep, double stepvalue, double endvalue)
{
    Exec_stat stat = ES_NORMAL;
    // A handler's local or parameter is found through the running call's slots at every
    // iteration (the body may change them); where they are is the reference's, read once.
    KXVariable *const *const *const slots = loopvar->slots;
    const uint16_t index = loopvar->index;
    for (;;) {
        KXVariable *var = slots != nullptr ? KXVarref::slotvariable(slots, index) : loopvar->fetchvar(ep);
        if (var == nullptr)
            return badwithvariable();
        KXVariableValue &v = var->value;
        double value;
        if (v.format == VF_NUMBER)
            value = v.nvalue;
        else if (!loopnumber(ep, v, value))
            return badwithvariable();
        if (!(UP ? value < endvalue : value > endvalue))
            return ES_NORMAL;
        v.assign_real(value + stepvalue);
        var->synchronize(ep, true);
        if (!iterate(ep, stat))
            return stat;
    }
}

Exec_stat KXRepeat::badwithvariable()
{
    KXE_execerror(EE_REPEAT_BADWITHVAR, line, column);
    return failed();
}

Exec_stat KXRepeat::exec(KXExecPoint &ep)
{
    if (stacktoodeep())
        return recursionerror(line, column);
    Exec_stat stat = ES_NORMAL;
    switch (form) {
    case RF_EACH:
        return execforeach(ep);
    case RF_FOR: {
        if (evalpart(ep, endcond, true, EE_REPEAT_BADFORCOND, line, column) != ES_NORMAL)
            return failed();
        // Rounded half away from zero; below 1 runs nothing.
        double n = ep.getnvalue();
        n = n < 0.0 ? std::trunc(n - 0.5) : std::trunc(n + 0.5);
        uint64_t count = 0;
        if (n >= 1.0)
            count = n >= 1.8e19 ? UINT64_MAX : (uint64_t)n;
        while (count != 0) {
            count--;
            if (!iterate(ep, stat))
                return stat;
        }
        return ES_NORMAL;
    }
    case RF_WITH: {
        double stepvalue = step;
        if (stepexp != nullptr) {
            if (evalpart(ep, stepexp, true, EE_REPEAT_BADWITHSTEP, line, column) != ES_NORMAL)
                return failed();
            stepvalue = ep.getnvalue();
            if (stepvalue == 0.0) {
                if (!KXexitall)
                    KXE_execerror(EE_REPEAT_BADWITHSTEP, line, column);
                return failed();
            }
        }
        if (evalpart(ep, startcond, true, EE_REPEAT_BADWITHSTART, line, column) != ES_NORMAL)
            return failed();
        ep.setnvalue(ep.getnvalue() - stepvalue);
        if (loopvar->set(ep) != ES_NORMAL) {
            KXE_execerror(EE_REPEAT_BADWITHVAR, line, column);
            return failed();
        }
        if (evalpart(ep, endcond, true, EE_REPEAT_BADWITHEND, line, column) != ES_NORMAL)
            return failed();
        double endvalue = ep.getnvalue();
        return stepvalue >= 0.0 ? withloop<true>(ep, stepvalue, endvalue)
                                : withloop<false>(ep, stepvalue, endvalue);
    }
    case RF_UNTIL:
    case RF_WHILE:
        for (;;) {
            bool until = form == RF_UNTIL;
            if (evalpart(ep, endcond, false, until ? EE_REPEAT_BADUNTILCOND : EE_REPEAT_BADWHILECOND, line,
                         column) != ES_NORMAL)
                return failed();
            if (istrue(ep) == until)
                return ES_NORMAL;
            if (!iterate(ep, stat))
                return stat;
        }
    default: // forever
        for (;;) {
            if (!iterate(ep, stat))
                return stat;
        }
    }
}

Exec_stat KXRepeat::execforeach(KXExecPoint &ep)
{
    // The container is evaluated once into a private exec point, which then owns the walked
    // value: assignments made by the body never disturb the walk or the chunk the variable
    // refers to.
    KXExecPoint container(ep);
    if (evalpart(container, endcond, false, EE_REPEAT_BADFORCOND, line, column) != ES_NORMAL)
        return failed();

    bool done = false;
    Exec_stat stat = ES_NORMAL;

    if (each == RU_ELEMENT || each == RU_KEY) {
        KXString lastkey;
        // A borrowed array is walked through a copy on the stack, which shares its table.
        KXVariableValue borrowed;
        if (container.getformat() == VF_ARRAY && container.getarray() != nullptr) {
            KXVariableValue *holder = container.getarray();
            if (!container.getownsarray()) {
                borrowed.copy(*holder);
                holder = &borrowed;
            }
            KXVariableArray &walked = holder->getarray();
            uint32_t index = 0;
            if (each == RU_ELEMENT) {
                bool ordered = walked.isnumeric();
                KXHashentry *entry = walked.getnextelement(index, nullptr, ordered, ep);
                while (entry != nullptr) {
                    entry->value.fetch(ep);
                    if (loopvar->set(ep) != ES_NORMAL) {
                        KXE_execerror(EE_REPEAT_BADWITHVAR, line, column);
                        return failed();
                    }
                    entry = walked.getnextelement(index, entry, ordered, ep);
                    if (!iterate(ep, stat))
                        return stat;
                }
                return ES_NORMAL;
            }
            // The walked key is forgotten on every way out of the walk.
            struct Forgetkey {
                ~Forgetkey() { KXVariableArray::clearwalkedkey(); }
            } forget;
            // The first elements are asked for together, so their cache misses overlap.
            walked.prefetchheads(16);
            KXHashentry *entry = walked.getnextkey(index, nullptr);
            while (entry != nullptr) {
                lastkey = entry->getkey();
                KXVariableArray::setwalkedkey(entry->key, entry->keylength, entry->hash);
                if (KXtrace) {
                    ep.setsvalue(lastkey);
                    loopvar->set(ep);
                } else {
                    loopvar->sets(lastkey);
                }
                entry = walked.getnextkey(index, entry);
                // The body runs long enough to bring the next element into the cache.
                KXHashentry::prefetch(entry);
                if (!iterate(ep, stat)) {
                    done = true;
                    break;
                }
            }
        } else if (each == RU_ELEMENT) {
            return ES_NORMAL;
        }
        // The variable keeps the last key as its own copy.
        ep.setsvalue(lastkey.sptr != nullptr ? lastkey : KXString("", 0));
        loopvar->set(ep);
        return done ? stat : ES_NORMAL;
    }

    // Text chunks walk the container's text, owned by the private exec point.
    KXString text("", 0);
    if (container.getformat() != VF_ARRAY && container.getformat() != VF_UNDEFINED) {
        container.grabsvalue();
        text = container.getsvalue();
    }
    const char *p = text.sptr;
    uint32_t remaining = text.length;
    std::unique_ptr<KXScriptPoint> lexer;
    if (each == RU_WORD) {
        while (remaining != 0 && isspacebyte(*p)) {
            p++;
            remaining--;
        }
    } else if (each == RU_TOKEN) {
        lexer.reset(new KXScriptPoint(text));
        if (lexer->nexttoken() != PS_NORMAL)
            remaining = 0;
    }

    KXString last("", 0);
    while (remaining != 0) {
        KXString chunk;
        switch (each) {
        case RU_ITEM:
        case RU_LINE: {
            char delimiter = each == RU_ITEM ? ep.getitemdel() : ep.getlinedel();
            const char *found = (const char *)memchr(p, delimiter, remaining);
            if (found == nullptr) {
                chunk.set(p, remaining);
                remaining = 0;
            } else {
                uint32_t length = (uint32_t)(found - p);
                chunk.set(p, length);
                p = found + 1;
                remaining -= length + 1;
            }
            break;
        }
        case RU_WORD: {
            uint32_t length = 0;
            if (*p == '"') {
                length = 1;
                while (length < remaining && p[length] != '"' && p[length] != '\n')
                    length++;
                if (length < remaining)
                    length++; // the closing quote or line feed belongs to the word
            } else {
                while (length < remaining && !isspacebyte(p[length]))
                    length++;
            }
            chunk.set(p, length);
            p += length;
            remaining -= length;
            while (remaining != 0 && isspacebyte(*p)) {
                p++;
                remaining--;
            }
            break;
        }
        case RU_TOKEN:
            chunk = lexer->gettoken();
            if (lexer->nexttoken() != PS_NORMAL)
                remaining = 0;
            break;
        default: // characters and the binary units: one byte each
            chunk.set(p, 1);
            p++;
            remaining--;
            break;
        }
        last = chunk;
        if (KXtrace) {
            ep.setsvalue(chunk);
            loopvar->set(ep);
        } else {
            loopvar->sets(chunk);
        }
        if (!iterate(ep, stat)) {
            done = true;
            break;
        }
    }
    // The variable keeps the last chunk as its own copy (the walked text goes away).
    ep.setsvalue(last);
    loopvar->set(ep);
    return done ? stat : ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// switch

KXSwitch::~KXSwitch()
{
    delete cond;
    for (uint16_t i = 0; i < ncases; i++)
        delete cases[i];
    delete[] cases;
    delete[] caseoffsets;
    deletestatements(statements);
}

uint16_t KXSwitch::linecount()
{
    return (uint16_t)countlines(statements);
}

Parse_stat KXSwitch::parse(KXScriptPoint &sp)
{
    BlockNesting nesting;
    if (nesting.toodeep())
        return KXE_parseerror(PE_SWITCH_BADSTATEMENT, sp);
    initpoint(sp);
    Symbol_type type;
    Parse_stat stat = sp.next(type);
    if (stat == PS_NORMAL) {
        sp.backup();
        if (sp.parseexp(false, true, &cond) != PS_NORMAL)
            return KXE_parseerror(PE_SWITCH_BADCONDITION, sp);
    } else if (stat == PS_ERROR || sp.skip_eol() != PS_NORMAL) {
        return KXE_parseerror(PE_SWITCH_WANTEDENDSWITCH, sp);
    }

    // Positions are 16-bit (the default's signed): a switch holds at most 32767 statements.
    const uint32_t maxstatements = 32767;
    uint32_t count = 0;
    uint16_t capacity = 0;
    KXStatement *last = nullptr;
    for (;;) {
        stat = sp.next(type);
        if (stat == PS_EOL) {
            if (sp.skip_eol() == PS_ERROR)
                return KXE_parseerror(PE_SWITCH_WANTEDENDSWITCH, sp);
            continue;
        }
        if (stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL)
            return KXE_parseerror(PE_SWITCH_BADTYPE, sp);
        const LT *entry = commandword(sp, type);
        if (entry != nullptr && entry->type == TT_CASE) {
            if (ncases == UINT16_MAX)
                return KXE_parseerror(PE_SWITCH_BADCASECONDITION, sp);
            KXExpression *exp = nullptr;
            if (sp.parseexp(false, true, &exp) != PS_NORMAL) {
                delete exp; // what the failed parse built so far
                return KXE_parseerror(PE_SWITCH_BADCASECONDITION, sp);
            }
            if (ncases == capacity) {
                uint16_t newcapacity =
                    capacity == 0 ? 4 : (capacity > UINT16_MAX / 2 ? UINT16_MAX : capacity * 2);
                KXExpression **newcases = new KXExpression *[newcapacity];
                uint16_t *newoffsets = new uint16_t[newcapacity];
                for (uint16_t i = 0; i < ncases; i++) {
                    newcases[i] = cases[i];
                    newoffsets[i] = caseoffsets[i];
                }
                delete[] cases;
                delete[] caseoffsets;
                cases = newcases;
                caseoffsets = newoffsets;
                capacity = newcapacity;
            }
            cases[ncases] = exp;
            caseoffsets[ncases] = (uint16_t)count;
            ncases++;
            continue;
        }
        if (entry != nullptr && entry->type == TT_DEFAULT) {
            defaultcase = (int16_t)count;
            continue;
        }
        if (entry != nullptr && entry->type == TT_END) {
            if (sp.skip_token(SP_COMMAND, TT_STATEMENT, S_SWITCH) != PS_NORMAL)
                return KXE_parseerror(PE_SWITCH_WANTEDENDSWITCH, sp);
            return PS_NORMAL;
        }
        if (entry != nullptr && entry->type != TT_STATEMENT)
            return KXE_parseerror(PE_SWITCH_BADCASECONDITION, sp);
        KXStatement *s = newstatement(sp, type, entry);
        if (s == nullptr)
            return KXE_parseerror(PE_SWITCH_NOTCOMMAND, sp);
        if (s->parse(sp) != PS_NORMAL || count == maxstatements) {
            delete s;
            return KXE_parseerror(PE_SWITCH_BADSTATEMENT, sp);
        }
        appendstatement(statements, last, s);
        count++;
    }
}

Exec_stat KXSwitch::exec(KXExecPoint &ep)
{
    if (stacktoodeep())
        return recursionerror(line, column);
    KXExecPoint value(ep);
    KXString switchtext("true", 4);
    if (cond != nullptr) {
        if (evalpart(value, cond, false, EE_SWITCH_BADCOND, line, column) != ES_NORMAL)
            return failed();
        // Own the text: the case expressions may change what it was borrowed from.
        if (value.getformat() == VF_ARRAY || value.getformat() == VF_UNDEFINED) {
            switchtext = KXString("", 0);
        } else {
            value.grabsvalue();
            switchtext = value.getsvalue();
        }
    }
    int32_t chosen = -1;
    bool casesensitive = ep.getcasesensitive();
    for (uint16_t i = 0; i < ncases; i++) {
        if (evalpart(ep, cases[i], false, EE_SWITCH_BADCASE, line, column) != ES_NORMAL)
            return failed();
        KXString casetext = ep.textvalue();
        if (casesensitive ? casetext.equalexact(switchtext) : casetext.equalnocase(switchtext)) {
            chosen = caseoffsets[i];
            break;
        }
    }
    if (chosen < 0)
        chosen = defaultcase;
    if (chosen < 0)
        return ES_NORMAL;
    KXStatement *s = statements;
    for (int32_t i = 0; i < chosen && s != nullptr; i++)
        s = s->next;
    Exec_stat stat = runlist(ep, s, EE_SWITCH_BADSTATEMENT, this);
    return stat == ES_EXIT_SWITCH ? ES_NORMAL : stat;
}

// ---------------------------------------------------------------------------------------------
// try

KXTry::~KXTry()
{
    deletestatements(trystatements);
    deletestatements(catchstatements);
    deletestatements(finallystatements);
    delete errorvar;
}

uint16_t KXTry::linecount()
{
    return (uint16_t)(countlines(trystatements) + countlines(catchstatements) +
                      countlines(finallystatements));
}

Parse_stat KXTry::parse(KXScriptPoint &sp)
{
    BlockNesting nesting;
    if (nesting.toodeep())
        return KXE_parseerror(PE_TRY_BADSTATEMENT, sp);
    initpoint(sp);
    if (sp.skip_eol() == PS_ERROR)
        return KXE_parseerror(PE_TRY_WANTEDENDTRY, sp);

    enum { L_TRY, L_CATCH, L_FINALLY } which = L_TRY;
    KXStatement *trylast = nullptr;
    KXStatement *catchlast = nullptr;
    KXStatement *finallylast = nullptr;
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL) {
            if (sp.skip_eol() == PS_ERROR)
                return KXE_parseerror(PE_TRY_WANTEDENDTRY, sp);
            continue;
        }
        if (stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL)
            return KXE_parseerror(PE_TRY_BADTYPE, sp);
        const LT *entry = commandword(sp, type);
        if (entry != nullptr && entry->type == TT_CATCH) {
            // One catch, with a variable name on the same line.
            if (errorvar != nullptr || sp.next(type) != PS_NORMAL || !isdeclarablename(sp, type) ||
                !handlervariable(sp, errorvar))
                return KXE_parseerror(PE_LOCAL_BADNAME, sp);
            which = L_CATCH;
            continue;
        }
        if (entry != nullptr && entry->type == TT_FINALLY) {
            which = L_FINALLY;
            continue;
        }
        if (entry != nullptr && entry->type == TT_END) {
            if (sp.skip_token(SP_COMMAND, TT_STATEMENT, S_TRY) != PS_NORMAL)
                return KXE_parseerror(PE_TRY_WANTEDENDTRY, sp);
            return PS_NORMAL;
        }
        if (entry != nullptr && entry->type != TT_STATEMENT)
            return KXE_parseerror(PE_TRY_BADSTATEMENT, sp);
        KXStatement *s = newstatement(sp, type, entry);
        if (s == nullptr)
            return KXE_parseerror(PE_TRY_NOTCOMMAND, sp);
        if (s->parse(sp) != PS_NORMAL) {
            delete s;
            return KXE_parseerror(PE_TRY_BADSTATEMENT, sp);
        }
        if (which == L_TRY)
            appendstatement(trystatements, trylast, s);
        else if (which == L_CATCH)
            appendstatement(catchstatements, catchlast, s);
        else
            appendstatement(finallystatements, finallylast, s);
    }
}

Exec_stat KXTry::exec(KXExecPoint &ep)
{
    if (stacktoodeep())
        return recursionerror(line, column);
    if (trystatements == nullptr)
        return ES_NORMAL;

    KXtrylock++;
    enum { S_TRY, S_CATCH, S_FINALLY, S_DONE } section = S_TRY;
    KXStatement *s = trystatements;
    Exec_stat result = ES_NORMAL;
    bool ended = false; // the current section has ended (run to its end, or exit to top)

    while (section != S_DONE) {
        if (!ended && s != nullptr && debugging()) {
            trace(ep, s->line, s->column);
            if (KXexitall)
                ended = true;
        }
        if (ended || s == nullptr) {
            ended = false;
            if (section == S_TRY) {
                section = S_FINALLY;
                s = finallystatements;
            } else if (section == S_CATCH) {
                if (KXeerror != nullptr)
                    KXeerror->clear();
                section = S_FINALLY;
                s = finallystatements;
            } else {
                section = S_DONE;
            }
            continue;
        }

        ep.setline(s->line);
        Exec_stat stat = s->run(ep);
        if (stat == ES_NORMAL) {
            if (KXexitall)
                ended = true;
            else
                s = s->next;
            continue;
        }

        if (stat == ES_ERROR && section == S_TRY) {
            // Caught: the catch variable receives the whole error list.
            if (errorvar != nullptr && KXeerror != nullptr) {
                ep.setsvalue(KXeerror->getsvalue());
                errorvar->set(ep);
            }
            if (KXeerror != nullptr)
                KXeerror->clear();
            if (KXperror != nullptr)
                KXperror->clear();
            if (catchstatements != nullptr) {
                section = S_CATCH;
                s = catchstatements;
            } else {
                if (KXeerror != nullptr)
                    KXeerror->clear();
                section = S_FINALLY;
                s = finallystatements;
            }
            continue;
        }

        if (stat == ES_ERROR) {
            // A failure in the catch or finally section.
            if (debugging() && retry(ep, s, EE_TRY_BADSTATEMENT) != ES_ERROR) {
                s = s->next;
                continue;
            }
            if (KXexitall) {
                result = ES_NORMAL;
                ended = true;
                continue;
            }
            KXtrylock--;
            KXE_execerror(EE_TRY_BADSTATEMENT, line, column);
            return ES_ERROR;
        }

        if (stat == ES_PASS && section == S_CATCH) {
            // Rethrow: the catch variable's value replaces the error list.
            KXString text("", 0);
            if (errorvar != nullptr && errorvar->eval(ep) == ES_NORMAL)
                text = ep.textvalue();
            if (KXeerror != nullptr) {
                KXeerror->copysvalue(text, false);
                KXeerror->add(EE_TRY_BADSTATEMENT, line, column);
            }
            result = ES_ERROR;
            section = S_FINALLY;
            s = finallystatements;
            continue;
        }

        if (section == S_FINALLY) {
            if (KXeerror != nullptr)
                KXeerror->clear();
            result = ES_NORMAL;
            break;
        }
        result = stat;
        section = S_FINALLY;
        s = finallystatements;
    }
    KXtrylock--;
    return result;
}

// ---------------------------------------------------------------------------------------------
// throw

KXThrow::~KXThrow()
{
    delete error;
}

Parse_stat KXThrow::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &error) != PS_NORMAL)
        return KXE_parseerror(PE_THROW_BADERROR, sp);
    return PS_NORMAL;
}

Exec_stat KXThrow::exec(KXExecPoint &ep)
{
    if (error->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_THROW_BADERROR, line, column);
        return ES_ERROR;
    }
    if (KXeerror != nullptr) {
        KXeerror->copysvalue(ep.textvalue(), true);
        // The thrown text is the whole list; where it was thrown is the error's location.
        KXeerror->locate(line, column);
    }
    return ES_ERROR;
}

// ---------------------------------------------------------------------------------------------
// exit, next repeat, pass, break

Parse_stat KXExit::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_EXIT_BADDEST, sp);
    const LT *entry = nullptr;
    if (type != ST_ID || sp.lookup(SP_EXIT, entry) != PS_NORMAL) {
        KXHandler *h = sp.gethandler();
        if (type != ST_ID || h == nullptr || !sp.gettoken().equalnocase(h->getname()))
            return KXE_parseerror(PE_EXIT_BADDEST, sp);
        exit_stat = ES_EXIT_HANDLER;
        return PS_NORMAL;
    }
    switch (entry->which) {
    case 2:
        exit_stat = ES_EXIT_REPEAT;
        break;
    case 3:
        exit_stat = ES_EXIT_SWITCH;
        break;
    case 4:
        if (sp.next(type) != PS_NORMAL || type != ST_ID)
            return KXE_parseerror(PE_EXIT_NODEST, sp);
        if (sp.lookup(SP_EXIT, entry) != PS_NORMAL || entry->which != 1)
            return KXE_parseerror(PE_EXIT_BADDEST, sp);
        exit_stat = ES_EXIT_ALL;
        break;
    default: // top, kinetrix, hypercard, supercard
        exit_stat = ES_EXIT_ALL;
        break;
    }
    return PS_NORMAL;
}

Exec_stat KXExit::exec(KXExecPoint &)
{
    if (exit_stat == ES_EXIT_ALL) {
        KXexitall = true;
        return ES_NORMAL;
    }
    return exit_stat;
}

Parse_stat KXNext::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_NEXT_NOREPEAT, sp);
    const LT *entry = nullptr;
    if (type != ST_ID || sp.lookup(SP_EXIT, entry) != PS_NORMAL || entry->which != 2)
        return KXE_parseerror(PE_NEXT_NOTREPEAT, sp);
    return PS_NORMAL;
}

Exec_stat KXNext::exec(KXExecPoint &)
{
    return ES_NEXT_REPEAT;
}

Parse_stat KXPass::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    KXHandler *h = sp.gethandler();
    if (sp.next(type) != PS_NORMAL || h == nullptr || !sp.gettoken().equalnocase(h->getname()))
        return KXE_parseerror(PE_PASS_NOMESSAGE, sp);
    if (h->isprivatehandler())
        return KXE_parseerror(PE_PASS_PRIVATE, sp);
    // A call of the handler may go on along the message path: its arguments must stay.
    h->setpasses();
    if (sp.next(type) == PS_NORMAL) {
        if (type == ST_ID && tokenis(sp, "to")) {
            if (sp.next(type) != PS_NORMAL)
                return KXE_parseerror(PE_PASS_NOMESSAGE, sp);
            all = true;
        } else {
            sp.backup();
        }
    }
    return PS_NORMAL;
}

Exec_stat KXPass::exec(KXExecPoint &)
{
    return all ? ES_PASS_ALL : ES_PASS;
}

Parse_stat KXBreak::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    return PS_NORMAL;
}

Exec_stat KXBreak::exec(KXExecPoint &)
{
    return ES_EXIT_SWITCH;
}

// ---------------------------------------------------------------------------------------------
// global, local, constant

Parse_stat KXGlobal::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL || !isdeclarablename(sp, type))
            return KXE_parseerror(PE_GLOBAL_BADNAME, sp);
        if (sp.gethandler() != nullptr)
            sp.gethandler()->newglobal(sp.gettoken());
        else if (sp.gethandlerlist() != nullptr)
            sp.gethandlerlist()->newglobal(sp.gettoken());
        else
            return KXE_parseerror(PE_GLOBAL_BADNAME, sp);
        stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL || type != ST_SEP)
            return KXE_parseerror(PE_STATEMENT_BADLIST, sp);
    }
}

Exec_stat KXGlobal::exec(KXExecPoint &)
{
    return ES_NORMAL;
}

Parse_stat KXLocaltoken::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    KXHandler *h = sp.gethandler();
    KXHandlerlist *hl = sp.gethandlerlist();
    const uint16_t valuecode = constant ? PE_CONSTANT_NOVALUE : PE_LOCAL_BADVALUE;
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat != PS_NORMAL || !isdeclarablename(sp, type) || (h == nullptr && hl == nullptr))
            return KXE_parseerror(PE_LOCAL_BADNAME, sp);
        KXString name = sp.gettoken();

        // A name already visible in this scope is refused.
        KXExpression *foundconstant = nullptr;
        KXVarref *foundvar = nullptr;
        bool visible = h != nullptr ? (h->findconstant(name, &foundconstant) == PS_NORMAL ||
                                       h->findvar(name, &foundvar) == PS_NORMAL)
                                    : (hl->findconstant(name, &foundconstant) == PS_NORMAL ||
                                       hl->findvar(name, &foundvar) == PS_NORMAL);
        delete foundconstant;
        delete foundvar;
        if (!visible && KXexplicitvariables) {
            for (KXVariable *g = KXglobals; g != nullptr && !visible; g = g->next)
                visible = g->getname().equalnocase(name);
        }
        if (visible)
            return KXE_parseerror(PE_LOCAL_SHADOW, sp);

        KXString value;
        bool given = false;
        stat = sp.next(type);
        const LT *entry = nullptr;
        if (stat == PS_NORMAL && type == ST_OP && sp.lookup(SP_FACTOR, entry) == PS_NORMAL &&
            entry->type == TT_BINOP && entry->which == O_EQ) {
            stat = sp.next(type);
            if (stat != PS_NORMAL)
                return KXE_parseerror(valuecode, sp);
            if (type == ST_LIT || type == ST_NUM) {
                value = sp.gettoken();
            } else if (KXexplicitvariables) {
                return KXE_parseerror(valuecode, sp);
            } else if (type == ST_MIN) {
                // The negative number's text: the minus sign directly followed by the number.
                const char *minus = sp.gettoken().sptr;
                if (sp.next(type) != PS_NORMAL || type != ST_NUM || sp.gettoken().sptr != minus + 1)
                    return KXE_parseerror(valuecode, sp);
                value = KXString(minus, sp.gettoken().length + 1);
            } else {
                value = sp.gettoken();
            }
            given = true;
            stat = sp.next(type);
        } else if (constant) {
            return KXE_parseerror(PE_CONSTANT_NOEQUAL, sp);
        }

        Parse_stat made;
        if (h != nullptr) {
            if (constant) {
                made = h->newconstant(name, value);
            } else {
                KXVarref *ref = nullptr;
                made = h->newvar(name, value, &ref);
                delete ref;
            }
        } else if (constant) {
            made = hl->newconstant(name, value);
        } else {
            KXVarref *ref = nullptr;
            made = hl->newvar(name, value, &ref, given);
            delete ref;
        }
        if (made != PS_NORMAL)
            return KXE_parseerror(PE_LOCAL_BADNAME, sp);

        if (stat == PS_EOL || stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL || type != ST_SEP)
            return KXE_parseerror(PE_STATEMENT_BADLIST, sp);
    }
}

Exec_stat KXLocaltoken::exec(KXExecPoint &)
{
    return ES_NORMAL;
}
