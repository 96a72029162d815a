// The image's record written by hand from its layout: each kind of stored data (colour planes,
// one blob of indices, true colour, GIF with its repeat count, a file), the stored size and the
// angle when they are carried, the resize quality in the extended block, the blend ink of older
// formats, the colours black stands beyond in 1.4 files, damaged sizes; every record read back
// and written again gives the same bytes.

#include "support/objectrecords.h"
#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "controlrecord.h"
#include "image.h"
#include "iofile.h"
#include "raster.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace kxtest;

// Builds images through their setters, saves them, and compares the bytes with records assembled
// from small helpers, so a layout change shows up as a byte difference. Most tests then pass the
// record through reload(), which loads it into a fresh image, checks where reading stopped and
// saves again. The file format in force is a global that the save depends on, so the fixture sets
// it before each test and puts it back afterwards. The last tests leave the round trip: they feed
// in broken records, decode planes from stored bytes and copy an image.
typedef std::vector<uint8_t> Bytes;

std::string str(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

// Stored data goes out as a four-byte count and then the bytes. An empty blob is therefore four
// zero bytes rather than nothing, which is how a missing mask or an empty plane still takes its
// place in the record.
std::string blob(const Bytes &b)
{
    return u32(uint32_t(b.size())) + str(b);
}

class ImageRecordTest : public World
{
  protected:
    void SetUp() override
    {
        World::SetUp();
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
    }
    // Tests of older formats leave the global at 2400, even when an assertion ends them early, so
    // it is restored here and not in the tests.
    void TearDown() override
    {
        KXstackfileversion = 2700;
        World::TearDown();
    }

    // The common control record as the image writes it (without its adjustments).
    static std::string common(KXImage &image) { return objectrecord(image); }

    // Reads the record (after its tag) into a new image and checks that it writes the same bytes.
    static std::unique_ptr<KXImage> reload(const std::string &record, const char *version = "2.7")
    {
        auto image = std::make_unique<KXImage>();
        uint32_t left = 0;
        // The next record's tag follows (the property sets end where another record begins).
        EXPECT_EQ(loaded(*image, record.substr(1) + '\4', version, left), IO_NORMAL);
        // Just the appended tag byte may remain: 0 would mean the loader ran into the next record,
        // and more than 1 that it stopped short of this one's end.
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(saved(*image), record);
        return image;
    }
};

// An image whose ink and opacity a test sets.
struct BlendedImage : KXImage {
    // Writes the inherited fields directly, so the save sees exactly this pair of values.
    void setblend(uint8_t newink, uint8_t opacity)
    {
        ink = newink;
        blendlevel = opacity;
    }
};

// Channels are 16 bits wide, so 65535 is full strength. The first member is not a channel and
// stays 0.
const KXColor RED = {0, 65535, 0, 0};
const KXColor GREEN = {0, 0, 65535, 0};
const KXColor BLUE = {0, 0, 0, 65535};

TEST_F(ImageRecordTest, ANewImageHasNoBorderNoTraversalAndTheHotSpotOneOne)
{
    KXImage image;
    EXPECT_FALSE(image.getflag(F_SHOW_BORDER));
    EXPECT_FALSE(image.getflag(F_TRAVERSAL_ON));
    EXPECT_EQ(image.getxhot(), 1);
    EXPECT_EQ(image.getyhot(), 1);
    EXPECT_EQ(image.getresizequality(), 0);
    EXPECT_FALSE(image.hasstoreddata());
    // No data: the record is the common one, the hot spot and no property sets.
    image.setrect(KXRectangle{0, 0, 0, 0});
    EXPECT_EQ(saved(image), std::string(1, char(OT_IMAGE)) + common(image) + u16(1) + u16(1));
}

TEST_F(ImageRecordTest, ColourPlanesOnePerColourThenTheMask)
{
    KXImage image;
    image.setrect(KXRectangle{10, 20, 3, 2});
    KXColor table[3] = {RED, GREEN, BLUE};
    image.setcolortable(table, 3);
    Bytes p0 = {0x02, 0x80, 0x00}, p1 = {0x82, 0x40}, p2 = {}, mask = {0x82, 0xE0};
    image.setstoreddata({p0, p1, p2}, mask);
    image.setstoredsize(3, 2);
    image.sethotspot(2, 3);
    // Three colours give one bit each: binary 111, or 0x07.
    EXPECT_EQ(image.getcmasks(), 0x07);
    // 3 bytes in p0, 2 in p1 and none in p2 make 5; the two bytes of the mask are not counted.
    EXPECT_EQ(image.getdatasize(), 5u);

    std::string record = saved(image);
    // The stored size of 3 by 2 equals the control's, so no size is written between the mask and
    // the hot spot.
    EXPECT_EQ(record, std::string(1, char(OT_IMAGE)) + common(image) + blob(p0) + blob(p1) + blob(p2) +
                          blob(mask) + u16(2) + u16(3));
    std::unique_ptr<KXImage> back = reload(record);
    // Fatal on failure, because the lines below index into the blobs.
    ASSERT_EQ(back->getnblobs(), 3);
    EXPECT_EQ(back->getblob(1), p1);
    EXPECT_TRUE(back->getblob(2).empty());
    EXPECT_EQ(back->getmaskblob(), mask);
    EXPECT_EQ(back->getstoredwidth(), 3);
    EXPECT_EQ(back->getncolors(), 3);
}

TEST_F(ImageRecordTest, ManyColoursAreOneBlobAndTheTableKeepsEveryColour)
{
    KXImage image;
    image.setrect(KXRectangle{0, 0, 4, 1});
    std::vector<KXColor> table(12, RED);
    // Each entry gets its own green value, so a lost or shifted colour is noticed: entry 11 must
    // come back as 11 * 1000 = 11000.
    for (uint16_t i = 0; i < 12; i++)
        table[i].green = uint16_t(i * 1000);
    image.setcolortable(table.data(), 12);
    // With 12 colours the value is 0x7F, not one bit per colour, and a single blob of indices
    // stands in for the planes.
    EXPECT_EQ(image.getcmasks(), 0x7F);
    Bytes indices = {0x02, 0x10, 0xB2};
    image.setstoreddata({indices}, {});
    image.setstoredsize(4, 1);
    std::string record = saved(image);
    EXPECT_EQ(record,
              std::string(1, char(OT_IMAGE)) + common(image) + blob(indices) + u32(0) + u16(1) + u16(1));
    std::unique_ptr<KXImage> back = reload(record);
    EXPECT_EQ(back->getncolors(), 12);
    EXPECT_EQ(back->getcolors()[11].green, 11000);
    EXPECT_EQ(back->getblob(0), indices);
}

TEST_F(ImageRecordTest, TrueColourWithAStoredSizeOtherThanTheControls)
{
    KXImage image;
    image.setrect(KXRectangle{0, 0, 120, 60});
    image.setflag(true, F_TRUE_COLOR);
    Bytes pixels = {0x83, 0, 1, 2, 3};
    image.setstoreddata({pixels}, {});
    image.setstoredsize(100, 50);
    std::string record = saved(image);
    // The size differs: the flag is set, stays set, and the size follows the mask.
    EXPECT_TRUE(image.getflag(F_SAVE_SIZE));
    // The expected common record is built after the save, so it holds the flags as the save left
    // them. Built earlier, it could lack F_SAVE_SIZE.
    EXPECT_EQ(record, std::string(1, char(OT_IMAGE)) + common(image) + blob(pixels) + u32(0) + u16(100) +
                          u16(50) + u16(1) + u16(1));
    std::unique_ptr<KXImage> back = reload(record);
    EXPECT_EQ(back->getstoredwidth(), 100);
    EXPECT_EQ(back->getstoredheight(), 50);
    // The stored size must not replace the control's own: the picture is 100 wide while the
    // control stays 120.
    EXPECT_EQ(back->getrect().width, 120);
}

TEST_F(ImageRecordTest, GifKeepsNoColoursAndCarriesItsRepeatCount)
{
    KXImage image;
    image.setrect(KXRectangle{0, 0, 1, 1});
    KXColor table[2] = {RED, BLUE};
    image.setcolortable(table, 2);
    image.setflag(true, F_GIF | F_REPEAT_COUNT);
    image.setrepeatcount(-1);
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    image.setstoreddata({gif}, {});
    image.setstoredsize(1, 1);
    std::string record = saved(image);
    // The colour-slot word and the colour count are written as 0, and kept in memory.
    std::string head = std::string(1, char(OT_IMAGE)) + u32(0) + s2(nullptr) + u32(image.getflags());
    ASSERT_EQ(record.substr(0, head.size()), head);
    EXPECT_EQ(record.substr(head.size(), 4), u16(0) + u16(0));
    EXPECT_EQ(image.getncolors(), 2);
    // The tail is 2 bytes of repeat count, 4 + 6 of GIF data, 4 for the empty mask and 2 + 2 of
    // hot spot, 20 in all. A count of -1 is written as 0xFFFF and must be read back as signed.
    EXPECT_EQ(record.substr(record.size() - 20), u16(0xFFFF) + blob(gif) + u32(0) + u16(1) + u16(1));
    std::unique_ptr<KXImage> back = reload(record);
    // F_REPEAT_COUNT is set as well, so this also checks that the kind leaves unrelated flags out.
    EXPECT_EQ(back->getkind(), uint32_t(F_GIF));
    EXPECT_EQ(back->getrepeatcount(), -1);
    EXPECT_EQ(back->getblob(0), gif);
}

TEST_F(ImageRecordTest, AnImageShowingAFileStoresItsNameAndNoKind)
{
    KXImage image;
    image.setrect(KXRectangle{0, 0, 5, 5});
    image.setflag(true, F_HAS_FILENAME | F_PNG | F_HAS_ANGLE);
    image.setfilename("pics/a.png");
    image.setangle(90);
    std::string record = saved(image);
    // The kind bits are cleared only in the expected bytes. The image itself must still report
    // F_PNG after the save, which is checked below.
    uint32_t written = image.getflags() & ~uint32_t(F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP);
    std::string head = std::string(1, char(OT_IMAGE)) + u32(0) + s2(nullptr) + u32(written) + u16(0) + u16(0);
    EXPECT_EQ(record.substr(0, head.size()), head);
    EXPECT_EQ(image.getkind(), uint32_t(F_PNG));
    // The name takes 13 bytes here and the three words 6, making 19. The angle comes last, after
    // the hot spot, and no blobs are written because the image has no stored data.
    EXPECT_EQ(record.substr(record.size() - 19), s2("pics/a.png") + u16(1) + u16(1) + u16(90));
    std::unique_ptr<KXImage> back = reload(record);
    EXPECT_EQ(back->getfilename(), "pics/a.png");
    EXPECT_EQ(back->getangle(), 90);
}

TEST_F(ImageRecordTest, ResizeQualityGoesInTheExtendedBlock)
{
    for (uint8_t quality : {1, 2}) {
        KXImage image;
        image.setrect(KXRectangle{0, 0, 2, 2});
        image.setresizequality(quality);
        std::string record = saved(image);
        std::unique_ptr<KXImage> back = reload(record);
        EXPECT_EQ(back->getresizequality(), quality);
    }
    // Quality 0 writes no extended block at all.
    KXImage plain;
    plain.setrect(KXRectangle{0, 0, 2, 2});
    EXPECT_EQ(saved(plain), std::string(1, char(OT_IMAGE)) + common(plain) + u16(1) + u16(1));
}

TEST_F(ImageRecordTest, OlderFormatsStoreTheBlendInkWithItsOpacity)
{
    struct Case {
        uint8_t opacity;
        uint8_t inkbyte;
    };
    // Opacity 0 gives 228 and 40 gives 188, which is 228 less the opacity. Opacity 50 is a case of
    // its own: 18, not 178.
    for (Case c : {Case{40, 188}, Case{50, 18}, Case{0, 228}}) {
        SCOPED_TRACE(int(c.opacity));
        KXstackfileversion = 2400;
        BlendedImage image;
        image.setrect(KXRectangle{0, 0, 2, 2});
        image.setblend(29, c.opacity);
        std::string record = saved(image);
        // The ink byte ends the common record (no extended block, no opacity in old formats).
        ASSERT_GE(record.size(), 5u);
        // Four bytes of hot spot end the record, so the ink byte is the fifth from the end.
        EXPECT_EQ(uint8_t(record[record.size() - 5]), c.inkbyte);
        EXPECT_EQ(image.getink(), 29);
        // Only bytes from 128 up are expected to give the ink and opacity back: 188 must load as
        // ink 29 with opacity 40. The byte 18 is below that, so its case stops at the save.
        if (c.inkbyte >= 128) {
            KXImage back;
            uint32_t left = 0;
            EXPECT_EQ(loaded(back, record.substr(1) + '\4', "2.4", left), IO_NORMAL);
            EXPECT_EQ(back.getink(), 29);
            EXPECT_EQ(back.getopacity(), c.opacity);
        }
    }
}

TEST_F(ImageRecordTest, OneFourFilesOfSixteenColoursWithoutBlackUseTheLargerIndices)
{
    KXstackfileversion = 2400;
    for (bool withblack : {false, true}) {
        KXImage image;
        image.setrect(KXRectangle{0, 0, 2, 1});
        std::vector<KXColor> table(16, RED);
        if (withblack)
            table[5] = KXColor{0, 0, 0, 0};
        image.setcolortable(table.data(), 16);
        image.setstoreddata({Bytes{0x02, 0x10, 0x10}}, {});
        image.setstoredsize(2, 1);
        std::string record = saved(image);
        KXImage back;
        uint32_t left = 0;
        // The bytes were saved in the 2400 format; the "1.4" passed here is what makes the loader
        // treat them as an old file. With sixteen reds F_NEED_FLIP must be set, and with black in
        // slot 5 it must stay clear.
        ASSERT_EQ(loaded(back, record.substr(1) + '\4', "1.4", left), IO_NORMAL);
        EXPECT_EQ(back.getflag(F_NEED_FLIP), !withblack);
    }
}

TEST_F(ImageRecordTest, DamagedRecordsFailWithoutBuildingData)
{
    KXImage image;
    image.setrect(KXRectangle{0, 0, 4, 4});
    image.setflag(true, F_TRUE_COLOR);
    image.setstoreddata({Bytes{0x84, 1, 2, 3, 4}}, {});
    image.setstoredsize(4, 4);
    std::string record = saved(image);
    std::string c = common(image);
    // Offset of the blob's count, just past the tag and the common record. The blob is 4 + 5 bytes
    // long, so the mask's count starts at at + 9. This holds only while the stored size equals the
    // control's and no repeat count is written.
    size_t at = 1 + c.size();
    struct Case {
        const char *what;
        std::string bytes;
    };
    // The third case keeps the count and 2 of the 5 data bytes. The last drops 3 bytes, leaving
    // one of the hot spot's four.
    const Case cases[] = {
        {"a blob larger than the file", record.substr(0, at) + u32(0xFFFFFFF0u) + record.substr(at + 4)},
        {"a mask larger than the file", record.substr(0, at + 9) + u32(0x7FFFFFFFu)},
        {"cut in the blob", record.substr(0, at + 6)},
        {"cut before the hot spot", record.substr(0, record.size() - 3)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        KXImage back;
        uint32_t left = 0;
        EXPECT_NE(loaded(back, k.bytes.substr(1), "2.7", left), IO_NORMAL);
    }
}

TEST_F(ImageRecordTest, PlanesAreDecodedOnlyWhenTheBytesCanFillThem)
{
    const KXColor black = {0, 0, 0, 0};
    KXImage image;
    // One colour means one plane, so the single blob below is that plane's data.
    image.setcolortable(&black, 1);
    // 8 by 2 pixels: rows of 4 bytes, 8 bytes in all.
    image.setstoreddata({Bytes{0x88, 0xFF}}, Bytes{0x84, 0xF0, 0x84, 0x00});
    image.setstoredsize(8, 2);
    // Fatal on failure, since the plane is dereferenced next. The byte 0x88 asks for eight copies
    // of 0xFF, which fills both rows, so the first and last bytes are checked. The mask has four
    // copies of 0xF0 and four of 0x00, so its value changes exactly at the row border, between
    // bytes 3 and 4.
    ASSERT_EQ(image.getnplanes(), 1);
    EXPECT_EQ(image.getplane(0)->data[0], 0xFF);
    EXPECT_EQ(image.getplane(0)->data[7], 0xFF);
    ASSERT_NE(image.getmask(), nullptr);
    EXPECT_EQ(image.getmask()->data[3], 0xF0);
    EXPECT_EQ(image.getmask()->data[4], 0x00);

    // A size of 65,535 by 65,535 that two bytes claim to fill makes no planes.
    KXImage damaged;
    damaged.setcolortable(&black, 1);
    damaged.setstoreddata({Bytes{0xFF, 0xFF}}, {});
    // Rows of 65,535 bits padded to 4 bytes take 8,192 bytes, about 537 million for the whole
    // plane, whereas the two stored bytes expand to 127. The size has to be weighed against the
    // data before memory is taken for it.
    damaged.setstoredsize(65535, 65535);
    EXPECT_EQ(damaged.getnplanes(), 0);
    EXPECT_EQ(damaged.getmask(), nullptr);
}

TEST_F(ImageRecordTest, CopiesKeepTheStoredData)
{
    KXImage image;
    image.setrect(KXRectangle{0, 0, 3, 3});
    image.setflag(true, F_JPEG);
    image.setstoreddata({Bytes{0xFF, 0xD8, 0xFF}}, {});
    image.setstoredsize(3, 3);
    image.sethotspot(2, 2);
    image.setresizequality(2);
    image.setangle(45);
    image.setrepeatcount(3);
    image.setfilename("x");
    // The source holds a file name next to stored data, and the fields are compared one by one, so
    // a member the copy constructor forgets is named by the failing line.
    KXImage copy(image);
    EXPECT_EQ(copy.getblob(0), image.getblob(0));
    EXPECT_EQ(copy.getstoredwidth(), 3);
    EXPECT_EQ(copy.getxhot(), 2);
    EXPECT_EQ(copy.getresizequality(), 2);
    EXPECT_EQ(copy.getangle(), 45);
    EXPECT_EQ(copy.getrepeatcount(), 3);
    EXPECT_EQ(copy.getfilename(), "x");
    EXPECT_EQ(copy.getframecount(), 0);
}

} // namespace
