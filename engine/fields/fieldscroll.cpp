// KXField scrolling: the text area inside the field's rectangle, the scroll offsets kept within
// the laid-out content, and the placement of the scrollbar children.
#include "field.h"

#include "messagenames.h"
#include "parameter.h"
#include "scrollbar.h"
#include "startup.h"

#include <algorithm>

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
    // The scrollbars keep no thumb of their own yet: the offsets stand.
}

void KXField::setsbrects()
{
    if (hbar == nullptr && vbar == nullptr)
        return;
    auto place = [this](KXScrollbar *sb, bool horizontal) {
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

void KXField::resetscrollbars(bool)
{
    if (hbar == nullptr && vbar == nullptr)
        return;
    // Only the offsets are kept within the content: the scrollbars have no thumb yet.
    if (hbar != nullptr)
        hscroll(0, true);
    if (vbar != nullptr)
        vscroll(0, true);
}
