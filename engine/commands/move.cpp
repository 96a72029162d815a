// move: parse and execution; the animation itself is the screen device's ring of moves.

#include "move.h"

#include "chunk.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "geometry.h"
#include "numconv.h"
#include "object.h"
#include "scriptpoint.h"
#include "uidc.h"

#include <cstdlib>

// parse fills these owned pointers one by one and they start out null, so a statement whose parse
// stopped halfway is deleted the same way as a complete one.
KXMove::~KXMove()
{
    delete object;
    delete startloc;
    delete endloc;
    delete duration;
}

Parse_stat KXMove::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // Stored in the member before it is parsed, so an error return leaves the chunk to the
    // destructor.
    object = new KXChunk(0);
    if (object->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_MOVE_BADCHUNK, sp);
    if (sp.skip_token(SP_FACTOR, TT_FROM, PT_FROM) == PS_NORMAL) {
        if (sp.parseexp(false, true, &startloc) != PS_NORMAL)
            return KXE_parseerror(PE_MOVE_BADSTARTEXP, sp);
    }
    // Both words are of token type TT_TO and differ in their value; one of the two must be there.
    if (sp.skip_token(SP_FACTOR, TT_TO, PT_RELATIVE) == PS_NORMAL)
        relative = true;
    else if (sp.skip_token(SP_FACTOR, TT_TO, PT_TO) != PS_NORMAL)
        return KXE_parseerror(PE_MOVE_NOTO, sp);
    if (sp.parseexp(false, true, &endloc) != PS_NORMAL)
        return KXE_parseerror(PE_MOVE_BADENDEXP, sp);
    if (gettime(sp, &duration, units) != PS_NORMAL)
        return PS_ERROR;
    if (sp.skip_token(SP_SUGAR, TT_PREP, PT_WITHOUT) == PS_NORMAL) {
        Symbol_type type;
        const LT *te = nullptr;
        if (sp.next(type) != PS_NORMAL || sp.lookup(SP_MOVE, te) != PS_NORMAL)
            return KXE_parseerror(PE_MOVE_BADWITHOUT, sp);
        if (te->which == MOVE_MESSAGES)
            messages = false;
        else if (te->which == MOVE_WAITING)
            waiting = false;
        else
            return KXE_parseerror(PE_MOVE_BADWITHOUT, sp);
    }
    return PS_NORMAL;
}

// Builds the path as an array of points, hands it to the event loop with the time in seconds, then
// either returns at once or waits for the move to end.
Exec_stat KXMove::exec(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (object->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
        return KXE_execerror(EE_MOVE_BADOBJECT, line, column);
    if (endloc->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_MOVE_BADENDEXP, line, column);

    KXPoint *path = nullptr;
    uint16_t count = 0;
    if (startloc != nullptr) {
        KXPoint end, start;
        // The end must be read out of ep before startloc is evaluated, because that evaluation
        // replaces the text in ep.
        if (!KXU_parsepoint(end, ep.getsvalue()))
            return KXE_execerror(EE_MOVE_ENDNAP, line, column, ep);
        if (startloc->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_MOVE_BADSTARTEXP, line, column);
        if (!KXU_parsepoint(start, ep.getsvalue()))
            return KXE_execerror(EE_MOVE_STARTNAP, line, column, ep);
        path = new KXPoint[2];
        path[0] = start;
        path[1] = end;
        count = 2;
    } else {
        // This array is released with free on each way out, while path is made with new[] and
        // released with delete[].
        KXPoint *points = nullptr;
        uint16_t npoints = 0;
        if (!KXU_parsepoints(points, npoints, ep.getsvalue())) {
            free(points);
            return KXE_execerror(EE_MOVE_ENDNAP, line, column, ep);
        }
        // An empty list of points is no error: the object stays where it is.
        if (npoints == 0) {
            free(points);
            return ES_NORMAL;
        }
        if (npoints == 1) {
            const KXRectangle &r = optr->getrect();
            KXPoint centre;
            // A single point starts the path at the object's centre: x 10 and width 25 give 10 +
            // 12 = 22. With a relative offset of 5 the end is then x 27.
            centre.x = (int16_t)(r.x + (r.width >> 1));
            centre.y = (int16_t)(r.y + (r.height >> 1));
            path = new KXPoint[2];
            path[0] = centre;
            path[1] = points[0];
            if (relative) {
                path[1].x = (int16_t)(centre.x + points[0].x);
                path[1].y = (int16_t)(centre.y + points[0].y);
            }
            count = 2;
        } else {
            path = new KXPoint[npoints];
            for (uint16_t i = 0; i < npoints; i++)
                path[i] = points[i];
            count = npoints;
        }
        free(points);
    }

    double seconds = 0.0;
    // Without a time clause the move gets zero seconds. Otherwise 1500 milliseconds or 90 ticks
    // both become 1.5, and any other unit is taken as seconds already.
    if (duration != nullptr) {
        if (duration->eval(ep) != ES_NORMAL) {
            // Until addmove is called the path belongs to this method, so the error returns must
            // delete it.
            delete[] path;
            return KXE_execerror(EE_MOVE_BADDURATION, line, column);
        }
        if (ep.getreal8(seconds, line, column, EE_MOVE_DURATIONNAN) != ES_NORMAL) {
            delete[] path;
            return ES_ERROR;
        }
        if (units == F_MILLISECS)
            seconds /= 1000.0;
        else if (units == F_TICKS)
            seconds /= 60.0;
    }
    KXeventloop->addmove(optr, path, count, seconds, waiting);
    if (!waiting)
        return ES_NORMAL;
    // A true return from wait means the script was interrupted, which ends the statement with an
    // error before stopmove is reached.
    if (KXeventloop->wait(seconds, messages, false))
        return KXE_execerror(EE_MOVE_ABORT, line, column);
    KXeventloop->stopmove(optr, true);
    return ES_NORMAL;
}
