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

    // Why the last open failed.
    const std::string &getopenerror() const { return openerror; }

    // The retained back buffer of a window (null when it has none): 0xAARRGGBB, width * height.
    const std::vector<uint32_t> *backbuffer(KXWindowptr window, uint16_t &width, uint16_t &height) const;
    KXWindowptr getactivewindow() const { return windowptr(activewindow); }
    KXWindowptr getmousewindow() const { return windowptr(mousewindow); }

    bool open() override;
    bool close(bool force) override;
    const char *getdisplayname() override;
    uint16_t getwidth() override;
    uint16_t getheight() override;
    uint16_t getdepth() override;
    // A true-colour visual of 32-bit pixels; polygons of up to 32767 points.
    uint16_t getvclass() override;
    uint16_t getdisplays(const KXDisplay *&displays) override;
    void getvendorstring(KXExecPoint &ep) override;
    KXWindowptr realizewindow(KXStack *stack) override;
    bool getwindowgeometry(KXWindowptr window, KXRectangle &rect) override;
    // The back buffer's pixels for the visual effects.
    // The built-in cursors: KXcursors filled with the window system's shapes by number.
    void resetcursors() override;
    // A cursor of the image's picture at width x height with the 1-based hot spot (a brush's
    // shape for the paint tools); null when none can be made. freecursor gives it back.
    KXCursor *createcursor(KXImage *image, KXImage *mask, uint16_t width, uint16_t height, int16_t xhot,
                           int16_t yhot, KXColor *colors, uint16_t ncolors) override;
    KXCursor *imagecursor(KXImage *image) override;
    bool istripleclick() override;
    void flushevents(uint8_t kind) override;
    void getkeysdown(KXExecPoint &ep) override;
    // The input method serves the window of the field with the focus.
    void openIME();
    void activateIME(bool activate) override;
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
    // True when the script must stop: the abort flag, or Command-period (or Escape) waiting at the
    // window system while interrupts are allowed (else only the interrupt is noted); the window
    // system is looked at twice a second at most.
    bool abortkey() override;
    bool handle(double sleep, bool dispatch, bool anyevent, bool &abort) override;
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
    std::unique_ptr<KXMenubarModel> menumodel;
    std::unique_ptr<KXDockMenuModel> dockmenu;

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
    // The area the user drags out on the screen for a snapshot; false when none was chosen.
    bool selectarea(KXRectangle &area, KXWindowId &window);
    // A release owed for the press held is delivered (a menu of the window system took it).
    void clearmdown(uint16_t which);
    // Another program became active: presses and menus end, the keyboard focus goes, "suspend"
    // is sent; true when an open menu was cancelled. resume: "resume" and the focus comes back.
    bool suspend();
    void resume();
};
