// Vector paths, the anti-aliased scan converter and the stroker: path blocks and their caches,
// shape commands, coverage of filled polygons under both rules, the calls a combiner receives,
// and stroke outlines with every cap, join and dash, checked on polygons and on pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "combiner.h"
#include "gradient.h"
#include "offscreen.h"
#include "path.h"
#include "scanconvert.h"
#include "support/pngdump.h"

namespace
{

// A combiner that records the coverage it is given per pixel and the calls it receives.
struct Recorder : KXCombiner {
    int32_t row = 0;
    std::vector<std::string> calls;
    std::vector<std::vector<int>> cover; // [row][column], -1 where never painted
    int width, height;
    bool withcombine;

    Recorder(int w, int h, bool usecombine) : width(w), height(h), withcombine(usecombine)
    {
        cover.assign(h, std::vector<int>(w, -1));
        begin = [](KXCombiner *self, uint32_t y) {
            Recorder *r = static_cast<Recorder *>(self);
            r->row = int32_t(y);
            r->calls.push_back("begin " + std::to_string(int32_t(y)));
        };
        advance = [](KXCombiner *self, int32_t rows) {
            Recorder *r = static_cast<Recorder *>(self);
            r->row += rows;
            r->calls.push_back("advance " + std::to_string(rows));
        };
        blend = [](KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t c) {
            Recorder *r = static_cast<Recorder *>(self);
            r->calls.push_back("blend");
            for (int32_t x = int32_t(x0); x < int32_t(x1); x++)
                r->set(x, c);
        };
        combine = nullptr;
        if (withcombine)
            combine = [](KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t *c) {
                Recorder *r = static_cast<Recorder *>(self);
                r->calls.push_back("combine");
                for (int32_t x = int32_t(x0); x < int32_t(x1); x++)
                    r->set(x, *c++);
            };
        end = [](KXCombiner *self) { static_cast<Recorder *>(self)->calls.push_back("end"); };
    }
    void set(int x, int c)
    {
        if (row >= 0 && row < height && x >= 0 && x < width)
            cover[row][x] = c;
    }
    // The coverage of a pixel: never painted counts as 0.
    int at(int x, int y) const { return cover[y][x] < 0 ? 0 : cover[y][x]; }
};

// A path from pixel coordinates.
struct Builder {
    std::vector<uint8_t> commands;
    std::vector<int32_t> points;
    Builder &op(uint8_t c, std::initializer_list<double> pts)
    {
        commands.push_back(c);
        for (double v : pts)
            points.push_back(int32_t(lround(v * 256)));
        return *this;
    }
    Builder &move(double x, double y) { return op(KX_PATH_MOVE, {x, y}); }
    Builder &line(double x, double y) { return op(KX_PATH_LINE, {x, y}); }
    Builder &close() { return op(KX_PATH_CLOSE, {}); }
    Builder &square(double x0, double y0, double x1, double y1)
    {
        return move(x0, y0).line(x1, y0).line(x1, y1).line(x0, y1).close();
    }
    const uint8_t *cmds()
    {
        if (commands.empty() || commands.back() != KX_PATH_END)
            commands.push_back(KX_PATH_END);
        return commands.data();
    }
};

Recorder fill(Builder &b, int w, int h, bool evenodd, bool combine = true, KXRectangle clip = {0, 0, 0, 0})
{
    Recorder r(w, h, combine);
    if (clip.width == 0)
        clip = {0, 0, uint16_t(w), uint16_t(h)};
    KXPath::fill(b.cmds(), b.points.data(), &r, clip, evenodd);
    return r;
}

std::vector<uint8_t> commandsof(KXPath *p)
{
    std::vector<uint8_t> out;
    for (const uint8_t *c = p->getcommands(); *c != KX_PATH_END; c++)
        out.push_back(*c);
    return out;
}

} // namespace

