// Drawing against its yardsticks in one run: anti-aliased polygon fills and dashed strokes
// against cairo's image backend on the same shapes and rule, compositing a 1024 x 1024 layer
// with the common inks against pixman's equivalent operators, drawing a card of rectangles into
// a memory context at growing counts, and linear and radial gradient fills against cairo's.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../tests/unit/support/pngdump.h"
#include "combiner.h"
#include "gradient.h"
#include "inks.h"
#include "kxstring.h"
#include "offscreen.h"
#include "path.h"
#include "raster.h"

namespace
{

const int SIZE = 1024;

// 10,000 polygons of 20 points, each within a 64-pixel box at a random place, in path units.
struct Shapes {
    std::vector<std::vector<int32_t>> polygons; // x, y pairs in 1/256 pixel
    Shapes(int count, int points, int box)
    {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> place(0, SIZE - box), inside(0, box * 256);
        for (int i = 0; i < count; i++) {
            int ox = place(random) * 256, oy = place(random) * 256;
            std::vector<int32_t> p;
            for (int k = 0; k < points; k++) {
                p.push_back(ox + inside(random));
                p.push_back(oy + inside(random));
            }
            polygons.push_back(p);
        }
    }
};

const Shapes &polygons()
{
    static Shapes s(10000, 20, 64);
    return s;
}

const Shapes &polylines()
{
    static Shapes s(10000, 8, 96);
    return s;
}

KXPath *topath(const std::vector<int32_t> &p, bool closed)
{
    uint32_t n = uint32_t(p.size() / 2);
    KXPath *path = KXPath::allocate(n + 1, n);
    uint8_t *c = path->getcommands();
    for (uint32_t i = 0; i < n; i++)
        c[i] = i == 0 ? KX_PATH_MOVE : KX_PATH_LINE;
    c[n] = closed ? KX_PATH_CLOSE : KX_PATH_END;
    if (closed)
        c[n + 1] = KX_PATH_END;
    memcpy(path->getpoints(), p.data(), p.size() * 4);
    return path;
}

std::vector<KXPath *> paths(const Shapes &s, bool closed)
{
    std::vector<KXPath *> out;
    for (const auto &p : s.polygons)
        out.push_back(topath(p, closed));
    return out;
}

// Each benchmark with a peer first checks, once, that both sides draw the same picture, and
// fails without timing when they do not. Solid fills must match exactly and composites within
// the rounding of one step. Gradient ramps may differ by GRADIENT_TOLERANCE (of 255) a channel.
// The two anti-aliasing rasterisers sample a pixel's coverage differently, which shows most on
// slivers narrower than a pixel and on the short dashes at joins: shapes may differ by
// AA_TOLERANCE on at most one pixel in AA_SHARE of the picture (a wrong colour, offset or shape
// changes far more).
struct Difference {
    uint32_t pixels = 0;  // pixels whose channels differ by more than the tolerance
    uint32_t allowed = 0; // how many of those may
    int most = 0;         // the largest difference of a channel
};

Difference compare(const uint32_t *a, size_t astride, const uint32_t *b, size_t bstride, int width,
                   int height, uint32_t channels, int tolerance, uint32_t share = 0)
{
    Difference d;
    if (share != 0)
        d.allowed = uint32_t(int64_t(width) * height / share);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t p = a[size_t(y) * astride + size_t(x)] & channels,
                     q = b[size_t(y) * bstride + size_t(x)] & channels;
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
            d.most = std::max(d.most, worst);
            if (worst > tolerance)
                d.pixels++;
        }
    return d;
}

// Fails the benchmark unless the difference is within the tolerance everywhere.
bool checked(benchmark::State &state, const Difference &d, const char *peer)
{
    if (d.pixels <= d.allowed)
        return true;
    std::string why = std::to_string(d.pixels) + " pixels differ from " + peer + "'s (by up to " +
                      std::to_string(d.most) + ")";
    state.SkipWithError(why.c_str());
    return false;
}

