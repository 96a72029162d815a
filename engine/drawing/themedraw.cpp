// The theme draw record's rectangle, and the plug-in pointer.
#include "themedraw.h"

// Converts between a record's stored edges and a KXRectangle's origin and size; both directions
// find the edges through rectoffset, so a record must be read as the kind it was written as.
const KXThemeSupport *KXthemesupport = nullptr;

namespace
{

size_t rectoffset(KXThemeDrawType type)
{
    // The range test needs the track kinds to stay adjacent in the enum.
    return type >= THEME_DRAW_TYPE_SLIDER && type <= THEME_DRAW_TYPE_PROGRESS ? KXThemeDrawInfo::TRACK_BOUNDS
                                                                              : 0;
}

} // namespace

KXRectangle KXThemeDrawInfo::getrect(KXThemeDrawType type) const
{
    size_t o = rectoffset(type);
    // Widened to 32 bits so that edges -20000 and 20000 give 40000, which still fits the unsigned
    // size.
    int32_t top = get<int16_t>(o), left = get<int16_t>(o + 2);
    int32_t bottom = get<int16_t>(o + 4), right = get<int16_t>(o + 6);
    return {int16_t(left), int16_t(top), uint16_t(right > left ? right - left : 0),
            uint16_t(bottom > top ? bottom - top : 0)};
}

void KXThemeDrawInfo::setrect(KXThemeDrawType type, const KXRectangle &r)
{
    size_t o = rectoffset(type);
    set<int16_t>(o, r.y);
    set<int16_t>(o + 2, r.x);
    set<int16_t>(o + 4, int16_t(int32_t(r.y) + r.height));
    set<int16_t>(o + 6, int16_t(int32_t(r.x) + r.width));
}
