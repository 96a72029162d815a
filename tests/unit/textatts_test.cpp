// The text attribute strings: textAlign, textFont, textHeight, textSize and textStyle between
// their script texts and their stored numbers, and the errors of bad texts.
#include "errorcodes.h"
#include "execpoint.h"
#include "object.h"
#include "support/errorlists.h"
#include "textatts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The members stand for the stored attributes of an object: parse writes them and unparse reads
// them, so a test can set one, unparse it and parse the text back.
class TextAtts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        openerrorlists();
        clearerrorlists();
    }
    void TearDown() override { clearerrorlists(); }

    // Parses value as property which over the given starting outputs.
    bool parse(Properties which, const std::string &value)
    {
        // The parser hands a font name back as a new[] array that the caller must delete. A null
        // name means no font was parsed, and font then keeps its value; an empty font text
        // therefore has to come back as an empty, non-null string to clear it.
        char *name = nullptr;
        bool ok = KXF_parsetextatts(which, KXString(value.data(), uint32_t(value.size())), flags, name,
                                    height, size, style);
        if (name != nullptr) {
            font = name;
            delete[] name;
        }
        return ok;
    }
    std::string unparse(Properties which)
    {
        KXExecPoint ep;
        EXPECT_TRUE(KXF_unparsetextatts(which, ep, flags, font.c_str(), height, size, style));
        // The value is a pointer with a length, and an empty one may have a null pointer, which
        // std::string must not be given.
        const KXString &s = ep.getsvalue();
        return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
    }

    uint32_t flags = 0;
    std::string font;
    uint16_t height = 0, size = 0, style = 0;
};

TEST_F(TextAtts, StyleTextsParse)
{
    // The lowest four bits are the weight and the next four the expansion, each 5 when plain.
    // Above them italic is 0x100, oblique 0x200, box 0x400, threedbox 0x800, underline 0x1000,
    // strikeout 0x2000, and link or group 0x4000. So "ultrabold,extracondensed,italic,underline"
    // is 9 + 0x20 + 0x100 + 0x1000 = 0x1129.
    struct Case {
        const char *text;
        uint16_t style; // the bits expected; 0xFFFF: error 346
    } cases[] = {
        {"", 0x55},
        {"plain", 0x55},
        {"PLAIN", 0x55},
        {"bold", 0x57},
        {"bold,italic", 0x157},
        {"italic,bold", 0x157},
        {"bold, italic", 0x157},
        {"bold,\t \titalic", 0x157},
        {"bold ,italic", 0xFFFF}, // the space belongs to the first word
        {" bold", 0xFFFF},
        {"Bold,Underline", 0x1057},
        {"underline", 0x1055},
        {"box,threedbox,strikeout", 0x2C55},
        {"group", 0x4055},
        {"link", 0x4055},
        {"bold,plain", 0x55},   // a later plain discards the words before it
        {"italic,mixed", 0x55}, // mixed too
        {"plain,bold", 0x57},
        {"undefined", 0x50}, // the weight nibble, never the expansion
        {"condensed", 0x35},
        {"ultraexpanded,light", 0x93},
        {"italic,oblique", 0x355},
        {"oblique", 0x255},
        {"ultrabold,extracondensed,italic,underline", 0x1129},
        {"bold,", 0x57},
        {"bold,,italic", 0xFFFF},
        {"heavy", 0xFFFF},
        {"bold,heavy", 0xFFFF},
        {"boldface", 0xFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The expected error text is compared with the entire list, so an entry from an earlier
        // case would break the comparison.
        clearerrorlists();
        // A starting style that no case expects shows both that a good text replaces every bit,
        // and that a bad one writes nothing even when its first word was valid, as in
        // "bold,heavy".
        style = 0x1234;
        bool ok = parse(P_TEXTSTYLE, c.text);
        if (c.style == 0xFFFF) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(style, 0x1234); // left as it was
            EXPECT_EQ(errorlist(KXeerror), "346,0,0," + std::string(c.text));
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(style, c.style);
            EXPECT_TRUE(KXeerror->isempty());
        }
    }
}

