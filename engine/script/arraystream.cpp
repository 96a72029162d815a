// The array stream (custom properties holding arrays) and the encoded value of arrayEncode /
// arrayDecode. Numbers are big-endian, reals IEEE doubles.
//
// Element record: type U8 (value format + 1), size U32 (record without its type byte), the key
// and a NUL, then the payload: nothing (1), U32 length and bytes (2), Float64 (3 and 4), or a
// nested array stream (5). Array stream: U32 element count, records, U8 0.

#include "array.h"
#include "bytestream.h"
#include "variable.h"

#include <cstdlib>
#include <cstring>

namespace
{

enum {
    RT_END = 0,
    RT_UNDEFINED = 1,
    RT_STRING = 2,
    RT_NUMBER = 3,
    RT_NUMBER_OLD = 4,
    RT_ARRAY = 5,
};

// Encoded-value lead bytes.
enum {
    EV_UNDEFINED = 1,
    EV_EMPTY = 2,
    EV_STRING = 3,
    EV_NUMBER = 4,
    EV_ARRAY = 5,
};

// Nested arrays deeper than this are refused by the reader, so that a hostile stream cannot
// exhaust the machine stack.
const uint32_t kMaxNesting = 1024;

// The smallest element record: type, size and the key's NUL.
const uint32_t kMinRecord = 6;

// A stream's element count only sizes the table, and a corrupt count must not make a huge one: a
// count is believed only as far as the bytes left could hold that many elements, and only within
// a budget shared by every table of one read, so that all the tables sized from counts together
// hold no more buckets than the whole input could hold elements. Beyond that a table is sized by
// the elements actually read.
struct Sizing {
    uint64_t budget;
};

// Text payloads are read in steps of this size, so a corrupt length cannot make a huge
// allocation before the stream runs out.
const uint32_t kReadStep = 1u << 16;

// The record type of a value; a both value counts as a number unless it is empty text and 0.
uint8_t recordtype(const KXVariableValue &value)
{
    switch (value.format) {
    case VF_STRING:
        return RT_STRING;
    case VF_NUMBER:
        return RT_NUMBER;
    case VF_BOTH:
        return (value.svalue.length != 0 || value.nvalue != 0.0) ? RT_NUMBER : RT_UNDEFINED;
    case VF_ARRAY:
        return RT_ARRAY;
    default:
        return RT_UNDEFINED;
    }
}

// The key as it is written: the bytes up to its NUL.
uint32_t writtenkeylength(const KXHashentry *entry)
{
    return uint32_t(strlen(entry->key));
}

uint32_t tablesizefor(uint32_t count)
{
    uint32_t size = 8;
    while (size < count)
        size <<= 1;
    return size;
}

// Reads length bytes into a new malloc'd buffer, growing it as the bytes arrive.
IO_stat readtext(KXObjectInputStream &stream, uint32_t length, char *&r_text)
{
    r_text = nullptr;
    if (length == 0)
        return IO_NORMAL;
    char *text = nullptr;
    uint32_t have = 0;
    while (have < length) {
        uint32_t step = length - have < kReadStep ? length - have : kReadStep;
        char *grown = static_cast<char *>(realloc(text, size_t(have) + step));
        if (grown == nullptr) {
            free(text);
            return IO_ERROR;
        }
        text = grown;
        IO_stat stat = stream.Read(text + have, step);
        if (stat != IO_NORMAL) {
            free(text);
            return stat;
        }
        have += step;
    }
    r_text = text;
    return IO_NORMAL;
}

IO_stat loadarray(KXVariableArray &array, KXObjectInputStream &stream, bool merge, uint32_t depth,
                  Sizing &sizing);

IO_stat loadentry(KXObjectInputStream &stream, KXHashentry *&r_entry, uint32_t depth, Sizing &sizing)
{
    r_entry = nullptr;
    uint8_t type;
    IO_stat stat = stream.ReadU8(type);
    if (stat != IO_NORMAL || type == RT_END)
        return stat;

    uint32_t size;
    if ((stat = stream.ReadU32(size)) != IO_NORMAL)
        return stat;
    char *key = nullptr;
    if ((stat = stream.ReadCString(key)) != IO_NORMAL)
        return stat;
    uint32_t keylength = key != nullptr ? uint32_t(strlen(key)) : 0;
    KXString keytext(key != nullptr ? key : "", keylength);
    KXHashentry *entry = KXHashentry::create(keytext.sptr, keylength, KXVariableArray::computehash(keytext));
    free(key);
    if (entry == nullptr)
        return IO_ERROR;

    KXVariableValue &value = entry->value;
    switch (type) {
    case RT_UNDEFINED:
        break;
    case RT_STRING: {
        uint32_t length;
        char *text;
        if ((stat = stream.ReadU32(length)) != IO_NORMAL)
            break;
        if ((stat = readtext(stream, length, text)) != IO_NORMAL)
            break;
        value.assign_buffer(text, length);
        break;
    }
    case RT_NUMBER:
    case RT_NUMBER_OLD: {
        double number;
        if ((stat = stream.ReadFloat64(number)) == IO_NORMAL)
            value.assign_real(number);
        break;
    }
    case RT_ARRAY:
        if (depth >= kMaxNesting) {
            stat = IO_ERROR;
            break;
        }
        value.assign_new_array(8);
        stat = loadarray(value.array, stream, false, depth + 1, sizing);
        if (stat == IO_NORMAL && value.array.nfilled == 0)
            value.clear();
        break;
    default:
        // A type this engine does not know: skip its payload by the record size.
        if (size < keylength + 5)
            stat = IO_ERROR;
        else
            stat = stream.Read(nullptr, size - keylength - 5);
        break;
    }

    if (stat != IO_NORMAL) {
        KXHashentry::destroy(entry);
        return stat;
    }
    r_entry = entry;
    return IO_NORMAL;
}

IO_stat loadarray(KXVariableArray &array, KXObjectInputStream &stream, bool merge, uint32_t depth,
                  Sizing &sizing)
{
    uint32_t count;
    IO_stat stat = stream.ReadU32(count);
    if (stat != IO_NORMAL)
        return stat;

    uint64_t hint = count;
    uint64_t couldhold = stream.getremaining() / kMinRecord;
    if (hint > couldhold)
        hint = couldhold;
    if (hint > sizing.budget)
        hint = sizing.budget;
    sizing.budget -= hint;
    uint32_t size = tablesizefor((uint32_t)hint);
    if (!merge || array.table == nullptr) {
        if (array.table != nullptr)
            array.freehash();
        array.presethash(size);
    } else {
        // Elements are linked in directly.
        array.unshare();
        if (array.tablesize < size)
            array.resizehash(size);
    }

    for (;;) {
        KXHashentry *entry;
        stat = loadentry(stream, entry, depth, sizing);
        if (stat != IO_NORMAL || entry == nullptr)
            break;
        // Added without looking the key up first: a merged key already present is added again.
        array.extentfromkey(entry->getkey());
        array.keysize += entry->keylength + 1;
        uint32_t bucket = entry->hash & (array.tablesize - 1);
        entry->next = array.table[bucket];
        array.table[bucket] = entry;
        array.nfilled++;
    }

    // A count too large to trust sized the table from the elements that arrived instead.
    if (array.nfilled > array.tablesize)
        array.resizehash(tablesizefor(array.nfilled));
    return stat;
}

} // namespace

