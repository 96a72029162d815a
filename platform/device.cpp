// The windowed screen device over a backend: opening, the screen's facts, the windows of stacks,
// the pointer and focus, and the turn of input.
#include "device.h"

#include "dispatch.h"
#include "eventloop.h"
#include "execpoint.h"
#include "processes.h"
#include "textencoding.h"

#include <cstring>
#include <new>

// Passes the engine's screen, window, pointer and focus calls to a backend that the device owns
// and deletes. open must succeed first: it opens the backend, copies its facts and builds the
// display list from them; until then the size getters answer with KXUIDC's values. Callers hold
// windows as pointers and the backend knows them as ids, which id converts by a plain cast. Each
// call of handle takes at most one backend event and gives it to dispatchevent, which a subclass
// can override.
KXWindowDevice::KXWindowDevice(KXBackend *b) : backend(b), opened(false), displays(nullptr), ndisplays(0) {}

KXWindowDevice::~KXWindowDevice()
{
    if (opened)
        backend->close();
    delete[] displays;
    delete backend;
}

bool KXWindowDevice::open()
{
    if (opened)
        return true;
    openerror.clear();
    if (!backend->open(openerror))
        return false;
    opened = true;
    backend->screen(facts);
    // A closed device can be opened again, so the list from the earlier open is freed first.
    delete[] displays;
    displays = nullptr;
    ndisplays = 0;
    size_t n = facts.viewports.size();
    if (n > 0) {
        // If this allocation fails, open still succeeds and getdisplays reports a null list with
        // count 0.
        displays = new (std::nothrow) KXDisplay[n];
        if (displays != nullptr) {
            for (size_t i = 0; i < n; i++) {
                displays[i].index = uint32_t(i);
                displays[i].viewport = facts.viewports[i];
                // With fewer work areas than viewports, the remaining displays use their whole
                // viewport.
                displays[i].workarea = i < facts.workareas.size() ? facts.workareas[i] : facts.viewports[i];
            }
            ndisplays = uint16_t(n);
        }
    }
    return true;
}

bool KXWindowDevice::close(bool)
{
    if (opened) {
        backend->close();
        opened = false;
    }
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

uint16_t KXWindowDevice::getwidthmm()
{
    return opened ? facts.widthmm : KXUIDC::getwidthmm();
}

uint16_t KXWindowDevice::getheightmm()
{
    return opened ? facts.heightmm : KXUIDC::getheightmm();
}

uint16_t KXWindowDevice::getdisplays(const KXDisplay *&out)
{
    out = displays;
    return ndisplays;
}

void KXWindowDevice::getvendorstring(KXExecPoint &ep)
{
    ep.copysvalue(facts.vendor.data(), uint32_t(facts.vendor.size()));
}

bool KXWindowDevice::getwindowgeometry(KXWindowptr window, KXRectangle &rect)
{
    return window != nullptr && backend->getgeometry(id(window), rect);
}

void KXWindowDevice::destroywindow(KXWindowptr &window)
{
    if (window != nullptr)
        backend->destroywindow(id(window));
    // The caller's own pointer is cleared, so a second call with it does nothing.
    window = nullptr;
}

void KXWindowDevice::raisewindow(KXWindowptr window)
{
    if (window != nullptr)
        backend->raisewindow(id(window));
}

void KXWindowDevice::iconifywindow(KXWindowptr window)
{
    if (window != nullptr)
        backend->iconifywindow(id(window), true);
}

void KXWindowDevice::uniconifywindow(KXWindowptr window)
{
    if (window != nullptr)
        backend->iconifywindow(id(window), false);
}

void KXWindowDevice::setname(KXWindowptr window, const char *name)
{
    if (window == nullptr || name == nullptr)
        return;
    // Titles are native text inside the engine and UTF-8 at the window system.
    uint32_t length = uint32_t(strlen(name));
    // Leaves room for three UTF-8 bytes per native byte plus one, so a 10-byte title gets 31 and
    // an empty one still has a first byte to point at. out carries that room in and the length
    // used back.
    std::string utf8(size_t(length) * 3 + 1, '\0');
    uint32_t out = uint32_t(utf8.size());
    KXS_nativetoutf8(name, length, &utf8[0], out);
    utf8.resize(out);
    backend->settitle(id(window), utf8);
}

void KXWindowDevice::grabpointer(KXWindowptr window)
{
    backend->grabpointer(id(window));
}

void KXWindowDevice::ungrabpointer()
{
    backend->ungrabpointer();
}

void KXWindowDevice::setinputfocus(KXWindowptr window)
{
    if (window != nullptr)
        backend->setfocus(id(window));
}

void KXWindowDevice::beep()
{
    backend->beep(0);
}

bool KXWindowDevice::handle(double sleep, bool dispatch, bool, bool &abort)
{
    abort = false;
    KXPlatformEvent event;
    bool handled = false;
    // Events already waiting are taken before sleeping.
    if (backend->nextevent(event)) {
        dispatchevent(event, dispatch, abort);
        return true;
    }
    // Written as a negation so that a NaN also becomes 0.
    if (!(sleep > 0.0))
        sleep = 0.0;
    if (sleep > KXmaxwait)
        sleep = KXmaxwait;
    handled = KXS_poll(sleep, backend->eventfd());
    // An event that arrived during the wait is delivered in this same turn. Without one, the
    // result of KXS_poll stands.
    if (backend->nextevent(event)) {
        dispatchevent(event, dispatch, abort);
        handled = true;
    }
    return handled;
}

// This base version delivers nothing: it only tells whether the event is a real one, and leaves
// abort as handle set it.
bool KXWindowDevice::dispatchevent(const KXPlatformEvent &event, bool, bool &)
{
    return event.what != KXEV_NULL;
}
