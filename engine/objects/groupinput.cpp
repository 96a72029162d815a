// KXGroup between its card and its children: the keyboard focus passed to one child at a time
// (tab groups are one stop whose children the arrow keys cycle through), keys handed on, and the
// mouse routed to the child under it.
#include "card.h"
#include "globalsettings.h"
#include "group.h"
#include "messagenames.h"
#include "scriptcontext.h"
#include "stack.h"

namespace
{

// The key symbols a tab group answers itself.
const uint32_t KEY_TAB = 0xff09;
const uint32_t KEY_LEFT = 0xff51;
const uint32_t KEY_UP = 0xff52;
const uint32_t KEY_RIGHT = 0xff53;
const uint32_t KEY_DOWN = 0xff54;
// The shift bit of the modifier keys.
const uint16_t SHIFT_KEY = 1;

} // namespace

KXCard *KXGroup::focuscard()
{
    KXObject *o = this;
    while (o->getparent() != nullptr && o->getparent()->gettype() == CT_GROUP)
        o = o->getparent();
    if (o->getparent() != nullptr && o->getparent()->gettype() == CT_CARD)
        return static_cast<KXCard *>(o->getparent());
    // A background group lies on its stack's current card.
    return getcard();
}

// ---- keyboard focus ----

// The child r takes the focus from the group's focused child (its answer to the card's tab walk).
bool KXGroup::kfocusto(KXControl *r)
{
    if (kfocused == nullptr) {
        // The card focuses the group next, which then focuses r.
        oldkfocused = r;
    } else if (kfocused != r) {
        KXControl *old = kfocused;
        kfocused = nullptr;
        old->kunfocus();
        if (kfocused == nullptr) {
            kfocused = r;
            state |= CS_KFOCUSED;
            r->kfocus();
        }
    }
    return true;
}

// No child takes the focus: the focused child loses it and the card moves on, unless a handler
// focused something meanwhile.
bool KXGroup::kfocusnone()
{
    if (!(state & CS_KFOCUSED) || kfocused == nullptr)
        return false;
    KXControl *old = kfocused;
    kfocused = nullptr;
    old->kunfocus();
    if (kfocused != nullptr)
        return true;
    kfocused = old;
    return false;
}

// One step of the tab order inside the group, forward (bottom child to top child) or backward;
// end starts the walk at that end instead of at the focused child. The walk does not wrap.
bool KXGroup::kfocusstep(bool forward, bool end)
{
    if ((state & CS_KFOCUSED) && getflag(F_TAB_GROUP_BEHAVIOR))
        return false;
    if (!getflag(F_TRAVERSAL_ON) || (!getflag(F_VISIBLE) && !KXshowinvisibles))
        return false;
    if (newkfocused != nullptr) {
        kfocused = newkfocused;
        return true;
    }
    if (controls != nullptr) {
        KXControl *first = forward ? controls : controls->prev();
        KXControl *last = forward ? controls->prev() : controls;
        KXControl *c = !end && kfocused != nullptr ? kfocused : first;
        while (true) {
            if (forward ? c->kfocusnext(end) : c->kfocusprev(end))
                return kfocusto(c);
            if (c == last)
                break;
            c = forward ? c->next() : c->prev();
        }
    }
    return kfocusnone();
}

bool KXGroup::kfocusnext(bool top)
{
    return kfocusstep(true, top);
}

bool KXGroup::kfocusprev(bool bottom)
{
    return kfocusstep(false, bottom);
}

void KXGroup::kfocus()
{
    if (state & CS_KFOCUSED)
        return;
    if (oldkfocused == nullptr && (!kfocusnext(true) || oldkfocused == nullptr)) {
        KXCard *card = focuscard();
        if (card != nullptr)
            card->kfocusnext(false);
        return;
    }
    kfocused = oldkfocused;
    state |= CS_KFOCUSED;
    kfocused->kfocus();
}

void KXGroup::kunfocus()
{
    KXControl *old = kfocused;
    kfocused = nullptr;
    if (old != nullptr)
        old->kunfocus();
    if (kfocused != nullptr)
        return;
    state &= ~(uint32_t)CS_KFOCUSED;
    if (old != nullptr)
        oldkfocused = old;
}

bool KXGroup::kfocusset(KXControl *target)
{
    for (KXControl *c : KXRing(controls))
        if (c->kfocusset(target)) {
            oldkfocused = c;
            return true;
        }
    kunfocus();
    return false;
}

bool KXGroup::kdown(const char *string, uint32_t key)
{
    if (kfocused == nullptr) {
        if (oldkfocused == nullptr)
            return false;
        kfocused = oldkfocused;
    }
    if (!getflag(F_TAB_GROUP_BEHAVIOR))
        return kfocused->kdown(string, key);
    switch (key) {
    case KEY_LEFT:
    case KEY_UP:
        // The arrows cycle inside the group, wrapping at the ends.
        state &= ~(uint32_t)CS_KFOCUSED;
        if (!kfocusprev(false))
            kfocusprev(true);
        state |= CS_KFOCUSED;
        return true;
    case KEY_RIGHT:
    case KEY_DOWN:
        state &= ~(uint32_t)CS_KFOCUSED;
        if (!kfocusnext(false))
            kfocusnext(true);
        state |= CS_KFOCUSED;
        return true;
    case KEY_TAB: {
        KXCard *card = focuscard();
        if (card != nullptr) {
            if (KXmodifierstate & SHIFT_KEY)
                card->kfocusprev(false);
            else
                card->kfocusnext(false);
        }
        return true;
    }
    default: {
        KXControl *child = kfocused;
        newkfocused = child;
        bool taken = child->kdown(string, key);
        newkfocused = nullptr;
        if (taken)
            radio(0, child);
        return taken;
    }
    }
}

