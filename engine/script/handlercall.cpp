// Command and function calls of script handlers: resolution of private handlers, evaluation of
// the arguments, the execution contexts and the message path.

#include "handlercall.h"

#include "argframe.h"
#include "chunkterms.h"
#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlerlist.h"
#include "hooks.h"
#include "literal.h"
#include "operators.h"
#include "parameter.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "tracing.h"
#include "variable.h"
#include "varref.h"

#include <new>

namespace
{

bool interrupted()
{
    return KXU_abortkey();
}

// The debugger wants to see failing arguments: tracing or breakpoints, outside a try block and
// without lockErrorDialogs.
bool debuggeractive()
{
    return KXU_debugging() && KXtrylock == 0 && !KXlockerrors;
}

// An argument expression's value into the exec point, as KXParameter::eval gives it; the
// expressions of a call site hold no value or variable of their own, so most go straight to
// their expression.
inline Exec_stat evalexpression(KXExecPoint &ep, KXParameter *p)
{
    if (p->exp == nullptr || p->argvar != nullptr || !p->value.isundefined())
        return p->eval(ep);
    if (p->exp->eval(ep) == ES_NORMAL)
        return ES_NORMAL;
    KXE_execerror(EE_PARAM_BADEXP, p->line, p->column);
    return ES_ERROR;
}

// The object whose script holds the running handler: the behaviour's object when a behaviour's
// handler runs.
KXObject *callingobject(KXExecPoint &ep)
{
    if (ep.getparentuse() != nullptr)
        return KXhooks.parentscriptobject(ep.getparentuse());
    return ep.getobject();
}

// A private handler of that type and name in the object's script, else null.
KXHandler *findprivate(KXObject *object, Handler_type type, const char *name)
{
    if (object == nullptr)
        return nullptr;
    KXHandler *h = KXhooks.findhandler(object, type, name);
    return h != nullptr && h->isprivatehandler() ? h : nullptr;
}

// Whether the call site's memory of the object's own script holds (see KXOwncall).
inline bool remembers(const KXOwncall &memo, KXObject *object)
{
    return object == memo.object && memo.generation == KXhandlersgeneration;
}

// Background groups hear the call when it starts at a card, or at a control (other than a group)
// placed directly on a card.
__attribute__((noinline)) bool withbackgrounds(KXObject *object)
{
    uint16_t type = KXhooks.gettype(object);
    if (type == CT_CARD)
        return true;
    if (type > CT_CARD && type != CT_GROUP) {
        KXObject *owner = KXhooks.getparent(object);
        return owner != nullptr && KXhooks.gettype(owner) == CT_CARD;
    }
    return false;
}
// The same, from the kind the call site remembers for a card or a stack, whose answer depends
// on nothing else.
inline bool withbackgrounds(KXObject *object, const KXOwncall &memo)
{
    if (memo.kind <= CT_CARD && remembers(memo, object))
        return memo.kind == CT_CARD;
    return withbackgrounds(object);
}

// An argument expression that failed, offered to the debugger and tried again while tracing goes
// on; false after error code (quietly while an exit to top unwinds).
bool retryargument(KXExecPoint &ep, KXParameter *p, uint16_t code, uint16_t line, uint16_t column)
{
    do {
        if (!debuggeractive()) {
            KXE_execerror(code, line, column);
            return false;
        }
        KXhooks.error(ep, line, column, code);
        // The argument is tried again only while tracing stays on: with breakpoints alone,
        // or once the debugger has stopped the script, the failure stands (quietly while an
        // exit to top unwinds).
        if (KXexitall)
            return false;
        if (!KXtrace) {
            KXE_execerror(code, line, column);
            return false;
        }
    } while (evalexpression(ep, p) != ES_NORMAL);
    return true;
}

// An argument expression's value into the exec point (see retryargument when it fails).
inline bool evalargument(KXExecPoint &ep, KXParameter *p, uint16_t code, uint16_t line, uint16_t column)
{
    return evalexpression(ep, p) == ES_NORMAL || retryargument(ep, p, code, line, column);
}

// The variable a plain variable argument names, else null (KXParameter::evalvar).
inline KXVariable *argumentvariable(KXExecPoint &ep, KXParameter *p)
{
    return p->exp != nullptr ? p->exp->evalvar(ep) : nullptr;
}

// How a call site stages an argument (KXParameter::staging): the shortcuts give what the general
// evaluation would.
enum Arg_staging : uint8_t {
    AS_GENERAL = 0,
    // A variable without subscripts: the variable itself, evaluated only when it names none.
    AS_VARIABLE = 1,
    // A number written in the script (or a constant with a number and text): its text and
    // number, without evaluation.
    AS_NUMERAL = 2,
    // An expression that never names a variable (an operator, a literal, a constant, a call):
    // its value.
    AS_VALUE = 3,
    // Arithmetic: its number read in place when its operands hold numbers (as its evaluation
    // would give it), else its value as AS_VALUE; it becomes AS_VALUE once the arithmetic is
    // known never to give its number in place.
    AS_ARITHMETIC = 4,
};

// Sets the staging of a call site's arguments from their expressions (at the first call: the
// expressions stay as they are from then on).
void classifyargs(KXParameter *exprs)
{
    for (KXParameter *p = exprs; p != nullptr; p = p->next) {
        p->staging = AS_GENERAL;
        if (KXVarref *ref = dynamic_cast<KXVarref *>(p->exp)) {
            if (ref->getdimensions() == 0)
                p->staging = AS_VARIABLE;
        } else if (KXConstant *c = dynamic_cast<KXConstant *>(p->exp)) {
            bool numeral = c->getnumber() != KXConstant::NOVALUE && c->gettext().sptr != nullptr &&
                           c->gettext().length != 0;
            p->staging = numeral ? AS_NUMERAL : AS_VALUE;
        } else if (dynamic_cast<KXArithmetic *>(p->exp) != nullptr) {
            p->staging = AS_ARITHMETIC;
        } else if (dynamic_cast<KXOperator *>(p->exp) != nullptr ||
                   dynamic_cast<KXLiteral *>(p->exp) != nullptr ||
                   dynamic_cast<KXFuncref *>(p->exp) != nullptr) {
            p->staging = AS_VALUE;
        }
    }
}

// The error of a call's argument that fails.
inline uint16_t badparam(const KXComref &)
{
    return EE_COMREF_BADPARAM;
}
inline uint16_t badparam(const KXFuncref &)
{
    return EE_FUNCREF_BADPARAM;
}

// The arguments of one call: evaluated into the slots of a frame, which the handler that takes
// the call binds as they are, and put into a chain of the call site only when the call needs
// one (a behaviour's handler, the front scripts, the message path past the object's own
// handler); the chain is given back when the call ends.
// Site is the call site, KXComref or KXFuncref: the arguments are its, and so is the position of
// their errors.
template <class Site> class Callargs
{
  public:
    explicit Callargs(Site &s) : site(s) {}
    ~Callargs()
    {
        if (chain != nullptr)
            site.argchains().give(chain);
    }
    Callargs(const Callargs &) = delete;
    Callargs &operator=(const Callargs &) = delete;

    // Evaluates the argument expressions in order: a plain variable is staged as itself (the
    // handler binds its value, or the variable itself by reference), any other argument as the
    // value an argument of a chain holds. False after error code.
    __attribute__((always_inline)) bool stage(KXExecPoint &ep)
    {
        // A handler binds at most UINT16_MAX arguments; any more are evaluated all the same.
        const uint16_t n = site.argcount();
        if (n == 0)
            return true;
        if (!frame.openown(n, site.frameroom())) {
            KXExecPoint::nomemory();
            KXE_execerror(badparam(site), site.line, site.column);
            return false;
        }
        // The slot and the frame's variable of the next argument, made as the argument is
        // staged; past the last slot the arguments are only evaluated.
        KXVariable **slot = frame.slots;
        KXVariable **const end = slot + n;
        KXVariable *own = frame.ownvars();
        uint64_t stamp = KXVariableValue::takestamps(n);
        bool plain = true;
        for (KXParameter *p = site.getargs(); p != nullptr; p = p->next) {
            if (p->staging == AS_NUMERAL) {
                // The value a constant's evaluation stores below: its text and number.
                // Read before the variable is made, so that its fields are stored once.
                if (slot != end) {
                    const KXConstant *c = static_cast<const KXConstant *>(p->exp);
                    const KXString text = c->gettext();
                    const double number = c->getnumber();
                    KXVariable *v = new (own) KXVariable(stamp++);
                    v->value.initconstantboth(text, number);
                    *slot++ = v;
                    own++;
                }
                continue;
            }
            KXVariable *var = nullptr;
            bool evaluated;
            if (p->staging == AS_VARIABLE) {
                var = static_cast<KXVarref *>(p->exp)->fetchvar(ep);
                evaluated = var != nullptr || evalslow(ep, p);
            } else {
                if (p->staging == AS_ARITHMETIC) {
                    // The number the arithmetic's evaluation would give, without the exec point.
                    KXArithmetic *arithmetic = static_cast<KXArithmetic *>(p->exp);
                    const double number = arithmetic->heldvalue(ep);
                    if (__builtin_isfinite(number)) {
                        if (slot != end) {
                            KXVariable *v = new (own) KXVariable(stamp++);
                            v->value.initreal(number);
                            *slot++ = v;
                            own++;
                        }
                        continue;
                    }
                    if (!arithmetic->mayhold())
                        p->staging = AS_VALUE;
                }
                if (p->staging >= AS_VALUE) {
                    // The expression of a call site holds no value or variable of its own.
                    evaluated = p->exp->eval(ep) == ES_NORMAL || failedvalue(ep, p);
                } else {
                    var = argumentvariable(ep, p);
                    evaluated = var != nullptr || evalslow(ep, p);
                }
            }
            if (!evaluated) {
                makerest(slot, end, own, stamp);
                return false;
            }
            if (slot == end)
                continue;
            // A number, and a constant's text with its number (a literal number), are stored
            // into the new slot as storeargument stores them, without the call; the value is
            // read before the variable is made, so that its fields are stored once.
            if (var != nullptr) {
                new (own) KXVariable(stamp++);
                *slot = var;
            } else if (ep.getformat() == VF_NUMBER) {
                const double number = ep.getnvalue();
                KXVariable *v = new (own) KXVariable(stamp++);
                v->value.initreal(number);
                *slot = v;
            } else if (ep.getformat() == VF_BOTH && p->constant && ep.getsvalue().sptr != nullptr) {
                const KXString text = ep.getsvalue();
                const double number = ep.getnvalue();
                KXVariable *v = new (own) KXVariable(stamp++);
                v->value.initconstantboth(text, number);
                plain = plain && text.length != 0;
                *slot = v;
            } else {
                KXVariable *v = new (own) KXVariable(stamp++);
                KXParameter::storeargument(v->value, ep, p->constant);
                plain = false;
                *slot = v;
            }
            slot++;
            own++;
        }
        if (slot != end)
            makerest(slot, end, own, stamp);
        frame.plain = plain;
        return true;
    }

    // The arguments as a chain (moved out of the frame, which no handler binds then); null
    // after error code when memory ran out.
    bool getchain(KXParameter *&r_chain)
    {
        if (chain == nullptr && site.getargs() != nullptr) {
            chain = site.argchains().take(site.getargs());
            if (chain == nullptr) {
                KXExecPoint::nomemory();
                KXE_execerror(badparam(site), site.line, site.column);
                return false;
            }
            uint16_t i = 0;
            for (KXParameter *a = chain; a != nullptr; a = a->next, i++) {
                if (i >= frame.nslots) {
                    a->set_argument_var(nullptr);
                    a->clear_argument();
                } else if (frame.isown(i)) {
                    a->set_argument_var(nullptr);
                    a->value.exchange(frame.own(i)->value);
                } else {
                    a->set_argument_var(frame.slots[i]);
                }
            }
        }
        r_chain = chain;
        return true;
    }

    KXArgframe frame;

  private:
    // evalargument, out of the loop of stage.
    __attribute__((noinline)) bool evalslow(KXExecPoint &ep, KXParameter *p)
    {
        return evalargument(ep, p, badparam(site), site.line, site.column);
    }
    // An argument's expression failed as evalexpression fails (and is tried again as there).
    __attribute__((noinline)) bool failedvalue(KXExecPoint &ep, KXParameter *p)
    {
        KXE_execerror(EE_PARAM_BADEXP, p->line, p->column);
        return retryargument(ep, p, badparam(site), site.line, site.column);
    }
    // Makes the frame's variables from slot on, empty, each in its own slot (the arguments
    // were not all staged).
    static __attribute__((noinline)) void makerest(KXVariable **slot, KXVariable **end, KXVariable *own,
                                                   uint64_t stamp)
    {
        for (; slot != end; slot++, own++)
            *slot = new (own) KXVariable(stamp++);
    }

    Site &site;
    KXParameter *chain = nullptr;
};

// The count of a call site's argument expressions, UINT16_MAX when there are more.
uint16_t countargs(const KXParameter *exprs)
{
    uint32_t count = 0;
    for (const KXParameter *p = exprs; p != nullptr && count < UINT16_MAX; p = p->next)
        count++;
    return (uint16_t)count;
}

// Saves KXEPptr and records the caller's exec point as an execution context while there is
// room; the destructor undoes both (the contexts recorded meanwhile have ended, so the count
// is the one found).
class CallContext
{
  public:
    CallContext(KXExecPoint &ep, uint16_t line) : saved(KXEPptr), count(KXnexecutioncontexts)
    {
        KXEPptr = &ep;
        if (count < KX_MAX_EXEC_CONTEXTS) {
            ep.setline(line);
            KXexecutioncontexts[count] = &ep;
            KXnexecutioncontexts = count + 1;
        }
    }
    ~CallContext()
    {
        KXEPptr = saved;
        KXnexecutioncontexts = count;
    }
    CallContext(const CallContext &) = delete;
    CallContext &operator=(const CallContext &) = delete;

