// Text runs and paragraphs of a field: their records written by hand from the layouts (tag 12
// with the text and its NUL, tag 13 with the flags and the attributes they announce), the
// repairs made for older files, editing that keeps the runs, and attributes of ranges.

#include "support/recordbytes.h"

#include "block.h"
#include "execpoint.h"
#include "field.h"
#include "iofile.h"
#include "paragraph.h"
#include "properties.h"
#include "scrambler.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace kxtest;

bool littleendian()
{
    uint16_t probe = 1;
    return *reinterpret_cast<unsigned char *>(&probe) == 1;
}

// A field on a stack, so that runs register their fonts in the stack's table.
class ParagraphTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        savedswap = KXswapbytes;
        KXswapbytes = littleendian();
        field = new KXField;
        field->setparent(&stack);
    }
    void TearDown() override
    {
        delete field;
        KXswapbytes = savedswap;
        KXencryptstring = nullptr;
        KXtranslatechars = false;
    }

    KXParagraph *make(const std::string &t)
    {
        KXParagraph *p = new KXParagraph;
        p->setparent(field);
        char *b = new char[t.size() + 1];
        memcpy(b, t.data(), t.size());
        p->settext(b, uint16_t(t.size()));
        owned.push_back(p);
        return p;
    }

    std::string saved(KXParagraph *p)
    {
        IO_header *s = KXS_fakeopenwrite();
        EXPECT_EQ(p->save(s, 0), IO_NORMAL);
        return bytesof(s);
    }

    // Reads a record after its tag; the byte 4 after it must be left in the stream.
    KXParagraph *loaded(const std::string &record, const char *version, IO_stat expect = IO_NORMAL)
    {
        std::string bytes = record.substr(1) + '\4';
        IO_header *r = KXS_fakeopen(bytes.data(), uint32_t(bytes.size()));
        KXParagraph *p = new KXParagraph;
        p->setparent(field);
        owned.push_back(p);
        EXPECT_EQ(p->load(r, version), expect);
        if (expect == IO_NORMAL) {
            uint8_t next = 0;
            EXPECT_EQ(IO_read_uint1(&next, r), IO_NORMAL);
            EXPECT_EQ(next, 4);
        }
        KXS_close(r);
        return p;
    }

    static std::string textof(KXParagraph *p) { return std::string(p->gettext(), p->gettextsize()); }

    // The runs as "index+size:flags" in ring order.
    static std::string runs(KXParagraph *p)
    {
        std::string out;
        for (KXBlock *b : KXRing(p->getblocks())) {
            uint16_t i, s;
            b->getindex(i, s);
            char buf[64];
            snprintf(buf, sizeof buf, "%s%u+%u:%x", out.empty() ? "" : " ", i, s, b->getflags());
            out += buf;
        }
        return out;
    }

    static std::string fontof(KXBlock *b)
    {
        const char *n;
        uint16_t s, st;
        if (!b->getatts(n, s, st))
            return "none";
        return std::string(n) + "," + std::to_string(s) + "," + std::to_string(st);
    }

    ~ParagraphTest() override
    {
        for (KXParagraph *p : owned) {
            // A paragraph split or joined here may have been linked to others: free each once.
            KXDLlist *ring = p;
            p->remove(ring);
            delete p;
        }
    }

    KXStack stack;
    KXField *field = nullptr;
    bool savedswap = false;
    std::vector<KXParagraph *> owned;
};

std::string run(uint32_t flags, const std::string &fields, uint16_t index, uint16_t size)
{
    return std::string(1, '\15') + u32(flags) + fields + u16(index) + u16(size);
}

std::string rgb(uint16_t r, uint16_t g, uint16_t b)
{
    return u16(r) + u16(g) + u16(b);
}

TEST_F(ParagraphTest, RecordsOfPlainAndEmptyParagraphs)
{
    // An empty paragraph is the tag and a zero length; read back it has no text.
    KXParagraph *empty = make("");
    std::string e = saved(empty);
    EXPECT_EQ(e, std::string(1, '\14') + u16(0));
    KXParagraph *e2 = loaded(e, "2.7");
    EXPECT_EQ(e2->gettextsize(), 0);
    EXPECT_EQ(runs(e2), "0+0:0");

    // Plain native text without attributes has no run records; read back one plain run.
    KXParagraph *plain = make("Hello");
    std::string bytes = saved(plain);
    EXPECT_EQ(bytes, std::string(1, '\14') + u16(6) + std::string("Hello\0", 6));
    KXParagraph *p2 = loaded(bytes, "2.7");
    EXPECT_EQ(textof(p2), "Hello");
    EXPECT_EQ(runs(p2), "0+5:0");
    EXPECT_EQ(saved(p2), bytes);
}

