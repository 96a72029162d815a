// Script values, variables and variable references: deep copies, text assignment, put after,
// subscripted access, deletion of elements and the subscript parser's limits.

#include "error.h"
#include "execpoint.h"
#include "scriptpoint.h"
#include "stream.h"
#include "variable.h"
#include "varref.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

// A null sptr is swapped for "" because building a std::string from a null pointer is undefined.
// The length is passed along, so the text needs no terminator; a null sptr must come with length
// 0.
std::string text(const KXString &s)
{
    return std::string(s.sptr ? s.sptr : "", s.length);
}
std::string text(KXExecPoint &ep)
{
    return text(ep.getsvalue());
}

// A subscript node that lends a fixed value: a text, or an array value.
struct Fixed : KXExpression {
    std::string s;
    // Borrowed: Fixed has no destructor and does not delete it, so the array value must outlive
    // the node. While it is null, s is the value that gets lent.
    KXVariableValue *array = nullptr;
    // Tested first in eval, so a failing node returns ES_ERROR and leaves the exec point as it
    // was.
    bool fail = false;
    explicit Fixed(std::string t) : s(std::move(t)) {}
    explicit Fixed(KXVariableValue *a) : array(a) {}
    Exec_stat eval(KXExecPoint &ep) override
    {
        if (fail)
            return ES_ERROR;
        if (array != nullptr)
            ep.setarray(array, false);
        else
            ep.setsvalue(KXString(s.data(), (uint32_t)s.size()));
        return ES_NORMAL;
    }
};

// Used in two ways: as a base of the fixtures and as a local in plain tests. Either way its
// constructor must run before the code under test, which may report into the global error lists.
struct Lists {
    Lists()
    {
        KXU_initcasetables();
        // The lists are global pointers. The null check keeps one list for the whole run, so a
        // later Lists reuses what an earlier one made.
        if (KXeerror == nullptr)
            KXeerror = new KXError();
        if (KXperror == nullptr)
            KXperror = new KXError();
        // The lists outlive each test. Without this, a check such as errors() == "" would see
        // entries left by a test that ran before.
        KXeerror->clear();
        KXperror->clear();
    }
    std::string errors() { return text(KXeerror->getsvalue()); }
    std::string parseerrors() { return text(KXperror->getsvalue()); }
};

// Bases are built before members, so the error lists exist by the time var and ep are constructed.
// Each test gets a new fixture, hence a new var.
struct VariableTest : ::testing::Test, Lists {
    KXVariable var{KXString("a")};
    KXExecPoint ep;
    // a[k1][k2]... as a reference to var.
    KXVarref *ref(std::initializer_list<std::string> keys)
    {
        // The caller owns the result. An empty key list leaves zero dimensions, which refers to
        // the whole variable.
        KXVarref *r = new KXVarref(&var);
        for (const std::string &k : keys)
            addkey(r, new Fixed(k));
        return r;
    }
    // Builds by hand the layout that KXVarref uses: a single subscript sits directly in subscript,
    // two or more sit in a malloc'd list at subscripts.
    static void addkey(KXVarref *r, KXExpression *e)
    {
        if (r->dimensions == 0) {
            r->subscript = e;
        } else {
            // Going from one key to two allocates two slots, copies the direct subscript and
            // appends e. Going from two to three allocates three slots, copies two and frees the
            // old list.
            KXExpression **list = (KXExpression **)malloc(sizeof(KXExpression *) * (r->dimensions + 1));
            // getsubscript reads either layout, so this copy has to come before the old list is
            // freed and before subscripts is overwritten.
            for (uint8_t i = 0; i < r->dimensions; i++)
                list[i] = r->getsubscript(i);
            // With one dimension there is no list yet, just the direct subscript, so there is
            // nothing to free.
            if (r->dimensions > 1)
                free(r->subscripts);
            list[r->dimensions] = e;
            r->subscripts = list;
        }
        // Raised last: the size, the copy loop and the index of the new key above all use the old
        // count.
        r->dimensions++;
    }
    void put(KXVarref *r, const std::string &s, bool after = false)
    {
        // A separate exec point keeps the fixture's ep, with any number format or value a test
        // gave it, out of this put.
        KXExecPoint e;
        e.setsvalue(KXString(s.data(), (uint32_t)s.size()));
        // A failed ASSERT returns from this helper, not from the test that called it, so the
        // test's later lines still run.
        ASSERT_EQ(r->set(e, after), ES_NORMAL);
    }
    std::string get(KXVarref *r)
    {
        KXExecPoint e;
        // EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void.
        EXPECT_EQ(r->eval(e), ES_NORMAL);
        // An array is told apart first, so a test can't mistake one for an element with empty
        // text.
        return e.getformat() == VF_ARRAY ? "<array>" : text(e);
    }
};

