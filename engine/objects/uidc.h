// KXUIDC: the screen device, the one seam between the engine and the window system, written over
// the narrow backend interface (backend.h): the pointer, the bell, the windows' attributes and
// their back buffers, cursors and the screen's facts are kept here. Over the backend without a
// display (the default) it is the whole device of a run without a user interface: window,
// drawing and dialog operations do nothing, queries give neutral values. The pending messages,
// timers, moving objects and the wait belong to the engine's event loop (eventloop.h), which asks
// the device for input at each turn (handle). The windowed device (engine/device) derives from
// it for what reaches above the object model: the routing of input into cards, fields and menus,
// images, the menu bar and the transfers with other programs.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"

#include "eventloop.h"
#include "geometry.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "properties.h"
#include "stack.h" // KXWindowptr, Window_mode

struct drawable;     // a window or offscreen pixmap handle of the drawing layer
struct KXBitmap;     // an in-memory raster of the drawing layer
struct KXSurface;    // a 32-bit pixel buffer of the drawing layer
struct KXFontStruct; // a loaded font of the screen device
class KXContext;
struct KXContextColors;
class KXDockMenuModel;
class KXImage;
class KXMenubarModel;
class KXPasteboard;
class KXScriptEnvironment;

// A drag-and-drop action set (0: nothing dropped).
typedef uint32_t KXDragAction;

// Features a platform may offer.
enum KXPlatformFeature {
    PLATFORM_FEATURE_WINDOW_TRANSPARENCY = 0, // window shapes with an alpha mask
    PLATFORM_FEATURE_1 = 1,
    PLATFORM_FEATURE_2 = 2,
    PLATFORM_FEATURE_OS_PRINT_DIALOGS = 3, // system printer and page-setup dialogs
    PLATFORM_FEATURE_4 = 4,
    PLATFORM_FEATURE_TRANSIENT_SELECTION = 5, // a primary selection of the text selected in a field
};

// A cursor of the screen device: a shape the window system knows.
struct KXCursor {
    KXCursorShape shape;
    KXCursorShape made; // the cursor made from an image (KXCS_ARROW: none)
};

// One screen of the desktop.
struct KXDisplay {
    uint32_t index;
    KXRectangle viewport; // the whole screen
    KXRectangle workarea; // the part available for windows
};

class KXUIDC
{
  protected:
    // The private colour table.
    KXColor *colors;
    char **colornames;
    int16_t *colorallocs;
    int16_t ncolors;
    bool colorsread;

    // Standard colours, filled in by a platform device when it opens.
    KXColor white_pixel;
    KXColor black_pixel;
    KXColor gray_pixel;
    KXColor background_pixel;

    // Red, green and blue shifts, then the three field widths of a true-colour pixel.
    uint16_t fixedshifts[6];
    // "system" or "internal" (constant texts), or null for "system".
    const char *beepsound;
    // Without a user interface the clipboard is kept inside the process: the pasteboard last
    // published (one reference), or null.
    KXPasteboard *clipboard;

    // The backend (owned) and whether it has a display (false: the answers of a run without a
    // user interface); opened once the backend is connected.
    KXBackend *backend;
    const bool display;
    bool opened;
    std::string openerror;
    KXScreenFacts facts;
    KXDisplay *displays;
    uint16_t ndisplays;

    struct BackBuffer {
        uint16_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
        Window_mode mode = WM_CLOSED;
        KXRectangle pending = {0, 0, 0, 0}; // drawn since the last present
        bool nocursor = false;              // the pointer is hidden (typing, or no cursor asked)
    };
    std::map<KXWindowId, BackBuffer> buffers;
    // The bell's loudness (0 to 100), pitch (hertz) and duration (milliseconds).
    uint8_t beeploudness = 100;
    uint16_t beeppitch = 1440, beepduration = 500;
    std::vector<KXCursor *> cursors;      // made by this device (the table's)
    std::vector<KXCursor *> imagecursors; // made from images for the cursor properties

