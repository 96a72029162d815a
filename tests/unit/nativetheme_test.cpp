// The native theme: widgets become theme draw records for the theme-support plug-in, which a
// recording plug-in stands in for here (none is shipped). The records' numbers are the ones the
// plug-in reads: track values scaled to 0-32767, button kinds, states and adornments.
#include "nativetheme.h"
#include "offscreen.h"
#include "osservices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

struct Drawn {
    KXThemeDrawType type;
    KXThemeDrawInfo record;
};
std::vector<Drawn> s_drawn;
bool s_properties[3] = {false, true, false};

bool needsvector(KXThemeDrawType, const KXThemeDrawInfo &, bool)
{
    return false;
}

bool property(int n)
{
    return n >= 0 && n < 3 && s_properties[n];
}

void record(KXThemeDrawType type, const KXThemeDrawInfo &info, KXContext *)
{
    s_drawn.push_back({type, info});
}

const KXThemeSupport s_plugin = {needsvector, property, record};

class NativeTheme : public testing::Test
{
  protected:
    KXNativeTheme theme;
    std::unique_ptr<KXQuickDrawContext> dc;
    bool savedaqua = KXaqua;

    void SetUp() override
    {
        KXthemesupport = &s_plugin;
        KXaqua = false;
        KXdoublesbarrows = false;
        s_drawn.clear();
        dc.reset(KXQuickDrawContext::create_with_parameters(64, 64, true, true, KXG_defaultcolors()));
    }
    void TearDown() override
    {
        KXthemesupport = nullptr;
        KXaqua = savedaqua;
    }

    // Draws the widget and gives the one record drawn.
    Drawn drawone(const KXWidgetInfo &info, const KXRectangle &r)
    {
        s_drawn.clear();
        EXPECT_TRUE(theme.drawwidget(dc.get(), info, r));
        EXPECT_EQ(s_drawn.size(), 1u) << info.type;
        return s_drawn.empty() ? Drawn{THEME_DRAW_TYPE_SLIDER, {}} : s_drawn.back();
    }
};

KXWidgetInfo widget(uint32_t type, uint32_t state = 0, KXScrollbarThemeInfo *values = nullptr,
                    uint32_t part = 0)
{
    KXWidgetInfo info;
    info.type = type;
    info.state = state;
    info.part = part;
    if (values != nullptr) {
        info.datatype = WTHEME_DATA_SCROLLBAR;
        info.data = values;
    }
    return info;
}

TEST_F(NativeTheme, LoadsOnlyWithAPlugInAndAnswersItsFixedFacts)
{
    EXPECT_TRUE(theme.load());
    KXThemeSupport partial = s_plugin;
    partial.draw = nullptr;
    KXthemesupport = &partial;
    EXPECT_FALSE(theme.load());
    KXthemesupport = nullptr;
    EXPECT_FALSE(theme.load());
    KXthemesupport = &s_plugin;

    EXPECT_EQ(theme.getthemeid(), 7);
    EXPECT_EQ(theme.getthemefamilyid(), 4);
    struct {
        int metric, value;
    } metrics[] = {{0, -1}, {1, 11}, {2, 12}, {5, 22}, {12, 21}, {3, 0}};
    for (const auto &m : metrics)
        EXPECT_EQ(theme.getmetric(m.metric), m.value) << m.metric;
    // Tabs only in the Aqua look; group boxes on a system of 10.3 or later.
    EXPECT_TRUE(theme.iswidgetsupported(WTHEME_TYPE_PUSHBUTTON));
    EXPECT_FALSE(theme.iswidgetsupported(WTHEME_TYPE_TAB));
    EXPECT_EQ(theme.iswidgetsupported(57), KXmajorosversion > 0x102F);
    // The plug-in's properties 1, 0 and 2 answer the theme's 2, 3 and 4.
    EXPECT_TRUE(theme.getthemepropbool(2));
    EXPECT_FALSE(theme.getthemepropbool(3));
    EXPECT_FALSE(theme.getthemepropbool(1));
}

