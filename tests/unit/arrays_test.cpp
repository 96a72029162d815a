// Array tables: hashing, lookup with and without case, growth, removal, copying, iteration,
// keys as text and the extents of matrix-like keys.

#include "array.h"
#include "execpoint.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{

// Fixture that gives each test an empty array of 8 buckets in v. The helpers differ in one flag:
// add creates a key that is absent, find returns null for it. That flag also decides whether a
// shared table is split, so a test that must leave a table shared has to use find.
struct ArrayTest : ::testing::Test {
    KXVariableValue v;
    void SetUp() override
    {
        // The case tables must be filled before the first lookup, because hashing and matching
        // without case go through lower-cased bytes.
        KXU_initcasetables();
        v.assign_new_array(8);
    }
    KXVariableArray &a() { return v.array; }
    // Returns the existing entry when the key is already there, so add doubles as the way to reach
    // an element that is about to change.
    KXHashentry *add(const char *key, bool cs = false) { return a().lookuphash(KXString(key), cs, true); }
    KXHashentry *find(const char *key, bool cs = false) { return a().lookuphash(KXString(key), cs, false); }
    std::string keys()
    {
        KXExecPoint ep;
        a().getkeys(ep);
        const KXString &s = ep.getsvalue();
        // Built from pointer and length, since keys may hold zero bytes.
        return std::string(s.sptr, s.length);
    }
    std::string extents()
    {
        KXExecPoint ep;
        a().getextents(ep);
        const KXString &s = ep.getsvalue();
        // An empty result may come with a null pointer, so an empty literal stands in for it.
        return std::string(s.sptr ? s.sptr : "", s.length);
    }
};

TEST(ArrayHash, MultiplyByNineOverLowerCasedBytes)
{
    KXU_initcasetables();
    // Each step is hash = hash * 9 + byte. For "ab" that is 97 * 9 + 98 = 971, and for "1,2" it is
    // 49 * 9 + 44 = 485, then 485 * 9 + 50 = 4415. Upper and lower case must give the same number,
    // or lookups without case would search the wrong bucket.
    struct {
        const char *key;
        uint32_t hash;
    } cases[] = {
        {"", 0},
        {"a", 97},
        {"A", 97},
        {"ab", 97 * 9 + 98},
        {"AB", 97 * 9 + 98},
        {"1,2", (49u * 9 + 44) * 9 + 50},
    };
    for (auto &c : cases)
        EXPECT_EQ(KXVariableArray::computehash(KXString(c.key)), c.hash) << c.key;
    // A long key wraps around in 32 bits without trouble.
    std::string longkey(1000, 'z');
    // The expected value wraps modulo 2^32 because h is unsigned and 32 bits wide. The letter z is
    // lower case already, so this loop needs no folding.
    uint32_t h = 0;
    for (char ch : longkey)
        h = h * 9 + (unsigned char)ch;
    EXPECT_EQ(KXVariableArray::computehash(KXString(longkey.data(), (uint32_t)longkey.size())), h);
}

TEST_F(ArrayTest, NinthElementKeepsEightBucketsTenthDoubles)
{
    EXPECT_EQ(a().tablesize, 8u);
    for (int i = 1; i <= 9; i++)
        add(std::to_string(i).c_str());
    EXPECT_EQ(a().nfilled, 9u);
    EXPECT_EQ(a().tablesize, 8u);
    // Nine elements in eight buckets are still accepted; the tenth doubles the table to 16.
    add("10");
    EXPECT_EQ(a().nfilled, 10u);
    EXPECT_EQ(a().tablesize, 16u);
    // Growth moves elements to other buckets, so each key added before and after it must still be
    // found.
    for (int i = 1; i <= 10; i++)
        EXPECT_NE(find(std::to_string(i).c_str()), nullptr) << i;
}

TEST_F(ArrayTest, CaseFoldedUnlessCaseSensitive)
{
    KXHashentry *e = add("A");
    EXPECT_EQ(add("a"), e); // one element without caseSensitive
    EXPECT_EQ(a().nfilled, 1u);
    // "A" and "a" have the same hash, as hashing folds case. Only the comparison of the key bytes
    // tells them apart, which is why both can live in one table.
    KXHashentry *lower = add("a", true); // a second with it
    EXPECT_NE(lower, e);
    EXPECT_EQ(a().nfilled, 2u);
    // The stored key keeps the case it was first added with: the earlier add("a") returned this
    // entry without renaming it.
    EXPECT_EQ(find("A", true), e);
    EXPECT_EQ(find("a", true), lower);
    EXPECT_EQ(find("B"), nullptr);
    // Same hash and length but different bytes: no match.
    EXPECT_EQ(find("b"), nullptr);
}

