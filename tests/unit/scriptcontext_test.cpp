// The script context: the random generator, the handler-local settings, the front and back
// script rings, tool names, URL kinds and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "error.h"
#include "execpoint.h"
#include "objectcontext.h"
#include "scriptcontext.h"
#include "startup.h"
#include "variable.h"

namespace
{

// Drives the script context's helpers by setting its global variables directly, calling one
// function and reading the globals or the returned value back. The seed, the current tool, the
// lock settings, the two script rings and the result variables are shared by the whole process, so
// tests that change tools, locks or rings put them back for the tests that follow. The URL tests
// run in a fixture that makes the result variables and a temporary folder anew for each test. This
// helper copies a path into a writable buffer because KXU_fix_path edits it in place; input beyond
// 255 characters would be cut.
std::string fixed(const char *path)
{
    char buffer[256];
    strncpy(buffer, path, sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = '\0';
    KXU_fix_path(buffer);
    return buffer;
}

} // namespace

TEST(Random, SequenceFromSeedOne)
{
    // X0 = 1 * 65536 + 0x330E; X(n+1) = (0x5DEECE66D X(n) + 11) mod 2^48; value X / 2^48.
    KXrandomseed = 1;
    // KXU_srand loads the generator from KXrandomseed, so the seed has to be assigned first.
    KXU_srand();
    // Exact comparison is sound here: a 48-bit integer fits a double's 53-bit significand, and
    // scaling by a power of two does not round.
    EXPECT_EQ(KXU_drand(), ldexp(double(0x0AA849495101LL), -48));
    EXPECT_EQ(KXU_drand(), ldexp(double(0x74599DEA6378LL), -48));
    EXPECT_EQ(KXU_drand(), ldexp(double(0xD5B694CA2A23LL), -48));
    EXPECT_NEAR(ldexp(double(0x0AA849495101LL), -48), 0.0416303447718782, 1e-15);
}

TEST(Random, NegativeSeedUsesLow32Bits)
{
    // The low 32 bits of -1 are FFFFFFFF, so the starting state is 0xFFFFFFFF330E.
    KXrandomseed = -1;
    KXU_srand();
    EXPECT_EQ(KXU_drand(), ldexp(double(0x4CCE7C6F5101LL), -48));
}

TEST(Random, MatchesTheSystemGenerator)
{
    const int32_t seeds[] = {0, 1, 42, -7, 123456789, INT32_MIN, INT32_MAX};
    for (int32_t seed : seeds) {
        KXrandomseed = seed;
        KXU_srand();
        srand48(seed);
        for (int i = 0; i < 1000; i++) {
            double expected = drand48();
            // An assertion rather than an expectation: after one wrong state the rest of the 1000
            // steps would fail as well.
            ASSERT_EQ(KXU_drand(), expected) << "seed " << seed << " step " << i;
        }
    }
}

TEST(Random, ReseedingRestartsTheSequence)
{
    KXrandomseed = 99;
    KXU_srand();
    double a = KXU_drand();
    double b = KXU_drand();
    // Drawing numbers leaves KXrandomseed at 99, so seeding again needs no new assignment.
    KXU_srand();
    EXPECT_EQ(KXU_drand(), a);
    EXPECT_EQ(KXU_drand(), b);
}

TEST(Random, AnyStaysInRange)
{
    KXrandomseed = 5;
    KXU_srand();
    // With a fixed seed the 2000 draws are the same on each run, so the check that all seven
    // values turn up cannot fail by chance.
    bool seen[7] = {};
    for (int i = 0; i < 2000; i++) {
        int32_t v = KXU_any(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
        seen[v] = true;
    }
    for (int i = 0; i < 7; i++)
        EXPECT_TRUE(seen[i]) << i;
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(KXU_any(1), 0);

    // truncate(n * drand): with seed 1 the first value is 0.0416..., so any(100) gives 4.
    KXrandomseed = 1;
    KXU_srand();
    EXPECT_EQ(KXU_any(100), 4);
    // The second and third values of this sequence are about 0.4545 and 0.8348, giving 45 and 83
    // after truncation.
    EXPECT_EQ(KXU_any(100), 45);
    EXPECT_EQ(KXU_any(100), 83);
}

TEST(Random, InitFillsTheQuarterArcAndSeeds)
{
    KXU_init();
    // The points lie 9 degrees apart. Point 0 is (0, 0), because cos 0 gives 32767 and y is 32767
    // less that; point 9 has y = 32767 - 5125 = 27642. The cast to int32_t truncates, so rounding
    // instead would shift some points by one.
    for (int i = 0; i < 10; i++) {
        double a = i * 3.14159265358979323846 / 20.0;
        EXPECT_EQ(qa_points[i].x, int16_t(int32_t(sin(a) * 32767.0))) << i;
        EXPECT_EQ(qa_points[i].y, int16_t(32767 - int32_t(cos(a) * 32767.0))) << i;
    }
    EXPECT_EQ(qa_points[9].x, 32363); // 32767 sin(81 degrees) = 32363.6
    // The generator continues from what start-up seeded.
    double first = KXU_drand();
    // Seeding again without touching KXrandomseed shows that KXU_init left the seed it used in
    // that variable. It also means nothing may draw between KXU_init and the first value taken
    // above.
    KXU_srand();
    EXPECT_EQ(KXU_drand(), first);
}

TEST(Settings, SavePropsCopiesAndClearsTheBusyCursor)
{
    // The values are mixed on purpose: two different counts, and false for lockmoves and interrupt
    // among settings that are true, so that many swapped fields would show.
    KXlockscreen = 2;
    KXerrorlock = 3;
    KXwatchcursor = true;
    KXlockerrors = true;
    KXlockmessages = true;
    KXlockmoves = false;
    KXlockrecent = true;
    KXinterrupt = false;
    KXdragspeed = 77;
    KXexitall = true;
    KXSaveprops sp;
    KXU_saveprops(sp);
    EXPECT_EQ(sp.lockscreen, 2);
    EXPECT_EQ(sp.errorlock, 3);
    EXPECT_TRUE(sp.watchcursor);
    EXPECT_TRUE(sp.lockerrors);
    EXPECT_TRUE(sp.lockmessages);
    EXPECT_FALSE(sp.lockmoves);
    EXPECT_TRUE(sp.lockrecent);
    EXPECT_FALSE(sp.interrupt);
    EXPECT_EQ(sp.dragspeed, 77);
    EXPECT_EQ(sp.dynamiccard, nullptr);
    EXPECT_TRUE(sp.exitall);
    // The busy cursor is the setting that saving resets; the copy in sp keeps the old value.
    EXPECT_FALSE(KXwatchcursor);
    EXPECT_EQ(KXlockscreen, 2) << "the settings themselves stay";
    EXPECT_TRUE(KXlockmessages);
    // Puts the locks back so that later tests do not run under them. KXwatchcursor needs no reset,
    // as KXU_saveprops has cleared it.
    KXlockscreen = 0;
    KXerrorlock = 0;
    KXlockerrors = KXlockmessages = KXlockrecent = KXexitall = false;
    KXdragspeed = 0;
}

TEST(Settings, StartValues)
{
    // These are the initial values of globals, so a test that changes the tool must restore
    // T_BROWSE, or this one depends on the order of the run.
    EXPECT_EQ(KXcurtool, T_BROWSE);
    EXPECT_TRUE(KXgrid);
    EXPECT_EQ(KXgridsize, 4);
}

namespace
{

// Counts destroyed entries across tests; each test sets it to 0 before it measures.
int destroyed = 0;

// The destructor overrides a virtual one, so an entry deleted through a KXObjectList pointer is
// counted too.
class CountedEntry : public KXObjectList
{
  public:
    explicit CountedEntry(KXObject *o) : KXObjectList(o) {}
    ~CountedEntry() override { destroyed++; }
};

// Makes a distinct address to serve as an object's identity. It points at no object, so it may be
// compared but not dereferenced.
KXObject *fake(uintptr_t n)
{
    return reinterpret_cast<KXObject *>(n);
}

// Entries marked as removed count as well: with a and the marked c left in the ring, the result is
// 2.
int ring_size(KXObjectList *list)
{
    int n = 0;
    for (KXObjectList *e : KXRing(list)) {
        (void)e;
        n++;
    }
    return n;
}

} // namespace

TEST(InsertedScripts, FreeInsertedTakesTheFirstRemovedEntry)
{
    // The list head is passed by reference and may be null, in which case there is nothing to free
    // and the call returns false.
    KXObjectList *list = nullptr;
    EXPECT_FALSE(KXU_freeinserted(list));
    CountedEntry *a = new CountedEntry(fake(0x10));
    CountedEntry *b = new CountedEntry(fake(0x20));
    CountedEntry *c = new CountedEntry(fake(0x30));
    a->appendto(list);
    b->appendto(list);
    c->appendto(list);
    EXPECT_FALSE(KXU_freeinserted(list)) << "none marked";
    destroyed = 0;
    // Marking does not unlink an entry. Each KXU_freeinserted call deletes at most one, so b goes
    // now and c waits for a later call.
    b->setremoved(true);
    c->setremoved(true);
    EXPECT_TRUE(KXU_freeinserted(list));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ring_size(list), 2);
    EXPECT_EQ(list, a);
    EXPECT_EQ(list->next(), c) << "the first marked one went";
    a->setremoved(true);
    EXPECT_TRUE(KXU_freeinserted(list));
    EXPECT_EQ(list, c) << "the head moves on";
    // c has been marked since the start, so it goes without further marking. It is the last entry,
    // and the head becomes null.
    EXPECT_TRUE(KXU_freeinserted(list));
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(KXU_freeinserted(list));
    EXPECT_EQ(destroyed, 3);
}

TEST(InsertedScripts, CleanInsertedPurgesBothRings)
{
    destroyed = 0;
    // The front ring has its kept entry at the head with the marked ones behind it, while the back
    // ring has the marked ones first. Purging must therefore cope with both a fixed head and one
    // that moves.
    KXObjectList *keepfront = new CountedEntry(fake(0x1));
    keepfront->appendto(KXfrontscripts);
    for (int i = 0; i < 3; i++) {
        KXObjectList *e = new CountedEntry(fake(0x100 + i));
        e->setremoved(true);
        e->appendto(KXfrontscripts);
    }
    for (int i = 0; i < 2; i++) {
        KXObjectList *e = new CountedEntry(fake(0x200 + i));
        e->setremoved(true);
        e->appendto(KXbackscripts);
    }
    KXObjectList *keepback = new CountedEntry(fake(0x2));
    keepback->appendto(KXbackscripts);
    KXU_cleaninserted();
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(KXfrontscripts, keepfront);
    EXPECT_EQ(ring_size(KXfrontscripts), 1);
    EXPECT_EQ(KXbackscripts, keepback);
    EXPECT_EQ(ring_size(KXbackscripts), 1);
    EXPECT_EQ(KXbackscripts->getobject(), fake(0x2));
    // Marking the two kept entries empties both rings, which also leaves the globals null for
    // later tests.
    keepfront->setremoved(true);
    keepback->setremoved(true);
    KXU_cleaninserted();
    EXPECT_EQ(KXfrontscripts, nullptr);
    EXPECT_EQ(KXbackscripts, nullptr);
}

TEST(Tools, NamesByNumber)
{
    // The table is indexed by the Tool value, so its order has to follow the enumeration.
    EXPECT_STREQ(KXtoolnames[T_UNDEFINED], "undefined");
    EXPECT_STREQ(KXtoolnames[T_BROWSE], "browse");
    EXPECT_STREQ(KXtoolnames[T_POINTER], "pointer");
    EXPECT_STREQ(KXtoolnames[T_REGULAR_POLYGON], "regular polygon");
    EXPECT_STREQ(KXtoolnames[T_ROUND_RECT], "rounded rectangle");
    EXPECT_STREQ(KXtoolnames[T_BROWSER], "browser");
    EXPECT_STREQ(KXtoolnames[T_SELECT], "select");
    EXPECT_STREQ(KXtoolnames[T_TEXT], "text");
}

TEST(Tools, FindToolByThreeLetters)
{
    struct {
        const char *text;
        bool found;
        Tool tool;
    } cases[] = {
        {"bro", true, T_BROWSE},          {"browser", true, T_BROWSE},      {"browse tool", true, T_BROWSE},
        {"pointer", true, T_POINTER},     {"poi", true, T_POINTER},         {"pol", true, T_POLYGON},
        {"rec", true, T_RECTANGLE},       {"reg", true, T_REGULAR_POLYGON}, {"rou", true, T_ROUND_RECT},
        {"undefined", true, T_UNDEFINED}, {"Browse", false, T_UNDEFINED},   {"br", false, T_UNDEFINED},
        {"", false, T_UNDEFINED},         {"xyz", false, T_UNDEFINED},
    };
    for (auto &c : cases) {
        // t cannot signal failure by itself: "undefined" is found and also gives T_UNDEFINED. Only
        // the return value tells the two apart. "browser" yields T_BROWSE since its first three
        // letters match that earlier name.
        Tool t = T_UNDEFINED;
        EXPECT_EQ(KXU_findtool(KXString(c.text), t), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(t, c.tool) << c.text;
        }
    }
}

TEST(Urls, KindsForReading)
{
    struct {
        const char *url;
        Url_kind kind;
        const char *path;
    } cases[] = {
        {"file:/tmp/a", UK_FILE, "/tmp/a"},
        {"FILE:x", UK_FILE, "x"},
        {"file:", UK_HANDLER, nullptr}, // five characters: not a file
        {"binfile:/b", UK_BINFILE, "/b"},
        {"BinFile:c", UK_BINFILE, "c"},
        {"binfile:", UK_HANDLER, nullptr},
        {"resfile:/r", UK_RESFILE, "/r"},
        {"http://host/x", UK_HANDLER, nullptr},
        {"ftp:x", UK_HANDLER, nullptr},
        {"plain text", UK_NONE, nullptr},
        {"c:/dos/path", UK_NONE, nullptr},
        {"", UK_NONE, nullptr},
    };
    // A prefix needs at least one character after it to count as a file, in upper or lower case. A
    // one-letter scheme such as "c:" is read as plain text, while "ftp:" goes to the handlers.
    for (auto &c : cases) {
        KXString path;
        EXPECT_EQ(KXU_urlkind(KXString(c.url), false, path), c.kind) << c.url;
        // The path is checked only for the file kinds, where it is what follows the colon:
        // "file:/tmp/a" gives "/tmp/a".
        if (c.path != nullptr) {
            EXPECT_EQ(std::string(path.getstring(), path.getlength()), c.path) << c.url;
        }
    }
}

TEST(Urls, KindsForWriting)
{
    KXString path;
    EXPECT_EQ(KXU_urlkind(KXString("file:/tmp/out"), true, path), UK_FILE);
    EXPECT_EQ(std::string(path.getstring(), path.getlength()), "/tmp/out");
    EXPECT_EQ(KXU_urlkind(KXString("binfile:o"), true, path), UK_BINFILE);
    EXPECT_EQ(KXU_urlkind(KXString("RESFILE:o"), true, path), UK_RESFILE);
    // Anything else goes to the putURL handlers, a text without a colon too.
    EXPECT_EQ(KXU_urlkind(KXString("no colon"), true, path), UK_HANDLER);
    // For reading, a one-letter scheme gives UK_NONE; for writing it gives UK_HANDLER.
    EXPECT_EQ(KXU_urlkind(KXString("c:x"), true, path), UK_HANDLER);
    EXPECT_EQ(KXU_urlkind(KXString("file:"), true, path), UK_HANDLER);
}

TEST(Paths, Path2StdSwapsSeparators)
{
    // Colons and slashes trade places in one pass, so applying the function twice restores the
    // text. Both functions edit their argument, hence arrays rather than literals.
    char p[] = "Disk:folder/file:x";
    KXU_path2std(p);
    EXPECT_STREQ(p, "Disk/folder:file/x");
    KXU_path2std(p);
    EXPECT_STREQ(p, "Disk:folder/file:x");
    char q[] = "/a/b";
    KXU_path2native(q);
    EXPECT_STREQ(q, "/a/b");
}

TEST(Paths, FixPath)
{
    // The first row combines the rules: doubled slashes shrink to one, "./" is dropped, and
    // "c/../" goes together with its parent step, leaving "/a/b/d". At the root a "../" has
    // nothing to remove and just disappears. Names that merely begin with dots, such as ".b" and
    // "..b", are ordinary components.
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"//a//b/./c/../d", "/a/b/d"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"/a/../../b", "/b"},
        {"/a/./../b", "/b"},
        {"/a/b/..", "/a/b/.."}, // a trailing slash and dots stay
        {"/a/b/.", "/a/b/."},
        {"///", "/"},
        {"/a/b/c/../../d", "/a/d"},
        {"/a/.b/../c", "/a/c"},
        {"/a/..b/c", "/a/..b/c"},
        {"", ""},
        {"plain", "plain"},
        // Relative paths: the first component goes with its "/../"; "." and ".." stay.
        {"a/../b", "b"},
        {"a/b/../c", "a/c"},
        {"../../x", "../../x"},
        {"../a/../b", "../b"},
        {"./../x", "./../x"},
    };
    for (auto &c : cases)
        EXPECT_EQ(fixed(c.in), c.out) << c.in;
}

