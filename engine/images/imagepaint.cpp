// The paint tools: pencil, brush, eraser and spray strokes, the bucket's flood fill, the curve,
// and the line, rectangle, rounded rectangle, oval, regular polygon and polygon shapes, painted
// into the opened form of an image with the pen and brush colours, the line size and the other
// paint settings. Painted pixels become opaque, erased ones transparent; the edited picture is
// compressed again before it is saved, copied or closed. Each paint action keeps the picture of
// its press for undo.
#include "image.h"

#include "dispatch.h"
#include "globalsettings.h"
#include "keywords.h"
#include "magnify.h"
#include "messagenames.h"
#include "patterns.h"
#include "pixmap.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "undolist.h"

#include <algorithm>
#include <cmath>

void (*KXI_paintsettings)(KXPaintSettings &settings) = nullptr;
KXImage *KXeditingimage = nullptr;

namespace
{

// How lines and outlines are stroked: the pen's width, its shape (a square, or with round ends
// a disc, centred on the path as the drawing layer centres wide strokes), and the dash list
// (lengths in pixels along the path, on and off by turns; empty: solid), whose phase runs on
// from one segment of a polyline to the next.
struct Pen {
    int32_t size = 1;
    bool round = false;
    std::vector<int16_t> dashes;
    uint32_t travelled = 0;

    bool on()
    {
        const uint32_t k = travelled++;
        int32_t total = 0;
        for (int16_t d : dashes)
            total += std::max<int16_t>(d, 0);
        if (total <= 0)
            return true;
        int32_t m = int32_t(k % uint32_t(total));
        for (size_t i = 0; i < dashes.size(); i++) {
            m -= std::max<int16_t>(dashes[i], 0);
            if (m < 0)
                return i % 2 == 0;
        }
        return true;
    }
};

// The pen of the paint settings: the line size (a line size of 0 still draws one pixel wide),
// round ends and dashes.
Pen strokepen(const KXPaintSettings &s)
{
    Pen pen;
    pen.size = s.linesize == 0 ? 1 : s.linesize;
    pen.round = s.roundends;
    pen.dashes = s.dashes;
    return pen;
}

// One paint action at a time: its tool, whether it erases, its points and, for the shapes, the
// picture as it was at the press (each move paints the shape anew over it).
struct PaintAction {
    Tool tool = T_UNDEFINED;
    bool erasing = false;
    std::vector<KXPoint> points; // window coordinates
    KXPoint press{0, 0};         // the press, snapped to the grid for the rubber bands
    KXPixels snapshot;
    KXPaintSettings settings;
    Pen curvepen; // the curve's segments, drawn as the mouse moves
};
PaintAction action;

// The picture as it was before the last paint action, for undo (kind 8), and its image.
struct PaintUndo {
    KXImage *image = nullptr;
    KXPixels pixels;
};
PaintUndo paintundo;

// The kind of undo record of a paint edit.
const uint8_t UT_PAINT = 8;

// The most points a curve or polygon collects (the screen's limit less one).
const size_t MAX_POINTS = 32766;

KXPaintSettings currentsettings()
{
    KXPaintSettings s;
    if (KXI_paintsettings != nullptr)
        KXI_paintsettings(s);
    // The patterns set by the pen and brush pattern properties.
    if (KXpenpm != nullptr)
        s.penpattern = KXG_pixmap_surface(KXpenpm);
    if (KXbrushpm != nullptr)
        s.brushpattern = KXG_pixmap_surface(KXbrushpm);
    return s;
}

// What a paint step paints with: a colour, or a pattern's pixels tiled from the picture's
// top-left.
struct Ink {
    uint32_t colour = 0;
    const KXSurface *pattern = nullptr;

    uint32_t at(int32_t x, int32_t y) const
    {
        if (pattern == nullptr || pattern->width == 0 || pattern->height == 0)
            return colour;
        return pattern->row(uint32_t(y) % pattern->height)[uint32_t(x) % pattern->width];
    }
};

// The pen: its pattern when one is set, else its colour. With the option key lines and outlines
// take the brush's set-up instead.
Ink penink(const KXPaintSettings &s)
{
    if ((KXmodifierstate & 4) != 0)
        return Ink{s.brush, s.brushpattern};
    return Ink{s.pen, s.penpattern};
}

// The brush, which fills: its pattern when one is set, else its colour.
Ink brushink(const KXPaintSettings &s)
{
    return Ink{s.brush, s.brushpattern};
}

// Writes one pixel: the ink made opaque, or, erasing, a transparent 0.
void plot(KXPixels &p, int32_t x, int32_t y, const Ink &ink, bool erase)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return;
    size_t i = size_t(y) * p.width + size_t(x);
    if (erase) {
        if (p.mask.empty())
            p.mask.assign(p.pixels.size(), 1);
        p.pixels[i] = 0;
        p.mask[i] = 0;
        if (!p.alpha.empty())
            p.alpha[i] = 0;
        return;
    }
    p.pixels[i] = ink.at(x, y) & 0x00FFFFFF;
    if (!p.mask.empty())
        p.mask[i] = 1;
    if (!p.alpha.empty())
        p.alpha[i] = 255;
}

// The pen laid at one point of a path: a square of size pixels, or a disc of that diameter,
// centred on the point.
void penpoint(KXPixels &p, int32_t x, int32_t y, const Pen &pen, const Ink &ink, bool erase)
{
    const int32_t size = pen.size;
    if (size <= 1) {
        plot(p, x, y, ink, erase);
        return;
    }
    const int32_t lo = -(size / 2);
    const double centre = lo + size / 2.0, radius2 = (size / 2.0) * (size / 2.0);
    for (int32_t j = lo; j < lo + size; j++)
        for (int32_t i = lo; i < lo + size; i++) {
            if (pen.round) {
                const double u = i + 0.5 - centre, v = j + 0.5 - centre;
                if (u * u + v * v > radius2)
                    continue;
            }
            plot(p, x + i, y + j, ink, erase);
        }
}

