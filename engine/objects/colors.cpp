// The screen device's colours: parsing colour texts into colours, the colour names, the private
// colour table of a colour-mapped screen (the colors property), the dropper, and changing a
// colour setting from a colour text (KXU_change_color).
#include <cstdio>
#include <cstring>
#include <string>

#include "colornames.h"
#include "error.h"
#include "execpoint.h"
#include "geometry.h"
#include "raster.h"
#include "stack.h"
#include "uidc.h"

// Answers colour questions for the screen device and changes its colours. Parsing and name lookup
// are handed to shared KXU functions. The private colour table lives in three parallel arrays,
// colors, colornames and colorallocs, which getcolors and setcolors share. It is read from the
// device on first use, and colorsread records that. A colour setting elsewhere is swapped by
// parsing first and then exchanging the old colour and name for the new ones.
bool KXUIDC::parsecolor(const KXString &text, KXColor &color, char *&name)
{
    return KXU_parsecolor(text, color, name);
}

bool KXUIDC::parsecolors(const KXString &text, KXColor *cs, char **names, uint16_t count)
{
    return KXU_parsecolors(text, cs, names, count);
}

bool KXUIDC::lookupcolor(const KXString &text, KXColor &color)
{
    return KXU_lookupcolor(text, color);
}

void KXUIDC::getcolornames(KXExecPoint &ep)
{
    std::string all;
    for (uint16_t i = 0; i < KXU_ncolornames(); i++) {
        // The newline goes before each name but the first, so the list has no trailing newline.
        if (i != 0)
            all += '\n';
        all += KXU_colorname(i);
    }
    ep.copysvalue(all.data(), uint32_t(all.size()));
}

void KXUIDC::getcolors(KXExecPoint &ep)
{
    if (getvclass() != 3) {
        ep.copysvalue("fixed", 5);
        return;
    }
    // The table is queried once; later calls answer from the colors array.
    if (!colorsread) {
        rawquerycolors(colors, uint16_t(ncolors));
        colorsread = true;
    }
    std::string all;
    for (int16_t i = 0; i < ncolors; i++) {
        if (colornames[i] != nullptr)
            all += colornames[i];
        else {
            char buffer[32];
            // Shifting by 8 keeps the high byte of a channel: 65535 becomes 255 and 32768 becomes
            // 128.
            snprintf(buffer, sizeof buffer, "%d,%d,%d", colors[i].red >> 8, colors[i].green >> 8,
                     colors[i].blue >> 8);
            all += buffer;
        }
        all += '\n';
    }
    ep.copysvalue(all.data(), uint32_t(all.size()));
}

bool KXUIDC::setcolors(const KXString &text)
{
    if (getvclass() != 3)
        return false;
    // Setting colorsread here also keeps a later getcolors from querying over the entries stored
    // below.
    if (!colorsread) {
        rawquerycolors(colors, uint16_t(ncolors));
        colorsread = true;
    }
    for (int16_t i = 0; i < ncolors; i++) {
        // The old names are freed and nulled before the parser gets the array; getcolors writes
        // numbers for an entry whose name is null.
        delete[] colornames[i];
        colornames[i] = nullptr;
        if (colorallocs[i] == 0)
            colorallocs[i] = 1;
    }
    if (!parsecolors(text, colors, colornames, uint16_t(ncolors)))
        return false;
    rawstorecolors();
    return true;
}

void KXUIDC::dropper(KXWindowptr, int16_t x, int16_t y, KXColor *color)
{
    KXColor picked;
    // Pixel 0 is what gets looked up when no image can be had.
    picked.pixel = 0;
    // The pixel is read from the screen (getimage without a pixmap).
    KXBitmap *image = getimage(nullptr, x, y, 1, 1, false);
    if (image != nullptr) {
        picked.pixel = getpixel(image, 0, 0);
        destroyimage(image);
    }
    picked.red = picked.green = picked.blue = 0;
    querycolor(picked, false);
    // A caller that passes a colour gets the result there, and the paint colours stay as they are.
    if (color != nullptr) {
        *color = picked;
        return;
    }
    KXO_setpaintcolor((KXmodifierstate & 2) != 0, picked);
}

Exec_stat KXU_change_color(KXColor &color, char *&name, KXExecPoint &ep, uint16_t line, uint16_t column)
{
    KXString text("", 0);
    if (ep.getformat() != VF_UNDEFINED && ep.getformat() != VF_ARRAY) {
        ep.tos();
        text = ep.getsvalue();
    }
    // Parsing works on copies, so a bad text returns the error with the caller's colour and name
    // untouched.
    KXColor parsed = color;
    char *parsedname = nullptr;
    if (!KXU_parsecolor(text, parsed, parsedname))
        return KXE_execerror(EE_SETTING_BADCOLOR, line, column, text);
    KXscreen->freecolor(color);
    KXscreen->alloccolor(parsed, false);
    color = parsed;
    // The caller's name is owned here: the old array is freed and the parsed one takes its place.
    delete[] name;
    name = parsedname;
    return ES_NORMAL;
}
