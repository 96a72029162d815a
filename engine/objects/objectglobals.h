// The object model's process-wide globals (declared in object.h, stack.h, card.h, control.h, startup.h,
// uidc.h, pendingmessages.h, dispatch.h, sellist.h, undolist.h and stacklist.h) are defined in
// objectglobals.cpp, with their reset; the screen device (KXscreen) is the device's own, uidc.cpp.
#pragma once

// Gives every global of the object model its initial value; frees the texts it owns. The
// singletons (dispatcher, lists, templates) are forgotten, not freed: X_close releases them.
void KXresetobjectglobals();
