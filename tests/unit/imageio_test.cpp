// Picture files read into an image and written out again: format recognition, the BMP, XBM, XPM
// and PBM-family readers with their failures, the PPM and PBM-mask writers, the stored form
// pixels take (planes, packed indices, true colour, PNG), and the flip and rotation of rasters.

#include "image.h"
#include "raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds small picture files in memory, imports them through KXImage::importbytes and compares the
// decoded pixels, mask, size, name and hot spot with values worked out by hand. Helpers assemble
// the bytes, and readinto does the import and decoding for the import tests, so a case is mostly a
// table row. The later tests start from KXPixels instead: they check the exported bytes, the
// stored form chosen for a given number of colours, and the flips and rotations. Smooth rotation
// is compared with a separate reference calculation, so any change in its rounding shows up.
typedef std::vector<uint8_t> Bytes;

Bytes bytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// Appends the low n bytes of v, least significant first. A negative hot spot cast to uint16_t
// keeps its two's complement form, so -2 is written as FE FF.
void le(Bytes &b, uint32_t v, int n)
{
    for (int i = 0; i < n; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A BMP of the 40-byte header: the palette (blue, green, red, 0 each) and the rows as given.
Bytes bmp(uint32_t w, uint32_t h, uint16_t bits, const Bytes &palette, const Bytes &rows, int16_t xhot = 0,
          int16_t yhot = 0)
{
    Bytes b = {'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte information header. The palette follows
    // directly, so the pixel offset written below is 54 plus the palette's size.
    le(b, uint32_t(54 + palette.size() + rows.size()), 4);
    le(b, uint16_t(xhot), 2);
    le(b, uint16_t(yhot), 2);
    le(b, uint32_t(54 + palette.size()), 4);
    le(b, 40, 4);
    le(b, w, 4);
    le(b, h, 4);
    le(b, 1, 2);
    le(b, bits, 2);
    le(b, 0, 4);
    le(b, uint32_t(rows.size()), 4);
    le(b, 0, 4);
    le(b, 0, 4);
    // A palette entry takes four bytes, so this is the number of colours; it is 0 for the 24-bit
    // files, which pass no palette.
    le(b, uint32_t(palette.size() / 4), 4);
    le(b, 0, 4);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

struct Picture {
    IO_stat stat;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    std::vector<uint8_t> mask;
};

// Imports data, with an optional mask file, into the caller's image so that the test can query the
// image afterwards. The path has a directory part because the import derives the image's name from
// it. On a failed import the pixels and mask stay empty and only the status is meaningful.
Picture readinto(KXImage &image, const Bytes &data, const Bytes *mask = nullptr)
{
    Picture p;
    KXCompression how;
    p.stat =
        image.importbytes("dir/file.pic", data.data(), data.size(), mask != nullptr ? mask->data() : nullptr,
                          mask != nullptr ? mask->size() : 0, how);
    // The top byte of a decoded pixel is cleared so that the expected values can be written as
    // plain 0x00RRGGBB.
    if (p.stat == IO_NORMAL && image.decodepixels(p.pixels, p.mask))
        for (uint32_t &v : p.pixels)
            v &= 0x00FFFFFF;
    return p;
}

TEST(ImageImport, BmpDepthsGiveTheirPixelsBottomRowFirst)
{
    // 24 bits: 2 x 2, rows padded to 8 bytes; the file's first row is the bottom one.
    Bytes rows24 = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    // 8 bits: 3 x 1 indices into a palette of two (red, blue); an index beyond it is black.
    Bytes palette = {0, 0, 255, 0, 255, 0, 0, 0};
    Bytes rows8 = {0, 1, 7, 0};
    // 1 bit: 3 x 1, most significant bit first.
    Bytes rows1 = {0xA0, 0, 0, 0};
    // 4 bits: 3 x 1, high nibble first.
    Bytes rows4 = {0x10, 0x10, 0, 0};
    // The 24-bit file stores red, green and then blue, white, so the expected top row is blue,
    // white. In the 1-bit case 0xA0 begins with the bits 1, 0, 1, which choose blue, red, blue;
    // the nibbles of 0x10 0x10 choose the same indices. The name is streamed into each check
    // because the loop shares the same lines.
    struct Case {
        const char *name;
        Bytes file;
        uint16_t w, h;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"24-bit", bmp(2, 2, 24, {}, rows24), 2, 2, {0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}},
        {"8-bit", bmp(3, 1, 8, palette, rows8), 3, 1, {0xFF0000, 0x0000FF, 0x000000}},
        {"1-bit", bmp(3, 1, 1, palette, rows1), 3, 1, {0x0000FF, 0xFF0000, 0x0000FF}},
        {"4-bit", bmp(3, 1, 4, palette, rows4), 3, 1, {0x0000FF, 0xFF0000, 0x0000FF}},
    };
    for (const Case &c : cases) {
        KXImage image;
        Picture p = readinto(image, c.file);
        ASSERT_EQ(p.stat, IO_NORMAL) << c.name;
        EXPECT_EQ(image.getstoredwidth(), c.w) << c.name;
        EXPECT_EQ(image.getstoredheight(), c.h) << c.name;
        EXPECT_EQ(image.getrect().width, c.w) << c.name;
        EXPECT_EQ(p.pixels, c.pixels) << c.name;
        EXPECT_TRUE(p.mask.empty()) << c.name;
    }
}

TEST(ImageImport, BmpHotSpotAndName)
{
    KXImage image;
    // The hot spot travels in the two 16-bit fields after the file size, and it must come back
    // signed. The name is the last component of the path that readinto passes.
    Picture p = readinto(image, bmp(1, 1, 24, {}, {1, 2, 3, 0}, 3, -2));
    ASSERT_EQ(p.stat, IO_NORMAL);
    EXPECT_EQ(image.getxhot(), 3);
    EXPECT_EQ(image.getyhot(), -2);
    ASSERT_NE(image.getname(), nullptr);
    EXPECT_STREQ(image.getname(), "file.pic");
}

TEST(ImageImport, DamagedBmpFailsAndKeepsTheRectangle)
{
    // Every damaged file but the last is this 62-byte one with a single change, so a failure can
    // be traced to one field. The offsets used are 10 for the pixel offset, 14 for the header
    // size, 26 for the planes and 28 for the bit count.
    Bytes good = bmp(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0});
    Bytes planes = good;
    planes[26] = 2;
    Bytes header = good;
    header[14] = 20;
    Bytes offset = good;
    // An offset of 60 in a file of 62 bytes leaves two bytes where the row needs eight.
    offset[10] = 60;
    Bytes depth = good;
    depth[28] = 7;
    Bytes shortrows(good.begin(), good.end() - 1);
    // A padded row takes 196608 bytes, and 65535 of them come to about 12.9 thousand million, more
    // than 32 bits can hold. The size has to be refused although the file carries only three bytes
    // of pixels.
    Bytes huge = bmp(65535, 65535, 24, {}, {1, 2, 3});
    struct Case {
        const char *name;
        Bytes file;
    } cases[] = {{"planes", planes},   {"header size", header},   {"pixel offset", offset},
                 {"bit count", depth}, {"short rows", shortrows}, {"65535 x 65535", huge}};
    for (const Case &c : cases) {
        KXImage image;
        // The rectangle is read before the import because a failure must leave it as it was; the
        // name must stay unset as well.
        KXRectangle before = image.getrect();
        EXPECT_EQ(readinto(image, c.file).stat, IO_ERROR) << c.name;
        EXPECT_EQ(image.getrect().width, before.width) << c.name;
        EXPECT_EQ(image.getname(), nullptr) << c.name;
    }
}

TEST(ImageImport, XbmNamesTheImageAndSetsTheHotSpot)
{
    // The name comes from the prefix of the defines and not from the path. A hot spot of -1, or
    // one that is absent, becomes the middle: 16 / 2 = 8 and 2 / 2 = 1.
    KXImage image;
    Picture p =
        readinto(image, bytes("#define smile_width 16\n#define smile_height 2\n#define smile_x_hot -1\n"
                              "static char smile_bits[] = {\n0x01, 0x80, 0xff,\n0x00};\n"));
    ASSERT_EQ(p.stat, IO_NORMAL);
    ASSERT_NE(image.getname(), nullptr);
    EXPECT_STREQ(image.getname(), "smile");
    EXPECT_EQ(image.getxhot(), 8);
    EXPECT_EQ(image.getyhot(), 1);
    // Two colours, black and white, in two planes; the bits come least significant first.
    EXPECT_EQ(image.getncolors(), 2);
    EXPECT_EQ(image.getnblobs(), 2);
    EXPECT_EQ(image.getcmasks(), 3);
    ASSERT_EQ(p.pixels.size(), 32u);
    // A set bit is black. 0x01 sets pixel 0 of the first row, and 0x80 in the second byte sets
    // pixel 15. The second row is 0xff, eight black pixels, then 0x00, eight white ones.
    EXPECT_EQ(p.pixels[0], 0x000000u);
    EXPECT_EQ(p.pixels[1], 0xFFFFFFu);
    EXPECT_EQ(p.pixels[15], 0x000000u);
    EXPECT_EQ(p.pixels[14], 0xFFFFFFu);
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(p.pixels[16 + x], 0x000000u) << x;
    for (int x = 8; x < 16; x++)
        EXPECT_EQ(p.pixels[16 + x], 0xFFFFFFu) << x;

    // A hot spot the file gives is kept: x is 3, where the middle would be 4.
    KXImage hot;
    ASSERT_EQ(
        readinto(hot, bytes("#define a_width 8\n#define a_height 1\n#define a_x_hot 3\n#define a_y_hot 0\n"
                            "static char a_bits[] = {\n0x00 };\n"))
            .stat,
        IO_NORMAL);
    EXPECT_EQ(hot.getxhot(), 3);
    EXPECT_EQ(hot.getyhot(), 0);
}

TEST(ImageImport, XbmFailures)
{
    const char *cases[] = {
        "#define a_width 8\nstatic char a_bits[] = {\n0x01};\n",                     // no height, data short
        "#define a_width 8\n#define a_height 2\nstatic char a_bits[] = {\n0x01};\n", // ends inside the data
        "#define a_width 8\nnot a header\n",       // line without an underscore
        "#define a_width 8\n#define a_height 1\n", // no bits line
    };
    for (const char *c : cases) {
        KXImage image;
        EXPECT_EQ(readinto(image, bytes(c)).stat, IO_ERROR) << c;
    }
}

TEST(ImageImport, XpmColourKeysAndTransparency)
{
    // The values line means 3 columns, 2 rows, 3 colours and 2 characters a key. The key is cut
    // off by its length and not by a space, so "aam" is the key "aa" followed by the colour key
    // "m". The colour None clears the mask for the pixels that use it.
    KXImage image;
    Picture p = readinto(image, bytes("/* XPM */\nstatic char *x[] = {\n/* columns rows colours chars */\n"
                                      "\"3 2 3 2\",\n\"aam #000000 c #FF0000\",\n\"bbc #00ff00\",\n"
                                      "\"..s none c None\",\n/* pixels */\n\"aabb..\",\n\"..bbaa\"};\n"));
    ASSERT_EQ(p.stat, IO_NORMAL);
    EXPECT_EQ(image.getstoredwidth(), 3);
    EXPECT_EQ(image.getstoredheight(), 2);
    ASSERT_EQ(p.pixels.size(), 6u);
    EXPECT_EQ(p.pixels[0], 0xFF0000u); // "c" wins over "m"
    EXPECT_EQ(p.pixels[1], 0x00FF00u);
    EXPECT_EQ(p.pixels[5], 0xFF0000u);
    ASSERT_EQ(p.mask.size(), 6u);
    EXPECT_EQ(p.mask, (std::vector<uint8_t>{1, 1, 0, 0, 1, 1}));
}

TEST(ImageImport, XpmFailures)
{
    // Only the values line is quoted here; colours and pixels bring their own quotes and commas,
    // so a case can leave one out.
    auto xpm = [](const std::string &values, const std::string &colours, const std::string &pixels) {
        return bytes("/* XPM */\nstatic char *x[] = {\n\"" + values + "\",\n" + colours + pixels + "};\n");
    };
    struct Case {
        const char *name;
        Bytes file;
    } cases[] = {
        {"only s", xpm("1 1 1 1", "\"a s black\",\n", "\"a\"\n")},
        {"word before a key", xpm("1 1 1 1", "\"a red c #FF0000\",\n", "\"a\"\n")},
        {"no quote", xpm("1 1 1 1", "a c #FF0000,\n", "\"a\"\n")},
        {"width 0", xpm("0 1 1 1", "\"a c #FF0000\",\n", "\"a\"\n")},
        {"pixels short", xpm("2 2 1 1", "\"a c #FF0000\",\n", "\"aa\",\n\"a\"\n")},
        {"unknown key", xpm("1 1 1 1", "\"a c #FF0000\",\n", "\"b\"\n")},
        {"no static char", bytes("/* XPM */\nchar *x[] = {\n\"1 1 1 1\",\n")},
    };
    for (const Case &c : cases) {
        KXImage image;
        EXPECT_EQ(readinto(image, c.file).stat, IO_ERROR) << c.name;
    }
}

TEST(ImageImport, PbmFamilyScalesSamplesToTheMaximum)
{
    // Samples are scaled to 255, so 7 of 15 gives 7 * 255 / 15 = 119, or 0x77. In the bit formats
    // a 1 is black: for P4, 0x80 sets pixel 0 and 0x40 in the second byte sets pixel 9. The binary
    // files pass an explicit length to std::string, which would otherwise stop at a zero byte.
    struct Case {
        const char *name;
        std::string file;
        uint16_t w, h;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"P2, maximum 15", "P2\n# grey\n3 1\n15\n15 7 0\n", 3, 1, {0xFFFFFF, 0x777777, 0x000000}},
        {"P3", "P3 2 1 255\n255 0 0\n0 0 255\n", 2, 1, {0xFF0000, 0x0000FF}},
        {"P5", std::string("P5\n2 1\n255\n\x10\xFF", 13), 2, 1, {0x101010, 0xFFFFFF}},
        {"P6", std::string("P6\n1 1\n255\n\x01\x02\x03", 14), 1, 1, {0x010203}},
        {"P1", "P1\n3 1\n1 0 1\n", 3, 1, {0x000000, 0xFFFFFF, 0x000000}},
        {"P4",
         std::string("P4\n10 1\n\x80\x40", 10),
         10,
         1,
         {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}},
    };
    for (const Case &c : cases) {
        KXImage image;
        Picture p = readinto(image, bytes(c.file));
        ASSERT_EQ(p.stat, IO_NORMAL) << c.name;
        EXPECT_EQ(image.getstoredwidth(), c.w) << c.name;
        EXPECT_EQ(image.getstoredheight(), c.h) << c.name;
        EXPECT_EQ(p.pixels, c.pixels) << c.name;
    }
}

TEST(ImageImport, PbmMaskMakesTheBlackPixelsOpaque)
{
    KXImage image;
    // 0xA0 begins with the bits 1, 0, 1, so the middle pixel becomes transparent while the outer
    // two stay opaque and keep their colours.
    Bytes mask = bytes(std::string("P4\n3 1\n\xA0", 8));
    Picture p =
        readinto(image, bytes(std::string("P6\n3 1\n255\n\x01\x01\x01\x02\x02\x02\x03\x03\x03", 20)), &mask);
    ASSERT_EQ(p.stat, IO_NORMAL);
    EXPECT_EQ(p.mask, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(p.pixels[0], 0x010101u);
    EXPECT_EQ(p.pixels[2], 0x030303u);

    // A mask that is not P1 or P4 fails the whole import.
    KXImage other;
    // The picture itself is a valid P1 file, so the error can only come from the mask.
    Bytes grey = bytes("P2\n1 1\n1\n1\n");
    EXPECT_EQ(readinto(other, bytes("P1\n1 1\n1\n"), &grey).stat, IO_ERROR);
}

TEST(ImageImport, PbmFailures)
{
    // In order: an unknown format number, a maximum of 0, three samples where 2 x 1 colour pixels
    // need six, a width that is not a number, and two bytes where 4 x 4 needs sixteen.
    const char *cases[] = {"P7\n1 1\n", "P2\n2 1\n0\n1 1\n", "P3\n2 1\n255\n1 2 3\n", "P1\nx\n",
                           "P5\n4 4\n255\nab"};
    for (const char *c : cases) {
        KXImage image;
        EXPECT_EQ(readinto(image, bytes(c)).stat, IO_ERROR) << c;
    }
}

TEST(ImageImport, KeptKindsAndTheirSizes)
{
    // GIF: the version decides; damaged bytes are kept all the same.
    KXImage gif;
    // The byte after the version is no complete GIF, yet the import succeeds and stores the file
    // unchanged. A version other than a known one is refused.
    EXPECT_EQ(readinto(gif, bytes("GIF89a\x01")).stat, IO_NORMAL);
    EXPECT_EQ(gif.getkind(), uint32_t(F_GIF));
    EXPECT_EQ(gif.getblob(0), bytes("GIF89a\x01"));
    KXImage gif90;
    EXPECT_EQ(readinto(gif90, bytes("GIF90a\x01\x00\x01\x00")).stat, IO_ERROR);

    // PICT with its 512-byte header, which is dropped, and without it.
    Bytes pict(14 + 30, 0);
    pict[0] = 1;
    pict[2] = 0;
    pict[3] = 5;  // top 5
    pict[5] = 10; // left 10
    pict[7] = 25; // bottom 25
    pict[9] = 50; // right 50
    pict[10] = 0x00;
    pict[11] = 0x11;
    pict[12] = 0x02;
    pict[13] = 0xFF;
    Bytes withheader(512, 0);
    withheader.insert(withheader.end(), pict.begin(), pict.end());
    // Both files must give the same stored data, which shows that exactly the 512 leading bytes
    // are removed.
    for (const Bytes *file : {&pict, &withheader}) {
        KXImage image;
        ASSERT_EQ(readinto(image, *file).stat, IO_NORMAL);
        EXPECT_EQ(image.getkind(), uint32_t(F_PICT));
        EXPECT_EQ(image.getblob(0), pict);
        EXPECT_EQ(image.getstoredwidth(), 40);
        EXPECT_EQ(image.getstoredheight(), 20);
    }

    // Placeable WMF: 100 x 45 units at 96 to the inch are 75 x 34 points (rounded up).
    Bytes wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
    // The box is written as left, top, right, bottom, followed by the units per inch. A point is
    // 1/72 inch, so 100 * 72 / 96 = 75 and 45 * 72 / 96 = 33.75, which becomes 34.
    le(wmf, 0, 2);
    le(wmf, 0, 2);
    le(wmf, 100, 2);
    le(wmf, 45, 2);
    le(wmf, 96, 2);
    wmf.resize(60, 0);
    KXImage metafile;
    ASSERT_EQ(readinto(metafile, wmf).stat, IO_NORMAL);
    EXPECT_EQ(metafile.getkind(), uint32_t(F_PICT));
    EXPECT_EQ(metafile.getstoredwidth(), 75);
    EXPECT_EQ(metafile.getstoredheight(), 34);

    // EMF: the device size at bytes 72 and 76.
    Bytes emf(100, 0);
    // The signature at byte 40 is what marks the file as an EMF. The sizes have the low byte
    // first, so the two ones at 76 and 77 make 1 + 256 = 257.
    memcpy(emf.data() + 40, " EMF", 4);
    emf[72] = 200;
    emf[76] = 1;
    emf[77] = 1;
    KXImage enhanced;
    ASSERT_EQ(readinto(enhanced, emf).stat, IO_NORMAL);
    EXPECT_EQ(enhanced.getstoredwidth(), 200);
    EXPECT_EQ(enhanced.getstoredheight(), 257);

    // The text is 52 characters long, enough to cover the signature's place at bytes 40 to 43, so
    // it is refused for its content and not for being short.
    KXImage unknown;
    EXPECT_EQ(readinto(unknown, bytes("just some text, not a picture at all, longer than 44")).stat,
              IO_ERROR);
}

TEST(ImageExport, PpmAndPbmMaskBytes)
{
    // Nine pixels are one more than a byte of mask holds, so the mask checks also cover the unused
    // bits of the last byte, which must be 0.
    KXPixels p;
    p.width = 9;
    p.height = 1;
    p.pixels.assign(9, 0x102030);
    Bytes ppm = KXImage::encode_pbm(p);
    std::string head = "P6\n9 1\n255\n";
    ASSERT_EQ(ppm.size(), head.size() + 27);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + long(head.size())), head);
    EXPECT_EQ(ppm[head.size()], 0x10);
    EXPECT_EQ(ppm[head.size() + 2], 0x30);

    // Without a mask every pixel is 1; with one, the opaque pixels.
    EXPECT_EQ(KXImage::write_pbm_mask(p), bytes(std::string("P4\n9 1\n\xFF\x80", 9)));
    // The first eight flags, 1 0 1 1 1 1 1 1, make 0xBF, and the ninth is alone in the second
    // byte. That byte is 0, hence the explicit length of the expected string.
    p.mask = {1, 0, 1, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(KXImage::write_pbm_mask(p), bytes(std::string("P4\n9 1\n\xBF\x00", 9)));
}

// A transparent pixel is written in the colour of index 0 of the table counted from the opaque
// pixels (the first opaque colour in row order, black when there is none); a picture of more
// than 256 colours is true colour, and every pixel gives its own colour.
TEST(ImageExport, PpmTransparentPixelsTakeTheFirstColour)
{
    const uint32_t A = 0x102030, B = 0x405060, X = 0x7F7F7F;
    struct Case {
        const char *label;
        std::vector<uint32_t> pixels;
        Bytes mask;
        std::vector<uint32_t> written;
    };
    // 257 different opaque colours, one more than a table holds, and then one transparent pixel.
    // It is expected to be written as X, so the expected output is simply the input.
    std::vector<uint32_t> many, manywritten;
    Bytes manymask;
    for (uint32_t n = 0; n < 257; n++) {
        many.push_back(n * 3);
        manymask.push_back(1);
    }
    many.push_back(X);
    manymask.push_back(0);
    manywritten = many;
    const Case cases[] = {
        {"first opaque colour", {X, A, B, X}, {0, 1, 1, 0}, {A, A, B, A}},
        {"nothing opaque", {X, X}, {0, 0}, {0, 0}},
        {"true colour", many, manymask, manywritten},
    };
    for (const Case &c : cases) {
        KXPixels p;
        p.width = uint16_t(c.pixels.size());
        p.height = 1;
        p.pixels = c.pixels;
        p.mask = c.mask;
        Bytes ppm = KXImage::encode_pbm(p);
        const std::string head = "P6\n" + std::to_string(p.width) + " 1\n255\n";
        ASSERT_EQ(ppm.size(), head.size() + c.written.size() * 3) << c.label;
        for (size_t i = 0; i < c.written.size(); i++) {
            // Each pixel takes three bytes after the header, in the order red, green, blue.
            const uint8_t *at = ppm.data() + head.size() + i * 3;
            EXPECT_EQ((uint32_t(at[0]) << 16) | (uint32_t(at[1]) << 8) | at[2], c.written[i])
                << c.label << " " << i;
        }
    }
}

TEST(ImageStore, TheFormPixelsTakeFollowsTheColourCount)
{
    // A single row whose pixels cycle through the given number of colours. Multiplying by 0x0101
    // gives each number its own colour, even for 300, so the count is exact as long as the row is
    // at least that wide.
    auto picture = [](int colours, uint16_t w) {
        KXPixels p;
        p.width = w;
        p.height = 1;
        for (int x = 0; x < w; x++)
            p.pixels.push_back(uint32_t(x % colours) * 0x0101);
        return p;
    };
    // A default KXCompression selects the image's own run-length forms, for which the kind is 0.
    // Three colours take one blob each; indices and true colour take a single blob, and true
    // colour reports 0 colours.
    KXCompression rle;
    struct Case {
        const char *name;
        KXPixels p;
        uint16_t ncolors, nblobs;
        bool truecolour;
    } cases[] = {
        {"3 colours: planes", picture(3, 5), 3, 3, false},
        {"12 colours: 4-bit indices", picture(12, 13), 12, 1, false},
        {"200 colours: 8-bit indices", picture(200, 200), 200, 1, false},
        {"300 colours: true colour", picture(300, 300), 0, 1, true},
    };
    for (const Case &c : cases) {
        KXImage image;
        image.storepixels(c.p, rle);
        EXPECT_EQ(image.getkind(), 0u) << c.name;
        EXPECT_EQ(image.getncolors(), c.ncolors) << c.name;
        EXPECT_EQ(image.getnblobs(), c.nblobs) << c.name;
        EXPECT_EQ(image.getflag(F_TRUE_COLOR), c.truecolour) << c.name;
        std::vector<uint32_t> back;
        std::vector<uint8_t> mask;
        ASSERT_TRUE(image.decodepixels(back, mask)) << c.name;
        for (uint32_t &v : back)
            v &= 0x00FFFFFF;
        EXPECT_EQ(back, c.p.pixels) << c.name;
    }

    // 13 pixels of 12 colours: the odd last pixel leaves its byte's high nibble 0.
    KXImage packed;
    packed.storepixels(picture(12, 13), rle);
    // Two pixels share a byte, so 13 pixels need 7. The earlier pixel is in the low nibble:
    // indices 0 and 1 make 0x10, and 10 and 11 make 0xBA. The last pixel has index 12 % 12 = 0.
    Bytes rows(7, 0);
    KXImage::run_decode(packed.getblob(0).data(), packed.getblob(0).size(), rows.data(), rows.size());
    EXPECT_EQ(rows, (Bytes{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0x00}));

    // Alpha always makes PNG; the paint compression chooses otherwise.
    KXPixels alpha = picture(3, 3);
    // Only the alpha differs from a picture that would otherwise be stored run-length coded, so
    // the PNG kind is due to it.
    alpha.alpha = {255, 128, 0};
    KXImage png;
    png.storepixels(alpha, rle);
    EXPECT_EQ(png.getkind(), uint32_t(F_PNG));
    // Formats 4, 5 and 7 are expected to give GIF, JPEG and PNG. None of these pictures has
    // transparent pixels, so the mask blob must stay empty.
    for (uint16_t format : {4, 5, 7}) {
        KXImage coded;
        KXCompression how;
        how.format = format;
        coded.storepixels(picture(3, 4), how);
        EXPECT_EQ(coded.getkind(), format == 4   ? uint32_t(F_GIF)
                                   : format == 5 ? uint32_t(F_JPEG)
                                                 : uint32_t(F_PNG));
        EXPECT_EQ(coded.getmaskblob().size(), 0u);
    }
}

TEST(ImageStore, TransparentPixelsAddNoColour)
{
    KXPixels p;
    p.width = 3;
    p.height = 1;
    p.pixels = {0x111111, 0x222222, 0x333333};
    p.mask = {1, 0, 1};
    std::vector<KXColor> table;
    std::vector<uint16_t> indices;
    // The colour of the clear middle pixel is not counted, and its index is 0, which is also a
    // valid index; only the mask tells the two apart.
    ASSERT_TRUE(KXImage::countcolors(p, 256, table, indices));
    ASSERT_EQ(table.size(), 2u);
    // Table colours have 16 bits a channel, made by repeating the 8-bit value: 0x33 becomes
    // 0x3333.
    EXPECT_EQ(table[1].red, 0x3333);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 0, 1}));
    // One more colour than the maximum: true colour.
    EXPECT_FALSE(KXImage::countcolors(p, 1, table, indices));
}

