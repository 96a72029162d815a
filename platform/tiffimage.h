// TIFF pictures another program offers (the image/tiff target), turned into PNG: the engine's
// images hold PNG, GIF and JPEG only. Read through libtiff, loaded when first needed; without it
// (not installed at build time, or missing at run time) no TIFF is read, and the target is not
// taken as an image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A TIFF's first picture is built only when its bytes could hold it: at most this many pixels in
// all, and at most this many pixels for each byte of the file (a blank fax page compresses to a
// few bits a row, so the ratio is generous), so a header that lies about the size allocates
// nothing large.
enum : uint32_t {
    KXTIFF_MAX_PIXELS = 1u << 25,
    KXTIFF_MAX_EXPANSION = 8192,
};

// True when TIFF pictures can be read here.
bool KXTIFF_available();

// The PNG (with alpha) of the first picture of the TIFF bytes; false, with png empty, when the
// bytes are no TIFF libtiff reads, the picture is too large, or TIFF cannot be read here. The
// library's complaints are kept off standard error.
bool KXTIFF_topng(const uint8_t *data, size_t length, std::vector<uint8_t> &png);
