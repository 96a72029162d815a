// The event loop and the base screen device: the pending-message queue (order, ties, ids, re-armed timers,
// cancelling, passes without dispatching, nested waits), user signals and termination requests,
// the wait, moving objects, geometry texts, the beep sound and the headless answers.

#include "card.h"
#include "context.h"
#include "device.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "messagenames.h"
#include "nullbackend.h"
#include "object.h"
#include "osservices.h"
#include "parameter.h"
#include "pixmap.h"
#include "scriptcontext.h"
#include "sharedstring.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "support/screendevice.h"
#include "transferdata.h"
#include "uidc.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> gLog;

std::string text(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

char *newname(const char *s)
{
    char *c = new char[strlen(s) + 1];
    strcpy(c, s);
    return c;
}

// "label:message" with ":param" for every parameter.
std::string describe(const std::string &label, const char *mess, KXParameter *params)
{
    std::string entry = label + ":" + (mess != nullptr ? mess : "");
    for (KXParameter *p = params; p != nullptr; p = p->next) {
        KXExecPoint ep;
        p->eval_argument(ep);
        ep.tos();
        entry += ":" + text(ep.getsvalue());
    }
    return entry;
}

// An object that records the timers fired at it and the messages it receives, and answers its
// label as its long id.
class Recorder : public KXObject
{
  public:
    std::string label;
    std::function<void(const char *)> onfire;
    int redraws = 0;

    explicit Recorder(const char *l, KXObject *owner = nullptr) : label(l) { parent = owner; }

    void timer(const char *mess, KXParameter *params) override
    {
        gLog.push_back(describe(label, mess, params));
        if (onfire)
            onfire(mess);
    }
    Exec_stat handle(Handler_type, const char *mess, KXParameter *params, bool, bool) override
    {
        gLog.push_back("msg " + describe(label, mess, params));
        return ES_NORMAL;
    }
    Exec_stat getprop(uint32_t, Properties which, KXExecPoint &ep, const KXString &, bool) override
    {
        if (which != P_LONG_ID)
            return ES_ERROR;
        ep.copysvalue(label.data(), uint32_t(label.size()));
        return ES_NORMAL;
    }
    void redrawme(const KXRectangle &, bool) override { redraws++; }
};

// A card whose message handling answers a chosen status per message.
class TestCard : public KXCard
{
  public:
    Exec_stat requeststatus = ES_NOT_HANDLED;
    bool requestpasses = false;

    Exec_stat handle(Handler_type, const char *mess, KXParameter *params, bool, bool) override
    {
        gLog.push_back(describe("card", mess, params));
        if (strcmp(mess, KXM_shut_down_request) == 0) {
            if (requestpasses)
                KXHandler::gotpass = true;
            return requeststatus;
        }
        return ES_NORMAL;
    }
};

// A device on a 1024 by 768 screen with two displays side by side.
class WideScreen : public kxtest::ScreenDevice
{
  public:
    WideScreen()
    {
        memory->facts.width = 1024;
        memory->facts.height = 768;
        memory->facts.viewports = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};
        memory->facts.workareas = {{0, 20, 1024, 748}, {1024, 0, 800, 600}};
        show();
    }
    void removedisplays()
    {
        memory->facts.viewports.clear();
        memory->facts.workareas.clear();
        show();
    }
};

class UIDCTest : public ::testing::Test
{
  protected:
    KXUIDC *screen = nullptr;
    KXEventLoop *loop = nullptr;
    KXObject owner; // gives recorders a parent so that they accept messages

    void SetUp() override
    {
        gLog.clear();
        screen = new KXUIDC;
        KXscreen = screen;
        loop = new KXEventLoop;
        KXeventloop = loop;
        KXresult = new KXVariable(KXString("result"));
        KXquit = false;
        KXretcode = 0;
        KXsiguser1 = 0;
        KXsiguser2 = 0;
        KXtermrequests = 0;
        KXlockmessages = false;
        KXlockmoves = false;
        KXexitall = false;
        KXidleRate = 200;
        KXmovespeed = 200;
        KXsyncrate = 9;
        KXdefaultstackptr = nullptr;
    }
    void TearDown() override
    {
        delete screen;
        KXscreen = KXU_idledevice();
        delete loop;
        KXeventloop = nullptr;
        delete KXresult;
        KXresult = nullptr;
        KXquit = false;
        KXlockmessages = false;
        KXlockmoves = false;
        KXdefaultstackptr = nullptr;
    }

    std::string result() { return text(KXresult->value.getsvalue()); }

    // One pass of the queue at "now" (a time far enough ahead that everything queued in the
    // past is due).
    bool pass(bool dispatch, double now)
    {
        double cur = now;
        double event = now + 100.0;
        return loop->handlepending(cur, event, dispatch);
    }

    // Passes until one fires nothing: a pass fires at most as many entries as remain queued.
    int drain(bool dispatch, double now)
    {
        int passes = 0;
        while (pass(dispatch, now) && passes < 100)
            passes++;
        return passes;
    }

    std::string pending()
    {
        KXExecPoint ep;
        loop->listmessages(ep);
        return text(ep.getsvalue());
    }
};

// ---- order, ties and ids ----

