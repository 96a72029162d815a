// Stacks in memory: structure, ids, the stack step of the message path, key navigation and the
// stack properties with their errors. Handlers append their names to the global gLog.
#include "button.h"
#include "card.h"
#include "cardlist.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "geometry.h"
#include "group.h"
#include "handlercall.h"
#include "messagenames.h"
#include "object.h"
#include "objptr.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "stack.h"
#include "variable.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using kxtest::clearlog;
using kxtest::logger;
using kxtest::logtext;
using kxtest::newcard;
using kxtest::setscript;
using kxtest::text;
using kxtest::World;

// Builds small object trees in memory and checks what stacks answer to property reads and writes,
// messages and keys. The get and set helpers wrap one stack in a KXExecPoint and call getprop or
// setprop directly, so no script has to run for a property test. Message tests give objects
// logging scripts, empty the log, trigger one action and compare the log, so the text shows both
// who ran and in which order. Several tests change globals such as KXmodifierstate,
// KXnavigationarrows, KXusing or KXrecent, which the stack code reads at the time of the call.
// Errors gather in KXeerror and errorcode reads just its first line, so a test that expects a
// second error clears the list first.
class StackTest : public World
{
  protected:
    // Gives back the status instead of checking it, so a test can expect a refusal. On failure out
    // is left as it was. The value may not be text yet, hence tos before getsvalue.
    Exec_stat get(KXStack *s, Properties p, std::string &out)
    {
        KXExecPoint ep(s);
        Exec_stat stat = s->getprop(0, p, ep, KXString("", 0), false);
        if (stat == ES_NORMAL) {
            ep.tos();
            out = text(ep.getsvalue());
        }
        return stat;
    }
    // For reads that must succeed. A failure is recorded but the test goes on with an empty
    // string, so a comparison with "" cannot hide it.
    std::string get(KXStack *s, Properties p)
    {
        std::string out;
        EXPECT_EQ(get(s, p, out), ES_NORMAL);
        return out;
    }
    // The value goes in as text with its length, the way a script would supply it; numbers and
    // booleans are parsed by setprop. The status is returned for the caller to check.
    Exec_stat set(KXStack *s, Properties p, const std::string &value)
    {
        KXExecPoint ep(s);
        ep.copysvalue(value.data(), (uint32_t)value.size());
        return s->setprop(0, p, ep, KXString("", 0), KXString("", 0), false);
    }
    // The code of the first line of the execution error list, 0 when empty.
    int errorcode()
    {
        // atoi stops at the first character that is not a digit, so only the number that opens the
        // list counts and the rest of the text is ignored.
        std::string e = text(KXeerror->getsvalue());
        return e.empty() ? 0 : atoi(e.c_str());
    }
};

// A stack whose password key can be given directly.
class KeyedStack : public KXStack
{
  public:
    // Replaces the key with a copy of its own. k must not be null and must not point into the
    // present key, which is freed before k is read. The buffer comes from new[] to match the
    // delete[] here.
    void setkey(const char *k)
    {
        delete[] key;
        key = new char[strlen(k) + 1];
        strcpy(key, k);
    }
};

TEST_F(StackTest, NewStackDefaults)
{
    KXStack s;
    EXPECT_EQ(s.getid(), 1001u);
    // The bit 0x01000000 in this value is the one FlagPropertiesReadAndWriteTheirBits lists for
    // P_RESIZABLE, so a new stack starts out resizable.
    EXPECT_EQ(s.getflags(), 0x01000840u);
    EXPECT_TRUE(s.getstate(CS_KEYED));
    EXPECT_EQ(s.getrect().width, 256);
    EXPECT_EQ(s.getrect().height, 256);
    EXPECT_EQ(s.getminwidth(), 32);
    EXPECT_EQ(s.getminheight(), 32);
    EXPECT_EQ(s.getmaxwidth(), 65535);
    EXPECT_EQ(s.getmaxheight(), 65535);
    EXPECT_EQ(s.getmode(), WM_CLOSED);
    EXPECT_EQ(s.gettype(), CT_STACK);
    EXPECT_STREQ(s.gettypestring(), "stack");
    EXPECT_EQ(s.getstack(), &s);
    // The id is the counter: each new object takes the next one, and the stack's id follows.
    EXPECT_EQ(s.newid(), 1002u);
    // Because the stack's id moves with every object made, a test must not keep an earlier getid
    // value and expect it to stay true.
    EXPECT_EQ(s.getid(), 1002u);
}

TEST_F(StackTest, CardsAndControlsTakeIdsFromTheStack)
{
    KXStack *s = newstack("S");
    KXCard *c1 = newcard(s, "one");
    KXCard *c2 = newcard(s, "two");
    KXControl *b = newcontrol(s, c2, "b");
    // The stack starts at 1001, so its first object gets 1002. The literal ids in this test depend
    // on the order of creation above.
    EXPECT_EQ(c1->getid(), 1002u);
    EXPECT_EQ(c2->getid(), 1003u);
    EXPECT_EQ(b->getid(), 1004u);
    // The first card added becomes current, and adding the second does not change that.
    EXPECT_EQ(s->getcurcard(), c1);
    EXPECT_EQ(s->getcardid(1003), c2);
    EXPECT_EQ(s->getcardid(999), nullptr);
    // CT_LAYER accepts a control of whatever kind, while CT_GROUP filters by type: the same id
    // 1004 gives null because b is no group.
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 1004, false), b);
    EXPECT_EQ(s->getcontrolid(CT_GROUP, 1004, false), nullptr);
    // Removing the current card makes the next one current.
    s->removecard(c1);
    EXPECT_EQ(s->getcurcard(), c2);
    // removecard only unlinks the card, so from there on the test owns it and has to free it.
    delete c1;
    EXPECT_EQ(get(s, P_CARDIDS), "1003");
}

