// The stack's structure: counting its substacks, cards, background groups and controls, and the
// lookups of cards and background groups by ordinal, id, name or number.
#include <cstdint>

#include "card.h"
#include "control.h"
#include "group.h"
#include "numconv.h"
#include "objptr.h"
#include "scriptcontext.h"
#include "stack.h"

KXCard *KXtemplatecard = nullptr;

namespace {

// Counts a control that is of the kind (48: any) and, for a group, its children at any depth.
// True as soon as stop has been counted.
bool countcontrol(KXControl *control, Chunk_term kind, KXObject *stop, uint16_t &n)
{
    if (control->matches(kind))
        n++;
    if (control == stop)
        return true;
    if (control->gettype() == CT_GROUP) {
        KXControl *first = static_cast<KXGroup *>(control)->getcontrols();
        KXControl *c = first;
        if (c != nullptr) {
            do {
                if (countcontrol(c, kind, stop, n))
                    return true;
                c = c->next();
            } while (c != first);
        }
    }
    return false;
}

// The controls of a kind on a card, bottom layer first, up to and including stop.
void countcard(KXCard *card, Chunk_term kind, KXObject *stop, uint16_t &n)
{
    KXObjptr *first = card->getobjptrs();
    KXObjptr *p = first;
    if (p == nullptr)
        return;
    do {
        KXControl *c = p->getref();
        if (c != nullptr && countcontrol(c, kind, stop, n))
            return;
        p = p->next();
    } while (p != first);
}

// The card's first background group, bottom layer first, or null.
KXGroup *firstbackground(KXCard *card)
{
    if (card == nullptr)
        return nullptr;
    KXObjptr *first = card->getobjptrs();
    KXObjptr *p = first;
    if (p == nullptr)
        return nullptr;
    do {
        KXControl *c = p->getref();
        if (c != nullptr && c->gettype() == CT_GROUP && static_cast<KXGroup *>(c)->isbackground())
            return static_cast<KXGroup *>(c);
        p = p->next();
    } while (p != first);
    return nullptr;
}

// An index from the ordinals that name one: first..tenth, last, middle and any over count
// items. False for the other ordinals or when the index cannot exist.
bool ordinalindex(Chunk_term ordinal, uint32_t count, uint32_t &index)
{
    if (ordinal >= CT_FIRST && ordinal <= CT_TENTH) {
        index = (uint32_t)(ordinal - CT_FIRST);
        return true;
    }
    switch (ordinal) {
    case CT_LAST:
        if (count == 0)
            return false;
        index = count - 1;
        return true;
    case CT_MIDDLE:
        index = count / 2;
        return true;
    case CT_ANY:
        if (count == 0)
            return false;
        index = (uint32_t)KXU_any((int32_t)count);
        return true;
    default:
        return false;
    }
}

// Ordinal 27 with a number: that number, from 1; false for other text.
bool numbertext(const KXString &text, uint32_t &n)
{
    return !text.empty() && KXU_stoui4(text, n);
}

} // namespace

bool KXStack::count(Chunk_term kind, Chunk_term otherkind, KXObject *stop, uint16_t &n)
{
    (void)otherkind;
    n = 0;
    switch (kind) {
    case CT_STACK: {
        KXStack *s = substacks;
        if (s == nullptr)
            break;
        do {
            n++;
            if (s == stop)
                break;
            s = static_cast<KXStack *>(s->next());
        } while (s != substacks);
        break;
    }
    case CT_AUDIO_CLIP:
    case CT_VIDEO_CLIP:
        // No clip kind exists in this engine yet, so the clip rings are always empty.
        break;
    case CT_CARD: {
        KXCard *c = cards;
        if (c == nullptr)
            break;
        do {
            if (c->countme(backgroundid, markedonly))
                n++;
            if (c == stop)
                break;
            c = c->next();
        } while (c != cards);
        break;
    }
    case CT_BACKGROUND: {
        KXControl *c = controls;
        if (c == nullptr)
            break;
        do {
            if (c->gettype() == CT_GROUP)
                n++;
            if (c == stop)
                break;
            c = c->next();
        } while (c != controls);
        break;
    }
    default:
        if (controls != nullptr && curcard != nullptr)
            countcard(curcard, kind, stop, n);
        break;
    }
    return true;
}

