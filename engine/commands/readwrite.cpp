// read, write and seek: parse and execution.

#include "readwrite.h"

#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "numconv.h"
#include "openfiles.h"
#include "osservices.h"
#include "pendingmessages.h"
#include "processes.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "sockets.h"
#include "stream.h"
#include "uidc.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

const char EOF_CHAR = '\004';

enum Read_status { RS_NORMAL, RS_EOF, RS_ERROR, RS_TIMEOUT };

// The process whose output (output false: the pipe the engine reads) or input (output true)
// is that stream, or null: the entry a statement found may be gone after a handler ran.
KXProcessNode *processof(const IO_header *stream, bool output)
{
    for (uint16_t i = IO_nprocesses(); i-- > 0;)
        if ((output ? IO_process(i).ohandle : IO_process(i).ihandle) == stream)
            return &IO_process(i);
    return nullptr;
}

// Whether the engine is stopping the running script: a termination request waits, or one
// served during a wait has the engine quitting. A read then ends, and so do the running
// handlers, as an exit to top ends them.
bool stopping()
{
    if (KXU_terminating())
        return true;
    if (!KXquit)
        return false;
    KXexitall = true;
    return true;
}

// Waits until a stream that blocks (a terminal, a pipe, a device) has input, so that a read
// that would block is one a termination request or the interrupt key can end: false then.
// Bytes still buffered, files and streams that do not block (a process's pipe) answer at once.
bool awaitinput(IO_header *stream)
{
    FILE *f = stream->fptr;
#ifdef __GLIBC__
    if (f->_IO_read_ptr != nullptr && f->_IO_read_ptr < f->_IO_read_end)
        return true;
#endif
    int fd = fileno(f);
    int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
    if (flags == -1 || (flags & O_NONBLOCK))
        return true;
    for (;;) {
        if (KXtermrequests > 0 || KXabortscript)
            return false;
        struct pollfd pfd = {fd, POLLIN, 0};
        int n = poll(&pfd, 1, 250);
        if (n > 0 || (n < 0 && errno != EINTR))
            return true;
        if (n < 0)
            continue;
        // Nothing came: a pipe that never had a writer is not reported ready, though a read
        // gives its end at once. One byte is tried without waiting and given back to the stream.
        if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
            return true;
        char c;
        ssize_t got = read(fd, &c, 1);
        fcntl(fd, F_SETFL, flags);
        if (got == 1)
            ungetc((unsigned char)c, f);
        if (got >= 0 || errno != EAGAIN)
            return true;
    }
}

// What a read does when its stream has no byte ready. The data of a file has ended; the output
// of a process may still come, so the read waits for it, without dispatching messages, until
// the process has ended and its output is drained, or the time-out passes.
class Waiter
{
  public:
    Waiter(IO_header *s, uint16_t l, uint16_t c) : stream(s), line(l), column(c) {}

    void waitforprocess(double seconds)
    {
        process = true;
        deadline = KXS_time() + seconds;
    }

    // After a short read (stat is that read's status): RS_NORMAL to try again, else the
    // status the read ends with.
    Read_status more(IO_stat stat)
    {
        if (!process)
            return stat == IO_ERROR && stream->fptr != nullptr && !feof(stream->fptr) ? RS_ERROR : RS_EOF;
        if (ended)
            return RS_EOF;
        KXProcessNode *node = processof(stream, false);
        if (node == nullptr)
            return RS_ERROR;
        KXS_checkprocesses();
        FILE *f = stream->fptr;
        if (node->pid == 0) {
            // One more read drains what the process wrote before it ended.
            ended = true;
            clearerr(f);
            return RS_NORMAL;
        }
        double now = KXS_time();
        if (now >= deadline)
            return RS_TIMEOUT;
        // A pipe at its end (the process closed its output but runs on) is not watched: it
        // would be ready at once, every time.
        bool atend = feof(f) != 0;
        clearerr(f);
        KXreadfd = atend ? -1 : fileno(f);
        double step = deadline - now < 0.25 ? deadline - now : 0.25;
        bool stop = KXeventloop->wait(step, false, true);
        KXreadfd = -1;
        // A termination request ends the read without an error: the script stops as at exit
        // to top.
        if (KXtermrequests > 0 || KXquit)
            return RS_ERROR;
        if (stop) {
            KXE_execerror(EE_READ_ABORT, line, column);
            return RS_ERROR;
        }
        // A message that fired during the wait may have closed the process.
        return processof(stream, false) != nullptr ? RS_NORMAL : RS_ERROR;
    }

    // For a process: no byte ready now counts as the end (its error state is cleared for the
    // next read; a real end stays seen). True for a process, false for a file.
    bool nowait()
    {
        if (!process)
            return false;
        if (!feof(stream->fptr))
            clearerr(stream->fptr);
        return true;
    }

    IO_header *const stream;

  private:
    const uint16_t line, column;
    bool process = false;
    bool ended = false;
    double deadline = 0.0;
};

// The size in bytes of one unit of a fixed-size read; 0 for the separated units.
uint32_t unitsize(uint16_t unit)
{
    switch (unit) {
    case UNIT_INT2:
    case UNIT_UINT2:
        return 2;
    case UNIT_INT4:
    case UNIT_UINT4:
    case UNIT_REAL4:
        return 4;
    case UNIT_INT8:
    case UNIT_UINT8:
    case UNIT_REAL8:
        return 8;
    default:
        return 1;
    }
}