// ---- elements ----

uint32_t KXHashentry::Measure()
{
    uint32_t keylength = writtenkeylength(this);
    switch (recordtype(value)) {
    case RT_STRING:
        return keylength + value.svalue.length + 10;
    case RT_NUMBER:
        return keylength + 14;
    case RT_ARRAY:
        return keylength + 6 + value.array.measure(false);
    default:
        return keylength + 6;
    }
}

IO_stat KXHashentry::Save(KXObjectOutputStream &stream)
{
    uint8_t type = recordtype(value);
    IO_stat stat;
    if ((stat = stream.WriteU8(type)) != IO_NORMAL)
        return stat;
    if ((stat = stream.WriteU32(Measure() - 1)) != IO_NORMAL)
        return stat;
    if ((stat = stream.WriteCString(key)) != IO_NORMAL)
        return stat;
    switch (type) {
    case RT_STRING:
        if ((stat = stream.WriteU32(value.svalue.length)) != IO_NORMAL)
            return stat;
        return stream.Write(value.svalue.sptr, value.svalue.length);
    case RT_NUMBER:
        return stream.WriteFloat64(value.nvalue);
    case RT_ARRAY:
        return value.array.save(stream, false);
    default:
        return IO_NORMAL;
    }
}

IO_stat KXHashentry::Load(KXObjectInputStream &stream, KXHashentry *&entry)
{
    Sizing sizing{stream.getremaining() / kMinRecord};
    return loadentry(stream, entry, 0, sizing);
}

