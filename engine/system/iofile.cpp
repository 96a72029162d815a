// Stack-file primitives: big-endian integers and length-prefixed strings.
#include "iofile.h"

#include "bytestream.h"
#include "execpoint.h"
#include "scrambler.h"
#include "stream.h"
#include "textencoding.h"

#include <cstring>
#include <new>

namespace
{

// The in-place reads of the header under their short names.
inline const uint8_t *inplace(IO_header *stream, uint32_t n)
{
    return IO_inplace(stream, n);
}
template <uint32_t N> inline IO_stat readbig(uint32_t &value, IO_header *stream)
{
    return IO_readbig<N>(value, stream);
}

// A string's prefix of 1, 2 or 4 bytes.
IO_stat readwidth(uint32_t &value, uint8_t width, IO_header *stream)
{
    // Any width other than 1 or 2 reads 4 bytes here, so the string readers check validwidth
    // first.
    if (width == 1)
        return readbig<1>(value, stream);
    if (width == 2)
        return readbig<2>(value, stream);
    return readbig<4>(value, stream);
}

inline void putbig(uint8_t *at, uint32_t value, uint32_t n)
{
    // The shift falls from 8 * (n - 1) to 0, which gives the same bytes on hosts of either byte
    // order. For value 0x0102 and n 2 the shifts are 8 and 0, so the bytes are 01 02. Bits above
    // the lowest n bytes are dropped.
    for (uint32_t i = 0; i < n; i++)
        at[i] = (uint8_t)(value >> (8 * (n - 1 - i)));
}

// Writes n bytes (at most 4) most significant first: into the stream's own write buffer when it
// has room (a stack being saved), else through the stream.
inline IO_stat writebig(uint32_t value, uint32_t n, IO_header *stream)
{
    if (stream == nullptr)
        return IO_ERROR;
    // Nothing here moves the stream on after the bytes are placed, so KXS_writeroom itself has to
    // claim the n bytes it returns. A null result means no room, and the bytes then go through
    // KXS_write.
    if (char *at = KXS_writeroom(stream, n)) {
        putbig(reinterpret_cast<uint8_t *>(at), value, n);
        return IO_NORMAL;
    }
    uint8_t bytes[4];
    putbig(bytes, value, n);
    return KXS_write(bytes, 1, n, stream);
}

} // namespace

IO_stat IO_read(void *dest, uint32_t size, uint32_t &count, IO_header *stream)
{
    return KXS_read(dest, size, count, stream);
}

IO_stat IO_write(const void *src, uint32_t size, uint32_t count, IO_header *stream)
{
    return KXS_write(src, size, count, stream);
}

// Reads an integer of n bytes, most significant first, through KXS_read. n must not exceed 4, the
// size of the local buffer.
IO_stat IO_readbigslow(uint32_t &value, uint32_t n, IO_header *stream)
{
    // The zeros matter when the read falls short: bytes that never arrived count as 0 in the
    // value, and the caller learns of the short read from the status alone.
    uint8_t bytes[4] = {0, 0, 0, 0};
    value = 0;
    if (stream == nullptr)
        return IO_ERROR;
    uint32_t count = n;
    IO_stat stat = KXS_read(bytes, 1, count, stream);
    value = 0;
    for (uint32_t i = 0; i < n; i++)
        value = (value << 8) | bytes[i];
    return stat;
}

IO_stat IO_write_uint1(uint8_t value, IO_header *stream)
{
    return writebig(value, 1, stream);
}

IO_stat IO_write_int1(int8_t value, IO_header *stream)
{
    // The cast to the unsigned type of the same width keeps the bit pattern without sign
    // extension: -1 goes out as FF.
    return writebig((uint8_t)value, 1, stream);
}

IO_stat IO_write_uint2(uint16_t value, IO_header *stream)
{
    return writebig(value, 2, stream);
}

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

// Reals are written as they lie in memory, in the host's byte order, unlike the integers above.
// IO_read_real8 reads them back the same way, so writer and reader must agree on byte order.
IO_stat IO_write_real8(double value, IO_header *stream)
{
    return KXS_write(&value, sizeof value, 1, stream);
}

IO_stat IO_write_real4(float value, IO_header *stream)
{
    return KXS_write(&value, sizeof value, 1, stream);
}

