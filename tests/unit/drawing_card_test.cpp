// Objects drawing into a memory context: a card's background, its controls in layer order
// (graphics-like rectangles), groups with their background and border, the card's border, and
// the shared three-D frame, border and shadow, read back pixel by pixel.
#include "support/objecttree.h"

#include <memory>

#include "button.h"
#include "colorpalette.h"
#include "context.h"
#include "eps.h"
#include "field.h"
#include "globalsettings.h"
#include "graphic.h"
#include "image.h"
#include "offscreen.h"
#include "player.h"
#include "scrollbar.h"
#include "support/pngdump.h"
#include "widget.h"

namespace
{

const uint32_t BG = 0xFFDCDCDC, BLACK = 0xFF000000, WHITE = 0xFFFFFFFF;

// A control that fills its rectangle with one colour, as a filled rectangle graphic does.
class Box : public KXControl
{
  public:
    uint32_t colour = 0;
    void draw(KXContext *context, const KXRectangle &, bool) override
    {
        KXColor c = {colour & 0xFFFFFF, uint16_t(((colour >> 16) & 0xFF) * 257),
                     uint16_t(((colour >> 8) & 0xFF) * 257), uint16_t((colour & 0xFF) * 257), 7};
        context->setforeground(c);
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        context->fillrect(rect);
    }
};

class DrawingCard : public kxtest::CardWorld
{
  protected:
    std::unique_ptr<KXQuickDrawContext> dc;
    void SetUp() override
    {
        kxtest::CardWorld::SetUp();
        KXlook = 4;
        dc.reset(KXQuickDrawContext::create_with_parameters(48, 32, false, false, KXG_defaultcolors()));
    }
    void TearDown() override
    {
        dc.reset();
        kxtest::CardWorld::TearDown();
    }
    Box *box(int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t colour)
    {
        Box *b = new Box;
        b->colour = colour;
        b->setrect({x, y, w, h});
        stack->appendcontrol(b);
        card->newcontrol(b, false);
        b->open();
        return b;
    }
    uint32_t at(int x, int y)
    {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
        dc->unlock(b);
        return v;
    }
    void png(const char *name)
    {
        KXBitmap *b = dc->lock();
        pngdump::write(name, reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
        dc->unlock(b);
    }
};

} // namespace

TEST_F(DrawingCard, CardDrawsBackgroundControlsInLayerOrderAndBorder)
{
    card->setrect({0, 0, 48, 32});
    card->setflag(true, F_OPAQUE);
    card->setflag(true, F_SHOW_BORDER); // the default border width, 2
    card->setflag(false, F_CARD_3D);
    box(4, 4, 10, 10, 0xFF0000);
    box(10, 10, 10, 10, 0x0000FF); // above the red one
    Box *hidden = box(30, 4, 8, 8, 0x00FF00);
    hidden->setflag(false, F_VISIBLE);
    card->draw(dc.get(), {0, 0, 48, 32}, false);
    png("card");
    struct Case {
        int x, y;
        uint32_t expected;
    } cases[] = {
        {0, 0, BLACK},        {47, 31, BLACK},    {1, 1, BLACK},        {2, 2, BG},
        {4, 4, 0xFFFF0000},   {9, 9, 0xFFFF0000}, {10, 10, 0xFF0000FF}, {13, 13, 0xFF0000FF},
        {19, 19, 0xFF0000FF}, {20, 20, BG},       {32, 6, BG},
    };
    for (const Case &c : cases)
        EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(DrawingCard, DirtyRectangleLimitsTheDrawing)
{
    card->setrect({0, 0, 48, 32});
    card->setflag(true, F_OPAQUE);
    box(0, 0, 48, 32, 0x00FF00);
    dc->setclip({0, 0, 10, 10});
    card->draw(dc.get(), {0, 0, 10, 10}, false);
    EXPECT_EQ(at(5, 5), 0xFF00FF00u);
    EXPECT_EQ(at(20, 20), 0u);
}

TEST_F(DrawingCard, GroupBackgroundChildrenAndBorder)
{
    card->setrect({0, 0, 48, 32});
    card->setflag(true, F_OPAQUE);
    KXGroup *g = group("g");
    g->setrect({2, 2, 30, 20}); // the child moves with the group: to (4, 10) and beyond
    g->setflag(true, F_OPAQUE);
    g->setflag(true, F_SHOW_BORDER);
    g->setflag(false, F_3D);
    Box *inside = new Box;
    inside->colour = 0xFF00FF;
    inside->setrect({20, 10, 20, 8});
    g->appendcontrol(inside);
    g->open();
    inside->open();
    g->setrect({2, 2, 30, 20}); // the child moves with the group: to (4, 10) and beyond
    card->draw(dc.get(), {0, 0, 48, 32}, false);
    png("group");
    EXPECT_EQ(at(2, 2), BLACK);
    EXPECT_EQ(at(3, 3), BLACK);
    EXPECT_EQ(at(4, 4), BG);
    EXPECT_EQ(at(25, 12), 0xFFFF00FFu);
    EXPECT_EQ(at(31, 12), BLACK);
    EXPECT_EQ(at(35, 12), BG);
}

TEST_F(DrawingCard, ThreeDFrameBorderAndShadow)
{
    KXControl *c = newcontrol(stack, card, "c");
    c->setflag(true, F_OPAQUE);
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    // Width 2 in the Macintosh look, raised: outer top-left white (top), outer bottom-right black.
    c->draw3d(dc.get(), {2, 2, 10, 8}, 0, 2);
    EXPECT_EQ(at(2, 4), WHITE);
    EXPECT_EQ(at(4, 2), WHITE);
    EXPECT_EQ(at(11, 9), BLACK);
    EXPECT_EQ(at(5, 9), BLACK);
    EXPECT_EQ(at(6, 6), 0u);
    // A Motif frame of width 5 on a rectangle 6 high draws 3 rings; sunken swaps the colours.
    KXlook = 2;
    c->draw3d(dc.get(), {20, 2, 12, 6}, 2, 5);
    EXPECT_EQ(at(20, 4), BLACK); // top-left in the bottom colour
    EXPECT_EQ(at(22, 4), BLACK); // third ring
    EXPECT_EQ(at(31, 4), WHITE);
    EXPECT_EQ(at(26, 4), BLACK); // the third ring's top edge and bottom edge close the middle
    EXPECT_EQ(at(26, 5), WHITE);
    // A shadow of -3 on (0, 12, 20, 10) fills (0, 12, 17, 3) and (0, 15, 3, 4).
    c->drawshadow(dc.get(), {0, 12, 20, 10}, -3);
    EXPECT_EQ(at(16, 14), BLACK);
    EXPECT_EQ(at(17, 14), 0u);
    EXPECT_EQ(at(2, 18), BLACK);
    EXPECT_EQ(at(2, 19), 0u);
    EXPECT_EQ(at(3, 16), 0u);
    // A border of width 2: two frames.
    c->drawborder(dc.get(), {30, 12, 10, 10}, 2);
    EXPECT_EQ(at(30, 15), BLACK);
    EXPECT_EQ(at(31, 15), BLACK);
    EXPECT_EQ(at(32, 15), 0u);
}

namespace
{

const uint32_t RED = 0xFFFF0000;

// A stack whose menu height and scroll a test sets directly.
class MenuStack : public KXStack
{
  public:
    void menu(uint16_t width, uint16_t height, uint16_t natural, int16_t scroll)
    {
        rect = {0, 0, width, height};
        menuheight = natural;
        menuy = scroll;
        borderwidth = 2;
    }
};

} // namespace

TEST_F(DrawingCard, FocusBorderByLook)
{
    KXControl *c = newcontrol(stack, card, "c");
    struct Case {
        uint16_t look;
        bool hidden;
        bool outer, second, third; // drawn at (10, 10), (11, 11), (12, 12)
    };
    const Case cases[] = {
        {2, false, true, true, false},   // two frames from the rectangle's edge
        {4, false, false, true, true},   // the Macintosh look insets by one first
        {5, false, false, false, false}, // none in the Windows 95 look
        {2, true, false, false, false},  // none when the focus border is hidden
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.look) + (k.hidden ? " hidden" : ""));
        KXlook = k.look;
        c->setextraflag(k.hidden, EF_NO_FOCUS_BORDER);
        dc->clear();
        c->drawfocus(dc.get(), {10, 10, 20, 12}, 2);
        EXPECT_EQ(at(10, 10) != 0, k.outer);
        EXPECT_EQ(at(11, 11) != 0, k.second);
        EXPECT_EQ(at(12, 12) != 0, k.third);
    }
}