// ---- values ----

TEST(Value, UndefinedIsEmptyAndZero)
{
    Lists l;
    KXVariable v(KXString("x"));
    KXVarref r(&v);
    KXExecPoint ep;
    ASSERT_EQ(r.eval(ep), ES_NORMAL);
    // One evaluation gives both forms at once: the empty text and the number 0 checked below.
    EXPECT_EQ(ep.getformat(), VF_BOTH);
    EXPECT_EQ(text(ep), "");
    EXPECT_EQ(ep.getnvalue(), 0.0);
}

TEST(Value, CopyIsDeepAndExact)
{
    Lists l;
    KXVariableValue a, b, c, d;
    a.assign_string(KXString("hello"));
    b.copy(a);
    // Different addresses show that b has its own bytes; the overwrite of a two lines on then
    // shows that b keeps the old text.
    EXPECT_NE(b.svalue.sptr, a.svalue.sptr);
    // The buffer is exactly the 5 bytes of "hello", with no room for a terminator. Text must
    // therefore be read by its length.
    EXPECT_EQ(b.buffersize, 5u);
    a.assign_string(KXString("HELLO"));
    EXPECT_EQ(text(b.svalue), "hello");
    // An empty string owns no buffer.
    a.assign_string(KXString("", 0));
    c.copy(a);
    EXPECT_EQ(c.format, VF_STRING);
    EXPECT_EQ(c.buffer, nullptr);
    EXPECT_EQ(c.svalue.sptr, KXnull);
    // A constant's text is copied, not shared.
    static const char constant[] = "7";
    // A constant is referred to in place, so a has no buffer to free. The copy below must not keep
    // pointing at it.
    a.assign_constant_both(KXString(constant), 7);
    EXPECT_EQ(a.buffer, nullptr);
    d.copy(a);
    EXPECT_EQ(d.format, VF_BOTH);
    EXPECT_NE(d.svalue.sptr, constant);
    EXPECT_EQ(d.nvalue, 7);
}

TEST(Value, AssignStringFromItselfAndGrowth)
{
    Lists l;
    KXVariableValue v;
    v.assign_string(KXString("abcdef"));
    char *buf = v.buffer;
    // Bytes 2 to 4 of the buffer move to its front, so source and target share byte 2. Freeing the
    // buffer first, or copying as if the ranges were separate, could spoil the text.
    v.assign_string(KXString(v.svalue.sptr + 2, 3)); // overlapping
    EXPECT_EQ(text(v.svalue), "cde");
    EXPECT_EQ(v.buffer, buf); // reused
    std::string big(1000, 'q');
    // 1000 bytes do not fit the buffer made for 6, so a new one is needed. Assignment sizes it
    // exactly, while append leaves room to grow.
    v.assign_string(KXString(big.data(), 1000));
    EXPECT_EQ(v.buffersize, 1000u);
    v.assign_both(KXString("12"), 12);
    EXPECT_EQ(v.format, VF_BOTH);
}

TEST(Value, AssignStringFromOwnArrayElement)
{
    Lists l;
    KXVariableValue v;
    v.assign_new_array(8);
    // The last argument asks for a missing key to be added. The table is new, so a plain lookup
    // would find no entry to fill.
    KXHashentry *e = v.array.lookuphash(KXString("k"), false, true);
    e->value.assign_string(KXString("inside the table"));
    v.assign_string(e->value.svalue); // the text lives in the table being freed
    EXPECT_EQ(v.format, VF_STRING);
    EXPECT_EQ(text(v.svalue), "inside the table");
}

TEST(Value, AppendRules)
{
    Lists l;
    KXExecPoint ep;
    // What was there is turned into text before the addition: 5 and "a" give "5a". An undefined
    // value or an array counts as empty text, so the result is just what was added.
    struct {
        const char *name;
        void (*setup)(KXVariableValue &);
        const char *added;
        const char *result;
    } cases[] = {
        {"number then text", [](KXVariableValue &v) { v.assign_real(5); }, "a", "5a"},
        {"fraction", [](KXVariableValue &v) { v.assign_real(0.5); }, "!", "0.5!"},
        {"undefined", [](KXVariableValue &v) { v.clear(); }, "x", "x"},
        {"array freed", [](KXVariableValue &v) { v.assign_new_array(8); }, "y", "y"},
        {"string", [](KXVariableValue &v) { v.assign_string(KXString("ab")); }, "cd", "abcd"},
        {"empty added", [](KXVariableValue &v) { v.assign_string(KXString("ab")); }, "", "ab"},
    };
    for (auto &c : cases) {
        // A new value for each row, so no buffer or table from one row reaches the next.
        KXVariableValue v;
        c.setup(v);
        ep.setsvalue(KXString(c.added));
        ASSERT_EQ(v.append(ep), ES_NORMAL) << c.name;
        EXPECT_EQ(text(v.svalue), c.result) << c.name;
    }
    // An array appended adds nothing; a number appended is formatted.
    KXVariableValue v;
    v.assign_string(KXString("t"));
    KXVariableValue arr;
    arr.assign_new_array(8);
    ep.setarray(&arr, false);
    v.append(ep);
    EXPECT_EQ(text(v.svalue), "t");
    ep.setnvalue(3.25);
    v.append(ep);
    EXPECT_EQ(text(v.svalue), "t3.25");
}

