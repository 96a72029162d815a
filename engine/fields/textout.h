// What the htmlText and rtfText writers share: the output buffer, the search for stretches of
// bytes written as they are, a run's attributes read at once and the font names of the runs
// numbered by their text.
#pragma once

#include "block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class KXField;
class KXParagraph;
class KXStack;

// Bytes appended to one growing new[] buffer, handed over whole at the end: the writers append
// short tags and long stretches of text, and a buffer of their own needs no copy at the end.
class KXTextOut
{
  public:
    explicit KXTextOut(size_t reserve);
    ~KXTextOut() { delete[] start; }
    KXTextOut(const KXTextOut &) = delete;
    KXTextOut &operator=(const KXTextOut &) = delete;

    void put(char c)
    {
        if (at == end)
            grow(1);
        *at++ = c;
    }
    void put(const char *s, size_t n)
    {
        if (size_t(end - at) < n)
            grow(n);
        memcpy(at, s, n);
        at += n;
    }
    // A string literal, its length known where it is written.
    template <size_t N> void lit(const char (&s)[N]) { put(s, N - 1); }
    void put(const std::string &s) { put(s.data(), s.size()); }
    // A number in decimal, a minus sign before a negative one.
    void decimal(long n)
    {
        if (size_t(end - at) < 24)
            grow(24);
        unsigned long u = n < 0 ? 0ul - (unsigned long)n : (unsigned long)n;
        if (n < 0)
            *at++ = '-';
        char digits[24];
        int k = 0;
        do
            digits[k++] = char('0' + u % 10);
        while ((u /= 10) != 0);
        while (k > 0)
            *at++ = digits[--k];
    }
    size_t size() const { return size_t(at - start); }
    // The bytes written so far.
    const char *data() const { return start; }
    // The bytes written (a new[] buffer of at least size() bytes), taken over by the caller; the
    // buffer is left empty.
    char *release();

  private:
    void grow(size_t n);
    char *start = nullptr;
    char *at = nullptr;
    char *end = nullptr;
};

// The bytes a writer copies as they are: from 32 to high, less up to four others.
class KXPlainBytes
{
  public:
    KXPlainBytes(uint8_t high, const char *others);
    bool plain(uint8_t b) const { return table[b]; }
    // The number of plain bytes at the start of the n bytes at p.
    size_t span(const char *p, size_t n) const;
    // Writes the bytes [from, to) of text (textsize bytes in all) to out: stretches of plain
    // bytes at once, each other byte through escape(byte). plainend keeps where the last search
    // stopped, so that one search covers the runs it reaches (start it at 0 for each text).
    template <class Escape>
    void write(KXTextOut &out, const char *text, uint32_t textsize, uint32_t from, uint32_t to,
               uint32_t &plainend, Escape escape) const
    {
        uint32_t i = from;
        while (i < to) {
            if (plainend <= i)
                plainend = i + uint32_t(span(text + i, textsize - i));
            if (plainend > i) {
                uint32_t j = std::min(plainend, to);
                out.put(text + i, j - i);
                i = j;
                continue;
            }
            escape(uint8_t(text[i]));
            i++;
        }
    }

  private:
    bool table[256] = {};
    uint8_t high;
    char others[4] = {};
};

// The font names of a text's runs numbered by their text: runs of equal names get one number,
// 0 is the field's font name. A run's name is found by its pointer first (runs of one font share
// the stack's table entry).
class KXFontNames
{
  public:
    struct Entry {
        std::string name;
        uint8_t charset; // the character set its language gives
    };
    explicit KXFontNames(const char *fieldfont);
    // The number of the name (null: the field's font name).
    uint32_t find(const char *name)
    {
        if (name == nullptr)
            return 0;
        for (const Key &k : keys)
            if (k.name == name)
                return k.entry;
        return add(name);
    }
    const Entry &get(uint32_t n) const { return entries[n]; }