TEST_F(StackTest, ControlsInsideGroupsAreFoundOnlyWhenAsked)
{
    KXStack *s = newstack("S");
    KXCard *c = newcard(s, "c");
    KXGroup *g = newgroup(s, c, "g", false);
    KXControl *inner = new KXControl;
    g->appendcontrol(inner);
    // The last argument decides whether the search goes down into groups. The group itself is
    // found without it, as the last check shows.
    EXPECT_EQ(s->getcontrolid(CT_LAYER, inner->getid(), false), nullptr);
    EXPECT_EQ(s->getcontrolid(CT_LAYER, inner->getid(), true), inner);
    EXPECT_EQ(s->getcontrolid(CT_GROUP, g->getid(), false), g);
}

TEST_F(StackTest, SubstacksAndTheirProperties)
{
    KXStack *m = newstack("Main");
    KXStack *a = new KXStack;
    a->setname_cstring("A");
    KXStack *b = new KXStack;
    b->setname_cstring("B");
    m->appendsubstack(a);
    m->appendsubstack(b);
    EXPECT_TRUE(m->ismainstack());
    EXPECT_FALSE(a->ismainstack());
    EXPECT_FALSE(m->ishome());
    EXPECT_TRUE(home->ishome());
    EXPECT_EQ(b->getmainstack(), m);
    // Substacks are listed in the order they were appended, and P_NUMBER counts them from 1, so B
    // is 2. The main stack itself answers 0.
    EXPECT_EQ(get(m, P_SUBSTACKS), "A\nB");
    EXPECT_EQ(get(m, P_NUMBER), "0");
    EXPECT_EQ(get(b, P_NUMBER), "2");
    EXPECT_EQ(get(b, P_MAINSTACK), "Main");
    // A main stack names itself as its main stack, so the property is never empty for it, while
    // its owner reads as empty.
    EXPECT_EQ(get(m, P_MAINSTACK), "Main");
    EXPECT_EQ(get(m, P_OWNER), "");
    EXPECT_EQ(get(m, P_LONG_NAME), "stack \"Main\"");
    m->setfilename("/tmp/main.kx");
    // Once a file name is set, the long id identifies the main stack by that path and not by its
    // name.
    EXPECT_EQ(get(m, P_LONG_ID), "stack \"/tmp/main.kx\"");
    EXPECT_EQ(get(b, P_FILENAME), "");
    KXExecPoint ep(b);
    // Called directly because the helper always passes false as the last argument. With true the
    // substack answers with its main stack's file name, with false it answers with its own, which
    // is empty.
    EXPECT_EQ(b->getprop(0, P_FILENAME, ep, KXString("", 0), true), ES_NORMAL);
    EXPECT_EQ(text(ep.getsvalue()), "/tmp/main.kx");
    // fileName of a substack cannot be set.
    EXPECT_EQ(set(b, P_FILENAME, "x"), ES_ERROR);
    EXPECT_EQ(errorcode(), 566);
}

// ---- the message path ----

TEST_F(StackTest, SubstackPassesToItsMainStack)
{
    KXStack *m = newstack("Main");
    KXStack *sub = new KXStack;
    m->appendsubstack(sub);
    // The third argument of logger says whether the handler passes the message on after logging.
    // The substack passes, the main stack does not, so the walk ends there with ES_NORMAL.
    setscript(sub, logger("sub", "hello", true));
    setscript(m, logger("main", "hello", false));
    clearlog();
    EXPECT_EQ(sub->handle(HT_MESSAGE, "hello", nullptr, true, false), ES_NORMAL);
    EXPECT_EQ(logtext(), "sub,main,");
}

TEST_F(StackTest, MainStackSkipsTheHomeStackScript)
{
    KXStack *m = newstack("Main");
    setscript(m, logger("main", "hello", true));
    // This handler does not pass, so had it been reached the log would hold "home," and the status
    // would be ES_NORMAL. ES_PASS shows that the walk ended with the main stack's own pass.
    setscript(home, logger("home", "hello", false));
    clearlog();
    EXPECT_EQ(m->handle(HT_MESSAGE, "hello", nullptr, true, false), ES_PASS);
    EXPECT_EQ(logtext(), "main,");
    // The home stack's own message runs its script.
    clearlog();
    EXPECT_EQ(home->handle(HT_MESSAGE, "hello", nullptr, true, false), ES_NORMAL);
    EXPECT_EQ(logtext(), "home,");
}

TEST_F(StackTest, LibraryStacksAreAskedMostRecentFirst)
{
    KXStack *m = newstack("Main");
    KXStack *lib1 = newstack("Lib1");
    KXStack *lib2 = newstack("Lib2");
    // The last entry counts as the most recent, so the libraries are asked from the end of the
    // array: lib2, then lib1. KXusing points at this local array and KXnusing gives its length;
    // the two must be set together.
    KXStack *libs[2] = {lib1, lib2};
    KXusing = libs;
    KXnusing = 2;
    setscript(m, logger("main", "hello", true));
    setscript(lib1, logger("lib1", "hello", false));
    setscript(lib2, logger("lib2", "hello", true));
    clearlog();
    // lib2 passes, lib1 handles: the path ends at lib1.
    EXPECT_EQ(m->handle(HT_MESSAGE, "hello", nullptr, true, false), ES_NORMAL);
    EXPECT_EQ(logtext(), "main,lib2,lib1,");
}

