// KXStack: the document object. It owns its cards, the controls of all its cards, its audio and
// video clips and its substacks, holds the window state and the stack-wide settings, and is the
// stack level of the message path (externals, then main stack, library stacks, dispatcher).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "keywords.h"
#include "object.h"
#include "scriptcontext.h"
#include "textsort.h"

class KXExternal; // a loaded external library
class KXChunk;
class KXExpression;
class KXContext;
struct KXCursor; // a cursor of the screen device

// A window handle of the screen device; null when the stack has no window.
struct KXWindowHandle; // never defined: a window is its number, typed apart from drawables
typedef KXWindowHandle *KXWindowptr;

// Stack flags (the object's flags word).
enum {
    F_STYLE = 0x00000007,
    F_LINK_ATTS = 0x00000020,
    F_STACK_OLD_FORMAT = 0x00000040,
    F_CANT_DELETE = 0x00004000,
    F_ALWAYS_BUFFER = 0x00008000,
    F_CANT_ABORT = 0x00010000,
    F_MENU_BAR = 0x00020000,
    F_CANT_MODIFY = 0x00040000,
    F_DYNAMIC_PATHS = 0x00080000,
    F_WM_PLACE = 0x00100000,
    F_DECORATIONS = 0x00200000,
    F_HC_ADDRESSING = 0x00400000,
    F_HC_STACK = 0x00800000,
    F_RESIZABLE = 0x01000000,
    F_TITLE = 0x02000000,
    F_START_UP_ICONIC = 0x04000000,
    F_FORMAT_FOR_PRINTING = 0x08000000,
    F_DESTROY_WINDOW = 0x10000000,
    F_DESTROY_STACK = 0x20000000,
    F_STACK_FILES = 0x80000000u,
    F_STACK_DEFAULT = 0x01000840, // resizable, visible and the object flag 0x40
};

// Stack styles (the low three flag bits).
enum {
    WM_TOP_LEVEL_STYLE = 0,
    WM_MODELESS_STYLE = 1,
    WM_PALETTE_STYLE = 2,
    WM_MODAL_STYLE = 3,
    WM_SHEET_STYLE = 4,
};

// Stack state bits, besides the object's own.
enum {
    CS_POSITION_CHANGED = 0x2000,
    CS_DRAW_SUSPENDED = 0x4000, // drawing held back: changing cards, opening, a window take-over
    CS_SUSPENDED = 0x10000,
    CS_ICONIC = 0x40000,
    CS_SENDING_OPEN = 0x00080000, // openrect is sending the opening messages
    CS_KEYED = 0x00100000,
    CS_FOREIGN_WINDOW = 0x00200000,
    CS_CLOSING = 0x00400000,
    CS_NEED_REDRAW = 0x00800000,
    CS_DELETE_STACK = 0x01000000,
    CS_EDIT_MENUS = 0x08000000,
    CS_TRANSLATED = 0x10000000,
    CS_EFFECT_RUNNING = 0x20000000, // a visual effect is being played in the window
    CS_OPENING = 0x40000000,
};

// The decorations word.
enum {
    WD_TITLE = 0x01,
    WD_MENU = 0x02,
    WD_MINIMIZE = 0x04,
    WD_MAXIMIZE = 0x08,
    WD_CLOSE = 0x10,
    WD_SHAPE = 0x20,
    WD_METAL = 0x40,
    WD_NOSHADOW = 0x80,
    WD_UTILITY = 0x100,
    WD_LIVERESIZING = 0x200,
    WD_WDEF = 0x8000, // the low 15 bits are a number given directly
};

// Window modes.
enum Window_mode {
    WM_CLOSED = 0,
    WM_TOP_LEVEL = 1,
    WM_TOP_LEVEL_LOCKED = 2,
    WM_MODELESS = 3,
    WM_PALETTE = 4,
    WM_MODAL = 5,
    WM_SHEET = 6,
    WM_PULLDOWN = 7,
    WM_POPUP = 8,
    WM_OPTION = 9,
    WM_CASCADE = 10,
    WM_COMBO = 11,
    WM_ICONIC = 12,
    WM_DRAWER = 13,
    WM_TOOLTIP = 14,
    WM_LAST = 15,
    WM_OWN_MODE = 16, // opening: the stack's own mode
};

// Where a drawer opens on its parent window.
enum Window_position {
    WP_DEFAULT = 0,
    WP_PARENTRIGHT = 4,
    WP_PARENTLEFT = 5,
    WP_PARENTTOP = 6,
    WP_PARENTBOTTOM = 7,
};

