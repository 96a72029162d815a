// KXCard: the card object, its ring of controls in layer order, lookups and messages.
#include "card.h"

#include <cstdio>

#include "carddata.h"
#include "control.h"
#include "error.h"
#include "group.h"
#include "messagenames.h"
#include "objptr.h"
#include "scriptcontext.h"
#include "stack.h"
#include "tooltip.h"
#include "util.h"

// Keeps a card's controls as a ring of entries that hold ids and turn into control objects on use;
// objptrs is the bottom layer and its prev() the top. While the card is closed, a call tidies the
// ring, uses it and then drops the cached controls by moving refgen on; open() cleans the ring and
// opens each control. Messages try the card, then its background groups, then the parent. A
// deleted card sets CS_OWN_CONTROLS, which stops the cache from being dropped, because its
// controls have left the stack. clone() and paste() give controls, entries and per-card records
// their new ids.
KXObjptr *KXCard::removedcontrol = nullptr;

namespace
{

// The group of an entry when it is one of the given kind (background or card-only), else null.
KXGroup *entrygroup(KXObjptr *p, bool background)
{
    // getref() may look the control up by its id, so this can fill the entry's cache. An entry
    // that resolves to nothing counts as no group of either kind.
    KXControl *c = p->getref();
    if (c == nullptr || c->gettype() != CT_GROUP)
        return nullptr;
    KXGroup *g = static_cast<KXGroup *>(c);
    return g->isbackground() == background ? g : nullptr;
}

// The id of an object as a message parameter.
struct Idtext {
    // The largest 32-bit id, 4294967295, takes ten digits and a terminator, so it fits without
    // being cut.
    char buffer[16];
    explicit Idtext(uint32_t id) { snprintf(buffer, sizeof buffer, "%u", id); }
    KXString get() const { return KXString(buffer); }
};

// A card-only group's open or close messages reach its own card-only child groups too.
bool groupopencontrols(KXGroup *group, bool preopen)
{
    // A group gets its message before the groups inside it, the reverse of groupclosecontrols().
    // Only a script error stops the walk; a message that no handler takes does not.
    for (KXControl *c : KXRing(group->getcontrols())) {
        if (c->gettype() == CT_GROUP) {
            KXGroup *g = static_cast<KXGroup *>(c);
            if (g->conditionalmessage(preopen ? HH_PREOPEN_CONTROL : HH_OPEN_CONTROL,
                                      preopen ? KXM_preopen_control : KXM_open_control) == ES_ERROR)
                return false;
            if (!groupopencontrols(g, preopen))
                return false;
        }
    }
    return true;
}

bool groupclosecontrols(KXGroup *group)
{
    // The ring is walked from its last control back to its first, and inner groups are told before
    // the group that holds them. The test against first comes after the work, so a ring of one
    // control is handled once.
    KXControl *first = group->getcontrols();
    if (first == nullptr)
        return true;
    KXControl *c = first->prev();
    while (true) {
        if (c->gettype() == CT_GROUP) {
            KXGroup *g = static_cast<KXGroup *>(c);
            if (!groupclosecontrols(g))
                return false;
            if (g->conditionalmessage(HH_CLOSE_CONTROL, KXM_close_control) == ES_ERROR)
                return false;
        }
        if (c == first)
            break;
        c = c->prev();
    }
    return true;
}

} // namespace

// cleanknown starts false, so the first tidy() makes a full pass over the entries whatever the
// value of cleanstamp. The id index is built on the first lookup.
KXCard::KXCard()
    : objptrs(nullptr), kfocused(nullptr), oldkfocused(nullptr), mfocused(nullptr), defbutton(nullptr),
      odefbutton(nullptr), mgrabbed(false), savedata(nullptr), refgen(1), cleanstamp(0), cleanknown(false),
      entryidsvalid(false)
{
    flags &= ~F_CARD_SHOW_BORDER;
}

// The copy lists the same controls by id; they are resolved in the copy's stack.
KXCard::KXCard(const KXCard &source)
    : KXObject(source), objptrs(nullptr), kfocused(nullptr), oldkfocused(nullptr), mfocused(nullptr),
      defbutton(nullptr), odefbutton(nullptr), mgrabbed(false), savedata(nullptr), refgen(1), cleanstamp(0),
      cleanknown(false), entryidsvalid(false)
{
    // Only ids are copied. Focus, default buttons, saved records and the id index start empty,
    // because they point at the source card's own entries and controls. clone() relies on the
    // entries coming in the same order as here.
    for (KXObjptr *p : KXRing(source.objptrs)) {
        KXObjptr *n = new KXObjptr;
        n->setparent(this);
        n->setid(p->getid());
        n->appendto(objptrs);
    }
}

KXCardPlayerHooks KXcardplayerhooks = {};

