// Graphics drawn into small memory contexts and checked at a few pixels (fill and outline,
// arrowheads beyond the end point, sub-paths with and without a fill rule, an oval's quadrant),
// and the hit test of each shape against a table of points. KX_DRAWING_PNG=folder writes the
// pictures.
#include "support/objecttree.h"

#include <memory>
#include <string>

#include "context.h"
#include "edittool.h"
#include "execpoint.h"
#include "gradient.h"
#include "graphic.h"
#include "offscreen.h"
#include "startup.h"
#include "support/pngdump.h"
#include "uidc.h"

namespace
{

const uint32_t WHITE = 0xFFFFFFFF, RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;

class GraphicDraw : public kxtest::CardWorld
{
  protected:
    std::unique_ptr<KXQuickDrawContext> dc;
    void SetUp() override
    {
        kxtest::CardWorld::SetUp();
        delete KXscreen;
        // Every device's colours are their own true-colour pixels.
        KXscreen = KXU_newnouidevice();
        KXlook = 4;
    }
    void TearDown() override
    {
        dc.reset();
        kxtest::CardWorld::TearDown();
    }

    void canvas(uint32_t w, uint32_t h)
    {
        dc.reset(KXQuickDrawContext::create_with_parameters(w, h, false, false, KXG_defaultcolors()));
        KXColor white = {0xFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 7};
        dc->setforeground(white);
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        dc->fillrect({0, 0, uint16_t(w), uint16_t(h)});
    }

    KXGraphic *graphic(const char *style)
    {
        KXGraphic *g = new KXGraphic;
        stack->appendcontrol(g);
        card->newcontrol(g, false);
        // Open, so that its colours are given their pixels.
        g->open();
        set(g, P_STYLE, style);
        set(g, P_FORECOLOR, "255,0,0");
        set(g, P_BACKCOLOR, "0,255,0");
        set(g, P_ANTIALIASED, "false");
        return g;
    }

