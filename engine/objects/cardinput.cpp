// The card's part in input: the keyboard focus among its controls, the mouse focus (the top-most
// control under the mouse), clicks and double clicks for the focused control or the card itself,
// the editing tools' clicks on empty card space (new controls, rubber-band selection, the
// dropper, paint tools) and the "idle" timer of the card.
#include <cstdio>

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "globalsettings.h"
#include "group.h"
#include "kinds.h"
#include "messagenames.h"
#include "objptr.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "tooltip.h"
#include "uidc.h"

// Routes keyboard and mouse input on a card to one of its controls, or to the card itself when
// none takes it. The focus is held as ring entries, kfocused and mfocused, which are resolved with
// getref at each use because a handler can change them between two calls. mfocus finds the control
// under the mouse from the top layer down; mdown sets mgrabbed, so that moves stay with the
// pressed control until mup clears it. A pointer-tool press on empty space starts a rubber band
// that mfocus stretches and mup ends. Tabbing goes through kfocusstep, which leaves the handover
// to takefocus.
int16_t KXCard::startx = 0;
int16_t KXCard::starty = 0;
KXRectangle KXCard::selrect = {0, 0, 0, 0};

namespace
{

// The button number as a message parameter.
KXString buttontext(uint16_t which, char (&buffer)[8])
{
    // The longest value, 65535, takes five digits and the terminator, which fits the eight bytes.
    snprintf(buffer, sizeof buffer, "%u", which);
    return KXString(buffer);
}

// Whether the mouse button is still held.
bool buttonheld(uint16_t which)
{
    // Button 1 is bit 0 and button 3 is bit 2. The range test comes first because button 0 would
    // give a negative shift.
    return which != 0 && which <= 16 && (KXbuttonstate & (1u << (which - 1))) != 0;
}

bool dragging()
{
    return KXdispatcher != nullptr && KXdispatcher->isdragtarget();
}

// Runs the release of a press with messages locked, so that no "mouseUp" handler runs.
class Lockedmessages
{
    bool old;

  public:
    Lockedmessages() : old(KXlockmessages) { KXlockmessages = true; }
    // Puts back the earlier value instead of false, so that a lock already in force outlives this
    // one.
    ~Lockedmessages() { KXlockmessages = old; }
    Lockedmessages(const Lockedmessages &) = delete;
    Lockedmessages &operator=(const Lockedmessages &) = delete;
};

// The tool that applies to the card.
Tool cardtool(KXCard *card)
{
    KXStack *stack = card->getstack();
    return stack != nullptr ? stack->gettool(card) : KXcurtool;
}

// A new control from the template of the tool's kind on the card's top layer, under the mouse, drawn out
// from the mouse position.
bool newcontroltool(KXCard *card, Tool tool)
{
    // Used without a null test: the caller has to check that the tool has a kind, as mdown does.
    const KXKind *kind = KXK_kindoftool(tool);
    KXControl *templ = static_cast<KXControl *>(kind->gettemplate());
    KXStack *stack = card->getstack();
    if (templ == nullptr || stack == nullptr)
        return false;
    KXControl *control = templ->clone();
    control->setparent(card);
    // The stack takes the control before the card gets an entry for it, since the card only refers
    // to controls that the stack owns.
    stack->appendcontrol(control);
    // Making it the mouse focus sends the rest of this press, its moves and its release, to the
    // new control.
    card->setmfocused(card->newcontrol(control, false));
    control->create(KXmousex, KXmousey);
    return true;
}

// The control a focus pointer leads to, down through the groups' own focused children.
KXControl *innermost(KXObjptr *focus, KXControl *(KXGroup::*inner)() const)
{
    KXControl *c = focus != nullptr ? focus->getref() : nullptr;
    while (c != nullptr && c->gettype() == CT_GROUP) {
        KXControl *next = (static_cast<KXGroup *>(c)->*inner)();
        // A group without a focused child is itself the answer.
        if (next == nullptr)
            break;
        c = next;
    }
    return c;
}

} // namespace

void KXCard::sendmove(int16_t x, int16_t y)
{
    message(dragging() ? KXM_drag_move : KXM_mouse_move, uint16_t(x), uint16_t(y));
}

void KXCard::sendbutton(const char *mess, uint16_t which)
{
    char buffer[8];
    message(mess, buttontext(which, buffer));
}

