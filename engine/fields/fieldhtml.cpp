// KXField: the htmlText of a card's text or of a range of paragraphs, and reading that HTML
// dialect into paragraphs: one p element per paragraph, character formatting as tags (with
// the engine's own box, threedbox, condensed and expanded), fonts as font elements, links as a
// elements and inline images as img elements. Native text is Mac Roman; characters outside
// ASCII travel as character references.
#include "field.h"

#include "block.h"
#include "charset.h"
#include "colornames.h"
#include "execpoint.h"
#include "fieldconvert.h"
#include "paragraph.h"
#include "textatts.h"
#include "textencoding.h"
#include "textout.h"
#include "unicodenative.h"
#include "variable.h"
#include "widescan.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace
{

// Element numbers.
enum {
    E_HTML = 0,
    E_HEAD = 1,
    E_BODY = 2,
    E_ADDRESS = 3,
    E_H1 = 4,
    E_H6 = 9,
    E_TITLE = 10,
    E_BLOCKQUOTE = 11,
    E_P = 12,
    E_BR = 13,
    E_HR = 14,
    E_PRE = 15,
    E_FONT = 19,
    E_LI = 33,
    E_UL = 34,
    E_OL = 35,
    E_MENU = 36,
    E_DIR = 37,
    E_DL = 38,
    E_DT = 39,
    E_DD = 40,
    E_A = 41,
    E_IMG = 43,
    E_COUNT = 55,
};

struct Tag {
    const char *name;
    int element;
};

// Sorted by byte value.
constexpr Tag tags[] = {
    {"a", 41},        {"address", 3},    {"b", 25},       {"big", 20},  {"blockquote", 11}, {"body", 2},
    {"box", 51},      {"br", 13},        {"caption", 48}, {"cite", 18}, {"code", 26},       {"condensed", 53},
    {"dd", 40},       {"dfn", 31},       {"dir", 37},     {"dl", 38},   {"dt", 39},         {"em", 16},
    {"expanded", 54}, {"font", 19},      {"group", 42},   {"h1", 4},    {"h2", 5},          {"h3", 6},
    {"h4", 7},        {"h5", 8},         {"h6", 9},       {"head", 1},  {"hr", 14},         {"html", 0},
    {"i", 23},        {"img", 43},       {"kbd", 28},     {"key", 30},  {"li", 33},         {"link", 42},
    {"menu", 36},     {"ol", 35},        {"p", 12},       {"pre", 15},  {"samp", 27},       {"small", 21},
    {"strike", 32},   {"strong", 24},    {"sub", 49},     {"sup", 50},  {"table", 44},      {"td", 46},
    {"th", 47},       {"threedbox", 52}, {"title", 10},   {"tr", 45},   {"tt", 29},         {"u", 22},
    {"ul", 34},       {"var", 17},
};

// ISO 8859-1 entity names from 160 (nbsp) to 255 (yuml).
const char *const latin1names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

struct Entity {
    std::string name;
    uint16_t code;
};

// The reader's entities, sorted by name.
const std::vector<Entity> &entities()
{
    static const std::vector<Entity> table = [] {
        std::vector<Entity> t{{"amp", 38}, {"lt", 60}, {"gt", 62}, {"quot", 34}};
        for (int i = 0; i < 96; i++)
            t.push_back({latin1names[i], uint16_t(160 + i)});
        std::sort(t.begin(), t.end(), [](const Entity &a, const Entity &b) { return a.name < b.name; });
        return t;
    }();
    return table;
}

struct Language {
    const char *code;
    uint8_t charset;
};

const Language languages[] = {
    {"ar", 5}, {"el", 12}, {"en", 0}, {"en-UC", 17}, {"en-US", 0}, {"he", 6},     {"ja", 2},
    {"ko", 4}, {"po", 11}, {"ru", 7}, {"th", 14},    {"uk", 10},   {"zh-CN", 13}, {"zh-TW", 3},
};

// The writer's language codes by character set.
const char *const charsetcodes[19] = {
    "en", "en", "ja", "zh-TW", "ko", "ar", "he", "ru",    "tr",    "bg",
    "uk", "po", "el", "zh-CN", "th", "vn", "li", "en-UC", "en-UC",
};

// A space as the C library's isspace sees it in the C locale.
constexpr bool spacebyte(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// An ASCII letter in lower case, any other byte as it is.
inline uint8_t lowerbyte(uint8_t c)
{
    return uint8_t(c | (uint8_t(c - 'A') < 26 ? 0x20 : 0));
}

// The longest tag name.
const size_t LONGEST_TAG = 10;

// The elements of the tag names, found by the name packed in two numbers: its first eight bytes
// in lower case from the lowest byte (lo), the next two and the length above them (hi). Each
// name has a slot of its own (the multiplier of the hash is the first that spreads them so), so
// a name is found or not by one comparison. Worked out at compile time.
class TagTable
{
  public:
    constexpr TagTable()
    {
        for (;; factor = (factor * 6364136223846793005ull + 1442695040888963407ull) | 1) {
            for (Slot &s : slots)
                s = Slot{};
            bool apart = true;
            for (const Tag &t : tags) {
                uint64_t lo = 0;
                uint32_t hi = 0;
                size_t length = 0;
                for (; t.name[length] != '\0'; length++)
                    pack(lo, hi, length, uint8_t(t.name[length]));
                hi |= uint32_t(length) << 16;
                Slot &s = slots[slotof(lo, hi)];
                if (s.element >= 0) {
                    apart = false;
                    break;
                }
                s = {lo, hi, int8_t(t.element)};
            }
            if (apart)
                return;
        }
    }
    // Adds byte i of a name (below LONGEST_TAG) to lo and hi.
    static constexpr void pack(uint64_t &lo, uint32_t &hi, size_t i, uint8_t c)
    {
        if (i < 8)
            lo |= uint64_t(c) << (8 * i);
        else
            hi |= uint32_t(c) << (8 * (i - 8));
    }
    // The element of a packed name (hi with the length), -1 for none.
    int find(uint64_t lo, uint32_t hi) const
    {
        const Slot &s = slots[slotof(lo, hi)];
        return s.lo == lo && s.hi == hi ? s.element : -1;
    }

  private:
    static const unsigned SLOTS = 256;
    constexpr unsigned slotof(uint64_t lo, uint32_t hi) const
    {
        return unsigned(((lo + (uint64_t(hi) << 40)) * factor) >> 56);
    }
    struct Slot {
        uint64_t lo = 0;
        uint32_t hi = 0;
        int8_t element = -1;
    };
    // The multiplier the search finds for the names above, so that it starts there: the table,
    // worked out at compile time, costs one pass. A changed list of names searches on from it.
    uint64_t factor = 0x9423d19c1bae9321ull;
    Slot slots[SLOTS];
};

// Whether the bytes [s, s + n) are the lower-case name given, in any case.
template <size_t N> bool isname(const char *s, size_t n, const char (&name)[N])
{
    if (n != N - 1)
        return false;
    for (size_t i = 0; i < n; i++)
        if (lowerbyte(uint8_t(s[i])) != uint8_t(name[i]))
            return false;
    return true;
}

// The attributes an element gives, and the attributes in force at a level of open elements.
// The style is kept as its flag bits and its weight and expansion nibbles (0: not given); the
// font name as its number in the reader's list of the names met (0: not given), so that levels
// are copied and compared as numbers.
struct Bundle {
    uint32_t font = 0;
    int charset = -1; // -1: none
    uint16_t size = 0;
    uint16_t flags = 0;
    uint8_t weight = 0;
    uint8_t expand = 0;
    int16_t shift = 0;
    bool hascolor = false;
    bool hasbackcolor = false;
    KXColor color{};
    KXColor backcolor{};
};

constexpr Bundle defaultbundle(int element)
{
    Bundle b;
    switch (element) {
    case 3:
    case 16:
    case 17:
    case 18:
    case 23:
        b.flags = FA_ITALIC;
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 9: {
        const uint16_t sizes[] = {34, 24, 18, 14, 0, 10};
        b.weight = 7;
        b.size = sizes[element - 4];
        break;
    }
    case 8:
        b.weight = 7;
        b.flags = FA_ITALIC;
        b.size = 12;
        break;
    case 20:
        b.size = 18;
        break;
    case 21:
        b.size = 10;
        break;
    case 22:
        b.flags = FA_UNDERLINE;
        break;
    case 24:
    case 25:
        b.weight = 7;
        break;
    case 32:
        b.flags = FA_STRIKEOUT;
        break;
    case 41:
        b.flags = FA_LINK;
        break;
    case 49:
        b.shift = 4;
        break;
    case 50:
        b.shift = -4;
        break;
    case 51:
        b.flags = FA_BOX;
        break;
    case 52:
        b.flags = FA_3D_BOX;
        break;
    case 53:
        b.expand = 3;
        break;
    case 54:
        b.expand = 7;
        break;
    default:
        break;
    }
    return b;
}

// The default bundle of every element, worked out at compile time.
constexpr struct Defaults {
    Bundle bundles[E_COUNT];
    constexpr Defaults()
    {
        for (int e = 0; e < E_COUNT; e++)
            bundles[e] = defaultbundle(e);
    }
} defaults;

const Bundle &defaultof(int element)
{
    return defaults.bundles[element];
}

// Adds what a pushed element's bundle gives to the attributes of the level below.
void combine(Bundle &level, const Bundle &b)
{
    if (b.font != 0)
        level.font = b.font;
    if (b.charset != -1)
        level.charset = b.charset;
    if (b.size != 0)
        level.size = b.size;
    level.flags |= b.flags;
    if (b.weight != 0)
        level.weight = b.weight;
    if (b.expand != 0)
        level.expand = b.expand;
    if (b.shift != 0)
        level.shift = b.shift;
    if (b.hascolor) {
        level.hascolor = true;
        level.color = b.color;
    }
    if (b.hasbackcolor) {
        level.hasbackcolor = true;
        level.backcolor = b.backcolor;
    }
}

// Whether the n bytes at a and b are the same: up to 16 by overlapping loads of their first
// and last bytes (an attribute set as short as ` size="18"` cost more in the call of memcmp).
inline bool samebytes(const char *a, const char *b, size_t n)
{
    if (n > 16)
        return memcmp(a, b, n) == 0;
    if (n >= 8) {
        uint64_t a0, a1, b0, b1;
        memcpy(&a0, a, 8);
        memcpy(&a1, a + n - 8, 8);
        memcpy(&b0, b, 8);
        memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return false;
    return true;
}

bool samecolor(const KXColor &a, const KXColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Bundles that give the same run attributes: equal numbers and font names, the colours that
// are given equal.
bool samebundle(const Bundle &a, const Bundle &b)
{
    return a.size == b.size && a.flags == b.flags && a.weight == b.weight && a.expand == b.expand &&
           a.shift == b.shift && a.charset == b.charset && a.hascolor == b.hascolor &&
           a.hasbackcolor == b.hasbackcolor && (!a.hascolor || samecolor(a.color, b.color)) &&
           (!a.hasbackcolor || samecolor(a.backcolor, b.backcolor)) && a.font == b.font;
}

const size_t MOST_OPEN = 10;
const size_t MOST_NAME = 72;

// The number of an element's pushed bundle when it is its default one; the bundles of the
// attributes of font and a elements have numbers from FIRST_ATTRIBUTES on, a bare a element
// BARE_LINK; NO_BUNDLE: a bundle without a number (never matched).
const uint32_t BARE_LINK = E_COUNT;
const uint32_t FIRST_ATTRIBUTES = E_COUNT + 1;
const uint32_t NO_BUNDLE = UINT32_MAX;

// The bundle of an a element without attributes.
constexpr Bundle barelink = [] {
    Bundle b;
    b.flags = FA_LINK;
    return b;
}();

// What a tag does, by its element: gives its default attributes (the elements not named
// here), or what its case in HtmlReader::tag says.
enum : uint8_t { DO_STYLE, DO_TITLE, DO_P, DO_PRE, DO_ATTRIBUTES, DO_NOTHING, DO_BREAK, DO_BLOCK };
struct TagActions {
    uint8_t action[E_COUNT] = {};
    constexpr TagActions()
    {
        action[E_TITLE] = DO_TITLE;
        action[E_P] = DO_P;
        action[E_PRE] = DO_PRE;
        action[E_FONT] = action[E_A] = action[E_IMG] = DO_ATTRIBUTES;
        action[E_UL] = action[E_OL] = action[E_MENU] = action[E_DIR] = action[E_DL] = DO_NOTHING;
        action[E_BR] = action[E_HR] = action[E_LI] = action[E_DT] = action[E_DD] = DO_BREAK;
        for (int e = E_H1; e <= E_H6; e++)
            action[e] = DO_BLOCK;
        action[E_BLOCKQUOTE] = DO_BLOCK;
    }
};
constexpr TagActions tagactions;

// The tags of eight bytes at most without attributes, in lower case ("<b>", "</font>"), found
// by their bytes from "<" to ">" as a number (the lowest byte first): each has a slot of its own
// (as in TagTable), which gives the element and whether the tag closes it.
class ShortTags
{
  public:
    constexpr ShortTags()
    {
        for (;; factor = (factor * 6364136223846793005ull + 1442695040888963407ull) | 1) {
            for (Slot &s : slots)
                s = Slot{};
            bool apart = true;
            for (const Tag &t : tags)
                for (int closing = 0; closing < 2 && apart; closing++) {
                    // The tag's bytes from "<" to ">", the first byte lowest, as the reader
                    // loads them.
                    uint64_t key = 0;
                    unsigned n = 0;
                    const auto add = [&key, &n](char c) {
                        key |= n < 8 ? uint64_t(uint8_t(c)) << (8 * n) : 0;
                        n++;
                    };
                    add('<');
                    if (closing)
                        add('/');
                    for (const char *c = t.name; *c != '\0'; c++)
                        add(*c);
                    add('>');
                    if (n > 8)
                        continue;
                    Slot &s = slots[slotof(key)];
                    if (s.element >= 0)
                        apart = false;
                    s = {key, int8_t(t.element), closing != 0, tagactions.action[t.element]};
                }
            if (apart)
                return;
        }
    }
    // The element of a tag's bytes (a number as above), -1 for none; whether the tag closes
    // it and what it does.
    int find(uint64_t key, bool &closing, uint8_t &action) const
    {
        const Slot &s = slots[slotof(key)];
        closing = s.closing;
        action = s.action;
        return s.key == key ? s.element : -1;
    }

  private:
    static const unsigned SLOTS = 1024;
    constexpr unsigned slotof(uint64_t key) const { return unsigned((key * factor) >> 54); }
    struct Slot {
        uint64_t key = 0;
        int8_t element = -1;
        bool closing = false;
        uint8_t action = 0;
    };
    // The multiplier the search finds for the tags above (see TagTable::factor).
    uint64_t factor = 0x2be95dba2902dc09ull;
    Slot slots[SLOTS];
};

// What each byte is to the reader's loop.
enum : uint8_t { K_PLAIN, K_SPACE, K_CR, K_LF, K_AMP, K_LT };
struct ByteKinds {
    uint8_t kind[256] = {};
    constexpr ByteKinds()
    {
        kind[uint8_t(' ')] = K_SPACE;
        kind[uint8_t('\r')] = K_CR;
        kind[uint8_t('\n')] = K_LF;
        kind[uint8_t('&')] = K_AMP;
        kind[uint8_t('<')] = K_LT;
    }
};
constexpr ByteKinds bytekinds;

// The bytes that end a tag's name: ">" and spaces.
struct NameEnds {
    bool end[256] = {};
    constexpr NameEnds()
    {
        end[uint8_t('>')] = true;
        for (unsigned c = 0; c < 256; c++)
            if (spacebyte(char(c)))
                end[c] = true;
    }
};
constexpr NameEnds nameends;

// The spaces of spacebyte.
struct SpaceBytes {
    bool is[256] = {};
    constexpr SpaceBytes()
    {
        for (unsigned c = 0; c < 256; c++)
            is[c] = spacebyte(char(c));
    }
};
constexpr SpaceBytes spacebytes;

#if defined(KX_WIDE_SCAN)
// The bytes of the thirty-two at p that are markup or line ends, as bits. The four stop bytes
// have four different low nibbles (CR D, LF A, "&" 6, "<" C): a byte is one of them when the
// table entry of its low nibble is the byte itself (bytes from 0x80 give 0 and never match).
__attribute__((target("avx2"))) inline uint64_t widestops(const char *p, __m256i table)
{
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, w), w)));
}

