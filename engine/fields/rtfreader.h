// The RTF reader: RTF text to styled runs and paragraph ends. It understands the text, fonts,
// sizes, colours, bold, italic, underline, strike-through, superscript and subscript, tabs,
// Unicode characters and simple tables, and skips everything else. Each run goes to a converter
// as a KXTextBlock; a null block ends a paragraph.
#pragma once

#include <cstdint>

// One run handed to a converter; valid only during the call.
struct KXTextBlock {
    int32_t foreground = -1; // red | green << 8 | blue << 16 (8-bit components), -1 none
    int32_t background = -1; // the same form
    const char *fontname = nullptr;
    uint32_t size = 0;  // points, 0 none
    uint32_t style = 0; // a textStyle word, 0 none
    // The reader's number of these attributes (colours, font name, size, style and shift):
    // blocks of one read with the same number have the same attributes; 0 none given.
    uint32_t attsnumber = 0;
    int32_t shift = 0;       // pixels, negative upwards
    uint8_t is8bit = 0;      // text is native bytes, not UTF-16 units
    uint8_t unicodefont = 0; // the font is a Unicode font: UTF-16 text is taken whole
    const void *text = nullptr;
    uint32_t length = 0; // in UTF-16 units (bytes when 8-bit)
};

// The converter: a block delivers a run following the text delivered so far; null ends the
// paragraph. The result is not looked at.
typedef bool (*KXTextConverter)(void *context, const KXTextBlock *block);

// The field's converter into a paragraph builder (rtfconverter.h), called directly.
struct KXRtfConverter;

// The reader's errors.
enum {
    RTF_ERROR_MEMORY = 1,
    RTF_ERROR_UNBALANCED = 2, // a "}" with no group open
    RTF_ERROR_STATE = 3,
    RTF_ERROR_HEX = 4,       // a bad digit after \'
    RTF_ERROR_END = 5,       // a backslash at the end of the text
    RTF_ERROR_KEYWORD = 6,   // a control word of 32 or more letters
    RTF_ERROR_PARAMETER = 8, // a parameter of more than 19 characters
};

// Reads the whole text; true on success. Runs delivered before an error stay delivered; no
// paragraph end follows the last run. error (when given) gets 0 or the error that stopped it.
// With native, a run of ASCII text in a Mac Roman or code page 1252 font may come as its bytes
// (is8bit) instead of UTF-16 units.
bool RTFRead(const char *data, uint32_t length, KXTextConverter converter, void *context,
             int *error = nullptr, bool native = false);

// The same into the field's converter, errors not reported.
bool RTFRead(const char *data, uint32_t length, KXRtfConverter &converter, bool native);
