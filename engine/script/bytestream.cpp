// The object streams' buffering over stream handles, their tag headers and bounded reads.
#include "bytestream.h"

#include "stream.h"

// The stack-file string scrambler, defined in engine/stackfile (scrambler.h).
uint32_t KXX_encode_stream(uint32_t &count, const char *key, char *buffer, uint32_t len, bool final);
// Works in place: Fill hands it the block just read and then serves bytes out of that same buffer.
// It takes the buffer before the key, the reverse of KXX_encode_stream.
void KXX_de(char *buffer, const char *key, uint32_t len);

namespace
{

// The buffer of a stream over a handle.
const uint32_t kBufferSize = 16384;

// Blocks up to this size are allocated at once; longer ones grow as their bytes arrive, unless
// the stream's size shows they are there.
const uint32_t kWholeBlock = 1u << 20;

} // namespace

// On success the caller owns bytes and frees it with delete[]; on every failure it is null, since
// it is cleared first and set only at the end. A count of 0 that passes the checks still gives a
// one-byte buffer holding the NUL.
IO_stat IO_read_block(char *&bytes, uint32_t count, IO_header *stream)
{
    bytes = nullptr;
    if (stream == nullptr)
        return IO_ERROR;
    // A count past the end of the data is a damaged record: fail before allocating for it.
    bool known = false;
    int64_t at = KXS_tell(stream);
    uint64_t size = KXS_fsize(stream);
    // A reported size of 0 counts as real only for a fake stream; for others it is taken as
    // unknown, and the block is then read piecemeal.
    if (at >= 0 && size >= uint64_t(at) && (size > 0 || KXS_isfake(stream))) {
        if (uint64_t(count) > size - uint64_t(at))
            return IO_EOF;
        known = true;
    }
    // With an unknown size, a count of 3 MB starts at 1 MB and grows to 2 MB and then 3 MB, so a
    // false count costs little memory before the data runs out.
    size_t capacity = known || count <= kWholeBlock ? count : kWholeBlock;
    char *buffer = new (std::nothrow) char[capacity + 1];
    if (buffer == nullptr)
        return IO_ERROR;
    size_t filled = 0;
    while (filled < count) {
        // A stream of unknown size (a pipe): the buffer doubles only as bytes keep coming.
        if (filled == capacity) {
            size_t newcapacity = capacity * 2 < count ? capacity * 2 : count;
            char *grown = new (std::nothrow) char[newcapacity + 1];
            if (grown == nullptr) {
                delete[] buffer;
                return IO_ERROR;
            }
            memcpy(grown, buffer, filled);
            delete[] buffer;
            buffer = grown;
            capacity = newcapacity;
        }
        uint32_t n = uint32_t(capacity - filled);
        IO_stat stat = KXS_read(buffer + filled, 1, n, stream);
        if (stat != IO_NORMAL) {
            delete[] buffer;
            return stat;
        }
        filled += n;
    }
    buffer[count] = '\0';
    bytes = buffer;
    return IO_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Output

bool KXObjectOutputStream::grow(uint32_t needed)
{
    uint64_t newcap = capacity < 256 ? 256 : uint64_t(capacity) * 2;
    while (newcap < needed)
        newcap *= 2;
    if (newcap > UINT32_MAX)
        newcap = UINT32_MAX;
    char *nb = new (std::nothrow) char[newcap];
    if (nb == nullptr)
        return false;
    if (length != 0)
        memcpy(nb, buffer, length);
    delete[] buffer;
    buffer = nb;
    capacity = uint32_t(newcap);
    return true;
}

IO_stat KXObjectOutputStream::Write(const void *p_bytes, uint32_t count)
{
    if (count == 0)
        return IO_NORMAL;
    if (stream == nullptr) {
        // Comparing with the room left, rather than adding first, keeps length + count from
        // overflowing in the call to grow. Over memory a write is stored whole or not at all.
        if (count > limit - length)
            return IO_ERROR;
        if (count > capacity - length && !grow(length + count))
            return IO_ERROR;
        memcpy(buffer + length, p_bytes, count);
        length += count;
        return IO_NORMAL;
    }
    if (buffer == nullptr) {
        buffer = new (std::nothrow) char[kBufferSize];
        if (buffer == nullptr)
            return IO_ERROR;
        capacity = kBufferSize;
    }
    const char *from = static_cast<const char *>(p_bytes);
    // Over a handle the bytes go in by buffer-sized pieces, and a full buffer is flushed at once.
    // An error can therefore come after part of the value has already been written out.
    while (count != 0) {
        uint32_t n = capacity - length < count ? capacity - length : count;
        memcpy(buffer + length, from, n);
        length += n;
        from += n;
        count -= n;
        if (length == capacity) {
            IO_stat stat = Flush(false);
            if (stat != IO_NORMAL)
                return stat;
        }
    }
    return IO_NORMAL;
}

IO_stat KXObjectOutputStream::WriteTag(uint32_t tag, uint32_t size)
{
    // The size limit keeps bit 31 clear, which is how ReadTag tells the short form. Tag 5 with
    // size 300 gives 0x00012C05.
    if (tag <= 0xFF && size <= 0x7FFFFF)
        return WriteU32(tag | (size << 8));
    // The first word carries the low 23 bits of the size and the low 8 of the tag, the second the
    // rest. Tag 0x123 with size 0x1000000 gives 0x80000023 and 0x02000001.
    IO_stat stat = WriteU32(0x80000000u | ((size & 0x7FFFFF) << 8) | (tag & 0xFF));
    if (stat == IO_NORMAL)
        stat = WriteU32(((size >> 23) << 24) | ((tag >> 8) & 0xFFFFFF));
    return stat;
}

// The destructor only frees the buffer, so over a handle whatever has not been flushed by then is
// lost.
IO_stat KXObjectOutputStream::Flush(bool final)
{
    if (stream == nullptr)
        return IO_NORMAL;
    uint32_t ready = length;
    // The scrambler may declare fewer bytes ready than it was given; scrambled carries its count
    // from one flush to the next.
    if (key != nullptr)
        ready = KXX_encode_stream(scrambled, key, buffer, length, final);
    if (ready != 0) {
        IO_stat stat = KXS_write(buffer, 1, ready, stream);
        if (stat != IO_NORMAL)
            return stat;
        // Bytes held back move to the front, so that the next Write appends right after them.
        // Without a key everything is ready and nothing is moved.
        memmove(buffer, buffer + ready, length - ready);
        length -= ready;
    }
    return IO_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Input

IO_stat KXObjectInputStream::Fill()
{
    // Over memory the budget is 0 from the start, so this also ends reads there before the null
    // handle is touched.
    if (budget == 0)
        return IO_EOF;
    if (key != nullptr) {
        // The keyed block is scrambled as a whole: it is read and unscrambled in one part, its
        // last byte (stored plain) included.
        char *block;
        IO_stat stat = IO_read_block(block, budget, stream);
        if (stat != IO_NORMAL)
            return stat;
        KXX_de(block, key, budget);
        delete[] owned;
        owned = block;
        bytes = owned;
        consumed += position;
        length = budget;
        position = 0;
        // With the budget spent, a later call returns IO_EOF, so a keyed block is loaded only
        // once.
        budget = 0;
        return IO_NORMAL;
    }
    if (owned == nullptr) {
        owned = new (std::nothrow) char[kBufferSize];
        if (owned == nullptr)
            return IO_ERROR;
        bytes = owned;
    }
    uint32_t unread = length - position;
    if (unread != 0 && position != 0)
        memmove(owned, owned + position, unread);
    // Added before position is cleared, so getposition() gives the same value across a refill and
    // an earlier Mark stays valid.
    consumed += position;
    position = 0;
    length = unread;
    // Capped by the budget so that the handle is never read past the block: a block of 20000 bytes
    // is taken as 16384 and then 3616.
    uint32_t n = kBufferSize - unread < budget ? kBufferSize - unread : budget;
    uint32_t got = n;
    IO_stat stat = KXS_read(owned + length, 1, got, stream);
    length += got;
    budget -= got;
    if (got == n)
        return stat;
    // The handle ended inside the block: what came is delivered, and no more is asked for.
    budget = 0;
    // A short read that brought some bytes counts as success; the cleared budget makes the
    // following Fill return IO_EOF.
    if (stat == IO_ERROR || got == 0)
        return stat == IO_NORMAL ? IO_EOF : stat;
    return IO_NORMAL;
}

IO_stat KXObjectInputStream::Read(void *dest, uint32_t count)
{
    // The remaining count includes bytes still expected from the handle. If the handle ends early,
    // the failure comes from Fill instead, after part of dest may have been filled.
    if (count > getremaining())
        return IO_EOF;
    char *to = static_cast<char *>(dest);
    while (count != 0) {
        if (position == length) {
            IO_stat stat = Fill();
            if (stat != IO_NORMAL)
                return stat;
        }
        uint32_t n = length - position < count ? length - position : count;
        if (to != nullptr) {
            memcpy(to, bytes + position, n);
            to += n;
        }
        position += n;
        count -= n;
    }
    return IO_NORMAL;
}

// The text may span several fills, so each piece is appended to a growing copy: "ab" at the end of
// one buffer and "c" with its NUL in the next give "abc". r_text is set only on success, and the
// caller releases it with free().
IO_stat KXObjectInputStream::ReadCString(char *&r_text)
{
    char *text = nullptr;
    size_t have = 0;
    for (;;) {
        if (position == length) {
            IO_stat stat = Fill();
            if (stat != IO_NORMAL) {
                free(text);
                return stat;
            }
        }
        const char *start = bytes + position;
        const void *nul = memchr(start, 0, length - position);
        uint32_t n = nul != nullptr ? uint32_t(static_cast<const char *>(nul) - start) : length - position;
        // An empty piece is skipped only while there is no text yet, which is what leaves an empty
        // string null.
        if (n != 0 || text != nullptr) {
            char *grown = static_cast<char *>(realloc(text, have + n + 1));
            if (grown == nullptr) {
                free(text);
                return IO_ERROR;
            }
            text = grown;
            memcpy(text + have, start, n);
            have += n;
            text[have] = '\0';
        }
        position += n;
        if (nul != nullptr) {
            position += 1;
            r_text = text;
            return IO_NORMAL;
        }
    }
}

IO_stat KXObjectInputStream::ReadTag(uint32_t &r_tag, uint32_t &r_size, uint32_t &r_headerlength)
{
    uint32_t first;
    IO_stat stat = ReadU32(first);
    if (stat != IO_NORMAL)
        return stat;
    if ((first & 0x80000000u) == 0) {
        r_tag = first & 0xFF;
        r_size = first >> 8;
        r_headerlength = 4;
        return IO_NORMAL;
    }
    uint32_t second;
    stat = ReadU32(second);
    if (stat != IO_NORMAL)
        return stat;
    // Shifting the second word left by 8 drops its size byte. The words 0x80000023 and 0x02000001
    // give back tag 0x123 and size 0x1000000.
    r_tag = (first & 0xFF) | (second << 8);
    r_size = ((first >> 8) & 0x7FFFFF) | ((second >> 24) << 23);
    r_headerlength = 8;
    return IO_NORMAL;
}

IO_stat KXObjectInputStream::Skip(uint32_t n)
{
    // Summed in 64 bits so that a large n cannot wrap round to a position already passed. With the
    // mark at 10 and the position at 14, Skip(20) drops 16 bytes to reach 30.
    uint64_t target = uint64_t(mark) + n;
    uint32_t at = getposition();
    if (at > target)
        return IO_ERROR;
    if (target - at > getremaining())
        return IO_EOF;
    return Read(nullptr, uint32_t(target - at));
}
