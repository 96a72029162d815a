// KXGroup: a control that owns child controls; a background when shared by cards.
#include "group.h"

#include <cstring>

#include "card.h"
#include "carddata.h"
#include "error.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "numconv.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"

// A new group is an empty card-only group with radio behaviour, traversable, without border
// and not opaque.
KXGroup::KXGroup()
    : controls(nullptr), kfocused(nullptr), oldkfocused(nullptr), newkfocused(nullptr), mfocused(nullptr),
      vscrollbar(nullptr), hscrollbar(nullptr), scrollx(0), scrolly(0), scrollbarwidth(KXscrollbarwidth),
      labelsize(0), label(nullptr), minrect{0, 0, 0, 0}, number(0xFFFF), mgrabbed(false)
{
    flags |= F_TRAVERSAL_ON | F_RADIO_BEHAVIOR | F_GROUP_ONLY;
    flags &= ~(uint32_t)(F_SHOW_BORDER | F_OPAQUE);
}

namespace
{

// A copy of a group's scrollbar for the copy: it reports to its group, not to scripts.
KXControl *copyscrollbar(const KXControl *source, KXGroup *owner)
{
    if (source == nullptr)
        return nullptr;
    KXControl *copy = source->clone();
    copy->setparent(owner);
    copy->allowmessages(false);
    copy->setflag(owner->getflag(F_DISABLED), F_DISABLED);
    return copy;
}

} // namespace

// Children are copied with their ids; the copy owns them.
KXGroup::KXGroup(const KXGroup &source)
    : KXControl(source), controls(nullptr), kfocused(nullptr), oldkfocused(nullptr), newkfocused(nullptr),
      mfocused(nullptr), vscrollbar(nullptr), hscrollbar(nullptr), scrollx(source.scrollx),
      scrolly(source.scrolly), scrollbarwidth(source.scrollbarwidth), labelsize(0), label(nullptr),
      minrect(source.minrect), number(0xFFFF), mgrabbed(false)
{
    // Appending in ring order keeps the source's layers. Every clone is given its source's id
    // explicitly, so an id alone does not tell the two groups' children apart.
    for (KXControl *c : KXRing(source.controls)) {
        KXControl *copy = c->clone();
        copy->setid(c->getid());
        copy->setparent(this);
        copy->appendto(controls);
    }
    if (source.label != nullptr) {
        // The byte beyond labelsize holds a terminator that the size leaves out. A label of 65535
        // bytes takes 65536, which still fits because the sum is made in int.
        label = new char[source.labelsize + 1];
        memcpy(label, source.label, source.labelsize);
        label[source.labelsize] = '\0';
        labelsize = source.labelsize;
    }
    vscrollbar = copyscrollbar(source.vscrollbar, this);
    hscrollbar = copyscrollbar(source.hscrollbar, this);
    // The copy keeps the source's rectangle exactly.
    rect = source.rect;
}

KXGroup::~KXGroup()
{
    delete[] label;
    // Each child leaves the ring before it is freed, so controls does not point at a freed object;
    // the loop ends when the ring is empty.
    while (controls != nullptr) {
        KXControl *c = controls;
        c->remove(controls);
        delete c;
    }
    // The global pointers are cleared before the menu bar is updated, so the update cannot reach
    // this dying group through them.
    if (KXmenubar == this || KXdefaultmenubar == this) {
        if (KXmenubar == this)
            KXmenubar = nullptr;
        if (KXdefaultmenubar == this)
            KXdefaultmenubar = nullptr;
        KXscreen->updatemenubar(true);
    }
    delete vscrollbar;
    delete hscrollbar;
}

// Keeps label, labelsize and F_LABEL in step: either all are set or all are cleared. The old label
// is freed before the bytes are read, so bytes must not point into the label the group already
// has.
void KXGroup::setlabel(const char *bytes, uint16_t size)
{
    delete[] label;
    label = nullptr;
    labelsize = 0;
    if (bytes == nullptr || size == 0) {
        setflag(false, F_LABEL);
        return;
    }
    label = new char[size + 1];
    memcpy(label, bytes, size);
    label[size] = '\0';
    labelsize = size;
    setflag(true, F_LABEL);
}

KXCdata *KXGroup::getdata(uint32_t cardid, bool clone)
{
    KXCdata *ring = nullptr;
    for (KXControl *c : KXRing(controls)) {
        KXCdata *d = c->getdata(cardid, clone);
        if (d != nullptr)
            d->appendto(ring);
    }
    return ring;
}

