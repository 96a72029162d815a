// Hooks through which a debugger written in scripts follows running scripts: each hook sends an
// ordinary message to the object whose handler runs and then holds the engine in a nested event
// wait until the debugger says to go on. Also the message box output ("msg").
#pragma once

#include "kxstring.h"
#include "kxtypes.h"

#include <cstdint>

class KXExecPoint;
class KXObject;
class KXParameter;
class KXStack;

// A window handle of the screen device (the same type as the stack's window).
typedef void *KXWindowptr;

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
extern bool KXtrace;              // statements are traced
extern KXStack *KXtracestackptr;  // the stack whose handlers are traced, or null
extern bool KXtracereturn;        // the debugger's signal to go on
extern bool KXtraceabort;         // the debugger's signal to end the traced script
extern uint32_t KXtraceuntil;     // execution-context count for the next "trace"; 0xFFFF: any
extern KXWindowptr KXtracewindow; // the debugged stack's window while a hook waits, else null
extern KXObject *KXtracedobject;  // the object that last received a hook message, or null

extern KXBreakpoint KXbreakpoints[KX_MAX_BREAKPOINTS];
extern uint16_t KXnbreakpoints;
extern KXWatchedVariable *KXwatchedvars;
extern uint16_t KXnwatchedvars;

// The message-box stack once found, and the name it is looked up by ("Message Box").
extern KXStack *KXmbstackptr;
extern const char *KXmessagename;

// Before a statement, when tracing or breakpoints are on: "trace" or "traceBreak".
void KXB_trace(KXExecPoint &ep, uint16_t line, uint16_t column);
// The breakpoint command: "traceBreak".
void KXB_break(KXExecPoint &ep, uint16_t line, uint16_t column);
// A statement failed under the debugger: "traceError" with the error list, then the error lock
// is raised so that the failing structure's own error lines are not recorded.
void KXB_error(KXExecPoint &ep, uint16_t line, uint16_t column, uint16_t code);
// A traced handler ended: "traceDone".
void KXB_done(KXExecPoint &ep);
// A watched variable changed; its new value is in the exec point: "updateVariable".
void KXB_setvar(KXExecPoint &ep, const KXString &name);
// Shows the value of the message-box variable "msg" (in the exec point): without a user
// interface on standard output, else in the message-box stack's first field.
void KXB_setmsg(KXExecPoint &ep);

// Sends message with the handler name, line and column (and, for a non-zero code, the execution
// error list) with the exec point recorded as an execution context.
void KXB_prepmessage(KXExecPoint &ep, const char *message, uint16_t line, uint16_t column, uint16_t code);
// Sends message with params (kept by the caller) to the exec point's object and, when it was
// handled, waits for the debugger's traceReturn.
void KXB_message(KXExecPoint &ep, const char *message, KXParameter *params);
