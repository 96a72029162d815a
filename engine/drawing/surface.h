// Premultiplied pixel surface helpers: conversions between colour-with-separate-alpha pixels
// (0x00RRGGBB beside a 1-bit mask or an 8-bit alpha plane) and premultiplied 0xAARRGGBB pixels,
// rectangle by rectangle, and moving coverage between masks and alpha planes.
//
// Every function takes the address of a rectangle's top-left pixel (or byte) and the bytes from
// one row to the next (the stride; 32-bit strides are used rounded down to a multiple of 4). A
// mask is 1 bit per pixel, most significant bit first, and may start at a bit offset 0-7 in its
// first byte. Source and destination are either the same rectangle or separate buffers.
#pragma once

#include <cstddef>
#include <cstdint>

// c x a / 255 rounded to the nearest integer, for bytes c and a.
inline uint32_t KXG_scale8(uint32_t c, uint32_t a)
{
    uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

// A colour (its alpha byte ignored) premultiplied by alpha a: 0 for a = 0, the colour with alpha
// 255 for a = 255, else each colour channel scaled by a and alpha a.
uint32_t KXG_premultiply(uint32_t pixel, uint8_t a);

// Into premultiplied form.
void surface_merge(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride, uint32_t width,
                   uint32_t height);
void surface_merge(void *pixels, uint32_t stride, uint32_t width, uint32_t height);
void surface_merge_with_mask(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                             const void *mask, uint32_t mask_stride, uint32_t bit_offset, uint32_t width,
                             uint32_t height);
void surface_merge_with_mask(void *pixels, uint32_t stride, const void *mask, uint32_t mask_stride,
                             uint32_t bit_offset, uint32_t width, uint32_t height);
void surface_merge_with_alpha(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                              const void *alpha, uint32_t alpha_stride, uint32_t width, uint32_t height);
void surface_merge_with_alpha(void *pixels, uint32_t stride, const void *alpha, uint32_t alpha_stride,
                              uint32_t width, uint32_t height);
void surface_merge_with_alpha_and_mask(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                                       const void *alpha, uint32_t alpha_stride, const void *mask,
                                       uint32_t mask_stride, uint32_t bit_offset, uint32_t width,
                                       uint32_t height);
void surface_merge_with_alpha_non_pre(void *pixels, uint32_t stride, const void *alpha, uint32_t alpha_stride,
                                      uint32_t width, uint32_t height);

// Out of premultiplied form.
void surface_unmerge(void *pixels, uint32_t stride, uint32_t width, uint32_t height);
void surface_unmerge_pre(void *pixels, uint32_t stride, uint32_t width, uint32_t height);
void surface_unmerge_pre_checking(void *pixels, uint32_t stride, uint32_t width, uint32_t height);
void surface_extract_alpha(const void *src, uint32_t src_stride, void *alpha, uint32_t alpha_stride,
                           uint32_t width, uint32_t height);
void surface_extract_mask(const void *src, uint32_t src_stride, void *mask, uint32_t mask_stride,
                          uint32_t width, uint32_t height, uint8_t threshold);

// Masks into alpha planes: each set mask bit writes value (255, or 0 for the inverted form) to
// its alpha byte, and every mask byte read is cleared. Masks start at bit 0 of each row.
void surface_mask_flush_to_alpha_base(void *alpha, uint32_t alpha_stride, void *mask, uint32_t mask_stride,
                                      uint32_t width, uint32_t height, uint8_t value);
void surface_mask_flush_to_alpha(void *alpha, uint32_t alpha_stride, void *mask, uint32_t mask_stride,
                                 uint32_t width, uint32_t height);
void surface_mask_flush_to_alpha_inverted(void *alpha, uint32_t alpha_stride, void *mask,
                                          uint32_t mask_stride, uint32_t width, uint32_t height);
