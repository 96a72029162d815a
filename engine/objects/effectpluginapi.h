// The interface between the engine and the optional visual-effects plug-in: a shared library,
// "coreimage_support.bundle" in the "plugins" folder beside the engine's program, that draws
// named transitions. It exports six C entry points, bound by name:
//
//   bool visualeffect_initialise(void);                      the plug-in is usable
//   void visualeffect_finalise(void);
//   bool visualeffect_lookup(const char *name, KXEffectDescriptor **descriptor);
//   bool visualeffect_begin(void *effect, KXEffectPort *target, KXEffectPort *start,
//                           KXEffectPort *end, const KXEffectRectangle *area,
//                           const KXEffectParameterBlock *parameters);
//   bool visualeffect_step(float progress);                   a frame was drawn (0 first, 1 last)
//   void visualeffect_end(void);
//
// The descriptor belongs to the plug-in. The ports, the rectangle and the parameter block stay
// valid from begin to end; before each step the engine points the target port at the pixels to
// draw into (they may move between frames). Texts stay valid until end; the arrays of vector and
// image parameters are the plug-in's to free after a successful begin (with free()). This header
// needs nothing of the engine, so that a plug-in can be built from it alone.
#pragma once

#include <cstdint>

// Parameter types.
enum : uint32_t {
    KX_EFFECT_PARAMETER_NONE = 0, // takes no argument
    KX_EFFECT_PARAMETER_NUMBER = 1,
    KX_EFFECT_PARAMETER_TEXT = 2,
    KX_EFFECT_PARAMETER_COLOUR = 3,
    KX_EFFECT_PARAMETER_VECTOR = 4,
    KX_EFFECT_PARAMETER_IMAGE = 5,
};

// One parameter an effect declares.
struct KXEffectParameterInfo {
    const char *name;
    uint32_t type;
};

// What the plug-in says of an effect: the handle begin gets back, and its parameters.
struct KXEffectDescriptor {
    void *effect;
    uint32_t count;
    const KXEffectParameterInfo *parameters;
};

// Pixels of a port: rows of stride bytes of premultiplied 0xAARRGGBB words; pixel (0, 0) is the
// top-left of the effect's area.
struct KXEffectPort {
    uint32_t *pixels;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
};

struct KXEffectRectangle {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// One converted argument.
struct KXEffectParameter {
    const char *name; // the descriptor's name of the parameter
    uint32_t type;
    union {
        double number;
        const char *text;
        uint8_t colour[4]; // red, green, blue, 255
        struct {
            uint32_t count; // 1 to 4
            double *values;
        } vector;
        struct {
            uint16_t width;
            uint16_t height;
            uint32_t *pixels; // width x height premultiplied 0xAARRGGBB words
        } image;
    } value;
};

// The count, then that many parameters right after the block.
struct alignas(KXEffectParameter) KXEffectParameterBlock {
    uint32_t count;
};

inline KXEffectParameter *KXEffectParameters(KXEffectParameterBlock *block)
{
    return reinterpret_cast<KXEffectParameter *>(block + 1);
}

inline const KXEffectParameter *KXEffectParameters(const KXEffectParameterBlock *block)
{
    return reinterpret_cast<const KXEffectParameter *>(block + 1);
}
