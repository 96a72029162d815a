// The legacy custom-property form of an array: a counted list of key and text value pairs on a
// stack-file stream, scrambled with the stack's key when it has one. Elements holding arrays are
// not part of it (they travel in the object's extended block).
#include "iofile.h"
#include "numconv.h"
#include "scrambler.h"
#include "stream.h"
#include "variable.h"

#include "bytestream.h"

#include <cstdlib>
#include <cstring>

namespace
{

const uint32_t KL_SCRAMBLED = 0x80000000u;
const uint32_t KL_LONG_VALUES = 0x40000000u;
const uint32_t KL_COUNT = 0x3FFFFFFFu;

// The smallest entry: a length byte, one key byte and a 16-bit value length.
const uint32_t KL_MIN_ENTRY = 4;

uint32_t tablesizefor(uint32_t count)
{
    uint32_t size = 8;
    while (size < count && size < 0x80000000u)
        size <<= 1;
    return size;
}

// The value as the text it is stored as: numbers take the default number format and keep both
// forms; undefined values and arrays are empty.
KXString valuetext(KXVariableValue &value)
{
    switch (value.getformat()) {
    case VF_STRING:
    case VF_BOTH:
        return value.getsvalue();
    case VF_NUMBER: {
        uint32_t size = 64;
        char *buffer = new char[size];
        uint32_t length = KXU_r8tos(buffer, size, value.getnvalue(), 8, 6, 0);
        double n = value.getnvalue();
        value.assign_both(KXString(buffer, length), n);
        delete[] buffer;
        return value.getsvalue();
    }
    default:
        return KXString("", 0);
    }
}

// Writes count bytes, scrambled with the key when one is given.
IO_stat writebytes(const char *bytes, uint32_t count, const char *key, IO_header *stream)
{
    if (count == 0)
        return IO_NORMAL;
    if (key == nullptr)
        return IO_write(bytes, 1, count, stream);
    char *scrambled = KXX_passen(bytes, count, key);
    IO_stat stat = IO_write(scrambled, 1, count, stream);
    delete[] scrambled;
    return stat;
}

// Reads count bytes into a new[] buffer of count + 1 (NUL-terminated), unscrambled with the key
// when one is given.
IO_stat readbytes(char *&bytes, uint32_t count, const char *key, IO_header *stream)
{
    IO_stat stat = IO_read_block(bytes, count, stream);
    if (stat != IO_NORMAL)
        return stat;
    if (key != nullptr && count != 0)
        KXX_passde(bytes, key, count + 1);
    return IO_NORMAL;
}

} // namespace

bool KXVariableArray::keysfit() const
{
    for (uint32_t i = 0; table != nullptr && i < tablesize; i++)
        for (KXHashentry *e = table[i]; e != nullptr; e = e->next)
            if (!e->value.isarray() && strlen(e->key) > STORED_KEY_MAX)
                return false;
    return true;
}

IO_stat KXVariableArray::savekeys(IO_header *stream)
{
    if (table == nullptr)
        return IO_write_uint4(0, stream);

    uint32_t count = 0;
    bool longvalues = false;
    for (uint32_t i = 0; i < tablesize; i++)
        for (KXHashentry *e = table[i]; e != nullptr; e = e->next) {
            if (e->value.isarray())
                continue;
            count++;
            Value_format f = e->value.getformat();
            if ((f == VF_STRING || f == VF_BOTH) && e->value.getsvalue().length >= 65536)
                longvalues = true;
        }
    const char *key = KXencryptstring;
    uint32_t header =
        (count & KL_COUNT) | (longvalues ? KL_LONG_VALUES : 0) | (key != nullptr ? KL_SCRAMBLED : 0);
    IO_stat stat = IO_write_uint4(header, stream);

    for (uint32_t i = 0; stat == IO_NORMAL && i < tablesize; i++)
        for (KXHashentry *e = table[i]; stat == IO_NORMAL && e != nullptr; e = e->next) {
            if (e->value.isarray())
                continue;
            // The key and its NUL; a key longer than the length byte allows is cut.
            uint32_t keylength = uint32_t(strlen(e->key));
            if (keylength > STORED_KEY_MAX)
                keylength = STORED_KEY_MAX;
            char keybytes[255];
            memcpy(keybytes, e->key, keylength);
            keybytes[keylength] = '\0';
            if ((stat = IO_write_uint1(uint8_t(keylength + 1), stream)) != IO_NORMAL)
                break;
            if ((stat = writebytes(keybytes, keylength + 1, key, stream)) != IO_NORMAL)
                break;
            KXString text = valuetext(e->value);
            uint32_t length = text.length;
            if (!longvalues && length > 65535)
                length = 65535;
            if (longvalues)
                stat = IO_write_uint4(length, stream);
            else
                stat = IO_write_uint2(uint16_t(length), stream);
            if (stat == IO_NORMAL)
                stat = writebytes(text.sptr, length, key, stream);
        }
    return stat;
}

