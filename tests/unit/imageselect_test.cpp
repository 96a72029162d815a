// The paint selection on an open 10 x 10 white image at 10, 20 with a red pixel at 3, 3: making
// it with the select tool, dragging (moving or copying) its pixels, flipping, rotating, deleting
// and pasting, and the block copy of alpha values.

#include "image.h"
#include "keywords.h"
#include "pngjpeg.h"
#include "scriptcontext.h"
#include "sharedstring.h"
#include "stack.h"
#include "transferdata.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

const uint32_t WHITE = 0xFFFFFF, RED = 0xFF0000, GREEN = 0x00FF00;

// A picture w x h of one colour, with the listed pixels set to other colours.
KXPixels picture(uint16_t w, uint16_t h, uint32_t colour)
{
    KXPixels p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * h, colour);
    return p;
}

struct Select : ::testing::Test {
    KXImage image;
    void SetUp() override
    {
        KXmodifierstate = 0;
        KXcurtool = T_SELECT;
        KXgrid = false; // on at start: the tests place the selection exactly
        KXPixels p = picture(10, 10, WHITE);
        p.pixels[3 * 10 + 3] = RED;
        image.storepixels(p, KXCompression());
        image.setrect({10, 20, 10, 10});
        image.open();
    }
    void TearDown() override
    {
        image.close();
        KXmodifierstate = 0;
        KXcurtool = T_BROWSE;
        KXgrid = true;
    }
    // The colour at x, y of the picture (with a floating selection laid in), or -1 where it is
    // transparent.
    int64_t at(int x, int y)
    {
        const KXPixels *o = image.openedpixels();
        EXPECT_NE(o, nullptr);
        KXPixels p = *o;
        image.withselection(p);
        size_t i = size_t(y) * p.width + size_t(x);
        return p.opaque(i) ? int64_t(p.pixels[i] & 0xFFFFFF) : -1;
    }
    // A press at x0, y0 and a release at x1, y1 in the select tool (image coordinates).
    void drag(int x0, int y0, int x1, int y1)
    {
        ASSERT_TRUE(image.startdraw(T_SELECT, int16_t(10 + x0), int16_t(20 + y0), false));
        image.continuedraw(int16_t(10 + x1), int16_t(20 + y1));
        image.enddraw(int16_t(10 + x1), int16_t(20 + y1));
    }
};

TEST_F(Select, ASelectionNeedsMoreThanTwoPixelsEachWay)
{
    struct Case {
        int x1, y1;
        bool kept;
    } cases[] = {
        {2, 2, false}, // a click
        {4, 4, true},  // 3 x 3
        {4, 3, false}, // 3 x 2
        {3, 4, false}, // 2 x 3
        {8, 6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1);
        drag(2, 2, c.x1, c.y1);
        EXPECT_EQ(image.hasselection(), c.kept);
        EXPECT_EQ(KXactiveimage == &image, c.kept);
        if (c.kept) {
            KXRectangle r = KXImage::getselrect();
            EXPECT_EQ(r.x, 2);
            EXPECT_EQ(r.y, 2);
            EXPECT_EQ(r.width, c.x1 - 1);
            EXPECT_EQ(r.height, c.y1 - 1);
            image.endsel();
        }
    }
    // The rubber band stays inside the control.
    drag(5, 5, 30, 40);
    KXRectangle r = KXImage::getselrect();
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 5);
    image.endsel();
}

TEST_F(Select, DraggingMovesOrWithTheCommandKeyCopies)
{
    // The selection 2,2 to 4,4 dragged by 3,3: the red pixel goes to 6,6 and leaves a hole.
    drag(2, 2, 4, 4);
    drag(3, 3, 6, 6);
    EXPECT_TRUE(image.hasselection());
    EXPECT_EQ(at(6, 6), RED);
    EXPECT_EQ(at(3, 3), -1);
    EXPECT_EQ(at(2, 2), -1);
    image.endsel();
    EXPECT_FALSE(image.hasselection());
    EXPECT_EQ(at(6, 6), RED);
    EXPECT_EQ(at(5, 5), WHITE);
    EXPECT_EQ(at(3, 3), -1);

    // With the command key the pixels stay where they were as well.
    TearDown();
    SetUp();
    drag(2, 2, 4, 4);
    KXmodifierstate = 2;
    drag(3, 3, 6, 6);
    EXPECT_EQ(at(6, 6), RED);
    EXPECT_EQ(at(3, 3), RED);
    // A second command-drag of the floating pixels leaves a copy where it starts.
    drag(6, 6, 6, 1);
    KXmodifierstate = 0;
    image.endsel();
    EXPECT_EQ(at(3, 3), RED);
    EXPECT_EQ(at(6, 6), RED);
    EXPECT_EQ(at(6, 1), RED);
}