// ---- reading and writing local files through URLs -------------------------------------------

class UrlFiles : public ::testing::Test
{
  protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the template must be a writable
        // array.
        char templ[] = "/tmp/kxurlXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        // The URL functions report errors through KXresult and take a handler's answer from
        // KXurlresult, so both must exist before get or put is called.
        KXresult = new KXVariable(KXString("result"));
        KXurlresult = new KXVariable(KXString("urlresult"));
        KXnofiles = false;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        delete KXresult;
        delete KXurlresult;
        // Cleared after deletion so that no later test reaches a freed variable through these
        // globals.
        KXresult = KXurlresult = nullptr;
        // Reset here as well, because a test that ends early could leave file access switched off.
        KXnofiles = false;
    }
    // An array, or a value that will not convert, becomes a marker text that fails the comparison
    // visibly. An empty value may have a null pointer, which std::string must not be given; the
    // explicit length keeps embedded NULs.
    static std::string value(KXExecPoint &ep)
    {
        if (ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL)
            return "<not text>";
        const KXString &s = ep.getsvalue();
        return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
    }
    static std::string result()
    {
        KXExecPoint ep;
        KXresult->value.fetch(ep);
        return value(ep);
    }
    // The same ExecPoint carries the URL in and the contents out.
    std::string get(const std::string &url)
    {
        KXExecPoint ep;
        ep.copysvalue(url.data(), (uint32_t)url.size());
        KXU_geturl(ep);
        return value(ep);
    }
    // Success or failure is read afterwards through result(), where an empty text means the write
    // worked.
    void put(const std::string &url, const std::string &data)
    {
        KXExecPoint u, d;
        u.copysvalue(url.data(), (uint32_t)url.size());
        d.copysvalue(data.data(), (uint32_t)data.size());
        KXU_puturl(u, d);
    }
    // Reads through stdio, not KXU_geturl, so that a written file is checked without the line-end
    // conversion. The marker tells a missing file from an empty one.
    std::string ondisk(const std::string &name)
    {
        std::string bytes;
        FILE *f = fopen((dir + "/" + name).c_str(), "rb");
        if (f == nullptr)
            return "<missing>";
        // An int, because EOF must stay distinct from the byte 0xFF.
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes += (char)c;
        fclose(f);
        return bytes;
    }
};

