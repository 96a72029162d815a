// The selection: selecting and deselecting objects, layer order, drag bookkeeping, deletion
// with undo records, and the selectedObjects text.
#include "sellist.h"

#include <string>
#include <vector>

#include "card.h"
#include "control.h"
#include "execpoint.h"
#include "group.h"
#include "messagenames.h"
#include "object.h"
#include "objptr.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "transferdata.h"
#include "undolist.h"
#include "util.h"
#include "variable.h"

namespace
{

// Relies on the order of the type codes: the kinds of control are numbered after CT_MARKED, so a
// type placed on the wrong side of it changes what can be dragged, deleted and layered.
bool iscontrol(KXObject *object)
{
    return object->gettype() > CT_MARKED;
}

// Counts the controls of a group's children up to the target; true once it is reached.
bool layerof(KXControl *control, KXObject *target, uint16_t &n)
{
    // The group itself is counted before its children, and n is shared by the whole walk. On a
    // card with button A, group G holding B and C, then field D, the layers are A 1, G 2, B 3, C 4
    // and D 5.
    n++;
    if (control == target)
        return true;
    if (control->gettype() == CT_GROUP) {
        KXControl *first = static_cast<KXGroup *>(control)->getcontrols();
        for (KXControl *c : KXRing(first)) {
            if (layerof(c, target, n))
                return true;
        }
    }
    return false;
}

// The control's layer on the card: its position among the card's controls (groups searched
// into), from 1; 0 when it is not on the card.
uint16_t layeroncard(KXCard *card, KXObject *control)
{
    if (card == nullptr)
        return 0;
    uint16_t n = 0;
    KXObjptr *first = card->getobjptrs();
    // n is not reset between the top-level controls, so a miss in one leaves its whole subtree
    // counted before the next is tried.
    for (KXObjptr *p : KXRing(first)) {
        KXControl *c = p->getref();
        if (c != nullptr && layerof(c, control, n))
            return n;
    }
    return 0;
}

// Gives null for an object that is neither a card nor a control, such as a stack; layeroncard then
// answers 0.
KXCard *cardof(KXObject *object)
{
    if (object->gettype() == CT_CARD)
        return static_cast<KXCard *>(object);
    if (!iscontrol(object))
        return nullptr;
    // A top-level control lies on its stack's current card.
    KXCard *card = static_cast<KXControl *>(object)->getowningcard();
    return card != nullptr ? card : object->getcard();
}

} // namespace

// The node's lifetime carries the selected mark: creating a node selects its object and destroying
// it deselects it. Code that must keep the mark has to detach the object from the node first.
KXSelnode::KXSelnode(KXObject *o) : object(o)
{
    if (object != nullptr)
        object->select();
}

KXSelnode::~KXSelnode()
{
    if (object != nullptr)
        object->deselect();
}

KXSellist::~KXSellist()
{
    // clear() refuses to work on a locked list, so the lock has to go first or the nodes would
    // outlive the list.
    locked = false;
    clear(false);
}

KXSelnode *KXSellist::findnode(KXObject *object) const
{
    if (object == nullptr)
        return nullptr;
    for (KXSelnode *n : KXRing(objects))
        if (n->getobject() == object)
            return n;
    return nullptr;
}

KXObject *KXSellist::getfirst()
{
    curobject = objects;
    return objects != nullptr ? objects->getobject() : nullptr;
}

// A selection holds controls of one stack, or a single object of another kind. When the present
// first object is in another stack or is not a control, the old selection is dropped silently, and
// only the new object's message is sent.
void KXSellist::add(KXObject *object)
{
    if (object == nullptr)
        return;
    if (objects != nullptr) {
        KXObject *first = objects->getobject();
        if (first->getstack() != object->getstack() || !iscontrol(first))
            clear(false);
    }
    KXSelnode *n = new KXSelnode(object);
    n->appendto(objects);
    object->message(KXM_selected_object_changed);
}

void KXSellist::replace(KXObject *object)
{
    clear(false);
    add(object);
}

void KXSellist::remove(KXObject *object)
{
    KXSelnode *n = findnode(object);
    if (n == nullptr)
        return;
    if (curobject == n)
        curobject = nullptr;
    // The node leaves the ring before the message goes out, so a handler that looks at the
    // selection no longer finds the object. The object is deselected only when the node is deleted
    // afterwards.
    n->remove(objects);
    object->message(KXM_selected_object_changed);
    delete n;
}

