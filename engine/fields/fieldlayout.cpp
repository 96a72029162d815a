// KXField layout: the text area's size, margins and tab stops, laying out the open text's
// paragraphs and the sizes that come from it (formattedWidth, formattedHeight, pageHeights).

#include "block.h"
#include "field.h"

#include "execpoint.h"
#include "fontlist.h"
#include "paragraph.h"
#include "scrollbar.h"
#include "startup.h"
#include "uidc.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

uint16_t inrange(int32_t v)
{
    return v >= 1 && v <= 65534 ? uint16_t(v) : 0;
}

} // namespace

// The focus border counts when the field has keyboard focus and shows it.
static bool focusborder(const KXField *f)
{
    return KXlook != 5 && f->getstate(CS_KFOCUSED) && f->getborderwidth() != 0 && !f->getextraflag(4);
}

uint16_t KXField::getfwidth() const
{
    int32_t w = rect.width;
    if (borderwidth != 0)
        w = w - 2 * borderwidth + 4;
    if (getflag(F_SHADOW))
        w -= shadowoffset;
    if (vbar != nullptr)
        w -= vbar->getrect().width;
    if (focusborder(this))
        w -= 2 * KXfocuswidth;
    return inrange(w);
}

uint16_t KXField::getfheight() const
{
    int32_t h = rect.height - 2 * borderwidth;
    if (getflag(F_SHADOW))
        h -= shadowoffset;
    if (hbar != nullptr)
        h -= hbar->getrect().height;
    if (focusborder(this))
        h -= 2 * KXfocuswidth;
    return inrange(h);
}

void KXField::gettabs(const uint16_t *&tabs, uint16_t &count, bool &columns)
{
    columns = getflag(F_VGRID);
    if (!tabstops.empty()) {
        tabs = tabstops.data();
        count = uint16_t(std::min<size_t>(tabstops.size(), 65535));
        return;
    }
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    int32_t space = 0;
    if (font != nullptr) {
        const uint16_t u = ' ';
        bool unicode = font->unicode != 0;
        const char *s = unicode ? reinterpret_cast<const char *>(&u) : " ";
        space = KXscreen->textwidth(font, s, unicode ? 2 : 1, unicode);
    }
    defaulttab.assign(1, space > 0 ? uint16_t(std::min<int32_t>(space * 8, 65535)) : 64);
    tabs = defaulttab.data();
    count = 1;
}

void KXField::recompute()
{
    if (opened == 0 || paras == nullptr)
        return;
    // A Unicode font set after the text makes the runs without a font of their own UTF-16.
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    const bool unicodefont = KXBlock::isunicodefont(fname);
    for (KXParagraph *p : KXRing(paras)) {
        if (unicodefont)
            for (KXBlock *b : KXRing(p->getblocks()))
                b->takeunicodefont();
        p->markstale();
    }
    laidfont = nullptr;
    layout();
}

void KXField::changedlook(bool reflow)
{
    if (opened == 0)
        return;
    if (reflow)
        recompute();
    else
        layout();
    // The offsets are brought within the content laid out again; the thumbs follow them.
    hscroll(0, false);
    vscroll(0, false);
    resetscrollbars(true);
    redrawme(rect, false);
}

bool KXField::anchorvalid() const
{
    return anchorpara != nullptr && sumsvalid && laidparas == paras &&
           anchorstructure == KXparagraphchanges.structure && anchormarks == laidmarks;
}

bool KXField::addchange()
{
    const KXParagraphChanges &c = KXparagraphchanges;
    KXParagraph *p = c.last;
    if (c.marks != laidmarks + 1 || p == nullptr || p->getparent() != this || !anchorvalid())
        return false;
    // The paragraph must be one of this text's: the one drawn first or one of those after it
    // (typing happens in view). A change above the view sums every paragraph.
    KXParagraph *q = anchorpara;
    for (int n = 0; q != p && n < 256; n++) {
        q = q->next();
        if (q == paras)
            return false;
    }
    if (q != p || contentheight == UINT32_MAX)
        return false;
    uint32_t oldheight = linestep != 0 ? uint32_t(linestep) * c.lines : c.height;
    uint16_t w, a, d;
    p->getmaxline(w, a, d);
    uint64_t total =
        uint64_t(contentheight) - std::min<uint64_t>(oldheight, contentheight) + p->getheight(linestep);
    if (total >= UINT32_MAX)
        return false;
    // A maximum that may have shrunk is found again by summing.
    uint16_t ow = contentwidth, oa = topascent, od = maxdescent;
    addsizes(w, a, d);
    if (!dropsizes(ow, oa, od, c.width == ow, c.ascent == oa, c.descent == od))
        return false;
    contentheight = uint32_t(total);
    return true;
}

