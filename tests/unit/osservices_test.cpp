// Tests of the operating-system services: environment, clock, signals and system information.
#include "execpoint.h"
#include "osservices.h"
#include "stream.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace
{

class Services : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { KXS_init(); }
    // The standard streams' headers that start-up made (the files themselves stay open), so that
    // a repeated run starts afresh without losing them.
    static void TearDownTestSuite()
    {
        for (IO_header **stream : {&IO_stdin, &IO_stdout, &IO_stderr}) {
            delete *stream;
            *stream = nullptr;
        }
    }
};

TEST_F(Services, StandardStreamsExist)
{
    ASSERT_NE(IO_stdout, nullptr);
    EXPECT_EQ(IO_stdout->fptr, stdout);
    EXPECT_EQ(IO_stderr->fptr, stderr);
    EXPECT_EQ(IO_stdin->fptr, stdin);
}

TEST_F(Services, UserSignalsAreCountedNotServed)
{
    KXsiguser1 = 0;
    KXsiguser2 = 0;
    for (int i = 0; i < 3; i++)
        raise(SIGUSR1);
    raise(SIGUSR2);
    EXPECT_EQ(KXsiguser1, 3);
    EXPECT_EQ(KXsiguser2, 1);
    int before = KXtermrequests;
    raise(SIGTERM);
    EXPECT_EQ(KXtermrequests, before + 1);
    raise(SIGPIPE); // ignored: the process goes on
    raise(SIGALRM);
    EXPECT_TRUE(KXalarm);
}

TEST_F(Services, InterruptWithoutUserInterfaceExitsWithOne)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        KXnoui = true;
        raise(SIGINT);
        _exit(7);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(Services, InterruptWithUserInterfaceAbortsTheScript)
{
    KXnoui = false;
    KXabortscript = false;
    raise(SIGINT);
    EXPECT_TRUE(KXabortscript);
    KXabortscript = false;
}

TEST_F(Services, EnvironmentAndErrorNumber)
{
    KXS_setenv("KX_TEST_VAR", "one");
    ASSERT_NE(KXS_getenv("KX_TEST_VAR"), nullptr);
    EXPECT_STREQ(KXS_getenv("KX_TEST_VAR"), "one");
    KXS_setenv("KX_TEST_VAR", "two");
    EXPECT_STREQ(KXS_getenv("KX_TEST_VAR"), "two");
    KXS_unsetenv("KX_TEST_VAR");
    EXPECT_EQ(KXS_getenv("KX_TEST_VAR"), nullptr);
    KXS_seterrno(33);
    EXPECT_EQ(KXS_geterrno(), 33);
    KXS_seterrno(0);
}

TEST_F(Services, SystemInformation)
{
    EXPECT_STREQ(KXS_getprocessor(), "x86");
    const char *v = KXS_getsystemversion();
    ASSERT_NE(v, nullptr);
    int a, b, c;
    EXPECT_EQ(sscanf(v, "%d.%d.%d", &a, &b, &c), 3);
    EXPECT_EQ(KXS_getpid(), uint32_t(getpid()));
    double t = KXS_time();
    EXPECT_EQ(t, curtime);
    EXPECT_GT(t, 1.6e9);
    EXPECT_NE(strchr(KXS_getaddress(), ':'), nullptr);
}

TEST_F(Services, RegistryIsNotSupported)
{
    KXVariable result(KXString("result"));
    KXVariable *saved = KXresult;
    KXresult = &result;
    KXExecPoint ep(nullptr, nullptr, nullptr);
    ep.setsvalue(KXString("HKEY_X", 6));
    KXS_set_registry(ep);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "false");
    KXExecPoint r(nullptr, nullptr, nullptr);
    result.getvalue().fetch(r);
    r.tos();
    EXPECT_EQ(std::string(r.getsvalue().sptr, r.getsvalue().length), "not supported");
    char *type = (char *)1;
    KXS_query_registry(ep, type);
    EXPECT_EQ(type, nullptr);
    EXPECT_EQ(ep.getsvalue().length, 0u);
    KXresult = saved;
}

TEST_F(Services, ModulesLoadByPathAndResolveSymbols)
{
    EXPECT_EQ(KXS_loadmodule("/nonexistent/libnothing.so"), nullptr);
    // A bare library name resolves against the default folder, where it does not exist.
    EXPECT_EQ(KXS_loadmodule("libz.so.1"), nullptr);
    EXPECT_EQ(KXS_resolvemodulesymbol(nullptr, "x"), nullptr);
    const char *libz = "/lib/x86_64-linux-gnu/libz.so.1";
    if (access(libz, R_OK) != 0)
        GTEST_SKIP() << "no zlib at " << libz;
    void *m = KXS_loadmodule(libz);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(KXS_resolvemodulesymbol(m, "zlibVersion"), nullptr);
    EXPECT_EQ(KXS_resolvemodulesymbol(m, "no_such_symbol_here"), nullptr);
    KXS_unloadmodule(m);
}

// ---- termination requests reaching the real engine ----

#ifdef KX_KINETRIX

// The engine run on a script under a pseudo-terminal, so that its standard output is written
// line by line; standard error goes to a pipe of its own.
struct EngineRun {
    pid_t pid = -1;
    int out = -1; // the terminal's master side
    int err = -1;
    bool outdone = false, errdone = false;
    std::string stdoutbytes, stderrbytes;
    std::string scriptpath, dir;

