// The sockets that scripts open by name: TCP clients, listening TCP sockets, UDP sockets and
// the peers a UDP receiver hears from, with their read and write queues, TLS on a secure socket,
// the table of open sockets with its time-out sweep, the socket part of the event wait's poll,
// and the host-name services.
//
// Every descriptor is non-blocking and everything runs on the main thread: the event wait's poll
// calls the receive and send steps, and every result meant for a script is queued as a pending
// message to the object that asked, never run on the spot.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

class KXExecPoint;
class KXObject;
class KXVariableValue;
struct KXString;
struct pollfd;
struct ssl_st;
struct ssl_ctx_st;

// A queued read: complete when the terminator (or, without one, the byte count) is buffered.
struct KXSocketRead {
    uint32_t size = 0;     // bytes wanted; after completion the bytes to deliver
    char *until = nullptr; // owned terminator, or null
    double deadline = 0.0; // moved on whenever bytes arrive while the read is first
    KXObject *object = nullptr;
    char *message = nullptr; // owned, or null: the caller waits
    uint32_t searched = 0;   // buffered bytes already searched for the terminator in vain
    ~KXSocketRead();
};

// A queued write, sent from `sent` to the end of `data`.
struct KXSocketWrite {
    double deadline = 0.0; // moved on after every partial send
    KXObject *object = nullptr;
    char *message = nullptr; // owned, or null: the caller waits
    char *data = nullptr;    // owned copy, or the caller's bytes while `borrowed`
    uint32_t size = 0;
    uint32_t sent = 0;
    bool borrowed = false; // only during the first send step of the write
    ~KXSocketWrite();
    // Replaces borrowed bytes with a copy of those not sent yet.
    void keepunsent();
};

// The most bytes a socket holds received but not yet delivered to a read (256 MB): a peer that
// sends without end closes the socket with "Out of memory" there instead of growing the buffer
// to the size of memory.
constexpr uint32_t KX_SOCKET_MAX_UNREAD = 256u * 1024u * 1024u;

class KXSocket
{
  public:
    KXSocket(char *name, KXObject *object, char *message, bool datagram, int fd, bool accepting, bool shared,
             bool secure);
    virtual ~KXSocket();
    KXSocket(const KXSocket &) = delete;
    KXSocket &operator=(const KXSocket &) = delete;

    // Ends TLS and closes the descriptor (a shared datagram peer only forgets it).
    virtual void close();

    // The receive step (the descriptor is readable) and the send step (it is writable).
    void readsome();
    void writesome();
    // Closes after an error or the end of the stream and tells the socket's object.
    void doclose();
    // Delivers the complete reads at the front of the queue as their messages.
    void processreadqueue();
    // Whether the first queued read can be delivered (its size is then the bytes to take).
    bool read_done();
    // Grows the buffer to hold at least `more` bytes after those held; false when out of memory
    // or when the bytes not yet delivered would pass KX_SOCKET_MAX_UNREAD.
    bool reserve(uint32_t more);
    // Replaces the error text (a new[] text taken over).
    void seterror(char *text);
    // Takes the first read's bytes from the front of the buffer into a new[] text.
    char *takeread(uint32_t &length);
    // Takes the first read's bytes from the front of the buffer into the value: a read that
    // takes at least as much as it leaves hands the buffer itself over instead of a copy.
    void takeread(KXVariableValue &value);

    char *name;
    bool closing = false;
    bool waiting = false;
    bool datagram;
    bool accepting;
    bool readrequested = false;
    bool posted = false;
    bool connected;
    bool shared;
    KXObject *object;
    char *message;
    std::deque<KXSocketRead *> reads;
    std::deque<KXSocketWrite *> writes;
    // The received bytes not yet delivered are the nread bytes at rbuffer, inside the block
    // rbase (malloc): a delivery moves rbuffer on, and the bytes left move down to rbase only
    // when that is cheap. rsize is the room from rbuffer to the end of the block.
    char *rbase = nullptr;
    char *rbuffer = nullptr;
    uint32_t rsize = 0;
    uint32_t nread = 0;
    char *error = nullptr;
    double timeout;
    uint16_t sslstate = 0;
    bool sslverify = false;
    int fd;
    bool secure;
    bool sslwantswrite = false; // the last TLS step that must be retried waits for writability
    // A listener whose accept failed for want of descriptors (or memory) rests until
    // acceptpause (the clock of KXS_time), acceptrest seconds, doubled at each failure in a row.
    double acceptpause = 0.0;
    double acceptrest = 0.0;
    ssl_st *ssl = nullptr;
    ssl_ctx_st *sslctx = nullptr;

