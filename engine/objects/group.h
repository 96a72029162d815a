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

// Group state bits, besides the control's.
enum {
    CS_GROUP_RESIZING = 0x10000, // inside the group's own resizeControl handling
};

class KXGroup : public KXControl
{
  protected:
    KXControl *controls;    // owned ring of children, bottom layer first
    KXControl *kfocused;    // the child with the keyboard focus (only while the group has it)
    KXControl *oldkfocused; // the child to focus when the group next takes the focus
    KXControl *newkfocused; // the child whose key-down or mouse-up is being delivered
    KXControl *mfocused;    // the child under the mouse
    KXControl *vscrollbar;  // owned scrollbar, or null
    KXControl *hscrollbar;  // owned scrollbar, or null
    int32_t scrollx;        // scroll offsets of the content
    int32_t scrolly;
    uint16_t scrollbarwidth;
    uint16_t labelsize;  // byte length of the label
    char *label;         // owned, not NUL-terminated, or null
    KXRectangle minrect; // the bounding rectangle of the content
    uint16_t number;     // the group's layer on its card as last counted (0xFFFF: never)
    bool mgrabbed;       // a child took the mouse-down and receives the moves and the release

  public:
    // How far right of the group's left edge the title starts.
    static const uint16_t labeloffset = 6;

    KXGroup();
    KXGroup(const KXGroup &source);
    ~KXGroup() override;

