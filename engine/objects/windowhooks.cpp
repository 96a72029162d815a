// Window events into stack operations, and the definition procedures of borderless and shaped
// windows.
#include "windowhooks.h"

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "group.h"
#include "messagenames.h"
#include "objptr.h"
#include "stack.h"
#include "uidc.h"

#include <cstring>
#include <vector>

namespace
{

constexpr uint32_t code(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

const uint32_t WHEEL_VERTICAL_KEY = 0xFF1C;
const uint32_t WHEEL_HORIZONTAL_KEY = 0xFF1E;

// The displays as last seen, to tell a reconfiguration that changed something.
std::vector<KXDisplay> s_displays;
bool s_displaysknown = false;

// The stack whose window (or one of whose substacks' windows) has the handle.
KXStack *findstackd(KXWindowptr window)
{
    if (window == nullptr || KXdispatcher == nullptr)
        return nullptr;
    for (KXStack *s : KXRing(KXdispatcher->getstacks())) {
        if (s->getw() == window)
            return s;
        for (KXStack *sub : KXRing(s->getsubstacks()))
            if (sub->getw() == window)
                return sub;
    }
    return nullptr;
}

std::vector<KXDisplay> readdisplays()
{
    std::vector<KXDisplay> list;
    const KXDisplay *displays = nullptr;
    uint16_t n = KXscreen->getdisplays(displays);
    if (displays != nullptr)
        list.assign(displays, displays + n);
    return list;
}

bool samedisplays(const std::vector<KXDisplay> &a, const std::vector<KXDisplay> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].index != b[i].index || memcmp(&a[i].viewport, &b[i].viewport, sizeof(KXRectangle)) != 0 ||
            memcmp(&a[i].workarea, &b[i].workarea, sizeof(KXRectangle)) != 0)
            return false;
    return true;
}

// The mouse wheel: a key-down of the wheel's key to the control under the mouse, else the card.
int32_t wheel(const KXWindowEvent &event)
{
    if (KXmousestackptr == nullptr)
        return KX_EVENT_NOT_HANDLED;
    KXCard *card = KXmousestackptr->getcurcard();
    if (card == nullptr)
        return KX_EVENT_NOT_HANDLED;
    KXObject *target = card;
    if (card->getmfocusedptr() != nullptr && card->getmfocusedptr()->getref() != nullptr)
        target = card->getmfocusedptr()->getref();
    // Inside a group the control under the mouse is the group's child under it, at any depth.
    while (target->gettype() == CT_GROUP && static_cast<KXGroup *>(target)->getmfocused() != nullptr)
        target = static_cast<KXGroup *>(target)->getmfocused();
    uint32_t key;
    if (event.wheelaxis == 1)
        key = WHEEL_VERTICAL_KEY;
    else if (event.wheelaxis == 0)
        key = WHEEL_HORIZONTAL_KEY;
    else
        return KX_EVENT_NOT_HANDLED;
    if (event.wheeldelta >= 0)
        key++;
    target->kdown("", key);
    return 0;
}

// A display reconfiguration: "desktopChanged" to the current card of the default stack when the
// number of displays or any display's record changed.
void constrain()
{
    std::vector<KXDisplay> now = readdisplays();
    bool changed = s_displaysknown && !samedisplays(now, s_displays);
    s_displays = now;
    s_displaysknown = true;
    if (!changed || KXdefaultstackptr == nullptr)
        return;
    KXCard *card = KXdefaultstackptr->getcurcard();
    if (card == nullptr)
        return;
    size_t l = strlen(KXM_desktop_changed);
    char *message = new char[l + 1];
    memcpy(message, KXM_desktop_changed, l + 1);
    KXscreen->delaymessage(card, message);
}

