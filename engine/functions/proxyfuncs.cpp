// httpProxyForURL: the proxy script's environment and its lookups.

#include "proxyfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "scriptenv.h"
#include "sockets.h"
#include "uidc.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The environment of the last proxy script, shared by every httpProxyForURL; null when none.
KXScriptEnvironment *proxyenvironment = nullptr;

void releaseenvironment()
{
    // Setting the pointer to null afterwards keeps a later call from releasing the same
    // environment twice, and makes eval skip the lookup while there is none.
    if (proxyenvironment != nullptr)
        proxyenvironment->Release();
    proxyenvironment = nullptr;
}

// A new[] text as the malloc'd text the environment frees.
char *environmenttext(char *text)
{
    if (text == nullptr)
        return nullptr;
    // The two sides use different allocators: the original came from new[] and must go back
    // through delete[], while the environment calls free on the copy.
    char *copy = strdup(text);
    delete[] text;
    return copy;
}

// "__dnsResolve": the first IPv4 address of the one host name given.
char *dnsresolve(char **arguments, uint32_t count)
{
    // Any other number of arguments yields null without a lookup.
    return count == 1 ? environmenttext(KXS_dnsresolve(arguments[0])) : nullptr;
}

// "__myIpAddress": this machine's primary IPv4 address.
char *myipaddress(char **, uint32_t count)
{
    return count == 0 ? environmenttext(KXS_hostaddress()) : nullptr;
}

bool evaltext(KXExecPoint &ep, KXExpression *exp, std::string &text)
{
    if (exp->eval(ep) != ES_NORMAL)
        return false;
    // Copied out at once, because the next argument is evaluated into the same exec point.
    text = ep.textcopy();
    return true;
}

} // namespace

KXHTTPProxyForURL::~KXHTTPProxyForURL()
{
    delete url;
    delete host;
    delete script;
}

Parse_stat KXHTTPProxyForURL::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get2or3params(sp, &url, &host, &script) != PS_NORMAL)
        return KXE_parseerror(PE_ALIASREFERENCE_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXHTTPProxyForURL::eval(KXExecPoint &ep)
{
    std::string urltext, hosttext, scripttext;
    // All arguments are evaluated before the shared environment is touched, so a failure here
    // leaves the previous script in force.
    if (!evaltext(ep, url, urltext) || !evaltext(ep, host, hosttext) ||
        (script != nullptr && !evaltext(ep, script, scripttext))) {
        ep.clear();
        return ES_ERROR;
    }
    if (script != nullptr) {
        // The old environment goes before the new script is tried. An empty script, or one that
        // fails to run, therefore leaves none, and calls without a script then return empty until
        // another one succeeds.
        releaseenvironment();
        KXScriptEnvironment *env = nullptr;
        if (!scripttext.empty())
            env = KXscreen->createscriptenvironment("javascript");
        if (env != nullptr) {
            char *ran = nullptr;
            // Both functions are defined before the script runs, so that its top-level code can
            // already call them.
            if (env->Define("__dnsResolve", dnsresolve) && env->Define("__myIpAddress", myipaddress))
                ran = env->Run(scripttext.c_str());
            // A non-null text from Run counts as success; its content is not used. Only then does
            // the static pointer take over the reference, otherwise it is released here.
            if (ran != nullptr) {
                free(ran);
                proxyenvironment = env;
            } else
                env->Release();
        }
    }
    char *value = nullptr;
    if (proxyenvironment != nullptr) {
        const char *arguments[] = {urltext.c_str(), hosttext.c_str()};
        value = proxyenvironment->Call("__FindProxyForURL", arguments, 2);
    }
    // Without an environment, or when the call gives null, the value is the empty string and not
    // an error.
    ep.copysvalue(value != nullptr ? value : "", value != nullptr ? uint32_t(strlen(value)) : 0);
    free(value);
    return ES_NORMAL;
}
