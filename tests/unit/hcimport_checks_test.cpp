// HyperCard import: the stack's name from each container, Mac Roman bytes kept as they are, the
// first of an id found, the resource fork of every container with the log lines of what is not
// converted, damaged containers and resource forks, and bitmaps whose rectangles lie far apart.
#include "button.h"
#include "card.h"
#include "group.h"
#include "hcimport.h"
#include "hcparts.h"
#include "image.h"
#include "objptr.h"
#include "raster.h"
#include "stack.h"
#include "startup.h"

#include "support/hcimportfixture.h"
#include "support/hcstacks.h"
#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace hctest;

namespace
{

class HcChecksTest : public ImportTest
{
  protected:
    using ImportTest::import;
    IO_stat import(const std::string &text, const char *name = "dir/Test.hqx")
    {
        return import(Bytes(text.begin(), text.end()), name);
    }
    KXGroup *group(uint32_t id) const
    {
        return static_cast<KXGroup *>(stack->getcontrolid(CT_GROUP, id, false));
    }
    KXGroup *groupnamed(const char *name) const
    {
        for (KXControl *c : KXRing(stack->getcontrols()))
            if (c->gettype() == CT_GROUP && c->getname() != nullptr && strcmp(c->getname(), name) == 0)
                return static_cast<KXGroup *>(c);
        return nullptr;
    }
    // The images of a group: id and name of each, in order.
    static std::vector<std::pair<uint32_t, std::string>> images(KXGroup *g)
    {
        std::vector<std::pair<uint32_t, std::string>> out;
        for (KXControl *c : KXRing(g->getcontrols()))
            out.emplace_back(c->getid(), c->getname() != nullptr ? c->getname() : "");
        return out;
    }
};

// A stack of one card (11) on one background (10), with the background's parts and texts.
Bytes onecard(const std::vector<Bytes> &parts, const std::vector<Bytes> &contents,
              const std::string &cardname = "", const std::string &bkgdname = "",
              const std::string &stackscript = "")
{
    Layer bg;
    bg.id = 10;
    bg.next = 10;
    bg.parts = parts;
    bg.contents = contents;
    bg.name = bkgdname;
    Layer cd;
    cd.id = 11;
    cd.bkgd = 10;
    cd.name = cardname;
    return join({stak(2, 512, 342, 10, stackscript), list(2, {{60, 1}}, 8), page(60, {{11, false}}, 8),
                 layer(bg, false), layer(cd, true), tail()});
}

const std::vector<uint32_t> CONTENTS_CARDS = {2996, 3778};

// ---- names ----

TEST_F(HcChecksTest, EachContainerNamesTheStack)
{
    // A bare data fork is named after the import name, a MacBinary file and a BinHex text after
    // the name their headers hold; the log names what was asked for.
    Bytes plain = fixture("TestContents.stack");
    ASSERT_FALSE(plain.empty());
    struct Case {
        const char *what;
        Bytes bytes;
        const char *importname, *stackname;
    } cases[] = {
        {"plain", plain, "a/b/Contents.stack", "Contents.stack"},
        {"MacBinary", macbinary("Old Contents", plain, Bytes()), "a/Contents.bin", "Old Contents"},
        {"BinHex", Bytes(), "a/Contents.hqx", "Hex Contents"},
    };
    std::string hqx = binhex("Hex Contents", plain, Bytes());
    cases[2].bytes.assign(hqx.begin(), hqx.end());
    for (const Case &c : cases) {
        ASSERT_EQ(import(c.bytes, c.importname), IO_NORMAL) << c.what;
        EXPECT_STREQ(stack->getname(), c.stackname) << c.what;
        EXPECT_EQ(log(), std::string("Loading stack ") + c.importname + "...") << c.what;
        EXPECT_EQ(cardids(), CONTENTS_CARDS) << c.what;
    }
}

TEST_F(HcChecksTest, MacRomanBytesStayAsTheyAre)
{
    // Texts are in Mac Roman, the engine's own set: no byte changes but the line ends (and, in
    // scripts, the four characters the engine spells otherwise).
    Part b;
    b.id = 1;
    b.name = "caf\x8E \xA5";
    b.script = "on mouseUp\r  put \"\xD2\xC9\xD3\" \xAD \"\x8A\" into x\rend mouseUp";
    Bytes label = content(1, "na\xEFve\rl\x9Agne");
    Bytes data = onecard({part(b)}, {label}, "C\x82te", "fond \xBF", "-- \xA9 \xB2 2");
    ASSERT_EQ(import(data), IO_NORMAL);
    EXPECT_STREQ(stack->getscript(), "-- \xA9 <= 2\n");
    EXPECT_STREQ(stack->getcardid(11)->getname(), "C\x82te");
    ASSERT_NE(group(10), nullptr);
    EXPECT_STREQ(group(10)->getname(), "fond \xBF");
    KXButton *button = static_cast<KXButton *>(group(10)->getcontrols());
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getname(), "caf\x8E \xA5");
    EXPECT_STREQ(button->getscript(), "on mouseUp\n  put \"\xD2\xC9\xD3\" <> \"\x8A\" into x\nend mouseUp\n");
    EXPECT_EQ(button->label, "na\xEFve\nl\x9Agne");
}

