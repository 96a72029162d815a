// IO_header streams and the KXS_ functions that open, read, write, seek and close them.
#include "stream.h"

#include "osservices.h"
#include "paths.h"
#include "serial.h"
#include "util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The buffer of a file stream, and the own write buffer of a stream being saved to.
const size_t FILEBUFFER = 65536;
const uint32_t WRITEBUFFER = FILEBUFFER;

bool iswritestream(const IO_header *s)
{
    return (s->flags & IO_FAKEWRITE) != 0;
}

bool isreadstream(const IO_header *s)
{
    return s->fptr == nullptr && (s->flags & IO_FAKE) != 0 && !iswritestream(s);
}

IO_header *newfilestream(FILE *f)
{
    IO_header *h = new IO_header;
    h->fptr = f;
    return h;
}

// A device opens with the serial settings of the serialControlString. A device that is not a
// terminal takes none and stays open.
void setdevice(FILE *f)
{
    KXS_setupserial(fileno(f), KXserialcontrolstring);
}

// Reads the rest of a regular file into a memory read stream that owns its bytes; null when the
// file is not regular, is too large for a memory stream, or cannot be read whole.
IO_header *mapfile(FILE *f)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        uint64_t(st.st_size) >= UINT32_MAX)
        return nullptr;
    uint32_t size = uint32_t(st.st_size);
    char *bytes = new (std::nothrow) char[size + 1];
    if (bytes == nullptr)
        return nullptr;
    KXS_largebuffer(bytes, size);
    if (size != 0 && fread(bytes, 1, size, f) != size) {
        delete[] bytes;
        return nullptr;
    }
    IO_header *h = new IO_header;
    h->buffer = h->ioptr = bytes;
    h->len = size;
    h->flags = IO_FAKE | IO_OWNED;
    return h;
}

// Writes total bytes to a file stream; returns how many were written. A pipe to a process is
// non-blocking and unbuffered: when it is full, wait until the process reads, or until the
// script is stopped.
size_t filewrite(IO_header *stream, const void *src, size_t total)
{
    size_t done = fwrite(src, 1, total, stream->fptr);
    while (done < total && ferror(stream->fptr) && (errno == EAGAIN || errno == EINTR) && !KXabortscript &&
           KXtermrequests == 0) {
        clearerr(stream->fptr);
        struct pollfd pfd = {fileno(stream->fptr), POLLOUT, 0};
        poll(&pfd, 1, 250);
        done += fwrite((const char *)src + done, 1, total - done, stream->fptr);
    }
    return done;
}

// A write of the stream's own buffer failed: that call and every later write fail, and the
// buffered bytes are dropped (the file is incomplete either way).
IO_stat failwrites(IO_header *stream)
{
    stream->flags |= IO_WRITEFAILED;
    stream->wcapacity = stream->wfill = stream->wpos = 0;
    return IO_ERROR;
}

// Writes out the stream's own buffer (when it has one); the file then stands at the stream's
// position, which becomes the buffer's new base.
IO_stat writeout(IO_header *stream)
{
    if (stream->wbuffer == nullptr)
        return IO_NORMAL;
    if (stream->flags & IO_WRITEFAILED)
        return IO_ERROR;
    if (stream->wfill == 0)
        return IO_NORMAL;
    int64_t at = stream->wbase + stream->wpos;
    if (filewrite(stream, stream->wbuffer, stream->wfill) != stream->wfill)
        return failwrites(stream);
    if (stream->wpos != stream->wfill && fseeko(stream->fptr, at, SEEK_SET) != 0)
        return failwrites(stream);
    stream->wbase = at;
    stream->wfill = stream->wpos = 0;
    return IO_NORMAL;
}

// After the file itself was moved (a read, a seek from its end): the buffer's base follows it.
void rebase(IO_header *stream)
{
    if (stream->wbuffer != nullptr) {
        off_t at = ftello(stream->fptr);
        if (at >= 0)
            stream->wbase = at;
        else
            failwrites(stream);
    }
}

