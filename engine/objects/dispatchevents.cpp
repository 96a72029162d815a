// The dispatcher's window entry points: the screen device reports events by window; the
// dispatcher finds the stack of the window (or the object whose menu is open) and hands the
// event on. Both sides of drag and drop meet here too.
#include "dispatch.h"

#include "card.h"
#include "control.h"
#include "field.h"
#include "inputsettings.h"
#include "messagenames.h"
#include "stack.h"
#include "stacklist.h"
#include "tooltip.h"

// ---- finding the stack of a window ----

KXStack *KXDispatch::findstackd(KXWindowptr w)
{
    if (w == nullptr)
        return nullptr;
    if (stacks != nullptr) {
        for (KXStack *s : KXRing(stacks)) {
            KXStack *found = s->findstackd(w);
            if (found != nullptr)
                return found;
        }
    }
    if (panels != nullptr) {
        for (KXStack *s : KXRing(panels)) {
            KXStack *found = s->findstackd(w);
            if (found != nullptr)
                return found;
        }
    }
    // Last the tooltip's own window.
    if (KXtooltip != nullptr)
        return KXtooltip->findstackd(w);
    return nullptr;
}

KXStack *KXDispatch::findchildstackd(KXWindowptr w, uint16_t n)
{
    if (w == nullptr || n == 0 || stacks == nullptr)
        return nullptr;
    uint16_t count = n;
    for (KXStack *s : KXRing(stacks)) {
        KXStack *found = s->findchildstackd(w, count);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

KXStack *KXDispatch::findstackicond(KXWindowptr w)
{
    if (w == nullptr || stacks == nullptr)
        return nullptr;
    for (KXStack *s : KXRing(stacks)) {
        if (s->geticonwindow() == w)
            return s;
    }
    return nullptr;
}

// ---- mouse ----

void KXDispatch::wmfocus(KXWindowptr w, int16_t x, int16_t y)
{
    if (menuobject != nullptr) {
        menuobject->mfocus(x, y);
        return;
    }
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->mfocus(x, y);
}

void KXDispatch::wmunfocus(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->munfocus();
}

void KXDispatch::wmdown(KXWindowptr w, uint16_t which)
{
    if (menuobject != nullptr) {
        menuobject->mdown(which);
        return;
    }
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return;
    // A new press starts a new drag, unless this program's own drag is still running.
    if (!dragsource) {
        KXallowabledragactions = 2;
        KXdragaction = 0;
        KXdragimageid = 0;
        KXdragimageoffset = KXPoint{0, 0};
    }
    target->mdown(which);
}

void KXDispatch::wmup(KXWindowptr w, uint16_t which)
{
    if (menuobject != nullptr) {
        menuobject->mup(which);
        return;
    }
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->mup(which);
}

void KXDispatch::wdoubledown(KXWindowptr w, uint16_t which)
{
    if (menuobject != nullptr) {
        menuobject->doubledown(which);
        return;
    }
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->doubledown(which);
}

void KXDispatch::wdoubleup(KXWindowptr w, uint16_t which)
{
    if (menuobject != nullptr) {
        menuobject->doubleup(which);
        return;
    }
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->doubleup(which);
}

// ---- keyboard and focus ----

bool KXDispatch::wkdown(KXWindowptr w, const char *string, uint32_t key)
{
    if (menuobject != nullptr)
        return menuobject->kdown(string, key);
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return false;
    return target->kdown(string, key);
}

void KXDispatch::wkup(KXWindowptr w, const char *string, uint32_t key)
{
    if (menuobject != nullptr) {
        menuobject->kup(string, key);
        return;
    }
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->kup(string, key);
}

void KXDispatch::wkfocus(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->kfocus();
}

void KXDispatch::wkunfocus(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->kunfocus();
}

void KXDispatch::kfocusset(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->kfocusset(nullptr);
}

// ---- the window itself ----

void KXDispatch::enter(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->enter();
}

void KXDispatch::configure(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->configure(true);
}

void KXDispatch::redraw(KXWindowptr w, const KXRectangle &dirty)
{
    KXStack *target = findstackd(w);
    if (target != nullptr) {
        target->redraw(dirty);
        return;
    }
    target = findstackicond(w);
    if (target != nullptr)
        target->redrawicon();
}

void KXDispatch::wclose(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return;
    KXCard *card = target->getcurcard();
    Exec_stat stat = card != nullptr ? card->message(KXM_close_stack_request, nullptr, true) : ES_NOT_HANDLED;
    if (stat == ES_NOT_HANDLED || stat == ES_PASS) {
        target->kunfocus();
        target->close();
        target->checkdestroy();
    }
}

// ---- drag and drop ----

void KXDispatch::wmdragenter(KXWindowptr w, KXPasteboard *)
{
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return;
    dragtarget = true;
    if (KXmousestackptr != nullptr && KXmousestackptr != target)
        KXmousestackptr->munfocus();
    KXmousestackptr = target;
}

uint32_t KXDispatch::wmdragmove(KXWindowptr w, int16_t x, int16_t y)
{
    if (x == KXmousex && y == KXmousey && KXmodifierstate == dragmodifiers)
        return KXdragaction;
    KXmousex = x;
    KXmousey = y;
    dragmodifiers = KXmodifierstate;
    KXStack *target = findstackd(w);
    if (target != nullptr)
        target->mfocus(x, y);
    return KXdragaction;
}

void KXDispatch::wmdragleave(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return;
    if (target == KXmousestackptr) {
        target->munfocus();
        KXmousestackptr = nullptr;
    }
    dragtarget = false;
}

uint32_t KXDispatch::wmdragdrop(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return KXdragaction;
    if (KXdragaction != 0)
        dodrop(false);
    KXmousestackptr = nullptr;
    dragtarget = false;
    return KXdragaction;
}

void KXDispatch::wmdrag(KXWindowptr w)
{
    if (dragsource)
        return;
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return;
    // "dragStart": a handler may give the drag its data.
    target->mdrag();
    // A system drag needs an outgoing pasteboard in the drag data; the base device keeps no
    // transfer data, so no drag starts.
}

void KXDispatch::dodrop(bool sourceside)
{
    // The drag ended without a drop.
    if (!dropdone && KXdragsource != nullptr && (KXdragdest == nullptr || KXdragaction == 0)) {
        dropdone = true;
        KXdragsource->message(KXM_drag_end, nullptr, true);
        return;
    }
    // The destination side has completed the drop already.
    if (sourceside)
        return;

    KXdropfield = nullptr;
    KXdropchar = 0;
    if (KXdragdest != nullptr && KXdragdest->gettype() == CT_FIELD)
        KXdropfield = static_cast<KXField *>(KXdragdest);
    if (KXdragdest != nullptr)
        KXdragdest->message(KXM_drag_drop, nullptr, true);
    if (KXdropfield != nullptr) {
        KXStack *stack = KXdragdest != nullptr ? KXdragdest->getstack() : nullptr;
        if (stack != nullptr)
            stack->resetcursor(true);
    }
    if (KXdragsource != nullptr) {
        dropdone = true;
        KXdragsource->message(KXM_drag_end, nullptr, true);
    }
}
