// The magnifier: the part of an image shown enlarged in the "Magnify" palette, the animated
// frame about that part on the image, and the magnifier control that draws the view and passes
// its mouse events back to the image, where they paint.
#include "magnify.h"

#include "card.h"
#include "context.h"
#include "controlrecord.h"
#include "dispatch.h"
#include "image.h"
#include "messagenames.h"
#include "offscreen.h"
#include "raster.h"
#include "scriptcontext.h"
#include "stack.h"
#include "uidc.h"

#include <algorithm>
#include <cstdio>

// Shows part of one image enlarged in a palette and turns mouse events in that view into drawing
// on the image. startmag picks the image, places magrect and starts the timer; magtimer then steps
// the frame's stripes and rearms itself until endmag clears IS_MAGNIFY. The control reaches the
// image through KXmagimage and the image reaches the control through KXmagnifier; both can be
// null, so they are tested before use. A mouse move has to precede a press, because magmfocus
// stores the mx and my that press and release draw with.
KXImage *KXmagimage = nullptr;
KXMagnify *KXmagnifier = nullptr;
uint16_t KXmagnification = 8;
// In image pixels from the image's own top-left corner, so rect.x and rect.y are added wherever
// window coordinates are needed. One static rectangle is enough because one image is magnified at
// a time.
KXRectangle KXImage::magrect{0, 0, 0, 0};

