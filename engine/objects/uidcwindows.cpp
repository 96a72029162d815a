// The screen device over its backend: the pointer, the bell, the windows' attributes, the back
// buffers that drawing goes into and presents are made from, cursors and the screen's facts. Over
// the backend without a display (a run without a user interface) every entry point gives the
// answers of a machine without a screen.
#include "uidc.h"

#include "charset.h"
#include "control.h"
#include "devicehooks.h"
#include "eventloop.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "object.h"
#include "osservices.h"
#include "pixmap.h"
#include "processes.h"
#include "scriptcontext.h"
#include "stack.h"

#include <algorithm>
#include <cstring>

void KXUIDC::grabpointer(KXWindowptr window)
{
    grabbed = true;
    backend->grabpointer(id(window));
}

void KXUIDC::ungrabpointer()
{
    grabbed = false;
    backend->ungrabpointer();
}

void KXUIDC::setinputfocus(KXWindowptr window)
{
    if (window != nullptr)
        backend->setfocus(id(window));
}

void KXUIDC::beep()
{
    backend->beep(beeploudness, beeppitch, beepduration);
}

void KXUIDC::getbeep(Properties which, KXExecPoint &ep)
{
    if (!display) {
        ep.clear();
        return;
    }
    switch (which) {
    case P_BEEPLOUDNESS:
        ep.setint(beeploudness);
        break;
    case P_BEEPPITCH:
        ep.setint(beeppitch);
        break;
    case P_BEEPDURATION:
        ep.setint(beepduration);
        break;
    default:
        ep.clear();
        break;
    }
}

void KXUIDC::setbeep(Properties which, int32_t value)
{
    if (!display)
        return;
    // -1 gives pitch and duration back their first values; the loudness is kept within 0 to 100.
    switch (which) {
    case P_BEEPLOUDNESS:
        beeploudness = uint8_t(std::clamp(value, int32_t(0), int32_t(100)));
        break;
    case P_BEEPPITCH:
        beeppitch = value == -1 ? 1440 : uint16_t(std::clamp(value, int32_t(0), int32_t(65535)));
        break;
    case P_BEEPDURATION:
        beepduration = value == -1 ? 500 : uint16_t(std::clamp(value, int32_t(0), int32_t(65535)));
        break;
    default:
        break;
    }
}

void KXUIDC::querymouse(int16_t &x, int16_t &y)
{
    // Without a display the pointer is nowhere: the caller's position stays.
    if (!display)
        return;
    KXPoint where;
    uint16_t held, mods;
    backend->querypointer(where, held, mods);
    x = where.x;
    y = where.y;
}

uint16_t KXUIDC::querymods()
{
    if (lockmods != 0)
        return KXmodifierstate;
    KXPoint where;
    uint16_t held, mods;
    backend->querypointer(where, held, mods);
    return mods;
}

void KXUIDC::setmouse(int16_t x, int16_t y)
{
    backend->warppointer({x, y});
}

bool KXUIDC::getmouse(uint16_t button, bool &abort)
{
    if (!display) {
        abort = false;
        return false;
    }
    // Asked again within the sync rate, the answer first waits that long (events held back
    // meanwhile): a script polling the mouse does not spin.
    double now = KXS_time(), rate = double(KXsyncrate) / 1000.0;
    abort =
        KXeventloop != nullptr && KXeventloop->wait(now - lastmousepoll < rate ? rate : 0.0, false, false);
    lastmousepoll = now;
    if (abort)
        return false;
    KXPoint where;
    uint16_t held, mods;
    backend->querypointer(where, held, mods);
    switch (button) {
    case 0:
        return held != 0;
    case 1:
        return (held & 1) != 0;
    case 2:
        return (held & 2) != 0;
    case 3:
        return (held & 4) != 0 || ((held & 1) != 0 && (mods & 8) != 0);
    default:
        return false;
    }
}

