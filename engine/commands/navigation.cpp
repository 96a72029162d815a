// go, push and pop: parse and execution.

#include "navigation.h"

#include "card.h"
#include "cardlist.h"
#include "debugger.h"
#include "dispatch.h"
#include "error.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "expression.h"
#include "group.h"
#include "handlercall.h"
#include "messagenames.h"
#include "object.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "stream.h"
#include "uidc.h"
#include "variable.h"
#include "visualeffect.h"
#include "visualeffects.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// Walks the list by saving the next link before the node is deleted. The caller's pointer is taken
// by reference and ends up null; a null list is left as it is.
void deletechain(KXCRef *&ref)
{
    while (ref != nullptr) {
        KXCRef *next = ref->next;
        delete ref;
        ref = next;
    }
}

// Tells whether an earlier step has already left an explanation in the result. nosuchcard and
// findstack ask this before writing their own text, so that a more exact message is not
// overwritten. A missing variable, an undefined value and a string of length zero all count as
// empty.
bool resultisempty()
{
    if (KXresult == nullptr)
        return true;
    const KXVariableValue &v = KXresult->getvalue();
    return v.isundefined() || (v.getformat() == VF_STRING && v.getsvalue().length == 0);
}

// "without dialog" at the end of a go statement, when present.
void skipwithoutdialog(KXScriptPoint &sp)
{
    if (sp.skip_token(SP_SUGAR, TT_PREP, PT_WITHOUT) == PS_NORMAL)
        sp.skip_token(SP_LOCK, TT_UNDEFINED, LOCK_DIALOGS);
}

// Whether the next token is the word "with" (then taken); any other token is given back.
bool iswith(KXScriptPoint &sp)
{
    Symbol_type type;
    // At the end of the statement nothing was taken, so there is nothing to give back.
    if (sp.next(type) != PS_NORMAL)
        return false;
    const LT *te = nullptr;
    if (type == ST_ID && sp.lookup(SP_REPEAT, te) == PS_NORMAL && te->which == RF_WITH)
        return true;
    sp.backup();
    return false;
}

// The window mode a mode command word names, or WM_CLOSED.
Window_mode modeofstatement(int32_t statement)
{
    switch (statement) {
    case S_TOPLEVEL:
        return WM_TOP_LEVEL;
    case S_MODELESS:
        return WM_MODELESS;
    case S_PALETTE:
        return WM_PALETTE;
    case S_MODAL:
        return WM_MODAL;
    case S_SHEET:
        return WM_SHEET;
    case S_PULLDOWN:
        return WM_PULLDOWN;
    case S_POPUP:
        return WM_POPUP;
    case S_OPTION:
        return WM_OPTION;
    case S_DRAWER:
        return WM_DRAWER;
    // WM_CLOSED doubles as the answer for a word that is no window mode; parsedestination tests
    // for it to refuse such a word after "as".
    default:
        return WM_CLOSED;
    }
}

// An evaluated id: the number taken to the nearest integer.
bool idof(KXExecPoint &ep, uint32_t &id)
{
    if (ep.ton() != ES_NORMAL)
        return false;
    double n = ep.getnvalue();
    // Written as a negated comparison so that a NaN is refused along with negative numbers. The
    // upper bound is the largest 32-bit unsigned value.
    if (!(n >= 0.0) || n > 4294967295.0)
        return false;
    // Rounds rather than cuts off: 7.6 becomes 8.
    id = (uint32_t)std::lround(n);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// go

KXGo::~KXGo()
{
    deletechain(background);
    deletechain(stack);
    deletechain(card);
    delete window;
    delete effect;
}

// Makes one link of the destination. With a pending word such as "next" the link is complete
// without an expression, so startpos stays null; otherwise an id or a name or number expression
// must follow. On failure ref is null again, so the caller has nothing to delete.
Parse_stat KXGo::parseref(KXScriptPoint &sp, Chunk_term otype, Chunk_term pending, KXCRef *&ref)
{
    ref = new KXCRef;
    ref->otype = otype;
    if (pending != CT_UNDEFINED) {
        ref->ptype = pending;
        return PS_NORMAL;
    }
    ref->ptype = CHUNK_EXPRESSION;
    if (sp.skip_token(SP_FACTOR, TT_PROPERTY, P_ID) == PS_NORMAL)
        ref->ptype = CHUNK_ID;
    if (sp.parseexp(true, false, &ref->startpos) != PS_NORMAL) {
        delete ref;
        ref = nullptr;
        return KXE_parseerror(PE_GO_BADCHUNKEXP, sp);
    }
    return PS_NORMAL;
}

// Reads the destination first and then an optional effect clause. parsedestination gives back a
// "with" that ends the destination, so that iswith can find it here.
Parse_stat KXGo::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (parsedestination(sp) != PS_NORMAL)
        return PS_ERROR;
    // "with [visual] [effect] ...": an effect statement of the go's own, queued when it runs.
    if (!iswith(sp))
        return PS_NORMAL;
    sp.skip_token(SP_COMMAND, TT_STATEMENT, S_VISUAL);
    // Stored in the member before it is parsed, so a failed parse leaves it to the destructor.
    effect = new KXVisualEffect;
    if (effect->parse(sp) != PS_NORMAL)
        return PS_ERROR;
    return PS_NORMAL;
}

