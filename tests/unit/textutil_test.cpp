// Text view, case tables and the KXU_ text and list utilities.

#include "execpoint.h"
#include "kxstring.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A null view and an empty one both come back as "", so tests that must tell them apart look at
// sptr itself.
std::string str(const KXString &s)
{
    return s.sptr ? std::string(s.sptr, s.length) : std::string();
}

std::string value(KXExecPoint &ep)
{
    return str(ep.getsvalue());
}

// The length is passed along, so NUL bytes inside s belong to the value; the Base64 and URL tables
// hold such texts.
void setvalue(KXExecPoint &ep, const std::string &s)
{
    ep.copysvalue(s.data(), (uint32_t)s.size());
}

} // namespace

// ---- case tables ----

TEST(CaseTables, AsciiAndMacRomanLetters)
{
    // The members are unsigned because they index the tables; as plain char, 0x80 could be
    // negative. Bytes from 0x80 up are Mac Roman, so 0x80 and 0x8A are the capital and small a
    // with diaeresis.
    struct {
        unsigned char upper, lower;
    } pairs[] = {
        {'A', 'a'},   {'Z', 'z'},   {0x80, 0x8A}, {0x81, 0x8C}, {0x82, 0x8D}, {0x83, 0x8E}, {0x84, 0x96},
        {0x85, 0x9A}, {0x86, 0x9F}, {0xCB, 0x88}, {0xCC, 0x8B}, {0xCD, 0x9B}, {0xAE, 0xBE}, {0xAF, 0xBF},
        {0xCE, 0xCF}, {0xD9, 0xD8}, {0xE5, 0x89}, {0xE6, 0x90}, {0xE7, 0x87}, {0xE8, 0x91}, {0xE9, 0x8F},
        {0xEA, 0x92}, {0xEB, 0x94}, {0xEC, 0x95}, {0xED, 0x93}, {0xEE, 0x97}, {0xEF, 0x99}, {0xF1, 0x98},
        {0xF2, 0x9C}, {0xF3, 0x9E}, {0xF4, 0x9D},
    };
    for (auto &p : pairs) {
        SCOPED_TRACE(testing::Message() << "upper " << (int)p.upper << " lower " << (int)p.lower);
        // Each table must map a letter to its own case as well as to its partner, so casing a text
        // twice gives the same result as casing it once.
        EXPECT_EQ(KXlowercasingtable[p.upper], p.lower);
        EXPECT_EQ(KXlowercasingtable[p.lower], p.lower);
        EXPECT_EQ(KXuppercasingtable[p.lower], p.upper);
        EXPECT_EQ(KXuppercasingtable[p.upper], p.upper);
    }
    // Bytes without case stay themselves (digits, punctuation, sharp s, non-breaking space).
    for (unsigned c : {0u, 48u, 57u, 64u, 91u, 96u, 123u, 0xA7u, 0xCAu, 0xF0u, 0xFFu}) {
        EXPECT_EQ(KXlowercasingtable[c], c) << c;
        EXPECT_EQ(KXuppercasingtable[c], c) << c;
    }
}

TEST(CaseTables, ConsistentAndRebuiltIdentically)
{
    unsigned char lower[256], upper[256];
    memcpy(lower, KXlowercasingtable, 256);
    memcpy(upper, KXuppercasingtable, 256);
    for (int c = 0; c < 256; c++) {
        // Going to lower, upper and lower again must end where the first step did: 65 goes to 97,
        // 65, 97. A byte without case passes too, as it stays itself at each step.
        EXPECT_EQ(KXlowercasingtable[KXuppercasingtable[KXlowercasingtable[c]]], KXlowercasingtable[c]) << c;
        EXPECT_EQ(KXuppercasingtable[KXlowercasingtable[KXuppercasingtable[c]]], KXuppercasingtable[c]) << c;
    }
    // The rebuild writes to the same global tables, so the copies taken above are needed; without
    // them the tables would be compared with themselves.
    KXU_initcasetables();
    EXPECT_EQ(memcmp(lower, KXlowercasingtable, 256), 0);
    EXPECT_EQ(memcmp(upper, KXuppercasingtable, 256), 0);
}

TEST(CaseTables, LowerAndUpperText)
{
    const char text[] = "Hello \x80\x83 World 1";
    char out[sizeof text];
    KXU_lower(out, KXString(text));
    // The comparison covers the 16 bytes of the text and leaves out the last byte of out, so
    // nothing is expected of a terminator.
    EXPECT_EQ(std::string(out, sizeof text - 1), "hello \x8A\x8E world 1");
    KXU_upper(out, KXString(text));
    EXPECT_EQ(std::string(out, sizeof text - 1), "HELLO \x80\x83 WORLD 1");
}

// ---- KXString ----

