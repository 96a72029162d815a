// The selections and the clipboard over the backend: the engine's pasteboards are offered as the
// window system's selections and other programs' selections are read as pasteboards, the
// backend converting them to and from the target names. Without a display, and until the device
// is open, the clipboard is a store inside the process, so copy and paste work within one run.
#include "uidc.h"

#include "transferdata.h"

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
