// Moving objects: the event loop's ring of moves, started by the move command, advanced by
// every pass of the pending-message queue, stopped by the stop command or the object's end.
#include "moving.h"

#include "eventloop.h"
#include "execpoint.h"
#include "messagenames.h"
#include "object.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "stack.h"
#include "uidc.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

double seglength(const KXPoint &a, const KXPoint &b)
{
    double x = double(b.x) - double(a.x);
    double y = double(b.y) - double(a.y);
    return std::sqrt(x * x + y * y);
}

// Seconds a segment takes at the speed; a move without speed (a path of coinciding points, or a
// move speed of 0) takes no time at all.
double segduration(double length, double speed)
{
    return speed > 0.0 ? length / speed : 0.0;
}

int16_t clamp16(double v)
{
    if (!(v > -32768.0))
        return -32768;
    if (v > 32767.0)
        return 32767;
    return int16_t(v);
}

// Puts the object's top-left at (x, y) when that moves it, redrawing the old and new place.
bool placeobject(KXObject *object, int16_t x, int16_t y)
{
    KXRectangle old = object->getrect();
    if (old.x == x && old.y == y)
        return false;
    KXRectangle moved = old;
    moved.x = x;
    moved.y = y;
    object->setrect(moved);
    object->redrawme(KXU_union_rect(old, moved), true);
    return true;
}

// The segment from pts[curpt] to pts[curpt + 1] becomes the move's current one.
void setsegment(KXMovingList *m)
{
    const KXPoint &a = m->pts[m->curpt];
    const KXPoint &b = m->pts[m->curpt + 1];
    m->dx = double(b.x) - double(a.x);
    m->dy = double(b.y) - double(a.y);
    m->duration = segduration(seglength(a, b), m->speed);
    const KXRectangle &r = m->object->getrect();
    m->donex = int16_t(b.x - r.width / 2);
    m->doney = int16_t(b.y - r.height / 2);
}

bool inring(KXMovingList *ring, KXMovingList *node)
{
    for (KXMovingList *m : KXRing(ring)) {
        if (m == node)
            return true;
    }
    return false;
}

} // namespace

void KXEventLoop::addmove(KXObject *object, KXPoint *points, uint16_t count, double &duration, bool waiting)
{
    if (object == nullptr || points == nullptr || count < 2) {
        // A path needs two points; anything less moves nothing.
        delete[] points;
        duration = 0.0;
        return;
    }
    stopmove(object, false);
    KXMovingList *m = new (std::nothrow) KXMovingList;
    if (m == nullptr) {
        delete[] points;
        duration = 0.0;
        return;
    }
    m->object = object;
    m->pts = points;
    m->lastpt = uint16_t(count - 1);
    m->curpt = 0;
    m->waiting = waiting;
    double total = 0.0;
    for (uint16_t i = 0; i + 1 < count; i++)
        total += seglength(points[i], points[i + 1]);
    if (duration != 0.0) {
        m->speed = total / duration;
    } else {
        m->speed = KXmovespeed;
        duration = KXmovespeed != 0 ? total / KXmovespeed : 0.0;
    }
    setsegment(m);
    m->appendto(moving);
    const KXRectangle &r = object->getrect();
    placeobject(object, int16_t(points[0].x - r.width / 2), int16_t(points[0].y - r.height / 2));
    m->starttime = KXS_time();
}

void KXEventLoop::handlemoves(double &curtime, double &eventtime)
{
    eventtime = curtime + KXsyncrate / 1000.0;
    if (KXlockmoves) {
        // Frozen moves keep their progress: their start times follow the clock.
        if (moving != nullptr && lastmovetime != 0.0) {
            for (KXMovingList *m : KXRing(moving))
                m->starttime += curtime - lastmovetime;
        }
        lastmovetime = curtime;
        return;
    }
    // Handlers run from here may start and stop moves: take the ring as it stands and skip the
    // moves that left it meanwhile.
    std::vector<KXMovingList *> pass;
    for (KXMovingList *m : KXRing(moving))
        pass.push_back(m);
    bool moved = false;
    for (KXMovingList *m : pass) {
        if (!inring(moving, m))
            continue;
        for (;;) {
            KXObject *object = m->object;
            const KXRectangle old = object->getrect();
            bool over = !(curtime < m->starttime + m->duration) || (old.x == m->donex && old.y == m->doney);
            int16_t nx, ny;
            double overshoot = 0.0;
            if (over) {
                nx = m->donex;
                ny = m->doney;
                overshoot = curtime - (m->starttime + m->duration);
            } else {
                double t = curtime - m->starttime;
                const KXPoint &start = m->pts[m->curpt];
                nx = clamp16(double(start.x - old.width / 2) + std::trunc(t * m->dx / m->duration));
                ny = clamp16(double(start.y - old.height / 2) + std::trunc(t * m->dy / m->duration));
            }
            if (placeobject(object, nx, ny))
                moved = true;
            if (!over)
                break;
            if (m->curpt + 1 < m->lastpt) {
                // Skip the segments the overshoot covers; run the one reached over its time left.
                do {
                    m->curpt++;
                    setsegment(m);
                    overshoot -= m->duration;
                } while (overshoot > 0.0 && m->curpt + 1 < m->lastpt);
                m->duration = -overshoot;
                m->starttime = curtime;
                continue;
            }
            // The last segment is over.
            m->remove(moving);
            bool waiting = m->waiting;
            delete m;
            if (!waiting) {
                if (KXlockmessages) {
                    size_t n = strlen(KXM_move_stopped);
                    char *name = new (std::nothrow) char[n + 1];
                    if (name != nullptr) {
                        memcpy(name, KXM_move_stopped, n + 1);
                        delaymessage(object, name);
                    }
                } else
                    object->message(KXM_move_stopped);
            }
            break;
        }
    }
    lastmovetime = 0.0;
    if (moved && moving != nullptr) {
        KXStack *stack = moving->object->getstack();
        if (stack != nullptr)
            KXscreen->flush(stack->getw());
    }
}

void KXEventLoop::stopmove(KXObject *object, bool finish)
{
    if (moving == nullptr)
        return;
    for (KXMovingList *m : KXRing(moving)) {
        if (m->object == object) {
            m->remove(moving);
            if (finish) {
                const KXRectangle &r = object->getrect();
                const KXPoint &last = m->pts[m->lastpt];
                placeobject(object, int16_t(last.x - r.width / 2), int16_t(last.y - r.height / 2));
            }
            delete m;
            return;
        }
    }
}

void KXEventLoop::listmoves(KXExecPoint &ep)
{
    std::string text;
    bool first = true;
    for (KXMovingList *m : KXRing(moving)) {
        if (!first)
            text += '\n';
        first = false;
        KXExecPoint idep(ep);
        if (m->object->getprop(0, P_LONG_ID, idep, KXString(), false) == ES_NORMAL) {
            idep.tos();
            if (idep.getformat() != VF_ARRAY && idep.getsvalue().sptr != nullptr)
                text.append(idep.getsvalue().sptr, idep.getsvalue().length);
        }
    }
    ep.copysvalue(text.data(), uint32_t(text.size()));
}
