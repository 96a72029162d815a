// The GIF codec: LZW code streams written and read bit by bit, the header bytes the encoder
// writes with and without transparency, round trips of up to 256 colours, interlaced rows,
// frame composition and delays, and damaged or lying data.

#include "gif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

typedef std::vector<uint8_t> Bytes;

// Packs codes of the given widths least significant bit first into sub-blocks after the root
// size byte, ending with the zero-length block.
Bytes lzwstream(uint8_t root, const std::vector<std::pair<uint32_t, int>> &codes)
{
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc |= code << bits;
        bits += width;
        while (bits >= 8) {
            packed.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        packed.push_back(uint8_t(acc));
    Bytes out = {root};
    for (size_t i = 0; i < packed.size(); i += 255) {
        size_t n = std::min<size_t>(255, packed.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(i), packed.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

Bytes decodelzw(const Bytes &stream, size_t size = 64)
{
    Bytes out(size, 0xEE);
    size_t at = 0;
    size_t n = KXGIF_lzwdecode(stream.data(), stream.size(), at, out.data(), out.size());
    out.resize(std::min(n, size));
    return out;
}

TEST(Gif, LzwDecodesStringsTheTableBuilds)
{
    // Root size 2: clear 4, end 5, first free 6, codes of 3 bits.
    struct Case {
        const char *what;
        std::vector<std::pair<uint32_t, int>> codes;
        Bytes pixels;
    };
    const Case cases[] = {
        {"roots", {{4, 3}, {1, 3}, {2, 3}, {5, 3}}, {1, 2}},
        // 1, 1 (makes 6 = 1 1), then 6 gives 1 1.
        {"a string from the table", {{4, 3}, {1, 3}, {1, 3}, {6, 3}, {5, 4}}, {1, 1, 1, 1}},
        // The code not yet in the table: the previous string and its first byte.
        {"the code being made", {{4, 3}, {3, 3}, {6, 3}, {5, 3}}, {3, 3, 3}},
        // 6 = 0 1 and 7 = 1 0 are made: the next free code is then 8, past 3 bits.
        {"the width grows", {{4, 3}, {0, 3}, {1, 3}, {6, 3}, {7, 4}, {5, 4}}, {0, 1, 0, 1, 1, 0}},
        {"a clear code starts the table again", {{4, 3}, {2, 3}, {4, 3}, {3, 3}, {5, 3}}, {2, 3}},
        {"a bad first code ends at once", {{4, 3}, {7, 3}, {1, 3}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodelzw(lzwstream(2, c.codes)), c.pixels);
    }
    // Root size 9: clear 512, end 513, first free 514, codes of 10 bits. A root past 255 is
    // its own single byte, the low byte of its code; 514 = 300 300 and 515 = 300 7 are made.
    EXPECT_EQ(
        decodelzw(lzwstream(9, {{512, 10}, {300, 10}, {300, 10}, {7, 10}, {514, 10}, {515, 10}, {513, 10}})),
        (Bytes{44, 44, 7, 44, 44, 44, 7}));
}

TEST(Gif, LzwStreamsThatRunOutOrLieEndQuietly)
{
    // No end code: the data end (16 bits exactly, the last code 4 bits wide).
    EXPECT_EQ(decodelzw(lzwstream(2, {{4, 3}, {1, 3}, {2, 3}, {1, 3}, {2, 4}})), (Bytes{1, 2, 1, 2}));
    // A sub-block that claims more bytes than follow.
    Bytes cut = {2, 10, 0x0C};
    EXPECT_TRUE(decodelzw(cut).size() <= 1);
    // A root size beyond 11 gives nothing.
    EXPECT_TRUE(decodelzw(Bytes{12, 1, 0, 0}).empty());
    // Decoding never writes past its target.
    Bytes stream = lzwstream(2, {{4, 3}, {1, 3}, {1, 3}, {6, 3}, {5, 4}});
    Bytes out(3, 0);
    size_t at = 0;
    EXPECT_EQ(KXGIF_lzwdecode(stream.data(), stream.size(), at, out.data(), 2), 4u);
    EXPECT_EQ(out, (Bytes{1, 1, 0}));
    EXPECT_EQ(at, stream.size());
}

TEST(Gif, LzwEncodingRoundTripsAndFillsTheTable)
{
    // Long varied data push the table to 4096 codes: clear codes follow and decoding keeps up.
    Bytes pixels(70000);
    uint32_t x = 12345;
    for (uint8_t &p : pixels) {
        x = x * 1103515245u + 12345u;
        p = uint8_t((x >> 16) & 0x0F);
    }
    Bytes coded;
    KXGIF_lzwencode(pixels.data(), pixels.size(), 4, coded);
    EXPECT_EQ(coded[0], 4);
    EXPECT_EQ(coded.back(), 0);
    Bytes back(pixels.size());
    size_t at = 0;
    EXPECT_EQ(KXGIF_lzwdecode(coded.data(), coded.size(), at, back.data(), back.size()), pixels.size());
    EXPECT_EQ(back, pixels);
    EXPECT_EQ(at, coded.size());
}

TEST(Gif, LzwEncodesTheCodesOfTheClassicCompressor)
{
    // Pixels 1 1 1 1 with code size 2: clear(4) 1 6 1 in 3 bits; the last code made is 7, so
    // the end code (5) takes 4 bits.
    Bytes coded;
    Bytes pixels = {1, 1, 1, 1};
    KXGIF_lzwencode(pixels.data(), pixels.size(), 2, coded);
    Bytes expected = lzwstream(2, {{4, 3}, {1, 3}, {6, 3}, {1, 3}, {5, 4}});
    EXPECT_EQ(coded, expected);
}

const KXColor BLACK = {0, 0, 0, 0};
const KXColor WHITE = {0, 65535, 65535, 65535};

TEST(Gif, EncodedHeaders)
{
    KXColor two[2] = {BLACK, WHITE};
    uint8_t indices[4] = {0, 1, 1, 0};
    Bytes plain = KXGIF_encode(indices, 2, 2, two, 2, nullptr);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 6), "GIF87a");
    EXPECT_EQ(plain[6], 2);
    EXPECT_EQ(plain[8], 2);
    EXPECT_EQ(plain[10], 0x80);
    // Two map entries, then the image descriptor and the minimum code size 2.
    EXPECT_EQ(Bytes(plain.begin() + 13, plain.begin() + 19), (Bytes{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(plain[19], 0x2C);
    EXPECT_EQ(plain[28], 0x00);
    EXPECT_EQ(plain[29], 2);
    EXPECT_EQ(plain.back(), 0x3B);

    uint8_t mask[4] = {1, 1, 0, 1};
    Bytes masked = KXGIF_encode(indices, 2, 2, two, 2, mask);
    EXPECT_EQ(std::string(masked.begin(), masked.begin() + 6), "GIF89a");
    EXPECT_EQ(masked[10], 0x80 | (1 << 5) | 1);
    // Four map entries, the third white.
    EXPECT_EQ(Bytes(masked.begin() + 19, masked.begin() + 22), (Bytes{255, 255, 255}));
    EXPECT_EQ(Bytes(masked.begin() + 25, masked.begin() + 33),
              (Bytes{0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 2, 0x00}));

    // 256 colours with a mask: no room for a transparent index.
    std::vector<KXColor> many(256, WHITE);
    Bytes full = KXGIF_encode(indices, 2, 2, many.data(), 256, mask);
    EXPECT_EQ(std::string(full.begin(), full.begin() + 6), "GIF87a");
    EXPECT_EQ(full[10], 0xE7);
}

TEST(Gif, RoundTripsOfUpTo256Colours)
{
    for (uint16_t ncolors : {2, 3, 16, 200, 256}) {
        SCOPED_TRACE(ncolors);
        std::vector<KXColor> table(ncolors);
        for (uint16_t i = 0; i < ncolors; i++)
            table[i] =
                KXColor{i, uint16_t(i * 257), uint16_t((255 - i) * 257), uint16_t((i * 7 % 256) * 257)};
        const uint16_t w = 37, h = 11;
        Bytes indices(w * h);
        for (size_t i = 0; i < indices.size(); i++)
            indices[i] = uint8_t((i * 31 + i / w) % ncolors);
        Bytes mask(indices.size(), 1);
        mask[5] = mask[100] = 0;
        Bytes gif = KXGIF_encode(indices.data(), w, h, table.data(), ncolors, mask.data());
        KXGifPicture picture;
        ASSERT_TRUE(KXGIF_decode(gif.data(), gif.size(), false, picture));
        EXPECT_EQ(picture.width, w);
        EXPECT_EQ(picture.height, h);
        ASSERT_EQ(picture.frames.size(), 1u);
        const KXGifFrame &f = picture.frames[0];
        bool masked = ncolors < 256;
        EXPECT_EQ(f.mask.empty(), !masked);
        for (size_t i = 0; i < indices.size(); i++) {
            const KXColor &c = table[indices[i]];
            uint32_t expected =
                0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
            if (masked && mask[i] == 0) {
                EXPECT_EQ(f.mask[i], 0) << i;
                EXPECT_EQ(f.pixels[i], 0u) << i;
            } else
                EXPECT_EQ(f.pixels[i], expected) << i;
        }
    }
}

// A GIF of a logical screen with frames given as (left, top, width, height, indices, flags).
struct FrameSpec {
    uint16_t left, top, width, height;
    Bytes indices;
    bool interlaced = false;
    int transparent = -1; // index, or none
    uint8_t disposal = 0; // the packed byte's bits 2 to 4
    uint16_t delay = 0;
};

Bytes gifof(uint16_t w, uint16_t h, const std::vector<FrameSpec> &frames, const Bytes &trailer = {0x3B})
{
    Bytes g = {'G',  'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
               0x81, 0,   0};
    // Four colours: black, red, green, blue.
    Bytes map = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    g.insert(g.end(), map.begin(), map.end());
    for (const FrameSpec &f : frames) {
        if (f.transparent >= 0 || f.delay != 0 || f.disposal != 0)
            g.insert(g.end(),
                     {0x21, 0xF9, 4, uint8_t(f.disposal | (f.transparent >= 0 ? 1 : 0)), uint8_t(f.delay),
                      uint8_t(f.delay >> 8), uint8_t(f.transparent >= 0 ? f.transparent : 0), 0});
        g.insert(g.end(), {0x2C, uint8_t(f.left), uint8_t(f.left >> 8), uint8_t(f.top), uint8_t(f.top >> 8),
                           uint8_t(f.width), uint8_t(f.width >> 8), uint8_t(f.height), uint8_t(f.height >> 8),
                           uint8_t(f.interlaced ? 0x40 : 0)});
        KXGIF_lzwencode(f.indices.data(), f.indices.size(), 2, g);
    }
    g.insert(g.end(), trailer.begin(), trailer.end());
    return g;
}

const uint32_t K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;

TEST(Gif, InterlacedRowsGoToTheirPasses)
{
    // Nine rows of one pixel: the n-th row decoded carries colour n % 4.
    Bytes rows;
    for (int n = 0; n < 9; n++)
        rows.push_back(uint8_t(n % 4));
    Bytes g = gifof(1, 9, {{0, 0, 1, 9, rows, true}});
    KXGifPicture p;
    ASSERT_TRUE(KXGIF_decode(g.data(), g.size(), false, p));
    // Rows 0, 8, 4, 2, 6, 1, 3, 5, 7 in that order.
    const uint32_t colour[4] = {K, R, G, B};
    const int order[9] = {0, 8, 4, 2, 6, 1, 3, 5, 7};
    for (int n = 0; n < 9; n++)
        EXPECT_EQ(p.frames[0].pixels[size_t(order[n])], colour[n % 4]) << n;
}

TEST(Gif, FramesAreComposedWithTransparencyAndDisposal)
{
    // Frame 1: the whole 3 x 1 screen red, green, blue. Frame 2: its middle pixel black over it.
    // Frame 3: transparent index 0 over the left two pixels, blue then transparent.
    std::vector<FrameSpec> frames = {
        {0, 0, 3, 1, {1, 2, 3}},
        {1, 0, 1, 1, {0}, false, -1, 0, 0},
        {0, 0, 2, 1, {3, 0}, false, 0, 0, 1},
    };
    Bytes g = gifof(3, 1, frames);
    KXGifPicture p;
    ASSERT_TRUE(KXGIF_decode(g.data(), g.size(), false, p));
    ASSERT_EQ(p.frames.size(), 3u);
    EXPECT_EQ(p.frames[0].pixels, (std::vector<uint32_t>{R, G, B}));
    EXPECT_TRUE(p.frames[0].mask.empty());
    EXPECT_EQ(p.frames[1].pixels, (std::vector<uint32_t>{R, K, B}));
    // The transparent frame: its mask is clear where it is transparent and outside it.
    EXPECT_EQ(p.frames[2].mask, (Bytes{1, 0, 0}));
    EXPECT_EQ(p.frames[2].pixels, (std::vector<uint32_t>{B, 0, 0}));
    // Delays of 0 and 1 count as 1.
    EXPECT_EQ(p.frames[1].delay, 1u);
    EXPECT_EQ(p.frames[2].delay, 1u);
    EXPECT_EQ(p.colors.size(), 4u);
    EXPECT_EQ(p.colors[1].red, 65535);

    // Restore to background clears the frame's rectangle for the next one.
    std::vector<FrameSpec> bg = {
        {0, 0, 3, 1, {1, 1, 1}},
        {0, 0, 1, 1, {2}, false, -1, 8, 50},
        {2, 0, 1, 1, {3}},
    };
    g = gifof(3, 1, bg);
    ASSERT_TRUE(KXGIF_decode(g.data(), g.size(), false, p));
    ASSERT_EQ(p.frames.size(), 3u);
    EXPECT_EQ(p.frames[1].pixels, (std::vector<uint32_t>{G, R, R}));
    EXPECT_EQ(p.frames[1].delay, 50u);
    EXPECT_EQ(p.frames[2].pixels, (std::vector<uint32_t>{0, R, B}));
}

TEST(Gif, DamagedFilesKeepTheFramesBeforeTheDamage)
{
    // A frame beyond the logical screen ends the animation at the frames before it.
    std::vector<FrameSpec> frames = {{0, 0, 2, 1, {1, 2}}, {1, 0, 2, 1, {3, 3}}, {0, 0, 1, 1, {3}}};
    Bytes g = gifof(2, 1, frames);
    KXGifPicture p;
    ASSERT_TRUE(KXGIF_decode(g.data(), g.size(), false, p));
    EXPECT_EQ(p.frames.size(), 1u);

    // No trailer and a cut: the complete frames stay.
    Bytes cut = gifof(2, 1, {{0, 0, 2, 1, {1, 2}}}, {});
    cut.insert(cut.end(), {0x2C, 0, 0});
    ASSERT_TRUE(KXGIF_decode(cut.data(), cut.size(), false, p));
    EXPECT_EQ(p.frames.size(), 1u);

    // A short colour map, or nothing after the header: no picture.
    Bytes shortmap = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3};
    EXPECT_FALSE(KXGIF_decode(shortmap.data(), shortmap.size(), false, p));
    EXPECT_FALSE(KXGIF_decode(shortmap.data(), 13, false, p));
    EXPECT_FALSE(KXGIF_decode(shortmap.data(), 5, false, p));
}

TEST(Gif, ClaimedSizesAllocateOnlyWhatTheDataProve)
{
    // A 65,535 x 65,535 screen whose one frame says it fills it, with a few bytes of data: the
    // decoder stops before making the screen.
    Bytes g = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0});
    KXGIF_lzwencode(Bytes{1, 1, 1, 1}.data(), 4, 2, g);
    g.push_back(0x3B);
    KXGifPicture p;
    EXPECT_FALSE(KXGIF_decode(g.data(), g.size(), false, p));

    // Frames of a 1 x 1 screen are made one by one as their bytes come; the budget counts each
    // as 64 pixels, so a thousand (or a million) fit.
    Bytes many = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    Bytes frame = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    KXGIF_lzwencode(Bytes{1}.data(), 1, 2, frame);
    for (int i = 0; i < 1000; i++)
        many.insert(many.end(), frame.begin(), frame.end());
    many.push_back(0x3B);
    ASSERT_TRUE(KXGIF_decode(many.data(), many.size(), false, p));
    EXPECT_EQ(p.frames.size(), 1000u);
}

} // namespace
