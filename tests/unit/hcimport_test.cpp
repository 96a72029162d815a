// HyperCard import: containers (bare data fork, MacBinary, BinHex 4.0), blocks, card and
// background order, the resource fork, bad input; bitmaps; conversion of the fixture stacks.
#include "button.h"
#include "card.h"
#include "carddata.h"
#include "field.h"
#include "group.h"
#include "hcimport.h"
#include "hcparts.h"
#include "image.h"
#include "objptr.h"
#include "raster.h"
#include "resources.h"
#include "stack.h"
#include "stream.h"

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

class HcImportTest : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;

    void SetUp() override
    {
        kxtest::openengine(false);
        KXHc_resetpatterns();
    }
    void TearDown() override
    {
        delete stack;
        delete[] KXhcstat;
        KXhcstat = nullptr;
        kxtest::closeengine(false);
    }

    IO_stat import(const Bytes &bytes, const char *name = "dir/Test.stack", const char *path = nullptr)
    {
        delete stack;
        stack = nullptr;
        char *n = new char[strlen(name) + 1];
        strcpy(n, name);
        return hc_importbytes(n, path, bytes.data(), bytes.size(), stack);
    }
    IO_stat import(const std::string &text, const char *name = "Test.hqx")
    {
        return import(Bytes(text.begin(), text.end()), name);
    }

    std::string log() const { return KXhcstat != nullptr ? KXhcstat : ""; }

    std::vector<uint32_t> cardids() const
    {
        std::vector<uint32_t> ids;
        for (KXCard *c : KXRing(stack->getcards()))
            ids.push_back(c->getid());
        return ids;
    }
    std::vector<uint32_t> backgroundids() const
    {
        std::vector<uint32_t> ids;
        for (KXControl *c : KXRing(stack->getcontrols()))
            if (c->gettype() == CT_GROUP)
                ids.push_back(c->getid());
        return ids;
    }
    KXCard *card(uint32_t id) const { return stack->getcardid(id); }
    KXGroup *background(uint32_t id) const
    {
        return static_cast<KXGroup *>(stack->getcontrolid(CT_GROUP, id, false));
    }
    // A child of a background by its HyperCard part id.
    template <class T> T *bgpart(uint32_t bkgd, uint16_t partid, Chunk_term type) const
    {
        KXGroup *g = background(bkgd);
        if (g == nullptr)
            return nullptr;
        for (KXControl *c : KXRing(g->getcontrols()))
            if (c->gettype() == type && c->getaltid() == partid)
                return static_cast<T *>(c);
        return nullptr;
    }
    // A control of a card by its HyperCard part id.
    template <class T> T *cdpart(uint32_t cardid, uint16_t partid, Chunk_term type) const
    {
        for (KXObjptr *p : KXRing(card(cardid)->getobjptrs())) {
            KXControl *c = p->getref();
            if (c != nullptr && c->gettype() == type && c->getaltid() == partid)
                return static_cast<T *>(c);
        }
        return nullptr;
    }
};

const std::vector<uint32_t> CARDSBACKGROUNDS = {2842, 3767, 4162, 4585, 4660, 5225};

// ---- containers ----

TEST_F(HcImportTest, TheThreeContainersGiveTheSameStack)
{
    Bytes plain = fixture("TestCardsBackgrounds.stack");
    ASSERT_FALSE(plain.empty());

    ASSERT_EQ(import(plain, "some/folder/TestCardsBackgrounds.stack"), IO_NORMAL);
    EXPECT_EQ(cardids(), CARDSBACKGROUNDS);
    EXPECT_STREQ(stack->getname(), "TestCardsBackgrounds.stack");
    EXPECT_EQ(log(), "Loading stack some/folder/TestCardsBackgrounds.stack...");

    ASSERT_EQ(import(macbinary("Cards", plain, Bytes()), "Cards.bin"), IO_NORMAL);
    EXPECT_EQ(cardids(), CARDSBACKGROUNDS);

    ASSERT_EQ(import(binhex("Cards", plain, Bytes())), IO_NORMAL);
    EXPECT_EQ(cardids(), CARDSBACKGROUNDS);
    EXPECT_EQ(backgroundids(), (std::vector<uint32_t>{2769, 3887, 5065}));
}

