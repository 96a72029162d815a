// The array stream and the arrayEncode form: exact bytes, round trips of nested arrays, and
// truncated or corrupt input that must fail cleanly.

#include "array.h"
#include "bytestream.h"
#include "kxstring.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Builds values in memory, compares their encoded bytes with streams put together by hand, then
// feeds whole, cut, altered and oversized streams back to the decoder. An encoded value is a lead
// byte and its payload; for an array the payload is the array stream: a count, one record per
// element and a zero end marker. A record is a type byte, a size, a NUL-terminated key and the
// data. Lead bytes and record types differ: text is lead 3 but type 2, a number lead 4 but written
// as type 3. The case tables are set up once, before any key is looked up.
class ArrayFormats : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { KXU_initcasetables(); }
};

KXString S(const char *text)
{
    return KXString(text, uint32_t(strlen(text)));
}

// The last argument of lookuphash asks for a missing key to be added, so the result is used
// without a null check. A new element stays undefined until the caller assigns it.
KXVariableValue &element(KXVariableValue &array, const char *key)
{
    return array.array.lookuphash(S(key), false, true)->value;
}

// encode allocates the buffer and the caller frees it with delete[], so the bytes are copied out
// first.
Bytes encoded(KXVariableValue &value)
{
    char *buffer = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(value.encode(buffer, length));
    Bytes out(buffer, buffer + length);
    delete[] buffer;
    return out;
}

bool decodes(KXVariableValue &value, const Bytes &bytes)
{
    return value.decode(KXString(reinterpret_cast<const char *>(bytes.data()), uint32_t(bytes.size())));
}

// The bytes belong to the stream, so they are copied before it goes out of scope. With arraysonly
// set, elements that are not arrays are left out at the top level.
Bytes saved(KXVariableArray &array, bool arraysonly)
{
    KXObjectOutputStream stream;
    EXPECT_EQ(array.save(stream, arraysonly), IO_NORMAL);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(stream.getbytes());
    return Bytes(p, p + stream.getlength());
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Big-endian, as the formats store their counts, sizes and text lengths: u32(12) gives 0, 0, 0,
// 12.
Bytes u32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
Bytes text(const char *t)
{
    return Bytes(t, t + strlen(t));
}
// Text with its closing NUL, as keys are stored; text() above leaves the NUL out, because element
// text is stored with a length instead.
Bytes ctext(const char *t)
{
    return Bytes(t, t + strlen(t) + 1);
}
// The bits are taken out by shifting, top byte first, so the result does not depend on the byte
// order of the machine: 1.0 gives 3F F0 and six zero bytes.
Bytes f64(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, 8);
    Bytes out;
    for (int i = 7; i >= 0; i--)
        out.push_back(uint8_t(bits >> (8 * i)));
    return out;
}

// Deep equality of two values by format, text, number and elements (keys exactly).
bool same(KXVariableValue &a, KXVariableValue &b)
{
    if (a.format != b.format)
        return false;
    switch (a.format) {
    case VF_STRING:
        return a.svalue.length == b.svalue.length &&
               memcmp(a.svalue.sptr, b.svalue.sptr, a.svalue.length) == 0;
    case VF_NUMBER:
        return a.nvalue == b.nvalue;
    case VF_ARRAY: {
        // With equal counts and no repeated keys, finding each key of a in b is enough; b needs no
        // walk of its own.
        if (a.array.nfilled != b.array.nfilled)
            return false;
        uint32_t index = 0;
        for (KXHashentry *e = a.array.getnextkey(index, nullptr); e != nullptr;
             e = a.array.getnextkey(index, e)) {
            // The lookup is by exact case and adds nothing, so a missing key shows up as null
            // instead of changing b.
            KXHashentry *other = b.array.lookuphash(e->getkey(), true, false);
            if (other == nullptr || !same(e->value, other->value))
                return false;
        }
        return true;
    }
    // The other formats are compared by format alone; an undefined value has no contents to
    // compare.
    default:
        return true;
    }
}