bool isnumericunit(uint16_t unit)
{
    return unit != UNIT_CHARACTER && unit != UNIT_ITEM && unit != UNIT_LINE && unit != UNIT_WORD &&
           unit != UNIT_TOKEN && unit != UNIT_ELEMENT && unit != UNIT_KEY;
}

// One byte from the stream: 1, 0 at the end of the data (or none ready yet), -1 on error.
int readbyte(IO_header *stream, char &c)
{
    if (stream->fptr != nullptr) {
        if (!awaitinput(stream))
            return -1;
        // Streams are used by the main thread only: no lock is taken per byte.
        int got = getc_unlocked(stream->fptr);
        if (got == EOF)
            return ferror(stream->fptr) ? -1 : 0;
        c = char(got);
        return 1;
    }
    uint32_t count = 1;
    IO_stat stat = KXS_read(&c, 1, count, stream);
    if (count == 1)
        return 1;
    return stat == IO_EOF ? 0 : -1;
}

// Appends to data the bytes already buffered in a file stream that come before the first byte
// equal to a or b, which stays unread; a byte-by-byte read then goes on from there. (glibc's
// stream buffer is read directly, as its getc does; elsewhere nothing is taken here.)
void takeplain(IO_header *stream, char a, char b, std::string &data)
{
#ifdef __GLIBC__
    FILE *f = stream->fptr;
    if (f == nullptr || f->_IO_read_ptr == nullptr || f->_IO_read_ptr >= f->_IO_read_end)
        return;
    const char *p = f->_IO_read_ptr;
    size_t avail = size_t(f->_IO_read_end - p);
    const char *hit = static_cast<const char *>(memchr(p, a, avail));
    if (b != a) {
        const char *other = static_cast<const char *>(memchr(p, b, hit != nullptr ? size_t(hit - p) : avail));
        if (other != nullptr)
            hit = other;
    }
    size_t take = hit != nullptr ? size_t(hit - p) : avail;
    data.append(p, take);
    f->_IO_read_ptr += take;
#else
    (void)stream;
    (void)a;
    (void)b;
    (void)data;
#endif
}

// The first of the n bytes at p that is an LF, a CR or a NUL, or null.
const char *firstlinebreak(const char *p, size_t n)
{
#ifdef __SSE2__
    // Sixteen bytes at a time: lines are mostly longer than that. A block is looked at closely
    // only when it holds a byte of 13 or less (LF, CR and NUL among them).
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, cr), zero)) == 0)
            continue;
        __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, zero));
        int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + i + __builtin_ctz(unsigned(mask));
    }
    for (; i < n; i++)
        if (p[i] == '\n' || p[i] == '\r' || p[i] == '\0')
            return p + i;
    return nullptr;
#else
    const char *end = static_cast<const char *>(memchr(p, '\n', n));
    size_t before = end != nullptr ? size_t(end - p) : n;
    const char *cr = static_cast<const char *>(memchr(p, '\r', before));
    if (cr != nullptr)
        before = size_t(cr - p);
    const char *nul = static_cast<const char *>(memchr(p, '\0', before));
    return nul != nullptr ? nul : cr != nullptr ? cr : end;
#endif
}

// The next line of a stream, up to and including its LF, when it lies whole in the stream's
// buffer and holds no CR and no NUL byte (a read of one line then gives exactly these bytes,
// in text mode too); the bytes stay in the buffer, valid until the next operation on the
// stream, which is moved past them. Null otherwise, the stream left as it was.
const char *bufferedline(IO_header *stream, uint32_t &length)
{
#ifdef __GLIBC__
    FILE *f = stream->fptr;
    if (f == nullptr || f->_IO_read_ptr == nullptr || f->_IO_read_ptr >= f->_IO_read_end)
        return nullptr;
    const char *p = f->_IO_read_ptr;
    const char *hit = firstlinebreak(p, size_t(f->_IO_read_end - p));
    if (hit == nullptr || *hit != '\n')
        return nullptr;
    length = uint32_t(hit + 1 - p);
    f->_IO_read_ptr += length;
    return p;
#else
    (void)stream;
    (void)length;
    return nullptr;
#endif
}

// Empties the result; an empty result is left alone.
void emptyresult()
{
    if (KXresult != nullptr && !KXresult->value.isundefined())
        KXresult->value.clear();
}

// Up to count bytes appended to data; the status when the data ended first.
Read_status readfor(Waiter &w, uint64_t count, std::string &data)
{
    while (count > 0) {
        // Grow with what actually arrives, so a huge count on a short stream costs nothing.
        uint64_t chunk = count < 65536 ? count : 65536;
        size_t old = data.size();
        data.resize(old + chunk);
        uint32_t got = uint32_t(chunk);
        IO_stat stat = w.stream->fptr != nullptr && !awaitinput(w.stream)
                           ? (got = 0, IO_ERROR)
                           : KXS_read(&data[old], 1, got, w.stream);
        data.resize(old + got);
        count -= got;
        if (got < chunk) {
            Read_status status = w.more(stat);
            if (status != RS_NORMAL)
                return status;
        }
    }
    return RS_NORMAL;
}

