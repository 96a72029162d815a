// Gradient painting: the ramp combiner of horizontal and vertical gradients, from a table of
// colours, and the affine combiner of the other kinds, which maps each pixel through the
// transform of the gradient's three points to a position on the ramp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "combiner.h"
#include "gradient.h"

namespace
{

inline uint32_t mul255(uint32_t p, uint32_t a)
{
    return KXG_scalepixel(p, a);
}

// Per channel ((255 - w) c0 + w c1 + 128) with the rounding of mul255.
inline uint32_t lerp255(uint32_t c0, uint32_t c1, uint32_t w)
{
    return KXG_mixpixel(c1, c0, w);
}

struct RampCombiner : KXCombiner {
    uint32_t *table;
    int32_t base;
    uint32_t entries;
    // The row of the table's first entry (down the shape).
    int32_t top;
};

// A table entry, the ends repeated for spans beyond the painted area.
inline uint32_t entry(const RampCombiner *r, int64_t i)
{
    return r->table[i < 0 ? 0 : i >= int64_t(r->entries) ? r->entries - 1 : i];
}

struct AffineCombiner : KXCombiner {
    const KXGradientFillStop *ramp;
    uint32_t ramp_length;
    KXPoint origin;
    bool mirror;
    uint32_t repeat;
    bool wrap;
    int32_t dudx, dudy, u_start;
    int32_t dvdx, dvdy, v_start;
    KXRectangle area;
    uint32_t *samples;
    uint8_t kind;
    // Every stop's alpha is 255: a fully covered pixel takes the ramp's colour as it is.
    bool opaque;
    // The 256 colours between each pair of stops, by weight (null: mixed pixel by pixel).
    uint32_t *colours;
    // A linear gradient whose position does not change down a column paints the same colours
    // on every row: those of the columns [row_x, row_x + row_width) of the gradient's rectangle
    // within the clip, made on first use.
    uint32_t *row;
    int32_t row_x;
    uint32_t row_width;
    bool row_made;
    // The row u_start and v_start are for: the top of the gradient's rectangle, from which every
    // row is stepped, so that a shape drawn in part gets the pixels of the whole drawing.
    int32_t top;
};

RampCombiner s_gradient_combiner;
AffineCombiner s_gradient_affine_combiner;

void gradient_combiner_begin(KXCombiner *self, uint32_t y)
{
    self->bits += ptrdiff_t(self->stride) * int32_t(y);
}

void gradient_combiner_advance(KXCombiner *self, int32_t rows)
{
    self->bits += ptrdiff_t(self->stride) * rows;
}

void gradient_combiner_incrementing_advance(KXCombiner *self, int32_t rows)
{
    self->bits += ptrdiff_t(self->stride) * rows;
    static_cast<RampCombiner *>(self)->base += rows;
}

void gradient_vertical_begin(KXCombiner *self, uint32_t y)
{
    gradient_combiner_begin(self, y);
    RampCombiner *r = static_cast<RampCombiner *>(self);
    r->base = int32_t(y) - r->top;
}

inline void over(uint32_t &d, uint32_t s, uint8_t c)
{
    if (c == 0)
        return;
    if (c != 255)
        s = mul255(s, c);
    d = s + mul255(d, 255 - (s >> 24));
}

void gradient_horizontal_combiner_blend(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t c)
{
    RampCombiner *r = static_cast<RampCombiner *>(self);
    for (int32_t x = int32_t(x0); x < int32_t(x1); x++)
        over(self->bits[x], entry(r, int64_t(x) - r->base), c);
}

void gradient_vertical_combiner_blend(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t c)
{
    RampCombiner *r = static_cast<RampCombiner *>(self);
    uint32_t s = entry(r, r->base);
    for (int32_t x = int32_t(x0); x < int32_t(x1); x++)
        over(self->bits[x], s, c);
}

void gradient_combiner_end(KXCombiner *self)
{
    RampCombiner *r = static_cast<RampCombiner *>(self);
    delete[] r->table;
    r->table = nullptr;
}

void gradient_affine_combiner_advance(KXCombiner *self, int32_t rows)
{
    AffineCombiner *a = static_cast<AffineCombiner *>(self);
    self->bits += ptrdiff_t(self->stride) * rows;
    a->u_start = int32_t(uint32_t(a->u_start) + uint32_t(rows) * uint32_t(a->dudy));
    a->v_start = int32_t(uint32_t(a->v_start) + uint32_t(rows) * uint32_t(a->dvdy));
}

void gradient_affine_combiner_begin(KXCombiner *self, uint32_t y)
{
    AffineCombiner *a = static_cast<AffineCombiner *>(self);
    gradient_combiner_begin(self, y);
    a->u_start = int32_t(uint32_t(a->u_start) + (uint32_t(y) - uint32_t(a->top)) * uint32_t(a->dudy));
    a->v_start = int32_t(uint32_t(a->v_start) + (uint32_t(y) - uint32_t(a->top)) * uint32_t(a->dvdy));
}

void gradient_affine_combiner_end(KXCombiner *self)
{
    AffineCombiner *a = static_cast<AffineCombiner *>(self);
    delete[] a->samples;
    a->samples = nullptr;
    delete[] a->colours;
    a->colours = nullptr;
    delete[] a->row;
    a->row = nullptr;
}

// a + b as 32-bit integers add, wrapping.
inline int32_t wrapadd(int32_t a, int64_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

// v rounded to a whole number, halves to even, as nearbyint rounds in the default mode, for
// |v| < 2^51: adding 1.5 x 2^52 leaves no bits below the units, so the sum is rounded there.
// It spares a library call per pixel.
inline double roundeven(double v)
{
    const double shift = 6755399441055744.0;
    return (v + shift) - shift;
}

inline int32_t roundhalfeven(double v)
{
    return int32_t(roundeven(v));
}

// The position on the ramp of a sample at (u, v).
template <int KIND> inline int32_t position(int32_t u, int32_t v, bool wrap)
{
    switch (KIND) {
    case 3:
        return u;
    case 4: {
        double s = double(u) * u + double(v) * v;
        if (!wrap && s > 4294836225.0)
            return 65536;
        return int32_t(std::min(roundeven(std::sqrt(s)), 2147483647.0));
    }
    case 5: {
        int32_t a = roundhalfeven(std::atan2(double(v), double(u)) * 256);
        if (a < 0)
            a += 1608;
        return (a * 10433) >> 8;
    }
    case 6:
        return int32_t(std::min<int64_t>(std::max(std::abs(int64_t(u)), std::abs(int64_t(v))), INT32_MAX));
    case 7: {
        int32_t a = roundhalfeven(std::atan2(double(v), double(u)) * 256);
        if (a > 0)
            a -= 1608;
        double s = double(u) * u + double(v) * v;
        int64_t r = int64_t(roundeven(std::sqrt(s)));
        return int32_t((r - ((a * 10433) >> 8)) % 65535);
    }
    case 8:
        return int32_t(std::min<int64_t>(std::abs(int64_t(u)) * std::abs(int64_t(v)) / 65535, INT32_MAX));
    default: {
        double p = double(std::abs(int64_t(u))) * double(std::abs(int64_t(v)));
        return int32_t(std::min(roundeven(std::sqrt(p)), 2147483647.0));
    }
    }
}

inline int32_t compute_index(int32_t x, bool mirror, uint32_t repeat, bool wrap)
{
    if (mirror) {
        if (wrap) {
            uint32_t y = (repeat > 1 ? uint32_t(x) * repeat : uint32_t(x)) & 0x1FFFF;
            if (y > 0xFFFF)
                y = (~y) & 0xFFFF;
            return int32_t(y);
        }
        if (x >= 0xFFFF)
            return repeat % 2 == 1 || repeat == 0 ? x : -x;
        if (repeat > 1 && x > 0) {
            uint32_t y = (uint32_t(x) * repeat) & 0x1FFFF;
            if (y > 0xFFFF)
                y = (~y) & 0xFFFF;
            return int32_t(y);
        }
        return x;
    }
    if (wrap)
        x &= 0xFFFF;
    if (repeat > 1 && x > 0 && x <= 0xFFFE)
        return int32_t((uint32_t(x) * repeat) & 0xFFFF);
    return x;
}

// The unpremultiplied colour at index t, stepping the stop pair k from the previous pixel's.
inline uint32_t colourat(const AffineCombiner *a, int32_t t, uint32_t &k)
{
    const KXGradientFillStop *ramp = a->ramp;
    uint32_t length = a->ramp_length;
    if (t <= int32_t(ramp[0].offset))
        return ramp[0].color;
    if (t >= int32_t(ramp[length - 1].offset))
        return ramp[length - 1].color;
    while (k > 0 && t < int32_t(ramp[k].offset))
        k--;
    while (k < length - 2 && t > int32_t(ramp[k + 1].offset))
        k++;
    uint32_t w = (ramp[k].difference * uint32_t(t - int32_t(ramp[k].offset))) >> 24;
    if (w > 255)
        w = 255;
    if (a->colours != nullptr)
        return a->colours[k * 256 + w];
    return lerp255(ramp[k].color, ramp[k + 1].color, w);
}

// The colours of 256 weights between each pair of stops; left null when the shape has fewer
// than four pixels for each entry (mixing per pixel is then cheaper), or without memory.
void makecolours(AffineCombiner *a, uint64_t pixels)
{
    uint32_t pairs = a->ramp_length - 1;
    if (pixels < uint64_t(pairs) * 1024)
        return;
    a->colours = new (std::nothrow) uint32_t[size_t(pairs) * 256];
    if (a->colours == nullptr)
        return;
    for (uint32_t k = 0; k < pairs; k++)
        for (uint32_t w = 0; w < 256; w++)
            a->colours[k * 256 + w] = lerp255(a->ramp[k].color, a->ramp[k + 1].color, w);
}

// Paints colour c (unpremultiplied) over d with coverage e (1..255).
inline void paint(uint32_t &d, uint32_t c, uint32_t e)
{
    uint32_t alpha = (c >> 24) * e / 255;
    if (alpha == 255) {
        d = c;
        return;
    }
    uint32_t s = mul255(c | 0xFF000000u, alpha);
    d = s + mul255(d, 255 - alpha);
}

// The number of bytes from m[0] on, at most n, that equal value.
inline int32_t runof(const uint8_t *m, int32_t n, uint8_t value)
{
    int32_t i = 0;
    uint64_t pattern = 0x0101010101010101ull * value;
    while (i + 8 <= n) {
        uint64_t eight;
        memcpy(&eight, m + i, 8);
        if (eight != pattern)
            break;
        i += 8;
    }
    while (i < n && m[i] == value)
        i++;
    return i;
}

// A linear gradient's row of colours that every row repeats (see AffineCombiner::row).
void makerow(AffineCombiner *a)
{
    a->row_made = true;
    if (a->row_width == 0)
        return;
    a->row = new (std::nothrow) uint32_t[a->row_width];
    if (a->row == nullptr)
        return;
    uint32_t u = uint32_t(a->u_start) + uint32_t(a->row_x) * uint32_t(a->dudx);
    uint32_t k = 0;
    for (uint32_t i = 0; i < a->row_width; i++, u += uint32_t(a->dudx))
        a->row[i] = colourat(a, compute_index(int32_t(u), a->mirror, a->repeat, a->wrap), k);
}

// Pixels x0 .. x1 - 1 of a linear gradient from its row of colours.
void combinerow(AffineCombiner *a, int32_t from, int32_t to, const uint8_t *m)
{
    uint32_t *d = a->bits;
    const uint32_t *row = a->row - a->row_x;
    int32_t x = from;
    while (x < to) {
        uint8_t e = m[x - from];
        if (e == 0) {
            x += runof(m + (x - from), to - x, 0);
            continue;
        }
        if (e == 255 && a->opaque) {
            int32_t n = runof(m + (x - from), to - x, 255);
            memcpy(d + x, row + x, size_t(n) * 4);
            x += n;
            continue;
        }
        paint(d[x], row[x], e);
        x++;
    }
}

template <int KIND> void KXGradientFillCombine(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t *m)
{
    AffineCombiner *a = static_cast<AffineCombiner *>(self);
    int32_t from = int32_t(x0), to = int32_t(x1);
    if (KIND == 3 && a->dudy == 0) {
        if (!a->row_made)
            makerow(a);
        if (a->row != nullptr && from >= a->row_x && int64_t(to) <= int64_t(a->row_x) + a->row_width) {
            combinerow(a, from, to, m);
            return;
        }
    }
    // Sums wrap as 32-bit integers do.
    uint32_t u = uint32_t(a->u_start) + uint32_t(from) * uint32_t(a->dudx);
    uint32_t v = uint32_t(a->v_start) + uint32_t(from) * uint32_t(a->dvdx);
    uint32_t k = 0;
    uint32_t *d = self->bits;
    int32_t x = from;
    while (x < to) {
        uint8_t e = *m;
        if (e == 0) {
            // An empty run is stepped over at once.
            int32_t n = runof(m, to - x, 0);
            x += n;
            m += n;
            u += uint32_t(n) * uint32_t(a->dudx);
            v += uint32_t(n) * uint32_t(a->dvdx);
            continue;
        }
        int32_t t =
            compute_index(position<KIND>(int32_t(u), int32_t(v), a->wrap), a->mirror, a->repeat, a->wrap);
        paint(d[x], colourat(a, t, k), e);
        x++;
        m++;
        u += uint32_t(a->dudx);
        v += uint32_t(a->dvdx);
    }
}

template <int KIND> void KXGradientFillBilinearCombine(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t *m)
{
    AffineCombiner *a = static_cast<AffineCombiner *>(self);
    int32_t from = int32_t(x0), to = int32_t(x1);
    if (to <= from)
        return;
    int32_t width = a->area.width;
    for (int r = 0; r < 2; r++) {
        uint32_t *out = a->samples + (r == 0 ? 0 : 2 * width);
        uint32_t k = 0;
        for (int32_t s = 2 * from; s < 2 * to; s++) {
            int32_t u = int32_t(uint32_t(a->u_start) + uint32_t(r * (a->dudy / 2)) +
                                uint32_t(s) * uint32_t(a->dudx / 2));
            int32_t v = int32_t(uint32_t(a->v_start) + uint32_t(r * (a->dvdy / 2)) +
                                uint32_t(s) * uint32_t(a->dvdx / 2));
            int32_t t = compute_index(position<KIND>(u, v, a->wrap), a->mirror, a->repeat, a->wrap);
            out[s - 2 * from] = colourat(a, t, k);
        }
    }
    const uint32_t *row0 = a->samples, *row1 = a->samples + 2 * width;
    for (int32_t x = from; x < to; x++, m++) {
        int32_t i = 2 * (x - from);
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sum = ((row0[i] >> shift) & 0xFF) + ((row0[i + 1] >> shift) & 0xFF) +
                           ((row1[i] >> shift) & 0xFF) + ((row1[i + 1] >> shift) & 0xFF);
            c |= (sum >> 2) << shift;
        }
        uint32_t alpha = (c >> 24) * *m / 255;
        uint32_t &d = self->bits[x];
        d = lerp255(d, c | 0xFF000000u, alpha);
    }
}

typedef void (*combine_t)(KXCombiner *, uint32_t, uint32_t, uint8_t *);
const combine_t s_normal[10] = {nullptr,
                                nullptr,
                                nullptr,
                                KXGradientFillCombine<3>,
                                KXGradientFillCombine<4>,
                                KXGradientFillCombine<5>,
                                KXGradientFillCombine<6>,
                                KXGradientFillCombine<7>,
                                KXGradientFillCombine<8>,
                                KXGradientFillCombine<9>};
const combine_t s_good[10] = {nullptr,
                              nullptr,
                              nullptr,
                              KXGradientFillBilinearCombine<3>,
                              KXGradientFillBilinearCombine<4>,
                              KXGradientFillBilinearCombine<5>,
                              KXGradientFillBilinearCombine<6>,
                              KXGradientFillBilinearCombine<7>,
                              KXGradientFillBilinearCombine<8>,
                              KXGradientFillBilinearCombine<9>};

// A colour that every pixel of a gradient without a defined transform takes: the first stop's.
void gradient_flat_combine(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t *m)
{
    AffineCombiner *a = static_cast<AffineCombiner *>(self);
    uint32_t c = a->ramp[0].color;
    for (int32_t x = int32_t(x0); x < int32_t(x1); x++, m++) {
        uint32_t alpha = (c >> 24) * *m / 255;
        uint32_t &d = self->bits[x];
        d = mul255(c | 0xFF000000u, alpha) + mul255(d, 255 - alpha);
    }
}

} // namespace

