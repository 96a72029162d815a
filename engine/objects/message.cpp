// Message delivery of KXObject: the entry of every engine event and send, the default handle
// with the own-script and behaviour steps, running one handler with its recursion guard, compiling
// scripts on demand with the handler cache, error reports, the message watcher, timers and
// running a text as statements or an expression in an object's context.
#include "object.h"

#include "card.h"
#include "control.h"
#include "corehooks.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlercall.h"
#include "handlerlist.h"
#include "handlerrun.h"
#include "hooks.h"
#include "messagenames.h"
#include "osservices.h"
#include "parameter.h"
#include "parentscript.h"
#include "scriptcontext.h"
#include "stack.h"
#include "tracing.h"
#include "uidc.h"
#include "variable.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/resource.h>

namespace
{

const char *const handlertypewords[5] = {"undefined", "message", "function", "getprop", "setprop"};

// A behaviour button compiles its script with the carrier of its users' script locals.
KXLocalsCarrier localscarrier(const KXObject *object)
{
    return object->gettype() == CT_BUTTON && object->getstate(CS_IS_PARENTSCRIPT) ? KXParentScript::CarryVars
                                                                                  : nullptr;
}

// The seven frequent messages the handler cache records.
struct CacheEntry {
    const char *const *name;
    uint8_t bit;
};
const CacheEntry cacheentries[] = {
    {&KXM_idle, HH_IDLE},
    {&KXM_mouse_within, HH_MOUSE_WITHIN},
    {&KXM_mouse_still_down, HH_MOUSE_STILL_DOWN},
    {&KXM_open_control, HH_OPEN_CONTROL},
    {&KXM_preopen_control, HH_PREOPEN_CONTROL},
    {&KXM_resize_control, HH_RESIZE_CONTROL},
    {&KXM_close_control, HH_CLOSE_CONTROL},
};

char *newcopy(const KXString &s)
{
    char *c = new (std::nothrow) char[s.getlength() + 1];
    if (c == nullptr)
        return nullptr;
    if (s.getlength() != 0)
        memcpy(c, s.getstring(), s.getlength());
    c[s.getlength()] = '\0';
    return c;
}

// The object's long id as text.
std::string longid(KXObject *object)
{
    KXExecPoint ep(object);
    if (object->getprop(0, P_LONG_ID, ep, KXString(), false) != ES_NORMAL)
        return std::string();
    ep.tos();
    return ep.getsvalue().tostd();
}

// The tool in force for the object's stack.
Tool stacktool(KXObject *)
{
    return KXcurtool;
}

// The first lines of error delivery when the screen device cannot queue a report.
void writeerrorline(KXError *list)
{
    uint16_t line = 0, column = 0;
    if (list != nullptr)
        list->geterrorloc(line, column);
    fprintf(stderr, "%s: Script execution error at line %d, column %d\n", KXcmd != nullptr ? KXcmd : "", line,
            column);
    // A script that failed must not report success to the shell; a later quit sets its own code.
    if (KXretcode == 0)
        KXretcode = 1;
}

// The location an error list's text gives: the line and column of its first line with a non-zero
// line ("code,line,column,token" lines); false when none has one.
bool errortextloc(const std::string &text, uint16_t &line, uint16_t &column)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        unsigned long fields[3] = {0, 0, 0};
        size_t p = at;
        int n = 0;
        for (; n < 3 && p < end; n++) {
            if (text[p] < '0' || text[p] > '9')
                break;
            unsigned long v = 0;
            while (p < end && text[p] >= '0' && text[p] <= '9') {
                v = v * 10 + unsigned(text[p] - '0');
                if (v > 65535)
                    v = 65535;
                p++;
            }
            fields[n] = v;
            if (p < end && text[p] == ',')
                p++;
            else if (n < 2)
                break;
        }
        if (n >= 2 && fields[1] != 0) {
            line = uint16_t(fields[1]);
            column = uint16_t(n == 3 ? fields[2] : 0);
            return true;
        }
        at = end + 1;
    }
    return false;
}

// An "errorDialog" that no script took (nobody handled it, or its handlers passed it): the
// engine's own report, the line a run without a user interface writes, so an error is never
// lost in a windowed run that has no error dialog of its own.
void reporterrordialog(KXObject *object, KXParameter *params)
{
    std::string texts[2];
    KXParameter *p = params;
    for (int i = 0; i < 2 && p != nullptr; i++, p = p->next) {
        KXExecPoint ep(object);
        if (p->eval_argument(ep) == ES_NORMAL && ep.getformat() != VF_ARRAY) {
            ep.tos();
            texts[i] = ep.getsvalue().tostd();
        }
    }
    uint16_t line = 0, column = 0;
    if (!errortextloc(texts[0], line, column))
        errortextloc(texts[1], line, column);
    fprintf(stderr, "%s: Script execution error at line %d, column %d\n", KXcmd != nullptr ? KXcmd : "", line,
            column);
    if (KXretcode == 0)
        KXretcode = 1;
}

} // namespace

