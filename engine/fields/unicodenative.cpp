// The native character set against Unicode: native bytes that stand for one code point or for a
// letter with one combining mark, the combining marks themselves, the conversion of bytes in a
// text encoding to UTF-16, and the cutting of UTF-16 text into stretches that native text can or
// cannot hold. The tables are sorted and searched by halving.
#include "unicodenative.h"

#include "textencoding.h"

#include <algorithm>
#include <cstring>

namespace
{

// clang-format off
// The native bytes 0x80-0xFF by code point: the code point in the low 24 bits, the byte in the
// high 8.
const uint32_t singletons[128] = {
    0xCA0000A0, 0xC10000A1, 0xA20000A2, 0xA30000A3, 0xB40000A5, 0xA40000A7,
    0xAC0000A8, 0xA90000A9, 0xBB0000AA, 0xC70000AB, 0xC20000AC, 0xA80000AE,
    0xF80000AF, 0xA10000B0, 0xB10000B1, 0xAB0000B4, 0xB50000B5, 0xA60000B6,
    0xE10000B7, 0xFC0000B8, 0xBC0000BA, 0xC80000BB, 0xC00000BF, 0xCB0000C0,
    0xE70000C1, 0xE50000C2, 0xCC0000C3, 0x800000C4, 0x810000C5, 0xAE0000C6,
    0x820000C7, 0xE90000C8, 0x830000C9, 0xE60000CA, 0xE80000CB, 0xED0000CC,
    0xEA0000CD, 0xEB0000CE, 0xEC0000CF, 0x840000D1, 0xF10000D2, 0xEE0000D3,
    0xEF0000D4, 0xCD0000D5, 0x850000D6, 0xAF0000D8, 0xF40000D9, 0xF20000DA,
    0xF30000DB, 0x860000DC, 0xA70000DF, 0x880000E0, 0x870000E1, 0x890000E2,
    0x8B0000E3, 0x8A0000E4, 0x8C0000E5, 0xBE0000E6, 0x8D0000E7, 0x8F0000E8,
    0x8E0000E9, 0x900000EA, 0x910000EB, 0x930000EC, 0x920000ED, 0x940000EE,
    0x950000EF, 0x960000F1, 0x980000F2, 0x970000F3, 0x990000F4, 0x9B0000F5,
    0x9A0000F6, 0xD60000F7, 0xBF0000F8, 0x9D0000F9, 0x9C0000FA, 0x9E0000FB,
    0x9F0000FC, 0xD80000FF, 0xF5000131, 0xCE000152, 0xCF000153, 0xD9000178,
    0xC4000192, 0xF60002C6, 0xFF0002C7, 0xF90002D8, 0xFA0002D9, 0xFB0002DA,
    0xFE0002DB, 0xF70002DC, 0xFD0002DD, 0xBD0003A9, 0xB90003C0, 0xD0002013,
    0xD1002014, 0xD4002018, 0xD5002019, 0xE200201A, 0xD200201C, 0xD300201D,
    0xE300201E, 0xA0002020, 0xE0002021, 0xA5002022, 0xC9002026, 0xE4002030,
    0xDC002039, 0xDD00203A, 0xDA002044, 0xDB0020AC, 0xAA002122, 0xB6002202,
    0xC6002206, 0xB800220F, 0xB7002211, 0xC300221A, 0xB000221E, 0xBA00222B,
    0xC5002248, 0xAD002260, 0xB2002264, 0xB3002265, 0xD70025CA, 0xF000F8FF,
    0xDE00FB01, 0xDF00FB02,
};

// Native bytes whose canonical decomposition is a letter and one combining mark: (letter << 16 |
// mark) in the low 24 bits, the byte in the high 8.
const uint32_t pairs[53] = {
    0xAD3D0338, 0xCB410300, 0xE7410301, 0xE5410302, 0xCC410303, 0x80410308,
    0x8141030A, 0x82430327, 0xE9450300, 0x83450301, 0xE6450302, 0xE8450308,
    0xED490300, 0xEA490301, 0xEB490302, 0xEC490308, 0x844E0303, 0xF14F0300,
    0xEE4F0301, 0xEF4F0302, 0xCD4F0303, 0x854F0308, 0xF4550300, 0xF2550301,
    0xF3550302, 0x86550308, 0xD9590308, 0x88610300, 0x87610301, 0x89610302,
    0x8B610303, 0x8A610308, 0x8C61030A, 0x8D630327, 0x8F650300, 0x8E650301,
    0x90650302, 0x91650308, 0x93690300, 0x92690301, 0x94690302, 0x95690308,
    0x966E0303, 0x986F0300, 0x976F0301, 0x996F0302, 0x9B6F0303, 0x9A6F0308,
    0x9D750300, 0x9C750301, 0x9E750302, 0x9F750308, 0xD8790308,
};

// The code points with a non-zero canonical combining class (Unicode 14.0.0), as ranges
// [first, first + count): the first code point in the low 24 bits, the count in the high 8.
const uint32_t combiners[188] = {
    0x4F000300, 0x20000350, 0x05000483, 0x2D000591, 0x010005BF, 0x020005C1,
    0x020005C4, 0x010005C7, 0x0B000610, 0x1500064B, 0x01000670, 0x070006D6,
    0x060006DF, 0x020006E7, 0x040006EA, 0x01000711, 0x1B000730, 0x090007EB,
    0x010007FD, 0x04000816, 0x0900081B, 0x03000825, 0x05000829, 0x03000859,
    0x08000898, 0x180008CA, 0x1D0008E3, 0x0100093C, 0x0100094D, 0x04000951,
    0x010009BC, 0x010009CD, 0x010009FE, 0x01000A3C, 0x01000A4D, 0x01000ABC,
    0x01000ACD, 0x01000B3C, 0x01000B4D, 0x01000BCD, 0x01000C3C, 0x01000C4D,
    0x02000C55, 0x01000CBC, 0x01000CCD, 0x02000D3B, 0x01000D4D, 0x01000DCA,
    0x03000E38, 0x04000E48, 0x03000EB8, 0x04000EC8, 0x02000F18, 0x01000F35,
    0x01000F37, 0x01000F39, 0x02000F71, 0x01000F74, 0x04000F7A, 0x01000F80,
    0x03000F82, 0x02000F86, 0x01000FC6, 0x01001037, 0x02001039, 0x0100108D,
    0x0300135D, 0x02001714, 0x01001734, 0x010017D2, 0x010017DD, 0x010018A9,
    0x03001939, 0x02001A17, 0x01001A60, 0x08001A75, 0x01001A7F, 0x0E001AB0,
    0x10001ABF, 0x01001B34, 0x01001B44, 0x09001B6B, 0x02001BAA, 0x01001BE6,
    0x02001BF2, 0x01001C37, 0x03001CD0, 0x0D001CD4, 0x07001CE2, 0x01001CED,
    0x01001CF4, 0x02001CF8, 0x40001DC0, 0x0D0020D0, 0x010020E1, 0x0C0020E5,
    0x03002CEF, 0x01002D7F, 0x20002DE0, 0x0600302A, 0x02003099, 0x0100A66F,
    0x0A00A674, 0x0200A69E, 0x0200A6F0, 0x0100A806, 0x0100A82C, 0x0100A8C4,
    0x1200A8E0, 0x0300A92B, 0x0100A953, 0x0100A9B3, 0x0100A9C0, 0x0100AAB0,
    0x0300AAB2, 0x0200AAB7, 0x0200AABE, 0x0100AAC1, 0x0100AAF6, 0x0100ABED,
    0x0100FB1E, 0x1000FE20, 0x010101FD, 0x010102E0, 0x05010376, 0x01010A0D,
    0x01010A0F, 0x03010A38, 0x01010A3F, 0x02010AE5, 0x04010D24, 0x02010EAB,
    0x0B010F46, 0x04010F82, 0x01011046, 0x01011070, 0x0101107F, 0x020110B9,
    0x03011100, 0x02011133, 0x01011173, 0x010111C0, 0x010111CA, 0x02011235,
    0x020112E9, 0x0201133B, 0x0101134D, 0x07011366, 0x05011370, 0x01011442,
    0x01011446, 0x0101145E, 0x020114C2, 0x020115BF, 0x0101163F, 0x020116B6,
    0x0101172B, 0x02011839, 0x0201193D, 0x01011943, 0x010119E0, 0x01011A34,
    0x01011A47, 0x01011A99, 0x01011C3F, 0x01011D42, 0x02011D44, 0x01011D97,
    0x05016AF0, 0x07016B30, 0x02016FF0, 0x0101BC9E, 0x0501D165, 0x0601D16D,
    0x0801D17B, 0x0701D185, 0x0401D1AA, 0x0301D242, 0x0701E000, 0x1101E008,
    0x0701E01B, 0x0201E023, 0x0501E026, 0x0701E130, 0x0101E2AE, 0x0401E2EC,
    0x0701E8D0, 0x0701E944,
};
// clang-format on

// The row whose low 24 bits equal key, or null.
const uint32_t *findexact(const uint32_t *table, size_t count, uint32_t key)
{
    const uint32_t *end = table + count;
    const uint32_t *p =
        std::lower_bound(table, end, key, [](uint32_t row, uint32_t k) { return (row & 0xFFFFFF) < k; });
    return p != end && (*p & 0xFFFFFF) == key ? p : nullptr;
}

} // namespace