void calcClippingRegion(int16_t sx, uint16_t sw, int16_t cx, uint16_t cw, uint16_t &start, uint16_t &end)
{
    start = 0;
    end = 65535;
    if (sw == 0)
        return;
    // The products reach 65535 x 65535 for spans wider than 32768 pixels (a large card drawn
    // at print scale): they are taken in 64 bits so that the positions stay those of the span.
    if (cx == sx && cw != sw)
        end = uint16_t(int64_t(cw) * 65535 / sw);
    if (cx != sx) {
        start = uint16_t((int64_t(cx) - sx) * 65535 / sw);
        if (int32_t(cx) + cw != int32_t(sx) + sw)
            end = uint16_t((int64_t(cx) - sx + cw) * 65535 / sw);
    }
}

uint32_t *KXGradientFillRampCalculate(const KXGradientFillStop *stops, uint32_t count, uint16_t start,
                                      uint16_t end, uint32_t n)
{
    if (n == 0 || count == 0)
        return nullptr;
    uint32_t *table = new (std::nothrow) uint32_t[n];
    if (table == nullptr)
        return nullptr;
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; i++) {
        int64_t p = n == 1 ? start : int64_t(start) + int64_t(i) * (int64_t(end) - start) / int64_t(n - 1);
        if (p <= int64_t(stops[0].offset)) {
            table[i] = stops[0].color;
            continue;
        }
        while (k + 1 < count && int64_t(stops[k + 1].offset) <= p)
            k++;
        if (k + 1 >= count) {
            table[i] = stops[count - 1].color;
            continue;
        }
        const KXGradientFillStop &lo = stops[k], &hi = stops[k + 1];
        if (p == int64_t(lo.offset))
            table[i] = lo.color;
        else {
            uint32_t w = uint32_t((p - lo.offset) * 255 / (int64_t(hi.offset) - lo.offset));
            table[i] = lerp255(lo.color, hi.color, w);
        }
    }
    return table;
}

