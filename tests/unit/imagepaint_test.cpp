// The paint tools on an open 10 x 10 white image at 10, 20: strokes, erasing, the bucket and the
// rubber-band shapes, with the pen red, the brush blue; what was painted is kept through
// recompression and copies.

#include "error.h"
#include "execpoint.h"
#include "image.h"
#include "pixmap.h"
#include "scriptcontext.h"
#include "stack.h"
#include "undolist.h"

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
        // The grid is on at start; the shape tests place pixels exactly.
        KXgrid = false;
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
        KXgrid = true;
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

TEST_F(Paint, NewStoredDataReplaceThePaintedPicture)
{
    // Pixels painted and not yet stored must not be stored over data set afterwards.
    drag(T_PENCIL, 2, 2, 2, 2);
    ASSERT_EQ(at(2, 2), RED);
    KXPixels p;
    p.width = 10;
    p.height = 10;
    p.pixels.assign(100, WHITE);
    p.pixels[0] = BLACK;
    image.storepixels(p, KXCompression());
    EXPECT_EQ(at(2, 2), WHITE);
    EXPECT_EQ(at(0, 0), BLACK);
    // Painting goes on over the new picture.
    drag(T_PENCIL, 4, 4, 4, 4);
    EXPECT_EQ(at(4, 4), RED);
    EXPECT_EQ(at(0, 0), BLACK);
    EXPECT_EQ(at(2, 2), WHITE);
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

TEST_F(Paint, BucketRegionsOfOpaqueAndTransparentPixelsAndErasing)
{
    // Left half opaque (black or white), right half transparent; transparent pixels keep the
    // value 0, black's.
    struct Case {
        uint32_t left;
        int x, y;
        bool erase;
        int64_t leftafter, rightafter;
    } cases[] = {
        // An opaque black pixel: the transparent pixels keep its value, so they join its
        // region and become opaque.
        {BLACK, 0, 0, false, BLUE, BLUE},
        // An opaque white pixel: its region stops at the transparent half.
        {WHITE, 0, 0, false, BLUE, -1},
        // A transparent pixel: the transparent area, not the black pixels of the same value.
        {BLACK, 9, 9, false, BLACK, BLUE},
        {WHITE, 9, 0, false, WHITE, BLUE},
        // Erasing (the right button), the region becomes transparent.
        {WHITE, 0, 0, true, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.x << "," << c.y << " " << c.erase);
        TearDown();
        SetUp();
        KXPixels p;
        p.width = 10;
        p.height = 10;
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++) {
                p.pixels.push_back(x < 5 ? c.left : 0);
                p.mask.push_back(x < 5 ? 1 : 0);
            }
        image.close();
        image.storepixels(p, KXCompression());
        image.open();
        ASSERT_EQ(at(7, 2), -1);
        ASSERT_EQ(image.openedpixels()->pixels[7] & 0xFFFFFF, 0u);
        ASSERT_TRUE(image.startdraw(T_BUCKET, int16_t(10 + c.x), int16_t(20 + c.y), c.erase));
        EXPECT_EQ(at(2, 7), c.leftafter);
        EXPECT_EQ(at(7, 2), c.rightafter);
        EXPECT_EQ(at(9, 9), c.rightafter);
    }
}

TEST_F(Paint, AReplayedDragKeepsEveryShapeOnTheWay)
{
    // The drag command replays a gesture with no snapshot at the press: the rectangle drawn at
    // each step stays. A gesture of the mouse keeps only the last one.
    settings.linesize = 1;
    for (bool replayed : {false, true}) {
        SCOPED_TRACE(replayed);
        TearDown();
        SetUp();
        settings.linesize = 1;
        KXdragging = replayed;
        ASSERT_TRUE(image.startdraw(T_RECTANGLE, 10, 20, false));
        image.continuedraw(19, 29);
        image.continuedraw(14, 24);
        image.enddraw(14, 24);
        KXdragging = false;
        EXPECT_EQ(at(4, 2), RED);
        EXPECT_EQ(at(9, 5), replayed ? RED : WHITE);
    }
    // An erasing line is not drawn again where it is released: it stays where the last move
    // drew it.
    TearDown();
    SetUp();
    ASSERT_TRUE(image.startdraw(T_LINE, 10, 20, true));
    image.continuedraw(19, 20);
    image.enddraw(10, 29);
    EXPECT_EQ(at(5, 0), -1);
    EXPECT_EQ(at(0, 5), WHITE);
}

