// Groups between the card and their children: the keyboard focus in tab order and in tab groups,
// keys handed on, the mouse routed to the child under it, presses kept by the child that took
// them, the edit tools' choice between a grouped control and its group, and radio behaviour.
// Scripts on the objects log the messages they receive.

#include "button.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "sellist.h"
#include "support/objecttree.h"
#include "uidc.h"
#include "undolist.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace kxtest;

const uint32_t KEY_TAB = 0xff09;
const uint32_t KEY_LEFT = 0xff51;
const uint32_t KEY_RIGHT = 0xff53;
const uint32_t KEY_DOWN = 0xff54;

KXRectangle R(int x, int y, int w, int h)
{
    return KXRectangle{(int16_t)x, (int16_t)y, (uint16_t)w, (uint16_t)h};
}

// A handler per message that appends "who:message params;" to the global gLog.
std::string recorder(const std::string &who)
{
    struct Entry {
        const char *name;
        int params;
    } entries[] = {{"mouseEnter", 0}, {"mouseLeave", 0}, {"mouseMove", 2}, {"mouseDown", 1},
                   {"mouseUp", 1},    {"focusIn", 0},    {"focusOut", 0},  {"dragStart", 0}};
    std::string s;
    for (const Entry &e : entries) {
        std::string name = e.name;
        s += "on " + name + (e.params == 0 ? "" : e.params == 1 ? " p1" : " p1, p2") + "\nglobal gLog\n";
        s += "put \"" + who + ":" + name + "\"";
        if (e.params >= 1)
            s += " & \" \" & p1";
        if (e.params == 2)
            s += " & \",\" & p2";
        s += " & \";\" after gLog\n";
        if (name == "mouseDown")
            s += "pass mouseDown\n";
        s += "end " + name + "\n";
    }
    return s;
}

// A button that takes presses as a button does: pressed until the release; in the edit tools the
// press selects it.
class PressButton : public KXButton
{
  public:
    bool mdown(uint16_t which) override
    {
        state |= CS_MFOCUSED;
        if (gettool() == T_POINTER) {
            start(true);
            return true;
        }
        message(KXM_mouse_down, which);
        return true;
    }
    bool mup(uint16_t which) override
    {
        state &= ~(uint32_t)CS_MFOCUSED;
        if (gettool() == T_POINTER) {
            end();
            return true;
        }
        message(KXM_mouse_up, which);
        return true;
    }
};

class GroupInput : public CardWorld
{
  protected:
    // Buttons take keyboard focus in the Windows 95 look; in the Macintosh look only the default
    // button, autoArm buttons and combo boxes do.
    void SetUp() override
    {
        CardWorld::SetUp();
        KXlook = LF_WIN95;
    }
    void TearDown() override
    {
        KXlook = LF_MAC;
        CardWorld::TearDown();
    }
    // A traversable button in the group that logs its messages under its name.
    PressButton *button(KXGroup *g, const char *name, KXRectangle r, uint32_t style = 0)
    {
        PressButton *b = new PressButton;
        b->setname_cstring(name);
        b->setid(stack->newid());
        b->setflag(true, F_VISIBLE | F_TRAVERSAL_ON);
        b->setflag(true, style);
        // Each card keeps its own hilite.
        b->setflag(false, F_SHARED_HILITE);
        b->setrect(r);
        g->appendcontrol(b);
        setscript(b, recorder(name));
        return b;
    }
    // Opens the stack in its window mode (the tool then applies to its controls) and clears the
    // log.
    void openstack()
    {
        stack->open();
        clearlog();
    }
};

// ---- keyboard focus ----

class TabGroup : public GroupInput
{
  protected:
    KXGroup *g = nullptr;
    KXButton *b1 = nullptr, *b2 = nullptr, *b3 = nullptr;
    void SetUp() override
    {
        GroupInput::SetUp();
        g = group("g");
        g->setflag(true, F_TAB_GROUP_BEHAVIOR);
        b1 = button(g, "b1", R(10, 10, 20, 20), BS_RADIO);
        b2 = button(g, "b2", R(40, 10, 20, 20), BS_RADIO);
        b3 = button(g, "b3", R(70, 10, 20, 20), BS_RADIO);
        openstack();
    }
};

