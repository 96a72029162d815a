// The debugger hooks: messages to the running object and the nested wait for the debugger's
// signal to go on; and the message-box output.
#include "debugger.h"

#include "card.h"
#include "control.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "handler.h"
#include "handlercall.h"
#include "messagenames.h"
#include "object.h"
#include "osservices.h"
#include "parameter.h"
#include "parentscript.h"
#include "properties.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "uidc.h"
#include "variable.h"

#include <new>

const char *KXmessagename = "Message Box";

// Message delivery, in the object layer.
Exec_stat KXO_message(KXObject *object, const char *message, KXParameter *params, bool changedefault,
                      bool send, bool force);

namespace
{

const uint32_t TRACE_ANY_CONTEXT = 0xFFFF;

// Seconds of one turn of the debugger's wait.
const double DEBUG_WAIT = 10.0;

// Records the exec point as the innermost execution context while the debugger looks at it;
// false when the table is full (the exec point is then not recorded).
bool pushcontext(KXExecPoint &ep)
{
    if (KXnexecutioncontexts >= KX_MAX_EXEC_CONTEXTS)
        return false;
    KXexecutioncontexts[KXnexecutioncontexts++] = &ep;
    return true;
}

void popcontext()
{
    if (KXnexecutioncontexts > 0)
        KXnexecutioncontexts--;
}

// Appends p (when it could be made) to the parameter chain from head to tail.
void addparam(KXParameter *&head, KXParameter *&tail, KXParameter *p)
{
    if (p == nullptr)
        return;
    if (tail == nullptr)
        head = p;
    else
        tail->next = p;
    tail = p;
}

KXString handlername(KXExecPoint &ep)
{
    KXHandler *h = ep.gethandler();
    return h != nullptr ? h->getname() : KXString("", 0);
}

// The object whose script holds a breakpoint for the running handler: the behaviour's object
// when a behaviour's script runs, else the exec point's object.
KXObject *scriptobject(KXExecPoint &ep)
{
    KXParentScriptUse *use = ep.getparentuse();
    if (use != nullptr) {
        KXParentScript *ps = use->GetParent();
        return ps != nullptr ? ps->GetObject() : nullptr;
    }
    return ep.getobject();
}

// Adds the error line and the line naming the failing object to the execution error list. The
// lines go in even while the error lock is raised by an earlier report of the same statement,
// so that a statement failing again under the debugger still shows its error.
void adderrorlines(KXExecPoint &ep, uint16_t line, uint16_t column, uint16_t code)
{
    if (KXeerror == nullptr)
        return;
    uint16_t oldlock = KXerrorlock;
    KXerrorlock = 0;
    KXeerror->add(code, line, column);
    KXObject *object = ep.getobject();
    if (object != nullptr) {
        KXExecPoint idep(ep);
        idep.clear();
        if (object->getprop(0, P_LONG_ID, idep, KXString("", 0), false) == ES_NORMAL &&
            idep.tos() == ES_NORMAL && idep.getformat() != VF_ARRAY)
            KXeerror->add(EE_OBJECT_HANDLER, 0, 0, idep.getsvalue());
        else
            KXeerror->add(EE_OBJECT_HANDLER, 0, 0);
    }
    KXerrorlock = oldlock;
}

} // namespace

void KXB_trace(KXExecPoint &ep, uint16_t line, uint16_t column)
{
    if (KXtrace && (KXtraceuntil == TRACE_ANY_CONTEXT || KXtraceuntil == KXnexecutioncontexts)) {
        KXtraceuntil = TRACE_ANY_CONTEXT;
        KXB_prepmessage(ep, KXM_trace, line, column, 0);
        return;
    }
    // The debugger may change the breakpoints while it handles one: the count is read anew.
    for (uint16_t i = 0; i < KXnbreakpoints && i < KX_MAX_BREAKPOINTS; i++) {
        if (KXbreakpoints[i].line != line)
            continue;
        KXObject *object = scriptobject(ep);
        if (object != nullptr && KXbreakpoints[i].object == object)
            KXB_prepmessage(ep, KXM_trace_break, line, column, 0);
    }
}

void KXB_break(KXExecPoint &ep, uint16_t line, uint16_t column)
{
    KXB_prepmessage(ep, KXM_trace_break, line, column, 0);
}

void KXB_error(KXExecPoint &ep, uint16_t line, uint16_t column, uint16_t code)
{
    KXB_prepmessage(ep, KXM_trace_error, line, column, code);
    KXerrorlock++;
}

void KXB_done(KXExecPoint &ep)
{
    KXB_message(ep, KXM_trace_done, nullptr);
}

