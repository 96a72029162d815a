// Converters between the engine's character sets and UTF-16. The native encoding (character
// sets 0 and 1) is Mac Roman, converted through its table; the other scripts' converters are
// not present on this system and convert nothing.
#pragma once

#include <cstdint>

// The Unicode code point of each Mac Roman byte.
extern const uint16_t KXmacromantounicode[256];

// One Mac Roman byte for a UTF-16 unit; '?' when the encoding has no such character.
unsigned char KXS_unicodetomacroman(uint16_t unit);
