// The selection transfers over a fake X connection (tests/unit/support/fakexconnection.h), its
// clock moving only while the engine waits: an owner that drips its data or answers everything
// but the question is given up within one transfer's time, whether the clipboard or a drag is
// read, and at once while a termination request waits; an owner that answers promptly in
// pieces is read whole; the engine's own large selection, asked for by many requestors that
// never read it, is converted once and shared, its transfers capped, expired and dropped with
// their requestor's window.
#include <gtest/gtest.h>

#ifdef KX_HAVE_X11

#include "runflags.h"
#include "support/fakexconnection.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

bool isengine(void *context, Window w)
{
    return static_cast<fakex::Server *>(context)->isengine(w);
}

// Another program owning a selection, answering a conversion with INCR and then a chunk a while
// after each read of the last (the end comes as an empty chunk after the last of them); or
// answering with notices of other conversions only.
class Owner : public fakex::Peer
{
  public:
    enum Kind { INCR, NOTICES } kind = INCR;
    long delay = 0; // between a read and the next chunk
    std::vector<std::string> chunks;
    size_t sentchunks = 0;
    Window requestor = None;
    Atom property = None, target = None, selection = None;
    long due = -1; // when the next chunk or notice is written

    void convert(fakex::Server &s, Atom sel, Atom tgt, Atom prop, Window req) override
    {
        selection = sel;
        target = tgt;
        property = prop;
        requestor = req;
        if (kind == NOTICES) {
            due = s.now + 1000;
            return;
        }
        s.setlongs(req, prop, s.atom("INCR"), {long(chunks.size())});
        s.answer(req, sel, tgt, prop);
    }
    void deleted(fakex::Server &s, Window w, Atom prop) override
    {
        if (kind == INCR && w == requestor && prop == property && sentchunks <= chunks.size()) {
            due = s.now + delay;
            if (delay == 0)
                waited(s);
        }
    }
    void waited(fakex::Server &s) override
    {
        if (due < 0 || s.now < due)
            return;
        due = -1;
        if (kind == NOTICES) {
            // An answer to some other conversion, every second, a few hundred times.
            if (sentchunks++ < 600) {
                s.answer(requestor, selection, s.atom("SOMETHING_ELSE"), property);
                due = s.now + 1000;
            }
            return;
        }
        std::string chunk = sentchunks < chunks.size() ? chunks[sentchunks] : std::string();
        sentchunks++;
        s.setproperty(requestor, property, target, 8, chunk);
    }
};

struct Reading {
    const char *what;
    Owner::Kind kind;
    long delay;
    size_t chunks;
    size_t chunksize;
    bool whole; // the bytes arrive
};

// Another program's drag of text/plain from source enters a window of the engine's: whether
// the engine took the XdndEnter.
bool dragenter(fakex::Server &server, X11Transfer &transfer, Window source)
{
    XEvent enter = {};
    enter.xclient.type = ClientMessage;
    enter.xclient.window = server.enginewindows[0];
    enter.xclient.message_type = server.atom("XdndEnter");
    enter.xclient.format = 32;
    enter.xclient.data.l[0] = long(source);
    enter.xclient.data.l[1] = 5L << 24;
    enter.xclient.data.l[2] = long(server.atom("text/plain"));
    std::deque<KXPlatformEvent> out;
    return transfer.handle(enter, out);
}