// Does the end of data match the stop text, where an LF first in the stop text also matches a CR?
bool tailmatches(const std::string &data, const std::string &stop)
{
    size_t n = stop.size();
    if (data.size() < n)
        return false;
    const char *tail = data.data() + data.size() - n;
    if (tail[0] != stop[0] && !(stop[0] == '\n' && tail[0] == '\r'))
        return false;
    return memcmp(tail + 1, stop.data() + 1, n - 1) == 0;
}

// Reads until the n-th occurrence of the stop text (included); an empty stop text reads to
// the end of the data.
Read_status readuntil(Waiter &w, const std::string &stop, uint64_t n, std::string &data)
{
    if (n == 0)
        return RS_NORMAL;
    IO_header *stream = w.stream;
    bool linestop = stop.size() == 1 && stop[0] == '\n';
    // A match can only end with the stop text's last byte (or a CR standing for a lone LF), so
    // the whole stop text is compared only after such a byte.
    const char last = stop.empty() ? '\0' : stop.back();
    const bool crlast = stop.size() == 1 && stop[0] == '\n';
    uint64_t found = 0;
    for (;;) {
        // Bytes that cannot end a match are taken in runs.
        takeplain(stream, last, crlast ? '\r' : last, data);
        char c;
        int got = readbyte(stream, c);
        if (got <= 0) {
            // An empty stop text takes what is there now.
            if (stop.empty())
                return got == 0 || w.nowait() ? RS_EOF : RS_ERROR;
            Read_status status = w.more(got == 0 ? IO_EOF : IO_ERROR);
            if (status != RS_NORMAL)
                return status;
            continue;
        }
        data += c;
        if (linestop && c == '\r') {
            char next;
            int more = readbyte(stream, next);
            if (more == 1) {
                if (next == '\n')
                    data.back() = '\n';
                else
                    KXS_putback(next, stream);
            }
        }
        if ((c == last || (crlast && c == '\r')) && !stop.empty() && tailmatches(data, stop) && ++found == n)
            return RS_NORMAL;
    }
}

// n words, the white space before each kept and the one byte after the last included.
Read_status readwords(Waiter &w, uint64_t n, std::string &data)
{
    uint64_t words = 0;
    bool inword = false;
    while (words < n) {
        char c;
        int got = readbyte(w.stream, c);
        if (got <= 0) {
            Read_status status = w.more(got == 0 ? IO_EOF : IO_ERROR);
            if (status != RS_NORMAL)
                return status;
            continue;
        }
        data += c;
        if (isspace((unsigned char)c)) {
            if (inword) {
                inword = false;
                words++;
            }
        } else
            inword = true;
    }
    return RS_NORMAL;
}

// The numbers of a fixed-size read of a numeric unit, joined by commas.
void formatnumbers(KXExecPoint &ep, uint16_t unit, const std::string &bytes, std::string &out)
{
    uint32_t size = unitsize(unit);
    char buf[64];
    for (size_t i = 0; i + size <= bytes.size(); i += size) {
        const char *p = bytes.data() + i;
        if (i != 0)
            out += ',';
        switch (unit) {
        case UNIT_REAL4:
        case UNIT_REAL8: {
            double d;
            if (unit == UNIT_REAL4) {
                float f;
                memcpy(&f, p, 4);
                d = f;
            } else
                memcpy(&d, p, 8);
            ep.setnvalue(d);
            const KXString &s = ep.getsvalue();
            out.append(s.getstring(), s.getlength());
            continue;
        }
        case UNIT_INT1:
            snprintf(buf, sizeof buf, "%d", int(int8_t(p[0])));
            break;
        case UNIT_UINT1:
            snprintf(buf, sizeof buf, "%u", unsigned(uint8_t(p[0])));
            break;
        case UNIT_INT2: {
            int16_t v;
            memcpy(&v, p, 2);
            snprintf(buf, sizeof buf, "%d", int(v));
            break;
        }
        case UNIT_UINT2: {
            uint16_t v;
            memcpy(&v, p, 2);
            snprintf(buf, sizeof buf, "%u", unsigned(v));
            break;
        }
        case UNIT_INT4: {
            int32_t v;
            memcpy(&v, p, 4);
            snprintf(buf, sizeof buf, "%ld", long(v));
            break;
        }
        case UNIT_UINT4: {
            uint32_t v;
            memcpy(&v, p, 4);
            snprintf(buf, sizeof buf, "%lu", (unsigned long)v);
            break;
        }
        case UNIT_INT8: {
            int64_t v;
            memcpy(&v, p, 8);
            snprintf(buf, sizeof buf, "%lld", (long long)v);
            break;
        }
        default: {
            uint64_t v;
            memcpy(&v, p, 8);
            snprintf(buf, sizeof buf, "%llu", (unsigned long long)v);
            break;
        }
        }
        out += buf;
    }
}

// The whole part of d as a 64-bit integer; false when d is not a number or lies outside the
// 64-bit range (converting such a double is undefined).
bool toint64(double d, int64_t &out)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return false;
    out = int64_t(d);
    return true;
}

// The whole part of d as a 64-bit integer, the range's ends beyond it and 0 for no number.
int64_t clampint64(double d)
{
    int64_t v = 0;
    if (toint64(d, v))
        return v;
    return d > 0 ? INT64_MAX : d < 0 ? INT64_MIN : 0;
}

