// The recording context and the scaling wrapper: marks with shared or copied records, groups,
// replay through a memory context giving the pixels of drawing directly, and drawing at scale 4;
// theme parts drawn through each kind of context by a recording theme plug-in.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fontlist.h"
#include "metacontext.h"
#include "offscreen.h"
#include "region.h"
#include "scalewrapper.h"
#include "support/pngdump.h"
#include "themedraw.h"

namespace
{

KXColor rgb(uint32_t pixel)
{
    return {pixel, uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
            uint16_t((pixel & 0xFF) * 257), 7};
}

// Replays marks into a memory context: plain marks directly, groups through a raster of their
// area that is copied into the target inside the pixels the group drew.
struct Replayer : KXMetaContext {
    KXQuickDrawContext *target;
    Replayer(KXQuickDrawContext *t, const KXRectangle &clip) : KXMetaContext(clip), target(t) {}
    void domark(KXMark *mark) override { mark_indirect(target, mark, getmarksclip()); }
    KXRectangle getmarksclip() const { return {0, 0, 32, 32}; }
    KXContext *begincomposite(const KXRectangle &area) override
    {
        KXQuickDrawContext *c = KXQuickDrawContext::create_with_parameters(area.width, area.height, true,
                                                                           true, KXG_defaultcolors());
        if (c != nullptr) {
            c->setorigin(area.x, area.y);
            c->setclip(area);
        }
        return c;
    }
    void endcomposite(KXContext *context, void *region) override
    {
        KXRegionRects *rects = static_cast<KXRegionRects *>(region);
        KXBitmap *b = context->lock();
        KXSurface *s =
            KXG_surface_wrap(reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
        drawable pixmap = {KX_DRAWABLE_PIXMAP, s};
        const KXRectangle &origin = static_cast<KXQuickDrawContext *>(context)->getclip();
        for (const KXRectangle &r : rects->rects)
            target->copyarea(&pixmap, uint32_t(r.x), uint32_t(r.y), uint32_t(r.x - origin.x),
                             uint32_t(r.y - origin.y), r.width, r.height);
        KXG_surface_destroy(s);
        context->unlock(b);
        KXG_region_destroy(rects);
        delete context;
    }
};

// A scene with fills, frames, a dashed line, a pie slice and a translucent group.
void scene(KXContext *dc)
{
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    dc->setforeground(rgb(0xFFFFFF));
    dc->fillrect({0, 0, 32, 32});
    dc->setforeground(rgb(0x3060C0));
    dc->fillrect({2, 2, 12, 8});
    dc->setlineatts(2, KX_LINE_SOLID, 0, 0);
    dc->setforeground(rgb(0x000000));
    dc->drawrect({1, 1, 14, 10});
    dc->fillarc({16, 2, 14, 14}, 30, 200);
    uint8_t dashes[2] = {3, 2};
    dc->setdashes(0, dashes, 2);
    dc->setlineatts(1, KX_LINE_ON_OFF_DASH, 0, 0);
    dc->drawline(0, 20, 31, 20);
    dc->setopacity(128);
    dc->begin(false);
    dc->setforeground(rgb(0xFF0000));
    dc->setlineatts(0, KX_LINE_SOLID, 0, 0);
    dc->fillroundrect({4, 6, 20, 20}, 6);
    dc->end();
    dc->setopacity(255);
    dc->setforeground(rgb(0x00FF00));
    dc->fillrect({26, 26, 4, 4});
}

} // namespace

TEST(DrawingRecord, ReplayGivesThePixelsOfDrawingDirectly)
{
    std::unique_ptr<KXQuickDrawContext> direct(
        KXQuickDrawContext::create_with_parameters(32, 32, false, false, KXG_defaultcolors()));
    std::unique_ptr<KXQuickDrawContext> replayed(
        KXQuickDrawContext::create_with_parameters(32, 32, false, false, KXG_defaultcolors()));
    scene(direct.get());
    {
        Replayer recorder(replayed.get(), {0, 0, 32, 32});
        scene(&recorder);
        EXPECT_EQ(recorder.gettype(), KX_CONTEXT_PRINTER);
        recorder.execute();
    }
    KXBitmap *a = direct->lock(), *b = replayed->lock();
    int differing = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            uint32_t p = reinterpret_cast<uint32_t *>(a->data + size_t(a->bytes_per_line) * y)[x];
            uint32_t q = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
            if ((p & 0xFFFFFF) != (q & 0xFFFFFF) && differing++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": " << p << " direct, " << q
                              << " replayed";
        }
    EXPECT_EQ(differing, 0);
    direct->unlock(a);
    replayed->unlock(b);
}

TEST(DrawingRecord, RecordsSharedAndCopiedOnWrite)
{
    std::unique_ptr<KXQuickDrawContext> target(
        KXQuickDrawContext::create_with_parameters(8, 8, false, false, KXG_defaultcolors()));
    Replayer r(target.get(), {0, 0, 8, 8});
    r.setforeground(rgb(0x112233));
    r.fillrect({0, 0, 1, 1});
    r.fillrect({1, 0, 1, 1});
    r.setforeground(rgb(0x445566));
    r.fillrect({2, 0, 1, 1});
    KXMark *m = r.getmarks();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->next, nullptr);
    ASSERT_NE(m->next->next, nullptr);
    EXPECT_EQ(m->fill, m->next->fill);
    EXPECT_NE(m->next->fill, m->next->next->fill);
    EXPECT_EQ(m->fill->colour.pixel, 0x112233u);
    // begin(false) at ink 3 and opacity 255 records no group; drawpath records nothing.
    r.begin(false);
    r.end();
    KXPath *p = KXPath::create_line(0, 0, 5, 5, false);
    r.drawpath(p);
    p->release();
    EXPECT_EQ(m->next->next->next, nullptr);
    r.setopacity(128);
    r.begin(false);
    r.end();
    ASSERT_NE(m->next->next->next, nullptr);
    EXPECT_EQ(m->next->next->next->type, uint32_t(MARK_TYPE_GROUP));
    // A mark whose clip does not meet the replay clip is skipped.
    r.mark_indirect(target.get(), m, {4, 4, 4, 4});
    KXBitmap *b = target->lock();
    EXPECT_EQ(reinterpret_cast<uint32_t *>(b->data)[0], 0u);
    target->unlock(b);
}

