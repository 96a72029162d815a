// KXParagraph drawing: its lines of runs with the selection fill behind them, the found box
// and the composition underline.

#include "paragraph.h"

#include "block.h"
#include "context.h"
#include "field.h"
#include "lineparts.h"

#include <algorithm>

namespace
{

// Colour slots handed to the field's setforeground; fillselect paints with the hilite slot and
// then goes back to the fore slot.
enum {
    SLOT_FORE = 0,
    SLOT_HILITE = 2,
};

// Positions are worked out in 32 bits and pinned to the signed 16-bit range for the drawing calls:
// 40000 becomes 32767, where a plain cast would wrap to -25536.
int16_t c16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

uint16_t u16(int32_t v)
{
    return uint16_t(std::clamp<int32_t>(v, 0, UINT16_MAX));
}

} // namespace

// x is the place in the context and cx the distance from the line's start; both advance by the
// same part width. From x 100, parts 30 and 20 wide draw at 100 and 130 with cx 0 and 30.
void KXParagraph::drawline(KXContext *context, const KXLine *line, int32_t x, int32_t y, uint16_t si,
                           uint16_t ei, const char *fname, uint16_t fsize, uint16_t fstyle,
                           KXFontStruct *font)
{
    // Each run's part on the line at x, with its start from the line's start (for tabs).
    int32_t cx = 0;
    forlineparts(line, [&](KXBlock *b, uint16_t from, uint16_t to) {
        b->draw(context, x, cx, y, si, ei, fname, fsize, fstyle, font, from, to);
        int32_t w = b->getpartwidth(cx, from, to, font);
        x += w;
        cx += w;
    });
}

int32_t KXParagraph::linex(KXLine *line, int32_t x, int32_t textwidth, uint16_t align)
{
    switch (align) {
    case 0x200:
        return x + (textwidth - line->getwidth()) / 2;
    case 0x400:
        return x + textwidth - line->getwidth();
    default:
        return line == lines.data() && parent != nullptr ? x + parent->getindent() : x;
    }
}

// The order for each line in the clip is fill, runs, found box, underline, since later drawing
// covers earlier: a fill made after the runs would hide the text.
void KXParagraph::draw(KXContext *context, int32_t x, int32_t y, uint16_t align, uint16_t fixedascent,
                       uint16_t fixeddescent, uint16_t foundstart, uint16_t foundend, uint16_t composestart,
                       uint16_t composeend, uint16_t convertstart, uint16_t convertend, int32_t left,
                       int32_t width, const char *fname, uint16_t fsize, uint16_t fstyle, KXFontStruct *font)
{
    layout();
    if (lines.empty())
        return;
    uint16_t si, ei;
    getselectionindex(si, ei);
    // The state bits count too, because a paragraph can be selected with both indexes at 0xFFFF,
    // where si != ei is false.
    bool selection = si != ei || (state & (PARA_FRONT | PARA_BACK)) != 0;
    // A hilited line of a list field is selected whole: its runs draw as selected text.
    uint16_t runsi = si, runei = ei;
    if (si == 0xFFFF && (state & (PARA_FRONT | PARA_BACK)) == (PARA_FRONT | PARA_BACK)) {
        runsi = 0;
        runei = textsize;
    }
    int32_t textwidth = parent != nullptr ? int32_t(parent->getfwidth()) - parent->getmarginwidth() : 0;
    int32_t top = y;
    KXRectangle clip = context->getclip();
    for (KXLine &line : lines) {
        KXLine *l = &line;
        int32_t height = fixedascent != 0 ? int32_t(fixedascent) + fixeddescent : l->getheight();
        // Lines outside the clip are not drawn.
        if (top + height > clip.y && top < int32_t(clip.y) + clip.height) {
            int32_t lx = linex(l, x, textwidth, align);
            if (selection)
                fillselect(context, l, lx, top, height, left, width, font);
            int32_t ascent = fixedascent != 0 ? fixedascent : l->getascent();
            // The baseline is the last row of the ascent: with top 20 and ascent 12 it is row 31.
            drawline(context, l, lx, top + ascent - 1, runsi, runei, fname, fsize, fstyle, font);
            if (foundstart != foundend)
                drawfound(context, l, lx, top, height, foundstart, foundend, font);
            if (composestart != composeend)
                drawcomposition(context, l, lx, top, height, composestart, composeend, convertstart,
                                convertend, font);
        }
        top += height;
        if (top >= int32_t(clip.y) + clip.height)
            break;
    }
}

