// KXEventLoop: the engine's event loop, owned by the engine (start-up makes it as KXeventloop,
// shutdown deletes it): the pending-message queue with its timers and message ids, the ring of
// moving objects, user signals and termination requests, and the wait that every main-loop turn,
// modal stack and script wait runs through. Input comes from the screen device: each turn of the
// wait hands the device the time it may sleep (KXUIDC::handle), so a headless device waits on the
// sockets and processes while a windowed one also waits on its window system.
// The class is declared here, where the object model sees it, and built above the kinds of
// objects in engine/runtime (messagequeue.cpp, moving.cpp): the object model reaches the
// loop only through its virtual functions, so it names nothing defined up there.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "pendingmessages.h"

class KXExecPoint;
class KXMovingList;
class KXObject;
class KXParameter;

class KXEventLoop
{
  public:
    KXEventLoop();
    KXEventLoop(const KXEventLoop &) = delete;
    KXEventLoop &operator=(const KXEventLoop &) = delete;
    virtual ~KXEventLoop();

    // ---- pending messages and timers (engine/runtime/messagequeue.cpp) ----
    // Queues the message (a new[] name the entry takes over, with the parameter list) for the
    // absolute due time; the new id goes into the result as "%u".
    virtual void addmessage(KXObject *object, char *message, double time, KXParameter *params);
    // Queues the message (a new[] name taken over) due now, with up to two text parameters (new[]
    // texts taken over, or null).
    virtual void delaymessage(KXObject *object, char *message, char *param1 = nullptr,
                              char *param2 = nullptr);
    // Arms a timer of delay milliseconds; an entry of the same object and name pointer is
    // re-armed in place.
    virtual void addtimer(KXObject *object, const char *message, uint16_t delay);
    // Appends a live entry and its key. False when the queue holds the most entries its 16-bit
    // count allows or memory ran out.
    bool appendentry(const KXPendingMessage &entry);
    // Adds the key of the live entry in slot to its heap.
    void pushkey(uint16_t slot);
    // Makes the heaps again from the live entries: one key each.
    void rebuildkeys();
    // The slot of the entry due next (ties: the one queued first), its heap in which; -1 when
    // none. Without dispatch only timers count. Keys of dead or re-armed entries are dropped.
    int32_t nextdue(bool dispatch, int &heap);
    // Marks the entry in slot dead; with dofree its parameters and owned name are freed, else
    // the caller has taken them. The queue may be closed up, which moves the slots.
    void removemessage(uint16_t slot, bool dofree);
    // Closes up the dead entries, keeping the order of the live ones.
    void compactmessages();
    // Removes every entry of the object with that name pointer, or every one when message is null.
    virtual void cancelmessageobject(KXObject *object, const char *message);
    // Removes the index-th live entry in order of insertion (closing the queue up first); with
    // dofree its parameters and owned name are freed, else the caller has taken them.
    void cancelmessageindex(uint16_t index, bool dofree)
    {
        compactmessages();
        removemessage(index, dofree);
    }
    // Removes the first entry with the id; nothing when there is none.
    virtual void cancelmessageid(uint32_t id);
    // Fires due entries; curtime and eventtime are updated. True when something fired.
    virtual bool handlepending(double &curtime, double &eventtime, bool dispatch);
    // The pendingMessages text.
    virtual void listmessages(KXExecPoint &ep);
    // Turns counted user signals into "signal" messages, then serves termination requests.
    virtual void siguser();
    uint16_t getnmessages() const { return nmessages; }
    // Whether an entry could still run a handler or change what a script sees: any but the
    // caret blink of a field, which only draws and must not keep a run without input going; or
    // an event this process sent itself waits to be delivered.
    virtual bool haswork() const;
    // The live entries in order of insertion, getnmessages() of them (closes the queue up).
    const KXPendingMessage *getmessages()
    {
        compactmessages();
        return messages;
    }

    // ---- moving objects (engine/runtime/moving.cpp) ----
    // Starts a move along the points (new[] array of count >= 2, taken over); a duration of 0
    // becomes the time the move takes at the move speed.
    virtual void addmove(KXObject *object, KXPoint *points, uint16_t count, double &duration, bool waiting);
    virtual void handlemoves(double &curtime, double &eventtime);
    virtual void stopmove(KXObject *object, bool finish);
    virtual void listmoves(KXExecPoint &ep);
    bool ismoving() const { return moving != nullptr; }

    // ---- the wait ----
    // Runs the loop for up to duration seconds (a negative duration counts as 0): due entries
    // fire, events this process sent to itself are delivered, signals are served, and the screen
    // device takes its input while the loop sleeps. Without dispatch only timers fire and the
    // device holds input back; with anyevent the wait ends after the first turn in which
    // something happened. True when quitting was requested or the device reported an abort.
    virtual bool wait(double duration, bool dispatch, bool anyevent);
    // One turn of the wait: the screen device takes its input for up to sleep seconds
    // (KXUIDC::handle). True when something was handled; abort when the user asked to abort. A
    // test loop that stands in for the user gives its own turns.
    virtual bool turn(double sleep, bool dispatch, bool anyevent, bool &abort);

  private:
    // The pending-message queue: entries in order of insertion (never sorted). A fired or
    // cancelled entry is marked dead and the array closed up once dead entries outnumber live
    // ones. Two heaps of keys, timers (0) and messages with ids (1), give the entry due next.
    KXPendingMessage *messages;
    uint16_t nmessages;   // live entries
    uint16_t nslots;      // slots in use, dead ones included
    uint16_t maxmessages; // slots allocated
    KXPendingKey *duekeys[2];
    uint32_t nduekeys[2]; // each heap holds at most twice maxmessages keys
    uint32_t messageid;
    // The ring of moving objects.
    KXMovingList *moving;
    // Time of the previous pass while moves were locked, 0 otherwise.
    double lastmovetime;
};

// Waits up to the given seconds for activity: the sockets, the shell command's output, a process
// pipe that a read waits on, or the end of a child process (a wait beyond KXmaxwait is cut to
// it). A signal ends the wait early so that it is served at once. True when something was ready.
bool KXU_pollsockets(double seconds);

// The engine's event loop (null before start-up makes it).
extern KXEventLoop *KXeventloop;
