// The RTF reader: a tokenizer, a stack of group states, the font and colour tables, and the
// text of the run being built, converted to UTF-16 from the encodings of its fonts.
#include "rtfreader.h"

#include "fieldconvert.h"
#include "unicodenative.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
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

struct Keyword {
    const char *word;
    uint32_t kind;
};

// In lookup order; the first match wins.
const Keyword keywords[] = {
    {"\n", T_LINE},
    {"line", T_LINE},
    {"bin", T_BIN},
    {"tab", T_TAB},
    {"u", T_U},
    {"par", T_PAR},
    {"uc", T_UC},
    {"*", T_ASTERISK},
    {"header", T_SKIP},
    {"stylesheet", T_SKIP},
    {"info", T_SKIP},
    {"object", T_SKIP},
    {"pict", T_SKIP},
    {"stylesheet", T_SKIP},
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
    {"i", T_I},
    {"plain", T_PLAIN},
    {"strike", T_STRIKE},
    {"ul", T_UL},
    {"ulnone", T_ULNONE},
    {"up", T_UP},
    {"super", T_UP},
    {"sub", T_DN},
    {"cf", T_CF},
    {"highlight", T_HIGHLIGHT},
    {"ansi", T_ANSI},
    {"mac", T_MAC},
    {"pc", T_PC},
    {"pca", T_PCA},
    {"ansicpg", T_ANSICPG},
    {"cell", T_CELL},
    {"row", T_ROW},
};

// Style bits of a group state.
enum {
    S_ITALIC = 1,
    S_BOLD = 2,
    S_UNDERLINE = 4,
    S_SUPER = 8,
    S_SUB = 16,
    S_STRIKE = 32,
};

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

struct State {
    uint32_t destination = D_DOCUMENT;
    uint32_t encoding = 0;
    int32_t ucskip = 1;
    const char *fontname = nullptr;
    uint32_t style = 0;
    int32_t fontsize = 0;
    int32_t foreground = -1;
    int32_t background = -1;
};

struct Font {
    int32_t number;
    std::string name;
    uint32_t charset;
};

int cstringcompare(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : a == nullptr ? -1 : 1;
    return strcmp(a, b);
}

// The bytes by kind: 0 and 1 a text character token by itself (1 at or above 0x80), 2 a
// control, group, line end or end.
struct ByteKinds {
    uint8_t kind[256];
    ByteKinds()
    {
        for (int c = 0; c < 256; c++)
            kind[c] = c >= 0x80 ? 1 : 0;
        for (char c : {'\\', '{', '}', '\r', '\n', '\0'})
            kind[uint8_t(c)] = 2;
    }
};
const ByteKinds bytekinds;

inline bool plainbyte(char c)
{
    return bytekinds.kind[uint8_t(c)] != 2;
}

// Encodings whose bytes below 0x80 are ASCII: Mac Roman and Windows code page 1252.
inline bool asciiencoding(uint32_t encoding)
{
    return encoding == 1024 || encoding == ENCODING_1252;
}

class Reader
{
  public:
    Reader(const char *data, uint32_t length, KXTextConverter c, void *ctx, bool n)
        : p(data), end(data + length), converter(c), context(ctx), native(n)
    {
    }
    int process()
    {
        int error = parse();
        flush(true);
        return error;
    }

  private:
    int parse();
    int parsetoken(uint32_t &token, int32_t &value);
    int parsedocument(uint32_t token, int32_t value);
    int parsefonttable(uint32_t token, int32_t value);
    int parsecolortable(uint32_t token, int32_t value);
    void flush(bool force);
    void paragraph() { converter(context, nullptr); }
    void convertpending();
    void clearpending()
    {
        pending.clear();
        pendingnonascii = false;
    }
    // Whether the pending bytes are all below 0x80.
    bool pendingascii() const { return !pendingnonascii; }
    // A stretch of text bytes of the document taken at once, as their T_CHAR tokens one by one
    // would take them; ascii: none is at or above 0x80.
    void plaintext(const char *from, const char *to, bool ascii);
    void appendunit(uint16_t unit) { utf16.push_back(unit); }
    // Before text: the tab that a cell end left pending, then a new run if the attributes
    // changed.
    void beforetext()
    {
        if (celltab) {
            convertpending();
            appendunit(9);
            celltab = false;
        }
        if (attschanged)
            flush(false);
    }
    State *top() { return states.empty() ? nullptr : &states.back(); }
    void selectfont(State &s, int32_t number);
    void changed() { attschanged = true; }

