// KXCard: one screen of a stack. The card does not own its controls (the stack does); it keeps a
// ring of object pointers to the controls on it, in layer order (the head is the bottom layer),
// offers messages to its background groups, and opens and closes its controls and backgrounds.
#pragma once

#include <unordered_map>

#include <cstdint>

#include "keywords.h"
#include "kindtemplate.h"
#include "object.h"

class KXContext;
class KXObjptr;
struct KXCdata;

// Card flags.
enum {
    F_CARD_SHOW_BORDER = 0x20,
    F_CARD_OPAQUE = 0x40,
    F_CARD_3D = 0x100,
    F_CARD_CANT_DELETE = 0x4000,
    F_MARKED = 0x8000,
    F_DONT_SEARCH = 0x10000,
};

// Card state bits, besides the object's own.
enum {
    CS_OWN_CONTROLS = 0x4000, // a deleted or detached card owns its card controls
    CS_INSIDE = 0x8000,       // the mouse is inside the card
    CS_RUBBER_BAND = 0xF00,   // all four set while a rubber-band selection runs
    CS_CARD_MENU_ATTACHED = 0x80000000u,
};

class KXCard : public KXObject
{
  protected:
    KXObjptr *objptrs;  // ring of entries, head the bottom layer
    KXObjptr *kfocused; // entry with the keyboard focus, or null
    KXObjptr *oldkfocused;
    KXObjptr *mfocused;   // entry under the mouse, or null
    KXControl *defbutton; // the default button, or null
    KXControl *odefbutton;
    bool mgrabbed;     // a mouse button went down on the card
    KXCdata *savedata; // per-card data of background controls while detached
    // The entries' cached controls hold for this generation only: clear() starts a new one.
    uint32_t refgen;
    // The stack's count of gone controls when every entry last resolved (cleanknown): while
    // it is the same, no entry names a gone control.
    uint32_t cleanstamp;
    bool cleanknown;
    // The entries by id (the first of each id in ring order), made on first use, kept by
    // newcontrol and removecontrol and dropped by every other change of the ring or an id.
    std::unordered_map<uint32_t, KXObjptr *> entryids;
    bool entryidsvalid;

  public:
    // The entry of the control last taken off a card without clearing focus.
    static KXObjptr *removedcontrol;

    KXCard();
    KXCard(const KXCard &source);
    ~KXCard() override;

    KXCard *next() const { return static_cast<KXCard *>(KXDLlist::next()); }
    KXCard *prev() const { return static_cast<KXCard *>(KXDLlist::prev()); }

