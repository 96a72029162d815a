// Whole-array operations: split and combine (by element and by column), intersect and union,
// transpose and matrix product, aggregates and element-wise arithmetic.

#include "array.h"
#include "error.h"
#include "execpoint.h"
#include "keywords.h"
#include "kxstring.h"
#include "support/objecttree.h"
#include "util.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// Holds what the whole-array tests share: one global error list, emptied before each test, and
// helpers that turn it into a std::string for comparison.
class ArrayOps : public ::testing::Test
{
  protected:
    // Runs once for the suite. The error list is created just when the global is still null, so a
    // list that is already there is kept and reused.
    static void SetUpTestSuite()
    {
        // The case tables are filled before the tests run, because several of them match keys
        // without regard to case.
        KXU_initcasetables();
        if (KXeerror == nullptr)
            KXeerror = new KXError();
    }
    // Without this, an error added by one test would still be in the list when the next one
    // compares errors() with an exact text.
    void SetUp() override { KXeerror->clear(); }

    std::string errors() { return str(KXeerror->getsvalue()); }
    // Builds from pointer and length, so the text needs no terminating zero and may contain one.
    static std::string str(const KXString &s) { return std::string(s.sptr, s.length); }
};

// Measures with strlen, so the text stops at its first zero byte. The std::string overload below
// takes the stored size instead.
KXString S(const char *text)
{
    return KXString(text, uint32_t(strlen(text)));
}
KXString S(const std::string &text)
{
    return KXString(text.data(), uint32_t(text.size()));
}

// Returns the value for a key and adds the key when it is absent; a new element stays undefined
// until something is assigned. Keys are matched exactly here, so "A" and "a" give two elements.
// Tests also call this with no assignment, just to make a key exist.
KXVariableValue &element(KXVariableValue &array, const char *key)
{
    return array.array.lookuphash(S(key), true, true)->value;
}

// The lookup that adds nothing: it gives null for an absent key, so a test can check for presence
// without changing the array.
KXHashentry *find(KXVariableValue &array, const char *key, bool casesensitive = true)
{
    return array.array.lookuphash(S(key), casesensitive, false);
}

// The elements as key -> text ("#n" for numbers, "<undefined>", "<array>").
std::map<std::string, std::string> contents(KXVariableValue &array)
{
    // A sorted map makes the comparison independent of the order in which the hash table yields
    // its entries.
    std::map<std::string, std::string> out;
    uint32_t index = 0;
    // The walk starts from index 0 and a null entry, then passes the last entry back to get the
    // next one, until null comes back.
    for (KXHashentry *e = array.array.getnextkey(index, nullptr); e != nullptr;
         e = array.array.getnextkey(index, e)) {
        std::string v;
        // Reads the stored format without converting, so a test can tell the number 3 ("#3") from
        // the text "3".
        switch (e->value.format) {
        case VF_UNDEFINED:
            v = "<undefined>";
            break;
        case VF_STRING:
            v = std::string(e->value.svalue.sptr, e->value.svalue.length);
            break;
        case VF_NUMBER: {
            char b[64];
            // %g keeps six significant digits and drops trailing zeros: 58.0 becomes "#58" and
            // 2.50 becomes "#2.5".
            snprintf(b, sizeof b, "#%g", e->value.nvalue);
            v = b;
            break;
        }
        case VF_BOTH:
            // The suffix separates an element that holds text and number together from one that is
            // plain text.
            v = std::string(e->value.svalue.sptr, e->value.svalue.length) + "|both";
            break;
        case VF_ARRAY:
            v = "<array>";
            break;
        }
        // The key is taken by its length, which also lets the empty key through as "".
        out[std::string(e->key, e->keylength)] = v;
    }
    return out;
}

using Contents = std::map<std::string, std::string>;

// Starts m afresh and fills keys "1,1" to "rows,columns", counting from 1. The value comes from a
// plain function pointer, so a lambda passed here cannot capture anything.
void fillmatrix(KXVariableValue &m, int rows, int columns, double (*f)(int, int))
{
    m.assign_new_array(8);
    for (int r = 1; r <= rows; r++)
        for (int c = 1; c <= columns; c++)
            element(m, (std::to_string(r) + "," + std::to_string(c)).c_str()).assign_real(f(r, c));
}

// combine hands back a new[] buffer and its length through the last two arguments. The caller owns
// the buffer, so it is copied into a string and then released with delete[].
std::string combined(KXVariableValue &array, KXExecPoint &ep, char elementdel, char keydel)
{
    char *text = nullptr;
    uint32_t length = 0;
    array.array.combine(ep, elementdel, keydel, text, length);
    std::string out(text, length);
    delete[] text;
    return out;
}

