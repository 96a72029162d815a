// The process table and the shell runner: descriptors and children are never leaked, pipes are
// not inherited by other children, the shell's output, exit status and bounded waits.

#include "execpoint.h"
#include "handler.h"
#include "keywords.h"
#include "kill.h"
#include "osservices.h"
#include "processes.h"
#include "processfuncs.h"
#include "scriptpoint.h"
#include "support/errorlists.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace
{

int openfds()
{
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.')
            count++;
    closedir(dir);
    return count;
}

char *copy(const char *s)
{
    char *c = new char[strlen(s) + 1];
    strcpy(c, s);
    return c;
}

std::string resulttext()
{
    KXString s = KXresult->value.getsvalue();
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

// Cleans the table until it is empty or the seconds pass; true when it emptied.
bool drain(double seconds)
{
    double deadline = KXS_time() + seconds;
    for (;;) {
        IO_cleanprocesses();
        if (IO_nprocesses() == 0)
            return true;
        if (KXS_time() > deadline)
            return false;
        usleep(10000);
    }
}

int32_t findpid(const char *name)
{
    uint16_t index;
    return IO_findprocess(name, index) ? IO_process(index).pid : -1;
}

class ProcessesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        openerrorlists();
        clearerrorlists();
        if (KXresult == nullptr)
            KXresult = new KXVariable(KXString("KXresult", 8));
        // The engine catches SIGPIPE; a test program without the handler must not die of it.
        signal(SIGPIPE, SIG_IGN);
        delete[] KXshellcmd;
        KXshellcmd = copy("/bin/sh");
    }
    void TearDown() override
    {
        KXS_killall();
        EXPECT_EQ(IO_nprocesses(), 0);
    }

    // Runs a shell command; its output.
    std::string shell(const std::string &command, int &status)
    {
        KXExecPoint ep;
        ep.copysvalue(command.data(), uint32_t(command.size()));
        status = KXS_runcmd(ep, 1, 1);
        KXString s = ep.getsvalue();
        return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
    }
};

TEST_F(ProcessesTest, AThousandProcessesLeaveNoDescriptorAndNoChild)
{
    int before = openfds();
    ASSERT_GT(before, 0);
    const struct {
        const char *command;
        uint16_t mode;
    } kinds[] = {{"true", MODE_READ}, {"cat", MODE_UPDATE}, {"cat", MODE_WRITE}, {"echo x", MODE_NEITHER}};
    for (int i = 0; i < 1000; i++) {
        const auto &kind = kinds[i % 4];
        KXS_startprocess(copy(kind.command), nullptr, kind.mode);
        ASSERT_EQ(resulttext(), "") << i;
        // Closing ends the input of cat, which then ends.
        KXS_closeprocess(uint16_t(IO_nprocesses() - 1));
        if (i % 100 == 99)
            IO_cleanprocesses();
    }
    ASSERT_TRUE(drain(10.0));
    EXPECT_EQ(openfds(), before);
    // Every child was reaped: none is left running or as a zombie.
    int status;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessesTest, AChildHoldsNoOtherChildsPipe)
{
    KXS_startprocess(copy("cat"), nullptr, MODE_UPDATE);
    KXS_startprocess(copy("sleep 10"), nullptr, MODE_READ);
    uint16_t index;
    ASSERT_TRUE(IO_findprocess("cat", index));
    KXS_closeprocess(index);
    // cat sees the end of its input only when no other child holds the pipe's write end.
    double deadline = KXS_time() + 5.0;
    while (findpid("cat") != -1 && KXS_time() < deadline)
        usleep(10000);
    EXPECT_EQ(findpid("cat"), -1);
    EXPECT_GT(findpid("sleep 10"), 0);
}

TEST_F(ProcessesTest, AnEndedProcessStaysListedUntilItsOutputIsRead)
{
    KXS_startprocess(copy("printf abc"), nullptr, MODE_READ);
    uint16_t index;
    ASSERT_TRUE(IO_findprocess("printf abc", index));
    double deadline = KXS_time() + 5.0;
    while (IO_process(index).pid != 0 && KXS_time() < deadline) {
        usleep(10000);
        KXS_checkprocesses();
    }
    ASSERT_EQ(IO_process(index).pid, 0);
    ASSERT_TRUE(IO_findprocess("printf abc", index));
    char buffer[16];
    uint32_t count = sizeof buffer;
    KXS_read(buffer, 1, count, IO_process(index).ihandle);
    EXPECT_EQ(std::string(buffer, count), "abc");
    EXPECT_FALSE(IO_findprocess("printf abc", index));
}

TEST_F(ProcessesTest, ProgramsThatCannotRun)
{
    // As a child whose program could not be run: it ended with 255 and wrote nothing.
    KXS_startprocess(copy("/no/such/program"), nullptr, MODE_READ);
    EXPECT_EQ(resulttext(), "");
    uint16_t index;
    ASSERT_TRUE(IO_findprocess("/no/such/program", index));
    EXPECT_EQ(IO_process(index).pid, 0);
    EXPECT_EQ(IO_process(index).retcode, 255);
    KXS_startprocess(copy("   "), nullptr, MODE_WRITE);
    EXPECT_EQ(resulttext(), "");
    // Applications are files that must exist.
    KXS_startprocess(copy("/no/such/Thing.app"), nullptr, MODE_NEITHER);
    EXPECT_EQ(resulttext(), "no such program");
    KXS_startprocess(copy("/bin/true"), copy("/no/such/document"), MODE_NEITHER);
    EXPECT_EQ(resulttext(), "no such document");
}

