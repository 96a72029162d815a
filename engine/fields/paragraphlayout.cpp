// KXParagraph line layout: flowing the runs into lines, the lines' geometry (index to line and
// location, caret rectangle, extents, page fitting) and hit testing.

#include "paragraph.h"

#include "block.h"
#include "field.h"
#include "lineparts.h"

#include <algorithm>

namespace
{

// A field narrower than its margins would give a width of 0 or less; 1 keeps the layout going, and
// 65535 is the most a 16-bit width holds.
uint16_t clampwidth(int32_t w)
{
    return uint16_t(std::clamp<int32_t>(w, 1, 65535));
}

} // namespace

KXParagraphChanges KXparagraphchanges;

// The sums are copied only when another paragraph was marked last. Repeated marks on one paragraph
// keep the first copy, since a new one would replace the figures from before the first mark.
void KXParagraph::notestale()
{
    KXParagraphChanges &c = KXparagraphchanges;
    c.edits++;
    if (c.last != this) {
        c.marks++;
        c.last = this;
        c.lines = linecount;
        c.height = linesheight;
        c.width = linesmaxwidth;
        c.ascent = linesmaxascent;
        c.descent = linesmaxdescent;
    }
    state |= PARA_LINES_STALE;
}

void KXParagraph::markstale()
{
    notestale();
}

// notestale has to come first, because it copies the sums that are zeroed below. Swapping with an
// empty vector gives up the array, which clear() would keep.
void KXParagraph::deletelines()
{
    notestale();
    std::vector<KXLine>().swap(lines);
    linecount = linesheight = 0;
    linesmaxwidth = linesmaxascent = linesmaxdescent = 0;
}

// A run counts when its text reaches past s, an empty run when it lies at or after s: with runs
// [0,5) and [5,9), s 5 gives the second. A line starting at the end of the text can fall back to
// the last run, blocks->prev().
KXBlock *KXParagraph::linefirstrun(const KXLine *line) const
{
    if (blocks == nullptr || line == nullptr)
        return nullptr;
    uint16_t s = line->start;
    for (KXBlock *b : KXRing(blocks)) {
        uint16_t bi, bs;
        b->getindex(bi, bs);
        if (bs == 0 ? bi >= s : uint32_t(bi) + bs > s)
            return b;
    }
    return blocks->prev();
}

// Works in two passes: the first goes through the runs to settle breakblock and breakat, the
// second measures the line up to there. The run returned is the first to pass in for the next
// line, as flow does.
KXBlock *KXParagraph::fitline(KXBlock *first, uint16_t s, uint16_t maxwidth, KXFontStruct *font, KXLine &line)
{
    // The runs from first are asked in turn whether the rest of the line holds them, keeping the
    // last break that fits; x is where each run starts on the line.
    int32_t x = 0;
    KXBlock *breakblock = nullptr;
    uint16_t breakat = 0;
    bool ended = false;
    KXBlock *b = first;
    do {
        uint16_t bindex, bsize;
        b->getindex(bindex, bsize);
        uint16_t from = std::max(bindex, s);
        uint16_t end = uint16_t(bindex + bsize);
        if (from == bindex)
            b->reset();
        int32_t left = x > maxwidth ? 0 : maxwidth - x;
        uint16_t bi = 0;
        bool found = false;
        if (b->fit(x, left, font, bi, found, from)) {
            if (bi > from || (bsize == 0 && found)) {
                breakblock = b;
                breakat = bi;
            }
            x += b->getpartwidth(x, from, end, font);
            b = b->next();
            continue;
        }
        // A run that fits only in part ends the line. Its own break is taken when found is set or
        // no earlier run offered one; otherwise the earlier break stays: with 4 recorded and bi 8
        // without found, the line ends at 4.
        if (bi > from) {
            if (found || breakblock == nullptr) {
                breakblock = b;
                breakat = bi;
            }
            ended = true;
            break;
        }
        if (breakblock != nullptr) {
            ended = true;
            break;
        }
        // A word longer than the line runs on.
        x += b->getpartwidth(x, from, end, font);
        b = b->next();
    } while (b != blocks);
    // No run offered a break, so everything left goes on this line.
    if (!ended && breakblock == nullptr) {
        breakblock = blocks->prev();
        uint16_t i, n;
        breakblock->getindex(i, n);
        breakat = uint16_t(i + n);
    }
    line.start = s;
    line.length = uint16_t(breakat - s);
    line.width = line.ascent = line.descent = 0;
    // Measured afresh, since the first pass may have gone through runs beyond the break, whose
    // widths and heights must not count for this line.
    for (KXBlock *r = first;; r = r->next()) {
        uint16_t ri, rs;
        r->getindex(ri, rs);
        line.ascent = std::max(line.ascent, r->getascent(font));
        line.descent = std::max(line.descent, r->getdescent(font));
        uint16_t to = r == breakblock ? breakat : uint16_t(ri + rs);
        int32_t w = r->getpartwidth(line.width, std::max(ri, s), to, font);
        line.width = uint16_t(std::clamp<int32_t>(int32_t(line.width) + std::max(w, 0), 0, 65535));
        if (r == breakblock)
            break;
    }
    line.makedirty();
    uint16_t bi, bs;
    breakblock->getindex(bi, bs);
    // A break inside a run leaves the rest of that run for the next line; a break at its end
    // passes on to the next run, and null after the last run ends flow's loop.
    if (breakat < uint16_t(bi + bs))
        return breakblock;
    return breakblock->next() != blocks ? breakblock->next() : nullptr;
}

