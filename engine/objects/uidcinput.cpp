// The turn of input the event loop asks the screen device for: the backend's events routed into
// the stacks, cards, fields and menus through the dispatcher, with click counting, held-back
// events, the modal rules, activation and the backdrop's clicks. What lies above the object
// model (the input method's text into the field, the drags of other programs) the device layer
// serves through the device's input hooks.
#include "uidc.h"

#include "card.h"
#include "control.h"
#include "devicehooks.h"
#include "dispatch.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "object.h"
#include "processes.h"
#include "stack.h"
#include "stacklist.h"
#include "windowhooks.h"

#include <cstdlib>
#include <string>

namespace
{

// The event kinds of flushEvents' names: all, mouseDown, mouseUp, keyDown, keyUp, autoKey, disk,
// activate, highLevel, system.
const uint16_t flushkinds[] = {0, 1, 2, 3, 4, 5, 7, 8, 23, 15};

} // namespace

namespace
{

// Without the device layer the composition has nowhere to go and drags are refused.
void nocompose(KXUIDC &, const KXPlatformEvent &) {}

bool nodrag(KXUIDC &device, const KXPlatformEvent &event)
{
    if (event.what == KXEV_DRAG_MOVE)
        device.getbackend()->dragstatus(event.window, KXDRAG_NONE);
    else if (event.what == KXEV_DRAG_DROP)
        device.getbackend()->dragfinished(event.window, KXDRAG_NONE);
    return false;
}

} // namespace

KXDeviceInputHooks KXdeviceinputhooks = {nocompose, nodrag};

void KXUIDC::screenchanged()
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

void KXUIDC::clearmdown(uint16_t which)
{
    if (!buttonheld)
        return;
    KXbuttonstate = 0;
    buttonheld = false;
    if (mousewindow != 0)
        KXdispatcher->wmup(windowptr(mousewindow), which);
}

bool KXUIDC::suspend()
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

void KXUIDC::resume()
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

void KXUIDC::flushevents(uint8_t kind)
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

bool KXUIDC::handle(double sleep, bool dispatch, bool, bool &abort)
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

bool KXUIDC::dispatchevent(const KXPlatformEvent &ev, bool dispatch, bool &abort)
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
        // the horizontal one. A delta of 0 or more is up or left: the keys that scroll a field
        // up and left.
        setmods(ev.modifiers);
        static const int32_t deltas[] = {1, -1, 1, -1};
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
        return KXdeviceinputhooks.drag(*this, ev);
    case KXEV_COMPOSE:
        if (!dispatch) {
            pendingevents.push_back(ev);
            return true;
        }
        KXdeviceinputhooks.compose(*this, ev);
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

bool KXUIDC::backdropevent(const KXPlatformEvent &ev, bool dispatch)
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
