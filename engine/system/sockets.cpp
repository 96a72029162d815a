// Sockets: the socket record with its queues, the receive and send steps, TLS, the table with its
// sweep, the poll of the event wait, and the host-name services.

#include "sockets.h"

#include "execpoint.h"
#include "hooks.h"
#include "kxstring.h"
#include "osservices.h"
#include "parameter.h"
#include "paths.h"
#include "processes.h"
#include "sslcrypt.h"
#include "stream.h"
#include "util.h"
#include "variable.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Moves script data over TCP, UDP and TLS through a table of socket records, each with its own
// queues of pending reads and writes. IO_socketpollfds turns the table into poll entries, and
// IO_servesockets runs the receive or send step of the sockets that turn out ready. Those steps
// fill the receive buffer or drain the write queue and post messages to objects. A call without a
// message blocks instead: it sets waiting and runs the event wait until its own request ends.
// Since other code can run during that wait, waiting keeps the sweep from deleting the record. A
// descriptor of 0 means closed.
std::vector<KXSocket *> KXsockets;

namespace
{

// sslstate bits.
enum : uint16_t {
    // A retry bit marks a step the library could not finish. It is cleared when the step is tried
    // again and set again when the library still asks to wait; meanwhile it adds a direction to
    // the poll. SSTATE_RETRYCONNECT is also set before the first try, so that the handshake starts
    // once the connection stands.
    SSTATE_CONNECTED = 2,
    SSTATE_RETRYCONNECT = 4,
    SSTATE_RETRYREAD = 8,
    SSTATE_RETRYWRITE = 0x10,
    SSTATE_RETRYACCEPT = 0x40,
};

// The last verification or set-up error text waiting for the next secure socket that fails.
char *sslerror = nullptr;
// The host check's code for an application verification failure.
const long HOSTCHECK_FAILED = 50;

// The format must take exactly one int. Text beyond 63 characters is cut by snprintf.
char *formattext(const char *format, int value)
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, format, value);
    return KXU_newcopy(buffer);
}

// Takes ownership of the text and frees the one it replaces, so an error nobody fetched is lost to
// the newer one. Null just empties the slot.
void setsslerror(char *text)
{
    delete[] sslerror;
    sslerror = text;
}

// A parameter holding the bytes.
KXParameter *byteparameter(const char *bytes, uint32_t length)
{
    // Null when memory ran out; chain() leaves such a gap out, so the message still goes, with one
    // parameter fewer.
    KXParameter *p = new (std::nothrow) KXParameter;
    if (p != nullptr)
        p->value.assign_string(KXString(bytes, length));
    return p;
}

