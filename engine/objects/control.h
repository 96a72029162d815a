// KXControl: the base of every control on a card (buttons, fields, groups ...). This is the part
// of the control the card and the stack rely on: the lookups by id, name and number, and the
// layer counting that a card's object pointers resolve through.
#pragma once

#include <cstdint>

#include "object.h"

class KXControl : public KXObject
{
  public:
    KXControl();
    KXControl(const KXControl &source);
    ~KXControl() override;

    KXControl *next() const { return static_cast<KXControl *>(KXDLlist::next()); }
    KXControl *prev() const { return static_cast<KXControl *>(KXDLlist::prev()); }

    Chunk_term gettype() const override;
    const char *gettypestring() override;
    // A copy of this control of the same kind (a group copies its children likewise). The copy
    // has id 0 and the source's owner until its new owner takes it.
    virtual KXControl *clone() const;
    // Unlinks the control from its owner for deletion, after the delete message of its kind;
    // refused (error 347) without an owner, while a handler of it runs, or in a locked stack.
    // The caller frees the control later.
    bool del() override;
    // A control is drawn into its stack's window; without one there is nothing to redraw.
    void redrawme(const KXRectangle &r, bool wholecard) override;

    // Itself when the type matches (or is 48, any control) and the id matches, or with
    // alternate its altId; else null. Groups also search their children.
    virtual KXControl *findid(Chunk_term type, uint32_t id, bool alternate);
    // Itself when the type matches (or is 48) and the name matches as object names do.
    virtual KXControl *findname(Chunk_term type, const KXString &name);
    // Counts n down over the controls of that type (or any with 48), this one first: the
    // control at which n reaches 0 answers; else null with n lowered by the controls seen.
    virtual KXControl *findnum(Chunk_term type, uint16_t &n);
    // Whether the control is of that type (48: any control).
    bool matches(Chunk_term type) const { return type == CT_LAYER || type == gettype(); }
    // The card the control lies on (through its owners), or null.
    KXCard *getowningcard();
};