// Calls f at every point of the line from (x0, y0) to (x1, y1), both ends included.
template <typename F> void eachpoint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, F f)
{
    int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        f(x0, y0);
        if (x0 == x1 && y0 == y1)
            return;
        int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// A line stroked with the pen, its dashes going on from where the pen's last line left them.
void penline(KXPixels &p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Pen &pen, const Ink &ink,
             bool erase)
{
    eachpoint(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (pen.on())
            penpoint(p, x, y, pen, ink, erase);
    });
}

// A one-pixel solid line (the pencil's).
void pixelline(KXPixels &p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Ink &ink, bool erase)
{
    Pen pen;
    penline(p, x0, y0, x1, y1, pen, ink, erase);
}

// The shape a stroke tool stamps.
const KXBrushShape &shapeof(Tool tool)
{
    return tool == T_ERASER ? KXImage::eraser : tool == T_SPRAY ? KXImage::spray : KXImage::brush;
}

// Stamps the tool's shape with its hot spot at (x, y): the eraser, and any tool while erasing,
// makes the covered pixels transparent; the brush and the spray paint them with the brush.
void stamp(KXPixels &p, Tool tool, int32_t x, int32_t y, const Ink &ink, bool erase)
{
    const KXBrushShape &shape = shapeof(tool);
    erase = erase || tool == T_ERASER;
    const int32_t left = x - shape.hotx + 1, top = y - shape.hoty + 1;
    for (int32_t j = 0; j < shape.height; j++) {
        const uint8_t *row = shape.bits.data() + size_t(j) * shape.bytesperrow;
        for (int32_t i = 0; i < shape.width; i++)
            if (row[i >> 3] & (0x80 >> (i & 7)))
                plot(p, left + i, top + j, ink, erase);
    }
}

// What a stroke over the box changed: for the stamping tools the box grown by the shape about
// its hot spot; the pencil's line stays in its box.
KXRectangle strokebox(Tool tool, const KXRectangle &box)
{
    if (tool != T_BRUSH && tool != T_ERASER && tool != T_SPRAY)
        return box;
    const KXBrushShape &shape = shapeof(tool);
    const int32_t x = box.x - shape.hotx + 1, y = box.y - shape.hoty + 1;
    const int32_t w = box.width + shape.width, h = box.height + shape.height;
    auto clamp16 = [](int32_t v) { return int16_t(std::max(-32768, std::min(32767, v))); };
    return KXRectangle{clamp16(x), clamp16(y), uint16_t(std::min(65535, w)), uint16_t(std::min(65535, h))};
}

// The brush's and the eraser's walk from (x0, y0) to (x1, y1): from the left end, down from the
// box's top when that end is also the top one, else up from its bottom row; dx + 1 stamps for a
// shallow line, dy + 1 for a steep one.
template <typename F> void brushwalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, F f)
{
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
    const int32_t dx = x1 - x0, dy = bottom - top;
    const int32_t ystep = y0 == top ? 1 : -1;
    int32_t x = x0, y = ystep > 0 ? top : bottom;
    if (dx < dy) {
        int32_t error = 2 * dx - dy;
        for (int32_t n = 0; n <= dy; n++) {
            f(x, y);
            y += ystep;
            if (error > 0) {
                x++;
                error += 2 * dx - 2 * dy;
            } else {
                error += 2 * dx;
            }
        }
    } else {
        int32_t error = 2 * dy - dx;
        for (int32_t n = 0; n <= dx; n++) {
            f(x, y);
            x++;
            if (error <= 0) {
                error += 2 * dy;
            } else {
                y += ystep;
                error += 2 * dy - 2 * dx;
            }
        }
    }
}

// The box spanning two points, both included.
KXRectangle spanning(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int32_t l = std::min(x0, x1), t = std::min(y0, y1);
    return KXRectangle{int16_t(l), int16_t(t), uint16_t(std::abs(x1 - x0) + 1),
                       uint16_t(std::abs(y1 - y0) + 1)};
}

void paintrect(KXPixels &p, const KXRectangle &r, const KXPaintSettings &s, bool erase)
{
    if (s.filled)
        for (int32_t y = r.y; y < r.y + r.height; y++)
            for (int32_t x = r.x; x < r.x + r.width; x++)
                plot(p, x, y, brushink(s), erase);
    // A line size of 0 draws no outline. The outline runs round the box's edge pixels, the pen
    // centred on them.
    if (s.linesize == 0 || r.width == 0 || r.height == 0)
        return;
    Pen pen = strokepen(s);
    const int32_t l = r.x, t = r.y, rr = r.x + r.width - 1, b = r.y + r.height - 1;
    penline(p, l, t, rr, t, pen, penink(s), erase);
    penline(p, rr, t, rr, b, pen, penink(s), erase);
    penline(p, rr, b, l, b, pen, penink(s), erase);
    penline(p, l, b, l, t, pen, penink(s), erase);
}

void paintoval(KXPixels &p, const KXRectangle &r, const KXPaintSettings &s, bool erase)
{
    const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
    auto inside = [&](int32_t x, int32_t y, double inset) {
        double a = r.width / 2.0 - inset, b = r.height / 2.0 - inset;
        if (a <= 0 || b <= 0)
            return false;
        double u = (x + 0.5 - cx) / a, v = (y + 0.5 - cy) / b;
        return u * u + v * v <= 1.0;
    };
    // A part of the oval: the pixels whose direction from the centre lies within the arc.
    const bool whole = s.arcangle >= 360;
    const double from = s.startangle % 360, span = s.arcangle;
    auto inarc = [&](int32_t x, int32_t y) {
        if (whole)
            return true;
        double a = std::atan2(cy - (y + 0.5), x + 0.5 - cx) * 180.0 / M_PI;
        double d = std::fmod(a - from + 720.0, 360.0);
        return d <= span;
    };
    // A line size of 0 draws no outline. The outline is a band centred on the oval's edge
    // pixels, as the rectangle's: w / 2 pixels outside them, the rest inside.
    const int32_t w = s.linesize, out = w / 2;
    for (int32_t y = r.y - out; y < r.y + r.height + out; y++)
        for (int32_t x = r.x - out; x < r.x + r.width + out; x++) {
            if (!inarc(x, y))
                continue;
            if (w != 0 && inside(x, y, -out) && !inside(x, y, w - out))
                plot(p, x, y, penink(s), erase);
            else if (s.filled && inside(x, y, 0))
                plot(p, x, y, brushink(s), erase);
        }
}

