// The paint tools on an open 10 x 10 white image at 10, 20: strokes, erasing, the bucket and the
// rubber-band shapes, with the pen red, the brush blue; what was painted is kept through
// recompression and copies.

#include "image.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

KXPaintSettings settings;

void testsettings(KXPaintSettings &s)
{
    s = settings;
}

const uint32_t WHITE = 0xFFFFFF, RED = 0xFF0000, BLUE = 0x0000FF, BLACK = 0x000000;

struct Paint : ::testing::Test {
    KXImage image;
    void SetUp() override
    {
        settings = KXPaintSettings();
        settings.pen = RED;
        settings.brush = BLUE;
        KXI_paintsettings = testsettings;
        KXPixels p;
        p.width = 10;
        p.height = 10;
        p.pixels.assign(100, WHITE);
        image.storepixels(p, KXCompression());
        image.setrect({10, 20, 10, 10});
        image.open();
    }
    void TearDown() override
    {
        image.close();
        KXI_paintsettings = nullptr;
    }
    // The colour at x, y of the picture, or -1 where it is transparent.
    int64_t at(int x, int y)
    {
        KXPixels p;
        EXPECT_TRUE(image.getpixels(p));
        size_t i = size_t(y) * p.width + size_t(x);
        return p.opaque(i) ? int64_t(p.pixels[i] & 0xFFFFFF) : -1;
    }
    void drag(Tool tool, int x0, int y0, int x1, int y1, bool erase = false)
    {
        ASSERT_TRUE(image.startdraw(tool, int16_t(10 + x0), int16_t(20 + y0), erase));
        image.continuedraw(int16_t(10 + x1), int16_t(20 + y1));
        image.enddraw(int16_t(10 + x1), int16_t(20 + y1));
    }
};

TEST_F(Paint, PencilStrokesAndErasing)
{
    drag(T_PENCIL, 2, 2, 5, 2);
    EXPECT_EQ(at(2, 2), RED);
    EXPECT_EQ(at(5, 2), RED);
    EXPECT_EQ(at(6, 2), WHITE);
    EXPECT_EQ(at(2, 3), WHITE);

    // The right button erases: the pixels become transparent.
    drag(T_PENCIL, 2, 2, 3, 2, true);
    EXPECT_EQ(at(2, 2), -1);
    EXPECT_EQ(at(3, 2), -1);
    EXPECT_EQ(at(4, 2), RED);

    // The eraser clears 16 x 16 pixels about the point: here the whole picture.
    drag(T_ERASER, 5, 5, 5, 5);
    EXPECT_EQ(at(0, 0), -1);
    EXPECT_EQ(at(9, 9), -1);
}

TEST_F(Paint, BucketFillsTheRegionOfThePixelsColour)
{
    // Right half black: the bucket on the left fills only the white half.
    KXPixels p;
    p.width = 10;
    p.height = 10;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            p.pixels.push_back(x < 5 ? WHITE : BLACK);
    image.close();
    image.storepixels(p, KXCompression());
    image.open();
    ASSERT_TRUE(image.startdraw(T_BUCKET, 11, 21, false));
    EXPECT_EQ(at(0, 0), BLUE);
    EXPECT_EQ(at(4, 9), BLUE);
    EXPECT_EQ(at(5, 0), BLACK);
    EXPECT_EQ(at(9, 9), BLACK);
    // A fill of the colour the region has already changes nothing (and ends).
    ASSERT_TRUE(image.startdraw(T_BUCKET, 11, 21, false));
    EXPECT_EQ(at(0, 0), BLUE);
}

TEST_F(Paint, ShapesFollowTheMouseAndStayWhereReleased)
{
    // A line dragged first to the right, then released on the diagonal: only the diagonal stays.
    ASSERT_TRUE(image.startdraw(T_LINE, 10, 20, false));
    image.continuedraw(19, 20);
    EXPECT_EQ(at(5, 0), RED);
    image.continuedraw(19, 29);
    image.enddraw(19, 29);
    EXPECT_EQ(at(5, 0), WHITE);
    EXPECT_EQ(at(0, 0), RED);
    EXPECT_EQ(at(5, 5), RED);
    EXPECT_EQ(at(9, 9), RED);
    EXPECT_EQ(at(1, 0), WHITE);
}

