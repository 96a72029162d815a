// Buttons drawn into a small memory context in DejaVu Sans 12: the Macintosh standard face, its
// default ring, the pressed Windows face, check boxes and radio buttons, a disabled label, the
// label-width strip and the tabs of a tabbed button. The context is first filled with green, so
// that what a drawing leaves alone stays green.
#include "globalsettings.h"
#include "support/objecttree.h"

#include "button.h"
#include "card.h"
#include "context.h"
#include "eventloop.h"
#include "fontlist.h"
#include "messagenames.h"
#include "offscreen.h"
#include "osservices.h"
#include "pendingmessages.h"
#include "stack.h"
#include "startup.h"
#include "support/pngdump.h"
#include "theme.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

const uint32_t GREEN = 0xFF00FF00;
const uint32_t BLACK = 0xFF000000;
const uint32_t WHITE = 0xFFFFFFFF;
const uint32_t BLUE = 0xFF0000FF;
const uint32_t MACGREY = 0xFF707070;

bool bluish(uint32_t p)
{
    return (p & 0xFF) > 0x80 && ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80;
}

// The box of the pixels a test picks.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

class ButtonDraw : public ::testing::Test
{
  protected:
    static const int W = 110, H = 60;

    void SetUp() override
    {
        kxtest::openengine(false);
        KXscreen = KXU_newnouidevice();
        KXlook = LF_MAC;
        stack = kxtest::liststack("Main");
        card = kxtest::numberedcards(stack, 1)[0];
        button = new KXButton;
        button->setname_cstring("OK");
        stack->appendcontrol(button);
        card->newcontrol(button, false);
        button->setfontindex(stack->loadfont("DejaVu Sans", 12, 0x55));
        button->setflag(true, F_FONT);
        button->setrect(KXRectangle{10, 10, 80, 21});
        stack->open();
        ASSERT_NE(button->getopened(), 0);
        font = button->getfont();
        ASSERT_NE(font, nullptr);
        dc.reset(KXQuickDrawContext::create_with_parameters(W, H, false, false, KXG_defaultcolors()));
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override
    {
        dc.reset();
        KXlook = LF_MAC;
        kxtest::closeengine(false);
        delete KXscreen;
        KXscreen = KXU_idledevice();
    }
    void setcolor(uint16_t slot, const char *value) { ASSERT_TRUE(button->setcolor(slot, KXString(value))); }
    void setstyle(uint16_t style)
    {
        button->setflag(false, F_BUTTON_STYLE);
        button->setflag(true, style);
    }
    void draw(const char *name)
    {
        dc->setclip({0, 0, W, H});
        KXColor g{};
        g.green = 0xFFFF;
        g.pixel = 0x00FF00;
        dc->setforeground(g);
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        dc->fillrect({0, 0, W, H});
        button->draw(dc.get(), {0, 0, W, H}, false);
        KXBitmap *b = dc->lock();
        pngdump::write(name, reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
        dc->unlock(b);
    }
    uint32_t at(int x, int y)
    {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
        dc->unlock(b);
        return v;
    }
    template <class F> Box boxof(F pick, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H)
    {
        Box b;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (pick(at(x, y))) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    int count(uint32_t colour, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += at(x, y) == colour;
        return n;
    }
    int textwidth(const char *s) { return dc->textwidth(font, s, uint16_t(strlen(s)), false); }

    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXButton *button = nullptr;
    KXFontStruct *font = nullptr;
    std::unique_ptr<KXQuickDrawContext> dc;
};

} // namespace

// The standard button 80 x 21 at (10, 10) in the Macintosh look: margins 4, the label centred
// on x = 10 + 4 + 72 / 2 = 50 with its baseline at cy - 16 / 2 + ascent + descent - 2 where
// cy = 10 + 4 + 13 / 2 = 20; the platform face inside the rounded outline.
TEST_F(ButtonDraw, MacStandardButtonFaceOutlineAndCentredLabel)
{
    setcolor(DI_FORE, "0,0,255");
    draw("button-mac-standard");
    const int L = 10, T = 10, R = 90, B = 31;
    // The rounded outline: its corners are cut.
    EXPECT_EQ(at(L + 2, T), BLACK);
    EXPECT_EQ(at(L, T + 2), BLACK);
    EXPECT_EQ(at(R - 1, B - 3), BLACK);
    EXPECT_EQ(at(L, T), GREEN);
    EXPECT_EQ(at(R - 1, B - 1), GREEN);
    // The bevel: the top colour on row T + 2, the bottom colour on row B - 3, Mac grey on B - 2.
    EXPECT_EQ(at(40, T + 2), WHITE);
    EXPECT_EQ(at(40, B - 3), BLACK);
    EXPECT_EQ(at(40, B - 2), MACGREY);
    // The label.
    int baseline = 20 - 16 / 2 + font->ascent + font->descent - 2;
    int tw = textwidth("OK");
    Box text = boxof(bluish);
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.x0, 50 - tw / 2 - 1);
    EXPECT_LE(text.x1, 50 - tw / 2 + tw + 1);
    EXPECT_LE(text.y1, baseline);
    EXPECT_GE(text.y1, baseline - 1);
    EXPECT_GE(text.y0, baseline - font->ascent - 1);
}

// Drawn as the default button: the ring on the rectangle and the face 3 pixels inside it in the
// Macintosh look; a 1-pixel border and the face 1 pixel inside in the Windows 95 look.
TEST_F(ButtonDraw, DefaultRingAndTheFaceInsideIt)
{
    button->setstate(true, CS_SHOW_DEFAULT);
    draw("button-mac-default");
    EXPECT_EQ(at(13, 10), BLACK); // the ring's top row starts at L + 3
    EXPECT_EQ(at(10, 13), BLACK);
    EXPECT_EQ(at(10, 10), GREEN); // its corner is cut
    EXPECT_EQ(at(15, 13), BLACK); // the face's outline: (L + 2, T) of the rect inset by 3
    EXPECT_EQ(at(13, 15), BLACK);

    KXlook = LF_WIN95;
    setcolor(DI_BORDER, "255,0,0");
    draw("button-win-default");
    EXPECT_EQ(at(10, 20), 0xFFFF0000); // the border in the border colour
    EXPECT_EQ(at(50, 10), 0xFFFF0000);
    EXPECT_NE(at(11, 20), 0xFFFF0000); // the face's frame one pixel inside
}

// In the Windows 95 look a hilited standard button is framed sunken and its label moves one
// pixel right and down.
TEST_F(ButtonDraw, PressedWindowsButtonShiftsItsLabel)
{
    KXlook = LF_WIN95;
    setcolor(DI_FORE, "0,0,255");
    draw("button-win-plain");
    Box plain = boxof(bluish);
    EXPECT_EQ(at(10, 10), WHITE); // raised: the top colour at the top left
    button->setstate(true, CS_HILITED);
    draw("button-win-hilited");
    Box pressed = boxof(bluish);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(pressed.x0, plain.x0 + 1);
    EXPECT_EQ(pressed.y0, plain.y0 + 1);
    EXPECT_EQ(pressed.y1, plain.y1 + 1);
    EXPECT_NE(at(10, 10), WHITE); // sunken
}

// Check boxes: with showHilite on and not hilited no box is drawn; a hilited Macintosh check
// box draws its box of 12 at (L + 4 - 2, T + 1 + (21 - 13) / 2) with the tick inside; a
// Windows radio button's dot is two crossed rectangles at (X + 3, Y - 1) and (X + 4, Y - 2).
TEST_F(ButtonDraw, CheckBoxesAndRadioButtons)
{
    setstyle(BS_CHECKBOX);
    button->setflag(false, F_SHOW_BORDER | F_ALIGN_CENTER | F_OPAQUE | F_HILITE_BORDER);
    button->setflag(true, F_SHOW_HILITE);
    draw("check-showhilite-off");
    EXPECT_EQ(count(BLACK, 10, 10, 30, 31), 0);

    button->setstate(true, CS_HILITED);
    draw("check-mac-hilited");
    const int bx = 10 + 4 - 2, by = 10 + 1 + (21 - 13) / 2;
    // The inner box b is (bx + 1, by + 1, 10, 10); its outline grown by 1 is the box itself.
    EXPECT_EQ(at(bx, by + 5), BLACK);
    EXPECT_EQ(at(bx + 11, by + 5), BLACK);
    EXPECT_EQ(at(bx + 1 + 4, by + 1 + 7), BLACK); // the tick's bottom (x + 4, y + 7)
    EXPECT_EQ(at(bx - 1, by + 5), GREEN);
    // The label starts after the box: x = L + 4 - 2 + bw + 4 + 13.
    setcolor(DI_FORE, "0,0,255");
    draw("check-mac-label");
    Box text = boxof(bluish);
    ASSERT_FALSE(text.empty());
    int x = 10 + 4 - 2 + button->getborderwidth() + 4 + 13;
    EXPECT_GE(text.x0, x);
    EXPECT_LE(text.x0, x + 2);

    KXlook = LF_WIN95;
    setstyle(BS_RADIO);
    draw("radio-win-hilited");
    const int X = 10 + 4, Y = 10 + 21 / 2;
    EXPECT_EQ(at(X + 3, Y - 1), BLACK);
    EXPECT_EQ(at(X + 6, Y), BLACK);
    EXPECT_EQ(at(X + 4, Y - 2), BLACK);
    EXPECT_EQ(at(X + 5, Y + 1), BLACK);
    EXPECT_EQ(at(X + 2, Y - 1), WHITE); // the white inside of the ring
    button->setstate(false, CS_HILITED);
    button->setflag(false, F_SHOW_HILITE);
    draw("radio-win-plain");
    EXPECT_EQ(at(X + 4, Y - 1), WHITE);
}

// A disabled label in the Windows 95 look is drawn twice, one pixel apart: in the top colour
// below and right, then in the bottom colour.
TEST_F(ButtonDraw, DisabledWindowsLabelIsEmbossed)
{
    KXlook = LF_WIN95;
    setcolor(DI_TOP, "255,0,0");
    setcolor(DI_BOTTOM, "0,0,255");
    button->setflag(false, F_SHOW_BORDER);
    button->setflag(true, F_DISABLED);
    draw("button-win-disabled");
    Box red = boxof([](uint32_t p) { return p == 0xFFFF0000; }, 12, 12, 88, 29);
    Box blue = boxof([](uint32_t p) { return p == BLUE; }, 12, 12, 88, 29);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    EXPECT_EQ(red.x1, blue.x1 + 1);
    EXPECT_EQ(red.y1, blue.y1 + 1);
}

// With labelWidth 30 the face starts 30 pixels right of the rectangle and the name is drawn in
// the freed strip.
TEST_F(ButtonDraw, LabelWidthStripHoldsTheName)
{
    setstyle(BS_RECTANGLE);
    button->setflag(false, F_SHOW_BORDER);
    button->labelwidth = 30;
    button->setlabel("x");
    setcolor(DI_BACK, "255,0,0");
    setcolor(DI_FORE, "0,0,255");
    draw("button-labelwidth");
    EXPECT_EQ(at(39, 20), GREEN);
    EXPECT_EQ(at(40, 12), 0xFFFF0000);
    EXPECT_EQ(at(89, 30), 0xFFFF0000);
    Box name = boxof(bluish, 10, 10, 40, 31);
    ASSERT_FALSE(name.empty());
    EXPECT_GE(name.x0, 10 + 4);
}

// Tabs in the Macintosh look: a tab named "(B" is drawn as "B", in the context's grey; the
// others in the fore colour; the current tab is filled with the back colour, the others with
// the shadow colour.
TEST_F(ButtonDraw, TabsDrawTheirNamesAndTheDisabledOneInGrey)
{
    setstyle(BS_MENU);
    button->menumode = WM_TOP_LEVEL;
    button->setrect({5, 5, 100, 50});
    button->setmenustring("A\n(B");
    button->setflag(false, F_BUTTON_SHOW_NAME);
    setcolor(DI_FORE, "0,0,255");
    setcolor(DI_SHADOW, "255,0,0");
    draw("tabs-mac");
    const int A = font->ascent, th = A + 8, d = (th - 2) / 3;
    int twA = textwidth("A");
    // Tab 2 starts where tab 1 ends: x0 = 7 + twA + 9 + 2 th / 3.
    int x1 = 7 + twA + 9 + (2 * th) / 3;
    EXPECT_GT(count(0xFFFF0000, x1 + d + 2, 5 + 3, x1 + d + 6, 5 + th - 1), 0); // its shadow fill
    Box first = boxof(bluish, 7, 5, x1, 5 + th);
    EXPECT_FALSE(first.empty());
    // The second name: no blue, and grey where its letter is, starting at x0 + th / 2 + 2.
    Box second = boxof(bluish, x1, 5, 105, 5 + th);
    EXPECT_TRUE(second.empty());
    // Grey ink over the red fill raises the green channel; black and red leave it at 0.
    int lx = x1 + th / 2 + 2, tw = textwidth("B"), greyish = 0;
    for (int y = 5 + 3; y < 5 + th; y++)
        for (int x = lx; x <= lx + tw; x++)
            greyish += ((at(x, y) >> 8) & 0xFF) >= 0x40 && ((at(x, y) >> 8) & 0xFF) <= 0x90;
    EXPECT_GT(greyish, 5);
    EXPECT_EQ(count(BLACK, lx, 5 + 4, lx + tw, 5 + th - 2), 0);
    // The pane's frame below the tabs, open under the current tab.
    EXPECT_EQ(at(50, 5 + th), BLACK);
    EXPECT_EQ(at(5, 40), BLACK);
}

// Bad input: a label of two megabytes and 100,000 lines draws without trouble.
TEST_F(ButtonDraw, HugeLabelsAreBounded)
{
    std::string big(2 << 20, 'W');
    button->setlabel(big);
    draw("button-huge");
    std::string lines;
    for (int i = 0; i < 100000; i++)
        lines += "line\n";
    button->setlabel(lines);
    draw("button-many-lines");
    SUCCEED();
}

namespace
{

// A theme of id 7 that draws push buttons (and nothing else); it notes what it drew.
class NativeTheme : public KXTheme
{
  public:
    std::vector<uint32_t> drawn;
    int getthemeid() override { return 7; }
    bool iswidgetsupported(uint32_t type) override { return type == WTHEME_TYPE_PUSHBUTTON; }
    bool drawwidget(KXContext *, const KXWidgetInfo &info, const KXRectangle &) override
    {
        drawn.push_back(info.state);
        return true;
    }
};

} // namespace

TEST_F(ButtonDraw, ThemedDefaultButtonPulsesOnTheScreenOnly)
{
    // Under the native theme with Aqua an enabled default push button, not pressed, arms
    // "internal" after each drawing on the screen; a pressed or disabled button, or no Aqua,
    // arms nothing.
    NativeTheme theme;
    KXcurtheme = &theme;
    const bool aqua = KXaqua;
    button->setdefault(true);
    auto armed = [&] {
        int n = 0;
        const KXPendingMessage *m = KXeventloop->getmessages();
        for (uint16_t i = 0; i < KXeventloop->getnmessages(); i++)
            if (m[i].live && m[i].object == button && m[i].message == KXM_internal)
                n++;
        KXeventloop->cancelmessageobject(button, KXM_internal);
        return n;
    };
    struct Case {
        const char *name;
        bool aqua, disabled, pressed;
        int want;
    } cases[] = {
        {"pulses", true, false, false, 1},
        {"no aqua", false, false, false, 0},
        {"disabled", true, true, false, 0},
        {"pressed", true, false, true, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        KXaqua = k.aqua;
        button->setflag(k.disabled, F_DISABLED);
        // A hilited push button is drawn pressed.
        button->setstate(k.pressed, CS_HILITED);
        theme.drawn.clear();
        draw("themed-default");
        ASSERT_FALSE(theme.drawn.empty());
        EXPECT_NE(theme.drawn.back() & WTHEME_STATE_DEFAULT, 0u);
        EXPECT_EQ(armed(), k.want);
    }
    button->setflag(false, F_DISABLED);
    button->setstate(false, CS_HILITED);
    KXaqua = aqua;
    KXcurtheme = nullptr;
}
