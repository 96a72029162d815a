// The sort keys and their order (text, international, numeric; both directions, stable), the
// text sort of lines and items, and the parsing of sort, split, combine, union and intersect.

#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "keywords.h"
#include "scriptpoint.h"
#include "sort.h"
#include "splitcombine.h"
#include "textsort.h"
#include "util.h"
#include "variable.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kxtest::text;

namespace
{

// ---- keys --------------------------------------------------------------------------------

struct NumericKeyCase {
    // Input as a C string; the table includes an empty one and ones starting with a space or a
    // tab.
    const char *text;
    // The expected number, or KX_SORT_LOWEST for text that has no numeric key. The comparison
    // below is exact, which works because the fractions used, 9.5 and 0.5, have exact binary
    // forms.
    double key;
};

// The key comes from two steps: the run is taken as far as digits, signs and points go, then the
// whole run has to be one number. "12,5" stops at the comma and gives 12, and "1e3" stops at the e
// and gives 1. "1.5.2" and "1-2" are runs to their last character but no numbers, so they get the
// lowest key and not 1.5 or 1.
TEST(SortKeys, NumericKeyIsTheLeadingRunOfDigitsSignsAndPoints)
{
    const double lowest = KX_SORT_LOWEST;
    const NumericKeyCase cases[] = {
        {"10", 10},      {"9.5", 9.5},  {"-3", -3},        {"+4x", 4},
        {"007", 7},      {".5", 0.5},   {"2a", 2},         {"12,5", 12},
        {"1e3", 1},      {"0x10", 0},   {"3 apples", 3},   {" 3", lowest}, // no white space skipped
        {"abc", lowest}, {"", lowest},  {"1.5.2", lowest}, {"1-2", lowest},
        {"-", lowest},   {".", lowest}, {"--1", lowest},   {"\t4", lowest},
    };
    for (const NumericKeyCase &c : cases)
        EXPECT_EQ(KXSortKeys::numerickey(KXString(c.text)), c.key) << "\"" << c.text << "\"";
    // This is the most negative finite double. Text without a number therefore sorts before finite
    // numbers when ascending and after them when descending, which the order cases below rely on.
    EXPECT_EQ(lowest, -1.7976931348623157e308);
}

// One sort of a short list. The elements are std::string and not C strings because some of them
// hold NUL bytes.
struct OrderCase {
    const char *name;
    Sort_type form;
    Sort_type direction;
    bool casesensitive;
    std::vector<std::string> elements;
    std::vector<uint32_t> order; // element numbers in sorted order
};

// Runs one case through KXSortKeys and returns the permutation. Keys are added in element order,
// so the numbers that come back are indexes into c.elements: for {"b", "B", "a"} ascending without
// case, the answer 2, 0, 1 means a, b, B.
std::vector<uint32_t> sortorder(const OrderCase &c)
{
    KXExecPoint ep;
    // The case setting goes into the exec point before the keys object is built on it, so it is in
    // place for the first key added.
    ep.setcasesensitive(c.casesensitive);
    KXSortKeys keys(ep, c.form, nullptr);
    // Each key is passed with its length, so a NUL inside an element does not end it.
    for (const std::string &e : c.elements)
        EXPECT_TRUE(keys.add(KXString(e.data(), uint32_t(e.size()))));
    std::vector<uint32_t> order;
    EXPECT_TRUE(keys.sort(c.direction, order));
    return order;
}

// Equal keys have to keep their input order in both directions, so a descending result is not
// simply the ascending one reversed. {"b", "B", "a"} gives 2, 0, 1 ascending but 0, 1, 2
// descending: b and B stay in the order 0, 1 while a moves to the end.
TEST(SortKeys, OrderByFormAndDirection)
{
    const Sort_type A = SRT_ASCENDING, D = SRT_DESCENDING;
    // In the prefix case all four keys share their first eight letters once case is folded, so
    // what follows decides: nothing, x, y, z gives 2, 3, 1, 0. Bytes 0x80 and 0x8A are the capital
    // and small a-umlaut of Mac Roman, so they tie without caseSensitive and stay in the order 0,
    // 1 behind b. In the first numeric stability case the keys are 2, 1, 2, 1, 1, which gives 1,
    // 3, 4 and then 0, 2.
    const OrderCase cases[] = {
        {"text: equal keys keep their order", SRT_TEXT, A, false, {"b", "B", "a"}, {2, 0, 1}},
        {"text descending: still stable", SRT_TEXT, D, false, {"b", "B", "a"}, {0, 1, 2}},
        {"text, caseSensitive: byte order", SRT_TEXT, A, true, {"b", "B", "a"}, {1, 2, 0}},
        {"text: a key that starts another first", SRT_TEXT, A, false, {"abc", "ab", "a", ""}, {3, 2, 1, 0}},
        {"text: past the 8-byte prefix",
         SRT_TEXT,
         A,
         false,
         {"abcdefghZ", "abcdefghy", "abcdefgh", "ABCDEFGHX"},
         {2, 3, 1, 0}},
        {"text: a NUL byte is part of the key",
         SRT_TEXT,
         A,
         false,
         {std::string("a\0b", 3), std::string("a\0a", 3), "a"},
         {2, 1, 0}},
        {"text: bytes above 127 after ASCII", SRT_TEXT, A, true, {"\x8A", "z", "A"}, {2, 1, 0}},
        {"text: Mac Roman case folding", SRT_TEXT, A, false, {"\x80", "\x8A", "b"}, {2, 0, 1}},
        {"numeric: non-numbers first, in order",
         SRT_NUMERIC,
         A,
         false,
         {"10", "9", "9.5", "abc", " 3"},
         {3, 4, 1, 2, 0}},
        {"numeric descending: non-numbers last, in order",
         SRT_NUMERIC,
         D,
         false,
         {"10", "9", "9.5", "abc", " 3"},
         {0, 2, 1, 3, 4}},
        {"numeric: equal numbers keep their order",
         SRT_NUMERIC,
         A,
         false,
         {"2 b", "1 z", "2 a", "1 a", "01"},
         {1, 3, 4, 0, 2}},
        {"numeric descending: equal numbers keep their order",
         SRT_NUMERIC,
         D,
         false,
         {"2 b", "1 z", "2 a", "1 a"},
         {0, 2, 1, 3}},
        {"international: accents after the plain letter",
         SRT_INTERNATIONAL,
         A,
         true,
         {"\x8E", "e", "f", "E"},
         {3, 1, 0, 2}}, // é (0x8E) sorts with e, after it; E before e
        {"international: letters before length",
         SRT_INTERNATIONAL,
         A,
         false,
         {"\x8Ez", "ea", "e"},
         {2, 1, 0}},
        {"international: lower-cased unless caseSensitive",
         SRT_INTERNATIONAL,
         A,
         false,
         {"b", "B", "a"},
         {2, 0, 1}},
        {"international descending: stable", SRT_INTERNATIONAL, D, false, {"a", "A", "b"}, {2, 0, 1}},
        {"an unknown form sorts as text", Sort_type(0), A, false, {"b", "a"}, {1, 0}},
        {"no elements", SRT_TEXT, A, false, {}, {}},
    };
    for (const OrderCase &c : cases)
        EXPECT_EQ(sortorder(c), c.order) << c.name;
}

// Keys longer than 65535 bytes compare over their whole length.
TEST(SortKeys, InternationalKeysCompareOverTheirWholeLength)
{
    // 65536 is one more than 16 bits can hold. A length cut to 16 bits would become 0, and this
    // key would sort as empty, in front of "a".
    std::string longkey(65536, 'z');
    // The third key differs from the first only in its last byte, past position 65535, so it comes
    // after the first only if the comparison reaches the end of both.
    OrderCase c{"long", SRT_INTERNATIONAL, SRT_ASCENDING, false, {longkey, "a", longkey + "a"}, {1, 0, 2}};
    EXPECT_EQ(sortorder(c), c.order);
    // The comparison function is also called directly. With a length cut to 16 bits the long key
    // would look empty, and both of these signs would turn round.
    EXPECT_LT(KXU_compare_international("a", 1, longkey.data(), uint32_t(longkey.size())), 0);
    EXPECT_GT(KXU_compare_international(longkey.data(), uint32_t(longkey.size()), "zz", 2), 0);
}

// A sort of many equal and unequal keys: ascending and descending orders are each other's
// reverse except that equal keys keep their order in both.
TEST(SortKeys, LargeSortsAreStableInBothDirections)
{
    KXExecPoint ep;
    std::vector<std::string> elements;
    // A fixed seed makes each run sort the same list, so a failure can be repeated.
    uint32_t x = 12345;
    for (int i = 0; i < 20000; i++) {
        // The unsigned product wraps modulo 2^32, which the language defines. The value is taken
        // from the upper 16 bits because the low bits of such a generator repeat after short
        // periods. Modulo 100 leaves at most 100 different values among 20000 elements, so long
        // runs of equal keys are certain.
        x = x * 1103515245u + 12345u;
        elements.push_back(std::to_string((x >> 16) % 100));
    }
    // The two forms order these strings differently: "10" comes before "9" as text and after it as
    // a number.
    for (Sort_type form : {SRT_TEXT, SRT_NUMERIC}) {
        for (Sort_type direction : {SRT_ASCENDING, SRT_DESCENDING}) {
            KXSortKeys keys(ep, form, nullptr);
            for (const std::string &e : elements)
                keys.add(KXString(e.data(), uint32_t(e.size())));
            std::vector<uint32_t> order;
            ASSERT_TRUE(keys.sort(direction, order));
            // Together with the strict rise checked among equal strings below, the size shows that
            // the result is a permutation with no element lost or repeated.
            ASSERT_EQ(order.size(), elements.size());
            // Checking neighbours is enough: if each pair is in order, the whole list is.
            for (size_t i = 1; i < order.size(); i++) {
                const std::string &a = elements[order[i - 1]], &b = elements[order[i]];
                bool inorder;
                // The expected order is worked out without KXSortKeys, by std::stoi for numbers
                // and by std::string comparison for text. The elements are plain digits, so case
                // plays no part.
                if (form == SRT_NUMERIC)
                    inorder = direction == SRT_ASCENDING ? std::stoi(a) <= std::stoi(b)
                                                         : std::stoi(a) >= std::stoi(b);
                else
                    inorder = direction == SRT_ASCENDING ? a <= b : a >= b;
                ASSERT_TRUE(inorder) << i;
                // std::to_string writes no leading zeros, so here equal strings and equal numbers
                // are the same thing. The element numbers must rise inside such a run for
                // descending sorts too.
                if (a == b) {
                    ASSERT_LT(order[i - 1], order[i]) << "equal keys keep their order at " << i;
                }
            }
        }
    }
}

// ---- text sort ----------------------------------------------------------------------------

struct TextSortCase {
    const char *name;
    // True sorts items, false sorts lines.
    bool items;
    // Set on the exec point for line sorts as well, where it must not matter: "b,a\na,b" sorts as
    // two whole lines.
    char itemdel;
    Sort_type direction;
    Sort_type form;
    std::string input;
    std::string output;
};

// Lines and items differ in how they treat a trailing delimiter. A final line feed ends the last
// line, so "b\na\n" holds two lines and the result keeps the line feed at its end. A final item
// delimiter opens one more, empty item, so "c,a,b," holds four items and the empty one sorts to
// the front, giving ",a,b,c".
TEST(TextSort, LinesAndItems)
{
    const Sort_type A = SRT_ASCENDING, D = SRT_DESCENDING;
    // In the case with semicolons the items are "1", "3,x" and "2". The numeric key of "3,x" stops
    // at the comma and is 3, so descending order is 3,x then 2 then 1, and each item is moved
    // whole.
    const TextSortCase cases[] = {
        {"lines", false, ',', A, SRT_TEXT, "b\nB\na", "a\nb\nB"},
        {"a last empty line stays last", false, ',', A, SRT_TEXT, "b\na\n", "a\nb\n"},
        {"... in both directions", false, ',', D, SRT_TEXT, "a\nb\n", "b\na\n"},
        {"an empty line in the middle takes part", false, ',', A, SRT_TEXT, "b\n\na", "\na\nb"},
        {"two line feeds", false, ',', D, SRT_TEXT, "\n\n", "\n\n"},
        {"one line feed", false, ',', A, SRT_TEXT, "\n", "\n"},
        {"the empty text", false, ',', A, SRT_TEXT, "", ""},
        {"one line", false, ',', A, SRT_TEXT, "x", "x"},
        {"lines keep their items", false, ',', A, SRT_TEXT, "b,a\na,b", "a,b\nb,a"},
        {"numeric lines", false, ',', A, SRT_NUMERIC, "10\n9\n9.5\nabc\n 3", "abc\n 3\n9\n9.5\n10"},
        {"items", true, ',', A, SRT_TEXT, "c,a,b", "a,b,c"},
        {"a last empty item takes part", true, ',', A, SRT_TEXT, "c,a,b,", ",a,b,c"},
        {"items hold line feeds", true, ',', A, SRT_TEXT, "b\nz,a", "a,b\nz"},
        {"another item delimiter", true, ';', D, SRT_NUMERIC, "1;3,x;2", "3,x;2;1"},
        {"the NUL item delimiter leaves the text", true, '\0', A, SRT_TEXT, "c,b,a", "c,b,a"},
        {"an item delimiter of a line feed", true, '\n', A, SRT_TEXT, "b\na\n", "\na\nb"},
    };
    for (const TextSortCase &c : cases) {
        // A new exec point for each case keeps the delimiter and the result of one case out of the
        // next.
        KXExecPoint ep;
        // sorttext has no delimiter argument and works with the one held by the exec point, so it
        // is set before the call.
        ep.setitemdel(c.itemdel);
        KXString in(c.input.data(), uint32_t(c.input.size()));
        // The sorted text is left in the exec point. The assertion stops here on failure because
        // the value would then say nothing about the order.
        ASSERT_EQ(KXTextSort::sorttext(ep, in, c.items, c.direction, c.form, nullptr), ES_NORMAL) << c.name;
        EXPECT_EQ(text(ep.getsvalue()), c.output) << c.name;
    }
}

// The text may be the exec point's own value: the result replaces it.
TEST(TextSort, SortsTheExecPointsOwnValue)
{
    KXExecPoint ep;
    ep.copysvalue("c\nb\na", 5);
    KXString own = ep.getsvalue();
    ASSERT_EQ(KXTextSort::sorttext(ep, own, false, SRT_ASCENDING, SRT_TEXT, nullptr), ES_NORMAL);
    EXPECT_EQ(text(ep.getsvalue()), "a\nb\nc");
}

// ---- parsing ------------------------------------------------------------------------------

class SortParse : public ::testing::Test
{
  protected:
    // The engine is opened before the handler is made, and TearDown undoes the steps in the
    // opposite order.
    void SetUp() override
    {
        kxtest::openengine(false);
        handler = std::make_unique<KXHandler>(HT_MESSAGE);
    }
    void TearDown() override
    {
        // The handler has to go while the globals and the engine still exist, not later with the
        // fixture's other members.
        handler.reset();
        kxtest::freeglobals();
        kxtest::closeengine(false);
    }