bool KXUIDC::getmouseclick(uint16_t, bool &abort)
{
    if (!display) {
        abort = false;
        return false;
    }
    abort = KXeventloop != nullptr && KXeventloop->wait(0.0, false, true);
    if (abort)
        return false;
    auto down = pendingevents.begin();
    while (down != pendingevents.end() && down->what != KXEV_MOUSE_DOWN)
        ++down;
    if (down == pendingevents.end())
        return false;
    auto up = down + 1;
    while (up != pendingevents.end() && up->what != KXEV_MOUSE_UP)
        ++up;
    if (up == pendingevents.end())
        return false;
    setmods(down->modifiers);
    KXclickstackptr = KXmousestackptr;
    KXclicklocx = KXmousex;
    KXclicklocy = KXmousey;
    setmods(up->modifiers);
    KXbuttonstate = 0;
    pendingevents.erase(up);
    pendingevents.erase(down);
    return true;
}

void KXUIDC::setmods(uint16_t modifiers)
{
    if (lockmods == 0)
        KXmodifierstate = uint8_t(modifiers);
}

void KXUIDC::iconifywindow(KXWindowptr window)
{
    if (window != nullptr)
        backend->iconifywindow(id(window), true);
}

void KXUIDC::uniconifywindow(KXWindowptr window)
{
    if (window != nullptr)
        backend->iconifywindow(id(window), false);
}

void KXUIDC::setname(KXWindowptr window, const char *name)
{
    if (window == nullptr || name == nullptr || buffers.count(id(window)) == 0)
        return;
    // The stack gives its title as UTF-8, as the window system takes it.
    backend->settitle(id(window), name);
}

void KXUIDC::fitbuffer(BackBuffer &b, uint16_t width, uint16_t height)
{
    height = KX_backingheight(width, height);
    if (b.width == width && b.height == height && b.pixels.size() == size_t(width) * height)
        return;
    // What both sizes share is kept; the new part is white until the stack draws it.
    std::vector<uint32_t> pixels(size_t(width) * height, 0xFFFFFFFFu);
    uint16_t w = std::min(width, b.width), h = std::min(height, b.height);
    if (b.pixels.size() == size_t(b.width) * b.height)
        for (uint16_t y = 0; y < h; y++)
            std::copy_n(b.pixels.begin() + ptrdiff_t(size_t(y) * b.width), w,
                        pixels.begin() + ptrdiff_t(size_t(y) * width));
    b.pixels.swap(pixels);
    b.width = width;
    b.height = height;
    b.pending = KXU_intersect_rect(b.pending, {0, 0, width, height});
}

void KXUIDC::setwindowrect(KXWindowptr window, const KXRectangle &rect)
{
    auto it = buffers.find(id(window));
    if (it == buffers.end() || rect.width == 0 || rect.height == 0)
        return;
    backend->setgeometry(id(window), rect);
    fitbuffer(it->second, rect.width, rect.height);
}

void KXUIDC::setwindowlimits(KXWindowptr window, uint16_t minwidth, uint16_t minheight, uint16_t maxwidth,
                             uint16_t maxheight)
{
    if (buffers.count(id(window)) != 0)
        backend->setlimits(id(window), minwidth, minheight, maxwidth, maxheight);
}

void KXUIDC::setwindowopacity(KXWindowptr window, uint8_t alpha)
{
    if (buffers.count(id(window)) != 0)
        backend->setopacity(id(window), alpha);
}

void KXUIDC::setwindowshape(KXWindowptr window, uint16_t width, uint16_t height,
                            const std::vector<uint8_t> &mask)
{
    if (buffers.count(id(window)) != 0 && (mask.empty() || mask.size() >= size_t(width) * height))
        backend->setshape(id(window), width, height, mask);
}

bool KXUIDC::plane(drawable *d, Plane &out)
{
    KXSurface *surface = KXG_pixmap_surface(d);
    if (surface == nullptr || surface->depth != 32 || surface->pixels == nullptr)
        return false;
    out.pixels = surface->pixels;
    out.width = surface->width;
    out.height = surface->height;
    out.stride = surface->stride / 4;
    out.window = 0;
    return true;
}

bool KXUIDC::plane(KXWindowptr window, Plane &out)
{
    auto it = buffers.find(id(window));
    if (window == nullptr || it == buffers.end() || it->second.pixels.empty())
        return false;
    out.pixels = it->second.pixels.data();
    out.width = it->second.width;
    out.height = it->second.height;
    out.stride = it->second.width;
    out.window = it->first;
    return true;
}

