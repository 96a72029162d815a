// The PNG and JPEG glue: round trips of pixels, alpha, masks and colour tables through the
// libraries, the gamma chunk the engine writes, and damaged or oversized data refused with the
// libraries' texts.

#include "pngjpeg.h"
#include "runflags.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

typedef std::vector<uint8_t> Bytes;

std::vector<uint32_t> sample(uint16_t w, uint16_t h, bool alpha)
{
    std::vector<uint32_t> p(size_t(w) * h);
    for (size_t i = 0; i < p.size(); i++) {
        uint32_t a = alpha ? uint32_t(i * 37 % 256) : 255;
        p[i] = a << 24 | uint32_t(i * 11 % 256) << 16 | uint32_t(i * 5 % 256) << 8 | uint32_t(i % 256);
    }
    return p;
}

TEST(PngJpeg, PngRoundTripsPixelsAndAlpha)
{
    const uint16_t w = 13, h = 7;
    std::vector<uint32_t> pixels = sample(w, h, true);
    Bytes png = KXPNG_encode(pixels.data(), w, h, true);
    ASSERT_FALSE(png.empty());
    KXDecodedPicture p;
    ASSERT_TRUE(KXPNG_decode(png.data(), png.size(), 1.7, p));
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h);
    EXPECT_TRUE(p.indices.empty());
    ASSERT_EQ(p.pixels.size(), pixels.size());
    ASSERT_EQ(p.alpha.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); i++) {
        EXPECT_EQ(p.pixels[i], pixels[i]) << i;
        EXPECT_EQ(p.alpha[i], pixels[i] >> 24) << i;
        EXPECT_EQ(p.mask[i], (pixels[i] >> 24) != 0) << i;
    }
}

TEST(PngJpeg, PngAlphaBelowOpaqueRowsLeavesThoseRowsOpaque)
{
    // Rows 0 and 1 opaque, row 2 half transparent, row 3 clear then opaque: the alpha and mask
    // cover the opaque rows above the first partial one too.
    std::vector<uint32_t> pixels = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C,
                                    0x80102030, 0x80405060, 0x00FFFFFF, 0xFF000000};
    Bytes png = KXPNG_encode(pixels.data(), 2, 4, true);
    KXDecodedPicture p;
    ASSERT_TRUE(KXPNG_decode(png.data(), png.size(), 1.7, p));
    EXPECT_EQ(p.alpha, (Bytes{255, 255, 255, 255, 0x80, 0x80, 0, 255}));
    EXPECT_EQ(p.mask, (Bytes{1, 1, 1, 1, 1, 1, 0, 1}));
    EXPECT_EQ(p.pixels, pixels);
}

TEST(PngJpeg, PngAlphaOfOnlyZeroAndFullGivesAMaskAlone)
{
    std::vector<uint32_t> pixels = {0xFF102030, 0x00FFFFFF, 0xFF405060, 0xFF000000};
    Bytes png = KXPNG_encode(pixels.data(), 2, 2, true);
    KXDecodedPicture p;
    ASSERT_TRUE(KXPNG_decode(png.data(), png.size(), 1.7, p));
    EXPECT_TRUE(p.alpha.empty());
    EXPECT_EQ(p.mask, (Bytes{1, 0, 1, 1}));
    EXPECT_EQ(p.pixels[0], 0xFF102030u);

    // The engine's PNG carries a gamma of 1 / 1.7: the gAMA chunk holds 58824.
    std::string bytes(png.begin(), png.end());
    size_t at = bytes.find("gAMA");
    ASSERT_NE(at, std::string::npos);
    uint32_t gamma = uint32_t(uint8_t(bytes[at + 4])) << 24 | uint32_t(uint8_t(bytes[at + 5])) << 16 |
                     uint32_t(uint8_t(bytes[at + 6])) << 8 | uint8_t(bytes[at + 7]);
    EXPECT_EQ(gamma, 58824u);
}

