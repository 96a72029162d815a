// Resource forks: the classic fork layout read and written byte for byte, hostile forks
// refused, and the services over side files and AppleDouble files.
#include "resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Builds the expected bytes of forks and AppleDouble files field by field. The b and text calls
// append to s and return the object, so a chain reads in the order of the layout. Callers also use
// s directly for padding and size checks.
struct Bytes {
    std::string s;
    Bytes &b8(unsigned v)
    {
        s += char(v);
        return *this;
    }
    // The high part goes first, so numbers come out big-endian, as a fork stores them. b8 keeps
    // only the low eight bits, so the shifted values need no mask: b16(273) appends 01 and then 11
    // in hex.
    Bytes &b16(unsigned v) { return b8(v >> 8).b8(v); }
    Bytes &b24(unsigned v) { return b8(v >> 16).b16(v); }
    Bytes &b32(uint32_t v) { return b16(v >> 16).b16(v); }
    Bytes &text(const std::string &t)
    {
        s += t;
        return *this;
    }
};

// A fork laid out by hand: TEXT 128 "Hello" (locked, changed) "abc", TEXT 129 without a name
// and empty, ICN# -5 "x" (purgeable) 01 02; reserved bytes that are not zero.
std::string handfork()
{
    Bytes f;
    // Data offset, map offset, data length and map length. They depend on what follows: 16 header
    // bytes and 240 reserved ones put the data at 256, 17 data bytes put the map at 273, and its
    // 90 bytes end the fork at 363. Changing a name or some data shifts these numbers and the
    // positions patched in RefusesForksThatPointOutsideThemselves.
    f.b32(256).b32(273).b32(17).b32(90);
    for (int i = 0; i < 240; i++)
        f.b8(i);
    // Data area: 7 + 4 + 6 bytes.
    f.b32(3).text("abc").b32(0).b32(2).b8(1).b8(2);
    // Map: header copy, next map, file reference, attributes, type list 28, name list 82.
    f.b32(256).b32(273).b32(17).b32(90).b32(0).b16(0).b16(0).b16(28).b16(82);
    // The type count is stored less one, so 1 means two types. List offsets count from the start
    // of the type list: 2 + 2 x 8 = 18 for TEXT, and 42 for ICN# after two references of 12 bytes.
    f.b16(1).text("TEXT").b16(1).b16(18).text("ICN#").b16(0).b16(42);
    // A reference holds the id, name offset, attributes, a three-byte data offset and four
    // reserved bytes. The data offset counts from the start of the data area and points at the
    // length word: 0, 7 and 11 here.
    f.b16(128).b16(0).b8(0x12).b24(0).b32(0);
    // A name offset of 0xFFFF means that there is no name.
    f.b16(129).b16(0xFFFF).b8(0).b24(7).b32(0);
    // 0xFFFB is -5 as a signed 16-bit id. Name offset 6 steps over the length byte and five
    // letters of "Hello".
    f.b16(0xFFFB).b16(6).b8(0x20).b24(11).b32(0);
    // The name list begins at 28 + 18 + 3 x 12 = 82 in the map, and its 8 bytes complete the 90.
    f.b8(5).text("Hello").b8(1).text("x");
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a string.
    EXPECT_EQ(f.s.size(), 363u);
    return f.s;
}

