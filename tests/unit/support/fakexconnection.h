// A fake X connection for the tests and the fuzzing of the selection transfers: the Xlib calls
// X11Transfer makes, answered from a model of one server (atoms, windows with their properties
// and the event masks the engine selected, selection owners, the engine's event queue) and a
// clock that moves only while the engine waits. The other program is played by a Peer, told of
// each conversion the engine asks for, each property it deletes, each event it sends to a window
// not its own and each wait; it acts through the same model.
#pragma once

#include "x11transfer.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fakex
{

// The engine works through the table made by Server::calls, whose functions find the model through
// the static Server::current and then read or change its properties, masks, owners and event
// queue. Where another program would react, they call the peer's hook before they return, so an
// answer the peer gives there is already queued when the engine's call ends. The engine then takes
// events from the queue through the XNextEvent and XCheckTyped functions. The table must be made
// by calls() before use, and the server must outlive its use.
class Server;

// The hooks do nothing by default, so a test overrides just those its program reacts to. They run
// inside the engine's own call and may change the server from there.
class Peer
{
  public:
    virtual ~Peer() = default;
    // Called for a selection that has an owner. The peer replies by setting the property and
    // calling Server::answer; if it does neither, no event is queued and the request stays
    // unanswered.
    virtual void convert(Server &, Atom /*selection*/, Atom /*target*/, Atom /*property*/,
                         Window /*requestor*/)
    {
    }
    // Called after the property is gone, so the peer can set the next piece of an incremental
    // transfer under the same name at once.
    virtual void deleted(Server &, Window, Atom /*property*/) {}
    virtual void sent(Server &, Window /*to*/, const XEvent &) {}
    virtual void waited(Server &) {}
};

// A property as Xlib hands it over: items of 8 or 16 bits, or of 32 bits held in longs.
struct Property {
    Atom type = None;
    int format = 8;
    // For format 32 each item takes sizeof(long) bytes, so two items are 16 bytes here where long
    // has 8, though they count as 8 bytes in a request.
    std::string data;
};

class Server
{
  public:
    // Not owned. When null, a conversion of an owned selection gets no answer at all.
    Peer *peer = nullptr;
    long now = 1000;          // the clock, in milliseconds
    long maxrequest = 65535;  // the largest request, in 4-byte units
    std::deque<XEvent> queue; // the engine's events
    std::map<std::pair<Window, Atom>, Property> properties;
    // A window without an entry here gets no property or destroy notices.
    std::map<Window, long> masks; // the events the engine selected on windows
    std::map<Atom, Window> owners;
    // Decides where XSendEvent delivers: windows listed here get the event through the queue,
    // others through sent and the peer.
    std::vector<Window> enginewindows;
    std::vector<XEvent> sent; // what the engine sent to other programs' windows
    Window nextwindow = 0x200001;

    Server()
    {
        // The order matters: an atom's number is its index in names, and these must match the
        // constants of Xatom.h, such as XA_PRIMARY 1, XA_ATOM 4 and XA_STRING 31. Entry 0 holds
        // the place of None.
        const char *predefined[] = {"",
                                    "PRIMARY",
                                    "SECONDARY",
                                    "ARC",
                                    "ATOM",
                                    "BITMAP",
                                    "CARDINAL",
                                    "COLORMAP",
                                    "CURSOR",
                                    "CUT_BUFFER0",
                                    "CUT_BUFFER1",
                                    "CUT_BUFFER2",
                                    "CUT_BUFFER3",
                                    "CUT_BUFFER4",
                                    "CUT_BUFFER5",
                                    "CUT_BUFFER6",
                                    "CUT_BUFFER7",
                                    "DRAWABLE",
                                    "FONT",
                                    "INTEGER",
                                    "PIXMAP",
                                    "POINT",
                                    "RECTANGLE",
                                    "RESOURCE_MANAGER",
                                    "RGB_COLOR_MAP",
                                    "RGB_BEST_MAP",
                                    "RGB_BLUE_MAP",
                                    "RGB_DEFAULT_MAP",
                                    "RGB_GRAY_MAP",
                                    "RGB_GREEN_MAP",
                                    "RGB_RED_MAP",
                                    "STRING"};
        for (const char *n : predefined)
            names.push_back(n);
    }

    // A known name gives its old number; a new one is appended and its index becomes the atom.
    // Entries are never removed or moved, so numbers stay valid for the server's life.
    Atom atom(const std::string &name)
    {
        for (size_t i = 1; i < names.size(); i++)
            if (names[i] == name)
                return Atom(i);
        names.push_back(name);
        return Atom(names.size() - 1);
    }
    bool hasatom(Atom a) const { return a != None && a < names.size(); }
    std::string atomname(Atom a) const { return hasatom(a) ? names[a] : std::string(); }

    Window window() { return nextwindow++; }

    // Sets a property as its owner's program would, with the notice to the engine when it
    // watches the window.
    void setproperty(Window w, Atom property, Atom type, int format, const std::string &data)
    {
        properties[{w, property}] = Property{type, format, data};
        notify(w, property, PropertyNewValue);
    }
    // The items are stored as longs, not as 4-byte values, because XGetWindowProperty hands format
    // 32 back in longs.
    void setlongs(Window w, Atom property, Atom type, const std::vector<long> &items)
    {
        setproperty(w, property, type, 32,
                    std::string(reinterpret_cast<const char *>(items.data()), items.size() * sizeof(long)));
    }
    bool has(Window w, Atom property) const { return properties.count({w, property}) != 0; }

    // Removing a property that does not exist gives neither a notice nor a call to the peer. Pass
    // byengine false when the other program deletes, so that the peer is not told of its own act.
    void removeproperty(Window w, Atom property, bool byengine)
    {
        if (properties.erase({w, property}) == 0)
            return;
        // The notice is queued before the peer is called: if the peer then sets the property
        // again, its PropertyNewValue follows this PropertyDelete in the queue.
        notify(w, property, PropertyDelete);
        if (byengine && peer != nullptr)
            peer->deleted(*this, w, property);
    }

    void notify(Window w, Atom property, int state)
    {
        auto m = masks.find(w);
        if (m == masks.end() || (m->second & PropertyChangeMask) == 0)
            return;
        XEvent e = {};
        e.xproperty.type = PropertyNotify;
        e.xproperty.window = w;
        e.xproperty.atom = property;
        e.xproperty.state = state;
        e.xproperty.time = Time(now);
        queue.push_back(e);
    }

    // The owner's answer to a conversion.
    void answer(Window requestor, Atom selection, Atom target, Atom property)
    {
        // Queued whatever the requestor's mask is, since X sends SelectionNotify without the
        // window having selected it.
        XEvent e = {};
        e.xselection.type = SelectionNotify;
        e.xselection.requestor = requestor;
        e.xselection.selection = selection;
        e.xselection.target = target;
        // None here tells the requestor that the conversion was refused.
        e.xselection.property = property;
        e.xselection.time = Time(now);
        queue.push_back(e);
    }

    // A window of another program goes.
    void destroy(Window w)
    {
        // The properties go without PropertyDelete notices; erase returns the next entry, which
        // keeps the loop valid.
        for (auto i = properties.begin(); i != properties.end();)
            i = i->first.first == w ? properties.erase(i) : std::next(i);
        // The mask is read before it is erased below, as it decides whether the engine hears of
        // the window's end.
        auto m = masks.find(w);
        if (m != masks.end() && (m->second & StructureNotifyMask) != 0) {
            XEvent e = {};
            e.xdestroywindow.type = DestroyNotify;
            e.xdestroywindow.event = w;
            e.xdestroywindow.window = w;
            queue.push_back(e);
        }
        masks.erase(w);
    }

    bool isengine(Window w) const
    {
        for (Window e : enginewindows)
            if (e == w)
                return true;
        return false;
    }

    // The calls, bound to this server (one at a time).
    X11TransferCalls calls();
    Display *display() { return reinterpret_cast<Display *>(&fakedisplay); }

    // The functions of the table capture nothing, so they reach their server through this pointer.
    // The last server to run calls() also takes over tables made earlier.
    static Server *current;

  private:
    std::vector<std::string> names;
    // Gives display() a non-null address to return. It is no real Display, so it must not reach
    // the real Xlib or its macros.
    long fakedisplay[64] = {};
};

inline Server *Server::current = nullptr;

// Takes the oldest event of the type and leaves the rest in order. When none matches, it returns
// false and out is untouched.
inline bool takeevent(std::deque<XEvent> &queue, int type, Window w, bool anywindow, XEvent *out)
{
    for (auto i = queue.begin(); i != queue.end(); ++i)
        if (i->type == type &&
            (anywindow || i->xany.window == w || (type == SelectionNotify && i->xselection.requestor == w) ||
             (type == DestroyNotify && i->xdestroywindow.event == w))) {
            *out = *i;
            // The event is copied out first, and the loop ends here because erase makes the
            // iterator invalid.
            queue.erase(i);
            return true;
        }
    return false;
}

inline X11TransferCalls Server::calls()
{
    current = this;
    X11TransferCalls c;
    c.XChangeProperty = [](Display *, Window w, Atom property, Atom type, int format, int mode,
                           const unsigned char *data, int n) -> int {
        Server &s = *current;
        // Xlib passes format 16 as shorts and format 32 as longs, so n counts items and not bytes.
        size_t itemsize = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
        std::string bytes(reinterpret_cast<const char *>(data), size_t(n < 0 ? 0 : n) * itemsize);
        // A missing property is created here with type None, so an append to it normally differs
        // in type and takes the replace branch below.
        Property &p = s.properties[{w, property}];
        if (mode == PropModeReplace || p.type != type || p.format != format)
            p = Property{type, format, bytes};
        else if (mode == PropModeAppend)
            p.data += bytes;
        else
            p.data = bytes + p.data;
        // Also sent when no bytes were added, so a zero-length write, which ends an incremental
        // transfer, can still be seen.
        s.notify(w, property, PropertyNewValue);
        return 1;
    };
    c.XCheckTypedEvent = [](Display *, int type, XEvent *e) -> Bool {
        return takeevent(current->queue, type, None, true, e) ? True : False;
    };
    c.XCheckTypedWindowEvent = [](Display *, Window w, int type, XEvent *e) -> Bool {
        return takeevent(current->queue, type, w, false, e) ? True : False;
    };
    c.XConvertSelection = [](Display *, Atom selection, Atom target, Atom property, Window requestor,
                             Time) -> int {
        Server &s = *current;
        // A selection without an owner is refused at once, as an X server does; otherwise the peer
        // decides when and whether to answer.
        auto o = s.owners.find(selection);
        if (o == s.owners.end() || o->second == None)
            s.answer(requestor, selection, target, None);
        else if (s.peer != nullptr)
            s.peer->convert(s, selection, target, property, requestor);
        return 1;
    };
    c.XCreateGC = [](Display *, Drawable, unsigned long, XGCValues *) -> GC { return nullptr; };
    c.XCreateImage = [](Display *, Visual *, unsigned int, int, int, char *, unsigned int, unsigned int, int,
                        int) -> XImage * { return nullptr; };
    c.XCreateWindow = [](Display *, Window, int, int, unsigned int, unsigned int, unsigned int, int,
                         unsigned int, Visual *, unsigned long mask, XSetWindowAttributes *a) -> Window {
        Server &s = *current;
        Window w = s.window();
        s.enginewindows.push_back(w);
        // The event mask counts only when the caller flagged it as set; otherwise the window
        // starts without any notices.
        if ((mask & CWEventMask) != 0 && a != nullptr)
            s.masks[w] = a->event_mask;
        return w;
    };
    c.XDeleteProperty = [](Display *, Window w, Atom property) -> int {
        current->removeproperty(w, property, true);
        return 1;
    };
    c.XDestroyWindow = [](Display *, Window) -> int { return 1; };
    c.XEventsQueued = [](Display *, int) -> int { return int(current->queue.size()); };
    // Zero means that extended requests are not supported, which leaves maxrequest, returned by
    // XMaxRequestSize, as the limit.
    c.XExtendedMaxRequestSize = [](Display *) -> long { return 0; };
    c.XFlush = [](Display *) -> int { return 1; };
    // Matches the malloc and strdup used for the data and atom names handed out by this table.
    c.XFree = [](void *data) -> int {
        free(data);
        return 1;
    };
    c.XFreeGC = [](Display *, GC) -> int { return 1; };
    c.XGetAtomName = [](Display *, Atom a) -> char * {
        return current->hasatom(a) ? strdup(current->atomname(a).c_str()) : nullptr;
    };
    c.XGetSelectionOwner = [](Display *, Atom selection) -> Window {
        auto o = current->owners.find(selection);
        return o == current->owners.end() ? None : o->second;
    };
    c.XGetWindowProperty = [](Display *, Window w, Atom property, long offset, long length, Bool remove,
                              Atom wanted, Atom *type, int *format, unsigned long *n, unsigned long *after,
                              unsigned char **data) -> int {
        Server &s = *current;
        *type = None;
        *format = 0;
        *n = 0;
        *after = 0;
        *data = nullptr;
        auto i = s.properties.find({w, property});
        if (i == s.properties.end())
            return Success;
        const Property &p = i->second;
        size_t itemsize = p.format == 8 ? 1 : p.format == 16 ? sizeof(short) : sizeof(long);
        // Offset, length and the bytes left over are counted at 4 bytes per 32-bit item, while the
        // stored data uses itemsize. Ten items with 8-byte longs are 80 bytes stored, but total is
        // 40.
        size_t wire = size_t(p.format / 8);
        size_t items = p.data.size() / itemsize;
        uint64_t total = uint64_t(items) * wire;
        *type = p.type;
        *format = p.format;
        // On a type mismatch the caller learns the real type, format and full size but gets no
        // data, and the property stays even if remove is set.
        if (wanted != AnyPropertyType && wanted != p.type) {
            *after = (unsigned long)total;
            return Success;
        }
        // An offset exactly at the end is allowed and gives zero items.
        if (offset < 0 || uint64_t(offset) * 4 > total)
            return BadValue;
        uint64_t start = uint64_t(offset) * 4;
        // With total 40, offset 2 and length 5, start is 8 and take is the smaller of 32 and 20.
        // That gives 5 items and leaves 12 bytes; with 8-byte longs the copy starts at stored byte
        // 16.
        uint64_t take = std::min<uint64_t>(total - start, uint64_t(length < 0 ? 0 : length) * 4);
        size_t count = size_t(take / wire);
        *n = count;
        *after = (unsigned long)(total - start - count * wire);
        // The extra zero byte, which Xlib adds too, lets text be read as a C string and is not
        // counted in n.
        unsigned char *copy = static_cast<unsigned char *>(malloc(count * itemsize + 1));
        memcpy(copy, p.data.data() + start / wire * itemsize, count * itemsize);
        copy[count * itemsize] = 0;
        *data = copy;
        // Removed only once read to its end, so a reader taking pieces keeps the rest. This must
        // follow the copy, because p refers to the entry being erased.
        if (remove && *after == 0)
            s.removeproperty(w, property, true);
        return Success;
    };
    c.XGrabKeyboard = [](Display *, Window, Bool, int, int, Time) -> int { return GrabSuccess; };
    c.XGrabPointer = [](Display *, Window, Bool, unsigned int, int, int, Window, Cursor, Time) -> int {
        return AlreadyGrabbed;
    };
    // The flag asking for existing atoms only is ignored: an unknown name is added, so the result
    // is never None.
    c.XInternAtom = [](Display *, const char *name, Bool) -> Atom { return current->atom(name); };
    c.XInternAtoms = [](Display *, char **names, int count, Bool, Atom *atoms) -> Status {
        for (int i = 0; i < count; i++)
            atoms[i] = current->atom(names[i]);
        return 1;
    };
    c.XLookupKeysym = [](XKeyEvent *, int) -> KeySym { return 0; };
    c.XMapRaised = [](Display *, Window) -> int { return 1; };
    c.XMaxRequestSize = [](Display *) -> long { return current->maxrequest; };
    c.XMoveWindow = [](Display *, Window, int, int) -> int { return 1; };
    // Xlib would block on an empty queue; here the call returns and leaves the event unset, so
    // check XPending first.
    c.XNextEvent = [](Display *, XEvent *e) -> int {
        if (current->queue.empty())
            return 0;
        *e = current->queue.front();
        current->queue.pop_front();
        return 0;
    };
    c.XPending = [](Display *) -> int { return int(current->queue.size()); };
    c.XPutImage = [](Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                     unsigned int) -> int { return 1; };
    c.XQueryPointer = [](Display *, Window, Window *r, Window *child, int *rx, int *ry, int *x, int *y,
                         unsigned int *mask) -> Bool {
        *r = *child = None;
        *rx = *ry = *x = *y = 0;
        *mask = 0;
        return True;
    };
    // Replaces the whole mask, so earlier selections must be repeated. Any window is accepted,
    // which is how the engine comes to watch another program's window.
    c.XSelectInput = [](Display *, Window w, long mask) -> int {
        current->masks[w] = mask;
        return 1;
    };
    c.XSendEvent = [](Display *, Window to, Bool, long, XEvent *sent) -> Status {
        // Only the event of its type is read: a caller may pass a smaller structure than XEvent.
        XEvent e = {};
        // Types not named here keep just the fields common to all events, and the rest stays zero.
        size_t size = sent->type == SelectionNotify    ? sizeof(XSelectionEvent)
                      : sent->type == ClientMessage    ? sizeof(XClientMessageEvent)
                      : sent->type == SelectionRequest ? sizeof(XSelectionRequestEvent)
                                                       : sizeof(XAnyEvent);
        memcpy(&e, sent, size);
        Server &s = *current;
        if (s.isengine(to)) {
            s.queue.push_back(e);
        } else {
            // Recorded before the peer is called, so the peer finds the event already in sent.
            s.sent.push_back(e);
            if (s.peer != nullptr)
                s.peer->sent(s, to, e);
        }
        return 1;
    };
    // Only the table changes: no SelectionClear is queued for the former owner, so a test that
    // needs one must queue it.
    c.XSetSelectionOwner = [](Display *, Atom selection, Window owner, Time) -> int {
        current->owners[selection] = owner;
        return 1;
    };
    c.XShapeCombineRectangles = [](Display *, Window, int, int, int, XRectangle *, int, int, int) {};
    // Coordinates pass unchanged, as if all windows had the same origin.
    c.XTranslateCoordinates = [](Display *, Window, Window, int x, int y, int *tx, int *ty,
                                 Window *child) -> Bool {
        *tx = x;
        *ty = y;
        *child = None;
        return True;
    };
    c.XUngrabKeyboard = [](Display *, Time) -> int { return 1; };
    c.XUngrabPointer = [](Display *, Time) -> int { return 1; };
    // The whole wait passes at once, even with events queued, and before the peer acts. From 1000,
    // a wait of 50 sets the clock to 1050, and notices the peer then causes carry that time. No
    // real time is spent.
    c.waitinput = [](Display *, int ms) {
        Server &s = *current;
        s.now += ms;
        if (s.peer != nullptr)
            s.peer->waited(s);
    };
    c.clockms = []() -> long { return current->now; };
    return c;
}

} // namespace fakex
