// Gradients: the default gradient and the ramp text, and painting of every kind through the
// offscreen context with repeat, mirror, wrap and quality, checked on single pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "execpoint.h"
#include "gradient.h"
#include "offscreen.h"
#include "support/pngdump.h"

namespace
{

// A gradient from origin (0, 0) towards primary (100, 0) and secondary (0, 100), black to white.
struct Gradient {
    KXGradientFill *fill = nullptr;
    explicit Gradient(uint32_t kind)
    {
        KXGradientFillInit(fill, {0, 0, 100, 100});
        fill->kind = kind;
        fill->origin = {0, 0};
        fill->primary = {100, 0};
        fill->secondary = {0, 100};
    }
    ~Gradient() { KXGradientFillFree(fill); }
};

// Fills rect with the gradient (its bounds gradrect) into a 128 x 64 context; gives the pixel.
struct Painted {
    std::unique_ptr<KXQuickDrawContext> dc;
    Painted(KXGradientFill *fill, KXRectangle rect, KXRectangle gradrect, KXRectangle clip = {0, 0, 128, 64})
    {
        dc.reset(KXQuickDrawContext::create_with_parameters(128, 64, false, false, KXG_defaultcolors()));
        dc->setquality(1);
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        KXColor red{0xFF0000, 0xFFFF, 0, 0, 7};
        dc->setforeground(red);
        dc->setclip(clip);
        dc->setgradient(fill, gradrect);
        dc->fillrect(rect);
    }
    uint32_t at(int x, int y)
    {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
        dc->unlock(b);
        return v;
    }
};

uint32_t grey(uint32_t v)
{
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

} // namespace

TEST(DrawingGradient, DefaultAndRampText)
{
    KXGradientFill *fill = nullptr;
    KXGradientFillInit(fill, {0, 0, 100, 50});
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->origin.x, 50);
    EXPECT_EQ(fill->origin.y, 25);
    EXPECT_EQ(fill->primary.x, 87);
    EXPECT_EQ(fill->primary.y, 25);
    EXPECT_EQ(fill->secondary.x, 50);
    EXPECT_EQ(fill->secondary.y, 43);
    EXPECT_EQ(fill->old_origin.x, INT16_MIN);
    KXExecPoint ep;
    KXGradientFillRampUnparse(fill->ramp, fill->ramp_length, ep);
    EXPECT_EQ(std::string(ep.getsvalue().getstring(), ep.getsvalue().getlength()),
              "0.00000,0,0,0\n1.00000,255,255,255");

    struct Case {
        const char *text;
        bool ok;
        const char *out;
    } cases[] = {
        {"0,255,0,0,128\n0.5,0,255,0\n1,0,0,255", true,
         "0.00000,255,0,0,128\n0.49999,0,255,0\n1.00000,0,0,255"},
        {"1,0,0,255\n0,255,0,0", true, "0.00000,255,0,0\n1.00000,0,0,255"},
        {"1.5,300,-5,0\n-0.2,1,2,3", true, "0.00000,1,2,3\n1.00000,255,0,0"},
        {"0,1,2,3\n.5,4,5,6", true, "0.00000,1,2,3\n1.00000,4,5,6"},
        {"0,1,x,3", false, nullptr},
        {"", true, ""},
    };
    for (const Case &c : cases) {
        uint8_t count = fill->ramp_length;
        bool ok = KXGradientFillRampParse(fill->ramp, count, KXString(c.text, uint32_t(strlen(c.text))));
        EXPECT_EQ(ok, c.ok) << c.text;
        fill->ramp_length = count;
        if (c.out == nullptr)
            continue;
        KXGradientFillRampUnparse(fill->ramp, count, ep);
        EXPECT_EQ(std::string(ep.getsvalue().getstring(), ep.getsvalue().getlength()), c.out) << c.text;
    }
    std::string many;
    for (int i = 0; i < 300; i++)
        many += "0.5,1,2,3\n";
    uint8_t count = fill->ramp_length;
    KXGradientFillRampParse(fill->ramp, count, KXString(many.data(), uint32_t(many.size())));
    EXPECT_EQ(count, 255);
    KXGradientFill *copy = KXGradientFillCopy(fill);
    copy->ramp_length = count;
    EXPECT_NE(copy->ramp, fill->ramp);
    KXGradientFillFree(copy);
    KXGradientFillFree(fill);
}