// Reads the destination word by word until the statement ends or a word comes that cannot belong
// to it. The results go into the card, background and stack links, the window expression and the
// flags, which exec reads later. If the words turn out not to be a chunk reference, the rest is
// read as one expression through asexpression.
Parse_stat KXGo::parsedestination(KXScriptPoint &sp)
{
    if (sp.skip_token(SP_FACTOR, TT_PROPERTY, P_INVISIBLE) == PS_NORMAL)
        visible = false;

    // parsed is true once a complete link has been stored. pending holds a word such as "next"
    // until the kind it applies to is read, and lastkind holds the kind read last, for the order
    // check.
    bool parsed = false;
    Chunk_term pending = CT_UNDEFINED;
    int32_t lastkind = CT_UNDEFINED;

    // The whole rest read as an expression naming a card or a stack.
    auto asexpression = [&]() -> Parse_stat {
        // The word that led here has already been taken and is the start of the expression, so it
        // must go back first.
        sp.backup();
        KXCRef *ref = new KXCRef;
        ref->otype = CT_STACK;
        ref->ptype = CHUNK_EXPRESSION;
        if (sp.parseexp(false, true, &ref->startpos) != PS_NORMAL) {
            delete ref;
            return KXE_parseerror(PE_GO_BADCHUNKEXP, sp);
        }
        // Put in front of any link already there, in the same order the chunk branch below uses.
        ref->next = stack;
        stack = ref;
        skipwithoutdialog(sp);
        return PS_NORMAL;
    };

    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat != PS_NORMAL) {
            // A real scan error is passed on; any other status than normal is the end of the
            // statement, which is fine once there is a destination.
            if (stat == PS_ERROR)
                return PS_ERROR;
            if (parsed)
                return PS_NORMAL;
            if (pending != CT_UNDEFINED) {
                // "go next": the next card of the default stack.
                card = new KXCRef;
                card->otype = CT_CARD;
                card->ptype = pending;
                return PS_NORMAL;
            }
            return KXE_parseerror(PE_GO_NODEST, sp);
        }

        const LT *te = nullptr;
        // A word is looked up as a factor first and then among the go words. Anything found in
        // neither table ends the destination, or begins an expression when nothing has been read
        // yet.
        if (type != ST_ID || (sp.lookup(SP_FACTOR, te) != PS_NORMAL && sp.lookup(SP_GO, te) != PS_NORMAL)) {
            // "with" ends the destination: a visual effect follows ("go next with visual ...").
            if (type == ST_ID && (parsed || pending != CT_UNDEFINED) &&
                sp.lookup(SP_REPEAT, te) == PS_NORMAL && te->which == RF_WITH) {
                sp.backup();
                // "go next with visual ..." has no kind after "next", so the pending word becomes
                // a card link here.
                if (!parsed) {
                    card = new KXCRef;
                    card->otype = CT_CARD;
                    card->ptype = pending;
                }
                return PS_NORMAL;
            }
            if (parsed) {
                // The word belongs to something else, so it goes back before the check for
                // "without dialog".
                sp.backup();
                skipwithoutdialog(sp);
                return PS_NORMAL;
            }
            if (stack != nullptr || card != nullptr || background != nullptr)
                return KXE_parseerror(PE_GO_DUPCHUNK, sp);
            return asexpression();
        }

        // Just the low 16 bits of the table value carry the word's number, so the comparisons
        // below use the masked value.
        int32_t which = te->which & 0xFFFF;
        switch (te->type) {
        case TT_THE:
        case TT_TO:
            continue;
        case TT_CHUNK:
            break;
        case TT_CLASS:
            if (which == CT_MARKED) {
                marked = true;
                continue;
            }
            return KXE_parseerror(PE_GO_DUPCHUNK, sp);
        case TT_OF:
            continue;
        case TT_IN: {
            // "in" is followed either by a stack, whose window is to be taken over, or by the
            // words for a new window. "this stack" sets a flag and needs no expression, as exec
            // then takes the default stack.
            sp.skip_token(SP_FACTOR, TT_THE);
            if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_STACK) == PS_NORMAL) {
                sp.skip_token(SP_FACTOR, TT_OF);
                if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_THIS) == PS_NORMAL) {
                    if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_STACK) == PS_NORMAL) {
                        thisstack = true;
                        skipwithoutdialog(sp);
                        return PS_NORMAL;
                    }
                    // "this" was taken but no stack word followed, so it goes back to be read as
                    // part of the window expression.
                    sp.backup();
                }
                sp.skip_token(SP_FACTOR, TT_CHUNK, CT_STACK);
                if (sp.parseexp(false, true, &window) != PS_NORMAL)
                    return KXE_parseerror(PE_GO_BADWINDOW, sp);
                skipwithoutdialog(sp);
                return PS_NORMAL;
            }
            // "in a new window" changes nothing.
            sp.skip_token(SP_VALIDATION, TT_UNDEFINED, VALIDATION_A);
            sp.skip_token(SP_SUGAR, TT_CHUNK);
            sp.skip_token(SP_FACTOR, TT_CHUNK, CT_STACK);
            skipwithoutdialog(sp);
            return PS_NORMAL;
        }
        case TT_PREP:
            // A preposition needs a destination before it, either a finished link or at least a
            // pending word.
            if (!parsed && stack == nullptr && card == nullptr && background == nullptr &&
                pending == CT_UNDEFINED)
                return KXE_parseerror(PE_GO_BADPREP, sp);
            if (which == PT_AS) {
                Symbol_type t;
                if (sp.next(t) != PS_NORMAL)
                    return KXE_parseerror(PE_GO_BADMODE, sp);
                const LT *me = nullptr;
                if (t == ST_ID && sp.lookup(SP_COMMAND, me) == PS_NORMAL && me->type == TT_STATEMENT &&
                    modeofstatement(me->which & 0xFFFF) != WM_CLOSED) {
                    // The mode can be a command word such as "modal" or a whole number from 1 to
                    // 15. The loop then goes on, so a window clause can still follow.
                    mode = modeofstatement(me->which & 0xFFFF);
                } else if (t == ST_NUM) {
                    const KXString &tok = sp.gettoken();
                    std::string digits = tok.tostd();
                    char *end = nullptr;
                    long n = strtol(digits.c_str(), &end, 10);
                    // strtol stops at the first character that is no digit, so the end check
                    // refuses a token such as "3.5", which would otherwise pass as 3.
                    if (digits.empty() || end == nullptr || *end != '\0' || n < 1 || n > 15)
                        return KXE_parseerror(PE_GO_BADMODE, sp);
                    mode = (uint16_t)n;
                } else
                    return KXE_parseerror(PE_GO_BADMODE, sp);
                // A window clause or "without dialog" may still follow.
                continue;
            }
            // Other prepositions are not part of the destination and go back. A pending word on
            // its own becomes a card link first, or it would be lost on return.
            sp.backup();
            if (!parsed && pending != CT_UNDEFINED) {
                card = new KXCRef;
                card->otype = CT_CARD;
                card->ptype = pending;
            }
            skipwithoutdialog(sp);
            return PS_NORMAL;
        default:
            // A property, a function, an operator word.
            if (parsed) {
                sp.backup();
                skipwithoutdialog(sp);
                return PS_NORMAL;
            }
            return asexpression();
        }

        // Chunk words.
        if (which == CT_START || which == CT_FINISH) {
            card = new KXCRef;
            card->otype = CT_CARD;
            card->ptype = Chunk_term(which);
            // The word "card" after it is optional and changes nothing. No further part of a
            // destination is read after this form.
            sp.skip_token(SP_FACTOR, TT_CHUNK, CT_CARD);
            return PS_NORMAL;
        }
        if (which == CT_BACK || which == CT_FORTH) {
            card = new KXCRef;
            card->otype = CT_CARD;
            card->ptype = Chunk_term(which);
            // The count after "back" or "forth" is optional, so it is parsed on trial: the error
            // lock is raised, and if no expression can be read the scan position is restored from
            // this copy. startpos then stays null, which exec takes as one step.
            KXScriptPoint before(sp);
            KXerrorlock++;
            KXExpression *count = nullptr;
            Symbol_type t;
            bool atend = sp.next(t) != PS_NORMAL;
            if (!atend) {
                sp.backup();
                // A visual effect clause, not a count.
                if (iswith(sp)) {
                    // iswith took the word, so it is given back for parse, which looks for the
                    // effect clause itself.
                    sp.backup();
                    atend = true;
                }
            }
            if (!atend) {
                if (sp.parseexp(false, true, &count) != PS_NORMAL) {
                    delete count;
                    count = nullptr;
                    sp = before;
                }
            }
            KXerrorlock--;
            card->startpos = count;
            return PS_NORMAL;
        }
        if (which == CT_HOME || which == CT_HELP) {
            KXCRef *ref = new KXCRef;
            ref->otype = CT_STACK;
            ref->ptype = Chunk_term(which);
            ref->next = stack;
            stack = ref;
            return PS_NORMAL;
        }
        // Words in this range say which one but not of what kind. The choice is kept until a kind
        // follows, so "next card" is stored as kind card with the position "next".
        if (which >= CT_RECENT && which <= CT_ANY) {
            pending = Chunk_term(which);
            continue;
        }
        // These kinds cannot be gone to directly. As a first word they begin an expression that
        // may yield a card or stack; after a finished link they belong to what follows.
        if (which == CT_URL || which >= CT_FIELD || which == CHUNK_ID || which == CHUNK_EXPRESSION) {
            if (parsed) {
                sp.backup();
                return PS_NORMAL;
            }
            return asexpression();
        }
        // The kinds must come in the order the enumeration values set: one with a higher value
        // than the kind before it is refused. The same kind twice passes here, which lets a stack
        // be named within a stack; a second card or background is refused further down.
        if (lastkind != CT_UNDEFINED && lastkind < which)
            return KXE_parseerror(PE_GO_BADCHUNKORDER, sp);
        if (which != CT_STACK && which != CT_BACKGROUND && which != CT_CARD)
            return KXE_parseerror(PE_GO_BADCHUNKTYPE, sp);
        KXCRef *ref = nullptr;
        if (parseref(sp, Chunk_term(which), pending, ref) != PS_NORMAL)
            return PS_ERROR;
        switch (which) {
        case CT_STACK:
            // Each stack goes in front of the ones read earlier. For "stack A of stack B" the list
            // is B and then A, so exec finds the main stack B first and looks for A inside it.
            ref->next = stack;
            stack = ref;
            break;
        case CT_BACKGROUND:
            if (background != nullptr) {
                // The link is not yet stored in a member, so the destructor would not reach it.
                delete ref;
                return KXE_parseerror(PE_GO_DUPCHUNK, sp);
            }
            background = ref;
            break;
        default:
            if (card != nullptr) {
                delete ref;
                return KXE_parseerror(PE_GO_DUPCHUNK, sp);
            }
            card = ref;
            break;
        }
        lastkind = which;
        parsed = true;
        // The word has been used up by this link and must not apply to the next one.
        pending = CT_UNDEFINED;
    }
}

