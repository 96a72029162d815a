// The RTF reader: a tokenizer, a stack of group states, the font and colour tables, and the
// text of the run being built, converted to UTF-16 from the encodings of its fonts.
#include "rtfreader.h"

#include "rtfconverter.h"
#include "unicodenative.h"
#include "widescan.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// Token kinds; values carry TOKEN_VALUE.
enum {
    T_UNKNOWN = 0,
    T_END = 1,
    T_CHAR = 2,
    T_BIN = 4,
    T_OPEN = 5,
    T_CLOSE = 6,
    T_SKIP = 7,
    T_LINE = 8,
    T_TAB = 9,
    T_U = 10,
    T_PAR = 11,
    T_UC = 12,
    T_DEFF = 13,
    T_FONTTBL = 14,
    T_F = 15,
    T_FCHARSET = 16,
    T_FS = 17,
    T_CPG = 18,
    T_FNAME = 19,
    T_COLORTBL = 20,
    T_RED = 21,
    T_BLUE = 22,
    T_GREEN = 23,
    T_B = 24,
    T_DN = 25,
    T_I = 26,
    T_PLAIN = 27,
    T_STRIKE = 28,
    T_UL = 29,
    T_ULNONE = 30,
    T_UP = 31,
    T_CF = 32,
    T_HIGHLIGHT = 33,
    T_ANSI = 34,
    T_MAC = 35,
    T_PC = 36,
    T_PCA = 37,
    T_ANSICPG = 38,
    T_CELL = 39,
    T_ROW = 40,
    T_ASTERISK = 41, // "\*": skips its group like kind 7, and is watched for in the font table
};
const uint32_t TOKEN_VALUE = 0x80000000u;

// A control word of up to eight letters as a number: its bytes, the first lowest.
constexpr uint64_t wordkey(const char *w)
{
    uint64_t k = 0;
    for (int i = 0; i < 8 && w[i] != '\0'; i++)
        k |= uint64_t(uint8_t(w[i])) << (8 * i);
    return k;
}

// The control words of up to eight letters and their kinds.
struct Keyword {
    const char *word;
    uint32_t kind;
};
constexpr Keyword keywords[] = {
    {"line", T_LINE},
    {"bin", T_BIN},
    {"tab", T_TAB},
    {"u", T_U},
    {"par", T_PAR},
    {"uc", T_UC},
    {"header", T_SKIP},
    {"info", T_SKIP},
    {"object", T_SKIP},
    {"pict", T_SKIP},
    {"deff", T_DEFF},
    {"fonttbl", T_FONTTBL},
    {"f", T_F},
    {"fcharset", T_FCHARSET},
    {"fs", T_FS},
    {"cpg", T_CPG},
    {"fname", T_FNAME},
    {"colortbl", T_COLORTBL},
    {"red", T_RED},
    {"green", T_GREEN},
    {"blue", T_BLUE},
    {"b", T_B},
    {"dn", T_DN},
    {"sub", T_DN},
    {"i", T_I},
    {"plain", T_PLAIN},
    {"strike", T_STRIKE},
    {"ul", T_UL},
    {"ulnone", T_ULNONE},
    {"up", T_UP},
    {"super", T_UP},
    {"cf", T_CF},
    {"ansi", T_ANSI},
    {"mac", T_MAC},
    {"pc", T_PC},
    {"pca", T_PCA},
    {"ansicpg", T_ANSICPG},
    {"cell", T_CELL},
    {"row", T_ROW},
};

// A control word's place in the table of keywords: the top seven bits of its number times a
// multiplier that gives each keyword a place of its own.
constexpr size_t keywordslot(uint64_t key)
{
    return size_t((key * 0x6a4c82372e6104f9ull) >> 57);
}

constexpr bool keywordsapart()
{
    for (const Keyword &a : keywords)
        for (const Keyword &b : keywords)
            if (&a != &b && keywordslot(wordkey(a.word)) == keywordslot(wordkey(b.word)))
                return false;
    return true;
}
static_assert(keywordsapart(), "two keywords share a place in the table");

struct KeywordTable {
    uint64_t key[128];
    uint8_t kind[128];
    constexpr KeywordTable() : key(), kind()
    {
        for (const Keyword &k : keywords) {
            key[keywordslot(wordkey(k.word))] = wordkey(k.word);
            kind[keywordslot(wordkey(k.word))] = uint8_t(k.kind);
        }
    }
};
constexpr KeywordTable keywordtable;

// The kind of a control word of length letters whose first eight make key.
inline uint32_t keywordkind(uint64_t key, size_t length, const char *word)
{
    if (length > 8) {
        if (length == 9 && memcmp(word, "highlight", 9) == 0)
            return T_HIGHLIGHT;
        if (length == 10 && memcmp(word, "stylesheet", 10) == 0)
            return T_SKIP;
        return T_UNKNOWN;
    }
    const size_t slot = keywordslot(key);
    return keywordtable.key[slot] == key ? keywordtable.kind[slot] : uint32_t(T_UNKNOWN);
}

// Style bits of a group state.
enum {
    S_ITALIC = 1,
    S_BOLD = 2,
    S_UNDERLINE = 4,
    S_SUPER = 8,
    S_SUB = 16,
    S_STRIKE = 32,
};

// The textStyle word and the shift of each set of style bits.
struct Styles {
    uint32_t style[64];
    int32_t shift[64];
    constexpr Styles() : style(), shift()
    {
        for (uint32_t bits = 0; bits < 64; bits++) {
            uint32_t w = 0x55;
            if (bits & S_ITALIC)
                w |= 0x100;
            if (bits & S_BOLD)
                w = (w & ~0xFu) | 7;
            if (bits & S_UNDERLINE)
                w |= 0x1000;
            if (bits & S_STRIKE)
                w |= 0x2000;
            style[bits] = w;
            shift[bits] = (bits & S_SUPER) ? -4 : (bits & S_SUB) ? 4 : 0;
        }
    }
};
constexpr Styles styles;

