// The visual-effects plug-in: loading it, converting an effect's arguments into its parameter
// block, and the begin, step and end of a transition.
#include "effectplugin.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "execpoint.h"
#include "object.h"
#include "osservices.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "visualeffects.h"

namespace
{

using InitialiseFn = bool (*)();
using FinaliseFn = void (*)();
using LookupFn = bool (*)(const char *, KXEffectDescriptor **);
using BeginFn = bool (*)(void *, KXEffectPort *, KXEffectPort *, KXEffectPort *, const KXEffectRectangle *,
                         const KXEffectParameterBlock *);
using StepFn = bool (*)(float);
using EndFn = void (*)();

// The plug-in and its entry points, for the whole process.
void *plugin = nullptr;
InitialiseFn initialise = nullptr;
FinaliseFn finalise = nullptr;
LookupFn lookup = nullptr;
BeginFn begin = nullptr;
StepFn step = nullptr;
EndFn end = nullptr;

// What a running transition hands the plug-in: kept from begin to end.
KXEffectRectangle runningarea = {0, 0, 0, 0};
std::vector<unsigned char> runningblock;

void unbind()
{
    initialise = nullptr;
    finalise = nullptr;
    lookup = nullptr;
    begin = nullptr;
    step = nullptr;
    end = nullptr;
}

bool sameword(const char *a, const char *b)
{
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// One to four reals separated by commas; false where a number is missing.
bool readvector(const char *text, double *values, uint32_t &count)
{
    count = 0;
    const char *p = text;
    while (count < 4) {
        char *after = nullptr;
        double v = strtod(p, &after);
        if (after == p)
            return false;
        values[count++] = v;
        if (*after != ',')
            break;
        p = after + 1;
    }
    return true;
}

// The pixels of an image of the default stack, premultiplied: "id N" names it by id, any other
// text by name. Null when there is no such image or no memory (malloc'd, for the plug-in).
uint32_t *readimage(const char *text, uint16_t &width, uint16_t &height)
{
    if (KXdefaultstackptr == nullptr)
        return nullptr;
    KXObject *image = nullptr;
    if (strncmp(text, "id ", 3) == 0) {
        char *after = nullptr;
        unsigned long id = strtoul(text + 3, &after, 10);
        if (after != text + 3 && *after == '\0' && id <= UINT32_MAX)
            image = KXdefaultstackptr->getobjid(CT_IMAGE, uint32_t(id));
    } else {
        image = KXdefaultstackptr->getobjname(CT_IMAGE, KXString(text));
    }
    if (image == nullptr)
        return nullptr;
    const KXRectangle r = image->getrect();
    KXExecPoint colours, alphas;
    if (image->getprop(0, P_IMAGEDATA, colours, KXString("", 0), false) != ES_NORMAL ||
        image->getprop(0, P_ALPHADATA, alphas, KXString("", 0), false) != ES_NORMAL)
        return nullptr;
    KXString rgb = colours.getsvalue(), alpha = alphas.getsvalue();
    const size_t count = size_t(r.width) * r.height;
    if (rgb.getlength() < 4 * count)
        return nullptr;
    uint32_t *pixels = static_cast<uint32_t *>(malloc(count != 0 ? count * 4 : 4));
    if (pixels == nullptr)
        return nullptr;
    const unsigned char *c = reinterpret_cast<const unsigned char *>(rgb.getstring());
    const unsigned char *a = reinterpret_cast<const unsigned char *>(alpha.getstring());
    for (size_t i = 0; i < count; i++) {
        // An image without enough alpha bytes is opaque where they are missing.
        const uint32_t av = i < alpha.getlength() ? a[i] : 255;
        pixels[i] = av << 24 | (c[4 * i + 1] * av / 255) << 16 | (c[4 * i + 2] * av / 255) << 8 |
                    (c[4 * i + 3] * av / 255);
    }
    width = r.width;
    height = r.height;
    return pixels;
}

// Frees the arrays a parameter block holds (when the plug-in did not take them).
void freearrays(KXEffectParameterBlock *block)
{
    KXEffectParameter *p = KXEffectParameters(block);
    for (uint32_t i = 0; i < block->count; i++) {
        if (p[i].type == KX_EFFECT_PARAMETER_VECTOR)
            free(p[i].value.vector.values);
        else if (p[i].type == KX_EFFECT_PARAMETER_IMAGE)
            free(p[i].value.image.pixels);
    }
}

// Converts one argument into the parameter of that type; false when it does not convert.
bool convert(const KXEffectParameterInfo &info, const KXEffectArgument &argument, KXEffectParameter &out)
{
    const char *text = argument.value != nullptr ? argument.value : "";
    out.name = info.name;
    out.type = info.type;
    switch (info.type) {
    case KX_EFFECT_PARAMETER_NUMBER:
        out.value.number = atof(text);
        return true;
    case KX_EFFECT_PARAMETER_TEXT:
        out.value.text = text;
        return true;
    case KX_EFFECT_PARAMETER_COLOUR: {
        KXColor colour = {0, 0, 0, 0, 0};
        char *name = nullptr;
        if (!KXscreen->parsecolor(KXString(text), colour, name))
            return false;
        delete[] name;
        out.value.colour[0] = uint8_t(colour.red >> 8);
        out.value.colour[1] = uint8_t(colour.green >> 8);
        out.value.colour[2] = uint8_t(colour.blue >> 8);
        out.value.colour[3] = 255;
        return true;
    }
    case KX_EFFECT_PARAMETER_VECTOR: {
        double values[4];
        uint32_t count = 0;
        if (!readvector(text, values, count))
            return false;
        double *copy = static_cast<double *>(malloc(count * sizeof(double)));
        if (copy == nullptr)
            return false;
        memcpy(copy, values, count * sizeof(double));
        out.value.vector.count = count;
        out.value.vector.values = copy;
        return true;
    }
    case KX_EFFECT_PARAMETER_IMAGE: {
        uint16_t width = 0, height = 0;
        uint32_t *pixels = readimage(text, width, height);
        if (pixels == nullptr)
            return false;
        out.value.image.width = width;
        out.value.image.height = height;
        out.value.image.pixels = pixels;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool coreimagehack_registerpath(const char *path)
{
    coreimagehack_unregister();
    if (path == nullptr || KXnofiles)
        return false;
    void *module = KXS_loadmodule(path);
    if (module == nullptr)
        return false;
    // Bound in this order; the first that is missing ends the binding.
    initialise = reinterpret_cast<InitialiseFn>(KXS_resolvemodulesymbol(module, "visualeffect_initialise"));
    if (initialise != nullptr)
        finalise = reinterpret_cast<FinaliseFn>(KXS_resolvemodulesymbol(module, "visualeffect_finalise"));
    if (finalise != nullptr)
        lookup = reinterpret_cast<LookupFn>(KXS_resolvemodulesymbol(module, "visualeffect_lookup"));
    if (lookup != nullptr)
        begin = reinterpret_cast<BeginFn>(KXS_resolvemodulesymbol(module, "visualeffect_begin"));
    if (begin != nullptr)
        step = reinterpret_cast<StepFn>(KXS_resolvemodulesymbol(module, "visualeffect_step"));
    if (step != nullptr)
        end = reinterpret_cast<EndFn>(KXS_resolvemodulesymbol(module, "visualeffect_end"));
    if (end == nullptr || !initialise()) {
        unbind();
        KXS_unloadmodule(module);
        return false;
    }
    plugin = module;
    return true;
}

void coreimagehack_register()
{
    // The plug-ins folder beside the program; a program found through the search path has no
    // folder of its own here, and the current folder is never searched.
    const char *slash = KXcmd != nullptr ? strrchr(KXcmd, '/') : nullptr;
    if (slash == nullptr)
        return;
    std::string path(KXcmd, size_t(slash - KXcmd));
    path += "/plugins/coreimage_support.bundle";
    coreimagehack_registerpath(path.c_str());
}

void coreimagehack_unregister()
{
    if (plugin == nullptr)
        return;
    finalise();
    unbind();
    KXS_unloadmodule(plugin);
    plugin = nullptr;
}

bool coreimagehack_loaded()
{
    return plugin != nullptr;
}

bool coreimagehack_begin(const char *name, KXEffectPort *target, KXEffectPort *start, KXEffectPort *stop,
                         const KXRectangle &area, KXEffectArgument *arguments)
{
    KXEffectDescriptor *descriptor = nullptr;
    if (plugin == nullptr || name == nullptr || !lookup(name, &descriptor) || descriptor == nullptr)
        return false;
    uint32_t given = 0;
    for (KXEffectArgument *a = arguments; a != nullptr; a = a->next, given++)
        for (KXEffectArgument *b = a->next; b != nullptr; b = b->next)
            if (sameword(a->name, b->name))
                return false; // an argument named twice
    const uint32_t declared = descriptor->parameters != nullptr ? descriptor->count : 0;
    std::vector<unsigned char> block(sizeof(KXEffectParameterBlock) +
                                     sizeof(KXEffectParameter) * size_t(std::min(declared, given)));
    KXEffectParameterBlock *header = reinterpret_cast<KXEffectParameterBlock *>(block.data());
    header->count = 0;
    KXEffectParameter *entries = KXEffectParameters(header);
    bool fits = true;
    for (uint32_t i = 0; i < declared && fits; i++) {
        const KXEffectParameterInfo &info = descriptor->parameters[i];
        KXEffectArgument *a = arguments;
        while (a != nullptr && !sameword(a->name, info.name))
            a = a->next;
        if (a == nullptr)
            continue;
        if (info.type == KX_EFFECT_PARAMETER_NONE || header->count == given) {
            fits = false;
            break;
        }
        fits = convert(info, *a, entries[header->count]);
        if (fits)
            header->count++;
    }
    // Every argument must have become a parameter.
    if (!fits || header->count != given) {
        freearrays(header);
        return false;
    }
    runningblock.swap(block);
    runningarea = {area.x, area.y, area.width, area.height};
    header = reinterpret_cast<KXEffectParameterBlock *>(runningblock.data());
    if (!begin(descriptor->effect, target, start, stop, &runningarea, header)) {
        // The arrays of a refused start stay the engine's.
        freearrays(header);
        runningblock.clear();
        return false;
    }
    return true;
}

bool coreimagehack_step(float progress)
{
    return plugin != nullptr && step(progress);
}

void coreimagehack_end()
{
    if (plugin != nullptr)
        end();
    runningblock.clear();
}