// Moves a file stream to the position in ep: "eof" or a text beginning with the end-of-file
// character moves to the end; a negative number counts back from the end; a number N of zero
// or more moves to byte N - base. False when the position is not a number or the move failed.
bool moveto(KXExecPoint &ep, IO_header *stream, int64_t base)
{
    const KXString &s = ep.getsvalue();
    if ((s.getlength() != 0 && s.getstring()[0] == EOF_CHAR) || s.equalnocase(KXString("eof")))
        return KXS_seek_end(stream, 0) == IO_NORMAL;
    if (ep.ton() != ES_NORMAL)
        return false;
    int64_t n = 0;
    if (!toint64(ep.getnvalue(), n))
        return false;
    if (n < 0)
        return KXS_seek_end(stream, n) == IO_NORMAL;
    int64_t pos = n - base;
    if (pos < 0)
        return false;
    return KXS_seek_set(stream, pos) == IO_NORMAL;
}

// Writes one number of a numeric unit; false when the text is not a number.
bool writenumber(const KXString &text, uint16_t unit, IO_header *stream, IO_stat &stat)
{
    double d;
    if (!KXU_stor8(text, d))
        return false;
    unsigned char b[8];
    auto bigendian = [&](uint64_t v, int n) {
        for (int i = 0; i < n; i++)
            b[i] = (unsigned char)(v >> (8 * (n - 1 - i)));
        stat = KXS_write(b, 1, n, stream);
    };
    switch (unit) {
    case UNIT_INT1:
    case UNIT_UINT1:
        bigendian(uint64_t(clampint64(d)), 1);
        break;
    case UNIT_INT2:
    case UNIT_UINT2:
        bigendian(uint64_t(clampint64(d)), 2);
        break;
    case UNIT_INT4:
        bigendian(uint64_t(clampint64(d)), 4);
        break;
    case UNIT_UINT4:
    case UNIT_UINT8: {
        double t = std::trunc(d);
        uint32_t v = t <= 0 ? 0 : t >= 4294967295.0 ? 4294967295u : uint32_t(t);
        if (unit == UNIT_UINT8) {
            bigendian(0, 4);
            if (stat != IO_NORMAL)
                break;
        }
        bigendian(v, 4);
        break;
    }
    case UNIT_INT8: {
        int64_t v = clampint64(d);
        bigendian(v < 0 ? 0xFFFFFFFFu : 0, 4);
        if (stat == IO_NORMAL)
            bigendian(uint64_t(v), 4);
        break;
    }
    case UNIT_REAL4: {
        float f = float(d);
        stat = KXS_write(&f, 4, 1, stream);
        break;
    }
    case UNIT_REAL8:
        stat = KXS_write(&d, 8, 1, stream);
        break;
    default:
        break; // token, element and key write nothing
    }
    return true;
}

// Writes the data in the unit's form: the bytes of a text, or the comma-separated numbers of a
// numeric unit. A value that is not a number ends the write with an error.
IO_stat writedata(const char *bytes, uint32_t length, uint16_t unit, IO_header *stream)
{
    IO_stat stat = IO_NORMAL;
    if (!isnumericunit(unit) && unit != UNIT_TOKEN && unit != UNIT_ELEMENT && unit != UNIT_KEY) {
        if (length != 0)
            stat = KXS_write(bytes, 1, length, stream);
        return stat;
    }
    // A comma-separated list of numbers, each written in the unit's form.
    std::string all(bytes != nullptr ? bytes : "", length);
    size_t start = 0;
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos)
            comma = all.size();
        KXString field(all.data() + start, uint32_t(comma - start));
        if (!writenumber(field, unit, stream, stat))
            return IO_ERROR; // reported in the result only, like a bad position
        if (stat != IO_NORMAL)
            break;
        start = comma + 1;
    }
    return stat;
}

// Reads "no" or "not" when it comes next.
bool nocondition(KXScriptPoint &sp)
{
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return false;
    if (type == ST_ID && (strcmp(sp.gettokenbuffer(), "no") == 0 || strcmp(sp.gettokenbuffer(), "not") == 0))
        return true;
    sp.backup();
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// read

KXRead::~KXRead()
{
    delete name;
    delete stop;
    delete maxwait;
    delete at;
    delete it;
}

Parse_stat KXRead::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.skip_token(SP_FACTOR, TT_FROM) != PS_NORMAL)
        return KXE_parseerror(PE_READ_NOFROM, sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_READ_NOTYPE, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_OPEN, te) != PS_NORMAL)
        return KXE_parseerror(PE_READ_BADTYPE, sp);
    kind = te->which;
    if (kind != OPEN_STDIN && kind != OPEN_STDOUT && kind != OPEN_STDERR &&
        sp.parseexp(false, true, &name) != PS_NORMAL)
        return KXE_parseerror(PE_READ_BADNAME, sp);
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) == PS_NORMAL && sp.parseexp(false, true, &at) != PS_NORMAL)
        return KXE_parseerror(PE_READ_BADAT, sp);
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_READ_NOCOND, sp);
    if (sp.lookup(SP_REPEAT, te) != PS_NORMAL ||
        (te->which != RF_FOR && te->which != RF_UNTIL && te->which != RF_WITH))
        return KXE_parseerror(PE_READ_NOTCOND, sp);
    cond = te->which;
    if (cond == RF_WITH) {
        sp.skip_token(SP_SHOW, TT_UNDEFINED);
        delete at;
        at = nullptr;
        atmessage = true;
        if (sp.parseexp(false, true, &at) != PS_NORMAL)
            return KXE_parseerror(PE_READ_BADMESS, sp);
    } else if (nocondition(sp)) {
        // "no" or "not", with an optional message word, in place of the count or stop text.
        sp.skip_token(SP_SUGAR, TT_CHUNK);
    } else {
        if (sp.parseexp(false, true, &stop) != PS_NORMAL)
            return KXE_parseerror(PE_READ_BADCOND, sp);
        if (cond == RF_FOR && sp.next(type) == PS_NORMAL) {
            if (sp.lookup(SP_UNIT, te) == PS_NORMAL)
                unit = te->which;
            else
                sp.backup();
        }
    }
    if (gettime(sp, &maxwait, timeunit) != PS_NORMAL)
        return KXE_parseerror(PE_READ_BADTIME, sp);
    if (cond != RF_WITH && sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        sp.skip_token(SP_SHOW, TT_UNDEFINED);
        delete at;
        at = nullptr;
        atmessage = true;
        if (sp.parseexp(false, true, &at) != PS_NORMAL)
            return KXE_parseerror(PE_READ_BADMESS, sp);
    }
    return getit(sp, it);
}

