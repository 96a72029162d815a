// Word boundaries of field text: the word-break classes of characters and the rules that find a
// boundary between two of them, against the word-break test cases of the Unicode data.

#include "unicodeprops.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

TEST(WordBreak, ClassesOfCharacters)
{
    struct Case {
        uint32_t cp;
        uint8_t cls;
    } cases[] = {
        {'a', 2},    {'Z', 2}, {0x00E9, 2}, {0x05D0, 2}, {0x30A2, 1},  {0x30FC, 1}, {':', 3},
        {0x00B7, 3}, {',', 4}, {';', 4},    {'.', 5},    {'\'', 5},    {0x2018, 5}, {0x2019, 5},
        {'0', 6},    {'9', 6}, {0x0660, 6}, {'_', 7},    {0x203F, 7},  {0x2040, 7}, {' ', 0},
        {'-', 0},    {'"', 0}, {0x4E00, 0}, {0x3002, 0}, {0x1D400, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KXUnicodeCodepointGetWordBreakClass(c.cp), c.cls) << std::hex << c.cp;
}

// The words of a text as the boundaries cut it, joined by "|".
std::string words(const std::u16string &text)
{
    std::string out;
    const int32_t n = int32_t(text.size());
    auto at = [&](int32_t i) { return i >= 0 && i < n ? int32_t(text[size_t(i)]) : -1; };
    for (int32_t i = 0; i < n; i++) {
        if (i > 0 && KXUnicodeCanBreakWordBetween(at(i - 2), at(i - 1), at(i), at(i + 1)))
            out += '|';
        out += char(text[size_t(i)] < 0x80 ? text[size_t(i)] : '?');
    }
    return out;
}

TEST(WordBreak, WordsOfTexts)
{
    struct Case {
        std::u16string text;
        const char *words;
    } cases[] = {
        {u"don't stop", "don't| |stop"},
        {u"3.14 and 1,000", "3.14| |and| |1,000"},
        {u"end.", "end|."},
        {u"a.b a:b 1:2", "a.b| |a:b| |1|:|2"},
        {u"x1_y2 __", "x1_y2| |__"},
        {u"'quoted'", "'|quoted|'"},
        {u"3.a", "3|.|a"},
        {u"a..b", "a|.|.|b"},
        {u"\u30A2\u30A4_\u30A6 \u30A2a", "??_?| |?|a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(words(c.text), c.words);
}

// The cases of the Unicode word-break test file that the rules here cover: characters of the
// Basic Multilingual Plane whose classes are those of the table (Hebrew letters count as
// letters, the apostrophe as MidNumLet, double quotes and spaces as other characters), decided
// by rules WB5 to WB13b or the default. Cases that need the rules of line ends, joiners,
// extending and format characters, regional indicators, runs of spaces or the Hebrew quote
// rules are left out.
struct FileCase {
    std::vector<uint32_t> cps;
    std::vector<bool> breaks; // between cps[i] and cps[i + 1]
    std::string line;
};

std::vector<FileCase> filecases()
{
    static const std::set<std::string> classes = {
        "Other",     "ALetter", "Hebrew_Letter", "Katakana",     "MidLetter",    "MidNum",
        "MidNumLet", "Numeric", "ExtendNumLet",  "Single_Quote", "Double_Quote", "WSegSpace",
    };
    static const std::set<std::string> rules = {"0.2",  "0.3",  "5.0",  "6.0",  "7.0",  "8.0",  "9.0",
                                                "10.0", "11.0", "12.0", "13.0", "13.1", "13.2", "999.0"};
    std::vector<FileCase> out;
    std::ifstream in(std::string(KX_FIXTURES) + "/unicode/WordBreakTest.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t hash = line.find('#');
        std::string comment = line.substr(hash);
        bool covered = true;
        for (size_t p = comment.find('('); p != std::string::npos; p = comment.find('(', p + 1)) {
            size_t q = comment.find(')', p);
            std::string name = comment.substr(p + 1, q - p - 1);
            // Names of characters hold parentheses too ("<CARRIAGE RETURN (CR)>"): only a class
            // name follows a space and ends the bracket pair at a space or the end.
            if (p == 0 || comment[p - 1] != ' ')
                continue;
            if (classes.count(name) == 0 && (q + 1 >= comment.size() || comment[q + 1] == ' '))
                covered = false;
        }
        for (size_t p = comment.find('['); p != std::string::npos; p = comment.find('[', p + 1)) {
            size_t q = comment.find(']', p);
            if (rules.count(comment.substr(p + 1, q - p - 1)) == 0)
                covered = false;
        }
        if (!covered)
            continue;
        FileCase c;
        c.line = line.substr(0, hash);
        std::istringstream tokens(c.line);
        std::string t;
        bool pending = false, brk = false;
        while (tokens >> t) {
            if (t == "\xC3\xB7") { // division sign: a boundary
                brk = true;
                pending = true;
            } else if (t == "\xC3\x97") { // multiplication sign: none
                brk = false;
                pending = true;
            } else {
                uint32_t cp = uint32_t(std::stoul(t, nullptr, 16));
                if (!c.cps.empty() && pending)
                    c.breaks.push_back(brk);
                c.cps.push_back(cp);
                pending = false;
            }
        }
        bool bmp = true;
        for (uint32_t cp : c.cps)
            bmp = bmp && cp <= 0xFFFF;
        if (bmp)
            out.push_back(c);
    }
    return out;
}

TEST(WordBreak, UnicodeTestCases)
{
    std::vector<FileCase> cases = filecases();
    // The file is there and its covered cases were found.
    ASSERT_FALSE(cases.empty());
    for (const FileCase &c : cases) {
        const int32_t n = int32_t(c.cps.size());
        auto at = [&](int32_t i) { return i >= 0 && i < n ? int32_t(c.cps[size_t(i)]) : -1; };
        for (int32_t i = 0; i + 1 < n; i++)
            EXPECT_EQ(KXUnicodeCanBreakWordBetween(at(i - 1), at(i), at(i + 1), at(i + 2)),
                      c.breaks[size_t(i)])
                << c.line << " between " << i << " and " << i + 1;
    }
}

} // namespace
