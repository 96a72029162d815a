// The offscreen context: construction, the layer stack, state, pixel access and masks, and the
// drawing primitives of both paths (the pen for quality 0, anti-aliased paths for quality 1).
#include "offscreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fontlist.h"
#include "gradient.h"
#include "inks.h"
#include "region.h"
#include "surface.h"
#include "themedraw.h"

namespace
{

// Renders drawing calls into 32-bit pixels held in a stack of layers, where the top layer supplies
// the surface, clip, origin, ink and opacity in force. begin pushes a layer or merely counts, and
// end composites the top layer onto its parent with the parent's ink and opacity. Shapes take one
// of two routes by quality: spans and rectangles cut by cliprect and written directly, or a path
// handed to the scan converter with a combiner from combiner_lock. Images and finished groups go
// through ink combiners on whole pixel blocks. Coordinates stay in drawing space until pixel or a
// biased base address subtracts the layer's origin.
bool samecolor(const KXColor &a, const KXColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The % operator keeps the sign of the dividend, so a position left of or above a tile's origin
// would give a negative index: -3 % 8 is -3, which becomes 5 here. The divisor b must be positive.
inline int64_t posmod(int64_t a, int64_t b)
{
    int64_t r = a % b;
    return r < 0 ? r + b : r;
}

} // namespace

// The layer starts as a neutral state: clip over the whole surface, plain copy ink, full opacity,
// no parent. It does not take over the surface unless flags contain LAYER_OWNS_WORLD, and when the
// allocation fails the surface stays with the caller, who has to free it if it was made for this
// layer.
KXQuickDrawContext::Layer *KXQuickDrawContext::newlayer(KXSurface *surface, uint32_t flags)
{
    Layer *l = new (std::nothrow) Layer;
    if (l == nullptr)
        return nullptr;
    l->parent = nullptr;
    l->flags = flags;
    // Clip sizes are 16-bit, so a larger surface is capped at 65535 here, while width and height
    // below keep the true size.
    l->clip = {0, 0, uint16_t(std::min<uint32_t>(surface->width, 65535)),
               uint16_t(std::min<uint32_t>(surface->height, 65535))};
    l->origin_x = 0;
    l->origin_y = 0;
    l->width = surface->width;
    l->height = surface->height;
    l->function = KX_INK_SRCCOPY;
    l->opacity = 255;
    l->nesting = 0;
    l->surface = surface;
    return l;
}

// The parent is read before the delete and returned, which lets callers write top =
// destroylayer(top). A surface lent from outside, without the ownership flag, survives its layer.
KXQuickDrawContext::Layer *KXQuickDrawContext::destroylayer(Layer *layer)
{
    Layer *parent = layer->parent;
    if ((layer->flags & LAYER_OWNS_WORLD) != 0)
        KXG_surface_destroy(layer->surface);
    delete layer;
    return parent;
}

// The surface is only borrowed: the flags built here leave out LAYER_OWNS_WORLD, so destroying the
// context leaves the pixels alone. When null is returned the surface still belongs to the caller.
// lock_as_vector depends on this to put a second context over the same pixels.
KXQuickDrawContext *KXQuickDrawContext::create_with_surface(KXSurface *surface, bool offscreen, bool alpha,
                                                            const KXContextColors &colors)
{
    if (surface == nullptr || surface->pixels == nullptr)
        return nullptr;
    KXQuickDrawContext *c = new (std::nothrow) KXQuickDrawContext;
    if (c == nullptr)
        return nullptr;
    uint32_t flags = 0xFFu | uint32_t(LAYER_OFFSCREEN_WORLD) | (offscreen ? uint32_t(LAYER_TRANSIENT) : 0u) |
                     (alpha ? uint32_t(LAYER_HAS_ALPHA) : 0u);
    c->top = newlayer(surface, flags);
    if (c->top == nullptr) {
        // top is null at this point, so the destructor finds no layer to read back or to destroy.
        delete c;
        return nullptr;
    }
    c->colors = colors;
    c->foreground = colors.black;
    c->background = colors.white;
    return c;
}

KXQuickDrawContext *KXQuickDrawContext::create_with_parameters(uint32_t width, uint32_t height,
                                                               bool offscreen, bool alpha,
                                                               const KXContextColors &colors)
{
    // Rectangles carry 16-bit sizes, so a surface beyond 65535 could not be covered by one clip;
    // an empty size is refused as well.
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return nullptr;
    KXSurface *s = KXG_surface_create(width, height);
    if (s == nullptr)
        return nullptr;
    KXQuickDrawContext *c = create_with_surface(s, offscreen, alpha, colors);
    if (c == nullptr) {
        KXG_surface_destroy(s);
        return nullptr;
    }
    // Ownership passes to the layer only once the context exists. Until then the failure branch
    // above destroys the surface, and setting the flag earlier would give it two owners.
    c->top->flags |= LAYER_OWNS_WORLD;
    return c;
}

KXQuickDrawContext::~KXQuickDrawContext()
{
    // With an external alpha plane the bottom layer's alpha is written back to it and the layer's
    // pixels are then converted by surface_unmerge_pre. This has to happen before the loop below,
    // since a layer that owns its surface frees the pixels. The plane must therefore stay alive as
    // long as the context.
    if (external_alpha != nullptr && top != nullptr) {
        Layer *bottom = top;
        while (bottom->parent != nullptr)
            bottom = bottom->parent;
        uint32_t w = std::min<uint32_t>(bottom->width, external_alpha->width);
        uint32_t h = std::min<uint32_t>(bottom->height, external_alpha->height);
        surface_extract_alpha(bottom->surface->pixels, bottom->surface->stride, external_alpha->data,
                              external_alpha->bytes_per_line, w, h);
        surface_unmerge_pre(bottom->surface->pixels, bottom->surface->stride, bottom->width, bottom->height);
    }
    while (top != nullptr)
        top = destroylayer(top);
    delete[] stroke.dashes;
}

// Accepts 8-bit planes only and silently ignores others. The plane is merged into the current top
// layer at once, but the destructor reads it back from the bottom layer, so the call belongs
// before the first begin that pushes a layer. The bitmap is kept by pointer and written to at
// destruction.
void KXQuickDrawContext::setexternalalpha(KXBitmap *alpha)
{
    if (alpha == nullptr || alpha->data == nullptr || alpha->bits_per_pixel != 8)
        return;
    external_alpha = alpha;
    top->flags |= LAYER_HAS_ALPHA;
    uint32_t w = std::min<uint32_t>(top->width, alpha->width);
    uint32_t h = std::min<uint32_t>(top->height, alpha->height);
    surface_merge_with_alpha(top->surface->pixels, top->surface->stride, alpha->data, alpha->bytes_per_line,
                             w, h);
}

void KXQuickDrawContext::setprinting()
{
    // begin passes this flag on to the layers it pushes, so gettype gives the same answer inside a
    // group.
    top->flags |= LAYER_PRINTING;
}

// The bottom layer is not counted: a fresh context gives 0, and 1 after one begin that really
// pushed a layer. Groups that begin merely counted appear in getnesting instead.
uint32_t KXQuickDrawContext::getlayercount() const
{
    uint32_t n = 0;
    for (Layer *l = top; l->parent != nullptr; l = l->parent)
        n++;
    return n;
}

uint32_t KXQuickDrawContext::getnesting() const
{
    return top->nesting;
}

// ---- groups ----

void KXQuickDrawContext::begin(bool force)
{
    // Without force, a group at full opacity, pen quality and a copying or 18 to 25 ink gets no
    // layer: its content is drawn straight onto the current one and only a counter remembers it.
    // end consumes that counter first, so two such begins followed by two ends bring nesting from
    // 0 to 2 and back without compositing.
    if (!force && top->opacity == 255 && quality == 0 &&
        (top->function == KX_INK_SRCCOPY || (top->function >= 18 && top->function <= 25))) {
        top->nesting++;
        return;
    }
    // The layer covers the clip as far as it lies on the layer beneath: only those pixels are
    // ever composited, and a clip far larger than the surface allocates nothing beyond it.
    const KXRectangle clip = top->clip;
    // Clip and layer are intersected in 64 bits, where the sums of position and size cannot wrap.
    // With a layer of 100 columns at origin 0 and a clip from 80 that is 50 wide, x0 is 80 and x1
    // is 100, so the new layer gets 20 columns.
    int64_t x0 = std::max<int64_t>(clip.x, top->origin_x), y0 = std::max<int64_t>(clip.y, top->origin_y);
    int64_t x1 = std::min<int64_t>(int64_t(clip.x) + clip.width, int64_t(top->origin_x) + top->width);
    int64_t y1 = std::min<int64_t>(int64_t(clip.y) + clip.height, int64_t(top->origin_y) + top->height);
    // Clip and layer may not meet at all. Without this clamp the negative difference would turn
    // into a huge unsigned size; with it the layer has size zero, and combiner_lock and cliprect
    // turn drawing away.
    if (x1 < x0)
        x1 = x0;
    if (y1 < y0)
        y1 = y0;
    KXSurface *s = KXG_surface_create(uint32_t(x1 - x0), uint32_t(y1 - y0));
    Layer *l = s == nullptr ? nullptr
                            : newlayer(s, 0x800000FF | LAYER_OWNS_WORLD | LAYER_TRANSIENT | LAYER_HAS_ALPHA |
                                              0x18 | (top->flags & LAYER_PRINTING));
    if (l == nullptr) {
        KXG_surface_destroy(s);
        // When no layer can be had the group is counted instead. Its content then goes straight to
        // the current layer, and the matching end still finds something to undo, so begin and end
        // stay balanced.
        top->nesting++;
        return;
    }
    // The group keeps the full clip, and cliprect cuts it to the layer on use. Ink and opacity are
    // not inherited: newlayer has set plain copy and 255, because the parent's values are applied
    // once to the finished group in end and would otherwise count twice.
    l->clip = clip;
    // Setting the origin to the layer's first pixel lets callers go on with the same coordinates.
    // x0 is the larger of two 16-bit positions, so the cast loses nothing.
    l->origin_x = int16_t(x0);
    l->origin_y = int16_t(y0);
    l->parent = top;
    top = l;
}

void KXQuickDrawContext::end()
{
    // Counted groups lie on top of the layer in which they were begun, so they are used up before
    // the layer itself is taken down.
    if (top->nesting > 0) {
        top->nesting--;
        return;
    }
    // The bottom layer stays until the destructor, so an end without a begin does nothing.
    if (top->parent == nullptr)
        return;
    Layer *layer = top, *parent = top->parent;
    // The layer's pixels within the parent's bounds.
    int64_t px = int64_t(layer->origin_x) - parent->origin_x,
            py = int64_t(layer->origin_y) - parent->origin_y;
    // px and py place the layer's first pixel in the parent. A layer with origin 80 and width 20
    // over a parent with origin 0 and width 100 gives px 80, x0 80 and x1 100, and the source
    // column x0 - px is 0. If px were -5, reading would start at source column 5.
    int64_t x0 = std::max<int64_t>(px, 0), y0 = std::max<int64_t>(py, 0);
    int64_t x1 = std::min<int64_t>(px + layer->width, parent->width),
            y1 = std::min<int64_t>(py + layer->height, parent->height);
    if (x1 > x0 && y1 > y0) {
        // Ink and opacity come from the parent, so what was set before begin governs the group as
        // a whole, and what was set inside it goes away with the layer.
        surface_combiner_t combiner =
            KXG_inkcombiner(parent->function, (parent->flags & LAYER_HAS_ALPHA) != 0);
        combiner(parent->surface->row(uint32_t(y0)) + x0, parent->surface->stride,
                 layer->surface->row(uint32_t(y0 - py)) + (x0 - px), layer->surface->stride,
                 uint32_t(x1 - x0), uint32_t(y1 - y0), parent->opacity);
    }
    // The layer may own its surface, so it is destroyed only after the combiner has read it. The
    // call returns the parent, which becomes the top again.
    top = destroylayer(layer);
}

// ---- state ----

int KXQuickDrawContext::gettype() const
{
    // Printing is tested first because a layer pushed while printing carries both flags. A group
    // layer on a screen context is transient and reports itself as offscreen until it ends.
    if ((top->flags & LAYER_PRINTING) != 0)
        return KX_CONTEXT_PRINTER;
    if ((top->flags & LAYER_TRANSIENT) != 0)
        return KX_CONTEXT_OFFSCREEN;
    return KX_CONTEXT_SCREEN;
}

// Clip, origin, ink and opacity live in the top layer, so end brings back the values from before a
// begin that pushed one. After a begin that merely counted, changes persist. Colours, font, fill,
// stroke and quality belong to the context and survive both kinds of end.
void KXQuickDrawContext::setclip(const KXRectangle &clip)
{
    top->clip = clip;
}

const KXRectangle &KXQuickDrawContext::getclip() const
{
    return top->clip;
}

void KXQuickDrawContext::clearclip()
{
    // The full extent is given in drawing coordinates, so it starts at the origin and not at zero.
    setclip({top->origin_x, top->origin_y, uint16_t(std::min<uint32_t>(top->width, 65535)),
             uint16_t(std::min<uint32_t>(top->height, 65535))});
}

// The origin is the drawing coordinate of the layer's first pixel: with x at 10, coordinate 10
// falls in column 0. The clip is left as it was, still in drawing coordinates, so callers that
// move the origin usually have to set the clip too, as lock_as_vector does.
void KXQuickDrawContext::setorigin(int16_t x, int16_t y)
{
    top->origin_x = x;
    top->origin_y = y;
}

void KXQuickDrawContext::clearorigin() {}

void KXQuickDrawContext::setquality(uint8_t q)
{
    quality = q;
}

void KXQuickDrawContext::setfunction(uint8_t ink)
{
    top->function = ink;
}

uint8_t KXQuickDrawContext::getfunction()
{
    return top->function;
}

void KXQuickDrawContext::setopacity(uint8_t opacity)
{
    top->opacity = opacity;
}

uint8_t KXQuickDrawContext::getopacity()
{
    return top->opacity;
}

void KXQuickDrawContext::setfont(const char *, uint16_t, uint16_t, KXFontStruct *f)
{
    // Just the resolved font is kept, by pointer; name, size and style are not used. drawtext and
    // textwidth fall back to it when they are given no font.
    font = f;
}

void KXQuickDrawContext::setforeground(const KXColor &color)
{
    // Colours are compared by their three channels. When these agree the stored colour stays
    // whole, including the pixel value that the drawing code reads.
    if (!samecolor(color, foreground))
        foreground = color;
}

void KXQuickDrawContext::setbackground(const KXColor &color)
{
    if (!samecolor(color, background))
        background = color;
}

// The pattern is stored rotated so that it starts at phase 0: a leading 0 (an empty drawn dash)
// when the offset lands in a skipped length, the rest of the length it lands in, the following
// lengths, and the consumed part of the landing length at the end.
void KXQuickDrawContext::setdashes(uint16_t offset, const uint8_t *lengths, uint16_t count)
{
    delete[] stroke.dashes;
    stroke.dashes = nullptr;
    stroke.dash_count = 0;
    if (count == 0 || lengths == nullptr)
        return;
    // The two extra entries are for the leading 0 and for the consumed part at the end. If the
    // allocation fails the count stays 0 and the stroke has no dashes.
    stroke.dashes = new (std::nothrow) int32_t[size_t(count) + 2];
    if (stroke.dashes == nullptr)
        return;
    uint32_t total = 0;
    for (uint16_t i = 0; i < count; i++)
        total += lengths[i];
    // Whole cycles of the pattern change nothing (an odd count swaps the roles on every pass:
    // two passes are the cycle).
    uint32_t remaining = offset;
    // Reducing the offset to one cycle bounds the loop below: lengths 4 and 2 with offset 13 leave
    // 1, while the single length 3 has a cycle of 6. When the lengths are all zero the offset must
    // become 0, since the loop could never use it up.
    if (total != 0) {
        uint32_t cycle = count % 2 == 0 ? total : 2 * total;
        remaining %= cycle;
    } else
        remaining = 0;
    uint32_t index = 0;
    bool on = true;
    // Lengths 4 and 2 with offset 5: the 4 is consumed, leaving 1 inside the gap of 2, so on is
    // false. The stored pattern becomes 0, 1, 4, 1: an empty dash, the rest of the gap, the next
    // dash and the consumed part of the gap. An offset that ends exactly on a boundary moves on to
    // the next length.
    while (remaining != 0 && remaining >= lengths[index]) {
        remaining -= lengths[index];
        index = (index + 1) % count;
        on = !on;
    }
    uint16_t n = 0;
    if (!on)
        stroke.dashes[n++] = 0;
    stroke.dashes[n++] = int32_t(lengths[index]) - int32_t(remaining);
    // Counting starts at 1 because the length the offset landed in has just been written.
    for (uint16_t i = 1; i < count; i++)
        stroke.dashes[n++] = lengths[(index + i) % count];
    if (remaining > 0)
        stroke.dashes[n++] = int32_t(remaining);
    stroke.dash_count = n;
}

void KXQuickDrawContext::setfillstyle(uint16_t style, drawable *p, int16_t x, int16_t y)
{
    // A tiled fill without a pattern has nothing to repeat, so it becomes a solid one. The pattern
    // is stored by pointer and has to stay valid until another fill style is set.
    if (style == KX_FILL_TILED && p == nullptr) {
        style = KX_FILL_SOLID;
        x = 0;
        y = 0;
    }
    fillstyle = style;
    fillpattern = p;
    pattern_x = x;
    pattern_y = y;
}

void KXQuickDrawContext::getfillstyle(uint16_t &style, drawable *&p, int16_t &x, int16_t &y)
{
    style = fillstyle;
    p = fillpattern;
    x = pattern_x;
    y = pattern_y;
}

void KXQuickDrawContext::setlineatts(uint16_t width, uint16_t style, uint16_t cap, uint16_t join)
{
    stroke.width = width;
    stroke.style = style;
    stroke.cap = cap;
    stroke.join = join;
}

void KXQuickDrawContext::setmiterlimit(double limit)
{
    stroke.miter_limit = limit;
}

void KXQuickDrawContext::setgradient(KXGradientFill *fill, const KXRectangle &rect)
{
    // The gradient is stored by pointer and read again by combiner_lock for each shape, so it must
    // stay valid while set; null switches it off. It affects the anti-aliased route, as fillsource
    // does not look at it.
    gradient = fill;
    gradient_rect = rect;
}

uint16_t KXQuickDrawContext::getdepth() const
{
    return 32;
}

const KXColor &KXQuickDrawContext::getblack() const
{
    return colors.black;
}

const KXColor &KXQuickDrawContext::getwhite() const
{
    return colors.white;
}

const KXColor &KXQuickDrawContext::getgray() const
{
    return colors.gray;
}

const KXColor &KXQuickDrawContext::getbg() const
{
    return colors.background;
}

// ---- pixel access ----

uint32_t *KXQuickDrawContext::pixel(int32_t x, int32_t y) const
{
    // There is no bounds check here. Callers pass positions that came out of cliprect, which keeps
    // them inside the layer.
    return top->surface->row(uint32_t(y - top->origin_y)) + (x - top->origin_x);
}

// Cuts a rectangle to the clip and the layer and hands it back through its own parameters, still
// in drawing coordinates. With x at -5 and w at 20, a clip from 0 to 100 and a layer from 0 to 50,
// the result is x 0 and w 15. On false nothing was written back and the caller must not draw. The
// other drawing code relies on this for its bounds, so the sums are made in 64 bits.
bool KXQuickDrawContext::cliprect(int32_t &x, int32_t &y, int32_t &w, int32_t &h) const
{
    int64_t x0 = std::max<int64_t>({x, top->clip.x, top->origin_x});
    int64_t y0 = std::max<int64_t>({y, top->clip.y, top->origin_y});
    int64_t x1 = std::min<int64_t>(
        {int64_t(x) + w, int64_t(top->clip.x) + top->clip.width, int64_t(top->origin_x) + top->width});
    int64_t y1 = std::min<int64_t>(
        {int64_t(y) + h, int64_t(top->clip.y) + top->clip.height, int64_t(top->origin_y) + top->height});
    if (x1 <= x0 || y1 <= y0)
        return false;
    x = int32_t(x0);
    y = int32_t(y0);
    w = int32_t(x1 - x0);
    h = int32_t(y1 - y0);
    return true;
}

// The result is the clip as far as it lies on the layer. When this returns false the four values
// hold the uncut clip and describe no drawable area.
bool KXQuickDrawContext::getdrawnarea(int32_t &x, int32_t &y, int32_t &w, int32_t &h) const
{
    x = top->clip.x;
    y = top->clip.y;
    w = top->clip.width;
    h = top->clip.height;
    return cliprect(x, y, w, h);
}

// Gives a view of the top layer and not a copy: data points straight at the surface, so writes
// through it change the layer at once. It is valid while that layer exists, which means until the
// matching end. Positions in it count from the layer's first pixel, and getlayerorigin gives the
// offset to drawing coordinates. Hand the descriptor back to unlock.
KXBitmap *KXQuickDrawContext::lock()
{
    KXBitmap *b = new (std::nothrow) KXBitmap;
    if (b == nullptr)
        return nullptr;
    b->width = uint16_t(std::min<uint32_t>(top->width, 65535));
    b->height = uint16_t(std::min<uint32_t>(top->height, 65535));
    b->format = 1;
    b->data = reinterpret_cast<uint8_t *>(top->surface->pixels);
    b->byte_order = 1;
    b->bitmap_unit = 32;
    b->bit_order = 1;
    b->bitmap_pad = 32;
    b->depth = 32;
    b->bits_per_pixel = 32;
    b->bytes_per_line = top->surface->stride;
    b->red_mask = b->green_mask = b->blue_mask = 0xFF;
    return b;
}

void KXQuickDrawContext::getlayerorigin(int16_t &x, int16_t &y) const
{
    x = top->origin_x;
    y = top->origin_y;
}

void KXQuickDrawContext::unlock(KXBitmap *bitmap)
{
    delete bitmap;
}

// Sets the whole layer to transparent black and ignores the clip. computemaskregion reports such
// pixels as empty.
void KXQuickDrawContext::clear()
{
    for (uint32_t y = 0; y < top->height; y++)
        memset(top->surface->row(y), 0, top->surface->stride);
}

void KXQuickDrawContext::applymask(KXAlphaData *mask, uint32_t width, uint32_t height)
{
    if (mask == nullptr || mask->data == nullptr)
        return;
    int32_t x = top->clip.x, y = top->clip.y, w = top->clip.width, h = top->clip.height;
    // r = the clip within the mask (in the layer's pixels).
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>({int64_t(x) + w, mask->width, top->width});
    int64_t y1 = std::min<int64_t>({int64_t(y) + h, mask->height, top->height});
    if (x1 > x0 && y1 > y0)
        surface_merge_with_alpha(top->surface->row(uint32_t(y0)) + x0, top->surface->stride,
                                 mask->data + size_t(mask->bytes_per_row) * y0 + x0, mask->bytes_per_row,
                                 uint32_t(x1 - x0), uint32_t(y1 - y0));
    // Pixels of the requested area that the mask does not reach count as transparent. With a mask
    // of 10 by 10 and a request of 16 by 16, columns 10 to 15 are zeroed in the masked rows, then
    // rows 10 to 15 are zeroed in full. The request is first limited to the layer, so the loops
    // stay on its pixels.
    uint32_t cw = std::min(width, top->width), ch = std::min(height, top->height);
    if (cw > mask->width)
        for (int64_t row = std::max<int64_t>(y0, 0); row < y1; row++)
            for (uint32_t col = mask->width; col < cw; col++)
                top->surface->row(uint32_t(row))[col] = 0;
    if (ch > mask->height)
        for (uint32_t row = mask->height; row < ch; row++)
            for (uint32_t col = 0; col < cw; col++)
                top->surface->row(row)[col] = 0;
}

// Collects the pixels whose alpha is not zero as rectangles one row high, in drawing coordinates.
// At origin 10 a row with alpha 0, 5, 5, 0, 9 gives one rectangle at 11 with width 2 and one at 14
// with width 1. The result is a new KXRegionRects behind an untyped pointer and belongs to the
// caller. Null means failure, with the partly built region already destroyed.
void *KXQuickDrawContext::computemaskregion()
{
    KXRegionRects *region = KXG_region_create();
    if (region == nullptr)
        return nullptr;
    for (uint32_t y = 0; y < top->height; y++) {
        const uint32_t *row = top->surface->row(y);
        uint32_t x = 0;
        while (x < top->width) {
            while (x < top->width && (row[x] >> 24) == 0)
                x++;
            uint32_t start = x;
            while (x < top->width && (row[x] >> 24) != 0)
                x++;
            // After the last run of a row the scan may meet nothing but transparent pixels up to
            // the edge; start then equals x and there is nothing to add.
            if (x > start &&
                !KXG_region_add(region, {int16_t(top->origin_x + int32_t(start)),
                                         int16_t(top->origin_y + int32_t(y)), uint16_t(x - start), 1})) {
                KXG_region_destroy(region);
                return nullptr;
            }
        }
    }
    return region;
}

// ---- native drawing ----

KXQuickDrawContext::Source KXQuickDrawContext::fillsource() const
{
    switch (fillstyle) {
    case KX_FILL_SOLID:
        return SOURCE_SOLID;
    case KX_FILL_TILED:
        // paintspan reads the tile as 32-bit pixels without checking again, so a pattern without
        // such a surface is drawn in the foreground colour instead.
        return KXG_pixmap_surface(fillpattern) != nullptr && KXG_pixmap_surface(fillpattern)->depth == 32
                   ? SOURCE_TILE
                   : SOURCE_SOLID;
    case KX_FILL_STIPPLED:
        return SOURCE_STIPPLE;
    case KX_FILL_OPAQUE_STIPPLED:
        return SOURCE_OPAQUE_STIPPLE;
    default:
        // No fill set: the pen draws in the foreground colour.
        return SOURCE_SOLID;
    }
}

KXQuickDrawContext::Source KXQuickDrawContext::strokesource() const
{
    // On the pen route both dash styles become one fixed dot pattern. The lengths stored by
    // setdashes go to the scan converter along with the stroke in drawpath.
    if (stroke.style == KX_LINE_ON_OFF_DASH || stroke.style == KX_LINE_DOUBLE_DASH)
        return SOURCE_DOTS;
    return fillsource();
}

namespace
{

// n pixels set to v, eight at a time with 16-byte stores where the processor has SSE2.
void fillpixels(uint32_t *d, int32_t n, uint32_t v)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int32_t(v));
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i + 4), four);
    }
