// The selections, the clipboard and the engine's own drags over the backend: the engine's
// pasteboards are offered as the window system's selections and drags, and other programs'
// selections are read as pasteboards, the backend converting them to and from the target names.
// Without a display, and until the device is open, the clipboard is a store inside the process,
// so copy and paste work within one run, and there are no drags.
#include "uidc.h"

#include "control.h"
#include "devicehooks.h"
#include "stack.h"
#include "transferdata.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

KXPasteboard *KXUIDC::selectionpasteboard(KXSelectionKind kind)
{
    std::vector<std::string> targets;
    if (!backend->selectiontargets(kind, targets))
        targets.clear();
    KXBackend *b = backend;
    return backend->pasteboardof(targets, [b, kind](const std::string &target, std::string &bytes) {
        return b->selectiondata(kind, target, bytes);
    });
}

bool KXUIDC::publish(KXSelectionKind kind, KXPasteboard *pasteboard)
{
    return backend->setselection(kind, backend->offerof(pasteboard));
}

bool KXUIDC::ownsselection()
{
    return opened && backend->ownsselection(KXSEL_PRIMARY);
}

bool KXUIDC::setselection(KXPasteboard *pasteboard)
{
    return opened && publish(KXSEL_PRIMARY, pasteboard);
}

KXPasteboard *KXUIDC::getselection()
{
    return opened ? selectionpasteboard(KXSEL_PRIMARY) : nullptr;
}

void KXUIDC::flushclipboard()
{
    if (opened && backend->ownsselection(KXSEL_CLIPBOARD))
        backend->saveclipboard();
}

bool KXUIDC::ownsclipboard()
{
    return opened ? backend->ownsselection(KXSEL_CLIPBOARD) : true;
}

bool KXUIDC::setclipboard(KXPasteboard *pasteboard)
{
    if (opened)
        return publish(KXSEL_CLIPBOARD, pasteboard);
    // Kept inside the process: one reference to the last pasteboard published.
    if (pasteboard == nullptr)
        return false;
    pasteboard->Retain();
    if (clipboard != nullptr)
        clipboard->Release();
    clipboard = pasteboard;
    return true;
}

KXPasteboard *KXUIDC::getclipboard()
{
    if (opened)
        return selectionpasteboard(KXSEL_CLIPBOARD);
    if (clipboard != nullptr)
        return clipboard->Retain();
    return new (std::nothrow) KXLocalPasteboard;
}

namespace
{

// The engine's own drag over its own windows goes straight to the windows' client, as a drag
// from another program would, with the drag's modifiers in force during each call. Without a
// client no window takes the drag.
class OwnDragTracker : public KXDragTracker
{
  public:
    uint32_t over(KXWindowId window, const KXPoint &local, uint16_t modifiers) override
    {
        KXWindowptr w = KXUIDC::windowptr(window);
        KXWindowClient *client = KXwindowclient;
        if (client == nullptr || client->findstackd(w) == nullptr)
            return KXDRAG_NONE;
        uint16_t saved = KXmodifierstate;
        KXmodifierstate = modifiers;
        if (window != entered) {
            if (entered != 0)
                client->wmdragleave(KXUIDC::windowptr(entered));
            entered = window;
            client->wmdragenter(w, nullptr);
        }
        uint32_t action = client->wmdragmove(w, local.x, local.y);
        last = local;
        lastmods = modifiers;
        KXmodifierstate = saved;
        return action;
    }
    void leave(KXWindowId window) override
    {
        if (window != entered || entered == 0)
            return;
        if (KXwindowclient != nullptr)
            KXwindowclient->wmdragleave(KXUIDC::windowptr(window));
        entered = 0;
    }
    uint32_t drop(KXWindowId window) override
    {
        if (window != entered || entered == 0)
            return KXDRAG_NONE;
        KXWindowClient *client = KXwindowclient;
        if (client == nullptr) {
            entered = 0;
            return KXDRAG_NONE;
        }
        KXWindowptr w = KXUIDC::windowptr(window);
        uint16_t saved = KXmodifierstate;
        KXmodifierstate = lastmods;
        uint32_t action = client->wmdragmove(w, last.x, last.y);
        if (action != KXDRAG_NONE)
            action = client->wmdragdrop(w);
        else
            client->wmdragleave(w);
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

KXDragAction KXUIDC::dodragdrop(KXPasteboard *pasteboard, KXDragAction allowed, KXImage *image,
                                const KXPoint *offset)
{
    if (!opened || pasteboard == nullptr)
        return KXDRAG_NONE;
    std::shared_ptr<KXOffer> offer = backend->offerof(pasteboard);
    if (offer == nullptr || offer->targets().empty())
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