KXCard::~KXCard()
{
    // The play command's players on this card go with it, without a message to the card.
    KXcardplayerhooks.drop(this);
    // A card can be opened more than once, and each close() undoes one opening. This has to run
    // before the entries go, since close() walks them to close the controls.
    while (opened != 0)
        close();
    while (objptrs != nullptr) {
        KXObjptr *p = objptrs;
        p->remove(objptrs);
        // A deleted card owns its card controls; background groups stay with the stack. Only
        // the controls it holds are its own: an entry never resolved names no control of its.
        if (getstate(CS_OWN_CONTROLS)) {
            KXControl *c = p->getcached();
            if (c != nullptr && entrygroup(p, true) == nullptr)
                delete c;
        }
        delete p;
    }
    while (savedata != nullptr) {
        KXCdata *d = savedata;
        d->remove(savedata);
        delete d;
    }
}

Chunk_term KXCard::gettype() const
{
    return CT_CARD;
}

bool KXCard::visit(KXVisitStyle style, KXObjectVisitor *visitor)
{
    // A false result from the visitor, at any depth, ends the whole visit at once. With
    // VS_CHILDREN_FIRST the card itself is visited only when all its controls returned true.
    if (style == VS_CONTAINER_FIRST && !visitor->OnCard(this))
        return false;
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c != nullptr && !c->visit(style, visitor))
            return false;
    }
    if (style == VS_CHILDREN_FIRST)
        return visitor->OnCard(this);
    return true;
}

KXObjptr *KXCard::newcontrol(KXControl *control, bool redraw)
{
    // A control joining an open card is opened here, because close() will later close every
    // control on the ring. The parent is set first so that the control opens as part of this card.
    if (opened != 0) {
        control->setparent(this);
        control->open();
    }
    KXObjptr *p = new KXObjptr;
    p->setref(control); // takes the control's id before it joins the card
    p->setparent(this);
    p->setref(control); // cached in the card's generation
    p->appendto(objptrs);
    // The index is kept up to date only if it exists already; otherwise the next lookup builds it
    // with this entry included.
    if (entryidsvalid)
        entryids.emplace(p->getid(), p);
    // The new control on the top layer shows at once (an animated image starts with its first
    // drawing); what it covers is its rectangle.
    if (redraw && opened != 0)
        control->redrawme(control->getrect(), false);
    return p;
}

KXObjptr *KXCard::indexedentry(KXControl *control)
{
    // Finds an entry by the control's id in constant time instead of walking the ring. When two
    // entries share an id, emplace keeps the lower one.
    if (control == nullptr || objptrs == nullptr)
        return nullptr;
    if (!entryidsvalid) {
        entryids.clear();
        for (KXObjptr *p : KXRing(objptrs))
            entryids.emplace(p->getid(), p);
        entryidsvalid = true;
    }
    // A matching id is not enough: the entry must also resolve to this very control. A null result
    // can therefore mean a stale id, which getobjptr() goes on to check by walking the ring.
    auto it = entryids.find(control->getid());
    return it != entryids.end() && it->second->getref() == control ? it->second : nullptr;
}

void KXCard::dropentryids()
{
    if (entryidsvalid) {
        entryids.clear();
        entryidsvalid = false;
    }
}

void KXCard::entrychanged(bool unchecked)
{
    // Call this when an entry's id or control changes. With unchecked set, the next tidy() can't
    // take its shortcut and goes through every entry again.
    dropentryids();
    if (unchecked)
        cleanknown = false;
}

KXObjptr *KXCard::getobjptr(KXControl *control)
{
    KXObjptr *found = indexedentry(control);
    if (found != nullptr || control == nullptr)
        return found;
    // An entry whose id is not the control's (the id changed while it was cached).
    for (KXObjptr *p : KXRing(objptrs))
        if (p->getref() == control)
            return p;
    return nullptr;
}

// Takes an entry off the ring and out of the index.
static void unindex(std::unordered_map<uint32_t, KXObjptr *> &ids, bool valid, KXObjptr *p)
{
    if (!valid)
        return;
    // The index may hold another entry under the same id, so the slot is erased only when it is
    // this entry's. This has to run before the entry is deleted, as it reads the id from it.
    auto it = ids.find(p->getid());
    if (it != ids.end() && it->second == p)
        ids.erase(it);
}

bool KXCard::removecontrol(KXControl *control, bool, bool clear)
{
    // With clear set, focus pointers to the entry are wiped. Without it they still hold the old
    // address, and the caller must swap them through clearfocus() using removedcontrol, which is
    // to be compared and not dereferenced, as the entry is deleted below.
    removedcontrol = nullptr;
    KXObjptr *p = getobjptr(control);
    if (p == nullptr)
        return false;
    if (clear)
        clearfocus(p, nullptr);
    else
        removedcontrol = p; // kept only as an identity for a later clearfocus
    unindex(entryids, entryidsvalid, p);
    p->remove(objptrs);
    delete p;
    // The card's own opening of the control is undone and the control handed to the stack as its
    // parent. The control itself is not deleted here.
    if (opened != 0) {
        control->close();
        control->setparent(getstack());
    }
    return true;
}

