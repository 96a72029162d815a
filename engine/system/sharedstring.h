// KXSharedString: a reference-counted byte string, the form in which pickled objects and other
// data travel between the clipboard, drag and drop and the text converters. It starts with one
// reference; the last release frees the bytes and the string.
#pragma once

#include <cstdint>

class KXSharedString
{
  public:
    // A copy of length bytes with one reference; null when memory ran out.
    static KXSharedString *Create(const char *bytes, uint32_t length);
    // Takes over a new[] buffer of length bytes (freed with the string); null when memory ran
    // out, the buffer then being freed.
    static KXSharedString *CreateNoCopy(char *bytes, uint32_t length);

    void Retain() { references++; }
    void Release();

    const char *GetBytes() const { return bytes; }
    uint32_t GetLength() const { return length; }
    uint32_t GetReferences() const { return references; }

  private:
    KXSharedString(char *p_bytes, uint32_t p_length) : bytes(p_bytes), length(p_length) {}
    ~KXSharedString() { delete[] bytes; }
    KXSharedString(const KXSharedString &) = delete;
    KXSharedString &operator=(const KXSharedString &) = delete;

    uint32_t references = 1;
    char *bytes;
    uint32_t length;
};
