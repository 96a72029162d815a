// KXUndolist: the records of the last user edit, each pairing an object with an undo record
// whose meaning belongs to the object's class. The list stores, replays and frees them.
#pragma once

#include <cstdint>

#include "dllist.h"
#include "geometry.h"

class KXObject;

// The kinds of undo record.
enum Undo_type {
    UT_MOVE = 0,   // a move: the step (dx, dy)
    UT_SIZE = 1,   // a resize: the old rectangle
    UT_DELETE = 2, // a deleted control: its layer
    // Kind 3 and kinds 4 to 7 belong to the object classes; 4 to 7 carry a ring of saved items.
};

// An undo record: allocated (new) by the code that records the edit, owned by the list once
// saved.
struct _Ustruct {
    uint8_t type = UT_MOVE;
    union {
        struct {
            int16_t dx;
            int16_t dy;
        } deltas;
        KXRectangle rect;
        uint16_t layer;
        // An edit of a field's text: where it starts, where moved text was, how many
        // characters were typed or moved, and whether a line break was deleted.
        struct {
            uint32_t index;
            uint32_t oldindex;
            uint32_t count;
            uint8_t newline;
        } text;
    } ud{};
    KXDLlist *ptr = nullptr; // the ring of saved items of kinds 4 to 7 (owned)
    // A deleted control: how often it was open (its card's and its users' opens: the buttons
    // and text runs that show an image), given back when the deletion is undone.
    uint8_t opens = 0;
};

class KXUndonode : public KXDLlist
{
    KXObject *object;
    _Ustruct *record;

  public:
    KXUndonode(KXObject *o, _Ustruct *r) : object(o), record(r) {}
    // Lets the object release its part of the record, destroys a deleted control (kind 2) and
    // the saved items (kinds 4 to 7), then frees the record.
    ~KXUndonode() override;
    KXUndonode(const KXUndonode &) = delete;
    KXUndonode &operator=(const KXUndonode &) = delete;

    void undo();
    KXObject *getobject() const { return object; }
    _Ustruct *getstate() const { return record; }
    KXUndonode *next() const { return static_cast<KXUndonode *>(KXDLlist::next()); }
};

class KXUndolist
{
    KXUndonode *nodes = nullptr; // the head is the first record

  public:
    KXUndolist() = default;
    KXUndolist(const KXUndolist &) = delete;
    KXUndolist &operator=(const KXUndolist &) = delete;
    ~KXUndolist();

    // Appends a record and sends "undoChanged" to the object.
    void savestate(KXObject *object, _Ustruct *record);
    KXObject *getobject() const;
    _Ustruct *getstate() const;
    // Undoes every record, the list ending in reverse order; false when empty.
    bool undo();
    // Drops every record, front first.
    void freestate();
    // Drops the first record of the object.
    void freeobject(KXObject *object);
    bool isempty() const { return nodes == nullptr; }
};

// The undo records of the last edit (made at start-up; null before).
extern KXUndolist *KXundos;
