// Message delivery: small object trees in memory (dispatcher, stacks, cards, groups, controls)
// whose handlers append their names to the global gLog, so the order in which handlers ran and
// the statuses of the path can be checked. Also the dispatcher's back-script rules and the
// behaviour registry.

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "handler.h"
#include "handlerlist.h"
#include "messagenames.h"
#include "object.h"
#include "osservices.h"
#include "parentscript.h"
#include "scriptcontext.h"
#include "stack.h"
#include "variable.h"
#include "varref.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using kxtest::clearlog;
using kxtest::logger;
using kxtest::logtext;
using kxtest::newcard;
using kxtest::setscript;
using kxtest::TestControl;
using kxtest::text;

// Sends messages through a home stack with one card and one button, and checks which handlers ran
// and what status came back. Handlers built by logger append their name and a comma to gLog and
// either pass the message on or end it. ES_NORMAL means that a handler kept the message, ES_PASS
// that handlers ran but all passed it, and ES_NOT_HANDLED that none ran. Front scripts run before
// the target, back scripts after the stack, and a behaviour directly after its object's own
// script. Tests that add back scripts must call clearbackscripts themselves, as TearDown frees
// just the front entries.
class MessageTest : public kxtest::OwnedTree
{
  protected:
    KXStack *home = nullptr;
    KXCard *card = nullptr;
    TestControl *button = nullptr;
    std::vector<KXObjectList *> inserted;

    // Gives the tests the smallest complete path: button, card, stack and dispatcher. None of the
    // three objects has a script yet, so a test sees the handlers it sets and no others.
    void SetUp() override
    {
        KXtrylock = 0;
        KXmessagemessages = false;
        kxtest::openscripting();
        home = newstack("Home");
        // Once appended, the stack is a main stack of the dispatcher and, being the first, the one
        // gethome returns.
        KXdispatcher->appendstack(home);
        card = newcard(home, "c1");
        button = newcontrol(home, card, "b1");
        KXdefaultstackptr = home;
    }

    void TearDown() override
    {
        // Front entries are unlinked first and deleted after both list heads are null, so neither
        // list can lead to a freed entry.
        for (KXObjectList *e : inserted) {
            // The list may run empty on the way, and remove is called only while there is a head
            // to work on.
            if (KXfrontscripts != nullptr)
                e->remove(KXfrontscripts);
        }
        KXfrontscripts = nullptr;
        KXbackscripts = nullptr;
        for (KXObjectList *e : inserted)
            delete e;
        KXmessagemessages = false;
        KXnusing = 0;
        kxtest::closeengine(true);
        kxtest::freeglobals();
    }

    // Takes the list head by reference, since appending to an empty list has to change it.
    void addscript(KXObjectList *&list, KXObject *object)
    {
        KXObjectList *e = new KXObjectList(object);
        e->appendto(list);
        // Compares the addresses of the two variables, not what they point at, to tell which list
        // was meant. Front entries are kept for TearDown to free.
        if (&list == &KXfrontscripts)
            inserted.push_back(e);
        else
            backs.push_back(e);
    }
    std::vector<KXObjectList *> backs;
    // Takes the head off until the list is empty. remove is handed KXbackscripts itself and moves
    // it on to the next entry, so the entry can be deleted right after it. A test calls this
    // before it ends, because TearDown sets the head to null without deleting what hangs from it.
    void clearbackscripts()
    {
        while (KXbackscripts != nullptr) {
            KXObjectList *e = KXbackscripts;
            e->remove(KXbackscripts);
            delete e;
        }
        backs.clear();
    }
};

// ---- the order of the path ----

TEST_F(MessageTest, PathRunsObjectThenOwnersThenStack)
{
    setscript(button, logger("button", "mouseUp", true));
    setscript(card, logger("card", "mouseUp", true));
    setscript(home, logger("stack", "mouseUp", true));
    // Clearing comes after the scripts are set, so the log holds what the message itself causes.
    clearlog();
    // The stack passes and the dispatcher has no back scripts: the message was passed.
    EXPECT_EQ(button->message(KXM_mouse_up), ES_PASS);
    EXPECT_EQ(logtext(), "button,card,stack,");
}

