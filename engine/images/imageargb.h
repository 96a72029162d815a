// Images as the screen device shows them: the pixels of cursors, icons, the backdrop's badge and
// drag images, and the screen's pixels taken into an image.
#pragma once

#include "geometry.h"

#include <cstdint>
#include <vector>

class KXImage;

// The image's pixels scaled to width by height (0: its own size) as 0xAARRGGBB, nearest pixel,
// the alpha from its alpha data or its mask (opaque without either); false for no image or one
// without pixels.
bool KXI_argbpixels(KXImage *image, uint16_t &width, uint16_t &height, std::vector<uint32_t> &argb);
// The image at the 16 by 16 pixels of a cursor, its hot spot scaled with them; false without
// pixels.
bool KXI_cursorpixels(KXImage *image, std::vector<uint32_t> &argb, uint16_t &width, uint16_t &height,
                      KXPoint &hot);
// The image of the id the stacks hold (the built-in cursors 1 to 28 take it); null for none.
KXImage *KXI_cursorimage(uint32_t id);
// The image takes the pixels (0xRRGGBB, rect's width by height) as its picture at rect,
// compressed in the paint compression.
void KXI_storescreen(KXImage *image, const KXRectangle &rect, std::vector<uint32_t> &pixels);