TEST(Value, AppendGrowsGeometricallyAndKeepsText)
{
    Lists l;
    KXVariableValue v;
    KXExecPoint ep;
    ep.setsvalue(KXString("x"));
    v.append(ep);
    EXPECT_EQ(v.buffersize, 16u); // (0 + 1 + 16) rounded down to 16, no buffer before
    // With the first append these make 16 characters, which exactly fill the buffer, so its size
    // must not change yet.
    for (int i = 0; i < 15; i++)
        v.append(ep);
    EXPECT_EQ(v.buffersize, 16u);
    v.append(ep); // 17 bytes: (17 + 16) & ~15 = 32, doubled
    EXPECT_EQ(v.buffersize, 64u);
    std::string expected(17, 'x');
    EXPECT_EQ(text(v.svalue), expected);
    // Large values grow by at most 262140 bytes.
    std::string chunk(300000, 'y');
    ep.setsvalue(KXString(chunk.data(), (uint32_t)chunk.size()));
    v.append(ep);
    // 17 + 300000 + 16 is 300033, rounded down to 300032. Doubling would add another 300032, which
    // is over the limit, so 262140 is added and the buffer is 562172 bytes.
    uint32_t cap = ((17u + 300000u + 16u) & ~15u) + 262140u;
    EXPECT_EQ(v.buffersize, cap);
    EXPECT_EQ(v.svalue.length, 300017u);
    // Appending a value to itself.
    KXVariableValue w;
    w.assign_string(KXString("ab"));
    // The text to add lies in the buffer that must grow: two bytes are held and four are needed.
    // The old buffer may not be released before its bytes have been copied.
    ep.setsvalue(w.svalue);
    w.append(ep);
    EXPECT_EQ(text(w.svalue), "abab");
}

TEST(Value, AppendPastTheLongestTextFails)
{
    // put after that would make the text longer than a value may hold: the out-of-memory error,
    // reported once, and the text as it was. Only the length of the long text is looked at.
    if (KXeerror == nullptr)
        KXeerror = new KXError;
    KXeerror->clear();
    KXabortscript = false;
    // One character stands behind both of the huge lengths below, so append must refuse them
    // before it reads any byte of the text.
    static const char bytes[] = "x";
    KXVariableValue v;
    v.assign_string(KXString("abc", 3));
    KXExecPoint ep;
    // The value holds 3 characters, and 3 + (KX_MAX_TEXT_LENGTH - 2) is one more than the limit.
    ep.setsvalue(KXString(bytes, KX_MAX_TEXT_LENGTH - 2));
    EXPECT_EQ(v.append(ep), ES_ERROR);
    // In 32 bits 3 + (UINT32_MAX - 1) wraps round to 1, so a check on the plain sum would take
    // this for a tiny text.
    ep.setsvalue(KXString(bytes, UINT32_MAX - 1));
    EXPECT_EQ(v.append(ep), ES_ERROR);
    EXPECT_EQ(std::string(v.svalue.sptr, v.svalue.length), "abc");
    const KXString &e = KXeerror->getsvalue();
    // Two appends failed, yet there is one entry: code 1 with line and column 0.
    EXPECT_EQ(std::string(e.sptr, e.length), "1,0,0");
    // The flag and the list are global, so they are reset for the tests that follow.
    KXabortscript = false;
    KXeerror->clear();
}

TEST(Value, AppendArrayElementToItsOwnArray)
{
    Lists l;
    KXVariableValue v;
    v.assign_new_array(8);
    v.array.lookuphash(KXString("1"), false, true)->value.assign_string(KXString("kept"));
    KXExecPoint ep;
    // The exec point now holds the element's value. Appending turns v from an array into text and
    // so gives up the table the element is in; the text has to be secured first.
    v.array.lookuphash(KXString("1"), false, false)->value.fetch(ep);
    ASSERT_EQ(v.append(ep), ES_NORMAL);
    EXPECT_EQ(text(v.svalue), "kept");
}

