// The common object record: byte layouts written by hand from the record's field table, the
// optional fields present and absent, short and long scripts, older formats, custom property sets
// (flat in the record, nested in the extended block, named in set records), behaviour references,
// keyed records, and damaged records that must fail without harm.

#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "bytestream.h"
#include "iofile.h"
#include "parentscript.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

using namespace kxtest;

// An object whose protected fields a test sets directly.
class RecordObject : public KXObject
{
  public:
    // Writes the fields straight into the object, so a test can hold values such as x = -3. A null
    // name makes a nameless object. The flags are left alone and stay at F_OBJECT_DEFAULT.
    void set(uint32_t id, const char *n, KXRectangle r)
    {
        obj_id = id;
        setname_cstring(n);
        rect = r;
    }
    // Copies size() + 1 bytes so the terminating NUL comes along, and sets F_SCRIPT with it. The
    // old script is freed before the copy is made, so the text must not live in the object's own
    // script buffer.
    void setscripttext(const std::string &text)
    {
        delete[] script;
        script = new char[text.size() + 1];
        memcpy(script, text.c_str(), text.size() + 1);
        flags |= F_SCRIPT;
    }
    // The opacity goes into blendlevel unchanged, so 100 here means fully opaque, not a blendLevel
    // property of 100. A null tip leaves the object without a tooltip. The tooltip is allocated
    // with new[] because the next call frees it with delete[].
    void setfields(uint8_t bw, int8_t so, uint8_t ik, uint16_t aid, uint8_t opacity, const char *tip)
    {
        borderwidth = bw;
        shadowoffset = so;
        ink = ik;
        altid = aid;
        blendlevel = opacity;
        delete[] tooltip;
        tooltip = nullptr;
        if (tip != nullptr) {
            tooltip = new char[strlen(tip) + 1];
            strcpy(tooltip, tip);
        }
    }
    // Index and height are saved only when F_FONT is set: the records of objects without the bit
    // go straight from the flags to the colour slots.
    void setfont(uint16_t index, uint16_t height)
    {
        flags |= F_FONT;
        fontindex = index;
        fontheight = height;
    }
    void setuse(KXParentScriptUse *use) { parent_script = use; }
    // The set of that name (appended when missing).
    KXVariable *set(const char *n)
    {
        // The link is the address of the pointer to fill: props for an empty list, otherwise the
        // next field of the last set. Appending therefore needs no special case, and sets keep the
        // order in which a test first names them, which is the order the saved bytes are compared
        // in.
        KXVariable **link = &props;
        while (*link != nullptr) {
            // Names are counted strings, so the length is compared first and only then that many
            // bytes. The empty name of the default set matches on length 0 alone.
            if ((*link)->name.length == strlen(n) && memcmp((*link)->name.sptr, n, strlen(n)) == 0)
                return *link;
            link = &(*link)->next;
        }
        *link = KXVariable::createwithname(KXString(n));
        return *link;
    }
    uint16_t getfontheight() const { return fontheight; }
    uint16_t getfontindex() const { return fontindex; }
    const char *colorname(uint16_t i) const { return colornames[i]; }
};

// The record (and, with sets, the set records after it).
std::string saved(KXObject &object, uint32_t partid, bool extended, bool sets = false)
{
    // Writes to a memory stream. A failed save is reported by EXPECT and does not end the test
    // here, so the caller still gets the bytes written so far and its own comparison shows where
    // they stop.
    IO_header *s = KXS_fakeopenwrite();
    EXPECT_EQ(object.save(s, partid, extended), IO_NORMAL);
    if (sets) {
        EXPECT_EQ(object.savepsets(s), IO_NORMAL);
    }
    return bytesof(s);
}

// Loads the record (and the set records); answers the status and the bytes left unread.
IO_stat loaded(KXObject &object, const std::string &bytes, const char *version, bool sets, uint32_t &left)
{
    // The set records are tried only after the record itself has loaded, since they start where it
    // ends. The stream is closed and left is filled in on failure as well, so callers may load
    // damaged bytes without cleaning up.
    IO_header *r = KXS_fakeopen(bytes.data(), uint32_t(bytes.size()));
    IO_stat stat = object.load(r, version);
    if (stat == IO_NORMAL && sets)
        stat = object.loadpsets(r);
    // The position has to be taken before the stream is closed. A value of 0 means the loader used
    // the data exactly; 1 after an added tag byte means it stopped in front of that tag.
    left = uint32_t(bytes.size() - uint64_t(KXS_tell(r)));
    KXS_close(r);
    return stat;
}

