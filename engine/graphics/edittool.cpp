// The edit tools of a graphic: the polygon tool drags vertices (the first point of a closed
// sub-path together with its closing copy), the gradient tool drags a gradient's origin (moving
// the whole gradient), primary point (turning and scaling the secondary point with it) and
// secondary point.
#include "edittool.h"

#include <algorithm>

#include "context.h"
#include "control.h"
#include "gradient.h"
#include "graphic.h"
#include "messagenames.h"
#include "scriptcontext.h"
#include "stack.h"

namespace
{

const uint16_t MOD_SHIFT = 1;

// Builds the handle square round a centre. Halving rounds down, so with a size of 7 and cx 20 the
// left edge is 17 and the square covers 17 to 23; code that finds the centre again adds the same
// width / 2 and gets back to 20.
KXRectangle square(int32_t cx, int32_t cy)
{
    int32_t size = KXsizewidth;
    return {int16_t(cx - size / 2), int16_t(cy - size / 2), uint16_t(size), uint16_t(size)};
}

// Smallest rectangle around both. Only the first argument may be NONE, which lets a loop start
// from NONE and gather rectangles; the second is not tested, so callers filter NONE out of it
// first. For example {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
KXRectangle hull(const KXRectangle &a, const KXRectangle &b)
{
    if (a.width == 0 && a.height == 0 && a.x == INT16_MIN)
        return b;
    int32_t x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
    int32_t x2 = std::max(int32_t(a.x) + a.width, int32_t(b.x) + b.width);
    int32_t y2 = std::max(int32_t(a.y) + a.height, int32_t(b.y) + b.height);
    return {int16_t(x1), int16_t(y1), uint16_t(x2 - x1), uint16_t(y2 - y1)};
}

// The "no rectangle" value. Code here recognises it by x alone, so x has to stay INT16_MIN, while
// hull also wants the zero size.
const KXRectangle NONE = {INT16_MIN, 0, 0, 0};

// The handles are filled circles in the selection colour (black, as the selection colour starts).
void handlecolour(KXContext *context)
{
    context->setforeground(context->getblack());
}

} // namespace

// ---- the polygon tool ----

KXRectangle KXPolygonEditTool::point_rect(uint16_t i) const
{
    // A break marker is an entry in the point array that separates sub-paths, not a vertex, so it
    // gets no handle.
    const KXPoint &p = graphic->getpoints()[i];
    if (KXU_isbreak(p))
        return NONE;
    return square(p.x, p.y);
}

int32_t KXPolygonEditTool::handle_under_point(int16_t x, int16_t y)
{
    // The lowest index wins where handles overlap. On a closed sub-path the first point is
    // therefore found before its closing copy, which is the case mdown looks for.
    for (uint16_t i = 0; i < graphic->getnumpoints(); i++)
        if (KXU_point_in_rect(point_rect(i), x, y))
            return i;
    return -1;
}

// Starts a drag: remembers which vertex was hit and how far from it the press was, so that the
// vertex does not jump to the pointer on the first move. Returns false, with the drag state
// untouched, when no handle was hit.
bool KXPolygonEditTool::mdown(int16_t x, int16_t y, uint16_t)
{
    int32_t i = handle_under_point(x, y);
    if (i < 0)
        return false;
    KXPoint *pts = graphic->getpoints();
    uint16_t n = graphic->getnumpoints();
    dragged = i;
    second = -1;
    xoffset = int16_t(x - pts[i].x);
    yoffset = int16_t(y - pts[i].y);
    // Only the first point of a sub-path can have a closing copy. The scan runs to the last point
    // before the next break or the end of the array, and the sub-path counts as closed when the
    // two coincide. With (10,10), (50,10), (50,50), (10,10) a press on point 0 gives dragged 3 and
    // second 0. A sub-path of one point leaves end equal to i and is dragged alone.
    if (i == 0 || KXU_isbreak(pts[i - 1])) {
        int32_t end = i;
        while (end + 1 < n && !KXU_isbreak(pts[end + 1]))
            end++;
        if (end != i && pts[end].x == pts[i].x && pts[end].y == pts[i].y) {
            dragged = end;
            second = i;
        }
    }
    return true;
}

bool KXPolygonEditTool::mfocus(int16_t x, int16_t y)
{
    // The number of points is checked on every move, since the graphic's points may have changed
    // since the press. second lies before dragged, so this one test covers both indices.
    if (dragged < 0 || dragged >= graphic->getnumpoints())
        return false;
    int16_t px = int16_t(x - xoffset), py = int16_t(y - yoffset);
    // The last argument is true only on the final setpoint call of a move: here for a lone vertex,
    // in the next call for a closed sub-path.
    graphic->setpoint(uint16_t(dragged), px, py, second < 0);
    if (second >= 0)
        graphic->setpoint(uint16_t(second), px, py, true);
    return true;
}