// The stop bits (see StopBits) of count blocks of sixty-four bytes, thirty-two bytes a step.
__attribute__((target("avx2"))) void widestopbits(const char *text, size_t count, uint64_t *bits)
{
    // By low nibble: the stop byte that has it, else 0xFF (which no byte below 0x80 equals).
    const __m256i table =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, '&', -1, -1, -1, '\n', -1, '<', '\r', -1, -1, -1, -1, -1, -1,
                         -1, -1, '&', -1, -1, -1, '\n', -1, '<', '\r', -1, -1);
    for (size_t i = 0; i < count; i++, text += 64)
        bits[i] = widestops(text, table) | widestops(text + 32, table) << 32;
}
#endif

// Where the bytes that are markup or line ends ("<", "&", CR, LF) lie in a text: bit i % 64 of
// word i / 64 for byte i. Made in one pass over the text, so that the end of each stretch of
// text is found by a scan of bits instead of a search of its bytes.
class StopBits
{
  public:
    StopBits(const char *text, size_t length) : words(length / 64 + 1), bits(new uint64_t[words])
    {
        size_t w = 0;
#if defined(KX_WIDE_SCAN)
        if (KXF_wide) {
            widestopbits(text, length / 64, bits.get());
            w = length / 64;
        }
#endif
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<');
        auto stops = [&](const char *p) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            return uint64_t(uint16_t(_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt))))));
        };
        for (; w < length / 64; w++) {
            const char *p = text + w * 64;
            bits[w] = stops(p) | stops(p + 16) << 16 | stops(p + 32) << 32 | stops(p + 48) << 48;
        }
