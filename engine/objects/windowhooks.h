// The window hooks the stack windows of a window system use: the window event handler that turns
// window events into stack operations, the definition procedures of borderless and shaped
// windows, and the test for the control window group. Without a window system nothing calls
// them; what needs a window finds none and does nothing.
#pragma once

#include "geometry.h"
#include "kxtypes.h"

#include <cstdint>

// A window handle of the screen device.
struct KXWindowHandle; // never defined: a window is its number, typed apart from drawables
typedef KXWindowHandle *KXWindowptr;

// The answers to the window system.
const int32_t KX_EVENT_NOT_HANDLED = -9874;
const int32_t KX_REGION_CODE_UNKNOWN = -30593;

// An event as the window system reports it.
struct KXWindowEvent {
    uint32_t eventclass; // 'mous' or 'wind'
    uint32_t kind;       // the event kind within its class
    uint16_t wheelaxis;  // mouse wheel: 0 horizontal, 1 vertical
    int32_t wheeldelta;  // mouse wheel
    uint32_t features;   // kind 1004: the window features the handler may clear
};

// Handles a window event for the window (may be null): 0 handled, else KX_EVENT_NOT_HANDLED so
// that the system's own handling goes on.
int32_t WinEvtHndlr(KXWindowEvent &event, KXWindowptr window);

// A window definition request: the region code asked for and the region answered.
struct KXWindowRegionRequest {
    uint16_t code;
    KXRectangle region;
};

// Window definition procedures (message 1 hit test with the point in param, 7 features into
// the word param points to, 8 a region for the KXWindowRegionRequest param points to).
int32_t BorderlessWindowProc(int16_t variant, KXWindowptr window, int16_t message, intptr_t param);
int32_t WindowMaskProc(int16_t variant, KXWindowptr window, int16_t message, intptr_t param);
// The window's content: its rectangle on the screen (empty without a window).
KXRectangle getWindowContentRegion(KXWindowptr window);
// Whether the window belongs to the group of control windows; no window system here has one.
bool WindowIsInControlGroup(KXWindowptr window);
// Forgets the displays the hooks last saw, so that the next screen device starts afresh.
void KXresetwindowhooks();
