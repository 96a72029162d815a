// The table of child processes, starting programs with pipes, the shell function's runner,
// killing and reaping.
//
// Children are started with posix_spawn (no copy of the engine's memory, so starting is cheap
// however large the engine grows). Every pipe end the engine keeps is close-on-exec, and each
// child gets only its three standard descriptors, so no child holds another child's pipe open.
// The child-exit signal only sets a flag: the table is reaped on the main thread, at every
// search of the table and in the event wait, never inside the signal handler.
#include "processes.h"

#include "charset.h"
#include "error.h"
#include "execpoint.h"
#include "hooks.h"
#include "keywords.h"
#include "kxstring.h"
#include "osservices.h"
#include "paths.h"
#include "scriptcontext.h"
#include "sockets.h"
#include "util.h"
#include "variable.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

// A table entry with the bookkeeping the table keeps for itself.
struct Entry {
    KXProcessNode node;
    bool shell; // the shell function's command: reaped by the shell runner itself
};

std::vector<Entry> &table()
{
    static std::vector<Entry> processes;
    return processes;
}

// Children that have no entry (applications launched without access, processes whose entry
// was dropped before they ended): reaped when they end, so that none stays a zombie.
std::vector<pid_t> &unlisted()
{
    static std::vector<pid_t> pids;
    return pids;
}

const uint16_t MAX_ENTRIES = 65535;

// The UTF-8 form of native (Mac Roman) text of any length.
std::string toutf8(const char *s, size_t n)
{
    if (n == 0)
        return std::string();
    uint32_t units = 0;
    KXU_multibytetounicode(s, uint32_t(n), nullptr, 0, units, LCH_ROMAN);
    std::string u16(units, '\0');
    KXU_multibytetounicode(s, uint32_t(n), u16.data(), units, units, LCH_ROMAN);
    uint32_t length = 0;
    KXU_unicodetomultibyte(u16.data(), units, nullptr, 0, length, LCH_UTF8);
    std::string utf(length, '\0');
    KXU_unicodetomultibyte(u16.data(), units, utf.data(), length, length, LCH_UTF8);
    utf.resize(length);
    return utf;
}

// The words of a command line: split at white space; a word that begins with a double quote
// runs to the next double quote (or the end), without the quotes.
std::vector<std::string> splitwords(const char *command)
{
    std::vector<std::string> words;
    const char *p = command;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            p++;
        if (*p == '\0')
            break;
        const char *start;
        const char *end;
        if (*p == '"') {
            start = ++p;
            while (*p != '\0' && *p != '"')
                p++;
            end = p;
            if (*p == '"')
                p++;
        } else {
            start = p;
            while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f' &&
                   *p != '\v')
                p++;
            end = p;
        }
        words.push_back(toutf8(start, size_t(end - start)));
    }
    return words;
}

void closepipe(int fds[2])
{
    for (int i = 0; i < 2; i++)
        if (fds[i] >= 0) {
            close(fds[i]);
            fds[i] = -1;
        }
}

// The exit status as the table keeps it: the wait status shifted right by 8 bits.
int32_t exitstatus(int status)
{
    return int32_t(unsigned(status) >> 8);
}

// Spawns a program: the descriptors given become its standard input, output and error (-1:
// the null device), nothing else stays open in it. 0 and the child's id, or the error number.
int spawn(const char *path, char *const argv[], bool search, int in, int out, int err, bool newsession,
          pid_t &pid, bool newgroup = false)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    int fds[3] = {in, out, err};
    for (int target = 0; target < 3; target++) {
        if (fds[target] >= 0)
            posix_spawn_file_actions_adddup2(&actions, fds[target], target);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY,
                                             0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child starts with no blocked signals and the default action for every signal the
    // engine catches.
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (newsession)
        flags |= POSIX_SPAWN_SETSID;
    // A process group of its own lets the whole group (a shell and the commands it started)
    // be ended at once.
    if (newgroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
    int rc = search ? posix_spawnp(&pid, path, &actions, &attr, argv, environ)
                    : posix_spawn(&pid, path, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Whether a spawn error means no process could be made (as a failed fork), rather than that
// the program could not be run (as a child whose exec failed).
bool forkfailure(int rc)
{
    return rc == EAGAIN || rc == ENOMEM;
}

void closestreams(KXProcessNode &node)
{
    if (node.ihandle != nullptr)
        KXS_close(node.ihandle);
    if (node.ohandle != nullptr)
        KXS_close(node.ohandle);
}

void addentry(char *name, uint16_t mode, int32_t pid, bool shell)
{
    Entry e;
    e.node = KXProcessNode{name, mode, nullptr, nullptr, pid, {0, 0}, 0, false};
    e.shell = shell;
    table().push_back(e);
}

void reapunlisted()
{
    std::vector<pid_t> &pids = unlisted();
    for (size_t i = pids.size(); i-- > 0;) {
        int status;
        pid_t r = waitpid(pids[i], &status, WNOHANG);
        if (r == pids[i] || (r < 0 && errno == ECHILD))
            pids.erase(pids.begin() + long(i));
    }
}

void shortsleep(double seconds)
{
    struct timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);
}

// Waits for a child for at most the given seconds, in short sleeps; true with its status when
// it was reaped (or is gone).
bool reapwithin(pid_t pid, double seconds, int &status)
{
    status = 0;
    double slept = 0.0;
    double step = 0.001;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno != EINTR) {
            status = 0;
            return true;
        }
        if (slept >= seconds)
            return false;
        shortsleep(step);
        slept += step;
        step = std::min(step * 2, 0.05);
    }
}

