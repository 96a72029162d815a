// KXField: what a field does with the keyboard focus, the keys, the mouse and its two timers
// (the caret's blink and the scrolling while a selection is dragged), the messages it sends for
// them, and the selection of the field as an object.
#include "field.h"

#include "block.h"
#include "execpoint.h"
#include "fieldcaret.h"
#include "textatts.h"

#include "card.h"
#include "dispatch.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "paragraph.h"
#include "pendingmessages.h"
#include "sharedstring.h"
#include "stack.h"
#include "startup.h"
#include "transferdata.h"
#include "uidc.h"
#include "undolist.h"

#include <algorithm>
#include <cstdio>

namespace
{

// kdown tests two of these groups as ranges, so the values between their ends count too: KEY_LEFT
// to KEY_DOWN, 0xFF51 to 0xFF54, covers four codes though only two are named here.
enum : uint32_t {
    KEY_TAB = 0xFF09,
    KEY_RETURN = 0xFF0D,
    KEY_ESCAPE = 0xFF1B,
    KEY_WHEEL_FIRST = 0xFF1C,
    KEY_WHEEL_LAST = 0xFF1F,
    KEY_LEFT = 0xFF51,
    KEY_DOWN = 0xFF54,
    KEY_KP_ENTER = 0xFF8D,
};

// The object state bit of a field whose text a styled-text conversion is replacing.
const uint32_t CS_CONVERTING = 0x02;

// kfocus grows the rect on this answer and kunfocus shrinks it again, so the look and the flag
// must read the same at both times or the field's size drifts.
bool focusborder(const KXObject *object)
{
    return KXlook == LF_MOTIF && !object->getextraflag(EF_NO_FOCUS_BORDER);
}

// ES_ERROR does not count as handled; a caller that wants a failed handler to stop the key must
// test for it itself, as kdown does for Return and Enter.
bool handled(Exec_stat stat)
{
    return stat == ES_NORMAL;
}

} // namespace

// ---- the keyboard focus ----

void KXField::kfocus()
{
    // A field that already has the focus leaves here, so its rect is not grown twice and its focus
    // message is not sent twice.
    if (opened == 0 || getstate(CS_KFOCUSED) || !getflag(F_TRAVERSAL_ON))
        return;
    state |= CS_KFOCUSED;
    // The negative amount widens the rect to make room for the focus border; kunfocus passes the
    // same width with the opposite sign to get the old rect back.
    if (focusborder(this) && getflag(F_SHOW_BORDER))
        rect = KXU_reduce_rect(rect, -(int16_t)KXfocuswidth);
    // Edits are counted from this moment: kunfocus reads the flag to choose between the close and
    // the exit message.
    changed = false;
    const char *mess;
    if (getflag(F_LIST_BEHAVIOR)) {
        // The focused line comes up hilited, unless clicks toggle hilites or the list is one
        // empty line.
        if (!getflag(F_TOGGLE_HILITES) && paras != nullptr) {
            // The paragraphs form a ring, so the walk also stops at the last one. With three lines
            // and selanchor 7 it ends on the third line; with selanchor 0 it stays on the first.
            KXParagraph *focused = paras;
            for (int32_t n = 0; n < selanchor && focused->next() != paras; n++)
                focused = focused->next();
            if (paras->next() != paras || focused->gettextsize() != 0)
                focused->setselectionindex(0xFFFF, 0xFFFF, true, true);
        }
        redrawme(rect, false);
        mess = KXM_focus_in;
    } else {
        // One field at a time is the active one, so the previous holder drops its selection before
        // the pointer moves here.
        if (KXactivefield != nullptr && KXactivefield != this)
            KXactivefield->unselect(true, true);
        KXactivefield = this;
        clearfound();
        // Focus that comes by the keyboard or a script selects all the text of an autoTab field.
        if (!getstate(CS_MFOCUSED) && getflag(F_AUTO_TAB))
            setrange(0, textlength());
        redrawme(rect, false);
        replacecursor(false, false);
        // The timer runs once for each time it is added: timer() adds it again after each blink,
        // and kunfocus cancels it.
        KXscreen_addtimer(this, KXM_internal, KXblinkrate);
        mess = getflag(F_LOCK_TEXT) ? KXM_focus_in : KXM_open_field;
    }
    // The message goes out when the state, the rect and the caret are already in place.
    // F_LOCK_TEXT is read again after it, so a handler that locks the field keeps the input method
    // from being activated here.
    message(mess);
    if (!getflag(F_LOCK_TEXT)) {
        KXscreen->activateIME(true);
        synckeyboardtofont();
    }
}

