// The windowed screen device over a backend: opening, the screen's facts, the windows of stacks
// and their back buffers, the pointer and keyboard, and the turn of input with click counting,
// held-back events, modal windows and activation.
#include "device.h"

#include "dispatch.h"
#include "field.h"
#include "textencoding.h"
#include "transfer.h"
#include "utf8step.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{
void compose(KXUIDC &device, const KXPlatformEvent &event);
bool dragevent(KXUIDC &device, const KXPlatformEvent &event);
} // namespace

KXWindowDevice::KXWindowDevice(KXBackend *b) : KXUIDC(b)
{
    // The input that reaches above the object model is served here.
    KXdeviceinputhooks.compose = compose;
    KXdeviceinputhooks.drag = dragevent;
}

KXWindowDevice::~KXWindowDevice() = default;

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

// ---- the input method ----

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

// The input method's text changed: its confirmed part goes into the active field, the rest
// stands there as the composition.
void compose(KXUIDC &device, const KXPlatformEvent &ev)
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
    } else if (device.getkeyboardcharset() == 0) {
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
        device.getbackend()->setinputspot(KXUIDC::id(stack->getw()), spot);
}

// ---- drag and drop ----

// A drag from another program over a window: entering, moving, leaving, dropped, with the drag's
// modifiers in force for the length of each dispatcher call.
bool dragevent(KXUIDC &device, const KXPlatformEvent &ev)
{
    KXBackend *backend = device.getbackend();
    KXWindowptr w = KXUIDC::windowptr(ev.window);
    if (!device.haswindow(ev.window) || KXdispatcher->findstackd(w) == nullptr) {
        // Not a stack's window: drags are refused there.
        if (ev.what == KXEV_DRAG_MOVE)
            backend->dragstatus(ev.window, KXDRAG_NONE);
        else if (ev.what == KXEV_DRAG_DROP)
            backend->dragfinished(ev.window, KXDRAG_NONE);
        return false;
    }
    uint16_t saved = KXmodifierstate;
    KXmodifierstate = ev.modifiers;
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

} // namespace
