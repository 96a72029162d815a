// The line-break and word-break tables of field text: ranges sorted by code point, searched by
// halving.

#include "unicodeprops.h"

#include "wordbreaktable.h"

#include <cstddef>

namespace
{

// Both ends belong to the range. The rows of a table must ascend without overlapping, since find()
// discards half of them at each step; a row out of order would make it miss code points that are
// listed.
struct Range {
    uint32_t first;
    uint32_t last;
};

// Characters between which a line may break anywhere: the ideographic and South-East Asian
// scripts of the Basic Multilingual Plane.
const Range ideographs[] = {
    {0x0E01, 0x0E3A},                   // Thai
    {0x0E40, 0x0E4E}, {0x0E81, 0x0EDF}, // Lao
    {0x1000, 0x109F},                   // Myanmar
    {0x1100, 0x11FF},                   // Hangul jamo
    {0x1780, 0x17FF},                   // Khmer
    {0x1950, 0x19DF},                   // Tai Le, New Tai Lue
    {0x2E80, 0x2FDF},                   // CJK radicals
    {0x2FF0, 0x2FFF}, {0x3003, 0x3004}, {0x3006, 0x3007}, {0x3012, 0x3013}, {0x3020, 0x3029},
    {0x3030, 0x303A}, {0x303D, 0x303F}, {0x3042, 0x3042}, // hiragana without the small letters
    {0x3044, 0x3044}, {0x3046, 0x3046}, {0x3048, 0x3048}, {0x304A, 0x3062}, {0x3064, 0x3082},
    {0x3084, 0x3084}, {0x3086, 0x3086}, {0x3088, 0x308D}, {0x308F, 0x3094}, {0x309F, 0x309F},
    {0x30A2, 0x30A2}, // katakana without the small letters
    {0x30A4, 0x30A4}, {0x30A6, 0x30A6}, {0x30A8, 0x30A8}, {0x30AA, 0x30C2}, {0x30C4, 0x30E2},
    {0x30E4, 0x30E4}, {0x30E6, 0x30E6}, {0x30E8, 0x30ED}, {0x30EF, 0x30F4}, {0x30F7, 0x30FA},
    {0x30FF, 0x30FF}, {0x3105, 0x312F},                   // Bopomofo
    {0x3131, 0x318E},                                     // Hangul compatibility jamo
    {0x3190, 0x31BF}, {0x31C0, 0x31EF}, {0x3200, 0x33FF}, // enclosed CJK, compatibility
    {0x3400, 0x4DBF},                                     // CJK extension A
    {0x4E00, 0x9FFF},                                     // CJK ideographs
    {0xA000, 0xA4CF},                                     // Yi
    {0xAC00, 0xD7A3},                                     // Hangul syllables
    {0xF900, 0xFAFF},                                     // CJK compatibility ideographs
    {0xFE30, 0xFE4F},                                     // CJK compatibility forms
    {0xFE50, 0xFE6F},                                     // small forms
    {0xFF01, 0xFF60},                                     // fullwidth forms
    {0xFFE0, 0xFFE6},
};

// The class is two bits that KXUnicodeCanBreakBetween tests separately: bit 1 forbids a break
// before the character, bit 2 one after it, so glue (3) forbids both. A code point in no row has
// class 0 and forbids neither.
struct Class {
    uint32_t first;
    uint32_t last;
    uint8_t cls;
};

// Line-break classes: 1 no break before, 2 no break after, 3 glue.
const Class classes[] = {
    {0x0000, 0x0008, 1}, {0x000E, 0x001F, 1}, {0x0021, 0x0021, 1}, {0x0022, 0x0022, 2}, {0x0027, 0x0028, 2},
    {0x0029, 0x0029, 1}, {0x002C, 0x002C, 1}, {0x002E, 0x002E, 1}, {0x003A, 0x003B, 1}, {0x003F, 0x003F, 1},
    {0x005B, 0x005B, 2}, {0x005D, 0x005D, 1}, {0x007B, 0x007B, 2}, {0x007D, 0x007D, 1}, {0x00A0, 0x00A0, 3},
    {0x00AB, 0x00AB, 2}, {0x00BB, 0x00BB, 2}, {0x0300, 0x036F, 1}, {0x2007, 0x2007, 3}, {0x2011, 0x2011, 3},
    {0x2018, 0x2018, 2}, {0x2019, 0x2019, 1}, {0x201C, 0x201C, 2}, {0x201D, 0x201D, 1}, {0x202F, 0x202F, 3},
    {0x2060, 0x2060, 3}, {0x3001, 0x3002, 1}, {0x3008, 0x3008, 2}, {0x3009, 0x3009, 1}, {0x300A, 0x300A, 2},
    {0x300B, 0x300B, 1}, {0x300C, 0x300C, 2}, {0x300D, 0x300D, 1}, {0x300E, 0x300E, 2}, {0x300F, 0x300F, 1},
    {0x3010, 0x3010, 2}, {0x3011, 0x3011, 1}, {0x3014, 0x3014, 2}, {0x3015, 0x3015, 1}, {0x3041, 0x3041, 1},
    {0x3043, 0x3043, 1}, {0x3045, 0x3045, 1}, {0x3047, 0x3047, 1}, {0x3049, 0x3049, 1}, {0x3063, 0x3063, 1},
    {0x3083, 0x3083, 1}, {0x3085, 0x3085, 1}, {0x3087, 0x3087, 1}, {0x308E, 0x308E, 1}, {0x309B, 0x309E, 1},
    {0x30A1, 0x30A1, 1}, {0x30A3, 0x30A3, 1}, {0x30A5, 0x30A5, 1}, {0x30A7, 0x30A7, 1}, {0x30A9, 0x30A9, 1},
    {0x30C3, 0x30C3, 1}, {0x30E3, 0x30E3, 1}, {0x30E5, 0x30E5, 1}, {0x30E7, 0x30E7, 1}, {0x30EE, 0x30EE, 1},
    {0x30F5, 0x30F6, 1}, {0x30FB, 0x30FE, 1}, {0xFEFF, 0xFEFF, 3}, {0xFF01, 0xFF01, 1}, {0xFF08, 0xFF08, 2},
    {0xFF09, 0xFF09, 1}, {0xFF0C, 0xFF0C, 1}, {0xFF0E, 0xFF0E, 1}, {0xFF1A, 0xFF1B, 1}, {0xFF1F, 0xFF1F, 1},
    {0xFF3B, 0xFF3B, 2}, {0xFF3D, 0xFF3D, 1}, {0xFF5B, 0xFF5B, 2}, {0xFF5D, 0xFF5D, 1},
};

// Works for any row type with inclusive first and last members; the table's length comes from its
// array type. The result points into the table itself, or is null when cp falls in a gap: 0x0E3F
// lies between the rows ending at 0x0E3A and starting at 0x0E40.
template <class T, size_t N> const T *find(const T (&table)[N], uint32_t cp)
{
    // The rows still possible are [lo, hi), so hi starts one past the last row and an empty
    // interval ends the search.
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (cp < table[mid].first)
            hi = mid;
        else if (cp > table[mid].last)
            lo = mid + 1;
        else
            return &table[mid];
    }
    return nullptr;
}

} // namespace