// The polygon through the points: filled (even-odd, at pixel centres, the last point joined to
// the first) when asked and there are more than 2 points, then the open line through them with
// the pen; with outline clear (a shape with line size 0) there is no line.
void paintpolygon(KXPixels &p, const std::vector<KXPoint> &pts, const KXPaintSettings &s, bool erase,
                  bool outline = true)
{
    const size_t n = pts.size();
    if (s.filled && n > 2) {
        int32_t top = pts[0].y, bottom = pts[0].y;
        for (const KXPoint &q : pts) {
            top = std::min<int32_t>(top, q.y);
            bottom = std::max<int32_t>(bottom, q.y);
        }
        top = std::max(top, 0);
        bottom = std::min<int32_t>(bottom, p.height - 1);
        std::vector<double> xs;
        for (int32_t y = top; y <= bottom; y++) {
            xs.clear();
            double cy = y + 0.5;
            for (size_t i = 0; i < n; i++) {
                const KXPoint &a = pts[i], &b = pts[(i + 1) % n];
                if ((a.y <= cy) != (b.y <= cy))
                    xs.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                for (int32_t x = int32_t(std::ceil(xs[k] - 0.5)); x + 0.5 <= xs[k + 1]; x++)
                    plot(p, x, y, brushink(s), erase);
        }
    }
    if (!outline)
        return;
    Pen pen = strokepen(s);
    for (size_t i = 1; i < n; i++)
        penline(p, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, pen, penink(s), erase);
}

// The tools whose shape follows the mouse from the press over the picture of the press.
bool isshape(Tool t)
{
    return t == T_LINE || t == T_RECTANGLE || t == T_OVAL || t == T_POLYGON || t == T_REGULAR_POLYGON ||
           t == T_ROUND_RECT;
}

bool shiftdown()
{
    return (KXmodifierstate & 1) != 0;
}

// The end of a line from a to b with the shift key: the direction turned to the nearest
// multiple of a full turn / slices, the length kept, each coordinate truncated toward zero.
KXPoint snapdirection(KXPoint a, KXPoint b, uint16_t slices)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double step = 2.0 * M_PI / (slices == 0 ? 1 : slices);
    const double k = std::floor((std::atan2(dy, dx) + step / 2.0) / step);
    const double length = std::sqrt(dx * dx + dy * dy);
    return KXPoint{int16_t(a.x + int32_t(std::cos(k * step) * length)),
                   int16_t(a.y + int32_t(std::sin(k * step) * length))};
}

// The rubber band from the press a to the mouse b: with the shift key a square (the smaller
// extent wins), with centered growing from the press as its centre.
KXRectangle rubberbox(KXPoint a, KXPoint b, const KXPaintSettings &s)
{
    if (shiftdown()) {
        const int32_t dx = b.x - a.x, dy = b.y - a.y;
        if (std::abs(dy) < std::abs(dx))
            b.x = int16_t(dx < 0 ? a.x - std::abs(dy) : a.x + std::abs(dy));
        else
            b.y = int16_t(dy < 0 ? a.y - std::abs(dx) : a.y + std::abs(dx));
    }
    if (s.centered)
        a = KXPoint{int16_t(2 * a.x - b.x), int16_t(2 * a.y - b.y)};
    return spanning(a.x, a.y, b.x, b.y);
}

// The regular polygon about the centre c with its first corner at the mouse m (the direction
// snapped with the shift key), its points closed (the last is the first).
std::vector<KXPoint> regularpolygon(KXPoint c, KXPoint m, const KXPaintSettings &s)
{
    const double dx = m.x - c.x, dy = m.y - c.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    double angle = dx == 0 && dy == 0 ? 0.0 : std::atan2(dy, dx);
    if (shiftdown()) {
        const double step = 2.0 * M_PI / (s.slices == 0 ? 1 : s.slices);
        angle = std::floor((angle + step / 2.0) / step) * step;
        m = KXPoint{int16_t(c.x + int32_t(std::cos(angle) * length)),
                    int16_t(c.y + int32_t(std::sin(angle) * length))};
    }
    const uint16_t sides = s.polysides == 0 ? 1 : s.polysides;
    std::vector<KXPoint> pts(size_t(sides) + 1);
    pts[0] = pts[sides] = m;
    for (uint16_t i = 1; i < sides; i++) {
        const double a = 2.0 * M_PI * i / sides + angle;
        pts[i] = KXPoint{int16_t(c.x + int32_t(std::cos(a) * length)),
                         int16_t(c.y + int32_t(std::sin(a) * length))};
    }
    return pts;
}

// The outline of a rectangle with rounded corners of the radius.
std::vector<KXPoint> roundrectangle(const KXRectangle &r, uint16_t radius)
{
    KXPoint *points = nullptr;
    uint16_t n = 0;
    KXU_roundrect(points, n, r, radius);
    std::vector<KXPoint> pts(points, points + n);
    free(points);
    return pts;
}