// ---- lookups by id ----

// A font table block: entries of a font id and a name.
Bytes fonttable(const std::vector<std::pair<int16_t, std::string>> &fonts)
{
    Bytes b = block("FTBL", 0xFFFFFFFFu, 24);
    put16(b, 18, uint16_t(fonts.size()));
    for (const auto &f : fonts) {
        size_t at = b.size();
        put16(b, at, uint16_t(f.first));
        size_t end = putstr(b, at + 2, f.second);
        b.resize(end + ((end - at) & 1));
    }
    return finish(b);
}

TEST_F(HcChecksTest, TheFirstOfAnIdIsTheOneFound)
{
    // Texts go to the field of their part id before a button of that id, and to the first of
    // two buttons of one id; a font id named twice is its first name.
    Part b1;
    b1.id = 1;
    b1.name = "button 1";
    Part f1;
    f1.type = 2;
    f1.id = 1;
    f1.name = "field 1";
    Part first;
    first.id = 2;
    first.name = "first";
    first.fontid = 3;
    Part second = first;
    second.name = "second";
    Layer bg;
    bg.id = 10;
    bg.parts = {part(b1), part(f1), part(first), part(second)};
    bg.contents = {content(1, "1"), content(2, "shown")};
    Layer cd;
    cd.id = 11;
    cd.bkgd = 10;
    Bytes data =
        join({stak(2, 512, 342, 10), fonttable({{3, "Geneva"}, {3, "Chicago"}}), list(2, {{60, 1}}, 8),
              page(60, {{11, false}}, 8), layer(bg, false), layer(cd, true), tail()});
    ASSERT_EQ(import(data), IO_NORMAL);
    std::vector<KXControl *> children;
    for (KXControl *c : KXRing(group(10)->getcontrols()))
        children.push_back(c);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(static_cast<KXButton *>(children[0])->label, "");
    EXPECT_EQ(static_cast<KXButton *>(children[2])->label, "shown");
    EXPECT_EQ(static_cast<KXButton *>(children[3])->label, "");
    const char *font = nullptr;
    uint16_t size, style;
    stack->lookupfontcache(children[2]->getfontindex(), font, size, style);
    EXPECT_STREQ(font, "Geneva");

    // Pages of one id are taken in file order, one for each time the page list names the id; a
    // page the list does not name follows the listed ones.
    struct Case {
        std::vector<std::pair<uint32_t, uint16_t>> listed;
        std::vector<uint32_t> want;
    } cases[] = {
        {{{61, 2}, {60, 2}, {60, 2}}, {1, 2, 3, 4, 5, 6}},
        {{{60, 2}, {61, 2}}, {3, 4, 1, 2, 5, 6}},
    };
    for (const Case &k : cases) {
        std::vector<Bytes> blocks{
            stak(2, 512, 342, 10), list(2, k.listed, 8), page(60, {{3, false}, {4, false}}, 8),
            page(61, {{1, false}, {2, false}}, 8), page(60, {{5, false}, {6, true}}, 8)};
        Layer back;
        back.id = 10;
        blocks.push_back(layer(back, false));
        for (uint32_t id = 1; id <= 6; id++) {
            Layer c;
            c.id = id;
            c.bkgd = 10;
            blocks.push_back(layer(c, true));
        }
        blocks.push_back(tail());
        ASSERT_EQ(import(join(blocks)), IO_NORMAL);
        EXPECT_EQ(cardids(), k.want);
        EXPECT_TRUE(stack->getcardid(6)->getflag(F_MARKED));
    }
}

