// Stack-file primitives: big-endian integers and length-prefixed strings.
#include "iofile.h"

#include "stream.h"

#include <new>

namespace
{

// Reads n bytes (at most 4) and assembles them most significant first.
IO_stat readbig(uint32_t &value, uint32_t n, IO_header *stream)
{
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
    const char nul = '\0';
    return KXS_write(&nul, 1, 1, stream);
}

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
    if (at >= 0 && size > 0 && size >= (uint64_t)at && (uint64_t)prefix > size - (uint64_t)at)
        return IO_EOF;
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
