// KXVariableArray: a script array, the associative table from text keys to values that a
// KXVariableValue of format 4 holds; KXHashentry: one element of it.
//
// This header and variable.h need each other (a value holds a table, an element holds a value),
// so the file has two guarded sections: the table first, the element once KXVariableValue is
// complete. Either header may be included first.

#ifndef KX_ARRAY_TABLE_H
#define KX_ARRAY_TABLE_H

#include "kxstring.h"
#include "kxtypes.h"

#include <cstdint>

struct KXSortnode;

// Minimum and maximum of the numbers at one position of matrix-like keys ("3", "2,5").
struct KXExtent {
    int32_t minimum;
    int32_t maximum;
};

// The table lives in the place of the text fields of its KXVariableValue, so it has no
// constructor or destructor of its own: presethash makes it, freehash frees it.
//
// Copies share the buckets and the elements: the buckets sit behind a count of the arrays
// that hold them (sharecount), and every change first gives this array a table of its own
// (unshare), whose elements share their nested arrays in turn. Extents are each array's own.
//
// Extents states (dimensions with extents):
//   extents set          every key so far is a list of `dimensions` unsigned integers
//   null, dimensions 2   fresh: extents start with the next key added
//   null, dimensions 1   stale after a removal: calcextents recomputes them
//   null, dimensions 0   not a matrix
class KXVariableArray
{
  public:
    KXHashentry **table; // buckets (new[]), singly linked chains, newest first
    uint32_t tablesize;  // number of buckets
    uint32_t nfilled;    // number of elements
    uint32_t keysize;    // total of (key length + 1) over the elements
    uint8_t dimensions;
    KXExtent *extents; // new[], one per dimension, or null

    // ---- table (array.cpp) ----

    // A new empty table of n buckets (the old one is not freed); fresh extents.
    void presethash(uint32_t n);
    // Moves every element into a table of n buckets, or of twice the count when n is 0.
    void resizehash(uint32_t n = 0);
    // Lets go of the buckets (freeing every element, nested arrays too, when no other array
    // holds them) and frees the extents; fields are kept.
    void freehash();
    // The number of arrays holding these buckets (1 when not shared, 0 without a table).
    uint32_t sharecount() const;
    // Makes the table this array's own before a change: a shared one is copied (the elements'
    // values are copies, so nested arrays stay shared until they change in turn).
    void unshare()
    {
        if (table != nullptr && sharecount() > 1)
            copyshared();
    }
    // h = h * 9 + lower-cased byte, over the key.
    static uint32_t computehash(const KXString &key);
    // The key that a `repeat for each key` walk has just put into its variable (the element's
    // own text, not a copy) and the element's hash. A look-up of that very text takes the hash
    // from here and, finding the element, needs no compare, so the walk's reads of a[k] never
    // touch the key's bytes. The walk sets it for each element and clears it when it ends,
    // while its private copy of the array still keeps the element alive.
    struct Walkedkey {
        const char *text;
        uint32_t length;
        uint32_t hash;
    };
    static Walkedkey s_walkedkey;
    static void setwalkedkey(const char *text, uint32_t length, uint32_t hash)
    {
        s_walkedkey.text = text;
        s_walkedkey.length = length;
        s_walkedkey.hash = hash;
    }
    static void clearwalkedkey() { s_walkedkey.text = nullptr; }
    // computehash, or the walked key's hash when key is that text.
    static uint32_t hashof(const KXString &key)
    {
        if (key.sptr == s_walkedkey.text && key.length == s_walkedkey.length && key.sptr != nullptr)
            return s_walkedkey.hash;
        return computehash(key);
    }
    // Finds the element of the key (exactly, or through the lower-casing table), or with add
    // creates it; null when absent and not adding. With add the table is unshared first, so
    // the element found may be changed.
    KXHashentry *lookuphash(const KXString &key, bool casesensitive, bool add);
    // lookuphash without adding: the element of the key, or null.
    KXHashentry *findhash(const KXString &key, bool casesensitive) const;
    // Unlinks and frees one element of this array's own (unshared) table; drops the extents.
    void removehash(KXHashentry *entry);
    void removehash(const KXString &key, bool casesensitive);
    // This (unset or freed) table becomes a copy of other, sharing its buckets. Always true.
    bool copytable(const KXVariableArray &other);
    // This (unset or freed) table becomes a copy of other that shares nothing with it at any
    // depth. Always true.
    bool copydeep(const KXVariableArray &other);
    // Moves other's table, counts and extents here; other keeps no table and dimensions 0.
    void taketable(KXVariableArray *other);
    // The keys one a line, LF between, in table order.
    Exec_stat getkeys(KXExecPoint &ep) const;
    // At most max key addresses (NUL-terminated, owned by the elements) in table order.
    void getkeys(char **keys, uint32_t max) const;
    // Iteration in table order: start with index 0 and entry null.
    KXHashentry *getnextkey(uint32_t &index, KXHashentry *entry) const;
    // Asks for the cache lines of the first element of each of the first n buckets (at most).
    void prefetchheads(uint32_t n) const;
    // Iteration for repeat for each element: by key order 1.. when ordered and one
    // dimension, else in table order; a number-only element gets its text form in place, so
    // the first call (index 0, entry null) unshares the table.
    KXHashentry *getnextelement(uint32_t &index, KXHashentry *entry, bool ordered, KXExecPoint &ep);
    // Some element holds an array.
    bool isnested() const;
    // Recomputes stale extents.
    void calcextents();
    // Folds one key into the extents.
    void extentfromkey(const KXString &key);
    // Maximum - minimum + 1 of dimension d (16-bit); 0 without extents or beyond dimensions.
    uint16_t getextent(uint8_t d) const;
    // No extents, or the product of the extents (mod 65536) differs from the element count.
    bool ismissingelement() const;
    // A complete matrix or list: calcextents, a table, extents and no missing element.
    bool isnumeric();
    // "min,max" per dimension, LF between; empty without extents.
    void getextents(KXExecPoint &ep);

