// KXCombiner: the span painter between the scan converter and a layer's pixels. The scan
// converter says which pixels of a row a shape covers and by how much; the combiner paints
// them (a solid colour, a pattern tile, a gradient) blended by the coverage.
#pragma once

#include <cstddef>
#include <cstdint>

struct KXCombiner {
    // Positions the painter on row y (drawing coordinates).
    void (*begin)(KXCombiner *self, uint32_t y);
    // Moves the painter down by rows.
    void (*advance)(KXCombiner *self, int32_t rows);
    // Paints pixels x0 .. x1 - 1 of the current row with one coverage (0..255).
    void (*blend)(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t coverage);
    // Paints pixels x0 .. x1 - 1, pixel x0 + i with coverage[i]; may be null.
    void (*combine)(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t *coverage);
    void (*end)(KXCombiner *self);
    // The pixel of drawing coordinate (0, 0) of the destination layer (the current row's start
    // once begin has run), and the layer's row length in pixels.
    uint32_t *bits;
    uint32_t stride;
};

// The solid combiner: colour 0xFF000000 with the foreground's pixel in the low 24 bits.
struct KXSolidCombiner : KXCombiner {
    uint32_t colour;
};

// The pattern combiner over a tile of pixels (drawn opaque).
struct KXPatternCombiner : KXCombiner {
    uint32_t *tile_bits;
    uint32_t tile_stride; // pixels per tile row
    int32_t origin_x;
    int32_t origin_y;
    int32_t tile_width;
    int32_t tile_height;
    int32_t row_offset; // index, in tile pixels, of the tile row the current row shows
};

// Fills in the operations of the two combiners.
void KXG_solidcombiner(KXSolidCombiner &c, uint32_t colour);
void KXG_patterncombiner(KXPatternCombiner &c, uint32_t *tile, uint32_t tilestride, int32_t width,
                         int32_t height, int32_t originx, int32_t originy);

// c x k / 255 rounded, on the four bytes of a pixel at once.
inline uint32_t KXG_scalepixel(uint32_t p, uint32_t k)
{
    uint32_t rb = (p & 0x00FF00FFu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * k + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Per byte, (t + (t >> 8)) >> 8 for t = a x e + b x (255 - e) + 128: a mixed with b by e, one
// rounding for the sum.
inline uint32_t KXG_mixpixel(uint32_t a, uint32_t b, uint32_t e)
{
    uint32_t rb = (a & 0x00FF00FFu) * e + (b & 0x00FF00FFu) * (255 - e) + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((a >> 8) & 0x00FF00FFu) * e + ((b >> 8) & 0x00FF00FFu) * (255 - e) + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}