// --- the launch of applications ------------------------------------------------------------

// The UTF-8 path of an existing file or folder, or empty.
std::string existingpath(const char *native)
{
    if (native == nullptr || *native == '\0')
        return std::string();
    char *resolved = KXS_resolvepath(native);
    if (resolved == nullptr)
        return std::string();
    std::string utf = toutf8(resolved, strlen(resolved));
    delete[] resolved;
    struct stat st;
    if (stat(utf.c_str(), &st) != 0)
        return std::string();
    return utf;
}

// There is no system launcher that addresses running applications here: an application is a
// program file, started with the document as its argument, in a session of its own and with
// its standard streams on the null device. An application opened with access gets an entry
// with a pseudo id, whose serial number holds the child's real id.
void startlaunch(char *name, char *document, uint16_t mode)
{
    std::string app = existingpath(name);
    bool hasdocument = document != nullptr && *document != '\0';
    std::string doc = hasdocument ? existingpath(document) : std::string();
    delete[] document;
    if (app.empty()) {
        delete[] name;
        KXU_setresult("no such program");
        return;
    }
    if (hasdocument && doc.empty()) {
        delete[] name;
        KXU_setresult("no such document");
        return;
    }
    std::vector<char *> argv;
    argv.push_back(app.data());
    if (hasdocument)
        argv.push_back(doc.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = spawn(app.c_str(), argv.data(), false, -1, -1, -1, true, pid);
    if (mode == MODE_NEITHER) {
        delete[] name;
        if (rc != 0)
            KXS_seterrno(rc);
        else
            unlisted().push_back(pid);
        return;
    }
    if (rc != 0) {
        delete[] name;
        char text[32];
        snprintf(text, sizeof text, "error %d", rc);
        KXU_setresult(text);
        return;
    }
    KXU_setresult(nullptr);
    if (table().size() >= MAX_ENTRIES) {
        delete[] name;
        unlisted().push_back(pid);
        return;
    }
    curpid++;
    addentry(name, MODE_NEITHER, int32_t(curpid), false);
    table().back().node.sn[0] = 1;
    table().back().node.sn[1] = uint32_t(pid);
}

// --- programs with pipes -------------------------------------------------------------------

void startunix(char *name, uint16_t mode)
{
    // The process reads what we write for write, append and update; we read what it writes
    // for read and update.
    bool towrite = mode == MODE_WRITE || mode == MODE_APPEND || mode == MODE_UPDATE;
    bool toread = mode == MODE_READ || mode == MODE_UPDATE;
    int frompipe[2] = {-1, -1};
    int topipe[2] = {-1, -1};
    if (table().size() >= MAX_ENTRIES || (toread && pipe2(frompipe, O_CLOEXEC) != 0) ||
        (towrite && pipe2(topipe, O_CLOEXEC) != 0)) {
        closepipe(frompipe);
        closepipe(topipe);
        delete[] name;
        KXU_setresult("not opened");
        return;
    }
    std::vector<std::string> words = splitwords(name);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = ENOENT;
    if (!words.empty())
        rc = spawn(argv[0], argv.data(), true, topipe[0], frompipe[1], frompipe[1], false, pid);
    if (topipe[0] >= 0)
        close(topipe[0]);
    if (frompipe[1] >= 0)
        close(frompipe[1]);
    addentry(name, mode, 0, false);
    KXProcessNode &node = table().back().node;
    KXS_checkprocesses();
    if (frompipe[0] >= 0) {
        KXS_nodelay(frompipe[0]);
        node.ihandle = KXS_dopen(frompipe[0], "rb");
        if (node.ihandle == nullptr)
            close(frompipe[0]);
    }
    if (topipe[1] >= 0) {
        // Writes that find the pipe full wait for it in the stream layer, so that a child
        // that stops reading cannot block the engine beyond an interrupt.
        KXS_nodelay(topipe[1]);
        node.ohandle = KXS_dopen(topipe[1], "wb");
        if (node.ohandle == nullptr)
            close(topipe[1]);
    }
    if (rc == 0) {
        node.pid = pid;
        KXU_setresult(nullptr);
    } else if (!forkfailure(rc)) {
        // The program could not be run: as a child whose exec failed, it has ended with 255.
        node.retcode = 255;
        KXU_setresult(nullptr);
    } else
        KXU_setresult("not opened");
}

void removeentry(size_t i)
{
    std::vector<Entry> &t = table();
    closestreams(t[i].node);
    delete[] t[i].node.name;
    t.erase(t.begin() + long(i));
}

} // namespace

