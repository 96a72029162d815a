// The drawing every control shares: the focus border, the selection handles and the arrows of
// popup buttons, combo boxes and scrollbars.
#include "context.h"
#include "control.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "startup.h"

namespace
{

// Colour slots.
enum {
    FORE = 0,
    BACK = 1,
    HILITE = 2,
    BORDER = 3,
    TOP = 4,
    BOTTOM = 5,
    FOCUS = 7,
};

} // namespace

// The eight selection handles, which the drawing below shows and the edit tools hit.
void KXControl::sizerects(KXRectangle rects[8]) const
{
    // Handles are KXsizewidth pixels square, but shrink to a third of the shorter side, though not
    // below 3. With KXsizewidth at 8, a control 100 by 15 gets 5-pixel handles; one 6 pixels high
    // gets 3-pixel handles, which then overlap.
    int32_t s = KXsizewidth;
    int32_t third = (rect.width < rect.height ? rect.width : rect.height) / 3;
    if (third < s)
        s = third < 3 ? 3 : third;
    const int32_t cols[3] = {rect.x, rect.x + (rect.width - s) / 2, rect.x + rect.width - s};
    const int32_t rows[3] = {rect.y, rect.y + (rect.height - s) / 2, rect.y + rect.height - s};
    // Positions are worked out in 32 bits and cut to the 16-bit range, so a control near the limit
    // does not wrap round.
    auto clamp16 = [](int32_t v) {
        return (int16_t)(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
    };
    // Row by row with the centre left out.
    static const int place[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    // sizehandles() relies on these indices: 0 to 2 are the top row, 3 and 4 the left and right
    // middles, 5 to 7 the bottom row. With another order a handle would drag the wrong edges.
    for (int i = 0; i < 8; i++) {
        rects[i].x = clamp16(cols[place[i][0]]);
        rects[i].y = clamp16(rows[place[i][1]]);
        rects[i].width = (uint16_t)s;
        rects[i].height = (uint16_t)s;
    }
}

void KXControl::drawfocus(KXContext *context, const KXRectangle &r, uint16_t width)
{
    if (KXlook == LF_WIN95 || getextraflag(EF_NO_FOCUS_BORDER))
        return;
    // No theme can be loaded, so the focus ring is always drawn here rather than by a theme.
    setforeground(context, FOCUS, false, true);
    // The ring starts one pixel further in for the Macintosh look. Later passes draw inside the
    // one before, and a frame that runs empty ends the loop early.
    KXRectangle frame = KXlook == LF_MAC ? KXU_reduce_rect(r, 1) : r;
    for (uint16_t i = 0; i < width && frame.width != 0 && frame.height != 0; i++) {
        context->drawrect(frame);
        frame = KXU_reduce_rect(frame, 1);
    }
}

void KXControl::drawselected(KXContext *context, const KXColor &selectioncolor)
{
    if (KXdragging)
        return;
    context->setopacity(255);
    context->setfunction(3);
    context->setforeground(selectioncolor);
    bool locked = getflag(F_LOCK_LOCATION);
    context->setfillstyle(locked ? KX_FILL_STIPPLED : KX_FILL_SOLID, nullptr, 0, 0);
    KXRectangle rects[8];
    sizerects(rects);
    context->fillrects(rects, 8);
    // The solid style is put back so that the stipple does not reach what is drawn next in this
    // context.
    if (locked)
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
}

void KXControl::drawarrow(KXContext *context, int16_t x, int16_t y, uint16_t size, Arrow_direction dir,
                          bool withbox, bool pressed)
{
    const bool mac = KXlook == LF_MAC;
    // The arrow sits one pixel up and left, except when pressed in the Windows 95 look, where
    // dropping the shift moves it down and right with the button.
    const int32_t shift = pressed && KXlook == LF_WIN95 ? 0 : -1;
    const int32_t sz = size;
    if (KXlook == LF_MOTIF) {
        // A bevelled triangle over the whole square: its three points, and the step that moves
        // each of them one pixel inwards after a pass.
        KXPoint p[3];
        int8_t step[3][2];
        auto set = [&](int i, int32_t px, int32_t py, int8_t dx, int8_t dy) {
            p[i] = {int16_t(x + px), int16_t(y + py)};
            step[i][0] = dx;
            step[i][1] = dy;
        };
        switch (dir) {
        // Point 0 is the tip in all four directions. For a size of 16 the up arrow is (8,1),
        // (15,14), (1,14), then (8,2), (14,13), (2,13) in the second pass.
        case AD_UP:
            set(0, sz / 2, 1, 0, 1);
            set(1, sz - 1, sz - 2, -1, -1);
            set(2, 1, sz - 2, 1, -1);
            break;
        case AD_DOWN:
            set(0, sz / 2, sz - 1, 0, -1);
            set(1, 1, 1, 1, 1);
            set(2, sz - 1, 1, -1, 1);
            break;
        case AD_LEFT:
            set(0, 0, sz / 2, 1, 0);
            set(1, sz - 2, sz - 1, -1, -1);
            set(2, sz - 2, 1, -1, 1);
            break;
        default:
            set(0, sz - 1, sz / 2, -1, 0);
            set(1, 1, 1, 1, 1);
            set(2, 1, sz - 1, 1, -1);
            break;
        }
        setforeground(context, BACK, false, false);
        context->fillpolygon(p, 3);
        const bool threed = getflag(F_3D);
        const uint16_t dark = threed ? BOTTOM : BORDER, light = threed ? TOP : BORDER;
        // The line through the three points covers the base and one slanted side; the line from
        // point 0 to point 2 closes the other. Up and left arrows have their base on the dark
        // bottom or right, so the colours change places for the other two. Without F_3D both are
        // the border colour.
        const bool upleft = dir == AD_UP || dir == AD_LEFT;
        for (int pass = 0; pass < 2; pass++) {
            KXPoint edge[2] = {p[0], p[2]};
            setforeground(context, upleft ? dark : light, pressed, false);
            context->drawlines(p, 3, false);
            setforeground(context, upleft ? light : dark, pressed, false);
            context->drawlines(edge, 2, false);
            for (int i = 0; i < 3; i++) {
                p[i].x = int16_t(p[i].x + step[i][0]);
                p[i].y = int16_t(p[i].y + step[i][1]);
            }
        }
    }
    const KXRectangle square = {x, y, size, size};
    const bool opaque = getflag(F_OPAQUE);
    if (withbox) {
        KXObject *field = parent;
        if (opaque && pressed && mac)
            setforeground(context, HILITE, false, false);
        else if (gettype() == CT_SCROLLBAR && field != nullptr && field->gettype() == CT_FIELD)
            field->setforeground(context, BACK, false, false);
        else
            setforeground(context, BACK, false, false);
        context->fillrect(square);
    }
    // The arrow proper: a base of u pixels and a depth of l, centred in the square.
    const int32_t s = mac ? sz + 2 : sz;
    // For a size of 16 outside the Macintosh look, with a shift of -1, u is 6, l is 3, base is 4
    // and axis is 5. An up arrow then has its base from (4,8) to (10,8) and its tip at (7,5).
    const int32_t u = mac ? s / 2 - 1 : s / 2 - 2;
    const int32_t l = u / 2;
    const int32_t base = (s - u) / 2 + shift;
    const int32_t axis = (s - l) / 2 + shift;
    // With an odd u the middle falls between two pixels, so the tip is two points wide. A size of
    // 18 gives u = 7, a base from 4 to 11 and tip points at 8 and 7.
    const int32_t odd = (u & 1) != 0 ? 1 : 0;
    // Along the base (a) and across it (b), then mapped to the square by the direction.
    const int32_t along[5] = {base, base + u, base + u / 2 + odd, base + u / 2, base};
    const bool tipfirst = dir == AD_UP || dir == AD_LEFT;
    const int32_t tipb = tipfirst ? axis : axis + l, baseb = tipfirst ? axis + l : axis;
    const int32_t across[5] = {baseb, baseb, tipb, tipb, baseb};
    KXPoint poly[5];
    for (int i = 0; i < 5; i++) {
        bool vertical = dir == AD_UP || dir == AD_DOWN;
        int32_t px = vertical ? along[i] : across[i], py = vertical ? across[i] : along[i];
        poly[i] = {int16_t(x + px), int16_t(y + py)};
    }
    if (!opaque)
        setforeground(context, FORE, false, false);
    else if (pressed && !withbox && mac)
        setforeground(context, BACK, false, true);
    else {
        context->setforeground(getflag(F_DISABLED) && KXlook != LF_MOTIF ? context->getgray()
                                                                         : context->getblack());
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    }
    context->fillpolygon(poly, 5);
    context->drawlines(poly, 5, false);
    // The edge of the box is drawn last, over the arrow.
    if (withbox) {
        if (!mac) {
            if (pressed)
                drawborder(context, square, 1);
            else
                draw3d(context, square, 1, 2);
        } else
            draw3d(context, square, pressed ? 2 : 0, 1);
    }
}