TEST_F(UIDCTest, EntryDueFirstFiresFirstAndTiesKeepQueueOrder)
{
    Recorder a("a"), b("b"), c("c"), d("d");
    double now = KXS_time();
    screen->addmessage(&a, newname("third"), now - 1.0, nullptr);
    screen->addmessage(&b, newname("first"), now - 3.0, nullptr);
    screen->addmessage(&c, newname("second"), now - 2.0, nullptr);
    screen->addmessage(&d, newname("fourth"), now - 1.0, nullptr); // ties with "third", queued later
    EXPECT_TRUE(pass(true, now));
    EXPECT_EQ(gLog, (std::vector<std::string>{"b:first", "c:second"}));
    drain(true, now);
    EXPECT_EQ(gLog, (std::vector<std::string>{"b:first", "c:second", "a:third", "d:fourth"}));
    EXPECT_EQ(loop->getnmessages(), 0);
}

TEST_F(UIDCTest, EntryNotYetDueStaysAndSetsTheWakeTime)
{
    Recorder a("a");
    double now = KXS_time();
    screen->addmessage(&a, newname("later"), now + 5.0, nullptr);
    double cur = now;
    double event = now + 50.0;
    EXPECT_FALSE(loop->handlepending(cur, event, true));
    EXPECT_TRUE(gLog.empty());
    EXPECT_DOUBLE_EQ(event, now + 5.0);
    // A wake time earlier than the entry is kept.
    event = now + 1.0;
    loop->handlepending(cur, event, true);
    EXPECT_DOUBLE_EQ(event, now + 1.0);
}

TEST_F(UIDCTest, IdsCountFromOneIntoTheResultAndCancelRemovesOnce)
{
    Recorder a("a"), b("b");
    screen->addmessage(&a, newname("one"), 1234.5, nullptr);
    EXPECT_EQ(result(), "1");
    screen->addmessage(&b, newname("two"), 1234.25, nullptr);
    EXPECT_EQ(result(), "2");
    loop->addtimer(&a, KXM_internal, 100); // timers are never listed
    EXPECT_EQ(pending(), "1,1234.5,one,a\n2,1234.25,two,b");
    loop->cancelmessageid(1);
    EXPECT_EQ(pending(), "2,1234.25,two,b");
    loop->cancelmessageid(1);
    loop->cancelmessageid(99);
    EXPECT_EQ(loop->getnmessages(), 2);
    // Ids are not reused.
    screen->addmessage(&a, newname("three"), 1234.0, nullptr);
    EXPECT_EQ(result(), "3");
}

TEST_F(UIDCTest, EmptyQueueListsNothing)
{
    EXPECT_EQ(pending(), "");
}

TEST_F(UIDCTest, DelayedMessageCarriesItsTextParameters)
{
    Recorder a("a"), b("b"), c("c");
    screen->delaymessage(&a, newname("none"));
    screen->delaymessage(&b, newname("one"), newname("p1"));
    screen->delaymessage(&c, newname("two"), newname("p1"), newname("p2"));
    EXPECT_GE(drain(true, KXS_time() + 1.0), 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:none", "b:one:p1", "c:two:p1:p2"}));
}

// A long queue with many ties, cancels by id before and during firing, and messages queued by
// handlers: every entry fired is the live one due first, the one queued first among equals.
// The queue grows, closes up its fired entries and finds the next entry through its heaps.
TEST_F(UIDCTest, LongQueueAlwaysFiresTheEntryDueFirstThenQueuedFirst)
{
    struct Model {
        double due;
        uint32_t id;
        std::string name;
        bool live;
    };
    std::vector<Model> model; // in order of queueing
    Recorder a("a");
    double base = KXS_time() - 1000.0;
    auto queue = [&](const std::string &name, double due) {
        screen->addmessage(&a, newname(name.c_str()), due, nullptr);
        model.push_back({due, uint32_t(std::stoul(result())), name, true});
    };
    auto cancel = [&](uint32_t id) {
        loop->cancelmessageid(id);
        for (Model &m : model)
            if (m.id == id)
                m.live = false;
    };
    for (int i = 0; i < 3000; i++)
        queue("m" + std::to_string(i), base + double((i * 7919) % 50));
    for (uint32_t id = 1; id <= 3000; id += 3)
        cancel(id);

    std::string ids;
    for (const Model &m : model)
        if (m.live)
            ids += (ids.empty() ? "" : ",") + std::to_string(m.id);
    std::string listed;
    std::string lines = pending();
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        listed += (listed.empty() ? "" : ",") + lines.substr(at, lines.find(',', at) - at);
        at = end + 1;
    }
    EXPECT_EQ(listed, ids);

    int fired = 0;
    int outoforder = 0;
    a.onfire = [&](const char *mess) {
        fired++;
        const Model *first = nullptr;
        for (const Model &m : model)
            if (m.live && (first == nullptr || m.due < first->due))
                first = &m;
        if (first == nullptr || first->name != mess)
            outoforder++;
        for (Model &m : model)
            if (m.live && m.name == mess)
                m.live = false;
        std::string name(mess);
        if (name == "m4") // due at base + 26: m5, due at base + 45, never fires
            cancel(6);
        if (name == "m7") // ties with entries queued before them, and among themselves
            for (int i = 0; i < 100; i++)
                queue("late" + std::to_string(i), base + 1.0 + i % 2);
        if (fired % 500 == 0)
            queue("again" + std::to_string(fired), base);
    };
    drain(true, base + 100.0);
    EXPECT_EQ(outoforder, 0);
    int live = 0;
    for (const Model &m : model)
        live += m.live ? 1 : 0;
    EXPECT_EQ(live, 0);
    EXPECT_EQ(fired, 2000 - 1 + 100 + 4);
    EXPECT_EQ(loop->getnmessages(), 0);
    EXPECT_EQ(pending(), "");
}

