// The font list: the cache of fonts by name, size and style, the native style bits, metrics,
// the per-byte widths measured against the font's own advances (read here with FreeType), UTF-16
// shaping with fallback faces, glyph coverage inside a clip, and the font functions' lists.

#include "execpoint.h"
#include "fontlist.h"
#include "offscreen.h"

#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The file of the "DejaVu Sans" face as fontconfig finds it.
std::string dejavufile(bool bold = false)
{
    FcInit();
    FcPattern *p = FcNameParse(reinterpret_cast<const FcChar8 *>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern *m = FcFontMatch(nullptr, p, &r);
    std::string file;
    FcChar8 *f = nullptr;
    if (m != nullptr && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch)
        file = reinterpret_cast<const char *>(f);
    if (m != nullptr)
        FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
}

// The font's own measures of characters, read with FreeType: each character's unhinted advance
// at size pixels, rounded to whole pixels.
class Advances
{
  public:
    Advances(const std::string &file, unsigned size)
    {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, file.c_str(), 0, &face);
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    }
    ~Advances()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    int width(uint32_t ch)
    {
        FT_Load_Char(face, ch, FT_LOAD_NO_HINTING);
        return int((face->glyph->linearHoriAdvance + 0x8000) >> 16);
    }
    int width(const char *ascii)
    {
        int w = 0;
        for (const char *p = ascii; *p != '\0'; p++)
            w += width(uint32_t(uint8_t(*p)));
        return w;
    }
    // The pixel ascent plus descent of the face at this size.
    int extent() const
    {
        return int(face->size->metrics.ascender >> 6) + int((-face->size->metrics.descender) >> 6);
    }

    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

std::string text(KXExecPoint &ep)
{
    const KXString &s = ep.getsvalue();
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

std::vector<uint16_t> utf16(const char *ascii)
{
    std::vector<uint16_t> u;
    for (const char *p = ascii; *p != '\0'; p++)
        u.push_back(uint8_t(*p));
    return u;
}

int32_t width16(KXFontStruct *font, const std::vector<uint16_t> &u)
{
    return KXF_textwidth(font, reinterpret_cast<const char *>(u.data()), uint32_t(u.size() * 2), true);
}

} // namespace

TEST(FontList, FontsAreMadeOncePerNameSizeAndStyle)
{
    KXFontlist list;
    uint16_t twelve = 12, fourteen = 14, any = 0;
    KXFontStruct *a = list.getfont("Helvetica", twelve, 0x55);
    EXPECT_EQ(list.getfont("Helvetica", twelve, 0x55), a);
    KXFontStruct *b = list.getfont("Helvetica", fourteen, 0x55);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->size, 14);
    EXPECT_EQ(twelve, 12) << "the size is not changed";

    // Size 0 matches any size and style of the name; names compare without regard to case.
    KXFontStruct *bold = list.getfont("Geneva", twelve, 0x56);
    EXPECT_EQ(list.getfont("geneva", any, 0x55), bold);
    EXPECT_EQ(bold->style, FS_BOLD);

    const char *name = nullptr;
    uint16_t size = 0, style = 0;
    uint8_t charset = 99;
    ASSERT_TRUE(list.getfontstructinfo(name, size, style, charset, b));
    EXPECT_STREQ(name, "Helvetica");
    EXPECT_EQ(size, 14);
    EXPECT_EQ(style, 0x55);
    EXPECT_EQ(charset, 99) << "the charset is not written";
    KXFontStruct other;
    EXPECT_FALSE(list.getfontstructinfo(name, size, style, charset, &other));
}