// Socket data passes through blocks of a megabyte and more, made and freed for every read and
// write. By default the allocator hands blocks that large back to the system when they are freed,
// and every page of the next one then costs a fault (which made moving data over loopback some
// ten times slower): once sockets are in use, such blocks are kept for reuse instead.
void keeplargeblocks()
{
    static bool done = false;
    if (done)
        return;
    done = true;
#ifdef M_MMAP_THRESHOLD
    // Blocks below 32 MiB (32 << 20 bytes) now come from the heap instead of a mapping of their
    // own, and the free top of the heap is returned to the system only once it passes 64 MiB.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

// Queues the message (a copy) to the object, due now, with the parameters.
void post(KXObject *object, const char *message, KXParameter *params)
{
    KXhooks.postmessage(object, KXU_newcopy(message), KXS_time(), params);
}

// Chains parameters in order.
KXParameter *chain(std::initializer_list<KXParameter *> list)
{
    KXParameter *first = nullptr;
    KXParameter *last = nullptr;
    for (KXParameter *p : list) {
        // A null entry is skipped, not linked, so {a, null, b} gives a followed by b. A list of
        // nulls gives null.
        if (p == nullptr)
            continue;
        if (last == nullptr)
            first = p;
        else
            last->next = p;
        last = p;
    }
    return first;
}

// The port of a service name in the table of well-known services; the first match wins.
struct PortName {
    const char *name;
    uint16_t port;
};
// Searched from the top with an exact, case-sensitive comparison, so the order of the rows
// matters: "echo" stands here with 7 and again with 4, and lookupport returns 7. Aliases of a
// service have rows of their own.
const PortName port_table[] = {
    {"tcpmux", 1},
    {"echo", 7},
    {"discard", 9},
    {"sink", 9},
    {"null", 9},
    {"systat", 11},
    {"users", 11},
    {"daytime", 13},
    {"netstat", 15},
    {"qotd", 17},
    {"quote", 17},
    {"msp", 18},
    {"chargen", 19},
    {"ftp-data", 20},
    {"ftp", 21},
    {"fsp", 21},
    {"fspd", 21},
    {"ssh", 22},
    {"telnet", 23},
    {"private", 24},
    {"smtp", 25},
    {"mail", 25},
    {"unassigned", 26},
    {"timserver", 37},
    {"time", 37},
    {"rlp", 39},
    {"nameserver", 42},
    {"name", 42},
    {"whois", 43},
    {"re-mail-ck", 50},
    {"domain", 53},
    {"mtp", 57},
    {"bootps", 67},
    {"bootpc", 68},
    {"tftp", 69},
    {"gopher", 70},
    {"rje", 77},
    {"finger", 79},
    {"http", 80},
    {"www", 80},
    {"link", 87},
    {"ttylink", 87},
    {"kerberos", 88},
    {"kerberos5", 88},
    {"krb5", 88},
    {"supdup", 95},
    {"reserved", 100},
    {"hostnames", 101},
    {"hostname", 101},
    {"iso-tsap", 102},
    {"tsap", 102},
    {"csnet-ns", 105},
    {"3com-tsmux", 106},
    {"poppassd", 106},
    {"rtelnet", 107},
    {"pop-2", 109},
    {"postoffice", 109},
    {"pop-3", 110},
    {"portmapper", 111},
    {"sunrpc", 111},
    {"authentication", 113},
    {"auth", 113},
    {"tap", 113},
    {"sftp", 115},
    {"uucp-path", 117},
    {"nntp", 119},
    {"readnews", 119},
    {"ntp", 123},
    {"netbios-ns", 137},
    {"netbios-dgm", 138},
    {"netbios-ssn", 139},
    {"imap", 143},
    {"imap2", 143},
    {"snmp", 161},
    {"snmp-trap", 162},
    {"snmptrap", 162},
    {"cmip-man", 163},
    {"cmip-agent", 164},
    {"xdmcp", 177},
    {"nextstep", 178},
    {"bgp", 179},
    {"prospero", 191},
    {"irc", 194},
    {"smux", 199},
    {"at-rtmp", 201},
    {"at-nbp", 202},
    {"at-echo", 204},
    {"at-zis", 206},
    {"qmtp", 209},
    {"wais", 210},
    {"z3950", 210},
    {"ipx", 213},
    {"imap3", 220},
    {"rpc2portmap", 369},
    {"codaauth2", 370},
    {"ulistserv", 372},
    {"https", 443},
    {"snpp", 444},
    {"saft", 487},
    {"npmp-local", 610},
    {"npmp-gui", 611},
    {"hmmp-ind", 612},
    {"exec", 512},
    {"biff", 512},
    {"login", 513},
    {"who", 513},
    {"shell", 514},
    {"syslog", 514},
    {"printer", 515},
    {"talk", 517},
    {"ntalk", 518},
    {"route", 520},
    {"router", 520},
    {"routerd", 520},
    {"timed", 525},
    {"timeserver", 525},
    {"tempo", 526},
    {"newdate", 526},
    {"courier", 530},
    {"rpc", 530},
    {"conference", 531},
    {"chat", 531},
    {"netnews", 532},
    {"netwall", 533},
    {"uucp", 540},
    {"uucpd", 540},
    {"afpovertcp", 548},
    {"remotefs", 556},
    {"klogin", 543},
    {"kshell", 544},
    {"krcmd", 544},
    {"kerberos-adm", 749},
    {"webster", 765},
    {"ingreslock", 1524},
    {"prospero-np", 1525},
    {"datametrics", 1645},
    {"sa-msg-port", 1646},
    {"radius", 1812},
    {"radacct", 1813},
    {"cvspserver", 2401},
    {"venus", 2430},
    {"venus-se", 2431},
    {"codasrv", 2432},
    {"codasrv-se", 2433},
    {"mysql", 3306},
    {"rfe", 5002},
    {"cfengine", 5308},
    {"bbs", 7000},
    {"kerberos4", 750},
    {"kerberos_master", 751},
    {"passwd_server", 752},
    {"krb_prop", 754},
    {"krbupdate", 760},
    {"kpasswd", 761},
    {"kpop", 1109},
    {"knetd", 2053},
    {"zephyr-srv", 2102},
    {"zephyr-clt", 2103},
    {"zephyr-hm", 2104},
    {"eklogin", 2105},
    {"supfilesrv", 871},
    {"supfiledbg", 1127},
    {"rtmp", 1},
    {"nbp", 2},
    {"echo", 4},
    {"zip", 6},
    {"mailq", 174},
    {"ssmtp", 465},
    {"gdomap", 538},
    {"snews", 563},
    {"ssl-ldap", 636},
    {"omirr", 808},
    {"rsync", 873},
    {"simap", 993},
    {"spop3", 995},
    {"socks", 1080},
    {"rmtcfg", 1236},
    {"xtel", 1313},
    {"support", 1529},
    {"cfinger", 2003},
    {"ninstall", 2150},
    {"afbackup", 2988},
    {"icp", 3130},
    {"postgres", 5432},
    {"fax", 4557},
    {"hylafax", 4559},
    {"noclog", 5354},
    {"hostmon", 5355},
    {"ircd", 6667},
    {"webcache", 8080},
    {"tproxy", 8081},
    {"mandelspawn", 9359},
    {"amanda", 10080},
    {"kamanda", 10081},
    {"amandaidx", 10082},
    {"amidxtape", 10083},
    {"isdnlog", 20011},
    {"vboxd", 20012},
    {"binkp", 24554},
    {"asp", 27374},
    {"tfido", 60177},
    {"fido", 60179},
    {"linuxconf", 98},
    {"swat", 901},
};

// The port of a port text: a number as it is, else a service name; false when unknown.
bool lookupport(const char *text, uint16_t &port)
{
    // An empty text would pass the test for a number below, since strtol stops at once on the
    // terminator, and would come out as port 0. It goes to the table instead, matches nothing and
    // fails.
    if (*text != '\0') {
        char *end;
        long n = strtol(text, &end, 10);
        // The number must fill the whole text: "80" is taken as 80, while "80x" stops at the x and
        // is looked up as a service name.
        if (*end == '\0') {
            port = uint16_t(n);
            return true;
        }
    }
    for (const PortName &p : port_table)
        if (strcmp(p.name, text) == 0) {
            port = p.port;
            return true;
        }
    return false;
}

// The first IPv4 address of a dotted address or a host name.
bool lookuphost(const char *host, in_addr &address)
{
    // A dotted address is answered without the resolver, which may block for as long as the name
    // lookup takes.
    if (inet_pton(AF_INET, host, &address) == 1)
        return true;
    addrinfo hints{};
    // Asking for IPv4 results alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// "dotted:port" of an address, as a new[] text.
char *peername(const sockaddr_in &a)
{
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a.sin_addr, dotted, sizeof dotted);
    // The longest text fits: 15 characters of address, a colon, 5 digits of port and the
    // terminator make 22 of the 24 bytes. The result also serves as a socket's name, by which a
    // datagram sender is recognised again.
    char buffer[INET_ADDRSTRLEN + 8];
    snprintf(buffer, sizeof buffer, "%s:%d", dotted, int(ntohs(a.sin_port)));
    return KXU_newcopy(buffer);
}

// The text before the first "|" or ":".
std::string hostpart(const KXString &s)
{
    // A socket name is "host:port|id", so "example.com:80|a" gives "example.com", and a name with
    // neither mark comes back whole.
    std::string text = s.tostd();
    size_t cut = text.find_first_of("|:");
    if (cut != std::string::npos)
        text.resize(cut);
    return text;
}

// ---- TLS helpers ----

// The verification callback: a certificate the library rejects leaves a description of why.
int verifycallback(int ok, X509_STORE_CTX *store)
{
    // Called by the library for the certificates of the peer's chain. A nonzero ok is passed on
    // unchanged; 0 tells the library to stop checking the chain here.
    if (ok)
        return ok;
    const KXSSLSocketLib *lib = SSL_socketlib();
    if (lib == nullptr)
        return 0;
    char issuer[257] = "";
    char subject[257] = "";
    X509 *cert = lib->X509_STORE_CTX_get_current_cert(store);
    if (cert != nullptr) {
        lib->X509_NAME_oneline(lib->X509_get_issuer_name(cert), issuer, 256);
        lib->X509_NAME_oneline(lib->X509_get_subject_name(cert), subject, 256);
    }
    int err = lib->X509_STORE_CTX_get_error(store);
    char *text = new char[3000];
    // Each piece is appended at offset n. The issuer and subject hold at most 255 characters, so
    // the first three pieces stay far below 3000 and the remaining size 3000 - n cannot go
    // negative.
    int n = snprintf(text, 3000, "-Error with certificate at depth: %i\n",
                     lib->X509_STORE_CTX_get_error_depth(store));
    n += snprintf(text + n, size_t(3000 - n), "  issuer   = %s\n", issuer);
    n += snprintf(text + n, size_t(3000 - n), "  subject  = %s\n", subject);
    snprintf(text + n, size_t(3000 - n), "  err %i:%s\n", err, lib->X509_verify_cert_error_string(err));
    // The text waits in sslerror until KXS_sslgraberror takes it, since this callback has no
    // socket record to put it in.
    setsslerror(text);
    return 0;
}

// The components of a name, each keeping its dot.
std::vector<std::string> components(const char *name)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char *p = name; *p != '\0'; p++) {
        part += *p;
        if (*p == '.') {
            parts.push_back(part);
            part.clear();
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

bool componentmatch(const std::string &pattern, const std::string &host)
{
    size_t star = pattern.find('*');
    if (star == std::string::npos)
        return pattern == host;
    // The text before the star must begin the host component and the rest must end it.
    std::string before = pattern.substr(0, star);
    std::string after = pattern.substr(star + 1);
    // Without this the two ends could claim the same character: "a*a" would accept the single
    // letter "a", whose one byte both begins and ends it.
    if (host.size() < before.size() + after.size())
        return false;
    return host.compare(0, before.size(), before) == 0 &&
           host.compare(host.size() - after.size(), after.size(), after) == 0;
}

// Checks the host against the peer's certificate: the library's verification result (0 when
// valid), or HOSTCHECK_FAILED.
long hostcheck(const KXSSLSocketLib *lib, SSL *ssl, const char *host)
{
    // This call hands out a reference of its own, so the certificate has to be freed on every way
    // out, the early one below included.
    X509 *cert = lib->SSL_get1_peer_certificate(ssl);
    if (cert == nullptr || host == nullptr || *host == '\0') {
        if (cert != nullptr)
            lib->X509_free(cert);
        return HOSTCHECK_FAILED;
    }
    long result = HOSTCHECK_FAILED;
    bool matched = false;
    int count = lib->X509_get_ext_count(cert);
    for (int i = 0; i < count && !matched; i++) {
        X509_EXTENSION *ext = lib->X509_get_ext(cert, i);
        const char *sn = lib->OBJ_nid2sn(lib->OBJ_obj2nid(lib->X509_EXTENSION_get_object(ext)));
        if (sn == nullptr || strcmp(sn, "subjectAltName") != 0)
            continue;
        auto *names = static_cast<GENERAL_NAMES *>(lib->X509V3_EXT_d2i(ext));
        if (names == nullptr)
            break; // an extension that cannot be decoded ends the scan
        int n = lib->OPENSSL_sk_num(reinterpret_cast<OPENSSL_STACK *>(names));
        for (int j = 0; j < n && !matched; j++) {
            auto *gn = static_cast<GENERAL_NAME *>(
                lib->OPENSSL_sk_value(reinterpret_cast<OPENSSL_STACK *>(names), j));
            if (gn == nullptr || gn->type != GEN_DNS)
                continue;
            const unsigned char *data = lib->ASN1_STRING_get0_data(gn->d.dNSName);
            int length = lib->ASN1_STRING_length(gn->d.dNSName);
            std::string value(reinterpret_cast<const char *>(data), size_t(length < 0 ? 0 : length));
            if (KXS_certnamematch(value.c_str(), host))
                matched = true;
        }
        // The decoded list was allocated by X509V3_EXT_d2i and belongs to this function, so it is
        // freed after its names were compared, whether or not one matched.
        lib->GENERAL_NAMES_free(names);
    }
    // A matching name does not decide by itself: the caller gets the library's verdict on the
    // chain, which is 0 only when that is valid too.
    if (matched)
        result = lib->SSL_get_verify_result(ssl);
    else {
        char cn[256];
        X509_NAME *subject = lib->X509_get_subject_name(cert);
        if (subject != nullptr && lib->X509_NAME_get_text_by_NID(subject, NID_commonName, cn, 256) > 0 &&
            KXS_certnamematch(cn, host))
            result = lib->SSL_get_verify_result(ssl);
    }
    lib->X509_free(cert);
    return result;
}

// The first file among the certificate lines that holds a private key: what a secure server
// presents as its certificate chain and key.
std::string serverkeyfile()
{
    if (KXsslcertificates == nullptr)
        return std::string();
    std::string all(KXsslcertificates);
    size_t start = 0;
    // The bound includes the size, so that a last line without a newline is still read. For "a\nb"
    // (3 bytes) start goes 0, 2, 4, and 4 ends the loop.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        char *path = KXS_fspath(line.c_str());
        if (path == nullptr)
            continue;
        std::string fspath(path);
        delete[] path;
        FILE *f = fopen(fspath.c_str(), "rb");
        if (f == nullptr)
            continue;
        std::string content;
        char buffer[4096];
        size_t n;
        // At most a megabyte of each file is looked at, so a large file named by mistake cannot
        // fill the memory; a key that begins beyond that is not found.
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && content.size() < (1u << 20))
            content.append(buffer, n);
        fclose(f);
        // The words in front of PRIVATE are left out of the marker, so the PEM headers of plain,
        // RSA, EC and encrypted keys all match.
        if (content.find("PRIVATE KEY-----") != std::string::npos)
            return fspath;
    }
    return std::string();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// the record

KXSocketRead::~KXSocketRead()
{
    // The request owns both texts: KXS_read_socket stores its caller's pointers here without
    // copying them.
    delete[] until;
    delete[] message;
}

KXSocketWrite::~KXSocketWrite()
{
    delete[] message;
    // Borrowed bytes belong to the caller of KXS_write_socket and must not be freed here.
    if (!borrowed)
        delete[] data;
}

// Makes a write independent of its caller's bytes, and has to run before the caller gets control
// back. With 1000 bytes of which 300 went out, the last 700 are copied, size becomes 700 and sent
// 0. A write sent whole ends with both at 0, so the test for sent == size still holds.
void KXSocketWrite::keepunsent()
{
    if (!borrowed)
        return;
    data = KXU_newcopy(data + sent, size - sent);
    size -= sent;
    sent = 0;
    borrowed = false;
}

// Takes over the name, the message and the descriptor. A datagram socket counts as connected from
// the start, since it has no connection to wait for; a stream socket becomes so in writesome or
// when it is accepted. The connection time limit starts running here.
KXSocket::KXSocket(char *n, KXObject *o, char *m, bool dg, int descriptor, bool acc, bool sh, bool sec)
    : name(n), datagram(dg), accepting(acc), connected(dg), shared(sh), object(o), message(m),
      timeout(KXS_time() + KXsockettimeout), fd(descriptor), secure(sec)
{
}

KXSocket::~KXSocket()
{
    for (KXSocketRead *r : reads)
        delete r;
    reads.clear();
    for (KXSocketWrite *w : writes)
        delete w;
    writes.clear();
    close();
    delete[] name;
    delete[] message;
    delete[] error;
    // The receive block comes from malloc and realloc, so it goes back through free, unlike the
    // new[] texts above.
    free(rbase);
}

void KXSocket::close()
{
    // Makes a second close harmless: the destructor calls this for records that were closed long
    // before.
    if (fd == 0)
        return;
    // The TLS session goes first because its shutdown notice still has to travel over the
    // descriptor closed below.
    if (secure)
        sslclose();
    // A shared record only forgets the number. The datagram receiver it was learnt from owns the
    // descriptor and does the real close.
    if (!shared) {
        // The peers a datagram receiver heard from share its descriptor: they close with it.
        if (datagram && accepting)
            for (KXSocket *peer : KXsockets)
                if (peer->shared && peer->fd == fd)
                    peer->fd = 0;
        ::close(fd);
    }
    fd = 0;
}

// Takes ownership of the text. The error also steers others: a blocked call ends with it, and
// doclose sends "socketError" instead of "socketClosed" when it is set.
void KXSocket::seterror(char *text)
{
    delete[] error;
    error = text;
}

// Makes room for more bytes behind the unread ones; false, with the record unchanged, when memory
// or the limit forbids it. rbase is the start of the block, rbuffer the first unread byte, nread
// the count of unread bytes and rsize the room from rbuffer to the end of the block. The block may
// move, so pointers into it do not survive this call.
bool KXSocket::reserve(uint32_t more)
{
    if (rsize - nread >= more)
        return true;
    // The bytes already delivered in front of rbuffer still belong to the block, so its full size
    // is offset + rsize. The sums use 64 bits so that they cannot wrap.
    uint32_t offset = uint32_t(rbuffer - rbase);
    uint64_t total = uint64_t(offset) + rsize;
    // Moving the bytes left down to the start of the block when no more are left than were
    // delivered since the block was last compacted: each byte moves at most once per byte taken.
    if (offset != 0 && nread <= offset && total - nread >= more) {
        // Example: a block of 8192 with offset 6000 holds 1000 unread bytes and has room for 1192
        // more. A request for 4000 is met by moving the 1000 bytes down, which leaves 7192 free.
        memmove(rbase, rbuffer, nread);
        rbuffer = rbase;
        rsize = uint32_t(total);
        return true;
    }
    // The spare 4096 bytes let small arrivals follow without growing again. They are not counted
    // in the limit on unread bytes tested next.
    uint64_t want = uint64_t(nread) + more + 4096;
    if (uint64_t(nread) + more > KX_SOCKET_MAX_UNREAD)
        return false;
    // Growing by at least half again: a long read that arrives in many small steps then copies
    // its bytes a few times, not once for every step.
    uint64_t half = total + total / 2;
    // The larger step applies when bytes are already held and it stays within the limit; otherwise
    // the exact need is used. A block of 100000 thus grows to 150000 when only 110000 were wanted.
    if (nread != 0 && half > want && half <= uint64_t(KX_SOCKET_MAX_UNREAD) + 4096)
        want = half;
    char *grown;
    // realloc may extend the block in place, but when it moves the block it copies all of it, so
    // it is used when at least half the block is unread data. When it fails the old block stays
    // valid, which is why its result goes to a separate variable first.
    if (offset == 0 && nread != 0 && uint64_t(nread) * 2 >= total) {
        grown = static_cast<char *>(realloc(rbase, size_t(want)));
        if (grown == nullptr)
            return false;
    } else {
        // Only the bytes held move to the new block (none: the old block is not copied).
        grown = static_cast<char *>(malloc(size_t(want)));
        if (grown == nullptr)
            return false;
        if (nread != 0)
            memcpy(grown, rbuffer, nread);
        free(rbase);
    }
    rbase = grown;
    rbuffer = grown;
    rsize = uint32_t(want);
    return true;
}

// The receive step, run when the poll finds the socket readable. The datagram case must come
// before the accepting one, because a datagram receiver has both flags set and must not reach
// accept().
void KXSocket::readsome()
{
    if (datagram) {
        int waitingbytes = 0;
        ioctl(fd, FIONREAD, &waitingbytes);
        // A datagram that does not fit the buffer loses its tail for good. 65536 bytes is more
        // than a UDP datagram can carry, so that is the least asked for.
        uint32_t amount = waitingbytes > 0 ? uint32_t(waitingbytes) : 65536;
        if (amount < 65536)
            amount = 65536; // the size reported may be that of a queue of several datagrams
        char *buffer = new (std::nothrow) char[amount];
        if (buffer == nullptr)
            return;
        sockaddr_in from{};
        socklen_t fromlength = sizeof from;
        errno = 0;
        ssize_t n = recvfrom(fd, buffer, amount, 0, reinterpret_cast<sockaddr *>(&from), &fromlength);
        // A count of 0 is not an end here: an empty datagram is legal and is delivered like the
        // others.
        if (n < 0) {
            int e = errno;
            if (!readrequested && e != EAGAIN && e != EINTR) {
                seterror(formattext("Error %d reading socket", e));
                doclose();
            }
            readrequested = false;
            delete[] buffer;
            return;
        }
        // Without a message the datagram has been taken from the system's queue and is dropped.
        if (message != nullptr) {
            char *sender = peername(from);
            // A sender not heard from before gets a record under its "address:port" name, so that
            // a script can answer by writing to that name. KXS_write_socket reads the address back
            // out of it.
            if (accepting) {
                uint16_t index;
                bool known = false;
                for (index = 0; index < KXsockets.size(); index++)
                    if (strcmp(KXsockets[index]->name, sender) == 0) {
                        known = true;
                        break;
                    }
                if (!known) {
                    // The record carries the receiver's descriptor marked as shared: it is not
                    // polled for input, and closing it leaves the receiver open.
                    KXSocket *peer =
                        new KXSocket(KXU_newcopy(sender), object, nullptr, true, fd, false, true, false);
                    KXsockets.push_back(peer);
                }
            }
            // The parameters go in the order sender's name, bytes, name of the receiving socket.
            post(object, message,
                 chain({byteparameter(sender, uint32_t(strlen(sender))), byteparameter(buffer, uint32_t(n)),
                        byteparameter(name, uint32_t(strlen(name)))}));
            delete[] sender;
        }
        delete[] buffer;
        // Tells the next IO_socketpollfds that this socket caused work; that call clears the flag
        // and passes the news on in its result.
        posted = true;
        readrequested = false;
        return;
    }
    // One connection is taken per step. Others still pending keep the listener readable, so the
    // next poll brings them in.
    if (accepting) {
        sockaddr_in from{};
        socklen_t fromlength = sizeof from;
        int newfd = accept(fd, reinterpret_cast<sockaddr *>(&from), &fromlength);
        if (newfd < 1) {
            // Out of descriptors or memory: the connection stays pending and the listener stays
            // readable, so polling it again at once would spin. It rests, from 10 ms doubling to
            // a second while accepting keeps failing, and is served again after that.
            int e = errno;
            if (newfd < 0 && (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM)) {
                // The rest runs 0.01, 0.02, 0.04 and so on to 0.64 seconds; doubling that would
                // give 1.28, so it becomes 1.0 and stays there.
                acceptrest = acceptrest < 0.01 ? 0.01 : acceptrest * 2 > 1.0 ? 1.0 : acceptrest * 2;
                acceptpause = KXS_time() + acceptrest;
            }
            return;
        }
        // One success ends the run of failures, so the next failure starts again at 10 ms.
        acceptrest = 0.0;
        KXS_nodelay(newfd);
        // Keeps the connection from being inherited by programs this process starts, which would
        // hold it open after it is closed here.
        fcntl(newfd, F_SETFD, FD_CLOEXEC);
        // The new socket inherits the listener's object and its TLS setting and is named after the
        // peer's address and port. It gets no message, as it has no connection of its own to
        // announce.
        KXSocket *s = new KXSocket(peername(from), object, nullptr, false, newfd, false, false, secure);
        KXsockets.push_back(s);
        s->connected = true;
        // sslaccept also returns true when the handshake merely has to wait for the peer, so false
        // means it failed outright.
        if (s->secure && !s->sslaccept()) {
            s->seterror(KXS_sslgraberror());
            s->doclose();
        }
        if (message != nullptr)
            KXhooks.delaymessage(object, KXU_newcopy(message), KXU_newcopy(s->name), KXU_newcopy(name));
        posted = true;
        return;
    }
    if (fd != 0) {
        // For TLS the system can only count encrypted bytes, which says little about what decoding
        // yields, so a fixed amount is asked for.
        uint32_t amount = 65536;
        if (!secure) {
            int waitingbytes = 0;
            // At least one byte is asked for even when none is reported: a read of 1 that returns
            // 0 is how the end of the stream shows.
            if (ioctl(fd, FIONREAD, &waitingbytes) < 0 || waitingbytes < 1)
                waitingbytes = 1;
            amount = uint32_t(waitingbytes);
        }
        if (!reserve(amount)) {
            seterror(KXU_newcopy("Out of memory"));
            doclose();
            return;
        }
        // Cleared first so that the end of the stream, which sets no error, leaves e at 0 and is
        // told apart from a failure below.
        errno = 0;
        int32_t n = read(rbuffer + nread, amount);
        int e = errno;
        if (n > 0) {
            nread += uint32_t(n);
            // Bytes the library already decoded would not wake the poll: take them now.
            while (secure && ssl != nullptr && SSL_socketlib()->SSL_pending(ssl) > 0 && reserve(amount)) {
                int32_t more = read(rbuffer + nread, amount);
                if (more <= 0)
                    break;
                nread += uint32_t(more);
            }
            // Arriving bytes restart the time limit of the front read, so a long transfer times
            // out only after KXsockettimeout without progress.
            if (!reads.empty())
                reads.front()->deadline = KXS_time() + KXsockettimeout;
        } else if ((!readrequested || (secure && n < 0)) && e != EAGAIN && e != EINTR) {
            // Reached at the end of the stream or after a real failure. A plain end leaves no text
            // and e at 0, so no error is set and doclose reports the socket as closed, not as
            // failed.
            if (secure) {
                char *text = KXS_sslgraberror();
                if (text != nullptr)
                    seterror(text);
                else if (e != 0)
                    seterror(formattext("Error %d reading socket", e));
            } else if (e != 0)
                seterror(formattext("Error %d reading socket", e));
            doclose();
            return;
        }
    }
    readrequested = false;
    processreadqueue();
}

// Decides whether the front read can be completed and, when it can, leaves in its size the number
// of bytes to take. The callers depend on that: readsize uses the value set here.
bool KXSocket::read_done()
{
    if (reads.empty())
        return false;
    KXSocketRead *r = reads.front();
    // An empty terminator asks for whatever is held at this moment, even if that is nothing.
    if (r->until != nullptr && r->until[0] == '\0') {
        r->size = nread;
        return true;
    }
    // A terminator that begins with the byte 4 passes both branches and completes when the stream
    // has ended.
    if (r->until != nullptr && r->until[0] != '\004') {
        size_t tl = strlen(r->until);
        if (nread >= tl) {
            // The bytes searched in vain before are not searched again, but for those a match
            // that ends in the new bytes may begin with.
            uint32_t from = r->searched >= tl ? r->searched - uint32_t(tl) + 1 : 0;
            // When fewer bytes are held than were searched before, the old mark means nothing and
            // the search starts from the front.
            if (from > nread)
                from = 0;
            void *found = memmem(rbuffer + from, nread - from, r->until, tl);
            if (found != nullptr) {
                // The terminator is part of what is delivered: for "ab\ncd" and a newline, the
                // match at 2 plus its length 1 gives 3 bytes.
                r->size = uint32_t(static_cast<char *>(found) - rbuffer + tl);
                return true;
            }
            r->searched = nread;
        }
    } else if (r->until == nullptr) {
        // A count was asked for: the read waits until that many bytes are held, and bytes beyond
        // it stay for the next read.
        if (r->size != 0 && nread >= r->size)
            return true;
        // Neither a count nor a terminator: the read takes all that has arrived, but waits for at
        // least one byte.
        if (r->size == 0 && nread != 0) {
            r->size = nread;
            return true;
        }
    }
    // Until the stream ends: complete once it ended without an error.
    if (fd != 0 || error != nullptr)
        return false;
    // The stream ended before the count or terminator was met, so the read gets the remainder,
    // which may be empty.
    r->size = nread;
    return true;
}

// Returns how many bytes to remove from the buffer and sets length to how many to deliver. They
// differ for a shortened line ending, so callers must pass the returned value to consume, not
// length.
uint32_t KXSocket::readsize(uint32_t &length)
{
    KXSocketRead *r = reads.front();
    uint32_t size = r->size > nread ? nread : r->size;
    length = size;
    // A line read delivers a CR LF ending as one LF (written over the CR: the bytes are taken).
    if (r->until != nullptr && strcmp(r->until, "\n") == 0 && size >= 2 && rbuffer[size - 2] == '\r' &&
        rbuffer[size - 1] == '\n') {
        // "ab\r\n" has size 4: length becomes 3 and the byte at index 2 becomes the newline, which
        // delivers "ab\n" while all 4 bytes are still removed.
        length = size - 1;
        rbuffer[length - 1] = '\n';
    }
    return size;
}

// Removes bytes from the front; size must not exceed nread. Nothing is moved here, reserve does
// that when it needs the room. The distance from rbase to rbuffer plus rsize remains the size of
// the block: taking 10 of 30 bytes from a block of 100 leaves rbuffer at 10, rsize 90 and nread
// 20.
void KXSocket::consume(uint32_t size)
{
    nread -= size;
    if (nread == 0) {
        rsize += uint32_t(rbuffer - rbase);
        rbuffer = rbase;
    } else {
        rbuffer += size;
        rsize -= size;
    }
}

// Returns a new[] copy that the caller owns, with a terminator behind it that length does not
// count.
char *KXSocket::takeread(uint32_t &length)
{
    uint32_t size = readsize(length);
    char *data = new char[length + 1];
    if (length != 0)
        memcpy(data, rbuffer, length);
    data[length] = '\0';
    consume(size);
    return data;
}

void KXSocket::takeread(KXVariableValue &value)
{
    uint32_t length;
    uint32_t size = readsize(length);
    uint32_t left = nread - size;
    // With 10000 bytes held at the start of the block, taking 9000 gives the block away and moves
    // 1000. Taking 3000 would move 7000, so those 3000 are copied instead.
    if (length != 0 && rbuffer == rbase && left <= size) {
        // The block goes to the value; the bytes left behind (no more than those taken) move to
        // a block of their own.
        char *rest = nullptr;
        if (left != 0)
            rest = static_cast<char *>(malloc(size_t(left) + 4096));
        // When no block could be had for the remainder, nothing has changed yet and the copy below
        // is used.
        if (left == 0 || rest != nullptr) {
            if (left != 0)
                memcpy(rest, rbuffer + size, left);
            char *block = rbase;
            // Giving the unused end of the block back is done in place.
            if (rsize > length) {
                // A failed realloc leaves the block as it was, so the value then gets it with its
                // unused end.
                char *shrunk = static_cast<char *>(realloc(block, length));
                if (shrunk != nullptr)
                    block = shrunk;
            }
            value.assign_buffer(block, length);
            // The record goes on with the new block, or with none at all: null pointers and zero
            // sizes are a valid empty state, from which reserve allocates afresh.
            rbase = rest;
            rbuffer = rest;
            rsize = left != 0 ? left + 4096 : 0;
            nread = left;
            return;
        }
    }
    if (length == 0)
        value.assign_empty();
    else
        value.assign_string(KXString(rbuffer, length));
    consume(size);
}

void KXSocket::processreadqueue()
{
    // While a call is blocked on the socket it takes its bytes itself; completing reads here would
    // take them away from it. The call runs this step again when it is done.
    if (waiting)
        return;
    while (read_done()) {
        KXSocketRead *r = reads.front();
        KXParameter *data = new KXParameter;
        // Must come before the pop, because takeread finds the size and the terminator through the
        // front of the queue.
        takeread(data->value);
        reads.pop_front();
        if (r->message != nullptr)
            post(r->object, r->message, chain({byteparameter(name, uint32_t(strlen(name))), data}));
        else
            delete data;
        delete r;
        posted = true;
        // The stream has ended and its last byte is delivered: now the object can be told. doclose
        // kept this message back while bytes were unread.
        if (nread == 0 && fd == 0) {
            KXhooks.delaymessage(object, KXU_newcopy("socketClosed"), KXU_newcopy(name), nullptr);
            break;
        }
    }
}

// The send step, run when the poll finds the socket writable or right after a write was queued. It
// first settles a connection under way, then sends from the front of the queue, and last carries
// out a close that was waiting for the queue to drain.
void KXSocket::writesome()
{
    if (!connected && !accepting && !datagram) {
        // A connection that failed is reported, not announced.
        int soerror = 0;
        socklen_t len = sizeof soerror;
        // A socket also turns writable when its connection attempt failed; the pending error tells
        // the two apart.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerror, &len) == 0 && soerror != 0) {
            seterror(formattext("Error %d on socket", soerror));
            doclose();
            return;
        }
        if (message != nullptr) {
            KXhooks.delaymessage(object, message, KXU_newcopy(name), nullptr);
            // The message now belongs to the hook, so the pointer is dropped: the destructor would
            // free it a second time, and the connection would be announced again.
            message = nullptr;
            posted = true;
        }
    }
    connected = true;
    // With writes queued this is not needed, since write() starts the handshake itself before it
    // sends the first byte.
    if (secure && writes.empty() && (sslstate & SSTATE_RETRYCONNECT) && !sslconnect()) {
        // The client speaks first: the handshake starts once the connection is made.
        char *text = KXS_sslgraberror();
        seterror(text != nullptr ? text : KXU_newcopy("Error on socket"));
        doclose();
        return;
    }
    // The failure is only noted inside the loop, because doclose deletes the queued writes, the
    // one in hand among them.
    bool broken = false;
    while (!writes.empty() && fd != 0) {
        KXSocketWrite *w = writes.front();
        errno = 0;
        int32_t n = write(w->data + w->sent, w->size - w->sent);
        if (n < 0) {
            if (errno == EPIPE || (errno != EAGAIN && errno != EINTR)) {
                char *text = secure ? KXS_sslgraberror() : nullptr;
                seterror(text != nullptr ? text : formattext("Error %d on socket", errno));
                broken = true;
            }
            break;
        }
        w->sent += uint32_t(n);
        w->deadline = KXS_time() + KXsockettimeout;
        // A partial send waits for the next writable poll. A write without a message stays queued
        // even when sent whole: its caller is blocked in KXS_write_socket, looks for sent == size
        // and removes it itself.
        if (w->sent < w->size || w->message == nullptr)
            break;
        writes.pop_front();
        KXhooks.delaymessage(w->object, KXU_newcopy(w->message), KXU_newcopy(name), nullptr);
        posted = true;
        delete w;
    }
    if (broken) {
        doclose();
        return;
    }
    // KXS_close_socket left these writes to go out first. The script asked for this close, so it
    // happens through close() and sends no message, unlike doclose.
    if (closing && writes.empty()) {
        bool was = waiting;
        waiting = true;
        close();
        waiting = was;
    }
}