TEST_F(HcImportTest, BinHexRunsOf0x90AndLiteralsDecode)
{
    // A stack script full of 0x90 bytes, alone and in runs, survives the run-length coding.
    std::string script = "on x\r";
    script += std::string(1, char(0x90)) + "a" + std::string(7, char(0x90)) + "b" + std::string(300, 'c');
    Bytes plain = simplestack({{5, false}});
    Bytes withscript = join({stak(2, 512, 342, 1000, script)});
    std::copy(withscript.begin(), withscript.end(), plain.begin());
    ASSERT_EQ(import(binhex("S", plain, Bytes())), IO_NORMAL);
    std::string expected = "on x\n" + std::string(1, char(0x90)) + "a" + std::string(7, char(0x90)) + "b" +
                           std::string(300, 'c') + "\n";
    ASSERT_NE(stack->getscript(), nullptr);
    EXPECT_EQ(std::string(stack->getscript()), expected);
}

Bytes resourcefork(const std::vector<Res> &resources)
{
    KXResourceMap map;
    for (const Res &r : resources) {
        KXResource res;
        res.type = KXS_restype(r.type);
        res.id = r.id;
        res.name = r.name;
        res.data.assign(r.data.begin(), r.data.end());
        map.add(res);
    }
    std::string fork;
    EXPECT_TRUE(map.write(fork));
    return Bytes(fork.begin(), fork.end());
}

TEST_F(HcImportTest, MacBinaryResourceForkFollowsTheRoundedDataFork)
{
    // A data fork of 1000 bytes: the resource fork starts at 1152.
    Bytes data = simplestack({{5, false}});
    // A stack block of 512 bytes holds all the import reads of it.
    data.erase(data.begin() + 512, data.begin() + 2048);
    put32(data, 0, 512);
    ASSERT_LT(data.size(), 1000u);
    Bytes free = finish(block("FREE", 0, 1000 - data.size()));
    data.insert(data.end() - tail().size(), free.begin(), free.end());
    ASSERT_EQ(data.size(), 1000u);
    Bytes icon(128, 0xF0);
    Bytes rsrc = resourcefork({{"ICON", 200, "arrow", icon}, {"PICT", 300, "a picture", Bytes(10, 1)}});
    Bytes file = macbinary("Stack", data, rsrc);
    ASSERT_EQ(file.size(), 1152 + (rsrc.size() + 127) / 128 * 128);
    ASSERT_TRUE(std::equal(rsrc.begin(), rsrc.end(), file.begin() + 1152));

    ASSERT_EQ(import(file, "Stack.bin"), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack Stack.bin...\nNot converting PICT id   300 \"a picture\"");
    KXGroup *icons = nullptr;
    for (KXControl *c : KXRing(stack->getcontrols()))
        if (c->getname() != nullptr && strcmp(c->getname(), "HC Icons") == 0)
            icons = static_cast<KXGroup *>(c);
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(icons->isbackground());
    KXImage *image = static_cast<KXImage *>(icons->getcontrols());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getid(), 200u);
    EXPECT_STREQ(image->getname(), "arrow");
    EXPECT_EQ(image->getplane(0)->data[0], 0xF0);
}

