// Rectangles, points, segments, colours and ranges: their text forms and KXU_ arithmetic.
#include "geometry.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "execpoint.h"
#include "numconv.h"
#include "scriptcontext.h"

namespace
{

// First column to the right of r, itself outside it: x 10 with width 5 gives 15. The sum is made
// in 32 bits because 32767 plus a width of 65535 does not fit the 16-bit fields.
inline int32_t right_of(const KXRectangle &r)
{
    return int32_t(r.x) + r.width;
}
inline int32_t bottom_of(const KXRectangle &r)
{
    return int32_t(r.y) + r.height;
}
inline bool is_empty(const KXRectangle &r)
{
    return r.width == 0 || r.height == 0;
}

inline int32_t imax(int32_t a, int32_t b)
{
    return a > b ? a : b;
}
inline int32_t imin(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// Narrows 32-bit results back to the 16-bit fields without checking them. A negative width or
// height would turn into a large unsigned one, so callers whose subtraction can go below zero
// clamp it to 0 first.
KXRectangle make_rect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    KXRectangle r;
    r.x = int16_t(x);
    r.y = int16_t(y);
    r.width = uint16_t(w);
    r.height = uint16_t(h);
    return r;
}

} // namespace

// Writes left, top, right, bottom rather than width and height; right and bottom are the exclusive
// edges. The buffer must hold KX_RECT_TEXT_SIZE bytes.
int KXU_rect_to_text(char *buffer, const KXRectangle &r)
{
    return snprintf(buffer, KX_RECT_TEXT_SIZE, "%d,%d,%d,%d", int(r.x), int(r.y), int(right_of(r)),
                    int(bottom_of(r)));
}

int KXU_point_to_text(char *buffer, const KXPoint &p)
{
    return snprintf(buffer, KX_POINT_TEXT_SIZE, "%d,%d", int(p.x), int(p.y));
}

void KXU_set_rect(KXRectangle &r, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
}

// The left and top edges are inside, the right and bottom ones outside: x 10 with width 5 covers
// 10 to 14. A rectangle of zero width or height therefore contains no point.
bool KXU_point_in_rect(const KXRectangle &r, int16_t x, int16_t y)
{
    return x >= r.x && x < right_of(r) && y >= r.y && y < bottom_of(r);
}

// True when a lies wholly within b; shared edges count, so a rectangle is inside itself.
bool KXU_rect_in_rect(const KXRectangle &a, const KXRectangle &b)
{
    return a.x >= b.x && a.y >= b.y && right_of(a) <= right_of(b) && bottom_of(a) <= bottom_of(b);
}

// Takes two opposite corners in either order and includes both, hence the + 1: x values 10 and 4
// give x 4 and width 7.
KXRectangle KXU_compute_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    return make_rect(imin(x1, x2), imin(y1, y2), abs(int32_t(x2) - x1) + 1, abs(int32_t(y2) - y1) + 1);
}

KXRectangle KXU_center_rect(const KXRectangle &outer, const KXRectangle &inner)
{
    // Half the size difference is the offset from outer's corner. It may be negative: outer width
    // 10 and inner width 13 give -3, which shifts to -2, so inner starts two to the left of outer.
    int32_t dx = int32_t(outer.width) - inner.width;
    int32_t dy = int32_t(outer.height) - inner.height;
    // Arithmetic shift: a larger inner rectangle is centred too.
    return make_rect(outer.x + (dx >> 1), outer.y + (dy >> 1), inner.width, inner.height);
}

// Moves r into the given area without resizing it. With an area of 0 to 100, an r at 90 with width
// 20 moves to 80.
KXRectangle KXU_bound_rect(const KXRectangle &r, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    int32_t nx = r.x;
    int32_t ny = r.y;
    if (nx + r.width > int32_t(x) + w)
        nx = int32_t(x) + w - r.width;
    // Tested after the far edge so that the near edge wins: an r wider than the area ends up
    // aligned with its left side and sticks out on the right. The vertical pair below works the
    // same way.
    if (nx < x)
        nx = x;
    if (ny + r.height > int32_t(y) + h)
        ny = int32_t(y) + h - r.height;
    if (ny < y)
        ny = y;
    return make_rect(nx, ny, r.width, r.height);
}