// Destinations.
enum {
    D_SKIP = 0,
    D_DOCUMENT = 1,
    D_FONTTABLE = 2,
    D_COLORTABLE = 3,
};

const uint32_t ENCODING_1252 = 0x104E4;

struct Charsetmap {
    uint32_t charset;
    uint32_t encoding;
};

const Charsetmap charsets[] = {
    {0, 0x104E4},   {2, 6},         {77, 1024},     {128, 0x103A4}, {129, 0x103B5}, {130, 0x10551},
    {134, 0x103A8}, {136, 0x103B6}, {161, 0x104E5}, {162, 0x104E6}, {163, 0x104EA}, {177, 0x104E7},
    {178, 0x104E8}, {186, 0x104E9}, {204, 0x104E3}, {222, 0x1036A}, {238, 0x104E2}, {254, 0x101B5},
};

// The run attributes of a group state as the converter gets them: fontname is the number of the
// font name's text (0 none), so that two table entries of one name give the same attributes.
struct RunAtts {
    int32_t foreground;
    int32_t background;
    uint32_t fontname;
    uint32_t size;
    uint32_t style;
    int32_t shift;

    bool operator==(const RunAtts &o) const
    {
        // Six numbers without padding.
        return memcmp(this, &o, sizeof o) == 0;
    }
};

// The attributes the text has before any group closes or control word changes them.
const RunAtts initialatts{-1, -1, 0, 0, 0, 0};

// The values a state's run attributes come from.
struct Values {
    int32_t foreground;
    int32_t background;
    uint32_t fontnumber; // the number of the font name's text, 0 none
    int32_t fontsize;
    uint32_t style; // style bits
    bool operator==(const Values &o) const
    {
        // Five numbers without padding.
        return memcmp(this, &o, sizeof o) == 0;
    }
};

const Values initialvalues{-1, -1, 0, 0, 0};

struct State {
    uint32_t destination = D_DOCUMENT;
    uint32_t encoding = 0;
    int32_t ucskip = 1;
    const char *fontname = nullptr;
    // The reader's number of the state's values: 0 outside every group (the initial values,
    // which nothing changes there), else from 1, the same for the same values.
    uint32_t values = 0;
};

struct Font {
    int32_t number;
    std::string name;
    uint32_t charset;
    uint32_t namenumber; // the same for every font of the same name, from 1
};

// The input is marked by words of 64 bytes, each byte a bit, the first lowest: in stops the bytes
// that end a stretch of text (a control, a group, a line end, NUL), in high the bytes at or above
// 0x80. markwords marks count whole words from b and answers whether any byte is at or above
// 0x80; the high words are written only when one is.
#if defined(KX_WIDE_SCAN)
// The stop bytes are told by their two halves: a byte is one when the bits its low half picks
// in lows and its high half picks in highs meet (bit 0: NUL, 1: LF, 2: CR, 3: "\\", 4: "{",
// 5: "}"). A byte at or above 0x80 picks nothing in lows, as the shuffle gives it zero.
__attribute__((target("avx2"))) bool markwide(const char *b, size_t count, uint64_t *stops, uint64_t *high)
{
    const char *const from = b;
    __m256i seen = _mm256_setzero_si256();
    const __m256i lows = _mm256_setr_epi8(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 16, 8, 4 | 32, 0, 0, 1, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 2, 16, 8, 4 | 32, 0, 0);
    const __m256i highs = _mm256_setr_epi8(1 | 2 | 4, 0, 0, 0, 0, 8, 0, 16 | 32, 0, 0, 0, 0, 0, 0, 0, 0,
                                           1 | 2 | 4, 0, 0, 0, 0, 8, 0, 16 | 32, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
    for (size_t i = 0; i < count; i++, b += 64) {
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b));
        const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + 32));
        const __m256i h0 = _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(w0, 4), nibble));
        const __m256i h1 = _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(w1, 4), nibble));
        const __m256i none0 = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(lows, w0), h0), zero);
        const __m256i none1 = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(lows, w1), h1), zero);
        stops[i] = ~(uint64_t(uint32_t(_mm256_movemask_epi8(none0))) |
                     uint64_t(uint32_t(_mm256_movemask_epi8(none1))) << 32);
        seen = _mm256_or_si256(seen, _mm256_or_si256(w0, w1));
    }
    if (_mm256_movemask_epi8(seen) == 0)
        return false;
    b = from;
    for (size_t i = 0; i < count; i++, b += 64) {
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b));
        const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + 32));
        high[i] = uint64_t(uint32_t(_mm256_movemask_epi8(w0))) | uint64_t(uint32_t(_mm256_movemask_epi8(w1)))
                                                                     << 32;
    }
    return true;
}
#endif

bool markwords(const char *b, size_t count, uint64_t *stops, uint64_t *high)
{
#if defined(KX_WIDE_SCAN)
    if (KXF_wide)
        return markwide(b, count, stops, high);
#endif
    uint64_t any = 0;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'),
                  cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    for (size_t i = 0; i < count; i++, b += 64) {
        uint64_t s = 0, h = 0;
        for (int q = 0; q < 4; q++) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 16 * q));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, backslash), _mm_cmpeq_epi8(w, open)),
                                          _mm_or_si128(_mm_cmpeq_epi8(w, close), _mm_cmpeq_epi8(w, cr))),
                             _mm_or_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(w, nul)));
            s |= uint64_t(unsigned(_mm_movemask_epi8(hit))) << (16 * q);
            h |= uint64_t(unsigned(_mm_movemask_epi8(w))) << (16 * q);
        }
        stops[i] = s;
        high[i] = h;
        any |= h;
    }