TEST_F(ParagraphTest, RecordOfSeveralStyledRuns)
{
    KXParagraph *p = make("Hello big world");
    // Bold Hello (style 1), plain " ", red "big" with its name, then a shifted, linked "world"
    // on a named blue background.
    p->setatts(0, 5, P_TEXTFONT, KXString("Courier"), 0, 0, nullptr, nullptr, 0, false);
    p->setatts(0, 5, P_TEXTSIZE, KXString(), 18, 0, nullptr, nullptr, 0, false);
    p->setatts(0, 5, P_TEXTSTYLE, KXString(), 0, 1, nullptr, nullptr, 0, false);
    KXColor red{0, 0xFFFF, 0, 0};
    p->setatts(6, 9, P_FORECOLOR, KXString(), 0, 0, &red, "red", 0, false);
    KXColor blue{0, 0, 0, 0xFFFF};
    p->setatts(10, 15, P_BACKCOLOR, KXString(), 0, 0, &blue, "blue", 0, false);
    p->setatts(10, 15, P_TEXTSHIFT, KXString(), 0, 0, nullptr, nullptr, -3, false);
    p->setatts(10, 15, P_LINKTEXT, KXString("go"), 0, 0, nullptr, nullptr, 0, false);

    // The font table holds the run's font: the field's name and size taken first, then the
    // name, size and style set; the entry in use is the last one registered.
    uint16_t index = uint16_t(stack.getnfonts() - 1);
    const char *fname;
    uint16_t fsize, fstyle;
    stack.lookupfontcache(index, fname, fsize, fstyle);
    EXPECT_STREQ(fname, "Courier");
    EXPECT_EQ(fsize, 18);
    EXPECT_EQ(fstyle, 1);

    std::string expected =
        std::string(1, '\14') + u16(16) + std::string("Hello big world\0", 16) + run(0x8, u16(index), 0, 5) +
        run(0, "", 5, 1) + run(0x44000, rgb(0xFFFF, 0, 0) + s2("red"), 6, 3) + run(0, "", 9, 1) +
        run(0x330000, rgb(0, 0, 0xFFFF) + s2("blue") + u16(uint16_t(-3)) + s2("go"), 10, 5);
    std::string bytes = saved(p);
    EXPECT_EQ(bytes, expected);

    // Read back: the same runs and attributes, and the same bytes again.
    KXParagraph *q = loaded(bytes, "2.7");
    EXPECT_EQ(textof(q), "Hello big world");
    EXPECT_EQ(runs(q), "0+5:8 5+1:0 6+3:44000 9+1:0 10+5:330000");
    KXBlock *first = q->getblocks();
    EXPECT_EQ(fontof(first), "Courier,18,1");
    KXColor c;
    ASSERT_TRUE(first->next()->next()->getcolor(c));
    EXPECT_EQ(c.red, 0xFFFF);
    int16_t shift = 0;
    ASSERT_TRUE(q->getblocks()->prev()->getshift(shift));
    EXPECT_EQ(shift, -3);
    EXPECT_STREQ(q->getlinktext(12), "go");
    EXPECT_EQ(saved(q), bytes);
}

TEST_F(ParagraphTest, UnicodeRunsAreStoredBigEndian)
{
    // "é" and "A" as UTF-16 units in host order.
    uint16_t units[2] = {0x00E9, 0x0041};
    KXParagraph *p = make(std::string(reinterpret_cast<const char *>(units), 4));
    // The reserved attribute bit is an attribute: the run is written with its record.
    std::string stored = std::string(1, '\14') + u16(5) + std::string("\0\xE9\0A\0", 5);
    std::string record = stored + run(0x20000000, "", 0, 4);
    KXParagraph *q = loaded(record, "2.7");
    EXPECT_EQ(runs(q), "0+4:20000000");
    EXPECT_EQ(memcmp(q->gettext(), units, 4), 0);
    EXPECT_EQ(q->gettextlength(), 2);
    EXPECT_EQ(q->getblocks()->getcharatindex(0), 0xE9);
    EXPECT_EQ(saved(q), record);
    // Writing leaves the text in memory in host order.
    EXPECT_EQ(memcmp(q->gettext(), units, 4), 0);
    // As native text the two characters are two bytes.
    EXPECT_EQ(q->gettextsizeas(false), 2u);
    (void)p;
}

