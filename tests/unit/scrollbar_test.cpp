// The scrollbar: its record written by hand from its layout and read back byte for byte, the
// thumb geometry, and the input that moves the thumb and announces it (arrows, page areas,
// keys, a thumb drag), with a recording theme standing in for a native look.

#include "globalsettings.h"
#include "support/objectrecords.h"
#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "controlrecord.h"
#include "iofile.h"
#include "messagenames.h"
#include "scrollbar.h"
#include "stream.h"
#include "theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace kxtest;

// ---- the record ----

class ScrollbarRecordTest : public World
{
};

TEST_F(ScrollbarRecordTest, NewScrollbarWritesOnlyTheCommonRecord)
{
    KXScrollbar sb;
    sb.setid(7);
    EXPECT_EQ(sb.getrect().width, 20);
    EXPECT_EQ(sb.getrect().height, 20);
    EXPECT_TRUE(sb.getflag(F_TRAVERSAL_ON));
    EXPECT_TRUE(sb.ishorizontal()); // until it is first drawn
    EXPECT_EQ(saved(sb), std::string(1, '\17') + objectrecord(sb));
}

// Records built from the layout: loading them gives the values, saving gives the same bytes.
TEST_F(ScrollbarRecordTest, ThumbValuesRangeTextsAndNumberFormatRoundTrip)
{
    struct Case {
        uint32_t flags;
        std::vector<uint16_t> values; // position, size, line, page as stored
        const char *start;            // range texts (with F_SB_HAS_VALUES)
        const char *end;
        std::vector<uint16_t> format;
        double position, size, line, page; // as read
    };
    const Case cases[] = {
        // The default range: the stored numbers are the values.
        {F_SB_SAVE_VALUES, {1000, 2000, 100, 2000}, nullptr, nullptr, {}, 1000, 2000, 100, 2000},
        // A range of its own: the values are scaled from 0 .. 65535 into it.
        {F_SB_SAVE_VALUES | F_SB_HAS_VALUES,
         {65535, 13107, 655, 13107},
         "0",
         "100",
         {0, 2, 2},
         100,
         20,
         655 * 100.0 / 65535,
         20},
        {F_SB_SAVE_VALUES | F_SB_HAS_VALUES,
         {0, 6553, 0, 0},
         "10.50",
         "20.50",
         {0, 0, 0},
         10.5,
         6553 * 10.0 / 65535,
         0,
         0},
        // A reversed range.
        {F_SB_SAVE_VALUES | F_SB_HAS_VALUES,
         {32767, 0, 0, 0},
         "100",
         "0",
         {3, 0, 0},
         100 - 32767 * 100.0 / 65535,
         0,
         0,
         0},
        // The texts and format are only there with the thumb values.
        {F_SB_HAS_VALUES, {}, nullptr, nullptr, {}, 0, 8192, 512, 8192},
    };
    for (const Case &k : cases) {
        KXScrollbar sb;
        sb.setid(3);
        sb.setflag(true, k.flags);
        std::string bytes = objectrecord(sb);
        for (uint16_t v : k.values)
            bytes += u16(v);
        if ((k.flags & F_SB_SAVE_VALUES) && (k.flags & F_SB_HAS_VALUES)) {
            bytes += s2(k.start) + s2(k.end);
            for (uint16_t v : k.format)
                bytes += u16(v);
        }
        KXScrollbar back;
        uint32_t left = 0;
        ASSERT_EQ(loaded(back, bytes + '\3', "2.7", left), IO_NORMAL) << k.flags;
        EXPECT_EQ(left, 1u);
        EXPECT_NEAR(back.getstartvalue() + 0, k.start != nullptr ? atof(k.start) : 0, 1e-9);
        double pos;
        back.getthumb(pos);
        EXPECT_NEAR(pos, k.position, 1e-9) << k.flags;
        EXPECT_NEAR(back.getthumbsize(), k.size, 1e-9);
        EXPECT_NEAR(back.getlineinc(), k.line, 1e-9);
        EXPECT_NEAR(back.getpageinc(), k.page, 1e-9);
        EXPECT_EQ(saved(back), '\17' + bytes) << k.flags;
    }
}