void KXUIDC::copyarea(drawable *source, KXWindowptr dest, int16_t sx, int16_t sy, uint16_t width,
                      uint16_t height, int16_t dx, int16_t dy)
{
    Plane from, to;
    if (!plane(source, from) || !plane(dest, to))
        return;
    // The rectangle is cut to both planes.
    int32_t x0 = sx, y0 = sy, w = width, h = height, tx = dx, ty = dy;
    auto cut = [&](int32_t &a, int32_t &b, int32_t &length, int32_t limita, int32_t limitb) {
        if (a < 0) {
            length += a;
            b -= a;
            a = 0;
        }
        if (b < 0) {
            length += b;
            a -= b;
            b = 0;
        }
        length = std::min(length, std::min(limita - a, limitb - b));
    };
    cut(x0, tx, w, int32_t(from.width), int32_t(to.width));
    cut(y0, ty, h, int32_t(from.height), int32_t(to.height));
    if (w <= 0 || h <= 0)
        return;
    // A window shows opaque pixels: four at a time in the compiler's vector type.
    typedef uint32_t Four __attribute__((vector_size(16)));
    const Four opaque = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    for (int32_t row = 0; row < h; row++) {
        const uint32_t *src = from.pixels + size_t(y0 + row) * from.stride + size_t(x0);
        uint32_t *dst = to.pixels + size_t(ty + row) * to.stride + size_t(tx);
        int32_t x = 0;
        for (; x + 4 <= w; x += 4) {
            Four v;
            memcpy(&v, src + x, sizeof v);
            v |= opaque;
            memcpy(dst + x, &v, sizeof v);
        }
        for (; x < w; x++)
            dst[x] = src[x] | 0xFF000000u;
    }
    invalidate(dest, {int16_t(tx), int16_t(ty), uint16_t(w), uint16_t(h)});
}

void KXUIDC::invalidate(KXWindowptr window, const KXRectangle &rect)
{
    auto it = buffers.find(id(window));
    if (it == buffers.end() || rect.width == 0 || rect.height == 0)
        return;
    KXRectangle &p = it->second.pending;
    p = p.width == 0 || p.height == 0 ? rect : KXU_union_rect(p, rect);
}

bool KXUIDC::lockwindow(KXWindowptr window, KXSurface &pixels)
{
    auto it = buffers.find(id(window));
    if (it == buffers.end() || it->second.pixels.empty())
        return false;
    BackBuffer &b = it->second;
    pixels.pixels = b.pixels.data();
    pixels.width = b.width;
    pixels.height = b.height;
    pixels.stride = uint32_t(b.width) * 4;
    pixels.depth = 32;
    pixels.owned = false;
    return true;
}

void KXUIDC::unlockwindow(KXWindowptr window, const KXRectangle &changed)
{
    invalidate(window, changed);
}

void KXUIDC::flush(KXWindowptr window)
{
    if (window == nullptr)
        return;
    // Only what was drawn since the last present goes to the window system: every message
    // flushes its stack's window, so this runs at each one.
    auto it = buffers.find(id(window));
    if (it != buffers.end()) {
        BackBuffer &b = it->second;
        KXRectangle p = KXU_intersect_rect(b.pending, {0, 0, b.width, b.height});
        b.pending = {0, 0, 0, 0};
        if (!b.pixels.empty() && p.width != 0 && p.height != 0)
            backend->present(id(window), b.pixels.data(), uint32_t(b.width) * 4, b.width, b.height, p);
    }
    backend->flush();
}

uint32_t KXUIDC::dtouint4(KXWindowptr window)
{
    // Without a window system every window is the one placeholder.
    if (!display)
        return 1;
    return window != nullptr && buffers.count(id(window)) != 0 ? id(window) : 0;
}

bool KXUIDC::inputpossible()
{
    if (!display)
        return false;
    return !opened || !pendingevents.empty() || backend->moreevents();
}

uint16_t KXUIDC::getwidthmm()
{
    return opened ? facts.widthmm : 1;
}

uint16_t KXUIDC::getheightmm()
{
    return opened ? facts.heightmm : 1;
}

uint16_t KXUIDC::getmaxpoints()
{
    return opened ? 32767 : 1;
}

