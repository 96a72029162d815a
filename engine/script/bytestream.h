// KXObjectOutputStream / KXObjectInputStream over memory: the byte writer and reader that the
// array stream and arrayEncode / arrayDecode use. Every multi-byte number is big-endian; every
// operation returns an IO_stat. The reader never reads past the block it was given: asking for
// more than is left gives IO_EOF.
//
// These are the in-memory forms only (no stream handle, no scrambling key). The object streams
// of the stack-file layer keep the same operations and names, and replace this header when they
// are built over IO_header.
#ifndef KX_BYTESTREAM_H
#define KX_BYTESTREAM_H

#include "kxtypes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

class KXObjectOutputStream
{
  public:
    // A growable memory block; with a limit, writes that would pass it fail with IO_ERROR (a
    // full device).
    explicit KXObjectOutputStream(uint32_t p_limit = UINT32_MAX) : limit(p_limit) {}
    ~KXObjectOutputStream() { delete[] buffer; }
    KXObjectOutputStream(const KXObjectOutputStream &) = delete;
    KXObjectOutputStream &operator=(const KXObjectOutputStream &) = delete;

    IO_stat Write(const void *bytes, uint32_t count)
    {
        if (count == 0)
            return IO_NORMAL;
        if (count > limit - length)
            return IO_ERROR;
        if (count > capacity - length && !grow(length + count))
            return IO_ERROR;
        memcpy(buffer + length, bytes, count);
        length += count;
        return IO_NORMAL;
    }
    IO_stat WriteU8(uint8_t v) { return Write(&v, 1); }
    IO_stat WriteU16(uint16_t v)
    {
        uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        return Write(b, 2);
    }
    IO_stat WriteU32(uint32_t v)
    {
        uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        return Write(b, 4);
    }
    IO_stat WriteU64(uint64_t v)
    {
        uint8_t b[8];
        for (int i = 0; i < 8; i++)
            b[i] = uint8_t(v >> (56 - 8 * i));
        return Write(b, 8);
    }
    // The IEEE bit pattern as a big-endian 64-bit integer.
    IO_stat WriteFloat64(double v)
    {
        uint64_t bits;
        memcpy(&bits, &v, 8);
        return WriteU64(bits);
    }
    // The bytes and a NUL; a null text is a single 0 byte.
    IO_stat WriteCString(const char *text)
    {
        if (text == nullptr)
            return WriteU8(0);
        return Write(text, uint32_t(strlen(text) + 1));
    }
    // Nothing is held back in memory.
    IO_stat Flush(bool /*final*/ = true) { return IO_NORMAL; }

    const char *getbytes() const { return buffer; }
    uint32_t getlength() const { return length; }
    // Hands the written bytes (new[], possibly null when empty) to the caller.
    void takebuffer(char *&r_bytes, uint32_t &r_length)
    {
        r_bytes = buffer;
        r_length = length;
        buffer = nullptr;
        length = capacity = 0;
    }

  private:
    bool grow(uint32_t needed)
    {
        uint64_t newcap = capacity < 256 ? 256 : uint64_t(capacity) * 2;
        while (newcap < needed)
            newcap *= 2;
        if (newcap > UINT32_MAX)
            newcap = UINT32_MAX;
        char *nb = new (std::nothrow) char[newcap];
        if (nb == nullptr)
            return false;
        if (length != 0)
            memcpy(nb, buffer, length);
        delete[] buffer;
        buffer = nb;
        capacity = uint32_t(newcap);
        return true;
    }

    char *buffer = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;
    uint32_t limit;
};

class KXObjectInputStream
{
  public:
    // Reads from the given bytes (not copied; they must outlive the stream), at most length of
    // them.
    KXObjectInputStream(const char *p_bytes, uint32_t p_length) : bytes(p_bytes), length(p_length) {}

    // Copies count bytes, or skips them when dest is null; IO_EOF, reading nothing, when fewer
    // are left.
    IO_stat Read(void *dest, uint32_t count)
    {
        if (count > length - position)
            return IO_EOF;
        if (dest != nullptr && count != 0)
            memcpy(dest, bytes + position, count);
        position += count;
        return IO_NORMAL;
    }
    // The bytes not read yet.
    uint32_t getremaining() const { return length - position; }
    IO_stat ReadU8(uint8_t &r_v)
    {
        if (length - position < 1)
            return IO_EOF;
        r_v = uint8_t(bytes[position++]);
        return IO_NORMAL;
    }
    IO_stat ReadU16(uint16_t &r_v)
    {
        uint8_t b[2];
        IO_stat stat = Read(b, 2);
        if (stat == IO_NORMAL)
            r_v = uint16_t((b[0] << 8) | b[1]);
        return stat;
    }
    IO_stat ReadU32(uint32_t &r_v)
    {
        uint8_t b[4];
        IO_stat stat = Read(b, 4);
        if (stat == IO_NORMAL)
            r_v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        return stat;
    }
    IO_stat ReadU64(uint64_t &r_v)
    {
        uint8_t b[8];
        IO_stat stat = Read(b, 8);
        if (stat == IO_NORMAL) {
            uint64_t v = 0;
            for (int i = 0; i < 8; i++)
                v = (v << 8) | b[i];
            r_v = v;
        }
        return stat;
    }
    IO_stat ReadFloat64(double &r_v)
    {
        uint64_t bits;
        IO_stat stat = ReadU64(bits);
        if (stat == IO_NORMAL)
            memcpy(&r_v, &bits, 8);
        return stat;
    }
    // Up to and including the next NUL, into a new malloc'd text; null when the text is empty.
    // IO_EOF when the block ends before a NUL, IO_ERROR when memory runs out.
    IO_stat ReadCString(char *&r_text)
    {
        if (position >= length)
            return IO_EOF;
        const char *start = bytes + position;
        const void *nul = memchr(start, 0, length - position);
        if (nul == nullptr)
            return IO_EOF;
        uint32_t n = uint32_t(static_cast<const char *>(nul) - start);
        if (n == 0) {
            r_text = nullptr;
            position += 1;
            return IO_NORMAL;
        }
        char *text = static_cast<char *>(malloc(n + 1));
        if (text == nullptr)
            return IO_ERROR;
        memcpy(text, start, n + 1);
        position += n + 1;
        r_text = text;
        return IO_NORMAL;
    }
    // Reads and drops the rest of the block.
    IO_stat Flush()
    {
        position = length;
        return IO_NORMAL;
    }

    uint32_t getposition() const { return position; }

  private:
    const char *bytes;
    uint32_t length;
    uint32_t position = 0;
};

#endif // KX_BYTESTREAM_H