IO_stat IO_read_real8(double *dest, IO_header *stream)
{
    // The count is in items, not bytes: one item of sizeof *dest.
    uint32_t count = 1;
    return KXS_read(dest, sizeof *dest, count, stream);
}

IO_stat IO_read_real4(float *dest, IO_header *stream)
{
    uint32_t count = 1;
    return KXS_read(dest, sizeof *dest, count, stream);
}

namespace
{

bool littleendianhost()
{
    // The byte at the lowest address of the value 1 is 1 only when the least significant byte
    // comes first.
    const uint16_t probe = 1;
    return *reinterpret_cast<const unsigned char *>(&probe) == 1;
}

// Turns UTF-16 units between the two byte orders in place: 00 41 becomes 41 00. Applying it twice
// restores the bytes, so writing and reading share it. With an odd count the last byte stays where
// it is.
void swappairs(char *bytes, uint32_t count)
{
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        char t = bytes[i];
        bytes[i] = bytes[i + 1];
        bytes[i + 1] = t;
    }
}

bool validwidth(uint8_t width)
{
    return width == 1 || width == 2 || width == 4;
}

// The prefix of a string of length bytes (null: 0), saturated for the narrow widths.
uint32_t prefixof(const char *bytes, uint32_t length, uint8_t width)
{
    // Zero is kept for the null string. An empty string has the prefix 1, so the two stay distinct
    // in the file.
    if (bytes == nullptr)
        return 0;
    // The sum is made in 64 bits because a length of UINT32_MAX plus one would wrap to 0 in 32
    // bits and read back as null.
    uint64_t prefix = uint64_t(length) + 1;
    // A string of 300 bytes with width 1 has the prefix 301, which becomes 255: 254 bytes and the
    // NUL are then written.
    if (width == 1 && prefix > 255)
        prefix = 255;
    else if (width == 2 && prefix > 65535)
        prefix = 65535;
    else if (prefix > UINT32_MAX)
        prefix = UINT32_MAX;
    return uint32_t(prefix);
}

// Writes the prefix, then prefix - 1 bytes (scrambled with the stack's key when one is set) and
// a NUL. A saturated prefix cuts the bytes, so that the record always reads back whole.
IO_stat writeprefixed(const char *bytes, uint32_t length, IO_header *stream, uint8_t width)
{
    uint32_t prefix = prefixof(bytes, length, width);
    // Unscrambled, the prefix, the bytes and the NUL go into the write buffer at once.
    if (KXencryptstring == nullptr && stream != nullptr && prefix != 0 && prefix <= UINT32_MAX - 4) {
        if (char *at = KXS_writeroom(stream, width + prefix)) {
            // For "abc" with width 2 the record is 00 04 61 62 63 00: the prefix counts the three
            // bytes and the NUL.
            putbig(reinterpret_cast<uint8_t *>(at), prefix, width);
            memcpy(at + width, bytes, prefix - 1);
            at[width + prefix - 1] = '\0';
            return IO_NORMAL;
        }
    }
    IO_stat stat = writebig(prefix, width, stream);
    if (stat != IO_NORMAL || prefix == 0)
        return stat;
    uint32_t n = prefix - 1;
    if (n != 0) {
        // KXX_passen gives a separate buffer, which is freed here, so the caller's bytes are not
        // changed. The NUL is written after it on its own and is not scrambled.
        if (KXencryptstring != nullptr) {
            char *scrambled = KXX_passen(bytes, n, KXencryptstring);
            stat = KXS_write(scrambled, 1, n, stream);
            delete[] scrambled;
        } else
            stat = KXS_write(bytes, 1, n, stream);
        if (stat != IO_NORMAL)
            return stat;
    }
    const char nul = '\0';
    return KXS_write(&nul, 1, 1, stream);
}