KXCard *KXStack::getchild(Chunk_term ordinal, const KXString &text, Chunk_term kind)
{
    if (kind != CT_CARD)
        return nullptr;

    // A stack without cards gets its first card from the card template; like any new card it
    // takes the stack's next id.
    if (cards == nullptr && savecards == nullptr) {
        KXCard *card = KXtemplatecard != nullptr ? new KXCard(*KXtemplatecard) : new KXCard();
        card->setid(newid());
        appendcard(card);
        curcard = card;
    }

    bool inedit = editing != nullptr && savecards != nullptr;
    KXCard *ring = inedit ? savecards : cards;
    if (ring == nullptr)
        return nullptr;
    KXCard *current = inedit && savecard != nullptr ? savecard : curcard;

    if (ordinal == CT_EXPRESSION && text.length == 6 && text.equalnocase(KXString("window")))
        ordinal = CT_THIS;

    uint32_t index = 0;
    switch (ordinal) {
    case CT_THIS:
        return curcard != nullptr ? curcard : ring;
    case CT_NEXT:
    case CT_PREV: {
        KXCard *start = current != nullptr ? current : ring;
        KXCard *c = start;
        do {
            c = ordinal == CT_NEXT ? c->next() : c->prev();
            if (c->countme(backgroundid, markedonly))
                return c;
        } while (c != start);
        return nullptr;
    }
    case CT_ID: {
        uint32_t id;
        if (!numbertext(text, id))
            return nullptr;
        if (!inedit && curcard != nullptr && curcard->findid(CT_CARD, id, true) != nullptr)
            return curcard;
        KXCard *c = ring;
        do {
            if (c->findid(CT_CARD, id, true) != nullptr && c->countme(backgroundid, markedonly))
                return c;
            c = c->next();
        } while (c != ring);
        return nullptr;
    }
    case CT_EXPRESSION: {
        uint32_t n;
        if (numbertext(text, n)) {
            if (n == 0)
                return nullptr;
            index = n - 1;
            break;
        }
        KXCard *c = ring;
        do {
            if (c->findname(CT_CARD, text) != nullptr && c->countme(backgroundid, markedonly))
                return c;
            c = c->next();
        } while (c != ring);
        return nullptr;
    }
    default: {
        uint32_t ncounted = 0;
        KXCard *c = ring;
        do {
            if (c->countme(backgroundid, markedonly))
                ncounted++;
            c = c->next();
        } while (c != ring);
        if (!ordinalindex(ordinal, ncounted, index))
            return nullptr;
        break;
    }
    }

    // The index-th card that counts, walking the ring once from its start.
    KXCard *c = ring;
    do {
        if (c->countme(backgroundid, markedonly)) {
            if (index == 0)
                return c;
            index--;
        }
        c = c->next();
    } while (c != ring);
    return nullptr;
}

KXGroup *KXStack::getbackground(Chunk_term ordinal, const KXString &text, Chunk_term kind)
{
    if (kind != CT_GROUP)
        return nullptr;
    KXControl *ring = editing != nullptr ? savecontrols : controls;
    if (ring == nullptr)
        return nullptr;

    uint32_t index = 0;
    switch (ordinal) {
    case CT_THIS:
        return editing != nullptr ? editing : firstbackground(curcard);
    case CT_NEXT:
    case CT_PREV: {
        KXControl *start = firstbackground(curcard);
        if (start == nullptr)
            return nullptr;
        KXControl *c = start;
        do {
            c = ordinal == CT_NEXT ? c->next() : c->prev();
            if (c->gettype() == CT_GROUP)
                return static_cast<KXGroup *>(c);
        } while (c != start);
        return nullptr;
    }
    case CT_ID: {
        uint32_t id;
        if (!numbertext(text, id))
            return nullptr;
        KXControl *c = ring;
        do {
            KXControl *found = c->findid(CT_GROUP, id, true);
            if (found != nullptr)
                return static_cast<KXGroup *>(found);
            c = c->next();
        } while (c != ring);
        return nullptr;
    }
    case CT_EXPRESSION: {
        uint32_t n;
        if (numbertext(text, n)) {
            if (n == 0)
                return nullptr;
            index = n - 1;
            break;
        }
        KXControl *c = ring;
        do {
            KXControl *found = c->findname(CT_GROUP, text);
            if (found != nullptr)
                return static_cast<KXGroup *>(found);
            c = c->next();
        } while (c != ring);
        return nullptr;
    }
    default: {
        uint16_t ngroups = 0;
        if (ordinal == CT_LAST || ordinal == CT_MIDDLE || ordinal == CT_ANY)
            count(CT_GROUP, CT_UNDEFINED, nullptr, ngroups);
        if (!ordinalindex(ordinal, ngroups, index))
            return nullptr;
        break;
    }
    }

    // The index-th group, each control asked in turn, the count going down across them.
    if (index > 0xFFFF)
        return nullptr;
    uint16_t n = (uint16_t)index;
    KXControl *c = ring;
    do {
        KXControl *found = c->findnum(CT_GROUP, n);
        if (found != nullptr)
            return static_cast<KXGroup *>(found);
        c = c->next();
    } while (c != ring);
    return nullptr;
}