TEST_F(Paint, RectanglesByLineSizeAndFilled)
{
    struct Case {
        uint16_t linesize;
        bool filled;
        int64_t edge, inside;
    } cases[] = {
        {1, false, RED, WHITE},   // the outline only
        {0, true, BLUE, BLUE},    // line size 0: no outline, the fill to the edge
        {1, true, RED, BLUE},     // both
        {0, false, WHITE, WHITE}, // nothing at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.linesize << " " << c.filled);
        TearDown();
        SetUp();
        settings.linesize = c.linesize;
        settings.filled = c.filled;
        drag(T_RECTANGLE, 2, 2, 6, 5);
        EXPECT_EQ(at(2, 2), c.edge);
        EXPECT_EQ(at(6, 5), c.edge);
        EXPECT_EQ(at(4, 2), c.edge);
        EXPECT_EQ(at(4, 3), c.inside);
        EXPECT_EQ(at(7, 5), WHITE);
        EXPECT_EQ(at(2, 6), WHITE);
    }
}

TEST_F(Paint, FilledPolygonAndOval)
{
    // The triangle 0,0 / 9,0 / 0,9: filled with the brush, edges with the pen.
    settings.filled = true;
    ASSERT_TRUE(image.startdraw(T_POLYGON, 10, 20, false));
    image.addvertex(19, 20);
    image.enddraw(10, 29);
    EXPECT_EQ(at(0, 0), RED);
    EXPECT_EQ(at(9, 0), RED);
    EXPECT_EQ(at(0, 5), RED);
    EXPECT_EQ(at(2, 2), BLUE);
    EXPECT_EQ(at(8, 8), WHITE);

    // An oval in the whole picture: the middle filled, the corners untouched.
    TearDown();
    SetUp();
    settings.filled = true;
    drag(T_OVAL, 0, 0, 9, 9);
    EXPECT_EQ(at(5, 5), BLUE);
    EXPECT_EQ(at(0, 5), RED);
    EXPECT_EQ(at(0, 0), WHITE);
    EXPECT_EQ(at(9, 9), WHITE);
}

TEST_F(Paint, PaintedPixelsAreKeptThroughRecompressionAndCopies)
{
    drag(T_PENCIL, 1, 1, 1, 1);
    std::unique_ptr<KXImage> copy(static_cast<KXImage *>(image.clone()));
    KXPixels p;
    ASSERT_TRUE(copy->getpixels(p));
    EXPECT_EQ(p.pixels[11] & 0xFFFFFF, RED);
    EXPECT_EQ(p.pixels[12] & 0xFFFFFF, WHITE);
    EXPECT_EQ(copy->getrect().x, 10);
    // Closed and opened again, the image shows what was painted.
    image.close();
    image.open();
    EXPECT_EQ(at(1, 1), RED);
    EXPECT_FALSE(image.recompress()); // nothing painted since
}

TEST(PaintTools, OnlyThePaintToolsPaint)
{
    for (Tool t : {T_BRUSH, T_BUCKET, T_ERASER, T_LINE, T_OVAL, T_PENCIL, T_POLYGON, T_RECTANGLE, T_SPRAY})
        EXPECT_TRUE(KXImage::ispainttool(t)) << t;
    for (Tool t : {T_BROWSE, T_POINTER, T_SELECT, T_TEXT, T_LASSO, T_DROPPER, T_BUTTON})
        EXPECT_FALSE(KXImage::ispainttool(t)) << t;
    // A closed image has nothing to paint into.
    KXImage closed;
    EXPECT_FALSE(closed.startdraw(T_PENCIL, 0, 0, false));
}

} // namespace