#endif
    // Takes the last 0 to 7 pixels, or the whole run where the vector loop is not compiled in.
    for (; i < n; i++)
        d[i] = v;
}

} // namespace

// nativemode is an override that dofillrect sets for the length of one call; a negative value
// means there is none and the layer's ink applies.
int KXQuickDrawContext::penink() const
{
    return nativemode >= 0 ? nativemode : top->function;
}

// Paints columns x0 up to but not including x1 of one row. It clips for itself, so shape code may
// pass spans that stick out or are empty.
void KXQuickDrawContext::paintspan(int32_t y, int32_t x0, int32_t x1, Source source)
{
    int32_t x = x0, w = x1 - x0, yy = y, h = 1;
    if (w <= 0 || !cliprect(x, yy, w, h))
        return;
    uint32_t *d = pixel(x, y);
    // The alpha byte is forced to 255, since the pen paints opaque pixels whatever the top byte of
    // the colour's pixel value holds.
    const uint32_t fg = 0xFF000000u | (foreground.pixel & 0xFFFFFF);
    const uint32_t bg = 0xFF000000u | (background.pixel & 0xFFFFFF);
    // The pen's transfer mode: the ink's own for 3 and 18..25, a plain copy for the others.
    int ink = penink();
    bool arithmetic = ink >= 18 && ink <= 25;
    if (source == SOURCE_SOLID && !arithmetic) {
        fillpixels(d, w, fg);
        return;
    }
    bool alpha = (top->flags & LAYER_HAS_ALPHA) != 0;
    const KXSurface *tile = source == SOURCE_TILE ? KXG_pixmap_surface(fillpattern) : nullptr;
    const uint32_t *tilerow = nullptr;
    int64_t tilecolumn = 0;
    if (tile != nullptr) {
        // The tile is anchored at the pattern origin and not at the shape, so neighbouring shapes
        // continue one pattern. With pattern_y at 3 and a tile 8 rows high, row 1 gives -2, which
        // posmod turns into tile row 6.
        tilerow = tile->row(uint32_t(posmod(int64_t(y) - pattern_y, tile->height)));
        tilecolumn = posmod(int64_t(x) - pattern_x, tile->width);
    }
    for (int32_t i = 0; i < w; i++) {
        int32_t px = x + i;
        uint32_t s;
        switch (source) {
        case SOURCE_SOLID:
            s = fg;
            break;
        case SOURCE_TILE:
            s = tilerow[tilecolumn] | 0xFF000000u;
            if (++tilecolumn == int64_t(tile->width))
                tilecolumn = 0;
            break;
        case SOURCE_STIPPLE:
            // Pixels with an odd sum of coordinates are skipped and keep what was there. The
            // parity comes from drawing coordinates, so the checkerboard runs on across spans and
            // shapes.
            if (((px + y) & 1) != 0)
                continue;
            s = fg;
            break;
        case SOURCE_OPAQUE_STIPPLE:
            s = ((px + y) & 1) == 0 ? fg : bg;
            break;
        case SOURCE_DOTS:
            // One pixel in four takes the foreground and the others the background: in row 0
            // columns 3, 7 and 11, in row 1 columns 2, 6 and 10, which forms diagonals. The mask
            // works for negative coordinates too.
            s = ((px + y) & 3) == 3 ? fg : bg;
            break;
        default:
            return;
        }
        d[i] = arithmetic ? pixel_combine(uint8_t(ink), alpha, d[i], s) : s;
    }
}

