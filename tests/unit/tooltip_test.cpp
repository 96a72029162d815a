// The tooltip in memory: the card under the pointer hands it the tip of the control the mouse
// enters; a timer opens the tip after the delay and another closes it; keys, presses, leaving
// the controls and changing or freeing the text reach it.
#include "card.h"
#include "control.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "pendingmessages.h"
#include "stack.h"
#include "tooltip.h"
#include "uidc.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace kxtest;

class TooltipTest : public CardWorld
{
  protected:
    KXControl *a = nullptr;
    KXControl *b = nullptr;

    void SetUp() override
    {
        CardWorld::SetUp();
        KXtooltip = new KXTooltip;
        KXtooltipdelay = 500;
        a = place("a", 10, 10, "Help for a");
        b = place("b", 100, 10, "Help for b");
        stack->open();
        KXfocusedstackptr = stack;
    }

    void TearDown() override
    {
        delete KXtooltip;
        KXtooltip = nullptr;
        KXfocusedstackptr = nullptr;
        KXtooltipdelay = 500;
        CardWorld::TearDown();
    }

    KXControl *place(const char *name, int16_t x, int16_t y, const char *tip)
    {
        KXControl *c = newcontrol(stack, card, name);
        c->setflag(true, F_VISIBLE);
        c->setrect(KXRectangle{x, y, 50, 20});
        settip(c, tip);
        return c;
    }

