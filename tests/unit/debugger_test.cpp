// Debugger hooks: a small stack whose button runs scripts while a "Debugger" stack, inserted as a
// front script, logs the hook messages it receives ("trace", "traceBreak", "traceError",
// "traceDone", "updateVariable") in the global gLog. Also the message-box output without a user
// interface, captured in a memory stream.

#include "card.h"
#include "control.h"
#include "debugger.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlercall.h"
#include "messagenames.h"
#include "object.h"
#include "osservices.h"
#include "parameter.h"
#include "parentscript.h"
#include "scriptcontext.h"
#include "stack.h"
#include "stream.h"
#include "uidc.h"
#include "variable.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using kxtest::clearglobal;
using kxtest::globaltext;
using kxtest::newcard;
using kxtest::setscript;
using kxtest::TestControl;
using kxtest::text;

// The debugger's script: every hook message is logged with its parameters.
const char *const debuggerscript =
    "on trace pHandler, pLine, pColumn\n"
    "global gLog\n"
    "put \"trace \" & pHandler & \" \" & pLine & \" \" & pColumn & \"|\" after gLog\n"
    "end trace\n"
    "on traceBreak pHandler, pLine, pColumn\n"
    "global gLog\n"
    "put \"break \" & pHandler & \" \" & pLine & \" \" & pColumn & \"|\" after gLog\n"
    "end traceBreak\n"
    "on traceError pHandler, pLine, pColumn, pErrors\n"
    "global gLog, gErrors\n"
    "put \"error \" & pHandler & \" \" & pLine & \" \" & pColumn & \"|\" after gLog\n"
    "put pErrors into gErrors\n"
    "end traceError\n"
    "on updateVariable pLine, pName, pValue\n"
    "global gLog\n"
    "put \"update \" & pLine & \" \" & pName & \" \" & pValue & \"|\" after gLog\n"
    "end updateVariable\n"
    "on traceDone\n"
    "global gLog\n"
    "put \"done|\" after gLog\n"
    "end traceDone\n"
    "on custom\n"
    "return \"from the debugger\"\n"
    "end custom\n";

// The event loop of the tests: the developer at the debugger goes on at once, so that every
// wait for traceReturn ends at its first turn of input.
class GoOnLoop : public KXEventLoop
{
  public:
    bool turn(double, bool, bool, bool &abort) override
    {
        abort = false;
        KXtracereturn = true;
        return true;
    }
};

class DebuggerTest : public kxtest::OwnedTree
{
  protected:
    KXStack *home = nullptr;
    KXStack *debugger = nullptr;
    KXCard *card = nullptr;
    TestControl *button = nullptr;
    KXObjectList *front = nullptr;

    void SetUp() override
    {
        KXtrylock = 0;
        resetdebugger();
        kxtest::openscripting();
        // The engine's loop, deleted when the engine is closed.
        delete KXeventloop;
        KXeventloop = new GoOnLoop;
        home = newstack("Home");
        KXdispatcher->appendstack(home);
        card = newcard(home, "c1");
        button = newcontrol(home, card, "b1");
        debugger = newstack("Debugger");
        KXdispatcher->appendstack(debugger);
        newcard(debugger, "d1");
        KXdefaultstackptr = home;
        setscript(debugger, debuggerscript);
        front = new KXObjectList(debugger);
        front->appendto(KXfrontscripts);
        clearglobal("gLog");
        clearglobal("gErrors");
    }

    void TearDown() override
    {
        front->remove(KXfrontscripts);
        delete front;
        KXfrontscripts = nullptr;
        resetdebugger();
        kxtest::closeengine(true);
        KXerrorlock = 0;
        KXexitall = false;
        KXlockmessages = false;
        kxtest::freeglobals();
        KXscreen = KXU_idledevice();
    }

    static void resetdebugger()
    {
        KXtrace = false;
        KXtracestackptr = nullptr;
        KXtracereturn = true;
        KXtraceabort = false;
        KXtraceuntil = 0xFFFF;
        KXtracedobject = nullptr;
        KXnbreakpoints = 0;
        KXwatchedvars = nullptr;
        KXnwatchedvars = 0;
    }

