// The X11 transfer protocol over a fake connection (tests/unit/support/fakexconnection.h): the
// input is a list of steps, each a byte naming it and its operands. The engine reads another
// program's selection or drag (INCR assembly, TARGETS), serves requests for its own clipboard
// (TARGETS, MULTIPLE pairs, INCR out, requestors that go or never read), and takes XDND client
// messages with the source's XdndTypeList; the other program's answers come from the input too,
// taken one step at a time whenever the engine asks or waits. Each read must end within one
// transfer's time and keep to the size limit, and the outgoing transfers to their caps.
#ifdef KX_HAVE_X11

#include "../unit/support/fakexconnection.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct Input {
    const uint8_t *p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t byte()
    {
        if (n == 0)
            return 0;
        n--;
        return *p++;
    }
    uint32_t word()
    {
        return uint32_t(byte()) | uint32_t(byte()) << 8 | uint32_t(byte()) << 16 | uint32_t(byte()) << 24;
    }
    std::string bytes(size_t count)
    {
        count = std::min(count, n);
        std::string s(reinterpret_cast<const char *>(p), count);
        p += count;
        n -= count;
        return s;
    }
};

const char *const names[] = {
    "TARGETS",      "MULTIPLE",      "TIMESTAMP",      "INCR",           "ATOM_PAIR",
    "UTF8_STRING",  "STRING",        "text/plain",     "text/uri-list",  "image/png",
    "XdndEnter",    "XdndPosition",  "XdndLeave",      "XdndDrop",       "XdndStatus",
    "XdndFinished", "XdndTypeList",  "XdndActionCopy", "XdndActionMove", "CLIPBOARD",
    "PRIMARY",      "XdndSelection", "KX_SELECTION",   "ATOM",           "INTEGER"};
const size_t NNAMES = sizeof names / sizeof names[0];

struct World {
    fakex::Server server;
    Input in;
    std::vector<Window> others; // other programs' windows
    World(const uint8_t *data, size_t size) : in{data, size}
    {
        for (int i = 0; i < 4; i++)
            others.push_back(server.window());
    }
    // An atom: one the protocol knows, None, or any value (unknown ones included).
    Atom atom()
    {
        uint8_t b = in.byte();
        if (b < 2 * NNAMES)
            return server.atom(names[b % NNAMES]);
        if (b < 240)
            return None;
        return Atom(in.word());
    }
    Window window()
    {
        uint8_t b = in.byte();
        if (b < 128)
            return others[b % others.size()];
        if (b < 192 && !server.enginewindows.empty())
            return server.enginewindows[b % server.enginewindows.size()];
        return Window(in.word());
    }
    // A property's value: its type, format and items.
    void property(Window w, Atom name)
    {
        Atom type = atom();
        uint8_t f = in.byte();
        int format = f % 3 == 0 ? 8 : f % 3 == 1 ? 16 : 32;
        size_t count = in.byte();
        if (count > 200)
            count = size_t(in.word() % 300000);
        if (format == 32) {
            std::vector<long> items;
            for (size_t i = 0; i < count && !in.empty(); i++)
                items.push_back(in.byte() < 200 ? long(atom()) : long(int32_t(in.word())));
            server.setlongs(w, name, type, items);
        } else {
            std::string bytes = in.bytes(count * size_t(format / 8));
            if (count > 200 && bytes.size() < count)
                bytes.resize(count, 'x');
            bytes.resize(bytes.size() / size_t(format / 8) * size_t(format / 8));
            server.setproperty(w, name, type, format, bytes);
        }
    }
};

// The other program: one step of the input each time the engine asks of it or waits.
class Other : public fakex::Peer
{
  public:
    explicit Other(World &w) : world(w) {}
    World &world;
    Atom lastselection = None, lasttarget = None, lastproperty = None;
    Window lastrequestor = None;

    void step(fakex::Server &s)
    {
        Input &in = world.in;
        if (in.empty())
            return;
        switch (in.byte() % 6) {
        case 0: // a value in the property asked for, or in another
            world.property(lastrequestor, in.byte() & 1 ? lastproperty : world.atom());
            break;
        case 1: // an answer to the conversion, or to another
            s.answer(lastrequestor, in.byte() & 1 ? lastselection : world.atom(),
                     in.byte() & 1 ? lasttarget : world.atom(), in.byte() & 1 ? lastproperty : world.atom());
            break;
        case 2: { // a notice of a property's new value
            XEvent e = {};
            e.xproperty.type = PropertyNotify;
            e.xproperty.window = lastrequestor;
            e.xproperty.atom = in.byte() & 1 ? lastproperty : world.atom();
            e.xproperty.state = in.byte() & 1 ? PropertyNewValue : PropertyDelete;
            s.queue.push_back(e);
            break;
        }
        case 3: // a value and the answer together, an INCR start among them
            world.property(lastrequestor, lastproperty);
            s.answer(lastrequestor, lastselection, lasttarget, lastproperty);
            break;
        default: // nothing this time
            break;
        }
    }
    void convert(fakex::Server &s, Atom selection, Atom target, Atom property, Window requestor) override
    {
        lastselection = selection;
        lasttarget = target;
        lastproperty = property;
        lastrequestor = requestor;
        step(s);
    }
    void deleted(fakex::Server &s, Window, Atom) override { step(s); }
    void waited(fakex::Server &s) override
    {
        // Most waits pass quietly, so that a step is not spent on every 50 ms.
        if (s.now % 500 == 0)
            step(s);
    }
};

