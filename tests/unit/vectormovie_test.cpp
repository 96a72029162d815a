// Vector movies: blobs built here byte by byte, their frames chosen and drawn into the movie's
// pixmap (checked at a few pixels), blobs that lie about their counts refused untouched, and a
// graphic of the vector-movie style showing its frame at its corner.
#include "support/objecttree.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "execpoint.h"
#include "graphic.h"
#include "offscreen.h"
#include "path.h"
#include "pixmap.h"
#include "uidc.h"
#include "vectormovie.h"

namespace
{

const uint32_t CLEAR = 0, RED = 0xFFFF0000, BLUE = 0xFF0000FF;

// A movie's tables, written out big-endian in their order.
struct Blob {
    uint16_t width = 16, height = 16;
    std::vector<uint16_t> frames;
    struct Item {
        uint16_t path, transform, fill, stroke;
    };
    std::vector<std::vector<Item>> lists;
    std::vector<uint32_t> colours; // 0xRRGGBB
    struct Stroke {
        uint32_t rgb;
        uint16_t width;
    };
    std::vector<Stroke> strokes;
    std::vector<std::vector<int32_t>> transforms; // a, b, c, d, tx, ty
    struct Path {
        std::vector<uint8_t> commands;
        std::vector<int16_t> points; // x, y pairs
    };
    std::vector<Path> paths;

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> b;
        auto u16 = [&](uint32_t v) {
            b.push_back(uint8_t(v >> 8));
            b.push_back(uint8_t(v));
        };
        auto u32 = [&](uint32_t v) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        };
        u16(width), u16(height), u16(0), u16(uint32_t(frames.size())), u16(uint32_t(lists.size()));
        u16(uint32_t(colours.size())), u16(uint32_t(strokes.size())), u16(uint32_t(transforms.size()));
        u16(uint32_t(paths.size())), u16(0);
        for (uint16_t f : frames)
            u16(f);
        for (const auto &l : lists) {
            u16(uint32_t(l.size())), u16(0);
            for (const Item &i : l)
                u16(i.path), u16(i.transform), u16(i.fill), u16(i.stroke);
        }
        for (uint32_t c : colours)
            u32(c << 8);
        for (const Stroke &s : strokes)
            u32(s.rgb << 8), u16(s.width), u16(0);
        for (const auto &t : transforms)
            for (int32_t v : t)
                u32(uint32_t(v));
        for (const Path &p : paths) {
            u16(uint32_t(p.commands.size())), u16(uint32_t(p.points.size() / 2));
            b.insert(b.end(), p.commands.begin(), p.commands.end());
            if (p.commands.size() & 1)
                b.push_back(0);
            for (int16_t v : p.points)
                u16(uint16_t(v));
        }
        return b;
    }
};

// A closed square of pixels x0..x1 x y0..y1 (path units are 1/256 pixel).
Blob::Path square(int x0, int y0, int x1, int y1)
{
    return {{KX_PATH_MOVE, KX_PATH_LINE, KX_PATH_LINE, KX_PATH_LINE, KX_PATH_CLOSE, KX_PATH_END},
            {int16_t(x0 * 256), int16_t(y0 * 256), int16_t(x1 * 256), int16_t(y0 * 256), int16_t(x1 * 256),
             int16_t(y1 * 256), int16_t(x0 * 256), int16_t(y1 * 256)}};
}

// Frames 1 and 3 show a red square at 2..6, frame 2 a blue one at 8..12 (list 2), and frame 4
// names no list.
Blob sample()
{
    Blob b;
    b.frames = {1, 2, 1, 0};
    b.lists = {{{1, 0, 1, 0}}, {{2, 0, 2, 0}}};
    b.colours = {0xFF0000, 0x0000FF};
    b.paths = {square(2, 2, 6, 6), square(8, 8, 12, 12)};
    return b;
}

