// A card's input in memory: clicks and double clicks on empty card space and on controls, the
// mouse moving between controls, the keyboard focus moving with tab, the pointer tool's rubber
// band and the paint tools, driven through the card's entry points with positions, buttons and
// modifiers, with handlers recording the messages they receive.
#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "group.h"
#include "image.h"
#include "messagenames.h"
#include "object.h"
#include "objptr.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <string>

extern bool KXselectgrouped;
extern bool KXselectintersect;

namespace
{

using kxtest::clearlog;
using kxtest::logtext;
using kxtest::newcard;
using kxtest::setscript;
using kxtest::World;

// Handlers that append "who:message params," to the global gLog for each message named.
std::string recorder(const std::string &who, const std::string &messages)
{
    std::string script;
    size_t start = 0;
    while (start <= messages.size()) {
        size_t end = messages.find(',', start);
        std::string m = messages.substr(start, end == std::string::npos ? std::string::npos : end - start);
        script += "on " + m + " a, b\nglobal gLog\nput \"" + who + ":" + m + "\" into t\n" +
                  "if a is not empty then put space & a after t\n" +
                  "if b is not empty then put space & b after t\n" + "put t & comma after gLog\nend " + m +
                  "\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return script;
}

const char *const kMouse = "mouseDown,mouseUp,mouseMove,mouseEnter,mouseLeave,mouseDoubleDown,"
                           "mouseDoubleUp,focusIn,focusOut,dragStart,colorChanged";

class CardInputTest : public World
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;

    void SetUp() override
    {
        World::SetUp();
        KXselected = new KXSellist;
        KXbuttonstate = 0;
        KXmodifierstate = 0;
        KXcurtool = T_BROWSE;
        stack = newstack("S");
        card = newcard(stack, "c");
        // Opening sizes the current card to the stack.
        stack->setrect(KXRectangle{0, 0, 400, 300});
        stack->setcard(card);
        stack->open();
        setscript(card, recorder("card", kMouse));
        clearlog();
    }

    void TearDown() override
    {
        stack->close();
        delete KXselected;
        KXselected = nullptr;
        KXbuttonstate = 0;
        KXmodifierstate = 0;
        KXcurtool = T_BROWSE;
        KXselectgrouped = false;
        KXselectintersect = true;
        World::TearDown();
    }

    // A visible control with traversalOn at (x, y, w, h) on the card's top layer.
    KXControl *place(const char *name, int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        KXControl *c = new KXControl;
        c->setname_cstring(name);
        c->setflag(true, F_VISIBLE | F_TRAVERSAL_ON);
        c->setrect(KXRectangle{x, y, w, h});
        stack->appendcontrol(c);
        card->newcontrol(c, false);
        return c;
    }

    // A press: the button held while the card handles it.
    bool press(uint16_t which)
    {
        KXbuttonstate |= uint16_t(1u << (which - 1));
        return card->mdown(which);
    }
    bool release(uint16_t which)
    {
        KXbuttonstate &= uint16_t(~(1u << (which - 1)));
        return card->mup(which);
    }
    void moveto(int16_t x, int16_t y)
    {
        KXmousex = x;
        KXmousey = y;
        card->mfocus(x, y);
    }
};

TEST_F(CardInputTest, ClicksOnEmptyCardSpaceGoToTheCard)
{
    moveto(10, 10);
    EXPECT_EQ(logtext(), "card:mouseMove 10 10,");
    clearlog();
    EXPECT_TRUE(press(1));
    EXPECT_TRUE(release(1));
    // The card gave up the keyboard focus it did not have: "focusOut" first.
    EXPECT_EQ(logtext(), "card:focusOut,card:mouseDown 1,card:mouseUp 1,");
    clearlog();
    EXPECT_FALSE(press(3));
    EXPECT_TRUE(release(3));
    EXPECT_FALSE(press(2));
    EXPECT_TRUE(release(2));
    EXPECT_EQ(logtext(), "card:mouseDown 3,card:mouseUp 3,card:mouseDown 2,card:mouseUp 2,");
    EXPECT_FALSE(card->getmgrabbed());
}

TEST_F(CardInputTest, AReleaseDuringTheMouseDownHandlerIsDeliveredWithMessagesLocked)
{
    moveto(10, 10);
    clearlog();
    // The button is already up when the card handles the press, as when a "mouseDown" handler
    // waited for the release.
    KXbuttonstate = 0;
    EXPECT_TRUE(card->mdown(1));
    EXPECT_EQ(logtext(), "card:focusOut,card:mouseDown 1,");
    EXPECT_FALSE(KXlockmessages);
    EXPECT_FALSE(card->getmgrabbed());
}

TEST_F(CardInputTest, DoubleClicksOnEmptyCardSpace)
{
    moveto(10, 10);
    clearlog();
    EXPECT_FALSE(card->doubledown(1));
    EXPECT_FALSE(card->doubleup(1));
    EXPECT_FALSE(card->doubledown(3));
    EXPECT_FALSE(card->doubleup(3));
    EXPECT_EQ(logtext(),
              "card:mouseDoubleDown 1,card:mouseDoubleUp 1,card:mouseDoubleDown 3,card:mouseDoubleUp 3,");
}

TEST_F(CardInputTest, TheMouseMovesOverAControlAndOffAgain)
{
    KXControl *b = place("b", 100, 100, 50, 20);
    setscript(b, recorder("b", kMouse));
    moveto(10, 10);
    EXPECT_EQ(logtext(), "card:mouseMove 10 10,");
    EXPECT_EQ(card->getmfocused(), nullptr);
    clearlog();
    moveto(110, 105);
    EXPECT_EQ(card->getmfocused(), b);
    EXPECT_EQ(logtext(), "b:mouseEnter,b:mouseMove 110 105,");
    clearlog();
    moveto(120, 106);
    EXPECT_EQ(logtext(), "b:mouseMove 120 106,");
    clearlog();
    moveto(300, 200);
    EXPECT_EQ(card->getmfocused(), nullptr);
    EXPECT_EQ(logtext(), "b:mouseLeave,card:mouseMove 300 200,");
    // The topmost control under the mouse takes it.
    KXControl *top = place("top", 90, 90, 100, 100);
    setscript(top, recorder("top", kMouse));
    clearlog();
    moveto(110, 105);
    EXPECT_EQ(card->getmfocused(), top);
    EXPECT_EQ(logtext(), "top:mouseEnter,top:mouseMove 110 105,");
    // Leaving the card.
    clearlog();
    card->munfocus();
    EXPECT_EQ(card->getmfocused(), nullptr);
    EXPECT_EQ(logtext(), "top:mouseLeave,");
    clearlog();
    card->munfocus();
    EXPECT_EQ(logtext(), "card:mouseLeave,");
}

TEST_F(CardInputTest, AClickThatTheControlDoesNotTakeGoesToTheCard)
{
    // A plain control takes no click of its own (buttons and fields do): the card sends
    // "mouseDown" itself, and the release belongs to the control.
    KXControl *b = place("b", 100, 100, 50, 20);
    setscript(b, recorder("b", kMouse));
    moveto(110, 105);
    clearlog();
    EXPECT_TRUE(press(1));
    EXPECT_FALSE(release(1));
    EXPECT_EQ(logtext(), "card:mouseDown 1,");
    EXPECT_EQ(card->getmfocused(), b);
    // Outside the browse tool the card sends nothing.
    KXcurtool = T_HELP;
    clearlog();
    EXPECT_TRUE(press(1));
    release(1);
    EXPECT_EQ(logtext(), "");
}

TEST_F(CardInputTest, MouseControlIsTheControlUnderTheMouse)
{
    KXControl *b = place("b", 100, 100, 50, 20);
    KXmousestackptr = stack;
    moveto(110, 105);
    EXPECT_EQ(KXCard::getmousecontrol(), b);
    moveto(10, 10);
    EXPECT_EQ(KXCard::getmousecontrol(), nullptr);
    KXmousestackptr = nullptr;
}

TEST_F(CardInputTest, TabbingMovesTheFocusAndPastTheLastSendsFocusIn)
{
    KXControl *a = place("a", 0, 0, 10, 10);
    KXControl *b = place("b", 20, 0, 10, 10);
    setscript(a, recorder("a", "focusIn,focusOut"));
    setscript(b, recorder("b", "focusIn,focusOut"));
    clearlog();
    EXPECT_TRUE(card->kfocusnext(false));
    EXPECT_EQ(card->getkfocused(), a);
    EXPECT_TRUE(card->kfocusnext(false));
    EXPECT_EQ(card->getkfocused(), b);
    EXPECT_EQ(logtext(), "a:focusIn,a:focusOut,b:focusIn,");
    // Forwards past the last: a again, the walk wraps round.
    clearlog();
    EXPECT_TRUE(card->kfocusnext(false));
    EXPECT_EQ(card->getkfocused(), a);
    EXPECT_EQ(logtext(), "b:focusOut,a:focusIn,");
    // Backwards.
    clearlog();
    EXPECT_TRUE(card->kfocusprev(false));
    EXPECT_EQ(card->getkfocused(), b);
    EXPECT_EQ(logtext(), "a:focusOut,b:focusIn,");
}

TEST_F(CardInputTest, WithoutATakerForwardSendsFocusInAndBackwardNothing)
{
    KXControl *a = place("a", 0, 0, 10, 10);
    a->setflag(false, F_TRAVERSAL_ON);
    clearlog();
    EXPECT_TRUE(card->kfocusnext(false));
    EXPECT_EQ(logtext(), "card:focusIn,");
    clearlog();
    card->kfocusprev(false);
    EXPECT_EQ(logtext(), "");
    EXPECT_EQ(card->getkfocused(), nullptr);
    // A card without controls takes nothing.
    KXCard *empty = newcard(stack, "e");
    EXPECT_FALSE(empty->kfocusnext(false));
}

TEST_F(CardInputTest, FocusLeavesAndComesBackWithTheCard)
{
    KXControl *a = place("a", 0, 0, 10, 10);
    KXControl *b = place("b", 20, 0, 10, 10);
    card->kfocusset(b);
    EXPECT_EQ(card->getkfocused(), b);
    card->kunfocus();
    EXPECT_EQ(card->getkfocused(), nullptr);
    EXPECT_EQ(card->getoldkfocusedptr(), card->getobjptr(b));
    card->kfocus();
    EXPECT_EQ(card->getkfocused(), b);
    // Without a previous focus the first control that takes it gets it.
    card->kunfocus();
    card->clearfocus(card->getobjptr(b), nullptr);
    card->kfocus();
    EXPECT_EQ(card->getkfocused(), a);
    // The key goes to the focused control in the browse tool.
    EXPECT_FALSE(card->kdown("x", 'x'));
}

TEST_F(CardInputTest, PointerToolSelectsTheControlsInsideTheBand)
{
    KXControl *a = place("a", 20, 20, 20, 20);
    KXControl *b = place("b", 60, 20, 20, 20);
    KXControl *c = place("c", 200, 200, 20, 20);
    KXcurtool = T_POINTER;
    KXselectintersect = false;
    moveto(10, 10);
    press(1);
    EXPECT_EQ(card->getstate() & CS_RUBBER_BAND, uint32_t(CS_RUBBER_BAND));
    moveto(70, 50);
    // b is only partly inside.
    EXPECT_TRUE(KXselected->isselected(a));
    EXPECT_FALSE(KXselected->isselected(b));
    EXPECT_TRUE(a->getstate(CS_SELECTED));
    moveto(90, 50);
    EXPECT_TRUE(KXselected->isselected(b));
    moveto(30, 50);
    EXPECT_FALSE(KXselected->isselected(a));
    EXPECT_FALSE(KXselected->isselected(b));
    EXPECT_FALSE(b->getstate(CS_SELECTED));
    moveto(90, 50);
    release(1);
    EXPECT_EQ(card->getstate() & CS_RUBBER_BAND, 0u);
    EXPECT_TRUE(KXselected->isselected(a));
    EXPECT_TRUE(KXselected->isselected(b));
    EXPECT_FALSE(KXselected->isselected(c));

    // A new band clears the selection, unless shift is held.
    moveto(190, 190);
    KXmodifierstate = 1;
    press(1);
    moveto(230, 230);
    release(1);
    EXPECT_TRUE(KXselected->isselected(a));
    EXPECT_TRUE(KXselected->isselected(c));
    KXmodifierstate = 0;
    moveto(190, 190);
    press(1);
    EXPECT_FALSE(KXselected->isselected(a));
    release(1);
}

TEST_F(CardInputTest, SelectionByIntersectionTakesControlsTheBandTouches)
{
    KXControl *a = place("a", 20, 20, 20, 20);
    KXcurtool = T_POINTER;
    KXselectintersect = true;
    moveto(10, 10);
    press(1);
    moveto(25, 25);
    EXPECT_TRUE(KXselected->isselected(a));
    release(1);
}

TEST_F(CardInputTest, PaintToolsMakeOneImage)
{
    KXcurtool = T_PENCIL;
    KXtemplateimage = new KXImage;
    moveto(300, 290);
    EXPECT_TRUE(press(1));
    release(1);
    KXControl *image = card->getmfocused();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->gettype(), CT_IMAGE);
    EXPECT_EQ(image->getrect().width, 400);
    EXPECT_EQ(image->getrect().height, 300);
    EXPECT_EQ(card->getobjptrs()->prev()->getref(), image);
    // A card that already holds an image makes no other.
    card->setmfocused(nullptr);
    EXPECT_FALSE(press(1));
    release(1);
    EXPECT_EQ(card->countlayers(), 1);
    delete KXtemplateimage;
    KXtemplateimage = nullptr;
}

