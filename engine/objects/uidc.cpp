// The base screen device: the device without a user interface that KXscreen holds by default,
// the answers of a machine without a user interface, window geometry texts and the beep-sound
// choice; its entry points of the event loop hand over to the engine's loop (eventloop.h), and
// the abort key, which serves the sockets while scripts run.
#include "uidc.h"

#include "colornames.h"
#include "dispatch.h"
#include "fontlist.h"
#include "globalsettings.h"
#include "group.h"
#include "kindhooks.h"
#include "nullbackend.h"
#include "parameter.h"
#include "scriptenv.h"
#include "sockets.h"
#include "transferdata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace
{

// Any non-null address that no platform operation receives back in the base device; zeroed
// and large enough to be read as a handle (a drawable of type window with no handle).
alignas(16) char placeholder_storage[32];

template <class T> T *placeholder()
{
    return reinterpret_cast<T *>(placeholder_storage);
}

const char beep_system[] = "system";
const char beep_internal[] = "internal";

} // namespace

// ---- construction ----

KXUIDC *KXU_newnouidevice()
{
    return new KXUIDC(new KXNullBackend);
}

KXUIDC *KXU_idledevice()
{
    static KXUIDC *const device = KXU_newnouidevice();
    return device;
}

KXUIDC *KXscreen = KXU_idledevice();

// ---- the device's client and the stacks' order ----

KXWindowClient *KXwindowclient = nullptr;

namespace
{
std::vector<KXStack *> noorder()
{
    return {};
}
KXStack *norestack(KXStack *)
{
    return nullptr;
}
KXStack *nostack(uint16_t)
{
    return nullptr;
}
} // namespace

KXWindowOrderHooks KXwindoworderhooks = {noorder, norestack, nostack};

KXUIDC::KXUIDC() : KXUIDC(new KXNullBackend) {}

KXUIDC::KXUIDC(KXBackend *b)
    : colors(nullptr), colornames(nullptr), colorallocs(nullptr), ncolors(0), colorsread(false),
      white_pixel(), black_pixel(), gray_pixel(), background_pixel(), fixedshifts(), beepsound(nullptr),
      clipboard(nullptr), backend(b), display(b->hasdisplay()), opened(false), displays(nullptr),
      ndisplays(0), lockmods(0), modalclosed(false)
{
}

KXUIDC::~KXUIDC()
{
    // The cursors this device made go with it, and the slots that showed them forget them.
    for (KXCursor *&c : KXcursors)
        for (KXCursor *mine : cursors)
            if (c == mine)
                c = nullptr;
    if (KXdefaultcursor != nullptr)
        for (KXCursor *mine : cursors)
            if (KXdefaultcursor == mine)
                KXdefaultcursor = nullptr;
    for (KXCursor *c : cursors)
        delete c;
    for (KXCursor *c : imagecursors) {
        if (KXcursor == c)
            KXcursor = nullptr;
        if (KXdefaultcursor == c)
            KXdefaultcursor = nullptr;
        delete c;
    }
    if (opened)
        backend->close();
    delete[] displays;
    delete backend;
    for (int16_t i = 0; i < ncolors; i++)
        delete[] colornames[i];
    delete[] colornames;
    delete[] colors;
    delete[] colorallocs;
    if (clipboard != nullptr)
        clipboard->Release();
}

// ---- the entry points of the event loop ----

void KXUIDC::addmessage(KXObject *object, char *message, double time, KXParameter *params)
{
    if (KXeventloop != nullptr)
        KXeventloop->addmessage(object, message, time, params);
    else {
        KXParameter::deletelist(params);
        delete[] message;
    }
}

void KXUIDC::delaymessage(KXObject *object, char *message, char *param1, char *param2)
{
    KXscreen_delaymessage(object, message, param1, param2);
}

bool KXUIDC::wait(double duration, bool dispatch, bool anyevent)
{
    if (KXeventloop != nullptr)
        return KXeventloop->wait(duration, dispatch, anyevent);
    KXU_pollsockets(duration);
    return false;
}

// ---- the headless answers ----

int KXUIDC::textwidth(KXFontStruct *font, const char *text, uint16_t length, bool unicode)
{
    return KXF_textwidth(font, text, length, unicode);
}
KXCursor *KXcursors[KX_NCURSORS] = {};
KXCursor *KXdefaultcursor = nullptr;