// A value's text fields and its table lie in the same words: every way from one format to
// another must leave the new format's fields whole (no stale buffer to free or grow, no stale
// table to walk), and a table shared with another value must survive the change.
TEST(Value, ChangesOfFormatLeaveTheNewFieldsWhole)
{
    Lists l;
    static const char constant[] = "25";
    // Starting states.
    std::vector<std::function<void(KXVariableValue &, KXVariableValue &)>> from = {
        [](KXVariableValue &, KXVariableValue &) {},
        [](KXVariableValue &v, KXVariableValue &) { v.assign_string(KXString("owned text")); },
        [](KXVariableValue &v, KXVariableValue &) { v.assign_constant_both(KXString(constant), 25); },
        [](KXVariableValue &v, KXVariableValue &) { v.assign_real(-3.5); },
        [](KXVariableValue &v, KXVariableValue &) {
            v.assign_new_array(8);
            for (const char *k : {"a", "b", "c"})
                v.array.lookuphash(KXString(k), false, true)->value.assign_string(KXString(k));
        },
        [](KXVariableValue &v, KXVariableValue &other) {
            // A table shared with another value, which must keep its elements.
            other.assign_new_array(8);
            other.array.lookuphash(KXString("x"), false, true)->value.assign_real(1);
            // Copying an array shares its table instead of duplicating it, so v and other now
            // refer to the same elements.
            v.copy(other);
        },
    };
    // apply makes the change and check looks at the result. check is not told the starting state,
    // so it may test just what holds after each of them.
    struct Change {
        const char *name;
        std::function<void(KXVariableValue &)> apply;
        std::function<void(KXVariableValue &)> check;
    };
    std::vector<Change> changes = {
        {"assign_string", [](KXVariableValue &v) { v.assign_string(KXString("new")); },
         [](KXVariableValue &v) {
             EXPECT_EQ(v.format, VF_STRING);
             EXPECT_EQ(text(v.svalue), "new");
             // The text must sit at the start of the value's own buffer, even when v held a
             // constant or a shared table before.
             EXPECT_EQ(v.buffer, v.svalue.sptr);
         }},
        {"assign_real", [](KXVariableValue &v) { v.assign_real(7); },
         [](KXVariableValue &v) {
             EXPECT_EQ(v.format, VF_NUMBER);
             EXPECT_EQ(v.nvalue, 7);
             // A pointer left here from the earlier text or table would later be freed or grown as
             // if it were a buffer.
             EXPECT_EQ(v.buffer, nullptr);
         }},
        {"assign_constant_string", [](KXVariableValue &v) { v.assign_constant_string(KXString(constant)); },
         [](KXVariableValue &v) {
             EXPECT_EQ(v.format, VF_STRING);
             EXPECT_EQ(v.svalue.sptr, constant);
             EXPECT_EQ(v.buffer, nullptr);
         }},
        {"assign_constant_both", [](KXVariableValue &v) { v.assign_constant_both(KXString(constant), 25); },
         [](KXVariableValue &v) {
             EXPECT_EQ(v.format, VF_BOTH);
             EXPECT_EQ(v.nvalue, 25);
             EXPECT_EQ(v.buffer, nullptr);
         }},
        {"assign_new_array", [](KXVariableValue &v) { v.assign_new_array(4); },
         [](KXVariableValue &v) {
             EXPECT_EQ(v.format, VF_ARRAY);
             EXPECT_EQ(v.array.getnfilled(), 0u);
             // A count of 1 shows the table is new, even when v came from the state that shares
             // one with other.
             EXPECT_EQ(v.array.sharecount(), 1u);
             // One starting state had the key "a", so finding it here would mean that the old
             // table was kept.
             EXPECT_EQ(v.array.findhash(KXString("a"), false), nullptr);
         }},
        {"put after",
         [](KXVariableValue &v) {
             KXExecPoint ep;
             ep.setsvalue(KXString("z"));
             ASSERT_EQ(v.append(ep), ES_NORMAL);
         },
         [](KXVariableValue &v) {
             EXPECT_EQ(v.format, VF_STRING);
             std::string t = text(v.svalue);
             // The undefined and both array states give "z", the owned text "owned textz", the
             // constant "25z" and the number "-3.5z".
             EXPECT_TRUE(t == "z" || t == "owned textz" || t == "25z" || t == "-3.5z") << t;
         }},
        {"clear", [](KXVariableValue &v) { v.clear(); },
         [](KXVariableValue &v) {
             EXPECT_EQ(v.format, VF_UNDEFINED);
             EXPECT_EQ(v.buffer, nullptr);
         }},
        {"exchange with an array",
         [](KXVariableValue &v) {
             KXVariableValue other;
             other.assign_new_array(8);
             other.array.lookuphash(KXString("k"), false, true)->value.assign_string(KXString("v"));
             v.exchange(other);
             // Whatever v held is dropped, not handed over: other ends undefined for each start.
             // It is destroyed when the lambda returns and must not take the table v now has with
             // it.
             EXPECT_EQ(other.format, VF_UNDEFINED);
             EXPECT_EQ(other.buffer, nullptr);
         },
         [](KXVariableValue &v) {
             ASSERT_EQ(v.format, VF_ARRAY);
             EXPECT_EQ(v.array.getnfilled(), 1u);
             // The key was added as "k"; finding it as "K" shows that the table still ignores case
             // after the move.
             KXHashentry *e = v.array.findhash(KXString("K"), false);
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(text(e->value.svalue), "v");
         }},
        {"exchange with text",
         [](KXVariableValue &v) {
             KXVariableValue other;
             other.assign_string(KXString("taken"));
             v.exchange(other);
         },
         [](KXVariableValue &v) {
             EXPECT_EQ(v.format, VF_STRING);
             EXPECT_EQ(text(v.svalue), "taken");
             EXPECT_EQ(v.buffer, v.svalue.sptr);
         }},
    };
    // Runs each of the 6 starting states through each of the 9 changes, 54 pairs in all.
    for (size_t i = 0; i < from.size(); i++) {
        for (const Change &c : changes) {
            SCOPED_TRACE(std::string(c.name) + " from state " + std::to_string(i));
            // Declared before v, so it is destroyed after it: a shared table must still be whole
            // when v lets go of it.
            KXVariableValue other;
            KXVariableValue v;
            from[i](v, other);
            c.apply(v);
            c.check(v);
            // The new fields carry on: text grows in place, a table takes elements.
            if (v.format == VF_ARRAY) {
                v.array.lookuphash(KXString("added"), false, true)->value.assign_real(2);
                EXPECT_NE(v.array.findhash(KXString("ADDED"), false), nullptr);
            } else {
                // Each format without a table must accept text: the number 7 becomes "7+", and an
                // undefined value becomes "+".
                KXExecPoint ep;
                ep.setsvalue(KXString("+"));
                ASSERT_EQ(v.append(ep), ES_NORMAL);
                EXPECT_EQ(text(v.svalue).back(), '+');
            }
            // A shared table stays with the value it was shared with.
            if (other.format == VF_ARRAY) {
                KXHashentry *x = other.array.findhash(KXString("x"), false);
                ASSERT_NE(x, nullptr);
                EXPECT_EQ(x->value.nvalue, 1);
                // Still one element: neither the change nor the key "added" above reached the
                // table that other keeps.
                EXPECT_EQ(other.array.getnfilled(), 1u);
            }
        }
    }
}

