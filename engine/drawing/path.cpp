// Vector paths: the path block, reference counting, the shape constructors with their caches,
// and the stroke and fill entry points.
#include "path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "scanconvert.h"

namespace
{

// Writes commands and points into a path.
struct Writer {
    // Both cursors only move forward and nothing checks them against the block, so a constructor
    // must allocate room for every command and point it writes.
    uint8_t *c;
    int32_t *p;
    explicit Writer(KXPath *path) : c(path->getcommands()), p(path->getpoints()) {}
    void move(int32_t x, int32_t y) { op(KX_PATH_MOVE, x, y); }
    void line(int32_t x, int32_t y) { op(KX_PATH_LINE, x, y); }
    void cubic(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
    {
        *c++ = KX_PATH_CUBIC;
        pt(x1, y1);
        pt(x2, y2);
        pt(x3, y3);
    }
    void close() { *c++ = KX_PATH_CLOSE; }
    void end() { *c++ = KX_PATH_END; }
    void op(uint8_t code, int32_t x, int32_t y)
    {
        *c++ = code;
        // pt shifts by 7 bits to turn half pixels into the path's 1/256 pixel: x = 10 with adjust
        // arrives as 21 and is stored as 2688, which is 10.5 x 256. The shift is done unsigned so
        // that negative coordinates are handled as well.
        pt(x, y);
    }
    // Coordinates are given in half pixels.
    void pt(int32_t x, int32_t y)
    {
        *p++ = int32_t(uint32_t(x) << 7);
        *p++ = int32_t(uint32_t(y) << 7);
    }
};

// The cache of one shape kind: its block is rewritten while nobody else holds it.
KXPath *cached(KXPath *&cache, uint32_t commands, uint32_t points)
{
    // The cache holds one reference itself, so a count above 1 means a caller still uses the
    // block. The cache then gives up its share and starts a new block; the old one lives on until
    // its last holder releases it.
    if (cache != nullptr && cache->getreferences() > 1) {
        cache->release();
        cache = nullptr;
    }
    if (cache == nullptr) {
        // The sizes count only when a block is made, not when it is reused, so each cache must be
        // used with one fixed pair of sizes.
        cache = KXPath::allocate(commands, points);
        if (cache == nullptr)
            return nullptr;
    }
    // The caller gets its own reference and must release it. The block still holds the previous
    // shape, so the caller has to write it anew from the first command to the end command.
    return cache->retain();
}

// The caches, freed at exit.
KXPath *s_line_cache, *s_rectangle_cache, *s_round_rectangle_cache, *s_arc_cache, *s_segment_cache,
    *s_empty_cache;

// Drops only the caches' own references; a path that someone else still holds stays valid until
// that holder releases it.
struct CacheRelease {
    ~CacheRelease()
    {
        for (KXPath **p : {&s_line_cache, &s_rectangle_cache, &s_round_rectangle_cache, &s_arc_cache,
                           &s_segment_cache, &s_empty_cache}) {
            if (*p != nullptr)
                (*p)->release();
            *p = nullptr;
        }
    }
} s_cache_release;

const int32_t HANDLE = 36195; // 4/3 (sqrt(2) - 1) in 16-bit fixed point, rounded up

// Arc segments: cut at every multiple of 90 degrees. segment adds the line to the centre.
KXPath *arcpath(KXPath *&cache, uint32_t ncommands, uint32_t npoints, const KXRectangle &r, uint16_t start,
                uint16_t extent, bool adjust, bool segment)
{
    // Past this test both sides are at least 1, so the radii below cannot go negative even with
    // adjust.
    if (r.width == 0 || r.height == 0 || extent == 0)
        return KXPath::create_empty();
    int32_t a = adjust ? 1 : 0;
    int32_t remaining = extent > 360 ? 360 : extent;
    int32_t alpha = start % 360;
    // In half pixels the centre is 2x + width and the radius is simply the width. For x = 10,
    // width = 20 the centre is 40 (pixel 20) and the radius 20 (10 pixels); adjust makes it 19, so
    // the arc runs from 10.5 to 29.5, the same inset as in create_rectangle.
    double cx = 2.0 * r.x + r.width, cy = 2.0 * r.y + r.height;
    double rx = double(int32_t(r.width) - a), ry = double(int32_t(r.height) - a);
    KXPath *path = cached(cache, ncommands, npoints);
    if (path == nullptr)
        return nullptr;
    Writer w(path);
    const double rad = M_PI / 180.0;
    // The sine is subtracted because y grows downwards, which makes growing angles run
    // counter-clockwise on screen.
    auto P = [&](double theta, double &x, double &y) {
        x = cx + rx * cos(theta);
        y = cy - ry * sin(theta);
    };
    bool first = true;
    bool full = remaining == 360;
    while (remaining > 0) {
        // The piece ends at the next multiple of 90 or where the extent runs out. Start 30 with
        // extent 100 gives 60 degrees (30 to 90), then 40 (90 to 130).
        int32_t d = 90 - alpha % 90;
        if (d > remaining)
            d = remaining;
        double hx, hy;
        // A quarter uses the fixed-point constant, for instance radius 19 gives 19 x 36195 / 65536
        // = 10. Other pieces use the general handle length 4/3 tan(d/4); d x pi / 720 is a quarter
        // of the angle in radians.
        if (d == 90) {
            hx = double(int64_t(rx) * HANDLE / 65536);
            hy = double(int64_t(ry) * HANDLE / 65536);
        } else {
            double k = 4.0 / 3.0 * tan(d * M_PI / 720.0);
            hx = trunc(rx * k);
            hy = trunc(ry * k);
        }
        double t0 = alpha * rad, t1 = (alpha + d) * rad;
        double x0, y0, x1, y1;
        P(t0, x0, y0);
        P(t1, x1, y1);
        if (first) {
            w.move(int32_t(trunc(x0)), int32_t(trunc(y0)));
            first = false;
        }
        // The control points lie on the tangents, forwards from the start point and backwards from
        // the end point, so neighbouring pieces join smoothly.
        w.cubic(int32_t(trunc(x0 - hx * sin(t0))), int32_t(trunc(y0 - hy * cos(t0))),
                int32_t(trunc(x1 + hx * sin(t1))), int32_t(trunc(y1 + hy * cos(t1))), int32_t(trunc(x1)),
                int32_t(trunc(y1)));
        alpha += d;
        remaining -= d;
    }
    // A segment is closed through the centre even at 360 degrees. A plain arc is closed only when
    // it is a full turn; otherwise it stays open, with two ends.
    if (segment) {
        w.line(int32_t(cx), int32_t(cy));
        w.close();
    } else if (full)
        w.close();
    w.end();
    return path;
}

} // namespace

// Header, commands and points share one block, so a single free releases them all. The new path is
// already valid, and empty, because its first command is the end command.
KXPath *KXPath::allocate(uint32_t ncommands, uint32_t npoints)
{
    size_t header = (sizeof(KXPath) + 7) & ~size_t(7);
    // Rounds to a multiple of 4 that is always larger than ncommands: 5 gives 8 and 8 gives 12.
    // That leaves room for the end command and keeps the points aligned.
    size_t commandbytes = (size_t(ncommands) & ~size_t(3)) + 4;
    size_t size = header + commandbytes + size_t(npoints) * 8;
    void *block = malloc(size);
    if (block == nullptr)
        return nullptr;
    KXPath *path = new (block) KXPath;
    path->references = 1;
    path->commands = static_cast<uint8_t *>(block) + header;
    path->points = reinterpret_cast<int32_t *>(path->commands + commandbytes);
    path->commands[0] = KX_PATH_END;
    return path;
}

KXPath *KXPath::retain()
{
    // The count is a plain integer, so the holders of a path, the caches included, must not change
    // it from several threads at once.
    references++;
    return this;
}

void KXPath::release()
{
    if (--references == 0) {
        // The object was built with placement new in a malloc block, so it is destroyed by hand
        // and then freed; delete would not match.
        this->~KXPath();
        free(this);
    }
}

void KXPath::get_lengths(uint32_t &ncommands, uint32_t &npoints) const
{
    ncommands = 0;
    npoints = 0;
    // The walk stops only at the end command, so a path must be terminated before it is measured.
    // A rectangle yields 6 commands and 4 points.
    for (const uint8_t *c = commands;; c++) {
        ncommands++;
        switch (*c) {
        case KX_PATH_MOVE:
        case KX_PATH_LINE:
            npoints += 1;
            break;
        case KX_PATH_CUBIC:
            npoints += 3;
            break;
        case KX_PATH_QUAD:
            npoints += 2;
            break;
        default:
            break;
        }
        if (*c == KX_PATH_END)
            return;
    }
}

KXPath *KXPath::copy_scaled(int32_t factor) const
{
    uint32_t nc, np;
    get_lengths(nc, np);
    KXPath *copy = allocate(nc, np);
    if (copy == nullptr)
        return nullptr;
    memcpy(copy->commands, commands, nc);
    // Each point is two integers. The product is formed in 64 bits but stored in 32, so the scaled
    // coordinates must fit that range.
    for (uint32_t i = 0; i < np * 2; i++)
        copy->points[i] = int32_t(int64_t(points[i]) * factor);
    return copy;
}

KXPath *KXPath::create_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool adjust)
{
    KXPath *path = cached(s_line_cache, 2, 2);
    if (path == nullptr)
        return nullptr;
    int32_t a = adjust ? 1 : 0;
    Writer w(path);
    w.move(2 * x1 + a, 2 * y1 + a);
    w.line(2 * x2 + a, 2 * y2 + a);
    w.end();
    return path;
}