Exec_stat KXRead::exec(KXExecPoint &ep)
{
    double seconds = 4294967295.0;
    if (maxwait != nullptr) {
        if (maxwait->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_READ_BADTIME, line, column);
        if (ep.ton() != ES_NORMAL)
            return KXE_execerror(EE_READ_TIMENAN, line, column);
        seconds = ep.getnvalue();
        if (timeunit == F_MILLISECS)
            seconds /= 1000.0;
        else if (timeunit == F_TICKS)
            seconds /= 60.0;
    }
    emptyresult();

    IO_header *stream = nullptr;
    bool textmode = false;
    bool isprocess = false;
    // The expressions evaluated after the stream was found may run handlers that close it:
    // the file's entry is then gone, or the process no longer reads through that stream.
    uint64_t generation = 0, serial = 0;
    auto stillopen = [&]() {
        if (isprocess)
            return processof(stream, false) != nullptr;
        return stream == IO_stdin || generation == IO_filesgeneration() ||
               IO_findfileserial(serial) != nullptr;
    };
    if (kind == OPEN_STDIN) {
        if (!KXnoui && isatty(0)) {
            KXU_setresult("eof");
            ep.clear();
            return it->set(ep) == ES_NORMAL ? ES_NORMAL : KXE_execerror(EE_READ_BADUNTIL, line, column);
        }
        stream = IO_stdin;
    } else if (kind == OPEN_FILE || kind == OPEN_DRIVER || kind == OPEN_PROCESS || kind == OPEN_SOCKET) {
        if (name->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_OPEN_BADNAME, line, column);
        const KXString &nametext = ep.getsvalue();
        if (kind == OPEN_SOCKET)
            return readsocket(ep, std::string(nametext.getstring(), nametext.getlength()));
        if (kind == OPEN_PROCESS) {
            std::string path(nametext.getstring(), nametext.getlength());
            uint16_t index;
            if (!IO_findprocess(path.c_str(), index) || IO_process(index).ihandle == nullptr ||
                (IO_process(index).mode != MODE_READ && IO_process(index).mode != MODE_UPDATE)) {
                KXU_setresult("process is not open for read");
                return ES_NORMAL;
            }
            stream = IO_process(index).ihandle;
            textmode = IO_process(index).textmode;
            isprocess = true;
        } else {
            KXFileNode *node = IO_findfile(nametext.getstring(), nametext.getlength(), filecache);
            if (node == nullptr || node->ihandle == nullptr) {
                KXU_setresult("file is not open for read");
                return ES_NORMAL;
            }
            stream = node->ihandle;
            textmode = node->textmode;
            generation = IO_filesgeneration();
            serial = node->serial;
            if (at != nullptr) {
                if (at->eval(ep) != ES_NORMAL)
                    return KXE_execerror(EE_READ_BADAT, line, column);
                if (!stillopen()) {
                    KXU_setresult("file is not open for read");
                    return ES_NORMAL;
                }
                node = IO_findfileserial(serial);
                // A bad position is reported in the result only: error entries left behind by a
                // statement that goes on would be read as part of the next error.
                if (!moveto(ep, stream, 1)) {
                    KXU_setresult("error seeking in file");
                    return ES_NORMAL;
                }
            } else if ((stream->flags & IO_WRITTEN) != 0 || (node->ohandle == stream && !node->lastread)) {
                // Switching an update stream from writing to reading needs a reposition.
                KXS_sync(stream);
            }
            stream->flags &= ~IO_WRITTEN;
            node->lastread = true;
        }
    } else {
        KXU_setresult("file is not open for read");
        return ES_NORMAL;
    }
    if (stream == nullptr) {
        KXU_setresult("file is not open for read");
        return ES_NORMAL;
    }
    Waiter waiter(stream, line, column);
    if (isprocess)
        waiter.waitforprocess(seconds);
    if (cond != RF_FOR && cond != RF_UNTIL)
        return KXE_execerror(EE_READ_BADCOND, line, column);

    // Only sockets read without a count or stop text.
    if (stop == nullptr)
        return KXE_execerror(cond == RF_FOR ? EE_READ_BADFOR : EE_READ_BADUNTIL, line, column);

    // The bytes, read as the count or the stop text says; an expression that fails sets failed.
    // A single line that lies whole in the stream's buffer is left there (buffered) and given to "it" from
    // there.
    Exec_stat failed = ES_NORMAL;
    bool closed = false;
    const char *buffered = nullptr;
    uint32_t bufferedlength = 0;
    auto readall = [&](std::string &data) -> Read_status {
        if (cond == RF_FOR) {
            if (stop->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL) {
                failed = KXE_execerror(EE_READ_BADFOR, line, column);
                return RS_ERROR;
            }
            if (!stillopen()) {
                closed = true;
                return RS_ERROR;
            }
            double d = std::floor(ep.getnvalue() + 0.5);
            uint64_t count = d <= 0 ? 0 : d >= 4294967295.0 ? 4294967295u : uint64_t(d);
            switch (unit) {
            case UNIT_LINE:
                if (count == 1 && (buffered = bufferedline(stream, bufferedlength)) != nullptr)
                    return RS_NORMAL;
                return readuntil(waiter, "\n", count, data);
            case UNIT_ITEM:
                return readuntil(waiter, ",", count, data);
            case UNIT_WORD:
                return readwords(waiter, count, data);
            default: {
                Read_status status = readfor(waiter, count * unitsize(unit), data);
                if (isnumericunit(unit)) {
                    std::string numbers;
                    formatnumbers(ep, unit, data, numbers);
                    data.swap(numbers);
                }
                return status;
            }
            }
        }
        if (stop->eval(ep) != ES_NORMAL) {
            failed = KXE_execerror(EE_READ_BADUNTIL, line, column);
            return RS_ERROR;
        }
        if (!stillopen()) {
            closed = true;
            return RS_ERROR;
        }
        const KXString &s = ep.getsvalue();
        if (s.getlength() == 1 && s.getstring()[0] == '\n' &&
            (buffered = bufferedline(stream, bufferedlength)) != nullptr)
            return RS_NORMAL;
        std::string stoptext = s.tostd();
        if (!stoptext.empty() && stoptext[0] == EOF_CHAR) {
            // Never matches: everything to the end of the data.
            Read_status status = readfor(waiter, UINT64_MAX, data);
            return isprocess ? status : RS_EOF;
        }
        return readuntil(waiter, stoptext, 1, data);
    };

    // One buffer serves every read, so that reading line after line allocates once per line
    // (for the value "it" gets); a read that runs while another waits gets its own.
    static std::string shared;
    static bool sharedbusy = false;
    std::string own;
    bool useshared = !sharedbusy;
    std::string &data = useshared ? shared : own;
    data.clear();
    sharedbusy = true;
    Read_status status = readall(data);
    if (useshared)
        sharedbusy = false;
    if (failed != ES_NORMAL)
        return failed;
    if (stopping())
        return ES_NORMAL;
    if (closed) {
        KXU_setresult(isprocess ? "process is not open for read" : "file is not open for read");
        return ES_NORMAL;
    }
    if (status == RS_EOF)
        KXU_setresult("eof");
    else if (status == RS_TIMEOUT)
        KXU_setresult("timed out");
    else if (status == RS_ERROR)
        KXU_setresult("error reading file");
    else
        emptyresult(); // a handler run by the count or the stop text may have set it

    // "it" copies the bytes from where they were read into: the stream's buffer or data. Text
    // mode changes only data that holds a CR or a NUL byte (a line taken from the stream's
    // buffer holds neither), in a copy of the exec point's own.
    if (buffered != nullptr)
        ep.setsvalue(KXString(buffered, bufferedlength));
    else {
        ep.setsvalue(KXString(data.data(), uint32_t(data.size())));
        if (textmode && (memchr(data.data(), '\r', data.size()) != nullptr ||
                         memchr(data.data(), '\0', data.size()) != nullptr))
            ep.texttobinary();
    }
    Exec_stat stat = it->set(ep);
    // The exec point lets go of the bytes it borrowed.
    ep.clear();
    // The buffer kept for the next read does not hold on to the memory of a large one.
    if (data.capacity() > 65536)
        std::string().swap(data);
    if (stat != ES_NORMAL)
        return KXE_execerror(EE_READ_BADUNTIL, line, column);
    return ES_NORMAL;
}