TEST_F(ParagraphTest, OlderFilesAreRepaired)
{
    // A "1.3" run names its font, size and style; they go into the stack's table.
    std::string old = std::string(1, '\14') + u16(4) + std::string("abc\0", 4) +
                      run(0x8, s2("Times") + u16(12) + u16(2), 0, 3);
    KXParagraph *p = loaded(old, "1.3");
    EXPECT_EQ(fontof(p->getblocks()), "Times,12,2");
    // Saved again, it stores the table index.
    uint16_t index = stack.loadfont("Times", 12, 2);
    EXPECT_EQ(saved(p),
              std::string(1, '\14') + u16(4) + std::string("abc\0", 4) + run(0x8, u16(index), 0, 3));

    // Before "2.0" a background colour carries a name whatever the flags say; the flag follows.
    std::string back = std::string(1, '\14') + u16(3) + std::string("ab\0", 3) +
                       run(0x20000, rgb(1, 2, 3) + s2("navy"), 0, 2);
    KXParagraph *q = loaded(back, "1.5");
    EXPECT_EQ(runs(q), "0+2:120000");
    // In a "2.0" file the same flags announce no name: the name bytes are not the run's.
    std::string nonname =
        std::string(1, '\14') + u16(3) + std::string("ab\0", 3) + run(0x20000, rgb(1, 2, 3), 0, 2);
    KXParagraph *r = loaded(nonname, "2.0");
    EXPECT_EQ(runs(r), "0+2:20000");

    // The visited bit is never stored.
    r->setvisited(0, 2, true);
    EXPECT_TRUE(r->getvisited(1));
    EXPECT_EQ(saved(r), nonname);
}

TEST_F(ParagraphTest, DamagedRunsAndShortRecords)
{
    // Runs that do not tile the text leave one plain run over the whole text.
    std::string gap =
        std::string(1, '\14') + u16(4) + std::string("abc\0", 4) + run(0x8, u16(0), 0, 2) + run(0, "", 3, 9);
    KXParagraph *p = loaded(gap, "2.7");
    EXPECT_EQ(textof(p), "abc");
    EXPECT_EQ(runs(p), "0+3:0");
    // A text cut short, and a run record cut short, are read errors.
    std::string shorttext = std::string(1, '\14') + u16(9) + "ab";
    IO_header *r = KXS_fakeopen(shorttext.data() + 1, uint32_t(shorttext.size() - 1));
    KXParagraph q;
    EXPECT_NE(q.load(r, "2.7"), IO_NORMAL);
    KXS_close(r);
    std::string shortrun =
        std::string(1, '\14') + u16(3) + std::string("ab\0", 3) + '\15' + u32(0x4000) + u16(1);
    r = KXS_fakeopen(shortrun.data() + 1, uint32_t(shortrun.size() - 1));
    KXParagraph q2;
    q2.setparent(field);
    EXPECT_NE(q2.load(r, "2.7"), IO_NORMAL);
    KXS_close(r);
}

TEST_F(ParagraphTest, ProtectedStackTextIsScrambled)
{
    char key[] = "abcdefgh";
    KXencryptstring = key;
    KXParagraph *p = make("secret");
    std::string bytes = saved(p);
    char *scrambled = KXX_passen("secret", 6, key);
    EXPECT_EQ(bytes, std::string(1, '\14') + u16(7) + std::string(scrambled, 6) + std::string(1, '\0'));
    delete[] scrambled;
    KXParagraph *q = loaded(bytes, "2.7");
    EXPECT_EQ(textof(q), "secret");
}

TEST_F(ParagraphTest, InsertingWithLineFeedsSplits)
{
    // "ab", caret 1, insert "xy" LF "zw": "axy" and a new paragraph "zwb" with the caret after
    // "zw"; the first paragraph keeps no selection.
    KXParagraph *p = make("ab");
    p->setfocusedindex(1);
    EXPECT_TRUE(p->finsert(KXString("xy\nzw"), false));
    EXPECT_EQ(textof(p), "axy");
    KXParagraph *n = p->next();
    ASSERT_NE(n, p);
    owned.push_back(n);
    EXPECT_EQ(textof(n), "zwb");
    EXPECT_EQ(n->getfocusedindex(), 2);
    uint16_t si, ei;
    p->getselectionindex(si, ei);
    EXPECT_EQ(si, 0xFFFF);
    EXPECT_EQ(ei, 0xFFFF);

    // Without splitting the caret follows the text.
    KXParagraph *q = make("ad");
    q->setfocusedindex(1);
    EXPECT_FALSE(q->finsert(KXString("bc"), false));
    EXPECT_EQ(textof(q), "abcd");
    EXPECT_EQ(q->getfocusedindex(), 3);
}

