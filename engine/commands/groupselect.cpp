// group, ungroup, place, select, grab and focus.
#include "groupselect.h"

#include <algorithm>
#include <strings.h>
#include <utility>
#include <vector>

#include "card.h"
#include "chunk.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "group.h"
#include "object.h"
#include "scriptpoint.h"
#include "sellist.h"
#include "stack.h"
#include "targetlist.h"

namespace
{

// Skips any number of preposition words (and "on" or "of").
void skipprepositions(KXScriptPoint &sp)
{
    for (;;) {
        Symbol_type type;
        const LT *te = nullptr;
        if (sp.next(type) != PS_NORMAL)
            return;
        // "on" and "of" are read as the word of an object reference.
        if (sp.lookup(SP_FACTOR, te) != PS_NORMAL || (te->type != TT_PREP && te->type != TT_OF)) {
            sp.backup();
            return;
        }
    }
}

// The card a control lies on directly: its owner, or, for a control its stack owns (as the
// children of a group ungrouped on a card that is not open are), the card it was named through
// when the control is on it. Null for controls inside groups. The object is a control.
KXCard *cardholding(KXObject *object, uint32_t parid)
{
    KXObject *owner = object->getparent();
    if (owner == nullptr)
        return nullptr;
    if (owner->gettype() == CT_CARD)
        return static_cast<KXCard *>(owner);
    if (owner->gettype() != CT_STACK)
        return nullptr;
    KXStack *stack = static_cast<KXStack *>(owner);
    // parid is 0 when the reference named no card on the way to the control; the stack's current
    // card is tried then.
    KXCard *card = parid != 0 ? stack->getcardid(parid) : stack->getcurcard();
    // Ownership by the stack does not tell which card shows the control, so the card is returned
    // only if it finds the control on itself.
    return card != nullptr && card->getobjptr(static_cast<KXControl *>(object)) != nullptr ? card : nullptr;
}

// Evaluates a reference to its object. A missing reference, a failed lookup and a lookup that
// finds nothing all come back as null, so callers have one test to make. parid stays 0 unless
// getobj sets it; cardholding needs it to find the card of a control that its stack owns.
KXObject *resolve(KXChunk *ref, KXExecPoint &ep, uint32_t &parid)
{
    KXObject *object = nullptr;
    parid = 0;
    if (ref == nullptr || ref->getobj(ep, object, parid, true) != ES_NORMAL)
        return nullptr;
    return object;
}

KXObject *resolve(KXChunk *ref, KXExecPoint &ep)
{
    uint32_t parid;
    return resolve(ref, ep, parid);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// group

KXMakeGroup::~KXMakeGroup()
{
    deletetargets(&targets);
}

// Never fails: without targets the chain stays null, and exec takes that as a request to group the
// selection.
Parse_stat KXMakeGroup::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    KXT_readoptionaltargets(*this, sp, targets);
    return PS_NORMAL;
}

// Works in two passes. The first resolves, checks and collects the targets, so an unsuitable one
// ends the command with the cards untouched; the second takes the controls off their cards and
// strings them into one ring, which becomes the content of the new group.
Exec_stat KXMakeGroup::exec(KXExecPoint &ep)
{
    if (targets == nullptr) {
        if (KXselected != nullptr)
            KXselected->group();
        return ES_NORMAL;
    }
    // Every target must be a control that can be grouped, lying on a card; nothing moves
    // until all are known.
    std::vector<std::pair<KXControl *, KXCard *>> controls;
    for (KXChunk *t = targets; t != nullptr; t = t->next) {
        uint32_t parid;
        KXObject *object = resolve(t, ep, parid);
        // The range test rests on the order of the object types: what lies from CT_GROUP to
        // CT_FIELD can be grouped, and the casts to KXControl here and in cardholding are valid
        // only after it.
        if (object == nullptr || object->gettype() < CT_GROUP || object->gettype() > CT_FIELD)
            return KXE_execerror(EE_GROUP_NOOBJ, line, column);
        KXCard *holder = cardholding(object, parid);
        // A control inside a group has no card by this test, so naming one refuses the whole
        // command.
        if (holder == nullptr)
            return KXE_execerror(EE_GROUP_NOOBJ, line, column);
        KXControl *control = static_cast<KXControl *>(object);
        // A control named twice is collected once; otherwise the second pass would unlink it and
        // append it to the ring twice.
        if (std::none_of(controls.begin(), controls.end(), [&](const auto &c) { return c.first == control; }))
            controls.push_back({control, holder});
    }
    KXControl *ring = nullptr;
    KXCard *card = nullptr;
    for (const auto &entry : controls) {
        KXControl *control = entry.first;
        // After the loop this is the card of the last target, and the new group is made there.
        card = entry.second;
        card->removecontrol(control, false, true);
        KXStack *stack = control->getstack();
        if (stack != nullptr)
            stack->removecontrol(control);
        control->appendto(ring);
    }
    if (ring == nullptr)
        return ES_NORMAL;
    KXGroup *group = KXGroup::takegroup(false);
    if (group == nullptr)
        return KXE_execerror(EE_NOMEMORY, line, column);
    group->makegroup(ring, card);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// ungroup

KXUngroup::~KXUngroup()
{
    delete group;
}

// The group is optional, so a reference is only tried. If the try fails, the script point goes
// back to where it stood and group is null again, which sends exec to the selection.
Parse_stat KXUngroup::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    KXScriptPoint saved(sp);
    // Raised only around the trial parse and lowered again on both outcomes, so that a missing
    // reference is not treated as a script error.
    KXerrorlock++;
    group = new KXChunk(0);
    if (group->parse(sp, false) != PS_NORMAL) {
        delete group;
        group = nullptr;
        sp = saved;
    }
    KXerrorlock--;
    return PS_NORMAL;
}

Exec_stat KXUngroup::exec(KXExecPoint &ep)
{
    KXObject *object;
    if (group != nullptr) {
        object = resolve(group, ep);
        if (object == nullptr)
            return KXE_execerror(EE_UNGROUP_NOGROUP, line, column);
    } else {
        object = KXselected != nullptr ? KXselected->getfirst() : nullptr;
    }
    // An empty selection ends here as well, with the same error as an object of another type; a
    // named reference that cannot be resolved has already returned its own error.
    if (object == nullptr || object->gettype() != CT_GROUP)
        return KXE_execerror(EE_UNGROUP_NOTAGROUP, line, column);
    KXStack *stack = object->getstack();
    if (stack != nullptr)
        stack->ungroup(static_cast<KXGroup *>(object));
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// place

KXPlace::~KXPlace()
{
    delete group;
    delete card;
}

Parse_stat KXPlace::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // Stored in the member before it is parsed, so the destructor frees it even when the parse
    // fails. The same holds for the card below.
    group = new KXChunk(0);
    if (group->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_PLACE_NOBACKGROUND, sp);
    skipprepositions(sp);
    card = new KXChunk(0);
    if (card->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_PLACE_NOCARD, sp);
    return PS_NORMAL;
}

Exec_stat KXPlace::exec(KXExecPoint &ep)
{
    KXObject *gobject = resolve(group, ep);
    if (gobject == nullptr)
        return KXE_execerror(EE_PLACE_NOBACKGROUND, line, column);
    // Only a group lying directly on a card or owned by the stack can be placed; one nested in
    // another group has that group as its owner and is refused.
    KXObject *owner = gobject->getparent();
    if (gobject->gettype() != CT_GROUP || owner == nullptr ||
        (owner->gettype() != CT_CARD && owner->gettype() != CT_STACK))
        return KXE_execerror(EE_PLACE_NOTABACKGROUND, line, column);
    KXObject *cobject = resolve(card, ep);
    if (cobject == nullptr)
        return KXE_execerror(EE_PLACE_NOCARD, line, column);
    if (cobject->gettype() != CT_CARD)
        return KXE_execerror(EE_PLACE_NOTACARD, line, column);
    KXGroup *g = static_cast<KXGroup *>(gobject);
    KXCard *c = static_cast<KXCard *>(cobject);
    if (c->getstack() != g->getstack() || c->countme(g->getid(), false))
        return KXE_execerror(EE_PLACE_ALREADY, line, column);
    // Shown on more than one card, the group is a background.
    g->setflag(false, F_GROUP_ONLY);
    c->newcontrol(g, true);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// select

KXSelect::~KXSelect()
{
    deletetargets(&targets);
}

Parse_stat KXSelect::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    sp.skip_token(SP_FACTOR, TT_THE);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_SELECT_NOTARGET, sp);
    const KXString &word = sp.gettoken();
    // The length is compared too, so that a longer word beginning with "empty" is read as a target
    // instead.
    if (word.getlength() == 5 && strncasecmp(word.getstring(), "empty", 5) == 0)
        return PS_NORMAL;
    const LT *te = nullptr;
    // A leading preposition is kept for exec; any other word is put back as the start of what is
    // to be selected, and where stays PT_AT.
    if (sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_PREP)
        where = Preposition_type(te->which);
    else
        sp.backup();
    if (sp.skip_token(SP_FACTOR, TT_PROPERTY, P_TEXT) == PS_NORMAL) {
        text = true;
        sp.skip_token(SP_FACTOR, TT_OF, PT_OF);
    }
    // At least one reference: a list that ends before one is a bad list too.
    if (gettargets(sp, &targets, false) != PS_NORMAL || targets == nullptr)
        return KXE_parseerror(PE_SELECT_BADTARGET, sp);
    return PS_NORMAL;
}

