// The animation of an open image of several GIF frames: the "internal" timer shows the frames in
// turn, each for its delay, as often as the repeat count says (backwards and forwards with
// palindromeFrames); hiding and showing, currentFrame and repeatCount. The timer is fired by the
// test, one step at a time.

#include "support/objecttree.h"

#include "block.h"
#include "button.h"
#include "context.h"
#include "eventloop.h"
#include "field.h"
#include "gif.h"
#include "globalsettings.h"
#include "image.h"
#include "messagenames.h"
#include "osservices.h"
#include "paragraph.h"
#include "stack.h"
#include "support/pngdump.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace kxtest;

namespace
{

typedef std::vector<uint8_t> Bytes;

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF;

// A GIF of a 2 x 1 screen (or width x height) and one frame a colour index (1 red, 2 green,
// 3 blue) with its delay in hundredths.
Bytes animatedgif(const std::vector<std::pair<uint8_t, uint16_t>> &frames, uint8_t width = 2,
                  uint8_t height = 1)
{
    Bytes g = {'G', 'I', 'F', '8', '9', 'a', width, 0, height, 0, 0x81, 0, 0};
    const Bytes map = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    g.insert(g.end(), map.begin(), map.end());
    for (const auto &f : frames) {
        g.insert(g.end(), {0x21, 0xF9, 4, 0, uint8_t(f.second), uint8_t(f.second >> 8), 0, 0});
        g.insert(g.end(), {0x2C, 0, 0, 0, 0, width, 0, height, 0, 0});
        const Bytes indices(size_t(width) * height, f.first);
        KXGIF_lzwencode(indices.data(), indices.size(), 2, g);
    }
    g.push_back(0x3B);
    return g;
}

class Animation : public CardWorld
{
  protected:
    void SetUp() override
    {
        CardWorld::SetUp();
        stack->setrect({0, 0, 100, 100});
        stack->open();
    }

    void TearDown() override
    {
        KXbufferimages = false;
        CardWorld::TearDown();
    }

    // An open image on the card showing the GIF, with the repeat count and palindromeFrames
    // set before its data.
    KXImage *image(const Bytes &gif, int repeat, bool palindrome)
    {
        KXImage *i = new KXImage;
        i->setrect({10, 10, 2, 1});
        i->setid(stack->newid());
        stack->appendcontrol(i);
        card->newcontrol(i, false);
        if (i->KXObject::getopened() == 0)
            i->open();
        i->setsprop(P_REPEATCOUNT, KXString(std::to_string(repeat).c_str()));
        i->setsprop(P_PALINDROMEFRAMES, KXString(palindrome ? "true" : "false"));
        i->setsprop(P_TEXT, KXString(reinterpret_cast<const char *>(gif.data()), uint32_t(gif.size())));
        return i;
    }

    // The colour the image shows at its left pixel when drawn.
    uint32_t drawn(KXImage *i)
    {
        KXContext *context = KXscreen->creatememorycontext(20, 20, true, true);
        const KXRectangle r = i->getrect();
        context->setclip({0, 0, 20, 20});
        i->draw(context, r, false);
        KXBitmap *b = context->lock();
        const uint32_t v =
            reinterpret_cast<const uint32_t *>(b->data + size_t(b->bytes_per_line) * size_t(r.y))[r.x] &
            0xFFFFFF;
        context->unlock(b);
        KXscreen->freecontext(context);
        return v;
    }

    // The image's armed "internal" timer, or null.
    const KXPendingMessage *armed(KXImage *i)
    {
        const KXPendingMessage *m = KXeventloop->getmessages();
        for (uint16_t n = 0; n < KXeventloop->getnmessages(); n++)
            if (m[n].object == i && m[n].message == KXM_internal)
                return &m[n];
        return nullptr;
    }