KXVectorMovie *movie(const Blob &b)
{
    std::vector<uint8_t> bytes = b.bytes();
    uint8_t *copy = new uint8_t[bytes.size()];
    memcpy(copy, bytes.data(), bytes.size());
    return new KXVectorMovie(copy, uint32_t(bytes.size()));
}

uint32_t pixel(drawable *d, int x, int y)
{
    KXSurface *s = KXG_pixmap_surface(d);
    return s->row(uint32_t(y))[x];
}

class VectorMovie : public ::testing::Test
{
  protected:
    void SetUp() override { KXscreen = KXU_newnouidevice(); }
    void TearDown() override
    {
        delete KXscreen;
        KXscreen = KXU_idledevice();
    }
};

TEST_F(VectorMovie, FramesAreCountedFromOneAndLimited)
{
    std::unique_ptr<KXVectorMovie> m(movie(sample()));
    EXPECT_FALSE(m->isopened());
    EXPECT_EQ(m->getframecount(), 4u);
    EXPECT_TRUE(m->isopened());
    EXPECT_EQ(m->getcurrentframe(), 0u); // a fresh movie shows its first frame
    const struct {
        uint32_t asked, shown;
    } cases[] = {{0, 0}, {1, 0}, {3, 2}, {9, 3}, {uint32_t(-5), 0}, {2, 1}};
    for (const auto &c : cases) {
        m->setcurrentframe(c.asked);
        EXPECT_EQ(m->getcurrentframe(), c.shown) << c.asked;
    }
    const KXRectangle &v = m->getviewport();
    EXPECT_EQ(v.width, 16);
    EXPECT_EQ(v.height, 16);
}

TEST_F(VectorMovie, EachFrameShowsItsDisplayList)
{
    std::unique_ptr<KXVectorMovie> m(movie(sample()));
    m->open();
    drawable *d = m->getpixmap();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pixel(d, 4, 4), RED);
    EXPECT_EQ(pixel(d, 10, 10), CLEAR);
    EXPECT_EQ(pixel(d, 1, 1), CLEAR);
    m->setcurrentframe(2);
    d = m->getpixmap();
    EXPECT_EQ(pixel(d, 4, 4), CLEAR);
    EXPECT_EQ(pixel(d, 10, 10), BLUE);
    // A frame naming no list is transparent all over.
    m->setcurrentframe(4);
    d = m->getpixmap();
    EXPECT_EQ(pixel(d, 4, 4), CLEAR);
    EXPECT_EQ(pixel(d, 10, 10), CLEAR);
}

TEST_F(VectorMovie, SameDisplayListIsNotDrawnAgain)
{
    std::unique_ptr<KXVectorMovie> m(movie(sample()));
    m->open();
    drawable *d = m->getpixmap();
    // A mark the movie would wipe if it drew the frame again.
    KXG_pixmap_surface(d)->row(0)[0] = 0x12345678;
    m->setcurrentframe(3); // the same list as frame 1
    EXPECT_EQ(pixel(m->getpixmap(), 0, 0), 0x12345678u);
    m->setcurrentframe(2);
    EXPECT_EQ(pixel(m->getpixmap(), 0, 0), CLEAR);
}

TEST_F(VectorMovie, PartlyCoveredPixelsArePremultiplied)
{
    Blob b;
    b.frames = {1};
    b.lists = {{{1, 0, 1, 0}}};
    b.colours = {0xFF0000};
    // A square from 2.5 to 6.5: the pixels of its left column are half covered.
    b.paths = {{{KX_PATH_MOVE, KX_PATH_LINE, KX_PATH_LINE, KX_PATH_LINE, KX_PATH_CLOSE, KX_PATH_END},
                {640, 640, 1664, 640, 1664, 1664, 640, 1664}}};
    std::unique_ptr<KXVectorMovie> m(movie(b));
    m->open();
    uint32_t p = pixel(m->getpixmap(), 2, 4);
    uint32_t alpha = p >> 24, red = (p >> 16) & 0xFF;
    EXPECT_GT(alpha, 100u);
    EXPECT_LT(alpha, 156u);
    EXPECT_EQ(red, alpha);
    EXPECT_EQ(p & 0xFFFF, 0u);
    EXPECT_EQ(pixel(m->getpixmap(), 4, 4), RED);
}