#else
    for (size_t i = 0; i < count; i++, b += 64) {
        uint64_t s = 0, h = 0;
        for (int k = 0; k < 64; k++) {
            const char c = b[k];
            if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n' || c == '\0')
                s |= uint64_t(1) << k;
            if (uint8_t(c) >= 0x80)
                h |= uint64_t(1) << k;
        }
        stops[i] = s;
        high[i] = h;
        any |= h;
    }
#endif
    return any != 0;
}

// Encodings whose bytes below 0x80 are ASCII: Mac Roman and Windows code page 1252.
inline bool asciiencoding(uint32_t encoding)
{
    return encoding == 1024 || encoding == ENCODING_1252;
}

inline bool isletter(char c)
{
    return uint8_t((c | 0x20) - 'a') < 26;
}

// A converter called through a pointer: a block delivers a run, null ends a paragraph.
struct PointerSink {
    KXTextConverter converter;
    void *context;
    void text(const KXTextBlock *block) { converter(context, block); }
    bool known(uint32_t, const void *, uint32_t, bool) { return false; }
    void paragraph() { converter(context, nullptr); }
};

// The reader, handing its runs to a Sink: text(block) delivers a run of text (never empty),
// known(number, text, length, is8bit) takes it without a block when the sink has met the
// attributes of that number (answers whether it did), paragraph() ends the paragraph.
template <class Sink> class Reader
{
  public:
    Reader(const char *data, uint32_t length, Sink &s, bool n)
        : begin(data), p(data), end(data + length), sink(s), native(n)
    {
        attslist.push_back(initialatts);
        block.attsnumber = 1;
        attsslots.assign(64, 0);
        attsslots[slotof(initialatts)] = 1;
        // The values outside every group, then the same values numbered for the groups. The run
        // attributes of the text before anything changes are initialatts, numbered 1; those of
        // these values are found when text comes after a change.
        valueslist.push_back({initialvalues, 0});
        valueslist.push_back({initialvalues, 0});
        valuesslots.assign(64, 0);
        valuesslots[valuesslot(initialvalues)] = 1;
        // No bytes match an empty slot's.
        for (Word &w : words)
            w.bytes = 1;
    }
    int process()
    {
        int error = parse();
        flush();
        return error;
    }

  private:
    int parse();
    // Reads the document's text, groups and control words while the document is read (no skip,
    // no binary bytes): answers an error, else -1 at what it leaves to the tokenizer.
    int document();
    int parsetoken(uint32_t &token, int32_t &value);
    // The control word at p (its first letter). One whose letters, digits and the byte after
    // them are at most eight bytes is read as it was the last time these bytes were met: they
    // alone decide its kind, its number and how many bytes it takes.
    // lastword is the slot that keeps it, null when none does.
    int controlword(uint32_t &token, int32_t &value)
    {
        if (end - p < 8)
            return learnword(token, value, SIZE_MAX, 0);
        uint64_t bytes;
        memcpy(&bytes, p, 8);
        const size_t slot = wordslot(bytes);
        Word &w = words[slot];
        if ((bytes & w.mask) != w.bytes)
            return learnword(token, value, slot, bytes);
        lastword = &w;
        token = w.token;
        value = w.value;
        p += w.length;
        return 0;
    }
    // The slot of the control words whose first eight bytes are bytes: by their first two.
    static size_t wordslot(uint64_t bytes)
    {
        return size_t(((bytes & 0xFFFF) * 0x9E3779B97F4A7C15ull) >> 57);
    }
    // The control word read and kept in the slot for its eight bytes (SIZE_MAX: fewer are left).
    __attribute__((noinline)) int learnword(uint32_t &token, int32_t &value, size_t slot, uint64_t bytes);
    // The same read byte by byte; decided: how many bytes from p decided it (the letters, the
    // digits and the byte after them), 0 when the text ends first.
    int readcontrolword(uint32_t &token, int32_t &value, size_t &decided);
    // Marks the words of the chunk at offset start (a multiple of CHUNK) of the input; the bytes
    // after the end are stops, so the words past the end's are never read.
    void markchunk(size_t start)
    {
        chunkoffset = start;
        chunkbase = uintptr_t(begin + start);
        const char *b = begin + start;
        const size_t left = size_t(end - b);
        const size_t whole = std::min<size_t>(left / 64, CHUNK / 64);
        chunkhigh = markwords(b, whole, stopwords, highwords);
        if (whole < CHUNK / 64) {
            char last[64] = {};
            memcpy(last, b + 64 * whole, left - 64 * whole);
            // The high words are written for all words or none.
            const bool lasthigh = markwords(last, 1, stopwords + whole, highwords + whole);
            if (lasthigh && !chunkhigh)
                std::fill(highwords, highwords + whole, uint64_t(0));
            else if (!lasthigh && chunkhigh)
                highwords[whole] = 0;
            chunkhigh = chunkhigh || lasthigh;
        }
    }
    // The end of the stretch of text bytes from from (before end): the first stop byte from
    // there, or end; high is set when a byte before it is at or above 0x80.
    const char *stretchend(const char *from, bool &high)
    {
        size_t offset = uintptr_t(from) - chunkbase;
        if (offset >= CHUNK) {
            markchunk(size_t(from - begin) & ~(CHUNK - 1));
            offset = uintptr_t(from) - chunkbase;
        }
        size_t word = offset / 64;
        const unsigned shift = unsigned(offset & 63);
        uint64_t stops = stopwords[word] >> shift;
        if (stops != 0) {
            // The usual stretch: it ends in the word where it starts.
            const unsigned n = unsigned(__builtin_ctzll(stops));
            high = chunkhigh && ((highwords[word] >> shift) & ((uint64_t(1) << n) - 1)) != 0;
            return from + n;
        }
        uint64_t passed = chunkhigh ? highwords[word] >> shift : 0;
        while (true) {
            if (++word == CHUNK / 64) {
                markchunk(chunkoffset + CHUNK);
                word = 0;
            }
            stops = stopwords[word];
            if (stops != 0)
                break;
            if (chunkhigh)
                passed |= highwords[word];
        }
        const unsigned n = unsigned(__builtin_ctzll(stops));
        if (chunkhigh)
            passed |= highwords[word] & ((uint64_t(1) << n) - 1);
        high = passed != 0;
        return begin + chunkoffset + 64 * word + n;
    }
    inline __attribute__((always_inline)) int parsedocument(uint32_t token, int32_t value);
    int parsefonttable(uint32_t token, int32_t value);
    int parsecolortable(uint32_t token, int32_t value);
    // Ends the run, taking the attributes in force for the next.
    void flush();
    // Whether the pending bytes may go as they are: ASCII bytes are their own native text.
    bool nativebytes() const { return pendingplain; }
    // Before bytes of the encoding are added to the pending ones; ascii: none is at or above
    // 0x80. UTF-16 units join the run only after its pending bytes are converted, so pending
    // bytes that start after none stay the run's only text.
    void pend(uint32_t encoding, bool ascii)
    {
        if (pendinglength == 0)
            pendingplain = native && asciiencoding(encoding) && utf16.empty();
        pendingplain = pendingplain && ascii;
        pendingencoding = encoding;
    }
    // Hands over the text of the run: the pending native bytes, else the UTF-16 text with the
    // pending bytes converted.
    void endrun();
    // A new run with the attributes numbered n.
    void startrun(uint32_t n)
    {
        runatts = n;
        runfontname = cur.fontname;
    }
    void paragraph() { sink.paragraph(); }
    // Delivers text in the attributes of the run so far: the sink takes it at once when it knows
    // them, else a block in them.
    void deliver(const void *text, size_t length, bool is8bit)
    {
        if (sink.known(runatts, text, uint32_t(length), is8bit))
            return;
        const RunAtts &a = attslist[runatts - 1];
        block.foreground = a.foreground;
        block.background = a.background;
        block.fontname = runfontname;
        block.size = a.size;
        block.style = a.style;
        block.attsnumber = runatts;
        block.shift = a.shift;
        block.is8bit = is8bit ? 1 : 0;
        block.text = text;
        block.length = uint32_t(length);
        sink.text(&block);
    }
    void convertpending();
    void clearpending()
    {
        pendinglength = 0;
        pendingplain = false;
    }
    // The pending bytes go on with from..to: while they are one stretch of the input they are
    // kept as a view of it, else copied into pendingstore.
    void addpending(const char *from, size_t length)
    {
        if (pendinglength == 0) {
            pendingdata = from;
            pendinglength = length;
            return;
        }
        if (pendingdata != pendingstore.data()) {
            if (pendingdata + pendinglength == from) {
                pendinglength += length;
                return;
            }
            pendingstore.assign(pendingdata, pendinglength);
        }
        pendingstore.append(from, length);
        pendingdata = pendingstore.data();
        pendinglength = pendingstore.size();
    }
    void addpending(char c)
    {
        if (pendinglength == 0 || pendingdata != pendingstore.data())
            pendingstore.assign(pendingdata, pendinglength);
        pendingstore += c;
        pendingdata = pendingstore.data();
        pendinglength = pendingstore.size();
    }
    // A stretch of text bytes of the document taken at once, as their T_CHAR tokens one by one
    // would take them; ascii: none is at or above 0x80.
    void plaintext(const char *from, const char *to, bool ascii);
    void appendunit(uint16_t unit) { utf16.push_back(unit); }
    // Before text: the tab that a cell end left pending, then a new run if the attributes
    // changed.
    __attribute__((always_inline)) void beforetext()
    {
        if (celltab) {
            convertpending();
            appendunit(9);
            celltab = false;
        }
        if (attschanged) {
            // The state's number is found once after its attributes change; the run goes on
            // when they are the run's.
            attschanged = false;
            const uint32_t n = attsof(cur.values);
            if (n != runatts) {
                endrun();
                startrun(n);
            } else if (!nativebytes()) {
                convertpending();
            }
        }
    }
    // Whether a group is open: outside every group the state in force is the default one, which
    // nothing changes (its encoding is 0: the document's).
    bool ingroup() const { return !saved.empty(); }
    uint32_t encoding() const { return cur.encoding != 0 ? cur.encoding : docencoding; }
    // Selects the font numbered number in the state; answers the number of its name (0 none).
    uint32_t selectfont(State &s, int32_t number);
    // The attributes of the state may have changed.
    void changed() { attschanged = true; }
    // A group opens: the state in force is kept, and its values are numbered for a group.
    void opengroup()
    {
        saved.push_back(cur);
        if (cur.values == 0)
            cur.values = 1;
    }
    // A group closes: the state kept as it opened is in force again. False when no group is open.
    bool closegroup()
    {
        if (saved.empty())
            return false;
        cur = saved.back();
        saved.pop_back();
        changed();
        return true;
    }
    // The state takes the values v after the control word read last; a control word kept in its
    // slot whose change depends on the values alone (keep) remembers it, so that the same word
    // in the same values is taken at once the next time.
    void setvalues(const Values &v, bool keep)
    {
        const uint32_t from = cur.values;
        cur.values = valuesnumber(v);
        attschanged = true;
        if (keep && lastword != nullptr && from != 0) {
            lastword->from = from;
            lastword->to = cur.values;
        }
    }
    // The reader's number of the run attributes of the values numbered n (from 1).
    uint32_t attsof(uint32_t n)
    {
        Numbered &e = valueslist[n];
        if (e.atts == 0)
            e.atts = attsnumber(e.values);
        return e.atts;
    }
    uint32_t attsnumber(const Values &v);
    uint32_t valuesnumber(const Values &v);
    size_t valuesslot(const Values &v) const
    {
        uint64_t h = (uint64_t(uint32_t(v.foreground)) | uint64_t(uint32_t(v.background)) << 32) *
                     0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(v.fontnumber) << 32 | uint32_t(v.fontsize)) * 0xC2B2AE3D27D4EB4Full;
        h ^= v.style * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        return size_t(h & (valuesslots.size() - 1));
    }
    size_t slotof(const RunAtts &a) const
    {
        uint64_t h = uint64_t(uint32_t(a.foreground)) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(uint32_t(a.background)) << 32 | a.fontname) * 0xC2B2AE3D27D4EB4Full;
        h ^= (uint64_t(a.size) << 32 | (a.style ^ uint32_t(a.shift) << 20)) * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        return size_t(h & (attsslots.size() - 1));
    }

    const char *begin;
    const char *p;
    const char *end;
    // The chunk of the input marked: its offset and address (past every input: none yet), its
    // words, and whether any byte of it is at or above 0x80.
    static const size_t CHUNK = 1024;
    size_t chunkoffset = 0;
    uintptr_t chunkbase = UINTPTR_MAX;
    bool chunkhigh = false;
    uint64_t stopwords[CHUNK / 64];
    uint64_t highwords[CHUNK / 64];
    Sink &sink;
    bool native; // ASCII runs may go to the converter as bytes
    State cur;
    std::vector<State> saved; // the states of the open groups around cur
    std::deque<Font> fonts;   // the states borrow the names: a deque keeps them in place
    std::unordered_map<int32_t, const Font *> fontbynumber; // the first font of each number
    std::unordered_map<std::string, uint32_t> fontnames;    // the number of each name
    std::vector<int32_t> colors;
    // Every distinct set of run attributes met, numbered from 1, and an open-addressed table of
    // their numbers.
    std::vector<RunAtts> attslist;
    std::vector<uint32_t> attsslots;
    // The control words read last, by their first two bytes: the bytes that decided one (its
    // first letter among them), its token, number and length.
    // from and to: the numbers of the values before and after the word changed them the last
    // time (from NOVALUES: none kept).
    struct Word {
        uint64_t mask;
        uint64_t bytes;
        uint32_t token;
        int32_t value;
        uint32_t length;
        uint32_t from;
        uint32_t to;
    };
    Word words[128] = {};
    static const uint32_t NOVALUES = UINT32_MAX;
    Word *lastword = nullptr; // the slot of the control word read last, null when none keeps it
    // Every distinct set of values met, numbered from 1 (0 holds the values outside every group)
    // with the number of their run attributes (0 not found yet), and an open-addressed table of
    // their numbers.
    struct Numbered {
        Values values;
        uint32_t atts;
    };
    std::vector<Numbered> valueslist;
    std::vector<uint32_t> valuesslots;
    // The font table parser.
    bool fontopen = false;
    int32_t fontnumber = 0;
    uint32_t fontcharset = 0;
    std::string fontname;
    bool afterasterisk = false;
    // The colour table parser.
    uint8_t red = 0, green = 0, blue = 0;
    bool colorset = false;
    uint32_t docencoding = ENCODING_1252;
    int32_t skip = 0;
    int32_t binary = 0;
    bool binarymode = false;
    bool celltab = false;
    bool attschanged = false;
    // The run being built: its pending bytes (of one encoding) and its UTF-16 text.
    uint32_t pendingencoding = 0;
    const char *pendingdata = nullptr;
    size_t pendinglength = 0;
    std::string pendingstore;
    // The pending bytes may go as native bytes: there are some, the converter takes them, they
    // are ASCII, their encoding's ASCII is its own, and no UTF-16 text is before them.
    bool pendingplain = false;
    std::u16string utf16;
    uint32_t runatts = 1;              // the number of the run's attributes
    const char *runfontname = nullptr; // and the name of its font
    KXTextBlock block;                 // a block in them
};

