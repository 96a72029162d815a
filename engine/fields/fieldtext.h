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
// offsets a character).
int32_t KXF_replacetext(KXParagraph *&ring, int32_t start, int32_t end, const KXString &text);