void KXCard::clearfocus(KXObjptr *oldptr, KXObjptr *newptr)
{
    // Each focus role is checked on its own, since one entry can hold several at once. Passing a
    // new entry moves the focus to it, as relayer() does; passing null drops it, and the mouse
    // grab goes with the mouse focus.
    if (kfocused == oldptr)
        kfocused = newptr;
    if (oldkfocused == oldptr)
        oldkfocused = newptr;
    if (mfocused == oldptr) {
        mfocused = newptr;
        if (newptr == nullptr)
            mgrabbed = false;
    }
}

void KXCard::erasefocus(KXObject *object)
{
    KXObjptr *p = getobjptr(static_cast<KXControl *>(object));
    if (p != nullptr)
        clearfocus(p, nullptr);
}

void KXCard::freedefbutton(KXControl *button)
{
    // Default buttons are held as controls and not as entries, so clearfocus() doesn't reach them.
    if (defbutton == button)
        defbutton = nullptr;
    if (odefbutton == button)
        odefbutton = nullptr;
}

void KXCard::getrefs()
{
    // The results are dropped on purpose: the calls are made so that each entry caches its
    // control.
    for (KXObjptr *p : KXRing(objptrs))
        p->getref();
}

void KXCard::clear()
{
    // The controls of a card that owns them are no longer in the stack, so a lookup by id would
    // lose them. The cached pointers are the only way to reach them and must stay.
    if (getstate(CS_OWN_CONTROLS))
        return;
    // A new generation: every cached control is looked up again on its next use.
    refgen++;
}

void KXCard::clean()
{
    if (getstate(CS_OWN_CONTROLS))
        return;
    KXStack *stack = getstack();
    // Every cached control is dropped and looked up again, and an entry whose control no longer
    // exists is removed. The removing form of the ring loop is needed because entries are deleted
    // during the walk.
    for (KXObjptr *p : KXRingRemoving(objptrs)) {
        p->clearref();
        if (p->getref() == nullptr) {
            // Focus and index are cleared while the entry still exists; both would otherwise keep
            // a pointer to deleted memory.
            clearfocus(p, nullptr);
            unindex(entryids, entryidsvalid, p);
            p->remove(objptrs);
            delete p;
        }
    }
    // The stack's count of controls gone is remembered, so tidy() can tell whether anything has
    // vanished since. Without a stack there is no count to compare, so the card stays unchecked.
    cleanknown = stack != nullptr;
    if (stack != nullptr)
        cleanstamp = stack->getcontrolsgone();
}

void KXCard::tidy()
{
    if (getstate(CS_OWN_CONTROLS))
        return;
    KXStack *stack = getstack();
    // If the stack has lost no control since the last clean(), no entry can have gone stale and
    // the walk is skipped. This matters because handle() and count() call here each time on a
    // closed card.
    if (cleanknown && stack != nullptr && cleanstamp == stack->getcontrolsgone())
        return;
    clean();
}

bool KXCard::deletecontrol(KXControl *control, KXStack *stack)
{
    // The count is read before the removal so the two can be compared after it. If a clean card
    // saw 7 and it is now 8, the one loss was this control and the stamp moves to 8. If it rose
    // further, the stamp stays old and the next tidy() does a full pass.
    uint32_t before = stack->getcontrolsgone();
    bool wasclean = cleanknown && cleanstamp == before;
    if (!removecontrol(control, false, true))
        return false;
    stack->removecontrol(control);
    // The one control gone had its entry here, which went with it: the card still names no
    // gone control.
    if (wasclean && stack->getcontrolsgone() == before + 1)
        cleanstamp = before + 1;
    return true;
}

void KXCard::resetid(uint32_t oldid, uint32_t newid)
{
    // Only the first entry with the old id is changed, counting from the bottom layer.
    for (KXObjptr *p : KXRing(objptrs))
        if (p->getid() == oldid) {
            p->setid(newid);
            return;
        }
}

bool KXCard::checkid(uint32_t controlid) const
{
    // Compares ids only and resolves no control, so it also works on a closed card without filling
    // the cache. An entry whose control is gone still counts until clean() removes it.
    for (KXObjptr *p : KXRing(objptrs))
        if (p->getid() == controlid)
            return true;
    return false;
}

bool KXCard::getchildid(uint32_t controlid) const
{
    return checkid(controlid);
}

bool KXCard::countme(uint32_t groupid, bool marked) const
{
    // A group id of 0 means any card; otherwise the card must hold an entry for that group. With
    // marked set, unmarked cards are left out first.
    if (marked && !getflag(F_MARKED))
        return false;
    return groupid == 0 || getchildid(groupid);
}