std::string valuetext(KXVariableValue &v)
{
    if (v.isundefined())
        return "<undefined>";
    KXExecPoint ep;
    v.fetch(ep);
    // Converts numbers to text as well, so a value stored as the real 2.5 can be compared with
    // "2.5".
    ep.tos();
    return text(ep.getsvalue());
}

std::string element(KXVariable *set, const char *key)
{
    if (set == nullptr || !set->value.isarray())
        return "<no array>";
    // With false as the last argument the lookup does not add the key, so a missing one comes back
    // as null and is told apart from an empty value. The tests pass true there when they build an
    // array.
    KXHashentry *e = set->value.getarray().lookuphash(KXString(key), false, false);
    return e == nullptr ? "<missing>" : valuetext(e->value);
}

class ObjectRecordTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The globals are reset before the scripting engine is opened, and the settings the record
        // code reads come last. Format 2700 with no key is the base state; tests for 2.4 or for
        // keyed records change it themselves. The parent script flag starts false so that a test
        // can see a load set it.
        KXresetglobals();
        openscripting();
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
        KXtranslatechars = false;
        KXObject::s_loaded_parent_script_reference = false;
    }
    void TearDown() override
    {
        // Format and key are put back here too because a failed ASSERT leaves a test early. The
        // key points to an array local to the test, which no longer exists at this point, so it
        // has to be dropped before the engine closes.
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
        closeengine(true);
        freeglobals();
    }
};

// The part before the optional-fields word of an object with id, name and default flags.
std::string head(uint32_t id, const char *name, uint32_t flags)
{
    // Its length also serves as an offset: the tests add the sizes of the following fields to
    // head(...).size() to find the optional-fields word.
    return u32(id) + s2(name) + u32(flags);
}

// The bytes of the rectangle {1, 2, 30, 40}: x, y, width and height as 16-bit words.
const std::string RECT = u16(1) + u16(2) + u16(30) + u16(40);

TEST_F(ObjectRecordTest, DefaultObjectWritesAnEmptyWordOrTheExtendedBit)
{
    RecordObject o;
    o.set(7, "ab", {1, 2, 30, 40});
    // slots, colour count, word, rect, trailing byte.
    std::string plain = head(7, "ab", F_OBJECT_DEFAULT) + u16(0) + u16(0) + u16(0) + RECT + '\0';
    EXPECT_EQ(saved(o, 0, false), plain);

    // The extended block of an object without a script: its length, the empty NUL-terminated
    // script, the final 0 byte.
    std::string extended = head(7, "ab", F_OBJECT_DEFAULT) + u16(0) + u16(0) + u16(0x0010) + RECT + u32(2) +
                           std::string(2, '\0') + '\0';
    // Bit 0x0010 of the optional-fields word announces the block. Its length does not count
    // itself: one NUL for the empty script and the final 0 byte make 2, and the record's own
    // trailing byte follows outside the block.
    EXPECT_EQ(saved(o, 0, true), extended);

    // A pickle (non-zero part id) stores id 0; a nameless object the null string.
    RecordObject nameless;
    nameless.set(9, nullptr, {1, 2, 30, 40});
    EXPECT_EQ(saved(nameless, 3, false),
              head(0, nullptr, F_OBJECT_DEFAULT) + u16(0) + u16(0) + u16(0) + RECT + '\0');

    // The older format asks for no extended block and has no trailing byte.
    KXstackfileversion = 2400;
    // Extended is asked for, yet the result is the plain record less its last byte.
    EXPECT_EQ(saved(o, 0, true), plain.substr(0, plain.size() - 1));
    KXstackfileversion = 2700;

    // Both layouts must load to the same object. The empty script in the extended one comes back
    // as no script at all, and saving without the block gives the plain bytes again.
    for (const std::string &bytes : {plain, extended}) {
        RecordObject back;
        uint32_t left;
        ASSERT_EQ(loaded(back, bytes, "2.7", false, left), IO_NORMAL);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(back.getid(), 7u);
        EXPECT_STREQ(back.getname(), "ab");
        EXPECT_EQ(back.getflags(), uint32_t(F_OBJECT_DEFAULT));
        EXPECT_EQ(back.getscript(), nullptr);
        EXPECT_EQ(back.getrect().x, 1);
        EXPECT_EQ(back.getrect().height, 40);
        // The empty default set that loading gives every object is not stored.
        back.set("");
        EXPECT_EQ(saved(back, 0, false), plain);
    }
}

