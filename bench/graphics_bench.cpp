// Graphics against cairo in one run: a card of 10,000 anti-aliased graphics of mixed shapes
// (filled and framed rectangles, round rectangles, ovals, polygons, and lines) drawn into a
// 1024 x 1024 memory context, against cairo's image backend drawing the same paths with the same
// widths and colours; and hit-testing a point against the 10,000 graphics through the stack's
// mouse entry, the pointer moving between the bottom graphic and the card's far corner.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../tests/unit/support/pngdump.h"
#include "benchworld.h"
#include "card.h"
#include "execpoint.h"
#include "graphic.h"
#include "offscreen.h"
#include "raster.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"

namespace
{

const int SIZE = 1024;
const int COUNT = 10000;

// One shape of the mix: its style, rectangle and (for polygons and lines) points.
struct Shape {
    Graphic_style style;
    KXRectangle rect;
    std::vector<KXPoint> points;
};

const std::vector<Shape> &shapes()
{
    static std::vector<Shape> all = [] {
        std::vector<Shape> s;
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> place(0, SIZE - 48), side(8, 40), inside(0, 40);
        const Graphic_style styles[] = {GS_RECTANGLE, GS_ROUNDRECT, GS_OVAL, GS_POLYGON, GS_LINE};
        for (int i = 0; i < COUNT; i++) {
            Shape shape;
            shape.style = styles[i % 5];
            int x = place(random), y = place(random);
            shape.rect = {int16_t(x), int16_t(y), uint16_t(side(random)), uint16_t(side(random))};
            int n = shape.style == GS_POLYGON ? 6 : shape.style == GS_LINE ? 3 : 0;
            for (int k = 0; k < n; k++)
                shape.points.push_back({int16_t(x + inside(random)), int16_t(y + inside(random))});
            s.push_back(shape);
        }
        return s;
    }();
    return all;
}

void set(KXObject *g, Properties which, const std::string &value)
{
    KXExecPoint ep;
    ep.copysvalue(value.data(), uint32_t(value.size()));
    g->setprop(0, which, ep, KXString("", 0), KXString("", 0), false);
}

std::string pointlist(const std::vector<KXPoint> &points)
{
    std::string text;
    for (const KXPoint &p : points)
        text += std::to_string(p.x) + "," + std::to_string(p.y) + "\n";
    return text;
}

// A stack open on a card holding the graphics, bottom layer first.
struct Card {
    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    Card()
    {
        KXbench_makeworld();
        // Every device's colours are their own true-colour pixels.
        KXscreen = KXU_newnouidevice();
        stack = KXbench_newstack("Graphics");
        stack->setrect({0, 0, SIZE, SIZE});
        card = KXbench_newcard(stack);
        card->setrect({0, 0, SIZE, SIZE});
        // White, as the peer paints its surface first.
        set(card, P_BACKCOLOR, "255,255,255");
        for (const Shape &s : shapes()) {
            KXGraphic *g = new KXGraphic;
            stack->appendcontrol(g);
            card->newcontrol(g, false);
            set(g, P_STYLE,
                s.style == GS_RECTANGLE   ? "rectangle"
                : s.style == GS_ROUNDRECT ? "roundrect"
                : s.style == GS_OVAL      ? "oval"
                : s.style == GS_POLYGON   ? "polygon"
                                          : "line");
            if (s.points.empty())
                g->setrect(s.rect);
            else
                set(g, P_POINTS, pointlist(s.points));
            if (s.style != GS_LINE)
                set(g, P_FILLED, "true");
            set(g, P_BACKCOLOR, "64,128,192");
            set(g, P_FORECOLOR, "0,0,0");
            set(g, P_LINESIZE, "2");
        }
        stack->open();
    }
    ~Card()
    {
        delete KXscreen;
        KXscreen = KXU_idledevice();
        KXbench_freeworld();
    }
};

// The same shapes drawn with cairo directly: the fill inside the rectangle inset by half the
// line, then the 2-pixel outline, over white.
struct CairoCard {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_t *cr = cairo_create(surface);
    CairoCard()
    {
        cairo_set_line_width(cr, 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    }
    ~CairoCard()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void path(const Shape &s)
    {
        const double x = s.rect.x + 1.5, y = s.rect.y + 1.5, w = s.rect.width - 3, h = s.rect.height - 3;
        cairo_new_path(cr);
        switch (s.style) {
        case GS_RECTANGLE:
            cairo_rectangle(cr, x, y, w, h);
            break;
        case GS_ROUNDRECT: {
            const double r = std::min(7.5, std::min(w, h) / 2);
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
            cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
            cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
            cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr);
            break;
        }
        case GS_OVAL:
            cairo_save(cr);
            cairo_translate(cr, x + w / 2, y + h / 2);
            cairo_scale(cr, w / 2, h / 2);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            break;
        default:
            for (size_t k = 0; k < s.points.size(); k++)
                (k == 0 ? cairo_move_to : cairo_line_to)(cr, s.points[k].x + 0.5, s.points[k].y + 0.5);
            if (s.style == GS_POLYGON)
                cairo_close_path(cr);
            break;
        }
    }
    void draw()
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const Shape &s : shapes()) {
            path(s);
            if (s.style != GS_LINE) {
                cairo_set_source_rgb(cr, 64 / 255.0, 128 / 255.0, 192 / 255.0);
                cairo_fill_preserve(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
    }
};

// The two pictures, drawn once, checked before either side is timed: the two rasterisers round
// anti-aliased edges differently, so a channel may differ by up to 8 (of 255) where they do; a
// pixel beyond that anywhere fails both benchmarks.
struct Check {
    uint32_t pixels = 0;
    int most = 0;
};

const Check &check()
{
    static const Check c = [] {
        Check r;
        std::vector<uint32_t> mine(size_t(SIZE) * SIZE);
        {
            Card card;
            KXQuickDrawContext *dc =
                KXQuickDrawContext::create_with_parameters(SIZE, SIZE, false, false, KXG_defaultcolors());
            card.card->draw(dc, {0, 0, SIZE, SIZE}, false);
            KXBitmap *b = dc->lock();
            for (int y = 0; y < SIZE; y++)
                memcpy(mine.data() + size_t(y) * SIZE, b->data + size_t(y) * b->bytes_per_line,
                       size_t(SIZE) * 4);
            dc->unlock(b);
            delete dc;
        }
        CairoCard peer;
        peer.draw();
        const uint8_t *data = cairo_image_surface_get_data(peer.surface);
        int stride = cairo_image_surface_get_stride(peer.surface);
        // Both pictures, to look at, in the folder KX_DRAWING_PNG names.
        pngdump::write("graphics", mine.data(), SIZE, SIZE, SIZE * 4, 1, true);
        pngdump::write("graphics-cairo", reinterpret_cast<const uint32_t *>(data), SIZE, SIZE,
                       uint32_t(stride), 1, true);
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++) {
                uint32_t p = mine[size_t(y) * SIZE + size_t(x)];
                uint32_t q = reinterpret_cast<const uint32_t *>(data + size_t(y) * stride)[x];
                int worst = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
                r.most = std::max(r.most, worst);
                if (worst > 8)
                    r.pixels++;
            }
        return r;
    }();
    return c;
}

bool checked(benchmark::State &state)
{
    if (check().pixels == 0)
        return true;
    std::string why = std::to_string(check().pixels) + " pixels differ from cairo's (by up to " +
                      std::to_string(check().most) + ")";
    state.SkipWithError(why.c_str());
    return false;
}

void engine_graphics(benchmark::State &state)
{
    if (!checked(state))
        return;
    Card c;
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(SIZE, SIZE, false, false, KXG_defaultcolors());
    const KXRectangle all = {0, 0, SIZE, SIZE};
    for (auto _ : state)
        c.card->draw(dc, all, false);
    delete dc;
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void cairo_graphics(benchmark::State &state)
{
    if (!checked(state))
        return;
    CairoCard peer;
    for (auto _ : state)
        peer.draw();
    state.SetItemsProcessed(state.iterations() * COUNT);
}

// The pointer moving between the middle of the bottom graphic (every graphic above it is asked
// first) and the card's far corner.
void hit_test(benchmark::State &state)
{
    Card c;
    const Shape &bottom = shapes().front(); // a filled rectangle
    const int16_t x1 = int16_t(bottom.rect.x + bottom.rect.width / 2),
                  y1 = int16_t(bottom.rect.y + bottom.rect.height / 2);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(flip ? c.stack->mfocus(x1, y1) : c.stack->mfocus(SIZE - 1, SIZE - 1));
    }
}

} // namespace

BENCHMARK(engine_graphics)->Unit(benchmark::kMillisecond);
BENCHMARK(cairo_graphics)->Unit(benchmark::kMillisecond);
BENCHMARK(hit_test)->Unit(benchmark::kMicrosecond);
