// KXHandler::run and the binding of staged arguments, inline: message delivery runs a handler
// within its own frame (KXObject::exechandler), so that a call of a script handler is one
// function from the recursion guard to the statements. Only the files that run handlers include
// it.
#pragma once

#include "argframe.h"
#include "execpoint.h"
#include "handler.h"
#include "statement.h"
#include "variable.h"

// A value staged for a slot from an argument expression holds what the argument of a chain would
// (KXParameter::storeargument); the slot takes it as binding that argument would have: a number,
// a constant's text and a copy of its own stay as they are, and no value or an empty text without
// storage of its own goes through an exec point as bind_argument does (settleslow).
inline void KXHandler::settlestaged(KXVariableValue &value, KXExecPoint &ep)
{
    if (value.format == VF_NUMBER || value.format == VF_ARRAY || value.buffer != nullptr ||
        (value.format != VF_UNDEFINED && value.svalue.length != 0))
        return;
    settleslow(value, ep);
}

// The value of the caller's variable into the slot, as bind_argument binds a variable argument.
inline void KXHandler::copyvariable(KXVariableValue &target, const KXVariableValue &given, KXExecPoint &ep)
{
    if (given.format == VF_NUMBER)
        target.assign_real(given.nvalue);
    else
        copyslow(target, given, ep);
}

inline __attribute__((always_inline)) void
KXHandler::bindplain(KXVariable *own, KXVariable **slots, const KXString *names, uint16_t n, KXExecPoint &ep)
{
    KXVariable *v = own;
    const KXString *name = names;
    for (KXVariable **slot = slots, **end = slots + n; slot != end; slot++, v++, name++) {
        v->nameslot(*name);
        KXVariable *given = *slot;
        if (given != v) {
            copyvariable(v->value, given->value, ep);
            *slot = v;
        }
    }
}

inline __attribute__((always_inline)) bool KXHandler::bindstaged(KXExecPoint &ep, KXArgframe *staged,
                                                                 KXArgframe &mine, KXVariable **&r_slots,
                                                                 uint16_t &r_nslots, uint16_t &r_passed)
{
    // The commonest call, inline: an argument for each parameter (or none for none), values
    // that stay as they are, no parameter by reference and no mirrored name. Each slot takes its
    // name (the frame's variables were made unmirrored) and the value of a variable staged.
    const uint16_t passed = staged->nslots;
    if (__builtin_expect(passed == nparams && plainparams && (staged->plain || passed == 0), 1)) {
        KXVariable **slots = staged->slots;
        bindplain(staged->ownvars(), slots, paramnames.data(), passed, ep);
        r_slots = slots;
        r_nslots = passed;
        r_passed = passed;
        return true;
    }
    // The general binding gives its answers in variables of its own, so that the caller's stay
    // in registers.
    KXVariable **slots = nullptr;
    uint16_t nslots = 0;
    uint16_t given = 0;
    bool bound = bindgeneral(ep, staged, mine, slots, nslots, given);
    r_slots = slots;
    r_nslots = nslots;
    r_passed = given;
    return bound;
}

inline __attribute__((always_inline)) Exec_stat KXHandler::run(KXExecPoint &ep, KXParameter *args,
                                                               KXArgframe *staged)
{
    // This call's place on the machine stack (its frame), for the stack guard.
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    KXVariable **newslots = nullptr;
    uint16_t newnslots = 0;
    uint16_t newpassed = 0;
    // This call's own frame (the slots of a chain's arguments, or the parameters past the
    // staged arguments); it ends when the call does.
    KXArgframe mine;
    // The binding reads the outer call's slots (a recursive call passes its own parameters),
    // so the new slots are made before the outer state is swapped out. The binding of a chain
    // gives its answers in variables of its own: what the staged binding gives stays in
    // registers.
    bool bound;
    if (staged != nullptr) {
        bound = bindstaged(ep, staged, mine, newslots, newnslots, newpassed);
    } else if (args == nullptr && nparams == 0) {
        // A message without arguments to a handler without parameters (the message path's
        // commonest call) has no slots.
        bound = true;
    } else {
        KXVariable **chainslots = nullptr;
        uint16_t chainnslots = 0;
        uint16_t chainpassed = 0;
        bound = bindparams(ep, args, mine, chainslots, chainnslots, chainpassed);
        newslots = chainslots;
        newnslots = chainnslots;
        newpassed = chainpassed;
    }
    if (!bound) {
        badparam();
        return ES_ERROR;
    }

    // Save the outer call's state and install this call's.
    const Running outer = cur;
    cur.paramvars = newslots;
    cur.nparamvars = newnslots;
    cur.npassed = newpassed;
    makelocals();

    // The outermost running call marks where the stack guard measures from.
    if (KXstackbase == 0)
        KXstackbase = here;
    executing++;
    s_running++;
    // While no run flag is set, each statement that ends normally is followed by the next
    // without further tests; the debugger, an exit to top and any other status take the
    // watched loop (settle). The result is emptied as the call starts, or, while no run flag
    // is set, by a first statement that returns a held value (which nothing runs before).
    Exec_stat stat = ES_NORMAL;
    KXStatement *s = statements;
    if (KXresult != nullptr && !KXresult->value.isundefined()) {
        if (s != nullptr && s->returnsheld && !KXU_anyrunflag())
            KXresultowed = true;
        else
            KXresult->value.clear();
    }
    if (KXU_anyrunflag()) {
        stat = runfirstwatched(ep);
    } else {
        // A call made by a statement runs its statements within that statement's count of the
        // memory reserve's depth.
        const bool nested = KXStatement::running();
        while (s != nullptr) {
            ep.setline(s->line);
            Exec_stat sstat = nested ? s->runinner(ep) : s->run(ep);
            if (sstat != ES_NORMAL) {
                // return and exit end the call normally (return most often: a function's end).
                if (__builtin_expect(sstat == ES_RETURN_HANDLER, 1) || sstat == ES_EXIT_HANDLER ||
                    sstat == ES_EXIT_SWITCH)
                    break;
                bool done = false;
                stat = settle(ep, s, sstat, done);
                if (!done)
                    stat = runwatched(ep, s->next, false);
                break;
            }
            s = s->next;
            if (s != nullptr && KXU_anyrunflag()) {
                stat = runwatched(ep, s, true);
                break;
            }
        }
    }

    if (KXU_debugging() && !KXexitall)
        KXhooks.trace(ep, lastline, 0);

    executing--;
    s_running--;
    if (KXstackbase == here)
        KXstackbase = 0;

    // Put the outer call's state back (this call's slots end with their frames); locals and
    // constants a do text added are forgotten, with the copies of their texts (ownedcopy).
    freelocals();
    if (cur.nowned != outer.nowned)
        dropadded(outer);
    cur = outer;

    if (stat == ES_PASS)
        gotpass = true;
    return stat;
}