TEST_F(TabGroup, TabEntersAtTheFirstButtonAndTheNextTabLeaves)
{
    // The card's tab walk asks the group; it names its bottom child, then focuses it.
    EXPECT_TRUE(g->kfocusnext(false));
    EXPECT_EQ(g->getoldkfocused(), b1);
    EXPECT_EQ(g->getkfocused(), nullptr);
    g->kfocus();
    EXPECT_EQ(g->getkfocused(), b1);
    EXPECT_TRUE(g->getstate(CS_KFOCUSED));
    EXPECT_EQ(logtext(), "b1:focusIn;");
    // A tab group is one stop: the next tab leaves it.
    EXPECT_FALSE(g->kfocusnext(false));
    EXPECT_FALSE(g->kfocusprev(false));
    clearlog();
    g->kunfocus();
    EXPECT_EQ(logtext(), "b1:focusOut;");
    EXPECT_FALSE(g->getstate(CS_KFOCUSED));
    EXPECT_EQ(g->getkfocused(), nullptr);
    // Focused directly, the group gives the focus to the child it remembered.
    clearlog();
    g->kfocus();
    EXPECT_EQ(g->getkfocused(), b1);
    EXPECT_EQ(logtext(), "b1:focusIn;");
}

TEST_F(TabGroup, ArrowKeysCycleThroughTheButtonsAndWrap)
{
    g->kfocusnext(false);
    g->kfocus();
    struct Step {
        uint32_t key;
        KXButton *focused;
    } steps[] = {{KEY_RIGHT, b2}, {KEY_DOWN, b3}, {KEY_RIGHT, b1}, {KEY_LEFT, b3}, {KEY_LEFT, b2}};
    for (const Step &s : steps) {
        EXPECT_TRUE(g->kdown("", s.key));
        EXPECT_EQ(g->getkfocused(), s.focused) << s.key;
        EXPECT_TRUE(g->getstate(CS_KFOCUSED));
    }
    EXPECT_FALSE(b1->getstate(CS_KFOCUSED));
    EXPECT_FALSE(b3->getstate(CS_KFOCUSED));
    EXPECT_TRUE(b2->getstate(CS_KFOCUSED));
}

TEST_F(TabGroup, ShiftTabEntersAtTheLastButton)
{
    EXPECT_TRUE(g->kfocusprev(false));
    EXPECT_EQ(g->getoldkfocused(), b3);
}

TEST_F(TabGroup, WithoutTraversalOnTheGroupIsSkipped)
{
    g->setflag(false, F_TRAVERSAL_ON);
    EXPECT_FALSE(g->kfocusnext(false));
    EXPECT_FALSE(g->kfocusprev(false));
    EXPECT_EQ(g->getoldkfocused(), nullptr);
}

TEST_F(GroupInput, TabMovesThroughAPlainGroupsChildrenThenOn)
{
    KXGroup *g = group("g");
    KXButton *c1 = button(g, "c1", R(10, 10, 20, 20));
    KXButton *c2 = button(g, "c2", R(40, 10, 20, 20));
    KXButton *off = button(g, "off", R(70, 10, 20, 20));
    off->setflag(false, F_TRAVERSAL_ON);
    openstack();
    EXPECT_TRUE(g->kfocusnext(false));
    g->kfocus();
    clearlog();
    EXPECT_TRUE(g->kfocusnext(false));
    EXPECT_EQ(g->getkfocused(), c2);
    EXPECT_EQ(logtext(), "c1:focusOut;c2:focusIn;");
    // No child after it takes the focus: c2 loses it and the card moves on.
    clearlog();
    EXPECT_FALSE(g->kfocusnext(false));
    EXPECT_EQ(logtext(), "c2:focusOut;");
    EXPECT_FALSE(c1->getstate(CS_KFOCUSED) || c2->getstate(CS_KFOCUSED));
}

TEST_F(GroupInput, KeysGoToTheFocusedChild)
{
    KXGroup *g = group("g");
    button(g, "c1", R(10, 10, 20, 20));
    openstack();
    EXPECT_FALSE(g->kdown(" ", ' ')); // nothing focused yet
    g->kfocusnext(false);
    g->kfocus();
    clearlog();
    // Space on a control without a key handler clicks it.
    EXPECT_TRUE(g->kdown(" ", ' '));
    EXPECT_EQ(logtext(), "c1:mouseUp 1;");
    EXPECT_FALSE(g->kup(" ", ' '));
}

TEST_F(GroupInput, RemovingTheFocusedChildClearsTheCardsFocus)
{
    KXGroup *g = group("g");
    KXButton *c1 = button(g, "c1", R(10, 10, 20, 20));
    openstack();
    g->kfocusnext(false);
    g->kfocus();
    card->setkfocused(card->getobjptr(g));
    ASSERT_NE(card->getkfocusedptr(), nullptr);
    EXPECT_TRUE(g->removecontrol(c1, true));
    EXPECT_EQ(g->getkfocused(), nullptr);
    EXPECT_EQ(g->getoldkfocused(), nullptr);
    EXPECT_EQ(card->getkfocusedptr(), nullptr);
    delete c1;
}

