// The image's drawing: its pixels at the control's size, with their mask and alpha, composited
// into a context with the image's ink and opacity, then its border.
#include "image.h"

#include "context.h"
#include "pixmap.h"
#include "raster.h"

void KXImage::draw(KXContext *context, const KXRectangle &dirty, bool isolated)
{
    // A border or a picture is drawn inside a layer so that the ink and opacity apply to the
    // result as a whole.
    bool layer = getflag(F_SHOW_BORDER) || getkind() == F_PICT;
    if (!isolated) {
        context->setfunction(ink);
        context->setopacity(uint8_t(blendlevel * 255 / 100));
        if (layer)
            context->begin(false);
    }
    drawme(context, int16_t(dirty.x - rect.x), int16_t(dirty.y - rect.y), dirty.width, dirty.height, dirty.x,
           dirty.y);
    if (getflag(F_SHOW_BORDER)) {
        if (getflag(F_3D))
            draw3d(context, rect, 2, borderwidth);
        else
            drawborder(context, rect, borderwidth);
    }
    if (!isolated && layer)
        context->end();
}

void KXImage::drawme(KXContext *context, int16_t sx, int16_t sy, uint16_t width, uint16_t height, int16_t dx,
                     int16_t dy)
{
    if (getkind() == F_PICT) {
        const std::vector<uint8_t> &b = getblob(0);
        KXRectangle frame{int16_t(dx - sx), int16_t(dy - sy), rect.width, rect.height};
        KXRectangle dest{dx, dy, width, height};
        context->drawpict(const_cast<uint8_t *>(b.data()), uint32_t(b.size()), false, frame, dest);
        return;
    }
    KXPixels p;
    if (!getpixels(p) || p.width == 0 || p.height == 0)
        return;
    drawable *pixels = KXG_pixmap_create(p.width, p.height, 32);
    KXSurface *surface = KXG_pixmap_surface(pixels);
    if (surface == nullptr || surface->pixels == nullptr) {
        KXG_pixmap_destroy(pixels);
        return;
    }
    for (uint32_t y = 0; y < p.height; y++) {
        uint32_t *row = surface->row(y);
        for (uint32_t x = 0; x < p.width; x++)
            row[x] = p.pixels[size_t(y) * p.width + x] | 0xFF000000u;
    }
    drawable *mask = nullptr;
    if (!p.mask.empty()) {
        mask = KXG_pixmap_create(p.width, p.height, 1);
        KXSurface *bits = KXG_pixmap_surface(mask);
        if (bits != nullptr && bits->pixels != nullptr)
            for (uint32_t y = 0; y < p.height; y++) {
                uint8_t *row = reinterpret_cast<uint8_t *>(bits->row(y));
                for (uint32_t x = 0; x < p.width; x++)
                    if (p.mask[size_t(y) * p.width + x] != 0)
                        row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
    }
    KXBitmap alpha{};
    std::vector<uint8_t> alphabytes;
    if (!p.alpha.empty()) {
        alpha.width = p.width;
        alpha.height = p.height;
        alpha.depth = 8;
        alpha.bits_per_pixel = 8;
        alpha.bytes_per_line = KXU_rasterbytes(p.width, 8);
        alphabytes.assign(size_t(alpha.bytes_per_line) * p.height, 0);
        for (uint32_t y = 0; y < p.height; y++)
            for (uint32_t x = 0; x < p.width; x++)
                alphabytes[size_t(y) * alpha.bytes_per_line + x] = p.alpha[size_t(y) * p.width + x];
        alpha.data = alphabytes.data();
    }
    context->drawalphaimage(nullptr, p.alpha.empty() ? nullptr : &alpha, mask, pixels, sx, sy, width, height,
                            dx, dy);
    if (mask != nullptr)
        KXG_pixmap_destroy(mask);
    KXG_pixmap_destroy(pixels);
}
