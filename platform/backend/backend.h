// KXBackend: the narrow interface between the windowed screen device (device.h) and a window
// system, in the engine's own vocabulary. A backend makes and shows windows, presents a 32-bit
// surface the engine drew into a window, reports input as event records, keeps the selections
// and the clipboard as text, sets cursors, sounds the bell, answers the screen's facts, and
// waits on its own connection together with the engine's file descriptors. The device logic
// (click counting, focus, modal rules, key symbols ...) lives above it, written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry.h"

// A window's backing store holds at most this many pixels (128 MB, a whole 7680 x 4320 screen):
// a larger window keeps its width and as many of its top rows as fit, and the rows below them
// are not drawn. No stack rectangle, and no size another program gives the window, makes the
// engine allocate gigabytes for it.
constexpr size_t KX_MAX_BACKING_PIXELS = size_t(1) << 25;

// The rows of a window of that size its backing store keeps.
inline uint16_t KX_backingheight(uint16_t width, uint16_t height)
{
    size_t most = width == 0 ? height : KX_MAX_BACKING_PIXELS / width;
    return most < height ? uint16_t(most) : height;
}

// A window of the backend: a number the backend hands out, never 0.
typedef uint32_t KXWindowId;

// Event kinds, after the system event record's numbering; kinds from 100 on are the window
// system's own notices about windows.
enum KXEventKind : uint16_t {
    KXEV_NULL = 0,
    KXEV_MOUSE_DOWN = 1,
    KXEV_MOUSE_UP = 2,
    KXEV_KEY_DOWN = 3,
    KXEV_KEY_UP = 4,
    KXEV_AUTO_KEY = 5,
    KXEV_UPDATE = 6,      // part of a window must be presented again (rect)
    KXEV_ACTIVATE = 8,    // the window gained (message 1) or lost (message 0) the keyboard focus
    KXEV_OS = 15,         // message 0xFA000000: the pointer moved; 0x01000000 | 1: resume, 0: suspend
    KXEV_CLOSE = 100,     // the user asked to close the window
    KXEV_CONFIGURE = 101, // the window moved or changed size (rect, in screen coordinates)
    KXEV_ICONIFY = 102,   // the window was iconified (message 1) or shown again (message 0)
    KXEV_ENTER = 103,     // the pointer entered the window
    KXEV_LEAVE = 104,     // the pointer left the window
    KXEV_WHEEL = 105,     // wheel: message 0 up, 1 down, 2 left, 3 right
    KXEV_GONE = 106,      // the window system's connection broke: the engine must end
    // The input method's text for the window changed: text is the whole input (UTF-8), fixed
    // the number of its leading characters that are confirmed (-1: all of it), caret the
    // character offset of the composition cursor (-1: none) and convertfrom to convertto the
    // characters being converted (equal: none). A confirmed text alone is the input method
    // committing it; an empty text with nothing confirmed ends the composition.
    KXEV_COMPOSE = 107,
    // The screens changed (their number, sizes or work areas): their facts are to be read again.
    KXEV_SCREEN = 108,
    // A drag from another program over a window: entering (its data is then readable through
    // dragtargets and dragdata), moving (local: the position), leaving, dropped. Every move and
    // the drop want an answer (dragstatus, dragfinished).
    KXEV_DRAG_ENTER = 110,
    KXEV_DRAG_MOVE = 111,
    KXEV_DRAG_LEAVE = 112,
    KXEV_DRAG_DROP = 113,
};

// Engine modifier bits, which a backend reports directly.
enum : uint16_t {
    KXMOD_SHIFT = 1,
    KXMOD_COMMAND = 2,
    KXMOD_OPTION = 4,
    KXMOD_CONTROL = 8,
    KXMOD_CAPSLOCK = 0x80,
};

// One input event. Positions are in screen coordinates (where) and in the window's (local).
struct KXPlatformEvent {
    uint16_t what = KXEV_NULL;
    uint32_t message = 0; // key events: the character code (bits 0-7) and virtual key code (8-15)
    uint32_t when = 0;    // milliseconds of the backend's clock
    KXPoint where = {0, 0};
    KXPoint local = {0, 0};
    uint16_t modifiers = 0; // engine modifier bits
    uint16_t button = 0;    // mouse buttons: 1 left, 2 middle, 3 right
    KXWindowId window = 0;
    KXRectangle rect = {0, 0, 0, 0}; // update and configure events
    std::string text;                // key events: the text typed, in the native character set
    int32_t fixed = 0;               // compose events (above)
    int32_t caret = -1;
    uint16_t convertfrom = 0, convertto = 0;
};

