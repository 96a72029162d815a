// The solid and pattern combiners.
#include "combiner.h"

namespace
{

void solid_combiner_begin(KXCombiner *self, uint32_t y)
{
    // y is read back as signed, so a row above the drawing origin moves the pointer up: y =
    // 0xFFFFFFFF becomes -1 and steps back one stride. The step adds to bits, so a second begin
    // without resetting bits would start from the wrong row.
    self->bits += ptrdiff_t(self->stride) * int32_t(y);
}

void solid_combiner_advance(KXCombiner *self, int32_t rows)
{
    self->bits += ptrdiff_t(self->stride) * rows;
}

void solid_combiner_blend(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t coverage)
{
    uint32_t colour = static_cast<KXSolidCombiner *>(self)->colour;
    uint32_t *d = self->bits;
    int32_t from = int32_t(x0), to = int32_t(x1);
    if (coverage == 255) {
        for (int32_t x = from; x < to; x++)
            d[x] = colour;
        return;
    }
    if (coverage == 0)
        return;
    // The colour's share is scaled once for the whole span. A byte of 255 scaled by k gives
    // exactly k, so the two shares of a pixel add up to at most 255 per byte and nothing carries
    // into the next byte.
    uint32_t c = KXG_scalepixel(colour, coverage);
    for (int32_t x = from; x < to; x++)
        d[x] = c + KXG_scalepixel(d[x], 255 - coverage);
}

void solid_combiner_combine(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t *coverage)
{
    uint32_t colour = static_cast<KXSolidCombiner *>(self)->colour;
    uint32_t *d = self->bits;
    int32_t from = int32_t(x0), to = int32_t(x1);
    for (int32_t x = from; x < to; x++) {
        uint8_t e = *coverage++;
        if (e == 255)
            d[x] = colour;
        else if (e != 0)
            d[x] = KXG_mixpixel(colour, d[x], e);
    }
}

void combiner_end(KXCombiner *) {}

inline int32_t posmod(int64_t a, int64_t b)
{
    // The remainder takes the sign of a, so a negative one is lifted by b: for a = -3 and b = 8, r
    // is -3 and the answer is 5. b must be positive.
    int64_t r = a % b;
    return int32_t(r < 0 ? r + b : r);
}

void pattern_combiner_begin(KXCombiner *self, uint32_t y)
{
    KXPatternCombiner *p = static_cast<KXPatternCombiner *>(self);
    self->bits += ptrdiff_t(self->stride) * int32_t(y);
    p->row_offset = posmod(int64_t(int32_t(y)) - p->origin_y, p->tile_height) * int32_t(p->tile_stride);
}

void pattern_combiner_advance(KXCombiner *self, int32_t rows)
{
    KXPatternCombiner *p = static_cast<KXPatternCombiner *>(self);
    self->bits += ptrdiff_t(self->stride) * rows;
    // The offset counts pixels, so it wraps at the whole tile's pixel count and stays a multiple
    // of tile_stride. With stride 8 and height 4, moving down 2 rows from offset 24 gives 40 mod
    // 32 = 8, which is row 1.
    p->row_offset =
        posmod(int64_t(rows) * p->tile_stride + p->row_offset, int64_t(p->tile_height) * p->tile_stride);
}

void pattern_combiner_blend(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t coverage)
{
    KXPatternCombiner *p = static_cast<KXPatternCombiner *>(self);
    if (coverage == 0)
        return;
    const uint32_t *row = p->tile_bits + p->row_offset;
    uint32_t *d = self->bits;
    int32_t from = int32_t(x0), to = int32_t(x1);
    // Only the first column needs the division; the loop then counts up and wraps at the tile's
    // width.
    int32_t column = posmod(int64_t(from) - p->origin_x, p->tile_width);
    for (int32_t x = from; x < to; x++) {
        uint32_t t = row[column] | 0xFF000000u;
        d[x] = coverage == 255 ? t : KXG_mixpixel(t, d[x], coverage);
        if (++column == p->tile_width)
            column = 0;
    }
}

} // namespace

void KXG_solidcombiner(KXSolidCombiner &c, uint32_t colour)
{
    c.begin = solid_combiner_begin;
    c.advance = solid_combiner_advance;
    c.blend = solid_combiner_blend;
    c.combine = solid_combiner_combine;
    c.end = combiner_end;
    c.colour = colour;
}

void KXG_patterncombiner(KXPatternCombiner &c, uint32_t *tile, uint32_t tilestride, int32_t width,
                         int32_t height, int32_t originx, int32_t originy)
{
    c.begin = pattern_combiner_begin;
    c.advance = pattern_combiner_advance;
    c.blend = pattern_combiner_blend;
    // With no combine operation, a caller has to test for null and paint through blend instead.
    c.combine = nullptr;
    c.end = combiner_end;
    c.tile_bits = tile;
    c.tile_stride = tilestride;
    c.tile_width = width;
    c.tile_height = height;
    c.origin_x = originx < 0 ? originx + width : originx;
    c.origin_y = originy < 0 ? originy + height : originy;
    c.row_offset = 0;
}
