// The windowed screen device over a backend: opening, the screen's facts, the windows of stacks
// and their back buffers, the pointer and keyboard, and the turn of input with click counting,
// held-back events, modal windows and activation.
#include "device.h"

#include "card.h"
#include "charset.h"
#include "control.h"
#include "dispatch.h"
#include "eventloop.h"
#include "execpoint.h"
#include "field.h"
#include "globalsettings.h"
#include "image.h"
#include "menubar.h"
#include "messagenames.h"
#include "object.h"
#include "offscreen.h"
#include "osservices.h"
#include "pendingmessages.h"
#include "pixmap.h"
#include "processes.h"
#include "scriptcontext.h"
#include "stack.h"
#include "stacklist.h"
#include "stream.h"
#include "textencoding.h"
#include "transfer.h"
#include "transferdata.h"
#include "utf8step.h"
#include "windowhooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{

// Key symbols of the virtual key codes 0-127, without and with shift; 0 where a code has none.
struct KeyRow {
    uint8_t code;
    uint32_t plain;
    uint32_t shifted;
};
const KeyRow keyrows[] = {
    {0, 0x61, 0x41},       {1, 0x73, 0x53},       {2, 0x64, 0x44},       {3, 0x66, 0x46},
    {4, 0x68, 0x48},       {5, 0x67, 0x47},       {6, 0x7A, 0x5A},       {7, 0x78, 0x58},
    {8, 0x63, 0x43},       {9, 0x76, 0x56},       {11, 0x62, 0x42},      {12, 0x71, 0x51},
    {13, 0x77, 0x57},      {14, 0x65, 0x45},      {15, 0x72, 0x52},      {16, 0x79, 0x59},
    {17, 0x74, 0x54},      {18, 0x31, 0x21},      {19, 0x32, 0x40},      {20, 0x33, 0x23},
    {21, 0x34, 0x24},      {22, 0x36, 0x5E},      {23, 0x35, 0x25},      {24, 0x3D, 0x2B},
    {25, 0x39, 0x28},      {26, 0x37, 0x26},      {27, 0x2D, 0x5F},      {28, 0x38, 0x2A},
    {29, 0x30, 0x29},      {30, 0x5D, 0x7D},      {31, 0x6F, 0x4F},      {32, 0x75, 0x55},
    {33, 0x5B, 0x7B},      {34, 0x69, 0x49},      {35, 0x70, 0x50},      {36, 0xFF0D, 0xFF0D},
    {37, 0x6C, 0x4C},      {38, 0x6A, 0x4A},      {39, 0x27, 0x22},      {40, 0x6B, 0x4B},
    {41, 0x3B, 0x3A},      {42, 0x5C, 0x7C},      {43, 0x2C, 0x3C},      {44, 0x2F, 0x3F},
    {45, 0x6E, 0x4E},      {46, 0x6D, 0x4D},      {47, 0x2E, 0x3E},      {48, 0xFF09, 0xFF09},
    {49, 0x20, 0x20},      {50, 0x60, 0x7E},      {51, 0xFF08, 0xFF08},  {52, 0xFF8D, 0xFF8D},
    {53, 0xFF1B, 0xFF1B},  {56, 0xFFE1, 0xFFE1},  {57, 0xFFE5, 0xFFE5},  {59, 0xFFE3, 0xFFE3},
    {65, 0xFF9F, 0xFFAE},  {67, 0xFFAA, 0xFFAA},  {69, 0xFFAB, 0xFFAB},  {71, 0xFF7F, 0xFF7F},
    {75, 0xFFAF, 0xFFAF},  {76, 0xFF8D, 0xFF8D},  {78, 0xFFAD, 0xFFAD},  {81, 0xFFD5, 0xFFD5},
    {82, 0xFF9E, 0xFFB0},  {83, 0xFF9C, 0xFFB1},  {84, 0xFF99, 0xFFB2},  {85, 0xFF9B, 0xFFB3},
    {86, 0xFF96, 0xFFB4},  {87, 0xFF9D, 0xFFB5},  {88, 0xFF98, 0xFFB6},  {89, 0xFF95, 0xFFB7},
    {91, 0xFF97, 0xFFB8},  {92, 0xFF9A, 0xFFB9},  {96, 0xFFC2, 0xFFC2},  {97, 0xFFC3, 0xFFC3},
    {98, 0xFFC4, 0xFFC4},  {99, 0xFFC0, 0xFFC0},  {100, 0xFFC5, 0xFFC5}, {101, 0xFFC6, 0xFFC6},
    {103, 0xFFC8, 0xFFC8}, {105, 0xFFCA, 0xFF62}, {106, 0xFFCD, 0},      {107, 0xFF14, 0xFF20},
    {109, 0xFFC7, 0xFFC7}, {111, 0xFFC9, 0xFFC9}, {113, 0xFF13, 0xFF6B}, {114, 0x1004FF6A, 0x1004FF6A},
    {115, 0xFF50, 0xFF50}, {116, 0xFF55, 0xFF55}, {117, 0xFFFF, 0xFFFF}, {118, 0xFFC1, 0xFFC1},
    {119, 0xFF57, 0xFF57}, {120, 0xFFBF, 0xFFBF}, {121, 0xFF56, 0xFF56}, {122, 0xFFBE, 0xFFBE},
    {123, 0xFF51, 0xFF51}, {124, 0xFF53, 0xFF53}, {125, 0xFF54, 0xFF54}, {126, 0xFF52, 0xFF52},
};

struct KeyTables {
    uint32_t plain[128] = {};
    uint32_t shifted[128] = {};
    KeyTables()
    {
        for (const KeyRow &r : keyrows) {
            plain[r.code] = r.plain;
            shifted[r.code] = r.shifted;
        }
    }
};

const KeyTables &keytables()
{
    static const KeyTables tables;
    return tables;
}

// The character a key gives with shift alone, from the table (the layout of a US keyboard).
uint32_t shiftedcharacter(uint8_t keycode)
{
    return keycode < 128 ? keytables().shifted[keycode] : 0;
}

// The event kinds of flushEvents' names: all, mouseDown, mouseUp, keyDown, keyUp, autoKey, disk,
// activate, highLevel, system.
const uint16_t flushkinds[] = {0, 1, 2, 3, 4, 5, 7, 8, 23, 15};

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

