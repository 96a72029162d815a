// Resampling of 32-bit pixels (alpha in bits 24 to 31, then red, green and blue): nearest
// neighbour, bilinear and the separable cubic spline, and the choice among them by an image's
// resize quality. Rows are dense (the stride is the width).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Nearest neighbour with 16.16 steps: destination row i takes source row (i x step) >> 16.
void KXI_scale_nearest(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw,
                       uint32_t dh);
// Bilinear with 24.8 positions advanced exactly and weights that sum to 255.
void KXI_scale_bilinear(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw,
                        uint32_t dh);
// One channel (the byte at shift) of n words at src (every srcstep words) resampled through the
// natural cubic spline to m values ORed into the zeroed words at dst (every dststep words).
// diag and rhs hold at least n values.
void KXI_resize_seq(const uint32_t *src, size_t n, size_t srcstep, uint32_t *dst, size_t m, size_t dststep,
                    int shift, double *diag, double *rhs);
// The four channels by rows, then by columns, through the cubic spline.
void KXI_scale_bicubic(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw,
                       uint32_t dh);
// By resize quality: 0 and 3 nearest neighbour, 1 bilinear, 2 bicubic.
void KXI_scale(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw, uint32_t dh,
               uint8_t quality);
