// The gradient of a graphic as scripts and stack files see it: the nine properties of a fill or
// stroke gradient (type, ramp, from, to, via, quality, mirror, repeat, wrap) and its stream of
// 15 bytes plus 6 per stop.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "gradient.h"
#include "kxtypes.h"

class KXExecPoint;
class KXObjectOutputStream;
class KXObjectInputStream;

enum KXGradientFillProperty {
    kKXGradientFillPropertyType = 0,
    kKXGradientFillPropertyRamp = 1,
    kKXGradientFillPropertyFrom = 2,
    kKXGradientFillPropertyTo = 3,
    kKXGradientFillPropertyVia = 4,
    kKXGradientFillPropertyQuality = 5,
    kKXGradientFillPropertyMirror = 6,
    kKXGradientFillPropertyRepeat = 7,
    kKXGradientFillPropertyWrap = 8,
};

// One property into ep (empty for a null gradient); always true.
bool KXGradientFillGetProperty(KXGradientFill *fill, KXGradientFillProperty which, KXExecPoint &ep,
                               const KXString &key);
// The property named by key, or with an empty key all nine as an array (empty for a null
// gradient). An unknown key is error 664.
bool KXGradientFillGetProperty(KXGradientFill *fill, KXExecPoint &ep, const KXString &key);
// Sets one property from ep; a missing gradient is made for rect first and kept only when the
// setting succeeded and changed something. dirty becomes 1 on a change.
bool KXGradientFillSetProperty(KXGradientFill *&fill, KXGradientFillProperty which, KXExecPoint &ep,
                               const KXString &key, uint8_t &dirty, KXRectangle rect);
// The property named by key; with an empty key an array sets every property and any other value
// removes the gradient.
bool KXGradientFillSetProperty(KXGradientFill *&fill, KXExecPoint &ep, const KXString &key, uint8_t &dirty,
                               KXRectangle rect);

// The stream: 15 bytes plus 6 per stop.
uint32_t KXGradientFillMeasure(const KXGradientFill *fill);
IO_stat KXGradientFillSerialize(const KXGradientFill *fill, KXObjectOutputStream &stream);
// Reads into an existing gradient; on an error the fields read so far stay and the flags byte
// is not applied.
IO_stat KXGradientFillUnserialize(KXGradientFill *fill, KXObjectInputStream &stream);
// The same record in a malloc'd buffer (the caller frees it) and back from one that holds a
// whole record; size gives the bytes written or used.
uint8_t *KXGradientFillSerialize(const KXGradientFill *fill, uint32_t &size);
void KXGradientFillUnserialize(KXGradientFill *fill, const uint8_t *data, uint32_t &size);