TEST_F(CardInputTest, SelectGroupedControlsSelectsTheChildren)
{
    KXGroup *g = newgroup(stack, card, "g", true);
    g->setflag(true, F_VISIBLE);
    KXControl *child = new KXControl;
    child->setflag(true, F_VISIBLE);
    child->setrect(KXRectangle{20, 20, 10, 10});
    g->appendcontrol(child);
    g->setrect(KXRectangle{20, 20, 10, 10});
    KXcurtool = T_POINTER;
    KXselectintersect = false;
    KXselectgrouped = true;
    moveto(10, 10);
    press(1);
    moveto(50, 50);
    release(1);
    EXPECT_TRUE(KXselected->isselected(child));
    EXPECT_FALSE(KXselected->isselected(g));
    // Without it the group is selected as a whole.
    KXselectgrouped = false;
    moveto(10, 10);
    press(1);
    moveto(50, 50);
    release(1);
    EXPECT_FALSE(KXselected->isselected(child));
    EXPECT_TRUE(KXselected->isselected(g));
}

// A control that takes presses in the pointer tool as the control classes do: selecting it and
// starting its move, ended by the release.
class PressControl : public KXControl
{
  public:
    bool mdown(uint16_t) override
    {
        state |= CS_MFOCUSED;
        start(true);
        return true;
    }
    bool mup(uint16_t) override
    {
        state &= ~(uint32_t)CS_MFOCUSED;
        end();
        return true;
    }
};