KXRectangle KXU_clip_rect(const KXRectangle &r, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    int32_t nx = imax(r.x, x);
    int32_t ny = imax(r.y, y);
    // Far edge minus near edge goes negative when r lies outside the area; the clamp on return
    // turns that into a size of 0.
    int32_t nw = imin(right_of(r), int32_t(x) + w) - nx;
    int32_t nh = imin(bottom_of(r), int32_t(y) + h) - ny;
    return make_rect(nx, ny, imax(nw, 0), imax(nh, 0));
}

KXRectangle KXU_intersect_rect(const KXRectangle &a, const KXRectangle &b)
{
    // An empty operand is returned as it is, keeping its own position, instead of a new empty
    // rectangle at the computed corner.
    if (is_empty(a))
        return a;
    if (is_empty(b))
        return b;
    int32_t nx = imax(a.x, b.x);
    int32_t ny = imax(a.y, b.y);
    int32_t nw = imin(right_of(a), right_of(b)) - nx;
    int32_t nh = imin(bottom_of(a), bottom_of(b)) - ny;
    return make_rect(nx, ny, imax(nw, 0), imax(nh, 0));
}

KXRectangle KXU_union_rect(const KXRectangle &a, const KXRectangle &b)
{
    // An empty rectangle covers nothing, so its position must not stretch the result. When both
    // are empty, b is returned.
    if (is_empty(a))
        return b;
    if (is_empty(b))
        return a;
    int32_t nx = imin(a.x, b.x);
    int32_t ny = imin(a.y, b.y);
    return make_rect(nx, ny, imax(right_of(a), right_of(b)) - nx, imax(bottom_of(a), bottom_of(b)) - ny);
}

// Cuts b out of a only when b spans exactly a's columns or exactly a's rows, so that a single
// rectangle can describe the result. With any other b, a comes back unchanged.
KXRectangle KXU_subtract_rect(const KXRectangle &a, const KXRectangle &b)
{
    // The part that remains always lies within a: a b that reaches past a's far edge leaves an
    // empty part rather than one larger than a.
    if (a.x == b.x && a.width == b.width) {
        // b starts at or below a's top, so the strip above b is kept: a from 0 to 10 and b.y 4
        // leave a height of 4. The smaller of the two heights is used so that a b beginning below
        // a leaves a whole.
        if (b.y >= a.y)
            return make_rect(a.x, a.y, a.width, imin(int32_t(b.y) - a.y, a.height));
        int32_t top = bottom_of(b);
        if (top > bottom_of(a))
            top = bottom_of(a);
        return make_rect(a.x, top, a.width, bottom_of(a) - top);
    }
    if (a.y == b.y && a.height == b.height) {
        // The same rule sideways: the strip to the left of b is kept, at most a's own width.
        if (b.x >= a.x)
            return make_rect(a.x, a.y, imin(int32_t(b.x) - a.x, a.width), a.height);
        int32_t left = right_of(b);
        if (left > right_of(a))
            left = right_of(a);
        return make_rect(left, a.y, right_of(a) - left, a.height);
    }
    return a;
}

// Moves each edge inwards by n; a negative n grows the rectangle. Sizes stop at 0, but the corner
// still moves by n: width 10 with n 6 gives width 0 at x + 6.
KXRectangle KXU_reduce_rect(const KXRectangle &r, int16_t n)
{
    int32_t w = int32_t(r.width) - 2 * n;
    int32_t h = int32_t(r.height) - 2 * n;
    return make_rect(r.x + n, r.y + n, imax(w, 0), imax(h, 0));
}

// A negative n divides instead of multiplying: -2 halves position and size. Division drops the
// fraction towards zero, so an x of -5 becomes -2.
KXRectangle KXU_scale_rect(const KXRectangle &r, int16_t n)
{
    if (n >= 0)
        return make_rect(int32_t(r.x) * n, int32_t(r.y) * n, int32_t(r.width) * n, int32_t(r.height) * n);
    // Held in 32 bits because the negation of -32768 does not fit an int16_t.
    int32_t d = -int32_t(n);
    return make_rect(r.x / d, r.y / d, r.width / d, r.height / d);
}

void KXU_offset_points(KXPoint *points, uint16_t npoints, int16_t dx, int16_t dy)
{
    for (uint16_t i = 0; i < npoints; i++) {
        // Break markers separate the strokes of a point list; shifting one would turn it into an
        // ordinary point and join the strokes.
        if (KXU_isbreak(points[i]))
            continue;
        points[i].x = int16_t(points[i].x + dx);
        points[i].y = int16_t(points[i].y + dy);
    }
}