    static void set(KXGraphic *g, Properties which, const std::string &value)
    {
        KXExecPoint ep;
        ep.copysvalue(value.data(), uint32_t(value.size()));
        ASSERT_EQ(g->setprop(0, which, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL) << value;
    }

    uint32_t at(int x, int y)
    {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
        dc->unlock(b);
        return v;
    }

    void draw(KXGraphic *g, const char *png)
    {
        g->draw(dc.get(), g->getrect(), false);
        KXBitmap *b = dc->lock();
        pngdump::write(png, reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
        dc->unlock(b);
    }

    bool hit(KXGraphic *g, int16_t x, int16_t y, uint16_t size = 1)
    {
        return g->maskrect({x, y, size, size});
    }
};

TEST_F(GraphicDraw, FilledRectangleHasItsOutlineAndFill)
{
    canvas(24, 24);
    KXGraphic *g = graphic("rectangle");
    set(g, P_FILLED, "true");
    g->setrect({4, 4, 12, 10});
    draw(g, "graphic-rectangle");
    EXPECT_EQ(at(4, 4), RED);   // the corner of the outline
    EXPECT_EQ(at(15, 13), RED); // the opposite corner
    EXPECT_EQ(at(9, 8), GREEN); // inside
    EXPECT_EQ(at(3, 3), WHITE);
    EXPECT_EQ(at(16, 9), WHITE);
}

TEST_F(GraphicDraw, StartArrowLiesBeyondTheFirstPoint)
{
    canvas(32, 24);
    KXGraphic *g = graphic("line");
    set(g, P_POINTS, "10,12\n20,12");
    set(g, P_STARTARROW, "true");
    // Arrow size 3 + (1 x 11) / 8 + 2 = 6: the tip at 4,12, the back corners at 14,8 and 14,16.
    draw(g, "graphic-arrow");
    EXPECT_EQ(at(7, 12), RED); // inside the head, before the first point
    EXPECT_EQ(at(12, 10), RED);
    EXPECT_EQ(at(15, 12), RED); // the line itself
    EXPECT_EQ(at(2, 12), WHITE);
    EXPECT_EQ(at(23, 12), WHITE); // no arrow at the end
    EXPECT_EQ(at(18, 9), WHITE);
}

TEST_F(GraphicDraw, SubPathsFillAloneOrAsOnePath)
{
    struct Case {
        const char *rule;
        bool antialiased;
        uint32_t hole; // the pixel in the middle of the inner square
    } cases[] = {
        {"none", true, GREEN},     // each sub-path filled by itself
        {"evenodd", false, GREEN}, // a rule needs antialiasing to make one path
        {"evenodd", true, WHITE},  // one path: the inner square is a hole
        {"nonzero", true, GREEN},  // both turn the same way: no hole
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.rule) + (c.antialiased ? " aa" : ""));
        canvas(24, 24);
        KXGraphic *g = graphic("polygon");
        set(g, P_LINESIZE, "0");
        set(g, P_FILLED, "true");
        set(g, P_POINTS, "2,2\n22,2\n22,22\n2,22\n\n8,8\n16,8\n16,16\n8,16");
        set(g, P_FILLRULE, c.rule);
        set(g, P_ANTIALIASED, c.antialiased ? "true" : "false");
        draw(g, (std::string("graphic-subpaths-") + c.rule + (c.antialiased ? "-aa" : "")).c_str());
        EXPECT_EQ(at(12, 12), c.hole);
        EXPECT_EQ(at(4, 4), GREEN);
        EXPECT_EQ(at(23, 23), WHITE);
    }
}

TEST_F(GraphicDraw, QuarterOvalFillsOneQuadrant)
{
    canvas(32, 32);
    KXGraphic *g = graphic("oval");
    set(g, P_LINESIZE, "0");
    set(g, P_FILLED, "true");
    set(g, P_ARCANGLE, "90");
    g->setrect({0, 0, 32, 32});
    // From three o'clock counter-clockwise: the top right quarter.
    draw(g, "graphic-quarter");
    EXPECT_EQ(at(22, 10), GREEN);
    EXPECT_EQ(at(10, 10), WHITE);
    EXPECT_EQ(at(10, 22), WHITE);
    EXPECT_EQ(at(22, 22), WHITE);
}

TEST_F(GraphicDraw, RegularPolygonAndGradientFill)
{
    canvas(32, 32);
    KXGraphic *g = graphic("regular");
    set(g, P_POLYSIDES, "4");
    set(g, P_FILLED, "true");
    set(g, P_ANTIALIASED, "true");
    g->setrect({0, 0, 32, 32});
    // A horizontal ramp from blue to red over the graphic.
    KXExecPoint ep;
    ep.copysvalue("horizontal", 10);
    ASSERT_EQ(g->setprop(0, P_FILLGRADIENT, ep, KXString("", 0), KXString("type"), false), ES_NORMAL);
    std::string ramp = "0,0,0,255\n1,255,0,0";
    ep.copysvalue(ramp.data(), uint32_t(ramp.size()));
    ASSERT_EQ(g->setprop(0, P_FILLGRADIENT, ep, KXString("", 0), KXString("ramp"), false), ES_NORMAL);
    draw(g, "graphic-regular-gradient");
    // A diamond: the corners of the card stay white, the middle row runs from blue to red.
    EXPECT_EQ(at(1, 1), WHITE);
    EXPECT_EQ(at(30, 30), WHITE);
    uint32_t left = at(8, 16), right = at(24, 16);
    EXPECT_GT(left & 0xFF, (left >> 16) & 0xFF);   // more blue than red
    EXPECT_GT((right >> 16) & 0xFF, right & 0xFF); // more red than blue
}

TEST_F(GraphicDraw, RegularPolygonPointsDoNotDependOnWhetherDrawingOrHitTestingComesFirst)
{
    // Under the Motif look a focused graphic draws its shape inside the focus border: a square
    // of 40 inset by the focus width f on each side has its first corner (angle 0) at the right,
    // at x = centre 20 + (20 - f - 1), y = 20.
    KXlook = LF_MOTIF;
    canvas(48, 48);
    KXGraphic *drawnfirst = graphic("regular");
    KXGraphic *hitfirst = graphic("regular");
    for (KXGraphic *g : {drawnfirst, hitfirst}) {
        g->setrect({0, 0, 40, 40});
        g->setstate(true, CS_KFOCUSED);
    }
    draw(drawnfirst, "graphic-regular-focused");
    hit(drawnfirst, 20, 20);
    hit(hitfirst, 20, 20);
    draw(hitfirst, "graphic-regular-focused");
    for (KXGraphic *g : {drawnfirst, hitfirst}) {
        ASSERT_EQ(g->getnumrealpoints(), 5);
        const KXPoint *p = g->getrealpoints();
        EXPECT_EQ(p[0].x, 39 - int(KXfocuswidth));
        EXPECT_EQ(p[0].y, 20);
        EXPECT_EQ(p[4].x, p[0].x);
        EXPECT_EQ(p[4].y, p[0].y);
    }
}

TEST_F(GraphicDraw, RegularPolygonPointsFollowWhatSizesTheShape)
{
    // Points first made while focused under the Motif look lie inside the focus border; what
    // changes the shape's rectangle afterwards (the focus going, another look, a border) makes
    // them again. A square of 40 with the shape inset by i on each side has its first corner at
    // x = 39 - i, y = 20.
    struct Case {
        const char *what;
        void (*change)(GraphicDraw *, KXGraphic *);
        int inset;
    };
    const Case cases[] = {
        {"focus lost", [](GraphicDraw *, KXGraphic *g) { g->setstate(false, CS_KFOCUSED); }, 0},
        {"another look", [](GraphicDraw *, KXGraphic *) { KXlook = 4; }, 0},
        {"a border of 3 instead of the focus",
         [](GraphicDraw *, KXGraphic *g) {
             g->setstate(false, CS_KFOCUSED);
             set(g, P_BORDERWIDTH, "3");
             set(g, P_SHOWBORDER, "true");
         },
         3},
    };
    for (const Case &c : cases) {
        KXlook = LF_MOTIF;
        canvas(48, 48);
        KXGraphic *g = graphic("regular");
        g->setrect({0, 0, 40, 40});
        g->setstate(true, CS_KFOCUSED);
        draw(g, "graphic-regular-focused");
        c.change(this, g);
        draw(g, "graphic-regular-changed");
        ASSERT_EQ(g->getnumrealpoints(), 5) << c.what;
        EXPECT_EQ(g->getrealpoints()[0].x, 39 - c.inset) << c.what;
        EXPECT_EQ(g->getrealpoints()[0].y, 20) << c.what;
        // Hit-testing reads the same points.
        EXPECT_TRUE(hit(g, int16_t(39 - c.inset), 20)) << c.what;
    }
}

TEST_F(GraphicDraw, HitTestsByShape)
{
    KXGraphic *open = graphic("rectangle");
    open->setrect({10, 10, 20, 20});
    KXGraphic *full = graphic("rectangle");
    full->setrect({10, 10, 20, 20});
    set(full, P_FILLED, "true");
    KXGraphic *ring = graphic("oval");
    ring->setrect({0, 0, 40, 20});
    KXGraphic *disc = graphic("oval");
    disc->setrect({0, 0, 40, 20});
    set(disc, P_FILLED, "true");
    KXGraphic *line = graphic("line");
    set(line, P_POINTS, "0,10\n40,10");
    KXGraphic *tri = graphic("polygon");
    set(tri, P_FILLED, "true");
    set(tri, P_POINTS, "0,0\n40,0\n0,40");
    KXGraphic *lonely = graphic("polygon");
    set(lonely, P_POINTS, "5,5");
    lonely->setrect({0, 0, 10, 10});

    struct Case {
        const char *what;
        KXGraphic *g;
        int16_t x, y;
        uint16_t size;
        bool hit;
    } cases[] = {
        {"rectangle middle", open, 20, 20, 1, false},
        {"rectangle edge", open, 10, 15, 1, true},
        {"rectangle inside edge", open, 11, 15, 1, false},
        {"rectangle outside", open, 5, 5, 1, false},
        {"rectangle bigger box", open, 18, 18, 5, true},
        {"filled rectangle middle", full, 20, 20, 1, true},
        {"oval centre", ring, 21, 11, 1, false},
        {"oval outline", ring, 1, 11, 1, true},
        {"oval corner", ring, 0, 0, 1, false},
        {"filled oval centre", disc, 21, 11, 1, true},
        {"line on", line, 20, 10, 1, true},
        {"line above", line, 20, 9, 1, true},
        {"line beyond rect", line, 20, 11, 1, false},
        {"triangle inside", tri, 8, 8, 1, true},
        {"triangle outside", tri, 35, 35, 1, false},
        {"one point", lonely, 2, 2, 1, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hit(c.g, c.x, c.y, c.size), c.hit) << c.what;

    set(full, P_VISIBLE, "false");
    EXPECT_FALSE(hit(full, 20, 20));
}

TEST_F(GraphicDraw, HandlesOfTheEditToolAreHits)
{
    KXGraphic *g = graphic("polygon");
    set(g, P_POINTS, "10,10\n50,10\n50,50");
    EXPECT_FALSE(hit(g, 30, 40));
    set(g, P_EDITMODE, "polygon");
    // The rectangle grows by 8 / 2 - 1 for the handles; a handle square is 8 wide on its point.
    EXPECT_EQ(g->getrect().x, 6);
    EXPECT_TRUE(hit(g, 47, 47));
    EXPECT_FALSE(hit(g, 30, 40));
}

} // namespace
