// The outline builder of strokes: offsets each segment by half the width to both sides, shapes
// corners with round, miter or bevel joins, closes open ends with butt, round or square caps,
// and cuts dashed strokes into one closed polygon per dash. Everything is in path units.
#include <cmath>

#include "path.h"
#include "scanconvert.h"

namespace
{

// Direction of a segment with its cosine and sine worked out once, since joins, caps and offsets
// all need them for the same segment.
struct angle_t {
    double angle;
    double cos;
    double sin;
};

// The caller passes 64-bit differences, so two far-apart 32-bit coordinates do not overflow. The
// angle lies in -pi to pi, and join and bisector correct for the jump between those ends.
angle_t direction(int64_t dx, int64_t dy)
{
    angle_t a;
    a.angle = atan2(double(dy), double(dx));
    a.cos = ::cos(a.angle);
    a.sin = ::sin(a.angle);
    return a;
}

// The opposite direction, with the angle kept within -pi to pi. Sine and cosine are negated
// instead of recomputed, so the offsets of a turned direction are the exact negatives of the
// original's and a start cap lands on the points the sides begin from.
angle_t turned(const angle_t &a)
{
    angle_t t;
    t.angle = a.angle > 0 ? a.angle - M_PI : a.angle + M_PI;
    t.cos = -a.cos;
    t.sin = -a.sin;
    return t;
}

// A value of double precision truncated into the path's coordinates (bounded, NaN as 0).
inline int32_t tr(double v)
{
    // NaN is the one value unequal to itself. It is caught first because both range checks below
    // are false for it, and the cast of NaN to an integer is undefined.
    if (!(v == v))
        return 0;
    if (v > 2e9)
        return 2000000000;
    if (v < -2e9)
        return -2000000000;
    return int32_t(v);
}

typedef buffer_t<int32_t> list_t;

// The greatest outline: 2^24 coordinates (8 million points, 64 MB). A stroke that needs more
// (a dashed path of millions of dashes) draws nothing.
const uint32_t OUTLINE_LIMIT = 1u << 24;

bool put(list_t &l, int64_t x, int64_t y)
{
    // Room for both coordinates is secured before either is written, so a failure never leaves an
    // x without its y.
    if (!l.reserve(2))
        return false;
    l.items[l.count++] = tr(double(x));
    l.items[l.count++] = tr(double(y));
    return true;
}

// Collects the outline of one stroke. The side at +nx, +ny goes straight into output while the
// other side waits in back, to be appended in reverse so that the polygon runs out along one side
// and home along the other. Once ok turns false it stays false, add writes nothing more, and
// handover reports the failure.
struct Stroker {
    KXStrokeStyle *style;
    int32_t h;   // width / 2 in path units
    double half; // width x 0.5
    double step; // the angle between arc points: 512 / width
    list_t output, back, counts;
    // Index into output, in coordinates rather than points, where the polygon being built begins.
    uint32_t polygonstart = 0;
    bool ok = true;

    explicit Stroker(KXStrokeStyle *s) : style(s)
    {
        // h is cut to a whole unit and half is not: width 5 gives h = 2 and half = 2.5. Edge
        // offsets use h, arc points and miter points use half.
        h = s->width / 2;
        half = s->width * 0.5;
        // Arc points end up step x half = 256 units apart: width 1024 gives a step of 0.5 radian
        // on a radius of 512. Width 0 gets a full turn as its step, so the arc loops add no
        // points.
        step = s->width == 0 ? 2 * M_PI : 512.0 / s->width;
        ok = output.init(1024, OUTLINE_LIMIT) && back.init(1024, OUTLINE_LIMIT) &&
             counts.init(256, OUTLINE_LIMIT);
    }

    // The offset to the output side, the direction rotated by +90 degrees and scaled by h.
    // Truncation goes toward zero, so opposite directions give offsets that mirror each other
    // exactly.
    int64_t nx(const angle_t &a) const { return tr(-a.sin * h); }
    int64_t ny(const angle_t &a) const { return tr(a.cos * h); }

    void add(list_t &l, int64_t x, int64_t y)
    {
        if (ok && !put(l, x, y))
            ok = false;
    }