const KXDisplay *KXUIDC::getnearestdisplay(const KXRectangle &rect)
{
    const KXDisplay *displays = nullptr;
    uint16_t count = getdisplays(displays);
    if (count == 0 || displays == nullptr)
        return nullptr;
    const KXDisplay *best = nullptr;
    int64_t bestarea = 0;
    const KXDisplay *nearest = nullptr;
    int64_t nearestdistance = 0;
    int64_t cx = int64_t(rect.x) + rect.width / 2;
    int64_t cy = int64_t(rect.y) + rect.height / 2;
    for (uint16_t i = 0; i < count; i++) {
        const KXRectangle &w = displays[i].workarea;
        int64_t left = rect.x > w.x ? rect.x : w.x;
        int64_t top = rect.y > w.y ? rect.y : w.y;
        int64_t right = std::min(int64_t(rect.x) + rect.width, int64_t(w.x) + w.width);
        int64_t bottom = std::min(int64_t(rect.y) + rect.height, int64_t(w.y) + w.height);
        int64_t area = (right > left && bottom > top) ? (right - left) * (bottom - top) : 0;
        if (area > bestarea) {
            bestarea = area;
            best = &displays[i];
        }
        int64_t ddx = cx - (int64_t(w.x) + w.width / 2);
        int64_t ddy = cy - (int64_t(w.y) + w.height / 2);
        int64_t distance = ddx * ddx + ddy * ddy;
        if (nearest == nullptr || distance < nearestdistance) {
            nearest = &displays[i];
            nearestdistance = distance;
        }
    }
    return best != nullptr ? best : nearest;
}

// Pixmaps and drawing contexts: uidcdrawing.cpp.
drawable *KXUIDC::createstipple(uint16_t, uint16_t, uint32_t *)
{
    return placeholder<drawable>();
}

// Rasters: uidcraster.cpp.

KXCursor *KXUIDC::createcursor(KXImage *image, KXImage *, uint16_t width, uint16_t height, int16_t xhot,
                               int16_t yhot, KXColor *, uint16_t)
{
    // Without a display a cursor is a stand-in that nothing shows.
    if (!display)
        return placeholder<KXCursor>();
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

bool KXUIDC::uint4towindow(uint32_t, KXWindowptr &window)
{
    window = placeholder<KXWindowHandle>();
    return true;
}

uint16_t KXUIDC::getpad()
{
    return 32;
}
KXWindowptr KXUIDC::getroot()
{
    return placeholder<KXWindowHandle>();
}
// Every device draws into 32-bit true-colour pixmaps and back buffers: a colour's pixel is its components,
// red, green and blue in the low 24 bits. The top byte stays 0 (the drawing adds the opacity), so no colour,
// white included, has the pixel 0xFFFFFFFF that marks a colour slot holding none.
void KXUIDC::alloccolor(KXColor &color, bool)
{
    color.pixel =
        (uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) | uint32_t(color.blue >> 8);
}
// The inverse of alloccolor: the components from the pixel's red, green and blue bytes.
void KXUIDC::querycolor(KXColor &color, bool)
{
    uint32_t r = (color.pixel >> 16) & 0xFF, g = (color.pixel >> 8) & 0xFF, b = color.pixel & 0xFF;
    color.red = uint16_t(r << 8 | r);
    color.green = uint16_t(g << 8 | g);
    color.blue = uint16_t(b << 8 | b);
}
// The screen's pixels are true colour (the memory contexts and the windowed device alike), so
// the palette is the standard one at every depth.
void KXUIDC::getpaletteentry(uint16_t index, KXColor &color)
{
    if (index > 255) {
        color.pixel = index;
        return;
    }
    KXU_paletteentry(index + 1, color);
    alloccolor(color, false);
}
KXColor *KXUIDC::getaccentcolors()
{
    return nullptr;
}
void KXUIDC::updatemenubar(bool force)
{
    if (display) {
        KXkindhooks.updatemenubar(menumodel, force);
        return;
    }
    if (KXdefaultmenubar == nullptr)
        KXdefaultmenubar = KXmenubar;
    KXGroup *bar = KXmenubar != nullptr ? KXmenubar : KXdefaultmenubar;
    if (bar == nullptr)
        return;
    for (KXControl *c : KXRing(bar->getcontrols()))
        c->preparemenu();
}

uint8_t KXUIDC::fontnametocharset(const char *)
{
    return 0;
}

void KXUIDC::domenu(uint16_t id, uint16_t item)
{
    if (menumodel != nullptr)
        KXkindhooks.domenu(*menumodel, id, item);
}

void KXUIDC::seticonmenu(const char *menu)
{
    if (display)
        KXkindhooks.seticonmenu(dockmenu, menu);
}

// Scripts of another language run in JavaScript, with or without a user interface.
KXScriptEnvironment *KXUIDC::createscriptenvironment(const char *)
{
    return KXS_newjavascriptenvironment();
}

// ---- geometry texts ----

namespace
{

// Reads an optional sign and decimal digits; a sign alone reads as 0. False when nothing was
// consumed. Values beyond 32 bits are held at the limit.
bool readnumber(const char *&p, int32_t &value)
{
    const char *start = p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < INT32_MAX)
            n = n * 10 + (*p - '0');
        p++;
    }
    if (n > INT32_MAX)
        n = INT32_MAX;
    value = int32_t(negative ? -n : n);
    return p != start;
}

} // namespace

