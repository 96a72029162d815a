// The control base in memory: construction and opening, keyboard focus with its border, the
// mouse coming over, moving on and leaving controls, keys and double clicks, the idle timer,
// and in the edit tools selecting, the selection handles, moving, resizing, grabbing and the
// scrollbars of fields and groups. Scripts on the controls log the messages they receive.
#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "object.h"
#include "scriptcontext.h"
#include "scrollbar.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "undolist.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using kxtest::CardWorld;
using kxtest::clearlog;
using kxtest::logtext;
using kxtest::newcard;
using kxtest::setscript;
using kxtest::text;

// A handler per message that appends "who:message params;" to the global gLog.
std::string recorder(const std::string &who)
{
    // params is the number of arguments the handler declares and logs, so it has to match what the
    // control sends with that message.
    struct Entry {
        const char *name;
        int params;
    };
    static const Entry entries[] = {
        {"mouseEnter", 0},     {"mouseLeave", 0},   {"mouseMove", 2},       {"mouseDown", 1},
        {"mouseUp", 1},        {"mouseRelease", 0}, {"mouseDoubleDown", 1}, {"mouseDoubleUp", 1},
        {"focusIn", 0},        {"focusOut", 0},     {"dragEnter", 0},       {"dragLeave", 0},
        {"dragMove", 2},       {"moveControl", 0},  {"resizeControl", 0},   {"newControl", 0},
        {"mouseStillDown", 0},
    };
    std::string s;
    for (const Entry &e : entries) {
        std::string name = e.name;
        // For who "a" and mouseMove, which has two parameters, the header becomes "on mouseMove
        // p1, p2" and a move to 5, 6 is logged as "a:mouseMove 5,6;".
        s += "on " + name + (e.params == 0 ? "" : e.params == 1 ? " p1" : " p1, p2") + "\n";
        s += "global gLog\n";
        s += "put \"" + who + ":" + name + "\"";
        if (e.params >= 1)
            s += " & \" \" & p1";
        if (e.params == 2)
            s += " & \",\" & p2";
        // The semicolon closes the entry even without parameters, as in "a:mouseEnter;". The tests
        // can therefore compare a whole run, order included, with one string.
        s += " & \";\" after gLog\n";
        // The edit tools select and move only when mouseDown is passed.
        if (name == "mouseDown")
            s += "pass mouseDown\n";
        s += "end " + name + "\n";
    }
    return s;
}

