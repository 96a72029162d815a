// Opening a stack in a window mode: the mode, the placement relative to a rectangle, the opening
// messages and the modal loop of dialogs and sheets.

#include "card.h"
#include "cardlist.h"
#include "control.h"
#include "dispatch.h"
#include "eventloop.h"
#include "messagenames.h"
#include "osservices.h"
#include "sockets.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "stream.h"
#include "uidc.h"

namespace
{

// The work area of the display nearest to a 1 by 1 rectangle at the point, or none.
bool workarea(int16_t x, int16_t y, bool full, KXRectangle &area)
{
    const KXDisplay *d = KXscreen->getnearestdisplay(KXRectangle{x, y, 1, 1});
    if (d == nullptr)
        return false;
    area = full ? d->viewport : d->workarea;
    return true;
}

// Whether anything is left that could still run a handler: a pending message or an event this
// process sent itself, a socket or a termination request.
bool couldbeclosed()
{
    return KXeventloop->haswork() || IO_nsockets() != 0 || KXtermrequests > 0;
}

} // namespace

Exec_stat KXStack::openrect(const KXRectangle &r, Window_mode wm, KXStack *parentstack, uint16_t wpos,
                            uint16_t walignment)
{
    // An opening or closing stack, or one being destroyed, is left as it is.
    if (getstate(CS_SENDING_OPEN | CS_CLOSING | CS_DELETE_STACK))
        return ES_NORMAL;
    if (KXtodestroy != nullptr)
        KXtodestroy->remove(this);

    // A stack opened only as an object (a created or cloned one) is in no window mode: it opens
    // here as a closed stack does, with its opening messages.
    bool inmode = opened != 0 && mode != WM_CLOSED;
    if (wm == WM_OWN_MODE) {
        if (inmode)
            wm = mode;
        else if ((flags & F_STYLE) != 0)
            wm = (Window_mode)((flags & F_STYLE) + 2);
        else
            wm = WM_TOP_LEVEL;
    }
    if (wm == WM_TOP_LEVEL && getflag(F_CANT_MODIFY))
        wm = WM_TOP_LEVEL_LOCKED;

    bool relockmessages = false;
    bool oldlockmessages = KXlockmessages;
    if (inmode) {
        if (wm == mode && parentstack == nullptr) {
            if (getstate(CS_ICONIC)) {
                KXscreen->uniconifywindow(window);
                // Restored here, the stack no longer counts as iconified.
                if (KXiconicstacks > 0)
                    KXiconicstacks--;
                setstate(false, CS_ICONIC);
                if (KXstacks != nullptr)
                    KXstacks->top(this);
            } else if (getstate(CS_DRAW_SUSPENDED) || KXlockscreen != 0) {
                setstate(true, CS_NEED_REDRAW);
                if (KXstacks != nullptr)
                    KXstacks->top(this);
            } else {
                if (KXstacks != nullptr)
                    KXstacks->top(this);
                KXscreen->raisewindow(window);
                if (mode != WM_PALETTE && mode < WM_PULLDOWN)
                    kfocusset(nullptr);
            }
            if (getflag(F_DYNAMIC_PATHS))
                KXdynamiccard = curcard;
            return ES_NORMAL;
        }
        // Another mode, or a parent: close quietly and open again.
        relockmessages = true;
        KXlockmessages = true;
        close();
    } else if (opened != 0) {
        // Open only as an object: that opening (of the stack and its current card) is closed
        // first, without messages, so that each is open once when it shows.
        close();
    }

    // A sheet needs a visible parent window that is no dialog or sheet itself; without one it is
    // a modal dialog.
    if (wm == WM_SHEET) {
        if (parentstack == nullptr) {
            parentstack = KXdefaultstackptr;
            if (parentstack == nullptr || parentstack->getwindow() == nullptr)
                parentstack = KXtopstackptr;
        }
        if (parentstack == nullptr || parentstack->getwindow() == nullptr ||
            !parentstack->getflag(F_VISIBLE) || parentstack->getmode() == WM_MODAL ||
            parentstack->getmode() == WM_SHEET) {
            wm = WM_MODAL;
            parentstack = nullptr;
        }
    }

    // A window of another mode, or one to attach to a parent, is made anew.
    if (window != nullptr && ((getstate(CS_FOREIGN_WINDOW) && parentstack != nullptr) ||
                              (!getstate(CS_FOREIGN_WINDOW) && (wm != mode || parentstack != nullptr)))) {
        KXscreen->destroywindow(window);
        window = nullptr;
        delete[] titlestring;
        titlestring = nullptr;
    }

    mode = wm;
    wposition = (Window_position)wpos;
    walign = (Object_pos)walignment;
    if (parentstack != nullptr) {
        setparentwindow(parentstack->getwindow());
    } else if (parentwindow != nullptr && KXdispatcher != nullptr) {
        parentstack = KXdispatcher->findstackd(parentwindow);
    }

    if (window == nullptr)
        realize();

    if (substacks != nullptr && opened != 0)
        opened++;
    else
        KXObject::open();
    // The object's opening may have cleared the mode of a stack that was closed.
    mode = wm;

    // Placement by mode.
    switch (mode) {
    case WM_TOP_LEVEL:
    case WM_TOP_LEVEL_LOCKED:
        KXstaticdefaultstackptr = this;
        break;
    case WM_MODAL:
    case WM_SHEET:
        positionrel(r, OP_CENTER, OP_MIDDLE);
        break;
    case WM_POPUP: {
        int16_t x = 0, y = 0;
        if (KXmousestackptr != nullptr) {
            x = (int16_t)(KXmousex + KXmousestackptr->getrect().x);
            y = (int16_t)(KXmousey + KXmousestackptr->getrect().y);
        } else {
            KXscreen->querymouse(x, y);
        }
        positionrel(KXRectangle{x, y, 1, 1}, OP_ALIGN_LEFT, OP_ALIGN_TOP);
        break;
    }
    case WM_OPTION:
        if (KXlook != 5) {
            // The item recorded by menuset lies over the middle of the button.
            KXRectangle t = r;
            t.y = (int16_t)(t.y + t.height / 2 - menuitemposition);
            positionrel(t, OP_CENTER, OP_ALIGN_TOP);
            break;
        }
        // With look 5 an option menu drops down like a pulldown.
        [[fallthrough]];
    case WM_PULLDOWN:
    case WM_COMBO:
    case WM_TOOLTIP: {
        KXRectangle area;
        if (!workarea((int16_t)(r.x + r.width / 2), (int16_t)(r.y + r.height / 2), true, area)) {
            positionrel(r, OP_ALIGN_LEFT, OP_BOTTOM);
            break;
        }
        int32_t bottom = int32_t(r.y) + r.height;
        bool nobelow = bottom + rect.height > int32_t(area.y) + area.height - 8;
        bool fitsabove = int32_t(area.y) + 8 < int32_t(r.y) - rect.height;
        positionrel(r, OP_ALIGN_LEFT, nobelow && fitsabove ? OP_TOP : OP_BOTTOM);
        break;
    }
    case WM_CASCADE: {
        KXRectangle t = r;
        t.x = (int16_t)(t.x - 4);
        t.y = (int16_t)(t.y - 4);
        positionrel(t, OP_RIGHT, OP_ALIGN_TOP);
        break;
    }
    case WM_DRAWER:
        // Placed on the parent's edge; this system draws drawers itself.
        if (parentstack != nullptr) {
            KXRectangle t = r;
            const KXRectangle &pr = parentstack->getrect();
            KXRectangle own = rect;
            switch (wposition) {
            case WP_PARENTTOP:
                own.width = own.width < pr.width ? own.width : pr.width;
                rect = own;
                t.y = (int16_t)(t.y - 25);
                positionrel(t, OP_CENTER, OP_TOP);
                break;
            case WP_PARENTBOTTOM:
                own.width = own.width < pr.width ? own.width : pr.width;
                rect = own;
                t.height = (uint16_t)(t.height + 25);
                positionrel(t, OP_CENTER, OP_BOTTOM);
                break;
            case WP_PARENTRIGHT:
                own.height = own.height < pr.height ? own.height : pr.height;
                rect = own;
                t.width = (uint16_t)(t.width + 18);
                positionrel(t, OP_RIGHT, OP_MIDDLE);
                break;
            default:
                own.height = own.height < pr.height ? own.height : pr.height;
                rect = own;
                t.x = (int16_t)(t.x - 18);
                positionrel(t, OP_LEFT, OP_MIDDLE);
                break;
            }
        }
        break;
    default:
        break;
    }

    // A stack without cards gets one from the template card.
    if (cards == nullptr && KXtemplatecard != nullptr) {
        KXStack *olddefault = KXdefaultstackptr;
        KXdefaultstackptr = this;
        KXCard *card = KXtemplatecard->clone(false, false);
        KXdefaultstackptr = olddefault;
        if (card != nullptr)
            appendcard(card);
    }
    if (curcard == nullptr)
        curcard = cards;

    // Every opened stack is on the open-stack list, screen locked or not.
    if (KXstacks != nullptr)
        KXstacks->add(this);

    setstate(true, CS_SUSPENDED);
    if (curcard != nullptr) {
        curcard->open();
        curcard->resize(rect.width, rect.height);
    }
    needsredraw = false;

    KXSaveprops saved;
    KXU_saveprops(saved);
    if (mode > WM_TOP_LEVEL_LOCKED)
        KXU_resetprops(true);

    if (!getflag(F_FORMAT_FOR_PRINTING) && !getstate(CS_POSITION_CHANGED) && window != nullptr)
        KXscreen->boundrect(rect, !(getflag(F_DECORATIONS) && !(decorations & WD_TITLE)), mode);

    setstate(true, CS_SENDING_OPEN);
    if (getflag(F_DYNAMIC_PATHS))
        KXdynamiccard = curcard;

    bool ok = true;
    KXCard *start = curcard;
    auto finish = [&](bool result) {
        setstate(false, CS_SENDING_OPEN | CS_SUSPENDED);
        if (mode > WM_TOP_LEVEL_LOCKED)
            KXU_restoreprops(saved);
        if (relockmessages)
            KXlockmessages = oldlockmessages;
        return result ? ES_NORMAL : ES_ERROR;
    };

    // The pre-open messages, each while the first card is still current; a handler that went
    // to another card skips the rest.
    if (start != nullptr) {
        Exec_stat stat = start->message(KXM_preopen_stack);
        if (stat == ES_ERROR && curcard == start)
            ok = false;
        if (ok && curcard == start && !start->openbackgrounds(true, nullptr) && curcard == start)
            ok = false;
        if (ok && curcard == start) {
            stat = start->message(KXM_preopen_card);
            if (stat == ES_ERROR && curcard == start)
                ok = false;
        }
        if (ok && curcard == start && !start->opencontrols(true) && curcard == start)
            ok = false;
        if (!ok) {
            setgeom();
            setstate(false, CS_SENDING_OPEN | CS_SUSPENDED | CS_KFOCUSED);
            drawrect = curcard->getrect();
            needsredraw = true;
            if (window != nullptr)
                KXscreen->openwindow(window, mode > WM_SHEET);
            return finish(false);
        }
    }

    // Menus are kept inside the work area after their pre-open messages.
    if (mode == WM_PULLDOWN || mode == WM_POPUP || mode == WM_CASCADE || (mode == WM_OPTION && KXlook != 5)) {
        KXRectangle area;
        if (workarea((int16_t)(rect.x + rect.width / 2), (int16_t)(rect.y + rect.height / 2), false, area)) {
            if (menunaturalheight == 0)
                menunaturalheight = rect.height;
            KXRectangle before = rect;
            bool squeezed = false;
            int32_t top = rect.y, height = rect.height;
            int32_t atop = area.y, abottom = int32_t(area.y) + area.height;
            if (top < atop + 8)
                top = atop + 8;
            if (top + height > abottom - 8) {
                if (height > int32_t(area.height) - 16) {
                    top = atop + 8;
                    height = int32_t(area.height) - 16;
                } else {
                    top = abottom - height - 8;
                }
                squeezed = true;
            }
            if (squeezed && mode != WM_POPUP) {
                int32_t middle = atop + area.height / 2;
                if (r.y < middle) {
                    int32_t newtop = int32_t(r.y) + r.height;
                    height -= newtop - top;
                    top = newtop;
                } else {
                    top = int32_t(r.y) - height;
                    if (top < atop + 8) {
                        top = atop + 8;
                        height = r.y;
                    }
                }
            }
            if (height < 1)
                height = 1;
            rect.y = (int16_t)top;
            rect.height = (uint16_t)height;
            minheight = maxheight = rect.height;
            // A panel cut shorter than its items scrolls them (its full height is kept).
            menuy = 0;
            scrollmode = 0;
            menuheight = rect.height < menunaturalheight ? menunaturalheight : 0;
            if (mode == WM_CASCADE && rect.x != before.x) {
                KXRectangle t = r;
                t.x = (int16_t)(t.x + 4);
                t.y = (int16_t)(t.y + 4);
                int16_t keeptop = rect.y;
                positionrel(t, OP_LEFT, OP_ALIGN_TOP);
                rect.y = keeptop;
                if (squeezed) {
                    if (r.y < atop + area.height / 2)
                        rect.y = (int16_t)(r.y - 2);
                    else
                        rect.y = (int16_t)(rect.y + r.height + 2);
                }
            }
        }
    }

    // The window takes the place and size the stack ended with.
    setstate(true, CS_OPENING);
    setgeom();
    setstate(false, CS_OPENING);

    if (curcard == start && start != nullptr) {
        if ((mode == WM_TOP_LEVEL || mode == WM_TOP_LEVEL_LOCKED) && KXrecent != nullptr)
            KXrecent->addcard(start);
        setwindowname();
        drawrect = curcard->getrect();
        needsredraw = true;
    }

    // The icon image is opened so that it can be drawn as the minimised window's picture.
    if (iconid != 0) {
        KXControl *icon = resolveimage(iconid);
        if (icon != nullptr && icon->getopened() == 0)
            icon->open();
    }

    // The open messages; a visible stack shows its window first and a dialog waits for its
    // closing.
    if (opened != 0 && getflag(F_VISIBLE)) {
        if (curcard != nullptr) {
            drawrect = curcard->getrect();
            needsredraw = true;
        }
        if (window != nullptr) {
            KXscreen->openwindow(window, mode > WM_SHEET);
            if (mode <= WM_SHEET) {
                KXscreen->waitconfigure(window);
                KXscreen->waitreparent(window);
                configure(false);
            }
            KXscreen->expose();
        }
    }
    setstate(false, CS_SUSPENDED);
    if (start != nullptr && opened != 0) {
        Exec_stat stat = ES_NORMAL;
        if (curcard == start)
            stat = start->message(KXM_open_stack);
        if (stat != ES_ERROR && curcard == start && !start->openbackgrounds(false, nullptr) &&
            curcard == start)
            stat = ES_ERROR;
        if (stat != ES_ERROR && curcard == start)
            stat = start->message(KXM_open_card);
        if (stat != ES_ERROR && curcard == start && !start->opencontrols(false) && curcard == start)
            stat = ES_ERROR;
        if (stat == ES_ERROR && curcard == start)
            return finish(false);
    }
    setstate(false, CS_SENDING_OPEN);

    if (opened != 0 && getflag(F_VISIBLE) && (mode == WM_MODAL || mode == WM_SHEET)) {
        while (opened != 0 && (mode == WM_MODAL || mode == WM_SHEET) && !KXquit) {
            KXU_resetprops(true);
            // Without a window no user can dismiss the dialog: it waits only while a pending
            // message, an event or a socket could still close it, and is then closed, so that
            // its opener never waits for ever.
            if (window == nullptr && !couldbeclosed()) {
                close();
                break;
            }
            KXeventloop->siguser();
            KXeventloop->wait(10.0, true, true);
        }
        if (KXquit)
            KXabortscript = false;
    }
    return finish(true);
}