// getheight, getwidth and getmaxline answer from these sums. The largest ascent and the largest
// descent are taken separately and can come from different lines.
void KXParagraph::summarize()
{
    linecount = uint32_t(lines.size());
    linesheight = 0;
    linesmaxwidth = linesmaxascent = linesmaxdescent = 0;
    for (const KXLine &l : lines) {
        linesheight += l.getheight();
        linesmaxwidth = std::max(linesmaxwidth, l.width);
        linesmaxascent = std::max(linesmaxascent, l.ascent);
        linesmaxdescent = std::max(linesmaxdescent, l.descent);
    }
}

// gettext must come first, as it makes the runs the loop starts from. Even an empty paragraph then
// has a run and so gets a line, which indextoline and getindexat rely on when they take the last
// line without a check.
void KXParagraph::flow(KXFontStruct *font)
{
    gettext();
    defrag();
    int32_t textwidth = 1, indent = 0;
    if (parent != nullptr) {
        textwidth = int32_t(parent->getfwidth()) - parent->getmarginwidth();
        indent = parent->getindent();
    }
    uint16_t width = clampwidth(textwidth);
    // With a text width of 300 and an indent of 20, the first line gets 280 and the others 300.
    uint16_t firstwidth = clampwidth(int32_t(width) - indent);
    // The lines there are take the new breaks in order (dirty where they changed); lines
    // beyond them are added dirty, and lines left over are dropped.
    size_t k = 0;
    KXBlock *b = blocks;
    uint16_t s = 0;
    uint16_t w = firstwidth;
    while (b != nullptr) {
        KXLine fresh;
        b = fitline(b, s, w, font, fresh);
        if (k < lines.size())
            lines[k].takebreaks(fresh);
        else
            lines.push_back(fresh);
        k++;
        s = uint16_t(fresh.getend());
        w = width;
    }
    lines.resize(k);
    if (lines.capacity() > 2 * k + 8)
        lines.shrink_to_fit();
    summarize();
    state &= ~PARA_LINES_STALE;
}

void KXParagraph::noflow(KXFontStruct *font)
{
    gettext();
    defrag();
    uint16_t old = lines.empty() ? 0 : lines.front().width;
    lines.resize(1);
    lines.shrink_to_fit();
    KXLine &l = lines.front();
    l.start = 0;
    l.length = textsize;
    l.width = l.ascent = l.descent = 0;
    for (KXBlock *b : KXRing(blocks)) {
        b->reset();
        l.ascent = std::max(l.ascent, b->getascent(font));
        l.descent = std::max(l.descent, b->getdescent(font));
        int32_t w = b->getwidth(l.width, font);
        l.width = uint16_t(std::clamp<int32_t>(int32_t(l.width) + w, 0, 65535));
    }
    // The old width was saved before being overwritten because the repaint must cover the old text
    // as well: going from 120 to 80 pixels leaves 120 dirty.
    l.dirtywidth = std::max(old, l.width);
    summarize();
    state &= ~PARA_LINES_STALE;
}

// Queries call this first, so it costs only a test while the lines are fresh; either branch clears
// the stale bit. A paragraph without a field is wrapped, with a null font.
void KXParagraph::layout()
{
    if (!linesstale())
        return;
    KXFontStruct *font = parent != nullptr ? parent->getfont() : nullptr;
    if (parent != nullptr && parent->getflag(F_DONT_WRAP))
        noflow(font);
    else
        flow(font);
}