TEST_F(Paint, WideLinesAreCentredWithSquareOrRoundEndsAndDashes)
{
    auto row = [&](int y) {
        std::string r;
        for (int x = 0; x < 10; x++)
            r += at(x, y) == RED ? 'R' : at(x, y) == WHITE ? '.' : '?';
        return r;
    };
    // Line size 3: the pen covers a row above and below the path, and a column beyond each end.
    settings.linesize = 3;
    drag(T_LINE, 2, 5, 7, 5);
    EXPECT_EQ(row(3), "..........");
    EXPECT_EQ(row(4), ".RRRRRRRR.");
    EXPECT_EQ(row(6), ".RRRRRRRR.");
    EXPECT_EQ(row(7), "..........");
    // A dot of line size 4: square ends fill the square, round ends leave its corners.
    for (bool round : {false, true}) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        settings.linesize = 4;
        settings.roundends = round;
        drag(T_LINE, 5, 5, 5, 5);
        EXPECT_EQ(row(2), "..........");
        EXPECT_EQ(row(3), round ? "....RR...." : "...RRRR...");
        EXPECT_EQ(row(4), "...RRRR...");
        EXPECT_EQ(row(6), round ? "....RR...." : "...RRRR...");
        EXPECT_EQ(row(7), "..........");
    }
    // Dashes of 2 on, 2 off along the line.
    TearDown();
    SetUp();
    settings.dashes = {2, 2};
    drag(T_LINE, 0, 5, 9, 5);
    EXPECT_EQ(row(5), "RR..RR..RR");
    // A rectangle's outline of line size 3 is centred on the box's edge pixels: one column
    // outside the box, one inside.
    TearDown();
    SetUp();
    settings.linesize = 3;
    drag(T_RECTANGLE, 2, 2, 7, 7);
    EXPECT_EQ(row(4), ".RRR..RRR.");
    EXPECT_EQ(row(1), ".RRRRRRRR.");
    EXPECT_EQ(row(0), "..........");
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
    // The triangle 0,0 / 9,0 / 0,9: filled with the brush, edges with the pen. The fill closes
    // the outline; the stroked line stays open, so the closing edge 0,9 to 0,0 shows the fill.
    settings.filled = true;
    ASSERT_TRUE(image.startdraw(T_POLYGON, 10, 20, false));
    image.addvertex(19, 20);
    image.addvertex(10, 29);
    image.enddraw(10, 29);
    EXPECT_EQ(at(0, 0), RED);
    EXPECT_EQ(at(9, 0), RED);
    EXPECT_EQ(at(5, 4), RED);
    EXPECT_EQ(at(0, 5), BLUE);
    EXPECT_EQ(at(2, 2), BLUE);
    EXPECT_EQ(at(8, 8), WHITE);

    // An oval in the whole picture: the middle filled, the corners untouched; the edge takes
    // the pen only with a line size, else the fill reaches it.
    for (uint16_t linesize : {0, 1}) {
        SCOPED_TRACE(linesize);
        TearDown();
        SetUp();
        settings.filled = true;
        settings.linesize = linesize;
        drag(T_OVAL, 0, 0, 9, 9);
        EXPECT_EQ(at(5, 5), BLUE);
        EXPECT_EQ(at(0, 5), linesize == 0 ? BLUE : RED);
        EXPECT_EQ(at(0, 0), WHITE);
        EXPECT_EQ(at(9, 9), WHITE);
    }
    // Unfilled with line size 0, nothing at all.
    TearDown();
    SetUp();
    drag(T_OVAL, 0, 0, 9, 9);
    EXPECT_EQ(at(0, 5), WHITE);
    EXPECT_EQ(at(5, 5), WHITE);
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

