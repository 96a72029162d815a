// The drawing that object kinds share through a context: the colour or pattern of a colour
// slot (own slot, owners, built-in defaults) put into a context, the three-D frame, the plain
// border and the drop shadow.
#include "context.h"
#include "object.h"
#include "startup.h"
#include "uidc.h"

#include <vector>

namespace
{

// The slot numbers that getcindex and getpindex take. SLOT_BORDER and SLOT_SHADOW have no case of
// their own among the built-in defaults and come out black.
enum {
    SLOT_FORE = 0,
    SLOT_BACK = 1,
    SLOT_HILITE = 2,
    SLOT_BORDER = 3,
    SLOT_TOP = 4,
    SLOT_BOTTOM = 5,
    SLOT_SHADOW = 6,
    SLOT_FOCUS = 7,
};

// The screen's accent colour n when it offers accent colours.
bool accentcolor(int n, KXColor &c)
{
    // On false c is left untouched, so the caller can fill in its own default. The callers below
    // use indexes 1, 2 and 3, so a non-null array must reach at least that far.
    const KXColor *accents = KXscreen->getaccentcolors();
    if (accents == nullptr)
        return false;
    c = accents[n];
    return true;
}

} // namespace

// Looks for a slot's paint on this object, then up the chain of owners, then in the defaults. True
// means c holds a colour; false means a pattern applies, with pix as its tile and x, y as the tile
// origin. The object parameter stays the one that started the search, however far up it goes.
bool KXObject::getforecolor(uint16_t slot, bool reversed, bool hilite, KXColor &c, drawable *&pix, int16_t &x,
                            int16_t &y, KXContext *context, KXObject *object)
{
    uint16_t i;
    // A stored colour whose pixel is 0xFFFFFFFF does not count as set, and the search goes on.
    if (getcindex(slot, i) && colors[i].pixel != 0xFFFFFFFF) {
        c = colors[i];
        return true;
    }
    if (getpindex(slot, i)) {
        // Without a pattern table pix becomes null, yet the result is still false; setforeground
        // then falls back to a stippled fill.
        pix = patterns != nullptr ? patterns[i] : nullptr;
        // A stack's pattern starts at the origin, while any other object's is anchored to its own
        // rectangle and so moves with it. For an inherited pattern this is the owner's rectangle.
        if (gettype() == CT_STACK)
            x = y = 0;
        else {
            x = rect.x;
            y = rect.y;
        }
        return false;
    }
    // Comes after the object's own colour and pattern, so an explicit setting beats the grey. An
    // owner reached by the search applies the same test to its own flags.
    if (slot == SLOT_FORE && (flags & F_DISABLED) != 0) {
        c = context->getgray();
        return true;
    }
    if (hilite && KXlook != 2 && slot == SLOT_BACK && (flags & F_OPAQUE) != 0 && (flags & F_DISABLED) == 0) {
        c = context->getwhite();
        return true;
    }
    // Passes hilite as false, so the white background above can apply to the starting object but
    // not to its owners. The chain ends at a missing parent or one of type CT_UNDEFINED.
    if (parent != nullptr && parent->gettype() != CT_UNDEFINED)
        return parent->getforecolor(slot, reversed, false, c, pix, x, y, context, object);
    // No owner had a setting. Of the defaults, just fore, bottom and top react to reversed, by
    // exchanging black and white.
    switch (slot) {
    case SLOT_FORE:
    case SLOT_BOTTOM:
        c = reversed ? context->getwhite() : context->getblack();
        return true;
    case SLOT_TOP:
        c = reversed ? context->getblack() : context->getwhite();
        return true;
    case SLOT_BACK:
        c = context->getbg();
        return true;
    case SLOT_HILITE:
        // The accent colour of the screen; without one, the shared Macintosh highlight blue.
        if (!accentcolor(object != nullptr && object->gettype() == CT_BUTTON ? 1 : 2, c))
            c = maccolors[2];
        return true;
    case SLOT_FOCUS:
        if (!accentcolor(3, c))
            c = maccolors[3];
        return true;
    default:
        c = context->getblack();
        return true;
    }
}