TEST_F(StackTest, LibraryStacksThatDoNotHandleGiveTheirStatus)
{
    KXStack *m = newstack("Main");
    KXStack *lib1 = newstack("Lib1");
    KXStack *lib2 = newstack("Lib2");
    KXStack *libs[2] = {lib1, lib2};
    KXusing = libs;
    KXnusing = 2;
    setscript(m, logger("main", "hello", true));
    clearlog();
    // The stack passes, neither library handles it: the last library's status (not handled)
    // goes on to the dispatcher, which finds nothing either.
    EXPECT_EQ(m->handle(HT_MESSAGE, "hello", nullptr, true, false), ES_NOT_HANDLED);
    EXPECT_EQ(logtext(), "main,");
}

TEST_F(StackTest, WithoutPassingTheStackStopsAtItsOwnScript)
{
    KXStack *m = newstack("Main");
    KXStack *sub = new KXStack;
    m->appendsubstack(sub);
    setscript(m, logger("main", "hello", false));
    clearlog();
    // The fourth argument turns passing off. The substack has no script, so the message goes
    // unhandled although its main stack has a fitting handler.
    EXPECT_EQ(sub->handle(HT_MESSAGE, "hello", nullptr, false, false), ES_NOT_HANDLED);
    EXPECT_EQ(logtext(), "");
}

TEST_F(StackTest, FailingHandlerRecordsTheStack)
{
    KXStack *m = newstack("Main");
    setscript(m, "on hello\nthrow \"x\"\nend hello\n");
    // Emptied first so that the check below can only be met by the failure of this very call.
    KXerrorptr = nullptr;
    EXPECT_EQ(m->handle(HT_MESSAGE, "hello", nullptr, true, false), ES_ERROR);
    EXPECT_EQ(KXerrorptr, m);
}

TEST_F(StackTest, ExternalsThatCannotBeLoadedStopTheLoading)
{
    KXStack *m = newstack("Main");
    // The list holds an empty line between the two paths. The property must give the text back
    // unchanged, empty line included, even though nothing could be loaded.
    m->setexternalfiles("/nonexistent/a.so\n\n/nonexistent/b.so");
    m->loadexternals();
    EXPECT_EQ(m->getnexternals(), 0);
    EXPECT_EQ(m->call_external(HT_MESSAGE, "hello", nullptr), ES_NOT_HANDLED);
    EXPECT_EQ(get(m, P_EXTERNALS), "/nonexistent/a.so\n\n/nonexistent/b.so");
}

// ---- deleting, pasting, keys ----

TEST_F(StackTest, DeletingTheHomeStackFails)
{
    EXPECT_FALSE(home->del());
    // This stack was never given a parent, and del refuses it as it refuses the home stack.
    KXStack orphan;
    EXPECT_FALSE(orphan.del());
}

TEST_F(StackTest, DeletingASubstackTakesItOffTheRing)
{
    KXStack *m = newstack("Main");
    KXStack *a = new KXStack;
    a->setname_cstring("A");
    m->appendsubstack(a);
    newcard(a, "c");
    // The handler sits on the current card and not on the stack, so the log proves that
    // deleteStack is sent to the card.
    setscript(a->getcurcard(), logger("card", "deleteStack", false));
    clearlog();
    EXPECT_TRUE(a->del());
    // The substack was the only one, so taking it off leaves the main stack with no ring at all.
    EXPECT_EQ(m->getsubstacks(), nullptr);
    EXPECT_EQ(logtext(), "card,");
    // A successful del detaches the stack but does not free it; the object is still the caller's
    // to delete.
    delete a;
}

TEST_F(StackTest, PastedNamesCountUp)
{
    // Captures nothing and gets the list through ctx, so pastename can ask whether a name is in
    // use without knowing how the names are kept.
    auto taken = [](const char *n, void *ctx) {
        auto *names = static_cast<std::vector<std::string> *>(ctx);
        for (const std::string &s : *names)
            if (s == n)
                return true;
        return false;
    };
    std::vector<std::string> names = {"A"};
    // The result is a new[] string that the caller must free. Pushing it into names stores a
    // separate std::string copy, so the later delete[] does not disturb the list.
    char *n1 = KXStack::pastename("A", taken, &names);
    EXPECT_STREQ(n1, "Copy of A");
    names.push_back(n1);
    // The unnumbered form is tried first and counting starts at 2: with "Copy of A" taken the
    // answer is "Copy (2) of A", and with that taken too, "Copy (3) of A".
    char *n2 = KXStack::pastename("A", taken, &names);
    EXPECT_STREQ(n2, "Copy (2) of A");
    names.push_back(n2);
    char *n3 = KXStack::pastename("A", taken, &names);
    EXPECT_STREQ(n3, "Copy (3) of A");
    // A null name is treated as "Unnamed" instead of failing.
    char *n4 = KXStack::pastename(nullptr, taken, &names);
    EXPECT_STREQ(n4, "Copy of Unnamed");
    delete[] n1;
    delete[] n2;
    delete[] n3;
    delete[] n4;
}

