// Steps through the characters and words of a field's paragraphs, for the caret moves and the
// deletions by words.
#pragma once

#include <cstdint>

class KXParagraph;

namespace kxfield
{

// The paragraph of a ring that holds offset at, and the offset of its start.
KXParagraph *paragraphat(KXParagraph *ring, int32_t at, int32_t &start);
// The index one character after or before i (kept within the paragraph).
uint16_t nextchar(KXParagraph *p, uint16_t i);
uint16_t prevchar(KXParagraph *p, uint16_t i);
// A word move left (one character back, back over spaces, to the start of the word) and right
// (one character forward, over spaces, over the word to the next space).
uint16_t wordleft(KXParagraph *p, uint16_t i);
uint16_t wordright(KXParagraph *p, uint16_t i);

} // namespace kxfield
