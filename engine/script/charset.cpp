// The engine's UTF-8 converters, the dispatch by character set, and the character-set tables.

#include "charset.h"

#include "kxstring.h"

#include <cstring>

// Returns a length in bytes, not units. With a null dst or a dstbytes of 0 it only measures,
// running the same loop without storing. A sequence still open when the source ends produces
// nothing.
uint32_t UTF8ToUnicode(const char *src, uint32_t srclength, uint16_t *dst, uint32_t dstbytes)
{
    const unsigned char *s = (const unsigned char *)src;
    // An odd last byte of the destination is left unused.
    const uint32_t dstunits = dstbytes / 2;
    const bool output = dstbytes != 0 && dst != nullptr;
    uint32_t units = 0;
    uint32_t i = 0;
    uint32_t unit = 0;
    uint32_t pending = 0; // continuation bytes still expected by the open sequence
    auto emit = [&](uint32_t u) {
        if (output) {
            uint16_t v = (uint16_t)u;
            // Copied bytewise because dst may be unaligned: KXU_multibytetounicode passes a plain
            // char pointer cast to uint16_t.
            memcpy((char *)dst + units * 2, &v, 2);
        }
        units++;
    };
    while (i < srclength) {
        // Stopping here leaves i short of srclength, which the check after the loop turns into a
        // result of 0. "abc" into 4 bytes stores two units and still returns 0.
        if (output && units >= dstunits)
            break;
        unsigned char c = s[i++];
        if (c < 0x80)
            emit(c);
        else if ((c & 0xC0) == 0xC0) {
            if (pending != 0) {
                // A new lead byte inside a sequence: the open unit counts as it is, the lead
                // byte is dropped.
                emit(unit);
                pending = 0;
                continue;
            }
            uint32_t ones = 0;
            while (ones < 8 && (c & (0x80 >> ones)))
                ones++;
            // The leading one bits give the length of the sequence, and the mask keeps the payload
            // below them. For C3 A9, ones is 2, one byte is pending and unit is 3; A9 then makes
            // it (3 << 6) | 0x29 = 0xE9.
            pending = ones - 1;
            unit = ones < 8 ? (c & (0xFFu >> (ones + 1))) : 0;
        } else if (pending != 0) {
            unit = (unit << 6) | (c & 0x3F);
            if (--pending == 0)
                emit(unit);
        }
        // A continuation byte outside a sequence is ignored.
    }
    if (output && i < srclength)
        return 0;
    return units * 2;
}

// A dstbytes of 0 or a null dst measures the bytes needed; a negative dstbytes gives 0. An odd
// last source byte is ignored.
uint32_t UnicodeToUTF8(const uint16_t *src, uint32_t srcbytes, char *dst, int32_t dstbytes)
{
    if (srcbytes < 2 || dstbytes < 0)
        return 0;
    const bool output = dstbytes != 0 && dst != nullptr;
    const uint32_t units = srcbytes / 2;
    unsigned char *d = (unsigned char *)dst;
    uint32_t o = 0;
    for (uint32_t i = 0; i < units; i++) {
        uint16_t u;
        memcpy(&u, (const char *)src + i * 2, 2);
        uint32_t need = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (output) {
            // Checked for the whole character before any of its bytes is stored, so a character is
            // never cut in half. The characters before it remain in dst although the result is 0.
            if (o + need > (uint32_t)dstbytes)
                return 0;
            if (need == 1)
                d[o] = (unsigned char)u;
            else if (need == 2) {
                d[o] = (unsigned char)(0xC0 | (u >> 6));
                d[o + 1] = (unsigned char)(0x80 | (u & 0x3F));
            } else {
                // The unit is split 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
                d[o] = (unsigned char)(0xE0 | (u >> 12));
                d[o + 1] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
                d[o + 2] = (unsigned char)(0x80 | (u & 0x3F));
            }
        }
        o += need;
    }
    return o;
}

void KXU_multibytetounicode(const char *s, uint32_t len, char *d, uint32_t destbufferlength,
                            uint32_t &destlength, uint8_t charset)
{
    if (charset == LCH_UTF8) {
        destlength = UTF8ToUnicode(s, len, (uint16_t *)(void *)d, destbufferlength);
        return;
    }
    KXS_multibytetounicode(s, len, d, destbufferlength, destlength, charset);
}

