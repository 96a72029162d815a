// The keyword lists, globals, localNames, variableNames, param, paramCount, params and the result.

#include "introspection.h"

#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "keywords.h"
#include "kxstring.h"
#include "scriptpoint.h"
#include "variable.h"

#include <cmath>
#include <string>

namespace
{

// The low 16 bits of n rounded half up; a negative n (and a value that is no finite number)
// gives 0.
uint16_t paramindex(double n)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0; the second test catches infinity.
    if (!(n >= 0.0) || !std::isfinite(n))
        return 0;
    // The remainder is taken before the cast because converting a double outside the range of
    // uint16_t is undefined. For example 2.5 gives 3, and 65537.2 rounds to 65537 and wraps to 1.
    double r = std::fmod(std::floor(n + 0.5), 65536.0);
    return uint16_t(r);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// paramCount

Parse_stat KXParamCount::parse(KXScriptPoint &sp, bool the)
{
    // The handler is known only while the script is compiled, so it is kept here for eval, which
    // receives nothing but the exec point. It stays null for an expression outside any handler.
    handler = sp.gethandler();
    return KXFunction::parse(sp, the);
}

Exec_stat KXParamCount::eval(KXExecPoint &ep)
{
    ep.setnvalue(handler != nullptr ? handler->getnparams() : 0);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// params

Parse_stat KXParams::parse(KXScriptPoint &sp, bool the)
{
    handler = sp.gethandler();
    return KXFunction::parse(sp, the);
}

Exec_stat KXParams::eval(KXExecPoint &ep)
{
    if (handler == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    const KXString &name = handler->getname();
    // The null test is needed because a std::string must not be built from a null pointer.
    std::string text(name.sptr != nullptr ? name.sptr : "", name.length);
    // The handler's kind picks the punctuation: with no arguments a function foo gives foo() and
    // any other handler gives a bare foo; with two, foo("a","b") against foo "a","b".
    bool function = handler->gettype() == HT_FUNCTION;
    uint16_t count = handler->getnparams();
    if (function)
        text += '(';
    else if (count != 0)
        text += ' ';
    // Arguments count from 1, since index 0 stands for the handler's name.
    for (uint16_t i = 1; i <= count; i++) {
        if (i > 1)
            text += ',';
        // A nested exec point formats numbers with the running numberFormat.
        KXExecPoint arg(ep);
        handler->getparam(i, arg);
        text += '"';
        // An array or undefined argument still gets its pair of quotes, as "", so the arguments
        // after it keep their positions.
        if (arg.getformat() != VF_ARRAY && arg.getformat() != VF_UNDEFINED) {
            const KXString &s = arg.getsvalue();
            if (s.length != 0)
                text.append(s.sptr, s.length);
        }
        text += '"';
    }
    if (function)
        text += ')';
    ep.copysvalue(text.data(), uint32_t(text.size()));
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// param

KXParam::~KXParam()
{
    delete index;
}

Parse_stat KXParam::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    handler = sp.gethandler();
    if (get1param(sp, &index, the) != PS_NORMAL) {
        return KXE_parseerror(PE_PARAM_BADPARAM, sp);
    }
    return PS_NORMAL;
}

Exec_stat KXParam::eval(KXExecPoint &ep)
{
    // A failed evaluation, an array and a text that is no number all end in the same error. The
    // array test comes before ton, so an array is never put through the conversion.
    if (index->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.ton() != ES_NORMAL) {
        KXE_execerror(EE_PARAM_BADINDEX, line, column);
        return ES_ERROR;
    }
    // The index is taken out of ep before getparam reuses ep for the answer. It is also checked
    // before the handler test, so a bad index is an error even outside a handler. param(-1)
    // becomes index 0.
    uint16_t n = paramindex(ep.getnvalue());
    if (handler == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    handler->getparam(n, ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// the result

Exec_stat KXTheResult::eval(KXExecPoint &ep)
{
    // Without a result variable the answer is empty, not an error.
    if (KXresult == nullptr) {
        ep.setempty();
        return ES_NORMAL;
    }
    KXresult->value.fetch(ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The keyword lists

Exec_stat KXCommandNames::eval(KXExecPoint &ep)
{
    // The script point is made over no script: it serves only to reach the keyword tables, and
    // nothing is parsed through it.
    KXScriptPoint sp{KXString()};
    sp.getcommands(ep);
    return ES_NORMAL;
}

Exec_stat KXFunctionNames::eval(KXExecPoint &ep)
{
    KXScriptPoint sp{KXString()};
    // getfactors serves both functions and properties; the token type passed here selects which of
    // the two is listed.
    sp.getfactors(ep, TT_FUNCTION);
    return ES_NORMAL;
}

Exec_stat KXPropertyNames::eval(KXExecPoint &ep)
{
    KXScriptPoint sp{KXString()};
    sp.getfactors(ep, TT_PROPERTY);
    return ES_NORMAL;
}

Exec_stat KXConstantNames::eval(KXExecPoint &ep)
{
    KXScriptPoint sp{KXString()};
    sp.getconstants(ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// globals

Exec_stat KXGlobals::eval(KXExecPoint &ep)
{
    // A declared global that was never given a value is left out.
    std::string s;
    for (KXVariable *v = KXglobals; v != nullptr; v = v->next) {
        if (v->value.isundefined())
            continue;
        // The comma goes in front of a name once something has been written, so skipped variables
        // leave no gap: a, an undefined b, then c give "a,c".
        if (!s.empty())
            s += ',';
        const KXString &name = v->getname();
        if (name.length != 0)
            s.append(name.sptr, name.length);
    }
    ep.copysvalue(s.data(), uint32_t(s.size()));
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// localNames and variableNames

Parse_stat KXLocals::parse(KXScriptPoint &sp, bool the)
{
    handler = sp.gethandler();
    return KXFunction::parse(sp, the);
}

Exec_stat KXLocals::eval(KXExecPoint &ep)
{
    // Outside any handler there are no variables in scope to name.
    if (handler == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    // KXVariables shares this method and differs only in the withglobals flag that its constructor
    // sets.
    handler->getvarnames(ep, withglobals);
    return ES_NORMAL;
}
