// Script arrays: the hash table of elements, key lookup, iteration and the extents of
// matrix-like keys.

#include "array.h"

#include "execpoint.h"
#include "numconv.h"
#include "variable.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// ---- elements ----

KXHashentry *KXHashentry::create(const char *p_key, uint32_t p_length, uint32_t p_hash)
{
    // The key's text lives in the same block, after the fields, with a closing zero byte. The
    // block is never smaller than the struct itself, since a short key can end before the struct's
    // own tail.
    size_t size = offsetof(KXHashentry, key) + (size_t)p_length + 1;
    char *block = new char[size < sizeof(KXHashentry) ? sizeof(KXHashentry) : size];
    KXHashentry *e = reinterpret_cast<KXHashentry *>(block);
    e->next = nullptr;
    e->hash = p_hash;
    e->keylength = p_length;
    // The block is raw chars, so the value is constructed in place here, and destroy must run its
    // destructor by hand before it frees the chars.
    new (&e->value) KXVariableValue();
    if (p_length != 0)
        memcpy(e->key, p_key, p_length);
    e->key[p_length] = '\0';
    return e;
}

void KXHashentry::destroy(KXHashentry *entry)
{
    if (entry == nullptr)
        return;
    entry->value.~KXVariableValue();
    delete[] reinterpret_cast<char *>(entry);
}

// ---- buckets ----

namespace
{

// The count of arrays holding a table's buckets, stored just before the first bucket.
struct alignas(KXHashentry *) BucketsHead {
    uint32_t refs;
};

// Works only on a non-null pointer that came from newbuckets; callers test the table first.
BucketsHead *headof(KXHashentry **table)
{
    return reinterpret_cast<BucketsHead *>(reinterpret_cast<char *>(table) - sizeof(BucketsHead));
}

// n empty buckets, held by one array.
KXHashentry **newbuckets(uint32_t n)
{
    // The count and the buckets share one allocation. The head's alignment makes its size a
    // multiple of a pointer's alignment, so the buckets after it are aligned too.
    char *block =
        static_cast<char *>(::operator new(sizeof(BucketsHead) + sizeof(KXHashentry *) * (size_t)n));
    new (block) BucketsHead{1};
    KXHashentry **slots = reinterpret_cast<KXHashentry **>(block + sizeof(BucketsHead));
    for (uint32_t i = 0; i < n; i++)
        slots[i] = nullptr;
    return slots;
}

// Frees the buckets alone. The elements must already have been destroyed or linked into another
// table.
void deletebuckets(KXHashentry **table)
{
    ::operator delete(headof(table));
}

} // namespace

// ---- table ----

uint32_t KXVariableArray::sharecount() const
{
    return table != nullptr ? headof(table)->refs : 0;
}

// Overwrites the table and extents without releasing them, so the array must hold neither when
// this is called.
void KXVariableArray::presethash(uint32_t n)
{
    if (n == 0)
        n = 1;
    table = newbuckets(n);
    tablesize = n;
    nfilled = 0;
    keysize = 0;
    // Two dimensions with null extents is the mark of an array that has seen no key yet: the next
    // key then sets the shape in extentfromkey.
    dimensions = 2;
    extents = nullptr;
}

void KXVariableArray::resizehash(uint32_t n)
{
    if (n == 0)
        n = tablesize != 0 ? tablesize * 2 : 8;
    // The elements are relinked below, not copied, so another array holding the same table would
    // find its chains broken.
    unshare();
    KXHashentry **newtable = newbuckets(n);
    uint32_t mask = n - 1;
    for (uint32_t i = 0; i < tablesize; i++) {
        KXHashentry *e = table[i];
        while (e != nullptr) {
            KXHashentry *next = e->next;
            uint32_t b = e->hash & mask;
            // A count that is not a power of two still gives a bucket below n.
            if (b >= n)
                b %= n;
            // Each element is put at the head of its new chain, so the order within a chain can
            // change. With hash 13, growing from 8 to 16 buckets moves an element from bucket 5 to
            // bucket 13.
            e->next = newtable[b];
            newtable[b] = e;
            e = next;
        }
    }
    if (table != nullptr)
        deletebuckets(table);
    table = newtable;
    tablesize = n;
}

