// binaryEncode and binaryDecode.

#include "binaryfuncs.h"

#include "bytebuffer.h"
#include "error.h"
#include "execpoint.h"
#include "parameter.h"
#include "variable.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

// Template counts saturate here: far beyond the longest text, so that a huge count fails as
// such instead of wrapping.
static const int64_t KX_MAX_COUNT = (int64_t)1 << 40;

// Both functions walk their template with this, one item per call, until the letter comes back as
// NUL. "a12C*" gives a with 12, then C with -1, then NUL. Letters are not checked here: each
// caller rejects the ones it does not know.
void KXU_gettemplate(const char *&cursor, char &letter, int64_t &count)
{
    letter = *cursor;
    count = 1;
    if (letter == '\0')
        return;
    cursor++;
    if (*cursor == '*') {
        count = -1;
        cursor++;
    } else if (*cursor >= '0' && *cursor <= '9') {
        int64_t n = 0;
        while (*cursor >= '0' && *cursor <= '9') {
            // Once n reaches the limit it stops growing, so it stays below about ten times the
            // limit and cannot overflow 64 bits. The remaining digits are still consumed, or the
            // next call would take one of them for a letter.
            if (n < KX_MAX_COUNT)
                n = n * 10 + (*cursor - '0');
            cursor++;
        }
        count = n > KX_MAX_COUNT ? KX_MAX_COUNT : n;
    }
}

namespace
{

// A copy of a text, NUL-terminated, that later evaluations cannot change.
class TextCopy
{
  public:
    TextCopy() = default;
    TextCopy(const TextCopy &) = delete;
    TextCopy &operator=(const TextCopy &) = delete;
    ~TextCopy() { delete[] bytes; }

    bool copy(const KXString &s)
    {
        // The extra byte holds the terminator that ends the template walk, and it makes the
        // allocation non-empty even for an empty text. Earlier bytes are not freed here, so call
        // this once per object.
        bytes = new (std::nothrow) char[(size_t)s.length + 1];
        if (bytes == nullptr)
            return false;
        if (s.length != 0)
            memcpy(bytes, s.sptr, s.length);
        bytes[s.length] = '\0';
        length = s.length;
        return true;
    }
    const char *text() const { return bytes; }
    uint32_t size() const { return length; }

  private:
    char *bytes = nullptr;
    uint32_t length = 0;
};

// Half away from zero, then the low 32 bits (two's complement).
uint32_t signedbits(double d)
{
    // Converting a double outside the range of uint32_t is undefined, so the value is first
    // reduced to within 2^32 of zero. For -1 the result is 4294967295, whose low byte is 255. An
    // infinity or NaN makes fmod answer NaN, which becomes 0.
    double r = std::fmod(std::round(d), 4294967296.0);
    if (std::isnan(r))
        return 0;
    if (r < 0)
        r += 4294967296.0;
    return (uint32_t)r;
}

// Negative values 0, half up, at most 4294967295.
uint32_t unsignedbits(double d)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(d > 0))
        return 0;
    double r = std::floor(d + 0.5);
    // The limit is tested before the cast, which would be undefined above it. Clamping happens at
    // 32 bits only and the narrower letters then keep the low bits: for C, 300 becomes 44 while
    // 5000000000 becomes 255.
    return r >= 4294967295.0 ? 4294967295u : (uint32_t)r;
}

// Single precision, out of its range as infinity.
float tofloat(double d)
{
    // Narrowing a double that float cannot represent is undefined, hence the tests ahead of the
    // cast. NaN fails both and goes through the cast.
    if (d > FLT_MAX)
        return HUGE_VALF;
    if (d < -FLT_MAX)
        return -HUGE_VALF;
    return (float)d;
}

// Bytes per value of a number letter, 0 for other letters.
uint32_t numberwidth(char letter)
{
    // Encoding and decoding both use this width to step through the bytes, and both take 0 to mean
    // an unknown letter. A letter added here needs a case in encodenumber and decodenumber too.
    switch (letter) {
    case 'c':
    case 'C':
        return 1;
    case 's':
    case 'S':
    case 'n':
    case 'm':
        return 2;
    case 'i':
    case 'I':
    case 'N':
    case 'M':
    case 'f':
        return 4;
    case 'd':
        return 8;
    default:
        return 0;
    }
}