TEST_F(ScrollbarRecordTest, OldVersionsTakeTheFocusBorderOffTheRectangle)
{
    KXScrollbar sb;
    sb.setid(3);
    sb.setrect({10, 10, 100, 24});
    std::string bytes = objectrecord(sb);
    uint32_t left;
    KXScrollbar older, newer;
    ASSERT_EQ(loaded(older, bytes, "2.0", left), IO_NORMAL);
    ASSERT_EQ(loaded(newer, bytes, "2.1", left), IO_NORMAL);
    EXPECT_EQ(newer.getrect().width, 100);
    EXPECT_EQ(older.getrect().x, 10 + KXfocuswidth);
    EXPECT_EQ(older.getrect().width, 100 - 2 * KXfocuswidth);
}

TEST_F(ScrollbarRecordTest, ShortRecordsFailWithoutCrashing)
{
    KXScrollbar sb;
    sb.setid(3);
    sb.setflag(true, F_SB_SAVE_VALUES | F_SB_HAS_VALUES);
    std::string bytes = objectrecord(sb) + u16(1) + u16(2) + u16(3) + u16(4) + s2("0") + s2("100") + u16(0);
    for (size_t cut : {objectrecord(sb).size() + 3, objectrecord(sb).size() + 9, bytes.size() - 1}) {
        KXScrollbar back;
        uint32_t left;
        EXPECT_NE(loaded(back, bytes.substr(0, cut), "2.7", left), IO_NORMAL) << cut;
    }
}

// ---- geometry ----

class ScrollbarTest : public CardWorld
{
  protected:
    KXScrollbar *sb = nullptr;

    void SetUp() override
    {
        CardWorld::SetUp();
        sb = new KXScrollbar;
        sb->setname_cstring("S");
        sb->setid(stack->newid());
        sb->setparent(card);
        stack->appendcontrol(sb);
        card->newcontrol(sb, false);
        KXbuttonstate = 1;
        // The Windows 95 look: the border inset is the border width.
        KXlook = LF_WIN95;
    }
    void TearDown() override
    {
        KXbuttonstate = 0;
        KXScrollbar::mode = SM_CLEARED;
        KXmodifierstate = 0;
        KXlook = LF_MAC;
        CardWorld::TearDown();
    }
    // A vertical scrollbar (as after a draw) of that rectangle, open.
    void place(KXRectangle r, bool horizontal = false)
    {
        sb->setflag(false, F_SB_ORIENTATION);
        sb->setflag(horizontal, 1);
        sb->setrect(r);
        sb->open();
        sb->setrect(r);
    }
    // Logs each scrollbar message with its parameter; passes the ones named in pass.
    void logmessages(const std::string &pass)
    {
        std::string script;
        for (const char *m :
             {"scrollbarDrag", "scrollbarLineInc", "scrollbarLineDec", "scrollbarPageInc", "scrollbarPageDec",
              "scrollbarBeginning", "scrollbarEnd", "mouseUp", "mouseRelease"}) {
            script += std::string("on ") + m + " p\nglobal gLog\nput \"" + m + " \" & p & \",\" after gLog\n";
            if (pass.find(m) != std::string::npos)
                script += std::string("pass ") + m + "\n";
            script += std::string("end ") + m + "\n";
        }
        setscript(sb, script);
    }
    void press(int16_t x, int16_t y, uint16_t button = 1)
    {
        sb->setmouse(x, y);
        sb->mdown(button);
    }
};

TEST_F(ScrollbarTest, ThumbNeedsALongSideOfMoreThanThreeShortSides)
{
    place({0, 0, 20, 60});
    EXPECT_EQ(sb->compute_thumb(0).height, 0);
    place({0, 0, 20, 61});
    EXPECT_GT(sb->compute_thumb(0).height, 0);
}