// Drops the text selection ahead of the focus change, but only if this field holds it. A list
// keeps its hilited lines here.
void KXField::focusmovingaway()
{
    if (KXactivefield == this && !getflag(F_LIST_BEHAVIOR))
        unselect(false, true);
}

// Takes back what kfocus set up. The composition is stopped first, while the field still counts as
// focused and the input method is still active.
void KXField::kunfocus()
{
    if (!getstate(CS_KFOCUSED))
        return;
    stopcomposition(false, true);
    if (!getflag(F_LOCK_TEXT)) {
        KXscreen->activateIME(false);
        KXscreen->setkeyboardcharset(255);
    }
    // The redraw needs the rect as it was with the focus border, since the smaller rect set below
    // would leave the border on the screen.
    KXRectangle old = rect;
    state &= ~(uint32_t)CS_KFOCUSED;
    if (focusborder(this) && getflag(F_SHOW_BORDER))
        rect = KXU_reduce_rect(rect, (int16_t)KXfocuswidth);
    if (getflag(F_LIST_BEHAVIOR)) {
        if (KXactivefield == this)
            unselect(true, true);
        redrawme(old, false);
        removecursor();
        message(KXM_focus_out);
    } else {
        // The blink is cancelled before the caret is removed, so that no later tick draws it
        // again.
        KXscreen_cancelmessageobject(this, KXM_internal);
        removecursor();
        if (cursorfield == this)
            cursorfield = nullptr;
        redrawme(old, false);
        // One of three messages is sent: focus-out for a locked field, close for one whose text
        // changed, exit for one left as it was.
        if (getflag(F_LOCK_TEXT)) {
            message(KXM_focus_out);
        } else if (changed) {
            message(KXM_close_field);
            // A handler that gave the focus back keeps the field as it is.
            if (getstate(CS_KFOCUSED))
                return;
            changed = false;
        } else {
            message(KXM_exit_field);
        }
    }
    // The handlers above may have focused the field again, hence the second test of the state. A
    // field with a range selected stays the active field, so its selection outlives the focus;
    // only a bare caret gives it up.
    if (!getstate(CS_KFOCUSED) && KXactivefield == this && selstart == selend)
        KXactivefield = nullptr;
}

// ---- keys ----