KXPath *KXPath::create_polyline(KXPoint *pts, uint16_t count, bool adjust)
{
    if (count == 0 || pts == nullptr)
        return create_empty();
    KXPath *path = allocate(count, count);
    if (path == nullptr)
        return nullptr;
    int32_t a = adjust ? 1 : 0;
    Writer w(path);
    w.move(2 * pts[0].x + a, 2 * pts[0].y + a);
    for (uint16_t i = 1; i < count; i++)
        w.line(2 * pts[i].x + a, 2 * pts[i].y + a);
    w.end();
    return path;
}

KXPath *KXPath::create_polypolyline(KXSegment *segments, uint16_t count, bool adjust)
{
    // A count of 0 needs no special case, since the block still has room for the end command.
    KXPath *path = allocate(2 * uint32_t(count), 2 * uint32_t(count));
    if (path == nullptr)
        return nullptr;
    int32_t a = adjust ? 1 : 0;
    Writer w(path);
    for (uint16_t i = 0; i < count; i++) {
        w.move(2 * segments[i].x1 + a, 2 * segments[i].y1 + a);
        w.line(2 * segments[i].x2 + a, 2 * segments[i].y2 + a);
    }
    w.end();
    return path;
}

KXPath *KXPath::create_polygon(KXPoint *pts, uint16_t count, bool adjust)
{
    if (count == 0 || pts == nullptr)
        return create_empty();
    KXPath *path = allocate(uint32_t(count) + 1, count);
    if (path == nullptr)
        return nullptr;
    int32_t a = adjust ? 1 : 0;
    Writer w(path);
    w.move(2 * pts[0].x + a, 2 * pts[0].y + a);
    for (uint16_t i = 1; i < count; i++)
        w.line(2 * pts[i].x + a, 2 * pts[i].y + a);
    w.close();
    w.end();
    return path;
}