// Closes after a failure or the peer's end and tells the object. Unsent writes are dropped, but
// unread bytes are kept for reads still to come, and the record stays in the table until the sweep
// finds it closed and empty.
void KXSocket::doclose()
{
    for (KXSocketWrite *w : writes)
        delete w;
    writes.clear();
    close();
    // The blocked call sees the error or the closed descriptor itself and returns it as its
    // result, so no message is sent.
    if (waiting)
        return;
    if (error != nullptr) {
        KXhooks.delaymessage(object, KXU_newcopy("socketError"), KXU_newcopy(name), KXU_newcopy(error));
        posted = true;
    } else if (nread == 0) {
        KXhooks.delaymessage(object, KXU_newcopy("socketClosed"), KXU_newcopy(name), nullptr);
        posted = true;
    } else {
        // Reads waiting for more than is left complete with what is left, then "socketClosed".
        processreadqueue();
    }
}

// ---- raw I/O and TLS ----

int32_t KXSocket::read(char *buffer, uint32_t length)
{
    // Both kinds follow the system's convention: a count, 0 at the end of the stream, or -1 with
    // errno, where EAGAIN means nothing is wrong but no bytes are there yet.
    if (!secure) {
        ssize_t n = ::read(fd, buffer, length);
        return int32_t(n);
    }
    sslstate &= ~SSTATE_RETRYREAD;
    if (sslstate & (SSTATE_RETRYCONNECT | SSTATE_RETRYACCEPT)) {
        // No data can pass before the handshake is done, so this call is spent on it. Whether it
        // finished or still waits, the caller is told to come back later.
        bool ok = (sslstate & SSTATE_RETRYCONNECT) ? sslconnect() : sslaccept();
        if (ok) {
            errno = EAGAIN;
            return -1;
        }
        // The handshake failed for good, but errno may still hold EAGAIN from the socket
        // underneath. Left so, readsome would take the failure for a pause and not close.
        if (errno == EAGAIN)
            errno = EPROTO;
        return -1;
    }
    const KXSSLSocketLib *lib = SSL_socketlib();
    if (ssl == nullptr || lib == nullptr)
        return 0;
    // A write waiting to be retried does not hold reads back: the library serves them in
    // between, and the peer may send nothing until it has read what this side still reads.
    int n = lib->SSL_read(ssl, buffer, int(length > 0x7FFFFFFF ? 0x7FFFFFFF : length));
    if (n > 0)
        return n;
    int e = lib->SSL_get_error(ssl, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        // A TLS read can need the socket to be writable, as when the protocol has records of its
        // own to send; the poll then watches that direction too.
        sslwantswrite = e == SSL_ERROR_WANT_WRITE;
        sslstate |= SSTATE_RETRYREAD;
        errno = EAGAIN;
        return -1;
    }
    if (e == SSL_ERROR_ZERO_RETURN)
        return 0;
    errno = e;
    return -1;
}