TEST_F(StackTest, PastingAStackOfAKnownNameRenamesIt)
{
    newstack("A");
    KXStack *p = new KXStack;
    p->setname_cstring("A");
    p->paste();
    EXPECT_STREQ(p->getname(), "Copy of A");
    // paste does more than rename: it enters the stack in the dispatcher's list of main stacks,
    // hangs it under the home stack and opens it.
    EXPECT_TRUE(KXdispatcher->ismainstack(p));
    EXPECT_EQ(p->getparent(), home);
    EXPECT_NE(p->getopened(), 0);
}

TEST_F(StackTest, ArrowKeysNavigateCards)
{
    KXStack *s = newstack("S");
    KXCard *c1 = newcard(s, "1");
    KXCard *c2 = newcard(s, "2");
    KXCard *c3 = newcard(s, "3");
    s->open();
    // An ASSERT, because the key checks below mean nothing if the stack did not open.
    ASSERT_EQ(s->getmode(), WM_TOP_LEVEL);
    EXPECT_TRUE(s->setcard(c2));
    EXPECT_TRUE(s->kdown("", 0xFF51)); // left
    EXPECT_EQ(s->getcurcard(), c1);
    EXPECT_TRUE(s->kdown("", 0xFF51)); // left wraps to the last card
    EXPECT_EQ(s->getcurcard(), c3);
    // kdown reads this global on each call, so the value holds for all following keys until it is
    // set back to 0.
    KXmodifierstate = 2;
    EXPECT_TRUE(s->kdown("", 0xFF51)); // command-left: the first card
    EXPECT_EQ(s->getcurcard(), c1);
    EXPECT_TRUE(s->kdown("", 0xFF53)); // command-right: the last card
    EXPECT_EQ(s->getcurcard(), c3);
    KXmodifierstate = 0;
    EXPECT_TRUE(s->kdown("", 0xFF53)); // right wraps to the first
    EXPECT_EQ(s->getcurcard(), c1);
    KXnavigationarrows = false;
    EXPECT_FALSE(s->kdown("", 0xFF53));
    EXPECT_EQ(s->getcurcard(), c1);
    s->close();
    EXPECT_EQ(s->getmode(), WM_CLOSED);
    // A closed stack handles no keys.
    KXnavigationarrows = true;
    // The arrows are switched on again just before, so this refusal comes from the closed state
    // alone.
    EXPECT_FALSE(s->kdown("", 0xFF53));
}

// A button on the card whose mouseUp logs its name.
static KXButton *loggingbutton(KXStack *s, KXCard *c, const char *name)
{
    KXButton *b = new KXButton;
    b->setname_cstring(name);
    // The button is added to the stack first and then placed on the card. Its handler does not
    // pass mouseUp, so one activation leaves exactly one name in the log.
    s->appendcontrol(b);
    c->newcontrol(b, false);
    setscript(b, logger(name, "mouseUp", false));
    return b;
}

TEST_F(StackTest, ReturnActivatesTheDefaultButtonAndLettersTheirMnemonics)
{
    KXStack *s = newstack("S");
    KXCard *c = newcard(s, "c");
    s->open();
    KXButton *ok = loggingbutton(s, c, "ok");
    KXButton *old = loggingbutton(s, c, "old");
    KXButton *menu = loggingbutton(s, c, "menu");
    clearlog();
    // No default button: Return is not handled.
    EXPECT_FALSE(s->kdown("", 0xFF0D));
    c->setdefbutton(ok);
    for (uint32_t key : {0xFF0Du, 0xFF8Du}) {
        // Cleared for each key, so the exact match shows that both codes send one mouseUp and no
        // more.
        clearlog();
        EXPECT_TRUE(s->kdown("", key));
        EXPECT_EQ(logtext(), "ok,");
    }
    // With command or option Return is an ordinary key.
    KXmodifierstate = 2;
    clearlog();
    EXPECT_FALSE(s->kdown("", 0xFF0D));
    EXPECT_EQ(logtext(), "");
    KXmodifierstate = 0;
    // The mnemonic letter in either case; a hidden button's mnemonic is passed over.
    s->addmnemonic(old, 'm');
    s->addmnemonic(menu, 'm');
    // The hidden button was registered first for the same letter, so a search that stopped at the
    // first match would find it. The log must show the second button instead.
    old->setflag(false, F_VISIBLE);
    clearlog();
    EXPECT_TRUE(s->kdown("M", 'M'));
    EXPECT_EQ(logtext(), "menu,");
    clearlog();
    EXPECT_FALSE(s->kdown("q", 'q'));
    EXPECT_EQ(logtext(), "");
    s->close();
}