    // Input state (see dispatchevent).
    std::deque<KXPlatformEvent> pendingevents; // held back while waiting without dispatching
    bool buttonheld = false;
    bool doubleclick = false;
    bool tripleclick = false;
    bool dragstarted = false;
    bool grabbed = false;
    KXWindowId activewindow = 0;
    KXWindowId lastactivewindow = 0; // the active window when this program was suspended
    KXWindowId mousewindow = 0;
    uint16_t mbutton = 1;
    KXPoint lastmousepoint = {0, 0};
    uint32_t lastmousetick = 0;
    bool havelastup = false;
    KXPoint pointer = {0, 0};
    double abortlook = 0;     // when abortkey looks at the window system again (KXS_time)
    double lastmousepoll = 0; // when getmouse last asked for the buttons (KXS_time)
    bool imeopen = false;

    // The backdrop (see enablebackdrop): its two reasons, its window and pixels, its look.
    bool backdropforced = false, backdropon = false;
    KXWindowId backdropwindow = 0;
    std::vector<uint32_t> backdroppixels;
    KXColor backdropcolour = {0, 0, 0, 0, 0};
    drawable *backdroppattern = nullptr;
    KXImage *backdropbadge = nullptr;
    bool backdroppress = false; // a press on the backdrop owes its release
    // The menu bar's and the dock menu's models (made by the menu bar's code, kindhooks.h).
    std::shared_ptr<KXMenubarModel> menumodel;
    std::shared_ptr<KXDockMenuModel> dockmenu;
    bool initialisebackdrop();
    void finalisebackdrop();
    // Draws the whole backdrop and presents it.
    void updatebackdrop();
    // The stacks' windows over the backdrop: documents, then palettes, each raised in turn.
    void restack();
    // Reads the screens' facts and makes the displays of them; the window bounding rect becomes
    // the first screen's work area when opening, or when it was that area before.
    void readscreen(bool opening);
    // The area the user drags out on the screen for a snapshot; false when none was chosen.
    bool selectarea(KXRectangle &area, KXWindowId &window);

    // ---- the routing of input (uidcinput.cpp) ----
    // Delivers one event (dispatch), or holds it back; true when it was handled.
    bool dispatchevent(const KXPlatformEvent &event, bool dispatch, bool &abort);
    // A press or release on the backdrop: the stacks go back over it, and the scripts hear of
    // the click while the backdrop property shows it.
    bool backdropevent(const KXPlatformEvent &event, bool dispatch);
    // The screens changed: read again, "desktopChanged" when the displays differ, the backdrop
    // fitted to the new screen.
    void screenchanged();
    // A release owed for the press held is delivered (a menu of the window system took it).
    void clearmdown(uint16_t which);
    // Another program became active: presses and menus end, the keyboard focus goes, "suspend"
    // is sent; true when an open menu was cancelled. resume: "resume" and the focus comes back.
    bool suspend();
    void resume();

    // The modifiers held, unless the drag command is simulating its own.
    void setmods(uint16_t modifiers);
    // Gives the back buffer the size, keeping what it holds where both overlap.
    static void fitbuffer(BackBuffer &buffer, uint16_t width, uint16_t height);
    // The pixels of a 32-bit pixmap's surface or of a window's back buffer (window set); false
    // for none, a window that is gone, or another depth.
    struct Plane {
        uint32_t *pixels = nullptr;
        uint32_t width = 0, height = 0;
        size_t stride = 0; // in pixels
        KXWindowId window = 0;
    };
    bool plane(drawable *pixmap, Plane &out);
    bool plane(KXWindowptr window, Plane &out);
    // Presents the part of the window from its back buffer, with whatever was drawn since the
    // last present; with redraw the stack draws the part into the buffer first.
    void paint(KXWindowId window, const KXRectangle &dirty, bool redraw);
    // The window takes the keyboard, unless a modal window has it: the one that had it loses
    // it, the window comes to the front.
    void activatewindow(KXWindowId window);
    // The window of the engine's under the screen point: first when it holds the point, else
    // the open stacks' windows front first; 0 for none.
    KXWindowId windowat(const KXPoint &where, KXWindowId first);
    // The pointer's window is looked up again at the last pointer position (the one under it
    // gets a move there; the one it was over loses it).
    void refocus(KXWindowId first);
    // True when a modal window other than this one is open: input to it is refused.
    bool blockedbymodal(KXWindowId window) const;
    // Pointer tracking at a screen position: which window and stack are under the mouse.
    void mfocus(const KXPlatformEvent *event, KXWindowId window, const KXPoint &where, const KXPoint &local,
                bool dispatch);
    // Reads the screen's facts from the backend and makes the displays of them.
    void readfacts();
    // A new pasteboard over the selection of that kind; an empty one when nobody owns it.
    KXPasteboard *selectionpasteboard(KXSelectionKind kind);
    // Offers the pasteboard as the selection of that kind (null gives it up); false when the
    // window system refused.
    bool publish(KXSelectionKind kind, KXPasteboard *pasteboard);