// The card would log as well if the message reached it; the single name in the log shows that it
// did not.
TEST_F(MessageTest, HandlerThatDoesNotPassEndsThePath)
{
    setscript(button, logger("button", "mouseUp", false));
    setscript(card, logger("card", "mouseUp", true));
    clearlog();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(logtext(), "button,");
}

TEST_F(MessageTest, NobodyHandlesGivesNotHandled)
{
    // With no handler on the whole path the status differs from ES_PASS, which needs at least one
    // that ran and passed.
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NOT_HANDLED);
}

// The group does not own the button, whose parent is the card, yet it gets the message as a
// background of that card. The button has no script, so the log starts with the card.
TEST_F(MessageTest, BackgroundGroupsAfterCardBeforeStack)
{
    KXGroup *group = new KXGroup;
    group->setname_cstring("bg");
    group->setflag(false, F_GROUP_ONLY);
    // The group belongs to the stack and is then placed on the card, which is how a background can
    // be shared between cards.
    home->appendcontrol(group);
    card->newcontrol(group, false);
    group->setparent(card);
    setscript(group, logger("group", "mouseUp", true));
    setscript(card, logger("card", "mouseUp", true));
    setscript(home, logger("stack", "mouseUp", false));
    clearlog();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(logtext(), "card,group,stack,");
}

TEST_F(MessageTest, SubstackPassesToItsMainStack)
{
    KXStack *sub = new KXStack;
    sub->setname_cstring("Sub");
    // Being a substack of home puts home on the path after the substack, so its handler ends the
    // message with ES_NORMAL.
    home->appendsubstack(sub);
    KXCard *subcard = newcard(sub, "sc");
    setscript(subcard, logger("subcard", "openCard", true));
    setscript(sub, logger("substack", "openCard", true));
    setscript(home, logger("main", "openCard", false));
    clearlog();
    EXPECT_EQ(subcard->message(KXM_open_card), ES_NORMAL);
    EXPECT_EQ(logtext(), "subcard,substack,main,");
}

TEST_F(MessageTest, HomeStackIsNotOnThePathOfOtherMainStacks)
{
    KXStack *other = newstack("Other");
    KXdispatcher->appendstack(other);
    KXCard *othercard = newcard(other, "oc");
    setscript(home, logger("home", "openCard", false));
    setscript(other, logger("other", "openCard", true));
    clearlog();
    // The home handler would have ended the message with ES_NORMAL. ES_PASS together with the log
    // shows that it was not asked.
    EXPECT_EQ(othercard->message(KXM_open_card), ES_PASS);
    EXPECT_EQ(logtext(), "other,");
}

// ---- front scripts ----

TEST_F(MessageTest, FrontScriptRunsFirst)
{
    // A front script is an ordinary control entered in the list; it is not the target and does not
    // own it.
    TestControl *front = newcontrol(home, card, "front");
    setscript(front, logger("front", "mouseUp", true));
    setscript(button, logger("button", "mouseUp", false));
    addscript(KXfrontscripts, front);
    clearlog();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(logtext(), "front,button,");
}

// Nothing but the front script has a handler. Its pass is remembered to the end of the path, so
// the result is ES_PASS and not ES_NOT_HANDLED.
TEST_F(MessageTest, FrontScriptPassingAndNoHandlerGivesPassed)
{
    TestControl *front = newcontrol(home, card, "front");
    setscript(front, logger("front", "mouseUp", true));
    addscript(KXfrontscripts, front);
    EXPECT_EQ(button->message(KXM_mouse_up), ES_PASS);
}

// ---- refusal ----

TEST_F(MessageTest, DisabledObjectRefusesMessagesUnlessSent)
{
    setscript(button, logger("button", "mouseUp", false));
    button->setflag(true, F_DISABLED);
    clearlog();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NOT_HANDLED);
    EXPECT_EQ(logtext(), "");
    // The fourth argument marks the message as sent, which gets it past the disabled flag. The
    // call before it left that argument at its default and was refused.
    EXPECT_EQ(button->message(KXM_mouse_up, nullptr, true, true, false), ES_NORMAL);
    EXPECT_EQ(logtext(), "button,");
}

