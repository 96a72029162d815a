// wait: parse and execution.

#include "wait.h"

#include "chunkterms.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "pendingmessages.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stream.h"
#include "uidc.h"

namespace
{

// How often a condition is tested, in seconds.
const double POLL_INTERVAL = 0.25;

// The event loop's wait; true when it was interrupted.
bool eventwait(double seconds, bool dispatch, bool anyevent)
{
    return KXeventloop->wait(seconds, dispatch, anyevent);
}

// Whether the engine is stopping: a termination request waits, or one served during the wait
// (or a quit) has the engine quitting. The wait then ends as an exit to top, not as an error.
bool ending()
{
    if (KXU_terminating())
        return true;
    if (!KXquit)
        return false;
    KXexitall = true;
    return true;
}

} // namespace

KXWait::~KXWait()
{
    delete duration;
}

Parse_stat KXWait::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_WAIT_NODURATION, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_REPEAT, te) == PS_NORMAL) {
        form = te->which;
    } else {
        form = RF_FOR;
        sp.backup();
    }
    if (sp.skip_token(SP_MOVE, TT_UNDEFINED, MOVE_MESSAGES) == PS_NORMAL) {
        messages = true;
        return PS_NORMAL;
    }
    if (sp.parseexp(false, true, &duration) != PS_NORMAL)
        return KXE_parseerror(PE_READ_BADTIME, sp);
    if (form == RF_FOR) {
        units = F_TICKS;
        if (sp.next(type) == PS_NORMAL) {
            bool unit = false;
            if (sp.lookup(SP_FACTOR, te) == PS_NORMAL) {
                if (te->type == TT_FUNCTION && te->which == F_MILLISECS) {
                    units = F_MILLISECS;
                    unit = true;
                } else if ((te->type == TT_FUNCTION && te->which == F_SECONDS) ||
                           (te->type == TT_CHUNK && te->which == CT_SECOND)) {
                    units = F_SECONDS;
                    unit = true;
                } else if (te->type == TT_FUNCTION && te->which == F_TICKS) {
                    unit = true;
                }
            }
            if (!unit)
                sp.backup();
        }
    }
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        sp.skip_token(SP_MOVE, TT_UNDEFINED, MOVE_MESSAGES);
        messages = true;
    }
    return PS_NORMAL;
}

Exec_stat KXWait::exec(KXExecPoint &ep)
{
    for (;;) {
        // The sound that is playing advances, and reports its end, between the passes.
        KXU_play();
        if (duration == nullptr) {
            if (!eventwait(KXmaxwait, messages, messages) && !KXabortscript)
                return ES_NORMAL;
            if (ending())
                return ES_NORMAL;
            return KXE_execerror(EE_BEEP_INTERRUPTED, line, column);
        }
        if (duration->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_WAIT_BADEXP, line, column);
        switch (form) {
        case RF_UNTIL:
        case RF_WHILE: {
            ep.tos();
            const KXString &value = ep.getsvalue();
            if (value.equalnocase(KXString(form == RF_UNTIL ? "true" : "false")))
                return ES_NORMAL;
            bool stopped = eventwait(POLL_INTERVAL, messages, true);
            // A termination request ends the wait as an exit to top ends a loop.
            if (ending())
                return ES_NORMAL;
            if (stopped)
                return KXE_execerror(EE_BEEP_INTERRUPTED, line, column);
            break;
        }
        case RF_FOR: {
            double seconds = 0.0;
            if (ep.getreal8(seconds, line, column, EE_WAIT_NAN) != ES_NORMAL)
                return ES_ERROR;
            if (units == F_MILLISECS)
                seconds /= 1000.0;
            else if (units == F_TICKS)
                seconds /= 60.0;
            if (!eventwait(seconds, messages, false) || ending())
                return ES_NORMAL;
            return KXE_execerror(EE_BEEP_INTERRUPTED, line, column);
        }
        default:
            return ES_ERROR;
        }
    }
}