int32_t KXSocket::write(const char *buffer, uint32_t length)
{
    if (!secure) {
        // Without this flag, writing to a connection the peer has closed would raise SIGPIPE,
        // which ends the process by default. With it the call fails with EPIPE.
        ssize_t n = send(fd, buffer, length, MSG_NOSIGNAL);
        return int32_t(n);
    }
    sslstate &= ~SSTATE_RETRYWRITE;
    if (sslstate & SSTATE_RETRYCONNECT) {
        // EAGAIN leaves the bytes queued until the handshake is through; EPIPE makes writesome
        // give up and close.
        errno = sslconnect() ? EAGAIN : EPIPE;
        return -1;
    }
    if (sslstate & SSTATE_RETRYACCEPT) {
        errno = EAGAIN;
        return -1;
    }
    const KXSSLSocketLib *lib = SSL_socketlib();
    if (ssl == nullptr || lib == nullptr)
        return 0;
    // The library does not define a write of no bytes, so an empty write counts as sent without
    // asking it.
    if (length == 0)
        return 0;
    int n = lib->SSL_write(ssl, buffer, int(length > 0x7FFFFFFF ? 0x7FFFFFFF : length));
    if (n > 0)
        return n;
    int e = lib->SSL_get_error(ssl, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        sslwantswrite = e == SSL_ERROR_WANT_WRITE;
        sslstate |= SSTATE_RETRYWRITE;
        errno = EAGAIN;
        return -1;
    }
    // Any other outcome ends the session. The details remain with the library, from where
    // writesome fetches them through KXS_sslgraberror.
    errno = EPIPE;
    return -1;
}