TEST_F(Paint, ShiftAndCenteredShapeTheRubberBand)
{
    settings.linesize = 1;
    // A line towards 9,5 (29 degrees, length 10.3) turns to 22.5 degrees with 16 slices and
    // ends at the truncated 9,3.
    KXmodifierstate = 1;
    drag(T_LINE, 0, 0, 9, 5);
    EXPECT_EQ(at(9, 3), RED);
    EXPECT_EQ(at(9, 5), WHITE);
    // A rectangle dragged 7 wide and 3 high becomes the 3 x 3 square from the press.
    TearDown();
    SetUp();
    settings.linesize = 1;
    KXmodifierstate = 1;
    drag(T_RECTANGLE, 1, 1, 8, 4);
    EXPECT_EQ(at(4, 4), RED);
    EXPECT_EQ(at(4, 1), RED);
    EXPECT_EQ(at(8, 4), WHITE);
    EXPECT_EQ(at(5, 1), WHITE);
    KXmodifierstate = 0;
    // Centered: dragged from 5,5 to 8,7 the rectangle spans 2,3 to 8,7.
    TearDown();
    SetUp();
    settings.linesize = 1;
    settings.centered = true;
    drag(T_RECTANGLE, 5, 5, 8, 7);
    EXPECT_EQ(at(2, 3), RED);
    EXPECT_EQ(at(8, 7), RED);
    EXPECT_EQ(at(1, 3), WHITE);
    EXPECT_EQ(at(5, 5), WHITE);
    // With the grid of 4 the press 11,21 and the mouse 16,26 (window) snap to 12,20 and 16,28.
    TearDown();
    SetUp();
    settings.linesize = 1;
    KXgrid = true;
    KXgridsize = 4;
    drag(T_RECTANGLE, 1, 1, 6, 6);
    EXPECT_EQ(at(2, 0), RED);
    EXPECT_EQ(at(6, 8), RED);
    EXPECT_EQ(at(1, 1), WHITE);
}

TEST_F(Paint, RegularPolygonCornersFromTheCentre)
{
    // Four sides about 5,5 with the first corner at the mouse 9,5: the others at quarter turns.
    settings.linesize = 1;
    drag(T_REGULAR_POLYGON, 5, 5, 9, 5);
    for (auto c : {std::pair<int, int>{9, 5}, {5, 9}, {1, 5}, {5, 1}, {7, 3}})
        EXPECT_EQ(at(c.first, c.second), RED) << c.first << "," << c.second;
    EXPECT_EQ(at(5, 5), WHITE);
    EXPECT_EQ(at(9, 9), WHITE);
    // Filled with line size 0: the brush inside, no outline.
    TearDown();
    SetUp();
    settings.filled = true;
    drag(T_REGULAR_POLYGON, 5, 5, 9, 5);
    EXPECT_EQ(at(5, 5), BLUE);
    EXPECT_EQ(at(9, 9), WHITE);
    // Unfilled with line size 0 draws nothing.
    TearDown();
    SetUp();
    drag(T_REGULAR_POLYGON, 5, 5, 9, 5);
    EXPECT_EQ(at(9, 5), WHITE);
    EXPECT_EQ(at(5, 1), WHITE);
}

TEST_F(Paint, RoundedRectangleFollowsTheQuarterArc)
{
    // Radius 15 in a 10 x 10 box is held to 4: the top edge runs 4..5 at y 0, and the arc's
    // widest step (sin 81 degrees) keeps the sides at x 1 and 8.
    KXU_init(); // makes the quarter arc
    settings.linesize = 1;
    drag(T_ROUND_RECT, 0, 0, 9, 9);
    EXPECT_EQ(at(4, 0), RED);
    EXPECT_EQ(at(5, 0), RED);
    EXPECT_EQ(at(1, 5), RED);
    EXPECT_EQ(at(8, 4), RED);
    EXPECT_EQ(at(0, 5), WHITE);
    EXPECT_EQ(at(0, 0), WHITE);
    EXPECT_EQ(at(5, 5), WHITE);
}

