// The visual effect steppers and their driver: which pixels of the start and the end image each
// stepper has put on the target at the start, the middle and the end of an effect; durations;
// and the driver playing queued effects into a window's back buffer on the memory backend.

#include <dlfcn.h>

#include "effectplugin.h"
#include "effectsteppers.h"
#include "effecttestplugin.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "movieengine.h"
#include "pixmap.h"
#include "stacklist.h"
#include "support/windowdevice.h"
#include "visualeffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Every pixel tells where it came from: the start image (tag 1), the end image (tag 2) or the
// target's own untouched pixels (tag 3), with its column and row.
uint32_t tagged(uint32_t tag, uint32_t x, uint32_t y)
{
    return (tag << 24) | (y << 12) | x;
}

struct Images {
    KXSurface *start;
    KXSurface *end;
    KXSurface *target;

    // The area lies at (ax, ay) of a target a few pixels larger on each side.
    Images(uint32_t w, uint32_t h, uint32_t ax, uint32_t ay)
    {
        start = KXG_surface_create(w, h);
        end = KXG_surface_create(w, h);
        target = KXG_surface_create(w + 2 * ax, h + 2 * ay);
        for (uint32_t y = 0; y < h; y++)
            for (uint32_t x = 0; x < w; x++) {
                start->row(y)[x] = tagged(1, x, y);
                end->row(y)[x] = tagged(2, x, y);
            }
        for (uint32_t y = 0; y < target->height; y++)
            for (uint32_t x = 0; x < target->width; x++)
                target->row(y)[x] = tagged(3, x, y);
    }
    ~Images()
    {
        KXG_surface_destroy(start);
        KXG_surface_destroy(end);
        KXG_surface_destroy(target);
    }
    uint32_t at(uint32_t x, uint32_t y) const { return target->row(y)[x]; }
};

std::string describe(uint32_t pixel)
{
    const char *from[] = {"?", "S", "E", "T"};
    uint32_t tag = pixel >> 24;
    return std::string(tag < 4 ? from[tag] : "?") + "(" + std::to_string(pixel & 0xFFF) + "," +
           std::to_string((pixel >> 12) & 0xFFF) + ")";
}

// A stepper run at elapsed 0, then at each of the times given, over an area at (2, 3).
struct Run {
    KXEffectStepper stepper;
    uint16_t direction;
    uint32_t width, height;
    std::vector<uint32_t> times; // after 0; duration 1000
};

// Each case: the run, then pixels of the area (area coordinates) and what they must show.
struct Probe {
    uint32_t x, y;
    const char *expected;
};

struct Case {
    const char *name;
    Run run;
    std::vector<Probe> probes;
};

