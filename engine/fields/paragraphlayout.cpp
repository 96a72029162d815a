// KXParagraph line layout: flowing the runs into lines, the lines' geometry (index to line and
// location, caret rectangle, extents, page fitting) and hit testing.

#include "paragraph.h"

#include "block.h"
#include "field.h"
#include "line.h"

#include <algorithm>

namespace
{

uint16_t clampwidth(int32_t w)
{
    return uint16_t(std::clamp<int32_t>(w, 1, 65535));
}

} // namespace

void KXParagraph::deletelines()
{
    while (lines != nullptr) {
        KXLine *l = lines;
        l->remove(lines);
        delete l;
    }
    state |= PARA_LINES_STALE;
}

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
    uint16_t firstwidth = clampwidth(int32_t(width) - indent);
    KXLine *reuse = lines;
    KXLine *scratch = new KXLine(this);
    KXBlock *b = scratch->fitblocks(blocks, blocks, firstwidth, font);
    while (b != blocks) {
        if (reuse != nullptr) {
            reuse->takebreaks(scratch);
            reuse = reuse->next() != lines ? reuse->next() : nullptr;
        } else {
            scratch->appendto(lines);
            scratch = new KXLine(this);
        }
        b = scratch->fitblocks(b, blocks, width, font);
    }
    if (reuse != nullptr) {
        reuse->takebreaks(scratch);
        delete scratch;
        // The lines after the last one are left over.
        while (lines->prev() != reuse) {
            KXLine *l = lines->prev();
            l->remove(lines);
            delete l;
        }
    } else {
        scratch->appendto(lines);
        scratch->makedirty();
    }
    state &= ~PARA_LINES_STALE;
}

void KXParagraph::noflow(KXFontStruct *font)
{
    gettext();
    defrag();
    while (lines != nullptr && lines->next() != lines) {
        KXLine *l = lines->prev();
        l->remove(lines);
        delete l;
    }
    if (lines == nullptr)
        (new KXLine(this))->appendto(lines);
    for (KXBlock *b : KXRing(blocks))
        b->reset();
    lines->appendall(blocks, font);
    state &= ~PARA_LINES_STALE;
}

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

KXLine *KXParagraph::indextoline(uint16_t i)
{
    layout();
    for (KXLine *l : KXRing(lines)) {
        uint16_t s, n;
        l->getindex(s, n);
        if (s <= i && i < s + n)
            return l;
    }
    return lines->prev();
}

void KXParagraph::marklines(uint16_t si, uint16_t ei)
{
    if (lines == nullptr || si == 0xFFFF || ei == 0xFFFF || (state & PARA_LINES_STALE) != 0)
        return;
    KXLine *first = indextoline(si);
    KXLine *last = indextoline(ei);
    for (KXLine *l = first;; l = l->next()) {
        l->makedirty();
        if (l == last || l->next() == lines)
            break;
    }
}

void KXParagraph::clean()
{
    for (KXLine *l : KXRing(lines))
        l->clean();
}

int32_t KXParagraph::getx(uint16_t i, KXLine *line, int32_t textwidth, KXFontStruct *font, uint16_t align)
{
    int32_t x = line->getcursorx(i, font);
    switch (align) {
    case 0x200:
        return x + (textwidth - line->getwidth()) / 2;
    case 0x400:
        return x + textwidth - line->getwidth();
    default:
        return line == lines && parent != nullptr ? x + parent->getindent() : x;
    }
}

void KXParagraph::indextoloc(uint16_t i, uint16_t align, uint16_t fixedheight, int32_t &x, int32_t &y,
                             KXFontStruct *font)
{
    layout();
    y = 1;
    KXLine *line = lines;
    for (;; line = line->next()) {
        uint16_t s, n;
        line->getindex(s, n);
        if (i < s + n || line->next() == lines)
            break;
        y += fixedheight != 0 ? fixedheight : line->getheight();
    }
    int32_t textwidth = parent != nullptr ? int32_t(parent->getfwidth()) - parent->getmarginwidth() : 0;
    x = getx(i, line, textwidth, font, align);
}

int32_t KXParagraph::getyextent(uint16_t i, uint16_t fixedheight)
{
    layout();
    int32_t y = 1;
    for (KXLine *l : KXRing(lines)) {
        y += fixedheight != 0 ? fixedheight : l->getheight();
        uint16_t s, n;
        l->getindex(s, n);
        if (s + n >= i)
            break;
    }
    return y;
}

KXRectangle KXParagraph::getcursorrect(uint16_t i, uint16_t align, uint16_t fixedheight, KXFontStruct *font)
{
    layout();
    int32_t x, y;
    indextoloc(i, align, fixedheight, x, y, font);
    KXLine *line = lines;
    for (;; line = line->next()) {
        uint16_t s, n;
        line->getindex(s, n);
        if (i < s + n || line->next() == lines)
            break;
    }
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
    KXLine *l = line != nullptr ? line : lines;
    do {
        int32_t h = fixedheight != 0 ? fixedheight : l->getheight();
        if (h > left) {
            line = l;
            return false;
        }
        left -= h;
        l = l->next();
    } while (l != lines);
    line = nullptr;
    return true;
}

void KXParagraph::getmaxline(uint16_t &width, uint16_t &ascent, uint16_t &descent)
{
    layout();
    width = ascent = descent = 0;
    for (KXLine *l : KXRing(lines)) {
        width = std::max(width, l->getwidth());
        ascent = std::max(ascent, l->getascent());
        descent = std::max(descent, l->getdescent());
    }
}

uint16_t KXParagraph::getwidth()
{
    uint16_t w, a, d;
    getmaxline(w, a, d);
    return w;
}

uint32_t KXParagraph::getheight(uint16_t fixedheight)
{
    layout();
    uint32_t h = 0;
    for (KXLine *l : KXRing(lines))
        h += fixedheight != 0 ? fixedheight : l->getheight();
    return h;
}

uint16_t KXParagraph::getindexat(int32_t x, int32_t y, uint16_t align, uint16_t fixedheight, bool chunk,
                                 KXFontStruct *font)
{
    layout();
    KXLine *line = lines;
    int32_t top = 0;
    while (line->next() != lines) {
        int32_t h = fixedheight != 0 ? fixedheight : line->getheight();
        if (y < top + h)
            break;
        top += h;
        line = line->next();
    }
    uint16_t s, n;
    line->getindex(s, n);
    int32_t textwidth = parent != nullptr ? int32_t(parent->getfwidth()) - parent->getmarginwidth() : 0;
    int32_t offset = getx(s, line, textwidth, font, align) - line->getcursorx(s, font);
    return line->getcursorindex(x - offset, chunk, font);
}
