// KXContextScaleWrapper: a context that draws into another with every coordinate, size, line
// width, dash, pattern, gradient and image multiplied by a whole-number scale (print composites
// are drawn at 4 times their size this way).
#pragma once

#include <vector>

#include "context.h"

// Stands in front of a second context with the full KXContext interface and enlarges what is drawn
// by one whole factor, so a caller keeps working in unscaled units. Lengths and positions have s16
// and scaled to convert them, fill patterns have scaledpixmap, and fonts come at the larger size
// through KXG_fontlisthook. The target and the factor are given at construction, and no method is
// declared to change either. What must outlast a single call, such as copied patterns, gradients,
// font and clip, sits in the private members.
class KXFontlist;

// The process-wide font list (the dispatcher's, made on first use) from which the wrapper loads
// fonts at the scaled size; set at start-up by the layer that owns the list, null before.
extern KXFontlist *(*KXG_fontlisthook)();

class KXContextScaleWrapper : public KXContext
{
  public:
    // The wrapper keeps a plain pointer, so the context has to live as long as the wrapper draws
    // into it. With a scale of 4, a 3 by 2 rectangle at (10, 5) becomes 12 by 8 at (40, 20).
    KXContextScaleWrapper(KXContext *context, int32_t scale);
    ~KXContextScaleWrapper() override;
    // Anything drawn straight on the returned context skips the multiplication, so its coordinates
    // must already be in the larger units.
    KXContext *getcontext() { return context; }

    void begin(bool force) override;
    void end() override;
    int gettype() const override;
    void setclip(const KXRectangle &clip) override;
    const KXRectangle &getclip() const override;
    void clearclip() override;
    void setorigin(int16_t x, int16_t y) override;
    void clearorigin() override;
    void setquality(uint8_t quality) override;
    void setfunction(uint8_t ink) override;
    uint8_t getfunction() override;
    void setopacity(uint8_t opacity) override;
    uint8_t getopacity() override;
    void setfont(const char *name, uint16_t size, uint16_t style, KXFontStruct *font) override;
    void setforeground(const KXColor &color) override;
    void setbackground(const KXColor &color) override;
    void setdashes(uint16_t offset, const uint8_t *lengths, uint16_t count) override;
    void setfillstyle(uint16_t style, drawable *pattern, int16_t x, int16_t y) override;
    void getfillstyle(uint16_t &style, drawable *&pattern, int16_t &x, int16_t &y) override;
    void setlineatts(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) override;
    void setmiterlimit(double limit) override;
    void setgradient(KXGradientFill *fill, const KXRectangle &rect) override;
    void drawline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    void drawlines(KXPoint *points, uint16_t count, bool closed) override;
    void drawsegments(KXSegment *segments, uint16_t count) override;
    void drawtext(int16_t x, int16_t y, const char *text, uint16_t length, KXFontStruct *font, uint8_t image,
                  bool unicode) override;
    void drawrect(const KXRectangle &rect) override;
    void fillrect(const KXRectangle &rect) override;
    void fillrects(KXRectangle *rects, uint16_t count) override;
    void fillpolygon(KXPoint *points, uint16_t count) override;
    void drawroundrect(const KXRectangle &rect, uint16_t radius) override;
    void fillroundrect(const KXRectangle &rect, uint16_t radius) override;
    void drawarc(const KXRectangle &rect, uint16_t start, uint16_t angle) override;
    void drawsegment(const KXRectangle &rect, uint16_t start, uint16_t angle) override;
    void fillarc(const KXRectangle &rect, uint16_t start, uint16_t angle) override;
    void drawpath(KXPath *path) override;
    void fillpath(KXPath *path, bool evenodd) override;
    void drawpict(uint8_t *data, uint32_t length, bool flag, const KXRectangle &dest,
                  const KXRectangle &clip) override;
    void draweps(double sx, double sy, int16_t angle, double xscale, double yscale, int16_t tx, int16_t ty,
                 const char *prolog, const char *psprolog, uint32_t psprologlength, const char *ps,
                 uint32_t length, const char *fontname, uint16_t fontsize, uint16_t fontstyle,
                 KXFontStruct *font, const KXRectangle &rect) override;
    void drawalphaimage(KXBitmap *image, KXBitmap *alpha, drawable *mask, drawable *pixels, int16_t sx,
                        int16_t sy, uint16_t sw, uint16_t sh, int16_t dx, int16_t dy) override;
    void drawhiresimage(drawable *hires, drawable *pixels, int16_t sx, int16_t sy, int16_t sw, int16_t sh,
                        int16_t dx, int16_t dy, uint16_t showwidth, uint16_t showheight, uint16_t hireswidth,
                        uint16_t hiresheight) override;
    int textwidth(KXFontStruct *font, const char *text, uint16_t length, bool unicode) override;
    void applymask(KXAlphaData *mask, uint32_t width, uint32_t height) override;
    void drawtheme(KXThemeDrawType type, KXThemeDrawInfo &info) override;
    void copyarea(drawable *source, uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t width,
                  uint32_t height) override;
    void combine(drawable *source, int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t width,
                 uint32_t height) override;
    KXBitmap *lock() override;
    void unlock(KXBitmap *bitmap) override;
    void *computemaskregion() override;
    void clear() override;
    uint16_t getdepth() const override;
    const KXColor &getblack() const override;
    const KXColor &getwhite() const override;
    const KXColor &getgray() const override;
    const KXColor &getbg() const override;

  private:
    // The product is formed in 32 bits and then cut to 16, so it must lie within -32768 to 32767.
    // At scale 4, 8191 gives 32764 and fits, while 8192 gives 32768 and does not.
    int16_t s16(int32_t v) const { return int16_t(v * scale); }
    KXRectangle scaled(const KXRectangle &r) const;
    // A pixmap copy of the scale (new; null without memory).
    drawable *scaledpixmap(const drawable *pixmap) const;

    KXContext *context;
    int32_t scale;
    // Ties a pattern to its enlarged copy, so that either can be found from the other.
    struct PixmapData {
        drawable *original;
        drawable *copy;
    };
    // This vector and the next hold bare pointers: destroying them frees their arrays but not the
    // pixmaps and fills behind the pointers, which need a release of their own.
    std::vector<PixmapData> patterns;
    std::vector<KXGradientFill *> gradients;
    KXFontStruct *font = nullptr;
    // getclip is const and returns a reference, so a rectangle worked out during the call needs
    // storage that outlives it; mutable lets a const method write here.
    mutable KXRectangle clip{};
};