// ---- the mouse ----

TEST_F(GroupInput, MovingBetweenChildrenLeavesTheFirstAndEntersTheSecond)
{
    KXGroup *g = group("g");
    KXButton *a = button(g, "a", R(10, 10, 50, 20));
    KXButton *b = button(g, "b", R(100, 10, 50, 20));
    setscript(g, recorder("g"));
    openstack();
    EXPECT_TRUE(g->mfocus(20, 20));
    EXPECT_EQ(g->getmfocused(), a);
    EXPECT_EQ(logtext(), "a:mouseEnter;a:mouseMove 20,20;");
    clearlog();
    EXPECT_TRUE(g->mfocus(120, 20));
    EXPECT_EQ(g->getmfocused(), b);
    EXPECT_EQ(logtext(), "a:mouseLeave;b:mouseEnter;b:mouseMove 120,20;");
    // Between the children the group does not take the mouse.
    clearlog();
    EXPECT_FALSE(g->mfocus(80, 20));
    EXPECT_EQ(g->getmfocused(), nullptr);
    EXPECT_EQ(logtext(), "b:mouseLeave;");
}

TEST_F(GroupInput, ANestedGroupGetsNoMouseEnter)
{
    KXGroup *g = group("g");
    KXGroup *n = group("n", g);
    setscript(n, recorder("n"));
    KXButton *c = button(n, "c", R(10, 10, 50, 20));
    openstack();
    EXPECT_TRUE(g->mfocus(20, 20));
    EXPECT_EQ(g->getmfocused(), n);
    EXPECT_EQ(n->getmfocused(), c);
    EXPECT_EQ(logtext(), "c:mouseEnter;c:mouseMove 20,20;");
    // Leaving the outer group leaves the child.
    clearlog();
    g->munfocus();
    EXPECT_EQ(logtext(), "c:mouseLeave;");
    EXPECT_EQ(g->getmfocused(), nullptr);
}

TEST_F(GroupInput, AChildThatTookThePressKeepsTheMovesUntilTheRelease)
{
    KXGroup *g = group("g");
    KXButton *a = button(g, "a", R(10, 10, 50, 20));
    button(g, "b", R(100, 10, 50, 20));
    openstack();
    g->mfocus(20, 20);
    clearlog();
    EXPECT_TRUE(g->mdown(1));
    EXPECT_TRUE(g->getmgrabbed());
    EXPECT_EQ(logtext(), "a:mouseDown 1;");
    // Over the other child and outside the group: still a's.
    clearlog();
    EXPECT_TRUE(g->mfocus(120, 20));
    EXPECT_TRUE(g->mfocus(300, 200));
    EXPECT_EQ(g->getmfocused(), a);
    EXPECT_EQ(logtext(), "a:mouseMove 120,20;a:mouseMove 300,200;");
    clearlog();
    EXPECT_TRUE(g->mup(1));
    EXPECT_FALSE(g->getmgrabbed());
    EXPECT_EQ(logtext(), "a:mouseUp 1;");
    // Without a child under the mouse the press is not the group's.
    g->munfocus();
    EXPECT_FALSE(g->mdown(1));
}

// A group whose child under the mouse can go away while the press is kept.
class GrabGroup : public KXGroup
{
  public:
    void losechild() { mfocused = nullptr; }
};

TEST_F(GroupInput, ADragStartsAtTheChildUnderTheMouseElseAtTheGroup)
{
    GrabGroup *g = group<GrabGroup>("g");
    setscript(g, recorder("g"));
    KXButton *a = button(g, "a", R(10, 10, 50, 20));
    openstack();
    struct Case {
        bool childgone;
        const char *log;
    } cases[] = {{false, "a:dragStart;"}, {true, "g:dragStart;"}};
    for (const Case &c : cases) {
        KXdragtargetptr = nullptr;
        g->mfocus(20, 20);
        ASSERT_TRUE(g->mdown(1));
        if (c.childgone)
            g->losechild();
        clearlog();
        EXPECT_TRUE(g->mdrag()) << c.log;
        EXPECT_EQ(logtext(), c.log);
        // The object that received "dragStart" is the drag's source.
        EXPECT_EQ(KXdragtargetptr, c.childgone ? static_cast<KXObject *>(g) : a) << c.log;
        g->munfocus();
    }
    // Without a press kept by a child nothing drags.
    clearlog();
    EXPECT_FALSE(g->mdrag());
    EXPECT_EQ(logtext(), "");
    KXdragtargetptr = nullptr;
}