    uint32_t getnfilled() const { return nfilled; }
    uint32_t gettablesize() const { return tablesize; }
    uint32_t getkeysize() const { return keysize; }
    uint8_t getdimensions() const { return dimensions; }
    const KXExtent *getextentlist() const { return extents; }

  private:
    // unshare of a table that other arrays hold too.
    void copyshared();
    // The copy of other's elements into fresh buckets; deep copies nested arrays too.
    void copyelements(const KXVariableArray &other, bool deep);

  public:
    // ---- stream forms (arraystream.cpp) ----

    // Size of the array stream; with arraysonly only elements holding arrays count, and
    // none of them gives 0.
    uint32_t measure(bool arraysonly);
    IO_stat save(KXObjectOutputStream &stream, bool arraysonly);
    IO_stat load(KXObjectInputStream &stream, bool merge);
    // The legacy custom-property form (elements that are not arrays) on a stack-file stream.
    IO_stat savekeys(IO_header *stream);
    // The longest key that form keeps (its length is one byte, the NUL counted), and whether
    // every key it writes fits.
    static const uint32_t STORED_KEY_MAX = 254;
    bool keysfit() const;
    IO_stat loadkeys(IO_header *stream, bool merge);

    // ---- whole-array operations (arrayops.cpp) ----

    void split(const KXString &text, char elementdel, char keydel);
    void split_column(const KXString &text, char rowdel, char columndel);
    // The result is a new[] buffer owned by the caller.
    void combine(KXExecPoint &ep, char elementdel, char keydel, char *&r_text, uint32_t &r_length);
    void combine_column(KXExecPoint &ep, char rowdel, char columndel, char *&r_text, uint32_t &r_length);
    bool intersectarray(KXVariableArray &other);
    bool unionarray(KXVariableArray &other);
    bool transpose(KXVariableArray &source);
    bool matrixmultiply(KXExecPoint &ep, KXVariableArray &a, KXVariableArray &b);
    // function: a Functions number (keyword tables).
    bool dofunc(KXExecPoint &ep, int32_t function, uint32_t &count, double &result, double mean,
                KXSortnode *nodes);
    // op: an Operators number (keyword tables).
    bool factorarray(KXExecPoint &ep, int32_t op);
    bool setprops(uint32_t partid, KXObject *object);
};

#endif // KX_ARRAY_TABLE_H

// The element needs the complete KXVariableValue.
#include "variable.h"

#if defined(KX_VARIABLE_VALUE_COMPLETE) && !defined(KX_HASHENTRY_H)
#define KX_HASHENTRY_H

// One element, allocated as one block that holds the fields and the NUL-terminated key.
struct KXHashentry {
    KXHashentry *next;
    uint32_t hash;
    uint32_t keylength; // bytes of the key without its NUL
    KXVariableValue value;
    char key[1]; // the key runs on past the end of the struct

    // A new element with the key copied in, undefined value, no link.
    static KXHashentry *create(const char *key, uint32_t length, uint32_t hash);
    // Frees the element and its value.
    static void destroy(KXHashentry *entry);

    KXString getkey() const { return KXString(key, keylength); }

    // Asks for the cache lines of an element about to be read (its links, value and a short
    // key); null does nothing.
    static void prefetch(const KXHashentry *entry)
    {
        if (entry == nullptr)
            return;
        const char *p = reinterpret_cast<const char *>(entry);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
        __builtin_prefetch(entry->key + 15);
    }
    KXVariableValue &getvalue() { return value; }

    // ---- stream forms (arraystream.cpp) ----

    // Record size + 1.
    uint32_t Measure();
    IO_stat Save(KXObjectOutputStream &stream);
    // entry is null at the end marker.
    static IO_stat Load(KXObjectInputStream &stream, KXHashentry *&entry);
};

#endif // KX_HASHENTRY_H
