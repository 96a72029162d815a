// KXArgframe: the argument slots of one handler call, taken from the frame stack (a stack of
// fixed chunks that never move, so that a pointer to a slot stays valid until its frame ends).
#pragma once

#include "kxtypes.h"
#include "variable.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Chunks of room for frames, used from the first: frames are taken from the top of the chunk in
// use and given back in the opposite order. A frame that does not fit goes to the next chunk (a
// new one when none is big enough); chunks never move or shrink while the process runs, so a
// pointer into a frame (a slot bound by reference) stays valid however deep calls go. It holds
// no script state: the frames of the calls in progress, and room kept for later calls.
class KXFramestack
{
  public:
    KXFramestack() = default;
    ~KXFramestack();
    KXFramestack(const KXFramestack &) = delete;
    KXFramestack &operator=(const KXFramestack &) = delete;

    // bytes (a multiple of 16) of room, 16-aligned; null when memory ran out.
    void *take(size_t bytes)
    {
        if ((size_t)(limit - at) >= bytes) {
            void *p = at;
            at += bytes;
            return p;
        }
        return takeslow(bytes);
    }
    // Gives back the room taken last.
    void give(size_t bytes)
    {
        at -= bytes;
        if (at == base && top != 0)
            usechunk(top - 1);
    }

  private:
    struct Chunk {
        char *base;
        size_t size;
        size_t used;
    };
    void usechunk(size_t i);
    void *takeslow(size_t bytes);

    std::vector<Chunk> chunks;
    size_t top = 0; // the chunk in use; every chunk after it is empty
    char *base = nullptr;
    char *at = nullptr; // the room of the chunk in use is at..limit
    char *limit = nullptr;
};

// The frame stack of the handler calls.
extern KXFramestack KXframes;

// Frames are 16-aligned: their variables come first, their slot pointers after them.
static_assert(alignof(KXVariable) <= 16, "a frame's variables need at most 16-byte alignment");
static_assert(sizeof(KXVariable) % alignof(KXVariable *) == 0,
              "a frame's slot pointers follow its variables");

// A frame is a run of variables of its own followed by a run of slot pointers. A slot points at
// a variable of the frame, or at the caller's variable (a plain variable argument before the
// call binds it, a parameter passed by reference after). Frames end in the order opposite to the
// one they were opened in: a call's frame ends before its caller's.
class KXArgframe
{
  public:
    KXArgframe() = default;
    ~KXArgframe()
    {
        if (slots != nullptr)
            close();
    }
    KXArgframe(const KXArgframe &) = delete;
    KXArgframe &operator=(const KXArgframe &) = delete;

    // Opens the frame with nslots slots (at least one), the last nvars of them (nvars <= nslots)
    // pointing at new unnamed variables of the frame; the first nslots - nvars are null. False
    // when memory ran out. Inline: every call with arguments opens one.
    bool open(uint16_t p_nslots, uint16_t p_nvars)
    {
        if (!takeroom(p_nslots, p_nvars))
            return false;
        for (uint16_t i = 0; i < firstown; i++)
            slots[i] = nullptr;
        uint64_t stamp = KXVariableValue::takestamps(p_nvars);
        KXVariable **slot = slots + firstown;
        for (KXVariable *v = vars, *end = vars + p_nvars; v != end; v++, slot++)
            *slot = new (v) KXVariable(stamp++);
        return true;
    }
    // Opens the frame with n slots (at least one) of its own, whose variables the caller makes
    // in order, each with its slot pointing at it or at a variable of the caller, before
    // anything else reads or ends the frame. False when memory ran out.
    // The room is roomfor(n, n), which a call site computes once.
    bool openown(uint16_t n, uint32_t room)
    {
        char *p = (char *)KXframes.take(room);
        if (p == nullptr)
            return false;
        setfields(p, room, n, n);
        return true;
    }
    // The bytes of a frame of nslots slots, the last nvars with variables.
    static uint32_t roomfor(uint16_t p_nslots, uint16_t p_nvars)
    {
        size_t varbytes = (size_t)p_nvars * sizeof(KXVariable);
        return (uint32_t)((varbytes + (size_t)p_nslots * sizeof(KXVariable *) + 15) & ~(size_t)15);
    }
    // Takes the frame's room for nslots slots, the last nvars with variables, and sets its
    // fields; neither slots nor variables are made. False when memory ran out.
    bool takeroom(uint16_t p_nslots, uint16_t p_nvars)
    {
        const uint32_t room = roomfor(p_nslots, p_nvars);
        char *p = (char *)KXframes.take(room);
        if (p == nullptr)
            return false;
        setfields(p, room, p_nslots, p_nvars);
        return true;
    }
    // Ends the frame's variables and gives its room back. Frames opened after it must have ended.
    void close()
    {
        // The frame's variables end where its slot pointers start.
        for (KXVariable *v = vars, *end = reinterpret_cast<KXVariable *>(slots); v != end; v++)
            v->endslot();
        KXframes.give(bytes);
        slots = nullptr;
    }

    // The frame's own variables (those of slots first() on, in order).
    KXVariable *ownvars() const { return vars; }
    // The frame's own variable of slot i (for i at or past first()).
    KXVariable *own(uint16_t i) const { return vars + (i - firstown); }
    bool isown(uint16_t i) const { return i >= firstown && slots[i] == own(i); }
    uint16_t first() const { return firstown; }

    // Null while the frame is not open (then nslots is 0).
    KXVariable **slots = nullptr;
    uint16_t nslots = 0;
    // Set by the call site that staged the arguments: every slot of its own holds a value that
    // binding keeps as it is (a number, or a constant's text with its number), so that binding
    // only names the slots and copies the variables staged.
    bool plain = false;

  private:
    void setfields(char *p, uint32_t room, uint16_t p_nslots, uint16_t p_nvars)
    {
        bytes = room;
        nslots = p_nslots;
        firstown = p_nslots - p_nvars;
        vars = (KXVariable *)p;
        slots = (KXVariable **)(p + (size_t)p_nvars * sizeof(KXVariable));
    }

    // Set by open.
    uint16_t firstown; // the first slot with a variable of the frame (slots less variables)
    uint32_t bytes;
    KXVariable *vars;
};