uint32_t KXU_keysymbol(uint8_t c, uint8_t k, uint16_t mods, bool press)
{
    if (k >= 128)
        return c;
    const KeyTables &t = keytables();
    bool shift = (mods & (1 | 0x80)) != 0;
    if (press && (mods & 1) && (mods & 2) && t.plain[k] <= 0xFEFF) {
        uint32_t s = shiftedcharacter(k);
        if (s != 0)
            return s;
    }
    if (c == 0 || c >= 0x7F || t.plain[k] > 0xFEFF)
        return shift ? t.shifted[k] : t.plain[k];
    return c <= 0x1F ? c + 0x40u : c;
}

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
    if (decset && (dec & WD_UTILITY))
        wclass = 8;
    bool floating = wclass == 5, document = wclass == 6, utility = wclass == 8;
    attributes = 0;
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
    attributes &= ~0x10u;
    if (stack->getflag(F_RESIZABLE) &&
        (floating || document || utility || wclass == 11 || wclass == 4 || wclass == 20))
        attributes |= 0x10;
    if (decset && (dec & WD_NOSHADOW))
        attributes |= 0x200000;
}

KXWindowDevice::KXWindowDevice(KXBackend *b) : KXUIDC(b) {}

KXWindowDevice::~KXWindowDevice() = default;

bool KXWindowDevice::open()
{
    if (!display)
        return KXUIDC::open();
    if (opened)
        return true;
    openerror.clear();
    if (!backend->open(openerror))
        return false;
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
    resetcursors();
    openIME();
    return true;
}

void KXWindowDevice::readscreen(bool opening)
{
    KXRectangle first = ndisplays > 0 ? displays[0].workarea : KXRectangle{0, 0, 0, 0};
    bool bounds = opening || (KXwbr.x == first.x && KXwbr.y == first.y && KXwbr.width == first.width &&
                              KXwbr.height == first.height);
    backend->screen(facts);
    delete[] displays;
    displays = nullptr;
    ndisplays = 0;
    size_t n = facts.viewports.size();
    if (n > 0) {
        displays = new (std::nothrow) KXDisplay[n];
        if (displays != nullptr) {
            for (size_t i = 0; i < n; i++) {
                displays[i].index = uint32_t(i);
                displays[i].viewport = facts.viewports[i];
                displays[i].workarea = i < facts.workareas.size() ? facts.workareas[i] : facts.viewports[i];
            }
            ndisplays = uint16_t(n);
        }
    }
    // Documents and palettes are kept within the first screen's work area.
    if (bounds && ndisplays > 0)
        KXwbr = displays[0].workarea;
}

void KXWindowDevice::screenchanged()
{
    // The window hooks compare the displays they were told of with those read now, and queue
    // "desktopChanged" when they differ.
    KXStack *home = KXdispatcher != nullptr ? KXdispatcher->gethome() : nullptr;
    KXWindowptr homewindow = home != nullptr ? home->getw() : nullptr;
    KXWindowEvent we = {};
    we.eventclass = 0x77696E64; // 'wind'
    we.kind = 83;
    WinEvtHndlr(we, homewindow);
    readscreen(false);
    WinEvtHndlr(we, homewindow);
    if (backdropwindow != 0) {
        backend->setgeometry(backdropwindow, {0, 0, facts.width, facts.height});
        if (backdropon || backdropforced)
            updatebackdrop();
    }
}

void KXWindowDevice::resetcursors()
{
    if (!display)
        return KXUIDC::resetcursors();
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
        KXObject *found = i >= 1 && i <= 28 && opened && KXdispatcher != nullptr
                              ? KXdispatcher->getobjid(CT_IMAGE, uint32_t(i))
                              : nullptr;
        if (found != nullptr && found->gettype() == CT_IMAGE)
            c->made = makecursor(static_cast<KXImage *>(found));
        KXcursors[i] = c;
    }
}

KXCursorShape KXWindowDevice::makecursor(KXImage *image)
{
    // 16 by 16 pixels, the hot spot scaled with them.
    uint16_t width = 16, height = 16;
    std::vector<uint32_t> argb;
    KXRectangle r = image->getrect();
    if (r.width == 0 || r.height == 0 || !imagepixels(image, width, height, argb))
        return KXCS_ARROW;
    KXPoint hot = {int16_t(std::clamp((image->getxhot() * 16 - 16) / int(r.width), 0, 15)),
                   int16_t(std::clamp((image->getyhot() * 16 - 16) / int(r.height), 0, 15))};
    return backend->makecursor(argb, width, height, hot);
}

KXCursor *KXWindowDevice::imagecursor(KXImage *image)
{
    if (!opened || image == nullptr)
        return nullptr;
    KXCursor *c = new KXCursor{KXCS_ARROW, makecursor(image)};
    imagecursors.push_back(c);
    return c;
}

KXCursor *KXWindowDevice::createcursor(KXImage *image, KXImage *, uint16_t width, uint16_t height,
                                       int16_t xhot, int16_t yhot, KXColor *colors, uint16_t ncolors)
{
    if (!display)
        return KXUIDC::createcursor(image, nullptr, width, height, xhot, yhot, colors, ncolors);
    std::vector<uint32_t> argb;
    if (!opened || width == 0 || height == 0 || !imagepixels(image, width, height, argb))
        return nullptr;
    const KXPoint hot = {int16_t(std::clamp(xhot - 1, 0, width - 1)),
                         int16_t(std::clamp(yhot - 1, 0, height - 1))};
    const KXCursorShape made = backend->makecursor(argb, width, height, hot);
    if (made == KXCS_ARROW)
        return nullptr;
    KXCursor *c = new KXCursor{KXCS_ARROW, made};
    imagecursors.push_back(c);
    return c;
}

bool KXWindowDevice::close(bool)
{
    if (opened) {
        backdropforced = backdropon = false;
        finalisebackdrop();
        closeIME();
        backend->close();
        opened = false;
        // The window system's cursors went with the connection.
        for (KXCursor *c : cursors)
            c->made = KXCS_ARROW;
        for (KXCursor *c : imagecursors)
            c->made = KXCS_ARROW;
    }
    buffers.clear();
    pendingevents.clear();
    return true;
}

const char *KXWindowDevice::getdisplayname()
{
    return facts.name.c_str();
}

