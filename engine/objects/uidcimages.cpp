// What the screen device shows of images and of itself: the cursors (built-in, and made from
// images), the windows' icons, the snapshots of the screen's pixels and the backdrop behind the
// stacks' windows. The images' pixels come through the kinds' hooks.
#include "uidc.h"

#include "devicehooks.h"
#include "dispatch.h"
#include "globalsettings.h"
#include "kindhooks.h"
#include "processes.h"
#include "stack.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The shape of each built-in cursor by number: 0 none; 5, 6 (busy), 14 (watch) and the busy
// cursor's frames 16 to 23 the watch (there is no spinning cursor of a native theme to show); 7
// (cross) and 13 (plus) the cross; 9 the text cursor; the others and 29 the arrow.
KXCursorShape cursorshape(int n)
{
    if (n >= 16 && n <= 23)
        return KXCS_WATCH;
    switch (n) {
    case 0:
        return KXCS_NONE;
    case 5:
    case 6:
    case 14:
        return KXCS_WATCH;
    case 7:
    case 13:
        return KXCS_CROSS;
    case 9:
        return KXCS_IBEAM;
    default:
        return KXCS_ARROW;
    }
}

} // namespace

void KXUIDC::resetcursors()
{
    if (!display)
        return;
    if (cursors.empty())
        for (int i = 0; i < KX_NCURSORS; i++)
            cursors.push_back(new KXCursor{cursorshape(i), KXCS_ARROW});
    for (int i = 0; i < KX_NCURSORS; i++) {
        // A slot that shows a cursor made from a brush image takes its built-in one again.
        if (KXcursors[i] != nullptr && KXcursors[i] != cursors[size_t(i)])
            freecursor(KXcursors[i]);
        KXCursor *c = cursors[size_t(i)];
        if (c->made != KXCS_ARROW)
            backend->freecursor(c->made);
        c->made = KXCS_ARROW;
        // Cursors 1 to 28 are the stacks' images with those ids where there are such: 16 by 16
        // pixels, the hot spot scaled with them.
        KXImage *found = i >= 1 && i <= 28 && opened ? KXkindhooks.cursorimage(uint32_t(i)) : nullptr;
        if (found != nullptr)
            c->made = makecursor(found);
        KXcursors[i] = c;
    }
}

KXCursorShape KXUIDC::makecursor(KXImage *image)
{
    // 16 by 16 pixels, the hot spot scaled with them.
    uint16_t width = 16, height = 16;
    std::vector<uint32_t> argb;
    KXPoint hot = {0, 0};
    if (!KXkindhooks.cursorpixels(image, argb, width, height, hot))
        return KXCS_ARROW;
    return backend->makecursor(argb, width, height, hot);
}

KXCursor *KXUIDC::imagecursor(KXImage *image)
{
    if (!opened || image == nullptr)
        return nullptr;
    KXCursor *c = new KXCursor{KXCS_ARROW, makecursor(image)};
    imagecursors.push_back(c);
    return c;
}

bool KXUIDC::selectarea(KXRectangle &area, KXWindowId &window)
{
    // The user presses, drags and releases; the pointer is the engine's, with the cross, until
    // then. A key, or a window system with nothing more to give, ends it with no area.
    window = 0;
    backend->grabpointer(0);
    for (auto &b : buffers)
        if (b.second.mode != WM_CLOSED)
            backend->setcursor(b.first, KXCS_CROSS);
    bool pressed = false, chosen = false;
    KXPoint from = {0, 0}, to = {0, 0};
    KXPlatformEvent e;
    for (;;) {
        if (!backend->nextevent(e)) {
            if (backend->eventfd() < 0)
                break;
            KXS_poll(KXmaxwait, backend->eventfd());
            continue;
        }
        if (e.what == KXEV_GONE) {
            pendingevents.push_back(e);
            break;
        }
        if (e.what == KXEV_KEY_DOWN || e.what == KXEV_AUTO_KEY || e.what == KXEV_KEY_UP)
            break;
        if (e.what == KXEV_MOUSE_DOWN && !pressed) {
            pressed = true;
            from = to = e.where;
        } else if (e.what == KXEV_OS && e.message == 0xFA000000u) {
            to = e.where;
        } else if (e.what == KXEV_MOUSE_UP && pressed) {
            to = e.where;
            chosen = true;
            break;
        } else if (e.what != KXEV_MOUSE_UP) {
            // The window system's notices are served once the selection is over.
            pendingevents.push_back(e);
        }
    }
    backend->ungrabpointer();
    for (auto &b : buffers)
        if (b.second.mode != WM_CLOSED)
            backend->setcursor(b.first, KXCS_ARROW);
    if (!chosen)
        return false;
    int16_t left = std::min(from.x, to.x), top = std::min(from.y, to.y);
    int w = std::abs(to.x - from.x), h = std::abs(to.y - from.y);
    if (w >= 4 && h >= 4) {
        area = {left, top, uint16_t(w), uint16_t(h)};
        return true;
    }
    // A click: the whole of the window under it, else the whole screen.
    std::vector<KXWindowId> order;
    backend->stacking(order);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        KXRectangle r;
        if (buffers.count(*it) != 0 && backend->getgeometry(*it, r) && KXU_point_in_rect(r, from.x, from.y)) {
            window = *it;
            area = {0, 0, r.width, r.height};
            return true;
        }
    }
    area = {0, 0, facts.width, facts.height};
    return true;
}

