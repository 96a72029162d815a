// Native-look parts drawn through a context (KXContext::drawtheme): the kinds of part, the record
// that describes one, and the theme-support plug-in that draws them. No plug-in is shipped: while
// KXthemesupport is null a context's drawtheme draws nothing, and controls draw themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geometry.h"

class KXContext;

// The kind of part a record describes.
enum KXThemeDrawType : int {
    THEME_DRAW_TYPE_SLIDER = 0,
    THEME_DRAW_TYPE_SCROLLBAR = 1,
    THEME_DRAW_TYPE_PROGRESS = 2,
    THEME_DRAW_TYPE_BUTTON = 3,
    THEME_DRAW_TYPE_FRAME = 4,
    THEME_DRAW_TYPE_GROUP = 5,
    THEME_DRAW_TYPE_TAB = 6,
    THEME_DRAW_TYPE_TAB_PANE = 7,
};

// One part's record, as the theme lays it out: a track record (kinds 0 to 2: a 16-bit track kind,
// then the bounds, then the values; a slider's tick count and a scroll bar's horizontal flag
// follow at byte 36) or a record that starts with the part's rectangle (the other kinds). The
// rectangles are four signed 16-bit values: top, left, bottom, right. Values are in the machine's
// byte order; the record is copied whole (it holds no pointers).
struct KXThemeDrawInfo {
    static const size_t SIZE = 40;
    static const size_t TRACK_BOUNDS = 2;

    uint8_t bytes[SIZE] = {};

    template <class T> T get(size_t offset) const
    {
        T v{};
        if (offset + sizeof(T) <= SIZE)
            memcpy(&v, bytes + offset, sizeof(T));
        return v;
    }
    template <class T> void set(size_t offset, T v)
    {
        if (offset + sizeof(T) <= SIZE)
            memcpy(bytes + offset, &v, sizeof(T));
    }

    // The part's rectangle: at byte 2 of a track record, else at byte 0. A reversed rectangle
    // is empty.
    KXRectangle getrect(KXThemeDrawType type) const;
    void setrect(KXThemeDrawType type, const KXRectangle &rect);
};

// The theme-support plug-in's entry points.
struct KXThemeSupport {
    // Whether the part must be drawn into a vector-graphics context over the layer's pixels
    // (alpha: the current layer has an alpha channel) rather than with the context's own state.
    bool (*needs_vector)(KXThemeDrawType type, const KXThemeDrawInfo &info, bool alpha);
    bool (*get_property)(int property);
    // Draws the part into target: the vector-graphics context when needs_vector said so (anti-
    // aliased, source over, the layer's clip and origin), else the drawing context itself with
    // its clip, origin, colours and ink in force. The record is not changed.
    void (*draw)(KXThemeDrawType type, const KXThemeDrawInfo &info, KXContext *target);
};

// The loaded plug-in, or null.
extern const KXThemeSupport *KXthemesupport;