void KXUIDC::boundrect(KXRectangle &rect, bool titled, Window_mode mode)
{
    // Menus, tooltips and drawers are placed by their own rules (a menu taller than the screen
    // keeps its height and scrolls).
    if (!opened || mode > WM_SHEET)
        return;
    KXRectangle area = KXwbr;
    if (mode >= WM_MODAL) {
        const KXDisplay *d = getnearestdisplay(rect);
        if (d != nullptr)
            area = d->workarea;
    }
    if (area.width == 0 || area.height == 0)
        return;
    int32_t left = area.x, top = area.y, right = left + area.width, bottom = top + area.height;
    // A titled window leaves room above for its title bar (a palette's is lower) and a margin
    // at the right and the bottom.
    int32_t toplimit = top, margin = 0, widthroom = 0, heightroom = 0;
    if (titled && mode <= WM_SHEET) {
        toplimit = top + (mode == WM_PALETTE ? 13 : 22);
        margin = 10;
        widthroom = 20;
        heightroom = 12;
    }
    int32_t x = rect.x, y = rect.y, width = rect.width, height = rect.height;
    if (x < left)
        x = left;
    if (x + width > right - margin) {
        width = std::max(1, std::min(width, right - left - widthroom));
        x = right - width - margin;
    }
    if (y < toplimit)
        y = toplimit;
    if (y + height > bottom - margin) {
        height = std::max(1, std::min(height, bottom - toplimit - heightroom));
        y = bottom - height - margin;
    }
    rect = {int16_t(x), int16_t(y), uint16_t(width), uint16_t(height)};
}

void KXUIDC::setcursor(KXWindowptr window, KXCursor *cursor)
{
    if (cursor == nullptr || buffers.count(id(window)) == 0)
        return;
    // A cursor not of this device's making shows the arrow; one of its slots shows the image
    // made for it, else its built-in shape.
    KXCursorShape shape = KXCS_ARROW;
    for (KXCursor *mine : cursors)
        if (mine == cursor)
            shape = cursor->made != KXCS_ARROW ? cursor->made : cursor->shape;
    for (KXCursor *mine : imagecursors)
        if (mine == cursor)
            shape = cursor->made;
    buffers[id(window)].nocursor = shape == KXCS_NONE;
    backend->setcursor(id(window), shape);
}

void KXUIDC::freecursor(KXCursor *cursor)
{
    // The built-in cursors live as long as the device; one made from an image goes now.
    auto at = std::find(imagecursors.begin(), imagecursors.end(), cursor);
    if (at == imagecursors.end())
        return;
    imagecursors.erase(at);
    if (opened && cursor->made != KXCS_ARROW)
        backend->freecursor(cursor->made);
    delete cursor;
}

bool KXUIDC::hasfeature(KXPlatformFeature feature)
{
    if (!display)
        return false;
    if (feature == PLATFORM_FEATURE_1 || feature == PLATFORM_FEATURE_2)
        return !KXS_findprogram("zenity").empty() || !KXS_findprogram("kdialog").empty();
    if (feature == PLATFORM_FEATURE_TRANSIENT_SELECTION)
        return opened;
    return false;
}

void KXUIDC::clearIME(KXWindowptr window)
{
    if (imeopen && window != nullptr)
        backend->resetinput(id(window));
}

void KXUIDC::waitconfigure(KXWindowptr window)
{
    if (opened && window != nullptr)
        backend->sync();
}

namespace
{

// The charsets whose keyboards have layouts of their own, by the layout's name.
const struct {
    const char *name;
    uint8_t charset;
} layoutnames[] = {
    {"Arabic", LCH_ARABIC}, {"Hebrew", LCH_HEBREW}, {"Turkish", LCH_TURKISH},
    {"Greek", LCH_GREEK},   {"Thai", LCH_THAI},     {"Vietnamese", LCH_VIETNAMESE},
};

// The charset of a layout by its name ("Greek", "Greek (polytonic)"): one of those above, else 0.
uint8_t layoutcharset(const std::string &name)
{
    for (const auto &l : layoutnames) {
        size_t n = strlen(l.name);
        if (name.compare(0, n, l.name) == 0 && (name.size() == n || name[n] == ' '))
            return l.charset;
    }
    return 0;
}

} // namespace