void KXU_unicodetomultibyte(const char *s, uint32_t len, char *d, uint32_t destbufferlength,
                            uint32_t &destlength, uint8_t charset)
{
    if (charset == LCH_UTF8) {
        // UnicodeToUTF8 takes a signed size, and a larger value cast straight to int32_t would
        // come out negative and be refused.
        int32_t size = destbufferlength > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)destbufferlength;
        destlength = UnicodeToUTF8((const uint16_t *)(const void *)s, len, d, size);
        return;
    }
    KXS_unicodetomultibyte(s, len, d, destbufferlength, destlength, charset);
}

// Classifies a single UTF-16 unit by its range. The ranges tested after the first two do not
// overlap, so their order does not matter, and whatever matches none of them, such as 0x4E00,
// falls to LCH_JAPANESE.
uint8_t KXU_unicodetocharset(uint16_t uchar)
{
    if (uchar < 256)
        return LCH_ENGLISH;
    if (uchar <= 591)
        return LCH_GREEK;
    if ((uchar >= 880 && uchar <= 1023) || (uchar >= 7936 && uchar <= 8191))
        return LCH_GREEK;
    if (uchar >= 1024 && uchar <= 1279)
        return LCH_RUSSIAN;
    if (uchar >= 1424 && uchar <= 1535)
        return LCH_HEBREW;
    if (uchar >= 1536 && uchar <= 1791)
        return LCH_ARABIC;
    if (uchar >= 3584 && uchar <= 3711)
        return LCH_THAI;
    if (uchar >= 44032 && uchar <= 55203)
        return LCH_KOREAN;
    return LCH_JAPANESE;
}

namespace
{

struct LangCharset {
    const char *name;
    uint8_t charset;
};

// The order matters, because both lookups take the first match: charset 0 is named "ANSI" rather
// than "English" or "*", and 17 is "Unicode" rather than "w". Codes 0 to 18 all have a name;
// others give null.
const LangCharset langtocharsets[22] = {
    {"ANSI", 0},    {"Arabic", 5},     {"Bulgarian", 9}, {"Chinese", 3},        {"English", 0},
    {"Greek", 12},  {"Hebrew", 6},     {"Japanese", 2},  {"Korean", 4},         {"Lithuanian", 16},
    {"Polish", 11}, {"Roman", 1},      {"Russian", 7},   {"SimpleChinese", 13}, {"Thai", 14},
    {"Turkish", 8}, {"Ukrainian", 10}, {"Unicode", 17},  {"UTF8", 18},          {"Vietnamese", 15},
    {"w", 17},      {"*", 0},
};

struct WinCharset {
    uint8_t charset;
    uint8_t wincharset;
};

// Several values may share a code on either side, and the first row wins: charset 5 maps to 178,
// while 178, 179 and 180 all map back to 5. The zero rows at the end give 0, the same as finding
// no match.
const WinCharset charset2wincharsets[22] = {
    {0, 0},   {0, 1},    {2, 128}, {3, 136},  {5, 178}, {5, 179},  {5, 180}, {6, 177},
    {6, 181}, {12, 161}, {4, 129}, {14, 222}, {7, 204}, {13, 134}, {0, 0},   {0, 0},
    {0, 0},   {0, 0},    {0, 0},   {0, 0},    {0, 0},   {0, 0},
};

} // namespace

const char *KXU_charsettolanguage(uint8_t charset)
{
    for (const LangCharset &r : langtocharsets)
        if (r.charset == charset)
            return r.name;
    return nullptr;
}

// An unknown or null name gives 0, which is also the code of "ANSI" and "English", so a caller
// cannot tell them apart.
uint8_t KXU_languagetocharset(const char *name)
{
    if (name == nullptr)
        return 0;
    KXString n(name);
    for (const LangCharset &r : langtocharsets) {
        KXString rn(r.name);
        // Compares only the first n.length characters of the table name, so an abbreviation is
        // accepted and table order settles ties: "A" finds "ANSI", "Ar" finds "Arabic". A name
        // longer than the entry does not match it.
        if (n.length <= rn.length && KXString(rn.sptr, n.length).equalnocase(n))
            return r.charset;
    }
    return 0;
}

uint8_t KXU_charsettowincharset(uint8_t charset)
{
    for (const WinCharset &r : charset2wincharsets)
        if (r.charset == charset)
            return r.wincharset;
    return 0;
}

// Does not always undo KXU_charsettowincharset: charset 8 has no row, so it becomes 0 and comes
// back as 0.
uint8_t KXU_wincharsettocharset(uint8_t wincharset)
{
    for (const WinCharset &r : charset2wincharsets)
        if (r.wincharset == wincharset)
            return r.charset;
    return 0;
}