namespace
{

// The stripes of the frame step with the "internal2" timer.
uint8_t magdash = 0;
// The magnifier's button is down.
bool magpressed = false;

uint16_t magnification()
{
    // The result is used as a divisor, so a zero setting counts as 1.
    return KXmagnification == 0 ? 1 : KXmagnification;
}

KXStack *magnifystack(KXImage *image)
{
    KXStack *stack = image->getstack();
    return stack != nullptr ? stack->findstackname(KXString("Magnify")) : nullptr;
}

// Moves each edge outwards by the given amount: 20 by 20 at (10, 10) grown by 8 becomes 36 by 36
// at (2, 2).
KXRectangle grown(const KXRectangle &r, int16_t by)
{
    return KXRectangle{int16_t(r.x - by), int16_t(r.y - by), uint16_t(r.width + 2 * by),
                       uint16_t(r.height + 2 * by)};
}

// The card's pixels under a window rectangle, 0xAARRGGBB (premultiplied), row by row; empty when
// the card cannot be drawn.
std::vector<uint32_t> cardpixels(KXCard *card, const KXRectangle &r)
{
    std::vector<uint32_t> out;
    if (card == nullptr || r.width == 0 || r.height == 0)
        return out;
    KXContext *context = KXscreen->creatememorycontext(r.width, r.height, true, true);
    if (context == nullptr)
        return out;
    // With this origin the window point (r.x, r.y) lands on the bitmap's first pixel, so the card
    // can draw in its usual coordinates.
    context->setorigin(r.x, r.y);
    context->setclip(r);
    card->draw(context, r, false);
    KXBitmap *b = context->lock();
    if (b != nullptr && b->data != nullptr && b->width >= r.width && b->height >= r.height) {
        out.resize(size_t(r.width) * r.height);
        for (uint32_t y = 0; y < r.height; y++) {
            // Rows are found through bytes_per_line, which may be larger than the width's own
            // bytes; the output is packed without gaps.
            const uint32_t *row = reinterpret_cast<const uint32_t *>(b->data + size_t(b->bytes_per_line) * y);
            std::copy(row, row + r.width, out.begin() + std::ptrdiff_t(size_t(y) * r.width));
        }
    }
    // A locked bitmap that failed the size test still has to be unlocked before the context is
    // freed.
    if (b != nullptr)
        context->unlock(b);
    KXscreen->freecontext(context);
    return out;
}

KXColor colourof(uint32_t v)
{
    KXColor c{};
    // Multiplying by 257 spreads 8 bits over the full 16: 255 becomes 65535 and 128 becomes 32896.
    // The alpha byte is dropped.
    c.red = uint16_t(((v >> 16) & 255) * 257);
    c.green = uint16_t(((v >> 8) & 255) * 257);
    c.blue = uint16_t((v & 255) * 257);
    c.pixel = v & 0xFFFFFF;
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The image side.

void KXImage::startmag(int16_t x, int16_t y)
{
    KXStack *palette = magnifystack(this);
    if (palette == nullptr)
        return;
    // The previous image gives up its frame first. The palette stays open, since it is about to
    // serve this image.
    if (KXmagimage != nullptr)
        KXmagimage->endmag(false);
    KXmagimage = this;
    state |= IS_MAGNIFY;
    const uint16_t m = magnification();
    // Sizes are passed as decimal text. The limits are the whole image enlarged, the first size at
    // most 32 by 32 image pixels: at 8 times, a 100 by 20 image gives limits of 800 by 160 and a
    // size of 256 by 160.
    auto set = [&](Properties which, uint32_t value) {
        char text[16];
        snprintf(text, sizeof text, "%u", value);
        palette->setsprop(which, KXString(text));
    };
    set(P_MAXWIDTH, uint32_t(rect.width) * m);
    set(P_MAXHEIGHT, uint32_t(rect.height) * m);
    set(P_WIDTH, uint32_t(std::min<uint16_t>(rect.width, 32)) * m);
    set(P_HEIGHT, uint32_t(std::min<uint16_t>(rect.height, 32)) * m);
    // The part the palette shows, centred on the point and kept inside the visible part of the
    // image (the control on its card).
    const uint16_t w = uint16_t(palette->getrect().width / m), h = uint16_t(palette->getrect().height / m);
    magrect = KXRectangle{int16_t(x - w / 2), int16_t(y - h / 2), w, h};
    const KXRectangle visible = magvisible();
    magrect = KXU_bound_rect(magrect, visible.x, visible.y, visible.width, visible.height);
    KXStack *stack = getstack();
    palette->openrect(stack != nullptr ? stack->getrect() : rect, WM_PALETTE, nullptr, WP_DEFAULT, OP_NONE);
    KXscreen_addtimer(this, KXM_internal2, KXmovespeed);
    if (opened != 0)
        redrawme(rect, true);
}

// The part of the image inside its stack's area, relative to the image. An image 100 wide at x -10
// in a stack 60 wide gives x 10 and width 60.
KXRectangle KXImage::magvisible()
{
    KXRectangle visible = rect;
    if (KXStack *stack = getstack())
        visible =
            KXU_intersect_rect(rect, KXRectangle{0, 0, stack->getrect().width, stack->getrect().height});
    return KXRectangle{int16_t(visible.x - rect.x), int16_t(visible.y - rect.y), visible.width,
                       visible.height};
}

// Starts a drag when the press falls on the band of 8 pixels around magrect. A press inside
// magrect is refused, so it remains available to the caller.
bool KXImage::magframepress(int16_t x, int16_t y)
{
    if (!(state & IS_MAGNIFY))
        return false;
    const int32_t ix = x - rect.x, iy = y - rect.y;
    auto in = [ix, iy](const KXRectangle &r) {
        return ix >= r.x && iy >= r.y && ix < r.x + r.width && iy < r.y + r.height;
    };
    const KXRectangle outer = grown(magrect, 8);
    if (!in(outer) || in(magrect))
        return false;
    // The frame shows again as the drag begins: its area, widened to whole groups of eight
    // columns so that its old right edge is covered too.
    const int32_t left = rect.x + outer.x, l8 = left >= 0 ? left / 8 * 8 : -((-left + 7) / 8 * 8);
    // Rounded up from the aligned left edge: left 13 and width 48 give l8 8 and width 56, reaching
    // 64, past the old edge at 61.
    const int32_t width = (left + outer.width - l8 + 7) / 8 * 8;
    KXControl::redrawme(KXRectangle{int16_t(l8), int16_t(rect.y + outer.y), uint16_t(width), outer.height},
                        false);
    state |= IS_MAG_DRAGGING;
    startx = x;
    starty = y;
    return true;
}

void KXImage::magframemove(int16_t x, int16_t y)
{
    // Taken before magrect changes, so that the frame's old place is repainted together with the
    // new one.
    const KXRectangle before = grown(magrect, 8);
    // The frame follows the mouse, kept on the visible part of the image; the mouse keeps its
    // grip where the frame stopped.
    const KXRectangle moved{int16_t(magrect.x + x - startx), int16_t(magrect.y + y - starty), magrect.width,
                            magrect.height};
    const KXRectangle visible = magvisible();
    const KXRectangle bounded = KXU_bound_rect(moved, visible.x, visible.y, visible.width, visible.height);
    // Adds back what bounding took away. With magrect.x 0, startx 10 and a move to x 4, moved.x is
    // -6, bounded.x is 0 and startx stays 10, so the frame does not move until the mouse is past
    // 10 again.
    startx = int16_t(x + bounded.x - moved.x);
    starty = int16_t(y + bounded.y - moved.y);
    magrect = bounded;
    const KXRectangle changed = KXU_union_rect(before, grown(magrect, 8));
    // The view shows the new part whole: the changed area covers it.
    redrawme(
        KXRectangle{int16_t(changed.x + rect.x), int16_t(changed.y + rect.y), changed.width, changed.height},
        true);
}

void KXImage::endmag(bool closewindow)
{
    // The flags go before the redraw, so that the image is no longer marked as magnified when it
    // is painted.
    state &= ~uint32_t(IS_MAGNIFY | IS_MAG_DRAGGING);
    if (opened != 0)
        redrawme(rect, true);
    // Cleared before the palette closes: KXMagnify::close calls endmag on a non-null KXmagimage
    // and would otherwise come back here.
    if (KXmagimage == this)
        KXmagimage = nullptr;
    if (closewindow)
        if (KXStack *palette = magnifystack(this))
            palette->close();
}

// endmag does not cancel the timer; a tick that arrives afterwards returns at the flag test
// without rearming, which ends the chain.
void KXImage::magtimer()
{
    if (!(state & IS_MAGNIFY))
        return;
    switch (KXcurtool) {
    case T_BROWSE:
    case T_BRUSH:
    case T_BUCKET:
    case T_CURVE:
    case T_DROPPER:
    case T_ERASER:
    case T_IMAGE:
    case T_LASSO:
    case T_LINE:
    case T_OVAL:
    case T_PENCIL:
    case T_POINTER:
    case T_POLYGON:
    case T_RECTANGLE:
    case T_REGULAR_POLYGON:
    case T_ROUND_RECT:
    case T_SELECT:
    case T_SPRAY:
    case T_TEXT:
        break;
    default:
        // With a tool outside the list, magnifying ends and the palette closes with it.
        endmag(true);
        return;
    }
    // The stripe pattern repeats every 4 steps, so wrapping at 8 causes no jump.
    magdash = uint8_t((magdash + 1) % 8);
    // Only the frame changed: the view is not drawn again.
    KXControl::redrawme(grown(KXRectangle{int16_t(magrect.x + rect.x), int16_t(magrect.y + rect.y),
                                          magrect.width, magrect.height},
                              8),
                        true);
    KXscreen_addtimer(this, KXM_internal2, KXmovespeed);
}

// Draws eight nested outlines around the part, leaving its own pixels uncovered. Bit 1 of magdash
// + i gives bands two outlines thick: at magdash 0, outlines 0 and 1 are white, 2 and 3 black.
// Each step of magdash moves the bands one outline outwards.
void KXImage::drawmagrect(KXContext *context)
{
    const KXRectangle r{int16_t(magrect.x + rect.x), int16_t(magrect.y + rect.y), magrect.width,
                        magrect.height};
    context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    context->setlineatts(0, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
    // Rectangle i is grown by 8 - i: 7 is the innermost, 0 the outermost.
    for (int i = 7; i >= 0; i--) {
        context->setforeground(((magdash + i) & 2) != 0 ? context->getblack() : context->getwhite());
        context->drawrect(grown(r, int16_t(8 - i)));
    }
}

void KXImage::magredrawrect(KXContext *context, const KXRectangle &view)
{
    if (KXmagnifier == nullptr) {
        endmag(false);
        return;
    }
    const uint16_t m = magnification();
    // The card under the magnified part, so that the view shows all that is drawn there.
    const KXRectangle part{int16_t(magrect.x + rect.x), int16_t(magrect.y + rect.y), magrect.width,
                           magrect.height};
    const std::vector<uint32_t> pixels = cardpixels(getcard(), part);
    if (pixels.empty())
        return;
    // Each pixel of the rows the rectangle touches becomes an m x m square.
    const int32_t bottom = int32_t(view.y) + view.height;
    // For view.y 20, height 10 and m 8, rows 2 and 3 are drawn: row 2 starts at 16 and row 4 would
    // start at 32, past the bottom at 30.
    for (int32_t row = std::max(0, int32_t(view.y) / m); row < magrect.height && row * m < bottom; row++)
        for (int32_t col = 0; col < magrect.width; col++) {
            context->setforeground(colourof(pixels[size_t(row) * magrect.width + size_t(col)]));
            context->fillrect(KXRectangle{int16_t(col * m), int16_t(row * m), m, m});
        }
}

// Carries a changed window rectangle over to the view: it is made relative to magrect, clipped to
// it and then scaled up. A change wholly outside the part costs no redraw.
void KXImage::magredrawdest(const KXRectangle &r)
{
    if (KXmagnifier == nullptr || KXmagimage != this)
        return;
    KXRectangle rel{int16_t(r.x - rect.x - magrect.x), int16_t(r.y - rect.y - magrect.y), r.width, r.height};
    rel = KXU_intersect_rect(rel, KXRectangle{0, 0, magrect.width, magrect.height});
    if (rel.width == 0 || rel.height == 0)
        return;
    KXmagnifier->redrawme(KXU_scale_rect(rel, int16_t(magnification())), true);
}

// Maps a view point to the image pixel under it, in window coordinates: view x 50 at 8 times, with
// magrect.x 24 and rect.x 100, gives 6 + 24 + 100 = 130. A stroke or selection drag in progress
// continues there.
bool KXImage::magmfocus(int16_t x, int16_t y)
{
    const uint16_t m = magnification();
    mx = int16_t(x / m + magrect.x + rect.x);
    my = int16_t(y / m + magrect.y + rect.y);
    if (state & (IS_PAINTING | IS_SEL_DRAGGING))
        continuedraw(mx, my);
    return true;
}

bool KXImage::magmdown(uint16_t which)
{
    // While one button is held, a press of another is ignored.
    if (magpressed)
        return false;
    const Tool tool = gettool();
    // Tested before the modifier below, because the dropper uses the same modifier bit as an
    // argument instead of ending the magnifying.
    if (tool == T_DROPPER) {
        // The colour of the view's pixel under the mouse: the card's there.
        const std::vector<uint32_t> pixel = cardpixels(getcard(), KXRectangle{mx, my, 1, 1});
        if (!pixel.empty()) {
            KXO_setpaintcolor((KXmodifierstate & 2) != 0, colourof(pixel[0]));
            if (KXCard *card = getcard())
                card->message(KXM_color_changed);
        }
        return true;
    }
    if ((KXmodifierstate & 2) != 0) {
        endmag(true);
        return false;
    }
    // Set even for button 2, which draws nothing, so other presses stay blocked until magmup.
    magpressed = true;
    if (which == 2)
        return false;
    if (paintingpolygon()) {
        polygonpress(which, true);
        return true;
    }
    startdraw(tool, mx, my, which == 3 && tool != T_SELECT);
    return true;
}

bool KXImage::magmup(uint16_t)
{
    magpressed = false;
    if (!(state & (IS_PAINTING | IS_SEL_DRAGGING)))
        return false;
    // A polygon goes on across releases; magdoubleup is what ends it.
    if (!paintingpolygon())
        enddraw(mx, my);
    return true;
}

bool KXImage::magdoubledown(uint16_t which)
{
    return polygondouble(which);
}

bool KXImage::magdoubleup(uint16_t which)
{
    if (!magdoubledown(which))
        return false;
    enddraw(mx, my);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The magnifier control.

KXMagnify::~KXMagnify()
{
    // Another magnifier may have registered itself since, and its pointer must survive.
    if (KXmagnifier == this)
        KXmagnifier = nullptr;
}

void KXMagnify::open()
{
    KXControl::open();
    KXmagnifier = this;
    cursorset = 0;
}

void KXMagnify::close()
{
    KXControl::close();
    // Passes false because the palette is already closing. endmag also clears KXmagimage, so later
    // mouse events find no image.
    if (KXmagimage != nullptr)
        KXmagimage->endmag(false);
    if (KXmagnifier == this)
        KXmagnifier = nullptr;
}

bool KXMagnify::mfocus(int16_t x, int16_t y)
{
    if (KXmagimage == nullptr)
        return false;
    // The image stack's cursor is taken once per visit; munfocus resets the flag so that the next
    // visit takes it afresh.
    if (cursorset == 0) {
        KXStack *own = getstack(), *images = KXmagimage->getstack();
        if (own != nullptr && images != nullptr)
            own->setcursor(images->getcursor(), true);
        cursorset = 1;
    }
    return KXmagimage->magmfocus(x, y);
}

void KXMagnify::munfocus()
{
    cursorset = 0;
}

bool KXMagnify::mdown(uint16_t which)
{
    return KXmagimage != nullptr && KXmagimage->magmdown(which);
}

bool KXMagnify::mup(uint16_t which)
{
    return KXmagimage != nullptr && KXmagimage->magmup(which);
}

bool KXMagnify::doubledown(uint16_t which)
{
    return KXmagimage != nullptr && KXmagimage->magdoubledown(which);
}

bool KXMagnify::doubleup(uint16_t which)
{
    return KXmagimage != nullptr && KXmagimage->magdoubleup(which);
}

void KXMagnify::draw(KXContext *context, const KXRectangle &dirty, bool)
{
    if (KXmagimage != nullptr)
        KXmagimage->magredrawrect(context, dirty);
}

IO_stat KXMagnify::save(IO_header *stream, uint32_t partid, bool extended)
{
    return KXR_savewithsets(this, OT_MAGNIFY, stream, partid, extended);
}

IO_stat KXMagnify::load(IO_header *stream, const char *version)
{
    return KXR_loadwithsets(this, stream, version);
}
