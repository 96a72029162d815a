// Apple events within this process: events a script sends to this engine's own program go
// through an in-process queue and reach the same handlers a system event would (the
// "appleEvent" message, the do-script and evaluate events, and the built-in handlers of the
// standard events); the reply and request commands read and answer the event being handled.
// Other programs are not reachable: a program name other than this engine's gives
// "no such program".
#pragma once

#include "kxstring.h"

#include <cstdint>

// Keeps a copy of the text as the reply to the event being handled, under the keyword (4
// characters), else "errs" when error is set, else the direct object.
void KXS_reply(const KXString &text, const char *keyword, bool error);
// A part of the event being handled as a new[] text: what is 2 class, 3 data (of the keyword
// when one is given), 4 id, 6 return id, 7 sender.
char *KXS_request_ae(const KXString &keyword, uint16_t what);
// Sends the text as an event of the class and id (8 characters, or null for do script) to the
// program, waiting for the answer when reply is set. The outcome goes into the result.
void KXS_send(const KXString &text, const char *program, const char *eventtype, bool reply);
// Asks the program to evaluate the text and returns its answer (new[], empty on failure, the
// failure then in the result).
char *KXS_request_program(const KXString &text, const char *program);
// Delivers the events queued for this process; true when one was delivered. The dispatching
// event wait calls it.
bool KXS_handleappleevents();
// Whether events wait in the queue.
bool KXS_appleeventspending();
// Forgets every queued event, the reply and the answers (at shutdown).
void KXS_clearappleevents();
