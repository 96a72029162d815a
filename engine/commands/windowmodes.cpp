// The window-mode commands: parse and execution.

#include "windowmodes.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "button.h"
#include "card.h"
#include "chunk.h"
#include "debugger.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "numconv.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stacklist.h"
#include "startup.h"
#include "stream.h"
#include "uidc.h"
#include "util.h"
#include "variable.h"

namespace
{

// Runs the commands that open a stack in a chosen window mode, with one shared parser and
// executor; the mode fixed at construction selects the branch. Parsing stores up to four owned
// expressions, which are evaluated anew at each execution. Execution first resolves the target to
// a button or a stack, then hands a button to the popup path and a stack to the path that calls
// openrect. Both paths work through engine globals such as the mouse position, the target object
// and the default stack, so the order of saving, changing and restoring these matters. A stack
// that can't be found is reported in the result, not as a script error.
const char CANT_FIND_STACK[] = "can't find stack";

// A missing result variable counts as empty, so a caller that wants to store into it must still
// test the pointer.
bool resultempty()
{
    if (KXresult == nullptr)
        return true;
    Value_format f = KXresult->value.getformat();
    return f == VF_UNDEFINED || (f == VF_STRING && KXresult->value.getsvalue().getlength() == 0);
}

// The stack a text names, from the running object's stack (its family, then every stack).
KXStack *stacknamed(KXExecPoint &ep, const KXString &name)
{
    // Without a running object the search starts at the default stack, and without that one at the
    // dispatcher. Null comes back when there is nowhere to search.
    KXObject *o = ep.getobject();
    KXStack *from = o != nullptr ? o->getstack() : KXdefaultstackptr;
    if (from != nullptr)
        return from->findstackname(name);
    return KXdispatcher != nullptr ? KXdispatcher->findstackname(name) : nullptr;
}

// Whether a text begins with the word, letters compared without regard to case over the
// length of the word.
bool beginswith(const std::string &text, const char *word)
{
    // The text may be longer than the word but not shorter: "Leftmost" matches "left", "lef" does
    // not, because its terminating null differs from the "t".
    return strncasecmp(text.c_str(), word, strlen(word)) == 0;
}

// A drawer's edge from the position word.
Window_position drawerposition(const std::string &word)
{
    if (beginswith(word, "right"))
        return WP_PARENTRIGHT;
    if (beginswith(word, "left"))
        return WP_PARENTLEFT;
    if (beginswith(word, "top"))
        return WP_PARENTTOP;
    if (beginswith(word, "bottom"))
        return WP_PARENTBOTTOM;
    // An unknown or empty word is no error; the choice is left to openrect.
    return WP_DEFAULT;
}

// A drawer's alignment from the alignment word.
Object_pos draweralignment(const std::string &word)
{
    if (beginswith(word, "right"))
        return OP_RIGHT;
    if (beginswith(word, "bottom"))
        return OP_BOTTOM;
    if (beginswith(word, "top"))
        return OP_TOP;
    if (beginswith(word, "left"))
        return OP_LEFT;
    return OP_CENTER;
}

} // namespace

KXSubwindow::~KXSubwindow()
{
    // Clauses that were not written are still null, which delete ignores. A parse that failed
    // halfway is cleaned up here too, since each expression is stored in its member as it is read.
    delete target;
    delete parent;
    delete at;
    delete aligned;
}

Parse_stat KXSubwindow::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // Parsed as a chunk, so that execution can ask for the object itself before falling back to
    // its value as a name.
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_SUBWINDOW_BADEXP, sp);
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) == PS_NORMAL) {
        if (sp.parseexp(false, true, &at) != PS_NORMAL)
            return KXE_parseerror(PE_SUBWINDOW_BADEXP, sp);
    }
    if (sp.skip_token(SP_FACTOR, TT_IN) == PS_NORMAL) {
        if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_THIS) == PS_NORMAL) {
            // The word after "this" is optional. The statement ends with this form, so a position
            // has to be written before "in".
            sp.skip_token(SP_FACTOR, TT_CHUNK, CT_STACK);
            thisstack = true;
            return PS_NORMAL;
        }
        // "stack" and "window" are the same word of the factor table.
        if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_STACK) != PS_NORMAL)
            return KXE_parseerror(PE_SUBWINDOW_BADEXP, sp);
        // Both words are optional, which lets "in window of stack y" read the same as "in stack
        // y".
        sp.skip_token(SP_FACTOR, TT_OF);
        sp.skip_token(SP_FACTOR, TT_CHUNK, CT_STACK);
        if (sp.parseexp(false, true, &parent) != PS_NORMAL)
            return KXE_parseerror(PE_SUBWINDOW_BADEXP, sp);
        // The position may also follow the parent ("drawer x in stack y at "left"").
        if (at == nullptr && sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) == PS_NORMAL &&
            sp.parseexp(false, true, &at) != PS_NORMAL)
            return KXE_parseerror(PE_SUBWINDOW_BADEXP, sp);
    }
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_ALIGNED) == PS_NORMAL) {
        sp.skip_token(SP_FACTOR, TT_TO);
        if (sp.parseexp(false, true, &aligned) != PS_NORMAL)
            return KXE_parseerror(PE_SUBWINDOW_BADEXP, sp);
    }
    return PS_NORMAL;
}

