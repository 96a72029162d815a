// The set command: parse and execution.

#include "set.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "property.h"
#include "scriptpoint.h"
#include "variable.h"

KXSet::~KXSet()
{
    delete target;
    delete value;
}

// Builds the tree that exec works from. A syntax error returns with target, and possibly value,
// already allocated; they stay in the fields and the destructor frees them.
Parse_stat KXSet::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // An optional "the"; only a failing lexer stops here.
    if (sp.skip_token(SP_FACTOR, TT_THE) == PS_ERROR)
        return KXE_parseerror(PE_SET_NOTHE, sp);
    target = new KXProperty;
    if (target->parse(sp, true) != PS_NORMAL)
        return KXE_parseerror(PE_SET_NOPROP, sp);
    if (sp.skip_token(SP_FACTOR, TT_TO) != PS_NORMAL)
        return KXE_parseerror(PE_SET_NOTO, sp);
    if (sp.parseexp(false, true, &value) != PS_NORMAL)
        return KXE_parseerror(PE_SET_BADEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXSet::exec(KXExecPoint &ep)
{
    // The value is evaluated before anything changes, so a failing expression leaves both the
    // result and the property as they were.
    if (value == nullptr || target == nullptr || value->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_SET_BADEXP, line, column);
        return ES_ERROR;
    }
    // The value is grabbed before the result is cleared, so that a value read from the result is
    // not lost with it.
    ep.grabsvalue();
    if (KXresult != nullptr)
        KXresult->value.clear();
    if (target->set(ep) != ES_NORMAL) {
        if (KXeerror != nullptr) {
            // An array has no single string to quote, so its error carries only the position.
            if (ep.getformat() == VF_ARRAY)
                KXeerror->add(EE_SET_BADSET, line, column);
            else
                KXeerror->add(EE_SET_BADSET, line, column, ep.getsvalue());
        }
        return ES_ERROR;
    }
    return ES_NORMAL;
}
