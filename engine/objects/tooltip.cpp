// The tooltip window: the timers that open and close it and the window itself, placed at the
// pointer below or above it.
#include "tooltip.h"

#include <algorithm>
#include <cstring>

#include "card.h"
#include "context.h"
#include "dispatch.h"
#include "eventloop.h"
#include "execpoint.h"
#include "fontlist.h"
#include "globalsettings.h"
#include "osservices.h"
#include "startup.h"
#include "uidc.h"

// Shows a short text in a small window by the pointer. A new text or a pointer move arms the
// opening timer; when it fires, the text is measured, the window opens and a closing timer starts.
// Both timers arrive in one handler that tells them apart by message name. TT_SHOWN marks a tip
// that has had its showing, so moves do not open it again until the text changes. The text, the
// card and the pointer position must be set before opening.
KXTooltip *KXtooltip = nullptr;
uint16_t KXtooltime = 5000;
const char *KXttfont = "Lucida Grande";
uint16_t KXttsize = 11;
const char *KXttbgcolor = "255,255,207";

const char *const KXTooltip::opentimer = "internal";
const char *const KXTooltip::closetimer = "internal2";

namespace
{

// A tip longer than this is shown cut: no window grows past what a screen holds.
const size_t MAX_TIP_LINE = 4096;
const int32_t MAX_TIP_SIDE = 4096;

// Calls back for each line of the text (up to the line feed or the end), with its length cut to
// MAX_TIP_LINE, until the callback answers false.
template <class F> void eachline(const char *text, F f)
{
    const char *line = text;
    while (true) {
        const char *end = strchr(line, '\n');
        size_t length = end != nullptr ? size_t(end - line) : strlen(line);
        // The callback runs before the end test, so an empty text still gives one line, and "ab\n"
        // gives lengths 2 and 0. The cut affects only the length passed on; the next line still
        // starts after the line feed.
        if (!f(line, uint16_t(length < MAX_TIP_LINE ? length : MAX_TIP_LINE)) || end == nullptr)
            return;
        line = end + 1;
    }
}

} // namespace

KXTooltip::KXTooltip()
{
    setname_cstring("Tool Tip");
    allowmessages(false);
    KXCard *card = KXtemplatecard != nullptr ? new KXCard(*KXtemplatecard) : new KXCard;
    card->setparent(this);
    card->allowmessages(false);
    appendcard(card);
}

KXTooltip::~KXTooltip()
{
    // Pending timers name this object as their target, so they must go before it does.
    cancel();
    if (KXtooltip == this)
        KXtooltip = nullptr;
}

void KXTooltip::cancel()
{
    if (KXeventloop != nullptr)
        KXeventloop->cancelmessageobject(this, nullptr);
}

void KXTooltip::armopen()
{
    // A delay of 0 turns the tips off.
    if (KXtooltipdelay != 0 && KXeventloop != nullptr)
        KXeventloop->addtimer(this, opentimer, KXtooltipdelay);
}

void KXTooltip::mousemove(int16_t x, int16_t y, KXCard *card)
{
    // Each move restarts the wait, so a tip opens only after the pointer has rested for the whole
    // delay, and an open one stays KXtooltime past the last move.
    cancel();
    tx = x;
    ty = y;
    match = card;
    if (tip == nullptr)
        return;
    if (opened != 0) {
        if (KXeventloop != nullptr)
            KXeventloop->addtimer(this, closetimer, KXtooltime);
    } else if (!getstate(TT_SHOWN)) {
        armopen();
    }
}

void KXTooltip::settip(const char *text)
{
    // Compares addresses, not letters: the same pointer again changes nothing.
    if (text == tip)
        return;
    tip = text;
    setstate(false, TT_SHOWN);
    if (opened != 0 && !getstate(CS_CLOSING)) {
        // A new text needs a new size, so the window is closed and reopened without the delay;
        // with a null tip opentip returns and it stays closed.
        close();
        opentip();
    } else if (opened == 0) {
        if (tip != nullptr)
            armopen();
        else
            cancel();
    }
}

void KXTooltip::clearmatch(KXCard *card)
{
    // With match null, an opening timer still pending does nothing, because opentip returns early.
    if (match == card)
        match = nullptr;
}