TEST(FontList, StyleWordsBecomeNativeStyleBits)
{
    struct {
        uint16_t word;
        uint16_t native;
    } cases[] = {
        {0x55, 0},
        {0x56, FS_BOLD},
        {0x59, FS_BOLD},
        {0x155, FS_ITALIC},
        {0x255, FS_ITALIC},
        {0x45, FS_CONDENSED},
        {0x65, FS_EXTENDED},
        {0x1156, FS_BOLD | FS_ITALIC}, // weight 6, expand 5, italic; underline reaches nothing
        {0x3055, 0},                   // underline and strikeout are not native bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(KXF_nativestyle(c.word), c.native) << std::hex << c.word;
}

TEST(FontList, MetricsFollowTheSize)
{
    std::string file = dejavufile();
    ASSERT_FALSE(file.empty());
    KXFontlist list;
    for (uint16_t size : {9, 12, 24, 48}) {
        Advances font(file, size);
        KXFontStruct *f = list.getfont("DejaVu Sans", size, 0x55);
        EXPECT_EQ(f->descent, size / 7 + 1) << size;
        EXPECT_EQ(f->ascent, size - 1 + (font.extent() > size ? 1 : 0)) << size;
        EXPECT_NE(f->family, 0) << "an installed family has its number";
        EXPECT_EQ(f->charset, 0);
        EXPECT_EQ(f->unicode, 0);
    }
    uint16_t twelve = 12;
    EXPECT_EQ(list.getfont("DejaVu Sans", twelve, 0x55)->descent, 2);
}

TEST(FontList, ByteWidthsAreTheFontsOwnAdvances)
{
    std::string file = dejavufile();
    ASSERT_FALSE(file.empty());
    KXFontlist list;
    for (uint16_t size : {10, 12, 17}) {
        Advances font(file, size);
        KXFontStruct *f = list.getfont("DejaVu Sans", size, 0x55);
        for (int c : {'a', 'W', ' ', '.', '0'})
            EXPECT_EQ(f->widths[c], font.width(uint32_t(c))) << size << " " << char(c);
        // Mac Roman 0x8E is e acute, 0xA5 the bullet.
        EXPECT_EQ(f->widths[0x8E], font.width(0xE9u)) << size;
        EXPECT_EQ(f->widths[0xA5], font.width(0x2022u)) << size;
        // Control characters have no width.
        EXPECT_EQ(f->widths[0x0D], 0);
        EXPECT_EQ(f->wide, 0);

        const char *s = "Hello, World";
        EXPECT_EQ(KXF_textwidth(f, s, uint32_t(strlen(s)), false), font.width(s)) << size;
        EXPECT_EQ(KXF_textwidth(f, "\x8E\x8E", 2, false), 2 * font.width(0xE9u));
        EXPECT_EQ(KXF_textwidth(f, s, 0, false), 0);
    }
    EXPECT_EQ(KXF_textwidth(nullptr, "abc", 3, false), 0);
}

TEST(FontList, BoldTakesTheBoldFace)
{
    std::string file = dejavufile(true);
    ASSERT_FALSE(file.empty());
    KXFontlist list;
    uint16_t size = 12;
    Advances bold(file, size);
    KXFontStruct *f = list.getfont("DejaVu Sans", size, 0x57);
    EXPECT_EQ(KXF_textwidth(f, "Mmm", 3, false), bold.width("Mmm"));
}

TEST(FontList, ClassicNamesTakeTheConfiguredFaces)
{
    std::string file = dejavufile();
    ASSERT_FALSE(file.empty());
    KXFontlist list;
    uint16_t size = 12;
    Advances dejavu(file, size);
    const char *s = "Kinetrix draws";
    // Geneva is taken by DejaVu Sans; fixed by the face of Chicago (DejaVu Sans too).
    for (const char *name : {"Geneva", "GENEVA", "fixed"}) {
        KXFontStruct *f = list.getfont(name, size, 0x55);
        EXPECT_NE(f->family, 0) << name;
        EXPECT_EQ(KXF_textwidth(f, s, uint32_t(strlen(s)), false), dejavu.width(s)) << name;
    }
    // A name nobody knows is the system font at the size asked for: it measures and draws.
    KXFontStruct *unknown = list.getfont("No Such Family Anywhere", size, 0x55);
    EXPECT_EQ(unknown->family, 0);
    EXPECT_EQ(unknown->size, 12);
    EXPECT_GT(KXF_textwidth(unknown, s, uint32_t(strlen(s)), false), 0);
}

TEST(FontList, LanguageSuffixGivesTheCharset)
{
    KXFontlist list;
    uint16_t size = 12;
    KXFontStruct *j = list.getfont("DejaVu Sans,Japanese", size, 0x55);
    EXPECT_EQ(j->charset, 2);
    EXPECT_EQ(j->unicode, 1);
    for (int b = 0; b < 256; b++)
        ASSERT_EQ(j->widths[b], 0) << "no width table for a charset font";
    KXFontStruct *u = list.getfont("DejaVu Sans,Unicode", size, 0x55);
    EXPECT_EQ(u->charset, 17);
    KXFontStruct *bad = list.getfont("DejaVu Sans,Klingon", size, 0x55);
    EXPECT_EQ(bad->charset, 0);
    EXPECT_EQ(bad->unicode, 0);
    EXPECT_NE(j, list.getfont("DejaVu Sans", size, 0x55)) << "the suffix is part of the name";
}

TEST(FontList, Utf16TextIsShaped)
{
    std::string file = dejavufile();
    ASSERT_FALSE(file.empty());
    KXFontlist list;
    uint16_t size = 16;
    KXFontStruct *f = list.getfont("DejaVu Sans", size, 0x55);
    Advances font(file, size);
    // Without kerning pairs the shaped width is the sum of the advances (within the rounding
    // of the sum against the rounding of each character).
    int32_t w = width16(f, utf16("mill"));
    EXPECT_NEAR(w, font.width("mill"), 1);
    EXPECT_EQ(width16(f, {}), 0);
    // An odd byte count ignores the half unit.
    std::vector<uint16_t> m = utf16("m");
    EXPECT_EQ(KXF_textwidth(f, reinterpret_cast<const char *>(m.data()), 3, true), font.width("m"));

    // A character the face lacks is measured in a face that has it, when the machine has one.
    const uint32_t han = 0x4E2D;
    FcCharSet *cs = FcCharSetCreate();
    FcCharSetAddChar(cs, han);
    FcPattern *p = FcPatternCreate();
    FcPatternAddCharSet(p, FC_CHARSET, cs);
    FcObjectSet *os = FcObjectSetBuild(FC_FILE, (char *)nullptr);
    FcFontSet *set = FcFontList(nullptr, p, os);
    bool some = set != nullptr && set->nfont > 0;
    if (set != nullptr)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    FcCharSetDestroy(cs);
    if (some) {
        EXPECT_GT(width16(f, {uint16_t(han)}), 0);
    }
    // A lone surrogate does not stop the measure.
    EXPECT_GE(width16(f, {0xD800, 'm'}), font.width("m"));
}

TEST(FontList, ExtremeSizesGiveDefinedFonts)
{
    KXFontlist list;
    uint16_t zero = 0, huge = 65535;
    // Size 0 as a request matches any font of the name: on an empty list it makes one.
    KXFontStruct *z = list.getfont("DejaVu Sans", zero, 0x55);
    EXPECT_EQ(z->size, 0);
    EXPECT_EQ(z->descent, 1);
    EXPECT_EQ(z->ascent, 0);
    EXPECT_EQ(KXF_textwidth(z, "abc", 3, false), 0);
    std::vector<uint16_t> u = utf16("abc");
    EXPECT_EQ(width16(z, u), 0);

    KXFontStruct *h = list.getfont("DejaVu Sans", huge, 0x55);
    EXPECT_EQ(h->descent, 65535 / 7 + 1);
    EXPECT_EQ(h->wide, 1);
    EXPECT_EQ(h->widths['m'], 255);
    std::string file = dejavufile();
    Advances font(file, 65535);
    EXPECT_EQ(KXF_textwidth(h, "m", 1, false), font.width("m")) << "measures keep the exact width";
}

namespace
{

// A small coverage buffer.
struct Canvas {
    static const int W = 40, H = 30;
    uint8_t cov[H][W] = {};
    int outside = 0;
    int calls = 0;
};

void plot(void *target, int32_t y, int32_t x, int32_t length, uint8_t coverage)
{
    Canvas *c = static_cast<Canvas *>(target);
    c->calls++;
    for (int32_t i = 0; i < length; i++) {
        if (y < 0 || y >= Canvas::H || x + i < 0 || x + i >= Canvas::W) {
            c->outside++;
            continue;
        }
        c->cov[y][x + i] = std::max(c->cov[y][x + i], coverage);
    }
}

} // namespace

TEST(FontList, GlyphsCoverTheirBoxesInsideTheClip)
{
    std::string file = dejavufile();
    KXFontlist list;
    uint16_t size = 20;
    KXFontStruct *f = list.getfont("DejaVu Sans", size, 0x55);
    Advances font(file, size);

    // "l" at baseline 20: its stem stands between the baseline and the ascent.
    Canvas c;
    int32_t w = KXF_drawtext(f, "l", 1, false, 5, 20, 0, 0, Canvas::W, Canvas::H, plot, &c);
    EXPECT_EQ(w, font.width("l"));
    EXPECT_EQ(c.outside, 0);
    int stem = 0;
    for (int x = 5; x < 5 + w; x++)
        if (c.cov[12][x] == 255)
            stem++;
    EXPECT_GE(stem, 1) << "the stem is covered fully halfway up";
    for (int y = 0; y < Canvas::H; y++) {
        EXPECT_EQ(c.cov[y][0], 0) << "left of the pen";
        EXPECT_EQ(c.cov[y][Canvas::W - 1], 0);
    }
    for (int x = 0; x < Canvas::W; x++)
        EXPECT_EQ(c.cov[Canvas::H - 1][x], 0) << "below the baseline";

    // A clip keeps every span inside it.
    Canvas clipped;
    KXF_drawtext(f, "l", 1, false, 5, 20, 0, 0, Canvas::W, 12, plot, &clipped);
    for (int y = 12; y < Canvas::H; y++)
        for (int x = 0; x < Canvas::W; x++)
            ASSERT_EQ(clipped.cov[y][x], 0);
    EXPECT_EQ(clipped.cov[11][5 + stem / 2 + 1] | clipped.cov[11][6] | clipped.cov[11][7], 255);

    // UTF-16 text draws too.
    Canvas u;
    std::vector<uint16_t> l = utf16("l");
    KXF_drawtext(f, reinterpret_cast<const char *>(l.data()), 2, true, 5, 20, 0, 0, Canvas::W, Canvas::H,
                 plot, &u);
    EXPECT_EQ(memcmp(u.cov, c.cov, sizeof c.cov), 0);

    // The largest size draws only what falls inside the clip.
    uint16_t huge = 65535;
    KXFontStruct *h = list.getfont("DejaVu Sans", huge, 0x55);
    Canvas big;
    KXF_drawtext(h, "l", 1, false, 0, 30000, 0, 0, Canvas::W, Canvas::H, plot, &big);
    EXPECT_EQ(big.outside, 0);
}

namespace
{

// A canvas large enough for the largest cached glyph, with the pen origin well inside it.
struct Big {
    static const int W = 560, H = 420, X = 140, Y = 320;
    std::vector<uint8_t> cov = std::vector<uint8_t>(size_t(W) * H);
    int outside = 0;
    int covered = 0;
};

void bigplot(void *target, int32_t y, int32_t x, int32_t length, uint8_t coverage)
{
    Big *b = static_cast<Big *>(target);
    for (int32_t i = 0; i < length; i++) {
        if (y < 0 || y >= Big::H || x + i < 0 || x + i >= Big::W) {
            b->outside++;
            continue;
        }
        uint8_t &c = b->cov[size_t(y) * Big::W + size_t(x + i)];
        c = std::max(c, coverage);
        b->covered++;
    }
}

// The coverage of glyph ch of font rendered straight from the font file at the origin with no
// clip, then moved by whole pixels to (Big::X, Big::Y): what a cached glyph must match whatever
// box it was rendered in.
void unclipped(KXFontStruct *font, uint32_t ch, Big &out)
{
    const char *path = nullptr;
    int index = 0;
    ASSERT_TRUE(KXF_fontfile(font, path, index));
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&lib);
    ASSERT_EQ(FT_New_Face(lib, path, index, &face), 0);
    FT_Set_Char_Size(face, 0, FT_F26Dot6(font->size) * 64, 72, 72);
    ASSERT_EQ(FT_Load_Char(face, ch, FT_LOAD_NO_HINTING), 0);
    FT_Outline *outline = &face->glyph->outline;
    FT_Matrix flip = {0x10000, 0, 0, -0x10000};
    FT_Outline_Transform(outline, &flip);
    FT_Raster_Params params;
    memset(&params, 0, sizeof params);
    params.source = outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = [](int row, int count, const FT_Span *spans, void *user) {
        for (int i = 0; i < count; i++)
            if (spans[i].coverage != 0)
                bigplot(user, row + Big::Y, spans[i].x + Big::X, spans[i].len, spans[i].coverage);
    };
    params.user = &out;
    params.clip_box.xMin = -32768;
    params.clip_box.yMin = -32768;
    params.clip_box.xMax = 32767;
    params.clip_box.yMax = 32767;
    FT_Outline_Render(lib, outline, &params);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

} // namespace

// Glyphs drawn at whole pixels come from the glyph cache; their coverage is byte for byte the
// font's own rendering without a clip, so nothing of a glyph is cut off: overhangs of a slanted
// face, descenders, accents and the largest size the cache keeps.
// Text drawn into a context is its colour over each pixel by the glyph's coverage: per byte
// colour x c / 255 + pixel x (255 - c) / 255, each rounded, at most 255; pixels it does not
// cover keep their colour. Bytes of the colour and the background that differ in every channel
// show a channel mixed with its neighbour's. The same holds with the glyph cut by a clip.
TEST(FontList, TextInAContextIsItsColourOverThePixelByTheCoverage)
{
    KXFontlist list;
    uint16_t size = 20;
    KXFontStruct *f = list.getfont("DejaVu Sans", size, 0x55);
    ASSERT_NE(f, nullptr);
    auto scale = [](uint32_t c, uint32_t a) {
        uint32_t t = c * a + 128;
        return (t + (t >> 8)) >> 8;
    };
    const uint32_t colours[][2] = {{0xE01080, 0x3060C0}, {0xFFFFFF, 0xFFFFFF}, {0x000000, 0xFF00FF}};
    for (const char *text : {"W", "@", "g"})
        for (const auto &c : colours)
            for (int bottom : {Canvas::H, 14}) {
                Canvas cov;
                KXF_drawtext(f, text, 1, false, 5, 22, 0, 0, Canvas::W, bottom, plot, &cov);
                std::unique_ptr<KXQuickDrawContext> dc(KXQuickDrawContext::create_with_parameters(
                    Canvas::W, Canvas::H, false, false, KXG_defaultcolors()));
                auto rgb = [](uint32_t pixel) {
                    return KXColor{pixel, uint16_t(((pixel >> 16) & 0xFF) * 257),
                                   uint16_t(((pixel >> 8) & 0xFF) * 257), uint16_t((pixel & 0xFF) * 257), 7};
                };
                dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
                dc->setforeground(rgb(c[1]));
                dc->fillrect({0, 0, Canvas::W, Canvas::H});
                dc->setforeground(rgb(c[0]));
                dc->setclip({0, 0, Canvas::W, uint16_t(bottom)});
                dc->drawtext(5, 22, text, 1, f, 0, false);
                KXBitmap *b = dc->lock();
                int partial = 0, wrong = 0;
                for (int y = 0; y < Canvas::H; y++)
                    for (int x = 0; x < Canvas::W; x++) {
                        uint32_t e = cov.cov[y][x], want = 0;
                        uint32_t fg = 0xFF000000u | c[0], bg = 0xFF000000u | c[1];
                        for (int shift = 0; shift < 32; shift += 8)
                            want |= std::min<uint32_t>(scale((fg >> shift) & 0xFF, e) +
                                                           scale((bg >> shift) & 0xFF, 255 - e),
                                                       255)
                                    << shift;
                        partial += e != 0 && e != 255;
                        wrong +=
                            reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] != want;
                    }
                dc->unlock(b);
                EXPECT_GT(partial, 10) << text;
                EXPECT_EQ(wrong, 0) << text << " " << std::hex << c[0] << " over " << c[1] << " clip bottom "
                                    << bottom;
            }
}