void KXQuickDrawContext::paintrect(int32_t x, int32_t y, int32_t w, int32_t h, Source source)
{
    if (w <= 0 || h <= 0)
        return;
    int32_t cx = x, cy = y, cw = w, ch = h;
    if (!cliprect(cx, cy, cw, ch))
        return;
    int ink = penink();
    if (source == SOURCE_SOLID && !(ink >= 18 && ink <= 25)) {
        // A solid colour with a copying ink stores the colour itself: each row of the clipped
        // rectangle is filled at once, without clipping the rows again.
        const uint32_t fg = 0xFF000000u | (foreground.pixel & 0xFFFFFF);
        for (int32_t row = cy; row < cy + ch; row++)
            fillpixels(pixel(cx, row), cw, fg);
        return;
    }
    for (int32_t row = cy; row < cy + ch; row++)
        paintspan(row, cx, cx + cw, source);
}

// The pen (width x width, below and right of each point) along the line's points.
void KXQuickDrawContext::penline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Source source)
{
    int32_t pw = int32_t(penwidth());
    int64_t dx = std::abs(int64_t(x2) - x1), dy = std::abs(int64_t(y2) - y1);
    int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // Both end points belong to the line, so a horizontal line from 2 to 5 with a pen of 1 covers
    // four columns. Handling the straight cases here also means that the walk below has movement
    // in both directions.
    if (dy == 0) {
        paintrect(std::min(x1, x2), y1, int32_t(dx) + pw, pw, source);
        return;
    }
    if (dx == 0) {
        paintrect(x1, std::min(y1, y2), pw, int32_t(dy) + pw, source);
        return;
    }
    // The pen's squares along the line, gathered per row of the drawable area into one span:
    // the squares that cover row r are those of the steps with y in (r - pw, r], consecutive in
    // the walk, and x moves monotonically, so the first and last x of each y bound the run.
    int32_t cx = INT16_MIN, cy = INT16_MIN, cw = 65535 * 2, ch = 65535 * 2;
    // The starting rectangle contains every possible clip: it begins at the lowest 16-bit position
    // and ends at 98302, which is 32767 plus 65535. What cliprect leaves of it is therefore the
    // drawable area itself.
    if (!cliprect(cx, cy, cw, ch))
        return;
    int64_t ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    int64_t xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    // A line whose pen reaches no drawable row or column draws nothing: no walk.
    if (ymax + pw <= cy || ymin >= int64_t(cy) + ch || xmax + pw <= cx || xmin >= int64_t(cx) + cw)
        return;
    // Only the rows the pen can reach inside the area are painted, and only four kinds of step
    // rows are ever read for them: those rows (the last step row of a span), the same rows less
    // the pen (its first), and the line's two ends. Memory and work are bounded by the rows the
    // line crosses in the area, however wide the pen or long the line.
    const int64_t rowlo = std::max<int64_t>(cy, ymin), rowhi = std::min<int64_t>(int64_t(cy) + ch, ymax + pw);
    // The test above has shown that pen and area share at least one row, so this difference is
    // positive.
    const size_t rows = size_t(rowhi - rowlo);
    const int64_t last0 = rowlo, first0 = rowlo - pw + 1;
    // Holds the x of the first and the last step seen in a row, in walking order, with INT64_MAX
    // for a row not yet seen. On a line running left, first is the larger of the two, which is why
    // the painting loop takes the minimum and maximum.
    struct Ends {
        int64_t first = INT64_MAX, last = INT64_MAX;
        void see(int64_t x)
        {
            if (first == INT64_MAX)
                first = x;
            last = x;
        }
    };
    std::vector<Ends> lastrows(rows), firstrows(rows);
    Ends top, bottom;
    // The error term decides at each step whether x, y or both move. From (0,0) to (4,2) dx is 4,
    // dy is 2 and err starts at 2; the steps are (0,0), (1,0), (2,1), (3,1) and (4,2). A pen of 1
    // then paints columns 0 to 1, 2 to 3 and 4 of the three rows.
    int64_t err = dx - dy;
    int64_t x = x1, y = y1;
    for (;;) {
        if (y - last0 >= 0 && y - last0 < int64_t(rows))
            lastrows[size_t(y - last0)].see(x);
        if (y - first0 >= 0 && y - first0 < int64_t(rows))
            firstrows[size_t(y - first0)].see(x);
        if (y == ymin)
            top.see(x);
        if (y == ymax)
            bottom.see(x);
        if (x == x2 && y == y2)
            break;
        // Past the last row any span reads: the rest of the walk changes nothing.
        if (sy > 0 ? y >= rowhi : y < first0)
            break;
        int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    for (int64_t r = rowlo; r < rowhi; r++) {
        // Row r is touched by the steps up to pw - 1 rows above it: with a pen of 3, row 10 takes
        // its squares from step rows 8 to 10. The range is cut to the rows the line really has.
        int64_t ylo = std::max<int64_t>(r - pw + 1, ymin), yhi = std::min<int64_t>(r, ymax);
        if (ylo > yhi)
            continue;
        // At a cut end the row may lie outside the two recorded windows, so the separately kept
        // end rows are used there.
        const Ends &a = ylo == ymin ? top : firstrows[size_t(ylo - first0)];
        const Ends &b = yhi == ymax ? bottom : lastrows[size_t(yhi - last0)];
        // The pen reaches to the right of its point, so its width is added to the largest x to get
        // the end of the span.
        int64_t from = std::min({a.first, a.last, b.first, b.last}),
                to = std::max({a.first, a.last, b.first, b.last}) + pw;
        paintspan(int32_t(r), int32_t(std::max<int64_t>(from, cx)),
                  int32_t(std::min<int64_t>(to, int64_t(cx) + cw)), source);
    }
}

// The frame lies inside the given rectangle. The side bars leave out the rows of the top and
// bottom bars, because an arithmetic ink would otherwise combine the corners twice. With 10 by 6
// and a pen of 2, the bars are 10 by 2 above and below and 2 by 2 at the sides. When two pens fill
// the width or the height no hole is left and the whole rectangle is painted.
void KXQuickDrawContext::framerect(int32_t x, int32_t y, int32_t w, int32_t h, Source source)
{
    int32_t pw = int32_t(penwidth());
    if (w <= 0 || h <= 0)
        return;
    if (w <= 2 * pw || h <= 2 * pw) {
        paintrect(x, y, w, h, source);
        return;
    }
    paintrect(x, y, w, pw, source);
    paintrect(x, y + h - pw, w, pw, source);
    paintrect(x, y + pw, pw, h - 2 * pw, source);
    paintrect(x + w - pw, y + pw, pw, h - 2 * pw, source);
}

namespace
{

// The columns [x0, x1) of row y (pixel centres) inside a round rectangle with corner ovals
// ow x oh; false when the row has none.
bool roundspan(double l, double t, double r, double b, double ow, double oh, int32_t y, int32_t &x0,
               int32_t &x1)
{
    // Rows are judged at their centre. dy is how far that centre lies inside the corner zone, and
    // stays 0 between the corners, where the row has its full width.
    double yc = y + 0.5;
    if (yc < t || yc > b)
        return false;
    double a = ow / 2, c = oh / 2, inset = 0;
    double dy = 0;
    if (yc < t + c)
        dy = t + c - yc;
    else if (yc > b - c)
        dy = yc - (b - c);
    if (dy > 0 && c > 0) {
        double q = dy / c;
        if (q > 1)
            return false;
        // The ellipse equation gives how far the edge has moved in. With corner ovals of 10 by 10
        // on a rectangle from 0 to 20, row 0 has dy 4.5 and q 0.9, so the inset is about 2.82. The
        // columns then run from 3 up to but not including 17, three less on each side.
        inset = a * (1 - sqrt(1 - q * q));
    }
    // The rounding keeps the columns whose centres lie within the edges, and x1 is one past the
    // last of them.
    x0 = int32_t(ceil(l + inset - 0.5));
    x1 = int32_t(floor(r - inset - 0.5)) + 1;
    return x1 > x0;
}

} // namespace

void KXQuickDrawContext::roundshape(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ow, int32_t oh,
                                    bool frame, int32_t start, int32_t extent, Source source)
{
    if (w <= 0 || h <= 0)
        return;
    // Corner ovals no larger than the shape keep opposite corners from overlapping. Ovals exactly
    // as large as the shape turn it into an ellipse, which is how the arc methods use this.
    ow = std::min(std::max(ow, 0), w);
    oh = std::min(std::max(oh, 0), h);
    int32_t pw = int32_t(penwidth());
    int32_t cx = x, cy = y, cw = w, ch = h;
    if (!cliprect(cx, cy, cw, ch))
        return;
    bool wedge = extent < 360;
    double mx = x + w / 2.0, my = y + h / 2.0;
    auto inwedge = [&](int32_t px, int32_t py) {
        // The offset from the centre is scaled by half the width and height, so angles are those
        // of a circle stretched into the ellipse. They grow counterclockwise from the right, since
        // ny is turned to point upwards.
        double nx = (px + 0.5 - mx) / (w / 2.0), ny = (my - (py + 0.5)) / (h / 2.0);
        double theta = atan2(ny, nx) * 180.0 / M_PI;
        // Adding 720 keeps the dividend positive, as theta is at least -180 and start at most 359.
        // A pixel straight below the centre has theta -90; with start 180 that is 450, so rel is
        // 90 and the pixel is inside when extent is 90 or more.
        double rel = fmod(theta - start + 720.0, 360.0);
        return rel <= extent;
    };
    // The inner shape of a frame: the outer one inset by the pen.
    bool inner = frame && w > 2 * pw && h > 2 * pw;
    // The inner corner ovals lose a pen on either side, so that the band keeps its thickness
    // around the corners as far as the oval is larger than two pens.
    double iow = std::max(0, ow - 2 * pw), ioh = std::max(0, oh - 2 * pw);
    for (int32_t row = cy; row < cy + ch; row++) {
        int32_t a0, a1;
        if (!roundspan(x, y, x + w, y + h, ow, oh, row, a0, a1))
            continue;
        int32_t b0 = a1, b1 = a1;
        if (frame && inner && !roundspan(x + pw, y + pw, x + w - pw, y + h - pw, iow, ioh, row, b0, b1)) {
            // In the rows of the top and bottom band the inner shape has no columns. Putting the
            // gap at a1 makes the first span the whole row and leaves the second empty.
            b0 = a1;
            b1 = a1;
        } else if (frame && !inner) {
            b0 = b1 = a1;
        }
        if (!frame)
            b0 = b1 = a1;
        // Paint [a0, b0) and [b1, a1).
        const int32_t spans[2][2] = {{a0, std::min(b0, a1)}, {std::max(b1, a0), a1}};
        for (const auto &s : spans) {
            if (s[1] <= s[0])
                continue;
            if (!wedge) {
                paintspan(row, s[0], s[1], source);
                continue;
            }
            // Only the columns of the drawable area are tested.
            int32_t from = std::max(s[0], cx), to = std::min(s[1], cx + cw);
            int32_t runstart = -1;
            for (int32_t px = from; px <= to; px++) {
                bool in = px < to && inwedge(px, row);
                if (in && runstart < 0)
                    runstart = px;
                else if (!in && runstart >= 0) {
                    paintspan(row, runstart, px, source);
                    runstart = -1;
                }
            }
        }
    }
}

// Even-odd fill of the pixels whose centres lie inside the polygon.
void KXQuickDrawContext::paintpolygon(const KXPoint *points, uint16_t count, Source source)
{
    if (count < 3 || points == nullptr)
        return;
    int32_t miny = INT32_MAX, maxy = INT32_MIN;
    for (uint16_t i = 0; i < count; i++) {
        miny = std::min<int32_t>(miny, points[i].y);
        maxy = std::max<int32_t>(maxy, points[i].y);
    }
    // Only rows that can show are scanned: a polygon reaching far outside the clip costs no time
    // for the rows beyond it. paintspan cuts the columns.
    miny = std::max<int32_t>(miny, std::max<int32_t>(top->clip.y, top->origin_y));
    maxy = std::min<int32_t>(maxy, std::min<int32_t>(int32_t(top->clip.y) + top->clip.height,
                                                     int32_t(top->origin_y) + int32_t(top->height)));
    std::vector<double> xs;
    for (int32_t row = miny; row < maxy; row++) {
        double yc = row + 0.5;
        xs.clear();
        for (uint16_t i = 0; i < count; i++) {
            const KXPoint &a = points[i], &b = points[(i + 1) % count];
            // An edge counts when its ends lie on different sides of the row's centre. Horizontal
            // edges drop out this way, so the division below never has a zero divisor, and a
            // closed outline gives an even number of crossings.
            if ((a.y <= yc) != (b.y <= yc))
                xs.push_back(a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up into the inside stretches. For the triangle (0,0), (4,0),
        // (0,4), row 1 has its centre at 1.5 and crossings at 0 and 2.5, which become columns 0
        // and 1; a centre exactly on the right edge is left out.
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            paintspan(row, int32_t(ceil(xs[k] - 0.5)), int32_t(ceil(xs[k + 1] - 0.5)), source);
    }
}

void KXQuickDrawContext::dofillrect(const KXRectangle &r, int mode)
{
    // The override is context state read through penink, so it has to be taken back right after
    // the paint, or later shapes would be drawn with it. A mode of -1 keeps the layer's own ink.
    nativemode = mode;
    paintrect(r.x, r.y, r.width, r.height, fillsource());
    nativemode = -1;
}

void KXQuickDrawContext::fillrect_with_native_function(const KXRectangle &rect, int mode)
{
    dofillrect(rect, mode);
}

// ---- anti-aliased drawing ----

KXCombiner *KXQuickDrawContext::combiner_lock()
{
    // A layer without pixels (a group whose clip lies off the surface) takes no drawing.
    if (top->surface->pixels == nullptr)
        return nullptr;
    // A usable gradient comes before the fill style; after it come solid and tiled. The remaining
    // styles give null, for which callers draw nothing on this route. The solid and pattern
    // combiners are members that each call fills anew, so a returned combiner must be finished
    // with before the next lock.
    KXCombiner *c = nullptr;
    if (gradient != nullptr && (gradient->kind & 15) != 0 && gradient->ramp_length > 1) {
        // The clip the scan converter uses: the top layer's clip within the layer.
        int32_t x = top->clip.x, y = top->clip.y, w = top->clip.width, h = top->clip.height;
        // drawpath and fillpath make the same test afterwards and skip the scan converter when
        // nothing is left. Refusing an empty clip here means that no gradient combiner is created
        // which nobody would end.
        if (!cliprect(x, y, w, h))
            return nullptr;
        c = KXGradientFillCreateCombiner(gradient, gradient_rect,
                                         {int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)});
        if (c == nullptr)
            return nullptr;
    } else if (fillstyle == KX_FILL_SOLID) {
        KXG_solidcombiner(solid, 0xFF000000u | (foreground.pixel & 0xFFFFFF));
        c = &solid;
    } else if (fillstyle == KX_FILL_TILED) {
        KXSurface *tile = KXG_pixmap_surface(fillpattern);
        if (tile == nullptr || tile->depth != 32 || tile->width == 0 || tile->height == 0)
            return nullptr;
        KXG_patterncombiner(pattern, tile->pixels, tile->stride / 4, int32_t(tile->width),
                            int32_t(tile->height), pattern_x, pattern_y);
        c = &pattern;
    } else
        return nullptr;
    // The base address is shifted so that combiners can index with drawing coordinates. With
    // origin (10,20) and 100 pixels per row it lies 2010 pixels before the surface, and position
    // (10,20) adds 20 times 100 plus 10, which is the first pixel again. The stride is given in
    // pixels, hence the division by 4.
    c->bits = top->surface->pixels - ptrdiff_t(top->origin_y) * (top->surface->stride / 4) - top->origin_x;
    c->stride = top->surface->stride / 4;
    return c;
}

// The scan converter has called the combiner's end, which freed what it held.
void KXQuickDrawContext::combiner_unlock(KXCombiner *) {}

// The path remains the caller's. strokepath wraps this for paths made on the spot and releases
// them afterwards.
void KXQuickDrawContext::drawpath(KXPath *path)
{
    if (path == nullptr)
        return;
    KXCombiner *c = combiner_lock();
    if (c == nullptr)
        return;
    // The anti-aliased path never leaves the layer: the clip is cut to it.
    int32_t x = top->clip.x, y = top->clip.y, w = top->clip.width, h = top->clip.height;
    if (cliprect(x, y, w, h))
        path->stroke(c, {int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)}, &stroke);
    combiner_unlock(c);
}

void KXQuickDrawContext::fillpath(KXPath *path, bool evenodd)
{
    if (path == nullptr)
        return;
    KXCombiner *c = combiner_lock();
    if (c == nullptr)
        return;
    int32_t x = top->clip.x, y = top->clip.y, w = top->clip.width, h = top->clip.height;
    if (cliprect(x, y, w, h))
        path->fill(c, {int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)}, evenodd);
    combiner_unlock(c);
}