TEST_F(ScrollbarTest, ProportionalThumbAtEitherEndAndOverTheWholeRange)
{
    // Vertical 20 x 200, border 2 (set at opening): the bar is 16 x 196 from y 2; arrows of 16,
    // the track begins at 18 and is 196 - 32 + 1 = 165 long.
    place({0, 0, 20, 200});
    sb->setthumb(0, 6553.5, 100, 65535);
    KXRectangle t = sb->compute_thumb(0);
    EXPECT_EQ(t.y, 18);
    EXPECT_EQ(t.height, 16); // 165 * 6553.5 / 65535
    EXPECT_EQ(t.x, 2);
    EXPECT_EQ(t.width, 16);
    t = sb->compute_thumb(65535 - 6553.5);
    EXPECT_EQ(t.y, 18 + 148); // 18 + 58981.5 * 165 / 65535
    sb->setthumb(0, 65535, 100, 65535);
    t = sb->compute_thumb(0);
    EXPECT_EQ(t.y, 18);
    EXPECT_EQ(t.height, 164);
}

TEST_F(ScrollbarTest, ScaleThumbIsThirtyHighAlongAVerticalBar)
{
    sb->setflag(true, F_SB_SCALE);
    place({0, 0, 20, 130});
    sb->setthumb(0, 0, 1, 100);
    EXPECT_EQ(sb->compute_thumb(0).y, 2);
    EXPECT_EQ(sb->compute_thumb(50).y, 2 + (126 - 30) / 2);
    EXPECT_EQ(sb->compute_thumb(100).height, 30);
}

// ---- values and messages ----

TEST_F(ScrollbarTest, UpdateClampsIntoTheRangeInEitherDirection)
{
    place({0, 0, 20, 200});
    struct Case {
        const char *start, *end, *size;
        double to, expect;
    };
    const Case cases[] = {
        {"0", "100", "10", -5, 0},     {"0", "100", "10", 95, 90},
        {"0", "100", "10", 50, 50},    {"100", "0", "10", 105, 100},
        {"100", "0", "10", 5, 10},     {"0", "100", "500", 50, 0},     // size shrinks to the range
        {"-50", "-10", "10", -5, -20}, {"-50", "-10", "10", -60, -50}, // a range below zero
        {"100", "0", "500", 50, 100},  {"5", "5", "10", 7, 5},         // reversed, and empty
    };
    for (const Case &k : cases) {
        sb->setthumb(0, 0, 1, 65535);
        for (auto [which, value] : {std::pair<Properties, const char *>{P_STARTVALUE, k.start},
                                    {P_ENDVALUE, k.end},
                                    {P_THUMBSIZE, k.size}}) {
            KXExecPoint ep;
            ep.setsvalue(KXString(value));
            ASSERT_EQ(sb->setprop(0, which, ep, KXString(), KXString(), false), ES_NORMAL);
        }
        sb->update(k.to, KXM_scrollbar_drag);
        double pos;
        sb->getthumb(pos);
        EXPECT_DOUBLE_EQ(pos, k.expect) << k.start << " " << k.end << " " << k.to;
    }
}

TEST_F(ScrollbarTest, ArrowsAnnounceEveryStepEvenAtTheEnd)
{
    place({0, 0, 20, 200});
    sb->setthumb(65535 - 8192, 8192, 512, 65535);
    logmessages("");
    press(10, 195); // the increase arrow
    sb->mup(1);
    press(10, 195);
    sb->mup(1);
    EXPECT_EQ(logtext(), "scrollbarLineInc 57343,mouseUp 1,scrollbarLineInc 57343,mouseUp 1,");
    // The track after the thumb: a page less a line.
    clearlog();
    sb->setthumb(0, 8192, 512, 65535);
    press(10, 150);
    sb->mup(1);
    EXPECT_EQ(logtext(), "scrollbarPageInc 7680,mouseUp 1,");
}

TEST_F(ScrollbarTest, AnUnhandledStepIsFollowedByADrag)
{
    place({0, 0, 20, 200});
    sb->setthumb(0, 8192, 512, 65535);
    logmessages("scrollbarLineInc");
    press(10, 195);
    sb->mup(1);
    EXPECT_EQ(logtext(), "scrollbarLineInc 512,scrollbarDrag 512,mouseUp 1,");
}

TEST_F(ScrollbarTest, ShiftOnAnArrowGoesToTheEnds)
{
    place({0, 0, 20, 200});
    sb->setthumb(1000, 8192, 512, 65535);
    logmessages("");
    KXmodifierstate = 1;
    press(10, 195);
    sb->mup(1);
    press(10, 3);
    sb->mup(1);
    EXPECT_EQ(logtext(), "scrollbarEnd 57343,mouseUp 1,scrollbarBeginning 0,mouseUp 1,");
}

