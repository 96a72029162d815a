// The event loop's pending-message queue: timers, delayed messages and sent messages with their
// ids, the firing of due entries, the pendingMessages text, user signals and termination
// requests, and the wait, whose turns hand the screen device the time it may sleep.

#include "appleevents.h"

#include "card.h"
#include "handler.h"
#include "messagenames.h"
#include "numconv.h"
#include "parameter.h"
#include "sockets.h"
#include "startup.h"
#include "uidc.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// ---- the queue ----

namespace
{
// A parameter whose value is the text, which is freed (new[]) once copied in.
KXParameter *textparameter(char *text)
{
    KXParameter *p = KXParameter::newtext(KXString(text, uint32_t(strlen(text))));
    delete[] text;
    return p;
}

// The current card of the default stack: the receiver of signals and termination requests.
KXCard *signalcard()
{
    if (KXdefaultstackptr == nullptr)
        return nullptr;
    return KXdefaultstackptr->getcurcard();
}

// The heap order: a key after another is due later, or at the same time but queued later.
bool duelater(const KXPendingKey &a, const KXPendingKey &b)
{
    return a.time > b.time || (a.time == b.time && a.slot > b.slot);
}

} // namespace

KXEventLoop::KXEventLoop()
    : messages(nullptr), nmessages(0), nslots(0), maxmessages(0), duekeys(), nduekeys(), messageid(0),
      moving(nullptr), lastmovetime(0.0)
{
}

KXEventLoop::~KXEventLoop()
{
    for (uint16_t i = 0; i < nslots; i++)
        if (messages[i].live) {
            KXParameter::deletelist(messages[i].params);
            delete[] messages[i].ownedmessage;
        }
    delete[] messages;
    for (KXPendingKey *keys : duekeys)
        delete[] keys;
}

bool KXEventLoop::appendentry(const KXPendingMessage &entry)
{
    if (nslots == maxmessages && nmessages < nslots)
        compactmessages();
    if (nslots == maxmessages) {
        // A full array grows by half again (at least 8 entries), so that a queue of many
        // thousands of entries is built in linear time; each heap has room for two keys per slot.
        if (maxmessages == UINT16_MAX)
            return false;
        uint32_t capacity = uint32_t(maxmessages) + (maxmessages / 2 > 8 ? maxmessages / 2 : 8);
        if (capacity > UINT16_MAX)
            capacity = UINT16_MAX;
        KXPendingMessage *grown = new (std::nothrow) KXPendingMessage[capacity];
        KXPendingKey *keys0 = new (std::nothrow) KXPendingKey[2 * capacity];
        KXPendingKey *keys1 = new (std::nothrow) KXPendingKey[2 * capacity];
        if (grown == nullptr || keys0 == nullptr || keys1 == nullptr) {
            delete[] grown;
            delete[] keys0;
            delete[] keys1;
            return false;
        }
        std::copy(messages, messages + nslots, grown);
        std::copy(duekeys[0], duekeys[0] + nduekeys[0], keys0);
        std::copy(duekeys[1], duekeys[1] + nduekeys[1], keys1);
        delete[] messages;
        delete[] duekeys[0];
        delete[] duekeys[1];
        messages = grown;
        duekeys[0] = keys0;
        duekeys[1] = keys1;
        maxmessages = uint16_t(capacity);
    }
    uint16_t slot = nslots++;
    messages[slot] = entry;
    messages[slot].arm = 0;
    messages[slot].live = true;
    nmessages++;
    pushkey(slot);
    return true;
}

void KXEventLoop::pushkey(uint16_t slot)
{
    const KXPendingMessage &entry = messages[slot];
    int heap = entry.id == 0 ? 0 : 1;
    if (nduekeys[heap] == 2u * maxmessages) {
        // Full of keys of entries since fired, cancelled or re-armed: one key per live entry
        // is at most half the room, this entry's included.
        rebuildkeys();
        return;
    }
    duekeys[heap][nduekeys[heap]++] = {entry.time, slot, entry.arm};
    std::push_heap(duekeys[heap], duekeys[heap] + nduekeys[heap], duelater);
}