// Combined by column; "<nothing>" when no text is produced.
std::string columnscombined(KXVariableValue &array, KXExecPoint &ep, char rowdel, char columndel)
{
    char *text = nullptr;
    uint32_t length = 0;
    array.array.combine_column(ep, rowdel, columndel, text, length);
    // A null pointer means no text was made, which differs from an empty text. It has to be tested
    // before the string is built.
    if (text == nullptr)
        return "<nothing>";
    std::string out(text, length);
    delete[] text;
    return out;
}

// ---- split ----

TEST_F(ArrayOps, SplitByElementAndKey)
{
    // With a key delimiter of 0 the elements are numbered from 1. A final delimiter closes the
    // last element and opens no further one, so "," gives one empty element and "a,b,c," gives
    // three. With a key delimiter, the first one in an element ends the key: "k=1=2" gives k the
    // value "1=2", and "c" alone gives key c an empty value. Keys keep their case, and a repeated
    // key takes the later value.
    struct Case {
        const char *text;
        char elementdel;
        char keydel;
        Contents expected;
    } cases[] = {
        {"a,b,c,", ',', 0, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
        {"a,b,c", ',', 0, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
        {"a,,b", ',', 0, {{"1", "a"}, {"2", ""}, {"3", "b"}}},
        {",", ',', 0, {{"1", ""}}},
        {"", ',', 0, {}},
        {"a=b;c", ';', '=', {{"a", "b"}, {"c", ""}}},
        {"k=1=2;=v", ';', '=', {{"k", "1=2"}, {"", "v"}}},
        {"A=1;a=2", ';', '=', {{"A", "1"}, {"a", "2"}}},
        {"k=1;k=2", ';', '=', {{"k", "2"}}},
        {"x\ny\n", '\n', 0, {{"1", "x"}, {"2", "y"}}},
    };
    for (const Case &c : cases) {
        KXVariableValue v;
        v.assign_new_array(8);
        v.array.split(S(c.text), c.elementdel, c.keydel);
        EXPECT_EQ(contents(v), c.expected) << c.text;
        // The element count is checked apart from the contents, because the map would hide two
        // entries with the same key. For "k=1;k=2" it must be 1.
        EXPECT_EQ(v.array.nfilled, c.expected.size()) << c.text;
    }
}

TEST_F(ArrayOps, SplitValuesAreCopies)
{
    std::string source = "one,two";
    KXVariableValue v;
    v.assign_new_array(8);
    v.array.split(S(source), ',', 0);
    // The new text has the same seven characters as the old one, so the bytes are overwritten in
    // place. Elements still pointing into the source would now read XXX.
    source.assign("XXX,XXX");
    EXPECT_EQ(contents(v), (Contents{{"1", "one"}, {"2", "two"}}));
}

TEST_F(ArrayOps, SplitByColumn)
{
    // Element n collects the nth cell of the rows, with the row delimiters kept between the cells.
    // In "a\t\tc\n" the middle cell is empty but another column delimiter follows it, so column 2
    // exists and holds just "\n". A column that first appears in row 3 starts with two row
    // delimiters, which keeps its cell on the third line.
    struct Case {
        const char *text;
        Contents expected;
    } cases[] = {
        {"a\tb\nc\td\n", {{"1", "a\nc\n"}, {"2", "b\nd\n"}}},
        {"a\tb\nc\td", {{"1", "a\nc"}, {"2", "b\nd"}}},
        // A short row gives the missing column just a row delimiter...
        {"a\tb\nc\n", {{"1", "a\nc\n"}, {"2", "b\n\n"}}},
        // ...but not in a last row without one.
        {"a\tb\nc", {{"1", "a\nc"}, {"2", "b\n"}}},
        // A column first met in row 2 starts with one row delimiter.
        {"a\nb\tc\n", {{"1", "a\nb\n"}, {"2", "\nc\n"}}},
        {"a\n\nb\tc\td\n", {{"1", "a\n\nb\n"}, {"2", "\n\nc\n"}, {"3", "\n\nd\n"}}},
        // The empty rest after a final column delimiter opens no column.
        {"a\t\nb\n", {{"1", "a\nb\n"}}},
        {"a\t\tc\n", {{"1", "a\n"}, {"2", "\n"}, {"3", "c\n"}}},
        {"", {}},
    };
    for (const Case &c : cases) {
        KXVariableValue v;
        v.assign_new_array(8);
        v.array.split_column(S(c.text), '\n', '\t');
        EXPECT_EQ(contents(v), c.expected) << c.text;
    }
}

// ---- combine ----

TEST_F(ArrayOps, CombineSortsKeysAsBytes)
{
    KXExecPoint ep;
    KXVariableValue v;
    v.assign_new_array(8);
    // The keys go in unsorted, so the order of the result has to come from combine. Comparison is
    // by byte and not by number: "10" precedes "9" because '1' is below '9', and "B" precedes "a"
    // because capitals have lower codes.
    element(v, "9").assign_string(S("nine"));
    element(v, "10").assign_string(S("ten"));
    element(v, "1").assign_string(S("one"));
    element(v, "B").assign_string(S("bee"));
    element(v, "a").assign_string(S("ay"));
    EXPECT_EQ(combined(v, ep, ',', 0), "one,ten,nine,bee,ay");
    // Combining the same array again with a key delimiter gives the same order, so the first call
    // left the elements usable.
    EXPECT_EQ(combined(v, ep, ';', '='), "1=one;10=ten;9=nine;B=bee;a=ay");
}

TEST_F(ArrayOps, CombineMakesValuesText)
{
    KXExecPoint ep;
    KXVariableValue v;
    v.assign_new_array(8);
    element(v, "1").assign_real(3.25);
    element(v, "2").assign_real(1.0 / 3);
    // The lookup alone creates this element, which stays undefined and later combines as empty
    // text.
    element(v, "3");
    KXVariableValue &nested = element(v, "4");
    nested.assign_new_array(8);
    element(nested, "x").assign_string(S("gone"));
    element(v, "5").assign_real(3);
    // Elements 3 and 4 both contribute nothing, which leaves three delimiters in a row between
    // 0.333333 and 3.
    EXPECT_EQ(combined(v, ep, '|', 0), "3.25|0.333333|||3");
    // Made text in place: numbers become both, the nested array the empty string.
    EXPECT_EQ(find(v, "1")->value.format, VF_BOTH);
    // combine has replaced the inner array by a string, so the reference "nested" no longer leads
    // to an array and element "x" is gone.
    EXPECT_EQ(find(v, "4")->value.format, VF_STRING);
    EXPECT_EQ(find(v, "4")->value.svalue.length, 0u);

    // Numbers are written in the format held by the execution point passed to combine: under this
    // one, 2 becomes "2.00".
    ep.setnumberformat(0, 2, 2);
    // A fresh array is used so that its number has not yet been given a text by an earlier
    // combine.
    KXVariableValue w;
    w.assign_new_array(8);
    element(w, "k").assign_real(2);
    EXPECT_EQ(combined(w, ep, ',', ':'), "k:2.00");
}

TEST_F(ArrayOps, CombineOfEmptyArrayIsEmpty)
{
    KXExecPoint ep;
    KXVariableValue v;
    v.assign_new_array(8);
    EXPECT_EQ(combined(v, ep, ',', '='), "");
}

TEST_F(ArrayOps, SplitThenCombineRoundTrip)
{
    KXExecPoint ep;
    KXVariableValue v;
    v.assign_new_array(8);
    // The text comes back unchanged because its keys are already in byte order, none is repeated
    // and there is no final delimiter.
    v.array.split(S("a=1&b=2&c=3"), '&', '=');
    EXPECT_EQ(combined(v, ep, '&', '='), "a=1&b=2&c=3");
}

TEST_F(ArrayOps, CombineByColumn)
{
    // Rows are built by taking the nth line of each column in key order. A column that has run out
    // gives an empty cell: "a" beside "b\nd" makes a second row of an empty cell, the column
    // delimiter and d. A gap in the keys makes no empty column, so keys 1 and 3 give "a\tc".
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> columns; // null value: undefined
        std::string expected;
    } cases[] = {
        {"unterminated", {{"1", "a\nc"}, {"2", "b\nd"}}, "a\tb\nc\td"},
        {"one terminated column", {{"1", "a\nc\n"}}, "a\nc\n"},
        // Each column ends in a row delimiter: a last row of empty cells follows.
        {"terminated columns", {{"1", "a\nc\n"}, {"2", "b\nd\n"}}, "a\tb\nc\td\n\t"},
        {"columns of different lengths", {{"1", "a"}, {"2", "b\nd"}}, "a\tb\n\td"},
        {"missing key contributes nothing", {{"1", "a"}, {"3", "c"}}, "a\tc"},
        {"undefined element skipped", {{"1", nullptr}, {"2", "b\nd"}}, "b\nd"},
        {"keys need not start at 1", {{"2", "x"}, {"3", "y"}}, "x\ty"},
    };
    for (const Case &c : cases) {
        KXExecPoint ep;
        KXVariableValue v;
        v.assign_new_array(8);
        for (auto &col : c.columns) {
            KXVariableValue &e = element(v, col.first);
            // A null value leaves the element as the lookup made it, undefined. That is skipped as
            // a column, whereas empty text is a value of its own.
            if (col.second != nullptr)
                e.assign_string(S(col.second));
        }
        EXPECT_EQ(columnscombined(v, ep, '\n', '\t'), c.expected) << c.name;
    }
}

TEST_F(ArrayOps, CombineByColumnRoundTripsAnUnterminatedTable)
{
    KXExecPoint ep;
    KXVariableValue v;
    v.assign_new_array(8);
    const char *table = "1\t2\t3\n4\t5\t6\n7\t8\t9";
    // The last row has no row delimiter, so column 1 becomes "1\n4\n7" without a final one and no
    // extra row appears on the way back.
    v.array.split_column(S(table), '\n', '\t');
    EXPECT_EQ(columnscombined(v, ep, '\n', '\t'), table);
}

// Columns whose cells each end in a row delimiter combine with a last row of empty cells, and
// splitting that text by column gives back exactly the same columns: nothing is lost either way.
TEST_F(ArrayOps, CombineByColumnKeepsTerminatedColumnsThroughASplit)
{
    KXExecPoint ep;
    KXVariableValue v;
    v.assign_new_array(8);
    element(v, "1").assign_string(S("a\nc\n"));
    element(v, "2").assign_string(S("b\nd\n"));
    std::string text = columnscombined(v, ep, '\n', '\t');
    EXPECT_EQ(text, "a\tb\nc\td\n\t");

    KXVariableValue back;
    back.assign_new_array(8);
    // The last row is a lone column delimiter: its first cell adds nothing to column 1, and the
    // empty rest adds nothing to column 2. Both columns therefore keep the row delimiter that
    // ended row 2.
    back.array.split_column(KXString(text.data(), uint32_t(text.size())), '\n', '\t');
    std::map<std::string, std::string> want = {{"1", "a\nc\n"}, {"2", "b\nd\n"}};
    EXPECT_EQ(contents(back), want);
}

TEST_F(ArrayOps, CombineByColumnNeedsAList)
{
    // Columns need keys that are whole numbers from 1 to 32767. One key outside that is enough to
    // refuse the whole array, even next to a valid key 1.
    struct Case {
        const char *name;
        std::vector<const char *> keys;
    } cases[] = {
        {"text key", {"1", "x"}},           {"key 0", {"0", "1"}}, {"beyond 32767", {"1", "32768"}},
        {"two dimensions", {"1,1", "1,2"}}, {"empty", {}},
    };
    for (const Case &c : cases) {
        KXExecPoint ep;
        KXVariableValue v;
        v.assign_new_array(8);
        for (const char *k : c.keys)
            element(v, k).assign_string(S("v"));
        // The values are identical throughout, so the keys alone decide the outcome.
        EXPECT_EQ(columnscombined(v, ep, '\n', '\t'), "<nothing>") << c.name;
    }
    // 32767 columns are allowed.
    KXExecPoint ep;
    KXVariableValue v;
    v.assign_new_array(8);
    // The highest allowed key stands alone; the absent keys below it add no column delimiters.
    element(v, "32767").assign_string(S("last"));
    EXPECT_EQ(columnscombined(v, ep, '\n', '\t'), "last");
}

// ---- intersect and union ----

TEST_F(ArrayOps, IntersectKeepsKeysFoundWithoutCase)
{
    KXVariableValue a, b;
    a.assign_new_array(8);
    b.assign_new_array(8);
    element(a, "A").assign_string(S("1"));
    element(a, "b").assign_string(S("2"));
    element(a, "c").assign_string(S("3"));
    element(b, "a").assign_string(S("9"));
    element(b, "C").assign_string(S("8"));
    // "A" meets "a" and "c" meets "C", while "b" has no partner and is removed. The survivors keep
    // the spelling and value they had in a; the values 9 and 8 from b are not taken over.
    EXPECT_TRUE(a.array.intersectarray(b.array));
    EXPECT_EQ(contents(a), (Contents{{"A", "1"}, {"c", "3"}}));
    EXPECT_EQ(a.array.keysize, 4u);

    KXVariableValue empty;
    empty.assign_new_array(8);
    // Intersecting with an empty array removes everything and still counts as success.
    EXPECT_TRUE(a.array.intersectarray(empty.array));
    EXPECT_EQ(a.array.nfilled, 0u);
}

TEST_F(ArrayOps, IntersectDropsExtents)
{
    KXVariableValue a, b;
    fillmatrix(a, 2, 2, [](int r, int c) { return double(r + c); });
    b.assign_new_array(8);
    // The keys in b have undefined values, which shows that the presence of a key is what counts.
    element(b, "1,1");
    element(b, "1,2");
    EXPECT_TRUE(a.array.intersectarray(b.array));
    EXPECT_TRUE(a.array.isnumeric());
    // Just "1,1" and "1,2" are left, so the first dimension must shrink from 2 to 1 while the
    // second stays at 2.
    EXPECT_EQ(a.array.getextent(0), 1);
    EXPECT_EQ(a.array.getextent(1), 2);
}

TEST_F(ArrayOps, UnionCopiesMissingElements)
{
    KXVariableValue a, b;
    a.assign_new_array(8);
    b.assign_new_array(8);
    element(a, "x").assign_string(S("1"));
    element(b, "X").assign_string(S("5"));
    KXVariableValue &nested = element(b, "y");
    nested.assign_new_array(8);
    element(nested, "deep").assign_string(S("d"));
    // "X" matches "x" without case, so a keeps its own "1" and gains nothing for that key. Only
    // "y" is added.
    EXPECT_TRUE(a.array.unionarray(b.array));
    EXPECT_EQ(contents(a), (Contents{{"x", "1"}, {"y", "<array>"}}));
    // A deep copy: changing the source leaves the copy alone.
    element(nested, "deep").assign_string(S("changed"));
    KXHashentry *y = find(a, "y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(contents(y->value), (Contents{{"deep", "d"}}));
}

// ---- matrices ----

TEST_F(ArrayOps, TransposeSwapsRowsAndColumns)
{
    KXVariableValue m, t;
    // The value records where it came from: row 2, column 3 holds 23 and has to turn up under
    // "3,2".
    fillmatrix(m, 2, 3, [](int r, int c) { return double(r * 10 + c); });
    t.assign_new_array(8);
    ASSERT_TRUE(t.array.transpose(m.array));
    EXPECT_EQ(t.array.nfilled, 6u);
    // The table of the result is sized to its number of elements, 2 times 3.
    EXPECT_EQ(t.array.tablesize, 6u);
    for (int r = 1; r <= 2; r++)
        for (int c = 1; c <= 3; c++) {
            KXHashentry *e = find(t, (std::to_string(c) + "," + std::to_string(r)).c_str());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->value.nvalue, r * 10 + c);
        }
    EXPECT_EQ(t.array.getextent(0), 3);
    EXPECT_EQ(t.array.getextent(1), 2);
}

TEST_F(ArrayOps, TransposeRefusesWhatIsNotACompleteMatrix)
{
    // Three ways to fall short: a list has one dimension, "missing" lacks one cell of its 2 by 2
    // grid, and "text" has a key that is not a pair of numbers.
    KXVariableValue list, missing, text, t;
    list.assign_new_array(8);
    element(list, "1").assign_real(1);
    element(list, "2").assign_real(2);
    fillmatrix(missing, 2, 2, [](int, int) { return 1.0; });
    missing.array.removehash(S("2,2"), false);
    text.assign_new_array(8);
    element(text, "1,1").assign_real(1);
    element(text, "x").assign_real(1);
    for (KXVariableValue *source : {&list, &missing, &text}) {
        // The target is made new for each source, so one refusal cannot influence the next.
        t.assign_new_array(8);
        EXPECT_FALSE(t.array.transpose(source->array));
    }
}

TEST_F(ArrayOps, MatrixMultiply)
{
    KXExecPoint ep;
    KXVariableValue a, b, p;
    fillmatrix(a, 2, 3, [](int r, int c) { return double((r - 1) * 3 + c); });     // 1 2 3 / 4 5 6
    fillmatrix(b, 3, 2, [](int r, int c) { return double(6 + (r - 1) * 2 + c); }); // 7 8 / 9 10 / 11 12
    p.assign_new_array(8);
    ASSERT_TRUE(p.array.matrixmultiply(ep, a.array, b.array));
    // Each cell is a row of a times a column of b: "1,1" is 1*7 + 2*9 + 3*11 = 58, and "2,2" is
    // 4*8 + 5*10 + 6*12 = 154.
    EXPECT_EQ(contents(p), (Contents{{"1,1", "#58"}, {"1,2", "#64"}, {"2,1", "#139"}, {"2,2", "#154"}}));
    EXPECT_EQ(p.array.tablesize, 4u);

    KXVariableValue q;
    q.assign_new_array(8);
    // The columns of the left matrix must equal the rows of the right one; here 3 meets 2.
    EXPECT_FALSE(q.array.matrixmultiply(ep, a.array, a.array)); // 2 x 3 by 2 x 3
}

TEST_F(ArrayOps, MatrixMultiplyReadsElementsAsNumbers)
{
    // The element under test is multiplied by 3, so the product shows how it was read. Empty text,
    // an undefined element and a nested array count as 0. "010" is 10 or, with octals on, 8,
    // giving 30 or 24. Text that is no number makes the whole product fail.
    struct Case {
        const char *name;
        void (*fill)(KXVariableValue &);
        bool octals;
        bool ok;
        double product;
    } cases[] = {
        {"text number", [](KXVariableValue &v) { v.assign_string(S("4")); }, false, true, 12},
        {"empty text", [](KXVariableValue &v) { v.assign_empty(); }, false, true, 0},
        {"undefined", [](KXVariableValue &) {}, false, true, 0},
        {"octal off", [](KXVariableValue &v) { v.assign_string(S("010")); }, false, true, 30},
        {"octal on", [](KXVariableValue &v) { v.assign_string(S("010")); }, true, true, 24},
        {"nested array", [](KXVariableValue &v) { v.assign_new_array(8); }, false, true, 0},
        {"not a number", [](KXVariableValue &v) { v.assign_string(S("abc")); }, false, false, 0},
    };
    for (const Case &c : cases) {
        KXExecPoint ep;
        ep.setconvertoctals(c.octals);
        KXVariableValue a, b, p;
        a.assign_new_array(8);
        // The element is created before fill runs, so the case whose fill does nothing still has a
        // "1,1" and forms a complete 1 by 1 matrix.
        c.fill(element(a, "1,1"));
        b.assign_new_array(8);
        element(b, "1,1").assign_real(3);
        p.assign_new_array(8);
        EXPECT_EQ(p.array.matrixmultiply(ep, a.array, b.array), c.ok) << c.name;
        if (c.ok) {
            KXHashentry *e = find(p, "1,1");
            ASSERT_NE(e, nullptr) << c.name;
            EXPECT_EQ(e->value.format, VF_NUMBER) << c.name;
            EXPECT_EQ(e->value.nvalue, c.product) << c.name;
        }
    }
}

// ---- aggregates ----

TEST_F(ArrayOps, AggregatesOverElements)
{
    KXExecPoint ep;
    KXVariableValue v;
    v.assign_new_array(8);
    element(v, "a").assign_real(1);
    element(v, "b").assign_string(S("2"));
    element(v, "c").assign_empty();
    element(v, "d");
    element(v, "e").assign_new_array(8);
    element(v, "f").assign_both(S("6"), 6);

    uint32_t count = 0;
    double result = 0;
    ASSERT_TRUE(v.array.dofunc(ep, F_SUM, count, result, 0, nullptr));
    // 1 + 2 + 6, with the empty text, the undefined element and the nested array adding 0.
    EXPECT_EQ(result, 9);

    count = 0;
    result = 0;
    ASSERT_TRUE(v.array.dofunc(ep, F_AVERAGE, count, result, 0, nullptr));
    // For an average, dofunc delivers the sum and the count and leaves the division to its caller:
    // 9 and 6 here, not 1.5. The elements read as 0 are counted too.
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(result, 9);

    // The median gets an array of sort nodes with room for one per element; the sum and the
    // average pass null instead.
    std::vector<KXSortnode> nodes(v.array.nfilled);
    count = 0;
    ASSERT_TRUE(v.array.dofunc(ep, F_MEDIAN, count, result, 0, nodes.data()));
    EXPECT_EQ(count, 6u);

    // One text that is not a number makes the sum fail, unlike the empty text above.
    element(v, "g").assign_string(S("seven"));
    count = 0;
    result = 0;
    EXPECT_FALSE(v.array.dofunc(ep, F_SUM, count, result, 0, nullptr));
}

// ---- element-wise arithmetic ----

TEST_F(ArrayOps, ArithmeticWithANumber)
{
    // The element is the left operand and the value in ep the right one. O_DIV cuts towards zero,
    // so -7 by 2 gives -3 and not -4, and O_MOD takes the sign of the left operand. O_WRAP differs
    // from a remainder when the division is exact: 5 by 5 gives 5, not 0.
    struct Case {
        int op;
        double left;
        double right;
        double expected;
    } cases[] = {
        {O_TIMES, 6, 2, 12}, {O_OVER, 7, 2, 3.5},  {O_DIV, -7, 2, -3},  {O_DIV, 7, 2, 3},
        {O_MOD, -7, 2, -1},  {O_MOD, 7.5, 2, 1.5}, {O_PLUS, 1, 2, 3},   {O_MINUS, 1, 2, -1},
        {O_WRAP, 7, 5, 2},   {O_WRAP, 5, 5, 5},    {O_WRAP, -7, 5, -2},
    };
    for (const Case &c : cases) {
        KXExecPoint ep;
        ep.setnvalue(c.right);
        KXVariableValue v;
        v.assign_new_array(8);
        element(v, "k").assign_real(c.left);
        ASSERT_TRUE(v.array.factorarray(ep, c.op)) << c.op << " " << c.left;
        KXHashentry *e = find(v, "k");
        // The result replaces the element in place as a plain number.
        EXPECT_EQ(e->value.format, VF_NUMBER);
        EXPECT_EQ(e->value.nvalue, c.expected) << c.op << " " << c.left << " " << c.right;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(ArrayOps, ArithmeticWithTextOperands)
{
    KXExecPoint ep;
    ep.setsvalue(S("3"));
    KXVariableValue v;
    v.assign_new_array(8);
    element(v, "a").assign_string(S("4"));
    element(v, "b");
    ASSERT_TRUE(v.array.factorarray(ep, O_PLUS));
    // Text that reads as a number is converted on both sides, and the undefined element counts as
    // 0, so 0 + 3 gives 3.
    EXPECT_EQ(contents(v), (Contents{{"a", "#7"}, {"b", "#3"}}));

    element(v, "c").assign_string(S("x"));
    EXPECT_FALSE(v.array.factorarray(ep, O_PLUS));
    EXPECT_TRUE(errors().empty()); // the caller reports text that is not a number
}

TEST_F(ArrayOps, ArithmeticWithSameKeyArray)
{
    KXExecPoint ep;
    KXVariableValue v, other;
    v.assign_new_array(8);
    element(v, "A").assign_real(10);
    element(v, "b").assign_real(20);
    element(v, "c").assign_string(S("left alone"));
    other.assign_new_array(8);
    element(other, "a").assign_real(2);
    element(other, "B").assign_string(S("4"));
    // With an array in ep, each element is paired with the one under the same key, matched without
    // case: "A" with "a", "b" with "B". Element "c" has no partner and keeps its text, although
    // that text could not be divided.
    ep.setarray(&other, false);
    ASSERT_TRUE(v.array.factorarray(ep, O_OVER));
    EXPECT_EQ(contents(v), (Contents{{"A", "#5"}, {"b", "#5"}, {"c", "left alone"}}));
}

TEST_F(ArrayOps, ArithmeticWithArrayLackingPartnerFails)
{
    KXExecPoint ep;
    KXVariableValue v, other;
    v.assign_new_array(8);
    element(v, "a").assign_real(10);
    other.assign_new_array(8);
    element(other, "a").assign_real(2);
    // The reverse of the case above: a key of the operand that the target lacks makes the
    // operation fail.
    element(other, "z").assign_real(2);
    ep.setarray(&other, false);
    EXPECT_FALSE(v.array.factorarray(ep, O_TIMES));
    // The element that does have a partner still reads 10, so the failure came without multiplying
    // it.
    EXPECT_EQ(contents(v), (Contents{{"a", "#10"}}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ArrayOps, DivisionByZeroAddsError153)
{
    {
        KXExecPoint ep;
        KXVariableValue v, other;
        v.assign_new_array(8);
        element(v, "a").assign_real(5);
        other.assign_new_array(8);
        // The zero comes from the partner element here; the loop below takes it from a single
        // number in ep.
        element(other, "a").assign_real(0);
        ep.setarray(&other, false);
        EXPECT_FALSE(v.array.factorarray(ep, O_OVER));
        EXPECT_EQ(errors(), "153,0,0");
    }
    for (int op : {O_OVER, O_DIV, O_MOD, O_WRAP}) {
        // The list is emptied for each operator, so the comparison sees just the entry that this
        // operator added.
        KXeerror->clear();
        KXExecPoint ep;
        ep.setnvalue(0);
        KXVariableValue v;
        v.assign_new_array(8);
        element(v, "a").assign_real(-5);
        EXPECT_FALSE(v.array.factorarray(ep, op)) << op;
        EXPECT_EQ(errors(), "153,0,0") << op;
        // A failed calculation must not leave a range or domain error in errno for later code to
        // find.
        EXPECT_EQ(errno, 0);
    }
    // Zero by zero is no number either.
    KXeerror->clear();
    KXExecPoint ep;
    ep.setnvalue(0);
    KXVariableValue v;
    v.assign_new_array(8);
    // Dividing -5 by zero gives an infinity, but zero by zero gives NaN, so a test for infinity
    // alone would let this case pass.
    element(v, "a").assign_real(0);
    EXPECT_FALSE(v.array.factorarray(ep, O_OVER));
    EXPECT_EQ(errors(), "153,0,0");
}

TEST_F(ArrayOps, OverflowAddsError303)
{
    KXExecPoint ep;
    ep.setnvalue(10);
    KXVariableValue v;
    v.assign_new_array(8);
    // 1e308 times 10 is beyond the largest double, about 1.8e308, and becomes infinite although
    // both operands are finite. This has an error number of its own, apart from division by zero.
    element(v, "a").assign_real(1e308);
    EXPECT_FALSE(v.array.factorarray(ep, O_TIMES));
    EXPECT_EQ(errors(), "303,0,0");
}

} // namespace

// ---- setting an object's properties from an array ----

namespace
{

// A card on a stack under a fresh dispatcher; the error lists of the other tests are kept aside.
class ArraySetProps : public ::testing::Test
{
  protected:
    KXError *savedperror = nullptr;
    KXError *savedeerror = nullptr;
    KXStack *stack = nullptr;
    KXCard *card = nullptr;

    void SetUp() override
    {
        // Saved before the engine is opened, since the globals may refer to other lists
        // afterwards.
        savedperror = KXperror;
        savedeerror = KXeerror;
        kxtest::openscripting();
        stack = kxtest::liststack("props");
        card = kxtest::numberedcards(stack, 1)[0];
    }
    void TearDown() override
    {
        // The engine is closed first and the saved lists are put back after it, so the pointers
        // left for other tests are the ones found at the start.
        kxtest::closeengine(true);
        KXperror = savedperror;
        KXeerror = savedeerror;
    }

    // Reads a property back as text. It uses EXPECT because the fatal ASSERT forms need a function
    // that returns void.
    std::string prop(Properties which)
    {
        KXExecPoint ep(card);
        EXPECT_EQ(card->getprop(0, which, ep, KXString("", 0), false), ES_NORMAL);
        // The value may have arrived as a number, so it is made text before the string is read.
        ep.tos();
        return kxtest::text(ep.getsvalue());
    }
};

void put(KXVariableValue &array, const char *key, const char *value)
{
    element(array, key).assign_string(S(value));
}

TEST_F(ArraySetProps, KeysThatNamePropertiesSetThem)
{
    KXVariableValue props;
    props.assign_new_array(8);
    put(props, "name", "Intro");
    put(props, "altId", "12");
    put(props, "nosuchthing", "x"); // not a keyword
    put(props, "if", "x");          // a keyword that is not a property
    put(props, "", "x");            // no token at all
    // Keys are taken as property names without regard to case, and those that name no property are
    // skipped. The call still returns true.
    EXPECT_TRUE(props.array.setprops(0, card));
    EXPECT_EQ(prop(P_NAME), "card \"Intro\"");
    EXPECT_EQ(prop(P_ALTID), "12");
    // Both lock counts must be back at zero; one left raised would outlast the call.
    EXPECT_EQ(KXerrorlock, 0);
    EXPECT_EQ(KXlockscreen, 0);
    EXPECT_EQ(kxtest::text(KXeerror->getsvalue()), "");
}

TEST_F(ArraySetProps, FailingPropertiesAreIgnoredWithoutErrors)
{
    KXVariableValue first;
    first.assign_new_array(8);
    put(first, "altid", "5");
    // A hard assertion, because the later check that the value is still 5 means nothing unless 5
    // was set here.
    ASSERT_TRUE(first.array.setprops(0, card));

    KXVariableValue props;
    props.assign_new_array(8);
    put(props, "altid", "not a number");
    put(props, "name", "Next");
    EXPECT_TRUE(props.array.setprops(0, card));
    // The refused value leaves the old one standing, and the name in the same array is still set,
    // so one failure does not end the pass over the keys.
    EXPECT_EQ(prop(P_ALTID), "5");
    EXPECT_EQ(prop(P_NAME), "card \"Next\"");
    EXPECT_EQ(kxtest::text(KXeerror->getsvalue()), "");
    EXPECT_EQ(KXerrorlock, 0);
    EXPECT_EQ(KXlockscreen, 0);
}

TEST_F(ArraySetProps, AnEmptyArrayOrNoObjectChangesNothing)
{
    KXVariableValue props;
    props.assign_new_array(8);
    EXPECT_TRUE(props.array.setprops(0, card));
    put(props, "name", "Other");
    // Without an object the call succeeds and does nothing, so the card still has the name it was
    // created with.
    EXPECT_TRUE(props.array.setprops(0, nullptr));
    EXPECT_EQ(prop(P_NAME), "card \"c1\"");
}

} // namespace