    // Compiles one line: reads the command word, then lets the statement parse the rest.
    template <class S> std::unique_ptr<S> compile(const char *line, Parse_stat &stat)
    {
        // The script point is given a bare pointer into this string, so the string must outlive
        // it. Holding each one through a unique_ptr keeps its address fixed when the vector grows.
        scripts.push_back(std::make_unique<std::string>(line));
        sp = std::make_unique<KXScriptPoint>(nullptr, nullptr, scripts.back()->c_str());
        // The handler is lent, not given away, and the lines compiled within one test share it.
        sp->sethandler(handler.get());
        Symbol_type type;
        // The command word is read and dropped, so the class S alone decides how the line is
        // parsed, whichever word it starts with.
        sp->next(type);
        auto s = std::make_unique<S>();
        // The statement object is returned even when parsing fails; callers have to look at stat
        // before they use it.
        stat = s->parse(*sp);
        return s;
    }

    // The next token after a statement: empty at the end of the line.
    std::string rest()
    {
        // This consumes the token. An empty result also stands for any other status than
        // PS_NORMAL, an error included.
        Symbol_type type;
        if (sp->next(type) != PS_NORMAL)
            return "";
        return text(sp->gettoken());
    }

    // The code of the last parse error, or 0.
    int lastparseerror()
    {
        // Errors gather in KXperror one to a line, the newest last, so the text after the last
        // line feed is the one wanted. std::stoi reads the number at its start and ignores the
        // rest; it throws if that line does not begin with a number.
        std::string all = text(KXperror->getsvalue());
        if (all.empty())
            return 0;
        size_t start = all.rfind('\n');
        start = start == std::string::npos ? 0 : start + 1;
        return std::stoi(all.substr(start));
    }