// A missing destination is not a script error: the statement ends normally and the script can read
// the reason from the result. Text that findstack has already put there is kept.
Exec_stat KXGo::nosuchcard()
{
    if (resultisempty())
        KXU_setresult("No such card");
    return ES_NORMAL;
}

// Turns the text in ep into a stack by trying in turn stack data held in the text itself, an id or
// name known to the default stack, and a chunk description. If the description names a card, that
// card is returned in cptr and its stack as the value. With kind CT_STACK the search ends after
// the name. Null means not found.
KXStack *KXGo::findstack(KXExecPoint &ep, Chunk_term kind, KXCard *&cptr)
{
    KXU_setresult(nullptr);
    std::string text = ep.textcopy();

    // Stack data: read from memory.
    if (text.find("# Kinetrix ") != std::string::npos ||
        (text.size() > 8 && text.compare(0, 4, "ORCH") == 0)) {
        // readfile fills this in. Both a normal status and a stack are needed for success, so a
        // missing stream or dispatcher ends in the same message as bad data.
        KXStack *loaded = nullptr;
        IO_header *stream = KXS_fakeopen(text.data(), (uint32_t)text.size());
        IO_stat stat = IO_ERROR;
        if (stream != nullptr && KXdispatcher != nullptr) {
            stat = KXdispatcher->readfile(nullptr, "", stream, loaded);
            KXS_close(stream);
        }
        if (stat != IO_NORMAL || loaded == nullptr) {
            // The reader's own text speaks of files and their backups, which data has none of.
            KXU_setresult("can't build stack from string");
            return nullptr;
        }
        return loaded;
    }

    // Searches by id or name start from the default stack, so without one both are skipped and the
    // text is tried as a description.
    KXStack *base = KXdefaultstackptr;
    KXStack *found = nullptr;
    if (kind == CHUNK_ID) {
        uint32_t id;
        if (base != nullptr && idof(ep, id))
            found = base->findstackid(id);
    } else if (base != nullptr) {
        found = base->findstackname(KXString(text.c_str(), (uint32_t)text.size()));
    }
    if (found != nullptr)
        return found;
    // Only a stack will do: the result stays as it is.
    if (kind == CT_STACK)
        return nullptr;

    // A description of a stack or a card.
    KXObject *optr = nullptr;
    {
        // The text is parsed in an execution point of its own and resolved in another, so ep still
        // holds the evaluated text for the caller.
        KXExecPoint textep(ep);
        textep.copysvalue(text.data(), (uint32_t)text.size());
        KXScriptPoint sp(textep);
        KXChunk *ref = new KXChunk(0);
        // The text may not be a chunk at all, so errors are held back during the trial. The lock
        // is a counter and must be lowered again once for this raise.
        KXerrorlock++;
        if (ref->parse(sp, false) == PS_NORMAL) {
            KXExecPoint rep(ep);
            uint32_t parid = 0;
            if (ref->getobj(rep, optr, parid, false) != ES_NORMAL)
                optr = nullptr;
        }
        KXerrorlock--;
        delete ref;
    }
    if (optr == nullptr) {
        if (resultisempty())
            KXU_setresult("no such card");
        return nullptr;
    }
    if (optr->gettype() == CT_STACK)
        return static_cast<KXStack *>(optr);
    // The caller gets both: the stack to open and the exact card in it, which exec uses when the
    // statement names no card of its own.
    if (optr->gettype() == CT_CARD) {
        cptr = static_cast<KXCard *>(optr);
        return cptr->getstack();
    }
    // An object of another kind is no destination. The result may still be empty, in which case
    // nosuchcard fills it in.
    return nullptr;
}

