// KXButton: the button object: push buttons, check boxes, radio buttons and menu buttons. It holds
// the button's own settings (label, icons, menu text and menu settings, accelerator and mnemonic,
// radio family, per-card hilites), its stack-file record (buttonrecord.cpp), its properties
// (buttonprops.cpp), the current item of its menu (buttonmenu.cpp), its drawing (buttondraw.cpp),
// its input (buttoninput.cpp) and its menu windows (buttonmenuwindow.cpp).
#pragma once

#include "control.h"

#include <memory>
#include <string>

class KXField;
class KXImage;

class KXStack;
struct KXFontStruct;
struct KXWidgetInfo;

// Button flags.
enum : uint32_t {
    F_BUTTON_STYLE = 0x07, // the style
    F_ALIGN_CENTER = 0x200,
    F_AUTO_ARM = 0x4000,
    F_AUTO_HILITE = 0x8000,
    F_SHARED_HILITE = 0x10000,
    F_SHOW_ICON = 0x20000,
    F_BUTTON_SHOW_NAME = 0x40000,
    F_DEFAULT = 0x80000,
    F_SHOW_HILITE = 0x100000,
    F_BUTTON_LABEL = 0x200000,
    F_NO_MARGINS = 0x400000, // the four margins are the default margin and are not stored
    F_MENU_STRING = 0x800000,
    F_LABEL_WIDTH = 0x1000000,
    F_HAS_ICONS = 0x2000000,
    F_MENU_LINES = 0x4000000,
    F_ARM_FILL = 0x10000000,
    F_ARM_BORDER = 0x20000000,
    F_HILITE_FILL = 0x40000000,
    F_HILITE_BORDER = 0x80000000u,
};

// Button styles (F_BUTTON_STYLE).
enum {
    BS_STANDARD = 0,
    BS_ROUNDRECT = 1,
    BS_CHECKBOX = 3,
    BS_RADIO = 4,
    BS_MENU = 5,
    BS_OVAL = 6,
    BS_RECTANGLE = 7,
};

// Button state bits, besides the control's.
enum : uint32_t {
    CS_HILITED = 0x40,     // hilited on the current card
    CS_ARMED = 0x2000,     // armed
    CS_MENU_OPEN = 0x4000, // the menu is open
    CS_SHOW_DEFAULT = 0x10000,
    CS_MENU_LIST_PRESS = 0x20000, // a press went into the open menu's list
    CS_MENU_DELIVERED = 0x80000,  // a cascade submenu delivered the choice already
    CS_MIXED = 0x100000,          // shown mixed on the current card
    CS_VISITED = 0x400000,        // clicked since it was opened
};

// The image ids of a button's icon record, in this order.
enum Button_icon {
    BI_ARMED = 0,
    BI_DISABLED = 1,
    BI_HILITE = 2,
    BI_ICON = 3,
    BI_VISITED = 4,
    BI_HOVER = 5,
    BI_COUNT = 6,
};

// The icon record: the image shown now (borrowed, never saved) and the six image ids (0: none).
struct KXButtonIcons {
    KXImage *curicon = nullptr;
    uint32_t ids[BI_COUNT] = {};
};

// The accelerator modifier bits.
enum {
    MOD_SHIFT = 1,
    MOD_COMMAND = 2,
    MOD_OPTION = 4,
    MOD_CONTROL = 8,
};

class KXButton : public KXControl
{
  public:
    // A standard button: centred text, traversalOn, autoHilite, sharedHilite, showName,
    // armBorder, hiliteFill and hiliteBorder; menuHistory 1, menuLines 5, menuMouseButton 1.
    KXButton();
    KXButton(const KXButton &source);
    ~KXButton() override;