void KXUIDC::activatewindow(KXWindowId w)
{
    auto it = buffers.find(w);
    if (it == buffers.end() || KXwindowclient == nullptr)
        return;
    // A modal window keeps the keyboard from the others.
    auto active = buffers.find(activewindow);
    if (active != buffers.end() && active->first != w && active->second.mode == WM_MODAL &&
        it->second.mode != WM_MODAL)
        return;
    backend->raisewindow(w);
    if (activewindow == w)
        return;
    if (activewindow != 0) {
        KXWindowId was = activewindow;
        activewindow = 0;
        KXwindowclient->wkunfocus(windowptr(was));
    }
    activewindow = w;
    lastactivewindow = w;
    KXwindowclient->wkfocus(windowptr(w));
}

KXWindowId KXUIDC::windowat(const KXPoint &where, KXWindowId first)
{
    // The window just shown is the front one; then the open stacks' windows, front first.
    auto contains = [&](KXWindowId w) {
        auto it = buffers.find(w);
        KXRectangle r;
        return it != buffers.end() && it->second.mode != WM_CLOSED && backend->getgeometry(w, r) &&
               KXU_point_in_rect(r, where.x, where.y);
    };
    if (first != 0 && contains(first))
        return first;
    for (KXStack *s : KXwindoworderhooks.order())
        if (s->getwindow() != nullptr && contains(id(s->getwindow())))
            return id(s->getwindow());
    return 0;
}

void KXUIDC::refocus(KXWindowId first)
{
    if (mousewindow != 0 && KXmousestackptr != nullptr && KXwindowclient != nullptr)
        KXwindowclient->wmunfocus(windowptr(mousewindow));
    mousewindow = 0;
    KXmousestackptr = nullptr;
    KXWindowId w = windowat(pointer, first);
    KXRectangle r = {0, 0, 0, 0};
    if (w != 0)
        backend->getgeometry(w, r);
    mfocus(nullptr, w, pointer, {int16_t(pointer.x - r.x), int16_t(pointer.y - r.y)}, true);
}

void KXUIDC::openwindow(KXWindowptr window, bool override)
{
    if (window == nullptr)
        return;
    KXWindowId w = id(window);
    auto it = buffers.find(w);
    if (it == buffers.end())
        return;
    // The window takes the mode its stack opens in now.
    KXStack *stack = KXwindowclient != nullptr ? KXwindowclient->findstackd(window) : nullptr;
    Window_mode mode = stack != nullptr ? stack->getopenmode() : WM_CLOSED;
    it->second.mode = mode != WM_CLOSED ? mode : WM_TOP_LEVEL;
    bool modal = mode == WM_MODAL || mode == WM_SHEET;
    backend->showwindow(w, true);
    if (!override)
        activatewindow(w);
    else
        backend->raisewindow(w);
    if (!override && !modal)
        backend->setfocus(w);
    KXRectangle r;
    if (backend->getgeometry(w, r))
        paint(w, {0, 0, r.width, r.height}, true);
    if (!override && !buttonheld && !grabbed) {
        refocus(w);
    } else if (modal && buttonheld) {
        // The press that opened the dialog ends here: its release would reach no window.
        KXbuttonstate = 0;
        buttonheld = false;
        setmods(0);
        if (mousewindow != 0 && KXwindowclient != nullptr)
            KXwindowclient->wmup(windowptr(mousewindow), 1);
        refocus(w);
    }
}

void KXUIDC::closewindow(KXWindowptr window)
{
    if (window == nullptr)
        return;
    KXWindowId w = id(window);
    auto it = buffers.find(w);
    Window_mode mode = it != buffers.end() ? it->second.mode : WM_CLOSED;
    if (activewindow == w) {
        activewindow = 0;
        if (KXwindowclient != nullptr)
            KXwindowclient->wkunfocus(window);
    }
    if (lastactivewindow == w)
        lastactivewindow = 0;
    // The window under the pointer changes only when the pointer's own window goes, or a dialog
    // that kept the pointer from the windows behind it: a menu closing elsewhere while another
    // opens in its place leaves the pointer where it is.
    bool refind = false;
    if (!buttonheld && !grabbed) {
        if (mousewindow == w || (mousewindow == 0 && (mode == WM_MODAL || mode == WM_SHEET))) {
            mousewindow = 0;
            KXmousestackptr = nullptr;
            refind = true;
        }
    } else if (mousewindow == w) {
        mousewindow = 0;
        buttonheld = false;
    }
    backend->showwindow(w, false);
    it = buffers.find(w);
    if (it != buffers.end())
        it->second.mode = WM_CLOSED;
    // A document or dialog window that goes gives the keyboard to the front-most other window
    // of an open stack that is a document, a modeless window or a modal dialog.
    if (mode != WM_CLOSED && mode < WM_PULLDOWN && activewindow == 0) {
        for (KXStack *s : KXwindoworderhooks.order()) {
            KXWindowptr sw = s->getwindow();
            Window_mode m = s->getmode();
            if (sw == nullptr || id(sw) == w || s->getopened() == 0 || buffers.count(id(sw)) == 0 ||
                !(m == WM_MODAL || (m != WM_CLOSED && m < WM_PALETTE)))
                continue;
            activatewindow(id(sw));
            break;
        }
    }
    if (refind)
        refocus(0);
}

