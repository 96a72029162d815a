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

// The attributes of a run that the writers look at, read through the run's accessors (a run
// without attributes is answered without asking them one by one).
struct KXRunView {
    const char *fontname = nullptr; // null: the field's font, size and style
    uint16_t size = 0;
    uint16_t style = 0;
    int16_t shift = 0;
    bool hascolor = false;
    bool hasback = false;
    KXColor color{};
    KXColor back{};
    const char *link = nullptr;
    const char *image = nullptr;

    KXRunView() = default;
    explicit KXRunView(const KXBlock *b);
};

// The views of the runs of one paragraph: runs that share their attribute record and flags have
// one view, read once. Forgotten at each paragraph: opening a paragraph may copy records, and a
// freed record's address may come back.
class KXRunViews
{
  public:
    const KXRunView &of(const KXBlock *b)
    {
        const uint32_t flags = b->getflags();
        if ((flags & BF_ATTRIBUTES) == 0)
            return none;
        const KXTextRunAttributes *record = b->getattributes();
        for (size_t i = 0; i < count; i++)
            if (seen[i].record == record && seen[i].flags == flags)
                return seen[i].view;
        Seen &s = seen[count < MOST ? count++ : next++ % MOST];
        s.record = record;
        s.flags = flags;
        s.view = KXRunView(b);
        return s.view;
    }
    void forget() { count = next = 0; }

  private:
    static const size_t MOST = 4;
    struct Seen {
        const KXTextRunAttributes *record;
        uint32_t flags;
        KXRunView view;
    };
    Seen seen[MOST] = {};
    size_t count = 0;
    size_t next = 0;
    const KXRunView none;
};

inline KXRunView::KXRunView(const KXBlock *b)
{
    // Each accessor answers "none" without its flag: the flags say which to ask.
    const uint32_t flags = b->getflags();
    if ((flags & BF_ATTRIBUTES) == 0)
        return;
    const char *n;
    if ((flags & BF_FONT) != 0 && b->getatts(n, size, style))
        fontname = n;
    if ((flags & BF_HAS_COLOR) != 0)
        hascolor = b->getcolor(color);
    if ((flags & BF_HAS_BACK_COLOR) != 0)
        hasback = b->getbackcolor(back);
    if ((flags & BF_HAS_SHIFT) != 0)
        b->getshift(shift);
    if ((flags & BF_HAS_LINK) != 0)
        link = b->getlinktext();
    if ((flags & BF_HAS_IMAGE) != 0)
        image = b->getimagesource();
}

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
    // A run's font as the writers take it: the number of its name, with its size and style; a
    // run that names no font has the field's (number 0, dsize and dstyle).
    uint32_t ofrun(const KXRunView &v, uint16_t dsize, uint16_t dstyle, uint16_t &size, uint16_t &style)
    {
        if (v.fontname == nullptr) {
            size = dsize;
            style = dstyle;
            return 0;
        }
        size = v.size;
        style = v.style;
        return find(v.fontname);
    }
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
    // Forgets the pointers seen (the names they point at may be freed after this), not the
    // numbers given.
    void forgetpointers()
    {
        keys.clear();
        nextkey = 0;
    }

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