TEST(DrawingGradient, LinearRepeatMirrorWrap)
{
    struct Case {
        uint8_t repeat;
        bool mirror, wrap;
        int x;
        uint32_t expected;
    } cases[] = {
        {1, false, false, 0, grey(1)},     {1, false, false, 50, grey(128)}, {1, false, false, 99, grey(253)},
        {1, false, false, 110, grey(255)}, {1, false, true, 110, grey(26)},  {2, false, false, 25, grey(129)},
        {2, false, false, 50, grey(2)},    {2, true, false, 50, grey(252)},  {2, true, false, 110, grey(0)},
        {3, true, false, 110, grey(255)},
    };
    for (const Case &c : cases) {
        Gradient g(kKXGradientFillKindLinear);
        g.fill->repeat = c.repeat;
        g.fill->mirror = c.mirror;
        g.fill->wrap = c.wrap;
        Painted p(g.fill, {0, 0, 120, 10}, {0, 0, 100, 100});
        EXPECT_EQ(p.at(c.x, 5), c.expected)
            << "repeat " << int(c.repeat) << " mirror " << c.mirror << " wrap " << c.wrap << " x " << c.x;
    }
}

TEST(DrawingGradient, Kinds)
{
    struct Case {
        uint32_t kind;
        int x, y;
        uint32_t expected;
    } cases[] = {
        {kKXGradientFillKindDiamond, 50, 10, grey(128)}, {kKXGradientFillKindXY, 50, 50, grey(64)},
        {kKXGradientFillKindSqrtXY, 50, 50, grey(128)},  {kKXGradientFillKindConical, 50, 0, grey(0)},
        {kKXGradientFillKindConical, 0, 50, grey(63)},   {kKXGradientFillKindSpiral, 50, 0, grey(128)},
        {kKXGradientFillKindRadial, 50, 0, grey(128)},   {kKXGradientFillKindRadial, 100, 60, grey(255)},
    };
    for (const Case &c : cases) {
        Gradient g(c.kind);
        Painted p(g.fill, {0, 0, 128, 64}, {0, 0, 100, 100});
        EXPECT_EQ(p.at(c.x, c.y), c.expected) << "kind " << c.kind << " at " << c.x << "," << c.y;
    }
    // Good quality averages 2 x 2 samples: the same grey in the middle of the ramp.
    Gradient good(kKXGradientFillKindLinear);
    good.fill->quality = 1;
    Painted p(good.fill, {0, 0, 120, 10}, {0, 0, 100, 100});
    EXPECT_EQ(p.at(50, 5), grey(128));
    Gradient radial(kKXGradientFillKindRadial);
    radial.fill->origin = {64, 32};
    radial.fill->primary = {94, 32};
    radial.fill->secondary = {64, 62};
    Painted r(radial.fill, {0, 0, 128, 64}, {0, 0, 128, 64});
    KXBitmap *b = r.dc->lock();
    pngdump::write("gradient_radial", reinterpret_cast<uint32_t *>(b->data), 128, 64, b->bytes_per_line, 4);
    r.dc->unlock(b);
    EXPECT_EQ(r.at(64 + 30, 32), r.at(64, 32 + 30)); // a circle: the same at both radii
}

