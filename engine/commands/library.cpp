// insert, remove, start and stop: parse and execution.

#include "library.h"

#include "card.h"
#include "chunk.h"
#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "group.h"
#include "messagenames.h"
#include "object.h"
#include "player.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "uidc.h"
#include "util.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// Reads the stack of start using and stop using: a reference when it begins with "stack" or
// "this", otherwise an expression that gives the stack's name.
Parse_stat parsestack(KXScriptPoint &sp, KXChunk *&target, KXExpression *&stackname)
{
    // The first token is read only to choose a form. It is put back in both cases, so the chunk
    // parser or the expression parser starts again from the same word.
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return PS_ERROR;
    const LT *te = nullptr;
    bool reference = sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_CHUNK &&
                     (te->which == CT_STACK || te->which == CT_THIS);
    sp.backup();
    if (reference) {
        // The chunk is stored through the caller's pointer before it is parsed. When the parse
        // fails the statement already owns it, and its destructor frees it.
        target = new KXChunk(0);
        return target->parse(sp, false);
    }
    return sp.parseexp(false, true, &stackname);
}

// The stack of start using or stop using; null when the reference names no stack, the name
// does not evaluate or no stack has it.
KXStack *findstack(KXExecPoint &ep, KXChunk *target, KXExpression *stackname, bool &byname)
{
    // byname tells the caller which form was used. KXStart::exec makes a stack found by name pass
    // a script check; KXStop::exec does not look at it.
    byname = false;
    if (target != nullptr) {
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        // The type test has to come before the cast below: a reference may resolve to a card or a
        // group, and that counts as no stack.
        if (target->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr ||
            optr->gettype() != CT_STACK)
            return nullptr;
        return static_cast<KXStack *>(optr);
    }
    byname = true;
    // An array has no text to look up as a name, so it is turned away before tos is called.
    if (stackname == nullptr || stackname->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY)
        return nullptr;
    ep.tos();
    return KXdispatcher != nullptr ? KXdispatcher->findstackname(ep.getsvalue()) : nullptr;
}

// Takes the most recent entry of the stack off the library list.
void unuse(KXStack *stack)
{
    // The search runs from the end and stops at the first match. With A, B, C in the list and B to
    // go, i is 1, one pointer moves down and the count becomes 2, leaving A, C. A stack that is
    // not listed changes nothing.
    for (int i = int(KXnusing) - 1; i >= 0; i--) {
        if (KXusing[i] == stack) {
            memmove(KXusing + i, KXusing + i + 1, (KXnusing - i - 1) * sizeof(KXStack *));
            KXnusing--;
            return;
        }
    }
}

// Appends the stack to the library list; false when the list cannot grow.
bool use(KXStack *stack)
{
    // The count may not pass 65535, so a full list is refused before anything is allocated.
    if (KXnusing == UINT16_MAX)
        return false;
    // The result goes to a separate pointer because a failed realloc leaves the old block valid.
    // KXusing and KXnusing then still describe the old list, and the caller only has to report the
    // failure.
    KXStack **grown = static_cast<KXStack **>(realloc(KXusing, (KXnusing + 1) * sizeof(KXStack *)));
    if (grown == nullptr)
        return false;
    KXusing = grown;
    KXusing[KXnusing++] = stack;
    return true;
}

// The object a reference names, or null.
KXObject *resolve(KXExecPoint &ep, KXChunk *ref)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    // A null reference, a failed lookup and a lookup that finds nothing all give null, so callers
    // need a single test.
    if (ref == nullptr || ref->getobj(ep, optr, parid, true) != ES_NORMAL)
        return nullptr;
    return optr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// insert

KXInsert::~KXInsert()
{
    delete target;
}