TEST_F(NativeTheme, ScrollBarTracksScaleTheirValues)
{
    // Start 0, end 100, thumb 10 at 45: value 45 x 32767 / 90, view size 32767 x 10 / 90.
    KXScrollbarThemeInfo v = {0, 45, 100, 10, 10, 1};
    Drawn d = drawone(widget(WTHEME_TYPE_SCROLLBAR, 0, &v), {0, 0, 100, 16});
    EXPECT_EQ(d.type, THEME_DRAW_TYPE_SCROLLBAR);
    EXPECT_EQ(d.record.get<uint16_t>(0), 0);     // scroll bar
    EXPECT_EQ(d.record.get<int32_t>(10), 0);     // minimum
    EXPECT_EQ(d.record.get<int32_t>(14), 32767); // maximum
    EXPECT_EQ(d.record.get<int32_t>(18), 16383); // value
    EXPECT_EQ(d.record.get<uint16_t>(26), 0x5);  // thumb shown, horizontal
    EXPECT_EQ(d.record.get<int32_t>(30), 3640);  // view size
    EXPECT_EQ(d.record.get<uint16_t>(36), 1);    // horizontal flag
    KXRectangle bounds = d.record.getrect(THEME_DRAW_TYPE_SCROLLBAR);
    EXPECT_EQ(bounds.width, 100);
    EXPECT_EQ(bounds.height, 16);

    // No range (end less start is the thumb size): maximum 0, view size 1.
    KXScrollbarThemeInfo none = {0, 0, 10, 10, 10, 1};
    d = drawone(widget(WTHEME_TYPE_SCROLLBAR, 0, &none), {0, 0, 16, 100});
    EXPECT_EQ(d.record.get<int32_t>(14), 0);
    EXPECT_EQ(d.record.get<int32_t>(30), 1);
    EXPECT_EQ(d.record.get<int32_t>(18), 0);
    EXPECT_EQ(d.record.get<uint16_t>(36), 0);

    // The press state of the pressed part; a disabled bar reports none.
    struct {
        uint32_t part;
        uint8_t press;
    } presses[] = {{6, 0x8}, {4, 0x4}, {5, 0x10}, {3, 0x40}, {2, 0x1}};
    for (const auto &p : presses) {
        d = drawone(widget(WTHEME_TYPE_SCROLLBAR, WTHEME_STATE_PRESSED, &v, p.part), {0, 0, 100, 16});
        EXPECT_EQ(d.record.get<uint8_t>(34), p.press) << p.part;
    }
    d = drawone(widget(WTHEME_TYPE_SCROLLBAR, WTHEME_STATE_PRESSED | WTHEME_STATE_DISABLED, &v, 6),
                {0, 0, 100, 16});
    EXPECT_EQ(d.record.get<uint8_t>(34), 0);
    EXPECT_EQ(d.record.get<uint8_t>(28), 1);
}

TEST_F(NativeTheme, AShortVerticalBarIsLittleArrows)
{
    KXScrollbarThemeInfo v = {0, 5, 100, 10, 10, 1};
    KXRectangle r = {10, 20, 16, 30};
    Drawn d = drawone(widget(WTHEME_TYPE_SCROLLBAR, 0, &v), r);
    EXPECT_EQ(d.type, THEME_DRAW_TYPE_BUTTON);
    EXPECT_EQ(d.record.get<uint16_t>(8), 7);
    EXPECT_EQ(d.record.get<uint32_t>(10), 1u);
    KXRectangle a = d.record.getrect(THEME_DRAW_TYPE_BUTTON);
    EXPECT_EQ(a.x, 11);
    EXPECT_EQ(a.x + a.width, 26);
    struct {
        uint32_t state, part, drawstate;
    } states[] = {{WTHEME_STATE_PRESSED, 2, 2}, {WTHEME_STATE_PRESSED, 3, 3}, {WTHEME_STATE_DISABLED, 2, 0}};
    for (const auto &s : states)
        EXPECT_EQ(drawone(widget(WTHEME_TYPE_SCROLLBAR, s.state, &v, s.part), r).record.get<uint32_t>(10),
                  s.drawstate);
    // A click in its lower half is the increase arrow, in its upper half the decrease arrow.
    EXPECT_EQ(theme.hittest(widget(WTHEME_TYPE_SCROLLBAR, 0, &v), 15, 41, r),
              uint32_t(WTHEME_PART_ARROW_INC));
    EXPECT_EQ(theme.hittest(widget(WTHEME_TYPE_SCROLLBAR, 0, &v), 15, 25, r),
              uint32_t(WTHEME_PART_ARROW_DEC));
    // Other widgets answer whether the point is inside.
    EXPECT_EQ(theme.hittest(widget(WTHEME_TYPE_PUSHBUTTON), 15, 25, r), 1u);
    EXPECT_EQ(theme.hittest(widget(WTHEME_TYPE_PUSHBUTTON), 5, 25, r), 0u);
}