TEST_F(StackTest, UpAndDownGoThroughTheRecentCards)
{
    // Up and down work on this global list, so the test supplies one and at the end deletes it and
    // resets the pointer, leaving no dangling list for later tests.
    KXrecent = new KXCardlist;
    KXStack *s = newstack("S");
    KXCard *c1 = newcard(s, "1");
    KXCard *c2 = newcard(s, "2");
    KXCard *c3 = newcard(s, "3");
    s->open();
    for (KXCard *c : {c1, c2, c3}) {
        s->setcard(c);
        // After the loop the list holds cards 1, 2, 3 with the place at 3. Up therefore gives 2,
        // down gives 3 again, and command-up goes straight to 1.
        KXrecent->addcard(c);
    }
    EXPECT_TRUE(s->kdown("", 0xFF52)); // up: one back
    EXPECT_EQ(s->getcurcard(), c2);
    EXPECT_TRUE(s->kdown("", 0xFF54)); // down: one forth
    EXPECT_EQ(s->getcurcard(), c3);
    KXmodifierstate = 2;
    EXPECT_TRUE(s->kdown("", 0xFF52)); // command-up: the start
    EXPECT_EQ(s->getcurcard(), c1);
    KXmodifierstate = 0;
    KXnavigationarrows = false;
    EXPECT_FALSE(s->kdown("", 0xFF54));
    KXnavigationarrows = true;
    s->close();
    delete KXrecent;
    KXrecent = nullptr;
}

TEST_F(StackTest, RectToRootAddsTheWindowPlace)
{
    KXStack *s = newstack("S");
    s->setrect(KXRectangle{100, 50, 400, 300});
    // The window's place is added to the position only: x is 100 + 10 = 110 and y is 50 + 20 = 70,
    // while the size stays 30 by 40.
    KXRectangle r = KXU_recttoroot(s, KXRectangle{10, 20, 30, 40});
    EXPECT_EQ(r.x, 110);
    EXPECT_EQ(r.y, 70);
    EXPECT_EQ(r.width, 30);
    EXPECT_EQ(r.height, 40);
    // A shown menu-bar group stays inside the window: nothing scrolls the card to hide it.
    KXCard *c = newcard(s, "c");
    KXGroup *bar = newgroup(s, c, "Bar", true);
    s->setcard(c);
    s->open();
    bar->setrect(KXRectangle{0, 0, 400, 24});
    EXPECT_EQ(set(s, P_MENUBAR, "Bar"), ES_NORMAL);
    EXPECT_EQ(s->getscroll(), 0);
    // Were the card scrolled by the bar's 24 pixels, y would no longer come out as 70.
    EXPECT_EQ(KXU_recttoroot(s, KXRectangle{10, 20, 30, 40}).y, 70);
    s->close();
}

TEST_F(StackTest, OpeningAndClosingSendsCloseMessages)
{
    KXStack *s = newstack("S");
    KXCard *c = newcard(s, "c");
    // Two handlers joined into one script on the card. The log shows that the card receives both
    // messages, closeCard before closeStack.
    setscript(c, logger("closeCard", "closeCard", false) + logger("closeStack", "closeStack", false));
    s->open();
    EXPECT_NE(c->getopened(), 0);
    clearlog();
    s->close();
    EXPECT_EQ(logtext(), "closeCard,closeStack,");
    EXPECT_EQ(c->getopened(), 0);
    EXPECT_EQ(s->getopened(), 0);
}

// ---- properties ----

TEST_F(StackTest, FlagPropertiesReadAndWriteTheirBits)
{
    struct Case {
        Properties prop;
        uint32_t bit;
        // Chooses the word that holds the bit, the state or the flags. It is needed because values
        // repeat across the two: 0x00040000 is P_ICONIC in the state but P_CANTMODIFY in the
        // flags, and 0x08000000 is shared by P_EDITMENUS and P_FORMATFORPRINTING in the same way.
        bool state;
    } cases[] = {
        {P_CANTABORT, 0x00010000, false},         {P_CANTDELETE, 0x00004000, false},
        {P_ALWAYSBUFFER, 0x00008000, false},      {P_DESTROYSTACK, 0x20000000, false},
        {P_DESTROYWINDOW, 0x10000000, false},     {P_WINDOWMANAGERPLACE, 0x00100000, false},
        {P_HCADDRESSING, 0x00400000, false},      {P_DYNAMICPATHS, 0x00080000, false},
        {P_FORMATFORPRINTING, 0x08000000, false}, {P_RESIZABLE, 0x01000000, false},
        {P_STARTUPICONIC, 0x04000000, false},     {P_ICONIC, 0x00040000, true},
        {P_EDITMENUS, 0x08000000, true},          {P_CANTMODIFY, 0x00040000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prop);
        // A new stack for each case, so that bits set by one property cannot change the outcome of
        // the next.
        KXStack *s = newstack("S");
        EXPECT_EQ(set(s, c.prop, "true"), ES_NORMAL);
        EXPECT_TRUE(c.state ? s->getstate(c.bit) : s->getflag(c.bit));
        EXPECT_EQ(get(s, c.prop), "true");
        // Upper case is accepted on writing, but the property always reads back in lower case.
        EXPECT_EQ(set(s, c.prop, "FALSE"), ES_NORMAL);
        EXPECT_FALSE(c.state ? s->getstate(c.bit) : s->getflag(c.bit));
        EXPECT_EQ(get(s, c.prop), "false");
        KXeerror->clear();
        EXPECT_EQ(set(s, c.prop, "maybe"), ES_ERROR);
        EXPECT_EQ(errorcode(), 352);
        // The bit was cleared just above, so a refused value must leave it cleared.
        EXPECT_FALSE(c.state ? s->getstate(c.bit) : s->getflag(c.bit));
    }
}