TEST(DrawingGradient, HorizontalVerticalAndClipped)
{
    Gradient h(kKXGradientFillKindHorizontal);
    Painted full(h.fill, {0, 0, 100, 10}, {0, 0, 100, 10});
    EXPECT_EQ(full.at(50, 5), grey(128));
    EXPECT_EQ(full.at(0, 5), grey(0));
    EXPECT_EQ(full.at(99, 5), grey(255));
    // Clipped to its right half: the colours of the right half of the ramp.
    Painted half(h.fill, {0, 0, 100, 10}, {0, 0, 100, 10}, {50, 0, 50, 64});
    EXPECT_EQ(half.at(50, 5), grey(127));
    EXPECT_EQ(half.at(99, 5), grey(255));
    EXPECT_EQ(half.at(49, 5), 0u);
    Gradient v(kKXGradientFillKindVertical);
    Painted vertical(v.fill, {0, 0, 10, 64}, {0, 0, 10, 64});
    EXPECT_EQ(vertical.at(5, 0), grey(0));
    EXPECT_EQ(vertical.at(5, 63), grey(255));
}

// The painted part of a span as positions on the ramp: (cx - sx) x 65535 / sw to
// (cx - sx + cw) x 65535 / sw, also for spans wider than 32768 pixels.
TEST(DrawingGradient, ClippedSpanOnTheRamp)
{
    struct Case {
        int16_t sx;
        uint16_t sw;
        int16_t cx;
        uint16_t cw;
        uint16_t start, end;
    } cases[] = {
        {0, 100, 0, 100, 0, 65535},
        {0, 100, 0, 50, 0, 32767},
        {0, 100, 50, 50, 32767, 65535},
        {-10, 100, 10, 20, 13107, 26214},
        {0, 40000, 0, 36916, 0, 60482},        // 36916 x 65535 / 40000 = 60482.25
        {0, 40000, 30000, 9000, 49151, 63896}, // 49151.25 and 63896.6
        {-20000, 60000, 20000, 20000, 43690, 65535},
        {0, 0, 5, 5, 0, 65535},
    };
    for (const Case &c : cases) {
        uint16_t start = 1, end = 1;
        calcClippingRegion(c.sx, c.sw, c.cx, c.cw, start, end);
        EXPECT_EQ(start, c.start) << c.sx << " " << c.sw << " " << c.cx << " " << c.cw;
        EXPECT_EQ(end, c.end) << c.sx << " " << c.sw << " " << c.cx << " " << c.cw;
    }
}

TEST(DrawingGradient, UnpaintableGradients)
{
    // No stops or kind none: the ordinary fill. Quality 2: nothing. Collinear points: the first
    // stop's colour everywhere.
    Gradient nostops(kKXGradientFillKindLinear);
    nostops.fill->ramp_length = 0;
    Painted a(nostops.fill, {0, 0, 10, 10}, {0, 0, 100, 100});
    EXPECT_EQ(a.at(5, 5), 0xFFFF0000u);
    Gradient none(kKXGradientFillKindNone);
    Painted b(none.fill, {0, 0, 10, 10}, {0, 0, 100, 100});
    EXPECT_EQ(b.at(5, 5), 0xFFFF0000u);
    Gradient q2(kKXGradientFillKindRadial);
    q2.fill->quality = 2;
    Painted c(q2.fill, {0, 0, 10, 10}, {0, 0, 100, 100});
    EXPECT_EQ(c.at(5, 5), 0u);
    Gradient flat(kKXGradientFillKindLinear);
    flat.fill->primary = {50, 50};
    flat.fill->secondary = {100, 100};
    Painted d(flat.fill, {0, 0, 10, 10}, {0, 0, 100, 100});
    EXPECT_EQ(d.at(5, 5), grey(0));
}