// Reads a prefix and its bytes into a new[] buffer of prefix + 1 bytes, unscrambled when a key is
// set; null for the null string.
IO_stat readprefixed(char *&bytes, uint32_t &prefix, IO_header *stream, uint8_t width)
{
    bytes = nullptr;
    prefix = 0;
    IO_stat stat = readwidth(prefix, width, stream);
    if (stat != IO_NORMAL) {
        prefix = 0;
        return stat;
    }
    // A prefix of 0 is the null string: no bytes and no NUL follow it, and bytes stays null with a
    // normal status.
    if (prefix == 0)
        return IO_NORMAL;
    char *buffer;
    // When the whole string already lies in the stream's buffer it is copied straight from there,
    // and ioptr must then be moved past it by hand. Otherwise IO_read_block allocates the buffer
    // and reads into it.
    if (const uint8_t *at = inplace(stream, prefix)) {
        // The length comes from the file and may be huge, so a failed allocation becomes IO_ERROR
        // instead of an exception. The addition is made in size_t so that it cannot wrap on a
        // 64-bit host.
        buffer = new (std::nothrow) char[size_t(prefix) + 1];
        if (buffer == nullptr) {
            prefix = 0;
            return IO_ERROR;
        }
        memcpy(buffer, at, prefix);
        buffer[prefix] = '\0';
        stream->ioptr += prefix;
    } else if ((stat = IO_read_block(buffer, prefix, stream)) != IO_NORMAL) {
        prefix = 0;
        return stat;
    }
    if (KXencryptstring != nullptr)
        KXX_passde(buffer, KXencryptstring, prefix);
    bytes = buffer;
    return IO_NORMAL;
}

} // namespace

IO_stat IO_write_string(const char *string, IO_header *stream, uint8_t width)
{
    // An unsupported width writes nothing and still reports success; the readers likewise consume
    // nothing for it.
    if (!validwidth(width))
        return IO_NORMAL;
    return writeprefixed(string, string != nullptr ? uint32_t(strlen(string)) : 0, stream, width);
}

// Reads a NUL-terminated string into a new[] buffer that the caller must free. The result is null
// for the null string and after a failure, so the status tells the two apart.
IO_stat IO_read_string(char *&string, IO_header *stream, uint8_t width)
{
    string = nullptr;
    if (stream == nullptr)
        return IO_ERROR;
    if (!validwidth(width))
        return IO_NORMAL;
    uint32_t prefix;
    IO_stat stat = readprefixed(string, prefix, stream, width);
    // The count passed here includes the final NUL, which does no harm because the table maps 0 to
    // itself.
    if (stat == IO_NORMAL && string != nullptr && KXtranslatechars)
        IO_iso_to_mac(string, prefix);
    return stat;
}

IO_stat IO_write_string(const char *bytes, uint32_t count, IO_header *stream, bool utf16, uint8_t width)
{
    if (!validwidth(width))
        return IO_NORMAL;
    // Only UTF-16 text on a little-endian host needs its bytes swapped; anything else is written
    // as it stands.
    if (bytes == nullptr || !utf16 || !littleendianhost())
        return writeprefixed(bytes, count, stream, width);
    // The units go out big-endian from a copy, so the caller's buffer stays as it was.
    char *swapped = new (std::nothrow) char[size_t(count) + 1];
    if (swapped == nullptr)
        return IO_ERROR;
    memcpy(swapped, bytes, count);
    swappairs(swapped, count);
    IO_stat stat = writeprefixed(swapped, count, stream, width);
    delete[] swapped;
    return stat;
}

IO_stat IO_read_string(char *&bytes, uint32_t &count, IO_header *stream, bool utf16, uint8_t width)
{
    bytes = nullptr;
    count = 0;
    if (stream == nullptr)
        return IO_ERROR;
    if (!validwidth(width))
        return IO_NORMAL;
    uint32_t prefix;
    IO_stat stat = readprefixed(bytes, prefix, stream, width);
    if (stat != IO_NORMAL || bytes == nullptr)
        return stat;
    // The prefix counts the final NUL and count does not: a prefix of 4 gives a count of 3. A null
    // string has already returned with count 0.
    count = prefix - 1;
    // The ISO to Mac translation works on single bytes and would corrupt UTF-16 units, so those
    // are only put into the host's byte order.
    if (!utf16) {
        if (KXtranslatechars)
            IO_iso_to_mac(bytes, count);
    } else if (littleendianhost())
        swappairs(bytes, count);
    return IO_NORMAL;
}

