// send, call, dispatch and cancel: parse and execution.

#include "send.h"

#include "appleevents.h"
#include "corehooks.h"

#include "chunk.h"
#include "debugger.h"
#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "handlercall.h"
#include "handlerlist.h"
#include "literal.h"
#include "object.h"
#include "osservices.h"
#include "parameter.h"
#include "printer.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "variable.h"
#include "varref.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace
{

// The length of an event's class and id written together ("miscdosc").
const uint32_t EVENT_TYPE_LENGTH = 8;

// Returns a copy made with new[], which its owner must release with delete[], or null when memory
// runs out. s must not be null.
char *newcopy(const char *s)
{
    size_t size = strlen(s) + 1;
    char *c = new (std::nothrow) char[size];
    if (c != nullptr)
        memcpy(c, s, size);
    return c;
}

// White space as the C locale, the engine's only one, classifies it (what isspace answers).
inline bool iswhite(char c)
{
    // The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
    // return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The delay in seconds from a value in the statement's unit.
double toseconds(double delay, Functions units)
{
    // For example, 1500 milliseconds and 90 ticks both give 1.5. Units other than these two pass
    // through unchanged, as seconds.
    if (units == F_MILLISECS)
        return delay / 1000.0;
    if (units == F_TICKS)
        return delay / 60.0;
    return delay;
}

// Splits the text after the message name into arguments at commas outside double quotes (the
// quotes stay in the argument). Each argument is evaluated as one expression in the running handler;
// an argument that does not evaluate is passed as its own text. Failed evaluations leave no errors.
KXParameter *splitparams(KXExecPoint &ep, KXHandler *handler, const char *text)
{
    KXParameter *first = nullptr;
    // link holds the address of the pointer to fill next: first to begin with, then the next field
    // of the last parameter. This appends in order without a special case for the empty list.
    KXParameter **link = &first;
    // Every way out of the loop, including the break when memory runs out, leads to the matching
    // decrement below.
    KXerrorlock++;
    const char *p = text;
    while (*p != '\0') {
        const char *start = p;
        // The text a,"b,c",d gives three arguments: a, "b,c" and d. A quote that is not closed
        // takes in the rest of the text.
        while (*p != '\0' && *p != ',') {
            if (*p == '"') {
                p++;
                while (*p != '\0' && *p != '"')
                    p++;
                // Without this break the increment below would step past the terminating NUL.
                if (*p == '\0')
                    break;
            }
            p++;
        }
        std::string arg(start, size_t(p - start));
        // The comma is stepped over here, so "a,,b" gives an empty argument in the middle, while
        // "a," gives just one argument because the outer loop then meets the end.
        if (*p == ',')
            p++;
        KXParameter *param = new (std::nothrow) KXParameter;
        // The arguments collected so far are still returned.
        if (param == nullptr)
            break;
        // The handler evaluates the text that ep holds and leaves the value there. After a failure
        // ep may hold something else, so the argument's own text is put back before the parameter
        // takes it.
        ep.setsvalue(KXString(arg.data(), uint32_t(arg.size())));
        if (handler == nullptr || handler->eval(ep) != ES_NORMAL)
            ep.copysvalue(arg.data(), uint32_t(arg.size()));
        param->set_argument(ep);
        *link = param;
        link = &param->next;
    }
    KXerrorlock--;
    return first;
}

// Records the exec point as an execution context while there is room.
class ContextPush
{
  public:
    // The table keeps the address of ep, so ep must outlive this object. When the table is full
    // the call still goes ahead, only without an entry.
    ContextPush(KXExecPoint &ep, uint16_t line)
    {
        if (KXnexecutioncontexts < KX_MAX_EXEC_CONTEXTS) {
            ep.setline(line);
            KXexecutioncontexts[KXnexecutioncontexts++] = &ep;
            pushed = true;
        }
    }
    ~ContextPush()
    {
        // Without the flag, an object that found the table full would remove another call's entry.
        if (pushed)
            KXnexecutioncontexts--;
    }
    // A copy would take the same entry off twice.
    ContextPush(const ContextPush &) = delete;
    ContextPush &operator=(const ContextPush &) = delete;

  private:
    bool pushed = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// send and call

KXMessage::~KXMessage()
{
    delete message;
    delete target;
    delete in;
    delete eventtype;
}

Parse_stat KXMessage::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // Kept for exec, where splitparams evaluates the argument text in this handler.
    handler = sp.gethandler();
    if (sp.parseexp(false, true, &message) != PS_NORMAL)
        return KXE_parseerror(PE_SEND_BADEXP, sp);
    // Without "to" or "of" the statement ends here: target stays null, so exec uses the running
    // object, and no delay is read.
    if (sp.skip_token(SP_FACTOR, TT_TO) != PS_NORMAL && sp.skip_token(SP_FACTOR, TT_OF) != PS_NORMAL)
        return PS_NORMAL;

    if (sp.skip_token(SP_ASK, TT_UNDEFINED, ASK_PROGRAM) == PS_NORMAL) {
        // In this form the member in holds the program's name; in the other form it holds the
        // delay. exec tests program first to keep the two apart.
        program = true;
        if (sp.parseexp(false, true, &in) != PS_NORMAL)
            return KXE_parseerror(PE_SEND_BADTARGET, sp);
        if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
            // "with reply" keeps waiting for the answer; anything else is the event type.
            if (sp.skip_token(SP_COMMAND, TT_STATEMENT, S_REPLY) != PS_NORMAL) {
                if (sp.parseexp(false, true, &eventtype) != PS_NORMAL)
                    return KXE_parseerror(PE_SEND_BADEVENTTYPE, sp);
            }
        }
        // Both words after "without" are optional and their results are ignored, so "without"
        // alone already turns the reply off.
        if (sp.skip_token(SP_SUGAR, TT_PREP, PT_WITHOUT) == PS_NORMAL) {
            sp.skip_token(SP_COMMAND, TT_STATEMENT, S_REPLY);
            sp.skip_token(SP_MOVE, TT_UNDEFINED, MOVE_WAITING);
            reply = false;
        }
        return PS_NORMAL;
    }

    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_SEND_BADTARGET, sp);
    // The "in" clause reports its own error.
    return gettime(sp, &in, units);
}

