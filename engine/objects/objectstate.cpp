// The object's own state, which needs nothing of the object's place in the tree nor of the
// screen: its flag words and the arrays of its colour and pattern slots. The behaviour registry,
// the records and the property rows, which the object model's files call, set these without
// reaching back into the objects above them.
#include "object.h"

#include "kindhooks.h"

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
