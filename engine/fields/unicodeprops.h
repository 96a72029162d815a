// Character knowledge of field text: where a line may break between two characters, which
// characters are ideographic (a line may break between any two of them), the two-bit
// line-break class of a character (1: no break before it, 2: no break after it, 3: both), and
// where a word ends.
#pragma once

#include <cstdint>

bool KXUnicodeCodepointIsIdeographicLookup(uint32_t cp);
uint8_t KXUnicodeCodepointGetBreakClass(uint32_t cp);
// Whether a line may break between two UTF-16 code units: after white space always; between
// ideographic characters unless the left one may not be broken after or the right one before.
bool KXUnicodeCanBreakBetween(uint16_t left, uint16_t right);

// The word-break class of a code point of the Basic Multilingual Plane: 0 other, 1 Katakana,
// 2 ALetter, 3 MidLetter, 4 MidNum, 5 MidNumLet, 6 Numeric, 7 ExtendNumLet.
uint8_t KXUnicodeCodepointGetWordBreakClass(uint32_t cp);
// Whether a word boundary lies between left and right, with the characters before left and
// after right as context; -1 stands for a character outside the text (class 0).
bool KXUnicodeCanBreakWordBetween(int32_t before, int32_t left, int32_t right, int32_t after);