TEST_F(StackTest, CantModifyNeedsAKeyedStack)
{
    // Set up by hand because newstack gives a plain KXStack, which has no setkey. Parent and
    // dispatcher entry are therefore supplied here.
    KeyedStack *s = new KeyedStack;
    s->setparent(home);
    KXdispatcher->appendstack(s);
    s->setkey("secret");
    // The stack now has a key but does not count as keyed, which is the state in which cantModify
    // is refused and the key is masked.
    s->setstate(false, CS_KEYED);
    EXPECT_EQ(set(s, P_CANTMODIFY, "true"), ES_ERROR);
    EXPECT_EQ(errorcode(), 564);
    EXPECT_FALSE(s->getflag(F_CANT_MODIFY));
    // The password and passkey of a locked stack read as eight a's; keyed, the key.
    EXPECT_EQ(get(s, P_PASSWORD), "aaaaaaaa");
    EXPECT_EQ(get(s, P_PASSKEY), "aaaaaaaa");
    s->setstate(true, CS_KEYED);
    EXPECT_EQ(get(s, P_PASSWORD), "secret");
    EXPECT_EQ(set(s, P_CANTMODIFY, "true"), ES_NORMAL);
    EXPECT_TRUE(s->islocked());
    KXStack *plain = newstack("P");
    // With no key at all the answer is empty and not the eight a's, even though a new stack counts
    // as keyed.
    EXPECT_EQ(get(plain, P_PASSWORD), "");
}

TEST_F(StackTest, CantModifySwitchesTheTopLevelMode)
{
    KXStack *s = newstack("S");
    newcard(s, "c");
    s->open();
    EXPECT_EQ(s->getmode(), WM_TOP_LEVEL);
    EXPECT_EQ(set(s, P_CANTMODIFY, "true"), ES_NORMAL);
    // The mode follows the property on the open stack at once, with no need to close and reopen
    // it.
    EXPECT_EQ(s->getmode(), WM_TOP_LEVEL_LOCKED);
    EXPECT_EQ(set(s, P_CANTMODIFY, "false"), ES_NORMAL);
    EXPECT_EQ(s->getmode(), WM_TOP_LEVEL);
    s->close();
}

TEST_F(StackTest, Decorations)
{
    KXStack *s = newstack("S");
    EXPECT_EQ(get(s, P_DECORATIONS), "default");
    EXPECT_EQ(get(s, P_CLOSEBOX), "false");
    EXPECT_EQ(get(s, P_SHADOW), "true");

    EXPECT_EQ(set(s, P_DECORATIONS, "close, minimize"), ES_NORMAL);
    // 0x15 is title 0x01, minimize 0x04 and close 0x10. The title was not asked for but is added,
    // and the list reads back in a fixed order, not in the order written.
    EXPECT_EQ(s->getdecorations(), 0x15);
    EXPECT_EQ(get(s, P_DECORATIONS), "title,minimize,close");
    EXPECT_EQ(get(s, P_CLOSEBOX), "true");
    EXPECT_EQ(get(s, P_MAXIMIZEBOX), "false");
    EXPECT_EQ(get(s, P_DRAGGABLE), "true");

    EXPECT_EQ(set(s, P_DECORATIONS, "noshadow,metal,system"), ES_NORMAL);
    EXPECT_EQ(get(s, P_DECORATIONS), "metal,system,noshadow");
    EXPECT_EQ(get(s, P_SHADOW), "false");

    EXPECT_EQ(set(s, P_DECORATIONS, "7"), ES_NORMAL);
    // A number is stored with the extra bit 0x8000, so 7 becomes 0x8007. That mark lets it read
    // back as "7" and not as "title,menu,minimize".
    EXPECT_EQ(s->getdecorations(), 0x8007);
    EXPECT_EQ(get(s, P_DECORATIONS), "7");

    EXPECT_EQ(set(s, P_DECORATIONS, "Default"), ES_NORMAL);
    EXPECT_EQ(get(s, P_DECORATIONS), "default");

    KXeerror->clear();
    EXPECT_EQ(set(s, P_DECORATIONS, "title,wings"), ES_ERROR);
    EXPECT_EQ(errorcode(), 556);
    // One unknown word refuses the whole list: the valid "title" before it is not applied either.
    EXPECT_EQ(get(s, P_DECORATIONS), "default");
}

TEST_F(StackTest, BoxPropertiesMakeTheDecorationsExplicit)
{
    KXStack *s = newstack("S");
    EXPECT_EQ(set(s, P_CLOSEBOX, "false"), ES_NORMAL);
    // Writing one box on default decorations first turns them into an explicit set. 0x0F is title
    // 1, menu 2, minimize 4 and maximize 8, with close 0x10 left out.
    EXPECT_EQ(s->getdecorations(), 0x0F);
    EXPECT_EQ(get(s, P_DECORATIONS), "title,menu,minimize,maximize");
    EXPECT_EQ(set(s, P_SHADOW, "false"), ES_NORMAL);
    // The shadow bit is stored inverted: shadow false sets 0x80, the bit that reads as "noshadow",
    // so 0x0F becomes 0x8F.
    EXPECT_EQ(s->getdecorations(), 0x8F);
    EXPECT_EQ(set(s, P_LIVERESIZING, "true"), ES_NORMAL);
    EXPECT_EQ(get(s, P_LIVERESIZING), "true");
    KXeerror->clear();
    // Only the words true and false count as booleans here; "1" fails with the same code as
    // "maybe" does in the flag test.
    EXPECT_EQ(set(s, P_METAL, "1"), ES_ERROR);
    EXPECT_EQ(errorcode(), 352);
}