  private:
    // The bytes the first read takes from the buffer, and in length those it delivers.
    uint32_t readsize(uint32_t &length);
    // Drops the first size buffered bytes.
    void consume(uint32_t size);
    // Raw I/O: plain on the descriptor, or through TLS; a count, or -1 with errno set.
    int32_t read(char *buffer, uint32_t length);
    int32_t write(const char *buffer, uint32_t length);
    bool initsslcontext(bool server);
    // The client and the server handshake steps: true when done or to be retried (its retry bit
    // then set), false with errno set when it failed.
    bool sslconnect();
    bool sslaccept();
    bool sslhandshake(bool server);
    void sslclose();
};

// The socketTimeout global property: the seconds a socket waits for its peer before a read,
// a write or the connection times out (10).
extern double KXsockettimeout;
// The sslCertificates global property: the certificate files and folders that verify a peer
// (an owned new[] text, or null for the system's).
extern char *KXsslcertificates;

// ---- the table of open sockets, in the order they were opened ----
extern std::vector<KXSocket *> KXsockets;
uint16_t IO_nsockets();
// Sweeps the table first, then finds the first socket of exactly that name.
bool IO_findsocket(const char *name, uint16_t &index);
// Frees closed sockets that hold nothing and no caller waits on, posts "socketTimeout" for the
// sockets past a deadline; the time sockets next need attention (at most now + the longest wait).
double IO_cleansockets(double now);
// Closes and frees every socket whose messages go to the object (which is being deleted).
void IO_freeobject(KXObject *object);
// The names of the open sockets (leaving out those closing once their writes are done), one a
// line, as a new[] text.
char *IO_opensocketnames();
// Shutdown: destroys every socket, the last first.
void IO_closeallsockets();

// ---- the socket part of the event wait ----
// Adds the descriptors the sockets wait on to fds (with the socket of each in owners); true when
// a socket has posted a message since the last poll (the wait must then not sleep).
// pause: lowered to the seconds until a resting listener is to be served again (left as it is
// when none rests).
bool IO_socketpollfds(std::vector<pollfd> &fds, std::vector<KXSocket *> &owners, double &pause);
// Serves the sockets whose descriptors the poll found ready.
void IO_servesockets(const pollfd *fds, const std::vector<KXSocket *> &owners);
// One poll of every socket without waiting (while a script runs).
void KXS_handle_sockets();

// ---- the operations of the socket commands ----
// A client socket to "host[:port][|id]" (the socket then owns name and message), or null with the
// result set ("not a valid port", "can't find host", "can't create socket", "can't connect to
// host"); the caller then still owns name and message.
KXSocket *KXS_open_socket(char *name, bool datagram, KXObject *object, char *message, bool secure,
                          bool verify);
// A listening socket on the port of any address (named by the port), or null with the result set
// ("can't create socket", "Error binding socket"); the socket owns the message.
KXSocket *KXS_accept(uint16_t port, KXObject *object, char *message, bool datagram, bool secure, bool verify);
// Reads size bytes, up to and including the terminator, or what is buffered; the terminator and
// message are taken over. With a message the data arrives later as that message; without one
// the call waits and leaves the data in ep.
void KXS_read_socket(KXSocket *s, KXExecPoint &ep, uint32_t size, char *until, char *message);
// Sends the data; with a message (taken over) it goes in the background and the message follows.
void KXS_write_socket(const KXString &data, KXSocket *s, KXObject *object, char *message);
// Discards the queued reads and closes the socket, once its queued writes are sent.
void KXS_close_socket(KXSocket *s);

// ---- host names and addresses ----
// The local and the peer IPv4 address of the socket, dotted.
void KXS_ha(KXExecPoint &ep, KXSocket *s);
void KXS_pa(KXExecPoint &ep, KXSocket *s);
// This machine's host name.
void KXS_hn(KXExecPoint &ep);
// The host name of the dotted address in ep, or empty with the result "invalid host address".
void KXS_aton(KXExecPoint &ep);
// Every IPv4 address of the host named in ep, one a line, or empty with "invalid host address".
void KXS_ntoa(KXExecPoint &ep);
// The first IPv4 address of the host, as a new[] dotted text, or null.
char *KXS_dnsresolve(const char *host);
// This machine's primary IPv4 address as a new[] dotted text, or null.
char *KXS_hostaddress();

// The error text of a failed secure socket as a new[] text: the waiting verification or set-up
// error, else the library's next queued error, else null; "cannot load SSL library" without it.
char *KXS_sslgraberror();

// The certificate-name match of the host check: a pattern component may hold one "*", which
// matches any run of characters within the host component.
bool KXS_certnamematch(const char *pattern, const char *host);