bool KXUIDC::position(const char *geometry, KXRectangle &rect)
{
    if (geometry == nullptr || *geometry == '\0')
        return false;
    const char *p = geometry;
    if (*p == '=')
        p++;
    int32_t n;
    if (*p != '+' && *p != '-' && *p != 'x') {
        if (!readnumber(p, n))
            return false;
        rect.width = uint16_t(n);
    }
    if (*p == 'x' || *p == 'X') {
        p++;
        if (!readnumber(p, n))
            return false;
        rect.height = uint16_t(n);
    }
    if (*p == '+' || *p == '-') {
        bool fromright = *p++ == '-';
        if (!readnumber(p, n))
            return false;
        rect.x = int16_t(fromright ? int32_t(getwidth()) - n - rect.width : n);
        if (*p == '+' || *p == '-') {
            bool frombottom = *p++ == '-';
            if (!readnumber(p, n))
                return false;
            rect.y = int16_t(frombottom ? int32_t(getheight()) - n - rect.height : n);
        }
    }
    return *p == '\0';
}

void KXUIDC::getfixed(uint16_t &rs, uint16_t &gs, uint16_t &bs, uint16_t &rw, uint16_t &gw, uint16_t &bw)
{
    rs = fixedshifts[0];
    gs = fixedshifts[1];
    bs = fixedshifts[2];
    rw = fixedshifts[3];
    gw = fixedshifts[4];
    bw = fixedshifts[5];
}

const char *KXUIDC::getbeepsound()
{
    return beepsound != nullptr ? beepsound : beep_system;
}

bool KXUIDC::setbeepsound(const char *sound)
{
    if (sound == nullptr)
        return false;
    if (strcasecmp(sound, beep_internal) == 0)
        beepsound = beep_internal;
    else if (strcasecmp(sound, beep_system) == 0)
        beepsound = beep_system;
    else
        return false;
    return true;
}

// ---- the abort key ----

namespace
{

// Sockets are served while scripts run; their results wait in the message queue.
bool servesockets()
{
    KXS_handle_sockets();
    return false;
}

} // namespace

bool KXUIDC::abortkey()
{
    if (!display)
        return servesockets();
    if (KXabortscript)
        return true;
    if (!opened)
        return servesockets();
    double now = KXS_time();
    if (now < abortlook)
        return false;
    abortlook = now + 0.5;
    bool cancel = backend->cancelkey();
    if (!cancel)
        return servesockets();
    if (KXallowinterrupts && (KXdefaultstackptr == nullptr || !KXdefaultstackptr->getflag(F_CANT_ABORT)))
        return true;
    KXinterrupt = true;
    return false;
}

bool KXscreen_abortkey()
{
    return KXscreen->abortkey();
}

void KXscreen_flush(KXStack *stack)
{
    if (stack != nullptr)
        KXscreen->flush(stack->getw());
}
