// The run-length codings of an image's stored data: the packets the byte and the 32-bit coders
// write for runs and literals, decoding that never writes past its target, and 1-bit planes
// with their row padding.

#include "image.h"
#include "raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Drives the static byte, 32-bit and plane coders of KXImage with small hand-built inputs,
// comparing the exact packets written and then decoding them back. A packet starts with a byte
// whose high bit marks a repeat and whose low seven bits count the values, so no packet covers
// more than 127. The decoding tests give a capacity smaller than the data asks for, or packets cut
// short, and check the returned count. Buffers larger than the stated capacity reveal a write past
// it.
typedef std::vector<uint8_t> Bytes;

Bytes repeated(size_t n, uint8_t b)
{
    return Bytes(n, b);
}

TEST(ImageCoding, BytePacketsForRunsAndLiterals)
{
    struct Case {
        const char *what;
        Bytes in;
        Bytes out;
    };
    // The expected bytes fix the packet choice as well as the format: two equal bytes already make
    // a repeat, 0x82. 300 equal bytes split as 127 + 127 + 46, and 46 with the high bit set is
    // 0xAE.
    const Case cases[] = {
        {"four equal then another", {7, 7, 7, 7, 9}, {0x84, 7, 0x01, 9}},
        {"two different then two equal", {1, 2, 3, 3}, {0x02, 1, 2, 0x82, 3}},
        {"three different", {1, 2, 3}, {0x03, 1, 2, 3}},
        {"a run then a final single byte", {5, 5, 6}, {0x82, 5, 0x01, 6}},
        {"one byte", {4}, {0x01, 4}},
        {"nothing", {}, {}},
        {"300 equal", repeated(300, 0xAA), {0xFF, 0xAA, 0xFF, 0xAA, 0xAE, 0xAA}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KXImage::run_encode(c.in.data(), c.in.size()), c.out);
        // The eight spare bytes of 0xEE are a guard behind the decoded data; they also keep the
        // buffer non-empty for the case with no input.
        Bytes back(c.in.size() + 8, 0xEE);
        EXPECT_EQ(KXImage::run_decode(c.out.data(), c.out.size(), back.data(), c.in.size()), c.in.size());
        EXPECT_EQ(Bytes(back.begin(), back.begin() + long(c.in.size())), c.in);
        EXPECT_EQ(back[c.in.size()], 0xEE);
    }
}

TEST(ImageCoding, LiteralsStopAtAPacketsLength)
{
    // No two neighbours are equal, so only the 127 limit can end a literal: 200 values become 127
    // and 73, each behind its own count byte.
    Bytes in;
    for (int i = 0; i < 200; i++)
        in.push_back(uint8_t(i));
    Bytes out = KXImage::run_encode(in.data(), in.size());
    ASSERT_EQ(out.size(), size_t(1 + 127 + 1 + 73));
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[128], 73);
    EXPECT_EQ(out[129], 127);
}

TEST(ImageCoding, ByteDecodingNeverPassesItsTarget)
{
    // A repeat of 100 into 10 bytes, and a literal that claims more bytes than follow.
    Bytes run = {0xE4, 0x55};
    Bytes target(12, 0);
    // 0xE4 is 0x80 plus 100. The stated capacity of 10 is smaller than the 12 bytes allocated, so
    // target[10] shows an overrun without leaving the buffer.
    EXPECT_EQ(KXImage::run_decode(run.data(), run.size(), target.data(), 10), 10u);
    EXPECT_EQ(target[9], 0x55);
    EXPECT_EQ(target[10], 0);

    Bytes shortliteral = {0x05, 1, 2};
    Bytes t2(5, 0);
    // The literal claims five bytes but two follow, so two are delivered; a repeat without its
    // value delivers none.
    EXPECT_EQ(KXImage::run_decode(shortliteral.data(), shortliteral.size(), t2.data(), t2.size()), 2u);
    Bytes norepeatbyte = {0x83};
    EXPECT_EQ(KXImage::run_decode(norepeatbyte.data(), norepeatbyte.size(), t2.data(), t2.size()), 0u);
}

