// The stack-file envelope: the header that identifies a stack file and its format version. The
// engine's version, file types and standalone tag are the process's own (startup.h). The
// dispatcher's file members (readfile, savestack, loadfile, findstackname, startup) are declared
// in dispatch.h.
#pragma once

#include "kxtypes.h"

#include <cstdint>

struct IO_header;

// The 8-byte header of current stack files, and the 255-byte legacy header (a shell script
// followed by zero bytes) written for older format versions.
extern const char newheader[9];
extern const char header[255];
// Reads a stack-file header from the stream's position and writes the version text (at most
// 7 characters and a NUL) into version (at least 8 bytes). IO_NORMAL for either header form,
// IO_ERROR when the data is not a stack file or was damaged.
IO_stat readheader(IO_header *stream, char *version);

// Called, when set, once a save has written and synced the new file and before that file takes
// the stack file's place (tests stop the process there).
extern void (*KXsavebeforeswap)();

// Sends "startUp" to the current card of the default stack.
void send_startup_message();
