// KXObject: the base of every object of a stack (stacks, cards, groups, controls, clips, the
// dispatcher). It holds identity, owner, geometry, the appearance slots, the script and its
// compiled form, the custom property sets and the running state, and supplies the default of
// every virtual operation. KXObjectVisitor is the base of the walkers over object trees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chunkterms.h"
#include "dllist.h"
#include "geometry.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "properties.h"

struct drawable; // a pixmap handle of the drawing layer
class KXArgframe;
class KXContext;
struct _Ustruct; // an undo record
class KXControl;
class KXAudioClip;
class KXVideoClip;
class KXField;
class KXButton;
class KXImage;
class KXScrollbar;
class KXPlayer;
class KXParagraph;
class KXBlock;
class KXObjectList;
class KXPropTable;
class KXSharedString;
struct KXPickleContext;
struct KXFontStruct; // a loaded font of the screen device

// The flags word bits the base class gives a meaning.
enum {
    F_FONT = 0x08,
    F_SCRIPT = 0x10,
    F_SHOW_BORDER = 0x20,
    F_OPAQUE = 0x40,
    F_SHADOW = 0x80,
    F_3D = 0x100,
    F_ALIGNMENT = 0x600,
    F_VISIBLE = 0x800,
    F_DISABLED = 0x1000,
    F_TRAVERSAL_ON = 0x2000,
    F_LOCK_LOCATION = 0x08000000,
    F_OBJECT_DEFAULT = 0x960, // visible, threeD, opaque, showBorder
};

// The state word bits the base class uses.
enum {
    CS_NO_MESSAGES = 0x01,
    CS_SELECTED = 0x08,
    CS_KFOCUSED = 0x10,
    CS_MENU_ATTACHED_PRESS = 0x20,
    CS_HILITE_BACK = 0x40,
    CS_MOVE = 0x80,
    CS_SIZEL = 0x100,
    CS_SIZER = 0x200,
    CS_SIZET = 0x400,
    CS_SIZEB = 0x800,
    CS_MOVE_OR_SIZE = 0xF80,
    CS_IS_PARENTSCRIPT = 0x200000,
    CS_GRAB = 0x40000000,
    CS_MENU_ATTACHED = 0x80000000u,
};

// The extra flags.
enum {
    EF_CANT_SELECT = 0x01,
    EF_SAVED_UNUSED = 0x02,
    EF_NO_FOCUS_BORDER = 0x04,
};

// The handler cache bits (which frequent messages the compiled script handles).
enum {
    HH_IDLE = 0x01,
    HH_MOUSE_WITHIN = 0x02,
    HH_MOUSE_STILL_DOWN = 0x04,
    HH_DEAD_SCRIPT = 0x08, // the last compilation failed
    HH_OPEN_CONTROL = 0x10,
    HH_PREOPEN_CONTROL = 0x20,
    HH_RESIZE_CONTROL = 0x40,
    HH_CLOSE_CONTROL = 0x80,
};

// The colour and pattern slots.
enum {
    DI_FORE = 0,
    DI_BACK = 1,
    DI_HILITE = 2,
    DI_BORDER = 3,
    DI_TOP = 4,
    DI_BOTTOM = 5,
    DI_SHADOW = 6,
    DI_FOCUS = 7,
    KX_NSLOTS = 8,
};

// The order in which a container's visit reaches itself and its children.
enum KXVisitStyle {
    VS_CHILDREN_FIRST = 0,  // the children, then the container
    VS_CONTAINER_FIRST = 1, // the container, then the children
};

// Where positionrel puts an object relative to a rectangle: across (1-5), then down (6-10).
enum Object_pos {
    OP_NONE = 0,
    OP_LEFT = 1,        // its right edge at the rectangle's left
    OP_ALIGN_LEFT = 2,  // left edges aligned
    OP_CENTER = 3,      // centred across
    OP_ALIGN_RIGHT = 4, // right edges aligned
    OP_RIGHT = 5,       // its left edge at the rectangle's right
    OP_TOP = 6,         // above
    OP_ALIGN_TOP = 7,
    OP_MIDDLE = 8, // centred down
    OP_ALIGN_BOTTOM = 9,
    OP_BOTTOM = 10, // below
};

