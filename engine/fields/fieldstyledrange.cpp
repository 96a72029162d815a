// KXField: the htmlText, rtfText and unicodeText of a range of a card's text, read and set;
// copies of ranges and styled text put into ranges (styled copy and paste).
#include "field.h"

#include "execpoint.h"
#include "fieldtext.h"
#include "paragraph.h"
#include "sharedstring.h"
#include "stack.h"
#include "styledtext.h"
#include "undolist.h"
#include "variable.h"

#include <algorithm>

// Copies a range of a card's text as a ring of styled paragraphs, and puts such rings back in
// place of a range. Reading a range as HTML, RTF or Unicode and pickling it both start from
// copyparagraphs, whose result is a separate ring that the caller must free or hand on. Setting,
// pasting and typing first turn their input into a ring, then pass it to insertparagraphs, which
// links it into the text. Lengths and replaced text must therefore be taken before that call.
KXParagraph *KXField::copyparagraphs(uint32_t cardid, int32_t start, int32_t end)
{
    KXParagraph *ring = opentext(cardid);
    KXParagraph *copy = nullptr;
    int32_t s = start, e = std::max(start, end);
    KXParagraph *p = KXF_indextoparagraph(ring, s, e);
    while (true) {
        int32_t length = p->gettextsize();
        KXParagraph *piece =
            p->copystring(uint16_t(std::clamp(s, 0, length)), uint16_t(std::clamp(e, 0, length)));
        piece->setparent(this);
        piece->appendto(copy);
        if (e <= length)
            break;
        // The line end counts as one character. With lines "abc" and "defg", range 1 to 6 copies
        // "bc", then e becomes 6 - 4 = 2 and "de" follows. A range ending just past a line end
        // adds an empty last paragraph, which keeps the break.
        e -= length + 1;
        s = 0;
        p = p->next();
        if (p == ring)
            break;
    }
    closetext(cardid, ring, false);
    return copy;
}

bool KXField::getrangestyled(uint32_t cardid, Properties which, KXExecPoint &ep, int32_t start, int32_t end)
{
    if (start >= end) {
        ep.clear();
        return true;
    }
    // The range is written from a copy of its paragraphs, so the text itself stays as it was.
    KXParagraph *copy = copyparagraphs(cardid, start, end);
    if (which == P_HTMLTEXT)
        getparagraphhtml(ep, copy, copy->prev());
    else if (which == P_RTFTEXT)
        getparagraphrtf(ep, copy, copy->prev());
    else
        getparagraphtext(ep, copy, copy->prev(), true);
    KXF_freeparagraphs(copy);
    return true;
}

void KXField::insertparagraphs(uint32_t cardid, KXParagraph *inserted, int32_t start, int32_t end)
{
    start = std::max(start, 0);
    // The old range goes first, so a null ring amounts to a plain deletion.
    settextindex(cardid, start, std::max(end, start), KXString(), true);
    if (inserted == nullptr)
        return;
    KXParagraph *ring = opentext(cardid);
    int32_t s = start, e = start;
    KXParagraph *p = KXF_indextoparagraph(ring, s, e);
    p->setfocusedindex(uint16_t(std::clamp<int32_t>(s, 0, p->gettextsize())));
    p->split();
    KXParagraph *tail = p->next();
    // Counted while the ring is still separate; the size includes a final line end, which is taken
    // off.
    int32_t length = int32_t(KXF_pgsize(inserted)) - 1;
    p->append(inserted);
    // The first new paragraph joins the text before the range, the last the text after it
    // (a join that would pass the length limit leaves them apart, losing nothing).
    p->join();
    p->defrag();
    // Looked up only after the first join: a single inserted paragraph has by then merged into p.
    // Inserting "X" at 2 in "abcd" gives "ab", "X", "cd", then "abX", and p itself is what must
    // join "cd".
    KXParagraph *last = tail->prev();
    last->join();
    last->defrag();
    for (KXParagraph *q : KXRing(ring))
        q->setparent(this);
    closetext(cardid, ring, true);
    textreplaced(cardid, start + std::max(length, 0));
}

bool KXField::setrangestyled(uint32_t cardid, Properties which, const KXString &value, int32_t start,
                             int32_t end)
{
    if (getstate(CS_FIELD_CONVERTING)) {
        if (which == P_HTMLTEXT && KXresult != nullptr)
            KXresult->value.assign_string(KXString("can't set HTMLtext while images are loading"));
        return false;
    }
    // Held only during the conversion, so a call that arrives meanwhile is refused above.
    setstate(true, CS_FIELD_CONVERTING);
    KXParagraph *inserted = which == P_HTMLTEXT  ? htmltoparagraphs(value)
                            : which == P_RTFTEXT ? rtftoparagraphs(value)
                                                 : texttoparagraphs(value, true);
    setstate(false, CS_FIELD_CONVERTING);
    if (KXundos != nullptr)
        KXundos->freestate();
    insertparagraphs(cardid, inserted, start, end);
    return true;
}

KXSharedString *KXField::pickleselection(int32_t start, int32_t end)
{
    KXStyledText text;
    text.setparent(getstack());
    // An empty range still yields one empty paragraph. The caller releases the returned string.
    text.setparagraphs(copyparagraphs(0, start, end));
    return KXObject::pickle(&text, 0);
}

bool KXField::pastestyled(KXParagraph *ring)
{
    KXStack *stack = getstack();
    if (getflag(F_LOCK_TEXT) || (stack != nullptr && stack->islocked()) || ring == nullptr ||
        getopened() == 0) {
        // The ring is taken over in every case: freed on refusal, otherwise linked into the text.
        KXF_freeparagraphs(ring);
        return false;
    }
    int32_t start, end;
    // A list field without a hilited line has no range, so the paste goes to the front.
    if (!selectedmark(false, start, end, true, false))
        start = end = 0;
    bool active = KXactivefield == this;
    int32_t length = int32_t(KXF_pgsize(ring)) - 1;
    KXParagraph *replaced = start != end ? copyparagraphs(0, start, end) : nullptr;
    insertparagraphs(0, ring, start, end);
    saveundo(6, start, uint32_t(std::max(length, 0)), replaced, false);
    changed = true;
    // textreplaced, reached through the insertion, can clear the active field when this one lacks
    // keyboard focus.
    if (active)
        KXactivefield = this;
    return true;
}

void KXField::finsertunicode(const KXString &utf16)
{
    if (utf16.length < 2 || opened == 0 || paras == nullptr)
        return;
    removecursor();
    if (composing)
        deletecomposition();
    // Read after the composition is deleted, and kept because the insertion collapses the
    // selection to a caret.
    int32_t start = selstart, end = selend;
    KXParagraph *replaced = start != end && !composing ? copyparagraphs(0, start, end) : nullptr;
    KXParagraph *ring = texttoparagraphs(utf16, true);
    int32_t length = std::max(int32_t(KXF_pgsize(ring)) - 1, 0);
    insertparagraphs(0, ring, start, end);
    changed = true;
    KXactivefield = this;
    if (composing) {
        // Text still being composed is remembered by its place and length instead of being saved
        // for undo.
        composeoffset = start;
        composelength = uint16_t(std::min<int32_t>(length, UINT16_MAX));
        KXF_freeparagraphs(replaced);
    } else {
        saveundo(6, start, uint32_t(length), replaced, false);
    }
    replacecursor(true, true);
}
