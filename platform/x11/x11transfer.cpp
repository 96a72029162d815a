// Selections, the clipboard and drag and drop over Xlib (built with the Xlib backend only).
#ifdef KX_HAVE_X11

#include "x11transfer.h"

#include "runflags.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>

namespace
{

// Table of the Xlib functions, the wait and the clock that the code below calls through, so a fake
// connection can stand in for a real server. The hidden window selwin owns the selections and
// receives the answers. Requests from other programs come through handle() to request() and
// convert(); reads of their data go through fetch(), which blocks in waitfor() while that still
// serves incoming requests. dodrag() runs its own event loop and answers the drop target's data
// requests by the same path. The state is not locked.
X11TransferCalls xl;
// While this is set, bound() succeeds at once and does not load the real libraries.
bool faked = false; // a fake connection's calls were given

// Returns on input, after ms, or early when a signal interrupts the poll. The result is dropped
// because the callers loop and look at the queue and the clock again.
void pollconnection(Display *display, int ms)
{
    struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, ms);
}

// The steady clock does not jump when the system time is set, so deadlines measured with it hold.
long steadyms()
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
}

void bindall(KXSharedLibraries &libs, X11TransferCalls &t)
{
    KX_X11_TRANSFER_CALLS(KX_LAZY_BIND)
}

// The static is set up once, on the first call without a fake, so a failed bind is remembered and
// not tried again in this process. The wait and the clock are not Xlib functions, so they are
// filled in by hand after the bind.
bool bound()
{
    if (faked)
        return true;
    static const bool ok = [] {
        if (!KXS_bindall(xl, KX_LIBS_X11, bindall))
            return false;
        xl.waitinput = pollconnection;
        xl.clockms = steadyms;
        return true;
    }();
    return ok;
}

long elapsedms(long since)
{
    return xl.clockms() - since;
}

// The bytes of property data as XGetWindowProperty hands them: 32-bit items come as longs.
std::string propertybytes(const unsigned char *data, unsigned long n, int format)
{
    if (format == 8)
        return std::string(reinterpret_cast<const char *>(data), n);
    if (format == 16)
        return std::string(reinterpret_cast<const char *>(data), n * sizeof(short));
    return std::string(reinterpret_cast<const char *>(data), n * sizeof(long));
}

} // namespace

// Replaces the whole table, so calls must also carry waitinput and clockms, which are called
// without a check. Give it before an X11Transfer is constructed, since the constructor already
// talks to the display through it.
void X11Transfer::usecalls(const X11TransferCalls &calls)
{
    xl = calls;
    faked = true;
}