// A nested array with every kind of element.
void buildnested(KXVariableValue &root)
{
    root.assign_new_array(8);
    element(root, "1").assign_string(S("x"));
    element(root, "2").assign_real(3.5);
    element(root, "").assign_string(S("empty key"));
    element(root, "blank").assign_empty();
    KXVariableValue &sub = element(root, "sub");
    sub.assign_new_array(8);
    element(sub, "p").assign_real(-0.25);
    KXVariableValue &deep = element(sub, "deep");
    deep.assign_new_array(8);
    element(deep, "z").assign_string(S(std::string(300, 'q').c_str()));
    element(deep, "n").assign_real(1e300);
    const char binary[] = {'a', 0, 'b'};
    element(root, "bin").assign_string(KXString(binary, 3));
}

// ---- encoded values: exact bytes ----

TEST_F(ArrayFormats, EncodeScalarsExactBytes)
{
    KXVariableValue undefined;
    EXPECT_EQ(encoded(undefined), Bytes({1}));

    KXVariableValue empty;
    empty.assign_empty();
    EXPECT_EQ(encoded(empty), Bytes({2}));

    KXVariableValue five;
    five.assign_real(5);
    // 5.0 has the bit pattern 0x4014000000000000, written top byte first after the lead 4.
    EXPECT_EQ(encoded(five), Bytes({4, 0x40, 0x14, 0, 0, 0, 0, 0, 0}));

    KXVariableValue both;
    both.assign_both(S("5.0"), 5);
    // A value holding both text and number is written as its number, so the spelling "5.0" is not
    // kept.
    EXPECT_EQ(encoded(both), encoded(five));

    KXVariableValue emptyzero;
    emptyzero.assign_both(S(""), 0);
    // Empty text together with zero counts as undefined, not as the number 0 or as empty text.
    EXPECT_EQ(encoded(emptyzero), Bytes({1}));

    KXVariableValue abc;
    abc.assign_string(S("abc"));
    EXPECT_EQ(encoded(abc), Bytes({3, 0, 0, 0, 3, 'a', 'b', 'c'}));
}