// ---- timers ----

TEST_F(UIDCTest, ArmedTimerIsRearmedInPlaceNotDuplicated)
{
    Recorder a("a"), b("b");
    loop->addtimer(&a, KXM_internal, 1000);
    loop->addtimer(&b, KXM_internal, 1000);
    ASSERT_EQ(loop->getnmessages(), 2);
    double before = loop->getmessages()[0].time;
    loop->addtimer(&a, KXM_internal, 5000); // later
    ASSERT_EQ(loop->getnmessages(), 2);
    EXPECT_EQ(loop->getmessages()[0].object, &a); // keeps its place
    EXPECT_GT(loop->getmessages()[0].time, before + 3.0);
    loop->addtimer(&a, KXM_internal, 0); // earlier
    ASSERT_EQ(loop->getnmessages(), 2);
    EXPECT_LT(loop->getmessages()[0].time, before);
    EXPECT_EQ(loop->getmessages()[0].id, 0u);
    // The same name in another buffer is another timer.
    char othername[] = "internal";
    loop->addtimer(&a, othername, 0);
    EXPECT_EQ(loop->getnmessages(), 3);
}

// Re-arming leaves the earlier due times behind: a timer re-armed many more times than the queue
// has entries fires once, at the time it was armed last, and the other timer keeps its own.
TEST_F(UIDCTest, TimerRearmedManyTimesFiresOnceAtItsLastTime)
{
    Recorder a("a"), b("b");
    loop->addtimer(&b, KXM_internal, 60000);
    for (int i = 0; i < 10000; i++)
        loop->addtimer(&a, KXM_internal, uint16_t(i % 2 == 0 ? 0 : 60000));
    loop->addtimer(&a, KXM_internal, 60000);
    ASSERT_EQ(loop->getnmessages(), 2);
    drain(true, KXS_time() + 1.0);
    EXPECT_TRUE(gLog.empty());
    loop->addtimer(&a, KXM_internal, 0);
    drain(true, KXS_time() + 1.0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:internal"}));
    ASSERT_EQ(loop->getnmessages(), 1);
    EXPECT_EQ(loop->getmessages()[0].object, &b);
}

TEST_F(UIDCTest, CancelByObjectAndName)
{
    Recorder a("a"), b("b");
    loop->addtimer(&a, KXM_internal, 100);
    loop->addtimer(&a, KXM_internal2, 100);
    loop->addtimer(&b, KXM_internal, 100);
    screen->addmessage(&a, newname("m"), 1.0, nullptr);
    loop->cancelmessageobject(&a, KXM_internal);
    ASSERT_EQ(loop->getnmessages(), 3);
    EXPECT_EQ(loop->getmessages()[0].message, KXM_internal2);
    loop->cancelmessageobject(&a, nullptr);
    ASSERT_EQ(loop->getnmessages(), 1);
    EXPECT_EQ(loop->getmessages()[0].object, &b);
}

TEST_F(UIDCTest, WithoutDispatchOnlyEngineTimersFireAndIdleWaits)
{
    Recorder a("a"), b("b"), c("c");
    double now = KXS_time() + 1.0;
    screen->addmessage(&a, newname("sent"), now - 2.0, nullptr);
    loop->addtimer(&b, KXM_idle, 0);
    loop->addtimer(&c, KXM_internal, 0);
    EXPECT_TRUE(pass(false, now));
    EXPECT_EQ(gLog, (std::vector<std::string>{"c:internal"}));
    ASSERT_EQ(loop->getnmessages(), 2);
    // The idle timer was pushed back by the idle rate from the pass's time.
    const KXPendingMessage *idle = &loop->getmessages()[1];
    EXPECT_EQ(idle->message, KXM_idle);
    EXPECT_NEAR(idle->time, now + 0.2, 1e-9);
    // A dispatching pass fires the sent message and, once due, the idle timer.
    gLog.clear();
    drain(true, now + 1.0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:sent", "b:idle"}));
}

// ---- firing inside handlers ----

TEST_F(UIDCTest, NestedWaitNeverFiresTheRunningEntryTwice)
{
    Recorder a("a"), b("b");
    double now = KXS_time();
    a.onfire = [&](const char *) {
        gLog.push_back("a nests");
        EXPECT_FALSE(KXscreen->wait(0.0, true, false));
        gLog.push_back("a returns");
    };
    screen->addmessage(&a, newname("outer"), now - 2.0, nullptr);
    screen->addmessage(&b, newname("inner"), now - 1.0, nullptr);
    pass(true, now);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:outer", "a nests", "b:inner", "a returns"}));
    EXPECT_EQ(loop->getnmessages(), 0);
}

TEST_F(UIDCTest, HandlerMayRearmItsOwnTimer)
{
    Recorder a("a");
    a.onfire = [&](const char *mess) { KXeventloop->addtimer(&a, mess, 60000); };
    loop->addtimer(&a, KXM_internal, 0);
    pass(true, KXS_time() + 1.0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:internal"}));
    ASSERT_EQ(loop->getnmessages(), 1);
    EXPECT_EQ(loop->getmessages()[0].message, KXM_internal);
    EXPECT_GT(loop->getmessages()[0].time, KXS_time() + 50.0);
}

TEST_F(UIDCTest, MessageQueuedByAHandlerRunsAfterItReturns)
{
    Recorder a("a"), b("b");
    a.onfire = [&](const char *) {
        KXscreen->delaymessage(&b, newname("now"));
        gLog.push_back("a done");
    };
    screen->addmessage(&a, newname("first"), KXS_time() - 1.0, nullptr);
    pass(true, KXS_time());
    // One pass fires at most as many entries as the queue held.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:first", "a done"}));
    pass(true, KXS_time() + 1.0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:first", "a done", "b:now"}));
}

// ---- the wait ----

TEST_F(UIDCTest, WaitFiresDueEntriesAndReturnsOnAnEvent)
{
    Recorder a("a");
    screen->addmessage(&a, newname("soon"), KXS_time() + 0.02, nullptr);
    EXPECT_FALSE(screen->wait(30.0, true, true));
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:soon"}));
}

TEST_F(UIDCTest, WaitWithNegativeDurationMakesOnePass)
{
    Recorder a("a");
    screen->addmessage(&a, newname("due"), KXS_time() - 1.0, nullptr);
    screen->addmessage(&a, newname("later"), KXS_time() + 60.0, nullptr);
    EXPECT_FALSE(screen->wait(-5.0, true, false));
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:due"}));
}

TEST_F(UIDCTest, WaitWithoutDispatchKeepsSentMessages)
{
    Recorder a("a");
    screen->addmessage(&a, newname("sent"), KXS_time() - 1.0, nullptr);
    EXPECT_FALSE(screen->wait(0.02, false, false));
    EXPECT_TRUE(gLog.empty());
    EXPECT_FALSE(screen->wait(0.0, true, false));
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:sent"}));
}

TEST_F(UIDCTest, QuitEndsEveryNestedWait)
{
    Recorder a("a");
    bool inner = false;
    a.onfire = [&](const char *) {
        KXquit = true;
        inner = KXscreen->wait(10.0, true, false);
    };
    screen->addmessage(&a, newname("quit"), KXS_time() - 1.0, nullptr);
    EXPECT_TRUE(screen->wait(10.0, true, false));
    EXPECT_TRUE(inner);
}

// ---- user signals and termination requests ----

class SignalTest : public UIDCTest
{
  protected:
    KXStack *stack = nullptr;
    TestCard *card = nullptr;
    KXObject root;

    void SetUp() override
    {
        UIDCTest::SetUp();
        stack = new KXStack;
        stack->setparent(&root);
        card = new TestCard;
        stack->appendcard(card);
        KXdefaultstackptr = stack;
    }
    void TearDown() override
    {
        KXdefaultstackptr = nullptr;
        delete stack;
        UIDCTest::TearDown();
    }
};

TEST_F(SignalTest, EachCountedSignalBecomesOneMessage)
{
    KXsiguser2 = 1;
    KXsiguser1 = 3;
    loop->siguser();
    EXPECT_EQ(gLog,
              (std::vector<std::string>{"card:signal:1", "card:signal:1", "card:signal:1", "card:signal:2"}));
    EXPECT_EQ(KXsiguser1, 0);
    EXPECT_EQ(KXsiguser2, 0);
}

TEST_F(SignalTest, WaitDeliversSignals)
{
    KXsiguser1 = 1;
    EXPECT_FALSE(screen->wait(0.0, true, false));
    EXPECT_EQ(gLog, (std::vector<std::string>{"card:signal:1"}));
}

TEST_F(SignalTest, RealSignalIsCountedAndDelivered)
{
    struct sigaction sa = {}, old = {};
    sa.sa_handler = handle_signal;
    sigaction(SIGUSR2, &sa, &old);
    raise(SIGUSR2);
    raise(SIGUSR2);
    sigaction(SIGUSR2, &old, nullptr);
    loop->siguser();
    EXPECT_EQ(gLog, (std::vector<std::string>{"card:signal:2", "card:signal:2"}));
}

TEST_F(SignalTest, HandledTerminationRequestKeepsRunning)
{
    card->requeststatus = ES_NORMAL;
    KXtermrequests = 1;
    EXPECT_FALSE(screen->wait(0.0, true, false));
    EXPECT_EQ(gLog, (std::vector<std::string>{"card:shutDownRequest"}));
    EXPECT_FALSE(KXquit);
    EXPECT_EQ(KXtermrequests, 0);
}

TEST_F(SignalTest, PassedTerminationRequestShutsDown)
{
    // A handler that passes: the path reports the pass.
    for (Exec_stat status : {ES_PASS, ES_NOT_HANDLED}) {
        gLog.clear();
        KXquit = false;
        card->requeststatus = status;
        card->requestpasses = true;
        KXtermrequests = 1;
        EXPECT_TRUE(screen->wait(0.0, true, false));
        EXPECT_EQ(gLog, (std::vector<std::string>{"card:shutDownRequest", "card:shutDown"}));
        EXPECT_TRUE(KXquit);
        EXPECT_EQ(KXretcode, 0);
    }
}

TEST_F(SignalTest, UntakenTerminationRequestExitsWithCodeOne)
{
    char program[] = "kinetrix";
    char *oldcmd = KXcmd;
    KXcmd = program;
    card->requeststatus = ES_NOT_HANDLED;
    KXtermrequests = 1;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(screen->wait(0.0, true, false));
    std::string err = testing::internal::GetCapturedStderr();
    KXcmd = oldcmd;
    EXPECT_EQ(err, "kinetrix exiting on signal 15\n");
    EXPECT_EQ(gLog, (std::vector<std::string>{"card:shutDownRequest"}));
    EXPECT_TRUE(KXquit);
    EXPECT_EQ(KXretcode, 1);
}

// ---- moving objects ----

class MoveTest : public UIDCTest
{
  protected:
    Recorder *obj = nullptr;
    void SetUp() override
    {
        UIDCTest::SetUp();
        obj = new Recorder("mover", &owner);
        KXRectangle r = {0, 0, 40, 20};
        obj->setrect(r);
    }
    void TearDown() override
    {
        loop->stopmove(obj, false);
        delete obj;
        UIDCTest::TearDown();
    }
    static KXPoint *path(std::initializer_list<KXPoint> pts)
    {
        KXPoint *p = new KXPoint[pts.size()];
        size_t i = 0;
        for (const KXPoint &q : pts)
            p[i++] = q;
        return p;
    }
    void step(double at)
    {
        double cur = at;
        double event = at + 100.0;
        loop->handlemoves(cur, event);
    }
};

TEST_F(MoveTest, MoveAtTheStartSpeedTakesItsLengthOverTheSpeed)
{
    double duration = 0.0;
    // The move takes its start time from the clock somewhere between before and after: on a
    // busy machine the two can lie far apart, so the position halfway is bounded by both.
    double before = KXS_time();
    loop->addmove(obj, path({{100, 100}, {300, 100}}), 2, duration, false);
    double start = KXS_time();
    EXPECT_DOUBLE_EQ(duration, 1.0);
    EXPECT_EQ(obj->getrect().x, 80);
    EXPECT_EQ(obj->getrect().y, 90);
    EXPECT_EQ(obj->redraws, 1);
    step(start + 0.5);
    EXPECT_GE(obj->getrect().x, 178);
    EXPECT_LE(obj->getrect().x, 181 + 200.0 * (start - before));
    EXPECT_EQ(obj->getrect().y, 90);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(KXeventloop->ismoving(), true);
    step(start + 1.5);
    EXPECT_EQ(obj->getrect().x, 280);
    EXPECT_EQ(obj->getrect().y, 90);
    EXPECT_FALSE(loop->ismoving());
    EXPECT_EQ(gLog, (std::vector<std::string>{"msg mover:moveStopped"}));
}

TEST_F(MoveTest, GivenTimeSetsTheSpeedAndOverdueMoveEndsInOnePass)
{
    double duration = 4.0;
    double start = KXS_time();
    loop->addmove(obj, path({{20, 10}, {120, 10}, {120, 110}}), 3, duration, false);
    EXPECT_DOUBLE_EQ(duration, 4.0);
    step(start + 10.0);
    EXPECT_EQ(obj->getrect().x, 100);
    EXPECT_EQ(obj->getrect().y, 100);
    EXPECT_FALSE(loop->ismoving());
    EXPECT_EQ(gLog, (std::vector<std::string>{"msg mover:moveStopped"}));
}

TEST_F(MoveTest, PassWakesAtTheSyncRate)
{
    double duration = 0.0;
    loop->addmove(obj, path({{100, 100}, {300, 100}}), 2, duration, true);
    double now = KXS_time();
    double cur = now;
    double event = now + 60.0;
    loop->handlepending(cur, event, true);
    EXPECT_NEAR(event, cur + 0.009, 1e-6);
}

TEST_F(MoveTest, WaitedMoveEndsSilentlyAndStopCanFinishIt)
{
    double duration = 0.0;
    loop->addmove(obj, path({{100, 100}, {300, 100}}), 2, duration, true);
    loop->stopmove(obj, true);
    EXPECT_EQ(obj->getrect().x, 280);
    EXPECT_FALSE(loop->ismoving());
    duration = 0.0;
    double start = KXS_time();
    loop->addmove(obj, path({{100, 100}, {300, 100}}), 2, duration, true);
    step(start + 2.0);
    EXPECT_FALSE(loop->ismoving());
    EXPECT_TRUE(gLog.empty());
}

TEST_F(MoveTest, SecondMoveReplacesTheFirstWithoutMessage)
{
    double duration = 0.0;
    loop->addmove(obj, path({{100, 100}, {300, 100}}), 2, duration, false);
    duration = 0.0;
    loop->addmove(obj, path({{0, 0}, {0, 50}}), 2, duration, false);
    KXExecPoint ep;
    loop->listmoves(ep);
    EXPECT_EQ(text(ep.getsvalue()), "mover");
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(obj->getrect().x, -20);
    EXPECT_EQ(obj->getrect().y, -10);
}

TEST_F(MoveTest, CoincidingPointsEndAtTheFirstPass)
{
    double duration = 0.0;
    double start = KXS_time();
    loop->addmove(obj, path({{50, 50}, {50, 50}, {50, 50}}), 3, duration, false);
    EXPECT_DOUBLE_EQ(duration, 0.0);
    step(start);
    EXPECT_FALSE(loop->ismoving());
    EXPECT_EQ(gLog, (std::vector<std::string>{"msg mover:moveStopped"}));
}

TEST_F(MoveTest, LockedMovesResumeWhereTheyStood)
{
    double duration = 0.0;
    double start = KXS_time();
    loop->addmove(obj, path({{100, 100}, {300, 100}}), 2, duration, false);
    KXlockmoves = true;
    step(start + 0.5);
    step(start + 1.5);
    EXPECT_EQ(obj->getrect().x, 80);
    KXlockmoves = false;
    // One second was spent locked: half a second of the move has passed (a little less when
    // the move started after `start`, on a busy machine), never the second spent locked.
    step(start + 1.5);
    EXPECT_GE(obj->getrect().x, 150);
    EXPECT_LE(obj->getrect().x, 181);
    EXPECT_TRUE(loop->ismoving());
}

TEST_F(MoveTest, LockedMessagesQueueMoveStopped)
{
    double duration = 0.0;
    double start = KXS_time();
    loop->addmove(obj, path({{100, 100}, {300, 100}}), 2, duration, false);
    KXlockmessages = true;
    step(start + 2.0);
    EXPECT_TRUE(gLog.empty());
    std::string list = pending();
    EXPECT_EQ(list.substr(0, 2), "1,");
    EXPECT_NE(list.find(",moveStopped,mover"), std::string::npos);
    KXlockmessages = false;
    pass(true, KXS_time() + 1.0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"mover:moveStopped"}));
}

TEST_F(MoveTest, PathOfOnePointMovesNothing)
{
    double duration = 3.0;
    loop->addmove(obj, path({{100, 100}}), 1, duration, false);
    EXPECT_FALSE(loop->ismoving());
    EXPECT_EQ(obj->getrect().x, 0);
}

// ---- geometry texts ----

struct GeometryCase {
    const char *text;
    bool ok;
    KXRectangle expected; // from the start rectangle 5,6 50x40
};

TEST(UIDCGeometry, PositionTable)
{
    const GeometryCase cases[] = {
        {"=200x100+10-20", true, {10, 648, 200, 100}},
        {"200x100+10+20", true, {10, 20, 200, 100}},
        {"200x100a", false, {5, 6, 200, 100}},
        {"x100", true, {5, 6, 50, 100}},
        {"X100", false, {5, 6, 50, 40}},
        {"200X100", true, {5, 6, 200, 100}},
        {"200", true, {5, 6, 200, 40}},
        {"+7+8", true, {7, 8, 50, 40}},
        {"=-10+20", true, {964, 20, 50, 40}},
        {"-0-0", true, {974, 728, 50, 40}},
        {"100x50-10", true, {914, 6, 100, 50}},
        {"200x100++", true, {0, 6, 200, 100}},
        {"200x100+", false, {5, 6, 200, 100}},
        {"200x", false, {5, 6, 200, 40}},
        {"=", false, {5, 6, 50, 40}},
        {"", false, {5, 6, 50, 40}},
        {"+1+2+3", false, {1, 2, 50, 40}},
        {" 200", false, {5, 6, 50, 40}},
    };
    WideScreen screen;
    for (const GeometryCase &c : cases) {
        KXRectangle r = {5, 6, 50, 40};
        EXPECT_EQ(screen.position(c.text, r), c.ok) << c.text;
        EXPECT_EQ(r.x, c.expected.x) << c.text;
        EXPECT_EQ(r.y, c.expected.y) << c.text;
        EXPECT_EQ(r.width, c.expected.width) << c.text;
        EXPECT_EQ(r.height, c.expected.height) << c.text;
    }
    KXRectangle r = {5, 6, 50, 40};
    EXPECT_FALSE(screen.position(nullptr, r));
}

// ---- displays, beep sound and the headless answers ----

TEST(UIDCDisplays, NearestDisplayByAreaThenByCentre)
{
    WideScreen screen;
    // Mostly on the second screen.
    const KXDisplay *d = screen.getnearestdisplay({1000, 100, 200, 100});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->index, 1u);
    // Mostly on the first.
    d = screen.getnearestdisplay({900, 100, 200, 100});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->index, 0u);
    // Outside both: the nearest centre.
    d = screen.getnearestdisplay({3000, 300, 10, 10});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->index, 1u);
    d = screen.getnearestdisplay({-3000, 300, 10, 10});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->index, 0u);
    screen.removedisplays();
    EXPECT_EQ(screen.getnearestdisplay({0, 0, 10, 10}), nullptr);
    KXUIDC bare;
    EXPECT_EQ(bare.getnearestdisplay({0, 0, 10, 10}), nullptr);
}

