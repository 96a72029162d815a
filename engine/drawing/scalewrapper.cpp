// The scaling wrapper: every coordinate, size, width, dash, pattern, gradient and image scaled
// by a whole number on the way to the inner context.
#include "scalewrapper.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "fontlist.h"
#include "gradient.h"
#include "offscreen.h"
#include "path.h"
#include "themedraw.h"

namespace
{

// A raster scaled by a whole number, nearest neighbour (null without memory).
KXBitmap *scaledraster(const KXBitmap *source, int32_t scale)
{
    if (source == nullptr)
        return nullptr;
    // Raster sizes are 16-bit fields, so the products are checked at full width first: 30000
    // pixels at scale 3 would be 90000, and null is returned instead of a wrapped size.
    uint32_t w = uint32_t(source->width) * scale, h = uint32_t(source->height) * scale;
    if (w > 65535 || h > 65535)
        return nullptr;
    KXBitmap *b = KXG_createraster(source->depth, uint16_t(w), uint16_t(h), true, 0);
    if (b != nullptr)
        KXG_scaleraster(source, b);
    return b;
}

} // namespace

// Gives setfont the font list to search. While it is null, setfont returns without passing
// anything on.
KXFontlist *(*KXG_fontlisthook)() = nullptr;

// A scale below 1 becomes 1, so the divisions in getclip, getfillstyle and scaledpixmap can't
// divide by 0. The inner context is borrowed and the destructor doesn't delete it.
KXContextScaleWrapper::KXContextScaleWrapper(KXContext *c, int32_t s) : context(c), scale(s < 1 ? 1 : s) {}

KXContextScaleWrapper::~KXContextScaleWrapper()
{
    // Pattern and gradient copies are kept until here instead of being freed after the call that
    // passed them on, because the inner context may go on using them and getfillstyle compares
    // against the pattern copies. The original of each pattern stays the caller's.
    for (PixmapData &p : patterns)
        KXG_pixmap_destroy(p.copy);
    for (KXGradientFill *g : gradients)
        KXGradientFillFree(g);
}

KXRectangle KXContextScaleWrapper::scaled(const KXRectangle &r) const
{
    // The products are narrowed to 16 bits, so callers have to keep them in range. At scale 3, a
    // rectangle at 10, 10 of 20 x 5 becomes one at 30, 30 of 60 x 15.
    return {int16_t(r.x * scale), int16_t(r.y * scale), uint16_t(r.width * scale),
            uint16_t(r.height * scale)};
}

