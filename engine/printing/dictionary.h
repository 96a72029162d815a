// KXDictionary: binary values under four-character keys, with a flat serialised form (the "QDCT"
// blob) that the printer-settings property hands to scripts and takes back. The blob is a stored
// format: big-endian header "QDCT", total size and a checksum of the entries, then the entries
// (key, length, data padded with zeros to a multiple of 4).
#pragma once

#include "kxstring.h"

#include <cstdint>

// A four-character key, the first character in the most significant byte.
constexpr uint32_t KX_DICTIONARY_KEY(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

class KXDictionary
{
  public:
    struct Node {
        Node *next;
        uint32_t key;
        void *data; // malloc'd copy
        uint32_t length;
    };

    KXDictionary() = default;
    KXDictionary(const KXDictionary &) = delete;
    KXDictionary &operator=(const KXDictionary &) = delete;
    ~KXDictionary();

    // The node holding the key, or null.
    Node *Find(uint32_t key) const;
    // A view of the stored bytes (valid until the key is set again or the dictionary goes);
    // false when the key is absent.
    bool Get(uint32_t key, KXString &value) const;
    // Copies the bytes: an existing key's data is replaced in place, a new key goes at the head.
    // False when there is no memory (the dictionary is unchanged).
    bool Set(uint32_t key, const KXString &value);
    // A new[] blob the caller frees, and its size; null and 0 when it cannot be made.
    void Pickle(void *&blob, uint32_t &size) const;
    // Adds the blob's entries; true when the whole blob is valid. Entries read before a fault
    // stay: callers use a fresh dictionary for each blob.
    bool Unpickle(const void *blob, uint32_t size);
    // The blob checksum: Adler-32's running sums kept in 32 bits and reduced only when they pass
    // 0xFFFFFF00, so that data of 5804 bytes or more may differ from a standard Adler-32.
    static uint32_t Checksum(const void *data, uint32_t length);

  private:
    Node *nodes = nullptr;
};
