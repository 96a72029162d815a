// KXBlock drawing: a run's text (segment by segment around its tabs), its colours, link
// colours, the selected part, underline, strikeout and boxes.

#include "block.h"

#include "context.h"
#include "field.h"
#include "fontlist.h"
#include "image.h"
#include "paragraph.h"
#include "stack.h"
#include "startup.h"
#include "textatts.h"
#include "uidc.h"

#include <algorithm>

namespace
{

enum {
    SLOT_FORE = 0,
    SLOT_BACK = 1,
    SLOT_HILITE = 2,
    SLOT_BORDER = 3,
};

int16_t c16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

uint16_t u16(int32_t v)
{
    return uint16_t(std::clamp<int32_t>(v, 0, UINT16_MAX));
}

int32_t measure(KXFontStruct *f, const char *s, uint16_t n, bool unicode)
{
    if (n == 0)
        return 0;
    return KXscreen->textwidth(f, s, n, unicode);
}

// The colour of one of the field's slots (its own, its owners', else the default); false
// when the slot holds a pattern.
bool fieldcolor(KXField *field, KXContext *context, uint16_t slot, KXColor &c)
{
    drawable *pattern = nullptr;
    int16_t x = 0, y = 0;
    return field->getforecolor(slot, false, false, c, pattern, x, y, context, field);
}

// The Macintosh look draws selected text in its own colour.
bool maclook()
{
    return KXlook == LF_MAC;
}

} // namespace

void KXBlock::drawstring(KXContext *context, int32_t x, int32_t cx, int32_t y, uint16_t s, uint16_t n,
                         KXFontStruct *f, bool opaque)
{
    if (n == 0 || parent == nullptr)
        return;
    const char *text = parent->gettext();
    bool unicode = getflag(BF_HAS_UNICODE);
    if (!getflag(BF_HAS_TAB)) {
        context->drawtext(c16(x), c16(y), text + s, n, f, opaque, unicode);
        return;
    }
    KXField *field = getfield();
    bool columns = field != nullptr && field->getflag(F_VGRID);
    KXRectangle oldclip = context->getclip();
    uint16_t step = getcharsize();
    uint32_t end = uint32_t(s) + n;
    uint32_t start = s;
    for (uint32_t p = s; p + step <= end; p += step) {
        if (charat(text, uint16_t(p)) != '\t')
            continue;
        uint16_t len = uint16_t(p - start);
        int32_t w = measure(f, text + start, len, unicode);
        int32_t tab = gettabwidth(cx + w, text, uint16_t(p));
        if (columns) {
            // A cell's text is clipped to its column.
            int32_t cw = w + tab - (field != nullptr ? field->getleftmargin() : 0) + 2;
            KXRectangle cell{c16(x), oldclip.y, u16(cw), oldclip.height};
            context->setclip(KXU_intersect_rect(cell, oldclip));
        }
        context->drawtext(c16(x), c16(y), text + start, len, f, opaque, unicode);
        x += w + tab;
        cx += w + tab;
        start = p + step;
    }
    if (columns)
        context->setclip(oldclip);
    if (start < end)
        context->drawtext(c16(x), c16(y), text + start, uint16_t(end - start), f, opaque, unicode);
}

