// do, debugdo, return and quit: parse and execution.

#include "doreturn.h"

#include "card.h"
#include "debugger.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "handlercall.h"
#include "handlerlist.h"
#include "operators.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "uidc.h"
#include "variable.h"
#include "varref.h"

#include <cmath>
#include <cstring>

namespace
{

// Words read by these statements: "with" of the repeat table, "url" (a chunk word), the
// cachedURL(s) function word, and the preposition "as".
const uint16_t REPEAT_WITH = 7;
const uint16_t CHUNK_URL = 29;
const uint16_t FUNCTION_CACHEDURLS = 17;

} // namespace

// ---------------------------------------------------------------------------------------------
// do and debugdo

KXDo::~KXDo()
{
    delete script;
    delete language;
}

Parse_stat KXDo::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    handler = sp.gethandler();
    if (sp.parseexp(false, true, &script) != PS_NORMAL)
        return KXE_parseerror(PE_DO_BADEXP, sp);
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AS) == PS_NORMAL) {
        if (sp.parseexp(false, true, &language) != PS_NORMAL)
            return KXE_parseerror(PE_DO_BADLANG, sp);
    }
    return PS_NORMAL;
}

Exec_stat KXDo::exec(KXExecPoint &ep)
{
    if (language != nullptr)
        return execlanguage(ep);

    bool pushed = false;
    if (KXnexecutioncontexts < KX_MAX_EXEC_CONTEXTS) {
        ep.setline(line);
        KXexecutioncontexts[KXnexecutioncontexts++] = &ep;
        pushed = true;
    }
    KXExecPoint *run = &ep;
    if (debug && KXnexecutioncontexts != 0) {
        if (KXdebugcontext >= KXnexecutioncontexts)
            KXdebugcontext = KXnexecutioncontexts - 1;
        run = KXexecutioncontexts[KXdebugcontext];
    }

    Exec_stat stat;
    if (script->eval(*run) != ES_NORMAL) {
        if (pushed)
            KXnexecutioncontexts--;
        return KXE_execerror(EE_DO_BADEXP, line, column);
    }
    // The text runs in the handler it was compiled in; a do outside any handler has none
    // to give it a context, and its text cannot run.
    if (handler != nullptr)
        stat = handler->doscript(*run, line, column);
    else
        stat = KXE_execerror(EE_DO_BADEXP, line, column);
    if (pushed)
        KXnexecutioncontexts--;
    return stat;
}

void KXS_doalternatelanguage(const KXString &, const char *)
{
    // No other scripting language is available on this system.
    static const char notfound[] = "alternate language not found";
    if (KXresult != nullptr)
        KXresult->value.assign_string(KXString(notfound, sizeof(notfound) - 1));
}

