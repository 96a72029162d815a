// Inks: the per-pixel operation of every ink family on premultiplied pixels, with and without
// destination alpha, the row compositors' opacity, and the ink table's names and native flags.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "inks.h"

namespace
{

// Composites one source pixel into one destination pixel through the ink's row compositor.
uint32_t composite(uint8_t ink, bool dstalpha, uint32_t d, uint32_t s, uint8_t opacity = 255)
{
    KXG_inkcombiner(ink, dstalpha)(&d, 4, &s, 4, 1, 1, opacity);
    return d;
}

int ink(const char *name)
{
    return KXG_inkbyname(name, uint32_t(strlen(name)));
}

} // namespace

TEST(DrawingInks, OperationTable)
{
    struct Case {
        const char *ink;
        bool dstalpha;
        uint32_t dst, src, expected;
    } cases[] = {
        // Raster and arithmetic inks.
        {"srcXor", false, 0xFF808080, 0x80404040, 0xFFC0C0C0},
        {"clear", false, 0xFF808080, 0x80000000, 0xFF404040},
        {"blend", false, 0xFF000000, 0xFFFFFFFF, 0xFF7F7F7F},
        {"subPin", false, 0xFF203040, 0xFF102030, 0xFF000000},
        {"subOver", false, 0xFFA406F9, 0xFF797BDF, 0xFFD575E6},
        {"transparent", false, 0xFF808080, 0x80000000, 0xFF808080},
        {"transparent", false, 0xFF808080, 0xFF000000, 0xFF000000},
        {"noop", true, 0x80404040, 0xFF0000FF, 0xFF4040BF},
        {"noop", false, 0xFF102030, 0xFF0000FF, 0xFF102030},
        {"srcOr", true, 0x80404040, 0x00000000, 0x80404040},  // source alpha 0: D unchanged
        {"srcAnd", true, 0x00000000, 0x80402010, 0x80402010}, // destination alpha 0: S
        {"addpin", false, 0xFFF08010, 0xFF20A010, 0xFFFFFF20},
        {"addOver", false, 0xFFF08010, 0xFF20A010, 0xFF102020},
        {"addMax", false, 0xFF10F010, 0xFF801020, 0xFF80F020},
        {"adMin", false, 0xFF10F010, 0xFF801020, 0xFF101010},
        {"notSrcCopy", false, 0xFF000000, 0xFF102030, 0xFFEFDFCF},
        {"set", false, 0xFF000000, 0xFF102030, 0xFFFFFFFF},
        {"reverse", false, 0xFF102030, 0xFF000000, 0xFFEFDFCF},
        // Porter-Duff operators, plus, multiply and screen.
        {"blendDstOver", true, 0x00000000, 0x80404040, 0x80404040},
        {"blendPlus", true, 0xC0C0C0C0, 0x80808080, 0xFFFFFFFF},
        {"blendMultiply", true, 0x80404040, 0xFF808080, 0xFF606060},
        {"blendMultiply", false, 0xFF808080, 0x80404040, 0xFF606060},
        {"blendClear", true, 0xFF808080, 0xFF123456, 0x00000000},
        {"blendSrc", false, 0xFF808080, 0x80404040, 0x80404040},
        {"blendDst", true, 0x80404040, 0xFF123456, 0x80404040},
        {"blendSrcIn", true, 0x80000000, 0xFF804020, 0x80402010},
        {"blendSrcOut", false, 0xFF808080, 0xFF804020, 0x00000000},
        {"blendDstOut", true, 0xFF808080, 0x80000000, 0x7F404040},
        {"blendSrcAtop", false, 0xFF808080, 0x80400000, 0xFF804040},
        {"blendXor", true, 0x00000000, 0x80404040, 0x80404040},
        {"blendScreen", false, 0xFF808080, 0xFF808080, 0xFFC0C0C0},
        // Separable blend modes.
        {"blendOverlay", true, 0xFF808080, 0xFF404040, 0xFF414141},
        {"blendDodge", true, 0xFF808080, 0xFF808080, 0xFFFFFFFF},
        {"blendBurn", true, 0xFF808080, 0xFF808080, 0xFF020202},
        {"blendDifference", true, 0xFF808080, 0xFFFFFFFF, 0xFF7F7F7F},
        {"blendExclusion", true, 0xFF808080, 0xFF808080, 0xFF7F7F7F},
        {"blendDarken", false, 0xFF808080, 0x80404040, 0x00808080},
        {"blendSoftLight", true, 0xFF808080, 0xFF000000, 0xFFC0C0C0},
        {"blendOverlay", false, 0xFF808080, 0xFF404040, 0x00414141},
    };
    for (const Case &c : cases) {
        int n = ink(c.ink);
        ASSERT_GE(n, 0) << c.ink;
        EXPECT_EQ(composite(uint8_t(n), c.dstalpha, c.dst, c.src), c.expected)
            << c.ink << (c.dstalpha ? " with alpha" : " without alpha") << std::hex << " D=" << c.dst
            << " S=" << c.src;
        EXPECT_EQ(pixel_combine(uint8_t(n), c.dstalpha, c.dst, c.src), c.expected) << c.ink;
    }
}