TEST_F(ArrayFormats, DecodeScalars)
{
    KXVariableValue v;
    ASSERT_TRUE(decodes(v, {3, 0, 0, 0, 3, 'a', 'b', 'c'}));
    ASSERT_EQ(v.format, VF_STRING);
    EXPECT_EQ(std::string(v.svalue.sptr, v.svalue.length), "abc");

    ASSERT_TRUE(decodes(v, {2}));
    EXPECT_EQ(v.format, VF_STRING);
    EXPECT_EQ(v.svalue.length, 0u);

    ASSERT_TRUE(decodes(v, {1}));
    EXPECT_EQ(v.format, VF_UNDEFINED);

    ASSERT_TRUE(decodes(v, cat({{4}, f64(-2.5)})));
    ASSERT_EQ(v.format, VF_NUMBER);
    EXPECT_EQ(v.nvalue, -2.5);

    // A both value decodes as the number it was written as.
    KXVariableValue both;
    both.assign_both(S("5.0"), 5);
    ASSERT_TRUE(decodes(v, encoded(both)));
    ASSERT_EQ(v.format, VF_NUMBER);
    EXPECT_EQ(v.nvalue, 5);

    // An empty array decodes as undefined.
    ASSERT_TRUE(decodes(v, {5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(v.format, VF_UNDEFINED);
}

// A failed decode must leave the target as it was. The leads tried lie outside 1 to 5, and input
// without even a lead byte is refused as well.
TEST_F(ArrayFormats, DecodeRejectsBadLeadAndKeepsOldValue)
{
    KXVariableValue v;
    v.assign_string(S("keep"));
    for (uint8_t lead : {0, 6, 9, 255})
        EXPECT_FALSE(decodes(v, {lead})) << int(lead);
    EXPECT_FALSE(decodes(v, {}));
    ASSERT_EQ(v.format, VF_STRING);
    EXPECT_EQ(std::string(v.svalue.sptr, v.svalue.length), "keep");
}

// ---- the array stream: exact bytes ----

TEST_F(ArrayFormats, ElementRecordsExactBytes)
{
    // A record's size counts itself, the key with its NUL and the data, but not the type byte. For
    // "xy" under key "a" that is 4 + 2 + 4 + 2 = 12, in a record of 13 bytes. Each case has a
    // single element, so the expected bytes do not depend on the order in which a table is walked.
    struct Case {
        const char *name;
        void (*fill)(KXVariableValue &);
        Bytes record;
    } cases[] = {
        {"string", [](KXVariableValue &v) { v.assign_string(S("xy")); },
         cat({{2}, u32(12), ctext("a"), u32(2), text("xy")})},
        {"empty string", [](KXVariableValue &v) { v.assign_empty(); },
         cat({{2}, u32(10), ctext("a"), u32(0)})},
        {"number", [](KXVariableValue &v) { v.assign_real(1.0); },
         cat({{3}, u32(14), ctext("a"), {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}})},
        {"undefined", [](KXVariableValue &) {}, cat({{1}, u32(6), ctext("a")})},
        {"both", [](KXVariableValue &v) { v.assign_both(S("2"), 2); },
         cat({{3}, u32(14), ctext("a"), f64(2)})},
        {"both empty and zero", [](KXVariableValue &v) { v.assign_both(S(""), 0); },
         cat({{1}, u32(6), ctext("a")})},
        {"empty array", [](KXVariableValue &v) { v.assign_new_array(8); },
         cat({{5}, u32(11), ctext("a"), u32(0), {0}})},
    };
    for (const Case &c : cases) {
        KXVariableValue root;
        root.assign_new_array(8);
        c.fill(element(root, "a"));
        // Count 1, the record, then the zero byte that ends the element list.
        Bytes expected = cat({u32(1), c.record, {0}});
        EXPECT_EQ(saved(root.array, false), expected) << c.name;
        // measure must agree with what save writes, to the byte, and Measure with one record
        // including its type byte.
        EXPECT_EQ(root.array.measure(false), expected.size()) << c.name;
        KXHashentry *e = root.array.lookuphash(S("a"), false, false);
        EXPECT_EQ(e->Measure(), c.record.size()) << c.name;
        // Encoding an array adds just the lead byte 5 in front of the same stream.
        EXPECT_EQ(encoded(root), cat({{5}, expected})) << c.name;
    }
}

TEST_F(ArrayFormats, NestedArrayExactBytes)
{
    KXVariableValue root;
    root.assign_new_array(8);
    KXVariableValue &sub = element(root, "s");
    sub.assign_new_array(8);
    element(sub, "k").assign_string(S("v"));
    Bytes inner = cat({u32(1), {2}, u32(11), ctext("k"), u32(1), text("v"), {0}});
    // The size of an array record covers the whole inner stream with its count and end marker.
    // Here 1 + 1 is the key "s" with its NUL and 4 the size field; the inner stream is 17 bytes,
    // so the size is 23.
    Bytes expected = cat({u32(1), {5}, u32(uint32_t(1 + 1 + 4 + inner.size())), ctext("s"), inner, {0}});
    EXPECT_EQ(saved(root.array, false), expected);
    EXPECT_EQ(root.array.measure(false), expected.size());
}

TEST_F(ArrayFormats, ArraysOnlyKeepsFullCount)
{
    KXVariableValue root;
    root.assign_new_array(8);
    element(root, "t").assign_string(S("text"));
    element(root, "n").assign_real(4);
    // With no array among the elements nothing is to be saved, not even a count and end marker.
    EXPECT_EQ(root.array.measure(true), 0u);

    KXVariableValue &sub = element(root, "s");
    sub.assign_new_array(8);
    element(sub, "k").assign_real(1);
    Bytes bytes = saved(root.array, true);
    Bytes inner = cat({u32(1), {3}, u32(14), ctext("k"), f64(1), {0}});
    // The count stays 3 although one record follows, so a reader must go by the end marker and not
    // by the count. The filter applies to the top level: the number inside "s" is still written.
    Bytes expected = cat({u32(3), {5}, u32(uint32_t(6 + inner.size())), ctext("s"), inner, {0}});
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(root.array.measure(true), expected.size());
}

// ---- reading ----

TEST_F(ArrayFormats, EmptyNestedArrayReadsAsUndefinedAndReadingGoesOn)
{
    // Element "e" is an array with count 0 and its own end marker. The reader must consume that
    // marker as the inner one, or it would stop there and miss "b".
    Bytes bytes = cat(
        {u32(2), {5}, u32(11), ctext("e"), u32(0), {0}, {2}, u32(11), ctext("b"), u32(1), text("q"), {0}});
    KXObjectInputStream stream(reinterpret_cast<const char *>(bytes.data()), uint32_t(bytes.size()));
    KXVariableValue v;
    v.assign_new_array(8);
    ASSERT_EQ(v.array.load(stream, false), IO_NORMAL);
    EXPECT_EQ(v.array.nfilled, 2u);
    KXHashentry *e = v.array.lookuphash(S("e"), false, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value.format, VF_UNDEFINED);
    KXHashentry *b = v.array.lookuphash(S("b"), false, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(b->value.svalue.sptr, b->value.svalue.length), "q");
    // The key size counts each key with its NUL: 2 for "e" and 2 for "b".
    EXPECT_EQ(v.array.keysize, 4u);
    EXPECT_EQ(stream.getposition(), bytes.size());
}

TEST_F(ArrayFormats, UnknownTypeIsSkippedBySize)
{
    // Size 9 for type 9 is 4 for the size field, 2 for the key and 3 for the data, so the reader
    // can step over the three bytes of 7 and find the next record. The key is kept, with an
    // undefined value.
    Bytes bytes = cat({u32(3),
                       {9},
                       u32(9),
                       ctext("z"),
                       {7, 7, 7},
                       {4},
                       u32(14),
                       ctext("m"),
                       f64(8),
                       {2},
                       u32(11),
                       ctext("b"),
                       u32(1),
                       text("q"),
                       {0}});
    KXVariableValue v;
    ASSERT_TRUE(decodes(v, cat({{5}, bytes})));
    ASSERT_EQ(v.format, VF_ARRAY);
    EXPECT_EQ(v.array.nfilled, 3u);
    KXHashentry *z = v.array.lookuphash(S("z"), false, false);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->value.format, VF_UNDEFINED);
    // Type 4 is read as a number.
    KXHashentry *m = v.array.lookuphash(S("m"), false, false);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->value.format, VF_NUMBER);
    EXPECT_EQ(m->value.nvalue, 8);
    EXPECT_NE(v.array.lookuphash(S("b"), false, false), nullptr);
}

TEST_F(ArrayFormats, UnknownTypeWithSizeShorterThanItsKeyFails)
{
    KXVariableValue v;
    // The size field and the key with its NUL already take 4 + 9 = 13 bytes, so a size of 2 would
    // put the end of the record before the data just read.
    EXPECT_FALSE(decodes(v, cat({{5}, u32(1), {9}, u32(2), ctext("long key"), {0}})));
}

TEST_F(ArrayFormats, CountSizesTheTableAndZeroCountStillReadsEndMarker)
{
    KXVariableValue v;
    v.assign_new_array(8);
    Bytes zero = cat({u32(0), {0}});
    KXObjectInputStream s0(reinterpret_cast<const char *>(zero.data()), uint32_t(zero.size()));
    ASSERT_EQ(v.array.load(s0, false), IO_NORMAL);
    EXPECT_EQ(v.array.nfilled, 0u);
    EXPECT_EQ(s0.getposition(), zero.size());

    // A count that the bytes left could hold (a long text here) sizes the table.
    std::string longtext(120, 'x');
    // The record's own size is 0 here and the text still loads, by its length field: for text the
    // record size is not relied on. The count of 20 rounds up to a table of 32. A record takes at
    // least 6 bytes, so 20 of them need 120, and 132 follow the count.
    Bytes hint = cat({u32(20), {2}, u32(0), ctext("a"), u32(120), text(longtext.c_str()), {0}});
    KXObjectInputStream s1(reinterpret_cast<const char *>(hint.data()), uint32_t(hint.size()));
    ASSERT_EQ(v.array.load(s1, false), IO_NORMAL);
    EXPECT_EQ(v.array.tablesize, 32u);
    EXPECT_EQ(v.array.nfilled, 1u);
}

// With merge set, records are added to the elements already there. The old "a" and the loaded "a"
// both stay, which gives 3 elements and keys of 2 bytes each, 6 in all. Callers that need unique
// keys have to see to that themselves.
TEST_F(ArrayFormats, MergeAddsWithoutLookingUp)
{
    KXVariableValue v;
    v.assign_new_array(8);
    element(v, "a").assign_string(S("old"));
    Bytes bytes = cat({u32(2), {1}, u32(6), ctext("a"), {1}, u32(6), ctext("b"), {0}});
    KXObjectInputStream stream(reinterpret_cast<const char *>(bytes.data()), uint32_t(bytes.size()));
    ASSERT_EQ(v.array.load(stream, true), IO_NORMAL);
    EXPECT_EQ(v.array.nfilled, 3u);
    EXPECT_EQ(v.array.keysize, 6u);
}

// The stream has no field for dimensions or extents, so loading has to work them out from the
// keys: "1,1" to "2,2" give two dimensions of extent 2.
TEST_F(ArrayFormats, LoadKeepsExtentsOfMatrixKeys)
{
    KXVariableValue m;
    m.assign_new_array(8);
    element(m, "1,1").assign_real(1);
    element(m, "1,2").assign_real(2);
    element(m, "2,1").assign_real(3);
    element(m, "2,2").assign_real(4);
    KXVariableValue back;
    ASSERT_TRUE(decodes(back, encoded(m)));
    ASSERT_EQ(back.format, VF_ARRAY);
    EXPECT_TRUE(back.array.isnumeric());
    EXPECT_EQ(back.array.dimensions, 2);
    EXPECT_EQ(back.array.getextent(0), 2);
    EXPECT_EQ(back.array.getextent(1), 2);
}

// ---- round trips ----

TEST_F(ArrayFormats, NestedRoundTrip)
{
    KXVariableValue root;
    buildnested(root);
    Bytes bytes = encoded(root);
    EXPECT_EQ(bytes.size(), 1 + root.array.measure(false));
    KXVariableValue back;
    // The target starts with text, so the decode also has to replace a value of another kind.
    back.assign_string(S("replaced"));
    ASSERT_TRUE(decodes(back, bytes));
    EXPECT_TRUE(same(root, back));
    // And once more: the bytes of the copy are the bytes of the original's contents.
    KXVariableValue again;
    ASSERT_TRUE(decodes(again, encoded(back)));
    EXPECT_TRUE(same(root, again));
}

TEST_F(ArrayFormats, LongTextRoundTrip)
{
    KXVariableValue v;
    std::string big(200000, 'k');
    // A NUL in the middle shows that the text is carried by its length and does not end at the
    // first zero byte.
    big[100000] = '\0';
    v.assign_string(KXString(big.data(), uint32_t(big.size())));
    KXVariableValue back;
    ASSERT_TRUE(decodes(back, encoded(v)));
    ASSERT_EQ(back.format, VF_STRING);
    ASSERT_EQ(back.svalue.length, big.size());
    EXPECT_EQ(memcmp(back.svalue.sptr, big.data(), big.size()), 0);
}

TEST_F(ArrayFormats, ManyElementsRoundTrip)
{
    KXVariableValue root;
    root.assign_new_array(8);
    for (int i = 0; i < 1000; i++)
        element(root, std::to_string(i).c_str()).assign_real(i * 0.5);
    KXVariableValue back;
    ASSERT_TRUE(decodes(back, encoded(root)));
    EXPECT_TRUE(same(root, back));
    // The count of 1000 sizes the table to the next power of two.
    EXPECT_EQ(back.array.tablesize, 1024u);
}

// ---- damaged input ----

TEST_F(ArrayFormats, EveryTruncationFails)
{
    KXVariableValue root;
    buildnested(root);
    Bytes bytes = encoded(root);
    // Cuts run from no bytes at all to all but the last, which lacks nothing but the root's end
    // marker. Even that must fail, since the marker is part of the format.
    for (size_t cut = 0; cut < bytes.size(); cut++) {
        KXVariableValue v;
        EXPECT_FALSE(decodes(v, Bytes(bytes.begin(), bytes.begin() + cut))) << "cut at " << cut;
        EXPECT_EQ(v.format, VF_UNDEFINED);

        // The stream reader gives the stream's status, never normal.
        Bytes body(bytes.begin() + 1, bytes.begin() + std::max<size_t>(cut, 1));
        KXObjectInputStream stream(reinterpret_cast<const char *>(body.data()), uint32_t(body.size()));
        KXVariableValue a;
        a.assign_new_array(8);
        EXPECT_EQ(a.array.load(stream, false), IO_EOF) << "cut at " << cut;
    }
}

// The number of elements at every depth of a value.
uint32_t elementcount(KXVariableValue &v)
{
    if (v.format != VF_ARRAY)
        return 0;
    uint32_t n = 0;
    uint32_t index = 0;
    // Each element counts as one and adds what is below it, so an array within an array counts
    // both itself and its elements.
    for (KXHashentry *e = v.array.getnextkey(index, nullptr); e != nullptr; e = v.array.getnextkey(index, e))
        n += 1 + elementcount(e->value);
    return n;
}

// Every byte replaced in turn: a decode that fails leaves the old value, and one that succeeds
// gives a whole value, which encodes and decodes again with all its elements (damaged keys may
// repeat, as loading adds elements without looking them up); the sanitizers watch the reads.
TEST_F(ArrayFormats, CorruptBytesFailCleanlyOrDecodeAWholeValue)
{
    KXVariableValue root;
    buildnested(root);
    Bytes bytes = encoded(root);
    // The values hit the format's own bytes (end marker, undefined, array, an unknown type) and
    // the edges of a signed and an unsigned byte. With 453 positions that makes 3171 decodes.
    const uint8_t replacements[] = {0x00, 0x01, 0x05, 0x09, 0x7F, 0x80, 0xFF};
    for (size_t at = 0; at < bytes.size(); at++)
        for (uint8_t r : replacements) {
            Bytes damaged = bytes;
            damaged[at] = r;
            KXVariableValue v;
            v.assign_string(S("keep"));
            bool ok = decodes(v, damaged);
            // A lead byte that names no kind of value never decodes.
            if (at == 0 && (r == 0x00 || r > 0x05)) {
                EXPECT_FALSE(ok) << "lead " << int(r);
            }
            if (!ok) {
                ASSERT_EQ(v.format, VF_STRING) << "at " << at << " byte " << int(r);
                EXPECT_EQ(std::string(v.svalue.sptr, v.svalue.length), "keep");
                // A refused input ends here; what follows needs a decoded value.
                continue;
            }
            KXVariableValue again;
            ASSERT_TRUE(decodes(again, encoded(v))) << "at " << at << " byte " << int(r);
            // Counts are compared instead of calling same(), because a lookup by key finds one of
            // several equal keys and could compare the wrong pair.
            EXPECT_EQ(elementcount(again), elementcount(v)) << "at " << at << " byte " << int(r);
            // Where the replacement equals the byte already there the input is undamaged, so the
            // result must be the original value.
            if (r == bytes[at]) {
                EXPECT_TRUE(same(v, root)) << "at " << at;
            }
        }
}

TEST_F(ArrayFormats, HugeLengthsAndCountsFailWithoutHugeAllocations)
{
    KXVariableValue v;
    // Lengths close to 2^32 have to be checked against the bytes left without a 32-bit sum that
    // wraps: 0xFFFFFFF0 plus a small offset would come out small and pass.
    EXPECT_FALSE(decodes(v, cat({{3}, u32(0xFFFFFFFF), text("abc")})));
    EXPECT_FALSE(decodes(v, cat({{5}, u32(1), {2}, u32(11), ctext("k"), u32(0xFFFFFFF0), text("v"), {0}})));
    EXPECT_FALSE(decodes(v, cat({{5}, u32(1), {9}, u32(0xFFFFFFFF), ctext("k"), {0}})));
    // A count far above the elements only sizes the table.
    ASSERT_TRUE(decodes(v, cat({{5}, u32(0xFFFFFFFF), {1}, u32(6), ctext("k"), {0}})));
    ASSERT_EQ(v.format, VF_ARRAY);
    EXPECT_EQ(v.array.nfilled, 1u);
    EXPECT_LE(v.array.tablesize, 1u << 16);
}

// The buckets of every table in a value.
uint64_t bucketcount(KXVariableValue &v)
{
    if (v.format != VF_ARRAY)
        return 0;
    uint64_t n = v.array.tablesize;
    uint32_t index = 0;
    for (KXHashentry *e = v.array.getnextkey(index, nullptr); e != nullptr; e = v.array.getnextkey(index, e))
        n += bucketcount(e->value);
    // Counts the tables at each depth, since a small claim per level can still add up.
    return n;
}

TEST_F(ArrayFormats, ClaimedCountsSizeNoMoreThanTheInputCouldHold)
{
    // Nested tables, each claiming 2^32 - 1 elements and holding one: the counts together must
    // not size more buckets than the input's bytes could hold elements (each table was once
    // sized up to 65536 buckets, so a few kilobytes held hundreds of megabytes).
    const int depth = 200;
    // Each level is 11 bytes: count 4, type 1, size 4 and the key "d" with its NUL. With the lead
    // byte, 200 levels, the 15 bytes of the innermost table and 200 end markers the input is 2416
    // bytes, and that is the limit for the buckets of all 201 tables together.
    Bytes bytes = {5};
    for (int i = 0; i < depth; i++) {
        Bytes level = cat({u32(0xFFFFFFFF), {5}, u32(0), ctext("d")});
        bytes.insert(bytes.end(), level.begin(), level.end());
    }
    Bytes inner = cat({u32(0xFFFFFFFF), {1}, u32(6), ctext("leaf"), {0}});
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    // The innermost stream brings its own end marker; these close the 200 tables around it, from
    // the inside out.
    bytes.insert(bytes.end(), depth, 0);
    KXVariableValue v;
    ASSERT_TRUE(decodes(v, bytes));
    EXPECT_EQ(elementcount(v), uint32_t(depth) + 1);
    EXPECT_LE(bucketcount(v), bytes.size());

    // An honest count still sizes its table.
    KXVariableValue root;
    root.assign_new_array(8);
    for (int i = 0; i < 100; i++)
        element(root, std::to_string(i).c_str()).assign_string(S("x"));
    KXVariableValue back;
    ASSERT_TRUE(decodes(back, encoded(root)));
    // The limit must not hurt real data: 100 elements still get the next power of two.
    EXPECT_EQ(back.array.tablesize, 128u);
}

TEST_F(ArrayFormats, MissingNulInKeyFails)
{
    KXVariableValue v;
    // The input ends right after "abc", so the search for the key's NUL must stop at the end of
    // the bytes.
    EXPECT_FALSE(decodes(v, cat({{5}, u32(1), {1}, u32(6), text("abc")})));
}

TEST_F(ArrayFormats, DeepNestingIsRefusedNotOverflowed)
{
    // Decoding goes one level deeper for each nested array, so without a limit on depth, input of
    // about 1.1 million bytes could use up the stack. The result must be a plain failure.
    const int depth = 100000;
    Bytes bytes = {5};
    for (int i = 0; i < depth; i++) {
        Bytes level = cat({u32(1), {5}, u32(0), ctext("d")});
        bytes.insert(bytes.end(), level.begin(), level.end());
    }
    KXVariableValue v;
    EXPECT_FALSE(decodes(v, bytes));

    // A reasonable depth reads back.
    KXVariableValue root;
    root.assign_new_array(8);
    // Points to the innermost array so far; each turn adds "d" to it and moves down into the new
    // array.
    KXVariableValue *at = &root;
    for (int i = 0; i < 50; i++) {
        at = &element(*at, "d");
        at->assign_new_array(8);
    }
    element(*at, "leaf").assign_string(S("x"));
    KXVariableValue back;
    ASSERT_TRUE(decodes(back, encoded(root)));
    EXPECT_TRUE(same(root, back));
}

TEST_F(ArrayFormats, WriteFailureStopsWithItsStatus)
{
    KXVariableValue root;
    buildnested(root);
    uint32_t full = root.array.measure(false);
    // Tries each size of output too small by one byte or more, so the write fails once at every
    // position, inside nested tables too. The error must come back up from any depth, and nothing
    // may be written past the limit.
    for (uint32_t limit = 0; limit < full; limit++) {
        KXObjectOutputStream stream(limit);
        EXPECT_EQ(root.array.save(stream, false), IO_ERROR) << "limit " << limit;
        EXPECT_LE(stream.getlength(), limit);
    }
    // Exactly the measured size is enough, which ties measure to save from the other side.
    KXObjectOutputStream stream(full);
    EXPECT_EQ(root.array.save(stream, false), IO_NORMAL);
    EXPECT_EQ(stream.getlength(), full);
}

// ---- the memory byte stream ----

TEST_F(ArrayFormats, ByteStreamBigEndianAndBounds)
{
    KXObjectOutputStream out;
    out.WriteU8(0xAB);
    out.WriteU16(0x1234);
    out.WriteU32(0x01020304);
    out.WriteFloat64(1.0);
    out.WriteCString(nullptr);
    out.WriteCString("hi");
    // A null string is written as a lone NUL, the single 0 before 'h'; the seven zeros ahead of it
    // end the double 1.0.
    Bytes expected = {0xAB, 0x12, 0x34, 1, 2, 3, 4, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 'h', 'i', 0};
    const uint8_t *p = reinterpret_cast<const uint8_t *>(out.getbytes());
    ASSERT_EQ(Bytes(p, p + out.getlength()), expected);

    KXObjectInputStream in(out.getbytes(), out.getlength());
    uint8_t b;
    uint16_t h;
    uint32_t w;
    double d;
    // Starts as a non-null value so that the null check below proves ReadCString set it.
    char *s = reinterpret_cast<char *>(1);
    EXPECT_EQ(in.ReadU8(b), IO_NORMAL);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(in.ReadU16(h), IO_NORMAL);
    EXPECT_EQ(h, 0x1234);
    EXPECT_EQ(in.ReadU32(w), IO_NORMAL);
    EXPECT_EQ(w, 0x01020304u);
    EXPECT_EQ(in.ReadFloat64(d), IO_NORMAL);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(in.ReadCString(s), IO_NORMAL);
    // An empty string reads back as null, so the stream does not tell null and empty text apart.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(in.ReadCString(s), IO_NORMAL);
    EXPECT_STREQ(s, "hi");
    // A string that was read belongs to the caller and is released with free, unlike the buffer
    // from encode, which takes delete[].
    free(s);
    EXPECT_EQ(in.ReadU8(b), IO_EOF);

    // Three bytes are there but a 32-bit read needs four: it must fail as a whole and not hand
    // over a partly read number.
    KXObjectInputStream three(out.getbytes(), 3);
    EXPECT_EQ(three.ReadU32(w), IO_EOF);
    EXPECT_EQ(w, 0x01020304u); // unchanged on failure
}

} // namespace