// The last array holding the table destroys the elements; earlier ones only lower the count. The
// fields keep their old values, so they must be set again before the array is used.
void KXVariableArray::freehash()
{
    if (table != nullptr && --headof(table)->refs == 0) {
        for (uint32_t i = 0; i < tablesize; i++) {
            KXHashentry *e = table[i];
            while (e != nullptr) {
                KXHashentry *next = e->next;
                KXHashentry::destroy(e);
                e = next;
            }
        }
        deletebuckets(table);
    }
    // Extents belong to each array alone, even while the table is shared, because copytable
    // duplicates them.
    delete[] extents;
}

// Kept out of line: a look-up by a walked key never hashes, and its fast path then needs few
// registers.
__attribute__((noinline)) uint32_t KXVariableArray::computehash(const KXString &key)
{
    // Bytes are folded before hashing so that keys differing only in case get equal hashes and
    // share a chain, which look-ups ignoring case depend on. Folded bytes 97 and 98 give 97 * 9 +
    // 98 = 971, which is bucket 3 of 8. The sum wraps at 32 bits, and an empty key hashes to 0.
    uint32_t h = 0;
    const unsigned char *p = (const unsigned char *)key.sptr;
    for (uint32_t i = 0; i < key.length; i++)
        h = h * 9 + KXlowercasingtable[p[i]];
    return h;
}

// The bucket of a hash; masking gives it for power-of-two counts, and the remainder keeps a
// table of any other count in range.
static inline uint32_t bucketof(uint32_t hash, uint32_t tablesize)
{
    // tablesize must not be 0, or the remainder would divide by zero; callers check this first.
    uint32_t b = hash & (tablesize - 1);
    return b < tablesize ? b : b % tablesize;
}

KXVariableArray::Walkedkey KXVariableArray::s_walkedkey = {nullptr, 0, 0};

// keysequal of two different texts.
__attribute__((noinline)) static bool samekeytext(const char *a, const char *b, uint32_t length,
                                                  bool casesensitive)
{
    // Both texts must have the same length, which callers compare beforehand.
    if (casesensitive)
        return memcmp(a, b, length) == 0;
    const unsigned char *x = (const unsigned char *)a;
    const unsigned char *y = (const unsigned char *)b;
    for (uint32_t i = 0; i < length; i++)
        if (x[i] != y[i] && KXlowercasingtable[x[i]] != KXlowercasingtable[y[i]])
            return false;
    return true;
}

static inline bool keysequal(const char *a, const char *b, uint32_t length, bool casesensitive)
{
    // The key's own text (a `repeat for each key` variable refers to it) is equal in any case.
    return a == b || samekeytext(a, b, length, casesensitive);
}

// The element of key in the chain of its hash: the first whose hash, length and text match.
__attribute__((noinline)) static KXHashentry *findinchain(KXHashentry *e, uint32_t h, const KXString &key,
                                                          bool casesensitive)
{
    // Elements added with case respected can differ only in case, with equal hashes. A look-up
    // that ignores case then returns whichever stands first in the chain.
    for (; e != nullptr; e = e->next)
        if (e->hash == h && e->keylength == key.length &&
            keysequal(e->key, key.sptr, key.length, casesensitive))
            return e;
    return nullptr;
}

KXHashentry *KXVariableArray::findhash(const KXString &key, bool casesensitive) const
{
    if (table == nullptr || tablesize == 0)
        return nullptr;
    const uint32_t h = hashof(key);
    KXHashentry *head = table[bucketof(h, tablesize)];
    // The walked key's own element heading its chain is the first match: found without a call.
    if (head != nullptr && head->key == key.sptr && head->keylength == key.length)
        return head;
    return findinchain(head, h, key, casesensitive);
}

// Without add, the table stays shared and the result is null when the key is absent. With add, the
// array gets a table of its own and a missing key gets a new element with a default value.
KXHashentry *KXVariableArray::lookuphash(const KXString &key, bool casesensitive, bool add)
{
    if (!add)
        return findhash(key, casesensitive);
    // The element found for adding may be changed by the caller.
    unshare();
    uint32_t h = computehash(key);
    if (table != nullptr && tablesize != 0) {
        for (KXHashentry *e = table[bucketof(h, tablesize)]; e != nullptr; e = e->next)
            if (e->hash == h && e->keylength == key.length &&
                keysequal(e->key, key.sptr, key.length, casesensitive))
                return e;
    }
    if (table == nullptr || tablesize == 0)
        presethash(8);
    // The count before the addition is compared, so a table of 8 buckets takes nine elements and
    // doubles to 16 when the tenth arrives.
    if (nfilled++ > tablesize)
        resizehash(0);
    KXHashentry *e = KXHashentry::create(key.sptr, key.length, h);
    extentfromkey(key);
    // keysize is the room getkeys needs: every key plus one line break each.
    keysize += key.length + 1;
    // The bucket is worked out after the possible resize, since it depends on the current
    // tablesize.
    uint32_t b = bucketof(h, tablesize);
    e->next = table[b];
    table[b] = e;
    return e;
}

