// The flags that every statement and every loop iteration looks at, side by side in one word:
// statements are traced, an exit to top unwinds, breakpoints are set. The statement loops test
// the whole word (or the debugger's part of it) with one load, where they tested each flag in
// turn. The rest of the engine uses the flags by their own names, which are these fields.
#pragma once

#include <cstdint>
#include <cstring>

struct alignas(4) KXRunFlags {
    bool trace = false;        // statements are traced
    bool exitall = false;      // exit to top in progress
    uint16_t nbreakpoints = 0; // breakpoints set
};
static_assert(sizeof(KXRunFlags) == sizeof(uint32_t), "the run flags are tested as one word");

extern KXRunFlags KXrunflags;
inline constexpr bool &KXtrace = KXrunflags.trace;
inline constexpr bool &KXexitall = KXrunflags.exitall;
inline constexpr uint16_t &KXnbreakpoints = KXrunflags.nbreakpoints;

// The word of the flags (one load).
inline uint32_t KXU_runflagword()
{
    uint32_t word;
    memcpy(&word, &KXrunflags, sizeof word);
    return word;
}

// Any of the flags is set.
inline bool KXU_anyrunflag()
{
    return KXU_runflagword() != 0;
}

// The debugger watches the statements: tracing, or breakpoints set.
inline bool KXU_debugging()
{
    KXRunFlags mask;
    mask.trace = true;
    mask.nbreakpoints = UINT16_MAX;
    uint32_t maskword;
    memcpy(&maskword, &mask, sizeof maskword);
    return (KXU_runflagword() & maskword) != 0;
}
