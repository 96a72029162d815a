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

KXCdata *KXButton::getdata(uint32_t cardid, bool clone)
{
    uint32_t key = getflag(F_SHARED_HILITE) ? 0 : cardid;
    KXCdata *d = finddata(key);
    if (d == nullptr)
        return new KXCdata(key);
    if (clone || key == 0)
        return new KXCdata(*d);
    d->remove(carddata);
    return d;
}

void KXButton::bindcopieddata(uint32_t cardid)
{
    if (getflag(F_SHARED_HILITE) || cardid == 0)
        return;
    KXCdata *copied = finddata(0);
    if (copied != nullptr && finddata(cardid) == nullptr)
        copied->setid(cardid);
}

void KXButton::replacedata(KXCdata *&data, uint32_t cardid)
{
    if (data == nullptr)
        return;
    // Each control of a card takes its own record from the front of the card's ring.
    KXCdata *record = data;
    record->remove(data);
    uint32_t key = getflag(F_SHARED_HILITE) ? 0 : cardid;
    KXCdata *old = finddata(key);
    if (old != nullptr) {
        old->remove(carddata);
        delete old;
    }
    record->setid(key);
    record->insertto(carddata);
    if (opened == 0)
        return;
    KXCard *current = getcard();
    if (key == 0 || (current != nullptr && current->getid() == key)) {
        uint32_t was = state;
        state &= ~(uint32_t)(CS_HILITED | CS_MIXED);
        if (record->gethilite() == 1)
            state |= CS_HILITED;
        else if (record->gethilite() == 2)
            state |= CS_MIXED;
        if (state != was)
            redrawme(rect, false);
    }
}

void KXButton::compactdata()
{
    KXStack *stack = getstack();
    // A button inside groups is on the cards that hold its outermost group. The shared record
    // (key 0) always stays; a record of a card that is gone, or no longer holds the button, goes.
    uint32_t objectid = obj_id;
    for (KXObject *o = parent; o != nullptr && o->gettype() == CT_GROUP; o = o->getparent())
        objectid = o->getid();
    bool shared = getflag(F_SHARED_HILITE);
    for (KXCdata *d : KXRingRemoving(carddata)) {
        if (d->getid() == 0)
            continue;
        KXCard *card = shared || stack == nullptr ? nullptr : stack->getcardid(d->getid());
        if (card == nullptr || !card->checkid(objectid)) {
            d->remove(carddata);
            delete d;
        }
    }
}

void KXButton::resetfontindex(KXStack *oldstack)
{
    if (carddata != nullptr) {
        KXCdata *head = carddata;
        while (head->next() != head) {
            KXCdata *d = head->next();
            d->remove(carddata);
            delete d;
        }
        if (!getflag(F_SHARED_HILITE)) {
            // The card the button (or its outermost group) lies on, else the current card.
            KXObject *o = parent;
            while (o != nullptr && o->gettype() == CT_GROUP)
                o = o->getparent();
            KXCard *card = o != nullptr && o->gettype() == CT_CARD ? static_cast<KXCard *>(o) : getcard();
            head->setid(card != nullptr ? card->getid() : 0);
        }
    }
    KXControl::resetfontindex(oldstack);
}
