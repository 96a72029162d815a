// KXPendingMessage: one entry of the event loop's pending-message queue, and the process-wide
// settings of the queue and the main loop. The queue itself is held by the event loop
// (eventloop.h), whose bodies are engine/runtime's (messagequeue.cpp).
#pragma once

#include "processes.h"

#include <cstdint>

class KXObject;
class KXParameter;

struct KXPendingMessage {
    KXObject *object;    // whose timer operation fires the entry
    const char *message; // the name; for timers a constant compared by pointer
    double time;         // absolute due time in seconds (the clock of KXS_time)
    KXParameter *params; // owned parameter list; none for timers
    uint32_t id;         // 0 for a timer, else the message id
    char *ownedmessage;  // new[] name the entry frees; null for timers
    uint32_t arm;        // counts the times the entry was (re-)armed: its current key has this
    bool live;           // false once fired or cancelled, until the queue is closed up
};

// A key of the queue's due-time heaps: the entry in that slot is due at time, if the entry is
// still live and armed as often as when the key was made.
struct KXPendingKey {
    double time;
    uint32_t slot;
    uint32_t arm;
};

// Process-wide settings of the queue and the main loop.
extern bool KXquit;          // quitting was requested
extern int KXretcode;        // the exit code
extern uint16_t KXsyncrate;  // milliseconds between animation steps (9)
extern uint16_t KXmovespeed; // pixels per second of moves without a time (200)
extern uint16_t KXwaitdepth; // nesting depth of the screen device's event wait