void KXTooltip::closetip()
{
    cancel();
    close();
}

void KXTooltip::timer(const char *mess, KXParameter *)
{
    if (mess != nullptr && strcmp(mess, opentimer) == 0)
        opentip();
    else
        close();
}

void KXTooltip::opentip()
{
    if (tip == nullptr || match == nullptr)
        return;
    KXStack *over = match->getstack();
    // Checked when the timer fires, since the focus can change during the delay; palettes show
    // tips without it.
    if (over == nullptr || (over->getmode() != WM_PALETTE && over != KXfocusedstackptr))
        return;
    setparent(KXdispatcher);
    KXExecPoint ep;
    ep.copysvalue(KXttbgcolor, (uint32_t)strlen(KXttbgcolor));
    setprop(0, P_BACKGROUNDCOLOR, ep, KXString("", 0), KXString("", 0), false);
    font = KXdispatcher != nullptr ? KXdispatcher->loadfont(KXttfont, KXttsize, 0) : nullptr;
    // Must come before openrect, which is given only the anchor and not the size.
    measure(tip, font);

    // A 16 by 16 square at the pointer, in screen coordinates: the card's window lies at its
    // stack's rectangle.
    const KXRectangle &window = over->getrect();
    KXRectangle anchor = {int16_t(window.x + tx), int16_t(window.y + ty), 16, 16};
    openrect(anchor, WM_TOOLTIP, nullptr, 0, 0);
    if (KXeventloop != nullptr)
        KXeventloop->addtimer(this, closetimer, KXtooltime);
    setstate(true, TT_SHOWN);
}

// With ascent 10 and descent 3 a line takes 16, so two lines, the wider 50 across, give 58 by 32.
// Without a font the widths count as 0.
void KXTooltip::measure(const char *text, KXFontStruct *f)
{
    // The widest line plus 8 across; each line its font's ascent and descent plus 3 down.
    int32_t step = (f != nullptr ? f->ascent + f->descent : 0) + 3;
    int32_t width = 0, height = 0;
    eachline(text, [&](const char *line, uint16_t length) {
        int w = f != nullptr ? KXscreen->textwidth(f, line, length, false) : 0;
        if (w > width)
            width = w;
        height += step;
        // Stops once the height limit is reached, which also bounds the sum for a very long text.
        return height < MAX_TIP_SIDE;
    });
    rect.width = uint16_t(std::min(width + 8, MAX_TIP_SIDE));
    rect.height = uint16_t(std::min(height, MAX_TIP_SIDE));
}

void KXTooltip::drawtip(KXContext *context)
{
    KXRectangle all = {0, 0, rect.width, rect.height};
    setforeground(context, 1, false, false);
    context->fillrect(all);
    if (tip != nullptr && font != nullptr) {
        context->setforeground(context->getblack());
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        context->setfont(KXttfont, KXttsize, 0, font);
        int32_t top = 0;
        eachline(tip, [&](const char *line, uint16_t length) {
            // Starts at 4, half of the 8 that measure adds to the width. The step down must equal
            // the one in measure, or lines would drift out of the window.
            context->drawtext(4, int16_t(top + font->ascent + font->descent), line, length, font, 0, false);
            top += font->ascent + font->descent + 3;
            return top < int32_t(rect.height);
        });
    }
    if (!KXaqua) {
        context->setforeground(context->getblack());
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        context->drawrect(all);
    }
}

void KXTooltip::update(const KXRectangle &)
{
    if (rect.width == 0 || rect.height == 0)
        return;
    // The tip is drawn off screen and copied in one step, so no half-drawn state shows. The whole
    // window is redrawn whatever area was asked for, and the pixmap is freed even when no context
    // could be made.
    drawable *pixmap = KXscreen->createpixmap(rect.width, rect.height, KXscreen->getdepth(), false);
    KXContext *context = pixmap != nullptr ? KXscreen->createcontext(pixmap, false, false) : nullptr;
    if (context != nullptr) {
        drawtip(context);
        KXscreen->freecontext(context);
        if (window != nullptr)
            KXscreen->copyarea(pixmap, window, 0, 0, rect.width, rect.height, 0, 0);
    }
    if (pixmap != nullptr)
        KXscreen->freepixmap(pixmap);
}