TEST_F(GroupInput, InThePointerToolSelectGroupedControlsChoosesTheButtonOrTheGroup)
{
    KXGroup *g = group("g");
    KXButton *a = button(g, "a", R(10, 10, 50, 20));
    KXcurtool = T_POINTER;
    openstack();
    struct Case {
        bool global, own;
        bool buttonselected;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case &c : cases) {
        KXselected->clear(false);
        KXselectgrouped = c.global;
        g->setflag(!c.own, F_SELECT_GROUP);
        KXbuttonstate = 1;
        EXPECT_TRUE(g->mfocus(20, 20));
        EXPECT_TRUE(g->mdown(1));
        KXbuttonstate = 0;
        EXPECT_TRUE(g->mup(1));
        EXPECT_EQ(KXselected->isselected(a), c.buttonselected) << c.global << c.own;
        EXPECT_EQ(KXselected->isselected(g), !c.buttonselected) << c.global << c.own;
        g->munfocus();
    }
}

// ---- radio behaviour ----

TEST_F(GroupInput, ClickingARadioButtonUnhilitesTheOthersButNotCheckBoxes)
{
    KXGroup *g = group("g");
    KXButton *r1 = button(g, "r1", R(10, 10, 20, 20), BS_RADIO);
    KXButton *r2 = button(g, "r2", R(40, 10, 20, 20), BS_RADIO);
    KXButton *r3 = button(g, "r3", R(70, 10, 20, 20), BS_RADIO);
    KXButton *box = button(g, "box", R(100, 10, 20, 20), BS_CHECKBOX);
    openstack();
    r1->sethilite(0, 1);
    r3->sethilite(0, 1);
    box->sethilite(0, 1);
    g->mfocus(45, 15);
    g->mdown(1);
    g->mup(1);
    EXPECT_EQ(r1->gethilite(0), 0);
    EXPECT_EQ(r3->gethilite(0), 0);
    EXPECT_EQ(box->gethilite(0), 1);
    // Another card keeps its own hilites.
    KXCard *other = newcard(stack, "c2");
    other->setid(stack->newid());
    r1->sethilite(other->getid(), 1);
    r1->sethilite(0, 1);
    r2->sethilite(0, 1);
    g->radio(0, r2);
    EXPECT_EQ(r1->gethilite(0), 0);
    EXPECT_EQ(r1->gethilite(other->getid()), 1);
    // Without radioBehavior nothing is unhilited.
    g->setflag(false, F_RADIO_BEHAVIOR);
    r2->sethilite(0, 1);
    r1->sethilite(0, 1);
    g->radio(0, r2);
    EXPECT_EQ(r1->gethilite(0), 1);
}

TEST_F(GroupInput, TheHilitedButtonByNumberIdAndName)
{
    KXGroup *g = group("g");
    KXControl *plain = new KXControl;
    plain->setrect(R(0, 0, 5, 5));
    g->appendcontrol(plain);
    KXButton *two = button(g, "same", R(10, 10, 20, 20));
    KXGroup *n = group("n", g);
    button(n, "inner", R(10, 40, 20, 20));
    KXButton *four = button(g, "four", R(40, 10, 20, 20));
    KXButton *six = button(g, "same", R(70, 10, 20, 20));
    openstack();
    // Buttons are numbered among the group's own children, in layer order.
    four->sethilite(0, 1);
    EXPECT_EQ(g->gethilited(0), 2);
    EXPECT_EQ(g->gethilitedid(0), four->getid());
    EXPECT_EQ(kxtest::text(g->gethilitedname(0)), "four");
    // Set by name: every button of that name, regardless of case.
    // A button being pressed does not count yet.
    g->mfocus(45, 15);
    g->mdown(1);
    EXPECT_EQ(g->gethilited(0), 0);
    g->mup(1);
    EXPECT_EQ(g->gethilited(0), 2);
    g->sethilitedname(0, KXString("SAME"));
    EXPECT_EQ(two->gethilite(0), 1);
    EXPECT_EQ(six->gethilite(0), 1);
    EXPECT_EQ(four->gethilite(0), 0);
    EXPECT_EQ(g->gethilited(0), 1);
    g->sethilited(0, 3);
    EXPECT_EQ(g->gethilitedbutton(0), six);
    g->sethilitedid(0, 0);
    EXPECT_EQ(g->gethilited(0), 0);
    EXPECT_EQ(g->gethilitedid(0), 0u);
    EXPECT_EQ(kxtest::text(g->gethilitedname(0)), "");
}

} // namespace