// One colour of the link attributes: the colour and the name it was given by (owned, or null).
struct KXLinkColor {
    KXColor color;
    char *colorname;
};

// The link, link-hilite and link-visited colours and the underline flag.
struct KXLinkatts {
    KXLinkColor color;
    KXLinkColor hilitecolor;
    KXLinkColor visitedcolor;
    bool underline;
};

// The link colours and the underline flag that stacks without their own use.
extern KXLinkatts KXlinkatts;

// One entry of the stack's font table.
struct KXStackfont {
    KXFontStruct *font;
    char *name; // owned
    uint16_t size;
    uint16_t style;
};

// One entry of the stackFiles property.
struct KXStackfile {
    char *stackname; // owned
    char *filename;  // owned
};

class KXStack : public KXObject
{
  protected:
    KXWindowptr window;
    KXWindowptr iconwindow; // the second window the stack owns
    void *cursor;
    KXStack *substacks;  // owned ring (main stacks only)
    KXCard *cards;       // owned ring, in card order
    KXCard *curcard;     // the card shown
    KXControl *controls; // owned ring: every top-level control of every card
    KXGroup *editing;    // the group whose background is being edited
    KXCard *savecard;    // the current card before background editing
    KXCard *savecards;   // the card ring while a background is edited
    KXControl *savecontrols;
    KXObject *aclips;     // owned ring of the audio clips
    KXObject *vclips;     // owned ring of the video clips
    KXRectangle drawrect; // pending damage
    bool needsredraw;
    uint32_t backgroundid; // the background card navigation is limited to, 0 for none
    Window_mode mode;
    char *salt;                     // owned, or null
    char *key;                      // owned key derived from the password, or null
    std::vector<KXControl *> needs; // buttons that use this stack as their menu
    char *title;                    // owned UTF-8 window title, or null
    char *titlestring;              // owned: the title as last given to the window
    uint32_t iconid;
    uint32_t windowshapeid;
    std::vector<KXStackfont> fonts;
    // The font table's entries by name, size and style, for loadfont; filled lazily up to
    // fontsindexed entries.
    std::unordered_map<std::string, uint16_t> fontlookup;
    size_t fontsindexed = 0;
    uint16_t minwidth;
    uint16_t minheight;
    uint16_t maxwidth;
    uint16_t maxheight;
    uint16_t decorations;
    std::vector<KXStackfile> stackfiles;
    int16_t menuy;          // menu-panel scroll offset
    uint16_t menuheight;    // full height of a scrolled menu panel
    uint8_t scrollmode;     // menu-panel scroll state
    uint8_t old_blendlevel; // the opacity last given to the window
    KXLinkatts *linkatts;   // owned, or null: the global defaults apply
    char *externalfiles;    // owned: the externals property, one library per line
    char *filename;         // owned: the stack's file (main stacks)
    char *menubar;          // owned: name of the menubar group
    void (*idlefunc)();     // set by an external, run on each "idle" timer
    // The shape the window was given: 255 where the window is, 0 where it is not, row by row;
    // empty when the window has its whole rectangle.
    std::vector<uint8_t> windowmask;
    uint16_t windowmaskwidth = 0;
    uint16_t windowmaskheight = 0;
    uint32_t f_extended_state;
    KXWindowptr parentwindow;
    std::vector<KXExternal *> externals;    // loaded libraries
    uint8_t cursoroverride;                 // the cursor is left alone on mouse moves
    KXRectangle old_rect;                   // before going full screen
    uint8_t extraflag;                      // the record's extra byte
    Window_position wposition = WP_DEFAULT; // a drawer's edge, given to the last opening
    Object_pos walign = OP_CENTER;          // a drawer's alignment along that edge
    uint16_t menunaturalheight = 0;         // a menu panel's height before it was first fitted
    uint16_t menuitemposition = 0;          // a menu panel: the centre of the item to put under the mouse
    // The scrolling of a long menu panel: the pointer's place decides the scroll state (x and y
    // become a place off the card while it scrolls); one scroll step; the full height back.
    void menuscrollfocus(int16_t &x, int16_t &y);
    void menuscrollstep();
    void restoremenuheight();

  public:
    KXStack();
    KXStack(const KXStack &source);
    ~KXStack() override;