TEST(PngJpeg, RgbPngHasColourTypeTwoAndTheSameColours)
{
    // The byte above each colour is left out of an RGB PNG; it decodes opaque.
    std::vector<uint32_t> pixels = {0x00102030, 0x7F405060, 0xFFA0B0C0, 0x12FFFFFF, 0x00000000, 0x99010203};
    Bytes png = KXPNG_encode(pixels.data(), 3, 2, false, true);
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 2); // the colour type in the header
    KXDecodedPicture p;
    ASSERT_TRUE(KXPNG_decode(png.data(), png.size(), 1.7, p));
    ASSERT_EQ(p.pixels.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); i++)
        EXPECT_EQ(p.pixels[i], 0xFF000000u | pixels[i]) << i;
    EXPECT_TRUE(p.mask.empty());
    EXPECT_TRUE(p.alpha.empty());
}

TEST(PngJpeg, IndexedPngKeepsItsTableAndTransparentEntry)
{
    KXColor table[3] = {{0, 65535, 0, 0}, {0, 0, 65535, 0}, {0, 0, 0, 65535}};
    uint8_t indices[6] = {0, 1, 2, 2, 1, 0};
    uint8_t mask[6] = {1, 1, 0, 1, 1, 1};
    Bytes png = KXPNG_encodeindexed(indices, 3, 2, table, 3, mask);
    ASSERT_FALSE(png.empty());
    KXDecodedPicture p;
    ASSERT_TRUE(KXPNG_decode(png.data(), png.size(), 1.7, p));
    ASSERT_EQ(p.colors.size(), 4u);
    EXPECT_EQ(p.colors[1].green, 65535);
    EXPECT_EQ(p.colors[3].red, 65535); // the white entry of the transparent index
    // The transparent pixel takes index 0 and a clear mask bit.
    EXPECT_EQ(p.indices, (Bytes{0, 1, 0, 2, 1, 0}));
    EXPECT_EQ(p.mask, (Bytes{1, 1, 0, 1, 1, 1}));
    EXPECT_TRUE(p.alpha.empty());
}

TEST(PngJpeg, JpegRoundTripsItsSizeAndPixelsWithinItsLoss)
{
    const uint16_t w = 24, h = 16;
    std::vector<uint32_t> pixels(size_t(w) * h, 0x00336699);
    Bytes jpeg = KXJPEG_encode(pixels.data(), w, h, 100);
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    KXDecodedPicture p;
    ASSERT_TRUE(KXJPEG_decode(jpeg.data(), jpeg.size(), p));
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h);
    ASSERT_EQ(p.pixels.size(), pixels.size());
    for (uint32_t v : p.pixels) {
        EXPECT_EQ(v >> 24, 0xFFu);
        EXPECT_NEAR(int((v >> 16) & 0xFF), 0x33, 3);
        EXPECT_NEAR(int((v >> 8) & 0xFF), 0x66, 3);
        EXPECT_NEAR(int(v & 0xFF), 0x99, 3);
    }
}