// The bytes of one number in the letter's order and width.
void encodenumber(char letter, double d, uint8_t out[8])
{
    // The letters s, S, i, I, f and d are copied in the machine's own byte order; n, m, N and M
    // are written high byte first on every machine. For n, 258 gives the bytes 1 and 2.
    switch (letter) {
    case 'c':
        out[0] = (uint8_t)signedbits(d);
        break;
    case 'C':
        out[0] = (uint8_t)unsignedbits(d);
        break;
    case 's': {
        uint16_t v = (uint16_t)signedbits(d);
        memcpy(out, &v, 2);
        break;
    }
    case 'S': {
        uint16_t v = (uint16_t)unsignedbits(d);
        memcpy(out, &v, 2);
        break;
    }
    case 'n':
    case 'm': {
        uint16_t v = (uint16_t)(letter == 'n' ? signedbits(d) : unsignedbits(d));
        out[0] = (uint8_t)(v >> 8);
        out[1] = (uint8_t)v;
        break;
    }
    case 'i':
    case 'I': {
        uint32_t v = letter == 'i' ? signedbits(d) : unsignedbits(d);
        memcpy(out, &v, 4);
        break;
    }
    case 'N':
    case 'M': {
        uint32_t v = letter == 'N' ? signedbits(d) : unsignedbits(d);
        out[0] = (uint8_t)(v >> 24);
        out[1] = (uint8_t)(v >> 16);
        out[2] = (uint8_t)(v >> 8);
        out[3] = (uint8_t)v;
        break;
    }
    case 'f': {
        float f = tofloat(d);
        memcpy(out, &f, 4);
        break;
    }
    case 'd':
        memcpy(out, &d, 8);
        break;
    }
}

