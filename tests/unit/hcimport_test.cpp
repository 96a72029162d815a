// HyperCard import: containers (bare data fork, MacBinary, BinHex 4.0), blocks, card and
// background order, the resource fork, bad input; bitmaps; conversion of the fixture stacks.
#include "audioclip.h"
#include "button.h"
#include "card.h"
#include "carddata.h"
#include "field.h"
#include "group.h"
#include "hcimport.h"
#include "hcparts.h"
#include "image.h"
#include "objptr.h"
#include "paragraph.h"
#include "raster.h"
#include "resources.h"
#include "scrollbar.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"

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

// Builds stack files block by block, or reads fixture stacks, hands the bytes to the import and
// compares the resulting objects and log text with known values. A test body runs import first,
// since the lookups here read the stack that the latest import left; after a failed import that
// stack is null. Parts are found by the id they had in the file, because the import gives them new
// control ids. HcBitmapTest, further down, extends this fixture and calls the bitmap decoder
// directly, with its own stack record to receive messages and the raster budget. Free functions
// between the tests turn rasters, fields and sounds into plain values that can be compared.
class HcImportTest : public ImportTest
{
  protected:
    using ImportTest::import;
    // The using declaration above is needed with this overload: without it, declaring import here
    // would hide the inherited ones. The text is copied by length, so a zero byte or a byte above
    // 0x7F reaches the import unchanged.
    IO_stat import(const std::string &text, const char *name = "Test.hqx")
    {
        return import(Bytes(text.begin(), text.end()), name);
    }
    // Needs an imported stack. The stack's ring holds card controls beside the groups, hence the
    // filter on the type. The group made for imported icons is in the same ring and would be
    // listed too, so callers use this on stacks without resources.
    std::vector<uint32_t> backgroundids() const
    {
        std::vector<uint32_t> ids;
        for (KXControl *c : KXRing(stack->getcontrols()))
            if (c->gettype() == CT_GROUP)
                ids.push_back(c->getid());
        return ids;
    }
    KXCard *card(uint32_t id) const { return stack->getcardid(id); }
    // The cast is unchecked and rests on the lookup being limited to groups.
    KXGroup *background(uint32_t id) const
    {
        return static_cast<KXGroup *>(stack->getcontrolid(CT_GROUP, id, false));
    }
    // A child of a background by its HyperCard part id.
    template <class T> T *bgpart(uint32_t bkgd, uint16_t partid, Chunk_term type) const
    {
        // Part ids count within one layer and may be shared by a button and a field, so both the
        // type and the id must match. T has to be the class that belongs to the type passed in, as
        // the cast further down checks nothing.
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
        // A card does not own its controls; it holds references, and the controls belong to the
        // stack. The walk therefore goes over the references, skips one without a control, and
        // also passes the reference to the background, which the type test filters out.
        for (KXObjptr *p : KXRing(card(cardid)->getobjptrs())) {
            KXControl *c = p->getref();
            if (c != nullptr && c->gettype() == type && c->getaltid() == partid)
                return static_cast<T *>(c);
        }
        return nullptr;
    }
};

// The card ids in card order, not in ascending order by rule; the same list must come out of each
// of the three containers.
const std::vector<uint32_t> CARDSBACKGROUNDS = {2842, 3767, 4162, 4585, 4660, 5225};

// ---- containers ----

TEST_F(HcImportTest, TheThreeContainersGiveTheSameStack)
{
    Bytes plain = fixture("TestCardsBackgrounds.stack");
    ASSERT_FALSE(plain.empty());

    // The path tells the two uses of the name apart: the stack is named after the last path
    // component, while the log line keeps the whole name as given.
    ASSERT_EQ(import(plain, "some/folder/TestCardsBackgrounds.stack"), IO_NORMAL);
    EXPECT_EQ(cardids(), CARDSBACKGROUNDS);
    EXPECT_STREQ(stack->getname(), "TestCardsBackgrounds.stack");
    EXPECT_EQ(log(), "Loading stack some/folder/TestCardsBackgrounds.stack...");

    ASSERT_EQ(import(macbinary("Cards", plain, Bytes()), "Cards.bin"), IO_NORMAL);
    EXPECT_EQ(cardids(), CARDSBACKGROUNDS);

    ASSERT_EQ(import(binhex("Cards", plain, Bytes())), IO_NORMAL);
    EXPECT_EQ(cardids(), CARDSBACKGROUNDS);
    // Looked at after the BinHex import only; the two imports before it compare just the cards.
    EXPECT_EQ(backgroundids(), (std::vector<uint32_t>{2769, 3887, 5065}));
}

// In BinHex 4.0 the byte 0x90 marks a run: it is followed by a count, and a count of zero means a
// literal 0x90. The script therefore needs the escape for a lone 0x90 and for a series of them,
// and its data must come back with the same length.
TEST_F(HcImportTest, BinHexRunsOf0x90AndLiteralsDecode)
{
    // A stack script full of 0x90 bytes, alone and in runs, survives the run-length coding.
    std::string script = "on x\r";
    // The 300 equal letters exceed what one count byte can express (255), so a coder that uses
    // runs has to split them.
    script += std::string(1, char(0x90)) + "a" + std::string(7, char(0x90)) + "b" + std::string(300, 'c');
    Bytes plain = simplestack({{5, false}});
    Bytes withscript = join({stak(2, 512, 342, 1000, script)});
    // The new stack block is laid over the old one in place. Both must have the same size, or the
    // blocks behind it would no longer begin where the old one ended.
    std::copy(withscript.begin(), withscript.end(), plain.begin());
    ASSERT_EQ(import(binhex("S", plain, Bytes())), IO_NORMAL);
    // Besides the bytes kept as they are, two changes are expected: the carriage return becomes a
    // line feed, and a script that does not end in a line end gets one.
    std::string expected = "on x\n" + std::string(1, char(0x90)) + "a" + std::string(7, char(0x90)) + "b" +
                           std::string(300, 'c') + "\n";
    ASSERT_NE(stack->getscript(), nullptr);
    EXPECT_EQ(std::string(stack->getscript()), expected);
}

// The start of the resource fork is worked out as follows: 1000 bytes of data round up to eight
// blocks of 128, which is 1024, and the header of 128 comes before them, giving 1152. A data
// length that is already a multiple of 128 would not show whether the rounding is done.
TEST_F(HcImportTest, MacBinaryResourceForkFollowsTheRoundedDataFork)
{
    // A data fork of 1000 bytes: the resource fork starts at 1152.
    Bytes data = simplestack({{5, false}});
    // A stack block of 512 bytes holds all the import reads of it.
    data.erase(data.begin() + 512, data.begin() + 2048);
    // The size word must follow the cut. With the old size the reader would look for the next
    // block at 2048 instead of 512.
    put32(data, 0, 512);
    // Keeps the subtraction in the next statement from wrapping, as both operands are unsigned.
    ASSERT_LT(data.size(), 1000u);
    Bytes free = finish(block("FREE", 0, 1000 - data.size()));
    // The filler goes in front of the closing block, which has to stay last because it ends the
    // stack.
    data.insert(data.end() - tail().size(), free.begin(), free.end());
    ASSERT_EQ(data.size(), 1000u);
    Bytes icon(128, 0xF0);
    Bytes rsrc = resourcefork({{"ICON", 200, "arrow", icon}, {"PICT", 300, "a picture", Bytes(10, 1)}});
    Bytes file = macbinary("Stack", data, rsrc);
    ASSERT_EQ(file.size(), 1152 + (rsrc.size() + 127) / 128 * 128);
    // Checks the helper, not the import: if the fork were not at 1152 in the built file, the rest
    // of the test would prove nothing about the rounding.
    ASSERT_TRUE(std::equal(rsrc.begin(), rsrc.end(), file.begin() + 1152));

    ASSERT_EQ(import(file, "Stack.bin"), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack Stack.bin...\nNot converting PICT id   300 \"a picture\"");
    // The group is searched by name, since its id is given out during the import and is not known
    // here.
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

// The same kind of PICT that earns a log line inside a container stays unmentioned when the fork
// comes from a file beside the stack. The path given to import is what lets it find that file, so
// both files must be on disk before the call.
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
    // The ring is circular, so the control before the first one is the last one. This relies on
    // the icon group being appended after the stack's other controls.
    KXGroup *icons = static_cast<KXGroup *>(stack->getcontrols()->prev());
    ASSERT_STREQ(icons->getname(), "HC Icons");
    // Sixteen icons to a row of 512 pixels; the seventeenth starts the next row.
    int n = 0;
    // Icons are placed in resource order. For example n = 15 gives x 480, y 0, and n = 17 gives x
    // 32, y 32.
    for (KXControl *c : KXRing(icons->getcontrols())) {
        KXRectangle r = c->getrect();
        EXPECT_EQ(r.x, (n % 16) * 32) << n;
        EXPECT_EQ(r.y, (n / 16) * 32) << n;
        EXPECT_EQ(r.width, 32);
        n++;
    }
    // Eighteen and not nineteen: the PICT in the same fork must not turn into an image.
    EXPECT_EQ(n, 18);
    // The icons' group takes an id above every id of the file.
    EXPECT_GT(icons->getid(), 145u);
    remove((path + ".rsrc").c_str());
    remove(path.c_str());
}

