// Hooks through which a debugger written in scripts follows running scripts: each hook sends an
// ordinary message to the object whose handler runs and then holds the engine in a nested event
// wait until the debugger says to go on. Also the message box output ("msg"). The language core
// reaches the hooks it calls through its table (hooks.h).
#pragma once

#include "kxstring.h"
#include "tracing.h"

#include <cstdint>

class KXExecPoint;
class KXParameter;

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
