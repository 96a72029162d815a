// The services of the layers above that the language core and the operating-system layer use.
// A lower layer never names a function defined above it: it calls through this table, which the
// upper layers fill (engine/wiring, linked into every program that links the engine, fills it
// before any other initialiser runs). The externals' callback table is built the same way.
#pragma once

#include "externalabi.h"
#include "kxtypes.h"

#include <cstdint>

class KXArgframe;
class KXChunk;
class KXExecPoint;
class KXExpression;
class KXHandler;
class KXObject;
class KXParameter;

// A call site's memory of what the object's own compiled script does with its call (callown):
// the handler that ends the call, or none (no handler, or one that may pass; noown: no handler
// at all). It holds for the same object while KXhandlersgeneration (handlerlist.h) is unchanged.
struct KXOwncall {
    KXObject *object = nullptr;
    KXHandler *handler = nullptr;
    uint64_t generation = 0;
    uint16_t kind = 0;    // the object's kind
    uint16_t runkind = 0; // the kind when handler is set, else 0 (callown then takes its slow way)
    bool noown = false;   // no handler of the name in the object's own script
};
class KXParentScriptUse;
class KXStatement;
class KXString;
class KXVariable;

struct KXHooks {
    // ---- the parsers' factories (engine/commands/factory.h) ----
    // The statement of a Statements number; numbers without a word give a plain KXStatement.
    KXStatement *(*newstatement)(int number);
    // The node of a Functions number; numbers without a word give a plain KXExpression.
    KXExpression *(*newfunction)(int number);
    // A new, empty node of "the" and a property.
    KXExpression *(*newproperty)();

    // ---- objects, for calls and the message path (engine/objects/message.cpp) ----
    // The object's handler of that type and name (its script compiled on demand), or null.
    KXHandler *(*findhandler)(KXObject *object, Handler_type type, const char *name);
    // Runs one of the object's own handlers, or of its behaviour (with the use). With a frame,
    // the arguments are the ones staged there and params is not read.
    Exec_stat (*exechandler)(KXObject *object, KXHandler *handler, KXParameter *params, KXArgframe *frame);
    Exec_stat (*execparenthandler)(KXObject *object, KXHandler *handler, KXParameter *params,
                                   KXParentScriptUse *use);
    // Offers the call (a NUL-terminated name) to the object, and with pass to its owners;
    // backgrounds includes the background groups of a card.
    Exec_stat (*handle)(KXObject *object, Handler_type type, const char *name, KXParameter *params, bool pass,
                        bool backgrounds);
    // handle with pass, for a call whose caller knows that the object's own script has no handler
    // of the name (a call site's KXOwncall): the path from the object, without looking there first.
    Exec_stat (*handlepath)(KXObject *object, Handler_type type, const char *name, KXParameter *params,
                            bool backgrounds);
    // Runs the call with the arguments staged in the frame when the object's handle would run a
    // handler of its own script first and that handler cannot pass the call (handled true), so
    // that the call ends there; else handled is false and nothing ran. memo is the call site's.
    // An error of the handler is the caller's to attribute to the object (KXerrorptr).
    Exec_stat (*callown)(KXObject *object, Handler_type type, const char *name, KXArgframe &frame,
                         KXOwncall &memo, bool &handled);
    // Offers the call to the front scripts.
    Exec_stat (*frontscripts)(Handler_type type, const char *name, KXParameter *params);
    // The object whose script a behaviour use runs.
    KXObject *(*parentscriptobject)(KXParentScriptUse *use);
    // The kind of an object (a Chunk_term: 45 card, 47 group, controls above) and its owner.
    uint16_t (*gettype)(KXObject *object);
    KXObject *(*getparent)(KXObject *object);
    // The variable of a behaviour's script-local index for the use.
    KXVariable *(*behaviourvariable)(KXParentScriptUse *use, uint16_t index);
    // The rest of an interrupt check (handler.h): the step budget and the screen's interrupt key.
    bool (*abortkey)();
    // Whether the clipboard (drag false) or the dragged data holds data of the named kind.
    bool (*transfercontains)(bool drag, const KXString &kind);

    // ---- the debugger (engine/runtime/debugger.h) ----
    // Before a statement, when tracing or breakpoints are on.
    void (*trace)(KXExecPoint &ep, uint16_t line, uint16_t column);
    // A statement failed under the debugger.
    void (*error)(KXExecPoint &ep, uint16_t line, uint16_t column, uint16_t code);
    // A watched variable changed; its new value is in the exec point.
    void (*setvar)(KXExecPoint &ep, const KXString &name);
    // Shows the value of the message-box variable "msg" (in the exec point).
    void (*setmsg)(KXExecPoint &ep);
    // A traced handler ended.
    void (*done)(KXExecPoint &ep);

    // ---- the event loop (engine/objects/pendingmessages.h) ----
    // The screen device's event wait without dispatching messages; true when the engine must
    // stop. Without a screen it only polls the sockets and processes.
    bool (*uiwait)(double seconds, bool anyevent);
    // Queues a message due now with up to two text parameters, or at a time with a parameter
    // list; both take their arguments over (and free them when there is no screen).
    void (*delaymessage)(KXObject *object, char *message, char *param1, char *param2);
    void (*postmessage)(KXObject *object, char *message, double time, KXParameter *params);
    // Every open stack draws what changed (force: its whole current card) once the screen lock
    // ends.
    void (*redrawall)(bool force);

    // ---- the object-aware parts of the language (engine/scriptobjects) ----
    // Converts the exec point's date or time (any form) to seconds; false when it is none.
    bool (*convertdate)(KXExecPoint &ep);
    // The value of a chunk expression, and the object it names.
    Exec_stat (*chunkeval)(KXChunk &chunk, KXExecPoint &ep);
    Exec_stat (*chunkgetobj)(KXChunk &chunk, KXExecPoint &ep, KXObject *&object, uint32_t &partid,
                             bool recurse);

    // ---- the callbacks handed to external libraries (engine/runtime/externalcalls.cpp) ----
    KXXCallback *callbacks;
};

// Empty until the wiring fills it, which happens before main and before any other initialiser.
extern KXHooks KXhooks;