  public:
    // The lock-modifiers flag of the drag command.
    uint8_t lockmods;
    // Set when a modal or sheet stack closes: every wait in progress ends at its next turn (a
    // new wait clears it), so the dialog's opener goes on at once.
    bool modalclosed;

    // Over the backend without a display.
    KXUIDC();
    // Takes the backend over.
    explicit KXUIDC(KXBackend *backend);
    KXUIDC(const KXUIDC &) = delete;

    KXBackend *getbackend() const { return backend; }
    // Whether the window is one of the engine's, made by realizewindow and not destroyed.
    bool haswindow(KXWindowId window) const { return buffers.count(window) != 0; }
    static KXWindowId id(KXWindowptr window) { return KXWindowId(reinterpret_cast<uintptr_t>(window)); }
    static KXWindowptr windowptr(KXWindowId id) { return reinterpret_cast<KXWindowptr>(uintptr_t(id)); }

    // The standard colours (see above): what the root's pixel properties answer.
    const KXColor &getwhite() const { return white_pixel; }
    const KXColor &getblack() const { return black_pixel; }
    const KXColor &getbackground() const { return background_pixel; }
    // The colours a new drawing context answers as its black, white, grey and background: the
    // standard colours once the device has opened its display, else the contexts' defaults.
    KXContextColors contextcolors() const;
    KXUIDC &operator=(const KXUIDC &) = delete;
    virtual ~KXUIDC();

