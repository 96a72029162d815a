// KXRegionRects: a region as the engine's own list of rectangles (window shapes made from a
// layer's alpha, and the device's regions).
#pragma once

#include <vector>

#include "geometry.h"

struct KXRegionRects {
    std::vector<KXRectangle> rects; // disjoint
};

// A new empty region (null without memory).
KXRegionRects *KXG_region_create();
void KXG_region_destroy(KXRegionRects *region);
// Adds a rectangle that overlaps none of the region's; false without memory. A rectangle that
// continues the last one's row run downwards (same columns, next row) extends it.
bool KXG_region_add(KXRegionRects *region, const KXRectangle &rect);
// Whether a point lies in the region.
bool KXG_region_contains(const KXRegionRects *region, int16_t x, int16_t y);
// The bounding rectangle (0, 0, 0, 0 when empty).
KXRectangle KXG_region_bounds(const KXRegionRects *region);
