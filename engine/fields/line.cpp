// KXLine: filling a line with runs and measuring inside it.

#include "line.h"

#include "block.h"
#include "paragraph.h"

#include <algorithm>

// Chooses how many runs of a ring go on one line, splits the last at the break and hands back the
// run the next line begins with. The filled line points at its first and last run and also keeps
// their text range and measures, which a later reflow compares to decide what to redraw. The caret
// methods walk the same runs, adding up widths until they reach the index or x asked for, and
// answer 0 for a line without runs.
void KXLine::add(uint16_t w)
{
    // The sum is taken in 32 bits and held at 65535, so an overlong line cannot wrap round to a
    // small width: 65000 plus 1000 gives 65535.
    width = uint16_t(std::min<uint32_t>(uint32_t(width) + w, 65535));
}

void KXLine::setscents(KXBlock *b, KXFontStruct *font)
{
    ascent = std::max(ascent, b->getascent(font));
    descent = std::max(descent, b->getdescent(font));
}

KXBlock *KXLine::fitblocks(KXBlock *first, KXBlock *head, uint16_t maxwidth, KXFontStruct *font)
{
    int32_t x = 0;
    KXBlock *breakblock = nullptr; // the remembered break
    uint16_t breakat = 0;
    bool ended = false;
    KXBlock *b = first;
    do {
        b->reset();
        int32_t left = x > maxwidth ? 0 : maxwidth - x;
        uint16_t bi = 0, bindex, bsize;
        bool found = false;
        b->getindex(bindex, bsize);
        if (b->fit(x, left, font, bi, found)) {
            if (bi > bindex || (bsize == 0 && found)) {
                breakblock = b;
                breakat = bi;
            }
            x += b->getwidth(x, font);
            b = b->next();
            continue;
        }
        // The run does not fit whole but can be cut after its start. A cut without found set
        // counts only when no earlier break is remembered.
        if (bi > bindex) {
            if (found || breakblock == nullptr) {
                breakblock = b;
                breakat = bi;
            }
            ended = true;
            break;
        }
        // Nothing of this run fits, so the line ends at the break remembered earlier.
        if (breakblock != nullptr) {
            ended = true;
            break;
        }
        // A word longer than the line runs on.
        x += b->getwidth(x, font);
        b = b->next();
    } while (b != head);
    if (!ended && breakblock == nullptr) {
        breakblock = head->prev();
        uint16_t i, n;
        breakblock->getindex(i, n);
        breakat = uint16_t(i + n);
    }
    uint16_t bindex, bsize;
    breakblock->getindex(bindex, bsize);
    // Only a break strictly inside the run splits it; at either end the run stays whole.
    if (breakat > bindex && breakat < bindex + bsize)
        breakblock->split(breakat);
    firstblock = first;
    lastblock = breakblock;
    width = ascent = descent = 0;
    KXBlock *r = first;
    while (true) {
        setscents(r, font);
        add(r->getwidth(width, font));
        if (r == lastblock)
            break;
        r = r->next();
    }
    getindex(start, length);
    makedirty();
    return lastblock->next();
}

void KXLine::appendall(KXBlock *first, KXFontStruct *font)
{
    uint16_t old = width;
    firstblock = first;
    lastblock = first->prev();
    width = ascent = descent = 0;
    KXBlock *r = first;
    while (true) {
        setscents(r, font);
        add(r->getwidth(width, font));
        if (r == lastblock)
            break;
        r = r->next();
    }
    getindex(start, length);
    // Covers the old extent too: a line shrinking from 120 to 80 redraws 120, which wipes the end
    // of the old text.
    dirtywidth = std::max(old, width);
}

void KXLine::takebreaks(KXLine *other)
{
    // The runs are compared by the text they hold: a reflow splits the runs again at the same
    // breaks into new run objects.
    // This line's runs may be gone since it was filled: only the range it kept is compared.
    if (firstblock == nullptr || start != other->start || length != other->length || width != other->width)
        dirtywidth = std::max(width, other->width);
    firstblock = other->firstblock;
    lastblock = other->lastblock;
    start = other->start;
    length = other->length;
    width = other->width;
    ascent = other->ascent;
    descent = other->descent;
    other->firstblock = other->lastblock = nullptr;
    other->start = other->length = 0;
    other->width = other->ascent = other->descent = other->dirtywidth = 0;
}

void KXLine::getindex(uint16_t &i, uint16_t &n) const
{
    if (firstblock == nullptr) {
        i = n = 0;
        return;
    }
    uint16_t li, ls;
    firstblock->getindex(i, n);
    lastblock->getindex(li, ls);
    // From the start of the first run to the end of the last: runs at 10 and at 18, the latter
    // with 4 bytes, give 12.
    n = uint16_t(li + ls - i);
}

int32_t KXLine::getcursorx(uint16_t i, KXFontStruct *font)
{
    if (firstblock == nullptr)
        return 0;
    int32_t x = 0;
    KXBlock *b = firstblock;
    while (true) {
        uint16_t bi, bs;
        b->getindex(bi, bs);
        // An index on the border of two runs is measured at the end of the earlier one; an index
        // past the line falls to the last run.
        if (bi + bs >= i || b == lastblock)
            return x + b->getcursorx(x, i, font);
        x += b->getwidth(x, font);
        b = b->next();
    }
}

uint16_t KXLine::getcursorindex(int32_t x, bool chunk, KXFontStruct *font)
{
    if (firstblock == nullptr)
        return 0;
    // x becomes relative to the run reached, while start keeps that run's place in the line. This
    // local hides the member of the same name.
    int32_t start = 0;
    KXBlock *b = firstblock;
    while (b != lastblock) {
        int32_t w = b->getwidth(start, font);
        if (x <= w)
            break;
        x -= w;
        start += w;
        b = b->next();
    }
    return b->getcursorindex(start, x, chunk, b == lastblock, font);
}
