// pendingMessages, frontScripts and backScripts.

#include "messagefuncs.h"

#include "eventloop.h"
#include "execpoint.h"
#include "object.h"
#include "scriptcontext.h"
#include "uidc.h"

#include <string>

// These functions answer through ep: one hands the job to the event loop, the other walks a script
// list and joins the long ids it gathers with newlines.
Exec_stat KXPendingMessages::eval(KXExecPoint &ep)
{
    KXeventloop->listmessages(ep);
    return ES_NORMAL;
}

Exec_stat KXInsertScripts::eval(KXExecPoint &ep)
{
    std::string text;
    bool first = true;
    for (KXObjectList *node : KXRing(front ? KXfrontscripts : KXbackscripts)) {
        if (node->getremoved() || node->getobject() == nullptr)
            continue;
        KXExecPoint idep(ep);
        if (node->getobject()->getprop(0, P_LONG_ID, idep, KXString("", 0), false) != ES_NORMAL)
            continue;
        idep.tos();
        // The separator goes in front of an id, not after it, and skipped nodes do not get this
        // far, so they leave no blank line.
        if (!first)
            text += '\n';
        first = false;
        text.append(idep.getsvalue().getstring() != nullptr ? idep.getsvalue().getstring() : "",
                    idep.getsvalue().getlength());
    }
    return ep.copysvalue(text.data(), uint32_t(text.size()));
}