TEST_F(UrlFiles, TextAndBinaryFilesRoundTrip)
{
    // The length is given because the text holds a NUL, where a plain C string would end after 7
    // characters.
    const std::string raw("x\r\ny\rz\0w\n", 9);
    put("binfile:" + dir + "/b", raw);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(ondisk("b"), raw);
    EXPECT_EQ(get("binfile:" + dir + "/b"), raw);
    // Read as text: CR LF and a lone CR become LF, NUL becomes a space.
    EXPECT_EQ(get("FILE:" + dir + "/b"), "x\ny\nz w\n");
    EXPECT_EQ(result(), "");

    // Text is written with this system's line feeds; the file is emptied first.
    put("file:" + dir + "/t", "line 1\nline 2\n");
    // Only 3 bytes over the earlier 14, so anything left of the first write would show.
    put("file:" + dir + "/t", "a\nb");
    EXPECT_EQ(ondisk("t"), "a\nb");
    EXPECT_EQ(get("file:" + dir + "/t"), "a\nb");
    put("file:" + dir + "/t", "");
    EXPECT_EQ(ondisk("t"), "");
    EXPECT_EQ(get("file:" + dir + "/t"), "");
}

TEST_F(UrlFiles, FailuresGoToTheResult)
{
    // A stale value is planted so that the error is seen to replace it.
    KXresult->value.assign_string(KXString("old"));
    EXPECT_EQ(get("file:" + dir + "/none"), "");
    EXPECT_EQ(result(), "can't open file");
    put("file:" + dir + "/no/such/folder/x", "data");
    EXPECT_EQ(result(), "can't open file");
    EXPECT_EQ(ondisk("no"), "<missing>");
    // A successful read clears the result again.
    put("binfile:" + dir + "/ok", "ok");
    EXPECT_EQ(result(), "");
    // With KXnofiles set, reading and writing fail with the same text as a file that cannot be
    // opened.
    KXnofiles = true;
    EXPECT_EQ(get("binfile:" + dir + "/ok"), "");
    EXPECT_EQ(result(), "can't open file");
    put("binfile:" + dir + "/ok", "changed");
    EXPECT_EQ(result(), "can't open file");
    KXnofiles = false;
    // The refused write must not have emptied the file on its way to failing.
    EXPECT_EQ(ondisk("ok"), "ok");
}