    // Adds the end of a line that arrives at (x, y) in direction a, going from the +n side to the
    // -n side. For the start of a line the caller passes the turned direction, which swaps the
    // sides and leads back to where the output side begins. An unknown cap style fails the whole
    // stroke.
    bool cap(list_t &l, int64_t x, int64_t y, const angle_t &a)
    {
        int64_t ox = nx(a), oy = ny(a);
        switch (style->cap) {
        case 0:
            add(l, x + ox, y + oy);
            add(l, x - ox, y - oy);
            return ok;
        case 2: {
            int64_t fx = tr(h * a.cos), fy = tr(h * a.sin);
            add(l, x + fx + ox, y + fy + oy);
            add(l, x + fx - ox, y + fy - oy);
            return ok;
        }
        case 1:
            add(l, x + ox, y + oy);
            // Sweeps the half circle from +90 to -90 degrees around a, leaving out both ends,
            // which are added exactly. With width 1024 the step is 0.5 and six points fall between
            // them; a step of pi or more adds none.
            for (double t = M_PI / 2 - step; t > -M_PI / 2 && ok; t -= step)
                add(l, x + tr(::cos(a.angle + t) * half), y + tr(::sin(a.angle + t) * half));
            add(l, x - ox, y - oy);
            return ok;
        default:
            ok = false;
            return false;
        }
    }

    // The miter point of one side (sign +1 forward, -1 back).
    void miterpoint(list_t &l, int64_t x, int64_t y, const angle_t &p, const angle_t &n, double sign)
    {
        // Each offset line passes through the corner moved sideways by half; p and n give their
        // directions. Crossing both sides of the line equation with n leaves t alone. Parallel
        // lines have a zero denominator, and t = 0 then yields the offset point itself.
        double ax = x + sign * half * -p.sin, ay = y + sign * half * p.cos;
        double bx = x + sign * half * -n.sin, by = y + sign * half * n.cos;
        // a + t (cos p, sin p) on the line through b along n.
        double denom = p.cos * n.sin - p.sin * n.cos;
        double t = denom == 0 ? 0 : ((bx - ax) * n.sin - (by - ay) * n.cos) / denom;
        add(l, tr(ax + t * p.cos), tr(ay + t * p.sin));
    }

    bool join(int64_t x, int64_t y, const angle_t &p, const angle_t &n)
    {
        // The turn from p to n, brought into 0 to 2 pi. Below pi the angle decreases and output is
        // the outer side of the corner; from pi on, back is the outer side.
        double d = p.angle - n.angle;
        if (d < 0)
            d += 2 * M_PI;
        // Checked before the first add, so an unknown join style fails without leaving half a
        // corner in the lists.
        if (style->join > 2) {
            ok = false;
            return false;
        }
        // Both sides end the old segment here and begin the new one after the switch. What the
        // switch adds lies between those points, so this order must be kept.
        add(output, x + nx(p), y + ny(p));
        add(back, x - nx(p), y - ny(p));
        switch (style->join) {
        // Bevel: the outer side needs nothing, as its two offset points are joined by a straight
        // edge. The inner side is led through the corner point itself.
        case 2:
            if (d >= M_PI)
                add(output, x, y);
            else
                add(back, x, y);
            break;
        case 1: {
            double m = style->miter_limit;
            // alpha is the smallest angle between two segments that still gets a miter. A limit of
            // 2 gives 2 x asin(0.5) = 60 degrees, so turns below 120 degrees are mitered and
            // sharper ones stay beveled. A limit below 1 or NaN would make asin useless, and
            // counts as no limit.
            double alpha = m < 1 || !(m == m) ? 0 : 2 * asin(1 / m);
            if (d > 0 && d < M_PI - alpha) {
                miterpoint(output, x, y, p, n, 1);
                add(back, x, y);
            } else if (d > M_PI && d - M_PI > alpha) {
                miterpoint(back, x, y, p, n, -1);
                add(output, x, y);
            }
            break;
        }
        case 0:
            if (d >= M_PI) {
                // Back is outside, and the arc covers the remaining turn of 2 pi - d, rotating
                // forward from p. A full reversal, d = pi, comes here too and gets a half circle.
                for (int k = 1; k * step < 2 * M_PI - d && ok; k++)
                    add(back, x + tr(half * ::sin(p.angle + k * step)),
                        y + tr(-half * ::cos(p.angle + k * step)));
                add(output, x, y);
            } else {
                // Output is outside, and the arc rotates backward from p by d. With a step of 0.25
                // a right-angle turn gets six points, as 6 x 0.25 = 1.5 is the last multiple below
                // 1.57.
                for (int k = 1; k * step < d && ok; k++)
                    add(output, x + tr(-half * ::sin(p.angle - k * step)),
                        y + tr(half * ::cos(p.angle - k * step)));
                add(back, x, y);
            }
            break;
        }
        add(output, x + nx(n), y + ny(n));
        add(back, x - nx(n), y - ny(n));
        return ok;
    }