Bytes chunk(const char *type, const Bytes &data)
{
    Bytes c = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
               uint8_t(data.size())};
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    uLong crc = crc32(0, body.data(), uInt(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    c.insert(c.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    return c;
}

TEST(PngJpeg, DamagedAndOversizedDataAreRefusedWithTheLibrariesTexts)
{
    KXDecodedPicture p;
    std::vector<uint32_t> pixels = sample(8, 8, false);
    Bytes png = KXPNG_encode(pixels.data(), 8, 8, false);
    Bytes cut(png.begin(), png.begin() + long(png.size() / 2));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KXPNG_decode(cut.data(), cut.size(), 1.7, p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libpng read error\n");
    EXPECT_TRUE(p.pixels.empty());

    // A header of 65,535 x 65,535 RGBA pixels with a few bytes of data.
    Bytes huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr = chunk("IHDR", {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 8, 6, 0, 0, 0});
    huge.insert(huge.end(), ihdr.begin(), ihdr.end());
    Bytes idat = chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    huge.insert(huge.end(), idat.begin(), idat.end());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KXPNG_decode(huge.data(), huge.size(), 1.7, p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libpng read error\n");

    // A 1-bit grey PNG of 65,535 x 1,100 pixels: its zero rows compress well within the rule on
    // filtered rows (1,100 of 8,193 bytes in some 9 KB), but its decoded pixels are over the
    // budget.
    Bytes wide = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes wideihdr = chunk("IHDR", {0, 0, 0xFF, 0xFF, 0, 0, 0x04, 0x4C, 1, 0, 0, 0, 0});
    wide.insert(wide.end(), wideihdr.begin(), wideihdr.end());
    Bytes rows(size_t(1100) * 8193, 0);
    uLongf packed = compressBound(uLong(rows.size()));
    Bytes z(packed);
    ASSERT_EQ(compress2(z.data(), &packed, rows.data(), uLong(rows.size()), 9), Z_OK);
    z.resize(packed);
    ASSERT_LE(size_t(1100) * 8193, (wide.size() + z.size() + 24) * size_t(KXPNG_MAX_EXPANSION));
    Bytes wideidat = chunk("IDAT", z);
    wide.insert(wide.end(), wideidat.begin(), wideidat.end());
    Bytes iend = chunk("IEND", {});
    wide.insert(wide.end(), iend.begin(), iend.end());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KXPNG_decode(wide.data(), wide.size(), 1.7, p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libpng read error\n");
    EXPECT_TRUE(p.pixels.empty() && p.indices.empty());

    Bytes notjpeg = {0xFF, 0xD8, 0x01, 0x02, 0x03};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KXJPEG_decode(notjpeg.data(), notjpeg.size(), p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JPEG: not recognized as a JPEG file\n");

    // A JPEG whose frame header claims 65,535 x 65,535 pixels.
    Bytes jpeg = KXJPEG_encode(pixels.data(), 8, 8, 90);
    for (size_t i = 0; i + 8 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = 0xFF;
            break;
        }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KXJPEG_decode(jpeg.data(), jpeg.size(), p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JPEG: not recognized as a JPEG file\n");
}

TEST(PngJpeg, TerminationRequestStopsADecodeAndServedLetsItRun)
{
    // A pending termination request stops every decoder between rows (the picture is not read);
    // once it is served the same bytes decode. The row-by-row and whole-image paths of PNG and
    // both kinds of JPEG rows are covered by a colour, an indexed and a JPEG picture.
    std::vector<uint32_t> pixels = sample(16, 16, false);
    KXColor table[2] = {{0, 65535, 0, 0}, {0, 0, 65535, 0}};
    uint8_t indices[4] = {0, 1, 1, 0};
    struct Case {
        const char *name;
        Bytes bytes;
        bool jpeg;
    } cases[] = {{"rgb png", KXPNG_encode(pixels.data(), 16, 16, false), false},
                 {"indexed png", KXPNG_encodeindexed(indices, 2, 2, table, 2, nullptr), false},
                 {"jpeg", KXJPEG_encode(pixels.data(), 16, 16, 90), true}};
    for (const Case &c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        auto decode = [&](KXDecodedPicture &p) {
            return c.jpeg ? KXJPEG_decode(c.bytes.data(), c.bytes.size(), p)
                          : KXPNG_decode(c.bytes.data(), c.bytes.size(), 1.7, p);
        };
        KXDecodedPicture p;
        KXtermrequests = 1;
        testing::internal::CaptureStderr();
        bool stopped = !decode(p);
        testing::internal::GetCapturedStderr();
        KXtermrequests = 0;
        EXPECT_TRUE(stopped) << c.name;
        EXPECT_TRUE(p.pixels.empty() && p.indices.empty()) << c.name;
        EXPECT_TRUE(decode(p)) << c.name;
        EXPECT_EQ(p.width, c.jpeg || c.name[0] == 'r' ? 16 : 2) << c.name;
    }
}

} // namespace