// A shape of the rubber-band tools from the press to the mouse (image coordinates).
void paintshape(KXPixels &p, Tool tool, KXPoint a, KXPoint b, const KXPaintSettings &s, bool erase)
{
    switch (tool) {
    case T_LINE: {
        if (shiftdown())
            b = snapdirection(a, b, s.slices);
        if (s.centered)
            a = KXPoint{int16_t(2 * a.x - b.x), int16_t(2 * a.y - b.y)};
        Pen pen = strokepen(s);
        penline(p, a.x, a.y, b.x, b.y, pen, penink(s), erase);
        break;
    }
    case T_RECTANGLE:
        paintrect(p, rubberbox(a, b, s), s, erase);
        break;
    case T_OVAL:
        paintoval(p, rubberbox(a, b, s), s, erase);
        break;
    case T_ROUND_RECT:
        paintpolygon(p, roundrectangle(rubberbox(a, b, s), s.roundradius), s, erase, s.linesize != 0);
        break;
    case T_REGULAR_POLYGON:
        paintpolygon(p, regularpolygon(a, b, s), s, erase, s.linesize != 0);
        break;
    default:
        break;
    }
}

} // namespace

bool KXImage::ispainttool(Tool tool)
{
    switch (tool) {
    case T_BRUSH:
    case T_BUCKET:
    case T_CURVE:
    case T_ERASER:
    case T_REGULAR_POLYGON:
    case T_ROUND_RECT:
    case T_LINE:
    case T_OVAL:
    case T_PENCIL:
    case T_POLYGON:
    case T_RECTANGLE:
    case T_SPRAY:
        return true;
    default:
        return false;
    }
}

void KXImage::floodfill(KXPixels &p, int32_t x, int32_t y, uint32_t colour, const KXSurface *pattern,
                        bool erase)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return;
    const size_t w = p.width;
    auto at = [&](int32_t px, int32_t py) { return size_t(py) * w + size_t(px); };
    const size_t seed = at(x, y);
    const uint32_t from = p.pixels[seed] & 0x00FFFFFF;
    const bool fromopaque = p.opaque(seed);
    // The region is found first and painted after, so that painted pixels (a pattern's may
    // match the pressed colour) are never taken for the region again. An opaque pixel's region
    // is made of the pixels of its colour value, whether opaque or not (a transparent pixel
    // that keeps that value joins it and becomes opaque); a transparent pixel's region is the
    // transparent area around it, whatever values its pixels keep.
    std::vector<uint8_t> region(p.pixels.size(), 0);
    auto same = [&](int32_t px, int32_t py) {
        size_t i = at(px, py);
        return region[i] == 0 && (fromopaque ? (p.pixels[i] & 0x00FFFFFF) == from : !p.opaque(i));
    };
    // Spans of the region; the stack holds at most a few points a row.
    std::vector<KXPoint> stack{KXPoint{int16_t(x), int16_t(y)}};
    while (!stack.empty()) {
        KXPoint q = stack.back();
        stack.pop_back();
        int32_t py = q.y, left = q.x, right = q.x;
        if (!same(left, py))
            continue;
        while (left > 0 && same(left - 1, py))
            left--;
        while (right + 1 < p.width && same(right + 1, py))
            right++;
        for (int32_t px = left; px <= right; px++)
            region[at(px, py)] = 1;
        for (int32_t ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= p.height)
                continue;
            bool inrun = false;
            for (int32_t px = left; px <= right; px++) {
                bool s = same(px, ny);
                if (s && !inrun)
                    stack.push_back(KXPoint{int16_t(px), int16_t(ny)});
                inrun = s;
            }
        }
    }
    const Ink ink{colour, pattern};
    for (int32_t py = 0; py < p.height; py++)
        for (int32_t px = 0; px < p.width; px++)
            if (region[at(px, py)] != 0)
                plot(p, px, py, ink, erase);
}

KXPixels *KXImage::paintpixels()
{
    if (opened == 0)
        return nullptr;
    Opened *o = getopened();
    if (o == nullptr || !o->ok || o->pixels.width == 0 || o->pixels.height == 0)
        return nullptr;
    return &o->pixels;
}

void KXImage::painted(const KXRectangle &changed)
{
    if (openform != nullptr) {
        // The pixmaps are made again from the pixels at the next draw.
        if (openform->image != nullptr)
            KXG_pixmap_destroy(openform->image);
        if (openform->mask != nullptr)
            KXG_pixmap_destroy(openform->mask);
        openform->image = nullptr;
        openform->mask = nullptr;
        openform->alpha.clear();
    }
    state |= IS_EDITED;
    KXRectangle r = KXU_intersect_rect(changed, rect);
    // Through redrawme the magnifier's view follows.
    if (r.width != 0 && r.height != 0)
        redrawme(r, true);
}

void KXImage::redrawme(const KXRectangle &r, bool force)
{
    KXControl::redrawme(r, force);
    if (state & IS_MAGNIFY)
        magredrawdest(r);
}

void KXImage::saveundo(bool always)
{
    // A drag the script replays keeps no undo copy.
    if ((!always && KXscreen->lockmods) || KXundos == nullptr)
        return;
    KXPixels *p = paintpixels();
    if (p == nullptr)
        return;
    // The previous record lets its image drop its copy first.
    KXundos->freestate();
    paintundo.image = this;
    paintundo.pixels = *p;
    _Ustruct *record = new _Ustruct;
    record->type = UT_PAINT;
    KXundos->savestate(this, record);
}

void KXImage::undo(_Ustruct *us)
{
    if (us == nullptr || us->type != UT_PAINT) {
        KXControl::undo(us);
        return;
    }
    // Nothing while a polygon is being painted.
    if ((state & IS_PAINTING) && action.tool == T_POLYGON)
        return;
    KXPixels *p = paintpixels();
    if (p == nullptr || paintundo.image != this || paintundo.pixels.width != p->width ||
        paintundo.pixels.height != p->height)
        return;
    // The two pictures change places: a second undo puts the edit back.
    std::swap(*p, paintundo.pixels);
    painted(rect);
}

void KXImage::forgetpaint()
{
    if (KXmagimage == this)
        KXmagimage = nullptr;
    if (KXeditingimage == this)
        KXeditingimage = nullptr;
    if (paintundo.image == this)
        paintundo = PaintUndo();
}

void KXImage::freeundo(_Ustruct *us)
{
    if (us == nullptr || us->type != UT_PAINT) {
        KXControl::freeundo(us);
        return;
    }
    if (paintundo.image == this)
        paintundo = PaintUndo();
}