TEST_F(Paint, CurveFollowsTheMouseAndFillsClosed)
{
    // The curve 1,1 -> 8,1 -> 8,8: the segments in the pen; filled, the closed outline is filled
    // but the line from 8,8 back to 1,1 is not stroked.
    settings.filled = true;
    ASSERT_TRUE(image.startdraw(T_CURVE, 11, 21, false));
    image.continuedraw(18, 21);
    EXPECT_EQ(at(5, 1), RED);
    image.continuedraw(18, 28);
    image.enddraw(18, 28);
    EXPECT_EQ(at(8, 5), RED);
    EXPECT_EQ(at(6, 3), BLUE);
    EXPECT_EQ(at(2, 6), WHITE);
    EXPECT_NE(at(4, 4), RED);
}

TEST_F(Paint, APolygonEndsOnItsFirstVertexTheOtherButtonOrADoubleClick)
{
    // Vertices 0,0 / 9,0 / 9,9 clicked with the left button in the polygon tool, then the
    // ending. Filled, the fill is always closed through the vertices; the stroked outline has
    // the closing edge 9,9 to 0,0 only when the first vertex is clicked again.
    enum Ending { FIRST_VERTEX, OTHER_BUTTON, DOUBLE_CLICK };
    struct Case {
        Ending ending;
        bool filled;
        bool closed;    // 5,5 on the closing edge is stroked
        int64_t inside; // 7,3 inside the triangle
        int64_t below;  // 2,8 below the closing edge, outside the triangle
    } cases[] = {
        {FIRST_VERTEX, false, true, WHITE, WHITE},
        {FIRST_VERTEX, true, true, BLUE, WHITE},
        {DOUBLE_CLICK, false, false, WHITE, WHITE},
        {DOUBLE_CLICK, true, false, BLUE, WHITE},
        // The right button ends at 0,9: the rubber edge from 9,9 stays in the picture but adds
        // no vertex, so the fill does not reach below the diagonal.
        {OTHER_BUTTON, true, false, BLUE, WHITE},
    };
    KXcurtool = T_POLYGON;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.ending) << " " << c.filled);
        TearDown();
        SetUp();
        settings.filled = c.filled;
        auto move = [&](int x, int y) { image.mfocus(int16_t(10 + x), int16_t(20 + y)); };
        move(0, 0);
        ASSERT_TRUE(image.mdown(1));
        image.mup(1);
        ASSERT_TRUE(image.paintingpolygon());
        move(9, 0);
        image.mdown(1);
        image.mup(1);
        move(9, 9);
        image.mdown(1);
        image.mup(1);
        ASSERT_TRUE(image.paintingpolygon());
        switch (c.ending) {
        case FIRST_VERTEX:
            move(0, 0);
            image.mdown(1);
            image.mup(1);
            break;
        case OTHER_BUTTON:
            move(0, 9);
            image.mdown(3);
            image.mup(3);
            EXPECT_EQ(at(0, 9), RED); // the end of the rubber edge
            break;
        case DOUBLE_CLICK:
            // The first click of the double click made the vertex 9,9; the second is taken.
            EXPECT_TRUE(image.doubledown(1));
            EXPECT_TRUE(image.doubleup(1));
            break;
        }
        EXPECT_FALSE(image.paintingpolygon());
        EXPECT_EQ(at(4, 0), RED);
        EXPECT_EQ(at(9, 4), RED);
        EXPECT_EQ(at(5, 5) == RED, c.closed);
        EXPECT_EQ(at(7, 3), c.inside);
        EXPECT_EQ(at(2, 8), c.below);
        EXPECT_EQ(at(0, 5), WHITE); // never an edge from 0,9 to 0,0
    }
    KXcurtool = T_BROWSE;
}

TEST_F(Paint, AnErasingPolygonTakesVerticesFromTheRightButton)
{
    // Started with the right button the polygon erases: the right button adds vertices, the
    // left one ends it.
    KXcurtool = T_POLYGON;
    image.mfocus(11, 21);
    image.mdown(3);
    image.mup(3);
    image.mfocus(18, 21);
    image.mdown(3);
    image.mup(3);
    EXPECT_TRUE(image.paintingpolygon());
    EXPECT_FALSE(image.doubledown(1)); // not the button that paints
    image.mfocus(18, 28);
    image.mdown(1);
    EXPECT_FALSE(image.paintingpolygon());
    EXPECT_EQ(at(5, 1), -1);
    EXPECT_EQ(at(8, 5), -1); // the rubber edge to where the left button ended it
    EXPECT_EQ(at(5, 5), WHITE);
    KXcurtool = T_BROWSE;
}