// The entry is found by address in its chain, so a pointer from before the table was copied
// matches nothing. The entry must still be alive, as its hash is read to pick the chain.
void KXVariableArray::removehash(KXHashentry *entry)
{
    if (entry == nullptr || table == nullptr || tablesize == 0)
        return;
    KXHashentry **link = &table[bucketof(entry->hash, tablesize)];
    while (*link != nullptr && *link != entry)
        link = &(*link)->next;
    if (*link == nullptr)
        return; // not an element of this table
    *link = entry->next;
    nfilled--;
    keysize -= entry->keylength + 1;
    // The extents cannot be narrowed without reading the remaining keys, so they are dropped. One
    // dimension with null extents tells calcextents to rebuild them; an emptied array goes back to
    // the mark of having seen no key.
    delete[] extents;
    extents = nullptr;
    dimensions = nfilled == 0 ? 2 : 1;
    KXHashentry::destroy(entry);
}

void KXVariableArray::removehash(const KXString &key, bool casesensitive)
{
    // This comes before the look-up because copying makes new elements: an entry found earlier
    // would belong to the shared table.
    unshare();
    KXHashentry *e = lookuphash(key, casesensitive, false);
    if (e != nullptr)
        removehash(e);
}

// Shares the other array's table by raising its count; only the extents are duplicated. What this
// array held before is not released.
bool KXVariableArray::copytable(const KXVariableArray &other)
{
    tablesize = other.tablesize;
    nfilled = other.nfilled;
    keysize = other.keysize;
    dimensions = other.dimensions;
    extents = nullptr;
    if (other.extents != nullptr && other.dimensions != 0) {
        extents = new KXExtent[other.dimensions];
        memcpy(extents, other.extents, sizeof(KXExtent) * other.dimensions);
    }
    table = other.table;
    if (table != nullptr)
        headof(table)->refs++;
    return true;
}

bool KXVariableArray::copydeep(const KXVariableArray &other)
{
    copytable(other);
    if (table != nullptr) {
        // copytable counted this array as a holder, but copyelements is about to give it buckets
        // of its own. The count must drop while table still points at the shared ones; the other
        // array still holds them.
        headof(table)->refs--;
        copyelements(other, true);
    }
    return true;
}

// Needs a table that at least one other array holds: the old count is only lowered here, and
// nothing is freed if it reaches zero. The old pointer is kept because copyelements replaces
// table.
void KXVariableArray::copyshared()
{
    KXHashentry **shared = table;
    KXVariableArray from = *this;
    copyelements(from, false);
    headof(shared)->refs--;
}

// tablesize must already equal the other's, so that each chain is copied to the same bucket and
// the stored hashes need no recomputing.
void KXVariableArray::copyelements(const KXVariableArray &other, bool deep)
{
    table = newbuckets(tablesize);
    for (uint32_t i = 0; i < tablesize; i++) {
        // Keep each chain's order: append behind the last copied element.
        KXHashentry **tail = &table[i];
        for (const KXHashentry *e = other.table[i]; e != nullptr; e = e->next) {
            KXHashentry *c = KXHashentry::create(e->key, e->keylength, e->hash);
            if (deep && e->value.format == VF_ARRAY) {
                // The new value holds nothing yet, so its format is set by hand and copydeep fills
                // the array without anything to release.
                c->value.format = VF_ARRAY;
                c->value.array.copydeep(e->value.array);
            } else {
                c->value.copy(e->value);
            }
            *tail = c;
            tail = &c->next;
        }
    }
}

// Moves the table over, so the holder count stays the same: one holder replaces another. The other
// array is left with no table, and this array's former contents are not released.
void KXVariableArray::taketable(KXVariableArray *other)
{
    table = other->table;
    tablesize = other->tablesize;
    nfilled = other->nfilled;
    keysize = other->keysize;
    dimensions = other->dimensions;
    extents = other->extents;
    other->table = nullptr;
    other->tablesize = 0;
    other->nfilled = 0;
    other->keysize = 0;
    other->extents = nullptr;
    other->dimensions = 0;
}

