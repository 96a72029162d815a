// KXByteBuffer: bytes built up by a function before they become its result. It grows
// geometrically (appending is amortised O(1)), never past the longest text a value may hold, and
// reports a failed growth instead of throwing; the bytes are new[] so that an exec point can take
// them over (KXExecPoint::grabbuffer).
#pragma once

#include "kxtypes.h"

#include <cstdint>
#include <cstring>
#include <new>

class KXByteBuffer
{
  public:
    KXByteBuffer() = default;
    KXByteBuffer(const KXByteBuffer &) = delete;
    KXByteBuffer &operator=(const KXByteBuffer &) = delete;
    ~KXByteBuffer() { delete[] bytes; }

    uint32_t size() const { return length; }
    char *data() { return bytes; }

    // Room for n more bytes; false when the text would pass KX_MAX_TEXT_LENGTH or memory runs
    // out (the bytes are then kept as they were).
    bool reserve(uint64_t n)
    {
        uint64_t want = (uint64_t)length + n;
        if (want <= capacity)
            return true;
        if (want > KX_MAX_TEXT_LENGTH)
            return false;
        uint64_t grown = capacity < 64 ? 64 : (uint64_t)capacity * 2;
        if (grown < want)
            grown = want;
        if (grown > KX_MAX_TEXT_LENGTH)
            grown = KX_MAX_TEXT_LENGTH;
        char *b = new (std::nothrow) char[grown];
        if (b == nullptr)
            return false;
        if (length != 0)
            memcpy(b, bytes, length);
        delete[] bytes;
        bytes = b;
        capacity = (uint32_t)grown;
        return true;
    }
    // Appends n copies of c (reserve first); the address of the first, or null on failure.
    char *fill(char c, uint64_t n)
    {
        if (!reserve(n))
            return nullptr;
        char *at = bytes + length;
        if (n != 0)
            memset(at, c, n);
        length += (uint32_t)n;
        return at;
    }
    bool append(const void *p, uint64_t n)
    {
        if (!reserve(n))
            return false;
        if (n != 0)
            memcpy(bytes + length, p, n);
        length += (uint32_t)n;
        return true;
    }
    // Hands the bytes (new[], null when nothing was ever reserved) to the caller.
    char *release(uint32_t &r_length)
    {
        char *b = bytes;
        r_length = length;
        bytes = nullptr;
        length = capacity = 0;
        return b;
    }

  private:
    char *bytes = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;
};
