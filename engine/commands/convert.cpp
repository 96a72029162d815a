// convert: parse and execution.

#include "convert.h"

#include "chunk.h"
#include "dates.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "scriptpoint.h"
#include "variable.h"
#include "varref.h"

namespace
{

// Where the next token starts (null at the end of the line); the position is kept.
const char *nexttokenstart(KXScriptPoint &sp)
{
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return nullptr;
    const char *start = sp.gettokenstart();
    sp.backup();
    return start;
}

} // namespace

KXConvert::~KXConvert()
{
    delete container;
    delete source;
    delete it;
}

// Form numbers are sums. "date" alone gives CONVERT_DATE + 1, "short date" gives CONVERT_DATE +
// CONVERT_SHORT, and an english or system word adds its own number. That modifier is kept across
// "and", so it serves both forms.
Parse_stat KXConvert::parseclause(KXScriptPoint &sp, uint32_t &first, uint32_t &second)
{
    first = 0;
    second = 0;
    uint32_t modifier = 0;
    bool complete = false; // the form being read names a date or a time
    bool anycomplete = false;
    for (;;) {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL) {
            if (!anycomplete)
                return KXE_parseerror(PE_CONVERT_NOFORMAT, sp);
            return PS_NORMAL;
        }
        const LT *te = nullptr;
        if (sp.lookup(SP_CONVERT, te) != PS_NORMAL)
            return KXE_parseerror(PE_CONVERT_BADFORMAT, sp);
        uint32_t word = uint32_t(te->which);
        switch (word) {
        case CONVERT_SHORT:
        case CONVERT_ABBREVIATED:
        case CONVERT_LONG:
        case CONVERT_INTERNET:
            // A length word waits in the first free slot until its date or time arrives.
            if (first == 0)
                first = word;
            else
                second = word;
            break;
        case CONVERT_ENGLISH:
        case CONVERT_SYSTEM:
            modifier = word;
            break;
        case CONVERT_TIME:
        case CONVERT_DATE:
            // A value below CONVERT_SECONDS is a length word still waiting, so the date or time
            // completes it. Otherwise the first form is taken and the second is built, with 1 in
            // place of an absent length word.
            if (first == 0)
                first = word + modifier + 1;
            else if (first < CONVERT_SECONDS)
                first = word + first + modifier;
            else
                second = word + modifier + (second != 0 && second < CONVERT_SECONDS ? second : 1);
            complete = true;
            anycomplete = true;
            break;
        // These two are whole forms by themselves and end the clause at once.
        case CONVERT_SECONDS:
        case CONVERT_DATEITEMS:
            first = word;
            return PS_NORMAL;
        default:
            return KXE_parseerror(PE_CONVERT_BADFORMAT, sp);
        }
        // "and" may follow only a finished form. Without it a finished form ends the clause and
        // leaves the next token, such as "to", for parse.
        if (sp.skip_token(SP_FACTOR, TT_BINOP, O_AND) == PS_NORMAL) {
            if (!complete)
                return KXE_parseerror(PE_CONVERT_NOTAND, sp);
            complete = false;
            continue;
        }
        if (complete)
            return PS_NORMAL;
    }
}

Parse_stat KXConvert::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // A container if the text names one; otherwise an expression whose product goes to "it".
    KXScriptPoint start(sp);
    const char *first = nexttokenstart(sp);
    // The container is only a trial, so its errors are silenced. The lock is lifted before the
    // expression is parsed, whose errors must be reported.
    KXerrorlock++;
    container = new KXChunk(1);
    Parse_stat stat = container->parse(sp, false);
    KXerrorlock--;
    // A reference that took no word names no container.
    if (stat != PS_NORMAL || first == nullptr || nexttokenstart(sp) == first) {
        // The trial may have moved the reader, so it starts over; container must be null because
        // exec chooses the form by it.
        sp = start;
        delete container;
        container = nullptr;
        if (sp.parseexp(false, true, &source) != PS_NORMAL)
            return KXE_parseerror(PE_CONVERT_NOCONTAINER, sp);
        if (getit(sp, it) != PS_NORMAL)
            return KXE_parseerror(PE_CONVERT_NOCONTAINER, sp);
    }

    // Without "from" both numbers stay 0. parseclause has already reported its own error.
    if (sp.skip_token(SP_FACTOR, TT_FROM) == PS_NORMAL && parseclause(sp, fromform, fromform2) != PS_NORMAL)
        return PS_ERROR;
    if (sp.skip_token(SP_FACTOR, TT_TO) != PS_NORMAL)
        return KXE_parseerror(PE_CONVERT_NOTO, sp);
    return parseclause(sp, toform, toform2);
}

Exec_stat KXConvert::exec(KXExecPoint &ep)
{
    // An "invalid date" from an earlier statement must not outlast a conversion that works.
    if (KXresult != nullptr)
        KXresult->value.clear();
    KXExpression *value = container != nullptr ? static_cast<KXExpression *>(container) : source;
    if (value->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_CONVERT_CANTGET, line, column);
    // The value is converted inside ep, and failure returns before anything is stored.
    if (!KXD_convert(ep, fromform, fromform2, toform, toform2)) {
        if (KXresult != nullptr)
            KXresult->value.assign_string(KXString("invalid date"));
        return ES_NORMAL;
    }
    if (container != nullptr ? container->set(ep, PT_INTO) != ES_NORMAL : it->set(ep, false) != ES_NORMAL)
        return KXE_execerror(EE_CONVERT_CANTSET, line, column, ep);
    return ES_NORMAL;
}