uint16_t KXWindowDevice::getwidth()
{
    return opened ? facts.width : KXUIDC::getwidth();
}

uint16_t KXWindowDevice::getheight()
{
    return opened ? facts.height : KXUIDC::getheight();
}

uint16_t KXWindowDevice::getdepth()
{
    // The engine draws in 32 bits whatever the screen's depth.
    return opened ? 32 : KXUIDC::getdepth();
}

uint16_t KXWindowDevice::getvclass()
{
    return opened ? 5 : KXUIDC::getvclass();
}

uint16_t KXWindowDevice::getdisplays(const KXDisplay *&out)
{
    out = displays;
    return ndisplays;
}

void KXWindowDevice::getvendorstring(KXExecPoint &ep)
{
    if (!display)
        return KXUIDC::getvendorstring(ep);
    ep.copysvalue(facts.vendor.data(), uint32_t(facts.vendor.size()));
}

const std::vector<uint32_t> *KXWindowDevice::backbuffer(KXWindowptr window, uint16_t &width,
                                                        uint16_t &height) const
{
    auto it = buffers.find(id(window));
    if (it == buffers.end())
        return nullptr;
    width = it->second.width;
    height = it->second.height;
    return &it->second.pixels;
}

KXWindowptr KXWindowDevice::realizewindow(KXStack *stack)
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
    desc.borderless =
        (decset && !(dec & (WD_TITLE | WD_MENU | WD_MINIMIZE | WD_MAXIMIZE | WD_CLOSE))) || desc.wclass == 13;
    if (desc.wclass == 13)
        desc.wclass = 8;
    desc.mode = uint8_t(stack->getopenmode());
    desc.modal = stack->getopenmode() == WM_MODAL || stack->getopenmode() == WM_SHEET;
    desc.parent = id(stack->getparentwindow());
    // Made with its whole title, so the window never shows a bare name first.
    desc.title = stack->windowtitle();
    // A maximum of 32768 or more means none.
    desc.minwidth = stack->getminwidth();
    desc.minheight = stack->getminheight();
    desc.maxwidth = stack->getmaxwidth() >= 32768 ? 32767 : stack->getmaxwidth();
    desc.maxheight = stack->getmaxheight() >= 32768 ? 32767 : stack->getmaxheight();
    desc.opacity = uint8_t(stack->getopacity() * 255 / 100);
    if (stack->isfullscreen()) {
        // A full-screen stack covers the whole of the screen nearest to it.
        desc.fullscreen = true;
        desc.borderless = true;
        const KXDisplay *d = getnearestdisplay(desc.rect);
        if (d != nullptr) {
            desc.rect = d->viewport;
            stack->setrect(desc.rect);
        }
    }
    KXWindowId w = backend->createwindow(desc);
    if (w == 0)
        return nullptr;
    BackBuffer &b = buffers[w];
    b.width = desc.rect.width;
    b.height = KX_backingheight(desc.rect.width, desc.rect.height);
    b.mode = stack->getopenmode();
    b.pixels.assign(size_t(b.width) * b.height, 0xFFFFFFFFu);
    return windowptr(w);
}

bool KXWindowDevice::getwindowgeometry(KXWindowptr window, KXRectangle &rect)
{
    if (!display)
        return KXUIDC::getwindowgeometry(window, rect);
    return window != nullptr && backend->getgeometry(id(window), rect);
}

void KXWindowDevice::clearmdown(uint16_t which)
{
    if (!buttonheld)
        return;
    KXbuttonstate = 0;
    buttonheld = false;
    if (mousewindow != 0)
        KXdispatcher->wmup(windowptr(mousewindow), which);
}

bool KXWindowDevice::suspend()
{
    bool cancelled = false;
    if (buttonheld)
        clearmdown((KXmodifierstate & 8) != 0 ? 3 : 1);
    if (grabbed) {
        // An open menu of the engine's is cancelled as by Escape, unseen by scripts.
        bool old = KXlockmessages;
        KXlockmessages = true;
        if (mousewindow != 0) {
            const char escape[2] = {27, 0};
            KXdispatcher->wkdown(windowptr(mousewindow), escape, 0xFF1B);
            KXdispatcher->wkup(windowptr(mousewindow), escape, 0xFF1B);
        }
        KXlockmessages = old;
        grabbed = false;
        KXmousex = KXmousey = -1;
        if (mousewindow != 0)
            KXdispatcher->wmfocus(windowptr(mousewindow), -1, -1);
        cancelled = true;
    }
    if (activewindow != 0) {
        lastactivewindow = activewindow;
        KXWindowId was = activewindow;
        activewindow = 0;
        KXdispatcher->wkunfocus(windowptr(was));
    }
    if (KXhidepalettes && KXstacks != nullptr)
        KXstacks->hidepalettes(true);
    if (KXdefaultstackptr != nullptr && KXdefaultstackptr->getcurcard() != nullptr)
        KXdefaultstackptr->getcurcard()->message(KXM_suspend);
    mousewindow = 0;
    backdroppress = false;
    if (KXhidebackdrop && (backdropon || backdropforced) && backdropwindow != 0)
        backend->showwindow(backdropwindow, false);
    return cancelled;
}

void KXWindowDevice::resume()
{
    if (KXhidepalettes && KXstacks != nullptr)
        KXstacks->hidepalettes(false);
    if (KXdefaultstackptr != nullptr && KXdefaultstackptr->getcurcard() != nullptr)
        KXdefaultstackptr->getcurcard()->message(KXM_resume);
    if (activewindow == 0 && lastactivewindow != 0 && buffers.count(lastactivewindow) != 0) {
        activewindow = lastactivewindow;
        KXdispatcher->wkfocus(windowptr(activewindow));
    }
    if (KXhidebackdrop && (backdropon || backdropforced) && backdropwindow != 0) {
        backend->showwindow(backdropwindow, true);
        restack();
    }
}

bool KXWindowDevice::istripleclick()
{
    return tripleclick;
}

void KXWindowDevice::flushevents(uint8_t kind)
{
    if (kind >= sizeof flushkinds / sizeof flushkinds[0])
        return;
    uint16_t what = flushkinds[kind];
    bool abort = false;
    // Whatever waits at the window system is held back first (a flood is taken in bounded
    // measure), then the events of the kind are dropped.
    KXPlatformEvent event;
    for (int n = 0; n < 100000 && backend->nextevent(event); n++)
        dispatchevent(event, false, abort);
    for (auto it = pendingevents.begin(); it != pendingevents.end();)
        it = what == 0 || it->what == what ? pendingevents.erase(it) : it + 1;
}

