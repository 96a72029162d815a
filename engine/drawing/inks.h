// Inks: the 50 ink numbers and names, the per-pixel operation of each (pixel_combine), and the
// two tables of row compositors through which every compositing of premultiplied 32-bit pixels
// picks its compositor by ink: one for destinations with an alpha channel, one for those without.
#pragma once

#include <cstdint>

// Ink numbers that drawing code names.
enum {
    KX_INK_CLEAR = 0,
    KX_INK_SRCAND = 1,
    KX_INK_SRCCOPY = 3,
    KX_INK_NOOP = 5,
    KX_INK_SRCXOR = 6,
    KX_INK_SRCOR = 7,
    KX_INK_NOTSRCCOPY = 12,
    KX_INK_BLEND = 18,
    KX_INK_ADDPIN = 19,
    KX_INK_TRANSPARENT = 22,
    KX_INK_ADMIN = 25,
    KX_INK_BLENDCLEAR = 26,
    KX_INK_BLENDSRCOVER = 29,
    KX_INK_BLENDPLUS = 38,
    KX_INK_BLENDOVERLAY = 41,
    KX_INK_BLENDEXCLUSION = 49,
};

// Number of inks: valid inks are 0 .. KX_INK_COUNT - 1.
const int KX_INK_COUNT = 50;

// A row compositor: blends a rectangle of premultiplied source pixels into the destination
// rectangle of the same size with one ink and an opacity. Strides are bytes (multiples of 4).
typedef void (*surface_combiner_t)(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                                   uint32_t width, uint32_t height, uint8_t opacity);

// The ink names, indexed by ink number.
extern const char *const ink_names[KX_INK_COUNT];
// Row compositors by ink for destinations with alpha, and for destinations without.
extern const surface_combiner_t s_surface_combiners[KX_INK_COUNT];
extern const surface_combiner_t s_surface_combiners_nda[KX_INK_COUNT];
// Inks 0..25 that the native drawing path draws itself (3 and 18..25), and their native
// transfer modes.
extern const bool s_is_native_function[26];
extern const uint8_t s_native_function_map[26];

// The source-over row compositor of inks 3 and 29.
void surface_combine_blendSrcOver(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                                  uint32_t width, uint32_t height, uint8_t opacity);

// The operation of an ink on one destination and one source word (the row compositors'
// per-pixel step, before opacity); inks 3 and 29 give source over. Inks above 49 give D.
uint32_t pixel_combine(uint8_t ink, bool dstalpha, uint32_t dst, uint32_t src);

// The row compositor of an ink for a destination with or without alpha; an ink above 49 gives
// the source-over compositor of ink 3 (the tables are never read past their end).
surface_combiner_t KXG_inkcombiner(uint8_t ink, bool dstalpha);
// Whether the native drawing path draws an ink itself (3 and 18..25).
bool KXG_isnativeink(uint8_t ink);
// The name of an ink ("" above 49), and the ink of a name (compared without regard to case, in
// order 0..49); -1 for a name that is none.
const char *KXG_inkname(uint8_t ink);
int KXG_inkbyname(const char *name, uint32_t length);
