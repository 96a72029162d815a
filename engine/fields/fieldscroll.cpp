// KXField scrolling: the text area inside the field's rectangle, the scroll offsets kept within
// the laid-out content, and the placement of the scrollbar children.
#include "field.h"

#include "messagenames.h"
#include "parameter.h"
#include "scrollbar.h"
#include "startup.h"

#include <algorithm>
#include <cmath>

namespace
{

// The focus border counts when the field has keyboard focus and shows it.
bool focusborder(const KXField *f)
{
    return KXlook != LF_WIN95 && f->getstate(CS_KFOCUSED) && f->getborderwidth() != 0 && !f->getextraflag(4);
}

int16_t clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

uint16_t clampu16(int32_t v)
{
    return uint16_t(std::clamp<int32_t>(v, 0, UINT16_MAX));
}

// How far the text moves to meet a thumb: its position truncated to a whole number, less the
// offset, kept within what a scroll step holds.
int32_t thumbdistance(double thumb, int32_t offset)
{
    double d = std::trunc(thumb) - double(offset);
    if (!(d == d))
        return 0;
    return int32_t(std::clamp<double>(d, INT32_MIN, INT32_MAX));
}

} // namespace

KXRectangle KXField::getfrect() const
{
    KXRectangle r = rect;
    if (borderwidth != 0)
        r = KXU_reduce_rect(r, borderwidth);
    if (getflag(F_SHADOW)) {
        // Taken unsigned: a negative offset never shrinks the text area.
        uint16_t s = uint16_t(int16_t(shadowoffset));
        if (s < r.width && s < r.height) {
            r.width = uint16_t(r.width - s);
            r.height = uint16_t(r.height - s);
        }
    }
    if (hbar != nullptr && r.height > sbwidth)
        r.height = clampu16(r.height - (hbar->getrect().height - 1));
    if (vbar != nullptr && r.width > sbwidth)
        r.width = clampu16(r.width - (vbar->getrect().width - 1));
    if (focusborder(this))
        r = KXU_reduce_rect(r, int16_t(KXfocuswidth));
    return r;
}

int16_t KXField::getalignoffset() const
{
    switch (flags & F_ALIGNMENT) {
    case 0x200: // center
        return int16_t(leftmargin - rightmargin);
    case 0x400: // right
        return int16_t(-rightmargin);
    default:
        return leftmargin;
    }
}

void KXField::setrect(const KXRectangle &nrect)
{
    rect = nrect;
    if (opened != 0)
        setsbrects();
}

KXRectangle KXField::getscrollview(bool vertical) const
{
    KXRectangle v = getfrect();
    if (borderwidth == 0) {
        v.width = clampu16(v.width - 1);
        v.height = clampu16(v.height - 1);
    } else if (borderwidth > 1 && !getflag(F_SHOW_BORDER)) {
        v.x = clamp16(v.x - 2);
        v.y = clamp16(v.y - 2);
        v.width = clampu16(v.width + (vbar != nullptr ? 2 : 4));
        v.height = clampu16(v.height + (hbar != nullptr ? 2 : 4));
        // The Macintosh look draws its focus border inside that area.
        if (vertical && focusborder(this) && KXlook == LF_MAC)
            v = KXU_reduce_rect(v, 1);
    }
    return v;
}

Exec_stat KXField::scrolled(int32_t offset)
{
    // The offset may pass what a 16-bit number holds: the parameter is a plain number.
    KXParameter p;
    p.value.assign_real(double(offset));
    return message(KXM_scrollbar_drag, &p, true, false, false);
}

Exec_stat KXField::hscroll(int32_t delta, bool doredraw)
{
    int32_t old = scrollx;
    int64_t x = int64_t(scrollx) + delta;
    KXRectangle v = getscrollview(false);
    layout();
    int64_t m = int64_t(leftmargin) + contentwidth + rightmargin - 4;
    if (x < 0 || m < int64_t(v.width))
        x = 0;
    else if (x > m - v.width)
        x = m - v.width;
    scrollx = int32_t(x);
    if (scrollx == old)
        return ES_NORMAL;
    if (opened != 0 && doredraw)
        redrawme(v, false);
    return scrolled(scrollx);
}

