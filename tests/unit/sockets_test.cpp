// The socket layer: when a queued read is complete and what it delivers, the certificate-name
// match of the host check, and a loopback exchange through the poll of the event wait.

#include "execpoint.h"
#include "osservices.h"
#include "processes.h"
#include "sockets.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

char *text(const char *s)
{
    char *c = new char[strlen(s) + 1];
    strcpy(c, s);
    return c;
}

// A stream socket over one end of a socket pair, holding the given bytes as received.
struct Buffered {
    int other = -1;
    KXSocket *s = nullptr;
    Buffered(const std::string &bytes)
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        other = fds[1];
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        s = new KXSocket(text("peer:1"), nullptr, nullptr, false, fds[0], false, false, false);
        s->connected = true;
        EXPECT_TRUE(s->reserve(uint32_t(bytes.size()) + 1));
        memcpy(s->rbuffer, bytes.data(), bytes.size());
        s->nread = uint32_t(bytes.size());
    }
    ~Buffered()
    {
        delete s;
        close(other);
    }
    void queue(uint32_t size, const char *until)
    {
        KXSocketRead *r = new KXSocketRead;
        r->size = size;
        r->until = until != nullptr ? text(until) : nullptr;
        s->reads.push_back(r);
    }
    std::string take()
    {
        uint32_t length;
        char *data = s->takeread(length);
        std::string result(data, length);
        delete[] data;
        delete s->reads.front();
        s->reads.pop_front();
        return result;
    }
    // The first read's bytes as a message hands them over (the block itself, or a copy).
    std::string takevalue()
    {
        KXVariableValue value;
        s->takeread(value);
        delete s->reads.front();
        s->reads.pop_front();
        const KXString &t = value.getsvalue();
        return std::string(t.getstring(), t.getlength());
    }
    // The peer sends the bytes and the socket receives them (its queue left to the test).
    void arrive(const std::string &bytes)
    {
        ASSERT_EQ(write(other, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        uint32_t before = s->nread;
        s->waiting = true;
        for (int turn = 0; turn < 1000 && s->nread < before + bytes.size() && s->fd != 0; turn++)
            s->readsome();
        s->waiting = false;
        ASSERT_EQ(s->nread, before + bytes.size());
    }
    std::string left() const { return std::string(s->rbuffer, s->nread); }
};

} // namespace

TEST(SocketReads, CompletionByTerminatorCountAndEnd)
{
    struct Case {
        const char *buffered;
        uint32_t size;
        const char *until; // null: none
        bool closed;       // the peer ended the stream
        bool complete;
        const char *delivered;
        const char *left;
    } cases[] = {
        {"abc", 0, "", false, true, "abc", ""},           // until empty: everything at once
        {"", 0, "", false, true, "", ""},                 // ... possibly nothing
        {"abc\r\nd", 0, "\n", false, true, "abc\n", "d"}, // CR LF delivered as one LF
        {"ab\ncd\n", 0, "\n", false, true, "ab\n", "cd\n"},
        {"a--b--", 0, "--", false, true, "a--", "b--"}, // the whole terminator
        {"abc", 0, "\n", false, false, "", "abc"},      // terminator not there yet
        {"abc", 0, "\n", true, true, "abc", ""},        // ... until the stream ended
        {"abcdef", 4, nullptr, false, true, "abcd", "ef"},
        {"abc", 4, nullptr, false, false, "", "abc"},
        {"abc", 10, nullptr, true, true, "abc", ""}, // ended with fewer bytes
        {"xy", 0, nullptr, false, true, "xy", ""},   // count 0: whatever is there
        {"", 0, nullptr, false, false, "", ""},      // ... once something is
        {"abc", 0, "\004", false, false, "", "abc"}, // until the end of the stream
        {"abc", 0, "\004", true, true, "abc", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("buffered ") + c.buffered + " until " + (c.until ? c.until : "(none)"));
        Buffered b(c.buffered);
        b.queue(c.size, c.until);
        if (c.closed)
            b.s->close();
        ASSERT_EQ(b.s->read_done(), c.complete);
        if (c.complete) {
            EXPECT_EQ(b.take(), c.delivered);
        }
        EXPECT_EQ(b.left(), c.left);
    }
}