// Gives width and height, not the right and bottom edges: "10,10,141,71" reaches to x 151 and y
// 81, both exclusive.
std::string rectext(const KXRectangle &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// Adds to CardWorld what the control tests share: placed controls with a recording script, an
// opened stack, and a look into the queue of pending messages. Tests that need their own script,
// or none, pass false for logging.
class ControlBase : public CardWorld
{
  protected:
    // A control at (x, y, w, h) on the card that logs its messages under its name.
    KXControl *placed(const char *name, int16_t x, int16_t y, uint16_t w, uint16_t h, bool logging = true)
    {
        KXControl *c = newcontrol(stack, card, name);
        KXRectangle r = {x, y, w, h};
        c->setrect(r);
        if (logging)
            setscript(c, recorder(name));
        return c;
    }

    // The stack opened in its window mode, so that the chosen tool applies to its controls.
    void openstack()
    {
        // Whatever the opening itself logged is dropped, so the expected strings start with the
        // test's own steps.
        stack->open();
        clearlog();
    }

    void clearqueue()
    {
        // Cancelling changes the queue, so the loop takes the first entry again on each round
        // instead of counting an index up. It ends because cancelling with nullptr removes at
        // least that entry of the object.
        while (KXeventloop->getnmessages() != 0)
            KXeventloop->cancelmessageobject(KXeventloop->getmessages()[0].object, nullptr);
    }

    bool armed(KXObject *object, const char *mess)
    {
        // A queued entry may carry no message name, so the pointer is checked before strcmp. Names
        // are compared as text, so a literal such as "idle" works as well as the KXM constant.
        for (uint16_t i = 0; i < KXeventloop->getnmessages(); i++) {
            const KXPendingMessage &m = KXeventloop->getmessages()[i];
            if (m.object == object && m.message != nullptr && strcmp(m.message, mess) == 0)
                return true;
        }
        return false;
    }
};

// ---- construction, opening, lookup ----

TEST_F(ControlBase, NewControlIsUnplacedWithTheMinimumSizes)
{
    // This control has no parent and was never given a rectangle, so the values are those of the
    // constructor alone.
    KXControl c;
    EXPECT_EQ(rectext(c.getrect()), "-1,-1,128,32");
    EXPECT_EQ(c.getleftmargin(), 4);
    EXPECT_EQ(c.getbottommargin(), 4);
    EXPECT_EQ(c.getmx(), 0);
    EXPECT_EQ(c.getmy(), 0);
}

TEST_F(ControlBase, FirstOpeningKeepsOnlySelectionRefusalAndTheKeptBit)
{
    KXControl *a = placed("a", 10, 10, 50, 20, false);
    // Nearly the whole state word is set beforehand, so what is left after open() shows exactly
    // which bits it keeps. CS_MENU_ATTACHED is left out, so the test says nothing about it.
    a->setstate(true, 0xFFFFFFFFu & ~(uint32_t)CS_MENU_ATTACHED);
    a->open();
    EXPECT_EQ(a->getstate(), (uint32_t)(CS_NO_MESSAGES | CS_KEEP_ON_OPEN | CS_SELECTED));
    // A second opening clears nothing.
    a->setstate(true, CS_MFOCUSED);
    // Openings are counted: this is the second, so two close() calls are needed below before the
    // control counts as closed and KXControl::focused is reset.
    a->open();
    EXPECT_TRUE(a->getstate(CS_MFOCUSED));
    // Only the last closing forgets the mouse focus.
    KXControl::focused = a;
    a->close();
    EXPECT_EQ(KXControl::focused, a);
    a->close();
    EXPECT_EQ(KXControl::focused, nullptr);
}

TEST_F(ControlBase, LookupOfAnotherKindLeavesTheNumberAlone)
{
    KXControl *a = placed("a", 0, 0, 10, 10, false);
    uint16_t n = 0;
    // The number is passed by reference and counts down over matching controls. At 0 the match is
    // returned. At 2 this one control uses up one, leaving 1 and a null result, so that a caller
    // can go on with the next control. A control of another kind leaves the number as it is.
    EXPECT_EQ(a->findnum(CT_BUTTON, n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a->findnum(CT_LAYER, n), a);
    n = 2;
    EXPECT_EQ(a->findnum(CT_LAYER, n), nullptr);
    EXPECT_EQ(n, 1);
    uint32_t count = 0;
    // count() adds matching controls up to and including the one given and returns true once it is
    // reached. With nullptr and another kind there is nothing to reach or to add.
    EXPECT_FALSE(a->count(CT_BUTTON, nullptr, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(a->count(CT_LAYER, a, count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(a->kfocusset(a));
    EXPECT_FALSE(a->kfocusset(nullptr));
}

// ---- keyboard focus ----

TEST_F(ControlBase, FocusBorderGrowsTheControlOnlyInTheMotifLook)
{
    struct Case {
        uint16_t look;
        bool hidden;
        const char *focusedrect;
        uint16_t transient;
    };
    // The border is 2 wide on each side: 10,20,100,30 becomes 8,18,104,34, position less 2 and
    // size plus 4. The same 2 is kept as the transient value, and it is 0 when no border is drawn.
    const Case cases[] = {
        {2, false, "8,18,104,34", 2},
        {2, true, "10,20,100,30", 0},
        {4, false, "10,20,100,30", 0},
        {5, false, "10,20,100,30", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.look) + (k.hidden ? " hidden" : ""));
        KXlook = k.look;
        KXControl *a = placed("a", 10, 20, 100, 30);
        a->setflag(true, F_TRAVERSAL_ON);
        a->setextraflag(k.hidden, EF_NO_FOCUS_BORDER);
        a->open();
        clearlog();
        a->kfocus();
        EXPECT_TRUE(a->getstate(CS_KFOCUSED));
        EXPECT_EQ(rectext(a->getrect()), k.focusedrect);
        EXPECT_EQ(a->gettransient(), k.transient);
        if (k.transient != 0) {
            // The area to redraw must take in the border as well, not just the plain rectangle, or
            // the border would not appear on the screen.
            EXPECT_EQ(rectext(stack->getdrawrect()), k.focusedrect);
        }
        // A copy of the focused control has the plain rectangle and no focus.
        KXControl copy(*a);
        // Without a border the focused rectangle is already the plain one, so the copy is expected
        // to match it. The copy's focus state is checked only where there was a border to take
        // off.
        EXPECT_EQ(rectext(copy.getrect()), k.transient != 0 ? "10,20,100,30" : k.focusedrect);
        if (k.transient != 0) {
            EXPECT_FALSE(copy.getstate(CS_KFOCUSED));
        }
        // Losing the focus has to undo the growth exactly, from 8,18,104,34 back to 10,20,100,30.
        // Otherwise the control would creep outwards with each change of focus.
        a->kunfocus();
        EXPECT_FALSE(a->getstate(CS_KFOCUSED));
        EXPECT_EQ(rectext(a->getrect()), "10,20,100,30");
        // Unfocusing twice sends nothing more.
        a->kunfocus();
        EXPECT_EQ(logtext(), "a:focusIn;a:focusOut;");
        a->close();
    }
    // KXlook is global and outlives the test, so it goes back to 4 for the tests that follow.
    KXlook = 4;
}

TEST_F(ControlBase, OnlyTraversalOnTakesTheFocus)
{
    KXControl *a = placed("a", 10, 20, 100, 30);
    a->kfocus();
    EXPECT_FALSE(a->getstate(CS_KFOCUSED));
    EXPECT_EQ(logtext(), "");
}

TEST_F(ControlBase, SpaceReturnAndEnterClickTheControl)
{
    KXControl *a = placed("a", 0, 0, 10, 10);
    // Each of the three keys sends mouseUp 1 without a mouseDown before it. The letter tried
    // afterwards is refused by returning false and sends nothing.
    for (uint32_t key : {32u, 0xff0du, 0xff8du})
        EXPECT_TRUE(a->kdown(" ", key));
    EXPECT_FALSE(a->kdown("a", 'a'));
    EXPECT_EQ(logtext(), "a:mouseUp 1;a:mouseUp 1;a:mouseUp 1;");
}

// ---- the mouse ----

TEST_F(ControlBase, MovingFromControlToControlLeavesTheFirstBeforeEnteringTheSecond)
{
    KXControl *a = placed("a", 0, 0, 50, 50);
    KXControl *b = placed("b", 100, 0, 50, 50);
    a->enter();
    EXPECT_EQ(KXControl::focused, a);
    // KXControl::focused is shared by the controls. b finds a in it and makes a leave first, so
    // mouseLeave is logged before mouseEnter although the test never calls a->leave().
    b->enter();
    EXPECT_EQ(KXControl::focused, b);
    EXPECT_EQ(logtext(), "a:mouseEnter;a:mouseLeave;b:mouseEnter;");
    clearlog();
    // Leaving the card area: the control under the mouse is left and its last position reset.
    b->munfocus();
    EXPECT_EQ(KXControl::focused, nullptr);
    EXPECT_EQ(logtext(), "b:mouseLeave;");
    // The reset position is one pixel left of and above the control: 100 - 1 = 99 and 0 - 1 = -1.
    // It lies outside the rectangle, so a stale position can't pass for a mouse still inside.
    EXPECT_EQ(b->getmx(), 99);
    EXPECT_EQ(b->getmy(), -1);
    // A control that is not under the mouse only resets its position.
    clearlog();
    a->munfocus();
    EXPECT_EQ(logtext(), "");
}

TEST_F(ControlBase, LeavingWhilePressedReleasesTheMouse)
{
    KXControl *a = placed("a", 0, 0, 50, 50);
    openstack();
    a->enter();
    a->mfocus(10, 12);
    a->setstate(true, CS_MFOCUSED);
    clearlog();
    // While pressed, the control repeats its last position, 10,12, and then sends mouseRelease in
    // place of mouseLeave. The press ends, but the control stays in KXControl::focused.
    a->munfocus();
    EXPECT_EQ(logtext(), "a:mouseMove 10,12;a:mouseRelease;");
    EXPECT_FALSE(a->getstate(CS_MFOCUSED));
    EXPECT_EQ(KXControl::focused, a);
}

TEST_F(ControlBase, MouseMoveGoesToTheControlUnderTheMouseOrAnyInThePointerTool)
{
    KXControl *a = placed("a", 0, 0, 50, 50);
    openstack();
    // Browse: taken inside, but told only once it is the control under the mouse.
    EXPECT_TRUE(a->mfocus(5, 5));
    EXPECT_EQ(logtext(), "");
    a->enter();
    clearlog();
    // x 0 is the left edge and still counts as inside. The next call, at 60, is outside the 50
    // wide control and returns false, yet the position is recorded, as getmx() shows.
    EXPECT_TRUE(a->mfocus(0, 6));
    EXPECT_FALSE(a->mfocus(60, 6));
    EXPECT_EQ(a->getmx(), 60);
    EXPECT_EQ(logtext(), "a:mouseMove 0,6;");
    // Pressed, it keeps the mouse outside too, with negative positions.
    clearlog();
    a->setstate(true, CS_MFOCUSED);
    EXPECT_TRUE(a->mfocus(-3, -4));
    EXPECT_EQ(logtext(), "a:mouseMove -3,-4;");
    a->setstate(false, CS_MFOCUSED);
    // Hidden, or disabled in the browse tool: not taken.
    a->setflag(false, F_VISIBLE);
    EXPECT_FALSE(a->mfocus(5, 5));
    a->setflag(true, F_VISIBLE);
    a->setflag(true, F_DISABLED);
    EXPECT_FALSE(a->mfocus(5, 5));
    a->setflag(false, F_DISABLED);
    // The pointer tool tells a control that is not under the mouse.
    a->leave();
    clearlog();
    KXcurtool = T_POINTER;
    EXPECT_TRUE(a->mfocus(7, 8));
    EXPECT_EQ(logtext(), "a:mouseMove 7,8;");
    // An object tool takes the mouse only on a handle of a selected control.
    KXcurtool = T_BUTTON;
    EXPECT_FALSE(a->mfocus(20, 20));
    a->setstate(true, CS_SELECTED);
    // The bottom-right handle is 8 wide and covers 42 to 49 in both directions, so 48,48 hits it.
    // The point 20,20 hits none, and while the control is not selected its handles don't count.
    EXPECT_TRUE(a->mfocus(48, 48));
    EXPECT_FALSE(a->mfocus(20, 20));
    // Any other tool: never.
    KXcurtool = T_BRUSH;
    EXPECT_FALSE(a->mfocus(20, 20));
    KXcurtool = T_BROWSE;
}

TEST_F(ControlBase, DoubleClicksByToolAndButton)
{
    KXControl *a = placed("a", 0, 0, 50, 50);
    openstack();
    struct Case {
        Tool tool;
        bool taken;
    };
    // These tools decide about button 1 only. The loop also sends buttons 3 and 2, which are taken
    // and reported even with the help and pencil tools.
    const Case cases[] = {{T_BROWSE, true}, {T_POINTER, true}, {T_FIELD, true},
                          {T_PLAYER, true}, {T_HELP, false},   {T_PENCIL, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.tool);
        KXcurtool = k.tool;
        clearlog();
        EXPECT_EQ(a->doubledown(1), k.taken);
        EXPECT_EQ(logtext(), k.taken ? "a:mouseDoubleDown 1;" : "");
        // Other buttons always report their number.
        clearlog();
        EXPECT_TRUE(a->doubledown(3));
        EXPECT_TRUE(a->doubleup(2));
        EXPECT_EQ(logtext(), "a:mouseDoubleDown 3;a:mouseDoubleUp 2;");
    }
    // In an edit tool the release of a double click ends the action first.
    KXcurtool = T_POINTER;
    // The edit tools finish a press through end(), which sends mouseUp, so that message comes
    // before mouseDoubleUp. In the browse tool there is no such action and mouseDoubleUp stands
    // alone.
    clearlog();
    EXPECT_TRUE(a->doubleup(1));
    EXPECT_EQ(logtext(), "a:mouseUp 1;a:mouseDoubleUp 1;");
    KXcurtool = T_BROWSE;
    clearlog();
    EXPECT_TRUE(a->doubleup(1));
    EXPECT_EQ(logtext(), "a:mouseDoubleUp 1;");
    KXcurtool = T_HELP;
    EXPECT_FALSE(a->doubleup(1));
    KXcurtool = T_BROWSE;
}

// ---- the idle timer ----

TEST_F(ControlBase, MouseWithinIsPolledInTheBrowseToolOnly)
{
    KXControl *a = placed("a", 0, 0, 50, 50, false);
    setscript(a, "on mouseWithin\nglobal gLog\nput \"w;\" after gLog\nend mouseWithin\n");
    openstack();
    a->enter();
    EXPECT_TRUE(armed(a, "idle"));
    // Emptied so that the next armed() can be true only if the timer queued a new idle message
    // itself, not because the one from enter() is still waiting.
    clearqueue();
    a->mfocus(10, 10);
    a->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "w;");
    EXPECT_TRUE(armed(a, "idle"));
    // Off the control nothing is sent and the polling stops.
    clearqueue();
    // 80 is beyond the 50 wide control. The timer goes by the position mfocus() recorded, so this
    // move is enough to make the next pass send nothing and not queue itself again.
    a->mfocus(80, 10);
    a->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "w;");
    EXPECT_FALSE(armed(a, "idle"));
    // None in the pointer tool.
    a->mfocus(10, 10);
    // The mouse is back inside, so the tool is the only reason left for the timer to stay silent
    // and stop.
    KXcurtool = T_POINTER;
    a->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "w;");
    EXPECT_FALSE(armed(a, "idle"));
    KXcurtool = T_BROWSE;
}

TEST_F(ControlBase, AnErrorInMouseWithinReportsOnceAndStopsThePolling)
{
    KXControl *a = placed("a", 0, 0, 50, 50, false);
    setscript(a, "on mouseWithin\nthrow \"boom\"\nend mouseWithin\n");
    // Reports go to the error dialog, as with a user interface.
    KXnoui = false;
    openstack();
    a->mfocus(10, 10);
    // Clears the idle message from the opening and the move, so the queue afterwards holds what
    // the failing pass put there: one error dialog and no new idle.
    clearqueue();
    a->timer(KXM_idle, nullptr);
    EXPECT_FALSE(armed(a, "idle"));
    int reports = 0;
    for (uint16_t i = 0; i < KXeventloop->getnmessages(); i++)
        if (strcmp(KXeventloop->getmessages()[i].message, KXM_error_dialog) == 0)
            reports++;
    EXPECT_EQ(reports, 1);
    // A mouseStillDown that succeeds in the same pass keeps it going.
    clearqueue();
    setscript(a, "on mouseWithin\nthrow \"boom\"\nend mouseWithin\non mouseStillDown\nend mouseStillDown\n");
    // With the control pressed, the same pass runs mouseStillDown too. The polling goes on if one
    // of the two handlers succeeds, so the error in mouseWithin does not stop it here.
    a->setstate(true, CS_MFOCUSED);
    a->timer(KXM_idle, nullptr);
    EXPECT_TRUE(armed(a, "idle"));
}

// ---- the edit tools ----

// A control that counts how often resizing turned it inside out.
class Flipping : public KXControl
{
  public:
    // The overrides only count and don't call the base class, so a test sees how often a drag
    // crossed the opposite edge without the flip changing anything else.
    int hflips = 0;
    int vflips = 0;
    void fliph() override { hflips++; }
    void flipv() override { vflips++; }
};

class EditTools : public ControlBase
{
  protected:
    void SetUp() override
    {
        ControlBase::SetUp();
        KXcurtool = T_POINTER;
        // start() looks at the global button state and ends the action at once when it is 0. The
        // tests need it at 1 for a move or resize to last beyond the press.
        KXbuttonstate = 1;
        KXmodifierstate = 0;
        // Without the grid the expected rectangles follow from the mouse positions to the pixel.
        // The tests of snapping switch it on themselves.
        KXgrid = false;
    }
    void TearDown() override
    {
        // Tool, buttons, modifiers, centring and grid are globals that outlive the fixture.
        // KXcentered is reset here although SetUp() leaves it alone, because the test of centred
        // resizing turns it on.
        KXcurtool = T_BROWSE;
        KXbuttonstate = 0;
        KXmodifierstate = 0;
        KXcentered = false;
        KXgrid = true;
        ControlBase::TearDown();
    }

    // A press at (x, y) on the control in the pointer tool.
    void press(KXControl *c, int16_t x, int16_t y)
    {
        // start() works from the last recorded mouse position, both to find a handle and to
        // measure how far a drag has gone, so the position must be set before it is called.
        c->setmouse(x, y);
        c->setstate(true, CS_MFOCUSED);
        c->start(true);
    }

    Flipping *flipping(int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        // Built by hand because placed() creates plain controls and could not count flips. It has
        // no script, so it logs nothing.
        Flipping *f = new Flipping;
        stack->appendcontrol(f);
        card->newcontrol(f, false);
        KXRectangle r = {x, y, w, h};
        f->setrect(r);
        return f;
    }
};

TEST_F(EditTools, HandlesShrinkOnSmallControls)
{
    struct Case {
        uint16_t w, h;
        uint16_t side;
    };
    // The sides fit a third of the shorter edge, held between 3 and 8: 12 gives 4 and 9 gives 3,
    // 30 would give 10 but is cut to 8, and 6 would give 2 but is raised to 3.
    const Case cases[] = {{100, 50, 8}, {30, 30, 8}, {12, 12, 4}, {20, 9, 3}, {6, 6, 3}, {2, 40, 3}};
    for (const Case &k : cases) {
        KXControl c;
        KXRectangle r = {0, 0, k.w, k.h};
        c.setrect(r);
        KXRectangle rects[8];
        c.sizerects(rects);
        for (const KXRectangle &h : rects) {
            EXPECT_EQ(h.width, k.side) << k.w << "x" << k.h;
            EXPECT_EQ(h.height, k.side) << k.w << "x" << k.h;
        }
    }
    // Row by row, the centre left out.
    KXControl c;
    KXRectangle r = {10, 20, 100, 50};
    c.setrect(r);
    KXRectangle rects[8];
    c.sizerects(rects);
    // With handles of 8, the columns are 10, 10 + (100 - 8) / 2 = 56 and 10 + 100 - 8 = 102. The
    // rows are 20, 41 and 62 in the same way. Leaving out the centre makes 3 and 4 the left and
    // right middle handles.
    const char *expected[8] = {"10,20", "56,20", "102,20", "10,41", "102,41", "10,62", "56,62", "102,62"};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(std::to_string(rects[i].x) + "," + std::to_string(rects[i].y), expected[i]) << i;
}

TEST_F(EditTools, TheHighestHandleUnderTheMouseChoosesTheEdges)
{
    KXControl c;
    KXRectangle r = {0, 0, 6, 6};
    c.setrect(r);
    // Handles 4, 6 and 7 overlap at (3, 3): the bottom-right one wins.
    c.setmouse(3, 3);
    EXPECT_EQ(c.sizehandles(), (uint32_t)(CS_SIZER | CS_SIZEB));
    // The offset is the distance from the dragged edge to the mouse, here 6 - 3 = 3. Resizing adds
    // it back, so the edge doesn't jump to the mouse when the drag begins.
    EXPECT_EQ(KXControl::xoffset, 3);
    EXPECT_EQ(KXControl::yoffset, 3);
    KXRectangle big = {10, 20, 100, 50};
    c.setrect(big);
    struct Case {
        int16_t x, y;
        uint32_t edges;
        int16_t xoffset, yoffset;
    };
    // Left and top offsets are mouse less edge, as 11 - 10 = 1. Right and bottom offsets are edge
    // less mouse, as 110 - 105 = 5. An axis without a dragged edge keeps its old offset, which
    // shows as -1.
    const Case cases[] = {
        {11, 22, CS_SIZEL | CS_SIZET, 1, 2}, {60, 21, CS_SIZET, -1, 1},  {109, 20, CS_SIZER | CS_SIZET, 1, 0},
        {12, 45, CS_SIZEL, 2, -1},           {105, 44, CS_SIZER, 5, -1}, {10, 69, CS_SIZEL | CS_SIZEB, 0, 1},
        {57, 66, CS_SIZEB, -1, 4},           {60, 45, 0, -1, -1},
    };
    for (const Case &k : cases) {
        KXControl::xoffset = KXControl::yoffset = -1;
        c.setmouse(k.x, k.y);
        EXPECT_EQ(c.sizehandles(), k.edges) << k.x << "," << k.y;
        EXPECT_EQ(KXControl::xoffset, k.xoffset) << k.x << "," << k.y;
        EXPECT_EQ(KXControl::yoffset, k.yoffset) << k.x << "," << k.y;
    }
    // A locked control has no handles.
    c.setflag(true, F_LOCK_LOCATION);
    // The point is well within the bottom-right handle, which covers 102 to 109 and 62 to 69, so
    // it is the lock alone that makes the result 0.
    c.setmouse(109, 69);
    EXPECT_EQ(c.sizehandles(), 0u);
    EXPECT_FALSE(c.moveable());
}

TEST_F(EditTools, AHandledMouseDownPreventsSelection)
{
    KXControl *a = placed("a", 10, 10, 100, 50, false);
    // This handler doesn't pass the message on, which is why the recorder can't be used here: its
    // mouseDown passes and would let the control be selected.
    setscript(a, "on mouseDown\nend mouseDown\n");
    openstack();
    press(a, 50, 30);
    EXPECT_FALSE(a->getstate(CS_SELECTED));
    EXPECT_FALSE(a->getstate(CS_MOVE));
    EXPECT_TRUE(KXselected->isempty());
}

TEST_F(EditTools, ShiftClicksAddAndRemove)
{
    KXControl *a = placed("a", 10, 10, 100, 50);
    KXControl *b = placed("b", 200, 10, 100, 50);
    openstack();
    // 50,30 lies between the handles of a, whose middle column covers 56 to 63, so the press
    // starts a move and not a resize.
    press(a, 50, 30);
    EXPECT_TRUE(a->getstate(CS_SELECTED));
    EXPECT_TRUE(a->getstate(CS_MOVE));
    a->end();
    KXmodifierstate = 1;
    press(b, 250, 30);
    b->end();
    EXPECT_TRUE(KXselected->isselected(a));
    EXPECT_TRUE(KXselected->isselected(b));
    EXPECT_EQ(KXselected->getfirst(), a);
    // Shift on a selected control off its handles deselects it.
    press(a, 50, 30);
    EXPECT_FALSE(KXselected->isselected(a));
    EXPECT_FALSE(a->getstate(CS_SELECTED));
    EXPECT_FALSE(a->getstate(CS_MOVE));
    // A plain click on a selected control brings it to the front of the selection.
    KXmodifierstate = 0;
    // a was deselected above, so this plain click leaves it as the only selected control. Shift
    // then adds b again, which restores a selection of two for the click that follows.
    press(a, 50, 30);
    a->end();
    KXmodifierstate = 1;
    press(b, 250, 30);
    b->end();
    KXmodifierstate = 0;
    press(a, 50, 30);
    EXPECT_EQ(KXselected->getfirst(), a);
    EXPECT_TRUE(KXselected->isselected(b));
    a->end();
    // A plain click on an unselected control makes it the only one.
    KXselected->remove(b);
    press(b, 250, 30);
    EXPECT_FALSE(KXselected->isselected(a));
    EXPECT_TRUE(KXselected->isselected(b));
}

TEST_F(EditTools, ReleasedButtonEndsTheActionAtOnce)
{
    KXControl *a = placed("a", 10, 10, 100, 50);
    openstack();
    KXbuttonstate = 0;
    // 109,59 is on the bottom-right handle, so with the button still down this press would have
    // begun a resize. The selection remains although the action is over.
    press(a, 109, 59);
    EXPECT_TRUE(a->getstate(CS_SELECTED));
    EXPECT_FALSE(a->getstate(CS_MOVE_OR_SIZE));
}

TEST_F(EditTools, DraggingAHandleResizesWithUndo)
{
    KXControl *a = placed("a", 10, 10, 100, 50);
    openstack();
    // The press selects the control and takes hold of the handle in one step, with both offsets at
    // 110 - 109 = 1 and 60 - 59 = 1. Moving to 150,80 puts the edges at 151 and 81, giving 141 by
    // 71.
    press(a, 109, 59);
    EXPECT_EQ(a->getstate() & CS_SIZE, (uint32_t)(CS_SIZER | CS_SIZEB));
    EXPECT_DOUBLE_EQ(KXControl::aspect, 0.5);
    // The undo step is recorded at the press, before the rectangle changes. The check is fatal
    // because the next line reads through the pointer.
    ASSERT_NE(KXundos->getstate(), nullptr);
    EXPECT_EQ(KXundos->getstate()->type, UT_SIZE);
    EXPECT_EQ(KXundos->getobject(), a);
    EXPECT_TRUE(a->mfocus(150, 80));
    EXPECT_EQ(rectext(a->getrect()), "10,10,141,71");
    a->end();
    EXPECT_FALSE(a->getstate(CS_SIZE));
    EXPECT_EQ(logtext(), "a:mouseDown 1;a:mouseMove 150,80;a:resizeControl;a:mouseUp 1;");
    // With the grid on the dragged edge snaps to it.
    KXgrid = true;
    KXgridsize = 4;
    press(a, 150, 80);
    // With the offset of 1 the edges would be at 150 and 78. The grid of 4 rounds them to 152 and
    // 80, so the size becomes 142 by 70.
    EXPECT_TRUE(a->mfocus(149, 77));
    EXPECT_EQ(rectext(a->getrect()), "10,10,142,70");
    a->end();
    KXgrid = false;
    // Undo gives the rectangle of before the resize.
    KXundos->undo();
    EXPECT_EQ(rectext(a->getrect()), "10,10,141,71");
}

TEST_F(EditTools, DraggingAnEdgePastTheOtherFlipsTheControl)
{
    Flipping *f = flipping(100, 10, 50, 50);
    f->setstate(true, CS_SIZER);
    KXControl::xoffset = 0;
    // The right edge is pulled from 150 to 80, past the left edge at 100. The control turns over
    // with the old left edge as its right one and starts at the minimum width of 8, from 92 to
    // 100. It reaches the mouse only with the next move.
    f->continuesize(80, 30);
    EXPECT_EQ(rectext(f->getrect()), "92,10,8,50");
    EXPECT_EQ(f->hflips, 1);
    EXPECT_TRUE(f->getstate(CS_SIZEL));
    EXPECT_FALSE(f->getstate(CS_SIZER));
    // Dragging on moves the left edge.
    f->continuesize(70, 30);
    EXPECT_EQ(rectext(f->getrect()), "70,10,30,50");
    EXPECT_EQ(f->hflips, 1);
    // And back past the right edge.
    f->continuesize(120, 30);
    EXPECT_EQ(rectext(f->getrect()), "100,10,8,50");
    EXPECT_EQ(f->hflips, 2);
    EXPECT_TRUE(f->getstate(CS_SIZER));
    // The same downwards and upwards.
    f->setstate(false, CS_SIZE);
    f->setstate(true, CS_SIZET);
    KXControl::yoffset = 0;
    // The top edge goes past the bottom at 60, so the control now hangs from y 60 with the minimum
    // height. CS_SIZE was cleared first, since the right edge would otherwise still follow the
    // mouse.
    f->continuesize(100, 90);
    EXPECT_EQ(rectext(f->getrect()), "100,60,8,8");
    EXPECT_EQ(f->vflips, 1);
    EXPECT_TRUE(f->getstate(CS_SIZEB));
    EXPECT_EQ(f->getmx(), 100);
    EXPECT_EQ(f->getmy(), 90);
}

TEST_F(EditTools, ModifierKeysKeepTheRatioOrMakeASquare)
{
    struct Case {
        uint16_t mods;
        uint32_t edges;
        int16_t x, y;
        const char *rect;
    };
    // Modifier 1 keeps the ratio and 4 makes a square, in both cases by shrinking the side that is
    // too long. At 200,60 the height 60 gives 60 / 0.5 = 120 wide, or 60 by 60. The corner
    // opposite the dragged one stays put: the left edge case ends at 60,30,40,20. With both
    // modifiers, 5, the ratio wins.
    const Case cases[] = {
        {0, CS_SIZER | CS_SIZEB, 3, 2, "0,0,8,8"},         {1, CS_SIZER | CS_SIZEB, 200, 60, "0,0,120,60"},
        {1, CS_SIZER | CS_SIZEB, 110, 200, "0,0,110,55"},  {1, CS_SIZEL | CS_SIZET, -100, 30, "60,30,40,20"},
        {1, CS_SIZEL | CS_SIZET, 60, -100, "60,30,40,20"}, {4, CS_SIZER | CS_SIZEB, 200, 60, "0,0,60,60"},
        {4, CS_SIZEL | CS_SIZEB, -100, 60, "40,0,60,60"},  {4, CS_SIZER | CS_SIZET, 30, -70, "0,20,30,30"},
        {5, CS_SIZER | CS_SIZEB, 200, 60, "0,0,120,60"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.mods) + " " + std::to_string(k.x) + "," + std::to_string(k.y));
        Flipping *f = flipping(0, 0, 100, 50);
        // start() normally derives the ratio as height by width. These drags begin without it, so
        // the 50 / 100 of the control is given directly.
        KXControl::aspect = 0.5;
        KXControl::xoffset = KXControl::yoffset = 0;
        KXmodifierstate = k.mods;
        f->setstate(true, k.edges);
        f->continuesize(k.x, k.y);
        EXPECT_EQ(rectext(f->getrect()), k.rect);
    }
}

TEST_F(EditTools, CentredResizingMovesTheOppositeEdge)
{
    KXcentered = true;
    Flipping *f = flipping(100, 100, 50, 50);
    KXControl::xoffset = KXControl::yoffset = 0;
    f->setstate(true, CS_SIZER);
    // The right edge moves out by 10, from 150 to 160, and the left edge by the same 10 to 90, so
    // the width grows by 20. Below, the top moving up by 20 adds 40 to the height.
    f->continuesize(160, 120);
    EXPECT_EQ(rectext(f->getrect()), "90,100,70,50");
    f->setstate(false, CS_SIZE);
    f->setstate(true, CS_SIZET);
    f->continuesize(120, 80);
    EXPECT_EQ(rectext(f->getrect()), "90,80,70,90");
}

TEST_F(EditTools, MovingTheSelectionRecordsTheStep)
{
    KXControl *a = placed("a", 10, 10, 100, 50);
    KXControl *b = placed("b", 200, 10, 100, 50);
    KXControl *c = placed("c", 400, 10, 100, 50);
    c->setflag(true, F_LOCK_LOCATION);
    openstack();
    // c is locked but still part of the selection, so the test shows that a locked control is
    // passed over while the rest moves.
    KXselected->add(b);
    KXselected->add(c);
    KXmodifierstate = 1;
    press(a, 50, 30);
    KXmodifierstate = 0;
    a->end();
    clearlog();
    press(a, 50, 30);
    EXPECT_TRUE(a->getstate(CS_MOVE));
    // The step is 60 - 50 = 10 across and 45 - 30 = 15 down, applied to a and b alike. b has a
    // recorder too, so the log shows that moveControl goes just to the control being dragged.
    EXPECT_TRUE(a->mfocus(60, 45));
    EXPECT_EQ(rectext(a->getrect()), "20,25,100,50");
    EXPECT_EQ(rectext(b->getrect()), "210,25,100,50");
    EXPECT_EQ(rectext(c->getrect()), "400,10,100,50");
    a->end();
    EXPECT_EQ(logtext(), "a:mouseDown 1;a:mouseMove 60,45;a:moveControl;a:mouseUp 1;");
    // A press and release without a move sends no moveControl.
    clearlog();
    press(a, 60, 45);
    a->end();
    EXPECT_EQ(logtext(), "a:mouseDown 1;a:mouseUp 1;");
}

TEST_F(EditTools, GrabbedControlFollowsTheMouse)
{
    KXControl *a = placed("a", 10, 10, 100, 50);
    openstack();
    // Without CS_MFOCUSED, that is with no press on the control, grab() does nothing. Once
    // pressed, the mouse going from 20,15 to 40,35 moves the control by 20 both ways.
    a->grab();
    EXPECT_FALSE(a->getstate(CS_GRAB));
    a->setmouse(20, 15);
    a->setstate(true, CS_MFOCUSED);
    a->grab();
    EXPECT_TRUE(a->getstate(CS_GRAB));
    EXPECT_TRUE(a->mfocus(40, 35));
    EXPECT_EQ(rectext(a->getrect()), "30,30,100,50");
    a->ungrab(1);
    EXPECT_FALSE(a->getstate(CS_GRAB));
    EXPECT_EQ(logtext(), "a:mouseMove 40,35;a:mouseUp 1;");
}

TEST_F(EditTools, DrawingANewControlSizesItFromItsBottomRightCorner)
{
    KXControl *n = placed("n", 0, 0, 1, 1);
    openstack();
    KXcurtool = T_BUTTON;
    // The new control starts at the minimum 8 by 8 at the given point and is at once dragged by
    // its bottom-right corner. At 60,50 the size is 60 - 13 + 1 = 48 by 50 - 17 + 1 = 34, the
    // pixel under the mouse included. At the end newControl is sent in place of resizeControl.
    n->create(13, 17);
    EXPECT_EQ(rectext(n->getrect()), "13,17,8,8");
    EXPECT_TRUE(n->getstate(CS_SELECTED));
    EXPECT_EQ(n->getstate() & (CS_CREATE | CS_MFOCUSED | CS_SIZE),
              (uint32_t)(CS_CREATE | CS_MFOCUSED | CS_SIZER | CS_SIZEB));
    EXPECT_TRUE(n->mfocus(60, 50));
    EXPECT_EQ(rectext(n->getrect()), "13,17,48,34");
    n->end();
    EXPECT_EQ(logtext(), "n:mouseDown 1;n:mouseMove 13,17;n:mouseMove 60,50;n:newControl;n:mouseUp 1;");
}

TEST_F(EditTools, SelectingGivesUpTheKeyboardFocus)
{
    KXControl *a = placed("a", 10, 10, 100, 50);
    a->setflag(true, F_TRAVERSAL_ON);
    openstack();
    a->kfocus();
    KXselected->add(a);
    EXPECT_TRUE(a->getstate(CS_SELECTED));
    EXPECT_FALSE(a->getstate(CS_KFOCUSED));
    EXPECT_EQ(logtext(), "a:focusIn;a:focusOut;");
    a->setstate(true, CS_MOVE | CS_CREATE | CS_SIZEL);
    KXselected->remove(a);
    EXPECT_FALSE(a->getstate(CS_SELECTED | CS_MOVE | CS_CREATE | CS_SIZE));
}

// ---- scrollbars of fields and groups ----

class Scrollbars : public ControlBase
{
  protected:
    // Held as controls, as fields and groups hold theirs.
    KXControl *hsb = nullptr;
    KXControl *vsb = nullptr;
    // The width, both pointers and the dirty mark are handed to setsbprop() by reference, and it
    // changes them the way it would the members of a field or group.
    uint16_t sbwidth = 20;
    bool dirty = false;

    void TearDown() override
    {
        // Removing a scrollbar through its property sets the pointer back to null, and deleting
        // null does nothing, so this holds whether or not a test left one behind.
        delete hsb;
        delete vsb;
        ControlBase::TearDown();
    }

    Exec_stat set(KXControl *c, Properties which, const char *value)
    {
        // The value travels as text in the execution point, as from a script, so setsbprop() has
        // to convert it and can refuse words such as "maybe".
        KXExecPoint ep(c);
        ep.copysvalue(value, (uint32_t)strlen(value));
        return c->setsbprop(which, ep, 0, 0, sbwidth, hsb, vsb, dirty);
    }
};

TEST_F(Scrollbars, AScrollbarOfAClosedControlIsLaidOutOnlyWhenItOpens)
{
    KXControl *a = placed("a", 10, 10, 100, 50, false);
    EXPECT_EQ(set(a, P_VSCROLLBAR, "true"), ES_NORMAL);
    EXPECT_TRUE(dirty);
    ASSERT_NE(vsb, nullptr);
    EXPECT_EQ(vsb->getparent(), a);
    EXPECT_EQ(vsb->getopened(), 0);
    EXPECT_EQ(sbwidth, 20);
    // This bit of the control's own flags goes with the vertical scrollbar: set when it is made,
    // cleared when it is removed.
    EXPECT_TRUE(a->getflag(0x800000));
    EXPECT_TRUE(vsb->getstate(CS_NO_MESSAGES));
    EXPECT_FALSE(vsb->getflag(F_TRAVERSAL_ON));
    // Setting it again changes nothing.
    EXPECT_EQ(set(a, P_VSCROLLBAR, "true"), ES_NORMAL);
    EXPECT_FALSE(dirty);
    EXPECT_EQ(set(a, P_VSCROLLBAR, "false"), ES_NORMAL);
    EXPECT_TRUE(dirty);
    EXPECT_EQ(vsb, nullptr);
    EXPECT_FALSE(a->getflag(0x800000));
}

TEST_F(Scrollbars, AnOpenControlTakesTheScrollbarsWidth)
{
    KXControl *a = placed("a", 10, 10, 100, 50, false);
    a->setflag(true, F_DISABLED);
    a->open();
    EXPECT_EQ(set(a, P_HSCROLLBAR, "true"), ES_NORMAL);
    ASSERT_NE(hsb, nullptr);
    EXPECT_NE(hsb->getopened(), 0);
    EXPECT_TRUE(hsb->getflag(F_DISABLED));
    // Lying horizontally: its width is its height + 1.
    EXPECT_EQ(sbwidth, hsb->getrect().height);
    EXPECT_EQ(hsb->getrect().width, hsb->getrect().height + 1);
    EXPECT_EQ(set(a, P_VSCROLLBAR, "true"), ES_NORMAL);
    EXPECT_EQ(sbwidth, vsb->getrect().width);
    a->close();
}

TEST_F(Scrollbars, BadValuesAndUnchangedWidths)
{
    KXControl *a = placed("a", 10, 10, 100, 50, false);
    EXPECT_EQ(set(a, P_HSCROLLBAR, "maybe"), ES_ERROR);
    EXPECT_EQ(kxtest::codes(KXeerror), "352");
    EXPECT_EQ(hsb, nullptr);
    // The errors are cleared so that the next comparison sees just the code of the next failure.
    KXeerror->clear();
    EXPECT_EQ(set(a, P_SCROLLBARWIDTH, "wide"), ES_ERROR);
    EXPECT_EQ(kxtest::codes(KXeerror), "202");
    KXeerror->clear();
    EXPECT_EQ(sbwidth, 20);
    EXPECT_EQ(set(a, P_SCROLLBARWIDTH, "20"), ES_NORMAL);
    EXPECT_FALSE(dirty);
    EXPECT_EQ(set(a, P_SCROLLBARWIDTH, "16"), ES_NORMAL);
    EXPECT_TRUE(dirty);
    EXPECT_EQ(sbwidth, 16);
    // Scrolling: not a number is an error the caller reports; closed, it is ignored.
    EXPECT_EQ(set(a, P_VSCROLL, "x"), ES_ERROR);
    // Unlike the two bad values above, a bad scroll value returns ES_ERROR and leaves the error
    // list empty.
    EXPECT_TRUE(KXeerror->isempty());
    EXPECT_EQ(set(a, P_HSCROLL, "30"), ES_NORMAL);
    // Other properties are the caller's.
    EXPECT_EQ(set(a, P_NAME, "x"), ES_NORMAL);
    EXPECT_FALSE(dirty);
}

TEST_F(Scrollbars, APressOnAScrollbarIsTrackedUntilTheRelease)
{
    KXControl *a = placed("a", 0, 0, 100, 60);
    openstack();
    // Made directly to give the bars known places: the horizontal one covers y 50 to 59 up to x
    // 89, the vertical one x 90 to 99 down to y 49.
    hsb = new KXScrollbar;
    hsb->setparent(a);
    KXRectangle hr = {0, 50, 90, 10};
    hsb->setrect(hr);
    vsb = new KXScrollbar;
    vsb->setparent(a);
    KXRectangle vr = {90, 0, 10, 50};
    vsb->setrect(vr);
    // As the scrollbar property makes them, the scrollbars refuse messages.
    hsb->allowmessages(false);
    vsb->allowmessages(false);
    a->setmouse(20, 20);
    EXPECT_FALSE(a->sbdown(1, hsb, vsb));
    a->setmouse(95, 20);
    EXPECT_TRUE(a->sbdown(1, hsb, vsb));
    EXPECT_TRUE(a->getstate(CS_VSCROLL));
    // 5,5 is over neither bar. It is taken because the press set CS_VSCROLL, which keeps the mouse
    // with the scrollbar until the release.
    EXPECT_TRUE(a->sbfocus(5, 5, hsb, vsb));
    EXPECT_EQ(a->getmx(), 5);
    EXPECT_TRUE(a->sbup(1, hsb, vsb));
    EXPECT_FALSE(a->getstate(CS_VSCROLL));
    // The release before has cleared the scroll state, so no bar is being tracked and this one is
    // left to the control.
    EXPECT_FALSE(a->sbup(1, hsb, vsb));
    // Over a scrollbar in the browse tool the control hears the move.
    EXPECT_TRUE(a->sbfocus(10, 55, hsb, vsb));
    EXPECT_FALSE(a->sbfocus(10, 10, hsb, vsb));
    // Selected, the scrollbars do not take the mouse.
    a->setstate(true, CS_SELECTED);
    EXPECT_FALSE(a->sbfocus(10, 55, hsb, vsb));
    a->setstate(false, CS_SELECTED);
    a->setmouse(10, 55);
    // A double click starts and ends tracking just as a single press does, here on the horizontal
    // bar, since 10,55 lies within it.
    EXPECT_TRUE(a->sbdoubledown(1, hsb, vsb));
    EXPECT_TRUE(a->getstate(CS_HSCROLL));
    EXPECT_TRUE(a->sbdoubleup(1, hsb, vsb));
    EXPECT_FALSE(a->getstate(CS_HSCROLL));
    // Only the two moves that were taken are logged. The one at 10,10 and the one made while
    // selected returned false and left no trace.
    EXPECT_EQ(logtext(), "a:mouseMove 5,5;a:mouseMove 10,55;");
}

} // namespace
