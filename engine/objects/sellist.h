// KXSellist: the one selection of objects, in selection order, all of one stack. It tells each
// object when it is selected or deselected, records the undo of moves and deletions, and tells
// scripts with "selectedObjectChanged".
#pragma once

#include <cstdint>

#include "dllist.h"

class KXObject;
class KXExecPoint;

// One selected object and its offset from the mouse during a drag. Making a node selects its
// object; destroying it deselects the object unless the object was cleared first.
class KXSelnode : public KXDLlist
{
    KXObject *object;
    int16_t dx = 0;
    int16_t dy = 0;

  public:
    explicit KXSelnode(KXObject *o);
    ~KXSelnode() override;
    KXSelnode(const KXSelnode &) = delete;
    KXSelnode &operator=(const KXSelnode &) = delete;

    KXObject *getobject() const { return object; }
    void clearobject() { object = nullptr; }
    // The node holds another object (selecting and deselecting is the caller's).
    void setobject(KXObject *o) { object = o; }
    void setoffset(int16_t x, int16_t y)
    {
        dx = x;
        dy = y;
    }
    int16_t getdx() const { return dx; }
    int16_t getdy() const { return dy; }
    KXSelnode *next() const { return static_cast<KXSelnode *>(KXDLlist::next()); }
    KXSelnode *prev() const { return static_cast<KXSelnode *>(KXDLlist::prev()); }
};

class KXSellist
{
    KXSelnode *objects = nullptr;   // selection order
    KXSelnode *curobject = nullptr; // read cursor
    int16_t startx = 0;             // the first object's position when a drag started
    int16_t starty = 0;
    bool locked = false; // while set, clear does nothing
    bool duplicate = false;

    KXSelnode *findnode(KXObject *object) const;

  public:
    KXSellist() = default;
    KXSellist(const KXSellist &) = delete;
    KXSellist &operator=(const KXSellist &) = delete;
    // Clears the selection without notification.
    ~KXSellist();

    // The first selected object (the read cursor goes to it), or null.
    KXObject *getfirst();
    bool isempty() const { return objects == nullptr; }
    bool isselected(KXObject *object) const { return findnode(object) != nullptr; }
    // Adds an object; another stack's object, or a selection led by a non-control, is cleared
    // first.
    void add(KXObject *object);
    // The object alone becomes the selection.
    void replace(KXObject *object);
    void remove(KXObject *object);
    // The object's node becomes the first.
    void top(KXObject *object);
    // Deselects everything and drops the undo records; false while locked.
    bool clear(bool notify);
    // Draws the whole current card of the first object's stack again.
    void redraw();
    void setlocked(bool l) { locked = l; }
    bool getlocked() const { return locked; }
    // Puts the selection in layer order on the first object's card.
    void sort();
    // Begins a drag at the mouse point.
    void startmove(int16_t x, int16_t y, bool dup);
    // The mouse moved to (x, y) during a drag: the movable objects follow it.
    void continuemove(int16_t x, int16_t y);
    bool getduplicate() const { return duplicate; }
    // Replaces every selected control by a copy of it, selected in its place; the copy of object
    // is told "selectedObjectChanged" and returned (null when object is not copied).
    KXObject *clone(KXObject *object);
    // Ends a drag: records a move undo for every object when the first one moved.
    bool endmove();
    // Deletes the selected controls, recording their layers for undo; false when empty.
    bool del();
    // The long ids of the selected objects, one per line.
    void getids(KXExecPoint &ep);
    // Groups the selected controls, which must share one owner (else the result says so), in a
    // new group that becomes the selection.
    void group();
    // Puts the selected objects on the clipboard as one pickle; a cut then deletes them. Objects
    // of a stack locked by a password are left out (the result says so). False when nothing was
    // selected or nothing could be pickled; true otherwise, the result telling of a clipboard
    // that could not be written.
    bool clipboard(bool cut);
    bool cut() { return clipboard(true); }
    bool copy() { return clipboard(false); }
};

// The selection (made at start-up; null before).
extern KXSellist *KXselected;