class KXObject;

// The largest id a script can set or name; a stack never gives a new object a larger one.
inline constexpr uint32_t KX_MAXID = 2147483647u;

// Process-wide object-model state.
extern KXStack *KXdefaultstackptr; // the default stack
extern KXStack *KXmousestackptr;   // the stack under the mouse
extern int16_t KXmousex, KXmousey; // the mouse position in that stack's window
extern bool KXshowinvisibles;      // hidden objects count as shown
extern bool KXfreescripts;         // compiled scripts are freed when their objects close
extern KXObject *KXtargetptr;      // the target of the message being delivered
extern bool KXmessagemessages;     // message watching: "messageHandled" / "messageNotHandled"
extern char *KXstackbottom;        // the machine-stack position at start-up (recursion guard)
// The stack-file format version the records are written in (2700 at start): above 2699 the
// 8-byte header, else the legacy one.
extern uint16_t KXstackfileversion;
extern uint16_t KXidleRate;       // milliseconds between "idle" timers (200 at start)
extern KXObject *KXmenuobjectptr; // the object whose attached menu is open, or null
extern bool KXmenupoppedup;       // set while an attached menu handles the release that closed it
extern KXObject *KXdragtargetptr; // the object on which a drag was started, or null
extern KXObject *KXdragsource;    // the object a running drag came from, or null
extern KXField *KXdropfield;      // the field a drop goes into, or null
extern int32_t KXdropchar;        // the character index a drop into a field goes to
extern KXField *KXactivefield;    // the field with the text focus, or null
extern KXImage *KXactiveimage;    // the image being edited, or null

// Where the last mouse-down fell in its window.
extern int16_t KXclicklocx, KXclicklocy;

// True when the machine stack used since start-up exceeds the recursion limit (since the
// outermost running handler call when start-up recorded no position).
bool KXO_recursiontoodeep();

// A walker over object trees: one hook per object kind; a hook answers false to stop the walk.
// By default each kind's hook passes the object on to its base's (OnControl, OnObject).
class KXObjectVisitor
{
  public:
    virtual ~KXObjectVisitor();
    virtual bool OnObject(KXObject *object);
    virtual bool OnControl(KXControl *control);
    virtual bool OnStack(KXStack *stack);
    virtual bool OnAudioClip(KXAudioClip *clip);
    virtual bool OnVideoClip(KXVideoClip *clip);
    virtual bool OnCard(KXCard *card);
    virtual bool OnGroup(KXGroup *group);
    virtual bool OnField(KXField *field);
    virtual bool OnButton(KXButton *button);
    virtual bool OnImage(KXImage *image);
    virtual bool OnScrollbar(KXScrollbar *scrollbar);
    virtual bool OnPlayer(KXPlayer *player);
    virtual bool OnParagraph(KXParagraph *paragraph);
    virtual bool OnBlock(KXBlock *block);
    // After OnBlock, for a run of styled text with a font of its own: index is the font's entry
    // in its stack's font table. Setting remap gives the run the entry index then holds.
    virtual bool OnRunFont(uint16_t &index, bool &remap);
};