// Reads "the" if it is there, then requires "script of", an object, "into" and a place. Each
// missing part has its own parse error, and the place is kept as its number in the SP_INSERT
// table.
Parse_stat KXInsert::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    sp.skip_token(SP_FACTOR, TT_THE);
    if (sp.skip_token(SP_FACTOR, TT_PROPERTY, P_SCRIPT) != PS_NORMAL ||
        sp.skip_token(SP_FACTOR, TT_OF) != PS_NORMAL)
        return KXE_parseerror(PE_INSERT_NOSCRIPT, sp);
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_INSERT_BADOBJECT, sp);
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_INTO) != PS_NORMAL)
        return KXE_parseerror(PE_INSERT_NOINTO, sp);
    Symbol_type type;
    const LT *te = nullptr;
    if (sp.next(type) != PS_NORMAL || sp.lookup(SP_INSERT, te) != PS_NORMAL)
        return KXE_parseerror(PE_INSERT_NOPLACE, sp);
    where = te->which;
    return PS_NORMAL;
}

// Puts the object into the front or back list under a new node. removefrom runs before insertto,
// so that inserting the same object again moves its entry instead of adding a second one.
Exec_stat KXInsert::exec(KXExecPoint &ep)
{
    KXObject *optr = resolve(ep, target);
    // The script must compile before the lists are touched: a failure here leaves both of them as
    // they were.
    if (optr == nullptr || !optr->parsescript(true, false))
        return KXE_execerror(EE_INSERT_BADTARGET, line, column);
    // This is a reference to the global pointer and not a copy, so that a new list head set by
    // insertto reaches KXfrontscripts or KXbackscripts.
    KXObjectList *&list = where == INSERT_FRONT ? KXfrontscripts : KXbackscripts;
    optr->removefrom(list);
    // The nothrow form makes the null test below meaningful; plain new would throw instead.
    KXObjectList *node = new (std::nothrow) KXObjectList(optr);
    if (node == nullptr)
        return KXE_execerror(EE_NOMEMORY, line, column);
    node->insertto(list);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// remove

KXRemove::~KXRemove()
{
    // Both pointers start null and a form fills only the ones it needs. Deleting null does
    // nothing, so this also suits a statement whose parse stopped halfway.
    delete target;
    delete card;
}

// Tells three forms apart. "script" sets script, "all" sets all, and anything else is taken as a
// group to be removed from a card. exec relies on these two flags to know which members were
// filled.
Parse_stat KXRemove::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    sp.skip_token(SP_FACTOR, TT_THE);
    if (sp.skip_token(SP_FACTOR, TT_PROPERTY, P_SCRIPT) == PS_NORMAL) {
        script = true;
        // Unlike in insert, "of" may be left out here, and the result of the skip is ignored.
        sp.skip_token(SP_FACTOR, TT_OF);
    } else if (sp.skip_token(SP_MARK, TT_UNDEFINED, MARK_ALL) == PS_NORMAL) {
        // Any one word follows "all" ("scripts").
        all = true;
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_REMOVE_NOFROM, sp);
    }
    // The "all" form names no object, so target stays null and exec must not resolve it.
    if (!all) {
        target = new KXChunk(0);
        if (target->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_REMOVE_BADOBJECT, sp);
    }
    if (script || all) {
        if (sp.skip_token(SP_FACTOR, TT_FROM) != PS_NORMAL)
            return KXE_parseerror(PE_REMOVE_NOFROM, sp);
        Symbol_type type;
        const LT *te = nullptr;
        if (sp.next(type) != PS_NORMAL || sp.lookup(SP_INSERT, te) != PS_NORMAL)
            return KXE_parseerror(PE_REMOVE_NOPLACE, sp);
        where = te->which;
        return PS_NORMAL;
    }
    // Takes however many "from" words stand here, including none, before the card is read. The
    // script and all forms above insist on one.
    while (sp.skip_token(SP_FACTOR, TT_FROM) == PS_NORMAL) {
    }
    card = new KXChunk(0);
    if (card->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_REMOVE_BADOBJECT, sp);
    return PS_NORMAL;
}