// Even-odd test: counts the edges that a ray from (x, y) towards greater x crosses, and an odd
// count means inside. No edge is added from the last point back to the first, so a closed outline
// must repeat its first point.
bool KXU_point_in_polygon(KXPoint *points, uint16_t npoints, int16_t x, int16_t y)
{
    if (npoints <= 1)
        return false;
    // The points are taken relative to (x, y); the arithmetic is wide so that far points do not
    // wrap around.
    int crossings = 0;
    for (uint16_t i = 0; i + 1 < npoints; i++) {
        int64_t x1 = int64_t(points[i].x) - x;
        int64_t y1 = int64_t(points[i].y) - y;
        int64_t x2 = int64_t(points[i + 1].x) - x;
        int64_t y2 = int64_t(points[i + 1].y) - y;
        // Only an edge whose ends lie on different sides of the ray's row can cross it. A y of
        // exactly 0 counts with the positive side, so a corner on the ray is not counted for both
        // edges passing through it. This also keeps y2 - y1 from being zero in the division below.
        if ((y1 < 0) == (y2 < 0))
            continue;
        // Both ends to the right settle the matter without division, as does an edge to the left.
        // Otherwise the crossing's x is computed: from (-4,-2) to (4,2) it is -4 + 4 = 0, which is
        // not counted.
        if (x1 > 0 && x2 > 0)
            crossings++;
        else if (x1 <= 0 && x2 < 0)
            continue;
        else if (x1 - (x2 - x1) * y1 / (y2 - y1) > 0)
            crossings++;
    }
    return (crossings & 1) != 0;
}

double KXU_squared_distance_from_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t px, int16_t py)
{
    double dx = double(x2) - x1;
    double dy = double(y2) - y1;
    double qx, qy;
    if (dx == 0.0 && dy == 0.0) {
        qx = x1;
        qy = y1;
    } else {
        // Position of the nearest point along the segment, 0 at the first end and 1 at the second.
        // Values outside that range are tied to an end, so the distance is to the segment and not
        // to the endless line. The equal-ends case above avoids dividing by zero.
        double t = ((double(px) - x1) * dx + (double(py) - y1) * dy) / (dx * dx + dy * dy);
        if (t <= 0.0) {
            qx = x1;
            qy = y1;
        } else if (t >= 1.0) {
            qx = x2;
            qy = y2;
        } else {
            // The nearest point is cut to whole coordinates. For the segment (0,0) to (3,1) and
            // the point (1,1), t is 0.4 and (1.2,0.4) becomes (1,0), giving 1.
            qx = double(int32_t(x1 + dx * t));
            qy = double(int32_t(y1 + dy * t));
        }
    }
    double ex = double(px) - qx;
    double ey = double(py) - qy;
    return ex * ex + ey * ey;
}

bool KXU_point_on_line(const KXPoint *points, uint16_t npoints, int16_t x, int16_t y, uint16_t width)
{
    if (npoints < 2)
        return false;
    // Computed in 32 bits so that any width fits.
    int32_t half = width / 2;
    // Compared with squared distances, so no root is needed. The 16 gives thin lines some reach:
    // width 1 accepts distances below 4, and width 10 has the limit 25 + 16 = 41.
    double limit = double(half * half + 16);
    for (uint16_t i = 0; i + 1 < npoints; i++) {
        if (KXU_squared_distance_from_line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, x, y) <
            limit)
            return true;
    }
    return false;
}