// The pixels of a context.
std::vector<uint32_t> contextpixels(KXQuickDrawContext *dc)
{
    KXBitmap *b = dc->lock();
    std::vector<uint32_t> out(size_t(b->width) * b->height);
    for (int y = 0; y < b->height; y++)
        memcpy(out.data() + size_t(y) * b->width, b->data + size_t(y) * b->bytes_per_line,
               size_t(b->width) * 4);
    dc->unlock(b);
    return out;
}

// The pixels of a cairo image surface.
std::vector<uint32_t> surfacepixels(cairo_surface_t *surface, int width, int height)
{
    cairo_surface_flush(surface);
    const uint8_t *data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint32_t> out(size_t(width) * height);
    for (int y = 0; y < height; y++)
        memcpy(out.data() + size_t(y) * width, data + size_t(y) * stride, size_t(width) * 4);
    return out;
}

const int AA_TOLERANCE = 24;
const uint32_t AA_SHARE = 100;
const int GRADIENT_TOLERANCE = 8;

void enginefillonce(std::vector<uint32_t> &pixels, const std::vector<KXPath *> &ps)
{
    for (size_t i = 0; i < ps.size(); i++) {
        KXSolidCombiner c;
        KXG_solidcombiner(c, 0xFF000000u | uint32_t(i * 2654435761u >> 8));
        c.bits = pixels.data();
        c.stride = SIZE;
        ps[i]->fill(&c, {0, 0, SIZE, SIZE}, false);
    }
}

