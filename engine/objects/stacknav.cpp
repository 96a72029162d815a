// KXStack card navigation: going from one card to another with the close and open message
// sequence, adding and removing cards, stepping through cards, and resolving the behaviours of
// a whole stack.
#include "stack.h"

#include "card.h"
#include "cardlist.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "errorcodes.h"
#include "group.h"
#include "messagenames.h"
#include "scriptcontext.h"
#include "uidc.h"
#include "visualeffects.h"

namespace
{

// A new card made from the card template, attached to the stack with the stack's next id.
KXCard *templatecard(KXStack *stack)
{
    KXCard *card = KXtemplatecard != nullptr ? new KXCard(*KXtemplatecard) : new KXCard();
    card->setid(0);
    card->setparent(stack);
    return card;
}

} // namespace

bool KXStack::setcard(KXCard *card, bool recent, bool dynamic)
{
    if (card == nullptr || card->getparent() != this)
        return false;
    if (getstate(CS_CLOSING))
        return true;
    if (editing != nullptr && card != curcard)
        stopedit();

    if (opened == 0) {
        curcard = card;
        return true;
    }
    if (window == nullptr) {
        // Open without a window: nothing is shown, so no card is closed or opened with messages.
        if (curcard != nullptr)
            curcard->close();
        curcard = card;
        curcard->open();
        return true;
    }

    KXCard *oldcard = curcard;
    bool oldlock = KXlockmessages;
    bool kfocused = false;
    // Whether a handler has meanwhile made another card current (its navigation wins).
    auto moved = [&](KXCard *expected) { return curcard != expected; };

    if (card != oldcard) {
        if (oldcard != nullptr) {
            if (KXmousestackptr == this)
                oldcard->munfocus();
            if (getstate(CS_KFOCUSED)) {
                oldcard->kunfocus();
                kfocused = true;
            }
            if (opened != 0 && !oldcard->closecontrols())
                return !(curcard == oldcard && opened != 0);
            if (moved(oldcard))
                return true;
            if (opened != 0 && oldcard->message(KXM_close_card) == ES_ERROR)
                return !(curcard == oldcard && opened != 0);
            if (moved(oldcard))
                return true;
            if (opened != 0 && !oldcard->closebackgrounds(card))
                return !(curcard == oldcard && opened != 0);
            if (moved(oldcard))
                return true;
        }
        if (dynamic && getflag(F_DYNAMIC_PATHS))
            KXdynamiccard = card;

        setstate(true, CS_DRAW_SUSPENDED);
        if (oldcard != nullptr)
            KXscreen_cancelmessageobject(oldcard, KXM_idle);
        curcard = card;
        card->open();
        card->resize(rect.width, rect.height);

        bool failed = false;
        if (curcard == card && opened != 0 && !card->openbackgrounds(true, oldcard))
            failed = true;
        if (!failed && curcard == card && opened != 0 && card->message(KXM_preopen_card) == ES_ERROR)
            failed = true;
        if (!failed && curcard == card && opened != 0 && !card->opencontrols(true))
            failed = true;
        if (failed) {
            setstate(false, CS_DRAW_SUSPENDED);
            if (oldcard != nullptr)
                oldcard->close();
            if (curcard != card)
                return true;
            redraw(card->getrect());
            return !(curcard == card && opened != 0);
        }
        KXlockmessages = true;
        setstate(false, CS_DRAW_SUSPENDED);
        if ((mode == WM_TOP_LEVEL || mode == WM_TOP_LEVEL_LOCKED) && recent && KXrecent != nullptr)
            KXrecent->addcard(card);
    }

    // The transition: the queued visual effects play over the card, which they also draw; with
    // the screen locked they are dropped and the card is drawn at once.
    bool aborted = false;
    if (KXcur_effects != nullptr && KXlockscreen == 0) {
        aborted = KXeffecthooks.play(this, card->getrect());
    } else {
        if (KXlockscreen != 0)
            KXU_freeeffects(KXU_takeeffects());
        redraw(card->getrect());
    }
    setwindowname();
    KXlockmessages = oldlock;
    if (card == oldcard || oldcard == nullptr) {
        if (KXmousestackptr == this && curcard != nullptr && !mfocus(KXmousex, KXmousey))
            curcard->message(KXM_mouse_enter);
        return true;
    }
    oldcard->close();
    if (aborted)
        return true;
    bool failed = false;
    if (curcard == card && opened != 0 && !card->openbackgrounds(false, oldcard))
        failed = true;
    if (!failed && curcard == card && opened != 0 && card->message(KXM_open_card) == ES_ERROR)
        failed = true;
    if (!failed && curcard == card && opened != 0 && !card->opencontrols(false))
        failed = true;
    if (failed)
        return !(curcard == card && opened != 0);
    if (kfocused) {
        if (KXlockscreen != 0)
            card->kfocus();
        else
            kfocus();
    }
    if (KXmousestackptr == this && curcard != nullptr && !mfocus(KXmousex, KXmousey))
        curcard->message(KXM_mouse_enter);
    return true;
}