    const char *p;
    const char *end;
    KXTextConverter converter;
    void *context;
    bool native; // ASCII runs may go to the converter as bytes
    std::vector<State> states;
    std::deque<Font> fonts; // the states borrow the names: a deque keeps them in place
    std::vector<int32_t> colors;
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
    std::string pending;
    bool pendingnonascii = false; // a pending byte is at or above 0x80
    std::u16string utf16;
    int32_t runforeground = -1, runbackground = -1;
    const char *runfont = nullptr;
    uint32_t runsize = 0, runstyle = 0;
    int32_t runshift = 0;
};

int Reader::parsetoken(uint32_t &token, int32_t &value)
{
    value = 0;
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
    if (c == '\'') {
        p++;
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
        p++;
        token = T_CHAR | TOKEN_VALUE;
        value = uint8_t(c);
        return 0;
    }
    const char *word = p;
    size_t wordlength;
    bool hasvalue = false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) {
            if (p - word == 31)
                return RTF_ERROR_KEYWORD;
            p++;
        }
        wordlength = size_t(p - word);
        const char *number = p;
        while (p < end && (*p == '-' || (*p >= '0' && *p <= '9'))) {
            if (p - number == 19)
                return RTF_ERROR_PARAMETER;
            p++;
        }
        if (p > number) {
            hasvalue = true;
            bool negative = false;
            uint64_t n = 0;
            for (const char *q = number; q < p; q++) {
                if (*q == '-')
                    negative = true;
                else
                    n = n * 10 + uint64_t(*q - '0');
            }
            value = int32_t(uint32_t(negative ? 0 - n : n));
        }
        if (p < end && *p == ' ')
            p++;
    } else {
        // A control symbol: one character, no parameter, no space taken.
        p++;
        wordlength = 1;
    }
    token = T_UNKNOWN;
    // The keywords by their first byte, each list in lookup order.
    static const struct Index {
        struct Entry {
            const char *word;
            size_t length;
            uint32_t kind;
        };
        std::vector<Entry> byfirst[256];
        Index()
        {
            for (const Keyword &k : keywords)
                byfirst[uint8_t(k.word[0])].push_back({k.word, strlen(k.word), k.kind});
        }
    } index;
    for (const Index::Entry &e : index.byfirst[uint8_t(*word)])
        if (e.length == wordlength && memcmp(e.word, word, wordlength) == 0) {
            token = e.kind;
            break;
        }
    if (hasvalue)
        token |= TOKEN_VALUE;
    return 0;
}

int Reader::parse()
{
    while (true) {
        if (skip == 0 && !binarymode && p < end && plainbyte(*p)) {
            State *s = top();
            if (s == nullptr || s->destination == D_DOCUMENT) {
                // The kinds of the bytes are or'ed: 1 when one is at or above 0x80.
                bool skippedhigh = false;
                const char *q = KXF_skipwithout<'\\', '{', '}', '\r', '\n', '\0'>(p + 1, end, skippedhigh);
                uint8_t high = bytekinds.kind[uint8_t(*p)] | (skippedhigh ? 1 : 0);
                uint8_t k;
                while (q < end && (k = bytekinds.kind[uint8_t(*q)]) != 2) {
                    high |= k;
                    q++;
                }
                plaintext(p, q, high == 0);
                p = q;
                continue;
            }
        }
        uint32_t token;
        int32_t value;
        int error = parsetoken(token, value);
        if (error != 0)
            return error;
        uint32_t kind = token & ~TOKEN_VALUE;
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
            if (states.empty())
                states.emplace_back();
            else
                states.push_back(states.back());
            continue;
        case T_CLOSE:
            if (states.empty())
                return RTF_ERROR_UNBALANCED;
            states.pop_back();
            changed();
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
        State *s = top();
        uint32_t destination = s != nullptr ? s->destination : uint32_t(D_DOCUMENT);
        if (destination == D_FONTTABLE)
            error = parsefonttable(token, value);
        else if (destination == D_COLORTABLE)
            error = parsecolortable(token, value);
        else if (destination == D_DOCUMENT)
            error = parsedocument(token, value);
        if (error != 0)
            return error;
    }
}