uint16_t KXUnicodeMapFromNativeSingleton(uint8_t byte)
{
    return KXmacromantounicode[byte];
}

bool KXUnicodeMapToNativeSingleton(uint32_t cp, uint8_t &byte)
{
    const uint32_t *row = findexact(singletons, sizeof singletons / sizeof *singletons, cp);
    if (row == nullptr)
        return false;
    byte = uint8_t(*row >> 24);
    return true;
}

bool KXUnicodeMapToNativePair(uint32_t base, uint32_t mark, uint8_t &byte)
{
    if (base > 0xFF || mark > 0xFFFF)
        return false;
    const uint32_t *row = findexact(pairs, sizeof pairs / sizeof *pairs, base << 16 | mark);
    if (row == nullptr)
        return false;
    byte = uint8_t(*row >> 24);
    return true;
}

bool KXUnicodeCodepointIsCombiner(uint32_t cp)
{
    if (cp < 0x300)
        return false;
    const uint32_t *end = combiners + sizeof combiners / sizeof *combiners;
    // The last range that starts at or before cp.
    const uint32_t *p =
        std::upper_bound(combiners, end, cp, [](uint32_t c, uint32_t row) { return c < (row & 0xFFFFFF); });
    if (p == combiners)
        return false;
    --p;
    return cp < (*p & 0xFFFFFF) + (*p >> 24);
}