template <class Sink> uint32_t Reader<Sink>::valuesnumber(const Values &v)
{
    size_t mask = valuesslots.size() - 1;
    for (size_t i = valuesslot(v);; i = (i + 1) & mask) {
        uint32_t n = valuesslots[i];
        if (n == 0) {
            valueslist.push_back({v, 0});
            n = uint32_t(valueslist.size() - 1);
            valuesslots[i] = n;
            if (valueslist.size() * 2 > valuesslots.size()) {
                // Kept at most half full.
                valuesslots.assign(valuesslots.size() * 2, 0);
                mask = valuesslots.size() - 1;
                for (uint32_t k = 1; k < valueslist.size(); k++) {
                    size_t j = valuesslot(valueslist[k].values);
                    while (valuesslots[j] != 0)
                        j = (j + 1) & mask;
                    valuesslots[j] = k;
                }
            }
            return n;
        }
        if (valueslist[n].values == v)
            return n;
    }
}

template <class Sink> uint32_t Reader<Sink>::attsnumber(const Values &v)
{
    RunAtts a;
    a.foreground = v.foreground;
    a.background = v.background;
    a.fontname = v.fontnumber;
    a.size = v.fontsize != 0 ? uint32_t(v.fontsize / 2 + 4) : 0;
    a.style = styles.style[v.style & 63];
    a.shift = styles.shift[v.style & 63];
    size_t mask = attsslots.size() - 1;
    for (size_t i = slotof(a);; i = (i + 1) & mask) {
        uint32_t n = attsslots[i];
        if (n == 0) {
            attslist.push_back(a);
            n = uint32_t(attslist.size());
            attsslots[i] = n;
            if (attslist.size() * 2 > attsslots.size()) {
                // Kept at most half full.
                attsslots.assign(attsslots.size() * 2, 0);
                mask = attsslots.size() - 1;
                for (uint32_t k = 1; k <= attslist.size(); k++) {
                    size_t j = slotof(attslist[k - 1]);
                    while (attsslots[j] != 0)
                        j = (j + 1) & mask;
                    attsslots[j] = k;
                }
            }
            return n;
        }
        if (attslist[n - 1] == a)
            return n;
    }
}