TEST(ImageCoding, PixelPacketsForRunsAndLiterals)
{
    const uint32_t A = 0x00112233, B = 0xFF000000, C = 0x01020304;
    struct Case {
        const char *what;
        std::vector<uint32_t> in;
        Bytes out;
    };
    // Each value is written most significant byte first. Unlike the byte coder, which keeps three
    // different bytes in one literal, this one puts the last value in a packet of its own.
    const Case cases[] = {
        {"three different: a literal of two, then the last alone",
         {A, B, C},
         {0x02, 0x00, 0x11, 0x22, 0x33, 0xFF, 0, 0, 0, 0x01, 0x01, 0x02, 0x03, 0x04}},
        {"a run of three then another",
         {A, A, A, C},
         {0x83, 0x00, 0x11, 0x22, 0x33, 0x01, 0x01, 0x02, 0x03, 0x04}},
        {"one then a run", {C, A, A}, {0x01, 0x01, 0x02, 0x03, 0x04, 0x82, 0x00, 0x11, 0x22, 0x33}},
        {"one value", {B}, {0x01, 0xFF, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KXImage::true_encode(c.in.data(), c.in.size()), c.out);
        std::vector<uint32_t> back(c.in.size());
        EXPECT_EQ(KXImage::true_decode(c.out.data(), c.out.size(), back.data(), back.size()), c.in.size());
        EXPECT_EQ(back, c.in);
    }
    // 130 equal values: a repeat of 127 and a packet of the 3 left.
    std::vector<uint32_t> many(130, A);
    Bytes coded = KXImage::true_encode(many.data(), many.size());
    // Two repeats of one count byte and four value bytes each, so the second count is at index 5.
    ASSERT_EQ(coded.size(), 10u);
    EXPECT_EQ(coded[0], 0xFF);
    EXPECT_EQ(coded[5], 0x83);
}

TEST(ImageCoding, PixelDecodingNeverPassesItsTarget)
{
    Bytes coded = {0xFF, 1, 2, 3, 4, 0x05, 9, 9};
    std::vector<uint32_t> out(4, 0);
    // The repeat asks for 127 values, but room for three is stated; out[3] is the guard.
    EXPECT_EQ(KXImage::true_decode(coded.data(), coded.size(), out.data(), 3), 3u);
    EXPECT_EQ(out[2], 0x01020304u);
    EXPECT_EQ(out[3], 0u);
    // A literal whose values are cut short gives only the whole ones.
    Bytes cut = {0x02, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(KXImage::true_decode(cut.data(), cut.size(), out.data(), 4), 1u);
}

TEST(ImageCoding, PlanesKeepTheirRowsAndClearThePadding)
{
    // 10 pixels wide, 2 rows: 4 bytes a row. Bits past the width are noise in the raster.
    KXBitmap plane{};
    plane.width = 10;
    plane.height = 2;
    plane.depth = 1;
    plane.bits_per_pixel = 1;
    plane.bytes_per_line = 4;
    // Ten pixels use the first byte and the top two bits of the second, so 0xFF becomes 0xC0 and
    // the bytes 0x12 and 0x34 become 0.
    uint8_t data[8] = {0xA5, 0xFF, 0x12, 0x34, 0x00, 0x40, 0x00, 0x00};
    plane.data = data;
    Bytes coded = KXImage::encode_plane(&plane);
    Bytes rows(8, 0);
    ASSERT_EQ(KXImage::run_decode(coded.data(), coded.size(), rows.data(), rows.size()), 8u);
    EXPECT_EQ(rows, (Bytes{0xA5, 0xC0, 0, 0, 0x00, 0x40, 0, 0}));

    // Left uninitialised, so the comparison holds only if decoding writes the padding bytes too.
    uint8_t outdata[8];
    KXBitmap out = plane;
    out.data = outdata;
    KXImage::decode_plane(coded.data(), coded.size(), &out);
    EXPECT_EQ(Bytes(outdata, outdata + 8), rows);
}

} // namespace