// The group form leaves first because it uses card and not where. The other two forms work on the
// list that where selects.
Exec_stat KXRemove::exec(KXExecPoint &ep)
{
    if (!script && !all)
        return removegroup(ep);
    KXObjectList *list = where == INSERT_FRONT ? KXfrontscripts : KXbackscripts;
    if (all) {
        // The nodes are marked and not unlinked here, so the ring stays whole while the loop walks
        // it.
        for (KXObjectList *node : KXRing(list))
            node->setremoved(true);
        return ES_NORMAL;
    }
    KXObject *optr = resolve(ep, target);
    if (optr == nullptr)
        return KXE_execerror(EE_REMOVE_NOOBJECT, line, column);
    optr->removefrom(list);
    return ES_NORMAL;
}

Exec_stat KXRemove::removegroup(KXExecPoint &ep)
{
    KXObject *optr = resolve(ep, target);
    if (optr == nullptr)
        return KXE_execerror(EE_REMOVE_NOOBJECT, line, column);
    if (optr->gettype() != CT_GROUP)
        return KXE_execerror(EE_REMOVE_NOTABACKGROUND, line, column);
    // The group stays in its stack as a background that can be placed again.
    optr->setflag(false, F_GROUP_ONLY);
    KXObject *cptr = resolve(ep, card);
    if (cptr == nullptr)
        return KXE_execerror(EE_REMOVE_NOOBJECT, line, column);
    if (cptr->gettype() != CT_CARD)
        return KXE_execerror(EE_REMOVE_NOTACARD, line, column);
    // Both casts depend on the type tests above: optr is known to be a group and cptr a card by
    // now.
    static_cast<KXCard *>(cptr)->removecontrol(static_cast<KXControl *>(optr), true, true);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// start

KXStart::~KXStart()
{
    delete target;
    delete stackname;
}

Parse_stat KXStart::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // A mode that is already set comes from KXLibrary, which passes START_USING to the
    // constructor. Its statement has no form word, so reading one here would swallow the start of
    // the stack's name.
    if (mode == 0) {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_START_NOTOKEN, sp);
        const LT *te = nullptr;
        if (sp.lookup(SP_START, te) != PS_NORMAL)
            return KXE_parseerror(PE_START_NOTTYPE, sp);
        mode = te->which;
        // "player" and "me" begin the object reference.
        if (mode == START_PLAYER)
            sp.backup();
    }
    if (mode == START_USING) {
        // Fills either target or stackname, never both; findstack tries target first.
        if (parsestack(sp, target, stackname) != PS_NORMAL)
            return KXE_parseerror(PE_START_BADCHUNK, sp);
        return PS_NORMAL;
    }
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_START_BADCHUNK, sp);
    return PS_NORMAL;
}

// Apart from START_USING the mode is not consulted: the type of the object decides. A player
// starts playing, a group is opened for editing and any other object is an error.
Exec_stat KXStart::exec(KXExecPoint &ep)
{
    if (mode == START_USING) {
        bool byname = false;
        KXStack *stack = findstack(ep, target, stackname, byname);
        // A stack named by its name must have a script that compiles.
        if (stack == nullptr || (byname && !stack->parsescript(false, false)))
            return KXE_execerror(EE_START_BADTARGET, line, column);
        // Taking the stack off before adding it keeps it from being listed twice and moves it to
        // the end. With A, B, C listed, using A again gives B, C, A.
        unuse(stack);
        if (!use(stack))
            return KXE_execerror(EE_NOMEMORY, line, column);
        // The message goes out once the stack is in the list, so its handler runs with the library
        // in use. A result other than ES_ERROR, such as an unhandled message, counts as success.
        if (stack->message(KXM_library_stack, nullptr, true, false, false) == ES_ERROR)
            return ES_ERROR;
        return ES_NORMAL;
    }

    KXObject *optr = resolve(ep, target);
    if (optr == nullptr)
        return KXE_execerror(EE_START_BADTARGET, line, column);
    if (optr->gettype() == CT_PLAYER) {
        static_cast<KXPlayer *>(optr)->playstart("");
        return ES_NORMAL;
    }
    if (optr->gettype() == CT_GROUP) {
        KXStack *stack = optr->getstack();
        if (stack == nullptr || stack->islocked())
            return KXE_execerror(EE_START_LOCKED, line, column);
        stack->startedit(static_cast<KXGroup *>(optr));
        return ES_NORMAL;
    }
    return KXE_execerror(EE_START_NOTABACKGROUND, line, column);
}