TEST(DrawingRecord, ScaleWrapperAtFour)
{
    std::unique_ptr<KXQuickDrawContext> inner(
        KXQuickDrawContext::create_with_parameters(32, 32, true, true, KXG_defaultcolors()));
    KXContextScaleWrapper w(inner.get(), 4);
    w.setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    w.setforeground(rgb(0x000000));
    w.fillrect({1, 1, 2, 2});
    w.setclip({0, 0, 4, 4});
    EXPECT_EQ(inner->getclip().width, 16);
    EXPECT_EQ(w.getclip().height, 4);
    w.setlineatts(1, KX_LINE_SOLID, 0, 0);
    w.drawline(5, 5, 6, 5); // a pen 4 wide from (18, 18): rows 18 to 21, outside the clip
    w.setclip({0, 0, 8, 8});
    w.setquality(KX_QUALITY_ANTIALIASED);
    KXPath *p = KXPath::create_rectangle({6, 0, 1, 1}, false);
    w.fillpath(p, true);
    p->release();
    KXBitmap *b = inner->lock();
    auto at = [&](int x, int y) {
        return reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
    };
    EXPECT_EQ(at(4, 4), 0xFF000000u);
    EXPECT_EQ(at(11, 11), 0xFF000000u);
    EXPECT_EQ(at(3, 4), 0u);
    EXPECT_EQ(at(12, 11), 0u);
    EXPECT_EQ(at(18, 19), 0u);
    EXPECT_EQ(at(24, 0), 0xFF000000u);
    EXPECT_EQ(at(27, 3), 0xFF000000u);
    EXPECT_EQ(at(28, 3), 0u);
    inner->unlock(b);
}

