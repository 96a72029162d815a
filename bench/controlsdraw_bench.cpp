// A card of 1,000 buttons and 100 scrollbars drawn whole into a 1024 x 768 memory context, and one
// button's hilite changed: the area the change asks to redraw (the pixels touched), and the time
// to draw that area again as the stack's update does. Run with KX_DRAWING_PNG=folder to write the
// whole card to controls-card.png there and look at it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchworld.h"
#include "button.h"
#include "card.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "offscreen.h"
#include "scrollbar.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"

#include "../tests/unit/support/pngdump.h"

namespace
{

const int WIDTH = 1024, HEIGHT = 768;
const int BUTTONS = 1000, SCROLLBARS = 100;

void set(KXControl *c, Properties which, const std::string &value)
{
    KXExecPoint ep;
    ep.copysvalue(value.data(), uint32_t(value.size()));
    c->setprop(0, which, ep, KXString("", 0), KXString("", 0), false);
}

// The buttons fill the top 600 rows in a grid of 25 x 40 cells of 40 x 15, in turn a standard
// push button, a check box, a radio button, a rectangle, a round rectangle, a shadow button and
// an opaque one, each with its name as label in DejaVu Sans 9; the scrollbars are a grid of 10 x
// 10 below, 100 x 16 each: horizontal scrollbars, every fourth a scale and every fifth a
// progress bar.
struct Card {
    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    std::vector<KXButton *> buttons;
    explicit Card(int look)
    {
        KXbench_makeworld();
        KXlook = look;
        // The accent colour the screen device starts with when the system gives none.
        KXaccentcolor = KXColor{0, 0, 0, 0x8080, 0};
        KXscreen = KXU_newnouidevice();
        stack = KXbench_newstack("Controls");
        stack->setrect({0, 0, WIDTH, HEIGHT});
        card = KXbench_newcard(stack);
        card->setrect({0, 0, WIDTH, HEIGHT});
        uint16_t font = stack->loadfont("DejaVu Sans", 9, 0x55);
        const char *styles[] = {"standard",  "checkbox", "radioButton", "rectangle",
                                "roundrect", "shadow",   "opaque"};
        for (int i = 0; i < BUTTONS; i++) {
            KXButton *b = new KXButton;
            b->setname_cstring(("B" + std::to_string(i + 1)).c_str());
            stack->appendcontrol(b);
            card->newcontrol(b, false);
            b->setfontindex(font);
            b->setflag(true, F_FONT);
            set(b, P_STYLE, styles[i % 7]);
            b->setrect({int16_t((i % 25) * 40 + 1), int16_t((i / 25) * 15 + 1), 38, 13});
            buttons.push_back(b);
        }
        for (int i = 0; i < SCROLLBARS; i++) {
            KXScrollbar *s = new KXScrollbar;
            stack->appendcontrol(s);
            card->newcontrol(s, false);
            if (i % 5 == 4)
                set(s, P_STYLE, "progress");
            else if (i % 4 == 3)
                set(s, P_STYLE, "scale");
            s->setrect({int16_t((i % 10) * 102 + 1), int16_t(604 + (i / 10) * 16), 100, 15});
            set(s, P_THUMBPOS, std::to_string(i * 600));
        }
        stack->open();
    }
    ~Card()
    {
        delete KXscreen;
        KXscreen = KXU_idledevice();
        KXbench_freeworld();
    }
};

// The context's pixels as a PNG (alpha forced opaque) in the folder KX_DRAWING_PNG names.
void writepng(KXQuickDrawContext *dc, const char *name)
{
    KXBitmap *b = dc->lock();
    pngdump::write(name, reinterpret_cast<const uint32_t *>(b->data), b->width, b->height, b->bytes_per_line,
                   1, true);
    dc->unlock(b);
}

// The whole card into a 1024 x 768 memory context.
void DrawCard(benchmark::State &state)
{
    Card c(int(state.range(0)));
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(WIDTH, HEIGHT, false, false, KXG_defaultcolors());
    const KXRectangle all = {0, 0, WIDTH, HEIGHT};
    for (auto _ : state) {
        dc->setclip(all);
        c.card->draw(dc, all, false);
    }
    writepng(dc, ("controls-card-" + std::to_string(state.range(0))).c_str());
    delete dc;
    state.SetItemsProcessed(state.iterations() * (BUTTONS + SCROLLBARS));
}

// One button in the middle of the grid hilited and unhilited in turn: the area the stack is asked
// to redraw (counted as pixels touched per change), drawn again as the stack's update draws it,
// into a context of that area's size.
void HiliteChange(benchmark::State &state)
{
    Card c(int(state.range(0)));
    KXButton *b = c.buttons[BUTTONS / 2];
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(WIDTH, HEIGHT, false, false, KXG_defaultcolors());
    double touched = 0;
    uint8_t hilite = 0;
    for (auto _ : state) {
        c.stack->clearredraw(); // nothing pending before the change
        hilite ^= 1;
        b->resethilite(0, hilite);
        KXRectangle r = c.stack->getdrawrect();
        if (!c.stack->getneedsredraw() || r.width == 0 || r.height == 0) {
            state.SkipWithError("the change asked for no redraw");
            break;
        }
        touched += double(r.width) * r.height;
        dc->setclip(r);
        c.card->draw(dc, r, false);
    }
    state.counters["pixels_touched"] = benchmark::Counter(touched, benchmark::Counter::kAvgIterations);
    delete dc;
}

} // namespace

// Looks: 2 Motif, 4 Macintosh, 5 Windows 95.
BENCHMARK(DrawCard)->Arg(2)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(HiliteChange)->Arg(2)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);
