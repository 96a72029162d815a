// Number and text conversion. Reading and printing go through std::from_chars/std::to_chars
// (or the "C" locale where the fallback needs the C library), so a decimal-comma locale changes
// no result.

#include "numconv.h"

#include "execpoint.h"
#include "util.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <new>

namespace
{

// The white-space class: space, tab, line feed, vertical tab, form feed, return.
inline bool kxspace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool kxdigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

inline bool kxxdigit(unsigned char c)
{
    return kxdigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

inline void skipspace(const char *&sptr, uint32_t &l)
{
    while (l && kxspace((unsigned char)*sptr)) {
        sptr++;
        l--;
    }
}

// The C library's reader under the "C" locale: only for the rare texts std::from_chars reports
// out of range (overflow to infinity, underflow to zero), whose results must match strtod's.
double cstrtod(const char *p, const char *e, const char *&end)
{
    static locale_t clocale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    // The whole text is read, however long: a cut copy would end a long number early and
    // leave its last digits behind as text.
    char local[KX_R8L];
    size_t n = (size_t)(e - p);
    char *tmp = n < KX_R8L ? local : new (std::nothrow) char[n + 1];
    if (tmp == nullptr) {
        end = p;
        return 0.0;
    }
    memcpy(tmp, p, n);
    tmp[n] = '\0';
    char *tend;
    double d = clocale ? strtod_l(tmp, &tend, clocale) : strtod(tmp, &tend);
    end = p + (tend - tmp);
    if (tmp != local)
        delete[] tmp;
    return d;
}

// Reads a real in the forms of strtod (decimal with point and exponent, hexadecimal with "0x",
// inf, infinity, nan) at p (white space already skipped), after the checks on the second and
// third characters. Gives the end of the number; false when nothing was read.
bool readreal(const char *p, const char *e, double &d, const char *&end)
{
    size_t n = (size_t)(e - p);
    if (n == 0)
        return false;
    if (n >= 2) {
        unsigned char c1 = (unsigned char)p[1];
        if (c1 == 'x' || c1 == 'X') {
            if (n <= 2 || !kxxdigit((unsigned char)p[2]))
                return false;
        } else if (c1 == '+' || c1 == '-') {
            return false;
        }
    }
    const char *q = p;
    bool negative = false;
    if (*q == '+' || *q == '-') {
        negative = *q == '-';
        q++;
    }
    if (q == e)
        return false;
    std::from_chars_result r;
    double v = 0.0;
    if (*q == '0' && q + 1 < e && (q[1] == 'x' || q[1] == 'X')) {
        const char *h = q + 2;
        bool hashex = h < e && (kxxdigit((unsigned char)*h) ||
                                (*h == '.' && h + 1 < e && kxxdigit((unsigned char)h[1])));
        if (!hashex) {
            // Only the "0" is a number.
            d = negative ? -0.0 : 0.0;
            end = q + 1;
            return true;
        }
        r = std::from_chars(h, e, v, std::chars_format::hex);
    } else {
        r = std::from_chars(q, e, v, std::chars_format::general);
    }
    if (r.ec == std::errc::invalid_argument)
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        v = cstrtod(q, e, end);
        if (end == q)
            return false;
    } else {
        end = r.ptr;
    }
    d = negative ? -v : v;
    return true;
}

} // namespace