TEST(UIDCBeep, BeepSoundAcceptsTheTwoWordsInAnyCase)
{
    KXUIDC screen;
    EXPECT_STREQ(screen.getbeepsound(), "system");
    EXPECT_TRUE(screen.setbeepsound("Internal"));
    EXPECT_STREQ(screen.getbeepsound(), "internal");
    for (const char *bad : {"loud", "", "internals", static_cast<const char *>(nullptr)}) {
        EXPECT_FALSE(screen.setbeepsound(bad));
        EXPECT_STREQ(screen.getbeepsound(), "internal");
    }
    EXPECT_TRUE(screen.setbeepsound("SYSTEM"));
    EXPECT_STREQ(screen.getbeepsound(), "system");
}

// The answers of a device without a user interface: the base device's, and those of the device
// over the backend without a display that a run with -ui has (KXU_newnouidevice).
void expectheadless(KXUIDC &screen)
{
    EXPECT_EQ(screen.getwidth(), 1);
    EXPECT_EQ(screen.getheight(), 1);
    EXPECT_EQ(screen.getwidthmm(), 1);
    EXPECT_EQ(screen.getmaxpoints(), 1);
    EXPECT_EQ(screen.getvclass(), 1);
    EXPECT_EQ(screen.getdepth(), 0);
    EXPECT_EQ(screen.getpad(), 32);
    EXPECT_TRUE(screen.open());
    EXPECT_TRUE(screen.close(false));
    EXPECT_STREQ(screen.getdisplayname(), "");
    for (int f = 0; f <= 5; f++)
        EXPECT_FALSE(screen.hasfeature(KXPlatformFeature(f)));
    KXRectangle r = {1, 2, 3, 4};
    EXPECT_TRUE(screen.getwindowgeometry(nullptr, r));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 32);
    EXPECT_EQ(r.height, 32);
    EXPECT_EQ(screen.createcontext(nullptr, false, false), nullptr);
    // Pixmaps and memory contexts are real, in memory.
    KXContext *memory = screen.creatememorycontext(10, 10, false, false);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->getdepth(), 32);
    screen.freecontext(memory);
    drawable *pixmap = screen.createpixmap(10, 12, 8, false);
    ASSERT_NE(pixmap, nullptr);
    KXSurface *surface = KXG_pixmap_surface(pixmap);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 10u);
    EXPECT_EQ(surface->height, 12u);
    EXPECT_EQ(surface->depth, 32);
    screen.freepixmap(pixmap);
    EXPECT_EQ(pixmap, nullptr);
    EXPECT_EQ(screen.dtouint4(nullptr), 1u);
    KXWindowptr d = nullptr;
    EXPECT_TRUE(screen.uint4towindow(7, d));
    EXPECT_NE(d, nullptr);
    bool abort = true;
    EXPECT_FALSE(screen.getmouse(0, abort));
    EXPECT_FALSE(abort);
    int16_t mx = 11, my = 12;
    screen.querymouse(mx, my);
    EXPECT_EQ(mx, 11);
    EXPECT_EQ(my, 12);
    EXPECT_EQ(screen.querymods(), 0);
    // The clipboard is a store inside the process: the engine owns it, nothing is published
    // yet (an empty pasteboard), and a missing pasteboard is refused.
    EXPECT_TRUE(screen.ownsclipboard());
    EXPECT_FALSE(screen.setclipboard(nullptr));
    KXPasteboard *clip = screen.getclipboard();
    ASSERT_NE(clip, nullptr);
    const KXTransferType *types = nullptr;
    uint32_t ntypes = 7;
    EXPECT_TRUE(clip->Query(types, ntypes));
    EXPECT_EQ(ntypes, 0u);
    clip->Release();
    EXPECT_EQ(screen.dodragdrop(nullptr, 7, nullptr, nullptr), 0u);
    // No input can come, no events wait, no key is held and the held modifiers stay as the drag
    // command left them.
    EXPECT_FALSE(screen.inputpossible());
    EXPECT_FALSE(screen.istripleclick());
    abort = true;
    EXPECT_FALSE(screen.getmouseclick(1, abort));
    EXPECT_FALSE(abort);
    KXmodifierstate = 5;
    KXExecPoint keys;
    screen.getkeysdown(keys);
    EXPECT_EQ(keys.textcopy(), "");
    EXPECT_EQ(KXmodifierstate, 5);
    KXmodifierstate = 0;
    // No bell settings, no vendor, no keyboard language, no selection.
    screen.setbeep(P_BEEPLOUDNESS, 40);
    for (Properties p : {P_BEEPLOUDNESS, P_BEEPPITCH, P_BEEPDURATION}) {
        KXExecPoint beep;
        screen.getbeep(p, beep);
        EXPECT_EQ(beep.textcopy(), "") << p;
    }
    KXExecPoint vendor;
    screen.getvendorstring(vendor);
    EXPECT_EQ(vendor.textcopy(), "");
    EXPECT_EQ(screen.getkeyboardcharset(), 0);
    EXPECT_FALSE(screen.ownsselection());
    EXPECT_EQ(screen.getselection(), nullptr);
    // Cursors: none built in; a made one is a token that is never shown.
    screen.resetcursors();
    for (KXCursor *c : KXcursors)
        EXPECT_EQ(c, nullptr);
    KXCursor *made = screen.createcursor(nullptr, nullptr, 16, 16, 1, 1, nullptr, 0);
    EXPECT_NE(made, nullptr);
    screen.freecursor(made);
    EXPECT_EQ(screen.imagecursor(nullptr), nullptr);
    // No window is ever made; windows named by number all answer as number 1.
    EXPECT_EQ(screen.realizewindow(nullptr, ""), nullptr);
    EXPECT_EQ(screen.dtouint4(d), 1u);
    r = {1, 2, 3, 4};
    EXPECT_TRUE(screen.getwindowgeometry(d, r));
    EXPECT_EQ(r.width, 32);
    KXSurface pixels;
    EXPECT_FALSE(screen.lockwindow(d, pixels));
    EXPECT_EQ(screen.snapshot({0, 0, 10, 10}, 0, nullptr, nullptr), nullptr);
    const KXDisplay *displays = nullptr;
    EXPECT_EQ(screen.getdisplays(displays), 0);
    EXPECT_EQ(displays, nullptr);
    // A script's abort request is the engine's to notice, not the screen's.
    KXabortscript = true;
    EXPECT_FALSE(screen.abortkey());
    KXabortscript = false;
}

