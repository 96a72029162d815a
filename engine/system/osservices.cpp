// Operating-system services: start-up, signals, environment, clock, system information.
#include "osservices.h"

#include "charset.h"
#include "execpoint.h"
#include "kxstring.h"
#include "paths.h"
#include "processes.h"
#include "stream.h"
#include "variable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{

void install(int sig, int flags)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handle_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | flags;
    sigaction(sig, &action, nullptr);
}

// The system's version as numbers, read once from the kernel's release text.
bool systemversion(int &major, int &minor, int &fix)
{
    struct utsname u;
    if (uname(&u) != 0)
        return false;
    major = minor = fix = 0;
    return sscanf(u.release, "%d.%d.%d", &major, &minor, &fix) >= 1;
}

// Writes a text to standard error with the async-signal-safe write.
void signalsafe_report(int sig)
{
    char line[512];
    const char *program = KXcmd != nullptr ? KXcmd : "kinetrix";
    int n = snprintf(line, sizeof line, "%s exiting on signal %d\n", program, sig);
    if (n > 0)
        (void)!write(2, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

} // namespace

void KXS_init()
{
    IO_stdin = new IO_header;
    IO_stdin->fptr = stdin;
    IO_stdout = new IO_header;
    IO_stdout->fptr = stdout;
    IO_stderr = new IO_header;
    IO_stderr->fptr = stderr;

    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGFPE})
        install(sig, 0);
    install(SIGCHLD, SA_NOCLDSTOP);
    for (int sig : {SIGSEGV, SIGILL, SIGBUS})
        install(sig, SA_RESETHAND);
    // A write past the file-size limit fails (EFBIG) like a full disk, and the operation reports
    // it, instead of the process dying part-way through a file.
    signal(SIGXFSZ, SIG_IGN);

    // The case tables follow the native encoding, never the process locale.
    KXU_initcasetables();
    KXinfinity = HUGE_VAL;

    int major, minor, fix;
    if (systemversion(major, minor, fix)) {
        KXmajorosversion = uint32_t(((major & 0xF) << 12) | ((minor & 0xF) << 8) | ((fix & 0xF) << 4));
        KXSsystem7 = false;
        KXaqua = false;
        KXhashiview = false;
    }

    // The program path arrives in UTF-8; the engine keeps it in the native encoding.
    if (KXcmd != nullptr) {
        uint32_t len = uint32_t(strlen(KXcmd));
        uint32_t units = 0;
        KXU_multibytetounicode(KXcmd, len, nullptr, 0, units, LCH_UTF8);
        std::string u16(units, '\0');
        KXU_multibytetounicode(KXcmd, len, u16.data(), units, units, LCH_UTF8);
        uint32_t native = 0;
        KXU_unicodetomultibyte(u16.data(), units, nullptr, 0, native, LCH_ROMAN);
        char *converted = new char[native + 1];
        KXU_unicodetomultibyte(u16.data(), units, converted, native, native, LCH_ROMAN);
        converted[native] = '\0';
        delete[] KXcmd;
        KXcmd = converted;
    }

    delete[] KXshellcmd;
    KXshellcmd = new char[sizeof "/bin/sh"];
    strcpy(KXshellcmd, "/bin/sh");

    if (!KXnoui) {
        setvbuf(stdout, nullptr, _IOLBF, 0);
        setvbuf(stderr, nullptr, _IOLBF, 0);
    }
}

void KXS_shutdown()
{
    delete[] KXhttpproxy;
    KXhttpproxy = nullptr;
}

void handle_signal(int sig)
{
    switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGABRT:
        if (KXnoui) {
            // Children in process groups of their own (shells) miss the terminal's signal.
            KXS_killchildren();
            _exit(1);
        }
        KXabortscript = true;
        break;
    case SIGILL:
    case SIGBUS:
    case SIGSEGV:
        signalsafe_report(sig);
        KXS_killchildren();
        break;
    case SIGFPE:
        errno = EDOM;
        break;
    case SIGALRM:
        KXalarm = 1;
        break;
    case SIGTERM:
        KXtermrequests = KXtermrequests + 1;
        break;
    case SIGCHLD:
        // Finished children are reaped on the main thread (the table's searches and the event
        // wait), which this flag wakes.
        KXchildended = 1;
        break;
    case SIGUSR1:
        KXsiguser1 = uint16_t(KXsiguser1 + 1);
        break;
    case SIGUSR2:
        KXsiguser2 = uint16_t(KXsiguser2 + 1);
        break;
    default:
        break;
    }
}

const char *KXS_getenv(const char *name)
{
    return getenv(name);
}

