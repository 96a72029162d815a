// Stacks as menu panels (createmenu, menuset) and the drawer's edge and alignment that the drawer
// command gives the opening.

#include "button.h"
#include "support/objecttree.h"

using namespace kxtest;

namespace
{

// Runs each test with scripting opened, because the drawer test needs its handlers to run; the
// globals are freed before the engine is closed.
class StackMenuTest : public ::testing::Test
{
  protected:
    void SetUp() override { openscripting(); }
    void TearDown() override
    {
        freeglobals();
        closeengine(true);
    }

    // Each button is 100 wide at x 0, so the tests vary just the vertical place. The caller puts
    // it on an item ring and does not delete it.
    static KXButton *button(const char *name, int16_t y, uint16_t height)
    {
        KXButton *b = new KXButton;
        b->setname_cstring(name);
        b->setrect(KXRectangle{0, y, 100, height});
        return b;
    }
};

TEST_F(StackMenuTest, PanelTakesTheItemsAtAFixedSize)
{
    KXStack *panel = liststack("panel");
    KXControl *items = nullptr;
    KXButton *one = button("one", 0, 20);
    KXButton *two = button("two", 20, 20);
    one->appendto(items);
    two->appendto(items);
    // The result is the last item of the ring. The items take 20 + 20 = 40 of the height, so the
    // 60 checked below comes from the argument.
    EXPECT_EQ(panel->createmenu(items, 100, 60), two);
    EXPECT_EQ(panel->getrect().width, 100);
    EXPECT_EQ(panel->getrect().height, 60);
    EXPECT_EQ(panel->getminwidth(), 100);
    EXPECT_EQ(panel->getmaxwidth(), 100);
    EXPECT_EQ(panel->getminheight(), 60);
    EXPECT_EQ(panel->getmaxheight(), 60);
    EXPECT_FALSE(panel->getflag(F_RESIZABLE));
    // One card, current, showing the items in ring order.
    KXCard *card = panel->getcurcard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->next(), card);
    EXPECT_EQ(card->getchild(CT_EXPRESSION, KXString("1"), CT_BUTTON, CT_UNDEFINED), one);
    EXPECT_EQ(card->getchild(CT_EXPRESSION, KXString("2"), CT_BUTTON, CT_UNDEFINED), two);
    // The test gives the buttons no ids, so createmenu() must leave them with different ones.
    EXPECT_NE(one->getid(), two->getid());
}

TEST_F(StackMenuTest, MenusetRecordsTheItemCentreOrTheDefault)
{
    KXStack *panel = liststack("panel");
    KXControl *items = nullptr;
    button("a", 0, 20)->appendto(items);
    button("b", 20, 20)->appendto(items);
    button("c", 40, 20)->appendto(items);
    panel->createmenu(items, 100, 60);
    // Item 3 is at y 40 and 20 high, so its centre is 40 + 20 / 2 = 50. There is no item 4, so the
    // later call records its second argument, 10.
    panel->menuset(3, 10);
    EXPECT_EQ(panel->getmenuitemposition(), 50);
    panel->menuset(4, 10);
    EXPECT_EQ(panel->getmenuitemposition(), 10);
}

TEST_F(StackMenuTest, DrawerEdgeAndAlignmentFromTheAtText)
{
    struct Case {
        const char *at;
        Window_position position;
        Object_pos align;
    };
    // The first word picks the edge and the second the alignment, whatever their case. Without a
    // second word the alignment is centred, and an unknown edge gives WP_DEFAULT.
    const Case cases[] = {
        {"left,top", WP_PARENTLEFT, OP_TOP},     {"Bottom", WP_PARENTBOTTOM, OP_CENTER},
        {"sideways", WP_DEFAULT, OP_CENTER},     {"RIGHT,bottom", WP_PARENTRIGHT, OP_BOTTOM},
        {"top,middle", WP_PARENTTOP, OP_CENTER},
    };
    KXStack *parent = liststack("parent");
    numberedcards(parent, 1);
    KXStack *drawer = liststack("drawer");
    numberedcards(drawer, 1);
    parent->openrect(parent->getrect(), WM_TOP_LEVEL, nullptr, WP_DEFAULT, OP_NONE);
    ASSERT_NE(parent->getopened(), 0);
    ASSERT_EQ(KXdispatcher->findstackname(KXString("parent")), parent);
    for (const Case &c : cases) {
        // go1 is set on the stack but sent to its card, so it must pass up to be handled. The test
        // does not close the drawer between rounds.
        setscript(parent, std::string("on go1\ndrawer stack \"drawer\" in stack \"parent\" at \"") + c.at +
                              "\"\nend go1\n");
        ASSERT_EQ(parent->getcurcard()->message("go1"), ES_NORMAL) << c.at << codes(KXeerror);
        EXPECT_EQ(drawer->getmode(), WM_DRAWER) << c.at;
        EXPECT_EQ(drawer->getwposition(), c.position) << c.at;
        EXPECT_EQ(drawer->getwalign(), c.align) << c.at;
    }
    // "aligned to" replaces the alignment word.
    setscript(parent,
              "on go1\ndrawer stack \"drawer\" in stack \"parent\" at \"left,top\" aligned to \"right\"\n"
              "end go1\n");
    ASSERT_EQ(parent->getcurcard()->message("go1"), ES_NORMAL);
    EXPECT_EQ(drawer->getwposition(), WP_PARENTLEFT);
    // The same text without "aligned to" gave OP_TOP in the table.
    EXPECT_EQ(drawer->getwalign(), OP_RIGHT);
    drawer->close();
    parent->close();
}

} // namespace