// A clip that keeps only a glyph's last column, or its last row, still shows that column or
// row as the whole glyph has it (drawn a second time, from the glyph cache, as well).
TEST(FontList, AClipAtAGlyphsEdgeKeepsThatEdge)
{
    KXFontlist list;
    uint16_t size = 20;
    KXFontStruct *f = list.getfont("DejaVu Sans", size, 0x55);
    ASSERT_NE(f, nullptr);
    for (const char *text : {"W", "g", "@"})
        for (int pass = 0; pass < 2; pass++) {
            Canvas whole;
            KXF_drawtext(f, text, 1, false, 5, 22, 0, 0, Canvas::W, Canvas::H, plot, &whole);
            int lastx = -1, lasty = -1;
            for (int y = 0; y < Canvas::H; y++)
                for (int x = 0; x < Canvas::W; x++)
                    if (whole.cov[y][x] != 0) {
                        lastx = std::max(lastx, x);
                        lasty = std::max(lasty, y);
                    }
            ASSERT_GT(lastx, 5);
            Canvas column, row;
            KXF_drawtext(f, text, 1, false, 5, 22, lastx, 0, Canvas::W, Canvas::H, plot, &column);
            KXF_drawtext(f, text, 1, false, 5, 22, 0, lasty, Canvas::W, Canvas::H, plot, &row);
            int shown = 0;
            for (int y = 0; y < Canvas::H; y++)
                for (int x = 0; x < Canvas::W; x++) {
                    EXPECT_EQ(column.cov[y][x], x == lastx ? whole.cov[y][x] : 0)
                        << text << " " << x << "," << y;
                    EXPECT_EQ(row.cov[y][x], y == lasty ? whole.cov[y][x] : 0)
                        << text << " " << x << "," << y;
                    shown += column.cov[y][x] != 0;
                }
            EXPECT_GT(shown, 0) << text;
        }
}