// The wrapper loads the caller's font at four times its size from the process-wide font list,
// so text drawn through it gives the pixels of the large font drawn at the scaled point; a font
// the list does not hold is not passed on.
TEST(DrawingRecord, ScaleWrapperScalesFonts)
{
    KXFontlist list;
    static KXFontlist *s_list;
    s_list = &list;
    KXFontlist *(*saved)() = KXG_fontlisthook;
    KXG_fontlisthook = [] { return s_list; };
    uint16_t ten = 10, forty = 40;
    KXFontStruct *small = list.getfont("DejaVu Sans", ten, 0x55);
    KXFontStruct *large = list.getfont("DejaVu Sans", forty, 0x55);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    std::unique_ptr<KXQuickDrawContext> scaled(
        KXQuickDrawContext::create_with_parameters(96, 64, false, false, KXG_defaultcolors()));
    std::unique_ptr<KXQuickDrawContext> direct(
        KXQuickDrawContext::create_with_parameters(96, 64, false, false, KXG_defaultcolors()));
    {
        KXContextScaleWrapper w(scaled.get(), 4);
        w.setfont("DejaVu Sans", 10, 0x55, small);
        w.setforeground(rgb(0x000000));
        w.drawtext(2, 12, "Hg", 2, small, false, false);
        KXFontStruct unknown{};
        w.setfont("Nothing", 10, 0, &unknown); // not in the list: the large font stays
        w.drawtext(2, 12, "Hg", 2, &unknown, false, false);
    }
    direct->setfont("DejaVu Sans", 40, 0x55, large);
    direct->setforeground(rgb(0x000000));
    direct->drawtext(8, 48, "Hg", 2, large, false, false);
    direct->drawtext(8, 48, "Hg", 2, large, false, false);
    KXBitmap *a = scaled->lock(), *b = direct->lock();
    int inked = 0, differing = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 96; x++) {
            uint32_t p = reinterpret_cast<uint32_t *>(a->data + size_t(a->bytes_per_line) * y)[x];
            uint32_t q = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
            inked += p != 0;
            differing += p != q;
        }
    pngdump::write("scaled_text", reinterpret_cast<uint32_t *>(a->data), a->width, a->height,
                   a->bytes_per_line, 4);
    scaled->unlock(a);
    direct->unlock(b);
    EXPECT_GT(inked, 200);
    EXPECT_EQ(differing, 0);
    // The recording context measures text as every other context does (printed fields lay out
    // their lines with it).
    Replayer recorder(direct.get(), {0, 0, 32, 32});
    int width = recorder.textwidth(small, "Hg", 2, false);
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, direct->textwidth(small, "Hg", 2, false));
    KXG_fontlisthook = saved;
}

