// Stack-file primitives: big-endian integers and length-prefixed strings.
#include "iofile.h"

#include "stream.h"
#include "textencoding.h"

#include <new>

namespace
{

// Reads n bytes (at most 4) and assembles them most significant first.
IO_stat readbig(uint32_t &value, uint32_t n, IO_header *stream)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    // The value is cleared before the stream is checked because the callers below store it
    // whatever the status, so a null stream gives them 0 and not an uninitialised number.
    value = 0;
    if (stream == nullptr)
        return IO_ERROR;
    // KXS_read gets its own copy of the count, which it may change; the loop below still needs the
    // requested n.
    uint32_t count = n;
    IO_stat stat = KXS_read(bytes, 1, count, stream);
    value = 0;
    // For n = 2, the bytes 0x12 0x34 give 0x12 and then 0x1234. Array bytes that the read does not
    // fill stay zero.
    for (uint32_t i = 0; i < n; i++)
        value = (value << 8) | bytes[i];
    return stat;
}

// Mirror of readbig: the low n bytes of value go out, highest first. 0x1234 with n = 2 is shifted
// by 8 for 0x12, then by 0 for 0x34. n must not exceed 4, the size of the buffer.
IO_stat writebig(uint32_t value, uint32_t n, IO_header *stream)
{
    if (stream == nullptr)
        return IO_ERROR;
    uint8_t bytes[4];
    for (uint32_t i = 0; i < n; i++)
        bytes[i] = (uint8_t)(value >> (8 * (n - 1 - i)));
    return KXS_write(bytes, 1, n, stream);
}

} // namespace

// count is passed on by reference, so the caller sees what KXS_read leaves in it and can compare
// it with the amount asked for.
IO_stat IO_read(void *dest, uint32_t size, uint32_t &count, IO_header *stream)
{
    return KXS_read(dest, size, count, stream);
}

IO_stat IO_write(const void *src, uint32_t size, uint32_t count, IO_header *stream)
{
    return KXS_write(src, size, count, stream);
}

IO_stat IO_read_uint1(uint8_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = readbig(v, 1, stream);
    *dest = (uint8_t)v;
    return stat;
}

// The sign comes from the narrowing cast, as readbig yields an unsigned value: byte 0xFF is read
// as 255 and stored as -1.
IO_stat IO_read_int1(int8_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = readbig(v, 1, stream);
    *dest = (int8_t)(uint8_t)v;
    return stat;
}

IO_stat IO_read_uint2(uint16_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = readbig(v, 2, stream);
    *dest = (uint16_t)v;
    return stat;
}

IO_stat IO_read_int2(int16_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = readbig(v, 2, stream);
    *dest = (int16_t)(uint16_t)v;
    return stat;
}

IO_stat IO_read_uint4(uint32_t *dest, IO_header *stream)
{
    return readbig(*dest, 4, stream);
}

IO_stat IO_read_int4(int32_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = readbig(v, 4, stream);
    *dest = (int32_t)v;
    return stat;
}

IO_stat IO_write_uint1(uint8_t value, IO_header *stream)
{
    return writebig(value, 1, stream);
}

IO_stat IO_write_int1(int8_t value, IO_header *stream)
{
    return writebig((uint8_t)value, 1, stream);
}

IO_stat IO_write_uint2(uint16_t value, IO_header *stream)
{
    return writebig(value, 2, stream);
}

// Going through uint16_t keeps the two's complement bits: -2 becomes 0xFFFE and is written as FF
// FE, which IO_read_int2 turns back into -2.
IO_stat IO_write_int2(int16_t value, IO_header *stream)
{
    return writebig((uint16_t)value, 2, stream);
}

IO_stat IO_write_uint4(uint32_t value, IO_header *stream)
{
    return writebig(value, 4, stream);
}

IO_stat IO_write_int4(int32_t value, IO_header *stream)
{
    return writebig((uint32_t)value, 4, stream);
}

