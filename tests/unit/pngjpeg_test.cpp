// The PNG and JPEG glue: round trips of pixels, alpha, masks and colour tables through the
// libraries, the gamma chunk the engine writes, and damaged or oversized data refused with the
// libraries' texts.

#include "pngjpeg.h"
#include "runflags.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The rows of an engine's PNG: the filter type and bytes of each row, from its IDAT data.
std::vector<Bytes> pngrows(const Bytes &png, size_t rowbytes, size_t height)
{
    Bytes z;
    for (size_t at = 8; at + 12 <= png.size();) {
        size_t n = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        if (memcmp(png.data() + at + 4, "IDAT", 4) == 0)
            z.insert(z.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + n));
        at += n + 12;
    }
    uLongf size = uLongf((rowbytes + 1) * height);
    Bytes raw(size);
    if (uncompress(raw.data(), &size, z.data(), uLong(z.size())) != Z_OK || size != raw.size())
        return {};
    std::vector<Bytes> rows;
    for (size_t y = 0; y < height; y++)
        rows.emplace_back(raw.begin() + long(y * (rowbytes + 1)),
                          raw.begin() + long((y + 1) * (rowbytes + 1)));
    return rows;
}

// The adaptive rule: the filter whose bytes, read as signed values, have the least sum of
// magnitudes; the lower type on a tie; the row above the first is zero; a picture one pixel high
// leaves out Up, Average and Paeth, one pixel wide Sub, Average and Paeth.
int adaptivefilter(const Bytes &row, const Bytes &above, size_t bpp, size_t width, size_t height)
{
    auto paeth = [](int a, int b, int c) {
        int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    long sums[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < row.size(); i++) {
        int x = row[i], a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
        int predicted[5] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
        for (int k = 0; k < 5; k++) {
            int v = (x - predicted[k]) & 255;
            sums[k] += v < 128 ? v : 256 - v;
        }
    }
    bool allowed[5] = {true, width > 1, height > 1, width > 1 && height > 1, width > 1 && height > 1};
    int best = 0;
    for (int k = 1; k < 5; k++)
        if (allowed[k] && sums[k] < sums[best])
            best = k;
    return best;
}

TEST(PngJpeg, PngRowsTakeTheFilterOfLeastSignedMagnitudes)
{
    // Pictures whose rows favour each filter in turn (noise, a ramp across, the row above with a
    // little noise, a ramp that the mean of left and above predicts, an edge), at widths that leave 0 to 3
    // pixels after each group of four and at one pixel wide or high; as RGBA with alpha, as RGBA made opaque
    // (half the rows with other bytes above the colours) and as RGB. Each row's filter is the rule's over the
    // bytes the PNG holds, and the rows decode to those bytes.
    int seen[5] = {0, 0, 0, 0, 0};
    uint32_t seed = 11;
    auto noise = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const uint16_t sizes[][2] = {{1, 9}, {7, 1}, {2, 6}, {5, 12}, {13, 10}, {34, 15}, {67, 11}};
    for (const auto &size : sizes) {
        uint16_t w = size[0], h = size[1];
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (size_t y = 0; y < h; y++)
            for (size_t x = 0; x < w; x++) {
                uint32_t &v = pixels[y * w + x];
                switch (y % 6) {
                case 0:
                    v = noise() * 2654435761u;
                    break;
                case 1:
                    v = uint32_t(x * 0x03050709u + (noise() & 0x01010101u));
                    break;
                case 2:
                    v = y > 0 ? pixels[(y - 1) * w + x] + (noise() & 0x01000101u) : 0;
                    break;
                // A ramp of bytes 2 below the row above: each byte is the mean rounded down of
                // the byte to its left and the byte above, so Average beats Sub by a byte each.
                case 3:
                    v = uint32_t(x + 3) * 0x01010101u;
                    break;
                case 4:
                    v = uint32_t(x + 1) * 0x01010101u;
                    break;
                default:
                    v = x < w / 2 ? 0xFF203040u : 0xFFE0D0C0u + uint32_t(y);
                    break;
                }
            }
        for (int mode = 0; mode < 3; mode++) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", mode " + std::to_string(mode));
            size_t bpp = mode == 2 ? 3 : 4;
            Bytes png = KXPNG_encode(pixels.data(), w, h, mode == 0, mode == 2);
            std::vector<Bytes> rows = pngrows(png, w * bpp, h);
            ASSERT_EQ(rows.size(), h);
            Bytes above(w * bpp, 0);
            for (size_t y = 0; y < h; y++) {
                Bytes expected;
                for (size_t x = 0; x < w; x++) {
                    uint32_t v = pixels[y * w + x];
                    uint32_t alpha = mode == 0 ? v >> 24 : 255;
                    expected.insert(expected.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
                    if (bpp == 4)
                        expected.push_back(uint8_t(alpha));
                }
                int filter = rows[y][0];
                EXPECT_EQ(filter, adaptivefilter(expected, above, bpp, w, h)) << "row " << y;
                if (filter >= 0 && filter < 5)
                    seen[filter]++;
                above = expected;
            }
            KXDecodedPicture p;
            ASSERT_TRUE(KXPNG_decode(png.data(), png.size(), 1.7, p));
            for (size_t i = 0; i < pixels.size(); i++) {
                uint32_t alpha = mode == 0 ? pixels[i] >> 24 : 255;
                ASSERT_EQ(p.pixels[i] & 0xFFFFFFu, pixels[i] & 0xFFFFFFu) << i;
                if (!p.alpha.empty()) {
                    ASSERT_EQ(p.alpha[i], alpha) << i;
                }
            }
        }
    }
    for (int k = 0; k < 5; k++)
        EXPECT_GT(seen[k], 0) << "no row took filter " << k;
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

    // A JPEG of 63 KB (comments after the start marker) whose frame header claims 16,000 x 16,000
    // pixels, its data cut short: within the rule on bytes, but over the pixel budget (the
    // library would fill the missing rows, a gigabyte of pixels).
    Bytes cutshort = KXJPEG_encode(pixels.data(), 8, 8, 90);
    for (size_t i = 0; i + 8 < cutshort.size(); i++)
        if (cutshort[i] == 0xFF && cutshort[i + 1] == 0xC0) {
            cutshort[i + 5] = cutshort[i + 7] = 16000 >> 8;
            cutshort[i + 6] = cutshort[i + 8] = 16000 & 0xFF;
            break;
        }
    cutshort.resize(cutshort.size() - 40);
    Bytes comment = {0xFF, 0xFE, 0x7F, 0xFF};
    comment.resize(2 + 0x7FFF, 'c');
    cutshort.insert(cutshort.begin() + 2, comment.begin(), comment.end());
    cutshort.insert(cutshort.begin() + 2, comment.begin(), comment.end());
    ASSERT_LE(uint64_t(16000) * 16000, uint64_t(cutshort.size()) * KXJPEG_MAX_EXPANSION);
    ASSERT_GT(uint64_t(16000) * 16000, uint64_t(KXJPEG_MAX_PIXELS));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KXJPEG_decode(cutshort.data(), cutshort.size(), p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JPEG: not recognized as a JPEG file\n");
    EXPECT_TRUE(p.pixels.empty());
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
