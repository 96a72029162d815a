// KXTextBuffer: text built by appending, for functions and commands that assemble a result
// part by part. It grows by doubling (appending is amortised O(1)) and never past the longest
// text a value may hold; a failed growth reports false and keeps what was built.
#pragma once

#include "kxtypes.h"

#include <cstdint>
#include <cstring>
#include <new>

class KXTextBuffer
{
  public:
    // initial: the capacity to start with, taken when the first byte arrives.
    explicit KXTextBuffer(uint32_t initial = 256) : capacity(initial != 0 ? initial : 256) {}
    ~KXTextBuffer() { delete[] data; }
    KXTextBuffer(const KXTextBuffer &) = delete;
    KXTextBuffer &operator=(const KXTextBuffer &) = delete;

    bool append(const char *s, uint32_t n)
    {
        if (n == 0)
            return true;
        char *p = extend(n);
        if (p == nullptr)
            return false;
        memcpy(p, s, n);
        return true;
    }
    bool append(char c) { return append(&c, 1); }
    bool fill(char c, uint32_t n)
    {
        if (n == 0)
            return true;
        char *p = extend(n);
        if (p == nullptr)
            return false;
        memset(p, c, n);
        return true;
    }
    // Room for n more bytes, which the caller writes at once; null when it cannot grow.
    char *extend(uint32_t n)
    {
        if (!reserve(uint64_t(length) + n))
            return nullptr;
        char *p = data + length;
        length += n;
        return p;
    }
    // Gives back the last n bytes (n at most the length).
    void shrink(uint32_t n) { length -= n; }

    uint32_t size() const { return length; }
    const char *bytes() const { return data; }
    // Hands the bytes over (new[], null when nothing was ever appended); the buffer is empty
    // afterwards.
    char *release()
    {
        char *d = data;
        data = nullptr;
        length = 0;
        return d;
    }

  private:
    bool reserve(uint64_t need)
    {
        if (need > KX_MAX_TEXT_LENGTH)
            return false;
        if (data != nullptr && need <= capacity)
            return true;
        uint64_t c = capacity;
        while (c < need)
            c *= 2;
        if (c > KX_MAX_TEXT_LENGTH)
            c = KX_MAX_TEXT_LENGTH;
        char *d = new (std::nothrow) char[c];
        if (d == nullptr)
            return false;
        if (length != 0)
            memcpy(d, data, length);
        delete[] data;
        data = d;
        capacity = c;
        return true;
    }

    char *data = nullptr;
    uint64_t capacity;
    uint32_t length = 0;
};