template <class Sink>
int Reader<Sink>::learnword(uint32_t &token, int32_t &value, size_t slot, uint64_t bytes)
{
    const char *const start = p;
    size_t decided = 0;
    lastword = nullptr;
    const int error = readcontrolword(token, value, decided);
    if (error == 0 && slot != SIZE_MAX && decided != 0 && decided <= 8) {
        Word &w = words[slot];
        w.mask = decided == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * decided)) - 1;
        w.bytes = bytes & w.mask;
        w.token = token;
        w.value = value;
        w.length = uint32_t(p - start);
        w.from = NOVALUES;
        w.to = 0;
        lastword = &w;
    }
    return error;
}

template <class Sink> int Reader<Sink>::readcontrolword(uint32_t &token, int32_t &value, size_t &decided)
{
    const char *q = p;
    const char *const word = q;
    uint64_t key = 0;
#if defined(__SSE2__)
    if (end - q >= 16) {
        // The letters among sixteen bytes at once: a byte is a letter when, with 0x20 set, less
        // 'a' it is at most 25.
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i l = _mm_sub_epi8(_mm_or_si128(w, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        const unsigned letters =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(25)), l)));
        const unsigned n = unsigned(__builtin_ctz(~letters));
        if (n < 16) {
            memcpy(&key, q, 8);
            if (n < 8)
                key &= (uint64_t(1) << (8 * n)) - 1;
            q += n;
        }
    }
    if (q == word)