TEST_F(ParagraphTest, InsertionStopsAtTheParagraphLimit)
{
    KXParagraph *p = make(std::string(65500, 'a'));
    p->setfocusedindex(0);
    EXPECT_TRUE(p->finsert(KXString("0123456789"), false));
    // One byte of room: the last byte of the text goes in, the rest is not inserted.
    EXPECT_EQ(p->gettextsize(), 65501);
    EXPECT_EQ(p->gettext()[0], '9');
    EXPECT_EQ(p->gettext()[1], 'a');
}

TEST_F(ParagraphTest, SplitJoinAndDeleteKeepTheRuns)
{
    KXParagraph *p = make("aaabbbccc");
    p->setatts(3, 6, P_TEXTSTYLE, KXString(), 0, 1, nullptr, nullptr, 0, false);
    KXColor green{0, 0, 0xFFFF, 0};
    p->setatts(6, 9, P_FORECOLOR, KXString(), 0, 0, &green, nullptr, 0, false);
    EXPECT_EQ(runs(p), "0+3:0 3+3:8 6+3:4000");

    // Split on a run boundary: an empty run ends the first part, the second begins with a copy
    // of the run that followed.
    KXParagraph *copy = new KXParagraph(*p);
    owned.push_back(copy);
    copy->setfocusedindex(6);
    copy->split();
    KXParagraph *tail = copy->next();
    owned.push_back(tail);
    EXPECT_EQ(textof(copy), "aaabbb");
    EXPECT_EQ(runs(copy), "0+3:0 3+3:8 6+0:4000");
    EXPECT_EQ(textof(tail), "ccc");
    EXPECT_EQ(runs(tail), "0+3:4000");
    copy->clearzeros();
    EXPECT_EQ(runs(copy), "0+3:0 3+3:8");
    // Joined again: the text and the runs come back.
    EXPECT_TRUE(copy->join());
    owned.pop_back();
    EXPECT_EQ(textof(copy), "aaabbbccc");
    EXPECT_EQ(runs(copy), "0+3:0 3+3:8 6+3:4000");

    // Deleting over three runs removes the middle one and keeps the outer runs' attributes.
    p->deletestring(2, 7);
    EXPECT_EQ(textof(p), "aacc");
    EXPECT_EQ(runs(p), "0+2:0 2+2:4000");

    // A copy of a range takes its runs.
    KXParagraph *q = make("xxyyzz");
    q->setatts(2, 4, P_TEXTSTYLE, KXString(), 0, 2, nullptr, nullptr, 0, false);
    KXParagraph *part = q->copystring(1, 3);
    owned.push_back(part);
    EXPECT_EQ(textof(part), "xy");
    EXPECT_EQ(runs(part), "0+1:0 1+1:8");
    EXPECT_EQ(textof(q), "xxyyzz");
}

TEST_F(ParagraphTest, JoinRefusesToPassTheLimit)
{
    KXParagraph *p = make(std::string(40000, 'a'));
    KXParagraph *n = make(std::string(30000, 'b'));
    owned.pop_back();
    KXDLlist *ring = p;
    n->appendto(ring);
    EXPECT_FALSE(p->join());
    EXPECT_EQ(p->gettextsize(), 40000);
    EXPECT_EQ(n->gettextsize(), 30000);
    owned.push_back(n);
}

TEST_F(ParagraphTest, AttributesOfRangesAndMerging)
{
    KXParagraph *p = make("one two");
    KXColor c1{0, 1, 2, 3};
    // Two colours that differ only in their names merge into one run when written.
    p->setatts(0, 3, P_FORECOLOR, KXString(), 0, 0, &c1, "first", 0, false);
    p->setatts(3, 7, P_FORECOLOR, KXString(), 0, 0, &c1, "second", 0, false);
    EXPECT_EQ(runs(p), "0+3:44000 3+4:44000");
    p->defrag();
    EXPECT_EQ(runs(p), "0+7:44000");
    // A colour given with an empty name keeps no name, and then the runs do not merge.
    p->setatts(4, 7, P_FORECOLOR, KXString(), 0, 0, &c1, "", 0, false);
    p->defrag();
    EXPECT_EQ(runs(p), "0+4:44000 4+3:4000");

    // The attributes of a range: mixed colours (one run named, one not, same colour) are not
    // mixed; a size on part of the range is.
    p->setatts(0, 2, P_TEXTSIZE, KXString(), 20, 0, nullptr, nullptr, 0, false);
    const char *fname = "deffont";
    uint16_t fsize = 12, fstyle = 0, mixed = 0;
    KXColor color{}, back{};
    int16_t shift = 0;
    EXPECT_TRUE(p->getatts(0, 7, fname, fsize, fstyle, color, back, shift, mixed));
    EXPECT_EQ(mixed & 2, 2);
    EXPECT_EQ(mixed & 8, 0);
    EXPECT_EQ(fsize, 20);
    EXPECT_EQ(color.blue, 3);

    // textFont empty drops the own font only; a later size takes the field's values again.
    const char *ffname;
    uint16_t fh, fs, fst;
    KXFontStruct *ff;
    field->getfontatts(ffname, fh, fs, fst, ff);
    KXParagraph *q = make("abc");
    q->setatts(0, 3, P_TEXTFONT, KXString("Courier"), 0, 0, nullptr, nullptr, 0, false);
    EXPECT_EQ(fontof(q->getblocks()), "Courier," + std::to_string(fs) + "," + std::to_string(fst));
    q->setatts(0, 3, P_TEXTFONT, KXString(), 0, 0, nullptr, nullptr, 0, false);
    EXPECT_EQ(fontof(q->getblocks()), "none");
    q->setatts(0, 3, P_TEXTSIZE, KXString(), 9, 0, nullptr, nullptr, 0, false);
    EXPECT_EQ(fontof(q->getblocks()), std::string(ffname) + ",9," + std::to_string(fst));
}