TEST(KXStringTest, Split)
{
    // The first delimiter alone splits: "a:b:c" gives "a" and "b:c". Without a delimiter the head
    // takes the whole text and the tail becomes a null view.
    struct {
        const char *text;
        const char *head;
        const char *tail; // null: empty tail with null pointer
    } cases[] = {
        {"a:b", "a", "b"}, {"ab", "ab", nullptr}, {"a:", "a", ""},
        {":b", "", "b"},   {"a:b:c", "a", "b:c"}, {"", "", nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        KXString head, tail;
        // The result is true even when the text has no delimiter, so a caller has to look at the
        // tail to learn whether one was found.
        EXPECT_TRUE(KXString(c.text).split(':', head, tail));
        EXPECT_EQ(str(head), c.head);
        if (c.tail == nullptr) {
            EXPECT_EQ(tail.sptr, nullptr);
            EXPECT_EQ(tail.length, 0u);
        } else
            EXPECT_EQ(str(tail), c.tail);
    }
}

TEST(KXStringTest, Equality)
{
    EXPECT_TRUE(KXString("Button").equalnocase(KXString("bUTTON")));
    EXPECT_TRUE(KXString("\x80").equalnocase(KXString("\x8A")));
    EXPECT_FALSE(KXString("abc").equalnocase(KXString("abcd")));
    EXPECT_FALSE(KXString("abc").equalnocase(KXString("abd")));
    // A null view counts as equal to the empty text, so callers need not treat null separately.
    EXPECT_TRUE(KXString().equalnocase(KXString("")));
    EXPECT_TRUE(KXString("abc").equalexact(KXString("abc")));
    EXPECT_FALSE(KXString("abc").equalexact(KXString("ABC")));
}

// ---- offsets ----

TEST(Offset, Table)
{
    // An empty part is not found, even though it could be said to sit at 0. The "aab" in "aaab"
    // case checks that a match failing on its third byte is tried again from the very next byte,
    // which gives position 1.
    struct {
        const char *part, *whole;
        bool cs, found;
        uint32_t pos;
    } cases[] = {
        {"", "abc", false, false, 0},      {"abc", "", false, false, 0},   {"abcd", "abc", false, false, 0},
        {"c", "abc", true, true, 2},       {"abc", "abc", true, true, 0},  {"B", "abc", false, true, 1},
        {"B", "abc", true, false, 0},      {"bc", "abbc", true, true, 2},  {"\x8A", "x\x80", false, true, 1},
        {"\x8A", "x\x80", true, false, 0}, {"aab", "aaab", true, true, 1}, {"AAB", "aaab", false, true, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " in " << c.whole << " cs " << c.cs);
        // Starting from 99 shows that the call also writes the position when nothing is found,
        // setting it to 0.
        uint32_t pos = 99;
        EXPECT_EQ(KXU_offset(KXString(c.part), KXString(c.whole), pos, c.cs), c.found);
        EXPECT_EQ(pos, c.pos);
    }
}

TEST(ChunkOffset, LinesItemsWords)
{
    // In these cases 61 counts lines, 62 items and 63 words. The result is the number, from 1, of
    // the chunk where the match begins, or 0 for none. With wholematches the match must start and
    // end at chunk borders: "b" in "a,bb,c" gives 2 without it and 0 with it, while "a,b" in
    // "x,a,b" fills items 2 and 3 and gives 2.
    struct {
        const char *part, *whole;
        int term;
        bool wholematches, cs;
        double result;
    } cases[] = {
        {"b", "a\nb\nc", 61, false, false, 2},
        {"c", "a\nb\nc", 61, true, false, 3},
        {"x", "a\nb\nc", 61, false, false, 0},
        {"b", "ab,b", 62, true, false, 2},
        {"a", "ab,b", 62, true, false, 0},
        {"b", "a,b,c", 62, false, false, 2},
        {"b", "a,bb,c", 62, false, false, 2},
        {"b", "a,bb,c", 62, true, false, 0},
        {"b", "b1,xb,b", 62, true, false, 3},
        {"B", "a,b", 62, true, false, 2},
        {"B", "a,b", 62, true, true, 0},
        {",b", "a,b", 62, true, false, 0}, // the rejected match begins with the delimiter
        {"a,b", "x,a,b", 62, true, false, 2},
        {"four", "one \"two three\" four", 63, false, false, 3},
        {"x", "a b x", 63, false, false, 3},
        {"b", "a \"b c\" d", 63, false, false, 2},
        {"b", "a \"b c\" d", 63, true, false, 0},
        {"\"b c\"", "a \"b c\" d", 63, true, false, 2},
        {"B", "a  b\tc", 63, true, false, 2},
        {"B", "a  b\tc", 63, true, true, 0},
        {"c", "a \"b\nc", 63, true, false, 3}, // an unclosed quote stops before the line feed
        {"", "a b", 63, false, false, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.part << " in " << c.whole << " term " << c.term << " whole " << c.wholematches);
        KXExecPoint ep;
        // Case sensitivity is not an argument of the search; it travels in the exec point, as the
        // delimiters do.
        ep.setcasesensitive(c.cs);
        setvalue(ep, c.part);
        KXString hay(c.whole);
        // The exec point goes in holding the part to look for and comes out holding the number, so
        // the part must be set again before another search.
        KXU_chunk_offset(ep, hay, c.wholematches, c.term);
        // Checked before the number is read, since a value still in text form would make the
        // comparison below meaningless.
        ASSERT_EQ(ep.getformat(), VF_NUMBER);
        EXPECT_EQ(ep.getnvalue(), c.result);
    }
}

TEST(ChunkOffset, UsesTheExecPointsDelimiters)
{
    KXExecPoint ep;
    // With ';' the items are "a", "b" and "c,d", so "c" lies in the third. Splitting at commas
    // would put it in the first, "a;b;c", and give 1.
    ep.setitemdel(';');
    setvalue(ep, "c");
    KXString hay("a;b;c,d");
    KXU_chunk_offset(ep, hay, false, 62);
    EXPECT_EQ(ep.getnvalue(), 3);

    KXExecPoint ep2;
    ep2.setlinedel('|');
    setvalue(ep2, "b");
    KXString hay2("a|b\nc");
    KXU_chunk_offset(ep2, hay2, true, 61);
    EXPECT_EQ(ep2.getnvalue(), 0); // "b\nc" is the second line: b is not whole
    setvalue(ep2, "b\nc");
    KXString hay3("a|b\nc");
    KXU_chunk_offset(ep2, hay3, true, 61);
    EXPECT_EQ(ep2.getnvalue(), 2);
}

// ---- object names ----

TEST(MatchName, Table)
{
    // Both the type word and the name are compared without regard to case. A quoted name needs a
    // word before it that suits the term: "card" fits 45 but not 49, while 46 accepts "anything".
    // A text without quotes is compared as a whole, and one whose closing quote is missing does
    // not match.
    struct {
        const char *written;
        int term;
        const char *name;
        bool match;
    } cases[] = {
        {"button \"OK\"", 49, "OK", true},
        {"OK", 49, "OK", true},
        {"ok", 49, "OK", true},
        {"BUTTON \"ok\"", 49, "OK", true},
        {"btn \"OK\"", 49, "OK", false},
        {"card \"OK\"", 49, "OK", false},
        {"card \"OK\"", 45, "OK", true},
        {"button \"OK", 49, "OK", false},
        {"button \"OKAY\"", 49, "OK", false},
        {"", 49, "", false},
        {"\"OK\"", 48, "OK", true},  // control: no type word
        {"\"OK\"", 49, "OK", false}, // button needs its type word
        {"anything \"OK\"", 46, "OK", true},
        {"field \"f1\"", 58, "F1", true},
        {"colorpalette \"c\"", 57, "c", true},
        {"eps \"e\"", 55, "e", true},
        {"scrollbar \"s\"", 51, "s", true},
        {"player \"p\"", 52, "p", true},
        {"scrollbar \"p\"", 52, "p", false},
        {"stack \"Home\"", 41, "home", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " / " << c.term << " / " << c.name);
        EXPECT_EQ(KXU_matchname(KXString(c.written), c.term, c.name), c.match);
    }
    // The cast makes this a null C string, while the next line passes a null view. Neither may
    // match, not even when the written text is empty as well.
    EXPECT_FALSE(KXU_matchname(KXString("button \"OK\""), 49, (const char *)nullptr));
    EXPECT_FALSE(KXU_matchname(KXString(""), 49, KXString()));
}

// ---- line splitting ----

TEST(BreakString, Lines)
{
    // A line feed ends a line and does not open another, so "a\nb\n" has two lines and "\n\n" two
    // empty ones. The empty text still has one empty line, unlike the null text in the next test.
    struct {
        const char *text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},     {"", {""}},       {"\n", {""}},
        {"a\n\nb", {"a", "", "b"}}, {"abc", {"abc"}}, {"\n\n", {"", ""}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        KXString *lines = nullptr;
        // The odd starting value shows that the call sets the count itself and does not add to it.
        uint16_t count = 7;
        KXU_break_string(KXString(c.text), lines, count, false);
        // This must stop the test on a mismatch, because the loop below uses count to index the
        // expected lines.
        ASSERT_EQ(count, c.lines.size());
        for (uint16_t i = 0; i < count; i++)
            EXPECT_EQ(str(lines[i]), c.lines[i]);
        // The caller owns the array of views, but not the text they point to.
        delete[] lines;
    }
}

TEST(BreakString, NullTextAndOldArray)
{
    // The old array goes in by reference and the pointer comes back null, so this test has nothing
    // left to delete.
    KXString *lines = new KXString[3];
    uint16_t count = 3;
    KXU_break_string(KXString(), lines, count, false);
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(BreakString, Utf16)
{
    const uint16_t units[] = {'a', 10, 'b', 'c', 10};
    KXString text((const char *)units, sizeof units);
    KXString *lines = nullptr;
    uint16_t count = 0;
    KXU_break_string(text, lines, count, true);
    ASSERT_EQ(count, 2);
    // The lines are views into the given text, not copies, so the text has to outlive them. Their
    // lengths are in bytes: "bc" is two units and therefore 4.
    EXPECT_EQ(lines[0].sptr, (const char *)units);
    EXPECT_EQ(lines[0].length, 2u);
    EXPECT_EQ(lines[1].sptr, (const char *)(units + 2));
    EXPECT_EQ(lines[1].length, 4u);
    // An odd last byte is dropped.
    KXU_break_string(KXString((const char *)units, 3), lines, count, true);
    // Three bytes hold the unit 'a' and half of the line feed; the half is ignored, so no line
    // break is seen.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(lines[0].length, 2u);
    // A byte 10 inside a unit is not a line feed.
    const uint16_t notlf[] = {0x0A00 | 'x', 'y'};
    // The first unit is 0x0A78. A search by bytes would meet the 10 in it and report two lines.
    KXU_break_string(KXString((const char *)notlf, sizeof notlf), lines, count, true);
    EXPECT_EQ(count, 1);
    // One delete is enough for three calls, because each call replaces the array it is handed.
    delete[] lines;
}

TEST(BreakString, CountIsBoundedBy16Bits)
{
    // Each line feed would make a line of its own, giving 70000 lines, more than a uint16_t can
    // count.
    std::string text(70000, '\n');
    KXString *lines = nullptr;
    uint16_t count = 0;
    KXU_break_string(KXString(text.data(), (uint32_t)text.size()), lines, count, false);
    EXPECT_EQ(count, 65535);
    // The last line keeps the rest of the text.
    EXPECT_EQ(lines[65534].length, 70000u - 65534u - 1u);
    // The 65534 lines before the last use one byte each, leaving 4466 bytes. The closing line feed
    // is not counted, so the last line is 4465 long and still contains line feeds.
    delete[] lines;
}

// ---- lists ----

TEST(Lists, AddLineAndItem)
{
    // The flag, not the state of the text, decides on the separator: true means first entry and
    // adds none. A null line still adds its line feed. The call may move the text, so the pointer
    // is passed by reference and the caller deletes the final one.
    char *text = nullptr;
    KXU_addline(text, "a", true);
    EXPECT_STREQ(text, "a");
    KXU_addline(text, "b", false);
    EXPECT_STREQ(text, "a\nb");
    KXU_addline(text, nullptr, false);
    EXPECT_STREQ(text, "a\nb\n");
    delete[] text;

    // Here the list starts as an allocated empty text, where the one above started as null; both
    // are valid beginnings.
    char *items = new char[1];
    items[0] = '\0';
    KXU_additem(items, "x", true);
    KXU_additem(items, "y", false);
    KXU_additem(items, "", false);
    EXPECT_STREQ(items, "x,y,");
    delete[] items;
}

TEST(Lists, Realloc)
{
    // Allocated as char[] to match the deletes below, which also use char. The counts given to
    // KXU_realloc are elements, and the last argument is the size of one.
    int32_t *a = (int32_t *)new char[3 * sizeof(int32_t)];
    a[0] = 1, a[1] = 2, a[2] = 3;
    KXU_realloc((void **)&a, 3, 5, sizeof(int32_t));
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[2], 3);
    // Writing the fifth element relies on the array having really grown. The fourth is never read,
    // since nothing has given it a value.
    a[4] = 5;
    KXU_realloc((void **)&a, 5, 2, sizeof(int32_t));
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    delete[](char *) a;

    // A null array with an old count of 0 is a valid start, so a list need not be allocated before
    // it first grows.
    void *none = nullptr;
    KXU_realloc(&none, 0, 4, 8);
    EXPECT_NE(none, nullptr);
    delete[](char *) none;
}

TEST(Lists, Strtok)
{
    // This has to be a writable array, not a literal, because the tokens are cut inside the text.
    // Unlike the C library's strtok, two delimiters in a row give an empty token: "a", "", "b",
    // "c".
    char text[] = "a,,b;c";
    EXPECT_STREQ(KXU_strtok(text, ",;"), "a");
    EXPECT_STREQ(KXU_strtok(nullptr, ",;"), "");
    EXPECT_STREQ(KXU_strtok(nullptr, ",;"), "b");
    EXPECT_STREQ(KXU_strtok(nullptr, ",;"), "c");
    EXPECT_EQ(KXU_strtok(nullptr, ",;"), nullptr); // empty rest: position forgotten
    // Cleared first, so the 22 checked below must come from this call, made when no position is
    // left to continue from.
    errno = 0;
    EXPECT_EQ(KXU_strtok(nullptr, ",;"), nullptr);
    EXPECT_EQ(errno, 22);

    char trailing[] = "x,";
    EXPECT_STREQ(KXU_strtok(trailing, ","), "x");
    // A delimiter at the very end does not give a last empty token, whereas one in the middle
    // does.
    EXPECT_EQ(KXU_strtok(nullptr, ","), nullptr);
}

TEST(Lists, Ktos)
{
    EXPECT_STREQ(KXU_ktos(true), "down");
    EXPECT_STREQ(KXU_ktos(false), "up");
}

// ---- sort ----

namespace
{

// Joins the first character of each node's data, so tags must be one character long for the result
// to show the whole order.
std::string order(const std::vector<KXSortnode> &nodes)
{
    std::string s;
    for (auto &n : nodes)
        s += *(const char *)n.data;
    return s;
}

// The nodes borrow the tags from the literals. The cast drops const only because data is a plain
// void pointer; nothing here writes through it.
std::vector<KXSortnode> numbernodes(const std::vector<std::pair<double, const char *>> &keys)
{
    std::vector<KXSortnode> nodes;
    for (auto &k : keys) {
        KXSortnode n;
        n.nvalue = k.first;
        n.data = (void *)k.second;
        nodes.push_back(n);
    }
    return nodes;
}

} // namespace

TEST(Sort, NumbersAndStability)
{
    // In these cases 11 sorts upwards and 12 downwards. Equal keys keep their given order both
    // ways, so downwards is not simply upwards reversed: A and B with key 1 and C with 0 give
    // "ABC", not "BAC".
    struct {
        std::vector<std::pair<double, const char *>> keys;
        int dir;
        const char *expected;
    } cases[] = {
        {{{3, "a"}, {1, "b"}, {2, "c"}}, 12, "acb"},
        {{{3, "a"}, {1, "b"}, {2, "c"}}, 11, "bca"},
        {{{1, "A"}, {1, "B"}, {0, "C"}}, 11, "CAB"},
        {{{1, "A"}, {1, "B"}, {0, "C"}}, 12, "ABC"},
        {{{2, "a"}, {1, "b"}, {2, "c"}, {1, "d"}, {2, "e"}, {1, "f"}, {2, "g"}}, 11, "bdfaceg"},
        {{{2, "a"}, {1, "b"}, {2, "c"}, {1, "d"}, {2, "e"}, {1, "f"}, {2, "g"}}, 12, "acegbdf"},
        {{{-1.5, "a"}, {-2, "b"}, {10, "c"}, {0, "d"}}, 11, "badc"},
        {{{5, "a"}}, 12, "a"},
    };
    for (auto &c : cases) {
        auto nodes = numbernodes(c.keys);
        KXU_sort(nodes.data(), (uint32_t)nodes.size(), c.dir, 8);
        EXPECT_EQ(order(nodes), c.expected);
    }
    // An empty list may come without an array, and the call has to return without reading from it.
    KXU_sort(nullptr, 0, 11, 8);
}

TEST(Sort, TextAndInternational)
{
    const char *keys[] = {"b", "a", "B", "\x8A", "ab", "a"};
    const char *tags[] = {"1", "2", "3", "4", "5", "6"};
    // The sort reorders the nodes in place, so each run needs a fresh list; otherwise the order of
    // the two equal "a" keys would depend on the run before.
    auto make = [&] {
        std::vector<KXSortnode> nodes;
        for (int i = 0; i < 6; i++) {
            KXSortnode n;
            n.svalue = (char *)keys[i];
            n.data = (void *)tags[i];
            nodes.push_back(n);
        }
        return nodes;
    };
    auto nodes = make();
    KXU_sort(nodes.data(), 6, 11, 7);
    EXPECT_EQ(order(nodes), "326514"); // bytes: B a a ab b 0x8A
    nodes = make();
    KXU_sort(nodes.data(), 6, 12, 7);
    // Tags 2 and 6 share the key "a" and stay in that order here too, although all the different
    // keys are reversed.
    EXPECT_EQ(order(nodes), "415263");
    nodes = make();
    // Byte 0x8A counts as an accented a, so it follows the two plain ones yet comes before "ab",
    // and "B" lands just ahead of "b".
    KXU_sort(nodes.data(), 6, 11, 9);
    // Letters first by their base letter, then accents, then upper before lower case.
    EXPECT_EQ(order(nodes), "264531");
}

TEST(Sort, LargeInputMatchesStableSort)
{
    std::vector<KXSortnode> nodes;
    // Only the addresses matter: they rise with i, so they record each node's original place, and
    // the contents are never read.
    static char tags[1000];
    for (int i = 0; i < 1000; i++) {
        KXSortnode n;
        // The keys run over 0 to 12, so each value occurs 76 or 77 times and the check of equal
        // keys has plenty to compare.
        n.nvalue = (i * 7919) % 13;
        n.data = &tags[i];
        nodes.push_back(n);
    }
    KXU_sort(nodes.data(), 1000, 11, 8);
    for (int i = 1; i < 1000; i++) {
        ASSERT_LE(nodes[i - 1].nvalue, nodes[i].nvalue);
        if (nodes[i - 1].nvalue == nodes[i].nvalue) {
            // Equal neighbours must still have rising tag addresses; comparing them is valid
            // because they all point into one array.
            ASSERT_LT((char *)nodes[i - 1].data, (char *)nodes[i].data);
        }
    }
}

// ---- memory files ----

TEST(FakeWrite, CapacityAndGrowth)
{
    // Small lengths round up to a multiple of 4096, so 4100 becomes 8192. Above 65536 the step is
    // larger: 70000 gives 131072, where steps of 4096 would give 73728.
    EXPECT_EQ(KXU_fakecapacity(0), 0u);
    EXPECT_EQ(KXU_fakecapacity(1), 4096u);
    EXPECT_EQ(KXU_fakecapacity(4000), 4096u);
    EXPECT_EQ(KXU_fakecapacity(4096), 4096u);
    EXPECT_EQ(KXU_fakecapacity(4100), 8192u);
    EXPECT_EQ(KXU_fakecapacity(65535), 65536u);
    EXPECT_EQ(KXU_fakecapacity(65536), 65536u);
    EXPECT_EQ(KXU_fakecapacity(70000), 131072u);
    EXPECT_EQ(KXU_fakecapacity(70100), 131072u);

    // A null buffer of length 0 is an empty memory file. The length counts bytes written, not
    // bytes allocated; the capacity follows from it through KXU_fakecapacity.
    char *buffer = nullptr;
    uint32_t length = 0;
    std::string a(4000, 'a'), b(100, 'b');
    ASSERT_EQ(KXU_dofakewrite(buffer, length, a.data(), 1, 4000), IO_NORMAL);
    // Size times count is 100 bytes, which takes the length from 4000 to 4100 and so past the
    // first 4096, forcing the buffer to grow with its contents kept.
    ASSERT_EQ(KXU_dofakewrite(buffer, length, b.data(), 4, 25), IO_NORMAL);
    EXPECT_EQ(length, 4100u);
    EXPECT_EQ(std::string(buffer, length), a + b);
    // The buffer holds the capacity of the new length: writing up to it stays in bounds.
    std::string c(8192 - 4100, 'c');
    ASSERT_EQ(KXU_dofakewrite(buffer, length, c.data(), 1, (uint32_t)c.size()), IO_NORMAL);
    EXPECT_EQ(std::string(buffer, length), a + b + c);
    // This buffer is released with free, unlike the texts and arrays above, which take delete[].
    free(buffer);
}

TEST(FakeWrite, OverflowIsAnError)
{
    char *buffer = nullptr;
    uint32_t length = 10;
    char data = 0;
    // The product is 2 to the 32nd, which wraps to 0 in 32 bits. It has to be refused before
    // anything is allocated or copied, as data is a single byte; length and buffer must stay as
    // they were.
    EXPECT_EQ(KXU_dofakewrite(buffer, length, &data, 0x10000, 0x10000), IO_ERROR);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(buffer, nullptr);
}

// ---- Base64 ----

TEST(Base64, EncodeExactForms)
{
    // Three bytes become four characters, and a line feed follows every 72 characters, even at the
    // end of the text: 54 bytes give exactly one full line and its feed. The bytes 00 FF FE split
    // into 0, 15, 63 and 62, which reaches the last two signs of the alphabet.
    struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\0\xff\xfe", 3), "AP/+"},
        {std::string(54, 'x'), std::string(72, 'x') + "\n"},
    };
    // 54 x's are 18 groups "eHh4".
    std::string groups;
    for (int i = 0; i < 18; i++)
        groups += "eHh4";
    // Replaces the filler text of the last case. The index is fixed, so it has to change if a case
    // is added before that one.
    cases[6].out = groups + "\n";
    for (auto &c : cases) {
        SCOPED_TRACE(c.in);
        KXExecPoint ep;
        setvalue(ep, c.in);
        KXU_base64encode(ep);
        EXPECT_EQ(value(ep), c.out);
    }
    KXExecPoint ep;
    setvalue(ep, std::string(55, 'x'));
    KXU_base64encode(ep);
    EXPECT_EQ(value(ep), groups + "\neA==");
}