void cairofillonce(cairo_t *cr, const Shapes &s)
{
    for (size_t i = 0; i < s.polygons.size(); i++) {
        const auto &p = s.polygons[i];
        uint32_t rgb = uint32_t(i * 2654435761u >> 8);
        cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                             (rgb & 255) / 255.0);
        cairo_move_to(cr, p[0] / 256.0, p[1] / 256.0);
        for (size_t k = 2; k < p.size(); k += 2)
            cairo_line_to(cr, p[k] / 256.0, p[k + 1] / 256.0);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

cairo_t *cairofor(cairo_surface_t *&surface, int width, int height)
{
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    return cairo_create(surface);
}

// Both sides draw the shapes once on a transparent picture.
template <class E, class C> Difference differenceof(const char *name, E engineonce, C cairoonce)
{
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    engineonce(pixels);
    cairo_surface_t *surface;
    cairo_t *cr = cairofor(surface, SIZE, SIZE);
    cairoonce(cr);
    std::vector<uint32_t> theirs = surfacepixels(surface, SIZE, SIZE);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Both pictures, to look at, in the folder KX_DRAWING_PNG names.
    pngdump::write(name, pixels.data(), SIZE, SIZE, SIZE * 4, 1);
    pngdump::write((std::string(name) + "-cairo").c_str(), theirs.data(), SIZE, SIZE, SIZE * 4, 1);
    return compare(pixels.data(), SIZE, theirs.data(), SIZE, SIZE, SIZE, 0xFFFFFFFFu, AA_TOLERANCE, AA_SHARE);
}

const Difference &filldifference()
{
    static const Difference d = [] {
        std::vector<KXPath *> ps = paths(polygons(), true);
        Difference r = differenceof(
            "fill", [&](std::vector<uint32_t> &p) { enginefillonce(p, ps); },
            [&](cairo_t *cr) {
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                cairofillonce(cr, polygons());
            });
        for (KXPath *p : ps)
            p->release();
        return r;
    }();
    return d;
}

void engine_fill(benchmark::State &state)
{
    if (!checked(state, filldifference(), "cairo"))
        return;
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    std::vector<KXPath *> ps = paths(polygons(), true);
    for (auto _ : state)
        enginefillonce(pixels, ps);
    for (KXPath *p : ps)
        p->release();
    state.SetItemsProcessed(state.iterations() * int64_t(ps.size()));
}

void cairo_fill_polygons(benchmark::State &state)
{
    if (!checked(state, filldifference(), "cairo"))
        return;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_t *cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const Shapes &s = polygons();
    for (auto _ : state) {
        cairofillonce(cr, s);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * int64_t(s.polygons.size()));
}

KXStrokeStyle dashstyle()
{
    static int32_t dashes[2] = {6, 3};
    KXStrokeStyle style;
    style.width = 3;
    style.style = 2;
    style.cap = 0;
    style.join = 1;
    style.miter_limit = 10;
    style.dash_count = 2;
    style.dashes = dashes;
    return style;
}

void enginestrokesonce(std::vector<uint32_t> &pixels, const std::vector<KXPath *> &ps, KXStrokeStyle &style)
{
    for (KXPath *p : ps) {
        KXSolidCombiner c;
        KXG_solidcombiner(c, 0xFF000000u);
        c.bits = pixels.data();
        c.stride = SIZE;
        p->stroke(&c, {0, 0, SIZE, SIZE}, &style);
    }
}

void cairostrokesetup(cairo_t *cr)
{
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    double dashes[2] = {6, 3};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

void cairostrokesonce(cairo_t *cr, const Shapes &s)
{
    for (const auto &p : s.polygons) {
        cairo_move_to(cr, p[0] / 256.0, p[1] / 256.0);
        for (size_t k = 2; k < p.size(); k += 2)
            cairo_line_to(cr, p[k] / 256.0, p[k + 1] / 256.0);
        cairo_stroke(cr);
    }
}

const Difference &strokedifference()
{
    static const Difference d = [] {
        std::vector<KXPath *> ps = paths(polylines(), false);
        KXStrokeStyle style = dashstyle();
        Difference r = differenceof(
            "strokes", [&](std::vector<uint32_t> &p) { enginestrokesonce(p, ps, style); },
            [&](cairo_t *cr) {
                cairostrokesetup(cr);
                cairostrokesonce(cr, polylines());
            });
        for (KXPath *p : ps)
            p->release();
        return r;
    }();
    return d;
}

void engine_dashed_strokes(benchmark::State &state)
{
    if (!checked(state, strokedifference(), "cairo"))
        return;
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    std::vector<KXPath *> ps = paths(polylines(), false);
    KXStrokeStyle style = dashstyle();
    for (auto _ : state)
        enginestrokesonce(pixels, ps, style);
    for (KXPath *p : ps)
        p->release();
    state.SetItemsProcessed(state.iterations() * int64_t(ps.size()));
}

void cairo_dashed_strokes(benchmark::State &state)
{
    if (!checked(state, strokedifference(), "cairo"))
        return;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_t *cr = cairo_create(surface);
    cairostrokesetup(cr);
    const Shapes &s = polylines();
    for (auto _ : state) {
        cairostrokesonce(cr, s);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * int64_t(s.polygons.size()));
}

// A premultiplied layer with a mix of opaque, translucent and empty pixels.
std::vector<uint32_t> layer()
{
    std::vector<uint32_t> p(size_t(SIZE) * SIZE);
    std::mt19937 random(7);
    for (uint32_t &v : p) {
        uint32_t a = random() % 3 == 0 ? 0 : random() % 2 == 0 ? 255 : random() & 255;
        uint32_t c = random();
        v = (a << 24) | ((((c >> 16) & 255) * a / 255) << 16) | ((((c >> 8) & 255) * a / 255) << 8) |
            ((c & 255) * a / 255);
    }
    return p;
}

// The engine's inks that have a pixman operator doing the same, and that operator.
int peerop(uint8_t ink)
{
    switch (ink) {
    case KX_INK_BLENDSRCOVER:
        return PIXMAN_OP_OVER;
    case KX_INK_BLENDPLUS:
        return PIXMAN_OP_ADD;
    case 27: // blendSrc
        return PIXMAN_OP_SRC;
    case 39: // blendMultiply
        return PIXMAN_OP_MULTIPLY;
    default:
        return -1;
    }
}

// The layer composited once over the grey picture by the ink and by its pixman operator. Both
// round the products of 8-bit channels: a channel may differ by one.
Difference compositedifference(uint8_t ink, pixman_op_t op)
{
    std::vector<uint32_t> src = layer(), mine(size_t(SIZE) * SIZE, 0xFF808080u), theirs = mine;
    KXG_inkcombiner(ink, true)(mine.data(), SIZE * 4, src.data(), SIZE * 4, SIZE, SIZE, 255);
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, SIZE, SIZE, src.data(), SIZE * 4);
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_a8r8g8b8, SIZE, SIZE, theirs.data(), SIZE * 4);
    pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, SIZE, SIZE);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return compare(mine.data(), SIZE, theirs.data(), SIZE, SIZE, SIZE, 0xFFFFFFFFu, 1);
}