int32_t KXU_strtol(const char *&sptr, uint32_t &l, char c, bool &done, bool reals, bool octals)
{
    done = false;
    skipspace(sptr, l);
    if (!l)
        return 0;
    bool negative = false;
    if (*sptr == '-' || *sptr == '+') {
        negative = *sptr == '-';
        sptr++;
        l--;
        if (!l)
            return 0;
    }
    uint32_t base = 10;
    if (*sptr == '0' && l >= 3 && (sptr[1] == 'x' || sptr[1] == 'X')) {
        base = 16;
        sptr += 2;
        l -= 2;
    } else if (*sptr == '0' && octals) {
        base = 8;
        sptr++;
        l--;
    }
    const uint32_t startlength = l;
    uint32_t value = 0;
    while (l) {
        unsigned char ch = (unsigned char)*sptr;
        if (kxdigit(ch)) {
            uint32_t digit = ch - '0';
            // Bases 8 and 10 stay within the positive 32-bit range; base 16 wraps.
            if (base != 16 && value > (2147483647u - digit) / base)
                return 0;
            value = value * base + digit;
            sptr++;
            l--;
        } else if (kxspace(ch)) {
            skipspace(sptr, l);
            if (l && c && *sptr == c) {
                sptr++;
                l--;
            }
            break;
        } else if (c && ch == (unsigned char)c) {
            sptr++;
            l--;
            break;
        } else if (ch == '.') {
            if (startlength < 2)
                return 0;
            sptr++;
            l--;
            if (reals) {
                while (l && kxdigit((unsigned char)*sptr)) {
                    sptr++;
                    l--;
                }
            } else {
                while (l && *sptr == '0') {
                    sptr++;
                    l--;
                }
            }
            if (l) {
                if ((c && *sptr == c) || kxspace((unsigned char)*sptr)) {
                    sptr++;
                    l--;
                } else {
                    return 0;
                }
            }
            break;
        } else if (base == 16 && (ch | 0x20) >= 'a' && (ch | 0x20) <= 'f') {
            value = value * 16 + ((ch | 0x20) - 'a' + 10);
            sptr++;
            l--;
        } else {
            return 0;
        }
    }
    int32_t result = (int32_t)(negative ? 0u - value : value);
    skipspace(sptr, l);
    done = true;
    return result;
}

double KXU_strtor8(const char *&sptr, uint32_t &l, char c, bool &done, bool octals)
{
    const char *s = sptr;
    uint32_t len = l;
    int32_t i = KXU_strtol(s, len, c, done, false, octals);
    if (done) {
        sptr = s;
        l = len;
        return i;
    }
    skipspace(sptr, l);
    double d;
    const char *end;
    if (!readreal(sptr, sptr + l, d, end))
        return 0.0;
    l -= (uint32_t)(end - sptr);
    sptr = end;
    skipspace(sptr, l);
    if (l && c && *sptr == c) {
        sptr++;
        l--;
    }
    done = true;
    return d;
}

bool KXU_stor8(const KXString &s, double &d, bool octals)
{
    const char *sptr = s.sptr;
    uint32_t l = s.length;
    bool done;
    int32_t i = KXU_strtol(sptr, l, '\0', done, false, octals);
    if (done) {
        d = i;
        return l == 0;
    }
    // Not an integer: the whole text must be one real (the text is read whole, however long).
    sptr = s.sptr;
    l = s.length;
    skipspace(sptr, l);
    if (!l)
        return false;
    const char *end;
    double v;
    if (!readreal(sptr, sptr + l, v, end))
        return false;
    l -= (uint32_t)(end - sptr);
    sptr = end;
    skipspace(sptr, l);
    if (l)
        return false;
    d = v;
    return true;
}

bool KXU_stoi4(const KXString &s, int32_t &d)
{
    const char *sptr = s.sptr;
    uint32_t l = s.length;
    bool done;
    int32_t i = KXU_strtol(sptr, l, '\0', done);
    if (!done || l != 0)
        return false;
    d = i;
    return true;
}

bool KXU_stoui4(const KXString &s, uint32_t &d)
{
    const char *sptr = s.sptr;
    uint32_t l = s.length;
    // Up to ten decimal digits alone (an object number, an id) read without the general scan,
    // which stops at the signed range: every unsigned 32-bit value reads, as an object's id
    // from a stack file may be that large.
    if (l != 0 && l <= 10) {
        uint64_t v = 0;
        uint32_t i = 0;
        while (i < l && (unsigned char)(sptr[i] - '0') <= 9)
            v = v * 10 + uint64_t(sptr[i++] - '0');
        if (i == l && v <= UINT32_MAX) {
            d = uint32_t(v);
            return true;
        }
    }
    bool done;
    int32_t i = KXU_strtol(sptr, l, '\0', done);
    if (!done || l != 0)
        return false;
    d = (uint32_t)i;
    return true;
}