bool KXTextEncodeToUnicode(uint32_t encoding, const char *src, uint32_t srclen, char *dst, uint32_t dstlen,
                           uint32_t &outlen)
{
    if (encoding == 0) {
        outlen = 0;
        return true;
    }
    if (encoding == 1) {
        outlen = 2 * srclen;
        if (dstlen < 2 * srclen)
            return false;
        for (uint32_t i = 0; i < srclen; i++) {
            uint16_t unit = uint8_t(src[i]);
            memcpy(dst + 2 * i, &unit, 2);
        }
        return true;
    }
    return KXSTextConvertToUnicode(encoding, src, srclen, dst, dstlen, outlen);
}

namespace
{

// The code point at src[i] (a surrogate pair decoded) and the units it takes.
uint32_t codepointat(const uint16_t *src, uint32_t count, uint32_t i, uint32_t &units)
{
    uint32_t c = src[i];
    units = 1;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
        units = 2;
    }
    return c;
}

} // namespace

void KXTextRunnify(const uint16_t *src, uint32_t count, uint8_t *dst, uint32_t &used, uint32_t &made)
{
    used = 0;
    made = 0;
    uint32_t i = 0;
    while (i < count) {
        // One cluster: a code point and the combining marks after it.
        uint32_t n;
        uint32_t first = codepointat(src, count, i, n);
        uint32_t length = n;
        uint32_t marks = 0, mark = 0;
        while (i + length < count) {
            uint32_t m = codepointat(src, count, i + length, n);
            if (!KXUnicodeCodepointIsCombiner(m))
                break;
            if (marks++ == 0)
                mark = m;
            length += n;
        }
        uint8_t byte = 0;
        bool maps = false;
        if (length == 1)
            maps = first < 0x80 ? (byte = uint8_t(first), true) : KXUnicodeMapToNativeSingleton(first, byte);
        else if (length == 2 && marks == 1 && first >= 0x41 && first <= 0x7A && mark >= 0x300 &&
                 mark <= 0x327)
            maps = KXUnicodeMapToNativePair(first, mark, byte);
        if (maps) {
            if (made == 0 && i > 0)
                break;
            dst[made++] = byte;
        } else if (made != 0) {
            break;
        }
        i += length;
    }
    used = i;
}