    // The light corner used inside flattened curves: one point per side along the average
    // direction, instead of the full set of join points.
    void bisector(int64_t x, int64_t y, const angle_t &p, const angle_t &n)
    {
        double phi = (n.angle + p.angle) / 2;
        // The plain average points the wrong way when the two angles lie on either side of the
        // jump at pi: 170 and -170 degrees average to 0. Being more than a quarter turn from p
        // shows this, and half a turn more gives 180.
        if (fabs(phi - p.angle) > M_PI / 2)
            phi += M_PI;
        angle_t b;
        b.angle = phi;
        b.cos = ::cos(phi);
        b.sin = ::sin(phi);
        add(output, x + nx(b), y + ny(b));
        add(back, x - nx(b), y - ny(b));
    }

    // The back list in reverse order onto the output.
    void appendback()
    {
        // All the room is reserved at once, so the loop can write into output directly without a
        // check per point.
        if (!ok || !output.reserve(back.count)) {
            ok = false;
            return;
        }
        // Steps back a point at a time but copies x before y, so the points are reversed and their
        // coordinates are not.
        for (uint32_t i = back.count; i >= 2; i -= 2) {
            output.items[output.count++] = back.items[i - 2];
            output.items[output.count++] = back.items[i - 1];
        }
        back.count = 0;
    }

    // Closes the polygon begun at polygonstart with its first point again and records it.
    void finishpolygon()
    {
        if (!ok)
            return;
        if (output.count > polygonstart)
            add(output, output.items[polygonstart], output.items[polygonstart + 1]);
        // The recorded length is in points and includes the repeated first point.
        if (ok && !counts.push(int32_t((output.count - polygonstart) / 2)))
            ok = false;
        polygonstart = output.count;
    }

    // Gives the buffers to out and returns 0, or returns 1 and leaves out untouched if any step
    // failed.
    int handover(polygon_t &out)
    {
        if (!ok)
            return 1;
        out.count = counts.count;
        out.counts = counts.take();
        out.points = output.take();
        return 0;
    }
};

} // namespace

int stroke(const uint8_t *commands, const int32_t *points, KXStrokeStyle *style, polygon_t &out,
           const KXRectangle *clip)
{
    // The test for dash_count also keeps dash_stroke from taking a remainder by zero when it steps
    // through the entries.
    if (style->style == 2 && style->dash_count != 0)
        return dash_stroke(commands, points, style, out, clip);
    Stroker s(style);
    if (!s.ok)
        return 1;
    int32_t sx = 0, sy = 0, cx = 0, cy = 0;
    bool segment = false;
    angle_t first{}, previous{};
    const int32_t *p = points;
    // Ends an open subpath: end cap, back side in reverse, then the start cap with the first
    // direction turned around. A subpath without a segment has no direction to cap and draws
    // nothing.
    auto finishopen = [&]() {
        if (!segment)
            return;
        s.cap(s.output, cx, cy, previous);
        s.appendback();
        s.cap(s.output, sx, sy, turned(first));
        s.finishpolygon();
        segment = false;
    };
    auto lineto = [&](int32_t x, int32_t y, bool curve) {
        // A segment without length has no direction, and joining to it would bend the outline
        // toward angle 0.
        if (x == cx && y == cy)
            return;
        angle_t a = direction(int64_t(x) - cx, int64_t(y) - cy);
        // The first segment adds no points: its start is settled later, by a cap if the subpath
        // stays open or by a join if it is closed.
        if (!segment) {
            first = a;
            segment = true;
        } else if (curve)
            s.bisector(cx, cy, previous, a);
        else
            s.join(cx, cy, previous, a);
        previous = a;
        cx = x;
        cy = y;
    };
    // The command list must end with KX_PATH_END; apart from a failure nothing else stops the
    // loop.
    for (const uint8_t *c = commands; s.ok; c++) {
        uint8_t op = *c;
        if (op == KX_PATH_END || op == KX_PATH_MOVE)
            finishopen();
        if (op == KX_PATH_END || !s.ok)
            break;
        switch (op) {
        case KX_PATH_MOVE:
            sx = cx = p[0];
            sy = cy = p[1];
            p += 2;
            segment = false;
            s.back.count = 0;
            s.polygonstart = s.output.count;
            break;
        case KX_PATH_LINE:
            lineto(p[0], p[1], false);
            p += 2;
            break;
        case KX_PATH_CUBIC:
        case KX_PATH_QUAD: {
            int n = op == KX_PATH_CUBIC ? 2 : 1;
            // A copy, because lineto moves cx and cy while the curve is still being flattened.
            int32_t startpt[2] = {cx, cy};
            KXG_flatten(startpt, p, n, [&](int32_t x, int32_t y) { lineto(x, y, true); });
            // A cubic takes three points from the list and a quadratic two, hence 6 or 4
            // coordinates.
            p += 2 * (n + 1);
            break;
        }
        case KX_PATH_CLOSE:
            if (!segment)
                break;
            if (cx != sx || cy != sy) {
                angle_t a = direction(int64_t(sx) - cx, int64_t(sy) - cy);
                s.join(cx, cy, previous, a);
                previous = a;
            }
            // The corner at the start point joins the last segment to the first and takes the
            // place of both caps.
            s.join(sx, sy, previous, first);
            if (s.ok) {
                // Two rings: the forward ring, then the back list reversed.
                uint32_t forward = (s.output.count - s.polygonstart) / 2;
                uint32_t backcount = s.back.count / 2;
                // Each ring repeats its own first point. A square with bevel joins has 8 points on
                // the outer ring and 12 on the inner, recorded as 9 and 13.
                s.add(s.output, s.output.items[s.polygonstart], s.output.items[s.polygonstart + 1]);
                if (s.ok && !s.counts.push(int32_t(forward + 1)))
                    s.ok = false;
                if (s.ok && backcount > 0) {
                    // The last back point becomes the first of the reversed ring. It is saved here
                    // because appendback empties the list.
                    int32_t lx = s.back.items[s.back.count - 2], ly = s.back.items[s.back.count - 1];
                    s.appendback();
                    s.add(s.output, lx, ly);
                    if (s.ok && !s.counts.push(int32_t(backcount + 1)))
                        s.ok = false;
                }
            }
            s.back.count = 0;
            segment = false;
            s.polygonstart = s.output.count;
            break;
        default:
            break;
        }
    }
    return s.handover(out);
}

