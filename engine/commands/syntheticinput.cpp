// click, drag and type: parse and execution.

#include "syntheticinput.h"

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "globalprops.h"
#include "numconv.h"
#include "osservices.h"
#include "pendingmessages.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "uidc.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// Image state bit: a polygon is being drawn into the image.
const uint32_t CS_IMAGE_POLYGON = 0x20000;
// Graphic state bit: the graphic is being drawn as a polygon.
const uint32_t CS_GRAPHIC_POLYGON = 0x2000;

// Reads the optional "button <n>" clause; code is the parse error of a bad expression.
Parse_stat parsebutton(KXScriptPoint &sp, KXExpression *&button, uint16_t code)
{
    if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_BUTTON) != PS_NORMAL)
        return PS_NORMAL;
    if (sp.parseexp(false, true, &button) != PS_NORMAL)
        return KXE_parseerror(code, sp);
    return PS_NORMAL;
}

// Reads the optional "with <keys>" clause into the modifier bits.
Parse_stat parsemods(KXStatement &statement, KXScriptPoint &sp, uint16_t &mods)
{
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) != PS_NORMAL)
        return PS_NORMAL;
    return statement.getmods(sp, mods);
}

// Evaluates the button expression into which: the number rounded, 0 for a negative number.
Exec_stat evalbutton(KXExpression *button, KXExecPoint &ep, uint16_t &which, uint16_t line, uint16_t column,
                     uint16_t code)
{
    if (button == nullptr)
        return ES_NORMAL;
    if (button->eval(ep) != ES_NORMAL)
        return KXE_execerror(code, line, column);
    double n = 0.0;
    if (ep.getreal8(n, line, column, code) != ES_NORMAL)
        return ES_ERROR;
    if (!(n > 0.0))
        which = 0;
    else
        which = n >= 65535.0 ? 65535 : uint16_t(std::floor(n + 0.5));
    return ES_NORMAL;
}

// Evaluates a location into a point: evalcode when it fails, napcode (with the text) when it is
// not two integers.
Exec_stat evalpoint(KXExpression *location, KXExecPoint &ep, int16_t &x, int16_t &y, uint16_t line,
                    uint16_t column, uint16_t evalcode, uint16_t napcode)
{
    if (location->eval(ep) != ES_NORMAL)
        return KXE_execerror(evalcode, line, column);
    if (ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL || !KXU_stoi2x2(ep.getsvalue(), x, y))
        return KXE_execerror(napcode, line, column, ep);
    return ES_NORMAL;
}

// The bit of a button in the button state (bit n-1 for button n); none for button 0 or a button
// past the state's 16 bits.
uint16_t buttonbit(uint16_t which)
{
    return which >= 1 && which <= 16 ? uint16_t(1u << (which - 1)) : 0;
}

// Whether the stack is still one the engine knows: handlers run by the simulated events may have
// deleted it.
bool stackexists(KXStack *stack)
{
    if (stack == nullptr || KXdispatcher == nullptr)
        return false;
    KXStack *main = KXdispatcher->getstacks();
    if (main != nullptr) {
        KXStack *m = main;
        do {
            if (m == stack)
                return true;
            KXStack *subs = m->getsubstacks();
            if (subs != nullptr) {
                KXStack *s = subs;
                do {
                    if (s == stack)
                        return true;
                    s = static_cast<KXStack *>(s->KXDLlist::next());
                } while (s != subs);
            }
            m = static_cast<KXStack *>(m->KXDLlist::next());
        } while (m != main);
    }
    return false;
}

// The event loop's wait; true when it was interrupted.
bool inputwait(double seconds, bool anyevent)
{
    return KXeventloop->wait(seconds, false, anyevent);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// click

KXClickCmd::~KXClickCmd()
{
    delete button;
    delete location;
}

Parse_stat KXClickCmd::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (parsebutton(sp, button, PE_CLICK_BADBUTTONEXP) != PS_NORMAL)
        return PS_ERROR;
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) != PS_NORMAL)
        return KXE_parseerror(PE_CLICK_NOAT, sp);
    if (sp.parseexp(false, true, &location) != PS_NORMAL)
        return KXE_parseerror(PE_CLICK_BADLOCATIONEXP, sp);
    return parsemods(*this, sp, mods);
}

