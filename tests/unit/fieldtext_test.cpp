// A field's text: cutting text into paragraphs, reading it back and replacing ranges by offsets;
// the text per card: the card-data records with their paragraphs, the field record (tag 10 with
// margins, first indent, tab stops, card data and scrollbars) written by hand from its layout,
// and the styled runs of imported HyperCard texts; the font a field inherits from its owners.
#include "support/errorlists.h"
#include "support/objecttree.h"
#include "support/paragraphring.h"
#include "support/recordbytes.h"

#include "block.h"
#include "card.h"
#include "carddata.h"
#include "controlrecord.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "field.h"
#include "fieldatts.h"
#include "fieldconvert.h"
#include "fieldtext.h"
#include "hcparts.h"
#include "iofile.h"
#include "paragraph.h"
#include "properties.h"
#include "scrollbar.h"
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

std::vector<std::string> paragraphs(KXParagraph *ring)
{
    std::vector<std::string> out;
    for (KXParagraph *p : KXRing(ring))
        out.emplace_back(p->gettext(), p->gettextsize());
    return out;
}

std::string text(KXParagraph *ring)
{
    return kxtest::ringtext(ring);
}

using FieldText = kxtest::ParagraphRingTest;

TEST_F(FieldText, TextIsCutIntoParagraphs)
{
    struct Case {
        const char *text;
        bool formatted;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"", false, {""}},
        {"a\nb\n", false, {"a", "b", ""}},
        {"\n\n", false, {"", "", ""}},
        {"one two", false, {"one two"}},
        {"w1\nw2\n\nw3", true, {"w1 w2", "w3"}},
        {"a\n", true, {"a "}},
        {"a\n\n", true, {"a", ""}},
        {"a\n\n\nb", true, {"a", " b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        KXParagraph *r = KXF_texttoparagraphs(&field, KXString(c.text), c.formatted);
        EXPECT_EQ(paragraphs(r), c.paragraphs);
        if (!c.formatted) {
            EXPECT_EQ(text(r), c.text);
            EXPECT_EQ(KXF_pgsize(r), strlen(c.text) + 1);
        }
        for (KXParagraph *p : KXRing(r))
            EXPECT_EQ(p->getparent(), &field);
        KXF_freeparagraphs(r);
    }
}

TEST_F(FieldText, LongLinesGoOnInTheNextParagraph)
{
    std::string line(70000, 'x');
    make(line + "\nend");
    std::vector<std::string> p = paragraphs(ring);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].size(), KXF_MAX_PARAGRAPH);
    EXPECT_EQ(p[1].size(), 70000u - KXF_MAX_PARAGRAPH);
    EXPECT_EQ(p[2], "end");
}

TEST_F(FieldText, RangesAreReplaced)
{
    struct Case {
        const char *before;
        int32_t start, end;
        const char *insert;
        const char *after;
    } cases[] = {
        {"abc", 1, 2, "X", "aXc"},
        {"abc", 0, 0, "X\nY", "X\nYabc"},
        {"ab\ncd", 1, 4, "", "ad"},         // across a line end: the paragraphs join
        {"ab\ncd", 2, 3, "", "abcd"},       // the line end alone
        {"ab\ncd\nef", 1, 7, "-", "a-f"},   // a whole paragraph between
        {"ab\ncd\nef", 0, 6, "", "ef"},     // ends exactly after a line end
        {"ab\ncd", 3, 100, "", "ab\n"},     // an end beyond the text
        {"ab\ncd", 50, 60, "Z", "ab\ncdZ"}, // a start beyond the text is the end
        {"ab", 1, 1, "1\n2\n3", "a1\n2\n3b"},
        {"", 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.start) + "-" + std::to_string(c.end));
        KXParagraph *r = KXF_texttoparagraphs(&field, KXString(c.before), false);
        KXF_replacetext(r, c.start, c.end, KXString(c.insert));
        EXPECT_EQ(text(r), c.after);
        KXF_freeparagraphs(r);
    }
}

TEST_F(FieldText, OffsetsFindTheirParagraph)
{
    make("ab\ncde\nf");
    int32_t s = 4, e = 9;
    KXParagraph *p = KXF_indextoparagraph(ring, s, e);
    EXPECT_EQ(std::string(p->gettext(), p->gettextsize()), "cde");
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 6);
    s = 3;
    e = 3;
    p = KXF_indextoparagraph(ring, s, e);
    EXPECT_EQ(s, 0);
    s = 40;
    e = 50;
    p = KXF_indextoparagraph(ring, s, e);
    EXPECT_EQ(std::string(p->gettext(), p->gettextsize()), "f");
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 1);
}