KXCard *KXCard::findname(Chunk_term type, const KXString &written)
{
    return type == CT_CARD && KXU_matchname(written, CT_CARD, name) ? this : nullptr;
}

KXCard *KXCard::findid(Chunk_term type, uint32_t id, bool alternate)
{
    if (type != CT_CARD)
        return nullptr;
    // An altid of 0 means there is none, so a search for id 0 can't match through it.
    if (id == obj_id || (alternate && altid != 0 && id == altid))
        return this;
    return nullptr;
}

void KXCard::resize(uint16_t width, uint16_t height)
{
    rect.x = 0;
    rect.y = 0;
    rect.width = width;
    rect.height = height;
}

void KXCard::setmark(bool mark)
{
    setflag(mark, F_MARKED);
}

void KXCard::recompute()
{
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c != nullptr)
            c->recompute();
    }
}

Exec_stat KXCard::handle(Handler_type type, const char *mess, KXParameter *params, bool pass, bool background)
{
    // A closed card may list controls that were deleted meanwhile, so stale entries go before any
    // script runs.
    if (opened == 0)
        tidy();
    Exec_stat stat = handleself(type, mess, params);
    if (pass) {
        KXStack *stack = getstack();
        // Without a group among the stack's controls no entry is a background.
        if (background && (stat == ES_NOT_HANDLED || stat == ES_PASS) && objptrs != nullptr &&
            (stack == nullptr || stack->mayholdgroups())) {
            // The background groups, top layer first; their status replaces the card's.
            bool passed = false;
            // Tells whether any background group was tried at all; if none was, the card's own
            // status stands.
            bool asked = false;
            Exec_stat gstat = stat;
            KXObjptr *p = objptrs->prev();
            while (true) {
                KXObjptr *below = p->prev();
                KXGroup *g = entrygroup(p, true);
                if (g != nullptr) {
                    asked = true;
                    gstat = g->handle(type, mess, params, false, false);
                    // A pass is remembered because a lower group may then not handle the message,
                    // which would hide it. If the top group passes and the next has no handler,
                    // gstat ends as ES_NOT_HANDLED but the result is ES_PASS.
                    if (gstat == ES_PASS)
                        passed = true;
                    if (gstat != ES_PASS && gstat != ES_NOT_HANDLED)
                        break;
                }
                if (p == objptrs || objptrs == nullptr)
                    break;
                p = below;
            }
            if (asked)
                stat = passed && (gstat == ES_PASS || gstat == ES_NOT_HANDLED) ? ES_PASS : gstat;
            if (opened == 0)
                clear();
        }
        if (parent != nullptr && (stat == ES_PASS || stat == ES_NOT_HANDLED)) {
            // A message the card or a background passed stays passed when the parent has no
            // handler for it, so the caller can tell it from one nobody took.
            Exec_stat before = stat;
            stat = parent->handle(type, mess, params, pass, false);
            if (before == ES_PASS && stat == ES_NOT_HANDLED)
                stat = ES_PASS;
        }
    }
    // Only the first object to report an error is recorded; the parent's handle() may already have
    // set it.
    if (stat == ES_ERROR && KXerrorptr == nullptr)
        KXerrorptr = this;
    return stat;
}

void KXCard::open()
{
    // Cached controls are looked up afresh before any of them is opened. Each is then given this
    // card as parent before its open(), because a background group is shared and may last have
    // belonged to another card.
    clean();
    KXObject::open();
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c != nullptr) {
            c->setparent(this);
            c->open();
        }
    }
    mgrabbed = false;
    kfocused = oldkfocused = mfocused = nullptr;
    // The default button in force at opening is remembered as the original one; close() forgets
    // both.
    odefbutton = defbutton;
}

void KXCard::close()
{
    if (opened == 0)
        return;
    KXStack *s = getstack();
    // By the window's kind: a card of an iconified stack gives up the focus too.
    if (s != nullptr && s->getopenmode() < WM_PULLDOWN)
        kunfocus();
    KXObject::close();
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c != nullptr)
            c->close();
    }
    // The controls are looked up again on next use, as the stack may change while the card is
    // closed.
    clear();
    defbutton = odefbutton = nullptr;
    if (KXtooltip != nullptr)
        KXtooltip->clearmatch(this);
}

bool KXCard::opencontrols(bool preopen)
{
    for (KXObjptr *p : KXRing(objptrs)) {
        // Only card-only groups are handled here; background groups go through openbackgrounds(),
        // which can leave out those shared with another card.
        KXGroup *g = entrygroup(p, false);
        if (g == nullptr)
            continue;
        if (g->conditionalmessage(preopen ? HH_PREOPEN_CONTROL : HH_OPEN_CONTROL,
                                  preopen ? KXM_preopen_control : KXM_open_control) == ES_ERROR)
            return false;
        if (!groupopencontrols(g, preopen))
            return false;
    }
    return true;
}