KXPath *KXPath::create_polypolygon(KXPoint *pts, uint16_t count, bool adjust)
{
    if (count == 0 || pts == nullptr)
        return create_empty();
    KXPath *path = allocate(uint32_t(count) + 1, count);
    if (path == nullptr)
        return nullptr;
    int32_t a = adjust ? 1 : 0;
    Writer w(path);
    bool move = true;
    for (uint16_t i = 0; i < count; i++) {
        // A break writes nothing and makes the next real point a move, so several breaks in a row
        // act as one. Each point yields at most one command, which keeps the output within the
        // allocation.
        if (KXU_isbreak(pts[i])) {
            move = true;
            continue;
        }
        w.op(move ? KX_PATH_MOVE : KX_PATH_LINE, 2 * pts[i].x + a, 2 * pts[i].y + a);
        move = false;
    }
    w.close();
    w.end();
    return path;
}

KXPath *KXPath::create_rectangle(const KXRectangle &r, bool adjust)
{
    if (r.width == 0 || r.height == 0)
        return create_empty();
    KXPath *path = cached(s_rectangle_cache, 5, 4);
    if (path == nullptr)
        return nullptr;
    int32_t a = adjust ? 1 : 0;
    // With adjust every side moves half a pixel inwards. For x = 5, width = 1, L and R both become
    // 11, a line down the pixel's centre.
    int32_t L = 2 * r.x + a, T = 2 * r.y + a, R = 2 * (r.x + r.width) - a, B = 2 * (r.y + r.height) - a;
    Writer w(path);
    w.move(L, T);
    w.line(R, T);
    w.line(R, B);
    w.line(L, B);
    w.close();
    w.end();
    return path;
}

