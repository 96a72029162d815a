// KXWindowDevice: the windowed screen device, the device logic written once over a narrow
// backend (backend.h): windows of stacks with their class and attributes, a retained 32-bit back
// buffer per window that presents are made from, the screen's facts, the pointer and keyboard,
// click counting, held-back events, the modal rules and activation, and the turn of input the
// event loop asks for. main makes it over the backend it chose and hands it to start-up, which
// opens it when the run has a user interface.
#pragma once

#include "backend.h"
#include "uidc.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KXImage;
class KXMenubarModel;
class KXDockMenuModel;
class KXStack;

// The window class (the window manager's numbering: 3 modal, 4 movable modal, 5 floating,
// 6 document, 8 utility, 11 sheet, 13 plain, 20 drawer) and attributes of a stack's window.
void KXU_windowstyle(KXStack *stack, uint8_t &wclass, uint32_t &attributes);
// The key symbol of a key event from its character code, virtual key code and the modifiers;
// release forms skip the command-shift rule.
uint32_t KXU_keysymbol(uint8_t character, uint8_t keycode, uint16_t modifiers, bool press);

class KXWindowDevice : public KXUIDC
{
  public:
    // Takes the backend over.
    explicit KXWindowDevice(KXBackend *backend);
    ~KXWindowDevice() override;

    KXBackend *getbackend() const { return backend; }
    // Why the last open failed.
    const std::string &getopenerror() const { return openerror; }

    static KXWindowId id(KXWindowptr window) { return KXWindowId(reinterpret_cast<uintptr_t>(window)); }
    static KXWindowptr windowptr(KXWindowId id) { return reinterpret_cast<KXWindowptr>(uintptr_t(id)); }

    // The retained back buffer of a window (null when it has none): 0xAARRGGBB, width * height.
    const std::vector<uint32_t> *backbuffer(KXWindowptr window, uint16_t &width, uint16_t &height) const;
    KXWindowptr getactivewindow() const { return windowptr(activewindow); }
    KXWindowptr getmousewindow() const { return windowptr(mousewindow); }