#endif
        do {
            if (q - word == 31) {
                p = q;
                return RTF_ERROR_KEYWORD;
            }
            if (q - word < 8)
                key |= uint64_t(uint8_t(*q)) << (8 * (q - word));
            q++;
        } while (q < end && isletter(*q));
    uint32_t kind = keywordkind(key, size_t(q - word), word);
    const char *number = q;
    bool negative = false;
    uint64_t n = 0;
    while (q < end) {
        const char d = *q;
        if (uint8_t(d - '0') < 10)
            n = n * 10 + uint64_t(d - '0');
        else if (d == '-')
            negative = true;
        else
            break;
        if (q - number == 19) {
            p = q;
            return RTF_ERROR_PARAMETER;
        }
        q++;
    }
    if (q > number) {
        kind |= TOKEN_VALUE;
        value = int32_t(uint32_t(negative ? 0 - n : n));
    }
    token = kind;
    decided = q < end ? size_t(q - word) + 1 : 0;
    if (q < end && *q == ' ')
        q++;
    p = q;
    return 0;
}

template <class Sink> int Reader<Sink>::parsetoken(uint32_t &token, int32_t &value)
{
    value = 0;
    lastword = nullptr;
    while (p < end && (*p == '\r' || *p == '\n'))
        p++;
    if (binarymode) {
        if (binary > 0 && p < end) {
            binary--;
            token = T_CHAR | TOKEN_VALUE;
            value = uint8_t(*p++);
            if (binary == 0)
                binarymode = false;
            return 0;
        }
        binarymode = false;
    }
    if (p >= end || *p == '\0') {
        token = T_END;
        return 0;
    }
    char c = *p++;
    if (c == '{') {
        token = T_OPEN;
        return 0;
    }
    if (c == '}') {
        token = T_CLOSE;
        return 0;
    }
    if (c != '\\') {
        token = T_CHAR | TOKEN_VALUE;
        value = uint8_t(c);
        return 0;
    }
    if (p >= end || *p == '\0')
        return RTF_ERROR_END;
    c = *p;
    if (isletter(c))
        return controlword(token, value);
    p++;
    if (c == '\'') {
        int byte = 0;
        for (int i = 0; i < 2; i++) {
            if (p >= end)
                return RTF_ERROR_HEX;
            char h = *p++;
            int n;
            if (h >= '0' && h <= '9')
                n = h - '0';
            else if (h >= 'a' && h <= 'f')
                n = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                n = h - 'A' + 10;
            else
                return RTF_ERROR_HEX;
            byte = byte * 16 + n;
        }
        token = T_CHAR | TOKEN_VALUE;
        value = byte;
        return 0;
    }
    if (c == '{' || c == '}' || c == '\\') {
        token = T_CHAR | TOKEN_VALUE;
        value = uint8_t(c);
        return 0;
    }
    // A control symbol: one character, no parameter, no space taken.
    token = c == '\n' ? T_LINE : c == '*' ? T_ASTERISK : T_UNKNOWN;
    return 0;
}

template <class Sink> int Reader<Sink>::document()
{
    while (p < end) {
        bool high = false;
        const char *q = stretchend(p, high);
        if (q != p) {
            plaintext(p, q, !high);
            p = q;
            if (p == end)
                return -1;
        }
        const char c = *p;
        if (c == '{') {
            p++;
            opengroup();
            continue;
        }
        if (c == '}') {
            // The states around a state of the document are the document's too.
            p++;
            if (!closegroup())
                return RTF_ERROR_UNBALANCED;
            continue;
        }
        if (c != '\\')
            return -1;
        uint32_t token;
        int32_t value = 0;
        bool read = false;
        if (end - p >= 9) {
            uint64_t bytes;
            memcpy(&bytes, p + 1, 8);
            Word &w = words[wordslot(bytes)];
            if ((bytes & w.mask) == w.bytes) {
                // A control word read as it was the last time; one that changes these values
                // as it did then takes the values it gave.
                p += 1 + w.length;
                if (w.from == cur.values) {
                    cur.values = w.to;
                    attschanged = true;
                    continue;
                }
                lastword = &w;
                token = w.token;
                value = w.value;
                read = true;
            }
        }
        if (!read) {
            if (end - p < 2 || !isletter(p[1]))
                return -1;
            p++;
            // Not kept in its slot: read and kept now.
            const int error = controlword(token, value);
            if (error != 0)
                return error;
        }
        if ((token & ~TOKEN_VALUE) == T_BIN) {
            if ((token & TOKEN_VALUE) != 0 && value > 0) {
                binary = value;
                binarymode = true;
                return -1;
            }
            continue;
        }
        parsedocument(token, value);
        if (skip != 0 || cur.destination != D_DOCUMENT)
            return -1;
    }
    return -1;
}