TEST(EffectSteppers, FramesShowTheImagesWhereTheFormulasPutThem)
{
    const uint32_t AX = 2, AY = 3;
    const std::vector<Case> cases = {
        // Wipes copy only the strip uncovered since the last call.
        {"wipe right, half",
         {wipeeffect_step, KX_EFFECT_RIGHT, 200, 10, {250, 500}},
         {{0, 0, "E(0,0)"}, {99, 9, "E(99,9)"}, {100, 0, "T(102,3)"}}},
        {"wipe left, half",
         {wipeeffect_step, KX_EFFECT_LEFT, 200, 10, {500}},
         {{100, 0, "E(100,0)"}, {199, 4, "E(199,4)"}, {99, 0, "T(101,3)"}}},
        {"wipe down, a quarter",
         {wipeeffect_step, KX_EFFECT_DOWN, 10, 100, {250}},
         {{0, 24, "E(0,24)"}, {0, 25, "T(2,28)"}}},
        {"wipe without direction goes up",
         {wipeeffect_step, 0, 10, 100, {250}},
         {{0, 75, "E(0,75)"}, {9, 99, "E(9,99)"}, {0, 74, "T(2,77)"}}},
        {"wipe right, whole",
         {wipeeffect_step, KX_EFFECT_RIGHT, 200, 10, {333, 1000}},
         {{0, 0, "E(0,0)"}, {199, 9, "E(199,9)"}}},
        // Barn doors: the 50 columns either side of the middle, or from the edges.
        {"barn door open, half",
         {barneffect_step, KX_EFFECT_OPEN, 200, 10, {500}},
         {{50, 0, "E(50,0)"}, {149, 9, "E(149,9)"}, {49, 0, "T(51,3)"}, {150, 0, "T(152,3)"}}},
        {"barn door without direction opens",
         {barneffect_step, 0, 200, 10, {200, 500}},
         {{50, 0, "E(50,0)"}, {149, 9, "E(149,9)"}, {49, 0, "T(51,3)"}}},
        {"barn door close, half",
         {barneffect_step, KX_EFFECT_CLOSE, 200, 10, {500}},
         {{0, 0, "E(0,0)"},
          {49, 0, "E(49,0)"},
          {50, 0, "T(52,3)"},
          {150, 5, "E(150,5)"},
          {149, 5, "T(151,8)"}}},
        // Push: the new image pushes the old one out.
        {"push left, half",
         {pusheffect_step, KX_EFFECT_LEFT, 200, 10, {500}},
         {{0, 0, "S(100,0)"}, {99, 0, "S(199,0)"}, {100, 0, "E(0,0)"}, {199, 9, "E(99,9)"}}},
        {"push right, half",
         {pusheffect_step, KX_EFFECT_RIGHT, 200, 10, {500}},
         {{0, 0, "E(100,0)"}, {100, 0, "S(0,0)"}}},
        {"push up, half",
         {pusheffect_step, KX_EFFECT_UP, 10, 100, {500}},
         {{0, 0, "S(0,50)"}, {0, 50, "E(0,0)"}}},
        {"push without direction goes down",
         {pusheffect_step, 0, 10, 100, {500}},
         {{0, 0, "E(0,50)"}, {0, 50, "S(0,0)"}, {3, 99, "S(3,49)"}}},
        // Reveal: the old image slides away over the new one, which stays in place.
        {"reveal left, half",
         {revealeffect_step, KX_EFFECT_LEFT, 200, 10, {500}},
         {{0, 0, "S(100,0)"}, {100, 0, "E(100,0)"}, {199, 0, "E(199,0)"}}},
        {"reveal right, half",
         {revealeffect_step, KX_EFFECT_RIGHT, 200, 10, {500}},
         {{0, 0, "E(0,0)"}, {100, 0, "S(0,0)"}}},
        {"reveal without direction goes down",
         {revealeffect_step, 0, 10, 100, {500}},
         {{0, 0, "E(0,0)"}, {0, 50, "S(0,0)"}}},
        {"reveal up, half",
         {revealeffect_step, KX_EFFECT_UP, 10, 100, {500}},
         {{0, 0, "S(0,50)"}, {0, 50, "E(0,50)"}}},
        // Scroll: the new image slides in over the old one.
        {"scroll left, half",
         {scrolleffect_step, KX_EFFECT_LEFT, 200, 10, {500}},
         {{100, 0, "E(0,0)"}, {99, 0, "T(101,3)"}}},
        {"scroll right, half",
         {scrolleffect_step, KX_EFFECT_RIGHT, 200, 10, {500}},
         {{0, 0, "E(100,0)"}, {100, 0, "T(102,3)"}}},
        {"scroll up, half",
         {scrolleffect_step, KX_EFFECT_UP, 10, 100, {500}},
         {{0, 50, "E(0,0)"}, {0, 49, "T(2,52)"}}},
        {"scroll down, half",
         {scrolleffect_step, KX_EFFECT_DOWN, 10, 100, {500}},
         {{0, 0, "E(0,50)"}, {0, 50, "T(2,53)"}}},
        // Venetian blinds: slats of 64 rows fill from their tops.
        {"venetian, half",
         {venetianeffect_step, 0, 10, 128, {500}},
         {{0, 0, "E(0,0)"}, {0, 31, "E(0,31)"}, {0, 32, "T(2,35)"}, {0, 64, "E(0,64)"}, {0, 96, "T(2,99)"}}},
        {"venetian, whole",
         {venetianeffect_step, 0, 10, 128, {500, 1000}},
         {{0, 63, "E(0,63)"}, {0, 127, "E(0,127)"}}},
        // Checkerboard: squares with i + j even fill during the first half.
        {"checkerboard, half",
         {checkerboardeffect_step, 0, 128, 128, {500}},
         {{0, 0, "E(0,0)"},
          {63, 63, "E(63,63)"},
          {64, 64, "E(64,64)"},
          {127, 127, "E(127,127)"},
          {64, 0, "T(66,3)"},
          {0, 64, "T(2,67)"}}},
        {"checkerboard, three quarters",
         {checkerboardeffect_step, 0, 128, 128, {500, 750}},
         {{64, 0, "E(64,0)"}, {64, 31, "E(64,31)"}, {64, 32, "T(66,35)"}, {0, 95, "E(0,95)"}}},
        {"checkerboard, whole",
         {checkerboardeffect_step, 0, 128, 128, {1000}},
         {{64, 0, "E(64,0)"}, {0, 127, "E(0,127)"}, {127, 127, "E(127,127)"}}},
        // Iris: a centred rectangle.
        {"iris open, half",
         {iriseffect_step, KX_EFFECT_OPEN, 100, 100, {500}},
         {{25, 25, "E(25,25)"}, {74, 74, "E(74,74)"}, {24, 24, "T(26,27)"}, {75, 75, "T(77,78)"}}},
        {"iris close, half",
         {iriseffect_step, KX_EFFECT_CLOSE, 100, 100, {250, 500}},
         {{25, 25, "S(25,25)"},
          {74, 74, "S(74,74)"},
          {24, 50, "E(24,50)"},
          {50, 24, "E(50,24)"},
          {0, 0, "E(0,0)"},
          {12, 12, "E(12,12)"}}},
        // Shrink and stretch scale rows; the band left behind shows the end image.
        {"shrink from the top, half",
         {shrinkeffect_step, 0, 10, 100, {500}},
         {{0, 0, "S(0,0)"}, {0, 1, "S(0,2)"}, {0, 49, "S(0,98)"}, {0, 50, "E(0,50)"}, {0, 99, "E(0,99)"}}},
        {"shrink to the bottom, half",
         {shrinkeffect_step, KX_EFFECT_BOTTOM, 10, 100, {500}},
         {{0, 0, "E(0,0)"}, {0, 49, "E(0,49)"}, {0, 50, "S(0,0)"}, {0, 51, "S(0,2)"}}},
        {"shrink to the centre, half",
         {shrinkeffect_step, KX_EFFECT_CENTER, 10, 100, {500}},
         {{0, 0, "E(0,0)"},
          {0, 25, "E(0,25)"},
          {0, 26, "S(0,2)"},
          {0, 74, "S(0,98)"},
          {0, 75, "E(0,75)"},
          {0, 99, "E(0,99)"}}},
        {"stretch from the top, half",
         {stretcheffect_step, 0, 10, 100, {500}},
         {{0, 0, "E(0,0)"}, {0, 1, "E(0,2)"}, {0, 49, "E(0,98)"}, {0, 50, "S(0,50)"}}},
        {"stretch from the centre, half",
         {stretcheffect_step, KX_EFFECT_CENTER, 10, 100, {500}},
         {{0, 24, "S(0,24)"}, {0, 25, "E(0,0)"}, {0, 26, "E(0,2)"}, {0, 74, "E(0,98)"}, {0, 75, "S(0,75)"}}},
        {"stretch, whole",
         {stretcheffect_step, KX_EFFECT_BOTTOM, 10, 100, {500, 1000}},
         {{0, 0, "E(0,0)"}, {0, 99, "E(0,99)"}}},
    };
    for (const Case &c : cases) {
        Images im(c.run.width, c.run.height, AX, AY);
        // The target first shows the start image where the effect plays, as the driver leaves it
        // (the shrink, stretch and iris close start from it), except for the steppers whose
        // probes check the untouched target.
        bool showstart = c.run.stepper == shrinkeffect_step || c.run.stepper == stretcheffect_step ||
                         (c.run.stepper == iriseffect_step && c.run.direction != KX_EFFECT_OPEN);
        if (showstart)
            KXU_effectcopy(im.start, 0, 0, int32_t(c.run.width), int32_t(c.run.height), im.target, AX, AY);
        const KXRectangle area = {int16_t(AX), int16_t(AY), uint16_t(c.run.width), uint16_t(c.run.height)};
        c.run.stepper(area, im.target, im.start, im.end, c.run.direction, 0, 1000);
        for (uint32_t t : c.run.times)
            c.run.stepper(area, im.target, im.start, im.end, c.run.direction, t, 1000);
        for (const Probe &p : c.probes)
            EXPECT_EQ(describe(im.at(AX + p.x, AY + p.y)), p.expected)
                << c.name << " at " << p.x << "," << p.y;
        // Nothing outside the area is touched.
        EXPECT_EQ(describe(im.at(0, 0)), "T(0,0)") << c.name;
        EXPECT_EQ(describe(im.at(AX + c.run.width, AY + c.run.height)),
                  describe(tagged(3, AX + c.run.width, AY + c.run.height)))
            << c.name;
    }
}

