// KXTooltip: the stack that shows the tooltip of the object under the pointer in a small window
// of its own. The card under the pointer tells it where the pointer is and which tip to show; a
// timer opens the tip after KXtooltipdelay and another closes it after KXtooltime.
#pragma once

#include "stack.h"

class KXContext;
struct KXFontStruct;

class KXTooltip : public KXStack
{
  public:
    // The stack "Tool Tip" with one card, a copy of the card template; both refuse messages.
    KXTooltip();
    ~KXTooltip() override;

    // The pointer moved over the card: the pending timers are cancelled; with a tip, an open
    // window stays for another KXtooltime, else a tip not yet shown opens after the delay.
    void mousemove(int16_t x, int16_t y, KXCard *card);
    // The text to show (borrowed: its owner calls again before freeing it), or null for none.
    // The same pointer changes nothing; a shown tip is replaced at once.
    void settip(const char *text);
    // The card is going away: it is forgotten when it is the one kept.
    void clearmatch(KXCard *card);
    // Cancels the pending timers and closes the window.
    void closetip();
    // "internal" opens the tip; any other name closes it.
    void timer(const char *mess, KXParameter *params) override;

    // Draws the tip window: the background colour, each line at x 4 in black, and a 1-pixel
    // border without the Aqua appearance.
    void update(const KXRectangle &r) override;
    void drawtip(KXContext *context);
    // Sizes the window for a text in a font: the widest line plus 8 across, each line its
    // ascent and descent plus 3 down.
    void measure(const char *text, KXFontStruct *font);

    const char *gettip() const { return tip; }
    KXCard *getmatch() const { return match; }
    bool isshown() const { return getstate(TT_SHOWN); }

    // The timers' names.
    static const char *const opentimer;
    static const char *const closetimer;

  private:
    enum {
        TT_SHOWN = 0x8000, // the current tip has been shown
    };
    const char *tip = nullptr;
    int16_t tx = 0; // the pointer in the card's window
    int16_t ty = 0;
    KXCard *match = nullptr;      // the card under the pointer
    KXFontStruct *font = nullptr; // the tip's font (owned by the font list)

    // Opens the window at the pointer, when the card's stack is a palette or has the keyboard
    // focus, and arms the closing timer.
    void opentip();
    void armopen();
    void cancel();
};

// The tooltip stack, made at start-up; null before and after.
extern KXTooltip *KXtooltip;
// How long a shown tip stays, in milliseconds (5000).
extern uint16_t KXtooltime;
// The tips' font, size and background colour ("Lucida Grande", 11, "255,255,207").
extern const char *KXttfont;
extern uint16_t KXttsize;
extern const char *KXttbgcolor;