// ---------------------------------------------------------------------------------------------
// Keyboard focus

void KXCard::kfocus()
{
    // Returning to the card gives the focus back to the entry that kunfocus remembered; without
    // one, the first control that accepts it is chosen. A card that already has a focused entry is
    // left alone.
    if (oldkfocused != nullptr && kfocused == nullptr) {
        kfocused = oldkfocused;
        KXControl *c = kfocused->getref();
        if (c != nullptr)
            c->kfocus();
    } else if (kfocused == nullptr) {
        kfocusnext(true);
    }
}

void KXCard::kunfocus()
{
    if (kfocused != nullptr) {
        KXObjptr *p = kfocused;
        oldkfocused = p;
        // Cleared before the control is told, so that code run by its kunfocus already sees a card
        // without focus.
        kfocused = nullptr;
        KXControl *c = p->getref();
        if (c != nullptr)
            c->kunfocus();
    } else {
        message(KXM_focus_out);
        // With nothing remembered, the next kfocus starts from the bottom layer again.
        oldkfocused = nullptr;
    }
}

bool KXCard::takefocus(KXObjptr *taker)
{
    if (taker != kfocused) {
        KXObjptr *old = kfocused;
        // Serves as a marker during the handover: if it has become null once the old control has
        // let go, a handler interfered and the new control must not be focused.
        oldkfocused = old;
        kfocused = nullptr;
        if (old != nullptr) {
            // The active field gives up its text selection with the focus; a list field keeps
            // its hilited lines.
            KXControl *oc = old->getref();
            if (oc != nullptr) {
                oc->focusmovingaway();
                oc->kunfocus();
            }
            if (oldkfocused == nullptr)
                return false;
        }
        // Code run while the old control let go may have focused another entry. That choice
        // stands, and it is kfocused, not necessarily taker, that receives kfocus below.
        if (kfocused == nullptr)
            kfocused = taker;
    }
    KXControl *c = kfocused->getref();
    if (c != nullptr)
        c->kfocus();
    return true;
}

// One step of the tab order, forward (bottom layer to top) or backward, round the ring from the
// focused entry, or from that end when end is set or nothing has the focus.
bool KXCard::kfocusstep(bool forward, bool end)
{
    if (opened == 0)
        return false;
    if (objptrs == nullptr) {
        kfocused = oldkfocused = nullptr;
        return false;
    }
    defbutton = nullptr;
    // The focused entry is asked first, so that a group can move the focus among its own children
    // before the walk leaves it. With A, B, C in the ring and B focused, forward asks B, C, A and
    // backward B, A, C; with end set the orders are A, B, C and C, B, A.
    KXObjptr *start = !end && kfocused != nullptr ? kfocused : forward ? objptrs : objptrs->prev();
    KXObjptr *p = start;
    do {
        KXControl *c = p->getref();
        if (c != nullptr && (forward ? c->kfocusnext(end) : c->kfocusprev(end)))
            return takefocus(p);
        p = forward ? p->next() : p->prev();
    } while (p != start);
    // Round without a taker: a focused group may still move the focus inside itself; only the
    // forward walk then tells the card it has the focus.
    KXControl *focused = kfocused != nullptr ? kfocused->getref() : nullptr;
    if (forward) {
        if (focused != nullptr && focused->kfocusnext(true))
            return true;
        message(KXM_focus_in);
    } else if (focused != nullptr) {
        focused->kfocusprev(true);
    }
    // True even though no entry took the focus; false is kept for a closed card, an empty one and
    // an interrupted handover.
    return true;
}

bool KXCard::kfocusnext(bool top)
{
    return kfocusstep(true, top);
}

bool KXCard::kfocusprev(bool bottom)
{
    return kfocusstep(false, bottom);
}

void KXCard::kfocusset(KXControl *target)
{
    if (objptrs == nullptr)
        return;
    if (kfocused != nullptr) {
        KXControl *c = kfocused->getref();
        // A control that already has the focus is not unfocused and refocused. A null target does
        // not take this exit, so the current control loses the focus and the search starts afresh.
        if (c == target && target != nullptr)
            return;
        kfocused = nullptr;
        if (c != nullptr)
            c->kunfocus();
    }
    defbutton = nullptr;
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        // The first entry to accept the target wins, from the bottom layer up. If none accepts it,
        // the card is left without a focused entry.
        if (c != nullptr && c->kfocusset(target)) {
            kfocused = p;
            c->kfocus();
            return;
        }
    }
}