TEST(EffectSteppers, AFrameThatMovesNothingReportsNoChange)
{
    Images im(200, 10, 0, 0);
    const KXRectangle area = {0, 0, 200, 10};
    // At elapsed 0 the sliding effects have no progress; a second call at the same time is no
    // change either; the checkerboard's first call always counts.
    for (KXEffectStepper s : {wipeeffect_step, pusheffect_step, revealeffect_step, scrolleffect_step,
                              barneffect_step, venetianeffect_step, dissolveeffect_step}) {
        EXPECT_FALSE(s(area, im.target, im.start, im.end, KX_EFFECT_RIGHT, 0, 1000));
        EXPECT_TRUE(s(area, im.target, im.start, im.end, KX_EFFECT_RIGHT, 500, 1000));
        EXPECT_FALSE(s(area, im.target, im.start, im.end, KX_EFFECT_RIGHT, 500, 1000));
        EXPECT_FALSE(s(area, im.target, im.start, im.end, KX_EFFECT_RIGHT, 501, 1000));
    }
    EXPECT_TRUE(checkerboardeffect_step(area, im.target, im.start, im.end, 0, 0, 1000));
    EXPECT_FALSE(checkerboardeffect_step(area, im.target, im.start, im.end, 0, 1, 1000));
    EXPECT_EQ(KXU_effectstepper(KX_EFFECT_DOOR), nullptr);
    EXPECT_EQ(KXU_effectstepper(KX_EFFECT_BLINDS), nullptr);
    EXPECT_EQ(KXU_effectstepper(KX_EFFECT_PLAIN), nullptr);
    EXPECT_EQ(KXU_effectstepper(KX_EFFECT_ZOOM), nullptr);
    EXPECT_EQ(KXU_effectstepper(0), nullptr);
}