TEST_F(Paint, OvalArcKeepsToItsAngles)
{
    // A quarter from 0 to 90 degrees (counter-clockwise from three o'clock): the top right.
    settings.filled = true;
    settings.arcangle = 90;
    drag(T_OVAL, 0, 0, 9, 9);
    EXPECT_EQ(at(7, 2), BLUE);
    EXPECT_EQ(at(2, 2), WHITE);
    EXPECT_EQ(at(7, 7), WHITE);
    EXPECT_EQ(at(2, 7), WHITE);
}

TEST_F(Paint, UndoSwapsThePictureOfThePress)
{
    KXundos = new KXUndolist;
    drag(T_PENCIL, 1, 1, 3, 1);
    EXPECT_EQ(at(2, 1), RED);
    ASSERT_TRUE(KXundos->undo());
    EXPECT_EQ(at(2, 1), WHITE);
    // Undoing again puts the stroke back.
    ASSERT_TRUE(KXundos->undo());
    EXPECT_EQ(at(2, 1), RED);
    // A new action keeps its own press: undo then drops only the new stroke.
    drag(T_PENCIL, 1, 5, 3, 5);
    ASSERT_TRUE(KXundos->undo());
    EXPECT_EQ(at(2, 5), WHITE);
    EXPECT_EQ(at(2, 1), RED);
    delete KXundos;
    KXundos = nullptr;
}

// Sets a property of the image from a text and gives the status.
Exec_stat setimage(KXImage &image, Properties which, const std::string &value)
{
    KXExecPoint ep;
    ep.copysvalue(value.data(), uint32_t(value.size()));
    return image.setprop(0, which, ep, KXString("", 0), KXString("", 0), false);
}

std::string colours(KXImage &image)
{
    KXExecPoint ep;
    EXPECT_EQ(image.getprop(0, P_COLORS, ep, KXString("", 0), false), ES_NORMAL);
    return std::string(ep.getsvalue().getstring(), ep.getsvalue().getlength());
}