void KXEventLoop::rebuildkeys()
{
    nduekeys[0] = nduekeys[1] = 0;
    for (uint16_t i = 0; i < nslots; i++) {
        const KXPendingMessage &entry = messages[i];
        if (!entry.live)
            continue;
        int heap = entry.id == 0 ? 0 : 1;
        duekeys[heap][nduekeys[heap]++] = {entry.time, i, entry.arm};
    }
    for (int heap = 0; heap < 2; heap++)
        std::make_heap(duekeys[heap], duekeys[heap] + nduekeys[heap], duelater);
}

int32_t KXEventLoop::nextdue(bool dispatch, int &heap)
{
    int32_t chosen = -1;
    const KXPendingKey *best = nullptr;
    for (int h = 0; h < (dispatch ? 2 : 1); h++) {
        KXPendingKey *keys = duekeys[h];
        while (nduekeys[h] != 0) {
            const KXPendingKey &top = keys[0];
            if (top.slot < nslots && messages[top.slot].live && messages[top.slot].arm == top.arm)
                break;
            std::pop_heap(keys, keys + nduekeys[h], duelater);
            nduekeys[h]--;
        }
        if (nduekeys[h] != 0 && (best == nullptr || duelater(*best, keys[0]))) {
            best = &keys[0];
            chosen = int32_t(keys[0].slot);
            heap = h;
        }
    }
    return chosen;
}

void KXEventLoop::removemessage(uint16_t slot, bool dofree)
{
    if (slot >= nslots || !messages[slot].live)
        return;
    KXPendingMessage &entry = messages[slot];
    if (dofree) {
        KXParameter::deletelist(entry.params);
        delete[] entry.ownedmessage;
    }
    entry.params = nullptr;
    entry.ownedmessage = nullptr;
    entry.live = false;
    nmessages--;
    // Its key stays in the heap until it reaches the top. Closing up once the dead entries
    // outnumber the live ones keeps the cost of each removal constant on average.
    if (nslots - nmessages > nmessages && nslots >= 16)
        compactmessages();
}

bool KXEventLoop::haswork() const
{
    for (uint32_t i = 0; i < nslots; i++) {
        const KXPendingMessage &m = messages[i];
        if (m.live && !(m.message == KXM_internal && m.object != nullptr && m.object->gettype() == CT_FIELD))
            return true;
    }
    return KXS_appleeventspending();
}

void KXEventLoop::compactmessages()
{
    if (nmessages == nslots)
        return;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < nslots; i++) {
        if (!messages[i].live)
            continue;
        if (kept != i)
            messages[kept] = messages[i];
        kept++;
    }
    nslots = kept;
    rebuildkeys();
}

void KXEventLoop::addtimer(KXObject *object, const char *message, uint16_t delay)
{
    double due = KXS_time() + delay / 1000.0;
    for (uint16_t i = 0; i < nslots; i++)
        if (messages[i].live && messages[i].object == object && messages[i].message == message) {
            messages[i].time = due;
            messages[i].arm++;
            pushkey(i);
            return;
        }
    KXPendingMessage entry = {object, message, due, nullptr, 0, nullptr, 0, true};
    appendentry(entry);
}

void KXEventLoop::addmessage(KXObject *object, char *message, double time, KXParameter *params)
{
    KXPendingMessage entry = {object, message, time, params, messageid + 1, message, 0, true};
    if (!appendentry(entry)) {
        // The queue is full: the message is refused and no id is handed out.
        KXParameter::deletelist(params);
        delete[] message;
        if (KXresult != nullptr)
            KXresult->value.assign_empty();
        return;
    }
    messageid++;
    if (KXresult != nullptr) {
        char buffer[16];
        int n = snprintf(buffer, sizeof buffer, "%u", messageid);
        KXresult->value.assign_string(KXString(buffer, uint32_t(n)));
    }
}