void KXSellist::top(KXObject *object)
{
    KXSelnode *n = findnode(object);
    if (n != nullptr)
        n->totop(objects);
}

// Repaints the whole rectangle of the current card, not just the selected objects.
void KXSellist::redraw()
{
    if (objects == nullptr || objects->getobject() == nullptr)
        return;
    KXStack *stack = objects->getobject()->getstack();
    if (stack != nullptr && stack->getcurcard() != nullptr)
        stack->redraw(stack->getcurcard()->getrect());
}

// Returns false and changes nothing while the list is locked. Otherwise it also discards the
// pending undo state, even if nothing was selected.
bool KXSellist::clear(bool notify)
{
    if (locked)
        return false;
    // The ring is circular, so the node before the head is the one added last. Its object is read
    // now because the loop destroys the nodes, and it alone gets the message.
    KXObject *last = objects != nullptr ? objects->prev()->getobject() : nullptr;
    curobject = nullptr;
    while (objects != nullptr) {
        KXSelnode *n = objects;
        n->remove(objects);
        delete n;
    }
    if (KXundos != nullptr)
        KXundos->freestate();
    if (notify && last != nullptr)
        last->message(KXM_selected_object_changed);
    return true;
}

// Reorders the nodes by layer on the first object's card. The same nodes are taken out and linked
// back, not recreated, so selected marks and drag offsets survive. Objects that are not on that
// card sort with layer 0.
void KXSellist::sort()
{
    if (objects == nullptr)
        return;
    KXCard *card = cardof(objects->getobject());
    std::vector<KXSortnode> items;
    while (objects != nullptr) {
        KXSelnode *n = objects;
        n->remove(objects);
        KXSortnode item;
        item.nvalue = layeroncard(card, n->getobject());
        item.data = n;
        items.push_back(item);
    }
    KXU_sort(items.data(), (uint32_t)items.size(), 0, 0);
    for (KXSortnode &item : items)
        static_cast<KXSelnode *>(item.data)->appendto(objects);
    // The order has changed, so a position kept from an earlier walk no longer means anything.
    curobject = nullptr;
}

void KXSellist::startmove(int16_t x, int16_t y, bool dup)
{
    duplicate = dup;
    if (objects == nullptr)
        return;
    const KXRectangle &r = objects->getobject()->getrect();
    startx = r.x;
    starty = r.y;
    for (KXSelnode *n : KXRing(objects)) {
        const KXRectangle &nr = n->getobject()->getrect();
        // Each node keeps the distance from its object's corner to the pointer: with the pointer
        // at x 105, an object at 100 stores 5 and one at 160 stores -55.
        n->setoffset((int16_t)(x - nr.x), (int16_t)(y - nr.y));
    }
}

void KXSellist::continuemove(int16_t x, int16_t y)
{
    if (objects == nullptr)
        return;
    KXObject *first = objects->getobject();
    // Only the first object's position is snapped; the others follow it, which keeps the spacing
    // within the selection.
    int16_t fx = KXU_snap((int16_t)(x - objects->getdx()));
    int16_t fy = KXU_snap((int16_t)(y - objects->getdy()));
    // Copies are made only once the snapped position differs from the present one, so a press
    // without a real move duplicates nothing.
    if (duplicate && (fx != first->getrect().x || fy != first->getrect().y)) {
        // The drag copies: from here on the copies move and the originals stay.
        duplicate = false;
        // Read before cloning: deselecting the original clears its moving state.
        uint32_t moving = first->getstate() & (uint32_t)(CS_MOVE | CS_MFOCUSED);
        KXObject *copy = clone(first);
        if (copy == nullptr)
            return;
        copy->setflag(false, F_LOCK_LOCATION);
        copy->mfocustake(static_cast<KXControl *>(copy));
        first->setstate(false, CS_MOVE | CS_MFOCUSED);
        copy->setstate(true, moving);
        // Runs the move again for the copies. The flag is already cleared, so this call cannot
        // clone a second time, and the head is read afresh because clone() sorts the ring.
        continuemove(x, y);
        return;
    }
    // The others move by the first object's snapped step.
    int16_t px = (int16_t)(fx + objects->getdx());
    int16_t py = (int16_t)(fy + objects->getdy());
    KXRectangle area = first->getrect();
    for (KXSelnode *n : KXRing(objects)) {
        KXObject *object = n->getobject();
        if (!iscontrol(object) || !static_cast<KXControl *>(object)->moveable())
            continue;
        KXRectangle r = object->getrect();
        area = KXU_union_rect(area, r);
        // Continuing the offsets 5 and -55: a pointer at 120 puts the first object at 115, px is
        // 120, and the second lands at 175. Both moved by 15. Had snapping given 116, both would
        // move by 16.
        r.x = (int16_t)(px - n->getdx());
        r.y = (int16_t)(py - n->getdy());
        object->setrect(r);
        object->resizeparent();
        // The area gathers the old and the new rectangle of each moved object, so one redraw both
        // erases and paints. The rectangle is read back because setting it or resizing the parent
        // may have altered it.
        area = KXU_union_rect(area, object->getrect());
    }
    KXStack *stack = first->getstack();
    if (stack != nullptr)
        stack->redraw(area);
}