KXImage *KXUIDC::snapshot(const KXRectangle &rect, uint32_t window, const char *, KXImage *image)
{
    if (!opened || image == nullptr)
        return nullptr;
    // What was drawn and not yet presented reaches the screen first.
    for (auto &b : buffers)
        if (b.second.mode != WM_CLOSED)
            flush(windowptr(b.first));
    KXRectangle area = rect;
    KXWindowId source = window;
    if (source == 0 && (rect.width == 0 || rect.height == 0) && !selectarea(area, source))
        return nullptr;
    std::vector<uint32_t> pixels;
    if (source != 0) {
        // One of the engine's open windows: its back buffer, in window coordinates.
        auto it = buffers.find(source);
        if (it == buffers.end() || it->second.mode == WM_CLOSED)
            return nullptr;
        const BackBuffer &b = it->second;
        area = KXU_intersect_rect(area, {0, 0, b.width, b.height});
        if (area.width == 0 || area.height == 0 || b.pixels.size() != size_t(b.width) * b.height)
            return nullptr;
        pixels.resize(size_t(area.width) * area.height);
        for (uint16_t y = 0; y < area.height; y++)
            for (uint16_t x = 0; x < area.width; x++)
                pixels[size_t(y) * area.width + x] =
                    b.pixels[size_t(area.y + y) * b.width + size_t(area.x + x)] & 0xFFFFFFu;
    } else {
        area = KXU_intersect_rect(area, {0, 0, facts.width, facts.height});
        if (area.width == 0 || area.height == 0 || !backend->grabscreen(area, pixels) ||
            pixels.size() != size_t(area.width) * area.height)
            return nullptr;
        for (uint32_t &v : pixels)
            v &= 0xFFFFFFu;
    }
    KXkindhooks.storescreen(image, area, pixels);
    return image;
}

bool KXUIDC::initialisebackdrop()
{
    if (backdropwindow != 0)
        return true;
    if (!opened)
        return false;
    KXWindowDesc desc;
    desc.rect = {0, 0, facts.width, facts.height};
    desc.wclass = 6;
    desc.borderless = true;
    desc.mode = WM_CLOSED;
    backdropwindow = backend->createwindow(desc);
    return backdropwindow != 0;
}

void KXUIDC::finalisebackdrop()
{
    if (backdropwindow != 0)
        backend->destroywindow(backdropwindow);
    backdropwindow = 0;
    backdroppixels.clear();
}

