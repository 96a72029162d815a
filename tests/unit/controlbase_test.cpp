// The control base in memory: construction and opening, keyboard focus with its border, the
// mouse coming over, moving on and leaving controls, keys and double clicks, the idle timer,
// and in the edit tools selecting, the selection handles, moving, resizing, grabbing and the
// scrollbars of fields and groups. Scripts on the controls log the messages they receive.
#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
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

using kxtest::clearlog;
using kxtest::logtext;
using kxtest::newcard;
using kxtest::setscript;
using kxtest::text;
using kxtest::World;

// A handler per message that appends "who:message params;" to the global gLog.
std::string recorder(const std::string &who)
{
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
        s += "on " + name + (e.params == 0 ? "" : e.params == 1 ? " p1" : " p1, p2") + "\n";
        s += "global gLog\n";
        s += "put \"" + who + ":" + name + "\"";
        if (e.params >= 1)
            s += " & \" \" & p1";
        if (e.params == 2)
            s += " & \",\" & p2";
        s += " & \";\" after gLog\nend " + name + "\n";
    }
    return s;
}

std::string rectext(const KXRectangle &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

class ControlBase : public World
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;

    void SetUp() override
    {
        World::SetUp();
        KXscreen = new KXUIDC;
        KXselected = new KXSellist;
        KXundos = new KXUndolist;
        stack = newstack("S");
        card = newcard(stack, "c1");
        stack->setcard(card);
    }

    void TearDown() override
    {
        delete KXselected;
        KXselected = nullptr;
        delete KXundos;
        KXundos = nullptr;
        kxtest::closeengine(true);
        delete KXscreen;
        KXscreen = nullptr;
        KXnusing = 0;
        KXusing = nullptr;
        kxtest::freeglobals();
    }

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
        stack->open();
        clearlog();
    }

    void clearqueue()
    {
        while (KXscreen->getnmessages() != 0)
            KXscreen->cancelmessageindex(0, true);
    }

    bool armed(KXObject *object, const char *mess)
    {
        for (uint16_t i = 0; i < KXscreen->getnmessages(); i++) {
            const KXPendingMessage &m = KXscreen->getmessages()[i];
            if (m.object == object && m.message != nullptr && strcmp(m.message, mess) == 0)
                return true;
        }
        return false;
    }
};

// ---- construction, opening, lookup ----

TEST_F(ControlBase, NewControlIsUnplacedWithTheMinimumSizes)
{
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
    a->setstate(true, 0xFFFFFFFFu & ~(uint32_t)CS_MENU_ATTACHED);
    a->open();
    EXPECT_EQ(a->getstate(), (uint32_t)(CS_NO_MESSAGES | CS_KEEP_ON_OPEN | CS_SELECTED));
    // A second opening clears nothing.
    a->setstate(true, CS_MFOCUSED);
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
    EXPECT_EQ(a->findnum(CT_BUTTON, n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a->findnum(CT_LAYER, n), a);
    n = 2;
    EXPECT_EQ(a->findnum(CT_LAYER, n), nullptr);
    EXPECT_EQ(n, 1);
    uint16_t count = 0;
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
            EXPECT_EQ(rectext(stack->getdrawrect()), k.focusedrect);
        }
        // A copy of the focused control has the plain rectangle and no focus.
        KXControl copy(*a);
        EXPECT_EQ(rectext(copy.getrect()), k.transient != 0 ? "10,20,100,30" : k.focusedrect);
        if (k.transient != 0) {
            EXPECT_FALSE(copy.getstate(CS_KFOCUSED));
        }
        a->kunfocus();
        EXPECT_FALSE(a->getstate(CS_KFOCUSED));
        EXPECT_EQ(rectext(a->getrect()), "10,20,100,30");
        // Unfocusing twice sends nothing more.
        a->kunfocus();
        EXPECT_EQ(logtext(), "a:focusIn;a:focusOut;");
        a->close();
    }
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
    b->enter();
    EXPECT_EQ(KXControl::focused, b);
    EXPECT_EQ(logtext(), "a:mouseEnter;a:mouseLeave;b:mouseEnter;");
    clearlog();
    // Leaving the card area: the control under the mouse is left and its last position reset.
    b->munfocus();
    EXPECT_EQ(KXControl::focused, nullptr);
    EXPECT_EQ(logtext(), "b:mouseLeave;");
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
    clearqueue();
    a->mfocus(10, 10);
    a->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "w;");
    EXPECT_TRUE(armed(a, "idle"));
    // Off the control nothing is sent and the polling stops.
    clearqueue();
    a->mfocus(80, 10);
    a->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "w;");
    EXPECT_FALSE(armed(a, "idle"));
    // None in the pointer tool.
    a->mfocus(10, 10);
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
    clearqueue();
    a->timer(KXM_idle, nullptr);
    EXPECT_FALSE(armed(a, "idle"));
    int reports = 0;
    for (uint16_t i = 0; i < KXscreen->getnmessages(); i++)
        if (strcmp(KXscreen->getmessages()[i].message, KXM_error_dialog) == 0)
            reports++;
    EXPECT_EQ(reports, 1);
    // A mouseStillDown that succeeds in the same pass keeps it going.
    clearqueue();
    setscript(a, "on mouseWithin\nthrow \"boom\"\nend mouseWithin\non mouseStillDown\nend mouseStillDown\n");
    a->setstate(true, CS_MFOCUSED);
    a->timer(KXM_idle, nullptr);
    EXPECT_TRUE(armed(a, "idle"));
}

} // namespace
