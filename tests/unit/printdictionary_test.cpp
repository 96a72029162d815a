// The printer-settings dictionary: its "QDCT" blob written byte for byte, read back, refused when
// its size, checksum or entries lie, and the checksum's own rule where it parts from Adler-32.

#include "dictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The blob as a string (and the blob freed).
std::string pickled(const KXDictionary &d)
{
    void *blob = nullptr;
    uint32_t size = 0;
    d.Pickle(blob, size);
    std::string out(static_cast<const char *>(blob), size);
    delete[] static_cast<uint8_t *>(blob);
    return out;
}

std::string be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string value(KXDictionary &d, uint32_t key)
{
    KXString v;
    if (!d.Get(key, v))
        return "<none>";
    return std::string(v.getstring(), v.getlength());
}

const uint32_t NMEA = KX_DICTIONARY_KEY('N', 'M', 'E', 'A');
const uint32_t OSXS = KX_DICTIONARY_KEY('O', 'S', 'X', 'S');

TEST(PrintDictionary, TheChecksumFollowsItsOwnRuleBeyondAdler32)
{
    // Up to 5803 bytes it is Adler-32; from 5804 on the sum b wraps between reductions and the
    // two part. The figures are the rule worked by hand over bytes of 0xFF.
    const struct {
        size_t length;
        uint32_t checksum;
        uint32_t adler32; // for comparison
    } cases[] = {
        {0, 0x00000001, 0x00000001},    {5803, 0x927595A0, 0x927595A0},   {5804, 0x2842969F, 0x2923969F},
        {6000, 0xA3B659EA, 0xA49759EA}, {100000, 0x1063302C, 0x149A302C},
    };
    for (const auto &c : cases) {
        std::string data(c.length, '\xFF');
        EXPECT_EQ(KXDictionary::Checksum(data.data(), uint32_t(data.size())), c.checksum) << c.length;
    }
    EXPECT_EQ(KXDictionary::Checksum("abc", 3), 0x024D0127u);
}

TEST(PrintDictionary, BlobsAreWrittenNewestKeyFirstAndReadBack)
{
    KXDictionary empty;
    EXPECT_EQ(pickled(empty), std::string("QDCT\0\0\0\x0C\0\0\0\x01", 12));

    // A 5-byte value takes 16 bytes: key, length, data and three zeros. The key set last comes
    // first; a key set twice keeps one entry with its second value.
    KXDictionary d;
    ASSERT_TRUE(d.Set(OSXS, KXString("first", 5)));
    ASSERT_TRUE(d.Set(NMEA, KXString("lp0\0", 4)));
    ASSERT_TRUE(d.Set(OSXS, KXString("abcde", 5)));
    const std::string entries =
        "NMEA" + be32(4) + std::string("lp0\0", 4) + "OSXS" + be32(5) + "abcde" + std::string(3, '\0');
    const std::string blob = pickled(d);
    ASSERT_EQ(blob.size(), 12u + 12u + 16u);
    EXPECT_EQ(blob.substr(0, 8), "QDCT" + be32(40));
    EXPECT_EQ(blob.substr(8, 4), be32(KXDictionary::Checksum(entries.data(), uint32_t(entries.size()))));
    EXPECT_EQ(blob.substr(12), entries);

    KXDictionary back;
    ASSERT_TRUE(back.Unpickle(blob.data(), uint32_t(blob.size())));
    EXPECT_EQ(value(back, OSXS), "abcde");
    EXPECT_EQ(value(back, NMEA), std::string("lp0\0", 4));
    EXPECT_EQ(value(back, KX_DICTIONARY_KEY('O', 'S', 'X', 'P')), "<none>");
    KXDictionary none;
    EXPECT_TRUE(none.Unpickle(pickled(empty).data(), 12));
}

TEST(PrintDictionary, BlobsThatLieAreRefused)
{
    KXDictionary d;
    ASSERT_TRUE(d.Set(NMEA, KXString("printer", 7)));
    const std::string good = pickled(d);
    // A blob given its true size and a right checksum, with its own faults inside.
    auto sealed = [](const std::string &b) {
        std::string body = b.substr(12);
        return "QDCT" + be32(uint32_t(b.size())) +
               be32(KXDictionary::Checksum(body.data(), uint32_t(body.size()))) + body;
    };
    std::string bigger = good;
    bigger.replace(4, 4, be32(uint32_t(good.size() + 1)));
    std::string changed = good;
    changed[20] ^= 1;
    std::string lyinglength = good;
    lyinglength.replace(16, 4, be32(0xFFFFFFF0u));
    const struct {
        const char *label;
        std::string blob;
    } cases[] = {
        {"size one more than the blob", bigger},
        {"a changed byte in an entry", changed},
        {"cut inside an entry", good.substr(0, good.size() - 2)},
        {"short of a header", good.substr(0, 11)},
        {"not QDCT", "QDCX" + good.substr(4)},
        {"an entry longer than the blob", sealed(lyinglength)},
        {"four bytes after the last entry", sealed(good + std::string(4, '\0'))},
    };
    for (const auto &c : cases) {
        KXDictionary fresh;
        EXPECT_FALSE(fresh.Unpickle(c.blob.data(), uint32_t(c.blob.size()))) << c.label;
    }
    // The sealing itself makes a good blob of a good one.
    KXDictionary again;
    EXPECT_TRUE(again.Unpickle(sealed(good).data(), uint32_t(good.size())));
}

} // namespace
