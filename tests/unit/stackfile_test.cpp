// Stack files: the byte primitives of the envelope, the header and version checks, the results
// of files that are truncated, damaged or newer, files that run as scripts, the search for
// stack files along the folders, and saving behind a "~" backup.

#include "bytestream.h"
#include "card.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "iofile.h"
#include "osservices.h"
#include "scrambler.h"
#include "stack.h"
#include "stackfile.h"
#include "startup.h"
#include "stream.h"
#include "uidc.h"
#include "util.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::string resulttext()
{
    if (KXresult == nullptr || KXresult->value.isundefined())
        return "";
    KXExecPoint ep;
    KXresult->value.fetch(ep);
    ep.tos();
    const KXString &s = ep.getsvalue();
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

void setresulttext(const char *text)
{
    KXresult->value.assign_string(KXString(text));
}

std::string readall(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeall(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The envelope after the header: native character set, reserved byte, null reserved string.
const std::string ENVELOPE("\x01\x02\x00\x00", 4);

// The legacy header with its lines ending as given.
std::string legacyheader(const std::string &eol)
{
    std::string h = "#!/bin/sh" + eol + "# Kinetrix 2.4 stack" + eol + "# The following is not ASCII text," +
                    eol + "# so now would be a good time to q out of more\f" + eol + "exec kx $0 \"$@\"" +
                    eol;
    h.resize(255, '\0');
    return h;
}

class StackFileTest : public ::testing::Test
{
  protected:
    std::string dir;
    std::string oldcwd;
    std::string savedenv[3];
    bool hadenv[3] = {false, false, false};
    const char *envnames[3] = {"KXPATH", "PATH", "HOME"};

    void SetUp() override
    {
        KXU_initcasetables();
        KXperror = new KXError;
        KXeerror = new KXError;
        KXresult = new KXVariable(KXString("result"));
        KXscreen = KXU_newnouidevice();
        KXnoui = false;
        KXscriptfile = false;
        KXdispatcher = new KXDispatch;
        KXdefaultstackptr = nullptr;
        KXstaticdefaultstackptr = nullptr;
        KXstackfileversion = 2700;
        char templ[] = "/tmp/kxstackfileXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldcwd = cwd;
        for (int i = 0; i < 3; i++) {
            const char *v = getenv(envnames[i]);
            hadenv[i] = v != nullptr;
            if (v != nullptr)
                savedenv[i] = v;
        }
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(oldcwd.c_str()), 0);
        for (int i = 0; i < 3; i++) {
            if (hadenv[i])
                setenv(envnames[i], savedenv[i].c_str(), 1);
            else
                unsetenv(envnames[i]);
        }
        delete KXdispatcher;
        KXdispatcher = nullptr;
        KXdefaultstackptr = nullptr;
        KXstaticdefaultstackptr = nullptr;
        delete KXscreen;
        KXscreen = KXU_idledevice();
        delete KXresult;
        KXresult = nullptr;
        delete KXperror;
        delete KXeerror;
        KXperror = KXeerror = nullptr;
        KXnoui = false;
        KXscriptfile = false;
        KXstackfileversion = 2700;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Reads bytes as a stack file with a fresh dispatcher state.
    IO_stat readbytes(const std::string &bytes, KXStack *&stack)
    {
        IO_header *s = KXS_fakeopen(bytes.data(), (uint32_t)bytes.size());
        IO_stat stat = KXdispatcher->readfile("/x/file.kx", "file", s, stack);
        KXS_close(s);
        return stat;
    }

    void makehome()
    {
        KXStack *home = new KXStack;
        home->setparent(KXdispatcher);
        home->setname_cstring("Home");
        KXdispatcher->appendstack(home);
    }
};

// ---------------------------------------------------------------------------------------------
// Primitives

TEST(StackFilePrimitives, IntegersAreBigEndian)
{
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(IO_write_uint1(0xAB, s), IO_NORMAL);
    ASSERT_EQ(IO_write_uint2(0x0102, s), IO_NORMAL);
    ASSERT_EQ(IO_write_uint4(0x01020304u, s), IO_NORMAL);
    ASSERT_EQ(IO_write_int2(-2, s), IO_NORMAL);
    ASSERT_EQ(IO_write_int4(-1, s), IO_NORMAL);
    char *bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(KXS_fakeclosewrite(s, bytes, length), IO_NORMAL);
    EXPECT_EQ(std::string(bytes, length),
              std::string("\xAB\x01\x02\x01\x02\x03\x04\xFF\xFE\xFF\xFF\xFF\xFF", 13));

    IO_header *r = KXS_fakeopen(bytes, length);
    uint8_t u1;
    uint16_t u2;
    uint32_t u4;
    int16_t i2;
    int32_t i4;
    EXPECT_EQ(IO_read_uint1(&u1, r), IO_NORMAL);
    EXPECT_EQ(IO_read_uint2(&u2, r), IO_NORMAL);
    EXPECT_EQ(IO_read_uint4(&u4, r), IO_NORMAL);
    EXPECT_EQ(IO_read_int2(&i2, r), IO_NORMAL);
    EXPECT_EQ(IO_read_int4(&i4, r), IO_NORMAL);
    EXPECT_EQ(u1, 0xAB);
    EXPECT_EQ(u2, 0x0102);
    EXPECT_EQ(u4, 0x01020304u);
    EXPECT_EQ(i2, -2);
    EXPECT_EQ(i4, -1);
    // Nothing left: a short read reports the end.
    EXPECT_NE(IO_read_uint2(&u2, r), IO_NORMAL);
    KXS_close(r);
    delete[] bytes;
}

TEST(StackFilePrimitives, StringsCountTheirNul)
{
    struct Case {
        const char *text;
        uint8_t width;
        std::string bytes;
    } cases[] = {
        {nullptr, 2, std::string("\x00\x00", 2)},
        {"", 2, std::string("\x00\x01\x00", 3)},
        {"abc", 1,
         std::string("\x04"
                     "abc\x00",
                     5)},
        {"abc", 4,
         std::string("\x00\x00\x00\x04"
                     "abc\x00",
                     8)},
    };
    for (const Case &c : cases) {
        IO_header *s = KXS_fakeopenwrite();
        ASSERT_EQ(IO_write_string(c.text, s, c.width), IO_NORMAL);
        char *bytes = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(KXS_fakeclosewrite(s, bytes, length), IO_NORMAL);
        EXPECT_EQ(std::string(bytes, length), c.bytes) << (c.text ? c.text : "(null)");

        IO_header *r = KXS_fakeopen(bytes, length);
        char *back = reinterpret_cast<char *>(1);
        EXPECT_EQ(IO_read_string(back, r, c.width), IO_NORMAL);
        if (c.text == nullptr) {
            EXPECT_EQ(back, nullptr);
        } else {
            ASSERT_NE(back, nullptr);
            EXPECT_STREQ(back, c.text);
        }
        delete[] back;
        KXS_close(r);
        delete[] bytes;
    }
}

TEST(StackFilePrimitives, DamagedStringsFailWithoutAString)
{
    const std::string cases[] = {
        std::string("\x00\x05"
                    "ab",
                    4), // prefix longer than the data
        std::string("\xFF\xFF\xFF\xFF"
                    "a",
                    5),         // a huge prefix
        std::string("\x00", 1), // the prefix itself is cut
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        uint8_t width = i == 1 ? 4 : 2;
        IO_header *r = KXS_fakeopen(cases[i].data(), (uint32_t)cases[i].size());
        char *back = reinterpret_cast<char *>(1);
        EXPECT_NE(IO_read_string(back, r, width), IO_NORMAL) << i;
        EXPECT_EQ(back, nullptr) << i;
        KXS_close(r);
    }
}

namespace
{

// The bytes a write stream collected.
std::string written(IO_header *s)
{
    char *bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(KXS_fakeclosewrite(s, bytes, length), IO_NORMAL);
    std::string out(bytes != nullptr ? bytes : "", length);
    delete[] bytes;
    return out;
}

// Sets the stack key and the translation flag for one test, and clears them after it.
struct StringState {
    StringState(char *key, bool translate)
    {
        KXencryptstring = key;
        KXtranslatechars = translate;
    }
    ~StringState()
    {
        KXencryptstring = nullptr;
        KXtranslatechars = false;
    }
};

} // namespace

TEST(StackFilePrimitives, RealsStayInHostOrder)
{
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(IO_write_real8(1.0, s), IO_NORMAL);
    ASSERT_EQ(IO_write_real4(-2.5f, s), IO_NORMAL);
    std::string bytes = written(s);
    double d = 1.0;
    float f = -2.5f;
    EXPECT_EQ(bytes, std::string((const char *)&d, 8) + std::string((const char *)&f, 4));
    IO_header *r = KXS_fakeopen(bytes.data(), (uint32_t)bytes.size());
    double d2 = 0;
    float f2 = 0;
    EXPECT_EQ(IO_read_real8(&d2, r), IO_NORMAL);
    EXPECT_EQ(IO_read_real4(&f2, r), IO_NORMAL);
    EXPECT_EQ(d2, 1.0);
    EXPECT_EQ(f2, -2.5f);
    EXPECT_NE(IO_read_real4(&f2, r), IO_NORMAL);
    KXS_close(r);
}

TEST(StackFilePrimitives, KeyScramblesStringBytesButNotTheirNul)
{
    char key[] = "mnbvcxzl";
    StringState state(key, false);
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(IO_write_string("abc", s, 1), IO_NORMAL);
    ASSERT_EQ(IO_write_string("", s, 2), IO_NORMAL);
    ASSERT_EQ(IO_write_string(nullptr, s, 2), IO_NORMAL);
    ASSERT_EQ(IO_write_string("xy\x01z", 4, s, false, 4), IO_NORMAL);
    std::string bytes = written(s);
    char *abc = KXX_passen("abc", 3, key);
    char *xy = KXX_passen("xy\x01z", 4, key);
    EXPECT_EQ(bytes, std::string("\x04", 1) + std::string(abc, 3) +
                         std::string("\x00\x00\x01\x00\x00\x00", 6) + std::string("\x00\x00\x00\x05", 4) +
                         std::string(xy, 4) + std::string("\x00", 1));
    delete[] abc;
    delete[] xy;

    IO_header *r = KXS_fakeopen(bytes.data(), (uint32_t)bytes.size());
    char *t = nullptr;
    EXPECT_EQ(IO_read_string(t, r, 1), IO_NORMAL);
    EXPECT_STREQ(t, "abc");
    delete[] t;
    EXPECT_EQ(IO_read_string(t, r, 2), IO_NORMAL);
    EXPECT_STREQ(t, "");
    delete[] t;
    EXPECT_EQ(IO_read_string(t, r, 2), IO_NORMAL);
    EXPECT_EQ(t, nullptr);
    uint32_t count = 0;
    EXPECT_EQ(IO_read_string(t, count, r, false, 4), IO_NORMAL);
    EXPECT_EQ(std::string(t, count), std::string("xy\x01z", 4));
    delete[] t;
    KXS_close(r);
}

TEST(StackFilePrimitives, CountedAndUtf16Strings)
{
    // Two 16-bit units in the host's order: 'A' and the euro sign.
    uint16_t units[2] = {0x0041, 0x20AC};
    char host[4];
    memcpy(host, units, 4);
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(IO_write_string(host, 4, s, true, 2), IO_NORMAL);
    ASSERT_EQ(IO_write_string("a\x8A", 2, s, false, 1), IO_NORMAL);
    ASSERT_EQ(IO_write_string(nullptr, 0, s, true, 2), IO_NORMAL);
    ASSERT_EQ(IO_write_string("", 0, s, false, 4), IO_NORMAL);
    EXPECT_EQ(memcmp(host, units, 4), 0); // the caller's buffer is unchanged
    std::string bytes = written(s);
    EXPECT_EQ(bytes, std::string("\x00\x05\x00\x41\x20\xAC\x00"
                                 "\x03"
                                 "a\x8A\x00"
                                 "\x00\x00"
                                 "\x00\x00\x00\x01\x00",
                                 18));

    // Translation applies to 8-bit strings only.
    StringState state(nullptr, true);
    IO_header *r = KXS_fakeopen(bytes.data(), (uint32_t)bytes.size());
    char *t = nullptr;
    uint32_t count = 99;
    EXPECT_EQ(IO_read_string(t, count, r, true, 2), IO_NORMAL);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(memcmp(t, units, 4), 0);
    delete[] t;
    EXPECT_EQ(IO_read_string(t, count, r, false, 1), IO_NORMAL);
    EXPECT_EQ(std::string(t, count), "a\x01");
    delete[] t;
    EXPECT_EQ(IO_read_string(t, count, r, true, 2), IO_NORMAL);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(IO_read_string(t, count, r, false, 4), IO_NORMAL);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(count, 0u);
    delete[] t;
    KXS_close(r);

    // The NUL-terminated reader translates too; a bad width reads nothing.
    const char latin[] = "\x00\x02\x8A\x00";
    r = KXS_fakeopen(latin, 4);
    EXPECT_EQ(IO_read_string(t, r, 3), IO_NORMAL);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(IO_read_string(t, r, 2), IO_NORMAL);
    EXPECT_STREQ(t, "\x01");
    delete[] t;
    KXS_close(r);
}

TEST(StackFilePrimitives, ExtendedStrings)
{
    struct Case {
        const char *text;
        std::string run;
        std::string bytes;
    } cases[] = {
        {"ab", std::string("\x00\x01", 2),
         std::string("\x00\x00\x00\x06"
                     "ab\x00\x00\x01\x00",
                     10)},
        {nullptr, "", std::string("\x00\x00\x00\x02\x00\x00", 6)},
        {"", "run", std::string("\x00\x00\x00\x05\x00run\x00", 9)},
    };
    for (const Case &c : cases) {
        IO_header *s = KXS_fakeopenwrite();
        ASSERT_EQ(IO_write_string_extended(c.text, c.run.data(), (uint32_t)c.run.size(), s), IO_NORMAL);
        std::string bytes = written(s);
        EXPECT_EQ(bytes, c.bytes);
        IO_header *r = KXS_fakeopen(bytes.data(), (uint32_t)bytes.size());
        char *text = reinterpret_cast<char *>(1);
        char *run = nullptr;
        uint32_t runlength = 0;
        EXPECT_EQ(IO_read_string_extended(text, run, runlength, r), IO_NORMAL);
        if (c.text == nullptr || *c.text == '\0') {
            EXPECT_EQ(text, nullptr);
        } else {
            EXPECT_STREQ(text, c.text);
        }
        EXPECT_EQ(std::string(run, runlength), c.run);
        delete[] text;
        delete[] run;
        KXS_close(r);
    }

    // With a key all but the final byte are one scrambled block.
    char key[] = "poiuytre";
    StringState state(key, false);
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(IO_write_string_extended("script", "\x00\xFF", 2, s), IO_NORMAL);
    std::string bytes = written(s);
    char *block = KXX_passen("script\x00\x00\xFF", 9, key);
    EXPECT_EQ(bytes, std::string("\x00\x00\x00\x0A", 4) + std::string(block, 9) + std::string("\x00", 1));
    delete[] block;
    IO_header *r = KXS_fakeopen(bytes.data(), (uint32_t)bytes.size());
    char *text = nullptr;
    char *run = nullptr;
    uint32_t runlength = 0;
    EXPECT_EQ(IO_read_string_extended(text, run, runlength, r), IO_NORMAL);
    EXPECT_STREQ(text, "script");
    EXPECT_EQ(std::string(run, runlength), std::string("\x00\xFF", 2));
    delete[] text;
    delete[] run;
    KXS_close(r);
}

// Records cut short, with lengths past the data or without room for their parts: each read fails
// with no string, and nothing is allocated for a length the data cannot hold.
TEST(StackFilePrimitives, HostileRecordsFail)
{
    struct Case {
        const char *what;
        std::string bytes;
        int form; // 0 string(4), 1 counted string(2), 2 extended, 3 string(1)
    } cases[] = {
        {"string(4) claiming 4 GB",
         std::string("\xFF\xFF\xFF\xFF"
                     "abc",
                     7),
         0},
        {"counted string cut in its bytes",
         std::string("\x00\x05"
                     "ab",
                     4),
         1},
        {"string(1) without its bytes", std::string("\x02", 1), 3},
        {"prefix cut", std::string("\x00\x00", 2), 0},
        {"extended with a total of 0", std::string("\x00\x00\x00\x00", 4), 2},
        {"extended without a NUL",
         std::string("\x00\x00\x00\x03"
                     "abc",
                     7),
         2},
        {"extended with no room for its final byte",
         std::string("\x00\x00\x00\x02"
                     "a\x00",
                     6),
         2},
        {"extended claiming 4 GB",
         std::string("\xFF\xFF\xFF\xF0"
                     "ab\x00\x00",
                     8),
         2},
    };
    for (const Case &c : cases) {
        IO_header *r = KXS_fakeopen(c.bytes.data(), (uint32_t)c.bytes.size());
        char *t = reinterpret_cast<char *>(1);
        char *run = reinterpret_cast<char *>(1);
        uint32_t count = 7;
        IO_stat stat = IO_NORMAL;
        switch (c.form) {
        case 0:
            stat = IO_read_string(t, r, 4);
            break;
        case 1:
            stat = IO_read_string(t, count, r, false, 2);
            EXPECT_EQ(count, 0u) << c.what;
            break;
        case 2:
            stat = IO_read_string_extended(t, run, count, r);
            EXPECT_EQ(run, nullptr) << c.what;
            break;
        default:
            stat = IO_read_string(t, r, 1);
        }
        EXPECT_NE(stat, IO_NORMAL) << c.what;
        EXPECT_EQ(t, nullptr) << c.what;
        KXS_close(r);
    }

    // Every cut of a valid record fails, and so does every cut read from a pipe, whose size the
    // reader cannot know.
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(IO_write_string("some text", s, 4), IO_NORMAL);
    std::string whole = written(s);
    for (size_t cut = 0; cut < whole.size(); cut++) {
        IO_header *r = KXS_fakeopen(whole.data(), (uint32_t)cut);
        char *t = reinterpret_cast<char *>(1);
        EXPECT_NE(IO_read_string(t, r, 4), IO_NORMAL) << cut;
        EXPECT_EQ(t, nullptr) << cut;
        KXS_close(r);
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char huge[] = "\xFF\xFF\xFF\xF0"
                        "abc";
    ASSERT_EQ(write(fds[1], huge, 7), 7);
    close(fds[1]);
    IO_header *p = KXS_dopen(fds[0], "rb");
    ASSERT_NE(p, nullptr);
    char *t = reinterpret_cast<char *>(1);
    EXPECT_EQ(IO_read_string(t, p, 4), IO_EOF);
    EXPECT_EQ(t, nullptr);
    KXS_close(p);
}

// Reads one field of each kind until one fails; each read's status and value, one per line.
std::string readfields(IO_header *r)
{
    std::ostringstream out;
    uint8_t u1 = 0;
    uint16_t u2 = 0;
    uint32_t u4 = 0;
    int16_t i2 = 0;
    int32_t i4 = 0;
    char *text = nullptr;
    uint32_t count = 0;
    auto note = [&](IO_stat stat, const std::string &value) {
        out << stat << ' ' << (stat == IO_NORMAL ? value : "") << '\n';
        return stat == IO_NORMAL;
    };
    auto taken = [&]() {
        std::string s = text == nullptr ? "<null>" : "[" + std::string(text, count) + "]";
        delete[] text;
        text = nullptr;
        return s;
    };
    IO_stat stat = IO_read_uint1(&u1, r);
    if (!note(stat, std::to_string(u1)))
        return out.str();
    stat = IO_read_uint2(&u2, r);
    if (!note(stat, std::to_string(u2)))
        return out.str();
    stat = IO_read_uint4(&u4, r);
    if (!note(stat, std::to_string(u4)))
        return out.str();
    stat = IO_read_int2(&i2, r);
    if (!note(stat, std::to_string(i2)))
        return out.str();
    stat = IO_read_int4(&i4, r);
    if (!note(stat, std::to_string(i4)))
        return out.str();
    for (uint8_t width : {1, 2, 2, 4}) {
        stat = IO_read_string(text, r, width);
        count = text != nullptr ? uint32_t(strlen(text)) : 0;
        if (!note(stat, taken()))
            return out.str();
    }
    stat = IO_read_string(text, count, r, false, 2);
    note(stat, taken());
    return out.str();
}

TEST(StackFilePrimitives, MemoryAndFileStreamsReadAlike)
{
    // A stack file is read from memory, a file opened by a script from the file: both give the
    // same fields, and the same failure wherever the data is cut, with and without a key.
    char key[] = "abcdefgh";
    for (char *withkey : {static_cast<char *>(nullptr), key}) {
        KXencryptstring = withkey;
        IO_header *s = KXS_fakeopenwrite();
        ASSERT_EQ(IO_write_uint1(0xC8, s), IO_NORMAL);
        ASSERT_EQ(IO_write_uint2(0xBEEF, s), IO_NORMAL);
        ASSERT_EQ(IO_write_uint4(0xDEADBEEFu, s), IO_NORMAL);
        ASSERT_EQ(IO_write_int2(-300, s), IO_NORMAL);
        ASSERT_EQ(IO_write_int4(-70000, s), IO_NORMAL);
        ASSERT_EQ(IO_write_string("ab", s, 1), IO_NORMAL);
        ASSERT_EQ(IO_write_string(nullptr, s, 2), IO_NORMAL);
        ASSERT_EQ(IO_write_string("", s, 2), IO_NORMAL);
        ASSERT_EQ(IO_write_string("a longer text", s, 4), IO_NORMAL);
        ASSERT_EQ(IO_write_string("x\0y", 3, s, false, 2), IO_NORMAL);
        std::string whole = written(s);

        char path[] = "/tmp/kxfieldsXXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        for (size_t cut = 0; cut <= whole.size(); cut++) {
            IO_header *m = KXS_fakeopen(whole.data(), (uint32_t)cut);
            std::string frommemory = readfields(m);
            KXS_close(m);
            {
                std::ofstream(path, std::ios::binary | std::ios::trunc)
                    .write(whole.data(), (std::streamsize)cut);
            }
            IO_header *f = KXS_dopen(open(path, O_RDONLY), "rb");
            ASSERT_NE(f, nullptr);
            std::string fromfile = readfields(f);
            KXS_close(f);
            EXPECT_EQ(frommemory, fromfile) << "cut at " << cut;
            if (cut == whole.size()) {
                EXPECT_EQ(frommemory,
                          "0 200\n0 48879\n0 3735928559\n0 -300\n0 -70000\n0 [ab]\n0 <null>\n0 []\n"
                          "0 [a longer text]\n0 [x" +
                              std::string(1, '\0') + "y]\n");
            }
        }
        unlink(path);
    }
    KXencryptstring = nullptr;

    // A script being stopped reads nothing from memory either.
    const char bytes[] = "\x01\x02";
    IO_header *r = KXS_fakeopen(bytes, 2);
    KXabortscript = true;
    uint16_t u2 = 7;
    EXPECT_EQ(IO_read_uint2(&u2, r), IO_ERROR);
    KXabortscript = false;
    EXPECT_EQ(IO_read_uint2(&u2, r), IO_NORMAL);
    EXPECT_EQ(u2, 0x0102);
    KXS_close(r);
}

TEST(StackFilePrimitives, LinesAndTheRestOfAStream)
{
    const char text[] = "\n\nabc\ndef";
    IO_header *r = KXS_fakeopen(text, 9);
    char line[80];
    EXPECT_EQ(IO_fgets(line, 80, r), IO_NORMAL);
    EXPECT_STREQ(line, "\n\nabc");
    EXPECT_EQ(KXS_tell(r), 6);
    // The last line without its LF loses its last byte to the NUL.
    EXPECT_EQ(IO_fgets(line, 80, r), IO_NORMAL);
    EXPECT_STREQ(line, "de");
    EXPECT_EQ(IO_fgets(line, 80, r), IO_EOF);
    // A line longer than the buffer: n - 1 bytes, and the n-th byte read is dropped.
    KXS_seek_set(r, 2);
    EXPECT_EQ(IO_fgets(line, 3, r), IO_NORMAL);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(KXS_tell(r), 5);

    KXS_seek_set(r, 3);
    KXExecPoint ep;
    EXPECT_EQ(IO_read_to_eof(r, ep), IO_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().getstring(), ep.getsvalue().getlength()), "bc\ndef");
    KXS_close(r);
}

// ---------------------------------------------------------------------------------------------
// Object streams over stream handles

TEST(ObjectStreams, TagsNumbersAndStrings)
{
    IO_header *s = KXS_fakeopenwrite();
    {
        KXObjectOutputStream out(s, nullptr);
        ASSERT_EQ(out.WriteTag(1, 5), IO_NORMAL);
        ASSERT_EQ(out.WriteTag(300, 5), IO_NORMAL);
        ASSERT_EQ(out.WriteTag(255, 0x7FFFFF), IO_NORMAL);
        ASSERT_EQ(out.WriteTag(2, 0x800000), IO_NORMAL);
        ASSERT_EQ(out.WriteFloat64(1.0), IO_NORMAL);
        ASSERT_EQ(out.WriteFloat32(-2.0f), IO_NORMAL);
        ASSERT_EQ(out.WriteCString(nullptr), IO_NORMAL);
        ASSERT_EQ(out.WriteCString(""), IO_NORMAL);
        ASSERT_EQ(out.WriteCString("ab"), IO_NORMAL);
        ASSERT_EQ(out.WriteU16(0xFFFE), IO_NORMAL);
        ASSERT_EQ(out.WriteU64(0x0102030405060708ull), IO_NORMAL);
        ASSERT_EQ(out.Flush(true), IO_NORMAL);
    }
    std::string bytes = written(s);
    const std::string expected("\x00\x00\x05\x01"
                               "\x80\x00\x05\x2C\x00\x00\x00\x01"
                               "\x7F\xFF\xFF\xFF"
                               "\x80\x00\x00\x02\x01\x00\x00\x00"
                               "\x3F\xF0\x00\x00\x00\x00\x00\x00"
                               "\xC0\x00\x00\x00"
                               "\x00\x00"
                               "ab\x00"
                               "\xFF\xFE"
                               "\x01\x02\x03\x04\x05\x06\x07\x08",
                               51);
    EXPECT_EQ(bytes, expected);

    IO_header *r = KXS_fakeopen(bytes.data(), (uint32_t)bytes.size());
    KXObjectInputStream in(r, (uint32_t)bytes.size(), nullptr);
    struct {
        uint32_t tag, size, header;
    } tags[] = {{1, 5, 4}, {300, 5, 8}, {255, 0x7FFFFF, 4}, {2, 0x800000, 8}};
    for (const auto &t : tags) {
        uint32_t tag = 0, size = 0, header = 0;
        EXPECT_EQ(in.ReadTag(tag, size, header), IO_NORMAL);
        EXPECT_EQ(tag, t.tag);
        EXPECT_EQ(size, t.size);
        EXPECT_EQ(header, t.header);
    }
    double d = 0;
    float f = 0;
    EXPECT_EQ(in.ReadFloat64(d), IO_NORMAL);
    EXPECT_EQ(in.ReadFloat32(f), IO_NORMAL);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f, -2.0f);
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(in.ReadCString(text), IO_NORMAL);
    EXPECT_EQ(text, nullptr);
    text = reinterpret_cast<char *>(1);
    EXPECT_EQ(in.ReadCString(text), IO_NORMAL);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(in.ReadCString(text), IO_NORMAL);
    EXPECT_STREQ(text, "ab");
    free(text);
    int16_t s16 = 0;
    EXPECT_EQ(in.ReadS16(s16), IO_NORMAL);
    EXPECT_EQ(s16, -2);
    // Three bytes short of the last number: nothing is read.
    in.Mark();
    uint64_t u64 = 7;
    uint32_t u32 = 7;
    ASSERT_EQ(in.Read(nullptr, 5), IO_NORMAL);
    EXPECT_EQ(in.ReadU32(u32), IO_EOF);
    EXPECT_EQ(u32, 7u);
    // Skip moves to the mark plus n; a point already passed is an error.
    EXPECT_EQ(in.Skip(4), IO_ERROR);
    EXPECT_EQ(in.Skip(5), IO_NORMAL);
    EXPECT_EQ(in.Skip(9), IO_EOF);
    EXPECT_EQ(in.Skip(8), IO_NORMAL);
    EXPECT_EQ(in.getremaining(), 0u);
    EXPECT_EQ(in.ReadU64(u64), IO_EOF);
    KXS_close(r);
}

// A block of more than one buffer, without and with a key, written to a file and read back
// across refills; the reader stops exactly at the end of its block.
TEST(ObjectStreams, LongBlocksWithAndWithoutAKey)
{
    std::string block;
    uint32_t x = 99;
    for (int i = 0; i < 40000; i++) {
        x = x * 1103515245u + 12345u;
        block.push_back((char)((x >> 16) | 1)); // no NULs
    }
    // A NUL-terminated string that straddles the first refill.
    block[16380] = '\0';
    block[16390] = '\0';
    for (const char *key : {(const char *)nullptr, "zaqwsxcd"}) {
        IO_header *s = KXS_fakeopenwrite();
        {
            KXObjectOutputStream out(s, key);
            for (size_t at = 0; at < block.size(); at += 1000)
                ASSERT_EQ(out.Write(block.data() + at, (uint32_t)std::min<size_t>(1000, block.size() - at)),
                          IO_NORMAL);
            ASSERT_EQ(out.Flush(true), IO_NORMAL);
        }
        // The record's final byte, plain, then what follows the block.
        ASSERT_EQ(IO_write_uint1(0, s), IO_NORMAL);
        ASSERT_EQ(IO_write_uint1(0x77, s), IO_NORMAL);
        std::string bytes = written(s);
        ASSERT_EQ(bytes.size(), block.size() + 2);
        if (key != nullptr) {
            char *whole = KXX_passen(block.data(), (uint32_t)block.size(), key);
            EXPECT_TRUE(bytes.compare(0, block.size(), whole, block.size()) == 0);
            delete[] whole;
        } else {
            EXPECT_EQ(bytes.substr(0, block.size()), block);
        }

        IO_header *r = KXS_fakeopen(bytes.data(), (uint32_t)bytes.size());
        KXObjectInputStream in(r, (uint32_t)block.size() + 1, key);
        std::string first(16000, '\0');
        ASSERT_EQ(in.Read(&first[0], 16000), IO_NORMAL);
        EXPECT_EQ(first, block.substr(0, 16000));
        char *text = nullptr;
        ASSERT_EQ(in.ReadCString(text), IO_NORMAL);
        EXPECT_EQ(std::string(text), block.substr(16000, 380));
        free(text);
        ASSERT_EQ(in.ReadCString(text), IO_NORMAL);
        EXPECT_EQ(std::string(text), block.substr(16381, 9));
        free(text);
        std::string rest(block.size() - 16391, '\0');
        ASSERT_EQ(in.Read(&rest[0], (uint32_t)rest.size()), IO_NORMAL);
        EXPECT_EQ(rest, block.substr(16391));
        uint8_t last = 1;
        EXPECT_EQ(in.ReadU8(last), IO_NORMAL);
        EXPECT_EQ(last, 0);
        EXPECT_EQ(in.ReadU8(last), IO_EOF);
        EXPECT_EQ(in.Flush(), IO_NORMAL);
        uint8_t after = 0;
        EXPECT_EQ(IO_read_uint1(&after, r), IO_NORMAL);
        EXPECT_EQ(after, 0x77);
        KXS_close(r);
    }
}

TEST(ObjectStreams, KeyedWriterHoldsBackItsTail)
{
    IO_header *s = KXS_fakeopenwrite();
    KXObjectOutputStream out(s, "abcdefgh");
    ASSERT_EQ(out.WriteCString("a short script"), IO_NORMAL);
    ASSERT_EQ(out.Flush(false), IO_NORMAL);
    EXPECT_EQ(KXS_tell(s), 0);
    ASSERT_EQ(out.Flush(true), IO_NORMAL);
    EXPECT_EQ(KXS_tell(s), 15);
    std::string bytes = written(s);
    char *whole = KXX_passen("a short script", 15, "abcdefgh");
    EXPECT_EQ(bytes, std::string(whole, 15));
    delete[] whole;
}

// Blocks that claim more than the data holds: reads fail with IO_EOF and never run past the data
// or allocate for the claimed length.
TEST(ObjectStreams, BlocksLongerThanTheirData)
{
    const char data[] = "\x00\x00\x00\x07"
                        "abc";
    for (const char *key : {(const char *)nullptr, "abcdefgh"}) {
        IO_header *r = KXS_fakeopen(data, 7);
        KXObjectInputStream in(r, 0xFFFFFFF0u, key);
        uint32_t v = 0;
        if (key == nullptr) {
            EXPECT_EQ(in.ReadU32(v), IO_NORMAL);
            EXPECT_EQ(v, 7u);
        }
        char *text = reinterpret_cast<char *>(1);
        EXPECT_EQ(in.ReadCString(text), IO_EOF);
        EXPECT_EQ(in.ReadU32(v), IO_EOF);
        KXS_close(r);
    }
    // A memory block ends where it was told to.
    KXObjectInputStream in(data + 4, 3);
    uint32_t v = 0;
    EXPECT_EQ(in.ReadU32(v), IO_EOF);
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(in.ReadCString(text), IO_EOF);
}

// ---------------------------------------------------------------------------------------------
// Headers

TEST(StackFileHeader, LegacyHeaderIsAShellScript)
{
    EXPECT_EQ(std::string(header, 255), legacyheader("\n"));
    EXPECT_EQ(strlen(header), 130u);
    EXPECT_EQ(std::string(newheader), "ORCH2700");
}

TEST_F(StackFileTest, HeaderVersions)
{
    struct Case {
        std::string bytes;
        IO_stat stat;
        const char *version;
        const char *result;
    } cases[] = {
        {"ORCH2700", IO_NORMAL, "2.7", ""},
        {"ORCH2710", IO_NORMAL, "2.7.1", ""},
        {"ORCH2701", IO_NORMAL, "2.7.0.1", ""},
        {"ORCH3500", IO_NORMAL, "3.5", ""},
        {"ORCH3600", IO_NORMAL, "3.6", ""},
        {legacyheader("\n"), IO_NORMAL, "2.4", ""},
        // A lone line feed at the very start still counts as preceding the marker.
        {[] {
             std::string h = "\n# Kinetrix 2.3 stack\n";
             h.resize(255, '\0');
             return h;
         }(),
         IO_NORMAL, "2.3", ""},
        {legacyheader("\r\n"), IO_ERROR, nullptr, "stack was corrupted by a non-binary file transfer"},
        {[] {
             std::string h = "# Kinetrix 2.4 stack\n";
             h.resize(255, '\0');
             return h;
         }(),
         IO_ERROR, nullptr, "stack was corrupted by a non-binary file transfer"},
        {[] {
             std::string h = "x\r# Kinetrix 2.4 stack\n";
             h.resize(255, '\0');
             return h;
         }(),
         IO_ERROR, nullptr, "stack was corrupted by a non-binary file transfer"},
        {"ORCH27", IO_ERROR, nullptr, ""},
        {"", IO_ERROR, nullptr, ""},
        {"not a stack file at all", IO_ERROR, nullptr, ""},
        {std::string(255, 'x'), IO_ERROR, nullptr, ""},
        // The marker after the first zero byte is not seen.
        {[] {
             std::string h(20, '\0');
             h += "\n# Kinetrix 2.4 stack\n";
             h.resize(255, '\0');
             return h;
         }(),
         IO_ERROR, nullptr, ""},
    };
    for (const Case &c : cases) {
        setresulttext("");
        IO_header *s = KXS_fakeopen(c.bytes.data(), (uint32_t)c.bytes.size());
        char version[8] = "";
        EXPECT_EQ(readheader(s, version), c.stat) << c.bytes.substr(0, 24);
        if (c.version != nullptr) {
            EXPECT_STREQ(version, c.version);
        }
        EXPECT_EQ(resulttext(), c.result) << c.bytes.substr(0, 24);
        KXS_close(s);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading files

TEST_F(StackFileTest, VersionsAndDamagedFilesGiveTheirResults)
{
    makehome();
    const std::string corrupted = "stack is corrupted, check for ~ backup file";
    const std::string newer = "stack was produced by a newer version";
    struct Case {
        std::string bytes;
        std::string result;
    } cases[] = {
        {"ORCH3600" + ENVELOPE + "\x03", newer},
        {"ORCH9000", newer},
        {"ORCH3510" + ENVELOPE + "\x03", newer},
        // Accepted versions go on to the envelope and the record.
        {"ORCH2700", corrupted},
        {"ORCH2700\x01", corrupted},
        {"ORCH2700\x01\x02\x00", corrupted},
        {"ORCH2700" + ENVELOPE, corrupted},
        {"ORCH2700" + ENVELOPE + "\x07", corrupted},
        {"ORCH3500" + ENVELOPE + std::string("\x03\x00", 2), corrupted},
        {legacyheader("\n") + ENVELOPE + "\x16", corrupted},
        // A reserved string longer than the file.
        {"ORCH2700\x01\x02\x7F\xFF", corrupted},
        // Not a stack while a stack is loaded.
        {"hello", "file is not a stack"},
        {legacyheader("\r\n") + ENVELOPE, "file is not a stack"},
    };
    for (const Case &c : cases) {
        setresulttext("");
        KXStack *stack = reinterpret_cast<KXStack *>(1);
        EXPECT_EQ(readbytes(c.bytes, stack), IO_ERROR) << c.bytes.substr(0, 12);
        EXPECT_EQ(stack, nullptr);
        EXPECT_EQ(resulttext(), c.result) << c.bytes.substr(0, 12);
        // A failed read leaves no new stack behind.
        KXStack *home = KXdispatcher->gethome();
        EXPECT_EQ(static_cast<KXStack *>(home->next()), home);
    }
}

TEST_F(StackFileTest, FirstFileThatIsNotAStackRunsAsAScript)
{
    const std::string script = "#!/usr/local/bin/kinetrix\non startUp\n  put 1 into x\nend startUp";
    KXStack *stack = nullptr;
    KXUIDC *device = KXscreen;
    ASSERT_EQ(readbytes(script, stack), IO_NORMAL);
    ASSERT_NE(stack, nullptr);
    // The reader only marks the run's first file a script: start-up chooses the screen device.
    EXPECT_TRUE(KXscriptfile);
    EXPECT_EQ(KXscreen, device);
    EXPECT_STREQ(stack->getname(), "orcScript");
    EXPECT_EQ(KXdispatcher->gethome(), stack);
    EXPECT_EQ(KXdefaultstackptr, stack);
    EXPECT_EQ(KXstaticdefaultstackptr, stack);
    EXPECT_EQ(stack->getparent(), KXdispatcher);
    ASSERT_NE(stack->getscript(), nullptr);
    EXPECT_EQ(std::string(stack->getscript()), script + "\n");
    EXPECT_TRUE(stack->hashandler(HT_MESSAGE, "startUp"));
}

TEST_F(StackFileTest, ShortFilesAndDamagedHeadersRunAsScriptsWhenFirst)
{
    struct Case {
        std::string bytes;
        IO_stat stat;
    } cases[] = {
        {"on a", IO_ERROR},           // shorter than 8 bytes: a script that does not compile
        {"on b\nend b\n", IO_NORMAL}, // 8 to 254 bytes, not a header
        {legacyheader("\r\n").substr(0, 11) + "on d\nend d\n", IO_NORMAL}, // "#!" line is a comment
    };
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        delete KXdispatcher;
        KXdispatcher = new KXDispatch;
        KXStack *stack = nullptr;
        EXPECT_EQ(readbytes(c.bytes, stack), c.stat) << c.bytes;
        // Either way the first file made the script stack the home stack.
        ASSERT_NE(KXdispatcher->gethome(), nullptr);
        EXPECT_STREQ(KXdispatcher->gethome()->getname(), "orcScript");
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(StackFileTest, ScriptWithoutHandlersFails)
{
    testing::internal::CaptureStderr();
    KXStack *stack = nullptr;
    EXPECT_EQ(readbytes("-- only a comment\n", stack), IO_ERROR);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Script has no handlers"), std::string::npos) << err;
    // The stack stays the home stack.
    ASSERT_NE(KXdispatcher->gethome(), nullptr);
    EXPECT_STREQ(KXdispatcher->gethome()->getname(), "orcScript");
}

// ---------------------------------------------------------------------------------------------
// Searching

class StackSearchTest : public StackFileTest
{
  protected:
    // A script file whose handler name tells which file was found.
    void place(const std::string &path, const std::string &tag)
    {
        std::filesystem::create_directories(path.substr(0, path.rfind('/')));
        writeall(path, "on " + tag + "\nend " + tag + "\n");
    }

    // Loads name with a fresh dispatcher and gives the handler name of the file found, or "".
    std::string found(const std::string &name)
    {
        delete KXdispatcher;
        KXdispatcher = new KXDispatch;
        KXStack *stack = nullptr;
        if (KXdispatcher->loadfile(name.c_str(), stack) != IO_NORMAL || stack == nullptr ||
            stack->getscript() == nullptr)
            return "";
        std::string s = stack->getscript();
        return s.substr(3, s.find('\n') - 3);
    }

    void SetUp() override
    {
        StackFileTest::SetUp();
        setenv("HOME", (dir + "/home").c_str(), 1);
        setenv("KXPATH", (dir + "/a:" + dir + "/b").c_str(), 1);
        setenv("PATH", (dir + "/p1:" + dir + "/p2").c_str(), 1);
        ASSERT_EQ(mkdir((dir + "/cwd").c_str(), 0755), 0);
        ASSERT_EQ(chdir((dir + "/cwd").c_str()), 0);
    }
};

TEST_F(StackSearchTest, FoldersAreSearchedInOrder)
{
    // Each step places the file in an earlier folder, which then wins.
    struct Step {
        const char *where;
        const char *tag;
    } steps[] = {
        {"/home/components/s.kx", "hcomponents"},
        {"/home/stacks/s.kx", "hstacks"},
        {"/home/s.kx", "home"},
        {"/p2/s.kx", "ptwo"},
        {"/p1/s.kx", "pone"},
        {"/b/s.kx", "kxb"},
        {"/a/s.kx", "kxa"},
        {"/cwd/s.kx", "cwd"},
    };
    EXPECT_EQ(found("s.kx"), "");
    for (const Step &s : steps) {
        place(dir + s.where, s.tag);
        EXPECT_EQ(found("s.kx"), s.tag) << s.where;
        // A path with folders is searched by its last component.
        EXPECT_EQ(found("no/such/folder/s.kx"), s.tag) << s.where;
    }
    // An absolute path is opened as given.
    EXPECT_EQ(found(dir + "/home/stacks/s.kx"), "hstacks");
}

TEST_F(StackSearchTest, MissingFilesLeaveTheResultAlone)
{
    setresulttext("untouched");
    KXStack *stack = reinterpret_cast<KXStack *>(1);
    EXPECT_EQ(KXdispatcher->loadfile("nowhere.kx", stack), IO_ERROR);
    EXPECT_EQ(stack, nullptr);
    EXPECT_EQ(resulttext(), "untouched");
    unsetenv("HOME");
    unsetenv("KXPATH");
    unsetenv("PATH");
    EXPECT_EQ(KXdispatcher->loadfile("nowhere.kx", stack), IO_ERROR);
    EXPECT_EQ(resulttext(), "untouched");
    // A folder of that name is not a file.
    ASSERT_EQ(mkdir((dir + "/cwd/folder.kx").c_str(), 0755), 0);
    EXPECT_EQ(KXdispatcher->loadfile("folder.kx", stack), IO_ERROR);
}

TEST_F(StackSearchTest, StackNamesBecomeFileNames)
{
    struct Case {
        const char *name;
        const char *file;
    } cases[] = {
        {"My Stack", "my_stack.kx"},
        {"Tools (old)", "tools__old_.orc"},
        {"A*B?C<D>E|F", "a_b_c_d_e_f.kx"},
        {"Quote\"s'`", "quote_s__.orc"},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string tag = "t" + std::to_string(n++);
        place(dir + "/b/" + c.file, tag);
        delete KXdispatcher;
        KXdispatcher = new KXDispatch;
        KXStack *stack = KXdispatcher->findstackname(KXString(c.name));
        ASSERT_NE(stack, nullptr) << c.name;
        EXPECT_EQ(std::string(stack->getscript()), "on " + tag + "\nend " + tag + "\n\n");
        // A loaded stack answers by its name without a file search.
        EXPECT_EQ(KXdispatcher->findstackname(KXString("orcScript")), stack);
    }
    EXPECT_EQ(KXdispatcher->findstackname(KXString("", 0)), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Start-up

TEST_F(StackSearchTest, StartupRunsAScriptWithoutAWindow)
{
    writeall(dir + "/cwd/run.kxs", "on startUp\n  global gRan\n  put \"yes\" into gRan\nend startUp\n");
    EXPECT_EQ(KXdispatcher->startup("run.kxs", nullptr), 0);
    EXPECT_TRUE(KXnoui);
    KXVariable *v = KXVariable::lookupglobal(KXString("gRan"));
    ASSERT_NE(v, nullptr);
    KXExecPoint ep;
    v->value.fetch(ep);
    ep.tos();
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "yes");
    while (KXglobals != nullptr) {
        KXVariable *g = KXglobals;
        KXglobals = g->next;
        delete g;
    }
}

TEST_F(StackSearchTest, StartupFailures)
{
    EXPECT_NE(KXdispatcher->startup(nullptr, nullptr), 0);
    testing::internal::CaptureStderr();
    EXPECT_NE(KXdispatcher->startup("missing.kx", nullptr), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(": Can't load stack or script missing.kx\n"), std::string::npos) << err;
}

TEST_F(StackSearchTest, StartupImportsAHyperCardStack)
{
    std::string stack = readall(std::string(KX_FIXTURES) + "/hypercard/TestCardsBackgrounds.stack");
    ASSERT_FALSE(stack.empty());
    writeall(dir + "/cwd/Cards.stack", stack);
    KXnoui = true;
    EXPECT_EQ(KXdispatcher->startup("Cards.stack", nullptr), 0);
    // A stack, not a script: the imported stack is the home and default stack.
    EXPECT_FALSE(KXscriptfile);
    KXStack *home = KXdispatcher->gethome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(KXdefaultstackptr, home);
    EXPECT_STRNE(home->getname(), "orcScript");
    int cards = 0;
    for (KXCard *c : KXRing(home->getcards())) {
        (void)c;
        cards++;
    }
    EXPECT_EQ(cards, 6);
}

TEST_F(StackSearchTest, StartupGivesTheReasonAStackDidNotLoad)
{
    std::string hc = readall(std::string(KX_FIXTURES) + "/hypercard/TestCardsBackgrounds.stack");
    ASSERT_GT(hc.size(), 3000u);
    struct Case {
        const char *file;
        std::string bytes;
        const char *reason; // the second line, or null for none
    } cases[] = {
        {"cut.stack", hc.substr(0, 3000), "file is not a stack"},
        {"damaged.kx", "ORCH2700\x01", "stack is corrupted, check for ~ backup file"},
        {"cut.kx", "ORCH2700" + ENVELOPE + "\x03", "stack is corrupted, check for ~ backup file"},
        {"newer.kx", "ORCH3600" + ENVELOPE, "stack was produced by a newer version"},
        {"missing.kx", "", nullptr},
    };
    for (const Case &c : cases) {
        if (!c.bytes.empty())
            writeall(dir + "/cwd/" + c.file, c.bytes);
        delete KXdispatcher;
        KXdispatcher = new KXDispatch;
        setresulttext("");
        testing::internal::CaptureStderr();
        EXPECT_NE(KXdispatcher->startup(c.file, nullptr), 0) << c.file;
        std::string err = testing::internal::GetCapturedStderr();
        std::string first = std::string(": Can't load stack or script ") + c.file + "\n";
        size_t at = err.find(first);
        ASSERT_NE(at, std::string::npos) << err;
        std::string rest = err.substr(at + first.size());
        if (c.reason == nullptr)
            EXPECT_EQ(rest, "") << c.file;
        else
            EXPECT_EQ(rest, std::string(KXcmd != nullptr ? KXcmd : "") + ": " + c.reason + "\n") << c.file;
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

// A stack whose record is a fixed text; it notes whether the backup existed while it wrote.
class RecordStack : public KXStack
{
  public:
    std::string backup;
    bool sawbackup = false;
    const char *failwith = nullptr; // fail, leaving this result (or none when empty)
    bool fail = false;
    bool real = false;          // write the stack's own record (a file that loads)
    bool killmidway = false;    // the process is killed once part of the record is on disk
    std::string record = "REC"; // written five bytes at a time, as a record's fields are

    IO_stat save(IO_header *stream, uint32_t part, bool force) override
    {
        sawbackup = !backup.empty() && exists(backup);
        if (killmidway) {
            KXS_write(record.data(), 1, uint32_t(record.size() / 2), stream);
            KXS_flush(stream);
            ::raise(SIGKILL);
        }
        if (real)
            return KXStack::save(stream, part, force);
        if (fail) {
            if (failwith != nullptr)
                KXresult->value.assign_string(KXString(failwith));
            return IO_ERROR;
        }
        for (size_t at = 0; at < record.size(); at += 5) {
            IO_stat stat =
                KXS_write(record.data() + at, 1, uint32_t(std::min<size_t>(5, record.size() - at)), stream);
            if (stat != IO_NORMAL)
                return stat;
        }
        return IO_NORMAL;
    }
};

class StackSaveTest : public StackFileTest
{
  protected:
    RecordStack *stack = nullptr;
    std::string target;

    void SetUp() override
    {
        StackFileTest::SetUp();
        makehome();
        stack = new RecordStack;
        stack->setparent(KXdispatcher->gethome());
        stack->setname_cstring("Doc");
        KXdispatcher->appendstack(stack);
        target = dir + "/doc.kx";
        stack->backup = target + "~";
    }
};

TEST_F(StackSaveTest, NewFileHasTheEnvelopeAndPermissions)
{
    mode_t old = umask(022);
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    EXPECT_EQ(readall(target), "ORCH2700" + ENVELOPE + "REC" + std::string(1, '\0'));
    EXPECT_FALSE(exists(target + "~"));
    ASSERT_NE(stack->getfilename(), nullptr);
    EXPECT_NE(std::string(stack->getfilename()).find("doc.kx"), std::string::npos);
    // A new stack file is an ordinary file: read and write as far as the mask allows.
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Saving over a file keeps that file's permissions, whatever the mask.
    umask(026);
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    ASSERT_EQ(unlink(target.c_str()), 0);
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    umask(077);
    ASSERT_EQ(unlink(target.c_str()), 0);
    ASSERT_EQ(KXdispatcher->savestack(stack, ""), IO_NORMAL);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    umask(old);
}

TEST_F(StackSaveTest, OlderVersionWritesTheLegacyHeader)
{
    KXstackfileversion = 2699;
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    std::string bytes = readall(target);
    ASSERT_EQ(bytes.size(), 255u + 4 + 3 + 1);
    EXPECT_EQ(bytes.substr(0, 255), legacyheader("\n"));
    EXPECT_EQ(bytes.substr(255), ENVELOPE + "REC" + std::string(1, '\0'));
}

TEST_F(StackSaveTest, BackupLivesOnlyWhileWriting)
{
    writeall(target, "old contents");
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    EXPECT_TRUE(stack->sawbackup);
    EXPECT_FALSE(exists(target + "~"));
    EXPECT_EQ(readall(target).substr(0, 8), "ORCH2700");
    // An old backup from before goes too.
    writeall(target + "~", "stale");
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    EXPECT_FALSE(exists(target + "~"));
}

TEST_F(StackSaveTest, FailedWriteKeepsTheOldFile)
{
    struct Case {
        const char *left;
        std::string result;
    } cases[] = {
        {nullptr, "Error writing stack (disk full?)"},
        {"", "Error writing stack (disk full?)"},
        {"wrong password", "wrong password"},
    };
    for (const Case &c : cases) {
        writeall(target, "old contents");
        stack->fail = true;
        stack->failwith = c.left;
        EXPECT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_ERROR);
        EXPECT_TRUE(stack->sawbackup);
        EXPECT_EQ(resulttext(), c.result);
        EXPECT_EQ(readall(target), "old contents");
        EXPECT_FALSE(exists(target + "~"));
    }
    // A new file that fails is not left half written.
    std::string fresh = dir + "/fresh.kx";
    EXPECT_EQ(KXdispatcher->savestack(stack, fresh.c_str()), IO_ERROR);
    EXPECT_FALSE(exists(fresh));
    EXPECT_FALSE(exists(fresh + "~"));
}

// The disk fills up (a limit on the file's size) while the stack is written: a stack smaller than
// the stream's buffer meets the failure only when the last bytes are flushed, a larger one when
// the buffer fills. Either way the save fails and the old file is back.
TEST_F(StackSaveTest, DiskFullWhileWritingKeepsTheOldFile)
{
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldhandler)(int) = signal(SIGXFSZ, SIG_IGN);
    for (size_t size : {size_t(2000), size_t(300000)}) {
        SCOPED_TRACE(size);
        writeall(target, "old contents");
        stack->record.assign(size, 'r');
        struct rlimit small = old;
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        IO_stat stat = KXdispatcher->savestack(stack, target.c_str());
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        EXPECT_EQ(stat, IO_ERROR);
        EXPECT_EQ(resulttext(), "Error writing stack (disk full?)");
        EXPECT_EQ(readall(target), "old contents");
        EXPECT_FALSE(exists(target + "~"));
    }
    signal(SIGXFSZ, oldhandler);
    // Within the limit the same record saves whole.
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    EXPECT_EQ(readall(target), "ORCH2700" + ENVELOPE + stack->record + std::string(1, '\0'));
}

TEST_F(StackSaveTest, RefusedSaves)
{
    EXPECT_EQ(KXdispatcher->savestack(stack, ""), IO_ERROR);
    EXPECT_EQ(resulttext(), "stack does not have a filename");

    std::string nofolder = dir + "/no/such/folder/doc.kx";
    EXPECT_EQ(KXdispatcher->savestack(stack, nofolder.c_str()), IO_ERROR);
    EXPECT_EQ(resulttext(), "can't open stack file");
    EXPECT_FALSE(exists(nofolder));

    // A folder in the way of the backup name.
    writeall(target, "old contents");
    ASSERT_EQ(mkdir((target + "~").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((target + "~/x").c_str(), 0755), 0);
    EXPECT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_ERROR);
    EXPECT_EQ(resulttext(), "can't open stack backup file");
    EXPECT_EQ(readall(target), "old contents");

    // A pipe in the place of the file stays a pipe: the save never renames it to a backup.
    std::string pipe = dir + "/pipe.kx";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_EQ(KXdispatcher->savestack(stack, pipe.c_str()), IO_ERROR);
    EXPECT_EQ(resulttext(), "can't open stack file");
    struct stat st;
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(exists(pipe + "~"));

    // The home stack of a standalone.
    char saved = KXstandalonetag[8];
    KXstandalonetag[8] = '1';
    EXPECT_EQ(KXdispatcher->savestack(KXdispatcher->gethome(), target.c_str()), IO_ERROR);
    EXPECT_EQ(resulttext(), "can't save into standalone");
    KXstandalonetag[8] = saved;
}

TEST_F(StackSaveTest, UnwritableTargetIsLeftIntact)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    writeall(target, "old contents");
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_ERROR);
    EXPECT_EQ(resulttext(), "can't open stack file, no permission");
    EXPECT_EQ(readall(target), "old contents");
    EXPECT_FALSE(exists(target + "~"));
}

// Runs the step in a child process and answers how the child ended (its wait status).
template <typename Step> int inchild(Step step)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        step();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The engine ignores SIGXFSZ from its start: a save past the file-size limit fails as a full
// disk does, and the old file stays.
TEST_F(StackSaveTest, FileSizeLimitFailsTheSaveInsteadOfKillingTheEngine)
{
    writeall(target, "old contents");
    int status = inchild([&] {
        signal(SIGXFSZ, SIG_DFL);
        KXS_init();
        stack->record.assign(300000, 'r');
        struct rlimit small;
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
        IO_stat stat = KXdispatcher->savestack(stack, target.c_str());
        _exit(stat == IO_ERROR && resulttext() == "Error writing stack (disk full?)" ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readall(target), "old contents");
    EXPECT_FALSE(exists(target + "~"));
}

// A save cut short (the process killed while it writes, or after the new file is written and
// before it takes the old one's place) leaves the stack file, or its backup, holding the last
// saved stack; and a later save never gives up the backup while the stack file does not load.
TEST_F(StackSaveTest, SaveCutShortKeepsTheLastSavedStack)
{
    stack->real = true;
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    const std::string saved = readall(target);
    int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_TRUE(KXdispatcher->loadsclean(folder, "doc.kx"));
    auto lastsaved = [&] {
        return readall(target) == saved || (exists(target + "~") && readall(target + "~") == saved);
    };

    // Killed while writing.
    int status = inchild([&] {
        stack->record.assign(300000, 'r');
        stack->killmidway = true;
        KXdispatcher->savestack(stack, target.c_str());
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(lastsaved());
    EXPECT_EQ(readall(target), saved);

    // Killed between the write and the swap.
    status = inchild([&] {
        KXsavebeforeswap = [] { raise(SIGKILL); };
        KXdispatcher->savestack(stack, target.c_str());
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(lastsaved());
    EXPECT_TRUE(KXdispatcher->loadsclean(folder, "doc.kx"));

    // What an earlier save cut short left: a stack file that does not load beside the intact
    // backup. A save that fails, or is killed, keeps the backup as it is; one that succeeds
    // writes the stack file whole and then lets the backup go.
    // (The backup a killed save left is a second name of the stack file: both go first.)
    unlink(target.c_str());
    unlink((target + "~").c_str());
    writeall(target, saved.substr(0, saved.size() / 2));
    writeall(target + "~", saved);
    ASSERT_FALSE(KXdispatcher->loadsclean(folder, "doc.kx"));
    stack->real = false;
    stack->fail = true;
    EXPECT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_ERROR);
    EXPECT_EQ(readall(target + "~"), saved);
    status = inchild([&] {
        stack->record.assign(300000, 'r');
        stack->killmidway = true;
        KXdispatcher->savestack(stack, target.c_str());
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readall(target + "~"), saved);
    stack->fail = false;
    stack->real = true;
    ASSERT_EQ(KXdispatcher->savestack(stack, target.c_str()), IO_NORMAL);
    EXPECT_EQ(readall(target), saved);
    EXPECT_FALSE(exists(target + "~"));
    close(folder);
}

} // namespace