IO_stat bufferedwrite(IO_header *stream, const void *src, size_t total)
{
    if (stream->flags & IO_WRITEFAILED)
        return IO_ERROR;
    if (total <= size_t(stream->wcapacity - stream->wpos)) {
        memcpy(stream->wbuffer + stream->wpos, src, total);
        stream->wpos += uint32_t(total);
        if (stream->wpos > stream->wfill)
            stream->wfill = stream->wpos;
        return IO_NORMAL;
    }
    if (writeout(stream) != IO_NORMAL)
        return IO_ERROR;
    if (total < stream->wcapacity) {
        memcpy(stream->wbuffer, src, total);
        stream->wpos = stream->wfill = uint32_t(total);
        return IO_NORMAL;
    }
    // A run longer than the buffer goes straight to the file.
    if (filewrite(stream, src, total) != total)
        return failwrites(stream);
    stream->wbase += int64_t(total);
    return IO_NORMAL;
}

} // namespace

bool KXS_bufferwrites(IO_header *stream)
{
    if (stream == nullptr || stream->fptr == nullptr || stream->wbuffer != nullptr)
        return false;
    // Only a file with positions: the buffer's bytes are placed by offset.
    off_t at = ftello(stream->fptr);
    if (at < 0)
        return false;
    // The C library's buffer is turned off (its memory becomes this one), so that a write that
    // fails is seen when this buffer goes out, not later in a buffer of its own.
    char *buffer = stream->filebuffer != nullptr ? stream->filebuffer : new (std::nothrow) char[WRITEBUFFER];
    if (buffer == nullptr || fflush(stream->fptr) != 0 || setvbuf(stream->fptr, nullptr, _IONBF, 0) != 0) {
        if (buffer != stream->filebuffer)
            delete[] buffer;
        return false;
    }
    stream->filebuffer = nullptr;
    stream->wbuffer = buffer;
    stream->wcapacity = WRITEBUFFER;
    stream->wfill = stream->wpos = 0;
    stream->wbase = at;
    return true;
}

namespace
{

// Opens a named pipe without waiting for the other end, which may never come (and a wait in
// the open itself is one that no interrupt or termination request could end): read, it gives
// the end of the data until a writer has written; written, it fails while nobody reads it.
// The stream then blocks as any other. Null when the pipe cannot be opened so.
FILE *openpipe(const char *path, const char *mode)
{
    int flags = strchr(mode, '+') != nullptr ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    int now = fcntl(fd, F_GETFL);
    FILE *f = now != -1 && fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != -1 ? fdopen(fd, mode) : nullptr;
    if (f == nullptr)
        close(fd);
    return f;
}

} // namespace

IO_header *KXS_open(const char *path, const char *mode, bool map, bool device, uint32_t offset)
{
    char *resolved = KXS_resolvepath(path);
    if (resolved == nullptr)
        return nullptr;
    char *utfpath = path2utf(resolved);
    FILE *f = nullptr;
    bool created = false;
    struct stat st;
    if (!device && stat(utfpath, &st) == 0 && S_ISFIFO(st.st_mode)) {
        f = openpipe(utfpath, mode);
        delete[] utfpath;
        if (f == nullptr)
            return nullptr;
        return newfilestream(f);
    }
    if (device) {
        f = fopen(utfpath, mode);
        if (f != nullptr)
            setdevice(f);
    } else {
        FILE *probe = fopen(utfpath, "rb");
        if (probe == nullptr && path != nullptr)
            probe = fopen(path, "rb");
        if (probe != nullptr) {
            if (strcmp(mode, "rb") == 0)
                f = probe;
            else {
                fclose(probe);
                f = fopen(utfpath, mode);
            }
        } else {
            f = fopen(utfpath, mode);
            created = true;
        }
        if (f == nullptr && strcmp(mode, "rb") != 0)
            f = fopen(utfpath, "wb+");
        if (created && f != nullptr)
            KXS_setfiletype(path);
    }
    delete[] utfpath;
    if (f == nullptr)
        return nullptr;
    // A file read a line at a time makes a sixteenth of the system calls of the default buffer
    // (4 KB). The C library takes the size only with a buffer given: the stream owns it.
    char *filebuffer = nullptr;
    if (!device) {
        filebuffer = new (std::nothrow) char[FILEBUFFER];
        if (filebuffer != nullptr)
            setvbuf(f, filebuffer, _IOFBF, FILEBUFFER);
    }
    if (map && strcmp(mode, "rb") == 0) {
        IO_header *m = mapfile(f);
        if (m != nullptr) {
            fclose(f);
            delete[] filebuffer;
            if (offset != 0)
                KXS_seek_set(m, offset);
            return m;
        }
        rewind(f);
    }
    IO_header *h = newfilestream(f);
    h->filebuffer = filebuffer;
    if (offset != 0)
        KXS_seek_set(h, offset);
    if (strcmp(mode, "ab") == 0)
        h->flags |= IO_APPEND;
    return h;
}

