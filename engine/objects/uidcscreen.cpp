// Opening and closing the screen device over its backend, the windows of stacks with their class
// and attributes, and the input method's window; the screen's answers: what the backend reports of
// the screen (its name, vendor, size, depth, visual class and the screens of the desktop) and of a
// window's place. Without a display, and until the device is open, they are the answers of a
// machine without a screen.
#include "uidc.h"

#include "execpoint.h"
#include "globalsettings.h"
#include "kindhooks.h"
#include "object.h"
#include "offscreen.h"
#include "osservices.h"
#include "stack.h"
#include "util.h"

#include <new>

// Turns a stack's mode and decorations into a window class and attribute bits, which realizewindow
// passes to the backend with the rest of the window's description, keeping a back buffer for each
// window made. The device has to be opened first: open connects the backend, then reads the
// screen's facts, sets up colours and cursors and starts the input method, and close undoes the
// connection. The getters at the end answer from the facts last read, mostly guarded by the opened
// flag.
void KXU_windowstyle(KXStack *stack, uint8_t &wclass, uint32_t &attributes)
{
    uint16_t dec = stack->getdecorations();
    bool decset = stack->getflag(F_DECORATIONS);
    switch (stack->getopenmode()) {
    case WM_CLOSED:
    case WM_TOP_LEVEL:
    case WM_TOP_LEVEL_LOCKED:
    case WM_MODELESS:
        wclass = 6;
        break;
    case WM_PALETTE:
        wclass = 5;
        break;
    case WM_MODAL:
        // Class 4 can take the resize bit below, class 3 cannot.
        wclass = decset && !(dec & WD_TITLE) ? 3 : 4;
        break;
    case WM_SHEET:
        wclass = 11;
        break;
    case WM_DRAWER:
        wclass = KXhashiview ? 20 : 5;
        break;
    default:
        wclass = 13;
        break;
    }
    // Overrides the class of whatever mode was chosen above, so it must come before the three
    // flags are worked out.
    if (decset && (dec & WD_UTILITY))
        wclass = 8;
    bool floating = wclass == 5, document = wclass == 6, utility = wclass == 8;
    attributes = 0;
    // Without decorations of its own, or with a shape, a stack gets its class's default bits;
    // otherwise each decoration adds its bit where the class allows it.
    if (!decset || (dec & WD_SHAPE)) {
        if (floating || utility)
            attributes = 0x9;
        else if (document)
            attributes = 0x1F;
    } else {
        if ((dec & WD_CLOSE) && (floating || document || utility))
            attributes |= 0x1;
        if ((dec & WD_METAL) && (floating || document) && KXhashiview)
            attributes |= KXmajorosversion > 0x103F ? 0x900 : 0x100;
        if (dec & WD_NOSHADOW)
            attributes |= 0x200000;
        if ((dec & WD_MINIMIZE) && (floating || document || utility) && (!KXaqua || document))
            attributes |= 0x8;
        if ((dec & WD_MAXIMIZE) && (floating || document || utility))
            attributes |= 0x6;
        if (dec & WD_LIVERESIZING)
            attributes |= 0x10000000;
    }
    // The resize bit depends on F_RESIZABLE alone: a document's default 0x1F drops to 0x0F and
    // gets 0x10 back only if the stack is resizable.
    attributes &= ~0x10u;
    if (stack->getflag(F_RESIZABLE) &&
        (floating || document || utility || wclass == 11 || wclass == 4 || wclass == 20))
        attributes |= 0x10;
    // Repeated for stacks with a shape, which took the default branch above and skipped this
    // decoration.
    if (decset && (dec & WD_NOSHADOW))
        attributes |= 0x200000;
}