TEST(Base64, EncodesNumbersAsText)
{
    KXExecPoint ep;
    // The number is turned into its text first: "3" is the byte 0x33, whose bits give 12 and 48,
    // the M and the w.
    ep.setnvalue(3);
    KXU_base64encode(ep);
    EXPECT_EQ(value(ep), "Mw==");
}

TEST(Base64, Decode)
{
    // Decoding ends at the first '=' or NUL and skips other characters outside the alphabet. An
    // unfinished group gives the whole bytes it holds: three characters carry 18 bits and give two
    // bytes, two give one, and a single one gives none.
    struct {
        std::string in, out;
    } cases[] = {
        {"YWJj", "abc"},
        {"YW Jj", "abc"},
        {"YQ==YWJj", "a"},
        {"YWI=", "ab"},
        {"YWI", "ab"},
        {"YQ", "a"},
        {"Y", ""},
        {"", ""},
        {"YWJj\nYWJj", "abcabc"},
        {"YWJj=YWJj", "abc"},
        {std::string("YQ\0YWJj", 7), "a"},
        {"AP/+", std::string("\0\xff\xfe", 3)},
        {"!!YWJj!!", "abc"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.in);
        KXExecPoint ep;
        setvalue(ep, c.in);
        KXU_base64decode(ep);
        EXPECT_EQ(value(ep), c.out);
    }
}