TEST_F(TextAtts, StylesUnparse)
{
    // Words come out in a fixed order: weight, slant, box, threedbox, underline, strikeout, link,
    // expansion. A weight or expansion of 5 writes no word, and "plain" appears when nothing else
    // does. A nibble without a word gives "undefined", so 0x0 gives it twice and 0x5A, whose
    // weight is 10, once.
    struct Case {
        uint16_t style;
        const char *text;
    } cases[] = {
        {0x55, "plain"},
        {0x1055, "underline"},
        {0x157, "bold,italic"},
        {0x0, "undefined,undefined"},
        {0x355, "italic"}, // both slant bits read back as italic
        {0x255, "oblique"},
        {0x4055, "link"},
        {0x7F55, "italic,box,threedbox,underline,strikeout,link"},
        {0x35, "condensed"},
        {0x53, "light"},
        {0x1129, "ultrabold,italic,underline,extracondensed"},
        {0xFF, "undefined,undefined"}, // weight and expansion 15
        {0x5A, "undefined"},
        {0xA5, "undefined"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        style = c.style;
        EXPECT_EQ(unparse(P_TEXTSTYLE), c.text);
    }
    // Every style word list read back parses to the same style.
    for (uint16_t s : {0x1057, 0x2C93, 0x4155, 0x97}) {
        // These styles avoid the values that text can't carry back: 0x355 would read as "italic"
        // and return as 0x155, and an undefined nibble would not keep its number.
        style = s;
        std::string text = unparse(P_TEXTSTYLE);
        // Clearing the style first makes sure the bits compared below come from the parser, not
        // from the value just written.
        style = 0;
        EXPECT_TRUE(parse(P_TEXTSTYLE, text)) << text;
        EXPECT_EQ(style, s) << text;
    }
}

TEST_F(TextAtts, Alignment)
{
    // The alignment is a two-bit number at bits 9 and 10, so its mask is 0x600. Case is ignored,
    // but a trailing space is not trimmed and makes "center " an error.
    struct Case {
        const char *text;
        uint32_t bits; // 0xFFFF: error 342
    } cases[] = {
        {"left", 0},         {"", 0},          {"center", 0x200},  {"CENTER", 0x200},
        {"Center", 0x200},   {"right", 0x400}, {"justify", 0x600}, {"middle", 0xFFFF},
        {"center ", 0xFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        clearerrorlists();
        // Both align bits start set, so "left" passes only if they are cleared; 0x800 and 0x1 are
        // neighbours that must survive.
        flags = 0x600 | 0x800 | 0x1;
        bool ok = parse(P_TEXTALIGN, c.text);
        if (c.bits == 0xFFFF) {
            EXPECT_FALSE(ok);
            // The align bits are already cleared; the others are kept.
            EXPECT_EQ(flags, 0x801u);
            EXPECT_EQ(errorlist(KXeerror), "342,0,0," + std::string(c.text));
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(flags, 0x801u | c.bits);
        }
    }
    const char *words[] = {"left", "center", "right", "justify"};
    for (uint32_t a = 0; a < 4; a++) {
        // Shifting by 9 gives 0, 0x200, 0x400 and 0x600 for the four words. The extra 0x1000 has
        // to be ignored.
        flags = (a << 9) | 0x1000;
        EXPECT_EQ(unparse(P_TEXTALIGN), words[a]);
    }
}

TEST_F(TextAtts, SizesHeightsAndFonts)
{
    // An empty size is stored as 0, but an empty height is error 362. Sizes are kept in 16
    // unsigned bits, so "-2" is stored as 65534, which is 0xFFFE.
    struct Case {
        Properties which;
        const char *text;
        int value; // -1: error
        uint16_t code;
    } cases[] = {
        {P_TEXTSIZE, "12", 12, 0},         {P_TEXTSIZE, "", 0, 0},
        {P_TEXTSIZE, "abc", -1, 363},      {P_TEXTSIZE, "12.5", 12, 0}, // a fraction is dropped
        {P_TEXTSIZE, "-2", 0xFFFE, 0},     {P_TEXTHEIGHT, "16", 16, 0},
        {P_TEXTHEIGHT, "", -1, 362},       {P_TEXTHEIGHT, "x", -1, 362},
        {P_TEXTHEIGHT, "32767", 32767, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        clearerrorlists();
        // Both numbers start at 99, which shows that parsing one property leaves the other alone
        // and that a failed parse writes neither.
        size = height = 99;
        bool ok = parse(c.which, c.text);
        uint16_t &out = c.which == P_TEXTSIZE ? size : height;
        uint16_t &other = c.which == P_TEXTSIZE ? height : size;
        EXPECT_EQ(other, 99);
        if (c.value < 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(out, 99);
            // The whole value is the offending text (none when it is empty).
            EXPECT_EQ(errorlist(KXeerror), std::to_string(c.code) + ",0,0" + (*c.text ? "," : "") + c.text);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(out, c.value);
        }
    }
    size = 24;
    height = 30;
    EXPECT_EQ(unparse(P_TEXTSIZE), "24");
    EXPECT_EQ(unparse(P_TEXTHEIGHT), "30");

    EXPECT_TRUE(parse(P_TEXTFONT, "Courier New"));
    EXPECT_EQ(font, "Courier New");
    EXPECT_EQ(unparse(P_TEXTFONT), "Courier New");
    EXPECT_TRUE(parse(P_TEXTFONT, ""));
    EXPECT_EQ(font, "");
    KXExecPoint ep;
    // A null font name must give an empty value rather than be read as a string.
    KXF_unparsetextatts(P_TEXTFONT, ep, 0, nullptr, 0, 0, 0x55);
    EXPECT_EQ(ep.getsvalue().length, 0u);
}

// For a property that is not a text attribute both functions report success and touch nothing, so
// true alone does not tell a caller that anything was read or written.
TEST_F(TextAtts, OtherPropertiesChangeNothing)
{
    flags = 0x200;
    height = size = 7;
    style = 0x57;
    EXPECT_TRUE(parse(P_NAME, "bold"));
    EXPECT_EQ(flags, 0x200u);
    EXPECT_EQ(style, 0x57);
    EXPECT_TRUE(font.empty());
    KXExecPoint ep;
    ep.setsvalue(KXString("kept"));
    EXPECT_TRUE(KXF_unparsetextatts(P_NAME, ep, flags, nullptr, height, size, style));
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "kept");
}

// Each setter changes its own bits and returns false, with the style untouched, for a word it
// doesn't know; "normal" and "medium" are not names for the plain value 5. From 0x55, DemiBold
// sets weight 6, semiexpanded sets expansion 6 and Oblique adds 0x200, which makes 0x266.
TEST_F(TextAtts, WordHelpers)
{
    EXPECT_STREQ(KXF_getweightstring(0x57), "bold");
    EXPECT_STREQ(KXF_getweightstring(0x5C), "undefined");
    EXPECT_STREQ(KXF_getexpandstring(0x75), "expanded");
    EXPECT_STREQ(KXF_getexpandstring(0xC5), "undefined");
    EXPECT_STREQ(KXF_getslantlongstring(0x55), "");
    uint16_t s = 0x55;
    EXPECT_FALSE(KXF_setweightstring(s, KXString("normal")));
    EXPECT_FALSE(KXF_setexpandstring(s, KXString("medium")));
    EXPECT_FALSE(KXF_setslantlongstring(s, KXString("bold")));
    EXPECT_EQ(s, 0x55);
    EXPECT_TRUE(KXF_setweightstring(s, KXString("DemiBold")));
    EXPECT_TRUE(KXF_setexpandstring(s, KXString("semiexpanded")));
    EXPECT_TRUE(KXF_setslantlongstring(s, KXString("Oblique")));
    EXPECT_EQ(s, 0x266);
    EXPECT_EQ(KXF_getweightint(s), 6);
    EXPECT_EQ(KXF_getexpandint(s), 6);
}

} // namespace
