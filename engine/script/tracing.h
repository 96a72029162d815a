// The state of a debugger written in scripts that the statement loops read: tracing, the
// breakpoints and the watched variables (the debugger itself is engine/runtime/debugger.h), and
// the message-box stack.
#pragma once

#include <cstdint>

#include "runflags.h"

class KXObject;
class KXStack;

// A window handle of the screen device (the same type as the stack's window).
struct KXWindowHandle; // never defined: a window is its number, typed apart from drawables
typedef KXWindowHandle *KXWindowptr;

// The most breakpoints the debugger can set.
const uint16_t KX_MAX_BREAKPOINTS = 100;

// A breakpoint: the object whose script holds it and the script line.
struct KXBreakpoint {
    KXObject *object;
    uint32_t line;
};

// A watched variable: object (null for any), handler name (null or empty for any), variable
// name, condition (null or empty for always).
struct KXWatchedVariable {
    KXObject *object;
    char *handlername;
    char *varname;
    char *expression;
};

// Tracing state.
extern KXStack *KXtracestackptr;  // the stack whose handlers are traced, or null
extern bool KXtracereturn;        // the debugger's signal to go on
extern bool KXtraceabort;         // the debugger's signal to end the traced script
extern uint32_t KXtraceuntil;     // execution-context count for the next "trace"; 0xFFFF: any
extern KXWindowptr KXtracewindow; // the debugged stack's window while a hook waits, else null
extern KXObject *KXtracedobject;  // the object that last received a hook message, or null

extern KXBreakpoint KXbreakpoints[KX_MAX_BREAKPOINTS];
extern KXWatchedVariable *KXwatchedvars; // KXnwatchedvars entries (a run flag)

// The message-box stack once found, and the name it is looked up by ("Message Box").
extern KXStack *KXmbstackptr;
extern const char *KXmessagename;