// ---- resource forks ----

TEST_F(HcChecksTest, EveryContainerGivesItsResourceForkAndLogsWhatItDoesNotConvert)
{
    Bytes curs(68, 0);
    curs[0] = 0xFF;
    std::vector<Res> resources = {
        {"ICON", 200, "arrow", Bytes(128, 0x0F)}, {"PICT", 301, "a picture", Bytes(10, 1)},
        {"ICON", 128, "", Bytes(128, 0xF0)},      {"CURS", 300, "hand", curs},
        {"PICT", -16000, "", Bytes(4, 2)},        {"STR ", 5, "s", Bytes(3, 'x')},
    };
    Bytes rsrc = resourcefork(resources);
    ASSERT_FALSE(rsrc.empty());
    Bytes data = simplestack({{5, false}, {6, true}});
    std::string hqx = binhex("Res", data, rsrc);
    struct Case {
        const char *what;
        Bytes bytes;
    } cases[] = {{"MacBinary", macbinary("Res", data, rsrc)}, {"BinHex", Bytes(hqx.begin(), hqx.end())}};
    for (const Case &c : cases) {
        ASSERT_EQ(import(c.bytes, "Res.file"), IO_NORMAL) << c.what;
        // One line each, by type in the fork's order, then by resource; ids are right-aligned in
        // five places, and a resource without a name shows an empty one.
        EXPECT_EQ(log(), "Loading stack Res.file...\n"
                         "Not converting PICT id   301 \"a picture\"\n"
                         "Not converting PICT id -16000 \"\"\n"
                         "Not converting STR  id     5 \"s\"")
            << c.what;
        EXPECT_EQ(cardids(), (std::vector<uint32_t>{5, 6})) << c.what;
        KXGroup *icons = groupnamed("HC Icons");
        ASSERT_NE(icons, nullptr) << c.what;
        EXPECT_TRUE(icons->isbackground());
        EXPECT_EQ(images(icons), (std::vector<std::pair<uint32_t, std::string>>{{200, "arrow"}, {128, ""}}))
            << c.what;
        KXImage *first = static_cast<KXImage *>(icons->getcontrols());
        EXPECT_EQ(first->getplane(0)->data[0], 0x0F);
        KXGroup *cursors = groupnamed("HC cursors");
        ASSERT_NE(cursors, nullptr) << c.what;
        EXPECT_EQ(images(cursors), (std::vector<std::pair<uint32_t, std::string>>{{300, "hand"}})) << c.what;
        EXPECT_EQ(cursors->getcontrols()->getrect().width, 16);
        // The groups take ids above every id of the file, the resources' included.
        EXPECT_GT(icons->getid(), 1000u);
        EXPECT_GT(icons->getid(), 300u);
        EXPECT_GT(cursors->getid(), icons->getid());
    }
}

TEST_F(HcChecksTest, DamagedResourceForksLeaveTheStackWithoutResources)
{
    Bytes rsrc = resourcefork({{"ICON", 200, "arrow", Bytes(128, 1)}, {"PICT", 301, "p", Bytes(4, 0)}});
    ASSERT_FALSE(rsrc.empty());
    Bytes data = simplestack({{5, false}});
    struct Case {
        const char *what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"data area beyond the fork", 0, 0x7FFFFFF0u},
        {"map beyond the fork", 4, 0x7FFFFFF0u},
        {"data length beyond the fork", 8, 0x00FFFFFFu},
        {"map length beyond the fork", 12, 0x00FFFFFFu},
    };
    for (const Case &c : cases) {
        Bytes bad = rsrc;
        put32(bad, c.at, c.value);
        ASSERT_EQ(import(macbinary("S", data, bad), "S.bin"), IO_NORMAL) << c.what;
        EXPECT_EQ(groupnamed("HC Icons"), nullptr) << c.what;
        EXPECT_EQ(log(), "Loading stack S.bin...") << c.what;
    }
}