TEST_F(Paint, ARefusedColourLeavesThePaintedImageAsItWas)
{
    // The white picture has one colour; the red stroke is painted, not yet stored.
    drag(T_PENCIL, 1, 1, 1, 1);
    struct Case {
        Properties which;
        const char *value;
    } cases[] = {
        {P_FOREGROUNDCOLOR, "no such colour"},
        {P_FOREGROUNDCOLOR, "1,2"},
        {P_COLORS, "no such colour"},
        // A bad line past the stored picture's one colour, where painting adds the second.
        {P_COLORS, "255,255,255\nno such colour"},
        {P_FOREGROUNDPIXEL, "red"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(setimage(image, c.which, c.value), ES_ERROR);
        if (KXeerror != nullptr)
            KXeerror->clear();
        // The table is the stored picture's, the painted pixels are shown and still to be stored.
        EXPECT_EQ(colours(image), "255,255,255");
        EXPECT_EQ(at(1, 1), RED);
        EXPECT_EQ(at(2, 1), WHITE);
    }
    EXPECT_TRUE(image.recompress());
}

TEST_F(Paint, ColourEntriesAreThoseOfThePaintedPictureOnceStored)
{
    // The painted pixels are stored before a colour is set, and the entry is looked for in the
    // table they make (its colours in the order the rows first show them).
    struct Case {
        const char *what;
        uint32_t ground, odd; // the picture, and its pixel at 1, 1
        Properties which;
        const char *value;
        const char *table;
        int64_t shown; // at 1, 1 afterwards
    } cases[] = {
        // White, then painted red at 1, 1: the red entry painting added takes the colour.
        {"grown by a colour", WHITE, WHITE, P_BACKGROUNDCOLOR, "0,0,255", "255,255,255\n0,0,255", BLUE},
        // Red with one white pixel painted red: the second entry is gone and nothing is set.
        {"shortened colour", RED, WHITE, P_BACKGROUNDCOLOR, "0,0,255", "255,0,0", RED},
        {"shortened pixel", RED, WHITE, P_BACKGROUNDPIXEL, "255", "255,0,0", RED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KXPixels p;
        p.width = 10;
        p.height = 10;
        p.pixels.assign(100, c.ground);
        p.pixels[11] = c.odd;
        image.storepixels(p, KXCompression());
        drag(T_PENCIL, 1, 1, 1, 1);
        EXPECT_EQ(setimage(image, c.which, c.value), ES_NORMAL);
        EXPECT_EQ(colours(image), c.table);
        EXPECT_EQ(at(1, 1), c.shown);
        EXPECT_EQ(at(0, 0), c.ground);
    }
}

TEST(PaintTools, OnlyThePaintToolsPaint)
{
    for (Tool t : {T_BRUSH, T_BUCKET, T_CURVE, T_ERASER, T_LINE, T_OVAL, T_PENCIL, T_POLYGON, T_RECTANGLE,
                   T_REGULAR_POLYGON, T_ROUND_RECT, T_SPRAY})
        EXPECT_TRUE(KXImage::ispainttool(t)) << t;
    for (Tool t : {T_BROWSE, T_POINTER, T_SELECT, T_TEXT, T_LASSO, T_DROPPER, T_BUTTON})
        EXPECT_FALSE(KXImage::ispainttool(t)) << t;
    // A closed image has nothing to paint into.
    KXImage closed;
    EXPECT_FALSE(closed.startdraw(T_PENCIL, 0, 0, false));
}

} // namespace

// ---- brush shapes and patterns ------------------------------------------------------------------

namespace
{

// A one-pixel shape (hot spot on it) for the brush, so that a stroke shows the points stamped.
struct Brushes : Paint {
    void SetUp() override
    {
        Paint::SetUp();
        KXImage::brush.width = KXImage::brush.height = KXImage::brush.bytesperrow = 1;
        KXImage::brush.bits.assign(1, 0x80);
        KXImage::brush.hotx = KXImage::brush.hoty = 1;
    }
    void TearDown() override
    {
        KXImage::resetbrushes();
        Paint::TearDown();
    }
};

TEST_F(Brushes, AStrokeStampsTheWalkFromItsLeftEnd)
{
    // Dragged from the right-bottom end to the left-top one; the walk runs from the left end.
    struct {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> stamped;
    } cases[] = {
        {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}}, // shallow: dx + 1 stamps
        {2, 5, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}}, // steep: dy + 1 stamps
        {0, 4, 4, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},         // left end at the bottom
        {3, 3, 3, 3, {{3, 3}}},                                         // no motion: one stamp
    };
    for (const auto &c : cases) {
        image.close();
        SetUp();
        drag(T_BRUSH, c.x0, c.y0, c.x1, c.y1);
        int painted = 0;
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++)
                painted += at(x, y) == BLUE;
        EXPECT_EQ(size_t(painted), c.stamped.size()) << c.x0 << "," << c.y0;
        for (const auto &p : c.stamped)
            EXPECT_EQ(at(p.first, p.second), BLUE) << p.first << "," << p.second;
    }
}

TEST(BrushShape, PutBrushLandsTheHotSpotAndCutsAtTheEdges)
{
    // A 3 x 2 shape with the middle of its top row clear, hot spot 2, 2 (its bottom middle).
    KXBrushShape shape;
    shape.width = 3;
    shape.height = 2;
    shape.bytesperrow = 1;
    shape.bits = {0xA0, 0xE0};
    shape.hotx = 2;
    shape.hoty = 2;
    struct {
        int x, y;
        std::vector<std::string> rows; // a 10 x 3 bitmap, '#' set
    } cases[] = {
        {4, 1, {"...#.#....", "...###....", ".........."}},
        {0, 1, {".#........", "##........", ".........."}},  // cut at the left
        {9, 0, {"........##", "..........", ".........."}},  // cut at the right and the top
        {5, 3, {"..........", "..........", "....#.#..."}},  // only the top row remains
        {20, 1, {"..........", "..........", ".........."}}, // nothing remains
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bitmap(2 * 3, 0);
        KXImage::put_brush(bitmap.data(), 2, c.x, c.y, 10, 3, shape);
        for (int y = 0; y < 3; y++) {
            std::string row;
            for (int x = 0; x < 10; x++)
                row += (bitmap[size_t(y) * 2 + size_t(x >> 3)] & (0x80 >> (x & 7))) ? '#' : '.';
            EXPECT_EQ(row, c.rows[size_t(y)]) << c.x << "," << c.y;
        }
        // Nothing is written past the width: the second byte's unused bits stay clear.
        for (int y = 0; y < 3; y++)
            EXPECT_EQ(bitmap[size_t(y) * 2 + 1] & 0x3F, 0) << c.x << "," << c.y;
    }
}