    // File, folder and colour choosers (1, 2): a desktop chooser program is on the PATH; the
    // primary selection (5) once open. None without a display.
    bool hasfeature(KXPlatformFeature feature);
    int textwidth(KXFontStruct *font, const char *text, uint16_t length, bool unicode);
    // Connects the backend: the screen's facts, the standard colours, the cursors and the input
    // method; false (getopenerror says why) when the window system refused. Without a display
    // there is nothing to open.
    bool open();
    // Closes every window of the engine's, the backdrop and the input method, and the connection.
    bool close(bool force);
    // Why the last open failed.
    const std::string &getopenerror() const { return openerror; }
    // Whether input can still come to the engine's windows while it waits: a user at a display
    // can always give some; a device without a user interface never, and one whose input is only
    // what was put in advance not once it is used up. The main loop then ends as when no window
    // is open.
    bool inputpossible();
    // The screen's answers, from the backend's facts (read when the device opens): its name,
    // size, depth and visual class, and the screens of the desktop; the name is empty, the size 1
    // by 1, the depth 0 and the class 1 until the device is open and without a display.
    const char *getdisplayname();
    // The built-in cursors: KXcursors filled with the window system's shapes by number, 1 to 28
    // the stacks' images of those ids where there are such.
    void resetcursors();
    void setcursor(KXWindowptr window, KXCursor *cursor);
    void grabpointer(KXWindowptr window);
    void ungrabpointer();
    uint16_t getwidth();
    uint16_t getheight();
    uint16_t getwidthmm();
    uint16_t getheightmm();
    // Polygons of up to 32767 points once open; 1 without a display.
    uint16_t getmaxpoints();
    uint16_t getvclass();
    uint16_t getdepth();
    // The screens of the desktop, in an array the device owns; 0 and null without screens.
    uint16_t getdisplays(const KXDisplay *&displays);
    // The screen on which rect mostly lies, or null when there is none.
    const KXDisplay *getnearestdisplay(const KXRectangle &rect);
    // Makes the window of the stack (its class and attributes from the stack's mode and
    // decorations) with the title given, in UTF-8; null without a user interface or when the
    // window system refused it.
    KXWindowptr realizewindow(KXStack *stack, const std::string &title);
    // Shows the window in its stack's mode; unless override, it takes the keyboard.
    void openwindow(KXWindowptr window, bool override);
    // Hides the window; the keyboard goes to the front-most other document or dialog.
    void closewindow(KXWindowptr window);
    void destroywindow(KXWindowptr &window);
    // Brings the window to the front, with the floating palettes still in front of it.
    void raisewindow(KXWindowptr window);
    void iconifywindow(KXWindowptr window);
    void uniconifywindow(KXWindowptr window);
    void setname(KXWindowptr window, const char *name);
    // Moves and sizes the window to the rectangle (screen coordinates of its content).
    void setwindowrect(KXWindowptr window, const KXRectangle &rect);
    // The sizes a user may give the window (maxima of 32767 mean none).
    void setwindowlimits(KXWindowptr window, uint16_t minwidth, uint16_t minheight, uint16_t maxwidth,
                         uint16_t maxheight);
    // The window's opacity, 0 to 255.
    void setwindowopacity(KXWindowptr window, uint8_t alpha);
    // The window's shape: one byte per pixel of width x height, non-zero where the window is;
    // an empty mask gives the whole rectangle back.
    void setwindowshape(KXWindowptr window, uint16_t width, uint16_t height,
                        const std::vector<uint8_t> &mask);
    // Presents what was drawn into the window's back buffer since the last present.
    void flush(KXWindowptr window);
    void beep();
    void setinputfocus(KXWindowptr window);
    void freepixmap(drawable *&pixmap);
    drawable *createpixmap(uint16_t width, uint16_t height, uint16_t depth, bool purgeable);
    bool lockpixmap(drawable *pixmap, void *&data, uint32_t &stride);
    drawable *createstipple(uint16_t width, uint16_t height, uint32_t *bits);
    // The window's content rectangle in screen coordinates, as the backend knows it; false for
    // none or a window the backend does not know. Without a display every window is 32 by 32.
    bool getwindowgeometry(KXWindowptr window, KXRectangle &rect);
    KXContext *createcontext(drawable *target, KXBitmap *alpha);
    KXContext *createcontext(drawable *target, bool alpha, bool transient);
    KXContext *creatememorycontext(uint16_t width, uint16_t height, bool alpha, bool transient);
    void freecontext(KXContext *context);
    // The window's retained pixels (not owned), for the visual effects to read and draw into;
    // false when the window has none (always, without a user interface). unlockwindow notes the
    // part that changed, to be presented at the next flush.
    bool lockwindow(KXWindowptr window, KXSurface &pixels);
    void unlockwindow(KXWindowptr window, const KXRectangle &changed);
    // Copies a part of the pixmap into the window's back buffer (presented at the window's next
    // flush). A window is drawn through a pixmap copied into it: contexts draw into pixmaps only.
    void copyarea(drawable *source, KXWindowptr dest, int16_t sx, int16_t sy, uint16_t width, uint16_t height,
                  int16_t dx, int16_t dy);
    // Notes a part of the back buffer as drawn, to be presented at the next flush.
    void invalidate(KXWindowptr window, const KXRectangle &rect);
    KXBitmap *createimage(uint16_t depth, uint16_t width, uint16_t height, bool clear, uint8_t value,
                          bool shared, bool forceZ);
    void destroyimage(KXBitmap *image);
    KXBitmap *copyimage(KXBitmap *source, bool invert);
    KXBitmap *getimage(drawable *pixmap, int16_t x, int16_t y, uint16_t width, uint16_t height, bool shared);
    // A cursor of the image's picture at width x height with the 1-based hot spot (a brush's
    // shape for the paint tools); null when none can be made. freecursor gives it back.
    KXCursor *createcursor(KXImage *image, KXImage *mask, uint16_t width, uint16_t height, int16_t xhot,
                           int16_t yhot, KXColor *colors, uint16_t ncolors);
    void freecursor(KXCursor *cursor);
    // A cursor made from the image (16 by 16 pixels, its hot spot scaled), which freecursor gives
    // back; null when the device shows no cursors.
    KXCursor *imagecursor(KXImage *image);
    // The backend's cursor of an image's pixels; the arrow when it has none.
    KXCursorShape makecursor(KXImage *image);
    // An image's pixels scaled to width by height (0: its own size) as 0xAARRGGBB, the alpha from
    // its alpha data or its mask (opaque without either); false when it has no pixels.
    static bool imagepixels(KXImage *image, uint16_t &width, uint16_t &height, std::vector<uint32_t> &argb);
    // The window's number (0 for none or a window that is not open); without a window system
    // every window is number 1.
    uint32_t dtouint4(KXWindowptr window);
    bool uint4towindow(uint32_t number, KXWindowptr &window);
    // The bell's loudness, pitch and duration (empty without a display).
    void getbeep(Properties which, KXExecPoint &ep);
    void setbeep(Properties which, int32_t value);
    // The window system's vendor (empty without a display).
    void getvendorstring(KXExecPoint &ep);
    uint16_t getpad();
    KXWindowptr getroot();
    // The screen's pixels as shown, into the image: of a rectangle of the screen, of a rectangle
    // of one of the engine's open windows (window coordinates, from its back buffer), or, with
    // neither, of an area the user drags out (a click: the window under it, or the whole screen).
    // Null for a window that is not one of the engine's open windows or an area off every source,
    // and always without a display.
    KXImage *snapshot(const KXRectangle &rect, uint32_t window, const char *displayname, KXImage *image);
    // The backdrop: a frameless window over the whole screen behind the stacks' windows, in the
    // backdrop's colour, tiled with its pattern, with the badge image on a forced backdrop. Shown
    // while either reason holds (forced, or the backdrop property); the stacks' windows are
    // raised over it, palettes over the rest.
    void enablebackdrop(bool forced);
    void disablebackdrop(bool forced);
    void configurebackdrop(const KXColor &color, drawable *pattern, KXImage *badge);
    KXWindowId getbackdrop() const { return backdropwindow; }
    // True colour on every device: the pixel is made of the components' high bytes (0xRRGGBB),
    // as the back buffers and the drawing contexts take it; querycolor is its inverse.
    void alloccolor(KXColor &color, bool flag);
    void querycolor(KXColor &color, bool flag);
    // Entry index of the screen's palette: entries 0 to 255 are the standard 256-colour palette,
    // allocated like any colour; another index only sets the pixel to the index.
    void getpaletteentry(uint16_t index, KXColor &color);
    KXColor *getaccentcolors();
    // Keeps a window's content on the screen: within the window bounding rect (documents and
    // palettes) or the nearest screen's work area (dialogs and sheets), leaving room for a title
    // bar and a margin when the window is titled. Menus, tooltips and drawers are left alone, and
    // everything until the device is open.
    void boundrect(KXRectangle &rect, bool titled, Window_mode mode);
    // True when the script must stop: the abort flag, or Command-period (or Escape) waiting at the
    // window system while interrupts are allowed (else only the interrupt is noted); the window
    // system is looked at twice a second at most. Sockets are served meanwhile.
    bool abortkey();
    // Waits until the window system has done what it was asked (a raise, say).
    void waitconfigure(KXWindowptr window);
    void querymouse(int16_t &x, int16_t &y);
    uint16_t querymods();
    void setmouse(int16_t x, int16_t y);
    bool getmouse(uint16_t button, bool &abort);
    bool getmouseclick(uint16_t button, bool &abort);
    // Queues the message (a new[] name the entry takes over, with the parameter list) for the
    // absolute due time on the engine's event loop; the new id goes into the result as "%u".
    void addmessage(KXObject *object, char *message, double time, KXParameter *params);
    // Queues the message (a new[] name taken over) due now on the event loop, with up to two text
    // parameters (new[] texts taken over, or null).
    void delaymessage(KXObject *object, char *message, char *param1 = nullptr, char *param2 = nullptr);
    // The event wait: forwards to the engine's event loop; true when it ended because quitting was
    // requested or the device reported an abort.
    bool wait(double duration, bool dispatch, bool anyevent);
    // One turn of input: the event loop hands the device the seconds it may sleep; the device
    // waits for its input (and the sockets and processes), delivers it when dispatching, else
    // holds it back. True when something was handled; abort when the user asked to abort a
    // script. Without a user interface only the sockets and processes are waited on.
    bool handle(double sleep, bool dispatch, bool anyevent, bool &abort);
    // Drops the events of a kind of flushEvents' names (0 all, mouseDown, mouseUp, keyDown, keyUp,
    // autoKey, disk, activate, highLevel, system), the window system's being held back first.
    void flushevents(uint8_t kind);
    // There is no system menu bar: the menu-bar group's buttons stay in the stack's window, and
    // with a display the menu bar's model (numbered menus, submenus, accelerators) is rebuilt
    // from the group; without one the buttons only make sure their menus exist.
    void updatemenubar(bool force);
    // A choice of item (1-based) in a menu of the model.
    void domenu(uint16_t id, uint16_t item);
    KXMenubarModel *getmenubar() const { return menumodel.get(); }
    // Whether the last press was the third of a triple click.
    bool istripleclick() const { return tripleclick; }
    // The keys held down, as key symbols separated by commas (empty without a display).
    void getkeysdown(KXExecPoint &ep);
    // The input method: the keyboard's charset is that of the language it composes for (0
    // without one); setting it picks the keyboard layout of that charset where there is one.
    uint8_t getkeyboardcharset();
    void setkeyboardcharset(uint8_t charset);
    uint8_t fontnametocharset(const char *fontname);
    // The input method forgets the composition it was making for the window.
    void clearIME(KXWindowptr window);
    // The input method serves the window of the field with the focus (open once the device is).
    void openIME();
    void activateIME(bool activate);
    void closeIME();
    // The windows' icon: the image of that id, 128 by 128 (0 or no such image: none).
    void seticon(uint32_t iconid);
    // The picture of one window while it is minimised: the image drawn 128 by 128.
    void setwindowicon(KXWindowptr window, KXImage *image);
    // The dock menu is a model only: there is no dock to show it (see KXDockMenuModel).
    void seticonmenu(const char *menu);
    KXDockMenuModel *getdockmenu() const { return dockmenu.get(); }
    // The stacks' windows go over the backdrop, made for the purpose when raiseWindows is set.
    void enactraisewindows();
    // The primary selection and the clipboard are the window system's selections: what the
    // engine publishes is offered to other programs under their target names, and what another
    // program offers is read as a pasteboard (getselection and getclipboard give a new reference;
    // an empty pasteboard when nobody owns the selection). Without a display, and until the
    // device is open, the clipboard is kept inside the process (the engine always owns it; an
    // empty pasteboard until something is published) and there is no primary selection.
    bool ownsselection();
    bool setselection(KXPasteboard *pasteboard);
    KXPasteboard *getselection();
    // At exit: what the engine offers as the clipboard goes to a clipboard manager, if one runs.
    void flushclipboard();
    bool ownsclipboard();
    bool setclipboard(KXPasteboard *pasteboard);
    KXPasteboard *getclipboard();
    // The engine's own drag of the pasteboard, the image (if any) under the pointer at minus the
    // offset from it: the backend runs it; over the engine's windows the dispatcher's drag entry
    // points answer. The action the receiver took (move, link, else copy), or none when cancelled,
    // refused, nothing is offered, without a display or until the device is open.
    KXDragAction dodragdrop(KXPasteboard *pasteboard, KXDragAction allowed, KXImage *image,
                            const KXPoint *offset);
    KXScriptEnvironment *createscriptenvironment(const char *language);

