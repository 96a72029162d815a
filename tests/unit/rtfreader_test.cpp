// The RTF reader: the runs and paragraph ends it hands to its converter, its errors, and the
// cutting of UTF-16 text into native and UTF-16 stretches that its callers use.
#include "rtfreader.h"
#include "unicodenative.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A run as delivered, or a paragraph end ("<par>").
struct Delivered {
    std::u16string text;
    std::string font;
    uint32_t size;
    uint32_t style;
    int32_t fg;
    int32_t bg;
    int32_t shift;
};

bool record(void *context, const KXTextBlock *block)
{
    auto *out = static_cast<std::vector<Delivered> *>(context);
    if (block == nullptr) {
        out->push_back({u"<par>", "", 0, 0, -1, -1, 0});
        return true;
    }
    EXPECT_FALSE(block->is8bit);
    const uint16_t *units = static_cast<const uint16_t *>(block->text);
    out->push_back({std::u16string(units, units + block->length), block->fontname ? block->fontname : "",
                    block->size, block->style, block->foreground, block->background, block->shift});
    return true;
}

std::vector<Delivered> read(const std::string &rtf, int &error)
{
    std::vector<Delivered> out;
    RTFRead(rtf.data(), uint32_t(rtf.size()), record, &out, &error);
    return out;
}

std::u16string joined(const std::vector<Delivered> &runs)
{
    std::u16string s;
    for (const Delivered &d : runs)
        s += d.text == u"<par>" ? u"|" : d.text;
    return s;
}

TEST(RtfReader, PlainTextIsOneRunWithoutAttributes)
{
    int error = -1;
    auto runs = read("{\\rtf1 Hello}", error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, u"Hello");
    EXPECT_EQ(runs[0].font, "");
    EXPECT_EQ(runs[0].size, 0u);
    EXPECT_EQ(runs[0].style, 0u);
    EXPECT_EQ(runs[0].fg, -1);
    EXPECT_EQ(runs[0].bg, -1);
}

TEST(RtfReader, FontTableSizeAndParagraphEnd)
{
    int error = -1;
    auto runs = read("{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\f0\\fs24 Hi\\par}", error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, u"Hi");
    EXPECT_EQ(runs[0].font, "Arial");
    EXPECT_EQ(runs[0].size, 16u);
    EXPECT_EQ(runs[0].style, 0x55u);
    EXPECT_EQ(runs[1].text, u"<par>");
}

TEST(RtfReader, StylesColoursAndShifts)
{
    int error = -1;
    auto runs =
        read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
             "{\\b bold\\b0 plain}{\\i\\ul x}{\\strike\\up y}{\\sub z}{\\cf1\\highlight2 c}{\\cf3 d}}",
             error);
    EXPECT_EQ(error, 0);
    struct Case {
        std::u16string text;
        uint32_t style;
        int32_t fg, bg, shift;
    } cases[] = {
        {u"bold", 0x57, -1, -1, 0},
        {u"plain", 0x55, -1, -1, 0},
        {u"x", 0x1155, -1, -1, 0},
        {u"y", 0x2055, -1, -1, -4},
        {u"z", 0x55, -1, -1, 4},
        {u"c", 0x55, 0xFF, 0xFF0000, 0},
        // \cf3 with a table of three entries (the first empty) gives no colour
        {u"d", 0x55, -1, -1, 0},
    };
    ASSERT_EQ(runs.size(), sizeof cases / sizeof *cases);
    for (size_t i = 0; i < runs.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].text, cases[i].text);
        EXPECT_EQ(runs[i].style, cases[i].style);
        EXPECT_EQ(runs[i].fg, cases[i].fg);
        EXPECT_EQ(runs[i].bg, cases[i].bg);
        EXPECT_EQ(runs[i].shift, cases[i].shift);
    }
}