class Text : public KXOffer
{
  public:
    const std::vector<std::string> &targets() override { return list; }
    bool convert(const std::string &target, std::string &bytes) override
    {
        for (const std::string &t : list)
            if (t == target) {
                bytes = text;
                return true;
            }
        return false;
    }
    std::vector<std::string> list = {"UTF8_STRING", "STRING", "text/plain"};
    std::string text;
};

bool isengine(void *context, Window w)
{
    return static_cast<fakex::Server *>(context)->isengine(w);
}

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    World world(data, size);
    fakex::Server &s = world.server;
    Other other(world);
    s.peer = &other;
    // Small requests, so that a few kilobytes go INCR.
    s.maxrequest = 300;
    X11Transfer::usecalls(s.calls());
    X11Transfer transfer(s.display(), 1, isengine, &s);
    if (!transfer.ready())
        return 0;
    s.owners[s.atom("CLIPBOARD")] = world.others[0];
    s.owners[s.atom("XdndSelection")] = world.others[1];
    std::deque<KXPlatformEvent> out;
    for (int steps = 0; steps < 64 && !world.in.empty(); steps++) {
        Input &in = world.in;
        long before = s.now;
        switch (in.byte() % 10) {
        case 0: { // read the other program's clipboard
            std::string bytes;
            if (transfer.selectiondata(KXSEL_CLIPBOARD, names[in.byte() % NNAMES], bytes))
                check(bytes.size() <= X11Transfer::MAX_BYTES);
            break;
        }
        case 1: {
            std::vector<std::string> targets;
            transfer.selectiontargets(KXSEL_CLIPBOARD, targets);
            break;
        }
        case 2: { // the engine takes the clipboard with a text of some size
            auto text = std::make_shared<Text>();
            text->text.assign(size_t(in.byte()) * 97 + in.byte(), 't');
            transfer.setselection(KXSEL_CLIPBOARD, text);
            break;
        }
        case 3: { // another program asks for the engine's clipboard, MULTIPLE pairs set first
            XEvent e = {};
            e.xselectionrequest.type = SelectionRequest;
            e.xselectionrequest.owner = in.byte() & 1 ? s.enginewindows[0] : world.window();
            e.xselectionrequest.requestor = world.window();
            e.xselectionrequest.selection = world.atom();
            e.xselectionrequest.target = world.atom();
            e.xselectionrequest.property = world.atom();
            if (in.byte() & 1)
                world.property(e.xselectionrequest.requestor, e.xselectionrequest.property);
            transfer.handle(e, out);
            break;
        }
        case 4: { // a requestor deletes a property: the next chunk, if it is a transfer's
            Window w = world.window();
            Atom a = world.atom();
            s.properties.erase({w, a});
            XEvent e = {};
            e.xproperty.type = PropertyNotify;
            e.xproperty.window = w;
            e.xproperty.atom = a;
            e.xproperty.state = PropertyDelete;
            transfer.handle(e, out);
            break;
        }
        case 5: { // a window goes
            Window w = world.window();
            XEvent e = {};
            e.xdestroywindow.type = DestroyNotify;
            e.xdestroywindow.event = w;
            e.xdestroywindow.window = w;
            transfer.handle(e, out);
            break;
        }
        case 6: { // an XDND message, the source's type list set first
            XEvent e = {};
            e.xclient.type = ClientMessage;
            e.xclient.window = world.window();
            e.xclient.message_type = world.atom();
            e.xclient.format = 32;
            Window source = world.window();
            if (in.byte() & 1)
                world.property(source, s.atom("XdndTypeList"));
            e.xclient.data.l[0] = long(source);
            for (int i = 1; i < 5; i++)
                e.xclient.data.l[i] = in.byte() & 1 ? long(world.atom()) : long(int32_t(in.word()));
            transfer.handle(e, out);
            break;
        }
        case 7: { // the engine reads the drag
            std::vector<std::string> targets;
            transfer.dragtargets(targets);
            std::string bytes;
            if (transfer.dragdata(
                    targets.empty() ? std::string("text/plain") : targets[in.byte() % targets.size()], bytes))
                check(bytes.size() <= X11Transfer::MAX_BYTES);
            transfer.dragstatus(Window(in.byte() & 1 ? s.enginewindows[0] : world.window()), in.byte() % 8);
            break;
        }
        case 8: // time passes
            s.now += long(in.byte()) * 100;
            break;
        default: { // the events the server queued for the engine, or a selection lost
            if (in.byte() & 1) {
                XEvent e = {};
                e.xselectionclear.type = SelectionClear;
                e.xselectionclear.window = s.enginewindows[0];
                e.xselectionclear.selection = world.atom();
                transfer.handle(e, out);
            }
            while (!s.queue.empty()) {
                XEvent e = s.queue.front();
                s.queue.pop_front();
                transfer.handle(e, out);
            }
            break;
        }
        }
        // A step of the engine's own ends within one transfer's time (the time the input moved
        // the clock on apart), and the outgoing transfers keep to their caps.
        check(s.now - before <= X11Transfer::TRANSFER_MS + 25600);
        check(transfer.outgoingcount() <= X11Transfer::MAX_OUTGOING);
        check(transfer.outgoingbytes() <= X11Transfer::MAX_OUTGOING_BYTES);
        out.clear();
    }
    return 0;
}

#else

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t)
{
    return 0;
}

#endif
