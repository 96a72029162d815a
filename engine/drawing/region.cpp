// Regions as lists of disjoint rectangles.
#include "region.h"

#include <algorithm>
#include <new>

// Builds and queries a region kept as a plain list of rectangles. Adding grows a rectangle that
// the new one continues downwards, or else appends it, and the point and bounds queries walk the
// list. Overlap isn't checked, so callers have to pass disjoint rectangles.
KXRegionRects *KXG_region_create()
{
    return new (std::nothrow) KXRegionRects;
}

void KXG_region_destroy(KXRegionRects *region)
{
    delete region;
}

bool KXG_region_add(KXRegionRects *region, const KXRectangle &rect)
{
    if (rect.width == 0 || rect.height == 0)
        return true;
    // A run directly below an earlier one with the same columns grows it.
    for (size_t i = region->rects.size(); i-- > 0;) {
        KXRectangle &r = region->rects[i];
        // The search runs from the newest back and stops at one ending above rect.y. Stopping
        // early costs a merge, not coverage, as rect is then appended.
        if (int32_t(r.y) + r.height < rect.y)
            break;
        // The height limit keeps the sum within its 16-bit field.
        if (r.x == rect.x && r.width == rect.width && int32_t(r.y) + r.height == rect.y &&
            int32_t(r.height) + rect.height <= 65535) {
            r.height = uint16_t(r.height + rect.height);
            return true;
        }
    }
    try {
        region->rects.push_back(rect);
    } catch (...) {
        return false;
    }
    return true;
}

bool KXG_region_contains(const KXRegionRects *region, int16_t x, int16_t y)
{
    // Right and bottom edges are outside: x 10 with width 5 covers 10 to 14.
    for (const KXRectangle &r : region->rects)
        if (x >= r.x && y >= r.y && x < int32_t(r.x) + r.width && y < int32_t(r.y) + r.height)
            return true;
    return false;
}

KXRectangle KXG_region_bounds(const KXRegionRects *region)
{
    if (region->rects.empty())
        return {0, 0, 0, 0};
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const KXRectangle &r : region->rects) {
        x0 = std::min<int32_t>(x0, r.x);
        y0 = std::min<int32_t>(y0, r.y);
        x1 = std::max<int32_t>(x1, int32_t(r.x) + r.width);
        y1 = std::max<int32_t>(y1, int32_t(r.y) + r.height);
    }
    return {int16_t(x0), int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0)};
}