KXPath *KXPath::create_rounded_rectangle(const KXRectangle &r, uint16_t radius, bool adjust)
{
    if (r.width == 0 || r.height == 0)
        return create_empty();
    if (radius == 0)
        return create_rectangle(r, adjust);
    int32_t a = adjust ? 1 : 0;
    // The radius is taken as half pixels, so 10 rounds a corner by 5 pixels. The limit is half the
    // side: width 20 with adjust caps 30 at 19, where the two corners just meet.
    int32_t cx = radius < int32_t(r.width) - a ? radius : int32_t(r.width) - a;
    int32_t cy = radius < int32_t(r.height) - a ? radius : int32_t(r.height) - a;
    int32_t hx = int32_t(int64_t(cx) * HANDLE / 65536), hy = int32_t(int64_t(cy) * HANDLE / 65536);
    // Corners of at most one half pixel have handles that truncate to 0, so a plain rectangle is
    // built instead.
    if (hx == 0 && hy == 0)
        return create_rectangle(r, adjust);
    KXPath *path = cached(s_round_rectangle_cache, 9, 16);
    if (path == nullptr)
        return nullptr;
    int32_t L = 2 * r.x + a, T = 2 * r.y + a, R = 2 * (r.x + r.width) - a, B = 2 * (r.y + r.height) - a;
    Writer w(path);
    // Starts at the right end of the top edge and runs clockwise; the close command draws the top
    // edge.
    w.move(R - cx, T);
    w.cubic(R - cx + hx, T, R, T + cy - hy, R, T + cy);
    w.line(R, B - cy);
    w.cubic(R, B - cy + hy, R - cx + hx, B, R - cx, B);
    w.line(L + cx, B);
    w.cubic(L + cx - hx, B, L, B - cy + hy, L, B - cy);
    w.line(L, T + cy);
    w.cubic(L, T + cy - hy, L + cx - hx, T, L + cx, T);
    w.close();
    w.end();
    return path;
}

KXPath *KXPath::create_arc(const KXRectangle &r, uint16_t start, uint16_t extent, bool adjust)
{
    // The worst case is a full turn from an angle such as 30, cut into 60, 90, 90, 90 and 30
    // degrees: a move, five cubics and a close make 7 commands and 16 points.
    return arcpath(s_arc_cache, 7, 16, r, start, extent, adjust, false);
}

KXPath *KXPath::create_segment(const KXRectangle &r, uint16_t start, uint16_t extent, bool adjust)
{
    // One command and one point more than an arc, for the line to the centre.
    return arcpath(s_segment_cache, 8, 17, r, start, extent, adjust, true);
}

KXPath *KXPath::create_empty()
{
    // Unlike the other caches, this block is shared by all holders at once, so nobody may write
    // into it.
    if (s_empty_cache == nullptr) {
        s_empty_cache = allocate(1, 0);
        if (s_empty_cache == nullptr)
            return nullptr;
    }
    return s_empty_cache->retain();
}

void KXPath::stroke(KXCombiner *combiner, const KXRectangle &clip, KXStrokeStyle *style)
{
    // Widths are whole pixels up to 255 (the 16-bit field holds width x 256); a wider one is
    // drawn 255 pixels wide.
    uint16_t width = style->width;
    // The caller's style is changed in place for the call and restored afterwards, because it
    // keeps its width in pixels. Without the limit, 256 x 256 would wrap to 0 in 16 bits.
    style->width = uint16_t((width > 255 ? 255 : width) * 256);
    stroke(commands, points, combiner, clip, style);
    style->width = width;
}

void KXPath::fill(KXCombiner *combiner, const KXRectangle &clip, bool evenodd)
{
    fill(commands, points, combiner, clip, evenodd);
}

void KXPath::stroke(const uint8_t *commands, const int32_t *points, KXCombiner *combiner,
                    const KXRectangle &clip, KXStrokeStyle *style)
{
    polygon_t polygons;
    if (::stroke(commands, points, style, polygons, &clip) != 0)
        return;
    // Even-odd is off because a stroke's outline can overlap itself, and an even-odd count would
    // leave holes there.
    antialias(combiner, clip, polygons, false);
    polygons.release();
}

void KXPath::fill(const uint8_t *commands, const int32_t *points, KXCombiner *combiner,
                  const KXRectangle &clip, bool evenodd)
{
    polygon_t polygons;
    // The clip plays no part in building the polygons here; it is applied when they are
    // rasterised.
    if (::fill(commands, points, polygons) != 0)
        return;
    antialias(combiner, clip, polygons, evenodd);
    polygons.release();
}