void KXBlock::draw(KXContext *context, int32_t x, int32_t cx, int32_t y, uint16_t si, uint16_t ei,
                   const char *fname, uint16_t fsize, uint16_t fstyle, KXFontStruct *font, uint16_t from,
                   uint16_t to)
{
    KXField *field = getfield();
    if (field == nullptr || parent == nullptr)
        return;
    int16_t sh;
    if (getshift(sh))
        y += sh;
    if (KXImage *image = getimage()) {
        // An image run draws its image centred on the middle of its box, whose bottom is the
        // baseline; nothing else.
        KXRectangle r = image->getrect();
        // Where its frames are drawn again (the run's record is its own while it has an image).
        atts->imagex = int16_t(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
        atts->imagey = int16_t(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX));
        int32_t cx0 = x + r.width / 2;
        int32_t cy0 = y - r.height / 2;
        image->drawme(context, 0, 0, r.width, r.height,
                      int16_t(std::clamp<int32_t>(cx0 - r.width / 2, INT16_MIN, INT16_MAX)),
                      int16_t(std::clamp<int32_t>(cy0 - r.height / 2, INT16_MIN, INT16_MAX)));
        return;
    }
    KXFontStruct *f;
    uint16_t style;
    bool ownfont = getflag(BF_FONT) && atts != nullptr && atts->fontname != nullptr;
    if (ownfont) {
        f = getfont(font);
        style = atts->fontstyle;
        context->setfont(atts->fontname, atts->fontsize, style, f);
    } else {
        // The run's bytes keep their encoding: UTF-16 runs are marked as such.
        f = getfont(font);
        style = fstyle;
    }
    if (f == nullptr)
        return;

    // The colour: a link's from the stack's link attributes, then the run's own.
    bool setcolour = false, underlinelinks = false;
    KXColor colour{};
    if ((style & FA_LINK) != 0) {
        KXStack *stack = field->getstack();
        const KXLinkatts *la = stack != nullptr ? stack->getlinkatts() : &KXlinkatts;
        if (getflag(BF_HILITED))
            colour = la->hilitecolor.color;
        else if (getflag(BF_VISITED))
            colour = la->visitedcolor.color;
        else
            colour = la->color.color;
        underlinelinks = la->underline;
        setcolour = true;
    }
    KXColor own;
    bool owncolour = getcolor(own) && own.pixel != 0xFFFFFFFF;
    if (owncolour) {
        colour = own;
        setcolour = true;
    }
    KXColor back;
    bool opaque = getbackcolor(back) && back.pixel != 0xFFFFFFFF;
    if (opaque)
        context->setbackground(back);
    if (setcolour)
        context->setforeground(colour);

    // Underline and strikeout of a drawn part.
    auto decorate = [&](int32_t left, int32_t w) {
        if (w <= 0)
            return;
        if ((style & FA_UNDERLINE) != 0 || ((style & FA_LINK) != 0 && underlinelinks))
            context->drawline(c16(left), c16(y + 1), c16(left + w - 1), c16(y + 1));
        if ((style & FA_STRIKEOUT) != 0)
            context->drawline(c16(left), c16(y - f->ascent / 2), c16(left + w - 1), c16(y - f->ascent / 2));
    };
    int32_t runwidth = getpartwidth(cx, from, to, f);
    uint16_t end = to;
    if (si == ei || ei <= from || si >= end) {
        drawstring(context, x, cx, y, from, uint16_t(to - from), f, opaque);
        decorate(x, runwidth);
    } else {
        uint16_t ss = std::max(si, from), se = std::min(ei, end);
        int32_t px = x, pcx = cx;
        if (ss > from) {
            int32_t w = getsubwidth(pcx, from, uint16_t(ss - from), f);
            drawstring(context, px, pcx, y, from, uint16_t(ss - from), f, opaque);
            decorate(px, w);
            px += w;
            pcx += w;
        }
        if (!owncolour) {
            // Selected text: the field's background colour, except in the Macintosh look
            // (without autoArm), where it keeps its colour unless that is the hilite colour.
            KXColor fore, hilite, fback;
            bool usebackground = true;
            if (maclook() && !field->getflag(F_FIELD_AUTO_ARM)) {
                usebackground = fieldcolor(field, context, SLOT_HILITE, hilite) &&
                                fieldcolor(field, context, SLOT_FORE, fore) && hilite.pixel == fore.pixel;
            }
            if (usebackground && fieldcolor(field, context, SLOT_BACK, fback))
                context->setforeground(fback);
        }
        int32_t w = getsubwidth(pcx, ss, uint16_t(se - ss), f);
        drawstring(context, px, pcx, y, ss, uint16_t(se - ss), f, opaque);
        decorate(px, w);
        px += w;
        pcx += w;
        if (!owncolour) {
            if (setcolour)
                context->setforeground(colour);
            else
                field->setforeground(context, SLOT_FORE, false, false);
        }
        if (se < end) {
            w = getsubwidth(pcx, se, uint16_t(end - se), f);
            drawstring(context, px, pcx, y, se, uint16_t(end - se), f, opaque);
            decorate(px, w);
        }
    }

    if ((style & FA_BOX) != 0) {
        field->setforeground(context, SLOT_BORDER, false, false);
        context->drawrect({c16(x - 1), c16(y - f->ascent), u16(runwidth + 3), u16(f->ascent + f->descent)});
        if (setcolour)
            context->setforeground(colour);
        else
            field->setforeground(context, SLOT_FORE, false, false);
    }
    if ((style & FA_3D_BOX) != 0) {
        field->draw3d(context,
                      {c16(x - 1), c16(y - f->ascent), u16(runwidth + 2), u16(f->ascent + f->descent)}, 0, 1);
        if (setcolour)
            context->setforeground(colour);
        else
            field->setforeground(context, SLOT_FORE, false, false);
    }

    if (opaque)
        context->setbackground(KXColor{});
    if (ownfont)
        context->setfont(fname, fsize, fstyle, font);
    if (setcolour)
        field->setforeground(context, SLOT_FORE, false, false);
}