IO_header *KXS_dopen(int fd, const char *mode)
{
    FILE *f = fdopen(fd, mode);
    if (f == nullptr)
        return nullptr;
    if (mode[0] == 'w')
        setvbuf(f, nullptr, _IONBF, 0);
    return newfilestream(f);
}

IO_header *KXS_fakeopen(const char *bytes, uint32_t length)
{
    IO_header *h = new IO_header;
    h->buffer = h->ioptr = const_cast<char *>(bytes);
    h->len = length;
    h->flags = IO_FAKE;
    return h;
}

IO_header *KXS_fakeopenwrite()
{
    IO_header *h = new IO_header;
    h->flags = IO_FAKE | IO_FAKEWRITE;
    return h;
}

IO_stat KXS_fakeclosewrite(IO_header *&stream, char *&bytes, uint32_t &length)
{
    IO_stat stat = IO_ERROR;
    bytes = nullptr;
    length = 0;
    if (stream != nullptr && iswritestream(stream)) {
        // The caller owns the bytes as a new[] buffer, like every other buffer the engine hands
        // over (an exec point can take it with grabbuffer).
        length = stream->len;
        bytes = new (std::nothrow) char[length != 0 ? length : 1];
        if (bytes != nullptr) {
            if (length != 0)
                memcpy(bytes, stream->buffer, length);
            stat = IO_NORMAL;
        } else
            length = 0;
        free(stream->buffer);
        stream->buffer = nullptr;
    }
    KXS_close(stream);
    return stat;
}

uint32_t KXS_faketell(IO_header *stream)
{
    return stream->len;
}

void KXS_fakewriteat(IO_header *stream, uint32_t offset, const void *bytes, uint32_t count)
{
    // Only bytes already written may be overwritten.
    if (offset > stream->len || count > stream->len - offset)
        return;
    memcpy(stream->buffer + offset, bytes, count);
}

bool KXS_isfake(IO_header *stream)
{
    return (stream->flags & (IO_FAKE | IO_FAKEWRITE)) != 0;
}

IO_stat KXS_read(void *dest, uint32_t size, uint32_t &count, IO_header *stream)
{
    if (KXabortscript || stream == nullptr || iswritestream(stream)) {
        count = 0;
        return IO_ERROR;
    }
    if (size == 0) {
        count = 0;
        return IO_NORMAL;
    }
    uint64_t want = uint64_t(size) * count;
    if (stream->fptr != nullptr) {
        if (writeout(stream) != IO_NORMAL) {
            count = 0;
            return IO_ERROR;
        }
        size_t got = fread(dest, 1, want, stream->fptr);
        count = uint32_t(got / size);
        rebase(stream);
        if (got == want)
            return IO_NORMAL;
        if (feof(stream->fptr)) {
            stream->flags |= IO_SEENEOF;
            return IO_EOF;
        }
        return IO_ERROR;
    }
    uint32_t left = stream->len - uint32_t(stream->ioptr - stream->buffer);
    IO_stat stat = IO_NORMAL;
    if (want > left) {
        count = left / size;
        stat = IO_EOF;
    }
    uint32_t n = count * size;
    if (n != 0)
        memcpy(dest, stream->ioptr, n);
    stream->ioptr += n;
    return stat;
}

IO_stat KXS_write(const void *src, uint32_t size, uint32_t count, IO_header *stream)
{
    if (stream == nullptr)
        return IO_ERROR;
    if (iswritestream(stream))
        return KXU_dofakewrite(stream->buffer, stream->len, src, size, count);
    if (stream->fptr == nullptr)
        return IO_ERROR;
    size_t total = size_t(size) * count;
    if (stream->wbuffer != nullptr)
        return bufferedwrite(stream, src, total);
    return filewrite(stream, src, total) == total ? IO_NORMAL : IO_ERROR;
}