void engine_composite(benchmark::State &state)
{
    uint8_t ink = uint8_t(state.range(0));
    if (peerop(ink) >= 0 && !checked(state, compositedifference(ink, pixman_op_t(peerop(ink))), "pixman"))
        return;
    std::vector<uint32_t> src = layer(), dst(size_t(SIZE) * SIZE, 0xFF808080u);
    surface_combiner_t combiner = KXG_inkcombiner(ink, true);
    for (auto _ : state) {
        combiner(dst.data(), SIZE * 4, src.data(), SIZE * 4, SIZE, SIZE, 255);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetLabel(ink_names[ink]);
    state.SetBytesProcessed(state.iterations() * int64_t(SIZE) * SIZE * 4);
}

void pixman_composite(benchmark::State &state)
{
    pixman_op_t op = pixman_op_t(state.range(0));
    uint8_t ink = 0;
    while (peerop(ink) != int(op))
        ink++;
    if (!checked(state, compositedifference(ink, op), "pixman"))
        return;
    std::vector<uint32_t> src = layer(), dst(size_t(SIZE) * SIZE, 0xFF808080u);
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, SIZE, SIZE, src.data(), SIZE * 4);
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_a8r8g8b8, SIZE, SIZE, dst.data(), SIZE * 4);
    for (auto _ : state) {
        pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, SIZE, SIZE);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetLabel(ink_names[ink]);
    state.SetBytesProcessed(state.iterations() * int64_t(SIZE) * SIZE * 4);
}

// A card of n graphics-like rectangles (filled and framed) into a memory context.
void card_rectangles(benchmark::State &state)
{
    int n = int(state.range(0));
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(640, 480, false, false, KXG_defaultcolors());
    std::mt19937 random(3);
    std::vector<KXRectangle> rects;
    for (int i = 0; i < n; i++)
        rects.push_back({int16_t(random() % 600), int16_t(random() % 440), uint16_t(8 + random() % 32),
                         uint16_t(8 + random() % 32)});
    KXColor fill = {0xC0C0C0, 0, 0, 0, 7}, frame = {0, 0, 0, 0, 7};
    for (auto _ : state) {
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        dc->setlineatts(1, KX_LINE_SOLID, 0, 0);
        for (const KXRectangle &r : rects) {
            dc->begin(false);
            dc->setforeground(fill);
            dc->fillrect(r);
            dc->setforeground(frame);
            dc->drawrect(r);
            dc->end();
        }
    }
    delete dc;
    state.SetItemsProcessed(state.iterations() * n);
}

// 10,000 opaque solid rectangles (up to 100 x 100, random places and colours) with the copy ink
// on a 1000 x 1000 memory context, against pixman filling the same rectangles.
struct SolidRects {
    std::vector<KXRectangle> rects;
    std::vector<uint32_t> colours;
    SolidRects()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> place(-50, 999), side(1, 100);
        for (int i = 0; i < 10000; i++) {
            rects.push_back({int16_t(place(random)), int16_t(place(random)), uint16_t(side(random)),
                             uint16_t(side(random))});
            colours.push_back(uint32_t(i * 2654435761u >> 8) & 0xFFFFFF);
        }
    }
};