void KXB_setvar(KXExecPoint &ep, const KXString &name)
{
    bool pushed = pushcontext(ep);
    KXParameter *head = nullptr, *tail = nullptr;
    addparam(head, tail, KXParameter::newnumber(ep.getline()));
    addparam(head, tail, KXParameter::newtext(name));
    if (ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL)
        addparam(head, tail, KXParameter::newtext(KXString("", 0)));
    else
        addparam(head, tail, KXParameter::newtext(ep.getsvalue()));
    KXB_message(ep, KXM_update_var, head);
    if (pushed)
        popcontext();
    KXParameter::deletelist(head);
}

void KXB_prepmessage(KXExecPoint &ep, const char *message, uint16_t line, uint16_t column, uint16_t code)
{
    bool pushed = KXnexecutioncontexts < KX_MAX_EXEC_CONTEXTS;
    if (pushed) {
        ep.setline(line);
        pushcontext(ep);
    }
    KXParameter *head = nullptr, *tail = nullptr;
    addparam(head, tail, KXParameter::newtext(handlername(ep)));
    addparam(head, tail, KXParameter::newnumber(line));
    addparam(head, tail, KXParameter::newnumber(column));
    if (code != 0) {
        adderrorlines(ep, line, column, code);
        addparam(head, tail,
                 KXParameter::newtext(KXeerror != nullptr ? KXeerror->getsvalue() : KXString("", 0)));
    }
    KXB_message(ep, message, head);
    if (code != 0 && KXeerror != nullptr)
        KXeerror->clear();
    if (pushed)
        popcontext();
    KXParameter::deletelist(head);
}

void KXB_message(KXExecPoint &ep, const char *message, KXParameter *params)
{
    KXObject *target = ep.getobject();
    if (target == nullptr || message == nullptr)
        return;

    // The message is delivered even while the traced script has messages locked or exits.
    bool oldexitall = KXexitall;
    KXSaveprops saved;
    KXU_saveprops(saved);
    KXU_resetprops(true);

    KXtrace = false;
    KXStack *stack = KXtracestackptr != nullptr ? KXtracestackptr : target->getstack();
    KXtracewindow = stack != nullptr ? stack->getw() : nullptr;

    // The debugger's handlers get a result of their own, so that the traced script's stays.
    KXVariable *oldresult = KXresult;
    KXVariable *debugresult = new (std::nothrow) KXVariable(KXString("KXdebugresult"));
    if (debugresult != nullptr)
        KXresult = debugresult;

    KXtracereturn = false;
    KXtraceabort = false;

    Exec_stat stat = KXO_message(target, message, params, true, false, true);
    if (stat == ES_NORMAL) {
        // The debugger's windows and scripts run inside this wait until one sets traceReturn; a
        // quit or an abort ends the wait too: either way the traced script goes on.
        while (!KXtracereturn) {
            KXU_resetprops(true);
            if (KXeventloop->wait(DEBUG_WAIT, true, true))
                KXtracereturn = true;
        }
        if (KXtracedobject == nullptr)
            KXtracedobject = target;
        if (KXtraceabort) {
            KXtraceabort = false;
            oldexitall = true;
        } else if (KXtracestackptr != nullptr) {
            KXtrace = true;
        }
    }

    KXtracewindow = nullptr;
    KXresult = oldresult;
    delete debugresult;
    KXU_restoreprops(saved);
    KXexitall = oldexitall;
}

void KXB_setmsg(KXExecPoint &ep)
{
    if (KXnoui) {
        // One line on standard output; an empty text writes nothing.
        if (ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL)
            return;
        KXString text = ep.getsvalue();
        if (text.length == 0 || IO_stdout == nullptr)
            return;
        KXS_write(text.sptr, 1, text.length, IO_stdout);
        if (text.sptr[text.length - 1] != '\n')
            KXS_write("\n", 1, 1, IO_stdout);
        return;
    }

    // The message box shows its own copy of the text.
    ep.grabsvalue();
    KXObject *object = ep.getobject();
    KXStack *from = object != nullptr ? object->getstack() : nullptr;
    if (KXmbstackptr == nullptr && from != nullptr)
        KXmbstackptr = from->findstackname(KXString(KXmessagename));
    if (KXmbstackptr == nullptr)
        return;
    KXStack *box = KXmbstackptr;
    // Modeless, or the stack's own style as a window mode. Opening a stack already open in the
    // mode wanted only raises it.
    uint16_t style = box->userlevel();
    Window_mode wanted = style != 0 ? Window_mode(style + 2) : WM_MODELESS;
    KXRectangle at = from != nullptr ? from->getrect() : box->getrect();
    if (box->getopened() != 0 && box->getmode() == wanted)
        box->raise();
    else
        box->openrect(at, wanted, nullptr, WP_DEFAULT, OP_NONE);
    if (KXmbstackptr != box)
        return; // deleted while it opened
    KXCard *card = box->getchild(CT_THIS, KXString(), CT_CARD);
    KXControl *field = card != nullptr ? card->getchild(CT_FIRST, KXString(), CT_FIELD, CT_CARD) : nullptr;
    if (field == nullptr)
        return;
    field->setprop(0, P_TEXT, ep, KXString(), KXString(), false);
}