TEST_F(HcImportTest, SideFileNamedWithoutTheExtensionGivesIconsAndTheFullNameWins)
{
    std::string dir = ::testing::TempDir() + "hcstem";
    // Old contents are removed first, because a Home.stack.rsrc left by an interrupted run would
    // win over the Home.rsrc written for the first check.
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    Bytes data = simplestack({{5, false}});
    // Each side file holds one icon whose first byte tells which file was read.
    auto side = [&](const std::string &file, uint8_t mark) {
        Bytes rsrc = resourcefork({{"ICON", 200, "", Bytes(128, mark)}});
        std::ofstream(dir + "/" + file, std::ios::binary).write((const char *)rsrc.data(), rsrc.size());
    };
    // The first byte of the imported icon, or -1 when the stack has no icons.
    auto iconmark = [&](const std::string &file) -> int {
        std::string path = dir + "/" + file;
        std::ofstream(path, std::ios::binary).write((const char *)data.data(), data.size());
        // An import that fails gives -2, so it cannot be mistaken for a stack without icons in the
        // checks that expect -1.
        if (import(data, file.c_str(), path.c_str()) != IO_NORMAL)
            return -2;
        for (KXControl *c : KXRing(stack->getcontrols()))
            if (c->getname() != nullptr && strcmp(c->getname(), "HC Icons") == 0)
                return static_cast<KXImage *>(static_cast<KXGroup *>(c)->getcontrols())->getplane(0)->data[0];
        return -1;
    };
    // The order of these steps matters, as the side files pile up in the directory. Home.rsrc is
    // still there when Home.stack.rsrc is added, so the change from 0x11 to 0x22 shows that the
    // full name is preferred and not merely accepted.
    side("Home.rsrc", 0x11);
    EXPECT_EQ(iconmark("Home.stack"), 0x11);
    side("Home.stack.rsrc", 0x22);
    EXPECT_EQ(iconmark("Home.stack"), 0x22);
    // Only the last extension is dropped, and a name that only begins with a point has none.
    side("Two.rsrc", 0x33);
    // Dropping the last extension leaves Two.old, so Two.rsrc must be ignored although it exists.
    // Only the file Two.old.rsrc, written next, matches.
    EXPECT_EQ(iconmark("Two.old.stack"), -1);
    side("Two.old.rsrc", 0x44);
    EXPECT_EQ(iconmark("Two.old.stack"), 0x44);
    // If the leading point counted as the start of an extension, the stem of .hidden would be
    // empty and this file would be picked up. The expected -1 rules that out.
    side(".rsrc", 0x55);
    EXPECT_EQ(iconmark(".hidden"), -1);
    cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

// Recognition asks for less than an import does: the first 600 bytes of a data fork are enough. It
// still has to look past the container, since the file type in a MacBinary header decides as well.
TEST_F(HcImportTest, StacksAreRecognisedInEachContainerAndScriptsAreNot)
{
    Bytes plain = simplestack({{5, false}});
    std::string hex = binhex("S", plain, Bytes());
    Bytes mb = macbinary("S", plain, Bytes());
    Bytes wrongtype = mb;
    // Byte 65 is where the four-character file type starts in a MacBinary header; changing one
    // letter makes it another type while the data fork stays a good stack.
    wrongtype[65] = 'T';
    // The text contains both the word BinHex and a colon, the two things the import looks for, yet
    // it must be taken for a script. A test for the word and a colon alone would get this case
    // wrong.
    std::string text = "on startUp\n  -- a note on BinHex: files\n  put 1\nend startUp\n";
    const struct {
        const char *what;
        Bytes bytes;
        bool stack;
    } cases[] = {
        {"data fork", plain, true},
        {"data fork cut after its stack block", Bytes(plain.begin(), plain.begin() + 600), true},
        {"MacBinary", mb, true},
        {"BinHex", Bytes(hex.begin(), hex.end()), true},
        {"MacBinary of another file type", wrongtype, false},
        {"a script naming BinHex", Bytes(text.begin(), text.end()), false},
        {"an empty file", Bytes(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hc_isstack(c.bytes.data(), c.bytes.size()), c.stack) << c.what;
}

// ---- blocks ----

TEST_F(HcImportTest, UnknownBlocksAreLoggedInADataForkAndFailInBinHex)
{
    Bytes plain = simplestack({{5, false}, {6, true}});
    Bytes odd = finish(block("XYZW", 1, 16));
    // Placed before the closing block, so the reader meets it while it is still walking the
    // blocks.
    plain.insert(plain.end() - tail().size(), odd.begin(), odd.end());
    ASSERT_EQ(import(plain, "Odd"), IO_NORMAL);
    // The type is logged as its four bytes in hexadecimal: X, Y, Z, W are 58, 59, 5a, 57. The
    // cards are still complete afterwards, so the unknown block was stepped over by its size.
    EXPECT_EQ(log(), "Loading stack Odd...\nError: unknown section type -> 58595a57");
    EXPECT_EQ(cardids(), (std::vector<uint32_t>{5, 6}));

    // The very same bytes are refused when they arrive as BinHex, where an unknown block type ends
    // the import and leaves no stack.
    EXPECT_EQ(import(binhex("Odd", plain, Bytes())), IO_ERROR);
    EXPECT_EQ(stack, nullptr);
}

// The list names page 61 before page 60, so cards 1 and 2 come before 3 and 4 although page 60 is
// stored first. In the last case the list names 61 and 77: one name matches, but the level 1
// import still falls back to file order for both pages, giving 3, 4, 1, 2.
TEST_F(HcImportTest, CardsFollowThePageListAndAPageWithoutEndTakesAll)
{
    // Two pages stored in the opposite order of the page list; the second page has no closing
    // zero entry. Both levels keep the list's order; a level-1 list that does not name the
    // file's pages leaves them in file order.
    struct Case {
        uint8_t level;
        bool listnamespages;
        std::vector<uint32_t> want;
    } cases[] = {
        {2, true, {1, 2, 3, 4}},
        {1, true, {1, 2, 3, 4}},
        {1, false, {3, 4, 1, 2}},
    };
    for (const Case &k : cases) {
        Layer bg;
        bg.id = 900;
        bg.next = 900;
        std::vector<std::pair<uint32_t, uint16_t>> listed{{61, 2}, {60, 2}};
        if (!k.listnamespages)
            listed = {{61, 2}, {77, 2}};
        std::vector<Bytes> blocks{stak(k.level, 512, 342, 900), list(k.level, listed, 12),
                                  page(60, {{3, false}, {4, true}}, 12, false),
                                  page(61, {{1, true}, {2, false}}, 12), layer(bg, false, k.level)};
        // The card blocks are stored in descending order, which matches none of the expected
        // orders, so a result taken from the blocks instead of the pages would be noticed.
        for (uint32_t id : {4, 3, 2, 1}) {
            Layer c;
            c.id = id;
            c.bkgd = 900;
            blocks.push_back(layer(c, true, k.level));
        }
        blocks.push_back(tail());
        ASSERT_EQ(import(join(blocks)), IO_NORMAL) << int(k.level);
        EXPECT_EQ(cardids(), k.want) << int(k.level) << k.listnamespages;
        // The marks were set in the page entries and not in the card blocks, so they show that
        // each entry's flag reaches the card it names.
        EXPECT_TRUE(card(1)->getflag(F_MARKED));
        EXPECT_FALSE(card(2)->getflag(F_MARKED));
        EXPECT_FALSE(card(3)->getflag(F_MARKED));
        EXPECT_TRUE(card(4)->getflag(F_MARKED));
    }
}

// These stacks had cards and backgrounds rearranged, so their ids do not rise in order. In the
// second one 2049 comes third, and sorting by id or reading in file order would not do as a
// substitute for the page list.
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

// A level 2 stack uses its stored size, but one zero dimension is enough to fall back to 512 by
// 342 for both: 0 by 480 does not become 512 by 480. Levels 0 and 1 ignore the stored numbers
// altogether.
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
        // Level 0 is set in the stack block alone; the other blocks are built in level 1 form,
        // which is how the import must read them in such a stack.
        uint8_t level = c.level == 0 ? 1 : c.level;
        Layer bg;
        bg.id = 10;
        bg.flags = 0x40;
        Layer cd;
        cd.id = 11;
        cd.bkgd = 10;
        // 0x40 is the can't delete bit and 0x08 the don't search bit. The card has both and the
        // background only the first, so the checks below also catch the two bits being swapped.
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
    // The low part, 0x400, is the true size of 1024 bytes. Taken whole, the word would claim over
    // a gigabyte and the import would fail as it does for a block larger than the file.
    put32(mast, 0, 0x40000400);
    plain.insert(plain.begin() + 2048, mast.begin(), mast.end());
    ASSERT_EQ(import(plain), IO_NORMAL);
    EXPECT_EQ(cardids(), (std::vector<uint32_t>{5}));
}

// Each case changes one thing in a stack that is first shown to import, so a failure can be put
// down to that change. Besides the error code, no half-built stack may be left behind.
TEST_F(HcImportTest, BadInputBuildsNothing)
{
    Bytes good = fixture("TestContents.stack");
    ASSERT_EQ(import(good), IO_NORMAL);

    Bytes level3 = good;
    level3[108] = 3;
    Bytes liesize = macbinary("S", good, Bytes());
    // Offsets 83 and 87 of a MacBinary header hold the lengths of the data fork and the resource
    // fork. Here the data fork claims 1000 bytes more than the stack has.
    put32(liesize, 83, uint32_t(good.size() + 1000));
    Bytes lierest = macbinary("S", good, Bytes(200, 1));
    // Close to the largest signed 32-bit number, so adding the fork's start to it leaves that
    // range. The bounds check has to cope with this as well as with a length that is merely too
    // long.
    put32(lierest, 87, 0x7FFFFFF0u);
    Bytes hugeblock = good;
    // The word at 2048 is the size of a later block. The value leaves the top byte clear, so it
    // counts as a size and not as the flag bits that are masked off.
    put32(hugeblock, 2048, 0x00FFFFF0u);
    std::string nocolon = "(This file must be converted with BinHex 4.0)\r\r" + std::string(100, 'a');
    std::string wrongtype = binhex("S", good, Bytes());
    // Cutting at the colon removes the line with the tag but keeps the encoded data whole, so only
    // the missing tag can be the reason for the refusal.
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
    // The index is that of the last row of the table; a row put in before it has to move this
    // number too.
    cases[7].bytes[65] = 'T';
    for (const Case &c : cases) {
        EXPECT_EQ(import(c.bytes), IO_ERROR) << c.what;
        EXPECT_EQ(stack, nullptr) << c.what;
    }
}

// Shorter copies of a good file must be refused at whatever point they end. Each length below 6000
// bytes is tried, then each seventh. The full length is left out, as that import succeeds.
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
        // Thirteen is one more than a multiple of four, so successive cuts shift through the
        // positions of the four-character groups that BinHex encodes three bytes in.
        for (size_t n = 0; n < hqx.size(); n += 13)
            ASSERT_EQ(import(hqx.substr(0, n)), IO_ERROR) << name << " BinHex " << n;
    }
}