    Chunk_term gettype() const override;
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor) override;
    void open() override;
    void close() override;
    bool del() override;
    // Pastes a card made from the clipboard into the default stack: new ids for it and its
    // controls, whose per-card data follows it under its new id.
    void paste() override;

    // The card's record (cardrecord.cpp): tag 4, the object record, the property sets and one
    // object-pointer record per control, bottom layer first.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid) override;
    IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining) override;
    // The clipboard form: the controls themselves, each its own record, in ring order.
    IO_stat saveobjects(IO_header *stream, uint32_t partid);
    IO_stat loadobjects(IO_header *stream, const char *version);

    // A copy of the card in the default stack. With controls its card controls are copied and
    // its backgrounds shared (copied too in another stack); with attach the stack takes it.
    KXCard *clone(bool attach, bool controls);
    // Copies the source card's per-card data into this card's saved data.
    void clonedata(KXCard *source);
    // Gives each control back its per-card data for this card; with a stack (the one the card
    // came from) the controls' fonts are remapped too.
    void replacedata(KXStack *from);
    KXCdata *getsavedata() const { return savedata; }
    void recompute() override;
    // The card's own properties (cardprops.cpp), then the object's.
    const KXPropTable &proptable() const override;
    // Asks the stack to redraw a rectangle of the card.
    void redrawme(const KXRectangle &r, bool wholecard) override;
    // Whether a control can be redrawn alone in a rectangle: the rectangle keeps clear of the
    // card's border (with showBorder) and no visible control above the given one covers it.
    bool clearabove(KXControl *control, const KXRectangle &r) override;
    // The width the card's border is drawn with: 0 without showBorder, 3 for a menu stack in
    // the Macintosh look, else the borderWidth.
    uint16_t getborderwidth();
    // Draws the card and its controls into a context (carddraw.cpp); contentonly leaves out the
    // card's own compositing group and the rubber band.
    void draw(KXContext *context, const KXRectangle &dirty, bool contentonly);
    void drawcardborder(KXContext *context, const KXRectangle &dirty);
    // Whether the card's stack is a menu (window modes 7 to 10).
    bool stack_is_menu();
    // The rectangle of the card's visible controls; without any, an empty rectangle at the
    // card's centre.
    KXRectangle computecrect();

    // Keyboard, mouse and timers (cardinput.cpp).
    void kfocus() override;
    bool kfocusnext(bool top) override;
    bool kfocusprev(bool bottom) override;
    void kunfocus() override;
    bool kdown(const char *string, uint32_t key) override;
    bool kup(const char *string, uint32_t key) override;
    bool mfocus(int16_t x, int16_t y) override;
    void mfocustake(KXControl *target) override;
    void munfocus() override;
    bool mdrag() override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    void timer(const char *mess, KXParameter *params) override;
    // Moves the keyboard focus to the control, or with null to the first control that takes it.
    void kfocusset(KXControl *target);
    // The control with the keyboard (mouse) focus, descending through focused groups to the
    // innermost one; null when none.
    KXControl *getkfocused();
    KXControl *getmfocused();
    // The mouseControl function: the control under the mouse in the stack under the mouse.
    static KXControl *getmousecontrol();
    // Selects or deselects one control for a rubber band moving from the old rectangle to the
    // new; the redraw rectangle grows by every control whose selection changed.
    void updateselection(KXControl *control, const KXRectangle &oldrect, const KXRectangle &newrect,
                         KXRectangle &redrawrect);
    // A card-sized copy of the template image on the card's top layer, under the mouse (the
    // paint tools); null without a template image.
    KXControl *createimage();

    // Lookups (cardsearch.cpp): the control of a kind in a scope (0, background 44 or card 45)
    // by ordinal (first to tenth, last, middle, any), id, or name or number; null when none.
    // With HyperCard addressing and no scope, fields are looked for among the backgrounds'
    // controls and other kinds among the card's own.
    KXControl *getchild(Chunk_term position, const KXString &expression, Chunk_term kind, Chunk_term scope);
    // The find command on this card: each field in layer order (groups searched into) is asked to
    // find the text (KXField::find with the card's id and record); with fromfound the search
    // begins at the field holding the found range (KXfoundfield) and none before it is asked.
    // A card with dontSearch, a field in a group with dontSearch, finds nothing.
    bool find(KXExecPoint &ep, Find_word mode, const KXString &text, bool fromfound, bool record);

    Exec_stat handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                     bool background) override;

    // The ring of entries (the head is the bottom layer).
    KXObjptr *getobjptrs() const { return objptrs; }
    // Places a control on the card at the top layer.
    KXObjptr *newcontrol(KXControl *control, bool redraw);
    // Takes a control off the card; false when it is not on it.
    bool removecontrol(KXControl *control, bool redraw, bool clearfocus);
    void clearfocus(KXObjptr *oldptr, KXObjptr *newptr);
    void erasefocus(KXObject *object);
    void freedefbutton(KXControl *button);
    KXObjptr *getkfocusedptr() const { return kfocused; }
    KXObjptr *getoldkfocusedptr() const { return oldkfocused; }
    KXObjptr *getmfocusedptr() const { return mfocused; }
    void setkfocused(KXObjptr *p) { kfocused = p; }
    void setmfocused(KXObjptr *p) { mfocused = p; }
    bool getmgrabbed() const { return mgrabbed; }
    void setmgrabbed(bool g) { mgrabbed = g; }
    KXControl *getdefbutton() const { return defbutton; }
    KXControl *getodefbutton() const { return odefbutton; }
    // The button that Return activates: the default button, else the one that was default.
    KXControl *getdefaultbutton() const { return defbutton != nullptr ? defbutton : odefbutton; }
    void setdefbutton(KXControl *b) { defbutton = b; }

    void getrefs();
    // Lets go of the entries' cached controls (a card that is not open keeps none between uses).
    void clear();
    // Drops the entries whose control is gone, resolving every entry.
    void clean();
    // The same, skipped while no control left the stack since the last time every entry resolved.
    void tidy();
    // Whether an entry's control cached in that generation still holds.
    bool holdsrefs(uint32_t gen) const { return gen == refgen || getstate(CS_OWN_CONTROLS); }
    uint32_t getrefgen() const { return refgen; }
    // An entry's id changed or it was added by id (unchecked: it may name no control).
    void entrychanged(bool unchecked);
    // A control of this card is deleted: it leaves the card, then the stack's ring. False when
    // it is not on the card.
    bool deletecontrol(KXControl *control, KXStack *stack);
    void resetid(uint32_t oldid, uint32_t newid);
    bool checkid(uint32_t controlid) const;
    bool getchildid(uint32_t controlid) const;
    bool countme(uint32_t groupid, bool marked) const;
    KXCard *findname(Chunk_term type, const KXString &name);
    KXCard *findid(Chunk_term type, uint32_t id, bool alternate);
    void resize(uint16_t width, uint16_t height);
    void setmark(bool mark);
    // Adds to n the controls of the kind in the scope (0, background 44 or card 45), groups
    // counted into, bottom layer first; true as soon as stop has been counted. With hcrule a
    // stack using HyperCard addressing gives fields background scope and other kinds card scope.
    bool count(Chunk_term kind, Chunk_term scope, KXObject *stop, uint32_t &n, bool hcrule);
    // The number of controls on the card, groups searched into (its top layer's number).
    uint16_t countlayers();
    // The entry whose control is that one, or null.
    KXObjptr *getobjptr(KXControl *control);
    // The entry indexed under the control's id when its control is that one, or null.
    KXObjptr *indexedentry(KXControl *control);
    void dropentryids();

    bool relayer(KXControl *control, uint16_t layer);
    bool groupmessage(const char *mess, KXCard *other);
    bool opencontrols(bool preopen);
    bool closecontrols();
    bool openbackgrounds(bool preopen, KXCard *other);
    bool closebackgrounds(KXCard *other);

    // The rubber band: where it began and its current rectangle.
    static int16_t startx, starty;
    static KXRectangle selrect;

  private:
    friend struct KXCardProps; // the functions of the properties' rows
    // Whether a control on the card takes part in counting and lookups of a kind in a scope.
    static bool qualifies(KXControl *control, Chunk_term kind, Chunk_term scope);
    // The scope that HyperCard addressing gives a lookup without one.
    Chunk_term hcscope(Chunk_term kind, Chunk_term scope);
    // The first control of the entries' ring that qualifies and answers findid for the id.
    static KXControl *findidin(KXObjptr *ring, Chunk_term kind, Chunk_term scope, uint32_t id);
    // The focus changes once a control took the keyboard focus; false when a handler took the
    // previous focus away meanwhile.
    bool takefocus(KXObjptr *taker);
    // kfocusnext (forward) and kfocusprev in one walk.
    bool kfocusstep(bool forward, bool end);
    // The card sends itself "mouseMove", or "dragMove" while a drag is over a window.
    void sendmove(int16_t x, int16_t y);
    // The card sends itself a click message with the button number.
    void sendbutton(const char *mess, uint16_t which);
    // The walk from the top layer down for the control that takes the mouse.
    bool walkmfocus(int16_t x, int16_t y);

    // The n-th control from the bottom, groups searched into, or null.
    KXControl *getnumberedcontrol(uint16_t n);
};

// relayer may move controls into and out of groups (the relayerGroupedControls property).
extern bool KXrelayergrouped;
// The field clicked in, cleared by a click on a card; set by the platform when a native popup
// menu appeared during a click.
extern KXField *KXclickfield;
extern bool KXosxmenupoppedup;

// The players the play command opened on a card are not among its controls: the card reaches
// them through these hooks, which the wiring fills with the player's functions.
struct KXCardPlayerHooks {
    // Draws them over the card's controls, oldest first.
    void (*draw)(KXCard *card, KXContext *context, const KXRectangle &dirty);
    // Stops and discards them when the card goes away; the card gets no message.
    void (*drop)(KXCard *card);
};
extern KXCardPlayerHooks KXcardplayerhooks;

// The card template: a stack without cards gets a copy of it as its first card (made at
// start-up; null before, when a plain new card serves).
extern KXTemplate<KXCard, CT_CARD> KXtemplatecard;