// Runs made by splitting or copying share one attribute record: a change to one run must leave
// every other run, the copies and their records as they were.
TEST_F(ParagraphTest, RunsThatShareAttributesChangeAlone)
{
    KXParagraph *p = make("aaabbbccc");
    KXColor red{0, 0xFFFF, 0, 0};
    KXColor blue{0, 0, 0, 0xFFFF};
    p->setatts(0, 9, P_FORECOLOR, KXString(), 0, 0, &red, "red", 0, false);
    // Shifting the middle splits the red run in three; then the last third turns blue.
    p->setatts(3, 6, P_TEXTSHIFT, KXString(), 0, 0, nullptr, nullptr, 2, false);
    p->setatts(6, 9, P_FORECOLOR, KXString(), 0, 0, &blue, nullptr, 0, false);
    EXPECT_EQ(runs(p), "0+3:44000 3+3:54000 6+3:4000");
    std::string expected = std::string(1, '\14') + u16(10) + std::string("aaabbbccc\0", 10) +
                           run(0x44000, rgb(0xFFFF, 0, 0) + s2("red"), 0, 3) +
                           run(0x54000, rgb(0xFFFF, 0, 0) + s2("red") + u16(2), 3, 3) +
                           run(0x4000, rgb(0, 0, 0xFFFF), 6, 3);
    EXPECT_EQ(saved(p), expected);

    // A copy of the paragraph (as undo and the clipboard take them) changed in every way leaves
    // the original's bytes alone, and the original changed leaves the copy alone.
    KXParagraph *copy = new KXParagraph(*p);
    owned.push_back(copy);
    copy->setatts(0, 9, P_FORECOLOR, KXString(), 0, 0, &blue, "blue", 0, false);
    copy->setatts(0, 4, P_TEXTSHIFT, KXString(), 0, 0, nullptr, nullptr, 0, false);
    copy->setatts(2, 5, P_LINKTEXT, KXString("go"), 0, 0, nullptr, nullptr, 0, false);
    copy->setatts(0, 9, P_TEXTSTYLE, KXString(), 0, 1, nullptr, nullptr, 0, false);
    EXPECT_EQ(saved(p), expected);
    std::string copied = saved(copy);
    p->setatts(0, 9, P_FORECOLOR, KXString(), 0, 0, nullptr, nullptr, 0, false);
    EXPECT_EQ(runs(p), "0+3:0 3+3:10000 6+3:0");
    EXPECT_EQ(saved(copy), copied);
    KXColor c;
    ASSERT_TRUE(copy->getblocks()->getcolor(c));
    EXPECT_EQ(c.blue, 0xFFFF);
    EXPECT_EQ(c.red, 0);

    // Read back, the runs again each have their values; one changed leaves the others.
    KXParagraph *q = loaded(expected, "2.7");
    KXParagraph *r = new KXParagraph(*q);
    owned.push_back(r);
    r->setatts(0, 3, P_FORECOLOR, KXString(), 0, 0, &blue, nullptr, 0, false);
    EXPECT_EQ(saved(q), expected);
    ASSERT_TRUE(r->getblocks()->next()->getcolor(c));
    EXPECT_EQ(c.red, 0xFFFF);

    // A link set on part of a shared run stays on that part; splitting the linked run again
    // (the new part drops its link) leaves the link on the part before.
    KXParagraph *l = make("linked text");
    l->setatts(0, 11, P_FORECOLOR, KXString(), 0, 0, &red, nullptr, 0, false);
    l->setatts(0, 6, P_LINKTEXT, KXString("there"), 0, 0, nullptr, nullptr, 0, false);
    EXPECT_STREQ(l->getlinktext(2), "there");
    EXPECT_EQ(l->getlinktext(8), nullptr);
    l->setatts(3, 6, P_TEXTSHIFT, KXString(), 0, 0, nullptr, nullptr, 1, false);
    EXPECT_STREQ(l->getlinktext(1), "there");
    EXPECT_EQ(l->getlinktext(8), nullptr);
}