// The generator has a fixed seed and its sequence is laid down by the C++ standard, so a round
// that fails can be repeated.
TEST_F(HcImportTest, RandomBytesAndRandomDamageNeverCrash)
{
    std::mt19937 random(19);
    Bytes good = fixture("TestButtonProperties.stack");
    for (int round = 0; round < 300; round++) {
        Bytes bytes = good;
        // Between 1 and 20 bytes are overwritten per round. The result of the import is not looked
        // at, since the damage may hit bytes that do not matter; the round only has to come back.
        for (int k = 0; k < 1 + round % 20; k++)
            bytes[random() % bytes.size()] = uint8_t(random());
        import(bytes);
        Bytes noise(random() % 4096);
        for (uint8_t &b : noise)
            b = uint8_t(random());
        // Each third round gets the block type at offset 4, so that the noise passes for a stack
        // block and reaches the code behind that check. The size test keeps the four copied bytes
        // inside the buffer, which may be empty.
        if (round % 3 == 0 && noise.size() > 8)
            memcpy(noise.data() + 4, "STAK", 4);
        EXPECT_EQ(import(noise), IO_ERROR);
    }
}

// ---- bitmaps ----

// A GIF image as palette indexes, row by row (one image, no interlacing).
std::vector<uint8_t> decodegif(const Bytes &gif, int &width, int &height)
{
    // GIF stores its numbers low byte first, unlike the stack files. The decoder serves fixture
    // images: it expects well-formed data and steps over no colour table of an image's own.
    width = gif[6] | gif[7] << 8;
    height = gif[8] | gif[9] << 8;
    size_t at = 13;
    // The header and screen descriptor take 13 bytes. A global colour table follows if the top bit
    // is set, with three bytes for each of 2^(n+1) colours: n = 0 makes two colours and 6 bytes.
    if (gif[10] & 0x80)
        at += 3u << ((gif[10] & 7) + 1);
    // An extension is an introducer, a label and a chain of sub-blocks, each led by its length,
    // with a zero length at the end. Skipping by length works for an extension whatever its label
    // is.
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
    // The sub-blocks are joined before decoding, because a code may begin in one and end in the
    // next.
    while (gif[at] != 0) {
        data.insert(data.end(), gif.begin() + at + 1, gif.begin() + at + 1 + gif[at]);
        at += gif[at] + 1;
    }
    std::vector<uint8_t> out;
    std::vector<std::vector<uint8_t>> table;
    int clear = 1 << mincode, codesize = mincode + 1;
    auto reset = [&]() {
        table.clear();
        // Two entries more than there are colours fill the places of the clear code and the end
        // code, so that a code is its own index in the table. With a minimum size of 2 the clear
        // code is 4, the end code 5, and the first string added gets 6.
        for (int i = 0; i < clear + 2; i++)
            table.push_back(std::vector<uint8_t>(1, uint8_t(i)));
        codesize = mincode + 1;
    };
    reset();
    size_t bit = 0;
    int prev = -1;
    while (bit + codesize <= data.size() * 8) {
        int code = 0;
        // Codes are packed from the lowest bit of each byte upwards, so the first bit read is the
        // lowest of the code.
        for (int i = 0; i < codesize; i++, bit++)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        if (code == clear) {
            reset();
            // The first code after a clear has no predecessor, so nothing may be added to the
            // table for it.
            prev = -1;
            continue;
        }
        if (code == clear + 1)
            break;
        std::vector<uint8_t> entry;
        // A code can name the string that is only about to be added. That string must be the
        // previous one followed by its own first byte, which is what the other branch builds.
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
            // The width grows as soon as the table fills it: with 3-bit codes, when the eighth
            // entry is added. Codes stay at 12 bits at most, and the table stops at 4096 entries.
            if (int(table.size()) == (1 << codesize) && codesize < 12)
                codesize++;
        }
        prev = code;
    }
    return out;
}