namespace
{

// A 64 x 64 context filled with an opaque colour, then the gradient over {0, 0, 64, 64} (or a
// path of the same square when aspath), clipped to clip.
std::vector<uint32_t> drawsquare(KXGradientFill *fill, bool aspath, KXRectangle clip = {0, 0, 64, 64})
{
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(64, 64, false, false, KXG_defaultcolors()));
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    dc->setforeground({0x3060C0, 0x3030, 0x6060, 0xC0C0, 7});
    dc->fillrect({0, 0, 64, 64});
    dc->setquality(1);
    dc->setclip(clip);
    dc->setgradient(fill, {0, 0, 64, 64});
    if (aspath) {
        KXPath *p = KXPath::create_rectangle({0, 0, 64, 64}, false);
        dc->fillpath(p, true);
        p->release();
    } else
        dc->fillrect({0, 0, 64, 64});
    std::vector<uint32_t> out(64 * 64);
    KXBitmap *b = dc->lock();
    for (int y = 0; y < 64; y++)
        memcpy(&out[size_t(y) * 64], b->data + size_t(b->bytes_per_line) * y, 64 * 4);
    dc->unlock(b);
    return out;
}

void setramp(KXGradientFill *fill, const char *text)
{
    uint8_t count = fill->ramp_length;
    ASSERT_TRUE(KXGradientFillRampParse(fill->ramp, count, KXString(text, uint32_t(strlen(text)))));
    fill->ramp_length = count;
}

} // namespace

// A translucent stop is blended over what lies below also where the shape covers whole pixels:
// black at alpha 128 over white leaves 255 x 127 / 255 = 127 in each channel, opaque.
TEST(DrawingGradient, TranslucentStopsOverFullCoverage)
{
    for (uint32_t kind : {kKXGradientFillKindLinear, kKXGradientFillKindRadial}) {
        Gradient g(kind);
        setramp(g.fill, "0,0,0,0,128\n1,0,0,0,128");
        std::unique_ptr<KXQuickDrawContext> dc(
            KXQuickDrawContext::create_with_parameters(32, 32, false, false, KXG_defaultcolors()));
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        dc->setforeground({0xFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 7});
        dc->fillrect({0, 0, 32, 32});
        dc->setquality(1);
        dc->setgradient(g.fill, {0, 0, 100, 100});
        dc->fillrect({0, 0, 32, 32});
        KXBitmap *b = dc->lock();
        EXPECT_EQ(reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * 16)[16], 0xFF7F7F7Fu)
            << "kind " << kind;
        dc->unlock(b);
    }
}

// The same ramp painted across the square and down it gives the same pixels transposed, with
// opaque and translucent stops, repeated and mirrored: rows that repeat one row of colours and
// pixels worked out one by one agree. A rectangle filled directly and as a path agree too,
// whole and clipped.
TEST(DrawingGradient, AcrossAndDownAgree)
{
    const char *ramps[] = {"0,255,0,0\n0.5,0,255,0\n1,0,0,255", "0,255,0,0,128\n0.3,0,255,0\n1,0,0,255,0"};
    for (const char *ramp : ramps)
        for (uint8_t repeat : {1, 3})
            for (bool mirror : {false, true}) {
                Gradient across(kKXGradientFillKindLinear), down(kKXGradientFillKindLinear);
                for (Gradient *g : {&across, &down}) {
                    setramp(g->fill, ramp);
                    g->fill->repeat = repeat;
                    g->fill->mirror = mirror;
                }
                across.fill->primary = {64, 0};
                across.fill->secondary = {0, 64};
                down.fill->primary = {0, 64};
                down.fill->secondary = {64, 0};
                std::vector<uint32_t> a = drawsquare(across.fill, false), d = drawsquare(down.fill, false);
                int differ = 0;
                for (int y = 0; y < 64; y++)
                    for (int x = 0; x < 64; x++)
                        differ += a[size_t(y) * 64 + x] != d[size_t(x) * 64 + y];
                EXPECT_EQ(differ, 0) << ramp << " repeat " << int(repeat) << " mirror " << mirror;
                EXPECT_NE(a[0], a[63]);
                for (KXRectangle clip : {KXRectangle{0, 0, 64, 64}, KXRectangle{10, 7, 33, 40}})
                    for (Gradient *g : {&across, &down})
                        EXPECT_EQ(drawsquare(g->fill, false, clip), drawsquare(g->fill, true, clip))
                            << ramp << " clip " << clip.x;
            }
}