// The number stored at p by the letter.
double decodenumber(char letter, const uint8_t *p)
{
    // The data may start at any offset, so wider values are copied out with memcpy or put together
    // from bytes rather than read through a cast pointer, which could be misaligned.
    switch (letter) {
    case 'c':
        return (int8_t)p[0];
    case 'C':
        return p[0];
    case 's': {
        int16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    case 'S': {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    case 'n':
        // The cast to int16_t brings the sign back: the bytes FF FE give -2 here and 65534 for m.
        return (int16_t)(uint16_t)(p[0] << 8 | p[1]);
    case 'm':
        return (uint16_t)(p[0] << 8 | p[1]);
    case 'i': {
        int32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    case 'I': {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    case 'N':
    case 'M': {
        uint32_t v = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
        return letter == 'N' ? (double)(int32_t)v : (double)v;
    }
    case 'f': {
        float f;
        memcpy(&f, p, 4);
        return f;
    }
    case 'd': {
        double d;
        memcpy(&d, p, 8);
        return d;
    }
    }
    return 0;
}

// Takes digits of either case; -1 marks any other character, which lets the encoder check the text
// before it writes a byte of the item.
int hexvalue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Stores the value into the container and tells the variable it changed; false (with the
// out-of-memory error) when the text cannot be stored.
bool storetext(KXExecPoint &ep, KXVariable *var, KXVariableValue *val, const char *p, uint32_t n)
{
    if (!val->assign_string(KXString(p, n))) {
        KXExecPoint::nomemory();
        return false;
    }
    var->synchronize(ep, true);
    return true;
}

void storenumber(KXExecPoint &ep, KXVariable *var, KXVariableValue *val, double d)
{
    val->assign_real(d);
    var->synchronize(ep, true);
}

// Serves a number variable for which too few bytes are left and the variables the walk never
// reached. Neither adds to the count that binaryDecode returns.
void storeempty(KXExecPoint &ep, KXVariable *var, KXVariableValue *val)
{
    val->assign_empty();
    var->synchronize(ep, true);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// binaryEncode

KXBinaryEncode::~KXBinaryEncode()
{
    KXParameter::deletelist(params);
}

Parse_stat KXBinaryEncode::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    // At least one parameter is required because eval uses the first without a null test. Whether
    // there are enough values depends on the template, so that is checked during evaluation.
    if (getparams(sp, &params) != PS_NORMAL || params == nullptr)
        return KXE_parseerror(PE_BINARYENCODE_BADPARAM, sp);
    return PS_NORMAL;
}

// Walks the template and the value list side by side, appending each item's bytes to one buffer
// that becomes the result at the end. An error on the way returns early, and the buffer's
// destructor frees what was built.
Exec_stat KXBinaryEncode::eval(KXExecPoint &ep)
{
    KXParameter *param = params;
    TextCopy format;
    if (param->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_BINARYENCODE_BADSOURCE, line, column);
    if (!format.copy(ep.textvalue())) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    param = param->next;

    // Values are evaluated into a second exec point, which frees what it acquired on every exit.
    KXExecPoint value(ep);
    KXByteBuffer out;
    const char *cursor = format.text();
    for (;;) {
        char letter;
        int64_t count;
        KXU_gettemplate(cursor, letter, count);
        if (letter == '\0')
            break;
        // A zero count writes nothing but still uses up its place in the value list; that value is
        // not evaluated.
        if (count == 0) {
            if (param != nullptr)
                param = param->next;
            continue;
        }
        // Every item with a non-zero count takes a value, even x, which writes only NULs. Number
        // items with a repeat count take their further values in the loop below.
        if (param == nullptr || param->eval(value) != ES_NORMAL)
            return KXE_execerror(EE_BINARYENCODE_BADPARAM, line, column);
        param = param->next;

        KXString text = value.textvalue();
        uint32_t length = text.length;
        bool grown = true;
        switch (letter) {
        case 'a':
        case 'A': {
            uint64_t n = count < 0 ? length : (uint64_t)count;
            // A short text is padded and a long one cut: "a5" with "abc" adds two NULs, "a2" keeps
            // "ab". Room for all n bytes is reserved first, so an oversized count fails before
            // anything is appended.
            if (length < n) {
                grown = out.reserve(n) && out.append(text.sptr, length) &&
                        out.fill(letter == 'a' ? '\0' : ' ', n - length);
            } else {
                grown = out.append(text.sptr, n);
            }
            break;
        }
        case 'b':
        case 'B': {
            uint64_t n = count < 0 ? length : (uint64_t)count;
            uint32_t used = length < n ? length : (uint32_t)n;
            // Only the digits that will be used are checked, so characters beyond the count may be
            // anything.
            for (uint32_t i = 0; i < used; i++)
                if (text.sptr[i] != '0' && text.sptr[i] != '1')
                    return KXE_execerror(EE_BINARYENCODE_BADFORMAT, line, column, text);
            uint8_t *bytes = (uint8_t *)out.fill('\0', ((uint64_t)n + 7) / 8);
            if (bytes == nullptr) {
                grown = false;
                break;
            }
            // The bytes start as zeros, so only the ones need setting, and digits missing from a
            // short text count as 0. "101" gives A0 for B, which fills from the high bit, and 05
            // for b, which fills from the low bit.
            for (uint32_t i = 0; i < used; i++)
                if (text.sptr[i] == '1')
                    bytes[i / 8] |= letter == 'B' ? 0x80 >> (i % 8) : 1 << (i % 8);
            break;
        }
        case 'h':
        case 'H': {
            uint64_t n = count < 0 ? length : (uint64_t)count;
            uint32_t used = length < n ? length : (uint32_t)n;
            for (uint32_t i = 0; i < used; i++)
                if (hexvalue(text.sptr[i]) < 0)
                    return KXE_execerror(EE_BINARYENCODE_BADFORMAT, line, column, text);
            // Two digits share a byte and an odd count rounds up, leaving the unused nibble 0:
            // "abc" becomes AB C0 for H and BA 0C for h.
            uint8_t *bytes = (uint8_t *)out.fill('\0', ((uint64_t)n + 1) / 2);
            if (bytes == nullptr) {
                grown = false;
                break;
            }
            // The first digit of a pair is the high nibble (H) or the low nibble (h).
            for (uint32_t i = 0; i < used; i++) {
                bool high = (i % 2 == 0) == (letter == 'H');
                bytes[i / 2] |= hexvalue(text.sptr[i]) << (high ? 4 : 0);
            }
            break;
        }
        case 'x':
            grown = out.fill('\0', count < 0 ? length : (uint64_t)count) != nullptr;
            break;
        default: {
            uint32_t width = numberwidth(letter);
            if (width == 0)
                return KXE_execerror(EE_BINARYENCODE_BADFORMAT, line, column);
            // For numbers the count is a number of values, not of bytes, and "*" means just one.
            // "N3" takes three values: the first is already evaluated, and each round but the last
            // evaluates the next.
            int64_t repeats = count < 0 ? 1 : count;
            for (int64_t r = 0; r < repeats; r++) {
                if (value.getformat() == VF_ARRAY || value.ton() != ES_NORMAL)
                    return KXE_execerror(EE_BINARYENCODE_BADFORMAT, line, column, value);
                uint8_t bytes[8];
                encodenumber(letter, value.getnvalue(), bytes);
                if (!out.append(bytes, width)) {
                    grown = false;
                    break;
                }
                if (r + 1 < repeats) {
                    if (param == nullptr || param->eval(value) != ES_NORMAL)
                        return KXE_execerror(EE_BINARYENCODE_BADPARAM, line, column);
                    param = param->next;
                }
            }
            break;
        }
        }
        if (!grown) {
            KXExecPoint::nomemory();
            return ES_ERROR;
        }
    }
    uint32_t length;
    char *bytes = out.release(length);
    // The buffer has given up the bytes by now, so its destructor will not free what the exec
    // point takes over.
    ep.grabbuffer(bytes, length);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// binaryDecode

KXBinaryDecode::~KXBinaryDecode()
{
    KXParameter::deletelist(params);
}

Parse_stat KXBinaryDecode::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (getparams(sp, &params) != PS_NORMAL || params == nullptr)
        return KXE_parseerror(PE_BINARYDECODE_BADPARAM, sp);
    return PS_NORMAL;
}

// Walks the template, the data and the variable list together. Variables are changed as the walk
// goes, so an error halfway leaves the earlier ones with their new values.
Exec_stat KXBinaryDecode::eval(KXExecPoint &ep)
{
    KXParameter *param = params;
    TextCopy format;
    if (param->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_BINARYDECODE_BADSOURCE, line, column);
    if (!format.copy(ep.textvalue())) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    param = param->next;
    TextCopy source;
    if (param == nullptr || param->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_BINARYDECODE_BADDEST, line, column);
    // The data is copied because one of the variables to be assigned may be the very container it
    // came from.
    if (!source.copy(ep.textvalue())) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    param = param->next;

    // Containers are evaluated into a second exec point (their subscripts use it).
    KXExecPoint context(ep);
    const uint8_t *data = (const uint8_t *)source.text();
    const uint32_t size = source.size();
    // Stays at or below size in every branch, so the unsigned subtractions size - offset below
    // cannot wrap.
    uint32_t offset = 0;
    uint32_t assigned = 0;
    const char *cursor = format.text();
    while (offset < size) {
        char letter;
        int64_t count;
        KXU_gettemplate(cursor, letter, count);
        if (letter == '\0')
            break;
        // Unlike in binaryEncode, a zero count here uses up no parameter.
        if (count == 0)
            continue;
        KXVariable *var = nullptr;
        KXVariableValue *val = nullptr;
        if (letter != 'x' && (param == nullptr || param->evalcontainer(context, var, val) != ES_NORMAL))
            return KXE_execerror(EE_BINARYDECODE_BADPARAM, line, column);

        const uint32_t remaining = size - offset;
        const char *at = (const char *)data + offset;
        switch (letter) {
        case 'a':
        case 'A': {
            if (count >= 0 && (uint64_t)count > remaining)
                break;
            uint32_t n = count < 0 ? remaining : (uint32_t)count;
            uint32_t kept = n;
            // Padding is trimmed from the stored text only; the offset still moves by the full
            // width. "A5" on "ab" and three spaces stores "ab" and moves five bytes.
            if (letter == 'A')
                while (kept > 0 && (at[kept - 1] == ' ' || at[kept - 1] == '\0'))
                    kept--;
            if (!storetext(context, var, val, at, kept))
                return ES_ERROR;
            assigned++;
            offset += n;
            break;
        }
        case 'b':
        case 'B': {
            uint64_t n = count < 0 ? (uint64_t)remaining * 8 : (uint64_t)count;
            if (n > (uint64_t)remaining * 8)
                break;
            KXByteBuffer bits;
            // n is at least 1 here, since bytes remain and zero counts were skipped, so null can
            // only mean that the buffer could not grow.
            char *out = bits.fill('0', n);
            if (out == nullptr) {
                KXExecPoint::nomemory();
                return ES_ERROR;
            }
            for (uint64_t i = 0; i < n; i++) {
                uint8_t byte = data[offset + i / 8];
                int bit = letter == 'B' ? 7 - (int)(i % 8) : (int)(i % 8);
                if ((byte >> bit) & 1)
                    out[i] = '1';
            }
            if (!storetext(context, var, val, out, (uint32_t)n))
                return ES_ERROR;
            assigned++;
            // A partly used last byte is consumed whole: "B10" moves two bytes and the last six
            // bits are not read.
            offset += (uint32_t)((n + 7) / 8);
            break;
        }
        case 'h':
        case 'H': {
            static const char digits[] = "0123456789abcdef";
            uint64_t n = count < 0 ? (uint64_t)remaining * 2 : (uint64_t)count;
            if (n > (uint64_t)remaining * 2)
                break;
            KXByteBuffer hex;
            char *out = hex.fill('0', n);
            if (out == nullptr) {
                KXExecPoint::nomemory();
                return ES_ERROR;
            }
            for (uint64_t i = 0; i < n; i++) {
                uint8_t byte = data[offset + i / 2];
                // The same nibble rule as in encoding. The bytes AB CD give "abc" for "H3" and
                // "bad" for "h3", and both move two bytes.
                bool high = (i % 2 == 0) == (letter == 'H');
                out[i] = digits[high ? byte >> 4 : byte & 15];
            }
            if (!storetext(context, var, val, out, (uint32_t)n))
                return ES_ERROR;
            assigned++;
            offset += (uint32_t)((n + 1) / 2);
            break;
        }
        case 'x':
            if (count < 0 || (uint64_t)count >= remaining)
                offset = size;
            else
                offset += (uint32_t)count;
            break;
        default: {
            uint32_t width = numberwidth(letter);
            if (width == 0)
                return KXE_execerror(EE_BINARYDECODE_BADFORMAT, line, column);
            int64_t repeats = count < 0 ? 1 : count;
            for (int64_t r = 0; r < repeats; r++) {
                if (size - offset < width) {
                    // Too few bytes for one more value: it is emptied and the walk ends.
                    storeempty(context, var, val);
                    offset = size;
                    break;
                }
                storenumber(context, var, val, decodenumber(letter, data + offset));
                assigned++;
                offset += width;
                if (r + 1 < repeats &&
                    (param->next == nullptr || param->next->evalcontainer(context, var, val) != ES_NORMAL))
                    return KXE_execerror(EE_BINARYDECODE_BADDEST, line, column);
                // Advances after the last value too, which is why the case skips the common step
                // below the switch. With "C3" on two bytes, two variables are assigned and the
                // third is emptied.
                param = param->next;
            }
            continue; // already at the next variable
        }
        }
        if (param != nullptr)
            param = param->next;
    }
    // Variables the walk did not reach are emptied.
    for (; param != nullptr; param = param->next) {
        KXVariable *var;
        KXVariableValue *val;
        if (param->evalcontainer(context, var, val) != ES_NORMAL)
            return KXE_execerror(EE_BINARYDECODE_BADDEST, line, column);
        storeempty(context, var, val);
    }
    // Counts the values stored, not the template items: "C3" on two bytes answers 2, and empty
    // data answers 0.
    ep.setnvalue(assigned);
    return ES_NORMAL;
}