    static void settip(KXControl *c, const char *tip)
    {
        KXExecPoint ep(c);
        ep.copysvalue(tip, (uint32_t)strlen(tip));
        ASSERT_EQ(c->setprop(0, P_TOOLTIP, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    }

    // A timer of the tooltip fires: its entry leaves the queue and the tooltip's timer runs.
    static void fire(const char *timer)
    {
        KXeventloop->cancelmessageobject(KXtooltip, timer);
        KXtooltip->timer(timer, nullptr);
    }

    // The tooltip's armed timers: "open" for "internal", "close" for "internal2".
    static std::string timers()
    {
        std::string s;
        for (uint16_t i = 0; i < KXeventloop->getnmessages(); i++) {
            const KXPendingMessage &m = KXeventloop->getmessages()[i];
            if (m.object != KXtooltip)
                continue;
            s += m.message == KXTooltip::opentimer    ? "open,"
                 : m.message == KXTooltip::closetimer ? "close,"
                                                      : "?,";
        }
        return s;
    }
};

TEST_F(TooltipTest, EnteringAControlArmsItsTipWhichOpensAndClosesByTimer)
{
    card->mfocus(20, 20);
    EXPECT_EQ(KXtooltip->gettip(), a->gettooltip());
    EXPECT_EQ(timers(), "open,");
    // The delay passes: the tip opens and stays for the tip time.
    fire(KXTooltip::opentimer);
    EXPECT_NE(KXtooltip->getopened(), 0);
    EXPECT_TRUE(KXtooltip->isshown());
    EXPECT_EQ(timers(), "close,");
    // Moving over the control keeps it open for another tip time.
    card->mfocus(25, 20);
    EXPECT_EQ(timers(), "close,");
    fire(KXTooltip::closetimer);
    EXPECT_EQ(KXtooltip->getopened(), 0);
    // Closed by time, the same tip does not open again.
    card->mfocus(30, 20);
    EXPECT_EQ(timers(), "");
}

TEST_F(TooltipTest, AnotherControlReplacesAShownTipAtOnce)
{
    card->mfocus(20, 20);
    fire(KXTooltip::opentimer);
    ASSERT_NE(KXtooltip->getopened(), 0);
    card->mfocus(110, 20);
    EXPECT_EQ(KXtooltip->gettip(), b->gettooltip());
    EXPECT_NE(KXtooltip->getopened(), 0);
    EXPECT_TRUE(KXtooltip->isshown());
    // Off every control the tip is cleared and closes.
    card->mfocus(300, 200);
    EXPECT_EQ(KXtooltip->gettip(), nullptr);
    EXPECT_EQ(KXtooltip->getopened(), 0);
}

TEST_F(TooltipTest, NoTipWithoutADelayOrOverAWindowWithoutTheFocus)
{
    KXtooltipdelay = 0;
    card->mfocus(20, 20);
    EXPECT_EQ(timers(), "");
    card->mfocus(300, 200);
    KXtooltipdelay = 500;
    // A stack that is neither the focused window nor a palette shows no tip.
    KXfocusedstackptr = nullptr;
    card->mfocus(20, 20);
    fire(KXTooltip::opentimer);
    EXPECT_EQ(KXtooltip->getopened(), 0);
    EXPECT_FALSE(KXtooltip->isshown());
}

TEST_F(TooltipTest, KeysAndPressesCloseTheTip)
{
    struct Case {
        const char *label;
        void (*act)(KXCard *);
    } cases[] = {{"key", [](KXCard *c) { c->kdown("x", 'x'); }}, {"press", [](KXCard *c) { c->mdown(1); }}};
    for (const Case &c : cases) {
        card->mfocus(300, 200);
        card->mfocus(20, 20);
        fire(KXTooltip::opentimer);
        ASSERT_NE(KXtooltip->getopened(), 0) << c.label;
        c.act(card);
        EXPECT_EQ(KXtooltip->getopened(), 0) << c.label;
        EXPECT_EQ(timers(), "") << c.label;
        card->mup(1);
    }
}

TEST_F(TooltipTest, TheTipFollowsItsTextAndForgetsItWithItsControl)
{
    card->mfocus(20, 20);
    settip(a, "Other help");
    EXPECT_EQ(KXtooltip->gettip(), a->gettooltip());
    EXPECT_STREQ(KXtooltip->gettip(), "Other help");
    settip(a, "");
    EXPECT_EQ(KXtooltip->gettip(), nullptr);
    // A control freed while its text is the tip takes the tip with it.
    card->mfocus(110, 20);
    ASSERT_EQ(KXtooltip->gettip(), b->gettooltip());
    card->munfocus();
    EXPECT_EQ(KXtooltip->gettip(), nullptr);
    KXControl *loose = new KXControl;
    settip(loose, "Loose");
    KXtooltip->settip(loose->gettooltip());
    delete loose;
    EXPECT_EQ(KXtooltip->gettip(), nullptr);
    // A closing card is forgotten.
    card->mfocus(20, 20);
    EXPECT_EQ(KXtooltip->getmatch(), card);
    card->close();
    EXPECT_EQ(KXtooltip->getmatch(), nullptr);
}

} // namespace

// ---- sizing and drawing ----

#include "context.h"
#include "dispatch.h"
#include "fontlist.h"
#include "offscreen.h"
#include "support/pngdump.h"

#include <memory>

// A two-line tip is as wide as its longer line plus 8 and twice (ascent + descent + 3) high; it
// is drawn in black on the tip colour with a 1-pixel border, each line at x 4.
TEST_F(TooltipTest, TipIsSizedByItsLinesAndDrawnOnItsColour)
{
    const char *was = KXttfont;
    KXttfont = "DejaVu Sans";
    settip(a, "Short\nA longer line");
    card->mfocus(20, 20);
    fire(KXTooltip::opentimer);
    ASSERT_NE(KXtooltip->getopened(), 0);
    KXFontStruct *font = KXdispatcher->loadfont("DejaVu Sans", 11, 0);
    ASSERT_NE(font, nullptr);
    int longer = KXscreen->textwidth(font, "A longer line", 13, false);
    ASSERT_GT(longer, KXscreen->textwidth(font, "Short", 5, false));
    const KXRectangle &r = KXtooltip->getrect();
    EXPECT_EQ(r.width, longer + 8);
    EXPECT_EQ(r.height, 2 * (font->ascent + font->descent + 3));

    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(r.width, r.height, false, false, KXG_defaultcolors()));
    ASSERT_NE(dc, nullptr);
    dc->setclip({0, 0, r.width, r.height});
    KXtooltip->drawtip(dc.get());
    KXBitmap *b = dc->lock();
    pngdump::write("tooltip", reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
    auto at = [&](int x, int y) {
        return reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
    };
    EXPECT_EQ(at(0, 0), 0xFF000000u); // the border
    EXPECT_EQ(at(r.width - 1, r.height / 2), 0xFF000000u);
    EXPECT_EQ(at(2, 2), 0xFFFFFFCFu); // the tip colour 255,255,207
    EXPECT_EQ(at(3, r.height / 2), 0xFFFFFFCFu);
    // Ink of the second line lies right of x 4 and above its baseline.
    int base = 2 * (font->ascent + font->descent) + 3, ink = 0;
    for (int y = base - font->ascent; y <= base; y++)
        for (int x = 4; x < 4 + longer; x++)
            ink += ((at(x, y) >> 16) & 0xFF) < 0x80;
    EXPECT_GT(ink, 10);
    dc->unlock(b);
    KXttfont = was;
}

// A tip of 200,000 lines of a megabyte is measured and drawn within a bounded window.
TEST_F(TooltipTest, HugeTipsAreBounded)
{
    std::string huge;
    for (int i = 0; i < 200000; i++)
        huge += "line\n";
    huge += std::string(1 << 20, 'x');
    KXFontStruct *font = KXdispatcher->loadfont("DejaVu Sans", 11, 0);
    KXtooltip->measure(huge.c_str(), font);
    EXPECT_LE(KXtooltip->getrect().width, 4096);
    EXPECT_LE(KXtooltip->getrect().height, 4096);
}
