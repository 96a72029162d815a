// The reference-counted byte string.
#include "sharedstring.h"

#include <cstring>
#include <new>

// Turns raw bytes into counted strings; running out of memory gives null, not an exception. Create
// copies its input and then relies on CreateNoCopy, which frees the buffer when the string object
// cannot be made.
KXSharedString *KXSharedString::Create(const char *bytes, uint32_t length)
{
    char *copy = new (std::nothrow) char[length != 0 ? length : 1];
    if (copy == nullptr)
        return nullptr;
    if (length != 0)
        memcpy(copy, bytes, length);
    return CreateNoCopy(copy, length);
}

KXSharedString *KXSharedString::CreateNoCopy(char *bytes, uint32_t length)
{
    KXSharedString *s = new (std::nothrow) KXSharedString(bytes, length);
    if (s == nullptr)
        delete[] bytes;
    return s;
}

void KXSharedString::Release()
{
    if (--references == 0)
        delete this;
}