TEST_F(Brushes, AnImagesOpaquePixelsAndHotSpotMakeTheShape)
{
    // A 3 x 2 picture with a transparent pixel at 1, 0 and hot spot 2, 1.
    KXImage source;
    KXPixels p;
    p.width = 3;
    p.height = 2;
    p.pixels.assign(6, BLACK);
    p.mask = {1, 0, 1, 1, 1, 1};
    source.storepixels(p, KXCompression());
    source.sethotspot(2, 1);
    source.createbrush(P_ERASER);
    EXPECT_EQ(KXImage::eraser.width, 3);
    EXPECT_EQ(KXImage::eraser.height, 2);
    // The eraser stamped at 5, 5: the shape's pixel 1, 0 lands there.
    drag(T_ERASER, 5, 5, 5, 5);
    const int64_t expected[3][4] = {
        {WHITE, WHITE, WHITE, WHITE}, // row 4
        {-1, WHITE, -1, WHITE},       // row 5: the shape's top row, its hole at 5
        {-1, -1, -1, WHITE},          // row 6
    };
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(at(4 + x, 4 + y), expected[y][x]) << 4 + x << "," << 4 + y;
    // An image without pixels makes an empty shape, which stamps nothing.
    KXImage empty;
    empty.createbrush(P_SPRAY);
    EXPECT_EQ(KXImage::spray.width, 0);
    drag(T_SPRAY, 1, 1, 1, 1);
    EXPECT_EQ(at(1, 1), WHITE);
}

// A 2 x 2 pattern: red, green over blue, black.
struct Patterns : Paint {
    KXSurface *tile = nullptr;
    void SetUp() override
    {
        Paint::SetUp();
        tile = KXG_surface_create(2, 2);
        tile->row(0)[0] = 0xFFFF0000;
        tile->row(0)[1] = 0xFF00FF00;
        tile->row(1)[0] = 0xFF0000FF;
        tile->row(1)[1] = 0xFF000000;
    }
    void TearDown() override
    {
        KXG_surface_destroy(tile);
        Paint::TearDown();
    }
    uint32_t tiled(int x, int y) { return tile->row(uint32_t(y % 2))[x % 2] & 0xFFFFFF; }
};

TEST_F(Patterns, FillsAndLinesTileTheirPatternFromThePicturesCorner)
{
    // The brush pattern fills the rectangle, the pen pattern draws its outline, each tiled from
    // the picture's top-left, not from the shape's.
    settings.filled = true;
    settings.linesize = 1;
    settings.brushpattern = tile;
    settings.penpattern = tile;
    drag(T_RECTANGLE, 1, 1, 5, 4);
    for (int y = 1; y <= 4; y++)
        for (int x = 1; x <= 5; x++)
            EXPECT_EQ(at(x, y), tiled(x, y)) << x << "," << y;
    EXPECT_EQ(at(0, 0), WHITE);

    // The bucket fills the white region with the brush pattern, whatever its colours.
    settings.penpattern = nullptr;
    ASSERT_TRUE(image.startdraw(T_BUCKET, 10 + 8, 20 + 8, false));
    EXPECT_EQ(at(8, 8), tiled(8, 8));
    EXPECT_EQ(at(0, 0), tiled(0, 0));
    EXPECT_EQ(at(9, 9), tiled(9, 9));

    // The pencil keeps the pen colour.
    drag(T_PENCIL, 7, 2, 7, 2);
    EXPECT_EQ(at(7, 2), RED);
}

} // namespace