drawable *KXContextScaleWrapper::scaledpixmap(const drawable *pixmap) const
{
    // Null for a null pixmap or a window, so callers can pass an optional pixmap straight in.
    const KXSurface *s = KXG_pixmap_surface(pixmap);
    if (s == nullptr)
        return nullptr;
    uint64_t w = uint64_t(s->width) * scale, h = uint64_t(s->height) * scale;
    if (w > 65535 || h > 65535)
        return nullptr;
    drawable *copy = KXG_pixmap_create(uint32_t(w), uint32_t(h), s->depth);
    KXSurface *d = KXG_pixmap_surface(copy);
    // Here copy is null: the scaled size was over the pixel limit or there was no memory.
    if (d == nullptr)
        return copy;
    // Goes over the destination and divides back to find the source pixel: at scale 3, columns 0
    // to 2 read source column 0 and columns 3 to 5 read column 1. For depth 1 just the set bits
    // are written, which relies on a new surface starting out as zeros.
    for (uint32_t y = 0; y < d->height; y++) {
        const uint8_t *srow = reinterpret_cast<const uint8_t *>(s->row(y / scale));
        uint8_t *drow = reinterpret_cast<uint8_t *>(d->row(y));
        for (uint32_t x = 0; x < d->width; x++) {
            uint32_t sx = x / scale;
            if (s->depth == 32)
                reinterpret_cast<uint32_t *>(drow)[x] = reinterpret_cast<const uint32_t *>(srow)[sx];
            else if ((srow[sx >> 3] & (0x80 >> (sx & 7))) != 0)
                drow[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    return copy;
}

void KXContextScaleWrapper::begin(bool force)
{
    context->begin(force);
}

void KXContextScaleWrapper::end()
{
    context->end();
}

int KXContextScaleWrapper::gettype() const
{
    return context->gettype();
}

void KXContextScaleWrapper::setclip(const KXRectangle &c)
{
    context->setclip(scaled(c));
}

const KXRectangle &KXContextScaleWrapper::getclip() const
{
    // The inner clip is in scaled pixels, so it is divided back, dropping fractions: at scale 2, x
    // 7 and width 10 come back as 3 and 5. The result is a reference to the member clip, which the
    // next call overwrites, so a caller that needs it longer has to copy it.
    const KXRectangle &c = context->getclip();
    clip = {int16_t(c.x / scale), int16_t(c.y / scale), uint16_t(c.width / scale),
            uint16_t(c.height / scale)};
    return clip;
}

void KXContextScaleWrapper::clearclip()
{
    context->clearclip();
}

void KXContextScaleWrapper::setorigin(int16_t x, int16_t y)
{
    context->setorigin(s16(x), s16(y));
}

void KXContextScaleWrapper::clearorigin()
{
    context->clearorigin();
}

void KXContextScaleWrapper::setquality(uint8_t q)
{
    context->setquality(q);
}

void KXContextScaleWrapper::setfunction(uint8_t ink)
{
    context->setfunction(ink);
}

uint8_t KXContextScaleWrapper::getfunction()
{
    return context->getfunction();
}

void KXContextScaleWrapper::setopacity(uint8_t o)
{
    context->setopacity(o);
}

uint8_t KXContextScaleWrapper::getopacity()
{
    return context->getopacity();
}

// The same font at the scaled size, from the font list that holds the caller's font; a font the
// list does not hold is not passed on (text keeps the font of the previous setfont).
void KXContextScaleWrapper::setfont(const char *, uint16_t, uint16_t, KXFontStruct *f)
{
    // The name, size and style passed in are ignored. They are looked up from f instead, so it is
    // f that decides which font is used.
    KXFontlist *list = KXG_fontlisthook == nullptr ? nullptr : KXG_fontlisthook();
    const char *name = nullptr;
    uint16_t size = 0, style = 0;
    uint8_t charset = 0;
    if (list == nullptr || f == nullptr || !list->getfontstructinfo(name, size, style, charset, f))
        return;
    // A font of size 12 at scale 2 is asked for as size 24.
    uint16_t scaledsize = uint16_t(size * scale);
    KXFontStruct *big = list->getfont(name, scaledsize, style);
    if (big == nullptr)
        return;
    // Remembered because drawtext hands this font on in place of the one its caller gives.
    font = big;
    context->setfont(name, scaledsize, style, big);
}

void KXContextScaleWrapper::setforeground(const KXColor &c)
{
    context->setforeground(c);
}

void KXContextScaleWrapper::setbackground(const KXColor &c)
{
    context->setbackground(c);
}

void KXContextScaleWrapper::setdashes(uint16_t offset, const uint8_t *lengths, uint16_t count)
{
    // The caller's dash list is left unchanged. A null list or a count of 0 goes on as null with
    // count 0.
    std::vector<uint8_t> copy(lengths == nullptr ? 0 : count);
    for (size_t i = 0; i < copy.size(); i++)
        copy[i] = uint8_t(lengths[i] * scale);
    context->setdashes(offset, copy.empty() ? nullptr : copy.data(), uint16_t(copy.size()));
}

void KXContextScaleWrapper::setfillstyle(uint16_t style, drawable *pattern, int16_t x, int16_t y)
{
    // Stays null when there is no pattern or when it couldn't be scaled, and the style is then set
    // without one.
    drawable *copy = nullptr;
    if (pattern != nullptr) {
        copy = scaledpixmap(pattern);
        // Remembers which pixmap the copy stands for, so that getfillstyle can give callers their
        // own pixmap back.
        if (copy != nullptr)
            patterns.push_back({pattern, copy});
    }
    context->setfillstyle(style, copy, s16(x), s16(y));
}

void KXContextScaleWrapper::getfillstyle(uint16_t &style, drawable *&pattern, int16_t &x, int16_t &y)
{
    // The inner context knows the scaled copy, not the caller's pixmap. The copy is looked up in
    // patterns; a pattern that wasn't set through this wrapper isn't found there and is reported
    // as null.
    drawable *inner = nullptr;
    context->getfillstyle(style, inner, x, y);
    x = int16_t(x / scale);
    y = int16_t(y / scale);
    pattern = nullptr;
    for (const PixmapData &p : patterns)
        if (p.copy == inner)
            pattern = p.original;
}

void KXContextScaleWrapper::setlineatts(uint16_t width, uint16_t style, uint16_t cap, uint16_t join)
{
    // A width of 0 stays 0 at any scale.
    context->setlineatts(uint16_t(width * scale), style, cap, join);
}

void KXContextScaleWrapper::setmiterlimit(double limit)
{
    // In the usual line model the miter limit is a ratio to the line width, so it holds for scaled
    // lines without change.
    context->setmiterlimit(limit);
}

void KXContextScaleWrapper::setgradient(KXGradientFill *fill, const KXRectangle &rect)
{
    KXGradientFill *copy = nullptr;
    if (fill != nullptr) {
        // The three points are scaled in a copy, as the fill belongs to the caller and may be used
        // again. If no copy can be made, the inner context gets a null gradient.
        copy = KXGradientFillCopy(fill);
        if (copy != nullptr) {
            for (KXPoint *p : {&copy->origin, &copy->primary, &copy->secondary}) {
                p->x = s16(p->x);
                p->y = s16(p->y);
            }
            gradients.push_back(copy);
        }
    }
    context->setgradient(copy, scaled(rect));
}

void KXContextScaleWrapper::drawline(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    context->drawline(s16(x1), s16(y1), s16(x2), s16(y2));
}

void KXContextScaleWrapper::drawlines(KXPoint *points, uint16_t count, bool closed)
{
    if (points == nullptr)
        return;
    // Scaled in a copy so that the caller's array is unchanged and can be drawn again.
    // drawsegments, fillrects and fillpolygon do the same.
    std::vector<KXPoint> copy(points, points + count);
    for (KXPoint &p : copy)
        p = {s16(p.x), s16(p.y)};
    context->drawlines(copy.data(), count, closed);
}

void KXContextScaleWrapper::drawsegments(KXSegment *segments, uint16_t count)
{
    if (segments == nullptr)
        return;
    std::vector<KXSegment> copy(segments, segments + count);
    for (KXSegment &s : copy)
        s = {s16(s.x1), s16(s.y1), s16(s.x2), s16(s.y2)};
    context->drawsegments(copy.data(), count);
}

void KXContextScaleWrapper::drawtext(int16_t x, int16_t y, const char *text, uint16_t length, KXFontStruct *,
                                     uint8_t image, bool unicode)
{
    // Uses the enlarged font from the last successful setfont and ignores the font parameter, so
    // the glyphs grow along with the position.
    context->drawtext(s16(x), s16(y), text, length, font, image, unicode);
}

void KXContextScaleWrapper::drawrect(const KXRectangle &r)
{
    context->drawrect(scaled(r));
}

void KXContextScaleWrapper::fillrect(const KXRectangle &r)
{
    context->fillrect(scaled(r));
}

void KXContextScaleWrapper::fillrects(KXRectangle *rects, uint16_t count)
{
    if (rects == nullptr)
        return;
    std::vector<KXRectangle> copy(rects, rects + count);
    for (KXRectangle &r : copy)
        r = scaled(r);
    context->fillrects(copy.data(), count);
}

void KXContextScaleWrapper::fillpolygon(KXPoint *points, uint16_t count)
{
    if (points == nullptr)
        return;
    std::vector<KXPoint> copy(points, points + count);
    for (KXPoint &p : copy)
        p = {s16(p.x), s16(p.y)};
    context->fillpolygon(copy.data(), count);
}

void KXContextScaleWrapper::drawroundrect(const KXRectangle &r, uint16_t radius)
{
    // The radius grows with the rectangle, so the corners keep their proportions: radius 5 at
    // scale 2 becomes 10.
    context->drawroundrect(scaled(r), uint16_t(radius * scale));
}

void KXContextScaleWrapper::fillroundrect(const KXRectangle &r, uint16_t radius)
{
    context->fillroundrect(scaled(r), uint16_t(radius * scale));
}

void KXContextScaleWrapper::drawarc(const KXRectangle &r, uint16_t start, uint16_t angle)
{
    // Angles aren't scaled, because enlarging both axes equally leaves them as they are. The same
    // goes for drawsegment and fillarc.
    context->drawarc(scaled(r), start, angle);
}

void KXContextScaleWrapper::drawsegment(const KXRectangle &r, uint16_t start, uint16_t angle)
{
    context->drawsegment(scaled(r), start, angle);
}

void KXContextScaleWrapper::fillarc(const KXRectangle &r, uint16_t start, uint16_t angle)
{
    context->fillarc(scaled(r), start, angle);
}

void KXContextScaleWrapper::drawpath(KXPath *path)
{
    if (path == nullptr)
        return;
    // Works on a scaled copy and leaves the caller's path as it was. The copy is released right
    // after the call, and without a copy nothing is drawn. fillpath follows the same steps.
    KXPath *copy = path->copy_scaled(scale);
    if (copy == nullptr)
        return;
    context->drawpath(copy);
    copy->release();
}

void KXContextScaleWrapper::fillpath(KXPath *path, bool evenodd)
{
    if (path == nullptr)
        return;
    KXPath *copy = path->copy_scaled(scale);
    if (copy == nullptr)
        return;
    context->fillpath(copy, evenodd);
    copy->release();
}

void KXContextScaleWrapper::drawpict(uint8_t *data, uint32_t length, bool flag, const KXRectangle &dest,
                                     const KXRectangle &c)
{
    // The picture data goes on untouched; the enlargement comes from the scaled destination and
    // clip.
    context->drawpict(data, length, flag, scaled(dest), scaled(c));
}

void KXContextScaleWrapper::draweps(double sx, double sy, int16_t angle, double xscale, double yscale,
                                    int16_t tx, int16_t ty, const char *prolog, const char *psprolog,
                                    uint32_t psprologlength, const char *ps, uint32_t length,
                                    const char *fontname, uint16_t fontsize, uint16_t fontstyle,
                                    KXFontStruct *f, const KXRectangle &rect)
{
    context->draweps(sx, sy, angle, xscale, yscale, tx, ty, prolog, psprolog, psprologlength, ps, length,
                     fontname, fontsize, fontstyle, f, rect);
}

void KXContextScaleWrapper::drawalphaimage(KXBitmap *image, KXBitmap *alpha, drawable *mask, drawable *pixels,
                                           int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                                           int16_t dy)
{
    // An argument that is null gives a null copy, so parts the caller left out stay left out.
    KXBitmap *simage = scaledraster(image, scale), *salpha = scaledraster(alpha, scale);
    drawable *smask = scaledpixmap(mask), *spixels = scaledpixmap(pixels);
    // A null copy is accepted just where the caller passed null. If alpha, mask or pixels was
    // given but couldn't be scaled, nothing is drawn, since going on without a mask or alpha would
    // show pixels meant to be hidden.
    if ((pixels == nullptr || spixels != nullptr) && (alpha == nullptr || salpha != nullptr) &&
        (mask == nullptr || smask != nullptr))
        context->drawalphaimage(simage, salpha, smask, spixels, s16(sx), s16(sy), uint16_t(sw * scale),
                                uint16_t(sh * scale), s16(dx), s16(dy));
    // These copies last for this one call, unlike the patterns kept by setfillstyle. Both free
    // functions accept null, so no tests are needed.
    KXG_destroyraster(simage);
    KXG_destroyraster(salpha);
    KXG_pixmap_destroy(smask);
    KXG_pixmap_destroy(spixels);
}

void KXContextScaleWrapper::drawhiresimage(drawable *hires, drawable *pixels, int16_t sx, int16_t sy,
                                           int16_t sw, int16_t sh, int16_t dx, int16_t dy, uint16_t showwidth,
                                           uint16_t showheight, uint16_t hireswidth, uint16_t hiresheight)
{
    context->drawhiresimage(hires, pixels, sx, sy, sw, sh, dx, dy, showwidth, showheight, hireswidth,
                            hiresheight);
}

int KXContextScaleWrapper::textwidth(KXFontStruct *f, const char *text, uint16_t length, bool unicode)
{
    // Measures with the caller's own font, not the enlarged one, so the result is not divided by
    // the scale.
    return context->textwidth(f, text, length, unicode);
}

void KXContextScaleWrapper::applymask(KXAlphaData *mask, uint32_t width, uint32_t height)
{
    context->applymask(mask, width, height);
}

// A theme part is drawn at its own size into a memory context, and those pixels are drawn
// scaled up into the inner context's vector bridge, clipped to the scaled part. Only the part's
// pixels within the clip and on the surface are made (the rest could not show), so a huge part
// allocates no more than the surface holds. The inner context is the offscreen context of a
// composite; any other draws no theme parts.
void KXContextScaleWrapper::drawtheme(KXThemeDrawType type, KXThemeDrawInfo &info)
{
    KXQuickDrawContext *inner = dynamic_cast<KXQuickDrawContext *>(context);
    int32_t ax, ay, aw, ah;
    if (inner == nullptr || !inner->getdrawnarea(ax, ay, aw, ah))
        return;
    // The drawn area in unscaled coordinates, widened to whole unscaled pixels, and the part
    // within it.
    auto floordiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    KXRectangle whole = info.getrect(type);
    // Plain division rounds towards 0, which would lose a column left of the origin: -5 / 2 is -2,
    // while floordiv(-5, 2) is -3.
    int32_t x0 = std::max<int32_t>(floordiv(ax, scale), whole.x);
    int32_t y0 = std::max<int32_t>(floordiv(ay, scale), whole.y);
    // Negating before and after floordiv rounds up. At scale 2, a drawn area from 3 to 9 gives x0
    // = 1 and x1 = 5, which scale back to 2 and 10 and so cover it.
    int32_t x1 = std::min<int32_t>(-floordiv(-(ax + aw), scale), int32_t(whole.x) + whole.width);
    int32_t y1 = std::min<int32_t>(-floordiv(-(ay + ah), scale), int32_t(whole.y) + whole.height);
    // The part lies wholly outside the drawn area.
    if (x1 <= x0 || y1 <= y0)
        return;
    KXRectangle part = {int16_t(x0), int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0)};
    // The scaled size has to fit the 16-bit fields that scaled fills and the limit in
    // scaledpixmap.
    if (part.width == 0 || part.height == 0 || uint32_t(part.width) * scale > 65535 ||
        uint32_t(part.height) * scale > 65535)
        return;
    drawable *pixels = KXG_pixmap_create(part.width, part.height, 32);
    // The memory context takes the inner context's four colours, so the part is drawn with the
    // same ones.
    KXQuickDrawContext *memory = KXQuickDrawContext::create_with_surface(
        KXG_pixmap_surface(pixels), true, true,
        {context->getblack(), context->getwhite(), context->getgray(), context->getbg()});
    if (memory != nullptr) {
        // With the origin at the part's corner, info can keep its own coordinates although the
        // surface is just as large as the visible part.
        memory->setorigin(part.x, part.y);
        memory->setclip(part);
        memory->drawtheme(type, info);
        // The context is deleted before its pixels are read, while the pixmap lives on and still
        // holds the surface.
        delete memory;
        drawable *image = scaledpixmap(pixels);
        // The bridge isn't locked when there is no image to draw, so a lock is taken just where
        // the unlock below follows.
        KXContext *bridge = image == nullptr ? nullptr : inner->lock_as_vector();
        if (bridge != nullptr) {
            KXRectangle to = scaled(part);
            // Narrows the clip the bridge already has instead of replacing it, so nothing appears
            // outside the inner context's own clip.
            bridge->setclip(KXU_intersect_rect(bridge->getclip(), to));
            // Reads from 0, 0 because the image holds just the visible part, already at the scaled
            // size.
            bridge->combine(image, to.x, to.y, 0, 0, to.width, to.height);
            inner->unlock_as_vector(bridge);
        }
        KXG_pixmap_destroy(image);
    }
    // Reached as well when no memory context could be made; a null pixmap is ignored.
    KXG_pixmap_destroy(pixels);
}

void KXContextScaleWrapper::copyarea(drawable *source, uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy,
                                     uint32_t width, uint32_t height)
{
    // Positions and sizes go on unscaled, here and in combine, so callers give them in the inner
    // context's pixels.
    context->copyarea(source, dx, dy, sx, sy, width, height);
}

void KXContextScaleWrapper::combine(drawable *source, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                    uint32_t width, uint32_t height)
{
    context->combine(source, dx, dy, sx, sy, width, height);
}

KXBitmap *KXContextScaleWrapper::lock()
{
    // The raster is the inner context's own, so its size and pixels are in scaled units. It goes
    // back through unlock, which hands it to the same context.
    return context->lock();
}

void KXContextScaleWrapper::unlock(KXBitmap *bitmap)
{
    context->unlock(bitmap);
}

void *KXContextScaleWrapper::computemaskregion()
{
    // Returned just as the inner context gives it; unlike getclip, nothing is divided back by the
    // scale.
    return context->computemaskregion();
}

void KXContextScaleWrapper::clear()
{
    context->clear();
}

uint16_t KXContextScaleWrapper::getdepth() const
{
    return context->getdepth();
}

const KXColor &KXContextScaleWrapper::getblack() const
{
    return context->getblack();
}

const KXColor &KXContextScaleWrapper::getwhite() const
{
    return context->getwhite();
}

const KXColor &KXContextScaleWrapper::getgray() const
{
    return context->getgray();
}

const KXColor &KXContextScaleWrapper::getbg() const
{
    return context->getbg();
}