  private:
    KXExecPoint *saved;
    uint16_t count;
};

// Runs a private handler on the object, through the behaviour use when one applies.
template <class Site>
Exec_stat runprivate(KXExecPoint &ep, KXObject *object, KXHandler *handler, Callargs<Site> &args)
{
    if (ep.getparentuse() != nullptr) {
        KXParameter *params;
        if (!args.getchain(params))
            return ES_ERROR;
        return KXhooks.execparenthandler(ep.getobject(), handler, params, ep.getparentuse());
    }
    if (object == nullptr)
        return ES_ERROR;
    return KXhooks.exechandler(object, handler, nullptr, &args.frame);
}

// Front scripts first, then the exec point's object and its message path, with the arguments
// in a chain. frontpassed tells whether the front scripts passed the call. When the call site
// knows that the object's own script has no handler of the name, the path is not asked to look
// there first.
template <class Site>
Exec_stat sendwithchain(KXExecPoint &ep, Handler_type type, const char *name, Callargs<Site> &args,
                        const KXOwncall &memo, bool &frontpassed)
{
    KXParameter *params;
    if (!args.getchain(params)) {
        frontpassed = false;
        return ES_ERROR;
    }
    Exec_stat stat = KXfrontscripts != nullptr ? KXhooks.frontscripts(type, name, params) : ES_NOT_HANDLED;
    frontpassed = stat == ES_PASS;
    if (stat == ES_PASS || stat == ES_NOT_HANDLED) {
        KXObject *object = ep.getobject();
        if (object == nullptr)
            stat = ES_NOT_HANDLED;
        else if (memo.noown && remembers(memo, object))
            stat = KXhooks.handlepath(object, type, name, params, withbackgrounds(object, memo));
        else
            stat = KXhooks.handle(object, type, name, params, true, withbackgrounds(object, memo));
    }
    return stat;
}

// The same, but without front scripts a call the object's own script ends (its handler cannot
// pass) runs at once with the staged arguments.
template <class Site>
inline __attribute__((always_inline)) Exec_stat sendalongpath(KXExecPoint &ep, Handler_type type,
                                                              const char *name, Callargs<Site> &args,
                                                              KXOwncall &memo, bool &frontpassed)
{
    KXObject *object = ep.getobject();
    // Not when the call site remembers that the object's own script does not end the call.
    if (KXfrontscripts == nullptr && object != nullptr &&
        (memo.handler != nullptr || !remembers(memo, object))) {
        bool handled = false;
        Exec_stat stat = KXhooks.callown(object, type, name, args.frame, memo, handled);
        if (handled) {
            if (stat == ES_ERROR && KXerrorptr == nullptr)
                KXerrorptr = object;
            frontpassed = false;
            return stat;
        }
    }
    return sendwithchain(ep, type, name, args, memo, frontpassed);
}

} // namespace