    // Fires the armed timer as the event loop would (the entry goes, then the image's timer
    // runs), at most steps times; the frames shown, starting with the current one.
    std::vector<int> run(KXImage *i, int steps)
    {
        std::vector<int> shown = {i->getcurrentframe()};
        for (int n = 0; n < steps && armed(i) != nullptr; n++) {
            KXscreen_cancelmessageobject(i, KXM_internal);
            i->timer(KXM_internal, nullptr);
            if (i->getcurrentframe() != shown.back())
                shown.push_back(i->getcurrentframe());
        }
        return shown;
    }
};

const Bytes THREE = animatedgif({{1, 5}, {2, 5}, {3, 5}});

// Each pass beyond the last frame, or with palindromeFrames each turn at either end, uses up one
// loop; the last loop ends on the frame it reached and the timer lapses there.
TEST_F(Animation, TheRepeatCountAndPalindromeFramesGiveTheFramesShown)
{
    struct Case {
        int repeat;
        bool palindrome;
        std::vector<int> frames;
        bool stillrunning;
    };
    const Case cases[] = {
        {2, false, {0, 1, 2, 0, 1, 2}, false},
        {2, true, {0, 1, 2, 1, 0}, false},
        {1, false, {0, 1, 2}, false},
        {0, false, {0}, false},
        {-1, false, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1}, true},
        {-1, true, {0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2}, true},
    };
    for (const Case &c : cases) {
        KXImage *i = image(THREE, c.repeat, c.palindrome);
        // Nothing runs before the first draw.
        EXPECT_EQ(armed(i), nullptr);
        EXPECT_EQ(drawn(i), RED);
        ASSERT_EQ(i->getframecount(), 3);
        EXPECT_EQ(run(i, 10), c.frames) << c.repeat << " " << c.palindrome;
        EXPECT_EQ(armed(i) != nullptr, c.stillrunning) << c.repeat << " " << c.palindrome;
        KXscreen_cancelmessageobject(i, KXM_internal);
    }
}

// A frame stays for its delay: 10 milliseconds a hundredth, a delay of 0 or 1 as 10.
TEST_F(Animation, EachFrameIsShownForItsDelay)
{
    KXImage *i = image(animatedgif({{1, 0}, {2, 1}, {3, 50}}), -1, false);
    const double expected[] = {0.010, 0.010, 0.500};
    for (int n = 0; n < 3; n++) {
        const double before = KXS_time();
        if (n == 0)
            drawn(i);
        else
            run(i, 1);
        const double after = KXS_time();
        const KXPendingMessage *m = armed(i);
        ASSERT_NE(m, nullptr) << n;
        EXPECT_EQ(i->getcurrentframe(), n);
        EXPECT_GE(m->time, before + expected[n] - 1e-6) << n;
        EXPECT_LE(m->time, after + expected[n] + 1e-6) << n;
    }
}

// The picture drawn is the current frame's, and setting currentFrame shows that frame at once;
// 0 is the step before the first frame, which wraps round to the last.
TEST_F(Animation, CurrentFrameShowsThatFrame)
{
    KXImage *i = image(THREE, -1, false);
    EXPECT_EQ(drawn(i), RED);
    i->setsprop(P_CURRENTFRAME, KXString("3"));
    EXPECT_EQ(i->getcurrentframe(), 2);
    EXPECT_EQ(drawn(i), BLUE);
    i->setsprop(P_CURRENTFRAME, KXString("2"));
    EXPECT_EQ(drawn(i), GREEN);
    i->setsprop(P_CURRENTFRAME, KXString("1"));
    i->setsprop(P_CURRENTFRAME, KXString("0"));
    EXPECT_EQ(i->getcurrentframe(), 2);
    EXPECT_EQ(drawn(i), BLUE);

    // With no loops left, a frame beyond either end changes nothing.
    KXImage *stopped = image(THREE, 0, false);
    EXPECT_EQ(drawn(stopped), RED);
    EXPECT_EQ(armed(stopped), nullptr);
    stopped->setsprop(P_CURRENTFRAME, KXString("2"));
    stopped->setsprop(P_CURRENTFRAME, KXString("4"));
    EXPECT_EQ(stopped->getcurrentframe(), 1);
    EXPECT_EQ(drawn(stopped), GREEN);
}