// Puts a copy in place of each selected control and returns the copy of the given object, or null
// if that one was not copied. A control that fails to clone stays selected itself. Sorting first
// makes the copies attach in layer order.
KXObject *KXSellist::clone(KXObject *object)
{
    sort();
    KXObject *result = nullptr;
    for (KXSelnode *n : KXRing(objects)) {
        KXObject *original = n->getobject();
        if (!iscontrol(original))
            continue;
        KXControl *copy = static_cast<KXControl *>(original)->clone();
        if (copy == nullptr)
            continue;
        copy->attach(KX_PLACE_KEEP);
        original->deselect();
        // The node is reused so that its drag offset passes to the copy. No node is created or
        // destroyed here, hence the explicit deselect and select around it.
        n->setobject(copy);
        copy->select();
        if (original == object)
            result = copy;
    }
    if (result != nullptr)
        result->message(KXM_selected_object_changed);
    return result;
}

// Tells whether the drag moved the first object from where startmove() found it. If so, the
// earlier undo state is replaced by one move record for each node, all with the same step: from
// 100 to 115 gives dx 15.
bool KXSellist::endmove()
{
    if (objects == nullptr)
        return false;
    const KXRectangle &r = objects->getobject()->getrect();
    if (r.x == startx && r.y == starty)
        return false;
    if (KXundos == nullptr)
        return true;
    KXundos->freestate();
    int16_t dx = (int16_t)(r.x - startx);
    int16_t dy = (int16_t)(r.y - starty);
    for (KXSelnode *n : KXRing(objects)) {
        _Ustruct *us = new _Ustruct;
        us->type = UT_MOVE;
        us->ud.deltas.dx = dx;
        us->ud.deltas.dy = dy;
        KXundos->savestate(n->getobject(), us);
    }
    return true;
}

bool KXSellist::del()
{
    if (KXundos != nullptr)
        KXundos->freestate();
    if (objects == nullptr)
        return false;
    KXStack *stack = objects->getobject()->getstack();
    curobject = nullptr;
    while (objects != nullptr) {
        KXSelnode *n = objects;
        n->remove(objects);
        KXObject *object = n->getobject();
        if (iscontrol(object)) {
            // Layer and open count are read before del(), since the undo record needs them as they
            // were while the control was still in place.
            uint16_t layer = layeroncard(cardof(object), object);
            const uint8_t opens = object->getopened();
            if (object->del()) {
                // The undo list now keeps the control; it stays marked as it was.
                n->clearobject();
                if (KXundos != nullptr) {
                    _Ustruct *us = new _Ustruct;
                    us->type = UT_DELETE;
                    us->ud.layer = layer;
                    us->opens = opens;
                    KXundos->savestate(object, us);
                } else {
                    // Without an undo list nothing would keep the deleted control.
                    delete object;
                }
            }
        }
        // If the object was not deleted, the node still holds it and deselects it here.
        delete n;
    }
    // The selected objects are gone from the list by now, so the stack remembered at the start
    // receives the message.
    if (stack != nullptr)
        stack->message(KXM_selected_object_changed);
    return true;
}