void KXGroup::replacedata(KXCdata *&data, uint32_t cardid)
{
    for (KXControl *c : KXRing(controls))
        c->replacedata(data, cardid);
}

void KXGroup::resetfontindex(KXStack *oldstack)
{
    for (KXControl *c : KXRing(controls))
        c->resetfontindex(oldstack);
    KXControl::resetfontindex(oldstack);
}

// The group's own flags have to be set before this call: the scrollbars are outside the ring, so
// the loop misses them, and they copy those flags at the end.
void KXGroup::setchildprops(uint32_t partid, Properties which, KXExecPoint &ep)
{
    KXlockscreen++;
    KXerrorlock++;
    KXString none("", 0);
    for (KXControl *c : KXRing(controls)) {
        // Each child gets a fresh execution point made from ep, so what setprop does to one
        // child's value does not reach the next.
        KXExecPoint value(ep);
        c->setprop(partid, which, value, none, none, false);
    }
    KXerrorlock--;
    KXlockscreen--;
    if (which == P_DISABLED || which == P_ENABLED || which == P_OPAQUE || which == P_THREED) {
        for (KXControl *sb : {vscrollbar, hscrollbar})
            if (sb != nullptr) {
                sb->setflag(getflag(F_3D), F_3D);
                sb->setflag(getflag(F_OPAQUE), F_OPAQUE);
                sb->setflag(getflag(F_DISABLED), F_DISABLED);
            }
    }
}

Chunk_term KXGroup::gettype() const
{
    return CT_GROUP;
}

KXControl *KXGroup::clone() const
{
    return new KXGroup(*this);
}

// A false from any visitor call ends the whole walk and is passed up. Under a style other than the
// two tested here, the group itself is not shown to the visitor, only its children.
bool KXGroup::visit(KXVisitStyle style, KXObjectVisitor *visitor)
{
    if (style == VS_CONTAINER_FIRST && !visitor->OnGroup(this))
        return false;
    for (KXControl *c : KXRing(controls)) {
        if (!c->visit(style, visitor))
            return false;
    }
    if (style == VS_CHILDREN_FIRST)
        return visitor->OnGroup(this);
    return true;
}

void KXGroup::open()
{
    KXControl::open();
    for (KXControl *c : KXRing(controls))
        c->open();
    // Each opened scrollbar gives its thickness, the vertical one last.
    if (hscrollbar != nullptr) {
        hscrollbar->open();
        scrollbarwidth = hscrollbar->getrect().height;
    }
    if (vscrollbar != nullptr) {
        vscrollbar->open();
        scrollbarwidth = vscrollbar->getrect().width;
    }
    // opened counts the opens. Only the first resets the focus and lays the group out, so opening
    // an open group again does not drop its focus. computeminrect may change rect, from which
    // setsbrects places the scrollbars, so it has to run first.
    if (opened == 1) {
        mgrabbed = false;
        kfocused = oldkfocused = newkfocused = mfocused = nullptr;
        computeminrect(false);
        setsbrects();
    }
}

void KXGroup::close()
{
    if (opened == 0)
        return;
    for (KXControl *c : KXRing(controls))
        c->close();
    if (vscrollbar != nullptr)
        vscrollbar->close();
    if (hscrollbar != nullptr)
        hscrollbar->close();
    KXControl::close();
}

// Goes top down: with group B in this group and C in B, B gets its message, then C. This group
// gets none itself; that is left to the caller. Only ES_ERROR stops the walk; any other result
// goes on.
bool KXGroup::opencontrols(bool prepass)
{
    for (KXControl *c : KXRing(controls)) {
        if (c->gettype() != CT_GROUP)
            continue;
        KXGroup *g = static_cast<KXGroup *>(c);
        Exec_stat stat = prepass ? g->conditionalmessage(HH_PREOPEN_CONTROL, KXM_preopen_control)
                                 : g->conditionalmessage(HH_OPEN_CONTROL, KXM_open_control);
        if (stat == ES_ERROR || !g->opencontrols(prepass))
            return false;
    }
    return true;
}

// The reverse order of opencontrols: with B in this group and C in B, C is told before B, so an
// inner group is finished before the one around it.
bool KXGroup::closecontrols()
{
    for (KXControl *c : KXRing(controls)) {
        if (c->gettype() != CT_GROUP)
            continue;
        KXGroup *g = static_cast<KXGroup *>(c);
        if (!g->closecontrols() || g->conditionalmessage(HH_CLOSE_CONTROL, KXM_close_control) == ES_ERROR)
            return false;
    }
    return true;
}