    Chunk_term gettype() const override { return CT_BUTTON; }
    // Found and counted as a button, a control, and as a menu when it is a pulldown menu button.
    KXControl *findname(Chunk_term type, const KXString &name) override;
    KXControl *findnum(Chunk_term type, uint16_t &n) override;
    bool count(Chunk_term kind, KXObject *stop, uint32_t &n) override;
    KXControl *clone() const override { return new KXButton(*this); }
    // The record (tag 8): the common record, the button's own fields, the property sets and the
    // per-card hilites (buttonrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    // The extended block holds the hoverIcon before the object's part.
    IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid) override;
    IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining) override;
    bool visit(KXVisitStyle, KXObjectVisitor *visitor) override { return visitor->OnButton(this); }
    const KXPropTable &proptable() const override;
    friend struct KXButtonProps;

    uint16_t family = 0;      // radio family, 0 for none (stored in 4 bits)
    uint8_t menumode = 0;     // a Window_mode for menu buttons (0 none, 1 tabbed, 7 to 11)
    uint8_t menubutton = 1;   // the mouse button that opens the menu (0: any)
    uint16_t menuhistory = 1; // the chosen menu line (1-based)
    uint16_t menulines = 5;   // the lines a combo box's list shows
    uint16_t labelwidth = 0;  // room for the label of an option menu
    std::string label;        // shown instead of the name (with F_BUTTON_LABEL)
    std::string menuname;     // the stack used as the menu (empty: none)
    std::string menustring;   // the menu text (with F_MENU_STRING), one item per line
    std::string acceltext;    // shown beside a menu item
    uint16_t accelkey = 0;    // 1 to 255 a character, above a key symbol, 0 none
    uint8_t accelmods = 0;    // MOD_ bits
    uint8_t mnemonic = 0;     // 1-based position in the label, 0 none
    uint8_t menuitemkind = 0; // 0 a button, 1 an item of a menu built from text, 2 a separator item
    bool hovering = false;    // the pointer is over the button (never saved)

    // The tab pressed, the hilite the press started with, the tab under the pointer (-1 none),
    // the option-menu mark (its place written by the Motif drawing) and how far below the
    // baseline a mnemonic is underlined.
    static int16_t starttab;
    static uint8_t starthilite;
    static int16_t focusedtab;
    static KXRectangle optionrect;
    static const int16_t mnemonicoffset = 2;

    // ---- input (buttoninput.cpp) ----
    // "internal" redraws a button drawn as the default button (a themed default pulses).
    void timer(const char *mess, KXParameter *params) override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    bool mfocus(int16_t x, int16_t y) override;
    void munfocus() override;
    bool kdown(const char *string, uint32_t key) override;
    // The release goes to a combo box's entry, else to the scripts and then to the open menu.
    bool kup(const char *string, uint32_t key) override;
    // In the browse tool a double click in a combo box's entry or in the open menu goes there,
    // and so does its release.
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    // A tabbed button is hit only on its row of tabs (outside the pointer tool).
    bool maskrect(const KXRectangle &r) override;
    // Keyboard focus: in the Macintosh look only the default button, an autoArm button or a
    // combo box takes it; a focused push button shows the default look.
    void kfocus() override;
    void kunfocus() override;
    bool kfocusnext(bool top) override;
    bool kfocusprev(bool bottom) override;
    // The default ring (4 pixels, 1 in the Windows 95 look) and the Motif focus border.
    uint16_t gettransient() const override;
    // Shows or stops showing the default look: the rectangle grows or shrinks by the ring.
    void setdefault(bool on);
    // Chooses a tab (0-based) of a tabbed button unless it is disabled or beyond the tabs.
    void picktab(int32_t tab);
    // The menu: opened by a press or a key (grab: it tracks the mouse until the release), a
    // press and a release while it is open. A button whose menu cannot open keeps it closed.
    bool openmenu(bool grab);
    bool menudown(uint16_t which);
    bool menuup(uint16_t which);

    // ---- combo boxes (buttoncombo.cpp) ----
    // A menu button in the combobox mode.
    bool iscombo() const;
    // The field in which an open combo box's text is typed (null: none).
    KXField *getentry() const { return entry; }
    // Makes the entry of an open combo box from the template field, holding the label, and
    // places it; reading it back takes its text as the label; deleting it reads it back first.
    void createentry();
    void getentrytext();
    void deleteentry();
    // The entry lies inside the border, left of the arrow.
    void placeentry();
    // Stores the rectangle, places the entry and lets a menu built from the text be built again.
    void setrect(const KXRectangle &nrect) override;
    // A combo box, or an option menu in the Windows 95 look: its menu is a panel of one list.
    bool listmenu() const;
    // That menu: a panel of one list field holding the menu text's lines, as many as menuLines
    // shows with a scrollbar when there are more.
    bool buildlist();
    // The list field of a combo box's or an option menu's built panel, or null.
    KXField *getlist() const;

    // ---- the menu window (buttonmenuwindow.cpp) ----
    // Closes the open menu: the grab ends (not for an item that opens a submenu on arming),
    // with disarm the button is disarmed, with kill the menu's focused item loses its focus; an
    // open submenu closes first.
    void closemenu(bool kill, bool disarm) override;
    // Input while the menu is open: moves go into the menu window (another pulldown of the
    // same owner under the pointer takes over), keys choose, move or close.
    bool menufocus(int16_t x, int16_t y);
    bool menukdown(const char *string, uint32_t key);
    // Presents what the open menu's window drew: a panel sends no messages, whose ends would
    // show it, so a new hilite or scroll shows at once.
    void showmenu() const;
    // Delivers a choice: an item of a submenu posts the whole path ("Parent|Child") to the
    // top button as a pending "menuPick"; otherwise "menuPick" with the text, and "mouseUp"
    // when nothing handled it.
    void docascade(const std::string &text);
    // The menu stack the button holds (built from its text, or named by menuName while open).
    KXStack *getmenu() const { return menu; }
    // A named menu stack is going away: the button forgets it.
    void forgetmenu(KXStack *stack);
    // Closes and discards a menu built from the button's own text (with force any built menu).
    void freebuiltmenu(bool force);
    // The item heights of a built menu: the text height plus this.
    static const uint16_t menubuttonheight = 4;
    // When the press that opened an option menu or combo box came (seconds).
    static double clicktime;
    // The item's text is its name (an item of a built menu whose menu text has tags).
    bool itemsbyname = false;

    // ---- drawing (buttondraw.cpp) ----
    // The face, frame, default ring, label, icon, marks and menu decorations, in the look in
    // force (KXlook), through the theme when one draws the part.
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;
    // The state of a themed part of the button (the caller set the info's type).
    void getwidgetthemeinfo(KXWidgetInfo &info);
    // The tab under the last pointer position: -1 none, the tab count past the last tab.
    int32_t getmousetab();

    // ---- icons ----
    // The image id in a slot (0 without an icon record).
    uint32_t geticonid(Button_icon slot) const { return icons != nullptr ? icons->ids[slot] : 0; }
    // Sets one slot, making the record when needed; a record whose ids are all 0 is freed.
    // showIcon and the stored-icons flag follow whether a record remains.
    void seticonid(Button_icon slot, uint32_t id);
    KXButtonIcons *geticons() const { return icons.get(); }
    // Chooses the icon shown from the state (disabled, armed, pressed, hovering, hilited,
    // visited); a slot without an image id shows the icon. Only while open. The image shown is
    // kept open and the button registered as its user while it shows it.
    void reseticon();
    // Closes the image shown and ends the button's use of it.
    void releaseicon();
    // A new frame of the icon's image: the button is redrawn.
    void drawframe(KXContext *context) override;
    // The image shown, or the stack borrowed as the menu, is going away: it is forgotten.
    void removelink(KXObject *object) override;
    // The image id shown now (0: none) and its image, found anew from the id so that a deleted
    // image is never drawn.
    uint32_t getshowniconid() const { return showniconid; }
    KXImage *getshownicon();
    // Replaces the icon record (null: none); the flags are left alone.
    void seticons(std::unique_ptr<KXButtonIcons> record)
    {
        releaseicon();
        icons = std::move(record);
    }

    // ---- the label and the menu ----
    // The text shown: the label when one is set, else the name.
    std::string getlabeltext() const;
    // The style (BS_ numbers).
    uint16_t getstyle() const { return uint16_t(flags & F_BUTTON_STYLE); }
    bool isradio() const override { return getstyle() == BS_RADIO; }
    void preparemenu() override
    {
        if (getstyle() == BS_MENU)
            findmenu();
    }
    bool iscascadeitem() const override;
    bool isitembyname() const override { return itemsbyname; }
    bool ismenuopen() const override { return getstate(CS_MENU_OPEN); }
    // Sets or clears the label (empty: none) and its flag.
    void setlabel(const std::string &text);
    // Sets or clears the menu text (empty: none) and its flag.
    void setmenustring(const std::string &text);
    // The byte range of the menuHistory-th line of the menu text (the line feed left out); a
    // menuHistory beyond the lines gives an empty range at the start; false without menu text.
    bool getmenuptrs(size_t &start, size_t &end) const;
    // An option menu or combo box takes its current line as its label (an empty line: menuHistory
    // 1 and no label); without menu text it has no label. True when the label changed; other
    // modes leave it and answer false.
    bool resetlabel();
    // Chooses a line: n limited to 1 .. the number of lines; a change sends "menuPick" with the
    // new and the old line (unless the button is pressed). The label follows; a change redraws.
    void setmenuhistory(int32_t n);
    // The number of lines of the menu text (a last line feed ends the last line).
    uint16_t countmenulines() const;
    // The text of a line (1-based), empty beyond the lines.
    std::string getmenuline(uint16_t n) const;
    // The chosen item for the selected* functions: "line H of button N" (H menuHistory, N the
    // button's number); the text of the current line (an open combo box: its entry's text, which
    // is its label); "char S to E of button N" with the line's first and last bytes (empty
    // without menu text).
    void selectedline(KXExecPoint &ep);
    void selectedtext(KXExecPoint &ep);
    void selectedchunk(KXExecPoint &ep);

    // ---- opening, activation and menu accelerators (buttonaccel.cpp) ----
    // The first opening builds the menu and registers the accelerators; the last closing drops
    // them.
    void open() override;
    void close() override;
    // Registers the label's character at the mnemonic position with the button's stack, and,
    // for a button with a menu, among the menu-bar mnemonics; not while closed or disabled, or
    // when the mnemonic lies beyond the label. clearmnemonic drops both.
    void setupmnemonic();
    void clearmnemonic();
    // Registers or drops the button's own accelerator for the stack.
    void installaccels(KXStack *stack) override;
    void removeaccels(KXStack *stack) override;
    // Makes sure the menu is there: a menu named by menuName is a stack found from the button's
    // stack; menu text of a menu mode other than tabbed is the menu itself, and a pulldown's
    // items with accelerators register them for this button. True when the button has a menu.
    bool findmenu();
    // The stack named by menuName, looked up from the button's stack without reporting errors;
    // null when there is none.
    KXStack *menustack();
    // Discards the built menu and its accelerators.
    void freemenu();
    // The menu item bound to the key with exactly the current modifiers: its text (the path
    // through cascades, joined by "|") and whether it is disabled. False when none is.
    bool findaccel(uint32_t key, std::string &text, bool &disabled);
    // Keyboard activation (Return, space, accelerators, mnemonics): a menu delivers the item of
    // the accelerator as "menuPick"; another button flashes or takes its hilite and gets
    // "mouseUp" "1". Nothing for a disabled button.
    void activate(bool reserved, uint32_t key) override;
    // A new menu-bar button: its flags word becomes the fixed set of one (a menu with its name
    // and hilite shown, opaque, three-D, visible, traversal on, arm border).
    void setupmenu();

    // The per-card hilites: one record per card, or one with id 0 when the hilite is shared.
    KXCdata *getcarddata() const { return carddata; }
    // Appends a record (taken over).
    void appenddata(KXCdata *record);
    // The record for a card, or null.
    KXCdata *finddata(uint32_t cardid) const;

    // The hilite record of a card (0: the current card; key 0 with sharedHilite), made unhilited
    // when missing.
    KXCdata *getbptr(uint32_t cardid);
    // The hilite on a card (0: the current card): 0, 1 or 2 (mixed).
    uint8_t gethilite(uint32_t cardid) override;
    // Stores the hilite for a card; on the current card of an open button the state follows.
    // True when the state changed.
    bool sethilite(uint32_t cardid, uint8_t value);
    // sethilite, and a redraw when the state changed.
    void resethilite(uint32_t cardid, uint8_t value) override;
    // Unhilites the other buttons of the same family and owner on the current card.
    void radio();
    // A card's record handed to a card being copied or deleted: the record itself, taken out
    // of the ring, when not copying and the key is a card's; otherwise a copy. A new unhilited
    // record when the card has none.
    KXCdata *getdata(uint32_t cardid, bool clone) override;
    // Takes the first record of the ring as the card's (key 0 with sharedHilite); an open
    // button on that card shows it.
    void replacedata(KXCdata *&data, uint32_t cardid) override;
    void bindcopieddata(uint32_t cardid) override;
    // Without sharedHilite, the record under id 0 takes the pasted card's id.
    void setpasteddataid(uint32_t cardid) override;
    // Drops the records of cards that no longer hold the button (with sharedHilite, every
    // record but the shared one).
    void compactdata() override;
    // Into another stack only the current card's record goes along, keyed to the card the
    // button is now on (unless shared).
    void resetfontindex(KXStack *oldstack) override;

  private:
    friend class KXButtonMenuBuilder;
    // The kind is menu and the button a pulldown menu button.
    bool ismenu(Chunk_term type) const;
    // Builds the menu stack from the menu text (item buttons, cascades as submenu stacks).
    bool buildmenu();
    // The stack the menu opens: the held one, the one named by menuName, or a new build.
    KXStack *menuforopen();

    KXStack *menu = nullptr;   // the menu stack (owned when built)
    bool ownsmenu = false;     // menu was built here or by the builder of an outer menu
    bool menutags = false;     // an item of the menu text had a tag
    bool menukeyfocus = false; // a pulldown released over itself keeps the menu open for keys
    uint8_t menuopendepth = 0; // the menu depth when this button's menu opened

    // The parts of the drawing; r is the face's rectangle at that step.
    void drawlabel(KXContext *dc, int32_t x, int32_t y, int32_t tw, const KXRectangle &r,
                   const std::string &line, size_t offset, KXFontStruct *font, uint16_t fontstyle);
    void drawstandardbutton(KXContext *dc, const KXRectangle &r);
    void drawmacborder(KXContext *dc, const KXRectangle &r);
    void drawmacdefault(KXContext *dc, const KXRectangle &r);
    void drawpulldown(KXContext *dc, const KXRectangle &r);
    void drawcascade(KXContext *dc, const KXRectangle &r);
    void drawmacpopup(KXContext *dc, const KXRectangle &r);
    void drawcombo(KXContext *dc, const KXRectangle &r);
    void drawtabs(KXContext *dc, KXRectangle &r);
    void drawoption(KXContext *dc, const KXRectangle &r, KXRectangle &labelclip);
    void drawcheck(KXContext *dc, const KXRectangle &r, bool menuhilite);
    void drawradio(KXContext *dc, const KXRectangle &r, bool menuhilite);
    // Pressed with the pointer inside the rectangle.
    bool pressedinside() const;
    // The theme draws a hover look.
    static bool themedrawshover();
    // A button with a menu: menuName or the menu style.
    bool ismenubutton() const;
    // The Motif focus border applies.
    bool showsfocusborder() const;
    // May take keyboard focus now.
    bool maytakefocus() const;
    // At every opening the hilite of the current card (a background button opens with each of
    // its cards), at the first also the default look; at the last closing the default look goes.
    void setuphilite();
    void cleardefault();
    // Stores a hilite for the current card (redrawn on a change).
    void storehilite(uint8_t value);
    // The other buttons of the family, on the card and in the group, are unhilited.
    void clearfamily();

    uint32_t showniconid = 0; // the image id the icon selection chose
    KXField *entry = nullptr; // owned: a combo box's entry while it is open
    // The entry's text.
    std::string entrytext() const;
    bool menubuilt = false;      // the menu text's accelerators are registered
    KXCdata *carddata = nullptr; // owned ring
    std::unique_ptr<KXButtonIcons> icons;
    // The key of a card's record: 0 with sharedHilite.
    uint32_t hilitekey(uint32_t cardid);
};