TEST_F(MessageTest, LockedMessagesAreRefusedUnlessForced)
{
    setscript(button, logger("button", "mouseUp", false));
    KXlockmessages = true;
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NOT_HANDLED);
    // The fifth argument forces delivery while KXlockmessages is set.
    EXPECT_EQ(button->message(KXM_mouse_up, nullptr, true, false, true), ES_NORMAL);
    // The lock is a global that the fixture does not reset, so the test has to lift it.
    KXlockmessages = false;
}

// ---- private handlers ----

TEST_F(MessageTest, PrivateHandlerIsNeverRunByAMessageButIsFound)
{
    // The private handler would log "private," if the message ran it, so the empty log below is a
    // real check.
    setscript(button, "private on mouseUp\nglobal gLog\nput \"private,\" after gLog\nend mouseUp\n");
    clearlog();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NOT_HANDLED);
    EXPECT_EQ(logtext(), "");
    // Looking a handler up does not filter out private ones; the caller has to ask
    // isprivatehandler. The name "mouseup" below also shows that case does not matter.
    KXHandler *h = button->findhandler(HT_MESSAGE, "mouseUp");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isprivatehandler());
    EXPECT_TRUE(button->hashandler(HT_MESSAGE, "mouseup"));
}

// ---- behaviours ----

TEST_F(MessageTest, BehaviourRunsAfterOwnScriptAndBeforeOwners)
{
    TestControl *behaviour = newcontrol(home, card, "beh");
    setscript(behaviour, logger("behaviour", "mouseUp", true));
    setscript(button, logger("button", "mouseUp", true));
    setscript(card, logger("card", "mouseUp", false));
    // A behaviour is attached in three steps: Acquire gets a use of the registry entry for this id
    // and stack name, setuse hands it to the button, and Resolve ties the entry to the real
    // object. Resolve also marks that object with CS_IS_PARENTSCRIPT.
    KXParentScriptUse *use = KXParentScript::Acquire(button, behaviour->getid(), "Home", nullptr);
    ASSERT_NE(use, nullptr);
    button->setuse(use);
    use->GetParent()->Resolve(behaviour);
    EXPECT_TRUE(behaviour->getstate(CS_IS_PARENTSCRIPT));
    clearlog();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    // The card owns both controls and comes last, so the behaviour counts as part of the button's
    // own step on the path.
    EXPECT_EQ(logtext(), "button,behaviour,card,");
}

// The card has a handler too, but the behaviour does not pass, so the message ends before the
// owners.
TEST_F(MessageTest, OwnHandlerPassesAndBehaviourHandles)
{
    TestControl *behaviour = newcontrol(home, card, "beh");
    setscript(behaviour, logger("behaviour", "mouseUp", false));
    setscript(button, logger("button", "mouseUp", true));
    setscript(card, logger("card", "mouseUp", false));
    KXParentScriptUse *use = KXParentScript::Acquire(button, behaviour->getid(), "Home", nullptr);
    button->setuse(use);
    use->GetParent()->Resolve(behaviour);
    clearlog();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(logtext(), "button,behaviour,");
}

// A control that answers as a button, the only kind of object that serves as a behaviour.
class BehaviourButton : public KXControl
{
  public:
    Chunk_term gettype() const override { return CT_BUTTON; }
};

std::string vartext(KXVariable *v)
{
    if (v == nullptr)
        return "<none>";
    KXExecPoint ep;
    v->value.fetch(ep);
    ep.tos();
    return text(ep.getsvalue());
}

TEST_F(MessageTest, PreserveVariablesKeepsAnObjectsScriptLocalsWhenItsScriptIsSet)
{
    // The old setting is put back right after the last setscript, before any further ASSERT could
    // leave the test early.
    bool saved = KXpreservevariables;
    KXpreservevariables = true;
    setscript(button, "local sKept\nlocal sReset = \"init\"\n");
    ASSERT_NE(button->gethlist(), nullptr);
    KXVarref *ref = nullptr;
    // findvar hands out a new reference object through the pointer, and the caller deletes it.
    ASSERT_EQ(button->gethlist()->findvar(KXString("sKept"), &ref), PS_NORMAL);
    ref->variable->value.assign_string(KXString("survives"));
    delete ref;
    // The two declarations have changed places, so a value carried over by position would land in
    // the wrong variable.
    setscript(button, "local sReset = \"init\"\nlocal sKept\n");
    KXpreservevariables = saved;
    ASSERT_NE(button->gethlist(), nullptr);
    ASSERT_EQ(button->gethlist()->findvar(KXString("sKept"), &ref), PS_NORMAL);
    EXPECT_EQ(vartext(ref->variable), "survives");
    delete ref;
}

