// A stack's drawing: the area waiting to be drawn, the update that draws the current card into
// an offscreen pixmap and copies it into the window, and the frame, arrows and scrolling of a
// menu panel taller than its window.
#include "card.h"
#include "context.h"
#include "control.h"
#include "pixmap.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"

#include <algorithm>
#include <cstring>

namespace
{

// True while an update runs: a drawing handler's redraw does not start another one.
bool updating = false;

// The pixmap the last update drew into, kept for the next update that fits in it: only the
// part an update draws is cleared, instead of a new pixmap being made (and its memory touched
// anew) or the whole of it cleared for every redraw. An update draws and copies only the
// top-left width x height of it (its clip), so a larger one serves a smaller area (a keystroke's
// line after a redraw of the window).
drawable *keptpixmap = nullptr;

drawable *takepixmap(uint16_t width, uint16_t height)
{
    KXSurface *s = KXG_pixmap_surface(keptpixmap);
    if (s != nullptr && s->width >= width && s->height >= height && s->pixels != nullptr && s->depth == 32) {
        char *row = reinterpret_cast<char *>(s->pixels);
        for (uint16_t y = 0; y < height; y++, row += s->stride)
            memset(row, 0, size_t(width) * 4);
        drawable *d = keptpixmap;
        keptpixmap = nullptr;
        return d;
    }
    return KXscreen->createpixmap(width, height, KXscreen->getdepth(), false);
}

void keeppixmap(drawable *pixmap)
{
    if (keptpixmap != nullptr)
        KXscreen->freepixmap(keptpixmap);
    keptpixmap = pixmap;
}

} // namespace

void KXStack::setredraw(const KXRectangle &r)
{
    const KXRectangle visible = {0, int16_t(getscroll()), rect.width, rect.height};
    KXRectangle area = KXU_intersect_rect(r, visible);
    if (needsredraw)
        area = KXU_union_rect(drawrect, area);
    drawrect = area;
    needsredraw = area.width != 0 && area.height != 0;
}

void KXStack::redraw(const KXRectangle &r)
{
    // A closed stack keeps the area too: it is drawn when the stack opens.
    setredraw(r);
    if (opened == 0 || window == nullptr || getstate(CS_ICONIC) || KXlockscreen != 0 ||
        getstate(CS_DRAW_SUSPENDED) || !getflag(F_VISIBLE) || !needsredraw)
        return;
    update(drawrect);
    needsredraw = false;
}

bool KXStack::getredraw(KXRectangle &r)
{
    if (opened == 0 || getstate(CS_ICONIC))
        return false;
    if (getstate(CS_NEED_REDRAW) && curcard != nullptr) {
        r = curcard->getrect();
        return true;
    }
    r = drawrect;
    return needsredraw;
}

void KXStack::update(const KXRectangle &asked)
{
    if (updating || curcard == nullptr || asked.width == 0 || asked.height == 0)
        return;
    // A window keeps only the top of a huge rectangle (its backing store is bounded): what lies
    // below it is not drawn, and no pixmap is made for it.
    KXRectangle r = asked;
    KXSurface kept;
    if (window != nullptr && KXscreen->lockwindow(window, kept)) {
        KXscreen->unlockwindow(window, {0, 0, 0, 0});
        r = KXU_intersect_rect(r, {0, 0, uint16_t(std::min<uint32_t>(kept.width, 65535)),
                                   uint16_t(std::min<uint32_t>(kept.height, 65535))});
        if (r.width == 0 || r.height == 0)
            return;
    }
    updating = true;
    drawable *pixmap = takepixmap(r.width, r.height);
    KXContext *context =
        pixmap != nullptr ? KXscreen->createcontext(pixmap, false, blendlevel < 100) : nullptr;
    if (context != nullptr) {
        KXRectangle area = r;
        context->setorigin(area.x, area.y);
        context->setclip(area);
        context->setfunction(3);
        context->setopacity(255);
        if (rect.height < menuheight || menuy < 0)
            clipmenu(context, area);
        if (area.width != 0 && area.height != 0)
            curcard->draw(context, area, false);
        KXscreen->freecontext(context);
        if (window != nullptr) {
            KXscreen->copyarea(pixmap, window, 0, 0, r.width, r.height, r.x, r.y);
            // What an unlocked screen draws reaches the window at once, so that each step of a
            // handler that moves or changes things shows.
            KXscreen->flush(window);
        }
    }
    if (pixmap != nullptr)
        keeppixmap(pixmap);
    // The stack's blend level is its window's opacity.
    if (window != nullptr && old_blendlevel != blendlevel) {
        old_blendlevel = blendlevel;
        KXscreen->setwindowopacity(window, uint8_t(blendlevel * 255 / 100));
    }
    updating = false;
}