void KXEventLoop::delaymessage(KXObject *object, char *message, char *param1, char *param2)
{
    KXParameter *params = nullptr;
    if (param1 != nullptr) {
        params = textparameter(param1);
        if (param2 != nullptr) {
            KXParameter *second = textparameter(param2);
            if (params != nullptr)
                params->next = second;
            else
                delete second;
        }
    } else
        delete[] param2;
    KXPendingMessage entry = {object, message, KXS_time(), params, messageid + 1, message, 0, true};
    if (!appendentry(entry)) {
        KXParameter::deletelist(params);
        delete[] message;
        return;
    }
    messageid++;
}

void KXEventLoop::cancelmessageobject(KXObject *object, const char *message)
{
    // One pass that keeps the order of the entries left: an object going away with many
    // queued messages costs one sweep of the queue, not one shift per message.
    uint16_t kept = 0;
    for (uint16_t i = 0; i < nslots; i++) {
        KXPendingMessage &entry = messages[i];
        if (!entry.live)
            continue;
        if (entry.object == object && (message == nullptr || entry.message == message)) {
            KXParameter::deletelist(entry.params);
            delete[] entry.ownedmessage;
            nmessages--;
            continue;
        }
        if (kept != i)
            messages[kept] = entry;
        kept++;
    }
    if (kept != nslots) {
        nslots = kept;
        rebuildkeys();
    }
}

void KXEventLoop::cancelmessageid(uint32_t id)
{
    if (id == 0)
        return;
    for (uint16_t i = 0; i < nslots; i++)
        if (messages[i].live && messages[i].id == id) {
            removemessage(i, true);
            return;
        }
}

bool KXEventLoop::handlepending(double &curtime, double &eventtime, bool dispatch)
{
    uint16_t handled = 0;
    bool fired = false;
    while (handled < nmessages) {
        int heap = 0;
        int32_t chosen = nextdue(dispatch, heap);
        if (chosen < 0)
            break;
        KXPendingMessage &entry = messages[chosen];
        if (entry.time > curtime) {
            if (entry.time < eventtime)
                eventtime = entry.time;
            break;
        }
        handled++;
        if (!dispatch && entry.message != nullptr &&
            (entry.message == KXM_idle || strcmp(entry.message, KXM_idle) == 0)) {
            // Idle messages wait for a dispatching pass.
            entry.time = curtime + KXidleRate / 1000.0;
            entry.arm++;
            pushkey(uint16_t(chosen));
            continue;
        }
        // Out of the queue before the handler runs: a nested wait cannot fire it again, and the
        // object may re-arm a timer of the same name.
        KXObject *object = entry.object;
        const char *message = entry.message;
        KXParameter *params = entry.params;
        char *owned = entry.ownedmessage;
        std::pop_heap(duekeys[heap], duekeys[heap] + nduekeys[heap], duelater);
        nduekeys[heap]--;
        removemessage(uint16_t(chosen), false);
        KXSaveprops saved;
        KXU_saveprops(saved);
        KXU_resetprops(false);
        if (object != nullptr)
            object->timer(message, params);
        KXU_restoreprops(saved);
        KXParameter::deletelist(params);
        delete[] owned;
        curtime = KXS_time();
        fired = true;
    }
    if (moving != nullptr)
        handlemoves(curtime, eventtime);
    // The sockets' sweep: time-outs are posted, and the next deadline bounds the wait.
    double sockettime = IO_cleansockets(curtime);
    if (sockettime < eventtime)
        eventtime = sockettime;
    return fired;
}