class KXObject : public KXDLlist
{
  protected:
    uint32_t obj_id;                  // unique within the stack; 0 until given at the first opening
    KXObject *parent;                 // owner; null for the template objects (not owned)
    char *name;                       // owned, or null
    uint32_t flags;                   // the flags word
    KXRectangle rect;                 // in the card's coordinates (a stack: its window)
    KXColor *colors;                  // owned, one per set colour slot, in slot order
    char **colornames;                // owned, parallel to colors; entries owned or null
    uint32_t *patternids;             // owned, one per set pattern slot, in slot order
    drawable **patterns;              // owned array, parallel to patternids; valid while open
    char *script;                     // owned, ends with a line feed, or null
    KXHandlerlist *hlist;             // owned compiled script, or null
    KXVariable *props;                // owned custom property sets; the first is the current set
    uint32_t state;                   // the state word (never saved)
    uint16_t fontindex;               // index in the stack's font table (with F_FONT)
    uint16_t fontheight;              // own line height; 0 = derived from the size
    uint16_t dflags;                  // bits 0-7 colour slot set, bits 8-15 pattern slot set
    uint16_t ncolors;                 // entries of colors / colornames
    uint16_t npatterns;               // entries of patternids / patterns (at most 8)
    uint16_t altid;                   // the altId property
    uint8_t hashandlers;              // handler cache (HH_ bits)
    uint8_t opened;                   // open count
    uint8_t scriptdepth;              // nesting of the object's running handlers
    uint8_t borderwidth;              // the borderWidth property
    int8_t shadowoffset;              // the shadowOffset property
    uint8_t ink;                      // ink number 0-49
    uint8_t extraflags;               // EF_ bits
    uint8_t blendlevel;               // opacity in percent: 100 - blendLevel
    char *tooltip;                    // owned, or null
    KXParentScriptUse *parent_script; // owned behaviour use, or null

  public:
    // Class-wide values.
    static KXObject *attachedmenu; // the menu stack attached to some object, or null
    static uint8_t menudepth;
    static int16_t startx, starty; // where the current press began
    static KXColor maccolors[7];
    static drawable *pattern; // the shared grey stipple (made by the screen device)
    static const uint8_t dashlist[2];

    KXObject();
    KXObject(const KXObject &source);
    KXObject &operator=(const KXObject &) = delete;
    ~KXObject() override;

    virtual Chunk_term gettype() const;
    // The kind's word from its row (kinds.h); "control" for a kind without one.
    virtual const char *gettypestring();
    virtual bool visit(KXVisitStyle style, KXObjectVisitor *visitor);

