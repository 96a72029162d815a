// The Xlib backend. Windows carry the EWMH type of their class, their title as UTF-8, Motif
// decoration hints, size limits and the close protocol; input is turned into event records with
// engine modifier bits and virtual key codes; a broken connection ends the engine with a message.
#include "x11backend.h"

// The positional key table is kept whether or not the X libraries are present.
namespace
{

// Virtual key codes by X key code (evdev numbering: the Linux scan code + 8).
struct KeyPlace {
    uint8_t x;
    uint8_t code;
};
// The order of the pairs does not matter, since each X key code stands here once. Two X key codes
// may share one virtual code: 133 and 134 both give 55, so what is made from this table cannot
// tell those two keys apart.
const KeyPlace keyplaces[] = {
    {38, 0},    {39, 1},    {40, 2},    {41, 3},    {43, 4},    {42, 5},    {52, 6},    {53, 7},    {54, 8},
    {55, 9},    {94, 10},   {56, 11},   {24, 12},   {25, 13},   {26, 14},   {27, 15},   {29, 16},   {28, 17},
    {10, 18},   {11, 19},   {12, 20},   {13, 21},   {15, 22},   {14, 23},   {21, 24},   {18, 25},   {16, 26},
    {20, 27},   {17, 28},   {19, 29},   {35, 30},   {32, 31},   {30, 32},   {34, 33},   {31, 34},   {33, 35},
    {36, 36},   {46, 37},   {44, 38},   {48, 39},   {45, 40},   {47, 41},   {51, 42},   {59, 43},   {61, 44},
    {57, 45},   {58, 46},   {60, 47},   {23, 48},   {65, 49},   {49, 50},   {22, 51},   {9, 53},    {133, 55},
    {50, 56},   {66, 57},   {64, 58},   {37, 59},   {62, 60},   {108, 61},  {105, 62},  {134, 55},  {91, 65},
    {63, 67},   {86, 69},   {77, 71},   {106, 75},  {104, 76},  {82, 78},   {125, 81},  {90, 82},   {87, 83},
    {88, 84},   {89, 85},   {83, 86},   {84, 87},   {85, 88},   {79, 89},   {80, 91},   {81, 92},   {71, 96},
    {72, 97},   {73, 98},   {69, 99},   {74, 100},  {75, 101},  {95, 103},  {107, 105}, {78, 107},  {76, 109},
    {96, 111},  {127, 113}, {118, 114}, {110, 115}, {112, 116}, {119, 117}, {70, 118},  {115, 119}, {68, 120},
    {117, 121}, {67, 122},  {113, 123}, {114, 124}, {116, 125}, {111, 126},
};

} // namespace

// A linear search over the table. The result for a key without a place is 0xFF and not 0, because
// 0 is a real code (X key code 38 gives it). The callers treat it differently: keysdown leaves
// such a key out, while translate puts 0x7F in the event record instead.
uint8_t KX_x11keycode(unsigned int keycode)
{
    for (const KeyPlace &p : keyplaces)
        if (p.x == keycode)
            return p.code;
    return 0xFF;
}

#ifndef KX_HAVE_X11

// Built without the X libraries, the factory still exists, so its callers link unchanged; they
// must be ready for a null backend.
KXBackend *KX_newx11backend(const char *)
{
    return nullptr;
}

#else

#include "sharedlibs.h"
#include "textencoding.h"
#include "transfer.h"
#include "utf8step.h"
#include "x11transfer.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#ifdef KX_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <unistd.h>

namespace
{

// The Xlib functions the backend calls, bound when the first display is opened.
#define KX_X11_CALLS(X)                                                                                      \
    X(XAllocSizeHints)                                                                                       \
    X(XBell)                                                                                                 \
    X(XChangeKeyboardControl)                                                                                \
    X(XChangeProperty)                                                                                       \
    X(XCheckIfEvent)                                                                                         \
    X(XCheckTypedWindowEvent)                                                                                \
    X(XCloseDisplay)                                                                                         \
    X(XCloseIM)                                                                                              \
    X(XCreateIC)                                                                                             \
    X(XCreateBitmapFromData)                                                                                 \
    X(XCreateFontCursor)                                                                                     \
    X(XCreateGC)                                                                                             \
    X(XCreateImage)                                                                                          \
    X(XCreatePixmapCursor)                                                                                   \
    X(XCreateWindow)                                                                                         \
    X(XDefineCursor)                                                                                         \
    X(XDeleteProperty)                                                                                       \
    X(XDestroyIC)                                                                                            \
    X(XDestroyWindow)                                                                                        \
    X(XDisplayName)                                                                                          \
    X(XEventsQueued)                                                                                         \
    X(XFilterEvent)                                                                                          \
    X(XFlush)                                                                                                \
    X(XFree)                                                                                                 \
    X(XFreeCursor)                                                                                           \
    X(XFreeGC)                                                                                               \
    X(XFreePixmap)                                                                                           \
    X(XGetAtomName)                                                                                          \
    X(XGetICValues)                                                                                          \
    X(XGetImage)                                                                                             \
    X(XGetIMValues)                                                                                          \
    X(XGetWindowAttributes)                                                                                  \
    X(XGetWindowProperty)                                                                                    \
    X(XGrabPointer)                                                                                          \
    X(XIconifyWindow)                                                                                        \
    X(XInternAtoms)                                                                                          \
    X(XKeysymToKeycode)                                                                                      \
    X(XLocaleOfIM)                                                                                           \
    X(XLookupString)                                                                                         \
    X(XMapRaised)                                                                                            \
    X(XMoveResizeWindow)                                                                                     \
    X(XNextEvent)                                                                                            \
    X(XOpenDisplay)                                                                                          \
    X(XOpenIM)                                                                                               \
    X(XPeekEvent)                                                                                            \
    X(XPending)                                                                                              \
    X(XPutImage)                                                                                             \
    X(XQueryKeymap)                                                                                          \
    X(XQueryPointer)                                                                                         \
    X(XQueryTree)                                                                                            \
    X(XRaiseWindow)                                                                                          \
    X(XSelectInput)                                                                                          \
    X(XSendEvent)                                                                                            \
    X(XSetClassHint)                                                                                         \
    X(XSetErrorHandler)                                                                                      \
    X(XSetICFocus)                                                                                           \
    X(XSetICValues)                                                                                          \
    X(XSetIMValues)                                                                                          \
    X(XSetIOErrorHandler)                                                                                    \
    X(XSetInputFocus)                                                                                        \
    X(XSetLocaleModifiers)                                                                                   \
    X(XSetTransientForHint)                                                                                  \
    X(XSetWMNormalHints)                                                                                     \
    X(XSetWMProtocols)                                                                                       \
    X(XShapeCombineMask)                                                                                     \
    X(XShapeCombineRectangles)                                                                               \
    X(XStoreName)                                                                                            \
    X(XSupportsLocale)                                                                                       \
    X(XSync)                                                                                                 \
    X(XTranslateCoordinates)                                                                                 \
    X(XUngrabPointer)                                                                                        \
    X(XUnmapWindow)                                                                                          \
    X(XUnsetICFocus)                                                                                         \
    X(XVaCreateNestedList)                                                                                   \
    X(XWarpPointer)                                                                                          \
    X(XkbAllocKeyboard)                                                                                      \
    X(XkbFreeKeyboard)                                                                                       \
    X(XkbGetNames)                                                                                           \
    X(XkbGetState)                                                                                           \
    X(XkbLockGroup)                                                                                          \
    X(Xutf8LookupString)                                                                                     \
    X(Xutf8ResetIC)

// The functions of the libraries, bound on first use; xlibbound() is true once they all are.
KX_LAZY_TABLE(Calls, api, KX_X11_CALLS, KX_LIBS_X11, xlibbound)

#ifdef KX_HAVE_XRANDR
// The screens of the desktop, when the RandR library is there (else the root window is the one
// screen).
#define KX_XRANDR_CALLS(X)                                                                                   \
    X(XRRFreeMonitors)                                                                                       \
    X(XRRGetMonitors)                                                                                        \
    X(XRRQueryExtension)
KX_LAZY_TABLE(RandrCalls, randr, KX_XRANDR_CALLS, KX_LIBS_XRANDR, randrbound)
#endif

} // namespace

namespace
{

// The connection broke (the server ended or the display went away): nothing can be shown or
// asked any more. The engine ends at once, writing no file, since a save begun now could not
// be told from one the user asked for.
int ioerror(Display *)
{
    // Xlib calls this handler when the connection is beyond repair and does not expect it to
    // return. Only write and _exit are used: no stdio buffer is flushed and no destructor or
    // atexit handler runs, so X11Backend::close does not try to talk to the dead connection. The
    // length leaves out the string's closing zero byte.
    static const char message[] = "kinetrix: the connection to the display was lost\n";
    ssize_t n = write(2, message, sizeof message - 1);
    (void)n;
    _exit(1);
}

// Requests about windows that went away in between are answered with errors; they are dropped.
int protocolerror(Display *, XErrorEvent *)
{
    // Xlib ignores the value. What matters is that this handler is installed at all, since Xlib's
    // default one ends the program. Because errors arrive later than the request that caused them,
    // a request's failure does not show at the place of the call.
    return 0;
}

// Appends one character as one to four bytes, the lead byte carrying the high bits. U+00E9 takes
// the two-byte form: 0xE9 >> 6 is 3, giving C3, and 0xE9 & 0x3F is 0x29, giving A9. A surrogate is
// not filtered out and is written in the three-byte form; a value of 0x110000 or more becomes a
// question mark.
void pututf8(std::string &out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For U+20AC the three parts are 2, 2 and 0x2C, so the bytes are E2 82 AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else
        out += '?';
}

// The characters of a UTF-8 text; a byte that starts no valid sequence is one character of its own.
std::u32string fromutf8(const char *p, size_t n)
{
    std::u32string out;
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n;) {
        // A step takes at least one byte, so the loop ends whatever the input is. For the bytes E9
        // 61 the lead byte lacks its continuation: the step yields U+00E9 with length 1, and the
        // next one reads the 61 as a letter by itself.
        KXUTF8Step step = kxutf8step(u, n, i);
        out += step.value;
        i += step.length;
    }
    return out;
}

