// The dropper's picked colour becoming a painting colour (declared with the screen device).
#include "globalsettings.h"
#include "uidc.h"

void KXO_setpaintcolor(bool brush, const KXColor &color)
{
    KXColor &target = brush ? KXbrushcolor : KXpencolor;
    char *&name = brush ? KXbrushcolorname : KXpencolorname;
    KXColor picked = color;
    // A tool drawing with a pattern keeps no colour of its own on the screen to release.
    if ((brush ? KXbrushpmid : KXpenpmid) == 0)
        KXscreen->freecolor(target);
    KXscreen->alloccolor(picked, false);
    target = picked;
    // The colour now comes from a pixel, not from the name it was set by.
    delete[] name;
    name = nullptr;
}
