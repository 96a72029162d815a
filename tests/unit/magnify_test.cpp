// The magnifier: a "Magnify" palette holding a magnifier control shows the enlarged view of a
// part of an image (8 view pixels an image pixel at start), its frame animates on the image, and
// the view's mouse events paint the image pixel under them.

#include "support/objecttree.h"

#include "context.h"
#include "globalsettings.h"
#include "image.h"
#include "magnify.h"
#include "messagenames.h"
#include "offscreen.h"
#include "raster.h"
#include "scriptcontext.h"
#include "stack.h"
#include "uidc.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace
{

const uint32_t WHITE = 0xFFFFFF, RED = 0xFF0000;

KXPaintSettings settings;
void testsettings(KXPaintSettings &s)
{
    s = settings;
}

// A magnifier control that records the parts of its view asked to be drawn again.
struct RecordingMagnify : KXMagnify {
    std::vector<KXRectangle> redraws;
    void redrawme(const KXRectangle &r, bool force) override
    {
        redraws.push_back(r);
        KXMagnify::redrawme(r, force);
    }
};

class Magnify : public CardWorld
{
  protected:
    KXStack *palette = nullptr;
    RecordingMagnify *magnifier = nullptr;

    void SetUp() override
    {
        CardWorld::SetUp();
        KXgrid = false;
        KXmodifierstate = 0;
        settings = KXPaintSettings();
        settings.pen = RED;
        KXI_paintsettings = testsettings;
        stack->setrect({0, 0, 300, 300});
        palette = newstack("Magnify");
        KXCard *c = newcard(palette, "view");
        palette->setcard(c);
        magnifier = new RecordingMagnify;
        magnifier->setrect({0, 0, 1000, 1000});
        palette->appendcontrol(magnifier);
        c->newcontrol(magnifier, false);
        stack->open();
    }

    void TearDown() override
    {
        if (KXmagimage != nullptr)
            KXmagimage->endmag(true);
        KXI_paintsettings = nullptr;
        KXmodifierstate = 0;
        KXgrid = true;
        CardWorld::TearDown();
    }

    // A white w x h image at x, y on the card, open.
    KXImage *image(int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        KXImage *i = new KXImage;
        KXPixels p;
        p.width = w;
        p.height = h;
        p.pixels.assign(size_t(w) * h, WHITE);
        i->storepixels(p, KXCompression());
        i->setrect({x, y, w, h});
        i->setid(stack->newid());
        stack->appendcontrol(i);
        card->newcontrol(i, false);
        i->open();
        return i;
    }

    int64_t at(KXImage *i, int x, int y)
    {
        KXPixels p;
        EXPECT_TRUE(i->getpixels(p));
        size_t n = size_t(y) * p.width + size_t(x);
        return p.opaque(n) ? int64_t(p.pixels[n] & 0xFFFFFF) : -1;
    }

    std::string prop(KXObject *o, Properties which)
    {
        KXExecPoint ep(o);
        EXPECT_EQ(o->getprop(0, which, ep, KXString(), false), ES_NORMAL);
        ep.tos();
        return ep.getsvalue().tostd();
    }
};

// The pixels drawn into a memory context, 0x00RRGGBB.
struct Drawn {
    KXContext *context;
    uint16_t width, height;
    Drawn(uint16_t w, uint16_t h)
        : context(KXscreen->creatememorycontext(w, h, true, true)), width(w), height(h)
    {
    }
    ~Drawn() { KXscreen->freecontext(context); }
    uint32_t at(int x, int y)
    {
        KXBitmap *b = context->lock();
        uint32_t v = reinterpret_cast<const uint32_t *>(b->data + size_t(b->bytes_per_line) * size_t(y))[x];
        context->unlock(b);
        return v & 0xFFFFFF;
    }
};

TEST_F(Magnify, ThePaletteTakesTheImagesSizeByTheMagnification)
{
    // A 20 by 100 image: 160 and 800 at most, 20 x 32 image pixels shown at first.
    KXImage *tall = image(10, 10, 20, 100);
    tall->startmag(10, 50);
    ASSERT_EQ(KXmagimage, tall);
    EXPECT_TRUE(tall->ismagnified());
    EXPECT_EQ(prop(palette, P_MAXWIDTH), "160");
    EXPECT_EQ(prop(palette, P_MAXHEIGHT), "800");
    EXPECT_EQ(prop(palette, P_WIDTH), "160");
    EXPECT_EQ(prop(palette, P_HEIGHT), "256");
    EXPECT_EQ(prop(tall, P_MAGNIFY), "true");
    EXPECT_NE(palette->getopened(), 0);
    EXPECT_EQ(KXmagnifier, magnifier);
    EXPECT_EQ(KXImage::magrect.width, 20);
    EXPECT_EQ(KXImage::magrect.height, 32);
    EXPECT_EQ(KXImage::magrect.y, 50 - 16);

    // Ending it closes the palette.
    tall->endmag(true);
    EXPECT_FALSE(tall->ismagnified());
    EXPECT_EQ(KXmagimage, nullptr);
    EXPECT_EQ(palette->getopened(), 0);
    EXPECT_EQ(KXmagnifier, nullptr);
}

TEST_F(Magnify, ThePartStaysInsideTheVisibleImage)
{
    // A point near the right and bottom edges: the part moves left and up into the image; one
    // near the left edge moves right.
    KXImage *wide = image(10, 10, 100, 100);
    struct {
        int16_t x, y, partx, party;
    } cases[] = {{98, 97, 100 - 32, 100 - 32}, {2, 50, 0, 50 - 16}, {50, 50, 50 - 16, 50 - 16}};
    for (const auto &c : cases) {
        wide->startmag(c.x, c.y);
        EXPECT_EQ(KXImage::magrect.x, c.partx) << c.x << "," << c.y;
        EXPECT_EQ(KXImage::magrect.y, c.party) << c.x << "," << c.y;
        EXPECT_EQ(KXImage::magrect.width, 32);
    }
}

TEST_F(Magnify, WithoutAMagnifyStackNothingHappens)
{
    palette->setname_cstring("Elsewhere");
    KXImage *i = image(10, 10, 20, 20);
    i->startmag(5, 5);
    EXPECT_FALSE(i->ismagnified());
    EXPECT_EQ(KXmagimage, nullptr);
    EXPECT_EQ(prop(i, P_MAGNIFY), "false");
}

TEST_F(Magnify, AClickInTheViewPaintsThePixelUnderIt)
{
    KXImage *i = image(10, 10, 40, 40);
    i->startmag(20, 20);
    const KXRectangle part = KXImage::magrect;
    KXcurtool = T_PENCIL;
    // (17, 9) in the view is image pixel (2, 1) of the part.
    ASSERT_TRUE(magnifier->mfocus(17, 9));
    ASSERT_TRUE(magnifier->mdown(1));
    EXPECT_TRUE(magnifier->mup(1));
    EXPECT_EQ(at(i, part.x + 2, part.y + 1), RED);
    EXPECT_EQ(at(i, part.x + 3, part.y + 1), WHITE);

    // The view shows the pixel as an 8 x 8 square.
    Drawn view(256, 256);
    magnifier->draw(view.context, {0, 0, 256, 256}, false);
    EXPECT_EQ(view.at(16, 8), RED);
    EXPECT_EQ(view.at(23, 15), RED);
    EXPECT_EQ(view.at(24, 8), WHITE);
    EXPECT_EQ(view.at(16, 16), WHITE);

    // The command key ends the magnifier from the view.
    KXmodifierstate = 2;
    EXPECT_FALSE(magnifier->mdown(1));
    EXPECT_FALSE(i->ismagnified());
}

TEST_F(Magnify, TheCommandKeyWithAStrokeToolTogglesInsteadOfPainting)
{
    KXImage *i = image(10, 10, 40, 40);
    KXmodifierstate = 2;
    for (Tool t : {T_PENCIL, T_BRUSH, T_ERASER, T_SPRAY}) {
        ASSERT_TRUE(i->startdraw(t, 30, 30, false)) << KXtoolnames[t];
        i->enddraw(30, 30);
        EXPECT_TRUE(i->ismagnified()) << KXtoolnames[t];
        EXPECT_EQ(at(i, 20, 20), WHITE) << KXtoolnames[t];
        ASSERT_TRUE(i->startdraw(t, 30, 30, false)) << KXtoolnames[t];
        i->enddraw(30, 30);
        EXPECT_FALSE(i->ismagnified()) << KXtoolnames[t];
    }
}

TEST_F(Magnify, TheFramesStripesAreTwoPixelsWideAndStepOutward)
{
    KXImage *i = image(50, 50, 100, 100);
    KXmovespeed = 200;
    i->startmag(50, 50); // the part 34,34 to 65,65: at 84,84 in the window
    KXcurtool = T_PENCIL;
    const int left = 50 + KXImage::magrect.x;
    // Going left from the part's edge, 1 to 8 pixels out.
    auto stripes = [&]() {
        Drawn frame(300, 300);
        i->drawmagrect(frame.context);
        std::string s;
        for (int g = 1; g <= 8; g++)
            s += frame.at(left - g, 100) == 0 ? 'B' : 'W';
        return s;
    };
    // The dash offset is shared by every object and keeps its phase from earlier frames, so the
    // first frame may start anywhere in the black-black-white-white cycle.
    const std::string before = stripes();
    EXPECT_TRUE(before == "BBWWBBWW" || before == "WBBWWBBW" || before == "WWBBWWBB" || before == "BWWBBWWB")
        << before;
    // One step moves every stripe one pixel outward: pixel g shows what g - 1 showed.
    i->timer(KXM_internal2, nullptr);
    EXPECT_EQ(stripes(), before.substr(3, 1) + before.substr(0, 7));
    // Another tool than those that paint, point or browse ends the magnifier.
    KXcurtool = T_BUTTON;
    i->timer(KXM_internal2, nullptr);
    EXPECT_FALSE(i->ismagnified());
}

TEST_F(Magnify, ASecondImageTakesTheMagnifierOverWithoutClosingIt)
{
    KXImage *first = image(10, 10, 40, 40), *second = image(60, 60, 40, 40);
    first->startmag(20, 20);
    second->startmag(20, 20);
    EXPECT_FALSE(first->ismagnified());
    EXPECT_TRUE(second->ismagnified());
    EXPECT_EQ(KXmagimage, second);
    EXPECT_NE(palette->getopened(), 0);
    // Closing the palette ends it.
    palette->close();
    EXPECT_FALSE(second->ismagnified());
    EXPECT_EQ(KXmagimage, nullptr);
}

TEST_F(Magnify, TheFrameIsDraggedToMagnifyAnotherPart)
{
    KXImage *i = image(50, 50, 100, 100);
    i->startmag(50, 50);
    KXcurtool = T_PENCIL;
    ASSERT_EQ(KXImage::magrect.x, 34);
    ASSERT_EQ(KXImage::magrect.y, 34);
    // A press 4 pixels left of the part lies on the frame: it grabs the frame and paints
    // nothing; the part follows the mouse.
    ASSERT_TRUE(i->mfocus(50 + 30, 50 + 50));
    ASSERT_TRUE(i->mdown(1));
    EXPECT_TRUE(i->ismagnified());
    i->mfocus(50 + 40, 50 + 60);
    EXPECT_EQ(KXImage::magrect.x, 44);
    EXPECT_EQ(KXImage::magrect.y, 44);
    i->mup(1);
    EXPECT_EQ(at(i, 30, 50), WHITE);
    EXPECT_EQ(at(i, 40, 60), WHITE);
    // Dragged past the right edge the part stops at the image's edge and the mouse keeps its
    // grip where the frame stopped: of the way back from 140 to 50, the first 76 pixels take up
    // what the mouse went beyond the edge, the last 14 move the part.
    i->mfocus(50 + 40, 50 + 50);
    ASSERT_TRUE(i->mdown(1));
    i->mfocus(50 + 140, 50 + 50);
    EXPECT_EQ(KXImage::magrect.x, 100 - 32);
    i->mfocus(50 + 50, 50 + 50);
    EXPECT_EQ(KXImage::magrect.x, 100 - 32 - 14);
    i->mup(1);
    EXPECT_EQ(KXImage::magrect.width, 32);
    // Once released, a press inside the part and one beyond the frame paint again.
    i->mfocus(50 + 60, 50 + 60);
    i->mdown(1);
    i->mup(1);
    EXPECT_EQ(at(i, 60, 60), RED);
    i->mfocus(50 + 5, 50 + 95);
    i->mdown(1);
    i->mup(1);
    EXPECT_EQ(at(i, 5, 95), RED);
}

TEST_F(Magnify, TheViewFollowsTheImage)
{
    KXImage *i = image(50, 50, 100, 100);
    i->startmag(50, 50); // the part 34,34 to 65,65
    KXcurtool = T_PENCIL;
    magnifier->redraws.clear();
    // A pixel painted in the part: its square of the view is drawn again.
    ASSERT_TRUE(i->startdraw(T_PENCIL, 50 + 40, 50 + 41, false));
    i->enddraw(50 + 40, 50 + 41);
    ASSERT_FALSE(magnifier->redraws.empty());
    const KXRectangle square{(40 - 34) * 8, (41 - 34) * 8, 8, 8};
    bool covered = false;
    for (const KXRectangle &r : magnifier->redraws)
        covered =
            covered || (r.x <= square.x && r.y <= square.y && r.x + r.width >= square.x + square.width &&
                        r.y + r.height >= square.y + square.height);
    EXPECT_TRUE(covered);
    // Painting outside the part and the frame's stripes stepping leave the view alone.
    magnifier->redraws.clear();
    ASSERT_TRUE(i->startdraw(T_PENCIL, 50 + 5, 50 + 5, false));
    i->enddraw(50 + 5, 50 + 5);
    i->timer(KXM_internal2, nullptr);
    EXPECT_TRUE(magnifier->redraws.empty());
    // Undo puts the picture back, in the view too.
    ASSERT_TRUE(KXundos->undo());
    EXPECT_FALSE(magnifier->redraws.empty());
}

TEST_F(Magnify, TheDropperInTheViewPicksThePenOrWithTheCommandKeyTheBrushColour)
{
    KXImage *i = image(50, 50, 100, 100);
    i->startmag(50, 50); // the part 34,34 to 65,65
    ASSERT_TRUE(i->startdraw(T_PENCIL, 50 + 40, 50 + 41, false));
    i->enddraw(50 + 40, 50 + 41);
    setscript(card, logger("card", "colorChanged", false));
    KXcurtool = T_DROPPER;
    KXpencolor = KXColor{};
    KXbrushcolor = KXColor{};
    // Anywhere in the pixel's 8 x 8 square of the view.
    ASSERT_TRUE(magnifier->mfocus((40 - 34) * 8 + 7, (41 - 34) * 8 + 2));
    EXPECT_TRUE(magnifier->mdown(1));
    magnifier->mup(1);
    EXPECT_EQ(KXpencolor.red, 0xFFFF);
    EXPECT_EQ(KXpencolor.green, 0);
    EXPECT_EQ(KXpencolor.blue, 0);
    EXPECT_EQ(KXbrushcolor.red, 0);
    // A white pixel with the command key becomes the brush colour; the pen keeps red.
    KXmodifierstate = 2;
    ASSERT_TRUE(magnifier->mfocus(0, 0));
    EXPECT_TRUE(magnifier->mdown(1));
    magnifier->mup(1);
    KXmodifierstate = 0;
    EXPECT_EQ(KXbrushcolor.red, 0xFFFF);
    EXPECT_EQ(KXbrushcolor.green, 0xFFFF);
    EXPECT_EQ(KXbrushcolor.blue, 0xFFFF);
    EXPECT_EQ(KXpencolor.green, 0);
    EXPECT_TRUE(i->ismagnified()); // the dropper does not end the magnifier
    EXPECT_EQ(logtext(), "card,card,");
    EXPECT_EQ(at(i, 34, 34), WHITE); // nor paints
}

} // namespace
