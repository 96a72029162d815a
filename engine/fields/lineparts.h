// The runs of a laid-out line and the part of each that lies on it, for the paragraph's layout
// and drawing (lines refer into the runs by offsets).
#pragma once

#include "block.h"
#include "paragraph.h"

#include <algorithm>

// A run belongs to a line [s, e) when its text meets the line; an empty run belongs to the
// line it starts on, and one at the paragraph's end to the last line.
template <class F> void KXParagraph::forlineparts(const KXLine *line, F part) const
{
    KXBlock *b = linefirstrun(line);
    if (b == nullptr)
        return;
    uint32_t s = line->start, e = line->getend();
    bool last = islastline(line);
    do {
        uint16_t bi, bs;
        b->getindex(bi, bs);
        if (bs == 0 ? !(bi < e || (last && bi == e)) : bi >= e)
            break;
        part(b, uint16_t(std::max<uint32_t>(bi, s)), uint16_t(std::min<uint32_t>(uint32_t(bi) + bs, e)));
        b = b->next();
    } while (b != blocks);
}