// The small kana are absent here and have class 1 instead: after 0x3042 a break before 0x3041 is
// refused, and between two small kana neither side counts as ideographic.
bool KXUnicodeCodepointIsIdeographicLookup(uint32_t cp)
{
    return find(ideographs, cp) != nullptr;
}

uint8_t KXUnicodeCodepointGetBreakClass(uint32_t cp)
{
    // The combining marks' row and the glue inside it: the narrower row wins.
    if (cp == 0x034F)
        return 3;
    const Class *c = find(classes, cp);
    return c != nullptr ? c->cls : 0;
}

// Takes single UTF-16 units. Surrogates lie in no row of the ideographs table, so a pair never
// counts as ideographic here. White space on the left allows the break before any class is looked
// at, even ahead of closing punctuation.
bool KXUnicodeCanBreakBetween(uint16_t left, uint16_t right)
{
    // White space by the C locale's rules (the engine never depends on the process locale).
    if (left < 256 && (left == ' ' || (left >= 9 && left <= 13)))
        return true;
    // The comparison spares Latin and other low text the search. It relies on the first ideographs
    // row starting at 0x0E01; a row added below that would never be reached from here.
    bool li = left > 0x0E00 && KXUnicodeCodepointIsIdeographicLookup(left);
    bool ri = right > 0x0E00 && KXUnicodeCodepointIsIdeographicLookup(right);
    if (!li && !ri)
        return false;
    // One ideographic side is enough, but either neighbour can veto. Between 0x4E00 and 0x3002 the
    // right side's class 1 refuses the break; with the two swapped, class 1 on the left has no bit
    // 2 and the break is allowed.
    return (KXUnicodeCodepointGetBreakClass(left) & 2) == 0 &&
           (KXUnicodeCodepointGetBreakClass(right) & 1) == 0;
}

