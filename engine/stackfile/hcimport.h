// Importing HyperCard stacks: a HyperCard 1.x or 2.x stack file (a bare data fork with its
// resource fork in the side file, a BinHex 4.0 text or a MacBinary file) becomes a new engine
// stack. What the import could not convert is logged in the hcImportStat global property.
#pragma once

#include "kxtypes.h"

#include <cstddef>
#include <cstdint>

struct IO_header;
class KXStack;

// The name of the stack that shows the log when a script provides one.
extern const char *KXhcstatname;

// Reads the HyperCard data from the stream's position to its end and builds a new stack named
// after the last component of name. path is the file's path, whose side file gives the resource
// fork of a bare data fork (null: none). Takes over name (a new[] text). IO_NORMAL with the new
// stack (attached to nothing), else IO_ERROR with nothing built.
IO_stat hc_import(char *name, const char *path, IO_header *stream, KXStack *&stack);
// The same from the bytes of a whole file in memory.
IO_stat hc_importbytes(char *name, const char *path, const uint8_t *bytes, size_t length, KXStack *&stack);
// True when the bytes of a whole file are a HyperCard stack in one of the three containers (the
// file type "STAK" is checked; blocks are not read), so that a stack named on the command line is
// imported rather than run as a script.
bool hc_isstack(const uint8_t *bytes, size_t length);
// The main stack an earlier import made from the file at path, while it is loaded under the name
// it was given; null otherwise. The stack reader answers with it rather than import the file
// again, as a stack file read again answers with the stack loaded from it.
KXStack *hc_imported(const char *path);
