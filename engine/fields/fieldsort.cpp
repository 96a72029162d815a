// KXField: sorting the lines or the items of a card's text. Lines move as whole paragraphs and
// keep their styles; items are cut at the item delimiter and the text is rewritten plainly.
#include "field.h"

#include "execpoint.h"
#include "paragraph.h"

#include <string>
#include <vector>

bool KXField::sort(KXExecPoint &ep, uint32_t cardid, Chunk_term chunk, Sort_type direction, Sort_type form,
                   KXExpression *by)
{
    if (chunk == CT_ITEM) {
        if (ep.getitemdel() == '\0')
            return true;
        KXExecPoint text(ep);
        gettext(cardid, text);
        KXString copy = text.getsvalue();
        if (KXTextSort::sorttext(text, copy, true, direction, form, by) != ES_NORMAL)
            return false;
        settext(cardid, text.getsvalue(), false);
        return true;
    }

    // The keys are taken from copies of the lines: a key expression may change the field.
    std::vector<std::string> lines;
    KXParagraph *ring = opentext(cardid);
    for (KXParagraph *p : KXRing(ring))
        lines.emplace_back(p->gettext(), p->gettextsize());
    closetext(cardid, ring, false);
    // A last line that is empty takes no part and stays last.
    size_t count = lines.size();
    if (count != 0 && lines.back().empty())
        count--;
    if (count < 2)
        return true;

    std::vector<uint32_t> order;
    {
        KXSortKeys keys(ep, form, by);
        keys.reserve(uint32_t(count), 0);
        for (size_t i = 0; i < count; i++)
            if (!keys.add(KXString(lines[i].data(), uint32_t(lines[i].size()))))
                return false;
        if (!keys.sort(direction, order))
            return false;
    }

    // The paragraphs are relinked in the sorted order. A key expression that changed the number
    // of lines leaves a text the order no longer fits: it stays as the expression left it.
    ring = opentext(cardid);
    std::vector<KXParagraph *> paragraphs;
    for (KXParagraph *p : KXRing(ring))
        paragraphs.push_back(p);
    if (paragraphs.size() != lines.size()) {
        closetext(cardid, ring, false);
        return true;
    }
    for (KXParagraph *p : paragraphs)
        p->remove(ring);
    for (uint32_t i : order)
        paragraphs[i]->appendto(ring);
    for (size_t i = count; i < paragraphs.size(); i++)
        paragraphs[i]->appendto(ring);
    closetext(cardid, ring, true);
    return true;
}