TEST_F(ScrollbarTest, DraggingTheThumbFollowsThePointer)
{
    place({0, 0, 20, 200});
    sb->setthumb(0, 1610, 100, 16100);
    logmessages("");
    press(10, 25); // on the thumb (y 18, 16 high)
    EXPECT_TRUE(sb->getstate(CS_SCROLL));
    // The drag track is the bar less two thicknesses, plus 1: 161 pixels for the range.
    sb->mfocus(10, 25 + 33);
    sb->mup(1);
    EXPECT_EQ(logtext(), "scrollbarDrag 3300,mouseUp 1,");
    EXPECT_FALSE(sb->getstate(CS_SCROLL));
}

TEST_F(ScrollbarTest, ReleaseOutsideIsMouseRelease)
{
    place({0, 0, 20, 200});
    sb->setthumb(0, 6553.5, 100, 65535);
    logmessages("");
    press(10, 25);
    sb->setmouse(100, 100);
    sb->mup(1);
    EXPECT_EQ(logtext(), "mouseRelease 1,");
}

TEST_F(ScrollbarTest, KeysStepThePosition)
{
    place({0, 0, 20, 200});
    sb->setthumb(1000, 8192, 512, 65535);
    logmessages("");
    const struct {
        uint32_t key;
        const char *log;
    } cases[] = {
        {0xff54, "scrollbarLineInc 1512,mouseUp 1,"}, {0xff52, "scrollbarLineDec 1000,mouseUp 1,"},
        {0xff56, "scrollbarPageInc 9192,mouseUp 1,"}, {0xff55, "scrollbarPageDec 1000,mouseUp 1,"},
        {0xff57, "scrollbarEnd 57343,mouseUp 1,"},    {0xff50, "scrollbarBeginning 0,mouseUp 1,"},
    };
    for (const auto &k : cases) {
        clearlog();
        EXPECT_TRUE(sb->kdown("", k.key));
        EXPECT_EQ(logtext(), k.log) << std::hex << k.key;
    }
    EXPECT_FALSE(sb->kdown("a", 'a'));
}

TEST_F(ScrollbarTest, EmbeddedScrollbarsSendNothing)
{
    place({0, 0, 20, 200});
    sb->setthumb(0, 8192, 512, 65535);
    logmessages("");
    sb->allowmessages(false);
    KXcurtool = T_POINTER;
    press(10, 195);
    sb->mup(1);
    KXcurtool = T_BROWSE;
    double pos;
    sb->getthumb(pos);
    EXPECT_EQ(pos, 512); // moved as in the browse tool
    EXPECT_EQ(logtext(), "");
}

// ---- the theme ----

// A theme that supports every widget, answers the part given and records what it was asked.
class RecordingTheme : public KXTheme
{
  public:
    uint32_t part = WTHEME_PART_UNDEFINED;
    std::vector<std::string> calls;
    bool iswidgetsupported(uint32_t type) override
    {
        calls.push_back("supported " + std::to_string(type));
        return true;
    }
    uint32_t hittest(const KXWidgetInfo &info, int16_t, int16_t, const KXRectangle &) override
    {
        calls.push_back("hittest " + std::to_string(info.type) + " " + std::to_string(info.datatype));
        return part;
    }
};

TEST_F(ScrollbarTest, BaseThemeBehavesAsNone)
{
    KXTheme base;
    KXRectangle in = {5, 6, 70, 80}, out = {1, 2, 3, 4};
    base.getwidgetrect(KXWidgetInfo(), WTHEME_METRIC_CONTENTSIZE, in, out);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.width, 0);
    base.getwidgetrect(KXWidgetInfo(), WTHEME_METRIC_PARTSIZE, in, out);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.height, 80);
    EXPECT_FALSE(base.iswidgetsupported(WTHEME_TYPE_SCROLLBAR));
    EXPECT_EQ(base.hittest(KXWidgetInfo(), 0, 0, in), 0u);

    place({0, 0, 20, 200});
    sb->setthumb(0, 6553.5, 100, 65535);
    KXRectangle own = sb->compute_thumb(0);
    KXcurtheme = &base;
    KXRectangle themed = sb->compute_thumb(0);
    KXcurtheme = nullptr;
    EXPECT_EQ(own.y, themed.y);
    EXPECT_EQ(own.height, themed.height);
}