TEST(UIDCHeadless, NeutralAnswersWithoutAScreen)
{
    KXUIDC screen;
    expectheadless(screen);
}

TEST(UIDCHeadless, TheDeviceWithoutAUserInterfaceIsTheDeviceOverTheBackendWithoutADisplay)
{
    KXUIDC *screen = KXU_newnouidevice();
    EXPECT_FALSE(screen->getbackend()->hasdisplay());
    expectheadless(*screen);
    delete screen;
    // The windowed device over that backend answers the same.
    KXWindowDevice windowed(new KXNullBackend);
    expectheadless(windowed);
    // The backend itself never opens.
    KXNullBackend backend;
    std::string error;
    EXPECT_FALSE(backend.open(error));
    EXPECT_EQ(error, "no display");
}

// The text stored in a pasteboard's TEXT item ("<none>" when it has none).
std::string pastedtext(KXPasteboard *pasteboard)
{
    KXSharedString *data = nullptr;
    if (pasteboard == nullptr || !pasteboard->Fetch(TRANSFER_TYPE_TEXT, data) || data == nullptr)
        return "<none>";
    std::string out(data->GetBytes(), data->GetLength());
    data->Release();
    return out;
}

KXLocalPasteboard *textpasteboard(const char *text)
{
    KXLocalPasteboard *pasteboard = new KXLocalPasteboard;
    KXSharedString *data = KXSharedString::Create(text, uint32_t(strlen(text)));
    pasteboard->Store(TRANSFER_TYPE_TEXT, data);
    data->Release();
    return pasteboard;
}

