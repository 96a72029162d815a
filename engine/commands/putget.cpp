// put and get: parse and execution.

#include "putget.h"

#include "chunk.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "handlerlist.h"
#include "operators.h"
#include "scriptpoint.h"
#include "variable.h"
#include "varref.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// The message-box words of the show table (message, msg, box).
const uint16_t SHOW_MESSAGE_BOX = 9;

} // namespace

// ---------------------------------------------------------------------------------------------
// put

KXPut::~KXPut()
{
    delete source;
    delete dest;
}

Parse_stat KXPut::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &source) != PS_NORMAL)
        return KXE_parseerror(PE_PUT_BADEXP, sp);

    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return PS_NORMAL; // nothing follows: the message box
    const LT *te = nullptr;
    if (sp.lookup(SP_FACTOR, te) != PS_NORMAL || te->type != TT_PREP) {
        sp.backup(); // not ours: the handler parser deals with it
        return PS_NORMAL;
    }
    switch (Preposition_type(te->which & 0xFFFF)) {
    case PT_AFTER:
        prep = PT_AFTER;
        break;
    case PT_BEFORE:
        prep = PT_BEFORE;
        break;
    case PT_INTO:
        prep = PT_INTO;
        break;
    default:
        return KXE_parseerror(PE_PUT_BADPREP, sp);
    }

    if (sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_MESSAGE_BOX) == PS_NORMAL) {
        sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_MESSAGE_BOX);
        return PS_NORMAL;
    }

    // Any container: a variable or an element, a chunk of one, an object's text, a URL.
    dest = new KXChunk(1);
    if (dest->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_PUT_BADCHUNK, sp);

    KXVarref *sourceroot = source->getrootvarref();
    KXVarref *destroot = dest->getrootvarref();
    if (sourceroot != nullptr && destroot != nullptr && sourceroot->rootmatches(destroot))
        overlap = true;
    wholevar = dest->wholevariable();
    if (wholevar != nullptr && wholevar->getdimensions() == 0 && prep == PT_INTO) {
        heldsource = dynamic_cast<KXArithmetic *>(source);
        KXVarref *left = heldsource != nullptr ? dynamic_cast<KXVarref *>(heldsource->left) : nullptr;
        bool destisleft = left != nullptr && left->getdimensions() == 0 && left->rootmatches(wholevar);
        heldstore = {wholevar, this, &generalpath, destisleft};
    }
    return PS_NORMAL;
}

Exec_stat KXPut::exec(KXExecPoint &ep)
{
    // Arithmetic on numbers held where they lie stores its number straight into the variable;
    // anything else (an operand that is not such a number, a result that is not finite, no
    // variable) takes the general path, which reports as before.
    if (heldsource != nullptr)
        return heldsource->storeheld(ep, heldstore);
    return execevaluated(ep);
}

Exec_stat KXPut::generalpath(KXStatement *s, KXExecPoint &ep)
{
    KXPut *put = static_cast<KXPut *>(s);
    // Arithmetic whose first run found an operand that is not held (a function's value) never
    // holds: later runs take the general path at once.
    if (!put->heldsource->mayhold())
        put->heldsource = nullptr;
    return put->execevaluated(ep);
}

Exec_stat KXPut::execevaluated(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_PUT_BADEXP, line, column);
    if (dest == nullptr)
        return storemessagebox(ep);
    // The value may borrow the text the store is about to change.
    if (overlap)
        ep.grab();
    if (wholevar != nullptr && prep != PT_BEFORE) {
        // A whole variable is stored into or added to as the reference would, without its steps.
        if ((prep == PT_INTO ? wholevar->set(ep) : wholevar->append(ep)) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_CANTSETDEST, dest->line, dest->column);
            return KXE_execerror(EE_PUT_CANTSET, line, column);
        }
        return ES_NORMAL;
    }
    if (dest->set(ep, prep) != ES_NORMAL)
        return KXE_execerror(EE_PUT_CANTSET, line, column);
    return ES_NORMAL;
}

Exec_stat KXPut::storemessagebox(KXExecPoint &ep)
{
    if (KXmb == nullptr)
        return KXE_execerror(EE_PUT_CANTSETINTO, line, column);
    if (prep == PT_AFTER) {
        if (KXmb->value.append(ep) != ES_NORMAL)
            return KXE_execerror(EE_PUT_CANTSETINTO, line, column);
    } else if (!KXmb->value.assign(ep)) {
        return KXE_execerror(EE_PUT_CANTSETINTO, line, column);
    }
    KXmb->synchronize(ep, false);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// get

KXGet::~KXGet()
{
    delete source;
    delete it;
}

Parse_stat KXGet::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &source) != PS_NORMAL)
        return KXE_parseerror(PE_GET_BADEXP, sp);
    return getit(sp, it);
}

Exec_stat KXGet::exec(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_GET_BADEXP, line, column);
    if (it->set(ep, false) != ES_NORMAL)
        return KXE_execerror(EE_GET_CANTSET, line, column, ep);
    return ES_NORMAL;
}