TEST_F(HcImportTest, SideFileResourceForkGivesIconsWithoutLoggingOtherTypes)
{
    std::string dir = ::testing::TempDir() + "hcside";
    std::string cmd = "mkdir -p '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string path = dir + "/Icons.stack";
    Bytes data = simplestack({{5, false}});
    std::vector<Res> resources;
    for (int i = 0; i < 18; i++)
        resources.push_back({"ICON", int16_t(128 + i), "", Bytes(128, uint8_t(i))});
    resources.push_back({"PICT", 7, "", Bytes(4, 0)});
    Bytes rsrc = resourcefork(resources);
    std::ofstream(path, std::ios::binary).write((const char *)data.data(), data.size());
    std::ofstream(path + ".rsrc", std::ios::binary).write((const char *)rsrc.data(), rsrc.size());

    ASSERT_EQ(import(data, "Icons.stack", path.c_str()), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack Icons.stack...");
    KXGroup *icons = static_cast<KXGroup *>(stack->getcontrols()->prev());
    ASSERT_STREQ(icons->getname(), "HC Icons");
    // Sixteen icons to a row of 512 pixels; the seventeenth starts the next row.
    int n = 0;
    for (KXControl *c : KXRing(icons->getcontrols())) {
        KXRectangle r = c->getrect();
        EXPECT_EQ(r.x, (n % 16) * 32) << n;
        EXPECT_EQ(r.y, (n / 16) * 32) << n;
        EXPECT_EQ(r.width, 32);
        n++;
    }
    EXPECT_EQ(n, 18);
    // The icons' group takes an id above every id of the file.
    EXPECT_GT(icons->getid(), 145u);
    remove((path + ".rsrc").c_str());
    remove(path.c_str());
}

// ---- blocks ----

TEST_F(HcImportTest, UnknownBlocksAreLoggedInADataForkAndFailInBinHex)
{
    Bytes plain = simplestack({{5, false}, {6, true}});
    Bytes odd = finish(block("XYZW", 1, 16));
    plain.insert(plain.end() - tail().size(), odd.begin(), odd.end());
    ASSERT_EQ(import(plain, "Odd"), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack Odd...\nError: unknown section type -> 58595a57");
    EXPECT_EQ(cardids(), (std::vector<uint32_t>{5, 6}));

    EXPECT_EQ(import(binhex("Odd", plain, Bytes())), IO_ERROR);
    EXPECT_EQ(stack, nullptr);
}

TEST_F(HcImportTest, CardsFollowThePageListAndAPageWithoutEndTakesAll)
{
    // Two pages stored in the opposite order of the page list; the second page has no closing
    // zero entry.
    Layer bg;
    bg.id = 900;
    bg.next = 900;
    std::vector<Bytes> blocks{stak(2, 512, 342, 900), list(2, {{61, 2}, {60, 2}}, 12),
                              page(60, {{3, false}, {4, true}}, 12, false),
                              page(61, {{1, true}, {2, false}}, 12), layer(bg, false)};
    for (uint32_t id : {4, 3, 2, 1}) {
        Layer c;
        c.id = id;
        c.bkgd = 900;
        blocks.push_back(layer(c, true));
    }
    blocks.push_back(tail());
    ASSERT_EQ(import(join(blocks)), IO_NORMAL);
    EXPECT_EQ(cardids(), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(card(1)->getflag(F_MARKED));
    EXPECT_FALSE(card(2)->getflag(F_MARKED));
    EXPECT_TRUE(card(4)->getflag(F_MARKED));
}

TEST_F(HcImportTest, ShuffledFixturesKeepHyperCardsOrder)
{
    ASSERT_EQ(import(fixture("TestButtonProperties.stack")), IO_NORMAL);
    EXPECT_EQ(cardids(), (std::vector<uint32_t>{2883, 4067, 4458, 5435}));
    EXPECT_EQ(backgroundids(), (std::vector<uint32_t>{2670, 3770, 4294, 5133}));

    ASSERT_EQ(import(fixture("TestVersion.stack")), IO_NORMAL);
    EXPECT_EQ(cardids(),
              (std::vector<uint32_t>{2945, 3884, 2049,  4929,  4526,  6032,  6507,  6926,  8178,  8210, 7653,
                                     9621, 9105, 11060, 11607, 10595, 12145, 13223, 13966, 14939, 16118}));
    EXPECT_EQ(stack->getrect().width, 448);
    EXPECT_EQ(stack->getrect().height, 312);
}

TEST_F(HcImportTest, CardSizeAndFlagsByFormatLevel)
{
    struct Case {
        uint8_t level;
        int16_t width, height;
        int wantwidth, wantheight;
    } cases[] = {
        {2, 640, 480, 640, 480},
        {2, 0, 480, 512, 342},
        {1, 640, 480, 512, 342},
        {0, 640, 480, 512, 342},
    };
    for (const Case &c : cases) {
        uint8_t level = c.level == 0 ? 1 : c.level;
        Layer bg;
        bg.id = 10;
        bg.flags = 0x40;
        Layer cd;
        cd.id = 11;
        cd.bkgd = 10;
        cd.flags = 0x48;
        Bytes bytes =
            join({stak(c.level, c.width, c.height, 10), list(level, {{60, 1}}, 8), page(60, {{11, false}}, 8),
                  layer(bg, false, level), layer(cd, true, level), tail()});
        ASSERT_EQ(import(bytes), IO_NORMAL) << int(c.level);
        EXPECT_EQ(stack->getrect().width, c.wantwidth) << int(c.level);
        EXPECT_EQ(stack->getrect().height, c.wantheight) << int(c.level);
        // The flags byte: can't delete and don't search, at either level's place.
        EXPECT_TRUE(card(11)->getflag(F_CARD_CANT_DELETE)) << int(c.level);
        EXPECT_TRUE(card(11)->getflag(F_DONT_SEARCH)) << int(c.level);
        EXPECT_TRUE(background(10)->getflag(F_GROUP_CANT_DELETE)) << int(c.level);
        EXPECT_FALSE(background(10)->getflag(F_GROUP_DONT_SEARCH)) << int(c.level);
    }
}

TEST_F(HcImportTest, FlagBitsInABlockSizeAreNotPartOfIt)
{
    // A MAST block whose size word carries flags in its top bits, as HyperCard writes some.
    Bytes plain = simplestack({{5, false}});
    Bytes mast = finish(block("MAST", 0xFFFFFFFFu, 1024));
    put32(mast, 0, 0x40000400);
    plain.insert(plain.begin() + 2048, mast.begin(), mast.end());
    ASSERT_EQ(import(plain), IO_NORMAL);
    EXPECT_EQ(cardids(), (std::vector<uint32_t>{5}));
}

TEST_F(HcImportTest, BadInputBuildsNothing)
{
    Bytes good = fixture("TestContents.stack");
    ASSERT_EQ(import(good), IO_NORMAL);

    Bytes level3 = good;
    level3[108] = 3;
    Bytes liesize = macbinary("S", good, Bytes());
    put32(liesize, 83, uint32_t(good.size() + 1000));
    Bytes lierest = macbinary("S", good, Bytes(200, 1));
    put32(lierest, 87, 0x7FFFFFF0u);
    Bytes hugeblock = good;
    put32(hugeblock, 2048, 0x00FFFFF0u);
    std::string nocolon = "(This file must be converted with BinHex 4.0)\r\r" + std::string(100, 'a');
    std::string wrongtype = binhex("S", good, Bytes());
    std::string notag = wrongtype.substr(wrongtype.find(':'));
    notag.insert(0, "this is a text\r");
    struct Case {
        const char *what;
        Bytes bytes;
    } cases[] = {
        {"level 3", level3},
        {"MacBinary data length lies", liesize},
        {"MacBinary resource length lies", lierest},
        {"block larger than the file", hugeblock},
        {"BinHex without colon", Bytes(nocolon.begin(), nocolon.end())},
        {"BinHex without tag", Bytes(notag.begin(), notag.end())},
        {"empty", Bytes()},
        {"MacBinary of another type", macbinary("S", good, Bytes())},
    };
    cases[7].bytes[65] = 'T';
    for (const Case &c : cases) {
        EXPECT_EQ(import(c.bytes), IO_ERROR) << c.what;
        EXPECT_EQ(stack, nullptr) << c.what;
    }
}

TEST_F(HcImportTest, EveryCutOfAFileFails)
{
    for (const char *name : {"TestContents.stack", "TestBitmap.stack"}) {
        Bytes good = fixture(name);
        // The blocks end with TAIL: any shorter file is cut inside a block or before TAIL.
        for (size_t n = 0; n < good.size(); n += (n < 6000 ? 1 : 7)) {
            Bytes cut(good.begin(), good.begin() + n);
            ASSERT_EQ(import(cut), IO_ERROR) << name << " " << n;
            ASSERT_EQ(stack, nullptr);
        }
        std::string hqx = binhex("S", good, Bytes());
        for (size_t n = 0; n < hqx.size(); n += 13)
            ASSERT_EQ(import(hqx.substr(0, n)), IO_ERROR) << name << " BinHex " << n;
    }
}

TEST_F(HcImportTest, RandomBytesAndRandomDamageNeverCrash)
{
    std::mt19937 random(19);
    Bytes good = fixture("TestButtonProperties.stack");
    for (int round = 0; round < 300; round++) {
        Bytes bytes = good;
        for (int k = 0; k < 1 + round % 20; k++)
            bytes[random() % bytes.size()] = uint8_t(random());
        import(bytes);
        Bytes noise(random() % 4096);
        for (uint8_t &b : noise)
            b = uint8_t(random());
        if (round % 3 == 0 && noise.size() > 8)
            memcpy(noise.data() + 4, "STAK", 4);
        EXPECT_EQ(import(noise), IO_ERROR);
    }
}

// ---- bitmaps ----

// A GIF image as palette indexes, row by row (one image, no interlacing).
std::vector<uint8_t> decodegif(const Bytes &gif, int &width, int &height)
{
    width = gif[6] | gif[7] << 8;
    height = gif[8] | gif[9] << 8;
    size_t at = 13;
    if (gif[10] & 0x80)
        at += 3u << ((gif[10] & 7) + 1);
    while (gif[at] == 0x21) {
        at += 2;
        while (gif[at] != 0)
            at += gif[at] + 1;
        at++;
    }
    EXPECT_EQ(gif[at], 0x2C);
    at += 10;
    int mincode = gif[at++];
    Bytes data;
    while (gif[at] != 0) {
        data.insert(data.end(), gif.begin() + at + 1, gif.begin() + at + 1 + gif[at]);
        at += gif[at] + 1;
    }
    std::vector<uint8_t> out;
    std::vector<std::vector<uint8_t>> table;
    int clear = 1 << mincode, codesize = mincode + 1;
    auto reset = [&]() {
        table.clear();
        for (int i = 0; i < clear + 2; i++)
            table.push_back(std::vector<uint8_t>(1, uint8_t(i)));
        codesize = mincode + 1;
    };
    reset();
    size_t bit = 0;
    int prev = -1;
    while (bit + codesize <= data.size() * 8) {
        int code = 0;
        for (int i = 0; i < codesize; i++, bit++)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        if (code == clear) {
            reset();
            prev = -1;
            continue;
        }
        if (code == clear + 1)
            break;
        std::vector<uint8_t> entry;
        if (code < int(table.size()))
            entry = table[code];
        else {
            entry = table[prev];
            entry.push_back(table[prev][0]);
        }
        out.insert(out.end(), entry.begin(), entry.end());
        if (prev >= 0 && table.size() < 4096) {
            std::vector<uint8_t> added = table[prev];
            added.push_back(entry[0]);
            table.push_back(added);
            if (int(table.size()) == (1 << codesize) && codesize < 12)
                codesize++;
        }
        prev = code;
    }
    return out;
}

bool pixel(const KXBitmap *b, int x, int y)
{
    return (b->data[size_t(y) * b->bytes_per_line + x / 8] >> (7 - x % 8)) & 1;
}

TEST_F(HcImportTest, CardPictureMatchesHyperCardsDrawing)
{
    ASSERT_EQ(import(fixture("TestBitmap.stack")), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack dir/Test.stack...");
    KXImage *picture = static_cast<KXImage *>(stack->getcontrolid(CT_IMAGE, 3701, false));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getrect().x, 0);
    EXPECT_EQ(picture->getrect().y, 0);
    EXPECT_EQ(picture->getrect().width, 512);
    EXPECT_EQ(picture->getrect().height, 98);
    EXPECT_TRUE(picture->getflag(F_VISIBLE));
    ASSERT_EQ(picture->getnplanes(), 1);
    EXPECT_EQ(picture->getcmasks(), 1);
    // The card refers to its background, then its picture.
    KXObjptr *refs = card(3063)->getobjptrs();
    EXPECT_EQ(refs->getref(), background(2681));
    EXPECT_EQ(refs->next()->getref(), picture);

    // The background's picture is the group's first child and hidden.
    KXImage *bgpicture = static_cast<KXImage *>(background(2681)->getcontrols());
    ASSERT_NE(bgpicture, nullptr);
    EXPECT_EQ(bgpicture->gettype(), CT_IMAGE);
    EXPECT_EQ(bgpicture->getid(), 3920u);
    EXPECT_FALSE(bgpicture->getflag(F_VISIBLE));

    int width, height;
    std::vector<uint8_t> gif = decodegif(fixture("TestBitmap 1.gif"), width, height);
    ASSERT_EQ(width, 512);
    ASSERT_EQ(height, 342);
    ASSERT_EQ(gif.size(), size_t(512 * 342));
    const KXBitmap *black = picture->getplane(0);
    const KXBitmap *mask = picture->getmask();
    int blacks = 0, wrong = 0;
    for (int y = 0; y < 342; y++)
        for (int x = 0; x < 512; x++) {
            bool drawn = y < 98 && pixel(black, x, y);
            blacks += drawn;
            bool shown = gif[size_t(y) * 512 + x] == 0; // palette entry 0 is black
            wrong += drawn != shown;
            // Without a mask, the white pixels are transparent: the mask is the image.
            if (y < 98) {
                ASSERT_EQ(pixel(mask, x, y), pixel(black, x, y));
            }
        }
    EXPECT_GT(blacks, 1000);
    EXPECT_EQ(wrong, 0);
}

class HcBitmapTest : public HcImportTest
{
  protected:
    KXHcstak stak;
    std::vector<KXBitmap *> made;

    void TearDown() override
    {
        for (KXBitmap *b : made) {
            delete[] b->data;
            delete b;
        }
        HcImportTest::TearDown();
    }
    KXBitmap *decode(const Bytes &data, uint16_t width, uint16_t height)
    {
        KXBitmap *b = convert_bitmap(stak, KXHcbytes(data.data(), data.size()), width, height);
        made.push_back(b);
        return b;
    }
    static std::vector<uint32_t> rows(const KXBitmap *b)
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < b->height; y++)
            out.push_back(
                get32(Bytes(b->data + y * b->bytes_per_line, b->data + y * b->bytes_per_line + 4), 0));
        return out;
    }
};

TEST_F(HcBitmapTest, OpcodesAndModes)
{
    struct Case {
        const char *what;
        Bytes data;
        uint16_t height;
        std::vector<uint32_t> rows;
    } cases[] = {
        {"bands of white and black rows with repeat counts",
         {0xA3, 0x81, 0xA2, 0x82, 0x81},
         6,
         {0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0}},
        {"a zero byte before an opcode is skipped", {0x00, 0x82, 0x00, 0x81}, 2, {0xFFFFFFFF, 0}},
        {"zeros then data bytes", {0x22, 0xAB, 0xCD, 0x13, 0x01}, 2, {0x0000ABCD, 0x00000001}},
        {"whole rows of data and 8-byte copies",
         {0x80, 1, 2, 3, 4, 0xC1, 5, 6, 7, 8, 9, 10, 11, 12},
         3,
         {0x01020304, 0x05060708, 0x090A0B0C}},
        {"16 zero bytes a unit", {0x82, 0xE1, 0x82}, 6, {0xFFFFFFFF, 0, 0, 0, 0, 0xFFFFFFFF}},
        {"vertical XOR cancels a repeated row",
         {0x8A, 0x40, 0xF0, 0x0F, 0xAA, 0x55, 0x40, 0xF0, 0x0F, 0xAA, 0x55},
         2,
         {0xF00FAA55, 0}},
        {"XOR with the row two above",
         {0x8B, 0x40, 1, 2, 3, 4, 0x40, 5, 6, 7, 8, 0x40, 1, 2, 3, 4},
         3,
         {0x01020304, 0x05060708, 0}},
        {"a first bit spreads over the row", {0x8C, 0x40, 0x80, 0, 0, 0}, 1, {0xFFFFFFFF}},
        {"horizontal then vertical XOR",
         {0x8D, 0x40, 0x80, 0, 0, 0, 0x40, 0x80, 0, 0, 0},
         2,
         {0xFFFFFFFF, 0}},
        {"every second bit", {0x8E, 0x40, 0xC0, 0, 0, 0}, 1, {0xFFFFFFFF}},
        {"bytes XORed a byte to the right", {0x82, 0x8F, 0x40, 0x80, 0, 0, 0}, 2, {0xFFFFFFFF, 0x80808080}},
        {"bytes XORed two bytes to the right",
         {0x82, 0x88, 0x40, 0x81, 0x42, 0, 0},
         2,
         {0xFFFFFFFF, 0x81428142}},
        {"rows copied from above", {0x40, 1, 2, 3, 4, 0xA2, 0x85}, 3, {0x01020304, 0x01020304, 0x01020304}},
        {"rows copied from two above",
         {0x40, 1, 2, 3, 4, 0x40, 5, 6, 7, 8, 0xA2, 0x86},
         4,
         {0x01020304, 0x05060708, 0x01020304, 0x05060708}},
        {"no row above the first", {0x85, 0x86}, 2, {0, 0}},
        {"a pattern stored and used", {0x83, 0x3C, 0xA2, 0x84}, 3, {0x3C3C3C3C, 0x55555555, 0xAAAAAAAA}},
    };
    for (const Case &c : cases) {
        KXHc_resetpatterns();
        stak.log.clear();
        KXBitmap *b = decode(c.data, 32, c.height);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(rows(b), c.rows) << c.what;
        EXPECT_EQ(stak.log, "") << c.what;
    }
}

TEST_F(HcBitmapTest, PatternsCarryOverToTheNextBitmap)
{
    decode({0x83, 0x3C}, 32, 1);
    EXPECT_EQ(rows(decode({0x84}, 32, 1)), (std::vector<uint32_t>{0x3C3C3C3C}));
    KXHc_resetpatterns();
    EXPECT_EQ(rows(decode({0x84}, 32, 1)), (std::vector<uint32_t>{0xAAAAAAAA}));
}

TEST_F(HcBitmapTest, MalformedDataIsLoggedAndStops)
{
    struct Case {
        const char *what;
        Bytes data;
        uint16_t height;
        const char *log;
        std::vector<uint32_t> rows;
    } cases[] = {
        {"unknown opcode",
         {0x82, 0x87, 0x82},
         2,
         "Unknown BMAP opcode 87 at offset 2, line 1\n",
         {0xFFFFFFFF, 0}},
        {"opcode 0x9F", {0x9F}, 1, "Unknown BMAP opcode 9f at offset 1, line 0\n", {0}},
        {"writes past the last row",
         {0x82, 0xE2},
         2,
         "Error: ran off end of image at offset 2 line 9\n",
         {0xFFFFFFFF, 0}},
        {"data runs out",
         {0x82, 0x40, 1, 2},
         2,
         "Error: ran off end of image at offset 4 line 1\n",
         {0xFFFFFFFF, 0x01020000}},
        {"more than the spare rows hold",
         {0xFF},
         1,
         "Error: ran off end of image at offset 1 line 65\n",
         {0}},
    };
    for (const Case &c : cases) {
        stak.log.clear();
        KXBitmap *b = decode(c.data, 32, c.height);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(stak.log, c.log) << c.what;
        EXPECT_EQ(rows(b), c.rows) << c.what;
    }
}

TEST_F(HcBitmapTest, MaskAndImageMakeBlackAndWhitePlanes)
{
    // A BMAP block: mask 0,0 to 64,2 (all set), image 32,1 to 64,3 (first row black).
    Bytes bmap = block("BMAP", 77, 64);
    put16(bmap, 32, 0);
    put16(bmap, 34, 0);
    put16(bmap, 36, 2);
    put16(bmap, 38, 64);
    put16(bmap, 40, 1);
    put16(bmap, 42, 40); // rounded down to 32
    put16(bmap, 44, 3);
    put16(bmap, 46, 64);
    Bytes maskdata = {0xA2, 0x82};
    Bytes imagedata = {0x82, 0x81};
    put32(bmap, 56, uint32_t(maskdata.size()));
    bmap.insert(bmap.end(), maskdata.begin(), maskdata.end());
    bmap.insert(bmap.end(), imagedata.begin(), imagedata.end());
    KXHcbmap parsed;
    ASSERT_TRUE(parsed.parse(stak, KXHcbytes(bmap.data(), bmap.size())));
    EXPECT_EQ(stak.maxid, 77u);
    parsed.setvisible(false);
    KXImage *image = parsed.build();
    ASSERT_NE(image, nullptr);
    KXRectangle r = image->getrect();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 3);
    EXPECT_FALSE(image->getflag(F_VISIBLE));
    ASSERT_EQ(image->getnplanes(), 2);
    EXPECT_EQ(image->getcmasks(), 3);
    EXPECT_EQ(image->getplanecolor(1).red, 65535);
    const KXBitmap *black = image->getplane(0), *white = image->getplane(1), *mask = image->getmask();
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 64; x++) {
            bool isblack = y == 1 && x >= 32;
            bool opaque = y < 2 || isblack;
            EXPECT_EQ(pixel(black, x, y), isblack) << x << "," << y;
            EXPECT_EQ(pixel(mask, x, y), opaque) << x << "," << y;
            EXPECT_EQ(pixel(white, x, y), opaque && !isblack) << x << "," << y;
        }
    delete image;
}

TEST_F(HcBitmapTest, CursorsTakeTheirHotSpot)
{
    Bytes curs(68, 0);
    curs[0] = 0x80;
    curs[32] = 0xC0;
    put16(curs, 64, 3); // vertical
    put16(curs, 66, 5); // horizontal
    KXHcbmap cursor;
    cursor.cursor(900, "hand", KXHcbytes(curs.data(), curs.size()));
    KXImage *image = cursor.build();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getxhot(), 5);
    EXPECT_EQ(image->getyhot(), 3);
    EXPECT_EQ(image->getrect().width, 16);
    EXPECT_TRUE(pixel(image->getplane(0), 0, 0));
    EXPECT_TRUE(pixel(image->getmask(), 1, 0));
    EXPECT_FALSE(pixel(image->getplane(1), 0, 0));
    EXPECT_TRUE(pixel(image->getplane(1), 1, 0));
    delete image;
}

} // namespace