template <class Sink> int Reader<Sink>::parse()
{
    while (true) {
        if (skip == 0 && !binarymode && cur.destination == D_DOCUMENT) {
            const int error = document();
            if (error >= 0)
                return error;
        }
        // One token of a table or a skipped group, or what the document leaves: line ends,
        // control symbols, binary bytes, the end.
        uint32_t token;
        int32_t value = 0;
        const int error = parsetoken(token, value);
        if (error != 0)
            return error;
        const uint32_t kind = token & ~TOKEN_VALUE;
        if (skip > 0) {
            if (kind != T_OPEN && kind != T_CLOSE && kind != T_END) {
                skip--;
                if (kind == T_BIN && (token & TOKEN_VALUE) != 0 && value > 0)
                    p += std::min<int64_t>(value, end - p);
                continue;
            }
            skip = 0;
        }
        switch (kind) {
        case T_END:
            return 0;
        case T_OPEN:
            opengroup();
            continue;
        case T_CLOSE:
            if (!closegroup())
                return RTF_ERROR_UNBALANCED;
            continue;
        case T_BIN:
            if ((token & TOKEN_VALUE) != 0 && value > 0) {
                binary = value;
                binarymode = true;
            }
            continue;
        default:
            break;
        }
        if (cur.destination == D_DOCUMENT)
            parsedocument(token, value);
        else if (cur.destination == D_FONTTABLE)
            parsefonttable(token, value);
        else if (cur.destination == D_COLORTABLE)
            parsecolortable(token, value);
    }
}

template <class Sink> int Reader<Sink>::parsefonttable(uint32_t token, int32_t value)
{
    uint32_t kind = token & ~TOKEN_VALUE;
    if (afterasterisk) {
        if (kind != T_CHAR && kind != T_F && kind != T_FCHARSET && kind != T_FNAME) {
            afterasterisk = false;
            cur.destination = D_SKIP;
            return 0;
        }
        afterasterisk = false;
    }
    switch (kind) {
    case T_ASTERISK:
        afterasterisk = true;
        break;
    case T_F:
        fontopen = true;
        fontnumber = value;
        fontname.clear();
        break;
    case T_FCHARSET:
        fontcharset = uint32_t(value);
        break;
    case T_CHAR:
        if (!fontopen)
            break;
        if (value == ';') {
            uint32_t namenumber = fontnames.emplace(fontname, uint32_t(fontnames.size() + 1)).first->second;
            fonts.push_back({fontnumber, fontname, fontcharset, namenumber});
            fontbynumber.emplace(fontnumber, &fonts.back());
            fontopen = false;
            fontname.clear();
        } else {
            fontname += char(value);
        }
        break;
    default:
        break;
    }
    return 0;
}

template <class Sink> int Reader<Sink>::parsecolortable(uint32_t token, int32_t value)
{
    switch (token & ~TOKEN_VALUE) {
    case T_RED:
        red = uint8_t(value);
        colorset = true;
        break;
    case T_GREEN:
        green = uint8_t(value);
        colorset = true;
        break;
    case T_BLUE:
        blue = uint8_t(value);
        colorset = true;
        break;
    case T_CHAR:
        if (value == ';') {
            colors.push_back(colorset ? int32_t(red | green << 8 | blue << 16) : -1);
            colorset = false;
        }
        break;
    case T_ASTERISK:
        cur.destination = D_SKIP;
        break;
    default:
        break;
    }
    return 0;
}

template <class Sink> uint32_t Reader<Sink>::selectfont(State &s, int32_t number)
{
    auto found = fontbynumber.find(number);
    const Font *font = found != fontbynumber.end() ? found->second : nullptr;
    s.fontname = font != nullptr ? font->name.c_str() : nullptr;
    const uint32_t namenumber = font != nullptr ? font->namenumber : 0;
    uint32_t charset = font != nullptr ? font->charset : 0;
    if (charset == 1) {
        s.encoding = docencoding;
        return namenumber;
    }
    s.encoding = 0;
    for (const Charsetmap &m : charsets)
        if (m.charset == charset) {
            s.encoding = m.encoding;
            break;
        }
    return namenumber;
}

template <class Sink> void Reader<Sink>::plaintext(const char *from, const char *to, bool ascii)
{
    beforetext();
    uint32_t encoding = this->encoding();
    if (pendinglength != 0 && encoding != pendingencoding)
        convertpending();
    if (encoding == 1 || encoding == 4) {
        convertpending();
        for (const char *c = from; c < to; c++)
            appendunit(uint8_t(*c));
    } else {
        pend(encoding, ascii);
        addpending(from, size_t(to - from));
    }
}