TEST(DrawingPath, BlocksCachesAndLengths)
{
    KXPath *p = KXPath::allocate(5, 6);
    uint8_t *c = p->getcommands();
    c[0] = KX_PATH_MOVE;
    c[1] = KX_PATH_CUBIC;
    c[2] = KX_PATH_QUAD;
    c[3] = KX_PATH_CLOSE;
    c[4] = KX_PATH_END;
    for (int i = 0; i < 12; i++)
        p->getpoints()[i] = i;
    uint32_t nc, np;
    p->get_lengths(nc, np);
    EXPECT_EQ(nc, 5u);
    EXPECT_EQ(np, 6u);
    KXPath *twice = p->copy_scaled(2);
    EXPECT_EQ(commandsof(twice), commandsof(p));
    EXPECT_EQ(twice->getpoints()[11], 22);
    twice->release();
    p->release();

    // Width 0: the empty path. Radius 1: the rectangle path, the round-rectangle cache untouched.
    KXPath *empty = KXPath::create_rectangle({0, 0, 0, 5}, false);
    EXPECT_EQ(empty->getcommands()[0], KX_PATH_END);
    empty->release();
    KXPath *round1 = KXPath::create_rounded_rectangle({0, 0, 20, 10}, 1, false);
    EXPECT_EQ(commandsof(round1), (std::vector<uint8_t>{1, 2, 2, 2, 5}));
    round1->release();
    // A caller that releases its shape gets the same block back; one that keeps it a new one.
    KXPath *l1 = KXPath::create_line(0, 0, 1, 1, false);
    l1->release();
    KXPath *l2 = KXPath::create_line(0, 0, 2, 2, false);
    EXPECT_EQ(l1, l2);
    KXPath *l3 = KXPath::create_line(5, 5, 6, 6, false);
    EXPECT_NE(l2, l3);
    EXPECT_EQ(l2->getpoints()[2], 2 * 2 << 7);
    EXPECT_EQ(l3->getpoints()[0], 2 * 5 << 7);
    l2->release();
    l3->release();
}

TEST(DrawingPath, ShapeCommands)
{
    // A radius beyond the rectangle becomes an ellipse of four cubics with straight sides of 0.
    KXPath *r = KXPath::create_rounded_rectangle({0, 0, 20, 10}, 40, false);
    EXPECT_EQ(commandsof(r), (std::vector<uint8_t>{1, 3, 2, 3, 2, 3, 2, 3, 5}));
    EXPECT_EQ(r->getpoints()[0], (40 - 20) << 7); // move to (R - cx, T): cx = 20 half pixels
    r->release();
    struct ArcCase {
        uint16_t start, extent;
        int cubics;
        bool closed;
    } arcs[] = {{45, 400, 5, true}, {90, 400, 4, true}, {0, 90, 1, false}, {30, 100, 2, false}};
    for (const ArcCase &a : arcs) {
        KXPath *p = KXPath::create_arc({0, 0, 40, 20}, a.start, a.extent, true);
        std::vector<uint8_t> c = commandsof(p);
        int cubics = 0;
        for (uint8_t k : c)
            cubics += k == KX_PATH_CUBIC;
        EXPECT_EQ(cubics, a.cubics) << a.start << " " << a.extent;
        EXPECT_EQ(c.back() == KX_PATH_CLOSE, a.closed);
        p->release();
    }
    KXPath *none = KXPath::create_arc({0, 0, 40, 20}, 0, 0, true);
    EXPECT_EQ(none->getcommands()[0], KX_PATH_END);
    none->release();
    KXPath *seg = KXPath::create_segment({0, 0, 40, 20}, 0, 90, false);
    EXPECT_EQ(commandsof(seg), (std::vector<uint8_t>{1, 3, 2, 5}));
    seg->release();
    KXPoint pts[5] = {{0, 0}, {10, 0}, {KX_BREAK_MARKER, KX_BREAK_MARKER}, {20, 20}, {30, 20}};
    KXPath *pp = KXPath::create_polypolygon(pts, 5, false);
    EXPECT_EQ(commandsof(pp), (std::vector<uint8_t>{1, 2, 1, 2, 5}));
    pp->release();
}