namespace
{

// A theme plug-in that records what it is asked and fills the part's rectangle red, its top-left
// pixel blue, through the context it is given.
struct ThemeCall {
    KXThemeDrawType type;
    KXThemeDrawInfo info;
    bool alpha;
    KXContext *target;
    KXRectangle clip;
};
std::vector<ThemeCall> s_themecalls;
bool s_themevector = false;
bool s_themealpha = false;

bool theme_needs_vector(KXThemeDrawType, const KXThemeDrawInfo &, bool alpha)
{
    s_themealpha = alpha;
    return s_themevector;
}

bool theme_property(int)
{
    return false;
}

void theme_draw(KXThemeDrawType type, const KXThemeDrawInfo &info, KXContext *target)
{
    s_themecalls.push_back({type, info, s_themealpha, target, target->getclip()});
    KXRectangle r = info.getrect(type);
    target->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    target->setforeground(rgb(0xFF0000));
    target->fillrect(r);
    target->setforeground(rgb(0x0000FF));
    target->fillrect({r.x, r.y, 1, 1});
}

const KXThemeSupport s_recordingtheme = {theme_needs_vector, theme_property, theme_draw};

// Installs the recording plug-in for one test.
struct ThemeInstalled {
    ThemeInstalled(bool vector)
    {
        s_themecalls.clear();
        s_themevector = vector;
        KXthemesupport = &s_recordingtheme;
    }
    ~ThemeInstalled() { KXthemesupport = nullptr; }
};

uint32_t pixelat(KXContext *dc, int x, int y)
{
    KXBitmap *b = dc->lock();
    uint32_t p = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
    dc->unlock(b);
    return p;
}

void dumppng(const char *name, KXContext *dc)
{
    KXBitmap *b = dc->lock();
    pngdump::write(name, reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
    dc->unlock(b);
}

const uint32_t RED = 0xFFFF0000u, BLUE = 0xFF0000FFu;

} // namespace

// The record's rectangle: top, left, bottom, right after the 16-bit track kind for sliders,
// scroll bars and progress bars, at the start for the other kinds.
TEST(DrawingTheme, RecordRectangles)
{
    KXThemeDrawInfo track;
    track.set<uint16_t>(0, 2); // slider
    track.set<int16_t>(2, 10);
    track.set<int16_t>(4, 20);
    track.set<int16_t>(6, 16);
    track.set<int16_t>(8, 120);
    for (KXThemeDrawType t : {THEME_DRAW_TYPE_SLIDER, THEME_DRAW_TYPE_SCROLLBAR, THEME_DRAW_TYPE_PROGRESS}) {
        KXRectangle r = track.getrect(t);
        EXPECT_EQ(r.x, 20);
        EXPECT_EQ(r.y, 10);
        EXPECT_EQ(r.width, 100);
        EXPECT_EQ(r.height, 6);
    }
    KXThemeDrawInfo part;
    part.set<int16_t>(0, -4);
    part.set<int16_t>(2, 3);
    part.set<int16_t>(4, 8);
    part.set<int16_t>(6, 7);
    part.set<uint32_t>(8, 1); // the state of a frame, the enabled flag of a group box or tab pane
    for (KXThemeDrawType t : {THEME_DRAW_TYPE_BUTTON, THEME_DRAW_TYPE_FRAME, THEME_DRAW_TYPE_GROUP,
                              THEME_DRAW_TYPE_TAB, THEME_DRAW_TYPE_TAB_PANE}) {
        KXRectangle r = part.getrect(t);
        EXPECT_EQ(r.x, 3);
        EXPECT_EQ(r.y, -4);
        EXPECT_EQ(r.width, 4);
        EXPECT_EQ(r.height, 12);
    }
    // A reversed rectangle is empty; setrect writes the layout getrect reads.
    part.set<int16_t>(4, -10);
    EXPECT_EQ(part.getrect(THEME_DRAW_TYPE_FRAME).height, 0);
    part.setrect(THEME_DRAW_TYPE_FRAME, {5, 6, 7, 8});
    EXPECT_EQ(part.get<int16_t>(0), 6);
    EXPECT_EQ(part.get<int16_t>(2), 5);
    EXPECT_EQ(part.get<int16_t>(4), 14);
    EXPECT_EQ(part.get<int16_t>(6), 12);
    EXPECT_EQ(part.get<uint32_t>(8), 1u);
}

// Without a plug-in nothing is drawn; with one the part is drawn through the context itself or,
// when the plug-in asks for it, through a vector context over the layer with its clip.
TEST(DrawingTheme, OffscreenContextDrawsThroughThePlugIn)
{
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(16, 16, true, true, KXG_defaultcolors()));
    KXThemeDrawInfo frame;
    frame.setrect(THEME_DRAW_TYPE_FRAME, {2, 3, 4, 5});
    dc->drawtheme(THEME_DRAW_TYPE_FRAME, frame);
    EXPECT_EQ(pixelat(dc.get(), 3, 4), 0u);
    {
        ThemeInstalled theme(false);
        dc->drawtheme(THEME_DRAW_TYPE_FRAME, frame);
        ASSERT_EQ(s_themecalls.size(), 1u);
        EXPECT_EQ(s_themecalls[0].target, dc.get());
        EXPECT_TRUE(s_themecalls[0].alpha);
        EXPECT_EQ(pixelat(dc.get(), 2, 3), BLUE);
        EXPECT_EQ(pixelat(dc.get(), 5, 7), RED);
        EXPECT_EQ(pixelat(dc.get(), 6, 7), 0u);
        EXPECT_EQ(pixelat(dc.get(), 5, 8), 0u);
    }
    {
        ThemeInstalled theme(true);
        KXThemeDrawInfo bar;
        bar.set<uint16_t>(0, 0);
        bar.setrect(THEME_DRAW_TYPE_SCROLLBAR, {6, 10, 8, 3});
        KXThemeDrawInfo before = bar;
        dc->setclip({0, 0, 10, 16});
        dc->drawtheme(THEME_DRAW_TYPE_SCROLLBAR, bar);
        ASSERT_EQ(s_themecalls.size(), 1u);
        EXPECT_NE(s_themecalls[0].target, dc.get());
        EXPECT_EQ(s_themecalls[0].clip.width, 10);
        EXPECT_EQ(memcmp(bar.bytes, before.bytes, KXThemeDrawInfo::SIZE), 0);
        EXPECT_EQ(pixelat(dc.get(), 6, 10), BLUE);
        EXPECT_EQ(pixelat(dc.get(), 9, 12), RED);
        EXPECT_EQ(pixelat(dc.get(), 10, 12), 0u);
        EXPECT_EQ(pixelat(dc.get(), 9, 13), 0u);
        // The context's own state is not changed by a vector drawing.
        EXPECT_EQ(dc->getclip().width, 10);
        dumppng("theme_offscreen", dc.get());
    }
}