bool KXImage::startdraw(Tool tool, int16_t x, int16_t y, bool erase)
{
    canceldraw();
    KXPixels *p = paintpixels();
    // A supplied pixmap is shown, never painted on.
    if (p == nullptr || !(ispainttool(tool) || tool == T_SELECT) || getflag(F_HAS_FILENAME) ||
        suppliedimagepixmap() != nullptr)
        return false;
    KXeditingimage = this;
    action = PaintAction();
    action.tool = tool;
    action.erasing = erase || tool == T_ERASER;
    action.settings = currentsettings();
    action.curvepen = strokepen(action.settings);
    action.points.push_back(KXPoint{x, y});
    action.press = KXPoint{x, y};
    startx = x;
    starty = y;
    // A press on the magnifier's frame drags it instead of painting.
    if (magframepress(x, y))
        return true;
    // A turned picture becomes the picture painted into, as it shows.
    if (angle != 0) {
        state |= IS_EDITED;
        recompress();
        angle = 0;
        setflag(false, F_HAS_ANGLE);
    }
    // Another image's selection ends when this one is pressed in the select tool.
    if (tool == T_SELECT && KXactiveimage != nullptr && KXactiveimage != this)
        KXactiveimage->endsel();
    saveundo();
    p = paintpixels();
    if (p == nullptr)
        return false;
    const int32_t ix = x - rect.x, iy = y - rect.y;
    switch (tool) {
    case T_SELECT:
        selpress(x, y);
        return true;
    case T_BUCKET:
        state |= IS_EDITED;
        if (ix >= 0 && iy >= 0 && ix < p->width && iy < p->height) {
            // The busy cursor over a fill that may take a while.
            KXU_watchcursor(getstack(), true);
            floodfill(*p, ix, iy, action.settings.brush, action.settings.brushpattern, action.erasing);
            KXU_unwatchcursor(getstack(), true);
            painted(rect);
        }
        action.tool = T_UNDEFINED;
        return true;
    case T_PENCIL:
        if (togglemagnifier(ix, iy))
            return true;
        pixelline(*p, ix, iy, ix, iy, Ink{action.settings.pen}, action.erasing);
        break;
    case T_BRUSH:
    case T_ERASER:
    case T_SPRAY:
        if (togglemagnifier(ix, iy))
            return true;
        stamp(*p, tool, ix, iy, brushink(action.settings), action.erasing);
        break;
    case T_CURVE:
        break;
    default:
        // The rubber bands start at the press snapped to the grid; the regular polygon's
        // centre is the press itself.
        if (tool != T_REGULAR_POLYGON) {
            action.press = KXPoint{KXU_snap(x), KXU_snap(y)};
            action.points[0] = action.press;
            startx = action.press.x;
            starty = action.press.y;
        }
        // While the drag command replays a gesture there is no snapshot: every shape drawn on
        // the way stays in the picture.
        if (!KXdragging)
            action.snapshot = *p;
        break;
    }
    state |= IS_PAINTING;
    if (tool == T_CURVE)
        painted(KXRectangle{x, y, 0, 0});
    else if (!isshape(tool))
        painted(strokebox(tool, KXRectangle{x, y, 1, 1}));
    else
        continuedraw(x, y);
    return true;
}

void KXImage::continuedraw(int16_t x, int16_t y)
{
    if ((state & IS_MAG_DRAGGING) && (state & IS_MAGNIFY)) {
        magframemove(x, y);
        return;
    }
    if ((state & (IS_PAINTING | IS_SEL_DRAGGING)) && action.tool == T_SELECT) {
        selmove(x, y);
        return;
    }
    KXPixels *p = (state & IS_PAINTING) ? paintpixels() : nullptr;
    if (p == nullptr)
        return;
    const int32_t ix = x - rect.x, iy = y - rect.y, lx = startx - rect.x, ly = starty - rect.y;
    const KXPaintSettings &s = action.settings;
    const bool erase = action.erasing;
    switch (action.tool) {
    case T_PENCIL:
        pixelline(*p, lx, ly, ix, iy, Ink{s.pen}, erase);
        break;
    case T_BRUSH:
    case T_ERASER:
    case T_SPRAY:
        if (action.tool == T_SPRAY)
            stamp(*p, T_SPRAY, ix, iy, brushink(s), erase);
        else
            brushwalk(lx, ly, ix, iy,
                      [&](int32_t px, int32_t py) { stamp(*p, action.tool, px, py, brushink(s), erase); });
        break;
    case T_CURVE: {
        // The segment from the last point; at the most points nothing more is drawn.
        if (action.points.size() >= MAX_POINTS)
            return;
        action.points.push_back(KXPoint{x, y});
        const int32_t w = s.linesize == 0 ? 1 : s.linesize;
        penline(*p, lx, ly, ix, iy, action.curvepen, penink(s), erase);
        startx = x;
        starty = y;
        KXRectangle a = spanning(lx + rect.x, ly + rect.y, x, y);
        const int16_t grow = int16_t((s.linesize >> 1) + 1);
        painted(KXRectangle{int16_t(a.x - grow), int16_t(a.y - grow), uint16_t(a.width + 2 * grow + w),
                            uint16_t(a.height + 2 * grow + w)});
        return;
    }
    default: {
        // A shape: the picture as it was at the press, with the shape to the mouse on it.
        if (action.snapshot.pixels.size() == p->pixels.size())
            *p = action.snapshot;
        const KXPoint a{int16_t(action.press.x - rect.x), int16_t(action.press.y - rect.y)};
        // The mouse snaps to the grid, except for the regular polygon.
        const KXPoint b = action.tool == T_REGULAR_POLYGON
                              ? KXPoint{int16_t(ix), int16_t(iy)}
                              : KXPoint{int16_t(KXU_snap(x) - rect.x), int16_t(KXU_snap(y) - rect.y)};
        if (action.tool == T_POLYGON) {
            // The vertices so far, then the edge to the mouse.
            std::vector<KXPoint> pts;
            for (const KXPoint &q : action.points)
                pts.push_back(KXPoint{int16_t(q.x - rect.x), int16_t(q.y - rect.y)});
            KXPaintSettings outline = s;
            outline.filled = false;
            outline.centered = false;
            paintpolygon(*p, pts, outline, erase);
            paintshape(*p, T_LINE, pts.back(), b, outline, erase);
        } else {
            paintshape(*p, action.tool, a, b, s, erase);
        }
        painted(rect);
        startx = x;
        starty = y;
        return;
    }
    }
    startx = x;
    starty = y;
    painted(strokebox(action.tool, spanning(lx + rect.x, ly + rect.y, x, y)));
}

