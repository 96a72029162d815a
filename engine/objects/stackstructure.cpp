// The stack's structure: counting its substacks, cards, background groups and controls, and the
// lookups of cards and background groups by ordinal, id, name or number.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "eventloop.h"
#include "execpoint.h"
#include "group.h"
#include "messagenames.h"
#include "numconv.h"
#include "objptr.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "util.h"

namespace
{

// Counts a control that is of the kind (48: any) and, for a group, its children at any depth.
// True as soon as stop has been counted.
bool countcontrol(KXControl *control, Chunk_term kind, KXObject *stop, uint32_t &n)
{
    if (control->matches(kind))
        n++;
    if (control == stop)
        return true;
    if (control->gettype() == CT_GROUP) {
        KXControl *first = static_cast<KXGroup *>(control)->getcontrols();
        for (KXControl *c : KXRing(first)) {
            if (countcontrol(c, kind, stop, n))
                return true;
        }
    }
    return false;
}

// The controls of a kind on a card, bottom layer first, up to and including stop.
void countcard(KXCard *card, Chunk_term kind, KXObject *stop, uint32_t &n)
{
    KXObjptr *first = card->getobjptrs();
    for (KXObjptr *p : KXRing(first)) {
        KXControl *c = p->getref();
        if (c != nullptr && countcontrol(c, kind, stop, n))
            return;
    }
}

// The card's first background group, bottom layer first, or null.
KXGroup *firstbackground(KXCard *card)
{
    if (card == nullptr)
        return nullptr;
    KXObjptr *first = card->getobjptrs();
    for (KXObjptr *p : KXRing(first)) {
        KXControl *c = p->getref();
        if (c != nullptr && c->gettype() == CT_GROUP && static_cast<KXGroup *>(c)->isbackground())
            return static_cast<KXGroup *>(c);
    }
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

// The number of objects on a ring, at most 65535.
uint16_t ringlength(KXObject *first)
{
    uint16_t n = 0;
    for (KXObject *o : KXRing(first)) {
        (void)o;
        if (n == UINT16_MAX)
            break;
        n++;
    }
    return n;
}

// Whether the object is on the ring.
bool onring(KXObject *first, KXObject *object)
{
    if (object == nullptr)
        return false;
    for (KXObject *o : KXRing(first))
        if (o == object)
            return true;
    return false;
}

// The clip of a ring with that id, or with that name (as object names match), first in ring order.
KXObject *findclipid(KXObject *first, uint32_t id)
{
    for (KXObject *o : KXRing(first)) {
        if (o->getid() == id)
            return o;
    }
    return nullptr;
}

KXObject *findclipname(KXObject *first, Chunk_term kind, const KXString &text)
{
    for (KXObject *o : KXRing(first)) {
        if (KXU_matchname(text, kind, o->getname()))
            return o;
    }
    return nullptr;
}

} // namespace

bool KXStack::count(Chunk_term kind, Chunk_term scope, KXObject *stop, uint32_t &n)
{
    n = 0;
    switch (kind) {
    case CT_STACK: {
        for (KXStack *s : KXRing(substacks)) {
            n++;
            if (s == stop)
                break;
        }
        break;
    }
    case CT_AUDIO_CLIP:
    case CT_VIDEO_CLIP: {
        KXObject *first = kind == CT_AUDIO_CLIP ? aclips : vclips;
        n = ringlength(first);
        break;
    }
    case CT_CARD: {
        for (KXCard *c : KXRing(cards)) {
            if (c->countme(backgroundid, markedonly))
                n++;
            if (c == stop)
                break;
        }
        break;
    }
    case CT_BACKGROUND: {
        for (KXControl *c : KXRing(controls)) {
            if (c->gettype() == CT_GROUP)
                n++;
            if (c == stop)
                break;
        }
        break;
    }
    default:
        // Controls are counted on the current card: a card or background scope counts the
        // card's own controls or those of its background groups.
        if (controls != nullptr && curcard != nullptr) {
            if (scope == CT_CARD || scope == CT_BACKGROUND)
                curcard->count(kind, scope, stop, n, false);
            else
                countcard(curcard, kind, stop, n);
        }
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
        for (KXCard *c : KXRing(ring)) {
            if (c->findid(CT_CARD, id, true) != nullptr && c->countme(backgroundid, markedonly))
                return c;
        }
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
        for (KXCard *c : KXRing(ring)) {
            if (c->findname(CT_CARD, text) != nullptr && c->countme(backgroundid, markedonly))
                return c;
        }
        return nullptr;
    }
    default: {
        uint32_t ncounted = 0;
        for (KXCard *c : KXRing(ring)) {
            if (c->countme(backgroundid, markedonly))
                ncounted++;
        }
        if (!ordinalindex(ordinal, ncounted, index))
            return nullptr;
        break;
    }
    }