#endif
        for (; w < words; w++) {
            uint64_t m = 0;
            for (size_t i = 0; i < 64 && w * 64 + i < length; i++)
                if ((bytekinds.kind[uint8_t(text[w * 64 + i])] & ~K_SPACE) != 0)
                    m |= uint64_t(1) << i;
            bits[w] = m;
        }
        // The end of the text is a stop too: the scan needs no other end.
        bits[length / 64] |= uint64_t(1) << (length % 64);
    }
    // The offset of the first stop byte at or after offset i (at most the length), or the
    // length for none.
    size_t next(size_t i) const
    {
        size_t w = i >> 6;
        uint64_t m = bits[w] & (~uint64_t(0) << (i & 63));
        while (m == 0)
            m = bits[++w];
        return w << 6 | size_t(__builtin_ctzll(m));
    }

  private:
    size_t words;
    std::unique_ptr<uint64_t[]> bits;
};

class HtmlReader
{
  public:
    HtmlReader(KXField *f, const KXString &t)
        : field(f), builder(f), p(t.sptr), end(t.sptr + t.length), start(t.sptr), stops(t.sptr, t.length)
    {
        const char *fname = nullptr;
        uint16_t h, s, st;
        KXFontStruct *font;
        field->getfontatts(fname, h, s, st, font);
        uint8_t charset = KXF_fontcharset(fname);
        Level &base = levels[0];
        base.current = Bundle{};
        if (charset != 0)
            base.current.charset = charset;
        base.hascurrent = true;
        base.charset = base.current.charset;
        base.element = -1;
        base.number = NO_BUNDLE;
        base.atts = -1;
    }
    KXParagraph *read();

  private:
    void storebyte(uint8_t c);
    void storechar(uint32_t code);
    void storeunit(uint16_t unit);
    // Gives the builder the attributes in force when they changed.
    void apply()
    {
        if (!dirty)
            return;
        if (linktext.empty()) {
            const int64_t known = inner->atts;
            if (known >= 0) {
                builder.setattsindex(uint32_t(known));
                dirty = false;
                return;
            }
        }
        applyatts();
    }
    void applyatts();
    // The innermost level changed: the builder takes the number of its attributes at once when
    // it is known (as apply would), else apply makes them before the next text.
    void changed()
    {
        if (inner->atts >= 0 && linktext.empty()) {
            builder.setattsindex(uint32_t(inner->atts));
            dirty = false;
        } else {
            dirty = true;
        }
    }
    void endparagraph(int element);
    void push(int element, const Bundle &b, uint32_t number);
    void pop(int element)
    {
        // The innermost element closes without changing the levels below it.
        if (inner != levels && inner->element == element) {
            inner--;
            changed();
            return;
        }
        popinner(element);
    }
    void popinner(int element);
    void recompute();
    void tag();
    void entity();
    // Reads the attributes of a tag into b; false when they did more than give attributes (a
    // link's text, an image).
    bool readattributes(const char *q, const char *tagend, int element, Bundle &b);
    // The element of the tag at p (-1 for none), whether it closes it, and where its name and
    // its attributes end (at its ">", or the end of the text); p goes past the tag.
    int parsetag(bool &closing, const char *&nameend, const char *&tagend);
    // What a tag of element does (action: its entry in tagactions).
    void act(int element, uint8_t action, bool closing, const char *tagstart, const char *nameend,
             const char *tagend);
    // Pushes the bundle of the attributes [q, tagend) of a font or a element with its number,
    // taken from the last few met when they are the same bytes.
    void attributes(const char *q, const char *tagend, int element);
    // The attributes in force: those of the innermost level, made from the levels below when
    // not yet made.
    const Bundle &top();
    int charset() const { return inner->charset; }
    // The number of a font name in fontnames, added when new; 0 for the empty name.
    uint32_t fontnumber(const std::string &name);
    // KXU_parsecolor of an attribute's value, the last few values kept: a text mostly names a
    // few colours over and over.
    bool parsecolor(const char *value, size_t length, KXColor &c);

    struct Level {
        Bundle current; // when hascurrent
        int charset;    // current's
        bool hascurrent;
        int element;
        // The number of the bundle pushed (see BARE_LINK), which pushed() finds by it; own
        // holds a bundle without a number.
        uint32_t number;
        Bundle own;
        // The builder's number for the run attributes of current without a link, -1 until
        // they are first used: text inside and after the element takes them again by it.
        int64_t atts;
    };