TEST_F(ProcessesTest, ShellOutputAndExitStatus)
{
    int status;
    EXPECT_EQ(shell("echo hi", status), "hi\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(resulttext(), "");
    EXPECT_EQ(shell("exit 3", status), "");
    EXPECT_EQ(resulttext(), "3");
    EXPECT_EQ(shell("echo out; echo err >&2", status), "out\nerr\n");
    EXPECT_EQ(resulttext(), "");
    // The command runs as written: its quotes and substitutions are the shell's.
    EXPECT_EQ(shell("printf '%s' \"$(echo a   b)\" 'c\"d'", status), "a bc\"d");
    EXPECT_EQ(IO_nprocesses(), 0);
}

TEST_F(ProcessesTest, ShellWithLargeInputAndOutput)
{
    // A command line longer than a pipe holds, whose output is larger than a pipe holds too:
    // neither side may wait for the other.
    std::string command = "cat <<'END'\n";
    std::string line(99, 'x');
    for (int i = 0; i < 5000; i++)
        command += line + "\n";
    command += "END\nhead -c 1000000 /dev/zero | tr '\\0' y";
    int status;
    std::string out = shell(command, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(out.size(), 500000u + 1000000u);
    EXPECT_EQ(out.substr(0, 100), line + "\n");
    EXPECT_EQ(out.back(), 'y');
}

TEST_F(ProcessesTest, ShellWaitsForTheEndForAboutOneSecond)
{
    // The command closes its output and runs on: it is killed, and the status is -1.
    int before = openfds();
    double start = KXS_time();
    int status;
    EXPECT_EQ(shell("exec >&- 2>&-; sleep 30", status), "");
    double took = KXS_time() - start;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(resulttext(), "-1");
    EXPECT_LT(took, 10.0);
    EXPECT_EQ(IO_nprocesses(), 0);
    EXPECT_EQ(openfds(), before);
}

TEST_F(ProcessesTest, ShellProgramThatCannotRun)
{
    delete[] KXshellcmd;
    KXshellcmd = copy("/no/such/shell");
    int status;
    EXPECT_EQ(shell("echo hi", status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(resulttext(), "255");
}

TEST_F(ProcessesTest, AnApplicationGetsAPseudoIdAndIsAskedToQuit)
{
    // An application is a program file; opened with access it is listed under a pseudo id.
    const char *tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kxlaunchXXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::string app = folder + "/Runner.app";
    FILE *f = fopen(app.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("#!/bin/sh\nexec sleep 30\n", f);
    fclose(f);
    chmod(app.c_str(), 0755);

    uint32_t last = curpid;
    KXS_startprocess(copy(app.c_str()), nullptr, MODE_READ);
    EXPECT_EQ(resulttext(), "");
    uint16_t index;
    ASSERT_TRUE(IO_findprocess(app.c_str(), index));
    KXProcessNode &node = IO_process(index);
    EXPECT_EQ(node.mode, MODE_NEITHER);
    EXPECT_EQ(node.pid, int32_t(last + 1));
    EXPECT_GT(uint32_t(node.pid), 0x20000000u);
    EXPECT_EQ(node.ihandle, nullptr);
    // Asked to quit, it ends and is reaped.
    KXS_kill(node.pid, 9);
    double deadline = KXS_time() + 5.0;
    while (IO_findprocess(app.c_str(), index) && KXS_time() < deadline)
        usleep(10000);
    EXPECT_FALSE(IO_findprocess(app.c_str(), index));
    unlink(app.c_str());
    rmdir(folder.c_str());
}

TEST_F(ProcessesTest, KillAllEndsChildrenWithPipes)
{
    KXS_startprocess(copy("sleep 30"), nullptr, MODE_READ);
    KXS_startprocess(copy("cat"), nullptr, MODE_WRITE);
    int32_t sleeper = findpid("sleep 30");
    ASSERT_GT(sleeper, 0);
    KXS_killall();
    EXPECT_EQ(IO_nprocesses(), 0);
    // Reaped: the id is no longer a child of ours.
    int status;
    EXPECT_EQ(waitpid(sleeper, &status, WNOHANG), -1);
}

// Compiles one statement or function call: the code of the last parse error, or "ok".
template <class S> std::string compile(const char *line)
{
    KXperror->clear();
    std::string script(line);
    KXHandler handler(HT_MESSAGE);
    KXScriptPoint sp(nullptr, nullptr, script.c_str());
    sp.sethandler(&handler);
    Symbol_type type;
    sp.next(type);
    S s;
    Parse_stat stat;
    if constexpr (std::is_base_of_v<KXStatement, S>)
        stat = s.parse(sp);
    else
        stat = s.parse(sp, false);
    if (stat == PS_NORMAL)
        return "ok";
    // The statement's own code comes after the entries of the expression parser.
    std::string codes = errorcodes(KXperror);
    return codes.substr(codes.rfind(' ') + 1);
}

TEST_F(ProcessesTest, KillAndShellParseErrors)
{
    const struct {
        const char *line;
        const char *code;
    } kills[] = {
        {"kill", "211"},
        {"kill 9", "211"},
        {"kill 9 file f", "211"},
        {"kill process", "210"},
        {"kill 9 process", "210"},
        {"kill process p", "ok"},
        {"kill -9 process p", "ok"},
        {"kill xfsz process 1234", "ok"},
    };
    for (const auto &c : kills)
        EXPECT_EQ(compile<KXKill>(c.line), c.code) << c.line;
    EXPECT_EQ(compile<KXShell>("shell()"), "377");
    EXPECT_EQ(compile<KXShell>("shell(\"a\", \"b\")"), "377");
    EXPECT_EQ(compile<KXShell>("shell(\"ls\")"), "ok");
}

} // namespace
