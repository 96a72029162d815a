// load, unload, post and launch. The URL forms only deliver their messages: a script library
// answers them and leaves its answer in the URL result and the result.

#include "urlcommands.h"

#include "chunkterms.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "keywords.h"
#include "launch.h"
#include "messagenames.h"
#include "object.h"
#include "parameter.h"
#include "processes.h"
#include "scriptpoint.h"
#include "startup.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

KXParameter *textparam(const std::string &text, KXExecPoint &ep)
{
    KXParameter *p = new KXParameter;
    KXExecPoint tep(ep);
    tep.setsvalue(KXString(text.data(), uint32_t(text.size())));
    p->set_argument(tep);
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// load

KXLoad::~KXLoad()
{
    delete url;
    delete message;
}

Parse_stat KXLoad::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_EXTENSION) == PS_NORMAL)
        extension = true;
    else
        sp.skip_token(SP_FACTOR, TT_CHUNK, CT_URL);
    if (sp.parseexp(false, true, &url) != PS_NORMAL)
        return KXE_parseerror(PE_LOAD_BADURLEXP, sp);
    if (!extension && sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        sp.skip_token(SP_SUGAR, TT_CHUNK);
        if (sp.parseexp(false, true, &message) != PS_NORMAL)
            return KXE_parseerror(PE_LOAD_BADMESSAGEEXP, sp);
    }
    return PS_NORMAL;
}

Exec_stat KXLoad::exec(KXExecPoint &ep)
{
    if (extension) {
        // Native code never loads while file access is off.
        if (KXnofiles)
            return KXE_execerror(EE_OPEN_NOPERM, line, column);
        if (url->eval(ep) != ES_NORMAL)
            return ES_ERROR;
        std::string path = ep.textcopy();
        return KXExtension::Load(path.c_str()) == 0 ? ES_NORMAL : ES_ERROR;
    }
    std::string mess;
    if (message != nullptr) {
        if (message->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_LOAD_BADMESSAGEEXP, line, column);
        mess = ep.textcopy();
    }
    if (url->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_LOAD_BADURLEXP, line, column);
    std::string where = ep.textcopy();
    KXObject *target = ep.getobject();
    if (target != nullptr) {
        KXParameter *params = textparam(where, ep);
        params->next = textparam(mess, ep);
        target->message(KXM_load_url, params, true, true, false);
        KXParameter::deletelist(params);
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// unload

KXUnload::~KXUnload()
{
    delete url;
}

Parse_stat KXUnload::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_EXTENSION) == PS_NORMAL)
        extension = true;
    else
        sp.skip_token(SP_FACTOR, TT_CHUNK, CT_URL);
    if (sp.parseexp(false, true, &url) != PS_NORMAL)
        return KXE_parseerror(PE_UNLOAD_BADURLEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXUnload::exec(KXExecPoint &ep)
{
    if (extension) {
        if (url->eval(ep) != ES_NORMAL)
            return ES_ERROR;
        std::string path = ep.textcopy();
        return KXExtension::Unload(path.c_str()) == 0 ? ES_NORMAL : ES_ERROR;
    }
    if (url->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_UNLOAD_BADURLEXP, line, column);
    std::string where = ep.textcopy();
    KXObject *target = ep.getobject();
    if (target != nullptr) {
        KXParameter *params = textparam(where, ep);
        target->message(KXM_unload_url, params, false, true, false);
        KXParameter::deletelist(params);
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// post

KXPost::~KXPost()
{
    delete source;
    delete dest;
    delete it;
}

Parse_stat KXPost::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &source) != PS_NORMAL)
        return KXE_parseerror(PE_POST_BADSOURCEEXP, sp);
    if (sp.skip_token(SP_FACTOR, TT_TO) != PS_NORMAL)
        return KXE_parseerror(PE_POST_NOTO, sp);
    sp.skip_token(SP_FACTOR, TT_CHUNK, CT_URL);
    if (sp.parseexp(false, true, &dest) != PS_NORMAL)
        return KXE_parseerror(PE_POST_BADDESTEXP, sp);
    return getit(sp, it);
}

Exec_stat KXPost::exec(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_POST_BADSOURCEEXP, line, column);
    KXParameter *params = new KXParameter;
    params->set_argument(ep);
    KXExecPoint uep(ep);
    if (dest->eval(uep) != ES_NORMAL) {
        KXParameter::deletelist(params);
        return KXE_execerror(EE_POST_BADDESTEXP, line, column);
    }
    params->next = textparam(uep.textcopy(), ep);
    KXObject *target = ep.getobject();
    if (target != nullptr)
        target->message(KXM_post_url, params, false, true, false);
    KXParameter::deletelist(params);
    if (KXurlresult != nullptr)
        KXurlresult->value.fetch(ep);
    else
        ep.clear();
    if (it->set(ep) != ES_NORMAL)
        return ES_ERROR;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// launch

KXLaunch::~KXLaunch()
{
    delete doc;
    delete app;
}

Parse_stat KXLaunch::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    bool document = false;
    if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_URL) == PS_NORMAL)
        url = true;
    else if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_DOCUMENT) == PS_NORMAL)
        document = true;
    KXExpression *first = nullptr;
    if (sp.parseexp(false, true, &first) != PS_NORMAL) {
        delete first; // what the failed parse built so far
        return KXE_parseerror(PE_LAUNCH_BADAPPEXP, sp);
    }
    if (url || document) {
        doc = first;
        return PS_NORMAL;
    }
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        doc = first;
        if (sp.parseexp(false, true, &app) != PS_NORMAL)
            return KXE_parseerror(PE_LAUNCH_BADAPPEXP, sp);
    } else {
        app = first;
    }
    return PS_NORMAL;
}

namespace
{

// Every byte that is not an ASCII letter or digit or one of the characters a URL may hold
// becomes "%" and two upper-case hexadecimal digits.
std::string encodeurl(const std::string &text)
{
    static const char keep[] = "$-_.+!*'%(),;/?:@&=#";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != '\0' && strchr(keep, c) != nullptr)) {
            out += char(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

Exec_stat KXLaunch::exec(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_OPEN_NOPERM, line, column);
    std::string application, document;
    if (app != nullptr) {
        if (app->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_LAUNCH_BADAPPEXP, line, column);
        application = ep.textcopy();
    }
    if (doc != nullptr) {
        if (doc->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_LAUNCH_BADAPPEXP, line, column);
        document = ep.textcopy();
    }
    if (app != nullptr) {
        uint16_t index = 0;
        if (IO_findprocess(application.c_str(), index)) {
            KXU_setresult("process is already open");
            return ES_NORMAL;
        }
        // The service reports failures only; success leaves the result empty.
        KXU_setresult(nullptr);
        KXS_startprocess(KXU_newcopy(application), KXU_newcopy(document), MODE_NEITHER);
        return ES_NORMAL;
    }
    std::string status;
    const char *error =
        url ? KXS_launch_url(encodeurl(document), status) : KXS_launch_document(document, status);
    KXU_setresult(error);
    return ES_NORMAL;
}