void KXWindowDevice::getkeysdown(KXExecPoint &ep)
{
    if (!display)
        return KXUIDC::getkeysdown(ep);
    ep.clear();
    KXmodifierstate = querymods();
    std::vector<uint8_t> codes;
    backend->keysdown(codes);
    bool shift = (KXmodifierstate & (1 | 0x80)) != 0;
    std::string text;
    for (uint8_t k : codes) {
        if (k >= 127)
            continue;
        uint32_t sym = shift ? keytables().shifted[k] : keytables().plain[k];
        if (sym == 0)
            continue;
        if (!text.empty())
            text += ',';
        text += std::to_string(sym);
    }
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

bool KXWindowDevice::selectarea(KXRectangle &area, KXWindowId &window)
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

KXImage *KXWindowDevice::snapshot(const KXRectangle &rect, uint32_t window, const char *, KXImage *image)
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
    KXPixels p;
    if (source != 0) {
        // One of the engine's open windows: its back buffer, in window coordinates.
        auto it = buffers.find(source);
        if (it == buffers.end() || it->second.mode == WM_CLOSED)
            return nullptr;
        const BackBuffer &b = it->second;
        area = KXU_intersect_rect(area, {0, 0, b.width, b.height});
        if (area.width == 0 || area.height == 0 || b.pixels.size() != size_t(b.width) * b.height)
            return nullptr;
        p.pixels.resize(size_t(area.width) * area.height);
        for (uint16_t y = 0; y < area.height; y++)
            for (uint16_t x = 0; x < area.width; x++)
                p.pixels[size_t(y) * area.width + x] =
                    b.pixels[size_t(area.y + y) * b.width + size_t(area.x + x)] & 0xFFFFFFu;
    } else {
        area = KXU_intersect_rect(area, {0, 0, facts.width, facts.height});
        if (area.width == 0 || area.height == 0 || !backend->grabscreen(area, p.pixels) ||
            p.pixels.size() != size_t(area.width) * area.height)
            return nullptr;
        for (uint32_t &v : p.pixels)
            v &= 0xFFFFFFu;
    }
    p.width = area.width;
    p.height = area.height;
    KXCompression how;
    how.format = KXpaintcompression;
    how.quality = KXjpegquality;
    image->setrect(area);
    image->storepixels(p, how);
    return image;
}

bool KXWindowDevice::abortkey()
{
    if (!display)
        return KXUIDC::abortkey();
    if (KXabortscript)
        return true;
    if (!opened)
        return KXUIDC::abortkey();
    double now = KXS_time();
    if (now < abortlook)
        return false;
    abortlook = now + 0.5;
    bool cancel = backend->cancelkey();
    if (!cancel)
        return KXUIDC::abortkey();
    if (KXallowinterrupts && (KXdefaultstackptr == nullptr || !KXdefaultstackptr->getflag(F_CANT_ABORT)))
        return true;
    KXinterrupt = true;
    return false;
}

bool KXWindowDevice::handle(double sleep, bool dispatch, bool, bool &abort)
{
    abort = false;
    KXPlatformEvent event;
    // Held-back events go first when dispatching, in the order they came.
    if (dispatch && !pendingevents.empty()) {
        event = pendingevents.front();
        pendingevents.pop_front();
        dispatchevent(event, dispatch, abort);
        return true;
    }
    if (backend->nextevent(event)) {
        dispatchevent(event, dispatch, abort);
        return true;
    }
    if (!(sleep > 0.0))
        sleep = 0.0;
    if (sleep > KXmaxwait)
        sleep = KXmaxwait;
    bool handled = KXS_poll(sleep, backend->eventfd());
    if (backend->nextevent(event)) {
        dispatchevent(event, dispatch, abort);
        handled = true;
    }
    return handled;
}