TEST(Base64, RoundTripAllBytes)
{
    // 53, 54 and 55 lie around the 54 bytes that fill one line; 0 to 3 cover the empty text and
    // the paddings.
    for (size_t n : {0u, 1u, 2u, 3u, 53u, 54u, 55u, 256u, 1000u}) {
        std::string in;
        // As 37 is odd, any 256 steps in a row produce each byte value once, so the two longest
        // texts contain them all.
        for (size_t i = 0; i < n; i++)
            in += (char)(i * 37 + 11);
        KXExecPoint ep;
        setvalue(ep, in);
        KXU_base64encode(ep);
        std::string enc = value(ep);
        // Line feeds after every 72 characters only.
        for (size_t i = 0; i < enc.size(); i++) {
            if (enc[i] == '\n') {
                // A full line and its feed take 73 characters, so feeds may stand only at indexes
                // 72, 145 and so on.
                EXPECT_EQ((i + 1) % 73, 0u);
            }
        }
        KXU_base64decode(ep);
        EXPECT_EQ(value(ep), in) << n;
    }
}

TEST(Base64, DecodesABorrowedValue)
{
    static const char lent[] = "YWJj";
    KXExecPoint ep;
    // Uses setsvalue with a view of the constant array, not the setvalue helper, so that decoding
    // starts from text the exec point does not own.
    ep.setsvalue(KXString(lent));
    KXU_base64decode(ep);
    EXPECT_EQ(value(ep), "abc");
    EXPECT_STREQ(lent, "YWJj"); // the lender's text is untouched
}

