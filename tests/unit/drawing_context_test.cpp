// The offscreen context: groups and layers with ink and opacity, the state that belongs to a
// layer or to the context, dashes, pixel access, images, pixmaps, and the pen primitives of
// quality 0, each checked on a few pixels of a small memory context.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "inks.h"
#include "offscreen.h"
#include "support/pngdump.h"

namespace
{

KXColor rgb(uint32_t pixel)
{
    KXColor c;
    c.pixel = pixel;
    c.red = uint16_t(((pixel >> 16) & 0xFF) * 257);
    c.green = uint16_t(((pixel >> 8) & 0xFF) * 257);
    c.blue = uint16_t((pixel & 0xFF) * 257);
    c.flags = 7;
    return c;
}

struct Canvas {
    std::unique_ptr<KXQuickDrawContext> dc;
    uint32_t width, height;
    Canvas(uint32_t w, uint32_t h, bool alpha = false, bool offscreen = false) : width(w), height(h)
    {
        dc.reset(KXQuickDrawContext::create_with_parameters(w, h, offscreen, alpha, KXG_defaultcolors()));
    }
    uint32_t at(int x, int y)
    {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
        dc->unlock(b);
        return v;
    }
    void paint(uint32_t colour)
    {
        dc->setforeground(rgb(colour));
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        dc->fillrect({0, 0, uint16_t(width), uint16_t(height)});
    }
    void png(const char *name)
    {
        KXBitmap *b = dc->lock();
        pngdump::write(name, reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
        dc->unlock(b);
    }
};

const uint32_t WHITE = 0xFFFFFFFF, BLACK = 0xFF000000, RED = 0xFFFF0000;

} // namespace

TEST(DrawingContext, BeginMakesALayerOnlyWhenNeeded)
{
    struct Case {
        uint8_t ink, opacity, quality;
        bool force, layer;
    } cases[] = {
        {KX_INK_SRCCOPY, 255, 0, false, false},     {KX_INK_SRCCOPY, 254, 0, false, true},
        {KX_INK_SRCCOPY, 255, 1, false, true},      {KX_INK_SRCCOPY, 255, 0, true, true},
        {KX_INK_TRANSPARENT, 255, 0, false, false}, {KX_INK_TRANSPARENT, 128, 0, false, true},
        {KX_INK_SRCXOR, 255, 0, false, true},       {KX_INK_BLENDSRCOVER, 255, 0, false, true},
    };
    for (const Case &c : cases) {
        Canvas cv(8, 8);
        cv.dc->setfunction(c.ink);
        cv.dc->setopacity(c.opacity);
        cv.dc->setquality(c.quality);
        cv.dc->begin(c.force);
        EXPECT_EQ(cv.dc->getlayercount(), c.layer ? 1u : 0u) << int(c.ink) << " " << int(c.opacity);
        EXPECT_EQ(cv.dc->getnesting(), c.layer ? 0u : 1u);
        cv.dc->end();
        EXPECT_EQ(cv.dc->getlayercount(), 0u);
        EXPECT_EQ(cv.dc->getnesting(), 0u);
    }
}

TEST(DrawingContext, GroupCompositesWithTheInkAndOpacityOfBegin)
{
    Canvas cv(10, 10);
    cv.paint(WHITE);
    cv.dc->setopacity(128);
    cv.dc->begin(true);
    // Inside the group: its own ink, opacity and clip, dropped at end.
    EXPECT_EQ(cv.dc->getopacity(), 255);
    EXPECT_EQ(cv.dc->getfunction(), KX_INK_SRCCOPY);
    cv.dc->setclip({0, 0, 5, 10});
    cv.dc->setopacity(255);
    cv.dc->setforeground(rgb(RED));
    cv.dc->fillrect({0, 0, 10, 10});
    cv.dc->end();
    EXPECT_EQ(cv.dc->getopacity(), 128);
    EXPECT_EQ(cv.dc->getclip().width, 10);
    // Red at half strength over white: the source scaled to 0x80800000, then over.
    EXPECT_EQ(cv.at(2, 2), 0xFFFF7F7Fu);
    EXPECT_EQ(cv.at(7, 2), WHITE); // outside the group's clip
}

TEST(DrawingContext, StateWithoutALayerChangesForGood)
{
    Canvas cv(10, 10);
    cv.dc->begin(false);
    cv.dc->setopacity(77);
    cv.dc->setclip({1, 1, 2, 2});
    cv.dc->end();
    EXPECT_EQ(cv.dc->getopacity(), 77);
    EXPECT_EQ(cv.dc->getclip().x, 1);
}

TEST(DrawingContext, TypeFillStyleClipAndDashes)
{
    Canvas plain(10, 10), transient(10, 10, false, true), printing(10, 10);
    printing.dc->setprinting();
    EXPECT_EQ(plain.dc->gettype(), KX_CONTEXT_SCREEN);
    EXPECT_EQ(transient.dc->gettype(), KX_CONTEXT_OFFSCREEN);
    EXPECT_EQ(printing.dc->gettype(), KX_CONTEXT_PRINTER);
    plain.dc->begin(true);
    printing.dc->begin(true);
    EXPECT_EQ(plain.dc->gettype(), KX_CONTEXT_OFFSCREEN);
    EXPECT_EQ(printing.dc->gettype(), KX_CONTEXT_PRINTER);
    plain.dc->end();
    printing.dc->end();

    uint16_t style;
    drawable *pattern = reinterpret_cast<drawable *>(1);
    int16_t x, y;
    plain.dc->setfillstyle(KX_FILL_TILED, nullptr, 7, 9);
    plain.dc->getfillstyle(style, pattern, x, y);
    EXPECT_EQ(style, KX_FILL_SOLID);
    EXPECT_EQ(pattern, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    Canvas wide(100, 50);
    wide.dc->setorigin(10, 20);
    wide.dc->clearclip();
    const KXRectangle &c = wide.dc->getclip();
    EXPECT_EQ(c.x, 10);
    EXPECT_EQ(c.y, 20);
    EXPECT_EQ(c.width, 100);
    EXPECT_EQ(c.height, 50);

    struct DashCase {
        uint16_t offset;
        std::vector<uint8_t> lengths;
        std::vector<int32_t> stored;
    } dashes[] = {
        {0, {3, 2}, {3, 2}},    {5, {3, 2}, {3, 2}},    {4, {3, 2}, {0, 1, 3, 1}},
        {3, {3, 2}, {0, 2, 3}}, {1, {3, 2}, {2, 2, 1}},
    };
    for (const DashCase &d : dashes) {
        plain.dc->setdashes(d.offset, d.lengths.data(), uint16_t(d.lengths.size()));
        const KXStrokeStyle &s = plain.dc->getstrokestyle();
        EXPECT_EQ(std::vector<int32_t>(s.dashes, s.dashes + s.dash_count), d.stored) << "offset " << d.offset;
    }
}

TEST(DrawingContext, PenPrimitivesHitTheirPixels)
{
    Canvas cv(32, 32);
    cv.paint(WHITE);
    cv.dc->setforeground(rgb(BLACK));
    // A 1-pixel frame of (2, 2, 6, 4): its border pixels, not its inside.
    cv.dc->setlineatts(1, KX_LINE_SOLID, 0, 0);
    cv.dc->drawrect({2, 2, 6, 4});
    // A line of width 3: the pen moved by -1 and 3 pixels high, from column 9 to 22.
    cv.dc->setlineatts(3, KX_LINE_SOLID, 0, 0);
    cv.dc->drawline(10, 20, 20, 20);
    cv.png("context_pen");
    struct Case {
        int x, y;
        uint32_t expected;
    } cases[] = {
        {2, 2, BLACK},  {7, 2, BLACK},  {2, 5, BLACK},   {7, 5, BLACK},  {4, 3, WHITE},
        {8, 2, WHITE},  {2, 6, WHITE},  {1, 1, WHITE},   {9, 19, BLACK}, {21, 21, BLACK},
        {9, 18, WHITE}, {9, 22, WHITE}, {22, 20, WHITE}, {8, 20, WHITE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cv.at(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(DrawingContext, RoundRectArcAndPolygonPixels)
{
    Canvas cv(64, 64);
    cv.paint(WHITE);
    cv.dc->setforeground(rgb(BLACK));
    cv.dc->fillroundrect({0, 0, 20, 20}, 9); // corner ovals 10 x 10
    KXPoint triangle[3] = {{30, 0}, {50, 0}, {30, 20}};
    cv.dc->fillpolygon(triangle, 3);
    cv.dc->setlineatts(1, KX_LINE_SOLID, 0, 0);
    cv.dc->drawsegment({0, 30, 20, 10}, 0, 90); // the upper right quarter and two radii
    cv.png("context_shapes");
    struct Case {
        int x, y;
        uint32_t expected;
    } cases[] = {
        {0, 0, WHITE},   {19, 19, WHITE}, {10, 10, BLACK}, {0, 10, BLACK},  {10, 0, BLACK},  {0, 1, WHITE},
        {31, 1, BLACK},  {45, 1, BLACK},  {45, 10, WHITE}, {30, 18, BLACK}, {33, 18, WHITE}, {20, 19, WHITE},
        {15, 35, BLACK}, {10, 32, BLACK}, {5, 35, WHITE},  {10, 38, WHITE}, {19, 35, BLACK}, {1, 35, WHITE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cv.at(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(DrawingContext, AntialiasedRectanglesAreNotAdjusted)
{
    Canvas cv(8, 8);
    cv.paint(WHITE);
    cv.dc->setquality(KX_QUALITY_ANTIALIASED);
    cv.dc->setforeground(rgb(BLACK));
    cv.dc->fillrect({0, 0, 1, 1});
    EXPECT_EQ(cv.at(0, 0), BLACK);
    EXPECT_EQ(cv.at(1, 0), WHITE);
    EXPECT_EQ(cv.at(0, 1), WHITE);
    // A stroked 1-pixel frame runs along pixel centres: the pixels of its edges are covered.
    cv.dc->setlineatts(1, KX_LINE_SOLID, 0, 0);
    cv.dc->drawrect({3, 3, 4, 4});
    EXPECT_EQ(cv.at(3, 4), BLACK);
    EXPECT_EQ(cv.at(6, 4), BLACK);
    EXPECT_EQ(cv.at(4, 4), WHITE);
    EXPECT_EQ(cv.at(7, 4), WHITE);
    // Fill styles the anti-aliased path cannot paint draw nothing.
    cv.dc->setfillstyle(KX_FILL_OPAQUE_STIPPLED, nullptr, 0, 0);
    cv.dc->fillrect({0, 6, 8, 2});
    EXPECT_EQ(cv.at(2, 7), WHITE);
}

TEST(DrawingContext, ImagesPixmapsAndCombine)
{
    drawable *pixels = KXG_pixmap_create(4, 2);
    ASSERT_NE(pixels, nullptr);
    KXSurface *s = KXG_pixmap_surface(pixels);
    for (uint32_t i = 0; i < 8; i++)
        s->pixels[i] = 0x00FF0000; // colour without alpha
    drawable *mask = KXG_pixmap_create(4, 2, 1);
    ASSERT_NE(mask, nullptr);
    uint8_t *bits = reinterpret_cast<uint8_t *>(KXG_pixmap_surface(mask)->pixels);
    bits[0] = 0xA0; // columns 0 and 2 of row 0
    bits[KXG_pixmap_surface(mask)->stride] = 0xF0;

    // The native copy through a mask.
    Canvas a(8, 8);
    a.paint(WHITE);
    a.dc->drawalphaimage(nullptr, nullptr, mask, pixels, 0, 0, 4, 2, 2, 2);
    EXPECT_EQ(a.at(2, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(a.at(3, 2), WHITE);
    EXPECT_EQ(a.at(4, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(a.at(5, 3) & 0xFFFFFF, 0xFF0000u);

    // An alpha bitmap without a mask draws every pixel opaque; at opacity 128 through the buffer.
    KXBitmap *alpha = KXG_createraster(8, 4, 2, true, 0);
    Canvas b(8, 8);
    b.paint(WHITE);
    b.dc->drawalphaimage(nullptr, alpha, nullptr, pixels, 0, 0, 4, 2, 0, 0);
    EXPECT_EQ(b.at(0, 0), RED);
    b.dc->setopacity(128);
    b.dc->drawalphaimage(nullptr, nullptr, nullptr, pixels, 0, 0, 4, 2, 0, 4);
    EXPECT_EQ(b.at(1, 4), 0xFFFF7F7Fu);
    KXG_destroyraster(alpha);

    // combine of a premultiplied pixmap, clipped; a rectangle outside the clip changes nothing.
    for (uint32_t i = 0; i < 8; i++)
        s->pixels[i] = 0x80800000;
    Canvas c(8, 8);
    c.paint(0xFF0000FF);
    c.dc->setclip({0, 0, 3, 8});
    c.dc->combine(pixels, 1, 1, 0, 0, 4, 2);
    EXPECT_EQ(c.at(1, 1), 0xFF80007Fu);
    EXPECT_EQ(c.at(3, 1), 0xFF0000FFu);
    c.dc->combine(pixels, 5, 5, 0, 0, 4, 2);
    EXPECT_EQ(c.at(5, 5), 0xFF0000FFu);
    // Out-of-range source rectangles read nothing beyond the pixmap.
    c.dc->clearclip();
    c.dc->combine(pixels, 0, 0, -100, 3, 60000, 60000);
    c.dc->copyarea(pixels, 0, 0, 2, 1, 60000, 60000);
    EXPECT_EQ(c.at(0, 0), 0x80800000u);
    KXG_pixmap_destroy(pixels);
    KXG_pixmap_destroy(mask);
}

TEST(DrawingContext, ExternalAlphaRoundTrip)
{
    KXSurface *s = KXG_surface_create(2, 1);
    s->pixels[0] = 0x00FF8040;
    s->pixels[1] = 0x00123456;
    KXBitmap *alpha = KXG_createraster(8, 2, 1, true, 0);
    alpha->data[0] = 128;
    alpha->data[1] = 0;
    KXQuickDrawContext *dc = KXQuickDrawContext::create_with_surface(s, false, false, KXG_defaultcolors());
    dc->setexternalalpha(alpha);
    EXPECT_EQ(s->pixels[0], 0x80804020u);
    delete dc;
    // Divided back up to the rounding; alpha 0 becomes 0; the alpha bitmap as it was.
    EXPECT_EQ(s->pixels[0], 0x00FF7F3Fu);
    EXPECT_EQ(s->pixels[1], 0u);
    EXPECT_EQ(alpha->data[0], 128);
    EXPECT_EQ(alpha->data[1], 0);
    KXG_destroyraster(alpha);
    KXG_surface_destroy(s);
}

TEST(DrawingContext, MemoryContextsAreBounded)
{
    EXPECT_EQ(KXQuickDrawContext::create_with_parameters(100000, 100000, false, false, KXG_defaultcolors()),
              nullptr);
    EXPECT_EQ(KXQuickDrawContext::create_with_parameters(0, 10, false, false, KXG_defaultcolors()), nullptr);
    // Drawing far outside the surface, and a clip larger than the surface, touch nothing else.
    Canvas cv(4, 4);
    cv.dc->setclip({-30000, -30000, 60000, 60000});
    cv.dc->setforeground(rgb(BLACK));
    cv.dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    cv.dc->setlineatts(40000, KX_LINE_SOLID, 0, 0);
    cv.dc->drawline(-32000, -32000, 32000, 32000);
    cv.dc->fillrect({-32768, -32768, 65535, 65535});
    EXPECT_EQ(cv.at(3, 3), BLACK);
    cv.dc->setquality(KX_QUALITY_ANTIALIASED);
    cv.dc->clear();
    cv.dc->drawline(-32000, -32000, 32000, 32000);
    EXPECT_EQ(cv.at(1, 1), BLACK);
}

TEST(DrawingContext, WidePenLinesAreTheSameWhereverTheClipCutsThem)
{
    // A diagonal line of a wide pen drawn whole, and again through clips that cut its rows and
    // columns: inside each clip the pixels are those of the whole drawing.
    struct Line {
        int x1, y1, x2, y2, pen;
    } lines[] = {{2, 3, 20, 11, 3}, {21, 2, 4, 19, 5}, {5, 20, 18, 1, 2}, {0, 0, 23, 23, 40}};
    const KXRectangle clips[] = {{0, 6, 24, 4}, {7, 0, 5, 24}, {9, 9, 1, 1}, {0, 20, 24, 4}};
    for (const Line &l : lines) {
        Canvas whole(24, 24);
        whole.paint(WHITE);
        whole.dc->setforeground(rgb(BLACK));
        whole.dc->setlineatts(uint16_t(l.pen), KX_LINE_SOLID, 0, 0);
        whole.dc->drawline(int16_t(l.x1), int16_t(l.y1), int16_t(l.x2), int16_t(l.y2));
        for (const KXRectangle &c : clips) {
            Canvas cut(24, 24);
            cut.paint(WHITE);
            cut.dc->setclip(c);
            cut.dc->setforeground(rgb(BLACK));
            cut.dc->setlineatts(uint16_t(l.pen), KX_LINE_SOLID, 0, 0);
            cut.dc->drawline(int16_t(l.x1), int16_t(l.y1), int16_t(l.x2), int16_t(l.y2));
            for (int y = 0; y < 24; y++)
                for (int x = 0; x < 24; x++) {
                    bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                    ASSERT_EQ(cut.at(x, y), inside ? whole.at(x, y) : WHITE)
                        << l.x1 << "," << l.y1 << " pen " << l.pen << " at " << x << "," << y;
                }
        }
    }
    // A polygon of many long sides and the widest pen keeps its memory to the drawn rows.
    Canvas cv(8, 8);
    cv.dc->setforeground(rgb(BLACK));
    cv.dc->setlineatts(65535, KX_LINE_SOLID, 0, 0);
    std::vector<KXPoint> zigzag;
    for (int i = 0; i < 2000; i++)
        zigzag.push_back({int16_t(i % 2 ? 3000 : -3000), int16_t(i - 1000)});
    cv.dc->drawlines(zigzag.data(), uint16_t(zigzag.size()), false);
    EXPECT_EQ(cv.at(4, 4), BLACK);
}

// Solid fills of rectangles against the pixels the drawing rules give: the colour (always
// opaque) in every pixel of the rectangle inside the clip and the context, nothing elsewhere;
// a copying ink stores the colour, addPin adds it per channel, pinned at 255.
TEST(DrawingContext, SolidRectanglesFillExactlyTheirClippedPixels)
{
    const int W = 16, H = 12;
    const uint32_t BASE = 0xFF1020F0;
    const KXRectangle all = {0, 0, W, H}, inner = {3, 2, 9, 7};
    struct Case {
        const char *name;
        KXRectangle rect, clip;
        uint8_t ink;
        uint32_t colour;
    } cases[] = {
        {"inside", {4, 3, 5, 4}, all, KX_INK_SRCCOPY, 0x336699},
        {"whole context and more", {-5, -5, 40, 40}, all, KX_INK_SRCCOPY, 0x336699},
        {"cut by the left edge", {-3, 2, 6, 5}, all, KX_INK_SRCCOPY, 0x336699},
        {"cut by the right edge", {12, 2, 10, 5}, all, KX_INK_SRCCOPY, 0x336699},
        {"cut by the top edge", {2, -4, 5, 6}, all, KX_INK_SRCCOPY, 0x336699},
        {"cut by the bottom edge", {2, 9, 5, 9}, all, KX_INK_SRCCOPY, 0x336699},
        {"cut by the clip on every side", {0, 0, W, H}, inner, KX_INK_SRCCOPY, 0x336699},
        {"cut by the clip's left and top", {1, 1, 4, 4}, inner, KX_INK_SRCCOPY, 0x336699},
        {"cut by the clip's right and bottom", {10, 7, 4, 4}, inner, KX_INK_SRCCOPY, 0x336699},
        {"one pixel wide", {5, 1, 1, 9}, all, KX_INK_SRCCOPY, 0x336699},
        {"one pixel high", {1, 5, 9, 1}, all, KX_INK_SRCCOPY, 0x336699},
        {"one pixel", {15, 11, 1, 1}, all, KX_INK_SRCCOPY, 0x336699},
        {"no width", {4, 4, 0, 5}, all, KX_INK_SRCCOPY, 0x336699},
        {"no height", {4, 4, 5, 0}, all, KX_INK_SRCCOPY, 0x336699},
        {"right of the context", {W, 0, 5, 5}, all, KX_INK_SRCCOPY, 0x336699},
        {"below the context", {0, H, 5, 5}, all, KX_INK_SRCCOPY, 0x336699},
        {"far above and left", {-32768, -32768, 100, 100}, all, KX_INK_SRCCOPY, 0x336699},
        {"outside the clip", {0, 0, 3, 12}, inner, KX_INK_SRCCOPY, 0x336699},
        {"a colour with a high byte is drawn opaque", {2, 2, 6, 6}, all, KX_INK_SRCCOPY, 0x80336699},
        {"an ink the pen copies (srcXor)", {2, 2, 6, 6}, inner, KX_INK_SRCXOR, 0x336699},
        {"addPin adds", {2, 2, 6, 6}, inner, KX_INK_ADDPIN, 0x203040},
        {"addPin one pixel wide", {14, 0, 1, 12}, all, KX_INK_ADDPIN, 0x203040},
    };
    for (const Case &c : cases) {
        Canvas cv(W, H);
        cv.paint(BASE);
        cv.dc->setclip(c.clip);
        cv.dc->setfunction(c.ink);
        cv.dc->setforeground(rgb(c.colour));
        cv.dc->fillrect(c.rect);
        // addPin on BASE: 0x10 + 0x20, 0x20 + 0x30, 0xF0 + 0x40 pinned.
        uint32_t drawn = c.ink == KX_INK_ADDPIN ? 0xFF3050FFu : 0xFF000000u | (c.colour & 0xFFFFFF);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                bool in = x >= c.rect.x && x < c.rect.x + c.rect.width && y >= c.rect.y &&
                          y < c.rect.y + c.rect.height && x >= c.clip.x && x < c.clip.x + c.clip.width &&
                          y >= c.clip.y && y < c.clip.y + c.clip.height;
                ASSERT_EQ(cv.at(x, y), in ? drawn : BASE) << c.name << " at " << x << "," << y;
            }
    }
}