KXArgchains::~KXArgchains()
{
    for (KXParameter *chain : spares)
        KXParameter::deletelist(chain);
}

KXParameter *KXArgchains::take(const KXParameter *exprs)
{
    if (exprs == nullptr)
        return nullptr;
    if (!spares.empty()) {
        KXParameter *chain = spares.back();
        spares.pop_back();
        return chain;
    }
    KXParameter *chain = nullptr;
    KXParameter **link = &chain;
    for (const KXParameter *e = exprs; e != nullptr; e = e->next) {
        *link = new (std::nothrow) KXParameter;
        if (*link == nullptr) {
            KXParameter::deletelist(chain);
            return nullptr;
        }
        link = &(*link)->next;
    }
    return chain;
}

void KXArgchains::give(KXParameter *chain)
{
    if (chain == nullptr)
        return;
    // A value that owns nothing (a number, or the text of a constant of the script, which
    // lives as long as the call site) stays for the next call; text and arrays of their own go.
    for (KXParameter *p = chain; p != nullptr; p = p->next) {
        p->set_argument_var(nullptr);
        if (p->value.getformat() == VF_ARRAY || p->value.buffer != nullptr)
            p->value.clear();
    }
    spares.push_back(chain);
}

bool KXevalargs(KXExecPoint &ep, KXParameter *exprs, KXParameter *args, uint16_t code, uint16_t line,
                uint16_t column)
{
    KXParameter *a = args;
    for (KXParameter *p = exprs; p != nullptr; p = p->next, a = a->next) {
        if (a == nullptr) {
            // No chain: memory ran out.
            KXExecPoint::nomemory();
            KXE_execerror(code, line, column);
            return false;
        }
        KXVariable *var = argumentvariable(ep, p);
        if (var != nullptr) {
            a->set_argument_var(var);
            continue;
        }
        if (!evalargument(ep, p, code, line, column))
            return false;
        a->set_argument(ep, p->constant);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Command calls

KXComref::~KXComref()
{
    KXParameter::deletelist(params);
}

Parse_stat KXComref::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (getparams(sp, &params) != PS_NORMAL) {
        return KXE_parseerror(PE_COMREF_BADPARAMS, sp);
    }
    nargs = countargs(params);
    framebytes = KXArgframe::roomfor(nargs, nargs);
    return PS_NORMAL;
}

Exec_stat KXComref::exec(KXExecPoint &ep)
{
    if (interrupted()) {
        KXE_execerror(EE_HANDLER_ABORT, line, column);
        return ES_ERROR;
    }
    // A termination request ends the running handlers as an exit to top does.
    if (KXU_terminating())
        return ES_NORMAL;
    if (resolution == CR_UNRESOLVED) {
        handler = findprivate(callingobject(ep), HT_MESSAGE, message);
        resolution = handler != nullptr ? CR_PRIVATE : CR_MESSAGEPATH;
        classifyargs(params);
    }
    Callargs<KXComref> call(*this);
    if (!call.stage(ep))
        return ES_ERROR;

    CallContext context(ep, line);
    if (resolution == CR_PRIVATE) {
        KXObject *object = ep.getobject();
        Exec_stat stat = runprivate(ep, object, handler, call);
        switch (stat) {
        case ES_EXIT_HANDLER:
            return ES_NORMAL;
        case ES_PASS:
        case ES_ERROR:
            KXE_execerror(EE_COMREF_BADHANDLER, line, column);
            if (KXerrorptr == nullptr)
                KXerrorptr = object;
            return ES_ERROR;
        default:
            return stat;
        }
    }

    bool oldpath = KXdynamicpath;
    KXdynamicpath = KXdynamiccard != nullptr;
    bool frontpassed;
    Exec_stat stat = sendalongpath(ep, HT_MESSAGE, message, call, owncall, frontpassed);
    KXdynamicpath = oldpath;
    switch (stat) {
    case ES_ERROR:
    case ES_PASS:
    case ES_NOT_HANDLED:
    case ES_NOT_FOUND:
        KXE_execerror(EE_COMREF_BADHANDLER, line, column, name);
        return ES_ERROR;
    case ES_EXIT_HANDLER:
        return ES_NORMAL;
    default:
        return stat;
    }
}

// ---------------------------------------------------------------------------------------------
// Function calls

KXFuncref::~KXFuncref()
{
    KXParameter::deletelist(params);
}

Parse_stat KXFuncref::parse(KXScriptPoint &sp, bool)
{
    parent = sp.getobject();
    initpoint(sp);
    if (getparams(sp, &params) != PS_NORMAL) {
        return KXE_parseerror(PE_FUNCREF_BADPARAMS, sp);
    }
    nargs = countargs(params);
    framebytes = KXArgframe::roomfor(nargs, nargs);
    return PS_NORMAL;
}

Exec_stat KXFuncref::eval(KXExecPoint &ep)
{
    if (interrupted()) {
        KXE_execerror(EE_HANDLER_ABORT, line, column);
        return ES_ERROR;
    }
    if (resolution == CR_UNRESOLVED) {
        handler = findprivate(callingobject(ep), HT_FUNCTION, message);
        resolution = handler != nullptr ? CR_PRIVATE : CR_MESSAGEPATH;
        classifyargs(params);
    }
    KXexitall = false;
    Callargs<KXFuncref> call(*this);
    if (!call.stage(ep))
        return ES_ERROR;

    Exec_stat stat;
    {
        CallContext context(ep, line);
        if (resolution == CR_PRIVATE) {
            stat = runprivate(ep, parent, handler, call);
            if (stat == ES_EXIT_HANDLER)
                stat = ES_NORMAL;
            if (stat == ES_PASS || stat == ES_ERROR) {
                KXE_execerror(EE_FUNCREF_BADHANDLER, line, column);
                if (KXerrorptr == nullptr)
                    KXerrorptr = parent;
                return ES_ERROR;
            }
        } else {
            bool oldpath = KXdynamicpath;
            KXdynamicpath = KXdynamiccard != nullptr;
            bool frontpassed;
            stat = sendalongpath(ep, HT_FUNCTION, message, call, owncall, frontpassed);
            if (frontpassed && stat == ES_NOT_HANDLED)
                stat = ES_PASS;
            KXdynamicpath = oldpath;
        }
    }

    // A handler's end (return) is the common status.
    if (__builtin_expect(stat != ES_NORMAL, 0) && stat != ES_EXIT_HANDLER && stat != ES_PASS) {
        KXE_execerror(EE_FUNCREF_BADHANDLER, line, column, name);
        return ES_ERROR;
    }
    // The function's value is the result variable, copied into the exec point (a number, the
    // common value, is the exec point's own at once).
    KXVariable *result = KXresult;
    if (result == nullptr) {
        ep.setempty();
        return ES_NORMAL;
    }
    const Value_format format = result->value.getformat();
    if (format == VF_NUMBER) {
        ep.setnvalue(result->value.getnvalue());
        return ES_NORMAL;
    }
    if (format == VF_UNDEFINED) {
        ep.setempty();
        return ES_NORMAL;
    }
    result->value.fetch(ep);
    ep.grab();
    return ES_NORMAL;
}