TEST(EffectSteppers, TheDissolveReplacesEveryPixelInSixteenPhases)
{
    Images im(37, 20, 0, 0);
    const KXRectangle area = {0, 0, 37, 20};
    int frames = 0;
    for (uint32_t t = 0; t <= 1000; t++)
        frames += dissolveeffect_step(area, im.target, im.start, im.end, 0, t, 1000) ? 1 : 0;
    EXPECT_EQ(frames, 16);
    for (uint32_t y = 0; y < 20; y++)
        for (uint32_t x = 0; x < 37; x++)
            ASSERT_EQ(im.at(x, y), tagged(2, x, y)) << x << "," << y;

    // Half way, half of each row's columns have been replaced: 8 of every 16.
    Images half(32, 4, 0, 0);
    const KXRectangle small = {0, 0, 32, 4};
    dissolveeffect_step(small, half.target, half.start, half.end, 0, 0, 1000);
    dissolveeffect_step(small, half.target, half.start, half.end, 0, 500, 1000);
    for (uint32_t y = 0; y < 4; y++) {
        int replaced = 0;
        for (uint32_t x = 0; x < 32; x++)
            replaced += (half.at(x, y) >> 24) == 2 ? 1 : 0;
        EXPECT_EQ(replaced, 16) << "row " << y;
    }
    // Phase 0 replaces column dissolve_array[dissolve_array[0] + r] of row r: 13 gives 6 for row
    // 0 (entry 13), 4 for row 1 (entry 14).
    Images one(16, 2, 0, 0);
    const KXRectangle tiny = {0, 0, 16, 2};
    dissolveeffect_step(tiny, one.target, one.start, one.end, 0, 0, 16);
    dissolveeffect_step(tiny, one.target, one.start, one.end, 0, 1, 16);
    EXPECT_EQ(describe(one.at(6, 0)), "E(6,0)");
    EXPECT_EQ(describe(one.at(5, 0)), "S(5,0)");
    EXPECT_EQ(describe(one.at(4, 1)), "E(4,1)");
}

TEST(EffectSteppers, DurationsFollowTheSpeedAndTheEffectRate)
{
    struct D {
        uint16_t kind, speed, rate;
        uint32_t ms;
    } table[] = {
        {KX_EFFECT_DISSOLVE, 32, 2000, 1332},
        {KX_EFFECT_WIPE, 32, 2000, 666},
        {KX_EFFECT_WIPE, 34, 2000, 400},
        {KX_EFFECT_WIPE, 30, 2000, 2000},
        {KX_EFFECT_WIPE, 31, 2000, 1000},
        {KX_EFFECT_WIPE, 33, 2000, 500},
        {KX_EFFECT_WIPE, 0 + 32, 0, 1},
        {KX_EFFECT_DISSOLVE, 32, 0, 2},
        {0, 34, 3, 1},
        // "very" alone takes the very slow duration instead of dividing by zero.
        {KX_EFFECT_IRIS, 29, 2000, 2000},
    };
    for (const D &d : table)
        EXPECT_EQ(KXU_effectduration(d.kind, d.speed, d.rate), d.ms)
            << d.kind << " " << d.speed << " " << d.rate;
}