TEST(DrawingInks, SourceOverAndOpacity)
{
    struct Case {
        uint8_t ink;
        bool dstalpha;
        uint32_t dst, src;
        uint8_t opacity;
        uint32_t expected;
    } cases[] = {
        {KX_INK_SRCCOPY, true, 0xFF0000FF, 0x80800000, 255, 0xFF80007F},
        {KX_INK_SRCCOPY, true, 0xFF0000FF, 0x80800000, 128, 0xFF4000BF},
        {KX_INK_BLENDSRCOVER, false, 0xFF0000FF, 0x80800000, 128, 0xFF4000BF},
        {KX_INK_SRCCOPY, true, 0x12345678, 0x00000000, 255, 0x12345678}, // an empty source is skipped
        {KX_INK_SRCCOPY, false, 0x12345678, 0x00000000, 77, 0x12345678},
        {KX_INK_BLENDCLEAR, true, 0xFF808080, 0xFF123456, 128, 0x7F404040},
        {KX_INK_BLENDCLEAR, false, 0xFF808080, 0xFF123456, 128, 0x7F404040},
        {KX_INK_BLENDCLEAR, true, 0xFF808080, 0xFF123456, 0, 0xFF808080}, // opacity 0 writes nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(composite(c.ink, c.dstalpha, c.dst, c.src, c.opacity), c.expected)
            << int(c.ink) << " at " << int(c.opacity);
}

// Source over along wide rows, where the compositor works on several pixels at once: every pixel
// gets the one-pixel result, whatever its neighbours (runs of opaque and of empty sources, a
// translucent pixel among them, the tail of a row past the last whole group).
TEST(DrawingInks, SourceOverAlongWideRows)
{
    const uint32_t D = 0xFF0000FF;
    struct Case {
        uint32_t src;
        uint8_t opacity;
        uint32_t expected;
    } cases[] = {
        {0x80800000, 255, 0xFF80007F}, {0x80800000, 128, 0xFF4000BF}, {0x00000000, 255, D},
        {0x00000000, 77, D},           {0xFF123456, 255, 0xFF123456}, {0xFF123456, 0, D},
    };
    for (uint32_t width : {7u, 8u, 16u, 21u, 40u})
        for (const Case &c : cases)
            for (int layout = 0; layout < 3; layout++) {
                // layout 0: the whole row is the case's source; 1: a run of empty sources with
                // one case pixel; 2: a run of opaque sources with one case pixel.
                const uint32_t O = 0xFF00FF00;
                const uint32_t other = layout == 1 ? 0u : O;
                // O at opacity k over D: O x k / 255 + D x (255 - k) / 255 per byte.
                uint32_t otherresult = D;
                if (layout == 2)
                    otherresult = c.opacity == 255   ? O
                                  : c.opacity == 128 ? 0xFF00807Fu
                                  : c.opacity == 77  ? 0xFF004DB2u
                                                     : D;
                std::vector<uint32_t> src(size_t(width) * 2), dst(size_t(width) * 2, D);
                for (uint32_t i = 0; i < src.size(); i++)
                    src[i] = layout == 0 || i % width == width / 2 ? c.src : other;
                surface_combine_blendSrcOver(dst.data(), width * 4, src.data(), width * 4, width, 2,
                                             c.opacity);
                for (uint32_t i = 0; i < dst.size(); i++) {
                    uint32_t want = src[i] == c.src ? c.expected : otherresult;
                    ASSERT_EQ(dst[i], want)
                        << "width " << width << " layout " << layout << " pixel " << i << std::hex
                        << " source " << c.src << " opacity " << int(c.opacity);
                }
            }
}

// Plus along wide rows: each byte the saturated sum, empty sources leaving their pixels.
TEST(DrawingInks, PlusAlongWideRows)
{
    const uint32_t srcs[3] = {0x80808080, 0x01020304, 0x00000000};
    const uint32_t dsts[3] = {0xC0C0C0C0, 0x10203040, 0x12345678};
    const uint32_t sums[3] = {0xFFFFFFFF, 0x11223344, 0x12345678};
    for (uint32_t width : {8u, 19u, 33u})
        for (int empty = 0; empty < 2; empty++) {
            std::vector<uint32_t> src(width), dst(width);
            for (uint32_t i = 0; i < width; i++) {
                int k = empty != 0 ? 2 : int(i % 3);
                src[i] = srcs[k];
                dst[i] = dsts[k];
            }
            KXG_inkcombiner(KX_INK_BLENDPLUS, true)(dst.data(), width * 4, src.data(), width * 4, width, 1,
                                                    255);
            for (uint32_t i = 0; i < width; i++)
                ASSERT_EQ(dst[i], sums[empty != 0 ? 2 : i % 3]) << "width " << width << " pixel " << i;
        }
}

TEST(DrawingInks, AliasedInksCompositeAlike)
{
    // 16 is 2 and 17 is 1, 3 is 29, at every opacity and in both variants.
    const uint32_t dsts[] = {0xFF808080, 0x80404040, 0x00000000, 0xFF123456};
    const uint32_t srcs[] = {0x80402010, 0xFFFFFFFF, 0x00000000, 0x40302010};
    const struct {
        uint8_t a, b;
    } pairs[] = {{16, 2}, {17, 1}, {3, 29}};
    for (auto p : pairs)
        for (bool da : {true, false})
            for (int op : {0, 1, 127, 128, 254, 255})
                for (uint32_t d : dsts)
                    for (uint32_t s : srcs)
                        EXPECT_EQ(composite(p.a, da, d, s, uint8_t(op)),
                                  composite(p.b, da, d, s, uint8_t(op)))
                            << int(p.a) << " " << int(p.b);
}

TEST(DrawingInks, RowsAndStrides)
{
    // A 2 x 2 source into the middle of a 4-pixel-wide destination: the rest is untouched, and
    // width or height 0 changes nothing.
    std::vector<uint32_t> dst(8, 0xFF0000FF);
    const uint32_t src[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
    surface_combine_blendSrcOver(dst.data() + 1, 16, src, 8, 2, 2, 255);
    const uint32_t b = 0xFF0000FF, g = 0xFF00FF00;
    const uint32_t expected[8] = {b, g, g, b, b, g, g, b};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(dst[i], expected[i]) << i;
    for (int n = 0; n < KX_INK_COUNT; n++) {
        uint32_t d = 0xFF808080, s = 0xFF102030;
        s_surface_combiners[n](&d, 4, &s, 4, 0, 1, 255);
        s_surface_combiners_nda[n](&d, 4, &s, 4, 1, 0, 255);
        EXPECT_EQ(d, 0xFF808080u) << n;
    }
}

TEST(DrawingInks, NamesAndNativeInks)
{
    EXPECT_EQ(ink("SRCCOPY"), 3);
    EXPECT_EQ(ink("blendsoftlight"), 47);
    EXPECT_EQ(ink("srcCopyy"), -1);
    EXPECT_EQ(ink("srcCop"), -1);
    EXPECT_EQ(ink(""), -1);
    EXPECT_STREQ(KXG_inkname(19), "addpin");
    EXPECT_STREQ(KXG_inkname(25), "adMin");
    EXPECT_STREQ(KXG_inkname(200), "");
    for (int i = 0; i < KX_INK_COUNT; i++) {
        EXPECT_EQ(ink(ink_names[i]), i) << ink_names[i];
        EXPECT_EQ(KXG_isnativeink(uint8_t(i)), i == 3 || (i >= 18 && i <= 25)) << i;
        EXPECT_NE(s_surface_combiners[i], nullptr);
        EXPECT_NE(s_surface_combiners_nda[i], nullptr);
    }
    EXPECT_EQ(s_native_function_map[3], 0);
    EXPECT_EQ(s_native_function_map[18], 32);
    EXPECT_EQ(s_native_function_map[25], 39);
    // An ink past the table never reads beyond it.
    EXPECT_EQ(KXG_inkcombiner(200, true), s_surface_combiners[3]);
    EXPECT_FALSE(KXG_isnativeink(200));
}