bool KXPolygonEditTool::mup(int16_t, int16_t, uint16_t)
{
    // Taken before the reset, since the result tells whether a drag was in progress.
    bool was = dragged >= 0;
    dragged = second = -1;
    return was;
}

void KXPolygonEditTool::drawhandles(KXContext *context)
{
    uint16_t n = graphic->getnumpoints();
    if (n == 0)
        return;
    context->setopacity(255);
    context->setfunction(3);
    context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    context->setlineatts(1, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
    context->setquality(graphic->getflag(F_G_ANTI_ALIASED) ? KX_QUALITY_ANTIALIASED : KX_QUALITY_NORMAL);
    handlecolour(context);
    for (uint16_t i = 0; i < n; i++) {
        KXRectangle r = point_rect(i);
        if (r.x != INT16_MIN)
            context->fillarc(r, 0, 360);
    }
    context->setquality(KX_QUALITY_NORMAL);
}

KXRectangle KXPolygonEditTool::drawrect()
{
    KXRectangle all = NONE;
    for (uint16_t i = 0; i < graphic->getnumpoints(); i++) {
        KXRectangle r = point_rect(i);
        if (r.x != INT16_MIN)
            all = hull(all, r);
    }
    // With no vertices the caller gets an empty rectangle at the origin, not the INT16_MIN marker.
    return all.x == INT16_MIN ? KXRectangle{0, 0, 0, 0} : all;
}

KXRectangle KXPolygonEditTool::minrect()
{
    return NONE;
}

// ---- the gradient tool ----

KXGradientFill *KXGradientEditTool::getgradient() const
{
    return stroke ? graphic->getstrokegradient() : graphic->getgradient();
}

// The gradient must exist: its points are read without a test, so callers check getgradient()
// first. rects follows the order origin, primary, secondary, and the indices 0, 1 and 2 mean the
// same in dragged.
void KXGradientEditTool::gradient_rects(KXRectangle rects[3]) const
{
    KXGradientFill *g = getgradient();
    const KXRectangle &r = graphic->getrect();
    int32_t size = KXsizewidth;
    const KXPoint *pts[3] = {&g->origin, &g->primary, &g->secondary};
    for (int i = 0; i < 3; i++) {
        KXRectangle s = square(pts[i]->x, pts[i]->y);
        // The far edge is applied first and the near edge last, so the left and top edges win when
        // the graphic is smaller than a handle. With r.x 100, width 50 and size 8, a square at 196
        // moves to 142 and one at 86 moves to 100. Only the handle is moved, not the gradient
        // point.
        int32_t x = std::max<int32_t>(std::min<int32_t>(s.x, int32_t(r.x) + r.width - size), r.x);
        int32_t y = std::max<int32_t>(std::min<int32_t>(s.y, int32_t(r.y) + r.height - size), r.y);
        rects[i] = {int16_t(x), int16_t(y), s.width, s.height};
    }
}

int32_t KXGradientEditTool::handle_under_point(int16_t x, int16_t y)
{
    if (getgradient() == nullptr)
        return -1;
    KXRectangle rects[3];
    gradient_rects(rects);
    // Goes through the handles in the reverse of their drawing order, so where they overlap the
    // one on top is grabbed.
    for (int32_t i = 2; i >= 0; i--)
        if (KXU_point_in_rect(rects[i], x, y))
            return i;
    return -1;
}

bool KXGradientEditTool::mdown(int16_t x, int16_t y, uint16_t)
{
    KXGradientFill *g = getgradient();
    int32_t h = handle_under_point(x, y);
    if (g == nullptr || h < 0)
        return false;
    dragged = h;
    if (h == 1) {
        // The points at the press are the reference that the secondary point turns from.
        g->old_origin = {INT16_MIN, INT16_MIN};
        g->old_primary = g->primary;
        g->old_secondary = g->secondary;
    }
    KXRectangle rects[3];
    gradient_rects(rects);
    // The offset is measured from the centre of the handle as shown, which differs from the
    // gradient point when gradient_rects has pulled the handle inside the graphic.
    xoffset = int16_t(x - (rects[h].x + rects[h].width / 2));
    yoffset = int16_t(y - (rects[h].y + rects[h].height / 2));
    return true;
}

bool KXGradientEditTool::mfocus(int16_t x, int16_t y)
{
    KXGradientFill *g = getgradient();
    if (g == nullptr || dragged < 0)
        return false;
    KXPoint p = {int16_t(x - xoffset), int16_t(y - yoffset)};
    bool shift = (KXmodifierstate & MOD_SHIFT) != 0;
    switch (dragged) {
    case 0: {
        int16_t dx = int16_t(p.x - g->origin.x), dy = int16_t(p.y - g->origin.y);
        g->origin = p;
        // Without shift the other two points follow by the same distance, which keeps the
        // gradient's shape; with shift the origin moves alone.
        if (!shift)
            for (KXPoint *q : {&g->primary, &g->secondary}) {
                q->x = int16_t(q->x + dx);
                q->y = int16_t(q->y + dy);
            }
        break;
    }
    case 1:
        g->primary = p;
        // With shift the primary point moves alone, and the reference is renewed at each move, so
        // that letting go of shift mid-drag turns from the present position and not from the
        // press.
        if (shift) {
            g->old_primary = g->primary;
            g->old_secondary = g->secondary;
        } else {
            // Turns and scales the secondary point by whatever takes the old primary vector v to
            // the new one n. dot and cross are the cosine and sine parts, both scaled by the two
            // lengths, and dividing by q, the square of v's length, leaves the rotation times the
            // scale. With origin (0,0), old primary (10,0), old secondary (0,10) and new primary
            // (0,20): q is 100, dot 0, cross 200, and the secondary becomes (-20,0). Working from
            // the reference each time keeps rounding from piling up.
            int64_t vx = int64_t(g->old_primary.x) - g->origin.x,
                    vy = int64_t(g->old_primary.y) - g->origin.y;
            int64_t nx = int64_t(p.x) - g->origin.x, ny = int64_t(p.y) - g->origin.y;
            int64_t q = vx * vx + vy * vy;
            // If the old primary lay on the origin there is no direction to turn from and the
            // division would be by zero, so the secondary point stays where it is.
            if (q != 0) {
                int64_t sx = int64_t(g->old_secondary.x) - g->origin.x;
                int64_t sy = int64_t(g->old_secondary.y) - g->origin.y;
                int64_t dot = vx * nx + vy * ny, cross = vx * ny - vy * nx;
                g->secondary = {int16_t(g->origin.x + (sx * dot - cross * sy) / q),
                                int16_t(g->origin.y + (sy * dot + cross * sx) / q)};
            }
        }
        break;
    default:
        g->secondary = p;
        break;
    }
    g->old_origin = {INT16_MIN, INT16_MIN};
    // The old rectangle must be taken before compute_minrect, so that the redrawn area covers the
    // graphic both before and after the move as well as its handles.
    KXRectangle old = graphic->getrect();
    KXRectangle handles = drawrect();
    graphic->compute_minrect();
    graphic->redrawme(hull(hull(old, handles), graphic->getrect()), graphic->getflag(F_G_FILLED));
    graphic->messagexy(KXM_mouse_move, x, y);
    return true;
}

bool KXGradientEditTool::mup(int16_t, int16_t, uint16_t)
{
    bool was = dragged >= 0;
    dragged = -1;
    return was;
}

void KXGradientEditTool::drawhandles(KXContext *context)
{
    if (KXdragging || getgradient() == nullptr)
        return;
    KXRectangle rects[3];
    gradient_rects(rects);
    context->setopacity(255);
    context->setfunction(3);
    context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    context->setlineatts(1, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
    context->setquality(graphic->getflag(F_G_ANTI_ALIASED) ? KX_QUALITY_ANTIALIASED : KX_QUALITY_NORMAL);
    context->setforeground(context->getblack());
    int16_t ox = int16_t(rects[0].x + rects[0].width / 2), oy = int16_t(rects[0].y + rects[0].height / 2);
    // The lines from the origin to the other two points come before the circles, so that the
    // circles cover their ends.
    for (int i = 1; i < 3; i++)
        context->drawline(ox, oy, int16_t(rects[i].x + rects[i].width / 2),
                          int16_t(rects[i].y + rects[i].height / 2));
    context->setopacity(255);
    handlecolour(context);
    for (const KXRectangle &r : rects)
        context->fillarc(r, 0, 360);
    context->setquality(KX_QUALITY_NORMAL);
}

KXRectangle KXGradientEditTool::drawrect()
{
    if (getgradient() == nullptr)
        return {0, 0, 0, 0};
    KXRectangle rects[3];
    gradient_rects(rects);
    return hull(hull(rects[0], rects[1]), rects[2]);
}

// Uses the gradient points themselves, not the clamped handle squares of drawrect. The size is the
// plain difference: points at x 10, 30 and 50 give x 10 and width 40.
KXRectangle KXGradientEditTool::minrect()
{
    KXGradientFill *g = getgradient();
    if (g == nullptr)
        return NONE;
    int32_t x1 = std::min({g->origin.x, g->primary.x, g->secondary.x});
    int32_t y1 = std::min({g->origin.y, g->primary.y, g->secondary.y});
    int32_t x2 = std::max({g->origin.x, g->primary.x, g->secondary.x});
    int32_t y2 = std::max({g->origin.y, g->primary.y, g->secondary.y});
    return {int16_t(x1), int16_t(y1), uint16_t(x2 - x1), uint16_t(y2 - y1)};
}
