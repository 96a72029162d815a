// The standard colours a context answers when its maker gives none of its own.
#include "context.h"

namespace
{

KXColor makecolor(uint8_t r, uint8_t g, uint8_t b)
{
    KXColor c;
    c.pixel = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    c.red = uint16_t(r * 257);
    c.green = uint16_t(g * 257);
    c.blue = uint16_t(b * 257);
    c.flags = 7;
    return c;
}

} // namespace

KXContextColors KXG_defaultcolors()
{
    KXContextColors c;
    c.black = makecolor(0, 0, 0);
    c.white = makecolor(255, 255, 255);
    c.gray = makecolor(128, 128, 128);
    c.background = makecolor(0xDC, 0xDC, 0xDC);
    return c;
}