bool KXImage::togglemagnifier(int32_t x, int32_t y)
{
    if ((KXmodifierstate & 2) == 0)
        return false;
    action = PaintAction();
    if (state & IS_MAGNIFY)
        endmag(true);
    else
        startmag(int16_t(x), int16_t(y));
    return true;
}

bool KXImage::paintingpolygon() const
{
    return (state & IS_PAINTING) != 0 && action.tool == T_POLYGON;
}

void KXImage::addvertex(int16_t x, int16_t y)
{
    if ((state & IS_PAINTING) && action.tool == T_POLYGON && action.points.size() < MAX_POINTS)
        action.points.push_back(KXPoint{KXU_snap(x), KXU_snap(y)});
}

void KXImage::polygonpress(uint16_t which, bool fromview)
{
    if (!paintingpolygon())
        return;
    const KXPoint at{KXU_snap(mx), KXU_snap(my)};
    const KXPoint first = action.points[0];
    if (at.x == first.x && at.y == first.y) {
        // On the first vertex the polygon closes: the image takes that vertex again, so that
        // the stroked outline has its closing edge.
        if (!fromview)
            action.points.push_back(first);
        enddraw(at.x, at.y);
        return;
    }
    // The button that paints (the right one while erasing) adds a vertex; the other one ends
    // the polygon where it is. In the magnifier's view every button adds one.
    const bool paints = which == (action.erasing ? 3 : 1);
    if (fromview || paints) {
        addvertex(mx, my);
        startx = at.x;
        starty = at.y;
        return;
    }
    enddraw(mx, my);
}

void KXImage::enddraw(int16_t x, int16_t y)
{
    if (state & IS_MAG_DRAGGING) {
        state &= ~uint32_t(IS_MAG_DRAGGING);
        action = PaintAction();
        return;
    }
    if (action.tool == T_SELECT && (state & (IS_PAINTING | IS_SEL_DRAGGING))) {
        state &= ~uint32_t(IS_PAINTING);
        selrelease();
        action = PaintAction();
        return;
    }
    if (!(state & IS_PAINTING))
        return;
    KXPixels *p = paintpixels();
    if (p != nullptr && (action.tool == T_POLYGON || action.tool == T_CURVE)) {
        // The points in image coordinates. Filled, the outline is closed for the fill; the line
        // through the points stays open. The polygon's rubber edge, from its last vertex to
        // where the mouse is, stays in the picture as it was last drawn, but is no edge of the
        // polygon: a polygon ended with the other button or a tool change is filled through its
        // vertices only.
        std::vector<KXPoint> pts;
        for (const KXPoint &q : action.points)
            pts.push_back(KXPoint{int16_t(q.x - rect.x), int16_t(q.y - rect.y)});
        if (action.tool == T_POLYGON) {
            if (action.snapshot.pixels.size() == p->pixels.size())
                *p = action.snapshot;
            KXPaintSettings outline = action.settings;
            outline.filled = false;
            outline.centered = false;
            const KXPoint mouse{int16_t(KXU_snap(x) - rect.x), int16_t(KXU_snap(y) - rect.y)};
            paintshape(*p, T_LINE, pts.back(), mouse, outline, action.erasing);
        }
        if (action.settings.filled && pts.size() > 2) {
            std::vector<KXPoint> closed = pts;
            if (closed.back().x != closed[0].x || closed.back().y != closed[0].y)
                closed.push_back(closed[0]);
            KXPaintSettings fill = action.settings;
            paintpolygon(*p, closed, fill, action.erasing, false);
        }
        if (pts.size() > 1) {
            KXPaintSettings line = action.settings;
            line.filled = false;
            paintpolygon(*p, pts, line, action.erasing);
        }
        painted(rect);
    } else if (p != nullptr && isshape(action.tool) && !(action.tool == T_LINE && action.erasing)) {
        // The shape once more where the mouse is released; an erasing line stays where the
        // last move drew it.
        continuedraw(x, y);
    }
    state &= ~uint32_t(IS_PAINTING);
    action = PaintAction();
}

void KXImage::canceldraw()
{
    if (state & (IS_PAINTING | IS_SEL_DRAGGING | IS_MAG_DRAGGING))
        enddraw(startx, starty);
}

bool KXImage::recompress()
{
    if (!(state & IS_EDITED) || openform == nullptr || !openform->ok)
        return false;
    state &= ~uint32_t(IS_EDITED);
    KXPixels p = openform->pixels;
    // A floating selection is part of the picture that is kept.
    withselection(p);
    KXPaintSettings s = currentsettings();
    KXCompression how;
    how.format = s.format;
    how.quality = s.quality;
    // The control keeps its place and size.
    const KXRectangle keep = rect;
    storepixels(p, how);
    rect = keep;
    return true;
}

namespace
{

// Whether the tool works on images with the mouse: the paint tools and the select tool.
bool mousetool(Tool tool)
{
    return KXImage::ispainttool(tool) || tool == T_SELECT;
}

// The tools in which an image is a control that the mouse clicks, selects or moves.
bool controltool(Tool tool)
{
    return tool == T_BROWSE || tool == T_HELP || tool == T_IMAGE || tool == T_POINTER;
}

} // namespace