bool KXField::kdown(const char *string, uint32_t key)
{
    // The text is being replaced, so no key may edit it or move through it until the conversion
    // ends.
    if (getstate(CS_CONVERTING))
        return false;
    if (string == nullptr)
        string = "";
    // These keys do not go through KXObject::kdown below, so their raw message is sent here. The
    // code travels as decimal text: KEY_RETURN, 0xFF0D, becomes "65293". Sixteen bytes hold the
    // ten digits of the largest uint32_t.
    if (key == KEY_RETURN || key == KEY_KP_ENTER || key == KEY_TAB) {
        char decimal[16];
        snprintf(decimal, sizeof decimal, "%u", key);
        if (handled(message(KXM_raw_key_down, KXString(decimal))))
            return true;
    }
    if (key == KEY_RETURN || key == KEY_KP_ENTER) {
        Exec_stat stat = message(key == KEY_RETURN ? KXM_return_in_field : KXM_enter_in_field);
        // A handler that failed also uses up the key, so no line break is typed after an error.
        // With other results, such as no handler or a passed message, the key goes on to the
        // field.
        if (stat == ES_NORMAL || stat == ES_ERROR)
            return true;
    } else if (key != KEY_TAB) {
        // With KXtextarrows off the object's answer is final and the caret does not move. Other
        // keys are offered to the object first and reach the field only if it declines them.
        if (key >= KEY_LEFT && key <= KEY_DOWN && !KXtextarrows)
            return KXObject::kdown(string, key);
        if (KXObject::kdown(string, key))
            return true;
    }
    // Wheel keys get through even when another field is active, so a field can be scrolled without
    // taking the focus.
    bool wheel = key >= KEY_WHEEL_FIRST && key <= KEY_WHEEL_LAST;
    if (!wheel && KXactivefield != this && !getflag(F_LIST_BEHAVIOR))
        return false;
    if (opened == 0 || paras == nullptr)
        return false;
    bool control = (KXmodifierstate & 8) != 0;
    bool command = (KXmodifierstate & 2) != 0;
    uint8_t action = translatekey(key, control, command);
    // A shortcut that means nothing to the field is refused, so that its character is not typed as
    // text.
    if (action == 0 && (command || control))
        return false;
    // A locked field never reaches doaction: its keys can tab, scroll or move, and each is
    // reported as used, even one with action 0.
    if (getflag(F_LOCK_TEXT)) {
        if (action == 11)
            ftab(string);
        else if (action >= 36 && action <= 39)
            fscroll(action);
        else
            fmove(action);
        return true;
    }
    if (key == KEY_ESCAPE)
        return false;
    doaction(action, string, key);
    return true;
}

// ---- the mouse ----

bool KXField::mfocus(int16_t x, int16_t y)
{
    // Hidden fields still take the pointer while KXshowinvisibles is on, and disabled ones refuse
    // it only with the browse tool, so that the other tools can still work on them.
    if ((!getflag(F_VISIBLE) && !KXshowinvisibles) || (getflag(F_DISABLED) && gettool() == T_BROWSE) ||
        getstate(CS_CONVERTING))
        return false;
    if (sbfocus(x, y, hbar, vbar))
        return true;
    // A menu-like list (a locked list with autoArm): the hilite follows the pointer.
    if (getflag(F_LIST_BEHAVIOR) && getflag(F_FIELD_AUTO_ARM) && getflag(F_LOCK_TEXT) &&
        (x != mx || y != my)) {
        int32_t line = lineatpoint(x, y);
        if (line >= 0 && line < 65535)
            sethilitedlines({uint16_t(line + 1)});
    }
    // The position is stored before the selection grows. An editable field is done at this point,
    // while a locked one goes on to the control's own handling.
    if (selecting) {
        if (x != mx || y != my) {
            mx = x;
            my = y;
            extendselection(x, y);
        }
        if (!getflag(F_LOCK_TEXT))
            return true;
    }
    // Taken before KXControl::mfocus so that it describes the previous position. Comparing it with
    // islink below means the link is redrawn only when the pointer crosses its edge.
    bool waslink = linkfield == this && KXU_point_in_rect(linkrect, mx, my);
    bool r = KXControl::mfocus(x, y);
    if (getstate(CS_DRAG_TEXT)) {
        dragtext();
        return r;
    }
    // The corner where the two scroll bars meet is not part of the field. With rect.x 10, width
    // 200 and sbwidth 16 it begins past x 194; both coordinates must lie in it.
    if (gettool() == T_BROWSE && vbar != nullptr && hbar != nullptr && x > rect.x + rect.width - sbwidth &&
        y > rect.y + rect.height - sbwidth)
        r = false;
    if (!getflag(F_LOCK_TEXT)) {
        KXRectangle f = getfrect();
        bool over = r && gettool() == T_BROWSE && KXU_point_in_rect(f, x, y);
        if (over != ibeam)
            showibeam(over);
        else if (getstack() != nullptr)
            getstack()->resetcursor(false);
    } else if (ibeam) {
        // Locked since the I-beam showed.
        showibeam(false);
    }
    // A pressed link shows hilited while the pointer is over it.
    bool islink = linkfield == this && KXU_point_in_rect(linkrect, x, y);
    if (linkfield == this && islink != waslink)
        hilitelink(islink, false);
    return r;
}

