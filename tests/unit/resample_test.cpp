// The scaling filters on small rasters: nearest neighbour by 16.16 steps, bilinear weights that
// sum to 255, the cubic spline's special cases and a reduction worked out from its integrals,
// and an image shown at another size through its resize quality.

#include "image.h"
#include "resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

typedef std::vector<uint32_t> Pixels;

Pixels scaled(void (*filter)(const uint32_t *, uint32_t, uint32_t, uint32_t *, uint32_t, uint32_t),
              const Pixels &src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh)
{
    Pixels out(size_t(dw) * dh, 0xDEADBEEF);
    filter(src.data(), sw, sh, out.data(), dw, dh);
    return out;
}

TEST(Resample, NearestTakesTheStepsSourcePixel)
{
    Pixels src = {1, 2, 3, 4};
    EXPECT_EQ(scaled(KXI_scale_nearest, src, 2, 2, 4, 4),
              (Pixels{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    // 3 to 2: steps of 1.5 take columns 0 and 1.
    EXPECT_EQ(scaled(KXI_scale_nearest, Pixels{1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3, 2, 2), (Pixels{1, 2, 4, 5}));
}

TEST(Resample, BilinearWeights)
{
    // A uniform picture stays uniform, alpha included.
    Pixels uniform(9, 0x80402010);
    EXPECT_EQ(scaled(KXI_scale_bilinear, uniform, 3, 3, 5, 4), Pixels(20, 0x80402010));
    // 0 and 255 in the blue channel to 4 pixels: positions 0, 0.5, 1, 1.5; the last column
    // stands in for its right neighbour.
    EXPECT_EQ(scaled(KXI_scale_bilinear, Pixels{0, 255}, 2, 1, 4, 1), (Pixels{0, 128, 255, 255}));
    // 2 x 2 to 3 x 3: the middle pixel sits at (2/3 x 256) = 170 of the way in both directions.
    Pixels corners = {0, 0, 0, 255};
    Pixels out = scaled(KXI_scale_bilinear, corners, 2, 2, 3, 3);
    uint32_t c = 170 * 170 + 128;
    c = (c + c / 256) >> 8;
    uint32_t s = 255 * c + 128;
    EXPECT_EQ(out[4], (s + (s >> 8)) >> 8);
    EXPECT_EQ(out[0], 0u);
}

TEST(Resample, CubicSplineCases)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> src;
        size_t m;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"same count copies", {7, 9, 200}, 3, {7, 9, 200}},
        {"one value repeats", {42}, 3, {42, 42, 42}},
        {"one output is the mean", {10, 20, 40}, 1, {23}},
        {"two values are linear", {0, 255}, 5, {0, 64, 128, 191, 255}},
        // v = 0, 1, 0: D = 1.5, 0, -1.5; each segment integrates to 0.625.
        {"reduction by integrals", {0, 255, 0}, 2, {159, 159}},
        {"a constant stays", {90, 90, 90, 90}, 7, {90, 90, 90, 90, 90, 90, 90}},
        {"a constant reduced stays", {90, 90, 90, 90, 90}, 2, {90, 90}},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> out(c.m, 0);
        std::vector<double> diag(c.src.size()), rhs(c.src.size());
        KXI_resize_seq(c.src.data(), c.src.size(), 1, out.data(), c.m, 1, 0, diag.data(), rhs.data());
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // The channel at the shift is read and written; the others stay as they were (zero).
    std::vector<uint32_t> words = {0x00FF0000, 0x00000000};
    std::vector<uint32_t> out(2, 0);
    double diag[2], rhs[2];
    KXI_resize_seq(words.data(), 2, 1, out.data(), 2, 1, 16, diag, rhs);
    EXPECT_EQ(out, words);
}

TEST(Resample, BicubicOfAUniformPictureIsUniform)
{
    EXPECT_EQ(scaled(KXI_scale_bicubic, Pixels(9, 0xFF336699), 3, 3, 2, 5), Pixels(10, 0xFF336699));
    EXPECT_EQ(scaled(KXI_scale_bicubic, Pixels(4, 0xFF336699), 2, 2, 3, 3), Pixels(9, 0xFF336699));
}

TEST(Resample, BicubicIsTheSplineByRowsThenByColumns)
{
    // The filter by its definition: every row to the new width through the one-dimensional
    // spline, channel by channel, then every column of that to the new height. The filter works
    // several rows and columns at once; its bytes must be these.
    auto reference = [](const Pixels &src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
        Pixels buffer(size_t(dw) * sh, 0), out(size_t(dw) * dh, 0);
        std::vector<double> diag(std::max(sw, sh)), rhs(diag.size());
        for (int shift : {16, 8, 0, 24}) {
            for (uint32_t y = 0; y < sh; y++)
                KXI_resize_seq(src.data() + size_t(y) * sw, sw, 1, buffer.data() + size_t(y) * dw, dw, 1,
                               shift, diag.data(), rhs.data());
            for (uint32_t x = 0; x < dw; x++)
                KXI_resize_seq(buffer.data() + x, sh, dw, out.data() + x, dh, dw, shift, diag.data(),
                               rhs.data());
        }
        return out;
    };
    struct Case {
        uint32_t sw, sh, dw, dh;
    } cases[] = {
        {40, 30, 20, 15}, // halved
        {37, 23, 11, 9},  // reduced by uneven steps; a last group of columns part full
        {9, 7, 31, 26},   // enlarged
        {25, 19, 60, 8},  // wider and lower
        {17, 13, 17, 5},  // the same width: rows copied
        {2, 11, 7, 4},    // two columns: linear across
        {13, 1, 6, 3},    // one row
        {21, 12, 1, 1},   // one pixel: the mean
    };
    uint32_t seed = 11;
    for (const Case &c : cases) {
        Pixels src(size_t(c.sw) * c.sh);
        for (uint32_t &v : src) {
            seed = seed * 1103515245u + 12345u;
            v = seed ^ (seed >> 13);
        }
        EXPECT_EQ(scaled(KXI_scale_bicubic, src, c.sw, c.sh, c.dw, c.dh),
                  reference(src, c.sw, c.sh, c.dw, c.dh))
            << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

TEST(Resample, AnImageShownAtAnotherSizeFollowsItsResizeQuality)
{
    // Black and white side by side, shown 4 pixels wide.
    KXPixels p;
    p.width = 2;
    p.height = 1;
    p.pixels = {0x000000, 0xFFFFFF};
    struct Case {
        uint8_t quality;
        std::vector<uint32_t> expected;
    } cases[] = {
        {0, {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF}},
        {1, {0x000000, 0x808080, 0xFFFFFF, 0xFFFFFF}},
        {2, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}},
    };
    for (const Case &c : cases) {
        KXImage image;
        image.storepixels(p, KXCompression());
        image.setresizequality(c.quality);
        KXRectangle r = image.getrect();
        r.width = 4;
        image.setrect(r);
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> mask;
        ASSERT_TRUE(image.controlpixels(pixels, mask)) << int(c.quality);
        for (uint32_t &v : pixels)
            v &= 0x00FFFFFF;
        EXPECT_EQ(pixels, c.expected) << int(c.quality);
    }
}

} // namespace