// Without a display it succeeds but leaves opened false, so the getters keep their screenless
// answers. A second call does nothing.
bool KXUIDC::open()
{
    if (!display)
        return true;
    if (opened)
        return true;
    openerror.clear();
    if (!backend->open(openerror))
        return false;
    // Set before the steps below because openIME copies it into imeopen.
    opened = true;
    // The platform's answers with windows: composited views, not the Aqua look.
    KXhashiview = true;
    readscreen(true);
    // The standard colours of a true-colour screen.
    white_pixel.red = white_pixel.green = white_pixel.blue = 0xFFFF;
    black_pixel.red = black_pixel.green = black_pixel.blue = 0;
    gray_pixel.red = gray_pixel.green = gray_pixel.blue = 0x8888;
    background_pixel.red = background_pixel.green = background_pixel.blue = 0xFFFF;
    for (KXColor *c : {&white_pixel, &black_pixel, &gray_pixel, &background_pixel})
        alloccolor(*c, false);
    // The accent colour: the system's fifth accent colour, else navy.
    if (const KXColor *accents = getaccentcolors(); accents != nullptr)
        KXaccentcolor = accents[4];
    else {
        KXaccentcolor.red = KXaccentcolor.green = 0;
        KXaccentcolor.blue = 0x8080;
    }
    alloccolor(KXaccentcolor, false);
    resetcursors();
    openIME();
    return true;
}

// Rereads the facts and lets KXwbr follow the first work area only if it still equalled the old
// one; bounds set to anything else survive. On opening it is always taken.
void KXUIDC::readscreen(bool opening)
{
    // Copied by value before readfacts deletes the array it comes from.
    KXRectangle first = ndisplays > 0 ? displays[0].workarea : KXRectangle{0, 0, 0, 0};
    bool bounds = opening || (KXwbr.x == first.x && KXwbr.y == first.y && KXwbr.width == first.width &&
                              KXwbr.height == first.height);
    readfacts();
    // Documents and palettes are kept within the first screen's work area.
    if (bounds && ndisplays > 0)
        KXwbr = displays[0].workarea;
}

bool KXUIDC::close(bool)
{
    if (opened) {
        // The backdrop and the input method are ended while the backend is still open, as closeIME
        // calls into it.
        backdropforced = backdropon = false;
        finalisebackdrop();
        closeIME();
        backend->close();
        opened = false;
        // The window system's cursors went with the connection.
        for (KXCursor *c : cursors)
            c->made = KXCS_ARROW;
        // These cursors stay allocated; with made reset, freecursor later deletes them without
        // handing the backend a stale shape.
        for (KXCursor *c : imagecursors)
            c->made = KXCS_ARROW;
    }
    buffers.clear();
    pendingevents.clear();
    return true;
}

// Gives nullptr before open, without a stack, or when the backend makes no window; a buffer is
// added only on success.
KXWindowptr KXUIDC::realizewindow(KXStack *stack, const std::string &title)
{
    if (!opened || stack == nullptr)
        return nullptr;
    KXWindowDesc desc;
    desc.rect = stack->getrect();
    if (desc.rect.width == 0)
        desc.rect.width = 1;
    if (desc.rect.height == 0)
        desc.rect.height = 1;
    KXU_windowstyle(stack, desc.wclass, desc.attributes);
    uint16_t dec = stack->getdecorations();
    bool decset = stack->getflag(F_DECORATIONS);
    // Tests for class 13 before the next step replaces it with 8, so the order matters.
    desc.borderless =
        (decset && !(dec & (WD_TITLE | WD_MENU | WD_MINIMIZE | WD_MAXIMIZE | WD_CLOSE))) || desc.wclass == 13;
    if (desc.wclass == 13)
        desc.wclass = 8;
    desc.mode = uint8_t(stack->getopenmode());
    desc.modal = stack->getopenmode() == WM_MODAL || stack->getopenmode() == WM_SHEET;
    desc.parent = id(stack->getparentwindow());
    desc.title = title;
    // A maximum of 32768 or more means none.
    desc.minwidth = stack->getminwidth();
    desc.minheight = stack->getminheight();
    desc.maxwidth = stack->getmaxwidth() >= 32768 ? 32767 : stack->getmaxwidth();
    desc.maxheight = stack->getmaxheight() >= 32768 ? 32767 : stack->getmaxheight();
    // Percent to 0-255, rounded down: 50 gives 127.
    desc.opacity = uint8_t(stack->getopacity() * 255 / 100);
    if (stack->isfullscreen()) {
        // A full-screen stack covers the whole of the screen nearest to it.
        desc.fullscreen = true;
        desc.borderless = true;
        const KXDisplay *d = getnearestdisplay(desc.rect);
        if (d != nullptr) {
            desc.rect = d->viewport;
            // The stack is told the new rectangle so that it agrees with its window.
            stack->setrect(desc.rect);
        }
    }
    KXWindowId w = backend->createwindow(desc);
    if (w == 0)
        return nullptr;
    BackBuffer &b = buffers[w];
    b.width = desc.rect.width;
    // The same rounding as fitbuffer uses, so an unchanged size does not cause a new buffer.
    b.height = KX_backingheight(desc.rect.width, desc.rect.height);
    b.mode = stack->getopenmode();
    // Opaque white until the stack draws; the cast keeps the product from overflowing int.
    b.pixels.assign(size_t(b.width) * b.height, 0xFFFFFFFFu);
    return windowptr(w);
}

