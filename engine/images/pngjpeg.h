// The JPEG and PNG glue: decoding the stored bytes through libjpeg and libpng into 32-bit pixels
// (with the mask, alpha and colour table PNG data carry) and encoding pixels back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry.h"

// A decoded picture: pixels 0xAARRGGBB (alpha 255 for JPEG and opaque PNG), or for palette and
// grey PNG data of 8 bits or fewer the colour indices and their table.
struct KXDecodedPicture {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint32_t> pixels; // true colour: one a pixel
    std::vector<uint8_t> indices; // indexed: one a pixel (empty for true colour)
    std::vector<KXColor> colors;  // indexed: the table
    std::vector<uint8_t> mask;    // one byte a pixel, 1 opaque; empty: opaque (so too for
                                  // alpha that is 255 throughout)
    std::vector<uint8_t> alpha;   // one byte a pixel when some alpha is neither 0 nor 255
};

// Pictures are made only when the bytes can hold them: zlib expands at most 1032 to 1 and a
// JPEG block of 64 pixels takes at least a few bits, so a header claiming more pixels than
// this many times the bytes is refused before anything is allocated for its pixels. A PNG of
// few bits a pixel can pass that rule with a size whose decoded pixels (several bytes each)
// would take gigabytes, and so can a JPEG cut short, whose missing rows the library fills: a
// picture of more pixels than the budget is refused too, as GIF's frames are.
enum {
    KXPNG_MAX_EXPANSION = 1100,
    KXJPEG_MAX_EXPANSION = 4096,
    KXPNG_MAX_PIXELS = 1 << 26,
    KXJPEG_MAX_PIXELS = KXPNG_MAX_PIXELS,
};

// Decoding: false on damaged or unknown data (the library's text then goes to standard error:
// "JPEG: not recognized as a JPEG file", "libpng read error"), nothing built.
bool KXJPEG_decode(const uint8_t *data, size_t length, KXDecodedPicture &out);
bool KXPNG_decode(const uint8_t *data, size_t length, double screengamma, KXDecodedPicture &out);

// Encoding 0x00RRGGBB (JPEG, at the quality 0 to 100) or 0xAARRGGBB pixels (PNG of colour type
// 6, whose alpha is the pixels' when withalpha and 255 otherwise; with rgb, colour type 2 without
// alpha); empty on failure.
std::vector<uint8_t> KXJPEG_encode(const uint32_t *pixels, uint16_t width, uint16_t height, int quality);
std::vector<uint8_t> KXPNG_encode(const uint32_t *pixels, uint16_t width, uint16_t height, bool withalpha,
                                  bool rgb = false);
// An indexed PNG of the colour table (at most 256), with the mask's transparent pixels (mask
// byte 0) given one more index whose tRNS value is 0.
std::vector<uint8_t> KXPNG_encodeindexed(const uint8_t *indices, uint16_t width, uint16_t height,
                                         const KXColor *colors, uint16_t ncolors, const uint8_t *mask);