Exec_stat KXRead::readsocket(KXExecPoint &ep, const std::string &socketname)
{
    uint16_t index;
    if (!IO_findsocket(socketname.c_str(), index)) {
        KXU_setresult("socket is not open");
        return ES_NORMAL;
    }
    char *message = nullptr;
    if (at != nullptr && atmessage) {
        // The read socket's message expression shares its error code with write's.
        if (at->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_WRITE_BADEXP, line, column);
        message = KXU_newcopy(ep.getsvalue());
    }
    uint32_t size = 0;
    char *until = nullptr;
    if (cond == RF_FOR && stop != nullptr) {
        if (stop->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL) {
            delete[] message;
            return KXE_execerror(EE_READ_BADFOR, line, column);
        }
        double d = std::floor(ep.getnvalue() + 0.5);
        size = d <= 0 ? 0 : d >= 4294967295.0 ? 4294967295u : uint32_t(d);
        if (unit == UNIT_LINE)
            until = KXU_newcopy(KXString("\n", 1));
        else if (unit == UNIT_WORD)
            until = KXU_newcopy(KXString(" ", 1));
        else if (unit == UNIT_ITEM)
            until = KXU_newcopy(KXString(",", 1));
    } else if (cond == RF_UNTIL && stop != nullptr) {
        if (stop->eval(ep) != ES_NORMAL) {
            delete[] message;
            return KXE_execerror(EE_READ_BADUNTIL, line, column);
        }
        until = KXU_newcopy(ep.getsvalue());
    }
    // The expressions may have run handlers that closed the socket: find it again.
    if (!IO_findsocket(socketname.c_str(), index)) {
        delete[] message;
        delete[] until;
        KXU_setresult("socket is not open");
        return ES_NORMAL;
    }
    KXS_read_socket(KXsockets[index], ep, size, until, message);
    if (stopping())
        return ES_NORMAL;
    if (message == nullptr && it->set(ep) != ES_NORMAL)
        return KXE_execerror(EE_READ_BADUNTIL, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// write

KXWrite::~KXWrite()
{
    delete source;
    delete name;
    delete at;
}

Parse_stat KXWrite::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &source) != PS_NORMAL)
        return KXE_parseerror(PE_WRITE_BADEXP, sp);
    if (sp.skip_token(SP_FACTOR, TT_TO, PT_TO) != PS_NORMAL)
        return KXE_parseerror(PE_WRITE_NOTO, sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_WRITE_NOTYPE, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_OPEN, te) != PS_NORMAL)
        return KXE_parseerror(PE_WRITE_BADTYPE, sp);
    kind = te->which;
    if (kind != OPEN_STDIN && kind != OPEN_STDOUT && kind != OPEN_STDERR &&
        sp.parseexp(false, true, &name) != PS_NORMAL)
        return KXE_parseerror(PE_WRITE_BADNAME, sp);
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) == PS_NORMAL) {
        if (sp.parseexp(false, true, &at) != PS_NORMAL)
            return KXE_parseerror(PE_WRITE_BADAT, sp);
    } else if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        sp.skip_token(SP_SHOW, TT_UNDEFINED);
        atmessage = true;
        if (sp.parseexp(false, true, &at) != PS_NORMAL)
            return KXE_parseerror(PE_WRITE_BADAT, sp);
    }
    if (sp.next(type) != PS_NORMAL)
        return PS_NORMAL;
    if (sp.lookup(SP_FACTOR, te) != PS_NORMAL || te->type != TT_PREP) {
        sp.backup();
        return PS_NORMAL;
    }
    if (sp.next(type) != PS_NORMAL)
        return PS_NORMAL;
    if (sp.lookup(SP_UNIT, te) == PS_NORMAL)
        unit = te->which;
    else
        sp.backup();
    return PS_NORMAL;
}