bool KXImage::mfocus(int16_t x, int16_t y)
{
    if (state & (IS_PAINTING | IS_SEL_DRAGGING | IS_MAG_DRAGGING)) {
        mx = x;
        my = y;
        continuedraw(x, y);
        return true;
    }
    Tool tool = gettool();
    // In the tools that paint, select, lasso or type into pictures an image that shows no file
    // takes the mouse inside its rectangle and hears of its moves.
    if (mousetool(tool) || tool == T_LASSO || tool == T_TEXT) {
        if (!isvisible() || getflag(F_HAS_FILENAME) || x < rect.x || y < rect.y || x >= rect.x + rect.width ||
            y >= rect.y + rect.height)
            return false;
        mx = x;
        my = y;
        messagexy(KXM_mouse_move, x, y);
        return true;
    }
    // In the other tools that make objects or pick colours the image takes no focus.
    if (!controltool(tool))
        return false;
    return KXControl::mfocus(x, y);
}

bool KXImage::mdown(uint16_t which)
{
    Tool tool = gettool();
    if (!mousetool(tool))
        return controlmdown(tool, which);
    if (which != 1 && which != 3)
        return true;
    if (paintingpolygon()) {
        polygonpress(which, false);
        return true;
    }
    startdraw(tool, mx, my, which == 3 && tool != T_SELECT);
    return true;
}

bool KXImage::mup(uint16_t which)
{
    if (!mousetool(gettool()))
        return controlmup(which);
    // A polygon takes a vertex at each press and ends with a press on its first vertex or with
    // the other button, a double click or a tool change.
    if ((state & IS_MAG_DRAGGING) || ((state & (IS_PAINTING | IS_SEL_DRAGGING)) && action.tool != T_POLYGON))
        enddraw(mx, my);
    return true;
}

// The browse tool sends the press to the script; the pointer and image tools select the image
// and move or resize it with the left button and send the others' presses; the help tool waits
// for the release.
bool KXImage::controlmdown(Tool tool, uint16_t which)
{
    if (state & CS_MFOCUSED)
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mdown(which);
    if (!controltool(tool)) {
        state &= ~uint32_t(CS_MFOCUSED);
        return false;
    }
    state |= CS_MFOCUSED;
    if (which == 2) {
        message(KXM_mouse_down, KXString("2"));
        return true;
    }
    if (which != 1 && which != 3)
        return true;
    switch ((state & CS_NO_MESSAGES) ? T_BROWSE : tool) {
    case T_HELP:
        break;
    case T_IMAGE:
    case T_POINTER:
        if (which != 1) {
            message(KXM_mouse_down, which);
            break;
        }
        if (state & IS_MAGNIFY)
            endmag(true);
        recompress();
        start(true);
        // A supplied picture is not the image's to resample: a drag of a handle moves it.
        if ((state & CS_SIZE) && (state & IS_IMAGE_SUPPLIED)) {
            state &= ~uint32_t(CS_SIZE);
            state |= CS_MOVE;
            if (KXselected != nullptr)
                KXselected->startmove(mx, my, false);
        }
        // A resize with the command key resamples the picture to the new size at the release.
        resampling = (state & CS_SIZE) != 0 && (KXmodifierstate & 2) != 0;
        break;
    default:
        message(KXM_mouse_down, which);
        break;
    }
    return true;
}

// The browse tool sends "mouseUp" when the release is over an opaque pixel of the image, else
// "mouseRelease"; the pointer and image tools end the move or resize of the left button; the
// help tool asks for help.
bool KXImage::controlmup(uint16_t which)
{
    if (!(state & CS_MFOCUSED))
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mup(which);
    state &= ~uint32_t(CS_MFOCUSED);
    if (state & CS_GRAB) {
        ungrab(which);
        return true;
    }
    switch ((state & CS_NO_MESSAGES) ? T_BROWSE : gettool()) {
    case T_BROWSE:
        message(maskrect(KXRectangle{mx, my, 1, 1}) ? KXM_mouse_up : KXM_mouse_release, which);
        return true;
    case T_HELP:
        help();
        return true;
    case T_IMAGE:
    case T_POINTER:
        if (which != 1) {
            message(KXM_mouse_up, which);
            return true;
        }
        if (resampling && (rect.width != storedwidth || rect.height != storedheight)) {
            // The picture as shown at the control's size becomes the stored one.
            KXPixels p;
            if (getpixels(p)) {
                KXCompression how;
                how.format = KXpaintcompression;
                how.quality = KXjpegquality;
                const KXRectangle keep = rect;
                storepixels(p, how);
                rect = keep;
            }
        }
        resampling = false;
        end();
        return true;
    default:
        return false;
    }
}

bool KXImage::maskrect(const KXRectangle &r)
{
    if (!getflag(F_VISIBLE) && !KXshowinvisibles)
        return false;
    const KXRectangle both = KXU_intersect_rect(rect, r);
    if (both.width == 0 || both.height == 0)
        return false;
    if (r.width != 1 || r.height != 1 || (state & CS_SELECTED))
        return true;
    const int32_t x = r.x - rect.x, y = r.y - rect.y;
    // A supplied pixmap is hit through its supplied mask, or everywhere without one.
    if (suppliedimagepixmap() != nullptr) {
        const KXSurface *bits = KXG_pixmap_surface(suppliedmaskpixmap());
        if (bits == nullptr || bits->pixels == nullptr || x >= int32_t(bits->width) ||
            y >= int32_t(bits->height))
            return true;
        return (reinterpret_cast<const uint8_t *>(bits->row(uint32_t(y)))[x / 8] & (0x80 >> (x % 8))) != 0;
    }
    // The picture at the control's size: a pixel is hit where its mask is set; a picture without
    // a mask (or none at all) is hit everywhere.
    std::unique_ptr<Opened> once;
    const Opened *o = useopened(once);
    if (o == nullptr || !o->ok || o->pixels.mask.empty() || x >= o->pixels.width || y >= o->pixels.height)
        return true;
    return o->pixels.mask[size_t(y) * o->pixels.width + size_t(x)] != 0;
}