// A control word met again takes effect from the values in force then, not from those it met
// before: style bits that give the same attributes differ in what undoing one leaves, and a
// colour number means what the colour table says when the word is read.
TEST(RtfReader, ControlWordsMetAgainActOnTheValuesInForce)
{
    struct Run {
        std::u16string text;
        uint32_t style;
        int32_t fg, shift;
    };
    struct Case {
        const char *rtf;
        std::vector<Run> runs;
    } cases[] = {
        {"{\\rtf1 {\\b a\\b0 b\\b c\\b0 d}}",
         {{u"a", 0x57, -1, 0}, {u"b", 0x55, -1, 0}, {u"c", 0x57, -1, 0}, {u"d", 0x55, -1, 0}}},
        // Superscript wins over subscript; undoing it leaves the subscript where there is one.
        {"{\\rtf1 {\\up\\dn a\\up0 b}{\\up c\\up0 d}}",
         {{u"a", 0x55, -1, -4}, {u"b", 0x55, -1, 4}, {u"c", 0x55, -1, -4}, {u"d", 0x55, -1, 0}}},
        // Before the colour table colour 1 is none; after it, the table's red.
        {"{\\rtf1 {\\cf1 a}{\\colortbl;\\red255\\green0\\blue0;}{\\cf1 b}{\\i\\cf1 c}}",
         {{u"a", 0x55, -1, 0}, {u"b", 0x55, 0xFF, 0}, {u"c", 0x155, 0xFF, 0}}},
        // Outside every group the state does not change.
        {"{\\rtf1 {\\b a}}\\b b{\\b c}", {{u"a", 0x57, -1, 0}, {u"b", 0x55, -1, 0}, {u"c", 0x57, -1, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtf);
        int error = -1;
        auto runs = read(c.rtf, error);
        EXPECT_EQ(error, 0);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_EQ(runs[i].style, c.runs[i].style);
            EXPECT_EQ(runs[i].fg, c.runs[i].fg);
            EXPECT_EQ(runs[i].shift, c.runs[i].shift);
        }
    }
}

TEST(RtfReader, TextForms)
{
    struct Case {
        const char *rtf;
        std::u16string text;
    } cases[] = {
        {"{\\rtf1 \\u8364?x}", u"\u20ACx"},
        {"{\\rtf1 \\uc0\\u8364?}", u"\u20AC?"},
        {"{\\rtf1 {\\u8364}x}", u"\u20ACx"},        // the skip is cut short by the group close
        {"{\\rtf1 \\u-4064?}", u"\uF020"},          // negative values wrap
        {"{\\rtf1 \\uc2\\u8364ab c}", u"\u20AC c"}, // two tokens skipped
        {"{\\rtf1 a\\cell b\\cell\\row x}", u"a\tb|x"},
        {"{\\rtf1\\ansi \\'e9}", u"\u00E9"},
        {"{\\rtf1\\mac \\'8e}", u"\u00E9"},
        {"{\\rtf1 a\\tab b\\line c}", u"a\tb|c"},
        {"{\\rtf1 \\{\\}\\\\}", u"{}\\"},
        {"{\\rtf1 a{\\*\\unknown hidden}b{\\info x}c}", u"abc"},
        {"{\\rtf1 a\r\nb}", u"ab"},
        {"{\\rtf1 \\bin3 xyzq}", u"xyzq"},
        {"{\\rtf1 \\u8364\\bin3 xyzq}", u"\u20ACq"}, // a skipped \bin drops its bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtf);
        int error = -1;
        EXPECT_EQ(joined(read(c.rtf, error)), c.text);
        EXPECT_EQ(error, 0);
    }
}

TEST(RtfReader, ErrorsStopTheReadAndKeepWhatWasDelivered)
{
    struct Case {
        std::string rtf;
        int error;
        std::u16string delivered;
    } cases[] = {
        {"{\\rtf1 a\\par b}}c", RTF_ERROR_UNBALANCED, u"a|b"},
        {"{\\rtf1 \\'zz}", RTF_ERROR_HEX, u""},
        {"{\\rtf1 a\\", RTF_ERROR_END, u"a"},
        {"{\\rtf1 \\" + std::string(32, 'a') + " x}", RTF_ERROR_KEYWORD, u""},
        {"{\\rtf1 \\" + std::string(31, 'a') + " x}", 0, u"x"},
        {"{\\rtf1 \\fs" + std::string(20, '1') + " x}", RTF_ERROR_PARAMETER, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtf);
        int error = -1;
        std::vector<Delivered> out;
        EXPECT_EQ(RTFRead(c.rtf.data(), uint32_t(c.rtf.size()), record, &out, &error), c.error == 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(joined(out), c.delivered);
    }
}

TEST(RtfReader, HostileInputEndsQuickly)
{
    // Unbalanced groups, a lying \bin and a huge \uc.
    std::string deep(100000, '{');
    std::string lies = "{\\rtf1 \\bin999999999 ab}";
    std::string uc = "{\\rtf1 \\uc2147483647\\u65 abc}def}";
    for (const std::string *s : {&deep, &lies, &uc}) {
        int error = -1;
        std::vector<Delivered> out;
        RTFRead(s->data(), uint32_t(s->size()), record, &out, &error);
    }
    int error = -1;
    EXPECT_EQ(joined(read(uc, error)), u"Adef");
}

// Blocks as they come with native text allowed: 8-bit ASCII or UTF-16, with their attributes.
struct NativeBlock {
    bool is8bit;
    std::u16string text;
    uint32_t style;
};

bool recordnative(void *context, const KXTextBlock *block)
{
    auto *out = static_cast<std::vector<NativeBlock> *>(context);
    if (block == nullptr) {
        out->push_back({false, u"<par>", 0});
        return true;
    }
    std::u16string text;
    for (uint32_t i = 0; i < block->length; i++)
        text += block->is8bit ? char16_t(static_cast<const uint8_t *>(block->text)[i])
                              : static_cast<const uint16_t *>(block->text)[i];
    out->push_back({block->is8bit != 0, text, block->style});
    return true;
}

TEST(RtfReader, NativeTextAndItsEndAtEveryPlace)
{
    // A stretch of text long enough for the wide scans, with one byte above 0x7F (code page 1252:
    // an e acute) or one stop byte (a group) at each place: ASCII text comes as its bytes, text
    // with the byte as UTF-16, and the text after a group in the group's attributes.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij";
    for (size_t at = 0; at <= letters.size(); at++) {
        SCOPED_TRACE(at);
        std::string rtf = "{\\rtf1\\ansi " + letters.substr(0, at) + "\xE9" + letters.substr(at) + "}";
        std::vector<NativeBlock> out;
        int error = -1;
        RTFRead(rtf.data(), uint32_t(rtf.size()), recordnative, &out, &error, true);
        EXPECT_EQ(error, 0);
        std::u16string want(letters.begin(), letters.begin() + long(at));
        want += u'\u00E9';
        want.append(letters.begin() + long(at), letters.end());
        ASSERT_EQ(out.size(), 1u);
        EXPECT_FALSE(out[0].is8bit);
        EXPECT_EQ(out[0].text, want);

        rtf = "{\\rtf1 " + letters.substr(0, at) + "{\\b " + letters.substr(at) + "}}";
        out.clear();
        RTFRead(rtf.data(), uint32_t(rtf.size()), recordnative, &out, &error, true);
        EXPECT_EQ(error, 0);
        std::vector<NativeBlock> expected;
        if (at != 0)
            expected.push_back({true, std::u16string(letters.begin(), letters.begin() + long(at)), 0});
        if (at != letters.size())
            expected.push_back({true, std::u16string(letters.begin() + long(at), letters.end()), 0x57});
        ASSERT_EQ(out.size(), expected.size());
        for (size_t i = 0; i < out.size(); i++) {
            EXPECT_EQ(out[i].is8bit, expected[i].is8bit);
            EXPECT_EQ(out[i].text, expected[i].text);
            EXPECT_EQ(out[i].style, expected[i].style);
        }
    }
}

TEST(Runnify, CutsByClusters)
{
    struct Case {
        std::u16string text;
        uint32_t used, made;
        std::string native;
    } cases[] = {
        {u"abc", 3, 3, "abc"},
        {u"e\u0301x", 3, 2,
         "\x8E"
         "x"},                                // a letter and its mark compose to one native byte
        {u"e\u0302\u0301", 3, 0, ""},         // two marks do not
        {u"\u4E00\u4E01\u4E02abc", 3, 0, ""}, // unmappable first: only they
        {u"ab\u4E00", 2, 2, "ab"},
        {u"\u20AC\u00E9", 2, 2, "\xDB\x8E"},
        {u"a\U0001D165", 3, 0, ""}, // a supplementary mark joins the cluster before it
    };
    for (const Case &c : cases) {
        uint8_t out[16];
        uint32_t used = 99, made = 99;
        KXTextRunnify(reinterpret_cast<const uint16_t *>(c.text.data()), uint32_t(c.text.size()), out, used,
                      made);
        SCOPED_TRACE(c.used);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), made), c.native);
    }
    EXPECT_TRUE(KXUnicodeCodepointIsCombiner(0x36F));
    EXPECT_FALSE(KXUnicodeCodepointIsCombiner(0x370));
    uint8_t b = 0;
    EXPECT_TRUE(KXUnicodeMapToNativePair(0x3D, 0x338, b));
    EXPECT_EQ(b, 0xAD);
}

} // namespace