TEST(UIDCTransfer, TheClipboardStaysInTheProcessUntilTheDeviceOpensThenIsTheSystemsSelection)
{
    kxtest::ScreenDevice screen;
    KXMemoryBackend *memory = screen.memory;

    // Closed: kept inside the process, the same pasteboard read back, nothing offered outside.
    KXLocalPasteboard *inside = textpasteboard("kept");
    EXPECT_TRUE(screen.setclipboard(inside));
    inside->Release();
    EXPECT_TRUE(screen.ownsclipboard());
    KXPasteboard *back = screen.getclipboard();
    EXPECT_EQ(back, inside);
    EXPECT_EQ(pastedtext(back), "kept");
    back->Release();
    EXPECT_EQ(memory->offers[KXSEL_CLIPBOARD], nullptr);
    EXPECT_FALSE(screen.setselection(inside));
    EXPECT_EQ(screen.getselection(), nullptr);

    // Open: published as the window system's clipboard, under the target names other programs
    // read (the engine's native text as UTF-8).
    screen.show();
    KXLocalPasteboard *published = textpasteboard("caf\x8E");
    EXPECT_TRUE(screen.setclipboard(published));
    EXPECT_TRUE(screen.setselection(published));
    published->Release();
    std::string bytes;
    EXPECT_TRUE(memory->read(KXSEL_CLIPBOARD, "UTF8_STRING", bytes));
    EXPECT_EQ(bytes, "caf\xC3\xA9");
    EXPECT_TRUE(memory->read(KXSEL_PRIMARY, "UTF8_STRING", bytes));
    EXPECT_EQ(bytes, "caf\xC3\xA9");
    EXPECT_TRUE(screen.ownsclipboard());
    EXPECT_TRUE(screen.ownsselection());

    // Another program takes both: they are read from it, and at exit there is nothing of the
    // engine's for a clipboard manager.
    memory->take(KXSEL_CLIPBOARD, {{"STRING", "na\xEFve"}});
    memory->take(KXSEL_PRIMARY, {{"STRING", "x\xE9"}});
    EXPECT_FALSE(screen.ownsclipboard());
    EXPECT_FALSE(screen.ownsselection());
    KXPasteboard *theirs = screen.getclipboard();
    EXPECT_EQ(pastedtext(theirs), "na\x95ve");
    theirs->Release();
    theirs = screen.getselection();
    EXPECT_EQ(pastedtext(theirs), "x\x8E");
    theirs->Release();
    screen.flushclipboard();
    EXPECT_TRUE(memory->saved.empty());
}

