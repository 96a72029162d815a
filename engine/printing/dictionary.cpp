// The printer-settings dictionary and its "QDCT" blob.

#include "dictionary.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// The entries start at this offset, and the checksum covers only what lies beyond it.
const uint32_t header_size = 12;

void put32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t get32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// An entry's size in the blob: the key and length words and the data padded to 4 bytes (64 bits
// so that a length near 2^32 cannot wrap).
uint64_t entrysize(uint32_t length)
{
    // Adding 3 and clearing the low two bits rounds up: a length of 5 takes 8 + 8 = 16 bytes, a
    // length of 0 only the two words.
    return 8 + ((uint64_t(length) + 3) & ~uint64_t(3));
}

} // namespace

KXDictionary::~KXDictionary()
{
    while (nodes != nullptr) {
        Node *n = nodes;
        nodes = n->next;
        std::free(n->data);
        delete n;
    }
}

KXDictionary::Node *KXDictionary::Find(uint32_t key) const
{
    for (Node *n = nodes; n != nullptr; n = n->next)
        if (n->key == key)
            return n;
    return nullptr;
}

bool KXDictionary::Get(uint32_t key, KXString &value) const
{
    Node *n = Find(key);
    if (n == nullptr)
        return false;
    value.set(static_cast<const char *>(n->data), n->length);
    return true;
}

bool KXDictionary::Set(uint32_t key, const KXString &value)
{
    uint32_t length = value.getlength();
    // malloc(0) may return null, which would look like a lack of memory, so an empty value still
    // gets a block of one byte.
    void *copy = std::malloc(length != 0 ? length : 1);
    if (copy == nullptr)
        return false;
    if (length != 0)
        std::memcpy(copy, value.getstring(), length);
    Node *n = Find(key);
    if (n == nullptr) {
        n = new (std::nothrow) Node{nodes, key, nullptr, 0};
        if (n == nullptr) {
            std::free(copy);
            return false;
        }
        nodes = n;
    }
    // The old data goes only after the copy is made, so value may be a view of this same key's
    // bytes. A new node arrives here with null data, which free ignores.
    std::free(n->data);
    n->data = copy;
    n->length = length;
    return true;
}

void KXDictionary::Pickle(void *&blob, uint32_t &size) const
{
    blob = nullptr;
    size = 0;
    uint64_t total = header_size;
    for (Node *n = nodes; n != nullptr; n = n->next)
        total += entrysize(n->length);
    if (total > 0xFFFFFFFFu)
        return;
    uint8_t *out = new (std::nothrow) uint8_t[total];
    if (out == nullptr)
        return;
    std::memcpy(out, "QDCT", 4);
    put32(out + 4, uint32_t(total));
    // This word stays zero until the entries are written, because the checksum is taken over the
    // finished bytes.
    put32(out + 8, 0);
    uint8_t *p = out + header_size;
    for (Node *n = nodes; n != nullptr; n = n->next) {
        put32(p, n->key);
        put32(p + 4, n->length);
        if (n->length != 0)
            std::memcpy(p + 8, n->data, n->length);
        uint64_t padded = entrysize(n->length);
        // The block from new[] is uninitialised and the padding counts in the checksum, so without
        // the zeros equal dictionaries could give different blobs.
        std::memset(p + 8 + n->length, 0, size_t(padded - 8 - n->length));
        p += padded;
    }
    put32(out + 8, Checksum(out + header_size, uint32_t(total - header_size)));
    blob = out;
    size = uint32_t(total);
}

bool KXDictionary::Unpickle(const void *blob, uint32_t size)
{
    const uint8_t *in = static_cast<const uint8_t *>(blob);
    // The size test must come before the header is read, and the stored total must equal the size
    // given, so a truncated or extended blob is refused.
    if (in == nullptr || size < header_size || std::memcmp(in, "QDCT", 4) != 0 || get32(in + 4) != size ||
        get32(in + 8) != Checksum(in + header_size, size - header_size))
        return false;
    uint32_t offset = header_size;
    while (offset < size) {
        uint32_t left = size - offset;
        if (left < 8)
            return false;
        uint32_t key = get32(in + offset);
        uint32_t length = get32(in + offset + 4);
        // This bounds both the data and its padding by what is left; offset therefore never passes
        // size, and the loop ends exactly on it.
        if (entrysize(length) > left)
            return false;
        if (!Set(key, KXString(reinterpret_cast<const char *>(in + offset + 8), length)))
            return false;
        offset += uint32_t(entrysize(length));
    }
    return true;
}

uint32_t KXDictionary::Checksum(const void *data, uint32_t length)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t a = 1, b = 0;
    for (uint32_t i = 0; i < length; i++) {
        a += p[i];
        b += a;
        // A step adds at most 255, so a sum of up to 0xFFFFFF00 cannot wrap before this test. The
        // single byte 1 gives a = 2 and b = 2, hence 0x00020002.
        if (a > 0xFFFFFF00u)
            a %= 65521;
        if (b > 0xFFFFFF00u)
            b %= 65521;
    }
    return ((b % 65521) << 16) | (a % 65521);
}
