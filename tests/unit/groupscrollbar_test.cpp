// A group with a scrollbar draws it over its content: the scrollbar laid out at the group's
// right edge shows its frame and arrows, and the content left of it stays as it was. Groups and
// fields with nothing to scroll draw their scrollbars disabled.
#include "support/objecttree.h"

#include "button.h"
#include "context.h"
#include "execpoint.h"
#include "field.h"
#include "group.h"
#include "offscreen.h"
#include "scrollbar.h"
#include "startup.h"
#include "support/pngdump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

using namespace kxtest;

class GroupScrollbar : public CardWorld
{
};

TEST_F(GroupScrollbar, AGroupDrawsItsVerticalScrollbar)
{
    KXlook = LF_MAC;
    KXGroup *g = group("g");
    g->setflag(true, F_VISIBLE | F_LOCK_LOCATION);
    g->setflag(false, F_OPAQUE | F_SHOW_BORDER);
    g->setrect({0, 0, 100, 60});
    KXExecPoint ep(g);
    ep.copysvalue("true", 4);
    ASSERT_EQ(g->setprop(0, P_VSCROLLBAR, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    stack->open();
    KXScrollbar *sb = g->getvscrollbar();
    ASSERT_NE(sb, nullptr);
    const KXRectangle r = sb->getrect();
    ASSERT_GT(r.width, 0);
    ASSERT_EQ(r.x + r.width, 100);

    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(100, 60, false, false, KXG_defaultcolors()));
    ASSERT_NE(dc, nullptr);
    dc->setclip({0, 0, 100, 60});
    KXColor green{};
    green.pixel = 0x00FF00;
    green.green = 0xFFFF;
    dc->setforeground(green);
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    dc->fillrect({0, 0, 100, 60});
    g->draw(dc.get(), {0, 0, 100, 60}, false);
    KXBitmap *b = dc->lock();
    pngdump::write("group-scrollbar", reinterpret_cast<uint32_t *>(b->data), b->width, b->height,
                   b->bytes_per_line);
    auto at = [&](int x, int y) {
        return reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
    };
    // The one-pixel frame of the Macintosh scrollbar on both long sides, green left of it.
    EXPECT_EQ(at(r.x, 30), 0xFF000000u);
    EXPECT_EQ(at(r.x + r.width - 1, 30), 0xFF000000u);
    EXPECT_EQ(at(r.x - 1, 30), 0xFF00FF00u);
    // Nothing to scroll: the thumb is as large as the range, so the scrollbar shows disabled:
    // the up arrow's body grey, the track pale grey.
    EXPECT_EQ(at(r.x + r.width / 2 - 1, r.y + 11), 0xFF808080u);
    EXPECT_EQ(sb->getthumbsize(), 60.0);
    EXPECT_EQ(sb->getendvalue() - sb->getstartvalue(), 60.0);
    EXPECT_TRUE(sb->issbdisabled());
    EXPECT_EQ(at(r.x + r.width / 2, 30), 0xFFE8E8E8u);
    dc->unlock(b);
}

TEST_F(GroupScrollbar, ThumbsFollowTheContentBeyondTheView)
{
    // A child reaching far below a 60-pixel view: the thumb is the view, the end the content's
    // extent from the view's start, the position the scroll offset.
    KXlook = LF_MAC;
    KXGroup *g = group("g");
    g->setflag(true, F_VISIBLE | F_LOCK_LOCATION);
    g->setflag(false, F_OPAQUE | F_SHOW_BORDER);
    KXButton *child = new KXButton;
    child->setflag(true, F_VISIBLE);
    child->setrect({10, 0, 40, 150});
    g->appendcontrol(child);
    g->setrect({0, 0, 100, 60});
    KXExecPoint ep(g);
    ep.copysvalue("true", 4);
    ASSERT_EQ(g->setprop(0, P_VSCROLLBAR, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    stack->open();
    KXScrollbar *sb = g->getvscrollbar();
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->getthumbsize(), 60.0);
    const KXRectangle &m = g->getminrect();
    const KXRectangle v = g->getgrect();
    EXPECT_GE(m.height, 150);
    EXPECT_EQ(sb->getendvalue(), double(g->getscrolly()) + (m.y + m.height - v.y));
    EXPECT_FALSE(sb->issbdisabled());
    double pos = -1;
    sb->getthumb(pos);
    EXPECT_EQ(pos, double(g->getscrolly()));
}

TEST_F(GroupScrollbar, AFieldWithTextInViewDrawsItsScrollbarDisabled)
{
    // One short line in a 100 x 60 field: the thumb covers the whole range, so the scrollbar
    // shows disabled, its track pale grey between the arrows and no thumb on it.
    KXlook = LF_MAC;
    KXField *f = new KXField;
    f->setname_cstring("f");
    f->setflag(true, F_VISIBLE);
    stack->appendcontrol(f);
    card->newcontrol(f, false);
    f->setrect({0, 0, 100, 60});
    KXExecPoint ep(f);
    ep.copysvalue("true", 4);
    ASSERT_EQ(f->setprop(0, P_VSCROLLBAR, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    f->settext(0, KXString("one line"), false);
    stack->open();
    KXScrollbar *sb = f->getvscrollbar();
    ASSERT_NE(sb, nullptr);
    EXPECT_TRUE(sb->issbdisabled());
    const KXRectangle r = sb->getrect();
    ASSERT_GT(r.height, 40);

    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(100, 60, false, false, KXG_defaultcolors()));
    ASSERT_NE(dc, nullptr);
    dc->setclip({0, 0, 100, 60});
    f->draw(dc.get(), {0, 0, 100, 60}, false);
    KXBitmap *b = dc->lock();
    pngdump::write("field-scrollbar-nothing", reinterpret_cast<uint32_t *>(b->data), b->width, b->height,
                   b->bytes_per_line);
    auto at = [&](int x, int y) {
        return reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
    };
    for (int y : {r.y + r.height / 2 - 5, r.y + r.height / 2, r.y + r.height / 2 + 5})
        EXPECT_EQ(at(r.x + r.width / 2, y), 0xFFE8E8E8u) << y;
    dc->unlock(b);
}

} // namespace
