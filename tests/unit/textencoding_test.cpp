// The text-encoding converters: the published tables of the Mac encodings (checked against
// known code points of Apple's mapping tables, as Perl's Encode module gives them), round
// trips, the character-set and script-code table, the size queries and the code-page map.

#include "charset.h"
#include "textencoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Script text of a character set to UTF-16 units.
std::vector<uint16_t> decode(const std::string &bytes, uint8_t charset)
{
    std::vector<char> out(bytes.size() * 2 + 2);
    uint32_t written = 0;
    KXS_multibytetounicode(bytes.data(), (uint32_t)bytes.size(), out.data(), (uint32_t)out.size(), written,
                           charset);
    std::vector<uint16_t> units(written / 2);
    memcpy(units.data(), out.data(), written);
    return units;
}

// UTF-16 units to the script text of a character set.
std::string encode(const std::vector<uint16_t> &units, uint8_t charset)
{
    std::string out(units.size() * 2 + 2, '\0');
    uint32_t written = 0;
    KXS_unicodetomultibyte((const char *)units.data(), (uint32_t)units.size() * 2, &out[0],
                           (uint32_t)out.size(), written, charset);
    out.resize(written);
    return out;
}

struct KnownPoint {
    uint8_t charset;
    const char *bytes;
    std::vector<uint16_t> units;
};

TEST(TextEncoding, KnownCodePointsOfThePublishedTables)
{
    const KnownPoint cases[] = {
        {1, "\x8E", {0x00E9}},                     // Roman e acute
        {1, "\xDB", {0x20AC}},                     // Roman euro sign
        {1, "\xF0", {0xF8FF}},                     // Roman Apple logo
        {0, "A\xA5", {0x0041, 0x2022}},            // English is Roman: bullet
        {12, "\xE1", {0x03B1}},                    // Greek alpha
        {6, "\xE0", {0x05D0}},                     // Hebrew alef
        {5, "\xC7", {0x0627}},                     // Arabic alef
        {14, "\xA1", {0x0E01}},                    // Thai ko kai
        {7, "\x80", {0x0410}},                     // Cyrillic capital A
        {11, "\x80\x81", {0x00C4, 0x0100}},        // Central European
        {2, "\x93\xFA\x96\x7B", {0x65E5, 0x672C}}, // Japanese "nihon"
        {2, "\xFD\xFE", {0x00A9, 0x2122}},         // single bytes the Mac Japanese table adds
        {2, "\x80", {0x005C}},
        {4, "\xB0\xA1", {0xAC00}},  // Korean ga
        {3, "\xA4\xA4", {0x4E2D}},  // traditional Chinese zhong
        {13, "\xD6\xD0", {0x4E2D}}, // simplified Chinese zhong
    };
    for (const KnownPoint &c : cases) {
        SCOPED_TRACE(std::to_string(c.charset) + " " + c.bytes);
        EXPECT_EQ(decode(c.bytes, c.charset), c.units);
        EXPECT_EQ(encode(c.units, c.charset), c.bytes);
    }
}

TEST(TextEncoding, EveryByteOfTheSingleByteTablesRoundTrips)
{
    for (uint8_t charset : {1, 5, 6, 7, 11, 12, 14}) {
        for (int b = 0; b < 256; b++) {
            std::string byte(1, (char)b);
            std::vector<uint16_t> u = decode(byte, charset);
            ASSERT_EQ(u.size(), 1u) << (int)charset << " byte " << b;
            if (u[0] == 0xFFFD)
                continue; // no character in the published table
            // The character comes back (a character given at two bytes comes back at one).
            EXPECT_EQ(decode(encode(u, charset), charset), u) << (int)charset << " byte " << b;
        }
    }
}

TEST(TextEncoding, UnmappableCharactersBecomeQuestionMarks)
{
    // A Hebrew letter has no place in Mac Roman; the rest converts.
    EXPECT_EQ(encode({0x0041, 0x05D0, 0x0042}, 1), "A?B");
    // Nor has a Cherokee letter in the Japanese set.
    EXPECT_EQ(encode({0x0041, 0x13A9, 0x0042}, 2), "A?B");
    // A source of odd length ignores its last byte.
    const char odd[] = {'A', 0, 'B'};
    char out[8];
    uint32_t written = 0;
    KXS_unicodetomultibyte(odd, 3, out, sizeof out, written, 1);
    EXPECT_EQ(std::string(out, written), "A");
}

TEST(TextEncoding, MalformedScriptTextGivesReplacements)
{
    // A lead byte at the end has no second byte.
    std::vector<uint16_t> u = decode("A\x93", 2);
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0], 0x41);
    EXPECT_EQ(u[1], 0xFFFD);
}

TEST(TextEncoding, SizeQueriesConvertNothing)
{
    const char units[10] = {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0};
    uint32_t need = 99;
    KXS_unicodetomultibyte(units, 10, nullptr, 0, need, 0);
    EXPECT_EQ(need, 5u);
    KXS_unicodetomultibyte(units, 10, nullptr, 0, need, 1);
    EXPECT_EQ(need, 20u);
    KXS_multibytetounicode("abc", 3, nullptr, 0, need, 2);
    EXPECT_EQ(need, 6u);
}

TEST(TextEncoding, TurkishConvertsThroughTheCyrillicScript)
{
    EXPECT_EQ(KXS_charsettolangid(8), 7);
    EXPECT_EQ(decode("\x80", 8), std::vector<uint16_t>{0x0410});
}