// An index at a line's end belongs to the next line: with lines [0,10) and [10,18), 9 gives the
// first and 10 the second. 18 lies past both and gets the last line.
KXLine *KXParagraph::indextoline(uint16_t i)
{
    layout();
    // The lines tile the text in order: the first whose end lies after i.
    auto it = std::upper_bound(lines.begin(), lines.end(), uint32_t(i),
                               [](uint32_t v, const KXLine &l) { return v < l.getend(); });
    if (it != lines.end() && it->start <= i)
        return &*it;
    return &lines.back();
}

void KXParagraph::marklines(uint16_t si, uint16_t ei)
{
    if (lines.empty() || si == 0xFFFF || ei == 0xFFFF || (state & PARA_LINES_STALE) != 0)
        return;
    KXLine *first = indextoline(si);
    KXLine *last = indextoline(ei);
    // The line holding ei is marked too, so [4,10) over lines [0,10) and [10,18) marks both.
    for (KXLine *l = first; l <= last && l < lines.data() + lines.size(); l++)
        l->makedirty();
}

KXRectangle KXParagraph::getdirty(uint16_t align, uint16_t fixedheight)
{
    KXRectangle r{0, 0, 0, 0};
    int64_t top = 0, first = -1, bottom = 0;
    int32_t width = 0;
    for (size_t k = 0; k < lines.size(); k++) {
        const KXLine &l = lines[k];
        int64_t h = fixedheight != 0 ? fixedheight : l.getheight();
        if (l.getdirtywidth() != 0) {
            if (first < 0)
                first = top;
            bottom = top + h;
            int32_t w = l.getdirtywidth();
            if (k == 0 && parent != nullptr)
                w += parent->getindent();
            width = std::max(width, w);
        }
        top += h;
    }
    if (first < 0)
        return r;
    int32_t textwidth = parent != nullptr ? int32_t(parent->getfwidth()) - parent->getmarginwidth() : 0;
    int32_t x = 0;
    if (align == 0x200)
        x = (textwidth - width) / 2;
    else if (align == 0x400)
        x = textwidth - width;
    r.x = int16_t(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
    r.y = int16_t(std::clamp<int64_t>(first, INT16_MIN, INT16_MAX));
    r.width = uint16_t(std::clamp<int32_t>(width, 0, UINT16_MAX));
    r.height = uint16_t(std::clamp<int64_t>(bottom - first, 0, UINT16_MAX));
    return r;
}

void KXParagraph::clean()
{
    for (KXLine &l : lines)
        l.clean();
}

namespace
{

// The runs of a line with the part of each on it.
struct LinePart {
    KXBlock *b;
    uint16_t from, to;
};

} // namespace

// An index on the border of two runs is measured at the end of the earlier one: with parts [0,5)
// and [5,9), the first answers for 5. An index past the line gives the line's end. Alignment and
// indent are left out; getx adds them.
int32_t KXParagraph::getlinecursorx(const KXLine *line, uint16_t i, KXFontStruct *font)
{
    std::vector<LinePart> parts;
    forlineparts(line, [&](KXBlock *b, uint16_t from, uint16_t to) { parts.push_back({b, from, to}); });
    // The widths of the parts before the one holding i (the first whose end is at or after i),
    // then the x of i in it.
    int32_t x = 0;
    for (size_t k = 0; k < parts.size(); k++) {
        const LinePart &p = parts[k];
        if (p.to >= i || k + 1 == parts.size())
            return x + p.b->getcursorx(x, std::min(i, p.to), font, p.from);
        x += p.b->getpartwidth(x, p.from, p.to, font);
    }
    return x;
}

uint16_t KXParagraph::getlinecursorindex(const KXLine *line, int32_t x, bool chunk, KXFontStruct *font)
{
    std::vector<LinePart> parts;
    forlineparts(line, [&](KXBlock *b, uint16_t from, uint16_t to) { parts.push_back({b, from, to}); });
    if (parts.empty())
        return line->start;
    // The parts are passed while x lies beyond them; the last answers for any x past it.
    int32_t start = 0;
    size_t k = 0;
    for (; k + 1 < parts.size(); k++) {
        int32_t w = parts[k].b->getpartwidth(start, parts[k].from, parts[k].to, font);
        if (x <= w)
            break;
        // x becomes relative to the next part while start grows to that part's offset on the line:
        // with parts 30 and 20 wide, x 42 ends as 12 in the second part with start 30.
        x -= w;
        start += w;
    }
    const LinePart &p = parts[k];
    // A point past the end of a wrapped line lands before its last character.
    bool last = k + 1 == parts.size() && !islastline(line);
    return p.b->getcursorindex(start, x, chunk, last, font, p.from, p.to);
}

int32_t KXParagraph::getx(uint16_t i, KXLine *line, int32_t textwidth, KXFontStruct *font, uint16_t align)
{
    int32_t x = getlinecursorx(line, i, font);
    switch (align) {
    case 0x200:
        return x + (textwidth - line->getwidth()) / 2;
    case 0x400:
        return x + textwidth - line->getwidth();
    default:
        return line == lines.data() && parent != nullptr ? x + parent->getindent() : x;
    }
}

namespace
{

// The line holding i for a location: the first with i before its end, else the last; top
// gets 1 + the heights of the lines above it.
KXLine *locline(std::vector<KXLine> &lines, uint16_t i, uint16_t fixedheight, int32_t &top)
{
    top = 1;
    size_t k = 0;
    for (; k + 1 < lines.size(); k++) {
        if (i < lines[k].getend())
            break;
        top += fixedheight != 0 ? fixedheight : lines[k].getheight();
    }
    return &lines[k];
}

} // namespace

void KXParagraph::indextoloc(uint16_t i, uint16_t align, uint16_t fixedheight, int32_t &x, int32_t &y,
                             KXFontStruct *font)
{
    layout();
    KXLine *line = locline(lines, i, fixedheight, y);
    int32_t textwidth = parent != nullptr ? int32_t(parent->getfwidth()) - parent->getmarginwidth() : 0;
    x = getx(i, line, textwidth, font, align);
}

int32_t KXParagraph::getyextent(uint16_t i, uint16_t fixedheight)
{
    layout();
    int32_t y = 1;
    for (const KXLine &l : lines) {
        y += fixedheight != 0 ? fixedheight : l.getheight();
        if (l.getend() >= i)
            break;
    }
    return y;
}

KXRectangle KXParagraph::getcursorrect(uint16_t i, uint16_t align, uint16_t fixedheight, KXFontStruct *font)
{
    layout();
    int32_t x, y;
    indextoloc(i, align, fixedheight, x, y, font);
    int32_t top;
    KXLine *line = locline(lines, i, fixedheight, top);
    int32_t h = (fixedheight != 0 ? fixedheight : line->getheight()) - 2;
    KXRectangle r;
    r.x = int16_t(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
    r.y = int16_t(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX));
    r.width = cursorwidth;
    r.height = uint16_t(std::max<int32_t>(h, 0));
    return r;
}

bool KXParagraph::pageheight(uint16_t fixedheight, int32_t &left, KXLine *&line)
{
    layout();
    KXLine *end = lines.data() + lines.size();
    // The layout above may have moved the array, so a pointer outside the present lines is treated
    // like null and starts from the first line.
    KXLine *l = line != nullptr && line >= lines.data() && line < end ? line : lines.data();
    for (; l < end; l++) {
        int32_t h = fixedheight != 0 ? fixedheight : l->getheight();
        if (h > left) {
            line = l;
            return false;
        }
        left -= h;
    }
    line = nullptr;
    return true;
}

// A point above the first line or below the last is taken to be on that line.
uint16_t KXParagraph::getindexat(int32_t x, int32_t y, uint16_t align, uint16_t fixedheight, bool chunk,
                                 KXFontStruct *font)
{
    layout();
    size_t k = 0;
    int32_t top = 0;
    for (; k + 1 < lines.size(); k++) {
        int32_t h = fixedheight != 0 ? fixedheight : lines[k].getheight();
        if (y < top + h)
            break;
        top += h;
    }
    KXLine *line = &lines[k];
    int32_t textwidth = parent != nullptr ? int32_t(parent->getfwidth()) - parent->getmarginwidth() : 0;
    int32_t offset =
        getx(line->start, line, textwidth, font, align) - getlinecursorx(line, line->start, font);
    return getlinecursorindex(line, x - offset, chunk, font);
}

void KXParagraph::getformattedtext(std::string &out)
{
    layout();
    size_t at = out.size();
    out.resize(at + gettextsizeas(false));
    uint32_t n = gettextas(out.data() + at, false);
    out.resize(at + n);
    // Line ends are byte offsets of the paragraph's text: with UTF-16 runs the native copy is
    // shorter, and only native text maps one byte to one byte.
    if (n != textsize)
        return;
    // The last line is left out, as no wrap follows it. A line [0,10) gets its line feed at byte 9
    // of the appended text; the test for end > 0 keeps the write from falling before that text.
    for (size_t k = 0; k + 1 < lines.size(); k++) {
        uint32_t end = lines[k].getend();
        if (end > 0 && end <= n)
            out[at + end - 1] = '\n';
    }
}