    // ---- colours (colors.cpp) ----
    // One colour: a name, a "#" form, red,green,blue or a palette index (KXU_parsecolor).
    bool parsecolor(const KXString &text, KXColor &color, char *&name);
    // Up to count colours, one per line (KXU_parsecolors).
    bool parsecolors(const KXString &text, KXColor *colors, char **names, uint16_t count);
    // The name and "#" forms alone.
    bool lookupcolor(const KXString &text, KXColor &color);
    // The colorNames text: every name of the colour-name table, one per line.
    void getcolornames(KXExecPoint &ep);
    // The colors property: the private colour table of a colour-mapped screen, else "fixed".
    void getcolors(KXExecPoint &ep);
    // Sets the private colour table; false on a screen that is not colour-mapped or for text
    // that is not a colour list.
    bool setcolors(const KXString &text);
    // The colour of the pixel at x, y of the window into color; without color it becomes the
    // pen colour, or the brush colour while the command key is down.
    void dropper(KXWindowptr window, int16_t x, int16_t y, KXColor *color);

    // ---- rasters (uidcraster.cpp, over the drawing layer's raster functions) ----
    uint32_t getpixel(KXBitmap *image, int16_t x, int16_t y);
    void setpixel(KXBitmap *image, int16_t x, int16_t y, uint32_t value);
    // Fills dest (made at the wanted size, with the source's bits per pixel) from source,
    // nearest neighbour.
    void scaleimage(KXBitmap *source, KXBitmap *dest);
    // One row of sw pixels (units of 8, 16 or 32 bits; bits from the most significant) into dw.
    void scaleline1(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw);
    void scaleline8(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw);
    void scaleline16(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw);
    void scaleline32(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw);

