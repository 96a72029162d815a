// KXControl: the base of every control on a card (buttons, fields, groups ...): the lookups by
// id, name and number and the layer counting that a card's object pointers resolve through, the
// life cycle, keyboard focus, the mouse protocol (enter, leave, move, double clicks, the idle
// timer), the edit tools' selection, moving and resizing, grabbing, and the tracking of the
// scrollbars that fields and groups own.
#pragma once

#include <cstdint>
#include <vector>

#include "keywords.h"
#include "object.h"

struct KXCdata;
class KXContext;
class KXExecPoint;

// The state bits that controls use besides the object's own.
enum {
    CS_KEEP_ON_OPEN = 0x02,    // kept when the control is opened
    CS_CREATE = 0x04,          // being drawn with an object tool
    CS_MFOCUSED = 0x20,        // the mouse button went down on the control
    CS_SIZE = 0xF00,           // being resized by one or two of its edges
    CS_HSCROLL = 0x4000,       // tracking its horizontal scrollbar
    CS_VSCROLL = 0x8000,       // tracking its vertical scrollbar
    CS_FIELD_CURSOR = 0x10000, // a field showing its drag insertion point as the cursor
    CS_DRAG_TEXT = 0x100000,   // a field showing the drag-and-drop insertion point
};

// The look and feel numbers (KXlook) the control base tests.
enum {
    LF_MOTIF = 2,
    LF_MAC = 4,
    LF_WIN95 = 5,
};

// The directions of an arrow.
enum Arrow_direction {
    AD_UP = 0,
    AD_DOWN = 1,
    AD_LEFT = 2,
    AD_RIGHT = 3,
};

// The pixels a control with keyboard focus grows by on every side in the Motif look (2).
extern uint16_t KXfocuswidth;
// The side of a selection handle (8).
extern uint16_t KXsizewidth;
// The mouse buttons held down, one bit per button (0: none).
extern uint16_t KXbuttonstate;
// The control a drag and drop is over, or null.
extern KXControl *KXdragdest;

// Where attach places a new control: left alone, centred on its card when it has no position
// yet, or offset from the control it was copied from.
enum {
    KX_PLACE_KEEP = 0,
    KX_PLACE_CENTRED = 3,
    KX_PLACE_OFFSET = 11,
};

class KXControl : public KXObject
{
  protected:
    int16_t leftmargin; // the text margins, in pixels
    int16_t rightmargin;
    int16_t topmargin;
    int16_t bottommargin;

    int16_t mx; // the last mouse position the control saw (window coordinates)
    int16_t my;

  public:
    // The margin every new control is given.
    static int16_t defaultmargin;
    // The control under the mouse, or null.
    static KXControl *focused;
    // Between the mouse and the edge being dragged (resizing) or the corner (grabbing).
    static int16_t xoffset;
    static int16_t yoffset;
    // Height over width of the control when a resize started.
    static double aspect;

    // Not placed yet (-1, -1), 16 x 4 minimum sizes large, the default margins.
    KXControl();
    // A copy of a control with keyboard focus gets the rectangle without the focus border.
    KXControl(const KXControl &source);
    ~KXControl() override;

    KXControl *next() const { return static_cast<KXControl *>(KXDLlist::next()); }
    KXControl *prev() const { return static_cast<KXControl *>(KXDLlist::prev()); }

    Chunk_term gettype() const override;
    // A copy of this control of the same kind (a group copies its children likewise). The copy
    // has id 0 and the source's owner until its new owner takes it.
    virtual KXControl *clone() const;
    // The same copy; with attach it goes into the source's owner at pos (attach), and a group's
    // copy is then announced to the source's current card with "newBackground".
    KXControl *clone(bool attach, int pos);
    // Unlinks the control from its owner for deletion, after the delete message of its kind;
    // refused (error 347) without an owner, while a handler of it runs, or in a locked stack.
    // The caller frees the control later.
    bool del() override;
    // Asks the stack to redraw the rectangle: always with force, else while the control is open
    // and shown.
    void redrawme(const KXRectangle &r, bool force) override;
    // The first opening clears the transient state; the last closing forgets the mouse focus.
    void open() override;
    void close() override;
    // Keyboard focus ("focusIn", "focusOut"); only a control with traversalOn takes it.
    void kfocus() override;
    void kunfocus() override;
    // The pixels the focus border adds around the rectangle (saved without them).
    uint16_t gettransient() const override;
    // Space, Return and Enter that no handler took click the control ("mouseUp" with "1").
    bool kdown(const char *string, uint32_t key) override;
    // The mouse moved to (x, y): true when the control takes it.
    bool mfocus(int16_t x, int16_t y) override;
    // The mouse left the card area of the control.
    void munfocus() override;
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    // "idle" polls mouseWithin, mouseStillDown and idle; other timers are the object's.
    void timer(const char *mess, KXParameter *params) override;
    // Selected with an edit tool: handles shown, keyboard focus given up.
    void select() override;
    void deselect() override;