bool KXWindowDevice::dispatchevent(const KXPlatformEvent &ev, bool dispatch, bool &abort)
{
    if (KXdispatcher == nullptr)
        return false;
    KXWindowptr w = windowptr(ev.window);
    if (ev.window != 0 && ev.window == backdropwindow && ev.what != KXEV_UPDATE)
        return backdropevent(ev, dispatch);
    switch (ev.what) {
    case KXEV_NULL:
        return true;
    case KXEV_MOUSE_DOWN: {
        setmods(ev.modifiers);
        if (!dispatch) {
            if (buffers.count(ev.window) == 0 || blockedbymodal(ev.window))
                return true;
            mousewindow = ev.window;
            buttonheld = true;
            pendingevents.push_back(ev);
            return true;
        }
        mfocus(&ev, ev.window, ev.where, ev.local, true);
        if (mousewindow == 0) {
            // A press outside the modal window, or in no window of the engine's.
            if (blockedbymodal(ev.window))
                beep();
            return false;
        }
        // A press that activates the window is passed on as a click: the window manager made
        // the window active already.
        buttonheld = true;
        mbutton = ev.button == 0 ? 1 : ev.button;
        if (mbutton == 1 && (ev.modifiers & 8) != 0)
            mbutton = 3;
        KXbuttonstate = uint16_t(1u << (mbutton - 1));
        KXPoint local = ev.local;
        KXRectangle r;
        if (ev.window != mousewindow && backend->getgeometry(mousewindow, r))
            local = {int16_t(ev.where.x - r.x), int16_t(ev.where.y - r.y)};
        if (havelastup && uint32_t(ev.when - lastmousetick) < KXdoubletime &&
            abs(ev.where.x - lastmousepoint.x) < KXdoubledelta &&
            abs(ev.where.y - lastmousepoint.y) < KXdoubledelta) {
            if (doubleclick) {
                doubleclick = false;
                tripleclick = true;
                KXdispatcher->wmdown(windowptr(mousewindow), mbutton);
                lastmousepoint = {0, 0};
            } else {
                doubleclick = true;
                KXdispatcher->wdoubledown(windowptr(mousewindow), mbutton);
            }
        } else {
            KXclicklocx = local.x;
            KXclicklocy = local.y;
            KXclickstackptr = KXmousestackptr;
            doubleclick = tripleclick = dragstarted = false;
            KXdispatcher->wmfocus(windowptr(mousewindow), local.x, local.y);
            KXdispatcher->wmdown(windowptr(mousewindow), mbutton);
            lastmousepoint = ev.where;
        }
        return true;
    }
    case KXEV_MOUSE_UP: {
        if (mousewindow == 0 || !buttonheld)
            return false;
        KXbuttonstate = 0;
        buttonheld = false;
        setmods(ev.modifiers);
        if (!dispatch) {
            pendingevents.push_back(ev);
            return true;
        }
        KXPoint local = ev.local;
        KXRectangle r;
        if (ev.window != mousewindow && backend->getgeometry(mousewindow, r))
            local = {int16_t(ev.where.x - r.x), int16_t(ev.where.y - r.y)};
        if (local.x != KXmousex || local.y != KXmousey)
            KXdispatcher->wmfocus(windowptr(mousewindow), local.x, local.y);
        if (doubleclick)
            KXdispatcher->wdoubleup(windowptr(mousewindow), mbutton);
        else
            KXdispatcher->wmup(windowptr(mousewindow), mbutton);
        lastmousetick = ev.when;
        havelastup = true;
        return true;
    }
    case KXEV_KEY_DOWN:
    case KXEV_AUTO_KEY:
    case KXEV_KEY_UP: {
        uint8_t c = uint8_t(ev.message & 0xFF);
        uint8_t k = uint8_t((ev.message >> 8) & 0xFF);
        setmods(ev.modifiers);
        bool press = ev.what != KXEV_KEY_UP;
        if (press && c == '.' && (ev.modifiers & 2) != 0) {
            if (KXallowinterrupts &&
                (KXdefaultstackptr == nullptr || !KXdefaultstackptr->getflag(F_CANT_ABORT)))
                abort = true;
            else
                KXinterrupt = true;
        }
        if (!dispatch) {
            pendingevents.push_back(ev);
            return true;
        }
        KXWindowId target = activewindow != 0 ? activewindow : ev.window;
        if (buffers.count(target) == 0 || blockedbymodal(target))
            return false;
        std::string text = !ev.text.empty() ? ev.text : (c != 0 ? std::string(1, char(c)) : std::string());
        uint32_t symbol = KXU_keysymbol(c, k, KXmodifierstate, press);
        if (press)
            KXdispatcher->wkdown(windowptr(target), text.c_str(), symbol);
        else
            KXdispatcher->wkup(windowptr(target), text.c_str(), symbol);
        return true;
    }
    case KXEV_WHEEL: {
        if (!dispatch || mousewindow == 0)
            return false;
        // The window hooks send the wheel's key to the control under the pointer (else its
        // card), not to the keyboard focus: up and down turn the vertical axis, left and right
        // the horizontal one.
        setmods(ev.modifiers);
        static const int32_t deltas[] = {1, -1, -1, 1};
        KXWindowEvent we = {};
        we.eventclass = 0x6D6F7573; // 'mous'
        we.kind = 10;
        we.wheelaxis = (ev.message & 3) < 2 ? 1 : 0;
        we.wheeldelta = deltas[ev.message & 3];
        WinEvtHndlr(we, windowptr(mousewindow));
        return true;
    }
    case KXEV_UPDATE:
        if (ev.window != 0 && ev.window == backdropwindow) {
            if (!backdroppixels.empty())
                backend->present(backdropwindow, backdroppixels.data(), uint32_t(facts.width) * 4,
                                 facts.width, facts.height, ev.rect);
            return false;
        }
        paint(ev.window, ev.rect, false);
        return false;
    case KXEV_DRAG_ENTER:
    case KXEV_DRAG_MOVE:
    case KXEV_DRAG_LEAVE:
    case KXEV_DRAG_DROP:
        return dragevent(ev);
    case KXEV_COMPOSE:
        if (!dispatch) {
            pendingevents.push_back(ev);
            return true;
        }
        compose(ev);
        return true;
    case KXEV_OS:
        setmods(ev.modifiers);
        if ((ev.message & 0xFF000000u) == 0xFA000000u) {
            // A pointer hidden while the user typed shows again as it moves: the stack gives
            // the window the cursor it asks for (none, when that is what it asks for).
            auto shown = buffers.find(ev.window);
            if (dispatch && shown != buffers.end() && shown->second.nocursor && KXdispatcher != nullptr) {
                KXStack *stack = KXdispatcher->findstackd(windowptr(ev.window));
                if (stack != nullptr)
                    stack->resetcursor(true);
            }
            mfocus(&ev, ev.window, ev.where, ev.local, dispatch);
            return true;
        }
        if ((ev.message & 0xFF000000u) == 0x01000000u) {
            // Another program became active (bit 0 clear), or this one again.
            if ((ev.message & 1) == 0)
                return suspend();
            resume();
        }
        return false;
    case KXEV_ACTIVATE:
        if (buffers.count(ev.window) == 0)
            return false;
        if (ev.message != 0) {
            if (blockedbymodal(ev.window)) {
                // Only the modal window may have the keyboard.
                for (const auto &b : buffers)
                    if (b.first != ev.window && (b.second.mode == WM_MODAL || b.second.mode == WM_SHEET))
                        backend->setfocus(b.first);
                return false;
            }
            if (activewindow != ev.window) {
                if (activewindow != 0)
                    KXdispatcher->wkunfocus(windowptr(activewindow));
                activewindow = ev.window;
                KXdispatcher->wkfocus(w);
            }
        } else if (activewindow == ev.window) {
            activewindow = 0;
            KXdispatcher->wkunfocus(w);
        }
        return false;
    case KXEV_CLOSE:
        if (buffers.count(ev.window) == 0 || blockedbymodal(ev.window))
            return false;
        KXdispatcher->wclose(w);
        return true;
    case KXEV_CONFIGURE: {
        auto it = buffers.find(ev.window);
        if (it == buffers.end())
            return false;
        // The buffer takes the new size before the stack draws into it.
        KXRectangle r;
        if (backend->getgeometry(ev.window, r))
            fitbuffer(it->second, r.width, r.height);
        KXdispatcher->configure(w);
        paint(ev.window, {0, 0, r.width, r.height}, false);
        return true;
    }
    case KXEV_ICONIFY: {
        if (buffers.count(ev.window) == 0)
            return false;
        // Minimised or restored by the user or the window manager.
        KXWindowEvent we = {};
        we.eventclass = 0x77696E64; // 'wind'
        we.kind = ev.message != 0 ? 67 : 70;
        WinEvtHndlr(we, w);
        return true;
    }
    case KXEV_SCREEN:
        screenchanged();
        return true;
    case KXEV_ENTER:
        mfocus(nullptr, ev.window, ev.where, ev.local, dispatch);
        return false;
    case KXEV_LEAVE:
        if (mousewindow == ev.window && !buttonheld) {
            if (dispatch && KXmousestackptr != nullptr)
                KXdispatcher->wmunfocus(w);
            mousewindow = 0;
            KXmousestackptr = nullptr;
        }
        return false;
    default:
        return false;
    }
}

