// The text attributes of character ranges of a field's text: setting and reading textFont,
// textSize, textStyle, textShift, the text and background colours, linkText, imageSource and
// visited over [start, end) of a card's ring of paragraphs (offsets as in fieldtext.h).
#pragma once

#include <cstdint>

#include "kxstring.h"
#include "kxtypes.h"
#include "properties.h"

class KXExecPoint;
class KXField;
class KXParagraph;
struct KXTextPlace;

// Parses value and sets the attribute on the range. A bad value gives false: a bad colour with
// no error added, the others with their error; a property that is not an attribute of a range
// adds error 200. Nothing changes before the value is parsed. With a place, the range's first
// paragraph is looked for from there (the text stays as it was, so the place holds after).
bool KXF_setrangeatts(KXField *field, KXParagraph *ring, Properties which, const KXString &value,
                      int32_t start, int32_t end, KXTextPlace *place = nullptr);
// The attribute of the range into ep: "mixed" when its runs differ; empty when no run of the
// range has attributes of its own, unless effective is set, when the field's own property of
// card cardid answers. False after an error (200 for a property that is not an attribute of a
// range). With a place, as for KXF_setrangeatts.
bool KXF_getrangeatts(KXField *field, KXParagraph *ring, uint32_t cardid, Properties which, KXExecPoint &ep,
                      bool effective, int32_t start, int32_t end, KXTextPlace *place = nullptr);
