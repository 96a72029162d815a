// Selections, the clipboard and drag and drop over Xlib (ICCCM selections with TARGETS, MULTIPLE,
// TIMESTAMP and INCR both ways; the clipboard manager's SAVE_TARGETS; XDND version 5 in and
// out). Used by the Xlib backend only; compiled with it.
#pragma once

#include "backend.h"
#include "sharedlibs.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The Xlib functions the transfers call.
#define KX_X11_TRANSFER_CALLS(X)                                                                             \
    X(XChangeProperty)                                                                                       \
    X(XCheckTypedEvent)                                                                                      \
    X(XCheckTypedWindowEvent)                                                                                \
    X(XConvertSelection)                                                                                     \
    X(XCreateGC)                                                                                             \
    X(XCreateImage)                                                                                          \
    X(XCreateWindow)                                                                                         \
    X(XDeleteProperty)                                                                                       \
    X(XDestroyWindow)                                                                                        \
    X(XEventsQueued)                                                                                         \
    X(XExtendedMaxRequestSize)                                                                               \
    X(XFlush)                                                                                                \
    X(XFree)                                                                                                 \
    X(XFreeGC)                                                                                               \
    X(XGetAtomName)                                                                                          \
    X(XGetSelectionOwner)                                                                                    \
    X(XGetWindowProperty)                                                                                    \
    X(XGrabKeyboard)                                                                                         \
    X(XGrabPointer)                                                                                          \
    X(XInternAtom)                                                                                           \
    X(XInternAtoms)                                                                                          \
    X(XLookupKeysym)                                                                                         \
    X(XMapRaised)                                                                                            \
    X(XMaxRequestSize)                                                                                       \
    X(XMoveWindow)                                                                                           \
    X(XNextEvent)                                                                                            \
    X(XPending)                                                                                              \
    X(XPutImage)                                                                                             \
    X(XQueryPointer)                                                                                         \
    X(XSelectInput)                                                                                          \
    X(XSendEvent)                                                                                            \
    X(XSetSelectionOwner)                                                                                    \
    X(XShapeCombineRectangles)                                                                               \
    X(XTranslateCoordinates)                                                                                 \
    X(XUngrabKeyboard)                                                                                       \
    X(XUngrabPointer)

// What the transfers call: the Xlib functions, bound from the libraries the backend loads, the
// wait for input on the connection and the clock. A test or fuzz program gives its own (a fake
// connection and its clock) through X11Transfer::usecalls.
struct X11TransferCalls {
    KX_X11_TRANSFER_CALLS(KX_LAZY_SLOT)
    // Returns when the connection has input or ms milliseconds have passed.
    void (*waitinput)(Display *display, int ms) = nullptr;
    // Milliseconds of a steady clock.
    long (*clockms)() = nullptr;
};

class X11Transfer
{
  public:
    // A window of the engine's, known to the backend: asked whether a window is one.
    typedef bool (*KnownFn)(void *context, Window w);

    // Every transfer made from now on calls these instead of the libraries'.
    static void usecalls(const X11TransferCalls &calls);

    X11Transfer(Display *display, Window root, KnownFn known, void *context);
    ~X11Transfer();
    // False when the functions could not be bound (nothing works then).
    bool ready() const;
    X11Transfer(const X11Transfer &) = delete;
    X11Transfer &operator=(const X11Transfer &) = delete;

    // A window of the engine's was made: it takes drops.
    void adopt(Window w);
    // The time of the last event the backend saw (selections are taken at it).
    void seen(Time t)
    {
        if (t != CurrentTime)
            lasttime = t;
    }

    // Takes the events that are the transfer's own (selection requests and notices, INCR
    // property changes, XDND messages); true when the event was taken. XDND messages may
    // produce engine events, added to out.
    bool handle(XEvent &e, std::deque<KXPlatformEvent> &out);

    bool setselection(KXSelectionKind kind, std::shared_ptr<KXOffer> offer);
    bool ownsselection(KXSelectionKind kind) const { return offers[kind] != nullptr; }
    bool selectiontargets(KXSelectionKind kind, std::vector<std::string> &targets);
    bool selectiondata(KXSelectionKind kind, const std::string &target, std::string &bytes);
    void saveclipboard();

    // Events of the window system that came during the engine's own drag and were not the
    // drag's: the backend delivers them afterwards.
    std::deque<XEvent> deferred;

    bool dragtargets(std::vector<std::string> &targets);
    bool dragdata(const std::string &target, std::string &bytes);
    void dragstatus(Window w, uint32_t action);
    void dragfinished(Window w, uint32_t action);
    uint32_t dodrag(std::shared_ptr<KXOffer> offer, uint32_t allowed, KXDragTracker &tracker);
    // The image the next drag shows under the pointer (0xAARRGGBB), at offset from it.
    void setdragimage(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                      const KXPoint &offset);

