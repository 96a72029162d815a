// KXString: a borrowed view of text (pointer and length), not NUL-terminated, owning nothing.
// The owner of the bytes must outlive the view.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// The native encoding's (Mac Roman) case tables; every case-insensitive comparison, hash and
// case conversion goes through them. They hold the Mac Roman mapping from the moment the
// program is loaded (constant initialisation), so they are usable before start-up.
extern unsigned char KXlowercasingtable[256];
extern unsigned char KXuppercasingtable[256];

// Fills both case tables: each starts as the identity and then takes the upper- and lower-case
// forms of the native script's letters. Called at start-up; calling it again is harmless.
void KXU_initcasetables();

struct KXString {
    const char *sptr = nullptr;
    uint32_t length = 0;

    KXString() = default;
    KXString(const char *p, uint32_t l) : sptr(p), length(l) {}
    explicit KXString(const char *cstr) : sptr(cstr), length(cstr ? (uint32_t)strlen(cstr) : 0) {}

    const char *getstring() const { return sptr; }
    uint32_t getlength() const { return length; }
    // The text as a std::string (empty for a null string).
    std::string tostd() const { return sptr != nullptr ? std::string(sptr, length) : std::string(); }
    void set(const char *p, uint32_t l)
    {
        sptr = p;
        length = l;
    }
    bool empty() const { return length == 0; }

    // Head before the first occurrence of c and tail after it; without c, head is the whole
    // text and tail is empty (null pointer, length 0). Always true.
    bool split(char c, KXString &head, KXString &tail) const;

    // Equal lengths and equal bytes compared through KXlowercasingtable.
    bool equalnocase(const KXString &other) const;
    // Equal lengths and equal bytes.
    bool equalexact(const KXString &other) const;
};
