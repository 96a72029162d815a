// The bytes of stack-file records as tests write them out by hand: big-endian numbers, the
// counted strings, and what a memory stream holds once closed.
#pragma once

#include "iofile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace kxtest
{

inline std::string u16(uint16_t v)
{
    return std::string{char(v >> 8), char(v)};
}

inline std::string u32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// string(2) and string(1): a prefix counting the bytes and the NUL, the bytes, the NUL; the null
// string(2) is 00 00.
inline std::string s2(const char *text)
{
    if (text == nullptr)
        return u16(0);
    return u16(uint16_t(strlen(text) + 1)) + text + std::string(1, '\0');
}

inline std::string s1(const char *text)
{
    return std::string(1, char(strlen(text) + 1)) + text + std::string(1, '\0');
}

// Closes a memory stream opened for writing and returns what was written.
inline std::string bytesof(IO_header *&s)
{
    char *bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(KXS_fakeclosewrite(s, bytes, length), IO_NORMAL);
    std::string out(bytes != nullptr ? bytes : "", length);
    delete[] bytes;
    return out;
}

} // namespace kxtest