// ---------------------------------------------------------------------------------------------

uint16_t IO_nprocesses()
{
    return uint16_t(table().size());
}

KXProcessNode &IO_process(uint16_t index)
{
    return table()[index].node;
}

bool IO_findprocess(const char *name, uint16_t &index)
{
    IO_cleanprocesses();
    std::vector<Entry> &t = table();
    for (size_t i = t.size(); i-- > 0;)
        if (name != nullptr ? t[i].node.name != nullptr && strcmp(t[i].node.name, name) == 0
                            : t[i].node.name == nullptr) {
            index = uint16_t(i);
            return true;
        }
    return false;
}

void IO_cleanprocesses()
{
    KXS_checkprocesses();
    std::vector<Entry> &t = table();
    for (size_t i = t.size(); i-- > 0;) {
        KXProcessNode &n = t[i].node;
        if (n.pid == 0 && !t[i].shell && (n.ihandle == nullptr || KXS_eof(n.ihandle)))
            removeentry(i);
    }
}

char *IO_openprocessnames()
{
    std::string names;
    for (const Entry &e : table()) {
        if (!names.empty())
            names += '\n';
        names += e.node.name;
    }
    return KXU_newcopy(names.c_str());
}

char *IO_openprocessids()
{
    std::string ids;
    for (const Entry &e : table()) {
        if (!ids.empty())
            ids += '\n';
        ids += std::to_string(e.node.pid);
    }
    return KXU_newcopy(ids.c_str());
}

void KXS_startprocess(char *name, char *document, uint16_t mode)
{
    size_t n = strlen(name);
    if (document != nullptr || (n > 4 && strcmp(name + n - 4, ".app") == 0)) {
        startlaunch(name, document, mode);
        return;
    }
    startunix(name, mode);
}

void KXS_closeprocess(uint16_t index)
{
    if (index >= table().size())
        return;
    KXProcessNode &node = table()[index].node;
    closestreams(node);
    node.mode = MODE_NEITHER;
}

void IO_forgetprocess(uint16_t index)
{
    if (index >= table().size())
        return;
    KXProcessNode &n = table()[index].node;
    if (n.pid > 0)
        unlisted().push_back(n.sn[0] != 0 ? pid_t(n.sn[1]) : pid_t(n.pid));
    n.pid = 0;
}

void KXS_checkprocesses()
{
    KXchildended = 0;
    for (Entry &e : table()) {
        KXProcessNode &n = e.node;
        if (e.shell || n.pid == 0 || n.pid == -1)
            continue;
        pid_t child = n.sn[0] != 0 ? pid_t(n.sn[1]) : pid_t(n.pid);
        int status = 0;
        pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child || (r < 0 && errno == ECHILD)) {
            // Reading may go on to the pipe's end.
            if (n.ihandle != nullptr && n.ihandle->fptr != nullptr)
                clearerr(n.ihandle->fptr);
            n.pid = 0;
            if (r == child)
                n.retcode = exitstatus(status);
        }
    }
    reapunlisted();
}

void KXS_kill(int32_t pid, int signal)
{
    if (pid == 0)
        return;
    for (Entry &e : table())
        if (e.node.pid == pid && e.node.sn[0] != 0) {
            // A launched application is asked to quit.
            kill(pid_t(e.node.sn[1]), SIGTERM);
            return;
        }
    kill(pid_t(pid), signal);
}