// The button's script sets a use's copies of two script locals; recompiling the script then
// either carries them over by name (preserveVariables) or drops them.
class BehaviourLocals : public MessageTest
{
  protected:
    KXControl *behaviour = nullptr;
    KXParentScriptUse *use = nullptr;
    bool savedpreserve = false;

    // Sets up a behaviour with two script locals and gives the button's use its own values for
    // them, "keptA" and "keptB", which differ from the initial "one" and "two". The base SetUp has
    // to run first because it makes the stack, card and button used here.
    void SetUp() override
    {
        MessageTest::SetUp();
        savedpreserve = KXpreservevariables;
        // The object must report itself as a button, so a plain TestControl is not used.
        behaviour = new BehaviourButton;
        behaviour->setname_cstring("beh");
        home->appendcontrol(behaviour);
        behaviour->setparent(card);
        setscript(behaviour, "local sFirst = \"one\"\nlocal sSecond = \"two\"\n");
        use = KXParentScript::Acquire(button, behaviour->getid(), "Home", nullptr);
        ASSERT_NE(use, nullptr);
        button->setuse(use);
        use->GetParent()->Resolve(behaviour);
        ASSERT_TRUE(behaviour->getstate(CS_IS_PARENTSCRIPT));
        // Reading the first variable shows that the use's copies start with the values declared in
        // the script.
        ASSERT_EQ(vartext(use->GetVariable(0)), "one");
        use->GetVariable(0)->value.assign_string(KXString("keptA"));
        use->GetVariable(1)->value.assign_string(KXString("keptB"));
    }
    void TearDown() override
    {
        // Restored before the base teardown; the tests of this class change the setting and leave
        // it changed.
        KXpreservevariables = savedpreserve;
        MessageTest::TearDown();
    }
};

TEST_F(BehaviourLocals, RecompilingWithPreserveVariablesCarriesValuesByName)
{
    // Set just before recompiling, since the setting is read when the new script replaces the old
    // one.
    KXpreservevariables = true;
    // A declaration without a value takes the old value over; one with a value starts afresh.
    setscript(behaviour, "local sFresh = \"fresh\"\nlocal sFirst\nlocal sSecond = \"again\"\nlocal sThird\n");
    // The copies are there directly after recompiling, one for each of the four declarations.
    // sFirst has moved from index 0 to 1 and still holds "keptA", sSecond has its new initial
    // value and not "keptB", and sThird had no old value to take. Index 4 is past the end and
    // gives null.
    EXPECT_EQ(use->GetVariableCount(), 4u);
    EXPECT_EQ(vartext(use->GetVariable(0)), "fresh");
    EXPECT_EQ(vartext(use->GetVariable(1)), "keptA");
    EXPECT_EQ(vartext(use->GetVariable(2)), "again");
    EXPECT_EQ(vartext(use->GetVariable(3)), "");
    EXPECT_EQ(use->GetVariable(4), nullptr);
}

TEST_F(BehaviourLocals, RecompilingWithoutPreserveVariablesStartsAfresh)
{
    KXpreservevariables = false;
    setscript(behaviour, "local sSecond = \"new\"\nlocal sFirst\n");
    // Has to be read before GetVariable: the copies are dropped, and asking for one makes them
    // anew from the script's initial values. sFirst is then empty and not "keptA".
    EXPECT_EQ(use->GetVariableCount(), 0u);
    EXPECT_EQ(vartext(use->GetVariable(0)), "new");
    EXPECT_EQ(vartext(use->GetVariable(1)), "");
}

