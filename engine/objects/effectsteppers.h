// The built-in visual effect steppers: each draws one frame of its effect, copying the parts of
// the start image or the end image that belong on the screen at the elapsed time into the target
// (a window's back buffer or a pixmap). The effect driver (KXStack::effectrect) calls the stepper
// of the effect's kind once per frame, elapsed 0 first and elapsed == duration last.
#pragma once

#include "geometry.h"

#include <cstdint>

struct KXSurface;

// Effect kinds (numbers of the visual effect words) that have a stepper or matter to the driver.
enum : uint16_t {
    KX_EFFECT_BARN = 14,
    KX_EFFECT_DOOR = 15,
    KX_EFFECT_CHECKERBOARD = 16,
    KX_EFFECT_DISSOLVE = 17,
    KX_EFFECT_IRIS = 18,
    KX_EFFECT_PLAIN = 19,
    KX_EFFECT_PUSH = 20,
    KX_EFFECT_REVEAL = 21,
    KX_EFFECT_SCROLL = 22,
    KX_EFFECT_SHRINK = 23,
    KX_EFFECT_STRETCH = 24,
    KX_EFFECT_VENETIAN = 25,
    KX_EFFECT_BLINDS = 26,
    KX_EFFECT_WIPE = 27,
    KX_EFFECT_ZOOM = 28,
    KX_EFFECT_PLUGIN = 46, // a named effect the effects plug-in draws
};

// Directions, speeds and end images.
enum : uint16_t {
    KX_EFFECT_CLOSE = 3,
    KX_EFFECT_OPEN = 4,
    KX_EFFECT_IN = 5,
    KX_EFFECT_OUT = 6,
    KX_EFFECT_DOWN = 7,
    KX_EFFECT_LEFT = 8,
    KX_EFFECT_RIGHT = 9,
    KX_EFFECT_UP = 10,
    KX_EFFECT_BOTTOM = 11,
    KX_EFFECT_CENTER = 12,
    KX_EFFECT_TOP = 13,
    KX_EFFECT_VERY = 29,
    KX_EFFECT_VERY_SLOW = 30,
    KX_EFFECT_VERY_FAST = 34,
    KX_EFFECT_TO_BLACK = 37,
    KX_EFFECT_TO_CARD = 38,
    KX_EFFECT_TO_GRAY = 39,
    KX_EFFECT_TO_INVERSE = 40,
    KX_EFFECT_TO_WHITE = 41,
};

// The size of a checkerboard square and the height of a venetian slat.
const uint32_t KX_CHECKER_SIZE = 64;
const uint32_t KX_VENETIAN_SIZE = 64;

// One frame: area is the effect's rectangle in the target's coordinates; start and end are
// 32-bit images of the area's size whose pixel (0, 0) lies at the area's top-left corner; elapsed
// runs from 0 to duration (milliseconds). True when the frame changed the target. Copies are
// clipped to the images and the target. The steppers keep their progress between calls (one
// effect runs at a time) and start afresh when elapsed is 0.
typedef bool (*KXEffectStepper)(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                                uint16_t direction, uint32_t elapsed, uint32_t duration);

bool barneffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                     uint16_t direction, uint32_t elapsed, uint32_t duration);
bool checkerboardeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                             uint16_t direction, uint32_t elapsed, uint32_t duration);
bool dissolveeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                         uint16_t direction, uint32_t elapsed, uint32_t duration);
bool iriseffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                     uint16_t direction, uint32_t elapsed, uint32_t duration);
bool pusheffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                     uint16_t direction, uint32_t elapsed, uint32_t duration);
bool revealeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                       uint16_t direction, uint32_t elapsed, uint32_t duration);
bool scrolleffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                       uint16_t direction, uint32_t elapsed, uint32_t duration);
bool shrinkeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                       uint16_t direction, uint32_t elapsed, uint32_t duration);
bool stretcheffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                        uint16_t direction, uint32_t elapsed, uint32_t duration);
bool venetianeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                         uint16_t direction, uint32_t elapsed, uint32_t duration);
bool wipeeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                     uint16_t direction, uint32_t elapsed, uint32_t duration);

// The stepper of an effect kind, or null for kinds that draw no frames (door, blinds, plain,
// zoom, named effects).
KXEffectStepper KXU_effectstepper(uint16_t kind);

// The duration in milliseconds of an effect of that kind and speed at the effect rate: rate /
// (speed - 29), at least 1, twice that for the dissolve. The speed 29 (the word "very" alone)
// counts as very slow.
uint32_t KXU_effectduration(uint16_t kind, uint16_t speed, uint16_t rate);

// Copies the rectangle (sx, sy, width, height) of source to (dx, dy) of dest, 32-bit pixels as
// they are, clipped to both surfaces.
void KXU_effectcopy(KXSurface *source, int32_t sx, int32_t sy, int32_t width, int32_t height, KXSurface *dest,
                    int32_t dx, int32_t dy);