TEST_F(Select, ADraggedSelectionStaysInsideTheImage)
{
    drag(2, 2, 4, 4);
    drag(3, 3, 30, 30);
    KXRectangle r = KXImage::getselrect();
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.y, 7);
    EXPECT_EQ(at(8, 8), RED);
    image.endsel();
}

TEST_F(Select, APressOutsideEndsTheSelection)
{
    drag(2, 2, 4, 4);
    drag(3, 3, 6, 6);
    // The press outside lays the floating pixels in, then starts a new rubber band.
    drag(0, 9, 0, 9);
    EXPECT_FALSE(image.hasselection());
    EXPECT_EQ(KXactiveimage, nullptr);
    EXPECT_EQ(at(6, 6), RED);
}

TEST_F(Select, FlipMirrorsOnlyTheSelectedPixels)
{
    // Not floating: the pixels inside 2,2 to 5,5 turn left to right about that box.
    drag(2, 2, 5, 5);
    image.flipsel(true);
    EXPECT_EQ(at(3, 3), WHITE);
    EXPECT_EQ(at(4, 3), RED);
    image.flipsel(false);
    EXPECT_EQ(at(4, 4), RED);
    image.endsel();
    EXPECT_EQ(at(4, 4), RED);
    EXPECT_EQ(at(0, 0), WHITE);

    // Floating: the lifted pixels are mirrored where they float.
    TearDown();
    SetUp();
    drag(2, 2, 5, 5);
    drag(3, 3, 4, 3); // lifted and moved right by one: 3,2 to 6,5, the red pixel at 4,3
    EXPECT_EQ(at(4, 3), RED);
    image.flipsel(true);
    EXPECT_EQ(at(5, 3), RED);
    EXPECT_EQ(at(4, 3), WHITE);
    image.flipsel(false);
    EXPECT_EQ(at(5, 4), RED);
    image.endsel();
    EXPECT_EQ(at(5, 4), RED);
    EXPECT_EQ(at(2, 3), -1); // the hole the lift left uncovered
}

TEST_F(Select, DeleteAndCutOutClearTheSelection)
{
    drag(2, 2, 4, 4);
    image.delimage();
    EXPECT_EQ(at(3, 3), -1);
    EXPECT_EQ(at(4, 4), -1);
    EXPECT_EQ(at(5, 5), WHITE);
    image.endsel();
    // A floating selection loses its pixels; the hole stays behind.
    TearDown();
    SetUp();
    drag(2, 2, 4, 4);
    drag(3, 3, 6, 6);
    image.delimage();
    image.endsel();
    EXPECT_EQ(at(6, 6), WHITE);
    EXPECT_EQ(at(3, 3), -1);
}

// Copying with a selection puts only the selected pixels on the clipboard, as PNG.
TEST_F(Select, CopyingASelectionCopiesOnlyItsPixelsAsPNG)
{
    KXUIDC *oldscreen = KXscreen;
    KXTransferData *oldclipboard = KXclipboarddata;
    KXUIDC screen;
    KXscreen = &screen;
    KXClipboardData clipboard;
    KXclipboarddata = &clipboard;
    drag(2, 2, 4, 4);
    image.copyimage();
    image.endsel();
    KXSharedString *data = clipboard.Fetch(TRANSFER_TYPE_IMAGE);
    KXclipboarddata = oldclipboard;
    KXscreen = oldscreen;
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(KXFormatImageIsPNG(data));
    KXDecodedPicture p;
    bool decoded =
        KXPNG_decode(reinterpret_cast<const uint8_t *>(data->GetBytes()), data->GetLength(), 1.7, p);
    data->Release();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 3);
    // The red pixel at 3, 3 of the image is the middle one; the others are white.
    std::vector<uint32_t> rgb;
    for (size_t i = 0; i < 9; i++) {
        if (p.indices.empty()) {
            rgb.push_back(p.pixels[i] & 0xFFFFFF);
        } else {
            const KXColor &c = p.colors[p.indices[i]];
            rgb.push_back(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8));
        }
    }
    std::vector<uint32_t> expected(9, WHITE);
    expected[4] = RED;
    EXPECT_EQ(rgb, expected);
}

