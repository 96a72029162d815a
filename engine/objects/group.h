// KXGroup: a control that owns child controls. A group without the card-only flag is a
// background: it can be placed on many cards, which all point to the same group object.
#pragma once

#include <cstdint>

#include "control.h"

// Group flags.
enum {
    F_GROUP_ONLY = 0x01000000, // a card-only group (not a background)
};

class KXGroup : public KXControl
{
  protected:
    KXControl *controls; // owned ring of children, bottom layer first

  public:
    KXGroup();
    KXGroup(const KXGroup &source);
    ~KXGroup() override;

    Chunk_term gettype() const override;
    const char *gettypestring() override;
    KXControl *clone() const override;
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor) override;
    void open() override;
    void close() override;
    KXControl *findid(Chunk_term type, uint32_t id, bool alternate) override;
    KXControl *findname(Chunk_term type, const KXString &name) override;
    KXControl *findnum(Chunk_term type, uint16_t &n) override;

    // Cards (45): n becomes the number of the stack's cards that have this group, true. Else
    // adds 1 for the kinds group and control (47, 48), then the children of the kind at any
    // depth; true as soon as stop has been counted.
    bool count(Chunk_term kind, KXObject *stop, uint16_t &n);
    // A background group: one without the card-only flag.
    bool isbackground() const { return !getflag(F_GROUP_ONLY); }
    // The ring's head itself, so that a walk over it sees the head as it is at each step.
    KXControl *const &getcontrols() const { return controls; }
    // Replaces the ring of children (taken over; each gets the group as owner).
    void setcontrols(KXControl *ring);
    // Adds a child at the top (owner this group; a new id from the stack when it has none).
    void appendcontrol(KXControl *control);
    // Adds a child right after another child, or as the first child when after is null.
    void insertcontrol(KXControl *control, KXControl *after);
    // Takes a child off the group; false when it is not one of them.
    bool removecontrol(KXControl *control, bool redraw);
    // The control inside the group (at any depth) with that id and type (48 any), or null.
    KXControl *findchildwithid(Chunk_term type, uint32_t id);
    // Whether the control is one of the group's children (at any depth).
    bool contains(KXControl *control) const;
    // Recomputes the rectangle from the children's; true when it changed. A group without
    // children keeps its rectangle.
    bool computeminrect(bool moving);
};