void KXGroup::recompute()
{
    for (KXControl *c : KXRing(controls))
        c->recompute();
}

void KXGroup::installaccels(KXStack *stack)
{
    for (KXControl *c : KXRing(controls))
        c->installaccels(stack);
}

void KXGroup::removeaccels(KXStack *stack)
{
    for (KXControl *c : KXRing(controls))
        c->removeaccels(stack);
}

void KXGroup::compactdata()
{
    for (KXControl *c : KXRing(controls))
        c->compactdata();
}

bool KXGroup::resolveparentscript()
{
    if (!KXControl::resolveparentscript())
        return false;
    for (KXControl *c : KXRing(controls))
        if (!c->resolveparentscript())
            return false;
    return true;
}

bool KXGroup::del()
{
    bool running = getflag(F_GROUP_CANT_DELETE);
    for (KXControl *c : KXRing(controls))
        if (c->getscriptdepth() != 0)
            running = true;
    if (running) {
        KXE_execerror(EE_OBJECT_CANTDELETE, 0, 0);
        return false;
    }
    // The whole card is redrawn where the group was.
    KXCard *card = getowningcard();
    // KXControl::del works with rect swapped for the card's. The old one must come back when it
    // refuses, as the group then stays where it was.
    KXRectangle old = rect;
    if (card != nullptr)
        rect = card->getrect();
    if (KXControl::del())
        return true;
    rect = old;
    return false;
}

