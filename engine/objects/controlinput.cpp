// KXControl: keyboard focus, redrawing, the mouse coming over, moving on and leaving a control,
// keys and double clicks, the idle timer that polls mouseWithin and mouseStillDown, and the
// defaults of the operations every kind of control may refine.
#include "control.h"

#include <cstdio>
#include <new>

#include "dispatch.h"
#include "globalsettings.h"
#include "kinds.h"
#include "messagenames.h"
#include "parameter.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "tooltip.h"

namespace
{

const uint32_t KEY_SPACE = 32;
const uint32_t KEY_RETURN = 0xff0d;
const uint32_t KEY_ENTER = 0xff8d;

// A drag and drop is over one of the windows.
bool dragover()
{
    return KXdispatcher != nullptr && KXdispatcher->isdragtarget();
}

bool shown(const KXObject *object)
{
    return object->getflag(F_VISIBLE) || KXshowinvisibles;
}

// The focus border is drawn (and the rectangle grown for it) in the Motif look unless hidden.
bool focusborder(const KXObject *object)
{
    // kfocus(), kunfocus() and gettransient() all rest on this test. It must answer the same when
    // the focus comes and when it goes, or rect would not get its old size back.
    return KXlook == LF_MOTIF && !object->getextraflag(EF_NO_FOCUS_BORDER);
}

// The object tools that create controls (buttons, fields, graphics, images, scrollbars, players).
bool objecttool(Tool tool)
{
    return KXK_kindoftool(tool) != nullptr;
}

} // namespace

Tool KXControl::gettool()
{
    KXStack *stack = getstack();
    return stack != nullptr ? stack->gettool(this) : KXcurtool;
}

// ---- keyboard focus ----

void KXControl::kfocus()
{
    if (!getflag(F_TRAVERSAL_ON))
        return;
    state |= CS_KFOCUSED;
    if (focusborder(this)) {
        // A negative reduction grows the rectangle: with KXfocuswidth at 2, 100 by 20 becomes 104
        // by 24.
        rect = KXU_reduce_rect(rect, -(int16_t)KXfocuswidth);
        redrawme(rect, false);
    }
    message(KXM_focus_in);
}

void KXControl::kunfocus()
{
    if (!(state & CS_KFOCUSED))
        return;
    state &= ~(uint32_t)CS_KFOCUSED;
    if (focusborder(this)) {
        KXRectangle grown = rect;
        rect = KXU_reduce_rect(rect, (int16_t)KXfocuswidth);
        redrawme(grown, false);
    }
    message(KXM_focus_out);
}

uint16_t KXControl::gettransient() const
{
    return (state & CS_KFOCUSED) && focusborder(this) ? KXfocuswidth : 0;
}

bool KXControl::kfocusset(KXControl *target)
{
    return target == this;
}

bool KXControl::kdown(const char *string, uint32_t key)
{
    if (KXObject::kdown(string, key))
        return true;
    // When the object does not take the key, these three act as a click of button 1, sending
    // mouseUp with no mouseDown before it.
    if (key == KEY_SPACE || key == KEY_RETURN || key == KEY_ENTER) {
        message(KXM_mouse_up, KXString("1"));
        return true;
    }
    return false;
}

// ---- the mouse ----

void KXControl::enter()
{
    // Controls share the focused pointer, and leave() works on the control it names rather than on
    // its own object. The old one therefore has to leave before the pointer is replaced below.
    if (focused != nullptr && focused != this)
        focused->leave();
    if (dragover()) {
        KXdragdest = this;
        KXdragaction = 0;
        // An editable field shows where dragged text would go unless a handler took the drag.
        if (message(KXM_drag_enter) != ES_NORMAL && gettype() == CT_FIELD)
            dragenter();
    } else {
        message(KXM_mouse_enter);
    }
    // With an idle handler timer() rearms itself, so a second timer would double the polling.
    if ((hashandlers & HH_MOUSE_WITHIN) && !(hashandlers & HH_IDLE))
        KXscreen_addtimer(this, KXM_idle, KXidleRate);
    if (KXtooltip != nullptr && gettool() == T_BROWSE)
        KXtooltip->settip(tooltip);
    focused = this;
}

void KXControl::leave()
{
    // Handlers run below may change focused, so the control being left is held in a local, and
    // focused is cleared only if it still names that control.
    KXControl *left = focused;
    if (dragover()) {
        if (left != nullptr && left->gettype() == CT_FIELD && left->getstate(CS_DRAG_TEXT))
            left->dragleave();
        if (left != nullptr)
            left->message(KXM_drag_leave);
        if (focused == left)
            focused = nullptr;
        KXdragaction = 0;
        KXdragdest = nullptr;
        return;
    }
    if (left != nullptr)
        left->message(KXM_mouse_leave);
    // A handler of mouseLeave that moved the mouse focus on keeps its choice.
    if (focused == left)
        focused = nullptr;
}

void KXControl::munfocus()
{
    if (focused == this) {
        // With a press still held, the control gets a last move and mouseRelease in place of
        // mouseLeave.
        if (state & CS_MFOCUSED) {
            mfocus(mx, my);
            state &= ~(uint32_t)CS_MFOCUSED;
            message(KXM_mouse_release);
        } else {
            leave();
        }
    }
    // This point is one pixel outside the rectangle, so later tests of (mx, my) miss and timer()
    // stops sending mouseWithin.
    mx = (int16_t)(rect.x - 1);
    my = (int16_t)(rect.y - 1);
}

