// KXField drawing: the border, background and shadow, the text area with its paragraphs, the
// found box, ruled lines and grid, the caret and the scrollbars.
#include "field.h"
#include "globalsettings.h"

#include "context.h"
#include "fontlist.h"
#include "paragraph.h"
#include "scrollbar.h"
#include "startup.h"

#include <algorithm>

namespace
{

enum {
    SLOT_FORE = 0,
    SLOT_BACK = 1,
    SLOT_BORDER = 3,
};

// Clamps rather than casts, so that a coordinate past the 16-bit range stays at its edge: 40000
// becomes 32767, where a cast would wrap to -25536 and draw on the wrong side.
int16_t c16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// A negative length becomes 0, which empty() takes as nothing to draw; a cast would turn -1 into
// 65535.
uint16_t u16(int64_t v)
{
    return uint16_t(std::clamp<int64_t>(v, 0, UINT16_MAX));
}

// The position moves out by n and the size grows by 2n, so the rectangle stays centred: {10, 10,
// 100, 20} with n = 2 becomes {8, 8, 104, 24}.
KXRectangle grown(const KXRectangle &r, int32_t n)
{
    return {c16(int32_t(r.x) - n), c16(int32_t(r.y) - n), u16(int32_t(r.width) + 2 * n),
            u16(int32_t(r.height) + 2 * n)};
}

bool empty(const KXRectangle &r)
{
    return r.width == 0 || r.height == 0;
}

} // namespace

// Afterwards the foreground is set from the parent's colours, not the field's own; without a
// parent the context keeps whatever draw3d left.
void KXField::draw3dhilite(KXContext *context, const KXRectangle &r)
{
    if (!getflag(F_3D_HILITE))
        return;
    draw3d(context, r, 0, borderwidth);
    if (parent != nullptr)
        parent->setforeground(context, SLOT_FORE, false, false);
}

void KXField::draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen)
{
    if (!isoffscreen) {
        // Percent to 0..255: 50 gives 127. The cap at 100 keeps the result within a byte.
        context->setopacity(uint8_t(std::min<uint32_t>(getopacity(), 100) * 255 / 100));
        context->setfunction(getink());
        context->begin(false);
    }
    // A selected field (an edit tool) shows its text from the top.
    if (getstate(CS_SELECTED) && (scrollx != 0 || scrolly != 0)) {
        // The stored offsets themselves are cleared, so later drawings start from the top too
        // until something scrolls the field again.
        scrollx = scrolly = 0;
        recompute();
    }
    context->setclip(dirty);
    if (getflag(F_SHOW_BORDER) && borderwidth != 0) {
        // The border also goes round the scrollbars, sharing one pixel with each: a text area 100
        // high with a border of 2 and a bar of 16 gives 104 + 15 = 119.
        KXRectangle t = grown(getfrect(), borderwidth);
        if (hbar != nullptr && t.height > sbwidth)
            t.height = u16(t.height + sbwidth - 1);
        if (vbar != nullptr && t.width > sbwidth)
            t.width = u16(t.width + sbwidth - 1);
        if (getflag(F_3D))
            draw3d(context, t, 2, borderwidth);
        else
            drawborder(context, t, borderwidth);
    }
    context->clearclip();
    drawrect(context, dirty);
    // drawrect leaves the context without a clip, whichever way it returns, so the dirty one is
    // set again for the shadow.
    context->setclip(dirty);
    if (getflag(F_SHADOW))
        drawshadow(context, rect, shadowoffset);
    if (!isoffscreen) {
        context->end();
        if (state & CS_SELECTED)
            drawselected(context, KXselectioncolor);
    }
}

// Gives a paragraph starting at offset start its part of the field's selection; 0xFFFF twice means
// none. For a paragraph at 10 of size 5 and a selection 12..30 the part is 2..5, and the last flag
// says that the selection goes on past the end. List fields are left alone because their
// paragraphs hold the hilite themselves.
void KXField::syncselection(KXParagraph *p, int32_t start)
{
    if (getflag(F_LIST_BEHAVIOR))
        return;
    int32_t size = p->gettextsize();
    // A selection that begins exactly at the paragraph's end still counts, since it takes in the
    // line break: both indexes are then the size and the last flag is set.
    if (KXactivefield != this || selstart == selend || selend <= start || selstart > start + size) {
        p->setselectionindex(0xFFFF, 0xFFFF, false, false);
        return;
    }
    uint16_t si = uint16_t(std::clamp(selstart - start, 0, size));
    uint16_t ei = uint16_t(std::clamp(selend - start, 0, size));
    p->setselectionindex(si, ei, selstart<start, selend> start + size);
}

