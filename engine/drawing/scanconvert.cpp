// The fill builder, curve flatness, and the cell-accumulating anti-aliased scan converter.
#include "scanconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "combiner.h"
#include "path.h"

namespace
{

// One pixel's accumulated contribution: key = (row + 32768) << 16 | (column + 32768), so that
// keys order cells by row and then column; area in (1/128 pixel)^2 x 2, cover in 1/128 pixel.
struct cell_t {
    uint32_t key;
    // Twice the area between the pixel's left side and the edge, signed by the edge's direction.
    // An edge running down a whole row at x = 32/128 leaves cover 128 and area (32 + 32) * 128 =
    // 8192; the sweep then takes 128 * 256 - 8192 = 24576, which coverage turns into 192 of 256,
    // three quarters of the pixel.
    int32_t area;
    int32_t cover;
};

// At 12 bytes a cell the buffer starts with 96 KB and may grow to 96 MB; a shape that needs more
// cells is not painted at all.
const uint32_t CELLS_START = 8192;
const uint32_t CELLS_LIMIT = 8388608;

// The cell buffer, shared by all calls: made on first use, cut back after large shapes.
struct CellBuffer {
    // One buffer serves every call and is emptied at the start of each, so conversions must not
    // overlap: a combiner may not start another from its callbacks, nor may two threads convert at
    // once.
    buffer_t<cell_t> cells;
    bool made = false;
} t_cells;

inline uint32_t cellkey(int32_t x, int32_t y)
{
    // The offset makes negative positions sort before positive ones as unsigned numbers. Both
    // values must lie in -32768 to 32767, or the column would spill into the row bits. Pixel (0,
    // 0) gives 0x80008000.
    return (uint32_t(y + 32768) << 16) | uint32_t(x + 32768);
}

inline int32_t keyrow(uint32_t key)
{
    return int32_t(key >> 16) - 32768;
}

inline int32_t keycolumn(uint32_t key)
{
    return int32_t(key & 0xFFFF) - 32768;
}

// Division that rounds down and leaves a remainder of 0 or more, for b above 0. C++ rounds toward
// zero, so -7 / 4 gives -1 and -3, corrected here to -2 and 1. The stepping loops rely on it:
// their error term may then only ever ask for one unit more, whichever way the edge runs.
inline int64_t floordiv(int64_t a, int64_t b, int64_t &rem)
{
    int64_t q = a / b;
    rem = a % b;
    if (rem < 0) {
        q--;
        rem += b;
    }
    return q;
}

// The edge deposit: a current cell collects contributions until the edge moves to another
// pixel.
struct Rasterizer {
    buffer_t<cell_t> &cells;
    int32_t ex = 0, ey = 0;
    int64_t area = 0, cover = 0;
    bool failed = false;

    explicit Rasterizer(buffer_t<cell_t> &c) : cells(c) {}

    void store()
    {
        // A cell without area or cover changes no pixel, so pixels merely passed through take no
        // room.
        if (area == 0 && cover == 0)
            return;
        if (!cells.push({cellkey(ex, ey), int32_t(area), int32_t(cover)}))
            failed = true;
    }

    void set_cell(int32_t x, int32_t y)
    {
        // Contributions are written out only when the pixel changes. An outline that comes back to
        // a pixel later stores a second cell with the same key, and the sweep adds the two up.
        if (x != ex || y != ey) {
            store();
            ex = x;
            ey = y;
            area = 0;
            cover = 0;
        }
    }

    void start(int32_t x, int32_t y)
    {
        area = 0;
        cover = 0;
        ex = x >> 7;
        ey = y >> 7;
    }