TEST_F(DrawingCard, SelectionHandlesSolidAndStippled)
{
    KXControl *c = newcontrol(stack, card, "c");
    c->setrect({10, 10, 12, 12}); // handles of 4 x 4, a third of 12
    KXColor red = {0xFF0000, 0xFFFF, 0, 0, 7};
    c->drawselected(dc.get(), red);
    EXPECT_EQ(at(10, 10), RED);
    EXPECT_EQ(at(13, 13), RED);
    EXPECT_EQ(at(14, 14), 0u);  // between handle 0 and the centre
    EXPECT_EQ(at(14, 10), RED); // handle 1 at x 10 + (12 - 4) / 2
    EXPECT_EQ(at(17, 13), RED);
    EXPECT_EQ(at(15, 15), 0u);  // the centre has no handle
    EXPECT_EQ(at(21, 21), RED); // handle 7 ends at the corner
    EXPECT_EQ(at(22, 22), 0u);
    // lockLoc: half of each handle's pixels.
    dc->clear();
    c->setflag(true, F_LOCK_LOCATION);
    c->drawselected(dc.get(), red);
    int n = 0;
    for (int y = 10; y < 14; y++)
        for (int x = 10; x < 14; x++)
            n += at(x, y) == RED;
    EXPECT_EQ(n, 8);
    // Nothing while objects are dragged.
    dc->clear();
    KXdragging = true;
    c->drawselected(dc.get(), red);
    KXdragging = false;
    EXPECT_EQ(at(10, 10), 0u);
}