namespace
{
// The text of a message written as quoted text in the script, interned; null for any other
// expression, for empty text or text with a NUL (where the name ends), and with oneword for text
// with white space (where the arguments start).
const char *literalname(const KXExpression *message, bool oneword)
{
    // The cast gives null for any expression that is not a literal, and the caller then evaluates
    // the message at each run.
    const KXLiteral *literal = dynamic_cast<const KXLiteral *>(message);
    if (literal == nullptr)
        return nullptr;
    const KXString &text = literal->gettext();
    if (text.getstring() == nullptr || text.getlength() == 0)
        return nullptr;
    for (uint32_t i = 0; i < text.getlength(); i++) {
        char c = text.getstring()[i];
        if (c == '\0' || (oneword && iswhite(c)))
            return nullptr;
    }
    return KXU_internname(text);
}
} // namespace

const char *KXMessage::fixedname()
{
    // The flag is set even when the answer is null, so the expression is examined once. A null
    // name afterwards tells exec to evaluate the message each time.
    if (!namefixed) {
        namefixed = true;
        interned = literalname(message, true);
    }
    return interned;
}

// Finds the target first, then the delay, then the name and arguments. With a delay clause the
// message is queued and the statement ends; otherwise it is sent at once and the status of the
// send decides what follows.
Exec_stat KXMessage::exec(KXExecPoint &ep)
{
    if (program)
        return execprogram(ep);

    KXObject *optr = ep.getobject();
    if (target != nullptr) {
        uint32_t parid = 0;
        // Cleared so that a failed lookup cannot leave the running object as the target.
        optr = nullptr;
        if (target->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
            return KXE_execerror(EE_SEND_BADTARGET, line, column);
    }
    if (optr == nullptr)
        return KXE_execerror(EE_SEND_BADTARGET, line, column);

    double delay = 0.0;
    if (in != nullptr) {
        if (in->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.ton() != ES_NORMAL)
            return KXE_execerror(EE_SEND_BADINEXP, line, column);
        // The delay is taken out of ep as a plain number, because evaluating the message reuses
        // ep.
        delay = toseconds(ep.getnvalue(), units);
    }

    // A message of one word written in the script is its name, without arguments.
    const char *sendname = fixedname();
    std::string name;
    KXParameter *params = nullptr;
    if (sendname == nullptr) {
        if (message->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY)
            return KXE_execerror(EE_SEND_BADEXP, line, column);
        ep.tos();
        // The name ends at the first white space (or a NUL); the rest is the argument text.
        const KXString &text = ep.getsvalue();
        const char *chars = text.getstring() != nullptr ? text.getstring() : "";
        uint32_t length = text.getlength();
        uint32_t space = 0;
        while (space < length && !iswhite(chars[space]) && chars[space] != '\0')
            space++;
        // Copied because chars points into ep's value, which splitparams overwrites. For
        // "setVolume 3,x+1" space is 9, the name is "setVolume" and the rest is the five
        // characters "3,x+1".
        name.assign(chars, space);
        sendname = name.c_str();
        // A name that ends at a NUL gets no arguments, whatever follows it.
        if (space < length && chars[space] != '\0') {
            // The arguments are split from a copy: evaluating them reuses the exec point.
            std::string rest(chars + space + 1, length - space - 1);
            params = splitparams(ep, handler, rest.c_str());
        }
    }

    if (in != nullptr) {
        // The name may lie in the local string above, which is gone by the time the message is
        // due, so the queue gets its own copy.
        char *buffer = newcopy(sendname);
        if (buffer == nullptr) {
            delete[] buffer;
            KXParameter::deletelist(params);
            return KXE_execerror(EE_SEND_BADINEXP, line, column);
        }
        // The due time is absolute. Neither buffer nor params is freed on this path, as both go
        // with the queued message. A delay of 0 is queued too and does not run here.
        KXscreen->addmessage(optr, buffer, KXS_time() + delay, params);
        return ES_NORMAL;
    }

    // The message is sent with messages unlocked, even if the script had locked them; the old
    // state returns after the call.
    bool oldlock = KXlockmessages;
    KXlockmessages = false;
    Exec_stat stat;
    {
        // The inner block ends the context entry before the parameters are deleted, whichever case
        // is taken.
        ContextPush context(ep, line);
        stat = optr->message(sendname, params, changedefault, true, false);
        switch (stat) {
        case ES_NOT_HANDLED: {
            KXHandler *own = optr->findhandler(HT_MESSAGE, sendname);
            if (own != nullptr && own->isprivatehandler()) {
                KXE_execerror(EE_SEND_BADEXP, line, column, sendname);
                break;
            }
            // Nobody took it: the name and the first argument's text run as a line of script.
            std::string command = sendname;
            if (params != nullptr) {
                // The argument gets its own exec point, so ep keeps its contents. An array
                // argument adds only the space.
                KXExecPoint argep(ep);
                params->eval_argument(argep);
                command += ' ';
                if (argep.getformat() != VF_ARRAY) {
                    argep.tos();
                    command += argep.getsvalue().tostd();
                }
            }
            // The target object runs the line, so its success makes the whole send count as
            // handled.
            if (optr->domess(command.c_str())) {
                stat = ES_NORMAL;
            } else {
                KXE_execerror(EE_COMREF_BADHANDLER, line, column, sendname);
                stat = ES_ERROR;
            }
            break;
        }
        case ES_PASS:
            // A passed message was still received, so the sending handler carries on normally.
            stat = ES_NORMAL;
            break;
        case ES_ERROR:
            // This adds the send's own position to the error raised inside the handler; the status
            // stays ES_ERROR.
            KXE_execerror(EE_SEND_BADEXP, line, column, sendname);
            break;
        default:
            break;
        }
    }
    // On this path the list still belongs to the statement, and the fallback above needed its
    // first argument until now.
    KXParameter::deletelist(params);
    KXlockmessages = oldlock;
    return stat;
}

Exec_stat KXMessage::execprogram(KXExecPoint &ep)
{
    // Refused before any expression is evaluated.
    if (KXnofiles)
        return KXE_execerror(EE_SEND_NOPERM, line, column);
    if (in->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY)
        return KXE_execerror(EE_SEND_BADPROGRAMEXP, line, column);
    ep.tos();
    // Each value is copied into its own string because the next evaluation reuses ep.
    std::string programname = ep.getsvalue().tostd();
    std::string type;
    if (eventtype != nullptr) {
        if (eventtype->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY)
            return KXE_execerror(EE_SEND_BADEXP, line, column);
        ep.tos();
        // The class and id are passed on as one text, so a different length cannot be divided into
        // the two.
        if (ep.getsvalue().getlength() != EVENT_TYPE_LENGTH)
            return KXE_execerror(EE_SEND_BADEXP, line, column);
        type = ep.getsvalue().tostd();
    }
    if (message->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY)
        return KXE_execerror(EE_SEND_BADEXP, line, column);
    ep.tos();
    std::string text = ep.getsvalue().tostd();
    // The event type is null, not an empty text, when the script gave none.
    KXS_send(KXString(text.data(), uint32_t(text.size())), programname.c_str(),
             eventtype != nullptr ? type.c_str() : nullptr, reply);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// dispatch

KXDispatchCmd::~KXDispatchCmd()
{
    KXParameter::deletelist(params);
    delete message;
    delete target;
    delete it;
}

Parse_stat KXDispatchCmd::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &message) != PS_NORMAL)
        return KXE_parseerror(PE_DISPATCH_BADCOMMAND, sp);
    if (sp.skip_token(SP_FACTOR, TT_TO) == PS_NORMAL) {
        target = new KXChunk(0);
        if (target->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_DISPATCH_BADTARGET, sp);
    }
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        if (getparams(sp, &params) != PS_NORMAL)
            return KXE_parseerror(PE_DISPATCH_BADPARAMS, sp);
    }
    // getit provides the variable that exec sets with the outcome.
    return getit(sp, it);
}