// Ends what the pointer had under way: with selecting cleared the scroll timer stops adding
// itself, and with linkfield cleared a later mup sends no link click.
void KXField::munfocus()
{
    if (ibeam)
        showibeam(false);
    selecting = false;
    extend = extendwords = false;
    if (linkfield == this) {
        if (linkhilited)
            hilitelink(false, false);
        linkfield = nullptr;
    }
    KXControl::munfocus();
}

// The flag is recorded even without a stack, because mfocus compares against it to decide whether
// the cursor has to change.
void KXField::showibeam(bool on)
{
    ibeam = on;
    KXStack *stack = getstack();
    if (stack == nullptr)
        return;
    if (on)
        stack->setibeam();
    else
        stack->clearibeam();
}

// Finds the run of blocks around a text offset that make up one link, within a single paragraph.
// Offsets are field-wide: in a paragraph starting at 100, matching blocks at 4 (size 3) and 7
// (size 5) give 104 to 112, the end exclusive. On failure both results normally stay at the offset
// given.
bool KXField::linkgroup(int32_t at, int32_t &start, int32_t &end)
{
    start = end = at;
    if (paras == nullptr)
        return false;
    int32_t ps;
    KXParagraph *p = kxfield::paragraphat(paras, at, ps);
    uint16_t i = uint16_t(std::clamp<int32_t>(at - ps, 0, p->gettextsize()));
    // The end of a paragraph has no character under it, so it belongs to no link.
    if (i >= p->gettextsize())
        return false;
    KXBlock *b = p->indextoblock(i, false);
    // A run of the group: its own font with the link style, and the same link text.
    auto islink = [](const KXBlock *run) {
        const char *fname;
        uint16_t size, style;
        return run->getatts(fname, size, style) && (style & FA_LINK) != 0;
    };
    // Two runs without link text match each other, but a missing text and an empty one do not.
    auto samelink = [](const KXBlock *a, const KXBlock *b) {
        const char *ta = a->getlinktext(), *tb = b->getlinktext();
        return (ta == nullptr && tb == nullptr) || (ta != nullptr && tb != nullptr && strcmp(ta, tb) == 0);
    };
    if (!islink(b))
        return false;
    KXBlock *first = b, *last = b;
    // The blocks form a ring, so both walks stop at the head; otherwise a link at the paragraph's
    // end would join one at its start.
    KXBlock *head = p->getblocks();
    while (first != head && islink(first->prev()) && samelink(first->prev(), b))
        first = first->prev();
    while (last->next() != head && islink(last->next()) && samelink(last->next(), b))
        last = last->next();
    uint16_t fi, fs, li, ls;
    first->getindex(fi, fs);
    last->getindex(li, ls);
    start = ps + fi;
    end = ps + li + ls;
    return start < end;
}

// Works on the link that mdown stored in linksi, linkei and linkrect, so those must be set first.
// Whole blocks are changed, and passing visit marks them visited whether the hilite goes on or
// off.
void KXField::hilitelink(bool on, bool visit)
{
    linkhilited = on;
    if (paras == nullptr)
        return;
    int32_t ps;
    KXParagraph *p = kxfield::paragraphat(paras, linksi, ps);
    // Offsets are relative to the paragraph and clamped to its present size, so they stay inside
    // it even if the text has become shorter since the press.
    uint16_t si = uint16_t(std::clamp<int32_t>(linksi - ps, 0, p->gettextsize()));
    uint16_t ei = uint16_t(std::clamp<int32_t>(linkei - ps, 0, p->gettextsize()));
    KXBlock *head = p->getblocks();
    KXBlock *b = p->indextoblock(si, false);
    while (b != nullptr) {
        uint16_t bi, bs;
        b->getindex(bi, bs);
        // The end is exclusive: for a link from 4 to 12, a block starting at 12 is left alone.
        if (bi >= ei)
            break;
        b->sethilite(on);
        if (visit)
            b->setvisited(true);
        b = b->next() != head ? b->next() : nullptr;
    }
    redrawme(linkrect, false);
}