void KXField::drawrect(KXContext *context, const KXRectangle &dirty)
{
    KXRectangle f = getfrect();
    KXRectangle clip = KXU_intersect_rect(borderwidth == 0 ? grown(f, 2) : f, dirty);
    if (empty(clip)) {
        drawscrollbars(context, dirty);
        return;
    }
    // Has to come before contentwidth, maxascent, linestep and the paragraph heights are read
    // below, as laying out may change them.
    layout();
    context->setclip(clip);
    if (getflag(F_OPAQUE)) {
        // A field with a border (shown, or of some width) takes the light background of an
        // editable or list field; a menu's list shows its border with a width of 0.
        bool bordered = borderwidth != 0 || getflag(F_SHOW_BORDER);
        bool hilite = bordered && (!getflag(F_FIELD_AUTO_ARM) || KXlook == LF_WIN95);
        setforeground(context, SLOT_BACK, false, hilite);
        context->fillrect(clip);
    }
    KXRectangle t = f;
    t.x = c16(int32_t(f.x) + leftmargin);
    t.width = u16(std::max<int32_t>(int32_t(f.width) - leftmargin - rightmargin, 0));
    int32_t bandx, bandwidth;
    if (getflag(F_LIST_BEHAVIOR) || getflag(F_DONT_WRAP)) {
        bandx = f.x;
        bandwidth = f.width;
    } else {
        bandx = t.x - 2;
        bandwidth = std::max<int32_t>(contentwidth, int32_t(f.width) - leftmargin - rightmargin + 4);
    }
    // The text starts 2 pixels inside the margins (the text width has those 4 pixels back):
    // the clip keeps them so that no glyph is cut.
    clip = KXU_intersect_rect(clip, {c16(int32_t(t.x) - 2), t.y, u16(int32_t(t.width) + 4), t.height});
    if (empty(clip)) {
        context->clearclip();
        return;
    }
    context->setclip(clip);
    // The text's top lies at f.y + viewy - 6: with a topmargin of 8 and scrolly of 20 that is 18
    // pixels above the text area.
    int64_t viewy = int64_t(topmargin) - scrolly;
    int64_t cliptop = clip.y, clipbottom = int64_t(clip.y) + clip.height;

    // Ruled lines: dotted, one pixel under each fixed line's baseline.
    if (getflag(F_FIXED_HEIGHT) && getflag(F_SHOW_LINES) && linestep != 0) {
        KXColor back{};
        drawable *pattern = nullptr;
        int16_t px = 0, py = 0;
        // An opaque stipple paints the gaps between its dots as well, so the background must match
        // the field's; if no plain colour is found, the context's present one serves.
        if (!getforecolor(SLOT_BACK, false, false, back, pattern, px, py, context, this))
            back = context->getbg();
        context->setforeground(context->getblack());
        context->setbackground(back);
        context->setfillstyle(KX_FILL_OPAQUE_STIPPLED, nullptr, 0, 0);
        int64_t x = int64_t(t.x) - scrollx - 2;
        int64_t len = std::max<int64_t>(contentwidth, int64_t(t.width) + 4);
        int64_t y = f.y + viewy + maxascent - 6;
        // Jumps over whole steps above the clip without looping. The division rounds down, so y
        // may still land one step short: -95 with a step of 20 and a clip at 0 becomes -15, which
        // the loop skips before drawing at 5.
        if (y < cliptop)
            y += (cliptop - y) / linestep * linestep;
        for (; y < clipbottom; y += linestep)
            if (y >= cliptop)
                context->fillrect({c16(x), c16(y), u16(len), 1});
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        context->setbackground(KXColor{});
    }

    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    context->setfont(fname, size, style, font);
    setforeground(context, SLOT_FORE, false, false);

    // The paragraphs that meet the clip, from the top of the text.
    if (paras != nullptr) {
        bool fixed = getflag(F_FIXED_HEIGHT);
        uint16_t align = uint16_t(flags & F_ALIGNMENT);
        int64_t x = int64_t(f.x) + getalignoffset() - scrollx - 2;
        int64_t base = f.y + viewy - 6;
        // The first paragraph that meets the clip, looked for from the last drawing's first.
        KXParagraph *first = paras;
        int64_t top = 0;
        int32_t start = 0;
        // anchortop is measured from the top of the text, not of the screen, so scrolling alone
        // does not change it, and the walks below pass just the paragraphs between the last place
        // and this one.
        if (anchorvalid()) {
            first = anchorpara;
            top = anchortop;
            start = anchorstart;
        }
        // Backwards until a paragraph starts at or above the clip; the 1 taken off start with each
        // size is the line end between paragraphs.
        while (first != paras && base + top > cliptop) {
            first = first->prev();
            top -= first->getheight(linestep);
            start -= int32_t(first->gettextsize()) + 1;
        }
        // Forwards past paragraphs that end above the clip, stopping at the last one at the
        // latest. With heights of 20, base 0 and the clip at 50, top stops at 40.
        while (first->next() != paras && base + top + first->getheight(linestep) <= cliptop) {
            top += first->getheight(linestep);
            start += int32_t(first->gettextsize()) + 1;
            first = first->next();
        }
        anchorpara = first;
        anchortop = top;
        anchorstart = start;
        anchorstructure = KXparagraphchanges.structure;
        anchormarks = laidmarks;
        int64_t y = base + top;
        for (KXParagraph *p = first;; p = p->next()) {
            int64_t h = p->getheight(linestep);
            int32_t tsize = p->gettextsize();
            if (y + h > cliptop) {
                uint16_t fs = 0, fe = 0;
                // A match that runs on past this paragraph is boxed up to its end: start 10, size
                // 8, foundstart 14 and foundlen 20 give 4..8. Both stay 0 without a match here.
                if (foundlen != 0 && int64_t(foundstart) >= start && int64_t(foundstart) <= start + tsize) {
                    fs = uint16_t(foundstart - uint32_t(start));
                    fe = uint16_t(std::min<int64_t>(int64_t(fs) + foundlen, tsize));
                }
                // Paragraphs get their part of the selection as they are drawn, so one outside the
                // clip may still hold an older part.
                syncselection(p, start);
                p->draw(context, int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                        int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), align, fixed ? maxascent : 0,
                        fixed ? maxdescent : 0, fs, fe, 0, 0, 0, 0, bandx, bandwidth, fname, size, style,
                        font);
                // Puts the field's font back, so that the next paragraph starts from it whatever
                // this one set.
                context->setfont(fname, size, style, font);
            }
            y += h;
            start += tsize + 1;
            if (y >= clipbottom || p->next() == paras)
                break;
        }
    }

    // The grid in the border colour.
    if (getflag(F_VGRID) || (getflag(F_HGRID) && getflag(F_FIXED_HEIGHT))) {
        setforeground(context, SLOT_BORDER, false, false);
        int64_t right = int64_t(f.x) + f.width, bottom = int64_t(f.y) + f.height;
        if (getflag(F_VGRID)) {
            const uint16_t *tabs;
            uint16_t count;
            bool columns;
            gettabs(tabs, count, columns);
            // Past the last tab the distance between the last two repeats: tabs at 50 and 120 go
            // on at 190 and 260. An interval below 1 would keep the loop from ever reaching the
            // right edge.
            int64_t interval = count > 1 ? int64_t(tabs[count - 1]) - tabs[count - 2] : tabs[0];
            if (interval <= 0)
                interval = 1;
            int64_t stop = 0;
            for (uint32_t i = 0;; i++) {
                stop = i < count ? tabs[i] : stop + interval;
                int64_t gx = int64_t(f.x) + stop - scrollx;
                if (gx >= right)
                    break;
                if (gx >= f.x)
                    context->drawline(c16(gx), f.y, c16(gx), c16(bottom - 1));
            }
        }
        if (getflag(F_HGRID) && getflag(F_FIXED_HEIGHT) && linestep != 0) {
            // The bottom of the first fixed line, moved on by whole steps as for the ruled lines.
            int64_t gy = f.y + viewy + maxascent + maxdescent - 6;
            if (gy < f.y)
                gy += (int64_t(f.y) - gy) / linestep * linestep;
            for (; gy < bottom; gy += linestep)
                if (gy >= f.y)
                    context->drawline(f.x, c16(gy), c16(right - 1), c16(gy));
        }
    }
    // Drawn after the text and grid so that it lies over them, while the text area's clip still
    // holds.
    drawcursor(context, f);
    context->clearclip();
    drawscrollbars(context, dirty);
}

