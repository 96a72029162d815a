// The text of a field on one card as a ring of paragraphs, addressed by character offsets: the
// paragraphs' bytes in order with one line feed between two paragraphs. A paragraph of n bytes
// spans n + 1 offsets (its bytes and its line end); the last paragraph's line end is not part
// of the text. The field's text operations (fieldtext.cpp) and the attributes of character
// ranges (fieldatts.cpp) work through these.
#pragma once

#include <cstdint>

#include "kxstring.h"

class KXExecPoint;
class KXField;
class KXParagraph;

// The longest paragraph that a text is cut into; a longer line goes on in the next paragraph.
const uint16_t KXF_MAX_PARAGRAPH = 65533;

// A new ring of paragraphs (parent field) from plain text cut at its line feeds; formatted:
// two line feeds end a paragraph and a single one becomes a space. An empty text gives one
// empty paragraph. unicode: the text is UTF-16 in host order (cut at its line feed units, never
// formatted) and every paragraph's run is marked UTF-16.
KXParagraph *KXF_texttoparagraphs(KXField *field, const KXString &text, bool formatted, bool unicode = false);
// Frees every paragraph of the ring.
void KXF_freeparagraphs(KXParagraph *&ring);
// The sum of (length + 1) over the ring: the text's length plus one (0 for no ring).
uint32_t KXF_pgsize(KXParagraph *ring);
// The whole text into ep.
void KXF_paragraphstext(KXParagraph *ring, KXExecPoint &ep);
// The paragraph that holds offset start; start and end become relative to it. Offsets beyond
// the text are clamped to the end of the last paragraph.
KXParagraph *KXF_indextoparagraph(KXParagraph *ring, int32_t &start, int32_t &end);
// Replaces [start, end) by text (split into paragraphs at its line feeds); inserted text takes
// the attributes of the text at start. ring changes when its first paragraph goes. The answer is
// the offset just after the inserted text (native text that went into a Unicode run takes two
// offsets a character). With a place, the paragraph is looked for from there and the place is
// left at it.
struct KXTextPlace;
int32_t KXF_replacetext(KXParagraph *&ring, int32_t start, int32_t end, const KXString &text,
                        KXTextPlace *place = nullptr);

// A paragraph of a ring remembered with the offset of its first character and the number of
// lines before it (lines end at line feeds: one between two paragraphs, and any line feed byte
// inside a UTF-16 paragraph's text), and, once counted, the text's length. Looking up an offset
// or a line starts from the remembered paragraph, so that a script going through a field line
// by line walks its paragraphs once instead of from the first one at every step. It holds while
// no paragraph anywhere was made, freed, given a field or changed (KXparagraphchanges) since it
// was taken; an operation that changes runs but not text (setting text attributes) keeps it.
struct KXTextPlace {
    KXParagraph *ring = nullptr; // null: nothing remembered
    KXParagraph *para = nullptr;
    int32_t offset = 0;
    int64_t line = 0;
    int32_t length = -1; // -1: not counted
    uint64_t structure = 0;
    uint64_t edits = 0;

    // Whether the place holds for ring as the paragraphs are now.
    bool holds(KXParagraph *ring) const;
    // Remembers p of ring, at offset and after line lines, as the paragraphs are now.
    void take(KXParagraph *ring, KXParagraph *p, int32_t offset, int64_t line);
    // After a change that left every paragraph's text and the ring as they were, made while the
    // place held (or after it was taken): it holds again.
    void kept();
    void forget() { ring = nullptr; }
};

// The number of lines a paragraph's text holds: one, and one more for each line feed byte in it.
int64_t KXF_paragraphlines(KXParagraph *p);
// As KXF_indextoparagraph, looking from the place and leaving the place at the paragraph found.
KXParagraph *KXF_indextoparagraph(KXParagraph *ring, int32_t &start, int32_t &end, KXTextPlace &place);
// The paragraph in which line (counted from 0) starts, with the offset of its first character
// and the number of lines before it; null when the text has fewer lines. The place is left at
// the paragraph found.
KXParagraph *KXF_linetoparagraph(KXParagraph *ring, int64_t line, int32_t &offset, int64_t &before,
                                 KXTextPlace &place);
// The length of the ring's text (KXF_pgsize less one), kept in the place.
int32_t KXF_textlength(KXParagraph *ring, KXTextPlace &place);