// Null and empty strings stay distinct in the file: null is a zero prefix alone, "" is a prefix of
// 1 and a NUL. "abc" with width 2 is written as 00 04 'a' 'b' 'c' 00. A width other than 1, 2 or 4
// writes nothing and still returns IO_NORMAL.
IO_stat IO_write_string(const char *string, IO_header *stream, uint8_t width)
{
    if (width != 1 && width != 2 && width != 4)
        return IO_NORMAL;
    uint32_t length = 0;
    uint32_t prefix = 0;
    if (string != nullptr) {
        while (string[length] != '\0')
            length++;
        prefix = length + 1;
        if (width == 1 && prefix > 255)
            prefix = 255;
        else if (width == 2 && prefix > 65535)
            prefix = 65535;
    }
    IO_stat stat = writebig(prefix, width, stream);
    if (stat != IO_NORMAL || prefix == 0)
        return stat;
    // The prefix counts the bytes written, NUL included; a clamped prefix cuts the text.
    if (prefix > length + 1)
        prefix = length + 1;
    if (prefix - 1 > 0) {
        stat = KXS_write(string, 1, prefix - 1, stream);
        if (stat != IO_NORMAL)
            return stat;
    }
    // The NUL is written separately because a cut text has none at the cut. 300 characters with
    // width 1 have their prefix clamped from 301 to 255: 254 characters, then this byte.
    const char nul = '\0';
    return KXS_write(&nul, 1, 1, stream);
}

// On success the caller owns the string and frees it with delete[]. It is null for a zero prefix,
// an unsupported width or a failure, so null alone does not mean an error.
IO_stat IO_read_string(char *&string, IO_header *stream, uint8_t width)
{
    string = nullptr;
    if (stream == nullptr)
        return IO_ERROR;
    if (width != 1 && width != 2 && width != 4)
        return IO_NORMAL;
    uint32_t prefix;
    IO_stat stat = readbig(prefix, width, stream);
    if (stat != IO_NORMAL)
        return stat;
    if (prefix == 0)
        return IO_NORMAL;
    // A prefix past the end of the data is a damaged file: fail before allocating for it.
    int64_t at = KXS_tell(stream);
    uint64_t size = KXS_fsize(stream);
    // size >= at is tested before the subtraction, which is unsigned and would wrap. With size 100
    // and at 90, a prefix of 10 passes and 11 fails. An unknown position or a zero size skips the
    // check.
    if (at >= 0 && size > 0 && size >= (uint64_t)at && (uint64_t)prefix > size - (uint64_t)at)
        return IO_EOF;
    // The prefix is widened before the 1 is added, so that the largest 32-bit prefix does not wrap
    // to 0 where size_t is 64 bits.
    char *buffer = new (std::nothrow) char[(size_t)prefix + 1];
    if (buffer == nullptr)
        return IO_ERROR;
    uint32_t count = prefix;
    stat = KXS_read(buffer, 1, count, stream);
    if (stat != IO_NORMAL) {
        delete[] buffer;
        return stat;
    }
    // Always terminated, even when the stored string lacks its NUL.
    buffer[prefix] = '\0';
    string = buffer;
    return IO_NORMAL;
}

