// The object's own state, which needs nothing of the object's place in the tree: its flag words
// and its colour and pattern slots (the arrays, and the slots' properties read and set as text).
// The behaviour registry and the property rows, which the object model's files call, set these
// without reaching back into the objects above them.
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

// The number of set bits of mask below bit n.
uint16_t bitsbelow(uint16_t mask, uint16_t n)
{
    uint16_t count = 0;
    for (uint16_t i = 0; i < n; i++)
        if (mask & (1u << i))
            count++;
    return count;
}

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

void KXObject::setflag(bool on, uint32_t bits)
{
    if (on)
        flags |= bits;
    else
        flags &= ~bits;
}

void KXObject::setstate(bool on, uint32_t bits)
{
    if (on)
        state |= bits;
    else
        state &= ~bits;
}

void KXObject::setextraflag(bool on, uint8_t bits)
{
    if (on)
        extraflags |= bits;
    else
        extraflags &= (uint8_t)~bits;
}

void KXObject::allowmessages(bool allow)
{
    setstate(!allow, CS_NO_MESSAGES);
}

// ---------------------------------------------------------------------------------------------
// Colour and pattern slots

void KXObject::freeslots()
{
    for (uint16_t i = 0; i < ncolors; i++)
        delete[] colornames[i];
    delete[] colors;
    delete[] colornames;
    delete[] patternids;
    delete[] patterns;
    colors = nullptr;
    colornames = nullptr;
    patternids = nullptr;
    patterns = nullptr;
    ncolors = npatterns = 0;
    dflags = 0;
}

bool KXObject::getcindex(uint16_t slot, uint16_t &index) const
{
    if (slot >= KX_NSLOTS)
        return false;
    index = bitsbelow(dflags & 0xFF, slot);
    return (dflags & (1u << slot)) != 0;
}

bool KXObject::getpindex(uint16_t slot, uint16_t &index) const
{
    if (slot >= KX_NSLOTS)
        return false;
    index = bitsbelow(dflags >> 8, slot);
    return (dflags & (1u << (slot + 8))) != 0;
}

uint16_t KXObject::createcindex(uint16_t slot)
{
    uint16_t index;
    if (slot >= KX_NSLOTS)
        return 0;
    if (getcindex(slot, index))
        return index;
    KXColor *nc = new KXColor[ncolors + 1];
    char **nn = new char *[ncolors + 1];
    for (uint16_t i = 0, j = 0; i <= ncolors; i++) {
        if (i == index) {
            nc[i] = KXColor{0, 0, 0, 0};
            nn[i] = nullptr;
        } else {
            nc[i] = colors[j];
            nn[i] = colornames[j];
            j++;
        }
    }
    delete[] colors;
    delete[] colornames;
    colors = nc;
    colornames = nn;
    ncolors++;
    dflags |= (uint16_t)(1u << slot);
    return index;
}

uint16_t KXObject::createpindex(uint16_t slot)
{
    uint16_t index;
    if (slot >= KX_NSLOTS)
        return 0;
    if (getpindex(slot, index))
        return index;
    uint32_t *ni = new uint32_t[npatterns + 1];
    drawable **np = new drawable *[npatterns + 1];
    for (uint16_t i = 0, j = 0; i <= npatterns; i++) {
        if (i == index) {
            ni[i] = 0;
            np[i] = nullptr;
        } else {
            ni[i] = patternids[j];
            np[i] = patterns[j];
            j++;
        }
    }
    delete[] patternids;
    delete[] patterns;
    patternids = ni;
    patterns = np;
    npatterns++;
    dflags |= (uint16_t)(1u << (slot + 8));
    return index;
}

void KXObject::destroycindex(uint16_t slot, uint16_t index)
{
    if (slot >= KX_NSLOTS || index >= ncolors || !(dflags & (1u << slot)))
        return;
    delete[] colornames[index];
    for (uint16_t i = index; i + 1 < ncolors; i++) {
        colors[i] = colors[i + 1];
        colornames[i] = colornames[i + 1];
    }
    ncolors--;
    if (ncolors == 0) {
        delete[] colors;
        delete[] colornames;
        colors = nullptr;
        colornames = nullptr;
    }
    dflags &= (uint16_t) ~(1u << slot);
}

void KXObject::destroypindex(uint16_t slot, uint16_t index)
{
    if (slot >= KX_NSLOTS || index >= npatterns || !(dflags & (1u << (slot + 8))))
        return;
    KXkindhooks.freepattern(patterns[index]);
    for (uint16_t i = index; i + 1 < npatterns; i++) {
        patternids[i] = patternids[i + 1];
        patterns[i] = patterns[i + 1];
    }
    npatterns--;
    if (npatterns == 0) {
        delete[] patternids;
        delete[] patterns;
        patternids = nullptr;
        patterns = nullptr;
    }
    dflags &= (uint16_t) ~(1u << (slot + 8));
}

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