// ---- references ----

TEST_F(VariableTest, PutIntoPathThroughTextMakesArrays)
{
    std::unique_ptr<KXVarref> whole(ref({}));
    // The variable starts as text, so the put into a[1][2] has to replace that text with one array
    // and create a second inside it.
    put(whole.get(), "text");
    std::unique_ptr<KXVarref> r(ref({"1", "2"}));
    put(r.get(), "v");
    ASSERT_EQ(var.value.format, VF_ARRAY);
    EXPECT_EQ(var.value.array.nfilled, 1u);
    KXHashentry *e1 = var.value.array.lookuphash(KXString("1"), false, false);
    ASSERT_NE(e1, nullptr);
    ASSERT_EQ(e1->value.format, VF_ARRAY);
    KXHashentry *e2 = e1->value.array.lookuphash(KXString("2"), false, false);
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(text(e2->value.svalue), "v");
    EXPECT_EQ(get(r.get()), "v");
    std::unique_ptr<KXVarref> missing(ref({"1", "3"}));
    // Reading a missing key gives empty text and reports nothing.
    EXPECT_EQ(get(missing.get()), "");
    std::unique_ptr<KXVarref> through(ref({"1", "2", "3"})); // through a text: missing, no error
    EXPECT_EQ(get(through.get()), "");
    EXPECT_EQ(errors(), "");
}