bool KXControl::mfocus(int16_t x, int16_t y)
{
    if (state & CS_MENU_ATTACHED)
        return KXObject::mfocus(x, y);
    Tool tool = gettool();
    if (!shown(this) || (getflag(F_DISABLED) && tool == T_BROWSE))
        return false;
    // Grab, move and resize come before any hit test, since the pointer may run off the rectangle
    // and must still drive the control.
    if (state & CS_GRAB) {
        KXRectangle old = rect;
        KXRectangle moved = rect;
        moved.x = (int16_t)(x - xoffset);
        moved.y = (int16_t)(y - yoffset);
        mx = x;
        my = y;
        if (moved.x != old.x || moved.y != old.y) {
            setrect(moved);
            redrawme(KXU_union_rect(old, moved), true);
        }
        messagexy(KXM_mouse_move, x, y);
        return true;
    }
    if (state & CS_MOVE) {
        mx = x;
        my = y;
        if (KXselected != nullptr)
            KXselected->continuemove(x, y);
        messagexy(KXM_mouse_move, x, y);
        return true;
    }
    if (state & CS_SIZE) {
        continuesize(x, y);
        messagexy(KXM_mouse_move, x, y);
        return true;
    }
    mx = x;
    my = y;
    // sizehandles() reads mx and my, so they are set first. Handles are tested apart from
    // maskrect() because a kind may narrow its shape so that a corner handle lies outside it.
    bool onhandle = (state & CS_SELECTED) && KXU_point_in_rect(rect, x, y) && sizehandles() != 0;
    KXRectangle point = {x, y, 1, 1};
    bool inside = maskrect(point) || onhandle;
    bool pressed = (state & CS_MFOCUSED) != 0;
    if ((inside || pressed) && (focused == this || tool == T_POINTER))
        messagexy(dragover() ? KXM_drag_move : KXM_mouse_move, x, y);
    // Under an object tool the body of the control does not take the mouse; only a handle or a
    // press already held does.
    if (objecttool(tool))
        return pressed || onhandle;
    if (tool == T_BROWSE || tool == T_HELP || tool == T_POINTER)
        return pressed || inside;
    return false;
}

bool KXControl::maskrect(const KXRectangle &r)
{
    if (!shown(this))
        return false;
    KXRectangle both = KXU_intersect_rect(rect, r);
    return both.width != 0 && both.height != 0;
}

bool KXControl::doubledown(uint16_t which)
{
    if (which == 1) {
        Tool tool = gettool();
        if (tool != T_BROWSE && tool != T_POINTER && !objecttool(tool))
            return false;
        message(KXM_mouse_double_down, KXString("1"));
    } else {
        message(KXM_mouse_double_down, which);
    }
    return true;
}

bool KXControl::doubleup(uint16_t which)
{
    if (which == 1) {
        Tool tool = gettool();
        // In the edit tools end() finishes any drag the second press began. It also sends mouseUp,
        // which therefore goes out before mouseDoubleUp.
        if (tool == T_POINTER || objecttool(tool))
            end();
        else if (tool != T_BROWSE)
            return false;
        message(KXM_mouse_double_up, KXString("1"));
    } else {
        message(KXM_mouse_double_up, which);
    }
    return true;
}

// ---- the idle timer ----

void KXControl::timer(const char *mess, KXParameter *params)
{
    // Names are compared by address, so the timer has to be added with KXM_idle itself, not with a
    // string of the same text.
    if (mess != KXM_idle) {
        KXObject::timer(mess, params);
        return;
    }
    // Nothing is rearmed here, so the timer lapses once the control is closed or the tool changes;
    // enter() can start it again.
    if (opened == 0 || gettool() != T_BROWSE)
        return;
    bool rearm = false;
    KXRectangle point = {mx, my, 1, 1};
    if (maskrect(point) && (hashandlers & HH_MOUSE_WITHIN)) {
        // A handler that fails is reported and does not ask for another round, which keeps it from
        // raising the same error at every tick.
        if (message(KXM_mouse_within, nullptr, true, true) == ES_ERROR)
            senderror();
        else
            rearm = true;
    }
    if ((state & CS_MFOCUSED) && (hashandlers & HH_MOUSE_STILL_DOWN)) {
        if (message(KXM_mouse_still_down, nullptr, true, true) == ES_ERROR)
            senderror();
        else
            rearm = true;
    }
    if (hashandlers & HH_IDLE) {
        if (message(KXM_idle, nullptr, true, true) == ES_ERROR) {
            senderror();
        } else {
            // An idle handler keeps the timer going even when the pointer is elsewhere; the return
            // keeps a second timer from being added below.
            KXscreen_addtimer(this, KXM_idle, KXidleRate);
            return;
        }
    }
    if (rearm)
        KXscreen_addtimer(this, KXM_idle, KXidleRate);
}

// ---- defaults of the kinds' operations ----

void KXControl::draw(KXContext *, const KXRectangle &, bool)
{
    fprintf(stderr, "Control: ERROR tried to draw control id %u\n", (unsigned)obj_id);
}

bool KXControl::count(Chunk_term kind, KXObject *stop, uint32_t &n)
{
    if (matches(kind))
        n++;
    // True tells a caller walking through controls that stop has been reached; n already includes
    // that control if it matched.
    return stop == this;
}

void KXControl::installaccels(KXStack *) {}

void KXControl::removeaccels(KXStack *) {}

void KXControl::compactdata() {}

Exec_stat KXControl::hscroll(int32_t, bool)
{
    return ES_NORMAL;
}

Exec_stat KXControl::vscroll(int32_t, bool)
{
    return ES_NORMAL;
}

void KXControl::readscrollbars() {}

void KXControl::setsbrects() {}

void KXControl::resetscrollbars(bool) {}

void KXControl::fliph() {}

void KXControl::flipv() {}
