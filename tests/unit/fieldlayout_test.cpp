// Field layout in DejaVu Sans 12 (widths read here from the font with FreeType): tab widths in
// position and column mode, where a run may break, line filling with words longer than the
// line and trailing spaces, reflowing that dirties only changed lines, and the caret at a wrap.
#include "support/objecttree.h"

#include "block.h"
#include "card.h"
#include "field.h"
#include "fontlist.h"
#include "line.h"
#include "paragraph.h"
#include "stack.h"
#include "unicodeprops.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Each character's unhinted advance at 12 pixels, rounded, from the DejaVu Sans file.
int advance(const char *s)
{
    static FT_Library lib = nullptr;
    static FT_Face face = nullptr;
    if (face == nullptr) {
        FcInit();
        FcPattern *p = FcNameParse(reinterpret_cast<const FcChar8 *>("DejaVu Sans"));
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult r;
        FcPattern *m = FcFontMatch(nullptr, p, &r);
        FcChar8 *file = nullptr;
        FcPatternGetString(m, FC_FILE, 0, &file);
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, reinterpret_cast<const char *>(file), 0, &face);
        FT_Set_Char_Size(face, 0, 12 * 64, 72, 72);
        FcPatternDestroy(m);
        FcPatternDestroy(p);
    }
    int w = 0;
    for (const char *c = s; *c != '\0'; c++) {
        FT_Load_Char(face, uint8_t(*c), FT_LOAD_NO_HINTING);
        w += int((face->glyph->linearHoriAdvance + 0x8000) >> 16);
    }
    return w;
}

class FieldLayout : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kxtest::openengine(false);
        stack = kxtest::liststack("Main");
        card = kxtest::numberedcards(stack, 1)[0];
        field = new KXField;
        stack->appendcontrol(field);
        card->newcontrol(field, false);
        field->setfontindex(stack->loadfont("DejaVu Sans", 12, 0x55));
        field->setflag(true, F_FONT);
        // A text area of 100 pixels with margins of 8: lines of 84.
        field->setrect(KXRectangle{0, 0, 100, 200});
        stack->open();
        ASSERT_NE(field->getopened(), 0);
    }
    void TearDown() override { kxtest::closeengine(false); }

    KXParagraph *para(const char *text)
    {
        field->settext(0, KXString(text), false);
        return field->getparagraphs();
    }
    std::vector<std::string> lines(KXParagraph *p)
    {
        p->layout();
        std::vector<std::string> out;
        for (KXLine *l = p->getlines(); l != p->getlines() + p->getlinecount(); l++) {
            uint16_t i, n;
            l->getindex(i, n);
            out.emplace_back(p->gettext() + i, n);
        }
        return out;
    }

    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXField *field = nullptr;
};

TEST_F(FieldLayout, TabsReachTheNextStop)
{
    KXParagraph *p = para("a\tb\tc\td");
    KXBlock *b = p->getblocks();
    const char *t = p->gettext();
    // Without stops: one stop every 8 spaces.
    int stop = 8 * advance(" ");
    EXPECT_EQ(b->gettabwidth(0, t, 1), stop);
    EXPECT_EQ(b->gettabwidth(stop, t, 1), stop) << "a tab on a stop reaches the next";

    field->settabstops({50, 100});
    struct {
        int32_t x;
        int32_t width;
    } position[] = {{0, 50}, {49, 1}, {50, 50}, {100, 50}, {130, 20}, {-5, 5}};
    for (const auto &c : position)
        EXPECT_EQ(b->gettabwidth(c.x, t, 1), c.width) << c.x;

    // Columns: the n-th tab goes to the n-th stop even when the text before is wider; a tab
    // already on its stop is 1 wide; past the stops they repeat by the last interval.
    field->setflag(true, F_VGRID);
    EXPECT_EQ(b->gettabwidth(80, t, 1), -30);
    EXPECT_EQ(b->gettabwidth(100, t, 3), 1);
    EXPECT_EQ(b->gettabwidth(120, t, 5), 30);
}

TEST_F(FieldLayout, RunsBreakAfterSpaces)
{
    struct {
        uint16_t left, right;
        bool can;
    } cases[] = {
        {'a', 'b', false},      {' ', 'b', true},        {'a', ' ', false},
        {0x4E00, 0x4E00, true}, {0x4E00, 0x3002, false}, {'a', 0x4E00, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KXUnicodeCanBreakBetween(c.left, c.right), c.can) << c.left << " " << c.right;

    // No break inside and wider than the space: false, nothing found within the space; the
    // paragraph's end is the only break.
    KXParagraph *p = para("abcdefgh");
    uint16_t bi = 99;
    bool found = true;
    EXPECT_FALSE(p->getblocks()->fit(0, advance("abc"), field->getfont(), bi, found));
    EXPECT_EQ(bi, 8);
    EXPECT_FALSE(found);

    // Trailing spaces stay on the line: the break lies after them.
    p = para("ab   cd");
    EXPECT_FALSE(p->getblocks()->fit(0, advance("ab  "), field->getfont(), bi, found));
    EXPECT_EQ(bi, 5);
    EXPECT_TRUE(found);
}

TEST_F(FieldLayout, LinesWrapAtTheTextWidth)
{
    // 84 pixels a line.
    struct {
        const char *text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"short", {"short"}},
        {"aaaa bbbb cccc dddd eeee", {"aaaa bbbb ", "cccc dddd ", "eeee"}},
        // A word longer than the line stays whole; the next word starts the next line.
        {"mmmmmmmmmmmmmmm mm", {"mmmmmmmmmmmmmmm ", "mm"}},
    };
    ASSERT_LE(advance("aaaa bbbb "), 84);
    ASSERT_GT(advance("aaaa bbbb cccc"), 84);
    ASSERT_GT(advance("mmmmmmmmmmmmmmm"), 84);
    for (const auto &c : cases) {
        KXParagraph *p = para(c.text);
        EXPECT_EQ(lines(p), c.lines) << c.text;
        EXPECT_EQ(p->getheight(0), c.lines.size() * 16) << "lines of 14 + 2";
    }
    // dontWrap keeps one line.
    field->setflag(true, F_DONT_WRAP);
    KXParagraph *p = para("aaaa bbbb cccc dddd eeee");
    EXPECT_EQ(lines(p).size(), 1u);
    EXPECT_EQ(p->getwidth(), advance("aaaa bbbb cccc dddd eeee"));
}

