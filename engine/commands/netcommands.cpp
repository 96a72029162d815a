// accept, request and reply: parse and execution.

#include "netcommands.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "keywords.h"
#include "object.h"
#include "osservices.h"
#include "scriptpoint.h"
#include "sockets.h"
#include "stack.h"
#include "startup.h"
#include "variable.h"
#include "varref.h"

#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{

// A copy of the exec point's text as a new[] NUL-terminated text.
char *copytext(KXExecPoint &ep)
{
    const KXString &s = ep.getsvalue();
    char *copy = new char[s.getlength() + 1];
    if (s.getlength() != 0)
        memcpy(copy, s.getstring(), s.getlength());
    copy[s.getlength()] = '\0';
    return copy;
}

// Skips an optional "with", then an optional message word (message, callback, keyword, empty,
// new); true when "with" was there.
bool skipwith(KXScriptPoint &sp)
{
    bool with = sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL;
    sp.skip_token(SP_SUGAR, TT_CHUNK);
    return with;
}

// Whether a program name names this engine: its program file's name, in any case.
bool isthisengine(const std::string &program)
{
    if (KXcmd == nullptr || program.empty())
        return false;
    const char *slash = strrchr(KXcmd, '/');
    const char *own = slash != nullptr ? slash + 1 : KXcmd;
    return strcasecmp(own, program.c_str()) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// accept

KXAccept::~KXAccept()
{
    delete port;
    delete message;
}

Parse_stat KXAccept::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // The words before the port, each optional, in any order.
    for (;;) {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            break;
        const LT *te = nullptr;
        if (type != ST_ID || sp.lookup(SP_ACCEPT, te) != PS_NORMAL) {
            sp.backup();
            break;
        }
        if (te->which == ACCEPT_SECURE)
            secure = true;
        else if (te->which == ACCEPT_DATAGRAM)
            datagram = true;
    }
    if (sp.parseexp(false, true, &port) != PS_NORMAL)
        return KXE_parseerror(PE_ACCEPT_BADEXP, sp);
    skipwith(sp);
    if (sp.parseexp(false, true, &message) != PS_NORMAL)
        return KXE_parseerror(PE_ACCEPT_BADEXP, sp);
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        if (sp.skip_token(SP_SSL, TT_UNDEFINED, SSL_VERIFICATION) != PS_NORMAL)
            return KXE_parseerror(PE_OPEN_BADMESSAGE, sp);
        verify = true;
    } else if (sp.skip_token(SP_SUGAR, TT_PREP, PT_WITHOUT) == PS_NORMAL) {
        if (sp.skip_token(SP_SSL, TT_UNDEFINED, SSL_VERIFICATION) != PS_NORMAL)
            return KXE_parseerror(PE_OPEN_BADMESSAGE, sp);
        verify = false;
    }
    return PS_NORMAL;
}

Exec_stat KXAccept::exec(KXExecPoint &ep)
{
    KXU_setresult(nullptr);
    if (port->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL)
        return KXE_execerror(EE_ACCEPT_BADEXP, line, column);
    double d = std::floor(ep.getnvalue() + 0.5);
    uint16_t number = d <= 0 ? 0 : uint16_t(uint64_t(std::fmod(d, 65536.0)));
    if (message->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_ACCEPT_BADEXP, line, column);
    char *callback = copytext(ep);
    KXSocket *s = KXS_accept(number, ep.getobject(), callback, datagram, secure, verify);
    if (s == nullptr) {
        delete[] callback;
        return ES_NORMAL;
    }
    KXsockets.push_back(s);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// request

KXRequest::~KXRequest()
{
    delete expression;
    delete program;
    delete it;
}

Parse_stat KXRequest::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    const LT *te = nullptr;
    if (sp.next(type) == PS_NORMAL) {
        if (type == ST_ID && sp.lookup(SP_AE, te) == PS_NORMAL && te->which == AE_EVENT) {
            if (sp.next(type) != PS_NORMAL)
                return KXE_parseerror(PE_REQUEST_NOTYPE, sp);
            if (sp.lookup(SP_AE, te) != PS_NORMAL || te->which == AE_EVENT)
                return KXE_parseerror(PE_REQUEST_BADTYPE, sp);
            part = te->which;
            if (skipwith(sp) && sp.parseexp(false, true, &program) != PS_NORMAL)
                return KXE_parseerror(PE_REQUEST_BADEXP, sp);
            return getit(sp, it);
        }
        sp.backup();
    }
    if (sp.parseexp(false, true, &expression) != PS_NORMAL)
        return KXE_parseerror(PE_REQUEST_BADEXP, sp);
    sp.skip_token(SP_FACTOR, TT_FROM);
    sp.skip_token(SP_FACTOR, TT_OF);
    if (sp.next(type) == PS_NORMAL) {
        if (!(type == ST_ID && sp.lookup(SP_ASK, te) == PS_NORMAL && te->which == ASK_PROGRAM))
            sp.backup();
    }
    if (sp.parseexp(false, true, &program) != PS_NORMAL)
        return KXE_parseerror(PE_REQUEST_NOPROGRAM, sp);
    return getit(sp, it);
}

Exec_stat KXRequest::exec(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_REQUEST_NOPERM, line, column);
    if (part != 0) {
        if (program != nullptr && program->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_REQUEST_BADKEYWORD, line, column);
        // Events reach the engine only from its own scripts, which handle them at once: no
        // event is ever waiting to be read.
        static const char none[] = "No current Apple event";
        ep.copysvalue(none, uint32_t(sizeof none - 1));
    } else {
        if (program->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_REQUEST_BADPROGRAM, line, column);
        std::string target(ep.getsvalue().getstring() != nullptr ? ep.getsvalue().getstring() : "",
                           ep.getsvalue().getlength());
        if (expression->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_REQUEST_BADEXP, line, column);
        if (isthisengine(target) && KXdefaultstackptr != nullptr) {
            // The engine answers its own request as its evaluation event does: the value of
            // the expression in the default stack.
            std::string text(ep.getsvalue().getstring() != nullptr ? ep.getsvalue().getstring() : "",
                             ep.getsvalue().getlength());
            KXdefaultstackptr->eval(text.c_str(), ep);
            KXU_setresult(nullptr);
        } else {
            // Events go to no other program.
            KXU_setresult("no such program");
            ep.clear();
        }
    }
    if (it->set(ep) != ES_NORMAL)
        return KXE_execerror(EE_REQUEST_BADEXP, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// reply

KXReply::~KXReply()
{
    delete data;
    delete keyword;
}

Parse_stat KXReply::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    const LT *te = nullptr;
    if (sp.next(type) == PS_NORMAL) {
        if (type == ST_ID && sp.lookup(SP_LOCK, te) == PS_NORMAL && te->which == LOCK_DIALOGS)
            error = true;
        else
            sp.backup();
    }
    if (sp.parseexp(false, true, &data) != PS_NORMAL)
        return KXE_parseerror(PE_REPLY_BADEXP, sp);
    if (skipwith(sp) && sp.parseexp(false, true, &keyword) != PS_NORMAL)
        return KXE_parseerror(PE_REPLY_BADKEYWORD, sp);
    return PS_NORMAL;
}

Exec_stat KXReply::exec(KXExecPoint &ep)
{
    if (keyword != nullptr && keyword->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_REPLY_BADKEYWORD, line, column);
    if (data->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_REPLY_BADEXP, line, column);
    // No event is being handled, so there is nothing to answer: the reply is dropped.
    return ES_NORMAL;
}