bool KXCard::closecontrols()
{
    if (objptrs == nullptr)
        return true;
    // Goes from the top layer down, the reverse of opencontrols(), and each group's inner groups
    // are told before the group itself.
    KXObjptr *p = objptrs->prev();
    while (true) {
        KXObjptr *below = p->prev();
        KXGroup *g = entrygroup(p, false);
        if (g != nullptr) {
            if (!groupclosecontrols(g))
                return false;
            if (g->conditionalmessage(HH_CLOSE_CONTROL, KXM_close_control) == ES_ERROR)
                return false;
        }
        if (objptrs == nullptr || p == objptrs)
            break;
        p = below;
    }
    return true;
}

bool KXCard::groupmessage(const char *mess, KXCard *other)
{
    for (KXObjptr *p : KXRing(objptrs)) {
        KXGroup *g = entrygroup(p, true);
        // Groups that the other card also holds are skipped, as they stay in place when going
        // between the two. With a null other, every background group is reported.
        if (g == nullptr || (other != nullptr && other->getchildid(g->getid())))
            continue;
        Idtext id(g->getid());
        if (message(mess, id.get()) == ES_ERROR)
            return false;
    }
    return true;
}

bool KXCard::openbackgrounds(bool preopen, KXCard *other)
{
    for (KXObjptr *p : KXRing(objptrs)) {
        KXGroup *g = entrygroup(p, true);
        if (g == nullptr || (other != nullptr && other->getchildid(g->getid())))
            continue;
        // The card hears of the background first, by id, then the group gets its own message, then
        // the groups inside it. closebackgrounds() runs these three steps in the opposite order.
        Idtext id(g->getid());
        if (message(preopen ? KXM_preopen_background : KXM_open_background, id.get()) == ES_ERROR)
            return false;
        if (g->conditionalmessage(preopen ? HH_PREOPEN_CONTROL : HH_OPEN_CONTROL,
                                  preopen ? KXM_preopen_control : KXM_open_control) == ES_ERROR)
            return false;
        if (!groupopencontrols(g, preopen))
            return false;
    }
    return true;
}

bool KXCard::closebackgrounds(KXCard *other)
{
    for (KXObjptr *p : KXRing(objptrs)) {
        KXGroup *g = entrygroup(p, true);
        if (g == nullptr || (other != nullptr && other->getchildid(g->getid())))
            continue;
        // Inner groups come first, then the group, and last the card is told that the background
        // closes. An error at any step leaves the remaining groups without messages.
        if (!groupclosecontrols(g))
            return false;
        if (g->conditionalmessage(HH_CLOSE_CONTROL, KXM_close_control) == ES_ERROR)
            return false;
        Idtext id(g->getid());
        if (message(KXM_close_background, id.get()) == ES_ERROR)
            return false;
    }
    return true;
}

bool KXCard::count(Chunk_term kind, Chunk_term scope, KXObject *stop, uint32_t &n, bool hcrule)
{
    // With no scope given in a stack that follows this rule, a field is looked for among the
    // backgrounds and every other kind on the card. Layers and menus are exempt and count across
    // both.
    if (hcrule && scope == CT_UNDEFINED && kind != CT_LAYER && kind != CT_MENU) {
        KXStack *s = getstack();
        if (s != nullptr && s->hcaddress())
            scope = kind == CT_FIELD ? CT_BACKGROUND : CT_CARD;
    }
    // n ends as the number of matches up to and including stop, and the result tells whether stop
    // was reached. With a null stop the walk covers the whole card, so n is the total.
    n = 0;
    if (opened == 0)
        tidy();
    bool reached = false;
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c == nullptr)
            continue;
        if (c->gettype() == CT_GROUP) {
            KXGroup *g = static_cast<KXGroup *>(c);
            // Background groups in background scope, card-only groups in card scope.
            bool qualifies =
                scope == CT_UNDEFINED || kind == CT_GROUP || !g->isbackground() == (scope == CT_CARD);
            // A group does its own counting and adds to the same n, so numbers run on through
            // nested controls in layer order. A group outside the scope is skipped with all it
            // holds.
            reached = qualifies && g->count(kind, stop, n);
        } else if (scope != CT_BACKGROUND) {
            if (c->matches(kind))
                n++;
            reached = c == stop;
        }
        if (reached)
            break;
    }
    if (opened == 0)
        clear();
    return reached;
}

uint16_t KXCard::countlayers()
{
    // findnum() counts n down once for each layer it passes, so starting from the largest value
    // turns it into a counter. Three layers leave 65532, and 65535 - 65532 gives 3.
    uint16_t n = UINT16_MAX;
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c != nullptr)
            c->findnum(CT_LAYER, n);
    }
    return (uint16_t)(UINT16_MAX - n);
}