TEST(DrawingScan, SquareCoverageAndCalls)
{
    Builder b;
    b.square(10, 10, 20, 20);
    Recorder r = fill(b, 32, 32, false, false, {0, 4, 32, 24});
    EXPECT_EQ(r.at(10, 10), 255);
    EXPECT_EQ(r.at(19, 19), 255);
    EXPECT_EQ(r.cover[10][9], -1);
    EXPECT_EQ(r.cover[9][15], -1);
    EXPECT_EQ(r.at(20, 15), 0);
    ASSERT_GE(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[0], "begin 4");
    EXPECT_EQ(r.calls[1], "advance 6");
    EXPECT_EQ(r.calls.back(), "end");
    // Past a row's last edge the empty run to the clip's right edge is not handed to the
    // combiner: those pixels are never visited.
    EXPECT_EQ(r.cover[12][31], -1);
    EXPECT_EQ(r.cover[12][20], -1);

    // With a combine operation: one combine call per visited row.
    Recorder c = fill(b, 32, 32, false, true);
    int combines = 0;
    for (const std::string &s : c.calls)
        combines += s == "combine";
    EXPECT_EQ(combines, 10);
    EXPECT_EQ(c.at(15, 15), 255);
    EXPECT_EQ(c.cover[12][31], -1);
}

TEST(DrawingScan, HalfPixelEdgesAndRules)
{
    Builder shifted;
    shifted.square(10.5, 10.5, 20.5, 20.5);
    Recorder r = fill(shifted, 32, 32, false);
    EXPECT_EQ(r.at(15, 15), 255);
    EXPECT_EQ(r.at(10, 15), 128);
    EXPECT_EQ(r.at(20, 15), 128);
    EXPECT_EQ(r.at(15, 10), 128);
    EXPECT_EQ(r.at(10, 10), 64);
    EXPECT_EQ(r.at(20, 20), 64);

    // Two overlapping squares, wound alike or opposite, under both rules.
    struct Case {
        bool opposite, evenodd;
        int overlap;
    } cases[] = {{false, false, 255}, {true, false, 0}, {false, true, 0}, {true, true, 0}};
    for (const Case &c : cases) {
        Builder b;
        b.square(0, 0, 10, 10);
        if (c.opposite)
            b.move(5, 5).line(5, 15).line(15, 15).line(15, 5).close();
        else
            b.square(5, 5, 15, 15);
        Recorder o = fill(b, 16, 16, c.evenodd);
        EXPECT_EQ(o.at(7, 7), c.overlap) << c.opposite << c.evenodd;
        EXPECT_EQ(o.at(2, 2), 255);
        EXPECT_EQ(o.at(12, 12), 255);
    }
}

TEST(DrawingScan, ClipEdgesAndDegenerateSubpaths)
{
    // Entirely left of the clip: nothing painted. Straddling its left edge: covered from it on.
    Builder left;
    left.square(-20, 2, -5, 8);
    Recorder a = fill(left, 16, 16, false, true, {0, 0, 16, 16});
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(a.at(x, 5), 0);
    Builder straddle;
    straddle.square(-20, 2, 5, 8);
    Recorder s = fill(straddle, 16, 16, false);
    EXPECT_EQ(s.at(0, 5), 255);
    EXPECT_EQ(s.at(4, 5), 255);
    EXPECT_EQ(s.at(5, 5), 0);
    // Rows above and below the clip get no calls.
    Recorder clipped = fill(straddle, 16, 16, false, false, {0, 4, 16, 2});
    EXPECT_EQ(clipped.cover[3][2], -1);
    EXPECT_EQ(clipped.cover[6][2], -1);
    EXPECT_EQ(clipped.at(2, 4), 255);
    // A lone move and a two-point subpath fill nothing; the later subpath is filled.
    Builder d;
    d.move(1, 1).move(2, 2).line(9, 9).square(10, 10, 14, 14);
    Recorder e = fill(d, 16, 16, false);
    EXPECT_EQ(e.at(5, 5), 0);
    EXPECT_EQ(e.at(12, 12), 255);
    // Coordinates far beyond the pixel range are cut at the clip, not wrapped.
    Builder huge;
    huge.move(-8e6, -8e6).line(8e6, -8e6).line(8e6, 8e6).line(-8e6, 8e6).close();
    Recorder h = fill(huge, 8, 8, false);
    EXPECT_EQ(h.at(3, 3), 255);
}