TEST_F(ObjectRecordTest, LongScriptsMoveOutOfTheFlaggedField)
{
    // The stored length is 16 bits wide and counts the NUL. 65533 is stored as 65534 and 65534 as
    // 65535, the largest value that fits, so both scripts stay in the field behind the flags.
    for (size_t length : {size_t(65533), size_t(65534)}) {
        RecordObject o;
        o.set(1, nullptr, {0, 0, 10, 10});
        std::string script(length, 'x');
        o.setscripttext(script);
        std::string bytes = saved(o, 0, false);
        uint32_t flags = F_OBJECT_DEFAULT | F_SCRIPT;
        std::string expected = head(1, nullptr, flags) + u16(uint16_t(length + 1)) + script + '\0' + u16(0) +
                               u16(0) + u16(0) + u16(0) + u16(0) + u16(10) + u16(10) + '\0';
        EXPECT_EQ(bytes, expected) << length;
    }

    RecordObject o;
    o.set(1, nullptr, {0, 0, 10, 10});
    // One character more gives 65536 with the NUL, which 16 bits cannot hold. The flags are then
    // written without F_SCRIPT, bit 0x0100 is set in the optional-fields word, and the script
    // follows the rectangle with a 32-bit length.
    std::string script(65535, 'y');
    o.setscripttext(script);
    std::string bytes = saved(o, 0, false);
    std::string expected = head(1, nullptr, F_OBJECT_DEFAULT) + u16(0) + u16(0) + u16(0x0100) + u16(0) +
                           u16(0) + u16(10) + u16(10) + u32(65536) + script + '\0' + '\0';
    EXPECT_EQ(bytes, expected);
    // The object in memory keeps its script bit.
    EXPECT_TRUE(o.getflag(F_SCRIPT));

    RecordObject back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes, "2.7", false, left), IO_NORMAL);
    EXPECT_EQ(left, 0u);
    // F_SCRIPT is missing from the stored flags, so the loader has to set it again when it finds
    // the script further on.
    EXPECT_TRUE(back.getflag(F_SCRIPT));
    EXPECT_EQ(std::string(back.getscript()), script);

    // With the extended block asked for, even a short script goes into the block.
    RecordObject shortscript;
    shortscript.set(1, nullptr, {0, 0, 10, 10});
    shortscript.setscripttext("on x\nend x\n");
    std::string ext = saved(shortscript, 0, true);
    std::string block = std::string("on x\nend x\n") + '\0';
    // The word is 0x0100 | 0x0010, but the script is stored once, inside the block. The length is
    // 11 characters, the NUL and the final 0 byte, which makes 13.
    EXPECT_EQ(ext, head(1, nullptr, F_OBJECT_DEFAULT) + u16(0) + u16(0) + u16(0x0110) + u16(0) + u16(0) +
                       u16(10) + u16(10) + u32(uint32_t(block.size() + 1)) + block + '\0' + '\0');
    RecordObject back2;
    ASSERT_EQ(loaded(back2, ext, "2.7", false, left), IO_NORMAL);
    EXPECT_STREQ(back2.getscript(), "on x\nend x\n");
    EXPECT_TRUE(back2.getflag(F_SCRIPT));
}

