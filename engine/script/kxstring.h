// KXString: a borrowed view of text (pointer and length), not NUL-terminated, owning nothing.
// The owner of the bytes must outlive the view.
#pragma once
// Engineers: read DEVELOPERS.md at the top of the tree before changing anything.

#include <cstdint>
#include <cstring>

// The native encoding's case tables, filled at start-up; every case-insensitive comparison,
// hash and case conversion goes through them.
extern unsigned char KXlowercasingtable[256];
extern unsigned char KXuppercasingtable[256];

struct KXString {
    const char *sptr = nullptr;
    uint32_t length = 0;

    KXString() = default;
    KXString(const char *p, uint32_t l) : sptr(p), length(l) {}
    explicit KXString(const char *cstr) : sptr(cstr), length(cstr ? (uint32_t)strlen(cstr) : 0) {}

    const char *getstring() const { return sptr; }
    uint32_t getlength() const { return length; }
    void set(const char *p, uint32_t l)
    {
        sptr = p;
        length = l;
    }
    bool empty() const { return length == 0; }

    // Head before the first occurrence of c and tail after it; without c, head is the whole
    // text and tail is empty.
    bool split(char c, KXString &head, KXString &tail) const;
};