TEST(DrawingScan, FlatnessAndCurves)
{
    EXPECT_TRUE(is_flat(0, 0, 2560, 0, 1280, 15));
    EXPECT_FALSE(is_flat(0, 0, 2560, 0, 1280, 16));
    EXPECT_TRUE(is_flat(0, 0, 0, 0, 10, 10));
    EXPECT_FALSE(is_flat(0, 0, 2560, 0, 3000, 0)); // beyond the end: measured to it
    // A cubic whose control points lie within 1/16 pixel of the chord is one line.
    int emitted = 0;
    int32_t p0[2] = {0, 0}, rest[6] = {800, 10, 1600, -10, 2560, 0};
    KXG_flatten(p0, rest, 2, [&](int32_t, int32_t) { emitted++; });
    EXPECT_EQ(emitted, 1);
    emitted = 0;
    int32_t bent[6] = {800, 2000, 1600, 2000, 2560, 0};
    KXG_flatten(p0, bent, 2, [&](int32_t, int32_t) { emitted++; });
    EXPECT_GT(emitted, 2);
}

TEST(DrawingStroke, OutlinePolygons)
{
    KXStrokeStyle style;
    style.width = 512; // 2 pixels in path units
    style.cap = 0;
    style.join = 1;
    style.miter_limit = 10;
    Builder line;
    line.move(0, 0).line(10, 0);
    polygon_t out;
    ASSERT_EQ(stroke(line.cmds(), line.points.data(), &style, out), 0);
    ASSERT_EQ(out.count, 1u);
    ASSERT_EQ(out.counts[0], 5);
    const int32_t butt[10] = {2560, 256, 2560, -256, 0, -256, 0, 256, 2560, 256};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(out.points[i], butt[i]) << i;
    out.release();
    style.cap = 2;
    ASSERT_EQ(stroke(line.cmds(), line.points.data(), &style, out), 0);
    EXPECT_EQ(out.points[0], 2560 + 256);
    EXPECT_EQ(out.points[4], -256);
    out.release();
    style.cap = 1; // round: 1 radian between arc points
    ASSERT_EQ(stroke(line.cmds(), line.points.data(), &style, out), 0);
    EXPECT_EQ(out.counts[0], 2 * (2 + 3) + 1);
    out.release();

    // A closed square: two rings, and the hole stays unpainted under the non-zero rule.
    Builder sq;
    sq.square(4, 4, 20, 20);
    style.width = 4 * 256;
    ASSERT_EQ(stroke(sq.cmds(), sq.points.data(), &style, out), 0);
    EXPECT_EQ(out.count, 2u);
    Recorder r(24, 24, true);
    antialias(&r, {0, 0, 24, 24}, out, false);
    EXPECT_EQ(r.at(12, 12), 0);
    EXPECT_EQ(r.at(4, 12), 255);
    out.release();

    // A join outside the list: a straight line strokes, a corner fails.
    style.join = 7;
    ASSERT_EQ(stroke(line.cmds(), line.points.data(), &style, out), 0);
    out.release();
    Builder corner;
    corner.move(0, 0).line(10, 0).line(10, 10);
    EXPECT_EQ(stroke(corner.cmds(), corner.points.data(), &style, out), 1);
    // A move followed by close, or by lines to the same point, strokes nothing.
    style.join = 0;
    Builder nothing;
    nothing.move(3, 3).close().move(5, 5).line(5, 5);
    ASSERT_EQ(stroke(nothing.cmds(), nothing.points.data(), &style, out), 0);
    EXPECT_EQ(out.count, 0u);
    out.release();
}