TEST(TextEncoding, CharacterSetsAndScriptCodes)
{
    const uint8_t pairs[][2] = {{0, 0},   {1, 0},   {2, 1},   {3, 2},   {4, 3},    {5, 4},
                                {6, 5},   {7, 7},   {9, 7},   {10, 7},  {11, 29},  {12, 6},
                                {13, 25}, {14, 21}, {15, 30}, {16, 29}, {17, 126}, {18, 0}};
    for (const auto &p : pairs)
        EXPECT_EQ(KXS_charsettolangid(p[0]), p[1]) << (int)p[0];
    EXPECT_EQ(KXS_langidtocharset(0), 0);
    EXPECT_EQ(KXS_langidtocharset(7), 7);
    EXPECT_EQ(KXS_langidtocharset(29), 11);
    EXPECT_EQ(KXS_langidtocharset(126), 17);
    EXPECT_EQ(KXS_langidtocharset(99), 0);
}

TEST(TextEncoding, LeadBytes)
{
    const char sjis = (char)0x81, ascii = 'A', euc = (char)0xB0;
    EXPECT_TRUE(KXS_isleadbyte(2, &sjis));
    EXPECT_FALSE(KXS_isleadbyte(2, &ascii));
    EXPECT_FALSE(KXS_isleadbyte(0, &sjis));
    EXPECT_TRUE(KXS_isleadbyte(4, &euc));
    EXPECT_FALSE(KXS_isleadbyte(12, &euc)); // Greek is single-byte
}

TEST(TextEncoding, UnicodeAndVietnamese)
{
    // Character set 17 is UTF-16 itself.
    const char units[4] = {'h', 0, 'i', 0};
    char out[8];
    uint32_t written = 0;
    KXS_multibytetounicode(units, 4, out, sizeof out, written, 17);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(memcmp(out, units, 4), 0);
    // Vietnamese has no published table: nothing converts either way.
    KXS_multibytetounicode("abc", 3, out, sizeof out, written, 15);
    EXPECT_EQ(written, 0u);
    KXS_unicodetomultibyte(units, 4, out, sizeof out, written, 15);
    EXPECT_EQ(written, 0u);
}

TEST(TextEncoding, Utf8AndNative)
{
    char out[16];
    uint32_t n = sizeof out;
    // e acute, euro, a character beyond 16 bits, a stray byte
    KXS_utf8tonative("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFFz", 11, out, n);
    EXPECT_EQ(std::string(out, n), "\x8E\xDB??z");
    n = sizeof out;
    KXS_nativetoutf8("\x8E\xDB"
                     "a",
                     3, out, n);
    EXPECT_EQ(std::string(out, n), "\xC3\xA9\xE2\x82\xAC"
                                   "a");
    // A character that does not fit is not cut.
    n = 3;
    KXS_nativetoutf8("a\xDB", 2, out, n);
    EXPECT_EQ(std::string(out, n), "a");
    uint16_t units[4];
    uint32_t count = 4;
    KXS_nativetoutf16("\x8E"
                      "b",
                      2, units, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(units[0], 0x00E9);
    n = sizeof out;
    KXS_utf16tonative(units, 2, out, n);
    EXPECT_EQ(std::string(out, n), "\x8E"
                                   "b");
}

TEST(TextEncoding, TextEncodingsAndCodePages)
{
    char out[16];
    uint32_t written = 99;
    // Code page 1252 converts as Mac encoding 0x500: byte 0x80 is the euro sign.
    EXPECT_TRUE(KXSTextConvertToUnicode(65536 + 1252, "\x80", 1, out, sizeof out, written));
    ASSERT_EQ(written, 2u);
    uint16_t u;
    memcpy(&u, out, 2);
    EXPECT_EQ(u, 0x20AC);
    // Code page 10007 is Mac encoding 7 (Cyrillic).
    EXPECT_TRUE(KXSTextConvertToUnicode(65536 + 10007, "\x80", 1, out, sizeof out, written));
    memcpy(&u, out, 2);
    EXPECT_EQ(u, 0x0410);
    // 1024 + 35 is Mac Turkish.
    EXPECT_TRUE(KXSTextConvertToUnicode(1024 + 35, "\xDA", 1, out, sizeof out, written));
    memcpy(&u, out, 2);
    EXPECT_EQ(u, 0x011E);
    // Code page 1200 has no converter: nothing, and true.
    EXPECT_TRUE(KXSTextConvertToUnicode(65536 + 1200, "ab", 2, out, sizeof out, written));
    EXPECT_EQ(written, 0u);
    // Below 1024: none either; an empty text: 0 and true.
    EXPECT_TRUE(KXSTextConvertToUnicode(2, "ab", 2, out, sizeof out, written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(KXSTextConvertToUnicode(65536 + 1252, "", 0, out, sizeof out, written));
    EXPECT_EQ(written, 0u);
    // Output that does not fit: false, and four bytes a byte asked for.
    EXPECT_FALSE(KXSTextConvertToUnicode(65536 + 1252, "abcd", 4, out, 4, written));
    EXPECT_EQ(written, 16u);
}

TEST(TextEncoding, MacRomanReverse)
{
    EXPECT_EQ(KXS_unicodetomacroman(0x41), 0x41);
    EXPECT_EQ(KXS_unicodetomacroman(0x00E9), 0x8E);
    EXPECT_EQ(KXS_unicodetomacroman(0xF8FF), 0xF0);
    EXPECT_EQ(KXS_unicodetomacroman(0x05D0), '?');
}

} // namespace