void IO_set_stream(IO_header *stream, char *newptr)
{
    if (newptr < stream->buffer)
        newptr = stream->buffer;
    else if (newptr > stream->buffer + stream->len)
        newptr = stream->buffer + stream->len;
    stream->ioptr = newptr;
}

namespace
{

// Moves a memory stream's position to base + offset, clamped to its bytes; the arithmetic is
// done on offsets so that no out-of-range pointer is ever formed.
void fakeseek(IO_header *stream, int64_t base, int64_t offset)
{
    int64_t pos = base + offset;
    if (pos < 0)
        pos = 0;
    if (pos > int64_t(stream->len))
        pos = stream->len;
    stream->ioptr = stream->buffer + pos;
}

IO_stat fileseek(IO_header *stream, int64_t offset, int whence)
{
    if (stream->wbuffer != nullptr) {
        if (whence == SEEK_CUR) {
            offset += stream->wbase + stream->wpos;
            whence = SEEK_SET;
        }
        // A position among the buffered bytes (the length of a block written just before) is
        // reached without writing them out.
        if (whence == SEEK_SET && !(stream->flags & IO_WRITEFAILED) && offset >= stream->wbase &&
            offset - stream->wbase <= int64_t(stream->wfill)) {
            stream->wpos = uint32_t(offset - stream->wbase);
            return IO_NORMAL;
        }
        if (writeout(stream) != IO_NORMAL)
            return IO_ERROR;
    }
    if (fseeko(stream->fptr, offset, whence) != 0)
        return IO_ERROR;
    rebase(stream);
    return IO_NORMAL;
}

} // namespace

IO_stat KXS_seek_set(IO_header *stream, int64_t offset)
{
    if (stream->fptr != nullptr)
        return fileseek(stream, offset, SEEK_SET);
    fakeseek(stream, 0, offset);
    return IO_NORMAL;
}

IO_stat KXS_seek_cur(IO_header *stream, int64_t offset)
{
    if (stream->fptr != nullptr)
        return fileseek(stream, offset, SEEK_CUR);
    fakeseek(stream, stream->ioptr - stream->buffer, offset);
    return IO_NORMAL;
}

IO_stat KXS_seek_end(IO_header *stream, int64_t offset)
{
    if (stream->fptr != nullptr)
        return fileseek(stream, offset, SEEK_END);
    fakeseek(stream, stream->len, offset);
    return IO_NORMAL;
}

int64_t KXS_tell(IO_header *stream)
{
    if (stream->wbuffer != nullptr)
        return stream->wbase + stream->wpos;
    if (stream->fptr != nullptr)
        return ftello(stream->fptr);
    if (iswritestream(stream))
        return stream->len;
    return stream->ioptr - stream->buffer;
}

IO_stat KXS_putback(char c, IO_header *stream)
{
    if (stream->fptr != nullptr) {
        if (writeout(stream) != IO_NORMAL || ungetc((unsigned char)c, stream->fptr) == EOF)
            return IO_ERROR;
        rebase(stream);
        return IO_NORMAL;
    }
    if (isreadstream(stream))
        fakeseek(stream, stream->ioptr - stream->buffer, -1);
    return IO_NORMAL;
}

bool KXS_eof(IO_header *stream)
{
    if (stream->fptr != nullptr)
        return feof(stream->fptr) != 0;
    if (iswritestream(stream))
        return true;
    return uint32_t(stream->ioptr - stream->buffer) == stream->len;
}

IO_stat KXS_flush(IO_header *stream)
{
    if (stream->fptr != nullptr && (writeout(stream) != IO_NORMAL || fflush(stream->fptr) != 0))
        return IO_ERROR;
    return IO_NORMAL;
}

IO_stat KXS_sync(IO_header *stream)
{
    if (stream->fptr != nullptr) {
        if (writeout(stream) != IO_NORMAL)
            return IO_ERROR;
        off_t pos = ftello(stream->fptr);
        if (pos < 0 || fseeko(stream->fptr, pos, SEEK_SET) != 0)
            return IO_ERROR;
    }
    return IO_NORMAL;
}