Exec_stat KXClickCmd::exec(KXExecPoint &ep)
{
    if (evalbutton(button, ep, which, line, column, EE_CLICK_BADBUTTON) != ES_NORMAL)
        return ES_ERROR;
    int16_t x = 0;
    int16_t y = 0;
    if (evalpoint(location, ep, x, y, line, column, EE_CLICK_BADLOCATION, EE_CLICK_NAP) != ES_NORMAL)
        return ES_ERROR;
    // A click goes into the default stack's window: a stack without one cannot be clicked.
    KXStack *stack = KXdefaultstackptr;
    if (stack == nullptr || stack->getopened() == 0 || stack->getwindow() == nullptr ||
        KXdispatcher == nullptr)
        return KXE_execerror(EE_CLICK_STACKNOTOPEN, line, column, ep);
    KXWindowptr window = stack->getwindow();

    uint16_t oldmods = KXmodifierstate;
    uint16_t oldbuttons = KXbuttonstate;
    int16_t oldx = KXmousex;
    int16_t oldy = KXmousey;
    KXStack *oldstack = KXmousestackptr;
    uint16_t bit = buttonbit(which);

    KXmousex = x;
    KXmousey = y;
    KXmodifierstate = mods;
    KXbuttonstate |= bit;
    KXmousestackptr = stack;
    KXdispatcher->wmfocus(window, x, y);

    KXmodifierstate = mods;
    KXbuttonstate |= bit;
    // A script's press is a single press, however soon it follows the last one.
    KXdispatcher->wmdown(window, which);

    if (KXmousestackptr != nullptr)
        KXscreen->sync(KXmousestackptr->getw());
    bool aborted = inputwait(0.2, false);

    KXclicklocx = x;
    KXclicklocy = y;
    KXmodifierstate = mods;
    KXbuttonstate &= uint16_t(~bit);
    KXdispatcher->wmup(window, which);

    KXmodifierstate = oldmods;
    KXbuttonstate = oldbuttons;

    // A polygon being drawn ends with a double click.
    KXStack *target = KXdefaultstackptr;
    KXCard *card = target != nullptr ? target->getcurcard() : nullptr;
    KXControl *control = card != nullptr ? card->getmfocused() : nullptr;
    if (control != nullptr && ((control->gettype() == CT_GRAPHIC && control->getstate(CS_GRAPHIC_POLYGON)) ||
                               (control->gettype() == CT_IMAGE && control->getstate(CS_IMAGE_POLYGON) &&
                                target->gettool(control) == T_POLYGON)))
        control->doubleup(1);

    // The pointer goes back where it was, unless the stack it was over has closed meanwhile.
    bool oldexists = stackexists(oldstack);
    if (oldstack == nullptr || (oldexists && oldstack->getmode() != WM_CLOSED)) {
        KXmousestackptr = oldstack;
        KXmousex = oldx;
        KXmousey = oldy;
        if (oldstack != nullptr && oldstack->getw() != nullptr)
            KXdispatcher->wmfocus(oldstack->getw(), oldx, oldy);
    }
    if (aborted)
        return KXE_execerror(EE_CLICK_ABORT, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// drag

KXDrag::~KXDrag()
{
    delete button;
    delete startloc;
    delete endloc;
}

Parse_stat KXDrag::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (parsebutton(sp, button, PE_DRAG_BADBUTTONEXP) != PS_NORMAL)
        return PS_ERROR;
    if (sp.skip_token(SP_FACTOR, TT_FROM, PT_FROM) != PS_NORMAL)
        return KXE_parseerror(PE_DRAG_NOFROM, sp);
    if (sp.parseexp(false, true, &startloc) != PS_NORMAL)
        return KXE_parseerror(PE_DRAG_BADSTARTLOCEXP, sp);
    if (sp.skip_token(SP_FACTOR, TT_TO, PT_TO) != PS_NORMAL)
        return KXE_parseerror(PE_DRAG_NOTO, sp);
    if (sp.parseexp(false, true, &endloc) != PS_NORMAL)
        return KXE_parseerror(PE_DRAG_BADENDLOCEXP, sp);
    return parsemods(*this, sp, mods);
}

Exec_stat KXDrag::exec(KXExecPoint &ep)
{
    if (evalbutton(button, ep, which, line, column, EE_DRAG_BADBUTTON) != ES_NORMAL)
        return ES_ERROR;
    int16_t sx = 0;
    int16_t sy = 0;
    int16_t ex = 0;
    int16_t ey = 0;
    if (evalpoint(startloc, ep, sx, sy, line, column, EE_DRAG_BADSTARTLOC, EE_DRAG_STARTNAP) != ES_NORMAL)
        return ES_ERROR;
    if (evalpoint(endloc, ep, ex, ey, line, column, EE_DRAG_BADENDLOC, EE_DRAG_ENDNAP) != ES_NORMAL)
        return ES_ERROR;

    uint16_t oldmods = KXmodifierstate;
    uint16_t oldbuttons = KXbuttonstate;
    int16_t oldx = KXmousex;
    int16_t oldy = KXmousey;
    KXmodifierstate = mods;
    KXbuttonstate = buttonbit(which);
    KXmousex = sx;
    KXmousey = sy;
    KXdragging = true;
    KXscreen->lockmods = 1;

    // The default stack is asked again at each step: a handler may have deleted it.
    auto moveto = [](int16_t x, int16_t y) {
        KXmousex = x;
        KXmousey = y;
        if (KXdefaultstackptr != nullptr)
            KXdefaultstackptr->mfocus(x, y);
    };
    moveto(sx, sy);
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->mdown(which);

    bool aborted = false;
    if (KXdragspeed == 0) {
        moveto(ex, ey);
    } else {
        if (KXdefaultstackptr != nullptr)
            KXscreen->sync(KXdefaultstackptr->getw());
        int32_t dx = std::abs(int32_t(ex) - sx);
        int32_t dy = std::abs(int32_t(ey) - sy);
        int32_t signx = ex > sx ? 1 : (ex < sx ? -1 : 0);
        int32_t signy = ey > sy ? 1 : (ey < sy ? -1 : 0);
        double duration = std::sqrt(double(dx) * dx + double(dy) * dy) / KXdragspeed;
        double starttime = KXS_time();
        double endtime = starttime + duration;
        double t = starttime;
        int16_t cx = sx;
        int16_t cy = sy;
        while (cx != ex || cy != ey) {
            double part = duration > 0.0 ? (t - starttime) / duration : 1.0;
            int16_t nx = int16_t(sx + int32_t(std::trunc(dx * part * signx)));
            int16_t ny = int16_t(sy + int32_t(std::trunc(dy * part * signy)));
            if (inputwait(KXsyncrate / 1000.0, true)) {
                aborted = true;
                break;
            }
            double now = KXS_time();
            if (now >= endtime) {
                nx = ex;
                ny = ey;
                t = endtime;
            } else {
                t = now;
            }
            if (nx != cx || ny != cy) {
                moveto(nx, ny);
                cx = nx;
                cy = ny;
            }
        }
    }
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->mup(which);

    KXmodifierstate = oldmods;
    KXbuttonstate = oldbuttons;
    KXmousex = oldx;
    KXmousey = oldy;
    KXscreen->lockmods = 0;
    if (aborted)
        return KXE_execerror(EE_DRAG_ABORT, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// type

KXType::~KXType()
{
    delete text;
}

Parse_stat KXType::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &text) != PS_NORMAL)
        return KXE_parseerror(PE_TYPE_BADEXP, sp);
    return parsemods(*this, sp, mods);
}