TEST_F(ArrayTest, KeysWithNulAndHighBytes)
{
    // The two keys differ only after the zero byte. A comparison that stopped there, as C string
    // functions do, would take them for one key.
    const char k1[] = {'a', '\0', 'b'};
    const char k2[] = {'a', '\0', 'c'};
    KXHashentry *e1 = a().lookuphash(KXString(k1, 3), true, true);
    KXHashentry *e2 = a().lookuphash(KXString(k2, 3), true, true);
    EXPECT_NE(e1, e2);
    EXPECT_EQ(a().lookuphash(KXString(k1, 3), false, false), e1);
    EXPECT_EQ(e1->getkey().length, 3u);
    // Bytes above 127 are negative where char is signed, so folding must treat them as unsigned
    // before using them as a table index.
    const char hi[] = {(char)0xE9, (char)0xFF};
    EXPECT_NE(a().lookuphash(KXString(hi, 2), false, true), nullptr);
    // keysize counts the length of each key plus one for its separator: 3 + 1, 3 + 1 and 2 + 1
    // make 11.
    EXPECT_EQ(a().keysize, 4u + 4u + 3u);
}

TEST_F(ArrayTest, EmptyKeyIsAnElement)
{
    KXHashentry *e = a().lookuphash(KXString("", 0), false, true);
    ASSERT_NE(e, nullptr);
    // No key bytes, plus one for the separator. The key list is then empty text, just as for a
    // table without elements, so only the entry pointer shows that the element exists.
    EXPECT_EQ(a().keysize, 1u);
    EXPECT_EQ(keys(), "");
    EXPECT_EQ(a().lookuphash(KXString("", 0), false, false), e);
}

TEST_F(ArrayTest, RemovalUpdatesCountsAndExtentsState)
{
    add("1");
    add("2");
    add("x");
    EXPECT_EQ(a().keysize, 2u + 2u + 2u);
    // Removal without case: "X" takes out the element stored as "x".
    a().removehash(KXString("X"), false);
    EXPECT_EQ(a().nfilled, 2u);
    EXPECT_EQ(a().keysize, 4u);
    // Null extents with nonzero dimensions mark the extents as out of date, to be worked out again
    // when asked for. Zero dimensions with null extents instead mean that the keys form no matrix.
    // Here the removal of "x" may have turned the rest into one.
    EXPECT_EQ(a().extents, nullptr);
    EXPECT_EQ(a().dimensions, 1);               // stale
    a().removehash(KXString("nothing"), false); // absent: no change
    EXPECT_EQ(a().nfilled, 2u);
    // This overload takes the entry itself instead of a key.
    a().removehash(find("1"));
    a().removehash(find("2"));
    EXPECT_EQ(a().nfilled, 0u);
    EXPECT_EQ(a().dimensions, 2); // fresh again
    EXPECT_EQ(keys(), "");
    // An element of another table is not unlinked from this one.
    KXVariableValue other;
    other.assign_new_array(8);
    KXHashentry *foreign = other.array.lookuphash(KXString("k"), false, true);
    // The same key now exists in both tables with the same hash. Removal by entry must therefore
    // compare pointers; matching by key would take this table's own "k" out by mistake.
    add("k");
    a().removehash(foreign);
    EXPECT_EQ(a().nfilled, 1u);
    EXPECT_EQ(other.array.nfilled, 1u);
}

