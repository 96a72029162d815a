// hide, show, lock and unlock: parse and execution.

#include "showhide.h"

#include <cmath>

#include "card.h"
#include "chunk.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "globalprops.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "stacklist.h"
#include "uidc.h"
#include "visualeffect.h"
#include "visualeffects.h"

namespace
{

const char MESSAGE_BOX[] = "Message Box";

// Every open stack with a window draws its current card again.
void redrawall()
{
    if (KXstacks == nullptr)
        return;
    // Stack numbers start at 1, and the first number without a stack ends the walk.
    for (uint16_t i = 1;; i++) {
        KXStack *s = KXstacks->getstack(i);
        if (s == nullptr)
            break;
        // Both tests are needed: the rectangle comes from the current card, and a stack without a
        // window has nothing on screen to draw.
        if (s->getwindow() != nullptr && s->getcurcard() != nullptr)
            s->redraw(s->getcurcard()->getrect());
    }
}

// The stack that "Message Box" names from the running object's stack.
KXStack *messagebox(KXExecPoint &ep)
{
    KXObject *o = ep.getobject();
    // Without a running object the search starts from the default stack. If that is missing too
    // the answer is null, which exec takes as nothing to show or hide.
    KXStack *from = o != nullptr ? o->getstack() : KXdefaultstackptr;
    return from != nullptr ? from->findstackname(KXString(MESSAGE_BOX)) : nullptr;
}

// Plays the queued effects over the object's rectangle on its stack; true when aborted.
bool playeffects(KXObject *object)
{
    KXStack *stack = object->getstack();
    if (stack == nullptr) {
        // Without a stack there is nowhere to play. The queued effects are still taken and freed,
        // or they would wait in the queue for some later drawing.
        KXU_freeeffects(KXU_takeeffects());
        return false;
    }
    return stack->effectrect(object->getrect());
}

// The mouse is tracked again when the object was the control under the mouse.
void retrackmouse(KXObject *object)
{
    if (KXmousestackptr == nullptr)
        return;
    KXCard *card = KXmousestackptr->getcurcard();
    // Only the card that holds the mouse is asked, and only when its focus is this very object;
    // hiding anything else leaves the focus alone. The last known mouse position is used, since
    // the mouse itself has not moved.
    if (card != nullptr && card->getmfocused() == object)
        card->mfocus(KXmousex, KXmousey);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// hide and show

KXShowHide::~KXShowHide()
{
    delete object;
    delete location;
    delete effect;
}

// Runs after parse has consumed the word that opens the clause. The effect is stored before it is
// parsed, so a failed parse leaves it to the destructor.
Parse_stat KXShowHide::parseeffect(KXScriptPoint &sp)
{
    sp.skip_token(SP_COMMAND, TT_STATEMENT, S_VISUAL);
    effect = new KXVisualEffect;
    if (effect->parse(sp) != PS_NORMAL)
        return KXE_parseerror(show ? PE_SHOW_BADEFFECT : PE_HIDE_BADEFFECT, sp);
    return PS_NORMAL;
}

// The first word picks the path. A word of the show table sets the form and usually finishes the
// statement there; any other word is put back and the text is read as an object reference, which
// may be followed by a location, a card count or an effect.
Parse_stat KXShowHide::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    const uint16_t badtarget = show ? PE_SHOW_BADTARGET : PE_HIDE_BADTARGET;
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(badtarget, sp);

    const LT *te = nullptr;
    bool objectform = true;
    if (sp.lookup(SP_SHOW, te) == PS_NORMAL) {
        objectform = false;
        switch (te->which) {
        case SHOW_CARDS:
        case SHOW_BACKGROUND: {
            bool card = te->which == SHOW_CARDS;
            // The word alone is ambiguous: followed by a picture or window word it is a keyword
            // form, otherwise it begins an object reference. In that case it is put back so that
            // the chunk parser sees the reference from its start.
            if (sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_PICTURE) == PS_NORMAL) {
                form = SHOW_FORM_PICTURE;
                cardpicture = card;
            } else if (sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_WINDOW) == PS_NORMAL) {
                form = SHOW_FORM_TOOL_WINDOW;
            } else {
                sp.backup();
                objectform = true;
            }
            break;
        }
        case SHOW_GROUPS:
            form = SHOW_FORM_GROUPS;
            break;
        case SHOW_WINDOW:
            // A stack by its window.
            sp.backup();
            objectform = true;
            break;
        case SHOW_PICTURE:
            form = SHOW_FORM_PICTURE;
            if (sp.skip_token(SP_FACTOR, TT_OF) != PS_NORMAL)
                sp.skip_token(SP_FACTOR, TT_PREP, PT_ON);
            // The form is already set to picture and objectform stays false, so this reference is
            // parsed to consume the text and exec does not evaluate it.
            object = new KXChunk(0);
            if (object->parse(sp, false) != PS_NORMAL)
                return KXE_parseerror(badtarget, sp);
            break;
        case SHOW_ALL:
        case SHOW_MARKED:
            // Hide accepts the words but has no card form to run: the table number is kept as the
            // form, the remaining table words are consumed and exec returns at once. Show insists
            // on the cards word after all or marked.
            if (!show) {
                form = (Show_form)te->which;
                while (sp.skip_token(SP_SHOW, TT_UNDEFINED) == PS_NORMAL) {
                }
                break;
            }
            form = te->which == SHOW_ALL ? SHOW_FORM_ALL_CARDS : SHOW_FORM_MARKED_CARDS;
            if (sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_CARDS) != PS_NORMAL)
                return KXE_parseerror(badtarget, sp);
            break;
        default:
            // The table numbers equal the Show_form values, so the cast is enough; a new table
            // word needs a matching enumerator. The loop swallows the rest of a name written as
            // several words.
            form = (Show_form)te->which;
            while (sp.skip_token(SP_SHOW, TT_UNDEFINED) == PS_NORMAL) {
            }
            if (show && sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) == PS_NORMAL &&
                sp.parseexp(false, true, &location) != PS_NORMAL)
                return KXE_parseerror(PE_SHOW_BADLOCATION, sp);
            break;
        }
    } else {
        sp.backup();
    }
    // Keyword forms end here, so an effect clause is read only after an object reference.
    if (!objectform)
        return PS_NORMAL;

    form = SHOW_FORM_OBJECT;
    object = new KXChunk(0);
    if (object->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(badtarget, sp);
    // Hide takes neither a location nor a count, so those words are left unread for it.
    if (show) {
        if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) == PS_NORMAL) {
            if (sp.parseexp(false, true, &location) != PS_NORMAL)
                return KXE_parseerror(PE_SHOW_BADLOCATION, sp);
        } else if (sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_CARDS) == PS_NORMAL) {
            // show n cards: the reference is the count.
            form = SHOW_FORM_CARDS;
        }
    }
    // One token is read ahead to look for the effect clause. If it is something else it goes back,
    // so that whoever parses next still finds it.
    if (sp.next(type) == PS_NORMAL) {
        if (sp.lookup(SP_REPEAT, te) == PS_NORMAL)
            return parseeffect(sp);
        sp.backup();
    }
    return PS_NORMAL;
}

