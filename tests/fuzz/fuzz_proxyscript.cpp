// Proxy auto-configuration scripts through the JavaScript environment. The input up to its first
// NUL is the script; the rest, if any, the URL asked about (its host is taken from it). The
// script runs with the helper functions, then FindProxyForURL is called. The name lookups answer
// from their arguments alone, so no input reaches the network; the time limit is short so that a
// script that never ends costs little.
#include "scriptenv.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// "__dnsResolve": names under .test resolve, others do not.
char *resolve(char **arguments, uint32_t count)
{
    if (count != 1)
        return nullptr;
    size_t n = strlen(arguments[0]);
    return n > 5 && strcmp(arguments[0] + n - 5, ".test") == 0 ? strdup("10.1.2.3") : nullptr;
}

char *myaddress(char **, uint32_t count)
{
    return count == 0 ? strdup("192.168.7.9") : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KXscripttimelimit = 100;
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t cut = input.find('\0');
    std::string script = input.substr(0, cut);
    std::string url = cut == std::string::npos ? "http://www.example.test/index.html" : input.substr(cut + 1);
    url = url.substr(0, url.find('\0'));
    size_t from = url.find("://");
    from = from == std::string::npos ? 0 : from + 3;
    std::string host = url.substr(from, url.find_first_of("/:", from) - from);
    KXScriptEnvironment *env = KXS_newjavascriptenvironment();
    if (env == nullptr)
        return 0;
    if (env->Define("__dnsResolve", resolve) && env->Define("__myIpAddress", myaddress)) {
        char *ran = env->Run(script.c_str());
        if (ran != nullptr) {
            free(ran);
            const char *arguments[] = {url.c_str(), host.c_str()};
            free(env->Call("__FindProxyForURL", arguments, 2));
            free(env->Call("__FindProxyForURL", arguments, 1));
        }
    }
    env->Release();
    return 0;
}
