// The screen device's rasters: the base bodies (the whole behaviour without a user interface)
// over the drawing layer's raster functions.
#include "raster.h"
#include "uidc.h"

KXBitmap *KXUIDC::createimage(uint16_t depth, uint16_t width, uint16_t height, bool clear, uint8_t value,
                              bool, bool)
{
    return KXG_createraster(depth, width, height, clear, value);
}

void KXUIDC::destroyimage(KXBitmap *image)
{
    KXG_destroyraster(image);
}

KXBitmap *KXUIDC::copyimage(KXBitmap *source, bool invert)
{
    return KXG_copyraster(source, invert);
}

// Without a screen there are no pixels to read: a raster of zeros of the size.
KXBitmap *KXUIDC::getimage(drawable *, int16_t, int16_t, uint16_t width, uint16_t height, bool)
{
    return KXG_createraster(8, width, height, true, 0);
}

uint32_t KXUIDC::getpixel(KXBitmap *image, int16_t x, int16_t y)
{
    return KXG_getpixel(image, x, y);
}

void KXUIDC::setpixel(KXBitmap *image, int16_t x, int16_t y, uint32_t value)
{
    KXG_setpixel(image, x, y, value);
}

void KXUIDC::scaleimage(KXBitmap *source, KXBitmap *dest)
{
    KXG_scaleraster(source, dest);
}

void KXUIDC::scaleline1(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw)
{
    KXG_scaleline1(src, dst, sw, dw);
}

void KXUIDC::scaleline8(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw)
{
    KXG_scaleline8(src, dst, sw, dw);
}

void KXUIDC::scaleline16(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw)
{
    KXG_scaleline16(src, dst, sw, dw);
}

void KXUIDC::scaleline32(const uint8_t *src, uint8_t *dst, uint16_t sw, uint16_t dw)
{
    KXG_scaleline32(src, dst, sw, dw);
}