TEST_F(CardInputTest, CopyDraggingTheSelectionMovesACopyThatTakesTheMouse)
{
    // The copying modifier: option in the Macintosh look, command in the others, alone.
    struct Case {
        uint16_t look;
        uint16_t mods;
        bool copies;
    } cases[] = {{LF_MAC, 4, true}, {LF_WIN95, 2, true}, {LF_WIN95, 4, false}, {LF_MAC, 2 | 4, false}};
    uint16_t oldlook = KXlook;
    KXcurtool = T_POINTER;
    // A mouseDown handler would keep the press from selecting.
    setscript(card, "");
    int16_t y = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "look " << c.look << " mods " << c.mods);
        KXlook = c.look;
        KXControl *a = new PressControl;
        a->setflag(true, F_VISIBLE);
        a->setrect(KXRectangle{20, y, 60, 40});
        stack->appendcontrol(a);
        card->newcontrol(a, false);
        a->open();
        int before = card->countlayers();
        // Pressed in the middle, away from the resizing handles.
        moveto(50, int16_t(y + 20));
        KXmodifierstate = c.mods;
        press(1);
        EXPECT_TRUE(KXselected->isselected(a));
        moveto(70, int16_t(y + 30));
        KXControl *moved = card->getobjptrs()->prev()->getref();
        if (c.copies) {
            // A copy on the top layer moves; the original stays and loses the selection.
            EXPECT_EQ(card->countlayers(), before + 1);
            ASSERT_NE(moved, a);
            EXPECT_EQ(a->getrect().x, 20);
            EXPECT_EQ(a->getrect().y, y);
            EXPECT_FALSE(KXselected->isselected(a));
            EXPECT_FALSE(a->getstate(CS_MOVE | CS_MFOCUSED));
        } else {
            EXPECT_EQ(card->countlayers(), before);
            EXPECT_EQ(moved, a);
        }
        EXPECT_EQ(moved->getrect().x, 40);
        EXPECT_EQ(moved->getrect().y, y + 10);
        EXPECT_TRUE(KXselected->isselected(moved));
        // The moving object has the mouse: the next move carries it on.
        EXPECT_EQ(card->getmfocused(), moved);
        moveto(78, int16_t(y + 30));
        EXPECT_EQ(moved->getrect().x, 48);
        release(1);
        KXmodifierstate = 0;
        moveto(390, 290);
        y = int16_t(y + 60);
    }
    KXlook = oldlook;
}