// Prepares the socket's TLS context once; later calls of a repeated handshake find it and return
// at once. sslctx is set only at the end, so a failure leaves nothing half made behind.
bool KXSocket::initsslcontext(bool server)
{
    if (sslctx != nullptr)
        return true;
    const KXSSLSocketLib *lib = SSL_socketlib();
    if (lib == nullptr)
        return false;
    SSL_CTX *ctx = lib->SSL_CTX_new(lib->TLS_method());
    if (ctx == nullptr)
        return false;
    // Writes go out record by record, and a retried write may start from a moved buffer.
    lib->SSL_CTX_ctrl(ctx, SSL_CTRL_MODE, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER,
                      nullptr);
    lib->SSL_CTX_set_default_verify_paths(ctx);
    if (KXsslcertificates != nullptr) {
        std::string all(KXsslcertificates);
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(start, end - start);
            start = end + 1;
            char *path = KXS_fspath(line.c_str());
            if (path == nullptr)
                continue;
            struct stat st;
            bool ok = true;
            // A line whose path does not exist is passed over without an error, while one that
            // exists but cannot be loaded fails the whole set-up. The library takes a directory
            // and a file through different arguments.
            if (stat(path, &st) == 0) {
                if (S_ISDIR(st.st_mode))
                    ok = lib->SSL_CTX_load_verify_locations(ctx, nullptr, path) == 1;
                else
                    ok = lib->SSL_CTX_load_verify_locations(ctx, path, nullptr) == 1;
            }
            if (!ok) {
                char text[256];
                snprintf(text, sizeof text, "Error loading CA file and/or directory %s", path);
                setsslerror(KXU_newcopy(text));
                delete[] path;
                lib->SSL_CTX_free(ctx);
                return false;
            }
            delete[] path;
        }
    }
    // A server presents the certificate chain and key of the first key file among the lines.
    if (server) {
        std::string keyfile = serverkeyfile();
        if (!keyfile.empty()) {
            lib->SSL_CTX_use_certificate_chain_file(ctx, keyfile.c_str());
            lib->SSL_CTX_use_PrivateKey_file(ctx, keyfile.c_str(), SSL_FILETYPE_PEM);
        }
    }
    lib->SSL_CTX_set_verify(ctx, sslverify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, verifycallback);
    lib->SSL_CTX_set_verify_depth(ctx, 9);
    sslctx = ctx;
    return true;
}