Exec_stat KXDispatchCmd::exec(KXExecPoint &ep)
{
    // Tested before anything is evaluated or any global is changed, so there is nothing to undo.
    if (KXscreen_abortkey())
        return KXE_execerror(EE_HANDLER_ABORT, line, column);
    // A message written as quoted text is its name, interned at the first run.
    if (!namefixed) {
        namefixed = true;
        // Unlike send, white space is allowed: the whole text is the name, because arguments come
        // only from the "with" clause.
        interned = literalname(message, false);
    }
    const char *sendname = interned;
    std::string name;
    if (sendname == nullptr) {
        if (message->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY)
            return KXE_execerror(EE_DISPATCH_BADMESSAGEEXP, line, column);
        ep.tos();
        name = ep.getsvalue().tostd();
        sendname = name.c_str();
    }

    KXObject *optr = ep.getobject();
    if (target != nullptr) {
        uint32_t parid = 0;
        optr = nullptr;
        if (target->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
            return KXE_execerror(EE_DISPATCH_BADTARGET, line, column);
    }
    if (optr == nullptr)
        return KXE_execerror(EE_DISPATCH_BADTARGET, line, column);

    // params holds the parsed expressions and args the values of this run. The chain must go back
    // through give on both ways out, and a failed evaluation returns before the globals below are
    // changed.
    KXParameter *args = chains.take(params);
    if (!KXevalargs(ep, params, args, EE_COMREF_BADPARAM, line, column)) {
        chains.give(args);
        return ES_ERROR;
    }

    // These three globals describe the running call. They are saved here, pointed at the target
    // for the dispatch, and put back at the end.
    KXStack *olddefault = KXdefaultstackptr;
    KXObject *oldtarget = KXtargetptr;
    KXExecPoint *oldep = KXEPptr;
    KXStack *stack = optr->getstack();
    KXdefaultstackptr = stack;
    KXtargetptr = optr;
    KXEPptr = &ep;
    Exec_stat stat;
    {
        ContextPush context(ep, line);
        // The front scripts come first. The target is tried only if they pass the message or do
        // not handle it, so any other status from them is final.
        stat = KXU_dofrontscripts(HT_MESSAGE, sendname, args);
        // Saved outside the test below, so that it is restored whether or not the target is tried.
        bool olddynamic = KXdynamicpath;
        KXdynamicpath = KXdynamiccard != nullptr;
        if (stat == ES_PASS || stat == ES_NOT_HANDLED) {
            KXObject *owner = optr->getparent();
            // True for a card itself and for an object other than a group that sits directly on a
            // card.
            bool background = optr->gettype() == CT_CARD || (optr->gettype() != CT_GROUP &&
                                                             owner != nullptr && owner->gettype() == CT_CARD);
            Exec_stat front = stat;
            stat = optr->handle(HT_MESSAGE, sendname, args, true, background);
            // A front script did receive the message, so the outcome is "passed" even though the
            // target's side had no handler for it.
            if (front == ES_PASS && stat == ES_NOT_HANDLED)
                stat = ES_PASS;
            if (stat == ES_ERROR)
                KXE_execerror(EE_DISPATCH_BADCOMMAND, line, column, sendname);
        }
        KXdynamicpath = olddynamic;
    }
    chains.give(args);

    static const char handled[] = "handled";
    static const char unhandled[] = "unhandled";
    static const char passed[] = "passed";
    const char *answer = nullptr;
    // Each status listed here gives an answer and then becomes ES_NORMAL, so an unhandled message
    // is not an error. Other statuses, such as ES_ERROR, leave the answer null: the variable is
    // set to empty and the status is returned as it is.
    switch (stat) {
    case ES_NORMAL:
    case ES_EXIT_HANDLER:
        answer = handled;
        break;
    case ES_PASS:
        answer = passed;
        break;
    case ES_NOT_HANDLED:
    case ES_NOT_FOUND:
        answer = unhandled;
        break;
    default:
        break;
    }
    // A separate exec point carries the answer, so ep's own value is not replaced.
    KXExecPoint itep(ep);
    if (answer != nullptr) {
        itep.setsvalue(KXString(answer));
        stat = ES_NORMAL;
    } else {
        itep.setsvalue(KXString("", 0));
    }
    it->set(itep, false);

    // Put back only if it is still the stack set above, so a handler that chose another default
    // stack keeps its choice. The target and the exec point are restored in any case.
    if (KXdefaultstackptr == stack)
        KXdefaultstackptr = olddefault;
    KXtargetptr = oldtarget;
    KXEPptr = oldep;
    return stat;
}

// ---------------------------------------------------------------------------------------------
// cancel

KXCancel::~KXCancel()
{
    delete id;
}

Parse_stat KXCancel::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // id stays null in this form, which is how exec recognises it.
    if (sp.skip_token(SP_RESET, TT_UNDEFINED, RESET_PRINTING) == PS_NORMAL)
        return PS_NORMAL;
    if (sp.parseexp(false, true, &id) != PS_NORMAL)
        return KXE_parseerror(PE_CANCEL_BADEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXCancel::exec(KXExecPoint &ep)
{
    // cancel printing: the open job is abandoned.
    if (id == nullptr) {
        KXP_printer()->Cancel();
        return ES_NORMAL;
    }
    if (id->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.ton() != ES_NORMAL)
        return KXE_execerror(EE_CANCEL_IDNAN, line, column);
    // Rounds to the nearest whole id with halves going up: 1.5 gives 2, and 0.4 gives 0, which
    // cancels nothing.
    double n = std::floor(ep.getnvalue() + 0.5);
    // Written as a negation so that a NaN, which fails every comparison, also returns here and
    // never reaches the conversion.
    if (!(n > 0.0))
        return ES_NORMAL;
    // Capped because converting a larger double to uint32_t is undefined.
    if (n > 4294967295.0)
        n = 4294967295.0;
    if (KXeventloop != nullptr)
        KXeventloop->cancelmessageid(uint32_t(n));
    return ES_NORMAL;
}
