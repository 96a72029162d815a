// Stack-file primitives: the byte-level reading and writing of integers and length-prefixed
// strings that every part of a stack file is made of. Multi-byte integers are big-endian on the
// stream whatever the host; strings carry a 1-, 2- or 4-byte prefix that counts their bytes
// and the terminating NUL (0 for the null string). All return the stream's status: 0 normal,
// 2 error, 3 a read came up short.
#pragma once

#include "kxtypes.h"
#include "stream.h"

#include <cstdint>

class KXExecPoint;

// The key of the password-protected stack being read or written, or null.
extern char *KXencryptstring;
// Set while reading data written under another character set.
extern bool KXtranslatechars;

// size x count bytes; count comes back as the number of whole items read.
IO_stat IO_read(void *dest, uint32_t size, uint32_t &count, IO_header *stream);
IO_stat IO_write(const void *src, uint32_t size, uint32_t count, IO_header *stream);

// The position of a memory read stream (a stack file is read whole into one) when n more bytes
// are left in it, else null: such reads take the bytes in place, inline, without a call per
// field. Everything else (files, short data, a script being stopped) goes through KXS_read.
inline const uint8_t *IO_inplace(IO_header *stream, uint32_t n)
{
    if (stream->fptr != nullptr || (stream->flags & (IO_FAKE | IO_FAKEWRITE)) != IO_FAKE || KXabortscript)
        return nullptr;
    uint32_t left = stream->len - uint32_t(stream->ioptr - stream->buffer);
    return n <= left ? reinterpret_cast<const uint8_t *>(stream->ioptr) : nullptr;
}
// Reads n bytes (at most 4) through the stream and assembles them most significant first.
IO_stat IO_readbigslow(uint32_t &value, uint32_t n, IO_header *stream);
// The same for N bytes, taken in place from a memory stream when they are there.
template <uint32_t N> inline IO_stat IO_readbig(uint32_t &value, IO_header *stream)
{
    if (stream != nullptr) {
        if (const uint8_t *at = IO_inplace(stream, N)) {
            uint32_t v = 0;
            for (uint32_t i = 0; i < N; i++)
                v = (v << 8) | at[i];
            value = v;
            stream->ioptr += N;
            return IO_NORMAL;
        }
    }
    return IO_readbigslow(value, N, stream);
}

inline IO_stat IO_read_uint1(uint8_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = IO_readbig<1>(v, stream);
    *dest = (uint8_t)v;
    return stat;
}
inline IO_stat IO_read_int1(int8_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = IO_readbig<1>(v, stream);
    *dest = (int8_t)(uint8_t)v;
    return stat;
}
inline IO_stat IO_read_uint2(uint16_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = IO_readbig<2>(v, stream);
    *dest = (uint16_t)v;
    return stat;
}
inline IO_stat IO_read_int2(int16_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = IO_readbig<2>(v, stream);
    *dest = (int16_t)(uint16_t)v;
    return stat;
}
inline IO_stat IO_read_uint4(uint32_t *dest, IO_header *stream)
{
    return IO_readbig<4>(*dest, stream);
}
inline IO_stat IO_read_int4(int32_t *dest, IO_header *stream)
{
    uint32_t v;
    IO_stat stat = IO_readbig<4>(v, stream);
    *dest = (int32_t)v;
    return stat;
}

IO_stat IO_write_uint1(uint8_t value, IO_header *stream);
IO_stat IO_write_int1(int8_t value, IO_header *stream);
IO_stat IO_write_uint2(uint16_t value, IO_header *stream);
IO_stat IO_write_int2(int16_t value, IO_header *stream);
IO_stat IO_write_uint4(uint32_t value, IO_header *stream);
IO_stat IO_write_int4(int32_t value, IO_header *stream);

// The IEEE value in the host's own byte order, never swapped (binary values of file commands).
IO_stat IO_write_real8(double value, IO_header *stream);
IO_stat IO_write_real4(float value, IO_header *stream);
IO_stat IO_read_real8(double *dest, IO_header *stream);
IO_stat IO_read_real4(float *dest, IO_header *stream);

// Writes a NUL-terminated text (null: the null string) with a prefix of width 1, 2 or 4 bytes;
// another width writes nothing.
IO_stat IO_write_string(const char *string, IO_header *stream, uint8_t width);
// Reads a string of the given prefix width into a new[] buffer (null for the null string, or
// on failure, or for a width other than 1, 2 or 4). The buffer always ends with a NUL.
IO_stat IO_read_string(char *&string, IO_header *stream, uint8_t width);
// The counted forms: count bytes (null bytes: the null string). With utf16 the bytes are 16-bit
// units in host order, stored big-endian and never translated; the caller's bytes are left as
// they were. The reader gives the count without the NUL.
IO_stat IO_write_string(const char *bytes, uint32_t count, IO_header *stream, bool utf16, uint8_t width);
IO_stat IO_read_string(char *&bytes, uint32_t &count, IO_header *stream, bool utf16, uint8_t width);

// A text and a second run of bytes in one record: a 32-bit total, the text and its NUL, the run
// and a final 0 byte. A null text is written as empty; an empty text reads back as null.
IO_stat IO_write_string_extended(const char *text, const char *run, uint32_t runlength, IO_header *stream);
IO_stat IO_read_string_extended(char *&text, char *&run, uint32_t &runlength, IO_header *stream);

// Reads one line into buffer (capacity n, n > 0): the line ends at the first LF that follows
// another byte, and the stream is left just after that LF. IO_EOF when nothing is left.
IO_stat IO_fgets(char *buffer, uint32_t n, IO_header *stream);
// Reads from the current position to the end of the stream into ep as its string value.
IO_stat IO_read_to_eof(IO_header *stream, KXExecPoint &ep);

// Translate count bytes in place between Latin-1 (Windows code page 1252) and Mac Roman, for
// text written under the other character set. Both tables keep 0x00-0x7F and map the upper
// halves character for character; the characters one set lacks are parked on control codes of
// the other, so that most text survives a round trip.
void IO_iso_to_mac(char *bytes, uint32_t count);
void IO_mac_to_iso(char *bytes, uint32_t count);