// Runs one step of the handshake. True means it is finished or has to wait, and a retry bit set
// afterwards tells which; false means it failed. The socket is driven through this again and again
// until the bit stays clear.
bool KXSocket::sslhandshake(bool server)
{
    const uint16_t retry = server ? SSTATE_RETRYACCEPT : SSTATE_RETRYCONNECT;
    sslstate &= ~retry;
    if (!initsslcontext(server)) {
        // There is no system error to report here; KXS_sslgraberror supplies the text instead.
        errno = 0;
        return false;
    }
    const KXSSLSocketLib *lib = SSL_socketlib();
    // A client checks the certificate against the host part of the socket's name.
    std::string host;
    if (!server) {
        // "example.com:443|a" is cut at the colon to "example.com"; a name without a port is cut
        // at the bar.
        host = name;
        size_t cut = host.find(':');
        if (cut == std::string::npos)
            cut = host.find('|');
        if (cut != std::string::npos)
            host.resize(cut);
    }
    // The session is kept between the steps, so a retry goes on with the same handshake instead of
    // starting a new one.
    if (ssl == nullptr) {
        ssl = lib->SSL_new(sslctx);
        if (ssl == nullptr)
            return false;
        lib->SSL_set_fd(ssl, fd);
        // The host name goes to the server, which may serve several names.
        if (!server && inet_addr(host.c_str()) == INADDR_NONE)
            lib->SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                          const_cast<char *>(host.c_str()));
    }
    int rc = server ? lib->SSL_accept(ssl) : lib->SSL_connect(ssl);
    if (rc == 1) {
        if (!server && sslverify) {
            long check = hostcheck(lib, ssl, host.c_str());
            // X509_V_OK is 0, so a name that does not fit and a chain that is not accepted both
            // end here, each with the text for its code.
            if (check != X509_V_OK) {
                setsslerror(KXU_newcopy(lib->X509_verify_cert_error_string(check)));
                errno = 0;
                return false;
            }
        }
        sslstate |= SSTATE_CONNECTED;
        return true;
    }
    // The step waits for the direction the library asks for, and is retried when it is ready.
    int e = lib->SSL_get_error(ssl, rc);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        sslwantswrite = e == SSL_ERROR_WANT_WRITE;
        sslstate |= retry;
        return true;
    }
    errno = e;
    return false;
}

bool KXSocket::sslconnect()
{
    return sslhandshake(false);
}

bool KXSocket::sslaccept()
{
    return sslhandshake(true);
}

// Ends the session and frees it together with its context. A finished handshake is closed with the
// protocol's notice to the peer; an unfinished one has no session to end and is only reset.
void KXSocket::sslclose()
{
    const KXSSLSocketLib *lib = SSL_socketlib();
    if (lib != nullptr) {
        if (ssl != nullptr) {
            if (sslstate & SSTATE_CONNECTED)
                lib->SSL_shutdown(ssl);
            else
                lib->SSL_clear(ssl);
            lib->SSL_free(ssl);
        }
        if (sslctx != nullptr)
            lib->SSL_CTX_free(sslctx);
        // The library's error queue belongs to the thread, not to a socket. An entry left from
        // this close would be reported as the next failure of some other socket.
        lib->ERR_clear_error();
    }
    ssl = nullptr;
    sslctx = nullptr;
    sslstate = 0;
}

// Returns the reason for the last TLS failure as a text the caller owns, or null when there is
// none, in which case callers fall back on errno. A text saved by the checks here comes before the
// library's queue, as it is the more exact one.
char *KXS_sslgraberror()
{
    const KXSSLSocketLib *lib = SSL_socketlib();
    if (lib == nullptr)
        return KXU_newcopy("cannot load SSL library");
    if (sslerror != nullptr) {
        char *text = sslerror;
        sslerror = nullptr;
        return text;
    }
    unsigned long code = lib->ERR_get_error();
    if (code == 0)
        return nullptr;
    char text[256];
    lib->ERR_error_string_n(code, text, sizeof text);
    return KXU_newcopy(text);
}