KXControl *KXCard::getnumberedcontrol(uint16_t number)
{
    if (number == 0 || objptrs == nullptr)
        return nullptr;
    // Layer numbers start at 1, while findnum() counts down to 0. n is carried from entry to
    // entry, so a group uses up as many numbers as it has layers and a number can land on a
    // control inside it.
    uint16_t n = number - 1;
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        KXControl *found = c != nullptr ? c->findnum(CT_LAYER, n) : nullptr;
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool KXCard::relayer(KXControl *control, uint16_t layer)
{
    if (opened == 0 || control == nullptr)
        return false;
    KXStack *stack = getstack();
    KXObjptr *own = getobjptr(control);
    KXGroup *fromgroup = nullptr;
    // A control without an entry here must sit in a group on this card, and is moved only when
    // KXrelayergrouped is set. Every refusal comes before anything has been changed.
    if (own == nullptr) {
        KXObject *p = control->getparent();
        if (!KXrelayergrouped || p == nullptr || p->gettype() != CT_GROUP || control->getowningcard() != this)
            return false;
        fromgroup = static_cast<KXGroup *>(p);
    }

    // Take the control off its owner with the screen locked.
    KXlockscreen++;
    if (own != nullptr) {
        // This extra open() offsets the close() that removecontrol() makes on an open card, so the
        // control stays open while it moves.
        control->open();
        removecontrol(control, false, false);
        if (stack != nullptr)
            stack->removecontrol(control);
    } else {
        fromgroup->removecontrol(control, false);
    }
    // The address of the entry just deleted, used at the end to find the focus pointers that still
    // hold it.
    KXObjptr *oldentry = own != nullptr ? removedcontrol : nullptr;

    // The control is already off the ring, so layers are counted without it. For layer 5 the
    // neighbour is whatever now has layer 4, and the control goes right after it. Layer 1 has no
    // neighbour.
    KXControl *neighbour = layer > 1 ? getnumberedcontrol(layer - 1) : nullptr;
    KXGroup *newgroup = nullptr;
    KXObjptr *newentry = nullptr;
    if (KXrelayergrouped && neighbour != nullptr &&
        (neighbour->gettype() == CT_GROUP ||
         (neighbour->getparent() != nullptr && neighbour->getparent()->gettype() == CT_GROUP))) {
        // A group as neighbour takes the control in itself, with no control given to follow. A
        // neighbour inside a group brings the control into that same group, next to it.
        if (neighbour->gettype() == CT_GROUP) {
            newgroup = static_cast<KXGroup *>(neighbour);
            newgroup->insertcontrol(control, nullptr);
        } else {
            newgroup = static_cast<KXGroup *>(neighbour->getparent());
            newgroup->insertcontrol(control, neighbour);
        }
        newgroup->computeminrect(false);
    } else {
        control->setparent(this);
        if (stack != nullptr)
            stack->appendcontrol(control);
        newentry = new KXObjptr;
        newentry->setparent(this);
        newentry->setref(control);
        KXObjptr *after = nullptr; // the entry to follow; null: at the bottom
        bool atbottom = false;
        if (neighbour == nullptr) {
            // No neighbour with a layer above 1 means the number lies beyond the top, so the
            // control goes on top. Layer 0 or 1, or an empty card, puts it at the bottom.
            atbottom = layer <= 1 || objptrs == nullptr;
            if (!atbottom)
                after = objptrs->prev();
        } else {
            KXObjptr *np = getobjptr(neighbour);
            if (np != nullptr) {
                after = np;
            } else {
                // The neighbour lies inside a group: place beside its outermost group.
                KXObject *o = neighbour;
                while (o->getparent() != nullptr && o->getparent()->gettype() == CT_GROUP)
                    o = o->getparent();
                KXObjptr *gp = getobjptr(static_cast<KXControl *>(o));
                if (gp == nullptr) {
                    after = objptrs != nullptr ? objptrs->prev() : nullptr;
                    atbottom = after == nullptr;
                } else if (gp->next() != objptrs) {
                    // Works out the first layer number above the group by adding up the layers of
                    // every entry from the bottom through it. If those take four layers, nextlayer
                    // is 5: a request for 5 goes above the group, and one for 4 goes below it.
                    uint16_t nextlayer = 1;
                    KXObjptr *q = objptrs;
                    while (q != gp->next()) {
                        uint16_t n = UINT16_MAX;
                        KXControl *qc = q->getref();
                        if (qc != nullptr)
                            qc->findnum(CT_LAYER, n);
                        nextlayer += (uint16_t)(UINT16_MAX - n);
                        q = q->next();
                    }
                    if (layer >= nextlayer)
                        after = gp;
                    else if (gp == objptrs)
                        atbottom = true;
                    else
                        after = gp->prev();
                } else if (gp == objptrs) {
                    atbottom = true;
                } else {
                    after = gp->prev();
                }
            }
        }
        // insertto() makes the entry the new start of the ring, which is the bottom layer;
        // append() places it just above the chosen entry.
        if (atbottom || after == nullptr)
            newentry->insertto(objptrs);
        else
            after->append(newentry);
        dropentryids();
    }

    // Focus held by the old entry moves to the new one. When the control went into a group,
    // newentry is null and the focus is dropped.
    if (own != nullptr)
        clearfocus(oldentry, newentry);
    removedcontrol = nullptr;
    KXlockscreen--;

    if (KXmousestackptr != nullptr && KXmousestackptr == stack) {
        // The pointer may now be over a different control than before, so mouse focus is worked
        // out again. The right and bottom edges are outside: x 10 with width 5 covers 10 to 14.
        const KXRectangle &r = control->getrect();
        if (KXmousex >= r.x && KXmousex < r.x + r.width && KXmousey >= r.y && KXmousey < r.y + r.height)
            mfocus(KXmousex, KXmousey);
    }
    return true;
}

bool KXCard::del()
{
    KXStack *stack = getstack();
    // Nothing is deleted while a script of the card or of one of its controls is running, since
    // that script's object would go from under it. A locked stack, editing in progress or the
    // card's own flag also refuse.
    bool busy = parent == nullptr || scriptdepth != 0 || stack == nullptr || stack->islocked() ||
                stack->isediting() || getflag(F_CARD_CANT_DELETE);
    if (!busy && objptrs != nullptr) {
        for (KXObjptr *p : KXRing(objptrs)) {
            KXControl *c = p->getref();
            if (c != nullptr && c->getscriptdepth() != 0)
                busy = true;
        }
    }
    if (busy) {
        KXE_execerror(EE_OBJECT_CANTDELETE, 0, 0);
        return false;
    }

    // All messages go out before the card leaves the stack, while its handlers can still find the
    // stack and the controls.
    clean();
    deselect();
    closecontrols();
    message(KXM_close_card);
    message(KXM_delete_card);

    // Ownership is set before the card is removed, so that a clear() or clean() during the removal
    // leaves the cached controls alone. Messages are off only for the removal, but CS_OWN_CONTROLS
    // stays on.
    setstate(true, CS_OWN_CONTROLS | CS_NO_MESSAGES);
    stack->removecard(this);
    setstate(false, CS_NO_MESSAGES);

    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c != nullptr) {
            // Card controls leave the stack with the card. Background groups remain, and one that
            // is not open gets the stack as parent so that it doesn't point at the deleted card.
            if (entrygroup(p, true) == nullptr) {
                stack->removecontrol(c);
                c->setparent(this);
            } else if (c->getopened() == 0) {
                c->setparent(stack);
            }
            // The card keeps its controls' per-card text and hilites, for an undo to give back.
            KXCdata *d = c->getdata(obj_id, false);
            if (d != nullptr)
                d->appendto(savedata);
        }
    }
    return true;
}