void KXS_killall()
{
    std::vector<Entry> &t = table();
    while (!t.empty()) {
        Entry &e = t.back();
        KXProcessNode &n = e.node;
        bool streams = n.ihandle != nullptr || n.ohandle != nullptr;
        closestreams(n);
        if ((n.pid > 0 && streams) || e.shell) {
            pid_t child = n.sn[0] != 0 ? pid_t(n.sn[1]) : pid_t(n.pid);
            // A shell runs in a group of its own, which goes with it.
            kill(e.shell && child > 0 ? -child : child, SIGKILL);
            int status;
            if (!reapwithin(child, 2.0, status))
                unlisted().push_back(child);
        } else if (n.pid > 0)
            unlisted().push_back(n.sn[0] != 0 ? pid_t(n.sn[1]) : pid_t(n.pid));
        delete[] n.name;
        t.pop_back();
    }
    reapunlisted();
}

void KXS_killchildren()
{
    for (Entry &e : table()) {
        KXProcessNode &n = e.node;
        if (n.pid > 0 && n.sn[0] == 0 && (n.ihandle != nullptr || n.ohandle != nullptr || e.shell))
            kill(e.shell ? -pid_t(n.pid) : pid_t(n.pid), SIGKILL);
    }
}

bool KXS_nodelay(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, (flags & O_APPEND) | O_NONBLOCK) == 0;
}

bool KXS_poll(double seconds, int extrafd)
{
    if (KXchildended)
        KXS_checkprocesses();
    std::vector<pollfd> fds;
    for (int fd : {KXshellfd, KXreadfd, extrafd})
        if (fd >= 0) {
            pollfd p{};
            p.fd = fd;
            p.events = POLLIN;
            fds.push_back(p);
        }
    size_t first = fds.size();
    std::vector<KXSocket *> owners;
    // A socket that queued a message since the last poll ends the wait at once.
    // A resting listener is served again when its rest ends: the wait ends then at the latest.
    double pause = seconds;
    bool posted = IO_socketpollfds(fds, owners, pause);
    if (posted)
        seconds = 0.0;
    else if (pause < seconds)
        seconds = pause;
    int ms = seconds > 0.0 ? int(seconds * 1000.0 + 0.999) : 0;
    int ready = poll(fds.empty() ? nullptr : fds.data(), nfds_t(fds.size()), ms);
    if (ready > 0 && !owners.empty())
        IO_servesockets(fds.data() + first, owners);
    // A child that ended during the wait counts as something handled.
    if (KXchildended) {
        KXS_checkprocesses();
        return true;
    }
    return ready > 0 || posted;
}

namespace
{

// Whether the running script has been asked to stop (interrupt, termination request, or the
// screen device's wait reporting that the engine must stop).
bool interrupted()
{
    if (KXabortscript || KXtermrequests > 0)
        return true;
    return !KXnoui && KXhooks.uiwait(0.0, true);
}

// Ends the shell command: the exit status when it ends within a second (-1 after killing it).
int32_t endshell(pid_t pid, bool kill9)
{
    int status = 0;
    if (!kill9 && reapwithin(pid, 1.0, status))
        return exitstatus(status);
    // The shell's group: the commands it started end with it.
    kill(-pid, SIGKILL);
    if (!reapwithin(pid, 2.0, status))
        unlisted().push_back(pid);
    return -1;
}

void dropshellentry(pid_t pid)
{
    std::vector<Entry> &t = table();
    for (size_t i = t.size(); i-- > 0;)
        if (t[i].shell && t[i].node.pid == pid) {
            removeentry(i);
            return;
        }
}

} // namespace