  private:
    uint32_t add(const char *name);
    struct Key {
        const char *name;
        uint32_t entry;
    };
    std::vector<Entry> entries;
    // The pointers seen last, at most MOST_KEYS (runs outside a stack each own a copy of their
    // name: the pointers would never repeat).
    static const size_t MOST_KEYS = 8;
    std::vector<Key> keys;
    size_t nextkey = 0;
};

// The attributes of a run that the writers look at.
struct KXRunView {
    uint32_t font = 0; // the number of its font's name in the writer's KXFontNames
    uint16_t size = 0; // its font size and style (the field's when it names no font)
    uint16_t style = 0;
    uint8_t charset = 0; // the character set of its font's name
    int16_t shift = 0;
    bool hascolor = false;
    bool hasback = false;
    KXColor color{};
    KXColor back{};
    const char *link = nullptr;
    const char *image = nullptr;
};

// A paragraph's runs as the writers take them, read without changing the paragraph: as the
// paragraph has them open (a closed paragraph's own fonts as its stack's font table gives them,
// which opening stores in the runs), and neighbours of equal attributes as one run (closing
// merges them). A closed paragraph that opening would change in more than that (a run that
// would take the UTF-16 bit of its Unicode font, or one with its own copy of a font name in a
// stack) is read from an open copy.
class KXWriterRuns
{
  public:
    struct Run {
        const KXBlock *block; // the first of the runs taken as one: the flags of them all
        uint32_t view;        // the number of its view
        uint16_t index;       // the bytes [index, index + size) of the paragraph's text
        uint16_t size;
    };
    // The field's font name, size and style are those of the runs that name no font.
    KXWriterRuns(KXField *field, const char *fontname, uint16_t size, uint16_t style);
    ~KXWriterRuns();
    KXWriterRuns(const KXWriterRuns &) = delete;
    KXWriterRuns &operator=(const KXWriterRuns &) = delete;

    // The text and runs of one paragraph read.
    struct Paragraph {
        const char *text;
        uint32_t textsize;
        size_t first; // its runs: [first, end) of runs()
        size_t end;
    };
    // Reads the runs of the paragraphs from first to last of the field (made their parent when
    // it is not), all before any is written: the views are then all known (the rtfText's font
    // and colour tables go before its text). Valid while this lives.
    void read(KXParagraph *first, KXParagraph *last);
    const std::vector<Paragraph> &paragraphs() const { return paras; }
    const std::vector<Run> &runs() const { return list; }
    // The views in the order the runs first have them; [0] is that of runs without attributes.
    const std::vector<KXRunView> &allviews() const { return views; }
    const KXRunView &view(const Run &r) const { return views[r.view]; }
    const KXFontNames::Entry &font(uint32_t n) const { return names.get(n); }

  private:
    // The runs of p appended to list; false when a run needs the paragraph opened (asopen: p is
    // closed).
    bool collect(KXParagraph *p, bool asopen);
    // A new view of b and its number, or OPEN_COPY when b needs the paragraph opened.
    uint32_t makeview(const KXBlock *b, bool asopen);
    static const uint32_t OPEN_COPY = UINT32_MAX;

    KXField *field;
    KXStack *stack;
    const char *fieldfont;
    const uint16_t dsize;
    const uint16_t dstyle;
    KXFontNames names;
    std::vector<Run> list;
    // The views of the runs read. Nothing read changes the records (the copies live as long as
    // this), so a view holds for every run that shares its record and flags.
    std::vector<KXRunView> views;
    // Views made, by the record and flags of their run and whether it was read as opening
    // would show it (runs that share them have one view), in 32 sets of two slots that their
    // record and flags pick; view 0 marks an empty slot.
    static const size_t SEEN_SLOTS = 64;
    struct Seen {
        const KXTextRunAttributes *record;
        uint32_t flags;
        bool asopen;
        uint32_t view;
    };
    Seen seen[SEEN_SLOTS] = {};
    std::vector<Paragraph> paras;
    std::vector<KXParagraph *> copies; // the open copies read
};