// Fills the part of the selection on one line, from lx to rx. With [4,15) selected over lines
// [0,10) and [10,20) and no state bits, the first fill runs from index 4 to the band's right edge,
// the second from the band's left edge to index 15.
void KXParagraph::fillselect(KXContext *context, KXLine *line, int32_t x, int32_t top, int32_t height,
                             int32_t left, int32_t width, KXFontStruct *font)
{
    uint16_t ls, ln;
    line->getindex(ls, ln);
    uint32_t lend = uint32_t(ls) + ln;
    bool front = (state & PARA_FRONT) != 0, back = (state & PARA_BACK) != 0;
    bool first = line == lines.data(), last = islastline(line);
    uint16_t si = startindex, ei = endindex;
    // A front or back bit lets its edge line through whatever the indexes say; other lines need
    // indexes that reach them.
    if (!(first && front) && !(last && back)) {
        if (ei < ls || si >= lend || si == 0xFFFF)
            return;
    }
    bool list = parent != nullptr && parent->getflag(F_LIST_BEHAVIOR);
    KXParagraph *firstpara = parent != nullptr ? parent->getparagraphs() : nullptr;
    // Nothing comes before the field's first line or after its last, so there the front and back
    // bits do not stretch the fill to the band's edge. List fields are exempt from this.
    bool fieldfirst = firstpara == this && first && !list;
    bool fieldlast = firstpara != nullptr && firstpara->prev() == this && last && !list;
    int32_t lx;
    if (front && !fieldfirst)
        lx = left;
    else if (si == 0xFFFF || si < ls)
        lx = left;
    else if (si < lend)
        lx = x + getlinecursorx(line, std::min(si, textsize), font);
    else
        lx = x;
    int32_t rx;
    if (!back || fieldlast) {
        if (ei != 0xFFFF && ei <= lend) {
            rx = x + getlinecursorx(line, std::min(ei, textsize), font);
            if (rx <= lx)
                return;
        } else {
            rx = left + width;
        }
    } else {
        rx = left + width;
    }
    if (parent == nullptr)
        return;
    parent->setforeground(context, SLOT_HILITE, false, false);
    KXRectangle r{c16(lx), c16(top), u16(rx - lx), u16(height)};
    context->fillrect(r);
    parent->setforeground(context, SLOT_FORE, false, false);
    parent->draw3dhilite(context, r);
}

// A found range that crosses a line break gets a box left open at the break: [5,15) over lines
// [0,10) and [10,20) draws the left side on the first line and the right side on the second, with
// top and bottom strokes on both.
void KXParagraph::drawfound(KXContext *context, KXLine *line, int32_t x, int32_t top, int32_t height,
                            uint16_t fs, uint16_t fe, KXFontStruct *font)
{
    uint16_t ls, ln;
    line->getindex(ls, ln);
    uint32_t lend = uint32_t(ls) + ln;
    if (fe <= ls || fs >= lend)
        return;
    int32_t l = fs > ls ? x + getlinecursorx(line, fs, font) : x;
    int32_t r = fe <= lend ? x + getlinecursorx(line, fe, font) : x + line->getwidth();
    if (parent != nullptr)
        parent->setforeground(context, SLOT_FORE, false, false);
    bool starts = fs >= ls, ends = fe <= lend;
    if (starts && ends) {
        context->drawrect({c16(l), c16(top), u16(r - l), u16(height)});
        return;
    }
    int32_t bottom = top + height - 1;
    context->drawline(c16(l), c16(top), c16(r - 1), c16(top));
    context->drawline(c16(l), c16(bottom), c16(r - 1), c16(bottom));
    if (starts)
        context->drawline(c16(l), c16(top), c16(l), c16(bottom));
    if (ends)
        context->drawline(c16(r - 1), c16(top), c16(r - 1), c16(bottom));
}

// cs and ce are offsets in the paragraph, but ccs and cce count from cs: with cs 10, ccs 2 and cce
// 5 the black stroke lies under [12,15), over the gray one drawn for the whole composition.
void KXParagraph::drawcomposition(KXContext *context, KXLine *line, int32_t x, int32_t top, int32_t height,
                                  uint16_t cs, uint16_t ce, uint16_t ccs, uint16_t cce, KXFontStruct *font)
{
    uint16_t ls, ln;
    line->getindex(ls, ln);
    uint32_t lend = uint32_t(ls) + ln;
    if (cs < ls && ce < ls)
        return;
    auto segment = [&](uint32_t s, uint32_t e, int32_t &l, int32_t &r) {
        l = s > ls ? x + getlinecursorx(line, uint16_t(std::min<uint32_t>(s, lend)), font) : x;
        r = e <= lend ? x + getlinecursorx(line, uint16_t(e), font) : x + line->getwidth();
    };
    int32_t l, r;
    segment(cs, ce, l, r);
    int32_t y = top + height - 1;
    context->setforeground(context->getgray());
    context->drawline(c16(l), c16(y), c16(r), c16(y));
    context->setforeground(context->getblack());
    context->setlineatts(2, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
    if (ccs != cce) {
        segment(uint32_t(cs) + ccs, uint32_t(cs) + cce, l, r);
        context->drawline(c16(l), c16(y), c16(r), c16(y));
    }
    // Line width and foreground are put back because the same context goes on to draw the lines
    // that follow.
    context->setlineatts(0, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
    if (parent != nullptr)
        parent->setforeground(context, SLOT_FORE, false, false);
}
