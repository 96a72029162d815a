// Colour texts: the table of colour names, the standard 256-colour palette, and the reading of
// a colour given by name, by a "#" hexadecimal form, by red,green,blue numbers (0-255 each) or
// by a palette index. The screen device's colour parsing (KXUIDC::parsecolor) and the "is a
// color" test use these; nothing here needs a screen.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "kxstring.h"

// The flags of a colour whose red, green and blue are all set (a name or "#" form, or a line
// of a colour list).
const uint8_t KX_COLOR_SET = 7;

// The number of entries of the colour-name table, and the name of entry i in table order
// (sorted by name without regard to case).
uint16_t KXU_ncolornames();
const char *KXU_colorname(uint16_t i);

// Entry n of the standard palette into color's components (8-bit value v stored as v * 257);
// n below 1 is taken as 1, above 256 as 256.
void KXU_paletteentry(int32_t n, KXColor &color);

// The name and "#" forms alone: "#" and 3, 6, 9 or 12 hexadecimal digits, or a name of the
// table (white space and case do not matter). Sets the components and the flags; false when
// the text is neither.
bool KXU_lookupcolor(const KXString &text, KXColor &color);

// One colour in any form. name (owned new[] text, or null) is freed and cleared first; it
// becomes a copy of the text for a name or "#" form and stays null for the number forms.
// The number forms set the components only. False when the text is not a colour.
bool KXU_parsecolor(const KXString &text, KXColor &color, char *&name);

// Up to count colours, one per line. Each names[i] is null or an owned text, freed and
// replaced. An empty or missing line leaves entry i unset (flags 0, no name); a colour gives
// flags KX_COLOR_SET. The first line that is not a colour fails the call, after the names
// gathered so far are freed (entries already parsed keep their components).
bool KXU_parsecolors(const KXString &text, KXColor *colors, char **names, uint16_t count);

// True when the text is a colour in one of the forms of KXU_parsecolor (the "is a color" test).
bool KXU_iscolor(const KXString &text);
