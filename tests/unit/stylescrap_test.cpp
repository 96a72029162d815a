// The Mac style scrap ('styl') of native text: the runs a scrap gives when read with its text,
// and the scrap written from a field's runs (little-endian: a 16-bit count, then 20 bytes per run:
// start, line height, ascent, family, face, 0, size, red, green, blue).
#include "support/objecttree.h"

#include "block.h"
#include "execpoint.h"
#include "field.h"
#include "fieldtext.h"
#include "paragraph.h"
#include "properties.h"
#include "stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string le16(int v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)};
}

std::string le32(int v)
{
    return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF);
}

struct Element {
    int start, height, ascent, family, face, size, red, green, blue;
};

std::string element(const Element &e)
{
    return le32(e.start) + le16(e.height) + le16(e.ascent) + le16(e.family) + char(e.face) + char(0) +
           le16(e.size) + le16(e.red) + le16(e.green) + le16(e.blue);
}

int get16(const std::string &s, size_t at)
{
    return int16_t(uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8));
}

int getu16(const std::string &s, size_t at)
{
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

std::vector<Element> elements(const std::string &scrap)
{
    std::vector<Element> out;
    int count = getu16(scrap, 0);
    EXPECT_EQ(scrap.size(), size_t(2 + 20 * count));
    for (int i = 0; i < count; i++) {
        size_t e = 2 + size_t(i) * 20;
        out.push_back({int(uint16_t(get16(scrap, e))) | get16(scrap, e + 2) << 16, get16(scrap, e + 4),
                       get16(scrap, e + 6), get16(scrap, e + 8), uint8_t(scrap[e + 10]), get16(scrap, e + 12),
                       getu16(scrap, e + 14), getu16(scrap, e + 16), getu16(scrap, e + 18)});
        EXPECT_EQ(scrap[e + 11], 0);
    }
    return out;
}

class StyleScrap : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A dispatcher loads the fonts the runs name.
        kxtest::openengine(false);
        field = new KXField;
        field->setparent(&stack);
    }
    void TearDown() override
    {
        KXF_freeparagraphs(ring);
        delete field;
        kxtest::closeengine(false);
    }

    // Each run of each paragraph: "index+size:font,size,style,red.green.blue" ("-" for no own font
    // or no colour), runs joined by ";", paragraphs by "/".
    std::string runs()
    {
        std::string out;
        for (KXParagraph *p : KXRing(ring)) {
            if (p != ring)
                out += "/";
            out += std::string(p->gettext(), p->gettextsize()) + "=";
            for (KXBlock *b : KXRing(p->getblocks())) {
                uint16_t i, s;
                b->getindex(i, s);
                out += std::to_string(i) + "+" + std::to_string(s) + ":";
                const char *n;
                uint16_t size, style;
                if (b->getatts(n, size, style))
                    out += std::string(n) + "," + std::to_string(size) + "," + std::to_string(style);
                else
                    out += "-";
                KXColor c;
                if (b->getcolor(c))
                    out += "," + std::to_string(c.red >> 8) + "." + std::to_string(c.green >> 8) + "." +
                           std::to_string(c.blue >> 8);
                out += ";";
            }
        }
        return out;
    }

    std::string exported(bool unicodeoffsets)
    {
        KXExecPoint ep;
        field->getparagraphmacstyles(ep, ring, ring->prev(), unicodeoffsets);
        return std::string(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
    }

    KXStack stack;
    KXField *field = nullptr;
    KXParagraph *ring = nullptr;
};

TEST_F(StyleScrap, ReadingGivesTheRunsOfTheElements)
{
    // "Hello " in Courier (22) 14, bold and underlined, red; from offset 6 Times (20) 9,
    // condensed, black; the CR ends the first paragraph.
    std::string scrap = le16(2) + element({0, 17, 13, 22, 1 | 4, 14, 0xFFFF, 0, 0}) +
                        element({6, 11, 8, 20, 0x20, 9, 0, 0, 0});
    ring = field->macstyletexttoparagraphs(KXString("Hello wor\rld"),
                                           KXString(scrap.data(), uint32_t(scrap.size())));
    // Plain is 0x55; bold sets the weight to 7, underline adds 0x1000, condense sets the expand
    // nibble to 3.
    EXPECT_EQ(runs(), "Hello wor=0+6:Courier,14,4183,255.0.0;6+3:Times,9,53,0.0.0;/ld=0+2:Times,9,53,0.0.0;");
}

