// The undo list: records of the last edit, replayed by the objects that made them.
#include "undolist.h"

#include "messagenames.h"
#include "object.h"

KXUndonode::~KXUndonode()
{
    if (record == nullptr)
        return;
    // The object needs the record to release its part, so this comes before the record, or a
    // deleted control itself, is destroyed.
    if (object != nullptr)
        object->freeundo(record);
    // A deleted control lives on only for undo.
    if (record->type == UT_DELETE)
        delete object;
    if (record->type >= 4 && record->type <= 7) {
        // Each removal moves the head on, and the ring's last item leaves it null, which ends the
        // loop.
        while (record->ptr != nullptr) {
            KXDLlist *item = record->ptr;
            item->remove(record->ptr);
            delete item;
        }
    }
    delete record;
}

void KXUndonode::undo()
{
    if (object != nullptr)
        object->undo(record);
}

KXUndolist::~KXUndolist()
{
    freestate();
}

void KXUndolist::savestate(KXObject *object, _Ustruct *record)
{
    KXUndonode *n = new KXUndonode(object, record);
    // Appending before the message lets the object's handler find the new record in the list.
    n->appendto(nodes);
    if (object != nullptr)
        object->message(KXM_undo_changed);
}

KXObject *KXUndolist::getobject() const
{
    return nodes != nullptr ? nodes->getobject() : nullptr;
}

_Ustruct *KXUndolist::getstate() const
{
    return nodes != nullptr ? nodes->getstate() : nullptr;
}

bool KXUndolist::undo()
{
    if (nodes == nullptr)
        return false;
    KXUndonode *reversed = nullptr;
    // Records replay in the order saved: A, B, C run in that order and end as C, B, A, so the next
    // call replays them backwards.
    while (nodes != nullptr) {
        KXUndonode *n = nodes;
        n->remove(nodes);
        n->undo();
        n->insertto(reversed);
    }
    nodes = reversed;
    return true;
}

void KXUndolist::freestate()
{
    while (nodes != nullptr) {
        KXUndonode *n = nodes;
        n->remove(nodes);
        delete n;
    }
}

void KXUndolist::freeobject(KXObject *object)
{
    for (KXUndonode *n : KXRing(nodes)) {
        if (n->getobject() == object) {
            n->remove(nodes);
            delete n;
            // The loop can't step on from a freed node, so it ends here.
            return;
        }
    }
}