// Consumes the path it is given, so a primitive can pass the result of a create call directly.
// Null, for a path that could not be made, is ignored.
void KXQuickDrawContext::strokepath(KXPath *path)
{
    if (path == nullptr)
        return;
    drawpath(path);
    path->release();
}

// A rectangle on whole pixels covers each of its pixels fully: its rows go to the combiner as
// the scan converter would give them (begun at the clip's top, one span of full coverage a
// row), without the converter's cells.
void KXQuickDrawContext::fillwholerect(const KXRectangle &r)
{
    if (r.width == 0 || r.height == 0)
        return;
    KXCombiner *c = combiner_lock();
    if (c == nullptr)
        return;
    int32_t x = top->clip.x, y = top->clip.y, w = top->clip.width, h = top->clip.height;
    if (!cliprect(x, y, w, h)) {
        combiner_unlock(c);
        return;
    }
    int32_t x0 = std::max<int32_t>(r.x, x), x1 = std::min<int32_t>(int32_t(r.x) + r.width, x + w);
    int32_t y0 = std::max<int32_t>(r.y, y), y1 = std::min<int32_t>(int32_t(r.y) + r.height, y + h);
    // The combiner begins at the clip's top row and is moved down relative to where it stands.
    // With a clip from row 10 and a rectangle from row 15 it begins at 10, advances by 5, and then
    // by 1 before each further row.
    c->begin(c, uint32_t(y));
    if (x1 > x0 && y1 > y0) {
        uint8_t full[512];
        memset(full, 255, sizeof full);
        c->advance(c, y0 - y);
        for (int32_t row = y0; row < y1; row++) {
            if (row != y0)
                c->advance(c, 1);
            // A combiner without combine takes a whole span with a single coverage value, which is
            // all a fully covered row needs.
            if (c->combine == nullptr) {
                c->blend(c, uint32_t(x0), uint32_t(x1), 255);
                continue;
            }
            // Coverage is passed in pieces no longer than the buffer: a row of 1200 columns goes
            // out as 512, 512 and 176.
            for (int32_t from = x0; from < x1; from += int32_t(sizeof full))
                c->combine(c, uint32_t(from), uint32_t(std::min<int32_t>(x1, from + int32_t(sizeof full))),
                           full);
        }
    }
    // end is reached even when the rectangle misses the clip, so that the combiner can free what
    // it holds.
    c->end(c);
    combiner_unlock(c);
}