TEST(EffectSteppers, CopiesAreClippedToBothImages)
{
    Images im(4, 4, 1, 1);
    // The source rectangle starts 2 pixels outside the image and goes to 1 pixel outside the
    // target: only the image's own 4 x 4 pixels arrive, one pixel in.
    KXU_effectcopy(im.end, -2, -2, 10, 10, im.target, -1, -1);
    EXPECT_EQ(describe(im.at(0, 0)), "T(0,0)");
    EXPECT_EQ(describe(im.at(1, 1)), "E(0,0)");
    EXPECT_EQ(describe(im.at(4, 4)), "E(3,3)");
    EXPECT_EQ(describe(im.at(5, 5)), "T(5,5)");
    KXU_effectcopy(im.end, 0, 0, 4, 4, im.target, 5, 5);
    EXPECT_EQ(describe(im.at(5, 5)), "E(0,0)");
    KXU_effectcopy(im.end, 0, 0, 0, 4, im.target, 0, 0);
    KXU_effectcopy(nullptr, 0, 0, 4, 4, im.target, 0, 0);
}

// ---- the driver, on the memory backend ----

class EffectDriver : public kxtest::WindowWorld
{
  protected:
    KXStack *main = nullptr;
    KXWindowptr window = nullptr;
    std::vector<KXCard *> cards;
    uint16_t oldrate = 0;

    void SetUp() override
    {
        WindowWorld::SetUp();
        KXstacks = new KXStacklist;
        KXnoui = false;
        ASSERT_TRUE(device->open());
        main = new KXStack;
        main->setname_cstring("Main");
        main->setparent(home);
        KXdispatcher->appendstack(main);
        cards = kxtest::numberedcards(main, 2);
        main->setrect({100, 50, 40, 30});
        window = device->realizewindow(main, main->windowtitle());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(main->setwindow(window));
        main->open();
        device->openwindow(window, false);
        oldrate = KXeffectrate;
        KXU_freeeffects(KXU_takeeffects());
    }
    void TearDown() override
    {
        KXU_freeeffects(KXU_takeeffects());
        KXeffectrate = oldrate;
        KXStacklist *stacks = KXstacks;
        WindowWorld::TearDown();
        delete stacks;
        KXstacks = nullptr;
        KXnoui = true;
    }

    std::vector<uint32_t> &buffer()
    {
        uint16_t w = 0, h = 0;
        return const_cast<std::vector<uint32_t> &>(*device->backbuffer(window, w, h));
    }
    uint32_t pixel(int x, int y) { return buffer()[size_t(y) * 40 + x] & 0xFFFFFFu; }

    // The opacities given to the window since the log had that many lines.
    std::vector<int> opacities(size_t from)
    {
        std::vector<int> out;
        const std::string prefix = "opacity " + std::to_string(KXWindowDevice::id(window)) + " ";
        const std::vector<std::string> &log = device->memory->log;
        for (size_t i = from; i < log.size(); i++)
            if (log[i].compare(0, prefix.size(), prefix) == 0)
                out.push_back(std::stoi(log[i].substr(prefix.size())));
        return out;
    }
    uint8_t windowopacity() { return device->memory->windows[KXWindowDevice::id(window)].opacity; }

    void queue(uint16_t kind, uint16_t direction, uint16_t speed, uint16_t image)
    {
        KXEffectList *e = new KXEffectList;
        e->kind = kind;
        e->direction = direction;
        e->speed = speed;
        e->image = image;
        KXU_queueeffect(e);
    }
};

TEST_F(EffectDriver, AnEffectEndsOnItsEndImageInTheWindowBuffer)
{
    // The window shows red; the effect wipes to black over the whole card, then an iris opens
    // on white. The screen is held locked around the run so that the final redraw of the card
    // does not cover what the last effect left.
    for (uint32_t &p : buffer())
        p = 0xFFFF0000u;
    KXeffectrate = 0;
    queue(KX_EFFECT_WIPE, KX_EFFECT_RIGHT, 32, KX_EFFECT_TO_BLACK);
    queue(KX_EFFECT_IRIS, KX_EFFECT_OPEN, 32, KX_EFFECT_TO_WHITE);
    bool oldlock = KXlockmessages;
    KXlockscreen = 1;
    EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
    EXPECT_EQ(KXcur_effects, nullptr);
    EXPECT_EQ(KXlockmessages, oldlock);
    EXPECT_EQ(KXlockscreen, 1);
    KXlockscreen = 0;
    // The second effect started from the first's end and ended on white.
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(39, 29), 0xFFFFFFu);
    // The window was presented.
    EXPECT_GT(device->memory->windows[KXWindowDevice::id(window)].presents, 0u);
}

