// Tests of the file and folder services: path resolution and conversion, listings, temporary
// names, special folders, aliases, deletion and renaming. Each test works in a fresh folder of
// its own under $TMPDIR (or /tmp), which becomes the default folder while it runs.
#include "execpoint.h"
#include "files.h"
#include "folders.h"
#include "paths.h"
#include "specialfolders.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Takes ownership of a string allocated with new[]: it copies the bytes, then frees the original.
// Null becomes the text "(null)", so a failed call can be compared like any other answer.
std::string take(char *s)
{
    std::string r = s != nullptr ? s : "(null)";
    delete[] s;
    return r;
}

// Builds the copy from pointer and length, so a NUL byte inside the value does not cut it short. A
// null pointer is replaced by "" before std::string sees it.
std::string text(KXExecPoint &ep)
{
    ep.tos();
    return std::string(ep.getsvalue().getstring() != nullptr ? ep.getsvalue().getstring() : "",
                       ep.getsvalue().getlength());
}

// Creates the file or empties an existing one, then writes the bytes. The assertions return from
// this helper only, so the calling test runs on after a failure here.
void touch(const std::string &path, const std::string &bytes = "")
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

// Uses lstat, as the two helpers below do, so a link is judged as itself: a link to a file is true
// for islink and false here.
bool isfile(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isdir(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool islink(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The current folder, the environment and KXresult belong to the whole process, so the fixture
// saves what it changes and puts it back. The relative names in the tests rely on the chdir in
// SetUp.
class Files : public ::testing::Test
{
  protected:
    std::string dir;  // the test's folder (its real path), the default folder while it runs
    std::string home; // the old default folder
    KXVariable result{KXString("result")};
    KXVariable *savedresult = nullptr;
    // Name and former value of each variable changed through env(), in the order of the calls. The
    // value "\x01" marks a variable that was not set, which an empty string could not tell from
    // one set to nothing.
    std::vector<std::pair<std::string, std::string>> savedenv;

    void SetUp() override
    {
        const char *tmp = getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kxfilesXXXXXX";
        // mkdtemp writes the name it picks over the X characters, so it needs a writable buffer
        // that ends in NUL.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        char real[PATH_MAX];
        // The tests compare dir with paths built from the current folder, which the system reports
        // without links. If the temporary folder is itself reached through a link, the unresolved
        // name would not match.
        ASSERT_NE(realpath(buf.data(), real), nullptr);
        dir = real;
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        savedresult = KXresult;
        // Messages that the services leave in KXresult now land in the fixture's own variable,
        // where resulttext() reads them.
        KXresult = &result;
    }

    void TearDown() override
    {
        KXresult = savedresult;
        // Restored from last to first, so the oldest value wins when a test sets one variable
        // twice. With TMPDIR set to A and then B, the list holds the original and A; going
        // backwards sets A, then the original.
        for (auto it = savedenv.rbegin(); it != savedenv.rend(); ++it) {
            if (it->second == "\x01")
                unsetenv(it->first.c_str());
            else
                setenv(it->first.c_str(), it->second.c_str(), 1);
        }
        // Leaves the test's folder before it is deleted, so the process does not stay in a folder
        // that is gone.
        EXPECT_EQ(chdir(home.c_str()), 0);
        // FTW_DEPTH visits the contents before their folder, since remove() takes only empty
        // folders. FTW_PHYS keeps the walk from following links, so a link is removed and its
        // target is left alone.
        nftw(
            dir.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    // Sets (or with null unsets) an environment variable for the test only.
    void env(const char *name, const char *value)
    {
        const char *old = getenv(name);
        // The old value is copied into the list before setenv or unsetenv runs, because the
        // pointer from getenv may not outlive the change.
        savedenv.emplace_back(name, old != nullptr ? old : "\x01");
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    // Fetches into an exec point of its own, so the value in the test's ep is still there to
    // check.
    std::string resulttext()
    {
        KXExecPoint r(nullptr, nullptr, nullptr);
        result.getvalue().fetch(r);
        return text(r);
    }
};

TEST_F(Files, ResolvesHomeRelativeAndLongPaths)
{
    env("HOME", dir.c_str());
    const char *user = getenv("USER");
    // Null stands for the default folder.
    EXPECT_EQ(take(KXS_resolvepath(nullptr)), dir);
    EXPECT_EQ(take(KXS_resolvepath("a/b")), dir + "/a/b");
    EXPECT_EQ(take(KXS_resolvepath("/x/y")), "/x/y");
    // An unknown user gives null, with or without a path after the name.
    EXPECT_EQ(take(KXS_resolvepath("~nosuchuserkx")), "(null)");
    EXPECT_EQ(take(KXS_resolvepath("~nosuchuserkx/a")), "(null)");
    // "~" is the current user's home folder from the password database, not $HOME.
    std::string tilde = take(KXS_resolvepath("~"));
    EXPECT_EQ(tilde.front(), '/');
    EXPECT_EQ(take(KXS_resolvepath("~/f")), tilde + "/f");
    if (user != nullptr && *user != '\0') {
        EXPECT_EQ(take(KXS_resolvepath(("~" + std::string(user) + "/f").c_str())), tilde + "/f");
    }
    // A relative path that would make 1024 bytes or more gives the default folder itself.
    std::string longname(1024 - dir.size() - 1, 'n');
    // Folder, slash and name make exactly 1024 bytes here: with a folder of 20 bytes the name has
    // 1003, and 20 + 1 + 1003 = 1024.
    EXPECT_EQ(take(KXS_resolvepath(longname.c_str())), dir);
    // One byte less, 1023 in all, is the longest path that is still joined.
    std::string fits(1024 - dir.size() - 2, 'n');
    EXPECT_EQ(take(KXS_resolvepath(fits.c_str())), dir + "/" + fits);
}

TEST_F(Files, SymbolicLinksResolveThroughChainsAndLoopsFail)
{
    ASSERT_EQ(mkdir("d", 0755), 0);
    ASSERT_EQ(symlink("target", "d/link"), 0);
    ASSERT_EQ(symlink("final", "d/target"), 0);
    // A relative target is taken from the folder of the link, not from the default folder: d/link
    // leads to d/target and on to d/final. The last name need not exist.
    EXPECT_EQ(take(KXS_resolvepath("d/link")), dir + "/d/final");
    ASSERT_EQ(symlink("/abs/where", "d/abs"), 0);
    EXPECT_EQ(take(KXS_resolvepath("d/abs")), "/abs/where");
    ASSERT_EQ(symlink("loop2", "d/loop1"), 0);
    ASSERT_EQ(symlink("loop1", "d/loop2"), 0);
    // The two links name each other, so there is no end to reach and the answer is null.
    EXPECT_EQ(take(KXS_resolvepath("d/loop1")), "(null)");
}

TEST_F(Files, PathsConvertBetweenMacRomanAndUtf8)
{
    // e acute is 0x8E in Mac Roman and C3 A9 in UTF-8; the bullet 0xA5 is E2 80 A2.
    EXPECT_EQ(take(path2utf(KXS_resolvepath("/r\x8E/\xA5"))), "/r\xC3\xA9/\xE2\x80\xA2");
    EXPECT_EQ(take(utf2path("/r\xC3\xA9/\xE2\x80\xA2")), "/r\x8E/\xA5");
    // A character Mac Roman lacks becomes "?".
    EXPECT_EQ(take(utf2path("\xE4\xB8\xAD")), "?");
    // A file made under a Mac Roman name has the UTF-8 name on disk.
    ASSERT_TRUE(KXS_mkdir("caf\x8E"));
    EXPECT_TRUE(isdir("caf\xC3\xA9"));
    // The same folder is found with false and not with true, so the flag decides whether a folder
    // counts.
    EXPECT_TRUE(KXS_exists("caf\x8E", false));
    EXPECT_FALSE(KXS_exists("caf\x8E", true));
    ASSERT_TRUE(KXS_setcurdir("caf\x8E"));
    // The current folder comes back in Mac Roman, so dir, which holds the bytes used on disk, is
    // converted before the two are compared.
    EXPECT_EQ(take(KXS_getcurdir()), take(utf2path(dir.c_str())) + "/caf\x8E");
    EXPECT_FALSE(KXS_setcurdir("nowhere"));
    EXPECT_FALSE(KXS_setcurdir(""));
}

TEST_F(Files, ListingsOfTheDefaultFolder)
{
    KXExecPoint ep(nullptr, nullptr, nullptr);
    // The first flag chooses files (true) or folders (false), the second the detailed form. An
    // empty folder still lists ".." among its folders, but has no files.
    KXS_getentries(ep, false, false);
    EXPECT_EQ(text(ep), "..");
    KXS_getentries(ep, true, false);
    EXPECT_EQ(text(ep), "");
    KXS_getentries(ep, true, true);
    EXPECT_EQ(text(ep), "");

    touch("b", "12345");
    touch("a b");
    touch("\xC3\xA9t\xC3\xA9");
    touch(".hidden");
    ASSERT_EQ(mkdir("sub", 0750), 0);
    ASSERT_EQ(symlink("sub", "tosub"), 0);
    ASSERT_EQ(symlink("missing", "broken"), 0);
    KXS_getentries(ep, true, false);
    // Names come in byte order, so 0x8E sorts after the plain letters. A link is listed by what it
    // leads to: "tosub" is among the folders, and "broken", which leads nowhere, among the files.
    EXPECT_EQ(text(ep), ".hidden\na b\nb\nbroken\n\x8Et\x8E");
    KXS_getentries(ep, false, false);
    EXPECT_EQ(text(ep), "..\nsub\ntosub");

    // The detailed form: the name URL-encoded, sizes, four dates, owner, group, permissions,
    // and the creator and type (none for files, "????????" for folders).
    ASSERT_EQ(chmod("b", 0640), 0);
    // utimensat takes the access time first, then the modification time. The 0.6 second on the
    // latter shows the rounding: 1200000000.6 is listed as 1200000001.
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 600000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, "b", times, 0), 0);
    // The fork size of "b" is read from the file beside it with .rsrc added, hence the 286
    // expected below.
    touch("b.rsrc", std::string(286, '\0'));
    KXS_getentries(ep, true, true);
    std::string all = text(ep);
    std::string uidgid = std::to_string(getuid()) + "," + std::to_string(getgid());
    // The newline in front matters: without it the search would stop at the end of "a+b,", which
    // is listed earlier.
    size_t at = all.find("\nb,");
    ASSERT_NE(at, std::string::npos) << all;
    std::string line = all.substr(at + 1, all.find('\n', at + 1) - at - 1);
    // name, size, fork size, created (the system's), modified (rounded), accessed, backed up
    size_t c3 = line.find(',', line.find(',', line.find(',') + 1) + 1);
    EXPECT_EQ(line.substr(0, c3), "b,5,286");
    // The creation time cannot be set by the test, so the comparison starts at the comma after it.
    // The line ends with the comma after 640 because a file's last field is empty.
    EXPECT_EQ(line.substr(line.find(',', c3 + 1)), ",1200000001,1000000000,0," + uidgid + ",640,");
    EXPECT_NE(all.find("\na+b,0,0,"), std::string::npos) << all;
    // A fork kept in an AppleDouble file counts as well (an entry table with the fork, id 2).
    std::string ad("\x00\x05\x16\x07\x00\x02\x00\x00", 8);
    // The lengths 8 and 14 are given because the strings contain NUL bytes. The parts add up to 8
    // + 16 + 14 = 38 bytes, the 0x26 in the table, so the fork starts right after them; its
    // length, 7, is that of "forkfor".
    ad += std::string(16, ' ') + std::string("\x00\x01\x00\x00\x00\x02\x00\x00\x00\x26\x00\x00\x00\x07", 14);
    touch("._a b", ad + "forkfor");
    KXS_getentries(ep, true, true);
    all = text(ep);
    EXPECT_NE(all.find("\na+b,0,7,"), std::string::npos) << all;
    EXPECT_NE(all.find("\n%8Et%8E,0,0,"), std::string::npos) << all;
    KXS_getentries(ep, false, true);
    all = text(ep);
    EXPECT_EQ(all.substr(0, 7), "..\nsub,");
    // The search from 3 skips the newline after ".." and finds the end of the "sub" line, whose
    // last 13 characters are compared.
    EXPECT_EQ(all.substr(all.find('\n', 3) - 13, 13), ",750,????????");
}

TEST_F(Files, AnUnreadableFolderListsNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every folder";
    ASSERT_EQ(mkdir("closed", 0755), 0);
    touch("closed/x");
    ASSERT_EQ(chdir("closed"), 0);
    // Mode 0300 lets the process stay in the folder but not read its names. The listing is then
    // wholly empty, without even the ".." an empty folder gives.
    ASSERT_EQ(chmod(".", 0300), 0);
    KXExecPoint ep(nullptr, nullptr, nullptr);
    KXS_getentries(ep, true, false);
    EXPECT_EQ(text(ep), "");
    KXS_getentries(ep, false, false);
    EXPECT_EQ(text(ep), "");
    // TearDown has to read this folder to delete what is in it.
    ASSERT_EQ(chmod(".", 0755), 0);
}

TEST_F(Files, TemporaryNamesAreNewAtEveryCall)
{
    env("TMPDIR", dir.c_str());
    std::string first = KXS_tmpnam();
    std::string second = KXS_tmpnam();
    ASSERT_EQ(first.substr(0, dir.size() + 4), dir + "/tmp");
    ASSERT_EQ(second.substr(0, dir.size() + 4), dir + "/tmp");
    // Skips the folder and the four characters of "/tmp" to reach the number. Only its growth is
    // checked, since the starting value is not fixed.
    int n1 = atoi(first.c_str() + dir.size() + 4);
    int n2 = atoi(second.c_str() + dir.size() + 4);
    EXPECT_GT(n2, n1);
    // Names that exist are passed over.
    touch(dir + "/tmp" + std::to_string(n2 + 1));
    touch(dir + "/tmp" + std::to_string(n2 + 2));
    // If n2 were 5, tmp6 and tmp7 would exist by now and the next name would be tmp8.
    EXPECT_EQ(std::string(KXS_tmpnam()), dir + "/tmp" + std::to_string(n2 + 3));
    // A missing temporary folder is made.
    env("TMPDIR", (dir + "/newtmp").c_str());
    std::string made = KXS_tmpnam();
    EXPECT_EQ(made.substr(0, dir.size() + 11), dir + "/newtmp/tmp");
    EXPECT_TRUE(isdir(dir + "/newtmp"));
}

TEST_F(Files, SpecialFoldersByNameOrType)
{
    // With HOME inside the test's folder, the folders made on demand appear there and not in the
    // real home. XDG_CONFIG_HOME is unset so that the fallback, .config under HOME, is what gets
    // tested.
    env("HOME", dir.c_str());
    env("XDG_CONFIG_HOME", nullptr);
    env("TMPDIR", (dir + "/t").c_str());
    ASSERT_EQ(mkdir("t", 0700), 0);
    KXExecPoint ep(nullptr, nullptr, nullptr);
    struct Case {
        const char *ask;
        std::string want;
    } cases[] = {
        {"Documents", dir + "/Documents"},
        {"dOCUMENTS", dir + "/Documents"},
        {"docs", dir + "/Documents"},
        {"home", dir},
        {"cusr", dir},
        {"Preferences", dir + "/.config"},
        {"pref", dir + "/.config"},
        {"temporary", dir + "/t"},
        {"temp", dir + "/t"},
    };
    for (const Case &c : cases) {
        // Cleared before the call, so an empty result afterwards comes from this call and not from
        // an earlier one.
        result.getvalue().clear();
        ep.setsvalue(KXString(c.ask));
        KXS_getspecialfolder(ep);
        EXPECT_EQ(text(ep), c.want) << c.ask;
        EXPECT_EQ(resulttext(), "") << c.ask;
    }
    // The user's folders are made when missing.
    EXPECT_TRUE(isdir(dir + "/Documents"));
    // A system folder is only found: the desktop does not exist here.
    for (const char *ask : {"Desktop", "desk", "xyz", "abcd", "Apple", "System", ""}) {
        result.getvalue().clear();
        ep.setsvalue(KXString(ask));
        KXS_getspecialfolder(ep);
        EXPECT_EQ(text(ep), "") << ask;
        EXPECT_EQ(resulttext(), "folder not found") << ask;
    }
    ASSERT_EQ(mkdir("Desktop", 0700), 0);
    ep.setsvalue(KXString("desktop"));
    KXS_getspecialfolder(ep);
    EXPECT_EQ(text(ep), dir + "/Desktop");

    // The user folders file names them.
    ASSERT_EQ(mkdir("cfg", 0700), 0);
    // $HOME inside the file is expanded, so Documents becomes Papers under dir. The desktop entry
    // names a folder that does not exist.
    touch("cfg/user-dirs.dirs",
          "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"/nowhere/kx\"\n");
    env("XDG_CONFIG_HOME", (dir + "/cfg").c_str());
    ep.setsvalue(KXString("Documents"));
    KXS_getspecialfolder(ep);
    EXPECT_EQ(text(ep), dir + "/Papers");
    ep.setsvalue(KXString("Preferences"));
    KXS_getspecialfolder(ep);
    EXPECT_EQ(text(ep), dir + "/cfg");
    ep.setsvalue(KXString("desk"));
    KXS_getspecialfolder(ep);
    // The entry in the file wins even though it leads nowhere: the Desktop folder made above is
    // not used instead.
    EXPECT_EQ(text(ep), "");
}

TEST_F(Files, CreateRenameAndDelete)
{
    EXPECT_TRUE(KXS_mkdir("f"));
    EXPECT_FALSE(KXS_mkdir("f"));
    // Only the last folder of a path is made; its parents must exist.
    EXPECT_FALSE(KXS_mkdir("no/such/parent"));
    EXPECT_FALSE(KXS_mkdir(""));
    EXPECT_FALSE(KXS_mkdir("~nosuchuserkx/f"));
    touch("f/x");
    // A folder that still holds a file is not deleted.
    EXPECT_FALSE(KXS_rmdir("f"));
    EXPECT_TRUE(KXS_rename("f/x", "f/y z"));
    EXPECT_TRUE(isfile("f/y z"));
    EXPECT_FALSE(KXS_rename("f/x", "f/w"));
    EXPECT_TRUE(KXS_rename("f", "g"));
    EXPECT_TRUE(KXS_unlink("g/y z"));
    EXPECT_FALSE(KXS_unlink("g/y z"));
    EXPECT_TRUE(KXS_rmdir("g"));
    EXPECT_FALSE(isdir("g"));

    // A link is deleted or renamed itself; the file or folder it refers to stays.
    touch("target", "data");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(symlink("target", "link"), 0);
    ASSERT_EQ(symlink("folder", "flink"), 0);
    EXPECT_TRUE(KXS_rename("link", "link2"));
    EXPECT_TRUE(islink("link2"));
    EXPECT_TRUE(isfile("target"));
    EXPECT_TRUE(KXS_unlink("link2"));
    EXPECT_FALSE(islink("link2"));
    EXPECT_TRUE(isfile("target"));
    // Deleting a folder through a link to it fails, and the folder stays.
    EXPECT_FALSE(KXS_rmdir("flink"));
    EXPECT_TRUE(isdir("folder"));
}

TEST_F(Files, BackupAndUnbackup)
{
    touch("stack", "old");
    touch("stack~", "older");
    // The backup replaces an older one of the same name and moves the file rather than copying it,
    // so "stack" is gone afterwards.
    EXPECT_TRUE(KXS_backup("stack", "stack~"));
    EXPECT_FALSE(isfile("stack"));
    touch("stack", "new, half written");
    EXPECT_TRUE(KXS_unbackup("stack~", "stack"));
    EXPECT_FALSE(isfile("stack~"));
    char buf[16] = {};
    int fd = open("stack", O_RDONLY);
    ASSERT_GE(fd, 0);
    // Three bytes is the length of "old". Five would mean the older backup had survived, and more
    // the half-written file.
    EXPECT_EQ(read(fd, buf, sizeof buf), 3);
    close(fd);
    EXPECT_STREQ(buf, "old");
    EXPECT_FALSE(KXS_backup("missing", "missing~"));
}

TEST_F(Files, AliasesAreLinksToTheTarget)
{
    touch("t");
    ASSERT_EQ(mkdir("d", 0755), 0);
    EXPECT_TRUE(KXS_createalias("t", "a"));
    EXPECT_TRUE(islink("a"));
    EXPECT_FALSE(KXS_createalias("t", "a"));       // the alias path exists
    EXPECT_FALSE(KXS_createalias("missing", "b")); // the target does not exist
    EXPECT_FALSE(KXS_createalias("t", "nodir/b")); // the alias's folder does not
    EXPECT_FALSE(KXS_createalias("t", "~nosuchuserkx/b"));
    EXPECT_TRUE(KXS_createalias("d", "d alias"));
    // An alias may lead to another alias; resolving "chain" below goes through "a" to the file
    // itself.
    EXPECT_TRUE(KXS_createalias("a", "chain"));

    KXExecPoint ep(nullptr, nullptr, nullptr);
    struct Case {
        const char *alias;
        std::string value;
        const char *result;
    } cases[] = {
        {"a", dir + "/t", ""},       {"chain", dir + "/t", ""},
        {"d alias", dir + "/d", ""}, {"nothere", "", "file not found"},
        {"", "", "file not found"},
    };
    for (const Case &c : cases) {
        result.getvalue().clear();
        ep.setsvalue(KXString(c.alias));
        KXS_resolvealias(ep);
        EXPECT_EQ(text(ep), c.value) << c.alias;
        EXPECT_EQ(resulttext(), c.result) << c.alias;
    }
    // An alias whose target has gone cannot be followed.
    ASSERT_EQ(unlink("t"), 0);
    ep.setsvalue(KXString("a"));
    KXS_resolvealias(ep);
    EXPECT_EQ(text(ep), "");
    // The link "a" still exists, so the message differs from the one for a name that is not there
    // at all.
    EXPECT_EQ(resulttext(), "can't get alias");
    // A name with a NUL byte inside names no file.
    ep.setsvalue(KXString("d\0x", 3));
    // The length of 3 carries the NUL into the value. Cut at the NUL, the name would be "d", a
    // folder that exists, and the call would succeed.
    KXS_resolvealias(ep);
    EXPECT_EQ(resulttext(), "file not found");
}

TEST_F(Files, MaskPermissionsAndNameForms)
{
    // KXS_umask returns the mask it replaces, which is how the old one is kept and later put back.
    // The mask holds for the whole process, so leaving it changed would affect later tests.
    uint32_t old = KXS_umask(027);
    EXPECT_EQ(KXS_getumask(), 027u);
    EXPECT_EQ(KXS_umask(old), 027u);
    KXS_setumask(077);
    ASSERT_TRUE(KXS_mkdir("private"));
    KXS_setumask(old);
    struct stat st;
    ASSERT_EQ(stat("private", &st), 0);
    // A new folder gets full permissions less the mask: 0777 without 077 is 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    touch("f");
    EXPECT_EQ(KXS_chmod("f", 0604), 0);
    ASSERT_EQ(stat("f", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_NE(KXS_chmod("missing", 0600), 0);
    EXPECT_FALSE(KXS_noperm("f"));
    // A missing file does not count as one without permission.
    EXPECT_FALSE(KXS_noperm("missing"));
    // The superuser passes permission checks whatever the mode, so the read-only case is tried
    // only for other users.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod("f", 0400), 0);
        EXPECT_TRUE(KXS_noperm("f"));
    }

    KXExecPoint ep(nullptr, nullptr, nullptr);
    ep.setsvalue(KXString("C:/PROGRA~1"));
    // Long and short path forms are the same here: both calls hand the value back unchanged, even
    // one that looks like a short name.
    KXS_longfilepath(ep);
    EXPECT_EQ(text(ep), "C:/PROGRA~1");
    KXS_shortfilepath(ep);
    EXPECT_EQ(text(ep), "C:/PROGRA~1");
    EXPECT_GT(KXS_getfreediskspace(), 0.0);
}

} // namespace
