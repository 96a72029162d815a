// Snapshots: an object drawn into a memory context and its pixels made a new image, and the
// screen's pixels taken through the screen device.
#include "image.h"

#include "card.h"
#include "context.h"
#include "offscreen.h"
#include "pixmap.h"
#include "raster.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"

#include <algorithm>

namespace
{

// The pixels of a context with alpha (premultiplied) as straight colours, a mask where nothing
// was drawn and, where anything is partly transparent, the alpha.
KXPixels pixelsof(KXContext *context, uint16_t width, uint16_t height)
{
    KXPixels p;
    KXBitmap *b = context->lock();
    if (b == nullptr || b->data == nullptr || b->width < width || b->height < height) {
        if (b != nullptr)
            context->unlock(b);
        return p;
    }
    const size_t count = size_t(width) * height;
    p.width = width;
    p.height = height;
    p.pixels.assign(count, 0);
    std::vector<uint8_t> alpha(count, 0);
    bool partial = false, holes = false;
    for (uint32_t y = 0; y < height; y++) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(b->data + size_t(b->bytes_per_line) * y);
        for (uint32_t x = 0; x < width; x++) {
            uint32_t v = row[x], a = v >> 24, out = 0;
            if (a != 0)
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t c = (((v >> shift) & 255) * 255 + a / 2) / a;
                    out |= std::min<uint32_t>(c, 255) << shift;
                }
            size_t i = size_t(y) * width + x;
            p.pixels[i] = out;
            alpha[i] = uint8_t(a);
            holes |= a == 0;
            partial |= a != 0 && a != 255;
        }
    }
    context->unlock(b);
    if (partial)
        p.alpha = std::move(alpha);
    else if (holes) {
        p.mask.resize(count);
        for (size_t i = 0; i < count; i++)
            p.mask[i] = alpha[i] != 0;
    }
    return p;
}

} // namespace

KXImage *KXImage::snapshotobject(KXObject *object, const KXRectangle &r, const KXCompression &how)
{
    if (object == nullptr || object->gettype() == CT_STACK)
        return nullptr;
    KXRectangle own = object->getrect();
    if (object->gettype() == CT_CARD) {
        KXStack *stack = object->getstack();
        own = KXRectangle{0, 0, stack != nullptr ? stack->getrect().width : own.width,
                          stack != nullptr ? stack->getrect().height : own.height};
    }
    const KXRectangle area = KXU_intersect_rect(own, r);
    if (area.width == 0 || area.height == 0)
        return nullptr;
    // A memory surface above the drawing layer's limit is refused, so a huge area makes nothing.
    if (uint64_t(area.width) * area.height > KX_SURFACE_MAX_PIXELS)
        return nullptr;
    KXContext *context = KXscreen->creatememorycontext(area.width, area.height, true, false);
    if (context == nullptr)
        return nullptr;
    context->setorigin(area.x, area.y);
    context->setclip(area);
    context->setfunction(3);
    context->setopacity(255);
    // An object already open is drawn as it is; one that is not is opened for the drawing.
    const bool wasopen = object->getopened() != 0;
    if (!wasopen)
        object->open();
    if (object->gettype() == CT_CARD)
        static_cast<KXCard *>(object)->draw(context, area, true);
    else
        static_cast<KXControl *>(object)->draw(context, area, true);
    if (!wasopen)
        object->close();
    KXPixels p = pixelsof(context, area.width, area.height);
    KXscreen->freecontext(context);
    if (p.width == 0)
        return nullptr;
    KXImage *image = KXtemplateimage != nullptr ? new KXImage(*KXtemplateimage) : new KXImage;
    image->setrect(area);
    image->storepixels(p, how);
    return image;
}

bool KXImage::snapshot(const KXRectangle &r, uint32_t window, const char *display)
{
    return KXscreen->snapshot(r, window, display, this) != nullptr;
}
