// What of the screen device's input lies above the object model, which the device layer
// (engine/device) serves: the input method's text going into the field with the focus, and the
// drags of other programs over the engine's windows, whose data comes through the transfer code.
// Until the device layer fills the table the composition is dropped and drags are refused.
#pragma once

#include "backend.h"

class KXUIDC;

struct KXDeviceInputHooks {
    // The input method's text changed: its confirmed part goes into the active field, the rest
    // stands there as the composition.
    void (*compose)(KXUIDC &device, const KXPlatformEvent &event);
    // A drag from another program over a window: entering, moving, leaving, dropped; true when
    // it was over a stack's window.
    bool (*drag)(KXUIDC &device, const KXPlatformEvent &event);
};

extern KXDeviceInputHooks KXdeviceinputhooks;