// Fills points with a closed outline of four arcs of ten points plus a repeat of the first. The
// array must be null or come from malloc, since realloc may move it; the caller keeps ownership.
void KXU_roundrect(KXPoint *&points, uint16_t &npoints, const KXRectangle &r, uint16_t radius)
{
    const uint16_t count = 41;
    if (npoints != count || points == nullptr) {
        KXPoint *np = static_cast<KXPoint *>(realloc(points, count * sizeof(KXPoint)));
        if (np == nullptr)
            return; // out of memory: the old outline stays as it was
        points = np;
        npoints = count;
    }
    // The radius is limited to half the span so that opposite arcs do not cross: width 5 with
    // radius 10 gives rx 2.
    int32_t rx = imin(radius, (int32_t(r.width) - 1) / 2);
    int32_t ry = imin(radius, (int32_t(r.height) - 1) / 2);
    if (rx < 0)
        rx = 0;
    if (ry < 0)
        ry = 0;
    // The - 1 puts the outline on the last column inside r, not on the exclusive edge. left and
    // right are the arcs' centre columns, while top and bottom are the outer rows.
    int32_t right = int32_t(r.x) + r.width - 1 - rx;
    int32_t bottom = int32_t(r.y) + r.height - 1;
    int32_t left = int32_t(r.x) + rx;
    int32_t top = r.y;
    KXPoint *p = points;
    // Table entries are fractions of the radius, with 32767 as the whole. The arcs run top right,
    // bottom right, bottom left, top left, reading the table alternately forwards and backwards,
    // so each arc starts at the mirror image of the previous one's last point and a straight side
    // joins them.
    for (int k = 0; k < 10; k++, p++) {
        p->x = int16_t(right + rx * qa_points[k].x / 32767);
        p->y = int16_t(top + ry * qa_points[k].y / 32767);
    }
    for (int k = 9; k >= 0; k--, p++) {
        p->x = int16_t(right + rx * qa_points[k].x / 32767);
        p->y = int16_t(bottom - ry * qa_points[k].y / 32767);
    }
    for (int k = 0; k < 10; k++, p++) {
        p->x = int16_t(left - rx * qa_points[k].x / 32767);
        p->y = int16_t(bottom - ry * qa_points[k].y / 32767);
    }
    for (int k = 9; k >= 0; k--, p++) {
        p->x = int16_t(left - rx * qa_points[k].x / 32767);
        p->y = int16_t(top + ry * qa_points[k].y / 32767);
    }
    *p = points[0];
}

int16_t KXU_snap(int16_t v)
{
    // A grid size of 0 would divide by zero: nothing to snap to.
    if (!KXgrid || KXgridsize == 0)
        return v;
    int32_t g = KXgridsize;
    // Adding half the grid before the division rounds to the nearest line: with a grid of 10, 14
    // becomes 10 and 15 becomes 20.
    return int16_t(g * ((v + g / 2) / g));
}

bool KXU_parsepoint(KXPoint &point, const KXString &text)
{
    const char *sptr = text.getstring();
    uint32_t l = text.getlength();
    bool done1 = false, done2 = false;
    int32_t i1 = KXU_strtol(sptr, l, ',', done1, false, false);
    if (!done1)
        return false;
    // Continues where the first read stopped, because sptr and l move along with it. The point is
    // assigned only after both reads succeed, so a failure leaves the caller's value alone.
    int32_t i2 = KXU_strtol(sptr, l, ',', done2, false, false);
    if (!done2)
        return false;
    point.x = int16_t(i1);
    point.y = int16_t(i2);
    return true;
}

