// Tests of IO_header streams: files, memory streams, reading, writing and seeking.
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Drives the stream calls on real files and on memory, and checks what each returns against what
// the file system or the handed-over bytes show. File tests use this fixture, which makes a fresh
// temporary directory before the test body and removes it afterwards; tests without files use
// plain suites. A test opens a stream, works on it and closes it, and the close nulls the caller's
// pointer. Read counts go both ways: the caller passes the items wanted and gets back the whole
// items read. Results on disk are checked through stat, pread or fopen, outside the stream,
// because the stream may still be holding bytes.
class TempDir : public ::testing::Test
{
  protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/kxstreamXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // The quotes keep the path one shell word, and the removal is recursive because tests
        // leave their files behind.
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
    // A failed read-only open must not leave an empty file behind, hence the second check.
    EXPECT_EQ(KXS_open(path("none").c_str(), "rb", false, false, 0), nullptr);
    EXPECT_FALSE(exists(path("none")));
    // Update, write and append all create the file.
    for (const char *mode : {"r+b", "wb", "ab"}) {
        // Each mode gets its own name; with a shared one the first open would create the file and
        // the later modes would no longer start from a missing one.
        std::string p = path(mode[0] == 'r' ? "upd" : mode[0] == 'w' ? "wr" : "app");
        IO_header *s = KXS_open(p.c_str(), mode, false, false, 0);
        ASSERT_NE(s, nullptr) << mode;
        // The whole flag word is compared, so update and write streams must start with no flag
        // set.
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

    // The last argument is the starting offset: 6 skips "hello ", while the size below is still
    // that of the whole file.
    s = KXS_open(p.c_str(), "rb", false, false, 6);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(KXS_tell(s), 6);
    EXPECT_EQ(KXS_fsize(s), 11u);
    char buf[16] = {};
    // Ten one-byte items are asked for but only 11 - 6 = 5 remain, so the read returns IO_EOF,
    // count drops to 5 and the bytes that were there are still delivered.
    uint32_t count = 10;
    EXPECT_EQ(KXS_read(buf, 1, count, s), IO_EOF);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_TRUE(s->flags & IO_SEENEOF);
    KXS_close(s);

    // "r+b" keeps the contents, where "wb" would empty the file before the truncation could be
    // tested. The cut is made at the current position, so the seek to 5 has to come first.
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
    // stat sees only what has been handed to the system, so a size of 0 shows that the 10,000
    // bytes are still in the process.
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // The total of 200,000 is three times 65,536 plus 3,392, so a tail can remain buffered; the
    // size is therefore checked only after the close.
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
        // This asks the descriptor for its own offset, which shows how much was fetched from the
        // file and not the one byte consumed. The file must be longer than 64 KB for this number
        // to appear.
        EXPECT_EQ(lseek(fileno(s->fptr), 0, SEEK_CUR), 65536) << mode;
        KXS_close(s);
    }
}

TEST(MemoryStream, ShortReadGivesWholeItemsAndEof)
{
    const char bytes[] = "0123456789";
    // The length is given explicitly and leaves out the array's terminating zero.
    IO_header *s = KXS_fakeopen(bytes, 10);
    char buf[12];
    // Three items of 4 bytes need 12, but 10 are there: two whole items are delivered, the
    // position stops at 8, and the last two bytes are not consumed.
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
    // The rows share one stream, so their order matters: a relative seek starts where the row
    // before it ended. After the seek to 4, -10 clamps to 0 and +3 then gives 3. Going past an end
    // is still IO_NORMAL.
    for (const Case &c : cases) {
        EXPECT_EQ(c.seek(s, c.offset), IO_NORMAL);
        EXPECT_EQ(KXS_tell(s), c.want) << c.offset;
    }
    // Depends on the last row having left the position at 6, the length of the data.
    EXPECT_TRUE(KXS_eof(s));
    KXS_putback('x', s);
    EXPECT_EQ(KXS_tell(s), 5);
    KXS_seek_set(s, 0);
    // At the start there is nothing to step back over, so the position stays 0 instead of going
    // negative.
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
    // Patches two bytes already written without lengthening the stream: the length below is still
    // 5,000 + 65,000.
    KXS_fakewriteat(s, 0, "AB", 2);
    char *bytes = nullptr;
    uint32_t len = 0;
    // Closes the stream and hands its bytes to the caller, who must release them with delete[].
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
    // Both outputs start with junk values, so the checks below prove that a refused call resets
    // them.
    char *bytes = (char *)1;
    uint32_t len = 9;
    EXPECT_EQ(KXS_fakeclosewrite(r, bytes, len), IO_ERROR);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(len, 0u);
    // The pointer is nulled even though the call failed, so the caller has no stream left to
    // close.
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
    // This flag is global and would make reads in later tests fail too. The check before the reset
    // is an EXPECT, which does not leave the function, so the reset is reached even when it fails.
    KXabortscript = true;
    char c;
    uint32_t count = 1;
    EXPECT_EQ(KXS_read(&c, 1, count, s), IO_ERROR);
    KXabortscript = false;
    EXPECT_EQ(KXS_tell(s), 0);
    KXS_close(s);
}

