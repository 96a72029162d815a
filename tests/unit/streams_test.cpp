// Tests of IO_header streams: files, memory streams, reading, writing and seeking.
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class TempDir : public ::testing::Test
{
  protected:
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/kxstreamXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    static bool exists(const std::string &p)
    {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }
};

TEST_F(TempDir, OpeningMissingFiles)
{
    EXPECT_EQ(KXS_open(path("none").c_str(), "rb", false, false, 0), nullptr);
    EXPECT_FALSE(exists(path("none")));
    // Update, write and append all create the file.
    for (const char *mode : {"r+b", "wb", "ab"}) {
        std::string p = path(mode[0] == 'r' ? "upd" : mode[0] == 'w' ? "wr" : "app");
        IO_header *s = KXS_open(p.c_str(), mode, false, false, 0);
        ASSERT_NE(s, nullptr) << mode;
        EXPECT_EQ(s->flags, strcmp(mode, "ab") == 0 ? IO_APPEND : 0) << mode;
        EXPECT_EQ(KXS_close(s), IO_NORMAL);
        EXPECT_EQ(s, nullptr);
        EXPECT_TRUE(exists(p)) << mode;
    }
}

TEST_F(TempDir, FileWriteReadSeekTruncate)
{
    std::string p = path("f");
    IO_header *s = KXS_open(p.c_str(), "wb", false, false, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(KXS_write("hello world", 1, 11, s), IO_NORMAL);
    KXS_close(s);

    s = KXS_open(p.c_str(), "rb", false, false, 6);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(KXS_tell(s), 6);
    EXPECT_EQ(KXS_fsize(s), 11u);
    char buf[16] = {};
    uint32_t count = 10;
    EXPECT_EQ(KXS_read(buf, 1, count, s), IO_EOF);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_TRUE(s->flags & IO_SEENEOF);
    KXS_close(s);

    s = KXS_open(p.c_str(), "r+b", false, false, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(KXS_seek_set(s, 5), IO_NORMAL);
    EXPECT_EQ(KXS_trunc(s), IO_NORMAL);
    EXPECT_EQ(KXS_fsize(s), 5u);
    KXS_close(s);
}

// A file is read and written through a buffer of 64 KB: reading one byte takes 64 KB from the
// file, and 10,000 written bytes stay in the buffer until the close. (Without a buffer of the
// stream's own the C library kept its 4 KB: a line-by-line read made sixteen times the calls.)
TEST_F(TempDir, FileStreamsBufferSixtyFourKilobytes)
{
    std::string p = path("big");
    std::string bytes(200000, 'x');
    IO_header *s = KXS_open(p.c_str(), "wb", false, false, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(KXS_write(bytes.data(), 1, 10000, s), IO_NORMAL);
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(KXS_write(bytes.data(), 1, 190000, s), IO_NORMAL);
    KXS_close(s);
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 200000);

    for (const char *mode : {"rb", "r+b"}) {
        s = KXS_open(p.c_str(), mode, false, false, 0);
        ASSERT_NE(s, nullptr) << mode;
        char c = 0;
        uint32_t count = 1;
        EXPECT_EQ(KXS_read(&c, 1, count, s), IO_NORMAL) << mode;
        EXPECT_EQ(c, 'x') << mode;
        EXPECT_EQ(lseek(fileno(s->fptr), 0, SEEK_CUR), 65536) << mode;
        KXS_close(s);
    }
}

TEST(MemoryStream, ShortReadGivesWholeItemsAndEof)
{
    const char bytes[] = "0123456789";
    IO_header *s = KXS_fakeopen(bytes, 10);
    char buf[12];
    uint32_t count = 3;
    EXPECT_EQ(KXS_read(buf, 4, count, s), IO_EOF);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(KXS_tell(s), 8);
    EXPECT_EQ(std::string(buf, 8), "01234567");
    KXS_close(s);
}

TEST(MemoryStream, SeeksClampToEnds)
{
    const char bytes[] = "abcdef";
    IO_header *s = KXS_fakeopen(bytes, 6);
    struct Case {
        IO_stat (*seek)(IO_header *, int64_t);
        int64_t offset;
        int64_t want;
    } cases[] = {
        {KXS_seek_set, -5, 0},  {KXS_seek_set, 100, 6}, {KXS_seek_end, -2, 4},
        {KXS_seek_cur, -10, 0}, {KXS_seek_cur, 3, 3},   {KXS_seek_end, 1, 6},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.seek(s, c.offset), IO_NORMAL);
        EXPECT_EQ(KXS_tell(s), c.want) << c.offset;
    }
    EXPECT_TRUE(KXS_eof(s));
    KXS_putback('x', s);
    EXPECT_EQ(KXS_tell(s), 5);
    KXS_seek_set(s, 0);
    KXS_putback('x', s);
    EXPECT_EQ(KXS_tell(s), 0);
    KXS_close(s);
}

TEST(MemoryStream, WriteGrowthAndHandOver)
{
    std::string data(70000, 'q');
    IO_header *s = KXS_fakeopenwrite();
    EXPECT_EQ(KXS_write(data.data(), 1, 5000, s), IO_NORMAL);
    EXPECT_EQ(KXS_faketell(s), 5000u);
    EXPECT_EQ(KXS_write(data.data(), 1, 65000, s), IO_NORMAL);
    KXS_fakewriteat(s, 0, "AB", 2);
    char *bytes = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(KXS_fakeclosewrite(s, bytes, len), IO_NORMAL);
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(len, 70000u);
    EXPECT_EQ(std::string(bytes, 2), "AB");
    EXPECT_EQ(std::string(bytes + 2, len - 2), data.substr(2));
    delete[] bytes;
}

TEST(MemoryStream, ReadStreamCannotBeWrittenNorWriteStreamRead)
{
    IO_header *r = KXS_fakeopen("abc", 3);
    EXPECT_EQ(KXS_write("x", 1, 1, r), IO_ERROR);
    char *bytes = (char *)1;
    uint32_t len = 9;
    EXPECT_EQ(KXS_fakeclosewrite(r, bytes, len), IO_ERROR);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(r, nullptr);

    IO_header *w = KXS_fakeopenwrite();
    char buf[4];
    uint32_t count = 1;
    EXPECT_EQ(KXS_read(buf, 1, count, w), IO_ERROR);
    EXPECT_EQ(KXS_write("x", 1, 1, nullptr), IO_ERROR);
    KXS_close(w);
}

TEST_F(TempDir, FakeCloseWriteOnFileStreamFails)
{
    IO_header *s = KXS_open(path("g").c_str(), "wb", false, false, 0);
    ASSERT_NE(s, nullptr);
    char *bytes = nullptr;
    uint32_t len = 1;
    EXPECT_EQ(KXS_fakeclosewrite(s, bytes, len), IO_ERROR);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(len, 0u);
}

TEST(MemoryStream, AbortPendingFailsReadWithoutMoving)
{
    IO_header *s = KXS_fakeopen("abc", 3);
    KXabortscript = true;
    char c;
    uint32_t count = 1;
    EXPECT_EQ(KXS_read(&c, 1, count, s), IO_ERROR);
    KXabortscript = false;
    EXPECT_EQ(KXS_tell(s), 0);
    KXS_close(s);
}

} // namespace