const SolidRects &solidrects()
{
    static SolidRects s;
    return s;
}

// The rectangles in their colours, every component set (as a script's colour is).
void enginesolidonce(KXQuickDrawContext *dc, const SolidRects &s)
{
    for (size_t i = 0; i < s.rects.size(); i++) {
        uint32_t c = s.colours[i];
        dc->setforeground({c, uint16_t((c >> 16 & 255) * 257), uint16_t((c >> 8 & 255) * 257),
                           uint16_t((c & 255) * 257), 7});
        dc->fillrect(s.rects[i]);
    }
}

void pixmansolidonce(std::vector<uint32_t> &pixels, const SolidRects &s)
{
    for (size_t i = 0; i < s.rects.size(); i++) {
        const KXRectangle &r = s.rects[i];
        // pixman_fill clips nothing: the rectangle is cut to the image first, as the engine does.
        int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
        int x1 = std::min(1000, r.x + int(r.width)), y1 = std::min(1000, r.y + int(r.height));
        if (x1 > x0 && y1 > y0)
            pixman_fill(pixels.data(), 1000, 32, x0, y0, x1 - x0, y1 - y0, 0xFF000000u | s.colours[i]);
    }
}

KXQuickDrawContext *solidcontext()
{
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(1000, 1000, false, false, KXG_defaultcolors());
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    return dc;
}

// Both sides fill the rectangles once over the context's first picture: the same colours exactly.
const Difference &soliddifference()
{
    static const Difference d = [] {
        KXQuickDrawContext *dc = solidcontext();
        std::vector<uint32_t> theirs = contextpixels(dc);
        enginesolidonce(dc, solidrects());
        pixmansolidonce(theirs, solidrects());
        std::vector<uint32_t> mine = contextpixels(dc);
        delete dc;
        return compare(mine.data(), 1000, theirs.data(), 1000, 1000, 1000, 0xFFFFFF, 0);
    }();
    return d;
}

void engine_solid_rects(benchmark::State &state)
{
    if (!checked(state, soliddifference(), "pixman"))
        return;
    const SolidRects &s = solidrects();
    KXQuickDrawContext *dc = solidcontext();
    for (auto _ : state)
        enginesolidonce(dc, s);
    delete dc;
    state.SetItemsProcessed(state.iterations() * int64_t(s.rects.size()));
}

void pixman_solid_rects(benchmark::State &state)
{
    if (!checked(state, soliddifference(), "pixman"))
        return;
    const SolidRects &s = solidrects();
    std::vector<uint32_t> pixels(size_t(1000) * 1000);
    for (auto _ : state)
        pixmansolidonce(pixels, s);
    state.SetItemsProcessed(state.iterations() * int64_t(s.rects.size()));
}

// Gradient fills, red to green to blue, all stops opaque: one rectangle over the whole of a
// 1000 x 1000 context, and 1,000 rectangles of 16 to 100 pixels a side at random places, each
// with the gradient over its own bounds. The arguments: the kind (3 linear, 4 radial), the one
// rectangle (1) or the 1,000 (0), and for linear the direction: from the left edge to the right
// (0) or from the top left corner to the bottom right (1); radial runs from the centre to the
// middle of the right edge.
struct GradientRects {
    std::vector<KXRectangle> rects;
    explicit GradientRects(bool whole)
    {
        if (whole) {
            rects.push_back({0, 0, 1000, 1000});
            return;
        }
        std::mt19937 random(11);
        std::uniform_int_distribution<int> place(0, 899), side(16, 100);
        for (int i = 0; i < 1000; i++)
            rects.push_back({int16_t(place(random)), int16_t(place(random)), uint16_t(side(random)),
                             uint16_t(side(random))});
    }
};