// A run outside any stack keeps its own font name in its record: a copy that shares the record
// keeps the name after the run it was copied from is gone.
TEST_F(ParagraphTest, CopiesKeepTheFontNameOfARunOutsideAStack)
{
    KXParagraph *p = new KXParagraph;
    char *b = new char[6];
    memcpy(b, "abcdef", 6);
    p->settext(b, 6);
    p->setatts(0, 6, P_TEXTFONT, KXString("Outside"), 0, 0, nullptr, nullptr, 0, false);
    p->setatts(0, 3, P_TEXTSIZE, KXString(), 0, 0, nullptr, nullptr, 0, false);
    KXParagraph *copy = new KXParagraph(*p);
    delete p;
    EXPECT_EQ(fontof(copy->getblocks()).substr(0, 8), "Outside,");
    EXPECT_EQ(fontof(copy->getblocks()->next()).substr(0, 8), "Outside,");
    copy->setatts(3, 6, P_TEXTFONT, KXString("Other"), 0, 0, nullptr, nullptr, 0, false);
    EXPECT_EQ(fontof(copy->getblocks()).substr(0, 8), "Outside,");
    EXPECT_EQ(fontof(copy->getblocks()->next()).substr(0, 6), "Other,");
    delete copy;
}

std::string htmlof(KXField *field, KXParagraph *p)
{
    KXExecPoint ep;
    field->getparagraphhtml(ep, p, p);
    const KXString &s = ep.getsvalue();
    return std::string(s.sptr, s.length);
}

std::string rtfof(KXField *field, KXParagraph *p)
{
    KXExecPoint ep;
    field->getparagraphrtf(ep, p, p);
    const KXString &s = ep.getsvalue();
    return std::string(s.sptr, s.length);
}