TEST_F(DrawingCard, SelectedControlsOfEveryKindShowTheirHandles)
{
    const KXColor saved = KXselectioncolor;
    KXselectioncolor = {0xFF0000, 0xFFFF, 0, 0, 7};
    card->setrect({0, 0, 48, 32});
    struct Kind {
        const char *name;
        KXControl *(*make)();
    };
    const Kind kinds[] = {
        {"button", []() -> KXControl * { return new KXButton; }},
        {"field", []() -> KXControl * { return new KXField; }},
        {"scrollbar", []() -> KXControl * { return new KXScrollbar; }},
        {"image", []() -> KXControl * { return new KXImage; }},
        {"graphic", []() -> KXControl * { return new KXGraphic; }},
        {"player", []() -> KXControl * { return new KXPlayer; }},
        {"group", []() -> KXControl * { return new KXGroup; }},
        {"eps", []() -> KXControl * { return new KXEPS; }},
        {"colour palette", []() -> KXControl * { return new KXColors; }},
        {"widget", []() -> KXControl * { return new KXWidget; }},
    };
    for (const Kind &k : kinds) {
        KXControl *c = k.make();
        stack->appendcontrol(c);
        card->newcontrol(c, false);
        c->open();
        c->setrect({8, 4, 30, 24}); // handles of 8 x 8
        c->setstate(true, CS_SELECTED);
        dc->clear();
        card->draw(dc.get(), {0, 0, 48, 32}, false);
        EXPECT_EQ(at(8, 4), RED) << k.name;   // handle 0
        EXPECT_EQ(at(37, 27), RED) << k.name; // handle 7 ends at the corner
        EXPECT_EQ(at(8, 15), RED) << k.name;  // handle 3 at y 4 + (24 - 8) / 2
        c->setstate(false, CS_SELECTED);
        dc->clear();
        card->draw(dc.get(), {0, 0, 48, 32}, false);
        EXPECT_NE(at(37, 27), RED) << k.name << " unselected";
        c->setflag(false, F_VISIBLE);
    }
    KXselectioncolor = saved;
}

TEST_F(DrawingCard, ArrowsByLookAndDirection)
{
    KXControl *c = newcontrol(stack, card, "c");
    c->setflag(true, F_OPAQUE);
    c->setflag(true, F_3D);
    struct Pixel {
        int x, y;
        bool black;
    };
    struct Case {
        uint16_t look;
        Arrow_direction dir;
        Pixel pixels[4];
    };
    // Size 16 outside the Macintosh look: s 16, base u 6, depth l 3, base at (16 - 6) / 2 - 1,
    // axis at (16 - 3) / 2 - 1. In the Macintosh look s is 18: u 8, l 4, base 4, axis 6.
    const Case cases[] = {
        {5, AD_DOWN, {{4, 5, true}, {10, 5, true}, {7, 8, true}, {7, 9, false}}},
        {5, AD_UP, {{4, 8, true}, {10, 8, true}, {7, 5, true}, {7, 4, false}}},
        {4, AD_RIGHT, {{6, 4, true}, {6, 12, true}, {10, 8, true}, {11, 8, false}}},
        {4, AD_LEFT, {{10, 4, true}, {10, 12, true}, {6, 8, true}, {5, 8, false}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.look) + " " + std::to_string(int(k.dir)));
        KXlook = k.look;
        dc->clear();
        c->drawarrow(dc.get(), 0, 0, 16, k.dir, false, false);
        for (const Pixel &p : k.pixels)
            EXPECT_EQ(at(p.x, p.y) == BLACK, p.black) << p.x << "," << p.y;
    }
    // A disabled control's arrow is grey outside Motif.
    KXlook = 5;
    c->setflag(true, F_DISABLED);
    dc->clear();
    c->drawarrow(dc.get(), 0, 0, 16, AD_DOWN, false, false);
    EXPECT_EQ(at(7, 6), dc->getgray().pixel | 0xFF000000u);
    c->setflag(false, F_DISABLED);
    // Motif: a bevelled triangle, bottom edge in the bottom colour (black), the edge from the tip
    // to the third point in the top colour (white), twice, the second pass a pixel inwards.
    KXlook = 2;
    dc->clear();
    c->drawarrow(dc.get(), 0, 0, 16, AD_UP, false, false);
    png("arrow-motif");
    EXPECT_EQ(at(12, 14), BLACK);
    EXPECT_EQ(at(12, 13), BLACK);
    EXPECT_EQ(at(1, 14), WHITE);
    EXPECT_EQ(at(2, 13), WHITE);
    // With a box: the square is filled with the background and framed.
    KXlook = 5;
    dc->clear();
    c->drawarrow(dc.get(), 0, 0, 16, AD_DOWN, true, false);
    EXPECT_EQ(at(3, 3), BG);
    EXPECT_EQ(at(7, 8), BLACK);
    EXPECT_NE(at(0, 0), 0u);
}