bool KXField::mdown(uint16_t which)
{
    // A second button pressed while one is held is ignored, so the state of the first press
    // survives until its release.
    if (getstate(CS_MFOCUSED))
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mdown(which);
    dragclick = false;
    // Set before the scroll bars are tried, because mup ignores a release without it and the bars
    // need theirs.
    state |= CS_MFOCUSED;
    Tool tool = gettool();
    if (tool == T_BROWSE && sbdown(which, hbar, vbar))
        return true;
    bool locked = getflag(F_LOCK_TEXT);
    bool list = getflag(F_LIST_BEHAVIOR);
    bool command = (KXmodifierstate & 2) != 0;
    if (which == 2 || which == 3) {
        // In an editable field the middle button acts on its release, in mup; the press is only
        // accepted.
        if (which == 2 && !locked && tool == T_BROWSE)
            return true;
        KXclickfield = this;
        clickx = mx;
        clicky = my;
        message(KXM_mouse_down, KXString(which == 2 ? "2" : "3"));
        return true;
    }
    if (which != 1)
        return false;
    switch (tool) {
    case T_BROWSE: {
        KXclickfield = this;
        clickx = mx;
        clicky = my;
        // A locked field, or any with Command held, follows links: the link under the pointer
        // shows hilited and "mouseDown" is sent; no selection starts.
        int32_t ws, we, ls, le;
        if ((locked || command) && locmark(false, true, true, true, ws, we) && linkgroup(ws, ls, le)) {
            linkfield = this;
            linksi = ls;
            linkei = le;
            KXRectangle a = indexrect(ls), b = indexrect(le);
            // A link on one line gets a box from its start to its end, at least 1 wide. One that
            // wraps gets the full text width: with a.y 40, b.y 72 and b.height 16 the box is 48
            // high.
            if (a.y == b.y) {
                linkrect = {a.x, a.y, uint16_t(std::max(b.x - a.x, 1)), a.height};
            } else {
                KXRectangle f = getfrect();
                linkrect = {f.x, a.y, f.width, uint16_t(std::max(b.y + b.height - a.y, 1))};
            }
            hilitelink(true, false);
            message(KXM_mouse_down, KXString("1"));
            return true;
        }
        if (getflag(F_TRAVERSAL_ON) && !getstate(CS_KFOCUSED) && !getflag(F_NO_AUTO_HILITE)) {
            KXStack *stack = getstack();
            if (stack != nullptr)
                stack->kfocusset(this);
            // The focus may not have arrived, for instance because there is no stack. The press is
            // then given back as if it had not happened.
            if (!getstate(CS_KFOCUSED)) {
                state &= ~(uint32_t)CS_MFOCUSED;
                return false;
            }
        } else if (!getflag(F_TRAVERSAL_ON)) {
            // Without keyboard traversal, only a list that is locked or clicked with Command goes
            // on to select; elsewhere the click is just a message.
            if ((!locked && !command) || !list) {
                message(KXM_mouse_down, KXString("1"));
                return true;
            }
        }
        if (paras == nullptr || (paras->next() == paras && paras->gettextsize() == 0)) {
            // The same test as in mup, which sends no mouse message for an editable field clicked
            // without Command.
            if (locked || command)
                message(KXM_mouse_down, KXString("1"));
            return true;
        }
        if (list) {
            KXRectangle f = getfrect();
            // The pointer's depth in the scrolled content, where a click past the last line
            // selects nothing. With my 150, f.y 100, topmargin 8 and scrolly 0 it is 48, which is
            // below the lines if contentheight is 48. The sum is made in 64 bits so that a large
            // scroll cannot overflow it.
            int64_t below = int64_t(my) - f.y - topmargin + scrolly + 6;
            if (below >= int64_t(contentheight)) {
                if (locked || command)
                    message(KXM_mouse_down, KXString("1"));
                return true;
            }
        }
        startselection(mx, my, false);
        if (locked || list)
            message(KXM_mouse_down, KXString("1"));
        return true;
    }
    case T_FIELD:
    case T_POINTER:
        if (KXactivefield == this)
            unselect(true, true);
        start(true);
        return true;
    case T_HELP:
        return true;
    default:
        return false;
    }
}

