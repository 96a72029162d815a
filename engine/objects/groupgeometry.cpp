// KXGroup geometry: the content area, the rectangle following the children, moving and
// resizing a group, scrolling its content and laying out its scrollbars.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fontlist.h"
#include "group.h"
#include "messagenames.h"

namespace
{

// The bounding rectangle of two rectangles, empty ones included.
KXRectangle bounding(const KXRectangle &a, const KXRectangle &b)
{
    // The edges are worked out in 32 bits, because x plus width may not fit in 16. {0,0,10,10} and
    // {20,5,10,10} give {0,0,30,15}.
    int32_t l = a.x < b.x ? a.x : b.x;
    int32_t t = a.y < b.y ? a.y : b.y;
    int32_t r = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
    int32_t bt = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
    return KXRectangle{(int16_t)l, (int16_t)t, (uint16_t)(r - l), (uint16_t)(bt - t)};
}

// Grows a rectangle by n on every side.
KXRectangle grow(const KXRectangle &r, int32_t n)
{
    return KXRectangle{(int16_t)(r.x - n), (int16_t)(r.y - n), (uint16_t)(r.width + 2 * n),
                       (uint16_t)(r.height + 2 * n)};
}

// Halving rounded toward minus infinity.
int32_t halfdown(int32_t v)
{
    // Plain division would round toward zero; here -5 gives -3 while 5 gives 2.
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

bool samerect(const KXRectangle &a, const KXRectangle &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

void KXGroup::titlemetrics(int32_t &ascent, int32_t &descent)
{
    // The title line is as high as the group's effective font; without one it takes no room.
    KXFontStruct *font = getfont();
    ascent = font != nullptr ? font->ascent : 0;
    descent = font != nullptr ? font->descent : 0;
}

void KXGroup::movecontent(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (KXControl *c : KXRing(controls)) {
        KXRectangle r = c->getrect();
        r.x = (int16_t)(r.x + dx);
        r.y = (int16_t)(r.y + dy);
        c->setrect(r);
    }
    // minrect goes along with the children, so it still encloses them. The scroll offsets are left
    // to the caller, which knows whether this is a scroll or a move.
    minrect.x = (int16_t)(minrect.x + dx);
    minrect.y = (int16_t)(minrect.y + dy);
}

KXRectangle KXGroup::getgrect()
{
    // With a 200 by 100 frame at 0,0, an ascent of 12, both scrollbars 16 thick and a border of 2,
    // the result is {2,14,180,68}.
    KXRectangle g = rect;
    if (getflag(F_SHOW_NAME)) {
        int32_t ascent, descent;
        titlemetrics(ascent, descent);
        g.y = (int16_t)(g.y + ascent);
        g.height = (uint16_t)(g.height - ascent);
    }
    if (hscrollbar != nullptr)
        g.height = (uint16_t)(g.height - scrollbarwidth);
    if (vscrollbar != nullptr)
        g.width = (uint16_t)(g.width - scrollbarwidth);
    if (getflag(F_SHOW_BORDER))
        g = grow(g, -(int32_t)borderwidth);
    return g;
}

void KXGroup::computecrect()
{
    // computeminrect takes these margins off the corner again, so a group without visible children
    // shrinks to its margins at its own corner.
    minrect = KXRectangle{(int16_t)(rect.x + leftmargin), (int16_t)(rect.y + topmargin), 0, 0};
    for (KXControl *c : KXRing(controls)) {
        if (!c->getflag(F_VISIBLE))
            continue;
        // A width of 0 stands for no child taken in yet.
        if (minrect.width == 0)
            minrect = c->getrect();
        else
            minrect = bounding(minrect, c->getrect());
    }
}

void KXGroup::boundcontrols()
{
    if ((hscrollbar == nullptr && vscrollbar == nullptr) || getflag(F_BOUNDING_RECT))
        return;
    // Only a gap before the content is closed: minrect.x 30 in a frame at 10 moves everything by
    // -20. Content that starts left of or above the frame is scrolled and stays.
    int32_t dx = minrect.x > rect.x ? minrect.x - rect.x : 0;
    int32_t dy = minrect.y > rect.y ? minrect.y - rect.y : 0;
    movecontent(-dx, -dy);
}

bool KXGroup::computeminrect(bool scrolling)
{
    KXRectangle oldrect = rect;
    KXRectangle oldminrect = minrect;
    if (!getflag(F_BOUNDING_RECT)) {
        computecrect();
        minrect.x = (int16_t)(minrect.x - leftmargin);
        minrect.y = (int16_t)(minrect.y - topmargin);
        minrect.width = (uint16_t)(minrect.width + leftmargin + rightmargin);
        minrect.height = (uint16_t)(minrect.height + topmargin + bottommargin);
        if (getflag(F_SHOW_BORDER))
            minrect = grow(minrect, borderwidth);
    }
    if (getflag(F_LOCK_LOCATION)) {
        boundcontrols();
        if (scrolling && getflag(F_BOUNDING_RECT)) {
            // A child dragged past the frame scrolls the content after the mouse.
            KXRectangle g = getgrect();
            // Each call scrolls by half the distance: 10 pixels past the right edge asks for 5,
            // and 5 past the left edge for -3.
            if (mx < g.x)
                hscroll(halfdown(mx - g.x), false);
            else if (mx > g.x + g.width)
                hscroll(halfdown(mx - (g.x + g.width)), false);
            if (my < g.y)
                vscroll(halfdown(my - g.y), false);
            else if (my > g.y + g.height)
                vscroll(halfdown(my - (g.y + g.height)), false);
        }
        resetscrollbars(false);
    } else {
        rect = minrect;
        if (getflag(F_SHOW_NAME)) {
            int32_t ascent, descent;
            titlemetrics(ascent, descent);
            // With ascent 12, descent 4 and a border of 2 the top moves up by 14 and the height
            // grows as much, so the bottom edge stays.
            int32_t up = ascent + descent - borderwidth;
            rect.y = (int16_t)(rect.y - up);
            rect.height = (uint16_t)(rect.height + up);
        }
        if (hscrollbar != nullptr)
            rect.height = (uint16_t)(rect.height + scrollbarwidth);
        if (vscrollbar != nullptr)
            rect.width = (uint16_t)(rect.width + scrollbarwidth);
        scrollx = scrolly = 0;
        setsbrects();
    }
    if (samerect(rect, oldrect)) {
        // The frame is unchanged, but the content behind the scrollbars may have grown or moved
        // and needs drawing. No parent has to follow, hence false.
        if ((hscrollbar != nullptr || vscrollbar != nullptr) && !samerect(minrect, oldminrect))
            redrawme(rect, true);
        return false;
    }
    // A parent group follows by the same rule while this one is being dragged.
    bool wasmoving = getstate(CS_MOVE);
    // resizeparent reads the state bits to tell the parent whether a drag is going on, so the bit
    // is set around that call and cleared only if it was not set before.
    if (scrolling)
        state |= CS_MOVE;
    bool parentchanged = resizeparent();
    if (!wasmoving)
        state &= ~(uint32_t)CS_MOVE;
    // A parent group that changed has seen to the redraw of its own area. Otherwise the union is
    // drawn, so that the part the group has left is painted over too.
    if (parent == nullptr || parent->gettype() != CT_GROUP || !parentchanged)
        redrawme(KXU_union_rect(oldrect, rect), true);
    return true;
}

void KXGroup::setrect(const KXRectangle &nrect)
{
    KXRectangle old = rect;
    bool sizechanged = nrect.width != old.width || nrect.height != old.height;
    if (controls == nullptr) {
        rect = nrect;
        setsbrects();
    } else if (getstate(CS_SIZEL | CS_SIZER | CS_SIZET | CS_SIZEB) ||
               (nrect.x + nrect.width == old.x + old.width && nrect.y + nrect.height == old.y + old.height)) {
        // The frame changes around children that stay where they are.
        if (hscrollbar != nullptr || vscrollbar != nullptr) {
            scrollx += old.x - nrect.x;
            scrolly += old.y - nrect.y;
        }
        rect = nrect;
        setsbrects();
        // An edge pulled outward to the left or top may open a gap before the content, which this
        // closes in a scrolling group.
        boundcontrols();
    } else {
        // The group moves with its content, silently: back to the origin, moved, scrolled again.
        uint8_t wasopen = opened;
        // With opened at 0, hscroll and vscroll return before they redraw or send a message. The
        // count must be put back at the end.
        opened = 0;
        int32_t sx = scrollx, sy = scrolly;
        hscroll(-scrollx, false);
        vscroll(-scrolly, false);
        movecontent(nrect.x - old.x, nrect.y - old.y);
        rect = nrect;
        setsbrects();
        // The old offsets are asked for again but limited to the new size: an offset of 50 becomes
        // 30 if only 30 pixels now lie beyond the view.
        hscroll(sx, false);
        vscroll(sy, false);
        resetscrollbars(false);
        opened = wasopen;
    }
    // The state bit keeps a resize handler that resizes this same group from starting itself
    // again. A move without a new size sends nothing.
    if (sizechanged && !getstate(CS_GROUP_RESIZING)) {
        state |= CS_GROUP_RESIZING;
        conditionalmessage(HH_RESIZE_CONTROL, KXM_resize_control);
        state &= ~(uint32_t)CS_GROUP_RESIZING;
    }
}

Exec_stat KXGroup::hscroll(int32_t offset, bool doredraw)
{
    int32_t newx = scrollx + offset;
    KXRectangle g = getgrect();
    // The offset stays between 0 and the content's excess over the view. With content 300 wide in
    // a view of 200, at 80 and asked for 50 more, newx is cut from 130 to 100 and the content
    // moves by -20.
    if (newx < 0 || minrect.width < g.width)
        newx = 0;
    else if (newx > minrect.width - g.width)
        newx = minrect.width - g.width;
    if (newx == scrollx)
        return ES_NORMAL;
    movecontent(scrollx - newx, 0);
    scrollx = newx;
    if (opened == 0)
        return ES_NORMAL;
    if (doredraw)
        redrawme(rect, false);
    return message(KXM_scrollbar_drag, (uint16_t)newx);
}

Exec_stat KXGroup::vscroll(int32_t offset, bool doredraw)
{
    int32_t newy = scrolly + offset;
    KXRectangle g = getgrect();
    if (newy < 0 || minrect.height < g.height)
        newy = 0;
    else if (newy > minrect.height - g.height)
        newy = minrect.height - g.height;
    if (newy == scrolly)
        return ES_NORMAL;
    movecontent(0, scrolly - newy);
    scrolly = newy;
    if (opened == 0)
        return ES_NORMAL;
    if (doredraw)
        redrawme(rect, false);
    return message(KXM_scrollbar_drag, (uint16_t)newy);
}

void KXGroup::setsbrects()
{
    KXRectangle r = rect;
    if (getflag(F_SHOW_BORDER))
        r = grow(r, -(int32_t)borderwidth);
    if (getflag(F_SHOW_NAME)) {
        int32_t ascent, descent;
        titlemetrics(ascent, descent);
        int32_t half = (ascent + descent) / 2;
        r.y = (int16_t)(r.y + half);
        r.height = (uint16_t)(r.height - half);
    }
    if (hscrollbar != nullptr) {
        // When both are present they share one pixel at the corner: in a 200 by 100 area with
        // thickness 16, the horizontal one is {0,84,185,16} and the vertical one {184,0,16,85}.
        KXRectangle h{r.x, (int16_t)(r.y + r.height - scrollbarwidth), r.width, scrollbarwidth};
        if (vscrollbar != nullptr)
            h.width = (uint16_t)(r.width - scrollbarwidth + 1);
        hscrollbar->setrect(h);
    }
    if (vscrollbar != nullptr) {
        KXRectangle v{(int16_t)(r.x + r.width - scrollbarwidth), r.y, scrollbarwidth, r.height};
        if (hscrollbar != nullptr)
            v.height = (uint16_t)(r.height - scrollbarwidth + 1);
        vscrollbar->setrect(v);
    }
    resetscrollbars(false);
}

void KXGroup::readscrollbars()
{
    // The content follows the thumbs: each offset moves by the thumb's distance from it.
    auto distance = [](KXControl *sb, int32_t offset) {
        double thumb;
        sb->getthumb(thumb);
        // A thumb at 40.7 with an offset of 25 gives 15. The comparison below fails only for NaN,
        // which counts as no movement, and the clamp comes before the cast because converting a
        // double out of range is undefined.
        double d = std::trunc(thumb) - double(offset);
        if (!(d == d))
            return int32_t(0);
        return int32_t(std::clamp<double>(d, INT32_MIN, INT32_MAX));
    };
    if (hscrollbar != nullptr)
        hscroll(distance(hscrollbar, scrollx), true);
    if (vscrollbar != nullptr)
        vscroll(distance(vscrollbar, scrolly), true);
}

void KXGroup::resetscrollbars(bool move)
{
    if (hscrollbar == nullptr && vscrollbar == nullptr)
        return;
    KXRectangle g = getgrect();
    // minrect includes the border unless it is fixed by F_BOUNDING_RECT, so the view gets its
    // border back before the two are compared.
    if (getflag(F_SHOW_BORDER))
        g = grow(g, borderwidth);
    // The scroll offsets follow the content and the thumbs show them: the view's size is the
    // thumb, the content beyond the view's start sets the end (never less than the view, so a
    // group with nothing to scroll has a thumb as large as its range).
    const char *fname = nullptr;
    uint16_t height = 0, size = 0, style = 0;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    const double line = height != 0 ? height : 8;
    if (hscrollbar != nullptr) {
        scrollx = g.x - minrect.x >= 0 ? g.x - minrect.x : 0;
        if (move) {
            hscrollbar->movethumb(scrollx);
        } else {
            // With content 300 wide at -30 and a view 200 wide at 10, scrollx is 40, beyond is 260
            // and the end is 300, the full content. Content 150 wide at 10 gives an end of 200,
            // the view's width.
            int32_t beyond = int32_t(minrect.x) + minrect.width - g.x;
            hscrollbar->setthumb(scrollx, g.width, line,
                                 double(scrollx) + std::max<int32_t>(g.width, beyond));
        }
    }
    if (vscrollbar != nullptr) {
        scrolly = g.y - minrect.y >= 0 ? g.y - minrect.y : 0;
        if (move) {
            vscrollbar->movethumb(scrolly);
        } else {
            int32_t beyond = int32_t(minrect.y) + minrect.height - g.y;
            vscrollbar->setthumb(scrolly, g.height, line,
                                 double(scrolly) + std::max<int32_t>(g.height, beyond));
        }
    }
}

// An object's move or resize makes the group that holds it fit its children again.
bool KXObject::resizeparent()
{
    if (parent == nullptr || parent->gettype() != CT_GROUP)
        return false;
    // computeminrect calls this method again when its rectangle changes, so a change climbs
    // through nested groups and stops at the first one that keeps its rectangle.
    return static_cast<KXGroup *>(parent)->computeminrect((state & CS_MOVE_OR_SIZE) != 0);
}
