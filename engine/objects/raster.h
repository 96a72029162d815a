// KXBitmap: an in-memory raster that images, cursors, patterns and the dropper move between the
// engine and the screen device, and the pixel access and nearest-neighbour scaling that work on
// any raster (members of KXUIDC, raster.cpp).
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
};

// Bytes per line of a raster: (width x bits + 31) / 8, rounded down to a multiple of 4.
inline uint32_t KXU_rasterbytes(uint32_t width, uint32_t bits)
{
    return ((width * bits + 31) / 8) & ~3u;
}