TEST_F(NativeTheme, SlidersAndProgressBars)
{
    // Ticks: the range over the page less the line increment.
    KXScrollbarThemeInfo v = {0, 50, 100, 0, 30, 5};
    KXWidgetInfo slider = widget(WTHEME_TYPE_SLIDER, 0, &v);
    slider.attributes = WTHEME_ATT_SHOWVALUE;
    Drawn d = drawone(slider, {0, 0, 120, 30});
    EXPECT_EQ(d.type, THEME_DRAW_TYPE_SLIDER);
    EXPECT_EQ(d.record.get<uint16_t>(0), 2);
    EXPECT_EQ(d.record.get<int32_t>(18), 16383); // 50 x 32767 / 100: no thumb taken off
    EXPECT_EQ(d.record.get<uint8_t>(30), 2);     // thumb pointing down with ticks
    EXPECT_EQ(d.record.get<uint16_t>(36), 4);
    EXPECT_EQ(d.record.getrect(THEME_DRAW_TYPE_SLIDER).height, 16);
    // Equal page and line increments give no ticks rather than a division by zero.
    KXScrollbarThemeInfo flat = {0, 50, 100, 0, 5, 5};
    slider.data = &flat;
    EXPECT_EQ(drawone(slider, {0, 0, 120, 30}).record.get<uint16_t>(36), 0);

    d = drawone(widget(WTHEME_TYPE_PROGRESSBAR, 0, &v), {0, 0, 120, 12});
    EXPECT_EQ(d.type, THEME_DRAW_TYPE_PROGRESS);
    EXPECT_EQ(d.record.get<uint16_t>(0), 3);
    EXPECT_EQ(d.record.get<uint16_t>(26), 0x1);
    // Without values only a small scroll bar is drawn.
    s_drawn.clear();
    theme.drawwidget(dc.get(), widget(WTHEME_TYPE_PROGRESSBAR), {0, 0, 120, 12});
    EXPECT_TRUE(s_drawn.empty());
}