// ---- URL encoding ----

TEST(Url, EncodeExactForms)
{
    // Letters, digits and the signs * - . _ stay as they are, a space becomes '+', and the rest
    // become '%' with two capital hex digits. A line feed is written as a return and a line feed,
    // so one byte can grow to six.
    struct {
        std::string in, out;
    } cases[] = {
        {"a b\n", "a+b%0D%0A"}, {"AZaz09*-._", "AZaz09*-._"},         {"~/?&=%", "%7E%2F%3F%26%3D%25"},
        {"\r", "%0D"},          {std::string("\0\xff", 2), "%00%FF"}, {"", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.in);
        KXExecPoint ep;
        setvalue(ep, c.in);
        KXU_urlencode(ep);
        EXPECT_EQ(value(ep), c.out);
    }
    // Long texts of bytes that grow most.
    std::string in(1000, '\n'), out;
    for (int i = 0; i < 1000; i++)
        out += "%0D%0A";
    KXExecPoint ep;
    setvalue(ep, in);
    KXU_urlencode(ep);
    EXPECT_EQ(value(ep), out);
}

TEST(Url, Decode)
{
    // A return written as %0D is dropped, which turns %0D%0A back into one line feed, while a raw
    // return becomes a line feed. A character that is no hex digit counts as 0, so "%4z" is 0x40,
    // '@'. A '%' with fewer than two characters after it stays as it is.
    struct {
        std::string in, out;
    } cases[] = {
        {"a+b%0D%0A", "a b\n"},
        {"%41%4a", "AJ"},
        {"%0D", ""},
        {"a\r\nb\rc", "a\nb\nc"},
        {"%zz", std::string("\0", 1)},
        {"%4z", "@"},
        {"100%", "100%"},
        {"100%4", "100%4"},
        {"plain", "plain"},
        {"", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.in);
        KXExecPoint ep;
        setvalue(ep, c.in);
        KXU_urldecode(ep);
        EXPECT_EQ(value(ep), c.out);
    }
}