void KXS_largebuffer(void *bytes, uint64_t size)
{
    const uintptr_t large = uintptr_t(2) << 20;
    if (size < 2 * large)
        return;
    // The whole large pages inside the buffer; the advice is only a hint, its failure harmless.
    uintptr_t start = (uintptr_t(bytes) + large - 1) & ~(large - 1);
    uintptr_t end = (uintptr_t(bytes) + size) & ~(large - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

#if defined(__linux__) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25 // older headers; a kernel without it refuses the advice
#endif

namespace
{
int heapruns = 0;          // the runs of KXS_heapahead going on
uintptr_t heapadvised = 0; // the end of the heap asked for large pages so far
} // namespace

void KXS_heapahead(bool start)
{
#if defined(__GLIBC__) && defined(M_TOP_PAD)
    if (start) {
        if (heapruns++ != 0)
            return;
    } else if (heapruns == 0 || --heapruns != 0) {
        return;
    }
    if (start) {
        // The allocator grows the heap 32 MB at a time. Setting any of its sizes stops it
        // adapting the size above which blocks are mapped on their own and the free memory it
        // keeps at the top to what the program frees; they are set to where it would adapt
        // them to (as when sockets are used), so that large blocks are still reused.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_TOP_PAD, 32 << 20);
        heapadvised = uintptr_t(sbrk(0));
    } else {
        KXS_heapgrown();
        mallopt(M_TOP_PAD, 128 << 10);
    }
#else
    (void)start;
#endif
}

void KXS_heapgrown()
{
#if defined(__GLIBC__) && defined(M_TOP_PAD)
    if (heapruns == 0)
        return;
    // A step the heap has grown since is faulted in large pages from now on. The 2 MB where
    // it starts already has small pages (those the allocator and the objects made since the
    // step touched, and the end of the step before): they are gathered into a large one.
    uintptr_t end = uintptr_t(sbrk(0));
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE)), large = uintptr_t(2) << 20;
    uintptr_t start = (heapadvised + page - 1) & ~(page - 1);
    if (end == uintptr_t(-1) || end <= start)
        return;
    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
    uintptr_t first = start & ~(large - 1);
    if (first + large <= end)
        madvise(reinterpret_cast<void *>(first), large, MADV_COLLAPSE);
    heapadvised = end;
#endif
}

uint64_t KXS_fsize(IO_header *stream)
{
    if (stream->fptr != nullptr) {
        // Bytes still buffered belong to the file.
        if (stream->wbuffer != nullptr && (writeout(stream) != IO_NORMAL || fflush(stream->fptr) != 0))
            return 0;
        struct stat st;
        if (fstat(fileno(stream->fptr), &st) != 0)
            return 0;
        return uint64_t(st.st_size);
    }
    return stream->len;
}

IO_stat KXS_trunc(IO_header *stream)
{
    if (stream->fptr == nullptr || writeout(stream) != IO_NORMAL)
        return IO_ERROR;
    fflush(stream->fptr);
    off_t pos = ftello(stream->fptr);
    if (pos < 0 || ftruncate(fileno(stream->fptr), pos) != 0)
        return IO_ERROR;
    return IO_NORMAL;
}

IO_stat KXS_close(IO_header *&stream)
{
    if (stream == nullptr)
        return IO_NORMAL;
    IO_stat stat = IO_NORMAL;
    if (stream->fptr != nullptr) {
        // Bytes the close writes out can fail too (a full disk): the close then reports it.
        if (writeout(stream) != IO_NORMAL)
            stat = IO_ERROR;
        if (fclose(stream->fptr) != 0)
            stat = IO_ERROR;
        delete[] stream->filebuffer;
        delete[] stream->wbuffer;
    } else if (!(stream->flags & IO_FAKE) || (stream->flags & IO_OWNED))
        delete[] stream->buffer;
    else if (iswritestream(stream))
        free(stream->buffer); // bytes nobody took with KXS_fakeclosewrite
    delete stream;
    stream = nullptr;
    return stat;
}