void KXUIDC::destroywindow(KXWindowptr &window)
{
    // Without a display a window is a token its holder keeps.
    if (!display)
        return;
    if (window != nullptr) {
        KXWindowId w = id(window);
        backend->destroywindow(w);
        buffers.erase(w);
        if (activewindow == w)
            activewindow = 0;
        if (lastactivewindow == w)
            lastactivewindow = 0;
        if (mousewindow == w) {
            mousewindow = 0;
            buttonheld = false;
        }
        // Events still held back for it are dropped.
        for (auto it = pendingevents.begin(); it != pendingevents.end();)
            it = it->window == w ? pendingevents.erase(it) : it + 1;
    }
    window = nullptr;
}

void KXUIDC::raisewindow(KXWindowptr window)
{
    if (window == nullptr)
        return;
    KXWindowId w = id(window);
    backend->raisewindow(w);
    // Floating palettes stay in front of the window raised: they are raised again after it,
    // the back-most first.
    auto it = buffers.find(w);
    if (!KXraisepalettes || it == buffers.end() || it->second.mode == WM_MODAL ||
        it->second.mode == WM_PALETTE)
        return;
    KXStack *stack = KXwindowclient != nullptr ? KXwindowclient->findstackd(window) : nullptr;
    KXStack *behind = KXwindoworderhooks.restack(stack);
    if (behind == nullptr)
        return;
    std::vector<KXStack *> order = KXwindoworderhooks.order();
    bool found = false;
    for (auto s = order.rbegin(); s != order.rend(); ++s) {
        found = found || *s == behind;
        if (found && *s != stack && (*s)->getwindow() != nullptr && (*s)->getmode() >= WM_PALETTE &&
            (*s)->getmode() != WM_ICONIC && buffers.count(id((*s)->getwindow())) != 0)
            backend->raisewindow(id((*s)->getwindow()));
    }
}

void KXUIDC::paint(KXWindowId w, const KXRectangle &dirty, bool redraw)
{
    auto it = buffers.find(w);
    if (it == buffers.end())
        return;
    KXRectangle r;
    if (backend->getgeometry(w, r))
        fitbuffer(it->second, r.width, r.height);
    // The stack draws the part into the buffer through its own update; what it drew is kept,
    // so an expose presents from the buffer alone.
    if (redraw && KXwindowclient != nullptr)
        KXwindowclient->redraw(windowptr(w), dirty);
    it = buffers.find(w);
    if (it == buffers.end())
        return;
    BackBuffer &b = it->second;
    if (b.pixels.empty())
        return;
    KXRectangle p = dirty;
    if (b.pending.width != 0 && b.pending.height != 0)
        p = p.width == 0 || p.height == 0 ? b.pending : KXU_union_rect(p, b.pending);
    p = KXU_intersect_rect(p, {0, 0, b.width, b.height});
    b.pending = {0, 0, 0, 0};
    if (p.width != 0 && p.height != 0)
        backend->present(w, b.pixels.data(), uint32_t(b.width) * 4, b.width, b.height, p);
}

bool KXUIDC::blockedbymodal(KXWindowId window) const
{
    for (const auto &b : buffers)
        if (b.first != window && (b.second.mode == WM_MODAL || b.second.mode == WM_SHEET))
            return true;
    return false;
}