namespace
{

// Gives the per-card data that a copied card carries (the records with id 0) the card's new id,
// in every control on it and in its groups. The records are looked up, never made: a control
// without one keeps none.
class UpdateDataIdsVisitor : public KXObjectVisitor
{
    uint32_t cardid;

  public:
    explicit UpdateDataIdsVisitor(uint32_t id) : cardid(id) {}
    ~UpdateDataIdsVisitor() override;

    bool OnControl(KXControl *control) override
    {
        // Returning true keeps the visit going, so every control is reached.
        control->setpasteddataid(cardid);
        return true;
    }
};

UpdateDataIdsVisitor::~UpdateDataIdsVisitor() {}

} // namespace

KXCard *KXCard::clone(bool attach, bool controls)
{
    KXStack *target = KXdefaultstackptr;
    if (target == nullptr)
        return nullptr;
    // Stale entries go first, so the copy doesn't list controls that no longer exist.
    clean();
    KXCard *copy = new KXCard(*this);
    copy->parent = target;
    KXStack *from = getstack();
    bool samestack = from == target;
    // A font index has meaning only within its own stack, so the font is loaded into the target by
    // its attributes and the copy takes the index from there.
    if (!samestack && getflag(F_FONT)) {
        const char *fname = nullptr;
        uint16_t height = 0, size = 0, style = 0;
        KXFontStruct *font = nullptr;
        getfontatts(fname, height, size, style, font);
        copy->fontindex = target->loadfont(fname, size, style);
    }
    if (controls) {
        // A copy that joins no stack has to own its controls, or its destructor would leave them
        // undeleted.
        if (!attach)
            copy->state |= CS_OWN_CONTROLS;
        if (objptrs != nullptr) {
            // Records are gathered before the controls are cloned, and wait in the copy's savedata
            // until replacedata() hands them out under the new card id.
            copy->clonedata(this);
            // The copy constructor made one entry per entry of this card, in the same order.
            KXObjptr *src = objptrs;
            KXObjptr *dst = copy->objptrs;
            do {
                KXControl *c = src->getref();
                if (c != nullptr) {
                    KXGroup *bg = entrygroup(src, true);
                    if (bg == nullptr) {
                        KXControl *cc = c->clone();
                        cc->setparent(copy);
                        if (attach) {
                            // A deleted card being restored gives its controls their old ids.
                            uint32_t id;
                            // When the source is a deleted card, the clone takes over the
                            // control's old id and the source control is set to 0, so the id has
                            // one holder. Scripts that name the control by id work again after an
                            // undo.
                            if (getstate(CS_OWN_CONTROLS) && c->getid() != 0) {
                                id = c->getid();
                                c->setid(0);
                            } else {
                                id = target->newid();
                            }
                            cc->setid(id);
                            target->appendcontrol(cc);
                        }
                        // The entry was copied with the source control's id; this points it at the
                        // clone instead.
                        dst->setref(cc);
                    } else if (!samestack) {
                        KXControl *cc = c->clone();
                        cc->setid(target->newid());
                        cc->setparent(copy);
                        target->appendcontrol(cc);
                        dst->setref(cc);
                    }
                }
                src = src->next();
                dst = dst->next();
            } while (src != objptrs);
        }
        if (attach) {
            // The card's id is restored in the same way as its controls' ids, so a second restore
            // from the same source gets a new one.
            if (getstate(CS_OWN_CONTROLS) && obj_id != 0) {
                copy->obj_id = obj_id;
                obj_id = 0;
            } else {
                copy->obj_id = target->newid();
            }
            target->appendcard(copy, target->getcurcard());
            copy->state &= ~(uint32_t)CS_OWN_CONTROLS;
            // The stack goes to its new card before the controls take their records for it:
            // a control moved from another stack keeps the record of the card it shows.
            target->setcard(copy);
            copy->replacedata(samestack ? nullptr : from);
        }
    } else if (attach) {
        // A new card with the backgrounds of the stack's current card.
        KXCard *current = target->getcurcard();
        if (current != nullptr)
            for (KXObjptr *p : KXRing(current->objptrs))
                if (entrygroup(p, true) != nullptr) {
                    // Only an entry with the group's id is added, so the new card shares the group
                    // and no control is cloned.
                    KXObjptr *n = new KXObjptr;
                    n->setparent(copy);
                    n->setid(p->getid());
                    n->appendto(copy->objptrs);
                }
        copy->obj_id = target->newid();
        target->appendcard(copy, target->getcurcard());
    }
    if (objptrs != nullptr && opened == 0)
        clear();
    return copy;
}