// The engine's window numbers are the X window ids, converted by plain casts. The windows map
// decides which of them belong to the engine: an event for a window that is not in it is dropped
// by translate. The constructor makes no connection; open must have succeeded before the methods
// that talk to the display are called, since nearly all of them use it unchecked. Events come out
// through nextevent, including those that the input method's callbacks and the transfer part leave
// in outbox.
class X11Backend : public KXTransferBackend
{
  public:
    // A null name becomes the empty string, which open turns back into null so that Xlib takes the
    // display from the environment.
    explicit X11Backend(const char *name) : displayname(name != nullptr ? name : "") {}
    // Since close returns at once when display is null, an explicit close followed by destruction
    // frees everything a single time.
    ~X11Backend() override { close(); }

    // Connects and prepares what lasts as long as the connection. On failure it returns false with
    // a message in error, and display stays null, so close has nothing to undo. A transfer part
    // that cannot start is no failure: the backend then runs without selections and dragging.
    bool open(std::string &error) override
    {
        const char *name = displayname.empty() ? nullptr : displayname.c_str();
        // Checked before the libraries are bound, so that a session without a display does not
        // load them for nothing.
        if (name == nullptr && getenv("DISPLAY") == nullptr) {
            error = "no display";
            return false;
        }
        // The libraries are loaded here, not when the program starts.
        if (!xlibbound()) {
            error = "the X11 libraries cannot be loaded";
            return false;
        }
        // The handlers belong to the whole process, not to one connection. They can be set only
        // after xlibbound has filled the api table, and they are set before the connection is
        // opened so that they cover it from its first request.
        api.XSetIOErrorHandler(ioerror);
        api.XSetErrorHandler(protocolerror);
        display = api.XOpenDisplay(name);
        if (display == nullptr) {
            error = std::string("cannot open display ") + api.XDisplayName(name);
            return false;
        }
        screennumber = DefaultScreen(display);
        root = RootWindow(display, screennumber);
        rootwidth = uint16_t(DisplayWidth(display, screennumber));
        rootheight = uint16_t(DisplayHeight(display, screennumber));
        // The screen's size (the root's) and the work area the window manager publishes are
        // followed: a change is reported as the screens changing.
        api.XSelectInput(display, root, StructureNotifyMask | PropertyChangeMask);
        // Looked up once and kept, because iscancel runs as an Xlib predicate, from inside
        // XCheckIfEvent, where calling Xlib again is not allowed.
        escapekey = api.XKeysymToKeycode(display, XK_Escape);
        periodkey = api.XKeysymToKeycode(display, XK_period);
        // The position in this list is the index into atoms, so the order must match the enum that
        // begins with PROTOCOLS, entry for entry. A name added in one place and not at the same
        // position in the other would shift the meaning of the atoms after it.
        const char *names[] = {"WM_PROTOCOLS",
                               "WM_DELETE_WINDOW",
                               "_NET_WM_NAME",
                               "UTF8_STRING",
                               "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_NORMAL",
                               "_NET_WM_WINDOW_TYPE_DIALOG",
                               "_NET_WM_WINDOW_TYPE_UTILITY",
                               "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                               "_NET_WM_WINDOW_TYPE_TOOLTIP",
                               "_MOTIF_WM_HINTS",
                               "_NET_WM_STATE",
                               "_NET_WM_STATE_MODAL",
                               "_NET_WM_STATE_FULLSCREEN",
                               "_NET_WORKAREA",
                               "CLIPBOARD",
                               "_NET_WM_WINDOW_OPACITY",
                               "_NET_WM_PID",
                               "_NET_WM_ICON"};
        // One round trip for the whole list, instead of one per name. False asks the server to
        // create the atoms that do not exist yet.
        api.XInternAtoms(display, const_cast<char **>(names), int(sizeof names / sizeof names[0]), False,
                         atoms);
        // The input method is opened when a field first takes text: the local one reads the
        // locale's compose table, most of the time start-up would otherwise take.
        imtried = false;
        transfer = new X11Transfer(display, root, isknown, this);
        // From here on a null transfer stands for "no transfer part", and the methods that use it
        // test for that.
        if (!transfer->ready()) {
            delete transfer;
            transfer = nullptr;
        }
        return true;
    }

    // Releases things in the reverse order of their dependence: what needs the connection goes
    // first and the display goes last. The pointers and cursor slots are reset on the way, since a
    // later open would otherwise take them for things of the new connection.
    void close() override
    {
        if (display == nullptr)
            return;
        // The transfer part was given this display, so it has to go while the connection still
        // stands.
        delete transfer;
        transfer = nullptr;
        // An input context belongs to its input method and to a client window, so it is destroyed
        // before the method is closed and before the windows go.
        if (ic != nullptr)
            api.XDestroyIC(ic);
        ic = nullptr;
        if (im != nullptr)
            api.XCloseIM(im);
        im = nullptr;
        for (auto &w : windows)
            api.XDestroyWindow(display, w.first);
        windows.clear();
        for (Cursor &c : xcursors)
            if (c != None) {
                api.XFreeCursor(display, c);
                c = None;
            }
        for (auto &m : made)
            api.XFreeCursor(display, m.second);
        made.clear();
        if (image != nullptr) {
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
        }
        // The context the windows are presented through: closing the display frees its server
        // side only.
        if (gc != nullptr)
            api.XFreeGC(display, gc);
        gc = nullptr;
        api.XCloseDisplay(display);
        display = nullptr;
    }

    // Fills in the screen facts in two steps: the whole root serves as the one viewport and work
    // area, then RandR's monitors and the window manager's work area replace it where they can be
    // had. A desktop with neither still gets one viewport and one work area of the root's size.
    void screen(KXScreenFacts &facts) override
    {
        facts.width = rootwidth;
        facts.height = rootheight;
        facts.widthmm = uint16_t(DisplayWidthMM(display, screennumber));
        facts.heightmm = uint16_t(DisplayHeightMM(display, screennumber));
        facts.name = DisplayString(display);
        facts.vendor = ServerVendor(display);
        KXRectangle whole = {0, 0, facts.width, facts.height};
        facts.viewports.assign(1, whole);
        facts.workareas.assign(1, whole);
        monitors(facts.viewports);
        // The work area the window manager publishes, when there is one.
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        // Offset and length count 32-bit units, so this reads the first four numbers: x, y, width
        // and height. When the property lists several virtual desktops, the numbers used are those
        // of the first one.
        if (api.XGetWindowProperty(display, root, atoms[WORKAREA], 0, 4, False, XA_CARDINAL, &type, &format,
                                   &count, &after, &data) == Success &&
            data != nullptr && format == 32 && count >= 4) {
            // Xlib hands out format 32 data as an array of long, even where a long has 64 bits;
            // reading it as 32-bit integers would give wrong numbers there. The same holds for the
            // properties this class writes.
            long *v = reinterpret_cast<long *>(data);
            whole = {int16_t(v[0]), int16_t(v[1]), uint16_t(v[2]), uint16_t(v[3])};
        }
        if (data != nullptr)
            api.XFree(data);
        // One work area for the desktop: each screen's is the part of it on that screen.
        facts.workareas.clear();
        // With two screens of 1920 by 1080 side by side and a work area at 0, 30 of 3840 by 1050,
        // the parts are 0, 30 and 1920, 30, both 1920 by 1050. A screen that the work area does
        // not touch gets its full rectangle, so workareas has one entry per viewport, in the same
        // order.
        for (const KXRectangle &v : facts.viewports) {
            KXRectangle w = KXU_intersect_rect(v, whole);
            facts.workareas.push_back(w.width != 0 && w.height != 0 ? w : v);
        }
    }

    // The screens RandR reports, the primary one first; the list is left as it is when there is
    // no RandR or it reports none.
    void monitors(std::vector<KXRectangle> &out)
    {
#ifdef KX_HAVE_XRANDR
        // Both the binding and the extension are checked, as the library can be installed while
        // the server lacks RandR. XRRGetMonitors is asked for active monitors only.
        int event = 0, error = 0, count = 0;
        if (!randrbound() || !randr.XRRQueryExtension(display, &event, &error))
            return;
        XRRMonitorInfo *m = randr.XRRGetMonitors(display, root, True, &count);
        if (m == nullptr)
            return;
        std::vector<KXRectangle> found;
        for (int i = 0; i < count; i++) {
            if (m[i].width <= 0 || m[i].height <= 0)
                continue;
            KXRectangle r = {int16_t(m[i].x), int16_t(m[i].y), uint16_t(m[i].width), uint16_t(m[i].height)};
            // Putting the primary monitor at the front keeps the others in the order RandR gave
            // them.
            if (m[i].primary)
                found.insert(found.begin(), r);
            else
                found.push_back(r);
        }
        randr.XRRFreeMonitors(m);
        // The caller's list, holding the whole root, is replaced only by a list with something in
        // it, so viewports does not become empty.
        if (!found.empty())
            out = found;
#else
        (void)out;
#endif
    }