TEST_F(NativeTheme, ButtonsFramesTabsAndGroupBoxes)
{
    struct {
        uint32_t type, state;
        uint16_t kind;
        uint32_t drawstate;
        uint16_t value, adornment;
        int inset;
    } buttons[] = {
        {WTHEME_TYPE_CHECKBOX, WTHEME_STATE_HILITED, 1, 1, 1, 0x20, 0},
        {WTHEME_TYPE_RADIOBUTTON, WTHEME_STATE_DISABLED, 2, 0, 0, 0, 0},
        {WTHEME_TYPE_PUSHBUTTON, WTHEME_STATE_PRESSED, 0, 2, 0, 0, 0},
        // The default button: 4 inside its rectangle, the default adornment unless pressed.
        {WTHEME_TYPE_PUSHBUTTON, WTHEME_STATE_DEFAULT, 0, 1, 0, 1, 4},
        {WTHEME_TYPE_PUSHBUTTON, WTHEME_STATE_DEFAULT | WTHEME_STATE_PRESSED, 0, 2, 0, 0, 4},
        {WTHEME_TYPE_BEVELBUTTON, 0, 3, 1, 0, 0, 0},
        {WTHEME_TYPE_OPTIONBUTTON, 0, 5, 1, 0, 0, 0},
        {WTHEME_TYPE_PULLDOWN, 0, 3, 1, 0, 0, 0},
    };
    KXRectangle r = {10, 10, 40, 20};
    for (const auto &b : buttons) {
        Drawn d = drawone(widget(b.type, b.state), r);
        EXPECT_EQ(d.type, THEME_DRAW_TYPE_BUTTON);
        EXPECT_EQ(d.record.get<uint16_t>(8), b.kind) << b.type;
        EXPECT_EQ(d.record.get<uint32_t>(10), b.drawstate) << b.type;
        EXPECT_EQ(d.record.get<uint16_t>(14), b.value) << b.type;
        EXPECT_EQ(d.record.get<uint16_t>(16), b.adornment) << b.type;
        KXRectangle got = d.record.getrect(THEME_DRAW_TYPE_BUTTON);
        EXPECT_EQ(got.x, r.x + b.inset) << b.type;
        EXPECT_EQ(got.width, r.width - 2 * b.inset) << b.type;
    }
    // A check box 14 high in the Aqua look is the small check box.
    KXaqua = true;
    EXPECT_EQ(drawone(widget(WTHEME_TYPE_CHECKBOX), {0, 0, 60, 14}).record.get<uint16_t>(8), 13);
    KXaqua = false;

    // A combo box: a border around its field, then the arrow button at its right end.
    s_drawn.clear();
    theme.drawwidget(dc.get(), widget(WTHEME_TYPE_COMBO), {0, 0, 100, 20});
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].record.get<uint16_t>(8), 4);
    EXPECT_EQ(s_drawn[0].record.get<uint16_t>(16), 0x80);
    KXRectangle button = s_drawn[0].record.getrect(THEME_DRAW_TYPE_BUTTON);
    EXPECT_EQ(button.x, 78);
    EXPECT_EQ(button.width, 22);
    KXRectangle field;
    KXWidgetInfo text = widget(WTHEME_TYPE_COMBO, 0, nullptr, WTHEME_PART_COMBOTEXT);
    theme.getwidgetrect(text, WTHEME_METRIC_CONTENTSIZE, {0, 0, 100, 20}, field);
    EXPECT_EQ(field.x, 2);
    EXPECT_EQ(field.width, 100 - 4 - 22);
    EXPECT_EQ(field.height, 16);

    Drawn d = drawone(widget(11, WTHEME_STATE_PRESSED), r);
    EXPECT_EQ(d.type, THEME_DRAW_TYPE_FRAME);
    EXPECT_EQ(d.record.get<uint32_t>(8), 2u);
    EXPECT_EQ(d.record.getrect(THEME_DRAW_TYPE_FRAME).x, 11);

    KXWidgetInfo tab = widget(WTHEME_TYPE_TAB, WTHEME_STATE_HILITED);
    tab.attributes = WTHEME_ATT_TABLASTSELECTED;
    d = drawone(tab, r);
    EXPECT_EQ(d.type, THEME_DRAW_TYPE_TAB);
    EXPECT_EQ(d.record.get<uint8_t>(8), 0);
    EXPECT_EQ(d.record.get<uint8_t>(9), 1);
    EXPECT_EQ(d.record.get<uint8_t>(11), 0);
    EXPECT_EQ(d.record.get<uint8_t>(12), 1);

    // A group box starts 2 below its title.
    KXRectangle title = {12, 8, 30, 10};
    KXWidgetInfo group = widget(59);
    group.datatype = WTHEME_DATA_RECT;
    group.data = &title;
    d = drawone(group, r);
    EXPECT_EQ(d.type, THEME_DRAW_TYPE_GROUP);
    EXPECT_EQ(d.record.get<int16_t>(0), 20);
    EXPECT_EQ(d.record.get<uint32_t>(8), 1u);
    EXPECT_EQ(d.record.get<uint8_t>(12), 1);
    EXPECT_EQ(d.record.get<uint8_t>(13), 1);
}

} // namespace