TEST(Url, RoundTripWithoutReturns)
{
    // The return is left out because decoding drops it; the other 255 bytes, NUL and line feed
    // among them, must survive.
    std::string in;
    for (int i = 0; i < 256; i++)
        if (i != '\r')
            in += (char)i;
    KXExecPoint ep;
    setvalue(ep, in);
    KXU_urlencode(ep);
    KXU_urldecode(ep);
    EXPECT_EQ(value(ep), in);
}

TEST(CompareNative, EightBitTexts)
{
    // The flag after each text says whether it is UTF-16; both are 8-bit here. 0x80 and 0x8A match
    // as the two cases of one letter.
    EXPECT_TRUE(KXU_compare_strings_native(KXString("Abc\x80"), false, KXString("aBC\x8A"), false));
    EXPECT_FALSE(KXU_compare_strings_native(KXString("abc"), false, KXString("abcd"), false));
    EXPECT_FALSE(KXU_compare_strings_native(KXString("abc"), false, KXString("abd"), false));
}

TEST(CompareNative, Utf16AgainstNative)
{
    const uint16_t abc[] = {'A', 'b', 'C'};
    const uint16_t eacute[] = {0x00C9}; // E acute: Mac Roman 0x83, lower case 0x8E
    // The view's length is in bytes, 6 for three units, so the comparison cannot use the two
    // lengths as they stand when the forms differ.
    KXString u(reinterpret_cast<const char *>(abc), sizeof abc);
    EXPECT_TRUE(KXU_compare_strings_native(u, true, KXString("abc"), false));
    EXPECT_TRUE(KXU_compare_strings_native(KXString("ABC"), false, u, true));
    EXPECT_TRUE(KXU_compare_strings_native(u, true, u, true));
    EXPECT_FALSE(KXU_compare_strings_native(u, true, KXString("abcd"), false));
    KXString e(reinterpret_cast<const char *>(eacute), sizeof eacute);
    // Needs both steps: the unit becomes 0x83 in Mac Roman, which then equals 0x8E without regard
    // to case.
    EXPECT_TRUE(KXU_compare_strings_native(e, true, KXString("\x8E"), false));
}

