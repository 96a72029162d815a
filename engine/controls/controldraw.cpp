// Colours by value and the arrows of scrollbars and menu buttons.
#include "controldraw.h"

#include "globalsettings.h"
#include "startup.h"
#include "theme.h"

void KXC_solid(KXContext *context, const KXColor &colour)
{
    // Works on a copy, so the caller's pixel stays as it was. The pixel packs the high byte of
    // each component as red, green, blue: 0xFFFF, 0x8000 and 0 give 0xFF8000.
    KXColor c = colour;
    c.pixel = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    context->setforeground(c);
    context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
}

void KXC_shadowfill(KXControl *control, KXContext *context)
{
    // Only the Macintosh look without a theme needs the search. It climbs from the control through
    // its owners and stops at the first with a shadow colour or pattern; index is filled in but
    // not used, since only the fact that one exists matters.
    if (KXlook == LF_MAC && KXcurtheme == nullptr) {
        uint16_t index;
        bool set = false;
        for (const KXObject *o = control; o != nullptr && o->gettype() != CT_UNDEFINED && !set;
             o = o->getparent())
            set = o->getcindex(DI_SHADOW, index) || o->getpindex(DI_SHADOW, index);
        if (!set) {
            KXC_maccolor(context, 6);
            return;
        }
    }
    control->setforeground(context, DI_SHADOW, false, false);
}

void KXC_maccolor(KXContext *context, int index)
{
    // An index out of range takes the nearest entry: -1 gives 0 and 9 gives 6.
    KXC_solid(context, KXObject::maccolors[index < 0 ? 0 : index > 6 ? 6 : index]);
}

namespace
{

bool maclook()
{
    // A theme of the Macintosh family counts as well, even when KXlook itself is another look.
    return KXlook == LF_MAC || (KXcurtheme != nullptr && KXcurtheme->getthemefamilyid() == LF_MAC);
}

// The three corners of a triangle in a square, tip first for up and left.
void triangle(KXPoint p[3], int x, int y, int size, Arrow_direction dir)
{
    // In each direction p[0] is the tip. For AD_UP at (0, 0) with size 10 the corners are (5, 1),
    // (9, 8) and (1, 8). Any direction not named takes the arrow pointing right.
    switch (dir) {
    case AD_UP:
        p[0] = {int16_t(x + size / 2), int16_t(y + 1)};
        p[1] = {int16_t(x + size - 1), int16_t(y + size - 2)};
        p[2] = {int16_t(x + 1), int16_t(y + size - 2)};
        break;
    case AD_DOWN:
        p[0] = {int16_t(x + size / 2), int16_t(y + size - 1)};
        p[1] = {int16_t(x + 1), int16_t(y + 1)};
        p[2] = {int16_t(x + size - 1), int16_t(y + 1)};
        break;
    case AD_LEFT:
        p[0] = {int16_t(x), int16_t(y + size / 2)};
        p[1] = {int16_t(x + size - 2), int16_t(y + size - 1)};
        p[2] = {int16_t(x + size - 2), int16_t(y + 1)};
        break;
    default:
        p[0] = {int16_t(x + size - 1), int16_t(y + size / 2)};
        p[1] = {int16_t(x + 1), int16_t(y + 1)};
        p[2] = {int16_t(x + 1), int16_t(y + size - 1)};
        break;
    }
}

} // namespace

