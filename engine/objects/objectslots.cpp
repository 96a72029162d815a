// The properties of an object's colour and pattern slots, read and set as text: a colour's name
// or components allocated on the screen, a pixel, a pattern's id, and the eight lines of all of
// them. The property rows set them through the object, over the slot arrays of objectstate.cpp.
#include "object.h"

#include <cstdio>
#include <string>

#include "colornames.h"
#include "error.h"
#include "execpoint.h"
#include "kindhooks.h"
#include "numconv.h"
#include "proptable.h"
#include "uidc.h"

namespace
{

// Splits text into at most n lines (missing lines empty).
void splitlines(const KXString &text, KXString *lines, int n)
{
    KXString rest = text;
    for (int i = 0; i < n; i++) {
        if (rest.empty()) {
            lines[i] = KXString("", 0);
            continue;
        }
        KXString head, tail;
        if (rest.split('\n', head, tail)) {
            lines[i] = head;
            rest = tail;
        } else {
            lines[i] = rest;
            rest = KXString("", 0);
        }
    }
}

} // namespace

bool KXObject::setcolor(uint16_t slot, const KXString &text)
{
    if (slot >= KX_NSLOTS)
        return false;
    uint16_t i;
    if (text.empty()) {
        if (getcindex(slot, i))
            destroycindex(slot, i);
        return true;
    }
    if (!getcindex(slot, i))
        i = createcindex(slot);
    KXColor c = colors[i];
    char *cname = nullptr;
    if (!KXU_parsecolor(text, c, cname)) {
        KXE_execerror(EE_OBJECT_BADCOLOR, 0, 0, text);
        return false;
    }
    if (opened) {
        KXscreen->freecolor(colors[i]);
        KXscreen->alloccolor(c, false);
    }
    colors[i] = c;
    delete[] colornames[i];
    colornames[i] = cname;
    uint16_t p;
    if (getpindex(slot, p))
        destroypindex(slot, p);
    return true;
}

bool KXObject::setcolors(const KXString &text)
{
    KXColor parsed[KX_NSLOTS] = {};
    char *pnames[KX_NSLOTS] = {};
    if (!KXU_parsecolors(text, parsed, pnames, KX_NSLOTS)) {
        KXE_execerror(EE_OBJECT_BADCOLORS, 0, 0, text);
        return false;
    }
    for (uint16_t s = 0; s < KX_NSLOTS; s++) {
        uint16_t i;
        if (getpindex(s, i))
            destroypindex(s, i);
        if (parsed[s].flags == 0) {
            if (getcindex(s, i))
                destroycindex(s, i);
            continue;
        }
        if (!getcindex(s, i))
            i = createcindex(s);
        else if (opened)
            KXscreen->freecolor(colors[i]);
        if (opened)
            KXscreen->alloccolor(parsed[s], false);
        colors[i] = parsed[s];
        delete[] colornames[i];
        colornames[i] = pnames[s];
    }
    return true;
}

bool KXObject::setpattern(uint16_t slot, const KXString &text)
{
    if (slot >= KX_NSLOTS)
        return false;
    uint16_t i;
    if (text.empty()) {
        if (getpindex(slot, i))
            destroypindex(slot, i);
        return true;
    }
    uint32_t id;
    if (!KXU_stoui4(text, id)) {
        KXE_execerror(EE_OBJECT_BADPATTERN, 0, 0, text);
        return false;
    }
    if (!getpindex(slot, i))
        i = createpindex(slot);
    KXkindhooks.freepattern(patterns[i]);
    patternids[i] = id <= 135 ? id + 136 : id;
    if (opened != 0)
        patterns[i] = KXkindhooks.allocpattern(patternids[i], this);
    if (getcindex(slot, i))
        destroycindex(slot, i);
    return true;
}

bool KXObject::setpixel(uint16_t slot, const KXString &text)
{
    uint32_t pixel;
    if (slot >= KX_NSLOTS || !KXU_stoui4(text, pixel)) {
        KXE_execerror(EE_OBJECT_BADPIXEL, 0, 0, text);
        return false;
    }
    uint16_t i;
    if (!getcindex(slot, i))
        i = createcindex(slot);
    // The screen device fills in the components of the pixel.
    colors[i].pixel = pixel;
    KXscreen->querycolor(colors[i], false);
    delete[] colornames[i];
    colornames[i] = nullptr;
    return true;
}

bool KXObject::setpatterns(const KXString &text)
{
    KXString lines[KX_NSLOTS];
    splitlines(text, lines, KX_NSLOTS);
    for (uint16_t s = 0; s < KX_NSLOTS; s++)
        if (!setpattern(s, lines[s]))
            return false;
    return true;
}

Exec_stat KXObject::getslotprop(Properties which, KXExecPoint &ep, bool effective)
{
    uint16_t i;
    if (which >= P_FOREGROUNDPIXEL && which <= P_FOCUSPIXEL) {
        uint16_t slot = (uint16_t)(which - P_FOREGROUNDPIXEL);
        if (opened && getcindex(slot, i)) {
            ep.setuint(colors[i].pixel & 0xFFFFFF);
            return ES_NORMAL;
        }
        which = (Properties)(P_FOREGROUNDCOLOR + slot);
    }
    if (which >= P_FOREGROUNDCOLOR && which <= P_FOCUSCOLOR) {
        uint16_t slot = (uint16_t)(which - P_FOREGROUNDCOLOR);
        if (getcindex(slot, i)) {
            if (colornames[i] != nullptr)
                ep.copysvalue(colornames[i]);
            else {
                char buf[32];
                snprintf(buf, sizeof buf, "%d,%d,%d", colors[i].red >> 8, colors[i].green >> 8,
                         colors[i].blue >> 8);
                ep.copysvalue(buf);
            }
            return ES_NORMAL;
        }
        if (effective && parent != nullptr)
            return parent->getprop(0, which, ep, KXString("", 0), true);
        ep.setempty();
        return ES_NORMAL;
    }
    if (which >= P_FOREGROUNDPATTERN && which <= P_FOCUSPATTERN) {
        uint16_t slot = (uint16_t)(which - P_FOREGROUNDPATTERN);
        if (getpindex(slot, i)) {
            uint32_t id = patternids[i];
            ep.setuint(id >= 137 && id <= 299 ? id - 136 : id);
            return ES_NORMAL;
        }
        if (effective && parent != nullptr)
            return parent->getprop(0, which, ep, KXString("", 0), true);
        ep.setempty();
        return ES_NORMAL;
    }
    // The eight lines of "colors" or "patterns".
    Properties first = which == P_COLORS ? P_FOREGROUNDCOLOR : P_FOREGROUNDPATTERN;
    std::string all;
    for (int s = 0; s < KX_NSLOTS; s++) {
        KXExecPoint sep(ep);
        if (getprop(0, (Properties)(first + s), sep, KXString("", 0), effective) != ES_NORMAL)
            return ES_ERROR;
        KXString v = KXP_valueof(sep);
        all.append(v.getstring(), v.getlength());
        if (s < KX_NSLOTS - 1)
            all += '\n';
    }
    ep.copysvalue(all);
    return ES_NORMAL;
}
