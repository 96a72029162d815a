// KXContext: the one surface through which every object draws. Cards, groups and controls get
// a KXContext in their draw operation and never touch a window, a pixmap or a printer. The
// implementations: the offscreen context (pixels, through a stack of layers), the recording
// context (marks replayed later) and the scaling wrapper (another context, every coordinate
// multiplied by an integer).
//
// Coordinates are those of the thing drawn (card coordinates for stacks); the origin is the
// coordinate that the top-left pixel of the current surface shows. Clip, origin, ink and
// opacity belong to the current layer: a begin that makes a layer starts it with the clip in
// force, ink 3 and opacity 255, and end drops what was set inside. All other state belongs to
// the context.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "pixmap.h"
#include "raster.h"

class KXPath;
class KXGradientFill;
struct KXFontStruct;
// A native-look part for drawtheme, and its record (the theme's own types).
enum KXThemeDrawType : int;
struct KXThemeDrawInfo;

// An 8-bit mask: one byte per pixel, 0 transparent .. 255 opaque.
struct KXAlphaData {
    uint32_t width;
    uint32_t height;
    uint32_t bytes_per_row;
    uint8_t *data;
};

// Fill styles.
enum {
    KX_FILL_NONE = 0,
    KX_FILL_SOLID = 1,          // the foreground colour
    KX_FILL_TILED = 2,          // the pattern pixmap repeated from the pattern origin
    KX_FILL_STIPPLED = 3,       // a 50% grey stipple
    KX_FILL_OPAQUE_STIPPLED = 4 // a 50% grey stipple (disabled areas)
};

// Line styles, caps and joins.
enum {
    KX_LINE_SOLID = 1,
    KX_LINE_ON_OFF_DASH = 2,
    KX_LINE_DOUBLE_DASH = 3,
};
enum {
    KX_CAP_BUTT = 0,
    KX_CAP_ROUND = 1,
    KX_CAP_SQUARE = 2,
};
enum {
    KX_JOIN_ROUND = 0,
    KX_JOIN_MITER = 1,
    KX_JOIN_BEVEL = 2,
};

// Drawing quality.
enum {
    KX_QUALITY_NORMAL = 0,
    KX_QUALITY_ANTIALIASED = 1,
};

// Context types (gettype).
enum {
    KX_CONTEXT_SCREEN = 0,    // a window's buffer
    KX_CONTEXT_OFFSCREEN = 1, // an off-screen buffer composited later
    KX_CONTEXT_PRINTER = 2,   // printing
};

// The screen device's standard colours, handed to a context when it is made.
struct KXContextColors {
    KXColor black;
    KXColor white;
    KXColor gray;
    KXColor background;
};

// Black, white, mid grey and the light grey background, as a device without a colour table has
// them (pixel 0xRRGGBB).
KXContextColors KXG_defaultcolors();

class KXContext
{
  public:
    virtual ~KXContext() {}

    // Groups: everything drawn until the matching end is composited as one image with the ink
    // and opacity in force at begin; force asks for a separate layer in any case.
    virtual void begin(bool force) = 0;
    virtual void end() = 0;

    virtual int gettype() const = 0;

    virtual void setclip(const KXRectangle &clip) = 0;
    virtual const KXRectangle &getclip() const = 0;
    virtual void clearclip() = 0;
    virtual void setorigin(int16_t x, int16_t y) = 0;
    virtual void clearorigin() = 0;
    virtual void setquality(uint8_t quality) = 0;
    virtual void setfunction(uint8_t ink) = 0;
    virtual uint8_t getfunction() = 0;
    virtual void setopacity(uint8_t opacity) = 0;
    virtual uint8_t getopacity() = 0;
    virtual void setfont(const char *name, uint16_t size, uint16_t style, KXFontStruct *font) = 0;
    virtual void setforeground(const KXColor &color) = 0;
    virtual void setbackground(const KXColor &color) = 0;
    virtual void setdashes(uint16_t offset, const uint8_t *lengths, uint16_t count) = 0;
    virtual void setfillstyle(uint16_t style, drawable *pattern, int16_t x, int16_t y) = 0;
    virtual void getfillstyle(uint16_t &style, drawable *&pattern, int16_t &x, int16_t &y) = 0;
    virtual void setlineatts(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) = 0;
    virtual void setmiterlimit(double limit) = 0;
    // A gradient replacing the fill of later anti-aliased fills and strokes; rect is the
    // shape's bounds that its points refer to; null turns it off. Not owned.
    virtual void setgradient(KXGradientFill *fill, const KXRectangle &rect) = 0;