    // Creates the window unmapped and sets its properties at once, so that they are in place when
    // showwindow first maps it and the window manager looks at it. Returns 0 when no window could
    // be made. The window is entered in the windows map and made known to the transfer part before
    // anything else is done with it.
    KXWindowId createwindow(const KXWindowDesc &desc) override
    {
        XSetWindowAttributes a = {};
        a.background_pixel = WhitePixel(display, screennumber);
        a.event_mask = windowevents;
        // A borderless window of class 13 is left out of the window manager's hands: it is neither
        // framed nor placed by it. A class 13 window with a border stays managed and is merely
        // typed as a popup menu further down.
        bool unmanaged = desc.wclass == 13 && desc.borderless;
        a.override_redirect = unmanaged ? True : False;
        // X refuses a window of zero width or height, so an empty size is raised to 1 here, as
        // setgeometry does too. The map below keeps the size as it was asked for.
        Window w =
            api.XCreateWindow(display, root, desc.rect.x, desc.rect.y, desc.rect.width ? desc.rect.width : 1,
                              desc.rect.height ? desc.rect.height : 1, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect, &a);
        if (w == 0)
            return 0;
        windows[w] = desc.rect;
        if (transfer != nullptr)
            transfer->adopt(w);
        // With this protocol set, closing the window from its frame sends a client message, which
        // translate turns into KXEV_CLOSE. Without it a window manager usually cuts the program's
        // connection instead.
        api.XSetWMProtocols(display, w, &atoms[DELETE], 1);
        Atom type = atoms[TYPE_NORMAL];
        switch (desc.wclass) {
        case 3:
        case 4:
        case 11:
        case 20:
            type = atoms[TYPE_DIALOG];
            break;
        case 5:
        case 8:
            type = atoms[TYPE_UTILITY];
            break;
        case 13:
            type = atoms[TYPE_POPUP];
            break;
        default:
            break;
        }
        api.XChangeProperty(display, w, atoms[TYPE], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(&type), 1);
        // Motif hints: which decorations and functions the window manager gives the frame.
        long hints[5] = {3, 0, 0, 0, 0};
        uint32_t at = desc.attributes;
        hints[1] = 1 | ((at & 0x1) ? 32 : 0) | ((at & 0x8) ? 8 : 0) | ((at & 0x6) ? 16 : 0) | 4 |
                   ((at & 0x10) ? 2 : 0); // move, close, minimize, maximize, resize
        // The bits follow Motif's decoration flags. Attributes of 0x1F give 2 + 8 + 4 + 32 + 64 +
        // 16 = 126, attributes of 0x1 give 2 + 8 + 16 = 26, and a borderless window gets 0. Either
        // bit of 0x6 is enough for the maximize button. Motif has no decoration flag for the close
        // button, so bit 0x1 changes nothing here.
        hints[2] = desc.borderless
                       ? 0
                       : (2 | 8 | ((at & 0x10) ? 4 : 0) | ((at & 0x8) ? 32 : 0) | ((at & 0x6) ? 64 : 0) |
                          16); // border, title, resize handles, minimize, maximize, menu
        api.XChangeProperty(display, w, atoms[MOTIF], atoms[MOTIF], 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(hints), 5);
        // States the window manager reads when the window is first mapped.
        Atom states[2];
        // Writing this property directly works only before the window is mapped. Afterwards the
        // window manager owns it and has to be asked by message, as setfullscreen does. When no
        // state applies, the property is not written at all.
        int nstates = 0;
        if (desc.modal)
            states[nstates++] = atoms[STATE_MODAL];
        if (desc.fullscreen)
            states[nstates++] = atoms[STATE_FULLSCREEN];
        if (nstates != 0)
            api.XChangeProperty(display, w, atoms[STATE], XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char *>(states), nstates);
        if (desc.opacity != 255)
            setopacity(KXWindowId(w), desc.opacity);
        if (desc.parent != 0)
            api.XSetTransientForHint(display, w, Window(desc.parent));
        XClassHint cls;
        cls.res_name = const_cast<char *>("kinetrix");
        cls.res_class = const_cast<char *>("Kinetrix");
        api.XSetClassHint(display, w, &cls);
        long pid = long(getpid());
        api.XChangeProperty(display, w, atoms[PID], XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(&pid), 1);
        // Without attribute 0x10 the window counts as fixed, and sizehints ignores the four limits
        // in favour of the size in desc.rect.
        sizehints(w, desc.rect, desc.minwidth, desc.minheight, desc.maxwidth, desc.maxheight,
                  (desc.attributes & 0x10) != 0);
        settitle(KXWindowId(w), desc.title);
        puticon(w);
        return KXWindowId(w);
    }

    // The input context goes first when it serves this window, as it must not outlive its client
    // window; setinput(0, false) drops it without opening an input method. The window is destroyed
    // only if the map still held it, so an unknown or already destroyed id sends no request.
    // Events still queued for it are dropped later by translate.
    void destroywindow(KXWindowId window) override
    {
        if (ic != nullptr && icwindow == Window(window))
            setinput(0, false);
        hidden.erase(Window(window));
        windowicons.erase(Window(window));
        if (windows.erase(Window(window)) != 0)
            api.XDestroyWindow(display, Window(window));
    }

    void showwindow(KXWindowId window, bool show) override
    {
        if (!known(Window(window)))
            return;
        if (show) {
            // The mark is taken off before the mapping, so the MapNotify that follows is reported
            // as KXEV_ICONIFY with message 0. In the other branch it is set before the unmapping,
            // for the same reason: translate looks at it when the notification arrives.
            hidden.erase(Window(window));
            api.XMapRaised(display, Window(window));
        } else {
            // The unmapping that follows is the engine's own, not the window being minimised.
            hidden.insert(Window(window));
            api.XUnmapWindow(display, Window(window));
        }
    }

    void raisewindow(KXWindowId window) override
    {
        api.XRaiseWindow(display, Window(window));
    }

    // The window is not entered in hidden here, so the UnmapNotify that follows is reported to the
    // engine as a minimising, just as if the user had done it from the frame.
    void iconifywindow(KXWindowId window, bool iconic) override
    {
        if (iconic)
            api.XIconifyWindow(display, Window(window), screennumber);
        else
            api.XMapRaised(display, Window(window));
    }

    // The title is stored twice: as _NET_WM_NAME with its length and encoding stated, and through
    // XStoreName as the older WM_NAME for programs that read only that. The second takes a C
    // string and so ends at the first zero byte.
    void settitle(KXWindowId window, const std::string &utf8) override
    {
        api.XChangeProperty(display, Window(window), atoms[NAME], atoms[UTF8], 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(utf8.data()), int(utf8.size()));
        api.XStoreName(display, Window(window), utf8.c_str());
    }

    // The map is updated before the request goes out. When the window manager grants exactly this
    // rectangle, translate finds the ConfigureNotify equal to the entry and drops it, so the
    // engine does not hear back about its own move. A different outcome is reported as
    // KXEV_CONFIGURE.
    void setgeometry(KXWindowId window, const KXRectangle &rect) override
    {
        auto it = windows.find(Window(window));
        if (it != windows.end())
            it->second = rect;
        api.XMoveResizeWindow(display, Window(window), rect.x, rect.y, rect.width ? rect.width : 1,
                              rect.height ? rect.height : 1);
    }

    // Answers from the map, without a round trip to the server: the rectangle last asked for or
    // last reported, with the position on the screen and not inside the window manager's frame.
    // False means the window is not one of the engine's.
    bool getgeometry(KXWindowId window, KXRectangle &rect) override
    {
        auto it = windows.find(Window(window));
        if (it == windows.end())
            return false;
        rect = it->second;
        return true;
    }

    // The remembered rectangle goes along because the size hints are replaced as a whole and carry
    // position and size beside the limits.
    void setlimits(KXWindowId window, uint16_t minw, uint16_t minh, uint16_t maxw, uint16_t maxh) override
    {
        auto it = windows.find(Window(window));
        if (it != windows.end())
            sizehints(Window(window), it->second, minw, minh, maxw, maxh, true);
    }