TEST_F(StackTest, StyleNames)
{
    struct Case {
        const char *set;
        // What the style reads back as. Several names share one stored style, so the text written
        // is not kept, and an unknown name gives "toplevel" without an error.
        const char *get;
    } cases[] = {
        {"dialog", "modal"},      {"roundrect", "palette"}, {"sheet", "modal"},
        {"MODELESS", "modeless"}, {"movable", "modal"},     {"shadow", "palette"},
        {"palette", "palette"},   {"anything", "toplevel"}, {"toplevel", "toplevel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        KXStack *s = newstack("S");
        EXPECT_EQ(set(s, P_STYLE, c.set), ES_NORMAL);
        EXPECT_EQ(get(s, P_STYLE), c.get);
    }
}

TEST_F(StackTest, SizeLimitsKeepMinimumBelowMaximum)
{
    KXStack *s = newstack("S");
    EXPECT_EQ(set(s, P_MINWIDTH, "100"), ES_NORMAL);
    // The limit set last wins and drags the other along: a maximum of 50 below the minimum of 100
    // lowers the minimum to 50.
    EXPECT_EQ(set(s, P_MAXWIDTH, "50"), ES_NORMAL);
    EXPECT_EQ(get(s, P_MINWIDTH), "50");
    EXPECT_EQ(get(s, P_MAXWIDTH), "50");
    EXPECT_EQ(set(s, P_MAXHEIGHT, "40"), ES_NORMAL);
    // A maximum of 40 is still above the default minimum of 32, so nothing moves. The minimum of
    // 60 that follows does exceed it and raises the maximum to 60.
    EXPECT_EQ(get(s, P_MINHEIGHT), "32");
    EXPECT_EQ(set(s, P_MINHEIGHT, "60"), ES_NORMAL);
    EXPECT_EQ(get(s, P_MAXHEIGHT), "60");
    // A negative number, one above 65535 and a word that is no number share one error code, and
    // the earlier limit of 50 must survive them all.
    for (const char *bad : {"-1", "70000", "wide"}) {
        KXeerror->clear();
        EXPECT_EQ(set(s, P_MINWIDTH, bad), ES_ERROR) << bad;
        EXPECT_EQ(errorcode(), 563) << bad;
    }
    EXPECT_EQ(get(s, P_MINWIDTH), "50");
}

TEST_F(StackTest, NameAndId)
{
    KXStack *s = newstack("S");
    EXPECT_EQ(set(s, P_NAME, "a,b"), ES_NORMAL);
    // A comma in a name is replaced by an underscore, and an empty name becomes "Untitled", so the
    // stack is never left without one.
    EXPECT_STREQ(s->getname(), "a_b");
    EXPECT_EQ(set(s, P_NAME, ""), ES_NORMAL);
    EXPECT_STREQ(s->getname(), "Untitled");

    // The card takes id 1002 and so moves the stack's own id from 1001 to 1002, which the checks
    // below rely on.
    newcard(s, "c");
    setscript(s, "on idChanged a, b\nglobal gLog\nput a & \">\" & b after gLog\nend idChanged\n");
    clearlog();
    KXeerror->clear();
    EXPECT_EQ(set(s, P_ID, "1000"), ES_ERROR);
    EXPECT_EQ(errorcode(), 557);
    EXPECT_EQ(set(s, P_ID, "1002"), ES_NORMAL); // the same id: nothing happens
    EXPECT_EQ(logtext(), "");
    EXPECT_EQ(set(s, P_ID, "5000"), ES_NORMAL);
    EXPECT_EQ(s->getid(), 5000u);
    EXPECT_EQ(logtext(), "1002>5000");
    // Setting the id also moves the counter, so new objects continue from 5000.
    EXPECT_EQ(s->newid(), 5001u);
}

TEST_F(StackTest, RefusedProperties)
{
    KXStack *s = newstack("S");
    for (Properties p : {P_LAYER, P_SHOWBORDER, P_LOCKED, P_DISABLED, P_ENABLED, P_OPAQUE, P_THREED,
                         P_BORDERWIDTH, P_TOOLTIP}) {
        SCOPED_TRACE(p);
        std::string out;
        KXeerror->clear();
        // The form that returns the status is used, since the other get would record the expected
        // refusal as a test failure.
        EXPECT_EQ(get(s, p, out), ES_ERROR);
        EXPECT_EQ(errorcode(), 361);
        KXeerror->clear();
        EXPECT_EQ(set(s, p, "1"), ES_ERROR);
        EXPECT_EQ(errorcode(), 361);
    }
    std::string out;
    EXPECT_EQ(set(s, P_HCSTACK, "true"), ES_ERROR);
    EXPECT_FALSE(s->getflag(F_HC_STACK));
}

TEST_F(StackTest, FixedAnswersAndTexts)
{
    KXStack *s = newstack("S");
    EXPECT_EQ(get(s, P_SIZE), "10000");
    EXPECT_EQ(get(s, P_FREESIZE), "0");
    EXPECT_EQ(get(s, P_SAVECOMPRESSED), "true");
    EXPECT_EQ(get(s, P_PIXMAPID), "0");
    EXPECT_EQ(get(s, P_CHARSET), "MacOS");
    s->setstate(true, CS_TRANSLATED);
    // The answer depends on the CS_TRANSLATED state alone, so changing the state changes the
    // property without a write to it.
    EXPECT_EQ(get(s, P_CHARSET), "ISO");
    EXPECT_EQ(set(s, P_LABEL, "Hello"), ES_NORMAL);
    EXPECT_EQ(get(s, P_LABEL), "Hello");
    // F_TITLE shows that a label exists: text sets it and an empty label clears it. F_MENU_BAR
    // follows the menu bar's name in the same way.
    EXPECT_TRUE(s->getflag(F_TITLE));
    EXPECT_EQ(set(s, P_LABEL, ""), ES_NORMAL);
    EXPECT_FALSE(s->getflag(F_TITLE));
    // No group of this name exists on the stack; the name is kept all the same.
    EXPECT_EQ(set(s, P_MENUBAR, "Menu"), ES_NORMAL);
    EXPECT_EQ(get(s, P_MENUBAR), "Menu");
    EXPECT_TRUE(s->getflag(F_MENU_BAR));
    EXPECT_EQ(set(s, P_MENUBAR, ""), ES_NORMAL);
    EXPECT_FALSE(s->getflag(F_MENU_BAR));
    KXeerror->clear();
    EXPECT_EQ(set(s, P_WINDOWSHAPE, "x"), ES_ERROR);
    EXPECT_EQ(errorcode(), 561);
    EXPECT_EQ(set(s, P_WINDOWSHAPE, "1005"), ES_NORMAL);
    // A window shape replaces the whole decorations value instead of adding to it.
    EXPECT_EQ(s->getdecorations(), WD_SHAPE);
    EXPECT_EQ(get(s, P_WINDOWSHAPE), "1005");
}

TEST_F(StackTest, LockScreenCounts)
{
    KXStack *s = newstack("S");
    EXPECT_EQ(set(s, P_LOCKSCREEN, "true"), ES_NORMAL);
    EXPECT_EQ(set(s, P_LOCKSCREEN, "true"), ES_NORMAL);
    EXPECT_EQ(KXlockscreen, 2);
    EXPECT_EQ(get(s, P_LOCKSCREEN), "true");
    EXPECT_EQ(set(s, P_LOCKSCREEN, "false"), ES_NORMAL);
    EXPECT_EQ(set(s, P_LOCKSCREEN, "false"), ES_NORMAL);
    // One false more than there were trues: the count stops at 0 and does not go negative, so a
    // later lock still works.
    EXPECT_EQ(set(s, P_LOCKSCREEN, "false"), ES_NORMAL);
    EXPECT_EQ(KXlockscreen, 0);
    EXPECT_EQ(get(s, P_LOCKSCREEN), "false");
}

TEST_F(StackTest, MainStackProperty)
{
    KXStack *m = newstack("Main");
    KXStack *s = newstack("Other");
    setscript(s,
              "on mainStackChanged a, b\nglobal gLog\nput a & \">\" & b after gLog\nend mainStackChanged\n");
    newcard(s, "c");
    clearlog();
    KXeerror->clear();
    EXPECT_EQ(set(s, P_MAINSTACK, "Nowhere"), ES_ERROR);
    EXPECT_EQ(errorcode(), 565);
    EXPECT_EQ(set(s, P_MAINSTACK, "Main"), ES_NORMAL);
    EXPECT_FALSE(s->ismainstack());
    EXPECT_EQ(s->getparent(), m);
    EXPECT_FALSE(KXdispatcher->ismainstack(s));
    // The handler receives the old and the new main stack's names. Before the move the stack was
    // its own main stack, so the old name is "Other".
    EXPECT_EQ(logtext(), "Other>Main");
    // The home stack cannot become a substack.
    KXeerror->clear();
    EXPECT_EQ(set(home, P_MAINSTACK, "Main"), ES_ERROR);
    EXPECT_EQ(errorcode(), 560);
    // Back to a main stack of its own.
    EXPECT_EQ(set(s, P_MAINSTACK, "Other"), ES_NORMAL);
    EXPECT_TRUE(s->ismainstack());
    EXPECT_TRUE(KXdispatcher->ismainstack(s));
}

TEST_F(StackTest, CardListsAndBackgrounds)
{
    KXStack *s = newstack("S");
    KXCard *c1 = newcard(s, "one");
    KXCard *c2 = newcard(s, "two");
    KXGroup *bg = newgroup(s, c1, "bg", false);
    // The same group is placed on the second card too, yet its id and name appear only once in the
    // background lists. The group "local" on the first card is left out of them.
    c2->newcontrol(bg, false);
    newgroup(s, c1, "local", true);
    EXPECT_EQ(get(s, P_CARDNAMES), "one\ntwo");
    EXPECT_EQ(get(s, P_CARDIDS), std::to_string(c1->getid()) + "\n" + std::to_string(c2->getid()));
    EXPECT_EQ(get(s, P_BACKGROUNDIDS), std::to_string(bg->getid()));
    EXPECT_EQ(get(s, P_BACKGROUNDNAMES), "bg");
    EXPECT_EQ(get(s, P_CURRENTCARD), "one");
    EXPECT_EQ(set(s, P_CURRENTCARD, "two"), ES_NORMAL);
    EXPECT_EQ(s->getcurcard(), c2);
    // The current card can be given by name or by number. No card here is named "1", so this one
    // is found by its position.
    EXPECT_EQ(set(s, P_CURRENTCARD, "1"), ES_NORMAL);
    EXPECT_EQ(s->getcurcard(), c1);
}

} // namespace
