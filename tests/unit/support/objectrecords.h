// An object's record written to memory and read back from it, for the tests that compare the
// records of the kinds with the bytes their layouts give.
#pragma once

#include "recordbytes.h"

#include "iofile.h"
#include "object.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kxtest
{

// The common object record alone (the part every kind's record begins with after its tag).
inline std::string objectrecord(KXObject &object)
{
    IO_header *s = KXS_fakeopenwrite();
    EXPECT_EQ(object.KXObject::save(s, 0, false), IO_NORMAL);
    return bytesof(s);
}

// The object's whole record, its tag first.
inline std::string saved(KXObject &object, uint32_t partid = 0)
{
    IO_header *s = KXS_fakeopenwrite();
    EXPECT_EQ(object.save(s, partid, false), IO_NORMAL);
    return bytesof(s);
}

// Reads a record whose tag was already read; answers the status and the bytes left unread.
inline IO_stat loaded(KXObject &object, const std::string &bytes, const char *version, uint32_t &left)
{
    IO_header *r = KXS_fakeopen(bytes.data(), uint32_t(bytes.size()));
    IO_stat stat = object.load(r, version);
    left = uint32_t(bytes.size() - uint64_t(KXS_tell(r)));
    KXS_close(r);
    return stat;
}

} // namespace kxtest