// The leftmost pixel is the top bit of its byte: x = 9 is byte 1, shifted right by 6. The position
// is not checked, so callers keep it within the raster.
bool pixel(const KXBitmap *b, int x, int y)
{
    return (b->data[size_t(y) * b->bytes_per_line + x / 8] >> (7 - x % 8)) & 1;
}

// The picture covers only the top 98 rows of the card, while the reference drawing shows the whole
// card. The comparison runs over all 342 rows so that black below the picture would count as
// wrong.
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
    // Makes the indexing in the loop valid: the decoder has to have produced one entry for each
    // pixel.
    ASSERT_EQ(gif.size(), size_t(512 * 342));
    const KXBitmap *black = picture->getplane(0);
    const KXBitmap *mask = picture->getmask();
    int blacks = 0, wrong = 0;
    for (int y = 0; y < 342; y++)
        for (int x = 0; x < 512; x++) {
            // The row test comes first and keeps pixel from reading beyond the 98 rows of the
            // raster.
            bool drawn = y < 98 && pixel(black, x, y);
            blacks += drawn;
            bool shown = gif[size_t(y) * 512 + x] == 0; // palette entry 0 is black
            wrong += drawn != shown;
            // Without a mask, the white pixels are transparent: the mask is the image.
            if (y < 98) {
                ASSERT_EQ(pixel(mask, x, y), pixel(black, x, y));
            }
        }
    // Two blank pictures would agree as well; a minimum of black pixels shows that something was
    // compared.
    EXPECT_GT(blacks, 1000);
    EXPECT_EQ(wrong, 0);
}

// Feeds raw bitmap data to the decoder without a file around it. The stack record is a member
// because the decoder writes its messages there, and a test can read or clear them between calls.
class HcBitmapTest : public HcImportTest
{
  protected:
    KXHcstak stak;
    // Owns the rasters returned by decode, which are released in TearDown.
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
        // Recorded before it is returned, so the raster is freed even when a failed assertion
        // leaves the test early.
        made.push_back(b);
        return b;
    }
    // Takes the first four bytes of each row as one number, high byte first, so a hexadecimal
    // value reads like the row from left to right. The raster has to be at least 32 pixels wide,
    // and the padding or spare rows behind the image are not looked at.
    static std::vector<uint32_t> rows(const KXBitmap *b)
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < b->height; y++)
            out.push_back(
                get32(Bytes(b->data + y * b->bytes_per_line, b->data + y * b->bytes_per_line + 4), 0));
        return out;
    }
};

// Whether two 1-bit rasters hold the same pixels (their padding aside).
bool samepixels(const KXBitmap *a, const KXBitmap *b)
{
    // Two missing rasters count as equal, a missing one and a present one do not. This lets the
    // mask of an image be compared whether it has one or not.
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->width != b->width || a->height != b->height)
        return false;
    for (uint32_t y = 0; y < a->height; y++)
        for (uint32_t x = 0; x < a->width; x++)
            if (pixel(a, int(x), int(y)) != pixel(b, int(x), int(y)))
                return false;
    return true;
}

// Saves each picture to a stream in memory and loads it into a fresh image, so that what the
// bitmap import builds is known to survive the engine's own record format, planes, colours and
// mask included.
TEST_F(HcImportTest, PicturesAndIconsKeepTheirPlanesThroughTheirRecords)
{
    ASSERT_EQ(import(fixture("TestBitmap.stack")), IO_NORMAL);
    std::vector<KXImage *> images;
    images.push_back(static_cast<KXImage *>(stack->getcontrolid(CT_IMAGE, 3701, false)));
    images.push_back(static_cast<KXImage *>(background(2681)->getcontrols()));
    for (KXImage *image : images) {
        ASSERT_NE(image, nullptr);
        IO_header *s = KXS_fakeopenwrite();
        ASSERT_EQ(image->save(s, 0, false), IO_NORMAL);
        char *bytes = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(KXS_fakeclosewrite(s, bytes, length), IO_NORMAL);
        // The record after its tag, and the tag of a record that follows.
        std::string record = std::string(bytes + 1, length - 1) + '\4';
        // The buffer belongs to the caller once the stream is closed; the record has its own copy
        // by now.
        delete[] bytes;
        KXImage back;
        IO_header *r = KXS_fakeopen(record.data(), uint32_t(record.size()));
        ASSERT_EQ(back.load(r, "2.7"), IO_NORMAL);
        KXS_close(r);
        EXPECT_EQ(back.getrect().width, image->getrect().width);
        EXPECT_EQ(back.getstoredheight(), image->getrect().height);
        EXPECT_EQ(back.getcmasks(), image->getcmasks());
        EXPECT_EQ(back.getxhot(), image->getxhot());
        // Must stop the test on a mismatch, because the loop below uses the plane count to index
        // both images.
        ASSERT_EQ(back.getnplanes(), image->getnplanes());
        for (uint16_t i = 0; i < back.getnplanes(); i++) {
            EXPECT_TRUE(samepixels(back.getplane(i), image->getplane(i))) << i;
            EXPECT_EQ(back.getplanecolor(i).red, image->getplanecolor(i).red);
        }
        EXPECT_TRUE(samepixels(back.getmask(), image->getmask()));
    }
}

// Each row is 32 pixels, so four bytes. In the first case 0xA3 repeats the following opcode three
// times for white rows, 0xA2 does the same twice for black, and the last 0x81 adds one white row:
// six in all. In 0x22 the high digit counts data bytes and the low digit the zeros before them,
// hence 0x0000ABCD.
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
        // Stored patterns live outside the stack record and last from one bitmap to the next.
        // Without the reset, the pattern byte of one case could show up in the rows of another,
        // and the order of the table would matter.
        KXHc_resetpatterns();
        stak.log.clear();
        KXBitmap *b = decode(c.data, 32, c.height);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(rows(b), c.rows) << c.what;
        // An empty log is part of each case: the data must fill its rows exactly, without running
        // over the end.
        EXPECT_EQ(stak.log, "") << c.what;
    }
}

// The first call is made only to store 0x3C for row 0; its raster does not matter here. The second
// bitmap then draws with that byte, and after the reset the same opcode gives 0xAA again, so an
// import has to reset the patterns to be free of earlier ones.
TEST_F(HcBitmapTest, PatternsCarryOverToTheNextBitmap)
{
    decode({0x83, 0x3C}, 32, 1);
    EXPECT_EQ(rows(decode({0x84}, 32, 1)), (std::vector<uint32_t>{0x3C3C3C3C}));
    KXHc_resetpatterns();
    EXPECT_EQ(rows(decode({0x84}, 32, 1)), (std::vector<uint32_t>{0xAAAAAAAA}));
}

