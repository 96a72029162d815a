// The dispatcher's window entry points: the screen device reports events by window; the
// dispatcher finds the stack of the window (or the object whose menu is open) and hands the
// event on. Both sides of drag and drop meet here too; the drop itself is completed with the
// fields' text drag (engine/fields/fielddrag.cpp).
#include "dispatch.h"

#include "card.h"
#include "control.h"
#include "globalsettings.h"
#include "kindhooks.h"
#include "messagenames.h"
#include "stack.h"
#include "stacklist.h"
#include "tooltip.h"
#include "transferdata.h"
#include "uidc.h"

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
        if (KXdragdata != nullptr)
            KXdragdata->ResetSource();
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

namespace
{
// The option key's bit of KXmodifierstate.
const uint16_t MOD_OPTION = 4;
} // namespace

bool KXDispatch::wkdown(KXWindowptr w, const char *string, uint32_t key)
{
    if (menuobject != nullptr)
        return menuobject->kdown(string, key);
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return false;
    if (target->kdown(string, key))
        return true;
    // With the option key, a key nothing took opens the menu-bar button of that mnemonic.
    if ((KXmodifierstate & MOD_OPTION) == 0 || string == nullptr || string[0] == '\0' || KXstacks == nullptr)
        return false;
    KXObject *menu = KXstacks->findmnemonic(char(KXlowercasingtable[uint8_t(string[0])]));
    if (menu == nullptr || menu->gettype() != CT_BUTTON)
        return false;
    static_cast<KXControl *>(menu)->activate(true, key);
    return true;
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

void KXDispatch::wmdragenter(KXWindowptr w, KXPasteboard *pasteboard)
{
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return;
    dragtarget = true;
    // The engine's own drag is read from its own pasteboard.
    if (KXdragdata != nullptr)
        KXdragdata->SetTarget(dragsource && KXdragdata->GetSource() != nullptr ? KXdragdata->GetSource()
                                                                               : pasteboard);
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
    if (KXdragdata != nullptr)
        KXdragdata->ResetTarget();
    dragtarget = false;
}

uint32_t KXDispatch::wmdragdrop(KXWindowptr w)
{
    KXStack *target = findstackd(w);
    if (target == nullptr)
        return KXdragaction;
    if (KXdragaction != 0)
        KXkindhooks.drop(*this, false);
    KXmousestackptr = nullptr;
    if (KXdragdata != nullptr)
        KXdragdata->ResetTarget();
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
    KXPasteboard *source = KXdragdata != nullptr ? KXdragdata->GetSource() : nullptr;
    if (source == nullptr)
        return;
    dragsource = true;
    dropdone = false;
    // The destination is found during this drag: one left by an earlier drop from another
    // program would make a drop elsewhere look done and lose "dragEnd".
    KXdragdest = nullptr;
    KXdragsource = KXdragtargetptr;
    if (KXdragsource != nullptr) {
        // The press that started the drag ends with it: the source no longer tracks the mouse.
        if (KXdragsource->gettype() > CT_CARD) {
            KXdragsource->munfocus();
            KXdragsource->setstate(false, CS_MFOCUSED);
            KXCard *card = KXdragsource->getcard();
            if (card != nullptr)
                card->setmgrabbed(false);
        }
        KXStack *stack = KXdragsource->getstack();
        if (stack != nullptr) {
            stack->resetcursor(true);
            stack->munfocus();
        }
    }
    // The drag image, looked up from the object the drag started on.
    KXImage *image = nullptr;
    if (KXdragimageid != 0)
        image = KXkindhooks.findimage(KXdragtargetptr != nullptr ? KXdragtargetptr : this, KXdragimageid);
    source->Retain();
    KXdragaction = KXscreen->dodragdrop(source, KXallowabledragactions, image,
                                        image != nullptr ? &KXdragimageoffset : nullptr);
    source->Release();
    KXkindhooks.drop(*this, true);
    KXkindhooks.endtextdrag(*this);
    if (KXdragdata != nullptr)
        KXdragdata->ResetSource();
    KXdragtargetptr = nullptr;
    KXdragdest = nullptr;
    KXdragsource = nullptr;
    KXdropfield = nullptr;
    dragsource = false;
}