TEST(UIDCTransfer, TheBackendWithoutADisplayConvertsNothing)
{
    KXNullBackend backend;
    KXPasteboard *pasteboard = textpasteboard("text");
    EXPECT_EQ(backend.offerof(pasteboard), nullptr);
    pasteboard->Release();
    EXPECT_EQ(backend.pasteboardof({"UTF8_STRING"}, [](const std::string &, std::string &) { return true; }),
              nullptr);
}

// An argument expression that counts its deletions.
int gExpressionsFreed = 0;
struct CountedExpression : KXExpression {
    ~CountedExpression() override { gExpressionsFreed++; }
};

KXParameter *countedargument(KXParameter *next = nullptr)
{
    KXParameter *p = new KXParameter;
    p->exp = new CountedExpression;
    p->next = next;
    return p;
}

TEST(UIDCLifecycle, DestroyingTheEventLoopFreesQueuedEntries)
{
    gExpressionsFreed = 0;
    Recorder a("a");
    KXEventLoop *loop = new KXEventLoop;
    loop->addmessage(&a, newname("m"), 1.0, countedargument(countedargument()));
    loop->addmessage(&a, newname("n"), 2.0, countedargument());
    loop->delaymessage(&a, newname("d"), newname("p"));
    // A timer's name is the engine's constant: the loop must not free it.
    loop->addtimer(&a, KXM_internal, 10);
    EXPECT_EQ(loop->getnmessages(), 4);
    delete loop;
    // Every argument of every entry is freed once; the sanitizer builds also see the names.
    EXPECT_EQ(gExpressionsFreed, 3);
    EXPECT_STREQ(KXM_internal, "internal");
}

} // namespace