int KXS_runcmd(KXExecPoint &ep, uint16_t line, uint16_t column)
{
    IO_cleanprocesses();
    KXString command = ep.getsvalue();
    std::string commandtext(command.sptr != nullptr ? command.sptr : "", command.length);
    int topipe[2] = {-1, -1};
    int frompipe[2] = {-1, -1};
    if (table().size() >= MAX_ENTRIES || pipe2(topipe, O_CLOEXEC) != 0 || pipe2(frompipe, O_CLOEXEC) != 0) {
        closepipe(topipe);
        closepipe(frompipe);
        KXE_execerror(EE_SHELL_CANTRUN, line, column, commandtext.c_str());
        return 2;
    }
    const char *program = KXshellcmd != nullptr && *KXshellcmd != '\0' ? KXshellcmd : "/bin/sh";
    std::string shell = toutf8(program, strlen(program));
    char dashs[] = "-s";
    char *argv[] = {shell.data(), dashs, nullptr};
    pid_t pid = 0;
    int rc = spawn(shell.c_str(), argv, false, topipe[0], frompipe[1], frompipe[1], false, pid, true);
    close(topipe[0]);
    close(frompipe[1]);
    topipe[0] = frompipe[1] = -1;
    if (rc != 0 && forkfailure(rc)) {
        closepipe(topipe);
        closepipe(frompipe);
        KXE_execerror(EE_SHELL_CANTRUN, line, column, commandtext.c_str());
        return 2;
    }
    bool running = rc == 0;
    if (running)
        addentry(KXU_newcopy("shell"), MODE_NEITHER, pid, true);

    // Feed the command and read the output together, so that a long command line and a
    // large output cannot block each other.
    std::string input = toutf8(commandtext.data(), commandtext.size());
    input += '\n';
    size_t written = 0;
    KXS_nodelay(topipe[1]);
    KXS_nodelay(frompipe[0]);
    if (!running)
        closepipe(topipe);
    std::string output;
    KXshellfd = frompipe[0];
    bool stopped = false;
    for (;;) {
        struct pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = {frompipe[0], POLLIN, 0};
        if (topipe[1] >= 0)
            fds[n++] = {topipe[1], POLLOUT, 0};
        int ready = poll(fds, n, 50);
        if (ready < 0 && errno != EINTR)
            break;
        if (n == 2 && fds[1].revents != 0) {
            ssize_t w = write(topipe[1], input.data() + written, input.size() - written);
            if (w > 0)
                written += size_t(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(topipe[1]);
                topipe[1] = -1;
            }
        }
        if (fds[0].revents != 0) {
            int waiting = 0;
            if (ioctl(frompipe[0], FIONREAD, &waiting) != 0 || waiting < 0)
                waiting = 0;
            size_t want = size_t(waiting) + 16384;
            size_t old = output.size();
            output.resize(old + want);
            ssize_t got = read(frompipe[0], &output[old], want);
            output.resize(old + (got > 0 ? size_t(got) : 0));
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                break;
            if (got > 0)
                continue;
        }
        if (ready == 0 && interrupted()) {
            stopped = true;
            break;
        }
    }
    KXshellfd = -1;
    closepipe(topipe);
    closepipe(frompipe);

    char *bytes = new char[output.size() + 1];
    if (!output.empty())
        memcpy(bytes, output.data(), output.size());
    ep.grabbuffer(bytes, uint32_t(output.size()));

    if (stopped) {
        if (running) {
            endshell(pid, true);
            dropshellentry(pid);
        }
        // A termination request ends the running handlers as an exit to top: no error.
        if (KXU_terminating())
            return 0;
        KXE_execerror(EE_SHELL_ABORT, line, column);
        return 2;
    }
    int32_t retcode = running ? endshell(pid, false) : 255;
    if (running)
        dropshellentry(pid);
    if (retcode != 0) {
        char text[16];
        snprintf(text, sizeof text, "%d", int(retcode));
        KXU_setresult(text);
    } else
        KXU_setresult(nullptr);
    return 0;
}

std::string KXS_findprogram(const char *name)
{
    const char *path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + '/' + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

int KXS_runchild(const std::vector<std::string> &args, std::string &output, size_t limit,
                 bool (*turn)(void *), void *data)
{
    output.clear();
    if (args.empty())
        return -1;
    int frompipe[2] = {-1, -1};
    if (pipe2(frompipe, O_CLOEXEC) != 0)
        return -1;
    std::vector<char *> argv;
    std::vector<std::string> copies(args);
    for (std::string &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Arguments go to the program as they are: no shell ever reads them.
    int rc = spawn(copies[0].c_str(), argv.data(), false, -1, frompipe[1], -1, false, pid, true);
    close(frompipe[1]);
    frompipe[1] = -1;
    if (rc != 0) {
        closepipe(frompipe);
        return -1;
    }
    KXS_nodelay(frompipe[0]);
    bool stopped = false;
    for (;;) {
        struct pollfd fd = {frompipe[0], POLLIN, 0};
        int ready = poll(&fd, 1, 20);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            char buffer[16384];
            ssize_t got = read(frompipe[0], buffer, sizeof buffer);
            if (got > 0) {
                if (output.size() + size_t(got) > limit) {
                    stopped = true;
                    break;
                }
                output.append(buffer, size_t(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
        // The engine's own events, timers and messages go on while the program runs.
        if (turn != nullptr && turn(data)) {
            stopped = true;
            break;
        }
    }
    closepipe(frompipe);
    if (stopped) {
        kill(-pid, SIGKILL);
        int status = 0;
        if (!reapwithin(pid, 2.0, status))
            unlisted().push_back(pid);
        return -1;
    }
    // The output is closed: the program is ending; wait for it while still serving events.
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno != EINTR)
            return -1;
        if (turn != nullptr && turn(data)) {
            kill(-pid, SIGKILL);
            if (!reapwithin(pid, 2.0, status))
                unlisted().push_back(pid);
            return -1;
        }
        struct timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
    }
}