TEST_F(VectorMovie, FillThenStrokeTransformAndWidth)
{
    Blob b;
    b.frames = {1, 2};
    // List 1: the square filled blue and stroked red one pixel wide on top. List 2: the same
    // path doubled and moved one pixel right, filled blue.
    b.lists = {{{1, 0, 1, 1}}, {{1, 1, 1, 0}}};
    b.colours = {0x0000FF};
    b.strokes = {{0xFF0000, 256}};
    b.transforms = {{131072, 0, 0, 131072, 256, 0}};
    b.paths = {square(2, 2, 6, 6)};
    std::unique_ptr<KXVectorMovie> m(movie(b));
    m->open();
    drawable *d = m->getpixmap();
    // The stroke lies half a pixel either side of x = 2: pixels 1 and 2 are half red.
    uint32_t edge = pixel(d, 2, 4);
    EXPECT_GT((edge >> 16) & 0xFF, 100u);
    EXPECT_LT(edge & 0xFF, 156u); // the blue below is partly covered by red
    EXPECT_EQ(pixel(d, 4, 4), BLUE);
    EXPECT_EQ(pixel(d, 0, 4), CLEAR);
    EXPECT_EQ(pixel(d, 8, 4), CLEAR);
    m->setcurrentframe(2);
    d = m->getpixmap();
    // Doubled: 4..12, then one pixel right: 5..13.
    EXPECT_EQ(pixel(d, 5, 5), BLUE);
    EXPECT_EQ(pixel(d, 12, 11), BLUE);
    EXPECT_EQ(pixel(d, 4, 8), CLEAR);
    EXPECT_EQ(pixel(d, 13, 8), CLEAR);
}

TEST_F(VectorMovie, BlobsThatLieAreRefusedUntouched)
{
    // Each case spoils the tables before they are written, or the bytes after.
    struct Case {
        const char *name;
        void (*tables)(Blob &b);
        void (*bytes)(std::vector<uint8_t> &bytes);
    };
    const Case cases[] = {
        {"item-path-beyond-count", [](Blob &b) { b.lists[0][0].path = 3; }, nullptr},
        {"item-path-zero", [](Blob &b) { b.lists[0][0].path = 0; }, nullptr},
        {"item-colour-beyond-count", [](Blob &b) { b.lists[1][0].fill = 3; }, nullptr},
        {"item-transform-beyond-count", [](Blob &b) { b.lists[1][0].transform = 1; }, nullptr},
        {"item-stroke-beyond-count", [](Blob &b) { b.lists[1][0].stroke = 1; }, nullptr},
        {"frame-beyond-lists", [](Blob &b) { b.frames[1] = 3; }, nullptr},
        {"no-end-command", [](Blob &b) { b.paths[0].commands.back() = KX_PATH_CLOSE; }, nullptr},
        {"more-points-than-held",
         [](Blob &b) { b.paths[1].commands.insert(b.paths[1].commands.begin(), KX_PATH_LINE); }, nullptr},
        {"unknown-command", [](Blob &b) { b.paths[0].commands[1] = 9; }, nullptr},
        {"last-path-past-end", nullptr, [](std::vector<uint8_t> &v) { v.resize(v.size() - 2); }},
        {"header-cut", nullptr, [](std::vector<uint8_t> &v) { v.resize(19); }},
        {"frame-count-lies", nullptr, [](std::vector<uint8_t> &v) { v[6] = 0x7F; }},
        {"path-count-lies", nullptr, [](std::vector<uint8_t> &v) { v[17] = 3; }},
    };
    for (const Case &c : cases) {
        Blob b = sample();
        if (c.tables != nullptr)
            c.tables(b);
        std::vector<uint8_t> bytes = b.bytes();
        if (c.bytes != nullptr)
            c.bytes(bytes);
        uint8_t *copy = new uint8_t[bytes.size()];
        memcpy(copy, bytes.data(), bytes.size());
        KXVectorMovie m(copy, uint32_t(bytes.size()));
        EXPECT_EQ(m.getframecount(), 0u) << c.name;
        EXPECT_FALSE(m.isopened()) << c.name;
        EXPECT_EQ(m.getpixmap(), nullptr) << c.name;
        m.setcurrentframe(2);
        EXPECT_EQ(m.getcurrentframe(), 0u) << c.name;
        EXPECT_EQ(memcmp(copy, bytes.data(), bytes.size()), 0) << c.name;
    }
    // The unspoilt sample opens, so every refusal above is the spoiling's.
    std::unique_ptr<KXVectorMovie> m(movie(sample()));
    EXPECT_EQ(m->getframecount(), 4u);
}

