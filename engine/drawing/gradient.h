// KXGradientFill: a gradient that fills or strokes a graphic's shape instead of a flat colour,
// with its colour ramp of stops.
#pragma once

#include <cstdint>

#include "geometry.h"

struct KXCombiner;

// Kinds of gradients.
enum KXGradientFillKind {
    kKXGradientFillKindNone = 0,
    kKXGradientFillKindHorizontal = 1,
    kKXGradientFillKindVertical = 2,
    kKXGradientFillKindLinear = 3,
    kKXGradientFillKindRadial = 4,
    kKXGradientFillKindConical = 5,
    kKXGradientFillKindDiamond = 6,
    kKXGradientFillKindSpiral = 7,
    kKXGradientFillKindXY = 8,
    kKXGradientFillKindSqrtXY = 9,
};

struct KXGradientFillStop {
    uint32_t offset;     // 0 .. 65535 (65535 is 1.0)
    uint32_t color;      // 0xAARRGGBB, not premultiplied
    uint32_t difference; // 0xFF000000 / (the next stop's offset - offset), where they differ
};

struct KXGradientFill {
    uint32_t kind : 4;
    uint32_t quality : 2; // 0 normal, 1 good (2 x 2 samples per pixel); 2 and 3 paint nothing
    uint32_t mirror : 1;
    uint32_t wrap : 1;
    uint8_t repeat;
    uint8_t ramp_length;
    KXPoint origin;
    KXPoint primary;
    KXPoint secondary;
    KXPoint old_origin; // (-32768, -32768): the relative points are not captured
    KXPoint old_primary;
    KXPoint old_secondary;
    KXRectangle old_rect;
    KXGradientFillStop *ramp;
};

// A new default gradient for a shape whose bounds are rect (linear, black to white), stored in
// fill (the old pointer is overwritten). fill is null when there is no memory.
void KXGradientFillInit(KXGradientFill *&fill, KXRectangle rect);
// A copy with the cached geometry not captured; null gives null.
KXGradientFill *KXGradientFillCopy(const KXGradientFill *fill);
// Frees a gradient and its ramp (null is ignored).
void KXGradientFillFree(KXGradientFill *fill);
// The stops of ramp text ("offset,red,green,blue[,alpha]" per line); count holds the array's
// room on entry and the stops read on return. False when a number was malformed.
class KXString;
bool KXGradientFillRampParse(KXGradientFillStop *&ramp, uint8_t &count, const KXString &text);
// The ramp text of the stops.
class KXExecPoint;
void KXGradientFillRampUnparse(KXGradientFillStop *ramp, uint8_t count, KXExecPoint &ep);
int cmp_gradient_fill_stops(const void *a, const void *b);

// The combiner that paints the gradient over rect, clipped to clip; null when it cannot be
// painted. Only one gradient is painted at a time.
KXCombiner *KXGradientFillCreateCombiner(KXGradientFill *fill, const KXRectangle &rect,
                                         const KXRectangle &clip);
// The part [cx, cx + cw) of the span [sx, sx + sw) as ramp positions 0..65535.
void calcClippingRegion(int16_t sx, uint16_t sw, int16_t cx, uint16_t cw, uint16_t &start, uint16_t &end);
// n unpremultiplied colours sampling the ramp evenly from start to end (new[]; null without
// memory).
uint32_t *KXGradientFillRampCalculate(const KXGradientFillStop *stops, uint32_t count, uint16_t start,
                                      uint16_t end, uint32_t n);
