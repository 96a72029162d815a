// Another program's side of the clipboard and of drag and drop, for the X11 smoke tests:
//   x11_selection get TARGET           writes the CLIPBOARD's bytes of TARGET to standard output
//                                      (following INCR); exit 1 when refused or not answered
//   x11_selection set TARGET FILE      owns the CLIPBOARD with the file's bytes as TARGET (INCR
//                                      when large) until another program takes it or 20 s pass
//   x11_selection drop WINDOW PATH     drags the file PATH onto the middle of WINDOW with XDND
//                                      version 5 and prints the action the window finished with
//   x11_selection manager FILE         a clipboard manager: saves the clipboard's UTF-8 text
//                                      into FILE when asked (SAVE_TARGETS), prints "ready" and
//                                      "saved"; exit 1 when not asked within 20 s
//   x11_selection target X Y           maps an XDND-aware 200x200 window at X,Y, prints "ready",
//                                      accepts the first drop (copy) and prints the dropped
//                                      UTF-8 text; exit 1 when none comes within 20 s
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The connection and the helper window that the modes share. Both are set in main before a mode
// runs, and self is the window that owns selections, receives converted data and is named as the
// source of a drag.
Display *display;
Window self;

Atom atom(const char *name)
{
    return XInternAtom(display, name, False);
}