// Damaged data still yields a raster holding what was decoded so far. The offset in the message is
// counted past the byte that was read and lines count from 0. In the first case the unknown 0x87
// is the second byte, so the offset is 2, and the black row after it is no longer drawn.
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
    // Image columns start on a multiple of 32. Unrounded, the 40 would put the image eight pixels
    // too far to the right and leave columns 32 to 39 without black.
    put16(bmap, 42, 40); // rounded down to 32
    put16(bmap, 44, 3);
    put16(bmap, 46, 64);
    Bytes maskdata = {0xA2, 0x82};
    Bytes imagedata = {0x82, 0x81};
    // The length of the mask data tells where the image data begins, as the two are stored one
    // after the other.
    put32(bmap, 56, uint32_t(maskdata.size()));
    bmap.insert(bmap.end(), maskdata.begin(), maskdata.end());
    bmap.insert(bmap.end(), imagedata.begin(), imagedata.end());
    KXHcbmap parsed;
    ASSERT_TRUE(parsed.parse(stak, KXHcbytes(bmap.data(), bmap.size())));
    // Parsing a block raises the highest id seen in the file, above which new ids are given out.
    EXPECT_EQ(stak.maxid, 77u);
    parsed.setvisible(false);
    KXImage *image = parsed.build();
    ASSERT_NE(image, nullptr);
    // The picture takes the union of both rectangles: rows 0 to 2 of the mask and 1 to 3 of the
    // image make a height of 3, and the width runs from 0 to 64.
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
            // Row 1 is the first row of the image, black from column 32 on. Under the mask, the
            // pixels that are not black are white; row 2 is white in the image and outside the
            // mask, so it is transparent.
            bool isblack = y == 1 && x >= 32;
            bool opaque = y < 2 || isblack;
            EXPECT_EQ(pixel(black, x, y), isblack) << x << "," << y;
            EXPECT_EQ(pixel(mask, x, y), opaque) << x << "," << y;
            EXPECT_EQ(pixel(white, x, y), opaque && !isblack) << x << "," << y;
        }
    // build hands the image over to the caller, who has to delete it.
    delete image;
}

// The rasters a stack's bitmaps make are paid from a budget that grows with the file's size, so
// that a small file cannot claim huge bitmaps: past it a bitmap is refused, not allocated.
TEST_F(HcBitmapTest, BitmapsBeyondTheRasterBudgetAreRefused)
{
    // An image 0,0 to 4096,4096 with no data: its raster and spare rows take about 2 MB.
    Bytes bmap = block("BMAP", 78, 64);
    // Only the bottom and right edges are set; the other edges and the whole mask rectangle stay
    // zero, so a single raster is asked for.
    put16(bmap, 44, 4096);
    put16(bmap, 46, 4096);
    stak.rasterbudget = 3u << 20;
    KXHcbmap first;
    EXPECT_TRUE(first.parse(stak, KXHcbytes(bmap.data(), bmap.size())));
    // 4096 by 4096 pixels are exactly 2 MB, which would leave exactly 1 MB of the 3. Being below
    // that shows that the spare rows are charged as well. What is left is too little for a second
    // bitmap of the same size.
    EXPECT_LT(stak.rasterbudget, size_t(1) << 20);
    KXHcbmap second;
    EXPECT_FALSE(second.parse(stak, KXHcbytes(bmap.data(), bmap.size())));
}

// A cursor is 32 bytes of image, 32 bytes of mask and two words for the hot spot, vertical first.
// Pixel 0 is set in both image and mask and becomes black; pixel 1 is set in the mask alone and
// becomes white.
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

// ---- conversion ----

// The hilite a button shows on a card: its record for the card, else its shared record.
bool hilite(KXButton *b, uint32_t cardid)
{
    // Record 0 is the shared one. It is asked for only when the card has no record of its own, and
    // a button with neither counts as not hilited.
    KXCdata *d = b->finddata(cardid);
    if (d == nullptr)
        d = b->finddata(0);
    return d != nullptr && d->getset();
}

// A field's text on a card: its paragraphs joined by line feeds; empty without a record.
std::string fieldtext(KXField *f, uint32_t cardid)
{
    // Unlike hilite there is no fallback to the shared record here: a caller that wants the shared
    // text passes 0 as the card.
    KXCdata *d = f->finddata(cardid);
    if (d == nullptr)
        return "";
    std::string out;
    KXParagraph *ring = d->getparagraphs();
    for (KXParagraph *p : KXRing(ring)) {
        // The line feed goes before each paragraph but the first, so an empty last paragraph shows
        // as a line feed at the end of the text.
        if (p != ring)
            out += '\n';
        out.append(p->gettext(), p->gettextsize());
    }
    return out;
}

int countdata(KXCdata *ring)
{
    int n = 0;
    for (KXCdata *d : KXRing(ring)) {
        (void)d;
        n++;
    }
    return n;
}

// A part without sharing keeps one record per card, and a card that has no text gets no record at
// all. A shared part keeps its value in record 0, which is why hilite finds button 4 set on both
// cards.
TEST_F(HcImportTest, TextsAndHilitesGoToTheirCardsAndBackgrounds)
{
    ASSERT_EQ(import(fixture("TestContents.stack")), IO_NORMAL);
    EXPECT_EQ(cardids(), (std::vector<uint32_t>{2996, 3778}));

    KXField *bgfield1 = bgpart<KXField>(2605, 1, CT_FIELD);
    ASSERT_NE(bgfield1, nullptr);
    EXPECT_EQ(fieldtext(bgfield1, 2996), "card content in bg field");
    EXPECT_EQ(bgfield1->finddata(3778), nullptr);
    EXPECT_FALSE(bgfield1->getflag(0x100000)); // sharedText

    KXField *bgfield2 = bgpart<KXField>(2605, 2, CT_FIELD);
    ASSERT_NE(bgfield2, nullptr);
    EXPECT_TRUE(bgfield2->getflag(0x100000));
    EXPECT_EQ(fieldtext(bgfield2, 0), "shared content");
    // A single record means that the shared field did not pick up card records besides the shared
    // one.
    EXPECT_EQ(countdata(bgfield2->getcarddata()), 1);

    KXButton *bgbutton3 = bgpart<KXButton>(2605, 3, CT_BUTTON);
    ASSERT_NE(bgbutton3, nullptr);
    EXPECT_STREQ(bgbutton3->getname(), "New Button");
    EXPECT_FALSE(bgbutton3->getflag(0x10000)); // sharedHilite
    EXPECT_TRUE(hilite(bgbutton3, 2996));
    EXPECT_FALSE(hilite(bgbutton3, 3778));

    KXButton *bgbutton4 = bgpart<KXButton>(2605, 4, CT_BUTTON);
    ASSERT_NE(bgbutton4, nullptr);
    EXPECT_TRUE(bgbutton4->getflag(0x10000));
    EXPECT_TRUE(hilite(bgbutton4, 2996));
    EXPECT_TRUE(hilite(bgbutton4, 3778));

    KXField *cardfield = cdpart<KXField>(2996, 1, CT_FIELD);
    ASSERT_NE(cardfield, nullptr);
    EXPECT_EQ(fieldtext(cardfield, 2996), "card content");
    KXButton *cardbutton = cdpart<KXButton>(2996, 2, CT_BUTTON);
    ASSERT_NE(cardbutton, nullptr);
    EXPECT_TRUE(cardbutton->getflag(0x10000));
    EXPECT_TRUE(hilite(cardbutton, 2996));
    // Card controls belong to the stack; the card refers to its background first.
    EXPECT_EQ(cardfield->getparent(), stack);
    EXPECT_EQ(card(2996)->getobjptrs()->getref(), background(2605));
    EXPECT_EQ(card(3778)->getobjptrs()->getref(), background(2605));
    // New ids lie above every id of the file, in the order the parts are built.
    EXPECT_GT(cardfield->getid(), 3778u);
    // Consecutive ids show that the field and the button of the card are built one directly after
    // the other; a change in the build order shows up here and in the stack id below.
    EXPECT_EQ(cardbutton->getid(), cardfield->getid() + 1);
    EXPECT_EQ(stack->getid(), bgbutton4->getid());
}