namespace
{
// The usable stack (KXU_stackcapacity), read at the first call that goes past it.
uintptr_t s_capacity = 0;

// The machine stack used since start-up (KXstackbottom is set).
inline uintptr_t stackused()
{
    char here;
    uintptr_t bottom = (uintptr_t)KXstackbottom;
    uintptr_t now = (uintptr_t)&here;
    return bottom > now ? bottom - now : now - bottom;
}

// The test of every handler call, inline: within the recursion limit and the capacity the
// stack is fine, whether the guard is on or not; anything else is decided by
// KXO_recursiontoodeep. The stack grows down from the start-up position: the difference of a
// position above it, or of no start-up position, is too large and goes the long way too.
inline bool recursiontoodeep()
{
    char here;
    uintptr_t used = (uintptr_t)KXstackbottom - (uintptr_t)&here;
    if (used <= KXrecursionlimit && used <= s_capacity)
        return false;
    return KXO_recursiontoodeep();
}
} // namespace

// True when the machine stack used since start-up exceeds the recursion limit; without a
// start-up position (an embedding that did not record it), the stack used since the outermost
// running handler call.
bool KXO_recursiontoodeep()
{
    if (KXstackbottom == nullptr)
        return KXU_stacktoodeep();
    if (!KXcheckstack)
        return false;
    uintptr_t used = stackused();
    // Within the recursion limit and the capacity (read once) the stack is fine.
    if (used <= KXrecursionlimit && used <= s_capacity)
        return false;
    s_capacity = KXU_stackcapacity();
    uintptr_t limit = KXrecursionlimit;
    if (limit > s_capacity)
        limit = s_capacity;
    return used > limit;
}

// ---- message ----

Exec_stat KXObject::message(const char *mess, KXParameter *params, bool changedefault, bool send, bool force)
{
    if (mess == nullptr)
        return ES_NOT_HANDLED;
    bool refused = KXlockmessages || KXexitall || getstate(CS_NO_MESSAGES) || parent == nullptr ||
                   (getflag(F_DISABLED) && stacktool(this) == T_BROWSE && !send);
    if (refused && !force)
        return ES_NOT_HANDLED;

    if (mess == KXM_mouse_down && (hashandlers & HH_MOUSE_STILL_DOWN))
        KXscreen_addtimer(this, KXM_idle, KXidleRate);
    KXStack *stack = getstack();
    KXscreen_flush(stack);

    KXStack *olddefault = KXdefaultstackptr;
    KXObject *oldtarget = KXtargetptr;
    if (changedefault) {
        KXdefaultstackptr = stack;
        KXtargetptr = this;
    }
    bool olddynamic = KXdynamicpath;
    KXdynamicpath = false;

    Exec_stat stat;
    if (KXscreen_abortkey()) {
        stat = ES_ERROR;
        KXerrorptr = this;
    } else {
        KXS_alarm(0.5);
        KXdebugcontext = 0xFFFF;
        Exec_stat frontstat =
            KXfrontscripts != nullptr ? KXU_dofrontscripts(HT_MESSAGE, mess, params) : ES_NOT_HANDLED;
        stat = frontstat;
        if (frontstat == ES_PASS || frontstat == ES_NOT_HANDLED) {
            bool background = gettype() == CT_CARD ||
                              (gettype() != CT_GROUP && parent != nullptr && parent->gettype() == CT_CARD);
            stat = handle(HT_MESSAGE, mess, params, true, background);
            if (frontstat == ES_PASS && stat == ES_NOT_HANDLED)
                stat = ES_PASS;
        }
    }

    // A handler that chose another default stack during a send keeps its choice.
    if (!(send && changedefault && KXdefaultstackptr != getstack()))
        KXdefaultstackptr = olddefault;
    KXtargetptr = oldtarget;
    KXdynamicpath = olddynamic;

    if (stat != ES_ERROR || KXerrorlock > 0 || KXtrylock > 0) {
        if (!send && KXresult != nullptr)
            KXresult->value.clear();
    } else if (KXnoui) {
        writeerrorline(KXeerror);
        // The report is made: later errors must not inherit this one's position.
        if (KXeerror != nullptr)
            KXeerror->clear();
    } else if (!send) {
        senderror();
    }
    return stat;
}