// Fills by the even-odd rule and, like strokepath, consumes the path.
void KXQuickDrawContext::fillshape(KXPath *path)
{
    if (path == nullptr)
        return;
    fillpath(path, true);
    path->release();
}

// ---- primitives ----

void KXQuickDrawContext::drawline(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    if (quality == KX_QUALITY_ANTIALIASED) {
        strokepath(KXPath::create_line(x1, y1, x2, y2, true));
        return;
    }
    // The pen hangs to the right of and below its point, so starting half a width earlier centres
    // it: 5 wide gives h 2 and columns x - 2 to x + 2. An even width of 4 reaches from x - 2 to x
    // + 1.
    int32_t h = int32_t(stroke.width / 2);
    penline(x1 - h, y1 - h, x2 - h, y2 - h, strokesource());
}

void KXQuickDrawContext::drawlines(KXPoint *points, uint16_t count, bool closed)
{
    if (points == nullptr || count == 0)
        return;
    if (quality == KX_QUALITY_ANTIALIASED) {
        strokepath(closed ? KXPath::create_polygon(points, count, true)
                          : KXPath::create_polyline(points, count, true));
        return;
    }
    int32_t h = int32_t(stroke.width / 2);
    Source s = strokesource();
    // A single point has no segment for the loop below, so it is drawn as a line of no length,
    // which leaves one pen square.
    if (count == 1)
        penline(points[0].x - h, points[0].y - h, points[0].x - h, points[0].y - h, s);
    for (uint16_t i = 1; i < count; i++)
        penline(points[i - 1].x - h, points[i - 1].y - h, points[i].x - h, points[i].y - h, s);
}

