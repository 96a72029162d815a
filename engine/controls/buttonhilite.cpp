// KXButton's per-card hilite records: one record per card, or one with key 0 when the hilite is
// shared by every card.
#include "button.h"

#include "card.h"
#include "carddata.h"
#include "stack.h"

uint32_t KXButton::hilitekey(uint32_t cardid)
{
    if (getflag(F_SHARED_HILITE))
        return 0;
    if (cardid != 0)
        return cardid;
    KXCard *card = getcard();
    return card != nullptr ? card->getid() : 0;
}

KXCdata *KXButton::getbptr(uint32_t cardid)
{
    uint32_t key = hilitekey(cardid);
    for (KXCdata *d : KXRing(carddata))
        if (d->getid() == key)
            return d;
    KXCdata *d = new KXCdata(key);
    d->appendto(carddata);
    return d;
}

uint8_t KXButton::gethilite(uint32_t cardid)
{
    KXCdata *d = getbptr(cardid);
    d->totop(carddata);
    return d->gethilite();
}

bool KXButton::sethilite(uint32_t cardid, uint8_t value)
{
    getbptr(cardid)->sethilite(value > 2 ? 1 : value);
    KXCard *current = getcard();
    if (opened == 0 || (cardid != 0 && (current == nullptr || current->getid() != cardid)))
        return false;
    uint32_t was = state;
    if (value == 1) {
        state |= CS_HILITED;
        state &= ~(uint32_t)CS_MIXED;
    } else if (value == 0) {
        state &= ~(uint32_t)(CS_HILITED | CS_MIXED);
    } else {
        state &= ~(uint32_t)CS_HILITED;
        state |= CS_MIXED;
    }
    return state != was;
}

void KXButton::resethilite(uint32_t cardid, uint8_t value)
{
    if (sethilite(cardid, value))
        redrawme(rect, false);
}
