// The frame stack of handler calls: its chunks.

#include "argframe.h"

#include <cstdlib>

KXFramestack KXframes;

static const size_t FRAME_CHUNK = 64 * 1024;

KXFramestack::~KXFramestack()
{
    for (Chunk &c : chunks)
        free(c.base);
    chunks.clear();
    top = 0;
    base = at = limit = nullptr;
}

void KXFramestack::usechunk(size_t i)
{
    // The chunk left keeps how much of it is used.
    if (top < chunks.size())
        chunks[top].used = (size_t)(at - base);
    top = i;
    Chunk &c = chunks[i];
    base = c.base;
    at = c.base + c.used;
    limit = c.base + c.size;
}

void *KXFramestack::takeslow(size_t bytes)
{
    // The chunk in use is full (or there is none): the next one, which is empty.
    size_t next = top < chunks.size() && at != base ? top + 1 : top;
    if (next < chunks.size() && chunks[next].size < bytes) {
        free(chunks[next].base);
        chunks.erase(chunks.begin() + (std::ptrdiff_t)next);
    }
    if (next >= chunks.size() || chunks[next].size < bytes) {
        size_t size = bytes > FRAME_CHUNK ? bytes : FRAME_CHUNK;
        char *room = (char *)malloc(size);
        if (room == nullptr)
            return nullptr;
        chunks.insert(chunks.begin() + (std::ptrdiff_t)next, Chunk{room, size, 0});
    }
    usechunk(next);
    at += bytes;
    return base;
}
