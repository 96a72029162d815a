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
    IO_OWNED = 32,       // a memory read stream whose buffer (new[]) is freed on close
    IO_WRITEFAILED = 64, // a write of the stream's own buffer failed: every later write fails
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
    // The stream's own write buffer (KXS_bufferwrites): wfill bytes that belong at the file
    // offset wbase, the stream's position wpos bytes into them. The file itself stands at wbase.
    char *wbuffer = nullptr;
    uint32_t wcapacity = 0; // 0 while the buffer is off (or after a failed write)
    uint32_t wfill = 0;
    uint32_t wpos = 0;
    int64_t wbase = 0;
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
// Gives a file stream that is only written (a stack being saved) a write buffer of its own, so
// that the many small writes of a record cost a copy each instead of a library call. Reads,
// seeks outside the buffered bytes, flush, sync and close write the buffer out first; seeks and
// tells within it do not. A write that fails when the buffer goes out fails that call (or the
// flush or close) and every later write. False (the stream unchanged) when it cannot be set up.
bool KXS_bufferwrites(IO_header *stream);
// Room for n more bytes (n > 0) in the stream's own write buffer: the place to put them, which
// the stream then counts as written; null when the stream has no such buffer or it is full
// (write through KXS_write then).
inline char *KXS_writeroom(IO_header *stream, uint32_t n)
{
    if (stream->wcapacity - stream->wpos < n)
        return nullptr;
    char *at = stream->wbuffer + stream->wpos;
    stream->wpos += n;
    if (stream->wpos > stream->wfill)
        stream->wfill = stream->wpos;
    return at;
}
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
// While a run of many small objects is made (a big stack file read), the heap grows in steps of
// 32 MB and each step is asked for large pages before most of it is used, so that the objects
// take a few page faults instead of one per 4 KB. KXS_heapahead(true) starts it (nested calls
// are counted), KXS_heapahead(false) ends it; KXS_heapgrown is called after each few objects
// made (it does nothing outside such a run).
void KXS_heapahead(bool start);
void KXS_heapgrown();
IO_stat KXS_trunc(IO_header *stream);
IO_stat KXS_close(IO_header *&stream);

// Sets the read position of a memory stream, clamped to its start and end.
void IO_set_stream(IO_header *stream, char *newptr);
