// The tooltip window: the timers that open and close it and the window itself, placed at the
// pointer below or above it.
#include "tooltip.h"

#include <cstring>

#include "card.h"
#include "dispatch.h"
#include "eventloop.h"
#include "execpoint.h"
#include "inputsettings.h"
#include "startup.h"
#include "uidc.h"

KXTooltip *KXtooltip = nullptr;
uint16_t KXtooltime = 5000;

const char *const KXTooltip::opentimer = "internal";
const char *const KXTooltip::closetimer = "internal2";

namespace
{

// The tip's background colour.
const char *const TIP_COLOR = "255,255,207";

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
    if (text == tip)
        return;
    tip = text;
    setstate(false, TT_SHOWN);
    if (opened != 0 && !getstate(CS_CLOSING)) {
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
    if (over == nullptr || (over->getmode() != WM_PALETTE && over != KXfocusedstackptr))
        return;
    setparent(KXdispatcher);
    KXExecPoint ep;
    ep.copysvalue(TIP_COLOR, (uint32_t)strlen(TIP_COLOR));
    setprop(0, P_BACKGROUNDCOLOR, ep, KXString("", 0), KXString("", 0), false);

    // The widest line plus 8 across, each line its font's height plus 3 down. The tip's font
    // comes with the screen device's fonts; without one the lines measure nothing.
    int32_t width = 0, height = 0;
    const char *line = tip;
    while (true) {
        const char *end = strchr(line, '\n');
        size_t length = end != nullptr ? size_t(end - line) : strlen(line);
        int w = KXscreen != nullptr ? KXscreen->textwidth(nullptr, line, (uint16_t)length, false) : 0;
        if (w > width)
            width = w;
        height += 3;
        if (end == nullptr)
            break;
        line = end + 1;
    }
    rect.width = (uint16_t)(width + 8);
    rect.height = (uint16_t)height;

    // A 16 by 16 square at the pointer, in screen coordinates: the card's window lies at its
    // stack's rectangle.
    const KXRectangle &window = over->getrect();
    KXRectangle anchor = {int16_t(window.x + tx), int16_t(window.y + ty), 16, 16};
    openrect(anchor, WM_TOOLTIP, nullptr, 0, 0);
    if (KXeventloop != nullptr)
        KXeventloop->addtimer(this, closetimer, KXtooltime);
    setstate(true, TT_SHOWN);
}