void KXEventLoop::listmessages(KXExecPoint &ep)
{
    std::string text;
    bool first = true;
    char *numbuffer = nullptr;
    uint32_t numsize = 0;
    for (uint16_t i = 0; i < nslots; i++) {
        const KXPendingMessage &entry = messages[i];
        if (!entry.live || entry.id == 0)
            continue;
        if (!first)
            text += '\n';
        first = false;
        char idtext[16];
        snprintf(idtext, sizeof idtext, "%u", entry.id);
        text += idtext;
        text += ',';
        uint32_t n = KXU_r8tos(numbuffer, numsize, entry.time, 6, 6, 0);
        text.append(numbuffer, n);
        text += ',';
        if (entry.message != nullptr)
            text += entry.message;
        text += ',';
        if (entry.object != nullptr) {
            KXExecPoint idep(ep);
            if (entry.object->getprop(0, P_LONG_ID, idep, KXString(), false) == ES_NORMAL) {
                idep.tos();
                if (idep.getformat() != VF_ARRAY)
                    text.append(idep.getsvalue().sptr != nullptr ? idep.getsvalue().sptr : "",
                                idep.getsvalue().length);
            }
        }
    }
    delete[] numbuffer;
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

void KXEventLoop::siguser()
{
    while (KXsiguser1 > 0) {
        KXsiguser1 = uint16_t(KXsiguser1 - 1);
        KXCard *card = signalcard();
        if (card != nullptr)
            card->message(KXM_signal, KXString("1", 1));
    }
    while (KXsiguser2 > 0) {
        KXsiguser2 = uint16_t(KXsiguser2 - 1);
        KXCard *card = signalcard();
        if (card != nullptr)
            card->message(KXM_signal, KXString("2", 1));
    }
    // Termination requests: the card may refuse (handled), accept (passed) or ignore them.
    while (KXtermrequests > 0 && !KXquit) {
        KXtermrequests = KXtermrequests - 1;
        KXCard *card = signalcard();
        Exec_stat stat = ES_NOT_HANDLED;
        KXHandler::gotpass = false;
        if (card != nullptr)
            stat = card->message(KXM_shut_down_request);
        if (stat == ES_NORMAL)
            continue;
        // A handler that passed it: the path reports the pass, or nobody else took it.
        if (stat == ES_PASS || (stat == ES_NOT_HANDLED && KXHandler::gotpass)) {
            card = signalcard();
            if (card != nullptr)
                card->message(KXM_shut_down);
            KXquit = true;
        } else {
            fprintf(stderr, "%s exiting on signal %d\n", KXcmd != nullptr ? KXcmd : "", SIGTERM);
            KXretcode = 1;
            KXquit = true;
        }
    }
}

bool KXEventLoop::turn(double sleep, bool dispatch, bool anyevent, bool &abort)
{
    return KXscreen->handle(sleep, dispatch, anyevent, abort);
}

bool KXEventLoop::wait(double duration, bool dispatch, bool anyevent)
{
    // The depth counts nested waits (handlers that run inside a wait and wait again); every
    // way out restores it.
    KXwaitdepth++;
    double now = KXS_time();
    if (!(duration > 0.0))
        duration = 0.0;
    double deadline = now + duration;
    double curtime = now;
    bool done = false;
    KXscreen->modalclosed = false;
    do {
        double eventtime = deadline;
        bool fired = handlepending(curtime, eventtime, dispatch);
        // Events this process sent to itself are delivered by a dispatching wait; while more
        // are queued the wait does not sleep.
        if (dispatch && KXS_handleappleevents()) {
            fired = true;
            curtime = KXS_time();
        }
        if (dispatch && KXS_appleeventspending())
            eventtime = curtime;
        siguser();
        if (KXquit) {
            KXwaitdepth--;
            return true;
        }
        // A dialog that closed ends the wait, so that its opener goes on.
        if (KXscreen->modalclosed)
            break;
        // The device has its turn also when nothing is left to sleep: a wait of 0 seconds still
        // takes the input that is waiting.
        double sleep = fired || !(eventtime > curtime) ? 0.0 : eventtime - curtime;
        bool abort = false;
        done = turn(sleep, dispatch, anyevent, abort);
        if (abort) {
            KXwaitdepth--;
            return true;
        }
        // The clock moves on also when something was already due, so the wait always ends.
        curtime = KXS_time();
        if (!(deadline > curtime) || (anyevent && (fired || done)))
            break;
    } while (true);
    KXwaitdepth--;
    return false;
}