    bool open() override;
    bool inputpossible() override;
    bool close(bool force) override;
    const char *getdisplayname() override;
    uint16_t getwidth() override;
    uint16_t getheight() override;
    uint16_t getwidthmm() override;
    uint16_t getheightmm() override;
    uint16_t getdepth() override;
    // A true-colour visual of 32-bit pixels; polygons of up to 32767 points.
    uint16_t getvclass() override;
    uint16_t getmaxpoints() override;
    // Keeps a window's content on the screen: within the window bounding rect (documents and
    // palettes) or the nearest screen's work area (dialogs and sheets), leaving room for a title
    // bar and a margin when the window is titled. Menus, tooltips and drawers are left alone.
    void boundrect(KXRectangle &rect, bool titled, Window_mode mode) override;
    uint16_t getdisplays(const KXDisplay *&displays) override;
    void getvendorstring(KXExecPoint &ep) override;
    KXWindowptr realizewindow(KXStack *stack) override;
    bool getwindowgeometry(KXWindowptr window, KXRectangle &rect) override;
    void openwindow(KXWindowptr window, bool override) override;
    void closewindow(KXWindowptr window) override;
    void destroywindow(KXWindowptr &window) override;
    void raisewindow(KXWindowptr window) override;
    void iconifywindow(KXWindowptr window) override;
    void uniconifywindow(KXWindowptr window) override;
    void setname(KXWindowptr window, const char *name) override;
    void setwindowrect(KXWindowptr window, const KXRectangle &rect) override;
    void setwindowlimits(KXWindowptr window, uint16_t minwidth, uint16_t minheight, uint16_t maxwidth,
                         uint16_t maxheight) override;
    void setwindowopacity(KXWindowptr window, uint8_t alpha) override;
    void setwindowshape(KXWindowptr window, uint16_t width, uint16_t height,
                        const std::vector<uint8_t> &mask) override;
    // Copies from a pixmap into a window's back buffer, presented at the window's next flush. A
    // window is drawn through a pixmap copied into it: contexts draw into pixmaps only.
    void copyarea(drawable *source, KXWindowptr dest, int16_t sx, int16_t sy, uint16_t width, uint16_t height,
                  int16_t dx, int16_t dy) override;
    // Presents what was drawn into the window's back buffer since the last present.
    void flush(KXWindowptr window) override;
    // Notes a part of the back buffer as drawn, to be presented at the next flush.
    void invalidate(KXWindowptr window, const KXRectangle &rect);
    // The back buffer's pixels for the visual effects.
    bool lockwindow(KXWindowptr window, KXSurface &pixels) override;
    void unlockwindow(KXWindowptr window, const KXRectangle &changed) override;
    // The built-in cursors: KXcursors filled with the window system's shapes by number.
    void resetcursors() override;
    void setcursor(KXWindowptr window, KXCursor *cursor) override;
    // A cursor of the image's picture at width x height with the 1-based hot spot (a brush's
    // shape for the paint tools); null when none can be made. freecursor gives it back.
    KXCursor *createcursor(KXImage *image, KXImage *mask, uint16_t width, uint16_t height, int16_t xhot,
                           int16_t yhot, KXColor *colors, uint16_t ncolors) override;
    void freecursor(KXCursor *cursor) override;
    KXCursor *imagecursor(KXImage *image) override;
    void grabpointer(KXWindowptr window) override;
    void ungrabpointer() override;
    void setinputfocus(KXWindowptr window) override;
    void beep() override;
    void getbeep(Properties which, KXExecPoint &ep) override;
    void setbeep(Properties which, int32_t value) override;
    void querymouse(int16_t &x, int16_t &y) override;
    uint16_t querymods() override;
    void setmouse(int16_t x, int16_t y) override;
    bool getmouse(uint16_t button, bool &abort) override;
    bool getmouseclick(uint16_t button, bool &abort) override;
    bool istripleclick() override;
    void flushevents(uint8_t kind) override;
    void getkeysdown(KXExecPoint &ep) override;
    // The input method: the keyboard's charset is that of the language it composes for (0
    // without one); it serves the window of the field with the focus; a composition fixed by
    // the engine is forgotten by it.
    uint8_t getkeyboardcharset() override;
    void setkeyboardcharset(uint8_t charset) override;
    void openIME();
    void activateIME(bool activate) override;
    void clearIME(KXWindowptr window) override;
    void closeIME();
    // The backdrop: a frameless window over the whole screen behind the stacks' windows, in the
    // backdrop's colour, tiled with its pattern, with the badge image on a forced backdrop. Shown
    // while either reason holds (forced, or the backdrop property); the stacks' windows are
    // raised over it, palettes over the rest.
    void enablebackdrop(bool forced) override;
    void disablebackdrop(bool forced) override;
    void configurebackdrop(const KXColor &color, drawable *pattern, KXImage *badge) override;
    void enactraisewindows() override;
    KXWindowId getbackdrop() const { return backdropwindow; }
    // The windows' icon: the image of that id, 128 by 128 (0 or no such image: none).
    void seticon(uint32_t iconid) override;
    void setwindowicon(KXWindowptr window, KXImage *image) override;
    // Waits until the window system has done what it was asked (a raise, say).
    void waitconfigure(KXWindowptr window) override;
    // The dock menu is a model only: there is no dock to show it (see KXDockMenuModel).
    void seticonmenu(const char *menu) override;
    KXDockMenuModel *getdockmenu() const { return dockmenu.get(); }
    // An image's pixels scaled to width by height (0: its own size) as 0xAARRGGBB, the alpha from
    // its alpha data or its mask (opaque without either); false when it has no pixels.
    static bool imagepixels(KXImage *image, uint16_t &width, uint16_t &height, std::vector<uint32_t> &argb);
    // The backend's cursor of an image's pixels; the arrow when it has none.
    KXCursorShape makecursor(KXImage *image);
    // The screen's pixels as shown: of a rectangle of the screen, of a rectangle of one of the
    // engine's open windows (window coordinates, from its back buffer), or, with neither, of an
    // area the user drags out (a click: the window under it, or the whole screen). Null for a
    // window that is not one of the engine's open windows or an area off every source.
    KXImage *snapshot(const KXRectangle &rect, uint32_t window, const char *displayname,
                      KXImage *image) override;
    // A window's number (the backend's), 0 for none or a window that is not open.
    uint32_t dtouint4(KXWindowptr window) override;
    // True when the script must stop: the abort flag, or Command-period (or Escape) waiting at the
    // window system while interrupts are allowed (else only the interrupt is noted); the window
    // system is looked at twice a second at most.
    bool abortkey() override;
    bool handle(double sleep, bool dispatch, bool anyevent, bool &abort) override;
    // File, folder and colour choosers (1, 2): a desktop chooser program is on the PATH; the
    // primary selection (5) once open.
    bool hasfeature(KXPlatformFeature feature) override;
    // There is no system menu bar: the menu-bar group's buttons stay in the stack's window, and
    // the menu bar's model (numbered menus, submenus, accelerators) is rebuilt from the group.
    void updatemenubar(bool force) override;
    // A choice of item (1-based) in a menu of the model.
    void domenu(uint16_t id, uint16_t item);
    KXMenubarModel *getmenubar() const { return menumodel.get(); }