bool KXGroup::kup(const char *string, uint32_t key)
{
    return kfocused != nullptr && kfocused->kup(string, key);
}

// ---- the mouse ----

// Whether a press in the pointer tool goes to the child under the mouse rather than selecting the
// group.
bool KXGroup::childselects() const
{
    return mfocused != nullptr && KXselectgrouped && !getflag(F_SELECT_GROUP);
}

void KXGroup::dropmfocused()
{
    KXControl *old = mfocused;
    mfocused = nullptr;
    if (old != nullptr)
        old->munfocus();
}

bool KXGroup::mfocus(int16_t x, int16_t y)
{
    Tool tool = gettool();
    if ((!getflag(F_VISIBLE) && !KXshowinvisibles) || (getflag(F_DISABLED) && tool == T_BROWSE))
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mfocus(x, y);
    if ((state & (CS_MOVE_OR_SIZE | CS_GRAB)) || (tool != T_BROWSE && tool != T_POINTER && tool != T_HELP))
        return KXControl::mfocus(x, y);
    mx = x;
    my = y;
    // A child that took the press keeps the moves until the release.
    if (mgrabbed && mfocused != nullptr && mfocused->mfocus(x, y))
        return true;
    mgrabbed = false;
    if (sbfocus(x, y, hscrollbar, vscrollbar)) {
        dropmfocused();
        return true;
    }
    if (!KXControl::mfocus(x, y)) {
        dropmfocused();
        return false;
    }
    if (controls != nullptr) {
        KXControl *c = controls->prev();
        while (true) {
            if (c->mfocus(x, y)) {
                if (mfocused == c)
                    return true;
                dropmfocused();
                mfocused = c;
                // A nested group passes the entry on to its own children.
                if (c->gettype() != CT_GROUP) {
                    c->enter();
                    c->mfocus(x, y);
                }
                return true;
            }
            if (c == mfocused)
                dropmfocused();
            if (c == controls)
                break;
            c = c->prev();
        }
    }
    return (state & CS_SELECTED) != 0;
}

void KXGroup::munfocus()
{
    mgrabbed = false;
    if (mfocused != nullptr)
        dropmfocused();
    else
        message(KXM_mouse_leave);
    state &= ~(uint32_t)(CS_MFOCUSED | CS_HSCROLL | CS_VSCROLL);
}

// A press the group hands to the child under the mouse: the group keeps the mouse while the
// child takes the press.
bool KXGroup::downtochild(bool (KXControl::*down)(uint16_t), uint16_t which)
{
    if (mfocused == nullptr)
        return false;
    state |= CS_MFOCUSED;
    mgrabbed = true;
    if (!(mfocused->*down)(which)) {
        state &= ~(uint32_t)CS_MFOCUSED;
        mgrabbed = false;
    }
    return mgrabbed;
}

bool KXGroup::mdown(uint16_t which)
{
    if (state & CS_MENU_ATTACHED)
        return KXObject::mdown(which);
    if (sbdown(which, hscrollbar, vscrollbar))
        return true;
    if (gettool() == T_POINTER && !childselects()) {
        if (which == 1) {
            if (state & CS_MFOCUSED)
                return false;
            state |= CS_MFOCUSED;
            start(true);
        } else {
            message(KXM_mouse_down, which);
        }
        return true;
    }
    return downtochild(&KXControl::mdown, which);
}

bool KXGroup::mup(uint16_t which)
{
    if (state & CS_MENU_ATTACHED)
        return KXObject::mup(which);
    if (state & CS_GRAB) {
        state &= ~(uint32_t)(CS_GRAB | CS_MFOCUSED);
        mgrabbed = false;
        if (mfocused != nullptr) {
            KXControl *c = mfocused;
            c->mfocus(mx, my);
            c->mup(which);
        }
        return true;
    }
    if (sbup(which, hscrollbar, vscrollbar))
        return true;
    Tool tool = gettool();
    if (tool != T_POINTER || childselects()) {
        state &= ~(uint32_t)CS_MFOCUSED;
        KXControl *c = mfocused;
        mgrabbed = false;
        if (c == nullptr)
            return false;
        newkfocused = c;
        if (tool != T_POINTER)
            radio(0, c);
        bool taken = c->mup(which);
        newkfocused = nullptr;
        if (!taken)
            return false;
        if (tool != T_POINTER)
            radio(0, c);
        return true;
    }
    if (which == 1) {
        if (!(state & CS_MFOCUSED))
            return false;
        state &= ~(uint32_t)CS_MFOCUSED;
        end();
    } else {
        message(KXM_mouse_up, which);
    }
    return true;
}

bool KXGroup::mdrag()
{
    if (!mgrabbed || (state & (CS_HSCROLL | CS_VSCROLL)) || gettool() != T_BROWSE)
        return false;
    if (mfocused != nullptr)
        return mfocused->mdrag();
    // No child under the mouse: the group itself starts the drag and is its source.
    return KXObject::mdrag();
}

bool KXGroup::doubledown(uint16_t which)
{
    if (gettool() == T_POINTER)
        return KXControl::doubledown(which);
    if (sbdoubledown(which, hscrollbar, vscrollbar))
        return true;
    return downtochild(&KXControl::doubledown, which);
}

bool KXGroup::doubleup(uint16_t which)
{
    if (gettool() == T_POINTER)
        return KXControl::doubleup(which);
    if (sbdoubleup(which, hscrollbar, vscrollbar))
        return true;
    state &= ~(uint32_t)CS_MFOCUSED;
    mgrabbed = false;
    return mfocused != nullptr && mfocused->doubleup(which);
}