// Writes one record that holds a text, its NUL, a run of arbitrary bytes and a final NUL, behind a
// 4-byte total. A null text counts as empty, and a null run as a run of no bytes.
IO_stat IO_write_string_extended(const char *text, const char *run, uint32_t runlength, IO_header *stream)
{
    if (text == nullptr)
        text = "";
    if (run == nullptr)
        runlength = 0;
    uint64_t textlength = strlen(text);
    // For the text "ab" and a run of 3 bytes the total is 2 + 1 + 3 + 1 = 7. The sum is kept in 64
    // bits so that one too large for the prefix is refused before anything is written.
    uint64_t total = textlength + 1 + runlength + 1;
    if (total > UINT32_MAX)
        return IO_ERROR;
    char *record = new (std::nothrow) char[size_t(total)];
    if (record == nullptr)
        return IO_ERROR;
    memcpy(record, text, size_t(textlength) + 1);
    if (runlength != 0)
        memcpy(record + textlength + 1, run, runlength);
    record[total - 1] = '\0';
    IO_stat stat = writebig(uint32_t(total), 4, stream);
    if (stat == IO_NORMAL) {
        if (KXencryptstring != nullptr) {
            // The text, its NUL and the run are scrambled as one piece of total - 1 bytes; the
            // final NUL follows from the plain record.
            char *scrambled = KXX_passen(record, uint32_t(total - 1), KXencryptstring);
            stat = KXS_write(scrambled, 1, uint32_t(total - 1), stream);
            delete[] scrambled;
            if (stat == IO_NORMAL)
                stat = KXS_write(record + total - 1, 1, 1, stream);
        } else
            stat = KXS_write(record, 1, uint32_t(total), stream);
    }
    delete[] record;
    return stat;
}

// Reads a record of IO_write_string_extended and splits it into two new[] buffers that the caller
// must free. An empty text comes back as null, while an empty run is still a buffer, with length
// 0. After a failure both are null.
IO_stat IO_read_string_extended(char *&text, char *&run, uint32_t &runlength, IO_header *stream)
{
    text = nullptr;
    run = nullptr;
    runlength = 0;
    uint32_t total;
    IO_stat stat = readbig<4>(total, stream);
    if (stat != IO_NORMAL)
        return stat;
    char *record;
    stat = IO_read_block(record, total, stream);
    if (stat != IO_NORMAL)
        return stat;
    if (KXencryptstring != nullptr)
        KXX_passde(record, KXencryptstring, total);
    // The text ends at its NUL, which must leave room for the final byte.
    const char *nul = total < 2 ? nullptr : static_cast<const char *>(memchr(record, 0, total - 1));
    if (nul == nullptr) {
        delete[] record;
        return IO_ERROR;
    }
    uint32_t textlength = uint32_t(nul - record);
    // Both NULs are taken off: a total of 7 with a text of 2 bytes leaves a run of 3.
    uint32_t length = total - textlength - 2;
    char *t = nullptr;
    char *r = new (std::nothrow) char[size_t(length) + 1];
    if (r != nullptr && textlength != 0)
        t = new (std::nothrow) char[size_t(textlength) + 1];
    if (r == nullptr || (textlength != 0 && t == nullptr)) {
        // t can only be null here: it is allocated after r succeeds, and its own failure is what
        // leads to this branch.
        delete[] r;
        delete[] record;
        return IO_ERROR;
    }
    memcpy(r, record + textlength + 1, length);
    r[length] = '\0';
    if (t != nullptr) {
        memcpy(t, record, size_t(textlength) + 1);
        if (KXtranslatechars)
            IO_iso_to_mac(t, textlength);
    }
    delete[] record;
    // The results are set only once everything has succeeded, so a failing call never hands out
    // half a record.
    text = t;
    run = r;
    runlength = length;
    return IO_NORMAL;
}

// Reads up to n bytes in one go, ends the text at its newline and seeks back over what was read
// beyond it, so the stream must be able to seek backwards.
IO_stat IO_fgets(char *buffer, uint32_t n, IO_header *stream)
{
    if (buffer == nullptr || n == 0)
        return IO_ERROR;
    buffer[0] = '\0';
    uint32_t got = n;
    IO_stat stat = KXS_read(buffer, 1, got, stream);
    // Reaching the end of the stream is no failure as long as some bytes arrived: they are still
    // handled as a line, and IO_EOF is returned only when there were none.
    if (stat == IO_ERROR)
        return IO_ERROR;
    if (got == 0)
        return IO_EOF;
    buffer[got - 1] = '\0';
    uint32_t i = 0;
    // Newlines at the start do not end the line: they stay in the buffer and the search goes on to
    // the next newline after other text.
    while (i < got - 1 && buffer[i] == '\n')
        i++;
    while (i < got - 1 && buffer[i] != '\n')
        i++;
    buffer[i] = '\0';
    // The line and its NUL took i + 1 bytes of those read: the rest goes back to the stream.
    if (i + 1 < got && KXS_seek_cur(stream, -int64_t(got - (i + 1))) != IO_NORMAL)
        return IO_ERROR;
    return IO_NORMAL;
}