TEST_F(DrawingCard, MenuFrameAndScrollArrows)
{
    MenuStack menu;
    // A menu of 100 pixels in a window 60 high, scrolled by -20: both arrows show.
    menu.menu(40, 60, 100, -20);
    dc.reset(KXQuickDrawContext::create_with_parameters(40, 60, false, false, KXG_defaultcolors()));
    KXRectangle r = {0, 0, 40, 60};
    menu.clipmenu(dc.get(), r);
    png("menu");
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 16);
    EXPECT_EQ(r.width, 38);
    EXPECT_EQ(r.height, 28);      // 60 - 16 - 16
    EXPECT_EQ(at(20, 6), BLACK);  // the up triangle (20, 4), (15, 9), (25, 9)
    EXPECT_EQ(at(5, 6), BG);      // the strip in the background colour
    EXPECT_EQ(at(20, 53), BLACK); // the down triangle (20, 56), (25, 51), (15, 51)
    EXPECT_EQ(at(5, 50), BG);
    EXPECT_EQ(at(20, 30), 0u); // the items' area is left to the card
    // Without a context only the rectangle is cut; a rectangle inside the top strip goes.
    KXRectangle top = {4, 3, 10, 8};
    menu.clipmenu(nullptr, top);
    EXPECT_EQ(top.height, 0);
    // Not scrolled and not too long: no arrows.
    menu.menu(40, 60, 60, 0);
    KXRectangle whole = {0, 0, 40, 60};
    menu.clipmenu(nullptr, whole);
    EXPECT_EQ(whole.y, 0);
    EXPECT_EQ(whole.height, 60);
}

TEST_F(DrawingCard, RedrawAreaIsCutToTheCardAndUnited)
{
    stack->setrect({0, 0, 48, 32});
    stack->open();
    stack->clearredraw();
    stack->setredraw({40, 20, 20, 20}); // cut to the card: (40, 20, 8, 12)
    stack->setredraw({0, 0, 4, 4});
    KXRectangle r{};
    ASSERT_TRUE(stack->getredraw(r));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 48);
    EXPECT_EQ(r.height, 32);
    stack->clearredraw();
    stack->setredraw({60, 60, 4, 4}); // outside: nothing pending
    EXPECT_FALSE(stack->getredraw(r));
}

// Setting one of a stack's link attributes, or removing them with empty, draws the stack's card
// again; a refused value leaves it as it was.
TEST_F(DrawingCard, SettingALinkAttributeRedrawsTheStack)
{
    stack->setrect({0, 0, 48, 32});
    stack->open();
    struct Case {
        Properties which;
        const char *value;
        Exec_stat stat;
    } cases[] = {
        {P_LINKCOLOR, "red", ES_NORMAL},          {P_LINKHILITECOLOR, "0,0,255", ES_NORMAL},
        {P_LINKVISITEDCOLOR, "green", ES_NORMAL}, {P_UNDERLINELINKS, "false", ES_NORMAL},
        {P_UNDERLINELINKS, "maybe", ES_ERROR},    {P_LINKCOLOR, "", ES_NORMAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        stack->clearredraw();
        KXExecPoint ep(stack);
        ep.copysvalue(c.value, (uint32_t)strlen(c.value));
        EXPECT_EQ(stack->setprop(0, c.which, ep, KXString("", 0), KXString("", 0), false), c.stat);
        KXRectangle r{};
        EXPECT_EQ(stack->getredraw(r), c.stat == ES_NORMAL);
        if (c.stat == ES_NORMAL) {
            EXPECT_EQ(r.width, 48);
            EXPECT_EQ(r.height, 32);
        }
    }
}