    virtual void drawline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) = 0;
    virtual void drawlines(KXPoint *points, uint16_t count, bool closed) = 0;
    virtual void drawsegments(KXSegment *segments, uint16_t count) = 0;
    // Text with its baseline origin at x, y; length counts bytes; unicode marks UTF-16 text;
    // image first fills the text's box with the background colour.
    virtual void drawtext(int16_t x, int16_t y, const char *text, uint16_t length, KXFontStruct *font,
                          uint8_t image, bool unicode) = 0;
    virtual void drawrect(const KXRectangle &rect) = 0;
    virtual void fillrect(const KXRectangle &rect) = 0;
    virtual void fillrects(KXRectangle *rects, uint16_t count) = 0;
    virtual void fillpolygon(KXPoint *points, uint16_t count) = 0;
    virtual void drawroundrect(const KXRectangle &rect, uint16_t radius) = 0;
    virtual void fillroundrect(const KXRectangle &rect, uint16_t radius) = 0;
    // Angles in whole degrees from three o'clock, the extent counter-clockwise.
    virtual void drawarc(const KXRectangle &rect, uint16_t start, uint16_t angle) = 0;
    virtual void drawsegment(const KXRectangle &rect, uint16_t start, uint16_t angle) = 0;
    virtual void fillarc(const KXRectangle &rect, uint16_t start, uint16_t angle) = 0;
    virtual void drawpath(KXPath *path) = 0;
    virtual void fillpath(KXPath *path, bool evenodd) = 0;
    virtual void drawpict(uint8_t *data, uint32_t length, bool flag, const KXRectangle &dest,
                          const KXRectangle &clip) = 0;
    virtual void draweps(double sx, double sy, int16_t angle, double xscale, double yscale, int16_t tx,
                         int16_t ty, const char *prolog, const char *psprolog, uint32_t psprologlength,
                         const char *ps, uint32_t length, const char *fontname, uint16_t fontsize,
                         uint16_t fontstyle, KXFontStruct *font, const KXRectangle &rect) = 0;
    // The rectangle sx, sy, sw, sh of an image's pixels at dx, dy, with its 1-bit mask and
    // 8-bit alpha when present, composited with the ink and opacity in force.
    virtual void drawalphaimage(KXBitmap *image, KXBitmap *alpha, drawable *mask, drawable *pixels,
                                int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx, int16_t dy) = 0;
    virtual void drawhiresimage(drawable *hires, drawable *pixels, int16_t sx, int16_t sy, int16_t sw,
                                int16_t sh, int16_t dx, int16_t dy, uint16_t showwidth, uint16_t showheight,
                                uint16_t hireswidth, uint16_t hiresheight) = 0;
    virtual int textwidth(KXFontStruct *font, const char *text, uint16_t length, bool unicode) = 0;
    virtual void applymask(KXAlphaData *mask, uint32_t width, uint32_t height) = 0;
    virtual void drawtheme(KXThemeDrawType type, KXThemeDrawInfo &info) = 0;
    // The rectangle sx, sy, width, height of a pixmap copied unchanged to dx, dy.
    virtual void copyarea(drawable *source, uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy,
                          uint32_t width, uint32_t height) = 0;
    // The rectangle of a 32-bit premultiplied pixmap composited at dx, dy with the ink and
    // opacity in force.
    virtual void combine(drawable *source, int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t width,
                         uint32_t height) = 0;
    // Direct access to the current surface's pixels as a 32-bit raster (null where there are
    // none); unlock ends it and frees the record, not the pixels.
    virtual KXBitmap *lock() = 0;
    virtual void unlock(KXBitmap *bitmap) = 0;
    // A region of the pixels whose alpha is not 0 (null where there are none).
    virtual void *computemaskregion() = 0;
    virtual void clear() = 0;
    virtual uint16_t getdepth() const = 0;
    virtual const KXColor &getblack() const = 0;
    virtual const KXColor &getwhite() const = 0;
    virtual const KXColor &getgray() const = 0;
    virtual const KXColor &getbg() const = 0;
};