Exec_stat KXObject::message(const char *mess, uint16_t v1)
{
    KXParameter *p1 = KXParameter::newnumber(v1);
    Exec_stat stat = message(mess, p1, true, false, false);
    KXParameter::deletelist(p1);
    return stat;
}

Exec_stat KXObject::message(const char *mess, uint16_t v1, uint16_t v2)
{
    KXParameter *p1 = KXParameter::newnumber(v1);
    if (p1 != nullptr)
        p1->next = KXParameter::newnumber(v2);
    Exec_stat stat = message(mess, p1, true, false, false);
    KXParameter::deletelist(p1);
    return stat;
}

Exec_stat KXObject::messagexy(const char *mess, int16_t x, int16_t y)
{
    KXParameter *p1 = KXParameter::newnumber(x);
    KXParameter *p2 = p1 != nullptr ? KXParameter::newnumber(y) : nullptr;
    if (p2 == nullptr) {
        KXParameter::deletelist(p1);
        return ES_ERROR;
    }
    p1->next = p2;
    Exec_stat stat = message(mess, p1, true, false, false);
    KXParameter::deletelist(p1);
    return stat;
}

Exec_stat KXObject::message(const char *mess, uint16_t v1, uint16_t v2, uint16_t v3, uint16_t v4)
{
    uint16_t values[4] = {v1, v2, v3, v4};
    KXParameter *first = nullptr;
    KXParameter **link = &first;
    for (uint16_t v : values) {
        *link = KXParameter::newnumber(v);
        if (*link == nullptr)
            break;
        link = &(*link)->next;
    }
    Exec_stat stat = message(mess, first, true, false, false);
    KXParameter::deletelist(first);
    return stat;
}

Exec_stat KXObject::message(const char *mess, const KXString &v1)
{
    KXParameter *p1 = KXParameter::newtext(v1);
    Exec_stat stat = message(mess, p1, true, false, false);
    KXParameter::deletelist(p1);
    return stat;
}

Exec_stat KXObject::message(const char *mess, const KXString &v1, const KXString &v2)
{
    KXParameter *p1 = KXParameter::newtext(v1);
    if (p1 != nullptr)
        p1->next = KXParameter::newtext(v2);
    Exec_stat stat = message(mess, p1, true, false, false);
    KXParameter::deletelist(p1);
    return stat;
}

// ---- handle ----

Exec_stat KXObject::handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                           bool background)
{
    Exec_stat stat = handleself(type, mess, params);
    if (pass && parent != nullptr && (stat == ES_PASS || stat == ES_NOT_HANDLED)) {
        Exec_stat pstat = parent->handle(type, mess, params, pass, background);
        stat = (stat == ES_PASS && pstat == ES_NOT_HANDLED) ? ES_PASS : pstat;
    }
    if (stat == ES_ERROR && KXerrorptr == nullptr)
        KXerrorptr = this;
    return stat;
}

namespace
{
// A call has already run the object's own handler (KXO_handle) and goes on along the path:
// the object's handleself takes the status that handler ended with instead of running it again.
KXObject *s_ranown = nullptr;
Exec_stat s_ranownstat = ES_NOT_HANDLED;
} // namespace

Exec_stat KXObject::handleself(Handler_type type, const char *mess, KXParameter *params)
{
    Exec_stat stat = ES_NOT_HANDLED;
    if (s_ranown == this) {
        s_ranown = nullptr;
        stat = s_ranownstat;
    } else if (compiledscript()) {
        KXHandler *h = hlist->findhandler(type, mess);
        if (h != nullptr && !h->isprivatehandler()) {
            stat = exechandler(h, params);
            if (stat != ES_PASS && stat != ES_NOT_HANDLED)
                return stat;
        }
    }
    if (parent_script != nullptr) {
        KXParentScript *behaviour = parent_script->GetParent();
        KXObject *button = behaviour != nullptr ? behaviour->GetObject() : nullptr;
        if (button != nullptr && button->compiledscript()) {
            KXHandler *h = button->hlist->findhandler(type, mess);
            if (h != nullptr && !h->isprivatehandler())
                return execparenthandler(h, params, parent_script);
        }
    }
    return stat;
}

// ---- running one handler ----