TEST_F(ScrollbarTest, ThemeHitTestChoosesTheAction)
{
    place({0, 0, 20, 200});
    sb->setthumb(1000, 8192, 512, 65535);
    logmessages("");
    RecordingTheme theme;
    KXcurtheme = &theme;
    theme.part = WTHEME_PART_TRACK_INC;
    press(10, 10); // over the decrease arrow, but the theme says the page after the thumb
    sb->mup(1);
    KXcurtheme = nullptr;
    EXPECT_EQ(logtext(), "scrollbarPageInc 8680,mouseUp 1,");
    ASSERT_FALSE(theme.calls.empty());
    EXPECT_NE(std::find(theme.calls.begin(), theme.calls.end(), "hittest 24 1"), theme.calls.end());
}

TEST_F(ScrollbarTest, WidgetTypes)
{
    const struct {
        KXRectangle r;
        uint32_t flags;
        uint32_t type;
    } cases[] = {
        {{0, 0, 16, 200}, 0, WTHEME_TYPE_SCROLLBAR},
        {{0, 0, 200, 9}, 0, WTHEME_TYPE_SMALLSCROLLBAR},
        {{0, 0, 20, 40}, 0, WTHEME_TYPE_SMALLSCROLLBAR},
        {{0, 0, 8, 8}, 0, WTHEME_TYPE_SMALLSCROLLBAR},
        {{0, 0, 20, 200}, F_SB_SCALE, WTHEME_TYPE_SLIDER},
        {{0, 0, 200, 20}, F_SB_PROGRESS, WTHEME_TYPE_PROGRESSBAR},
    };
    for (const auto &k : cases) {
        sb->setflag(false, F_SB_SCALE | F_SB_PROGRESS);
        sb->setflag(true, k.flags);
        sb->setrect(k.r);
        EXPECT_EQ(sb->getwidgetthemetype(), k.type) << k.r.width << "x" << k.r.height;
    }
}

} // namespace

// ---- drawing ----

#include "context.h"
#include "fontlist.h"
#include "offscreen.h"
#include "support/pngdump.h"

#include <memory>

namespace
{

const uint32_t BLACK = 0xFF000000;

class ScrollbarDrawing : public ScrollbarTest
{
  protected:
    std::unique_ptr<KXQuickDrawContext> dc;
    void SetUp() override
    {
        ScrollbarTest::SetUp();
        dc.reset(KXQuickDrawContext::create_with_parameters(100, 110, false, false, KXG_defaultcolors()));
    }
    void TearDown() override
    {
        dc.reset();
        ScrollbarTest::TearDown();
    }
    void paint(const char *name)
    {
        sb->draw(dc.get(), sb->getrect(), false);
        KXBitmap *b = dc->lock();
        pngdump::write(name, reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line,
                       4);
        dc->unlock(b);
    }
    uint32_t at(int x, int y)
    {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
        dc->unlock(b);
        return v;
    }
};

TEST_F(ScrollbarDrawing, OrientationIsDecidedWhenDrawn)
{
    place({0, 0, 20, 20}, true);
    paint("square");
    EXPECT_FALSE(sb->ishorizontal()); // ties are vertical
    place({0, 0, 21, 20});
    paint("wide");
    EXPECT_TRUE(sb->ishorizontal());
}

TEST_F(ScrollbarDrawing, ProgressBarBlocksFillToThePosition)
{
    // Windows 95 look: 80 x 18 with border 2, the blocks area is 74 x 12 from (3, 3): blocks 8
    // wide with gaps of 2; position 150 of 100 .. 200 fills to 3 + 37 = 40.
    KXaccentcolor = {0, 0xFFFF, 0, 0};
    sb->setflag(true, F_SB_PROGRESS);
    place({0, 0, 80, 18}, true);
    for (auto [which, value] : {std::pair<Properties, const char *>{P_STARTVALUE, "100"},
                                {P_ENDVALUE, "200"},
                                {P_THUMBPOS, "150"}}) {
        KXExecPoint ep;
        ep.setsvalue(KXString(value));
        ASSERT_EQ(sb->setprop(0, which, ep, KXString(), KXString(), false), ES_NORMAL);
    }
    paint("progress");
    const uint32_t RED = 0xFFFF0000;
    const struct {
        int x;
        bool filled;
    } cases[] = {{3, true},  {10, true}, {11, false}, {12, false}, {13, true},
                 {33, true}, {40, true}, {41, false}, {44, false}, {70, false}};
    for (const auto &k : cases)
        EXPECT_EQ(at(k.x, 9) == RED, k.filled) << k.x;
    EXPECT_NE(at(3, 2), RED); // the border is outside the blocks
    EXPECT_NE(at(3, 15), RED);
}

TEST_F(ScrollbarDrawing, MacScrollbarArrowsThumbAndBorder)
{
    KXlook = LF_MAC;
    place({0, 0, 20, 100});
    sb->setthumb(0, 8192, 512, 65535);
    paint("mac");
    // The thumb is at least as long as the bar is thick: 18 x 18 below the first arrow, filled
    // with the palette's thumb colour.
    EXPECT_EQ(at(3, 22), 0xFF9999FF);
    EXPECT_EQ(at(1, 19), BLACK); // its top row
    // The up arrow's body in black, the one-pixel border around the bar.
    EXPECT_EQ(at(9, 11), BLACK);
    EXPECT_EQ(at(0, 50), BLACK);
    EXPECT_EQ(at(19, 50), BLACK);
    // The down arrow at the other end.
    EXPECT_EQ(at(9, 88), BLACK);
}

} // namespace

