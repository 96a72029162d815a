// KXGraphic: a new graphic and its copies, the geometry of its points (the rectangle that follows
// them, resizing from reference points, flipping, closing sub-paths) and the mouse: creating a
// shape point by point and passing presses to the edit tool.
#include "graphic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "edittool.h"
#include "gradient.h"
#include "keywords.h"
#include "messagenames.h"
#include "stack.h"
#include "uidc.h"
#include "vectormovie.h"

namespace
{

const uint16_t MOD_SHIFT = 1;

// Saturates instead of wrapping, so 40000 becomes 32767 and a coordinate pushed past the edge
// keeps its sign.
int16_t clamp16(int64_t v)
{
    return int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// Negative extents become 0, so shrinking a rectangle by more than its size leaves an empty one,
// not a huge unsigned width.
uint16_t clampu16(int64_t v)
{
    return uint16_t(v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v);
}

// Callers compute in 64 bits and narrow only here, so intermediate sums cannot wrap before they
// are clamped.
KXRectangle makerect(int64_t x, int64_t y, int64_t w, int64_t h)
{
    return {clamp16(x), clamp16(y), clampu16(w), clampu16(h)};
}

// Grows (n > 0) or shrinks (n < 0) a rectangle by n on every side.
KXRectangle grow(const KXRectangle &r, int32_t n)
{
    // The origin moves by n and the extent by 2n to keep the centre: {10, 10, 20, 20} grown by 3
    // gives {7, 7, 26, 26}.
    return makerect(int64_t(r.x) - n, int64_t(r.y) - n, int64_t(r.width) + 2 * int64_t(n),
                    int64_t(r.height) + 2 * int64_t(n));
}

// The smallest rectangle holding both, each taken as its corners (an empty box counts too).
KXRectangle bounds(const KXRectangle &a, const KXRectangle &b)
{
    int64_t x1 = std::min<int64_t>(a.x, b.x), y1 = std::min<int64_t>(a.y, b.y);
    int64_t x2 = std::max<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t y2 = std::max<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return makerect(x1, y1, x2 - x1, y2 - y1);
}

// x scaled from a reference extent into a new one, truncating toward zero.
int16_t scaled(int16_t origin, uint16_t extent, int16_t ref, uint16_t refextent)
{
    // For example origin 10, extent 50, ref 33 and refextent 100 give 10 + 1650 / 100 = 26. The
    // division requires a refextent other than 0, which rescale checks for each axis.
    return clamp16(int64_t(origin) + int64_t(extent) * ref / refextent);
}

// Maps ref, given relative to the corner of from, into to. An axis on which from has no extent
// keeps the value p already has, since there is no ratio to scale by.
void rescale(KXPoint &p, const KXPoint &ref, const KXRectangle &to, const KXRectangle &from)
{
    if (from.width != 0)
        p.x = scaled(to.x, to.width, ref.x, from.width);
    if (from.height != 0)
        p.y = scaled(to.y, to.height, ref.y, from.height);
}

} // namespace

// The copy comes from malloc and belongs to the caller, who must free it. Null stands for an empty
// list as well as for a failed allocation, so callers have to set their count from the result.
KXPoint *KXG_copypoints(const KXPoint *pts, uint16_t count)
{
    if (pts == nullptr || count == 0)
        return nullptr;
    KXPoint *copy = static_cast<KXPoint *>(malloc(sizeof(KXPoint) * count));
    if (copy != nullptr)
        memcpy(copy, pts, sizeof(KXPoint) * count);
    return copy;
}

KXGraphic::KXGraphic()
{
    flags &= ~(uint32_t)(F_TRAVERSAL_ON | F_OPAQUE | F_SHOW_BORDER | F_G_STYLE | F_G_FILL_RULE | F_ALIGNMENT);
    flags |= F_G_ANTI_ALIASED | F_G_CAP_ROUND | F_G_LABEL_CENTER | F_G_FILL_RULE_NONE;
}

// Each buffer is duplicated, and its count is taken over only when the allocation succeeded, so a
// null pointer never ends up beside a count above 0. The edit tool, the reference points and
// realpoints are not taken from the source.
KXGraphic::KXGraphic(const KXGraphic &source)
    : KXControl(source), linesize(source.linesize), angle(source.angle), startangle(source.startangle),
      arcangle(source.arcangle), roundradius(source.roundradius), arrowsize(source.arrowsize),
      nsides(source.nsides), markerlsize(source.markerlsize), movie(source.movie),
      miterlimit(source.miterlimit)
{
    if (source.dashes != nullptr && source.ndashes != 0) {
        dashes = static_cast<uint8_t *>(malloc(source.ndashes));
        if (dashes != nullptr) {
            memcpy(dashes, source.dashes, source.ndashes);
            ndashes = source.ndashes;
        }
    }
    points = KXG_copypoints(source.points, source.npoints);
    npoints = points != nullptr ? source.npoints : 0;
    markerpoints = KXG_copypoints(source.markerpoints, source.nmarkerpoints);
    nmarkerpoints = markerpoints != nullptr ? source.nmarkerpoints : 0;
    if (source.label != nullptr && source.labelsize != 0) {
        // The label is allocated with new[] and released with delete[], while the dashes and point
        // lists use malloc and free; code that replaces one of these buffers must keep to the same
        // pair.
        label = new (std::nothrow) char[source.labelsize];
        if (label != nullptr) {
            memcpy(label, source.label, source.labelsize);
            labelsize = source.labelsize;
        }
    }
    fillgradient = KXGradientFillCopy(source.fillgradient);
    strokegradient = KXGradientFillCopy(source.strokegradient);
}

KXGraphic::~KXGraphic()
{
    freeall();
}

// Every pointer and count is reset after its release, so the graphic is left consistently empty
// and a second call finds nothing to free twice.
void KXGraphic::freeall()
{
    free(dashes);
    dashes = nullptr;
    ndashes = 0;
    delpoints();
    free(points);
    points = nullptr;
    npoints = 0;
    free(markerpoints);
    markerpoints = nullptr;
    nmarkerpoints = 0;
    droprefpoints();
    delete[] label;
    label = nullptr;
    labelsize = 0;
    KXGradientFillFree(fillgradient);
    fillgradient = nullptr;
    KXGradientFillFree(strokegradient);
    strokegradient = nullptr;
    edittool.reset();
    movie.reset();
}

void KXGraphic::delpoints()
{
    free(realpoints);
    realpoints = nullptr;
    nrealpoints = 0;
}

// Must run whenever the points change other than by setrect. The next resize then captures new
// reference points; otherwise it would scale from outdated ones and undo the change.
void KXGraphic::droprefpoints()
{
    free(oldpoints);
    oldpoints = nullptr;
}

uint16_t KXGraphic::get_arrow_size() const
{
    // The head grows with the line width: linesize 4 and arrowsize 8 give 8 + (4 * 16 >> 3) + 2 =
    // 18. The sum is done in 32 bits before it is narrowed.
    return uint16_t(arrowsize + ((uint32_t(linesize) * (uint32_t(arrowsize) + 8)) >> 3) + 2);
}

// The text is bounded by labelsize, not by a terminator, and a graphic with no label shows its
// name.
KXString KXGraphic::getlabeltext() const
{
    if (label != nullptr && labelsize != 0)
        return KXString(label, labelsize);
    return KXString(name);
}

int KXGraphic::getfillrule() const
{
    switch (flags & F_G_FILL_RULE) {
    case F_G_FILL_RULE_NONZERO:
        return GR_NONZERO;
    case F_G_FILL_RULE_EVENODD:
        return GR_EVENODD;
    default:
        return GR_NONE;
    }
}

// The whole mask is cleared first so that bits of the previous rule cannot mix with the new one. A
// value other than the two named rules is stored as none.
void KXGraphic::setfillrule(int rule)
{
    flags &= ~(uint32_t)F_G_FILL_RULE;
    flags |= rule == GR_NONZERO   ? F_G_FILL_RULE_NONZERO
             : rule == GR_EVENODD ? F_G_FILL_RULE_EVENODD
                                  : F_G_FILL_RULE_NONE;
}

// Butt has no flag of its own; it is the state with both cap bits clear. Square is tested first,
// so it wins if both bits are set.
int KXGraphic::getcapstyle() const
{
    if (flags & F_G_CAP_SQUARE)
        return GC_SQUARE;
    if (flags & F_G_CAP_ROUND)
        return GC_ROUND;
    return GC_BUTT;
}

void KXGraphic::setcapstyle(int style)
{
    flags &= ~(uint32_t)(F_G_CAP_ROUND | F_G_CAP_SQUARE);
    if (style == GC_ROUND)
        flags |= F_G_CAP_ROUND;
    else if (style == GC_SQUARE)
        flags |= F_G_CAP_SQUARE;
}

int KXGraphic::getjoinstyle() const
{
    switch (flags & F_G_JOIN) {
    case F_G_JOIN_MITER:
        return GJ_MITER;
    case F_G_JOIN_BEVEL:
        return GJ_BEVEL;
    default:
        return GJ_ROUND;
    }
}

// Round is what getjoinstyle reports when neither the miter nor the bevel pattern is present, so
// clearing the mask is enough to select it.
void KXGraphic::setjoinstyle(int style)
{
    flags &= ~(uint32_t)F_G_JOIN;
    if (style == GJ_MITER)
        flags |= F_G_JOIN_MITER;
    else if (style == GJ_BEVEL)
        flags |= F_G_JOIN_BEVEL;
}

// While a tool is set, reduce_minrect and expand_minrect include a margin for its handles, so the
// same geometry gives a different rectangle before and after this call.
void KXGraphic::setedittool(KXEditTool *tool)
{
    edittool.reset(tool);
}

// ---- the rectangle and the points ----

int32_t KXGraphic::allowance() const
{
    // The result is the margin on one side, from the path to the edge of the rectangle. A line of
    // width 0 needs none, even when arrows are switched on.
    int32_t w = linesize;
    if (w == 0)
        return 0;
    Graphic_style s = getstyle();
    bool open = s == GS_POLYGON || s == GS_CURVE || s == GS_LINE;
    // A miter may reach as far as the limit times the line width, so the worst case is assumed:
    // width 4 with limit 10 counts as 40 and gives a margin of 21.
    if ((s == GS_POLYGON || s == GS_CURVE) && getjoinstyle() == GJ_MITER && miterlimit > 1.0f)
        w = int32_t(std::ceil(double(w) * double(miterlimit)));
    // The corner of a square cap on a diagonal line lies the square root of 2 times half the width
    // from the end point. Width 4 counts as 6 here and gives a margin of 4.
    if (open && getcapstyle() == GC_SQUARE)
        w = std::max(w, int32_t(std::ceil(double(w) * 1.414213562)));
    // An arrow size replaces the margin worked out above; the two are not added.
    if ((open || s == GS_REGULAR) && (flags & (F_G_START_ARROW | F_G_END_ARROW)))
        return get_arrow_size();
    return w / 2 + 1;
}

void KXGraphic::compute_extents(const KXPoint *pts, uint16_t count, int16_t &minx, int16_t &miny,
                                int16_t &maxx, int16_t &maxy)
{
    // The limits start crossed over. A list that is empty or holds only breaks leaves max below
    // min, which callers must test before using the values.
    minx = miny = INT16_MAX;
    maxx = maxy = INT16_MIN;
    for (uint16_t i = 0; i < count; i++) {
        if (KXU_isbreak(pts[i]))
            continue;
        minx = std::min(minx, pts[i].x);
        maxx = std::max(maxx, pts[i].x);
        miny = std::min(miny, pts[i].y);
        maxy = std::max(maxy, pts[i].y);
    }
}

// Goes from the outer rectangle to the box of the bare points, taking off the margins that
// expand_minrect adds. The two must be changed together, or points would drift away from the
// rectangle on a resize.
KXRectangle KXGraphic::reduce_minrect(const KXRectangle &r) const
{
    if (flags & F_G_DONT_RESIZE)
        return r;
    KXRectangle n = r;
    if (linesize != 0)
        n = grow(n, -allowance());
    if (getstyle() == GS_POLYGON && (flags & F_G_MARKER_DRAWN)) {
        int16_t minx, miny, maxx, maxy;
        compute_extents(markerpoints, nmarkerpoints, minx, miny, maxx, maxy);
        int64_t x = n.x, y = n.y, w = n.width, h = n.height;
        if (maxx >= minx && maxy >= miny) {
            // Marker points are offsets around each vertex, so only the part left of or above 0
            // moves the corner. With x 10, width 50, offsets -3 to 3, markerlsize 2 and no line,
            // this gives x 13 and width 44, and the marker line below makes it x 15 and width 40.
            if (minx < 0) {
                x -= minx;
                w += minx;
            }
            if (miny < 0) {
                y -= miny;
                h += miny;
            }
            if (maxx > 0)
                w -= maxx;
            if (maxy > 0)
                h -= maxy;
        }
        int32_t m = markerlsize / 2 + 1;
        x += m;
        y += m;
        // At least one pixel remains, so a polygon with markers cannot collapse to an extent of 0
        // here.
        w = std::max<int64_t>(w - 2 * m, 1);
        h = std::max<int64_t>(h - 2 * m, 1);
        n = makerect(x, y, w, h);
    }
    if (edittool != nullptr)
        n = grow(n, -(KXsizewidth / 2 - 1));
    return n;
}

// Adds the line, marker and handle margins around the box of the points. For the marker case, x 15
// and width 40 with offsets -3 to 3 and markerlsize 2 become x 10 and width 50, the reverse of
// reduce_minrect.
KXRectangle KXGraphic::expand_minrect(const KXRectangle &r) const
{
    KXRectangle n = r;
    if (linesize != 0)
        n = grow(n, allowance());
    bool markers = getstyle() == GS_POLYGON && (flags & F_G_MARKER_DRAWN);
    if (markers) {
        int16_t minx, miny, maxx, maxy;
        compute_extents(markerpoints, nmarkerpoints, minx, miny, maxx, maxy);
        int64_t x = n.x, y = n.y, w = n.width, h = n.height;
        if (maxx >= minx && maxy >= miny) {
            if (minx < 0) {
                x += minx;
                w -= minx;
            }
            if (miny < 0) {
                y += miny;
                h -= miny;
            }
            w += std::max<int16_t>(maxx, 0);
            h += std::max<int16_t>(maxy, 0);
        }
        int32_t m = markerlsize / 2 + 1;
        n = makerect(x - m, y - m, w + 2 * m, h + 2 * m);
    } else if (getstyle() == GS_POLYGON) {
        // A polygon without markers is at least 8 pixels in each direction, widened about its
        // middle: x 20 and width 2 become x 17 and width 8. A flat horizontal or vertical line
        // thus still has an area.
        if (n.width <= 7) {
            n.x = clamp16(int64_t(n.x) - (8 - n.width) / 2);
            n.width = 8;
        }
        if (n.height <= 7) {
            n.y = clamp16(int64_t(n.y) - (8 - n.height) / 2);
            n.height = 8;
        }
    }
    if (edittool != nullptr)
        n = grow(n, KXsizewidth / 2 - 1);
    return n;
}

// Derives rect from the points, the opposite direction to setrect. It leaves rect alone if there
// is nothing to measure or the graphic is locked against resizing.
void KXGraphic::compute_minrect()
{
    if (!haspoints() || (flags & F_G_DONT_RESIZE))
        return;
    int16_t minx, miny, maxx, maxy;
    compute_extents(points, npoints, minx, miny, maxx, maxy);
    if (maxx < minx || maxy < miny)
        return;
    // The extent is the difference of the coordinates, not a count of pixels: points at 10 and 20
    // give a width of 10.
    KXRectangle r = makerect(minx, miny, int32_t(maxx) - minx, int32_t(maxy) - miny);
    if (edittool != nullptr) {
        KXRectangle m = edittool->minrect();
        // An x of INT16_MIN marks a tool that has no rectangle to contribute; merging it would
        // stretch rect to the far edge.
        if (m.x != INT16_MIN)
            r = bounds(r, m);
    }
    rect = expand_minrect(r);
}

// Works in two passes, first counting the open sub-paths and then copying with the closing points
// inserted. Points (0,0), (10,0), (10,10) gain a final (0,0). If memory runs out, pts and count
// stay as they were.
void KXGraphic::closepolygon(KXPoint *&pts, uint16_t &count)
{
    if (getstyle() != GS_POLYGON || pts == nullptr || count < 2)
        return;
    // The sub-paths whose ends differ, each getting its first point appended.
    uint32_t open = 0;
    for (uint32_t i = 0; i < count;) {
        while (i < count && KXU_isbreak(pts[i]))
            i++;
        if (i >= count)
            break;
        uint32_t first = i;
        while (i < count && !KXU_isbreak(pts[i]))
            i++;
        const KXPoint &a = pts[first], &b = pts[i - 1];
        if (a.x != b.x || a.y != b.y)
            open++;
    }
    if (open == 0)
        return;
    // A list already at its limit keeps as many closings as still fit.
    uint32_t room = UINT16_MAX - uint32_t(count);
    uint32_t add = std::min(open, room);
    if (add == 0)
        return;
    KXPoint *np = static_cast<KXPoint *>(malloc(sizeof(KXPoint) * (count + add)));
    if (np == nullptr)
        return;
    uint32_t o = 0, added = 0;
    for (uint32_t i = 0; i < count;) {
        if (KXU_isbreak(pts[i])) {
            np[o++] = pts[i++];
            continue;
        }
        uint32_t first = i;
        while (i < count && !KXU_isbreak(pts[i]))
            np[o++] = pts[i++];
        const KXPoint a = pts[first], b = pts[i - 1];
        if ((a.x != b.x || a.y != b.y) && added < add) {
            np[o++] = a;
            added++;
        }
    }
    free(pts);
    pts = np;
    count = uint16_t(o);
    // setrect walks oldpoints with the current npoints, so a reference list of the former length
    // must not survive.
    droprefpoints();
}

// Relies on rect still holding the old rectangle, so it has to run before rect is replaced. Equal
// sizes only shift the three points; other sizes scale them from stored reference points.
void KXGraphic::setgradientrect(KXGradientFill *g, const KXRectangle &nr)
{
    if (g == nullptr)
        return;
    if (nr.width == rect.width && nr.height == rect.height) {
        int16_t dx = int16_t(nr.x - rect.x), dy = int16_t(nr.y - rect.y);
        for (KXPoint *p : {&g->origin, &g->primary, &g->secondary}) {
            p->x = int16_t(p->x + dx);
            p->y = int16_t(p->y + dy);
        }
        return;
    }
    // An old_origin.x of INT16_MIN means no reference has been captured. It is taken once,
    // relative to the reduced rectangle, and reused by later resizes, so truncation does not add
    // up.
    if (g->old_origin.x == INT16_MIN) {
        KXRectangle o = reduce_minrect(rect);
        g->old_rect = o;
        g->old_origin = {int16_t(g->origin.x - o.x), int16_t(g->origin.y - o.y)};
        g->old_primary = {int16_t(g->primary.x - o.x), int16_t(g->primary.y - o.y)};
        g->old_secondary = {int16_t(g->secondary.x - o.x), int16_t(g->secondary.y - o.y)};
    }
    KXRectangle r = reduce_minrect(nr);
    rescale(g->origin, g->old_origin, r, g->old_rect);
    rescale(g->primary, g->old_primary, r, g->old_rect);
    rescale(g->secondary, g->old_secondary, r, g->old_rect);
}

// A move offsets the points, and a resize recomputes them from the copy made at the first resize.
// A point at 33 of 100 goes to 3 when the width becomes 10, yet returns to 33 at 100; scaling the
// current points would give 30.
void KXGraphic::setrect(const KXRectangle &nrect)
{
    bool samesize = nrect.width == rect.width && nrect.height == rect.height;
    if (npoints != 0 && points != nullptr) {
        if (samesize) {
            KXU_offset_points(points, npoints, int16_t(nrect.x - rect.x), int16_t(nrect.y - rect.y));
        } else {
            KXRectangle r = reduce_minrect(nrect);
            if (oldpoints == nullptr) {
                oldpoints = KXG_copypoints(points, npoints);
                if (oldpoints != nullptr) {
                    oldrect = reduce_minrect(rect);
                    for (uint16_t i = 0; i < npoints; i++)
                        if (!KXU_isbreak(oldpoints[i])) {
                            // Reference points are stored relative to the corner, so a later move
                            // of the graphic does not invalidate them. Breaks are left untouched
                            // because shifting one would turn it into an ordinary point.
                            oldpoints[i].x = int16_t(oldpoints[i].x - oldrect.x);
                            oldpoints[i].y = int16_t(oldpoints[i].y - oldrect.y);
                        }
                    // A straight two-point line gets an extent it can be scaled by.
                    if (npoints == 2 && !KXU_isbreak(oldpoints[0]) && !KXU_isbreak(oldpoints[1])) {
                        // Both ends share a coordinate, so the scaled results would stay equal and
                        // the line could never tilt. In a reference rectangle of height 0, a
                        // horizontal line gets ends at 0 and 1 of 1, and a new height of 20 puts
                        // them 20 apart.
                        if (oldpoints[0].x == oldpoints[1].x) {
                            oldpoints[1].x++;
                            oldrect.width++;
                        }
                        if (oldpoints[0].y == oldpoints[1].y) {
                            oldpoints[1].y++;
                            oldrect.height++;
                        }
                    }
                }
            }
            if (oldpoints != nullptr)
                for (uint16_t i = 0; i < npoints; i++)
                    if (!KXU_isbreak(oldpoints[i]))
                        rescale(points[i], oldpoints[i], r, oldrect);
        }
    }
    // Both gradients compare the new rectangle with rect, hence the assignment comes after them.
    setgradientrect(fillgradient, nrect);
    setgradientrect(strokegradient, nrect);
    rect = nrect;
    delpoints();
}

// Mirrors only the reference data, with x 30 in a width of 100 becoming 70. The visible points and
// gradient follow when setrect next rescales from it, and without captured references nothing
// changes.
void KXGraphic::fliph()
{
    if (oldpoints != nullptr)
        for (uint16_t i = 0; i < npoints; i++)
            if (!KXU_isbreak(oldpoints[i]))
                oldpoints[i].x = int16_t(oldrect.width - oldpoints[i].x);
    for (KXGradientFill *g : {fillgradient, strokegradient})
        if (g != nullptr && g->old_origin.x != INT16_MIN)
            for (KXPoint *p : {&g->old_origin, &g->old_primary, &g->old_secondary})
                p->x = int16_t(g->old_rect.width - p->x);
}

void KXGraphic::flipv()
{
    if (oldpoints != nullptr)
        for (uint16_t i = 0; i < npoints; i++)
            if (!KXU_isbreak(oldpoints[i]))
                oldpoints[i].y = int16_t(oldrect.height - oldpoints[i].y);
    for (KXGradientFill *g : {fillgradient, strokegradient})
        if (g != nullptr && g->old_origin.x != INT16_MIN)
            for (KXPoint *p : {&g->old_origin, &g->old_primary, &g->old_secondary})
                p->y = int16_t(g->old_rect.height - p->y);
}

// With finish false only the coordinate is stored, and rect stays as it was; closing the path,
// measuring it and redrawing wait for a call that passes true and changes the point.
void KXGraphic::setpoint(uint16_t index, int16_t x, int16_t y, bool finish)
{
    if (index >= npoints || points == nullptr)
        return;
    if (points[index].x == x && points[index].y == y)
        return;
    points[index] = {x, y};
    droprefpoints();
    if (!finish)
        return;
    if (flags & F_G_FILLED)
        closepolygon(points, npoints);
    KXRectangle old = rect;
    compute_minrect();
    if (old.x != rect.x || old.y != rect.y || old.width != rect.width || old.height != rect.height) {
        if (fillgradient != nullptr)
            fillgradient->old_origin = {INT16_MIN, INT16_MIN};
        if (resizeparent())
            return;
    }
    if (opened != 0) {
        // The area joins the old and new rectangles, so that what was drawn at the former place is
        // erased, and adds what the edit tool draws around them.
        KXRectangle area = bounds(old, rect);
        if (edittool != nullptr)
            area = bounds(area, edittool->drawrect());
        redrawme(area, true);
    }
}

// ---- the mouse ----

bool KXGraphic::mfocus(int16_t x, int16_t y)
{
    // A disabled graphic ignores the pointer only under the browse tool, so it can still be edited
    // with the others.
    if ((!(flags & F_VISIBLE) && !KXshowinvisibles) || ((flags & F_DISABLED) && gettool() == T_BROWSE))
        return false;
    Graphic_style s = getstyle();
    if ((state & CS_MOVE_OR_SIZE) && s != GS_RECTANGLE && s != GS_OVAL)
        delpoints();
    if ((state & CS_CREATE) && haspoints()) {
        if (points == nullptr && !(state & CS_G_CREATE_POINTS)) {
            // A curve collects points from an empty list. Other shapes start with two equal
            // points, the first fixed at the start and the last following the pointer.
            uint16_t room = s == GS_CURVE ? 0 : 2;
            // At least one element is requested, since malloc of 0 bytes may return null and would
            // look like a failure.
            points = static_cast<KXPoint *>(malloc(sizeof(KXPoint) * std::max<uint16_t>(room, 1)));
            if (points == nullptr)
                return true;
            rect.x = KXU_snap(rect.x);
            rect.y = KXU_snap(rect.y);
            startx = rect.x;
            starty = rect.y;
            npoints = room;
            if (room == 2)
                points[0] = points[1] = {rect.x, rect.y};
            if (s == GS_POLYGON) {
                KXStack *stack = getstack();
                KXscreen->grabpointer(stack != nullptr ? stack->getw() : nullptr);
            }
            state |= CS_G_CREATE_POINTS;
        }
        if (state & CS_G_CREATE_POINTS) {
            KXRectangle old = rect;
            if (s == GS_CURVE) {
                uint16_t max = KXscreen->getmaxpoints();
                if (npoints < max) {
                    // The result goes through a temporary, so if realloc fails the existing points
                    // stay owned and usable.
                    KXPoint *np = static_cast<KXPoint *>(realloc(points, sizeof(KXPoint) * (npoints + 1u)));
                    if (np != nullptr) {
                        points = np;
                        points[npoints++] = {x, y};
                    }
                }
            } else if (npoints != 0) {
                int16_t nx = KXU_snap(x), ny = KXU_snap(y);
                if (KXmodifierstate & MOD_SHIFT) {
                    // The direction from the start snaps to a multiple of 22.5 degrees.
                    double dx = double(nx) - startx, dy = double(ny) - starty;
                    double dist = std::sqrt(dx * dx + dy * dy);
                    double slice = 2 * M_PI / 16;
                    // A step is 22.5 degrees. For dx 10 and dy 3 the angle of 16.7 degrees rounds
                    // to 22.5, and the distance of 10.44 then gives offsets of 9 and 3 after
                    // truncation.
                    double a = std::round(std::atan2(dy, dx) / slice) * slice;
                    nx = clamp16(int64_t(startx) + int64_t(std::cos(a) * dist));
                    ny = clamp16(int64_t(starty) + int64_t(std::sin(a) * dist));
                }
                // Only the last point is overwritten, so a polygon's earlier corners stay where
                // the presses put them.
                points[npoints - 1] = {nx, ny};
            }
            droprefpoints();
            compute_minrect();
            redrawme(bounds(old, rect), (flags & F_G_FILLED) != 0);
            messagexy(KXM_mouse_move, x, y);
            // The position is kept because mdown and mup receive no coordinates and work from mx
            // and my.
            mx = x;
            my = y;
            return true;
        }
    }
    if (!(state & CS_CREATE) && edittool != nullptr && edittool->mfocus(x, y)) {
        mx = x;
        my = y;
        return true;
    }
    return KXControl::mfocus(x, y);
}

bool KXGraphic::mdown(uint16_t which)
{
    if (state & CS_G_CREATE_POINTS) {
        // Each press while a polygon is drawn adds a point; one back on the first ends it.
        if (getstyle() == GS_POLYGON && npoints != 0) {
            KXPoint last = points[npoints - 1];
            // More than two points are required, because the list begins with two equal ones and
            // would otherwise end at the first press.
            if (npoints > 2 && last.x == points[0].x && last.y == points[0].y) {
                KXscreen->ungrabpointer();
                state &= ~(uint32_t)(CS_G_CREATE_POINTS | CS_MFOCUSED);
                end();
                return true;
            }
            KXPoint *np = static_cast<KXPoint *>(realloc(points, sizeof(KXPoint) * (npoints + 1u)));
            if (np != nullptr && npoints < UINT16_MAX) {
                points = np;
                // The last point is doubled: the existing one becomes a fixed corner and the copy
                // follows the pointer. A, B becomes A, B, B, and the next move changes only the
                // third.
                points[npoints++] = last;
            } else if (np != nullptr) {
                // The list is full, but realloc may have moved the block, so the new pointer has
                // to be kept even though no point is added.
                points = np;
            }
            // Shift now measures its angle from the pointer position of this press instead of the
            // start of the shape.
            startx = mx;
            starty = my;
        }
        return true;
    }
    // The flag stays set from a press to its release, so another button pressed in between is
    // refused.
    if (state & CS_MFOCUSED)
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mdown(which);
    state |= CS_MFOCUSED;
    if (which != 1) {
        char b[8];
        snprintf(b, sizeof b, "%u", unsigned(which));
        message(KXM_mouse_down, KXString(b));
        return true;
    }
    switch ((state & CS_NO_MESSAGES) ? T_BROWSE : gettool()) {
    case T_BROWSE:
        // The script sees the press first; the edit tool gets it only if the message did not
        // return ES_NORMAL.
        if (message(KXM_mouse_down, KXString("1")) != ES_NORMAL && edittool != nullptr)
            edittool->mdown(mx, my, which);
        return true;
    case T_GRAPHIC:
    case T_POINTER:
        if (edittool != nullptr && edittool->mdown(mx, my, which))
            return true;
        start(true);
        return true;
    case T_HELP:
        return true;
    default:
        // Giving the focus back makes the matching mup return false instead of handling a press
        // that was not accepted.
        state &= ~(uint32_t)CS_MFOCUSED;
        return false;
    }
}

bool KXGraphic::mup(uint16_t which)
{
    // Releases are ignored while a polygon is being drawn.
    if ((state & CS_G_CREATE_POINTS) && getstyle() == GS_POLYGON)
        return true;
    if (!(state & CS_MFOCUSED))
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mup(which);
    // Cleared before anything is sent, so a handler run by the messages below already finds the
    // press finished.
    state &= ~(uint32_t)(CS_MFOCUSED | CS_G_CREATE_POINTS);
    if (state & CS_GRAB) {
        ungrab(which);
        return true;
    }
    // Decided before any message goes out: a release inside the rectangle is a mouse up, one
    // outside a mouse release.
    bool inside = KXU_point_in_rect(rect, mx, my);
    if (which != 1) {
        char b[8];
        snprintf(b, sizeof b, "%u", unsigned(which));
        message(inside ? KXM_mouse_up : KXM_mouse_release, KXString(b));
        return true;
    }
    // The same choice as in mdown, so a graphic that sends no messages treats press and release
    // alike as browsing.
    switch ((state & CS_NO_MESSAGES) ? T_BROWSE : gettool()) {
    case T_BROWSE:
        // A true result drops the reference points, and the next resize captures them again from
        // the current shape.
        if (edittool != nullptr && edittool->mup(mx, my, which))
            droprefpoints();
        message(inside ? KXM_mouse_up : KXM_mouse_release, KXString("1"));
        return true;
    case T_GRAPHIC:
    case T_POINTER:
        if (edittool != nullptr && edittool->mup(mx, my, which))
            droprefpoints();
        end();
        return true;
    case T_HELP:
        help();
        return true;
    default:
        return false;
    }
}

bool KXGraphic::doubleup(uint16_t which)
{
    if ((state & CS_G_CREATE_POINTS) && getstyle() == GS_POLYGON) {
        // A double click ends the polygon, without the point that followed the pointer.
        if (npoints > 2)
            npoints--;
        KXscreen->ungrabpointer();
        state &= ~(uint32_t)(CS_G_CREATE_POINTS | CS_MFOCUSED);
        // Needed because rect was last measured with the removed point still in the list.
        compute_minrect();
        end();
        return true;
    }
    return KXControl::doubleup(which);
}