    // Deposits a piece of an edge that stays inside one pixel row: x is absolute in 1/128 pixel,
    // while fy1 and fy2 are heights within the row, 0 to 128.
    void scanline(int32_t row, int32_t x1, int32_t fy1, int32_t x2, int32_t fy2)
    {
        int32_t ex1 = x1 >> 7, ex2 = x2 >> 7;
        int32_t fx1 = x1 - (ex1 * 128), fx2 = x2 - (ex2 * 128);
        // A horizontal piece spans no height and so adds nothing, but the current cell must still
        // follow it to its end.
        if (fy1 == fy2) {
            set_cell(ex2, row);
            return;
        }
        if (ex1 == ex2) {
            int64_t delta = fy2 - fy1;
            cover += delta;
            area += (fx1 + fx2) * delta;
            return;
        }
        // The piece crosses columns, so its height is shared out among them in whole units, the
        // remainder carried along in mod. From x 64 to 320 over heights 0 to 128, the half column
        // gets 64 * 128 / 256 = 32, the full one 64 and the last half 32, together 128.
        int64_t p, first, incr, dx = int64_t(x2) - x1;
        if (dx > 0) {
            p = (128 - fx1) * int64_t(fy2 - fy1);
            first = 128;
            incr = 1;
        } else {
            p = fx1 * int64_t(fy2 - fy1);
            first = 0;
            incr = -1;
            dx = -dx;
        }
        int64_t mod;
        int64_t delta = floordiv(p, dx, mod);
        area += (fx1 + first) * delta;
        cover += delta;
        int64_t y1 = fy1 + delta;
        ex1 += int32_t(incr);
        set_cell(ex1, row);
        if (ex1 != ex2) {
            int64_t rem;
            int64_t lift = floordiv(128 * int64_t(fy2 - fy1), dx, rem);
            mod -= dx;
            do {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod -= dx;
                    delta++;
                }
                area += 128 * delta;
                cover += delta;
                y1 += delta;
                ex1 += int32_t(incr);
                set_cell(ex1, row);
            } while (ex1 != ex2);
        }
        // The last column takes whatever height is left instead of a rounded share, so the row's
        // cover adds up to exactly fy2 - fy1; a lost unit would leave a faint streak to the right
        // of the shape.
        delta = fy2 - y1;
        area += (fx2 + 128 - first) * delta;
        cover += delta;
    }

    void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        int32_t ey1 = y1 >> 7, ey2 = y2 >> 7;
        int32_t fy1 = y1 - (ey1 * 128), fy2 = y2 - (ey2 * 128);
        if (ey1 == ey2) {
            scanline(ey1, x1, fy1, x2, fy2);
            return;
        }
        int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
        // A vertical edge keeps its column and its offset in it, so no division is needed: it adds
        // the part of the first row, then 128 or -128 for each full row, then the part of the
        // last.
        if (dx == 0) {
            int32_t column = x1 >> 7;
            int64_t twofx = 2 * (x1 - (column * 128));
            int64_t first, incr;
            if (dy > 0) {
                first = 128;
                incr = 1;
            } else {
                first = 0;
                incr = -1;
            }
            int64_t delta = first - fy1;
            area += twofx * delta;
            cover += delta;
            ey1 += int32_t(incr);
            set_cell(column, ey1);
            delta = first + first - 128;
            while (ey1 != ey2) {
                area += twofx * delta;
                cover += delta;
                ey1 += int32_t(incr);
                set_cell(column, ey1);
            }
            delta = fy2 - 128 + first;
            area += twofx * delta;
            cover += delta;
            return;
        }
        // A sloped edge is cut at each row boundary. The x of each crossing is stepped with a
        // carried remainder, as the columns are in scanline, which then receives one piece per
        // row.
        int64_t p, first, incr;
        if (dy > 0) {
            p = (128 - fy1) * dx;
            first = 128;
            incr = 1;
        } else {
            p = fy1 * dx;
            first = 0;
            incr = -1;
            dy = -dy;
        }
        int64_t mod;
        int64_t delta = floordiv(p, dy, mod);
        int64_t x = x1 + delta;
        scanline(ey1, x1, fy1, int32_t(x), int32_t(first));
        ey1 += int32_t(incr);
        set_cell(int32_t(x >> 7), ey1);
        if (ey1 != ey2) {
            int64_t rem;
            int64_t lift = floordiv(128 * dx, dy, rem);
            mod -= dy;
            while (ey1 != ey2) {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod -= dy;
                    delta++;
                }
                int64_t x2step = x + delta;
                scanline(ey1, int32_t(x), int32_t(128 - first), int32_t(x2step), int32_t(first));
                x = x2step;
                ey1 += int32_t(incr);
                set_cell(int32_t(x >> 7), ey1);
            }
        }
        // The last piece ends on the given end point itself, not on a stepped one, so the next
        // edge joins without a gap.
        scanline(ey1, int32_t(x), int32_t(128 - first), x2, fy2);
    }
};

// Coverage of an accumulated value.
inline uint8_t coverage(int64_t v, bool evenodd)
{
    int64_t c = v >> 7;
    if (c < 0)
        c = -c;
    if (evenodd) {
        c &= 511;
        if (c > 256)
            c = 512 - c;
        else if (c == 256)
            c = 255;
        return uint8_t(c);
    }
    return uint8_t(c > 255 ? 255 : c);
}