KXCombiner *KXGradientFillCreateCombiner(KXGradientFill *fill, const KXRectangle &rect,
                                         const KXRectangle &clip)
{
    if (fill == nullptr || fill->ramp == nullptr || fill->ramp_length < 2)
        return nullptr;
    KXRectangle area;
    if (rect.width == 0 || rect.height == 0)
        area = rect;
    else if (clip.width == 0 || clip.height == 0)
        area = clip;
    else
        area = KXU_intersect_rect(rect, clip);
    uint32_t kind = fill->kind;
    if (kind == 1 || kind == 2) {
        RampCombiner &r = s_gradient_combiner;
        uint16_t start, end;
        uint32_t n;
        if (kind == 1) {
            calcClippingRegion(rect.x, rect.width, area.x, area.width, start, end);
            n = area.width;
            r.begin = gradient_combiner_begin;
            r.advance = gradient_combiner_advance;
            r.blend = gradient_horizontal_combiner_blend;
            r.base = area.x;
        } else {
            calcClippingRegion(rect.y, rect.height, area.y, area.height, start, end);
            n = area.height;
            r.begin = gradient_vertical_begin;
            r.advance = gradient_combiner_incrementing_advance;
            r.blend = gradient_vertical_combiner_blend;
            r.base = 0;
            r.top = area.y;
        }
        r.combine = nullptr;
        r.end = gradient_combiner_end;
        delete[] r.table;
        r.table = KXGradientFillRampCalculate(fill->ramp, fill->ramp_length, start, end, n);
        if (r.table == nullptr)
            return nullptr;
        r.entries = n;
        for (uint32_t i = 0; i < n; i++) {
            uint32_t c = r.table[i], a = c >> 24;
            r.table[i] = (mul255(c, a) & 0x00FFFFFFu) | (a << 24);
        }
        return &r;
    }
    if (kind > 9 || fill->quality > 1)
        return nullptr;
    AffineCombiner &a = s_gradient_affine_combiner;
    a.begin = gradient_affine_combiner_begin;
    a.advance = gradient_affine_combiner_advance;
    a.blend = nullptr;
    int64_t dx1 = int64_t(fill->primary.x) - fill->origin.x, dy1 = int64_t(fill->primary.y) - fill->origin.y;
    int64_t dx2 = int64_t(fill->secondary.x) - fill->origin.x,
            dy2 = int64_t(fill->secondary.y) - fill->origin.y;
    int64_t det = dy1 * dx2 - dx1 * dy2;
    // The coordinates are worked out for the rectangle's top row and stepped from there to the
    // row the painting begins at, whatever the clip.
    int64_t topy = rect.y;
    a.top = rect.y;
    a.ramp = fill->ramp;
    a.ramp_length = fill->ramp_length;
    a.origin = fill->origin;
    a.mirror = fill->mirror != 0;
    a.repeat = fill->repeat;
    a.wrap = fill->wrap != 0;
    a.kind = uint8_t(kind);
    a.opaque = true;
    for (uint32_t i = 0; i < a.ramp_length; i++)
        a.opaque = a.opaque && (a.ramp[i].color >> 24) == 255;
    // What an earlier painting left when it was not ended.
    delete[] a.samples;
    a.samples = nullptr;
    delete[] a.colours;
    a.colours = nullptr;
    delete[] a.row;
    a.row = nullptr;
    a.row_made = false;
    a.row_x = area.x;
    a.row_width = area.width;
    if (det == 0) {
        // Collinear points define no transform: the first stop's colour everywhere.
        a.combine = gradient_flat_combine;
        a.end = gradient_affine_combiner_end;
        a.dudx = a.dudy = a.dvdx = a.dvdy = a.u_start = a.v_start = 0;
        return &a;
    }
    auto clamp32 = [](int64_t v) {
        return int32_t(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
    };
    a.dudx = clamp32(-65535 * dy2 / det);
    a.dudy = clamp32(65535 * dx2 / det);
    a.u_start = clamp32(65535 * (dy2 * fill->origin.x + dx2 * (topy - fill->origin.y)) / det);
    a.dvdx = clamp32(65535 * dy1 / det);
    a.dvdy = clamp32(-65535 * dx1 / det);
    a.v_start = clamp32(-65535 * (fill->origin.x * dy1 + (topy - fill->origin.y) * dx1) / det);
    // A linear gradient that repeats its row mixes each column once only.
    if (kind != 3 || a.dudy != 0 || fill->quality != 0)
        makecolours(&a, uint64_t(area.width) * area.height);
    if (fill->quality == 0) {
        a.u_start = wrapadd(a.u_start, (int64_t(a.dudx) + a.dudy) >> 1);
        a.v_start = wrapadd(a.v_start, (int64_t(a.dvdx) + a.dvdy) >> 1);
        a.end = gradient_affine_combiner_end;
        a.combine = s_normal[kind];
    } else {
        // Spans lie within the clip, which a shape wider than the gradient's rectangle fills
        // beyond the painted area: the buffer holds the clip's width.
        a.area = area;
        a.area.width = std::max(area.width, clip.width);
        a.samples = new (std::nothrow) uint32_t[size_t(4) * (a.area.width == 0 ? 1 : a.area.width)];
        if (a.samples == nullptr)
            return nullptr;
        a.u_start = wrapadd(a.u_start, (int64_t(a.dudx) + a.dudy) >> 2);
        a.v_start = wrapadd(a.v_start, (int64_t(a.dvdx) + a.dvdy) >> 2);
        a.end = gradient_affine_combiner_end;
        a.combine = s_good[kind];
    }
    return &a;
}