TEST_F(VariableTest, KeysFollowCaseSensitive)
{
    std::unique_ptr<KXVarref> upper(ref({"A"})), lower(ref({"a"}));
    put(upper.get(), "1");
    put(lower.get(), "2");
    // Without case sensitivity "a" finds the element stored under "A", so the second put
    // overwrites the first.
    EXPECT_EQ(var.value.array.nfilled, 1u);
    KXExecPoint cs;
    cs.setcasesensitive(true);
    cs.setsvalue(KXString("3"));
    ASSERT_EQ(lower->set(cs), ES_NORMAL);
    // The stored key kept its first spelling "A". Compared exactly, "a" does not match it, so a
    // second element is made.
    EXPECT_EQ(var.value.array.nfilled, 2u);
}

TEST_F(VariableTest, NumberKeysUseNumberFormat)
{
    KXVarref r(&var);
    struct Num : KXExpression {
        Exec_stat eval(KXExecPoint &e) override
        {
            e.setnvalue(1.5);
            return ES_NORMAL;
        }
    };
    addkey(&r, new Num);
    // The format belongs to the exec point passed to set, which also turns number subscripts into
    // keys: 1.5 becomes "1.50".
    ep.setnumberformat(0, 2, 2); // "0.00"
    ep.setsvalue(KXString("v"));
    ASSERT_EQ(r.set(ep), ES_NORMAL);
    EXPECT_NE(var.value.array.lookuphash(KXString("1.50"), false, false), nullptr);
}

TEST_F(VariableTest, DeleteLastElementLeavesEmptyString)
{
    std::unique_ptr<KXVarref> r(ref({"1"}));
    put(r.get(), "x");
    EXPECT_EQ(r->dofree(ep), ES_NORMAL);
    // Removing the only element does not leave an empty array or an undefined value, but a text of
    // length 0.
    EXPECT_EQ(var.value.format, VF_STRING);
    EXPECT_EQ(var.value.svalue.length, 0u);
    EXPECT_EQ(r->dofree(ep), ES_NORMAL); // missing element: no error
    std::unique_ptr<KXVarref> whole(ref({}));
    put(whole.get(), "y");
    EXPECT_EQ(whole->dofree(ep), ES_NORMAL);
    // Deleting the variable itself, unlike emptying its array, does make it undefined.
    EXPECT_EQ(var.value.format, VF_UNDEFINED);
    EXPECT_EQ(errors(), "");
}

TEST_F(VariableTest, ArraySubscriptIsAPathOfKeys)
{
    KXVariableValue list;
    list.assign_new_array(8);
    list.array.lookuphash(KXString("1"), false, true)->value.assign_string(KXString("x"));
    // The elements of the list are the keys, in the order of their own keys 1, 2. The number 7
    // serves as the key "7", so a[list] means a["x"]["7"].
    list.array.lookuphash(KXString("2"), false, true)->value.assign_real(7);
    KXVarref r(&var);
    addkey(&r, new Fixed(&list));
    ep.setsvalue(KXString("deep"));
    ASSERT_EQ(r.set(ep), ES_NORMAL);
    std::unique_ptr<KXVarref> same(ref({"x", "7"}));
    EXPECT_EQ(get(same.get()), "deep");

    // Keys 2 and 3: not a list from 1.
    KXVariableValue bad;
    bad.assign_new_array(8);
    bad.array.lookuphash(KXString("2"), false, true);
    bad.array.lookuphash(KXString("3"), false, true);
    KXVarref r2(&var);
    addkey(&r2, new Fixed(&bad));
    // No parser ran here, so the position is set by hand; it comes back in the error as "620,4,9".
    r2.line = 4;
    r2.column = 9;
    KXExecPoint e2;
    EXPECT_EQ(r2.eval(e2), ES_ERROR);
    EXPECT_EQ(errors(), "620,4,9");
}

TEST_F(VariableTest, FailingSubscriptIsError620)
{
    KXVarref r(&var);
    Fixed *f = new Fixed(std::string("k"));
    f->fail = true;
    addkey(&r, f);
    r.line = 2;
    r.column = 3;
    ep.setsvalue(KXString("v"));
    // Subscripts have to be evaluated before the variable is touched, or a failure here would
    // leave it half changed.
    EXPECT_EQ(r.set(ep), ES_ERROR);
    EXPECT_EQ(errors(), "620,2,3");
    EXPECT_EQ(var.value.format, VF_UNDEFINED); // nothing changed
}

TEST_F(VariableTest, KeyTakenFromTheVariableItself)
{
    std::unique_ptr<KXVarref> whole(ref({}));
    put(whole.get(), "key");
    KXVarref r(&var);
    // The key is a's present text "key", while the put turns a into an array and so discards that
    // text. The key must be kept until the element is made.
    addkey(&r, new KXVarref(&var)); // a[a]
    ep.setsvalue(KXString("v"));
    ASSERT_EQ(r.set(ep), ES_NORMAL);
    ASSERT_EQ(var.value.format, VF_ARRAY);
    EXPECT_NE(var.value.array.lookuphash(KXString("key"), false, false), nullptr);
}