    void setbreakpoints(const std::vector<KXBreakpoint> &list)
    {
        KXnbreakpoints = (uint16_t)list.size();
        for (size_t i = 0; i < list.size(); i++)
            KXbreakpoints[i] = list[i];
    }
    std::string longid(KXObject *object)
    {
        KXExecPoint ep(object);
        EXPECT_EQ(object->getprop(0, P_LONG_ID, ep, KXString("", 0), false), ES_NORMAL);
        ep.tos();
        return text(ep.getsvalue());
    }
};

// ---- tracing ----

TEST_F(DebuggerTest, TracingSendsTraceBeforeEveryStatementAndTraceDoneAtTheEnd)
{
    setscript(button, "on mouseUp\nput 1 into x\nput 2 into y\nend mouseUp\n");
    KXtracestackptr = home;
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    // The handler's first line and its end line go with column 0.
    EXPECT_EQ(globaltext("gLog"),
              "trace mouseUp 1 0|trace mouseUp 2 1|trace mouseUp 3 1|trace mouseUp 4 0|done|");
    // The handler runner turns tracing off again when the handler that began it ends.
    EXPECT_FALSE(KXtrace);
    EXPECT_EQ(KXtracedobject, button);
    EXPECT_EQ(KXtraceuntil, 0xFFFFu);
}

TEST_F(DebuggerTest, NoTracingOutsideTheTraceStackOrWithoutTraceReturn)
{
    setscript(button, "on mouseUp\nput 1 into x\nend mouseUp\n");
    KXtracestackptr = debugger; // another stack is traced
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(globaltext("gLog"), "");
    KXtracestackptr = home;
    KXtracereturn = false; // a hook is still waiting
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(globaltext("gLog"), "");
}

TEST_F(DebuggerTest, TraceUntilWaitsForTheExecutionContextCountThenTracesEverything)
{
    setscript(button, "on mouseUp\ndoit\nput 3 into z\nend mouseUp\non doit\nput 6 into w\nend doit\n");
    KXtracestackptr = home;
    // Inside doit one call is in progress: the count is 1 there and 0 in mouseUp. After the first
    // "trace" every statement is traced again.
    KXtraceuntil = 1;
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(globaltext("gLog"), "trace doit 5 0|trace doit 6 1|trace doit 7 0|trace mouseUp 3 1|"
                                  "trace mouseUp 4 0|done|");
    EXPECT_EQ(KXtraceuntil, 0xFFFFu);
}

TEST_F(DebuggerTest, TraceUntilNeverReachedSendsNoTraceAndStays)
{
    setscript(button, "on mouseUp\nput 1 into x\nend mouseUp\n");
    KXtracestackptr = home;
    KXtraceuntil = 7;
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    // The handler that began tracing still reports its end.
    EXPECT_EQ(globaltext("gLog"), "done|");
    EXPECT_EQ(KXtraceuntil, 7u);
}

// ---- breakpoints ----

TEST_F(DebuggerTest, BreakpointsSendTraceBreakForEveryMatchingEntry)
{
    setscript(button, "on mouseUp\nput 1 into x\nput 2 into y\nend mouseUp\n");
    struct Case {
        std::vector<KXBreakpoint> list;
        const char *log;
    } cases[] = {
        {{{button, 3}}, "break mouseUp 3 1|"},
        // Two entries on the same object and line: two messages.
        {{{button, 3}, {button, 3}}, "break mouseUp 3 1|break mouseUp 3 1|"},
        {{{button, 2}, {button, 3}}, "break mouseUp 2 1|break mouseUp 3 1|"},
        // Another object's line, and a line without a statement.
        {{{card, 2}, {button, 9}}, ""},
        // The first line of the handler is examined too (column 0).
        {{{button, 1}}, "break mouseUp 1 0|"},
    };
    for (const Case &c : cases) {
        clearglobal("gLog");
        setbreakpoints(c.list);
        EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
        EXPECT_EQ(globaltext("gLog"), c.log) << c.log;
        EXPECT_FALSE(KXtrace);
    }
}