// Both globals are written only after the whole point has converted, so a bad point leaves the
// mouse position as it was. The old position is not put back afterwards.
Exec_stat KXSubwindow::setmousepoint(KXExecPoint &ep)
{
    if (at->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_SUBWINDOW_BADEXP, line, column);
    int16_t x, y;
    if (!KXU_stoi2x2(ep.getsvalue(), x, y))
        return KXE_execerror(EE_SUBWINDOW_BADEXP, line, column);
    KXmousex = x;
    KXmousey = y;
    return ES_NORMAL;
}

Exec_stat KXSubwindow::exec(KXExecPoint &ep)
{
    // A message left by an earlier command would otherwise pass for this one's and keep "can't
    // find stack" from being stored below.
    if (KXresult != nullptr)
        KXresult->value.clear();

    // A button or a stack by reference; otherwise the value names a stack.
    KXObject *found = nullptr;
    {
        // Failing to find an object is expected when the target is just a name, so errors are
        // locked out during the attempt, and a copy of the execution point keeps it from
        // disturbing the caller's.
        KXerrorlock++;
        uint32_t parid = 0;
        KXObject *o = nullptr;
        KXExecPoint rep(ep);
        if (target->getobj(rep, o, parid, true) == ES_NORMAL && o != nullptr &&
            (o->gettype() == CT_BUTTON || o->gettype() == CT_STACK))
            found = o;
        KXerrorlock--;
    }
    if (found == nullptr) {
        // A reference to some other object also ends up here: with a field as the target, the
        // field's value is taken as the stack name.
        if (target->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_SUBWINDOW_BADEXP, line, column);
        found = stacknamed(ep, ep.getsvalue());
    }
    if (found == nullptr) {
        // A message that the search itself left in the result is more exact and is kept.
        if (resultempty() && KXresult != nullptr)
            KXresult->value.assign_string(KXString(CANT_FIND_STACK));
        return ES_NORMAL;
    }
    if (found->gettype() == CT_BUTTON)
        return execbutton(ep, found);
    return execstack(ep, static_cast<KXStack *>(found));
}

Exec_stat KXSubwindow::execbutton(KXExecPoint &ep, KXObject *object)
{
    // Only popup opens a button's menu, and only over a stack under the mouse.
    if (mode != WM_POPUP || KXmousestackptr == nullptr) {
        // The target is evaluated only to add its text to the error. The lock keeps a second
        // failure from being reported on top of the first.
        KXerrorlock++;
        bool text = target->eval(ep) == ES_NORMAL;
        KXerrorlock--;
        if (text)
            return KXE_execerror(EE_SUBWINDOW_BADOBJECT, line, column, ep);
        return KXE_execerror(EE_SUBWINDOW_BADOBJECT, line, column);
    }
    if (at != nullptr && setmousepoint(ep) != ES_NORMAL)
        return ES_ERROR;
    KXButton *button = static_cast<KXButton *>(object);
    // Set before findmenu, which goes by the menu mode when it looks for the button's menu. The
    // button keeps this mode afterwards.
    button->menumode = WM_POPUP;
    if (button->findmenu()) {
        // A press still held ends first, as a release of no button.
        if (KXbuttonstate != 0 && KXtargetptr != nullptr)
            KXtargetptr->mup(0);
        button->openmenu(true);
    }
    return ES_NORMAL;
}