IO_stat IO_read_to_eof(IO_header *stream, KXExecPoint &ep)
{
    ep.clear();
    if (stream == nullptr)
        return IO_NORMAL;
    size_t capacity = 0;
    size_t filled = 0;
    char *buffer = nullptr;
    for (;;) {
        if (filled == capacity) {
            // The capacity starts at 16384 and doubles each time it is full, so the total copying
            // stays proportional to the size. Growth stops before the length could outgrow the 32
            // bits that grabbuffer is given; the bytes read until then are kept.
            size_t newcapacity = capacity == 0 ? 16384 : capacity * 2;
            if (newcapacity > UINT32_MAX - 1)
                break;
            char *grown = new (std::nothrow) char[newcapacity];
            if (grown == nullptr)
                break;
            if (filled != 0)
                memcpy(grown, buffer, filled);
            delete[] buffer;
            buffer = grown;
            capacity = newcapacity;
        }
        uint32_t n = uint32_t(capacity - filled);
        IO_stat stat = KXS_read(buffer + filled, 1, n, stream);
        // The last read may bring some bytes together with an end status, so they are counted
        // before the status is looked at.
        filled += n;
        if (stat != IO_NORMAL)
            break;
    }
    if (buffer != nullptr)
        ep.grabbuffer(buffer, uint32_t(filled));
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

inline uint16_t cp1252tounicode(int b)
{
    // Bytes 0x80 to 0x9F go through the table, so 0x80 gives 0x20AC; the others are their own code
    // points, as 0xE9 gives 0x00E9.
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
// These are the pairs of isoextra turned round, {0x0E, 0xAD} there and {0xAD, 0x0E} here, so a
// byte changed one way comes back the other way. An entry changed in one table needs its partner
// changed too.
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
        // Every byte first maps to itself, so those that neither the matching nor the extra pairs
        // touch pass through unchanged, among them NUL and newline.
        for (int b = 0; b < 256; b++)
            isotomac[b] = mactoiso[b] = (unsigned char)b;
        for (int iso = 0x80; iso < 256; iso++) {
            uint16_t u = cp1252tounicode(iso);
            // A byte without a character is skipped, so that its 0 is never looked up among the
            // Mac code points.
            if (u == 0)
                continue;
            // Two bytes belong together when they stand for the same code point, and each match
            // fills both directions at once.
            for (int mac = 0x80; mac < 256; mac++)
                if (KXmacromantounicode[mac] == u) {
                    isotomac[iso] = (unsigned char)mac;
                    mactoiso[mac] = (unsigned char)iso;
                }
        }
        // The extra pairs come last because they override what the steps above have set, including
        // some control bytes below 0x20.
        for (const auto &e : isoextra)
            isotomac[e[0]] = e[1];
        for (const auto &e : macextra)
            mactoiso[e[0]] = e[1];
    }
};

const Translations &translations()
{
    // The tables are built at the first call and shared by both directions afterwards; nothing
    // changes them later.
    static const Translations t;
    return t;
}

void translate(char *bytes, uint32_t count, const unsigned char *table)
{
    // Plain char may be signed, and a byte from 0x80 up would then index before the table's start.
    unsigned char *p = (unsigned char *)bytes;
    for (uint32_t i = 0; i < count; i++)
        p[i] = table[p[i]];
}

} // namespace

// Translates count bytes in place, one byte for one byte, so the length never changes. NULs do not
// stop it.
void IO_iso_to_mac(char *bytes, uint32_t count)
{
    translate(bytes, count, translations().isotomac);
}

void IO_mac_to_iso(char *bytes, uint32_t count)
{
    translate(bytes, count, translations().mactoiso);
}
