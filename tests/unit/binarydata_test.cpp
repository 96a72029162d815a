// The MD5 module's incremental state and the template reader of binaryEncode and binaryDecode.
// Digests are those of RFC 1321's test suite and of python3's hashlib.md5.

#include "binaryfuncs.h"
#include "md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string hex(const uint8_t digest[16])
{
    std::string s;
    char b[3];
    for (int i = 0; i < 16; i++) {
        snprintf(b, sizeof(b), "%02x", digest[i]);
        s += b;
    }
    return s;
}

std::string md5(const std::string &text)
{
    uint8_t digest[16];
    md5_compute((const uint8_t *)text.data(), (int64_t)text.size(), digest);
    return hex(digest);
}

TEST(MD5, RFC1321Suite)
{
    struct {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(md5(c.text), c.digest) << '"' << c.text << '"';
}

// Appending in parts of any size, across block boundaries, gives the one-call digest.
TEST(MD5, PartsGiveTheOneCallDigest)
{
    std::string text;
    for (int i = 0; i < 1000; i++)
        text += (char)(i * 7 + 3);
    // hashlib.md5(bytes((i * 7 + 3) % 256 for i in range(1000))).hexdigest()
    const std::string whole = md5(text);
    EXPECT_EQ(whole, "10046f077f2082ac19676b8079f1cb1a");
    for (size_t part : {1, 3, 55, 56, 63, 64, 65, 127, 128, 999}) {
        md5_state_s state;
        md5_init(&state);
        for (size_t at = 0; at < text.size(); at += part) {
            size_t n = std::min(part, text.size() - at);
            md5_append(&state, (const uint8_t *)text.data() + at, (int64_t)n);
            // Nothing, and a negative length, add nothing.
            md5_append(&state, (const uint8_t *)text.data(), 0);
            md5_append(&state, (const uint8_t *)text.data(), -5);
        }
        uint8_t digest[16];
        md5_finish(&state, digest);
        EXPECT_EQ(hex(digest), whole) << "parts of " << part;
    }
}

struct Item {
    char letter;
    int64_t count;
};

std::vector<Item> items(const char *format)
{
    std::vector<Item> out;
    const char *cursor = format;
    for (;;) {
        Item item;
        KXU_gettemplate(cursor, item.letter, item.count);
        if (item.letter == '\0')
            break;
        out.push_back(item);
    }
    // At the end the cursor stays on the NUL.
    char letter;
    int64_t count;
    KXU_gettemplate(cursor, letter, count);
    EXPECT_EQ(letter, '\0');
    return out;
}

TEST(Template, LettersAndCounts)
{
    std::vector<Item> got = items("a5A*x0N12 b");
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].letter, 'a');
    EXPECT_EQ(got[0].count, 5);
    EXPECT_EQ(got[1].letter, 'A');
    EXPECT_EQ(got[1].count, -1);
    EXPECT_EQ(got[2].letter, 'x');
    EXPECT_EQ(got[2].count, 0);
    EXPECT_EQ(got[3].letter, 'N');
    EXPECT_EQ(got[3].count, 12);
    // Any other byte is a letter of its own, with count 1.
    EXPECT_EQ(got[4].letter, ' ');
    EXPECT_EQ(got[4].count, 1);
    EXPECT_EQ(got[5].letter, 'b');
    EXPECT_EQ(got[5].count, 1);
}

TEST(Template, HugeCountsSaturateBeyondAnyText)
{
    std::vector<Item> got = items("x99999999999999999999999999a2");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_GT(got[0].count, (int64_t)UINT32_MAX);
    EXPECT_EQ(got[1].letter, 'a');
    EXPECT_EQ(got[1].count, 2);
}

} // namespace