// Resolves the slot and loads the result into the context as a solid colour, a tiled pattern or,
// when the pattern is missing, a stipple. The fill style is set in each case, so none is left over
// from earlier drawing.
void KXObject::setforeground(KXContext *context, uint16_t slot, bool reversed, bool hilite)
{
    // Sunken drawing swaps the slots themselves, so colours set by the user swap too, and a
    // reversed background uses the highlight slot.
    if (reversed) {
        if (slot == SLOT_TOP)
            slot = SLOT_BOTTOM;
        else if (slot == SLOT_BOTTOM)
            slot = SLOT_TOP;
        else if (slot == SLOT_BACK)
            slot = SLOT_HILITE;
    }
    KXColor c{};
    drawable *pix = nullptr;
    int16_t x = 0, y = 0;
    // Passes false for reversed because the slot is already swapped. With true, a reversed
    // SLOT_TOP would become SLOT_BOTTOM and then get white by default, which is the unreversed top
    // colour again.
    if (getforecolor(slot, false, hilite, c, pix, x, y, context, this)) {
        context->setforeground(c);
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    } else if (pix != nullptr)
        context->setfillstyle(KX_FILL_TILED, pix, x, y);
    else
        context->setfillstyle(KX_FILL_STIPPLED, nullptr, 0, 0);
}

// Draws one-pixel frames inward from the edge of r, so the border stays inside it. A width of 0
// draws nothing but still changes the context's foreground.
void KXObject::drawborder(KXContext *context, const KXRectangle &r, uint16_t width)
{
    setforeground(context, SLOT_BORDER, false, false);
    KXRectangle frame = r;
    for (uint16_t i = 0; i < width; i++) {
        context->drawrect(frame);
        frame = KXU_reduce_rect(frame, 1);
    }
}

// Draws an L of two strips inside r, so r must already include room for the shadow. A positive
// offset puts it along the bottom and right, a negative one along the top and left, and 0 draws
// nothing.
void KXObject::drawshadow(KXContext *context, const KXRectangle &r, int16_t offset)
{
    setforeground(context, SLOT_SHADOW, false, false);
    // Wider signed integers let a strip's size go negative when the offset exceeds r. The fill
    // helper then skips it; cast straight to uint16_t, it would turn into a huge size.
    int32_t left = r.x, top = r.y, width = r.width, height = r.height;
    auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        if (w > 0 && h > 0)
            context->fillrect({int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)});
    };
    if (offset > 0) {
        int32_t s = offset;
        // With r at (10, 20), 100 by 50, and offset 4, this fills 96 by 4 at (14, 66) and then 4
        // by 46 at (106, 24). The two strips share the bottom right corner.
        fill(left + s, top + height - s, width - s, s);
        fill(left + width - s, top + s, s, height - s);
    } else if (offset < 0) {
        int32_t s = -offset;
        fill(left, top, width - s, s);
        // Stops short of the bottom by the offset: for the same r and offset -4 the strip is 4 by
        // 42 at (10, 24).
        fill(left, top + s, s, height - 2 * s);
    }
}