// What a window is made as: the window class and attributes of its stack's mode and decorations
// (the window manager's numbering: classes 3 modal, 4 movable modal, 5 floating, 6 document,
// 8 utility, 11 sheet, 20 drawer; attributes 0x1 close box, 0x6 zoom, 0x8 collapse box,
// 0x10 resizable, 0x100 metal, 0x200000 no shadow), whether it has no frame at all, and the
// stack's mode.
struct KXWindowDesc {
    KXRectangle rect = {0, 0, 0, 0}; // content rectangle in screen coordinates
    uint8_t wclass = 6;
    uint32_t attributes = 0;
    bool borderless = false;
    uint8_t mode = 1;
    bool modal = false;
    KXWindowId parent = 0; // transient for this window (0: none)
    std::string title;     // UTF-8
    uint16_t minwidth = 0, minheight = 0, maxwidth = 32767, maxheight = 32767;
    uint8_t opacity = 255;   // 0 transparent to 255 opaque
    bool fullscreen = false; // covers its screen without a frame
};

// One screen of the desktop.
struct KXScreenFacts {
    uint16_t width = 0, height = 0;     // pixels of the whole desktop
    uint16_t widthmm = 0, heightmm = 0; // its size in millimetres
    // The pixels of the engine's windows: 32 bits deep, of a visual class of the window system's
    // numbering (0 StaticGray to 5 DirectColor), whatever the root window's own depth, since every
    // window is presented from a 32-bit surface.
    uint16_t depth = 32;
    uint16_t vclass = 5;
    std::string name; // the display's name
    std::string vendor;
    std::vector<KXRectangle> viewports; // each screen's rectangle
    std::vector<KXRectangle> workareas; // the part of each available for windows
};

// Cursor shapes a backend knows by number, and made ones (makecursor's numbers, from
// KXCS_MADE on).
enum KXCursorShape : uint8_t {
    KXCS_ARROW = 0,
    KXCS_IBEAM = 1,
    KXCS_CROSS = 2,
    KXCS_WATCH = 3,
    KXCS_HAND = 4,
    KXCS_NONE = 5,
    KXCS_MADE = 16,
};

// Where data goes and comes from: the primary selection or the clipboard.
enum KXSelectionKind : uint8_t { KXSEL_PRIMARY = 0, KXSEL_CLIPBOARD = 1 };

// Data the engine offers to other programs, as a selection or in a drag, under the window
// system's target names ("UTF8_STRING", "text/html", "image/png", "text/uri-list" ...): the names
// in order of preference, and the bytes of one, made when a receiver first asks for it.
class KXOffer
{
  public:
    virtual ~KXOffer() = default;
    virtual const std::vector<std::string> &targets() = 0;
    // False when the target is not offered or its bytes cannot be made.
    virtual bool convert(const std::string &target, std::string &bytes) = 0;
};

// The engine's transfer data: a reference-counted source of data under the engine's transfer
// types (the object model's transferdata.h), which a backend with a display converts to and from
// the window system's target names (platform/transfer.h).
class KXPasteboard;

// Reads the bytes of one target another program offers; false when they cannot be had.
typedef std::function<bool(const std::string &target, std::string &bytes)> KXTargetReader;

// Drag actions, as the engine numbers them.
enum : uint32_t { KXDRAG_NONE = 0, KXDRAG_MOVE = 1, KXDRAG_COPY = 2, KXDRAG_LINK = 4 };

// The engine's side of its own outgoing drag while the pointer is over one of its own windows:
// the backend reports the pointer there and the drop, and the engine answers with its action.
class KXDragTracker
{
  public:
    virtual ~KXDragTracker() = default;
    // The drag came over the window at local, with the modifiers; the action it would take.
    virtual uint32_t over(KXWindowId window, const KXPoint &local, uint16_t modifiers) = 0;
    virtual void leave(KXWindowId window) = 0;
    // Dropped on the window: the action taken.
    virtual uint32_t drop(KXWindowId window) = 0;
};

