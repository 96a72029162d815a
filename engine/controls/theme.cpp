// The theme interface's base behaviour: no native look, every query answers no or zero.
#include "theme.h"

#include "context.h"
#include "globalsettings.h"
#include "object.h"

// There is nothing to set up in the base, so loading succeeds even though the queries below answer
// no or zero.
bool KXTheme::load()
{
    return true;
}

int KXTheme::getthemeid()
{
    return 0;
}

int KXTheme::getthemefamilyid()
{
    return 0;
}

const char *KXTheme::getname()
{
    return nullptr;
}

int KXTheme::getmetric(int)
{
    return 0;
}

bool KXTheme::iswidgetsupported(uint32_t)
{
    return false;
}

int KXTheme::getwidgetmetric(const KXWidgetInfo &, int)
{
    return 0;
}

void KXTheme::getwidgetrect(const KXWidgetInfo &, int metric, const KXRectangle &in, KXRectangle &out)
{
    if (metric == WTHEME_METRIC_CONTENTSIZE) {
        out.width = 0;
        out.height = 0;
    } else {
        out = in;
    }
}

bool KXTheme::drawwidget(KXContext *, const KXWidgetInfo &, const KXRectangle &)
{
    return false;
}

uint32_t KXTheme::hittest(const KXWidgetInfo &, int16_t, int16_t, const KXRectangle &)
{
    return WTHEME_PART_UNDEFINED;
}

bool KXTheme::getthemepropbool(int)
{
    return false;
}

void KXTheme::drawborder(KXContext *context, const KXWidgetInfo &info, const KXRectangle &r, uint16_t width)
{
    // data is an untyped pointer, so datatype must be checked before the cast. An object that
    // draws its own border ends the call here, and the outline loop is not reached.
    if (info.datatype == WTHEME_DATA_OBJECT && info.data != nullptr) {
        static_cast<KXObject *>(info.data)->drawborder(context, r, width);
        return;
    }
    KXRectangle outline = r;
    // The size test ends the loop early when width is more than the rectangle has room for, so no
    // empty outline is drawn.
    for (uint16_t i = 0; i < width && outline.width > 0 && outline.height > 0; i++) {
        context->drawrect(outline);
        outline = KXU_reduce_rect(outline, 1);
    }
}

bool KXTheme::getthemecolor(const KXWidgetInfo &, int, const char *&)
{
    return false;
}

void KXTheme::unload() {}

bool KXT_supports(uint32_t type)
{
    // KXcurtheme is null when no theme is installed, so it is tested before the call.
    return KXcurtheme != nullptr && KXcurtheme->iswidgetsupported(type);
}