void KXCard::clonedata(KXCard *source)
{
    // A card already deleted has its records in savedata and no longer in its controls, so they
    // are copied from there. The source keeps its own, and can be restored again.
    if (source->savedata != nullptr) {
        for (KXCdata *d : KXRing(source->savedata)) {
            d->clone()->appendto(savedata);
        }
        return;
    }
    for (KXObjptr *p : KXRing(source->objptrs)) {
        KXControl *c = p->getref();
        if (c == nullptr)
            continue;
        KXCdata *d = c->getdata(source->obj_id, true);
        if (d != nullptr)
            d->appendto(savedata);
    }
}

void KXCard::replacedata(KXStack *from)
{
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c == nullptr)
            continue;
        // Each control picks its records out of savedata and takes them under this card's id.
        // Controls that came from another stack also need their font index changed to this
        // stack's.
        c->replacedata(savedata, obj_id);
        if (from != nullptr)
            c->resetfontindex(from);
    }
}

void KXCard::paste()
{
    KXStack *stack = KXdefaultstackptr;
    if (stack == nullptr || stack->islocked())
        return;
    // The card's id has to exist before the visit, which writes it into the records that carry id
    // 0.
    obj_id = stack->newid();
    UpdateDataIdsVisitor visitor(obj_id);
    visit(VS_CONTAINER_FIRST, &visitor);
    parent = stack;
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c == nullptr)
            continue;
        c->setid(stack->newid());
        stack->appendcontrol(c);
        // The control's id has just changed, so the entry is set again to take the new one;
        // otherwise a later lookup would go by the old id.
        p->setref(c);
    }
    // The stack owns the controls from now on.
    state &= ~(uint32_t)CS_OWN_CONTROLS;
    // The card joins the stack last, next to the current card, when its controls and their ids are
    // all in place.
    stack->appendcard(this, stack->getcurcard());
}
