// An image drawn into a small memory context: its pixels at the control's place, nothing where
// its mask is clear, its alpha and its blend level composited over what was there.

#include "image.h"
#include "offscreen.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct Canvas {
    std::unique_ptr<KXQuickDrawContext> dc;
    explicit Canvas(uint32_t w, uint32_t h)
    {
        dc.reset(KXQuickDrawContext::create_with_parameters(w, h, false, false, KXG_defaultcolors()));
        KXColor white{0xFFFFFFFF, 65535, 65535, 65535, 7};
        dc->setclip({0, 0, uint16_t(w), uint16_t(h)});
        dc->setfunction(3);
        dc->setopacity(255);
        dc->setforeground(white);
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        dc->fillrect({0, 0, uint16_t(w), uint16_t(h)});
    }
    uint32_t at(int x, int y)
    {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] & 0x00FFFFFF;
        dc->unlock(b);
        return v;
    }
};

// A 2 x 2 image at 1,1: red, blue / green, a hole.
void makeimage(KXImage &image, bool withalpha)
{
    KXPixels p;
    p.width = 2;
    p.height = 2;
    p.pixels = {0xFF0000, 0x0000FF, 0x00FF00, 0x000000};
    p.mask = {1, 1, 1, 0};
    if (withalpha)
        p.alpha = {255, 128, 255, 0};
    image.storepixels(p, KXCompression());
    image.setrect({1, 1, 2, 2});
}

TEST(ImageDraw, PixelsGoToTheControlsPlaceThroughTheMask)
{
    KXImage image;
    makeimage(image, false);
    Canvas canvas(4, 4);
    KXRectangle all = image.getrect();
    canvas.dc->setclip(all);
    image.draw(canvas.dc.get(), all, false);
    EXPECT_EQ(canvas.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(canvas.at(1, 1), 0xFF0000u);
    EXPECT_EQ(canvas.at(2, 1), 0x0000FFu);
    EXPECT_EQ(canvas.at(1, 2), 0x00FF00u);
    EXPECT_EQ(canvas.at(2, 2), 0xFFFFFFu); // the hole
    EXPECT_EQ(canvas.at(3, 3), 0xFFFFFFu);
}

TEST(ImageDraw, AlphaAndBlendLevelComposite)
{
    // Alpha 128 of blue over white: about half of each.
    KXImage image;
    makeimage(image, true);
    Canvas canvas(4, 4);
    KXRectangle all = image.getrect();
    canvas.dc->setclip(all);
    image.draw(canvas.dc.get(), all, false);
    uint32_t v = canvas.at(2, 1);
    EXPECT_NEAR(int(v >> 16), 127, 2);
    EXPECT_EQ(v & 0xFF, 0xFFu);
    EXPECT_EQ(canvas.at(1, 1), 0xFF0000u);

    // Only the dirty part is drawn.
    Canvas part(4, 4);
    KXRectangle one{1, 2, 1, 1};
    part.dc->setclip(one);
    image.draw(part.dc.get(), one, false);
    EXPECT_EQ(part.at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(part.at(1, 2), 0x00FF00u);
}

} // namespace

// An open image keeps its picture between draws and makes it again when what it shows changes:
// new stored data, a new size, a new resize quality; the last closing drops it.
TEST(ImageDraw, AnOpenImageKeepsItsPictureUntilItChanges)
{
    KXImage image;
    makeimage(image, false);
    image.open();
    const KXPixels *first = image.openedpixels();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(image.openedpixels(), first); // kept: nothing decoded again
    Canvas canvas(4, 4);
    KXRectangle all = image.getrect();
    canvas.dc->setclip({0, 0, 4, 4});
    image.draw(canvas.dc.get(), all, false);
    EXPECT_EQ(image.openedpixels(), first);
    EXPECT_EQ(canvas.at(1, 1), 0xFF0000u);

    // New stored data: a 2 x 2 of green everywhere.
    KXPixels p;
    p.width = 2;
    p.height = 2;
    p.pixels.assign(4, 0x00FF00);
    image.storepixels(p, KXCompression());
    image.draw(canvas.dc.get(), all, false);
    EXPECT_EQ(canvas.at(1, 1), 0x00FF00u);
    EXPECT_EQ(canvas.at(2, 2), 0x00FF00u);

    // A larger control: the picture is scaled to it.
    image.setrect({0, 0, 4, 4});
    const KXPixels *scaled = image.openedpixels();
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width, 4);
    EXPECT_EQ(scaled->pixels.size(), 16u);
    image.setresizequality(2);
    ASSERT_NE(image.openedpixels(), nullptr);
    EXPECT_EQ(image.openedpixels()->pixels[15] & 0xFFFFFF, 0x00FF00u);

    // Read through getpixels, the kept picture is the same as a fresh decoding.
    KXPixels kept;
    ASSERT_TRUE(image.getpixels(kept));
    image.close();
    KXPixels fresh;
    ASSERT_TRUE(image.getpixels(fresh));
    EXPECT_EQ(kept.pixels, fresh.pixels);
    EXPECT_EQ(kept.mask, fresh.mask);
}