void KXS_setenv(const char *name, const char *value)
{
    setenv(name, value, 1);
}

void KXS_unsetenv(const char *name)
{
    unsetenv(name);
}

void KXS_seterrno(int value)
{
    errno = value;
}

int KXS_geterrno()
{
    return errno;
}

double KXS_time()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    curtime = double(tv.tv_sec) + double(tv.tv_usec) / 1000000.0;
    return curtime;
}

void KXS_sleep(double seconds)
{
    // Whole seconds only, clamped to the 32-bit range, waited as ticks of 1/60 second.
    if (!(seconds > 0))
        return;
    if (seconds > 4294967295.0)
        seconds = 4294967295.0;
    uint64_t ticks = uint64_t(std::floor(seconds)) * 60;
    struct timespec ts;
    ts.tv_sec = time_t(ticks / 60);
    ts.tv_nsec = long((ticks % 60) * (1000000000L / 60));
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR && !KXabortscript) {
    }
}

void KXS_alarm(double) {}

void KXS_reset_time() {}

uint32_t KXS_getpid()
{
    return uint32_t(getpid());
}

const char *KXS_getaddress()
{
    static std::string address;
    struct utsname u;
    const char *node = uname(&u) == 0 ? u.nodename : "";
    address = std::string(node) + ":" + (KXcmd != nullptr ? KXcmd : "");
    return address.c_str();
}

const char *KXS_getaddress_wrap()
{
    return KXS_getaddress();
}

const char *KXS_getmachine()
{
    static char machine[256];
    struct utsname u;
    if (uname(&u) != 0)
        return "unknown";
    snprintf(machine, sizeof machine, "%s", u.machine);
    return machine;
}

const char *KXS_getprocessor()
{
    // "x86" on every x86 machine (32 or 64 bits), else the machine name the kernel gives.
    static char processor[256];
    struct utsname u;
    if (uname(&u) != 0)
        return "x86";
    const char *m = u.machine;
    bool x86 = strcmp(m, "x86_64") == 0 || strcmp(m, "amd64") == 0 || strcmp(m, "x86") == 0 ||
               (m[0] == 'i' && m[1] >= '3' && m[1] <= '6' && strcmp(m + 2, "86") == 0);
    if (x86)
        return "x86";
    snprintf(processor, sizeof processor, "%s", m);
    return processor;
}

uint64_t KXS_getfreememory()
{
    // What the kernel says could be handed out without swapping (free memory plus the caches it
    // can drop); the free pages alone when that line is missing.
    FILE *f = fopen("/proc/meminfo", "r");
    if (f != nullptr) {
        char line[256];
        unsigned long long kb = 0;
        bool found = false;
        while (fgets(line, sizeof line, f) != nullptr) {
            if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                found = true;
                break;
            }
        }
        fclose(f);
        if (found)
            return uint64_t(kb) * 1024u;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages < 0 || size < 0)
        return 0;
    return uint64_t(pages) * uint64_t(size);
}

void KXS_alternatelanguages(KXExecPoint &ep)
{
    // No other scripting language is installed beside the engine's own.
    ep.clear();
}

const char *KXS_getsystemversion()
{
    static char version[64];
    int major, minor, fix;
    if (!systemversion(major, minor, fix))
        return nullptr;
    snprintf(version, sizeof version, "%d.%d.%d", major, minor, fix);
    return version;
}

namespace
{

void notsupported(KXExecPoint &ep, bool falsevalue)
{
    static const char text[] = "not supported";
    if (KXresult != nullptr)
        KXresult->getvalue().assign_string(KXString(text, sizeof text - 1));
    if (falsevalue)
        ep.setsvalue(KXString("false", 5));
    else
        ep.clear();
}

} // namespace

void KXS_query_registry(KXExecPoint &ep, char *&type)
{
    type = nullptr;
    notsupported(ep, false);
}

void KXS_set_registry(KXExecPoint &ep)
{
    notsupported(ep, true);
}

void KXS_delete_registry(KXExecPoint &ep)
{
    notsupported(ep, true);
}

void KXS_list_registry(KXExecPoint &ep)
{
    notsupported(ep, true);
}

void *KXS_loadmodule(const char *path)
{
    char *resolved = KXS_resolvepath(path);
    if (resolved == nullptr)
        return nullptr;
    char *utf = path2utf(resolved);
    void *module = dlopen(utf, RTLD_NOW | RTLD_LOCAL);
    delete[] utf;
    return module;
}

void KXS_unloadmodule(void *module)
{
    if (module != nullptr)
        dlclose(module);
}

void *KXS_resolvemodulesymbol(void *module, const char *name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    return dlsym(module, name);
}