TEST_F(Select, PastedPixelsAreOpaqueKeepTheirAlphaAndCentre)
{
    // A 4 x 2 green source with a hole in its mask and half alpha in one pixel.
    KXPixels src = picture(4, 2, GREEN);
    src.mask.assign(8, 1);
    src.mask[0] = 0;
    src.alpha.assign(8, 255);
    src.alpha[5] = 128;
    KXImage source;
    KXCompression png;
    png.format = 7;
    source.storepixels(src, png);
    image.pasteimage(&source);
    EXPECT_TRUE(image.hasselection());
    EXPECT_EQ(KXcurtool, T_SELECT);
    // Centred on the image: 3,4 to 6,5. The masked pixel comes in opaque.
    KXRectangle r = KXImage::getselrect();
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 4);
    image.endsel();
    const KXPixels *o = image.openedpixels();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(at(4, 4), GREEN);
    EXPECT_EQ(at(7, 4), WHITE);
    // The half-transparent pixel blends over the white.
    ASSERT_FALSE(o->alpha.empty());
    uint32_t blended = o->pixels[5 * 10 + 4] & 0xFFFFFF;
    EXPECT_NEAR(double((blended >> 16) & 0xFF), 127, 2);
    EXPECT_EQ((blended >> 8) & 0xFF, 0xFFu);

    // With a selection active the paste centres on it: on 0,0 to 5,5 the source lies at 1,2.
    TearDown();
    SetUp();
    drag(0, 0, 5, 5);
    image.pasteimage(&source);
    r = KXImage::getselrect();
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 2);
    image.endsel();
}

TEST_F(Select, RotationOfALockedImageKeepsItsSize)
{
    image.setflag(true, F_LOCK_LOCATION);
    drag(2, 2, 4, 4);
    image.rotatesel(90);
    EXPECT_EQ(image.getrect().width, 10);
    EXPECT_EQ(image.getrect().height, 10);
    // A quarter turn counter-clockwise of 2,2..4,4 moves 3,3's neighbourhood about its middle:
    // the middle pixel stays.
    EXPECT_EQ(at(3, 3), RED);
    image.endsel();
}

TEST_F(Select, RotationIsSmoothedUnlessTheResizeQualityIsPlain)
{
    // Red on the left half, green on the right: a selection across the border turned by 30
    // degrees blends the two colours along it when smoothed, and keeps only the picture's own
    // colours with the plain quality.
    struct Case {
        uint8_t quality;
        bool blends;
    } cases[] = {{0, false}, {1, true}, {2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.quality));
        TearDown();
        SetUp();
        KXPixels p = picture(10, 10, GREEN);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 5; x++)
                p.pixels[size_t(y) * 10 + size_t(x)] = RED;
        image.storepixels(p, KXCompression());
        image.setresizequality(c.quality);
        image.setflag(true, F_LOCK_LOCATION);
        drag(2, 2, 8, 8);
        image.rotatesel(30);
        // The rotated corners are transparent and the image may be trimmed to its opaque
        // pixels: the picture's own size is walked.
        const KXPixels *turned = image.openedpixels();
        ASSERT_NE(turned, nullptr);
        int mixed = 0, opaque = 0;
        for (int y = 0; y < turned->height; y++)
            for (int x = 0; x < turned->width; x++) {
                const int64_t v = at(x, y);
                if (v < 0)
                    continue;
                opaque++;
                if ((v & 0xFF0000) != 0 && (v & 0x00FF00) != 0)
                    mixed++;
            }
        EXPECT_GT(opaque, 40);
        EXPECT_EQ(mixed > 0, c.blends) << mixed;
        image.endsel();
    }
}

TEST_F(Select, RotatingTheWholeImageGrowsTheControlAboutItsCentre)
{
    image.selimage();
    EXPECT_EQ(KXcurtool, T_SELECT);
    image.rotatesel(45);
    // The 10 x 10 picture turned by 45 degrees needs about 14 x 14, about the same centre, then
    // is trimmed to its opaque pixels.
    KXRectangle c = image.getrect();
    EXPECT_GT(c.width, 12);
    EXPECT_LT(c.width, 16);
    EXPECT_NEAR(c.x + c.width / 2.0, 15, 1.0);
    EXPECT_NEAR(c.y + c.height / 2.0, 25, 1.0);
    // The corners of the grown control are transparent, its middle is not.
    int64_t corner = at(0, 0);
    EXPECT_EQ(corner, -1);
    EXPECT_NE(at(c.width / 2, c.height / 2), -1);
    image.endsel();
}

TEST(SelectAlpha, CopyAlphaSectionCutsToBothBitmaps)
{
    const uint8_t src[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // 3 x 3
    struct Case {
        int sx, sy, w, h, dx, dy;
        uint8_t want[4]; // the 2 x 2 destination, 0 where untouched
    } cases[] = {
        {0, 0, 2, 2, 0, 0, {1, 2, 4, 5}},  {1, 1, 5, 5, 0, 0, {5, 6, 8, 9}}, // cut to the source
        {0, 0, 3, 3, 1, 1, {0, 0, 0, 1}},                                    // cut to the destination
        {3, 0, 1, 1, 0, 0, {0, 0, 0, 0}},                                    // the source corner lies outside
        {0, 0, 1, 1, 2, 0, {0, 0, 0, 0}}, // the destination corner lies outside
        {-1, 0, 1, 1, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        uint8_t dst[4] = {0, 0, 0, 0};
        KXImage::copyalphasection(src, 3, 3, dst, 2, 2, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(dst[i], c.want[i]) << c.sx << "," << c.sy << " at " << i;
    }
}

} // namespace