    // The mouse comes over the control: the control under the mouse before is left first.
    void enter();
    // The control under the mouse is left ("mouseLeave", or "dragLeave" during a drag).
    void leave();

    // Draws the control; every kind draws itself, the base only reports.
    virtual void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen);
    // The card's drawing entry for the control: nothing when it is closed, invisible or outside
    // the dirty rectangle; else draws it clipped at opacity 255 with srcCopy.
    void redraw(KXContext *context, const KXRectangle &dirty);
    // Whether the control is the one given (a group also answers for its children).
    virtual bool kfocusset(KXControl *target);
    // Whether the control is shown and the rectangle meets it.
    virtual bool maskrect(const KXRectangle &r);
    // Adds 1 to n when the control is of the kind (48: any); true when it is stop.
    virtual bool count(Chunk_term kind, KXObject *stop, uint32_t &n);
    virtual void installaccels(KXStack *stack);
    virtual void removeaccels(KXStack *stack);
    virtual void compactdata();
    // The hilite on a card (0: the current card), as a group's radio behaviour reads and sets it:
    // 0, 1 or 2 (mixed). Buttons hold one; the base is never hilited and ignores the setting.
    virtual uint8_t gethilite(uint32_t cardid);
    virtual void resethilite(uint32_t cardid, uint8_t value);
    // Whether the control takes part in that radio behaviour (a radio button); the base does not.
    virtual bool isradio() const;
    // Keyboard activation (Return or Enter for the default button, accelerators, mnemonics):
    // buttons act on it; the base does nothing.
    virtual void activate(bool reserved, uint32_t key);
    // A drag came over the control and no handler took "dragEnter": true when the control shows
    // where the dragged data would go (a field's drop caret); the base shows nothing.
    virtual bool dragenter();
    // What dragenter showed goes.
    virtual void dragleave();
    // Scrolling of controls with content (fields and groups); the base has none.
    virtual Exec_stat hscroll(int32_t offset, bool doredraw);
    virtual Exec_stat vscroll(int32_t offset, bool doredraw);
    virtual void readscrollbars();
    virtual void setsbrects();
    virtual void resetscrollbars(bool move);
    // Resizing turned the control inside out horizontally or vertically.
    virtual void fliph();
    virtual void flipv();

    // ---- What stacks and the device ask of a control without knowing its kind ----
    // A menu button makes sure its menu exists (the menu bar's buttons, when no system menu bar
    // shows them); the other kinds have no menu.
    virtual void preparemenu() {}
    // As an item of a menu panel: whether it opens a submenu (a cascade button), and whether the
    // panel reports it by its name (a button with itemsByName); the base does neither.
    virtual bool iscascadeitem() const { return false; }
    virtual bool isitembyname() const { return false; }
    // Whether the menu it opens is open (a menu button); the base opens none.
    virtual bool ismenuopen() const { return false; }
    // The shape its picture cuts a window into (images): width x height bytes, 1 where the
    // picture is opaque. False, and nothing set, for the kinds without a picture.
    virtual bool getwindowshape(std::vector<uint8_t> &, uint16_t &, uint16_t &) { return false; }

    // ---- what the card, group and control code asks of particular kinds ----
    // The thumb of a scrollbar that a field or group owns: its position; setting position,
    // size (the page increment), line increment and end without messages or drawing; moving it
    // without messages, redrawing what changed. Only scrollbars have one: the base reads 0 and
    // ignores the rest.
    virtual void getthumb(double &position) const;
    virtual void setthumb(double position, double size, double lineinc, double endvalue);
    virtual void movethumb(double position);
    // A control of a card being pasted: its per-card record kept under id 0 (the copied card's)
    // takes the card's new id, unless the control shares that data with every card. Fields
    // (their text) and buttons (their hilite) keep such records; the base has none.
    virtual void setpasteddataid(uint32_t cardid);
    // The card moves the keyboard focus from the control to another, before the control's
    // kunfocus: the active field gives up its text selection (a list field keeps its hilited
    // lines); the base has nothing to give up.
    virtual void focusmovingaway();

    // ---- the edit tools ----
    // Whether the control may be moved (not lockLoc).
    bool moveable() const { return !getflag(F_LOCK_LOCATION); }
    // The eight selection handles, numbered row by row with the centre left out.
    void sizerects(KXRectangle rects[8]) const;
    // The handles of a selected control in the selection colour (the selectionColor property,
    // which the layer above keeps), stippled while lockLoc is set; nothing while objects are
    // dragged.
    void drawselected(KXContext *context, const KXColor &selectioncolor);
    // The focus border: width nested one-pixel frames around the rectangle in the focus colour
    // (inset by one first in the Macintosh look); none in the Windows 95 look or when hidden.
    void drawfocus(KXContext *context, const KXRectangle &r, uint16_t width);
    // The arrow of a popup or combo button or a scrollbar in the square x, y, size, pointing in
    // the direction; withbox fills and frames the square; pressed draws it held down.
    void drawarrow(KXContext *context, int16_t x, int16_t y, uint16_t size, Arrow_direction dir, bool withbox,
                   bool pressed);
    // The edges the handle under (mx, my) drags (CS_SIZEL ...), with the offsets; 0 off them.
    uint32_t sizehandles();
    // A press in the pointer tool: "mouseDown", then selecting and starting a move or resize.
    void start(bool canmove);
    // Drawing a new control with an object tool from (x, y).
    void create(int16_t x, int16_t y);
    // A move of the mouse while an edge is dragged.
    void continuesize(int16_t x, int16_t y);
    // The release of a press in an edit tool.
    void end();
    // The grab command: the pressed control follows the mouse until the release.
    void grab();
    void ungrab(uint16_t which);

    // ---- scrollbars of fields and groups (the scrollbars are held as controls) ----
    bool sbfocus(int16_t x, int16_t y, KXControl *hsb, KXControl *vsb);
    bool sbdown(uint16_t which, KXControl *hsb, KXControl *vsb);
    bool sbup(uint16_t which, KXControl *hsb, KXControl *vsb);
    bool sbdoubledown(uint16_t which, KXControl *hsb, KXControl *vsb);
    bool sbdoubleup(uint16_t which, KXControl *hsb, KXControl *vsb);
    // Sets hScroll, vScroll, hScrollbar, vScrollbar and scrollbarWidth from the exec point;
    // ES_NORMAL for any other property, which is left to the caller. dirty tells whether
    // something changed that needs drawing.
    Exec_stat setsbprop(Properties which, KXExecPoint &ep, int32_t hoffset, int32_t voffset,
                        uint16_t &sbwidth, KXControl *&hsb, KXControl *&vsb, bool &dirty);

    // The tool that applies to the control in its stack.
    Tool gettool();
    int16_t getmx() const { return mx; }
    int16_t getmy() const { return my; }
    void setmouse(int16_t x, int16_t y)
    {
        mx = x;
        my = y;
    }

    // The tooltip and the margins, then the object's properties (controlprops.cpp).
    const KXPropTable &proptable() const override;
    static const KXPropTable &controlproperties();
    // Back into the default stack's current card, in the editable top-level window only.
    void paste() override;
    // Undoes a move (kind 0), a resize (1), a deletion (2) or an undone deletion (3).
    void undo(_Ustruct *record) override;

    // Puts a new control (its parent already set) into its owner: placement, an id, the owner's
    // list and the card's top layer, then the new-object messages.
    void attach(int pos);
    // "new" and the kind's type word (newButton, newGroup ...); a group also gets "newBackground".
    void newmessage();
    // The control's per-card data for a card: the record itself, or a copy of it with clone;
    // null when the control keeps none for that card.
    virtual KXCdata *getdata(uint32_t cardid, bool clone);
    // Hands the control its record for the card out of a ring of per-card data.
    virtual void replacedata(KXCdata *&data, uint32_t cardid);
    // A control read from a pickle: the record it carries for card 0 (the data of the card it
    // was copied from) becomes its record for cardid, unless the data is shared by all cards.
    virtual void bindcopieddata(uint32_t cardid);
    // A control with its own font that came from another stack takes the same font's index in
    // its own stack's font table.
    virtual void resetfontindex(KXStack *oldstack);

    int16_t getleftmargin() const { return leftmargin; }
    int16_t getrightmargin() const { return rightmargin; }
    int16_t gettopmargin() const { return topmargin; }
    int16_t getbottommargin() const { return bottommargin; }
    // Sets the four margins (left, top, right, bottom).
    void setmargins(int16_t left, int16_t top, int16_t right, int16_t bottom);
    // Whether all four margins are the default margin.
    bool hasdefaultmargins() const;

    friend struct KXControlProps; // the functions of the properties' rows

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