namespace
{

// The shape {8, 6, 48, 40} filled with a gradient over its own rectangle (as a control gives
// setgradient its rectangle), clipped to clip, directly or as a path, into a 64 x 64 context.
std::vector<uint32_t> drawshape(KXGradientFill *fill, bool aspath, KXRectangle clip)
{
    const KXRectangle shape{8, 6, 48, 40};
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(64, 64, false, false, KXG_defaultcolors()));
    dc->setquality(1);
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    dc->setclip(clip);
    dc->setgradient(fill, shape);
    if (aspath) {
        KXPath *p = KXPath::create_rectangle(shape, false);
        dc->fillpath(p, true);
        p->release();
    } else
        dc->fillrect(shape);
    std::vector<uint32_t> out(64 * 64);
    KXBitmap *b = dc->lock();
    for (int y = 0; y < 64; y++)
        memcpy(&out[size_t(y) * 64], b->data + size_t(b->bytes_per_line) * y, 64 * 4);
    dc->unlock(b);
    return out;
}

} // namespace

// A shape drawn again in part (a redraw of a strip of the window) gets the pixels the whole
// drawing gave it, wherever the clip's top lies: within the shape, or above it (a clip wider
// than the shape). The ramp is stepped from the shape's top row in both. The across and down
// kinds make their table for the painted span: they are checked with a clip above the shape.
TEST(DrawingGradient, PartialRedrawMatchesWhole)
{
    const uint32_t kinds[] = {kKXGradientFillKindLinear,   kKXGradientFillKindRadial,
                              kKXGradientFillKindDiamond,  kKXGradientFillKindConical,
                              kKXGradientFillKindVertical, kKXGradientFillKindHorizontal};
    const KXRectangle parts[] = {
        {0, 23, 64, 9}, {20, 7, 30, 30}, {0, 0, 64, 64}, {0, 2, 64, 20}, {3, 2, 60, 60}};
    for (uint32_t kind : kinds)
        for (uint32_t quality : {0u, 1u})
            for (bool aspath : {false, true}) {
                KXGradientFill *fill = nullptr;
                KXGradientFillInit(fill, {8, 6, 48, 40});
                fill->kind = kind;
                fill->quality = quality;
                // A diagonal ramp across the shape, from its top-left corner.
                fill->origin = {8, 6};
                fill->primary = {47, 37};
                fill->secondary = {-23, 45};
                setramp(fill, "0,255,0,0\n0.4,0,160,40\n1,20,0,255");
                std::vector<uint32_t> whole = drawshape(fill, aspath, {8, 6, 48, 40});
                for (const KXRectangle &part : parts) {
                    bool holds =
                        part.x <= 8 && part.y <= 6 && part.x + part.width >= 56 && part.y + part.height >= 46;
                    if (kind <= kKXGradientFillKindVertical && !holds)
                        continue;
                    std::vector<uint32_t> again = drawshape(fill, aspath, part);
                    int differ = 0, painted = 0;
                    for (int y = std::max<int>(part.y, 6); y < std::min(part.y + part.height, 46); y++)
                        for (int x = std::max<int>(part.x, 8); x < std::min(part.x + part.width, 56); x++) {
                            painted++;
                            differ += again[size_t(y) * 64 + x] != whole[size_t(y) * 64 + x];
                        }
                    EXPECT_GT(painted, 0);
                    EXPECT_EQ(differ, 0)
                        << "kind " << kind << " quality " << quality << " path " << aspath << " clip "
                        << part.x << "," << part.y << "," << part.width << "," << part.height;
                }
                KXGradientFillFree(fill);
            }
}
