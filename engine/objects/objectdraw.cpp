// The drawing shared by every object kind that needs no drawing context: the shared colours
// and stipple of the screen device, and placing an object relative to a rectangle. The colour
// search for drawing, the three-D frame, the border and the shadow draw through a context and
// come with the drawing layer.
#include "object.h"
#include "uidc.h"

namespace
{

// Rows of the shared grey stipple (32 x 8, one bit deep).
uint32_t stipplerows[8] = {0x88888888, 0x22222222, 0x88888888, 0x22222222,
                           0x88888888, 0x22222222, 0x88888888, 0x22222222};

// a / 2 rounded toward minus infinity.
int32_t halffloor(int32_t a)
{
    return a >= 0 ? a / 2 : -((-a + 1) / 2);
}

} // namespace

// The shared colours before the screen device gives its accent colours.
KXColor KXObject::maccolors[7] = {
    {0, 0x7070, 0x7070, 0x7070}, {0, 0xCCCC, 0xCCCC, 0xFFFF}, {0, 0x9999, 0x9999, 0xFFFF},
    {0, 0x6666, 0x6666, 0xCCCC}, {0, 0x3333, 0x3333, 0x9999}, {0, 0, 0, 0x5555},
    {0, 0xE8E8, 0xE8E8, 0xE8E8},
};
drawable *KXObject::pattern = nullptr;

void KXObject::alloccolors()
{
    const KXColor *accents = KXscreen->getaccentcolors();
    if (accents != nullptr) {
        for (int i = 1; i <= 4; i++)
            maccolors[i] = accents[i];
        maccolors[5] = accents[6];
    }
    for (int i = 6; i >= 0; i--)
        KXscreen->alloccolor(maccolors[i], false);
    if (pattern == nullptr)
        pattern = KXscreen->createstipple(32, 8, stipplerows);
}

void KXObject::freecolors()
{
    for (KXColor &c : maccolors)
        KXscreen->freecolor(c);
}

void KXObject::positionrel(const KXRectangle &dptr, Object_pos across, Object_pos down)
{
    int32_t x = rect.x, y = rect.y;
    switch (across) {
    case OP_LEFT:
        x = dptr.x - rect.width;
        break;
    case OP_ALIGN_LEFT:
        x = dptr.x;
        break;
    case OP_CENTER:
        x = dptr.x - halffloor(int32_t(rect.width) - int32_t(dptr.width));
        break;
    case OP_ALIGN_RIGHT:
        x = dptr.x + dptr.width - rect.width;
        break;
    case OP_RIGHT:
        x = dptr.x + dptr.width;
        break;
    default:
        break;
    }
    switch (down) {
    case OP_TOP:
        y = dptr.y - rect.height;
        break;
    case OP_ALIGN_TOP:
        y = dptr.y;
        break;
    case OP_MIDDLE:
        y = dptr.y - halffloor(int32_t(rect.height) - int32_t(dptr.height));
        break;
    case OP_ALIGN_BOTTOM:
        y = dptr.y + dptr.height - rect.height;
        break;
    case OP_BOTTOM:
        y = dptr.y + dptr.height;
        break;
    default:
        break;
    }
    rect.x = int16_t(x);
    rect.y = int16_t(y);
}
