// The geometry functions against an object tree in memory: intersect and within on controls
// (edges that only touch, hidden controls, showInvisibles), and globalLoc and localLoc with the
// default stack's window position, a menu-bar group that stays in the window included.

#include "chunk.h"
#include "expression.h"
#include "geomfuncs.h"
#include "group.h"
#include "scriptpoint.h"
#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Checks intersect, within, globalLoc and localLoc by running script expressions against a stack
// with two cards held in memory. Each test places controls or moves the stack, then passes an
// expression to value(), which parses and evaluates it and returns either the result or the error
// codes as one string to compare. SetUp makes the stack the default one, whose position the
// location functions use. Engine settings are globals, so both SetUp and TearDown put
// showInvisibles back to false.
class GeometryFunctionsTest : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;
    std::vector<KXCard *> cards;
    // Holds each expression's text at a fixed address until the fixture is destroyed. The pointers
    // keep the strings from moving when the vector grows.
    std::vector<std::unique_ptr<std::string>> scripts;

    void SetUp() override
    {
        KXlockmessages = true;
        KXshowinvisibles = false;
        kxtest::openengine(false);
        stack = kxtest::liststack("Main");
        KXdefaultstackptr = stack;
        cards = kxtest::numberedcards(stack, 2);
    }
    void TearDown() override
    {
        KXshowinvisibles = false;
        kxtest::closeengine(false);
    }

    // Takes a position and a size, not two corners: 10, 10, 20, 20 covers 10,10 to 30,30. The
    // control joins the stack first and then the card, and tests don't delete the returned
    // pointer.
    KXControl *control(KXCard *card, const char *name, int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        KXControl *c = new KXControl;
        c->setname_cstring(name);
        stack->appendcontrol(c);
        card->newcontrol(c, false);
        KXRectangle r;
        KXU_set_rect(r, x, y, w, h);
        c->setrect(r);
        return c;
    }

    // The value of an expression, or "error " and the codes of the execution errors.
    std::string value(const char *text)
    {
        scripts.push_back(std::make_unique<std::string>(text));
        KXScriptPoint sp(stack, nullptr, scripts.back()->c_str());
        KXExpression *root = nullptr;
        // The error lists are shared, so each is cleared just before its phase; otherwise codes
        // from an earlier expression would show up in this result.
        KXperror->clear();
        if (sp.parseexp(false, true, &root) != PS_NORMAL) {
            delete root;
            return "parse error " + kxtest::codes(KXperror);
        }
        KXeerror->clear();
        KXExecPoint ep(stack);
        std::string result;
        if (root->eval(ep) != ES_NORMAL)
            result = "error " + kxtest::codes(KXeerror);
        else
            result = kxtest::text(ep.getsvalue());
        delete root;
        return result;
    }
};

TEST_F(GeometryFunctionsTest, IntersectNeedsAnAreaInCommon)
{
    control(cards[0], "a", 10, 10, 20, 20); // 10,10,30,30
    // Its left edge, 30, equals the right edge of "a", so the two share a border but no area.
    control(cards[0], "touching", 30, 10, 10, 10);
    control(cards[0], "below", 10, 30, 20, 5);
    // Spans 29,29 to 39,39, so it shares just the one unit square at 29,29 with "a".
    control(cards[0], "overlapping", 29, 29, 10, 10);
    // Lies inside "a" but has zero width, so it has no area to share.
    control(cards[0], "empty", 15, 15, 0, 10);
    EXPECT_EQ(value("intersect(control \"a\", control \"touching\")"), "false");
    EXPECT_EQ(value("intersect(control \"a\", control \"below\")"), "false");
    EXPECT_EQ(value("intersect(control \"a\", control \"overlapping\")"), "true");
    EXPECT_EQ(value("intersect(control \"overlapping\", control \"a\")"), "true");
    EXPECT_EQ(value("intersect(control \"a\", control \"a\")"), "true");
    EXPECT_EQ(value("intersect(control \"a\", control \"empty\")"), "false");
    EXPECT_EQ(value("intersect(control \"a\", control \"nosuch\")"), "error 89 267");
    // The card has five controls, so number 9 finds nothing and fails with the same codes as an
    // unknown name.
    EXPECT_EQ(value("intersect(control 9, control \"a\")"), "error 89 267");
}