// Where a line starts in a ring's text, found in the text itself: the paragraph (by its index)
// whose bytes or line end hold the start of line (from 0), with its offset and the line feed
// bytes before it; false when the text has fewer lines.
bool linestart(KXParagraph *ring, int64_t line, size_t &index, int32_t &offset, int64_t &before)
{
    std::string t = text(ring);
    size_t pos = 0;
    for (int64_t i = 0; i < line; i++) {
        size_t lf = t.find('\n', pos);
        if (lf == std::string::npos)
            return false;
        pos = lf + 1;
    }
    size_t at = 0;
    index = 0;
    for (KXParagraph *p : KXRing(ring)) {
        if (pos <= at + p->gettextsize()) {
            offset = int32_t(at);
            before = std::count(t.begin(), t.begin() + long(at), '\n');
            return true;
        }
        at += p->gettextsize() + 1u;
        index++;
    }
    return false;
}

size_t indexof(KXParagraph *ring, KXParagraph *p)
{
    size_t i = 0;
    for (KXParagraph *q : KXRing(ring)) {
        if (q == p)
            return i;
        i++;
    }
    return size_t(-1);
}

// Every offset (and some past the end) and every line (and one past the last) looked up through
// the place, in an order that jumps back and forth, against the lookups from the first paragraph
// and against the text.
void expectplacesagree(KXParagraph *ring, KXTextPlace &place)
{
    std::string t = text(ring);
    int32_t length = int32_t(t.size());
    EXPECT_EQ(KXF_textlength(ring, place), length);
    int64_t lines = std::count(t.begin(), t.end(), '\n') + 1;
    std::vector<int32_t> offsets;
    for (int32_t i = -1; i <= length + 3; i++)
        offsets.push_back(i);
    // A fixed shuffle: forward steps, jumps back a little and back to the start.
    for (size_t i = 0; i < offsets.size(); i++)
        std::swap(offsets[i], offsets[(i * 7 + 3) % offsets.size()]);
    for (int32_t o : offsets) {
        SCOPED_TRACE("offset " + std::to_string(o));
        int32_t s1 = o, e1 = o + 2, s2 = o, e2 = o + 2;
        KXParagraph *want = KXF_indextoparagraph(ring, s1, e1);
        KXParagraph *got = KXF_indextoparagraph(ring, s2, e2, place);
        EXPECT_EQ(got, want);
        EXPECT_EQ(s2, s1);
        EXPECT_EQ(e2, e1);
        int64_t line = (o * 5 + 1) % (lines + 1);
        SCOPED_TRACE("line " + std::to_string(line));
        size_t index = 0;
        int32_t offset = -1, woffset = -1;
        int64_t before = -1, wbefore = -1;
        bool exists = linestart(ring, line, index, woffset, wbefore);
        KXParagraph *p = KXF_linetoparagraph(ring, line, offset, before, place);
        ASSERT_EQ(p != nullptr, exists);
        if (exists) {
            EXPECT_EQ(indexof(ring, p), index);
            EXPECT_EQ(offset, woffset);
            EXPECT_EQ(before, wbefore);
        }
    }
    EXPECT_EQ(KXF_textlength(ring, place), length);
}