TEST_F(BehaviourLocals, AScriptThatFailsToCompileDropsTheValues)
{
    KXpreservevariables = true;
    KXExecPoint ep(behaviour);
    // The parenthesis is not closed, so compilation fails after sFirst has already been declared.
    // The declaration does not save the old value.
    std::string broken = "local sFirst\non mouseUp\nput (1 into x\nend mouseUp\n";
    ep.copysvalue(broken.data(), (uint32_t)broken.size());
    behaviour->setprop(0, P_SCRIPT, ep, KXString("", 0), KXString("", 0), false);
    // A failed compilation leaves the object without a handler list, so there are no script locals
    // the use could match.
    EXPECT_EQ(behaviour->gethlist(), nullptr);
    EXPECT_EQ(use->GetVariableCount(), 0u);
}

TEST_F(MessageTest, ResolveFindsTheButtonOrBlocks)
{
    KXParentScriptUse *use = KXParentScript::Acquire(button, 999, "Nowhere", nullptr);
    button->setuse(use);
    // True does not mean that an object was found. No stack is called "Nowhere", so the entry is
    // blocked and has no object, and yet the call succeeds.
    EXPECT_TRUE(button->resolveparentscript());
    EXPECT_TRUE(use->GetParent()->IsBlocked());
    EXPECT_EQ(use->GetParent()->GetObject(), nullptr);
}

// ---- back scripts and the dispatcher ----

TEST_F(MessageTest, DispatcherWithoutBackScriptsIsNotHandled)
{
    // Calls the dispatcher directly, without an object before it, so the status comes from the
    // back scripts alone, and there are none.
    EXPECT_EQ(KXdispatcher->handle(HT_MESSAGE, "mouseUp", nullptr, true, false), ES_NOT_HANDLED);
}

TEST_F(MessageTest, BackScriptsInOrderFirstPassSecondMissingGivesPassed)
{
    TestControl *b1 = newcontrol(home, card, "back1");
    TestControl *b2 = newcontrol(home, card, "back2");
    setscript(b1, logger("back1", "mouseUp", true));
    // The second script has a handler, but for another message, so the walk gets past it without
    // running anything.
    setscript(b2, "on other\nend other\n");
    addscript(KXbackscripts, b1);
    addscript(KXbackscripts, b2);
    // The target watches messages: nobody handled it at the end (the last status was 10).
    setscript(button, "on messageNotHandled pType, pName\nglobal gLog\nput \"nh:\" & pType & \":\" & pName & "
                      "\",\" after gLog\nend messageNotHandled\n");
    clearlog();
    // messageNotHandled goes to the target, and here no message call sets one, so the test does
    // it. KXmessagemessages switches the report on.
    KXtargetptr = button;
    KXmessagemessages = true;
    // ES_PASS although the last script asked had no handler: the pass of the first one counts for
    // the whole walk.
    EXPECT_EQ(KXdispatcher->handle(HT_MESSAGE, "mouseUp", nullptr, true, false), ES_PASS);
    KXmessagemessages = false;
    KXtargetptr = nullptr;
    EXPECT_EQ(logtext(), "back1,nh:message:mouseUp,");
    clearbackscripts();
}

TEST_F(MessageTest, BackScriptThatHandlesStopsTheWalk)
{
    TestControl *b1 = newcontrol(home, card, "back1");
    TestControl *b2 = newcontrol(home, card, "back2");
    setscript(b1, logger("back1", "mouseUp", false));
    setscript(b2, logger("back2", "mouseUp", false));
    addscript(KXbackscripts, b1);
    addscript(KXbackscripts, b2);
    clearlog();
    // The second script has the same handler, but the first keeps the message and the walk ends
    // there.
    EXPECT_EQ(KXdispatcher->handle(HT_MESSAGE, "mouseUp", nullptr, true, false), ES_NORMAL);
    EXPECT_EQ(logtext(), "back1,");
    clearbackscripts();
}

TEST_F(MessageTest, BackScriptsComeAfterTheStack)
{
    TestControl *b1 = newcontrol(home, card, "back1");
    setscript(b1, logger("back", "mouseUp", false));
    addscript(KXbackscripts, b1);
    setscript(home, logger("stack", "mouseUp", true));
    clearlog();
    // Sent to the button, so the whole path runs: the stack passes and the back script, asked by
    // the dispatcher at the end, keeps the message.
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(logtext(), "stack,back,");
    clearbackscripts();
}