    // The index-th card that counts, walking the ring once from its start.
    for (KXCard *c : KXRing(ring)) {
        if (c->countme(backgroundid, markedonly)) {
            if (index == 0)
                return c;
            index--;
        }
    }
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
        for (KXControl *c : KXRing(ring)) {
            KXControl *found = c->findid(CT_GROUP, id, true);
            if (found != nullptr)
                return static_cast<KXGroup *>(found);
        }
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
        for (KXControl *c : KXRing(ring)) {
            KXControl *found = c->findname(CT_GROUP, text);
            if (found != nullptr)
                return static_cast<KXGroup *>(found);
        }
        return nullptr;
    }
    default: {
        uint32_t ngroups = 0;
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
    for (KXControl *c : KXRing(ring)) {
        KXControl *found = c->findnum(CT_GROUP, n);
        if (found != nullptr)
            return static_cast<KXGroup *>(found);
    }
    return nullptr;
}

KXObject *KXStack::getAV(Chunk_term ordinal, const KXString &text, Chunk_term kind)
{
    KXObject *ring;
    if (kind == CT_AUDIO_CLIP)
        ring = aclips;
    else if (kind == CT_VIDEO_CLIP)
        ring = vclips;
    else
        return nullptr;
    if (ring == nullptr)
        return nullptr;

    uint32_t index = 0;
    switch (ordinal) {
    case CT_ID: {
        uint32_t id;
        if (!numbertext(text, id))
            return nullptr;
        return findclipid(ring, id);
    }
    case CT_EXPRESSION: {
        uint32_t n;
        if (!numbertext(text, n))
            return findclipname(ring, kind, text);
        if (n == 0)
            return nullptr;
        index = n - 1;
        break;
    }
    default:
        if (!ordinalindex(ordinal, ringlength(ring), index))
            return nullptr;
        break;
    }

    // The index-th clip from the start of the ring; none past its end.
    KXObject *o = ring;
    while (index > 0) {
        o = static_cast<KXObject *>(o->next());
        if (o == ring)
            return nullptr;
        index--;
    }
    return o;
}

void KXStack::removeaclip(KXObject *clip)
{
    if (onring(aclips, clip))
        clip->remove(aclips);
}

void KXStack::removevclip(KXObject *clip)
{
    if (onring(vclips, clip))
        clip->remove(vclips);
}

// ---- Editing a background ----

