// The text attributes of character ranges of a field's text: set on ranges of a ring of
// paragraphs, read back, "mixed" over runs that differ, and the errors of bad values.
#include "errorcodes.h"
#include "execpoint.h"
#include "field.h"
#include "fieldatts.h"
#include "fieldtext.h"
#include "paragraph.h"
#include "support/paragraphring.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using kxtest::S;

std::string text(KXParagraph *ring)
{
    return kxtest::ringtext(ring);
}

class FieldAtts : public kxtest::ParagraphRingTest
{
  protected:
    bool set(Properties which, const std::string &value, int32_t start, int32_t end)
    {
        return KXF_setrangeatts(&field, ring, which, S(value), start, end);
    }
    std::string get(Properties which, int32_t start, int32_t end)
    {
        KXExecPoint ep;
        EXPECT_TRUE(KXF_getrangeatts(&field, ring, 0, which, ep, false, start, end));
        return std::string(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
    }
};

TEST_F(FieldAtts, StylesOfRanges)
{
    make("one two three\nfour five");
    // Runs without attributes of their own: empty.
    EXPECT_EQ(get(P_TEXTSTYLE, 0, 3), "");
    EXPECT_TRUE(set(P_TEXTSTYLE, "bold", 4, 7));
    EXPECT_EQ(get(P_TEXTSTYLE, 4, 7), "bold");
    EXPECT_EQ(get(P_TEXTSTYLE, 5, 6), "bold");
    EXPECT_EQ(get(P_TEXTSTYLE, 0, 3), "");
    EXPECT_EQ(get(P_TEXTSTYLE, 0, 7), "mixed");
    EXPECT_EQ(get(P_TEXTSTYLE, 4, 13), "mixed");

    // Over a line end: each paragraph's part of the range.
    EXPECT_TRUE(set(P_TEXTSIZE, "18", 8, 18));
    EXPECT_EQ(get(P_TEXTSIZE, 8, 18), "18");
    EXPECT_EQ(get(P_TEXTSIZE, 14, 18), "18");
    EXPECT_EQ(get(P_TEXTSIZE, 19, 23), "");
    EXPECT_EQ(get(P_TEXTSIZE, 8, 23), "mixed");

    // The same style set on every part of a range reads as one.
    EXPECT_TRUE(set(P_TEXTSTYLE, "italic,underline", 0, 23));
    EXPECT_EQ(get(P_TEXTSTYLE, 0, 23), "italic,underline");
    EXPECT_TRUE(set(P_TEXTFONT, "Courier", 0, 3));
    EXPECT_EQ(get(P_TEXTFONT, 0, 3), "Courier");
    EXPECT_EQ(get(P_TEXTFONT, 0, 7), "mixed");

    // Text put into a styled range takes the style of the run it goes into (whose own font
    // took the field's font name when its style was set).
    KXF_replacetext(ring, 5, 6, KXString("WW"));
    EXPECT_EQ(text(ring), "one tWWo three\nfour five");
    EXPECT_EQ(get(P_TEXTFONT, 5, 7), "helvetica");
    EXPECT_EQ(get(P_TEXTSTYLE, 5, 7), "italic,underline");
}

TEST_F(FieldAtts, ColoursAndShifts)
{
    make("abcdef");
    EXPECT_TRUE(set(P_FORECOLOR, "255,0,0", 0, 3));
    EXPECT_EQ(get(P_FORECOLOR, 0, 3), "255,0,0");
    EXPECT_EQ(get(P_FORECOLOR, 1, 2), "255,0,0");
    EXPECT_EQ(get(P_BACKCOLOR, 0, 3), "");
    EXPECT_EQ(get(P_FORECOLOR, 0, 6), "mixed");
    EXPECT_EQ(get(P_FORECOLOR, 3, 6), "");
    // One flag serves both colours: the same foreground over runs whose backgrounds differ.
    EXPECT_TRUE(set(P_BACKCOLOR, "0,0,255", 1, 2));
    EXPECT_EQ(get(P_FORECOLOR, 0, 3), "mixed");
    EXPECT_TRUE(set(P_FORECOLOR, "", 0, 3));
    EXPECT_EQ(get(P_FORECOLOR, 1, 2), "");

    EXPECT_TRUE(set(P_TEXTSHIFT, "-3", 3, 5));
    EXPECT_EQ(get(P_TEXTSHIFT, 3, 5), "-3");
    EXPECT_EQ(get(P_TEXTSHIFT, 3, 6), "mixed");
}

TEST_F(FieldAtts, BadValuesChangeNothing)
{
    make("abcdef");
    struct Case {
        Properties which;
        const char *value;
        const char *codes; // the error list's codes; empty: none added
    } cases[] = {
        {P_TEXTSTYLE, "heavy", "346"},  {P_TEXTSIZE, "big", "363"},  {P_TEXTSHIFT, "up", "203"},
        {P_FORECOLOR, "nocolour", ""},  {P_TEXTHEIGHT, "12", "200"}, {P_VISITED, "maybe", "352"},
        {P_TEXTALIGN, "center", "200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        clearerrorlists();
        EXPECT_FALSE(set(c.which, c.value, 0, 3));
        EXPECT_EQ(errorcodes(KXeerror), c.codes);
        EXPECT_EQ(get(P_TEXTSTYLE, 0, 6), "");
        EXPECT_EQ(get(P_FORECOLOR, 0, 6), "");
    }
    clearerrorlists();
    KXExecPoint ep;
    EXPECT_FALSE(KXF_getrangeatts(&field, ring, 0, P_TEXTHEIGHT, ep, false, 0, 3));
    EXPECT_EQ(errorcodes(KXeerror), "200");
}

TEST_F(FieldAtts, LinksImagesAndVisited)
{
    make("see here");
    EXPECT_TRUE(set(P_LINKTEXT, "target", 4, 8));
    EXPECT_EQ(get(P_LINKTEXT, 4, 8), "target");
    EXPECT_EQ(get(P_LINKTEXT, 0, 3), "");
    EXPECT_EQ(get(P_VISITED, 4, 8), "false");
    EXPECT_TRUE(set(P_VISITED, "true", 4, 8));
    EXPECT_EQ(get(P_VISITED, 5, 6), "true");
    // An image source applies to the first character of the range only.
    EXPECT_TRUE(set(P_IMAGESOURCE, "pic", 0, 3));
    EXPECT_EQ(get(P_IMAGESOURCE, 0, 1), "pic");
    EXPECT_EQ(get(P_IMAGESOURCE, 1, 2), "");
}

} // namespace
