// The object model's services over the event loop (eventloop.h), which message delivery and the
// screen device call: waits, timers and queued messages, straight to the loop's virtual
// functions.
#include "eventloop.h"

#include "dispatch.h"
#include "parameter.h"
#include "processes.h"
#include "scriptcontext.h"
#include "variable.h"

bool KXU_pollsockets(double seconds)
{
    if (!(seconds > 0.0))
        seconds = 0.0;
    if (seconds > KXmaxwait)
        seconds = KXmaxwait;
    return KXS_poll(seconds, -1);
}

// ---- the services message delivery calls ----

bool KXS_uiwait(double seconds, bool anyevent)
{
    if (KXeventloop == nullptr) {
        KXS_poll(seconds, -1);
        return false;
    }
    return KXeventloop->wait(seconds, false, anyevent);
}

void KXscreen_addtimer(KXObject *object, const char *message, uint16_t delay)
{
    if (KXeventloop != nullptr)
        KXeventloop->addtimer(object, message, delay);
}

void KXscreen_cancelmessageobject(KXObject *object, const char *message)
{
    if (KXeventloop != nullptr)
        KXeventloop->cancelmessageobject(object, message);
}

void KXscreen_delaymessage(KXObject *object, char *message, char *param1, char *param2)
{
    if (KXeventloop != nullptr)
        KXeventloop->delaymessage(object, message, param1, param2);
    else {
        // No loop to take the texts over: they are freed here.
        delete[] message;
        delete[] param1;
        delete[] param2;
    }
}

void KXscreen_postmessage(KXObject *object, char *message, double time, KXParameter *params)
{
    // Queued by the engine, not by a script: the running script's result stays as it was.
    KXVariableValue saved;
    if (KXresult != nullptr)
        saved.exchange(KXresult->value);
    if (KXeventloop != nullptr)
        KXeventloop->addmessage(object, message, time, params);
    else {
        KXParameter::deletelist(params);
        delete[] message;
    }
    if (KXresult != nullptr)
        KXresult->value.exchange(saved);
}