bool KXField::mup(uint16_t which)
{
    // A text drag also lets the release through, even if the press state is already gone.
    if (!getstate(CS_MFOCUSED) && !getstate(CS_DRAG_TEXT))
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mup(which);
    state &= ~(uint32_t)CS_MFOCUSED;
    if (state & CS_GRAB) {
        ungrab(which);
        return true;
    }
    Tool tool = gettool();
    bool locked = getflag(F_LOCK_TEXT);
    bool list = getflag(F_LIST_BEHAVIOR);
    bool inside = KXU_point_in_rect(rect, mx, my);
    if (tool == T_BROWSE && sbup(which, hbar, vbar))
        return true;
    if (which == 2 || which == 3) {
        if (which == 2 && !locked && tool == T_BROWSE) {
            // The middle button types the primary selection's text in at the mouse.
            if (KXselectiondata != nullptr && KXscreen->hasfeature(PLATFORM_FEATURE_TRANSIENT_SELECTION) &&
                KXselectiondata->HasText()) {
                // The fetched text is released only after typetext has used it, since the string
                // is built on its bytes.
                KXSharedString *text = KXselectiondata->Fetch(TRANSFER_TYPE_TEXT);
                if (text != nullptr) {
                    extendwords = extend = false;
                    setfocus(mx, my);
                    typetext(KXString(text->GetBytes(), text->GetLength()));
                    text->Release();
                }
            }
            return true;
        }
        message(inside ? KXM_mouse_up : KXM_mouse_release, KXString(which == 2 ? "2" : "3"));
        return true;
    }
    if (which != 1)
        return false;
    switch (tool) {
    case T_BROWSE: {
        if (dragclick) {
            // A press inside the selection that did not become a drag: the caret goes there.
            dragclick = false;
            // The caret goes to where the button was pressed, not released. Setting selecting
            // makes the block below finish this like any other selection, with its message.
            unselect(false, true);
            selecting = true;
            extend = extendwords = extendlines = false;
            setfocus(clickx, clicky);
            KXactivefield = this;
            replacecursor(true, true);
        }
        if (selecting) {
            endselection();
            if (KXundos != nullptr)
                KXundos->freestate();
            message(KXM_selection_changed);
        }
        if (getstate(CS_DRAG_TEXT))
            return true;
        if (!locked && (KXmodifierstate & 2) == 0)
            return true;
        if (!inside) {
            message(KXM_mouse_release, KXString("1"));
            return true;
        }
        bool empty = paras == nullptr || (paras->next() == paras && paras->gettextsize() == 0);
        bool below = false;
        if (list) {
            KXRectangle f = getfrect();
            // Judged by the height of the press, not of the release, with the same sum as in
            // mdown, so both agree on whether a line was hit.
            below = int64_t(clicky) - f.y - topmargin + scrolly + 6 >= int64_t(contentheight);
        }
        if (!below && !empty && linkfield == this) {
            // A link released while it shows hilited was clicked: it becomes visited and
            // "linkClicked" gets its link text, or else its characters.
            bool clicked = linkhilited;
            if (clicked)
                hilitelink(false, true);
            linkfield = nullptr;
            if (clicked) {
                int32_t ps;
                KXParagraph *p = kxfield::paragraphat(paras, linksi, ps);
                const char *linktext = p->getlinktext(uint16_t(std::clamp<int32_t>(linksi - ps, 0, 0xFFFF)));
                KXExecPoint ep(this);
                if (linktext != nullptr && *linktext != '\0')
                    ep.copysvalue(linktext, uint32_t(strlen(linktext)));
                else
                    returntext(ep, linksi, linkei);
                ep.tos();
                KXString text = ep.getsvalue();
                // The characters are copied out so that the message's argument does not depend on
                // the buffer of ep. If a handler takes the click, no mouse-up follows; otherwise
                // the code goes on to send it.
                std::string copy(text.sptr != nullptr ? text.sptr : "", text.length);
                if (message(KXM_link_clicked, KXString(copy.c_str(), uint32_t(copy.size()))) == ES_NORMAL)
                    return true;
            }
        }
        message(below || empty ? KXM_mouse_release : KXM_mouse_up, KXString("1"));
        return true;
    }
    case T_FIELD:
    case T_POINTER:
        end();
        return true;
    case T_HELP:
        help();
        return true;
    default:
        return false;
    }
}

