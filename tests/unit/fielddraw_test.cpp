// A field drawn into a memory context in DejaVu Sans 12 (advances read here from the font
// with FreeType): text inside its glyph boxes and background outside, scrolling, hilited
// lines of a list field, the found box, underline, and the grid at the tab stops.
#include "support/objecttree.h"

#include "card.h"
#include "context.h"
#include "field.h"
#include "fontlist.h"
#include "image.h"
#include "offscreen.h"
#include "paragraph.h"
#include "properties.h"
#include "scrollbar.h"
#include "stack.h"
#include "startup.h"
#include "support/pngdump.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The unhinted advances at 12 pixels, rounded, from the DejaVu Sans file.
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

const uint32_t WHITE = 0xFFFFFFFF;

// Dark: every channel below the middle.
bool dark(uint32_t p)
{
    return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
}

// The field 0,0,120,100 with a border of 2: its text area is 2,2,116,96. With margins of 8 a
// paragraph's left edge is 2 + 8 - 2 = 8 and the first one's top 2 + 8 - 6 = 4. Lines are
// fixed at the text height 16 with a descent of 2 (12 / 7 + 1): ascent 14, so the first
// baseline is 4 + 14 - 1 = 17 and each next one 16 lower.
const int LEFT = 8, BASE = 17, STEP = 16;

class FieldDraw : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kxtest::openengine(false);
        KXlook = 4;
        stack = kxtest::liststack("Main");
        card = kxtest::numberedcards(stack, 1)[0];
        field = new KXField;
        stack->appendcontrol(field);
        card->newcontrol(field, false);
        field->setfontindex(stack->loadfont("DejaVu Sans", 12, 0x55));
        field->setflag(true, F_FONT);
        field->setrect(KXRectangle{0, 0, 120, 100});
        stack->open();
        ASSERT_NE(field->getopened(), 0);
        dc.reset(KXQuickDrawContext::create_with_parameters(120, 100, false, false, KXG_defaultcolors()));
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override
    {
        dc.reset();
        kxtest::closeengine(false);
    }
    void draw(const char *name)
    {
        dc->setclip({0, 0, 120, 100});
        field->draw(dc.get(), {0, 0, 120, 100}, false);
        KXBitmap *b = dc->lock();
        pngdump::write(name, reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
        dc->unlock(b);
    }
    uint32_t at(int x, int y)
    {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
        dc->unlock(b);
        return v;
    }
    // Dark pixels in [x0, x1) x [y0, y1).
    int darkin(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += dark(at(x, y));
        return n;
    }

    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXField *field = nullptr;
    std::unique_ptr<KXQuickDrawContext> dc;
};

} // namespace

TEST_F(FieldDraw, TextInsideItsGlyphBoxesOnTheBackground)
{
    field->settext(0, KXString("Hello\nWorld"), false);
    draw("field-text");
    int w1 = advance("Hello"), w2 = advance("World");
    // Each line's ink lies between its left edge and its advance, above its baseline.
    EXPECT_GT(darkin(LEFT, BASE - 12, LEFT + w1, BASE + 1), 20);
    EXPECT_GT(darkin(LEFT, BASE + STEP - 12, LEFT + w2, BASE + STEP + 1), 20);
    // Left of the text, right of it and below the last line: the opaque field's background,
    // white in the field's own hilite of its background.
    EXPECT_EQ(darkin(3, 3, LEFT, 60), 0);
    EXPECT_EQ(darkin(LEFT + w1 + 2, 3, 116, BASE - 1), 0);
    EXPECT_EQ(darkin(3, BASE + STEP + 4, 116, 96), 0);
    EXPECT_EQ(at(60, 60), WHITE);
}