// A remembered place gives what a lookup from the first paragraph gives, also after the text
// changed through the place, without it, or with the paragraphs reordered, and after
// attributes were set; UTF-16 paragraphs hold line feed bytes that start lines.
TEST_F(FieldText, PlacesAgreeWithTheText)
{
    make("ab\n\ncde\nfg");
    // U+010A 'x' / U+0A0A: line feed bytes inside the UTF-16 text.
    const uint16_t units[] = {0x010A, 'x', '\n', 0x0A0A};
    KXParagraph *wide = KXF_texttoparagraphs(
        &field, KXString(reinterpret_cast<const char *>(units), sizeof units), false, true);
    while (wide != nullptr) {
        KXParagraph *p = wide;
        p->remove(wide);
        p->appendto(ring);
    }
    KXParagraph *tail = KXF_texttoparagraphs(&field, S("h\n\nij"), false);
    while (tail != nullptr) {
        KXParagraph *p = tail;
        p->remove(tail);
        p->appendto(ring);
    }
    KXTextPlace place;
    expectplacesagree(ring, place);

    struct Edit {
        int32_t start, end;
        const char *text;
        bool throughplace;
    } edits[] = {
        {4, 4, "new\nlines\n", true}, // lines put in the middle
        {0, 3, "", true},             // the first line and its end deleted
        {2, 12, "", true},            // across paragraphs
        {9, 9, "\n", false},          // changes the place does not see
        {1, 1, "more", false},
        {7, 9, "", false},
        {100, 100, "\nend", true}, // past the end
        {0, 0, "top\n", false},
        {3, 8, "x\ny\nz", true}, // lines in place of others
        {6, 1000, "", true},     // to the end
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(std::string("edit at ") + std::to_string(e.start) + ": " + e.text);
        KXF_replacetext(ring, e.start, e.end, S(e.text), e.throughplace ? &place : nullptr);
        expectplacesagree(ring, place);
    }

    // Attributes set through the place keep it; the text is as it was.
    std::string before = text(ring);
    int32_t s = 5, e = 6;
    KXF_indextoparagraph(ring, s, e, place);
    ASSERT_TRUE(KXF_setrangeatts(&field, ring, P_TEXTSTYLE, S("bold"), 3, 9, &place));
    EXPECT_TRUE(place.holds(ring));
    EXPECT_EQ(text(ring), before);
    expectplacesagree(ring, place);

    // The paragraphs reordered (as sorting does, giving each its field again).
    KXParagraph *second = ring->next();
    second->remove(ring);
    second->appendto(ring);
    for (KXParagraph *p : KXRing(ring))
        p->setparent(&field);
    expectplacesagree(ring, place);
}

// A field on a card of the default stack, whose owner is the dispatcher, inherits the
// dispatcher's defaults: the chain of owners ends there instead of going round through the
// default stack.
TEST(FieldFont, OwnersEndAtTheDispatcher)
{
    // Start-up makes its own error lists: the ones the other tests made go first.
    delete KXperror;
    KXperror = nullptr;
    delete KXeerror;
    KXeerror = nullptr;
    kxtest::openengine(false);
    KXStack *stack = kxtest::liststack("Main");
    KXStack *sub = new KXStack;
    sub->setparent(stack);
    KXCard *card = kxtest::numberedcards(stack, 1)[0];
    KXField *f = new KXField;
    stack->appendcontrol(f);
    card->newcontrol(f, false);
    for (KXStack *def : {stack, sub}) {
        KXdefaultstackptr = def;
        for (KXObject *o : {static_cast<KXObject *>(f), static_cast<KXObject *>(def),
                            static_cast<KXObject *>(KXdispatcher)}) {
            const char *name = nullptr;
            uint16_t height = 0, size = 0, style = 0;
            KXFontStruct *font = nullptr;
            o->getfontatts(name, height, size, style, font);
            EXPECT_STREQ(name, "helvetica");
            EXPECT_EQ(size, 14);
            EXPECT_EQ(style, 0x55);
        }
    }
    delete sub;
    kxtest::closeengine(false);
}

// An open field shows the current card's ring: the text access reads and edits that ring (new
// paragraphs opened like the others), and a ring whose head an edit dropped is taken back as the
// one shown; closing hands it to the card's record.
TEST(FieldOpen, TheShownTextIsTheCardsRing)
{
    delete KXperror;
    KXperror = nullptr;
    delete KXeerror;
    KXeerror = nullptr;
    kxtest::openengine(false);
    KXStack *stack = kxtest::liststack("Main");
    std::vector<KXCard *> cards = kxtest::numberedcards(stack, 2);
    uint32_t shown = cards[0]->getid();
    KXField *f = new KXField;
    stack->appendcontrol(f);
    cards[0]->newcontrol(f, false);
    f->open();
    ASSERT_NE(f->getparagraphs(), nullptr);

    f->settext(0, S("one\ntwo"), false);
    EXPECT_EQ(f->getparagraphsof(shown), f->getparagraphs());
    f->settextindex(0, 3, 3, S("\nmid"), false);
    ASSERT_EQ(f->settextatts(shown, P_TEXTSTYLE, S("bold"), 4, 7), ES_NORMAL);
    EXPECT_EQ(paragraphs(f->getparagraphs()), (std::vector<std::string>{"one", "mid", "two"}));
    for (KXParagraph *p : KXRing(f->getparagraphs()))
        EXPECT_NE(p->getopened(), 0);

    KXParagraph *ring = f->opentext(0);
    EXPECT_EQ(ring, f->getparagraphs());
    KXParagraph *head = ring;
    head->remove(ring);
    delete head;
    f->closetext(0, ring, true);
    EXPECT_EQ(paragraphs(f->getparagraphs()), (std::vector<std::string>{"mid", "two"}));
    EXPECT_EQ(f->getcarddata()->peekparagraphs(), f->getparagraphs());

    f->close();
    EXPECT_EQ(f->getparagraphs(), nullptr);
    KXExecPoint ep;
    f->gettext(shown, ep);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "mid\ntwo");
    EXPECT_EQ(f->gettextatts(shown, P_TEXTSTYLE, ep, false, 0, 3), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "bold");
    kxtest::closeengine(false);
}

class FieldTextTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        savedswap = KXswapbytes;
        uint16_t probe = 1;
        KXswapbytes = *reinterpret_cast<unsigned char *>(&probe) == 1;
    }
    void TearDown() override { KXswapbytes = savedswap; }

    KXField *newfield()
    {
        KXField *f = new KXField;
        f->setparent(&stack);
        f->setname_cstring("f");
        f->setrect({10, 20, 100, 50});
        return f;
    }

    static std::string saved(KXObject &o, uint32_t partid = 0)
    {
        IO_header *s = KXS_fakeopenwrite();
        EXPECT_EQ(o.save(s, partid, false), IO_NORMAL);
        return bytesof(s);
    }

    static std::string common(KXObject &o)
    {
        IO_header *s = KXS_fakeopenwrite();
        EXPECT_EQ(o.KXObject::save(s, 0, false), IO_NORMAL);
        return bytesof(s);
    }

    // Loads a record after its tag; the byte 8 (a button's tag) after it must be left unread.
    KXField *loaded(const std::string &record, const char *version)
    {
        std::string bytes = record.substr(1) + '\10';
        IO_header *r = KXS_fakeopen(bytes.data(), uint32_t(bytes.size()));
        KXField *f = new KXField;
        f->setparent(&stack);
        EXPECT_EQ(f->load(r, version), IO_NORMAL);
        uint8_t next = 0;
        EXPECT_EQ(IO_read_uint1(&next, r), IO_NORMAL);
        EXPECT_EQ(next, 8);
        KXS_close(r);
        return f;
    }

    static std::string text(KXField *f, uint32_t cardid)
    {
        KXExecPoint ep;
        f->gettext(cardid, ep);
        KXString s = ep.getsvalue();
        return std::string(s.sptr, s.length);
    }

    static int count(KXParagraph *ring)
    {
        int n = 0;
        for (KXParagraph *p : KXRing(ring)) {
            (void)p;
            n++;
        }
        return n;
    }

    KXStack stack;
    bool savedswap = false;
};

std::string margins(int16_t l, int16_t r, int16_t t, int16_t b, int16_t indent)
{
    return u16(uint16_t(l)) + u16(uint16_t(r)) + u16(uint16_t(t)) + u16(uint16_t(b)) + u16(uint16_t(indent));
}

std::string paragraph(const std::string &t)
{
    if (t.empty())
        return std::string(1, '\14') + u16(0);
    return std::string(1, '\14') + u16(uint16_t(t.size() + 1)) + t + std::string(1, '\0');
}