TEST(X11Transfer, AnOwnerThatDripsOrNeverAnswersIsGivenUpWithinOneTransfersTime)
{
    const Reading cases[] = {
        {"a byte every 1.5 s for 400 s", Owner::INCR, 1500, 400, 1, false},
        {"notices of other conversions only", Owner::NOTICES, 0, 0, 0, false},
        {"three chunks of 100 KB at once", Owner::INCR, 0, 3, 100000, true},
        {"ten chunks of 200 KB, 100 ms apart", Owner::INCR, 100, 10, 200000, true},
    };
    for (const Reading &c : cases)
        for (bool drag : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (drag ? " (drag)" : " (clipboard)"));
            fakex::Server server;
            Owner owner;
            owner.kind = c.kind;
            owner.delay = c.delay;
            std::string expected;
            for (size_t i = 0; i < c.chunks; i++) {
                owner.chunks.push_back(std::string(c.chunksize, char('a' + i % 26)));
                expected += owner.chunks.back();
            }
            server.peer = &owner;
            X11Transfer::usecalls(server.calls());
            X11Transfer transfer(server.display(), 1, isengine, &server);
            ASSERT_TRUE(transfer.ready());
            Window source = server.window();
            std::string bytes;
            long begun = server.now;
            bool read;
            if (drag) {
                // The other program's drag enters a window of the engine's.
                server.owners[server.atom("XdndSelection")] = source;
                ASSERT_TRUE(dragenter(server, transfer, source));
                read = transfer.dragdata("text/plain", bytes);
            } else {
                server.owners[server.atom("CLIPBOARD")] = source;
                read = transfer.selectiondata(KXSEL_CLIPBOARD, "UTF8_STRING", bytes);
            }
            EXPECT_EQ(read, c.whole);
            if (c.whole) {
                EXPECT_EQ(bytes, expected);
            }
            EXPECT_LE(server.now - begun, X11Transfer::TRANSFER_MS);
        }
}

TEST(X11Transfer, ATerminationRequestEndsAWaitForAnOwnerAtOnce)
{
    // An owner that drips a byte every 1.5 s: with a termination request pending the engine
    // gives the transfer up without waiting for the next byte, whether the clipboard or a drag
    // is read, so that the request is served. (The fake clock moves only while the engine waits.)
    for (bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "drag" : "clipboard");
        fakex::Server server;
        Owner owner;
        owner.delay = 1500;
        owner.chunks.assign(400, "x");
        server.peer = &owner;
        X11Transfer::usecalls(server.calls());
        X11Transfer transfer(server.display(), 1, isengine, &server);
        ASSERT_TRUE(transfer.ready());
        Window source = server.window();
        std::string bytes;
        long begun = server.now;
        KXtermrequests = 1;
        bool read;
        if (drag) {
            server.owners[server.atom("XdndSelection")] = source;
            dragenter(server, transfer, source);
            read = transfer.dragdata("text/plain", bytes);
        } else {
            server.owners[server.atom("CLIPBOARD")] = source;
            read = transfer.selectiondata(KXSEL_CLIPBOARD, "UTF8_STRING", bytes);
        }
        KXtermrequests = 0;
        EXPECT_FALSE(read);
        EXPECT_EQ(server.now - begun, 0);
    }
}

// The engine's text, counting its conversions.
class Text : public KXOffer
{
  public:
    explicit Text(size_t size) : text(size, 'k') {}
    const std::vector<std::string> &targets() override { return names; }
    bool convert(const std::string &target, std::string &bytes) override
    {
        if (target != "UTF8_STRING")
            return false;
        conversions++;
        bytes = text;
        return true;
    }
    std::string text;
    std::vector<std::string> names = {"UTF8_STRING"};
    int conversions = 0;
};

// Another program asks the engine's clipboard for UTF8_STRING into its property; the answer's
// property (None when refused).
Atom ask(fakex::Server &server, X11Transfer &transfer, Window requestor, Atom property)
{
    XEvent e = {};
    e.xselectionrequest.type = SelectionRequest;
    e.xselectionrequest.owner = server.enginewindows[0];
    e.xselectionrequest.requestor = requestor;
    e.xselectionrequest.selection = server.atom("CLIPBOARD");
    e.xselectionrequest.target = server.atom("UTF8_STRING");
    e.xselectionrequest.property = property;
    std::deque<KXPlatformEvent> out;
    transfer.handle(e, out);
    const XEvent &reply = server.sent.back();
    return reply.type == SelectionNotify && reply.xselection.requestor == requestor
               ? reply.xselection.property
               : Atom(~0ul);
}