int dash_stroke(const uint8_t *commands, const int32_t *points, KXStrokeStyle *style, polygon_t &out,
                const KXRectangle *clip)
{
    Stroker s(style);
    if (!s.ok)
        return 1;
    // A pattern whose lengths are all 0 never advances along a segment: stroked solid.
    bool advancing = false;
    int64_t period = 0;
    for (uint16_t i = 0; i < style->dash_count; i++) {
        if (style->dashes[i] > 0)
            advancing = true;
        // Dash lengths are scaled by 256 into path units, and a negative length counts as 0.
        // Entries 4 and 2 give 1536, doubled below to 3072.
        period += int64_t(style->dashes[i] < 0 ? 0 : style->dashes[i]) * 256;
    }
    // Two periods bring the pattern back to the same entry and the same drawn state, whatever
    // the number of entries.
    period *= 2;
    // The clip in path units, widened by the farthest a dash's outline reaches from its line
    // (caps, joins up to the miter limit) and a pixel of anti-aliasing.
    double reach = double(style->width) * std::max(2.0, style->miter_limit) + 512;
    double bx0 = -1e300, by0 = -1e300, bx1 = 1e300, by1 = 1e300;
    if (clip != nullptr) {
        bx0 = double(clip->x) * 256 - reach;
        by0 = double(clip->y) * 256 - reach;
        bx1 = (double(clip->x) + clip->width) * 256 + reach;
        by1 = (double(clip->y) + clip->height) * 256 + reach;
    }
    if (!advancing) {
        // The style is switched for this call so that stroke does not send it back here, and
        // restored afterward.
        uint16_t kind = style->style;
        style->style = 1;
        int result = stroke(commands, points, style, out);
        style->style = kind;
        return result;
    }
    int32_t sx = 0, sy = 0, cx = 0, cy = 0;
    bool segment = false, closed = false;
    angle_t first{}, previous{};
    // This state makes the first step of dash_line load entry 0 and begin a dash exactly at the
    // subpath's start.
    int32_t index = -1;
    int64_t left = 0;
    bool drawn = false;
    const int32_t *p = points;

    auto enddash = [&](int64_t x, int64_t y, const angle_t &a) {
        s.cap(s.output, x, y, a);
        s.appendback();
        s.finishpolygon();
    };
    // Walks the dash pattern along the segment from (x1, y1) to (x2, y2).
    auto dash_line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, const angle_t &a) {
        double dx = double(x2) - x1, dy = double(y2) - y1;
        int64_t length = int64_t(sqrt(dx * dx + dy * dy));
        int64_t walked = 0;
        // The distances along the segment where it is inside the widened clip: [seen0, seen1].
        double t0 = 0, t1 = 1;
        // Narrows t0 to t1 to the part between lo and hi on one axis. A segment parallel to that
        // axis's limits is either untouched or, when outside them, ruled out by t1 = -1.
        auto cut = [&](double p, double d, double lo, double hi) {
            if (d == 0) {
                if (p < lo || p > hi)
                    t1 = -1;
                return;
            }
            double ta = (lo - p) / d, tb = (hi - p) / d;
            if (ta > tb)
                std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        };
        cut(x1, dx, bx0, bx1);
        cut(y1, dy, by0, by1);
        const double total = double(length);
        // An unseen segment puts both marks at its end, so the whole of it counts as lying before
        // the visible part.
        const double seen0 = t1 < t0 ? total : t0 * total, seen1 = t1 < t0 ? total : t1 * total;
        while (length > 0 && s.ok) {
            // In a gap, whole double periods that lie before or after what the clip shows are
            // stepped over: the pattern's state is the same at their end.
            if (!drawn && period > 0) {
                double here = double(walked), gapend = here + double(left);
                int64_t skip = 0;
                if (gapend < seen0)
                    skip = int64_t((seen0 - gapend) / double(period)) * period;
                else if (here > seen1)
                    skip = int64_t(double(length - left) / double(period)) * period;
                // The skip may not pass the last change of entry on this segment. With a period of
                // 3072, a gap ending at 512 and visibility from 10000, three periods are skipped
                // and the gap then ends at 9728.
                skip = std::min(skip, (length - left) / period * period);
                if (skip > 0) {
                    walked += skip;
                    length -= skip;
                }
            }
            // The entry reaches the end of the segment or beyond, and its rest carries over to the
            // next one. Entries 4 and 2 on 2560 units change at 0, 1024 and 1536, and the second
            // dash is still open at the end with left = 0.
            if (left >= length) {
                left -= length;
                break;
            }
            walked += left;
            length -= left;
            // The entry ends at distance walked from (x1, y1).
            index = (index + 1) % style->dash_count;
            left = int64_t(style->dashes[index] < 0 ? 0 : style->dashes[index]) * 256;
            bool wasdrawn = drawn;
            drawn = !drawn;
            int64_t qx = int64_t(x1) + tr(walked * a.cos), qy = int64_t(y1) + tr(walked * a.sin);
            if (wasdrawn)
                enddash(qx, qy, a);
            else
                s.cap(s.output, qx, qy, turned(a));
        }
    };
    auto lineto = [&](int32_t x, int32_t y, bool curve) {
        if (x == cx && y == cy)
            return;
        angle_t a = direction(int64_t(x) - cx, int64_t(y) - cy);
        if (!segment) {
            first = a;
            // A dash that is open at the corner bends around it; in a gap the corner leaves no
            // points. The join must come before dash_line, which may end the dash.
            segment = true;
        } else if (drawn) {
            if (curve)
                s.bisector(cx, cy, previous, a);
            else
                s.join(cx, cy, previous, a);
        }
        dash_line(cx, cy, x, y, a);
        previous = a;
        cx = x;
        cy = y;
    };
    // The pattern starts afresh with each subpath.
    auto reset = [&]() {
        index = -1;
        left = 0;
        drawn = false;
        segment = false;
        closed = false;
        s.back.count = 0;
        s.polygonstart = s.output.count;
    };
    for (const uint8_t *c = commands; s.ok; c++) {
        uint8_t op = *c;
        // A dash still open when the subpath ends is capped at the last point reached.
        if ((op == KX_PATH_END || op == KX_PATH_MOVE) && drawn && segment && !closed)
            enddash(cx, cy, previous);
        if (op == KX_PATH_END || !s.ok)
            break;
        switch (op) {
        case KX_PATH_MOVE:
            sx = cx = p[0];
            sy = cy = p[1];
            p += 2;
            reset();
            break;
        case KX_PATH_LINE:
            lineto(p[0], p[1], false);
            p += 2;
            break;
        case KX_PATH_CUBIC:
        case KX_PATH_QUAD: {
            int n = op == KX_PATH_CUBIC ? 2 : 1;
            int32_t startpt[2] = {cx, cy};
            KXG_flatten(startpt, p, n, [&](int32_t x, int32_t y) { lineto(x, y, true); });
            p += 2 * (n + 1);
            break;
        }
        case KX_PATH_CLOSE:
            if (!segment || closed)
                break;
            if (cx != sx || cy != sy)
                lineto(sx, sy, false);
            // A dash running into the start point is carried around that corner and capped there,
            // facing along the first segment.
            if (drawn) {
                s.join(sx, sy, previous, first);
                enddash(sx, sy, first);
                drawn = false;
            }
            closed = true;
            break;
        default:
            break;
        }
    }
    return s.handover(out);
}
