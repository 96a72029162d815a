// A field's text as a ring of paragraphs: cutting text into paragraphs, reading it back and
// replacing ranges by offsets; the font a field inherits from its owners.
#include "card.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "field.h"
#include "fieldtext.h"
#include "paragraph.h"
#include "stack.h"
#include "support/errorlists.h"
#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

KXString S(const std::string &s)
{
    return KXString(s.data(), uint32_t(s.size()));
}

std::vector<std::string> paragraphs(KXParagraph *ring)
{
    std::vector<std::string> out;
    for (KXParagraph *p : KXRing(ring))
        out.emplace_back(p->gettext(), p->gettextsize());
    return out;
}

std::string text(KXParagraph *ring)
{
    KXExecPoint ep;
    KXF_paragraphstext(ring, ep);
    return std::string(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
}

class FieldText : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        openerrorlists();
        clearerrorlists();
    }
    void TearDown() override
    {
        KXF_freeparagraphs(ring);
        clearerrorlists();
    }

    void make(const std::string &t) { ring = KXF_texttoparagraphs(&field, S(t), false); }

    KXField field;
    KXParagraph *ring = nullptr;
};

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

} // namespace