bool KXCard::kdown(const char *string, uint32_t key)
{
    if (KXtooltip != nullptr)
        KXtooltip->closetip();
    KXControl *c = kfocused != nullptr ? kfocused->getref() : nullptr;
    // Only the browse tool lets keys reach the focused control; with an editing tool they go to
    // the card's own handling.
    if (c != nullptr && cardtool(this) == T_BROWSE)
        return c->kdown(string, key);
    return KXObject::kdown(string, key);
}

bool KXCard::kup(const char *string, uint32_t key)
{
    KXControl *c = kfocused != nullptr ? kfocused->getref() : nullptr;
    if (c != nullptr && cardtool(this) == T_BROWSE)
        return c->kup(string, key);
    return KXObject::kup(string, key);
}

KXControl *KXCard::getkfocused()
{
    return innermost(kfocused, &KXGroup::getkfocused);
}

KXControl *KXCard::getmfocused()
{
    return innermost(mfocused, &KXGroup::getmfocused);
}

KXControl *KXCard::getmousecontrol()
{
    if (KXmousestackptr == nullptr)
        return nullptr;
    KXCard *card = KXmousestackptr->getcurcard();
    if (card == nullptr)
        return nullptr;
    KXControl *c = card->getmfocused();
    if (c != nullptr)
        return c;
    // The last resort is the globally focused control, accepted only if it belongs to this card.
    if (KXControl::focused != nullptr && KXControl::focused->getowningcard() == card)
        return KXControl::focused;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Mouse focus

bool KXCard::mfocus(int16_t x, int16_t y)
{
    if (state & CS_MENU_ATTACHED)
        return KXObject::mfocus(x, y);
    if (!mgrabbed && KXtooltip != nullptr)
        KXtooltip->mousemove(x, y, this);
    // During a press the mouse counts as inside wherever it is, so mup still handles a release
    // beyond the card's edge.
    setstate(mgrabbed || KXU_point_in_rect(rect, x, y), CS_INSIDE);
    if (objptrs == nullptr) {
        sendmove(x, y);
        mfocused = nullptr;
        return false;
    }
    // While a button is held, the pressed control keeps receiving moves even when the mouse has
    // left it. If it declines, the entry is read again, because its code may have changed the
    // focus, and walkmfocus then ends the grab and looks for another control.
    if (mfocused != nullptr && mgrabbed) {
        KXControl *c = mfocused->getref();
        if (c != nullptr && c->mfocus(x, y))
            return true;
        if (mfocused != nullptr) {
            KXControl *now = mfocused->getref();
            if (now != nullptr)
                now->mfocus(x, y);
            return walkmfocus(x, y);
        }
    }
    if (mfocused == nullptr && mgrabbed) {
        if (state & CS_RUBBER_BAND) {
            KXRectangle oldrect = selrect;
            // The band may be drawn in any direction: from (50,50) to (20,80) it spans 20 to 50
            // across and 50 to 80 down.
            selrect = KXU_compute_rect(startx, starty, x, y);
            // Covers both the old and the new band, so that the old outline is erased;
            // updateselection widens it for controls whose selection changes.
            KXRectangle dirty = KXU_union_rect(oldrect, selrect);
            for (KXObjptr *p : KXRing(objptrs)) {
                KXControl *c = p->getref();
                if (c != nullptr)
                    updateselection(c, oldrect, selrect, dirty);
            }
            redrawme(dirty, false);
        }
        message(KXM_mouse_move, uint16_t(x), uint16_t(y));
        // Returns without a walk, so controls that the mouse passes over during a press on empty
        // space do not take the focus.
        return true;
    }
    return walkmfocus(x, y);
}

bool KXCard::walkmfocus(int16_t x, int16_t y)
{
    mgrabbed = false;
    bool again = true;
    while (again && objptrs != nullptr) {
        again = false;
        // The ring's head is the bottom layer, so the entry before it is the top one.
        KXObjptr *p = objptrs->prev();
        while (true) {
            KXControl *c = p->getref();
            if (c != nullptr && c->mfocus(x, y)) {
                KXObjptr *old = mfocused;
                // Set before the old control is told to let go, so its code already sees the new
                // focus.
                mfocused = p;
                if (old == p)
                    return true;
                if (old != nullptr) {
                    KXControl *oc = old->getref();
                    if (oc != nullptr)
                        oc->munfocus();
                }
                // A plain control is entered and then offered the position again, as its first
                // call came before it was entered. A group gets neither call here.
                if (c->gettype() != CT_GROUP) {
                    c->enter();
                    c->mfocus(x, y);
                }
                return true;
            }
            if (p == mfocused) {
                // The control under the mouse before no longer takes it: look again from the top.
                mfocused = nullptr;
                if (c != nullptr && c->gettype() != CT_GROUP)
                    c->munfocus();
                // With A, B, C from the bottom up and B focused, C and B decline, B is released,
                // and the second round asks C, B and A. As mfocused is now null, that round does
                // not stop at B again.
                again = true;
                break;
            }
            if (objptrs == nullptr || p == objptrs)
                break;
            p = p->prev();
        }
    }
    if (KXtooltip != nullptr)
        KXtooltip->settip(nullptr);
    sendmove(x, y);
    return false;
}

void KXCard::munfocus()
{
    if (KXtooltip != nullptr)
        KXtooltip->settip(nullptr);
    state &= ~(uint32_t)CS_INSIDE;
    // During a press only the message is sent and mfocused is kept, so the pressed control still
    // gets the moves and the release after the mouse leaves the card.
    if (mfocused == nullptr || mgrabbed) {
        message(dragging() ? KXM_drag_leave : KXM_mouse_leave);
        return;
    }
    KXObjptr *p = mfocused;
    mfocused = nullptr;
    KXControl *c = p->getref();
    if (c != nullptr)
        c->munfocus();
}

void KXCard::mfocustake(KXControl *target)
{
    KXObjptr *p = getobjptr(target);
    if (p == nullptr) {
        munfocus();
        return;
    }
    if (p != mfocused) {
        munfocus();
        mfocused = p;
        target->mfocus(KXmousex, KXmousey);
    }
}

// ---------------------------------------------------------------------------------------------
// Clicks

bool KXCard::mdown(uint16_t which)
{
    if (state & CS_MENU_ATTACHED)
        return KXObject::mdown(which);
    if (KXtooltip != nullptr)
        KXtooltip->closetip();
    KXclickfield = nullptr;
    mgrabbed = true;
    Tool tool = cardtool(this);
    if (mfocused != nullptr) {
        KXosxmenupoppedup = false;
        KXControl *c = mfocused->getref();
        // The card sends its own mouseDown only if the control declined the click, the browse tool
        // is in use and no native menu popped up meanwhile. The flag is cleared just above so that
        // an earlier menu does not count.
        if (c != nullptr && !c->mdown(which) && tool == T_BROWSE && !KXosxmenupoppedup)
            sendbutton(KXM_mouse_down, 1);
        if (buttonheld(which))
            return true;
        // A handler ran until the button was released: deliver the release unseen.
        Lockedmessages lock;
        // mup goes to whatever has the mouse focus now; if that does not take the release, the
        // control that was pressed gets it directly.
        if (!mup(which) && c != nullptr)
            c->mup(which);
        return true;
    }
    if (which == 2 || which == 3) {
        sendbutton(KXM_mouse_down, which);
        return false;
    }
    if (which != 1)
        return false;
    KXStack *stack = getstack();
    switch (tool) {
    case T_BROWSE:
        if (stack != nullptr)
            KXscreen->setinputfocus(stack->getw());
        // A click on empty card space takes the keyboard focus from the controls before the
        // mouseDown handler runs.
        kunfocus();
        sendbutton(KXM_mouse_down, 1);
        if (!buttonheld(1)) {
            Lockedmessages lock;
            mup(1);
        }
        return true;
    case T_DROPPER:
        KXscreen->dropper(stack != nullptr ? stack->getw() : nullptr, KXmousex, KXmousey, nullptr);
        message(KXM_color_changed);
        return true;
    case T_HELP:
        return true;
    case T_POINTER:
        // Without bit 0 of the modifier state the old selection is dropped first; with it the band
        // adds to that selection.
        if (!(KXmodifierstate & 1) && KXselected != nullptr)
            KXselected->clear(true);
        state |= CS_RUBBER_BAND;
        startx = KXmousex;
        starty = KXmousey;
        // A band of one pixel gives the first move an old rectangle to compare with.
        selrect = {KXmousex, KXmousey, 1, 1};
        return true;
    case T_BRUSH:
    case T_BUCKET:
    case T_CURVE:
    case T_LINE:
    case T_OVAL:
    case T_PENCIL:
    case T_POLYGON:
    case T_RECTANGLE:
    case T_REGULAR_POLYGON:
    case T_ROUND_RECT:
    case T_SPRAY:
    case T_TEXT: {
        // A new image is made only on a card that has none among its entries; otherwise the press
        // is not taken.
        for (KXObjptr *p : KXRing(objptrs)) {
            KXControl *c = p->getref();
            if (c != nullptr && c->gettype() == CT_IMAGE)
                return false;
        }
        KXControl *image = createimage();
        if (image == nullptr)
            return false;
        // The new image is given the position and the press at once, so that the same click
        // already acts on it.
        image->mfocus(KXmousex, KXmousey);
        image->mdown(1);
        return true;
    }
    default: // the tools of the control kinds; undefined, eraser, lasso, browser, select
        return KXK_kindoftool(tool) != nullptr && newcontroltool(this, tool);
    }
}

KXControl *KXCard::createimage()
{
    KXStack *stack = getstack();
    KXObject *templ = KXK_kind(CT_IMAGE)->gettemplate();
    if (templ == nullptr || stack == nullptr)
        return nullptr;
    KXControl *image = static_cast<KXControl *>(templ)->clone();
    image->setrect(rect);
    image->setparent(this);
    stack->appendcontrol(image);
    // Places it on the top layer and makes it the mouse focus, so that later moves and the release
    // reach it.
    mfocused = newcontrol(image, false);
    return image;
}

bool KXCard::mup(uint16_t which)
{
    if (state & CS_MENU_ATTACHED)
        return KXObject::mup(which);
    if (mfocused != nullptr) {
        // The grab ends before the control handles the release, so a move made from its code is no
        // longer held to it.
        mgrabbed = false;
        KXControl *c = mfocused->getref();
        return c != nullptr && c->mup(which);
    }
    // With no band running and the mouse outside, the release does not concern this card: only the
    // grab ends.
    if (!(state & (CS_RUBBER_BAND | CS_INSIDE))) {
        mgrabbed = false;
        return false;
    }
    if (which == 1) {
        if (state & CS_RUBBER_BAND) {
            // Cleared before the redraw, because draw paints the band as long as these bits are
            // set.
            state &= ~(uint32_t)CS_RUBBER_BAND;
            redrawme(selrect, false);
        }
        Tool tool = cardtool(this);
        if (tool == T_BROWSE)
            sendbutton(KXM_mouse_up, 1);
        else if (tool == T_HELP)
            help();
    } else if (which == 2 || which == 3) {
        sendbutton(KXM_mouse_up, which);
    }
    mgrabbed = false;
    return true;
}

bool KXCard::doubledown(uint16_t which)
{
    Tool tool = cardtool(this);
    if (mfocused != nullptr) {
        mgrabbed = true;
        KXControl *c = mfocused->getref();
        if (c != nullptr && !c->doubledown(which) && tool == T_BROWSE)
            sendbutton(KXM_mouse_double_down, 1);
        // As in mdown, a button that came up while the handler ran gets its release here, with
        // messages locked.
        if (!buttonheld(which)) {
            Lockedmessages lock;
            if (!doubleup(which) && c != nullptr)
                c->doubleup(which);
        }
        return false;
    }
    if (which == 1) {
        if (tool == T_BROWSE || tool == T_POINTER)
            sendbutton(KXM_mouse_double_down, 1);
    } else if (which == 2 || which == 3) {
        sendbutton(KXM_mouse_double_down, which);
    }
    return false;
}

bool KXCard::doubleup(uint16_t which)
{
    if (mfocused != nullptr) {
        mgrabbed = false;
        KXControl *c = mfocused->getref();
        return c != nullptr && c->doubleup(which);
    }
    if (which == 1) {
        Tool tool = cardtool(this);
        if (tool == T_BROWSE) {
            sendbutton(KXM_mouse_double_up, 1);
        } else if (tool == T_POINTER) {
            KXStack *stack = getstack();
            if (stack != nullptr)
                stack->kfocusset(nullptr);
            // With bit 2 of the modifier state the double click opens the card's script; otherwise
            // the card itself becomes the selection.
            if (KXmodifierstate & 4) {
                editscript();
            } else {
                if (KXselected != nullptr)
                    KXselected->replace(this);
                sendbutton(KXM_mouse_double_up, 1);
            }
        }
    } else if (which == 2 || which == 3) {
        sendbutton(KXM_mouse_double_up, which);
    }
    return false;
}

// Outside the browse tool nothing starts a drag from the card.
bool KXCard::mdrag()
{
    // A drag needs a press that is still held: mup clears mgrabbed, and so does a walk for a new
    // mouse focus.
    if (!mgrabbed || cardtool(this) != T_BROWSE)
        return false;
    if (mfocused != nullptr) {
        KXControl *c = mfocused->getref();
        return c != nullptr && c->mdrag();
    }
    message(KXM_drag_start);
    KXdragtargetptr = this;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The rubber band and the idle timer

void KXCard::updateselection(KXControl *control, const KXRectangle &oldrect, const KXRectangle &newrect,
                             KXRectangle &redrawrect)
{
    bool group = control->gettype() == CT_GROUP;
    // A group that is not selectable itself still passes when grouped controls may be selected,
    // since its children are examined below.
    if (!control->isselectable(false) && !(group && KXselectgrouped))
        return;
    if (group && KXselectgrouped) {
        KXGroup *g = static_cast<KXGroup *>(control);
        // Such a group is never selected as a whole: its children are tested one by one, nested
        // groups in the same way. A hidden or empty group, or one with F_SELECT_GROUP, is treated
        // as a single control.
        if (g->isvisible() && g->getcontrols() != nullptr && !g->getflag(F_SELECT_GROUP)) {
            for (KXControl *c : KXRing(g->getcontrols()))
                updateselection(c, oldrect, newrect, redrawrect);
            return;
        }
    }
    bool wasin, isin;
    // In intersect mode the control's own maskrect decides; otherwise the band must enclose it
    // entirely, so a control from 10 to 50 is not taken by a band that ends at 30.
    if (KXselectintersect) {
        wasin = control->maskrect(oldrect);
        isin = control->maskrect(newrect);
    } else {
        wasin = KXU_rect_in_rect(control->getrect(), oldrect);
        isin = KXU_rect_in_rect(control->getrect(), newrect);
    }
    // Only a control that the band has just reached or left is changed, so one selected earlier
    // and never touched by the band stays selected.
    if (wasin == isin)
        return;
    if (isin) {
        if (KXselected != nullptr)
            KXselected->add(control);
        control->setstate(true, CS_SELECTED);
    } else {
        if (KXselected != nullptr)
            KXselected->remove(control);
        control->setstate(false, CS_SELECTED);
    }
    redrawrect = KXU_union_rect(redrawrect, control->getrect());
}

void KXCard::timer(const char *mess, KXParameter *params)
{
    // Compared by address: the idle branch needs the KXM_idle constant itself, not an equal
    // string.
    if (mess != KXM_idle) {
        KXObject::timer(mess, params);
        return;
    }
    // Returning without a new timer ends the idle cycle of a closed card.
    if (opened == 0)
        return;
    Tool tool = cardtool(this);
    bool rearm = false;
    // A button held over empty card space sends mouseStillDown at every tick. An error is reported
    // and does not ask for another tick, so a failing handler is not repeated on this account.
    if (tool == T_BROWSE && mfocused == nullptr && KXbuttonstate != 0) {
        if (message(KXM_mouse_still_down) == ES_ERROR)
            senderror();
        else
            rearm = true;
    }
    if (tool == T_BROWSE && (hashandlers & HH_IDLE)) {
        if (message(KXM_idle) != ES_ERROR) {
            // The return keeps a single timer pending when both this branch and rearm would ask
            // for one.
            KXscreen_addtimer(this, KXM_idle, KXidleRate);
            return;
        }
        senderror();
    }
    // Keeps the ticks coming while the button is held, even on a card without an idle handler.
    if (rearm)
        KXscreen_addtimer(this, KXM_idle, KXidleRate);
}