    // The clipboard and the primary selection are the window system's selections: what the
    // engine publishes is offered to other programs under their target names, and what another
    // program offers is read as a pasteboard. Until the device is open they stay inside the
    // process, as without a user interface.
    bool ownsselection() override;
    bool setselection(KXPasteboard *pasteboard) override;
    KXPasteboard *getselection() override;
    void flushclipboard() override;
    bool ownsclipboard() override;
    bool setclipboard(KXPasteboard *pasteboard) override;
    KXPasteboard *getclipboard() override;
    // The engine's own drag of the pasteboard: the backend runs it; over the engine's windows
    // the dispatcher's drag entry points answer. The action the receiver took (move, link, else
    // copy), or none when cancelled or refused.
    KXDragAction dodragdrop(KXPasteboard *pasteboard, KXDragAction allowed, KXImage *image,
                            const KXPoint *offset) override;

  protected:
    KXBackend *backend;
    // False over the backend without a display: the device then gives the answers of a run
    // without a user interface (the base device's) wherever a closed device with a display would
    // answer otherwise.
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
    std::unique_ptr<KXMenubarModel> menumodel;
    std::unique_ptr<KXDockMenuModel> dockmenu;

    // Event-loop state (see dispatchevent).
    std::deque<KXPlatformEvent> pendingevents; // held back while waiting without dispatching
    bool buttonheld;
    bool doubleclick;
    bool tripleclick;
    bool dragstarted;
    bool grabbed;
    KXWindowId activewindow;
    KXWindowId lastactivewindow; // the active window when this program was suspended
    KXWindowId mousewindow;
    uint16_t mbutton;
    KXPoint lastmousepoint;
    uint32_t lastmousetick;
    bool havelastup;
    KXPoint pointer;
    double abortlook = 0;     // when abortkey looks at the window system again (KXS_time)
    double lastmousepoll = 0; // when getmouse last asked for the buttons (KXS_time)

    // Reads the screens' facts and makes the displays of them; the window bounding rect becomes the
    // first screen's work area when opening, or when it was that area before.
    void readscreen(bool opening);
    // The screens changed: read again, "desktopChanged" when the displays differ, the backdrop
    // fitted to the new screen.
    void screenchanged();
    // Delivers one event; true when it was handled.
    virtual bool dispatchevent(const KXPlatformEvent &event, bool dispatch, bool &abort);
    // A drag from another program over a window: entering, moving, leaving, dropped.
    bool dragevent(const KXPlatformEvent &event);
    // The input method's text changed: its confirmed part goes into the active field, the rest
    // stands there as the composition.
    void compose(const KXPlatformEvent &event);
    bool imeopen = false;
    // The backdrop (see enablebackdrop): its two reasons, its window and pixels, its look.
    bool backdropforced = false, backdropon = false;
    KXWindowId backdropwindow = 0;
    std::vector<uint32_t> backdroppixels;
    KXColor backdropcolour = {0, 0, 0, 0, 0};
    drawable *backdroppattern = nullptr;
    KXImage *backdropbadge = nullptr;
    bool backdroppress = false; // a press on the backdrop owes its release
    // A press or release on the backdrop: the stacks go back over it, and the scripts hear of
    // the click while the backdrop property shows it.
    bool backdropevent(const KXPlatformEvent &event, bool dispatch);
    bool initialisebackdrop();
    void finalisebackdrop();
    // Draws the whole backdrop and presents it.
    void updatebackdrop();
    // The stacks' windows over the backdrop: documents, then palettes, each raised in turn.
    void restack();
    // The modifiers a drag reports, in force for the length of a dispatcher call.
    uint16_t swapmods(uint16_t modifiers);
    // Pointer tracking at a screen position: which window and stack are under the mouse.
    void mfocus(const KXPlatformEvent *event, KXWindowId window, const KXPoint &where, const KXPoint &local,
                bool dispatch);
    // Presents the part of the window from its back buffer, with whatever was drawn since the
    // last present; with redraw the stack draws the part into the buffer first.
    void paint(KXWindowId window, const KXRectangle &dirty, bool redraw);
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
    // The area the user drags out on the screen for a snapshot; false when none was chosen.
    bool selectarea(KXRectangle &area, KXWindowId &window);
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
    void setmods(uint16_t modifiers);
    // A release owed for the press held is delivered (a menu of the window system took it).
    void clearmdown(uint16_t which);
    // Another program became active: presses and menus end, the keyboard focus goes, "suspend"
    // is sent; true when an open menu was cancelled. resume: "resume" and the focus comes back.
    bool suspend();
    void resume();
};
