// accept, request and reply: parse and execution.

#include "netcommands.h"

#include "appleevents.h"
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
#include "util.h"
#include "variable.h"
#include "varref.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// Skips an optional "with", then an optional message word (message, callback, keyword, empty,
// new); true when "with" was there.
bool skipwith(KXScriptPoint &sp)
{
    bool with = sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL;
    // The message word is skipped whether or not "with" came before it, so "accept 80 message x"
    // reads like "accept 80 with message x".
    sp.skip_token(SP_SUGAR, TT_CHUNK);
    return with;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// accept

KXAccept::~KXAccept()
{
    // Deleting null does nothing, so a statement whose parse stopped early can be destroyed as it
    // stands.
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
            // The first token outside the accept table starts the port expression, so it goes back
            // before parseexp runs.
            sp.backup();
            break;
        }
        // Other words of the table, such as "connections" or "port", are consumed without setting
        // anything.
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
    // The message has been read by now, so a further "with" has to introduce verification. At most
    // one such clause is taken, and without it verify stays true.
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

// Both expressions are evaluated into the same ep, so the port is turned into a number before the
// message overwrites it. A failed evaluation is a script error, but a null socket still ends the
// statement normally.
Exec_stat KXAccept::exec(KXExecPoint &ep)
{
    KXU_setresult(nullptr);
    if (port->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL)
        return KXE_execerror(EE_ACCEPT_BADEXP, line, column);
    // Rounds to the nearest whole number, then wraps into 16 bits: 79.5 gives 80, 65616 gives 80,
    // and zero or a negative value gives 0.
    double d = std::floor(ep.getnvalue() + 0.5);
    uint16_t number = d <= 0 ? 0 : uint16_t(uint64_t(std::fmod(d, 65536.0)));
    if (message->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_ACCEPT_BADEXP, line, column);
    // The callback text is copied because ep is reused. The copy is deleted here if no socket
    // comes back; otherwise it stays with the call that made the socket.
    char *callback = KXU_newcopy(ep.textvalue());
    KXSocket *s = KXS_accept(number, ep.getobject(), callback, datagram, secure, verify);
    if (s == nullptr) {
        delete[] callback;
        return ES_NORMAL;
    }
    // Sockets opened by KXOpen go into this same list, which is also where KXClose looks them up.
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

// The first token picks the form. The event word leads to a part name and an optional keyword;
// anything else is put back and read as the expression to send. Both forms end in getit, which
// supplies the container that exec stores the answer in.
Parse_stat KXRequest::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    const LT *te = nullptr;
    if (sp.next(type) == PS_NORMAL) {
        if (type == ST_ID && sp.lookup(SP_AE, te) == PS_NORMAL && te->which == AE_EVENT) {
            if (sp.next(type) != PS_NORMAL)
                return KXE_parseerror(PE_REQUEST_NOTYPE, sp);
            // The event word shares the table with the part names, so repeating it is refused as a
            // part.
            if (sp.lookup(SP_AE, te) != PS_NORMAL || te->which == AE_EVENT)
                return KXE_parseerror(PE_REQUEST_BADTYPE, sp);
            part = te->which;
            // A keyword is required once "with" has been read. Without "with", program stays null
            // and exec sends an empty key.
            if (skipwith(sp) && sp.parseexp(false, true, &program) != PS_NORMAL)
                return KXE_parseerror(PE_REQUEST_BADEXP, sp);
            return getit(sp, it);
        }
        sp.backup();
    }
    if (sp.parseexp(false, true, &expression) != PS_NORMAL)
        return KXE_parseerror(PE_REQUEST_BADEXP, sp);
    // "from" and "of" are skipped independently, so either, both or neither may stand before the
    // program.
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

// A nonzero part selects the event form; otherwise program and expression are both set by parse.
// The permission check comes first, so a refused request evaluates nothing.
Exec_stat KXRequest::exec(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_REQUEST_NOPERM, line, column);
    char *answer = nullptr;
    if (part != 0) {
        std::string key;
        if (program != nullptr) {
            if (program->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_REQUEST_BADKEYWORD, line, column);
            key = ep.textcopy();
        }
        answer = KXS_request_ae(KXString(key.data(), uint32_t(key.size())), part);
    } else {
        if (program->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_REQUEST_BADPROGRAM, line, column);
        // The program is evaluated before the expression, and its text is copied out because the
        // next eval reuses ep.
        std::string name = ep.textcopy();
        if (expression->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_REQUEST_BADEXP, line, column);
        std::string text = ep.textcopy();
        answer = KXS_request_program(KXString(text.data(), uint32_t(text.size())), name.c_str());
    }
    // A null answer becomes an empty string. The text has to be copied into ep before the buffer
    // is deleted, and strlen ends it at its first NUL.
    ep.copysvalue(answer != nullptr ? answer : "", answer != nullptr ? uint32_t(strlen(answer)) : 0);
    delete[] answer;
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
        // The optional error word is recognised by the LOCK_DIALOGS entry of the lock table. Any
        // other token is the start of the data and is put back.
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

// The keyword is evaluated and copied before the data, since both pass through ep.
Exec_stat KXReply::exec(KXExecPoint &ep)
{
    std::string key;
    if (keyword != nullptr) {
        if (keyword->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_REPLY_BADKEYWORD, line, column);
        key = ep.textcopy();
    }
    if (data->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_REPLY_BADEXP, line, column);
    std::string text = ep.textcopy();
    // A missing keyword is passed as null, which keeps it distinct from a keyword that evaluates
    // to empty.
    KXS_reply(KXString(text.data(), uint32_t(text.size())), keyword != nullptr ? key.c_str() : nullptr,
              error);
    return ES_NORMAL;
}