// A stack file is written through a stream that gathers its writes in a buffer of 64 KB; the
// length of an extended block is patched in after the block. The bytes must be those of a memory
// stream wherever the record falls: a block inside the buffer, one whose length lies in bytes
// already written out, one longer than the buffer, and a length across the buffer's end.
TEST_F(ObjectRecordTest, ExtendedBlockThroughABufferedFileHasTheSameBytes)
{
    char path[] = "/tmp/kxrecordXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The lead shifts the record against the 65536-byte buffer. With 65530 only 6 bytes are left
    // when the record starts, with 65534 only 2; 70000 is past the first buffer before the record
    // begins, and the script of 200000 is longer than the buffer.
    struct Case {
        size_t lead;
        size_t scriptlength;
    } cases[] = {{0, 11}, {100, 11}, {65530, 11}, {65534, 40}, {100, 200000}, {70000, 65536}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lead << " " << c.scriptlength);
        RecordObject o;
        o.set(3, "ext", {1, 2, 30, 40});
        // One character less than asked for, since the line feed added to it brings the script to
        // exactly scriptlength.
        std::string script(c.scriptlength - 1, 's');
        o.setscripttext(script + "\n");
        std::string want = std::string(c.lead, 'L') + saved(o, 0, true);
        // Makes sure the expected bytes really hold the script, so that the comparison below
        // cannot pass on two records that both lack it.
        ASSERT_NE(want.find(script), std::string::npos);

        IO_header *f = KXS_open(path, "wb", false, false, 0);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(KXS_bufferwrites(f));
        ASSERT_EQ(KXS_write(want.data(), 1, uint32_t(c.lead), f), IO_NORMAL);
        ASSERT_EQ(o.save(f, 0, true), IO_NORMAL);
        // The position has to count the bytes still waiting in the buffer, since the file has not
        // been closed yet.
        EXPECT_EQ(KXS_tell(f), int64_t(want.size()));
        ASSERT_EQ(KXS_close(f), IO_NORMAL);
        FILE *in = fopen(path, "rb");
        ASSERT_NE(in, nullptr);
        // Room for one byte more than expected, so a file that is too long also differs from the
        // wanted bytes.
        std::string got(want.size() + 1, '\0');
        got.resize(fread(&got[0], 1, got.size(), in));
        fclose(in);
        EXPECT_TRUE(got == want);
    }
    unlink(path);
}

// Sets every field the helpers reach and compares the record byte by byte, so a change in the
// order, width or sign of a stored field shows up. Each colour part is stored as 16 bits, 0x10
// becoming 0x1010, and the x of -3 is stored as 0xFFFD.
TEST_F(ObjectRecordTest, OptionalFieldsInOrder)
{
    RecordObject o;
    o.set(5, "f", {-3, 4, 50, 60});
    o.setfont(2, 17);
    o.setfields(1, -2, 30, 9, 60, "tip");
    o.setextraflag(true, EF_CANT_SELECT | EF_NO_FOCUS_BORDER | EF_SAVED_UNUSED);
    o.setcolor(DI_BACK, KXString("#102030"));
    std::string bytes = saved(o, 0, false);
    uint16_t colourslots = 0x0002;
    std::string expected = head(5, "f", F_OBJECT_DEFAULT | F_FONT) + u16(2) + u16(17) + u16(colourslots) +
                           u16(1) + u16(0x1010) + u16(0x2020) + u16(0x3030) + s2("#102030") + u16(0x7EE0) +
                           u16(0xFFFD) + u16(4) + u16(50) + u16(60) + char(1) + char(-2) + s2("tip") +
                           u16(9) + char(30) + char(60) + '\0';
    EXPECT_EQ(bytes, expected);

    RecordObject back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes, "2.7", false, left), IO_NORMAL);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back.getfontindex(), 2);
    EXPECT_EQ(back.getfontheight(), 17);
    EXPECT_EQ(back.getborderwidth(), 1);
    EXPECT_EQ(back.getshadowoffset(), -2);
    EXPECT_EQ(back.getink(), 30);
    EXPECT_EQ(back.getaltid(), 9);
    EXPECT_EQ(back.getopacity(), 60);
    EXPECT_STREQ(back.gettooltip(), "tip");
    EXPECT_TRUE(back.getextraflag(EF_CANT_SELECT));
    EXPECT_TRUE(back.getextraflag(EF_NO_FOCUS_BORDER));
    // The unused extra flag is written but not restored.
    EXPECT_FALSE(back.getextraflag(EF_SAVED_UNUSED));
    ASSERT_EQ(back.getncolors(), 1);
    EXPECT_EQ(back.getcolors()[0].green, 0x2020);
    // The record has only the three colour parts and the colour's name, so the pixel value is 0
    // after a load.
    EXPECT_EQ(back.getcolors()[0].pixel, 0u);
    EXPECT_STREQ(back.colorname(0), "#102030");
    EXPECT_EQ(back.getdflags(), colourslots);
    std::string again = bytes;
    // The optional-fields word lies behind the head, the font (4), the slots (2), the colour count
    // (2), the colour (6) and its name (10: a 2-byte length, 7 characters and a NUL). The unused
    // flag is gone after loading, so bit 0x0080 drops out and 0x7EE0 becomes 0x7E60.
    again.replace(head(5, "f", 0).size() + 4 + 2 + 2 + 6 + 10, 2, u16(0x7E60));
    EXPECT_EQ(saved(back, 0, false), again);

    // Format 2.4: ink 30 is written as 3, and neither opacity nor the trailing byte follow.
    KXstackfileversion = 2400;
    std::string old = saved(o, 0, false);
    // Cuts off ink, opacity and the trailing byte, then puts the ink back as 3. The word loses bit
    // 0x0020, which stands for the opacity: 0x7EE0 becomes 0x7EC0. Loaded again, the object has
    // the default opacity of 100.
    std::string oldexpected = expected.substr(0, expected.size() - 3) + char(3);
    oldexpected.replace(head(5, "f", 0).size() + 4 + 2 + 2 + 6 + 10, 2, u16(0x7EC0));
    EXPECT_EQ(old, oldexpected);
    RecordObject back24;
    ASSERT_EQ(loaded(back24, old, "2.4", false, left), IO_NORMAL);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back24.getink(), 3);
    EXPECT_EQ(back24.getopacity(), 100);
}

