// What the htmlText and rtfText writers share: the output buffer, the search for stretches of
// bytes written as they are, a run's attributes and the numbered font names.
#include "textout.h"

#include "fieldconvert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

KXTextOut::KXTextOut(size_t reserve)
{
    start = at = new char[reserve != 0 ? reserve : 1];
    end = start + (reserve != 0 ? reserve : 1);
}

void KXTextOut::grow(size_t n)
{
    size_t used = size();
    size_t capacity = size_t(end - start) * 2;
    if (capacity < used + n)
        capacity = used + n;
    char *bigger = new char[capacity];
    memcpy(bigger, start, used);
    delete[] start;
    start = bigger;
    at = start + used;
    end = start + capacity;
}

char *KXTextOut::release()
{
    char *b = start;
    start = at = end = nullptr;
    return b;
}

KXPlainBytes::KXPlainBytes(uint8_t h, const char *o) : high(h)
{
    for (size_t i = 0; i < 4 && o[i] != '\0'; i++)
        others[i] = o[i];
    for (int b = 32; b <= high; b++)
        table[b] = true;
    // Slots not given hold 0, which is not plain anyway.
    for (char c : others)
        table[uint8_t(c)] = false;
}

size_t KXPlainBytes::span(const char *p, size_t n) const
{
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time. As signed bytes, the plain ones are those from 32 up (the bytes
    // from 128 up are negative) and not above high.
    const __m128i low = _mm_set1_epi8(32);
    const __m128i top = _mm_set1_epi8(char(high));
    const __m128i o0 = _mm_set1_epi8(others[0]), o1 = _mm_set1_epi8(others[1]);
    const __m128i o2 = _mm_set1_epi8(others[2]), o3 = _mm_set1_epi8(others[3]);
    // The bytes of v that are not plain.
    auto bad = [&](__m128i v) {
        __m128i out = _mm_or_si128(_mm_cmpgt_epi8(v, top), _mm_cmpgt_epi8(low, v));
        __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, o0), _mm_cmpeq_epi8(v, o1)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, o2), _mm_cmpeq_epi8(v, o3)));
        return _mm_or_si128(out, other);
    };
    // Thirty-two bytes a step while none is found, then the block of sixteen that holds it.
    for (; i + 32 <= n; i += 32) {
        __m128i a = bad(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        __m128i b = bad(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16)));
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0)
            break;
    }
    for (; i + 16 <= n; i += 16) {
        int mask = _mm_movemask_epi8(bad(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))));
        if (mask != 0)
            return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    while (i < n && table[uint8_t(p[i])])
        i++;
    return i;
}

KXFontNames::KXFontNames(const char *fieldfont)
{
    const char *n = fieldfont != nullptr ? fieldfont : "";
    entries.push_back({n, KXF_fontcharset(n)});
}

uint32_t KXFontNames::add(const char *name)
{
    const size_t length = strlen(name);
    uint32_t e = 0;
    while (e < entries.size() &&
           !(entries[e].name.size() == length && memcmp(entries[e].name.data(), name, length) == 0))
        e++;
    if (e == entries.size())
        entries.push_back({name, KXF_fontcharset(name)});
    if (keys.size() < MOST_KEYS) {
        keys.push_back({name, e});
    } else {
        keys[nextkey] = {name, e};
        nextkey = (nextkey + 1) % MOST_KEYS;
    }
    return e;
}