// The dispatcher is the root of the object tree and answers with fixed defaults for the inherited
// properties. Colours, sizes and styles are all compared as text after tos().
TEST_F(MessageTest, DispatcherRootDefaults)
{
    struct Case {
        Properties which;
        const char *expected;
    } cases[] = {
        {P_FOREGROUNDCOLOR, "black"}, {P_BACKGROUNDCOLOR, "white"}, {P_HILITECOLOR, "white"},
        {P_SHADOWCOLOR, "black"},     {P_TEXTALIGN, "left"},        {P_TEXTFONT, "helvetica"},
        {P_TEXTHEIGHT, "18"},         {P_TEXTSIZE, "14"},           {P_TEXTSTYLE, "plain"},
        {P_FOCUSPATTERN, ""},
    };
    for (const Case &c : cases) {
        KXExecPoint ep;
        ASSERT_EQ(KXdispatcher->getprop(0, c.which, ep, KXString("", 0), false), ES_NORMAL) << c.which;
        ep.tos();
        EXPECT_EQ(text(ep.getsvalue()), c.expected) << c.which;
    }
    KXExecPoint ep;
    // A property outside this set is an error and not an empty value. Just the leading number of
    // the error list is compared, as the rest may vary.
    EXPECT_EQ(KXdispatcher->getprop(0, P_NAME, ep, KXString("", 0), false), ES_ERROR);
    EXPECT_EQ(text(KXeerror->getsvalue()).substr(0, 4), "348,");
}

TEST_F(MessageTest, DispatcherLookups)
{
    // Names are compared without regard to case, and id 0 finds no stack.
    EXPECT_EQ(KXdispatcher->gethome(), home);
    EXPECT_TRUE(KXdispatcher->ismainstack(home));
    EXPECT_EQ(KXdispatcher->findstackid(0), nullptr);
    EXPECT_EQ(KXdispatcher->findmainstackname(KXString("HOME")), home);
    KXStack *sub = new KXStack;
    sub->setname_cstring("Sub");
    home->appendsubstack(sub);
    // With a second name the search is for a substack of that main stack; with null in its place
    // the first name is that of a main stack.
    EXPECT_EQ(KXdispatcher->findprecisestack("sub", "Home"), sub);
    EXPECT_EQ(KXdispatcher->findprecisestack("Missing", "Home"), nullptr);
    EXPECT_EQ(KXdispatcher->findprecisestack("Home", nullptr), home);
    EXPECT_FALSE(KXdispatcher->ismainstack(sub));
}

// ---- errors ----

TEST_F(MessageTest, FailingHandlerAddsErrorWithLongId)
{
    setscript(button, "on mouseUp\nput 1 into x\nnoSuchCommandHere\nend mouseUp\n");
    KXHandler *h = button->findhandler(HT_MESSAGE, "mouseUp");
    ASSERT_NE(h, nullptr);
    // Runs the handler directly, without the message path, so the error entry for the object is
    // added by exechandler.
    EXPECT_EQ(button->exechandler(h, nullptr), ES_ERROR);
    KXExecPoint ep(button);
    ASSERT_EQ(button->getprop(0, P_LONG_ID, ep, KXString("", 0), false), ES_NORMAL);
    std::string list = text(KXeerror->getsvalue());
    // The object's entry is the last line of the list. If the list had a single line, rfind would
    // return npos, and npos + 1 wraps to 0 and takes the whole text.
    std::string last = list.substr(list.rfind('\n') + 1);
    EXPECT_EQ(last, "353,0,0," + text(ep.getsvalue()));
}

TEST_F(MessageTest, WithoutUserInterfaceErrorGoesToStandardError)
{
    // The program name that the report starts with comes from this global. The cast is needed
    // because it is not a pointer to const.
    KXcmd = const_cast<char *>("kinetrix");
    setscript(button, "on mouseUp\nput 1 into x\nnoSuchCommandHere\nend mouseUp\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(button->message(KXM_mouse_up), ES_ERROR);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kinetrix: Script execution error at line 3, column 1\n");
    KXcmd = nullptr;
}