void KXQuickDrawContext::drawsegments(KXSegment *segments, uint16_t count)
{
    if (segments == nullptr || count == 0)
        return;
    if (quality == KX_QUALITY_ANTIALIASED) {
        strokepath(KXPath::create_polypolyline(segments, count, true));
        return;
    }
    int32_t h = int32_t(stroke.width / 2);
    Source s = strokesource();
    for (uint16_t i = 0; i < count; i++)
        penline(segments[i].x1 - h, segments[i].y1 - h, segments[i].x2 - h, segments[i].y2 - h, s);
}

namespace
{

// Glyph coverage blended into the top layer: the foreground colour over the pixel by the
// coverage (premultiplied pixels, so every byte mixes alike).
struct TextTarget {
    // drawtext keeps this on its stack and passes it through the font code as an untyped pointer,
    // which blendspan and blendglyph cast back.
    KXSurface *surface;
    int32_t origin_x;
    int32_t origin_y;
    uint32_t colour; // opaque premultiplied
};

// Two pixels as eight 16-bit lanes, one per byte: the blend works on every channel of both
// pixels at once in the compiler's vector type (SSE2 moves the bytes in and out on x86-64).
typedef uint16_t Lanes __attribute__((vector_size(16)));

// Per lane, v x k / 255 rounded (as KXG_scale8 rounds): no lane passes 16 bits on the way, as
// v and k are at most 255.
inline Lanes scalelanes(Lanes v, Lanes k)
{
    // Replaces the division by 255 with shifts. For v 200 and k 128 the sum is 25728, and adding
    // its upper byte of 100 and shifting gives 100, where the exact value is 100.39. At the top,
    // 255 times 255 ends at 65407, just within the lane.
    Lanes t = v * k + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Each pair of lanes k: c0 for the bytes of the first pixel, c1 for the second's.
inline Lanes coverages(uint8_t c0, uint8_t c1)
{
    const uint64_t spread = 0x0001000100010001ull;
    // The multiplication copies the byte into four 16-bit lanes: coverage 0x12 becomes
    // 0x0012001200120012.
    const uint64_t halves[2] = {c0 * spread, c1 * spread};
    Lanes k;
    memcpy(&k, halves, sizeof k);
    return k;
}

#if defined(__SSE2__)
inline Lanes widen(uint64_t two)
{
    return (Lanes)_mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)two), _mm_setzero_si128());
}
// The lanes back to bytes, each held to 255 (sums reach 510).
inline uint64_t narrow(Lanes v)
{
    return (uint64_t)_mm_cvtsi128_si64(_mm_packus_epi16((__m128i)v, (__m128i)v));
}
#else
typedef uint8_t Bytes __attribute__((vector_size(8)));
inline Lanes widen(uint64_t two)
{
    Bytes b;
    memcpy(&b, &two, sizeof b);
    return __builtin_convertvector(b, Lanes);
}
inline uint64_t narrow(Lanes v)
{
    // The conversion to bytes simply drops the upper bits, so 256 would turn into 0; the lanes are
    // limited before it.
    const Lanes top = {255, 255, 255, 255, 255, 255, 255, 255};
    Bytes b = __builtin_convertvector(v > top ? top : v, Bytes);
    uint64_t two;
    memcpy(&two, &b, sizeof two);
    return two;
}
#endif

// Per byte scale8(colour, c) + scale8(pixel, 255 - c), held to 255, for two pixels whose
// coverages k holds; colour is the text colour's two pixels widened. Full coverage gives the
// colour itself and no coverage the pixel itself.
inline uint64_t blendtwo(uint64_t pixels, Lanes colour, Lanes k)
{
    const Lanes full = {255, 255, 255, 255, 255, 255, 255, 255};
    // The two weights add up to 255, so an opaque pixel stays opaque: with coverage 128, an alpha
    // of 255 on both sides gives 128 plus 127.
    return narrow(scalelanes(colour, k) + scalelanes(widen(pixels), full - k));
}

// The colour over length pixels from d by coverage, two at a time.
inline void blendpixels(uint32_t *d, int32_t length, uint32_t colour, uint8_t coverage)
{
    if (coverage == 255) {
        std::fill(d, d + length, colour);
        return;
    }
    // The multiplication puts the colour into both halves of the 64-bit value, one for each pixel
    // of a pair.
    const Lanes cw = widen(colour * 0x0000000100000001ull);
    const Lanes k = coverages(coverage, coverage);
    int32_t i = 0;
    for (; i + 2 <= length; i += 2) {
        uint64_t two;
        memcpy(&two, d + i, sizeof two);
        two = blendtwo(two, cw, k);
        memcpy(d + i, &two, sizeof two);
    }
    // An odd last pixel goes through the same blend with zeros in place of its partner, and the
    // cast drops that half, so nothing past the span is read or written.
    if (i < length)
        d[i] = uint32_t(blendtwo(d[i], cw, k));
}

void blendspan(void *target, int32_t y, int32_t x, int32_t length, uint8_t coverage)
{
    TextTarget *t = static_cast<TextTarget *>(target);
    // Positions arrive in drawing coordinates already cut to the bounds that drawtext passed on,
    // and nothing is checked here.
    blendpixels(t->surface->row(uint32_t(y - t->origin_y)) + (x - t->origin_x), length, t->colour, coverage);
}

// A whole glyph inside the clip: its spans in one pass, without a call for each.
void blendglyph(void *target, const KXGlyphSpan *spans, uint32_t count, int32_t dx, int32_t dy)
{
    TextTarget *t = static_cast<TextTarget *>(target);
    uint8_t *pixels = reinterpret_cast<uint8_t *>(t->surface->pixels);
    size_t stride = t->surface->stride;
    // The layer's origin is subtracted once for the glyph; the spans below are relative to this
    // position.
    int32_t x = dx - t->origin_x, y = dy - t->origin_y;
    // Most spans of a glyph are one pixel: two of them side by side in a row are blended
    // together, each by its own coverage.
    const Lanes cw = widen(t->colour * 0x0000000100000001ull);
    for (uint32_t i = 0; i < count; i++) {
        const KXGlyphSpan &sp = spans[i];
        uint32_t *row = reinterpret_cast<uint32_t *>(pixels + stride * uint32_t(y + sp.y));
        if (sp.length == 1 && i + 1 < count) {
            const KXGlyphSpan &next = spans[i + 1];
            if (next.length == 1 && next.y == sp.y && next.x == sp.x + 1) {
                uint32_t *d = row + (x + sp.x);
                uint64_t two;
                memcpy(&two, d, sizeof two);
                two = blendtwo(two, cw, coverages(sp.coverage, next.coverage));
                memcpy(d, &two, sizeof two);
                // The neighbour was blended along with this span, so it is skipped. The loop's own
                // step moves past the first.
                i++;
                continue;
            }
        }
        blendpixels(row + (x + sp.x), sp.length, t->colour, sp.coverage);
    }
}

} // namespace