TEST_F(VariableTest, PutVariableIntoItsOwnElement)
{
    std::unique_ptr<KXVarref> whole(ref({}));
    put(whole.get(), "old text");
    std::unique_ptr<KXVarref> r(ref({"1"}));
    KXExecPoint e;
    ASSERT_EQ(whole->eval(e), ES_NORMAL); // borrows a's text
    // The put makes a an array, which discards the text that e is borrowing, so the text has to be
    // copied out first.
    ASSERT_EQ(r->set(e), ES_NORMAL);
    EXPECT_EQ(get(r.get()), "old text");
    // And the array into one of its elements: a deep copy made before the change.
    KXExecPoint e2;
    ASSERT_EQ(whole->eval(e2), ES_NORMAL);
    std::unique_ptr<KXVarref> r2(ref({"2"}));
    // a is now an array whose key 1 holds "old text". Its copy goes under key 2, so a[2][1] reads
    // "old text"; copying after key 2 was added would make the array contain itself.
    ASSERT_EQ(r2->set(e2), ES_NORMAL);
    std::unique_ptr<KXVarref> r21(ref({"2", "1"}));
    EXPECT_EQ(get(r21.get()), "old text");
    // An element's array into the whole variable.
    KXExecPoint e3;
    ASSERT_EQ(r2->eval(e3), ES_NORMAL);
    // The source array lies inside the table that this assignment replaces, so it has to be
    // secured before a's old table is released.
    ASSERT_EQ(whole->set(e3), ES_NORMAL);
    std::unique_ptr<KXVarref> r1(ref({"1"}));
    EXPECT_EQ(get(r1.get()), "old text");
}

TEST_F(VariableTest, PutAfterThroughReference)
{
    std::unique_ptr<KXVarref> whole(ref({}));
    KXExecPoint e;
    e.setnvalue(5);
    ASSERT_EQ(whole->set(e), ES_NORMAL);
    // Goes through set with its after flag, which must join the text to the number: 5 and "a" give
    // "5a".
    put(whole.get(), "a", true);
    EXPECT_EQ(get(whole.get()), "5a");
}

TEST_F(VariableTest, SetsAndClearUql)
{
    KXVarref r(&var);
    static const char chunk[] = "word";
    // Keeps a pointer to the given text without copying, so that text must stay in place as long
    // as the variable holds it. The static array does.
    r.sets(KXString(chunk));
    EXPECT_EQ(var.value.svalue.sptr, chunk);
    EXPECT_EQ(var.value.buffer, nullptr);
    r.sets(KXString("", 0));
    // Empty text given to sets leaves the variable undefined, unlike assign_string, which keeps an
    // empty string.
    EXPECT_EQ(var.value.format, VF_UNDEFINED);
    put(&r, "a"); // its own name
    // Clears the variable if its text is its own name, here "a". The text "b" below does not match
    // and stays, while clear drops the value regardless.
    r.clearuql();
    EXPECT_EQ(var.value.format, VF_UNDEFINED);
    put(&r, "b");
    r.clearuql();
    EXPECT_EQ(get(&r), "b");
    r.clear();
    EXPECT_EQ(var.value.format, VF_UNDEFINED);
}

TEST_F(VariableTest, RootMatches)
{
    KXVariable other(KXString("b"));
    KXVarref a1(&var), a2(&var), b(&other);
    EXPECT_TRUE(a1.rootmatches(&a1));
    EXPECT_TRUE(a1.rootmatches(&a2));
    EXPECT_FALSE(a1.rootmatches(&b));
    // Just an address to compare: it points at a variable, not at a handler, so nothing may be
    // called or read through it.
    KXHandler *h = reinterpret_cast<KXHandler *>(&other);
    // s2 equals s1 in each argument, s3 differs in the flag and s4 in the index. Either difference
    // is enough for the roots not to match.
    KXVarref s1(h, 2, false), s2(h, 2, false), s3(h, 2, true), s4(h, 3, false);
    EXPECT_TRUE(s1.rootmatches(&s2));
    EXPECT_FALSE(s1.rootmatches(&s3));
    EXPECT_FALSE(s1.rootmatches(&s4));
    EXPECT_FALSE(s1.rootmatches(&a1));
}