namespace
{

// Windows code page 1252 from 0x80 to 0x9F (0: no character there); 0xA0 to 0xFF are Latin-1.
const uint16_t cp1252upper[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Takes a byte value from 0 to 255; a result of 0 for 0x80 and above means no character: 0x80
// gives 0x20AC, 0x81 gives 0.
inline uint16_t cp1252tounicode(int b)
{
    return b < 0x80 ? (uint16_t)b : b < 0xA0 ? cp1252upper[b - 0x80] : (uint16_t)b;
}

// The bytes that complete each table beyond the characters both sets share: {from, to}.
const unsigned char isoextra[][2] = {
    {0x0E, 0xAD}, {0x0F, 0xB0}, {0x10, 0xB2}, {0x11, 0xB3}, {0x12, 0xB6}, {0x13, 0xB7}, {0x14, 0xB8},
    {0x15, 0xB9}, {0x16, 0xBA}, {0x17, 0xBD}, {0x18, 0xC3}, {0x19, 0xC5}, {0x1B, 0xC6}, {0x1C, 0xD7},
    {0x1D, 0xDA}, {0x1E, 0xDE}, {0x1F, 0xDF}, {0x80, 0xF0}, {0x81, 0xF5}, {0x8A, 0x01}, {0x8D, 0xF9},
    {0x8E, 0xFA}, {0x8F, 0xFB}, {0x90, 0xFD}, {0x9A, 0x02}, {0x9D, 0xFE}, {0x9E, 0xFF}, {0xA4, 0xDB},
    {0xA6, 0x03}, {0xAD, 0x04}, {0xB2, 0x05}, {0xB3, 0x06}, {0xB9, 0x07}, {0xBC, 0x0B}, {0xBD, 0x0C},
    {0xBE, 0x0E}, {0xD0, 0x0F}, {0xD7, 0x10}, {0xDD, 0x11}, {0xDE, 0x12}, {0xF0, 0x13}, {0xFD, 0x14},
    {0xFE, 0x15},
};
// The same pairs as isoextra, reversed, so that a byte changed by one table is restored by the
// other: 0x0E becomes 0xAD and comes back as 0x0E. Change both lists together.
const unsigned char macextra[][2] = {
    {0x01, 0x8A}, {0x02, 0x9A}, {0x03, 0xA6}, {0x04, 0xAD}, {0x05, 0xB2}, {0x06, 0xB3}, {0x07, 0xB9},
    {0x0B, 0xBC}, {0x0C, 0xBD}, {0x0E, 0xBE}, {0x0F, 0xD0}, {0x10, 0xD7}, {0x11, 0xDD}, {0x12, 0xDE},
    {0x13, 0xF0}, {0x14, 0xFD}, {0x15, 0xFE}, {0xAD, 0x0E}, {0xB0, 0x0F}, {0xB2, 0x10}, {0xB3, 0x11},
    {0xB6, 0x12}, {0xB7, 0x13}, {0xB8, 0x14}, {0xB9, 0x15}, {0xBA, 0x16}, {0xBD, 0x17}, {0xC3, 0x18},
    {0xC5, 0x19}, {0xC6, 0x1B}, {0xD7, 0x1C}, {0xDA, 0x1D}, {0xDB, 0xA4}, {0xDE, 0x1E}, {0xDF, 0x1F},
    {0xF0, 0x80}, {0xF5, 0x81}, {0xF9, 0x8D}, {0xFA, 0x8E}, {0xFB, 0x8F}, {0xFD, 0x90}, {0xFE, 0x9D},
    {0xFF, 0x9E},
};

// The two translation tables, derived from the two character sets' code points.
struct Translations {
    unsigned char isotomac[256];
    unsigned char mactoiso[256];
    Translations()
    {
        // Both tables start as identity, so a byte that neither the matching nor the lists below
        // touch passes unchanged.
        for (int b = 0; b < 256; b++)
            isotomac[b] = mactoiso[b] = (unsigned char)b;
        for (int iso = 0x80; iso < 256; iso++) {
            uint16_t u = cp1252tounicode(iso);
            if (u == 0)
                continue;
            for (int mac = 0x80; mac < 256; mac++)
                if (KXmacromantounicode[mac] == u) {
                    isotomac[iso] = (unsigned char)mac;
                    mactoiso[mac] = (unsigned char)iso;
                }
        }
        // The lists go in after the matching, so their entries win over anything set above.
        for (const auto &e : isoextra)
            isotomac[e[0]] = e[1];
        for (const auto &e : macextra)
            mactoiso[e[0]] = e[1];
    }
};

const Translations &translations()
{
    // Built once, on the first call, and shared by both directions afterwards.
    static const Translations t;
    return t;
}

void translate(char *bytes, uint32_t count, const unsigned char *table)
{
    // Plain char may be signed; without this cast, bytes from 0x80 up could index before the
    // table.
    unsigned char *p = (unsigned char *)bytes;
    for (uint32_t i = 0; i < count; i++)
        p[i] = table[p[i]];
}

} // namespace

// Converts in place, one byte for one byte, so the length never changes. A NUL stays a NUL, as no
// list has an entry for byte 0.
void IO_iso_to_mac(char *bytes, uint32_t count)
{
    translate(bytes, count, translations().isotomac);
}

void IO_mac_to_iso(char *bytes, uint32_t count)
{
    translate(bytes, count, translations().mactoiso);
}