TEST_F(FieldTextTest, ANewFieldAndItsRecord)
{
    // A new field: narrow margins, fixedLineHeight and traversalOn, no text records.
    KXField *f = newfield();
    EXPECT_EQ(f->getleftmargin(), 8);
    EXPECT_TRUE(f->getflag(F_FIXED_HEIGHT));
    EXPECT_TRUE(f->getflag(F_TRAVERSAL_ON));
    EXPECT_EQ(f->getcarddata(), nullptr);

    // Without tab stops no count is written; the record ends before the next object's tag.
    std::string plain = saved(*f);
    EXPECT_EQ(plain, std::string(1, '\12') + common(*f) + margins(8, 8, 8, 8, 0));
    delete loaded(plain, "2.7");

    // Tab stops, a first indent, two cards' texts and a vertical scrollbar.
    f->setfirstindent(-4);
    f->settabstops({10, 20, 25});
    f->setmargins(1, 2, 3, 4);
    f->settext(5, KXString("one\ntwo"), false, false);
    f->settext(6, KXString(""), false, false);
    f->setflag(true, F_FIELD_VSCROLLBAR);
    KXScrollbar *sb = new KXScrollbar;
    sb->setrect({100, 20, 16, 50});
    f->setvscrollbar(sb);
    std::string bytes = saved(*f);
    std::string expected = std::string(1, '\12') + common(*f) + margins(1, 3, 2, 4, -4) + u16(3) + u16(10) +
                           u16(20) + u16(25) + '\13' + u32(5) + paragraph("one") + paragraph("two") + '\13' +
                           u32(6) + paragraph("") + saved(*sb);
    EXPECT_EQ(bytes, expected);

    KXField *back = loaded(bytes, "2.7");
    EXPECT_EQ(back->getfirstindent(), -4);
    EXPECT_EQ(back->gettabstops(), (std::vector<uint16_t>{10, 20, 25}));
    EXPECT_EQ(back->getrightmargin(), 3);
    EXPECT_EQ(text(back, 5), "one\ntwo");
    EXPECT_EQ(text(back, 6), "");
    ASSERT_NE(back->getvscrollbar(), nullptr);
    EXPECT_EQ(back->getsbwidth(), 16);
    EXPECT_EQ(saved(*back), bytes);
    delete back;

    // Saving one card writes that card's record alone, under id 0.
    std::string one = saved(*f, 6);
    EXPECT_NE(one.find(std::string(1, '\13') + u32(0) + paragraph("")), std::string::npos);
    EXPECT_EQ(one.find(paragraph("one")), std::string::npos);

    // A shared-text field writes only the record with id 0.
    f->setflag(true, F_FIELD_SHARED_TEXT);
    f->settext(0, KXString("shared"), false, false);
    std::string shared = saved(*f);
    EXPECT_NE(shared.find(std::string(1, '\13') + u32(0) + paragraph("shared")), std::string::npos);
    EXPECT_EQ(shared.find(paragraph("one")), std::string::npos);
    delete f;
}

TEST_F(FieldTextTest, OlderFieldRecords)
{
    KXField *f = newfield();
    f->setflag(true, F_LIST_BEHAVIOR);
    f->setflag(false, F_TRAVERSAL_ON);
    f->setflag(true, F_VGRID);
    std::string bytes = saved(*f);
    // A "1.4" file stored the rectangle with the focus border: it shrinks on every side, and a
    // list field takes traversalOn; vGrid brings dontWrap. (Its common record has no trailing
    // byte.)
    std::string c = common(*f);
    std::string oldbytes = std::string(1, '\12') + c.substr(0, c.size() - 1) + margins(8, 8, 8, 8, 0);
    KXField *old = loaded(oldbytes, "1.4");
    EXPECT_EQ(old->getrect().x, 10 + KXfocuswidth);
    EXPECT_EQ(old->getrect().width, 100 - 2 * KXfocuswidth);
    EXPECT_TRUE(old->getflag(F_TRAVERSAL_ON));
    EXPECT_TRUE(old->getflag(F_DONT_WRAP));
    KXField *now = loaded(bytes, "2.7");
    EXPECT_EQ(now->getrect().x, 10);
    EXPECT_FALSE(now->getflag(F_TRAVERSAL_ON));
    delete old;
    delete now;

    // A scrollbar record the field's flags do not announce is left for the owner.
    KXScrollbar sb;
    std::string withbar = bytes + saved(sb);
    std::string rest = withbar.substr(1);
    IO_header *r = KXS_fakeopen(rest.data(), uint32_t(rest.size()));
    KXField g;
    ASSERT_EQ(g.load(r, "2.7"), IO_NORMAL);
    uint8_t next = 0;
    EXPECT_EQ(IO_read_uint1(&next, r), IO_NORMAL);
    EXPECT_EQ(next, OT_SCROLLBAR);
    KXS_close(r);
    delete f;
}