    KXField *field;
    KXParagraphBuilder builder;
    const char *p;
    const char *end;
    const char *start;
    const StopBits stops;
    // The last attributes made without a link, with the builder's numbers for them.
    struct Known {
        Bundle bundle;
        int64_t index = -1;
    };
    Known recent[8];
    uint32_t recentnext = 0;
    // The levels of open elements, the innermost last, above the level of the field's own
    // attributes (levels[0]).
    Level levels[MOST_OPEN + 1];
    Level *inner = levels; // the innermost level
    // The bundle pushed on a level.
    const Bundle &pushed(const Level &l) const
    {
        if (l.number < E_COUNT)
            return defaultof(int(l.number));
        if (l.number == BARE_LINK)
            return barelink;
        if (l.number == NO_BUNDLE)
            return l.own;
        return numbered[l.number - FIRST_ATTRIBUTES];
    }
    // The builder's numbers of the attributes of a level by the number of the level below's
    // and the number of the bundle pushed on it: a level opened again as before (the same tag
    // inside the same attributes) takes its number at once. The attributes of a level follow
    // from those of the level below and the bundle pushed, so the number found is the one the
    // builder would give.
    struct Step {
        int64_t below = -1;
        uint32_t pushed = NO_BUNDLE;
        int64_t atts = -1;
    };
    Step steps[256];
    static unsigned stepof(int64_t below, uint32_t pushed)
    {
        return unsigned(((uint64_t(below) << 32 | pushed) * 0x9E3779B97F4A7C15ull) >> 56);
    }
    bool pre = false;
    bool hadlineend = false;
    std::string linktext;
    std::string imagesource;
    bool dirty = true;
    uint32_t titlestart = 0;
    // Whether the last bytes of the paragraph's text went in as native bytes (not UTF-16), and
    // the same when the title started.
    bool nativetail = false;
    bool titlenativetail = false;
    std::vector<std::string> fontnames{std::string()};
    std::unordered_map<std::string, uint32_t> fontnumbers;
    struct KnownColor {
        std::string value;
        bool valid = false;
        bool parsed = false;
        KXColor color{};
    };
    KnownColor colors[4];
    uint32_t nextcolor = 0;
    // The last attributes of font and a elements that only gave attributes, as their bytes.
    struct KnownAttributes {
        std::string bytes;
        uint32_t number = NO_BUNDLE;
    };
    // The bundles of the attribute sets kept, by their number from FIRST_ATTRIBUTES.
    std::vector<Bundle> numbered;
    KnownAttributes knownattributes[4];
    uint32_t nextattributes = 0;
};

uint32_t HtmlReader::fontnumber(const std::string &name)
{
    if (name.empty())
        return 0;
    auto found = fontnumbers.find(name);
    if (found != fontnumbers.end())
        return found->second;
    fontnames.push_back(name);
    uint32_t n = uint32_t(fontnames.size() - 1);
    fontnumbers.emplace(name, n);
    return n;
}

bool HtmlReader::parsecolor(const char *value, size_t length, KXColor &c)
{
    for (const KnownColor &k : colors)
        if (k.valid && k.value.size() == length && memcmp(k.value.data(), value, length) == 0) {
            c = k.color;
            return k.parsed;
        }
    KnownColor &k = colors[nextcolor];
    nextcolor = (nextcolor + 1) % (sizeof colors / sizeof *colors);
    k.value.assign(value, length);
    KXColor parsed{};
    char *cname = nullptr;
    // The value up to a NUL byte, as a C string of it would be.
    k.parsed = KXU_parsecolor(KXString(k.value.c_str()), parsed, cname);
    delete[] cname;
    k.color = parsed;
    k.valid = true;
    c = parsed;
    return k.parsed;
}

void HtmlReader::applyatts()
{
    int64_t *known = !linktext.empty() ? nullptr : &inner->atts;
    if (known != nullptr && *known >= 0) {
        builder.setattsindex(uint32_t(*known));
        dirty = false;
        return;
    }
    // A level opened as one before: its number by the level below's and the bundle pushed.
    Step *step = nullptr;
    int64_t below = -1;
    if (known != nullptr && inner != levels && inner->number != NO_BUNDLE) {
        below = inner[-1].atts;
        if (below >= 0) {
            const uint32_t pushed = inner->number;
            step = &steps[stepof(below, pushed)];
            if (step->below == below && step->pushed == pushed) {
                *known = step->atts;
                builder.setattsindex(uint32_t(step->atts));
                dirty = false;
                return;
            }
        }
    }
    const Bundle &b = top();
    // A level that opens with attributes met before (the same tag again) finds their number.
    if (known != nullptr) {
        for (const Known &k : recent)
            if (k.index >= 0 && samebundle(k.bundle, b)) {
                *known = k.index;
                builder.setattsindex(uint32_t(k.index));
                if (step != nullptr)
                    *step = {below, inner->number, k.index};
                dirty = false;
                return;
            }
    }
    KXRunAtts a;
    if (b.font != 0 || b.charset > 0) {
        const std::string &fontname = fontnames[b.font];
        std::string name = fontname.substr(0, fontname.find(','));
        if (name.empty() && b.charset > 0) {
            const char *fname = nullptr;
            uint16_t h, s, st;
            KXFontStruct *font;
            field->getfontatts(fname, h, s, st, font);
            name = fname != nullptr ? fname : "";
            name = name.substr(0, name.find(','));
        }
        const char *language = b.charset > 0 ? KXU_charsettolanguage(uint8_t(b.charset)) : nullptr;
        if (language != nullptr) {
            name += ",";
            name += language;
        }
        a.fontname = name;
    }
    a.size = b.size;
    if (b.flags != 0 || b.weight != 0 || b.expand != 0)
        a.style = uint16_t(b.flags | (b.weight != 0 ? b.weight : 5) | (b.expand != 0 ? b.expand : 5) << 4);
    a.shift = b.shift;
    a.hascolor = b.hascolor;
    a.color = b.color;
    a.hasbackcolor = b.hasbackcolor;
    a.backcolor = b.backcolor;
    a.linktext = linktext;
    builder.setatts(a);
    if (known != nullptr) {
        *known = builder.getattsindex();
        Known &k = recent[recentnext];
        recentnext = (recentnext + 1) % (sizeof recent / sizeof *recent);
        k.bundle = b;
        k.index = *known;
        if (step != nullptr)
            *step = {below, inner->number, *known};
    }
    dirty = false;
}

void HtmlReader::storebyte(uint8_t c)
{
    if (charset() > 0) {
        storeunit(c < 0x80 ? c : KXUnicodeMapFromNativeSingleton(c));
        return;
    }
    apply();
    char b = char(c);
    builder.append(&b, 1, false);
    nativetail = true;
}

void HtmlReader::storeunit(uint16_t unit)
{
    apply();
    const uint32_t before = builder.gettextsize();
    builder.appendunicode(&unit, 1, charset() > 0);
    if (builder.gettextsize() != before)
        nativetail = false;
}

void HtmlReader::storechar(uint32_t code)
{
    if (charset() <= 0) {
        uint8_t native;
        if (code < 0x80) {
            storebyte(uint8_t(code));
            return;
        }
        if (KXUnicodeMapToNativeSingleton(code, native)) {
            storebyte(native);
            return;
        }
    }
    storeunit(uint16_t(code));
}

const Bundle &HtmlReader::top()
{
    Level *l = inner;
    while (!l->hascurrent)
        l--;
    for (; l != inner; l++) {
        l[1].current = l->current;
        combine(l[1].current, pushed(l[1]));
        l[1].hascurrent = true;
    }
    return inner->current;
}

void HtmlReader::recompute()
{
    for (Level *l = levels + 1; l <= inner; l++) {
        const Bundle &b = pushed(*l);
        l->charset = b.charset != -1 ? b.charset : l[-1].charset;
        l->hascurrent = false;
        l->atts = -1;
    }
    dirty = true;
}

inline void HtmlReader::push(int element, const Bundle &b, uint32_t number)
{
    if (inner == levels + MOST_OPEN)
        return;
    // The level's attributes are made only when a run needs them and the builder's number is
    // not known (see top); b is the bundle of the number, or one without a number.
    Level &l = inner[1];
    l.number = number;
    if (number == NO_BUNDLE)
        l.own = b;
    l.hascurrent = false;
    l.charset = b.charset != -1 ? b.charset : inner->charset;
    l.element = element;
    l.atts = -1;
    // Opened as before inside the same attributes: the builder's number is known at once.
    const int64_t below = inner->atts;
    if (below >= 0 && number != NO_BUNDLE) {
        const Step &step = steps[stepof(below, number)];
        if (step.below == below && step.pushed == number)
            l.atts = step.atts;
    }
    inner++;
    changed();
}

void HtmlReader::popinner(int element)
{
    for (Level *l = inner; l != levels; l--)
        if (l->element == element) {
            for (; l != inner; l++)
                l[0] = l[1];
            inner--;
            recompute();
            return;
        }
}