TEST_F(CardInputTest, IdleTimerSendsMouseStillDownAndIdle)
{
    setscript(card, recorder("card", "mouseStillDown,idle"));
    clearlog();
    card->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "card:idle,");
    clearlog();
    KXbuttonstate = 1;
    card->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "card:mouseStillDown,card:idle,");
    // Over a control the control polls the button itself.
    KXControl *b = place("b", 100, 100, 50, 20);
    KXbuttonstate = 0;
    moveto(110, 105);
    EXPECT_EQ(card->getmfocused(), b);
    KXbuttonstate = 1;
    clearlog();
    card->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "card:idle,");
    // A closed card has no timer.
    stack->close();
    clearlog();
    card->timer(KXM_idle, nullptr);
    EXPECT_EQ(logtext(), "");
    stack->open();
}

TEST_F(CardInputTest, OtherToolsOnEmptySpace)
{
    moveto(10, 10);
    clearlog();
    const Tool nothing[] = {T_ERASER, T_LASSO, T_BROWSER, T_SELECT};
    for (Tool t : nothing) {
        KXcurtool = t;
        EXPECT_FALSE(press(1)) << t;
        release(1);
    }
    KXcurtool = T_HELP;
    EXPECT_TRUE(press(1));
    release(1);
    KXcurtool = T_DROPPER;
    EXPECT_TRUE(press(1));
    release(1);
    EXPECT_EQ(logtext(), "card:colorChanged,");
}

TEST_F(CardInputTest, DragStartsFromTheCardInTheBrowseTool)
{
    moveto(10, 10);
    clearlog();
    EXPECT_FALSE(card->mdrag());
    press(1);
    clearlog();
    EXPECT_TRUE(card->mdrag());
    EXPECT_EQ(logtext(), "card:dragStart,");
    EXPECT_EQ(KXdragtargetptr, card);
    KXdragtargetptr = nullptr;
    release(1);
}

} // namespace