TEST_F(FieldTextTest, PlainTextRecordsBecomeParagraphs)
{
    // A plain-text record: one paragraph per line, an empty line kept (dropping it would lose
    // the blank line); from then on it is written as paragraph records without the plain bit.
    KXCdata d(7);
    const char *t = "a\n\nb";
    char *copy = new char[strlen(t) + 1];
    strcpy(copy, t);
    d.setplaintext(copy);
    EXPECT_EQ(d.getstoredid(), 0x80000007u);
    KXParagraph *ring = d.getparagraphs();
    ASSERT_EQ(count(ring), 3);
    EXPECT_EQ(std::string(ring->gettext(), ring->gettextsize()), "a");
    EXPECT_EQ(ring->next()->gettextsize(), 0);
    EXPECT_EQ(d.getstoredid(), 7u);
    EXPECT_EQ(d.getplaintext(), nullptr);
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(d.save(s, CD_FIELD_TAG, 0), IO_NORMAL);
    EXPECT_EQ(bytesof(s), std::string(1, '\13') + u32(7) + paragraph("a") + paragraph("") + paragraph("b"));

    // Without paragraphs a record is the tag and the id; asked for its paragraphs it has one
    // empty one.
    KXCdata e(3);
    s = KXS_fakeopenwrite();
    ASSERT_EQ(e.save(s, CD_FIELD_TAG, 0), IO_NORMAL);
    EXPECT_EQ(bytesof(s), std::string(1, '\13') + u32(3));
    ASSERT_EQ(count(e.getparagraphs()), 1);
    EXPECT_EQ(e.getparagraphs()->gettextsize(), 0);

    // A field record holding a plain-text record (an older file) reads and shows its lines.
    KXField *f = newfield();
    std::string record = saved(*f) + '\13' + u32(0x80000009u) + s1("x\ny");
    KXField *back = loaded(record, "2.7");
    EXPECT_EQ(text(back, 9), "x\ny");
    delete back;
    delete f;
}

TEST_F(FieldTextTest, TextAsOneString)
{
    KXField *f = newfield();
    // Plain mode: a text ending in a line feed gets a last empty paragraph.
    f->settext(4, KXString("a\nb\n"), false, false);
    EXPECT_EQ(count(f->getparagraphsof(4)), 3);
    EXPECT_EQ(text(f, 4), "a\nb\n");
    EXPECT_EQ(KXF_pgsize(f->getparagraphsof(4)), 5u);
    // Formatted mode: two line feeds end a paragraph, one becomes a space.
    f->settext(4, KXString("one\ntwo\n\nthree"), true, false);
    EXPECT_EQ(count(f->getparagraphsof(4)), 2);
    EXPECT_EQ(text(f, 4), "one two\nthree");
    // Empty text: one empty paragraph.
    f->settext(4, KXString(""), false, false);
    EXPECT_EQ(count(f->getparagraphsof(4)), 1);
    EXPECT_EQ(text(f, 4), "");
    // UTF-16 text ends paragraphs only at the unit 10.
    uint16_t units[] = {0x0A41, 10, 0x0042};
    f->settext(4, KXString(reinterpret_cast<const char *>(units), 6), false, true);
    KXParagraph *ring = f->getparagraphsof(4);
    ASSERT_EQ(count(ring), 2);
    EXPECT_EQ(ring->gettextsize(), 2);
    EXPECT_TRUE(ring->getblocks()->getflag(BF_HAS_UNICODE));
    delete f;
}