// Draws a raised or sunken frame inside r. A width of 2 in looks 1, 4 and 5 uses four separately
// coloured lines; everything else uses rings in two colours.
void KXObject::draw3d(KXContext *context, const KXRectangle &r, uint16_t etch, uint16_t width)
{
    // Keeps the top and bottom edges from crossing: with height 5, a width of 4 becomes 2. This
    // runs before the test for width 2, so a reduced frame can take the polyline path.
    if (width > r.height / 2)
        width = uint16_t(r.height / 2);
    if (width == 0)
        return;
    // x1 and y1 are the last pixels inside r, not one past it: x 10 with width 100 gives 109.
    int16_t x0 = r.x, y0 = r.y, x1 = int16_t(r.x + r.width - 1), y1 = int16_t(r.y + r.height - 1);
    if (width == 2 && (KXlook == 1 || KXlook == 4 || KXlook == 5)) {
        // Four polylines of three points; which colour each takes depends on the etch.
        KXPoint lines[4][3] = {
            {{x0, int16_t(y1 - 1)}, {x0, y0}, {int16_t(x1 - 1), y0}},
            {{int16_t(x0 + 1), int16_t(y1 - 2)},
             {int16_t(x0 + 1), int16_t(y0 + 1)},
             {int16_t(x1 - 2), int16_t(y0 + 1)}},
            {{int16_t(x0 + 1), int16_t(y1 - 1)},
             {int16_t(x1 - 1), int16_t(y1 - 1)},
             {int16_t(x1 - 1), int16_t(y0 + 1)}},
            {{x0, y1}, {x1, y1}, {x1, y0}},
        };
        // The last two entries are not fixed colours; the loop below settles them from the
        // object's flags or from KXlook.
        enum { TOP, BACK, BOTTOM, BLACK, GREY_OR_BACK, BACK_OR_BLACK };
        // Columns follow the order of the lines array: outer top-left, inner top-left, inner
        // bottom-right, outer bottom-right.
        static const int colours[4][4] = {
            {TOP, BACK, BOTTOM, BLACK},          // etch 0 (and above 3)
            {GREY_OR_BACK, TOP, BOTTOM, BLACK},  // etch 1
            {BOTTOM, BLACK, BACK_OR_BLACK, TOP}, // etch 2
            {BLACK, BOTTOM, BACK, TOP},          // etch 3
        };
        const int *row = colours[etch <= 3 ? etch : 0];
        for (int i = 0; i < 4; i++) {
            switch (row[i]) {
            case TOP:
                setforeground(context, SLOT_TOP, false, false);
                break;
            case BOTTOM:
                setforeground(context, SLOT_BOTTOM, false, false);
                break;
            case BACK:
            case BACK_OR_BLACK:
                // Look 5 fails this test and continues with the background, like a plain BACK
                // entry.
                if (row[i] == BACK_OR_BLACK && (KXlook == 1 || KXlook == 4)) {
                    context->setforeground(context->getblack());
                    // Setting the context's colour directly does not touch the fill style, and an
                    // earlier line may have left a pattern in it.
                    context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
                } else if (gettype() == CT_FIELD && parent != nullptr)
                    parent->setforeground(context, SLOT_BACK, false, false);
                else
                    setforeground(context, SLOT_BACK, false, false);
                break;
            case GREY_OR_BACK:
                if ((flags & F_OPAQUE) != 0) {
                    context->setforeground(context->getgray());
                    context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
                } else
                    setforeground(context, SLOT_BACK, false, false);
                break;
            default:
                context->setforeground(context->getblack());
                context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
                break;
            }
            context->drawlines(lines[i], 3, false);
        }
        return;
    }
    // Rings of segments: bottom-right ones in the bottom slot, then top-left ones in the top
    // slot, with the slots swapped for the sunken etches.
    std::vector<KXSegment> topleft, bottomright;
    // On a square from 0 to 9, ring 0 runs top-left (0,9)-(0,0)-(9,0) and bottom-right
    // (1,9)-(9,9)-(9,1). The one-pixel offsets give the two shared corners to the top-left set, so
    // neither colour overdraws the other.
    for (int16_t i = 0; i < int16_t(width); i++) {
        topleft.push_back({int16_t(x0 + i), int16_t(y1 - i), int16_t(x0 + i), int16_t(y0 + i)});
        topleft.push_back({int16_t(x0 + i), int16_t(y0 + i), int16_t(x1 - i), int16_t(y0 + i)});
        bottomright.push_back({int16_t(x0 + i + 1), int16_t(y1 - i), int16_t(x1 - i), int16_t(y1 - i)});
        bottomright.push_back({int16_t(x1 - i), int16_t(y1 - i), int16_t(x1 - i), int16_t(y0 + i + 1)});
    }
    // Etches 2 and 3 look sunken because setforeground exchanges the top and bottom slots.
    bool reversed = etch == 2 || etch == 3;
    setforeground(context, SLOT_BOTTOM, reversed, false);
    // Each ring adds two segments per set, and the width is at most half the height, so the count
    // fits in 16 bits.
    context->drawsegments(bottomright.data(), uint16_t(bottomright.size()));
    setforeground(context, SLOT_TOP, reversed, false);
    context->drawsegments(topleft.data(), uint16_t(topleft.size()));
}
