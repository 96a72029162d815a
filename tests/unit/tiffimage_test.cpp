// TIFF pictures of other programs: read through libtiff into PNG, lying headers refused before
// anything large is allocated, and the image/tiff target taken by the clipboard's reader in its
// place among the image targets.
#include "pngjpeg.h"
#include "sharedstring.h"
#include "tiffimage.h"
#include "transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// A little-endian TIFF of one strip, written field by field: the tests make their own files so
// that every field (and every lie) is in plain sight.
struct TiffField {
    uint16_t tag;
    uint16_t type; // 3 SHORT, 4 LONG
    std::vector<uint32_t> values;
};

void put16(std::string &s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}

void put32(std::string &s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// The fields must come in tag order; the strip's offset (tag 273) is filled in, and its byte
// count (279) too unless the field gives one.
std::string maketiff(std::vector<TiffField> fields, const std::string &strip)
{
    size_t ifdsize = 2 + 12 * fields.size() + 4;
    size_t extra = 0;
    for (const TiffField &f : fields) {
        size_t bytes = f.values.size() * (f.type == 3 ? 2 : 4);
        if (bytes > 4)
            extra += bytes;
    }
    uint32_t stripat = uint32_t(8 + ifdsize + extra);
    for (TiffField &f : fields) {
        if (f.tag == 273)
            f.values = {stripat};
        if (f.tag == 279 && f.values.empty())
            f.values = {uint32_t(strip.size())};
    }
    std::string out = "II*";
    out += '\0';
    put32(out, 8);
    put16(out, uint32_t(fields.size()));
    std::string after;
    uint32_t afterat = uint32_t(8 + ifdsize);
    for (const TiffField &f : fields) {
        std::string value;
        for (uint32_t v : f.values)
            f.type == 3 ? put16(value, v) : put32(value, v);
        put16(out, f.tag);
        put16(out, f.type);
        put32(out, uint32_t(f.values.size()));
        if (value.size() > 4) {
            put32(out, afterat + uint32_t(after.size()));
            after += value;
        } else {
            value.resize(4, '\0');
            out += value;
        }
    }
    put32(out, 0);
    return out + after + strip;
}

// The usual fields of an uncompressed picture of spp samples (with an unassociated alpha as the
// last one when alpha), in one strip.
std::vector<TiffField> fieldsof(uint32_t width, uint32_t height, uint32_t spp, uint32_t photometric,
                                bool alpha = false, uint32_t compression = 1, uint32_t stripbytes = 0)
{
    std::vector<TiffField> f = {
        {256, 4, {width}},       {257, 4, {height}},      {258, 3, std::vector<uint32_t>(spp, 8)},
        {259, 3, {compression}}, {262, 3, {photometric}}, {273, 4, {}},
        {277, 3, {spp}},         {278, 4, {height}},      {279, 4, {}},
        {284, 3, {1}},
    };
    if (stripbytes != 0)
        f[8].values = {stripbytes};
    if (alpha)
        f.push_back({338, 3, {2}});
    return f;
}

std::vector<uint8_t> topng(const std::string &tiff)
{
    std::vector<uint8_t> png;
    bool ok = KXTIFF_topng(reinterpret_cast<const uint8_t *>(tiff.data()), tiff.size(), png);
    EXPECT_EQ(ok, !png.empty());
    return png;
}

// The 0xAARRGGBB pixels of a PNG.
std::vector<uint32_t> pixelsof(const std::vector<uint8_t> &png, uint16_t &width, uint16_t &height)
{
    KXDecodedPicture p;
    width = height = 0;
    if (png.empty() || !KXPNG_decode(png.data(), png.size(), 1.7, p))
        return {};
    width = p.width;
    height = p.height;
    std::vector<uint32_t> out = p.pixels;
    if (!p.indices.empty()) {
        out.clear();
        for (uint8_t i : p.indices) {
            const KXColor &c = p.colors[i];
            out.push_back(0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 |
                          (c.blue >> 8));
        }
    }
    // A mask or partial alpha beside the pixels.
    for (size_t i = 0; i < out.size(); i++) {
        if (!p.alpha.empty())
            out[i] = (out[i] & 0xFFFFFF) | uint32_t(p.alpha[i]) << 24;
        else if (!p.mask.empty() && p.mask[i] == 0)
            out[i] &= 0xFFFFFF;
    }
    return out;
}

class TiffImage : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (!KXTIFF_available())
            GTEST_SKIP() << "built without libtiff";
    }
};