Exec_stat KXField::vscroll(int32_t delta, bool doredraw)
{
    int32_t old = scrolly;
    int64_t y = int64_t(scrolly) + delta;
    KXRectangle v = getscrollview(true);
    layout();
    int64_t m = int64_t(topmargin) + contentheight + bottommargin - 12;
    if (y < 0 || m < int64_t(v.height))
        y = 0;
    else if (y > m - v.height)
        y = m - v.height;
    scrolly = int32_t(std::min<int64_t>(y, INT32_MAX));
    if (scrolly == old)
        return ES_NORMAL;
    if (opened != 0 && doredraw)
        redrawme(rect, false);
    return scrolled(scrolly);
}

void KXField::readscrollbars()
{
    // The text follows the thumbs: each offset moves by the thumb's distance from it.
    bool caret = cursorfield == this && cursoron;
    removecursor();
    if (hbar != nullptr) {
        double thumb;
        hbar->getthumb(thumb);
        hscroll(thumbdistance(thumb, scrollx), true);
    }
    if (vbar != nullptr) {
        double thumb;
        vbar->getthumb(thumb);
        vscroll(thumbdistance(thumb, scrolly), true);
    }
    if (caret)
        replacecursor(false, true);
}

void KXField::setsbrects()
{
    if (hbar == nullptr && vbar == nullptr)
        return;
    auto place = [this](KXControl *sb, bool horizontal) {
        uint16_t extent = horizontal ? sb->getrect().height : sb->getrect().width;
        if ((sbwidth == 16 || sbwidth == 20) && (extent == 16 || extent == 20))
            sbwidth = extent;
        KXRectangle r = rect;
        if (borderwidth != 0)
            r = KXU_reduce_rect(r, int16_t(borderwidth - 1));
        if (focusborder(this))
            r = KXU_reduce_rect(r, int16_t(KXfocuswidth));
        int32_t s = getflag(F_SHADOW) ? shadowoffset : 0;
        if (horizontal) {
            r.y = clamp16(r.y + r.height - sbwidth);
            r.height = sbwidth;
            if (s <= 0)
                r.x = clamp16(r.x + s);
            else
                r.y = clamp16(r.y - s);
            r.width = clampu16(r.width - s);
            if (vbar != nullptr)
                r.width = clampu16(r.width + 1 - sbwidth);
        } else {
            r.x = clamp16(r.x + r.width - sbwidth);
            r.width = sbwidth;
            if (s <= 0)
                r.y = clamp16(r.y + s);
            else
                r.x = clamp16(r.x - s);
            r.height = clampu16(r.height - s);
            if (hbar != nullptr)
                r.height = clampu16(r.height + 1 - sbwidth);
        }
        sb->setrect(r);
    };
    if (hbar != nullptr)
        place(hbar, true);
    if (vbar != nullptr)
        place(vbar, false);
    resetscrollbars(false);
}

void KXField::resetscrollbars(bool move)
{
    if ((hbar == nullptr && vbar == nullptr) || resettingbars)
        return;
    resettingbars = true;
    KXRectangle v = getfrect();
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    // A thumb as large as the content when the whole content is in view (horizontally only
    // when the view is wider than it), else the offset with the visible extent as its size.
    auto set = [move, height](KXControl *sb, int32_t offset, uint16_t visible, int64_t content, bool whole) {
        double thumb = 0.0, extent = double(content);
        if (!whole) {
            thumb = double(offset);
            extent = double(visible);
        }
        if (move)
            sb->movethumb(thumb);
        else
            sb->setthumb(thumb, extent, double(height), double(content));
    };
    if (hbar != nullptr) {
        hscroll(0, true);
        int64_t content = std::max<int64_t>(0, int64_t(leftmargin) + contentwidth + rightmargin - 8);
        set(hbar, scrollx, v.width, content, int64_t(v.width) > content);
    }
    if (vbar != nullptr) {
        vscroll(0, true);
        int64_t content = std::max<int64_t>(0, int64_t(topmargin) + contentheight + bottommargin - 12);
        set(vbar, scrolly, v.height, content, int64_t(v.height) >= content);
    }
    resettingbars = false;
}