Exec_stat KXSubwindow::execstack(KXExecPoint &ep, KXStack *stack)
{
    // Menu modes open without the watch cursor, so the cursor steps at the end are skipped for
    // them as well.
    bool menu = mode == WM_PULLDOWN || mode == WM_POPUP || mode == WM_OPTION;
    bool watch = !menu;
    if (watch)
        KXU_watchcursor(ep.getobject() != nullptr ? ep.getobject()->getstack() : nullptr, false);

    KXStack *olddefault = KXdefaultstackptr;
    // Tracing is off while the window opens; each way out below has to put the old value back.
    bool oldtrace = KXtrace;
    KXtrace = false;
    // The lock count drops straight to 0 however deeply the screen was locked, and it is not
    // restored.
    if (mode > WM_TOP_LEVEL_LOCKED)
        KXlockscreen = 0;

    // The rectangle that the new window is placed by: the default stack's if it is open, else the
    // top stack's, else the closed default stack's, and the stack's own as a last resort.
    auto openat = [&]() -> KXRectangle {
        if (KXdefaultstackptr != nullptr && KXdefaultstackptr->getopened() != 0)
            return KXdefaultstackptr->getrect();
        if (KXtopstackptr != nullptr)
            return KXtopstackptr->getrect();
        return KXdefaultstackptr != nullptr ? KXdefaultstackptr->getrect() : stack->getrect();
    };

    // Errors inside the switch are kept here and leave by break, so that the cursor, trace and
    // default stack are still restored.
    Exec_stat stat = ES_NORMAL;
    switch (mode) {
    case WM_TOP_LEVEL:
    case WM_MODELESS:
    case WM_PALETTE:
    case WM_MODAL:
        stack->openrect(openat(), mode, nullptr, WP_DEFAULT, OP_NONE);
        break;
    case WM_SHEET:
    case WM_DRAWER: {
        KXStack *parentstack = nullptr;
        if (parent != nullptr) {
            KXerrorlock++;
            if (parent->eval(ep) == ES_NORMAL)
                parentstack = stacknamed(ep, ep.getsvalue());
            KXerrorlock--;
            // A parent named in the script must exist and be open; there is no fallback to another
            // stack in that case.
            if (parentstack == nullptr || parentstack->getopened() == 0) {
                stat = KXE_execerror(EE_SUBWINDOW_BADEXP, line, column);
                break;
            }
        } else if (thisstack) {
            parentstack = KXdefaultstackptr;
        }
        Window_position wpos = WP_DEFAULT;
        Object_pos walign = OP_CENTER;
        if (mode == WM_DRAWER && at != nullptr) {
            if (at->eval(ep) != ES_NORMAL) {
                stat = KXE_execerror(EE_SUBWINDOW_BADEXP, line, column);
                break;
            }
            std::string text = ep.textcopy();
            // "left,top" has its comma at 4 and splits into "left" and "top". Without a comma the
            // whole text is the position and the alignment word is empty, which gives the centre.
            size_t comma = text.find(',');
            std::string positionword = text.substr(0, comma);
            std::string alignword = comma == std::string::npos ? std::string() : text.substr(comma + 1);
            // An explicit "aligned" clause overrides the word after the comma.
            if (aligned != nullptr) {
                if (aligned->eval(ep) != ES_NORMAL) {
                    stat = KXE_execerror(EE_SUBWINDOW_BADEXP, line, column);
                    break;
                }
                alignword = ep.textcopy();
            }
            wpos = drawerposition(positionword);
            walign = draweralignment(alignword);
        }
        if (parentstack != nullptr && parentstack != stack && parentstack->getopened() != 0) {
            stack->openrect(parentstack->getrect(), mode, parentstack, wpos, walign);
        } else {
            // No usable parent was given, so the default stack serves, or the top stack when the
            // default one is missing or closed.
            KXStack *p = KXdefaultstackptr;
            if ((p == nullptr || p->getopened() == 0) && KXtopstackptr != nullptr)
                p = KXtopstackptr;
            KXRectangle r = p != nullptr ? p->getrect() : stack->getrect();
            stack->openrect(r, mode, p, wpos, walign);
        }
        break;
    }
    case WM_PULLDOWN:
    case WM_POPUP:
    case WM_OPTION: {
        KXObject *t = KXtargetptr;
        // A stack can't be opened as the menu of an object that lies in it.
        if (t != nullptr && t->getstack() == stack) {
            stat = KXE_execerror(EE_SUBWINDOW_BADEXP, line, column);
            break;
        }
        // With no target object, or one that refuses the menu, nothing opens and the command still
        // ends normally.
        if (t != nullptr && t->attachmenu(stack)) {
            KXRectangle r = t->getrect();
            KXStack *ts = t->getstack();
            if (ts != nullptr && ts != t) {
                // The target's rectangle is relative to its stack's window: a left edge of 10 in a
                // stack at 100 becomes 110. A target that is itself a stack needs no shift.
                r.x = (int16_t)(r.x + ts->getrect().x);
                r.y = (int16_t)(r.y + ts->getrect().y);
            }
            if (mode == WM_POPUP && at != nullptr && setmousepoint(ep) != ES_NORMAL) {
                stat = ES_ERROR;
                break;
            }
            stack->openrect(r, mode, nullptr, WP_DEFAULT, OP_NONE);
            if (KXabortscript) {
                KXtrace = oldtrace;
                return ES_ERROR;
            }
        }
        break;
    }
    default:
        fprintf(stderr, "Subwindow: ERROR bad mode\n");
        break;
    }

    if (watch) {
        KXwatchcursor = false;
        stack->resetcursor(true);
        if (KXmousestackptr != nullptr && KXmousestackptr != stack)
            KXmousestackptr->resetcursor(true);
    }
    KXtrace = oldtrace;
    // Only toplevel may leave a new default stack behind; the other modes put back the one in
    // force before the opening.
    if (mode != WM_TOP_LEVEL)
        KXdefaultstackptr = olddefault;
    return stat;
}