bool KXField::doubledown(uint16_t which)
{
    if (which == 1 && gettool() == T_BROWSE) {
        if (sbdoubledown(which, hbar, vbar))
            return true;
        KXclickfield = this;
        // In a list that toggles, a double click counts as a second plain click, so quick clicks
        // are not lost; doubleup pairs it with mup.
        if (getflag(F_LIST_BEHAVIOR) && getflag(F_TOGGLE_HILITES))
            return mdown(1);
        if (!getflag(F_LOCK_TEXT) && (KXmodifierstate & 2) == 0) {
            // mdown is not run on this path, so the press state is set here, and doubleup clears
            // it when it ends the selection.
            state |= CS_MFOCUSED;
            startselection(mx, my, true);
            return true;
        }
    }
    return KXControl::doubledown(which);
}

bool KXField::doubleup(uint16_t which)
{
    if (which == 1 && gettool() == T_BROWSE) {
        if (selecting) {
            state &= ~(uint32_t)CS_MFOCUSED;
            endselection();
            if (KXundos != nullptr)
                KXundos->freestate();
            message(KXM_selection_changed);
            return true;
        }
        if (sbdoubleup(which, hbar, vbar))
            return true;
        if (getflag(F_LIST_BEHAVIOR) && getflag(F_TOGGLE_HILITES))
            return mup(1);
    }
    return KXControl::doubleup(which);
}

// ---- timers ----

void KXField::timer(const char *mess, KXParameter *params)
{
    // The names are compared as pointers, so a timer must be added with the same constant, not
    // with a copy of its text.
    if (mess == KXM_internal) {
        // The caret's blink.
        if (opened == 0 || !getstate(CS_KFOCUSED) || getstate(CS_DRAG_TEXT))
            return;
        if (cursorfield == this && cursoron)
            removecursor();
        else
            replacecursor(false, false);
        KXscreen_addtimer(this, KXM_internal, KXblinkrate);
        return;
    }
    if (mess == KXM_internal2) {
        // While a selection is dragged outside the text, it follows the mouse (scrolling); so
        // does the drop caret of a drag over the field.
        bool drag = getstate(CS_DRAG_TEXT);
        if (opened == 0 || (!selecting && !drag))
            return;
        KXRectangle f = getfrect();
        // Inside the text mfocus already follows each move. The timer acts only outside it, where
        // the scrolling must go on even with the mouse at rest, but it keeps running until the
        // selection or drag ends.
        if (!KXU_point_in_rect(f, mx, my)) {
            if (drag)
                dragtext();
            else
                extendselection(mx, my);
        }
        KXscreen_addtimer(this, KXM_internal2, KXsyncrate);
        return;
    }
    KXControl::timer(mess, params);
}

void KXField::select()
{
    // The text selection is dropped before the field is selected as an object, as mdown does for
    // the field and pointer tools.
    if (KXactivefield == this)
        unselect(true, true);
    KXControl::select();
}