void KXField::drawscrollbars(KXContext *context, const KXRectangle &dirty)
{
    // Each scrollbar, the horizontal one first, clipped to the part of the field being drawn.
    KXRectangle area = KXU_intersect_rect(rect, dirty);
    for (KXControl *sb : {hbar, vbar}) {
        if (sb == nullptr)
            continue;
        KXRectangle r = KXU_intersect_rect(area, sb->getrect());
        if (empty(r))
            continue;
        context->setclip(r);
        sb->draw(context, r, false);
    }
    context->clearclip();
}

void KXField::drawcursor(KXContext *context, const KXRectangle &)
{
    // A drag over the field shows where the text would go.
    if (getstate(CS_DRAG_TEXT) && dropindex >= 0) {
        KXRectangle r = indexrect(dropindex);
        setforeground(context, SLOT_FORE, false, false);
        // Without this test a height of 0 would end the line one pixel above its start and still
        // draw something.
        if (r.height != 0)
            context->drawline(r.x, r.y, r.x, c16(int32_t(r.y) + r.height - 1));
        return;
    }
    // The caret shows in the field with the text focus while nothing is selected, and not while
    // its blink has it off.
    if (KXactivefield != this || !getstate(CS_KFOCUSED) || selstart != selend || getflag(F_LIST_BEHAVIOR) ||
        paras == nullptr || (cursorfield == this && !cursoron))
        return;
    // The blink state counts just while cursorfield is this field; otherwise the caret shows
    // whatever cursoron says.
    KXRectangle r = getcaretrect();
    setforeground(context, SLOT_FORE, false, false);
    if (r.height != 0)
        context->drawline(r.x, r.y, r.x, c16(int32_t(r.y) + r.height - 1));
}