TEST_F(DebuggerTest, BreakpointOnABehaviourTriggersWhenAnotherObjectRunsIt)
{
    TestControl *behaviour = newcontrol(home, card, "beh");
    setscript(behaviour, "on mouseUp\nput 1 into x\nend mouseUp\n");
    KXParentScriptUse *use = KXParentScript::Acquire(button, behaviour->getid(), "Home", nullptr);
    ASSERT_NE(use, nullptr);
    button->setuse(use);
    use->GetParent()->Resolve(behaviour);

    // The button runs the behaviour's handler: its breakpoints are the behaviour's.
    setbreakpoints({{button, 2}});
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(globaltext("gLog"), "");
    setbreakpoints({{behaviour, 2}});
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(globaltext("gLog"), "break mouseUp 2 1|");
}

TEST_F(DebuggerTest, TracingTakesPrecedenceOverBreakpointsForAStatement)
{
    setscript(button, "on mouseUp\nput 1 into x\nend mouseUp\n");
    KXtracestackptr = home;
    setbreakpoints({{button, 2}});
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(globaltext("gLog"), "trace mouseUp 1 0|trace mouseUp 2 1|trace mouseUp 3 0|done|");
}

TEST_F(DebuggerTest, BreakSendsTraceBreakWithoutAnErrorList)
{
    setscript(button, "on mouseUp\nend mouseUp\n");
    KXHandler *h = button->findhandler(HT_MESSAGE, "mouseUp");
    ASSERT_NE(h, nullptr);
    KXExecPoint ep(button, button->gethlist(), h);
    KXB_break(ep, 12, 3);
    EXPECT_EQ(globaltext("gLog"), "break mouseUp 12 3|");
    EXPECT_EQ(KXtracedobject, button);
}

// ---- errors ----