// At scale 4 the part is drawn at its own size into a memory context clipped to it (and to the
// clip in force), and those pixels reach the inner context four times as large.
TEST(DrawingTheme, ScaleWrapperDrawsThePartScaled)
{
    std::unique_ptr<KXQuickDrawContext> inner(
        KXQuickDrawContext::create_with_parameters(32, 32, true, true, KXG_defaultcolors()));
    KXContextScaleWrapper w(inner.get(), 4);
    ThemeInstalled theme(false);
    KXThemeDrawInfo button;
    button.set<int16_t>(0, 1); // top
    button.set<int16_t>(2, 2); // left
    button.set<int16_t>(4, 3); // bottom
    button.set<int16_t>(6, 5); // right
    w.setclip({0, 0, 4, 8});
    w.drawtheme(THEME_DRAW_TYPE_BUTTON, button);
    ASSERT_EQ(s_themecalls.size(), 1u);
    EXPECT_EQ(s_themecalls[0].clip.x, 2);
    EXPECT_EQ(s_themecalls[0].clip.y, 1);
    EXPECT_EQ(s_themecalls[0].clip.width, 2); // the part's columns 2 and 3 lie within the clip
    EXPECT_EQ(s_themecalls[0].clip.height, 2);
    dumppng("theme_scaled", inner.get());
    EXPECT_EQ(pixelat(inner.get(), 8, 4), BLUE);
    EXPECT_EQ(pixelat(inner.get(), 11, 7), BLUE);
    EXPECT_EQ(pixelat(inner.get(), 12, 4), RED);
    EXPECT_EQ(pixelat(inner.get(), 15, 11), RED);
    EXPECT_EQ(pixelat(inner.get(), 16, 4), 0u); // outside the clip
    EXPECT_EQ(pixelat(inner.get(), 7, 4), 0u);
    EXPECT_EQ(pixelat(inner.get(), 8, 3), 0u);
    EXPECT_EQ(pixelat(inner.get(), 8, 12), 0u);
    // A part far larger than any surface draws only what the clip shows.
    s_themecalls.clear();
    w.setclip({0, 0, 8, 8});
    KXThemeDrawInfo huge;
    huge.setrect(THEME_DRAW_TYPE_FRAME, {-30000, -30000, 60000, 60000});
    w.drawtheme(THEME_DRAW_TYPE_FRAME, huge);
    ASSERT_EQ(s_themecalls.size(), 1u);
    EXPECT_EQ(s_themecalls[0].clip.width, 8);
    EXPECT_EQ(pixelat(inner.get(), 31, 31), RED);
}

// The recording context keeps its own copy of the record: the caller's may be gone by the time
// the marks are replayed, and the replay draws what was asked.
TEST(DrawingTheme, RecordingKeepsACopyOfTheRecord)
{
    std::unique_ptr<KXQuickDrawContext> target(
        KXQuickDrawContext::create_with_parameters(32, 32, false, false, KXG_defaultcolors()));
    ThemeInstalled theme(false);
    Replayer recorder(target.get(), {0, 0, 32, 32});
    {
        KXThemeDrawInfo tab;
        tab.setrect(THEME_DRAW_TYPE_TAB, {4, 5, 6, 2});
        tab.set<uint8_t>(9, 1); // hilited
        recorder.drawtheme(THEME_DRAW_TYPE_TAB, tab);
        memset(tab.bytes, 0x7F, sizeof(tab.bytes));
    }
    EXPECT_TRUE(s_themecalls.empty());
    KXMark *m = recorder.getmarks();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, uint32_t(MARK_TYPE_GROUP));
    ASSERT_NE(m->group.head, nullptr);
    EXPECT_EQ(m->group.head->type, uint32_t(MARK_TYPE_THEME));
    recorder.execute();
    ASSERT_FALSE(s_themecalls.empty());
    for (const ThemeCall &c : s_themecalls) {
        EXPECT_EQ(c.type, THEME_DRAW_TYPE_TAB);
        EXPECT_EQ(c.info.get<uint8_t>(9), 1);
        EXPECT_EQ(c.info.getrect(THEME_DRAW_TYPE_TAB).width, 6);
    }
    EXPECT_EQ(pixelat(target.get(), 4, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixelat(target.get(), 9, 6) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixelat(target.get(), 10, 6) & 0xFFFFFF, 0u);
}