    // ---- other plain operations ----
    // Applies a geometry [=][width][x height][{+|-}x[{+|-}y]] to rect; false when the text is
    // not one (rect may then be partly updated).
    bool position(const char *geometry, KXRectangle &rect);
    void getfixed(uint16_t &rs, uint16_t &gs, uint16_t &bs, uint16_t &rw, uint16_t &gw, uint16_t &bw);
    const char *getbeepsound();
    bool setbeepsound(const char *sound);

    // ---- entry points that do nothing on every device ----
    // The engine draws into its own 32-bit buffers and keeps no status line, colour cells,
    // private colour table, system menu bar or task bar; the window system's round trips are
    // made by the device where it needs them (flush, waitconfigure).
    void setstatus(const char *) {}
    void sync(KXWindowptr) {}
    void checklock() {}
    void freecolor(KXColor &) {}
    void rawquerycolors(KXColor *, uint16_t) {}
    void rawstorecolors() {}
    void hidemenu() {}
    void showmenu() {}
    void hidetaskbar() {}
    void showtaskbar() {}
    void waitfocus() {}
    // Exposures are served with the other events at every turn of input.
    void expose() {}
    void waitreparent(KXWindowptr) {}
    void unlockpixmap(drawable *, void *, uint32_t) {}
    void putimage(drawable *, KXBitmap *, int16_t, int16_t, int16_t, int16_t, uint16_t, uint16_t) {}
};