bool KXImage::polygondouble(uint16_t which) const
{
    return paintingpolygon() && which == (action.erasing ? 3 : 1);
}

bool KXImage::doubledown(uint16_t which)
{
    // The second press of a double click in a polygon adds no vertex: its release ends it.
    if (polygondouble(which))
        return true;
    return KXControl::doubledown(which);
}

bool KXImage::doubleup(uint16_t which)
{
    if (polygondouble(which)) {
        enddraw(mx, my);
        return true;
    }
    return KXControl::doubleup(which);
}

// ---------------------------------------------------------------------------------------------
// Brush shapes.

namespace
{

// A shape of width x height pixels from a test of each pixel.
template <typename F>
KXBrushShape makeshape(uint16_t width, uint16_t height, int16_t hotx, int16_t hoty, F covers)
{
    KXBrushShape shape;
    shape.width = width;
    shape.height = height;
    shape.bytesperrow = uint16_t((width + 7) / 8);
    shape.hotx = hotx;
    shape.hoty = hoty;
    shape.bits.assign(size_t(shape.bytesperrow) * height, 0);
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            if (covers(x, y))
                shape.bits[size_t(y) * shape.bytesperrow + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    return shape;
}

// The built-in round brush: the pixels of an 8 x 8 square whose centres lie within its circle.
KXBrushShape roundbrush()
{
    return makeshape(8, 8, 5, 5, [](int32_t x, int32_t y) {
        const int32_t i = 2 * x - 7, j = 2 * y - 7;
        return i * i + j * j <= 64;
    });
}

// The built-in eraser: a 16 x 16 square.
KXBrushShape squareeraser()
{
    return makeshape(16, 16, 9, 9, [](int32_t, int32_t) { return true; });
}

// The built-in spray: 16 scattered dots within 7 pixels of the point. The dots are set one by
// one: a test of each pixel against every dot cost start-up 27,000 instructions.
KXBrushShape spraydots()
{
    static const int8_t dots[][2] = {{0, 0},  {-5, -3}, {4, -6}, {6, 2},  {-2, 6}, {-7, 1},
                                     {2, -2}, {-3, -7}, {7, -3}, {-6, 5}, {3, 5},  {0, -5},
                                     {5, 6},  {-4, 2},  {1, 3},  {-1, -2}};
    KXBrushShape shape = makeshape(15, 15, 8, 8, [](int32_t, int32_t) { return false; });
    for (const int8_t *d : dots) {
        const int32_t x = d[0] + 7, y = d[1] + 7;
        shape.bits[size_t(y) * shape.bytesperrow + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
    return shape;
}

} // namespace

KXBrushShape KXImage::brush = roundbrush();
KXBrushShape KXImage::eraser = squareeraser();
KXBrushShape KXImage::spray = spraydots();

void KXImage::resetbrushes()
{
    brush = roundbrush();
    eraser = squareeraser();
    spray = spraydots();
}

void KXImage::put_brush(uint8_t *bitmap, uint16_t bytesperrow, int32_t x, int32_t y, uint16_t width,
                        uint16_t height, const KXBrushShape &shape)
{
    if (bitmap == nullptr)
        return;
    const int32_t left = x - shape.hotx + 1, top = y - shape.hoty + 1;
    const int32_t from = std::max(0, -left), to = std::min<int32_t>(shape.width, int32_t(width) - left);
    const int32_t first = std::max(0, -top), last = std::min<int32_t>(shape.height, int32_t(height) - top);
    if (from >= to || first >= last)
        return;
    for (int32_t j = first; j < last; j++) {
        const uint8_t *src = shape.bits.data() + size_t(j) * shape.bytesperrow;
        uint8_t *dst = bitmap + size_t(top + j) * bytesperrow;
        for (int32_t i = from; i < to; i++)
            if (src[i >> 3] & (0x80 >> (i & 7))) {
                const int32_t dx = left + i;
                dst[dx >> 3] |= uint8_t(0x80 >> (dx & 7));
            }
    }
}

void KXImage::createbrush(Properties which)
{
    KXPixels p;
    if (!getpixels(p))
        p = KXPixels();
    const KXBrushShape shape = makeshape(p.width, p.height, xhot, yhot, [&](int32_t x, int32_t y) {
        return p.opaque(size_t(y) * p.width + size_t(x)) &&
               (p.alpha.empty() || p.alpha[size_t(y) * p.width + size_t(x)] != 0);
    });
    int slot;
    switch (which) {
    case P_BRUSH:
        brush = shape;
        slot = 2;
        break;
    case P_SPRAY:
        spray = shape;
        slot = 3;
        break;
    case P_ERASER:
        eraser = shape;
        slot = 4;
        break;
    default:
        return;
    }
    // The tool's cursor shows the shape: the picture at its stored size with its hot spot.
    if (p.width == 0 || p.height == 0)
        return;
    KXCursor *cursor =
        KXscreen->createcursor(this, nullptr, storedwidth != 0 ? storedwidth : p.width,
                               storedheight != 0 ? storedheight : p.height, xhot, yhot, colors, ncolors);
    if (cursor == nullptr)
        return;
    if (KXcursors[slot] != nullptr)
        KXscreen->freecursor(KXcursors[slot]);
    KXcursors[slot] = cursor;
}

void KXImage::init()
{
    // The stacks' images of the brush, eraser and spray ids (108, 102 and 134 at start) make the
    // shapes; without one the built-in shape stays (an empty shape would paint nothing).
    const struct {
        uint32_t id;
        Properties which;
    } shapes[] = {{KXbrush, P_BRUSH}, {KXeraser, P_ERASER}, {KXspray, P_SPRAY}};
    for (const auto &s : shapes) {
        KXObject *found = KXdispatcher != nullptr ? KXdispatcher->getobjid(CT_IMAGE, s.id) : nullptr;
        if (found != nullptr && found->gettype() == CT_IMAGE)
            static_cast<KXImage *>(found)->createbrush(s.which);
    }
}
