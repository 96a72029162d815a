// What the screen device tells the engine above it and asks of it, which the device declares and
// the layers above fill.
// - The input that lies above the object model, which the device layer (engine/device) serves:
//   the input method's text going into the field with the focus, and the drags of other programs
//   over the engine's windows, whose data comes through the transfer code. Until the device layer
//   fills the table the composition is dropped and drags are refused.
// - The client of the windows: the events of the stacks' windows and the stack a window shows,
//   which the dispatcher answers from its making to its deletion. With no client no event is
//   delivered and no window shows a stack.
// - The order of the open stacks' windows, front first, which the device follows when it looks
//   for the window under the pointer, gives the keyboard to the next window and keeps palettes
//   and the backdrop in their tiers. The wiring answers it from the open stacks' list; unfilled,
//   or with no such list, no stack is open.
#pragma once

#include <cstdint>
#include <vector>

#include "backend.h"
#include "geometry.h"

class KXUIDC;
class KXStack;
class KXPasteboard;
struct KXWindowHandle;
typedef KXWindowHandle *KXWindowptr;

struct KXDeviceInputHooks {
    // The input method's text changed: its confirmed part goes into the active field, the rest
    // stands there as the composition.
    void (*compose)(KXUIDC &device, const KXPlatformEvent &event);
    // A drag from another program over a window: entering, moving, leaving, dropped; true when
    // it was over a stack's window.
    bool (*drag)(KXUIDC &device, const KXPlatformEvent &event);
};

extern KXDeviceInputHooks KXdeviceinputhooks;

class KXWindowClient
{
  public:
    // The stack whose window (or icon window) w is; null when w shows none.
    virtual KXStack *findstackd(KXWindowptr w) = 0;
    // The keyboard came to the window, or left it.
    virtual void wkfocus(KXWindowptr w) = 0;
    virtual void wkunfocus(KXWindowptr w) = 0;
    // The pointer moved to x, y in the window, or left it; a mouse button was released over it.
    virtual void wmfocus(KXWindowptr w, int16_t x, int16_t y) = 0;
    virtual void wmunfocus(KXWindowptr w) = 0;
    virtual void wmup(KXWindowptr w, uint16_t which) = 0;
    // The pointer came into a window that shows no stack.
    virtual void enter(KXWindowptr w) = 0;
    // The dirty part of the window is drawn into its back buffer.
    virtual void redraw(KXWindowptr w, const KXRectangle &dirty) = 0;
    // The pointer moved far enough with a button held down to start a drag.
    virtual void wmdrag(KXWindowptr w) = 0;
    // A drag of the engine's own over its windows: entering, moving (answers the drag action the
    // target chose), leaving, dropped (answers the action taken).
    virtual void wmdragenter(KXWindowptr w, KXPasteboard *pasteboard) = 0;
    virtual uint32_t wmdragmove(KXWindowptr w, int16_t x, int16_t y) = 0;
    virtual void wmdragleave(KXWindowptr w) = 0;
    virtual uint32_t wmdragdrop(KXWindowptr w) = 0;

  protected:
    ~KXWindowClient() = default;
};

// The client of the windows, or null.
extern KXWindowClient *KXwindowclient;

struct KXWindowOrderHooks {
    // The open stacks, front first.
    std::vector<KXStack *> (*order)();
    // The window of the stack (null: of no stack) was raised: the visible stacks that float over
    // documents come to the front of the order again; answers the stack whose window the raised
    // one goes behind, or null.
    KXStack *(*restack)(KXStack *stack);
    // The n-th open stack from the front (0 and 1: the first); null past the end and for a
    // button's menu panel or the tooltip.
    KXStack *(*getstack)(uint16_t n);
};

extern KXWindowOrderHooks KXwindoworderhooks;