Exec_stat KXType::exec(KXExecPoint &ep)
{
    if (text->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL)
        return KXE_execerror(EE_TYPE_BADSTRINGEXP, line, column);
    // The handlers the keys reach may change the value: type from a copy.
    const KXString &value = ep.getsvalue();
    std::string keys(value.sptr != nullptr ? value.sptr : "", value.length);
    // The count of characters is kept in 16 bits.
    keys.resize(keys.size() & 0xFFFF);

    uint16_t oldmods = KXmodifierstate;
    KXmodifierstate = mods;
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->kfocus();

    bool aborted = false;
    double next = KXS_time();
    for (char c : keys) {
        unsigned char code = (unsigned char)c;
        char keytext[2] = {0, 0};
        uint32_t key;
        if (code < 32) {
            // Control characters are the keyboard's function keys; a line feed is Return.
            key = code == '\n' ? 0xFF0D : 0xFF00 + code;
        } else {
            keytext[0] = c;
            key = code;
        }
        if (KXdefaultstackptr != nullptr)
            KXdefaultstackptr->kdown(keytext, key);
        if (KXdefaultstackptr != nullptr)
            KXdefaultstackptr->kup(keytext, key);
        next += KXtyperate / 1000.0;
        if (inputwait(next - KXS_time(), false)) {
            aborted = true;
            break;
        }
    }
    KXmodifierstate = oldmods;
    if (aborted)
        return KXE_execerror(EE_TYPE_ABORT, line, column);
    return ES_NORMAL;
}