TEST_F(MessageTest, RecursionGuardGivesErrorTwo)
{
    // A handler that would simply succeed, so ES_ERROR below can only come from the guard.
    setscript(button, logger("button", "mouseUp", false));
    char here;
    // A start-up frame 10 MB further up the machine stack, computed without pointer arithmetic
    // beyond the object.
    KXstackbottom = reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(&here) - 10 * 1024 * 1024);
    EXPECT_EQ(button->message(KXM_mouse_up), ES_ERROR);
    // Set back at once, as a start-up address this far away would make later messages fail in the
    // same way.
    KXstackbottom = nullptr;
}

TEST_F(MessageTest, ScriptThatFailsToCompileIsReportedOnceUntilForced)
{
    // The card listens for the report about the button's script; each report adds one "spe," to
    // the log.
    setscript(
        card,
        "on scriptParsingError pErrors\nglobal gLog\nput \"spe,\" after gLog\nend scriptParsingError\n");
    // An if without a condition does not compile.
    setscript(button, "on mouseUp\nif\nend mouseUp\n");
    clearlog();
    // The second argument forces a compilation, and the failure is reported and marked with
    // HH_DEAD_SCRIPT. Without force, as further down, the mark is enough to return false without a
    // new report.
    EXPECT_FALSE(button->parsescript(true, true));
    EXPECT_EQ(logtext(), "spe,");
    EXPECT_TRUE(button->gethashandlers() & HH_DEAD_SCRIPT);
    // No further compilation, so no further report.
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NOT_HANDLED);
    EXPECT_FALSE(button->parsescript(true, false));
    EXPECT_EQ(logtext(), "spe,");
    // A corrected script clears the failure.
    setscript(button, logger("button", "mouseUp", false));
    EXPECT_EQ(button->message(KXM_mouse_up), ES_NORMAL);
    EXPECT_EQ(logtext(), "spe,button,");
}

TEST_F(MessageTest, HandlerCacheRecordsFrequentMessages)
{
    setscript(
        button,
        "on idle\nend idle\non mouseWithin\nend mouseWithin\nprivate on closeControl\nend closeControl\n");
    // The cache has one bit for each of a few frequent messages, so a caller can tell cheaply
    // whether a handler exists. closeControl is defined but private and leaves its bit clear, the
    // same as openControl, which is not defined at all.
    uint8_t cache = button->gethashandlers();
    EXPECT_TRUE(cache & HH_IDLE);
    EXPECT_TRUE(cache & HH_MOUSE_WITHIN);
    EXPECT_FALSE(cache & HH_CLOSE_CONTROL);
    EXPECT_FALSE(cache & HH_OPEN_CONTROL);
}

TEST_F(MessageTest, DomessAndEvalRunInTheObjectsContext)
{
    // domess compiles and runs the text as statements in the button's context and says whether
    // that worked.
    EXPECT_TRUE(button->domess("global gLog\nput \"done\" into gLog"));
    EXPECT_EQ(logtext(), "done");
    KXExecPoint ep(card);
    // The result goes into the caller's execution point, even though that was made for the card.
    // On failure the same place receives an error text instead of a value.
    EXPECT_TRUE(button->eval("3 + 4", ep));
    ep.tos();
    EXPECT_EQ(text(ep.getsvalue()), "7");
    KXExecPoint bad(card);
    EXPECT_FALSE(button->eval("3 +", bad));
    EXPECT_EQ(text(bad.getsvalue()), "Error parsing expression\n");
}

// ---- the behaviour registry ----