Exec_stat KXWrite::exec(KXExecPoint &ep)
{
    IO_header *stream = nullptr;
    KXFileNode *node = nullptr;
    // The expressions evaluated after the file was found may run handlers that close it.
    uint64_t generation = 0, serial = 0;
    auto stillopen = [&]() {
        return generation == IO_filesgeneration() || IO_findfileserial(serial) != nullptr;
    };
    if (kind == OPEN_STDOUT)
        stream = IO_stdout;
    else if (kind == OPEN_STDERR)
        stream = IO_stderr;
    else if (kind == OPEN_FILE || kind == OPEN_DRIVER || kind == OPEN_PROCESS || kind == OPEN_SOCKET) {
        if (name->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_WRITE_BADEXP, line, column);
        std::string path(ep.getsvalue().getstring(), ep.getsvalue().getlength());
        if (kind == OPEN_SOCKET)
            return writesocket(ep, path);
        if (kind == OPEN_PROCESS)
            return writeprocess(ep, path);
        node = IO_findfile(path.data(), path.size());
        if (node == nullptr || node->ohandle == nullptr) {
            KXU_setresult("file is not open for write");
            return ES_NORMAL;
        }
        stream = node->ohandle;
        serial = node->serial;
        generation = IO_filesgeneration();
        if (at != nullptr) {
            if (at->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_WRITE_BADEXP, line, column);
            if (!stillopen()) {
                KXU_setresult("file is not open for write");
                return ES_NORMAL;
            }
            node = IO_findfileserial(serial);
            if (!moveto(ep, stream, 0)) {
                KXU_setresult("error seeking in file");
                return ES_NORMAL;
            }
        } else if (node->lastread) {
            // Switching an update stream from reading to writing needs a reposition.
            KXS_sync(stream);
        }
        node->lastread = false;
    } else {
        KXU_setresult("file is not open for write");
        return ES_NORMAL;
    }
    if (stream == nullptr) {
        KXU_setresult("file is not open for write");
        return ES_NORMAL;
    }

    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_WRITE_BADEXP, line, column);
    if (node != nullptr && !stillopen()) {
        KXU_setresult("file is not open for write");
        return ES_NORMAL;
    }
    KXU_setresult(nullptr);
    const KXString &data = ep.getsvalue();
    IO_stat stat = writedata(data.getstring(), data.getlength(), unit, stream);
    if (stream == IO_stdout || stream == IO_stderr)
        KXS_flush(stream);
    if (stat != IO_NORMAL) {
        KXU_setresult("error writing file");
        return ES_NORMAL;
    }
    if (node != nullptr)
        stream->flags |= IO_WRITTEN;
    return ES_NORMAL;
}

