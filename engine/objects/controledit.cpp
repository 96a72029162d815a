// KXControl in the edit tools: selecting, the eight selection handles, a press, drag and release
// that move or resize the selection, drawing a new control with an object tool, the grab command,
// and the tracking of the scrollbars that fields and groups own with their shared properties.
#include "control.h"

#include <new>

#include "card.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "kinds.h"
#include "messagenames.h"
#include "numconv.h"
#include "osservices.h"
#include "parameter.h"
#include "proptable.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "undolist.h"

namespace
{

// The modifier keys of KXmodifierstate.
const uint16_t MOD_SHIFT = 1;
const uint16_t MOD_COMMAND = 2;
const uint16_t MOD_OPTION = 4;

// The flags that say which scrollbars a field or group has.
const uint32_t F_HAS_HSCROLLBAR = 0x400000;
const uint32_t F_HAS_VSCROLLBAR = 0x800000;

bool dragover()
{
    return KXdispatcher != nullptr && KXdispatcher->isdragtarget();
}

int16_t clamp16(int32_t v)
{
    return (int16_t)(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// A size that came out negative turns into 0; cast straight to unsigned, -1 would be 65535.
uint16_t clampsize(int32_t v)
{
    return (uint16_t)(v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v);
}

// An absent scrollbar is a null pointer and is not hit, so sbdown() and sbdoubledown() use the bar
// without a check once this returns true.
bool inside(const KXControl *sb, int16_t x, int16_t y)
{
    return sb != nullptr && KXU_point_in_rect(sb->getrect(), x, y);
}

} // namespace

// ---- selection ----

void KXControl::select()
{
    state |= CS_SELECTED;
    kunfocus();
    redrawme(rect, false);
}

void KXControl::deselect()
{
    if (!(state & CS_SELECTED))
        return;
    // A create, move or resize under way is dropped too, without the messages end() would send.
    state &= ~(uint32_t)(CS_CREATE | CS_SELECTED | CS_MOVE | CS_SIZE);
    redrawme(rect, true);
}

// Returns the edges that the handle under (mx, my) drags, or 0, and leaves in xoffset and yoffset
// the distance from the pointer to those edges. continuesize() allows for that distance so that
// the edge does not jump. With a right edge at 110 and a press at 107 the offset is 3, and a drag
// to 150 puts the edge at 153 before snapping.
uint32_t KXControl::sizehandles()
{
    if (getflag(F_LOCK_LOCATION))
        return 0;
    KXRectangle rects[8];
    sizerects(rects);
    // Handles of a small control overlap; going from last to first gives the bottom right one the
    // press.
    for (int i = 7; i >= 0; i--) {
        if (!KXU_point_in_rect(rects[i], mx, my))
            continue;
        uint32_t edges = 0;
        if (i <= 2) {
            yoffset = (int16_t)(my - rect.y);
            edges |= CS_SIZET;
        } else if (i >= 5) {
            yoffset = (int16_t)(rect.y + rect.height - my);
            edges |= CS_SIZEB;
        }
        if (i == 0 || i == 3 || i == 5) {
            xoffset = (int16_t)(mx - rect.x);
            edges |= CS_SIZEL;
        } else if (i == 2 || i == 4 || i == 7) {
            xoffset = (int16_t)(rect.x + rect.width - mx);
            edges |= CS_SIZER;
        }
        return edges;
    }
    return 0;
}

// ---- a press, drag and release in the edit tools ----

void KXControl::start(bool canmove)
{
    // A handler that took mouseDown ends the matter here, before this method selects or moves
    // anything. With KXexitall set the press goes on all the same, and the flag is reset.
    if (message(KXM_mouse_down, KXString("1")) == ES_NORMAL && !KXexitall)
        return;
    KXexitall = false;
    kunfocus();
    state |= sizehandles();

    bool shift = (KXmodifierstate & MOD_SHIFT) != 0;
    if (state & CS_SELECTED) {
        // Shift takes a selected control out of the selection, but not on a handle, where
        // continuesize() uses shift to keep the proportions.
        if (shift && !(state & CS_SIZE)) {
            if (KXselected != nullptr)
                KXselected->remove(this);
            return;
        }
        if (KXselected != nullptr)
            KXselected->top(this);
    } else if (KXselected != nullptr) {
        if (shift)
            KXselected->add(this);
        else
            KXselected->replace(this);
    }

    // With the button already up, no release is left to end a drag, so none is begun.
    if (KXbuttonstate == 0) {
        state &= ~(uint32_t)(CS_CREATE | CS_MOVE | CS_SIZE);
        return;
    }
    // create() goes no further than this. Its drag is driven by the edges that sizehandles() set,
    // and no resize is recorded for undo.
    if (!canmove)
        return;
    if (state & CS_SIZE) {
        if (KXundos != nullptr) {
            KXundos->freestate();
            _Ustruct *us = new _Ustruct;
            us->type = UT_SIZE;
            us->ud.rect = rect;
            KXundos->savestate(this, us);
        }
        // Height over width: 0.5 for a control 200 by 100. A zero width gives 0.0, which
        // continuesize() takes as no shape to keep.
        aspect = rect.width != 0 ? (double)rect.height / rect.width : 0.0;
        return;
    }
    state |= CS_MOVE;
    // The copying modifier: option in the Macintosh look, command elsewhere, alone.
    uint16_t mods = KXmodifierstate & (MOD_SHIFT | MOD_COMMAND | MOD_OPTION);
    bool copy = KXlook == LF_MAC ? mods == MOD_OPTION : mods == MOD_COMMAND;
    if (KXselected != nullptr)
        KXselected->startmove(mx, my, copy);
}

void KXControl::create(int16_t x, int16_t y)
{
    x = KXU_snap(x);
    y = KXU_snap(y);
    KXRectangle r = {x, y, KXminsize, KXminsize};
    setrect(r);
    // The press is placed on the last pixel of the smallest control, inside the bottom right
    // handle, so start() finds that handle and the new control is sized like an existing one. With
    // KXminsize at 8 and a corner at (40,40) the point is (47,47) and both offsets are 1.
    mx = (int16_t)(x + KXminsize - 1);
    my = (int16_t)(y + KXminsize - 1);
    state |= CS_CREATE | CS_MFOCUSED;
    start(false);
    mfocus(x, y);
}

void KXControl::continuesize(int16_t x, int16_t y)
{
    const int32_t m = KXminsize;
    const KXRectangle old = rect;
    int32_t nx = rect.x, ny = rect.y, nw = rect.width, nh = rect.height;

    // The dragged edge stops m pixels short of the opposite one, which stays put. With the right
    // edge at 110 and m at 8, a left edge pulled to 120 ends at 102 with a width of 8.
    if (state & CS_SIZEL) {
        int32_t right = nx + nw;
        nx = KXU_snap(clamp16(x - xoffset));
        if (nx > right - m)
            nx = right - m;
        nw = right - nx;
    } else if (state & CS_SIZER) {
        int32_t r = KXU_snap(clamp16(x + xoffset));
        nw = r - nx;
        if (nw < m)
            nw = m;
    }
    if (state & CS_SIZET) {
        int32_t bottom = ny + nh;
        ny = KXU_snap(clamp16(y - yoffset));
        if (ny > bottom - m)
            ny = bottom - m;
        nh = bottom - ny;
    } else if (state & CS_SIZEB) {
        int32_t b = KXU_snap(clamp16(y + yoffset));
        nh = b - ny;
        if (nh < m)
            nh = m;
    }

    // The side too long for the shape is cut, and if the left or top edge is the dragged one, the
    // position moves too so that the far edge stays. With aspect 0.5, 300 by 100 becomes 200 by
    // 100, and a dragged left edge moves 100 to the right.
    if ((KXmodifierstate & MOD_SHIFT) && aspect > 0.0 && nw > 0) {
        // Keep the shape the control had when the resize started.
        if ((double)nh / nw > aspect) {
            int32_t h = (int32_t)(aspect * nw);
            if (state & CS_SIZET)
                ny += nh - h;
            nh = h;
        } else {
            int32_t w = (int32_t)(nh / aspect);
            if (state & CS_SIZEL)
                nx += nw - w;
            nw = w;
        }
    } else if (KXmodifierstate & MOD_OPTION) {
        // A square: the longer side is cut to the shorter.
        if (nw > nh) {
            if (state & CS_SIZEL)
                nx += nw - nh;
            nw = nh;
        } else if (nh > nw) {
            if (state & CS_SIZET)
                ny += nh - nw;
            nh = nw;
        }
    }

    mx = x;
    my = y;

    // Dragging an edge past the opposite one turns the control inside out.
    if ((state & CS_SIZER) && x < nx) {
        // Without modifier keys the width is at its minimum by now, so moving nx by m lays the
        // control on the other side of the fixed edge. With that edge at 50, m at 8 and the
        // pointer at 45, the control goes to 42 and the next step drags its left edge.
        state = (state & ~(uint32_t)CS_SIZER) | CS_SIZEL;
        nx -= m;
        fliph();
    } else if ((state & CS_SIZEL) && x > nx + nw) {
        state = (state & ~(uint32_t)CS_SIZEL) | CS_SIZER;
        nx += m;
        fliph();
    }
    if ((state & CS_SIZEB) && y < ny) {
        state = (state & ~(uint32_t)CS_SIZEB) | CS_SIZET;
        ny -= m;
        flipv();
    } else if ((state & CS_SIZET) && y > ny + nh) {
        state = (state & ~(uint32_t)CS_SIZET) | CS_SIZEB;
        ny += m;
        flipv();
    }

    if (KXcentered) {
        // The opposite edge moves as far the other way.
        if (nx != old.x) {
            // A left edge dragged from 100 to 90 on a control 50 wide gives a width of 60 so far
            // and 70 after this line, so the centre stays at 125.
            nw += old.x - nx;
        } else {
            nx = old.x + old.width - nw;
            nw += old.x - nx;
        }
        if (ny != old.y) {
            nh += old.y - ny;
        } else {
            ny = old.y + old.height - nh;
            nh += old.y - ny;
        }
    }

    KXRectangle nr = {clamp16(nx), clamp16(ny), clampsize(nw), clampsize(nh)};
    KXRectangle both = KXU_union_rect(old, nr);
    setrect(nr);
    redrawme(both, true);
}

void KXControl::end()
{
    // The flags are cleared before any message goes out, so handlers find the drag over; the copy
    // still tells which kind it was.
    uint32_t was = state;
    state &= ~(uint32_t)(CS_CREATE | CS_MOVE | CS_SIZE);
    if (was & CS_MOVE) {
        if (KXselected != nullptr && KXselected->endmove())
            message(KXM_move_control);
    } else if (was & CS_CREATE) {
        // Creation is tested before the resize, since a control drawn with a tool carries the size
        // flags as well.
        newmessage();
    } else if (was & CS_SIZE) {
        conditionalmessage(HH_RESIZE_CONTROL, KXM_resize_control);
    }
    redrawme(rect, KXaqua);
    message(KXM_mouse_up, KXString("1"));
}

void KXControl::grab()
{
    if (!(state & CS_MFOCUSED))
        return;
    state |= CS_GRAB;
    // mfocus() subtracts these offsets to keep the same spot under the pointer: a grab at 35 on a
    // control at 20 stores 15, and a move to 60 puts the control at 45.
    xoffset = (int16_t)(mx - rect.x);
    yoffset = (int16_t)(my - rect.y);
}

void KXControl::ungrab(uint16_t which)
{
    state &= ~(uint32_t)CS_GRAB;
    redrawme(rect, true);
    message(KXM_mouse_up, which);
}

// ---- scrollbars of fields and groups ----

void KXControl::getthumb(double &position) const
{
    position = 0.0;
}

void KXControl::setthumb(double, double, double, double) {}

void KXControl::movethumb(double) {}

void KXControl::setpasteddataid(uint32_t) {}

void KXControl::focusmovingaway() {}

bool KXControl::sbfocus(int16_t x, int16_t y, KXControl *hsb, KXControl *vsb)
{
    // Once a press on a bar has set one of these flags, moves go to that bar wherever the pointer
    // is, until sbup() or sbdoubleup() clears the flag.
    if (state & (CS_HSCROLL | CS_VSCROLL)) {
        KXControl *tracked = (state & CS_HSCROLL) ? hsb : vsb;
        if (tracked != nullptr)
            tracked->mfocus(x, y);
        readscrollbars();
        KXStack *stack = getstack();
        KXscreen->sync(stack != nullptr ? stack->getw() : nullptr);
        KXscreen->expose();
        mx = x;
        my = y;
        messagexy(KXM_mouse_move, x, y);
        return true;
    }
    // The pointer is over a bar that is not being tracked. The move is reported here, not passed
    // to the bar, and a group reports it through its card when it has one.
    if (!(state & CS_SELECTED) && (inside(hsb, x, y) || inside(vsb, x, y)) &&
        (gettype() == CT_GROUP || gettool() == T_BROWSE)) {
        mx = x;
        my = y;
        KXObject *to = this;
        if (gettype() == CT_GROUP) {
            KXCard *card = getcard();
            if (card != nullptr)
                to = card;
        }
        to->messagexy(dragover() ? KXM_drag_move : KXM_mouse_move, x, y);
        return true;
    }
    if (hsb != nullptr)
        hsb->munfocus();
    if (vsb != nullptr)
        vsb->munfocus();
    return false;
}

bool KXControl::sbdown(uint16_t which, KXControl *hsb, KXControl *vsb)
{
    if (inside(hsb, mx, my)) {
        // This flag, not the position, routes the later moves and the release. The bar gets
        // mfocus() first so that it has the position when mdown() arrives.
        state |= CS_HSCROLL;
        hsb->mfocus(mx, my);
        hsb->mdown(which);
        readscrollbars();
        return true;
    }
    if (inside(vsb, mx, my)) {
        state |= CS_VSCROLL;
        vsb->mfocus(mx, my);
        vsb->mdown(which);
        readscrollbars();
        return true;
    }
    return false;
}

bool KXControl::sbdoubledown(uint16_t which, KXControl *hsb, KXControl *vsb)
{
    if (inside(hsb, mx, my)) {
        state |= CS_HSCROLL;
        hsb->doubledown(which);
        readscrollbars();
        return true;
    }
    if (inside(vsb, mx, my)) {
        state |= CS_VSCROLL;
        vsb->doubledown(which);
        readscrollbars();
        return true;
    }
    return false;
}

bool KXControl::sbup(uint16_t which, KXControl *hsb, KXControl *vsb)
{
    if (state & CS_HSCROLL) {
        // Tracking ends whether or not the bar is still there: setsbprop() can remove it during
        // the drag, and the pointer is then null.
        state &= ~(uint32_t)CS_HSCROLL;
        if (hsb != nullptr)
            hsb->mup(which);
    } else if (state & CS_VSCROLL) {
        state &= ~(uint32_t)CS_VSCROLL;
        if (vsb != nullptr)
            vsb->mup(which);
    } else {
        return false;
    }
    readscrollbars();
    return true;
}

bool KXControl::sbdoubleup(uint16_t which, KXControl *hsb, KXControl *vsb)
{
    if (state & CS_HSCROLL) {
        state &= ~(uint32_t)CS_HSCROLL;
        if (hsb != nullptr)
            hsb->doubleup(which);
    } else if (state & CS_VSCROLL) {
        state &= ~(uint32_t)CS_VSCROLL;
        if (vsb != nullptr)
            vsb->doubleup(which);
    } else {
        return false;
    }
    readscrollbars();
    return true;
}

Exec_stat KXControl::setsbprop(Properties which, KXExecPoint &ep, int32_t hoffset, int32_t voffset,
                               uint16_t &sbwidth, KXControl *&hsb, KXControl *&vsb, bool &dirty)
{
    dirty = false;
    switch (which) {
    case P_HSCROLL:
    case P_VSCROLL: {
        int32_t value;
        if (!KXU_stoi4(KXP_valueof(ep), value))
            return ES_ERROR;
        if (opened == 0)
            return ES_NORMAL;
        // The scroll methods take a distance, not a position: a value of 100 with an offset of 30
        // scrolls by 70.
        Exec_stat stat = which == P_HSCROLL ? hscroll(value - hoffset, true) : vscroll(value - voffset, true);
        resetscrollbars(true);
        return stat;
    }
    case P_HSCROLLBAR:
    case P_VSCROLLBAR: {
        KXString text = KXP_valueof(ep);
        bool on;
        if (!KXU_stob(text, on)) {
            KXE_execerror(EE_OBJECT_NAB, 0, 0, text);
            return ES_ERROR;
        }
        bool horizontal = which == P_HSCROLLBAR;
        uint32_t flag = horizontal ? F_HAS_HSCROLLBAR : F_HAS_VSCROLLBAR;
        KXControl *&sb = horizontal ? hsb : vsb;
        if (on == getflag(flag))
            return ES_NORMAL;
        dirty = true;
        setflag(on, flag);
        // A scrollbar left over from an earlier setting is not kept twice.
        delete sb;
        sb = nullptr;
        if (on) {
            // A copy of the scrollbar template, or a plain scrollbar without one.
            const KXKind *kind = KXK_kind(CT_SCROLLBAR);
            KXControl *templ = static_cast<KXControl *>(kind->gettemplate());
            sb = templ != nullptr ? templ->clone() : static_cast<KXControl *>(kind->make());
            sb->setparent(this);
            // Without this flag kfocus() returns at once, so the bar does not take the keyboard
            // focus.
            sb->setflag(false, F_TRAVERSAL_ON);
            sb->setflag(getflag(F_3D), F_3D);
            sb->setflag(getflag(F_DISABLED), F_DISABLED);
            if (opened != 0) {
                sb->open();
                if (horizontal) {
                    // The thickness of a horizontal bar is its height. The bar is also made one
                    // pixel wider than tall, 17 for a height of 16, before setsbrects() runs.
                    KXRectangle r = sb->getrect();
                    sbwidth = r.height;
                    r.width = (uint16_t)(r.height + 1);
                    sb->setrect(r);
                } else {
                    sbwidth = sb->getrect().width;
                }
                setsbrects();
            }
            sb->allowmessages(false);
        } else if (opened != 0) {
            setsbrects();
        }
        return ES_NORMAL;
    }
    case P_SCROLLBARWIDTH: {
        KXString text = KXP_valueof(ep);
        int32_t value;
        if (!KXU_stoi4(text, value)) {
            KXE_execerror(EE_FIELD_SCROLLBARWIDTHNAN, 0, 0, text);
            return ES_ERROR;
        }
        if (value != sbwidth) {
            sbwidth = (uint16_t)value;
            setsbrects();
            dirty = true;
        }
        return ES_NORMAL;
    }
    default:
        return ES_NORMAL;
    }
}