TEST(ResourceFork, ReadsAndWritesTheClassicLayoutByteForByte)
{
    std::string fork = handfork();
    KXResourceMap map;
    ASSERT_TRUE(map.read(fork.data(), fork.size()));
    ASSERT_EQ(map.resources.size(), 3u);
    const KXResource &a = map.resources[0];
    EXPECT_EQ(a.type, KXS_restype("TEXT"));
    EXPECT_EQ(a.id, 128);
    EXPECT_EQ(a.name, "Hello");
    EXPECT_EQ(a.attributes, 0x12);
    EXPECT_EQ(a.data, "abc");
    EXPECT_EQ(map.resources[1].id, 129);
    EXPECT_EQ(map.resources[1].name, "");
    EXPECT_EQ(map.resources[1].data, "");
    const KXResource &c = map.resources[2];
    EXPECT_EQ(c.type, KXS_restype("ICN#"));
    EXPECT_EQ(c.id, -5);
    EXPECT_EQ(c.name, "x");
    EXPECT_EQ(c.data, std::string("\x01\x02", 2));
    EXPECT_EQ(KXS_resattrletters(a.attributes), "LC");
    // With the bits from 0x40 down to 0x02 set, the letters come out from the highest bit to the
    // lowest; 0x12 above is 0x10 for L and 0x02 for C.
    EXPECT_EQ(KXS_resattrletters(0x7E), "SULPRC");

    std::string again;
    // The comparison with the input holds only if reading keeps the filled reserved bytes and the
    // order of the resources, and writing lays out data and names in that same order.
    ASSERT_TRUE(map.write(again));
    EXPECT_EQ(again, fork);
}

TEST(ResourceFork, EmptyMapIsTheClassic286Bytes)
{
    std::string fork;
    ASSERT_TRUE(KXResourceMap().write(fork));
    Bytes expect;
    expect.b32(256).b32(256).b32(0).b32(30);
    expect.s.append(240, '\0');
    // The type count less one wraps to 0xFFFF for no types. The name list offset 30 is the map's
    // own length, so the list is empty, and 256 + 30 gives the 286 bytes.
    expect.b32(256).b32(256).b32(0).b32(30).b32(0).b16(0).b16(0).b16(28).b16(30).b16(0xFFFF);
    EXPECT_EQ(fork, expect.s);
    KXResourceMap map;
    EXPECT_TRUE(map.read(fork.data(), fork.size()));
    EXPECT_TRUE(map.resources.empty());
}

// Each case overwrites one field of a good fork without changing its length, so a refusal comes
// from that field alone. The map offset 0x112, for example, is 274, and 274 + 90 = 364 is one byte
// more than the fork has.
TEST(ResourceFork, RefusesForksThatPointOutsideThemselves)
{
    std::string good = handfork();
    struct Case {
        const char *what;
        size_t at;
        std::string bytes;
    } cases[] = {
        {"map beyond the end", 4, std::string("\0\0\x01\x12", 4)},
        {"data length beyond the end", 8, std::string("\0\0\x01\0", 4)},
        {"type list offset beyond the map", 273 + 24, std::string("\x01\0", 2)},
        {"more types than the map holds", 273 + 28, std::string("\0\x40", 2)},
        {"reference list beyond the map", 273 + 28 + 2 + 6, std::string("\x0F\0", 2)},
        {"data offset beyond the data area", 273 + 28 + 18 + 5, std::string("\0\0\x20", 3)},
        {"a resource longer than the data area", 256, std::string("\0\0\x10\0", 4)},
        {"a name beyond the map", 273 + 28 + 18 + 2, std::string("\0\x40", 2)},
        // The second TEXT resource points at the first one's data: together they claim more
        // than the data area holds.
        {"resources sharing their data", 273 + 28 + 18 + 12 + 5, std::string("\0\0\0", 3)},
    };
    for (const Case &c : cases) {
        std::string bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        KXResourceMap map;
        EXPECT_FALSE(map.read(bad.data(), bad.size())) << c.what;
        // A refused fork must leave no half-read list behind, even when the bad field belongs to a
        // later resource.
        EXPECT_TRUE(map.resources.empty()) << c.what;
    }
    KXResourceMap map;
    for (size_t n : {size_t(0), size_t(15), size_t(300), good.size() - 1})
        EXPECT_FALSE(map.read(good.data(), n)) << n;
}