TEST_F(ObjectRecordTest, OldFilesCarryTheFontByName)
{
    KXStack stack;
    RecordObject o;
    // The record names its font, while the object keeps an index. Loading enters the font in the
    // table of the stack that owns the object, so the parent has to be set before the load.
    o.setparent(&stack);
    std::string bytes = head(4, nullptr, F_OBJECT_DEFAULT | F_FONT) + s2("Geneva") + u16(15) + u16(12) +
                        u16(1) + u16(0) + u16(0) + u16(0) + RECT;
    uint32_t left;
    ASSERT_EQ(loaded(o, bytes, "1.3", false, left), IO_NORMAL);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(o.getfontheight(), 15);
    ASSERT_EQ(stack.getnfonts(), 1);
    EXPECT_EQ(o.getfontindex(), 0);
    const char *fname;
    uint16_t size, style;
    stack.lookupfontcache(0, fname, size, style);
    EXPECT_STREQ(fname, "Geneva");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, 1);
    o.setparent(nullptr);
}

TEST_F(ObjectRecordTest, CustomPropertySetsRoundTrip)
{
    RecordObject o;
    o.set(3, "p", {0, 0, 1, 1});
    // The set with the empty name holds plain values only and is stored flat in the record.
    // "Extra" gets an array inside an array, which the flat key list cannot carry.
    KXVariable *flat = o.set("");
    flat->value.assign_new_array(8);
    flat->value.getarray().lookuphash(KXString("a"), false, true)->value.assign_string(KXString("one"));
    flat->value.getarray().lookuphash(KXString("n"), false, true)->value.assign_real(2.5);
    KXVariable *named = o.set("Extra");
    named->value.assign_new_array(8);
    KXVariableValue &inner = named->value.getarray().lookuphash(KXString("list"), false, true)->value;
    inner.assign_new_array(8);
    inner.getarray().lookuphash(KXString("1"), false, true)->value.assign_string(KXString("deep"));
    named->value.getarray().lookuphash(KXString("plain"), false, true)->value.assign_string(KXString("p"));
    o.set("Empty"); // a set without an array

    // Nested arrays force the extended block even in format 2.4.
    KXstackfileversion = 2400;
    std::string bytes = saved(o, 0, false, true);
    // Behind the head come the slots and the colour count, 2 bytes each. In 0x8010 the bit 0x8000
    // stands for the flat key list of the default set and 0x0010 for the extended block, although
    // saving did not ask for the block.
    size_t wordat = head(3, "p", 0).size() + 4;
    EXPECT_EQ(bytes.substr(wordat, 2), u16(0x8010));

    // The set records end at the next record's tag.
    RecordObject back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes + char(4), "2.4", true, left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    // The sets must come back in their old order, the default set first. The one without an array
    // stays in the list as a named set without an array, and saving the loaded object gives the
    // same bytes.
    KXVariable *sets = back.getpropsets();
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(text(sets->name), "");
    EXPECT_EQ(element(sets, "a"), "one");
    EXPECT_EQ(element(sets, "n"), "2.5");
    ASSERT_NE(sets->next, nullptr);
    EXPECT_EQ(text(sets->next->name), "Extra");
    EXPECT_EQ(element(sets->next, "plain"), "p");
    KXHashentry *list = sets->next->value.getarray().lookuphash(KXString("list"), false, false);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->value.isarray());
    EXPECT_EQ(valuetext(list->value.getarray().lookuphash(KXString("1"), false, false)->value), "deep");
    ASSERT_NE(sets->next->next, nullptr);
    EXPECT_EQ(text(sets->next->next->name), "Empty");
    EXPECT_FALSE(sets->next->next->value.isarray());
    EXPECT_EQ(sets->next->next->next, nullptr);
    EXPECT_EQ(saved(back, 0, false, true), bytes);
}

