// KXQuickDrawContext: the drawing context that draws pixels. Its bottom layer is the surface it
// was made for (a window's buffer, a pixmap or a new memory surface); begin pushes a new 32-bit
// layer with alpha and end composites it into the layer beneath with the row compositor of the
// ink in force at begin. Quality 0 draws shapes with a pen of width x width pixels hanging below
// and to the right of its point; quality 1 draws them anti-aliased as paths through a combiner.
#pragma once

#include "combiner.h"
#include "context.h"
#include "path.h"

class KXQuickDrawContext : public KXContext
{
  public:
    // Layer flags.
    enum : uint32_t {
        LAYER_OFFSCREEN_WORLD = 0x80000000u, // pixels addressed directly
        LAYER_TRANSIENT = 0x40000000u,       // composited later: gettype answers 1
        LAYER_OWNS_WORLD = 0x20000000u,      // the layer frees its surface
        LAYER_HAS_ALPHA = 0x10000000u,       // compositing into it uses the alpha table
        LAYER_PRINTING = 0x08000000u,        // gettype answers 2 (inherited by layers above)
        LAYER_TILED_BY_HAND = 0x00010000u,
    };

    // A context over an existing surface (not owned), or over a new memory surface of the size
    // cleared to transparent (null when it cannot be made).
    static KXQuickDrawContext *create_with_surface(KXSurface *surface, bool offscreen, bool alpha,
                                                   const KXContextColors &colors);
    static KXQuickDrawContext *create_with_parameters(uint32_t width, uint32_t height, bool offscreen,
                                                      bool alpha, const KXContextColors &colors);
    ~KXQuickDrawContext() override;

    // An image's separate 8-bit alpha merged into the pixels while the context lives and split
    // out again when it is destroyed.
    void setexternalalpha(KXBitmap *alpha);
    // Marks the context for printing (gettype answers 2).
    void setprinting();
    // A rectangle filled with a native transfer mode instead of the ink.
    void fillrect_with_native_function(const KXRectangle &rect, int mode);
    // The layers open above the bottom one, and the top layer's nesting count.
    uint32_t getlayercount() const;
    uint32_t getnesting() const;
    // The stored dash pattern (normalised to start at phase 0).
    const KXStrokeStyle &getstrokestyle() const { return stroke; }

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
    // Where the first pixel of the locked layer lies, in the coordinates drawn with.
    void getlayerorigin(int16_t &x, int16_t &y) const;
    void unlock(KXBitmap *bitmap) override;
    void *computemaskregion() override;
    void clear() override;
    uint16_t getdepth() const override;
    const KXColor &getblack() const override;
    const KXColor &getwhite() const override;
    const KXColor &getgray() const override;
    const KXColor &getbg() const override;

    // A vector-graphics context over the top layer's pixels, for theme parts: anti-aliased,
    // source over, with the layer's clip and origin; null without memory. unlock_as_vector
    // releases it (the pixels stay).
    KXContext *lock_as_vector();
    // The part of the clip that lies on the top layer's pixels (false when none does).
    bool getdrawnarea(int32_t &x, int32_t &y, int32_t &w, int32_t &h) const;
    void unlock_as_vector(KXContext *bridge);

    // The combiner of the current fill for an anti-aliased primitive (null: nothing is drawn),
    // and its release.
    KXCombiner *combiner_lock();
    void combiner_unlock(KXCombiner *combiner);

  private:
    struct Layer {
        Layer *parent;
        uint32_t flags;
        KXRectangle clip;
        int16_t origin_x;
        int16_t origin_y;
        uint32_t width;
        uint32_t height;
        uint8_t function;
        uint8_t opacity;
        uint32_t nesting;
        KXSurface *surface;
    };

    KXQuickDrawContext() = default;
    static Layer *newlayer(KXSurface *surface, uint32_t flags);
    Layer *destroylayer(Layer *layer);

    // Native drawing: spans of the top layer painted with the pen's source and the ink.
    enum Source {
        SOURCE_NONE,
        SOURCE_SOLID,
        SOURCE_TILE,
        SOURCE_STIPPLE,
        SOURCE_OPAQUE_STIPPLE,
        SOURCE_DOTS
    };
    Source fillsource() const;
    Source strokesource() const;
    int penink() const; // the transfer mode of the pen's drawing: the one-fill mode or the ink
    void paintspan(int32_t y, int32_t x0, int32_t x1, Source source);
    void paintrect(int32_t x, int32_t y, int32_t w, int32_t h, Source source);
    void penline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Source source);
    void framerect(int32_t x, int32_t y, int32_t w, int32_t h, Source source);
    // Round rectangles and ovals (corner ovals ow x oh), framed with the pen or painted, within
    // a wedge of angles when extent is below 360.
    void roundshape(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ow, int32_t oh, bool frame,
                    int32_t start, int32_t extent, Source source);
    void paintpolygon(const KXPoint *points, uint16_t count, Source source);
    void dofillrect(const KXRectangle &rect, int mode);
    uint32_t penwidth() const { return stroke.width == 0 ? 1 : stroke.width; }
    // The top layer's pixel of a drawing coordinate, and the intersection of a rectangle with
    // the top layer's clip and bounds.
    uint32_t *pixel(int32_t x, int32_t y) const;
    bool cliprect(int32_t &x, int32_t &y, int32_t &w, int32_t &h) const;
    // Draws a path made by a constructor (released afterwards).
    void strokepath(KXPath *path);
    void fillshape(KXPath *path);
    void fillwholerect(const KXRectangle &r);

    KXContextColors colors{};
    uint16_t fillstyle = 0;
    KXColor foreground{};
    drawable *fillpattern = nullptr;
    int16_t pattern_x = 0;
    int16_t pattern_y = 0;
    KXStrokeStyle stroke;
    KXColor background{};
    KXFontStruct *font = nullptr;
    uint8_t quality = 0;
    KXGradientFill *gradient = nullptr;
    KXRectangle gradient_rect{};
    Layer *top = nullptr;
    KXBitmap *external_alpha = nullptr;
    int nativemode = -1; // a transfer mode replacing the ink for one fill, or -1

    KXSolidCombiner solid;
    KXPatternCombiner pattern;
};
