// The object, selection and stack functions.

#include "objectfuncs.h"

#include "button.h"
#include "card.h"
#include "chunk.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "eventfuncs.h"
#include "eventloop.h"
#include "execpoint.h"
#include "field.h"
#include "image.h"
#include "scriptpoint.h"
#include "sellist.h"
#include "stack.h"
#include "stacklist.h"
#include "uidc.h"

#include <cmath>
#include <string>

namespace
{

// "<kind> N" with the object's number; empty without an object.
void numbered(KXObject *object, const char *kind, KXExecPoint &ep)
{
    // ep serves as scratch: the number is written to it, read back and then replaced by the full
    // text. Number 3 with kind "field" gives "field 3".
    KXF_objectprop(object, P_NUMBER, ep);
    if (object == nullptr || ep.getformat() == VF_UNDEFINED)
        return;
    const KXString &n = ep.getsvalue();
    // The text is built in a separate string because n may refer to ep's own value, which the next
    // call overwrites.
    std::string text = std::string(kind) + " " + std::string(n.sptr != nullptr ? n.sptr : "", n.length);
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

// A number argument rounded to 16 bits: negative gives 0, too large the largest.
uint16_t roundarg(double n)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0 and does
    // not reach the integer cast.
    if (!(n > 0.0))
        return 0;
    // Halves round up: 2.5 gives 3 and 0.4 gives 0. The limit is tested before the cast; 65534.7
    // passes the test and rounds to 65535, which still fits.
    return n >= 65535.0 ? 65535 : uint16_t(std::floor(n + 0.5));
}

// The object's text: a field's or a button's text property.
Exec_stat textof(KXObject *object, KXExecPoint &ep)
{
    return object->getprop(0, P_TEXT, ep, KXString("", 0), false);
}

// A button's chosen menu item for selectedLine, selectedText or selectedChunk.
void buttonselection(const KXSelectedTextFunction *function, KXButton *button, KXExecPoint &ep)
{
    // The form is private to the function, so its dynamic type decides. A selectedLoc would fall
    // into the chunk branch, so the caller has to deal with that form first.
    if (dynamic_cast<const KXSelectedLine *>(function) != nullptr)
        button->selectedline(ep);
    else if (dynamic_cast<const KXSelectedText *>(function) != nullptr)
        button->selectedtext(ep);
    else
        button->selectedchunk(ep);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Find and selection

Exec_stat KXFoundTextFunction::eval(KXExecPoint &ep)
{
    KXField *field = KXfoundfield;
    if (field == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    switch (form) {
    case RANGE_CHUNK:
        field->foundchunk(ep);
        break;
    case RANGE_LINE:
        field->foundline(ep);
        break;
    case RANGE_TEXT:
        field->foundtext(ep);
        break;
    case RANGE_LOC:
        // A position in the window comes from the line layout of the open field.
        field->foundloc(ep);
        break;
    }
    return ES_NORMAL;
}

Exec_stat KXFoundField::eval(KXExecPoint &ep)
{
    numbered(KXfoundfield, "field", ep);
    return ES_NORMAL;
}

KXSelectedTextFunction::~KXSelectedTextFunction()
{
    delete object;
}

Parse_stat KXSelectedTextFunction::parse(KXScriptPoint &sp, bool the)
{
    // Passes false where KXOwner and KXTextHeightSum pass true: here object may stay null, and
    // eval then turns to the active field, while those two need an object.
    return parsetarget(sp, the, false, object);
}

Exec_stat KXSelectedTextFunction::eval(KXExecPoint &ep)
{
    KXObject *target = nullptr;
    if (object != nullptr) {
        uint32_t parid = 0;
        // This type test is what makes the static casts to KXButton and KXField below valid.
        if (object->getobj(ep, target, parid, true) != ES_NORMAL || target == nullptr ||
            (target->gettype() != CT_BUTTON && target->gettype() != CT_FIELD))
            return KXE_execerror(EE_SELECTED_BADSOURCE, line, column);
        if (target->gettype() == CT_BUTTON) {
            // selectedLoc of a button is empty. This has to come before buttonselection, which has
            // no case for a position.
            if (form == RANGE_LOC) {
                ep.clear();
                return ES_NORMAL;
            }
            buttonselection(this, static_cast<KXButton *>(target), ep);
            return ES_NORMAL;
        }
    } else {
        target = KXactivefield;
    }
    if (target == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    // Buttons have returned by now and other types were refused, so the target is either the named
    // field or the active one.
    KXField *field = static_cast<KXField *>(target);
    switch (form) {
    case RANGE_CHUNK:
        field->selectedchunk(ep);
        break;
    case RANGE_LINE:
        field->selectedline(ep);
        break;
    case RANGE_TEXT:
        field->selectedtext(ep);
        break;
    case RANGE_LOC:
        // A position in the window comes from the line layout of the open field.
        field->selectedloc(ep);
        break;
    }
    return ES_NORMAL;
}

Exec_stat KXSelectedField::eval(KXExecPoint &ep)
{
    numbered(KXactivefield, "field", ep);
    return ES_NORMAL;
}

Exec_stat KXSelectedImage::eval(KXExecPoint &ep)
{
    numbered(KXactiveimage, "image", ep);
    return ES_NORMAL;
}

Exec_stat KXSelectedObject::eval(KXExecPoint &ep)
{
    if (KXselected != nullptr)
        KXselected->getids(ep);
    else
        ep.clear();
    return ES_NORMAL;
}

KXSelectedButton::~KXSelectedButton()
{
    delete family;
    delete object;
}

Parse_stat KXSelectedButton::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (sp.skip_token(SP_FACTOR, TT_OF, PT_OF) != PS_NORMAL)
        return KXE_parseerror(PE_FACTOR_NOOF, sp);
    Symbol_type type;
    const LT *te = nullptr;
    // One optional word before "family" picks the scope. A background word sets the flag, a card
    // word is consumed without effect because card is the default, and another token is pushed
    // back for the family test below.
    if (sp.next(type) == PS_NORMAL) {
        // te is null until a lookup succeeds, so the status has to be tested before te is read.
        if (sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_CHUNK && te->which == CT_BACKGROUND)
            background = true;
        else if (!(sp.lookup(SP_FACTOR, te) == PS_NORMAL && (te->type == TT_CHUNK || te->type == TT_CLASS) &&
                   te->which == CT_CARD))
            sp.backup();
    }
    if (sp.skip_token(SP_FACTOR, TT_PROPERTY, P_FAMILY) != PS_NORMAL)
        return KXE_parseerror(PE_SELECTEDBUTTON_NOFAMILY, sp);
    if (sp.parseexp(true, false, &family) != PS_NORMAL)
        return KXE_parseerror(PE_FACTOR_BADPARAM, sp);
    // A missing "of" is no error here: object stays null and eval uses the current card of the
    // default stack.
    if (sp.skip_token(SP_FACTOR, TT_OF, PT_OF) == PS_NORMAL) {
        object = new KXChunk(0);
        if (object->parse(sp, false) != PS_NORMAL) {
            // The pointer is reset after the delete because the destructor deletes object too.
            delete object;
            object = nullptr;
            return KXE_parseerror(PE_SELECTEDBUTTON_NOOBJECT, sp);
        }
    }
    return PS_NORMAL;
}

// Settles the family number first, then the card, then tries the buttons of one scope in number
// order and answers with the first match. The result is empty when no button matches or there is
// no card.
Exec_stat KXSelectedButton::eval(KXExecPoint &ep)
{
    if (family->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_SELECTEDBUTTON_BADFAMILY, line, column);
    double n = 0.0;
    if (ep.getreal8(n, line, column, EE_SELECTEDBUTTON_BADFAMILY) != ES_NORMAL)
        return ES_ERROR;
    // A family of 1.5 looks for 2, and -1 looks for 0.
    uint16_t wanted = roundarg(n);

    KXCard *card = nullptr;
    if (object != nullptr) {
        KXObject *target = nullptr;
        uint32_t parid = 0;
        if (object->getobj(ep, target, parid, true) != ES_NORMAL || target == nullptr ||
            (target->gettype() != CT_STACK && target->gettype() != CT_CARD))
            return KXE_execerror(EE_SELECTEDBUTTON_BADPARENT, line, column);
        // A stack stands for its current card. The test above leaves no type but stack or card, so
        // the second cast is valid.
        card = target->gettype() == CT_STACK ? static_cast<KXStack *>(target)->getcurcard()
                                             : static_cast<KXCard *>(target);
    } else if (KXdefaultstackptr != nullptr) {
        card = KXdefaultstackptr->getcurcard();
    }
    if (card != nullptr) {
        Chunk_term scope = background ? CT_BACKGROUND : CT_CARD;
        // No count is taken beforehand: getchild is asked for button 1, 2, 3 and so on, and the
        // loop ends at a match or at the first number that gives null.
        for (uint32_t i = 1;; i++) {
            std::string number = std::to_string(i);
            KXControl *c = card->getchild(CT_EXPRESSION, KXString(number.c_str(), uint32_t(number.size())),
                                          CT_BUTTON, scope);
            if (c == nullptr)
                break;
            KXButton *button = static_cast<KXButton *>(c);
            if (button->family == wanted && button->gethilite(card->getid()) != 0) {
                // The number counts the buttons of the scope, not those of the family: if
                // background buttons 1 and 2 do not match and 3 does, the answer is "bkgnd button
                // 3".
                std::string text = (background ? "bkgnd button " : "card button ") + number;
                return ep.copysvalue(text.data(), uint32_t(text.size()));
            }
        }
    }
    ep.clear();
    return ES_NORMAL;
}

Exec_stat KXFocusedObject::eval(KXExecPoint &ep)
{
    // A null card covers both cases, no focused stack and a focused stack without a current card.
    KXCard *card = KXfocusedstackptr != nullptr ? KXfocusedstackptr->getcurcard() : nullptr;
    if (card == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    KXControl *focused = card->getkfocused();
    // With no control focused the card itself answers. The cast gives both branches of the
    // conditional a common pointer type.
    KXF_objectprop(focused != nullptr ? static_cast<KXObject *>(focused) : card, P_LONG_ID, ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The message's objects

Parse_stat KXTarget::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (the)
        return PS_NORMAL;
    Symbol_type type;
    Parse_stat stat = sp.next(type);
    // An opening parenthesis must be followed at once by the closing one. "target()" then counts
    // like "the target", since bare stays false.
    if (stat == PS_NORMAL && type == ST_LP) {
        if (sp.next(type) != PS_NORMAL || type != ST_RP)
            return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
        return PS_NORMAL;
    }
    // The token read ahead belongs to whatever follows the bare word, so it goes back. If reading
    // failed, there is no token to return.
    if (stat == PS_NORMAL)
        sp.backup();
    bare = true;
    return PS_NORMAL;
}

Exec_stat KXTarget::eval(KXExecPoint &ep)
{
    KXObject *target = KXtargetptr;
    if (target == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    // With a field as target, the bare word gives the field's text, while "the target" and
    // "target()" give its name. A button gives its name in each form, unlike in KXMe.
    if (bare && target->gettype() == CT_FIELD)
        return textof(target, ep);
    return target->getprop(0, P_NAME, ep, KXString("", 0), false);
}

Parse_stat KXMe::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (the)
        return KXE_parseerror(PE_ME_THE, sp);
    return PS_NORMAL;
}

Exec_stat KXMe::eval(KXExecPoint &ep)
{
    // The object comes from the exec point, not from a global as the target does, so it is picked
    // up before ep is reused for the answer.
    KXObject *me = ep.getobject();
    if (me == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    if (me->gettype() == CT_FIELD || me->gettype() == CT_BUTTON)
        return textof(me, ep);
    return me->getprop(0, P_NAME, ep, KXString("", 0), false);
}

KXOwner::~KXOwner()
{
    delete object;
}

Parse_stat KXOwner::parse(KXScriptPoint &sp, bool the)
{
    return parsetarget(sp, the, true, object);
}

Exec_stat KXOwner::eval(KXExecPoint &ep)
{
    KXObject *target = nullptr;
    uint32_t parid = 0;
    // Two failures are kept apart: a failed lookup passes the error status on without raising
    // another error here, while a lookup that succeeds but finds nothing raises one.
    if (object->getobj(ep, target, parid, true) != ES_NORMAL)
        return ES_ERROR;
    if (target == nullptr)
        return KXE_execerror(EE_CHUNK_NOTARGET, line, column);
    // parid was filled in by getobj together with the target, so the two go on to getprop as a
    // pair.
    return target->getprop(parid, P_OWNER, ep, KXString("", 0), false);
}

Exec_stat KXMenuObject::eval(KXExecPoint &ep)
{
    KXF_objectprop(KXmenuobjectptr, P_NAME, ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Stacks

KXTopStack::~KXTopStack()
{
    delete which;
}

Parse_stat KXTopStack::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get0or1param(sp, &which, the) != PS_NORMAL)
        return KXE_parseerror(PE_TOPSTACK_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXTopStack::eval(KXExecPoint &ep)
{
    // The front stack is the default and is replaced when an argument was given, even if no stack
    // has that number.
    KXStack *stack = KXtopstackptr;
    if (which != nullptr) {
        if (which->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_TOPSTACK_BADSOURCE, line, column);
        double n = 0.0;
        if (ep.getreal8(n, line, column, EE_TOPSTACK_BADSOURCE) != ES_NORMAL)
            return ES_ERROR;
        // An argument of 1.5 asks for stack 2, and a negative one for stack 0.
        stack = KXstacks != nullptr ? KXstacks->getstack(roundarg(n)) : nullptr;
    }
    KXF_objectprop(stack, P_LONG_NAME, ep);
    return ES_NORMAL;
}

Exec_stat KXMainStacks::eval(KXExecPoint &ep)
{
    if (KXdispatcher != nullptr)
        KXdispatcher->getmainstacknames(ep);
    else
        ep.clear();
    return ES_NORMAL;
}

Exec_stat KXOpenStacks::eval(KXExecPoint &ep)
{
    if (KXstacks == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    // The same call as in KXStacks but for the property asked for. Its status is returned as it
    // is, so a failure there reaches the script.
    return KXstacks->stackprops(ep, P_SHORT_NAME);
}

Exec_stat KXStacks::eval(KXExecPoint &ep)
{
    if (KXstacks == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    return KXstacks->stackprops(ep, P_FILENAME);
}

Exec_stat KXMenus::eval(KXExecPoint &ep)
{
    // ep is cleared explicitly, since otherwise a value left in it from earlier would become the
    // result.
    ep.clear();
    return ES_NORMAL;
}

Exec_stat KXMovingControls::eval(KXExecPoint &ep)
{
    if (KXeventloop != nullptr)
        KXeventloop->listmoves(ep);
    else
        ep.clear();
    return ES_NORMAL;
}

KXTextHeightSum::~KXTextHeightSum()
{
    delete object;
}

Parse_stat KXTextHeightSum::parse(KXScriptPoint &sp, bool the)
{
    return parsetarget(sp, the, true, object);
}

Exec_stat KXTextHeightSum::eval(KXExecPoint &ep)
{
    KXObject *target = nullptr;
    uint32_t parid = 0;
    // Unlike in KXOwner, a failed lookup and a missing object raise the same error.
    if (object->getobj(ep, target, parid, true) != ES_NORMAL || target == nullptr)
        return KXE_execerror(EE_TEXTHEIGHTSUM_NOOBJECT, line, column);
    return target->getprop(parid, P_FORMATTEDHEIGHT, ep, KXString("", 0), false);
}