TEST_F(ObjectRecordTest, SetRecordsEndAtTheFirstOtherByte)
{
    RecordObject o;
    std::string bytes =
        std::string(1, char(24)) + s2("S") + u32(0) + char(24) + s2("T") + u32(0) + char(4) + "rest";
    // Each set record is the tag 24, the set's name and an empty key list. The loader has to read
    // one byte to see that no more follow, and must leave that byte, here 4, for the next reader.
    IO_header *r = KXS_fakeopen(bytes.data(), uint32_t(bytes.size()));
    ASSERT_EQ(o.loadpsets(r), IO_NORMAL);
    uint8_t next = 0;
    ASSERT_EQ(IO_read_uint1(&next, r), IO_NORMAL);
    EXPECT_EQ(next, 4);
    KXS_close(r);
    KXVariable *sets = o.getpropsets();
    ASSERT_NE(sets, nullptr);
    // The default set stands at the head of the list although no record names it; the sets from
    // the records follow it in the order they were read.
    EXPECT_EQ(text(sets->name), "");
    ASSERT_NE(sets->next, nullptr);
    EXPECT_EQ(text(sets->next->name), "S");
    ASSERT_NE(sets->next->next, nullptr);
    EXPECT_EQ(text(sets->next->next->name), "T");
}

TEST_F(ObjectRecordTest, ObjectsWithoutSetRecordsAreGivenNoSet)
{
    // Most objects of a stack have no custom properties: loading one makes no set for it, and it
    // answers and saves as an object with an empty default set would.
    RecordObject o;
    o.set(9, "plain", KXRectangle{1, 2, 30, 40});
    std::string bytes = saved(o, 0, false, true);
    RecordObject back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes + char(4), "2.7", true, left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(back.getpropsets(), nullptr);
    EXPECT_EQ(saved(back, 0, false, true), bytes);
    // The execution point carries the property's name in and its value out, which is how P_CUSTOM
    // learns which property is meant. A failed read gives "<error>", so it cannot pass for an
    // empty answer.
    auto get = [&](Properties which, const char *name) {
        KXExecPoint ep(&back);
        ep.setsvalue(KXString(name));
        if (back.getprop(0, which, ep, KXString(""), false) != ES_NORMAL)
            return std::string("<error>");
        ep.tos();
        return text(ep.getsvalue());
    };
    EXPECT_EQ(get(P_CUSTOMPROPERTYSET, ""), "");
    EXPECT_EQ(get(P_CUSTOMPROPERTYSETS, ""), "");
    EXPECT_EQ(get(P_CUSTOMKEYS, ""), "");
    EXPECT_EQ(get(P_CUSTOM, "uSize"), "");
    KXExecPoint ep(&back);
    ep.setsvalue(KXString("12"));
    // The first write has to make the default set that loading left out. After it both the value
    // and the list of keys must show the property.
    ASSERT_EQ(back.setprop(0, P_CUSTOM, ep, KXString("uSize"), KXString(""), false), ES_NORMAL);
    EXPECT_EQ(get(P_CUSTOM, "uSize"), "12");
    EXPECT_EQ(get(P_CUSTOMKEYS, ""), "uSize");
}