IO_stat KXVariableArray::loadkeys(IO_header *stream, bool merge)
{
    uint32_t header;
    IO_stat stat = IO_read_uint4(&header, stream);
    if (stat != IO_NORMAL)
        return stat;
    uint32_t count = header & KL_COUNT;
    const char *key = (header & KL_SCRAMBLED) != 0 ? KXencryptstring : nullptr;
    bool longvalues = (header & KL_LONG_VALUES) != 0;

    // The count sizes the table only as far as the stream could hold that many entries.
    uint64_t left = 0;
    int64_t at = KXS_tell(stream);
    uint64_t total = KXS_fsize(stream);
    if (at >= 0 && total > uint64_t(at))
        left = total - uint64_t(at);
    uint32_t hint = count;
    if (uint64_t(hint) > left / KL_MIN_ENTRY)
        hint = uint32_t(left / KL_MIN_ENTRY);
    uint32_t size = tablesizefor(hint);
    if (!merge || table == nullptr) {
        if (table != nullptr)
            freehash();
        presethash(size);
        // A set read from this form is not a matrix until an element is removed.
        dimensions = 0;
    } else {
        // Elements are linked in directly.
        unshare();
        if (tablesize < size)
            resizehash(size);
    }

    for (uint32_t i = 0; i < count; i++) {
        uint8_t n;
        if ((stat = IO_read_uint1(&n, stream)) != IO_NORMAL)
            break;
        char *keybytes = nullptr;
        if ((stat = readbytes(keybytes, n, key, stream)) != IO_NORMAL)
            break;
        if (KXtranslatechars && n > 1)
            IO_iso_to_mac(keybytes, n - 1U);
        uint32_t keylength = n > 0 ? n - 1U : 0;
        keybytes[keylength] = '\0';
        keylength = uint32_t(strlen(keybytes));
        KXString keytext(keybytes, keylength);
        KXHashentry *entry = KXHashentry::create(keybytes, keylength, computehash(keytext));
        delete[] keybytes;
        if (entry == nullptr) {
            stat = IO_ERROR;
            break;
        }

        uint32_t length = 0;
        if (longvalues)
            stat = IO_read_uint4(&length, stream);
        else {
            uint16_t shortlength;
            stat = IO_read_uint2(&shortlength, stream);
            length = shortlength;
        }
        char *valuebytes = nullptr;
        if (stat == IO_NORMAL && length != 0)
            stat = readbytes(valuebytes, length, key, stream);
        if (stat != IO_NORMAL) {
            KXHashentry::destroy(entry);
            break;
        }
        if (length == 0)
            entry->value.assign_empty();
        else {
            char *owned = static_cast<char *>(malloc(length));
            if (owned == nullptr) {
                delete[] valuebytes;
                KXHashentry::destroy(entry);
                stat = IO_ERROR;
                break;
            }
            memcpy(owned, valuebytes, length);
            delete[] valuebytes;
            entry->value.assign_buffer(owned, length);
        }

        extentfromkey(entry->getkey());
        keysize += n;
        uint32_t bucket = entry->hash & (tablesize - 1);
        entry->next = table[bucket];
        table[bucket] = entry;
        nfilled++;
    }

    if (nfilled > tablesize)
        resizehash(tablesizefor(nfilled));
    return stat;
}
