// KXField layout: the text area's size, margins and tab stops, laying out the open text's
// paragraphs and the sizes that come from it (formattedWidth, formattedHeight, pageHeights).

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
    for (KXParagraph *p : KXRing(paras))
        p->markstale();
    laidfont = nullptr;
    layout();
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
    // A maximum that may have shrunk is found again by summing (with fixed line heights the
    // largest ascent follows from the descent).
    if ((w < c.width && c.width >= contentwidth) ||
        (linestep == 0 && a < c.ascent && c.ascent >= maxascent) ||
        (d < c.descent && c.descent >= maxdescent))
        return false;
    uint64_t total =
        uint64_t(contentheight) - std::min<uint64_t>(oldheight, contentheight) + p->getheight(linestep);
    if (total >= UINT32_MAX)
        return false;
    contentheight = uint32_t(total);
    contentwidth = std::max(contentwidth, w);
    maxascent = std::max(maxascent, a);
    maxdescent = std::max(maxdescent, d);
    return true;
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
        contentwidth = maxascent = maxdescent = 0;
        linestep = step;
        uint64_t total = 0;
        for (KXParagraph *p : KXRing(paras)) {
            uint16_t w, a, d;
            p->getmaxline(w, a, d);
            contentwidth = std::max(contentwidth, w);
            maxascent = std::max(maxascent, a);
            maxdescent = std::max(maxdescent, d);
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
    if (linestep != 0)
        maxascent = uint16_t(linestep - std::min(maxdescent, linestep));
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