// A resource fork whose type list names a type ntypes times, each over the same nrefs references
// to one empty resource at the start of a data area of datalength bytes: many resources from few
// bytes, as a damaged map can hold.
Bytes sharedreferences(const char *type, uint32_t ntypes, uint32_t nrefs, uint32_t datalength)
{
    Bytes map(28, 0);
    put16(map, 24, 28);
    put16(map, 26, 0xFFFF);
    put16(map, 28, uint16_t(ntypes - 1));
    size_t refs = 2 + ntypes * 8; // from the type list
    for (uint32_t t = 0; t < ntypes; t++) {
        size_t at = 30 + t * 8;
        map.resize(at + 8);
        memcpy(map.data() + at, type, 4);
        put16(map, at + 4, uint16_t(nrefs - 1));
        put16(map, at + 6, uint16_t(refs));
    }
    for (uint32_t r = 0; r < nrefs; r++) {
        size_t at = 28 + refs + r * 12;
        map.resize(at + 12);
        put16(map, at, uint16_t(r + 1));
        put16(map, at + 2, 0xFFFF);
    }
    Bytes fork(256, 0);
    put32(fork, 0, 256);
    put32(fork, 4, 256 + datalength);
    put32(fork, 8, datalength);
    put32(fork, 12, uint32_t(map.size()));
    fork.resize(256 + datalength, 0);
    fork.insert(fork.end(), map.begin(), map.end());
    return fork;
}