TEST_F(GeometryFunctionsTest, WithinAControlNeedsItShown)
{
    KXControl *a = control(cards[0], "a", 10, 10, 20, 20);
    a->setflag(true, F_VISIBLE);
    EXPECT_EQ(value("within(control \"a\", \"10,10\")"), "true");
    // The right and bottom edges are exclusive: 29,29 is the last point inside, and x = 30 is
    // already outside.
    EXPECT_EQ(value("within(control \"a\", \"29,29\")"), "true");
    EXPECT_EQ(value("within(control \"a\", \"30,29\")"), "false");
    EXPECT_EQ(value("within(control \"a\", \"9,15\")"), "false");
    // The inner parentheses make the concatenation a single factor, giving the point 20,20.
    EXPECT_EQ(value("within(control 1, (20 & \",\" & 20))"), "true");
    a->setflag(false, F_VISIBLE);
    EXPECT_EQ(value("within(control \"a\", \"15,15\")"), "false");
    KXshowinvisibles = true;
    EXPECT_EQ(value("within(control \"a\", \"15,15\")"), "true");
}

TEST_F(GeometryFunctionsTest, WithinAStackIsThePointInItsRectangle)
{
    KXRectangle r;
    KXU_set_rect(r, 100, 50, 300, 200);
    stack->setrect(r);
    EXPECT_EQ(value("within(stack \"Main\", \"100,50\")"), "true");
    // The rectangle runs from 100,50 to 400,250 with its far edges excluded, so 399,249 is the
    // last point inside.
    EXPECT_EQ(value("within(stack \"Main\", \"399,249\")"), "true");
    EXPECT_EQ(value("within(stack \"Main\", \"400,100\")"), "false");
}

TEST_F(GeometryFunctionsTest, WithinErrors)
{
    control(cards[0], "a", 10, 10, 20, 20);
    // A missing control reports 627 after the lookup's own code, while a malformed point on an
    // existing control reports 628 alone.
    EXPECT_EQ(value("within(control \"b\", \"1,1\")"), "error 89 627");
    EXPECT_EQ(value("within(control \"a\", \"1\")"), "error 628");
    EXPECT_EQ(value("within(control \"a\", \"x,y\")"), "error 628");
    // Only one factor is the point: operators need their own parentheses.
    KXScriptPoint sp(stack, nullptr, "(control \"a\", 1 & \",\" & 1)");
    KXWithin w;
    KXperror->clear();
    EXPECT_EQ(w.parse(sp, false), PS_ERROR);
    EXPECT_EQ(kxtest::codes(KXperror), "125");
}

TEST_F(GeometryFunctionsTest, GlobalAndLocalLocation)
{
    KXRectangle r;
    KXU_set_rect(r, 100, 50, 300, 200);
    stack->setrect(r);
    EXPECT_EQ(value("globalLoc(\"10,20\")"), "110,70");
    EXPECT_EQ(value("localLoc(\"110,70\")"), "10,20");
    // A point left of the window must survive the round trip: -7,33 becomes 93,83 and comes back.
    EXPECT_EQ(value("localLoc(globalLoc(\"-7,33\"))"), "-7,33");
    EXPECT_EQ(value("the globalLoc of \"0,0\""), "100,50");
    EXPECT_EQ(value("globalLoc(\"abc\")"), "error 225");
    EXPECT_EQ(value("localLoc(\"1,2,3\")"), "error 290");
}

TEST_F(GeometryFunctionsTest, MenuBarGroupLeavesTheCardUnscrolled)
{
    KXRectangle r;
    KXU_set_rect(r, 100, 50, 300, 200);
    stack->setrect(r);
    KXGroup *bar = new KXGroup;
    bar->setname_cstring("mb");
    stack->appendcontrol(bar);
    cards[0]->newcontrol(bar, false);
    bar->setflag(true, F_VISIBLE);
    bar->open();
    // An empty group takes the rectangle it is given (opening made it margin-sized).
    KXU_set_rect(r, 0, 0, 300, 22);
    bar->setrect(r);
    // The baseline before the group becomes the menu bar: 10 + 100 and 30 + 50.
    EXPECT_EQ(value("globalLoc(\"10,30\")"), "110,80");
    // The menu-bar group is shown inside the window, where the card's points are.
    KXExecPoint ep(stack);
    ep.copysvalue("mb", 2);
    ASSERT_EQ(stack->setprop(0, P_MENUBAR, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    // The result must equal the baseline; counting the bar's height of 22 would move the y value
    // away from 80.
    EXPECT_EQ(value("globalLoc(\"10,30\")"), "110,80");
    EXPECT_EQ(value("localLoc(\"110,80\")"), "10,30");
    EXPECT_EQ(value("globalLoc(\"0,0\")"), "100,50");
    bar->close();
}

} // namespace