    // The common stack-file record.
    virtual IO_stat save(IO_header *stream, uint32_t partid, bool extended);
    virtual IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid);
    virtual IO_stat load(IO_header *stream, const char *version);
    virtual IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining);
    // The extended data of a kind with none of its own: an empty tagged record, then the object's
    // part.
    IO_stat defaultextendedsave(KXObjectOutputStream &stream, uint32_t partid);
    IO_stat defaultextendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining);
    // The named custom property sets as records after a kind's record.
    IO_stat savepsets(IO_header *stream);
    IO_stat loadpsets(IO_header *stream);
    // Set when a loaded object refers to a behaviour: the loader resolves the references after
    // the file is read.
    static bool s_loaded_parent_script_reference;

    virtual void open();
    virtual void close();
    virtual void kfocus();
    virtual bool kfocusnext(bool top);
    virtual bool kfocusprev(bool bottom);
    virtual void kunfocus();
    virtual bool kdown(const char *string, uint32_t key);
    virtual bool kup(const char *string, uint32_t key);
    virtual bool mfocus(int16_t x, int16_t y);
    virtual void mfocustake(KXControl *target);
    virtual void munfocus();
    virtual bool mdrag();
    virtual bool mdown(uint16_t which);
    virtual bool mup(uint16_t which);
    virtual bool doubledown(uint16_t which);
    virtual bool doubleup(uint16_t which);
    virtual bool clearabove(KXControl *control, const KXRectangle &r);
    virtual bool covers(const KXRectangle &r);
    virtual void redrawme(const KXRectangle &r, bool wholecard);
    virtual void timer(const char *mess, KXParameter *params);
    virtual uint16_t gettransient() const;
    virtual void setrect(const KXRectangle &nrect);
    // Properties: answered through the kind's table of properties (proptable.h).
    virtual Exec_stat getprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &index,
                              bool effective);
    virtual Exec_stat setprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &name,
                              const KXString &index, bool effective);
    // The kind's table: its own rows, then its base kind's. A kind with properties of its own
    // returns a table whose base is its base kind's table.
    virtual const KXPropTable &proptable() const;
    virtual void select();
    virtual void deselect();
    virtual bool del();
    virtual void paste();
    virtual void undo(_Ustruct *us);
    virtual void freeundo(_Ustruct *us);
    virtual KXStack *getstack();
    virtual Exec_stat handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                             bool background);
    virtual void closemenu(bool kfocus, bool disarm);
    // Attaches a menu stack to the object: its mouse and key events then drive the menu. False
    // while a menu is attached to any object.
    bool attachmenu(KXStack *stack);
    // Sends "help", returns to the previous tool and lets the stack choose its cursor again.
    void help();
    virtual void recompute();
    virtual bool resolveparentscript();
    // The image with the id as the object sees it: in the stacks of the behaviours along its
    // owner chain, then in its own stack; null when there is none. resolveimage gives it as a
    // control; resolveimageid as an image (defined with the images, engine/images/image.cpp).
    KXControl *resolveimage(uint32_t id);
    KXImage *resolveimageid(uint32_t id);

    // ---- What the object model asks of any kind without knowing it (the kinds override) ----
    // A copy of a clip for a copied stack, which holds its clips outside its cards; null for the
    // kinds that their owners copy themselves.
    virtual KXObject *copyclip() const;
    // The picture another program pastes for the object put alone on the clipboard (the bytes
    // of an image file, with one reference); null for the kinds that have none.
    virtual KXSharedString *getclipboardimage();

    // Identity and plain accessors.
    uint32_t getid() const { return obj_id; }
    void setid(uint32_t id) { obj_id = id; }
    KXObject *getparent() const { return parent; }
    void setparent(KXObject *p) { parent = p; }
    // The name, or null when the object has none.
    const char *getname() const { return name; }
    // Replaces the name with a copy of n (null or empty: no name); sends nothing.
    void setname_cstring(const char *n);
    uint32_t getflags() const { return flags; }
    bool getflag(uint32_t bits) const { return (flags & bits) != 0; }
    uint32_t getstate() const { return state; }
    bool getstate(uint32_t bits) const { return (state & bits) != 0; }
    uint8_t getextraflags() const { return extraflags; }
    bool getextraflag(uint8_t bits) const { return (extraflags & bits) != 0; }
    const KXRectangle &getrect() const { return rect; }
    uint16_t getaltid() const { return altid; }
    // The index of the object's own font in its stack's font table (with F_FONT).
    uint16_t getfontindex() const { return fontindex; }
    void setfontindex(uint16_t index) { fontindex = index; }
    uint8_t getopened() const { return opened; }
    uint8_t getscriptdepth() const { return scriptdepth; }
    uint8_t gethashandlers() const { return hashandlers; }
    uint8_t getborderwidth() const { return borderwidth; }
    int8_t getshadowoffset() const { return shadowoffset; }
    uint8_t getink() const { return ink; }
    uint8_t getopacity() const { return blendlevel; }
    uint16_t getdflags() const { return dflags; }
    uint16_t getncolors() const { return ncolors; }
    uint16_t getnpatterns() const { return npatterns; }
    const KXColor *getcolors() const { return colors; }
    const uint32_t *getpatternids() const { return patternids; }
    const char *getscript() const { return script; }
    KXHandlerlist *gethlist() const { return hlist; }
    KXVariable *getpropsets() const { return props; }
    const char *gettooltip() const { return tooltip; }
    KXParentScriptUse *getparentscriptuse() const { return parent_script; }

    // Set directly by the importers of other formats.
    void setaltid(uint16_t id) { altid = id; }
    void setfontheight(uint16_t height) { fontheight = height; }
    // Takes over a new[] script text (null: none); the script flag follows and the compiled
    // handlers are dropped (the text compiles when it is first needed).
    void setscripttext(char *text);

    void setflag(bool on, uint32_t bits);
    void setstate(bool on, uint32_t bits);
    void setextraflag(bool on, uint8_t bits);
    void allowmessages(bool allow);

    // Colour and pattern slot arrays.
    bool getcindex(uint16_t slot, uint16_t &index) const;
    bool getpindex(uint16_t slot, uint16_t &index) const;
    uint16_t createcindex(uint16_t slot);
    uint16_t createpindex(uint16_t slot);
    void destroycindex(uint16_t slot, uint16_t index);
    void destroypindex(uint16_t slot, uint16_t index);

    KXParentScript *getparentscript() const;
    KXCard *getcard(uint32_t cardid = 0);
    bool isvisible();
    bool isselectable(bool only) const;
    bool resizeparent();
    void getfontatts(const char *&fname, uint16_t &height, uint16_t &size, uint16_t &style,
                     KXFontStruct *&font);
    KXFontStruct *getfont();
    void removefrom(KXObjectList *list);

    // The properties every object has.
    static const KXPropTable &objectproperties();
    // Properties (object properties, names and ids).
    Exec_stat names(Properties which, KXExecPoint &ep);
    void setsprop(Properties which, const KXString &text);
    bool setcolor(uint16_t slot, const KXString &text);
    bool setcolors(const KXString &text);
    bool setpattern(uint16_t slot, const KXString &text);
    bool setpatterns(const KXString &text);
    // A slot's colour from a pixel number, its components from the screen device; false (error
    // 'bad pixel' with the text) for a value that is not such a number.
    bool setpixel(uint16_t slot, const KXString &text);
    // Reads a slot property (which: a pixel, colour or pattern of a slot, colors or patterns);
    // with effective, an empty slot reads its owner's.
    Exec_stat getslotprop(Properties which, KXExecPoint &ep, bool effective);

    // Custom properties (customprops.cpp). A custom property named in the script (P_CUSTOM)
    // or as a text (P_CUSTOM_VAR): reading takes the name as the exec point's text and gives
    // the value there; setting stores the exec point's value. Both offer getProp / setProp
    // first.
    Exec_stat getcustomprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &index,
                            bool effective);
    Exec_stat setcustomprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &name,
                            const KXString &index, bool effective);
    // customKeys, customProperties (index: the set, empty for the current one),
    // customPropertySet, customPropertySets, and setting the properties array.
    Exec_stat getpropsetprop(Properties which, KXExecPoint &ep, const KXString &index);
    Exec_stat setpropsetprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &index);
    // The set of that name (without regard to case; empty: the default set), or null.
    KXVariable *findpropset(const KXString &setname) const;
    // The set of that name, made when missing: the default set first when the object has no
    // sets, a named set directly after the first set. Null when memory ran out.
    KXVariable *ensurepropset(const KXString &setname);
    void freepropsets();

    // Pickles: objects as records in a byte string, for the clipboard and drag and drop (the
    // stack-file layer, pickles.cpp). startpickling opens an empty pickle (null without
    // memory); continuepickling appends one object's record (nothing with a null context);
    // stoppickling frees the context and hands over the pickle with one reference, null when
    // nothing was written or a record could not be written whole.
    static KXPickleContext *startpickling();
    static void continuepickling(KXPickleContext *context, KXObject *object, uint32_t partid);
    static KXSharedString *stoppickling(KXPickleContext *context);
    static KXSharedString *pickle(KXObject *object, uint32_t partid);
    // New objects (a ring, in the order of the records) from every record of the pickle, their
    // fonts mapped into the target stack's font table; attached to nothing. Null when any
    // record cannot be read, no object being left behind.
    static KXObject *unpickle(KXSharedString *pickle, KXStack *target);

    // Message delivery (defined with the message delivery code).
    Exec_stat message(const char *mess, KXParameter *params = nullptr, bool changedefault = true,
                      bool send = false, bool force = false);
    Exec_stat message(const char *mess, uint16_t v1);
    Exec_stat message(const char *mess, uint16_t v1, uint16_t v2);
    Exec_stat message(const char *mess, uint16_t v1, uint16_t v2, uint16_t v3, uint16_t v4);
    Exec_stat message(const char *mess, const KXString &v1);
    Exec_stat message(const char *mess, const KXString &v1, const KXString &v2);
    // A message with two signed numbers (mouse positions may lie left of or above the window).
    Exec_stat messagexy(const char *mess, int16_t x, int16_t y);
    Exec_stat handleself(Handler_type type, const char *mess, KXParameter *params);
    // With a frame, the arguments are the ones staged there (params is not read).
    Exec_stat exechandler(KXHandler *handler, KXParameter *params, KXArgframe *frame = nullptr);
    // exechandler of a handler of the object's own script with the arguments staged in frame,
    // the call site's own handler: one step from the call site to the statements. Defined
    // inline with the message delivery code, for its own-handler calls (KXO_callown) only.
    Exec_stat execownhandler(KXHandler *handler, KXArgframe &frame);
    Exec_stat execparenthandler(KXHandler *handler, KXParameter *params, KXParentScriptUse *use);
    bool parsescript(bool report, bool force);
    // True when the script is compiled into hlist, compiling it first when it is not yet (as
    // parsescript(true, false) does); a compiled script answers without a call.
    bool compiledscript()
    {
        if (hlist != nullptr && script != nullptr && parent != nullptr && !(hashandlers & HH_DEAD_SCRIPT))
            return true;
        return parsescript(true, false) && hlist != nullptr;
    }
    KXHandler *findhandler(Handler_type type, const char *mess);
    bool hashandler(Handler_type type, const char *mess);
    Exec_stat conditionalmessage(uint8_t bit, const char *mess);
    void senderror();
    void sendmessage(Handler_type type, const char *mess, bool handled);
    bool domess(const char *text);
    bool eval(const char *text, KXExecPoint &ep);
    void editscript();

    // The shared colours and stipple on the screen device (when it opens and closes).
    static void alloccolors();
    static void freecolors();
    // Moves the object (size kept) relative to rect: across and down are Object_pos values;
    // other values leave that coordinate unchanged.
    void positionrel(const KXRectangle &rect, Object_pos across, Object_pos down);

    // ---- drawing through a context (objectpaint.cpp) ----
    // The colour (true) or pattern (false, with its origin) of a colour slot: the own slot, the
    // owners', else the built-in default. object is the one being drawn.
    bool getforecolor(uint16_t slot, bool reversed, bool hilite, KXColor &color, drawable *&pattern,
                      int16_t &x, int16_t &y, KXContext *context, KXObject *object);
    // Makes a slot's colour or pattern the context's foreground and fill.
    void setforeground(KXContext *context, uint16_t slot, bool reversed, bool hilite);
    // The bevelled frame (etch 0, 1 raised; 2, 3 sunken), the plain border and the drop shadow.
    void draw3d(KXContext *context, const KXRectangle &rect, uint16_t etch, uint16_t width);
    void drawborder(KXContext *context, const KXRectangle &rect, uint16_t width);
    void drawshadow(KXContext *context, const KXRectangle &rect, int16_t offset);

    // The parts of the object's geometry properties that other kinds reuse.
    static const char *inkname(uint8_t ink);
    static bool findink(const KXString &text, uint8_t &ink);

  private:
    friend struct KXObjectProps; // the functions of the properties' rows
    void freeslots();
    Exec_stat setnameprop(KXExecPoint &ep);
    Exec_stat setscriptprop(KXExecPoint &ep);
    // The typeword with its HyperCard-addressing prefix; long forms use "bkgnd" for a group
    // owned by a stack.
    void typeword(char *buffer, size_t size, bool longform);
    // The getProp or setProp message of a custom property (value: the value being set);
    // ES_NOT_HANDLED when messages are locked or the asking handler is this object's own
    // handler of that message.
    Exec_stat sendpropmessage(Handler_type type, KXExecPoint &ep, const KXString &propname,
                              const KXString &key, KXExecPoint *value);
};