    Chunk_term gettype() const override;
    KXControl *clone() const override;
    using KXControl::clone;
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor) override;
    void open() override;
    void close() override;
    // Refused (error 347) with cantDelete or while a handler of a child runs.
    bool del() override;
    void recompute() override;
    void installaccels(KXStack *stack) override;
    void removeaccels(KXStack *stack) override;
    void compactdata() override;
    bool resolveparentscript() override;
    KXControl *findid(Chunk_term type, uint32_t id, bool alternate) override;
    KXControl *findname(Chunk_term type, const KXString &name) override;
    KXControl *findnum(Chunk_term type, uint16_t &n) override;

    // Cards (45): n becomes the number of the stack's cards that have this group, true. Else
    // adds 1 for the kinds group and control (47, 48), then the children of the kind at any
    // depth; true as soon as stop has been counted.
    bool count(Chunk_term kind, KXObject *stop, uint32_t &n) override;
    // A child for a reference to a control of the group: an ordinal (first to tenth, last,
    // middle, any), an id (text) or an expression (a number from 1, else a name).
    KXControl *getchild(Chunk_term which, const KXString &name, Chunk_term kind);
    // A background group: one without the card-only flag.
    bool isbackground() const { return !getflag(F_GROUP_ONLY); }
    // The ring's head itself, so that a walk over it sees the head as it is at each step.
    KXControl *const &getcontrols() const { return controls; }
    // Counts the group's layer on its card into number, then gives the children.
    KXControl *countcontrols();
    uint16_t getnumber() const { return number; }
    void setnumber(uint16_t n) { number = n; }
    // Replaces the ring of children (taken over; each gets the group as owner).
    void setcontrols(KXControl *ring);
    // Adds a child at the top; an open group opens it as often as itself and redraws.
    void appendcontrol(KXControl *control);
    // Adds a child right after another child, or as the first child when after is null;
    // opened like appendcontrol.
    void insertcontrol(KXControl *control, KXControl *after);
    // Takes a child off the group (closed when the group is open; with cleanup every focus on
    // it is forgotten); its owner becomes the stack. False when it is not one of them.
    bool removecontrol(KXControl *control, bool cleanup);
    // Makes a ring of controls taken off a card or group (owner) this new group's children and
    // attaches the group there; on a card it goes to the layer in number.
    void makegroup(KXControl *ring, KXObject *owner);
    // A group to make a new group with: the first (or, with newest, the last) group kept by
    // ungroup, taken off that ring, else a copy of the group template; attached to nothing. Null
    // when there is no template.
    static KXGroup *takegroup(bool newest);
    // Frees the groups kept by ungroup that belong to the stack (which is going away).
    static void freesavedgroups(KXStack *stack);
    // The control inside the group (at any depth) with that id and type (48 any), or null.
    KXControl *findchildwithid(Chunk_term type, uint32_t id);
    // Whether the control is one of the group's children (at any depth).
    bool contains(KXControl *control) const;

    // "preOpenControl" (prepass) or "openControl" to each child group that handles it, then
    // into it; false as soon as one fails.
    bool opencontrols(bool prepass);
    // Into each child group first, then "closeControl" to it; false as soon as one fails.
    bool closecontrols();

    // Hit tests of the card's drawing and mouse code.
    bool maskrect(const KXRectangle &r) override;
    bool covers(const KXRectangle &r) override;
    bool clearabove(KXControl *control, const KXRectangle &r) override;

    // ---- geometry and scrolling (groupgeometry.cpp) ----
    // The content area: the rectangle without the title line, scrollbars and border.
    KXRectangle getgrect();
    // Background, children (clipped to the content area) and border (carddraw.cpp).
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;
    void drawbord(KXContext *context, const KXRectangle &dirty);
    // minrect from the visible children.
    void computecrect();
    // A scrolling group's content starts at its top-left corner.
    void boundcontrols();
    // Follows the content (or, locked or bounded, scrolls inside a fixed frame); true when the
    // rectangle changed. scrolling: a child is being moved or resized by the mouse.
    bool computeminrect(bool scrolling);
    void setrect(const KXRectangle &nrect) override;
    Exec_stat hscroll(int32_t offset, bool doredraw) override;
    Exec_stat vscroll(int32_t offset, bool doredraw) override;
    void setsbrects() override;
    void resetscrollbars(bool move) override;
    void readscrollbars() override;

    // ---- radio behaviour and the hilited button ----
    // The radio rule for a child on a card.
    void radio(uint32_t cardid, KXControl *control);
    // The first button child hilited on the card (0: the current one), not counting one being
    // pressed; number: its number among the button children from 1, 0 when none.
    KXControl *gethilitedbutton(uint32_t cardid, uint16_t *number = nullptr);
    uint16_t gethilited(uint32_t cardid);
    uint32_t gethilitedid(uint32_t cardid);
    KXString gethilitedname(uint32_t cardid);
    void sethilited(uint32_t cardid, uint16_t n);
    void sethilitedid(uint32_t cardid, uint32_t id);
    void sethilitedname(uint32_t cardid, const KXString &name);

    // ---- keyboard focus and mouse routing (groupinput.cpp) ----
    KXControl *getkfocused() const { return kfocused; }
    KXControl *getoldkfocused() const { return oldkfocused; }
    KXControl *getmfocused() const { return mfocused; }
    bool getmgrabbed() const { return mgrabbed; }
    // A child leaving the group is forgotten, and so is the group above when it had the focus.
    void clearfocus(KXControl *control);
    void kfocus() override;
    bool kfocusnext(bool top) override;
    bool kfocusprev(bool bottom) override;
    void kunfocus() override;
    bool kfocusset(KXControl *target) override;
    bool kdown(const char *string, uint32_t key) override;
    bool kup(const char *string, uint32_t key) override;
    bool mfocus(int16_t x, int16_t y) override;
    void munfocus() override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    bool mdrag() override;
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;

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

    // The scrollbars as their own kind, for code that sees the scrollbar's class (scrollbar.h);
    // the group itself drives them as controls.
    template <class Scrollbar = KXScrollbar> Scrollbar *getvscrollbar() const
    {
        return static_cast<Scrollbar *>(vscrollbar);
    }
    template <class Scrollbar = KXScrollbar> Scrollbar *gethscrollbar() const
    {
        return static_cast<Scrollbar *>(hscrollbar);
    }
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

  private:
    bool downtochild(bool (KXControl::*down)(uint16_t), uint16_t which);
    // The card the group lies on (a background: its stack's current card).
    KXCard *focuscard();
    bool kfocusstep(bool forward, bool end);
    bool kfocusto(KXControl *r);
    bool kfocusnone();
    bool childselects() const;
    // Clears mfocused and tells the child it lost the mouse.
    void dropmfocused();
    // The ascent and descent of the title line's font.
    void titlemetrics(int32_t &ascent, int32_t &descent);
    // Moves every child and minrect by (dx, dy).
    void movecontent(int32_t dx, int32_t dy);
};

// The width new groups give their scrollbars.
extern uint16_t KXscrollbarwidth;