TEST(ParentScriptTest, SharedEntriesAndRelease)
{
    // Plain controls outside any stack are enough, since the registry just needs objects to hand
    // the uses to.
    KXControl a, b;
    KXParentScriptUse *ua = KXParentScript::Acquire(&a, 1001, "Lib", nullptr);
    KXParentScriptUse *ub = KXParentScript::Acquire(&b, 1001, "Lib", nullptr);
    KXParentScriptUse *uc = KXParentScript::Acquire(&b, 1001, "Lib", "Main");
    ASSERT_NE(ua, nullptr);
    ASSERT_NE(ub, nullptr);
    ASSERT_NE(uc, nullptr);
    // Entries are told apart by id, stack name and the last argument. The first two calls agree in
    // all three and share one entry; the third differs by "Main" and gets its own.
    EXPECT_EQ(ua->GetParent(), ub->GetParent());
    EXPECT_NE(ua->GetParent(), uc->GetParent());
    // Taken while both entries exist. Releasing ua leaves the shared entry to ub; ub is its last
    // use and removes it, and uc removes the other, so the count falls by 0, 1 and 2.
    uint32_t before = KXParentScript::GetTableOccupancy();
    ua->Release();
    EXPECT_EQ(KXParentScript::GetTableOccupancy(), before);
    ub->Release();
    EXPECT_EQ(KXParentScript::GetTableOccupancy(), before - 1);
    uc->Release();
    EXPECT_EQ(KXParentScript::GetTableOccupancy(), before - 2);
    // Without a stack name no use is made and null comes back.
    EXPECT_EQ(KXParentScript::Acquire(&a, 1, nullptr, nullptr), nullptr);
}

TEST(ParentScriptTest, TableGrowsAndShrinks)
{
    KXControl a;
    std::vector<KXParentScriptUse *> uses;
    // Entries left over from elsewhere are counted in, so the loop fills the table to exactly 1024
    // whatever it starts from.
    uint32_t start = KXParentScript::GetTableOccupancy();
    for (uint32_t i = 0; i < 1024 - start; i++)
        uses.push_back(KXParentScript::Acquire(&a, 50000 + i, "S", nullptr));
    // A completely full table has not grown yet; growth waits for the next new entry.
    EXPECT_EQ(KXParentScript::GetTableCapacity(), 1024u);
    // The 1,025th entry finds the table full and doubles it.
    uses.push_back(KXParentScript::Acquire(&a, 90000, "S", nullptr));
    EXPECT_EQ(KXParentScript::GetTableCapacity(), 2048u);
    // Every entry is still found after the growth: acquiring again shares.
    KXParentScriptUse *again = KXParentScript::Acquire(&a, 50000, "S", nullptr);
    // Looks up an entry made before the growth. The same parent shows it was found again and not
    // created twice, and the release that follows leaves it in place because uses[0] still holds
    // it.
    EXPECT_EQ(again->GetParent(), uses[0]->GetParent());
    again->Release();
    // Releases all but the last three uses. Writing i + 3 on the left avoids a subtraction on an
    // unsigned size.
    for (size_t i = 0; i + 3 < uses.size(); i++)
        uses[i]->Release();
    // With three entries of this test left the table has halved again, from 2048 to 1024.
    EXPECT_EQ(KXParentScript::GetTableCapacity(), 1024u);
    for (size_t i = uses.size() - 3; i < uses.size(); i++)
        uses[i]->Release();
}

} // namespace

// ---- the step budget an embedding sets ----

TEST_F(MessageTest, StepBudgetStopsEndlessLoopsUntilItIsReset)
{
    // spin counts its own iterations in gLog, so the log tells how far the loop got; once has no
    // loop at all.
    setscript(home, "on spin\nglobal gLog\nrepeat forever\nadd 1 to gLog\nend repeat\nend spin\n"
                    "on once\nglobal gLog\nput \"ran\" into gLog\nend once\n");
    KXsteplimit = 50;
    KXsteps = 0;
    // The loop is stopped as an interrupt stops it, after the budget's iterations.
    EXPECT_EQ(home->message("spin"), ES_ERROR);
    // The body runs before the count is checked against the limit, so a budget of 50 lets the 51st
    // addition happen.
    EXPECT_EQ(logtext(), "51");
    // Spent: every later loop check stops at once, until the embedding resets the count.
    EXPECT_EQ(home->message("spin"), ES_ERROR);
    // KXsteps is still above the limit, so the second call gets through the body once and stops:
    // 51 + 1 = 52.
    EXPECT_EQ(logtext(), "52");
    // Both are globals that the fixture does not reset, so the test puts them back to 0 itself.
    KXsteps = 0;
    KXsteplimit = 0;
    // A handler without loops never counts.
    EXPECT_EQ(home->message("once"), ES_NORMAL);
    EXPECT_EQ(logtext(), "ran");
}