// Runs a handler of object (the caller has applied the recursion guard), inline (handlerrun.h):
// a call of a script handler is one function from the guard to the statements. When a trace
// stack is set and may trace, tracing starts if the object is on that stack, and a handler that
// started with tracing off and ends with it on reports its end and turns it off again. Out of
// line: without a trace stack the handler runs alone.
static __attribute__((noinline)) Exec_stat runtracing(KXObject *object, KXHandler *handler, KXExecPoint &ep,
                                                      KXParameter *params, KXArgframe *frame)
{
    // Set when a trace stack may trace and tracing was off: the end is then reported if tracing
    // is on by then.
    bool mayend = KXtracestackptr != nullptr && KXtracereturn && !KXtrace;
    if (KXtracestackptr != nullptr && KXtracereturn && object->getstack() == KXtracestackptr)
        KXtrace = true;
    Exec_stat stat = handler->run(ep, params, frame);
    if (mayend && KXtrace) {
        KXhooks.done(ep);
        KXtrace = false;
    }
    return stat;
}
static inline __attribute__((always_inline)) Exec_stat runtraced(KXObject *object, KXHandler *handler,
                                                                 KXExecPoint &ep, KXParameter *params,
                                                                 KXArgframe *frame = nullptr)
{
    if (__builtin_expect(KXtracestackptr == nullptr, 1))
        return handler->run(ep, params, frame);
    return runtracing(object, handler, ep, params, frame);
}

Exec_stat KXObject::exechandler(KXHandler *handler, KXParameter *params, KXArgframe *frame)
{
    if (handler == nullptr)
        return ES_NOT_HANDLED;
    if (recursiontoodeep()) {
        KXE_execerror(EE_RECURSION, 0, 0);
        KXerrorptr = this;
        return ES_ERROR;
    }
    if (KXmessagemessages)
        sendmessage(handler->gettype(), handler->getname().tostd().c_str(), true);

    // The object's running handlers are counted up to 255; at 255 its compiled scripts are no
    // longer freed.
    uint8_t depth = scriptdepth;
    uint8_t counted = 1;
    if (__builtin_expect(depth >= 254, 0)) {
        KXfreescripts = false;
        counted = depth < 255 ? 1 : 0;
    }
    scriptdepth = depth + counted;

    Exec_stat stat;
    {
        KXExecPoint ep(this, hlist, handler);
        stat = runtraced(this, handler, ep, params, frame);
    }

    if (stat == ES_ERROR && KXeerror != nullptr)
        KXeerror->add(EE_OBJECT_HANDLER, 0, 0, longid(this).c_str());
    scriptdepth -= counted;
    return stat;
}

// Inline in this file's own-handler calls (KXO_callown): the delivery of exechandler for a
// handler that is known, with staged arguments; a delivery that sends messageMessages, may trace,
// or has the object's handlers counted near their limit goes through exechandler.
inline __attribute__((always_inline)) Exec_stat KXObject::execownhandler(KXHandler *handler,
                                                                         KXArgframe &frame)
{
    if (__builtin_expect(KXmessagemessages || KXtracestackptr != nullptr || scriptdepth >= 254, 0))
        return exechandler(handler, nullptr, &frame);
    if (recursiontoodeep()) {
        KXE_execerror(EE_RECURSION, 0, 0);
        KXerrorptr = this;
        return ES_ERROR;
    }
    scriptdepth++;
    Exec_stat stat;
    {
        KXExecPoint ep(this, hlist, handler);
        stat = handler->run(ep, nullptr, &frame);
    }
    if (stat == ES_ERROR && KXeerror != nullptr)
        KXeerror->add(EE_OBJECT_HANDLER, 0, 0, longid(this).c_str());
    scriptdepth--;
    return stat;
}

Exec_stat KXObject::execparenthandler(KXHandler *handler, KXParameter *params, KXParentScriptUse *use)
{
    KXObject *button = nullptr;
    if (use != nullptr && use->GetParent() != nullptr)
        button = use->GetParent()->GetObject();
    if (handler == nullptr || button == nullptr)
        return ES_NOT_HANDLED;
    if (recursiontoodeep()) {
        KXE_execerror(EE_RECURSION, 0, 0);
        KXerrorptr = this;
        return ES_ERROR;
    }
    if (KXmessagemessages)
        sendmessage(handler->gettype(), handler->getname().tostd().c_str(), true);

    // The behaviour button's script is running too: it must not be freed meanwhile.
    bool counted = scriptdepth < 255;
    bool buttoncounted = button->scriptdepth < 255;
    if (counted)
        scriptdepth++;
    if (buttoncounted)
        button->scriptdepth++;
    if (scriptdepth == 255 || button->scriptdepth == 255)
        KXfreescripts = false;

    Exec_stat stat;
    {
        KXExecPoint ep(this, button->hlist, handler);
        ep.setparentuse(use);
        stat = runtraced(this, handler, ep, params);
    }

    if (stat == ES_ERROR && KXeerror != nullptr)
        KXeerror->add(EE_OBJECT_HANDLER, 0, 0, longid(button).c_str());
    if (buttoncounted)
        button->scriptdepth--;
    if (counted)
        scriptdepth--;
    return stat;
}