class KXBackend
{
  public:
    virtual ~KXBackend() = default;

    // Whether there is a display at all: false only for the backend of a run without a user
    // interface, over which the device gives the answers of a machine without a screen.
    virtual bool hasdisplay() { return true; }
    // Connects to the window system; false (with the reason in error) when it cannot.
    virtual bool open(std::string &error) = 0;
    virtual void close() = 0;
    virtual void screen(KXScreenFacts &facts) = 0;

    // ---- windows ----
    virtual KXWindowId createwindow(const KXWindowDesc &desc) = 0;
    virtual void destroywindow(KXWindowId window) = 0;
    virtual void showwindow(KXWindowId window, bool show) = 0;
    virtual void raisewindow(KXWindowId window) = 0;
    virtual void iconifywindow(KXWindowId window, bool iconic) = 0;
    virtual void settitle(KXWindowId window, const std::string &utf8) = 0;
    virtual void setgeometry(KXWindowId window, const KXRectangle &rect) = 0;
    // The content rectangle in screen coordinates; false for a window the backend doesn't know.
    virtual bool getgeometry(KXWindowId window, KXRectangle &rect) = 0;
    virtual void setlimits(KXWindowId window, uint16_t minw, uint16_t minh, uint16_t maxw, uint16_t maxh) = 0;
    // A shape: one byte per pixel, non-zero where the window is (empty: the whole rectangle).
    virtual void setshape(KXWindowId window, uint16_t width, uint16_t height,
                          const std::vector<uint8_t> &mask) = 0;
    virtual void setfullscreen(KXWindowId window, bool full) = 0;
    // The window's opacity: 0 transparent to 255 opaque.
    virtual void setopacity(KXWindowId window, uint8_t alpha) = 0;
    virtual void setfocus(KXWindowId window) = 0;
    // Copies the rectangle dirty of a 32-bit (0xAARRGGBB) surface into the window.
    virtual void present(KXWindowId window, const uint32_t *pixels, uint32_t stride, uint16_t width,
                         uint16_t height, const KXRectangle &dirty) = 0;

    // ---- input ----
    // The next event waiting, without blocking; false when there is none.
    virtual bool nextevent(KXPlatformEvent &event) = 0;
    // The descriptor to wait on for the backend's events, or -1 (then nothing arrives while
    // waiting).
    virtual int eventfd() = 0;
    // Whether events can still come: a window system's user can always send some; a backend
    // fed only with events posted in advance cannot once none is left.
    virtual bool moreevents() { return true; }
    // The pointer in screen coordinates, the buttons held (bit 0 left, 1 middle, 2 right) and
    // the modifiers.
    virtual void querypointer(KXPoint &where, uint16_t &buttons, uint16_t &modifiers) = 0;
    virtual void warppointer(const KXPoint &where) = 0;
    virtual void grabpointer(KXWindowId window) = 0;
    virtual void ungrabpointer() = 0;
    // The virtual key codes held down.
    virtual void keysdown(std::vector<uint8_t> &codes) = 0;
    // Whether the user asked a running script to stop: a press of Command-period (Control and
    // the period key) or of Escape waiting among the events. That press is taken; every other
    // event stays where it is.
    virtual bool cancelkey() { return false; }

    // ---- the input method ----
    // The input method serves the window (0: none) while a field there takes text; inlinetext:
    // what it composes is reported as compose events and shown in the field, else the input
    // method shows it in a window of its own.
    virtual void setinput(KXWindowId window, bool inlinetext) = 0;
    // The composition ends where it stands: the input method forgets what it was composing.
    virtual void resetinput(KXWindowId window) = 0;
    // Where the composition's cursor is (window coordinates), for the input method's windows.
    virtual void setinputspot(KXWindowId window, const KXRectangle &caret) = 0;
    // The language the input method composes for, as a locale name ("ja_JP", "en_US" ...);
    // empty when none is open.
    virtual std::string inputlanguage() = 0;
    // The keyboard's layouts as the window system names them ("English (US)", "Arabic" ...) and
    // the index of the one in use; false when it tells none.
    virtual bool keyboardlayouts(std::vector<std::string> &names, size_t &current)
    {
        (void)names;
        (void)current;
        return false;
    }
    // Makes the layout of that index the one in use.
    virtual void setkeyboardlayout(size_t index) { (void)index; }

