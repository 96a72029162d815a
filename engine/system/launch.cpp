// xdg-open for documents and URLs, and the list of loaded extension modules.
#include "launch.h"

#include "osservices.h"
#include "paths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Launchers still running when their wait ran out, reaped at the next launch.
std::vector<pid_t> s_running;

void reap()
{
    for (size_t i = 0; i < s_running.size();) {
        if (waitpid(s_running[i], nullptr, WNOHANG) != 0)
            s_running.erase(s_running.begin() + long(i));
        else
            i++;
    }
}

// The result text for the launcher's exit status: null for success; "no association" when no
// program was found to open the target (status 3); "request failed" for every other failure.
const char *launchresult(int exit)
{
    if (exit == 0)
        return nullptr;
    return exit == 3 ? "no association" : "request failed";
}

// Starts xdg-open with one argument and waits for it, at most about 10 seconds: a launcher
// that hands the target to a running program ends at once.
const char *xdgopen(const std::string &target, std::string &status)
{
    status.clear();
    reap();
    pid_t pid = fork();
    if (pid < 0)
        return "request failed";
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        const char *argv[] = {"xdg-open", target.c_str(), nullptr};
        execvp(argv[0], const_cast<char *const *>(argv));
        _exit(127);
    }
    for (int i = 0; i < 1000; i++) {
        int code = 0;
        pid_t done = waitpid(pid, &code, WNOHANG);
        if (done == pid) {
            int exit = WIFEXITED(code) ? WEXITSTATUS(code) : 128 + WTERMSIG(code);
            status = std::to_string(exit);
            return launchresult(exit);
        }
        if (done < 0 && errno != EINTR)
            return nullptr;
        // KXS_sleep waits whole seconds only: the opener is polled every 10 ms.
        struct timespec tick = {0, 10 * 1000 * 1000};
        nanosleep(&tick, nullptr);
    }
    s_running.push_back(pid);
    return nullptr;
}

} // namespace

const char *KXS_launch_document(const std::string &path, std::string &status)
{
    if (path.empty() || memchr(path.data(), '\0', path.size()) != nullptr)
        return "can't open file";
    char *resolved = KXS_resolvepath(path.c_str());
    if (resolved == nullptr)
        return "can't open file";
    char *utf = path2utf(resolved);
    std::string file = utf;
    delete[] utf;
    struct stat st;
    if (stat(file.c_str(), &st) != 0)
        return "can't open file";
    return xdgopen(file, status);
}

const char *KXS_launch_url(const std::string &url, std::string &status)
{
    if (memchr(url.data(), '\0', url.size()) != nullptr)
        return "can't open file";
    return xdgopen(url, status);
}

// ---------------------------------------------------------------------------------------------
// Extension modules

namespace
{

typedef bool (*Entry)();

struct ExtensionRecord {
    ExtensionRecord *next;
    std::string path; // resolved
    void *module;
    Entry load;
    Entry unload;
};

ExtensionRecord *s_extension_libraries = nullptr;

std::string resolved(const char *path)
{
    char *r = KXS_resolvepath(path);
    if (r == nullptr)
        return path != nullptr ? path : "";
    std::string s = r;
    delete[] r;
    return s;
}

} // namespace

int KXExtension::Load(const char *path)
{
    std::string where = resolved(path);
    for (ExtensionRecord *r = s_extension_libraries; r != nullptr; r = r->next)
        if (r->path == where)
            return 0;
    void *module = KXS_loadmodule(where.c_str());
    if (module == nullptr)
        return 652;
    Entry load = reinterpret_cast<Entry>(KXS_resolvemodulesymbol(module, "Load"));
    Entry unload = reinterpret_cast<Entry>(KXS_resolvemodulesymbol(module, "Unload"));
    if (load == nullptr || unload == nullptr) {
        KXS_unloadmodule(module);
        return 653;
    }
    if (!load()) {
        KXS_unloadmodule(module);
        return 654;
    }
    s_extension_libraries = new ExtensionRecord{s_extension_libraries, where, module, load, unload};
    return 0;
}

int KXExtension::Unload(const char *path)
{
    std::string where = resolved(path);
    for (ExtensionRecord **link = &s_extension_libraries; *link != nullptr; link = &(*link)->next) {
        ExtensionRecord *r = *link;
        if (r->path != where)
            continue;
        if (!r->unload())
            return 655;
        KXS_unloadmodule(r->module);
        *link = r->next;
        delete r;
        return 0;
    }
    return 0;
}