// The text access by offsets and the attributes of ranges work on the card's own ring: a style
// set on a range stays through edits elsewhere and through a save and a load.
TEST_F(FieldTextTest, EditsAndAttributesWorkOnTheCardsRing)
{
    KXField *f = newfield();
    f->settext(5, S("one two\nthree"), false);
    f->settext(6, S("other"), false);
    auto style = [](KXField *g, int32_t start, int32_t end) {
        KXExecPoint ep;
        EXPECT_EQ(g->gettextatts(5, P_TEXTSTYLE, ep, false, start, end), ES_NORMAL);
        return std::string(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
    };
    ASSERT_EQ(f->settextatts(5, P_TEXTSTYLE, S("bold"), 4, 7), ES_NORMAL);
    f->settextindex(5, 0, 0, S(">"), false);
    f->settextindex(5, 9, 14, S("3\n4"), false);
    EXPECT_EQ(text(f, 5), ">one two\n3\n4");
    EXPECT_EQ(style(f, 5, 8), "bold");
    EXPECT_EQ(style(f, 0, 4), "");
    EXPECT_EQ(text(f, 6), "other");

    // The ring handed out is the record's own, and it is taken back.
    KXParagraph *ring = f->opentext(5);
    EXPECT_EQ(ring, f->getparagraphsof(5));
    f->closetext(5, ring, false);
    EXPECT_EQ(ring, nullptr);
    // An edit that drops the head paragraph: the record takes the ring as it is now.
    ring = f->opentext(5);
    KXParagraph *head = ring;
    head->remove(ring);
    delete head;
    f->closetext(5, ring, true);
    EXPECT_EQ(text(f, 5), "3\n4");
    f->settextindex(5, 0, 0, S("one two\n"), false);
    ASSERT_EQ(f->settextatts(5, P_TEXTSTYLE, S("italic"), 4, 7), ES_NORMAL);

    KXField *back = loaded(saved(*f), "2.7");
    EXPECT_EQ(text(back, 5), "one two\n3\n4");
    EXPECT_EQ(style(back, 4, 7), "italic");
    EXPECT_EQ(style(back, 0, 3), "");
    delete back;
    delete f;
}

TEST_F(FieldTextTest, StyledTextSurvivesSaveAndLoad)
{
    KXField *f = newfield();
    f->settext(5, KXString("plain bold\nred"), false, false);
    KXParagraph *ring = f->getparagraphsof(5);
    ring->setatts(6, 10, P_TEXTSTYLE, KXString(), 0, 1, nullptr, nullptr, 0, false);
    ring->setatts(0, 5, P_TEXTFONT, KXString("Courier"), 0, 0, nullptr, nullptr, 0, false);
    KXColor red{0, 0xFFFF, 0, 0};
    ring->next()->setatts(0, 3, P_FORECOLOR, KXString(), 0, 0, &red, "red", 0, false);
    std::string bytes = saved(*f);
    KXField *back = loaded(bytes, "2.7");
    EXPECT_EQ(saved(*back), bytes);
    KXParagraph *r2 = back->getparagraphsof(5);
    const char *n;
    uint16_t s, st;
    ASSERT_TRUE(r2->getblocks()->getatts(n, s, st));
    EXPECT_STREQ(n, "Courier");
    ASSERT_TRUE(r2->getblocks()->prev()->getatts(n, s, st));
    EXPECT_EQ(st, 1);
    KXColor c;
    EXPECT_TRUE(r2->next()->getblocks()->getcolor(c));
    // A copy of the field has the same text and runs.
    KXField *copy = static_cast<KXField *>(back->clone());
    copy->setparent(&stack);
    EXPECT_EQ(saved(*copy), bytes);
    delete copy;
    delete back;
    delete f;
}

TEST_F(FieldTextTest, ImportedStyleRunsSetFontSizeAndStyle)
{
    KXHcstak stak;
    stak.fonts.push_back(KXHcfont{3, "Geneva"});
    // Style 1: Geneva 18 bold; style 2: no font, size -1, italic; style 3: plain size 9.
    stak.styles.push_back(KXHcstyle{1, 3, 87, 18});
    stak.styles.push_back(KXHcstyle{2, -1, 0x0155, -1});
    stak.styles.push_back(KXHcstyle{3, -1, 85, 9});
    KXHctext t;
    t.cardid = 12;
    t.text = "abc\ndefg";
    // "ab" style 1, "c" LF "de" style 2, "fg" style 3; then the text length.
    t.runs = {0, 1, 2, 2, 6, 3, 8};
    KXField *f = newfield();
    f->appenddata(t.buildf(stak, f));
    KXParagraph *ring = f->getparagraphsof(12);
    ASSERT_EQ(count(ring), 2);
    EXPECT_EQ(text(f, 12), "abc\ndefg");

    auto runs = [](KXParagraph *p) {
        std::string out;
        for (KXBlock *b : KXRing(p->getblocks())) {
            uint16_t i, s;
            b->getindex(i, s);
            const char *n;
            uint16_t sz, st;
            out += std::to_string(i) + "+" + std::to_string(s) + ":";
            if (b->getatts(n, sz, st))
                out += std::string(n) + "," + std::to_string(sz) + "," + std::to_string(st);
            out += ";";
        }
        return out;
    };
    const char *dn;
    uint16_t dh, ds, dst;
    KXFontStruct *df;
    f->getfontatts(dn, dh, ds, dst, df);
    std::string def = std::string(dn) + "," + std::to_string(ds);
    EXPECT_EQ(runs(ring), "0+2:Geneva,18,87;2+1:" + def + ",341;");
    EXPECT_EQ(runs(ring->next()),
              "0+2:" + def + ",341;2+2:" + def.substr(0, def.find(',')) + ",9," + std::to_string(dst) + ";");
    // The fonts are in the stack's table: a save and a load keep them.
    std::string bytes = saved(*f);
    KXField *back = loaded(bytes, "2.7");
    EXPECT_EQ(runs(back->getparagraphsof(12)), runs(ring));
    delete back;

    // A text without runs stays plain.
    KXHctext plain;
    plain.text = "x";
    KXCdata *d = plain.buildf(stak, f);
    EXPECT_FALSE(d->getparagraphs()->getblocks()->haveatts());
    delete d;
    delete f;
}

TEST_F(FieldTextTest, ConvertedNeighboursWithTheSameAttributesAreOneRun)
{
    KXField *f = newfield();
    const char *dn;
    uint16_t dh, ds, dst;
    KXFontStruct *df;
    f->getfontatts(dn, dh, ds, dst, df);
    // Two sets the builder keeps apart that give a run the same font: the field's font by name,
    // and the field's size.
    KXRunAtts byname;
    byname.fontname = dn;
    KXRunAtts bysize;
    bysize.size = ds;
    KXRunAtts image;
    image.imagesource = "pic";
    KXRunAtts other = image;
    other.imagesource = "other";
    KXRunAtts bold;
    bold.style = 0x57;
    struct Piece {
        const char *text;
        const KXRunAtts *atts;
    };
    struct Case {
        std::vector<Piece> pieces;
        const char *runs; // start+size of each run, t when it holds a tab
    } cases[] = {
        {{{"ab", &byname}, {"cd", &bysize}}, "0+4;"},
        {{{"ab", &byname}, {"cd", &bysize}, {"ef", &byname}}, "0+6;"},
        // A tab in one of them keeps them apart; two with tabs are one.
        {{{"ab", &byname}, {"\tc", &bysize}}, "0+2;2+2t;"},
        {{{"a\t", &byname}, {"\tc", &bysize}}, "0+4t;"},
        {{{"a\t", &bold}, {"b", &byname}}, "0+2t;2+1;"},
        // Image runs are never merged, nor their neighbours into them.
        {{{"a", &byname}, {"b", &image}, {"c", &bysize}}, "0+1;1+1;2+1;"},
        {{{"a", &image}, {"b", &other}}, "0+1;1+1;"},
        {{{"a", &bold}, {"b", &byname}, {"c", &bold}}, "0+1;1+1;2+1;"},
        {{}, "0+0;"},
    };
    for (const Case &c : cases) {
        // The pieces make a paragraph, and again a second one, whose sets the builder has met
        // already: both have the same runs.
        KXParagraphBuilder builder(f);
        for (int paragraph = 0; paragraph < 2; paragraph++) {
            if (paragraph != 0)
                builder.endparagraph();
            for (const Piece &piece : c.pieces) {
                builder.setatts(*piece.atts);
                builder.append(piece.text, uint32_t(strlen(piece.text)), false);
            }
        }
        KXParagraph *ring = builder.finish();
        ASSERT_EQ(ring->next()->next(), ring);
        for (KXParagraph *p : KXRing(ring)) {
            std::string runs;
            for (KXBlock *b : KXRing(p->getblocks())) {
                uint16_t i, s;
                b->getindex(i, s);
                runs += std::to_string(i) + "+" + std::to_string(s) + (b->getflag(BF_HAS_TAB) ? "t;" : ";");
            }
            EXPECT_EQ(runs, c.runs) << c.pieces.size() << (p == ring ? " first" : " second");
        }
        KXF_freeparagraphs(ring);
    }
    delete f;
}

TEST_F(FieldTextTest, ConvertedRunsTakeTheirFontsInTheirOrder)
{
    // An image run's font goes into the stack's table before the font of a run after it.
    KXField *f = newfield();
    KXRunAtts image;
    image.imagesource = "pic";
    image.fontname = "Courier";
    KXRunAtts after;
    after.fontname = "Geneva";
    KXParagraphBuilder builder(f);
    builder.setatts(image);
    builder.append("a", 1, false);
    builder.setatts(after);
    builder.append("b", 1, false);
    KXParagraph *ring = builder.finish();
    KXBlock *first = ring->getblocks();
    ASSERT_NE(first->next(), first);
    EXPECT_NE(first->getimagesource(), nullptr);
    EXPECT_LT(first->getfontindex(), first->next()->getfontindex());
    KXF_freeparagraphs(ring);
    delete f;
}

} // namespace