void HtmlReader::endparagraph(int element)
{
    const uint32_t size = builder.gettextsize();
    // The space a line end left at the end: a byte of native text, or a whole unit of UTF-16
    // text (never the last byte of another UTF-16 character).
    if (hadlineend && nativetail && size != 0 && builder.gettext()[size - 1] == ' ')
        builder.truncate(size - 1);
    else if (hadlineend && !nativetail && size >= 2 && builder.endsinunicode()) {
        uint16_t unit;
        memcpy(&unit, builder.gettext() + size - 2, 2);
        if (unit == ' ')
            builder.truncate(size - 2);
    }
    builder.endparagraph();
    if (element >= E_H1 && element <= E_BLOCKQUOTE)
        builder.endparagraph();
    linktext.clear();
    hadlineend = false;
    titlestart = 0;
    dirty = true;
}

void HtmlReader::entity()
{
    // At "&": a numeric reference, a named one, or the "&" itself.
    const char *q = p + 1;
    if (q < end && *q == '#') {
        const char *digits = q + 1;
        const char *r = digits;
        while (r < end && r - digits <= long(MOST_NAME) && isdigit(uint8_t(*r)))
            r++;
        if (r > digits && r < end && *r == ';' && r - digits <= long(MOST_NAME)) {
            unsigned long n = 0;
            for (const char *d = digits; d < r && n <= 0xFFFF; d++)
                n = n * 10 + unsigned(*d - '0');
            if (n <= 0xFFFF) {
                storechar(uint32_t(n));
                p = r + 1;
                return;
            }
        }
        storebyte('&');
        storebyte('#');
        p = q + 1;
        return;
    }
    const char *r = q;
    while (r < end && r - q <= long(MOST_NAME) && *r != ';' && !spacebyte((*r)))
        r++;
    if (r < end && *r == ';' && r > q) {
        const std::string_view name(q, size_t(r - q));
        const std::vector<Entity> &t = entities();
        auto e = std::lower_bound(t.begin(), t.end(), name,
                                  [](const Entity &a, std::string_view n) { return a.name < n; });
        if (e != t.end() && e->name == name) {
            storechar(e->code);
            p = r + 1;
            return;
        }
    }
    storebyte('&');
    p++;
}

bool HtmlReader::readattributes(const char *q, const char *tagend, int element, Bundle &b)
{
    bool only = true;
    while (q < tagend) {
        while (q < tagend && spacebyte((*q)))
            q++;
        const char *name = q;
        while (q < tagend && *q != '=')
            q++;
        const char *nameend = q;
        while (nameend > name && spacebyte(nameend[-1]))
            nameend--;
        if (q >= tagend)
            break;
        q++; // "="
        while (q < tagend && spacebyte((*q)))
            q++;
        const char *v, *vend;
        if (q < tagend && *q == '"') {
            v = ++q;
            while (q < tagend && *q != '"')
                q++;
            vend = q;
            if (q < tagend)
                q++;
        } else {
            v = q;
            while (q < tagend && !spacebyte((*q)) && *q != '"')
                q++;
            vend = q;
        }
        const size_t n = size_t(nameend - name), length = size_t(vend - v);
        if (isname(name, n, "face")) {
            const std::string value(v, length);
            size_t comma = value.find(',');
            bool keepwhole = comma != std::string::npos && comma + 2 == value.size() &&
                             (value[comma + 1] == 'w' || value[comma + 1] == 'W');
            b.font = fontnumber(keepwhole ? value : value.substr(0, comma));
            if (b.charset == -1)
                b.charset = 0;
        } else if (isname(name, n, "size")) {
            // As strtol reads it: spaces, a sign, decimal digits.
            const bool relative = length != 0 && (*v == '+' || *v == '-');
            const char *d = v;
            while (d < vend && spacebyte(*d))
                d++;
            bool negative = false;
            if (d < vend && (*d == '+' || *d == '-'))
                negative = *d++ == '-';
            const char *digits = d;
            long size = 0;
            // Past 100,000 the size is out of range whatever digits follow.
            for (; d < vend && *d >= '0' && *d <= '9'; d++)
                if (size < 100000)
                    size = size * 10 + (*d - '0');
            if (negative)
                size = -size;
            if (d != digits && size > -10000 && size < 10000) {
                static const uint16_t points[] = {14, 8, 10, 12, 14, 17, 20, 25};
                if (relative)
                    size += 4;
                if (size >= 0 && size <= 7)
                    b.size = points[size];
                else if (size > 0)
                    b.size = uint16_t(size);
            }
        } else if (isname(name, n, "color")) {
            KXColor c{};
            if (parsecolor(v, length, c)) {
                b.color = c;
                b.hascolor = true;
            }
        } else if (isname(name, n, "bgcolor")) {
            KXColor c{};
            if (parsecolor(v, length, c)) {
                b.backcolor = c;
                b.hasbackcolor = true;
            }
        } else if (isname(name, n, "lang")) {
            const std::string_view value(v, length);
            b.charset = 0;
            for (const Language &l : languages)
                if (value == l.code)
                    b.charset = l.charset;
        } else if (element == E_IMG && isname(name, n, "src")) {
            // The image stands on one space with the element's attributes.
            const std::string value(v, length);
            linktext.clear();
            push(element, b, NO_BUNDLE);
            imagesource = value;
            dirty = true;
            apply();
            imagesource.clear();
            KXRunAtts a = builder.getatts();
            a.imagesource = value;
            builder.setatts(a);
            char space = ' ';
            builder.append(&space, 1, false);
            nativetail = true;
            pop(element);
            dirty = true;
            only = false;
        } else if (isname(name, n, "href")) {
            linktext.assign(v, length);
            b.flags |= FA_LINK;
            only = false;
        } else if (isname(name, n, "name")) {
            linktext.assign(v, length);
            only = false;
        }
    }
    return only;
}

void HtmlReader::attributes(const char *q, const char *tagend, int element)
{
    const size_t length = size_t(tagend - q);
    for (const KnownAttributes &k : knownattributes)
        if (k.number != NO_BUNDLE && k.bytes.size() == length && samebytes(k.bytes.data(), q, length)) {
            push(element, numbered[k.number - FIRST_ATTRIBUTES], k.number);
            return;
        }
    Bundle b;
    if (!readattributes(q, tagend, element, b)) {
        push(element, b, NO_BUNDLE);
        return;
    }
    KnownAttributes &k = knownattributes[nextattributes];
    nextattributes = (nextattributes + 1) % (sizeof knownattributes / sizeof *knownattributes);
    k.bytes.assign(q, length);
    k.number = uint32_t(FIRST_ATTRIBUTES + numbered.size());
    numbered.push_back(b);
    push(element, b, k.number);
}

// The first ">" at or after q, or null.
const char *findgt(const char *q, const char *end)
{
#if defined(__SSE2__)
    while (end - q >= 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const unsigned gts = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_set1_epi8('>'))));
        if (gts != 0)
            return q + __builtin_ctz(gts);
        q += 16;
    }
#endif
    return static_cast<const char *>(memchr(q, '>', size_t(end - q)));
}

// The elements of the tag names, and the short tags.
constexpr TagTable tagtable;
constexpr ShortTags shorttags;