// ---- compiling ----

bool KXObject::parsescript(bool report, bool force)
{
    if (!force && (hashandlers & HH_DEAD_SCRIPT))
        return false;
    if (script == nullptr || parent == nullptr) {
        hashandlers = 0;
        return true;
    }
    if (!force && hlist != nullptr)
        return true;
    // A running handler's compiled script is never replaced under it.
    if (hlist != nullptr && scriptdepth > 0)
        return true;

    KXscreen_cancelmessageobject(this, KXM_idle);
    hashandlers = 0;
    if (hlist == nullptr) {
        hlist = new (std::nothrow) KXHandlerlist;
        if (hlist == nullptr)
            return false;
    }
    if (hlist->parse(this, script, localscarrier(this)) != PS_NORMAL) {
        hashandlers |= HH_DEAD_SCRIPT;
        // The failed script goes before the report runs any script.
        delete hlist;
        hlist = nullptr;
        if (report && parent != nullptr && KXperror != nullptr) {
            KXperror->add(PE_OBJECT_NAME, 0, 0, longid(this).c_str());
            std::string text = KXperror->getsvalue().tostd();
            KXperror->clear();
            message(KXM_script_error, KXString(text.data(), (uint32_t)text.size()));
        }
        return false;
    }

    for (const CacheEntry &c : cacheentries) {
        KXHandler *h = nullptr;
        if (hlist->findhandler(HT_MESSAGE, KXString(*c.name), h) == ES_NORMAL && h != nullptr &&
            !h->isprivatehandler())
            hashandlers |= c.bit;
    }
    if ((hashandlers & HH_IDLE) && opened != 0)
        KXscreen_addtimer(this, KXM_idle, KXidleRate);
    return true;
}

KXHandler *KXObject::findhandler(Handler_type type, const char *mess)
{
    if (hlist == nullptr)
        parsescript(false, false);
    if (hlist == nullptr || mess == nullptr)
        return nullptr;
    return hlist->findhandler(type, mess);
}

bool KXObject::hashandler(Handler_type type, const char *mess)
{
    return findhandler(type, mess) != nullptr;
}

Exec_stat KXObject::conditionalmessage(uint8_t bit, const char *mess)
{
    parsescript(true, false);
    if (!(hashandlers & bit)) {
        KXObject *button = nullptr;
        if (parent_script != nullptr && parent_script->GetParent() != nullptr)
            button = parent_script->GetParent()->GetObject();
        if (button == nullptr)
            return ES_NORMAL;
        button->parsescript(true, false);
        if (!(button->hashandlers & bit))
            return ES_NORMAL;
    }
    return message(mess, nullptr, true, false, false);
}

void KXObject::senderror()
{
    char *parsetext = nullptr;
    if (KXperror != nullptr && !KXperror->isempty()) {
        KXperror->add(PE_OBJECT_NAME, 0, 0, longid(this).c_str());
        parsetext = newcopy(KXperror->getsvalue());
        KXperror->clear();
    }
    if (KXerrorptr == nullptr)
        KXerrorptr = this;
    char *exectext = KXeerror != nullptr ? newcopy(KXeerror->getsvalue()) : newcopy(KXString("", 0));
    KXObject *to = KXerrorlockptr != nullptr ? KXerrorlockptr : KXerrorptr;
    char *name = newcopy(KXString(KXM_error_dialog));
    if (name != nullptr && exectext != nullptr) {
        KXscreen_delaymessage(to, name, exectext, parsetext);
    } else {
        // Without a queue the report is still made, on standard error.
        writeerrorline(KXeerror);
        delete[] name;
        delete[] exectext;
        delete[] parsetext;
    }
    if (KXeerror != nullptr)
        KXeerror->clear();
    KXerrorptr = nullptr;
}

void KXObject::sendmessage(Handler_type type, const char *mess, bool handled)
{
    KXmessagemessages = false;
    KXVariableValue saved;
    if (KXresult != nullptr)
        saved.copy(KXresult->value);
    const char *word =
        (type >= HT_UNDEFINED && type <= HT_SETPROP) ? handlertypewords[type] : handlertypewords[0];
    message(handled ? KXM_message_handled : KXM_message_not_handled, KXString(word),
            KXString(mess != nullptr ? mess : ""));
    if (KXresult != nullptr) {
        KXresult->value.clear();
        KXresult->value.exchange(saved);
    }
    KXmessagemessages = true;
}

