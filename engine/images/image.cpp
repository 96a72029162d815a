// KXImage: the pixels an image holds.
#include "image.h"

#include "raster.h"

#include <cstring>
#include <new>

namespace
{

KXBitmap *copyraster(const KXBitmap *source)
{
    if (source == nullptr)
        return nullptr;
    size_t size = size_t(source->bytes_per_line) * source->height;
    KXBitmap *b = new (std::nothrow) KXBitmap(*source);
    if (b == nullptr)
        return nullptr;
    b->data = new (std::nothrow) uint8_t[size != 0 ? size : 1];
    if (b->data == nullptr) {
        delete b;
        return nullptr;
    }
    if (size != 0)
        memcpy(b->data, source->data, size);
    return b;
}

void freeraster(KXBitmap *&b)
{
    if (b != nullptr)
        delete[] b->data;
    delete b;
    b = nullptr;
}

} // namespace

KXImage::KXImage(const KXImage &source)
    : KXControl(source), nplanes(source.nplanes), xhot(source.xhot), yhot(source.yhot)
{
    mask = copyraster(source.mask);
    for (uint16_t i = 0; i < MAX_PLANES; i++) {
        planes[i] = copyraster(source.planes[i]);
        planecolors[i] = source.planecolors[i];
    }
}

KXImage::~KXImage()
{
    freepixels();
}

void KXImage::freepixels()
{
    freeraster(mask);
    for (KXBitmap *&p : planes)
        freeraster(p);
    nplanes = 0;
}

void KXImage::setpixels(KXBitmap *newmask, KXBitmap *const *newplanes, const KXColor *newcolors,
                        uint16_t count)
{
    freepixels();
    mask = newmask;
    if (count > MAX_PLANES)
        count = MAX_PLANES;
    for (uint16_t i = 0; i < count; i++) {
        planes[i] = newplanes[i];
        planecolors[i] = newcolors[i];
    }
    nplanes = count;
}