// Interns the atoms in one round trip, makes the hidden selection window and works out the chunk
// size. If the libraries can't be bound it stops before any of this, so ask ready() before using
// the object.
X11Transfer::X11Transfer(Display *p_display, Window p_root, KnownFn p_known, void *p_context)
    : display(p_display), root(p_root), known(p_known), context(p_context)
{
    if (!bound())
        return;
    // XInternAtoms fills atoms by position, so this list must stay in the same order as the A_
    // constants that index it.
    const char *names[A_NATOMS] = {"CLIPBOARD",     "TARGETS",      "MULTIPLE",       "TIMESTAMP",
                                   "INCR",          "ATOM_PAIR",    "KX_SELECTION",   "CLIPBOARD_MANAGER",
                                   "SAVE_TARGETS",  "XdndAware",    "XdndEnter",      "XdndPosition",
                                   "XdndStatus",    "XdndLeave",    "XdndDrop",       "XdndFinished",
                                   "XdndSelection", "XdndTypeList", "XdndActionCopy", "XdndActionMove",
                                   "XdndActionLink"};
    xl.XInternAtoms(display, const_cast<char **>(names), A_NATOMS, False, atoms);
    selectionatoms[KXSEL_PRIMARY] = XA_PRIMARY;
    selectionatoms[KXSEL_CLIPBOARD] = atoms[A_CLIPBOARD];
    XSetWindowAttributes a = {};
    // fetch() learns of each INCR chunk from a PropertyNotify on this window. Without this mask
    // the notices would not come and such reads would time out.
    a.event_mask = PropertyChangeMask;
    selwin =
        xl.XCreateWindow(display, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
    // The largest property one request can write, with room for the request's own fields.
    long words = xl.XExtendedMaxRequestSize(display);
    // The extended size is 0 when the server lacks big requests, so the core limit is used then.
    // Both count units of 4 bytes: 65535 units give 65535 * 4 - 100 = 262040 bytes, while larger
    // limits are capped at 262144.
    if (words == 0)
        words = xl.XMaxRequestSize(display);
    maxchunk = size_t(std::min<long>(words * 4 - 100, 256 * 1024));
    adopt(selwin);
}

bool X11Transfer::ready() const
{
    return selwin != None;
}

X11Transfer::~X11Transfer()
{
    if (selwin != None)
        xl.XDestroyWindow(display, selwin);
}

// Marks w as a drop target by giving it the protocol version it speaks. The version is a long
// because Xlib takes 32-bit property items as longs, whatever the size of long.
void X11Transfer::adopt(Window w)
{
    long version = 5;
    xl.XChangeProperty(display, w, atoms[A_XDND_AWARE], XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<unsigned char *>(&version), 1);
}

Atom X11Transfer::intern(const std::string &n)
{
    return xl.XInternAtom(display, n.c_str(), False);
}

// Gives an empty string for None and for an atom the server can't name, so callers skip empty
// names. Xlib's string is copied before it is freed.
std::string X11Transfer::name(Atom a)
{
    if (a == None)
        return std::string();
    char *n = xl.XGetAtomName(display, a);
    std::string s = n != nullptr ? n : "";
    if (n != nullptr)
        xl.XFree(n);
    return s;
}

// Picks by selection what request() may serve. A null result, for a foreign selection or one with
// no offer at the moment, makes request() refuse.
std::shared_ptr<KXOffer> X11Transfer::offerfor(Atom selection) const
{
    if (selection == selectionatoms[KXSEL_PRIMARY])
        return offers[KXSEL_PRIMARY];
    if (selection == selectionatoms[KXSEL_CLIPBOARD])
        return offers[KXSEL_CLIPBOARD];
    if (selection == atoms[A_XDND_SELECTION])
        return dragoffer;
    return nullptr;
}

// Returns true when the event is used up here and false when the caller should still see it.
// Stalled outgoing transfers are also expired on each call, so no timer is needed for that.
bool X11Transfer::handle(XEvent &e, std::deque<KXPlatformEvent> &out)
{
    if (!outgoing.empty())
        expireoutgoing(None);
    switch (e.type) {
    case DestroyNotify: {
        // A requestor's window went: its transfers go with it.
        Window w = e.xdestroywindow.window;
        bool requestor = false;
        for (const Outgoing &o : outgoing)
            requestor = requestor || o.requestor == w;
        if (!requestor)
            return false;
        expireoutgoing(w);
        // A destroyed window that is the engine's own is passed on, since the rest of the engine
        // may need to know. A foreign requestor's is of no interest to anyone else.
        return w != selwin && !known(context, w);
    }
    case SelectionRequest:
        seen(e.xselectionrequest.time);
        request(e.xselectionrequest);
        return true;
    case SelectionClear:
        if (e.xselectionclear.window != selwin)
            return false;
        // Another program has taken the selection. Dropping the offer makes later reads ask the
        // new owner instead of answering from old data. The drag offer is not touched here, as
        // dodrag() ends it itself.
        for (int k = 0; k < 2; k++)
            if (e.xselectionclear.selection == selectionatoms[k])
                offers[k] = nullptr;
        return true;
    case PropertyNotify:
        if (e.xproperty.state == PropertyDelete) {
            propertydeleted(e.xproperty);
            // As with destroyed windows, the notice may also matter to the owner of an engine
            // window, so only those for selwin or a foreign window end here.
            return e.xproperty.window != selwin && !known(context, e.xproperty.window);
        }
        return e.xproperty.window == selwin;
    case SelectionNotify:
        // An answer that came too late for its wait.
        return e.xselection.requestor == selwin;
    case ClientMessage: {
        Atom t = e.xclient.message_type;
        if (t == atoms[A_XDND_ENTER] || t == atoms[A_XDND_POSITION] || t == atoms[A_XDND_LEAVE] ||
            t == atoms[A_XDND_DROP] || t == atoms[A_XDND_STATUS] || t == atoms[A_XDND_FINISHED]) {
            dndmessage(e.xclient, out);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// ---- owning a selection ----

bool X11Transfer::setselection(KXSelectionKind kind, std::shared_ptr<KXOffer> offer)
{
    Atom selection = selectionatoms[kind];
    if (offer == nullptr) {
        // Asking for the owner first keeps this from clearing a selection that another program has
        // taken while its SelectionClear is still in the queue.
        if (offers[kind] != nullptr && xl.XGetSelectionOwner(display, selection) == selwin)
            xl.XSetSelectionOwner(display, selection, None, lasttime);
        offers[kind] = nullptr;
        xl.XFlush(display);
        return true;
    }
    xl.XSetSelectionOwner(display, selection, selwin, lasttime);
    // XSetSelectionOwner reports no failure; the server silently ignores a time older than the
    // last change. Reading the owner back is the way to find out.
    if (xl.XGetSelectionOwner(display, selection) != selwin) {
        offers[kind] = nullptr;
        return false;
    }
    offers[kind] = offer;
    xl.XFlush(display);
    return true;
}

// A SelectionNotify is sent whatever happens, since the requestor waits for one. Its property
// starts as None, which means refused, and is set only after the data or an INCR announcement has
// been written.
void X11Transfer::request(const XSelectionRequestEvent &r)
{
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    // Obsolete requestors name no property: the target is used.
    Atom property = r.property != None ? r.property : r.target;
    reply.property = None;
    std::shared_ptr<KXOffer> offer = r.owner == selwin ? offerfor(r.selection) : nullptr;
    if (offer != nullptr) {
        if (r.target == atoms[A_MULTIPLE]) {
            // Pairs of (target, property) on the requestor; each failed pair gets None.
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char *data = nullptr;
            if (r.property != None &&
                xl.XGetWindowProperty(display, r.requestor, r.property, 0, 1024, False, AnyPropertyType,
                                      &type, &format, &n, &after, &data) == Success &&
                data != nullptr && format == 32) {
                // The mask drops an odd atom at the end: 5 items give 4, that is two pairs. The
                // pairs are copied because failed ones are changed before the list is written
                // back. A nested MULTIPLE is refused, which rules out recursion.
                std::vector<Atom> pairs(reinterpret_cast<Atom *>(data),
                                        reinterpret_cast<Atom *>(data) + (n & ~1ul));
                for (size_t i = 0; i + 1 < pairs.size(); i += 2)
                    if (pairs[i] == atoms[A_MULTIPLE] || !convert(offer, r.requestor, pairs[i], pairs[i + 1]))
                        pairs[i + 1] = None;
                xl.XChangeProperty(display, r.requestor, r.property, type, 32, PropModeReplace,
                                   reinterpret_cast<unsigned char *>(pairs.data()), int(pairs.size()));
                reply.property = r.property;
            }
            if (data != nullptr)
                xl.XFree(data);
        } else if (convert(offer, r.requestor, r.target, property)) {
            reply.property = property;
        }
    }
    xl.XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
    xl.XFlush(display);
}

// Writes one target to the requestor's property and returns false when it can't, leaving the
// refusal to request(). Small data goes in one piece. Data above maxchunk only starts an INCR
// transfer here, and propertydeleted() sends the bytes later.
bool X11Transfer::convert(const std::shared_ptr<KXOffer> &offer, Window requestor, Atom target, Atom property)
{
    if (property == None)
        return false;
    if (target == atoms[A_TARGETS]) {
        std::vector<Atom> list = {atoms[A_TARGETS], atoms[A_MULTIPLE], atoms[A_TIMESTAMP]};
        for (const std::string &t : offer->targets())
            list.push_back(intern(t));
        xl.XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                           reinterpret_cast<unsigned char *>(list.data()), int(list.size()));
        return true;
    }
    if (target == atoms[A_TIMESTAMP]) {
        long t = long(lasttime);
        xl.XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                           reinterpret_cast<unsigned char *>(&t), 1);
        return true;
    }
    // The bytes of a transfer under way of the same offer and target are sent again, not made
    // again.
    std::shared_ptr<const std::string> shared;
    // Offers are compared through the weak pointer, so a transfer whose offer has gone never
    // matches. Sharing the block also keeps several requestors of one large item from multiplying
    // the memory held.
    for (const Outgoing &o : outgoing)
        if (o.type == target && o.offer.lock() == offer) {
            shared = o.bytes;
            break;
        }
    if (shared == nullptr) {
        std::string bytes;
        if (!offer->convert(name(target), bytes))
            return false;
        if (bytes.size() <= maxchunk) {
            xl.XChangeProperty(display, requestor, property, target, 8, PropModeReplace,
                               reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
            return true;
        }
        // Both the number of transfers and their total bytes are bounded, because a requestor that
        // stops reading would otherwise hold its data until the transfer expires.
        if (outgoing.size() >= MAX_OUTGOING || outgoingbytes() + bytes.size() > MAX_OUTGOING_BYTES)
            return false;
        shared = std::make_shared<const std::string>(std::move(bytes));
    } else if (outgoing.size() >= MAX_OUTGOING) {
        return false;
    }
    // Too large for one request: INCR, a chunk each time the requestor deletes the property.
    // The requestor's window is watched for the deletions and for its going. A transfer to the
    // same property that was under way is over.
    for (size_t i = outgoing.size(); i-- > 0;)
        if (outgoing[i].requestor == requestor && outgoing[i].property == property)
            outgoing.erase(outgoing.begin() + long(i));
    // The events are selected before INCR is written. In the other order a quick requestor could
    // delete the property before the engine was listening, and the transfer would stall.
    xl.XSelectInput(display, requestor, PropertyChangeMask | StructureNotifyMask);
    // The announced size is a 32-bit item, so it is capped at the largest positive value.
    long size = long(std::min<size_t>(shared->size(), 0x7FFFFFFF));
    xl.XChangeProperty(display, requestor, property, atoms[A_INCR], 32, PropModeReplace,
                       reinterpret_cast<unsigned char *>(&size), 1);
    Outgoing o;
    o.requestor = requestor;
    o.property = property;
    o.type = target;
    o.offer = offer;
    o.bytes = std::move(shared);
    o.last = xl.clockms();
    outgoing.push_back(std::move(o));
    return true;
}

// Transfers that share one block count it once. Two transfers of the same 10 MB block and one of
// another 3 MB block make 13 MB, not 23. The comparison is of pointers, not contents.
size_t X11Transfer::outgoingbytes() const
{
    size_t total = 0;
    for (size_t i = 0; i < outgoing.size(); i++) {
        bool first = true;
        for (size_t j = 0; j < i && first; j++)
            first = outgoing[j].bytes != outgoing[i].bytes;
        if (first)
            total += outgoing[i].bytes->size();
    }
    return total;
}

// Ends one transfer whose requestor's window still exists. Its events stay selected while another
// transfer goes to the same window, and are not cleared for windows the engine owns.
void X11Transfer::dropoutgoing(size_t index)
{
    Window requestor = outgoing[index].requestor;
    outgoing.erase(outgoing.begin() + long(index));
    for (const Outgoing &o : outgoing)
        if (o.requestor == requestor)
            return;
    if (!known(context, requestor) && requestor != selwin)
        xl.XSelectInput(display, requestor, NoEventMask);
}

// Removes the transfers of the window gone and those with no progress for OUTGOING_EXPIRY_MS; None
// expires by age alone. It walks backwards so that an erase does not shift entries still to be
// looked at.
void X11Transfer::expireoutgoing(Window gone)
{
    long now = xl.clockms();
    for (size_t i = outgoing.size(); i-- > 0;) {
        if (outgoing[i].requestor == gone) {
            // Its window is no more: nothing is asked of it.
            outgoing.erase(outgoing.begin() + long(i));
        } else if (now - outgoing[i].last > OUTGOING_EXPIRY_MS) {
            dropoutgoing(i);
        }
    }
}

void X11Transfer::propertydeleted(const XPropertyEvent &p)
{
    for (size_t i = 0; i < outgoing.size(); i++) {
        Outgoing &o = outgoing[i];
        if (o.requestor != p.window || o.property != p.atom)
            continue;
        // With a maxchunk of 262144, 600000 bytes go as 262144, 262144, 75712 and then 0. The
        // first deletion is that of the INCR announcement, and each later one confirms the chunk
        // before it.
        size_t n = std::min(maxchunk, o.bytes->size() - o.offset);
        xl.XChangeProperty(display, o.requestor, o.property, o.type, 8, PropModeReplace,
                           reinterpret_cast<const unsigned char *>(o.bytes->data() + o.offset), int(n));
        o.offset += n;
        o.last = xl.clockms();
        // The empty chunk ends the transfer.
        if (n == 0)
            dropoutgoing(i);
        xl.XFlush(display);
        return;
    }
}

// ---- reading another program's selection ----

bool X11Transfer::waitfor(int type, Window w, XEvent &out, int ms)
{
    long start = xl.clockms();
    xl.XFlush(display);
    std::deque<KXPlatformEvent> ignored;
    for (;;) {
        // Requests to the engine are served while it waits, so that two of its own windows (or
        // a program asking back) never wait on each other.
        XEvent e;
        while (xl.XCheckTypedEvent(display, SelectionRequest, &e))
            handle(e, ignored);
        while (xl.XCheckTypedEvent(display, SelectionClear, &e))
            handle(e, ignored);
        if (xl.XCheckTypedWindowEvent(display, w, type, &out))
            return true;
        // INCR chunks the engine sends while it waits.
        while (xl.XCheckTypedEvent(display, PropertyNotify, &e)) {
            if (e.xproperty.window == w && type == PropertyNotify) {
                out = e;
                return true;
            }
            if (e.xproperty.state == PropertyDelete)
                propertydeleted(e.xproperty);
        }
        long left = ms - elapsedms(start);
        // A termination request ends the wait: the transfer fails and the engine can stop.
        if (left <= 0 || KXtermrequests > 0)
            return false;
        // Waiting at most 50 ms at a time lets a termination request be noticed soon even when the
        // server sends nothing.
        xl.waitinput(display, int(std::min<long>(left, 50)));
        xl.XEventsQueued(display, QueuedAfterReading);
    }
}

// Reads a property of selwin in slices and deletes it once all of it has been read. A property
// that does not exist gives empty bytes and success. On failure bytes may hold a part.
bool X11Transfer::readproperty(Atom property, std::string &bytes, Atom &type, int &format)
{
    bytes.clear();
    unsigned long offset = 0;
    for (;;) {
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        if (xl.XGetWindowProperty(display, selwin, property, long(offset), 1 << 20, False, AnyPropertyType,
                                  &type, &format, &n, &after, &data) != Success) {
            return false;
        }
        if (data != nullptr) {
            bytes += propertybytes(data, n, format);
            xl.XFree(data);
        }
        if (bytes.size() > MAX_BYTES)
            return false;
        // XGetWindowProperty takes its offset in 4-byte units of the wire size, not of the longs
        // in memory. A 5 MiB property of format 8 first gives 4194304 items, so the offset becomes
        // 1048576, and the second read gets the last 1 MiB.
        offset += (format == 8 ? n : format == 16 ? n * 2 : n * 4) / 4;
        if (after == 0 || n == 0)
            break;
    }
    // For an INCR transfer this deletion is also what tells the owner to write the next chunk, so
    // it must follow the last slice.
    xl.XDeleteProperty(display, selwin, property);
    return true;
}

// The time the next step may take: ms, or what is left of TRANSFER_MS if that is less. With 400 ms
// left and ms at 1000 it gives 400. Zero means the whole transfer is out of time.
int X11Transfer::timeleft(long start, int ms)
{
    long left = TRANSFER_MS - elapsedms(start);
    return left <= 0 ? 0 : int(std::min<long>(left, ms));
}

// Asks the owner to convert the selection into a property of selwin, waits for its answer and
// reads the result, in one piece or by INCR. It blocks, and fails on a refusal, a timeout or too
// much data. It uses one property, which is cleared first so that remains of an earlier transfer
// are not read as the answer.
bool X11Transfer::fetch(Atom selection, Atom target, Time time, std::string &bytes, Atom &type, int &format)
{
    // The whole transfer, answers that are not its own included, keeps to one deadline.
    long start = xl.clockms();
    Atom property = atoms[A_PROPERTY];
    xl.XDeleteProperty(display, selwin, property);
    xl.XConvertSelection(display, selection, target, property, selwin, time);
    XEvent e;
    for (;;) {
        int wait = timeleft(start, TIMEOUT_MS);
        if (wait == 0 || !waitfor(SelectionNotify, selwin, e, wait))
            return false;
        // An answer to an earlier request that timed out can still arrive. It is skipped when its
        // selection or target differs.
        if (e.xselection.selection == selection && e.xselection.target == target)
            break;
    }
    if (e.xselection.property == None)
        return false;
    // The owner's writes before its answer left notices that are no INCR chunk.
    XEvent stale;
    // Left in the queue, the notice of the INCR announcement would be taken for the first chunk.
    // The property has been deleted by then, so the read would be empty and the transfer would end
    // with no data.
    while (xl.XCheckTypedWindowEvent(display, selwin, PropertyNotify, &stale)) {
    }
    if (!readproperty(e.xselection.property, bytes, type, format))
        return false;
    if (type != atoms[A_INCR])
        return true;
    // INCR: the owner writes chunks; each read deletes the property and asks for the next. The
    // announced size is only a hint: a transfer ends with an empty chunk, and is dropped when it
    // stalls, falls behind the least rate, outlasts the deadline or grows past the limit.
    std::string whole;
    for (;;) {
        XEvent p;
        do {
            int wait = timeleft(start, TIMEOUT_MS);
            if (wait == 0 || !waitfor(PropertyNotify, selwin, p, wait))
                return false;
        } while (p.xproperty.atom != property || p.xproperty.state != PropertyNewValue);
        std::string chunk;
        if (!readproperty(property, chunk, type, format))
            return false;
        if (chunk.empty())
            break;
        whole += chunk;
        if (whole.size() > MAX_BYTES)
            return false;
        long late = elapsedms(start) - TIMEOUT_MS;
        // After the first TIMEOUT_MS the total must keep up with MIN_BYTES_PER_S. At 2000 ms past
        // it, twice MIN_BYTES_PER_S bytes must have come, so an owner sending tiny chunks can't
        // hold the engine until the deadline.
        if (late > 0 && whole.size() < uint64_t(late) * MIN_BYTES_PER_S / 1000)
            return false;
    }
    bytes = std::move(whole);
    return true;
}

bool X11Transfer::selectiontargets(KXSelectionKind kind, std::vector<std::string> &targets)
{
    targets.clear();
    Window owner = xl.XGetSelectionOwner(display, selectionatoms[kind]);
    if (owner == None)
        return false;
    // The engine's own offer is read directly, without a round trip through the server.
    if (owner == selwin && offers[kind] != nullptr) {
        targets = offers[kind]->targets();
        return true;
    }
    std::string bytes;
    Atom type;
    int format;
    if (!fetch(selectionatoms[kind], atoms[A_TARGETS], lasttime, bytes, type, format) || format != 32)
        return false;
    // A format of 32 means the bytes are native longs, the size of an Atom, so they can be read as
    // an array. At most 1024 are named, as each name costs a round trip.
    const Atom *list = reinterpret_cast<const Atom *>(bytes.data());
    size_t n = std::min<size_t>(bytes.size() / sizeof(Atom), 1024);
    for (size_t i = 0; i < n; i++) {
        std::string t = list[i] != None ? name(list[i]) : std::string();
        if (!t.empty())
            targets.push_back(t);
    }
    return true;
}

bool X11Transfer::selectiondata(KXSelectionKind kind, const std::string &target, std::string &bytes)
{
    Window owner = xl.XGetSelectionOwner(display, selectionatoms[kind]);
    if (owner == None)
        return false;
    if (owner == selwin && offers[kind] != nullptr)
        return offers[kind]->convert(target, bytes);
    Atom type;
    int format;
    // Only byte data is accepted. Formats 16 and 32 would reach the caller as native shorts or
    // longs.
    return fetch(selectionatoms[kind], intern(target), lasttime, bytes, type, format) && format == 8;
}

// Hands the clipboard to a clipboard manager so that it can outlive the engine. Call it while the
// offer is still held and the window exists, as the manager fetches the data during the wait. The
// outcome is not reported.
void X11Transfer::saveclipboard()
{
    Atom manager = atoms[A_CLIPBOARD_MANAGER];
    if (offers[KXSEL_CLIPBOARD] == nullptr || xl.XGetSelectionOwner(display, manager) == None)
        return;
    // The manager asks for the targets it keeps while the engine waits for its answer.
    xl.XConvertSelection(display, manager, atoms[A_SAVE_TARGETS], None, selwin, lasttime);
    XEvent e;
    waitfor(SelectionNotify, selwin, e, TIMEOUT_MS);
}

// ---- drag and drop ----

void X11Transfer::sendclient(Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    xl.XSendEvent(display, to, False, NoEventMask, &e);
    xl.XFlush(display);
}

// One action must be chosen when several bits are set, and move wins over copy, then link.
// dodrag() therefore picks copy itself when copy is allowed.
Atom X11Transfer::actionatom(uint32_t action) const
{
    if (action & KXDRAG_MOVE)
        return atoms[A_XDND_MOVE];
    if (action & KXDRAG_COPY)
        return atoms[A_XDND_COPY];
    if (action & KXDRAG_LINK)
        return atoms[A_XDND_LINK];
    return None;
}

uint32_t X11Transfer::actionof(Atom a) const
{
    if (a == atoms[A_XDND_MOVE])
        return KXDRAG_MOVE;
    if (a == atoms[A_XDND_LINK])
        return KXDRAG_LINK;
    if (a == None)
        return KXDRAG_NONE;
    // Any other action atom counts as a copy, which leaves the source's data in place.
    return KXDRAG_COPY;
}

// The receiving side of a drag. Enter records the source and its types in incoming; position, drop
// and leave count only when they come from that source for that window. Status and finished
// messages do nothing here, as dodrag() reads them itself.
void X11Transfer::dndmessage(const XClientMessageEvent &m, std::deque<KXPlatformEvent> &out)
{
    Atom t = m.message_type;
    Window target = m.window;
    KXPlatformEvent ev;
    ev.window = KXWindowId(target);
    if (t == atoms[A_XDND_ENTER]) {
        if (!known(context, target))
            return;
        incoming = Incoming();
        incoming.source = Window(m.data.l[0]);
        incoming.target = target;
        std::vector<Atom> list;
        if (m.data.l[1] & 1) {
            // More than three types: the source's type list.
            Atom type;
            int format;
            unsigned long n = 0, after;
            unsigned char *data = nullptr;
            if (xl.XGetWindowProperty(display, incoming.source, atoms[A_XDND_TYPELIST], 0, 1024, False,
                                      XA_ATOM, &type, &format, &n, &after, &data) == Success &&
                data != nullptr && format == 32)
                list.assign(reinterpret_cast<Atom *>(data), reinterpret_cast<Atom *>(data) + n);
            if (data != nullptr)
                xl.XFree(data);
        } else {
            for (int i = 2; i < 5; i++)
                if (m.data.l[i] != None)
                    list.push_back(Atom(m.data.l[i]));
        }
        for (Atom a : list) {
            std::string n = name(a);
            if (!n.empty())
                incoming.types.push_back(n);
        }
        ev.what = KXEV_DRAG_ENTER;
        out.push_back(ev);
        return;
    }
    if (t == atoms[A_XDND_POSITION] || t == atoms[A_XDND_DROP] || t == atoms[A_XDND_LEAVE]) {
        if (incoming.source != Window(m.data.l[0]) || incoming.target != target)
            return;
        if (t == atoms[A_XDND_LEAVE]) {
            ev.what = KXEV_DRAG_LEAVE;
            out.push_back(ev);
            incoming = Incoming();
            return;
        }
        if (t == atoms[A_XDND_POSITION]) {
            // Both coordinates are packed into one item: 300, 200 comes as 300 * 65536 + 200 =
            // 19661000. The int16_t casts restore negative values, so a low half of 0xFFFB is -5.
            incoming.root = {int16_t(m.data.l[2] >> 16), int16_t(m.data.l[2] & 0xFFFF)};
            incoming.time = Time(m.data.l[3]);
            ev.what = KXEV_DRAG_MOVE;
        } else {
            // A drop message carries no position, so the one from the last position message is
            // used below. The time is kept for dragdata(), which asks for the data with it.
            incoming.time = Time(m.data.l[2]);
            incoming.dropped = true;
            ev.what = KXEV_DRAG_DROP;
        }
        int x = 0, y = 0;
        Window child;
        xl.XTranslateCoordinates(display, root, target, incoming.root.x, incoming.root.y, &x, &y, &child);
        ev.where = incoming.root;
        ev.local = {int16_t(x), int16_t(y)};
        Window r, c;
        int rx, ry, wx, wy;
        unsigned int mask = 0;
        // The drag messages carry no modifier keys, so the server is asked for their present
        // state.
        xl.XQueryPointer(display, root, &r, &c, &rx, &ry, &wx, &wy, &mask);
        ev.modifiers = uint16_t(((mask & ShiftMask) ? 1 : 0) | ((mask & ControlMask) ? 2 : 0) |
                                ((mask & Mod1Mask) ? 4 : 0));
        out.push_back(ev);
        return;
    }
}

bool X11Transfer::dragtargets(std::vector<std::string> &targets)
{
    targets = incoming.types;
    return incoming.source != None;
}

bool X11Transfer::dragdata(const std::string &target, std::string &bytes)
{
    if (incoming.source == None)
        return false;
    // When the drag comes from the engine itself the offer is converted directly, with no request
    // to its own window.
    if (xl.XGetSelectionOwner(display, atoms[A_XDND_SELECTION]) == selwin && dragoffer != nullptr)
        return dragoffer->convert(target, bytes);
    Atom type;
    int format;
    return fetch(atoms[A_XDND_SELECTION], intern(target), incoming.time, bytes, type, format) && format == 8;
}

void X11Transfer::dragstatus(Window w, uint32_t action)
{
    if (incoming.source == None || incoming.target != w)
        return;
    // Bit 0 says the drop would be accepted. Bit 1 asks the source to keep sending positions, so a
    // refusal is sent as 2 and can still change as the pointer moves.
    sendclient(incoming.source, atoms[A_XDND_STATUS], long(w), action != KXDRAG_NONE ? 3 : 2, 0, 0,
               long(actionatom(action)));
}

// Tells the source that the drop is over and forgets it. Read the data before this call, since
// dragdata() fails once incoming is reset.
void X11Transfer::dragfinished(Window w, uint32_t action)
{
    if (incoming.source == None || incoming.target != w)
        return;
    sendclient(incoming.source, atoms[A_XDND_FINISHED], long(w), action != KXDRAG_NONE ? 1 : 0,
               long(actionatom(action)), 0, 0);
    incoming = Incoming();
}

// Returns the window that should get the drag at a root position, or None. If it is one of the
// engine's own, engine is set as well and version stays 0, because no messages are needed for it.
Window X11Transfer::awareat(int x, int y, int &version, Window &engine)
{
    engine = None;
    version = 0;
    Window w = root;
    // Down the window tree at the point; the first aware window (a client window inside a
    // frame) is the target.
    for (int depth = 0; depth < 32; depth++) {
        Window child = None;
        int cx, cy;
        if (!xl.XTranslateCoordinates(display, root, w, x, y, &cx, &cy, &child) || child == None)
            return None;
        w = child;
        if (known(context, w)) {
            engine = w;
            return w;
        }
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = nullptr;
        if (xl.XGetWindowProperty(display, w, atoms[A_XDND_AWARE], 0, 1, False, AnyPropertyType, &type,
                                  &format, &n, &after, &data) == Success &&
            data != nullptr && n == 1) {
            version = int(*reinterpret_cast<long *>(data));
            xl.XFree(data);
            // A version below 3 ends the search with no target, without looking at the windows
            // inside.
            return version >= 3 ? w : None;
        }
        if (data != nullptr)
            xl.XFree(data);
    }
    return None;
}

// Pixels are kept only when there are enough of them for width times height. Otherwise the image
// is emptied, and the functions below take an empty image to mean none.
void X11Transfer::setdragimage(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                               const KXPoint &offset)
{
    bool whole = width != 0 && height != 0 && argb.size() >= size_t(width) * height;
    dragpixels = whole ? argb : std::vector<uint32_t>();
    dragwidth = whole ? width : 0;
    dragheight = whole ? height : 0;
    dragoffset = offset;
}

void X11Transfer::showdragimage(int x, int y)
{
    if (dragpixels.empty())
        return;
    int left = x + dragoffset.x, top = y + dragoffset.y;
    if (dragwin != None) {
        xl.XMoveWindow(display, dragwin, left, top);
        return;
    }
    XSetWindowAttributes a = {};
    // Keeps the window manager from framing, placing or focusing the image's window.
    a.override_redirect = True;
    a.save_under = True;
    dragwin = xl.XCreateWindow(display, root, left, top, dragwidth, dragheight, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect | CWSaveUnder, &a);
    if (dragwin == None)
        return;
    // The window is the image's pixels that are at least half opaque; the pointer sees through
    // it to the window below, which is the one the drag is over.
    std::vector<XRectangle> runs;
    for (int row = 0; row < dragheight; row++)
        for (int col = 0; col < dragwidth;) {
            if ((dragpixels[size_t(row) * dragwidth + size_t(col)] >> 24) < 128) {
                col++;
                continue;
            }
            int start = col;
            // Each row becomes one rectangle for each run of opaque pixels. Alphas 255, 255, 0,
            // 255 give a run at 0 of width 2 and one at 3 of width 1.
            while (col < dragwidth && (dragpixels[size_t(row) * dragwidth + size_t(col)] >> 24) >= 128)
                col++;
            runs.push_back({short(start), short(row), (unsigned short)(col - start), 1});
        }
    xl.XShapeCombineRectangles(display, dragwin, ShapeBounding, 0, 0, runs.data(), int(runs.size()), ShapeSet,
                               Unsorted);
    xl.XShapeCombineRectangles(display, dragwin, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    // The image is not drawn here. The expose event that follows the mapping makes dodrag() call
    // paintdragimage().
    xl.XSelectInput(display, dragwin, ExposureMask);
    xl.XMapRaised(display, dragwin);
}

void X11Transfer::paintdragimage()
{
    if (dragwin == None || dragpixels.empty())
        return;
    int screen = DefaultScreen(display);
    XImage *image = xl.XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                    reinterpret_cast<char *>(dragpixels.data()), dragwidth, dragheight, 32,
                                    int(dragwidth) * 4);
    if (image == nullptr)
        return;
    GC gc = xl.XCreateGC(display, dragwin, 0, nullptr);
    xl.XPutImage(display, dragwin, gc, image, 0, 0, 0, 0, dragwidth, dragheight);
    xl.XFreeGC(display, gc);
    // The pixels belong to dragpixels. XDestroyImage would free them, so the pointer is taken out
    // first.
    image->data = nullptr;
    XDestroyImage(image);
}

void X11Transfer::hidedragimage()
{
    if (dragwin != None)
        xl.XDestroyWindow(display, dragwin);
    dragwin = None;
    dragpixels.clear();
}

// Runs a whole drag from its own event loop and returns the action carried out, or KXDRAG_NONE.
// Other programs' windows are driven with messages, the engine's own through tracker. The pointer
// and keyboard grabs are released at the end, and offer is served as the drag selection only until
// then.
uint32_t X11Transfer::dodrag(std::shared_ptr<KXOffer> offer, uint32_t allowed, KXDragTracker &tracker)
{
    dragoffer = offer;
    xl.XSetSelectionOwner(display, atoms[A_XDND_SELECTION], selwin, lasttime);
    std::vector<Atom> types;
    for (const std::string &t : offer->targets())
        types.push_back(intern(t));
    // A receiver reads this list when there are more than three types, so it must be in place
    // before the first enter message.
    xl.XChangeProperty(display, selwin, atoms[A_XDND_TYPELIST], XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<unsigned char *>(types.data()), int(types.size()));
    // The grab is the root window's: the selection window is never mapped, and a grab needs a
    // viewable window.
    if (xl.XGrabPointer(display, root, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                        GrabModeAsync, None, None, CurrentTime) != GrabSuccess) {
        dragoffer = nullptr;
        dragpixels.clear();
        return KXDRAG_NONE;
    }
    xl.XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    Atom want = actionatom((allowed & KXDRAG_COPY) != 0 ? KXDRAG_COPY : allowed);
    Window current = None; // the other program's window under the pointer
    Window engine = None;  // or the engine's own
    int version = 0;
    bool accepted = false;
    Atom statusaction = None;
    uint32_t result = KXDRAG_NONE;
    bool done = false;
    // Leaves the present target, if any, and forgets its acceptance, so that one window's yes
    // can't permit a drop on the next.
    auto leave = [&]() {
        if (current != None)
            sendclient(current, atoms[A_XDND_LEAVE], long(selwin), 0, 0, 0, 0);
        if (engine != None)
            tracker.leave(KXWindowId(engine));
        current = engine = None;
        accepted = false;
    };
    long start = xl.clockms();
    while (!done) {
        XEvent e;
        if (!xl.XPending(display)) {
            xl.waitinput(display, 50);
            // A drag nobody ends (the button held for ever) is not waited on for ever.
            if (elapsedms(start) > 10 * 60 * 1000)
                break;
            continue;
        }
        xl.XNextEvent(display, &e);
        std::deque<KXPlatformEvent> ignored;
        if (e.type == MotionNotify || e.type == ButtonRelease) {
            int x = e.type == MotionNotify ? e.xmotion.x_root : e.xbutton.x_root;
            int y = e.type == MotionNotify ? e.xmotion.y_root : e.xbutton.y_root;
            Time t = e.type == MotionNotify ? e.xmotion.time : e.xbutton.time;
            unsigned int state = e.type == MotionNotify ? e.xmotion.state : e.xbutton.state;
            seen(t);
            if (e.type == MotionNotify)
                showdragimage(x, y);
            int v = 0;
            Window mine = None;
            Window w = awareat(x, y, v, mine);
            // At most one of engine and current is set, so this compares the old target with the
            // new. The old one is left before the new one is entered.
            if ((mine != None ? mine : w) != (engine != None ? engine : current)) {
                leave();
                if (mine != None) {
                    engine = mine;
                } else if (w != None) {
                    current = w;
                    version = std::min(v, 5);
                    bool many = types.size() > 3;
                    // The version goes in the top byte and bit 0 says that there are more than
                    // three types. Version 5 with four types gives 5 * 16777216 + 1 = 83886081.
                    sendclient(current, atoms[A_XDND_ENTER], long(selwin),
                               long(version) << 24 | (many ? 1 : 0), types.size() > 0 ? long(types[0]) : 0,
                               types.size() > 1 ? long(types[1]) : 0, types.size() > 2 ? long(types[2]) : 0);
                }
            }
            if (e.type == ButtonRelease) {
                if (engine != None) {
                    result = tracker.drop(KXWindowId(engine));
                    // Cleared because the drop has ended the visit; a leave must not follow it.
                    engine = None;
                } else if (current != None && accepted) {
                    sendclient(current, atoms[A_XDND_DROP], long(selwin), 0, long(t), 0, 0);
                    // The receiver reads the data (served in the wait), then says it finished.
                    XEvent f;
                    // The action of the last status stands unless a finished message of version 5
                    // gives another. Older receivers report none, and a receiver that never
                    // answers leaves this value too.
                    result = actionof(statusaction);
                    long asked = xl.clockms();
                    for (;;) {
                        // Other client messages to selwin also end a wait and are skipped. The
                        // second test bounds the total time, so a stream of them can't prolong it.
                        if (!waitfor(ClientMessage, selwin, f, TIMEOUT_MS * 3) ||
                            elapsedms(asked) > TIMEOUT_MS * 3) {
                            break;
                        }
                        if (f.xclient.message_type == atoms[A_XDND_FINISHED]) {
                            if (version >= 5)
                                result = (f.xclient.data.l[1] & 1) != 0 ? actionof(Atom(f.xclient.data.l[2]))
                                                                        : KXDRAG_NONE;
                            break;
                        }
                    }
                    current = None;
                } else {
                    // Also reached when the release itself is the first event over a new window:
                    // it has not accepted yet, so it gets a leave instead of a drop.
                    leave();
                }
                done = true;
                break;
            }
            if (engine != None) {
                int lx = 0, ly = 0;
                Window child;
                xl.XTranslateCoordinates(display, root, engine, x, y, &lx, &ly, &child);
                uint16_t mods = uint16_t(((state & ShiftMask) ? 1 : 0) | ((state & ControlMask) ? 2 : 0) |
                                         ((state & Mod1Mask) ? 4 : 0));
                tracker.over(KXWindowId(engine), {int16_t(lx), int16_t(ly)}, mods);
            } else if (current != None) {
                sendclient(current, atoms[A_XDND_POSITION], long(selwin), 0, long(x) << 16 | (y & 0xFFFF),
                           long(t), long(want));
            }
            continue;
        }
        if (e.type == Expose && dragwin != None && e.xexpose.window == dragwin) {
            if (e.xexpose.count == 0)
                paintdragimage();
            continue;
        }
        if (e.type == KeyPress && xl.XLookupKeysym(&e.xkey, 0) == 0xFF1B) {
            // Escape cancels.
            leave();
            done = true;
            break;
        }
        if (e.type == ClientMessage && e.xclient.message_type == atoms[A_XDND_STATUS]) {
            // A late status from a window the pointer has already left is ignored.
            if (Window(e.xclient.data.l[0]) == current) {
                accepted = (e.xclient.data.l[1] & 1) != 0;
                statusaction = accepted ? Atom(e.xclient.data.l[4]) : None;
            }
            continue;
        }
        if (!handle(e, ignored))
            deferred.push_back(e);
    }
    hidedragimage();
    xl.XUngrabKeyboard(display, CurrentTime);
    xl.XUngrabPointer(display, CurrentTime);
    xl.XFlush(display);
    dragoffer = nullptr;
    // An action outside allowed is reported as a copy: if only copy was allowed and the receiver
    // says move, the result is KXDRAG_COPY, so the source is not told that its data was moved.
    return result & allowed ? result & allowed : result != KXDRAG_NONE ? KXDRAG_COPY : KXDRAG_NONE;
}

#endif