void KXC_drawarrow(KXControl *control, KXContext *context, int16_t x, int16_t y, uint16_t size,
                   Arrow_direction dir, bool withbox, bool pressed)
{
    // A pressed arrow in the Windows 95 look sits one pixel further right and down than an
    // unpressed one; in the other looks the position does not change.
    int shift = pressed && KXlook == LF_WIN95 ? 0 : -1;
    if (KXT_supports(1))
        return;
    bool mac = maclook();
    bool opaque = control->getflag(F_OPAQUE);
    // A scrollbar owned by a field fills its arrow box with the field's colour instead of its own.
    bool fieldbar = control->gettype() == CT_SCROLLBAR && control->getparent() != nullptr &&
                    control->getparent()->gettype() == CT_FIELD;
    if (KXlook == LF_MOTIF) {
        KXPoint p[3];
        triangle(p, x, y, size, dir);
        control->setforeground(context, 1, false, false);
        context->fillpolygon(p, 3);
        bool threed = control->getflag(F_3D);
        // Two passes give a bevel two pixels thick. In each, edge runs from the tip through p[1]
        // to p[2], and light is the remaining side from the tip to p[2]. Colours 4 and 5 change
        // places between up or left and down or right, because the corners run round the triangle
        // the same way but the lit sides differ; without F_3D both are colour 3.
        for (int pass = 0; pass < 2; pass++) {
            KXPoint edge[3] = {p[0], p[1], p[2]};
            KXPoint light[2] = {p[0], p[2]};
            bool upleft = dir == AD_UP || dir == AD_LEFT;
            control->setforeground(context, upleft ? (threed ? 5 : 3) : (threed ? 4 : 3), pressed, false);
            context->drawlines(edge, 3, false);
            control->setforeground(context, upleft ? (threed ? 4 : 3) : (threed ? 5 : 3), pressed, false);
            context->drawlines(light, 2, false);
            // The three points move one pixel inwards.
            for (KXPoint &q : p) {
                int cx = x + size / 2, cy = y + size / 2;
                // Each comparison counts as 0 or 1, so a coordinate moves one pixel towards the
                // centre and stays put once there. With x = 0 and size 10 the centre is 5: 9
                // becomes 8, 1 becomes 2 and 5 remains.
                q.x = int16_t(q.x + (q.x < cx) - (q.x > cx));
                q.y = int16_t(q.y + (q.y < cy) - (q.y > cy));
            }
        }
    }
    KXRectangle square = {x, y, size, size};
    if (withbox) {
        if (opaque && pressed && mac)
            control->setforeground(context, 2, false, false);
        else if (fieldbar)
            control->getparent()->setforeground(context, 1, false, false);
        else
            control->setforeground(context, 1, false, false);
        context->fillrect(square);
    }
    // The arrow proper.
    int s = mac ? size + 2 : size;
    // u is the length of the arrow's base and l its depth, half of that; base and tip centre them
    // in the square. For size 16 outside the Macintosh look, u = 6, l = 3, base = 4 and tip = 5,
    // so a down arrow has corners (4, 5), (10, 5) and (7, 8). The minimum of 1 keeps a very small
    // square from giving a base of zero or less.
    int u = mac ? s / 2 - 1 : s / 2 - 2;
    if (u < 1)
        u = 1;
    int l = u / 2;
    int base = (s - u) / 2 + shift;
    int tip = (s - l) / 2 + shift;
    KXPoint p[5];
    switch (dir) {
    case AD_UP:
        p[0] = {int16_t(x + base), int16_t(y + tip + l)};
        p[1] = {int16_t(x + base + u), int16_t(y + tip + l)};
        p[2] = {int16_t(x + base + u / 2), int16_t(y + tip)};
        break;
    case AD_DOWN:
        p[0] = {int16_t(x + base), int16_t(y + tip)};
        p[1] = {int16_t(x + base + u), int16_t(y + tip)};
        p[2] = {int16_t(x + base + u / 2), int16_t(y + tip + l)};
        break;
    case AD_LEFT:
        p[0] = {int16_t(x + tip + l), int16_t(y + base)};
        p[1] = {int16_t(x + tip + l), int16_t(y + base + u)};
        p[2] = {int16_t(x + tip), int16_t(y + base + u / 2)};
        break;
    default:
        p[0] = {int16_t(x + tip), int16_t(y + base)};
        p[1] = {int16_t(x + tip), int16_t(y + base + u)};
        p[2] = {int16_t(x + tip + l), int16_t(y + base + u / 2)};
        break;
    }
    p[3] = p[2];
    // With an odd base the middle falls between two pixels, so the tip is made two pixels wide to
    // stay symmetric: for u = 5, p[3] keeps offset 2 and p[2] moves to 3. With an even base the
    // two points coincide.
    if (u & 1) {
        if (dir == AD_UP || dir == AD_DOWN)
            p[2].x = int16_t(p[2].x + 1);
        else
            p[2].y = int16_t(p[2].y + 1);
    }
    // Repeating the first point closes the outline that drawlines traces.
    p[4] = p[0];
    if (!opaque)
        control->setforeground(context, 0, false, false);
    else if (pressed && !withbox && mac)
        control->setforeground(context, 1, false, true);
    else if (control->getflag(F_DISABLED) && KXlook != LF_MOTIF)
        KXC_solid(context, context->getgray());
    else
        KXC_solid(context, context->getblack());
    // Motif has its bevelled triangle from above and skips this one. The outline is drawn over the
    // fill in the same colour, so that the edge pixels are covered too.
    if (KXlook != LF_MOTIF) {
        context->fillpolygon(p, 5);
        context->drawlines(p, 5, false);
    }
    if (withbox) {
        // The frame comes last so that neither the box fill nor the arrow covers it. Outside the
        // Macintosh look a pressed box gets a plain one-pixel border in place of the 3D one; in
        // that look the frame stays 3D and only its style changes.
        if (!mac) {
            if (pressed)
                control->drawborder(context, square, 1);
            else
                control->draw3d(context, square, 1, 2);
        } else {
            control->draw3d(context, square, pressed ? 2 : 0, 1);
        }
    }
}
