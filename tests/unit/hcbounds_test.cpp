// Memory on damaged input stays in proportion to it: resource maps whose entries share one name
// and one resource, BinHex texts whose runs and header claim more than the text can give, and
// font tables that would outgrow their 16-bit indexes.
#include "globalsettings.h"
#include "hcimport.h"
#include "hcparts.h"
#include "resources.h"
#include "stack.h"

#include "support/hcimportfixture.h"
#include "support/hcstacks.h"
#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace hctest;

// The largest single allocation since the last reset: this binary's operator new counts it.
static size_t largest = 0;

void *operator new(size_t size)
{
    if (size > largest)
        largest = size;
    if (void *p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The forms that must not throw allocate the same way, so that every block this binary's
// operator delete frees came from malloc (a sanitizer build checks that they match).
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    if (size > largest)
        largest = size;
    return std::malloc(size != 0 ? size : 1);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    if (size > largest)
        largest = size;
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}

namespace
{

// What a read map holds: its resources, their names and their data.
size_t built(const KXResourceMap &map)
{
    size_t total = map.resources.capacity() * sizeof(KXResource);
    for (const KXResource &r : map.resources)
        total += r.name.size() + r.data.size();
    return total;
}

// A fork whose data area is `resources` empty resources' length words, whose map has `types`
// types all pointing at one reference list of `resources` entries, every entry naming the one
// name of `namelength` bytes and, when shared, the first length word.
std::string sharingfork(uint32_t types, uint32_t resources, uint8_t namelength, bool shared)
{
    std::string data(size_t(resources) * 4, '\0');
    Bytes map(28);
    auto add16 = [&](uint32_t v) {
        map.push_back(uint8_t(v >> 8));
        map.push_back(uint8_t(v));
    };
    size_t typelist = map.size();
    add16(types - 1);
    for (uint32_t t = 0; t < types; t++) {
        map.push_back('D');
        map.push_back('A');
        map.push_back('T');
        map.push_back(uint8_t('A' + t % 26));
        add16(resources - 1);
        add16(uint32_t(2 + types * 8));
    }
    for (uint32_t r = 0; r < resources; r++) {
        add16(128 + r);
        add16(0);
        map.push_back(0);
        uint32_t at = shared ? 0 : r * 4;
        map.push_back(uint8_t(at >> 16));
        map.push_back(uint8_t(at >> 8));
        map.push_back(uint8_t(at));
        map.insert(map.end(), 4, 0);
    }
    size_t namelist = map.size();
    map.push_back(namelength);
    map.insert(map.end(), namelength, 'n');
    put16(map, 24, uint16_t(typelist));
    put16(map, 26, uint16_t(namelist));

    Bytes fork(16);
    put32(fork, 0, 16);
    put32(fork, 4, uint32_t(16 + data.size()));
    put32(fork, 8, uint32_t(data.size()));
    put32(fork, 12, uint32_t(map.size()));
    fork.insert(fork.end(), data.begin(), data.end());
    fork.insert(fork.end(), map.begin(), map.end());
    return std::string(fork.begin(), fork.end());
}

TEST(HcBounds, ResourceMapsSharingNamesAndEntriesStayInProportion)
{
    struct Case {
        uint32_t types, resources;
        uint8_t namelength;
        bool shared;
    } cases[] = {
        {1, 4000, 255, true},  // one list, one long name and one empty resource shared by all
        {1, 4000, 255, false}, // each its own empty resource, still one long name
        {64, 1000, 20, false}, // many types over one reference list
        {1, 4000, 10, true},   // a short shared name
    };
    for (const Case &c : cases) {
        std::string fork = sharingfork(c.types, c.resources, c.namelength, c.shared);
        KXResourceMap map;
        map.read(fork.data(), fork.size());
        EXPECT_LE(built(map), 8 * fork.size())
            << c.types << " types, " << c.resources << " resources, name " << int(c.namelength);
    }
}

TEST(HcBounds, GoodMapsSharingANameStillRead)
{
    // Two resources naming one name-list entry, each with its own data: a map that stays read.
    std::string fork = sharingfork(1, 2, 5, false);
    KXResourceMap map;
    ASSERT_TRUE(map.read(fork.data(), fork.size()));
    ASSERT_EQ(map.resources.size(), 2u);
    EXPECT_EQ(map.resources[0].name, "nnnnn");
    EXPECT_EQ(map.resources[1].name, "nnnnn");
    EXPECT_EQ(map.resources[1].id, 129);

    // And the resource forks the writer lays out read back whole.
    KXResourceMap many;
    for (int i = 0; i < 300; i++) {
        KXResource r;
        r.type = KXS_restype(i % 2 ? "ICON" : "snd ");
        r.id = int16_t(i);
        r.name = std::string(size_t(i % 200), 'a');
        r.data = std::string(size_t(i % 7), 'd');
        many.add(r);
    }
    std::string laid;
    ASSERT_TRUE(many.write(laid));
    KXResourceMap back;
    ASSERT_TRUE(back.read(laid.data(), laid.size()));
    ASSERT_EQ(back.resources.size(), many.resources.size());
    for (size_t i = 0; i < many.resources.size(); i++) {
        EXPECT_EQ(back.resources[i].name, many.resources[i].name);
        EXPECT_EQ(back.resources[i].data, many.resources[i].data);
    }
}

class HcBoundsImport : public hctest::ImportTest
{
};

TEST_F(HcBoundsImport, UnconvertedResourcesLogInProportionToTheFile)
{
    std::string fork = sharingfork(1, 4000, 255, true);
    Bytes file = macbinary("S", simplestack({{5, false}}), Bytes(fork.begin(), fork.end()));
    char *name = new char[8];
    strcpy(name, "S.bin");
    ASSERT_EQ(hc_importbytes(name, nullptr, file.data(), file.size(), stack), IO_NORMAL);
    size_t logged = KXhcstat != nullptr ? strlen(KXhcstat) : 0;
    EXPECT_LE(logged, 8 * file.size());
}

// A BinHex text of already run-length coded bytes.
std::string binhextext(const Bytes &packed)
{
    static const char alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    std::string out = "(This file must be converted with BinHex 4.0)\r:";
    uint32_t bits = 0;
    int nbits = 0;
    for (uint8_t byte : packed) {
        bits = bits << 8 | byte;
        nbits += 8;
        while (nbits >= 6) {
            nbits -= 6;
            out += alphabet[(bits >> nbits) & 63];
        }
        bits &= (1u << nbits) - 1;
    }
    if (nbits > 0)
        out += alphabet[(bits << (6 - nbits)) & 63];
    return out + ":";
}

TEST(HcBounds, BinHexDecodingStaysWithinWhatTheTextCanGive)
{
    // A header claiming a data fork of 2 GB, then runs: an encoder's runs (a byte, 0x90, 255)
    // and chained counts (0x90, 255 after a run), which no encoder writes.
    for (bool chained : {false, true}) {
        Bytes packed = {1, 'S',  0,    'S',  'T',  'A', 'K', 'W', 'I', 'L', 'D', 0,
                        0, 0x7F, 0xFF, 0xFF, 0xFF, 0,   0,   0,   0,   0,   0};
        for (int i = 0; i < 30000; i++) {
            if (!chained || i == 0)
                packed.push_back(0);
            packed.push_back(0x90);
            packed.push_back(0xFF);
        }
        std::string text = binhextext(packed);
        KXHcstak stak;
        largest = 0;
        EXPECT_EQ(stak.read(reinterpret_cast<const uint8_t *>(text.data()), text.size(), nullptr), IO_ERROR);
        EXPECT_LE(largest, 64 * text.size() + 65536) << (chained ? "chained" : "runs");
    }
}

TEST(HcBounds, RealBinHexRunsStillDecodeToTheirLengths)
{
    // A data fork of long runs, coded the way an encoder codes them, decodes whole.
    Bytes plain = simplestack({{5, false}});
    Bytes rsrc(200000, 0);
    std::string text = binhex("S", plain, rsrc);
    ASSERT_LT(text.size() * 40, rsrc.size());
    KXHcstak stak;
    largest = 0;
    ASSERT_EQ(stak.read(reinterpret_cast<const uint8_t *>(text.data()), text.size(), nullptr), IO_NORMAL);
    // The decoded text is the largest piece, and never much more than the header's lengths.
    EXPECT_LE(largest, plain.size() + rsrc.size() + 4096);
}

TEST(HcBounds, AFullFontTableAnswersTheDefaultFontInsteadOfWrapping)
{
    kxtest::openengine(false);
    {
        KXStack stack;
        const uint32_t full = 0xFFFF;
        for (uint32_t i = 0; i < full; i++)
            ASSERT_EQ(stack.loadfont(("f" + std::to_string(i)).c_str(), 12, 0), uint16_t(i));
        EXPECT_EQ(stack.getnfonts(), full);
        // Known fonts keep their indexes, by name, size and style.
        EXPECT_EQ(stack.loadfont("f0", 12, 0), 0);
        EXPECT_EQ(stack.loadfont("f65534", 12, 0), 65534);
        // A new font no longer fits: its index is past the table, the default font, not
        // another entry of the table.
        uint16_t index = stack.loadfont("f0", 13, 0);
        EXPECT_EQ(index, 0xFFFF);
        const char *name = nullptr;
        uint16_t size = 0, style = 0;
        stack.lookupfontcache(index, name, size, style);
        EXPECT_STREQ(name, "helvetica");
        EXPECT_EQ(size, 14);
        EXPECT_EQ(style, 85);
        EXPECT_EQ(stack.getnfonts(), full);

        // A copied stack finds the same entries.
        KXStack copy(stack);
        EXPECT_EQ(copy.loadfont("f1234", 12, 0), 1234);
    }
    kxtest::closeengine(false);
}

} // namespace