uint8_t KXUnicodeCodepointGetWordBreakClass(uint32_t cp)
{
    if (cp > 0xFFFF)
        return 0;
    // The rows must ascend by their upper 16 bits, without overlaps, for this search to work.
    size_t lo = 0, hi = sizeof KXwordbreakclasses / sizeof *KXwordbreakclasses;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const uint32_t row = KXwordbreakclasses[mid];
        const uint32_t first = row >> 16;
        // Bits 3 to 15 hold the distance from first to last, not a count, so 0 means a single code
        // point and a row spans at most 8192. For example, 0x004100CA would give first 0x41, last
        // 0x41 + 25 = 0x5A and class 2.
        const uint32_t last = first + ((row & 0xFFFF) >> 3);
        if (cp < first)
            hi = mid;
        else if (cp > last)
            lo = mid + 1;
        else
            return uint8_t(row & 7);
    }
    return 0;
}

namespace
{

// The values are the low three bits of the KXwordbreakclasses rows, so their order must match that
// table. The eight of them use up those bits: a ninth class would need another row layout.
enum : uint8_t {
    WB_OTHER,
    WB_KATAKANA,
    WB_ALETTER,
    WB_MIDLETTER,
    WB_MIDNUM,
    WB_MIDNUMLET,
    WB_NUMERIC,
    WB_EXTENDNUMLET
};

// A negative value stands for no character and gets WB_OTHER, so callers can pass one for a
// neighbour beyond the text.
uint8_t wordclass(int32_t c)
{
    return c < 0 ? uint8_t(WB_OTHER) : KXUnicodeCodepointGetWordBreakClass(uint32_t(c));
}

} // namespace

// Decides on the boundary between left and right; before and after are the characters one further
// out. They matter only when a middle character is next to the boundary, and are looked up only
// then.
bool KXUnicodeCanBreakWordBetween(int32_t before, int32_t left, int32_t right, int32_t after)
{
    const uint8_t l = wordclass(left), r = wordclass(right);
    // WB_MIDNUMLET counts as a middle character for both letters and digits, so it sets both
    // flags.
    const bool lmidletter = l == WB_MIDLETTER || l == WB_MIDNUMLET;
    const bool lmidnum = l == WB_MIDNUM || l == WB_MIDNUMLET;
    const bool rmidletter = r == WB_MIDLETTER || r == WB_MIDNUMLET;
    const bool rmidnum = r == WB_MIDNUM || r == WB_MIDNUMLET;
    switch (l) {
    case WB_ALETTER:
        if (r == WB_ALETTER || r == WB_NUMERIC || r == WB_EXTENDNUMLET)
            return false;
        // A middle character joins only when letters stand on both sides. With classes letter,
        // middle, letter this refuses the break before the middle one; if after is negative or no
        // letter, the break is allowed.
        if (rmidletter && wordclass(after) == WB_ALETTER)
            return false;
        break;
    case WB_NUMERIC:
        if (r == WB_NUMERIC || r == WB_ALETTER || r == WB_EXTENDNUMLET)
            return false;
        if (rmidnum && wordclass(after) == WB_NUMERIC)
            return false;
        break;
    case WB_KATAKANA:
        if (r == WB_KATAKANA || r == WB_EXTENDNUMLET)
            return false;
        break;
    case WB_EXTENDNUMLET:
        if (r == WB_ALETTER || r == WB_NUMERIC || r == WB_KATAKANA || r == WB_EXTENDNUMLET)
            return false;
        break;
    default:
        break;
    }
    // The other half of the same rule: the boundary has moved past the middle character, now on
    // the left, so the earlier letter is in before. Both halves are needed to keep such a word
    // whole. The switch has no case for middle classes, so they arrive here through default.
    if (r == WB_ALETTER && lmidletter && wordclass(before) == WB_ALETTER)
        return false;
    // The same for digits: in numeric, middle, numeric the check in the switch holds the first
    // boundary and this one the second.
    if (r == WB_NUMERIC && lmidnum && wordclass(before) == WB_NUMERIC)
        return false;
    return true;
}