    // Limits on what another program may make the engine read or wait for: one selection's
    // data, the wait for one answer or one INCR chunk, and one whole transfer, which must also
    // keep up an average rate once its first wait is over (an owner that sends a byte at a time
    // just within the chunk's wait is dropped).
    static constexpr size_t MAX_BYTES = 64u << 20;
    static constexpr int TIMEOUT_MS = 2000;
    static constexpr int TRANSFER_MS = 30000;
    static constexpr size_t MIN_BYTES_PER_S = 64u << 10;

    // Limits on the engine's outgoing INCR transfers: how many at once and how many bytes they
    // hold between them (bytes converted once are shared by every transfer of the same offer and
    // target); a transfer whose requestor has not asked for its next chunk for the expiry is
    // dropped, and so are a requestor's transfers when its window goes.
    static constexpr size_t MAX_OUTGOING = 16;
    static constexpr size_t MAX_OUTGOING_BYTES = 128u << 20;
    static constexpr int OUTGOING_EXPIRY_MS = 10000;
    // The outgoing transfers under way and the bytes they hold (each shared buffer once).
    size_t outgoingcount() const { return outgoing.size(); }
    size_t outgoingbytes() const;

  private:
    enum {
        A_CLIPBOARD,
        A_TARGETS,
        A_MULTIPLE,
        A_TIMESTAMP,
        A_INCR,
        A_ATOM_PAIR,
        A_PROPERTY,
        A_CLIPBOARD_MANAGER,
        A_SAVE_TARGETS,
        A_XDND_AWARE,
        A_XDND_ENTER,
        A_XDND_POSITION,
        A_XDND_STATUS,
        A_XDND_LEAVE,
        A_XDND_DROP,
        A_XDND_FINISHED,
        A_XDND_SELECTION,
        A_XDND_TYPELIST,
        A_XDND_COPY,
        A_XDND_MOVE,
        A_XDND_LINK,
        A_NATOMS
    };

    // An outgoing INCR transfer: the bytes still to send to a requestor's property, shared with
    // the other transfers of the same offer and target.
    struct Outgoing {
        Window requestor;
        Atom property;
        Atom type;
        std::weak_ptr<KXOffer> offer;
        std::shared_ptr<const std::string> bytes;
        size_t offset = 0;
        long last = 0; // when the requestor last asked for a chunk (clock milliseconds)
    };

    // A drag from another program over one of the engine's windows.
    struct Incoming {
        Window source = None;
        Window target = None; // the engine's window under it
        std::vector<std::string> types;
        Time time = CurrentTime;
        KXPoint root = {0, 0};
        bool dropped = false;
    };

    Display *display;
    Window root;
    Window selwin = None; // the engine's window for selections and transfers
    KnownFn known;
    void *context;
    Atom atoms[A_NATOMS] = {};
    Atom selectionatoms[2] = {};
    std::shared_ptr<KXOffer> offers[2];
    std::shared_ptr<KXOffer> dragoffer; // the engine's own drag, offered as XdndSelection
    std::vector<Outgoing> outgoing;
    Incoming incoming;
    Time lasttime = CurrentTime;
    // The drag image: its pixels, size and offset from the pointer, and its window while a drag
    // shows it.
    std::vector<uint32_t> dragpixels;
    uint16_t dragwidth = 0, dragheight = 0;
    KXPoint dragoffset = {0, 0};
    Window dragwin = None;
    void showdragimage(int x, int y);
    void paintdragimage();
    void hidedragimage();
    size_t maxchunk = 0;

    Atom intern(const std::string &name);
    std::string name(Atom a);
    std::shared_ptr<KXOffer> offerfor(Atom selection) const;

    // Owner side.
    void request(const XSelectionRequestEvent &r);
    bool convert(const std::shared_ptr<KXOffer> &offer, Window requestor, Atom target, Atom property);
    void propertydeleted(const XPropertyEvent &p);
    // Drops the transfer at index, no longer watching its requestor when none is left for it.
    void dropoutgoing(size_t index);
    // Drops the transfers that expired, and those of a requestor whose window went (or None).
    void expireoutgoing(Window gone);

    // Requester side: the bytes and type of a selection's target, waiting at most the timeout
    // (serving requests to the engine meanwhile).
    bool fetch(Atom selection, Atom target, Time time, std::string &bytes, Atom &type, int &format);
    bool waitfor(int type, Window w, XEvent &out, int ms);
    // The time left of a transfer begun at start, for a wait of at most ms; 0 when it is over.
    static int timeleft(long start, int ms);
    bool readproperty(Atom property, std::string &bytes, Atom &type, int &format);

    // XDND.
    void dndmessage(const XClientMessageEvent &m, std::deque<KXPlatformEvent> &out);
    void sendclient(Window to, Atom type, long l0, long l1, long l2, long l3, long l4);
    Atom actionatom(uint32_t action) const;
    uint32_t actionof(Atom a) const;
    // The XDND-aware window under a root position (and its version), or None.
    Window awareat(int x, int y, int &version, Window &engine);
};
