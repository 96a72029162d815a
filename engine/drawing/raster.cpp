// Rasters: making, copying, reading and freeing them, pixel access by bits per pixel, and the
// nearest-neighbour scaler that every screen device uses.
#include "raster.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// One row of units of type T scaled from sw to dw units, nearest neighbour with an error term
// as in Bresenham's line algorithm. Equal widths take the shrinking path, which copies every
// unit (the enlarging path's error term would repeat the next-to-last unit over the last).
template <class T> void scaleunits(const uint8_t *src, uint8_t *dst, uint32_t sw, uint32_t dw)
{
    // Besides having nothing to copy, an empty source would leave the enlarging path reading a
    // unit that isn't there.
    if (sw == 0 || dw == 0)
        return;
    const int32_t s = int32_t(sw), d = int32_t(dw);
    uint32_t si = 0, di = 0;
    // Units travel through memcpy because the rows are plain bytes and need not be aligned for T.
    T unit;
    if (s >= d) {
        // Shrinking steps through the source and copies a unit whenever e is not negative. From 4
        // units to 2, e runs 0, -4, 0, -4, so units 0 and 2 are kept.
        int32_t e = 2 * d - s;
        for (; si < sw; si++) {
            if (e >= 0) {
                if (di < dw) {
                    memcpy(&unit, src + si * sizeof(T), sizeof(T));
                    memcpy(dst + di * sizeof(T), &unit, sizeof(T));
                    di++;
                }
                e += 2 * d - 2 * s;
            } else
                e += 2 * d;
        }
        return;
    }
    // Enlarging steps through the destination and moves to the next source unit after a copy made
    // with e not negative. From 2 units to 4, e runs -2, 0, -6, -4, which gives units 0, 0, 1, 1.
    int32_t e = 2 * s - 2 - d;
    for (; di < dw; di++) {
        memcpy(&unit, src + si * sizeof(T), sizeof(T));
        memcpy(dst + di * sizeof(T), &unit, sizeof(T));
        if (e >= 0) {
            e += 2 * s - 2 - 2 * d;
            // Keeps the source index on the last unit at most, so no step reads past the row.
            if (si + 1 < sw)
                si++;
        } else
            e += 2 * s - 2;
    }
}

} // namespace

KXBitmap *KXG_newraster(uint16_t format, uint16_t width, uint16_t height, uint8_t depth, uint8_t bits,
                        uint32_t bpl, uint32_t extrarows)
{
    KXBitmap *b = new (std::nothrow) KXBitmap;
    if (b == nullptr)
        return nullptr;
    b->width = width;
    b->height = height;
    b->format = format;
    b->byte_order = 1;
    b->bit_order = 1;
    b->bitmap_unit = 32;
    b->bitmap_pad = 32;
    b->depth = depth;
    b->bits_per_pixel = bits;
    b->bytes_per_line = bpl;
    // Worked out as size_t so that a long line times many rows doesn't wrap in 32 bits. The extra
    // rows are allocated but not counted in height, so code that goes by height doesn't see them.
    size_t size = size_t(bpl) * (size_t(height) + extrarows);
    // At least one byte is asked for, so that a raster without rows or columns still has data of
    // its own. The empty parentheses zero the array.
    b->data = new (std::nothrow) uint8_t[size == 0 ? 1 : size]();
    if (b->data == nullptr) {
        delete b;
        return nullptr;
    }
    return b;
}

KXBitmap *KXG_createraster(uint16_t depth, uint16_t width, uint16_t height, bool clear, uint8_t value)
{
    // Lines are padded to 4 bytes: 33 pixels of 1 bit take (33 + 31) / 8 = 8 bytes.
    uint32_t bpl = KXU_rasterbytes(width, depth);
    KXBitmap *b = KXG_newraster(1, width, height, uint8_t(depth), uint8_t(depth), bpl, 0);
    // KXG_newraster has zeroed the data already, so clear makes a difference for a value other
    // than 0.
    if (b != nullptr && clear)
        memset(b->data, value, size_t(bpl) * height);
    return b;
}

void KXG_destroyraster(KXBitmap *image)
{
    if (image == nullptr)
        return;
    delete[] image->data;
    delete image;
}

