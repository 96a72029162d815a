// Styled text in pickles: the record (byte 25 and the paragraphs' records) written by hand from
// its layout, the runs' fonts listed in the pickle and mapped into the pasting stack's table, an
// empty styled text, damaged records, and handing the paragraphs over.

#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "block.h"
#include "field.h"
#include "fieldtext.h"
#include "paragraph.h"
#include "properties.h"
#include "sharedstring.h"
#include "stackfile.h"
#include "stream.h"
#include "styledtext.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace kxtest;

std::string bytesof(KXSharedString *s)
{
    return s == nullptr ? std::string() : std::string(s->GetBytes(), s->GetLength());
}

class StyledTextTest : public World
{
  protected:
    KXStack *source = nullptr;
    KXStack *target = nullptr;
    KXField *field = nullptr;

    void SetUp() override
    {
        World::SetUp();
        source = newstack("Source");
        numberedcards(source, 1);
        target = newstack("Target");
        numberedcards(target, 1);
        // The target's table already holds a font, so that a mapped index differs.
        target->loadfont("Palatino", 9, 0x55);
        field = new KXField;
        field->setparent(source);
    }
    void TearDown() override
    {
        delete field;
        World::TearDown();
    }

    // Two paragraphs: "ab" with "b" in Courier 18 bold, and "c".
    KXParagraph *sample()
    {
        KXParagraph *ring = KXF_texttoparagraphs(field, KXString("ab\nc"), false);
        ring->setatts(1, 2, P_TEXTFONT, KXString("Courier"), 0, 0, nullptr, nullptr, 0, false);
        ring->setatts(1, 2, P_TEXTSIZE, KXString(), 18, 0, nullptr, nullptr, 0, false);
        ring->setatts(1, 2, P_TEXTSTYLE, KXString(), 0, 0x57, nullptr, nullptr, 0, false);
        return ring;
    }
};

TEST_F(StyledTextTest, RecordIsTagAndParagraphs)
{
    KXStyledText text;
    text.setparent(source);
    KXParagraph *ring = sample();
    // The record of the same paragraphs written one by one.
    IO_header *s = KXS_fakeopenwrite();
    for (KXParagraph *p : KXRing(ring))
        ASSERT_EQ(p->save(s, 0), IO_NORMAL);
    char *bytes = nullptr;
    uint32_t length = 0;
    KXS_fakeclosewrite(s, bytes, length);
    std::string paragraphs(bytes, length);
    delete[] bytes;

    text.setparagraphs(ring);
    s = KXS_fakeopenwrite();
    ASSERT_EQ(text.save(s, 0, false), IO_NORMAL);
    KXS_fakeclosewrite(s, bytes, length);
    EXPECT_EQ(std::string(bytes, length), "\x19" + paragraphs);
    delete[] bytes;

    // In a pickle: character set 1, the run's font listed with its size and style, the record and
    // the end byte.
    KXSharedString *pickle = KXObject::pickle(&text, 0);
    ASSERT_NE(pickle, nullptr);
    std::string body = bytesof(pickle).substr(12);
    uint16_t index = ring->getblocks()->next()->getfontindex();
    EXPECT_EQ(body, std::string("\x01", 1) + u16(1) + u16(index) + u16(18) + u16(0x57) + u16(8) + "Courier" +
                        std::string(1, '\0') + "\x19" + paragraphs + std::string(1, '\0'));
    pickle->Release();
}

TEST_F(StyledTextTest, UnpicklingMapsRunFontsToTheTarget)
{
    KXStyledText text;
    text.setparent(source);
    text.setparagraphs(sample());
    KXSharedString *pickle = KXObject::pickle(&text, 0);
    ASSERT_NE(pickle, nullptr);
    KXObject *object = KXObject::unpickle(pickle, target);
    pickle->Release();
    ASSERT_NE(object, nullptr);
    KXStyledText *copy = static_cast<KXStyledText *>(object);
    EXPECT_EQ(copy->getparent(), target);

    KXField *other = new KXField;
    other->setparent(target);
    KXParagraph *ring = copy->grabparagraphs(other);
    EXPECT_EQ(copy->getparagraphs(), nullptr);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->next()->next(), ring);
    EXPECT_EQ(std::string(ring->gettext(), ring->gettextsize()), "ab");
    EXPECT_EQ(std::string(ring->next()->gettext(), ring->next()->gettextsize()), "c");
    KXBlock *b = ring->getblocks()->next();
    const char *name = nullptr;
    uint16_t size = 0, style = 0;
    ASSERT_TRUE(b->getatts(name, size, style));
    EXPECT_STREQ(name, "Courier");
    EXPECT_EQ(size, 18);
    EXPECT_EQ(style, 0x57);
    const char *tname = nullptr;
    uint16_t tsize = 0, tstyle = 0;
    target->lookupfontcache(b->getfontindex(), tname, tsize, tstyle);
    EXPECT_STREQ(tname, "Courier");
    KXF_freeparagraphs(ring);
    delete other;
    delete object;
}

TEST_F(StyledTextTest, EmptyAndDamagedRecords)
{
    KXStyledText empty;
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(empty.save(s, 0, false), IO_NORMAL);
    char *bytes = nullptr;
    uint32_t length = 0;
    KXS_fakeclosewrite(s, bytes, length);
    EXPECT_EQ(std::string(bytes, length), "\x19");
    delete[] bytes;

    // Read back after the tag: no paragraphs; the byte that follows stays in the stream.
    struct Case {
        std::string record;
        IO_stat stat;
    } cases[] = {
        {std::string(1, '\0'), IO_NORMAL},
        {"", IO_EOF},
        // a paragraph that says it holds more text than there is
        {std::string("\x0C", 1) + u16(40) + "abc", IO_EOF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record.size());
        KXStyledText text;
        IO_header *in = KXS_fakeopen(c.record.data(), uint32_t(c.record.size()));
        EXPECT_EQ(text.load(in, "2.7"), c.stat);
        EXPECT_EQ(text.getparagraphs(), nullptr);
        KXS_close(in);
    }
    EXPECT_EQ(empty.grabparagraphs(field), nullptr);
}

} // namespace