const GradientRects &gradientrects(bool whole)
{
    static GradientRects one(true), many(false);
    return whole ? one : many;
}

void gradient_points(KXGradientFill *g, uint32_t kind, bool diagonal, const KXRectangle &r)
{
    if (kind == kKXGradientFillKindLinear && diagonal) {
        g->origin = {r.x, r.y};
        g->primary = {int16_t(r.x + r.width), int16_t(r.y + r.height)};
        g->secondary = {int16_t(r.x + r.width), int16_t(r.y - r.height)};
    } else if (kind == kKXGradientFillKindLinear) {
        g->origin = {r.x, int16_t(r.y + r.height / 2)};
        g->primary = {int16_t(r.x + r.width), int16_t(r.y + r.height / 2)};
        g->secondary = {r.x, int16_t(r.y + r.height)};
    } else {
        g->origin = {int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2)};
        g->primary = {int16_t(r.x + r.width), int16_t(r.y + r.height / 2)};
        g->secondary = {int16_t(r.x + r.width / 2), int16_t(r.y + r.height)};
    }
}

// The gradient cases both sides run: the kind, one whole-page rectangle or many small ones, and
// whether the ramp runs diagonally.
void gradientcases(benchmark::internal::Benchmark *b)
{
    b->Args({3, 1, 0})->Args({3, 1, 1})->Args({4, 1, 0})->Args({3, 0, 0})->Args({3, 0, 1})->Args({4, 0, 0});
    b->Unit(benchmark::kMicrosecond);
}

KXQuickDrawContext *gradientcontext(uint32_t kind, KXGradientFill *&g)
{
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(1000, 1000, false, false, KXG_defaultcolors());
    dc->setquality(1);
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    g = nullptr;
    KXGradientFillInit(g, {0, 0, 1000, 1000});
    g->kind = kind;
    uint8_t count = g->ramp_length;
    const char ramp[] = "0,255,0,0\n0.5,0,255,0\n1,0,0,255";
    KXGradientFillRampParse(g->ramp, count, KXString(ramp, uint32_t(sizeof ramp - 1)));
    g->ramp_length = count;
    return dc;
}

void enginegradientonce(KXQuickDrawContext *dc, KXGradientFill *g, uint32_t kind, bool diagonal,
                        const GradientRects &s)
{
    for (const KXRectangle &r : s.rects) {
        gradient_points(g, kind, diagonal, r);
        dc->setgradient(g, r);
        dc->fillrect(r);
    }
    dc->setgradient(nullptr, s.rects[0]);
}