void KXField::addsizes(uint16_t width, uint16_t ascent, uint16_t descent)
{
    auto add = [](uint16_t v, uint16_t &most, uint32_t &count) {
        if (v > most) {
            most = v;
            count = 1;
        } else if (v == most) {
            count++;
        }
    };
    add(width, contentwidth, widecount);
    add(ascent, topascent, tallcount);
    add(descent, maxdescent, deepcount);
}

bool KXField::dropsizes(uint16_t width, uint16_t ascent, uint16_t descent, uint32_t wide, uint32_t tall,
                        uint32_t deep)
{
    // A maximum that the added paragraphs raised is held by none of those taken away.
    auto drop = [](uint16_t was, uint16_t most, uint32_t &count, uint32_t n) {
        if (was != most || n == 0)
            return true;
        if (n >= count)
            return false;
        count -= n;
        return true;
    };
    return drop(width, contentwidth, widecount, wide) &&
           (linestep != 0 || drop(ascent, topascent, tallcount, tall)) &&
           drop(descent, maxdescent, deepcount, deep);
}

bool KXField::spotvalid() const
{
    const KXParagraphChanges &c = KXparagraphchanges;
    return spotpara != nullptr && paras != nullptr && spotring == paras && spotstructure == c.structure &&
           spotedits == c.edits && spotstep == linestep;
}

KXParagraph *KXField::locate(int32_t offset, int32_t &start, int64_t &top)
{
    KXParagraph *p = paras;
    int32_t s = 0;
    int64_t t = 0;
    if (spotvalid()) {
        p = spotpara;
        s = spotstart;
        t = spottop;
    }
    while (p != paras && offset < s) {
        p = p->prev();
        s -= int32_t(p->gettextsize()) + 1;
        t -= p->getheight(linestep);
    }
    while (s + int32_t(p->gettextsize()) < offset && p->next() != paras) {
        t += p->getheight(linestep);
        s += int32_t(p->gettextsize()) + 1;
        p = p->next();
    }
    // Stamped after the walk: laying out the paragraphs passed may have marked some of them.
    const KXParagraphChanges &c = KXparagraphchanges;
    spotpara = p;
    spotring = paras;
    spotstart = s;
    spottop = t;
    spotstructure = c.structure;
    spotedits = c.edits;
    spotstep = linestep;
    start = s;
    top = t;
    return p;
}

void KXField::layout()
{
    if (opened == 0 || paras == nullptr)
        return;
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    uint32_t layoutflags = flags & (F_DONT_WRAP | F_FIXED_HEIGHT | F_VGRID);
    uint16_t fw = getfwidth();
    uint16_t step = getflag(F_FIXED_HEIGHT) ? height : 0;
    // What every line depends on: a change lays every paragraph out again.
    if (font != laidfont || fw != laidwidth || getmarginwidth() != laidmargins || getindent() != laidindent ||
        layoutflags != laidflags) {
        for (KXParagraph *p : KXRing(paras))
            p->markstale();
        laidfont = font;
        laidwidth = fw;
        laidmargins = getmarginwidth();
        laidindent = getindent();
        laidflags = layoutflags;
        sumsvalid = false;
    }
    uint16_t oldwidth = contentwidth;
    uint32_t oldheight = contentheight;
    KXParagraphChanges &changes = KXparagraphchanges;
    bool same = sumsvalid && laidparas == paras && laidstep == step && laidstructure == changes.structure;
    if (same && laidmarks == changes.marks)
        return;
    bool anchored = same && addchange();
    if (!anchored) {
        contentwidth = topascent = maxdescent = 0;
        widecount = tallcount = deepcount = 0;
        linestep = step;
        uint64_t total = 0;
        for (KXParagraph *p : KXRing(paras)) {
            uint16_t w, a, d;
            p->getmaxline(w, a, d);
            addsizes(w, a, d);
            total += p->getheight(linestep);
        }
        contentheight = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
    }
    sumsvalid = true;
    laidparas = paras;
    laidstep = step;
    laidstructure = changes.structure;
    laidmarks = changes.marks;
    if (anchored)
        anchormarks = laidmarks;
    else
        anchorpara = nullptr;
    changes.last = nullptr;
    maxascent = linestep != 0 ? uint16_t(linestep - std::min(maxdescent, linestep)) : topascent;
    // The scrollbars follow a change of the content's size.
    if ((contentwidth != oldwidth || contentheight != oldheight) && (hbar != nullptr || vbar != nullptr) &&
        !resettingbars)
        resetscrollbars(false);
}

