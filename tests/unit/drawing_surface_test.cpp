// Premultiplied surface helpers and pixmaps: merging colour with alpha and masks, dividing back,
// extracting alpha and masks, flushing masks into alpha planes, and the bounds of surfaces.
#include <gtest/gtest.h>

#include <vector>

#include "pixmap.h"
#include "surface.h"

TEST(DrawingSurface, PremultiplyByAlpha)
{
    struct Case {
        uint32_t pixel;
        uint8_t alpha;
        uint32_t expected;
    } cases[] = {
        {0x00FF8040, 128, 0x80804020},
        {0x00FF8040, 0, 0},
        {0x00FF8040, 255, 0xFFFF8040},
        {0x12FF8040, 128, 0x80804020}, // the source's own alpha byte is ignored
    };
    for (const Case &c : cases) {
        uint32_t src = c.pixel, dst = 0xDEADBEEF;
        uint8_t a = c.alpha;
        surface_merge_with_alpha(&dst, 4, &src, 4, &a, 1, 1, 1);
        EXPECT_EQ(dst, c.expected) << std::hex << c.pixel << " by " << int(c.alpha);
        surface_merge_with_alpha(&src, 4, &a, 1, 1, 1); // in place
        EXPECT_EQ(src, c.expected);
    }
}

TEST(DrawingSurface, UnmergeDividesBack)
{
    struct Case {
        uint32_t pixel;
        uint32_t plain, checking;
    } cases[] = {
        {0x80804020, 0x00FF7F3F, 0x00FF7F3F},
        {0x40FF0000, 0x00F80000,
         0x00FF0000}, // 255 x 255 / 64 = 1016 = 0x3F8, kept to 8 bits; checking clamps
        {0x00123456, 0, 0},
        {0xFF123456, 0xFF123456, 0xFF123456},
    };
    for (const Case &c : cases) {
        uint32_t p = c.pixel;
        surface_unmerge_pre(&p, 4, 1, 1);
        EXPECT_EQ(p, c.plain) << std::hex << c.pixel;
        p = c.pixel;
        surface_unmerge_pre_checking(&p, 4, 1, 1);
        EXPECT_EQ(p, c.checking) << std::hex << c.pixel;
    }
    uint32_t p = 0x80804020;
    surface_unmerge(&p, 4, 1, 1);
    EXPECT_EQ(p, 0x00804020u);
}

TEST(DrawingSurface, MergeWithMaskReadsFromTheBitOffset)
{
    // Bit offset 3: the first pixel's bit is 0x10 of the first byte, the sixth pixel's 0x80 of
    // the second.
    const uint8_t mask[2] = {0x10, 0x80};
    std::vector<uint32_t> src(6, 0x00112233), dst(6, 0xDEADBEEF);
    surface_merge_with_mask(dst.data(), 24, src.data(), 24, mask, 2, 3, 6, 1);
    EXPECT_EQ(dst[0], 0xFF112233u);
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(dst[i], 0u) << i;
    EXPECT_EQ(dst[5], 0xFF112233u);

    // With alpha and mask: set bits premultiply, clear ones give 0.
    const uint8_t alpha[2] = {128, 128};
    const uint8_t m2 = 0x80;
    uint32_t s2[2] = {0x00FF8040, 0x00FF8040}, d2[2] = {1, 1};
    surface_merge_with_alpha_and_mask(d2, 8, s2, 8, alpha, 2, &m2, 1, 0, 2, 1);
    EXPECT_EQ(d2[0], 0x80804020u);
    EXPECT_EQ(d2[1], 0u);
}

TEST(DrawingSurface, ExtractMaskWritesEveryByteOfTheRow)
{
    const uint8_t alphas[10] = {0, 1, 0, 0, 0, 0, 0, 255, 9, 0};
    uint32_t row[10];
    for (int i = 0; i < 10; i++)
        row[i] = uint32_t(alphas[i]) << 24;
    uint8_t mask[2] = {0xFF, 0xFF};
    surface_extract_mask(row, 40, mask, 2, 10, 1, 0);
    EXPECT_EQ(mask[0], 0x41);
    EXPECT_EQ(mask[1], 0x80);

    uint8_t a[10];
    surface_extract_alpha(row, 40, a, 10, 10, 1);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(a[i], alphas[i]);
}

TEST(DrawingSurface, FlushMaskToAlphaClearsTheMask)
{
    // 10 pixels over two rows: the byte holding the last 2 pixels is read and cleared too.
    uint8_t mask[4] = {0xA0, 0xC0, 0x01, 0x40};
    uint8_t alpha[20];
    for (uint8_t &v : alpha)
        v = 7;
    surface_mask_flush_to_alpha(alpha, 10, mask, 2, 10, 2);
    for (uint8_t m : mask)
        EXPECT_EQ(m, 0);
    const uint8_t expected[20] = {255, 7, 255, 7, 7, 7, 7, 7, 255, 255, 7, 7, 7, 7, 7, 7, 7, 255, 7, 255};
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(alpha[i], expected[i]) << i;

    uint8_t m2 = 0x80;
    uint8_t a2[2] = {200, 200};
    surface_mask_flush_to_alpha_inverted(a2, 2, &m2, 1, 2, 1);
    EXPECT_EQ(a2[0], 0);
    EXPECT_EQ(a2[1], 200);
    EXPECT_EQ(m2, 0);
}

TEST(DrawingSurface, MergeNonPreAndMergeSetAlpha)
{
    uint32_t p[2] = {0x11FF8040, 0x00010203};
    const uint8_t a[2] = {128, 0};
    surface_merge_with_alpha_non_pre(p, 8, a, 2, 2, 1);
    EXPECT_EQ(p[0], 0x80FF8040u);
    EXPECT_EQ(p[1], 0x00010203u);
    surface_merge(p, 8, 2, 1);
    EXPECT_EQ(p[0], 0xFFFF8040u);
    EXPECT_EQ(p[1], 0xFF010203u);
}

TEST(DrawingSurface, StridesLeaveBytesOutsideTheRectangleAlone)
{
    // A 2 x 2 rectangle inside a 4-pixel-wide surface.
    std::vector<uint32_t> buf(8, 0x00808080);
    const uint8_t a[4] = {255, 255, 255, 255};
    surface_merge_with_alpha(buf.data() + 1, 16, a, 2, 2, 2);
    const uint32_t o = 0x00808080, m = 0xFF808080;
    const uint32_t expected[8] = {o, m, m, o, o, m, m, o};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(buf[i], expected[i]) << i;
}

TEST(DrawingSurface, SurfacesAreBounded)
{
    KXSurface *s = KXG_surface_create(3, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stride, 12u);
    EXPECT_EQ(s->row(1)[2], 0u);
    KXG_surface_destroy(s);
    // A 100,000 x 100,000 request is refused, not allocated.
    EXPECT_EQ(KXG_surface_create(100000, 100000), nullptr);
    drawable *d = KXG_pixmap_create(100000, 100000);
    EXPECT_EQ(d, nullptr);
    d = KXG_pixmap_create(4, 4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, uint32_t(KX_DRAWABLE_PIXMAP));
    ASSERT_NE(KXG_pixmap_surface(d), nullptr);
    EXPECT_EQ(KXG_pixmap_surface(d)->width, 4u);
    KXG_pixmap_destroy(d);
    EXPECT_EQ(d, nullptr);
}
