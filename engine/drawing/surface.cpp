// Premultiplied pixel surface helpers: merging colour with masks and alpha planes into
// premultiplied pixels and taking them apart again.
#include "surface.h"

namespace
{

// The multiplication is done in size_t, so on 64-bit platforms large surfaces do not overflow 32
// bits. A stride of 10 is used as 8, which keeps the rows as aligned for 32-bit access as the base
// address.
inline uint32_t *row32(void *base, uint32_t stride, uint32_t y)
{
    return reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(base) + size_t(stride & ~3u) * y);
}

inline const uint32_t *row32(const void *base, uint32_t stride, uint32_t y)
{
    return reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(base) + size_t(stride & ~3u) * y);
}

// Mask and alpha rows use the stride exactly as given, since bytes need no alignment.
inline const uint8_t *row8(const void *base, uint32_t stride, uint32_t y)
{
    return static_cast<const uint8_t *>(base) + size_t(stride) * y;
}

inline uint8_t *row8(void *base, uint32_t stride, uint32_t y)
{
    return static_cast<uint8_t *>(base) + size_t(stride) * y;
}

// Walks one row of a mask with a moving bit from a bit offset.
struct MaskBits {
    const uint8_t *byte;
    uint32_t bit;
    uint8_t value;
    // Reads the first byte at once, so a row must have at least one pixel. Offset 3 starts at bit
    // 0x10; only the low three bits of the offset count, so whole bytes must already be in the row
    // address.
    MaskBits(const uint8_t *row, uint32_t offset) : byte(row), bit(0x80u >> (offset & 7)), value(*row) {}
    // The current pixel's bit; steps to the next pixel (the next byte is loaded only when more
    // pixels remain).
    bool take(bool more)
    {
        bool set = (value & bit) != 0;
        bit >>= 1;
        // Without the test of more, a row that ends on a byte boundary would read one byte past
        // its mask.
        if (bit == 0 && more) {
            byte++;
            value = *byte;
            bit = 0x80;
        }
        return set;
    }
};

// Each colour channel c of a pixel with alpha a (0 < a < 255) as c x 255 / a, truncated; with
// check, a channel above the alpha becomes 255.
inline uint32_t unpremultiply(uint32_t p, bool check)
{
    uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return p;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = (p >> shift) & 0xFF;
        // With alpha 128 a channel of 64 gives 16320 / 128 = 127. A channel above its alpha
        // exceeds 255: 200 with alpha 100 gives 510, which the byte mask turns into 254 and the
        // check into 255.
        uint32_t v = check && c > a ? 255 : (c * 255 / a) & 0xFF;
        out |= v << shift;
    }
    return out;
}

} // namespace

uint32_t KXG_premultiply(uint32_t pixel, uint8_t a)
{
    // Full transparency clears the colour too, so such pixels are all zero.
    if (a == 0)
        return 0;
    if (a == 255)
        return pixel | 0xFF000000u;
    // Red and blue in one word, green alone, each product rounded as KXG_scale8 does.
    uint32_t rb = (pixel & 0x00FF00FFu) * a + 0x00800080u;
    // Adding the high byte of each product and shifting by 8 divides by 255 without a division.
    // Each half stays below 65536, so blue never carries into red. Channel 200 with alpha 128
    // gives 25600 + 128 = 25728, plus 100, shifted to 100.
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = KXG_scale8((pixel >> 8) & 0xFF, a);
    return (uint32_t(a) << 24) | rb | (g << 8);
}

// Makes every pixel opaque, whatever its alpha byte held. Each pixel is read before the same
// position is written, so source and destination may be the same rectangle.
void surface_merge(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride, uint32_t width,
                   uint32_t height)
{
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *d = row32(dst, dst_stride, y);
        const uint32_t *s = row32(src, src_stride, y);
        for (uint32_t x = 0; x < width; x++)
            d[x] = s[x] | 0xFF000000u;
    }
}