// The window class (the window manager's numbering: 3 modal, 4 movable modal, 5 floating,
// 6 document, 8 utility, 11 sheet, 13 plain, 20 drawer) and attributes of a stack's window.
void KXU_windowstyle(KXStack *stack, uint8_t &wclass, uint32_t &attributes);
// The key symbol of a key event from its character code, virtual key code and the modifiers;
// release forms skip the command-shift rule.
uint32_t KXU_keysymbol(uint8_t character, uint8_t keycode, uint16_t modifiers, bool press);

// Makes a colour picked by the dropper the brush colour (brush true) or the pen colour, releasing
// the old one (defined with the painting settings, engine/objects/paintcolor.cpp).
void KXO_setpaintcolor(bool brush, const KXColor &color);

// The screen device, never null: the run's device, else the idle device without a user
// interface (KXU_idledevice, startup.h).
extern KXUIDC *KXscreen;

// The built-in cursors by number, which a screen device with windows fills (resetcursors): 0 no
// cursor, 1 to 28 the engine's cursor ids, 29 the arrow. Null slots without one.
const int KX_NCURSORS = 30;
extern KXCursor *KXcursors[KX_NCURSORS];
// The cursor of browsing that a script chose (the defaultCursor), or null.
extern KXCursor *KXdefaultcursor;