TEST(DrawingStroke, MiterLimits)
{
    // A right-angled corner keeps its miter point for limits above the square root of 2.
    struct Case {
        double limit;
        bool miter;
    } cases[] = {{10, true}, {1.5, true}, {1.2, false}, {0.5, true}};
    Builder corner;
    corner.move(2, 10).line(10, 10).line(10, 2);
    for (const Case &c : cases) {
        KXStrokeStyle style;
        style.width = 4 * 256;
        style.join = 1;
        style.cap = 0;
        style.miter_limit = c.limit;
        polygon_t out;
        ASSERT_EQ(stroke(corner.cmds(), corner.points.data(), &style, out), 0);
        Recorder r(16, 16, true);
        antialias(&r, {0, 0, 16, 16}, out, false);
        // The miter's square corner covers the outer corner pixel (11, 11) fully; the bevel
        // cuts it in half.
        if (c.miter)
            EXPECT_EQ(r.at(11, 11), 255) << c.limit;
        else
            EXPECT_LT(r.at(11, 11), 160) << c.limit;
        out.release();
    }
    // A polyline that doubles straight back gets no miter point.
    Builder back;
    back.move(0, 5).line(10, 5).line(2, 5);
    KXStrokeStyle style;
    style.width = 2 * 256;
    style.join = 1;
    style.miter_limit = 10;
    polygon_t out;
    ASSERT_EQ(stroke(back.cmds(), back.points.data(), &style, out), 0);
    for (uint32_t i = 0; i < out.count; i++)
        for (int32_t k = 0; k < out.counts[i]; k++)
            EXPECT_LE(out.points[2 * k], 10 * 256 + 256);
    out.release();
}

TEST(DrawingStroke, Dashes)
{
    int32_t dashes[2] = {4, 4};
    KXStrokeStyle style;
    style.width = 2 * 256;
    style.style = 2;
    style.dash_count = 2;
    style.dashes = dashes;
    Builder line;
    line.move(0, 5).line(20, 5);
    polygon_t out;
    ASSERT_EQ(stroke(line.cmds(), line.points.data(), &style, out), 0);
    ASSERT_EQ(out.count, 3u);
    Recorder r(24, 10, true);
    antialias(&r, {0, 0, 24, 10}, out, false);
    for (int x : {0, 3, 8, 11, 16, 19})
        EXPECT_EQ(r.at(x, 5), 255) << x;
    for (int x : {4, 7, 12, 15, 20})
        EXPECT_EQ(r.at(x, 5), 0) << x;
    out.release();

    // A dashed closed square: four dashes, one along each side from its corner; the skipped
    // length that ends at the start point adds nothing.
    Builder sq;
    sq.square(0, 0, 8, 8);
    ASSERT_EQ(stroke(sq.cmds(), sq.points.data(), &style, out), 0);
    EXPECT_EQ(out.count, 4u);
    out.release();

    // Zero dashes, and zero entries among others, stay bounded.
    int32_t zeros[2] = {0, 0};
    style.dashes = zeros;
    ASSERT_EQ(stroke(line.cmds(), line.points.data(), &style, out), 0);
    out.release();
    int32_t dots[2] = {0, 2};
    style.dashes = dots;
    style.cap = 1;
    ASSERT_EQ(stroke(line.cmds(), line.points.data(), &style, out), 0);
    EXPECT_EQ(out.count, 10u); // dots at 0, 2, ..., 18; the skip ending at 20 starts nothing
    for (uint32_t i = 0; i < out.count; i++)
        EXPECT_EQ(out.counts[i], 2 * 5 + 1);
    out.release();
}

// Dashes the clip cannot show are passed over: a fine pattern along lines thousands of pixels
// long, through a small clip, covers exactly what the whole dashed outline covers there.
TEST(DrawingStroke, DashesFarFromTheClipAreSkippedNotChanged)
{
    int32_t dashes[3] = {3, 2, 1};
    KXStrokeStyle style;
    style.width = 2 * 256;
    style.style = 2;
    style.dash_count = 3;
    style.dashes = dashes;
    style.cap = 1;
    Builder path;
    path.move(-20000, -19990).line(20000, 20010).line(20000, 10).line(-20000, 12);
    const KXRectangle clip = {0, 0, 24, 24};
    polygon_t whole, culled;
    ASSERT_EQ(stroke(path.cmds(), path.points.data(), &style, whole), 0);
    ASSERT_EQ(stroke(path.cmds(), path.points.data(), &style, culled, &clip), 0);
    EXPECT_LT(culled.count * 100, whole.count);
    Recorder a(24, 24, true), b(24, 24, true);
    antialias(&a, clip, whole, false);
    antialias(&b, clip, culled, false);
    int painted = 0;
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++) {
            EXPECT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
            painted += a.at(x, y) > 0;
        }
    EXPECT_GT(painted, 20);
    whole.release();
    culled.release();
}

