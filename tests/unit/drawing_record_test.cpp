// The recording context and the scaling wrapper: marks with shared or copied records, groups,
// replay through a memory context giving the pixels of drawing directly, and drawing at scale 4.
#include <gtest/gtest.h>

#include <memory>

#include "metacontext.h"
#include "offscreen.h"
#include "region.h"
#include "scalewrapper.h"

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
