// KXSurface, a 32-bit pixel buffer that layers, memory contexts and pixmaps draw into, and
// drawable, the handle of a drawing target (a window or an off-screen pixmap).
#pragma once

#include <cstddef>
#include <cstdint>

// Rows of stride bytes (a multiple of 4), each pixel one uint32 0xAARRGGBB in host order:
// premultiplied where the surface has alpha, else opaque colour whose alpha byte is ignored. A
// surface of depth 1 (an image's mask) holds one bit per pixel, most significant bit first.
struct KXSurface {
    uint32_t *pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint16_t depth = 32;
    bool owned = false; // the pixels were allocated with the surface and are freed with it

    uint32_t *row(uint32_t y) const
    {
        return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(pixels) + size_t(stride) * y);
    }
};

// The largest surface made: 2^26 pixels (256 MB), so that a request of any size is refused
// rather than allocated (a 100,000 x 100,000 snapshot is refused, a 8192 x 8192 one is made).
const uint64_t KX_SURFACE_MAX_PIXELS = uint64_t(1) << 26;

// A new surface of width x height pixels of depth 32 or 1, every byte 0; null for a size above
// the limit or when there is no memory. A surface of width or height 0 has no pixels.
KXSurface *KXG_surface_create(uint32_t width, uint32_t height, uint16_t depth = 32);
// A surface record over pixels owned by someone else (a window's buffer).
KXSurface *KXG_surface_wrap(uint32_t *pixels, uint32_t width, uint32_t height, uint32_t stride);
void KXG_surface_destroy(KXSurface *surface);

// Types of drawables.
enum {
    KX_DRAWABLE_WINDOW = 0,
    KX_DRAWABLE_PIXMAP = 1,
};

// The handle of a native drawing target: its type and the native handle (a window of the screen
// device, or for a pixmap the KXSurface that holds its pixels).
struct drawable {
    uint32_t type;
    void *handle;
    uint32_t number = 0; // the pixmap's number once one was asked for (KXG_pixmap_number)
};

// Pixmaps: 32-bit surfaces behind a drawable of type 1. create gives null for a size above the
// limit or without memory; destroy frees the surface and the handle and sets pixmap to null.
drawable *KXG_pixmap_create(uint32_t width, uint32_t height, uint16_t depth = 32);
void KXG_pixmap_destroy(drawable *&pixmap);
// The surface of a pixmap drawable (null for a window or null).
KXSurface *KXG_pixmap_surface(const drawable *pixmap);
// A number that stands for a live pixmap (what scripts see as a pixmap id): given at the first
// asking and kept until the pixmap is destroyed, never 0, never given to two live pixmaps. 0
// for null or a window.
uint32_t KXG_pixmap_number(drawable *pixmap);
// The live pixmap of that number; null when no live pixmap has it (never given, or destroyed
// since), so a number a script kept never reaches freed memory.
drawable *KXG_pixmap_numbered(uint32_t number);