TEST_F(DebuggerTest, TraceErrorSendsTheErrorListAndRaisesTheErrorLock)
{
    setscript(button, "on mouseUp\nput 1 into x\nnoSuchCommandHere\nend mouseUp\n");
    setbreakpoints({{card, 99}}); // the debugger is active, nothing breaks
    testing::internal::CaptureStderr();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_ERROR);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(globaltext("gLog"), "error mouseUp 3 1|");
    std::string errors = globaltext("gErrors");
    EXPECT_NE(("\n" + errors + "\n").find("\n241,3,1\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.substr(errors.rfind('\n') + 1), "353,0,0," + longid(button));
    // The failing structure's own error lines were ignored afterwards: the list is empty.
    EXPECT_EQ(KXerrorlock, 1);
    EXPECT_TRUE(KXeerror->isempty());
}

TEST_F(DebuggerTest, RepeatedErrorStillReachesTheDebugger)
{
    setscript(button, "on mouseUp\nend mouseUp\n");
    KXHandler *h = button->findhandler(HT_MESSAGE, "mouseUp");
    KXExecPoint ep(button, button->gethlist(), h);
    KXB_error(ep, 5, 2, 241);
    KXB_error(ep, 5, 2, 241);
    EXPECT_EQ(globaltext("gLog"), "error mouseUp 5 2|error mouseUp 5 2|");
    EXPECT_EQ(globaltext("gErrors"), "241,5,2\n353,0,0," + longid(button));
    EXPECT_EQ(KXerrorlock, 2);
}

// While tracing, a statement that fails is offered to the debugger ("traceError") and run again
// once the debugger returns, for as long as it fails; here the debugger repairs the value. The
// same holds inside a structure's statement list and in a try's catch and finally sections.
TEST_F(DebuggerTest, TracingRunsAFailedStatementAgainAfterTheDebugger)
{
    setscript(debugger, "on trace\n"
                        "end trace\n"
                        "on traceError pHandler, pLine\n"
                        "global gLog, gN\n"
                        "put \"error \" & pLine & \"|\" after gLog\n"
                        "put 10 into gN\n"
                        "end traceError\n");
    setscript(button, "on mouseUp\n"
                      "global gN, gOut\n"
                      "put \"x\" into gN\n"
                      "repeat 1 times\n"
                      "put gN + 1 into gN\n"
                      "end repeat\n"
                      "put gN into gOut\n"
                      "try\n"
                      "throw \"oops\"\n"
                      "catch e\n"
                      "put \"y\" into gN\n"
                      "put gN + 2 into gN\n"
                      "put \",\" & gN after gOut\n"
                      "finally\n"
                      "put \"z\" into gN\n"
                      "put gN + 3 into gN\n"
                      "put \",\" & gN after gOut\n"
                      "end try\n"
                      "end mouseUp\n");
    clearglobal("gN");
    clearglobal("gOut");
    KXtracestackptr = home;
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(globaltext("gLog"), "error 5|error 12|error 16|");
    EXPECT_EQ(globaltext("gOut"), "11,12,13");
}

// ---- watched variables ----

TEST_F(DebuggerTest, WatchedVariableSendsUpdateVariable)
{
    setscript(button, "on mouseUp\nput 5 into x\nput 1 into x\nput 7 into q\nend mouseUp\n");
    char any[] = "", mouseup[] = "mouseup", other[] = "other", x[] = "x", upperx[] = "X",
         condition[] = "x > 3";
    struct Case {
        KXWatchedVariable watch;
        const char *log;
    } cases[] = {
        {{nullptr, nullptr, x, nullptr}, "update 2 x 5|update 3 x 1|"},
        {{nullptr, any, x, any}, "update 2 x 5|update 3 x 1|"},
        // Names without regard to case; the object and handler the change happens in.
        {{button, mouseup, upperx, any}, "update 2 x 5|update 3 x 1|"},
        {{card, any, x, any}, ""},
        {{nullptr, other, x, any}, ""},
        // The condition is evaluated in the running handler after the change.
        {{nullptr, any, x, condition}, "update 2 x 5|"},
    };
    for (Case &c : cases) {
        clearglobal("gLog");
        KXwatchedvars = &c.watch;
        KXnwatchedvars = 1;
        EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
        EXPECT_EQ(globaltext("gLog"), c.log) << c.log;
    }
}

TEST_F(DebuggerTest, SetvarRecordsTheExecPointWhileTheDebuggerLooks)
{
    setscript(button, "on mouseUp\nend mouseUp\n");
    KXHandler *h = button->findhandler(HT_MESSAGE, "mouseUp");
    KXExecPoint ep(button, button->gethlist(), h);
    ep.setline(8);
    ep.setnvalue(2.5);
    uint16_t before = KXnexecutioncontexts;
    KXB_setvar(ep, KXString("total"));
    EXPECT_EQ(globaltext("gLog"), "update 8 total 2.5|");
    EXPECT_EQ(KXnexecutioncontexts, before);
}

// ---- the wait ----

TEST_F(DebuggerTest, MessageKeepsTheTracedScriptsResultAndSettings)
{
    setscript(button, "on mouseUp\nend mouseUp\n");
    KXresult->value.assign_string(KXString("traced"));
    KXVariable *result = KXresult;
    KXlockmessages = true; // the traced script locked messages: the hook still gets through
    KXExecPoint ep(button);
    KXB_message(ep, "custom", nullptr);
    EXPECT_EQ(KXresult, result);
    EXPECT_EQ(text(KXresult->value.getsvalue()), "traced");
    EXPECT_TRUE(KXlockmessages);
    EXPECT_EQ(KXtracedobject, button);
    EXPECT_EQ(KXtracewindow, nullptr);
    EXPECT_FALSE(KXexitall);
}

TEST_F(DebuggerTest, UnhandledMessageLeavesTheTracedObjectAndTracing)
{
    KXtracestackptr = home;
    KXExecPoint ep(button);
    KXB_message(ep, "nobodyHandlesThis", nullptr);
    EXPECT_EQ(KXtracedobject, nullptr);
    EXPECT_FALSE(KXtrace);
    // Handled: tracing goes on while a trace stack is set.
    KXB_message(ep, "custom", nullptr);
    EXPECT_TRUE(KXtrace);
    EXPECT_EQ(KXtracedobject, button);
}

// An event loop whose turns of input play the debugger: on its second turn the debugger's
// script sets traceReturn, and traceAbort when asked. Each turn handles something, so a wait for
// any event ends with it.
class WaitLoop : public KXEventLoop
{
  public:
    int turns = 0;
    bool abort = false;
    double duration = 0.0;
    bool anyevent = false;
    bool lockedduringwait = true;
    bool turn(double sleep, bool, bool any, bool &aborted) override
    {
        aborted = false;
        duration = sleep;
        anyevent = any;
        lockedduringwait = KXlockmessages;
        if (++turns == 2) {
            KXtraceabort = abort;
            KXtracereturn = true;
        }
        return true;
    }
};

TEST_F(DebuggerTest, HandledMessageWaitsForTraceReturn)
{
    WaitLoop &loop = *new WaitLoop;
    delete KXeventloop;
    KXeventloop = &loop;
    KXtracestackptr = home;
    KXlockmessages = true;
    KXExecPoint ep(button);
    KXB_message(ep, "custom", nullptr);
    EXPECT_EQ(loop.turns, 2);
    EXPECT_EQ(loop.duration, 10.0);
    EXPECT_TRUE(loop.anyevent);
    EXPECT_FALSE(loop.lockedduringwait); // the settings are reset for the debugger's turns
    EXPECT_TRUE(KXlockmessages);         // and put back afterwards
    EXPECT_TRUE(KXtrace);
    EXPECT_FALSE(KXexitall);
    // Not handled: no wait.
    loop.turns = 0;
    KXB_message(ep, "nobodyHandlesThis", nullptr);
    EXPECT_EQ(loop.turns, 0);
}

TEST_F(DebuggerTest, AbortSetDuringTheWaitEndsTheTracedScript)
{
    WaitLoop &loop = *new WaitLoop;
    delete KXeventloop;
    KXeventloop = &loop;
    loop.abort = true;
    KXtracestackptr = home;
    KXExecPoint ep(button);
    KXB_message(ep, "custom", nullptr);
    EXPECT_TRUE(KXexitall);
    EXPECT_FALSE(KXtraceabort);
    EXPECT_FALSE(KXtrace);

    // A traced handler: the abort ends it after the first "trace", quietly.
    KXexitall = false;
    loop.turns = 1;
    setscript(button, "on mouseUp\nput 1 into x\nput 2 into y\nend mouseUp\n");
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(globaltext("gLog"), "trace mouseUp 1 0|");
    EXPECT_TRUE(KXperror->isempty());
    EXPECT_TRUE(KXeerror->isempty());
}

TEST_F(DebuggerTest, ExecutionContextsAreRecordedOnlyWhileThereIsRoom)
{
    setscript(button, "on mouseUp\nend mouseUp\n");
    KXHandler *h = button->findhandler(HT_MESSAGE, "mouseUp");
    KXExecPoint ep(button, button->gethlist(), h);
    uint16_t saved = KXnexecutioncontexts;
    KXnexecutioncontexts = KX_MAX_EXEC_CONTEXTS;
    ep.setline(4);
    KXB_break(ep, 9, 1);
    EXPECT_EQ(KXnexecutioncontexts, KX_MAX_EXEC_CONTEXTS);
    EXPECT_EQ(ep.getline(), 4); // not recorded: the line stays
    KXnexecutioncontexts = saved;
    KXB_break(ep, 9, 1);
    EXPECT_EQ(ep.getline(), 9);
    EXPECT_EQ(KXnexecutioncontexts, saved);
}

// ---- the message box ----

class MessageBoxTest : public ::testing::Test
{
  protected:
    IO_header *saved = nullptr;
    void SetUp() override
    {
        saved = IO_stdout;
        IO_stdout = KXS_fakeopenwrite();
        KXnoui = true;
    }
    void TearDown() override
    {
        KXS_close(IO_stdout);
        IO_stdout = saved;
    }
    std::string written() const
    {
        return IO_stdout->len != 0 ? std::string(IO_stdout->buffer, IO_stdout->len) : "";
    }
};

TEST_F(MessageBoxTest, WithoutUserInterfaceTheValueGoesToStandardOutput)
{
    struct Case {
        std::string value;
        std::string out;
    } cases[] = {
        {"hello", "hello\n"},
        {"ends with a line feed\n", "ends with a line feed\n"},
        {"two\nlines", "two\nlines\n"},
        {"\n", "\n"},
        {"", ""},
        {std::string("a\0b", 3), std::string("a\0b\n", 4)},
    };
    for (const Case &c : cases) {
        KXS_close(IO_stdout);
        IO_stdout = KXS_fakeopenwrite();
        KXExecPoint ep;
        ep.setsvalue(KXString(c.value.data(), (uint32_t)c.value.size()));
        KXB_setmsg(ep);
        EXPECT_EQ(written(), c.out) << c.value;
    }
}

TEST_F(MessageBoxTest, NumbersAreWrittenAsText)
{
    KXExecPoint ep;
    ep.setnvalue(42);
    KXB_setmsg(ep);
    EXPECT_EQ(written(), "42\n");
}

// ---- the message box with a user interface ----

// A user interface on the base screen device, which has no windows: the message-box stack is
// found, opened and raised like any other stack.
class MessageBoxStackTest : public DebuggerTest
{
  protected:
    KXUIDC device;
    KXUIDC *saved = nullptr;

    void SetUp() override
    {
        DebuggerTest::SetUp();
        saved = KXscreen;
        KXscreen = &device;
        KXnoui = false;
        KXmbstackptr = nullptr;
    }
    void TearDown() override
    {
        DebuggerTest::TearDown();
        KXnoui = true;
        KXmbstackptr = nullptr;
        KXscreen = saved;
    }
    void setmsg(const char *value)
    {
        KXExecPoint ep(button);
        ep.setsvalue(KXString(value));
        KXB_setmsg(ep);
    }
    KXStack *messagebox(const char *style)
    {
        KXStack *box = newstack("Message Box");
        KXdispatcher->appendstack(box);
        newcard(box, "m1");
        setscript(box, "on openStack\nglobal gLog\nput \"open|\" after gLog\nend openStack\n");
        if (style != nullptr) {
            KXExecPoint ep(box);
            ep.setsvalue(KXString(style));
            EXPECT_EQ(box->setprop(0, P_STYLE, ep, KXString(), KXString(), false), ES_NORMAL);
        }
        return box;
    }
};

TEST_F(MessageBoxStackTest, TheMessageBoxIsFoundOpenedModelessThenRaised)
{
    setmsg("nowhere");
    EXPECT_EQ(KXmbstackptr, nullptr); // none: nothing happens, and the search is made again

    KXStack *box = messagebox(nullptr);
    setmsg("first");
    EXPECT_EQ(KXmbstackptr, box);
    EXPECT_EQ(box->getmode(), WM_MODELESS);
    EXPECT_EQ(globaltext("gLog"), "open|");
    setmsg("second");
    EXPECT_EQ(box->getmode(), WM_MODELESS);
    EXPECT_EQ(globaltext("gLog"), "open|"); // open in that mode already: raised, not opened again

    // A message box that is deleted is forgotten.
    box->close();
    KXdispatcher->removestack(box);
    delete box;
    EXPECT_EQ(KXmbstackptr, nullptr);
    setmsg("third");
    EXPECT_EQ(KXmbstackptr, nullptr);
}

TEST_F(MessageBoxStackTest, AStyledMessageBoxOpensInItsOwnStyle)
{
    const struct {
        const char *style;
        Window_mode mode;
    } cases[] = {{"palette", WM_PALETTE}, {"modeless", WM_MODELESS}};
    for (const auto &c : cases) {
        KXStack *box = messagebox(c.style);
        setmsg("styled");
        EXPECT_EQ(KXmbstackptr, box) << c.style;
        EXPECT_EQ(box->getmode(), c.mode) << c.style;
        box->close();
        KXdispatcher->removestack(box);
        delete box;
    }
}

} // namespace