// A hidden image lets its timer lapse; shown again it goes on when it kept its frames
// (alwaysBuffer or bufferHiddenImages), else it starts again from the first frame at its next
// draw.
TEST_F(Animation, ShowingAHiddenImageStartsItsTimer)
{
    for (bool buffered : {true, false}) {
        KXImage *i = image(THREE, -1, false);
        i->setsprop(P_ALWAYSBUFFER, KXString(buffered ? "true" : "false"));
        drawn(i);
        run(i, 1);
        ASSERT_EQ(i->getcurrentframe(), 1);
        i->setsprop(P_VISIBLE, KXString("false"));
        run(i, 1);
        EXPECT_EQ(armed(i), nullptr) << buffered;
        i->setsprop(P_VISIBLE, KXString("true"));
        if (buffered) {
            EXPECT_EQ(i->getcurrentframe(), 1);
            EXPECT_EQ(run(i, 1), (std::vector<int>{1, 2}));
        } else {
            EXPECT_EQ(armed(i), nullptr);
            EXPECT_EQ(drawn(i), RED);
            EXPECT_EQ(run(i, 1), (std::vector<int>{0, 1}));
        }
        KXscreen_cancelmessageobject(i, KXM_internal);
    }
}

// A new repeat count on a stopped animation steps to the next frame (the first after the last)
// and runs it again.
TEST_F(Animation, SettingRepeatCountRunsTheAnimationAgain)
{
    KXImage *i = image(THREE, 1, false);
    drawn(i);
    EXPECT_EQ(run(i, 10), (std::vector<int>{0, 1, 2}));
    i->setsprop(P_REPEATCOUNT, KXString("1"));
    EXPECT_EQ(i->getcurrentframe(), 0);
    EXPECT_EQ(run(i, 10), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(i->getrepeatcount(), 1);
    EXPECT_EQ(i->getloopsleft(), 0);
}

// Buffered (alwaysBuffer, or bufferHiddenImages), an image decodes when it opens: one that shows
// a file has read it then, and still shows its picture when the file goes before the first
// draw. Unbuffered, the file is read at the first draw.
TEST_F(Animation, ABufferedImageDecodesWhenItOpens)
{
    struct Case {
        bool always, hidden, shown;
    } const cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
    KXCard *closed = newcard(stack, "c2");
    for (const Case &c : cases) {
        std::string name = testing::TempDir() + "kxbufXXXXXX";
        std::vector<char> path(name.begin(), name.end());
        path.push_back('\0');
        const int fd = mkstemp(path.data());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, THREE.data(), THREE.size()), ssize_t(THREE.size()));
        close(fd);
        KXImage *i = new KXImage;
        i->setrect({10, 10, 2, 1});
        i->setid(stack->newid());
        stack->appendcontrol(i);
        closed->newcontrol(i, false);
        i->setsprop(P_FILENAME, KXString(path.data()));
        i->setflag(c.always, F_I_ALWAYS_BUFFER);
        KXbufferimages = c.hidden;
        ASSERT_EQ(i->KXObject::getopened(), 0);
        i->open();
        unlink(path.data());
        EXPECT_EQ(drawn(i) == RED, c.shown) << c.always << c.hidden;
        i->close();
    }
}

// While a visual effect plays in the stack's window the frame stays and the timer keeps
// coming back; after the effect the animation goes on.
TEST_F(Animation, TheFrameStaysWhileAVisualEffectPlays)
{
    KXImage *i = image(THREE, -1, false);
    drawn(i);
    stack->setstate(true, CS_EFFECT_RUNNING);
    EXPECT_EQ(run(i, 2), (std::vector<int>{0}));
    EXPECT_NE(armed(i), nullptr);
    i->resetframe(2);
    EXPECT_EQ(i->getcurrentframe(), 0);
    stack->setstate(false, CS_EFFECT_RUNNING);
    EXPECT_EQ(run(i, 1), (std::vector<int>{0, 1}));
    KXscreen_cancelmessageobject(i, KXM_internal);
}

// An animated image moves but keeps its size; a closed one has no frames to step through.
TEST_F(Animation, AnAnimatedImageKeepsItsSizeAndAClosedOneStaysPut)
{
    KXImage *i = image(THREE, -1, false);
    drawn(i);
    i->setrect({30, 40, 50, 60});
    EXPECT_EQ(i->getrect().x, 30);
    EXPECT_EQ(i->getrect().y, 40);
    EXPECT_EQ(i->getrect().width, 2);
    EXPECT_EQ(i->getrect().height, 1);

    while (i->KXObject::getopened() != 0)
        i->close();
    EXPECT_EQ(armed(i), nullptr);
    i->resetframe(1);
    EXPECT_EQ(i->getcurrentframe(), 0);
    i->timer(KXM_internal, nullptr);
    EXPECT_EQ(i->getcurrentframe(), 0);
    i->open();
}

