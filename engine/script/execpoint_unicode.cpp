// KXExecPoint::dounicodetomultibyte: the string value between UTF-16 and 8-bit text. Kept in a
// file of its own so that only callers of the conversion link the character-set converters.

#include "execpoint.h"

#include "charset.h"

#include <cstring>
#include <new>

namespace
{

inline uint32_t roundup(uint32_t n)
{
    uint64_t size = ((uint64_t)n + 256) & ~(uint64_t)255;
    return size > 0xFFFFFF00u ? 0xFFFFFF00u : (uint32_t)size;
}

// Mac Roman, the native 8-bit character set.
const uint8_t kNativeCharset = 1;

} // namespace

Exec_stat KXExecPoint::dounicodetomultibyte(bool native, bool reverse)
{
    KX_EP_CHECK(this);
    tos();
    if (format != VF_STRING && format != VF_BOTH)
        svalue.set(buffer, 0);
    const char *s = svalue.sptr;
    uint32_t l = svalue.length;

    // Measure first, then convert into a new buffer of the next multiple of 256 above the size.
    uint32_t size = 0;
    if (l != 0) {
        if (native) {
            if (reverse)
                KXU_multibytetounicode(s, l, nullptr, 0, size, kNativeCharset);
            else
                KXU_unicodetomultibyte(s, l, nullptr, 0, size, kNativeCharset);
        } else {
            // Unaligned UTF-16 is first copied to an aligned place by the converter's caller.
            if (reverse)
                size = UTF8ToUnicode(s, l, nullptr, 0);
            else if (l >= 2) {
                uint16_t *units = new (std::nothrow) uint16_t[l / 2];
                if (units == nullptr) {
                    nomemory();
                    return ES_ERROR;
                }
                memcpy(units, s, (l / 2) * 2);
                size = UnicodeToUTF8(units, l & ~1u, nullptr, 0);
                delete[] units;
            }
        }
    }
    // Text of at most the limit grows at most threefold, so the measured size has not wrapped.
    if (size > KX_MAX_TEXT_LENGTH) {
        nomemory();
        return ES_ERROR;
    }
    uint32_t capacity = roundup(size);
    char *b = new (std::nothrow) char[capacity];
    if (b == nullptr) {
        nomemory();
        return ES_ERROR;
    }
    uint32_t made = 0;
    if (size != 0) {
        if (native) {
            if (reverse)
                KXU_multibytetounicode(s, l, b, capacity, made, kNativeCharset);
            else
                KXU_unicodetomultibyte(s, l, b, capacity, made, kNativeCharset);
        } else if (reverse) {
            uint16_t *units = new (std::nothrow) uint16_t[capacity / 2 + 1];
            if (units == nullptr) {
                delete[] b;
                nomemory();
                return ES_ERROR;
            }
            made = UTF8ToUnicode(s, l, units, capacity);
            if (made > capacity)
                made = 0;
            memcpy(b, units, made);
            delete[] units;
        } else {
            uint16_t *units = new (std::nothrow) uint16_t[l / 2];
            if (units == nullptr) {
                delete[] b;
                nomemory();
                return ES_ERROR;
            }
            memcpy(units, s, (l / 2) * 2);
            made = UnicodeToUTF8(units, l & ~1u, b, (int32_t)capacity);
            delete[] units;
        }
    }
    if (made > capacity)
        made = capacity;
    freebuffer();
    buffer = b;
    buffersize = capacity;
    svalue.set(buffer, made);
    format = VF_STRING;
    return ES_NORMAL;
}
