// KXObjectOutputStream / KXObjectInputStream: the byte writer and reader of tagged, length-counted
// blocks (the extended block of an object's record in a stack file) and of the array stream and
// arrayEncode / arrayDecode. Every multi-byte number is big-endian; every operation returns an
// IO_stat. The reader never reads past the block it was given: asking for more than is left gives
// IO_EOF.
//
// Each works either over memory (a growable block to write, a given block to read) or over a
// stream handle, buffering 16384 bytes at a time; over a handle a key (the password-protected
// stack's) scrambles the whole block as one text, part by part as the buffer is flushed, and
// the reader takes in the whole keyed block at its first fill to unscramble it.
#ifndef KX_BYTESTREAM_H
#define KX_BYTESTREAM_H

#include "kxtypes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

struct IO_header;

// Reads count bytes from the stream into a new[] buffer of count + 1 bytes (the last one a NUL),
// never allocating far beyond what the stream can still hold: IO_EOF when it holds fewer.
IO_stat IO_read_block(char *&bytes, uint32_t count, IO_header *stream);

class KXObjectOutputStream
{
  public:
    // A growable memory block; with a limit, writes that would pass it fail with IO_ERROR (a
    // full device).
    explicit KXObjectOutputStream(uint32_t p_limit = UINT32_MAX) : limit(p_limit) {}
    // Writes to the stream handle, scrambled with key (borrowed) when it is not null.
    KXObjectOutputStream(IO_header *p_stream, const char *p_key) : stream(p_stream), key(p_key) {}
    ~KXObjectOutputStream() { delete[] buffer; }
    KXObjectOutputStream(const KXObjectOutputStream &) = delete;
    KXObjectOutputStream &operator=(const KXObjectOutputStream &) = delete;

    IO_stat Write(const void *bytes, uint32_t count);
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
    // The IEEE bit pattern as a big-endian 32- or 64-bit integer.
    IO_stat WriteFloat32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return WriteU32(bits);
    }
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
    // A tag header: one word (tag in bits 0-7, size in bits 8-30) when the tag is at most 255
    // and the size at most 0x7FFFFF, else two words (bit 31 of the first set).
    IO_stat WriteTag(uint32_t tag, uint32_t size);
    // Over a handle, writes what is ready; the last call, after the last value, is final and
    // writes everything. Over memory nothing is held back.
    IO_stat Flush(bool final = true);

    // Over memory: the bytes written.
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
    bool grow(uint32_t needed);

    IO_header *stream = nullptr;
    const char *key = nullptr;
    // Bytes of the block scrambled so far (the stream scrambler's count).
    uint32_t scrambled = 0;
    char *buffer = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;
    uint32_t limit = UINT32_MAX;
};

class KXObjectInputStream
{
  public:
    // Reads from the given bytes (not copied; they must outlive the stream), at most length of
    // them.
    KXObjectInputStream(const char *p_bytes, uint32_t p_length) : bytes(p_bytes), length(p_length) {}
    // Reads a block of p_length bytes from the stream handle, unscrambled with key (borrowed)
    // when it is not null.
    KXObjectInputStream(IO_header *p_stream, uint32_t p_length, const char *p_key)
        : stream(p_stream), key(p_key), budget(p_length)
    {
    }
    ~KXObjectInputStream() { delete[] owned; }
    KXObjectInputStream(const KXObjectInputStream &) = delete;
    KXObjectInputStream &operator=(const KXObjectInputStream &) = delete;

    // Copies count bytes, or skips them when dest is null; IO_EOF, reading nothing, when fewer
    // are left in the block.
    IO_stat Read(void *dest, uint32_t count);
    // The bytes of the block not read yet.
    uint32_t getremaining() const { return length - position + budget; }
    IO_stat ReadU8(uint8_t &r_v)
    {
        if (position < length) {
            r_v = uint8_t(bytes[position++]);
            return IO_NORMAL;
        }
        return Read(&r_v, 1);
    }
    IO_stat ReadU16(uint16_t &r_v)
    {
        uint8_t b[2];
        IO_stat stat = Read(b, 2);
        if (stat == IO_NORMAL)
            r_v = uint16_t((b[0] << 8) | b[1]);
        return stat;
    }
    IO_stat ReadS16(int16_t &r_v)
    {
        uint16_t v;
        IO_stat stat = ReadU16(v);
        if (stat == IO_NORMAL)
            r_v = int16_t(v);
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
    IO_stat ReadFloat32(float &r_v)
    {
        uint32_t bits;
        IO_stat stat = ReadU32(bits);
        if (stat == IO_NORMAL)
            memcpy(&r_v, &bits, 4);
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
    IO_stat ReadCString(char *&r_text);
    // A tag header as WriteTag writes it; r_headerlength is 4 or 8.
    IO_stat ReadTag(uint32_t &r_tag, uint32_t &r_size, uint32_t &r_headerlength);
    // Remembers the current position; Skip(n) then moves to the mark plus n: IO_ERROR when the
    // position is already beyond it, otherwise the bytes in between are read and dropped.
    void Mark() { mark = getposition(); }
    IO_stat Skip(uint32_t n);
    // Reads and drops the rest of the block, so that a handle stands just after it.
    IO_stat Flush() { return Read(nullptr, getremaining()); }

    // The number of bytes of the block read so far.
    uint32_t getposition() const { return consumed + position; }

  private:
    // Brings more of the block into the buffer; IO_EOF when none is left.
    IO_stat Fill();

    IO_header *stream = nullptr;
    const char *key = nullptr;
    // The bytes of the block not yet taken from the handle.
    uint32_t budget = 0;
    const char *bytes = nullptr;
    char *owned = nullptr;
    // The fill level of the buffer and the read position in it.
    uint32_t length = 0;
    uint32_t position = 0;
    // The bytes of the block that the buffer has moved past.
    uint32_t consumed = 0;
    uint32_t mark = 0;
};

#endif // KX_BYTESTREAM_H