// ---- timers and delayed messages ----

void KXObject::timer(const char *mess, KXParameter *params)
{
    if (mess == nullptr)
        return;
    if (mess != KXM_idle) {
        KXHandler::gotpass = false;
        Exec_stat stat = message(mess, params, true, true, false);
        bool errordialog = mess == KXM_error_dialog || strcmp(mess, KXM_error_dialog) == 0;
        if (errordialog && (stat == ES_NOT_HANDLED || stat == ES_PASS)) {
            reporterrordialog(this, params);
        } else if (stat == ES_NOT_HANDLED && !KXHandler::gotpass) {
            // Nobody took it: run it as a command with the first parameter as its text.
            std::string text(mess);
            if (params != nullptr) {
                KXExecPoint ep(this);
                params->eval_argument(ep);
                ep.tos();
                text += ' ';
                if (ep.getformat() != VF_ARRAY)
                    text += ep.getsvalue().tostd();
            }
            KXHandler *h = findhandler(HT_MESSAGE, mess);
            if (h == nullptr || !h->isprivatehandler())
                domess(text.c_str());
        } else if (stat == ES_ERROR) {
            if (!errordialog)
                senderror();
        }
        return;
    }
    if (opened == 0 || !(hashandlers & HH_IDLE))
        return;
    if (stacktool(this) != T_BROWSE)
        return;
    Exec_stat stat = message(mess, params, true, true, false);
    if (stat == ES_ERROR)
        senderror();
    else
        KXscreen_addtimer(this, KXM_idle, KXidleRate);
}

// ---- running text ----

bool KXObject::domess(const char *text)
{
    if (text == nullptr)
        return false;
    std::string source = std::string("on message\n") + text + "\nend message\n";
    KXHandlerlist *temp = new (std::nothrow) KXHandlerlist;
    if (temp == nullptr)
        return false;
    KXerrorlock++;
    Parse_stat ps = temp->parse(this, source.c_str(), localscarrier(this));
    KXerrorlock--;
    KXHandler *h = nullptr;
    if (ps != PS_NORMAL || temp->findhandler(HT_MESSAGE, KXString("message"), h) != ES_NORMAL ||
        h == nullptr) {
        delete temp;
        return false;
    }
    KXObject *oldtarget = KXtargetptr;
    bool oldlock = KXlockerrors;
    KXtargetptr = this;
    KXlockerrors = true;
    Exec_stat stat;
    {
        KXExecPoint ep(this, temp, h);
        stat = h->exec(ep, nullptr);
    }
    KXlockerrors = oldlock;
    KXtargetptr = oldtarget;
    delete temp;
    if (stat != ES_NORMAL) {
        if (KXeerror != nullptr)
            KXeerror->clear();
        return false;
    }
    return true;
}

bool KXObject::eval(const char *text, KXExecPoint &ep)
{
    static const char errortext[] = "Error parsing expression\n";
    if (text == nullptr) {
        ep.copysvalue(errortext, sizeof(errortext) - 1);
        return false;
    }
    std::string source = std::string("on eval\nreturn ") + text + "\nend eval\n";
    KXHandlerlist *temp = new (std::nothrow) KXHandlerlist;
    if (temp == nullptr) {
        ep.copysvalue(errortext, sizeof(errortext) - 1);
        return false;
    }
    KXHandler *h = nullptr;
    if (temp->parse(this, source.c_str(), localscarrier(this)) != PS_NORMAL ||
        temp->findhandler(HT_MESSAGE, KXString("eval"), h) != ES_NORMAL || h == nullptr) {
        delete temp;
        ep.copysvalue(errortext, sizeof(errortext) - 1);
        return false;
    }
    KXHandlerlist *oldlist = ep.gethandlerlist();
    KXHandler *oldhandler = ep.gethandler();
    KXObject *oldtarget = KXtargetptr;
    bool oldlock = KXlockerrors;
    ep.sethandlerlist(temp);
    ep.sethandler(h);
    KXtargetptr = this;
    KXlockerrors = true;
    Exec_stat stat = h->exec(ep, nullptr);
    KXlockerrors = oldlock;
    KXtargetptr = oldtarget;
    ep.sethandlerlist(oldlist);
    ep.sethandler(oldhandler);
    delete temp;
    if (stat != ES_NORMAL) {
        ep.copysvalue(errortext, sizeof(errortext) - 1);
        return false;
    }
    if (KXresult != nullptr) {
        KXresult->value.fetch(ep);
        ep.grab();
    } else {
        ep.clear();
    }
    return true;
}