void KXUIDC::updatebackdrop()
{
    if (backdropwindow == 0)
        return;
    uint16_t width = facts.width, height = facts.height;
    uint32_t colour = 0xFF000000u | (uint32_t(backdropcolour.red >> 8) << 16) |
                      (uint32_t(backdropcolour.green >> 8) << 8) | uint32_t(backdropcolour.blue >> 8);
    backdroppixels.assign(size_t(width) * height, colour);
    Plane pattern;
    if (plane(backdroppattern, pattern) && pattern.width != 0 && pattern.height != 0)
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++)
                backdroppixels[size_t(y) * width + x] =
                    0xFF000000u | pattern.pixels[(y % pattern.height) * pattern.stride + x % pattern.width];
    // The badge: at its own size, its left edge at 32 and its bottom 32 above the screen's.
    uint16_t bw = 0, bh = 0;
    std::vector<uint32_t> badge;
    if (backdropforced && imagepixels(backdropbadge, bw, bh, badge)) {
        int left = 32, top = int(height) - 32 - int(bh);
        for (int y = 0; y < bh; y++)
            for (int x = 0; x < bw; x++) {
                int px = left + x, py = top + y;
                if (px < 0 || py < 0 || px >= width || py >= height)
                    continue;
                uint32_t src = badge[size_t(y) * bw + size_t(x)];
                uint32_t a = src >> 24;
                uint32_t &dst = backdroppixels[size_t(py) * width + size_t(px)];
                uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t sc = (src >> shift) & 0xFF, dc = (dst >> shift) & 0xFF;
                    out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
                }
                dst = out;
            }
    }
    backend->present(backdropwindow, backdroppixels.data(), uint32_t(width) * 4, width, height,
                     {0, 0, width, height});
}

void KXUIDC::restack()
{
    if (backdropwindow == 0 || (!backdropon && !backdropforced && !KXraisewindows))
        return;
    backend->raisewindow(backdropwindow);
    // Documents and dialogs first, palettes over them; each tier back to front.
    for (int tier = 0; tier < 2; tier++) {
        std::vector<KXWindowId> order;
        for (uint16_t n = 1; n <= buffers.size() + 8; n++) {
            KXStack *stack = KXwindoworderhooks.getstack(n);
            if (stack == nullptr || stack->getw() == nullptr || buffers.count(id(stack->getw())) == 0)
                continue;
            bool palette = stack->getmode() == WM_PALETTE;
            if (palette == (tier == 1) &&
                std::find(order.begin(), order.end(), id(stack->getw())) == order.end())
                order.push_back(id(stack->getw()));
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            backend->raisewindow(*it);
    }
}

void KXUIDC::enablebackdrop(bool forced)
{
    bool &reason = forced ? backdropforced : backdropon;
    if (reason)
        return;
    reason = true;
    if (initialisebackdrop()) {
        updatebackdrop();
        backend->showwindow(backdropwindow, true);
        restack();
    } else {
        backdropon = false;
        finalisebackdrop();
    }
}

void KXUIDC::disablebackdrop(bool forced)
{
    bool &reason = forced ? backdropforced : backdropon;
    if (!reason)
        return;
    reason = false;
    if (backdropon || backdropforced)
        updatebackdrop();
    else if (backdropwindow != 0)
        backend->showwindow(backdropwindow, false);
}

void KXUIDC::configurebackdrop(const KXColor &color, drawable *pattern, KXImage *badge)
{
    if (badge == backdropbadge && pattern == backdroppattern && color.red == backdropcolour.red &&
        color.green == backdropcolour.green && color.blue == backdropcolour.blue)
        return;
    backdropcolour = color;
    backdroppattern = pattern;
    backdropbadge = badge;
    alloccolor(backdropcolour, false);
    if (backdropon || backdropforced)
        updatebackdrop();
}

void KXUIDC::enactraisewindows()
{
    if (KXraisewindows)
        initialisebackdrop();
    restack();
}

void KXUIDC::setwindowicon(KXWindowptr window, KXImage *image)
{
    if (!opened || window == nullptr || buffers.count(id(window)) == 0)
        return;
    uint16_t width = 128, height = 128;
    std::vector<uint32_t> argb;
    if (!imagepixels(image, width, height, argb))
        width = height = 0;
    backend->setwindowicon(id(window), argb, width, height);
}

void KXUIDC::seticon(uint32_t iconid)
{
    if (!opened)
        return;
    uint16_t width = 128, height = 128;
    std::vector<uint32_t> argb;
    KXImage *image = iconid != 0 ? KXkindhooks.findimage(KXdispatcher, iconid) : nullptr;
    if (!imagepixels(image, width, height, argb))
        width = height = 0;
    backend->seticon(argb, width, height);
}

bool KXUIDC::imagepixels(KXImage *image, uint16_t &width, uint16_t &height, std::vector<uint32_t> &argb)
{
    return KXkindhooks.argbpixels(image, width, height, argb);
}
