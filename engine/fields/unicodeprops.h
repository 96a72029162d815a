// Character knowledge of field text: where a line may break between two characters, which
// characters are ideographic (a line may break between any two of them) and the two-bit
// line-break class of a character (1: no break before it, 2: no break after it, 3: both).
#pragma once

#include <cstdint>

bool KXUnicodeCodepointIsIdeographicLookup(uint32_t cp);
uint8_t KXUnicodeCodepointGetBreakClass(uint32_t cp);
// Whether a line may break between two UTF-16 code units: after white space always; between
// ideographic characters unless the left one may not be broken after or the right one before.
bool KXUnicodeCanBreakBetween(uint16_t left, uint16_t right);