bool KXS_certnamematch(const char *pattern, const char *host)
{
    std::vector<std::string> p = components(pattern);
    std::vector<std::string> h = components(host);
    if (p.size() != h.size())
        return false;
    for (size_t i = 0; i < p.size(); i++)
        if (!componentmatch(p[i], h[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// the table

uint16_t IO_nsockets()
{
    return uint16_t(KXsockets.size());
}

// The sweep comes first so that a record already closed and emptied is not found. The index is
// good only until the table next changes, which any later sweep may do.
bool IO_findsocket(const char *name, uint16_t &index)
{
    IO_cleansockets(KXS_time());
    for (size_t i = 0; i < KXsockets.size(); i++)
        if (strcmp(KXsockets[i]->name, name) == 0) {
            index = uint16_t(i);
            return true;
        }
    return false;
}

// Deletes finished records, reports requests that are overdue and returns the time by which it
// should run again, at most KXmaxwait from now. Callers must not keep pointers to records that no
// call waits on.
double IO_cleansockets(double now)
{
    double next = now + KXmaxwait;
    size_t i = 0;
    while (i < KXsockets.size()) {
        KXSocket *s = KXsockets[i];
        if (!s->waiting && s->fd == 0 && s->nread == 0) {
            KXsockets.erase(KXsockets.begin() + long(i));
            delete s;
            // The erase moved the next record to this index, so the index stays.
            continue;
        }
        if (!s->waiting && !s->accepting) {
            bool late = (!s->connected && now > s->timeout) ||
                        (!s->writes.empty() && now > s->writes.front()->deadline) ||
                        (!s->reads.empty() && now > s->reads.front()->deadline);
            if (late) {
                // A timeout is only reported, the request is not cancelled. Moving the limits on
                // makes the message come once per KXsockettimeout, not with every sweep.
                if (!s->connected)
                    s->timeout = now + KXsockettimeout;
                if (!s->reads.empty())
                    s->reads.front()->deadline = now + KXsockettimeout;
                if (!s->writes.empty())
                    s->writes.front()->deadline = now + KXsockettimeout;
                KXhooks.delaymessage(s->object, KXU_newcopy("socketTimeout"), KXU_newcopy(s->name), nullptr);
            }
        }
        // A call that waits on the socket watches its deadlines itself.
        if (!s->waiting && !s->accepting) {
            if (!s->connected && s->fd != 0 && s->timeout < next)
                next = s->timeout;
            if (!s->reads.empty() && s->reads.front()->deadline < next)
                next = s->reads.front()->deadline;
            if (!s->writes.empty() && s->writes.front()->deadline < next)
                next = s->writes.front()->deadline;
        }
        i++;
    }
    return next;
}

void IO_freeobject(KXObject *object)
{
    if (KXsockets.empty())
        return;
    IO_cleansockets(KXS_time());
    size_t i = 0;
    while (i < KXsockets.size()) {
        KXSocket *s = KXsockets[i];
        // The object's own sockets go with it, queued requests included.
        if (s->object == object && !s->waiting) {
            KXsockets.erase(KXsockets.begin() + long(i));
            delete s;
            continue;
        }
        // A socket a call still waits on keeps running, but its messages go nowhere.
        if (s->object == object)
            s->object = nullptr;
        // Sockets of other objects may hold requests this one made. They are carried out as
        // before, but no longer point to the freed object.
        for (KXSocketRead *r : s->reads)
            if (r->object == object)
                r->object = nullptr;
        for (KXSocketWrite *w : s->writes)
            if (w->object == object)
                w->object = nullptr;
        i++;
    }
}

char *IO_opensocketnames()
{
    IO_cleansockets(KXS_time());
    std::string text;
    for (KXSocket *s : KXsockets) {
        // A socket closed by the script but still sending its last writes counts as gone.
        if (s->closing)
            continue;
        if (!text.empty())
            text += '\n';
        text += s->name;
    }
    return KXU_newcopy(text.data(), uint32_t(text.size()));
}

void IO_closeallsockets()
{
    while (!KXsockets.empty()) {
        KXSocket *s = KXsockets.back();
        // The record leaves the table before it is deleted, because the close in its destructor
        // may walk the table.
        KXsockets.pop_back();
        delete s;
    }
    setsslerror(nullptr);
}

// ---------------------------------------------------------------------------------------------
// the poll

bool IO_socketpollfds(std::vector<pollfd> &fds, std::vector<KXSocket *> &owners, double &pause)
{
    // Collects the posted flags of all records, closed ones too, and clears them, so each piece of
    // work is reported once.
    bool posted = false;
    double now = -1.0;
    for (KXSocket *s : KXsockets) {
        if (s->posted) {
            s->posted = false;
            posted = true;
        }
        if (s->fd == 0)
            continue;
        if (s->accepting && s->acceptpause != 0.0) {
            // The clock is read once for the whole pass, and only if some listener is resting.
            if (now < 0.0)
                now = KXS_time();
            if (now < s->acceptpause) {
                // The resting listener is left out of the poll, so nothing would wake the wait for
                // it; the wait is shortened to end when its rest does.
                if (s->acceptpause - now < pause)
                    pause = s->acceptpause - now;
                continue;
            }
            s->acceptpause = 0.0;
        }
        short events = 0;
        // Sockets being closed take no more input. A shared peer is left out because its datagrams
        // arrive through the receiver, which polls the same descriptor.
        if ((s->connected && !s->closing && !s->shared) || s->accepting)
            events |= POLLIN;
        // An unfinished connection shows its outcome by turning writable. An idle connected socket
        // must not ask for this, since it is writable nearly always and the wait would return at
        // once.
        if (!s->accepting && (!s->connected || !s->writes.empty()))
            events |= POLLOUT;
        // A handshake step waits for the direction the library asked for.
        if (s->secure &&
            (s->sslstate & (SSTATE_RETRYCONNECT | SSTATE_RETRYACCEPT | SSTATE_RETRYREAD | SSTATE_RETRYWRITE)))
            events |= s->sslwantswrite ? POLLOUT : POLLIN;
        // Other sockets stay in the list even with no events, because poll reports errors and
        // hang-ups regardless of what was asked for.
        if (events == 0 && s->shared)
            continue;
        pollfd p{};
        p.fd = s->fd;
        p.events = events;
        // The two lists grow together, so that entry i here belongs to owner i; IO_servesockets
        // relies on that order.
        fds.push_back(p);
        owners.push_back(s);
    }
    return posted;
}

// Runs the steps the poll asked for. fds must point to the entry of the first owner, and the
// records must still exist.
void IO_servesockets(const pollfd *fds, const std::vector<KXSocket *> &owners)
{
    for (size_t i = 0; i < owners.size(); i++) {
        KXSocket *s = owners[i];
        short r = fds[i].revents;
        // An earlier step of this same pass may have closed the descriptor, as when a datagram
        // receiver takes its peers down with it. The result then no longer applies to this record.
        if (r == 0 || s->fd != fds[i].fd)
            continue;
        // A hang-up is treated as input, since the peer's last bytes may still be waiting and the
        // read after them finds the end.
        bool in = (r & (POLLIN | POLLHUP)) != 0;
        bool out = (r & POLLOUT) != 0;
        if ((r & (POLLERR | POLLNVAL)) != 0 && !in) {
            if (!s->connected) {
                // A connection that failed: the send step reports the reason.
                s->writesome();
                continue;
            }
            // A waiting call finds the error text when it wakes.
            s->seterror(KXU_newcopy("select error"));
            s->doclose();
            continue;
        }
        if (in && !s->shared)
            s->readsome();
        // The receive step may have closed the socket, so the descriptor is looked at again.
        if (out && s->fd != 0)
            s->writesome();
    }
}

void KXS_handle_sockets()
{
    if (KXsockets.empty())
        return;
    // Called between the statements of running scripts: a poll at most every few milliseconds.
    static double last = 0.0;
    double now = KXS_time();
    // The test now >= last keeps a clock that was set back from stopping the polls until it
    // catches up.
    if (now >= last && now - last < 0.005)
        return;
    last = now;
    KXS_poll(0.0, -1);
}

// ---------------------------------------------------------------------------------------------
// the operations

KXSocket *KXS_open_socket(char *name, bool datagram, KXObject *object, char *message, bool secure,
                          bool verify)
{
    keeplargeblocks();
    // Opens "host:port|id" and starts the connection. On success the record owns name and message;
    // on null the caller still does and the result holds the reason. The part after the bar only
    // makes names distinct, so it is cut off. The record is not put into KXsockets here.
    std::string target(name);
    size_t bar = target.find('|');
    if (bar != std::string::npos)
        target.resize(bar);
    // Used when the name has no port. Otherwise "example.com:https|a" gives the text "https",
    // which the table turns into 443.
    uint16_t port = 80;
    size_t colon = target.find(':');
    if (colon != std::string::npos) {
        if (!lookupport(target.c_str() + colon + 1, port)) {
            KXU_setresult("not a valid port");
            return nullptr;
        }
        target.resize(colon);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (!lookuphost(target.c_str(), address.sin_addr)) {
        KXU_setresult("can't find host");
        return nullptr;
    }
    int fd = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        KXU_setresult("can't create socket");
        return nullptr;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    KXS_nodelay(fd);
    KXSocket *s = new KXSocket(name, object, message, datagram, fd, false, false, secure);
    // Makes the first send step after the connection is made start the client handshake.
    if (secure)
        s->sslstate |= SSTATE_RETRYCONNECT;
    s->sslverify = verify;
    // A connection still in progress is not a failure: writesome learns its outcome later and
    // announces or reports it.
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS &&
        errno != EINTR) {
        // The caller keeps name and message.
        s->name = nullptr;
        s->message = nullptr;
        delete s;
        KXU_setresult("can't connect to host");
        return nullptr;
    }
    return s;
}

KXSocket *KXS_accept(uint16_t port, KXObject *object, char *message, bool datagram, bool secure, bool verify)
{
    keeplargeblocks();
    int fd = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        KXU_setresult("can't create socket");
        return nullptr;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    KXS_nodelay(fd);
    int on = 1;
    // Allows the port to be bound again while connections of an earlier listener still linger in
    // the system.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        (!datagram && listen(fd, 128) != 0)) {
        ::close(fd);
        KXU_setresult("Error binding socket");
        return nullptr;
    }
    // A listener is named by its port alone, such as "8080", and it is this name that accepted
    // connections are announced with.
    KXSocket *s = new KXSocket(formattext("%d", port), object, message, datagram, fd, true, false, secure);
    s->sslverify = verify;
    return s;
}

void KXS_read_socket(KXSocket *s, KXExecPoint &ep, uint32_t size, char *until, char *message)
{
    ep.clear();
    // Datagrams are not queued for reading. The message given here replaces the former one and is
    // sent for each datagram that arrives from now on.
    if (s->datagram) {
        delete[] s->message;
        s->message = message;
        s->object = ep.getobject();
        delete[] until;
        return;
    }
    if (s->accepting) {
        delete[] until;
        delete[] message;
        KXU_setresult("can't read from this socket");
        return;
    }
    KXSocketRead *r = new KXSocketRead;
    r->size = size;
    r->until = until;
    r->message = message;
    r->object = ep.getobject();
    r->deadline = KXS_time() + KXsockettimeout;
    s->reads.push_back(r);
    // Room for the bytes wanted (a very large count grows the buffer as bytes arrive).
    if (until == nullptr && size != 0)
        s->reserve(size < (1u << 24) ? size : (1u << 24));
    if (message != nullptr) {
        s->readrequested = true;
        // The bytes may be here already, and then no further input would wake the poll for them.
        s->processreadqueue();
        KXU_setresult(nullptr);
        return;
    }
    // From here on other code may run inside the wait. The flag keeps the record from being swept
    // and leaves errors and the end of the stream to this call.
    s->waiting = true;
    for (;;) {
        // Data comes before the error and end tests, so bytes that arrived ahead of a close are
        // still delivered, with "eof" as the result beside them.
        if (s->reads.front() == r && s->read_done()) {
            uint32_t length;
            char *data = s->takeread(length);
            ep.grabbuffer(data, length);
            if (s->fd == 0)
                KXU_setresult("eof");
            break;
        }
        if (s->error != nullptr) {
            KXU_setresult(s->error);
            break;
        }
        if (s->fd == 0) {
            KXU_setresult("eof");
            break;
        }
        // readsome moves the deadline of the front read on whenever bytes arrive, so this measures
        // silence, not the total time.
        if (KXS_time() > r->deadline) {
            KXU_setresult("timeout");
            break;
        }
        if (KXhooks.uiwait(0.25, true)) {
            KXU_setresult("interrupted");
            break;
        }
    }
    // Found by its address and not assumed to be in front, as the queue may have changed during
    // the wait. After a success it is still queued here, because takeread removes bytes, not
    // requests.
    for (auto i = s->reads.begin(); i != s->reads.end(); ++i)
        if (*i == r) {
            s->reads.erase(i);
            break;
        }
    delete r;
    s->waiting = false;
    // Reads queued behind this one may be complete now.
    s->processreadqueue();
    // The record is ready for the sweep now that waiting is off; the flag makes the next poll
    // report it.
    if (s->fd == 0 && s->nread == 0 && s->reads.empty())
        s->posted = true;
}

void KXS_write_socket(const KXString &data, KXSocket *s, KXObject *object, char *message)
{
    if (s->datagram) {
        ssize_t n;
        // A shared descriptor is not connected to this peer, so the target is rebuilt from the
        // record's name: the text after the last colon is the port, the text before it the
        // address.
        if (s->shared) {
            std::string peer(s->name);
            size_t colon = peer.rfind(':');
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port =
                htons(uint16_t(atoi(peer.c_str() + (colon == std::string::npos ? peer.size() : colon + 1))));
            if (colon != std::string::npos)
                peer.resize(colon);
            inet_pton(AF_INET, peer.c_str(), &to.sin_addr);
            n = sendto(s->fd, data.getstring(), data.getlength(), 0, reinterpret_cast<sockaddr *>(&to),
                       sizeof to);
        } else
            n = send(s->fd, data.getstring(), data.getlength(), MSG_NOSIGNAL);
        if (n < 0) {
            KXU_setresult("error sending datagram");
            delete[] message;
            return;
        }
        // A datagram is handed over whole or not at all, so there is nothing to queue and the
        // message goes out at once.
        if (message != nullptr) {
            KXhooks.delaymessage(object, message, KXU_newcopy(s->name), nullptr);
            s->posted = true;
        }
        return;
    }
    KXSocketWrite *w = new KXSocketWrite;
    w->object = object;
    w->message = message;
    w->size = data.getlength();
    w->deadline = KXS_time() + KXsockettimeout;
    // A write behind none goes out from the caller's bytes as far as the system takes them at
    // once: only what it leaves is copied to wait in the queue.
    bool direct = s->connected && s->writes.empty() && s->fd != 0;
    // Writes already queued must go out first, and an unconnected socket cannot send yet; in both
    // cases the bytes are copied now.
    if (direct) {
        w->data = const_cast<char *>(data.getstring());
        w->borrowed = true;
    } else
        w->data = KXU_newcopy(data.getstring(), data.getlength());
    s->writes.push_back(w);
    // Set before the send step, so that a failure inside it is left for this call to return and
    // not sent as a message.
    if (message == nullptr)
        s->waiting = true;
    if (s->connected)
        s->writesome();
    // The write is still queued unless the step sent it whole with its message, or closed.
    for (KXSocketWrite *q : s->writes)
        q->keepunsent();
    // The send step may have finished and deleted w already, so it must not be used on this path.
    if (message != nullptr)
        return;
    for (;;) {
        // The error and the closed descriptor are tested before w is looked at, because doclose
        // deletes the queued writes and w with them.
        if (s->error != nullptr) {
            KXU_setresult(s->error);
            break;
        }
        if (s->fd == 0) {
            KXU_setresult("socket closed");
            break;
        }
        if (KXS_time() > w->deadline) {
            KXU_setresult("timeout");
            break;
        }
        // A blocking write has no message, so writesome leaves it at the front once it is sent
        // whole; this is where that shows.
        if (!s->writes.empty() && s->writes.front() == w && w->sent == w->size)
            break;
        if (KXhooks.uiwait(0.25, true)) {
            KXU_setresult("interrupted");
            break;
        }
    }
    // Compares addresses only, which is needed because w may have been deleted by a close. It is
    // freed here just when it is still queued.
    for (auto i = s->writes.begin(); i != s->writes.end(); ++i)
        if (*i == w) {
            s->writes.erase(i);
            delete w;
            break;
        }
    s->waiting = false;
    // Writes queued behind this one go on.
    if (s->connected && s->fd != 0 && !s->writes.empty())
        s->writesome();
    else if (s->closing && s->writes.empty())
        s->close();
}

void KXS_close_socket(KXSocket *s)
{
    if (s->waiting) {
        // A call waits on the socket (a handler of a signal ran meanwhile): its request stays
        // where it is; a waiting write is still sent, a waiting read ends with what it has.
        s->closing = true;
        // With nothing left to send the descriptor can go at once; the blocked call then finds it
        // 0 and returns.
        if (s->writes.empty())
            s->close();
        return;
    }
    for (KXSocketRead *r : s->reads)
        delete r;
    s->reads.clear();
    // Unread bytes are thrown away, since the sweep keeps a closed record for as long as it holds
    // some. The next two lines give the room in front back to the buffer, as consume does.
    s->nread = 0;
    s->rsize += uint32_t(s->rbuffer - s->rbase);
    s->rbuffer = s->rbase;
    // Queued writes normally keep the socket open until writesome has sent them. A TLS step still
    // waiting for the peer might never finish, so in that state they are dropped and the socket
    // closes now.
    if (s->writes.empty() || (s->secure && (s->sslstate & (SSTATE_RETRYCONNECT | SSTATE_RETRYACCEPT |
                                                           SSTATE_RETRYREAD | SSTATE_RETRYWRITE)))) {
        for (KXSocketWrite *w : s->writes)
            delete w;
        s->writes.clear();
        s->close();
    } else
        s->closing = true;
}

// ---------------------------------------------------------------------------------------------
// host names and addresses

namespace
{
void giveaddress(KXExecPoint &ep, const sockaddr_in &a)
{
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a.sin_addr, dotted, sizeof dotted);
    ep.copysvalue(dotted, uint32_t(strlen(dotted)));
}
} // namespace

void KXS_ha(KXExecPoint &ep, KXSocket *s)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    // Cleared first, so a closed socket or a failed query gives an empty value.
    ep.clear();
    if (s->fd != 0 && getsockname(s->fd, reinterpret_cast<sockaddr *>(&a), &length) == 0)
        giveaddress(ep, a);
}

void KXS_pa(KXExecPoint &ep, KXSocket *s)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ep.clear();
    if (s->shared) {
        // A datagram peer is known by its name only.
        std::string peer(s->name);
        size_t colon = peer.rfind(':');
        if (colon != std::string::npos)
            peer.resize(colon);
        ep.copysvalue(peer.data(), uint32_t(peer.size()));
        return;
    }
    if (s->fd != 0 && getpeername(s->fd, reinterpret_cast<sockaddr *>(&a), &length) == 0)
        giveaddress(ep, a);
}