TEST_F(ObjectRecordTest, LegacyKeyListLayout)
{
    KXVariableValue v;
    v.assign_new_array(8);
    std::string big(70000, 'b');
    v.getarray().lookuphash(KXString("k"), false, true)->value.assign_string(KXString(big.c_str()));
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(v.getarray().savekeys(s), IO_NORMAL);
    std::string bytes = bytesof(s);
    // The first word is the count, 1, with bit 30 set because a value of 70000 bytes needs 32-bit
    // lengths. The entry follows as a type byte, the key with its NUL, the length and the bytes.
    EXPECT_EQ(bytes, u32(0x40000001) + char(2) + "k" + '\0' + u32(70000) + big);

    // An empty value has no bytes after its length; 16-bit lengths without bit 30.
    KXVariableValue w;
    w.assign_new_array(8);
    w.getarray().lookuphash(KXString("e"), false, true)->value.assign_empty();
    s = KXS_fakeopenwrite();
    ASSERT_EQ(w.getarray().savekeys(s), IO_NORMAL);
    EXPECT_EQ(bytesof(s), u32(1) + char(2) + "e" + '\0' + u16(0));

    // Scrambled with the stack's key: bit 31, and the bytes read back through the key.
    char key[] = "abcdefgh";
    KXencryptstring = key;
    s = KXS_fakeopenwrite();
    ASSERT_EQ(v.getarray().savekeys(s), IO_NORMAL);
    std::string keyed = bytesof(s);
    // 0xC0000001 is bit 31 for the key, bit 30 for the 32-bit lengths and the count of 1. The
    // count itself is readable without the key; the scrambling starts with the type byte behind
    // it.
    EXPECT_EQ(keyed.substr(0, 4), u32(0xC0000001));
    EXPECT_NE(keyed.substr(4, 3), std::string("\x02k\0", 3));
    KXVariableValue back;
    back.assign_new_array(8);
    IO_header *r = KXS_fakeopen(keyed.data(), uint32_t(keyed.size()));
    ASSERT_EQ(back.getarray().loadkeys(r, false), IO_NORMAL);
    KXS_close(r);
    KXHashentry *e = back.getarray().lookuphash(KXString("k"), false, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value.getsvalue().length, 70000u);
    EXPECT_EQ(memcmp(e->value.getsvalue().sptr, big.data(), 70000), 0);
    KXencryptstring = nullptr;
}

TEST_F(ObjectRecordTest, BehaviourReferenceRoundTrip)
{
    RecordObject o;
    o.set(2, "b", {0, 0, 5, 5});
    o.setuse(KXParentScript::Acquire(&o, 1005, "Lib", "Main"));
    std::string bytes = saved(o, 0, false);
    // The block: empty script, then the object part (tag 2, size 1+1+4+4+5).
    std::string part = std::string(1, '\1') + char(0x80) + u32(1005) + "Lib" + '\0' + "Main" + '\0';
    std::string block = std::string(1, '\0') + u32((uint32_t(part.size()) << 8) | 2) + part;
    std::string expected = head(2, "b", F_OBJECT_DEFAULT) + u16(0) + u16(0) + u16(0x0010) + u16(0) + u16(0) +
                           u16(5) + u16(5) + u32(uint32_t(block.size() + 1)) + block + '\0' + '\0';
    EXPECT_EQ(bytes, expected);

    RecordObject back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes, "2.7", false, left), IO_NORMAL);
    // SetUp cleared this flag, so it is the load that has set it. Loading keeps the reference as
    // id, stack and mainstack names; no stack called "Lib" has to exist.
    EXPECT_TRUE(KXObject::s_loaded_parent_script_reference);
    ASSERT_NE(back.getparentscriptuse(), nullptr);
    KXParentScript *b = back.getparentscriptuse()->GetParent();
    EXPECT_EQ(b->GetObjectId(), 1005u);
    EXPECT_STREQ(b->GetObjectStack(), "Lib");
    EXPECT_STREQ(b->GetObjectMainstack(), "Main");
    EXPECT_EQ(saved(back, 0, false), bytes);
}

