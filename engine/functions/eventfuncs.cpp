// The pointer, keyboard and event functions.

#include "eventfuncs.h"

#include "card.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "pendingmessages.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "uidc.h"
#include "util.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{

// Answers script functions about the last click, the mouse, the keyboard, drag and drop, and
// pending events. State comes from globals kept elsewhere, such as the click location, the stack
// under the mouse and the drop field, or from live queries to the screen device. Objects are
// turned into text by KXF_objectprop and KXF_fieldname, which both read properties through
// proptext and give an empty value when there is no object. Mouse positions pass through pointer,
// which makes them relative to the default stack's window. Only the functions that take an
// argument or can be interrupted report errors of their own.
void setconstant(KXExecPoint &ep, const char *text)
{
    ep.setsvalue(KXString(text, uint32_t(strlen(text))));
}

// A property of the object as text; false when the object does not give it.
bool proptext(KXObject *object, Properties which, std::string &text)
{
    // A separate execution point, bound to the object, receives the property, so the caller's own
    // value is untouched while this can still fail.
    KXExecPoint ep(object);
    if (object->getprop(0, which, ep, KXString("", 0), false) != ES_NORMAL)
        return false;
    if (ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL)
        return false;
    const KXString &s = ep.getsvalue();
    text.assign(s.sptr != nullptr ? s.sptr : "", s.length);
    return true;
}

// The pointer's position in the default stack's card: the device's position less the window's
// origin. A stack without a window is under no pointer: 0, 0.
void pointer(int16_t &x, int16_t &y)
{
    // Zeroed first so that the early return still leaves both outputs set; callers pass
    // uninitialised variables.
    x = 0;
    y = 0;
    KXStack *stack = KXdefaultstackptr;
    if (stack == nullptr || stack->getwindow() == nullptr)
        return;
    int16_t sx = 0;
    int16_t sy = 0;
    KXscreen->querymouse(sx, sy);
    const KXRectangle &r = stack->getrect();
    // With the device position at 500,300 and the window's origin at 100,50 the result is 400,250.
    // Left of or above the window the values are negative.
    x = int16_t(sx - r.x);
    y = int16_t(sy - r.y);
}

} // namespace

// The property is read into a local string first, and ep changes only once the outcome is known. A
// null object and a property that cannot be read look the same to the script: empty.
void KXF_objectprop(KXObject *object, Properties which, KXExecPoint &ep)
{
    std::string text;
    if (object == nullptr || !proptext(object, which, text)) {
        ep.clear();
        return;
    }
    ep.copysvalue(text);
}

void KXF_fieldname(KXObject *field, KXExecPoint &ep)
{
    std::string number;
    if (field == nullptr || !proptext(field, P_NUMBER, number)) {
        ep.clear();
        return;
    }
    KXObject *parent = field->getparent();
    KXStack *stack = field->getstack();
    // The "card field" wording needs both a field whose parent is directly a card and a stack with
    // hcaddress set; otherwise number 3 reads "field 3". The stack is tested for null before it is
    // asked.
    bool cardfield =
        parent != nullptr && parent->gettype() == CT_CARD && stack != nullptr && stack->hcaddress();
    ep.copysvalue((cardfield ? "card field " : "field ") + number);
}

// ---------------------------------------------------------------------------------------------
// The last click

Exec_stat KXClickH::eval(KXExecPoint &ep)
{
    ep.setnvalue(KXclicklocx);
    return ES_NORMAL;
}

Exec_stat KXClickV::eval(KXExecPoint &ep)
{
    ep.setnvalue(KXclicklocy);
    return ES_NORMAL;
}

Exec_stat KXClickLoc::eval(KXExecPoint &ep)
{
    ep.copysvalue(std::to_string(KXclicklocx) + "," + std::to_string(KXclicklocy));
    return ES_NORMAL;
}