// ---- arrays ----

uint32_t KXVariableArray::measure(bool arraysonly)
{
    uint32_t total = 0;
    bool any = false;
    for (uint32_t i = 0; table != nullptr && i < tablesize; i++)
        for (KXHashentry *e = table[i]; e != nullptr; e = e->next) {
            if (arraysonly && !e->value.isarray())
                continue;
            total += e->Measure();
            any = true;
        }
    if (arraysonly && !any)
        return 0;
    return total + 5;
}

IO_stat KXVariableArray::save(KXObjectOutputStream &stream, bool arraysonly)
{
    IO_stat stat = stream.WriteU32(table != nullptr ? nfilled : 0);
    for (uint32_t i = 0; stat == IO_NORMAL && table != nullptr && i < tablesize; i++)
        for (KXHashentry *e = table[i]; stat == IO_NORMAL && e != nullptr; e = e->next)
            if (!arraysonly || e->value.isarray())
                stat = e->Save(stream);
    if (stat != IO_NORMAL)
        return stat;
    return stream.WriteU8(RT_END);
}

IO_stat KXVariableArray::load(KXObjectInputStream &stream, bool merge)
{
    Sizing sizing{stream.getremaining() / kMinRecord};
    return loadarray(*this, stream, merge, 0, sizing);
}

// ---- encoded values ----

bool KXVariableValue::encode(char *&r_buffer, uint32_t &r_length)
{
    r_buffer = nullptr;
    r_length = 0;
    KXObjectOutputStream stream;
    IO_stat stat;
    switch (format) {
    case VF_STRING:
        if (svalue.length == 0) {
            stat = stream.WriteU8(EV_EMPTY);
        } else {
            stat = stream.WriteU8(EV_STRING);
            if (stat == IO_NORMAL)
                stat = stream.WriteU32(svalue.length);
            if (stat == IO_NORMAL)
                stat = stream.Write(svalue.sptr, svalue.length);
        }
        break;
    case VF_NUMBER:
    case VF_BOTH:
        if (format == VF_BOTH && svalue.length == 0 && nvalue == 0.0) {
            stat = stream.WriteU8(EV_UNDEFINED);
            break;
        }
        stat = stream.WriteU8(EV_NUMBER);
        if (stat == IO_NORMAL)
            stat = stream.WriteFloat64(nvalue);
        break;
    case VF_ARRAY:
        stat = stream.WriteU8(EV_ARRAY);
        if (stat == IO_NORMAL)
            stat = array.save(stream, false);
        break;
    default:
        stat = stream.WriteU8(EV_UNDEFINED);
        break;
    }
    if (stat == IO_NORMAL)
        stat = stream.Flush(true);
    if (stat != IO_NORMAL)
        return false;
    stream.takebuffer(r_buffer, r_length);
    return true;
}

bool KXVariableValue::decode(const KXString &text)
{
    KXObjectInputStream stream(text.sptr, text.length);
    uint8_t lead;
    if (stream.ReadU8(lead) != IO_NORMAL)
        return false;

    // Built aside, so that a failed decode leaves this value as it was.
    KXVariableValue decoded;
    switch (lead) {
    case EV_UNDEFINED:
        break;
    case EV_EMPTY:
        decoded.assign_empty();
        break;
    case EV_STRING: {
        uint32_t length;
        char *bytes;
        if (stream.ReadU32(length) != IO_NORMAL || readtext(stream, length, bytes) != IO_NORMAL)
            return false;
        decoded.assign_buffer(bytes, length);
        break;
    }
    case EV_NUMBER: {
        double number;
        if (stream.ReadFloat64(number) != IO_NORMAL)
            return false;
        decoded.assign_real(number);
        break;
    }
    case EV_ARRAY:
        decoded.assign_new_array(8);
        if (decoded.array.load(stream, false) != IO_NORMAL)
            return false;
        if (decoded.array.nfilled == 0)
            decoded.clear();
        break;
    default:
        return false;
    }
    clear();
    exchange(decoded);
    return true;
}