    std::unique_ptr<KXHandler> handler;
    std::unique_ptr<KXScriptPoint> sp;
    // The source texts stay here until the fixture ends, because script points read from them in
    // place.
    std::vector<std::unique_ptr<std::string>> scripts;
};

struct SortForm {
    const char *line;
    Chunk_term chunktype;
    Sort_type direction;
    Sort_type form;
    // Whether the statement named something to sort, as in "sort lines of x".
    bool container;
    // Whether a sort expression was given after "by".
    bool key;
};

TEST_F(SortParse, SortWordsInAnyOrder)
{
    // The chunk type depends on what is left out. A container without a chunk word gives CT_FIELD,
    // while a key without a container gives CT_CARD. "marked" turns cards into CT_MARKED whether
    // it stands before or after the word.
    const SortForm forms[] = {
        {"sort x", CT_FIELD, SRT_ASCENDING, SRT_TEXT, true, false},
        {"sort lines of x", CT_LINE, SRT_ASCENDING, SRT_TEXT, true, false},
        {"sort items in x descending numeric", CT_ITEM, SRT_DESCENDING, SRT_NUMERIC, true, false},
        {"sort x international descending", CT_FIELD, SRT_DESCENDING, SRT_INTERNATIONAL, true, false},
        {"sort descending datetime items of x", CT_ITEM, SRT_DESCENDING, SRT_DATETIME, true, false},
        {"sort lines of x numeric by item 2 of each", CT_LINE, SRT_ASCENDING, SRT_NUMERIC, true, true},
        {"sort x by each", CT_FIELD, SRT_ASCENDING, SRT_TEXT, true, true},
        {"sort cards by x", CT_CARD, SRT_ASCENDING, SRT_TEXT, false, true},
        {"sort cds of this stack by x", CT_CARD, SRT_ASCENDING, SRT_TEXT, true, true},
        {"sort by x", CT_CARD, SRT_ASCENDING, SRT_TEXT, false, true},
        {"sort descending by x", CT_CARD, SRT_DESCENDING, SRT_TEXT, false, true},
        {"sort marked cards by x", CT_MARKED, SRT_ASCENDING, SRT_TEXT, false, true},
        {"sort cards marked numeric by x", CT_MARKED, SRT_ASCENDING, SRT_NUMERIC, false, true},
        {"sort cards", CT_CARD, SRT_ASCENDING, SRT_TEXT, false, false},
        {"sort lines", CT_LINE, SRT_ASCENDING, SRT_TEXT, false, false}, // names lines: no parse error
        {"sort lines of x text ascending", CT_LINE, SRT_ASCENDING, SRT_TEXT, true, false},
    };
    for (const SortForm &f : forms) {
        // Cleared for each line so that the failure message shows errors of this line alone.
        KXperror->clear();
        Parse_stat stat;
        auto s = compile<KXSort>(f.line, stat);
        ASSERT_EQ(stat, PS_NORMAL) << f.line << "\n" << text(KXperror->getsvalue());
        EXPECT_EQ(s->getchunktype(), f.chunktype) << f.line;
        EXPECT_EQ(s->getdirection(), f.direction) << f.line;
        EXPECT_EQ(s->getform(), f.form) << f.line;
        EXPECT_EQ(s->hascontainer(), f.container) << f.line;
        EXPECT_EQ(s->haskey(), f.key) << f.line;
    }
}

// After the container, a word that is not a sort word ends the statement.
TEST_F(SortParse, SortStopsAtAWordThatIsNotItsOwn)
{
    Parse_stat stat;
    auto s = compile<KXSort>("sort x else", stat);
    EXPECT_EQ(stat, PS_NORMAL);
    Symbol_type type;
    // The parser had to read "else" to find that it is not a sort word, so getting it here shows
    // that the word was handed back.
    ASSERT_EQ(sp->next(type), PS_NORMAL);
    EXPECT_EQ(text(sp->gettoken()), "else");
}

struct ParseErrorCase {
    const char *line;
    int code;
};

TEST_F(SortParse, ParseErrors)
{
    // The code tells which part is at fault: 385 when there is neither a chunk, a container nor a
    // key, 383 when "by" is not followed by an expression, 384 when "of" is not followed by a
    // container.
    const ParseErrorCase sorts[] = {
        {"sort", 385},      {"sort descending numeric", 385}, {"sort x by", 383},
        {"sort by", 383},   {"sort cards by )", 383},         {"sort lines of", 384},
        {"sort of )", 384},
    };
    for (const ParseErrorCase &c : sorts) {
        // lastparseerror reads the newest entry, so an old one left behind could pass for the
        // error of this line.
        KXperror->clear();
        Parse_stat stat;
        compile<KXSort>(c.line, stat);
        EXPECT_EQ(stat, PS_ERROR) << c.line;
        EXPECT_EQ(lastparseerror(), c.code) << c.line << "\n" << text(KXperror->getsvalue());
    }
    // 14 is for a first operand that is missing or is not a variable (a number, a quoted string,
    // the word empty), 15 for a missing "by", "with" or "using", and 16 for a missing or bad
    // delimiter expression, the one after "and" included.
    const ParseErrorCase arrayops[] = {
        {"split", 14},
        {"split 3 by x", 14},
        {"split \"x\" by x", 14},
        {"split empty by x", 14},
        {"split x", 15},
        {"split x into y", 15},
        {"split x by", 16},
        {"split x by )", 16},
        {"split x by \",\" and", 16},
        {"combine x using", 16},
        {"combine 1 with x", 14},
    };
    for (const ParseErrorCase &c : arrayops) {
        KXperror->clear();
        Parse_stat stat;
        // The combine lines go through KXSplit too; this works because compile drops the command
        // word and the parsing that follows is the one under test.
        compile<KXSplit>(c.line, stat);
        EXPECT_EQ(stat, PS_ERROR) << c.line;
        EXPECT_EQ(lastparseerror(), c.code) << c.line << "\n" << text(KXperror->getsvalue());
    }
    // "using" is refused here with 15, though split and combine accept it: the set operations take
    // "by" or "with".
    const ParseErrorCase setops[] = {
        {"union", 14},        {"union x using y", 15}, {"union x", 15}, {"intersect x with", 16},
        {"union x by )", 16},
    };
    for (const ParseErrorCase &c : setops) {
        KXperror->clear();
        Parse_stat stat;
        compile<KXArrayUnion>(c.line, stat);
        EXPECT_EQ(stat, PS_ERROR) << c.line;
        EXPECT_EQ(lastparseerror(), c.code) << c.line << "\n" << text(KXperror->getsvalue());
    }
}

TEST_F(SortParse, ArrayOperationForms)
{
    struct Form {
        const char *line;
        uint32_t form;
    };
    // "row" and "column" are recognised in any case and select a form of their own, while other
    // expressions are taken as delimiters. The last line shows that the variable may carry several
    // subscripts.
    const Form forms[] = {
        {"split x by \",\"", KXArrayOp::FORM_DELIMITERS},
        {"split x with \",\" and \"=\"", KXArrayOp::FORM_DELIMITERS},
        {"split x using row", KXArrayOp::FORM_ROW},
        {"split x by COLUMN", KXArrayOp::FORM_COLUMN},
        {"split x[\"k\"][2] by Row", KXArrayOp::FORM_ROW},
    };
    for (const Form &f : forms) {
        Parse_stat stat;
        auto s = compile<KXSplit>(f.line, stat);
        ASSERT_EQ(stat, PS_NORMAL) << f.line << "\n" << text(KXperror->getsvalue());
        EXPECT_EQ(s->getflags(), f.form) << f.line;
        // An empty rest proves that the whole line was used, including the second delimiter after
        // "and".
        EXPECT_EQ(rest(), "") << f.line;
    }
    Parse_stat stat;
    auto c = compile<KXCombine>("combine x by column", stat);
    ASSERT_EQ(stat, PS_NORMAL);
    EXPECT_EQ(c->getflags(), KXArrayOp::COMBINE | KXArrayOp::FORM_COLUMN);

    auto u = compile<KXArrayUnion>("union x with y", stat);
    ASSERT_EQ(stat, PS_NORMAL);
    // Plain union is the form without flags, so both intersection and overlap have to be marked by
    // bits of their own.
    EXPECT_EQ(u->getflags(), 0u);
    auto i = compile<KXArrayIntersect>("intersect x by x[\"k\"]", stat);
    ASSERT_EQ(stat, PS_NORMAL);
    // The source x["k"] lies inside the destination x, which is what sets OVERLAP; the union above
    // names two different variables and does not get it.
    EXPECT_EQ(i->getflags(), KXSetOp::INTERSECT | KXSetOp::OVERLAP);
}

} // namespace