// Order matters here: the object is resolved, then moved, then made visible, so that it appears at
// its new place and not first at the old one.
Exec_stat KXShowHide::execobject(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (object->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
        return KXE_execerror(show ? EE_SHOW_NOOBJ : EE_HIDE_NOOBJ, line, column);

    if (show && location != nullptr) {
        if (location->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_SHOW_BADLOCATIONEXP, line, column);
        ep.tos();
        // The text is copied because setprop works on the same ep and may overwrite it; the error
        // can then still quote the location that was given.
        std::string where(ep.getsvalue().getstring(), ep.getsvalue().getlength());
        if (optr->setprop(parid, P_LOCATION, ep, KXString("", 0), KXString("", 0), false) != ES_NORMAL)
            return KXE_execerror(EE_SHOW_BADLOCATION, line, column,
                                 KXString(where.c_str(), (uint32_t)where.size()));
    }

    if (effect == nullptr) {
        optr->setsprop(P_VISIBLE, KXString(show ? "true" : "false"));
        return ES_NORMAL;
    }
    // With an effect: the effect is queued, the flag changes directly and the effect plays
    // over the object's rectangle.
    if (effect->exec(ep) != ES_NORMAL) {
        KXE_execerror(show ? EE_SHOW_BADEFFECT : EE_HIDE_BADEFFECT, line, column);
        return ES_NORMAL;
    }
    // The flag must change before the effect plays, so that the effect ends on the new state of
    // the object.
    optr->setflag(show, F_VISIBLE);
    bool aborted = playeffects(optr);
    // Only hiding can take the object away from under the mouse. This runs before the abort test,
    // so the focus is put right even when the effect was interrupted.
    if (!show)
        retrackmouse(optr);
    // An abort stops the handler, but the change of visibility stays.
    if (aborted) {
        KXE_execerror(EE_HANDLER_ABORT, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

// Each form comes down to a number of cards for the stack's flip. Without a default stack the
// command quietly does nothing.
Exec_stat KXShowHide::execcards(KXExecPoint &ep)
{
    KXStack *stack = KXdefaultstackptr;
    if (stack == nullptr)
        return ES_NORMAL;
    uint32_t n = 0;
    switch (form) {
    case SHOW_FORM_ALL_CARDS: {
        uint32_t count = 0;
        stack->count(CT_CARD, CT_UNDEFINED, nullptr, count);
        n = count;
        break;
    }
    case SHOW_FORM_MARKED_CARDS: {
        // The mark setting has to be on for both the count and the flip, so that they cover the
        // same cards, and off again before returning. This case therefore flips by itself and does
        // not reach the flip at the end.
        stack->setmark();
        uint32_t count = 0;
        stack->count(CT_CARD, CT_UNDEFINED, nullptr, count);
        stack->flip(count);
        stack->clearmark();
        return ES_NORMAL;
    }
    default: {
        // For this form the object reference holds the count, so it is evaluated as an expression
        // and must convert to a number.
        if (object->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL)
            return KXE_execerror(EE_SHOW_BADNUMBER, line, column);
        double d = ep.getnvalue();
        // Rounds halves up and treats negative counts as zero: 2.5 gives floor(3.0) = 3, 2.4 gives
        // floor(2.9) = 2, and -4 gives 0.
        n = d <= 0.0 ? 0 : (uint32_t)std::floor(d + 0.5);
        break;
    }
    }
    stack->flip(n);
    return ES_NORMAL;
}

Exec_stat KXShowHide::exec(KXExecPoint &ep)
{
    switch (form) {
    case SHOW_FORM_OBJECT:
        return execobject(ep);
    case SHOW_FORM_ALL_CARDS:
    case SHOW_FORM_MARKED_CARDS:
    case SHOW_FORM_CARDS:
        if (!show)
            return ES_NORMAL;
        return execcards(ep);
    case SHOW_FORM_GROUPS:
        // The setting is shared by all stacks, hence the redraw of every open one and not just the
        // default stack.
        KXlinkatts.underline = show;
        redrawall();
        return ES_NORMAL;
    case SHOW_FORM_MENUBAR:
        if (show)
            KXscreen->showmenu();
        else
            KXscreen->hidemenu();
        return ES_NORMAL;
    case SHOW_FORM_TASKBAR:
        if (show)
            KXscreen->showtaskbar();
        else
            KXscreen->hidetaskbar();
        return ES_NORMAL;
    case SHOW_FORM_MESSAGE_BOX: {
        KXStack *box = messagebox(ep);
        if (box == nullptr)
            return ES_NORMAL;
        if (!show) {
            box->close();
            return ES_NORMAL;
        }
        // The box opens against the rectangle of the running object's stack, or its own rectangle
        // when no object is running.
        KXObject *o = ep.getobject();
        KXStack *from = o != nullptr ? o->getstack() : box;
        box->openrect(from != nullptr ? from->getrect() : box->getrect(), WM_PALETTE, nullptr, WP_DEFAULT,
                      OP_NONE);
        return ES_NORMAL;
    }
    default:
        // Pictures, tool windows, the title bar and page breaks have nothing to show here.
        return ES_NORMAL;
    }
}

// ---------------------------------------------------------------------------------------------
// lock and unlock

Parse_stat KXLock::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_LOCK_NOTYPE, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_LOCK, te) != PS_NORMAL)
        return KXE_parseerror(PE_LOCK_NOTTYPE, sp);
    which = te->which;
    // "error dialogs": one more word of the table may follow.
    sp.skip_token(SP_LOCK, TT_UNDEFINED);
    return PS_NORMAL;
}

// Most locks are plain flags, so locking twice equals locking once and a single unlock releases
// them. The screen lock is a count and needs one unlock for each lock.
Exec_stat KXLock::exec(KXExecPoint &ep)
{
    switch (which) {
    case LOCK_COLORMAP:
        KXlockcolormap = true;
        // The screen is told after the flag has changed, so that it checks the new state; unlock
        // keeps the same order.
        KXscreen->checklock();
        break;
    case LOCK_CURSOR:
        KXlockcursor = true;
        break;
    case LOCK_DIALOGS:
        KXlockerrors = true;
        // Remembers which object locked the error dialogs.
        KXerrorlockptr = ep.getobject();
        break;
    case LOCK_MENUS:
        KXlockmenus = true;
        break;
    case LOCK_MESSAGES:
        KXlockmessages = true;
        break;
    case LOCK_MOVES:
        KXlockmoves = true;
        break;
    case LOCK_RECENT:
        KXlockrecent = true;
        break;
    case LOCK_SCREEN:
        // The count stops at 65535. One more step would wrap it to 0, which means unlocked.
        if (KXlockscreen < UINT16_MAX)
            KXlockscreen++;
        break;
    default:
        break;
    }
    return ES_NORMAL;
}

KXUnlock::~KXUnlock()
{
    delete effect;
}

Parse_stat KXUnlock::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_UNLOCK_NOTYPE, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_LOCK, te) != PS_NORMAL)
        return KXE_parseerror(PE_UNLOCK_NOTTYPE, sp);
    which = te->which;
    sp.skip_token(SP_LOCK, TT_UNDEFINED);
    // Only the screen form can carry an effect. For the others no further token is read.
    if (which == LOCK_SCREEN && sp.next(type) == PS_NORMAL) {
        if (sp.lookup(SP_REPEAT, te) == PS_NORMAL) {
            sp.skip_token(SP_COMMAND, TT_STATEMENT, S_VISUAL);
            effect = new KXVisualEffect;
            if (effect->parse(sp) != PS_NORMAL)
                return KXE_parseerror(PE_UNLOCK_BADEFFECT, sp);
        } else {
            sp.backup();
        }
    }
    return PS_NORMAL;
}