TEST_F(UrlFiles, OtherUrlsKeepTheTextOrAskTheHandlers)
{
    // No colon, or a one-letter scheme: the text stays the value.
    EXPECT_EQ(get("plain words"), "plain words");
    EXPECT_EQ(get("c:/x"), "c:/x");
    // "file:" alone is not a file; without an object to ask, the URL result is the value.
    KXurlresult->value.assign_string(KXString("from getURL"));
    EXPECT_EQ(get("file:"), "from getURL");
    EXPECT_EQ(get("http://host/page"), "from getURL");
    // With the URL result empty, the value becomes empty too instead of keeping the URL's text.
    KXurlresult->value.clear();
    EXPECT_EQ(get("http://host/page"), "");
}

// ---- choosing the tool ------------------------------------------------------------------------

TEST(Tools, ChooseByNameOrNumber)
{
    // The failing rows record their message in KXeerror, so it must exist before the first choice.
    KXeerror = new KXError;
    KXcurtool = T_BROWSE;
    struct {
        const char *text;
        Exec_stat stat;
        Tool tool;
    } cases[] = {
        {"pointer tool", ES_NORMAL, T_POINTER}, {"bro", ES_NORMAL, T_BROWSE}, // browse comes before browser
        {"reg", ES_NORMAL, T_REGULAR_POLYGON},  {"Browse", ES_ERROR, T_REGULAR_POLYGON}, // case-sensitive
        {"br", ES_ERROR, T_REGULAR_POLYGON},                                             // too short
        {"xyz", ES_ERROR, T_REGULAR_POLYGON},
    };
    // The rows depend on their order: a failed choice leaves the current tool alone, so the later
    // rows still expect the regular polygon that "reg" chose.
    for (auto &c : cases) {
        KXeerror->clear();
        Tool before = KXcurtool;
        KXExecPoint ep;
        ep.copysvalue(c.text, (uint32_t)strlen(c.text));
        // T_UNDEFINED makes the function take the tool from the text in ep. The 4 and 2 come back
        // in the error, as in "61,4,2,br".
        EXPECT_EQ(KXU_choose_tool(ep, T_UNDEFINED, 4, 2), c.stat) << c.text;
        EXPECT_EQ(KXcurtool, c.tool) << c.text;
        // KXoldtool receives the tool in force before the call even when the choice fails, so
        // after "Browse" both variables hold the regular polygon.
        EXPECT_EQ(KXoldtool, before) << c.text;
        if (c.stat == ES_ERROR) {
            const KXString &e = KXeerror->getsvalue();
            EXPECT_EQ(std::string(e.sptr, e.length), std::string("61,4,2,") + c.text);
        }
    }
    KXExecPoint ep;
    // A tool given by number needs no text in ep; its name is written there instead.
    EXPECT_EQ(KXU_choose_tool(ep, T_SPRAY, 1, 1), ES_NORMAL);
    EXPECT_EQ(KXcurtool, T_SPRAY);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "spray");
    // Restores the start value that the StartValues test expects.
    KXcurtool = T_BROWSE;
    KXoldtool = T_BROWSE;
    delete KXeerror;
    KXeerror = nullptr;
}