TEST_F(StyleScrap, ReadingEdgeCases)
{
    struct Case {
        const char *name;
        std::string scrap, text, runs;
    } cases[] = {
        // No elements: two plain paragraphs.
        {"no elements", le16(0), "one\rtwo", "one=0+3:-;/two=0+3:-;"},
        // A negative count: one empty paragraph, the text unread.
        {"negative count", le16(-1), "one", "=0+0:-;"},
        // Text before the first element is plain; italic gives 0x155, extend the expand nibble 7.
        {"text before", le16(1) + element({2, 0, 0, 21, 2 | 0x40, 12, 0, 0x8000, 0}), "abcd",
         "abcd=0+2:-;2+2:Helvetica,12,373,0.128.0;"},
        // A count larger than the elements there are reads those there are.
        {"short scrap", le16(5) + element({0, 0, 0, 4, 0, 10, 0, 0, 0}), "xy", "xy=0+2:Monaco,10,85,0.0.0;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KXF_freeparagraphs(ring);
        ring = field->macstyletexttoparagraphs(KXString(c.text.data(), uint32_t(c.text.size())),
                                               KXString(c.scrap.data(), uint32_t(c.scrap.size())));
        EXPECT_EQ(runs(), c.runs);
    }
}

TEST_F(StyleScrap, WritingGivesOneElementPerRun)
{
    ring = KXF_texttoparagraphs(field, KXString("Hello world\nxy"), false);
    ring->setatts(0, 5, P_TEXTFONT, KXString("Courier"), 0, 0, nullptr, nullptr, 0, false);
    ring->setatts(0, 5, P_TEXTSIZE, KXString(), 14, 0, nullptr, nullptr, 0, false);
    ring->setatts(0, 5, P_TEXTSTYLE, KXString(), 0, 0x57 | 0x1000, nullptr, nullptr, 0, false);
    KXColor red{0, 0xFFFF, 0, 0};
    ring->setatts(0, 5, P_FORECOLOR, KXString(), 0, 0, &red, "red", 0, false);
    ring->next()->setatts(0, 2, P_TEXTSTYLE, KXString(), 0, 0x35, nullptr, nullptr, 0, false);

    for (bool unicodeoffsets : {false, true}) {
        SCOPED_TRACE(unicodeoffsets);
        std::vector<Element> e = elements(exported(unicodeoffsets));
        ASSERT_EQ(e.size(), 3u);
        // Bold and underlined, 14 points, pure red, Courier's classic number; the descent of a
        // 14-point font is 14 / 7 + 1.
        EXPECT_EQ(e[0].start, 0);
        EXPECT_EQ(e[0].face, 5);
        EXPECT_EQ(e[0].size, 14);
        EXPECT_EQ(e[0].family, 22);
        EXPECT_EQ(e[0].height - e[0].ascent, 3);
        EXPECT_EQ(e[0].red, 0xFFFF);
        EXPECT_EQ(e[0].green, 0);
        EXPECT_EQ(e[0].blue, 0);
        // The rest of the line: plain, in the field's colour (black).
        EXPECT_EQ(e[1].start, 5);
        EXPECT_EQ(e[1].face, 0);
        EXPECT_EQ(e[1].red + e[1].green + e[1].blue, 0);
        // The next line starts after the 11 characters and the line end (counted in UTF-16
        // units when asked); it is condensed.
        EXPECT_EQ(e[2].start, unicodeoffsets ? 24 : 12);
        EXPECT_EQ(e[2].face, 0x20);
    }

    // Read back with its text, the scrap gives the same runs.
    std::string scrap = exported(false);
    std::string before = runs();
    KXF_freeparagraphs(ring);
    ring = field->macstyletexttoparagraphs(KXString("Hello world\rxy"),
                                           KXString(scrap.data(), uint32_t(scrap.size())));
    std::vector<Element> again = elements(exported(false));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].face, 5);
    EXPECT_EQ(again[0].family, 22);
    EXPECT_EQ(again[0].red, 0xFFFF);
    EXPECT_EQ(again[2].face, 0x20);
    EXPECT_EQ(runs().substr(0, runs().find(";")), before.substr(0, before.find(";")));
}

} // namespace