TEST_F(ArrayTest, KeysAsLinesInTableOrder)
{
    EXPECT_EQ(keys(), "");
    add("one");
    EXPECT_EQ(keys(), "one");
    add("two");
    add("three");
    std::string k = keys();
    // A set, because the order of the lines follows the buckets and not the order of adding.
    std::set<std::string> got;
    size_t start = 0;
    // The last line has no newline after it, so the loop stores the rest of the text first and
    // only then leaves.
    for (;;) {
        size_t nl = k.find('\n', start);
        got.insert(k.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    EXPECT_EQ(got, (std::set<std::string>{"one", "two", "three"}));
    // keysize counts a separator for every key and the text leaves out the last one: 4 + 4 + 6 =
    // 14 against 13 characters.
    EXPECT_EQ(k.size(), a().keysize - 1);
    // The iteration visits the same keys in the same order.
    std::string iterated;
    uint32_t index = 0;
    // A null entry starts the walk; after that the previous entry and index together hold the
    // position, so both must be passed back unchanged.
    for (KXHashentry *e = a().getnextkey(index, nullptr); e != nullptr; e = a().getnextkey(index, e)) {
        if (!iterated.empty())
            iterated += '\n';
        iterated += e->key;
    }
    EXPECT_EQ(iterated, k);
    // Cleared to null so that slots getkeys leaves alone can be recognised. With a limit of 2 the
    // third of the three keys must not be written.
    char *list[8] = {};
    a().getkeys(list, 2);
    EXPECT_NE(list[0], nullptr);
    EXPECT_NE(list[1], nullptr);
    EXPECT_EQ(list[2], nullptr);
}

TEST_F(ArrayTest, CopyIsIndependent)
{
    add("s")->value.assign_string(KXString("text"));
    add("n")->value.assign_real(2.5);
    KXHashentry *nested = add("sub");
    nested->value.assign_new_array(8);
    nested->value.array.lookuphash(KXString("inner"), false, true)->value.assign_string(KXString("deep"));
    KXVariableValue copy;
    copy.copy(v);
    ASSERT_EQ(copy.format, VF_ARRAY);
    EXPECT_EQ(copy.array.nfilled, 3u);
    EXPECT_EQ(copy.array.tablesize, a().tablesize);
    EXPECT_EQ(copy.array.keysize, a().keysize);
    KXHashentry *cs = copy.array.lookuphash(KXString("s"), false, false);
    ASSERT_NE(cs, nullptr);
    // Changing the original (through lookups that add, as every change does) leaves the copy
    // alone, nested levels included.
    add("s")->value.assign_string(KXString("changed"));
    add("sub")->value.array.lookuphash(KXString("inner"), false, true)->value.assign_string(KXString("x"));
    // Looked up again instead of reusing cs, which was fetched while both sides shared one table.
    cs = copy.array.lookuphash(KXString("s"), false, false);
    EXPECT_EQ(std::string(cs->value.svalue.sptr, cs->value.svalue.length), "text");
    KXHashentry *csub = copy.array.lookuphash(KXString("sub"), false, false);
    KXHashentry *cin = csub->value.array.lookuphash(KXString("inner"), false, false);
    EXPECT_EQ(std::string(cin->value.svalue.sptr, cin->value.svalue.length), "deep");
    EXPECT_EQ(std::string(find("s")->value.svalue.sptr, find("s")->value.svalue.length), "changed");
    KXHashentry *in = find("sub")->value.array.lookuphash(KXString("inner"), false, false);
    EXPECT_EQ(std::string(in->value.svalue.sptr, in->value.svalue.length), "x");
    EXPECT_DOUBLE_EQ(copy.array.lookuphash(KXString("n"), false, false)->value.nvalue, 2.5);
    EXPECT_TRUE(a().isnested());
    EXPECT_TRUE(copy.array.isnested());
}

// A copy shares the table until one side changes; each change that unshares copies one level,
// so a nested array stays shared until it changes in turn; removal, growth and the last holder
// letting go work on shared tables too.
TEST_F(ArrayTest, CopiesShareUntilAChange)
{
    add("x")->value.assign_real(1);
    KXHashentry *nested = add("sub");
    nested->value.assign_new_array(8);
    nested->value.array.lookuphash(KXString("inner"), false, true)->value.assign_real(2);
    // Held by pointer so that the test can destroy this copy midway and watch the share count
    // drop.
    auto copy = std::make_unique<KXVariableValue>();
    copy->copy(v);
    EXPECT_EQ(copy->array.table, a().table);
    EXPECT_EQ(a().sharecount(), 2u);

    // A read does not unshare.
    EXPECT_NE(find("x"), nullptr);
    EXPECT_EQ(copy->array.table, a().table);

    // A change to the top level unshares it, and only it.
    add("x")->value.assign_real(5);
    EXPECT_NE(copy->array.table, a().table);
    EXPECT_EQ(a().sharecount(), 1u);
    EXPECT_EQ(copy->array.sharecount(), 1u);
    // Both nested arrays are reached by lookups that do not add, so fetching them leaves the
    // sharing as it was.
    KXVariableArray &mine = find("sub")->value.array;
    KXVariableArray &theirs = copy->array.lookuphash(KXString("sub"), false, false)->value.array;
    EXPECT_EQ(mine.table, theirs.table);
    EXPECT_EQ(mine.sharecount(), 2u);
    // The copy still has 1 while the original now has 5.
    EXPECT_DOUBLE_EQ(copy->array.lookuphash(KXString("x"), false, false)->value.nvalue, 1);

    // Removal and growth of a shared nested table change only this side.
    mine.removehash(KXString("inner"), false);
    EXPECT_EQ(mine.nfilled, 0u);
    EXPECT_EQ(theirs.nfilled, 1u);
    KXVariableValue third;
    third.copy(*copy);
    // The first new key splits third from copy at the top level; the later ones make the split
    // table grow. The count ends at 2 + 40 = 42, while copy keeps its 2.
    for (int i = 0; i < 40; i++) {
        std::string k = "k" + std::to_string(i);
        third.array.lookuphash(KXString(k.c_str()), false, true)->value.assign_real(i);
    }
    EXPECT_EQ(copy->array.nfilled, 2u);
    EXPECT_EQ(third.array.nfilled, 42u);

    // The nested table is held by both copies until one of them goes.
    EXPECT_EQ(theirs.sharecount(), 2u);
    // The reference theirs points into this copy and must not be used after the reset.
    copy.reset();
    EXPECT_EQ(third.array.lookuphash(KXString("sub"), false, false)->value.array.sharecount(), 1u);
}

TEST_F(ArrayTest, TakeTableMovesEverything)
{
    add("1");
    add("2");
    KXVariableValue other;
    other.assign_new_array(8);
    // The table made by assign_new_array is let go first, so other holds none when it takes over
    // the one from a().
    other.array.freehash();
    other.array.taketable(&a());
    EXPECT_EQ(other.array.nfilled, 2u);
    // The source is left with no table at all, so the two arrays never both own it.
    EXPECT_EQ(a().table, nullptr);
    EXPECT_EQ(a().extents, nullptr);
    EXPECT_EQ(a().dimensions, 0);
    EXPECT_NE(other.array.lookuphash(KXString("2"), false, false), nullptr);
}

TEST_F(ArrayTest, TwoDimensionalExtentsAndStaleRecompute)
{
    for (const char *k : {"1,1", "1,2", "2,1", "2,2"})
        add(k);
    // One line for each dimension, with its lowest and highest index.
    EXPECT_EQ(extents(), "1,2\n1,2");
    EXPECT_TRUE(a().isnumeric());
    EXPECT_EQ(a().getextent(0), 2);
    EXPECT_EQ(a().getextent(1), 2);
    // A dimension past the last one has extent 0.
    EXPECT_EQ(a().getextent(2), 0);
    a().removehash(find("2,2"));
    EXPECT_EQ(a().extents, nullptr);
    // The bounds stay the same, since "1,2" and "2,1" still reach index 2 in each dimension. But
    // three elements now stand in 2 x 2 = 4 places, so one is missing and the array no longer
    // counts as numeric.
    EXPECT_EQ(extents(), "1,2\n1,2"); // recomputed on demand
    EXPECT_TRUE(a().ismissingelement());
    EXPECT_FALSE(a().isnumeric());
}

TEST_F(ArrayTest, NotAMatrix)
{
    // Empty extents are expected for keys that are not whole numbers, are negative or too large
    // for 32 bits, have an empty part, or differ in their number of parts. Order and gaps do no
    // harm: 3, 5, 4 gives "3,5", and a lone 7 is both lowest and highest.
    struct {
        std::vector<const char *> keys;
        const char *extents;
    } cases[] = {
        {{"1", "x"}, ""}, {{"1", "1,2"}, ""},    {{"1,2", "3"}, ""},
        {{"-1"}, ""},     {{"1.5"}, ""},         {{""}, ""},
        {{"1,"}, ""},     {{"99999999999"}, ""}, {{"3", "5", "4"}, "3,5"},
        {{"7"}, "7,7"},
    };
    for (auto &c : cases) {
        KXVariableValue t;
        t.assign_new_array(8);
        for (const char *k : c.keys)
            t.array.lookuphash(KXString(k), false, true);
        KXExecPoint ep;
        t.array.getextents(ep);
        const KXString &s = ep.getsvalue();
        // The first key labels a failure, so each case needs at least one key.
        EXPECT_EQ(std::string(s.sptr ? s.sptr : "", s.length), c.extents) << c.keys[0];
    }
    add("1");
    add("x");
    EXPECT_FALSE(a().isnumeric());
}

TEST_F(ArrayTest, KeyWithMoreThan255PartsIsNotAMatrix)
{
    std::string key = "1";
    // One part plus 300 more makes 301, over the limit of 255.
    for (int i = 0; i < 300; i++)
        key += ",1";
    a().lookuphash(KXString(key.data(), (uint32_t)key.size()), false, true);
    EXPECT_EQ(a().extents, nullptr);
    EXPECT_EQ(a().dimensions, 0);
    std::string key255 = "1";
    // Starting at 1 adds 254 parts to the first, which lands exactly on the limit. Every dimension
    // then spans a single index, so this one element fills the matrix and isnumeric holds.
    for (int i = 1; i < 255; i++)
        key255 += ",2";
    KXVariableValue t;
    t.assign_new_array(8);
    t.array.lookuphash(KXString(key255.data(), (uint32_t)key255.size()), false, true);
    EXPECT_EQ(t.array.dimensions, 255);
    EXPECT_TRUE(t.array.isnumeric());
}

TEST_F(ArrayTest, OrderedElementIterationAndNumbersGetText)
{
    // Added out of order, so that the ordered walk has to go by index and not by insertion.
    add("2")->value.assign_real(20);
    add("1")->value.assign_real(10);
    add("3")->value.assign_string(KXString("thirty"));
    ASSERT_TRUE(a().isnumeric());
    KXExecPoint ep;
    uint32_t index = 0;
    std::string seen;
    KXHashentry *e = nullptr;
    while ((e = a().getnextelement(index, e, true, ep)) != nullptr) {
        // The walk gives plain numbers their text as it passes them, which is what allows svalue
        // to be read below. The stored element changes too, from VF_NUMBER to VF_BOTH.
        EXPECT_NE(e->value.format, VF_NUMBER);
        seen += std::string(e->value.svalue.sptr, e->value.svalue.length) + ";";
    }
    EXPECT_EQ(seen, "10;20;thirty;");
    EXPECT_EQ(find("1")->value.format, VF_BOTH);
    // Unordered: every element once.
    index = 0;
    int count = 0;
    for (e = a().getnextelement(index, nullptr, false, ep); e; e = a().getnextelement(index, e, false, ep))
        count++;
    EXPECT_EQ(count, 3);
}

TEST_F(ArrayTest, ManyElementsGrowAndStayFindable)
{
    for (int i = 0; i < 5000; i++)
        add(("key" + std::to_string(i)).c_str());
    EXPECT_EQ(a().nfilled, 5000u);
    EXPECT_GE(a().tablesize, 4096u);
    // A power of two shares no bit with the number below it. Doubling from 8 must keep the size of
    // that form.
    EXPECT_EQ(a().tablesize & (a().tablesize - 1), 0u);
    // Searched in upper case, so folding is checked across the grown table as well.
    for (int i = 0; i < 5000; i++)
        ASSERT_NE(find(("KEY" + std::to_string(i)).c_str()), nullptr) << i;
}

TEST(ArrayTableSizes, NonPowerOfTwoTableStillWorks)
{
    KXU_initcasetables();
    KXVariableValue v;
    v.assign_new_array(8);
    v.array.freehash();
    // From 6 buckets, doubling gives 12, 24 and 48, none of them a power of two. Placing, finding
    // and growing must therefore not rely on such a size.
    v.array.presethash(6); // as a transposed matrix may start
    for (int i = 0; i < 40; i++)
        v.array.lookuphash(KXString(std::to_string(i).c_str()), false, true);
    for (int i = 0; i < 40; i++)
        EXPECT_NE(v.array.lookuphash(KXString(std::to_string(i).c_str()), false, false), nullptr);
    EXPECT_EQ(v.array.nfilled, 40u);
}

} // namespace