Exec_stat KXVariableArray::getkeys(KXExecPoint &ep) const
{
    ep.clear();
    if (table == nullptr || nfilled == 0)
        return ES_NORMAL;
    char *out = ep.getbuffer(keysize);
    if (out == nullptr)
        return ES_ERROR;
    uint32_t length = 0;
    for (uint32_t i = 0; i < tablesize; i++)
        for (const KXHashentry *e = table[i]; e != nullptr; e = e->next) {
            memcpy(out + length, e->key, e->keylength);
            length += e->keylength;
            out[length++] = '\n';
        }
    // The last line break is left off. Keys a and bc have a keysize of 5 and give a result of
    // length 4. The test for no elements above keeps length from being 0 here.
    ep.setsvalue(KXString(out, length - 1));
    return ES_NORMAL;
}

// Hands out pointers into the elements, not copies, so each lasts only as long as its element.
// Places beyond the number of elements are left unwritten.
void KXVariableArray::getkeys(char **keys, uint32_t max) const
{
    if (table == nullptr)
        return;
    uint32_t n = 0;
    for (uint32_t i = 0; i < tablesize && n < max; i++)
        for (KXHashentry *e = table[i]; e != nullptr && n < max; e = e->next)
            keys[n++] = e->key;
}

// A walk starts with index 0 and a null entry, then passes back the last result. index is the next
// bucket to open, so a resize during the walk could skip or repeat elements.
KXHashentry *KXVariableArray::getnextkey(uint32_t &index, KXHashentry *entry) const
{
    if (entry != nullptr && entry->next != nullptr)
        return entry->next;
    if (table == nullptr)
        return nullptr;
    while (index < tablesize) {
        KXHashentry *e = table[index++];
        if (e != nullptr)
            return e;
    }
    return nullptr;
}

void KXVariableArray::prefetchheads(uint32_t n) const
{
    if (table == nullptr)
        return;
    if (n > tablesize)
        n = tablesize;
    for (uint32_t i = 0; i < n; i++)
        KXHashentry::prefetch(table[i]);
}

KXHashentry *KXVariableArray::getnextelement(uint32_t &index, KXHashentry *entry, bool ordered,
                                             KXExecPoint &ep)
{
    // Only the first step of a walk has both at their start values. The table is made this array's
    // own then, because ensure_string below works on the elements themselves.
    if (index == 0 && entry == nullptr)
        unshare();
    KXHashentry *e;
    // The ordered walk needs extents already computed, otherwise it falls back to bucket order.
    // index is the distance from the lowest key: with keys 3 to 5, index 0 looks up 3, and the
    // walk ends at the first gap. The 64-bit sum cannot overflow near the largest key.
    if (ordered && dimensions == 1 && extents != nullptr) {
        int64_t k = (int64_t)index + extents[0].minimum;
        if (k > extents[0].maximum)
            return nullptr;
        char keytext[24];
        int n = snprintf(keytext, sizeof(keytext), "%d", (int)k);
        e = lookuphash(KXString(keytext, (uint32_t)n), false, false);
        if (e == nullptr)
            return nullptr;
        index++;
    } else {
        if (table == nullptr || tablesize == 0)
            return nullptr;
        e = getnextkey(index, entry);
    }
    if (e != nullptr && e->value.format == VF_NUMBER)
        e->value.ensure_string(ep);
    return e;
}

bool KXVariableArray::isnested() const
{
    if (table == nullptr)
        return false;
    for (uint32_t i = 0; i < tablesize; i++)
        for (const KXHashentry *e = table[i]; e != nullptr; e = e->next)
            if (e->value.format == VF_ARRAY)
                return true;
    return false;
}

void KXVariableArray::calcextents()
{
    if (extents != nullptr || dimensions != 1)
        return;
    // Set to the mark of no key seen, so that the first key read below starts the extents afresh.
    dimensions = 2;
    if (table == nullptr)
        return;
    for (uint32_t i = 0; i < tablesize; i++)
        for (const KXHashentry *e = table[i]; e != nullptr; e = e->next) {
            extentfromkey(e->getkey());
            // A key did not fit the shape, and extentfromkey ignores further keys in this state,
            // so reading on would change nothing.
            if (extents == nullptr && dimensions == 0)
                return;
        }
}