TEST_F(HcImportTest, ButtonProperties)
{
    ASSERT_EQ(import(fixture("TestButtonProperties.stack")), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack dir/Test.stack...");
    // Uses EXPECT_NE because an ASSERT macro returns without a value and cannot stand in a lambda
    // that returns one.
    auto button = [&](uint32_t bkgd, uint16_t id) {
        KXButton *b = bgpart<KXButton>(bkgd, id, CT_BUTTON);
        EXPECT_NE(b, nullptr) << bkgd << " " << id;
        return b;
    };
    // These bits belong to buttons. Fields use some of the same values for other flags, so the
    // constants are kept local to each test.
    const uint32_t AUTO = 0x8000, SHARED = 0x10000, SHOWICON = 0x20000, SHOWNAME = 0x40000;
    EXPECT_EQ(button(2670, 1)->getrect().x, 41);
    EXPECT_EQ(button(2670, 1)->getrect().width, 95);
    EXPECT_TRUE(button(2670, 2)->getflag(F_DISABLED));
    EXPECT_FALSE(button(2670, 3)->getflag(F_DISABLED));
    EXPECT_FALSE(button(2670, 3)->getflag(F_VISIBLE));
    EXPECT_TRUE(button(2670, 4)->getflag(F_VISIBLE));
    EXPECT_EQ(button(2670, 5)->family, 6);
    EXPECT_TRUE(button(2670, 5)->getflag(AUTO));
    EXPECT_FALSE(button(2670, 6)->getflag(SHARED));
    EXPECT_TRUE(button(2670, 7)->getflag(SHARED));
    EXPECT_TRUE(button(2670, 7)->getflag(AUTO));
    EXPECT_FALSE(button(2670, 8)->getflag(AUTO));
    EXPECT_TRUE(hilite(button(2670, 8), 2883));
    EXPECT_FALSE(hilite(button(2670, 9), 2883));
    EXPECT_FALSE(button(2670, 9)->getflag(SHOWNAME));
    EXPECT_TRUE(button(2670, 10)->getflag(SHOWNAME));
    EXPECT_TRUE(button(2670, 10)->getflag(SHOWICON));
    // Icon 30504 is neither in the file nor a standard one.
    EXPECT_EQ(button(2670, 10)->geticonid(BI_ICON), 330u);
    EXPECT_STREQ(button(2670, 11)->getname(), "some button name");
    EXPECT_STREQ(button(2670, 12)->getscript(), "-- some button script\n");
    EXPECT_EQ(button(2670, 13)->label, "some button content");
    EXPECT_TRUE(button(2670, 13)->getflag(0x200000));

    // The lowest three bits of a button's flags hold its style as a number, so they are masked and
    // compared as a whole.
    EXPECT_EQ(button(3770, 2)->getflags() & 7, 5u);
    EXPECT_EQ(button(3770, 2)->menumode, 9);
    EXPECT_EQ(button(3770, 2)->menuhistory, 4);
    EXPECT_EQ(button(3770, 3)->labelwidth, 23);
    // The text of a part that no longer exists is dropped.
    EXPECT_EQ(bgpart<KXButton>(3770, 1, CT_BUTTON), nullptr);
    EXPECT_EQ(bgpart<KXField>(3770, 1, CT_FIELD), nullptr);

    // Several buttons share one style number and differ only in their flags: parts 1 to 4 are all
    // style 7, and opaque, border and shadow are added one by one. Parts 7 and 8 differ in the
    // default flag alone.
    struct Style {
        uint16_t id;
        uint32_t style;
        bool opaque, border, shadow, isdefault;
    } styles[] = {
        {1, 7, false, false, false, false}, {2, 7, true, false, false, false},
        {3, 7, true, true, false, false},   {4, 7, true, true, true, false},
        {5, 3, false, false, false, false}, {6, 4, false, false, false, false},
        {7, 0, true, true, false, false},   {8, 0, true, true, false, true},
        {9, 6, false, false, false, false}, {10, 5, true, true, false, false},
        {12, 1, true, true, false, false},
    };
    for (const Style &s : styles) {
        KXButton *b = button(4294, s.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getflags() & 7, s.style) << s.id;
        EXPECT_EQ(b->getflag(F_OPAQUE), s.opaque) << s.id;
        EXPECT_EQ(b->getflag(F_SHOW_BORDER), s.border) << s.id;
        EXPECT_EQ(b->getflag(F_SHADOW), s.shadow) << s.id;
        EXPECT_EQ(b->getflag(0x80000), s.isdefault) << s.id;
    }

    auto font = [&](KXButton *b, std::string &name, uint16_t &size, uint16_t &style) {
        const char *fname = nullptr;
        EXPECT_TRUE(b->getflag(F_FONT));
        // The button holds just an index; the name, size and style belong to the stack's font
        // cache. The flag is checked first, since without it the button would have no font of its
        // own.
        stack->lookupfontcache(b->getfontindex(), fname, size, style);
        name = fname != nullptr ? fname : "";
    };
    std::string name;
    uint16_t size, style;
    // Charcoal 12 plain unless said: a font of the font table, so the button has its own font.
    font(button(2670, 1), name, size, style);
    EXPECT_EQ(name, "Charcoal");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, 85);
    font(button(5133, 1), name, size, style);
    EXPECT_EQ(style, 87 + 0x1000); // bold, underline
    font(button(5133, 3), name, size, style);
    EXPECT_EQ(name, "Geneva");
    font(button(5133, 4), name, size, style);
    EXPECT_EQ(size, 17);
    EXPECT_EQ(button(5133, 6)->getflags() & F_ALIGNMENT, 0u);
    EXPECT_EQ(button(5133, 7)->getflags() & F_ALIGNMENT, 0x200u);
    EXPECT_EQ(button(5133, 8)->getflags() & F_ALIGNMENT, 0x400u);
}