// Each long id is fetched through ep, which also carries the final answer, so the lines are
// gathered in a separate string and copied into ep last. An empty selection gives an empty value.
void KXSellist::getids(KXExecPoint &ep)
{
    std::string text;
    for (KXSelnode *n : KXRing(objects)) {
        if (n->getobject()->getprop(0, P_LONG_ID, ep, KXString(), false) == ES_NORMAL) {
            const KXString &v = ep.getsvalue();
            if (!text.empty() || n != objects)
                text += '\n';
            text.append(v.getstring() != nullptr ? v.getstring() : "", v.getlength());
        }
    }
    ep.copysvalue(text.data(), (uint32_t)text.size());
}

void KXSellist::group()
{
    KXU_setresult(nullptr);
    if (objects == nullptr)
        return;
    KXObject *first = objects->getobject();
    if (first->gettype() < CT_GROUP || first->gettype() > CT_FIELD)
        return;
    KXObject *owner = first->getparent();
    for (KXSelnode *n : KXRing(objects))
        if (n->getobject()->getparent() != owner) {
            KXU_setresult("controls don't have the same owner");
            return;
        }
    // The controls enter the new group in ring order, so sorting keeps their relative layers.
    sort();
    curobject = nullptr;
    KXControl *ring = nullptr;
    while (objects != nullptr) {
        KXSelnode *n = objects;
        n->remove(objects);
        KXControl *control = static_cast<KXControl *>(n->getobject());
        // Deleting the node deselects the control, which lives on and is unlinked from its owner
        // before it is linked into the new ring.
        delete n;
        if (owner != nullptr && owner->gettype() == CT_CARD) {
            static_cast<KXCard *>(owner)->removecontrol(control, false, true);
            KXStack *stack = control->getstack();
            if (stack != nullptr)
                stack->removecontrol(control);
        } else if (owner != nullptr && owner->gettype() == CT_GROUP) {
            static_cast<KXGroup *>(owner)->removecontrol(control, true);
        }
        control->appendto(ring);
    }
    KXGroup *group = KXGroup::takegroup(true);
    if (group == nullptr)
        return;
    group->makegroup(ring, owner);
    // The loop emptied the selection, so the new group becomes the only selected object.
    KXSelnode *n = new KXSelnode(group);
    n->appendto(objects);
    group->message(KXM_selected_object_changed);
}

// Returns false when nothing is selected or memory runs out. A clipboard that cannot be written
// still returns true and reports through the result. In all these cases the selection stays,
// because cutting starts only after a successful store.
bool KXSellist::clipboard(bool cut)
{
    if (objects == nullptr)
        return false;
    KXPickleContext *context = KXObject::startpickling();
    for (KXSelnode *n : KXRing(objects)) {
        KXObject *object = n->getobject();
        KXStack *stack = object->getstack();
        if (stack != nullptr && !stack->iskeyed()) {
            KXU_setresult("can't cut object (stack is password protected)");
            continue;
        }
        KXCard *card = cardof(object);
        KXObject::continuepickling(context, object, card != nullptr ? card->getid() : 0);
    }
    // A lone selected object goes as itself too when it is an image.
    KXObjectsStore stored = KXStoreObjects(KXObject::stoppickling(context),
                                           objects->next() == objects ? objects->getobject() : nullptr);
    if (stored == OBJECTS_NO_MEMORY)
        return false;
    if (stored == OBJECTS_NOT_WRITTEN) {
        KXU_setresult("can't write to clipboard");
        return true;
    }
    if (cut) {
        KXStack *stack = objects->getobject()->getstack();
        curobject = nullptr;
        while (objects != nullptr) {
            KXSelnode *n = objects;
            n->remove(objects);
            KXObject *object = n->getobject();
            delete n;
            KXStack *ostack = object->getstack();
            // The key is checked again because objects of a protected stack were left out of the
            // pickle; they lose their selection but are not deleted.
            if (ostack != nullptr && ostack->iskeyed() && object->del()) {
                if (object->gettype() == CT_STACK && KXtodestroy != nullptr)
                    KXtodestroy->remove(static_cast<KXStack *>(object));
                // The object is queued on KXtodelete instead of being freed here. A stack is first
                // taken off KXtodestroy, so that it does not wait in both lists.
                object->appendto(KXtodelete);
            }
        }
        if (stack != nullptr)
            stack->message(KXM_selected_object_changed);
    }
    return true;
}