template <class Sink> void Reader<Sink>::convertpending()
{
    if (pendinglength == 0)
        return;
    const char *pending = pendingdata;
    const size_t n = pendinglength;
    if (asciiencoding(pendingencoding)) {
        // ASCII is its own UTF-16 in these encodings: no converter is needed.
        size_t i = 0;
        while (i < n && uint8_t(pending[i]) < 0x80)
            i++;
        if (i == n) {
            size_t at = utf16.size();
            utf16.resize(at + n);
            for (size_t k = 0; k < n; k++)
                utf16[at + k] = uint8_t(pending[k]);
            clearpending();
            return;
        }
    }
    std::string out(n * 2 + 16, '\0');
    uint32_t written = 0;
    if (!KXTextEncodeToUnicode(pendingencoding, pending, uint32_t(n), out.data(), uint32_t(out.size()),
                               written)) {
        out.assign(written, '\0');
        if (!KXTextEncodeToUnicode(pendingencoding, pending, uint32_t(n), out.data(), uint32_t(out.size()),
                                   written))
            written = 0;
    }
    for (uint32_t i = 0; i + 1 < written && i + 1 < out.size(); i += 2) {
        uint16_t unit;
        memcpy(&unit, out.data() + i, 2);
        utf16.push_back(unit);
    }
    clearpending();
}

template <class Sink> void Reader<Sink>::endrun()
{
    if (nativebytes()) {
        deliver(pendingdata, pendinglength, true);
        clearpending();
        return;
    }
    convertpending();
    if (!utf16.empty()) {
        deliver(utf16.data(), utf16.size(), false);
        utf16.clear();
    }
}

template <class Sink> void Reader<Sink>::flush()
{
    if (attschanged) {
        attschanged = false;
        const uint32_t n = attsof(cur.values);
        if (n != runatts) {
            endrun();
            startrun(n);
            return;
        }
    }
    endrun();
}

template <class Sink> int Reader<Sink>::parsedocument(uint32_t token, int32_t value)
{
    uint32_t kind = token & ~TOKEN_VALUE;
    bool hasvalue = (token & TOKEN_VALUE) != 0;
    // Outside every group the state is the default one and nothing changes it.
    const bool group = ingroup();
    State &s = cur;
    switch (kind) {
    case T_CHAR: {
        beforetext();
        uint32_t encoding = this->encoding();
        if (pendinglength != 0 && encoding != pendingencoding)
            convertpending();
        if (encoding == 1 || encoding == 4) {
            convertpending();
            appendunit(uint16_t(value));
        } else {
            pend(encoding, value < 0x80);
            addpending(char(value));
        }
        break;
    }
    case T_TAB:
        beforetext();
        convertpending();
        appendunit(9);
        break;
    case T_U:
        if (hasvalue) {
            beforetext();
            convertpending();
            appendunit(uint16_t(uint32_t(value)));
            skip = group ? s.ucskip : 1;
        }
        break;
    case T_UC:
        if (hasvalue && group)
            s.ucskip = value;
        break;
    case T_LINE:
    case T_PAR:
        flush();
        paragraph();
        break;
    case T_ROW:
        celltab = false;
        flush();
        paragraph();
        break;
    case T_CELL:
        beforetext();
        celltab = true;
        break;
    case T_SKIP:
    case T_ASTERISK:
        if (group)
            s.destination = D_SKIP;
        break;
    case T_FONTTBL:
        if (group)
            s.destination = D_FONTTABLE;
        break;
    case T_COLORTBL:
        if (group) {
            s.destination = D_COLORTABLE;
            colorset = false;
            // The colours the control words kept in their slots gave may change.
            for (Word &w : words)
                w.from = NOVALUES;
        }
        break;
    case T_F:
        if (hasvalue && group) {
            Values v = valueslist[s.values].values;
            v.fontnumber = selectfont(s, value);
            setvalues(v, false);
        }
        break;
    case T_FS:
        if (hasvalue && group) {
            Values v = valueslist[s.values].values;
            v.fontsize = value;
            setvalues(v, true);
        }
        break;
    case T_B:
    case T_DN:
    case T_I:
    case T_STRIKE:
    case T_UL:
    case T_UP:
    case T_ULNONE: {
        if (!group)
            break;
        // The style bit of each kind from T_B to T_UP (T_PLAIN is not among them).
        static const uint8_t bits[] = {S_BOLD,   S_SUB,       S_ITALIC,    0,
                                       S_STRIKE, S_UNDERLINE, S_UNDERLINE, S_SUPER};
        const uint32_t bit = bits[kind - T_B];
        Values v = valueslist[s.values].values;
        if (kind == T_ULNONE || (hasvalue && value == 0))
            v.style &= ~bit;
        else
            v.style |= bit;
        setvalues(v, true);
        break;
    }
    case T_PLAIN:
        if (group) {
            s.fontname = nullptr;
            Values v = valueslist[s.values].values;
            v.fontnumber = 0;
            v.style = 0;
            v.fontsize = 0;
            setvalues(v, false);
        }
        break;
    case T_CF:
    case T_HIGHLIGHT:
        if (hasvalue && group) {
            int32_t c = value >= 0 && size_t(value) < colors.size() ? colors[size_t(value)] : -1;
            Values v = valueslist[s.values].values;
            (kind == T_CF ? v.foreground : v.background) = c;
            setvalues(v, true);
        }
        break;
    case T_ANSI:
        docencoding = ENCODING_1252;
        break;
    case T_MAC:
        docencoding = 1024;
        break;
    case T_PC:
        docencoding = 0x101B5;
        break;
    case T_PCA:
        docencoding = 0x10352;
        break;
    case T_ANSICPG:
        if (hasvalue)
            docencoding = 0x10000 + uint32_t(value);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

bool RTFRead(const char *data, uint32_t length, KXTextConverter converter, void *context, int *error,
             bool native)
{
    PointerSink sink{converter, context};
    Reader<PointerSink> reader(data, length, sink, native);
    int e = reader.process();
    if (error != nullptr)
        *error = e;
    return e == 0;
}

bool RTFRead(const char *data, uint32_t length, KXRtfConverter &converter, bool native)
{
    Reader<KXRtfConverter> reader(data, length, converter, native);
    return reader.process() == 0;
}