    // ---- the rest ----
    virtual void setcursor(KXWindowId window, KXCursorShape shape) = 0;
    // A cursor of 0xAARRGGBB pixels (shown where alpha is at least half, black where dark, else
    // white) with its hot spot: a shape number from KXCS_MADE on, or KXCS_ARROW when none can be
    // made. freecursor gives a made number back.
    virtual KXCursorShape makecursor(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                                     const KXPoint &hot) = 0;
    virtual void freecursor(KXCursorShape shape) = 0;
    // The icon of every window of the program, 0xAARRGGBB pixels (none: the window system's own).
    virtual void seticon(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height) = 0;
    // One window's own icon, over the program's (none: the program's again).
    virtual void setwindowicon(KXWindowId window, const std::vector<uint32_t> &argb, uint16_t width,
                               uint16_t height) = 0;
    // The bell: its loudness (0 to 100), pitch (hertz) and duration (milliseconds).
    virtual void beep(uint8_t loudness, uint16_t pitch, uint16_t duration) = 0;

    // ---- selections and the clipboard ----
    // Offers the data as the selection of that kind (kept by the backend until another program
    // takes the selection); null gives the selection up. False when the window system refused.
    virtual bool setselection(KXSelectionKind kind, std::shared_ptr<KXOffer> offer) = 0;
    // Whether the engine's offer is still the selection.
    virtual bool ownsselection(KXSelectionKind kind) = 0;
    // The target names the selection's owner offers; false when there is no owner or it did
    // not answer in time.
    virtual bool selectiontargets(KXSelectionKind kind, std::vector<std::string> &targets) = 0;
    // The bytes of one target; false when refused, too large or not answered in time.
    virtual bool selectiondata(KXSelectionKind kind, const std::string &target, std::string &bytes) = 0;
    // At exit: hands what the engine offers as the clipboard to a clipboard manager, if one runs.
    virtual void saveclipboard() = 0;
    // The engine's pasteboard offered under the window system's target names (the offer keeps
    // the data it offers); null for no pasteboard, and without a display.
    virtual std::shared_ptr<KXOffer> offerof(KXPasteboard *pasteboard) = 0;
    // A new pasteboard (one reference) over the target names another program offers, each read by
    // the reader when first fetched; null without a display or when none can be made.
    virtual KXPasteboard *pasteboardof(const std::vector<std::string> &targets, KXTargetReader reader) = 0;

    // ---- drag and drop ----
    // The target names and data of the drag from another program that is over a window.
    virtual bool dragtargets(std::vector<std::string> &targets) = 0;
    virtual bool dragdata(const std::string &target, std::string &bytes) = 0;
    // Answers a drag move over the window: the action a drop there would take (none: refused).
    virtual void dragstatus(KXWindowId window, uint32_t action) = 0;
    // Answers the drop on the window: the action taken (none: refused).
    virtual void dragfinished(KXWindowId window, uint32_t action) = 0;
    // The engine's own drag, started by the button held down: runs until the drop or the cancel
    // and answers the action the receiver took (none: cancelled or refused). Over the engine's
    // windows the tracker is asked instead of the window system.
    virtual uint32_t dodrag(std::shared_ptr<KXOffer> offer, uint32_t allowed, KXDragTracker &tracker) = 0;
    // The image shown under the pointer in the next drag (0xAARRGGBB pixels; none: no image),
    // its top left at offset from the pointer.
    virtual void setdragimage(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                              const KXPoint &offset) = 0;
    // Sends what is still buffered to the window system.
    virtual void flush() = 0;
    // Waits until the window system has carried out every request sent.
    virtual void sync() { flush(); }

    // ---- the screen as shown ----
    // The engine's windows that are shown, back to front, as the window system stacks them.
    virtual void stacking(std::vector<KXWindowId> &order) = 0;
    // The pixels the screen shows in the rectangle (screen coordinates, inside the screen), as
    // 0xFFRRGGBB, width * height row by row; false when the window system cannot give them.
    virtual bool grabscreen(const KXRectangle &rect, std::vector<uint32_t> &pixels) = 0;
};