namespace
{

// Adds one point, growing the array when full: capacities run 8, 20, 38 and so on up to 65535, the
// most npoints can count. On failure the existing array and count stay valid.
bool append_point(KXPoint *&points, uint16_t &npoints, uint32_t &capacity, int16_t x, int16_t y)
{
    if (npoints >= capacity) {
        if (npoints == UINT16_MAX)
            return false;
        // Grows by half again, so that a long list is not copied once per point.
        uint32_t grown = std::min<uint32_t>(UINT16_MAX, uint32_t(npoints) + uint32_t(npoints) / 2 + 8);
        KXPoint *np = static_cast<KXPoint *>(realloc(points, grown * sizeof(KXPoint)));
        if (np == nullptr)
            return false;
        points = np;
        capacity = grown;
    }
    points[npoints].x = x;
    points[npoints].y = y;
    npoints++;
    return true;
}

inline bool starts_number(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

} // namespace

// Reads "x,y" pairs into a malloc'd array owned by the caller. False does not mean nothing was
// read: it also reports a bad pair or a blank line, with the points still stored. Empty text gives
// true and no points.
bool KXU_parsepoints(KXPoint *&points, uint16_t &npoints, const KXString &text)
{
    // The array the caller passes is reused; it grows when too small.
    uint32_t capacity = points != nullptr ? npoints : 0;
    npoints = 0;
    const char *start = text.getstring();
    const char *sptr = start;
    uint32_t l = text.getlength();
    if (l == 0)
        return true;
    bool allvalid = true;
    while (l != 0) {
        const char *before = sptr;
        bool done1 = false, done2 = false;
        int32_t i1 = KXU_strtol(sptr, l, ',', done1, false, false);
        int32_t i2 = KXU_strtol(sptr, l, ',', done2, false, false);
        // Skips line ends and other separators up to the next possible number, which leaves sptr
        // just behind any blank line for the test further down.
        while (l != 0 && !starts_number(*sptr)) {
            sptr++;
            l--;
        }
        // A failed read that consumed nothing must still move on, or the list never ends.
        if (sptr == before && l != 0) {
            sptr++;
            l--;
        }
        // A pair with either half unreadable is stored as a break marker, so it splits the line
        // there instead of adding a false point.
        if (!done1 || !done2) {
            i1 = i2 = KX_BREAK_MARKER;
            allvalid = false;
        }
        if (!append_point(points, npoints, capacity, int16_t(i1), int16_t(i2)))
            return false;
        // Two line ends just before the next number, or at the end of the text, mean a blank line,
        // which becomes a break. The length check keeps the look back inside the text.
        if (sptr - start >= 2 && sptr[-1] == '\n' && sptr[-2] == '\n') {
            if (!append_point(points, npoints, capacity, KX_BREAK_MARKER, KX_BREAK_MARKER))
                return false;
            allvalid = false;
        }
    }
    return allvalid;
}

void KXU_unparsepoints(const KXPoint *points, uint16_t npoints, KXExecPoint &ep)
{
    // The longest point, "-32768,-32768", takes 13 characters and its line end one more, so 16 per
    // point suffices; the extra byte is for the terminator.
    char *buffer = ep.getbuffer(uint32_t(npoints) * 16 + 1);
    uint32_t length = 0;
    for (uint16_t i = 0; i < npoints; i++) {
        if (i != 0)
            buffer[length++] = '\n';
        // A break writes nothing between its line ends, giving the blank line that KXU_parsepoints
        // turns back into a break.
        if (!KXU_isbreak(points[i]))
            length += uint32_t(KXU_point_to_text(buffer + length, points[i]));
    }
    ep.setsvalue(KXString(buffer, length));
}

void KXU_get_color(KXExecPoint &ep, const char *name, const KXColor &color)
{
    if (name != nullptr) {
        ep.setsvalue(KXString(name, uint32_t(strlen(name))));
        return;
    }
    // Without a name the colour is written as three numbers, keeping the high byte of each
    // channel: 65535 becomes 255.
    char *buffer = ep.getbuffer(16);
    int length = snprintf(buffer, 16, "%d,%d,%d", color.red >> 8, color.green >> 8, color.blue >> 8);
    ep.setsvalue(KXString(buffer, uint32_t(length)));
}

// Finds the lowest run of set bits: mask 0xF800 gives shift 11 and width 5. Zero has to be
// answered first, since the search for a set bit would not end.
void KXU_getshift(uint32_t mask, uint8_t &shift, uint8_t &width)
{
    if (mask == 0) {
        shift = 32;
        width = 0;
        return;
    }
    uint8_t s = 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        s++;
    }
    uint8_t w = 0;
    while (s + w < 32 && (mask & 1) != 0) {
        mask >>= 1;
        w++;
    }
    shift = s;
    width = w;
}

// Adds from..to to a list sorted in ascending order without overlaps, and keeps it so. The list
// must be null or malloc'd, as it is replaced and freed; when memory runs out it is unchanged.
// Including 4 to 8 in {1-3, 8-9} leaves the single range 1-9.
bool KXU_disjointrangeinclude(KXRange *&ranges, int &count, int32_t from, int32_t to)
{
    // One extra slot covers the worst case, in which the new range touches none of the others.
    KXRange *nranges = static_cast<KXRange *>(malloc(sizeof(KXRange) * size_t(count + 1)));
    if (nranges == nullptr)
        return false;
    int i = 0;
    int j = 0;
    // Ranges that end more than one below from stay as they are.
    while (i < count && int64_t(ranges[i].to) < int64_t(from) - 1)
        nranges[j++] = ranges[i++];
    if (i < count && ranges[i].from < from)
        from = ranges[i].from;
    // Ranges that start at or below to are absorbed; one that starts right after to is not.
    while (i < count && ranges[i].from <= to) {
        if (ranges[i].to > to)
            to = ranges[i].to;
        i++;
    }
    nranges[j].from = from;
    nranges[j].to = to;
    j++;
    while (i < count)
        nranges[j++] = ranges[i++];
    free(ranges);
    ranges = nranges;
    count = j;
    return true;
}

// Binary search over low up to but excluding high, which relies on the ascending order
// KXU_disjointrangeinclude keeps. A count of 0 gives false without reading ranges.
bool KXU_disjointrangecontains(const KXRange *ranges, int count, int32_t v)
{
    int low = 0;
    int high = count;
    while (low < high) {
        int mid = low + (high - low) / 2;
        if (v < ranges[mid].from)
            high = mid;
        else if (v > ranges[mid].to)
            low = mid + 1;
        else
            return true;
    }
    return false;
}