// The in-place form: passes one rectangle as both source and destination, as the other in-place
// overloads do.
void surface_merge(void *pixels, uint32_t stride, uint32_t width, uint32_t height)
{
    surface_merge(pixels, stride, pixels, stride, width, height);
}

void surface_merge_with_mask(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                             const void *mask, uint32_t mask_stride, uint32_t bit_offset, uint32_t width,
                             uint32_t height)
{
    // MaskBits reads a byte as soon as it is built, which an empty row may not have.
    if (width == 0)
        return;
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *d = row32(dst, dst_stride, y);
        const uint32_t *s = row32(src, src_stride, y);
        MaskBits bits(row8(mask, mask_stride, y), bit_offset);
        // A set bit gives an opaque pixel and a clear bit a zero pixel. The argument is false at
        // the last pixel, so the walk stops within the row's mask.
        for (uint32_t x = 0; x < width; x++)
            d[x] = bits.take(x + 1 < width) ? (s[x] | 0xFF000000u) : 0;
    }
}

void surface_merge_with_mask(void *pixels, uint32_t stride, const void *mask, uint32_t mask_stride,
                             uint32_t bit_offset, uint32_t width, uint32_t height)
{
    surface_merge_with_mask(pixels, stride, pixels, stride, mask, mask_stride, bit_offset, width, height);
}

// Each pixel's alpha comes from the plane alone; the alpha byte in the source is ignored.
void surface_merge_with_alpha(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                              const void *alpha, uint32_t alpha_stride, uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *d = row32(dst, dst_stride, y);
        const uint32_t *s = row32(src, src_stride, y);
        const uint8_t *a = row8(alpha, alpha_stride, y);
        for (uint32_t x = 0; x < width; x++)
            d[x] = KXG_premultiply(s[x], a[x]);
    }
}

void surface_merge_with_alpha(void *pixels, uint32_t stride, const void *alpha, uint32_t alpha_stride,
                              uint32_t width, uint32_t height)
{
    surface_merge_with_alpha(pixels, stride, pixels, stride, alpha, alpha_stride, width, height);
}

void surface_merge_with_alpha_and_mask(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                                       const void *alpha, uint32_t alpha_stride, const void *mask,
                                       uint32_t mask_stride, uint32_t bit_offset, uint32_t width,
                                       uint32_t height)
{
    // Same reason as in the mask form: with no pixels, the mask row must not be read.
    if (width == 0)
        return;
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *d = row32(dst, dst_stride, y);
        const uint32_t *s = row32(src, src_stride, y);
        const uint8_t *a = row8(alpha, alpha_stride, y);
        MaskBits bits(row8(mask, mask_stride, y), bit_offset);
        // The mask decides first, and a clear bit gives zero whatever the alpha. The bit is taken
        // for every pixel, which keeps the mask in step with x.
        for (uint32_t x = 0; x < width; x++)
            d[x] = bits.take(x + 1 < width) ? KXG_premultiply(s[x], a[x]) : 0;
    }
}

// Only places the alpha byte beside the colour. The channels are not scaled, so the result is not
// premultiplied.
void surface_merge_with_alpha_non_pre(void *pixels, uint32_t stride, const void *alpha, uint32_t alpha_stride,
                                      uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *p = row32(pixels, stride, y);
        const uint8_t *a = row8(alpha, alpha_stride, y);
        for (uint32_t x = 0; x < width; x++)
            p[x] = (p[x] & 0x00FFFFFFu) | (uint32_t(a[x]) << 24);
    }
}

// Clears the alpha byte and leaves the colour channels as they are, without dividing by alpha.
void surface_unmerge(void *pixels, uint32_t stride, uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *p = row32(pixels, stride, y);
        for (uint32_t x = 0; x < width; x++)
            p[x] &= 0x00FFFFFFu;
    }
}