// Works in stages: find the stack, narrow it by background and marked cards, find the card, settle
// the window mode, take over another window if asked, then set the card and open the window.
// History moves such as "back" return early, since KXrecent carries them out. A destination that
// is not found ends through nosuchcard without an error.
Exec_stat KXGo::exec(KXExecPoint &ep)
{
    KXObject *running = ep.getobject();
    KXStack *ownstack = running != nullptr ? running->getstack() : nullptr;
    KXRectangle rel = {0, 0, 0, 0};
    // The rectangle the new window is placed by: that of the running object's stack if it is open
    // or no top stack exists, otherwise that of the top stack. It is read before the destination
    // is looked up, as going home can close a stack.
    if (ownstack != nullptr && (ownstack->getopened() != 0 || KXtopstackptr == nullptr))
        rel = ownstack->getrect();
    else if (KXtopstackptr != nullptr)
        rel = KXtopstackptr->getrect();

    KXU_setresult(nullptr);
    KXStack *sptr = nullptr;
    KXCard *cptr = nullptr;

    if (stack != nullptr) {
        switch (stack->ptype) {
        case CT_HOME:
            sptr = KXdispatcher != nullptr ? KXdispatcher->gethome() : nullptr;
            // Going home leaves the current default stack for good: it is closed and then given
            // the chance to be destroyed. This is skipped when home is already the default stack.
            if (sptr != nullptr && KXdefaultstackptr != nullptr && sptr != KXdefaultstackptr) {
                KXStack *old = KXdefaultstackptr;
                old->close();
                old->checkdestroy();
            }
            break;
        case CT_HELP:
            if (KXdefaultstackptr != nullptr)
                sptr = KXdefaultstackptr->findstackname(KXString("Help"));
            break;
        case CT_THIS:
            sptr = KXdefaultstackptr;
            break;
        case CHUNK_ID:
        case CHUNK_EXPRESSION:
            if (stack->startpos == nullptr || stack->startpos->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_GO_BADSTACKEXP, line, column);
            sptr = findstack(ep, stack->ptype, cptr);
            break;
        default:
            return ES_ERROR;
        }
        // A second link names a substack, looked up by id or name inside the stack just found.
        if (sptr != nullptr && stack->next != nullptr) {
            KXCRef *sub = stack->next;
            if ((sub->ptype != CHUNK_ID && sub->ptype != CHUNK_EXPRESSION) || sub->startpos == nullptr ||
                sub->startpos->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_CHUNK_BADSTACKEXP, line, column);
            if (sub->ptype == CHUNK_ID) {
                uint32_t id;
                sptr = idof(ep, id) ? sptr->findsubstackid(id) : nullptr;
            } else {
                std::string name = ep.textcopy();
                sptr = sptr->findsubstackname(KXString(name.c_str(), (uint32_t)name.size()));
            }
            // A card found through the main stack's description does not belong to the substack,
            // so it is dropped.
            cptr = nullptr;
        }
        if (sptr == nullptr)
            return nosuchcard();
        // These modes show the stack as a menu, which must hang on the button whose script is
        // running. Any other object cannot use them.
        if (mode == WM_PULLDOWN || mode == WM_POPUP || mode == WM_OPTION) {
            if (running == nullptr || running->gettype() != CT_BUTTON || !running->attachmenu(sptr))
                return KXE_execerror(EE_GO_CANTATTACH, line, column);
            rel = running->getrect();
            KXStack *bs = running->getstack();
            if (bs != nullptr) {
                // A button's rectangle is relative to its stack, so the stack's corner is added: a
                // button at x 20 in a stack at x 300 gives 320.
                rel.x += bs->getrect().x;
                rel.y += bs->getrect().y;
            }
        }
    } else {
        if (background == nullptr && card == nullptr)
            return KXE_execerror(EE_GO_NODEST, line, column);
        // A card or background without a stack is looked up in the default stack.
        sptr = KXdefaultstackptr;
        if (sptr == nullptr)
            return nosuchcard();
    }

    sptr->stopedit();
    // The background and marked restrictions hold for this statement only.
    auto clearrestrictions = [&]() {
        // sptr is captured by reference, so this acts on whichever stack it points to at the time
        // of the call.
        sptr->clearmark();
        sptr->clearbackground();
    };

    if (background != nullptr) {
        // Stays empty for a position such as "next", where the kind alone tells getbackground what
        // to find.
        std::string name;
        if (background->ptype == CHUNK_ID || background->ptype == CHUNK_EXPRESSION) {
            if (background->startpos == nullptr || background->startpos->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_GO_BADBACKGROUNDEXP, line, column);
            name = ep.textcopy();
        }
        KXGroup *g =
            sptr->getbackground(background->ptype, KXString(name.c_str(), (uint32_t)name.size()), CT_GROUP);
        if (g == nullptr)
            return nosuchcard();
        // From here until it is cleared, the stack's card lookups are held to this background.
        sptr->setbackground(g);
    }

    if (card != nullptr) {
        switch (card->ptype) {
        case CT_START:
        case CT_FINISH:
            // The history list covers cards of any stack, so the background set above is lifted
            // before the move and the return.
            sptr->clearbackground();
            if (KXrecent != nullptr)
                KXrecent->godirect(card->ptype == CT_START);
            return ES_NORMAL;
        case CT_BACK:
        case CT_FORTH: {
            sptr->clearbackground();
            double count = 1.0;
            if (card->startpos != nullptr) {
                if (card->startpos->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL)
                    return nosuchcard();
                count = ep.getnvalue();
            }
            // Fractions are cut off towards zero, so "back 2.7" goes two cards back. The limits
            // after it are those of int16_t, to which the value is cast.
            double steps = std::trunc(card->ptype == CT_BACK ? -count : count);
            if (steps > 32767.0)
                steps = 32767.0;
            if (steps < -32768.0)
                steps = -32768.0;
            if (KXrecent != nullptr)
                KXrecent->gorel((int16_t)steps);
            return ES_NORMAL;
        }
        case CT_RECENT:
            // "recent" is the same as one step back in the history.
            if (KXrecent != nullptr)
                KXrecent->gorel(-1);
            return ES_NORMAL;
        case CHUNK_ID:
        case CHUNK_EXPRESSION: {
            // The restrictions are already in place on the stack, so a failing expression must
            // lift them before it returns.
            if (card->startpos == nullptr || card->startpos->eval(ep) != ES_NORMAL) {
                clearrestrictions();
                return nosuchcard();
            }
            std::string name = ep.textcopy();
            // Must come before getchild, so that the lookup takes marked cards alone into account.
            if (marked)
                sptr->setmark();
            cptr = sptr->getchild(card->ptype, KXString(name.c_str(), (uint32_t)name.size()), CT_CARD);
            if (cptr == nullptr) {
                KXCard *ignored = nullptr;
                // No card has that name, so the same text, still in ep, is tried as a stack.
                // CT_STACK keeps findstack from reading it as a description as well.
                KXStack *other = findstack(ep, CT_STACK, ignored);
                if (other == nullptr) {
                    clearrestrictions();
                    return nosuchcard();
                }
                // Must run before sptr changes, or the restrictions would stay on the first stack.
                clearrestrictions();
                sptr = other;
                cptr = other->getcurcard();
                if (cptr == nullptr)
                    cptr = other->getchild(CT_THIS, KXString(), CT_CARD);
            }
            break;
        }
        default:
            // The remaining positions form one range of the enumeration; anything outside it
            // cannot be handed to getchild.
            if (card->ptype < CT_THIS || card->ptype > CT_ANY) {
                clearrestrictions();
                fprintf(stderr, "Go: ERROR no card type %d\n", (int)card->ptype);
                return ES_ERROR;
            }
            if (marked)
                sptr->setmark();
            cptr = sptr->getchild(card->ptype, KXString(), CT_CARD);
            break;
        }
    } else if (cptr == nullptr) {
        // No card was named and none came from the stack expression: the stack's current card is
        // used, or the one getchild gives for "this" if there is none.
        cptr = sptr->getcurcard();
        if (cptr == nullptr)
            cptr = sptr->getchild(CT_THIS, KXString(), CT_CARD);
    }

    Window_mode wm = Window_mode(mode);
    // Without an "as" clause the stack's own style decides, unless it takes over a window, whose
    // mode it then gets. Styles are stored two below the mode values: style 1 gives mode 3.
    if (mode == WM_OWN_MODE) {
        uint32_t style = sptr->getflags() & F_STYLE;
        if (style != 0 && window == nullptr && !thisstack)
            wm = Window_mode(style + 2);
    }
    // The card has been found, so the restrictions go before any of the later returns can leave
    // them set.
    clearrestrictions();
    // Taking over a window changes the stack's size. The old size is kept for the resize message
    // further down.
    uint16_t oldwidth = sptr->getrect().width;
    uint16_t oldheight = sptr->getrect().height;

    if (cptr == nullptr)
        return nosuchcard();
    // The effect is queued now, to play when the card changes (or to go with the rest of the
    // queue when there is no window to play it in).
    if (effect != nullptr && effect->exec(ep) != ES_NORMAL)
        return ES_ERROR;

    // Taking over another open stack's window: that stack's window (none without a window
    // system) with its place, size and mode goes to this stack, and the other stack closes.
    KXStack *owner = nullptr;
    if (window != nullptr || thisstack) {
        KXStack *target = nullptr;
        if (thisstack)
            target = KXdefaultstackptr;
        else {
            if (window->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_GO_BADWINDOWEXP, line, column);
            // A number names a window the screen device knows; anything else a stack.
            KXExecPoint number(ep);
            // Stays null unless the number names a window; the text is then tried as a stack name.
            KXWindowptr w = nullptr;
            if (number.ton() == ES_NORMAL && number.getnvalue() >= 0.0 &&
                number.getnvalue() <= 4294967295.0 && KXdispatcher != nullptr &&
                KXscreen->uint4towindow((uint32_t)number.getnvalue(), w))
                target = KXdispatcher->findstackd(w);
            ep.tos();
            if (target == nullptr) {
                std::string name = ep.textcopy();
                // The name is looked up from the stack whose script is running, and from the
                // default stack if there is none.
                KXStack *base = ownstack != nullptr ? ownstack : KXdefaultstackptr;
                if (base != nullptr)
                    target = base->findstackname(KXString(name.c_str(), (uint32_t)name.size()));
            }
        }
        // Open means open in a window mode: a created stack, open only as an object, has none.
        if (target == nullptr || target->getopened() == 0 || target->getmode() == WM_CLOSED)
            return KXE_execerror(EE_GO_BADWINDOWEXP, line, column);
        // A stack that is already in the window asked for needs no takeover; just the card is
        // changed.
        if (target != sptr) {
            // The window of a modal stack or a sheet cannot be taken over.
            if (target->getmode() == WM_MODAL || target->getmode() == WM_SHEET)
                return KXE_execerror(EE_GO_BADWINDOWEXP, line, column);
            target->kunfocus();
            // A stack open only as an object (a created one) had no window to close: it closes
            // without messages, so that it opens anew in the window it takes.
            if (sptr->getmode() != WM_CLOSED) {
                sptr->close();
            } else if (sptr->getopened() != 0) {
                // The earlier state is saved and put back, because the script may have locked
                // messages itself.
                bool oldlock = KXlockmessages;
                KXlockmessages = true;
                sptr->close();
                KXlockmessages = oldlock;
            }
            // With effects queued, the screen stays locked from the takeover until the resize
            // message has been handled, so that the change is shown through effectrect and not
            // piece by piece. A failed takeover has to undo the lock.
            if (KXcur_effects != nullptr)
                KXlockscreen++;
            if (!sptr->takewindow(target)) {
                if (KXcur_effects != nullptr && KXlockscreen > 0)
                    KXlockscreen--;
                return KXE_execerror(EE_GO_BADWINDOWEXP, line, column);
            }
            // Remembers the stack that lost its window, which is closed after the new card is in
            // place.
            owner = target;
        }
    } else if (mode != WM_OWN_MODE && mode >= WM_MODELESS) {
        // A window of its own: the screen is unlocked and what was held back is shown (the
        // queued effects play, or go when there is no window to play them in).
        KXlockscreen = 0;
        if (KXdefaultstackptr != nullptr)
            KXdefaultstackptr->flip(0);
    }

    // Tracing is off while the card is set and the window opened, as both can run handlers. The
    // old value is restored before the statement ends.
    bool oldtrace = KXtrace;
    KXtrace = false;
    // For "go invisible" a window already showing is closed and the flag cleared before openrect,
    // so that the stack is opened hidden.
    if (!visible && sptr->isvisible()) {
        if (sptr->getw() != nullptr)
            KXscreen->closewindow(sptr->getw());
        sptr->setflag(false, F_VISIBLE);
    }
    bool pushed = false;
    // Makes this statement's context visible to code that runs during the card change. When the
    // table is full the go carries on without an entry, and pushed keeps the count from being
    // lowered for one that was not added.
    if (KXnexecutioncontexts < KX_MAX_EXEC_CONTEXTS) {
        KXexecutioncontexts[KXnexecutioncontexts++] = &ep;
        pushed = true;
    }
    // A failure here does not stop the method: openrect and the restoring steps below still run,
    // and the error is returned at the end.
    bool ok = sptr->setcard(cptr, true, true);
    if (sptr->openrect(rel, wm, nullptr, 0, 0) != ES_NORMAL)
        ok = false;

    if (owner != nullptr) {
        // The card follows the window it was given, then the window's old stack closes quietly.
        KXCard *now = sptr->getcurcard();
        if (now != nullptr) {
            // Drawing is held back while the resize handler moves things about, so the card is
            // drawn once, afterwards, in its final layout.
            sptr->setstate(true, CS_DRAW_SUSPENDED);
            const KXRectangle &crect = now->getrect();
            now->message(KXM_resize_stack, crect.width, crect.height, oldwidth, oldheight);
            sptr->setstate(false, CS_DRAW_SUSPENDED);
            if (KXcur_effects != nullptr) {
                // Releases the lock taken before the takeover; it must be gone before the effect
                // is shown.
                if (KXlockscreen > 0)
                    KXlockscreen--;
                sptr->effectrect(now->getrect());
            } else {
                sptr->redraw(now->getrect());
            }
        }
        // The old stack closes after the new one is in its window, and with messages locked, so no
        // close handlers run in between.
        bool oldlock = KXlockmessages;
        KXlockmessages = true;
        owner->close();
        KXlockmessages = oldlock;
        sptr->kfocusset(nullptr);
    }
    if (pushed)
        KXnexecutioncontexts--;
    KXtrace = oldtrace;

    Window_mode now = sptr->getmode();
    // Just the two top-level modes make the stack the default one. Going to a palette or dialog
    // leaves later statements working on the stack they had.
    if (now == WM_TOP_LEVEL || now == WM_TOP_LEVEL_LOCKED)
        KXdefaultstackptr = sptr;
    if (KXmousestackptr != nullptr)
        KXmousestackptr->resetcursor(true);
    // A handler run by the card change may have aborted the script, which ends the go with an
    // error even if the card was set.
    if (KXabortscript || !ok)
        return ES_ERROR;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// push

KXPush::~KXPush()
{
    delete card;
}

// Recognises "recent card", then a bare "card", then any chunk expression. For a bare "card", or
// for "recent card", the chunk stays null and exec chooses by the recent flag.
Parse_stat KXPush::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_RECENT) == PS_NORMAL) {
        if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_CARD) != PS_NORMAL)
            return KXE_parseerror(PE_PUSH_BADEXP, sp);
        recent = true;
        return PS_NORMAL;
    }
    // "card" may stand alone or begin a reference such as "card 3". If another token follows, the
    // position is restored, so that the chunk parser sees the word "card" too.
    KXScriptPoint before(sp);
    if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_CARD) == PS_NORMAL) {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            return PS_NORMAL; // "push card": the current card
        sp = before;
    }
    card = new KXChunk(0);
    if (card->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_PUSH_BADEXP, sp);
    return PS_NORMAL;
}

