// KXFontlist: the process-wide cache of loaded fonts (KXFontStruct), one for each requested
// (name, size, style), kept until the engine shuts down; and the font functions' lists of the
// installed families, sizes and styles. Faces are found by name through fontconfig (with the
// engine's own name configuration, fonts.conf, which maps the classic font names to installed
// faces), measured and drawn with FreeType, and UTF-16 text is shaped with HarfBuzz.
//
// Measuring: one pixel is one point. A character's width is its unhinted advance rounded to
// whole pixels; the width of native (Mac Roman) text is the sum of its bytes' widths; UTF-16
// text is shaped, and its width is the sum of the shaped advances, rounded once.
#pragma once

#include "dllist.h"

#include <cstdint>

class KXExecPoint;
class KXFontFace;

// Native style bits of a loaded font.
enum {
    FS_BOLD = 0x01,
    FS_ITALIC = 0x02,
    FS_CONDENSED = 0x20,
    FS_EXTENDED = 0x40,
};

// A loaded font.
struct KXFontStruct {
    int16_t family = 0;       // the family number (0: the system font)
    uint16_t size = 0;        // point size as requested
    uint16_t style = 0;       // native style bits (FS_...)
    int32_t ascent = 0;       // size - 1, plus 1 when the face's own ascent + descent exceed the size
    int32_t descent = 0;      // size / 7 + 1
    uint8_t wide = 0;         // 1 when some single-byte character is wider than 255 pixels
    uint8_t charset = 0;      // from the language suffix of the name (",Japanese"), 0 without one
    uint8_t unicode = 0;      // 1 when the charset is not 0: text is drawn and measured as UTF-16
    uint8_t widths[256] = {}; // width of each byte (filled when the charset is 0; 255 at most)
    // The exact width of each byte; the byte table above cannot hold widths past 255.
    int32_t exactwidths[256] = {};
    KXFontFace *face = nullptr; // the face at this size (owned by the font)

    KXFontStruct() = default;
    KXFontStruct(const KXFontStruct &) = delete;
    KXFontStruct &operator=(const KXFontStruct &) = delete;
    ~KXFontStruct();
};

// The engine's text style word (weight in the low 4 bits, expand in bits 4-7, italic 0x100,
// oblique 0x200) as native style bits.
uint16_t KXF_nativestyle(uint16_t style);

// One font of the list.
class KXFontnode : public KXDLlist
{
  public:
    KXFontnode(const char *fname, uint16_t &fsize, uint16_t fstyle);
    KXFontnode(const KXFontnode &) = delete;
    KXFontnode &operator=(const KXFontnode &) = delete;
    ~KXFontnode() override;

    KXFontnode *next() const { return static_cast<KXFontnode *>(KXDLlist::next()); }
    // The font when the name matches without regard to case and either fsize is 0 (any size and
    // style) or size and style both equal this node's; else null.
    KXFontStruct *getfont(const char *fname, uint16_t fsize, uint16_t fstyle);
    KXFontStruct *getfontstruct() const { return font; }
    const char *getname() const { return name; }
    uint16_t getsize() const { return size; }
    uint16_t getstyle() const { return style; }

  private:
    char *name;
    uint16_t size;
    uint16_t style;
    KXFontStruct *font;
};

class KXFontlist
{
  public:
    KXFontlist() = default;
    KXFontlist(const KXFontlist &) = delete;
    KXFontlist &operator=(const KXFontlist &) = delete;
    ~KXFontlist();

    // The font of the first node that matches; on a miss a new node is appended. The size is
    // not changed; the printer flag is not used.
    KXFontStruct *getfont(const char *fname, uint16_t &fsize, uint16_t fstyle, bool printer = false);
    // The name, size and style of the node holding font; false when none holds it. The charset
    // is not written.
    bool getfontstructinfo(const char *&fname, uint16_t &fsize, uint16_t &fstyle, uint8_t &charset,
                           KXFontStruct *font) const;

    // The installed font families, one a line, in the system's order, without the names that
    // begin with "." or "%". The type is not used.
    void getfontnames(KXExecPoint &ep, const char *type);
    // Each size from 6 to 72 for which the family has a real font, ascending, one a line: every
    // size for an outline font, the sizes of its bitmaps otherwise; empty for an unknown family.
    void getfontsizes(const char *fname, KXExecPoint &ep);
    // The styles every font offers: "plain", "bold", "italic" and "bold-italic", one a line.
    void getfontstyles(const char *fname, uint16_t fsize, KXExecPoint &ep);

  private:
    KXFontnode *fonts = nullptr;
};

// The font file and face index a loaded font draws with (for a printer that embeds the font);
// false without one. The path lives as long as the process.
bool KXF_fontfile(KXFontStruct *font, const char *&path, int &index);
// The width in pixels of text in a font: native bytes by the font's widths, UTF-16 units (host
// order, length in bytes) shaped. 0 without a font.
int32_t KXF_textwidth(KXFontStruct *font, const char *text, uint32_t length, bool utf16);

// The coverage of drawn glyphs, handed to the drawing context one horizontal span at a time:
// pixels [x, x + length) of row y are covered by coverage (1-255) of the text colour.
typedef void (*KXGlyphSpanProc)(void *target, int32_t y, int32_t x, int32_t length, uint8_t coverage);

// A glyph's coverage spans handed over at once: each span covers pixels [dx + x, dx + x +
// length) of row dy + y by coverage (1-255); every one lies inside the clip.
struct KXGlyphSpan {
    int32_t y;
    int32_t x;
    int32_t length;
    uint8_t coverage;
};
typedef void (*KXGlyphSpansProc)(void *target, const KXGlyphSpan *spans, uint32_t count, int32_t dx,
                                 int32_t dy);

// Rasterises text in a font with the baseline's left end at (x, y), reporting only the spans
// inside the clip rectangle [left, right) x [top, bottom): memory stays bounded by the clip
// whatever the font size. Underline and other decorations are the caller's. Answers the
// text's width. With glyphs given, a glyph that lies wholly inside the clip comes to it in
// one call; the others come span by span.
int32_t KXF_drawtext(KXFontStruct *font, const char *text, uint32_t length, bool utf16, int32_t x, int32_t y,
                     int32_t left, int32_t top, int32_t right, int32_t bottom, KXGlyphSpanProc span,
                     void *target, KXGlyphSpansProc glyphs = nullptr);