bool inside(const KXRectangle &r, int16_t x, int16_t y)
{
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

int32_t windowproc(KXWindowptr window, int16_t message, intptr_t param, bool masked)
{
    switch (message) {
    case 7: // features
        if (param != 0)
            *reinterpret_cast<uint32_t *>(param) = 0x40000012;
        return 1;
    case 8: { // a region
        KXWindowRegionRequest *request = reinterpret_cast<KXWindowRegionRequest *>(param);
        if (request == nullptr)
            return KX_REGION_CODE_UNKNOWN;
        switch (request->code) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
            request->region = KXRectangle{0, 0, 0, 0};
            return 0;
        case 32:
        case 33:
            request->region = getWindowContentRegion(window);
            return 0;
        case 34:
            return 0;
        case 35:
            if (!masked)
                return KX_REGION_CODE_UNKNOWN;
            request->region = KXRectangle{0, 0, 0, 0};
            return 0;
        default:
            return KX_REGION_CODE_UNKNOWN;
        }
    }
    case 1: { // hit test: vertical in the high 16 bits, horizontal in the low 16
        int16_t y = int16_t((uint32_t(param) >> 16) & 0xFFFF);
        int16_t x = int16_t(uint32_t(param) & 0xFFFF);
        return inside(getWindowContentRegion(window), x, y) ? 1 : 0;
    }
    default:
        return 0;
    }
}

} // namespace

int32_t WinEvtHndlr(KXWindowEvent &event, KXWindowptr window)
{
    KXStack *stack = findstackd(window);
    if (event.eventclass == code("mous")) {
        if (event.kind == 10)
            return wheel(event);
        return KX_EVENT_NOT_HANDLED;
    }
    if (event.eventclass != code("wind"))
        return KX_EVENT_NOT_HANDLED;
    switch (event.kind) {
    case 83:
        if (stack != nullptr && KXdispatcher != nullptr && stack == KXdispatcher->gethome())
            constrain();
        return KX_EVENT_NOT_HANDLED;
    case 1004:
        if (stack != nullptr)
            event.features = 0;
        return KX_EVENT_NOT_HANDLED;
    case 1:
    case 2:
        // The backdrop is drawn by the window system's device; there is none to draw here.
        return 0;
    case 67:
        if (stack != nullptr)
            stack->iconify();
        return KX_EVENT_NOT_HANDLED;
    case 70:
        if (stack != nullptr)
            stack->uniconify();
        return KX_EVENT_NOT_HANDLED;
    case 201:
        if (stack != nullptr && stack->getcurcard() != nullptr)
            stack->getcurcard()->kunfocus();
        return KX_EVENT_NOT_HANDLED;
    case 72:
        // The close box: the stack closes unless a "closeStackRequest" handler keeps it open.
        if (stack != nullptr && stack->getcurcard() != nullptr) {
            Exec_stat stat = stack->getcurcard()->message(KXM_close_stack_request, nullptr, true);
            if (stat == ES_NOT_HANDLED || stat == ES_PASS) {
                stack->kunfocus();
                stack->close();
                stack->checkdestroy();
            }
        }
        return 0;
    default:
        // Moving and resizing, focus and full-screen modes reach the stack through the screen
        // device's own events.
        return KX_EVENT_NOT_HANDLED;
    }
}

int32_t BorderlessWindowProc(int16_t, KXWindowptr window, int16_t message, intptr_t param)
{
    return windowproc(window, message, param, false);
}

int32_t WindowMaskProc(int16_t, KXWindowptr window, int16_t message, intptr_t param)
{
    return windowproc(window, message, param, true);
}

KXRectangle getWindowContentRegion(KXWindowptr window)
{
    KXRectangle r{0, 0, 0, 0};
    if (window != nullptr && !KXscreen->getwindowgeometry(window, r))
        r = KXRectangle{0, 0, 0, 0};
    return r;
}

bool WindowIsInControlGroup(KXWindowptr)
{
    return false;
}

void KXresetwindowhooks()
{
    s_displays.clear();
    s_displaysknown = false;
}