// Finds the card from the parsed chunk, the history or the default stack, in that order, and puts
// it on the card stack that pop takes from.
Exec_stat KXPush::exec(KXExecPoint &ep)
{
    KXCard *cptr = nullptr;
    if (card != nullptr) {
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        if (card->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
            return KXE_execerror(EE_PUSH_NOTARGET, line, column);
        // The chunk can name any object, so the type is checked before the cast.
        if (optr->gettype() != CT_CARD)
            return KXE_execerror(EE_PUSH_NOTACARD, line, column);
        cptr = static_cast<KXCard *>(optr);
    } else if (recent) {
        // Offset 0 asks the history for its present position, without moving there as go does.
        cptr = KXrecent != nullptr ? KXrecent->getrel(0) : nullptr;
    } else if (KXdefaultstackptr != nullptr) {
        cptr = KXdefaultstackptr->getcurcard();
    }
    if (KXcstack != nullptr)
        KXcstack->pushcard(cptr);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// pop

KXPop::~KXPop()
{
    delete dest;
}

// A chunk word must follow "pop". If the statement ends there, dest stays null and exec goes to
// the card; with "into", "before" or "after" the card's long id is put into a container.
Parse_stat KXPop::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    const LT *te = nullptr;
    // The chunk word is required but not stored, as exec has no use for it.
    if (sp.next(type) != PS_NORMAL || type != ST_ID || sp.lookup(SP_FACTOR, te) != PS_NORMAL ||
        te->type != TT_CHUNK)
        return KXE_parseerror(PE_POP_NOTYPE, sp);
    if (sp.next(type) != PS_NORMAL)
        return PS_NORMAL;
    if (type != ST_ID || sp.lookup(SP_FACTOR, te) != PS_NORMAL || te->type != TT_PREP ||
        ((te->which & 0xFFFF) != PT_INTO && (te->which & 0xFFFF) != PT_AFTER &&
         (te->which & 0xFFFF) != PT_BEFORE))
        return KXE_parseerror(PE_POP_BADPREP, sp);
    prep = Preposition_type(te->which & 0xFFFF);
    dest = new KXChunk(1);
    if (dest->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_POP_BADCHUNK, sp);
    return PS_NORMAL;
}

// Has two outcomes for the popped card: with a container its long id is stored and no card is
// changed; without one the card's stack becomes the default stack and is opened at that card.
Exec_stat KXPop::exec(KXExecPoint &ep)
{
    // The card is taken off before anything else, so it is gone even if storing its id fails.
    KXCard *cptr = KXcstack != nullptr ? KXcstack->popcard() : nullptr;
    if (dest != nullptr) {
        if (cptr == nullptr) {
            // With nothing to pop the container is still set, from a cleared value.
            ep.clear();
        } else if (cptr->getprop(0, P_LONG_ID, ep, KXString("", 0), false) != ES_NORMAL) {
            return KXE_execerror(EE_POP_CANTSET, line, column);
        }
        if (dest->set(ep, prep) != ES_NORMAL)
            return KXE_execerror(EE_POP_CANTSET, line, column);
        return ES_NORMAL;
    }
    // Popping with nothing left, or a card without a stack, does nothing and is no error.
    if (cptr == nullptr)
        return ES_NORMAL;
    KXStack *sptr = cptr->getstack();
    if (sptr == nullptr)
        return ES_NORMAL;
    // Set before the card changes, so that handlers run by setcard already find this stack as the
    // default. Unlike go, this does not depend on the window mode.
    KXdefaultstackptr = sptr;
    bool oldtrace = KXtrace;
    KXtrace = false;
    bool ok = sptr->setcard(cptr, true, false);
    // The stack is opened at its own rectangle and in its own mode, even if setcard failed; either
    // failure makes the statement return an error.
    if (sptr->openrect(sptr->getrect(), WM_OWN_MODE, nullptr, 0, 0) != ES_NORMAL)
        ok = false;
    KXtrace = oldtrace;
    return ok ? ES_NORMAL : ES_ERROR;
}