TEST_F(EffectDriver, TheDurationIsWaitedAndAnAbortJumpsToTheEnd)
{
    for (uint32_t &p : buffer())
        p = 0xFFFF0000u;
    KXeffectrate = 100; // a wipe at normal speed: 33 ms
    queue(KX_EFFECT_WIPE, KX_EFFECT_RIGHT, 32, KX_EFFECT_TO_BLACK);
    double t0 = KXS_time();
    KXlockscreen = 1;
    EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
    double took = KXS_time() - t0;
    EXPECT_GE(took, 0.033);
    EXPECT_EQ(pixel(20, 10), 0u);

    // Command-period while a very slow effect runs: it ends at once on its end image.
    KXeffectrate = 60000;
    queue(KX_EFFECT_WIPE, KX_EFFECT_LEFT, 30, KX_EFFECT_TO_WHITE);
    KXPlatformEvent key;
    key.what = KXEV_KEY_DOWN;
    key.window = KXWindowDevice::id(window);
    key.message = '.';
    key.modifiers = KXMOD_COMMAND;
    device->memory->post(key);
    t0 = KXS_time();
    EXPECT_TRUE(main->effectrect(main->getcurcard()->getrect()));
    EXPECT_LT(KXS_time() - t0, 10.0);
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(39, 29), 0xFFFFFFu);
    KXlockscreen = 0;
}