KXBitmap *KXG_copyraster(KXBitmap *source, bool invert)
{
    if (source == nullptr)
        return nullptr;
    KXBitmap *b = KXG_newraster(source->format, source->width, source->height, source->depth,
                                source->bits_per_pixel, source->bytes_per_line, 0);
    if (b == nullptr)
        return nullptr;
    // Line length and layout are the same in both rasters, so the rows can be copied as one block,
    // padding included.
    size_t size = size_t(source->bytes_per_line) * source->height;
    if (size != 0)
        memcpy(b->data, source->data, size);
    // Inversion works on bytes whatever the pixel size, so 0x0F becomes 0xF0 and the padding at
    // the end of each row is inverted too.
    if (invert)
        for (size_t i = 0; i < size; i++)
            b->data[i] = uint8_t(~b->data[i]);
    return b;
}

uint32_t KXG_getpixel(const KXBitmap *image, int16_t x, int16_t y)
{
    // The sign tests come first, and below them x and y can be used as unsigned offsets.
    if (image == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return 0;
    const uint8_t *row = image->data + size_t(image->bytes_per_line) * uint32_t(y);
    switch (image->bits_per_pixel) {
    case 1: {
        // One bit in each plane; the first plane holds the most significant bit.
        size_t plane = size_t(image->bytes_per_line) * image->height;
        uint32_t value = 0;
        for (uint8_t p = 0; p < (image->depth == 0 ? 1 : image->depth); p++)
            value = (value << 1) | ((row[plane * p + x / 8] & (0x80 >> (x % 8))) != 0 ? 1u : 0u);
        return value;
    }
    case 2:
        // Pixels fill a byte from its low bits upwards, unlike the 1-bit case: x = 5 is in byte 1,
        // shifted down by 2.
        return (row[x / 4] >> (2 * (x % 4))) & 3;
    case 4:
        // The even pixel is in the low half of the byte: x = 3 is the high half of byte 1.
        return (row[x / 2] >> (4 * (x % 2))) & 15;
    case 8:
        return row[x];
    case 16: {
        // Read in host byte order and through memcpy, since data is a byte array with no promise
        // of alignment. KXG_setpixel writes the same way, so a value written comes back unchanged.
        uint16_t v;
        memcpy(&v, row + 2 * size_t(x), 2);
        return v;
    }
    case 32: {
        uint32_t v;
        memcpy(&v, row + 4 * size_t(x), 4);
        return v;
    }
    default:
        fprintf(stderr, "KXImage: ERROR unsupported depth %d\n", image->depth);
        return 0;
    }
}

void KXG_setpixel(KXBitmap *image, int16_t x, int16_t y, uint32_t value)
{
    if (image == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return;
    uint8_t *row = image->data + size_t(image->bytes_per_line) * uint32_t(y);
    switch (image->bits_per_pixel) {
    case 1:
        // Any value other than 0 sets the bit; the other seven pixels in the byte are kept.
        if (value != 0)
            row[x / 8] |= uint8_t(0x80 >> (x % 8));
        else
            row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
        break;
    case 8:
        row[x] = uint8_t(value);
        break;
    case 16: {
        uint16_t v = uint16_t(value);
        memcpy(row + 2 * size_t(x), &v, 2);
        break;
    }
    case 32:
        memcpy(row + 4 * size_t(x), &value, 4);
        break;
    default:
        break;
    }
}

void KXG_scaleline1(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw)
{
    if (sw == 0 || dw == 0)
        return;
    const int32_t s = sw, d = dw;
    uint32_t si = 0, di = 0;
    uint8_t out = 0;
    // Collects bits in out and stores a byte when its eighth bit arrives. Whole bytes are
    // overwritten, so earlier contents of dst don't show through.
    auto put = [&](bool bit) {
        if (bit)
            out |= uint8_t(0x80 >> (di % 8));
        if (di % 8 == 7) {
            dst[di / 8] = out;
            out = 0;
        }
        di++;
    };
    auto get = [&](uint32_t i) { return (src[i / 8] & (0x80 >> (i % 8))) != 0; };
    // The same error terms as in scaleunits, so a 1-bit mask picks the same columns as an 8, 16 or
    // 32-bit image scaled between the same widths.
    if (s >= d) {
        int32_t e = 2 * d - s;
        for (; si < sw; si++) {
            if (e >= 0) {
                if (di < dw)
                    put(get(si));
                e += 2 * d - 2 * s;
            } else
                e += 2 * d;
        }
    } else {
        int32_t e = 2 * s - 2 - d;
        while (di < dw) {
            put(get(si));
            if (e >= 0) {
                e += 2 * s - 2 - 2 * d;
                if (si + 1 < sw)
                    si++;
            } else
                e += 2 * s - 2;
        }
    }
    // A last partial byte, its remaining low bits 0.
    if (di % 8 != 0)
        dst[di / 8] = out;
}

void KXG_scaleline8(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw)
{
    // Also moves the packed rows of 2 and 4 bits, which scalerow passes with widths counted in
    // bytes.
    scaleunits<uint8_t>(src, dst, sw, dw);
}

void KXG_scaleline16(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw)
{
    scaleunits<uint16_t>(src, dst, sw, dw);
}

void KXG_scaleline32(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw)
{
    scaleunits<uint32_t>(src, dst, sw, dw);
}

// Scales one row by the source's bits per pixel; 2 and 4 bits move whole bytes (groups of 4
// or 2 pixels), and a row of any other depth is left alone.
static void scalerow(const KXBitmap *source, const uint8_t *src, uint8_t *dst, uint16_t dw)
{
    uint16_t sw = source->width;
    switch (source->bits_per_pixel) {
    case 1:
        KXG_scaleline1(src, dst, sw, dw);
        break;
    case 2:
        KXG_scaleline8(src, dst, uint16_t(sw / 4), uint16_t(dw / 4));
        break;
    case 4:
        KXG_scaleline8(src, dst, uint16_t(sw / 2), uint16_t(dw / 2));
        break;
    case 8:
        KXG_scaleline8(src, dst, sw, dw);
        break;
    case 16:
        KXG_scaleline16(src, dst, sw, dw);
        break;
    case 32:
        KXG_scaleline32(src, dst, sw, dw);
        break;
    default:
        break;
    }
}

void KXG_scaleraster(const KXBitmap *source, KXBitmap *dest)
{
    // Rows are copied without converting pixels, so both rasters need the same bits per pixel;
    // otherwise dest is left as it was.
    if (source == nullptr || dest == nullptr || source->height == 0 || dest->height == 0 ||
        source->bits_per_pixel != dest->bits_per_pixel)
        return;
    const int32_t sh = source->height, dh = dest->height;
    const uint32_t sbpl = source->bytes_per_line, dbpl = dest->bytes_per_line;
    const uint16_t dw = dest->width;
    if (sh >= dh) {
        // Rows are chosen as scaleunits chooses units: from 4 rows to 2, rows 0 and 2 are used and
        // the others are never scaled.
        int32_t e = 2 * dh - sh;
        int32_t di = 0;
        for (int32_t si = 0; si < sh; si++) {
            if (e >= 0) {
                if (di < dh)
                    scalerow(source, source->data + sbpl * uint32_t(si), dest->data + dbpl * uint32_t(di++),
                             dw);
                e += 2 * dh - 2 * sh;
            } else
                e += 2 * dh;
        }
        return;
    }
    int32_t e = 2 * sh - dh;
    int32_t si = 0;
    // The first row is made before the loop because a repeated row copies the one above it, and
    // row 0 has none.
    scalerow(source, source->data, dest->data, dw);
    e += 2 * sh - 2 * dh;
    for (int32_t di = 1; di < dh; di++) {
        uint8_t *row = dest->data + dbpl * uint32_t(di);
        // From 2 rows to 4, e is -4, 0, -4 for rows 1 to 3, so row 1 repeats row 0, row 2 is
        // scaled from source row 1 and row 3 repeats row 2.
        if (e >= 0) {
            if (si + 1 < sh)
                si++;
            scalerow(source, source->data + sbpl * uint32_t(si), row, dw);
            e += 2 * sh - 2 * dh;
        } else {
            // A repeated row is copied whole instead of being scaled again.
            memcpy(row, row - dbpl, dbpl);
            e += 2 * sh;
        }
    }
}
