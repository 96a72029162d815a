// KXBitmap: an in-memory raster that images, cursors, patterns and the dropper move between the
// engine and the screen device, and the KXG_ functions that make, copy, free, read, write and
// scale any raster (the screen device's raster operations call them).
#pragma once

#include <cstdint>

struct KXBitmap {
    uint16_t width;
    uint16_t height;
    uint16_t format;     // 1: one plane per depth bit for 1 bit per pixel, else packed pixels
    uint8_t *data;       // owned, new[]-allocated: height rows of bytes_per_line bytes (per plane)
    uint8_t byte_order;  // 1
    uint8_t bitmap_unit; // 32
    uint8_t bit_order;   // 1
    uint8_t bitmap_pad;  // 32
    uint8_t depth;       // bits of a pixel value
    uint8_t bits_per_pixel;
    uint32_t bytes_per_line;
    // 0xFF each in a raster that a drawing context's lock gives; drawing never reads them.
    uint32_t red_mask = 0;
    uint32_t green_mask = 0;
    uint32_t blue_mask = 0;
};

// Bytes per line of a raster: (width x bits + 31) / 8, rounded down to a multiple of 4.
inline uint32_t KXU_rasterbytes(uint32_t width, uint32_t bits)
{
    return ((width * bits + 31) / 8) & ~3u;
}

// A raster record of the standard layout (byte and bit order 1, unit and pad 32) with the given
// format, size, depth, bits per pixel and bytes per line; its data is zeroed and has room for
// extrarows more rows below the last. Null when there is no memory.
KXBitmap *KXG_newraster(uint16_t format, uint16_t width, uint16_t height, uint8_t depth, uint8_t bits,
                        uint32_t bpl, uint32_t extrarows);
// A new raster of width x height pixels of depth bits (bits per pixel equal to the depth, rows
// of KXU_rasterbytes bytes); with clear every byte is value. Null when there is no memory.
KXBitmap *KXG_createraster(uint16_t depth, uint16_t width, uint16_t height, bool clear, uint8_t value);
// Frees a raster and its data (null is ignored).
void KXG_destroyraster(KXBitmap *image);
// A copy of source, every byte inverted when invert is set; null for a null source.
KXBitmap *KXG_copyraster(KXBitmap *source, bool invert);
// The pixel value at x, y (0 outside the raster).
uint32_t KXG_getpixel(const KXBitmap *image, int16_t x, int16_t y);
// Sets the pixel at x, y (1, 8, 16 and 32 bits per pixel; nothing outside the raster).
void KXG_setpixel(KXBitmap *image, int16_t x, int16_t y, uint32_t value);
// Fills dest (made at the wanted size, with the source's bits per pixel) from source,
// nearest neighbour.
void KXG_scaleraster(const KXBitmap *source, KXBitmap *dest);
// One row of sw pixels (units of 8, 16 or 32 bits; bits from the most significant) into dw.
void KXG_scaleline1(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw);
void KXG_scaleline8(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw);
void KXG_scaleline16(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw);
void KXG_scaleline32(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw);