// Divides the alpha back out. It expects no channel above its alpha, since the quotient is cut to
// a byte and would wrap around.
void surface_unmerge_pre(void *pixels, uint32_t stride, uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *p = row32(pixels, stride, y);
        for (uint32_t x = 0; x < width; x++)
            p[x] = unpremultiply(p[x], false);
    }
}

// As surface_unmerge_pre, but a channel above its alpha is held at 255 instead of wrapping around.
void surface_unmerge_pre_checking(void *pixels, uint32_t stride, uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *p = row32(pixels, stride, y);
        for (uint32_t x = 0; x < width; x++)
            p[x] = unpremultiply(p[x], true);
    }
}

void surface_extract_alpha(const void *src, uint32_t src_stride, void *alpha, uint32_t alpha_stride,
                           uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; y++) {
        const uint32_t *s = row32(src, src_stride, y);
        uint8_t *a = row8(alpha, alpha_stride, y);
        for (uint32_t x = 0; x < width; x++)
            a[x] = uint8_t(s[x] >> 24);
    }
}

void surface_extract_mask(const void *src, uint32_t src_stride, void *mask, uint32_t mask_stride,
                          uint32_t width, uint32_t height, uint8_t threshold)
{
    for (uint32_t y = 0; y < height; y++) {
        const uint32_t *s = row32(src, src_stride, y);
        uint8_t *m = row8(mask, mask_stride, y);
        uint8_t value = 0;
        for (uint32_t x = 0; x < width; x++) {
            // Strictly greater: threshold 0 marks every pixel with some alpha, and threshold 255
            // marks none.
            if ((s[x] >> 24) > threshold)
                value |= uint8_t(0x80u >> (x & 7));
            // Bits are gathered and written a byte at a time, so the old mask contents are
            // replaced and not merged.
            if ((x & 7) == 7) {
                m[x >> 3] = value;
                value = 0;
            }
        }
        // The last, partly filled byte. Width 10 writes m[0] in the loop and m[1] here, with its
        // two top bits from pixels and the other six set to 0.
        if ((width & 7) != 0)
            m[width >> 3] = value;
    }
}

// Moves coverage out of the mask: set bits write value, clear bits leave their alpha byte alone.
// The mask is empty afterward, so a second flush changes nothing until new bits are set.
void surface_mask_flush_to_alpha_base(void *alpha, uint32_t alpha_stride, void *mask, uint32_t mask_stride,
                                      uint32_t width, uint32_t height, uint8_t value)
{
    for (uint32_t y = 0; y < height; y++) {
        uint8_t *a = row8(alpha, alpha_stride, y);
        uint8_t *m = row8(mask, mask_stride, y);
        for (uint32_t x = 0; x < width; x += 8) {
            uint8_t bits = m[x >> 3];
            // The whole byte is cleared, including bits beyond width in the row's last byte, which
            // reach no alpha byte.
            m[x >> 3] = 0;
            // Limits the last group to the pixels that remain: width 10 handles 8 and then 2.
            uint32_t n = width - x < 8 ? width - x : 8;
            for (uint32_t i = 0; i < n; i++)
                if ((bits & (0x80u >> i)) != 0)
                    a[x + i] = value;
        }
    }
}

// Marked pixels become fully opaque in the alpha plane.
void surface_mask_flush_to_alpha(void *alpha, uint32_t alpha_stride, void *mask, uint32_t mask_stride,
                                 uint32_t width, uint32_t height)
{
    surface_mask_flush_to_alpha_base(alpha, alpha_stride, mask, mask_stride, width, height, 255);
}

// Marked pixels become fully transparent, which cuts the mask's shape out of the alpha plane.
void surface_mask_flush_to_alpha_inverted(void *alpha, uint32_t alpha_stride, void *mask,
                                          uint32_t mask_stride, uint32_t width, uint32_t height)
{
    surface_mask_flush_to_alpha_base(alpha, alpha_stride, mask, mask_stride, width, height, 0);
}
