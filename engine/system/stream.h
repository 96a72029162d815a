// IO_header: the one stream handle of every file, device, pipe and in-memory stream, and the
// KXS_ functions that open, read, write, seek and close it.
#pragma once

#include "kxtypes.h"

#include <cstdint>
#include <cstdio>

enum {
    IO_WRITTEN = 1,
    IO_APPEND = 2,
    IO_SEENEOF = 4,
    IO_FAKE = 8,
    IO_FAKEWRITE = 16,
    IO_OWNED = 32, // a memory read stream whose buffer (new[]) is freed on close
};

struct IO_header {
    FILE *fptr = nullptr;
    int16_t inrefnum = 0;
    int16_t outrefnum = 0;
    uint32_t reserved = 0;
    char *buffer = nullptr;
    uint32_t len = 0;
    char *ioptr = nullptr;
    uint16_t flags = 0;
    char *filebuffer = nullptr; // the buffer (new[]) of a file stream, freed after its close
};

// The standard streams, made at start-up.
extern IO_header *IO_stdin;
extern IO_header *IO_stdout;
extern IO_header *IO_stderr;

// Set by the interrupt-like signals: the running script stops at its next check.
extern bool KXabortscript;

// With the map flag and mode "rb", a regular file is read whole into memory and served as a
// memory read stream (readers that tell, seek and check sizes then make no system calls); a
// file that cannot be read whole is served from the file as usual.
IO_header *KXS_open(const char *path, const char *mode, bool map, bool device, uint32_t offset);
IO_header *KXS_dopen(int fd, const char *mode);
IO_header *KXS_fakeopen(const char *bytes, uint32_t length);
IO_header *KXS_fakeopenwrite();
// Closes a memory write stream and hands over what was written as a new[] buffer of exactly
// the length (the caller frees it with delete[]); any other stream: null, 0 and IO_ERROR.
IO_stat KXS_fakeclosewrite(IO_header *&stream, char *&bytes, uint32_t &length);
uint32_t KXS_faketell(IO_header *stream);
void KXS_fakewriteat(IO_header *stream, uint32_t offset, const void *bytes, uint32_t count);
bool KXS_isfake(IO_header *stream);
IO_stat KXS_read(void *dest, uint32_t size, uint32_t &count, IO_header *stream);
IO_stat KXS_write(const void *src, uint32_t size, uint32_t count, IO_header *stream);
IO_stat KXS_seek_set(IO_header *stream, int64_t offset);
IO_stat KXS_seek_cur(IO_header *stream, int64_t offset);
IO_stat KXS_seek_end(IO_header *stream, int64_t offset);
int64_t KXS_tell(IO_header *stream);
IO_stat KXS_putback(char c, IO_header *stream);
bool KXS_eof(IO_header *stream);
IO_stat KXS_flush(IO_header *stream);
IO_stat KXS_sync(IO_header *stream);
uint64_t KXS_fsize(IO_header *stream);
// Asks the system to back a large new buffer with large pages before it is filled, so that
// filling it touches a few pages instead of one per 4 KB (small buffers are left alone).
void KXS_largebuffer(void *bytes, uint64_t size);
IO_stat KXS_trunc(IO_header *stream);
IO_stat KXS_close(IO_header *&stream);

// Sets the read position of a memory stream, clamped to its start and end.
void IO_set_stream(IO_header *stream, char *newptr);