TEST_F(HcImportTest, FieldProperties)
{
    ASSERT_EQ(import(fixture("TestFieldProperties.stack")), IO_NORMAL);
    auto field = [&](uint32_t bkgd, uint16_t id) {
        KXField *f = bgpart<KXField>(bkgd, id, CT_FIELD);
        EXPECT_NE(f, nullptr) << bkgd << " " << id;
        return f;
    };
    // Values overlap with the button flags: 0x8000 is don't search here and auto hilite on a
    // button, and 0x10000 is don't wrap here and shared hilite there.
    const uint32_t AUTOTAB = 0x4000, DONTSEARCH = 0x8000, DONTWRAP = 0x10000, FIXED = 0x20000, LOCK = 0x40000,
                   LINES = 0x80000, SHARED = 0x100000, LIST = 0x200000, VSCROLL = 0x800000, MULTI = 0x1000000;
    EXPECT_TRUE(field(2627, 6)->getflag(LOCK));
    EXPECT_FALSE(field(2627, 7)->getflag(LOCK));
    EXPECT_TRUE(field(2627, 7)->getflag(AUTOTAB));
    EXPECT_FALSE(field(2627, 8)->getflag(AUTOTAB));
    EXPECT_TRUE(field(2627, 9)->getflag(SHARED));
    EXPECT_TRUE(field(2627, 9)->getflag(LOCK));
    EXPECT_FALSE(field(2627, 9)->getflag(FIXED));
    EXPECT_FALSE(field(2627, 10)->getflag(SHARED));
    EXPECT_TRUE(field(2627, 10)->getflag(DONTSEARCH));
    EXPECT_FALSE(field(2627, 11)->getflag(DONTSEARCH));
    EXPECT_TRUE(field(2627, 11)->getflag(DONTWRAP));
    EXPECT_FALSE(field(2627, 12)->getflag(DONTWRAP));
    EXPECT_FALSE(field(2627, 12)->getflag(F_VISIBLE));
    EXPECT_TRUE(field(2627, 13)->getflag(F_VISIBLE));
    // The field's rectangle reaches beyond its text by the focus border.
    KXRectangle r = field(2627, 13)->getrect();
    EXPECT_EQ(r.x, 271 - 2);
    EXPECT_EQ(r.y, 210 - 2);
    EXPECT_EQ(r.x + r.width, 446 + 2);
    EXPECT_EQ(r.y + r.height, 238 + 2);
    EXPECT_TRUE(field(2627, 14)->getflag(MULTI));
    EXPECT_TRUE(field(2627, 14)->getflag(LIST));
    // Fixed line height is off for every field but field 8, which keeps a new field's setting.
    KXField fresh;
    // The setting of a new field comes from the template field when one exists, otherwise from a
    // newly made field. Reading it here keeps the check right whichever default applies.
    bool templatefixed = (KXtemplatefield != nullptr ? KXtemplatefield.get() : &fresh)->getflag(FIXED);
    for (uint16_t id = 5; id <= 14; id++)
        EXPECT_EQ(field(2627, id)->getflag(FIXED), id == 8 ? templatefixed : false) << id;

    EXPECT_EQ(field(3816, 1)->getleftmargin(), 14);
    EXPECT_EQ(field(3816, 1)->getbottommargin(), 14);
    EXPECT_EQ(field(3816, 2)->getleftmargin(), 8);
    EXPECT_TRUE(field(3816, 2)->getflag(LINES));
    EXPECT_FALSE(field(3816, 2)->getflag(LIST));
    EXPECT_FALSE(field(3816, 3)->getflag(LINES));
    EXPECT_TRUE(field(3816, 3)->getflag(LIST));
    EXPECT_TRUE(field(3816, 4)->getflag(SHARED));
    // The line feed after the 9 stands for an empty last paragraph.
    EXPECT_EQ(fieldtext(field(3816, 4), 0), "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    EXPECT_STREQ(field(3816, 6)->getname(), "some field name");
    EXPECT_STREQ(field(3816, 7)->getscript(), "-- some field script\n");

    auto font = [&](KXField *f, std::string &name, uint16_t &size, uint16_t &style) {
        const char *fname = nullptr;
        EXPECT_TRUE(f->getflag(F_FONT));
        stack->lookupfontcache(f->getfontindex(), fname, size, style);
        name = fname != nullptr ? fname : "";
    };
    std::string name;
    uint16_t size, style;
    font(field(4378, 1), name, size, style);
    EXPECT_EQ(style, 85 + 0x100 + 0x4000); // italic, link
    // Outline text shows white.
    uint16_t index;
    // The index is only valid when the colour was found, so the test has to stop here if it was
    // not.
    ASSERT_TRUE(field(4378, 1)->getcindex(DI_FORE, index));
    EXPECT_EQ(field(4378, 1)->getcolors()[index].red, 65535);
    EXPECT_EQ(field(4378, 1)->getcolors()[index].blue, 65535);
    font(field(4378, 2), name, size, style);
    EXPECT_EQ(name, "Palatino");
    font(field(4378, 3), name, size, style);
    EXPECT_EQ(size, 17);
    EXPECT_EQ(field(4378, 5)->getflags() & F_ALIGNMENT, 0x200u);
    EXPECT_EQ(field(4378, 6)->getflags() & F_ALIGNMENT, 0x400u);

    struct Style {
        uint16_t id;
        bool opaque, border, shadow, scroll;
    } styles[] = {{1, false, false, false, false},
                  {2, true, false, false, false},
                  {3, true, true, false, false},
                  {4, true, true, true, false},
                  {5, true, true, false, true}};
    for (const Style &s : styles) {
        KXField *f = field(5056, s.id);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getflag(F_OPAQUE), s.opaque) << s.id;
        EXPECT_EQ(f->getflag(F_SHOW_BORDER), s.border) << s.id;
        EXPECT_EQ(f->getflag(F_SHADOW), s.shadow) << s.id;
        EXPECT_EQ(f->getflag(VSCROLL), s.scroll) << s.id;
        // A scrolling field has the scrollbar it draws, not only its flag.
        EXPECT_EQ(f->getvscrollbar() != nullptr, s.scroll) << s.id;
        if (s.scroll) {
            EXPECT_FALSE(f->getflag(LINES));
        }
    }
}

// The second import replaces the stack, so each group of checks looks its objects up again by id
// instead of keeping pointers across the two.
TEST_F(HcImportTest, CardAndBackgroundFlags)
{
    ASSERT_EQ(import(fixture("TestCardProperties.stack")), IO_NORMAL);
    EXPECT_TRUE(card(2876)->getflag(F_CARD_CANT_DELETE));
    EXPECT_FALSE(card(3590)->getflag(F_CARD_CANT_DELETE));
    EXPECT_TRUE(card(4042)->getflag(F_DONT_SEARCH));
    EXPECT_STREQ(card(4151)->getname(), "some card name");
    EXPECT_STREQ(card(4410)->getscript(), "-- card script\n");

    ASSERT_EQ(import(fixture("TestBackgroundProperties.stack")), IO_NORMAL);
    EXPECT_TRUE(background(2563)->getflag(F_GROUP_CANT_DELETE));
    EXPECT_FALSE(background(3768)->getflag(F_GROUP_CANT_DELETE));
    EXPECT_TRUE(background(4130)->getflag(F_GROUP_DONT_SEARCH));
    EXPECT_STREQ(background(4698)->getname(), "some background name");
    EXPECT_STREQ(background(5335)->getscript(), "-- background script\n");
    EXPECT_TRUE(background(5335)->isbackground());
    EXPECT_EQ(background(5335)->getrect().width, 512);
}

TEST_F(HcImportTest, ScriptsAndTextsAreConverted)
{
    EXPECT_EQ(convert_string("a\rb\r"), "a\nb\n");
    // In scripts four characters are rewritten: the signs for not equal, at most and at least
    // become two-character operators, and the continuation sign becomes a backslash before the
    // line end.
    EXPECT_EQ(convert_script("if a \xAD b and c \xB2 d or e \xB3 f \xC2\rthen"),
              "if a <> b and c <= d or e >= f \\\nthen");
    // 0xFFFF stands for a style that was not set and gives the plain value 85, the same as 0,
    // although it has the bits of bold, italic and underline. It must be tested before the single
    // bits: 0x0700 adds 2, 0x100 and 0x1000 to 85.
    EXPECT_EQ(convert_style(0xFFFF), 85);
    EXPECT_EQ(convert_style(0x0000), 85);
    EXPECT_EQ(convert_style(0x0100), 87);
    EXPECT_EQ(convert_style(0x0700), 87 + 0x100 + 0x1000);
    EXPECT_EQ(convert_style(0x8800), 85 + 0x4000);

    // Texts of a level 1 stack end with a zero byte; styled level 2 texts keep their words.
    Part f;
    f.type = 2;
    f.id = 3;
    Layer bg;
    bg.id = 10;
    bg.parts = {part(f)};
    // A level 1 entry has only the part id in front of its text, no length word, so the zero byte
    // is what ends the text.
    Bytes text1 = {0, 3};
    text1.insert(text1.end(), {'o', 'n', 'e', '\r', 't', 'w', 'o', 0});
    bg.contents = {text1};
    Layer cd;
    cd.id = 11;
    cd.bkgd = 10;
    Bytes one = join({stak(1, 0, 0, 10), list(1, {{60, 1}}, 8), page(60, {{11, false}}, 8),
                      layer(bg, false, 1), layer(cd, true, 1), tail()});
    ASSERT_EQ(import(one), IO_NORMAL);
    EXPECT_EQ(fieldtext(bgpart<KXField>(10, 3, CT_FIELD), 0), "one\ntwo");

    // A styled entry: a style block of 6 bytes (one run), then the text.
    Bytes styled = {0, 3, 0, 11, 0x80, 6, 0, 0, 0, 7};
    styled.insert(styled.end(), {'s', 't', 'y', 'l', 'e', 0});
    bg.contents = {styled};
    Bytes two = join({stak(2, 0, 0, 10), list(2, {{60, 1}}, 8), page(60, {{11, false}}, 8), layer(bg, false),
                      layer(cd, true), tail()});
    ASSERT_EQ(import(two), IO_NORMAL);
    EXPECT_EQ(fieldtext(bgpart<KXField>(10, 3, CT_FIELD), 0), "style");
    KXHctext parsed;
    KXHcstak s;
    ASSERT_TRUE(parsed.parse(s, KXHcbytes(styled.data(), styled.size()), 2));
    // The one run is kept as position 0 and style 7, and the text length of 5 closes the list, so
    // the end of the last run can be read like that of the others.
    EXPECT_EQ(parsed.runs, (std::vector<uint16_t>{0, 7, 5}));
}

