// replace and the small commands.

#include "replace.h"

#include "chunk.h"
#include "debugger.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "keywords.h"
#include "scriptpoint.h"
#include "uidc.h"
#include "undolist.h"
#include "util.h"

#include <cmath>
#include <string>

// ---------------------------------------------------------------------------------------------
// replace

KXReplace::~KXReplace()
{
    delete pattern;
    delete replacement;
    delete container;
}

// Each part is stored in its member as soon as it is built, so when a later part fails to parse,
// the destructor frees the earlier ones. The words "with" and "in" are skipped if present and not
// missed if absent.
Parse_stat KXReplace::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &pattern) != PS_NORMAL)
        return KXE_parseerror(PE_REPLACE_BADEXP, sp);
    sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH);
    if (sp.parseexp(false, true, &replacement) != PS_NORMAL)
        return KXE_parseerror(PE_REPLACE_BADEXP, sp);
    sp.skip_token(SP_FACTOR, TT_IN);
    container = new KXChunk(1);
    if (container->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_REPLACE_BADCONTAINER, sp);
    return PS_NORMAL;
}

Exec_stat KXReplace::exec(KXExecPoint &ep)
{
    // Pattern and replacement get exec points of their own because p and r are read from them
    // during the scan, while ep is taken up by the container's value.
    KXExecPoint pep(ep);
    // An empty pattern is refused here because the loop below moves on by offset + p.length, which
    // could stay at 0 forever.
    if (pattern->eval(pep) != ES_NORMAL || pep.getformat() == VF_ARRAY || pep.getsvalue().length == 0)
        return KXE_execerror(EE_REPLACE_BADPATTERN, line, column);
    KXExecPoint rep(ep);
    if (replacement->eval(rep) != ES_NORMAL || rep.getformat() == VF_ARRAY)
        return KXE_execerror(EE_REPLACE_BADREPLACEMENT, line, column);
    if (container->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_REPLACE_BADCONTAINER, line, column);
    const KXString p = pep.getsvalue();
    const KXString r = rep.getsvalue();
    const KXString text = ep.textvalue();
    // A text shorter than the pattern has no match, so the container is left without being
    // written.
    if (text.length < p.length)
        return ES_NORMAL;

    // Every occurrence, left to right; the text after a replacement is not searched again.
    const bool cs = ep.getcasesensitive();
    // The result is built apart from ep, since text is ep's own value and is still read until the
    // scan ends. With pattern "a", replacement "aa" and text "aba", the matches are found at 0 and
    // 2 and the result is "aabaa".
    std::string result;
    result.reserve(text.length);
    uint32_t at = 0;
    while (at < text.length) {
        uint32_t offset;
        // The search sees only the text from at onwards, so offset counts from at and not from the
        // start of the text.
        KXString rest(text.sptr + at, text.length - at);
        if (!KXU_offset(p, rest, offset, cs))
            break;
        result.append(text.sptr + at, offset);
        // An empty replacement appends nothing, which deletes the matches.
        if (r.length != 0)
            result.append(r.sptr, r.length);
        at += offset + p.length;
    }
    // What follows the last match is copied unchanged; at equals text.length when the text ends
    // with a match.
    if (at < text.length)
        result.append(text.sptr + at, text.length - at);
    if (ep.copysvalue(result.data(), uint32_t(result.size())) != ES_NORMAL ||
        container->set(ep, PT_INTO) != ES_NORMAL)
        return KXE_execerror(EE_REPLACE_CANTSET, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// enable, disable, hilite, unhilite

KXChangeProp::~KXChangeProp()
{
    while (targets != nullptr) {
        // The link is read before the chunk that holds it is deleted.
        KXChunk *n = targets->next;
        delete targets;
        targets = n;
    }
}

Parse_stat KXChangeProp::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // One or more references joined by "and": the statements' shared target list.
    if (gettargets(sp, &targets, false) != PS_NORMAL || targets == nullptr)
        return KXE_parseerror(PE_CHANGEPROP_BADTARGET, sp);
    return PS_NORMAL;
}

Exec_stat KXChangeProp::exec(KXExecPoint &ep)
{
    // The change applies to the first target.
    return targets->changeprop(ep, prop, value);
}

// ---------------------------------------------------------------------------------------------
// define and undefine

KXCustomProp::~KXCustomProp()
{
    delete target;
}

Parse_stat KXCustomProp::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // The name: a plain word that is no keyword of expressions.
    Symbol_type type;
    const LT *te;
    // The name must be an identifier that the factor table does not know. It is checked and then
    // dropped, as no member keeps it.
    if (sp.next(type) != PS_NORMAL || type != ST_ID || sp.lookup(SP_FACTOR, te) == PS_NORMAL)
        return KXE_parseerror(PE_DEFINE_BADNAME, sp);
    sp.skip_token(SP_FACTOR, TT_OF);
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_DEFINE_BADOBJECT, sp);
    return PS_NORMAL;
}

Exec_stat KXCustomProp::exec(KXExecPoint &)
{
    // The object was parsed for its syntax only and is not looked up, so a reference to a missing
    // object raises no error here.
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// undo, redo, breakpoint

Exec_stat KXUndoCmd::exec(KXExecPoint &)
{
    if (KXundos != nullptr)
        KXundos->undo();
    return ES_NORMAL;
}

Exec_stat KXRedo::exec(KXExecPoint &)
{
    return ES_NORMAL;
}

Exec_stat KXBreakPoint::exec(KXExecPoint &ep)
{
    KXB_break(ep, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// beep

KXBeep::~KXBeep()
{
    delete times;
}

Parse_stat KXBeep::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // The count is optional: when it does not parse it is left out, without a parse error.
    Symbol_type type;
    // One token is read to see whether the statement goes on, then given back so that the
    // expression parser starts at it.
    Parse_stat stat = sp.next(type);
    if (stat != PS_NORMAL)
        return PS_NORMAL;
    sp.backup();
    // A failed expression may have moved the script point, so its position is kept and restored
    // below. The error lock covers this attempt alone.
    KXScriptPoint start(sp);
    KXerrorlock++;
    stat = sp.parseexp(false, true, &times);
    KXerrorlock--;
    if (stat != PS_NORMAL) {
        // A partly built expression must not reach exec; null there means one beep.
        delete times;
        times = nullptr;
        sp = start;
    }
    return PS_NORMAL;
}

Exec_stat KXBeep::exec(KXExecPoint &ep)
{
    uint32_t count = 1;
    if (times != nullptr) {
        if (times->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.ton() != ES_NORMAL)
            return KXE_execerror(EE_BEEP_BADEXP, line, column);
        // Halves round up: 2.5 gives 3, while 0.4 gives 0 and so no beep. Negative counts become 0
        // and large ones stop at 4294967295, since converting a double beyond the range of
        // uint32_t is undefined.
        double n = std::floor(ep.getnvalue() + 0.5);
        count = n <= 0.0 ? 0 : (n >= 4294967295.0 ? 4294967295u : uint32_t(n));
    }
    while (count != 0) {
        KXscreen->beep();
        count--;
        // A pause between beeps, without serving messages.
        if (count > 1 && KXeventloop->wait(0.5, false, false))
            return KXE_execerror(EE_BEEP_INTERRUPTED, line, column);
    }
    return ES_NORMAL;
}