// Text: the glyphs' coverage from the font list blended in the foreground colour, inside the
// clip and the layer; with image the text's box is first filled with the background colour.
void KXQuickDrawContext::drawtext(int16_t x, int16_t y, const char *text, uint16_t length, KXFontStruct *f,
                                  uint8_t image, bool unicode)
{
    if (f == nullptr)
        f = font;
    if (length == 0 || text == nullptr || f == nullptr)
        return;
    if (image != 0) {
        int32_t w = KXF_textwidth(f, text, length, unicode);
        // y is the baseline: the box starts the font's ascent above it and is ascent plus descent
        // high.
        int32_t bx = x, by = y - f->ascent, bw = w, bh = f->ascent + f->descent;
        if (cliprect(bx, by, bw, bh)) {
            KXColor saved = foreground;
            // A solid paintrect takes its colour from the foreground, so the background is lent to
            // it for this call. The old value has to be back before the glyph colour is worked out
            // below.
            foreground = background;
            paintrect(bx, by, bw, bh, SOURCE_SOLID);
            foreground = saved;
        }
    }
    int32_t cx = top->clip.x, cy = top->clip.y, cw = top->clip.width, ch = top->clip.height;
    if (!cliprect(cx, cy, cw, ch))
        return;
    TextTarget t{top->surface, top->origin_x, top->origin_y, 0xFF000000u | (foreground.pixel & 0xFFFFFF)};
    // The bounds go over as left, top, right and bottom, the last two exclusive. Two callbacks are
    // supplied: blendspan for single spans and blendglyph for glyphs that lie wholly inside the
    // bounds.
    KXF_drawtext(f, text, length, unicode, x, y, cx, cy, cx + cw, cy + ch, blendspan, &t, blendglyph);
}

int KXQuickDrawContext::textwidth(KXFontStruct *f, const char *text, uint16_t length, bool unicode)
{
    return KXF_textwidth(f != nullptr ? f : font, text, length, unicode);
}

void KXQuickDrawContext::drawrect(const KXRectangle &r)
{
    if (quality == KX_QUALITY_ANTIALIASED) {
        strokepath(KXPath::create_rectangle(r, true));
        return;
    }
    int32_t h = int32_t(stroke.width / 2);
    // framerect draws inwards from its outer edge, so the rectangle grows by h on each side to
    // centre the stroke on the outline. A rectangle 10 wide with a stroke of 4 gets an outer width
    // of 14.
    framerect(r.x - h, r.y - h, int32_t(r.width) + 2 * h, int32_t(r.height) + 2 * h, strokesource());
}

void KXQuickDrawContext::fillrect(const KXRectangle &r)
{
    if (quality == KX_QUALITY_ANTIALIASED) {
        fillwholerect(r);
        return;
    }
    dofillrect(r, -1);
}

void KXQuickDrawContext::fillrects(KXRectangle *rects, uint16_t count)
{
    if (rects == nullptr)
        return;
    for (uint16_t i = 0; i < count; i++)
        fillrect(rects[i]);
}

void KXQuickDrawContext::fillpolygon(KXPoint *points, uint16_t count)
{
    if (points == nullptr || count == 0)
        return;
    if (quality == KX_QUALITY_ANTIALIASED) {
        fillshape(KXPath::create_polygon(points, count, true));
        return;
    }
    paintpolygon(points, count, fillsource());
}

void KXQuickDrawContext::drawroundrect(const KXRectangle &r, uint16_t radius)
{
    if (quality == KX_QUALITY_ANTIALIASED) {
        strokepath(KXPath::create_rounded_rectangle(r, radius, true));
        return;
    }
    int32_t h = int32_t(stroke.width / 2);
    roundshape(r.x - h, r.y - h, int32_t(r.width) + 2 * h, int32_t(r.height) + 2 * h, radius + 1, radius + 1,
               true, 0, 360, strokesource());
}

void KXQuickDrawContext::fillroundrect(const KXRectangle &r, uint16_t radius)
{
    if (quality == KX_QUALITY_ANTIALIASED) {
        fillshape(KXPath::create_rounded_rectangle(r, radius, false));
        return;
    }
    roundshape(r.x, r.y, r.width, r.height, radius + 1, radius + 1, false, 0, 360, fillsource());
}

void KXQuickDrawContext::drawarc(const KXRectangle &r, uint16_t start, uint16_t angle)
{
    if (quality == KX_QUALITY_ANTIALIASED) {
        strokepath(KXPath::create_arc(r, start, angle, true));
        return;
    }
    if (angle == 0)
        return;
    int32_t h = int32_t(stroke.width / 2);
    // Corner ovals as large as the shape make it an ellipse. The start is reduced below 360
    // because the wedge test counts on that range, and an angle of 360 or more gives the closed
    // ellipse.
    roundshape(r.x - h, r.y - h, int32_t(r.width) + 2 * h, int32_t(r.height) + 2 * h,
               int32_t(r.width) + 2 * h, int32_t(r.height) + 2 * h, true, start % 360,
               std::min<int32_t>(angle, 360), strokesource());
}

void KXQuickDrawContext::drawsegment(const KXRectangle &r, uint16_t start, uint16_t angle)
{
    if (quality == KX_QUALITY_ANTIALIASED) {
        strokepath(KXPath::create_segment(r, start, angle, true));
        return;
    }
    drawarc(r, start, angle);
    int32_t cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    // The factor turns degrees into radians. The sine is subtracted because y grows downwards: for
    // a rectangle of 100 by 100 at 0, angle 0 gives (100,50) and angle 90 gives (50,0). The two
    // lines join the arc's ends to the centre.
    double a = start * 0.017453292519943295, b = (double(start) + angle) * 0.017453292519943295;
    int32_t ax = cx + int32_t(trunc(cos(a) * r.width * 0.5)),
            ay = cy - int32_t(trunc(sin(a) * r.height * 0.5));
    int32_t bx = cx + int32_t(trunc(cos(b) * r.width * 0.5)),
            by = cy - int32_t(trunc(sin(b) * r.height * 0.5));
    Source s = strokesource();
    penline(ax, ay, cx, cy, s);
    penline(cx, cy, bx, by, s);
}

void KXQuickDrawContext::fillarc(const KXRectangle &r, uint16_t start, uint16_t angle)
{
    if (quality == KX_QUALITY_ANTIALIASED) {
        fillshape(KXPath::create_segment(r, start, angle, false));
        return;
    }
    if (angle == 0)
        return;
    roundshape(r.x, r.y, r.width, r.height, r.width, r.height, false, start % 360,
               std::min<int32_t>(angle, 360), fillsource());
}

// No picture interpreter is built in: stored pictures draw nothing.
void KXQuickDrawContext::drawpict(uint8_t *, uint32_t, bool, const KXRectangle &, const KXRectangle &) {}

// No PostScript interpreter is built in: the document's place is shown as a box with its
// diagonals, in the foreground colour.
void KXQuickDrawContext::draweps(double, double, int16_t, double, double, int16_t, int16_t, const char *,
                                 const char *, uint32_t, const char *, uint32_t, const char *, uint16_t,
                                 uint16_t, KXFontStruct *, const KXRectangle &r)
{
    if (r.width == 0 || r.height == 0)
        return;
    drawrect(r);
    // The far corner is the last pixel inside the rectangle, hence the 1 taken off; the test for
    // an empty size keeps it from falling before the first.
    int16_t x1 = int16_t(r.x + r.width - 1), y1 = int16_t(r.y + r.height - 1);
    drawline(r.x, r.y, x1, y1);
    drawline(r.x, y1, x1, r.y);
}

// The vector-graphics bridge: a context over the top layer's pixels drawing anti-aliased with
// the layer's clip and origin (y grows downwards, as in every context here) and source over.
KXContext *KXQuickDrawContext::lock_as_vector()
{
    // The bridge borrows the layer's surface and never frees it, so deleting the bridge leaves the
    // pixels in place. It must be gone before the layer ends. Clip and origin are copied now, and
    // later changes on either context do not reach the other.
    KXQuickDrawContext *c =
        create_with_surface(top->surface, true, (top->flags & LAYER_HAS_ALPHA) != 0, colors);
    if (c == nullptr)
        return nullptr;
    c->setorigin(top->origin_x, top->origin_y);
    c->setclip(top->clip);
    c->setquality(KX_QUALITY_ANTIALIASED);
    return c;
}

void KXQuickDrawContext::unlock_as_vector(KXContext *bridge)
{
    delete bridge;
}

// A native-look part, drawn by the theme-support plug-in when one is loaded (none is shipped:
// controls then draw in the engine's own look and nothing is drawn here).
void KXQuickDrawContext::drawtheme(KXThemeDrawType type, KXThemeDrawInfo &info)
{
    const KXThemeSupport *theme = KXthemesupport;
    if (theme == nullptr || theme->draw == nullptr)
        return;
    bool alpha = (top->flags & LAYER_HAS_ALPHA) != 0;
    // needs_vector is optional, and without it the plug-in draws on this context directly. When it
    // asks for the bridge, the colours, clip and other state it sets vanish with the bridge.
    if (theme->needs_vector != nullptr && theme->needs_vector(type, info, alpha)) {
        KXContext *bridge = lock_as_vector();
        if (bridge == nullptr)
            return;
        theme->draw(type, info, bridge);
        unlock_as_vector(bridge);
        return;
    }
    theme->draw(type, info, this);
}