TEST_F(TiffImage, PicturesBecomePNGWithTheirPixels)
{
    struct Case {
        const char *what;
        std::string tiff;
        uint16_t width, height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"RGB",
         maketiff(fieldsof(2, 2, 3, 2), std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x10\x20\x30", 12)),
         2,
         2,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030}},
        // Alpha kept apart from the colours; a transparent pixel keeps no colour.
        {"RGBA",
         maketiff(fieldsof(3, 1, 4, 2, true),
                  std::string("\xFF\x00\xFF\x80\x00\x00\xFF\xFF\x12\x34\x56\x00", 12)),
         3,
         1,
         {0x80FF00FF, 0xFF0000FF, 0x00000000}},
        // Grey, black at zero.
        {"grey",
         maketiff(fieldsof(3, 1, 1, 1), std::string("\x00\x80\xFF", 3)),
         3,
         1,
         {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        // PackBits: one run of four bytes 0x40.
        {"packbits", maketiff(fieldsof(4, 1, 1, 1, false, 32773), std::string("\xFD\x40", 2)), 4, 1,
         std::vector<uint32_t>(4, 0xFF404040)},
    };
    for (const Case &c : cases) {
        uint16_t width, height;
        std::vector<uint32_t> got = pixelsof(topng(c.tiff), width, height);
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
        EXPECT_EQ(got, c.pixels) << c.what;
    }
}

TEST_F(TiffImage, DamagedAndLyingFilesAreRefused)
{
    std::string good = maketiff(fieldsof(2, 1, 1, 1), std::string("\x01\x02", 2));
    ASSERT_FALSE(topng(good).empty());
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
        {"header only", good.substr(0, 8)},
        {"cut in the directory", good.substr(0, 20)},
        // 60000 by 60000 pixels claimed by a file of a few hundred bytes: refused before the
        // pixels are allocated.
        {"giant", maketiff(fieldsof(60000, 60000, 3, 2), "abc")},
        {"larger than the bytes allow", maketiff(fieldsof(4000, 4000, 1, 1, false, 32773), "\x81\x00")},
        // A strip that claims more bytes than the file holds.
        {"short strip", maketiff(fieldsof(64, 64, 3, 2, false, 1, 64 * 64 * 3), std::string(100, 'x'))},
        {"no width",
         [] {
             std::vector<TiffField> f = fieldsof(2, 1, 1, 1);
             f.erase(f.begin());
             return maketiff(f, "\x01\x02");
         }()},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(topng(c.bytes).empty()) << c.what;
}

// What another program offers, by target.
struct Offer {
    std::vector<std::pair<std::string, std::string>> targets;
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto &t : targets)
            out.push_back(t.first);
        return out;
    }
    KXTargetPasteboard *pasteboard() const
    {
        return new KXTargetPasteboard(names(), [this](const std::string &target, std::string &bytes) {
            for (const auto &t : targets)
                if (t.first == target) {
                    bytes = t.second;
                    return true;
                }
            return false;
        });
    }
};

TEST_F(TiffImage, TheClipboardReaderTakesTIFFAmongTheImages)
{
    std::string tiff = maketiff(fieldsof(1, 1, 3, 2), std::string("\x11\x22\x33", 3));
    std::string gif = "GIF89a";
    struct Case {
        Offer offer;
        const char *types;  // the types the engine sees
        const char *target; // the target its image is read from
    } cases[] = {
        // The first of GIF, JPEG and TIFF in the offer's order, unless a PNG is offered.
        {{{{"image/tiff", tiff}, {"image/gif", gif}}}, "image", "image/tiff"},
        {{{{"image/jpeg", "J"}, {"image/tiff", tiff}}}, "image", "image/jpeg"},
        {{{{"image/tiff", tiff}, {"image/png", "P"}}}, "image", "image/png"},
        // The engine's objects with the picture beside them; text loses to objects.
        {{{{"UTF8_STRING", "x"}, {"image/tiff", tiff}, {KX_TARGET_OBJECTS, "O"}}},
         "objects image",
         "image/tiff"},
    };
    for (const Case &c : cases) {
        KXTargetPasteboard *pb = c.offer.pasteboard();
        const KXTransferType *types;
        uint32_t count = 0;
        ASSERT_TRUE(pb->Query(types, count));
        std::string names;
        for (uint32_t i = 0; i < count; i++)
            names += (names.empty() ? "" : " ") + std::string(KXTransferData::TypeToString(types[i]));
        EXPECT_EQ(names, c.types) << c.target;
        EXPECT_EQ(pb->targetof(TRANSFER_TYPE_IMAGE), c.target);
        pb->Release();
    }

    // The TIFF is fetched as a PNG of its pixel, once.
    Offer offer{{{"image/tiff", tiff}}};
    KXTargetPasteboard *pb = offer.pasteboard();
    KXSharedString *data = nullptr;
    ASSERT_TRUE(pb->Fetch(TRANSFER_TYPE_IMAGE, data));
    EXPECT_TRUE(KXFormatImageIsPNG(data));
    std::vector<uint8_t> png(data->GetBytes(), data->GetBytes() + data->GetLength());
    uint16_t width, height;
    EXPECT_EQ(pixelsof(png, width, height), std::vector<uint32_t>{0xFF112233});
    KXSharedString *again = nullptr;
    ASSERT_TRUE(pb->Fetch(TRANSFER_TYPE_IMAGE, again));
    EXPECT_EQ(again, data);
    again->Release();
    data->Release();
    pb->Release();

    // A damaged TIFF cannot be fetched.
    Offer bad{{{"image/tiff", "II*\0junk"}}};
    pb = bad.pasteboard();
    EXPECT_FALSE(pb->Fetch(TRANSFER_TYPE_IMAGE, data));
    pb->Release();
}

} // namespace