void HtmlReader::tag()
{
    // At "<": a tag, or the "<" as text when a space follows. A short tag in lower case without
    // attributes is found by its bytes at once.
    const char *tagstart = p;
    bool closing = false;
    const char *nameend, *tagend;
    int element = -1;
    uint8_t action;
    if (end - p >= 8) {
        uint64_t x;
        memcpy(&x, p, sizeof x);
        // The bytes that are ">" have their high bit set here, the first one exactly.
        const uint64_t t = x ^ 0x3E3E3E3E3E3E3E3Eull;
        const uint64_t gts = (t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull;
        if (gts != 0) {
            const unsigned at = unsigned(__builtin_ctzll(gts)) >> 3;
            element = shorttags.find(x & (~uint64_t(0) >> (56 - 8 * at)), closing, action);
            if (element >= 0) {
                p += at + 1;
                nameend = tagend = p - 1;
            }
        }
    }
    if (element < 0) {
        // "<" and a space are text.
        if (p + 1 < end && spacebytes.is[uint8_t(p[1])]) {
            storebyte('<');
            p++;
            return;
        }
        element = parsetag(closing, nameend, tagend);
        if (element < 0)
            return;
        action = tagactions.action[element];
    }
    act(element, action, closing, tagstart, nameend, tagend);
}

int HtmlReader::parsetag(bool &closing, const char *&nameend, const char *&tagend)
{
    const char *q = p + 1;
    if (q < end && *q == '!') {
        const char *gt = static_cast<const char *>(memchr(q, '>', size_t(end - q)));
        p = gt != nullptr ? gt + 1 : end;
        return -1;
    }
    closing = q < end && *q == '/';
    if (closing)
        q++;
    // The name up to ">" or a space, packed in lower case as it is read.
    const char *name = q;
    uint64_t lo = 0;
    uint32_t hi = 0;
    size_t length;
    const char *gt;
#if defined(__SSE2__)
    if (end - p >= 16) {
        // The sixteen bytes from "<" at once: where the name ends (at ">", a space, or past
        // them for a name too long to be a tag's), the bytes in lower case and the first ">".
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Tab to carriage return are the signed bytes below -123 after adding 119, capitals
        // those below -102 after adding 63.
        const __m128i gts = _mm_cmpeq_epi8(w, _mm_set1_epi8('>'));
        const __m128i ends =
            _mm_or_si128(_mm_or_si128(gts, _mm_cmpeq_epi8(w, _mm_set1_epi8(' '))),
                         _mm_cmplt_epi8(_mm_add_epi8(w, _mm_set1_epi8(119)), _mm_set1_epi8(-123)));
        const __m128i capitals = _mm_cmplt_epi8(_mm_add_epi8(w, _mm_set1_epi8(63)), _mm_set1_epi8(-102));
        alignas(16) uint8_t lower[16];
        _mm_store_si128(reinterpret_cast<__m128i *>(lower),
                        _mm_or_si128(w, _mm_and_si128(capitals, _mm_set1_epi8(0x20))));
        const size_t from = size_t(name - p);
        const unsigned stops = unsigned(_mm_movemask_epi8(ends)) >> from;
        length = stops != 0 ? size_t(__builtin_ctz(stops)) : 16 - from;
        if (length <= LONGEST_TAG) {
            memcpy(&lo, lower + from, sizeof lo);
            uint16_t two;
            memcpy(&two, lower + from + 8, sizeof two);
            if (length < 8) {
                lo &= (uint64_t(1) << (8 * length)) - 1;
            } else {
                hi = two & ((1u << (8 * (length - 8))) - 1);
            }
        }
        q = name + length;
        // The first ">" of the sixteen bytes follows the name ("<", "/" and the name have
        // none); without one the search goes on after them.
        const unsigned gtbits = unsigned(_mm_movemask_epi8(gts));
        gt = gtbits != 0 ? p + __builtin_ctz(gtbits) : findgt(p + 16, end);
    } else
#endif
    {
        for (; q < end && !nameends.end[uint8_t(*q)]; q++)
            if (size_t(q - name) < LONGEST_TAG)
                TagTable::pack(lo, hi, size_t(q - name), lowerbyte(uint8_t(*q)));
        length = size_t(q - name);
        gt = q < end ? findgt(q, end) : nullptr;
    }
    tagend = gt != nullptr ? gt : end;
    nameend = q;
    p = gt != nullptr ? gt + 1 : end;
    if (length == 0 || length > LONGEST_TAG)
        return -1;
    return tagtable.find(lo, hi | uint32_t(length) << 16);
}

inline void HtmlReader::act(int element, uint8_t action, bool closing, const char *tagstart, const char *q,
                            const char *tagend)
{
    if (action == DO_STYLE) {
        apply();
        if (closing)
            pop(element);
        else
            push(element, defaultof(element), uint32_t(element));
        return;
    }
    switch (action) {
    case DO_TITLE:
        if (!closing) {
            titlestart = builder.gettextsize();
            titlenativetail = nativetail;
        } else {
            const uint32_t size = builder.gettextsize();
            const uint32_t from = std::min<uint32_t>(titlestart, size);
            field->setlabel(KXString(builder.gettext() + from, size - from));
            builder.truncate(from);
            nativetail = titlenativetail;
        }
        return;
    case DO_P:
        if (closing) {
            // On to the next "<" (a stop byte).
            const size_t length = size_t(end - start);
            size_t i = stops.next(size_t(p - start));
            while (i < length && start[i] != '<')
                i = stops.next(i + 1);
            p = start + i;
        } else if (tagstart != start) {
            apply();
            endparagraph(element);
        }
        return;
    case DO_PRE:
        pre = !closing;
        return;
    case DO_ATTRIBUTES:
        apply();
        if (closing) {
            pop(element);
            if (element == E_A)
                linktext.clear();
        } else if (element == E_A && tagend == q) {
            push(element, barelink, BARE_LINK);
        } else if (element == E_IMG) {
            Bundle b;
            readattributes(q, tagend, element, b);
        } else {
            attributes(q, tagend, element);
        }
        return;
    case DO_NOTHING:
        return;
    default: // DO_BREAK, DO_BLOCK
        if (!closing || !builder.isempty()) {
            apply();
            endparagraph(element);
        }
        if (action == DO_BLOCK) {
            if (closing)
                pop(element);
            else
                push(element, defaultof(element), uint32_t(element));
        }
        return;
    }
}

KXParagraph *HtmlReader::read()
{
    while (p < end) {
        char c = *p;
        uint8_t kind = bytekinds.kind[uint8_t(c)];
        if (kind <= K_SPACE) {
            if (kind == K_SPACE && !pre && hadlineend && builder.isempty()) {
                // A space that follows a line end at the start of a paragraph goes only when
                // another follows it.
                if (p + 1 < end && p[1] == ' ')
                    storebyte(' ');
                p++;
                continue;
            }
            if (charset() > 0) {
                storebyte(uint8_t(c));
                p++;
                continue;
            }
            // A stretch of bytes that are neither markup nor line ends goes in at once, as
            // storebyte would put them in one by one; the stop byte after it is taken at once.
            const char *q = start + stops.next(size_t(p + 1 - start));
            apply();
            builder.append(p, uint32_t(q - p), false);
            nativetail = true;
            p = q;
            if (p == end)
                break;
            c = *p;
            kind = bytekinds.kind[uint8_t(c)];
        }
        switch (kind) {
        case K_LT:
            tag();
            continue;
        case K_AMP:
            if (p + 1 < end && spacebytes.is[uint8_t(p[1])]) {
                storebyte(uint8_t(c));
                p++;
            } else {
                entity();
            }
            continue;
        default:
            break;
        }
        // A line end (CR, LF or CR LF) ends a paragraph in pre, else it is read as a space.
        if (c == '\r' && p + 1 < end && p[1] == '\n')
            p++;
        if (pre) {
            p++;
            apply();
            endparagraph(-1);
            continue;
        }
        hadlineend = true;
        if (!builder.isempty() || (p + 1 < end && p[1] == ' '))
            storebyte(' ');
        p++;
    }
    return builder.finish();
}

// ---- the writer ----

// The tags a style opens, as bits in the order they are written.
enum {
    T_EXPANDED = 1,
    T_CONDENSED = 2,
    T_THREEDBOX = 4,
    T_BOX = 8,
    T_U = 16,
    T_A = 32,
    T_STRIKE = 64,
    T_B = 128,
    T_I = 256,
};

constexpr unsigned styletagsof(uint16_t style)
{
    unsigned t = 0;
    uint16_t expand = uint16_t((style & FA_EXPAND) >> 4);
    if (expand == 7)
        t |= T_EXPANDED;
    if (expand == 3)
        t |= T_CONDENSED;
    if (style & FA_3D_BOX)
        t |= T_THREEDBOX;
    if (style & FA_BOX)
        t |= T_BOX;
    if (style & FA_UNDERLINE)
        t |= T_U;
    if (style & FA_LINK)
        t |= T_A;
    if (style & FA_STRIKEOUT)
        t |= T_STRIKE;
    if ((style & FA_WEIGHT) == 7)
        t |= T_B;
    if (style & FA_ITALIC)
        t |= T_I;
    return t;
}

// The tags of every low byte (the weight and expansion) and every high byte (the other bits) of
// a style.
struct StyleTags {
    uint16_t low[256] = {};
    uint16_t high[256] = {};
    constexpr StyleTags()
    {
        for (unsigned b = 0; b < 256; b++) {
            low[b] = uint16_t(styletagsof(uint16_t(b)));
            high[b] = uint16_t(styletagsof(uint16_t(b << 8)));
        }
    }
};
constexpr StyleTags styletagtable;

unsigned styletags(uint16_t style)
{
    return unsigned(styletagtable.low[style & 0xFF] | styletagtable.high[style >> 8]);
}

// The tag of each bit of styletags, by the bit's number, and its length.
struct OneTag {
    template <size_t N> constexpr OneTag(const char (&s)[N]) : text(s), length(N - 1) {}
    const char *text;
    size_t length;
};
const OneTag closetag[9] = {"</expanded>", "</condensed>", "</threedbox>", "</box>", "</u>",
                            "</a>",        "</strike>",    "</b>",         "</i>"};
const OneTag opentag[9] = {"<expanded>", "<condensed>", "<threedbox>", "<box>", "<u>",
                           "<a>",        "<strike>",    "<b>",         "<i>"};

// ' name="', the value to follow.
template <size_t N> void attrname(KXTextOut &out, const char (&name)[N])
{
    out.put(' ');
    out.lit(name);
    out.lit("=\"");
}

// The value and its closing quote.
void attrvalue(KXTextOut &out, const char *value)
{
    out.put(value, strlen(value));
    out.put('"');
}

// '#RRGGBB"': a colour's value and the closing quote.
void hexcolor(char (&digits)[8], const KXColor &c)
{
    static const char hex[] = "0123456789ABCDEF";
    const uint8_t r = uint8_t(c.red >> 8), g = uint8_t(c.green >> 8), b = uint8_t(c.blue >> 8);
    const char d[8] = {'#',         hex[r >> 4], hex[r & 15], hex[g >> 4],
                       hex[g & 15], hex[b >> 4], hex[b & 15], '"'};
    memcpy(digits, d, 8);
}

bool samergb(bool hasa, const KXColor &a, bool hasb, const KXColor &b)
{
    if (hasa != hasb)
        return false;
    return !hasa || ((a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) &&
                     (a.blue >> 8) == (b.blue >> 8));
}

// A numeric character reference.
void reference(KXTextOut &out, uint16_t code)
{
    out.lit("&#");
    out.decimal(code);
    out.put(';');
}

void nativechar(KXTextOut &out, uint8_t byte)
{
    uint16_t code = KXUnicodeMapFromNativeSingleton(byte);
    if (code > 0xFF || code < 32 || (code >= 127 && code <= 159)) {
        reference(out, code);
    } else if (code == 34) {
        out.lit("&quot;");
    } else if (code == 38) {
        out.lit("&amp;");
    } else if (code == 60) {
        out.lit("&lt;");
    } else if (code == 62) {
        out.lit("&gt;");
    } else if (code >= 160) {
        out.put('&');
        out.put(latin1names[code - 160], strlen(latin1names[code - 160]));
        out.put(';');
    } else {
        out.put(char(code));
    }
}

// The writer of a text's paragraphs: the field's font, size and style are the defaults no tag
// is written for.
struct HtmlWriter {
    HtmlWriter(size_t reserve, KXWriterRuns &runs, uint16_t dsize, uint16_t dstyle)
        : out(reserve), runs(runs), dsize(dsize), dstyle(dstyle), dcharset(runs.font(0).charset),
          dtags(styletags(dstyle))
    {
        // What each view's runs write, worked out once for all of them.
        for (const KXRunView &v : runs.allviews()) {
            Tagged t{};
            t.style = v.style;
            if (v.link != nullptr)
                t.style &= ~FA_LINK;
            t.tags = styletags(t.style);
            t.fonttag = v.font != 0 || v.size != dsize || v.charset != dcharset || v.hascolor || v.hasback;
            if (v.hascolor)
                hexcolor(t.color, v.color);
            if (v.hasback)
                hexcolor(t.back, v.back);
            tagged.push_back(t);
        }
    }
    // The inner HTML of a paragraph read by runs.
    void paragraph(const KXWriterRuns::Paragraph &p);

    // The elements written and not yet closed, innermost last: a style tag by its bit's number in
    // styletags, or one of these.
    enum : uint8_t { E_FONT = 9, E_SUB, E_SUP };
    uint8_t open[12];
    int depth = 0;
    // Where the open font element's start tag is in out, and its length.
    size_t fontat = 0, fontlength = 0;
    // The elements closed only because an element under them was closed, outermost first: they
    // are opened again before anything more is written, unless they are closed first, so that
    // tags always nest.
    uint8_t reopen[12];
    int reopens = 0;

    void writeclose(uint8_t e)
    {
        if (e < E_FONT)
            out.put(closetag[e].text, closetag[e].length);
        else if (e == E_FONT)
            out.lit("</font>");
        else if (e == E_SUB)
            out.lit("</sub>");
        else
            out.lit("</sup>");
    }
    void writeopen(uint8_t e)
    {
        if (e < E_FONT) {
            out.put(opentag[e].text, opentag[e].length);
        } else if (e == E_FONT) {
            // Copied first: the buffer may move while the copy is appended.
            std::string tag(out.data() + fontat, fontlength);
            fontat = out.size();
            out.put(tag);
        } else {
            out.lit(e == E_SUB ? "<sub>" : "<sup>");
        }
        open[depth++] = e;
    }
    // Closes an element: those opened inside it are closed first and kept to be opened again. An
    // element never written gets its closing tag alone.
    void close(uint8_t e)
    {
        for (int k = 0; k < reopens; k++)
            if (reopen[k] == e) {
                // Already closed with an element under it.
                memmove(reopen + k, reopen + k + 1, size_t(reopens - k - 1));
                reopens--;
                return;
            }
        int at = depth - 1;
        while (at >= 0 && open[at] != e)
            at--;
        if (at < 0) {
            writeclose(e);
            return;
        }
        // Those above are deeper than any kept before: they go in front, outermost first.
        int above = depth - 1 - at;
        memmove(reopen + above, reopen, size_t(reopens));
        for (int k = depth - 1; k > at; k--) {
            writeclose(open[k]);
            reopen[k - at - 1] = open[k];
        }
        reopens += above;
        writeclose(e);
        depth = at;
    }
    // Opens again the elements closed only for nesting.
    void reopenkept()
    {
        for (int k = 0; k < reopens; k++)
            writeopen(reopen[k]);
        reopens = 0;
    }
    // Closes the style tags of closing (bits of styletags).
    void closestyles(unsigned closing)
    {
        static const uint8_t order[] = {8, 7, 6, 5, 4, 3, 2};
        for (uint8_t bit : order)
            if (closing & (1u << bit))
                close(bit);
        if (closing & T_CONDENSED)
            close(1);
        else if (closing & T_EXPANDED)
            close(0);
    }

    KXTextOut out;
    KXWriterRuns &runs;
    // By view: the style written (less the link bit of a run with a link), its tags, and the
    // colours as '#RRGGBB"'.
    struct Tagged {
        uint16_t style;
        unsigned tags;
        bool fonttag; // the runs have a font tag of their own
        char color[8];
        char back[8];
    };
    std::vector<Tagged> tagged;
    const uint16_t dsize;
    const uint16_t dstyle;
    const uint8_t dcharset;
    const unsigned dtags;
};

void HtmlWriter::paragraph(const KXWriterRuns::Paragraph &p)
{
    // The native bytes that nativechar writes as themselves.
    static const KXPlainBytes plain(126, "\"&<>");
    const char *text = p.text;
    const uint32_t textsize = p.textsize;
    uint16_t openstyle = dstyle;
    unsigned opentags = dtags; // styletags(openstyle)
    bool fontopen = false;
    uint32_t fname = 0; // the number of the open font's name
    uint16_t fsize = dsize;
    uint8_t fcharset = dcharset;
    bool fhascolor = false, fhasback = false;
    KXColor fcolor{}, fback{};
    int16_t writtenshift = 0;
    enum { NONE, STYLE, FONT } lastopening = NONE;
    unsigned lastbits = 0;
    depth = 0;
    reopens = 0;
    // The bytes before plainend from where the search started are plain: one search covers the
    // runs it reaches.
    uint32_t plainend = 0;
    const KXWriterRuns::Run *all = runs.runs().data();
    for (const KXWriterRuns::Run *at = all + p.first; at != all + p.end; at++) {
        const KXWriterRuns::Run &r = *at;
        const KXRunView &v = runs.view(r);
        const uint32_t name = v.font;
        const uint16_t size = v.size;
        const Tagged &t = tagged[r.view];
        const uint16_t style = t.style;
        const uint8_t charset = v.charset;
        const char *link = v.link;
        const bool linkstyle = (v.style & FA_LINK) != 0;
        const KXColor &color = v.color, &back = v.back;
        const bool hascolor = v.hascolor, hasback = v.hasback;
        const int16_t shift = v.shift;

        if (shift != writtenshift) {
            if (writtenshift != 0)
                close(writtenshift > 0 ? E_SUB : E_SUP);
            writtenshift = 0;
        }
        const unsigned tags = t.tags;
        unsigned closing = opentags & ~tags;
        if (closing != 0 && !(lastopening == STYLE && closing == lastbits)) {
            if (lastopening == FONT) {
                if (fontopen)
                    close(E_FONT);
                closestyles(opentags & ~dtags);
            } else {
                closestyles(opentags & ~dtags);
                if (fontopen)
                    close(E_FONT);
            }
            openstyle = dstyle;
            opentags = dtags;
            fontopen = false;
            fname = 0;
            fsize = dsize;
            fcharset = dcharset;
            fhascolor = fhasback = false;
            lastopening = NONE;
        }
        if (openstyle != style && (opentags & ~tags) != 0) {
            closestyles(opentags & ~tags);
        }

        bool samefont = name == fname && size == fsize && charset == fcharset &&
                        samergb(hascolor, color, fhascolor, fcolor) &&
                        samergb(hasback, back, fhasback, fback);
        if (!samefont) {
            if (fontopen) {
                close(E_FONT);
                fontopen = false;
                fname = 0;
                fsize = dsize;
                fcharset = dcharset;
                fhascolor = fhasback = false;
            }
            if (t.fonttag) {
                reopenkept();
                fontat = out.size();
                out.lit("<font");
                if (name != 0) {
                    const std::string &n = runs.font(name).name;
                    attrname(out, "face");
                    out.put(n.data(), std::min(n.find(','), n.size()));
                    out.put('"');
                }
                if (size != dsize) {
                    attrname(out, "size");
                    out.decimal(size);
                    out.put('"');
                }
                if (charset != dcharset) {
                    attrname(out, "lang");
                    attrvalue(out, charset < 19 ? charsetcodes[charset] : "en");
                }
                if (hascolor) {
                    attrname(out, "color");
                    out.put(t.color, 8);
                }
                if (hasback) {
                    attrname(out, "bgcolor");
                    out.put(t.back, 8);
                }
                out.put('>');
                fontlength = out.size() - fontat;
                open[depth++] = E_FONT;
                fontopen = true;
                fname = name;
                fsize = size;
                fcharset = charset;
                fhascolor = hascolor;
                fcolor = color;
                fhasback = hasback;
                fback = back;
                lastopening = FONT;
            }
        }
        if (style != openstyle) {
            reopenkept();
            lastbits = tags & ~opentags;
            lastopening = STYLE;
            for (uint8_t bit = 0; bit < 9; bit++)
                if (lastbits & (1u << bit))
                    writeopen(bit);
            openstyle = style;
            opentags = tags;
        }
        reopenkept();
        if (shift != writtenshift) {
            writeopen(shift > 0 ? E_SUB : E_SUP);
            writtenshift = shift;
        }
        if (link != nullptr) {
            out.lit("<a");
            if (linkstyle)
                attrname(out, "href");
            else
                attrname(out, "name");
            attrvalue(out, link);
            out.put('>');
        }
        const uint16_t bi = r.index, bs = r.size;
        if (v.image != nullptr) {
            out.lit("<img");
            attrname(out, "src");
            attrvalue(out, v.image);
            out.put('>');
        } else if (r.block->getflag(BF_HAS_UNICODE)) {
            for (uint16_t i = 0; i + 1 < bs; i += 2) {
                uint16_t unit;
                memcpy(&unit, text + bi + i, 2);
                reference(out, unit);
            }
            // An odd byte at the end (native text given a UTF-16 font) is a native character.
            if ((bs & 1) != 0)
                nativechar(out, uint8_t(text[bi + bs - 1]));
        } else {
            // Stretches of bytes that stand for themselves go in at once.
            plain.write(out, text, textsize, bi, uint32_t(bi) + bs, plainend,
                        [&](uint8_t c) { nativechar(out, c); });
        }
        if (link != nullptr)
            out.lit("</a>");
    }
    // Everything closes here: nothing is opened again.
    if (writtenshift != 0)
        close(writtenshift > 0 ? E_SUB : E_SUP);
    if (openstyle != dstyle)
        closestyles(opentags & ~dtags);
    if (fontopen)
        close(E_FONT);
    reopens = 0;
}

} // namespace

