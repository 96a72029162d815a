// Opening a stack in a window mode: the mode it opens in, the open-stack list, the first card,
// the opening messages in their order and the wait of modal dialogs. Without a window system the
// stack gets no window: it is open, listed and sends its messages all the same.
#include "stack.h"

#include "card.h"
#include "cardlist.h"
#include "dispatch.h"
#include "messagenames.h"
#include "pendingmessages.h"
#include "scriptcontext.h"
#include "stacklist.h"
#include "startup.h"
#include "stream.h"
#include "uidc.h"

namespace
{

// The four messages of one opening phase to the current card, each while the card the opening
// started with is still current. False when one ends in an error with that card current.
bool openmessages(KXStack *stack, KXCard *start, bool preopen)
{
    auto current = [&]() { return stack->getcurcard() == start; };
    if (current() && start->message(preopen ? KXM_preopen_stack : KXM_open_stack) == ES_ERROR && current())
        return false;
    if (current() && !start->openbackgrounds(preopen, nullptr) && current())
        return false;
    if (current() && start->message(preopen ? KXM_preopen_card : KXM_open_card) == ES_ERROR && current())
        return false;
    if (current() && !start->opencontrols(preopen) && current())
        return false;
    return true;
}

} // namespace

Exec_stat KXStack::openrect(const KXRectangle &, Window_mode wm, KXStack *parentptr, uint16_t, uint16_t)
{
    if (getstate(CS_SENDING_OPEN | CS_CLOSING | CS_DELETE_STACK))
        return ES_NORMAL;
    if (KXtodestroy != nullptr)
        KXtodestroy->remove(this);

    if (wm == WM_OWN_MODE) {
        if (opened != 0)
            wm = mode;
        else {
            uint32_t style = flags & F_STYLE;
            wm = style != 0 ? Window_mode(style + 2) : WM_TOP_LEVEL;
        }
    }
    if (wm == WM_TOP_LEVEL && getflag(F_CANT_MODIFY))
        wm = WM_TOP_LEVEL_LOCKED;

    bool oldlock = KXlockmessages;
    bool lockedmessages = false;
    if (opened != 0) {
        if (wm == mode && parentptr == nullptr) {
            if (getstate(CS_ICONIC)) {
                if (window != nullptr && KXscreen != nullptr)
                    KXscreen->uniconifywindow(window);
                setstate(false, CS_ICONIC);
                KXstacks->top(this);
            } else if (getstate(CS_DRAW_SUSPENDED) || KXlockscreen != 0) {
                setstate(true, CS_NEED_REDRAW);
                KXstacks->top(this);
            } else {
                KXstacks->top(this);
                if (window != nullptr && KXscreen != nullptr)
                    KXscreen->raisewindow(window);
                if (wm != WM_PALETTE && wm < WM_PULLDOWN)
                    kfocusset(nullptr);
            }
            if (getflag(F_DYNAMIC_PATHS))
                KXdynamiccard = curcard;
            return ES_NORMAL;
        }
        lockedmessages = true;
        KXlockmessages = true;
        close();
    }

    // A sheet needs a visible parent window; without one it is a modal dialog.
    if (wm == WM_SHEET) {
        KXStack *p = parentptr;
        if (p == nullptr) {
            p = KXdefaultstackptr;
            if (p == nullptr || p->getw() == nullptr)
                p = KXtopstackptr;
        }
        if (p == nullptr || p->getw() == nullptr || !p->isvisible()) {
            wm = WM_MODAL;
            parentptr = nullptr;
        } else
            parentptr = p;
    }

    if (window != nullptr && KXscreen != nullptr &&
        (getstate(CS_FOREIGN_WINDOW) ? parentptr != nullptr : (wm != mode || parentptr != nullptr))) {
        unloadexternals();
        KXscreen->destroywindow(window);
        window = nullptr;
        delete[] titlestring;
        titlestring = nullptr;
    }

    mode = wm;
    if (parentptr != nullptr)
        setparentwindow(parentptr->getw());
    if (window == nullptr)
        realize();
    if (substacks != nullptr && opened != 0)
        opened++;
    else
        KXObject::open();

    if (wm == WM_TOP_LEVEL || wm == WM_TOP_LEVEL_LOCKED)
        KXstaticdefaultstackptr = this;

    if (cards == nullptr) {
        KXCard *card = KXtemplatecard != nullptr ? new KXCard(*KXtemplatecard) : new KXCard();
        card->setid(0);
        appendcard(card, nullptr);
    }
    if (curcard == nullptr)
        curcard = cards;

    // Every open stack is on the open-stack list, the screen locked or not.
    KXstacks->add(this);

    setstate(true, CS_DRAW_SUSPENDED);
    curcard->open();
    curcard->resize(rect.width, rect.height);
    needsredraw = false;

    KXSaveprops saved;
    KXU_saveprops(saved);
    if (wm > WM_TOP_LEVEL_LOCKED)
        KXU_resetprops(true);

    setstate(true, CS_SENDING_OPEN);
    if (getflag(F_DYNAMIC_PATHS))
        KXdynamiccard = curcard;

    auto finish = [&]() {
        if (wm > WM_TOP_LEVEL_LOCKED)
            KXU_restoreprops(saved);
        if (lockedmessages)
            KXlockmessages = oldlock;
    };

    KXCard *start = curcard;
    if (!openmessages(this, start, true)) {
        setstate(false, CS_SENDING_OPEN | CS_DRAW_SUSPENDED | CS_KFOCUSED);
        redraw(curcard->getrect());
        if (window != nullptr && KXscreen != nullptr)
            KXscreen->openwindow(window, wm > WM_SHEET);
        finish();
        return ES_ERROR;
    }
    setstate(false, CS_OPENING | CS_DRAW_SUSPENDED);

    if (curcard == start) {
        if ((wm == WM_TOP_LEVEL || wm == WM_TOP_LEVEL_LOCKED) && KXrecent != nullptr)
            KXrecent->addcard(curcard);
        redraw(curcard->getrect());
    }

    bool shown = opened != 0 && isvisible();
    if (shown && window != nullptr && KXscreen != nullptr)
        KXscreen->openwindow(window, wm > WM_SHEET);
    if (!openmessages(this, start, false)) {
        setstate(false, CS_SENDING_OPEN);
        finish();
        return ES_ERROR;
    }
    setstate(false, CS_SENDING_OPEN);

    // A modal dialog or sheet keeps its opener here until it closes or a quit is asked for.
    if (shown && (wm == WM_MODAL || wm == WM_SHEET) && KXscreen != nullptr) {
        while (opened != 0 && (mode == WM_MODAL || mode == WM_SHEET) && !KXquit) {
            KXU_resetprops(true);
            KXscreen->siguser();
            KXscreen->wait(10.0, true, true);
        }
        if (KXquit)
            KXabortscript = false;
    }
    finish();
    return ES_NORMAL;
}
