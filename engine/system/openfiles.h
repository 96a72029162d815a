// The table of files and drivers that scripts opened by name, in the order they were opened.
#pragma once

#include "stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct KXFileNode {
    char *name;         // owned copy of the script's name
    size_t namelength;  // strlen(name)
    uint64_t serial;    // tells this entry from every other entry the table has ever held
    uint16_t mode;      // the open mode word (append, neither, read, write, update)
    IO_header *ihandle; // read and update
    IO_header *ohandle; // append, write and update; the same stream as ihandle for update
    bool textmode;
    bool lastread; // the last operation on the stream was a read (a write must reposition first)
};

// The open file of that exact name (the newest first), or null.
KXFileNode *IO_findfile(const char *name);
// The same for a counted name (a name with a NUL byte in it names no open file).
KXFileNode *IO_findfile(const char *name, size_t length);

// Changes with every open and close of a file (never 0).
extern uint64_t IO_filesgen;
inline uint64_t IO_filesgeneration()
{
    return IO_filesgen;
}

// Where a statement last found its file: used while the table has not changed since (every
// open and close changes it), when the entry has the name looked up, so a closed or reopened
// file is never reached through it.
struct KXFileCache {
    uint64_t generation = 0;
    KXFileNode *node = nullptr;
};
// IO_findfile(name, length) through the statement's cache.
inline KXFileNode *IO_findfile(const char *name, size_t length, KXFileCache &cache)
{
    KXFileNode *node = cache.node;
    if (cache.generation == IO_filesgen && node->namelength == length &&
        (length == 0 || memcmp(node->name, name, length) == 0))
        return node;
    node = IO_findfile(name, length);
    if (node != nullptr) {
        cache.generation = IO_filesgen;
        cache.node = node;
    }
    return node;
}

// The entry of that serial, or null when it was closed.
KXFileNode *IO_findfileserial(uint64_t serial);
// Closes the file of that name and removes it from the table, truncating a stream opened
// without input at its position when it was written and never repositioned; false when no
// file has that name.
bool IO_closefile(const char *name);
// Adds an entry; the table takes the name.
void IO_addfile(char *name, uint16_t mode, IO_header *in, IO_header *out, bool textmode);
// The names of the open files in order, one a line, as a new[] text.
char *IO_openfilenames();
// Closes every open file (shutdown).
void IO_closeallfiles();