TEST_F(FieldLayout, ReflowDirtiesOnlyChangedLines)
{
    KXParagraph *p = para("aaaa bbbb cccc dddd eeee");
    p->layout();
    p->clean();
    p->markstale();
    p->layout();
    for (KXLine *l = p->getlines(); l != p->getlines() + p->getlinecount(); l++)
        EXPECT_EQ(l->getdirtywidth(), 0) << "the same breaks";
    // A narrower field: more lines, each changed, the new ones dirty.
    field->setrect(KXRectangle{0, 0, 70, 200});
    p->markstale();
    p->layout();
    EXPECT_EQ(lines(p).size(), 5u);
    for (KXLine *l = p->getlines(); l != p->getlines() + p->getlinecount(); l++)
        EXPECT_NE(l->getdirtywidth(), 0);
    // Wider again: the surplus lines go.
    field->setrect(KXRectangle{0, 0, 100, 200});
    p->markstale();
    EXPECT_EQ(lines(p).size(), 3u);
}

TEST_F(FieldLayout, DirtyBandCoversTheChangedLines)
{
    // Three lines of 16 pixels in a text width of 84: "aaaa bbbb ", "cccc dddd ", "eeee".
    KXParagraph *p = para("aaaa bbbb cccc dddd eeee");
    ASSERT_EQ(lines(p).size(), 3u);
    p->clean();
    KXRectangle r = p->getdirty(0, 0);
    EXPECT_EQ(r.width, 0) << "clean lines give no band";
    EXPECT_EQ(r.height, 0);

    struct {
        uint16_t si, ei, align, fixedheight;
        int16_t indent;
        int x, y, width, height;
    } cases[] = {
        // The second line alone: its top, its height, its width.
        {12, 12, 0, 0, 0, 0, 16, advance("cccc dddd "), 16},
        // From the first line to the last: the widest of them.
        {2, 21, 0, 0, 0, 0, 0, advance("cccc dddd "), 48},
        // Fixed line heights place and size the band by them.
        {21, 21, 0, 20, 0, 0, 40, advance("eeee"), 20},
        // Centred and right-aligned bands sit where those lines are drawn.
        {12, 12, 0x200, 0, 0, (84 - advance("cccc dddd ")) / 2, 16, advance("cccc dddd "), 16},
        {21, 21, 0x400, 0, 0, 84 - advance("eeee"), 32, advance("eeee"), 16},
        // The first line's width counts its indent.
        {1, 1, 0, 0, 10, 0, 0, advance("aaaa bbbb ") + 10, 16},
    };
    ASSERT_LE(advance("aaaa bbbb ") + 10, 84);
    for (const auto &c : cases) {
        field->setfirstindent(c.indent);
        p->markstale();
        p->layout();
        p->clean();
        p->marklines(c.si, c.ei);
        r = p->getdirty(c.align, c.fixedheight);
        EXPECT_EQ(r.x, c.x) << c.si << "-" << c.ei;
        EXPECT_EQ(r.y, c.y) << c.si << "-" << c.ei;
        EXPECT_EQ(r.width, c.width) << c.si << "-" << c.ei;
        EXPECT_EQ(r.height, c.height) << c.si << "-" << c.ei;
    }
    field->setfirstindent(0);

    // Text typed into the second line dirties it and the lines whose text moved after it.
    p->markstale();
    p->layout();
    p->clean();
    p->setfocusedindex(14);
    p->finsert(KXString("x"), false);
    p->layout();
    r = p->getdirty(0, 0);
    EXPECT_EQ(r.y, 16);
    EXPECT_EQ(r.height, 32);
    p->clean();
    EXPECT_EQ(p->getdirty(0, 0).height, 0);
}

TEST_F(FieldLayout, CaretAtAWrapStartsTheNextLine)
{
    KXParagraph *p = para("aaaa bbbb cccc");
    ASSERT_EQ(lines(p).size(), 2u);
    KXRectangle r = p->getcursorrect(10, 0, 0, field->getfont());
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 1 + 16);
    EXPECT_EQ(r.height, 14);
    EXPECT_EQ(p->getyextent(10, 0), 1 + 16) << "the bottom of the earlier line";
    int32_t x, y;
    p->indextoloc(7, 0, 0, x, y, field->getfont());
    EXPECT_EQ(x, advance("aaaa bb"));
    EXPECT_EQ(y, 1);
    // The character under a point, and the nearest boundary.
    EXPECT_EQ(p->getindexat(advance("aaaa b") + 1, 3, 0, 0, true, field->getfont()), 6);
    EXPECT_EQ(p->getindexat(advance("c") / 2 + 1, 20, 0, 0, false, field->getfont()), 11);
}

} // namespace
