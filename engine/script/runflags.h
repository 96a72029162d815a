// The state that every statement and every loop iteration looks at, side by side in one
// structure: statements are traced, an exit to top unwinds, breakpoints are set (one word), and
// the termination requests, the step budget, the count of interrupt-key checks and the watched
// variables. The statement loops test the word (or the debugger's part of it) with one load, and
// a loop's iteration reads the rest from the same address, where it read five globals. The rest
// of the engine uses each by its own name, which is its field.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct alignas(8) KXRunFlags {
    bool trace = false;        // statements are traced
    bool exitall = false;      // exit to top in progress
    uint16_t nbreakpoints = 0; // breakpoints set
    // Termination requests (SIGTERM) received and not yet served; the screen device's wait
    // serves them on the main thread by sending "shutDownRequest". Written by the signal handler.
    volatile sig_atomic_t termrequests = 0;
    // A budget an embedding sets (a server, a fuzzer): when not 0, the loop checks that the
    // interrupt key makes also count steps in KXsteps, and past the limit every check reports an
    // interrupt until the embedding sets KXsteps back. 0: no budget.
    uint64_t steplimit = 0;
    // The checks of the interrupt key so far: the screen device (its key, the sockets it serves)
    // is asked at every KX_ABORTKEY_EVERY-th of them only, so that a loop of cheap iterations
    // does not spend a good part of its time asking.
    uint32_t abortkeychecks = 0;
    uint16_t nwatchedvars = 0; // entries of KXwatchedvars (the debugger's watched variables)
};
static_assert(offsetof(KXRunFlags, exitall) == 1 && offsetof(KXRunFlags, nbreakpoints) == 2 &&
                  offsetof(KXRunFlags, termrequests) == sizeof(uint32_t),
              "the flag word comes first");

extern KXRunFlags KXrunflags;
inline constexpr bool &KXtrace = KXrunflags.trace;
inline constexpr bool &KXexitall = KXrunflags.exitall;
inline constexpr uint16_t &KXnbreakpoints = KXrunflags.nbreakpoints;
inline constexpr volatile sig_atomic_t &KXtermrequests = KXrunflags.termrequests;
inline constexpr uint64_t &KXsteplimit = KXrunflags.steplimit;
inline constexpr uint32_t &KXabortkeychecks = KXrunflags.abortkeychecks;
inline constexpr uint16_t &KXnwatchedvars = KXrunflags.nwatchedvars;
constexpr uint32_t KX_ABORTKEY_EVERY = 64;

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
    const unsigned char mask[4] = {0xFF, 0, 0xFF, 0xFF}; // trace and nbreakpoints
    uint32_t maskword;
    memcpy(&maskword, mask, sizeof maskword);
    return (KXU_runflagword() & maskword) != 0;
}

// The end of a loop's iteration: counts a check of the interrupt key, and tells whether any of
// the end-of-iteration checks may have something to do (a flag set, a termination request, a
// step budget, or the check at which the screen device is asked).
inline bool KXU_loopchecksdue()
{
    uint32_t checks = ++KXrunflags.abortkeychecks;
    uint32_t pending = KXU_runflagword() | (uint32_t)KXrunflags.termrequests;
    return pending != 0 || KXrunflags.steplimit != 0 || checks % KX_ABORTKEY_EVERY == 0;
}