namespace
{

TEST_F(ScrollbarDrawing, WindowsScaleGrooveRunsAcrossTheWholeWidth)
{
    // A horizontal scale 100 x 30 in the Windows 95 look, its thumb in the middle. Its groove is
    // four lines across the whole control from y = g, g = min(8, k x 30 / 4 + 1) with k = 1 for
    // an inner height of 26 or more: grey, black, then two in the top colour (white).
    KXlook = LF_WIN95;
    sb->setflag(true, F_SB_SCALE);
    place({0, 0, 100, 30}, true);
    sb->setthumb(32767, 0, 512, 65535);
    ASSERT_GE(sb->getrect().height - 2 * sb->getborderwidth(), 26);
    paint("win-scale");
    for (int x : {5, 94}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(at(x, 8), 0xFF808080u);
        EXPECT_EQ(at(x, 9), BLACK);
        EXPECT_EQ(at(x, 10), 0xFFFFFFFFu);
        EXPECT_EQ(at(x, 11), 0xFFFFFFFFu);
    }
}

TEST_F(ScrollbarDrawing, MacScrollbarWithNothingToScrollHasAPaleTrack)
{
    // A thumb as large as the range leaves nothing to scroll: the scrollbar is drawn disabled,
    // its track between the arrows in the pale grey of the palette, with no thumb.
    KXlook = LF_MAC;
    const uint32_t PALE = 0xFFE8E8E8;
    for (bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        dc.reset(KXQuickDrawContext::create_with_parameters(100, 110, false, false, KXG_defaultcolors()));
        place(horizontal ? KXRectangle{0, 0, 100, 16} : KXRectangle{0, 0, 16, 100});
        sb->setthumb(0, 100, 10, 100);
        ASSERT_TRUE(sb->issbdisabled());
        paint(horizontal ? "mac-nothing-h" : "mac-nothing-v");
        for (int along : {20, 50, 80}) {
            int x = horizontal ? along : 8, y = horizontal ? 8 : along;
            EXPECT_EQ(at(x, y), PALE) << along;
        }
    }
}

} // namespace