// An edge in 1/128 pixel, cut where it leaves the box and the parts outside moved onto the
// box's sides: a part left or right of the box becomes vertical on the side (its cover stays),
// one above or below becomes horizontal on the side (it covers no row of the box).
struct Box {
    int64_t x0, y0, x1, y1;
};

// Hands out the end of each piece but not the edge's start, which the caller has already passed
// on. With box sides at x = 0 and y = 0, and the others far off, the edge (-100, 0) to (100, 200)
// gives (0, 100) and then (100, 200): the outside half runs down the side and keeps its 100 units
// of cover.
template <class Out> void clipedge(const Box &b, double ax, double ay, double bx, double by, Out out)
{
    double ts[6];
    int n = 0;
    ts[n++] = 0;
    const double xs[2] = {double(b.x0), double(b.x1)}, ys[2] = {double(b.y0), double(b.y1)};
    for (double x : xs)
        if ((ax - x) * (bx - x) < 0)
            ts[n++] = (x - ax) / (bx - ax);
    for (double y : ys)
        if ((ay - y) * (by - y) < 0)
            ts[n++] = (y - ay) / (by - ay);
    ts[n++] = 1;
    for (int i = 1; i < n; i++)
        for (int k = i; k > 0 && ts[k - 1] > ts[k]; k--)
            std::swap(ts[k - 1], ts[k]);
    // After the cuts no piece crosses a side, so clamping its ends bends nothing that lies inside
    // the box.
    auto clampx = [&](double v) { return int32_t(v < b.x0 ? b.x0 : v > b.x1 ? b.x1 : llround(v)); };
    auto clampy = [&](double v) { return int32_t(v < b.y0 ? b.y0 : v > b.y1 ? b.y1 : llround(v)); };
    for (int i = 1; i < n; i++) {
        double t = ts[i];
        out(clampx(ax + (bx - ax) * t), clampy(ay + (by - ay) * t));
    }
}

} // namespace

bool is_flat(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py)
{
    double dx = double(x2) - x1, dy = double(y2) - y1;
    double qx, qy;
    if (dx == 0 && dy == 0) {
        qx = x1;
        qy = y1;
    } else {
        // Position of the nearest point along the segment, 0 at the start and 1 at the end.
        // Outside that range the nearer end counts, so a control point beyond the ends of the
        // chord is not taken for flat.
        double t = ((double(px) - x1) * dx + (double(py) - y1) * dy) / (dx * dx + dy * dy);
        if (t <= 0) {
            qx = x1;
            qy = y1;
        } else if (t >= 1) {
            qx = x2;
            qy = y2;
        } else {
            qx = x1 + trunc(dx * t);
            qy = y1 + trunc(dy * t);
        }
    }
    double ddx = px - qx, ddy = py - qy;
    return ddx * ddx + ddy * ddy < 256;
}

int fill(const uint8_t *commands, const int32_t *points, polygon_t &out)
{
    // The fill lists hold at most 2^25 coordinates (16 million points, 128 MB).
    buffer_t<int32_t> counts, pts;
    if (!counts.init(256, 1u << 25) || !pts.init(1024, 1u << 25))
        return 1;
    int32_t sx = 0, sy = 0, cx = 0, cy = 0;
    uint32_t n = 0;
    bool ok = true;
    auto append = [&](int32_t x, int32_t y) {
        if (!pts.reserve(2)) {
            ok = false;
            return;
        }
        pts.items[pts.count++] = x;
        pts.items[pts.count++] = y;
    };
    auto finish = [&]() {
        // Closes the subpath by repeating its first point where needed: a triangle of 3 points is
        // counted as 4. With 2 points or fewer it encloses nothing, and its points are taken back
        // so that pts stays in step with counts.
        if (n > 2) {
            if (cx != sx || cy != sy) {
                append(sx, sy);
                n++;
            }
            if (!counts.push(int32_t(n)))
                ok = false;
        } else
            pts.count -= 2 * n;
        n = 0;
    };
    const int32_t *p = points;
    for (const uint8_t *c = commands; ok; c++) {
        // The list must end with KX_PATH_END, the only way out short of failure. A move or the end
        // finishes the subpath before it.
        uint8_t op = *c;
        if (op == KX_PATH_END || op == KX_PATH_MOVE)
            finish();
        if (!ok)
            break;
        if (op == KX_PATH_END)
            break;
        switch (op) {
        case KX_PATH_MOVE:
            sx = cx = p[0];
            sy = cy = p[1];
            p += 2;
            append(sx, sy);
            n = 1;
            break;
        case KX_PATH_LINE:
            // A point equal to the current one is passed over, so it neither makes an empty edge
            // nor counts toward the 3 points a subpath needs.
            if (p[0] != cx || p[1] != cy) {
                cx = p[0];
                cy = p[1];
                append(cx, cy);
                n++;
            }
            p += 2;
            break;
        case KX_PATH_CUBIC:
        case KX_PATH_QUAD: {
            int ncontrol = op == KX_PATH_CUBIC ? 2 : 1;
            int32_t start[2] = {cx, cy};
            KXG_flatten(start, p, ncontrol, [&](int32_t x, int32_t y) {
                if (x != cx || y != cy) {
                    cx = x;
                    cy = y;
                    append(x, y);
                    n++;
                }
            });
            p += 2 * (ncontrol + 1);
            break;
        }
        default:
            break;
        }
    }
    if (!ok)
        return 1;
    // The count is read first, because take sets it to 0. The caller then owns both arrays and
    // frees them through release.
    out.count = counts.count;
    out.counts = counts.take();
    out.points = pts.take();
    return 0;
}