TEST_F(ObjectRecordTest, KeyedRecordsRoundTrip)
{
    RecordObject o;
    o.set(8, "secret name", {0, 0, 5, 5});
    o.setscripttext("on mouseUp\nbeep\nend mouseUp\n");
    o.setfields(2, 4, 3, 0, 100, "hidden tip");
    // Saved before the key is set, so it can serve as the measure: scrambling must change the
    // bytes but not their number, or the lengths stored in the record would no longer fit.
    std::string plain = saved(o, 0, true);
    char key[] = "qwertyui";
    KXencryptstring = key;
    std::string keyed = saved(o, 0, true);
    EXPECT_EQ(keyed.size(), plain.size());
    EXPECT_NE(keyed, plain);
    EXPECT_EQ(keyed.find("secret"), std::string::npos);
    EXPECT_EQ(keyed.find("mouseUp"), std::string::npos);

    RecordObject back;
    uint32_t left;
    ASSERT_EQ(loaded(back, keyed, "2.7", false, left), IO_NORMAL);
    EXPECT_EQ(left, 0u);
    EXPECT_STREQ(back.getname(), "secret name");
    EXPECT_STREQ(back.getscript(), "on mouseUp\nbeep\nend mouseUp\n");
    EXPECT_STREQ(back.gettooltip(), "hidden tip");
    // The key is still set here, and the same key over the same object has to give the same bytes.
    EXPECT_EQ(saved(back, 0, true), keyed);
}

TEST_F(ObjectRecordTest, DamagedRecordsFail)
{
    RecordObject o;
    o.set(3, "p", {0, 0, 1, 1});
    o.setscripttext("on a\nend a\n");
    o.setcolor(DI_FORE, KXString("#010203"));
    KXVariable *named = o.set("S");
    named->value.assign_new_array(8);
    KXVariableValue &inner = named->value.getarray().lookuphash(KXString("x"), false, true)->value;
    inner.assign_new_array(8);
    inner.getarray().lookuphash(KXString("y"), false, true)->value.assign_string(KXString("z"));
    std::string whole = saved(o, 0, true, true);

    // Every truncation fails.
    for (size_t cut = 0; cut < whole.size(); cut++) {
        RecordObject back;
        uint32_t left;
        EXPECT_NE(loaded(back, whole.substr(0, cut), "2.7", true, left), IO_NORMAL) << cut;
    }

    // The extended block's last byte must be 0.
    RecordObject plain;
    plain.set(1, nullptr, {0, 0, 1, 1});
    std::string ext = saved(plain, 0, true);
    std::string bad = ext;
    // The last byte is the record's own trailing byte, so the one that ends the block is the
    // second from the end.
    bad[bad.size() - 2] = 1;
    RecordObject back;
    uint32_t left;
    EXPECT_EQ(loaded(back, bad, "2.7", false, left), IO_ERROR);

    // Lengths and counts that claim more than the data holds.
    std::string base = head(1, nullptr, F_OBJECT_DEFAULT);
    // Each case is a valid head with one wrong number behind it. Slots 0x0003 name two colours
    // while the count says 1; a length of 0xFFFFFFFF is followed by a single byte. The loader has
    // to check such numbers against each other or against the data left, before it allocates or
    // indexes by them.
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"colour count disagrees with the slots",
         base + u16(0x0003) + u16(1) + u16(0) + u16(0) + u16(0) + s2(nullptr)},
        {"pattern count disagrees with the slots", base + u16(0x0100) + u16(0) + u16(0x0000) + RECT},
        {"extended block of length 0", base + u16(0) + u16(0) + u16(0x0010) + RECT + u32(0)},
        {"extended block of 4 GB", base + u16(0) + u16(0) + u16(0x0010) + RECT + u32(0xFFFFFFFF) + '\0'},
        {"long script of 4 GB", base + u16(0) + u16(0) + u16(0x0100) + RECT + u32(0xFFFFFFFF) + "x"},
        {"key list of a billion entries",
         base + u16(0) + u16(0) + u16(0x8000) + RECT + u32(0x3FFFFFFF) + char(2)},
        {"set number far beyond the sets", base + u16(0) + u16(0) + u16(0x0010) + RECT + u32(14) + '\0' +
                                               u32((8u << 8) | 1) + u32(0x7FFFFFFF) + u32(0) + '\0' + '\0'},
        {"behaviour without a stack name", base + u16(0) + u16(0) + u16(0x0010) + RECT + u32(15) + '\0' +
                                               u32((8u << 8) | 2) + char(1) + char(128) + u32(5) + '\0' +
                                               '\0' + '\0' + '\0'},
    };
    for (const Case &c : cases) {
        RecordObject victim;
        EXPECT_NE(loaded(victim, c.bytes, "2.7", false, left), IO_NORMAL) << c.what;
    }
}

} // namespace