TEST_F(EffectDriver, ChangingCardsPlaysTheFramesFromTheOldCardToTheNew)
{
    // The window shows red, the second card is blue and the first green. A wipe queued before the change
    // draws its frames into the window (each one presented) and ends on the new card; an effect without a
    // stepper (zoom) presents only its first and last frames over the same time.
    cards[1]->setsprop(P_BACKCOLOR, KXString("0,0,255"));
    cards[0]->setsprop(P_BACKCOLOR, KXString("0,255,0"));
    for (uint32_t &p : buffer())
        p = 0xFFFF0000u;
    KXMemoryWindow &w = device->memory->windows[KXWindowDevice::id(window)];
    KXeffectrate = 240; // a normal speed: 80 ms
    queue(KX_EFFECT_WIPE, KX_EFFECT_RIGHT, 32, KX_EFFECT_TO_CARD);
    uint32_t before = w.presents;
    double t0 = KXS_time();
    EXPECT_TRUE(main->setcard(cards[1], true, false));
    EXPECT_GE(KXS_time() - t0, 0.080);
    uint32_t wiped = w.presents - before;
    EXPECT_EQ(main->getcurcard(), cards[1]);
    EXPECT_EQ(KXcur_effects, nullptr);
    EXPECT_EQ(pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(pixel(39, 29), 0x0000FFu);

    queue(KX_EFFECT_ZOOM, KX_EFFECT_OPEN, 32, KX_EFFECT_TO_CARD);
    before = w.presents;
    EXPECT_TRUE(main->setcard(cards[0], true, false));
    uint32_t zoomed = w.presents - before;
    EXPECT_EQ(pixel(20, 15), 0x00FF00u);
    // The wipe's intermediate frames were shown one by one.
    EXPECT_GE(wiped, 5u);
    EXPECT_GT(wiped, zoomed + 2);
}

TEST_F(EffectDriver, AnEffectOfTheEffectListPlaysWithTheStepperOfItsType)
{
    // "Cross Fade" is a dissolve: its frames are drawn and presented over the named effect's
    // duration (not doubled); with dontUseQTEffects it is only waited out.
    KXME_setengine(KXME_scripted());
    KXMemoryWindow &w = device->memory->windows[KXWindowDevice::id(window)];
    KXeffectrate = 240; // normal speed: 80 ms
    uint32_t presents[2];
    double took[2];
    for (int off = 0; off < 2; off++) {
        KXdontuseQTeffects = off == 1;
        KXEffectList *e = new KXEffectList;
        e->name = new char[11];
        memcpy(e->name, "Cross Fade", 11);
        KXU_queueeffect(e);
        uint32_t before = w.presents;
        double t0 = KXS_time();
        EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
        took[off] = KXS_time() - t0;
        presents[off] = w.presents - before;
    }
    KXdontuseQTeffects = false;
    KXME_setengine(nullptr);
    EXPECT_GE(took[0], 0.080);
    EXPECT_GE(presents[0], 5u);
    EXPECT_GT(presents[0], presents[1] + 2);
}

TEST_F(EffectDriver, APlainEffectFadesTheWindowToTheStacksBlendLevel)
{
    // A blend level set while the screen is locked waits for the screen: the window keeps its
    // opacity until an effect fades it from 100% (255) down to 50% (127) over the duration.
    KXlockscreen = 1;
    main->setsprop(P_BLENDLEVEL, KXString("50"));
    ASSERT_EQ(main->getopacity(), 50);
    EXPECT_EQ(windowopacity(), 255);
    KXlockscreen = 0;
    KXeffectrate = 240; // normal speed: 80 ms
    queue(KX_EFFECT_PLAIN, 0, 32, KX_EFFECT_TO_CARD);
    size_t mark = device->memory->log.size();
    double t0 = KXS_time();
    EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
    EXPECT_GE(KXS_time() - t0, 0.080);
    std::vector<int> fade = opacities(mark);
    ASSERT_GE(fade.size(), 3u);
    EXPECT_EQ(fade.front(), 255);
    EXPECT_EQ(fade.back(), 127);
    for (size_t i = 1; i < fade.size(); i++)
        EXPECT_LE(fade[i], fade[i - 1]) << i;
    EXPECT_TRUE(std::any_of(fade.begin(), fade.end(), [](int o) { return o > 127 && o < 255; }));
    EXPECT_EQ(windowopacity(), 127);

    // Levels that agree: a plain effect has nothing to fade and gives no opacity.
    queue(KX_EFFECT_PLAIN, 0, 32, KX_EFFECT_TO_CARD);
    mark = device->memory->log.size();
    EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
    EXPECT_TRUE(opacities(mark).empty());

    // Any other effect fades as it plays: a wipe back up to 80% (204).
    KXlockscreen = 1;
    main->setsprop(P_BLENDLEVEL, KXString("20"));
    ASSERT_EQ(main->getopacity(), 80);
    KXlockscreen = 0;
    queue(KX_EFFECT_WIPE, KX_EFFECT_RIGHT, 32, KX_EFFECT_TO_CARD);
    mark = device->memory->log.size();
    EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
    fade = opacities(mark);
    ASSERT_GE(fade.size(), 2u);
    EXPECT_EQ(fade.front(), 127);
    EXPECT_EQ(fade.back(), 204);

    // An abort jumps to the end of the fade; an area with nothing in it plays no frame, and
    // the window still ends at the stack's level (0%: fully transparent).
    KXeffectrate = 60000;
    KXlockscreen = 1;
    main->setsprop(P_BLENDLEVEL, KXString("100"));
    ASSERT_EQ(main->getopacity(), 0);
    KXlockscreen = 0;
    queue(KX_EFFECT_PLAIN, 0, 30, KX_EFFECT_TO_CARD);
    KXPlatformEvent key;
    key.what = KXEV_KEY_DOWN;
    key.window = KXWindowDevice::id(window);
    key.message = '.';
    key.modifiers = KXMOD_COMMAND;
    device->memory->post(key);
    EXPECT_TRUE(main->effectrect(main->getcurcard()->getrect()));
    EXPECT_EQ(windowopacity(), 0);
    KXlockscreen = 1;
    main->setsprop(P_BLENDLEVEL, KXString("0"));
    ASSERT_EQ(main->getopacity(), 100);
    KXlockscreen = 0;
    queue(KX_EFFECT_PLAIN, 0, 30, KX_EFFECT_TO_CARD);
    mark = device->memory->log.size();
    EXPECT_FALSE(main->effectrect({200, 200, 10, 10}));
    EXPECT_EQ(opacities(mark), std::vector<int>{255});
}

TEST_F(EffectDriver, AShapedWindowPlaysOnlyWithinItsShape)
{
    // The shape covers the top-left 20 by 20 pixels of the 40 by 30 card, less its left
    // 10 columns. An effect to black over (5, 5, 30, 20) plays within (5, 5, 15, 15): what
    // lies outside the shape's bounds keeps its red; inside them the end image is black where
    // the window is and transparent where it is not.
    std::vector<uint8_t> mask(20 * 20, 0);
    for (int y = 0; y < 20; y++)
        for (int x = 10; x < 20; x++)
            mask[size_t(y) * 20 + x] = 1;
    main->setwindowmask(20, 20, mask);
    EXPECT_EQ(device->memory->windows[KXWindowDevice::id(window)].shape.size(), 400u);
    for (uint32_t &p : buffer())
        p = 0xFFFF0000u;
    KXeffectrate = 0;
    queue(KX_EFFECT_WIPE, KX_EFFECT_RIGHT, 32, KX_EFFECT_TO_BLACK);
    KXlockscreen = 1;
    EXPECT_FALSE(main->effectrect({5, 5, 30, 20}));
    KXlockscreen = 0;
    auto full = [&](int x, int y) { return buffer()[size_t(y) * 40 + x]; };
    const struct {
        int x, y;
        uint32_t expected;
        const char *where;
    } probes[] = {
        {12, 7, 0xFF000000u, "in the shape"},      {19, 19, 0xFF000000u, "its last pixel"},
        {7, 7, 0x00000000u, "off the shape"},      {20, 7, 0xFFFF0000u, "right of its bounds"},
        {12, 20, 0xFFFF0000u, "below its bounds"}, {3, 3, 0xFFFF0000u, "outside the rectangle"},
    };
    for (const auto &p : probes)
        EXPECT_EQ(full(p.x, p.y), p.expected) << p.where;

    // The shape taken away: the whole area plays again.
    main->setwindowmask(0, 0, {});
    EXPECT_TRUE(device->memory->windows[KXWindowDevice::id(window)].shape.empty());
    queue(KX_EFFECT_WIPE, KX_EFFECT_RIGHT, 32, KX_EFFECT_TO_WHITE);
    KXlockscreen = 1;
    EXPECT_FALSE(main->effectrect({5, 5, 30, 20}));
    KXlockscreen = 0;
    EXPECT_EQ(full(7, 7) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(full(30, 20) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(EffectDriver, ANamedEffectThePluginKnowsIsDrawnByIt)
{
    // The window shows red and the card is blue; the plug-in draws the start image up to half
    // way and the end image after, from progress 0 to 1, and is ended once.
    ASSERT_TRUE(coreimagehack_registerpath(KX_EFFECT_TEST_PLUGIN));
    void *module = dlopen(KX_EFFECT_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    auto get = reinterpret_cast<EffectTestRecord *(*)()>(dlsym(module, "effecttest_record"));
    ASSERT_NE(get, nullptr);
    EffectTestRecord *record = get();
    cards[0]->setsprop(P_BACKCOLOR, KXString("0,0,255"));
    for (uint32_t &p : buffer())
        p = 0xFFFF0000u;
    KXeffectrate = 120; // normal speed: 40 ms
    const int begun = record->begun, ended = record->ended;
    KXEffectList *e = new KXEffectList;
    e->name = new char[6];
    memcpy(e->name, "plain", 6);
    KXU_queueeffect(e);
    KXlockscreen = 1;
    EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
    KXlockscreen = 0;
    EXPECT_EQ(record->begun, begun + 1);
    EXPECT_EQ(record->ended, ended + 1);
    EXPECT_GE(record->steps, 2);
    EXPECT_EQ(record->first, 0.0f);
    EXPECT_EQ(record->last, 1.0f);
    EXPECT_EQ(record->area.width, 40);
    EXPECT_EQ(record->area.height, 30);
    EXPECT_EQ(pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(pixel(39, 29), 0x0000FFu);

    // A name it does not know plays as before, without the plug-in.
    e = new KXEffectList;
    e->name = new char[8];
    memcpy(e->name, "unknown", 8);
    KXU_queueeffect(e);
    EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
    EXPECT_EQ(record->begun, begun + 1);
    coreimagehack_unregister();
    dlclose(module);
}

TEST_F(EffectDriver, AStackWithoutAWindowDiscardsItsEffects)
{
    for (uint32_t &p : buffer())
        p = 0xFFFF0000u;
    KXStack *other = new KXStack;
    other->setname_cstring("Other");
    other->setparent(home);
    KXdispatcher->appendstack(other);
    kxtest::numberedcards(other, 1);
    queue(KX_EFFECT_WIPE, KX_EFFECT_RIGHT, 34, KX_EFFECT_TO_BLACK);
    EXPECT_FALSE(other->effectrect({0, 0, 40, 30}));
    EXPECT_EQ(KXcur_effects, nullptr);
    EXPECT_EQ(pixel(0, 0), 0xFF0000u);
}

// The stack is marked as playing an effect while the frames run (timers that fire in between
// see it, so an animated image keeps its frame), and no longer afterwards.
TEST_F(EffectDriver, TheStackIsMarkedWhileItsEffectPlays)
{
    struct Watcher : KXControl {
        KXStack *stack = nullptr;
        std::vector<bool> seen;
        void timer(const char *, KXParameter *) override
        {
            seen.push_back(stack->getstate(CS_EFFECT_RUNNING));
        }
    } watcher;
    watcher.stack = main;
    KXeffectrate = 100; // a wipe at normal speed: 33 ms
    queue(KX_EFFECT_WIPE, KX_EFFECT_RIGHT, 32, KX_EFFECT_TO_BLACK);
    KXscreen_addtimer(&watcher, KXM_internal, 0);
    KXlockscreen = 1;
    EXPECT_FALSE(main->effectrect(main->getcurcard()->getrect()));
    KXlockscreen = 0;
    EXPECT_EQ(watcher.seen, std::vector<bool>{true});
    EXPECT_FALSE(main->getstate(CS_EFFECT_RUNNING));
}

} // namespace
