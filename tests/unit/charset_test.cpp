// UTF-8 and UTF-16 conversion, the dispatch by character set, and the character-set tables.

#include "charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<uint16_t> toutf16(const std::string &utf8, uint32_t &result)
{
    std::vector<uint16_t> out(utf8.size() + 4, 0xEEEE);
    result = UTF8ToUnicode(utf8.data(), (uint32_t)utf8.size(), out.data(), (uint32_t)out.size() * 2);
    out.resize(result / 2);
    return out;
}

} // namespace

TEST(Utf8ToUnicode, Table)
{
    struct {
        std::string in;
        std::vector<uint16_t> units;
    } cases[] = {
        {"abc", {'a', 'b', 'c'}},
        {"\xC3\xA9", {0x00E9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xA9", {}}, // a stray continuation byte is ignored
        {"a\xA9z", {'a', 'z'}},
        // A lead byte inside a sequence: the open unit (00011) counts as it is and the lead
        // byte is dropped; A9 then has no open sequence and is ignored.
        {"\xC3\xC3\xA9", {0x0003}},
        {"\xE2\x82", {}}, // truncated at the end: nothing
        {"\xE2\x82"
         "a",
         {'a'}},                        // an ASCII byte inside a sequence is its own unit
        {"\xF0\x9F\x98\x80", {0xF600}}, // above U+FFFF: truncated to 16 bits
        {"", {}},
        {std::string("\0", 1), {0}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        uint32_t result = 0;
        auto units = toutf16(c.in, result);
        EXPECT_EQ(result, c.units.size() * 2);
        EXPECT_EQ(units, c.units);
        // Measuring gives the same size.
        EXPECT_EQ(UTF8ToUnicode(c.in.data(), (uint32_t)c.in.size(), nullptr, 0), c.units.size() * 2);
    }
}

TEST(Utf8ToUnicode, FullOutputStopsAndGivesZero)
{
    uint16_t out[2];
    EXPECT_EQ(UTF8ToUnicode("abc", 3, out, 4), 0u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(UTF8ToUnicode("ab", 2, out, 4), 4u);
    // An odd capacity holds only whole units.
    EXPECT_EQ(UTF8ToUnicode("ab", 2, out, 3), 0u);
}

TEST(UnicodeToUtf8, Table)
{
    struct {
        std::vector<uint16_t> units;
        std::string out;
    } cases[] = {
        {{'a'}, "a"},
        {{0x00E9}, "\xC3\xA9"},
        {{0x07FF}, "\xDF\xBF"},
        {{0x0800}, "\xE0\xA0\x80"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xED\xA0\xBD\xED\xB8\x80"}, // surrogates one by one
        {{0}, std::string("\0", 1)},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.out));
        uint32_t bytes = (uint32_t)c.units.size() * 2;
        EXPECT_EQ(UnicodeToUTF8(c.units.data(), bytes, nullptr, 0), c.out.size());
        char out[16];
        uint32_t n = UnicodeToUTF8(c.units.data(), bytes, out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.out);
    }
}

TEST(UnicodeToUtf8, EdgeCases)
{
    uint16_t euro = 0x20AC;
    char out[8];
    EXPECT_EQ(UnicodeToUTF8(&euro, 1, out, 8), 0u);  // fewer than 2 bytes
    EXPECT_EQ(UnicodeToUTF8(&euro, 2, out, -1), 0u); // negative size
    EXPECT_EQ(UnicodeToUTF8(&euro, 2, out, 2), 0u);  // does not fit
    EXPECT_EQ(UnicodeToUTF8(&euro, 3, out, 8), 3u);  // odd last byte ignored
    uint16_t two[] = {'a', 'b'};
    EXPECT_EQ(UnicodeToUTF8(two, 4, out, 1), 0u); // fills before the input ends
    // Unaligned source.
    char raw[5] = {0, 'x', 0, 'y', 0};
    EXPECT_EQ(UnicodeToUTF8((const uint16_t *)(const void *)(raw + 1), 4, out, 8), 2u);
}

TEST(Charset, DispatchUtf8)
{
    const char text[] = "\xC3\xA9t\xC3\xA9";
    uint32_t need = 0;
    KXU_multibytetounicode(text, 5, nullptr, 0, need, LCH_UTF8);
    EXPECT_EQ(need, 6u);
    char u16[6];
    uint32_t written = 0;
    KXU_multibytetounicode(text, 5, u16, sizeof u16, written, LCH_UTF8);
    ASSERT_EQ(written, 6u);
    char back[8];
    KXU_unicodetomultibyte(u16, 6, nullptr, 0, need, LCH_UTF8);
    EXPECT_EQ(need, 5u);
    KXU_unicodetomultibyte(u16, 6, back, sizeof back, written, LCH_UTF8);
    EXPECT_EQ(std::string(back, written), std::string(text, 5));
}

TEST(Charset, UnicodeRanges)
{
    struct {
        uint16_t unit;
        uint8_t charset;
    } cases[] = {
        {0x0041, 0}, {0x00FF, 0}, {0x0100, 12}, {591, 12},  {592, 2},    {880, 12},   {1023, 12}, {0x0410, 7},
        {1279, 7},   {1424, 6},   {1535, 6},    {1536, 5},  {1791, 5},   {3584, 14},  {3711, 14}, {7936, 12},
        {8191, 12},  {44032, 4},  {55203, 4},   {55204, 2}, {0x4E00, 2}, {0x20AC, 2},
    };
    for (auto &c : cases)
        EXPECT_EQ(KXU_unicodetocharset(c.unit), c.charset) << c.unit;
}

TEST(Charset, LanguageTable)
{
    EXPECT_EQ(KXU_languagetocharset("greek"), 12);
    EXPECT_EQ(KXU_languagetocharset("Chin"), 3);
    EXPECT_EQ(KXU_languagetocharset("SIMPLECHINESE"), 13);
    EXPECT_EQ(KXU_languagetocharset("utf"), 18);
    EXPECT_EQ(KXU_languagetocharset("u"), 10); // Ukrainian comes before Unicode and UTF8
    EXPECT_EQ(KXU_languagetocharset("w"), 17);
    EXPECT_EQ(KXU_languagetocharset("Klingon"), 0);
    EXPECT_EQ(KXU_languagetocharset("Greeks"), 0);
    EXPECT_EQ(KXU_languagetocharset(nullptr), 0);

    EXPECT_STREQ(KXU_charsettolanguage(0), "ANSI");
    EXPECT_STREQ(KXU_charsettolanguage(1), "Roman");
    EXPECT_STREQ(KXU_charsettolanguage(12), "Greek");
    EXPECT_STREQ(KXU_charsettolanguage(17), "Unicode");
    EXPECT_STREQ(KXU_charsettolanguage(18), "UTF8");
    EXPECT_EQ(KXU_charsettolanguage(19), nullptr);
}

TEST(Charset, WindowsTable)
{
    EXPECT_EQ(KXU_wincharsettocharset(204), 7);
    EXPECT_EQ(KXU_wincharsettocharset(1), 0);
    EXPECT_EQ(KXU_wincharsettocharset(179), 5);
    EXPECT_EQ(KXU_wincharsettocharset(99), 0);
    EXPECT_EQ(KXU_charsettowincharset(2), 128);
    EXPECT_EQ(KXU_charsettowincharset(5), 178);
    EXPECT_EQ(KXU_charsettowincharset(6), 177);
    EXPECT_EQ(KXU_charsettowincharset(0), 0);
    EXPECT_EQ(KXU_charsettowincharset(18), 0);
}