// Hands the engine the events the server queued for it.
void deliver(fakex::Server &server, X11Transfer &transfer)
{
    std::deque<KXPlatformEvent> out;
    while (!server.queue.empty()) {
        XEvent e = server.queue.front();
        server.queue.pop_front();
        transfer.handle(e, out);
    }
}

TEST(X11Transfer, OutgoingTransfersShareTheirBytesAndAreCappedExpiredAndDroppedWithTheirRequestor)
{
    fakex::Server server;
    X11Transfer::usecalls(server.calls());
    X11Transfer transfer(server.display(), 1, isengine, &server);
    ASSERT_TRUE(transfer.ready());
    auto text = std::make_shared<Text>(4u << 20);
    ASSERT_TRUE(transfer.setselection(KXSEL_CLIPBOARD, text));
    Atom property = server.atom("THEIRS");
    Atom incr = server.atom("INCR");

    // Many requestors that never read: the text is converted once, the first transfers take
    // it as INCR and the ones past the cap are refused.
    std::vector<Window> requestors;
    size_t accepted = 0, refused = 0;
    for (int i = 0; i < 200; i++) {
        requestors.push_back(server.window());
        Atom answer = ask(server, transfer, requestors.back(), property);
        if (answer == property) {
            accepted++;
            EXPECT_EQ((server.properties[{requestors.back(), property}].type), incr);
        } else {
            EXPECT_EQ(answer, Atom(None));
            refused++;
        }
    }
    EXPECT_EQ(accepted, X11Transfer::MAX_OUTGOING);
    EXPECT_EQ(refused, 200 - X11Transfer::MAX_OUTGOING);
    EXPECT_EQ(text->conversions, 1);
    EXPECT_EQ(transfer.outgoingcount(), X11Transfer::MAX_OUTGOING);
    EXPECT_EQ(transfer.outgoingbytes(), text->text.size());

    // The first requestor reads everything, chunk by chunk: its transfer ends.
    Window reader = requestors[0];
    std::string got;
    for (int guard = 0; guard < 1000; guard++) {
        server.properties.erase({reader, property});
        server.notify(reader, property, PropertyDelete);
        deliver(server, transfer);
        ASSERT_TRUE(server.has(reader, property));
        const fakex::Property &p = server.properties[{reader, property}];
        EXPECT_EQ(p.type, server.atom("UTF8_STRING"));
        if (p.data.empty())
            break;
        got += p.data;
    }
    EXPECT_EQ(got, text->text);
    EXPECT_EQ(transfer.outgoingcount(), X11Transfer::MAX_OUTGOING - 1);

    // A requestor's window goes: its transfer goes, and its deletions are answered no more.
    Window gone = requestors[1];
    server.destroy(gone);
    deliver(server, transfer);
    EXPECT_EQ(transfer.outgoingcount(), X11Transfer::MAX_OUTGOING - 2);
    server.masks[gone] = PropertyChangeMask;
    server.notify(gone, property, PropertyDelete);
    deliver(server, transfer);
    EXPECT_FALSE(server.has(gone, property));

    // The rest never ask for a chunk: past the expiry, the next event drops them, and their
    // windows are watched no more.
    server.now += X11Transfer::OUTGOING_EXPIRY_MS + 1;
    XEvent any = {};
    any.xproperty.type = PropertyNotify;
    any.xproperty.window = server.window();
    any.xproperty.state = PropertyNewValue;
    std::deque<KXPlatformEvent> out;
    transfer.handle(any, out);
    EXPECT_EQ(transfer.outgoingcount(), 0u);
    EXPECT_EQ(transfer.outgoingbytes(), 0u);
    EXPECT_EQ(server.masks[requestors[2]], long(NoEventMask));
    // And the text is taken again by a new requestor.
    EXPECT_EQ(ask(server, transfer, server.window(), property), property);
    EXPECT_EQ(text->conversions, 2);
}

} // namespace

#endif