// ---------------------------------------------------------------------------------------------
// stop

KXStop::~KXStop()
{
    delete target;
    delete stackname;
}

// Looks its word up in the same table as start. Which words may stand without an object is settled
// here, and exec repeats the test on a null target.
Parse_stat KXStop::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_STOP_NOTOKEN, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_START, te) != PS_NORMAL)
        return KXE_parseerror(PE_STOP_NOTTYPE, sp);
    mode = te->which;
    switch (mode) {
    case START_USING:
        if (parsestack(sp, target, stackname) != PS_NORMAL)
            return KXE_parseerror(PE_START_BADCHUNK, sp);
        return PS_NORMAL;
    case START_RECORDING:
        return PS_NORMAL;
    case START_EDITING:
        // The group may be left out.
        if (sp.next(type) != PS_NORMAL)
            return PS_NORMAL;
        sp.backup();
        break;
    case START_PLAYER:
        // "player" is itself the first word of the object reference, so it goes back for the chunk
        // parser.
        sp.backup();
        break;
    default:
        break;
    }
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_STOP_BADCHUNK, sp);
    return PS_NORMAL;
}

Exec_stat KXStop::exec(KXExecPoint &ep)
{
    if (mode == START_USING) {
        bool byname = false;
        KXStack *stack = findstack(ep, target, stackname, byname);
        if (stack == nullptr)
            return KXE_execerror(EE_START_BADTARGET, line, column);
        // A stack that is not in use is no error: unuse finds nothing, and the release message is
        // still sent. The result of that message is ignored, so a failing handler does not make
        // the statement fail.
        unuse(stack);
        stack->message(KXM_release_stack, nullptr, true, false, false);
        return ES_NORMAL;
    }

    KXObject *optr = nullptr;
    if (target != nullptr) {
        optr = resolve(ep, target);
        if (optr == nullptr)
            return KXE_execerror(EE_STOP_BADTARGET, line, column);
    } else if (mode != START_EDITING && mode != START_RECORDING) {
        // Past this point optr can be null only for editing and recording, whose cases allow for
        // it.
        return KXE_execerror(EE_STOP_BADTARGET, line, column);
    }

    switch (mode) {
    case START_EDITING:
        if (optr != nullptr) {
            if (optr->gettype() != CT_GROUP)
                return KXE_execerror(EE_STOP_NOTABACKGROUND, line, column);
            // stopedit takes no group, so the group serves only to find the stack whose editing
            // ends. Without a group the default stack is used.
            if (optr->getstack() != nullptr)
                optr->getstack()->stopedit();
        } else if (KXdefaultstackptr != nullptr) {
            KXdefaultstackptr->stopedit();
        }
        break;
    case START_MOVING:
        if (KXeventloop != nullptr)
            KXeventloop->stopmove(optr, false);
        break;
    case START_PLAYING:
    case START_PLAYER:
        // A play-command player is discarded; any other player pauses; anything else stops
        // the sound.
        if (optr != nullptr && optr->gettype() == CT_PLAYER) {
            KXPlayer *player = static_cast<KXPlayer *>(optr);
            if (player->isdisposable())
                player->playstop();
            else
                player->playpause(true);
        } else {
            KXU_play_stop();
        }
        break;
    case START_RECORDING:
        // The recording ends and its file is written.
        KXPlayer::stoprecording();
        break;
    default:
        // Drag: nothing to do.
        break;
    }
    return ES_NORMAL;
}