void cairogradientonce(cairo_t *cr, uint32_t kind, bool diagonal, const GradientRects &s)
{
    for (const KXRectangle &r : s.rects) {
        cairo_pattern_t *p;
        if (kind == kKXGradientFillKindLinear && diagonal)
            p = cairo_pattern_create_linear(r.x, r.y, r.x + r.width, r.y + r.height);
        else if (kind == kKXGradientFillKindLinear)
            p = cairo_pattern_create_linear(r.x, 0, r.x + r.width, 0);
        else
            p = cairo_pattern_create_radial(r.x + r.width / 2, r.y + r.height / 2, 0, r.x + r.width / 2,
                                            r.y + r.height / 2, r.width - r.width / 2);
        cairo_pattern_add_color_stop_rgb(p, 0, 1, 0, 0);
        cairo_pattern_add_color_stop_rgb(p, 0.5, 0, 1, 0);
        cairo_pattern_add_color_stop_rgb(p, 1, 0, 0, 1);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

// Both sides fill the case's rectangles once over the context's first picture.
Difference gradientdifference(uint32_t kind, bool whole, bool diagonal)
{
    KXGradientFill *g;
    KXQuickDrawContext *dc = gradientcontext(kind, g);
    std::vector<uint32_t> before = contextpixels(dc);
    enginegradientonce(dc, g, kind, diagonal, gradientrects(whole));
    std::vector<uint32_t> mine = contextpixels(dc);
    KXGradientFillFree(g);
    delete dc;
    cairo_surface_t *surface;
    cairo_t *cr = cairofor(surface, 1000, 1000);
    uint8_t *data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 1000; y++)
        for (int x = 0; x < 1000; x++)
            reinterpret_cast<uint32_t *>(data + size_t(y) * stride)[x] =
                0xFF000000u | before[size_t(y) * 1000 + x];
    cairo_surface_mark_dirty(surface);
    cairogradientonce(cr, kind, diagonal, gradientrects(whole));
    std::vector<uint32_t> theirs = surfacepixels(surface, 1000, 1000);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Both pictures, to look at, in the folder KX_DRAWING_PNG names.
    std::string name =
        "gradient-" + std::to_string(kind) + "-" + std::to_string(whole) + "-" + std::to_string(diagonal);
    pngdump::write(name.c_str(), mine.data(), 1000, 1000, 4000, 1, true);
    pngdump::write((name + "-cairo").c_str(), theirs.data(), 1000, 1000, 4000, 1, true);
    return compare(mine.data(), 1000, theirs.data(), 1000, 1000, 1000, 0xFFFFFF, GRADIENT_TOLERANCE);
}

void engine_gradient(benchmark::State &state)
{
    uint32_t kind = uint32_t(state.range(0));
    bool whole = state.range(1) != 0, diagonal = state.range(2) != 0;
    if (!checked(state, gradientdifference(kind, whole, diagonal), "cairo"))
        return;
    const GradientRects &s = gradientrects(whole);
    KXGradientFill *g;
    KXQuickDrawContext *dc = gradientcontext(kind, g);
    for (auto _ : state)
        enginegradientonce(dc, g, kind, diagonal, s);
    KXGradientFillFree(g);
    delete dc;
    state.SetItemsProcessed(state.iterations() * int64_t(s.rects.size()));
}

void cairo_gradient(benchmark::State &state)
{
    uint32_t kind = uint32_t(state.range(0));
    bool whole = state.range(1) != 0, diagonal = state.range(2) != 0;
    if (!checked(state, gradientdifference(kind, whole, diagonal), "cairo"))
        return;
    const GradientRects &s = gradientrects(whole);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 1000);
    cairo_t *cr = cairo_create(surface);
    for (auto _ : state) {
        cairogradientonce(cr, kind, diagonal, s);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * int64_t(s.rects.size()));
}

} // namespace

BENCHMARK(engine_fill)->Unit(benchmark::kMillisecond);
BENCHMARK(cairo_fill_polygons)->Unit(benchmark::kMillisecond);
BENCHMARK(engine_dashed_strokes)->Unit(benchmark::kMillisecond);
BENCHMARK(cairo_dashed_strokes)->Unit(benchmark::kMillisecond);
BENCHMARK(engine_composite)
    ->Arg(KX_INK_SRCCOPY)
    ->Arg(KX_INK_BLENDSRCOVER)
    ->Arg(KX_INK_BLEND)
    ->Arg(KX_INK_SRCOR)
    ->Arg(KX_INK_BLENDPLUS)
    ->Arg(27 /* blendSrc */)
    ->Arg(39 /* blendMultiply */)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(pixman_composite)
    ->Arg(PIXMAN_OP_OVER)
    ->Arg(PIXMAN_OP_ADD)
    ->Arg(PIXMAN_OP_SRC)
    ->Arg(PIXMAN_OP_MULTIPLY)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(engine_solid_rects)->Unit(benchmark::kMicrosecond);
BENCHMARK(pixman_solid_rects)->Unit(benchmark::kMicrosecond);
BENCHMARK(card_rectangles)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(engine_gradient)->Apply(gradientcases);
BENCHMARK(cairo_gradient)->Apply(gradientcases);