// The group itself; its children only for an alternate-id search or an image.
KXControl *KXGroup::findid(Chunk_term type, uint32_t id, bool alternate)
{
    KXControl *found = KXControl::findid(type, id, alternate);
    if (found != nullptr || !(alternate || type == CT_IMAGE))
        return found;
    for (KXControl *c : KXRing(controls)) {
        found = c->findid(type, id, alternate);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// The group itself when it matches, else the first child of that name at any depth.
KXControl *KXGroup::findname(Chunk_term type, const KXString &name)
{
    KXControl *found = KXControl::findname(type, name);
    if (found != nullptr)
        return found;
    for (KXControl *c : KXRing(controls)) {
        found = c->findname(type, name);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// The group counts first when it is of the kind, then each child in layer order: numbering is
// depth first.
KXControl *KXGroup::findnum(Chunk_term type, uint16_t &n)
{
    // n is one counter shared by reference through the whole descent, so the count carries on from
    // one child, or nested group, to the next.
    KXControl *found = KXControl::findnum(type, n);
    if (found != nullptr)
        return found;
    for (KXControl *c : KXRing(controls)) {
        found = c->findnum(type, n);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// An object is counted before it is compared with stop, so n includes stop itself. With child a,
// then group H holding b, counting CT_LAYER up to b gives this group 1, a 2, H 3 and b 4, and true
// goes up through both calls.
bool KXGroup::count(Chunk_term kind, KXObject *stop, uint32_t &n)
{
    if (kind == CT_CARD) {
        KXStack *s = getstack();
        n = 0;
        if (s != nullptr) {
            s->setbackground(this);
            s->count(CT_CARD, CT_UNDEFINED, stop, n);
            s->clearbackground();
        }
        return true;
    }
    if (matches(kind))
        n++;
    if (this == stop)
        return true;
    for (KXControl *c : KXRing(controls)) {
        if (c->gettype() == CT_GROUP) {
            if (static_cast<KXGroup *>(c)->count(kind, stop, n))
                return true;
        } else {
            if (c->matches(kind))
                n++;
            if (c == stop)
                return true;
        }
    }
    return false;
}

void KXGroup::setcontrols(KXControl *ring)
{
    controls = ring;
    for (KXControl *c : KXRing(controls))
        c->setparent(this);
}

namespace
{

// An open group's children are open as often as the group.
void openlike(KXControl *control, const KXGroup *group)
{
    // With the group open twice and the child closed, open runs twice. A child already open as
    // often or more is left alone.
    while (control->getopened() < group->getopened())
        control->open();
}

} // namespace

void KXGroup::appendcontrol(KXControl *control)
{
    control->setparent(this);
    control->appendto(controls);
    computeminrect(false);
    if (opened != 0) {
        openlike(control, this);
        redrawme(rect, true);
    }
}

// Unlike appendcontrol, this neither refits the rectangle nor redraws, so a caller that needs
// either has to do it afterwards. A non-null after must be a direct child, since the control is
// linked next to it.
void KXGroup::insertcontrol(KXControl *control, KXControl *after)
{
    control->setparent(this);
    if (after == nullptr || controls == nullptr)
        control->insertto(controls);
    else
        after->append(control);
    if (opened != 0)
        openlike(control, this);
}

bool KXGroup::removecontrol(KXControl *control, bool cleanup)
{
    bool found = false;
    for (KXControl *c : KXRing(controls))
        if (c == control) {
            found = true;
            break;
        }
    // Membership is settled before anything is unlinked, because remove works on this group's ring
    // head. Children of nested groups are not found here.
    if (!found)
        return false;
    control->remove(controls);
    // The child is closed as many times as it was opened while this group is still its owner, then
    // handed to the stack. It is not freed; that is left to the caller.
    if (opened != 0) {
        while (control->getopened() != 0)
            control->close();
        if (cleanup)
            clearfocus(control);
    }
    control->setparent(getstack());
    computeminrect(false);
    return true;
}

void KXGroup::makegroup(KXControl *ring, KXObject *owner)
{
    // The stacks are compared while parent is still the old one. A group that came from elsewhere
    // gets a fresh id from the owner's stack; one from the same stack keeps its id.
    KXStack *ownerstack = owner != nullptr ? owner->getstack() : nullptr;
    if (ownerstack != nullptr && ownerstack != getstack())
        obj_id = ownerstack->newid();
    parent = owner;
    setcontrols(ring);
    computeminrect(false);
    attach(KX_PLACE_KEEP);
    if (owner != nullptr && owner->gettype() == CT_CARD)
        static_cast<KXCard *>(owner)->relayer(this, number);
}

KXGroup *KXGroup::takegroup(bool newest)
{
    if (KXsavegroupptr != nullptr) {
        KXGroup *group = newest ? static_cast<KXGroup *>(KXsavegroupptr->prev()) : KXsavegroupptr;
        group->remove(KXsavegroupptr);
        return group;
    }
    if (KXtemplategroup == nullptr)
        return nullptr;
    KXGroup *group = static_cast<KXGroup *>(KXtemplategroup->clone());
    group->setid(0);
    return group;
}

void KXGroup::freesavedgroups(KXStack *stack)
{
    for (KXGroup *group : KXRingRemoving(KXsavegroupptr))
        if (group->getstack() == stack) {
            group->remove(KXsavegroupptr);
            delete group;
        }
}

KXControl *KXGroup::countcontrols()
{
    KXCard *card = getowningcard();
    if (card != nullptr) {
        uint32_t n = 0;
        card->count(CT_LAYER, CT_UNDEFINED, this, n, false);
        number = n;
    }
    return controls;
}

KXControl *KXGroup::findchildwithid(Chunk_term type, uint32_t id)
{
    if ((type == CT_GROUP || type == CT_LAYER) && id == obj_id)
        return this;
    // Nested groups are entered through this method, not findid, because in a plain search findid
    // looks into a group's children only for an image.
    for (KXControl *c : KXRing(controls)) {
        KXControl *found = c->gettype() == CT_GROUP ? static_cast<KXGroup *>(c)->findchildwithid(type, id)
                                                    : c->findid(type, id, false);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

KXControl *KXGroup::getchild(Chunk_term which, const KXString &name, Chunk_term kind)
{
    // The kinds are ordered: with cards at 45, anything up to 46 is refused, so groups (47) and
    // controls (48) are the first accepted.
    if (kind <= CT_CARD + 1 || controls == nullptr)
        return nullptr;
    uint16_t num = 0;
    switch (which) {
    case CT_LAST:
    case CT_MIDDLE:
    case CT_ANY: {
        uint32_t total = 0;
        count(kind, nullptr, total);
        // The group counts itself among the groups.
        if (kind == CT_GROUP && total != 0)
            total--;
        if (total == 0)
            return nullptr;
        // num counts from 0. With 5 matching children, last gives 4 and middle gives 2, the third;
        // with 4, middle is again 2.
        num = which == CT_LAST ? total - 1 : which == CT_MIDDLE ? total / 2 : (uint16_t)KXU_any(total);
        break;
    }
    case CT_ID: {
        uint32_t id;
        if (!KXU_stoui4(name, id))
            return nullptr;
        for (KXControl *c : KXRing(controls)) {
            KXControl *found = c->findid(kind, id, true);
            if (found != nullptr)
                return found;
        }
        return nullptr;
    }
    case CT_EXPRESSION: {
        uint32_t n;
        // Text that reads as a number is taken as a position, so a child named 12 is not found by
        // that name here.
        if (!KXU_stoui4(name, n)) {
            for (KXControl *c : KXRing(controls)) {
                KXControl *found = c->findname(kind, name);
                if (found != nullptr)
                    return found;
            }
            return nullptr;
        }
        // 0 would wrap to 65535 below, and a large number would be cut to 16 bits: 70000 would
        // turn into index 4463.
        if (n == 0 || n > UINT16_MAX)
            return nullptr;
        num = (uint16_t)(n - 1);
        break;
    }
    default:
        if (which < CT_FIRST || which > CT_TENTH)
            return nullptr;
        num = (uint16_t)(which - CT_FIRST);
        break;
    }
    // The walk starts at the children, so this group is not itself a candidate. num is passed by
    // reference and carries the count across them.
    for (KXControl *c : KXRing(controls)) {
        KXControl *found = c->findnum(kind, num);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool KXGroup::contains(KXControl *control) const
{
    for (KXControl *c : KXRing(controls)) {
        if (c == control)
            return true;
        if (c->gettype() == CT_GROUP && static_cast<KXGroup *>(c)->contains(control))
            return true;
    }
    return false;
}

namespace
{

bool meets(const KXRectangle &a, const KXRectangle &b)
{
    KXRectangle i = KXU_intersect_rect(a, b);
    return i.width != 0 && i.height != 0;
}

bool shown(KXObject *o)
{
    return o->getflag(F_VISIBLE) || KXshowinvisibles;
}

} // namespace

bool KXGroup::maskrect(const KXRectangle &r)
{
    if (!KXControl::maskrect(r))
        return false;
    if (vscrollbar != nullptr && meets(vscrollbar->getrect(), r))
        return true;
    if (hscrollbar != nullptr && meets(hscrollbar->getrect(), r))
        return true;
    // An empty group has no child to hit, so under the browse tool it lets the hit through; under
    // other tools, or without a stack, the base test alone decides.
    if (controls == nullptr) {
        KXStack *s = getstack();
        return s == nullptr || s->gettool(this) != T_BROWSE;
    }
    for (KXControl *c : KXRing(controls))
        if (c->maskrect(r))
            return true;
    return false;
}

bool KXGroup::covers(const KXRectangle &r)
{
    if (!shown(this))
        return false;
    KXRectangle i = KXU_intersect_rect(getgrect(), r);
    if (i.width == 0 || i.height == 0)
        return false;
    if (getflag(F_OPAQUE))
        return true;
    for (KXControl *c : KXRing(controls))
        if (c->covers(i))
            return true;
    return false;
}

bool KXGroup::clearabove(KXControl *control, const KXRectangle &r)
{
    if (!shown(this) || !KXU_rect_in_rect(r, getgrect()))
        return false;
    bool above = false;
    // The ring runs from the bottom layer up, so once control has been passed, the rest lie above
    // it. The test stands before above is set, which keeps control from blocking itself.
    for (KXControl *c : KXRing(controls)) {
        if (above && shown(c) && meets(c->getrect(), r))
            return false;
        if (c == control)
            above = true;
    }
    // Being clear inside is not enough: siblings of this group may cover it, so the parent is
    // asked about this group in turn.
    return parent == nullptr || parent->clearabove(this, r);
}

void KXGroup::clearfocus(KXControl *control)
{
    if (mfocused == control) {
        mfocused = nullptr;
        mgrabbed = false;
    }
    if (oldkfocused == control)
        oldkfocused = nullptr;
    if (newkfocused == control)
        newkfocused = nullptr;
    // Only a loss of the keyboard focus climbs: each group above forgets this one if it was its
    // focus, until the card is reached.
    if (kfocused == control) {
        kfocused = nullptr;
        if (parent != nullptr && parent->gettype() == CT_GROUP) {
            static_cast<KXGroup *>(parent)->clearfocus(this);
        } else {
            // A background group lies on its stack's current card.
            KXCard *card =
                parent != nullptr && parent->gettype() == CT_CARD ? static_cast<KXCard *>(parent) : getcard();
            if (card != nullptr)
                card->erasefocus(this);
        }
    }
}