// Each read takes its bytes from the front, whether the buffer goes to the value whole or the
// bytes are copied and the rest stays; bytes that arrive later follow those left, also when the
// buffer then moves them down or grows.
TEST(SocketReads, TakenBytesLeaveTheRestInOrder)
{
    struct Step {
        const char *arrives; // null: none
        bool queue;          // a read is queued (else the read still waiting is checked again)
        uint32_t size;
        const char *until;
        const char *delivered; // null: the read is not complete yet
        const char *left;
    };
    struct Case {
        const char *name;
        const char *buffered;
        std::vector<Step> steps;
    } cases[] = {
        {"all at once",
         "abcdef",
         {{nullptr, true, 0, nullptr, "abcdef", ""}, {"gh", true, 0, nullptr, "gh", ""}}},
        {"more taken than left",
         "abcdef",
         {{nullptr, true, 4, nullptr, "abcd", "ef"}, {"gh", true, 4, nullptr, "efgh", ""}}},
        {"less taken than left",
         "abcdefgh",
         {{nullptr, true, 2, nullptr, "ab", "cdefgh"},
          {nullptr, true, 3, nullptr, "cde", "fgh"},
          {"ijklmnopqrstuvwxyz", true, 5, nullptr, "fghij", "klmnopqrstuvwxyz"},
          {nullptr, true, 0, "z", "klmnopqrstuvwxyz", ""}}},
        {"CR LF handed over", "ab\r\n", {{nullptr, true, 0, "\n", "ab\n", ""}}},
        {"CR LF copied",
         "ab\r\ncdef",
         {{nullptr, true, 0, "\n", "ab\n", "cdef"}, {"\r\n", true, 0, "\n", "cdef\n", ""}}},
        {"terminator split over arrivals",
         "xx-",
         {{nullptr, true, 0, "--", nullptr, "xx-"},
          {"-yy-", false, 0, "--", "xx--", "yy-"},
          {nullptr, true, 0, "--", nullptr, "yy-"},
          {"z", false, 0, "--", nullptr, "yy-z"},
          {"--", false, 0, "--", "yy-z--", ""}}},
        {"a count reached over arrivals",
         "ab",
         {{nullptr, true, 5, nullptr, nullptr, "ab"}, {"cdef", false, 5, nullptr, "abcde", "f"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Buffered b(c.buffered);
        for (const Step &step : c.steps) {
            if (step.arrives != nullptr)
                b.arrive(step.arrives);
            if (step.queue)
                b.queue(step.size, step.until);
            ASSERT_EQ(b.s->read_done(), step.delivered != nullptr);
            if (step.delivered != nullptr) {
                EXPECT_EQ(b.takevalue(), step.delivered);
            }
            EXPECT_EQ(b.left(), step.left);
        }
    }
}

// A long run of lines taken one at a time, more arriving in between, delivers every line once
// and in order (the bytes left move down or the buffer grows as they come).
TEST(SocketReads, ManyLinesTakenWhileMoreArrive)
{
    Buffered b("");
    std::string expected;
    size_t taken = 0;
    for (int i = 0; i < 3000; i++) {
        std::string line = "line " + std::to_string(i) + std::string(size_t(i % 97), 'x') + "\n";
        expected += line;
        if (i % 7 == 0)
            b.arrive(expected.substr(taken + (b.s->nread)));
        if (i % 3 == 0) {
            b.queue(0, "\n");
            if (b.s->read_done()) {
                std::string got = b.takevalue();
                ASSERT_EQ(got, expected.substr(taken, got.size()));
                taken += got.size();
            } else {
                delete b.s->reads.front();
                b.s->reads.pop_front();
            }
        }
    }
    b.arrive(expected.substr(taken + b.s->nread));
    for (;;) {
        b.queue(0, "\n");
        if (!b.s->read_done())
            break;
        std::string got = b.takevalue();
        ASSERT_EQ(got, expected.substr(taken, got.size()));
        taken += got.size();
    }
    EXPECT_EQ(taken, expected.size());
    EXPECT_EQ(b.s->nread, 0u);
}

TEST(SocketReads, AnErrorKeepsAStreamReadWaiting)
{
    Buffered b("abc");
    b.queue(10, nullptr);
    b.s->seterror(text("Error 104 reading socket"));
    b.s->close();
    EXPECT_FALSE(b.s->read_done());
}

// A read for a count that may never arrive does not reserve the whole count at once: the buffer
// grows with the bytes that come, and a count beyond the first reservation still completes.
TEST(SocketReads, AHugeCountReservesOnlyAsBytesArrive)
{
    Buffered huge("");
    KXExecPoint ep;
    KXS_read_socket(huge.s, ep, 4294967295u, nullptr, text("got"));
    ASSERT_EQ(huge.s->reads.size(), 1u);
    EXPECT_LT(huge.s->rsize, 64u << 20);

    // 20 MB through the socket pair for a read of exactly that many bytes.
    const uint32_t count = 20u << 20;
    Buffered big("");
    KXS_read_socket(big.s, ep, count, nullptr, text("got"));
    ASSERT_EQ(big.s->reads.size(), 1u);
    std::string chunk(1 << 16, 'z');
    uint32_t written = 0;
    while (big.s->fd != 0 && !big.s->reads.empty()) {
        if (written < count) {
            ssize_t n = write(big.other, chunk.data(), std::min<size_t>(chunk.size(), count - written));
            ASSERT_GT(n, 0);
            written += uint32_t(n);
        }
        big.s->readsome();
    }
    EXPECT_TRUE(big.s->reads.empty()); // delivered as its message
    EXPECT_EQ(big.s->nread, 0u);
}

// A write with a message goes out from the caller's bytes as far as the system takes them at once;
// the rest is the socket's own copy: changing the caller's bytes afterwards changes nothing sent.
TEST(SocketWrites, TheUnsentRestIsTheSocketsOwn)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    int small = 4096;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    KXSocket *s = new KXSocket(text("peer:1"), nullptr, nullptr, false, fds[0], false, false, false);
    s->connected = true;
    std::string sent(1 << 20, ' ');
    for (size_t i = 0; i < sent.size(); i++)
        sent[i] = char('a' + (i * 7) % 26);
    std::string caller = sent;
    KXS_write_socket(KXString(caller.data(), uint32_t(caller.size())), s, nullptr, text("sent"));
    ASSERT_EQ(s->writes.size(), 1u); // the system did not take a megabyte at once
    EXPECT_FALSE(s->writes.front()->borrowed);
    std::fill(caller.begin(), caller.end(), '!');
    // A second write queues behind the first, as a copy.
    KXS_write_socket(KXString("tail", 4), s, nullptr, text("sent"));
    std::string received;
    char chunk[65536];
    for (int turn = 0; turn < 100000 && received.size() < sent.size() + 4; turn++) {
        s->writesome();
        ssize_t n = read(fds[1], chunk, sizeof chunk);
        if (n > 0)
            received.append(chunk, size_t(n));
    }
    EXPECT_TRUE(s->writes.empty());
    ASSERT_EQ(received.size(), sent.size() + 4);
    EXPECT_TRUE(received == sent + "tail");
    delete s;
    close(fds[1]);
}

TEST(CertificateNames, StarsMatchWithinOneComponent)
{
    struct Case {
        const char *pattern;
        const char *host;
        bool match;
    } cases[] = {
        {"*.b.c", "a.b.c", true},
        {"*.b.c", "b.c", false},
        {"*.b.c", "a.a.b.c", false},
        {"*x.example", "x.example", true},
        {"*x.example", "ax.example", true},
        {"*x.example", "xa.example", false},
        {"a*c.example", "abbc.example", true},
        {"a*c.example", "ac.example", true},
        {"a*c.example", "ab.example", false},
        {"localhost", "localhost", true},
        {"LOCALHOST", "localhost", false}, // byte for byte
        {"a.b", "a.b.", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KXS_certnamematch(c.pattern, c.host), c.match) << c.pattern << " " << c.host;
}

TEST(SocketOpen, BadNamesLeaveTheNameWithTheCaller)
{
    KXU_setresult(nullptr);
    char *name = text("127.0.0.1:nosuchservice|x");
    EXPECT_EQ(KXS_open_socket(name, false, nullptr, nullptr, false, true), nullptr);
    EXPECT_STREQ(name, "127.0.0.1:nosuchservice|x");
    delete[] name;
}

TEST(SocketLoopback, BytesFlowThroughThePoll)
{
    KXSocket *listener = nullptr;
    uint16_t port = 0;
    for (int attempt = 0; attempt < 50 && listener == nullptr; attempt++) {
        port = uint16_t(20000 + (getpid() * 7 + attempt * 131) % 40000);
        listener = KXS_accept(port, nullptr, nullptr, false, false, false);
    }
    ASSERT_NE(listener, nullptr);
    KXsockets.push_back(listener);
    std::string name = "127.0.0.1:" + std::to_string(port);
    KXSocket *client = KXS_open_socket(text(name.c_str()), false, nullptr, nullptr, false, false);
    ASSERT_NE(client, nullptr);
    KXsockets.push_back(client);
    std::string data(300000, 'x');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char('a' + i % 26);
    KXS_write_socket(KXString(data.data(), uint32_t(data.size())), client, nullptr, text("sent"));
    // Poll until the listener accepted and the server side holds every byte.
    KXSocket *server = nullptr;
    double until = KXS_time() + 10.0;
    while (KXS_time() < until) {
        KXS_poll(0.05, -1);
        if (KXsockets.size() > 2) {
            server = KXsockets[2];
            if (server->nread == data.size())
                break;
        }
    }
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->nread, data.size());
    EXPECT_EQ(std::string(server->rbuffer, server->nread), data);
    EXPECT_TRUE(client->writes.empty());
    // The client closes: the server side sees the end and, emptied, leaves the table.
    KXS_close_socket(client);
    server->nread = 0;
    until = KXS_time() + 10.0;
    while (KXS_time() < until && server->fd != 0)
        KXS_poll(0.05, -1);
    EXPECT_EQ(server->fd, 0);
    IO_cleansockets(KXS_time());
    ASSERT_EQ(KXsockets.size(), 1u);
    EXPECT_EQ(KXsockets[0], listener);
    IO_closeallsockets();
    EXPECT_TRUE(KXsockets.empty());
}

TEST(SocketReads, UnreadBytesStopAtTheCap)
{
    // Room is refused past the cap (the receive step then closes with "Out of memory"), and
    // nothing of that size is allocated.
    Buffered b("abc");
    EXPECT_FALSE(b.s->reserve(KX_SOCKET_MAX_UNREAD));
    EXPECT_FALSE(b.s->reserve(KX_SOCKET_MAX_UNREAD - 2));
    EXPECT_LT(b.s->rsize, 1u << 20);
    EXPECT_TRUE(b.s->reserve(65536));
    EXPECT_EQ(std::string(b.s->rbuffer, b.s->nread), "abc");
}

TEST(SocketLoopback, AListenerOutOfDescriptorsRestsThenAccepts)
{
    KXSocket *listener = nullptr;
    uint16_t port = 0;
    for (int attempt = 0; attempt < 50 && listener == nullptr; attempt++) {
        port = uint16_t(20000 + (getpid() * 11 + attempt * 137) % 40000);
        listener = KXS_accept(port, nullptr, nullptr, false, false, false);
    }
    ASSERT_NE(listener, nullptr);
    KXsockets.push_back(listener);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);

    // Every descriptor in use (under a lowered limit): the accept fails, and the listener rests
    // instead of being polled (and failing) again at once.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    if (low.rlim_cur > 256)
        low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = dup(0)) >= 0;)
        filler.push_back(fd);
    KXS_poll(0.5, 0);
    EXPECT_EQ(KXsockets.size(), 1u);
    EXPECT_GT(listener->acceptrest, 0.0);
    if (KXS_time() < listener->acceptpause) {
        std::vector<pollfd> fds;
        std::vector<KXSocket *> owners;
        double pause = 10.0;
        IO_socketpollfds(fds, owners, pause);
        EXPECT_TRUE(std::find(owners.begin(), owners.end(), listener) == owners.end());
        EXPECT_GT(pause, 0.0);
        EXPECT_LE(pause, 1.0);
    }

    // Descriptors free again: the listener is served once its rest is over.
    for (int fd : filler)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    double until = KXS_time() + 10.0;
    while (KXS_time() < until && KXsockets.size() < 2)
        KXS_poll(0.05, 0);
    EXPECT_EQ(KXsockets.size(), 2u);
    close(client);
    IO_closeallsockets();
    EXPECT_TRUE(KXsockets.empty());
}
