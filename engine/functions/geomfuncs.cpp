// intersect, within, globalLoc and localLoc.

#include "geomfuncs.h"

#include "card.h"
#include "chunk.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "numconv.h"
#include "objptr.h"
#include "scriptpoint.h"
#include "stack.h"

#include <cstdio>

namespace
{

// Reads a new object reference into ref; false (the reference deleted) when it does not parse.
bool parsereference(KXScriptPoint &sp, KXChunk *&ref)
{
    ref = new KXChunk(0);
    if (ref->parse(sp, false) == PS_NORMAL)
        return true;
    delete ref;
    ref = nullptr;
    return false;
}

// Reads one symbol and tells whether it is of the type wanted.
bool nextis(KXScriptPoint &sp, Symbol_type wanted)
{
    Symbol_type type;
    return sp.next(type) == PS_NORMAL && type == wanted;
}

// Evaluates a point "x,y" of two integers; false for a failed evaluation, an array or another
// text (the text is then left in ep for the error's token).
bool evalpoint(KXExpression *exp, KXExecPoint &ep, int16_t &x, int16_t &y, bool &hastext)
{
    hastext = false;
    if (exp == nullptr || exp->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY)
        return false;
    hastext = true;
    return KXU_stoi2x2(ep.getsvalue(), x, y);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// intersect

KXIntersect::~KXIntersect()
{
    delete first;
    delete second;
}

Parse_stat KXIntersect::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    // Only the parenthesised form: intersect(object, object).
    if (the || !nextis(sp, ST_LP))
        return KXE_parseerror(PE_FACTOR_NOLPAREN, sp);
    if (!parsereference(sp, first) || !nextis(sp, ST_SEP) || !parsereference(sp, second))
        return KXE_parseerror(PE_INTERSECT_BADOBJECT, sp);
    if (!nextis(sp, ST_RP))
        return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
    return PS_NORMAL;
}

Exec_stat KXIntersect::eval(KXExecPoint &ep)
{
    KXObject *a = nullptr;
    KXObject *b = nullptr;
    uint32_t parid;
    if (first->getobj(ep, a, parid, true) != ES_NORMAL || a == nullptr ||
        second->getobj(ep, b, parid, true) != ES_NORMAL || b == nullptr)
        return KXE_execerror(EE_INTERSECT_NOOBJECT, line, column);
    KXRectangle r = KXU_intersect_rect(a->getrect(), b->getrect());
    ep.setsvalue(r.width != 0 && r.height != 0 ? KXtruemcstring : KXfalsemcstring);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// within

KXWithin::~KXWithin()
{
    delete object;
    delete point;
}

Parse_stat KXWithin::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (the || !nextis(sp, ST_LP))
        return KXE_parseerror(PE_FACTOR_NOLPAREN, sp);
    if (!parsereference(sp, object))
        return KXE_parseerror(PE_WITHIN_NOOBJECT, sp);
    // The point is a single factor: an expression with operators needs its own parentheses.
    if (!nextis(sp, ST_SEP) || sp.parseexp(true, false, &point) != PS_NORMAL)
        return KXE_parseerror(PE_WITHIN_BADPOINT, sp);
    if (!nextis(sp, ST_RP))
        return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
    return PS_NORMAL;
}

Exec_stat KXWithin::eval(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    uint32_t parid;
    if (object->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
        return KXE_execerror(EE_WITHIN_NOCONTROL, line, column);
    int16_t x, y;
    bool hastext;
    if (!evalpoint(point, ep, x, y, hastext)) {
        if (hastext)
            return KXE_execerror(EE_WITHIN_BADPOINT, line, column, ep);
        return KXE_execerror(EE_WITHIN_BADPOINT, line, column);
    }
    bool inside;
    if (optr->gettype() >= CT_GROUP) {
        // A control: a 1 by 1 rectangle at the point meets the control, which must be shown.
        KXRectangle probe;
        KXU_set_rect(probe, x, y, 1, 1);
        KXRectangle r = KXU_intersect_rect(optr->getrect(), probe);
        inside = (optr->getflag(F_VISIBLE) || KXshowinvisibles) && r.width != 0 && r.height != 0;
    } else {
        inside = KXU_point_in_rect(optr->getrect(), x, y);
    }
    ep.setsvalue(inside ? KXtruemcstring : KXfalsemcstring);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// globalLoc and localLoc

KXLocation::~KXLocation()
{
    delete point;
}

Parse_stat KXLocation::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &point, the) != PS_NORMAL)
        return KXE_parseerror(global ? PE_GLOBALLOC_BADPOINT : PE_LOCALLOC_BADPOINT, sp);
    return PS_NORMAL;
}

Exec_stat KXLocation::eval(KXExecPoint &ep)
{
    const uint16_t error = global ? EE_GLOBALLOC_NAP : EE_LOCALLOC_NAP;
    int16_t x, y;
    bool hastext;
    if (!evalpoint(point, ep, x, y, hastext)) {
        if (hastext)
            return KXE_execerror(error, line, column, ep);
        return KXE_execerror(error, line, column);
    }
    int32_t left = 0, top = 0, scroll = 0;
    if (KXdefaultstackptr != nullptr) {
        const KXRectangle &r = KXdefaultstackptr->getrect();
        left = r.x;
        top = r.y;
        scroll = KXdefaultstackptr->getscroll();
    }
    int32_t rx, ry;
    if (global) {
        rx = x + left;
        ry = y + top - scroll;
    } else {
        rx = x - left;
        ry = y + scroll - top;
    }
    char buffer[32];
    int n = snprintf(buffer, sizeof buffer, "%d,%d", int(rx), int(ry));
    if (ep.copysvalue(buffer, uint32_t(n)) != ES_NORMAL)
        return KXE_execerror(error, line, column);
    return ES_NORMAL;
}