TEST(ImageTransform, FlipAndQuarterTurnsAreExact)
{
    // 3 x 2: a b c / d e f
    std::vector<uint32_t> px = {1, 2, 3, 4, 5, 6};
    // Every pixel has its own value, so a misplaced one cannot go unnoticed. The single 0 in the
    // mask shows that the mask is flipped along with the pixels: it moves from the end of the
    // first row to its start.
    KXPixels p;
    p.width = 3;
    p.height = 2;
    p.pixels = px;
    p.mask = {1, 1, 0, 1, 1, 1};
    KXPixels h = KXImage::flip_bitmap(p, true);
    EXPECT_EQ(h.pixels, (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(h.mask, (std::vector<uint8_t>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(KXImage::flip_bitmap(p, false).pixels, (std::vector<uint32_t>{4, 5, 6, 1, 2, 3}));

    // A turn by 90 brings the right column, 3 and 6, to the top row. Quarter turns swap width and
    // height, which rotate_bitmap returns through its last two arguments.
    struct Case {
        int angle;
        uint16_t w, h;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {90, 2, 3, {3, 6, 2, 5, 1, 4}}, // counter-clockwise
        {180, 3, 2, {6, 5, 4, 3, 2, 1}},
        {270, 2, 3, {4, 1, 5, 2, 6, 3}},
    };
    for (const Case &c : cases) {
        uint16_t w = 0, h = 0;
        EXPECT_EQ(KXImage::rotate_bitmap(px, 3, 2, c.angle, false, w, h), c.pixels) << c.angle;
        EXPECT_EQ(w, c.w) << c.angle;
        EXPECT_EQ(h, c.h) << c.angle;
    }
}

TEST(ImageTransform, SmoothRotationBlendsFourSamples)
{
    // The general rotation by its definition: 8.8 source positions, four samples (0 outside
    // the source) blended channel by channel down the columns by fy, then across by fx, each
    // step adding 128 and dividing by 255 as (t + (t >> 8)) >> 8.
    auto reference = [](const std::vector<uint32_t> &src, int32_t w, int32_t h, int a) {
        // The result is the box around the turned picture. The absolute values matter for angles
        // such as 340, whose sine is negative.
        const double rad = a * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
        const int32_t W = int32_t(std::ceil(std::fabs(c) * w + std::fabs(s) * h));
        const int32_t H = int32_t(std::ceil(std::fabs(s) * w + std::fabs(c) * h));
        // The casts cut towards zero, so at 340 degrees S is -87, from -87.56. Rounding or
        // flooring here would shift the sample positions and break the exact comparison.
        const int32_t C = int32_t(256 * c), S = int32_t(256 * s);
        auto at = [&](int32_t x, int32_t y) -> uint32_t {
            return x < 0 || y < 0 || x >= w || y >= h ? 0 : src[size_t(y) * size_t(w) + size_t(x)];
        };
        // Weights run from 0 to 255, and the two always add up to 255. For p = 0, q = 255 and f =
        // 128, t is 32768 and the result is 128. Mixing two equal values returns that value, so
        // flat areas keep their colour.
        auto mix = [](uint32_t p, uint32_t q, uint32_t f) {
            uint32_t t = p * (255 - f) + q * f + 128;
            return (t + (t >> 8)) >> 8;
        };
        std::vector<uint32_t> out(size_t(W) * size_t(H), 0);
        for (int32_t i = 0; i < H; i++)
            for (int32_t j = 0; j < W; j++) {
                // Positions are measured from the centre of the result, and 128 * w is half the
                // source width in 8.8 units, so the two centres coincide.
                int32_t x = C * (j - W / 2) - S * (i - H / 2) + 128 * w;
                int32_t y = S * (j - W / 2) + C * (i - H / 2) + 128 * h;
                // Positions up to one pixel left of or above the source are kept: there x0 or y0
                // is -1, and the edge blends with the 0 outside.
                if (x < -256 || (x >> 8) >= w || y < -256 || (y >> 8) >= h)
                    continue;
                int32_t x0 = x >> 8, y0 = y >> 8;
                uint32_t fx = uint32_t(x & 255), fy = uint32_t(y & 255), v = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    auto ch = [&](int32_t px, int32_t py) { return (at(px, py) >> shift) & 255; };
                    // The columns are blended first because every step rounds; starting with the
                    // rows could change the last bit.
                    uint32_t left = mix(ch(x0, y0), ch(x0, y0 + 1), fy);
                    uint32_t right = mix(ch(x0 + 1, y0), ch(x0 + 1, y0 + 1), fy);
                    v |= mix(left, right, fx) << shift;
                }
                out[size_t(i) * size_t(W) + size_t(j)] = v;
            }
        return out;
    };
    // A fixed seed gives the same noise on every run. The multiplication wraps at 32 bits, and the
    // shift mixes high bits into the low ones so that all four channels vary.
    uint32_t seed = 5;
    std::vector<uint32_t> px(23 * 14);
    for (uint32_t &v : px) {
        seed = seed * 1103515245u + 12345u;
        v = seed ^ (seed >> 11);
    }
    for (int angle : {30, 7, 340}) {
        uint16_t w = 0, h = 0;
        std::vector<uint32_t> out = KXImage::rotate_bitmap(px, 23, 14, angle, true, w, h);
        EXPECT_EQ(out, reference(px, 23, 14, angle)) << angle;
    }
    // 100 degrees: the quarter turn, then 10 degrees of the general rotation.
    uint16_t qw = 0, qh = 0, w = 0, h = 0;
    // The reference turns the already turned picture, so it needs the swapped size, 14 x 23, that
    // the first call returns.
    std::vector<uint32_t> quarter = KXImage::rotate_bitmap(px, 23, 14, 90, true, qw, qh);
    EXPECT_EQ(KXImage::rotate_bitmap(px, 23, 14, 100, true, w, h), reference(quarter, qw, qh, 10));
}

TEST(ImageTransform, GeneralRotationBounds)
{
    // A single opaque colour makes the checks independent of the sampling: inside, smooth or not,
    // the value must come back unchanged. For 30 degrees the size is 22.32 by 18.66, rounded up to
    // 23 x 19.
    std::vector<uint32_t> px(20 * 10, 0xFF808080);
    for (bool smooth : {false, true}) {
        uint16_t w = 0, h = 0;
        std::vector<uint32_t> out = KXImage::rotate_bitmap(px, 20, 10, 30, smooth, w, h);
        EXPECT_EQ(w, uint16_t(std::ceil(std::cos(M_PI / 6) * 20 + 0.5 * 10)));
        EXPECT_EQ(h, uint16_t(std::ceil(0.5 * 20 + std::cos(M_PI / 6) * 10)));
        ASSERT_EQ(out.size(), size_t(w) * h);
        // The corners are outside the turned picture; the middle is inside it.
        EXPECT_EQ(out[0], 0u);
        EXPECT_EQ(out[size_t(w) * h - 1], 0u);
        // Column 11 of row 9 is the centre of the result and maps to column 10 of row 5 in the
        // source, whose right and lower neighbours are inside as well.
        EXPECT_EQ(out[size_t(h / 2) * w + w / 2], 0xFF808080u);
    }
}

} // namespace
