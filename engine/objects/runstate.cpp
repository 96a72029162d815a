// What start-up and the main loop share with the object model: the busy cursor, the end of the
// screen lock and the reset of the handler-local settings after a turn of the main loop or an
// abandoned script.
#include "startup.h"

#include "dispatch.h"
#include "error.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "stacklist.h"
#include "uidc.h"

namespace
{

void setwatch(KXStack *stack, bool force, bool watch)
{
    if (KXlockcursor)
        return;
    KXwatchcursor = watch;
    if (stack == nullptr)
        stack = KXmousestackptr != nullptr ? KXmousestackptr : KXdefaultstackptr;
    if (stack != nullptr)
        stack->resetcursor(force);
}

} // namespace

void KXU_watchcursor(KXStack *stack, bool force)
{
    setwatch(stack, force, true);
}

void KXU_unwatchcursor(KXStack *stack, bool force)
{
    setwatch(stack, force, false);
}

void KXU_screenunlocked()
{
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->flip(0);
    if (KXstacks != nullptr)
        KXstacks->redrawall(true);
}

void KXU_resetprops(bool force)
{
    if (force) {
        if (KXwatchcursor || KXcursor != nullptr) {
            KXwatchcursor = false;
            if (!KXlockcursor)
                KXcursor = nullptr;
            KXStack *s = KXmousestackptr != nullptr ? KXmousestackptr : KXdefaultstackptr;
            if (s != nullptr)
                s->resetcursor(true);
        }
        if (KXlockscreen > 0) {
            // What was drawn under the lock reaches the windows.
            KXlockscreen = 0;
            KXU_screenunlocked();
        }
        if (KXlockmenus) {
            KXscreen->updatemenubar(true);
            KXlockmenus = false;
        }
        if (KXdragging) {
            // The selection's handles come back where the drag left them.
            KXdragging = false;
            if (KXselected != nullptr)
                KXselected->redraw();
        }
    }
    KXerrorlock = 0;
    KXlockrecent = false;
    KXlockmoves = false;
    KXlockmessages = false;
    KXlockerrors = false;
    KXerrorlockptr = nullptr;
    KXinterrupt = false;
    KXdragspeed = 0;
    KXdynamiccard = nullptr;
    KXexitall = false;
}