Exec_stat KXDo::execlanguage(KXExecPoint &ep)
{
    if (language->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_DO_BADLANG, line, column);
    const KXString &name = ep.getsvalue();
    char *langname = new char[size_t(name.length) + 1];
    if (name.length != 0)
        memcpy(langname, name.sptr, name.length);
    langname[name.length] = '\0';
    if (script->eval(ep) != ES_NORMAL) {
        delete[] langname;
        return KXE_execerror(EE_DO_BADEXP, line, column);
    }
    KXS_doalternatelanguage(ep.getsvalue(), langname);
    delete[] langname;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// return

KXReturn::~KXReturn()
{
    delete source;
    delete url;
    delete urlvar;
}

Parse_stat KXReturn::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &source) != PS_NORMAL)
        return KXE_parseerror(PE_RETURN_BADEXP, sp);
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, REPEAT_WITH) != PS_NORMAL) {
        heldsource = dynamic_cast<KXArithmetic *>(source);
        heldvar = dynamic_cast<KXVarref *>(source);
        if (heldvar != nullptr && heldvar->getdimensions() != 0)
            heldvar = nullptr;
        returnsheld = heldsource != nullptr || heldvar != nullptr;
        return PS_NORMAL;
    }

    sp.skip_token(SP_FACTOR, TT_CHUNK, CHUNK_URL);
    // A variable the handler already knows, with its optional subscripts.
    Symbol_type type;
    if (sp.next(type) == PS_NORMAL) {
        if (type == ST_ID) {
            KXVarref *ref = nullptr;
            Parse_stat found = PS_NO_MATCH;
            if (sp.gethandler() != nullptr)
                found = sp.gethandler()->findvar(sp.gettoken(), &ref);
            else if (sp.gethandlerlist() != nullptr)
                found = sp.gethandlerlist()->findvar(sp.gettoken(), &ref);
            if (found == PS_NORMAL && ref != nullptr) {
                urlvar = ref;
                if (urlvar->parsearray(sp) != PS_NORMAL)
                    return KXE_parseerror(PE_RETURN_BADEXP, sp);
                return PS_NORMAL;
            }
            delete ref;
        }
        sp.backup();
    }
    sp.skip_token(SP_FACTOR, TT_FUNCTION, FUNCTION_CACHEDURLS);
    if (sp.parseexp(false, true, &url) != PS_NORMAL)
        return KXE_parseerror(PE_RETURN_BADEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXReturn::exec(KXExecPoint &ep)
{
    double number = NAN;
    if (heldsource != nullptr) {
        if (heldsource->mayhold())
            number = heldsource->heldvalue(ep);
    } else if (heldvar != nullptr) {
        // A number alone: a number with its own text returns that text too, as the exec
        // point would carry it.
        const KXVariable *var = heldvar->quickvar(ep);
        if (var != nullptr && var->value.format == VF_NUMBER)
            number = var->value.nvalue;
    }
    if (std::isfinite(number)) {
        // The number replaces the result, emptied or not.
        KXresultowed = false;
        if (KXresult != nullptr) {
            KXresult->value.assign_real(number);
            KXresult->synchronize(ep, false);
        }
        return ES_RETURN_HANDLER;
    }
    // The source runs as any statement would: the result is emptied first when the call left
    // that to this return.
    if (KXresultowed) {
        KXresultowed = false;
        KXresult->value.clear();
    }
    // An operation found at its first run to read an operand through the exec point never
    // gives its value in place: the calls leave the result to be emptied as they start.
    if (heldsource != nullptr && !heldsource->mayhold())
        returnsheld = false;
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_RETURN_BADEXP, line, column);
    if (KXresult != nullptr) {
        KXresult->value.assign(ep);
        KXresult->synchronize(ep, false);
    }
    if (url != nullptr) {
        if (url->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_RETURN_BADEXP, line, column);
        if (KXurlresult != nullptr) {
            KXurlresult->value.assign(ep);
            KXurlresult->synchronize(ep, false);
        }
    } else if (urlvar != nullptr) {
        if (urlvar->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_RETURN_BADEXP, line, column);
        if (KXurlresult != nullptr) {
            KXurlresult->value.assign(ep);
            KXurlresult->synchronize(ep, false);
        }
        // The value is stored: the variable (or element) can go.
        ep.clear();
        urlvar->dofree(ep);
    }
    return ES_RETURN_HANDLER;
}

// ---------------------------------------------------------------------------------------------
// quit

KXQuit::~KXQuit()
{
    delete code;
}

Parse_stat KXQuit::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // The exit code is optional: errors in it are not reported and leave no code.
    KXScriptPoint start(sp);
    KXerrorlock++;
    Parse_stat stat = sp.parseexp(false, true, &code);
    KXerrorlock--;
    if (stat != PS_NORMAL) {
        delete code;
        code = nullptr;
        // The rest of the line belongs to the unreadable code: pass over it up to the line end.
        sp = start;
        Symbol_type type;
        KXerrorlock++;
        while (sp.next(type) == PS_NORMAL) {
        }
        KXerrorlock--;
    }
    return PS_NORMAL;
}

// Sends a message without parameters to the current card of the default stack; without such a
// card nobody can handle it.
static Exec_stat senddefaultcard(const char *message)
{
    if (KXdefaultstackptr == nullptr || KXdefaultstackptr->getcurcard() == nullptr)
        return ES_NOT_HANDLED;
    return KXdefaultstackptr->getcurcard()->message(message, nullptr, true);
}

Exec_stat KXQuit::exec(KXExecPoint &ep)
{
    static const char request[] = "shutDownRequest";
    static const char shutdown[] = "shutDown";
    Exec_stat stat = senddefaultcard(request);
    if (stat != ES_PASS && stat != ES_NOT_HANDLED)
        return ES_NORMAL; // a handler took the request: no quit
    senddefaultcard(shutdown);

    if (code != nullptr && code->eval(ep) == ES_NORMAL && ep.getformat() != VF_ARRAY &&
        ep.ton() == ES_NORMAL && ep.getformat() != VF_UNDEFINED) {
        double n = ep.getnvalue();
        if (std::isfinite(n) && n > -2147483648.5 && n < 2147483647.5)
            KXretcode = int(n < 0.0 ? std::ceil(n - 0.5) : std::floor(n + 0.5));
    }

    KXquit = true;
    KXexitall = true;
    KXtracestackptr = nullptr;
    KXtraceabort = true;
    KXtracereturn = true;
    return ES_NORMAL;
}