TEST(Globals, EnsureGlobalFindsWithoutCase)
{
    Lists l;
    KXVariable *g = KXVariable::ensureglobal(KXString("MyGlobal"));
    // A new global goes to the head of the list, which is why it can be checked against KXglobals.
    // The list outlives this test.
    EXPECT_EQ(KXglobals, g);
    EXPECT_TRUE(g->ownsname());
    // A different spelling finds the same variable, so no second one is added. lookupglobal below
    // does not create anything and gives null for an unknown name.
    EXPECT_EQ(KXVariable::ensureglobal(KXString("myglobal")), g);
    EXPECT_EQ(KXVariable::lookupglobal(KXString("none")), nullptr);
}

TEST(Environment, NumberMirrorsAsTextWithNumberFormat)
{
    Lists l;
    KXVariable v(KXString("$KXTESTVAR"));
    KXExecPoint ep;
    ep.setnumberformat(0, 2, 2);
    v.value.assign_real(1.5);
    v.synchronize(ep, true);
    // The number stays and gains the text "1.50", written with the format of the exec point passed
    // in.
    EXPECT_EQ(v.value.format, VF_BOTH);
    EXPECT_EQ(text(v.value.svalue), "1.50");
    KXVariable arg(KXString("$1"));
    arg.value.assign_real(2);
    arg.synchronize(ep, true);
    EXPECT_EQ(arg.value.format, VF_NUMBER); // command-line arguments are not mirrored
}

TEST(Environment, DeletingRemovesTheEnvironmentVariable)
{
    Lists l;
    KXExecPoint ep;
    // Put into the real environment so that the removal below can be seen through getenv.
    setenv("KXTESTDEL", "old", 1);
    KXVariable v(KXString("$KXTESTDEL"));
    v.value.assign_string(KXString("old"));
    EXPECT_EQ(v.remove(ep, false), ES_NORMAL);
    EXPECT_EQ(v.value.format, VF_UNDEFINED);
    EXPECT_EQ(getenv("KXTESTDEL"), nullptr);
    // "$" and a digit names a command-line argument: its environment namesake stays.
    setenv("1", "kept", 1);
    KXVariable arg(KXString("$1"));
    arg.value.assign_string(KXString("a"));
    EXPECT_EQ(arg.remove(ep, false), ES_NORMAL);
    EXPECT_EQ(arg.value.format, VF_UNDEFINED);
    ASSERT_NE(getenv("1"), nullptr);
    EXPECT_STREQ(getenv("1"), "kept");
    // The environment belongs to the whole process, so the entry is taken out again for later
    // tests.
    unsetenv("1");
}

// ---- subscript parsing ----

struct ParseTest : ::testing::Test, Lists {
    Parse_stat parse(const std::string &script, KXVarref &r)
    {
        KXScriptPoint sp(nullptr, nullptr, script.c_str());
        Symbol_type type;
        // Moves past "x", so that parsearray starts at the first bracket, if there is one.
        EXPECT_EQ(sp.next(type), PS_NORMAL); // the name
        return r.parsearray(sp);
    }
};

TEST_F(ParseTest, SubscriptsAndLimits)
{
    KXVariable v(KXString("x"));
    {
        KXVarref r(&v);
        EXPECT_EQ(parse("x[1][\"b\"]", r), PS_NORMAL);
        EXPECT_EQ(r.dimensions, 2);
    }
    {
        KXVarref r(&v);
        EXPECT_EQ(parse("x + 1", r), PS_NORMAL);
        // With no bracket after the name the parse succeeds and the reference stays on the whole
        // variable.
        EXPECT_EQ(r.dimensions, 0);
    }
    {
        KXVarref r(&v);
        EXPECT_EQ(parse("x[1", r), PS_ERROR);
        // Comparing up to the comma checks the error code, 443 for the missing closing bracket,
        // and leaves its position open.
        EXPECT_EQ(parseerrors().substr(0, 4), "443,");
    }
    // 255 subscripts are the most that an 8-bit count, such as the loop in addkey uses, can hold.
    std::string many = "x";
    for (int i = 0; i < 255; i++)
        many += "[1]";
    {
        KXVarref r(&v);
        EXPECT_EQ(parse(many, r), PS_NORMAL);
        EXPECT_EQ(r.dimensions, 255);
    }
    // Drops the 443 entry left by the unclosed bracket; otherwise the last check would read that
    // one first.
    KXperror->clear();
    {
        KXVarref r(&v);
        // The 256th subscript would wrap an 8-bit count round to 0, so it is refused with error
        // 442.
        EXPECT_EQ(parse(many + "[1]", r), PS_ERROR);
        EXPECT_EQ(parseerrors().substr(0, 4), "442,");
    }
}

} // namespace