void KXField::getparagraphhtml(KXExecPoint &ep, KXParagraph *first, KXParagraph *last)
{
    const char *dname = nullptr;
    uint16_t dheight, dsize, dstyle;
    KXFontStruct *dfont;
    getfontatts(dname, dheight, dsize, dstyle, dfont);
    // Room for the text and some markup at once: a megabyte grown step by step is copied over
    // and over, each copy touching fresh pages.
    size_t estimate = 0;
    for (KXParagraph *q = first; q != nullptr; q = q == last ? nullptr : q->next())
        estimate += q->gettextsize() + q->gettextsize() / 4 + 16;
    KXWriterRuns runs(this, dname, dsize, dstyle);
    runs.read(first, last);
    HtmlWriter w(estimate, runs, dsize, dstyle);
    for (const KXWriterRuns::Paragraph &p : runs.paragraphs()) {
        if (&p != runs.paragraphs().data())
            w.out.put('\n');
        w.out.lit("<p>");
        if (p.textsize != 0)
            w.paragraph(p);
        w.out.lit("</p>");
    }
    // The value takes the writer's buffer as it is.
    uint32_t length = uint32_t(w.out.size());
    ep.grabbuffer(w.out.release(), length);
}

void KXField::gethtml(uint32_t cardid, KXExecPoint &ep)
{
    KXParagraph *ring = opentext(cardid);
    getparagraphhtml(ep, ring, ring->prev());
    closetext(cardid, ring, false);
}

KXParagraph *KXField::htmltoparagraphs(const KXString &text)
{
    HtmlReader reader(this, text);
    return reader.read();
}

bool KXField::sethtml(uint32_t cardid, const KXString &text)
{
    if (getstate(CS_FIELD_CONVERTING)) {
        if (KXresult != nullptr)
            KXresult->value.assign_string(KXString("can't set HTMLtext while images are loading"));
        return false;
    }
    setstate(true, CS_FIELD_CONVERTING);
    KXParagraph *ring = htmltoparagraphs(text);
    if (KXfoundfield == this)
        clearfound();
    setparagraphs(ring, cardid);
    setstate(false, CS_FIELD_CONVERTING);
    return true;
}