int32_t KXField::getformattedwidth()
{
    if (opened == 0)
        return 0;
    layout();
    int32_t w = int32_t(contentwidth) + rect.width + leftmargin + rightmargin - getfwidth();
    if (vbar != nullptr && getflag(F_DONT_WRAP))
        w += sbwidth;
    return w;
}

int32_t KXField::getformattedheight()
{
    if (opened == 0)
        return 0;
    layout();
    int64_t h = int64_t(rect.height) + contentheight + topmargin + bottommargin - getfheight() - 6;
    if (hbar != nullptr)
        h += sbwidth;
    return int32_t(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
}

void KXField::getpageheights(KXExecPoint &ep)
{
    ep.clear();
    if (opened == 0 || paras == nullptr)
        return;
    layout();
    std::string out;
    auto entry = [&out](int64_t h) {
        if (!out.empty())
            out += '\n';
        out += std::to_string(h);
    };
    const int32_t page = getfheight();
    int32_t left = page;
    KXLine *line = nullptr;
    KXParagraph *p = paras;
    bool more = true;
    while (more) {
        KXLine *before = line;
        bool nextpara = false;
        if (p->pageheight(linestep, left, line)) {
            nextpara = true;
        } else if (left == page) {
            // A paragraph taller than a page is one page.
            entry(p->getheight(linestep));
            line = nullptr;
            nextpara = true;
        } else {
            entry(page - left);
            left = page;
            nextpara = before != nullptr && line == nullptr;
        }
        if (nextpara) {
            p = p->next();
            more = p != paras;
        }
    }
    if (left != page)
        entry(page - left);
    ep.copysvalue(out.data(), uint32_t(out.size()));
}

void KXField::returnloc(KXExecPoint &ep, int32_t offset)
{
    ep.clear();
    if (opened == 0 || paras == nullptr)
        return;
    layout();
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    // The paragraph holding the offset and its top from the field's top.
    int64_t py = int64_t(topmargin) - scrolly;
    int32_t start = 0;
    KXParagraph *p = paras;
    while (offset > start + int32_t(p->gettextsize()) && p->next() != paras) {
        py += p->getheight(linestep);
        start += int32_t(p->gettextsize()) + 1;
        p = p->next();
    }
    uint16_t i = uint16_t(std::clamp<int32_t>(offset - start, 0, p->gettextsize()));
    int32_t x, y;
    p->indextoloc(i, uint16_t(flags & F_ALIGNMENT), linestep, x, y, font);
    int64_t f = focusborder(this) ? KXfocuswidth : 0;
    int64_t wx = int64_t(rect.x) + x + getalignoffset() + f - scrollx;
    int64_t wy = f + rect.y + py + y - 4;
    char buffer[48];
    int n =
        snprintf(buffer, sizeof buffer, "%lld,%lld", static_cast<long long>(wx), static_cast<long long>(wy));
    ep.copysvalue(buffer, uint32_t(n));
}

bool KXField::beginedit(int32_t start, int32_t end, KXShownEdit &edit)
{
    if (opened == 0 || paras == nullptr)
        return false;
    layout();
    const KXParagraphChanges &c = KXparagraphchanges;
    if (!sumsvalid || laidparas != paras || laidstructure != c.structure || laidmarks != c.marks ||
        contentheight == UINT32_MAX)
        return false;
    // The range as the replacement clamps it; it starts in the first paragraph whose end is at
    // or after its start and ends in the first whose end is at or after its end.
    int32_t length = textlength();
    int32_t s = std::clamp(start, 0, length);
    int32_t e = std::clamp(end, s, length);
    edit.anchored = anchorvalid();
    edit.length = length;
    edit.first = locate(s, edit.start, edit.top);
    edit.width = contentwidth;
    edit.ascent = topascent;
    edit.descent = maxdescent;
    KXParagraph *q = edit.first;
    int32_t qs = edit.start;
    for (;;) {
        uint16_t w, a, d;
        q->getmaxline(w, a, d);
        edit.height += q->getheight(linestep);
        edit.wide += w == contentwidth;
        edit.tall += a == topascent;
        edit.deep += d == maxdescent;
        if (e <= qs + int32_t(q->gettextsize()) || q->next() == paras)
            break;
        qs += int32_t(q->gettextsize()) + 1;
        q = q->next();
    }
    edit.last = qs;
    edit.after = q->next() != paras ? q->next() : nullptr;
    return true;
}

void KXField::endedit(const KXShownEdit &edit)
{
    KXParagraphChanges &c = KXparagraphchanges;
    uint16_t oldwidth = contentwidth, oldascent = maxascent, olddescent = maxdescent;
    uint32_t oldheight = contentheight;
    // The paragraphs from the first one replaced up to the first one the edit left.
    KXParagraph *stop = edit.after != nullptr ? edit.after : paras;
    uint64_t height = 0;
    KXParagraph *p = edit.first;
    do {
        uint16_t w, a, d;
        p->getmaxline(w, a, d);
        addsizes(w, a, d);
        height += p->getheight(linestep);
        p = p->next();
    } while (p != stop);
    uint64_t total = uint64_t(contentheight) - std::min<uint64_t>(edit.height, contentheight) + height;
    if (total >= UINT32_MAX ||
        !dropsizes(edit.width, edit.ascent, edit.descent, edit.wide, edit.tall, edit.deep)) {
        // Summed again by the next layout; the whole field is drawn again.
        sumsvalid = false;
        anchorpara = nullptr;
        return;
    }
    contentheight = uint32_t(total);
    maxascent = linestep != 0 ? uint16_t(linestep - std::min(maxdescent, linestep)) : topascent;
    laidstructure = c.structure;
    laidmarks = c.marks;
    c.last = nullptr;
    // The first paragraph drawn last stays where it was when it lies before the edit, moves with
    // the paragraphs after it, and becomes the edit's first when the edit removed it.
    int32_t length = textlength();
    if (edit.anchored) {
        if (anchorstart > edit.start && anchorstart <= edit.last) {
            anchorpara = edit.first;
            anchortop = edit.top;
            anchorstart = edit.start;
        } else if (anchorstart > edit.last) {
            anchortop += int64_t(height) - int64_t(edit.height);
            anchorstart += length - edit.length;
        }
        anchorstructure = c.structure;
        anchormarks = laidmarks;
    } else {
        anchorpara = nullptr;
    }
    // The edit's first paragraph keeps its start and its top.
    spotpara = edit.first;
    spotring = paras;
    spotstart = edit.start;
    spottop = edit.top;
    spotstructure = c.structure;
    spotedits = c.edits;
    spotstep = linestep;
    // The scrollbars follow a change of the content's size, and are drawn again with it.
    bool bars =
        (contentwidth != oldwidth || contentheight != oldheight) && (hbar != nullptr || vbar != nullptr);
    if (bars && !resettingbars)
        resetscrollbars(false);
    // What changed in the window: nothing above the edit's first paragraph; below it the
    // replacing paragraphs, and everything down to the bottom when their height changed. The
    // widest line sets the length of the selection's band and of ruled lines, which show only
    // past the text area (they are cut to it), and fixed line heights take the tallest line: a
    // change of either that shows draws the whole field again.
    KXRectangle f = getfrect();
    int32_t shown = int32_t(f.width) - leftmargin - rightmargin + 4;
    if ((contentwidth != oldwidth && std::max(contentwidth, oldwidth) > shown) ||
        (linestep != 0 && (maxascent != oldascent || maxdescent != olddescent)))
        return;
    int64_t y = int64_t(f.y) + topmargin - scrolly - 6 + edit.top;
    int64_t bottom = int64_t(f.y) + f.height;
    int64_t to = height != edit.height ? bottom : y + int64_t(height);
    // Two pixels more above and below for glyphs that reach past their line.
    int64_t from = std::max<int64_t>(y - 2, int64_t(f.y) - 2);
    to = std::min<int64_t>(to + 2, bottom + 2);
    editarea = {0, 0, 0, 0};
    if (from < to) {
        KXRectangle r = {int16_t(std::clamp<int64_t>(int64_t(f.x) - 2, INT16_MIN, INT16_MAX)),
                         int16_t(std::clamp<int64_t>(from, INT16_MIN, INT16_MAX)),
                         uint16_t(std::clamp<int64_t>(int64_t(f.width) + 4, 0, UINT16_MAX)),
                         uint16_t(std::clamp<int64_t>(to - from, 0, UINT16_MAX))};
        editarea = KXU_intersect_rect(r, rect);
    }
    for (KXControl *sb : {hbar, vbar}) {
        if (!bars || sb == nullptr)
            continue;
        KXRectangle r = KXU_intersect_rect(sb->getrect(), rect);
        if (editarea.width == 0 || editarea.height == 0)
            editarea = r;
        else if (r.width != 0 && r.height != 0)
            editarea = KXU_union_rect(editarea, r);
    }
    editareaset = true;
}
