// KXMovingList: one move of the move command, a node of the screen device's ring of moves. The
// object's centre travels along the path, segment by segment, at one speed for the whole move.
#pragma once

#include <cstdint>

#include "dllist.h"
#include "geometry.h"

class KXMovingList : public KXDLlist
{
  public:
    KXObject *object = nullptr; // the object being moved (not owned)
    KXPoint *pts = nullptr;     // the path (new[], owned)
    uint16_t lastpt = 0;        // number of points - 1
    uint16_t curpt = 0;         // index of the point where the current segment starts
    int16_t donex = 0;          // left and top of the object at the end of the current segment
    int16_t doney = 0;
    double dx = 0.0; // extent of the current segment
    double dy = 0.0;
    double starttime = 0.0; // when the current segment started
    double duration = 0.0;  // seconds allotted to the current segment
    double speed = 0.0;     // pixels per second
    bool waiting = false;   // the caller waits: no "moveStopped"

    KXMovingList() = default;
    KXMovingList(const KXMovingList &) = delete;
    KXMovingList &operator=(const KXMovingList &) = delete;
    ~KXMovingList() override { delete[] pts; }

    KXMovingList *next() const { return static_cast<KXMovingList *>(KXDLlist::next()); }
    KXMovingList *prev() const { return static_cast<KXMovingList *>(KXDLlist::prev()); }
};