// A part of an unknown type is left out with a message, and the button stored behind it in the
// same background is still built. Its size word is what lets the reader step over it.
TEST_F(HcImportTest, UnknownPartTypesAreLogged)
{
    Part odd;
    odd.type = 3;
    Part button;
    button.id = 2;
    button.name = "kept";
    Layer bg;
    bg.id = 10;
    bg.parts = {part(odd), part(button)};
    Layer cd;
    cd.id = 11;
    cd.bkgd = 10;
    cd.parts = {part(odd)};
    Bytes bytes = join({stak(2, 0, 0, 10), list(2, {{60, 1}}, 8), page(60, {{11, false}}, 8),
                        layer(bg, false), layer(cd, true), tail()});
    ASSERT_EQ(import(bytes, "Odd"), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack Odd...\nError: bad object type 3\nError: Unknown object type 3");
    ASSERT_NE(bgpart<KXButton>(10, 2, CT_BUTTON), nullptr);
    EXPECT_STREQ(bgpart<KXButton>(10, 2, CT_BUTTON)->getname(), "kept");

    // A part that claims more bytes than its block holds fails the import.
    Bytes bad = part(button);
    put16(bad, 0, 400);
    bg.parts = {bad};
    EXPECT_EQ(import(join({stak(2, 0, 0, 10), layer(bg, false), tail()})), IO_ERROR);
    EXPECT_EQ(stack, nullptr);
}

// Makes a sound resource of format 1 or 2. The formats differ in where the sound header starts, at
// 20 or 14, and the word just before the header holds that offset. Relative to the header, the
// sample count is at 4, the rate at 8, the encoding at 20, the base note at 21 and the samples
// from 22 on.
Bytes sound(uint16_t format, uint8_t encoding, int8_t basenote, uint16_t rate, const Bytes &samples)
{
    Bytes b(64, 0);
    size_t header;
    if (format == 1) {
        put16(b, 0, 1);
        header = 20;
        put16(b, 18, 20);
    } else {
        put16(b, 0, 2);
        header = 14;
        put16(b, 12, 14);
    }
    put32(b, header + 4, uint32_t(samples.size()));
    put16(b, header + 8, rate);
    b[header + 20] = encoding;
    b[header + 21] = uint8_t(basenote);
    // The buffer started with 64 bytes to give the words above room; it is cut back so that the
    // samples follow the header directly.
    b.resize(header + 22);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// Samples are stored unsigned around 128 and become signed: 128, 255, 0 turn into 0, 0x7F, 0x80.
// The expected strings are given a length because the first of them begins with a zero byte.
TEST_F(HcImportTest, SoundsBecomeAudioClips)
{
    Bytes rsrc = resourcefork({{"snd ", 5000, "boing", sound(1, 0, 72, 22254, {128, 255, 0})},
                               {"snd ", 5001, "plain", sound(2, 0, 60, 11025, {1, 2})},
                               {"snd ", 5002, "packed", sound(1, 3, 60, 11025, {1, 2})}});
    ASSERT_EQ(import(macbinary("S", simplestack({{5, false}}), rsrc), "S.bin"), IO_NORMAL);
    EXPECT_EQ(log(), "Loading stack S.bin...");
    KXAudioClip *boing = static_cast<KXAudioClip *>(stack->getAVname(CT_AUDIO_CLIP, KXString("boing")));
    ASSERT_NE(boing, nullptr);
    // An octave above middle C plays at half the stored rate.
    EXPECT_EQ(boing->samplerate, 11127);
    EXPECT_EQ(boing->getdatasize(), 3u);
    EXPECT_EQ(boing->data, std::string("\x00\x7F\x80", 3));
    EXPECT_GT(boing->getid(), 5002u);
    KXAudioClip *plain = static_cast<KXAudioClip *>(stack->getAVname(CT_AUDIO_CLIP, KXString("plain")));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->samplerate, 11025);
    EXPECT_EQ(plain->data, std::string("\x81\x82", 2));
    // A compressed sound is dropped without a word.
    EXPECT_EQ(stack->getAVname(CT_AUDIO_CLIP, KXString("packed")), nullptr);
}

// An icon in the file's own fork wins and keeps its id. Of the others, 1002 has a standard
// counterpart, 379, while 24694 and 12345 both end at 330. Icon 0 means no icon, and then the flag
// to show one stays off too.
TEST_F(HcImportTest, ButtonIconsMapToImportedOrStandardIcons)
{
    Part withicon;
    withicon.id = 1;
    withicon.style = 3;
    Layer bg;
    bg.id = 10;
    for (int16_t icon : {200, 1002, 24694, 12345, 0}) {
        withicon.icon = icon;
        bg.parts.push_back(part(withicon));
        // Raised after the part's bytes were made, so the five parts get the ids 1 to 5 in the
        // order of the icon numbers, which is how the wanted values are indexed below.
        withicon.id++;
    }
    Layer cd;
    cd.id = 11;
    cd.bkgd = 10;
    Bytes data = join({stak(2, 0, 0, 10), list(2, {{60, 1}}, 8), page(60, {{11, false}}, 8), layer(bg, false),
                       layer(cd, true), tail()});
    Bytes rsrc = resourcefork({{"ICON", 200, "mine", Bytes(128, 0)}});
    ASSERT_EQ(import(macbinary("S", data, rsrc), "S.bin"), IO_NORMAL);
    uint32_t want[] = {200, 379, 330, 330, 0};
    for (uint16_t id = 1; id <= 5; id++) {
        KXButton *b = bgpart<KXButton>(10, id, CT_BUTTON);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geticonid(BI_ICON), want[id - 1]) << id;
        EXPECT_EQ(b->getflag(0x20000), want[id - 1] != 0) << id;
    }
}

TEST_F(HcImportTest, ConvertedScriptsCompile)
{
    Layer bg;
    bg.id = 10;
    Layer cd;
    cd.id = 11;
    cd.bkgd = 10;
    // Holds two of the rewritten comparison signs and a continued line, none of which the engine's
    // parser would know in their original form. Finding the handler afterwards shows that the
    // whole script was taken in, up to its end line.
    cd.script = "on test\r  if 1 \xAD 2 and 1 \xB2 2 then \xC2\r  put 1 into x\rend test";
    Bytes data = join({stak(2, 0, 0, 10), list(2, {{60, 1}}, 8), page(60, {{11, false}}, 8), layer(bg, false),
                       layer(cd, true), tail()});
    ASSERT_EQ(import(data), IO_NORMAL);
    EXPECT_TRUE(card(11)->parsescript(false, true));
    EXPECT_TRUE(card(11)->hashandler(HT_MESSAGE, "test"));
}

} // namespace