// Seconds on the monotonic clock, so changes to the system time neither shorten nor stretch the
// deadlines built on it. Only differences between two calls mean anything.
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The next event of the type for the window, waiting at most seconds.
bool next(int type, Window w, XEvent &e, double seconds)
{
    double until = now() + seconds;
    while (now() < until) {
        // Takes only a matching event off the queue and leaves the others in place, so an event
        // that arrives early is still there for a later call that looks for it.
        if (XCheckTypedWindowEvent(display, w, type, &e))
            return true;
        XFlush(display);
        // 10 ms between polls, so waiting costs little processor time.
        struct timespec pause = {0, 10000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

// Reads a whole property as raw bytes and deletes it in the same request. The deletion is part of
// the INCR handshake: it tells the owner that the next chunk may be written. A missing property
// gives an empty string and the type None.
std::string readprop(Window w, Atom property, Atom &type)
{
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    std::string out;
    XGetWindowProperty(display, w, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &n, &after,
                       &data);
    if (data != nullptr) {
        // Xlib hands out format 32 items as longs whatever their size on the wire, so where long
        // has 8 bytes, 3 such items make 24 bytes here. Format 8 counts bytes directly and format
        // 16 counts two bytes per item.
        out.assign(reinterpret_cast<char *>(data), format == 8 ? n : n * (format == 16 ? 2 : sizeof(long)));
        XFree(data);
    }
    return out;
}

// The CLIPBOARD's bytes of the target, following INCR; false when refused or not answered.
bool fetch(const char *target, std::string &bytes)
{
    Atom property = atom("KX_TEST");
    XConvertSelection(display, atom("CLIPBOARD"), atom(target), property, self, CurrentTime);
    XEvent e;
    // The owner answers on self with SelectionNotify; a property of None is its way of refusing.
    if (!next(SelectionNotify, self, e, 5) || e.xselection.property == None)
        return false;
    // Notices of the owner's writes before its answer are no INCR chunk.
    XEvent stale;
    // This has to come before the read below. Reading deletes the INCR property, after which the
    // owner may write its first chunk at once, and draining later could throw away the notice of
    // that chunk.
    while (XCheckTypedWindowEvent(display, self, PropertyNotify, &stale)) {
    }
    Atom type;
    bytes = readprop(self, property, type);
    // A property of type INCR carries no data, only the announcement that chunks follow, so what
    // was read is dropped.
    if (type == atom("INCR")) {
        bytes.clear();
        for (;;) {
            XEvent p;
            do {
                // Each chunk gets its own 5 seconds, so a long transfer may take more in total.
                // The PropertyDelete notices caused by our own reads arrive here too and are
                // skipped.
                if (!next(PropertyNotify, self, p, 5))
                    return false;
            } while (p.xproperty.state != PropertyNewValue);
            std::string chunk = readprop(self, property, type);
            // A zero-length chunk marks the end of the transfer.
            if (chunk.empty())
                break;
            bytes += chunk;
        }
    }
    return true;
}

int get(const char *target)
{
    std::string bytes;
    if (!fetch(target, bytes))
        return 1;
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}

// A clipboard manager: owns CLIPBOARD_MANAGER, prints "ready"; asked to save the clipboard
// (SAVE_TARGETS), it reads the clipboard's UTF-8 text from its owner into the file, tells the
// asker it is done and prints "saved". Exit 1 when nobody asks within 20 s or the owner does not
// answer.
int manager(const char *file)
{
    Atom name = atom("CLIPBOARD_MANAGER");
    XSetSelectionOwner(display, name, self, CurrentTime);
    // The server may ignore a request for ownership, so it is asked who the owner is before
    // "ready" is printed.
    if (XGetSelectionOwner(display, name) != self)
        return 1;
    printf("ready\n");
    fflush(stdout);
    XEvent e;
    if (!next(SelectionRequest, self, e, 20))
        return 1;
    XSelectionRequestEvent r = e.xselectionrequest;
    std::string bytes;
    // The clipboard is fetched before the asker gets its answer, because a program that hands over
    // its clipboard may quit as soon as it is told the saving is done. Any other target counts as
    // a failure and is refused.
    bool saved = r.target == atom("SAVE_TARGETS") && fetch("UTF8_STRING", bytes);
    if (saved) {
        // The stream is closed at the end of this block, so the file has been written out before
        // the answer goes off.
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    XEvent answer = {};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = r.requestor;
    answer.xselection.selection = r.selection;
    answer.xselection.target = r.target;
    // A requestor that names no property gets the target's atom back as the property, the
    // convention for old clients. None reports failure.
    answer.xselection.property = saved ? (r.property != None ? r.property : r.target) : None;
    answer.xselection.time = r.time;
    XSendEvent(display, r.requestor, False, NoEventMask, &answer);
    XSync(display, False);
    if (!saved)
        return 1;
    printf("saved\n");
    return 0;
}

// Serves requests from one event loop. Content up to 4096 bytes goes out in a single property;
// larger content is announced with INCR and then sent a chunk at a time, each deletion by the
// requestor triggering the next. Losing the selection and reaching the 20 seconds both return 0.
int set(const char *target, const char *file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    Atom clipboard = atom("CLIPBOARD");
    Atom wanted = atom(target), targets = atom("TARGETS"), incr = atom("INCR");
    XSetSelectionOwner(display, clipboard, self, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != self)
        return 1;
    // Printed once ownership is confirmed and flushed by endl, so a script can wait for this line
    // before it pastes.
    std::cout << "owned" << std::endl;
    const size_t chunk = 4096;
    // State of the one INCR transfer that can be under way: requestor, property and bytes already
    // sent. A new large request overwrites it, and incrto is None while there is none.
    Window incrto = None;
    Atom incrprop = None;
    size_t offset = 0;
    double until = now() + 20;
    while (now() < until) {
        XEvent e;
        if (!XPending(display)) {
            struct timespec pause = {0, 10000000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XNextEvent(display, &e);
        if (e.type == SelectionClear)
            return 0;
        // The requestor deleted the property, so it has taken the previous piece. With 10000 bytes
        // the pieces are 4096, 4096, 1808 and then 0; the empty one tells the requestor that the
        // data is complete, and it ends the transfer here.
        if (e.type == PropertyNotify && e.xproperty.window == incrto && e.xproperty.atom == incrprop &&
            e.xproperty.state == PropertyDelete) {
            size_t n = std::min(chunk, bytes.size() - offset);
            XChangeProperty(display, incrto, incrprop, wanted, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(bytes.data() + offset), int(n));
            offset += n;
            if (n == 0)
                incrto = None;
            XFlush(display);
            continue;
        }
        if (e.type != SelectionRequest)
            continue;
        XSelectionRequestEvent &r = e.xselectionrequest;
        XSelectionEvent reply = {};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = r.property;
        // TARGETS asks which forms are on offer; the answer is a list of atoms holding TARGETS
        // itself and the one target served.
        if (r.target == targets) {
            Atom list[2] = {targets, wanted};
            XChangeProperty(display, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(list), 2);
        } else if (r.target == wanted && bytes.size() <= chunk) {
            XChangeProperty(display, r.requestor, r.property, wanted, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
        } else if (r.target == wanted) {
            // Property events on another program's window must be asked for. This is done before
            // the announcement is written, so that its deletion, which starts the first chunk, is
            // not missed.
            XSelectInput(display, r.requestor, PropertyChangeMask);
            // Format 32 data is passed to Xlib as longs, so the size is held in a long.
            long size = long(bytes.size());
            XChangeProperty(display, r.requestor, r.property, incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(&size), 1);
            incrto = r.requestor;
            incrprop = r.property;
            offset = 0;
        } else {
            // Refuses a target that is not offered; without an answer the requestor would wait in
            // vain.
            reply.property = None;
        }
        XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
        XFlush(display);
    }
    return 0;
}

// Sends a format 32 client message with five values, the form all XDND messages take. With an
// empty event mask the server delivers it to the client that created the window.
void client(Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &e);
    XFlush(display);
}

// Plays the source side of a drag: enter, one position, wait for the status, then drop and serve
// the data until the target reports that it has finished. Returns 1 when refused or not answered;
// a target that finishes without success prints "declined" but still returns 0.
int drop(Window target, const char *path)
{
    Atom uris = atom("text/uri-list"), selection = atom("XdndSelection");
    std::string data = std::string("file://") + path + "\r\n";
    // Ownership is taken before the first message, since the target may ask for the data from then
    // on.
    XSetSelectionOwner(display, selection, self, CurrentTime);
    XWindowAttributes a;
    XGetWindowAttributes(display, target, &a);
    int x, y;
    Window child;
    // XDND positions are in root window coordinates, so the middle of the target is translated.
    XTranslateCoordinates(display, target, DefaultRootWindow(display), a.width / 2, a.height / 2, &x, &y,
                          &child);
    // The top byte of the second value is the protocol version. Its lowest bit stays 0, meaning
    // that the types offered fit in the three values that follow.
    client(target, atom("XdndEnter"), long(self), 5l << 24, long(uris), 0, 0);
    // X goes into the upper 16 bits and Y into the lower: 300,200 is sent as 0x012C00C8.
    client(target, atom("XdndPosition"), long(self), 0, long(x) << 16 | y, CurrentTime,
           long(atom("XdndActionCopy")));
    XEvent e;
    bool accepted = false;
    double until = now() + 5;
    while (now() < until && next(ClientMessage, self, e, 5)) {
        if (e.xclient.message_type == atom("XdndStatus")) {
            // Bit 0 of the status says whether the target would take a drop here; the first status
            // received decides.
            accepted = (e.xclient.data.l[1] & 1) != 0;
            break;
        }
    }
    if (!accepted) {
        client(target, atom("XdndLeave"), long(self), 0, 0, 0, 0);
        std::cout << "refused" << std::endl;
        return 1;
    }
    client(target, atom("XdndDrop"), long(self), 0, CurrentTime, 0, 0);
    until = now() + 10;
    // Both kinds of event are polled in turn, because the target normally asks for the data after
    // the drop and reports the end only once it has it. Waiting for XdndFinished alone would leave
    // that request unanswered.
    while (now() < until) {
        if (XCheckTypedWindowEvent(display, self, ClientMessage, &e) &&
            e.xclient.message_type == atom("XdndFinished")) {
            // The third value is the action performed, 0 when there was none. The name comes from
            // Xlib and must be released with XFree.
            char *name =
                e.xclient.data.l[2] != 0 ? XGetAtomName(display, Atom(e.xclient.data.l[2])) : nullptr;
            std::cout << ((e.xclient.data.l[1] & 1) ? "finished " : "declined ") << (name ? name : "None")
                      << std::endl;
            if (name != nullptr)
                XFree(name);
            return 0;
        }
        if (XCheckTypedEvent(display, SelectionRequest, &e)) {
            XSelectionRequestEvent &r = e.xselectionrequest;
            XSelectionEvent reply = {};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            reply.property = None;
            if (r.target == uris) {
                XChangeProperty(display, r.requestor, r.property, uris, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
                reply.property = r.property;
            }
            XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
            XFlush(display);
        }
        struct timespec pause = {0, 10000000};
        nanosleep(&pause, nullptr);
    }
    std::cout << "no answer" << std::endl;
    return 1;
}

// Plays the target side of a drag. Positions are accepted wherever they are, and the drop makes it
// fetch the text, report back to the source and return. Enter and leave messages need no handling,
// as nothing is remembered between messages.
int target(int x, int y)
{
    XSetWindowAttributes a = {};
    // Keeps the window manager from moving or framing the window, so it stays at the X,Y given.
    a.override_redirect = True;
    a.event_mask = PropertyChangeMask;
    Window w = XCreateWindow(display, DefaultRootWindow(display), x, y, 200, 200, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    // Sources look for this property to learn that the window takes drops and up to which protocol
    // version. It is set before "ready" is printed.
    long version = 5;
    XChangeProperty(display, w, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&version), 1);
    XMapRaised(display, w);
    XSync(display, False);
    std::cout << "ready" << std::endl;
    Atom text = atom("UTF8_STRING"), property = atom("KX_DROP");
    double until = now() + 20;
    XEvent e;
    while (now() < until) {
        // Short waits let the loop check the 20 second limit even when no message comes.
        if (!next(ClientMessage, w, e, 0.1))
            continue;
        Atom t = e.xclient.message_type;
        Window source = Window(e.xclient.data.l[0]);
        if (t == atom("XdndPosition")) {
            // The 1 accepts the drop, the two zeros give an empty rectangle, so the source goes on
            // reporting moves, and the last value names copy as the action.
            client(source, atom("XdndStatus"), long(w), 1, 0, 0, long(atom("XdndActionCopy")));
        } else if (t == atom("XdndDrop")) {
            // The time sent with the drop is passed on, so that the request refers to the
            // selection as it was owned then.
            XConvertSelection(display, atom("XdndSelection"), text, property, w, Time(e.xclient.data.l[2]));
            XEvent n;
            std::string bytes;
            bool got = next(SelectionNotify, w, n, 5) && n.xselection.property != None;
            if (got) {
                Atom type;
                bytes = readprop(w, property, type);
            }
            // Sent only after the data has been read, since the source may give up the selection
            // once it hears this. Without data it reports failure and no action.
            client(source, atom("XdndFinished"), long(w), got ? 1 : 0, got ? long(atom("XdndActionCopy")) : 0,
                   0, 0);
            if (!got) {
                std::cout << "no data" << std::endl;
                return 1;
            }
            std::cout << bytes << std::endl;
            return 0;
        }
    }
    std::cout << "no drop" << std::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Status 2 stands for wrong usage or no display, apart from the 1 with which the modes report
    // failure.
    if (argc < 3)
        return 2;
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 2;
    XSetWindowAttributes a = {};
    // Without this mask no PropertyNotify would arrive for self, and fetch could not follow an
    // INCR transfer.
    a.event_mask = PropertyChangeMask;
    // The window is never mapped; it only needs to exist as an address for events and properties.
    // An InputOnly window must have depth and border width 0.
    self = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                         CWEventMask, &a);
    std::string mode = argv[1];
    // Stays 2 when the mode is unknown or lacks an argument.
    int rc = 2;
    if (mode == "get")
        rc = get(argv[2]);
    else if (mode == "set" && argc > 3)
        rc = set(argv[2], argv[3]);
    else if (mode == "target" && argc > 3)
        rc = target(atoi(argv[2]), atoi(argv[3]));
    else if (mode == "manager")
        rc = manager(argv[2]);
    else if (mode == "drop" && argc > 3)
        rc = drop(Window(strtoul(argv[2], nullptr, 0)), argv[3]);
    // Closing the connection destroys the windows created here and so gives up any selection still
    // owned.
    XCloseDisplay(display);
    return rc;
}