int Reader::parsefonttable(uint32_t token, int32_t value)
{
    uint32_t kind = token & ~TOKEN_VALUE;
    if (afterasterisk) {
        if (kind != T_CHAR && kind != T_F && kind != T_FCHARSET && kind != T_FNAME) {
            afterasterisk = false;
            states.back().destination = D_SKIP;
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
            fonts.push_back({fontnumber, fontname, fontcharset});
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

int Reader::parsecolortable(uint32_t token, int32_t value)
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
        states.back().destination = D_SKIP;
        break;
    default:
        break;
    }
    return 0;
}

void Reader::selectfont(State &s, int32_t number)
{
    const Font *font = nullptr;
    for (const Font &f : fonts)
        if (f.number == number) {
            font = &f;
            break;
        }
    s.fontname = font != nullptr ? font->name.c_str() : nullptr;
    uint32_t charset = font != nullptr ? font->charset : 0;
    if (charset == 1) {
        s.encoding = docencoding;
        return;
    }
    s.encoding = 0;
    for (const Charsetmap &m : charsets)
        if (m.charset == charset) {
            s.encoding = m.encoding;
            break;
        }
}

void Reader::plaintext(const char *from, const char *to, bool ascii)
{
    beforetext();
    State *s = top();
    uint32_t encoding = s != nullptr && s->encoding != 0 ? s->encoding : docencoding;
    if (!pending.empty() && encoding != pendingencoding)
        convertpending();
    if (encoding == 1 || encoding == 4) {
        convertpending();
        for (const char *c = from; c < to; c++)
            appendunit(uint8_t(*c));
    } else {
        pendingencoding = encoding;
        pending.append(from, size_t(to - from));
        pendingnonascii |= !ascii;
    }
}

void Reader::convertpending()
{
    if (pending.empty())
        return;
    if (asciiencoding(pendingencoding)) {
        // ASCII is its own UTF-16 in these encodings: no converter is needed.
        size_t n = pending.size();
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
    std::string out(pending.size() * 2 + 16, '\0');
    uint32_t written = 0;
    if (!KXTextEncodeToUnicode(pendingencoding, pending.data(), uint32_t(pending.size()), out.data(),
                               uint32_t(out.size()), written)) {
        out.assign(written, '\0');
        if (!KXTextEncodeToUnicode(pendingencoding, pending.data(), uint32_t(pending.size()), out.data(),
                                   uint32_t(out.size()), written))
            written = 0;
    }
    for (uint32_t i = 0; i + 1 < written && i + 1 < out.size(); i += 2) {
        uint16_t unit;
        memcpy(&unit, out.data() + i, 2);
        utf16.push_back(unit);
    }
    clearpending();
}

void Reader::flush(bool force)
{
    bool differ = false;
    int32_t fg = -1, bg = -1, shift = 0;
    const char *font = nullptr;
    uint32_t size = 0, style = 0;
    if (attschanged) {
        State base;
        const State &s = states.empty() ? base : states.back();
        fg = s.foreground;
        bg = s.background;
        font = s.fontname;
        size = s.fontsize != 0 ? uint32_t(s.fontsize / 2 + 4) : 0;
        style = 0x55;
        if (s.style & S_ITALIC)
            style |= 0x100;
        if (s.style & S_BOLD)
            style = (style & ~0xFu) | 7;
        if (s.style & S_UNDERLINE)
            style |= 0x1000;
        if (s.style & S_STRIKE)
            style |= 0x2000;
        shift = (s.style & S_SUPER) ? -4 : (s.style & S_SUB) ? 4 : 0;
        differ = fg != runforeground || bg != runbackground || size != runsize || style != runstyle ||
                 shift != runshift || cstringcompare(font, runfont) != 0;
        attschanged = false;
    } else if (!force) {
        return;
    }
    // Delivers text in the attributes of the run so far.
    auto deliver = [this](const void *text, size_t length, bool is8bit) {
        KXTextBlock block;
        block.foreground = runforeground;
        block.background = runbackground;
        block.fontname = runfont;
        block.size = runsize;
        block.style = runstyle;
        block.shift = runshift;
        block.is8bit = is8bit ? 1 : 0;
        block.text = text;
        block.length = uint32_t(length);
        converter(context, &block);
    };
    if (native && utf16.empty() && !pending.empty() && asciiencoding(pendingencoding) && pendingascii()) {
        // ASCII bytes are their own native text: they go as they are, or wait for more text of
        // the same run.
        if (differ || force) {
            deliver(pending.data(), pending.size(), true);
            clearpending();
        }
    } else {
        convertpending();
    }
    if (!utf16.empty() && (differ || force)) {
        deliver(utf16.data(), utf16.size(), false);
        utf16.clear();
    }
    if (differ) {
        runforeground = fg;
        runbackground = bg;
        runfont = font;
        runsize = size;
        runstyle = style;
        runshift = shift;
    }
}

int Reader::parsedocument(uint32_t token, int32_t value)
{
    uint32_t kind = token & ~TOKEN_VALUE;
    bool hasvalue = (token & TOKEN_VALUE) != 0;
    State *s = top();
    if (kind == T_CHAR || kind == T_TAB || (kind == T_U && hasvalue) || kind == T_CELL)
        beforetext();
    switch (kind) {
    case T_CHAR: {
        uint32_t encoding = s != nullptr && s->encoding != 0 ? s->encoding : docencoding;
        if (!pending.empty() && encoding != pendingencoding)
            convertpending();
        if (encoding == 1 || encoding == 4) {
            convertpending();
            appendunit(uint16_t(value));
        } else {
            pendingencoding = encoding;
            pending += char(value);
            pendingnonascii |= value >= 0x80;
        }
        break;
    }
    case T_TAB:
        convertpending();
        appendunit(9);
        break;
    case T_U:
        if (hasvalue) {
            convertpending();
            appendunit(uint16_t(uint32_t(value)));
            skip = s != nullptr ? s->ucskip : 1;
        }
        break;
    case T_UC:
        if (hasvalue && s != nullptr)
            s->ucskip = value;
        break;
    case T_LINE:
    case T_PAR:
        flush(true);
        paragraph();
        break;
    case T_ROW:
        celltab = false;
        flush(true);
        paragraph();
        break;
    case T_CELL:
        celltab = true;
        break;
    case T_SKIP:
    case T_ASTERISK:
        if (s != nullptr)
            s->destination = D_SKIP;
        break;
    case T_FONTTBL:
        if (s != nullptr)
            s->destination = D_FONTTABLE;
        break;
    case T_COLORTBL:
        if (s != nullptr) {
            s->destination = D_COLORTABLE;
            colorset = false;
        }
        break;
    case T_F:
        if (hasvalue && s != nullptr) {
            selectfont(*s, value);
            changed();
        }
        break;
    case T_FS:
        if (hasvalue && s != nullptr) {
            s->fontsize = value;
            changed();
        }
        break;
    case T_B:
    case T_DN:
    case T_I:
    case T_STRIKE:
    case T_UL:
    case T_UP:
    case T_ULNONE: {
        if (s == nullptr)
            break;
        uint32_t bit = kind == T_B        ? S_BOLD
                       : kind == T_DN     ? S_SUB
                       : kind == T_I      ? S_ITALIC
                       : kind == T_STRIKE ? S_STRIKE
                       : kind == T_UP     ? S_SUPER
                                          : S_UNDERLINE;
        if (kind == T_ULNONE || (hasvalue && value == 0))
            s->style &= ~bit;
        else
            s->style |= bit;
        changed();
        break;
    }
    case T_PLAIN:
        if (s != nullptr) {
            s->fontname = nullptr;
            s->style = 0;
            s->fontsize = 0;
            changed();
        }
        break;
    case T_CF:
    case T_HIGHLIGHT:
        if (hasvalue && s != nullptr) {
            int32_t c = value >= 0 && size_t(value) < colors.size() ? colors[size_t(value)] : -1;
            (kind == T_CF ? s->foreground : s->background) = c;
            changed();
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
    Reader reader(data, length, converter, context, native);
    int e = reader.process();
    if (error != nullptr)
        *error = e;
    return e == 0;
}
