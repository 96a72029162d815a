// The text attributes as scripts read and write them: textAlign (two bits of the object flags),
// textFont (a name), textHeight and textSize (16-bit numbers) and textStyle (a 16-bit word of
// weight, expansion, slant and decoration bits). The object properties and the character-range
// properties of fields both convert through these functions.
#pragma once

#include <cstdint>

#include "kxstring.h"
#include "properties.h"

class KXExecPoint;

// The bits of a textStyle word.
enum {
    FA_WEIGHT = 0x000F, // weight 0-9, an index into the weight words
    FA_EXPAND = 0x00F0, // expansion 0-9, an index into the expansion words
    FA_ITALIC = 0x0100,
    FA_OBLIQUE = 0x0200,
    FA_BOX = 0x0400,
    FA_3D_BOX = 0x0800, // a raised three-dimensional box
    FA_UNDERLINE = 0x1000,
    FA_STRIKEOUT = 0x2000,
    FA_LINK = 0x4000, // grouped text
};

// Plain text: weight 5 ("medium"), expansion 5 ("normal"), no other bit.
const uint16_t FA_PLAIN = 0x55;

// The text attributes' table: one row per property that is a text attribute of an object or of
// a run of a field's text (a range of characters). The object's properties, a field's ranges,
// its paragraphs and its runs all take what a text attribute is from its row.
enum Textatt_kind : uint8_t {
    TA_ALIGN,     // textAlign: two bits of the object flags
    TA_FONT,      // textFont: a name
    TA_HEIGHT,    // textHeight: a 16-bit number
    TA_SIZE,      // textSize: a 16-bit number, empty for the owner's
    TA_STYLE,     // textStyle: a style word
    TA_FORECOLOR, // a run's colour
    TA_BACKCOLOR, // a run's background colour
    TA_SHIFT,     // textShift: a run raised or lowered, a 16-bit number
    TA_LINK,      // linkText: a run's text
    TA_IMAGE,     // imageSource: a run of one character shown as an image
    TA_VISITED,   // visited: a link's flag
};

// Who holds an attribute.
enum {
    TA_OBJECT = 1, // the object itself (its font attributes and flags)
    TA_RUN = 2,    // a run of a field's text
};

// The bits of what differs over the runs of a range (KXParagraph::getatts): an attribute
// whose bit is set reads "mixed".
enum {
    TA_DIFF_FONT = 1,
    TA_DIFF_SIZE = 2,
    TA_DIFF_STYLE = 4,
    TA_DIFF_COLOR = 8,
    TA_DIFF_SHIFT = 0x10,
};

struct KXTextAttRow {
    Properties which;
    Textatt_kind kind;
    uint8_t holders; // TA_OBJECT and TA_RUN
    uint8_t mixed;   // the difference bit that makes a range read "mixed" (0: read from its start)
    bool relayout;   // changing it changes the sizes of the lines
    uint16_t error;  // the error of a value that does not parse (0: the colour parser's own)
};

// The row of a text attribute, null for another property.
const KXTextAttRow *KXF_textatt(Properties which);

// The textAlign words by the value of the flag bits 0x600 shifted down by 9.
extern const char *const KXF_alignstrings[4];

uint16_t KXF_getweightint(uint16_t style);
// The weight word; weights above 9 give "undefined".
const char *KXF_getweightstring(uint16_t style);
uint16_t KXF_getexpandint(uint16_t style);
// The expansion word; expansions above 9 give "undefined".
const char *KXF_getexpandstring(uint16_t style);
// "italic", else "oblique", else the empty string.
const char *KXF_getslantlongstring(uint16_t style);
// Each sets its part of style from a word compared without regard to case and answers true;
// another word gives false and leaves style as it was. A slant word sets its own bit only.
bool KXF_setweightstring(uint16_t &style, const KXString &word);
bool KXF_setexpandstring(uint16_t &style, const KXString &word);
bool KXF_setslantlongstring(uint16_t &style, const KXString &word);

// Puts the text of one attribute (textAlign, textFont, textHeight, textSize or textStyle) into ep;
// the font name is lent, not copied. Other properties leave ep alone. Always true.
bool KXF_unparsetextatts(Properties which, KXExecPoint &ep, uint32_t flags, const char *fontname,
                         uint16_t height, uint16_t size, uint16_t style);
// Parses the text of one attribute into its output: the align bits of flags, a new[] copy of the
// font name (the caller owns it, and the old name is not freed), the height, the size or the
// style. A bad value adds its error (with the whole value) and gives false; the other outputs
// stay as they were. Other properties change nothing and give true.
bool KXF_parsetextatts(Properties which, const KXString &value, uint32_t &flags, char *&fontname,
                       uint16_t &height, uint16_t &size, uint16_t &style);