bool KXWindowDevice::backdropevent(const KXPlatformEvent &ev, bool dispatch)
{
    // A click on the backdrop brings it to the front: the stacks go back over it.
    if (ev.what == KXEV_MOUSE_DOWN || (ev.what == KXEV_ACTIVATE && ev.message == 1))
        restack();
    bool press = ev.what == KXEV_MOUSE_DOWN, release = ev.what == KXEV_MOUSE_UP && backdroppress;
    if (!press && !release)
        return false;
    if (!dispatch) {
        pendingevents.push_back(ev);
        return true;
    }
    setmods(ev.modifiers);
    KXCard *card = KXdefaultstackptr != nullptr ? KXdefaultstackptr->getcurcard() : nullptr;
    if (press) {
        // The backdrop of the backdrop property tells the scripts of a click on it; a forced
        // one alone does not.
        if (!backdropon)
            return true;
        mbutton = ev.button == 3 || (ev.modifiers & KXMOD_CONTROL) != 0 ? 3 : 1;
        backdroppress = true;
        if (card != nullptr)
            card->message(KXM_mouse_down_in_backdrop, mbutton);
        return true;
    }
    backdroppress = false;
    if (backdropon && card != nullptr)
        card->message(KXM_mouse_up_in_backdrop, mbutton);
    return true;
}

void KXWindowDevice::updatemenubar(bool force)
{
    if (!display)
        return KXUIDC::updatemenubar(force);
    if (menumodel == nullptr)
        menumodel = std::make_unique<KXMenubarModel>();
    menumodel->update(force);
}

void KXWindowDevice::domenu(uint16_t id, uint16_t item)
{
    if (menumodel != nullptr)
        menumodel->domenu(id, item);
}

// ---- the selections and the clipboard ----

namespace
{

// A pasteboard over a selection of the backend; an empty one when nobody owns it.
KXPasteboard *selectionpasteboard(KXBackend *backend, KXSelectionKind kind)
{
    std::vector<std::string> targets;
    if (!backend->selectiontargets(kind, targets))
        targets.clear();
    return new (std::nothrow)
        KXTargetPasteboard(targets, [backend, kind](const std::string &target, std::string &bytes) {
            return backend->selectiondata(kind, target, bytes);
        });
}

bool publish(KXBackend *backend, KXSelectionKind kind, KXPasteboard *pasteboard)
{
    std::shared_ptr<KXOffer> offer;
    if (pasteboard != nullptr)
        offer = std::make_shared<KXPasteboardOffer>(pasteboard);
    return backend->setselection(kind, offer);
}

} // namespace

bool KXWindowDevice::ownsselection()
{
    return opened && backend->ownsselection(KXSEL_PRIMARY);
}

bool KXWindowDevice::setselection(KXPasteboard *pasteboard)
{
    return opened && publish(backend, KXSEL_PRIMARY, pasteboard);
}

KXPasteboard *KXWindowDevice::getselection()
{
    return opened ? selectionpasteboard(backend, KXSEL_PRIMARY) : nullptr;
}

void KXWindowDevice::flushclipboard()
{
    if (opened && backend->ownsselection(KXSEL_CLIPBOARD))
        backend->saveclipboard();
}

bool KXWindowDevice::ownsclipboard()
{
    return opened ? backend->ownsselection(KXSEL_CLIPBOARD) : KXUIDC::ownsclipboard();
}

bool KXWindowDevice::setclipboard(KXPasteboard *pasteboard)
{
    return opened ? publish(backend, KXSEL_CLIPBOARD, pasteboard) : KXUIDC::setclipboard(pasteboard);
}

KXPasteboard *KXWindowDevice::getclipboard()
{
    return opened ? selectionpasteboard(backend, KXSEL_CLIPBOARD) : KXUIDC::getclipboard();
}

// ---- the backdrop ----

bool KXWindowDevice::initialisebackdrop()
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

void KXWindowDevice::finalisebackdrop()
{
    if (backdropwindow != 0)
        backend->destroywindow(backdropwindow);
    backdropwindow = 0;
    backdroppixels.clear();
}

void KXWindowDevice::updatebackdrop()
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

