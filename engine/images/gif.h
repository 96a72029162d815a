// The GIF codec: decoding GIF87a and GIF89a bytes into composed frames of 32-bit pixels with
// their masks, and encoding colour indices as a single-frame GIF with LZW.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry.h"

// One frame: the whole picture as it shows at that frame.
struct KXGifFrame {
    std::vector<uint32_t> pixels; // 0xFFRRGGBB, rows from the top; 0 outside the mask
    std::vector<uint8_t> mask;    // one byte a pixel, 1 where opaque; empty: no mask
    uint32_t delay = 1;           // hundredths of a second, at least 1
};

struct KXGifPicture {
    uint16_t width = 0; // the logical screen
    uint16_t height = 0;
    std::vector<KXColor> colors; // the global colour table (16-bit components)
    std::vector<KXGifFrame> frames;
};

// Limits of the decoder: what a file may make before its data prove it.
enum {
    // A logical screen of more pixels than this is made only when the frame's data gave at
    // least a quarter of them.
    KXGIF_FREE_SCREEN = 1 << 22,
    // All frames together hold at most this many pixels (a frame counts at least 64); decoding
    // stops there, keeping the frames made.
    KXGIF_FRAME_BUDGET = 1 << 26,
};

// Decodes the bytes; constantmask gives every later frame the first frame's mask. Damaged data
// end decoding quietly with the frames made so far; false when there is no frame at all.
bool KXGIF_decode(const uint8_t *data, size_t length, bool constantmask, KXGifPicture &out);

// The LZW data of one image (from the root size byte on, in sub-blocks) into out, at most size
// bytes in the order decoded; returns the bytes decoded and moves at past what was read.
size_t KXGIF_lzwdecode(const uint8_t *data, size_t length, size_t &at, uint8_t *out, size_t size);

// The LZW data (the minimum code size byte, sub-blocks of at most 254 bytes, the 0 block) of
// the pixels, each below 2^codesize.
void KXGIF_lzwencode(const uint8_t *pixels, size_t count, uint8_t codesize, std::vector<uint8_t> &out);

// A single-frame GIF of indices into the colour table (at most 256 colours); with a mask (one
// byte a pixel, 0 transparent) and fewer than 256 colours, the transparent pixels take the index
// after the table, written as white.
std::vector<uint8_t> KXGIF_encode(const uint8_t *indices, uint16_t width, uint16_t height,
                                  const KXColor *colors, uint16_t ncolors, const uint8_t *mask);