void KXQuickDrawContext::drawalphaimage(KXBitmap *, KXBitmap *alpha, drawable *mask, drawable *pixels,
                                        int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                                        int16_t dy)
{
    const KXSurface *src = KXG_pixmap_surface(pixels);
    if (src == nullptr || src->depth != 32 || src->pixels == nullptr)
        return;
    const KXSurface *m = KXG_pixmap_surface(mask);
    // A mask that is not one bit deep, or an alpha plane that is not 8 bits, is dropped and the
    // image is drawn as if none had been given.
    if (m != nullptr && (m->depth != 1 || m->pixels == nullptr))
        m = nullptr;
    if (alpha != nullptr && (alpha->data == nullptr || alpha->bits_per_pixel != 8))
        alpha = nullptr;
    // The destination rectangle within the clip, the layer, and the source's pixels.
    int32_t x = dx, y = dy, w = sw, h = sh;
    // The source rectangle is cut to the pixels that exist in the source and also in the mask and
    // alpha plane, since all of them are read at the same positions.
    int32_t sx0 = std::max<int32_t>(sx, 0), sy0 = std::max<int32_t>(sy, 0);
    int32_t sx1 = std::min<int32_t>(int32_t(sx) + sw, int32_t(src->width)),
            sy1 = std::min<int32_t>(int32_t(sy) + sh, int32_t(src->height));
    if (m != nullptr) {
        sx1 = std::min<int32_t>(sx1, int32_t(m->width));
        sy1 = std::min<int32_t>(sy1, int32_t(m->height));
    }
    if (alpha != nullptr) {
        sx1 = std::min<int32_t>(sx1, alpha->width);
        sy1 = std::min<int32_t>(sy1, alpha->height);
    }
    if (sx1 <= sx0 || sy1 <= sy0)
        return;
    // What was cut from the source's left and top moves the destination by as much. With sx -3, sw
    // 8 and dx 10, the source starts at 0, x becomes 13 and w 5.
    x = dx + (sx0 - sx);
    y = dy + (sy0 - sy);
    w = sx1 - sx0;
    h = sy1 - sy0;
    if (!cliprect(x, y, w, h))
        return;
    // cliprect may have moved the corner further, so the source position is worked out from the
    // final one: in the same example a clip starting at 15 gives 15 - 3 - 10, which is source
    // column 2.
    int32_t ox = x + sx - dx, oy = y + sy - dy; // the source pixel of the rectangle's top-left
    bool layeralpha = (top->flags & LAYER_HAS_ALPHA) != 0;
    uint8_t ink = top->function;
    // The direct route is open only when nothing needs blending: no alpha plane, full opacity, a
    // layer without alpha and a native ink. Anything else goes through the buffer below.
    if (alpha == nullptr && external_alpha == nullptr && top->opacity == 255 && !layeralpha &&
        KXG_isnativeink(ink)) {
        // The native copy: with a mask only its set pixels; arithmetic inks by their operation.
        for (int32_t row = 0; row < h; row++) {
            const uint32_t *s = src->row(uint32_t(oy + row)) + ox;
            const uint8_t *mrow =
                m != nullptr ? reinterpret_cast<const uint8_t *>(m->row(uint32_t(oy + row))) : nullptr;
            uint32_t *d = pixel(x, y + row);
            for (int32_t i = 0; i < w; i++) {
                if (mrow != nullptr) {
                    int32_t bx = ox + i;
                    // Mask bits run from the highest bit of each byte: column 10 is in byte 1
                    // under 0x20. A clear bit leaves the destination pixel untouched.
                    if ((mrow[bx >> 3] & (0x80 >> (bx & 7))) == 0)
                        continue;
                }
                // The copy ink stores the source pixel as it is, top byte included, while the
                // other inks get it with the alpha set to 255.
                d[i] = ink == KX_INK_SRCCOPY ? s[i] : pixel_combine(ink, false, d[i], s[i] | 0xFF000000u);
            }
        }
        return;
    }
    std::vector<uint32_t> buffer;
    try {
        // The buffer holds exactly the visible part, packed at w times 4 bytes a row. If it cannot
        // be allocated the image is not drawn and the exception goes no further.
        buffer.resize(size_t(w) * size_t(h));
    } catch (...) {
        return;
    }
    const uint32_t *s = src->row(uint32_t(oy)) + ox;
    if (m != nullptr) {
        // The pointer goes to the byte that holds the first column and ox % 8 passes the remaining
        // bits: column 10 is byte 1, bit 2.
        const uint8_t *mbytes = reinterpret_cast<const uint8_t *>(m->row(uint32_t(oy))) + ox / 8;
        if (alpha != nullptr)
            surface_merge_with_alpha_and_mask(buffer.data(), uint32_t(w) * 4, s, src->stride,
                                              alpha->data + size_t(alpha->bytes_per_line) * oy + ox,
                                              alpha->bytes_per_line, mbytes, m->stride, uint32_t(ox % 8),
                                              uint32_t(w), uint32_t(h));
        else
            surface_merge_with_mask(buffer.data(), uint32_t(w) * 4, s, src->stride, mbytes, m->stride,
                                    uint32_t(ox % 8), uint32_t(w), uint32_t(h));
    } else
        surface_merge(buffer.data(), uint32_t(w) * 4, s, src->stride, uint32_t(w), uint32_t(h));
    // The ink and the layer's alpha choose the combiner, which then applies the merged pixels with
    // the layer's opacity in one call.
    KXG_inkcombiner(ink, layeralpha)(pixel(x, y), top->surface->stride, buffer.data(), uint32_t(w) * 4,
                                     uint32_t(w), uint32_t(h), top->opacity);
}

void KXQuickDrawContext::drawhiresimage(drawable *, drawable *pixels, int16_t sx, int16_t sy, int16_t sw,
                                        int16_t sh, int16_t dx, int16_t dy, uint16_t, uint16_t, uint16_t,
                                        uint16_t)
{
    // The high-resolution drawable and its sizes are ignored: the ordinary pixels are drawn at
    // their own size.
    drawalphaimage(nullptr, nullptr, nullptr, pixels, sx, sy, uint16_t(sw), uint16_t(sh), dx, dy);
}

void KXQuickDrawContext::copyarea(drawable *source, uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy,
                                  uint32_t width, uint32_t height)
{
    const KXSurface *src = KXG_pixmap_surface(source);
    if (src == nullptr || src->depth != 32 || src->pixels == nullptr || width > 65535 || height > 65535)
        return;
    int64_t sx1 = std::min<int64_t>(int64_t(sx) + width, src->width),
            sy1 = std::min<int64_t>(int64_t(sy) + height, src->height);
    if (sx1 <= int64_t(sx) || sy1 <= int64_t(sy) || dx > 65535 || dy > 65535)
        return;
    // The destination comes as unsigned numbers that carry signed 16-bit positions: 65526 means
    // -10. Larger values were turned away above, so the narrowing loses nothing.
    int32_t x = int32_t(int16_t(dx)), y = int32_t(int16_t(dy)), w = int32_t(sx1 - sx), h = int32_t(sy1 - sy);
    int32_t x0 = x, y0 = y;
    if (!cliprect(x, y, w, h))
        return;
    // Rows are copied as they are, without ink, opacity or mask. x - x0 and y - y0 are what the
    // clip cut off on the left and top, and the source is entered that much further in.
    for (int32_t row = 0; row < h; row++)
        memmove(pixel(x, y + row),
                src->row(uint32_t(int64_t(sy) + (y - y0) + row)) + (int64_t(sx) + (x - x0)), size_t(w) * 4);
}

void KXQuickDrawContext::combine(drawable *source, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                 uint32_t width, uint32_t height)
{
    const KXSurface *src = KXG_pixmap_surface(source);
    if (src == nullptr || src->depth != 32 || src->pixels == nullptr)
        return;
    // The source rectangle within the source's pixels, then the destination within the clip.
    int64_t s0x = std::max<int64_t>(sx, 0), s0y = std::max<int64_t>(sy, 0);
    int64_t s1x = std::min<int64_t>(int64_t(sx) + width, src->width),
            s1y = std::min<int64_t>(int64_t(sy) + height, src->height);
    if (s1x <= s0x || s1y <= s0y)
        return;
    // With sx -4, width 10 and dx 0 the source is cut to columns 0 to 5, and the destination moves
    // to 4 to match.
    int64_t fx = int64_t(dx) + (s0x - sx), fy = int64_t(dy) + (s0y - sy);
    // Positions outside the signed 16-bit range of the drawing coordinates are dropped before the
    // narrowing below.
    if (fx < INT16_MIN || fy < INT16_MIN || fx > INT16_MAX || fy > INT16_MAX)
        return;
    int32_t x = int32_t(fx), y = int32_t(fy), w = int32_t(s1x - s0x), h = int32_t(s1y - s0y);
    if (!cliprect(x, y, w, h))
        return;
    // The clip may have cut more from the left and top: if it starts at 6 in that example, x is 6,
    // fx is 4 and reading begins at source column 2.
    int64_t ox = s0x + (x - fx), oy = s0y + (y - fy);
    // Unlike copyarea, this applies the layer's ink and opacity to the pixels.
    KXG_inkcombiner(top->function, (top->flags & LAYER_HAS_ALPHA) !=
                                       0)(pixel(x, y), top->surface->stride, src->row(uint32_t(oy)) + ox,
                                          src->stride, uint32_t(w), uint32_t(h), top->opacity);
}