TEST(DrawingStroke, CapsAndJoinsOnPixels)
{
    // A horizontal 4-pixel line from (5, 10) to (15, 10), on pixel centres (10.5).
    struct Case {
        uint16_t cap;
        int before;  // coverage of pixel (4, 10), just before the line's start
        int further; // pixel (3, 10)
    } cases[] = {{0, 0, 0}, {2, 255, 128}};
    for (const Case &c : cases) {
        std::unique_ptr<KXQuickDrawContext> dc(
            KXQuickDrawContext::create_with_parameters(24, 24, false, true, KXG_defaultcolors()));
        dc->setquality(1);
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        KXColor black{};
        dc->setforeground(black);
        dc->setlineatts(4, KX_LINE_SOLID, c.cap, 0);
        dc->drawline(5, 10, 15, 10);
        KXBitmap *b = dc->lock();
        auto alpha = [&](int x, int y) {
            return int(reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] >> 24);
        };
        EXPECT_EQ(alpha(4, 10), c.before) << "cap " << c.cap;
        EXPECT_EQ(alpha(3, 10), c.further) << "cap " << c.cap;
        EXPECT_EQ(alpha(10, 9), 255);
        EXPECT_EQ(alpha(10, 8), 128);
        EXPECT_EQ(alpha(10, 13), 0);
        dc->unlock(b);
    }
    // Round caps: half discs around the ends.
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(24, 24, false, true, KXG_defaultcolors()));
    dc->setquality(1);
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    dc->setlineatts(4, KX_LINE_SOLID, 1, 0);
    dc->drawline(5, 10, 15, 10);
    KXBitmap *b = dc->lock();
    auto alpha = [&](int x, int y) {
        return int(reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] >> 24);
    };
    pngdump::write("stroke_roundcap", reinterpret_cast<uint32_t *>(b->data), 24, 24, b->bytes_per_line);
    // Pixel 3 holds the disc's edge from x = 3.5 to 3.56: close to half covered.
    EXPECT_GT(alpha(4, 10), 200);
    EXPECT_NEAR(alpha(3, 10), 118, 16);
    EXPECT_LT(alpha(4, 8), alpha(4, 10));
    dc->unlock(b);
}

// Input far beyond what a card holds still gives a bounded, defined result.
TEST(DrawingBadInput, HugePathsWidthsAndEmptyRampsStayBounded)
{
    // Ten million points: a zigzag over a 32 x 32 clip that covers its middle row.
    Builder zig;
    zig.move(0, 0);
    const int points = 10000000;
    zig.commands.reserve(points + 2);
    zig.points.reserve(size_t(points) * 2 + 4);
    for (int i = 1; i < points; i++)
        zig.line(i % 2 == 0 ? 0 : 32, 32.0 * i / points);
    zig.line(0, 32).close();
    Recorder r = fill(zig, 32, 32, true);
    EXPECT_GT(r.at(16, 31), 0);

    // The widest stroke a style holds, across a small clip: every pixel of the clip covered.
    KXStrokeStyle wide;
    wide.width = 65535;
    wide.cap = 2;
    Builder line;
    line.move(2, 8).line(14, 8);
    Recorder w(16, 16, true);
    KXPath::stroke(line.cmds(), line.points.data(), &w, {0, 0, 16, 16}, &wide);
    EXPECT_EQ(w.at(0, 0), 255);
    EXPECT_EQ(w.at(15, 15), 255);

    // A gradient whose ramp lost its stops paints nothing rather than reading past the ramp.
    KXGradientFill *gradient = nullptr;
    KXGradientFillInit(gradient, {0, 0, 16, 16});
    ASSERT_NE(gradient, nullptr);
    gradient->ramp_length = 0;
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(16, 16, false, false, KXG_defaultcolors()));
    dc->setgradient(gradient, {0, 0, 16, 16});
    dc->fillrect({0, 0, 16, 16});
    dc->setgradient(nullptr, {0, 0, 16, 16});
    KXGradientFillFree(gradient);
}