TEST_F(FieldDraw, ACharacterStandingForAnImageDrawsTheImage)
{
    // A red image 10 wide and 20 high, named "pic" in the field's stack.
    KXImage *image = new KXImage;
    KXPixels pixels;
    pixels.width = 10;
    pixels.height = 20;
    pixels.pixels.assign(200, 0xFF0000);
    pixels.mask.assign(200, 1);
    image->storepixels(pixels, KXCompression());
    image->setrect({60, 60, 10, 20});
    image->setname_cstring("pic");
    stack->appendcontrol(image);

    // Lines as high as their runs: the image's rises 20 + 2 above the baseline, the text's
    // 2 below it, so the baseline lies 4 + 22 - 1 = 25 down. The image fills its run's box,
    // 10 wide from the text's left edge and 20 high up to the baseline; "b" follows it.
    field->setflag(false, F_FIXED_HEIGHT);
    field->settext(0, KXString("ab"), false);
    ASSERT_EQ(field->settextatts(0, P_IMAGESOURCE, KXString("pic"), 0, 1), ES_NORMAL);
    draw("field-image");
    const uint32_t RED = 0xFFFF0000u;
    const int base = 25;
    struct {
        int x, y;
        bool red;
    } cases[] = {
        {LEFT, base - 20, true},      {LEFT + 9, base - 20, true},  {LEFT, base - 1, true},
        {LEFT + 9, base - 1, true},   {LEFT - 1, base - 10, false}, {LEFT + 10, base - 10, false},
        {LEFT + 4, base - 21, false}, {LEFT + 4, base, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(at(c.x, c.y) == RED, c.red) << c.x << "," << c.y;
    EXPECT_GT(darkin(LEFT + 10, base - 12, LEFT + 10 + advance("b"), base + 1), 10) << "the text after it";
}

TEST_F(FieldDraw, ScrollingMovesTheTextUp)
{
    // The first line is empty, the second holds the text; enough lines follow to scroll.
    field->settext(0, KXString("\nMMMM\n\n\n\n\n\n\n"), false);
    draw("field-unscrolled");
    int w = advance("MMMM");
    EXPECT_EQ(darkin(LEFT, BASE - 12, LEFT + w, BASE + 1), 0);
    EXPECT_GT(darkin(LEFT, BASE + STEP - 12, LEFT + w, BASE + STEP + 1), 20);
    field->vscroll(STEP, false);
    EXPECT_EQ(field->getscrolly(), STEP);
    dc.reset(KXQuickDrawContext::create_with_parameters(120, 100, false, false, KXG_defaultcolors()));
    draw("field-scrolled");
    EXPECT_GT(darkin(LEFT, BASE - 12, LEFT + w, BASE + 1), 20);
    EXPECT_EQ(darkin(LEFT, BASE + STEP - 12, LEFT + w, BASE + STEP + 1), 0);
}

TEST_F(FieldDraw, ListFieldFillsItsHilitedLineInTheHiliteColour)
{
    // Outside the Macintosh look selected text takes the background colour.
    KXlook = 5;
    field->setflag(true, F_LIST_BEHAVIOR);
    field->settext(0, KXString("one\ntwo\nthree"), false);
    field->seltext(4, 4, false); // the second line
    draw("field-list");
    KXColor hilite{};
    drawable *pattern = nullptr;
    int16_t px, py;
    ASSERT_TRUE(field->getforecolor(2, false, false, hilite, pattern, px, py, dc.get(), field));
    uint32_t fill = 0xFF000000u | (hilite.pixel & 0xFFFFFF);
    // Past the line's text, inside the band of the text area less the margins.
    int y = BASE + STEP - 5;
    EXPECT_EQ(at(100, y), fill);
    EXPECT_EQ(at(LEFT + 2 + advance("two") + 4, y), fill);
    EXPECT_EQ(at(100, y - STEP), WHITE) << "the first line is not hilited";
    EXPECT_EQ(at(100, y + STEP), WHITE) << "nor the third";
    // The hilited line's text is light on the dark band, the others dark on white.
    int w = advance("two"), light = 0;
    for (int yy = BASE + STEP - 10; yy <= BASE + STEP; yy++)
        for (int x = LEFT; x < LEFT + w; x++)
            light += at(x, yy) != fill && !dark(at(x, yy));
    EXPECT_GT(light, 10);
    EXPECT_GT(darkin(LEFT, BASE - 10, LEFT + advance("one"), BASE + 1), 10);
}

TEST_F(FieldDraw, FoundBoxAndUnderline)
{
    // The found range "bbb" of "aaa bbb" is framed over the line's full height.
    KXParagraph *p = nullptr;
    field->settext(0, KXString("aaa bbb"), false);
    p = field->getparagraphs();
    dc->setclip({0, 0, 120, 100});
    dc->setforeground(dc->getwhite());
    dc->fillrect({0, 0, 120, 100});
    dc->setforeground(dc->getblack());
    p->draw(dc.get(), 10, 20, 0, 14, 2, 4, 7, 0, 0, 0, 0, 10, 100, "DejaVu Sans", 12, 0x55, field->getfont());
    int l = 10 + advance("aaa "), r = 10 + advance("aaa bbb");
    EXPECT_TRUE(dark(at(l, 28))) << "left edge";
    EXPECT_TRUE(dark(at(r - 1, 28))) << "right edge";
    EXPECT_TRUE(dark(at((l + r) / 2, 20))) << "top edge";
    EXPECT_TRUE(dark(at((l + r) / 2, 35))) << "bottom edge";
    EXPECT_FALSE(dark(at(l - 1, 21))) << "inside the space before the box";
    EXPECT_FALSE(dark(at(r, 28))) << "right of the box";

    // Underlined text: a line one pixel under the baseline, across the space between words.
    field->settextatts(0, P_TEXTSTYLE, KXString("underline"), 0, 7);
    dc.reset(KXQuickDrawContext::create_with_parameters(120, 100, false, false, KXG_defaultcolors()));
    draw("field-underline");
    int space = LEFT + advance("aaa") + 1;
    EXPECT_TRUE(dark(at(space, BASE + 1)));
    EXPECT_FALSE(dark(at(space, BASE + 3)));
    EXPECT_FALSE(dark(at(space, BASE - 3)));
}

TEST_F(FieldDraw, VerticalGridAtTheTabStops)
{
    // One stop of 50: lines at 50 and 100 from the text area's left (2); stops 30 and 80:
    // at 30, 80 and then every 50.
    struct {
        std::vector<uint16_t> stops;
        std::vector<int> lines;
    } cases[] = {{{50}, {52, 102}}, {{30, 80}, {32, 82}}};
    for (const auto &c : cases) {
        field->settabstops(c.stops);
        field->setflag(true, F_VGRID);
        field->setflag(true, F_DONT_WRAP);
        field->settext(0, KXString(""), false);
        dc.reset(KXQuickDrawContext::create_with_parameters(120, 100, false, false, KXG_defaultcolors()));
        draw("field-vgrid");
        for (int x : c.lines) {
            EXPECT_TRUE(dark(at(x, 60))) << x;
            EXPECT_FALSE(dark(at(x + 1, 60))) << x + 1;
            EXPECT_FALSE(dark(at(x - 1, 60))) << x - 1;
        }
    }
}

TEST_F(FieldDraw, HugeTextExtremeSizesAndMissingFontsDrawWithoutHarm)
{
    // A line of 10 million characters without a break, and then 100 MB in one line with
    // spaces: laid out, measured and drawn; the formatted sizes stay defined.
    for (const char *fill : {"x", "x "}) {
        std::string big;
        size_t n = fill[1] == ' ' ? 100u << 20 : 10u * 1000 * 1000;
        big.reserve(n);
        while (big.size() < n)
            big += fill;
        big.resize(n);
        field->settext(0, KXString(big.data(), uint32_t(big.size())), false);
        EXPECT_GT(field->getformattedheight(), 0) << fill;
        EXPECT_GT(field->getformattedwidth(), 0) << fill;
        draw("field-huge");
        EXPECT_GT(darkin(LEFT, BASE - 8, 110, BASE + 1), 10) << fill;
    }

    // Sizes 0 and 65,535 and a font that is not installed: a defined layout and a drawing
    // that stays inside the field.
    field->settext(0, KXString("Some text"), false);
    struct {
        const char *name;
        uint16_t size;
    } fonts[] = {{"DejaVu Sans", 0}, {"DejaVu Sans", 65535}, {"No Such Font Here", 12}};
    for (const auto &c : fonts) {
        field->setfontindex(stack->loadfont(c.name, c.size, 0x55));
        field->recompute();
        EXPECT_GE(field->getformattedheight(), 0) << c.name << " " << c.size;
        dc.reset(KXQuickDrawContext::create_with_parameters(120, 100, false, false, KXG_defaultcolors()));
        draw("field-font");
    }
    // The missing font falls back to an installed face: its text is drawn.
    EXPECT_GT(darkin(LEFT, 3, 110, 30), 10);
}

TEST_F(FieldDraw, TheVerticalScrollbarFollowsTheTextAndTheTextItsThumb)
{
    // A scrollbar 20 wide along the right edge inside the border: x 99 to 119, y 1 to 99. The
    // text area loses 19 of its width and keeps its height of 96 (the border shown).
    field->setflag(true, F_SHOW_BORDER);
    KXScrollbar *sb = new KXScrollbar;
    field->setflag(true, F_VSCROLLBAR);
    field->setvscrollbar(sb);
    sb->open();
    field->setsbrects();
    const KXRectangle &r = sb->getrect();
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{99, 1, 20, 98}));
    EXPECT_EQ(field->getfrect().width, 97);

    // 20 lines of 16: the scroll range is 8 + 320 + 8 - 12 = 324, the thumb as large as the
    // view (96) and a line step of the text height (16).
    std::string text;
    for (int i = 0; i < 20; i++)
        text += "L\n";
    text.pop_back();
    field->settext(0, KXString(text.c_str()), false);
    draw("field-vscrollbar");
    double thumb = -1;
    sb->getthumb(thumb);
    EXPECT_EQ(thumb, 0.0);
    EXPECT_EQ(sb->getthumbsize(), 96.0);
    EXPECT_EQ(sb->getlineinc(), 16.0);
    EXPECT_EQ(sb->getendvalue(), 324.0);
    // The scrollbar is drawn: its frame and arrows darken its column, the text's right part
    // stays blank.
    EXPECT_GT(darkin(99, 1, 119, 99), 20);

    // Twice the lines: the range follows the content.
    field->settext(0, KXString((text + "\n" + text).c_str()), false);
    draw("field-vscrollbar-longer");
    EXPECT_EQ(sb->getendvalue(), 8 + 640 + 8 - 12.0);

    // The text scrolls: the thumb moves with it.
    field->vscroll(100, false);
    field->resetscrollbars(true);
    sb->getthumb(thumb);
    EXPECT_EQ(thumb, 100.0);

    // The thumb moves (a drag): the text follows by its whole part; far past the end it stops
    // at the last page (644 - 96).
    sb->update(250.75, "scrollbarDrag");
    field->readscrollbars();
    EXPECT_EQ(field->getscrolly(), 250);
    sb->update(5000.0, "scrollbarDrag");
    field->readscrollbars();
    EXPECT_EQ(field->getscrolly(), 644 - 96);

    // Short text again: the whole content is in view, the thumb fills the range and the text
    // is back at its top.
    field->settext(0, KXString("L"), false);
    draw("field-vscrollbar-short");
    sb->getthumb(thumb);
    EXPECT_EQ(thumb, 0.0);
    EXPECT_EQ(field->getscrolly(), 0);
    EXPECT_EQ(sb->getthumbsize(), sb->getendvalue());
}