// findnamed gives an index into resources, or -1 when nothing fits. Names compare with case. The
// number 65664 is 65536 + 128, so its low 16 bits name id 128.
TEST(ResourceFork, NamingByIdOrName)
{
    std::string fork = handfork();
    KXResourceMap map;
    ASSERT_TRUE(map.read(fork.data(), fork.size()));
    uint32_t text = KXS_restype("TEXT");
    EXPECT_EQ(map.findnamed(text, "128"), 0);
    EXPECT_EQ(map.findnamed(text, "128abc"), 0); // digits first: the id, not a name
    EXPECT_EQ(map.findnamed(text, "Hello"), 0);
    EXPECT_EQ(map.findnamed(text, "hello"), -1);
    EXPECT_EQ(map.findnamed(text, "65664"), 0); // cut to 16 bits
    EXPECT_EQ(map.findnamed(KXS_restype("ICN#"), "-5"), 2);
    // The search starts at 128, and 128 and 129 are taken.
    EXPECT_EQ(map.unusedid(text), 130);
}

// Gives each test a new directory, so side files and "._" files left by one test cannot be seen by
// another.
class ForkFiles : public ::testing::Test
{
  protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kxresXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    static void put(const std::string &p, const std::string &bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the next call reads them. An existing file is replaced.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as "", the same as an empty one; use exists() where the
    // difference matters.
    static std::string get(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string &p)
    {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }
};

TEST_F(ForkFiles, ListingAFileWithoutAForkLeavesAnEmptyMap)
{
    std::string f = path("doc");
    put(f, "data");
    // Both results start with the wrong values, so the checks below show that the call sets them.
    std::string list = "x";
    bool listed = true;
    EXPECT_EQ(KXS_getresources(f, nullptr, list, listed), nullptr);
    EXPECT_EQ(list, "");
    EXPECT_FALSE(listed);
    std::string empty;
    KXResourceMap().write(empty);
    EXPECT_EQ(get(f + ".rsrc"), empty);
    EXPECT_EQ(get(f), "data");

    // No data file: nothing is created.
    EXPECT_STREQ(KXS_getresources(path("none"), nullptr, list, listed), "can't open file");
    EXPECT_FALSE(exists(path("none.rsrc")));
    EXPECT_STREQ(KXS_getresources(dir, nullptr, list, listed), "can't open file");
    EXPECT_STREQ(KXS_getresources(std::string("doc\0x", 5), nullptr, list, listed), "can't open file");
}

TEST_F(ForkFiles, ReadsTheForkOfAnAppleDoubleFile)
{
    std::string f = path("copied");
    put(f, "");
    std::string fork = handfork();
    // AppleDouble: magic, version 2, 16 filler bytes, two entries (Finder info 9, fork 2).
    Bytes ad;
    ad.b32(0x00051607).b32(0x00020000);
    ad.s.append(16, ' ');
    // Each entry is an id, an offset and a length. The header takes 26 bytes and the two entries
    // 24, so the Finder info starts at 50 and, 32 bytes later, the fork at 82.
    ad.b16(2).b32(9).b32(50).b32(32).b32(2).b32(82).b32(uint32_t(fork.size()));
    ad.s.append(32, 'F');
    ad.s += fork;
    ASSERT_EQ(ad.s.size(), 82 + fork.size());
    put(path("._copied"), ad.s);

    std::string list;
    bool listed = false;
    EXPECT_EQ(KXS_getresources(f, nullptr, list, listed), nullptr);
    // The fields are type, id, name, data length and attribute letters, with a line break between
    // resources but none at the end.
    EXPECT_EQ(list, "TEXT,128,Hello,3,LC\nTEXT,129,,0,\nICN#,-5,x,2,U");
    uint32_t icn = KXS_restype("ICN#");
    EXPECT_EQ(KXS_getresources(f, &icn, list, listed), nullptr);
    EXPECT_EQ(list, "ICN#,-5,x,2,U");
    std::string data;
    EXPECT_EQ(KXS_getresource(f, KXS_restype("TEXT"), "Hello", data), nullptr);
    EXPECT_EQ(data, "abc");
    // Resource 129 exists but is empty, and that gives a different error from an id that is not
    // there.
    EXPECT_STREQ(KXS_getresource(f, KXS_restype("TEXT"), "129", data), "can't get resouce length.");
    EXPECT_STREQ(KXS_getresource(f, KXS_restype("TEXT"), "7", data), "can't find specified resource");
    EXPECT_EQ(KXS_loadresfile(f, data), nullptr);
    EXPECT_EQ(data, fork);
    // Reading wrote nothing beside the file.
    EXPECT_FALSE(exists(f + ".rsrc"));

    // A change goes to the side file, which is read from then on.
    EXPECT_EQ(KXS_deleteresource(f, KXS_restype("TEXT"), "129"), nullptr);
    EXPECT_EQ(get(path("._copied")), ad.s);
    EXPECT_EQ(KXS_getresources(f, nullptr, list, listed), nullptr);
    EXPECT_EQ(list, "TEXT,128,Hello,3,LC\nICN#,-5,x,2,U");
}

TEST_F(ForkFiles, ForkSizeOfTheSideFileOrTheAppleDoubleEntry)
{
    // AppleDouble files with a fork entry of 300 bytes, inside the file and reaching past it.
    auto appledouble = [](uint32_t forklength, size_t filelength) {
        Bytes ad;
        ad.b32(0x00051607).b32(0x00020000);
        ad.s.append(16, ' ');
        ad.b16(2).b32(9).b32(50).b32(32).b32(2).b32(82).b32(forklength);
        // The filler also stands for the Finder info and the fork. A fork of 300 bytes at 82 needs
        // a file of 382, so 381 is one byte short and counts as no fork.
        ad.s.resize(filelength, 'F');
        return ad.s;
    };
    put(path("plain"), "x");
    put(path("side"), "x");
    put(path("side.rsrc"), std::string(286, '\0'));
    put(path("double"), "x");
    put(path("._double"), appledouble(300, 382));
    put(path("short"), "x");
    put(path("._short"), appledouble(300, 381));
    put(path("both"), "x");
    put(path("both.rsrc"), std::string(290, '\0'));
    put(path("._both"), appledouble(300, 382));
    put(path("notad"), "x");
    put(path("._notad"), std::string(400, 'A'));
    const struct {
        const char *name;
        uint64_t size;
    } cases[] = {{"plain", 0}, {"side", 286}, {"double", 300}, {"short", 0}, {"both", 290}, {"notad", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(KXS_resforksize(path(c.name)), c.size) << c.name;
}

TEST_F(ForkFiles, SettingFollowsTheAttributeAndNamingRules)
{
    std::string f = path("doc");
    put(f, "");
    uint32_t text = KXS_restype("TEXT");
    std::string list, data;
    bool listed = false;
    // Attribute letters are read in either case and unknown ones are skipped: "lp" gives LP, and
    // "Zr" below gives R. Letters given outright do not add the changed bit.
    EXPECT_EQ(KXS_setresource(f, text, "128", "first", "lp", "one"), nullptr);
    EXPECT_EQ(KXS_setresource(f, text, "", "second", "Zr", "two"), nullptr); // a new id, from 128 up
    EXPECT_EQ(KXS_getresources(f, nullptr, list, listed), nullptr);
    EXPECT_EQ(list, "TEXT,128,first,3,LP\nTEXT,129,second,3,R");
    // No letters: the old attributes and the changed bit; an empty name keeps the old name.
    EXPECT_EQ(KXS_setresource(f, text, "128", "", "", "uno"), nullptr);
    // No id and an existing name: that resource replaced under its old id.
    EXPECT_EQ(KXS_setresource(f, text, "", "second", "", "dos"), nullptr);
    EXPECT_EQ(KXS_getresources(f, nullptr, list, listed), nullptr);
    EXPECT_EQ(list, "TEXT,128,first,3,LPC\nTEXT,129,second,3,RC");
    EXPECT_EQ(KXS_getresource(f, text, "second", data), nullptr);
    EXPECT_EQ(data, "dos");
    EXPECT_EQ(KXS_getresource(f, text, "128", data), nullptr);
    EXPECT_EQ(data, "uno");

    EXPECT_STREQ(KXS_deleteresource(f, text, "300"), "can't find the resource specified");
    EXPECT_EQ(KXS_deleteresource(f, text, "first"), nullptr); // protected or not
    EXPECT_EQ(KXS_getresources(f, &text, list, listed), nullptr);
    EXPECT_EQ(list, "TEXT,129,second,3,RC");
}

TEST_F(ForkFiles, CopyingOneResourceOrAll)
{
    std::string a = path("a"), b = path("b");
    put(a, "");
    put(b, "");
    uint32_t text = KXS_restype("TEXT"), pict = KXS_restype("PICT");
    ASSERT_EQ(KXS_setresource(a, text, "128", "t", "L", "text"), nullptr);
    ASSERT_EQ(KXS_setresource(a, pict, "1", "p", "", "pict"), nullptr);
    ASSERT_EQ(KXS_setresource(b, text, "200", "old", "", "old"), nullptr);
    std::string newid = "200";
    // The source is found by name and stored under the new id, replacing the "old" resource
    // already at 200. The copy carries only C; the source's L is not taken over.
    EXPECT_EQ(KXS_copyresource(a, b, &text, "t", &newid), nullptr);
    std::string list;
    bool listed = false;
    EXPECT_EQ(KXS_getresources(b, nullptr, list, listed), nullptr);
    EXPECT_EQ(list, "TEXT,200,t,4,C");
    EXPECT_STREQ(KXS_copyresource(a, b, &text, "nothing", nullptr), "can't find the resource specified");
    // Without a type everything is copied under its own id, so TEXT 128 joins the earlier copy at
    // 200, which stays.
    EXPECT_EQ(KXS_copyresource(a, b, nullptr, "", nullptr), nullptr);
    EXPECT_EQ(KXS_getresources(b, nullptr, list, listed), nullptr);
    EXPECT_EQ(list, "TEXT,200,t,4,C\nTEXT,128,t,4,C\nPICT,1,p,4,C");
    // The source is read without being given a map.
    std::string c = path("c");
    put(c, "");
    EXPECT_STREQ(KXS_copyresource(c, b, nullptr, "", nullptr), "Can't open resource fork");
    EXPECT_FALSE(exists(c + ".rsrc"));
}

// The map services must refuse a side file they cannot parse, since writing a new map would
// destroy its content. KXS_loadresfile and KXS_saveresfile do not parse, so they accept such
// bytes, but saving still needs an existing data file.
TEST_F(ForkFiles, AForkThatIsNoMapIsNeverReplaced)
{
    std::string f = path("doc");
    put(f, "");
    put(f + ".rsrc", "not a resource fork at all");
    std::string list;
    bool listed = false;
    EXPECT_STREQ(KXS_getresources(f, nullptr, list, listed), "can't create resource fork");
    EXPECT_STREQ(KXS_setresource(f, KXS_restype("TEXT"), "1", "", "", "x"), "can't create resource fork");
    EXPECT_EQ(get(f + ".rsrc"), "not a resource fork at all");
    // As raw bytes the fork reads and writes whole.
    std::string bytes;
    EXPECT_EQ(KXS_loadresfile(f, bytes), nullptr);
    EXPECT_EQ(bytes, "not a resource fork at all");
    EXPECT_EQ(KXS_saveresfile(f, std::string("\0\1", 2)), nullptr);
    EXPECT_EQ(get(f + ".rsrc"), std::string("\0\1", 2));
    EXPECT_EQ(KXS_saveresfile(f, ""), nullptr);
    EXPECT_EQ(get(f + ".rsrc"), "");
    EXPECT_STREQ(KXS_saveresfile(path("none"), "x"), "can't open file");
    EXPECT_FALSE(exists(path("none.rsrc")));
}

} // namespace