// The one string copy of the engine: null stays null, the empty text is a text of its own, and
// the copy holds every byte up to the NUL in storage of its own.
TEST(NewCopy, NullEmptyAndText)
{
    EXPECT_EQ(KXU_newcopy(nullptr), nullptr);
    for (const char *text : {"", "abc", "caf\x8e line\nnext"}) {
        char *copy = KXU_newcopy(text);
        ASSERT_NE(copy, nullptr) << text;
        EXPECT_NE(copy, text);
        EXPECT_STREQ(copy, text);
        delete[] copy;
    }
}

// The copies of counted bytes, of views and of std::strings keep NUL bytes among them and end
// with one more; a null view copies as the empty text. The std::nothrow forms give the same
// copies, null staying null; the malloc copy (for texts handed to externals, which free them)
// holds the same bytes.
TEST(NewCopy, CountedBytesViewsAndTheOtherAllocators)
{
    // There is no NUL at the end, so a copy has to go by the count and add the closing NUL itself.
    const char bytes[] = {'a', '\0', 'b', 'c'};
    const char want[] = {'a', '\0', 'b', 'c', '\0'};
    struct Copy {
        const char *what;
        char *copy;
        bool malloced;
    } copies[] = {
        {"counted", KXU_newcopy(bytes, sizeof bytes), false},
        {"view", KXU_newcopy(KXString(bytes, sizeof bytes)), false},
        {"view, nothrow", KXU_newcopy(KXString(bytes, sizeof bytes), std::nothrow), false},
        {"std::string", KXU_newcopy(std::string(bytes, sizeof bytes)), false},
        {"malloc", KXU_malloccopy(bytes, sizeof bytes), true},
    };
    for (const Copy &c : copies) {
        ASSERT_NE(c.copy, nullptr) << c.what;
        // memcmp over all five bytes is needed, as a string comparison would stop at the NUL in
        // second place.
        EXPECT_EQ(memcmp(c.copy, want, sizeof want), 0) << c.what;
        if (c.malloced)
            free(c.copy);
        else
            delete[] c.copy;
    }
    // Unlike a null C string without a count, these give a real, empty text that the caller must
    // delete.
    for (char *empty :
         {KXU_newcopy(KXString()), KXU_newcopy(nullptr, 0), KXU_newcopy(KXString(), std::nothrow)}) {
        ASSERT_NE(empty, nullptr);
        EXPECT_STREQ(empty, "");
        delete[] empty;
    }
    char *empty = KXU_malloccopy(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    free(empty);
    // The cast selects the form for C strings, where null stays null; a null view would give an
    // empty text.
    EXPECT_EQ(KXU_newcopy(static_cast<const char *>(nullptr), std::nothrow), nullptr);
    char *text = KXU_newcopy("caf\x8e", std::nothrow);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "caf\x8e");
    delete[] text;
}