// Widens the extents to take in one key of comma-separated numbers. A first key 2,5 gives 2 to 2
// and 5 to 5; adding 4,1 gives 2 to 4 and 1 to 5. A key that is not numeric, or has another number
// of parts, drops the extents altogether.
void KXVariableArray::extentfromkey(const KXString &key)
{
    if (extents == nullptr && dimensions != 2)
        return;
    bool starting = extents == nullptr;
    if (starting)
        dimensions = 0;
    // Positions parsed so far; while starting, extents grow one part at a time.
    uint32_t part = 0;
    uint32_t capacity = starting ? 0 : dimensions;
    KXString rest = key;
    bool ok = true;
    for (;;) {
        const char *comma = rest.length != 0 ? (const char *)memchr(rest.sptr, ',', rest.length) : nullptr;
        bool more = comma != nullptr;
        KXString head(rest.sptr, more ? (uint32_t)(comma - rest.sptr) : rest.length);
        KXString tail;
        if (more)
            tail.set(comma + 1, rest.length - head.length - 1);
        uint32_t number;
        if (!KXU_stoui4(head, number) || number > (uint32_t)INT32_MAX) {
            ok = false;
            break;
        }
        int32_t v = (int32_t)number;
        if (starting) {
            // dimensions is stored in 8 bits, so a key of more than 255 parts is refused; the
            // capacity grows 2, 4, 8 up to 128, then 255.
            if (part >= 255) {
                ok = false;
                break;
            }
            if (part == capacity) {
                uint32_t newcapacity = capacity == 0 ? 2 : capacity * 2;
                if (newcapacity > 255)
                    newcapacity = 255;
                KXExtent *grown = new KXExtent[newcapacity];
                if (extents != nullptr)
                    memcpy(grown, extents, sizeof(KXExtent) * part);
                delete[] extents;
                extents = grown;
                capacity = newcapacity;
            }
            extents[part].minimum = v;
            extents[part].maximum = v;
        } else {
            if (part >= dimensions) {
                ok = false;
                break;
            }
            if (v < extents[part].minimum)
                extents[part].minimum = v;
            if (v > extents[part].maximum)
                extents[part].maximum = v;
        }
        part++;
        if (!more)
            break;
        rest = tail;
    }
    // Too many parts were caught in the loop; this catches too few, such as key 3 in an array of
    // two-part keys.
    if (ok && !starting && part != dimensions)
        ok = false;
    if (!ok) {
        // Some parts may already have been widened, but all extents go. Null extents with
        // dimensions 0 stay until an element is removed, which allows a fresh try.
        delete[] extents;
        extents = nullptr;
        dimensions = 0;
        return;
    }
    if (starting)
        dimensions = (uint8_t)part;
}

uint16_t KXVariableArray::getextent(uint8_t d) const
{
    if (extents == nullptr || d >= dimensions)
        return 0;
    // Both ends count, so extents 3 to 5 give 3.
    return (uint16_t)(extents[d].maximum - extents[d].minimum + 1);
}

bool KXVariableArray::ismissingelement() const
{
    if (extents == nullptr)
        return true;
    uint16_t product = 1;
    for (uint8_t d = 0; d < dimensions; d++)
        product = (uint16_t)(product * getextent(d));
    // Compares the cells the extents span with the elements held. Keys 1,1 and 1,2 and 2,1 span 2
    // * 2 = 4 cells but are 3 elements, so one is missing.
    return product != nfilled;
}

// True for keys that fill their extents without gaps, whatever the lowest number or the number of
// dimensions. An empty array has no extents and gives false.
bool KXVariableArray::isnumeric()
{
    calcextents();
    return table != nullptr && extents != nullptr && !ismissingelement();
}

void KXVariableArray::getextents(KXExecPoint &ep)
{
    calcextents();
    ep.clear();
    if (extents == nullptr)
        return;
    char line[32];
    // One line per dimension, lowest then highest: keys 2,5 and 4,1 give 2,4 and then 1,5. The
    // result stays empty when the keys have no common numeric shape.
    for (uint8_t d = 0; d < dimensions; d++) {
        int n = snprintf(line, sizeof(line), "%d,%d", extents[d].minimum, extents[d].maximum);
        ep.concat(KXString(line, (uint32_t)n), EC_RETURN, d == 0);
    }
}