void KXStack::clipmenu(KXContext *context, KXRectangle &r)
{
    const int32_t w = rect.width, h = rect.height;
    const int32_t s = menuy, m = menuheight;
    // No theme is ever loaded, so the native look (theme 6) does not arise: the frame is drawn.
    int32_t stripx = 2, stripw = w - 4;
    if (context != nullptr) {
        draw3d(context, KXRectangle{0, 0, rect.width, rect.height}, 0, borderwidth);
        r = KXU_intersect_rect(r,
                               KXRectangle{2, 2, uint16_t(std::max(w - 2, 0)), uint16_t(std::max(h - 2, 0))});
    }
    const uint16_t sw = uint16_t(std::max(stripw, 0));
    auto triangle = [&](KXPoint a, KXPoint b, KXPoint c) {
        KXPoint p[3] = {a, b, c};
        context->setforeground(context->getblack());
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        context->fillpolygon(p, 3);
    };
    int32_t top = r.y, bottom = int32_t(r.y) + r.height;
    if (s < 0 && top < 16) {
        if (bottom < 16) {
            r.height = 0;
            return;
        }
        r.y = 16;
        r.height = uint16_t(bottom - 16);
        if (context != nullptr) {
            setforeground(context, 1, false, false);
            context->fillrect(KXRectangle{int16_t(stripx), 2, sw, 14});
            triangle({int16_t(w / 2), 4}, {int16_t(w / 2 - 5), 9}, {int16_t(w / 2 + 5), 9});
        }
    }
    top = r.y;
    bottom = int32_t(r.y) + r.height;
    if (h < m + s && bottom > h - 16) {
        if (top > h - 16) {
            r.height = 0;
            return;
        }
        r.height = uint16_t(std::max<int32_t>(h - top - 16, 0));
        if (context != nullptr) {
            setforeground(context, 1, false, false);
            context->fillrect(KXRectangle{int16_t(stripx), int16_t(h - 16), sw, 14});
            triangle({int16_t(w / 2), int16_t(h - 4)}, {int16_t(w / 2 + 5), int16_t(h - 9)},
                     {int16_t(w / 2 - 5), int16_t(h - 9)});
        }
    }
}

void KXStack::scrollmenu(int16_t delta, bool doredraw)
{
    if (controls != nullptr) {
        KXControl *c = controls;
        do {
            KXRectangle nr = c->getrect();
            nr.y = int16_t(nr.y + delta);
            c->setrect(nr);
            c = static_cast<KXControl *>(c->next());
        } while (c != controls);
    }
    menuy = int16_t(menuy + delta);
    if (doredraw && curcard != nullptr)
        redraw(curcard->getrect());
}

void KXStack::scrollintoview()
{
    if (curcard == nullptr)
        return;
    KXControl *focus = curcard->getkfocused();
    if (focus == nullptr)
        return;
    const int32_t h = rect.height, m = menuheight;
    const KXRectangle start = focus->getrect();
    const int32_t bottom = int32_t(start.y) + start.height;
    if (h < m + menuy && bottom > h - 16)
        scrollmenu(int16_t(std::max<int32_t>(h - bottom - 16, h - menuy - m)), true);
    if (menuy < 0 && start.y < 16)
        scrollmenu(int16_t(std::min<int32_t>(16 - start.y, -menuy)), true);
}