void KXUIDC::openIME()
{
    imeopen = opened;
}

void KXUIDC::activateIME(bool activate)
{
    if (!imeopen)
        return;
    KXWindowId window = 0;
    if (activate) {
        // The window of the focused field's stack comes first, else the active window. Window 0
        // turns input off.
        KXStack *stack = KXkindhooks.focusedfieldstack();
        window = stack != nullptr && stack->getw() != nullptr ? id(stack->getw()) : activewindow;
    }
    backend->setinput(window, window != 0 && KXinlineinput);
}

// Harmless when repeated, since imeopen guards the backend call.
void KXUIDC::closeIME()
{
    if (imeopen)
        backend->setinput(0, false);
    imeopen = false;
}

// Rebuilds the display array from the backend's facts. Pointers handed out by getdisplays are
// invalid after this.
void KXUIDC::readfacts()
{
    backend->screen(facts);
    delete[] displays;
    // Cleared at once, so the early returns leave an empty list and no dangling pointer.
    displays = nullptr;
    ndisplays = 0;
    size_t n = facts.viewports.size();
    if (n == 0)
        return;
    displays = new (std::nothrow) KXDisplay[n];
    if (displays == nullptr)
        return;
    for (size_t i = 0; i < n; i++) {
        displays[i].index = uint32_t(i);
        displays[i].viewport = facts.viewports[i];
        // A screen without a reported work area uses its whole viewport.
        displays[i].workarea = i < facts.workareas.size() ? facts.workareas[i] : facts.viewports[i];
    }
    ndisplays = uint16_t(n);
}

const char *KXUIDC::getdisplayname()
{
    // Points into facts, so it holds only until the facts are next read.
    return facts.name.c_str();
}

void KXUIDC::getvendorstring(KXExecPoint &ep)
{
    if (!display)
        ep.clear();
    else
        ep.copysvalue(facts.vendor.data(), uint32_t(facts.vendor.size()));
}

uint16_t KXUIDC::getwidth()
{
    return opened ? facts.width : 1;
}

uint16_t KXUIDC::getheight()
{
    return opened ? facts.height : 1;
}

uint16_t KXUIDC::getdepth()
{
    return opened ? facts.depth : 0;
}

uint16_t KXUIDC::getvclass()
{
    return opened ? facts.vclass : 1;
}

// Lends the device's own array, which the caller must not free; it is null when the count is 0.
uint16_t KXUIDC::getdisplays(const KXDisplay *&out)
{
    out = displays;
    return ndisplays;
}

// Without a display any window, even a null one, is reported as 32 by 32 at the origin.
bool KXUIDC::getwindowgeometry(KXWindowptr window, KXRectangle &rect)
{
    if (!display) {
        KXU_set_rect(rect, 0, 0, 32, 32);
        return true;
    }
    return window != nullptr && backend->getgeometry(id(window), rect);
}