Exec_stat KXSelect::exec(KXExecPoint &ep)
{
    if (targets == nullptr) {
        if (KXselected != nullptr)
            KXselected->clear(true);
        // The field with the text selection drops it, and its card the keyboard focus; a field
        // left with only a caret is no longer the active field.
        KXField *field = KXactivefield;
        if (field != nullptr) {
            field->unselect(false, true);
            // Read again, since unselect may itself have cleared the active field; the keyboard
            // focus is then left alone.
            if (KXactivefield != nullptr) {
                KXStack *stack = field->getstack();
                if (stack != nullptr && stack->getcurcard() != nullptr)
                    stack->getcurcard()->kunfocus();
                if (KXactivefield == field && !field->getstate(CS_KFOCUSED))
                    KXactivefield = nullptr;
            }
        }
        return ES_NORMAL;
    }
    // Targets are selected as they are reached, so those before a bad one have already been
    // handled when the error is returned. The last argument is true for the first target only,
    // which lets select tell it from those that follow.
    for (KXChunk *t = targets; t != nullptr; t = t->next)
        if (!t->select(ep, where, text, t == targets))
            return KXE_execerror(EE_SELECT_BADTARGET, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// grab

KXGrab::~KXGrab()
{
    delete control;
}

Parse_stat KXGrab::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    control = new KXChunk(0);
    if (control->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_GRAB_BADCHUNK, sp);
    return PS_NORMAL;
}

Exec_stat KXGrab::exec(KXExecPoint &ep)
{
    KXObject *object = resolve(control, ep);
    if (object == nullptr || object->gettype() <= CT_MARKED)
        return KXE_execerror(EE_GRAB_BADCHUNK, line, column);
    // The control follows the mouse while the button stays down: never, without a mouse.
    static_cast<KXControl *>(object)->grab();
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// focus

KXFocus::~KXFocus()
{
    delete object;
}

Parse_stat KXFocus::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    sp.skip_token(SP_FACTOR, TT_OF, PT_ON);
    // object stays null for "nothing", and exec takes that as giving up the focus.
    if (sp.skip_token(SP_SUGAR, TT_UNDEFINED, SUGAR_NOTHING) == PS_NORMAL)
        return PS_NORMAL;
    object = new KXChunk(0);
    if (object->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_FOCUS_BADOBJECT, sp);
    return PS_NORMAL;
}

Exec_stat KXFocus::exec(KXExecPoint &ep)
{
    if (object == nullptr) {
        if (KXfocusedstackptr != nullptr && KXfocusedstackptr->getcurcard() != nullptr)
            KXfocusedstackptr->getcurcard()->kunfocus();
        return ES_NORMAL;
    }
    KXObject *target = resolve(object, ep);
    // Besides being of a type above CT_LAYER, the target must have F_TRAVERSAL_ON set; without it
    // kfocusset is not reached and an error is returned.
    if (target == nullptr || target->gettype() <= CT_LAYER || !target->getflag(F_TRAVERSAL_ON))
        return KXE_execerror(EE_FOCUS_BADOBJECT, line, column);
    KXStack *stack = target->getstack();
    if (stack != nullptr)
        stack->kfocusset(static_cast<KXControl *>(target));
    return ES_NORMAL;
}