Exec_stat KXUnlock::exec(KXExecPoint &ep)
{
    switch (which) {
    case LOCK_COLORMAP:
        KXlockcolormap = false;
        KXscreen->checklock();
        break;
    case LOCK_CURSOR:
        KXlockcursor = false;
        // The cursor is reset once the flag is down, since it may have been due to change while
        // locked; the menu bar below is brought up to date in the same way.
        if (KXdefaultstackptr != nullptr)
            KXdefaultstackptr->resetcursor(false);
        break;
    case LOCK_DIALOGS:
        KXlockerrors = false;
        break;
    case LOCK_MENUS:
        KXlockmenus = false;
        KXscreen->updatemenubar(true);
        break;
    case LOCK_MESSAGES:
        KXlockmessages = false;
        break;
    case LOCK_MOVES:
        KXlockmoves = false;
        break;
    case LOCK_RECENT:
        KXlockrecent = false;
        break;
    case LOCK_SCREEN:
        // Unlocking an unlocked screen only exposes it. Decrementing here would wrap 0 to 65535
        // and leave the screen locked.
        if (KXlockscreen == 0) {
            KXscreen->expose();
            break;
        }
        // Only the outermost unlock draws. After two locks the count is 2: the first unlock leaves
        // 1 and stops here, ignoring its effect, and the second reaches 0 and goes on.
        if (--KXlockscreen != 0)
            break;
        // The effect is executed before the flip so that it is already queued when the default
        // stack is drawn.
        if (effect != nullptr && effect->exec(ep) != ES_NORMAL) {
            KXE_execerror(EE_UNLOCK_BADEFFECT, line, column);
            break;
        }
        if (KXdefaultstackptr != nullptr)
            KXdefaultstackptr->flip(0);
        // The flip covers only the default stack; this brings the other open stacks up to date,
        // after the effect has had its turn.
        redrawall();
        break;
    default:
        break;
    }
    return ES_NORMAL;
}