// Shared by the click and mouse variants: click selects the last clicked field or the control
// focused by the mouse on the current card, and which selects what the field reports. No field
// gives an empty value.
Exec_stat KXFieldPointFunction::eval(KXExecPoint &ep)
{
    KXControl *field = nullptr;
    if (click) {
        field = KXclickfield;
    } else if (KXmousestackptr != nullptr && KXmousestackptr->getcurcard() != nullptr) {
        KXControl *c = KXmousestackptr->getcurcard()->getmfocused();
        // The type is tested because the cast below is unchecked; a focused button or other
        // control must leave field null.
        if (c != nullptr && c->gettype() == CT_FIELD)
            field = c;
    }
    if (field == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    // The number in which is cast straight to Loc_kind, so the two numberings have to stay in
    // step.
    static_cast<KXField *>(field)->locfunction(ep, KXField::Loc_kind(which), click);
    return ES_NORMAL;
}

Exec_stat KXClickField::eval(KXExecPoint &ep)
{
    KXF_fieldname(KXclickfield, ep);
    return ES_NORMAL;
}

Exec_stat KXClickStack::eval(KXExecPoint &ep)
{
    KXF_objectprop(KXclickstackptr, P_LONG_NAME, ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The mouse

KXMouse::~KXMouse()
{
    delete which;
}

Parse_stat KXMouse::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get0or1param(sp, &which, the) != PS_NORMAL)
        return KXE_parseerror(PE_MOUSE_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXMouse::eval(KXExecPoint &ep)
{
    // Without an argument, button 0 is asked for.
    uint16_t button = 0;
    if (which != nullptr) {
        if (which->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_MOUSE_BADSOURCE, line, column);
        double n = 0.0;
        if (ep.getreal8(n, line, column, EE_MOUSE_BADSOURCE) != ES_NORMAL)
            return ES_ERROR;
        // Clamps before converting, since casting an out-of-range double is undefined: zero,
        // negatives and NaN give 0, 65535 and above give 65535, and the rest round to nearest, so
        // 1.5 gives 2.
        button = !(n > 0.0) ? 0 : (n >= 65535.0 ? 65535 : uint16_t(std::floor(n + 0.5)));
    }
    bool abort = false;
    bool down = KXscreen->getmouse(button, abort);
    // The device reports an interruption through abort, which outranks the button state: the value
    // is emptied and the script stops with an error.
    if (abort) {
        ep.clear();
        return KXE_execerror(EE_BEEP_INTERRUPTED, line, column);
    }
    setconstant(ep, KXU_ktos(down));
    return ES_NORMAL;
}

Exec_stat KXMouseClick::eval(KXExecPoint &ep)
{
    bool abort = false;
    bool click = KXscreen->getmouseclick(0, abort);
    if (abort) {
        ep.clear();
        return KXE_execerror(EE_BEEP_INTERRUPTED, line, column);
    }
    ep.setsvalue(click ? KXtruemcstring : KXfalsemcstring);
    return ES_NORMAL;
}

Exec_stat KXMouseH::eval(KXExecPoint &ep)
{
    int16_t x, y;
    pointer(x, y);
    ep.setnvalue(x);
    return ES_NORMAL;
}

Exec_stat KXMouseV::eval(KXExecPoint &ep)
{
    int16_t x, y;
    pointer(x, y);
    ep.setnvalue(y);
    return ES_NORMAL;
}

Exec_stat KXMouseLoc::eval(KXExecPoint &ep)
{
    int16_t x, y;
    pointer(x, y);
    ep.copysvalue(std::to_string(x) + "," + std::to_string(y));
    return ES_NORMAL;
}

Exec_stat KXMouseColor::eval(KXExecPoint &ep)
{
    int16_t x = 0;
    int16_t y = 0;
    KXColor color;
    color.pixel = 0;
    color.red = color.green = color.blue = 0;
    // Uses device coordinates, not those of pointer, because the pixel is read from the root
    // window rather than from the stack's own.
    KXscreen->querymouse(x, y);
    KXscreen->dropper(KXscreen->getroot(), x, y, &color);
    char text[24];
    // Keeps the high byte of each 16-bit component, so 65535 becomes 255 and 32768 becomes 128.
    snprintf(text, sizeof text, "%d,%d,%d", color.red >> 8, color.green >> 8, color.blue >> 8);
    ep.copysvalue(text);
    return ES_NORMAL;
}

Exec_stat KXMouseControl::eval(KXExecPoint &ep)
{
    std::string layer;
    KXControl *control = KXCard::getmousecontrol();
    // The control is named by its layer, as in "control 3"; no control, or one whose layer cannot
    // be read, gives an empty value.
    if (control == nullptr || !proptext(control, P_LAYER, layer)) {
        ep.clear();
        return ES_NORMAL;
    }
    ep.copysvalue("control " + layer);
    return ES_NORMAL;
}

Exec_stat KXMouseStack::eval(KXExecPoint &ep)
{
    KXF_objectprop(KXmousestackptr, P_SHORT_NAME, ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The keyboard

Exec_stat KXModifierKey::eval(KXExecPoint &ep)
{
    uint16_t mods = KXscreen->querymods();
    // True when any bit of the mask is held, whatever other modifiers are down with it.
    setconstant(ep, KXU_ktos((mods & bit) != 0));
    return ES_NORMAL;
}

Exec_stat KXKeysDown::eval(KXExecPoint &ep)
{
    KXscreen->getkeysdown(ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

Exec_stat KXDragSource::eval(KXExecPoint &ep)
{
    KXF_objectprop(KXdragsource, P_LONG_ID, ep);
    return ES_NORMAL;
}

Exec_stat KXDragDestination::eval(KXExecPoint &ep)
{
    KXF_objectprop(KXdragdest, P_LONG_ID, ep);
    return ES_NORMAL;
}

Exec_stat KXDropChunk::eval(KXExecPoint &ep)
{
    // The insertion point before the character at the drop offset: an empty range.
    KXF_fieldname(KXdropfield, ep);
    // KXF_fieldname has already emptied ep when there is no field or no number, so that value
    // stands as the answer.
    if (KXdropfield == nullptr || ep.getformat() == VF_UNDEFINED)
        return ES_NORMAL;
    const KXString &name = ep.getsvalue();
    // Drop offset 4 in field 2 gives "char 5 to 4 of field 2". The offset is widened before 1 is
    // added so the sum cannot wrap, and the whole text is built before copysvalue replaces the
    // value that name refers to.
    std::string chunk = "char " + std::to_string(int64_t(KXdropchar) + 1) + " to " +
                        std::to_string(KXdropchar) + " of " +
                        std::string(name.sptr != nullptr ? name.sptr : "", name.length);
    ep.copysvalue(chunk);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The event loop

KXFlushEvents::~KXFlushEvents()
{
    delete kind;
}

Parse_stat KXFlushEvents::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    // One argument in which commas join items: "flushEvents(a,b)" is the one text "a,b".
    Symbol_type type;
    // The "of" form is tried only after "the"; otherwise, or when no "of" follows, the
    // parenthesised form is required. Each successful path sets kind, which eval relies on.
    if (the && sp.skip_token(SP_FACTOR, TT_OF, PT_OF) == PS_NORMAL) {
        if (sp.parseexp(true, false, &kind) != PS_NORMAL)
            return KXE_parseerror(PE_FLUSHEVENTS_BADPARAM, sp);
        return PS_NORMAL;
    }
    if (sp.next(type) != PS_NORMAL || type != ST_LP)
        return KXE_parseerror(PE_FLUSHEVENTS_BADPARAM, sp);
    if (sp.parseexp(false, true, &kind) != PS_NORMAL)
        return KXE_parseerror(PE_FLUSHEVENTS_BADPARAM, sp);
    if (sp.next(type) != PS_NORMAL || type != ST_RP)
        return KXE_parseerror(PE_FLUSHEVENTS_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXFlushEvents::eval(KXExecPoint &ep)
{
    // The index is the number handed to flushevents, so the order is fixed: "all" is 0,
    // "mousedown" is 1 and "system" is 9.
    static const char *const kinds[] = {"all",     "mousedown", "mouseup",  "keydown",   "keyup",
                                        "autokey", "disk",      "activate", "highlevel", "system"};
    if (kind->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL)
        return KXE_execerror(EE_FLUSHEVENTS_BADTYPE, line, column);
    const KXString &s = ep.getsvalue();
    std::string name(s.sptr != nullptr ? s.sptr : "", s.length);
    for (uint8_t i = 0; i < sizeof kinds / sizeof kinds[0]; i++) {
        // Equal length is required because strncasecmp over the name's length alone would let
        // "key" match "keydown". Case is ignored. A joined text such as "mousedown,mouseup"
        // matches no entry, so nothing is flushed and no error is raised.
        if (name.size() == strlen(kinds[i]) && strncasecmp(name.c_str(), kinds[i], name.size()) == 0) {
            KXscreen->flushevents(i);
            break;
        }
    }
    ep.clear();
    return ES_NORMAL;
}

Exec_stat KXInterrupt::eval(KXExecPoint &ep)
{
    // Only reads the flag; asking does not reset it.
    ep.setsvalue(KXinterrupt ? KXtruemcstring : KXfalsemcstring);
    return ES_NORMAL;
}

Exec_stat KXWaitDepth::eval(KXExecPoint &ep)
{
    ep.setnvalue(KXwaitdepth);
    return ES_NORMAL;
}