namespace
{

// Whether a card of the ring lists a control with that id.
bool onanycard(KXCard *ring, uint32_t id)
{
    for (KXCard *c : KXRing(ring)) {
        if (c->getchildid(id))
            return true;
    }
    return false;
}

// Half of a difference, rounded toward minus infinity.
int32_t floordiv2(int32_t v)
{
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

const char *const EDIT_SCRIPT = "This is not the card script, and all changes to this script\n"
                                "will be discarded when you stop editing this background.";

} // namespace

void KXStack::startedit(KXGroup *group)
{
    if (opened == 0 || group == nullptr)
        return;
    if (editing != nullptr) {
        stopedit();
    } else {
        if (KXselected != nullptr)
            KXselected->clear(true);
        kunfocus();
    }
    // Only a group of this stack's control ring, shown beside a current card, is edited.
    if (curcard == nullptr || !onring(controls, group))
        return;

    curcard->close();
    if (KXeventloop != nullptr)
        KXeventloop->cancelmessageobject(curcard, nullptr);

    dropcontrolids();
    editing = group;
    savecontrols = controls;
    savecard = curcard;
    savecards = cards;

    // The group's controls are the stack's controls while it is edited.
    controls = group->getcontrols();
    group->setcontrols(nullptr);

    // The temporary card carries the real card's id. Its script is set before the id is given,
    // so the warning text is kept without being compiled.
    KXCard *temp = new KXCard;
    temp->setparent(this);
    KXExecPoint ep;
    ep.copysvalue(EDIT_SCRIPT, (uint32_t)strlen(EDIT_SCRIPT));
    temp->setprop(0, P_SCRIPT, ep, KXString(""), KXString(""), false);
    temp->setid(savecard->getid());
    cards = nullptr;
    temp->appendto(cards);
    curcard = temp;

    for (KXControl *c : KXRing(controls))
        temp->newcontrol(c, false);

    temp->open();
    // Without a window there is no menu bar scrolled out of the card, no redraw and no title.
    temp->resize(rect.width, rect.height);
}

void KXStack::stopedit()
{
    if (editing == nullptr)
        return;
    if (KXselected != nullptr)
        KXselected->clear(true);
    KXCard *temp = curcard;
    temp->close();

    // The controls go back to the group in the temporary card's layer order.
    KXControl *ring = nullptr;
    KXObjptr *first = temp->getobjptrs();
    for (KXObjptr *p : KXRing(first)) {
        KXControl *c = p->getref();
        if (c != nullptr && removecontrol(c))
            c->appendto(ring);
    }
    // A control left on the ring but on no layer of the card stays in the group too.
    while (controls != nullptr) {
        KXControl *c = controls;
        c->remove(controls);
        c->appendto(ring);
    }

    // The children are given back before the rectangle is computed from them.
    KXGroup *group = editing;
    group->setcontrols(ring);
    group->computeminrect(false);

    dropcontrolids();
    controls = savecontrols;
    cards = savecards;
    curcard = savecard;
    editing = nullptr;
    savecontrols = nullptr;
    savecards = nullptr;
    savecard = nullptr;

    if (curcard != nullptr) {
        curcard->open();
        curcard->resize(rect.width, rect.height);
    }

    // The temporary card, its script with it, goes after this turn of the main loop; nothing
    // pending may reach it after that.
    if (KXeventloop != nullptr)
        KXeventloop->cancelmessageobject(temp, nullptr);
    temp->appendto(KXtodelete);

    kfocus();
    if (KXcurtool == T_POINTER && KXselected != nullptr)
        KXselected->add(group);
}

// ---- Ungrouping, compacting, cloning ----

void KXStack::ungroup(KXGroup *group)
{
    if (KXselected != nullptr)
        KXselected->clear(true);
    // A group of the current card that is on the stack's control ring.
    if (group == nullptr || curcard == nullptr || !onring(controls, group))
        return;
    KXControl *children = group->getcontrols();
    if (!curcard->removecontrol(group, false, true))
        return;
    group->setcontrols(nullptr);

    for (KXControl *c : KXRing(children)) {
        if (getcontrolid(c->gettype(), c->getid(), true) != nullptr) {
            fprintf(stderr, "ERROR: found duplicate id %u\n", c->getid());
            c->setid(newid());
        }
        c->setparent(this);
        curcard->newcontrol(c, false);
        if (KXselected != nullptr)
            KXselected->add(c);
    }

    // The children take the group's place on the control ring, just before it.
    dropcontrolids();
    while (children != nullptr) {
        KXControl *child = children;
        child->remove(children);
        group->prev()->append(child);
        if (controls == group)
            controls = child;
    }
    removecontrol(group);

    group->setparent(this);
    group->appendto(KXsavegroupptr);
}

void KXStack::compact()
{
    stopedit();
    // A card-only group that no card shows any more is deleted.
    for (KXControl *c : KXRingRemoving(controls))
        if (c->gettype() == CT_GROUP && !static_cast<KXGroup *>(c)->isbackground() &&
            c->getscriptdepth() == 0 && !onanycard(cards, c->getid())) {
            if (KXselected != nullptr && KXselected->isselected(c))
                KXselected->remove(c);
            removecontrol(c);
            delete c;
        }
    for (KXStack *s : KXRing(substacks))
        s->compact();
}

KXStack *KXStack::clone()
{
    stopedit();
    if (KXdispatcher == nullptr)
        return nullptr;
    KXStack *copy = new KXStack(*this);
    KXStack *home = KXdispatcher->gethome();
    copy->setparent(home != nullptr ? static_cast<KXObject *>(home) : static_cast<KXObject *>(KXdispatcher));
    KXdispatcher->appendstack(copy);

    if (this != KXtemplatestack || (rect.x == 0 && rect.y == 0)) {
        // Centred on the default stack (the half difference rounded down), then offset.
        KXRectangle r = copy->getrect();
        if (KXdefaultstackptr != nullptr) {
            const KXRectangle &d = KXdefaultstackptr->getrect();
            r.x = (int16_t)(d.x - floordiv2((int32_t)r.width - (int32_t)d.width));
            r.y = (int16_t)(d.y - floordiv2((int32_t)r.height - (int32_t)d.height));
        }
        r.x = (int16_t)(r.x + KXcloneoffset);
        r.y = (int16_t)(r.y + KXcloneoffset);
        copy->rect = r;
    }
    copy->message(KXM_new_stack);
    return copy;
}