void KXObject::editscript()
{
    KXStack *stack = getstack();
    KXCard *card = stack != nullptr ? stack->getcurcard() : nullptr;
    if (card == nullptr)
        return;
    std::string id = longid(this);
    card->message(KXM_edit_script, KXString(id.data(), (uint32_t)id.size()));
}

// ---- front scripts ----

Exec_stat KXU_dofrontscripts(Handler_type type, const char *name, KXParameter *params)
{
    if (KXfrontscripts == nullptr)
        return ES_NOT_HANDLED;
    bool passed = false;
    for (KXObjectList *entry : KXRing(KXfrontscripts)) {
        if (!entry->getremoved() && entry->getobject() != nullptr) {
            Exec_stat stat = entry->getobject()->handle(type, name, params, false, false);
            if (stat == ES_PASS)
                passed = true;
            else if (stat != ES_NOT_HANDLED)
                return stat;
        }
    }
    return passed ? ES_PASS : ES_NOT_HANDLED;
}

// ---- services the handler calls use ----

KXHandler *KXO_findhandler(KXObject *object, Handler_type type, const char *name)
{
    return object != nullptr ? object->findhandler(type, name) : nullptr;
}

Exec_stat KXO_exechandler(KXObject *object, KXHandler *handler, KXParameter *params, KXArgframe *frame)
{
    return object != nullptr ? object->exechandler(handler, params, frame) : ES_ERROR;
}

Exec_stat KXO_execparenthandler(KXObject *object, KXHandler *handler, KXParameter *params,
                                KXParentScriptUse *use)
{
    return object != nullptr ? object->execparenthandler(handler, params, use) : ES_ERROR;
}

// Whether the object's handle runs a handler of its own script before anything else: not when
// it does something first (a card not open tidies itself, a stack may load its externals or hand
// the call to the dynamic path's card, a widget answers by itself, other kinds have paths of
// their own). The script is compiled here when it is not yet.
static inline __attribute__((always_inline)) bool ownscriptfirst(KXObject *object, Chunk_term kind)
{
    if (kind == CT_STACK) {
        KXStack *stack = static_cast<KXStack *>(object);
        if (stack->getopened() == 0 && stack->getw() == nullptr && stack->getexternals().empty() &&
            stack->getexternalfiles() != nullptr)
            return false;
        if (KXdynamicpath && KXdynamiccard != nullptr && KXdynamiccard->getstack() == stack)
            return false;
    } else if (kind == CT_CARD) {
        if (object->getopened() == 0)
            return false;
    } else if (kind != CT_GROUP && (kind < CT_BUTTON || kind > CT_FIELD)) {
        return false;
    }
    return object->compiledscript();
}

// The handler of the object's own script that the object's handle runs before anything else,
// or null (see ownscriptfirst).
static inline __attribute__((always_inline)) KXHandler *ownhandlerfirst(KXObject *object, Handler_type type,
                                                                        const char *name)
{
    if (!ownscriptfirst(object, object->gettype()))
        return nullptr;
    KXHandler *h = object->findhandler(type, name);
    return h != nullptr && !h->isprivatehandler() ? h : nullptr;
}

Exec_stat KXO_handle(KXObject *object, Handler_type type, const char *name, KXParameter *params, bool pass,
                     bool backgrounds)
{
    if (object == nullptr)
        return ES_NOT_HANDLED;
    // A call the object's own script handles is run at once, without the steps of the path;
    // when its handler passes, the path goes on from the object as it would have.
    KXHandler *own = pass ? ownhandlerfirst(object, type, name) : nullptr;
    if (own == nullptr)
        return object->handle(type, name, params, pass, backgrounds);
    Exec_stat stat = object->exechandler(own, params);
    if (stat != ES_PASS && stat != ES_NOT_HANDLED) {
        if (stat == ES_ERROR && KXerrorptr == nullptr)
            KXerrorptr = object;
        return stat;
    }
    s_ranown = object;
    s_ranownstat = stat;
    stat = object->handle(type, name, params, pass, backgrounds);
    s_ranown = nullptr;
    return stat;
}

Exec_stat KXO_handlepath(KXObject *object, Handler_type type, const char *name, KXParameter *params,
                         bool backgrounds)
{
    // What KXO_handle does when the object's own script has no handler to run first.
    return object != nullptr ? object->handle(type, name, params, true, backgrounds) : ES_NOT_HANDLED;
}