// New data that are a still picture end the animation: no frames, the size follows the rectangle.
TEST_F(Animation, AStillPictureInPlaceOfTheFramesEndsTheAnimation)
{
    KXImage *i = image(THREE, -1, false);
    drawn(i);
    run(i, 1);
    ASSERT_EQ(i->getcurrentframe(), 1);
    std::string red;
    for (int n = 0; n < 2; n++)
        red += std::string("\0\xFF\0\0", 4);
    i->setsprop(P_IMAGEDATA, KXString(red.data(), uint32_t(red.size())));
    EXPECT_EQ(i->getframecount(), 0);
    EXPECT_EQ(i->getcurrentframe(), 0);
    EXPECT_EQ(armed(i), nullptr);
    EXPECT_EQ(drawn(i), RED);
    EXPECT_EQ(armed(i), nullptr);
    i->setrect({10, 10, 4, 2});
    EXPECT_EQ(i->getrect().width, 4);
}

// An image showing a GIF file animates like one holding the bytes: the file is read when it
// opens, not at every frame.
TEST_F(Animation, AnImageShowingAFileAnimates)
{
    std::string name = testing::TempDir() + "kxanimXXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, THREE.data(), THREE.size()), ssize_t(THREE.size()));
    close(fd);
    KXImage *i = image(Bytes(), 1, false);
    i->setsprop(P_FILENAME, KXString(path.data()));
    EXPECT_EQ(drawn(i), RED);
    unlink(path.data());
    EXPECT_EQ(run(i, 10), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(drawn(i), BLUE);
}

// ---- Buttons that show an animated image as their icon ----

class IconAnimation : public Animation
{
  protected:
    const Bytes SQUARE = animatedgif({{1, 5}, {2, 5}, {3, 5}}, 8, 8);

    // An open button at 10, 10, 30 by 30 on the card, showing the image of the id as its icon
    // and no name.
    KXButton *button(uint32_t iconid)
    {
        KXButton *b = new KXButton;
        b->setrect({10, 10, 30, 30});
        b->setid(stack->newid());
        b->setflag(false, F_BUTTON_SHOW_NAME | F_SHOW_BORDER);
        b->seticonid(BI_ICON, iconid);
        stack->appendcontrol(b);
        card->newcontrol(b, false);
        if (b->KXObject::getopened() == 0)
            b->open();
        return b;
    }

    // The colour the button shows in its middle when drawn.
    uint32_t drawnbutton(KXButton *b, const char *png = nullptr)
    {
        KXContext *context = KXscreen->creatememorycontext(50, 50, true, true);
        context->setclip({0, 0, 50, 50});
        b->draw(context, b->getrect(), false);
        KXBitmap *bits = context->lock();
        if (png != nullptr)
            pngdump::write(png, reinterpret_cast<uint32_t *>(bits->data), bits->width, bits->height,
                           bits->bytes_per_line);
        const uint32_t v =
            reinterpret_cast<const uint32_t *>(bits->data + size_t(bits->bytes_per_line) * 25)[25] & 0xFFFFFF;
        context->unlock(bits);
        KXscreen->freecontext(context);
        return v;
    }

    // Whether the stack was asked to redraw the whole of the button since the last call.
    bool askedtoredraw(KXButton *b)
    {
        const KXRectangle d = stack->getdrawrect(), r = b->getrect();
        const bool asked = stack->getneedsredraw() && d.x <= r.x && d.y <= r.y &&
                           d.x + d.width >= r.x + r.width && d.y + d.height >= r.y + r.height;
        stack->clearredraw();
        return asked;
    }

    size_t uses(KXImage *i, KXDLlist *b)
    {
        const std::vector<KXDLlist *> &u = i->getusers();
        return size_t(std::count(u.begin(), u.end(), b));
    }
    // An animated image, hidden on the open card, or on a card that is not open (so not opened).
    KXImage *animated(bool othercard)
    {
        if (!othercard) {
            KXImage *i = image(SQUARE, -1, false);
            i->setrect({80, 80, 8, 8});
            i->setsprop(P_VISIBLE, KXString("false"));
            return i;
        }
        KXCard *second = newcard(stack, "c2");
        KXImage *i = new KXImage;
        i->setrect({80, 80, 8, 8});
        i->setid(stack->newid());
        stack->appendcontrol(i);
        second->newcontrol(i, false);
        i->setsprop(P_REPEATCOUNT, KXString("-1"));
        i->setsprop(P_TEXT, KXString(reinterpret_cast<const char *>(SQUARE.data()), uint32_t(SQUARE.size())));
        return i;
    }
};

// The icon's image animates while a button shows it, also when the image itself is hidden or
// lies on a card that is not open: each new frame redraws the button, which shows that frame.
TEST_F(IconAnimation, AButtonShowsEachFrameOfItsIcon)
{
    for (bool othercard : {false, true}) {
        KXImage *i = animated(othercard);
        if (othercard) {
            ASSERT_EQ(i->KXObject::getopened(), 0);
        }
        KXButton *b = button(i->getid());
        EXPECT_EQ(drawnbutton(b, "iconframe0"), RED) << othercard;
        EXPECT_EQ(uses(i, b), 1u);
        ASSERT_EQ(i->getframecount(), 3);
        ASSERT_NE(armed(i), nullptr) << othercard;
        stack->clearredraw();
        EXPECT_EQ(run(i, 1), (std::vector<int>{0, 1})) << othercard;
        EXPECT_TRUE(askedtoredraw(b)) << othercard;
        EXPECT_EQ(drawnbutton(b, "iconframe1"), GREEN) << othercard;
        run(i, 1);
        EXPECT_TRUE(askedtoredraw(b)) << othercard;
        EXPECT_EQ(drawnbutton(b), BLUE) << othercard;
        EXPECT_NE(armed(i), nullptr) << othercard;

        // Closed, the button no longer uses the image, which stops where no card shows it.
        b->close();
        EXPECT_EQ(uses(i, b), 0u);
        if (othercard) {
            EXPECT_EQ(i->KXObject::getopened(), 0);
            EXPECT_EQ(armed(i), nullptr);
        }
        b->open();
        KXscreen_cancelmessageobject(i, KXM_internal);
    }
}

// A button uses only the image it shows: another icon for another state ends the use of the
// first image and starts that of the second.
TEST_F(IconAnimation, AnotherIconEndsTheUseOfTheFirst)
{
    KXImage *first = image(SQUARE, -1, false);
    KXImage *second = image(animatedgif({{3, 5}, {2, 5}}, 8, 8), -1, false);
    first->setrect({80, 80, 8, 8});
    second->setrect({60, 80, 8, 8});
    KXButton *b = button(first->getid());
    b->seticonid(BI_HILITE, second->getid());
    EXPECT_EQ(drawnbutton(b), RED);
    b->setsprop(P_HILITE, KXString("true"));
    EXPECT_EQ(drawnbutton(b), BLUE);
    EXPECT_EQ(uses(first, b), 0u);
    EXPECT_EQ(uses(second, b), 1u);
    // Only the image shown redraws the button.
    stack->clearredraw();
    run(first, 1);
    EXPECT_FALSE(askedtoredraw(b));
    run(second, 1);
    EXPECT_TRUE(askedtoredraw(b));
    EXPECT_EQ(drawnbutton(b), GREEN);
    // A user added twice stays once after one removal.
    second->addneed(b);
    second->removeneed(b);
    EXPECT_EQ(uses(second, b), 1u);
    KXscreen_cancelmessageobject(first, KXM_internal);
    KXscreen_cancelmessageobject(second, KXM_internal);
}

// An image that goes while a button shows it leaves the button without an icon (never with a
// pointer to it); a button that goes is no longer told of the image's frames.
TEST_F(IconAnimation, NeitherTheImageNorTheButtonOutlivesTheOther)
{
    KXImage *i = image(SQUARE, -1, false);
    i->setrect({80, 80, 8, 8});
    KXButton *b = button(i->getid());
    const uint32_t face = [&] {
        KXButton *plain = button(0);
        const uint32_t v = drawnbutton(plain);
        EXPECT_TRUE(plain->del());
        delete plain;
        return v;
    }();
    EXPECT_EQ(drawnbutton(b), RED);
    ASSERT_TRUE(i->del());
    delete i;
    EXPECT_EQ(b->getshownicon(), nullptr);
    EXPECT_EQ(drawnbutton(b), face);
    b->close();
    b->open();

    KXImage *j = image(SQUARE, -1, false);
    j->setrect({80, 80, 8, 8});
    KXButton *c = button(j->getid());
    EXPECT_EQ(drawnbutton(c), RED);
    EXPECT_EQ(j->KXObject::getopened(), 2);
    ASSERT_TRUE(c->del());
    delete c;
    EXPECT_TRUE(j->getusers().empty());
    EXPECT_EQ(j->KXObject::getopened(), 1);
    stack->clearredraw();
    EXPECT_EQ(run(j, 1), (std::vector<int>{0, 1}));
    KXscreen_cancelmessageobject(j, KXM_internal);
}

// ---- Text runs that show an animated image ----

// A field's text run whose imageSource names an animated image uses the image like a button
// showing it as its icon: the run opens it (also when the image is hidden or lies on a card that
// is not open), each new frame redraws the image's box in the field, which then shows that frame;
// a run that goes no longer uses it, and an image that goes leaves the run drawing text.
TEST_F(IconAnimation, AFieldRunShowsEachFrameOfItsImage)
{
    for (bool othercard : {false, true}) {
        KXImage *i = animated(othercard);
        if (othercard) {
            ASSERT_EQ(i->KXObject::getopened(), 0);
        }
        const int opens = i->KXObject::getopened();
        KXField *f = new KXField;
        f->setrect({0, 0, 60, 40});
        f->setid(stack->newid());
        stack->appendcontrol(f);
        card->newcontrol(f, false);
        if (f->KXObject::getopened() == 0)
            f->open();
        ASSERT_TRUE(f->settext(0, KXString("ab"), false));
        ASSERT_EQ(f->settextatts(0, P_IMAGESOURCE, KXString(std::to_string(i->getid()).c_str()), 0, 1),
                  ES_NORMAL);
        KXBlock *textrun = f->getparagraphs()->getblocks();
        ASSERT_NE(textrun->getimagesource(), nullptr);
        EXPECT_EQ(uses(i, textrun), 1u) << othercard;
        EXPECT_EQ(i->KXObject::getopened(), opens + 1) << othercard;
        ASSERT_EQ(textrun->getimage(), i);

        // The colour of the middle of the image where the field drew it.
        auto drawnrun = [&](const char *png) {
            KXContext *context = KXscreen->creatememorycontext(60, 40, true, true);
            context->setclip({0, 0, 60, 40});
            f->draw(context, f->getrect(), false);
            KXBitmap *bits = context->lock();
            if (png != nullptr)
                pngdump::write(png, reinterpret_cast<uint32_t *>(bits->data), bits->width, bits->height,
                               bits->bytes_per_line);
            const KXTextRunAttributes *a = textrun->getattributes();
            const int x = a->imagex + 4, y = a->imagey - 4;
            const uint32_t v =
                reinterpret_cast<const uint32_t *>(bits->data + size_t(bits->bytes_per_line) * size_t(y))[x] &
                0xFFFFFF;
            context->unlock(bits);
            KXscreen->freecontext(context);
            return v;
        };
        // Whether the stack was asked to redraw the image's box in the field.
        auto askedtoredrawrun = [&]() {
            const KXTextRunAttributes *a = textrun->getattributes();
            const KXRectangle d = stack->getdrawrect();
            const int x = a->imagex, y = a->imagey - 8;
            const bool asked = stack->getneedsredraw() && d.x <= x && d.y <= y && d.x + d.width >= x + 8 &&
                               d.y + d.height >= y + 8;
            stack->clearredraw();
            return asked;
        };
        EXPECT_EQ(drawnrun("runframe0"), RED) << othercard;
        ASSERT_EQ(i->getframecount(), 3);
        ASSERT_NE(armed(i), nullptr) << othercard;
        stack->clearredraw();
        EXPECT_EQ(run(i, 1), (std::vector<int>{0, 1})) << othercard;
        EXPECT_TRUE(askedtoredrawrun()) << othercard;
        EXPECT_EQ(drawnrun("runframe1"), GREEN) << othercard;
        run(i, 1);
        EXPECT_TRUE(askedtoredrawrun()) << othercard;
        EXPECT_EQ(drawnrun(nullptr), BLUE) << othercard;

        // Another source ends the use; the field that goes ends the use of the image again.
        ASSERT_EQ(f->settextatts(0, P_IMAGESOURCE, KXString(""), 0, 1), ES_NORMAL);
        EXPECT_EQ(uses(i, textrun), 0u);
        EXPECT_EQ(i->KXObject::getopened(), opens);
        ASSERT_EQ(f->settextatts(0, P_IMAGESOURCE, KXString(std::to_string(i->getid()).c_str()), 0, 1),
                  ES_NORMAL);
        textrun = f->getparagraphs()->getblocks();
        EXPECT_EQ(uses(i, textrun), 1u);
        ASSERT_TRUE(f->del());
        delete f;
        EXPECT_TRUE(i->getusers().empty()) << othercard;
        EXPECT_EQ(i->KXObject::getopened(), opens) << othercard;
        if (othercard)
            EXPECT_EQ(armed(i), nullptr);
        KXscreen_cancelmessageobject(i, KXM_internal);
    }

    // An image that goes leaves the run without it: the run is drawn as its character.
    KXImage *j = image(SQUARE, -1, false);
    j->setrect({80, 80, 8, 8});
    KXField *g = new KXField;
    g->setrect({0, 0, 60, 40});
    g->setid(stack->newid());
    stack->appendcontrol(g);
    card->newcontrol(g, false);
    if (g->KXObject::getopened() == 0)
        g->open();
    ASSERT_TRUE(g->settext(0, KXString("ab"), false));
    ASSERT_EQ(g->settextatts(0, P_IMAGESOURCE, KXString(std::to_string(j->getid()).c_str()), 0, 1),
              ES_NORMAL);
    KXBlock *r = g->getparagraphs()->getblocks();
    EXPECT_EQ(r->getimage(), j);
    ASSERT_TRUE(j->del());
    EXPECT_EQ(r->getimage(), nullptr);
    delete j;
    EXPECT_EQ(r->getattributes()->image, nullptr);
    EXPECT_EQ(r->getimage(), nullptr);
}

// Deleting the image a button shows as its icon closes it (the card's opening and the button's);
// undoing the deletion gives both back, so that the image goes on animating and the button's
// later closing leaves the card's opening. Redoing and undoing again keeps the count.
TEST_F(IconAnimation, UndoingTheDeletionOfAnIconGivesItsOpeningsBack)
{
    KXImage *i = image(SQUARE, -1, false);
    i->setrect({80, 80, 8, 8});
    KXButton *b = button(i->getid());
    EXPECT_EQ(drawnbutton(b), RED);
    ASSERT_EQ(i->KXObject::getopened(), 2);
    KXselected->add(i);
    ASSERT_TRUE(KXselected->del());
    EXPECT_EQ(i->KXObject::getopened(), 0);
    ASSERT_TRUE(KXundos->undo());
    EXPECT_EQ(i->KXObject::getopened(), 2);
    ASSERT_TRUE(KXundos->undo()); // redo: deleted again
    EXPECT_EQ(i->KXObject::getopened(), 0);
    ASSERT_TRUE(KXundos->undo());
    EXPECT_EQ(i->KXObject::getopened(), 2);
    EXPECT_EQ(drawnbutton(b), RED);
    ASSERT_NE(armed(i), nullptr);
    EXPECT_EQ(run(i, 1), (std::vector<int>{0, 1}));
    b->close();
    EXPECT_EQ(i->KXObject::getopened(), 1);
    EXPECT_NE(armed(i), nullptr);
    KXselected->clear(false);
    KXscreen_cancelmessageobject(i, KXM_internal);
}

} // namespace
