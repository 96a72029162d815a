// One step of decoding UTF-8, shared by the device (input-method text) and the Xlib backend (typed
// and composed text). Each caller keeps its own rule for what a malformed sequence becomes.
#ifndef KX_PLATFORM_UTF8STEP_H
#define KX_PLATFORM_UTF8STEP_H

#include <cstddef>
#include <cstdint>

struct KXUTF8Step {
    char32_t value; // the decoded value; the lone byte itself when the sequence is malformed
    size_t length;  // bytes taken: the sequence's length, or 1 when it is malformed
    bool ok;        // a lead byte with all its continuation bytes present
};

// Decodes the sequence that starts at u[i] (i < n). A lead byte that starts no sequence (a
// continuation byte, C0, C1, F5 to FF) or a sequence cut short or broken by a byte that is no
// continuation is malformed and takes one byte. The value of a well-formed sequence is not checked
// further: callers decide about surrogates and values above U+10FFFF.
inline KXUTF8Step kxutf8step(const unsigned char *u, size_t n, size_t i)
{
    unsigned char c = u[i];
    size_t len = c < 0x80                   ? 1
                 : (c >= 0xC2 && c <= 0xDF) ? 2
                 : (c >= 0xE0 && c <= 0xEF) ? 3
                 : (c >= 0xF0 && c <= 0xF4) ? 4
                                            : 0;
    uint32_t v = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; k++) {
        ok = (u[i + k] & 0xC0) == 0x80;
        v = (v << 6) | (u[i + k] & 0x3Fu);
    }
    if (!ok)
        return {char32_t(c), 1, false};
    return {char32_t(v), len, true};
}

#endif
