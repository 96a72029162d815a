// KXGroup: a control that owns child controls. A group without the card-only flag is a
// background: it can be placed on many cards, which all point to the same group object.
#pragma once

#include <cstdint>

#include "control.h"

class KXScrollbar;

// Group flags.
enum {
    F_RADIO_BEHAVIOR = 0x4000,
    F_TAB_GROUP_BEHAVIOR = 0x8000,
    F_GROUP_CANT_DELETE = 0x010000,
    F_GROUP_DONT_SEARCH = 0x020000,
    F_SHOW_NAME = 0x040000,
    F_MARGINS = 0x080000, // the record carries the margins (not all the default)
    F_LABEL = 0x200000,   // the group has a label
    F_HSCROLLBAR = 0x400000,
    F_VSCROLLBAR = 0x800000,
    F_GROUP_ONLY = 0x01000000,    // a card-only group (not a background)
    F_BOUNDING_RECT = 0x02000000, // minrect is fixed by the boundingRect property
    F_SELECT_GROUP = 0x04000000,  // clicking a child selects the group (not selectGroupedControls)
};

class KXGroup : public KXControl
{
  protected:
    KXControl *controls;     // owned ring of children, bottom layer first
    KXScrollbar *vscrollbar; // owned, or null
    KXScrollbar *hscrollbar; // owned, or null
    int32_t scrollx;         // scroll offsets of the content
    int32_t scrolly;
    uint16_t scrollbarwidth;
    uint16_t labelsize;  // byte length of the label
    char *label;         // owned, not NUL-terminated, or null
    KXRectangle minrect; // the bounding rectangle of the content

  public:
    // How far right of the group's left edge the title starts.
    static const uint16_t labeloffset = 6;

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

    // The group's record (grouprecord.cpp): tag 5, the control's record, the group's own fields,
    // its property sets, scrollbars and children, and the end tag 6.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid) override;
    IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining) override;
    // The group's own properties, then the control's (groupprops.cpp).
    const KXPropTable &proptable() const override;
    // The per-card data of every child for a card, in one ring (copies with clone).
    KXCdata *getdata(uint32_t cardid, bool clone) override;
    void replacedata(KXCdata *&data, uint32_t cardid) override;
    void resetfontindex(KXStack *oldstack) override;
    // Gives every child the property with the same value, errors ignored; for disabled,
    // enabled, opaque and threeD the scrollbars then take the group's flags.
    void setchildprops(uint32_t partid, Properties which, KXExecPoint &ep);

    KXScrollbar *getvscrollbar() const { return vscrollbar; }
    KXScrollbar *gethscrollbar() const { return hscrollbar; }
    int32_t getscrollx() const { return scrollx; }
    int32_t getscrolly() const { return scrolly; }
    uint16_t getscrollbarwidth() const { return scrollbarwidth; }
    const KXRectangle &getminrect() const { return minrect; }
    // The label's bytes (labelsize of them), or null.
    const char *getlabel() const { return label; }
    uint16_t getlabelsize() const { return labelsize; }
    // Replaces the label with a copy of the bytes (none or empty: no label, flag cleared).
    void setlabel(const char *bytes, uint16_t size);

    friend struct KXGroupProps; // the functions of the properties' rows
};

// The width new groups give their scrollbars.
extern uint16_t KXscrollbarwidth;
