// Tests of the operating-system services: environment, clock, signals and system information.
#include "execpoint.h"
#include "osservices.h"
#include "stream.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Services : public ::testing::Test {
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

} // namespace
