// KXObjptr: one entry of a card's ring of controls. It names a control of the card's stack by
// id, resolves the id to the control on first use and caches the pointer until told otherwise.
#pragma once

#include <cstdint>

#include "dllist.h"
#include "kxtypes.h"
#include "object.h"

class KXObjptr : public KXDLlist
{
    uint32_t id;      // the control's id
    KXObject *parent; // the card whose ring holds the entry
    KXControl *ref;   // cached control, or null until resolved
    uint32_t gen;     // the card's generation of cached controls when ref was set

  public:
    KXObjptr() : id(0), parent(nullptr), ref(nullptr), gen(0) {}
    ~KXObjptr() override;

    // Writes the record: tag byte 7, then the id big-endian.
    IO_stat save(IO_header *stream, uint32_t partid);
    // Reads the id (the caller has read the tag byte).
    IO_stat load(IO_header *stream);

    // The card whose ring holds the entry (always a card).
    void setparent(KXObject *owner) { parent = owner; }
    KXObject *getparent() const { return parent; }
    // The control: cached (while the card holds its cached controls), or looked up among the
    // stack's top-level controls by id.
    KXControl *getref();
    void setref(KXControl *control);
    void clearref() { ref = nullptr; }
    // The control resolved so far, without looking it up.
    KXControl *getcached() const { return ref; }
    uint32_t getid() const { return id; }
    void setid(uint32_t newid);
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor);

    KXObjptr *next() const { return static_cast<KXObjptr *>(KXDLlist::next()); }
    KXObjptr *prev() const { return static_cast<KXObjptr *>(KXDLlist::prev()); }
};