void KXStack::appendnewcard(KXCard *card)
{
    card->setparent(this);
    if (cards != nullptr && curcard != nullptr) {
        appendcard(card, curcard);
        setcard(card, true, false);
    } else {
        appendcard(card, nullptr);
        curcard = card;
    }
    card->message(KXM_new_card);
}

void KXStack::removecard(KXCard *card)
{
    if (getstate(CS_CLOSING)) {
        if (curcard == card)
            curcard = card->next() != card ? card->next() : nullptr;
        if (savecard == card)
            savecard = nullptr;
        card->remove(cards);
        if (cards == nullptr) {
            KXCard *fresh = templatecard(this);
            appendcard(fresh, nullptr);
            curcard = fresh;
        }
    } else {
        if (card == curcard)
            setcard(card->next(), true, false);
        if (card == curcard) {
            // The only card, or the change was refused: a new card takes its place.
            KXCard *fresh = templatecard(this);
            appendcard(fresh, card);
            setcard(fresh, true, false);
            if (curcard == card)
                curcard = fresh;
        }
        if (savecard == card)
            savecard = nullptr;
        card->remove(cards);
    }
    if (KXrecent != nullptr)
        KXrecent->deletecard(card);
    if (KXcstack != nullptr)
        KXcstack->deletecard(card);
}

void KXStack::flip(uint32_t count)
{
    // No step: the queued visual effects play over the current card, or else the pending damage
    // (or the whole card) is drawn again.
    if (count == 0) {
        if (curcard == nullptr)
            return;
        if (KXcur_effects != nullptr)
            KXeffecthooks.play(this, curcard->getrect());
        else
            redraw(needsredraw ? drawrect : curcard->getrect());
        return;
    }
    if (curcard == nullptr)
        return;
    bool marked = markedonly;
    markedonly = false;
    KXCard *c = curcard;
    // A whole round of the ring without a card that counts ends the loop: there is nowhere to go.
    uint32_t sincecounted = 0;
    uint32_t ncards = 0;
    for (KXCard *k : KXRing(cards)) {
        (void)k;
        ncards++;
    }
    while (count != 0 && sincecounted <= ncards) {
        if (KXscreen_abortkey()) {
            KXE_execerror(EE_REPEAT_ABORT, 0, 0);
            break;
        }
        if (c->getparent() != this || curcard == nullptr)
            break;
        c = c->next();
        sincecounted++;
        if (c->countme(0, marked)) {
            setcard(c, true, false);
            count--;
            sincecounted = 0;
            c = curcard;
        }
    }
    markedonly = marked;
}

bool KXStack::resolveparentscripts()
{
    for (KXCard *c : KXRing(cards))
        if (!c->resolveparentscript())
            return false;
    for (KXControl *c : KXRing(controls))
        if (!c->resolveparentscript())
            return false;
    for (KXStack *s : KXRing(substacks))
        if (!s->resolveparentscripts())
            return false;
    return true;
}
