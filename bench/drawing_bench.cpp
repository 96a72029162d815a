// Drawing against its yardsticks in one run: anti-aliased polygon fills and dashed strokes
// against cairo's image backend on the same shapes and rule, compositing a 1024 x 1024 layer
// with the common inks against pixman's equivalent operators, drawing a card of rectangles into
// a memory context at growing counts, and linear and radial gradient fills against cairo's.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "combiner.h"
#include "gradient.h"
#include "inks.h"
#include "kxstring.h"
#include "offscreen.h"
#include "path.h"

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

void engine_fill(benchmark::State &state)
{
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    std::vector<KXPath *> ps = paths(polygons(), true);
    for (auto _ : state) {
        for (size_t i = 0; i < ps.size(); i++) {
            KXSolidCombiner c;
            KXG_solidcombiner(c, 0xFF000000u | uint32_t(i * 2654435761u >> 8));
            c.bits = pixels.data();
            c.stride = SIZE;
            ps[i]->fill(&c, {0, 0, SIZE, SIZE}, false);
        }
    }
    for (KXPath *p : ps)
        p->release();
    state.SetItemsProcessed(state.iterations() * int64_t(ps.size()));
}

void cairo_fill_polygons(benchmark::State &state)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_t *cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const Shapes &s = polygons();
    for (auto _ : state) {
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
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * int64_t(s.polygons.size()));
}

void engine_dashed_strokes(benchmark::State &state)
{
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    std::vector<KXPath *> ps = paths(polylines(), false);
    int32_t dashes[2] = {6, 3};
    KXStrokeStyle style;
    style.width = 3;
    style.style = 2;
    style.cap = 0;
    style.join = 1;
    style.miter_limit = 10;
    style.dash_count = 2;
    style.dashes = dashes;
    for (auto _ : state) {
        for (KXPath *p : ps) {
            KXSolidCombiner c;
            KXG_solidcombiner(c, 0xFF000000u);
            c.bits = pixels.data();
            c.stride = SIZE;
            p->stroke(&c, {0, 0, SIZE, SIZE}, &style);
        }
    }
    for (KXPath *p : ps)
        p->release();
    state.SetItemsProcessed(state.iterations() * int64_t(ps.size()));
}

void cairo_dashed_strokes(benchmark::State &state)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_t *cr = cairo_create(surface);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    double dashes[2] = {6, 3};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const Shapes &s = polylines();
    for (auto _ : state) {
        for (const auto &p : s.polygons) {
            cairo_move_to(cr, p[0] / 256.0, p[1] / 256.0);
            for (size_t k = 2; k < p.size(); k += 2)
                cairo_line_to(cr, p[k] / 256.0, p[k + 1] / 256.0);
            cairo_stroke(cr);
        }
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

void engine_composite(benchmark::State &state)
{
    uint8_t ink = uint8_t(state.range(0));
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
    std::vector<uint32_t> src = layer(), dst(size_t(SIZE) * SIZE, 0xFF808080u);
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, SIZE, SIZE, src.data(), SIZE * 4);
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_a8r8g8b8, SIZE, SIZE, dst.data(), SIZE * 4);
    for (auto _ : state) {
        pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, SIZE, SIZE);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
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

void engine_solid_rects(benchmark::State &state)
{
    const SolidRects &s = solidrects();
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(1000, 1000, false, false, KXG_defaultcolors());
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    for (auto _ : state) {
        for (size_t i = 0; i < s.rects.size(); i++) {
            dc->setforeground({s.colours[i], 0, 0, 0, 7});
            dc->fillrect(s.rects[i]);
        }
    }
    delete dc;
    state.SetItemsProcessed(state.iterations() * int64_t(s.rects.size()));
}

void pixman_solid_rects(benchmark::State &state)
{
    const SolidRects &s = solidrects();
    std::vector<uint32_t> pixels(size_t(1000) * 1000);
    for (auto _ : state) {
        for (size_t i = 0; i < s.rects.size(); i++) {
            const KXRectangle &r = s.rects[i];
            // pixman_fill clips nothing: the rectangle is cut to the image first, as the engine does.
            int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
            int x1 = std::min(1000, r.x + int(r.width)), y1 = std::min(1000, r.y + int(r.height));
            if (x1 > x0 && y1 > y0)
                pixman_fill(pixels.data(), 1000, 32, x0, y0, x1 - x0, y1 - y0, 0xFF000000u | s.colours[i]);
        }
    }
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

void engine_gradient(benchmark::State &state)
{
    uint32_t kind = uint32_t(state.range(0));
    const GradientRects &s = gradientrects(state.range(1) != 0);
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(1000, 1000, false, false, KXG_defaultcolors());
    dc->setquality(1);
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    KXGradientFill *g = nullptr;
    KXGradientFillInit(g, {0, 0, 1000, 1000});
    g->kind = kind;
    uint8_t count = g->ramp_length;
    const char ramp[] = "0,255,0,0\n0.5,0,255,0\n1,0,0,255";
    KXGradientFillRampParse(g->ramp, count, KXString(ramp, uint32_t(sizeof ramp - 1)));
    g->ramp_length = count;
    for (auto _ : state) {
        for (const KXRectangle &r : s.rects) {
            gradient_points(g, kind, state.range(2) != 0, r);
            dc->setgradient(g, r);
            dc->fillrect(r);
        }
        dc->setgradient(nullptr, s.rects[0]);
    }
    KXGradientFillFree(g);
    delete dc;
    state.SetItemsProcessed(state.iterations() * int64_t(s.rects.size()));
}

void cairo_gradient(benchmark::State &state)
{
    uint32_t kind = uint32_t(state.range(0));
    const GradientRects &s = gradientrects(state.range(1) != 0);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 1000);
    cairo_t *cr = cairo_create(surface);
    for (auto _ : state) {
        for (const KXRectangle &r : s.rects) {
            cairo_pattern_t *p;
            if (kind == kKXGradientFillKindLinear && state.range(2) != 0)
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