void KXS_hn(KXExecPoint &ep)
{
    char name[257];
    if (gethostname(name, 256) != 0)
        name[0] = '\0';
    // A host name cut to fit may come without a terminator, so one is put in the extra last byte.
    name[256] = '\0';
    ep.copysvalue(name, uint32_t(strlen(name)));
}

void KXS_aton(KXExecPoint &ep)
{
    std::string text = hostpart(ep.getsvalue());
    ep.clear();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    char host[NI_MAXHOST];
    // Goes from address to name. NI_NAMEREQD makes an address without a name fail; otherwise the
    // dotted text would come back as if it were one.
    if (inet_pton(AF_INET, text.c_str(), &a.sin_addr) != 1 ||
        getnameinfo(reinterpret_cast<sockaddr *>(&a), sizeof a, host, sizeof host, nullptr, 0, NI_NAMEREQD) !=
            0) {
        KXU_setresult("invalid host address");
        return;
    }
    ep.copysvalue(host, uint32_t(strlen(host)));
}

void KXS_ntoa(KXExecPoint &ep)
{
    std::string text = hostpart(ep.getsvalue());
    ep.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver lists each address once per type, and the lines would
    // repeat.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (text.empty() || getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        KXU_setresult("invalid host address");
        return;
    }
    std::string list;
    for (addrinfo *i = found; i != nullptr; i = i->ai_next) {
        char dotted[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(i->ai_addr)->sin_addr, dotted, sizeof dotted);
        if (!list.empty())
            list += '\n';
        // A host with several addresses gives one per line, in the resolver's order.
        list += dotted;
    }
    freeaddrinfo(found);
    ep.copysvalue(list.data(), uint32_t(list.size()));
}

char *KXS_dnsresolve(const char *host)
{
    in_addr a{};
    // A dotted address comes back as itself, a name as its first IPv4 address; null when there is
    // none. The caller owns the text.
    if (host == nullptr || !lookuphost(host, a))
        return nullptr;
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    return KXU_newcopy(dotted);
}

char *KXS_hostaddress()
{
    // The address of the first interface that is up and not the loopback.
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return nullptr;
    char *found = nullptr;
    for (ifaddrs *i = list; i != nullptr && found == nullptr; i = i->ifa_next) {
        // Interfaces may be listed without an address, and the list holds other address families,
        // to which the cast below does not apply.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr &a = reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr;
        // The address is in network order; after ntohl its first number is the top byte, and 127
        // there marks the loopback range.
        if ((ntohl(a.s_addr) >> 24) == 127)
            continue;
        char dotted[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, dotted, sizeof dotted);
        found = KXU_newcopy(dotted);
    }
    freeifaddrs(list);
    return found;
}
