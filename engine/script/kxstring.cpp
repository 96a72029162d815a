// The text view's operations and the native (Mac Roman) case tables.

#include "kxstring.h"

#include <cstring>

namespace
{

// Upper-case and lower-case letters of Mac Roman that are not ASCII: {upper, lower}.
struct CasePair {
    unsigned char upper;
    unsigned char lower;
};
constexpr CasePair macroman_pairs[] = {
    {0x80, 0x8A}, // A diaeresis
    {0x81, 0x8C}, // A ring
    {0x82, 0x8D}, // C cedilla
    {0x83, 0x8E}, // E acute
    {0x84, 0x96}, // N tilde
    {0x85, 0x9A}, // O diaeresis
    {0x86, 0x9F}, // U diaeresis
    {0xCB, 0x88}, // A grave
    {0xCC, 0x8B}, // A tilde
    {0xCD, 0x9B}, // O tilde
    {0xAE, 0xBE}, // AE
    {0xAF, 0xBF}, // O slash
    {0xCE, 0xCF}, // OE
    {0xD9, 0xD8}, // Y diaeresis
    {0xE5, 0x89}, // A circumflex
    {0xE6, 0x90}, // E circumflex
    {0xE7, 0x87}, // A acute
    {0xE8, 0x91}, // E diaeresis
    {0xE9, 0x8F}, // E grave
    {0xEA, 0x92}, // I acute
    {0xEB, 0x94}, // I circumflex
    {0xEC, 0x95}, // I diaeresis
    {0xED, 0x93}, // I grave
    {0xEE, 0x97}, // O acute
    {0xEF, 0x99}, // O circumflex
    {0xF1, 0x98}, // O grave
    {0xF2, 0x9C}, // U acute
    {0xF3, 0x9E}, // U circumflex
    {0xF4, 0x9D}, // U grave
};

constexpr unsigned char lowerof(unsigned c)
{
    if (c >= 'A' && c <= 'Z')
        return (unsigned char)(c + 32);
    for (const CasePair &p : macroman_pairs)
        if (p.upper == c)
            return p.lower;
    return (unsigned char)c;
}

constexpr unsigned char upperof(unsigned c)
{
    if (c >= 'a' && c <= 'z')
        return (unsigned char)(c - 32);
    for (const CasePair &p : macroman_pairs)
        if (p.lower == c)
            return p.upper;
    return (unsigned char)c;
}

} // namespace

// Constant-initialised, so the tables are right even before start-up runs.
#define KX_L4(i) lowerof(i), lowerof(i + 1), lowerof(i + 2), lowerof(i + 3)
#define KX_L16(i) KX_L4(i), KX_L4(i + 4), KX_L4(i + 8), KX_L4(i + 12)
#define KX_L64(i) KX_L16(i), KX_L16(i + 16), KX_L16(i + 32), KX_L16(i + 48)
#define KX_U4(i) upperof(i), upperof(i + 1), upperof(i + 2), upperof(i + 3)
#define KX_U16(i) KX_U4(i), KX_U4(i + 4), KX_U4(i + 8), KX_U4(i + 12)
#define KX_U64(i) KX_U16(i), KX_U16(i + 16), KX_U16(i + 32), KX_U16(i + 48)

namespace
{
constexpr unsigned char LOWERCASING[256] = {KX_L64(0u), KX_L64(64u), KX_L64(128u), KX_L64(192u)};
constexpr unsigned char UPPERCASING[256] = {KX_U64(0u), KX_U64(64u), KX_U64(128u), KX_U64(192u)};
} // namespace

unsigned char KXlowercasingtable[256] = {KX_L64(0u), KX_L64(64u), KX_L64(128u), KX_L64(192u)};
unsigned char KXuppercasingtable[256] = {KX_U64(0u), KX_U64(64u), KX_U64(128u), KX_U64(192u)};

#undef KX_L4
#undef KX_L16
#undef KX_L64
#undef KX_U4
#undef KX_U16
#undef KX_U64

// A copy of the tables worked out at compile time: start-up calls it, and it costs a copy, not
// the search of the pairs for each of the 512 bytes.
void KXU_initcasetables()
{
    memcpy(KXlowercasingtable, LOWERCASING, sizeof LOWERCASING);
    memcpy(KXuppercasingtable, UPPERCASING, sizeof UPPERCASING);
}

bool KXString::split(char c, KXString &head, KXString &tail) const
{
    const char *p = length != 0 ? (const char *)memchr(sptr, c, length) : nullptr;
    if (p == nullptr) {
        head.set(sptr, length);
        tail.set(nullptr, 0);
        return true;
    }
    uint32_t hl = (uint32_t)(p - sptr);
    head.set(sptr, hl);
    tail.set(p + 1, length - hl - 1);
    return true;
}

bool KXString::equalnocase(const KXString &other) const
{
    if (length != other.length)
        return false;
    const unsigned char *a = (const unsigned char *)sptr;
    const unsigned char *b = (const unsigned char *)other.sptr;
    for (uint32_t i = 0; i < length; i++)
        if (a[i] != b[i] && KXlowercasingtable[a[i]] != KXlowercasingtable[b[i]])
            return false;
    return true;
}

bool KXString::equalexact(const KXString &other) const
{
    return length == other.length && (length == 0 || memcmp(sptr, other.sptr, length) == 0);
}