void KXUIDC::mfocus(const KXPlatformEvent *event, KXWindowId window, const KXPoint &where,
                    const KXPoint &local, bool dispatch)
{
    pointer = where;
    // A press captures the mouse until its release: moves go to the window of the press.
    if (!buttonheld) {
        KXWindowId found = buffers.count(window) != 0 ? window : 0;
        if (found != mousewindow || (found != 0 && KXmousestackptr == nullptr)) {
            if (dispatch && KXmousestackptr != nullptr && mousewindow != 0 && KXwindowclient != nullptr)
                KXwindowclient->wmunfocus(windowptr(mousewindow));
            if (found != 0 && blockedbymodal(found)) {
                // A modal window takes all pointer focus.
                mousewindow = 0;
                KXmousestackptr = nullptr;
            } else {
                // Without a client no window shows a stack, and the pointer's coming is told to none.
                mousewindow = found;
                if (found == 0 || KXwindowclient == nullptr) {
                    KXmousestackptr = nullptr;
                } else {
                    KXmousestackptr = KXwindowclient->findstackd(windowptr(found));
                    if (KXmousestackptr == nullptr && dispatch)
                        KXwindowclient->enter(windowptr(found));
                }
            }
        }
    }
    if (KXmousestackptr == nullptr || mousewindow == 0)
        return;
    KXPoint at = local;
    KXRectangle r;
    if (window != mousewindow && backend->getgeometry(mousewindow, r))
        at = {int16_t(where.x - r.x), int16_t(where.y - r.y)};
    if (!dispatch) {
        if (event != nullptr)
            pendingevents.push_back(*event);
        return;
    }
    if (KXwindowclient == nullptr)
        return;
    KXwindowclient->wmfocus(windowptr(mousewindow), at.x, at.y);
    KXmousex = at.x;
    KXmousey = at.y;
    if (KXbuttonstate != 0 && !dragstarted &&
        (abs(KXmousex - KXclicklocx) >= KXdragdelta || abs(KXmousey - KXclicklocy) >= KXdragdelta)) {
        dragstarted = true;
        KXwindowclient->wmdrag(windowptr(mousewindow));
    }
}

void KXUIDC::setkeyboardcharset(uint8_t charset)
{
    if (!opened)
        return;
    if (charset == 255)
        charset = 0;
    if (charset == getkeyboardcharset())
        return;
    std::vector<std::string> names;
    size_t current = 0;
    if (!backend->keyboardlayouts(names, current))
        return;
    // A charset with a layout of its own takes the first layout of that name; charset 0 the first
    // layout that is not one of those (the user's own). Other charsets are the input method's
    // to choose: nothing changes.
    bool named = charset == 0;
    for (const auto &l : layoutnames)
        named = named || l.charset == charset;
    if (!named)
        return;
    for (size_t i = 0; i < names.size(); i++)
        if (layoutcharset(names[i]) == charset) {
            if (i != current)
                backend->setkeyboardlayout(i);
            return;
        }
}

uint8_t KXUIDC::getkeyboardcharset()
{
    if (!opened)
        return 0;
    // The language's prefix of the input method's locale name; longer prefixes first.
    static const struct {
        const char *prefix;
        uint8_t charset;
    } languages[] = {
        {"ja", LCH_JAPANESE}, {"zh_TW", LCH_CHINESE}, {"zh_HK", LCH_CHINESE}, {"zh", LCH_SIMPLE_CHINESE},
        {"ko", LCH_KOREAN},   {"ar", LCH_ARABIC},     {"he", LCH_HEBREW},     {"ru", LCH_RUSSIAN},
        {"tr", LCH_TURKISH},  {"bg", LCH_BULGARIAN},  {"uk", LCH_UKRAINIAN},  {"pl", LCH_POLISH},
        {"el", LCH_GREEK},    {"th", LCH_THAI},       {"vi", LCH_VIETNAMESE}, {"lt", LCH_LITHUANIAN},
    };
    std::string language = backend->inputlanguage();
    for (const auto &l : languages) {
        size_t n = strlen(l.prefix);
        if (language.compare(0, n, l.prefix) == 0 &&
            (language.size() == n || language[n] == '_' || language[n] == '.' || language[n] == '@'))
            return l.charset;
    }
    // No input method of another language: the keyboard layout in use tells the script.
    std::vector<std::string> names;
    size_t current = 0;
    if (backend->keyboardlayouts(names, current) && current < names.size())
        return layoutcharset(names[current]);
    return 0;
}