bool KXU_stoi2(const KXString &s, int16_t &d)
{
    const char *sptr = s.sptr;
    uint32_t l = s.length;
    bool done;
    int32_t i = KXU_strtol(sptr, l, '\0', done, true);
    if (!done || l != 0)
        return false;
    d = (int16_t)(uint16_t)(uint32_t)i;
    return true;
}

bool KXU_stoui2(const KXString &s, uint16_t &d)
{
    const char *sptr = s.sptr;
    uint32_t l = s.length;
    bool done;
    int32_t i = KXU_strtol(sptr, l, '\0', done, true);
    if (!done || l != 0)
        return false;
    d = (uint16_t)(uint32_t)i;
    return true;
}

namespace
{

// A coordinate of a point or rectangle held to the 16-bit range: 40000 reads as 32767, never
// wrapping round to a negative place.
inline int16_t coordinate(int32_t v)
{
    return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace

bool KXU_stoi2x2(const KXString &s, int16_t &d1, int16_t &d2)
{
    const char *sptr = s.sptr;
    uint32_t l = s.length;
    bool done;
    int32_t i1 = KXU_strtol(sptr, l, ',', done, true);
    if (!done || !l)
        return false;
    int32_t i2 = KXU_strtol(sptr, l, '\0', done, true);
    if (!done || l)
        return false;
    d1 = coordinate(i1);
    d2 = coordinate(i2);
    return true;
}

bool KXU_stoi2x4(const KXString &s, int16_t &d1, int16_t &d2, int16_t &d3, int16_t &d4)
{
    const char *sptr = s.sptr;
    uint32_t l = s.length;
    bool done;
    int32_t v[4];
    for (int k = 0; k < 3; k++) {
        v[k] = KXU_strtol(sptr, l, ',', done, true);
        if (!done || !l)
            return false;
    }
    v[3] = KXU_strtol(sptr, l, '\0', done, true);
    if (!done || l)
        return false;
    d1 = coordinate(v[0]);
    d2 = coordinate(v[1]);
    d3 = coordinate(v[2]);
    d4 = coordinate(v[3]);
    return true;
}

namespace
{

// A value within the printing tolerance below zero prints as 0.
inline double printed(double n)
{
    return n < 0.0 && n >= -KX_R8EPSILON ? 0.0 : n;
}

// A whole number (counters, sums) below 2^53 is written digit by digit: the same text as the
// fixed notation once its zeros after the point are stripped, the padding included, unless
// digits after the point are forced. Negative zero takes the general way.
inline bool printedwhole(double n, uint16_t force)
{
    return force == 0 && std::fabs(n) < 9007199254740992.0 && (double)(int64_t)n == n &&
           !(n == 0.0 && std::signbit(n));
}

} // namespace

uint32_t KXU_r8tosneed(double n, uint16_t fw, uint16_t trailing, uint16_t force)
{
    // A whole number: sign and 16 digits, or the padding, and the NUL.
    if (printedwhole(printed(n), force))
        return (fw > 17 ? (uint32_t)fw : 17u) + 1;
    // The widest text: sign, 309 integer digits, point, the trailing digits, padding, NUL.
    uint32_t need = 1 + 309 + 1 + trailing + 1;
    return need < (uint32_t)fw + 1 ? (uint32_t)fw + 1 : need;
}

uint32_t KXU_r8towrite(char *sptr, uint32_t s, double n, uint16_t fw, uint16_t trailing, uint16_t force)
{
    n = printed(n);
    if (printedwhole(n, force)) {
        static const char pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        static const uint64_t powers[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000};
        bool negative = n < 0.0;
        uint64_t u = (uint64_t)(negative ? -n : n);
        // The digit count from the bit length (times log10(2), about 1233 / 4096, which is one
        // short at most); u is below 2^53, so the estimate is 15 at most.
        uint32_t ndigits = 1;
        if (u >= 10) {
            uint32_t estimate = (uint32_t)(64 - __builtin_clzll(u)) * 1233 >> 12;
            ndigits = estimate + (u >= powers[estimate] ? 1 : 0);
        }
        uint32_t fixedlen = (negative ? 1u : 0u) + ndigits + (trailing != 0 ? trailing + 1u : 0u);
        uint32_t padn = fw > fixedlen ? fw - fixedlen : 0;
        char *q = sptr;
        if (negative)
            *q++ = '-';
        if (padn != 0)
            memset(q, '0', padn);
        q += padn + ndigits;
        *q = '\0';
        // The digits from the right, two at a time.
        char *d = q;
        while (u >= 10) {
            const char *pair = pairs + 2 * (u % 100);
            u /= 100;
            d -= 2;
            d[0] = pair[0];
            d[1] = pair[1];
        }
        if (d != q - ndigits)
            *--d = char('0' + u);
        return (uint32_t)(q - sptr);
    }

    // Fixed notation with `trailing` digits after the point, as "%0*.*f".
    char *p = sptr;
    std::to_chars_result r = std::to_chars(p, p + s - 1, n, std::chars_format::fixed, (int)trailing);
    uint32_t len = (uint32_t)(r.ptr - p);
    if (len < fw) {
        uint32_t padn = fw - len;
        if (std::isfinite(n)) {
            // Zeros between the sign and the digits.
            uint32_t signlen = p[0] == '-' ? 1 : 0;
            memmove(p + signlen + padn, p + signlen, len - signlen);
            memset(p + signlen, '0', padn);
        } else {
            // Infinities and NaNs are padded with blanks.
            memmove(p + padn, p, len);
            memset(p, ' ', padn);
        }
        len = fw;
    }
    p[len] = '\0';
    if (trailing)
        KXU_strip(p, trailing, force);
    len = (uint32_t)strlen(p);
    // No negative zero: a "-" followed only by zeros and points (up to an "e") goes.
    if (p[0] == '-') {
        const char *t = p + 1;
        while (*t == '0' || *t == '.')
            t++;
        if (*t == '\0' || *t == 'e') {
            memmove(p, p + 1, len);
            len--;
        }
    }
    return len;
}

uint32_t KXU_r8tos(char *&sptr, uint32_t &s, double n, uint16_t fw, uint16_t trailing, uint16_t force)
{
    uint32_t need = KXU_r8tosneed(n, fw, trailing, force);
    if (sptr == nullptr || s < KX_R8L || s < need) {
        uint32_t size = need <= KX_R8L ? KX_R8L : ((need + 256) & ~255u);
        delete[] sptr;
        sptr = new char[size];
        s = size;
    }
    return KXU_r8towrite(sptr, s, n, fw, trailing, force);
}

void KXU_strip(char *sptr, uint16_t trailing, uint16_t force)
{
    if (trailing == 0)
        return;
    char *point = strchr(sptr, '.');
    if (point == nullptr)
        return;
    char *e = point + strlen(point);
    char *keep = point + 1 + force;
    bool removed = false;
    while (e > keep && e[-1] == '0') {
        e--;
        removed = true;
    }
    if (removed && e == point + 1)
        e = point;
    *e = '\0';
}

void KXU_setnumberformat(const KXString &s, uint16_t &fw, uint16_t &trailing, uint16_t &force)
{
    uint32_t length = s.length;
    if (length && s.sptr[length - 1] == '.')
        length--;
    fw = (uint16_t)(length > 65535 ? 65535 : length);
    trailing = force = 0;
    const char *point = s.length ? (const char *)memchr(s.sptr, '.', s.length) : nullptr;
    if (point == nullptr)
        return;
    const char *p = point + 1;
    const char *e = s.sptr + s.length;
    uint32_t f = 0;
    while (p < e && *p != '#') {
        p++;
        f++;
    }
    uint32_t t = f;
    while (p < e && *p == '#') {
        p++;
        t++;
    }
    force = (uint16_t)(f > 65535 ? 65535 : f);
    trailing = (uint16_t)(t > 65535 ? 65535 : t);
}

void KXU_getnumberformat(KXExecPoint &ep, uint16_t fw, uint16_t trailing, uint16_t force)
{
    uint32_t zeros;
    if (trailing > 0)
        zeros = fw > trailing ? (uint32_t)fw - trailing - 1 : 0;
    else
        zeros = fw;
    uint32_t forced = force < trailing ? force : trailing;
    uint32_t length = zeros + (trailing > 0 ? 1u + trailing : 0u);
    char *b = ep.getbuffer(length);
    if (zeros)
        memset(b, '0', zeros);
    if (trailing > 0) {
        b[zeros] = '.';
        memset(b + zeros + 1, '0', forced);
        memset(b + zeros + 1 + forced, '#', trailing - forced);
    }
    ep.setsvalue(KXString(b, length));
}

bool KXU_stob(const KXString &s, bool &b)
{
    static const char truestring[] = "true";
    static const char falsestring[] = "false";
    const char *word;
    if (s.length == 4)
        word = truestring;
    else if (s.length == 5)
        word = falsestring;
    else
        return false;
    for (uint32_t i = 0; i < s.length; i++)
        if (KXlowercasingtable[(unsigned char)s.sptr[i]] != (unsigned char)word[i])
            return false;
    b = s.length == 4;
    return true;
}

bool KXU_matchflags(const KXString &s, uint32_t &flags, uint32_t mask, bool &changed)
{
    bool b;
    if (!KXU_stob(s, b))
        return false;
    if (b) {
        changed = (flags & mask) == 0;
        flags |= mask;
    } else {
        changed = (flags & mask) != 0;
        flags &= ~mask;
    }
    return true;
}

double KXU_fwrap(double x, double n)
{
    double m = n > 0.0 ? n : -n;
    if (x >= 0.0)
        return 1.0 + fmod(x - 1.0, m);
    return -(fmod(-1.0 - x, m) + 1.0);
}

void KXU_dofunc(int func, uint32_t &nparams, double &n, double tn, double oldn, KXSortnode *titems)
{
    switch (func) {
    case 0: // count
        nparams++;
        break;
    case 9: // average
        n += tn;
        nparams++;
        break;
    case 111: // max
        if (nparams++ == 0 || tn > n)
            n = tn;
        break;
    case 115: // median: the caller sorts the nodes
        if (titems)
            titems[nparams].nvalue = tn;
        nparams++;
        break;
    case 120: // min
        if (nparams++ == 0 || tn < n)
            n = tn;
        break;
    case 194: // stdDev
        n += (tn - oldn) * (tn - oldn);
        nparams++;
        break;
    case 196: // sum
        n += tn;
        break;
    default:
        break;
    }
}

double KXU_i4tor8(int32_t in)
{
    return (double)in / 65535.0;
}

int32_t KXU_r8toi4(double in)
{
    double v = in * 65535.0;
    // Out of range (or NaN) gives what the processor's truncating conversion gives.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return (int32_t)v;
}

double KXU_stoIEEE(const char *bytes)
{
    const unsigned char *b = (const unsigned char *)bytes;
    bool negative = (b[0] & 0x80) != 0;
    int32_t e = ((b[0] & 0x7F) << 8) | b[1];
    uint32_t h = ((uint32_t)b[2] << 24) | ((uint32_t)b[3] << 16) | ((uint32_t)b[4] << 8) | b[5];
    uint32_t lo = ((uint32_t)b[6] << 24) | ((uint32_t)b[7] << 16) | ((uint32_t)b[8] << 8) | b[9];
    if (e == 0 && h == 0 && lo == 0)
        return 0.0;
    if (e == 32767)
        return std::numeric_limits<double>::infinity();
    double f = ldexp((double)h, e - 16414) + ldexp((double)lo, e - 16446);
    return negative ? -f : f;
}
