// Objects drawing into a memory context: a card's background, its controls in layer order
// (graphics-like rectangles), groups with their background and border, the card's border, and
// the shared three-D frame, border and shadow, read back pixel by pixel.
#include "support/objecttree.h"

#include <memory>

#include "context.h"
#include "offscreen.h"
#include "support/pngdump.h"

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