namespace
{

// A horizontal scale 100 x 30 in the Macintosh look, at the start of 0 .. 65535 with the default
// increments (page 8192, line 512). The bar is shortened by 11 and moved on by 7: the thumb is
// 15 x 16 at x0 = 7, y 0. The groove is drawn from gx = 3, gy = 5 (the bar inset by 1, then by
// 2 and 4); below the thumb come the ticks: the thumb counts as 27 wide from x 1, so
// 65535 / (8192 - 512) + 1 = 9 intervals, the ends at 1 + 13 = 14 and 1 + 100 - 13 = 88 from
// y 18 to 22, the others at 14 + i x 74 / 9 from y 18 to 21.
TEST_F(ScrollbarDrawing, MacScaleThumbGrooveAndTicks)
{
    KXlook = LF_MAC;
    const uint32_t GREEN = 0xFF00FF00, THUMB = 0xFF9999FF;
    sb->setflag(true, F_SB_SCALE);
    ASSERT_TRUE(sb->setcolor(DI_SHADOW, KXString("0,255,0")));
    place({0, 0, 100, 30}, true);
    paint("mac-scale");
    const KXRectangle thumb = sb->compute_thumb(0);
    EXPECT_EQ(thumb.x, 7);
    EXPECT_EQ(thumb.y, 0);
    EXPECT_EQ(thumb.width, 15);
    EXPECT_EQ(thumb.height, 16);

    const struct {
        int x, y;
        uint32_t colour;
        const char *what;
    } cases[] = {
        {7, 5, BLACK, "the thumb's left edge"},
        {14, 0, BLACK, "the thumb's top edge"},
        {18, 5, THUMB, "the thumb's face"},
        {13, 11, THUMB, "the thumb's point"},
        {60, 4, BLACK, "the groove's upper edge"},
        {60, 6, GREEN, "the groove in the shadow colour"},
        {60, 8, BLACK, "the groove's lower edge"},
        {14, 20, BLACK, "the first end tick"},
        {14, 22, BLACK, "the first end tick's last row"},
        {88, 22, BLACK, "the last end tick"},
        {22, 20, BLACK, "the first inner tick"},
        {46, 20, BLACK, "the fourth inner tick"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(at(k.x, k.y), k.colour) << k.what << " at " << k.x << "," << k.y;
    EXPECT_NE(at(22, 22), BLACK); // inner ticks are a row shorter than the ends
    EXPECT_NE(at(18, 20), BLACK); // between the ticks

    // At the end of the range the thumb's left is 7 + 89 - 15 = 81.
    KXExecPoint ep;
    ep.setsvalue(KXString("65535"));
    ASSERT_EQ(sb->setprop(0, P_THUMBPOS, ep, KXString(), KXString(), false), ES_NORMAL);
    double pos;
    sb->getthumb(pos);
    EXPECT_EQ(sb->compute_thumb(pos).x, 81);
}

// The value label of a horizontal Macintosh-look scale: the position in the control's font,
// centred under the thumb but kept inside the control, its baseline the control's bottom less
// the descent, and in place of the ticks. A control whose height leaves no more than the
// ascent beside the thumb's 16 shows no label.
TEST_F(ScrollbarDrawing, MacScaleValueLabel)
{
    KXlook = LF_MAC;
    sb->setflag(true, F_SB_SCALE);
    sb->setfontindex(stack->loadfont("DejaVu Sans", 10, 0x55));
    sb->setflag(true, F_FONT);
    KXFontStruct *font = sb->getfont();
    ASSERT_NE(font, nullptr);
    const int ascent = font->ascent, descent = font->descent;
    KXExecPoint ep;
    ep.setsvalue(KXString("true"));
    ASSERT_EQ(sb->setprop(0, P_SHOWVALUE, ep, KXString(), KXString(), false), ES_NORMAL);

    // A new white context to draw into.
    auto fresh = [&]() {
        dc.reset(KXQuickDrawContext::create_with_parameters(100, 110, false, false, KXG_defaultcolors()));
        dc->setforeground(dc->getwhite());
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        dc->fillrect({0, 0, 100, 110});
    };
    // The dark pixels (the label's smoothed text, ticks) of a band of rows, as a box.
    auto blackbox = [&](int y0, int y1, int &x0, int &x1) {
        x0 = 1000;
        x1 = -1;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < 100; x++)
                if (uint32_t p = at(x, y);
                    (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
    };
    for (int position : {0, 32768, 65535}) {
        SCOPED_TRACE(position);
        fresh();
        place({0, 0, 100, 40}, true);
        const std::string value = std::to_string(position);
        ep.copysvalue(value.data(), uint32_t(value.size()));
        ASSERT_EQ(sb->setprop(0, P_THUMBPOS, ep, KXString(), KXString(), false), ES_NORMAL);
        paint("mac-scale-value");
        double pos;
        sb->getthumb(pos);
        const KXRectangle thumb = sb->compute_thumb(pos);
        // The label sits on the baseline 40 - descent, below the thumb.
        int x0, x1;
        blackbox(40 - descent - ascent, 40 - descent, x0, x1);
        ASSERT_GE(x1, x0) << "no label";
        EXPECT_GE(x0, 0);
        EXPECT_LE(x1, 99);
        int centre = (x0 + x1) / 2, thumbcentre = thumb.x + thumb.width / 2;
        if (position == 32768) {
            EXPECT_LE(std::abs(centre - thumbcentre), 2);
        }
        // No ticks below the thumb's end rows: the rows just under the thumb stay free of black
        // outside the label's own rows.
        int t0, t1;
        blackbox(thumb.y + thumb.height + 2, 40 - descent - ascent, t0, t1);
        EXPECT_LT(t1, t0) << "ticks drawn";
    }

    // Height 16 + ascent: no label; one more pixel: a label.
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        fresh();
        const int h = 16 + ascent + extra;
        place({0, 0, 100, uint16_t(h)}, true);
        paint("mac-scale-value-short");
        int x0, x1;
        blackbox(16, h, x0, x1);
        EXPECT_EQ(x1 >= x0, extra == 1);
    }
}

} // namespace

namespace
{

// Ranges a script may set that leave little or nothing to show: empty, reversed with a thumb
// larger than the range, below zero, and far beyond the coordinates. Every kind draws in every
// look without harm, its thumb inside the control or empty (a scale's thumb has its own fixed
// size, larger than a 4 x 4 control: that one only has to draw).
TEST_F(ScrollbarDrawing, BadRangesDrawWithinTheControl)
{
    const struct {
        const char *start, *end, *size, *position;
    } ranges[] = {
        {"0", "0", "10", "0"},
        {"100", "0", "500", "50"},
        {"-50", "-10", "10", "-30"},
        {"-1e300", "1e300", "1", "0"},
        {"1e300", "-1e300", "1e299", "1e299"},
        {"0", "1e-300", "0", "1e-301"},
        {"0", "100", "0", "50"},
    };
    const char *kinds[] = {"scrollbar", "scale", "progress"};
    const KXRectangle rects[] = {{0, 0, 100, 20}, {0, 0, 20, 100}, {0, 0, 4, 4}};
    for (int look : {LF_MOTIF, LF_MAC, LF_WIN95})
        for (const char *kind : kinds)
            for (const auto &r : rects)
                for (const auto &k : ranges) {
                    SCOPED_TRACE(std::to_string(look) + " " + kind + " " + std::to_string(r.width) + "x" +
                                 std::to_string(r.height) + " " + k.start + ".." + k.end);
                    KXlook = look;
                    sb->setthumb(0, 0, 1, 65535);
                    place(r, r.width > r.height);
                    for (auto [which, value] : {std::pair<Properties, const char *>{P_STYLE, kind},
                                                {P_STARTVALUE, k.start},
                                                {P_ENDVALUE, k.end},
                                                {P_THUMBSIZE, k.size},
                                                {P_THUMBPOS, k.position}}) {
                        KXExecPoint ep;
                        ep.setsvalue(KXString(value));
                        ASSERT_EQ(sb->setprop(0, which, ep, KXString(), KXString(), false), ES_NORMAL);
                    }
                    sb->draw(dc.get(), sb->getrect(), false);
                    double pos;
                    sb->getthumb(pos);
                    const KXRectangle t = sb->compute_thumb(pos);
                    if (t.width != 0 && t.height != 0 && r.width > 4) {
                        EXPECT_GE(t.x, r.x);
                        EXPECT_GE(t.y, r.y);
                        EXPECT_LE(t.x + t.width, r.x + r.width);
                        EXPECT_LE(t.y + t.height, r.y + r.height);
                    }
                }
}

} // namespace