// The handler KXO_callown runs for a call site that does not remember one for the object (or
// no longer can); null when the object's own script does not end the call. What the compiled
// script holds is remembered (a handler that ends the call, or none); nothing is when the
// object does something before its script (ownscriptfirst).
static KXHandler *lookupown(KXObject *object, Handler_type type, const char *name, KXOwncall &memo)
{
    const Chunk_term kind = object->gettype();
    if (!ownscriptfirst(object, kind))
        return nullptr;
    KXHandler *h = object->findhandler(type, name);
    KXHandler *own = h != nullptr && !h->isprivatehandler() ? h : nullptr;
    memo.object = object;
    memo.handler = own != nullptr && !own->canpass() ? own : nullptr;
    // Read after the script was compiled, which renews it.
    memo.generation = KXhandlersgeneration;
    memo.kind = (uint16_t)kind;
    memo.runkind = memo.handler != nullptr ? (uint16_t)kind : 0;
    memo.noown = own == nullptr;
    return memo.handler;
}

// KXO_callown for a call site that does not remember the object's handler, or when a test of
// the object's state needs more than its fields.
static Exec_stat callownslow(KXObject *object, Handler_type type, const char *name, KXArgframe &frame,
                             KXOwncall &memo, bool &handled)
{
    KXHandler *own;
    if (object != nullptr && object == memo.object && memo.generation == KXhandlersgeneration) {
        own = ownscriptfirst(object, (Chunk_term)memo.kind) ? memo.handler : nullptr;
        // Compiling the script (it had none) renews the generation.
        if (own != nullptr && memo.generation != KXhandlersgeneration)
            own = lookupown(object, type, name, memo);
    } else {
        own = object != nullptr ? lookupown(object, type, name, memo) : nullptr;
    }
    handled = own != nullptr;
    if (own == nullptr)
        return ES_NOT_HANDLED;
    return object->exechandler(own, nullptr, &frame);
}

Exec_stat KXO_callown(KXObject *object, Handler_type type, const char *name, KXArgframe &frame,
                      KXOwncall &memo, bool &handled)
{
    // As KXO_handle runs the object's own handler, for a handler that cannot pass: the call
    // ends with it, so nothing of the path after it is needed. The call site remembers that
    // handler with the object's kind (which an object keeps) while no handler list changed; the
    // object's state is tested at every call. Here the tests ownscriptfirst makes that need no
    // call (a compiled script, an open card or stack, no dynamic path); the rest go the slow way.
    if (object == nullptr || object != memo.object || memo.generation != KXhandlersgeneration)
        return callownslow(object, type, name, frame, memo, handled);
    // A memory of no handler that ends the call has no kind here: the slow way answers it.
    Chunk_term kind = (Chunk_term)memo.runkind;
    bool ready;
    if (kind == CT_STACK) {
        KXStack *stack = static_cast<KXStack *>(object);
        ready = (stack->getopened() != 0 || stack->getw() != nullptr || !stack->getexternals().empty() ||
                 stack->getexternalfiles() == nullptr) &&
                !(KXdynamicpath && KXdynamiccard != nullptr);
    } else {
        ready = kind == CT_GROUP || (kind >= CT_BUTTON && kind <= CT_FIELD) ||
                (kind == CT_CARD && object->getopened() != 0);
    }
    if (!ready || object->gethlist() == nullptr || object->getscript() == nullptr ||
        object->getparent() == nullptr || (object->gethashandlers() & HH_DEAD_SCRIPT))
        return callownslow(object, type, name, frame, memo, handled);
    handled = true;
    return object->execownhandler(memo.handler, frame);
}

Exec_stat KXO_message(KXObject *object, const char *message, KXParameter *params, bool changedefault,
                      bool send, bool force)
{
    return object != nullptr ? object->message(message, params, changedefault, send, force) : ES_NOT_HANDLED;
}

KXObject *KXO_parentscriptobject(KXParentScriptUse *use)
{
    return use != nullptr && use->GetParent() != nullptr ? use->GetParent()->GetObject() : nullptr;
}

uint16_t KXO_gettype(KXObject *object)
{
    return object != nullptr ? (uint16_t)object->gettype() : 0;
}

KXObject *KXO_getparent(KXObject *object)
{
    return object != nullptr ? object->getparent() : nullptr;
}

bool KXO_abortkey()
{
    if (KXsteplimit != 0 && ++KXsteps > KXsteplimit)
        return true;
    if (KXabortkeychecks % KX_ABORTKEY_EVERY != 0)
        return false;
    return KXscreen_abortkey();
}