    bool start(const char *script)
    {
        std::string tmpl = ::testing::TempDir() + "kxtermXXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr)
            return false;
        dir = tmpl;
        scriptpath = dir + "/term.kxs";
        FILE *f = fopen(scriptpath.c_str(), "w");
        if (f == nullptr)
            return false;
        fputs(script, f);
        fclose(f);
        int errpipe[2];
        if (pipe(errpipe) != 0)
            return false;
        struct termios raw;
        memset(&raw, 0, sizeof raw);
        cfmakeraw(&raw);
        pid = forkpty(&out, nullptr, &raw, nullptr);
        if (pid < 0)
            return false;
        if (pid == 0) {
            dup2(errpipe[1], 2);
            close(errpipe[0]);
            close(errpipe[1]);
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            execl(KX_KINETRIX, KX_KINETRIX, "term.kxs", (char *)nullptr);
            _exit(127);
        }
        close(errpipe[1]);
        err = errpipe[0];
        return true;
    }

    // Reads what is ready on both outputs within the timeout; false when nothing more will come.
    bool readsome(int timeoutms)
    {
        struct pollfd fds[2] = {{outdone ? -1 : out, POLLIN, 0}, {errdone ? -1 : err, POLLIN, 0}};
        int n = poll(fds, 2, timeoutms);
        if (n <= 0)
            return n == 0;
        bool open = false;
        char buffer[4096];
        int fdsin[2] = {out, err};
        std::string *dest[2] = {&stdoutbytes, &stderrbytes};
        bool done[2] = {outdone, errdone};
        for (int i = 0; i < 2; i++) {
            if (done[i])
                continue;
            if (fds[i].revents == 0) {
                open = true;
                continue;
            }
            ssize_t got = read(fdsin[i], buffer, sizeof buffer);
            if (got > 0) {
                dest[i]->append(buffer, size_t(got));
                open = true;
            } else if (got < 0 && errno == EINTR) {
                open = true;
            } else {
                // End of file, or EIO once the terminal's last user has gone. The terminal stays
                // open until the engine is reaped: closing it would hang the engine up.
                if (i == 1)
                    close(err);
                (i == 0 ? outdone : errdone) = true;
            }
        }
        return open;
    }

    // Waits (a generous bound, not a timing check) until the standard output holds text.
    bool waitfor(const std::string &text)
    {
        for (int i = 0; i < 600 && stdoutbytes.find(text) == std::string::npos; i++)
            if (!readsome(100))
                break;
        return stdoutbytes.find(text) != std::string::npos;
    }

    // Reads both outputs to their end and reaps the engine; false when it did not end.
    bool finish(int &status)
    {
        for (int i = 0; i < 600 && !(outdone && errdone); i++)
            readsome(100);
        for (int i = 0; i < 600; i++) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            usleep(100000);
        }
        return false;
    }

    ~EngineRun()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
        if (err >= 0 && !errdone)
            close(err);
        if (!scriptpath.empty())
            unlink(scriptpath.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }
};

TEST(TerminationRequest, StopsAnEndlessLoopAndIsServedByTheMainLoop)
{
    // The request ends the loop as an exit to top would; the main loop then sends
    // "shutDownRequest". Its handler takes it, so the engine goes on, finds nothing left to run,
    // sends "shutDown" and quits with the exit code unchanged.
    EngineRun run;
    ASSERT_TRUE(run.start("on startUp\n"
                          "  put 0 into n\n"
                          "  put \"started\"\n"
                          "  repeat forever\n"
                          "    put n + 1 into n\n"
                          "  end repeat\n"
                          "  put \"not reached\"\n"
                          "end startUp\n"
                          "on shutDownRequest\n"
                          "  put \"shutDownRequest\"\n"
                          "end shutDownRequest\n"
                          "on shutDown\n"
                          "  put \"shutDown\"\n"
                          "end shutDown\n"));
    ASSERT_TRUE(run.waitfor("started\n")) << run.stdoutbytes << run.stderrbytes;
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(run.finish(status)) << "the engine did not end: " << run.stdoutbytes;
    EXPECT_EQ(run.stdoutbytes, "started\nshutDownRequest\nshutDown\n");
    EXPECT_EQ(run.stderrbytes, "");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminationRequest, NobodyTakingItEndsTheEngineWithTheExitingLine)
{
    // Stopped inside a handler called from the loop; no handler takes the request.
    EngineRun run;
    ASSERT_TRUE(run.start("on startUp\n"
                          "  put 0 into n\n"
                          "  put \"started\"\n"
                          "  repeat forever\n"
                          "    step\n"
                          "  end repeat\n"
                          "end startUp\n"
                          "on step\n"
                          "  put 0 into n\n"
                          "  repeat 10 times\n"
                          "    put n + 1 into n\n"
                          "  end repeat\n"
                          "end step\n"));
    ASSERT_TRUE(run.waitfor("started\n")) << run.stdoutbytes << run.stderrbytes;
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(run.finish(status)) << "the engine did not end: " << run.stdoutbytes;
    EXPECT_EQ(run.stdoutbytes, "started\n");
    EXPECT_EQ(run.stderrbytes, std::string(KX_KINETRIX) + " exiting on signal 15\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

#endif

} // namespace