// A stream with its own write buffer against a model of the file: random runs of writes (short
// ones like a record's fields, and runs longer than the buffer), seeks among the buffered bytes
// and far behind them (the patch of a block's length), seeks from the current position and the
// end. The position must follow every step and the file must hold the model's bytes.
TEST_F(TempDir, BufferedWritesLandWhereTheModelPutsThem)
{
    std::string p = path("buffered");
    IO_header *s = KXS_open(p.c_str(), "wb", false, false, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(KXS_bufferwrites(s));
    std::string model;
    // The position never exceeds the model's size, because the seeks below pick targets within it;
    // so a write never leaves a gap to fill.
    size_t pos = 0;
    // The fixed seed repeats the same run each time, so the step number in a failure message can
    // be reproduced.
    std::mt19937 random(13);
    // Gives 0 to n - 1, and 0 for n = 0, where the remainder would be undefined.
    auto below = [&](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };
    for (int step = 0; step < 3000; step++) {
        int what = int(below(20));
        if (what < 15) {
            // Of the 15 writing values, 0 gives 60,000 to 159,999 bytes, on both sides of the 64
            // KB buffer size; 1 and 2 give up to 3,000; the other twelve give 1 to 8.
            size_t n = what == 0 ? 60000 + below(100000) : 1 + below(what < 3 ? 3000 : 8);
            std::string bytes(n, '\0');
            for (char &c : bytes)
                c = char('a' + below(26));
            ASSERT_EQ(KXS_write(bytes.data(), 1, uint32_t(n), s), IO_NORMAL) << step;
            // The model grows first so that replace swaps exactly n bytes: with size 10, position
            // 8 and n = 5 it becomes 13 long and keeps its first 8 bytes.
            if (pos + n > model.size())
                model.resize(pos + n);
            model.replace(pos, n, bytes);
            pos += n;
        } else if (what < 17) {
            // Steps back 0 to 199 bytes from the end, or at most the whole size when the model is
            // shorter, so the subtraction cannot wrap.
            pos = model.size() - below(std::min<size_t>(model.size() + 1, 200));
            ASSERT_EQ(KXS_seek_set(s, int64_t(pos)), IO_NORMAL) << step;
        } else if (what < 18) {
            pos = below(model.size() + 1);
            ASSERT_EQ(KXS_seek_set(s, int64_t(pos)), IO_NORMAL) << step;
        } else if (what < 19) {
            size_t to = below(model.size() + 1);
            // Both values are made signed before subtracting, since a backward move needs a
            // negative offset.
            ASSERT_EQ(KXS_seek_cur(s, int64_t(to) - int64_t(pos)), IO_NORMAL) << step;
            pos = to;
        } else {
            ASSERT_EQ(KXS_seek_end(s, 0), IO_NORMAL) << step;
            pos = model.size();
        }
        ASSERT_EQ(KXS_tell(s), int64_t(pos)) << step;
    }
    // Asked before the close, so the size must also count bytes not yet written out.
    EXPECT_EQ(KXS_fsize(s), model.size());
    EXPECT_EQ(KXS_close(s), IO_NORMAL);
    FILE *f = fopen(p.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One byte more than expected is requested, so a file that is too long gives a larger count
    // and fails.
    std::string bytes(model.size() + 1, '\0');
    EXPECT_EQ(fread(&bytes[0], 1, bytes.size(), f), model.size());
    fclose(f);
    bytes.resize(model.size());
    EXPECT_TRUE(bytes == model);
}

// Small writes stay in the stream until 64 KB are gathered; a flush, a read and a seek outside
// the gathered bytes write them out first.
TEST_F(TempDir, BufferedWritesGoOutWhenFullOrAsked)
{
    std::string p = path("gathered");
    IO_header *s = KXS_open(p.c_str(), "w+b", false, false, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(KXS_bufferwrites(s));
    EXPECT_FALSE(KXS_bufferwrites(s));
    auto ondisk = [&] {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
    };
    // 16,384 writes of 4 bytes fill the buffer exactly. A full buffer alone sends nothing; the
    // next byte does, and that byte itself stays behind until the flush.
    for (int i = 0; i < 65536 / 4; i++)
        ASSERT_EQ(KXS_write("abcd", 1, 4, s), IO_NORMAL);
    EXPECT_EQ(ondisk(), 0);
    ASSERT_EQ(KXS_write("e", 1, 1, s), IO_NORMAL);
    EXPECT_EQ(ondisk(), 65536);
    ASSERT_EQ(KXS_flush(s), IO_NORMAL);
    EXPECT_EQ(ondisk(), 65537);
    ASSERT_EQ(KXS_write("fgh", 1, 3, s), IO_NORMAL);
    // The file holds 65,537 bytes here and "fgh" is still gathered, so the read from 65,535 must
    // join both: "d" ends the last "abcd", "e" follows, then "fgh". All five bytes exist, so the
    // result is IO_NORMAL and not IO_EOF.
    ASSERT_EQ(KXS_seek_set(s, 65535), IO_NORMAL);
    char got[5] = {};
    uint32_t count = 5;
    EXPECT_EQ(KXS_read(got, 1, count, s), IO_NORMAL);
    EXPECT_EQ(std::string(got, 5), "defgh");
    EXPECT_EQ(KXS_tell(s), 65540);
    // The write follows the read with no seek by the caller, and must land at 65,540, where the
    // read ended.
    EXPECT_EQ(KXS_write("i", 1, 1, s), IO_NORMAL);
    EXPECT_EQ(KXS_tell(s), 65541);
    EXPECT_EQ(KXS_close(s), IO_NORMAL);
    EXPECT_EQ(ondisk(), 65541);

    // Only a file with positions takes a buffer.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    IO_header *piped = KXS_dopen(fds[1], "wb");
    ASSERT_NE(piped, nullptr);
    EXPECT_FALSE(KXS_bufferwrites(piped));
    KXS_close(piped);
    // The stream was given only the writing end, so the test closes the reading end itself.
    close(fds[0]);
    IO_header *memory = KXS_fakeopenwrite();
    EXPECT_FALSE(KXS_bufferwrites(memory));
    KXS_close(memory);
}

// Offsets past 4 GB (a sparse file): the buffer's place, the patch of bytes written earlier and
// the file's size are all 64-bit.
TEST_F(TempDir, BufferedWritesPastFourGigabytes)
{
    std::string p = path("large");
    // The cast comes before the shift because 5 << 30 does not fit a 32-bit int.
    const int64_t far = (int64_t(5) << 30) + 3;
    IO_header *s = KXS_open(p.c_str(), "wb", false, false, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(KXS_bufferwrites(s));
    // Starts two bytes below 4 GB, so the four bytes straddle the boundary and an offset cut to 32
    // bits would wrap in the middle of them.
    ASSERT_EQ(KXS_seek_set(s, (int64_t(1) << 32) - 2), IO_NORMAL);
    ASSERT_EQ(KXS_write("0123", 1, 4, s), IO_NORMAL);
    ASSERT_EQ(KXS_seek_set(s, far), IO_NORMAL);
    ASSERT_EQ(KXS_write("....", 1, 4, s), IO_NORMAL);
    std::string tail(100, 'z');
    ASSERT_EQ(KXS_write(tail.data(), 1, 100, s), IO_NORMAL);
    EXPECT_EQ(KXS_tell(s), far + 104);
    ASSERT_EQ(KXS_seek_set(s, far), IO_NORMAL);
    ASSERT_EQ(KXS_write("WXYZ", 1, 4, s), IO_NORMAL);
    // Goes back to the earlier bytes at the boundary: "ab" replaces the "1" and "2" of "0123",
    // which gives the "0ab3" read below.
    ASSERT_EQ(KXS_seek_set(s, (int64_t(1) << 32) - 1), IO_NORMAL);
    ASSERT_EQ(KXS_write("ab", 1, 2, s), IO_NORMAL);
    // The last write ended just past 4 GB, so the end must come from the file's full extent and
    // not from the latest write.
    ASSERT_EQ(KXS_seek_end(s, 0), IO_NORMAL);
    EXPECT_EQ(KXS_tell(s), far + 104);
    EXPECT_EQ(KXS_close(s), IO_NORMAL);

    int fd = open(p.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char got[8] = {};
    EXPECT_EQ(pread(fd, got, 4, (int64_t(1) << 32) - 2), 4);
    EXPECT_EQ(std::string(got, 4), "0ab3");
    EXPECT_EQ(pread(fd, got, 6, far), 6);
    EXPECT_EQ(std::string(got, 6), "WXYZzz");
    struct stat st;
    EXPECT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(int64_t(st.st_size), far + 104);
    close(fd);
}

// A write that fails only when the bytes go out (a full device) is reported by the call that
// sends them: a flush, the close, or the write that finds the buffer full; every later write
// fails too. The C library's own buffer is checked at the close as well.
TEST(DeviceFull, FailuresOfGatheredBytesAreReported)
{
    // Writes to this device fail for lack of space; systems without it skip the test.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    enum End { FLUSH, CLOSE, FILL };
    struct Case {
        bool buffered;
        uint32_t each;
        uint32_t times;
        End end;
    } cases[] = {
        {true, 10, 1, FLUSH},    {true, 10, 1, CLOSE},  {true, 1000, 100, FILL},
        {true, 100000, 1, FILL}, {false, 10, 1, CLOSE}, {false, 10, 1, FLUSH},
    };
    std::string bytes(100000, 'x');
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.buffered << " " << c.each << " x " << c.times);
        IO_header *s = KXS_open("/dev/full", "wb", false, false, 0);
        ASSERT_NE(s, nullptr);
        if (c.buffered) {
            ASSERT_TRUE(KXS_bufferwrites(s));
        }
        IO_stat last = IO_NORMAL;
        // Stops at the first failure and keeps it in last. With 1,000-byte writes, 65 make 65,000
        // bytes, so the 66th is the first that does not fit in 65,536.
        for (uint32_t i = 0; i < c.times && last == IO_NORMAL; i++)
            last = KXS_write(bytes.data(), 1, c.each, s);
        if (c.end == FILL) {
            EXPECT_EQ(last, IO_ERROR);
            EXPECT_EQ(KXS_write("x", 1, 1, s), IO_ERROR);
            EXPECT_EQ(KXS_flush(s), IO_ERROR);
        } else {
            EXPECT_EQ(last, IO_NORMAL);
            if (c.end == FLUSH) {
                EXPECT_EQ(KXS_flush(s), IO_ERROR);
                // Lasting failure after a flush is required only of a stream with its own write
                // buffer; without one, a later small write may simply enter the C library's
                // buffer.
                if (c.buffered) {
                    EXPECT_EQ(KXS_write("x", 1, 1, s), IO_ERROR);
                }
            }
        }
        // The close result is left unchecked only for the unbuffered stream whose flush has
        // already reported the failure.
        if (c.end == CLOSE || c.buffered)
            EXPECT_EQ(KXS_close(s), IO_ERROR);
        else
            KXS_close(s);
        // The pointer is nulled even when the close reports an error, so a failed close is not to
        // be repeated.
        EXPECT_EQ(s, nullptr);
    }
}

} // namespace