TEST_F(HcChecksTest, IconsAndCursorsShorterThanTheirImagesAreDropped)
{
    Bytes data = simplestack({{5, false}});
    Bytes rsrc = resourcefork({{"ICON", 200, "whole", Bytes(128, 1)},
                               {"ICON", 201, "short", Bytes(127, 1)},
                               {"CURS", 300, "whole", Bytes(68, 1)},
                               {"CURS", 301, "short", Bytes(67, 1)}});
    ASSERT_EQ(import(macbinary("S", data, rsrc), "S.bin"), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack S.bin...");
    ASSERT_NE(groupnamed("HC Icons"), nullptr);
    EXPECT_EQ(images(groupnamed("HC Icons")),
              (std::vector<std::pair<uint32_t, std::string>>{{200, "whole"}}));
    ASSERT_NE(groupnamed("HC cursors"), nullptr);
    EXPECT_EQ(images(groupnamed("HC cursors")),
              (std::vector<std::pair<uint32_t, std::string>>{{300, "whole"}}));

    // Thousands of empty icons and cursors from a fork of 44 KB make no image: each would have
    // cost far more than the four bytes it claims.
    for (const char *type : {"ICON", "CURS"}) {
        Bytes many = sharedreferences(type, 10, 1000, 40000);
        ASSERT_EQ(import(macbinary("S", data, many), "S.bin"), IO_NORMAL) << type;
        EXPECT_EQ(groupnamed("HC Icons"), nullptr) << type;
        EXPECT_EQ(groupnamed("HC cursors"), nullptr) << type;
        EXPECT_EQ(log(), "Loading stack S.bin...") << type;
    }
}

// ---- bad input ----

TEST_F(HcChecksTest, DamagedContainersBuildNothing)
{
    Bytes good = fixture("TestContents.stack");
    ASSERT_FALSE(good.empty());
    Bytes rsrc = resourcefork({{"ICON", 200, "arrow", Bytes(128, 1)}});
    Bytes mb = macbinary("S", good, rsrc);
    size_t rsrcat = 128 + (good.size() + 127) / 128 * 128;

    Bytes shortdata = mb;
    put32(shortdata, 83, uint32_t(good.size() - 100));
    Bytes nodata = mb;
    put32(nodata, 83, 0);
    Bytes rsrcpastend = mb;
    put32(rsrcpastend, 87, uint32_t(mb.size() - rsrcat + 1));
    Bytes shortheader(100, 0);
    memcpy(shortheader.data() + 65, "STAK", 4);
    Bytes level255 = good;
    level255[108] = 255;
    Bytes level3 = good;
    level3[108] = 3;

    // The tag is looked for in the first 255 bytes only, and a zero byte before the ":" ends the
    // text.
    std::string hqx = binhex("S", good, Bytes());
    std::string late = std::string(250, ' ') + hqx;
    std::string zero = hqx;
    zero.insert(zero.find(':'), 1, '\0');
    std::string hexlevel3 = binhex("S", level3, Bytes());

    struct Case {
        const char *what;
        Bytes bytes;
    } cases[] = {
        {"MacBinary data length short of the blocks", shortdata},
        {"MacBinary without data fork", nodata},
        {"MacBinary resource fork one byte past the end", rsrcpastend},
        {"MacBinary header cut", shortheader},
        {"level 255", level255},
        {"MacBinary level 3", macbinary("S", level3, Bytes())},
        {"BinHex level 3", Bytes(hexlevel3.begin(), hexlevel3.end())},
        {"BinHex tag past byte 254", Bytes(late.begin(), late.end())},
        {"BinHex zero byte before the colon", Bytes(zero.begin(), zero.end())},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(import(c.bytes, "Bad"), IO_ERROR) << c.what;
        EXPECT_EQ(stack, nullptr) << c.what;
        // The log keeps its first line.
        EXPECT_EQ(log(), "Loading stack Bad...") << c.what;
    }

    // The same tag ending at byte 254 is found.
    std::string inside = std::string(249 - hqx.find("BinHex"), ' ') + hqx;
    ASSERT_EQ(inside.find("BinHex"), 249u);
    EXPECT_EQ(import(inside), IO_NORMAL);
    EXPECT_EQ(import(mb), IO_NORMAL);
}

TEST_F(HcChecksTest, EveryCutOfAContainerWithAResourceForkFails)
{
    Bytes data = fixture("TestContents.stack");
    Bytes rsrc = resourcefork({{"ICON", 200, "arrow", Bytes(128, 1)}, {"snd ", 9, "s", Bytes(64, 0)}});
    ASSERT_FALSE(rsrc.empty());
    Bytes mb = macbinary("S", data, rsrc);
    size_t end = 128 + (data.size() + 127) / 128 * 128 + rsrc.size();
    // Every cut before the end of the resource fork: the padding after it is not needed.
    for (size_t n = 0; n < end; n++) {
        Bytes cut(mb.begin(), mb.begin() + n);
        ASSERT_EQ(import(cut, "S.bin"), IO_ERROR) << n;
        ASSERT_EQ(stack, nullptr);
    }
    ASSERT_EQ(import(Bytes(mb.begin(), mb.begin() + end), "S.bin"), IO_NORMAL);

    // A BinHex text cut anywhere before the last characters of its resource fork.
    std::string hqx = binhex("S", data, rsrc);
    for (size_t n = 0; n + 12 < hqx.size(); n += 5)
        ASSERT_EQ(import(hqx.substr(0, n)), IO_ERROR) << n;
    EXPECT_EQ(import(hqx), IO_NORMAL);
}

TEST_F(HcChecksTest, RandomDamageToContainersNeverCrashes)
{
    std::mt19937 random(1919);
    Bytes curs(68, 0x33);
    Bytes snd(64, 0);
    put16(snd, 0, 1);
    put16(snd, 18, 20);
    put32(snd, 24, 20);
    Bytes rsrc = resourcefork({{"ICON", 200, "arrow", Bytes(128, 1)},
                               {"CURS", 201, "c", curs},
                               {"snd ", 202, "s", snd},
                               {"PICT", 203, "p", Bytes(8, 0)}});
    Bytes data = fixture("TestButtonProperties.stack");
    Bytes mb = macbinary("S", data, rsrc);
    size_t rsrcat = 128 + (data.size() + 127) / 128 * 128;
    std::string hqx = binhex("S", data, rsrc);
    for (int round = 0; round < 200; round++) {
        // Damage in the resource fork alone, so that the blocks still read and the fork is walked.
        Bytes bytes = mb;
        for (int k = 0; k < 1 + round % 8; k++)
            bytes[rsrcat + random() % rsrc.size()] = uint8_t(random());
        IO_stat stat = import(bytes, "S.bin");
        EXPECT_EQ(stat == IO_NORMAL, stack != nullptr);
        // Damage anywhere in the MacBinary file and in the BinHex text.
        bytes = mb;
        for (int k = 0; k < 1 + round % 8; k++)
            bytes[random() % bytes.size()] = uint8_t(random());
        if (import(bytes, "S.bin") != IO_NORMAL) {
            EXPECT_EQ(stack, nullptr);
        }
        std::string text = hqx;
        for (int k = 0; k < 1 + round % 8; k++)
            text[random() % text.size()] = char(random());
        if (import(text) != IO_NORMAL) {
            EXPECT_EQ(stack, nullptr);
        }
    }
}

// ---- bitmaps ----

// A BMAP block of a level 2 stack with its mask and image rectangles (top, left, bottom, right)
// and one compressed row of data for each.
Bytes bmapblock(uint32_t id, const int16_t mask[4], const int16_t image[4])
{
    Bytes b = block("BMAP", id, 64);
    for (int i = 0; i < 4; i++) {
        put16(b, 32 + 2 * i, uint16_t(mask[i]));
        put16(b, 40 + 2 * i, uint16_t(image[i]));
    }
    Bytes maskdata = {0x82};
    Bytes imagedata = {0x82};
    put32(b, 56, uint32_t(maskdata.size()));
    b.insert(b.end(), maskdata.begin(), maskdata.end());
    b.insert(b.end(), imagedata.begin(), imagedata.end());
    return finish(b);
}

TEST_F(HcChecksTest, MaskAndImageFarApartAreRefusedRatherThanJoinedIntoAHugeRaster)
{
    // Two rasters of one row each: the image over their union would be 60,000 pixels square,
    // three rasters of 450 MB.
    const int16_t farmask[4] = {-30000, -30000, -29999, -29968};
    const int16_t farimage[4] = {30000, 30000, 30001, 30032};
    Bytes far = bmapblock(77, farmask, farimage);
    {
        KXHcstak stak;
        KXHcbmap bmap;
        EXPECT_FALSE(bmap.parse(stak, KXHcbytes(far.data(), far.size())));
    }
    Layer bg;
    bg.id = 10;
    Layer cd;
    cd.id = 11;
    cd.bkgd = 10;
    cd.bitmap = 77;
    Bytes data = join({stak(2, 512, 342, 10), list(2, {{60, 1}}, 8), page(60, {{11, false}}, 8),
                       layer(bg, false), layer(cd, true), far, tail()});
    EXPECT_EQ(import(data), IO_ERROR);
    EXPECT_EQ(stack, nullptr);

    // A mask and an image at opposite corners of a card make one picture over the card.
    const int16_t cornermask[4] = {0, 0, 1, 32};
    const int16_t cornerimage[4] = {341, 480, 342, 512};
    Bytes corners = bmapblock(77, cornermask, cornerimage);
    data = join({stak(2, 512, 342, 10), list(2, {{60, 1}}, 8), page(60, {{11, false}}, 8), layer(bg, false),
                 layer(cd, true), corners, tail()});
    ASSERT_EQ(import(data), IO_NORMAL);
    KXImage *picture = static_cast<KXImage *>(stack->getcontrolid(CT_IMAGE, 77, false));
    ASSERT_NE(picture, nullptr);
    KXRectangle r = picture->getrect();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 512);
    EXPECT_EQ(r.height, 342);
}

} // namespace
