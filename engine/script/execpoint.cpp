// KXExecPoint: buffer management, lazy conversions, checked readers and text building.

#include "execpoint.h"

#include "error.h"
#include "numconv.h"
#include "stream.h"
#include "variable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace
{

// The next multiple of 256 above n.
inline uint32_t roundup(uint32_t n)
{
    uint64_t size = ((uint64_t)n + 256) & ~(uint64_t)255;
    return size > 0xFFFFFF00u ? 0xFFFFFF00u : (uint32_t)size;
}

// memmove that accepts null pointers with a zero length.
inline void movebytes(void *d, const void *s, size_t n)
{
    if (n)
        memmove(d, s, n);
}

// new[] that gives null instead of throwing when memory runs out. A large buffer is about to be
// filled: it asks for large pages, so that filling it faults a few pages instead of one per 4 KB.
inline char *allocate(uint32_t size)
{
    char *b = new (std::nothrow) char[size];
    if (b != nullptr)
        KXS_largebuffer(b, size);
    return b;
}

inline bool within(const char *p, const char *base, uint32_t size)
{
    return base != nullptr && p >= base && p < base + size;
}

// Adds error 622 and then the caller's code, each with the text as token.
void notanumber(const KXString &text, uint16_t l, uint16_t p, uint16_t code)
{
    if (KXeerror == nullptr)
        return;
    KXeerror->add(EE_VALUE_NAN, l, p, text);
    KXeerror->add(code, l, p, text);
}

// Half away from zero, then the processor's truncating conversion (out of range and NaN give
// the 32-bit "integer indefinite" value).
inline int32_t roundint4(double x)
{
    double r = x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    if (!(r > -2147483649.0 && r < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return (int32_t)r;
}

} // namespace

#ifdef KX_CHECK_INVARIANTS
void KXExecPoint_invariantfailed(const KXExecPoint *ep, const char *where)
{
    fprintf(stderr, "KXExecPoint: invariant broken in %s (format %d)\n", where, (int)ep->getformat());
    abort();
}
#endif

bool KXExecPoint_number(KXExecPoint &ep, double &r_number)
{
    switch (ep.getformat()) {
    case VF_NUMBER:
    case VF_BOTH:
        r_number = ep.getnvalue();
        return true;
    case VF_STRING:
        if (ep.ston() != ES_NORMAL)
            return false;
        r_number = ep.getnvalue();
        return true;
    case VF_UNDEFINED:
        r_number = 0.0;
        return true;
    default:
        return false;
    }
}

bool KXExecPoint_operandnumber(KXExecPoint &ep, double &r_number)
{
    switch (ep.getformat()) {
    case VF_NUMBER:
    case VF_BOTH:
        r_number = ep.getnvalue();
        return true;
    case VF_STRING: {
        const KXString &s = ep.getsvalue();
        if (s.length == 0) {
            r_number = 0.0;
            return true;
        }
        return KXU_stor8(s, r_number, ep.getconvertoctals());
    }
    case VF_UNDEFINED:
        r_number = 0.0;
        return true;
    default:
        return false;
    }
}

bool KXExecPoint::checkinvariants() const
{
#ifdef KX_CHECK_INVARIANTS
    if ((buffer == nullptr) != (buffersize == 0))
        return false;
    if (ownsarray && array == nullptr)
        return false;
    switch (format) {
    case VF_UNDEFINED:
    case VF_NUMBER:
        break;
    case VF_ARRAY:
        if (array == nullptr)
            return false;
        break;
    case VF_STRING:
    case VF_BOTH:
        if (svalue.sptr == nullptr && svalue.length != 0)
            return false;
        // Text in the own buffer lies wholly inside it.
        if (within(svalue.sptr, buffer, buffersize) &&
            (uint64_t)(svalue.sptr - buffer) + svalue.length > buffersize)
            return false;
        break;
    default:
        return false;
    }
    if (format == VF_BOTH && nvalue != KX_MAXDOUBLE && svalue.length != 0 && svalue.length <= 64) {
        // A text that reads as a number must denote this number, to the precision the text
        // shows. A text that is no number may carry any (the constants comma, colon and slash
        // carry their character's code).
        double d;
        if (!KXU_stor8(svalue, d, convertoctals) && !KXU_stor8(svalue, d, !convertoctals))
            return true;
        if (d != nvalue && !(std::isnan(d) && std::isnan(nvalue))) {
            const char *point = (const char *)memchr(svalue.sptr, '.', svalue.length);
            uint32_t decimals = 0;
            if (point != nullptr)
                for (const char *q = point + 1; q < svalue.sptr + svalue.length && *q >= '0' && *q <= '9';
                     q++)
                    decimals++;
            double tolerance = 0.5 * std::pow(10.0, -(double)decimals) * (1.0 + 1e-9) +
                               std::fabs(nvalue) * 8.0 * std::numeric_limits<double>::epsilon();
            if (!(std::fabs(d - nvalue) <= tolerance))
                return false;
        }
    }
#endif
    return true;
}

void KXExecPoint::freearray()
{
    delete array;
    array = nullptr;
    ownsarray = false;
}

void KXExecPoint::nomemory()
{
    KXE_execerror(EE_NOMEMORY, 0, 0);
}

char *KXExecPoint::getbuffer(uint32_t n)
{
    if (buffersize < n) {
        char *b = n <= KX_MAX_TEXT_LENGTH ? allocate(roundup(n)) : nullptr;
        if (b == nullptr) {
            nomemory();
            return nullptr;
        }
        freebuffer();
        buffer = b;
        buffersize = roundup(n);
    }
    return buffer;
}

bool KXExecPoint::usingbuffer() const
{
    return within(svalue.sptr, buffer, buffersize);
}

void KXExecPoint::clear()
{
    if (ownsarray)
        freearray();
    array = nullptr;
    format = VF_STRING;
    svalue.set(buffer, 0);
}

Exec_stat KXExecPoint::copysvalue(const char *s, uint32_t l)
{
    KX_EP_CHECK(this);
    if (within(s, buffer, buffersize)) {
        // Already in the buffer: move it to the front.
        memmove(buffer, s, l);
    } else {
        char *b = getbuffer(l);
        if (b == nullptr && l != 0)
            return ES_ERROR;
        if (l)
            memcpy(b, s, l);
    }
    svalue.set(buffer, l);
    format = VF_STRING;
    return ES_NORMAL;
}

void KXExecPoint::grabbuffer(char *b, uint32_t l)
{
    KX_EP_CHECK(this);
    freebuffer();
    if (ownsarray)
        freearray();
    array = nullptr;
    if (l == 0 && b != nullptr) {
        // A buffer of no bytes holds nothing: the exec point goes back to its own bytes rather
        // than keep one whose capacity reads as absent.
        delete[] b;
        b = nullptr;
    }
    buffer = b != nullptr ? b : ownbytes;
    buffersize = b != nullptr ? l : KX_EP_OWNBYTES;
    svalue.set(buffer, b != nullptr ? l : 0);
    format = VF_STRING;
}

Exec_stat KXExecPoint::grabsvalue()
{
    KX_EP_CHECK(this);
    tos();
    if (svalue.sptr != buffer || buffer == nullptr) {
        uint32_t l = svalue.length;
        if (within(svalue.sptr, buffer, buffersize)) {
            memmove(buffer, svalue.sptr, l);
        } else {
            const char *s = svalue.sptr;
            char *b = getbuffer(l);
            if (b == nullptr && l != 0)
                return ES_ERROR;
            if (l)
                memcpy(b, s, l);
        }
        svalue.set(buffer, l);
    }
    return ES_NORMAL;
}

Exec_stat KXExecPoint::grab()
{
    if (format == VF_ARRAY)
        grabarray();
    else if (format != VF_NUMBER)
        return grabsvalue();
    return ES_NORMAL;
}

void KXExecPoint::grabarray()
{
    KX_EP_CHECK(this);
    if (format != VF_ARRAY || array == nullptr || ownsarray)
        return;
    KXVariableValue *v = new KXVariableValue;
    v->copy(*array);
    array = v;
    ownsarray = true;
}

void KXExecPoint::setarray(KXVariableValue *v, bool owns)
{
    KX_EP_CHECK(this);
    // Replacing an owned array by itself must not free it.
    if (ownsarray && array == v)
        ownsarray = false;
    clear();
    format = VF_ARRAY;
    array = v;
    ownsarray = owns;
}

void KXExecPoint::setint(int32_t i)
{
    char *b = getbuffer(16);
    if (b == nullptr) {
        setnvalue(i); // the text is made when asked for
        return;
    }
    char *e = std::to_chars(b, b + 16, i).ptr;
    svalue.set(b, (uint32_t)(e - b));
    nvalue = i;
    format = VF_BOTH;
}

void KXExecPoint::setuint(uint32_t u)
{
    char *b = getbuffer(16);
    if (b == nullptr) {
        setnvalue(u);
        return;
    }
    char *e = std::to_chars(b, b + 16, u).ptr;
    svalue.set(b, (uint32_t)(e - b));
    nvalue = u;
    format = VF_BOTH;
}

void KXExecPoint::setr8(double n, uint16_t fw, uint16_t trailing, uint16_t force)
{
    char *b = getbuffer(KXU_r8tosneed(n, fw, trailing, force));
    if (b == nullptr) {
        setnvalue(n); // the text is made when asked for
        return;
    }
    svalue.set(b, KXU_r8towrite(b, buffersize, n, fw, trailing, force));
    nvalue = n;
    format = VF_BOTH;
}

Exec_stat KXExecPoint::ntos()
{
    KX_EP_CHECK(this);
    if (nvalue == KX_MAXDOUBLE) {
        // The value stays a number. The text view is not valid for a number, but a caller that
        // reads it anyway gets empty text rather than an older, possibly freed, text.
        svalue.set(buffer, 0);
        return ES_ERROR;
    }
    // A whole number's text fits the exec point's own bytes: no buffer is made for it.
    char *b = getbuffer(KXU_r8tosneed(nvalue, nfwidth, nftrailing, nfforce));
    if (b == nullptr) {
        svalue.set(buffer, 0);
        return ES_ERROR;
    }
    svalue.set(b, KXU_r8towrite(b, buffersize, nvalue, nfwidth, nftrailing, nfforce));
    format = VF_BOTH;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::ston()
{
    KX_EP_CHECK(this);
    if (svalue.length == 0) {
        nvalue = 0.0;
        format = VF_BOTH;
        return ES_NORMAL;
    }
    double d;
    if (!KXU_stor8(svalue, d, convertoctals))
        return ES_ERROR;
    nvalue = d;
    format = VF_BOTH;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::getreal8(double &d, uint16_t l, uint16_t p, uint16_t code)
{
    KX_EP_CHECK(this);
    if (format == VF_ARRAY || format == VF_UNDEFINED) {
        // An array (or no value) is not a number.
        notanumber(KXString(), l, p, code);
        return ES_ERROR;
    }
    if (ton() != ES_NORMAL) {
        notanumber(svalue, l, p, code);
        return ES_ERROR;
    }
    d = nvalue;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::getint4(int32_t &d, uint16_t l, uint16_t p, uint16_t code)
{
    double r;
    if (getreal8(r, l, p, code) != ES_NORMAL)
        return ES_ERROR;
    d = roundint4(r);
    return ES_NORMAL;
}

Exec_stat KXExecPoint::getuint2(uint16_t &d, uint16_t l, uint16_t p, uint16_t code)
{
    int32_t i;
    if (getint4(i, l, p, code) != ES_NORMAL)
        return ES_ERROR;
    d = (uint16_t)(uint32_t)i;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::getuint4(uint32_t &d, uint16_t l, uint16_t p, uint16_t code)
{
    double r;
    if (getreal8(r, l, p, code) != ES_NORMAL)
        return ES_ERROR;
    r = r >= 0.0 ? std::trunc(r + 0.5) : std::trunc(r - 0.5);
    if (!(r > 0.0))
        d = 0; // negative and NaN
    else if (r >= 4294967295.0)
        d = 4294967295u;
    else
        d = (uint32_t)r;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::getboolean(bool &d, uint16_t l, uint16_t p, uint16_t code)
{
    KX_EP_CHECK(this);
    if ((format == VF_STRING || format == VF_BOTH) && KXU_stob(svalue, d))
        return ES_NORMAL;
    KXString text;
    if (format == VF_NUMBER && ntos() == ES_NORMAL)
        text = svalue;
    else if (format == VF_STRING || format == VF_BOTH)
        text = svalue;
    KXE_execerror(code, l, p, text);
    return ES_ERROR;
}

Exec_stat KXExecPoint::setdel(char &del, uint16_t l, uint16_t p)
{
    KX_EP_CHECK(this);
    if (format != VF_ARRAY && format != VF_UNDEFINED && tos() == ES_NORMAL && svalue.length == 1) {
        del = svalue.sptr[0];
        return ES_NORMAL;
    }
    KXE_execerror(EE_DELIMITER_BADCHAR, l, p,
                  (format == VF_STRING || format == VF_BOTH) ? svalue : KXString());
    return ES_ERROR;
}

Exec_stat KXExecPoint::setitemdel(uint16_t l, uint16_t p)
{
    return setdel(itemdel, l, p);
}

Exec_stat KXExecPoint::setcolumndel(uint16_t l, uint16_t p)
{
    return setdel(columndel, l, p);
}

Exec_stat KXExecPoint::setlinedel(uint16_t l, uint16_t p)
{
    return setdel(linedel, l, p);
}

Exec_stat KXExecPoint::setrowdel(uint16_t l, uint16_t p)
{
    return setdel(rowdel, l, p);
}

void KXExecPoint::setnumberformat()
{
    KX_EP_CHECK(this);
    KXString text;
    if (format != VF_ARRAY && format != VF_UNDEFINED && tos() == ES_NORMAL)
        text = svalue;
    KXU_setnumberformat(text, nfwidth, nftrailing, nfforce);
}

Exec_stat KXExecPoint::lower()
{
    KX_EP_CHECK(this);
    tos();
    uint32_t l = svalue.length;
    const unsigned char *s = (const unsigned char *)svalue.sptr;
    // The source may lie in the buffer at or after its start: a forward pass is safe, and
    // getbuffer keeps the buffer when it already holds the text.
    unsigned char *d = (unsigned char *)(within(svalue.sptr, buffer, buffersize) ? buffer : getbuffer(l));
    if (d == nullptr && l != 0)
        return ES_ERROR;
    for (uint32_t i = 0; i < l; i++)
        d[i] = KXlowercasingtable[s[i]];
    svalue.set(buffer, l);
    format = VF_STRING;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::upper()
{
    KX_EP_CHECK(this);
    tos();
    uint32_t l = svalue.length;
    const unsigned char *s = (const unsigned char *)svalue.sptr;
    unsigned char *d = (unsigned char *)(within(svalue.sptr, buffer, buffersize) ? buffer : getbuffer(l));
    if (d == nullptr && l != 0)
        return ES_ERROR;
    for (uint32_t i = 0; i < l; i++)
        d[i] = KXuppercasingtable[s[i]];
    svalue.set(buffer, l);
    format = VF_STRING;
    return ES_NORMAL;
}

void KXExecPoint::substring(uint32_t start, uint32_t end)
{
    KX_EP_CHECK(this);
    tos();
    if (end > svalue.length)
        end = svalue.length;
    if (start > end)
        start = end;
    svalue.set(svalue.sptr + start, end - start);
    format = VF_STRING;
}

void KXExecPoint::tail(uint32_t n)
{
    KX_EP_CHECK(this);
    tos();
    if (n > svalue.length)
        n = svalue.length;
    svalue.set(svalue.sptr + n, svalue.length - n);
    format = VF_STRING;
}

bool KXExecPoint::growfor(uint64_t newlength)
{
    uint32_t l = svalue.length;
    if (buffersize < newlength) {
        // Lengths are computed in 64 bits by the callers, so a sum past the limit is seen here
        // instead of wrapping to a small buffer.
        char *b = newlength <= KX_MAX_TEXT_LENGTH ? allocate(roundup((uint32_t)newlength)) : nullptr;
        if (b == nullptr) {
            nomemory();
            return false;
        }
        uint32_t size = roundup((uint32_t)newlength);
        if (l)
            memcpy(b, svalue.sptr, l);
        freebuffer();
        buffer = b;
        buffersize = size;
    } else if (svalue.sptr != buffer && l) {
        memmove(buffer, svalue.sptr, l);
    }
    svalue.set(buffer, l);
    return true;
}

Exec_stat KXExecPoint::concat(const KXString &s, Exec_concat ec, bool first)
{
    KX_EP_CHECK(this);
    if (format == VF_NUMBER)
        ntos();
    else if (format != VF_STRING && format != VF_BOTH)
        svalue.set(buffer, 0); // an array or no value is taken as empty text
    // Text appended from the own buffer would move under our feet: copy it aside first.
    char *aside = nullptr;
    KXString text = s;
    uint32_t l = svalue.length;
    uint64_t newlength = (uint64_t)l + text.length + (ec != EC_NONE && !first ? 1 : 0);
    if (newlength > KX_MAX_TEXT_LENGTH) {
        nomemory();
        return ES_ERROR;
    }
    if (text.length && within(text.sptr, buffer, buffersize)) {
        aside = allocate(text.length);
        if (aside == nullptr) {
            nomemory();
            return ES_ERROR;
        }
        memcpy(aside, text.sptr, text.length);
        text.sptr = aside;
    }
    if (!growfor(newlength)) {
        delete[] aside;
        return ES_ERROR;
    }
    char *p = buffer + l;
    if (!first) {
        switch (ec) {
        case EC_SPACE:
            *p++ = ' ';
            break;
        case EC_COMMA:
            *p++ = ',';
            break;
        case EC_NULL:
            *p++ = '\0';
            break;
        case EC_RETURN:
            *p++ = '\n';
            break;
        default:
            break;
        }
    }
    if (text.length == 1)
        *p++ = text.sptr[0];
    else if (text.length)
        memcpy(p, text.sptr, text.length), p += text.length;
    delete[] aside;
    svalue.set(buffer, (uint32_t)(p - buffer));
    format = VF_STRING;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::concat(int32_t n, Exec_concat ec, bool first)
{
    char tmp[16];
    char *e = std::to_chars(tmp, tmp + sizeof(tmp), n).ptr;
    return concat(KXString(tmp, (uint32_t)(e - tmp)), ec, first);
}

Exec_stat KXExecPoint::concat(uint32_t n, Exec_concat ec, bool first)
{
    char tmp[16];
    char *e = std::to_chars(tmp, tmp + sizeof(tmp), n).ptr;
    return concat(KXString(tmp, (uint32_t)(e - tmp)), ec, first);
}

Exec_stat KXExecPoint::insert(const KXString &s, uint32_t start, uint32_t end)
{
    KX_EP_CHECK(this);
    tos();
    uint32_t l = svalue.length;
    if (end > l)
        end = l;
    if (start > end)
        start = end;
    uint64_t grown = (uint64_t)l + s.length - (end - start);
    if (grown > KX_MAX_TEXT_LENGTH) {
        nomemory();
        return ES_ERROR;
    }
    uint32_t newlength = (uint32_t)grown;
    bool fits = buffer != nullptr && buffersize >= newlength;
    bool textinbuffer =
        buffer != nullptr && s.length && s.sptr < buffer + buffersize && s.sptr + s.length > buffer;
    bool inplace = fits;
    if (inplace) {
        // Neither part may lie in the part of the buffer being written.
        const char *limit = buffer + newlength;
        if (l && svalue.sptr < limit && svalue.sptr + l > buffer)
            inplace = false;
        if (s.length && s.sptr < limit && s.sptr + s.length > buffer)
            inplace = false;
    }
    if (inplace) {
        movebytes(buffer, svalue.sptr, start);
        movebytes(buffer + start, s.sptr, s.length);
        movebytes(buffer + start + s.length, svalue.sptr + end, l - end);
    } else if (fits && !textinbuffer && (l == 0 || within(svalue.sptr, buffer, buffersize))) {
        // The value already lies in the buffer (a chunk put into a long text): it is rearranged
        // where it is rather than copied to a second buffer of the same size.
        movebytes(buffer, svalue.sptr, l);
        movebytes(buffer + start + s.length, buffer + end, l - end);
        movebytes(buffer + start, s.sptr, s.length);
    } else {
        uint32_t size = roundup(newlength);
        if (size < buffersize)
            size = buffersize;
        char *b = allocate(size);
        if (b == nullptr) {
            nomemory();
            return ES_ERROR;
        }
        movebytes(b, svalue.sptr, start);
        movebytes(b + start, s.sptr, s.length);
        movebytes(b + start + s.length, svalue.sptr + end, l - end);
        freebuffer();
        buffer = b;
        buffersize = size;
    }
    svalue.set(buffer, newlength);
    format = VF_STRING;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::fill(uint32_t pos, char c, uint32_t n)
{
    KX_EP_CHECK(this);
    tos();
    uint32_t l = svalue.length;
    if (pos > l)
        pos = l;
    if (!growfor((uint64_t)l + n))
        return ES_ERROR;
    if (n) {
        movebytes(buffer + pos + n, buffer + pos, l - pos);
        memset(buffer + pos, c, n);
    }
    svalue.set(buffer, l + n);
    format = VF_STRING;
    return ES_NORMAL;
}

char *KXExecPoint::pad(char c, uint32_t n)
{
    KX_EP_CHECK(this);
    tos();
    if (format != VF_STRING && format != VF_BOTH)
        svalue.set(buffer, 0);
    uint32_t l = svalue.length;
    if (!growfor((uint64_t)l + n))
        return nullptr;
    if (n)
        memset(buffer + l, c, n);
    svalue.set(buffer, l + n);
    format = VF_STRING;
    return buffer + l;
}

char *KXExecPoint::getcstring()
{
    Value_format oldformat = format == VF_NUMBER ? VF_BOTH : format;
    if (pad('\0', 1) == nullptr)
        return nullptr;
    svalue.length--;
    // The text is unchanged: a value that was both stays both.
    if (oldformat == VF_BOTH)
        format = VF_BOTH;
    return buffer;
}

Exec_stat KXExecPoint::texttobinary()
{
    if (grabsvalue() != ES_NORMAL)
        return ES_ERROR;
    char *s = buffer;
    uint32_t l = svalue.length;
    // Bytes before the first CR or NUL stay where they are: skip them at memchr's speed (an
    // empty value may have no buffer at all).
    uint32_t j = l;
    if (l != 0) {
        const void *cr = memchr(s, '\r', l);
        const void *nul = memchr(s, '\0', cr != nullptr ? size_t((const char *)cr - s) : l);
        const char *first = nul != nullptr ? (const char *)nul : cr != nullptr ? (const char *)cr : s + l;
        j = uint32_t(first - s);
    }
    for (uint32_t i = j; i < l; i++) {
        char c = s[i];
        if (c == '\r') {
            if (i + 1 < l && s[i + 1] == '\n')
                continue;
            c = '\n';
        } else if (c == '\0') {
            c = ' ';
        }
        s[j++] = c;
    }
    svalue.set(buffer, j);
    format = VF_STRING;
    return ES_NORMAL;
}

Exec_stat KXExecPoint::binarytotext()
{
    if (grabsvalue() != ES_NORMAL)
        return ES_ERROR;
    uint32_t l = svalue.length;
    for (uint32_t i = 0; i < l; i++)
        if (buffer[i] == '\n')
            buffer[i] = '\r';
    svalue.set(buffer, l);
    format = VF_STRING;
    return ES_NORMAL;
}