void antialias(KXCombiner *combiner, const KXRectangle &clip, const polygon_t &polygons, bool evenodd)
{
    const int32_t left = clip.x, right = int32_t(clip.x) + clip.width;
    const int32_t top = clip.y, bottom = int32_t(clip.y) + clip.height;
    buffer_t<cell_t> &cells = t_cells.cells;
    if (!t_cells.made) {
        if (!cells.init(CELLS_START, CELLS_LIMIT))
            return;
        t_cells.made = true;
    }
    cells.count = 0;

    // Coordinates beyond a pixel outside the clip are moved onto that frame: the scan
    // converter's pixel range is then never left, whatever the path holds.
    Box box;
    box.x0 = int64_t(std::max(left - 1, -32767)) * 128;
    box.x1 = int64_t(std::min(right + 1, 32765)) * 128;
    box.y0 = int64_t(std::max(top - 1, -32767)) * 128;
    box.y1 = int64_t(std::min(bottom + 1, 32765)) * 128;

    Rasterizer r(cells);
    const int32_t *p = polygons.points;
    for (uint32_t i = 0; i < polygons.count && !r.failed; i++) {
        int32_t n = polygons.counts[i];
        if (n <= 0)
            continue;
        bool inside = true;
        for (int32_t k = 0; k < n && inside; k++) {
            // Halves path units of 1/256 pixel to the converter's 1/128, rounding halves up: 3
            // becomes 2. If all points lie in the box, so do the edges between them, and the
            // clipping can be skipped.
            int64_t x = (int64_t(p[2 * k]) + 1) >> 1, y = (int64_t(p[2 * k + 1]) + 1) >> 1;
            inside = x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
        }
        int32_t px = 0, py = 0;
        bool started = false;
        auto to = [&](int32_t x, int32_t y) {
            if (!started) {
                r.start(x, y);
                px = x;
                py = y;
                started = true;
                return;
            }
            // An edge stores at most one cell for each column and row it moves across, and one
            // more: from pixel (0, 0) to (3, 2) that is 3 + 2 + 1 = 6.
            int64_t need =
                std::abs((int64_t(x) >> 7) - (px >> 7)) + std::abs((int64_t(y) >> 7) - (py >> 7)) + 1;
            if (!cells.reserve(uint64_t(need))) {
                r.failed = true;
                return;
            }
            r.line(px, py, x, y);
            px = x;
            py = y;
        };
        if (inside) {
            for (int32_t k = 0; k < n && !r.failed; k++)
                to(int32_t((int64_t(p[2 * k]) + 1) >> 1), int32_t((int64_t(p[2 * k + 1]) + 1) >> 1));
        } else {
            double ax = double((int64_t(p[0]) + 1) >> 1), ay = double((int64_t(p[1]) + 1) >> 1);
            to(int32_t(std::min(std::max(int64_t(ax), box.x0), box.x1)),
               int32_t(std::min(std::max(int64_t(ay), box.y0), box.y1)));
            for (int32_t k = 1; k < n && !r.failed; k++) {
                double bx = double((int64_t(p[2 * k]) + 1) >> 1),
                       by = double((int64_t(p[2 * k + 1]) + 1) >> 1);
                // ax and ay stay unclamped between edges, since cutting from a clamped start would
                // change the next edge's slope.
                clipedge(box, ax, ay, bx, by, to);
                ax = bx;
                ay = by;
            }
        }
        // set_cell stores a cell only on leaving it, so the polygon's last one has to be stored
        // here.
        if (!r.failed)
            r.store();
        r.area = r.cover = 0;
        p += 2 * n;
    }
    // Failure ends the call before the combiner has begun, so a shape is never painted in part.
    if (r.failed || !cells.push({cellkey(32767, 32767), 0, 0})) {
        cells.count = 0;
        return;
    }
    std::sort(cells.items, cells.items + cells.count,
              [](const cell_t &a, const cell_t &b) { return a.key < b.key; });

    const cell_t *c = cells.items;
    const cell_t *last = cells.items + cells.count;
    while (c < last && keyrow(c->key) < top)
        c++;
    uint8_t *buffer = nullptr;
    // A combiner with a combine function gets each row as one array of coverage; otherwise blend
    // is called run by run. The array has room for the clip's full width, the longest row
    // possible.
    if (combiner->combine != nullptr && right > left) {
        buffer = static_cast<uint8_t *>(malloc(size_t(right - left)));
        if (buffer == nullptr) {
            cells.count = 0;
            return;
        }
    }
    combiner->begin(combiner, uint32_t(top));
    int32_t previous = top;
    while (c < last && keyrow(c->key) < bottom) {
        int32_t row = keyrow(c->key);
        // Rows without cells are stepped over: with top 10 and cells in rows 10 and 13, the steps
        // are 0 and 3.
        combiner->advance(combiner, row - previous);
        previous = row;
        int64_t cover = 0;
        int32_t start = std::max(left, keycolumn(c->key));
        int32_t x = start;
        auto rowcell = [&]() { return c < last && keyrow(c->key) == row; };
        auto put = [&](int32_t from, int32_t to, uint8_t value) {
            if (buffer != nullptr) {
                if (to > from)
                    memset(buffer + (from - start), value, size_t(to - from));
            } else
                combiner->blend(combiner, uint32_t(from), uint32_t(to), value);
        };
        while (rowcell()) {
            int32_t column = keycolumn(c->key);
            if (column >= right)
                break;
            if (column < left) {
                while (rowcell() && keycolumn(c->key) < left) {
                    // Cells left of the clip matter only through their cover, which carries on to
                    // the pixels on their right.
                    cover += c->cover;
                    c++;
                }
                x = left;
            } else
                x = column;
            int64_t a = 0;
            while (rowcell() && keycolumn(c->key) == x) {
                a += c->area;
                cover += c->cover;
                c++;
            }
            // With area present, an edge cuts this pixel and it gets a value of its own. Without,
            // it has the same value as the run after it and is painted as part of that run.
            if (a != 0) {
                uint8_t v = coverage(cover * 256 - a, evenodd);
                if (buffer != nullptr)
                    buffer[x - start] = v;
                else if (v != 0)
                    combiner->blend(combiner, uint32_t(x), uint32_t(x + 1), v);
                x++;
            }
            if (rowcell() && keycolumn(c->key) == x)
                continue;
            bool more = rowcell();
            uint8_t v = coverage(cover * 256, evenodd);
            // Past the row's last cell an empty run reaches the clip's edge: it paints nothing,
            // so the row ends here and the combiner is not walked over it.
            if (!more && v == 0)
                break;
            int32_t end = more ? std::min(keycolumn(c->key), right) : right;
            if (end < x)
                end = x;
            put(x, end, v);
            x = end;
            if (end >= right)
                break;
        }
        if (buffer != nullptr)
            combiner->combine(combiner, uint32_t(start), uint32_t(std::max(x, start)), buffer);
        // The row may have been left early at the clip's right side; its remaining cells are
        // passed over so that the outer loop starts on a new row.
        while (rowcell())
            c++;
    }
    combiner->end(combiner);
    free(buffer);
    cells.count = 0;
    if (cells.capacity > CELLS_START) {
        // Gives back the room a large shape took. If realloc fails, the larger buffer stays valid
        // and is kept.
        cell_t *q = static_cast<cell_t *>(realloc(cells.items, CELLS_START * sizeof(cell_t)));
        if (q != nullptr) {
            cells.items = q;
            cells.capacity = CELLS_START;
        }
    }
}