    // An empty mask takes the shape away, so the window is a full rectangle again. Otherwise the
    // mask holds one byte per pixel, row by row, and any value but zero counts as set; a mask with
    // fewer than width times height bytes is ignored. A mask without a set pixel gives no
    // rectangles, which leaves nothing of the window visible.
    void setshape(KXWindowId window, uint16_t width, uint16_t height,
                  const std::vector<uint8_t> &mask) override
    {
        if (mask.empty()) {
            api.XShapeCombineMask(display, Window(window), ShapeBounding, 0, 0, None, ShapeSet);
            return;
        }
        if (mask.size() < size_t(width) * height)
            return;
        // One rectangle per run of set pixels on a row.
        std::vector<XRectangle> runs;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width;) {
                // For a row of 0 1 1 0 1 this skips x 0, records a run at 1 of width 2, skips 3
                // and records a run at 4 of width 1. The inner loop tests x against width first,
                // so a run that reaches the right edge ends there and does not go on into the next
                // row.
                if (mask[size_t(y) * width + size_t(x)] == 0) {
                    x++;
                    continue;
                }
                int start = x;
                while (x < width && mask[size_t(y) * width + size_t(x)] != 0)
                    x++;
                runs.push_back({short(start), short(y), (unsigned short)(x - start), 1});
            }
        api.XShapeCombineRectangles(display, Window(window), ShapeBounding, 0, 0, runs.data(),
                                    int(runs.size()), ShapeSet, Unsorted);
    }

    // A request to the window manager, sent to the root window as the EWMH protocol wants it: the
    // first number is 1 to add the state and 0 to remove it, the second names the state. Nothing
    // is changed here; the new size arrives as a ConfigureNotify if the window manager complies.
    void setfullscreen(KXWindowId window, bool full) override
    {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(window);
        e.xclient.message_type = atoms[STATE];
        e.xclient.format = 32;
        e.xclient.data.l[0] = full ? 1 : 0;
        e.xclient.data.l[1] = long(atoms[STATE_FULLSCREEN]);
        api.XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }

    // The multiplication repeats the byte four times, spreading 0 to 255 evenly over the 32-bit
    // range: 128 becomes 0x80808080. Full opacity is expressed by having no property, which is
    // also how createwindow leaves an opaque window.
    void setopacity(KXWindowId window, uint8_t alpha) override
    {
        // The compositing manager's convention: 0xFFFFFFFF is opaque.
        unsigned long value = (unsigned long)(alpha)*0x01010101ul;
        if (alpha == 255)
            api.XDeleteProperty(display, Window(window), atoms[OPACITY]);
        else
            api.XChangeProperty(display, Window(window), atoms[OPACITY], XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<unsigned char *>(&value), 1);
    }

    // The server answers a focus request for a window that is not viewable with an error and does
    // not move the focus, so the state is asked first. A window that disappears between the two
    // calls causes just such an error, which protocolerror drops.
    void setfocus(KXWindowId window) override
    {
        XWindowAttributes wa;
        if (api.XGetWindowAttributes(display, Window(window), &wa) && wa.map_state == IsViewable)
            api.XSetInputFocus(display, Window(window), RevertToParent, CurrentTime);
    }

    // Copies the damaged part of a surface to the window. pixels points at the surface's first row
    // and stride is the length of a row in bytes; width and height bound the surface. The pixels
    // remain the caller's and are read straight from its memory, without a copy of the surface
    // being made here.
    void present(KXWindowId window, const uint32_t *pixels, uint32_t stride, uint16_t width, uint16_t height,
                 const KXRectangle &dirty) override
    {
        if (pixels == nullptr || width == 0 || height == 0)
            return;
        // Made on first use for the root window and then shared by the windows, which take their
        // depth from the root. It is kept until close.
        if (gc == nullptr)
            gc = api.XCreateGC(display, root, 0, nullptr);
        // The damage is cut to the surface. A rectangle at x -5 of width 20 becomes x 0 with w =
        // 15 (if the surface is that wide). A rectangle wholly outside gives a w or h of zero or
        // less, and the loop then does not run.
        int x = dirty.x < 0 ? 0 : dirty.x, y = dirty.y < 0 ? 0 : dirty.y;
        int w = std::min<int>(dirty.x + dirty.width, width) - x;
        int h = std::min<int>(dirty.y + dirty.height, height) - y;
        // Only the damaged rows go, as images that begin at their first row and hold at most
        // 64 MB: Xlib's offsets into an image are ints, which the rows of a tall window's whole
        // surface overflow.
        const int band = std::max(1, int((size_t(64) << 20) / std::max<uint32_t>(stride, 1)));
        // With a stride of 16384 bytes a band holds 4096 rows, so 10000 damaged rows go as 4096,
        // 4096 and 1808. The band is at least one row, which keeps the loop moving even when a
        // single row is larger than the limit.
        for (int top = y; w > 0 && top < y + h; top += band) {
            int rows = std::min(band, y + h - top);
            XImage *im = api.XCreateImage(
                display, DefaultVisual(display, screennumber), 24, ZPixmap, 0,
                const_cast<char *>(reinterpret_cast<const char *>(pixels) + size_t(top) * stride), width,
                unsigned(rows), 32, int(stride));
            if (im == nullptr)
                break;
            // The image's data already begins at row top, so the source row is 0 while the
            // destination row is top. Horizontally the image spans the whole surface, and x is the
            // same on both sides.
            api.XPutImage(display, Window(window), gc, im, x, 0, x, top, unsigned(w), unsigned(rows));
            // XDestroyImage frees the data together with the structure. The data is the caller's
            // surface, so it is detached first.
            im->data = nullptr;
            XDestroyImage(im);
        }
        api.XFlush(display);
    }

    // Hands out one event at a time and returns false when nothing is waiting; it does not block.
    // One X event can yield two records: translate returns the first and leaves the second in
    // outbox, so outbox must be emptied before a new X event is read, or the pair would come
    // apart.
    bool nextevent(KXPlatformEvent &event) override
    {
        if (!outbox.empty()) {
            event = outbox.front();
            outbox.pop_front();
            return true;
        }
        // Events in transfer->deferred go ahead of those on the connection, and they do not pass
        // through the input method's filter below.
        while ((transfer != nullptr && !transfer->deferred.empty()) || api.XPending(display) > 0) {
            XEvent e;
            if (transfer != nullptr && !transfer->deferred.empty()) {
                e = transfer->deferred.front();
                transfer->deferred.pop_front();
            } else {
                api.XNextEvent(display, &e);
                // The input method takes the key presses it composes with (and its own events).
                if (im != nullptr && api.XFilterEvent(&e, None)) {
                    // Filtering can run the preedit callbacks, and composed leaves its event in
                    // outbox. It is returned now, because the loop could otherwise end with the
                    // event still lying there, or return a later one before it.
                    if (!outbox.empty()) {
                        event = outbox.front();
                        outbox.pop_front();
                        return true;
                    }
                    continue;
                }
            }
            // The transfer part sees the event before translate does. An event it takes may still
            // put records for the engine into outbox.
            if (transfer != nullptr && transfer->handle(e, outbox)) {
                if (!outbox.empty()) {
                    event = outbox.front();
                    outbox.pop_front();
                    return true;
                }
                continue;
            }
            if (translate(e, event))
                return true;
        }
        return false;
    }

    // Looks through the waiting events without blocking. A matching key press is removed from the
    // queue, so nextevent will not deliver it again as a typed key; the other events stay where
    // they are.
    bool cancelkey() override
    {
        XEvent e;
        return display != nullptr &&
               api.XCheckIfEvent(display, &e, iscancel, reinterpret_cast<XPointer>(this)) == True;
    }
    // A press of Escape, or of the period key with Control, in one of the engine's windows.
    static Bool iscancel(Display *, XEvent *e, XPointer self)
    {
        // Xlib calls this for the queued events in the middle of XCheckIfEvent, so it may read the
        // backend's fields but must not make an Xlib call.
        const X11Backend *b = reinterpret_cast<const X11Backend *>(self);
        // Key code 0 marks a press that an input method made up to deliver its text; no key was
        // pressed. It is excluded because escapekey or periodkey would equal 0 on a keyboard
        // without that key.
        if (e->type != KeyPress || !b->known(e->xkey.window) || e->xkey.keycode == 0)
            return False;
        KeyCode k = KeyCode(e->xkey.keycode);
        return k == b->escapekey || (k == b->periodkey && (e->xkey.state & ControlMask) != 0) ? True : False;
    }

    // The descriptor tells only of bytes still on the socket. Xlib may already have read events
    // into its own queue, so a caller must call nextevent until it returns false before it waits
    // on this.
    int eventfd() override
    {
        return ConnectionNumber(display);
    }

    void querypointer(KXPoint &where, uint16_t &held, uint16_t &mods) override
    {
        Window r, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned int mask = 0;
        api.XQueryPointer(display, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
        where = {int16_t(rx), int16_t(ry)};
        // One bit per button, numbered as X numbers them: buttons 1 and 3 held together give 1 + 4
        // = 5.
        held = uint16_t(((mask & Button1Mask) ? 1 : 0) | ((mask & Button2Mask) ? 2 : 0) |
                        ((mask & Button3Mask) ? 4 : 0));
        mods = modifiers(mask);
    }

    // With None as the source window the move is unconditional, and where is a position on the
    // root window. The flush sends it at once instead of leaving it in the request buffer.
    void warppointer(const KXPoint &where) override
    {
        api.XWarpPointer(display, None, root, 0, 0, 0, 0, where.x, where.y);
        api.XFlush(display);
    }

    // The first False is Xlib's owner_events: while the grab lasts, pointer events go to this
    // window even when the pointer is over another of the engine's windows, with positions inside
    // the window reckoned from its corner.
    void grabpointer(KXWindowId window) override
    {
        api.XGrabPointer(display, Window(window), False,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
    }

    void ungrabpointer() override
    {
        api.XUngrabPointer(display, CurrentTime);
    }

    void keysdown(std::vector<uint8_t> &codes) override
    {
        codes.clear();
        char keys[32];
        api.XQueryKeymap(display, keys);
        // The answer is 256 bits, one per X key code, lowest bit first; X key codes begin at 8.
        // Key code 38 is bit 6 of byte 4 and adds virtual code 0. Keys without a place in the
        // table are left out.
        for (unsigned k = 8; k < 256; k++)
            if (keys[k / 8] & (1 << (k % 8))) {
                uint8_t code = KX_x11keycode(k);
                if (code != 0xFF)
                    codes.push_back(code);
            }
    }

    // The input method: one input context, for the window where a field takes text. Inline,
    // the input method reports its text through the preedit callbacks; else it shows the text
    // itself, at the spot where it can.
    void setinput(KXWindowId window, bool inlinetext) override
    {
        // Only a window that wants text opens the input method. Ending input, also when
        // destroywindow calls here, must not start one.
        if (window != 0)
            tryim();
        if (im == nullptr)
            return;
        // A context is tied at creation to its window and its style, so another window or another
        // inline mode needs a new one. When both stay the same the context is kept, and with it a
        // composition in progress, and it merely gets the focus again.
        if (ic != nullptr && (icwindow != Window(window) || icinline != inlinetext)) {
            api.XUnsetICFocus(ic);
            api.XDestroyIC(ic);
            ic = nullptr;
            icwindow = 0;
            preedit.clear();
        }
        if (window == 0 || !known(Window(window)))
            return;
        if (ic == nullptr) {
            XIMStyles *styles = nullptr;
            // XGetIMValues returns null on success; otherwise it returns the name of the first
            // value it could not get.
            if (api.XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr)
                return;
            // From best to plainest. When text is shown inline the callbacks are tried first and
            // the spot second. When it is not, the list begins with the spot, which then stands in
            // it twice; the repeat finds nothing new.
            XIMStyle preferred[] = {XIMStyle(inlinetext ? XIMPreeditCallbacks : XIMPreeditPosition),
                                    XIMPreeditPosition, XIMPreeditNothing, XIMPreeditNone};
            icstyle = 0;
            for (XIMStyle p : preferred) {
                // The inner loop stops at the first match, so an earlier preference wins over the
                // input method's own order. A style counts only if it needs no status area, since
                // the engine offers none.
                for (unsigned i = 0; icstyle == 0 && i < styles->count_styles; i++) {
                    XIMStyle st = styles->supported_styles[i];
                    if ((st & p) != 0 && (st & (XIMStatusNothing | XIMStatusNone)) != 0)
                        icstyle = st;
                }
                if (icstyle != 0)
                    break;
            }
            api.XFree(styles);
            if (icstyle == 0)
                return;
            if ((icstyle & XIMPreeditCallbacks) != 0) {
                // The callbacks are static functions, so each entry carries this as its client
                // data, and they cast it back to reach the backend.
                callbacks[0] = {reinterpret_cast<XPointer>(this), preeditstart};
                callbacks[1] = {reinterpret_cast<XPointer>(this), preeditdone};
                callbacks[2] = {reinterpret_cast<XPointer>(this), preeditdraw};
                callbacks[3] = {reinterpret_cast<XPointer>(this), preeditcaret};
                XVaNestedList list = api.XVaCreateNestedList(
                    0, XNPreeditStartCallback, &callbacks[0], XNPreeditDoneCallback, &callbacks[1],
                    XNPreeditDrawCallback, &callbacks[2], XNPreeditCaretCallback, &callbacks[3], nullptr);
                ic = api.XCreateIC(im, XNInputStyle, icstyle, XNClientWindow, Window(window), XNFocusWindow,
                                   Window(window), XNPreeditAttributes, list, nullptr);
                api.XFree(list);
            } else if ((icstyle & XIMPreeditPosition) != 0) {
                // The spot is the caret's lower left corner, in the window's coordinates. It was
                // remembered by setinputspot, which may have been called before any context
                // existed.
                XPoint at = {short(spot.x), short(spot.y + spot.height)};
                XVaNestedList list = api.XVaCreateNestedList(0, XNSpotLocation, &at, nullptr);
                ic = api.XCreateIC(im, XNInputStyle, icstyle, XNClientWindow, Window(window), XNFocusWindow,
                                   Window(window), XNPreeditAttributes, list, nullptr);
                api.XFree(list);
            } else
                ic = api.XCreateIC(im, XNInputStyle, icstyle, XNClientWindow, Window(window), XNFocusWindow,
                                   Window(window), nullptr);
            // icwindow is set only after this test, so it does not name a window when no context
            // was made.
            if (ic == nullptr)
                return;
            icwindow = Window(window);
            icinline = inlinetext;
            // The input method may want more events of the window than it already sends.
            unsigned long filter = 0;
            // XSelectInput replaces the window's event mask as a whole. The usual windowevents
            // must therefore be given again beside the input method's own, or the window would
            // stop reporting input and exposure.
            api.XGetICValues(ic, XNFilterEvents, &filter, nullptr);
            api.XSelectInput(display, icwindow, windowevents | long(filter));
        }
        api.XSetICFocus(ic);
    }

    void resetinput(KXWindowId window) override
    {
        if (ic == nullptr || icwindow != Window(window))
            return;
        // What the field shows stays as it is; the input method's copy is dropped.
        char *left = api.Xutf8ResetIC(ic);
        // The text that was being composed is handed over to the caller, who must free it; it is
        // null when there was none.
        if (left != nullptr)
            api.XFree(left);
        preedit.clear();
    }

    // The spot is remembered even when no context exists or it belongs to another window, since
    // setinput reads it when it creates one. It is passed on at once only to a context that shows
    // its text at the spot; with the callback style the engine draws the composition itself.
    void setinputspot(KXWindowId window, const KXRectangle &caret) override
    {
        spot = caret;
        if (ic == nullptr || icwindow != Window(window) || (icstyle & XIMPreeditPosition) == 0)
            return;
        XPoint at = {short(caret.x), short(caret.y + caret.height)};
        XVaNestedList list = api.XVaCreateNestedList(0, XNSpotLocation, &at, nullptr);
        api.XSetICValues(ic, XNPreeditAttributes, list, nullptr);
        api.XFree(list);
    }

    // Asking for the language can itself open the input method, as only an open one knows its
    // locale. The answer is empty when none could be opened.
    std::string inputlanguage() override
    {
        tryim();
        return im != nullptr ? imlanguage : std::string();
    }

    // The keyboard's layouts are its XKB groups (at most four), named by their atoms.
    bool keyboardlayouts(std::vector<std::string> &names, size_t &current) override
    {
        names.clear();
        // An empty description is allocated and only its group names are then fetched, which costs
        // far less than reading the whole keyboard map.
        XkbDescPtr kb = api.XkbAllocKeyboard();
        if (kb == nullptr)
            return false;
        if (api.XkbGetNames(display, XkbGroupNamesMask, kb) == Success && kb->names != nullptr)
            for (int g = 0; g < XkbNumKbdGroups && kb->names->groups[g] != None; g++) {
                char *name = api.XGetAtomName(display, kb->names->groups[g]);
                // A group whose name cannot be read still gets an entry, an empty one. The index
                // in names has to equal the XKB group number, because current is a group number
                // and setkeyboardlayout takes the index as one.
                names.push_back(name != nullptr ? name : "");
                if (name != nullptr)
                    api.XFree(name);
            }
        api.XkbFreeKeyboard(kb, 0, True);
        XkbStateRec state;
        if (names.empty() || api.XkbGetState(display, XkbUseCoreKbd, &state) != Success)
            return false;
        current = state.group;
        return true;
    }

    // The index is a position in the list from keyboardlayouts. Numbers past XKB's four groups are
    // ignored.
    void setkeyboardlayout(size_t index) override
    {
        if (index < XkbNumKbdGroups) {
            api.XkbLockGroup(display, XkbUseCoreKbd, unsigned(index));
            api.XFlush(display);
        }
    }

    // Sets the program's icon and refreshes the windows; puticon keeps a window's own icon where
    // there is one. A zero size or too few pixels leaves the icon empty, which removes the
    // property. An icon of 48 by 48 makes 2 + 2304 = 2306 numbers.
    void seticon(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height) override
    {
        icon.clear();
        if (width != 0 && height != 0 && argb.size() >= size_t(width) * height) {
            // The icon property: width, height, then the pixels, each a CARDINAL (a long here).
            icon.push_back(long(width));
            icon.push_back(long(height));
            for (size_t i = 0; i < size_t(width) * height; i++)
                icon.push_back(long(argb[i]));
        }
        for (auto &w : windows)
            puticon(w.first);
        api.XFlush(display);
    }

    // Gives one window an icon over the program's. An empty or too short picture removes it again,
    // and puticon then falls back to the program's icon.
    void setwindowicon(KXWindowId window, const std::vector<uint32_t> &argb, uint16_t width,
                       uint16_t height) override
    {
        if (!known(Window(window)))
            return;
        std::vector<long> &own = windowicons[Window(window)];
        own.clear();
        if (width != 0 && height != 0 && argb.size() >= size_t(width) * height) {
            own.push_back(long(width));
            own.push_back(long(height));
            for (size_t i = 0; i < size_t(width) * height; i++)
                own.push_back(long(argb[i]));
        }
        // Erasing the entry destroys the vector that own refers to, so own must not be used after
        // this.
        if (own.empty())
            windowicons.erase(Window(window));
        puticon(Window(window));
        api.XFlush(display);
    }

    void setdragimage(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                      const KXPoint &offset) override
    {
        if (transfer != nullptr)
            transfer->setdragimage(argb, width, height, offset);
    }

    // Turns a picture into a two-colour X cursor and returns the number setcursor and freecursor
    // know it by. The arrow is returned when the size does not fit the pixels, when no number is
    // free or when the server gives no cursor; the arrow is not in made, so passing it to
    // freecursor does nothing.
    KXCursorShape makecursor(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                             const KXPoint &hot) override
    {
        if (argb.size() != size_t(width) * height || width == 0 || height == 0)
            return KXCS_ARROW;
        // Takes the lowest free number from KXCS_MADE to 255, so the numbers of freed cursors are
        // used again. The limit comes from the map's 8-bit key.
        int n = KXCS_MADE;
        while (n < 256 && made.count(uint8_t(n)) != 0)
            n++;
        if (n == 256)
            return KXCS_ARROW;
        // Two bitmaps, rows padded to bytes, the first pixel in the lowest bit: dark pixels in
        // the source (the foreground, black), the shown ones in the mask.
        size_t row = (size_t(width) + 7) / 8;
        std::vector<char> source(row * height, 0), mask(row * height, 0);
        for (uint16_t y = 0; y < height; y++)
            for (uint16_t x = 0; x < width; x++) {
                uint32_t p = argb[size_t(y) * width + x];
                // The weights add up to 100, so the sum runs from 0 to 25500 and the middle is
                // 12800. Pure red gives 7650 and is drawn black; pure green gives 15045 and is
                // drawn white. A pixel counts as shown from an alpha of 128 on. Transparent pixels
                // may set a bit in the source too, but the mask hides them.
                uint32_t light = ((p >> 16) & 255) * 30 + ((p >> 8) & 255) * 59 + (p & 255) * 11;
                char bit = char(1 << (x & 7));
                if ((p >> 24) >= 128)
                    mask[y * row + x / 8] |= bit;
                if (light < 128 * 100)
                    source[y * row + x / 8] |= bit;
            }
        Pixmap s = api.XCreateBitmapFromData(display, root, source.data(), width, height);
        Pixmap m = api.XCreateBitmapFromData(display, root, mask.data(), width, height);
        XColor black = {}, white = {};
        white.red = white.green = white.blue = 0xFFFF;
        black.flags = white.flags = DoRed | DoGreen | DoBlue;
        // The hot spot is pulled inside the picture because X refuses a cursor whose hot spot lies
        // outside it. The cursor does not depend on the two bitmaps once it is made, so they are
        // freed right after.
        Cursor c = api.XCreatePixmapCursor(display, s, m, &black, &white,
                                           unsigned(std::clamp<int>(hot.x, 0, width - 1)),
                                           unsigned(std::clamp<int>(hot.y, 0, height - 1)));
        api.XFreePixmap(display, s);
        api.XFreePixmap(display, m);
        if (c == None)
            return KXCS_ARROW;
        made[uint8_t(n)] = c;
        return KXCursorShape(n);
    }

    // Built-in shapes and unknown numbers are not in made and are ignored. A window that still
    // shows the cursor keeps it, since the server holds it until no window refers to it.
    void freecursor(KXCursorShape shape) override
    {
        auto it = made.find(shape);
        if (it == made.end())
            return;
        api.XFreeCursor(display, it->second);
        made.erase(it);
    }

    void setcursor(KXWindowId window, KXCursorShape shape) override
    {
        if (!known(Window(window)))
            return;
        // A number that no longer stands for a made cursor leaves the window's cursor as it is.
        if (shape >= KXCS_MADE) {
            auto it = made.find(shape);
            if (it != made.end())
                api.XDefineCursor(display, Window(window), it->second);
            return;
        }
        // Keeps the index inside xcursors, which has KXCS_NONE + 1 slots. Numbers between
        // KXCS_NONE and KXCS_MADE have no meaning here and are ignored.
        if (shape > KXCS_NONE)
            return;
        Cursor &c = xcursors[shape];
        // A built-in cursor is made the first time a window asks for it, then shared by the
        // windows until close.
        if (c == None) {
            if (shape == KXCS_NONE) {
                // No cursor: a cursor of one transparent pixel.
                char bits = 0;
                Pixmap blank = api.XCreateBitmapFromData(display, root, &bits, 1, 1);
                XColor black = {};
                c = api.XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
                api.XFreePixmap(display, blank);
            } else {
                // Indexed by the shape's number, so the order must follow the shapes that come
                // before KXCS_NONE. A shape added there needs its glyph at the same position, or
                // the index would run past the end.
                static const unsigned int glyphs[] = {XC_left_ptr, XC_xterm, XC_crosshair, XC_watch,
                                                      XC_hand2};
                c = api.XCreateFontCursor(display, glyphs[shape]);
            }
        }
        api.XDefineCursor(display, Window(window), c);
    }

    // X has no pitch or duration per beep: they are settings of the keyboard and have to be
    // changed before the bell is rung. The loudness maps 0 to -100, 50 to 0 and 100 to 100, and
    // larger values count as 100.
    void beep(uint8_t loudness, uint16_t pitch, uint16_t duration) override
    {
        XKeyboardControl bell;
        bell.bell_pitch = pitch;
        bell.bell_duration = duration;
        api.XChangeKeyboardControl(display, KBBellPitch | KBBellDuration, &bell);
        // XBell's percent: -100 silent, 0 the server's volume, 100 the loudest.
        api.XBell(display, std::min(100, int(loudness)) * 2 - 100);
        api.XFlush(display);
    }

    // Selections, the clipboard and drag and drop: refused when the transfer part could not
    // bind its functions.
    bool setselection(KXSelectionKind kind, std::shared_ptr<KXOffer> offer) override
    {
        return transfer != nullptr && transfer->setselection(kind, std::move(offer));
    }
    bool ownsselection(KXSelectionKind kind) override
    {
        return transfer != nullptr && transfer->ownsselection(kind);
    }
    bool selectiontargets(KXSelectionKind kind, std::vector<std::string> &targets) override
    {
        return transfer != nullptr && transfer->selectiontargets(kind, targets);
    }
    bool selectiondata(KXSelectionKind kind, const std::string &target, std::string &bytes) override
    {
        return transfer != nullptr && transfer->selectiondata(kind, target, bytes);
    }
    void saveclipboard() override
    {
        if (transfer != nullptr)
            transfer->saveclipboard();
    }
    bool dragtargets(std::vector<std::string> &targets) override
    {
        return transfer != nullptr && transfer->dragtargets(targets);
    }
    bool dragdata(const std::string &target, std::string &bytes) override
    {
        return transfer != nullptr && transfer->dragdata(target, bytes);
    }
    void dragstatus(KXWindowId window, uint32_t action) override
    {
        if (transfer != nullptr)
            transfer->dragstatus(Window(window), action);
    }
    void dragfinished(KXWindowId window, uint32_t action) override
    {
        if (transfer != nullptr)
            transfer->dragfinished(Window(window), action);
    }
    uint32_t dodrag(std::shared_ptr<KXOffer> offer, uint32_t allowed, KXDragTracker &tracker) override
    {
        return transfer != nullptr ? transfer->dodrag(std::move(offer), allowed, tracker) : 0;
    }
    void flush() override
    {
        api.XFlush(display);
    }

    // Goes further than flush: it waits until the server has handled the requests sent so far, so
    // errors they caused have reached protocolerror by then. False keeps the events already
    // queued.
    void sync() override
    {
        api.XSync(display, False);
    }

    void stacking(std::vector<KXWindowId> &order) override
    {
        order.clear();
        // The root's children come back to front; under a window manager that frames its
        // clients, a child is a frame holding one of the engine's windows.
        Window rootback, parent, *children = nullptr;
        unsigned int count = 0;
        if (api.XQueryTree(display, root, &rootback, &parent, &children, &count) == 0)
            return;
        for (unsigned int i = 0; i < count; i++) {
            Window w = children[i];
            // The child may be one of the engine's windows itself, for instance one the window
            // manager does not frame. Otherwise its own children are searched, one level down, and
            // a child holding none of the engine's windows belongs to somebody else and is
            // skipped.
            if (windows.count(w) == 0) {
                Window *inner = nullptr;
                unsigned int n = 0;
                w = 0;
                if (api.XQueryTree(display, children[i], &rootback, &parent, &inner, &n) != 0)
                    for (unsigned int k = 0; k < n && w == 0; k++)
                        if (windows.count(inner[k]) != 0)
                            w = inner[k];
                if (inner != nullptr)
                    api.XFree(inner);
                if (w == 0)
                    continue;
            }
            XWindowAttributes a;
            // Closed and minimised windows are left out, so order lists what is on the screen, the
            // backmost first.
            if (api.XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable)
                order.push_back(KXWindowId(w));
        }
        if (children != nullptr)
            api.XFree(children);
    }

    bool grabscreen(const KXRectangle &rect, std::vector<uint32_t> &pixels) override
    {
        if (rect.width == 0 || rect.height == 0)
            return false;
        api.XFlush(display);
        XImage *im =
            api.XGetImage(display, root, rect.x, rect.y, rect.width, rect.height, AllPlanes, ZPixmap);
        // The server refuses a rectangle that reaches beyond the screen, and the grab then fails
        // as a whole instead of returning a part.
        if (im == nullptr)
            return false;
        // The pixel's components by the visual's masks, widened to 8 bits each.
        auto component = [](unsigned long pixel, unsigned long mask) -> uint32_t {
            // Without this test the search for the lowest set bit of an empty mask would not end.
            if (mask == 0)
                return 0;
            int shift = 0, bits = 0;
            while (((mask >> shift) & 1) == 0)
                shift++;
            while (((mask >> (shift + bits)) & 1) != 0)
                bits++;
            uint32_t v = uint32_t((pixel & mask) >> shift);
            // With 8 bits or more the top 8 are kept: 1023 of a 10-bit component becomes 255.
            // Narrower components are scaled with rounding: for 5 bits, 31 gives (7905 + 15) / 31
            // = 255 and 16 gives (4080 + 15) / 31 = 132. A plain shift would leave full white
            // short of 255.
            return bits >= 8 ? v >> (bits - 8) : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
        };
        pixels.resize(size_t(rect.width) * rect.height);
        for (int y = 0; y < rect.height; y++)
            for (int x = 0; x < rect.width; x++) {
                unsigned long p = XGetPixel(im, x, y);
                // The result is ARGB with the alpha forced to opaque, since the image's masks
                // describe only the three colours.
                pixels[size_t(y) * rect.width + size_t(x)] = 0xFF000000u | component(p, im->red_mask) << 16 |
                                                             component(p, im->green_mask) << 8 |
                                                             component(p, im->blue_mask);
            }
        XDestroyImage(im);
        return true;
    }

  private:
    // Indices into atoms, in the order of the names listed in open. NATOMS gives the array its
    // size and must stay last.
    enum {
        PROTOCOLS,
        DELETE,
        NAME,
        UTF8,
        TYPE,
        TYPE_NORMAL,
        TYPE_DIALOG,
        TYPE_UTILITY,
        TYPE_POPUP,
        TYPE_TOOLTIP,
        MOTIF,
        STATE,
        STATE_MODAL,
        STATE_FULLSCREEN,
        WORKAREA,
        CLIPBOARD,
        OPACITY,
        PID,
        ICON,
        NATOMS
    };
    std::string displayname;
    Display *display = nullptr;
    int screennumber = 0;
    Window root = 0;
    KeyCode escapekey = 0, periodkey = 0;   // the keys of a cancel (see cancelkey)
    uint16_t rootwidth = 0, rootheight = 0; // the root window's size as last configured
    Atom atoms[NATOMS] = {};
    GC gc = nullptr;
    XImage *image = nullptr;
    // The engine's living windows with their last known rectangles, positions being those on the
    // root window. Membership here is the test for a window being the engine's own; see known.
    std::map<Window, KXRectangle> windows;
    X11Transfer *transfer = nullptr; // selections, the clipboard and drag and drop
    std::set<Window> hidden;         // unmapped by the engine (closed), not minimised
    Cursor xcursors[KXCS_NONE + 1] = {};
    std::map<uint8_t, Cursor> made; // cursors made from pixels, by number
    // Events made from one X event beside the one returned (the program's suspend and resume).
    std::deque<KXPlatformEvent> outbox;
    bool active = true; // one of the windows has the keyboard focus, or none was ever shown
    // The events asked for on the engine's windows. setinput must repeat them when it adds what
    // the input method wants.
    static const long windowevents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                     ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                                     LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
    // The input method and its one input context (for the window icwindow), what it composes
    // inline and its cursor there, and where the composition stands in the window.
    XIM im = nullptr;
    bool imtried = false; // openim was called (once a connection)
    XIC ic = nullptr;
    Window icwindow = 0;
    bool icinline = false;
    XIMStyle icstyle = 0;
    std::string imlanguage;
    bool imutf8 = false; // its multi-byte texts are UTF-8
    XICCallback callbacks[4] = {};
    // Kept as whole characters and not as UTF-8, because the input method counts positions and
    // lengths in characters.
    std::u32string preedit;
    int preeditcursor = 0;
    // One entry per character of preedit. preeditdraw changes both together so that the positions
    // stay in step.
    std::vector<XIMFeedback> preeditlooks;
    KXRectangle spot = {0, 0, 0, 0};
    std::vector<long> icon;                          // the windows' icon property (empty: none)
    std::map<Window, std::vector<long>> windowicons; // windows' own icons, over the program's

    // A window's icon: its own, else the program's.
    void puticon(Window w)
    {
        // This choice is what lets seticon refresh the windows without overwriting an icon of
        // their own. With nothing to show, the property is deleted, not written empty.
        auto own = windowicons.find(w);
        const std::vector<long> &shown = own != windowicons.end() ? own->second : icon;
        if (shown.empty())
            api.XDeleteProperty(display, w, atoms[ICON]);
        else
            api.XChangeProperty(display, w, atoms[ICON], XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(shown.data()), int(shown.size()));
    }

    void tryim()
    {
        // The mark is set before the attempt, so an input method that cannot be opened costs its
        // start-up time once and not whenever a field takes text.
        if (!imtried && display != nullptr) {
            imtried = true;
            openim();
        }
    }

    void openim()
    {
        // The input method speaks the user's locale. The engine's own text never depends on the
        // locale, so the character type is the user's only while the connection is made; the
        // input method keeps what it was opened with.
        const char *current = setlocale(LC_CTYPE, nullptr);
        // A copy is needed because the string setlocale returns may be overwritten by the next
        // call. The function has no early return, so the saved locale is put back whatever fails
        // in between; an exit added here would have to restore it too.
        std::string saved = current != nullptr ? current : "C";
        // Falls back to the plain C locale when the user's is not installed or Xlib does not
        // support it.
        if (setlocale(LC_CTYPE, "") == nullptr || !api.XSupportsLocale())
            setlocale(LC_CTYPE, "C");
        // The empty string makes Xlib take the modifiers from the user's environment, where the
        // wanted input method is named.
        if (api.XSupportsLocale() && api.XSetLocaleModifiers("") != nullptr)
            im = api.XOpenIM(display, nullptr, nullptr, nullptr);
        if (im != nullptr) {
            const char *l = api.XLocaleOfIM(im);
            imlanguage = l != nullptr ? l : "";
            std::string lower;
            for (char c : imlanguage)
                lower += char(tolower((unsigned char)c));
            // Judged by the locale's name: en_US.UTF-8 in lower case contains utf-8. preeditdraw
            // decides by this how to read the input method's multi-byte text.
            imutf8 = lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
            static XIMCallback gone;
            gone = {reinterpret_cast<XPointer>(this), imgone};
            api.XSetIMValues(im, XNDestroyCallback, &gone, nullptr);
        }
        setlocale(LC_CTYPE, saved.c_str());
    }

    // The input method's server went away: its input method and context are gone with it.
    static void imgone(XIM, XPointer self, XPointer)
    {
        // The pointers are only forgotten. Xlib has already disposed of both objects, so
        // XDestroyIC or XCloseIM on them, here or later in close, would touch freed memory.
        X11Backend *b = reinterpret_cast<X11Backend *>(self);
        b->im = nullptr;
        b->ic = nullptr;
        b->icwindow = 0;
        b->preedit.clear();
    }

    // The inline composition as a compose event: the whole text unconfirmed, with its cursor and
    // the characters being converted (shown reversed by the input method's feedback).
    void composed()
    {
        // The record is queued in outbox and not returned, because this runs in callbacks from
        // inside Xlib calls; nextevent picks it up. A caret of -1 goes with an empty composition.
        // The caret and the converted range count characters, whereas text is UTF-8 bytes.
        KXPlatformEvent ev;
        ev.what = KXEV_COMPOSE;
        ev.window = KXWindowId(icwindow);
        for (char32_t c : preedit)
            pututf8(ev.text, c);
        ev.fixed = 0;
        ev.caret = preedit.empty() ? -1 : preeditcursor;
        // The range runs from the first reversed character to one past the last. With characters 2
        // and 3 of five reversed it is 2 to 4. A found character sets convertto to at least 1, so
        // a zero there means that none was found yet.
        for (size_t i = 0; i < preeditlooks.size() && i < preedit.size(); i++)
            if ((preeditlooks[i] & XIMReverse) != 0) {
                if (ev.convertto == 0)
                    ev.convertfrom = uint16_t(std::min<size_t>(i, 0xFFFF));
                ev.convertto = uint16_t(std::min<size_t>(i + 1, 0xFFFF));
            }
        outbox.push_back(ev);
    }

    static Bool preeditstart(XIC, XPointer self, XPointer)
    {
        X11Backend *b = reinterpret_cast<X11Backend *>(self);
        b->preedit.clear();
        b->preeditlooks.clear();
        b->preeditcursor = 0;
        return -1; // no limit on the length
    }

    static Bool preeditdone(XIC, XPointer self, XPointer)
    {
        // The composition is over. Sending it once more, now empty, makes the engine take the
        // unconfirmed text away; confirmed text comes separately, as a key press with text.
        X11Backend *b = reinterpret_cast<X11Backend *>(self);
        b->preedit.clear();
        b->preeditlooks.clear();
        b->preeditcursor = 0;
        b->composed();
        return True;
    }

    static Bool preeditdraw(XIC, XPointer self, XPointer data)
    {
        // Applies one change to the kept composition and reports the whole of it. A missing text
        // is a plain deletion: text stays empty and the replaced characters simply go.
        X11Backend *b = reinterpret_cast<X11Backend *>(self);
        const XIMPreeditDrawCallbackStruct *d = reinterpret_cast<XIMPreeditDrawCallbackStruct *>(data);
        if (d == nullptr)
            return True;
        std::u32string text;
        if (d->text != nullptr) {
            if (d->text->encoding_is_wchar) {
                if (d->text->string.wide_char != nullptr)
                    for (unsigned i = 0; i < d->text->length; i++)
                        text += char32_t(d->text->string.wide_char[i]);
            } else if (d->text->string.multi_byte != nullptr) {
                const char *mb = d->text->string.multi_byte;
                if (b->imutf8)
                    text = fromutf8(mb, strlen(mb));
                else
                    for (const char *p = mb; *p != 0; p++)
                        text += char32_t((unsigned char)*p);
            }
        }
        // The change replaces chg_length characters from chg_first, both kept inside the text.
        size_t first = std::min<size_t>(size_t(std::max(d->chg_first, 0)), b->preedit.size());
        // Both numbers come from the input method and are not taken on trust. For a composition of
        // 4 characters, a change of 5 characters from position 2 is cut to 2, so that replace and
        // the erase below stay inside the text.
        size_t count = std::min<size_t>(size_t(std::max(d->chg_length, 0)), b->preedit.size() - first);
        b->preedit.replace(first, count, text);
        std::vector<XIMFeedback> looks(text.size(), 0);
        if (d->text != nullptr && d->text->feedback != nullptr)
            for (size_t i = 0; i < looks.size() && i < d->text->length; i++)
                looks[i] = d->text->feedback[i];
        // preedit has its new length by now, so the old one is worked out backwards to bring the
        // looks to it before the same replacement is made on them. With 4 old characters, 2
        // replaced by 3, preedit has 5: 5 - 3 + 2 = 4. After the erase and the insert the looks
        // also number 5.
        b->preeditlooks.resize(b->preedit.size() - text.size() + count, 0);
        b->preeditlooks.erase(b->preeditlooks.begin() + long(first),
                              b->preeditlooks.begin() + long(first + count));
        b->preeditlooks.insert(b->preeditlooks.begin() + long(first), looks.begin(), looks.end());
        b->preeditcursor = std::clamp(d->caret, 0, int(b->preedit.size()));
        b->composed();
        return True;
    }

    static Bool preeditcaret(XIC, XPointer self, XPointer data)
    {
        // The input method asks for the cursor to be moved. A direction not handled here leaves it
        // where it was, and the clamp below keeps it from 0 to the length of the composition.
        X11Backend *b = reinterpret_cast<X11Backend *>(self);
        XIMPreeditCaretCallbackStruct *d = reinterpret_cast<XIMPreeditCaretCallbackStruct *>(data);
        if (d == nullptr)
            return True;
        int n = int(b->preedit.size());
        switch (d->direction) {
        case XIMAbsolutePosition:
            b->preeditcursor = d->position;
            break;
        case XIMForwardChar:
            b->preeditcursor++;
            break;
        case XIMBackwardChar:
            b->preeditcursor--;
            break;
        case XIMLineStart:
            b->preeditcursor = 0;
            break;
        case XIMLineEnd:
            b->preeditcursor = n;
            break;
        default:
            break;
        }
        b->preeditcursor = std::clamp(b->preeditcursor, 0, n);
        // The input method reads the resulting position back from its own structure.
        d->position = b->preeditcursor;
        b->composed();
        return True;
    }
    unsigned repeatkey = 0; // the key whose release was dropped as a repeat

    // Whether a FocusIn for one of the windows waits in the queue (the queue is left as it is).
    bool focuscoming()
    {
        // The predicate returns False for whatever it sees, so XCheckIfEvent walks through the
        // entire queue and takes nothing out; the finding travels back through look. Only events
        // that have already arrived can be found.
        struct Look {
            X11Backend *self;
            bool found;
        } look = {this, false};
        XEvent e;
        api.XCheckIfEvent(
            display, &e,
            [](Display *, XEvent *ev, XPointer arg) -> Bool {
                Look *l = reinterpret_cast<Look *>(arg);
                if (ev->type == FocusIn && ev->xfocus.mode != NotifyGrab && l->self->known(ev->xfocus.window))
                    l->found = true;
                return False;
            },
            reinterpret_cast<XPointer>(&look));
        return look.found;
    }

    static uint16_t modifiers(unsigned int state)
    {
        // For example, Shift with Control gives 1 + 2 = 3, and Caps Lock adds 0x80. Other bits of
        // X's state, such as those for the mouse buttons, are dropped.
        return uint16_t(((state & ShiftMask) ? 1 : 0) | ((state & ControlMask) ? 2 : 0) |
                        ((state & Mod1Mask) ? 4 : 0) | ((state & Mod4Mask) ? 8 : 0) |
                        ((state & LockMask) ? 0x80 : 0));
    }

    void sizehints(Window w, const KXRectangle &r, uint16_t minw, uint16_t minh, uint16_t maxw, uint16_t maxh,
                   bool resizable)
    {
        XSizeHints *h = api.XAllocSizeHints();
        if (h == nullptr)
            return;
        // The US flags state that position and size were chosen on purpose, which asks the window
        // manager to keep them instead of placing the window itself.
        h->flags = USPosition | USSize | PMinSize | PMaxSize;
        h->x = r.x;
        h->y = r.y;
        h->width = r.width;
        h->height = r.height;
        if (resizable) {
            h->min_width = minw;
            h->min_height = minh;
            h->max_width = maxw;
            h->max_height = maxh;
        } else {
            // A fixed size is expressed by equal minimum and maximum, as X has no separate flag
            // for it.
            h->min_width = h->max_width = r.width;
            h->min_height = h->max_height = r.height;
        }
        api.XSetWMNormalHints(display, w, h);
        api.XFree(h);
    }

    bool known(Window w) const
    {
        return windows.count(w) != 0;
    }
    // A plain function for the transfer part, which open gives it along with this. The pointer
    // must have been an X11Backend pointer when it became a void pointer, as the cast back assumes
    // exactly that type.
    static bool isknown(void *self, Window w)
    {
        return static_cast<X11Backend *>(self)->known(w);
    }

    // Turns one X event into one record and returns false for an event the engine need not see. A
    // second record, where there is one, goes to outbox and is delivered after the one in ev.
    bool translate(XEvent &e, KXPlatformEvent &ev)
    {
        ev = KXPlatformEvent();
        Window w = e.xany.window;
        if (w == root && w != 0) {
            // The root changing size (the screens were set up anew) or the work area changing.
            if (e.type == ConfigureNotify) {
                // A change that leaves the root's size alone says nothing new about the screens
                // and is dropped.
                if (e.xconfigure.width == rootwidth && e.xconfigure.height == rootheight)
                    return false;
                rootwidth = uint16_t(e.xconfigure.width);
                rootheight = uint16_t(e.xconfigure.height);
            } else if (e.type != PropertyNotify || e.xproperty.atom != atoms[WORKAREA])
                return false;
            ev.what = KXEV_SCREEN;
            return true;
        }
        if (!known(w))
            return false; // a window destroyed since, or not ours
        ev.window = KXWindowId(w);
        switch (e.type) {
        case ButtonPress:
        case ButtonRelease: {
            unsigned b = e.xbutton.button;
            // X reports a wheel notch as a press and a release of buttons 4 to 7. The release is
            // dropped, so a notch counts once; buttons 4, 5, 6 and 7 become messages 0, 1, 2 and
            // 3.
            if (b >= 4 && b <= 7) {
                if (e.type == ButtonRelease)
                    return false;
                ev.what = KXEV_WHEEL;
                ev.message = b == 4 ? 0 : b == 5 ? 1 : b == 6 ? 2 : 3;
            } else if (b <= 3) {
                ev.what = e.type == ButtonPress ? KXEV_MOUSE_DOWN : KXEV_MOUSE_UP;
                ev.button = uint16_t(b);
            } else
                return false;
            ev.when = uint32_t(e.xbutton.time);
            if (transfer != nullptr)
                transfer->seen(e.xbutton.time);
            ev.where = {int16_t(e.xbutton.x_root), int16_t(e.xbutton.y_root)};
            ev.local = {int16_t(e.xbutton.x), int16_t(e.xbutton.y)};
            ev.modifiers = modifiers(e.xbutton.state);
            return true;
        }
        case MotionNotify: {
            // Only the last of a run of moves counts.
            XEvent next;
            while (api.XCheckTypedWindowEvent(display, w, MotionNotify, &next))
                e = next;
            ev.what = KXEV_OS;
            ev.message = 0xFA000000u;
            ev.when = uint32_t(e.xmotion.time);
            ev.where = {int16_t(e.xmotion.x_root), int16_t(e.xmotion.y_root)};
            ev.local = {int16_t(e.xmotion.x), int16_t(e.xmotion.y)};
            ev.modifiers = modifiers(e.xmotion.state);
            return true;
        }
        case KeyPress:
        case KeyRelease: {
            // A release followed at once by a press of the same key is the key repeating.
            bool repeat = e.type == KeyPress && repeatkey == e.xkey.keycode;
            repeatkey = 0;
            // X sends a repeating key as a release and a press with the same time. The release is
            // held back and its key remembered, and the press that follows becomes KXEV_AUTO_KEY,
            // so a held key gives one key down, then auto keys, then one key up. The queue is
            // checked first because XPeekEvent blocks on an empty one.
            if (e.type == KeyRelease && api.XEventsQueued(display, QueuedAfterReading) > 0) {
                XEvent next;
                api.XPeekEvent(display, &next);
                if (next.type == KeyPress && next.xkey.time == e.xkey.time &&
                    next.xkey.keycode == e.xkey.keycode) {
                    repeatkey = e.xkey.keycode;
                    return false;
                }
            }
            char buffer[8] = {0};
            KeySym sym = 0;
            uint8_t c = 0;
            // Releases take the other branch, because Xutf8LookupString is defined for key presses
            // only.
            if (e.type == KeyPress && ic != nullptr && w == icwindow) {
                // Through the input method: what it gives is confirmed text. One character the
                // native set holds is a typed key; more, or one it lacks, is committed input.
                std::string typed(64, '\0');
                Status status = 0;
                int n = api.Xutf8LookupString(ic, &e.xkey, &typed[0], int(typed.size()), &sym, &status);
                // On overflow the return value is the size needed and the text was not delivered,
                // so the call is repeated with a buffer of that size.
                if (status == XBufferOverflow && n > 0) {
                    typed.assign(size_t(n), '\0');
                    n = api.Xutf8LookupString(ic, &e.xkey, &typed[0], n, &sym, &status);
                }
                // For other states, such as a key symbol without text, the buffer holds nothing
                // meaningful and is emptied.
                typed.resize(size_t(status == XLookupChars || status == XLookupBoth ? std::max(n, 0) : 0));
                std::u32string chars = fromutf8(typed.data(), typed.size());
                uint8_t native = 0;
                if (chars.size() == 1 && chars[0] < 0x10000)
                    native = chars[0] < 0x80 ? uint8_t(chars[0]) : KXS_unicodetomacroman(uint16_t(chars[0]));
                // Zero or a question mark from the conversion means that Mac Roman lacks the
                // character. A typed question mark is not mistaken for that, being below 0x80. A
                // character above U+FFFF is not converted, keeps native at 0 and so counts as
                // lacking.
                bool lacking = chars.size() == 1 && chars[0] >= 0x80 && (native == 0 || native == '?');
                // An é, which Mac Roman has, goes on as a typed key; a Japanese syllable becomes a
                // compose event. So does a single character that arrives with key code 0, since no
                // real key stands behind it. A fixed of -1 tells confirmed text from composed,
                // which sends 0.
                if (chars.size() > 1 || lacking || (chars.size() == 1 && e.xkey.keycode == 0)) {
                    preedit.clear();
                    ev.what = KXEV_COMPOSE;
                    ev.text = typed;
                    ev.fixed = -1;
                    ev.when = uint32_t(e.xkey.time);
                    return true;
                }
                c = native;
            } else {
                int n = api.XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
                // XLookupString answers in Latin-1, so values from 0x80 on still need conversion
                // to the native set. Keys without exactly one character, such as the arrows, leave
                // c at 0.
                if (n == 1) {
                    uint8_t latin = uint8_t(buffer[0]);
                    c = latin < 0x80 ? latin : KXS_unicodetomacroman(latin);
                }
            }
            uint8_t code = KX_x11keycode(e.xkey.keycode);
            ev.what = e.type == KeyPress ? (repeat ? KXEV_AUTO_KEY : KXEV_KEY_DOWN) : KXEV_KEY_UP;
            // The character is in the low byte and the virtual key code in the one above: Return,
            // X key code 36, gives 0x240D. A key without a place in the table reports 0x7F there.
            ev.message = uint32_t(c) | (uint32_t(code == 0xFF ? 0x7F : code) << 8);
            ev.when = uint32_t(e.xkey.time);
            if (transfer != nullptr)
                transfer->seen(e.xkey.time);
            ev.where = {int16_t(e.xkey.x_root), int16_t(e.xkey.y_root)};
            ev.local = {int16_t(e.xkey.x), int16_t(e.xkey.y)};
            ev.modifiers = modifiers(e.xkey.state);
            // Here text is one native byte, unlike in a compose event, where it is UTF-8.
            if (c != 0)
                ev.text.assign(1, char(c));
            return true;
        }
        case Expose:
            ev.what = KXEV_UPDATE;
            ev.rect = {int16_t(e.xexpose.x), int16_t(e.xexpose.y), uint16_t(e.xexpose.width),
                       uint16_t(e.xexpose.height)};
            return true;
        case ConfigureNotify: {
            // The position on the screen, whatever frame the window manager put around it.
            int x = 0, y = 0;
            Window child;
            // Under a window manager the coordinates in the event can be relative to the frame, so
            // the corner is translated to the root window instead.
            api.XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
            KXRectangle r = {int16_t(x), int16_t(y), uint16_t(e.xconfigure.width),
                             uint16_t(e.xconfigure.height)};
            KXRectangle &old = windows[w];
            // Drops the echo of setgeometry, which had already stored this rectangle, as well as
            // repeated notifications. Anything else is stored before it is reported, so
            // getgeometry agrees with the event.
            if (old.x == r.x && old.y == r.y && old.width == r.width && old.height == r.height)
                return false;
            old = r;
            ev.what = KXEV_CONFIGURE;
            ev.rect = r;
            return true;
        }
        case ClientMessage:
            if (e.xclient.message_type == atoms[PROTOCOLS] && e.xclient.format == 32 &&
                Atom(e.xclient.data.l[0]) == atoms[DELETE]) {
                ev.what = KXEV_CLOSE;
                return true;
            }
            return false; // any other client message is not ours to read
        case FocusIn:
        case FocusOut:
            // A keyboard grab, by a window manager's key binding for instance, takes the focus
            // away and gives it back without a change of window, and a move to a child window
            // stays inside. Neither is an activation.
            if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab ||
                e.xfocus.detail == NotifyInferior)
                return false;
            ev.what = KXEV_ACTIVATE;
            ev.message = e.type == FocusIn ? 1 : 0;
            if (e.type == FocusIn && !active) {
                // The program becomes active again: resume first, then the window's focus.
                active = true;
                // A copy of the activation is queued before ev itself is turned into the resume
                // record, since ev is what the caller gets first. As active starts out true, the
                // first focus after start-up brings no resume.
                outbox.push_back(ev);
                ev.what = KXEV_OS;
                ev.message = 0x01000001u;
            } else if (e.type == FocusOut && !focuscoming()) {
                // The focus leaves for another program's window: this one is suspended.
                active = false;
                KXPlatformEvent suspend;
                suspend.what = KXEV_OS;
                suspend.message = 0x01000000u;
                suspend.window = ev.window;
                outbox.push_back(suspend);
            }
            return true;
        case EnterNotify:
        case LeaveNotify:
            // Crossings caused by the start or the end of a pointer grab are ignored: the pointer
            // has not moved.
            if (e.xcrossing.mode != NotifyNormal)
                return false;
            ev.what = e.type == EnterNotify ? KXEV_ENTER : KXEV_LEAVE;
            ev.where = {int16_t(e.xcrossing.x_root), int16_t(e.xcrossing.y_root)};
            ev.local = {int16_t(e.xcrossing.x), int16_t(e.xcrossing.y)};
            return true;
        case MapNotify:
        case UnmapNotify:
            // Mapping and unmapping that showwindow(false) brought about are kept from the engine,
            // which asked for them. What is left is reported as minimised (1) or brought back (0).
            if (hidden.count(w) != 0)
                return false;
            ev.what = KXEV_ICONIFY;
            ev.message = e.type == UnmapNotify ? 1 : 0;
            return true;
        default:
            return false;
        }
    }
};

} // namespace

// The backend is returned unconnected and belongs to the caller, who must call open and check its
// result before using it.
KXBackend *KX_newx11backend(const char *displayname)
{
    return new X11Backend(displayname);
}

#endif
