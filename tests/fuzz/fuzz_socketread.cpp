// The socket reader: the input is a program of reads (byte counts, terminators, lines, until the
// end) and of data arriving in chunks, then the peer closing. A connected socket reads from one
// end of a local socket pair whose other end the target writes, so no network is used. Every
// message the socket queues is checked against a model of how the reads complete: nothing is
// lost, duplicated or reordered, each read gets exactly its bytes, and "socketClosed" comes
// where it belongs.
#include "fuzzengine.h"
#include "kxstring.h"
#include "parameter.h"
#include "sockets.h"
#include "uidc.h"
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

const char kSocketName[] = "127.0.0.1:8|fz";
const char kReadMessage[] = "gotData";

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "socket reader: %s\n", what);
    abort();
}

// How the reads complete: a read with a terminator (as the NUL-ended text holds it), or a count.
struct ModelRead {
    bool hasuntil;
    std::string until;
    uint32_t size;
};

struct Model {
    std::string buffer;
    std::deque<ModelRead> reads;
    bool closed = false;
    std::deque<std::string> expected; // "D" + data for a read's message, "C" for socketClosed

    // Whether the first read can be delivered, and how many bytes it takes.
    bool done(size_t &take) const
    {
        const ModelRead &r = reads.front();
        if (r.hasuntil && r.until.empty()) {
            take = buffer.size();
            return true;
        }
        if (r.hasuntil && r.until[0] != '\004') {
            size_t at = buffer.find(r.until);
            if (at != std::string::npos) {
                take = at + r.until.size();
                return true;
            }
        } else if (!r.hasuntil) {
            if (r.size != 0 && buffer.size() >= r.size) {
                take = r.size;
                return true;
            }
            if (r.size == 0 && !buffer.empty()) {
                take = buffer.size();
                return true;
            }
        }
        if (!closed)
            return false;
        take = buffer.size();
        return true;
    }

    void process()
    {
        size_t take;
        while (!reads.empty() && done(take)) {
            std::string data = buffer.substr(0, take);
            buffer.erase(0, take);
            if (reads.front().hasuntil && reads.front().until == "\n" && data.size() >= 2 &&
                data.compare(data.size() - 2, 2, "\r\n") == 0)
                data.erase(data.size() - 2, 1);
            reads.pop_front();
            expected.push_back("D" + data);
            if (buffer.empty() && closed) {
                expected.push_back("C");
                break;
            }
        }
    }

    void endofstream()
    {
        closed = true;
        if (buffer.empty())
            expected.push_back("C");
        else
            process();
    }
};

bool same(const KXString &text, const std::string &bytes)
{
    return text.getlength() == bytes.size() && memcmp(text.getstring(), bytes.data(), bytes.size()) == 0;
}

// Takes the messages the socket queued, in order, and checks each against the model.
void check(Model &model)
{
    while (KXeventloop->getnmessages() != 0) {
        const KXPendingMessage &m = KXeventloop->getmessages()[0];
        if (model.expected.empty())
            fail("a message the reads do not explain");
        std::string want = model.expected.front();
        model.expected.pop_front();
        const KXParameter *p = m.params;
        if (p == nullptr || !same(p->value.getsvalue(), kSocketName))
            fail("a message without the socket's name");
        if (want == "C") {
            if (strcmp(m.message, "socketClosed") != 0)
                fail("expected socketClosed");
        } else {
            if (strcmp(m.message, kReadMessage) != 0)
                fail("expected a read's message");
            if (p->next == nullptr || !same(p->next->value.getsvalue(), want.substr(1)))
                fail("a read delivered the wrong bytes");
        }
        KXeventloop->cancelmessageindex(0, true);
    }
    if (!model.expected.empty())
        fail("a read that should have completed did not");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KXStack *stack = kxfuzz::start("");
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    // The peer's end holds everything written at once.
    int room = 1 << 20;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    KXSocket *s = new KXSocket(KXU_newcopy(kSocketName), stack, nullptr, false, pair[0], false, false, false);
    s->connected = true;
    int peer = pair[1];
    Model model;
    KXExecPoint ep(stack);

    size_t i = 0;
    auto next = [&](void) -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        uint8_t op = next();
        switch (op % 6) {
        case 0: // read for a count of bytes
        case 1: {
            uint32_t count = next();
            if (op % 6 == 1)
                count = count << 8 | next();
            KXS_read_socket(s, ep, count, nullptr, KXU_newcopy(kReadMessage));
            model.reads.push_back({false, std::string(), count});
            model.process();
            break;
        }
        case 2: { // read until a terminator (a text: cut at its first NUL)
            size_t length = next() % 5;
            std::string until;
            for (size_t k = 0; k < length && i < size; k++)
                until += char(next());
            until.resize(strlen(until.c_str()));
            KXS_read_socket(s, ep, 0, KXU_newcopy(until.data(), until.size()), KXU_newcopy(kReadMessage));
            model.reads.push_back({true, until, 0});
            model.process();
            break;
        }
        case 3: // read a line, or until the end of the stream
            if (op & 8) {
                KXS_read_socket(s, ep, 0, KXU_newcopy("\004"), KXU_newcopy(kReadMessage));
                model.reads.push_back({true, "\004", 0});
            } else {
                KXS_read_socket(s, ep, 1, KXU_newcopy("\n"), KXU_newcopy(kReadMessage));
                model.reads.push_back({true, "\n", 0});
            }
            model.process();
            break;
        case 4: { // a chunk of data arrives
            size_t length = size_t(next()) << 4 | (op >> 4);
            if (length > size - i)
                length = size - i;
            if (peer < 0 || length == 0)
                break;
            if (write(peer, data + i, length) != ssize_t(length))
                fail("the local socket pair refused data");
            i += length;
            // The socket receives it in the chunks the system reports waiting.
            size_t fed = 0;
            while (fed < length && s->fd != 0) {
                int waiting = 0;
                ioctl(s->fd, FIONREAD, &waiting);
                if (waiting <= 0)
                    fail("written bytes are not waiting");
                s->readsome();
                model.buffer.append(reinterpret_cast<const char *>(data) + (i - length) + fed,
                                    size_t(waiting));
                fed += size_t(waiting);
                model.process();
            }
            break;
        }
        case 5: // the peer closes
            if (peer < 0)
                break;
            close(peer);
            peer = -1;
            for (int turn = 0; turn < 4 && s->fd != 0; turn++)
                s->readsome();
            if (s->fd != 0)
                fail("the end of the stream does not close the socket");
            model.endofstream();
            break;
        }
        check(model);
    }
    check(model);
    if (s->nread != model.buffer.size())
        fail("the buffer holds other bytes than were left unread");
    delete s;
    if (peer >= 0)
        close(peer);
    kxfuzz::reset();
    return 0;
}