    // Object operations.
    // The stack record (the stack-file layer): the stack, its cards, controls, clips and
    // substacks. The key active on entry is active again when save returns normally.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid) override;
    IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining) override;
    using KXObject::load;
    // Reads the stack's part of its record after the caller read the tag (3, or 22 for a stack
    // with a password); version is the file's format version cut to three characters.
    IO_stat load(IO_header *stream, const char *version, uint8_t tag);
    // Reads the substacks that follow a main stack's record.
    IO_stat load_substacks(IO_header *stream, const char *version);
    Chunk_term gettype() const override;
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor) override;
    void open() override;
    void close() override;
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
    void redrawme(const KXRectangle &r, bool wholecard) override;
    // ---- Drawing (stackdraw.cpp) ----
    // Adds a rectangle of the card, cut to the visible card area, to the area to draw again.
    void setredraw(const KXRectangle &r);
    // Adds it and, unless the screen is locked or drawing is held back, draws the area into the
    // window now. A stack that is closed, iconified or without a window only records it.
    void redraw(const KXRectangle &r);
    // The area waiting to be drawn (the whole card while a full update is pending).
    bool getredraw(KXRectangle &r);
    void clearredraw() { needsredraw = false; }
    // Draws a rectangle of the current card into an offscreen pixmap and copies it into the
    // window. Updates never nest.
    virtual void update(const KXRectangle &r);
    // A menu panel's frame and scroll arrows: drawn into the context (when given) and cut out of
    // the rectangle still to draw.
    void clipmenu(KXContext *context, KXRectangle &r);
    // Moves every control of a long menu by delta (negative: up) and redraws when asked.
    void scrollmenu(int16_t delta, bool redraw);
    // Scrolls a long menu so that the control with the keyboard focus is in view.
    void scrollintoview();
    int16_t getmenuscroll() const { return menuy; }
    // A menu panel cut shorter than its items, or scrolled: the pointer near its top or bottom
    // edge scrolls it.
    bool menuscrolls() const { return menuheight != 0 && (rect.height < menuheight || menuy < 0); }
    // The full height of a menu panel that was cut to the screen (0: not cut) and the scroll state
    // (0 idle, 3 slow up, 4 slow down, 5 fast up, 6 fast down).
    uint16_t getmenuheight() const { return menuheight; }
    uint8_t getmenuscrollstate() const { return scrollmode; }
    // The area recorded for redrawing, and whether there is one.
    const KXRectangle &getdrawrect() const { return drawrect; }
    bool getneedsredraw() const { return needsredraw; }
    void timer(const char *mess, KXParameter *params) override;
    void setrect(const KXRectangle &nrect) override;
    const KXPropTable &proptable() const override; // the stack's properties (stackprops.cpp)
    bool del() override;
    // Whether a stack just deleted (del) can be destroyed at once, before the turn ends: none of
    // its objects runs a handler, serves as a behaviour, or is the target of the message being
    // delivered, the stack under the mouse or a drag's source, target or destination. The
    // caller knows that no engine operation below the running handler holds it.
    bool unusedafterdelete();
    void paste() override;
    KXStack *getstack() override;
    Exec_stat handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                     bool background) override;
    void recompute() override;

    // The message path beyond the stack's own script.
    Exec_stat call_external(Handler_type type, const char *mess, KXParameter *params);
    void loadexternals();
    void unloadexternals();
    uint16_t getnexternals() const { return (uint16_t)externals.size(); }
    const std::vector<KXExternal *> &getexternals() const { return externals; }
    // Makes the stack's window; without a window system it only loads the stack's externals.
    void realize();
    // Loads the externals once the stack has a window (or none is made).
    void start_externals();
    // Installs an external's idle callback and arms the "idle" timer.
    void setidlefunc(void (*func)());

    // Structure: the owner chain of the family.
    // True unless this stack is one of its owner stack's substacks.
    bool ismainstack() const;
    // True for the stack whose owner is not a stack (the dispatcher's own stack).
    bool ishome() const;
    // The main stack of this stack's family (this stack for a main stack).
    KXStack *getmainstack();
    KXStack *getsubstacks() const { return substacks; }
    // Makes the stack one of this stack's substacks (appended, owner this stack).
    void appendsubstack(KXStack *stack);
    // A loaded stack with substacks is opened as an object without a window, so that its
    // substacks can be reached (extraopen), and closed so when it goes (extraclose). A stack
    // without substacks ignores both.
    void extraopen();
    void extraclose();
    // Takes a substack off this stack's ring; false when it is not one of them.
    bool removesubstack(KXStack *stack);
    // The stack's number among its main stack's substacks (from 1), 0 for a main stack.
    uint32_t getsubstacknumber();

    // Cards and controls.
    KXCard *getcards() const { return cards; }
    KXCard *getcurcard() const { return curcard; }
    KXControl *getcontrols() const { return controls; }
    uint32_t getcontrolsgone() const { return controlsgone; }
    // Whether a group may be among the top-level controls (always while a background is edited).
    bool mayholdgroups();
    // Puts a card into the ring after the given card (at the end of the ring when null) without
    // going to it; a card without an id takes the next one; the first card becomes current.
    void appendcard(KXCard *card, KXCard *after = nullptr);
    // Adds a top-level control to the stack's control ring (a new id when it has none).
    void appendcontrol(KXControl *control);
    // Takes a top-level control off the control ring; false when it is not on it.
    bool removecontrol(KXControl *control);
    // ---- Card navigation (stacknav.cpp) ----

    // Makes the card current. A closed stack just takes it; an open stack without a window
    // closes the old card and opens the new one; a stack with a window sends the close and open
    // messages of the two cards and their backgrounds, records the card in the recent-cards list
    // when recent is set (top-level windows), and makes it the dynamic-path card when dynamic is
    // set and the stack has dynamicPaths. A handler that goes elsewhere wins. True when the
    // stack ends on a card of the handlers' choosing; false when the change failed, or the card
    // is not one of the stack's.
    bool setcard(KXCard *card, bool recent = true, bool dynamic = false);
    // A new card as the navigation adds it: after the current card (the first card of an empty
    // stack), gone to, then "newCard".
    void appendnewcard(KXCard *card);
    // Takes a card out of the ring (the card object stays the caller's): the current card is
    // left for the next one first, and a stack left without a card gets one from the template
    // card. The card also leaves the recent-cards and pushed-cards lists.
    void removecard(KXCard *card);
    // Goes forward count cards, one at a time from the current card with wrap-around, counting
    // every card or, while the go command's marked form is in force, marked cards only; stops
    // when the abort key is pressed (error 488) or no card counts. 0 plays the queued visual
    // effects over the current card, or draws it again.
    void flip(uint32_t count);
    // Every card and control of the stack, then each substack, resolves its behaviour; false
    // at the first that cannot.
    bool resolveparentscripts();
    // The id for a new object of the stack: the count's next, within 1 .. KX_MAXID.
    uint32_t newid();
    // Whether a card, control or clip of the stack has that id.
    bool idinuse(uint32_t id);
    KXControl *getcontrolid(Chunk_term type, uint32_t id, bool insidegroups);
    KXCard *getcardid(uint32_t id);

    // ---- Lookup (stacklookup.cpp) ----
    // The first control of the ring that matches the type (48: any) and the name.
    KXControl *getcontrolname(Chunk_term type, const KXString &name);
    // An audio clip (type 42) or video clip (any other type) by id or by name.
    KXObject *getAVid(Chunk_term type, uint32_t id);
    KXObject *getAVname(Chunk_term type, const KXString &name);
    // A clip or control by id or name: this stack, its family, then every stack the dispatcher
    // knows. A name that is a number is tried as an id first. Id 0 finds nothing.
    KXObject *getobjid(Chunk_term type, uint32_t id);
    KXObject *getobjname(Chunk_term type, const KXString &name);
    // The same search in the family only: the main stack, then its substacks in ring order.
    KXObject *getsubstackobjid(Chunk_term type, uint32_t id);
    KXObject *getsubstackobjname(Chunk_term type, const KXString &name);
    // This stack by name, else a substack of the family by name, or of this stack by number.
    KXStack *findsubstackname(const KXString &name);
    // findsubstackname, then the dispatcher (which may load a file).
    KXStack *findstackname(const KXString &name);
    // This stack or a substack of the family by its alternate id (altId); 0 finds nothing.
    KXStack *findsubstackid(uint32_t id);
    KXStack *findstackid(uint32_t id);
    // The stack the stackFiles list names, loaded from its file: the loaded stack's substack of
    // that name, or the loaded stack; null when none is listed or the file does not load.
    KXStack *findstackfile(const KXString &name);
    // Appends a clip with a new id from the stack's counter and the stack as owner.
    void appendaclip(KXObject *clip);
    void appendvclip(KXObject *clip);
    bool isediting() const { return editing != nullptr; }
    // The stack cannot be modified (cantModify).
    bool islocked() const;
    // The stack is keyed: its password, if any, has been given.
    bool iskeyed() const;
    // The tool that applies to an object of this stack: help everywhere while it is chosen,
    // the chosen tool in an editable top-level window for a selectable object, else browse.
    Tool gettool(KXObject *object);

    // Settings read by other objects.
    // The window mode: 0 when closed, 12 while iconified, else the mode it was opened in.
    Window_mode getmode() const { return mode != WM_CLOSED && getstate(CS_ICONIC) ? WM_ICONIC : mode; }
    // The mode the window was opened in, also while it is iconified (its window's kind).
    Window_mode getopenmode() const { return mode; }
    // The window style of the stack's flags: 0 top level, else the style number (1 to 4).
    uint16_t userlevel() const { return uint16_t(flags & F_STYLE); }
    KXWindowptr getw() const { return window; }
    const char *getfilename() const { return filename; }
    void setfilename(const char *f);
    const char *gettitle() const { return title; }
    const char *getexternalfiles() const { return externalfiles; }
    void setexternalfiles(const char *text);
    uint16_t getdecorations() const { return decorations; }
    uint16_t getminwidth() const { return minwidth; }
    uint16_t getminheight() const { return minheight; }
    uint16_t getmaxwidth() const { return maxwidth; }
    uint16_t getmaxheight() const { return maxheight; }
    uint32_t getbackgroundid() const { return backgroundid; }
    const char *getkey() const { return key; }
    // How far the card is scrolled up to hide the menu-bar group: always 0, the group stays
    // visible inside the window. Window coordinates, redraws and the stored rectangle use it.
    uint16_t getscroll() const;
    // The stack's own link attributes, else the process-wide ones.
    const KXLinkatts *getlinkatts() const { return linkatts != nullptr ? linkatts : &KXlinkatts; }
    // The key of a password with a salt (a new[] text of eight letters), made by the stack
    // file's scrambler.
    static char *passwordkey(const char *password, const char *salt);

    // A relative file name joined to the folder of the stack's (or its main stack's) file when
    // that file exists; otherwise a copy of the name. The caller frees the result (delete[]).
    char *resolve_filename(const char *name);

    // The name a pasted stack takes: "Copy of %s", then "Copy (%d) of %s" with 2, 3, ... until
    // taken(name, context) is false. The caller frees the result (delete[]).
    static char *pastename(const char *name, bool (*taken)(const char *, void *), void *context);

    // ---- Stack services and structure (stackservices.cpp, stackstructure.cpp) ----

    // Counts substacks (41), clips (42, 43), the cards that pass the navigation restrictions
    // (45), the stack's background groups (44), or the current card's controls of a kind, up to
    // and including stop when given. Always true.
    bool count(Chunk_term kind, Chunk_term scope, KXObject *stop, uint32_t &n);
    // A card by ordinal, id, name or number (kind must be 45); an empty stack first gets one.
    KXCard *getchild(Chunk_term ordinal, const KXString &text, Chunk_term kind);
    // A background group by ordinal, id, name or number (kind must be 47).
    KXGroup *getbackground(Chunk_term ordinal, const KXString &text, Chunk_term kind);
    // An audio (42) or video (43) clip by ordinal, id, name or number; null when none.
    KXObject *getAV(Chunk_term ordinal, const KXString &text, Chunk_term kind);
    // Take a clip out of the stack's audio or video clip ring (nothing when it is not there).
    void removeaclip(KXObject *clip);
    void removevclip(KXObject *clip);
    // Edit a background group of an open stack on a temporary card, and stop editing it.
    void startedit(KXGroup *group);
    void stopedit();
    // Dissolves a group of the current card into its controls, which become selected.
    void ungroup(KXGroup *group);
    // Drops per-card data and card-only groups no card shows, here and in the substacks.
    void compact();
    // A copy of the stack as a new main stack, placed beside the default stack; "newStack" is
    // sent to it. Null without a dispatcher.
    KXStack *clone();

    // Font table: the index of an entry with that name, size and style (appended when new).
    uint16_t loadfont(const char *fname, uint16_t size, uint16_t style);
    // An entry's values, or "helvetica", 14, 85 for an index past the table.
    void lookupfontcache(uint16_t index, const char *&fname, uint16_t &size, uint16_t &style) const;
    // The loaded font of a table entry (loaded at the first use); the default font past the end.
    KXFontStruct *getfontstruct(uint16_t index);
    uint16_t getnfonts() const { return (uint16_t)fonts.size(); }

    // Menu-bar buttons by mnemonic key (case-folded), and buttons using this stack as menu.
    void addmnemonic(KXControl *button, uint8_t key);
    KXControl *findmnemonic(char which) const;
    void deletemnemonic(KXControl *button);
    void addneed(KXControl *button);
    void removeneed(KXControl *button);

    // The stackFiles property.
    void setstackfiles(const KXString &text);
    void getstackfiles(KXExecPoint &ep) const;
    // The file of a stack named in stackFiles, joined to this stack's folder when relative;
    // null when none. The caller frees it (delete[]).
    char *getstackfile(const KXString &sname) const;
    static void stringtostackfiles(const KXString &text, std::vector<KXStackfile> &entries);

    // Whether the card with that id (else the current card) holds a control with that id.
    bool checkid(uint32_t cardid, uint32_t controlid);
    // Moves a card to a 1-based position in the card ring.
    void renumber(KXCard *card, uint32_t number);
    // Restrict card navigation and counting to marked cards, or to the cards of a background.
    void setmark() { markedonly = true; }
    void clearmark() { markedonly = false; }
    bool getmarkedonly() const { return markedonly; }
    void setbackground(KXGroup *group);
    void clearbackground() { backgroundid = 0; }

    // A script file run in place of a stack: its text becomes the script and is compiled;
    // false (with a report on standard error) when it fails or has no handlers.
    bool setscript(const char *text);
    // "saveStackRequest" to the current card; unless a handler takes it, the main stack is saved
    // to the file (its own file when the name is empty). Failures are in the result.
    void saveas(const char *filename);
    // After a close: queue the closed main stack for destruction when destroyStack asks it.
    void checkdestroy();
    bool hcaddress() const { return getflag(F_HC_ADDRESSING); }
    bool hcstack() const { return getflag(F_HC_STACK); }
    bool isiconic() const { return getstate(CS_ICONIC); }
    KXStack *findname(Chunk_term type, const KXString &written);
    KXStack *findid(Chunk_term type, uint32_t id, bool alternate);

    // ---- Find (engine/fields/cardfind.cpp), mark and sort (stackfind.cpp) over the cards ----

    // The find command on this stack: from the current card (after the found range when there
    // is one) through the card ring once; a card on which every piece of the text is found (in
    // the field named, when one is) becomes current. The result is empty, or "not found" when no
    // card matches (the current card stays).
    void find(KXExecPoint &ep, Find_word mode, const KXString &text, KXChunk *field);
    // Marks (or unmarks) every card on which the find would succeed; the found range is cleared.
    void markfind(KXExecPoint &ep, Find_word mode, const KXString &text, KXChunk *field, bool on);
    // Marks (or unmarks) every card, or with a condition every card for which it is "true" while
    // that card is current (errors suppressed); the current card stays.
    void mark(KXExecPoint &ep, KXExpression *where, bool on);
    // Reorders the card ring by the key evaluated on each card (current in turn, errors
    // suppressed), stably; the first card of the new order becomes current. With markedonly
    // unmarked cards get the lowest key. False without a key.
    bool sort(KXExecPoint &ep, Sort_type direction, Sort_type form, KXExpression *by, bool markedonly);
    // The pieces of a find text that must all be found: its words for the normal, word and
    // characters modes, else (or without a word) the whole text.
    static void breakstring(const KXString &text, std::vector<KXString> &pieces, Find_word mode);

    // ---- Windows and input (stackwindow.cpp) ----

    // Adopts a window made outside the engine: the window's geometry becomes the stack's
    // rectangle. False when the screen device cannot give that geometry.
    bool setwindow(KXWindowptr w);
    // The window while the stack is open, else none.
    KXWindowptr getwindow() const { return opened != 0 ? window : nullptr; }
    KXWindowptr geticonwindow() const { return iconwindow; }
    KXWindowptr getparentwindow() const { return parentwindow; }
    void setparentwindow(KXWindowptr w) { parentwindow = w; }
    // This stack or one of its substacks whose window is w; none for no window.
    KXStack *findstackd(KXWindowptr w);
    // This stack, then its substacks: the count-th one whose parent window is w (count is
    // decremented at each match, so one count runs over several families).
    KXStack *findchildstackd(KXWindowptr w, uint16_t &count);
    // The mouse entered the window: the cursor for the tool, then "mouseEnter" to the card.
    void enter();
    // Gives the stack's window the keyboard; false when the stack is closed.
    bool kfocusset(KXControl *control);
    // Takes over the window's geometry after the user moved or resized it.
    void configure(bool sendmessage);
    // Opens the stack (or brings an open one to the front) in the window mode (WM_OWN_MODE: its
    // own), relative to rect, and sends the opening messages; modal and sheet stacks return only
    // when they close. The stack joins the open-stack list. ES_ERROR when an opening message
    // failed while the stack still showed its first card.
    Exec_stat openrect(const KXRectangle &rect, Window_mode wm, KXStack *parentptr, uint16_t position,
                       uint16_t alignment);
    // The card follows a new window size ("resizeStack").
    void resize(uint16_t oldwidth, uint16_t oldheight);
    // Takes over the other stack's window: its current card gets its closing messages (false
    // when one fails), then this stack takes the window with its state, style, size and mode,
    // and the other stack is left in no mode without a window.
    bool takewindow(KXStack *other);
    // Redraws the icon of an iconified stack.
    void redrawicon();
    // Applies the stack's rectangle to its window (a sheet or drawer keeps its place); the card
    // follows a new size.
    void setgeom();
    // Keeps a resizable open stack within its minimum and maximum size and the screen, and
    // gives the window those limits.
    void sethints();
    // The window's title: the title property, else the name; an editable top-level stack adds
    // the card number (when it has more than one card) and " *", a locked one the number.
    // The window is made with it and given it again when it changes.
    std::string windowtitle();
    void setwindowname();
    // Gives the window the shape of the windowShape image: its pixels at least half opaque (or
    // its mask's opaque ones); without a shape image, the whole rectangle.
    void loadwindowshape();
    // Gives the window that shape (one byte per pixel, non-zero where the window is) and keeps
    // it for the visual effects; an empty mask gives the whole rectangle back.
    void setwindowmask(uint16_t width, uint16_t height, std::vector<uint8_t> mask);
    bool isshaped() const { return !windowmask.empty(); }
    // The window was minimised ("iconifyStack") or restored ("uniconifyStack", the card drawn
    // again); nothing when already in that state.
    void iconify();
    void uniconify();
    // Raises the window and waits until the window system has done it.
    void raise();
    bool isfullscreen() const { return (f_extended_state & 0x01000000) != 0; }
    // Shows the cursor the tool and the stack ask for.
    void resetcursor(bool force);
    // Hides the pointer while the user types, when it is over this stack; the stack still
    // remembers the cursor it asked for, which the next move of the pointer shows again.
    void hidecursor();
    // A field shows or hides the text cursor over its editable text: a count, never below 0,
    // while above 0 the browse tool's cursor is the text cursor (built-in cursor 9).
    void setibeam();
    void clearibeam();
    // The cursor of the tool that applies in this stack (the default cursor when browsing).
    KXCursor *getcursor();
    // Shows the cursor in the window: the busy cursor while one is asked for, else the
    // cursor a script set, else this one; unless forced, only when it changes.
    void setcursor(KXCursor *cursor, bool force);
    // A point in this stack's window into the other stack's window: x + this left - other
    // left, y + this top - other top.
    void translatecoords(KXStack *other, int16_t &x, int16_t &y) const;
    // A menu panel chooses an item: by the mouse release (the card's mup result), or by a key.
    // text is the item's label and line its number among the card's controls (0 when none).
    bool menumup(uint16_t which, std::string &text, uint16_t &line);
    void menukdown(const char *string, uint32_t key, std::string &text, uint16_t &line);

    // The drawer's edge (a Window_position) and alignment (an Object_pos) of the last opening.
    Window_position getwposition() const { return wposition; }
    Object_pos getwalign() const { return walign; }

    // ---- Menu panels and the substacks list (stackmenu.cpp) ----
    // Makes the stack a menu panel of one card showing the item controls (the ring is taken
    // over), fixed at the given size; the last item placed.
    KXControl *createmenu(KXControl *items, uint16_t width, uint16_t height);
    // Records the vertical centre of the panel's button number item as the item to place under
    // the mouse, or the default when there is no such button.
    void menuset(uint16_t item, uint16_t defaultposition);
    uint16_t getmenuitemposition() const { return menuitemposition; }
    // Makes this stack's menu-bar group the menu bar (none without a menubar name, while its
    // menus are edited in a window other than a palette, or outside the browse tool when a
    // default menu bar exists) and has the screen device rebuild it; only for the open stack
    // with the keyboard focus, and not while menus are locked.
    void updatemenubar();
    // The accelerators of the controls of the current card, registered for (or dropped from)
    // the given stack: a stack used as a button's menu lends them to the button's stack.
    void installaccels(KXStack *stack);
    void removeaccels(KXStack *stack);
    // The item button of the current card bound to the key with exactly the current modifiers
    // (cascade items' menus searched too): its text (label, or name when the items are named;
    // "item|subitem" through a cascade) and whether it is disabled. False when none is. (Defined
    // with the buttons' accelerators.)
    bool findaccel(uint32_t key, std::string &text, bool &disabled);
    // Sets a main stack's substacks to the stacks named one a line: its own substacks by name,
    // else copies of stacks found anywhere; substacks not named are deleted. False when a name
    // was found nowhere (the last such name in missing).
    bool resubstack(const KXString &text, std::string &missing);

    // ---- Visual effects (engine/runtime/effectdriver.cpp) ----
    // Plays the queued visual effects over the rectangle of the stack's window and empties the
    // queue; a stack closed or without a window discards them. True when the user aborted. The
    // object model calls it through KXeffecthooks.play.
    bool effectrect(const KXRectangle &rect);

  protected:
    bool markedonly = false; // card navigation and counting see marked cards only
    struct KXStackmnemonic {
        uint8_t key;
        KXControl *button;
    };
    std::vector<KXStackmnemonic> mnemonics;

    // The index of the control ring by id (stacklookup.cpp): the first control of each id in
    // ring order. It is made on first use, kept by appendcontrol and removecontrol, and dropped
    // by every other change of the ring.
    std::unordered_map<uint32_t, KXControl *> controlids;
    bool controlidsvalid = false;
    uint32_t indexedgroups = 0; // groups on the ring while the index is valid
    // Counts the times a control left the ring (or the ring was changed otherwise): a card that
    // found all its entries resolved at one count has no entry of a gone control while it holds.
    uint32_t controlsgone = 0;
    // The indexed control with that id, or null; the caller checks its id and kind, since ids
    // may change while a control is on the ring.
    KXControl *indexedcontrol(uint32_t id);
    void dropcontrolids();

  private:
    friend struct KXStackProps; // the functions of the properties' rows
    // Whether a card is still one of the stack's cards (a deleted card owns its controls).
    static bool oncards(KXStack *stack, KXCard *card);
    // The stack's cards in ring order from the given card; false when memory ran out.
    static bool ringfrom(KXCard *first, std::vector<KXCard *> &out);
    // Whether every piece is found on the current card (or in the field named on it).
    bool findone(KXExecPoint &ep, Find_word mode, const std::vector<KXString> &pieces, KXChunk *field,
                 bool fromfound);
    // The decorations word as a text.
    void getdecorationstext(KXExecPoint &ep);
    Exec_stat setdecorationstext(KXExecPoint &ep);
    Exec_stat setflagprop(uint32_t bit, bool onstate, KXExecPoint &ep, bool &changed);
    void reopenwindow();
    // Records the current card in the recent-cards list when the stack is a top-level window.
    void recordrecent();
    void freelinkatts();
    void freestackfiles();
    void freefonts();
};

// The library stacks in use, oldest first, and their count.
extern KXStack **KXusing;
extern uint16_t KXnusing;
// The window that the message path last passed through.
extern KXWindowptr KXwin;
// The static default stack, the top stack, the stack clicked in and the focused stack.
extern KXStack *KXstaticdefaultstackptr;
extern KXStack *KXtopstackptr;
extern KXStack *KXclickstackptr;
extern KXStack *KXfocusedstackptr;
// How many stacks are iconified.
extern uint16_t KXiconicstacks;
// Stack geometry defaults: a new stack is 32 x KXminsize pixels square.
extern uint16_t KXminsize;
extern uint16_t KXminstackwidth;
extern uint16_t KXminstackheight;
// The arrow keys navigate between cards.
extern bool KXnavigationarrows;
// Modifier keys held: 1 shift, 2 command, 4 option, 8 control.
extern uint16_t KXmodifierstate;
// The groups dissolved by ungroup, kept (still owned by their stacks) for undo and regrouping.
extern KXGroup *KXsavegroupptr;
// The distance in pixels, right and down, between a clone and its source (32 at start).
extern uint16_t KXcloneoffset;