bool endswith(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The htmlText and rtfText writers take a paragraph's runs as it has them open, neighbours of
// equal attributes as one run, and leave the runs, their flags and their records as they were.
TEST_F(ParagraphTest, WritersLeaveTheRunsAsTheyWere)
{
    // Two red runs that differ only in their colours' names are written as one, closed or open.
    KXParagraph *p = make("one two");
    KXColor red{0, 0xFFFF, 0, 0};
    p->setatts(0, 3, P_FORECOLOR, KXString(), 0, 0, &red, "first", 0, false);
    p->setatts(3, 7, P_FORECOLOR, KXString(), 0, 0, &red, "second", 0, false);
    ASSERT_EQ(runs(p), "0+3:44000 3+4:44000");
    const std::string html = "<p><font color=\"#FF0000\">one two</font></p>";
    // Red is colour 12 of the preset table.
    const std::string rtf = "\n{\\cf12 one two}}";
    for (int open = 0; open < 2; open++) {
        if (open == 1)
            p->open();
        EXPECT_EQ(htmlof(field, p), html);
        EXPECT_TRUE(endswith(rtfof(field, p), rtf));
        EXPECT_EQ(runs(p), "0+3:44000 3+4:44000");
        EXPECT_EQ(p->getopened(), open);
    }
    p->close();

    // A run read from a file has no font name in its record until opened, and a copy of its
    // paragraph shares the record: both keep sharing it when written.
    KXParagraph *f = make("Hello");
    f->setatts(0, 5, P_TEXTFONT, KXString("Courier"), 0, 0, nullptr, nullptr, 0, false);
    f->setatts(0, 5, P_TEXTSIZE, KXString(), 18, 0, nullptr, nullptr, 0, false);
    KXParagraph *q = loaded(saved(f), "2.7");
    KXParagraph *r = new KXParagraph(*q);
    owned.push_back(r);
    const KXTextRunAttributes *shared = q->getblocks()->getattributes();
    ASSERT_EQ(r->getblocks()->getattributes(), shared);
    EXPECT_EQ(htmlof(field, q), "<p><font face=\"Courier\" size=\"18\">Hello</font></p>");
    // Courier follows the preset first font of the table; a size is written as twice it less 8.
    EXPECT_TRUE(endswith(rtfof(field, q), "\n{\\f1 \\fs28 Hello}}"));
    EXPECT_EQ(q->getblocks()->getattributes(), shared);
    EXPECT_EQ(r->getblocks()->getattributes(), shared);
    EXPECT_EQ(runs(q), "0+5:8");

    // A closed run given a Unicode font takes the UTF-16 bit only when opened: written, its bytes
    // are read as the open run has them, two to a character, and its flags stay as they were.
    uint16_t units[2] = {0x0041, 0x0042};
    KXParagraph *u = make(std::string(reinterpret_cast<const char *>(units), 4));
    u->setatts(0, 4, P_TEXTFONT, KXString("Wide,unicode"), 0, 0, nullptr, nullptr, 0, false);
    const uint32_t flags = u->getblocks()->getflags();
    ASSERT_EQ(flags & BF_HAS_UNICODE, 0u);
    EXPECT_NE(htmlof(field, u).find(">&#65;&#66;</font></p>"), std::string::npos);
    EXPECT_TRUE(endswith(rtfof(field, u), "\n{\\f1 AB}}"));
    EXPECT_EQ(u->getblocks()->getflags(), flags);
    EXPECT_EQ(u->getopened(), 0);
}

TEST_F(ParagraphTest, LanguageFontsHoldUTF16Text)
{
    // The language after the first comma of a font name, looked up by its start without regard to
    // case (a language that goes on past a name matches none), gives a character set; any
    // character set but 0 makes the run's text UTF-16.
    struct Case {
        const char *font;
        bool utf16;
    } cases[] = {
        {"Osaka,Japanese", true},
        {"Kx,Unicode", true},
        {"Kx,unicode", true},
        {"Kx,Russian", true},
        {"Kx,Jap", true},
        {"Kx,UTF8", true},
        {"Kx,Roman", true},
        {"Kx,English", false},
        {"Kx,ANSI", false},
        {"Kx,Klingon", false},
        {"Kx,", false},
        {"Kx", false},
        {"Kx,Greek,Unicode", false},
        {"Kx,English,Unicode", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(KXBlock::isunicodefont(c.font), c.utf16);
        uint16_t units[2] = {0x65E5, 0x672C};
        KXParagraph *p = make(std::string(reinterpret_cast<const char *>(units), 4));
        p->open();
        p->setatts(0, 4, P_TEXTFONT, KXString(c.font), 0, 0, nullptr, nullptr, 0, false);
        EXPECT_EQ(p->getblocks()->getflag(BF_HAS_UNICODE), c.utf16);
        EXPECT_EQ(p->getblocks()->getlength(), c.utf16 ? 2 : 4);
        p->close();
    }
}

TEST_F(ParagraphTest, ImageRuns)
{
    // A colour given to an image run keeps no name.
    KXParagraph *p = make("ab");
    p->setatts(1, 2, P_IMAGESOURCE, KXString("1003"), 0, 0, nullptr, nullptr, 0, false);
    KXColor c{0, 5, 5, 5};
    p->setatts(1, 2, P_FORECOLOR, KXString(), 0, 0, &c, "grey", 0, false);
    p->setatts(1, 2, P_LINKTEXT, KXString("there"), 0, 0, nullptr, nullptr, 0, false);
    KXBlock *image = p->getblocks()->next();
    EXPECT_STREQ(image->getimagesource(), "1003");
    EXPECT_FALSE(image->getflag(BF_HAS_COLOR_NAME));
    // Typing after the image at the end of the paragraph starts a run with its other
    // attributes, but no image and no link.
    p->setfocusedindex(2);
    p->finsert(KXString("z"), false);
    EXPECT_EQ(textof(p), "abz");
    KXBlock *typed = p->getblocks()->prev();
    uint16_t i, s;
    typed->getindex(i, s);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(typed->getimagesource(), nullptr);
    EXPECT_EQ(typed->getlinktext(), nullptr);
    EXPECT_TRUE(typed->getflag(BF_HAS_COLOR));
}

// Runs take their memory from slabs of many runs each. Made and freed in any order, across
// several slabs, every live run has memory of its own and keeps its values.
TEST(RunMemory, LiveRunsKeepTheirOwnValues)
{
    std::vector<KXBlock *> live;
    auto make = [&live](uint16_t index) {
        KXBlock *b = new KXBlock;
        b->setindexwithouttab(index, uint16_t(index ^ 0x5A5A));
        live.push_back(b);
    };
    for (uint16_t i = 0; i < 3000; i++)
        make(i);
    // Every other run freed, then more made than were freed; then all but every seventh.
    std::vector<KXBlock *> kept;
    for (size_t i = 0; i < live.size(); i++) {
        if (i % 2 == 0)
            delete live[i];
        else
            kept.push_back(live[i]);
    }
    live = kept;
    for (uint16_t i = 0; i < 4000; i++)
        make(uint16_t(10000 + i));
    kept.clear();
    for (size_t i = 0; i < live.size(); i++) {
        if (i % 7 != 0)
            delete live[i];
        else
            kept.push_back(live[i]);
    }
    live = kept;
    for (uint16_t i = 0; i < 500; i++)
        make(uint16_t(20000 + i));
    std::vector<const KXBlock *> addresses(live.begin(), live.end());
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end());
    for (KXBlock *b : live) {
        uint16_t i, s;
        b->getindex(i, s);
        EXPECT_EQ(s, uint16_t(i ^ 0x5A5A));
        EXPECT_EQ(b->next(), b);
        EXPECT_EQ(b->getflags(), 0u);
    }
    for (KXBlock *b : live)
        delete b;
}

// A paragraph's runs made together take their memory in one go where a slab has room, across
// slab ends and around runs made already; freed whole they give it back. Rings made and freed
// by turns, between runs made one by one, keep their order, values and shared records.
TEST(RunMemory, RingsMadeTogetherAndFreedWhole)
{
    KXBlock source;
    KXColor red{};
    red.red = 0xFFFF;
    source.setcolor(&red, nullptr);
    ASSERT_NE(source.getattributes(), nullptr);
    const uint32_t baserefs = source.getattributes()->refs;

    std::vector<KXBlock *> loose;
    std::vector<KXBlock *> rings;
    std::vector<uint32_t> counts;
    for (uint32_t round = 0; round < 12; round++) {
        // Between 1 and about three slabs of runs, every seventh one made already.
        const uint32_t count = 1 + round * 61;
        std::vector<KXRunPlan> plans(count);
        uint32_t made = 0;
        for (uint32_t k = 0; k < count; k++) {
            const uint16_t index = uint16_t(k * 3);
            if (k % 7 == 3) {
                plans[k] = {nullptr, new KXBlock(nullptr, nullptr, 0, index, 3), 0, 0, 0};
                made++;
            } else {
                plans[k] = {k % 2 == 0 ? &source : nullptr, nullptr, k % 5 == 0 ? uint32_t(BF_HAS_TAB) : 0u,
                            index, 3};
            }
        }
        rings.push_back(KXBlock::makering(nullptr, plans.data(), count, made));
        counts.push_back(count);
        for (int i = 0; i < 40; i++)
            loose.push_back(new KXBlock);
        if (round % 3 == 2) {
            // Free the ring before last and half the loose runs: the slabs are left with holes.
            KXBlock::freering(rings[rings.size() - 2]);
            rings.erase(rings.end() - 2);
            counts.erase(counts.end() - 2);
            for (size_t i = 0; i < loose.size(); i += 2)
                delete loose[i];
            std::vector<KXBlock *> kept;
            for (size_t i = 1; i < loose.size(); i += 2)
                kept.push_back(loose[i]);
            loose = kept;
        }
    }
    std::vector<const KXBlock *> addresses(loose.begin(), loose.end());
    uint32_t shared = 0;
    for (size_t r = 0; r < rings.size(); r++) {
        uint32_t k = 0;
        for (KXBlock *b : KXRing(rings[r])) {
            addresses.push_back(b);
            uint16_t i, s;
            b->getindex(i, s);
            EXPECT_EQ(i, uint16_t(k * 3));
            EXPECT_EQ(s, 3);
            const bool fromsource = k % 7 != 3 && k % 2 == 0;
            EXPECT_EQ(b->getflag(BF_HAS_COLOR), fromsource);
            EXPECT_EQ(b->getflag(BF_HAS_TAB), k % 7 != 3 && k % 5 == 0);
            EXPECT_EQ(b->getattributes(), fromsource ? source.getattributes() : nullptr);
            shared += fromsource ? 1 : 0;
            k++;
        }
        EXPECT_EQ(k, counts[r]);
    }
    EXPECT_EQ(source.getattributes()->refs, baserefs + shared);
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end());
    for (KXBlock *ring : rings)
        KXBlock::freering(ring);
    for (KXBlock *b : loose)
        delete b;
    EXPECT_EQ(source.getattributes()->refs, baserefs);
}

#include "kxsanitizer.h"

// A freed run's memory stays with the slab; under AddressSanitizer using it is still reported.
TEST(RunMemoryDeathTest, AFreedRunUsedIsReported)
{
#ifndef KX_ADDRESS_SANITIZER
    GTEST_SKIP() << "only the address sanitizer sees a freed run used";
#else
    KXBlock *kept = new KXBlock;
    KXBlock *b = new KXBlock;
    delete b;
    EXPECT_DEATH(
        {
            volatile uint16_t size = b->getlength();
            (void)size;
        },
        "use-after-poison");
    delete kept;
#endif
}

} // namespace