TEST_F(VectorMovie, ReopenedMovieIsNotConvertedTwice)
{
    std::unique_ptr<KXVectorMovie> m(movie(sample()));
    m->open();
    m->close();
    EXPECT_FALSE(m->isopened());
    EXPECT_EQ(m->getframecount(), 4u);
    m->setcurrentframe(2);
    EXPECT_EQ(pixel(m->getpixmap(), 10, 10), BLUE);
}

class VectorMovieGraphic : public kxtest::CardWorld
{
  protected:
    static void set(KXGraphic *g, Properties which, const std::string &value)
    {
        KXExecPoint ep;
        ep.copysvalue(value.data(), uint32_t(value.size()));
        ASSERT_EQ(g->setprop(0, which, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL) << which;
    }
    static std::string get(KXGraphic *g, Properties which)
    {
        KXExecPoint ep;
        EXPECT_EQ(g->getprop(0, which, ep, KXString("", 0), false), ES_NORMAL);
        KXString s = ep.getsvalue();
        return std::string(s.getstring() != nullptr ? s.getstring() : "", s.getlength());
    }
};

TEST_F(VectorMovieGraphic, ShowsItsFrameAtItsCorner)
{
    KXGraphic *g = new KXGraphic;
    stack->appendcontrol(g);
    card->newcontrol(g, false);
    set(g, P_STYLE, "vectormovie");
    g->setrect({10, 20, 30, 30});
    EXPECT_EQ(get(g, P_FRAMECOUNT), "0"); // no movie yet
    std::vector<uint8_t> bytes = sample().bytes();
    set(g, P_TEXT, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(get(g, P_FRAMECOUNT), "4");
    set(g, P_CURRENTFRAME, "2");
    ASSERT_NE(g->getmovie(), nullptr);
    EXPECT_EQ(g->getmovie()->getcurrentframe(), 1u);

    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(48, 48, false, false, KXG_defaultcolors()));
    g->draw(dc.get(), g->getrect(), false);
    KXBitmap *b = dc->lock();
    auto at = [&](int x, int y) {
        return reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
    };
    EXPECT_EQ(at(10 + 10, 20 + 10) & 0xFFFFFF, 0x0000FFu); // the blue square of frame 2
    EXPECT_NE(at(10 + 4, 20 + 4) & 0xFFFFFF, 0xFF0000u);   // not frame 1's red one
    dc->unlock(b);

    // A copy shares the movie; the original may go first.
    std::unique_ptr<KXGraphic> copy(static_cast<KXGraphic *>(g->clone()));
    EXPECT_EQ(copy->getmovie(), g->getmovie());
    EXPECT_EQ(get(copy.get(), P_FRAMECOUNT), "4");

    // A blob that lies shows nothing and counts no frames.
    bytes[17] = 9;
    set(g, P_TEXT, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(get(g, P_FRAMECOUNT), "0");
    EXPECT_EQ(get(copy.get(), P_FRAMECOUNT), "4");
}

} // namespace