void KXWindowDevice::restack()
{
    if (backdropwindow == 0 || (!backdropon && !backdropforced && !KXraisewindows))
        return;
    backend->raisewindow(backdropwindow);
    // Documents and dialogs first, palettes over them; each tier back to front.
    for (int tier = 0; tier < 2; tier++) {
        std::vector<KXWindowId> order;
        for (uint16_t n = 1; n <= buffers.size() + 8 && KXstacks != nullptr; n++) {
            KXStack *stack = KXstacks->getstack(n);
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

void KXWindowDevice::enablebackdrop(bool forced)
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

void KXWindowDevice::disablebackdrop(bool forced)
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

void KXWindowDevice::configurebackdrop(const KXColor &color, drawable *pattern, KXImage *badge)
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

void KXWindowDevice::enactraisewindows()
{
    if (KXraisewindows)
        initialisebackdrop();
    restack();
}

// ---- images for the window system ----

bool KXWindowDevice::imagepixels(KXImage *image, uint16_t &width, uint16_t &height,
                                 std::vector<uint32_t> &argb)
{
    argb.clear();
    if (image == nullptr)
        return false;
    image->open();
    const KXPixels *p = image->openedpixels();
    bool ok =
        p != nullptr && p->width != 0 && p->height != 0 && p->pixels.size() >= size_t(p->width) * p->height;
    if (ok) {
        if (width == 0 || height == 0) {
            width = p->width;
            height = p->height;
        }
        argb.resize(size_t(width) * height);
        bool alpha = p->alpha.size() >= p->pixels.size();
        bool mask = !alpha && p->mask.size() >= p->pixels.size();
        // Nearest pixel: each pixel of the result takes the one of the image it falls on.
        for (uint32_t y = 0; y < height; y++) {
            size_t sy = size_t(y) * p->height / height;
            for (uint32_t x = 0; x < width; x++) {
                size_t i = sy * p->width + size_t(x) * p->width / width;
                uint32_t a = alpha ? p->alpha[i] : mask ? (p->mask[i] != 0 ? 255 : 0) : 255;
                argb[size_t(y) * width + x] = (a << 24) | (p->pixels[i] & 0xFFFFFF);
            }
        }
    }
    image->close();
    return ok;
}

void KXWindowDevice::seticonmenu(const char *menu)
{
    if (!display)
        return KXUIDC::seticonmenu(menu);
    if (dockmenu == nullptr)
        dockmenu = std::make_unique<KXDockMenuModel>();
    dockmenu->set(menu);
}

void KXWindowDevice::setwindowicon(KXWindowptr window, KXImage *image)
{
    if (!opened || window == nullptr || buffers.count(id(window)) == 0)
        return;
    uint16_t width = 128, height = 128;
    std::vector<uint32_t> argb;
    if (!imagepixels(image, width, height, argb))
        width = height = 0;
    backend->setwindowicon(id(window), argb, width, height);
}

void KXWindowDevice::seticon(uint32_t iconid)
{
    if (!opened)
        return;
    uint16_t width = 128, height = 128;
    std::vector<uint32_t> argb;
    KXImage *image = iconid != 0 ? KXdispatcher->resolveimageid(iconid) : nullptr;
    if (!imagepixels(image, width, height, argb))
        width = height = 0;
    backend->seticon(argb, width, height);
}

// ---- the input method ----

void KXWindowDevice::openIME()
{
    imeopen = opened;
}

void KXWindowDevice::activateIME(bool activate)
{
    if (!imeopen)
        return;
    KXWindowId window = 0;
    if (activate) {
        KXStack *stack = KXactivefield != nullptr ? KXactivefield->getstack() : nullptr;
        window = stack != nullptr && stack->getw() != nullptr ? id(stack->getw()) : activewindow;
    }
    backend->setinput(window, window != 0 && KXinlineinput);
}

void KXWindowDevice::closeIME()
{
    if (imeopen)
        backend->setinput(0, false);
    imeopen = false;
}

namespace
{

// Text the input method gives, as characters: each as UTF-16 units and, when Mac Roman has it,
// as its native byte (0 when it has none).
struct ComposedText {
    std::vector<uint16_t> units;
    std::vector<uint32_t> starts; // each character's first unit, and the end
    std::string native;           // one byte a character
    std::vector<bool> hasnative;

    explicit ComposedText(const std::string &utf8)
    {
        const unsigned char *u = reinterpret_cast<const unsigned char *>(utf8.data());
        size_t n = utf8.size();
        for (size_t i = 0; i < n;) {
            KXUTF8Step step = kxutf8step(u, n, i);
            uint32_t v = uint32_t(step.value);
            if (!step.ok || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                v = 0xFFFD;
            i += step.length;
            starts.push_back(uint32_t(units.size()));
            if (v >= 0x10000) {
                units.push_back(uint16_t(0xD800 + ((v - 0x10000) >> 10)));
                units.push_back(uint16_t(0xDC00 + ((v - 0x10000) & 0x3FF)));
            } else
                units.push_back(uint16_t(v));
            unsigned char b = v < 0x10000 ? KXS_unicodetomacroman(uint16_t(v)) : '?';
            bool has = v == '?' || b != '?';
            hasnative.push_back(has);
            native += has ? char(b) : '?';
        }
        starts.push_back(uint32_t(units.size()));
    }
    int32_t length() const { return int32_t(native.size()); }
    // Whether characters [from, to) all have native bytes.
    bool isnative(int32_t from, int32_t to) const
    {
        for (int32_t i = from; i < to; i++)
            if (!hasnative[size_t(i)])
                return false;
        return true;
    }
    // Characters [from, to) as UTF-16 bytes in host order.
    KXString utf16(int32_t from, int32_t to) const
    {
        uint32_t a = starts[size_t(from)], b = starts[size_t(to)];
        return KXString(reinterpret_cast<const char *>(units.data() + a), (b - a) * 2);
    }
};

} // namespace

void KXWindowDevice::compose(const KXPlatformEvent &ev)
{
    KXField *field = KXactivefield;
    if (field == nullptr)
        return;
    // Counts and offsets are in characters. Characters Mac Roman has go into the field as native
    // text; a part with any it lacks goes in as Unicode, so that no character is lost.
    ComposedText text(ev.text);
    int32_t length = text.length();
    int32_t fixed = ev.fixed < 0 ? length : std::min(ev.fixed, length);
    std::string confirmed = text.native.substr(0, size_t(fixed));
    std::string rest = text.native.substr(size_t(fixed));
    bool dropped = false;
    if (fixed > 0 && !text.isnative(0, fixed)) {
        field->stopcomposition(true, false);
        field->finsertunicode(text.utf16(0, fixed));
    } else if (getkeyboardcharset() == 0) {
        if (fixed > 0) {
            // Confirmed characters arrive as typed keys. Every one of them: an input method
            // may confirm several at once, and none may be lost.
            field->stopcomposition(true, false);
            KXStack *stack = field->getstack();
            KXWindowptr w = stack != nullptr ? stack->getw() : nullptr;
            for (char c : confirmed) {
                char key[2] = {c, 0};
                KXdispatcher->wkdown(w, key, uint8_t(c));
                KXdispatcher->wkup(w, key, uint8_t(c));
            }
            if (KXactivefield != field)
                return; // a handler moved the focus or deleted the field
        } else {
            field->stopcomposition(false, true);
            dropped = true;
        }
    } else if (fixed > 0) {
        field->stopcomposition(true, false);
        field->finsert(KXString(confirmed.data(), uint32_t(confirmed.size())));
    }
    if (!dropped && ev.fixed >= 0) {
        if (fixed != length) {
            field->startcomposition();
            if (text.isnative(fixed, length))
                field->finsert(KXString(rest.data(), uint32_t(rest.size())));
            else
                field->finsertunicode(text.utf16(fixed, length));
            // The cursor and the converted range count from the composition's start.
            if (ev.caret >= 0)
                field->setcompositioncursoroffset(uint16_t(std::clamp(ev.caret - fixed, 0, length - fixed)));
            int32_t from = std::clamp(int32_t(ev.convertfrom) - fixed, 0, 255);
            int32_t to = std::clamp(int32_t(ev.convertto) - fixed, from, 255);
            field->setcompositionconvertingrange(uint8_t(from), uint8_t(to));
        } else if (length == 0)
            field->stopcomposition(true, false);
    }
    KXRectangle spot;
    KXStack *stack = field->getstack();
    if (KXField::iscomposing() && stack != nullptr && stack->getw() != nullptr &&
        field->getcompositionrect(spot, -1))
        backend->setinputspot(id(stack->getw()), spot);
}

// ---- drag and drop ----

uint16_t KXWindowDevice::swapmods(uint16_t modifiers)
{
    uint16_t old = KXmodifierstate;
    KXmodifierstate = modifiers;
    return old;
}

bool KXWindowDevice::dragevent(const KXPlatformEvent &ev)
{
    KXWindowptr w = windowptr(ev.window);
    if (buffers.count(ev.window) == 0 || KXdispatcher->findstackd(w) == nullptr) {
        // Not a stack's window: drags are refused there.
        if (ev.what == KXEV_DRAG_MOVE)
            backend->dragstatus(ev.window, KXDRAG_NONE);
        else if (ev.what == KXEV_DRAG_DROP)
            backend->dragfinished(ev.window, KXDRAG_NONE);
        return false;
    }
    uint16_t saved = swapmods(ev.modifiers);
    switch (ev.what) {
    case KXEV_DRAG_ENTER: {
        KXBackend *b = backend;
        std::vector<std::string> targets;
        if (!backend->dragtargets(targets))
            targets.clear();
        KXPasteboard *pasteboard = new (std::nothrow)
            KXTargetPasteboard(targets, [b](const std::string &target, std::string &bytes) {
                return b->dragdata(target, bytes);
            });
        KXdispatcher->wmdragenter(w, pasteboard);
        if (pasteboard != nullptr)
            pasteboard->Release();
        break;
    }
    case KXEV_DRAG_MOVE:
        backend->dragstatus(ev.window, KXdispatcher->wmdragmove(w, ev.local.x, ev.local.y));
        break;
    case KXEV_DRAG_LEAVE:
        KXdispatcher->wmdragleave(w);
        break;
    case KXEV_DRAG_DROP: {
        uint32_t action = KXdispatcher->wmdragmove(w, ev.local.x, ev.local.y);
        if (action != KXDRAG_NONE)
            action = KXdispatcher->wmdragdrop(w);
        else
            KXdispatcher->wmdragleave(w);
        backend->dragfinished(ev.window, action);
        break;
    }
    default:
        break;
    }
    KXmodifierstate = saved;
    return true;
}

namespace
{

// The engine's own drag over its own windows goes straight to the dispatcher, as a drag from
// another program would, with the drag's modifiers in force during each call.
class OwnDragTracker : public KXDragTracker
{
  public:
    uint32_t over(KXWindowId window, const KXPoint &local, uint16_t modifiers) override
    {
        KXWindowptr w = KXWindowDevice::windowptr(window);
        if (KXdispatcher->findstackd(w) == nullptr)
            return KXDRAG_NONE;
        uint16_t saved = KXmodifierstate;
        KXmodifierstate = modifiers;
        if (window != entered) {
            if (entered != 0)
                KXdispatcher->wmdragleave(KXWindowDevice::windowptr(entered));
            entered = window;
            KXdispatcher->wmdragenter(w, nullptr);
        }
        uint32_t action = KXdispatcher->wmdragmove(w, local.x, local.y);
        last = local;
        lastmods = modifiers;
        KXmodifierstate = saved;
        return action;
    }
    void leave(KXWindowId window) override
    {
        if (window != entered || entered == 0)
            return;
        KXdispatcher->wmdragleave(KXWindowDevice::windowptr(window));
        entered = 0;
    }
    uint32_t drop(KXWindowId window) override
    {
        if (window != entered || entered == 0)
            return KXDRAG_NONE;
        KXWindowptr w = KXWindowDevice::windowptr(window);
        uint16_t saved = KXmodifierstate;
        KXmodifierstate = lastmods;
        uint32_t action = KXdispatcher->wmdragmove(w, last.x, last.y);
        if (action != KXDRAG_NONE)
            action = KXdispatcher->wmdragdrop(w);
        else
            KXdispatcher->wmdragleave(w);
        entered = 0;
        KXmodifierstate = saved;
        return action;
    }

  private:
    KXWindowId entered = 0;
    KXPoint last = {0, 0};
    uint16_t lastmods = 0;
};

} // namespace

KXDragAction KXWindowDevice::dodragdrop(KXPasteboard *pasteboard, KXDragAction allowed, KXImage *image,
                                        const KXPoint *offset)
{
    if (!opened || pasteboard == nullptr)
        return KXDRAG_NONE;
    auto offer = std::make_shared<KXPasteboardOffer>(pasteboard);
    if (offer->targets().empty())
        return KXDRAG_NONE;
    // The image follows the pointer, its top left at minus the offset from it.
    uint16_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    if (imagepixels(image, width, height, argb)) {
        KXPoint at = offset != nullptr ? KXPoint{int16_t(-offset->x), int16_t(-offset->y)} : KXPoint{0, 0};
        backend->setdragimage(argb, width, height, at);
    }
    OwnDragTracker tracker;
    uint32_t action = backend->dodrag(offer, allowed, tracker);
    // The press that started the drag ended with it.
    buttonheld = false;
    KXbuttonstate = 0;
    if (action == KXDRAG_NONE)
        return KXDRAG_NONE;
    return (action & KXDRAG_MOVE) != 0   ? KXDRAG_MOVE
           : (action & KXDRAG_LINK) != 0 ? KXDRAG_LINK
                                         : KXDRAG_COPY;
}