TEST(FontList, CachedGlyphsAreWhole)
{
    struct Case {
        uint16_t size;
        uint16_t style;
        const char *chars;
    };
    const Case cases[] = {
        {9, 0x55, "gjQ@W"}, // small: every edge pixel is partial
        {20, 0x55, "gjQ@W"},
        {20, 0x155, "fgjJ@"},  // italic: tops lean right of the advance, tails left of the pen
        {37, 0x56, "gy\200f"}, // bold; byte 0x80 is A with diaeresis in Mac Roman
        {256, 0x55, "gW"},     // the largest size kept in the cache
        {256, 0x155, "fj"},
    };
    KXFontlist list;
    for (const Case &c : cases) {
        uint16_t size = c.size;
        KXFontStruct *f = list.getfont("DejaVu Sans", size, c.style);
        ASSERT_NE(f, nullptr);
        for (const char *p = c.chars; *p != '\0'; p++) {
            SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.style) + " '" + *p + "'");
            uint32_t ch = uint8_t(*p) == 0x80 ? 0xC4 : uint8_t(*p);
            for (int pass = 0; pass < 2; pass++) { // the first draw renders the glyph, the second reuses it
                Big cached, whole;
                KXF_drawtext(f, p, 1, false, Big::X, Big::Y, 0, 0, Big::W, Big::H, bigplot, &cached);
                unclipped(f, ch, whole);
                EXPECT_GT(whole.covered, 0);
                EXPECT_EQ(whole.outside, 0) << "the canvas holds the whole glyph";
                EXPECT_EQ(cached.outside, 0);
                EXPECT_TRUE(cached.cov == whole.cov);
            }
        }
    }
}

TEST(FontList, FontFunctionsList)
{
    KXFontlist list;
    KXExecPoint ep;
    list.getfontstyles("anything", 0, ep);
    EXPECT_EQ(text(ep), "plain\nbold\nitalic\nbold-italic");
    list.getfontsizes("No Such Family Anywhere", ep);
    EXPECT_EQ(text(ep), "");
    // A configured classic name lists the sizes of the face that takes it: all of them.
    list.getfontsizes("Geneva", ep);
    std::string sizes = text(ep);
    EXPECT_EQ(sizes.substr(0, 4), "6\n7\n");
    EXPECT_EQ(sizes.substr(sizes.size() - 3), "\n72");
    list.getfontnames(ep, "");
    std::string names = "\n" + text(ep) + "\n";
    EXPECT_NE(names.find("\nDejaVu Sans\n"), std::string::npos);
}