Exec_stat KXWrite::writeprocess(KXExecPoint &ep, const std::string &command)
{
    uint16_t index;
    if (!IO_findprocess(command.c_str(), index) || IO_process(index).ohandle == nullptr ||
        IO_process(index).mode == MODE_READ || IO_process(index).mode == MODE_NEITHER) {
        KXU_setresult("process is not open for write");
        return ES_NORMAL;
    }
    IO_header *stream = IO_process(index).ohandle;
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_WRITE_BADEXP, line, column);
    // A handler run by the data expression may have closed the process's input.
    KXProcessNode *node = processof(stream, true);
    if (node == nullptr || node->mode == MODE_READ || node->mode == MODE_NEITHER) {
        KXU_setresult("process is not open for write");
        return ES_NORMAL;
    }
    KXU_setresult(nullptr);
    const KXString &data = ep.getsvalue();
    const char *bytes = data.getstring();
    uint32_t length = data.getlength();
    // Text mode: the end-of-file character ends the process's input.
    bool endinput = false;
    if (node->textmode && length != 0) {
        const void *eof = memchr(bytes, EOF_CHAR, length);
        if (eof != nullptr) {
            length = uint32_t((const char *)eof - bytes);
            endinput = true;
        }
    }
    IO_stat stat = writedata(bytes, length, unit, stream);
    if (endinput) {
        // The write may have waited: find the entry again.
        uint16_t again;
        if (IO_findprocess(command.c_str(), again)) {
            KXProcessNode &node = IO_process(again);
            KXS_close(node.ohandle);
            node.mode = node.mode == MODE_UPDATE ? MODE_READ : MODE_NEITHER;
        }
    }
    if (stat != IO_NORMAL)
        KXU_setresult("error writing file");
    return ES_NORMAL;
}

Exec_stat KXWrite::writesocket(KXExecPoint &ep, const std::string &socketname)
{
    uint16_t index;
    if (!IO_findsocket(socketname.c_str(), index)) {
        KXU_setresult("socket is not open");
        return ES_NORMAL;
    }
    char *message = nullptr;
    if (at != nullptr && atmessage) {
        if (at->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_WRITE_BADEXP, line, column);
        message = KXU_newcopy(ep.getsvalue());
    }
    if (source->eval(ep) != ES_NORMAL) {
        delete[] message;
        return KXE_execerror(EE_WRITE_BADEXP, line, column);
    }
    // The expressions may have run handlers that closed the socket: find it again.
    if (!IO_findsocket(socketname.c_str(), index)) {
        delete[] message;
        KXU_setresult("socket is not open");
        return ES_NORMAL;
    }
    KXU_setresult(nullptr);
    KXS_write_socket(ep.getsvalue(), KXsockets[index], ep.getobject(), message);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// seek

KXSeek::~KXSeek()
{
    delete where;
    delete name;
}

Parse_stat KXSeek::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_SEEK_NOMODE, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_FACTOR, te) != PS_NORMAL ||
        !((te->type == TT_TO) || (te->type == TT_FROM && te->which == PT_FROM)))
        return KXE_parseerror(PE_SEEK_BADMODE, sp);
    how = te->which;
    if (sp.parseexp(false, true, &where) != PS_NORMAL)
        return KXE_parseerror(PE_SEEK_BADWHERE, sp);
    if (sp.skip_token(SP_FACTOR, TT_IN) != PS_NORMAL)
        return KXE_parseerror(PE_SEEK_NOIN, sp);
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_SEEK_NOTYPE, sp);
    if (sp.lookup(SP_OPEN, te) != PS_NORMAL || te->which != OPEN_FILE)
        return KXE_parseerror(PE_SEEK_BADTYPE, sp);
    if (sp.parseexp(false, true, &name) != PS_NORMAL)
        return KXE_parseerror(PE_SEEK_BADNAME, sp);
    return PS_NORMAL;
}

Exec_stat KXSeek::exec(KXExecPoint &ep)
{
    if (name->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_SEEK_BADNAME, line, column);
    std::string path(ep.getsvalue().getstring(), ep.getsvalue().getlength());
    KXFileNode *node = IO_findfile(path.data(), path.size());
    IO_header *stream = node == nullptr ? nullptr : node->ihandle != nullptr ? node->ihandle : node->ohandle;
    if (stream == nullptr)
        return KXE_execerror(EE_SEEK_NOFILE, line, column, path.c_str());
    if (where->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_SEEK_BADWHERE, line, column);
    const KXString &s = ep.getsvalue();
    std::string text = s.tostd();
    IO_stat stat;
    if ((!text.empty() && text[0] == EOF_CHAR) || s.equalnocase(KXString("eof")))
        stat = KXS_seek_end(stream, 0);
    else {
        if (ep.ton() != ES_NORMAL)
            return KXE_execerror(EE_SEEK_BADWHERE, line, column, text.c_str());
        int64_t n = 0;
        if (!toint64(ep.getnvalue(), n))
            return KXE_execerror(EE_SEEK_BADWHERE, line, column, text.c_str());
        if (how == PT_TO)
            stat = n >= 0 ? KXS_seek_set(stream, n) : KXS_seek_end(stream, n);
        else
            stat = KXS_seek_cur(stream, n);
    }
    stream->flags |= IO_APPEND;
    node->lastread = false;
    if (stat != IO_NORMAL)
        return KXE_execerror(EE_SEEK_BADWHERE, line, column, text.c_str());
    return ES_NORMAL;
}
