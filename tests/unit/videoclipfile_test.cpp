// The temporary file a video clip's bytes are written to for playing: a new file of the user's
// alone, never one already there (nor a link planted under a name the engine would use), and
// none at all while file access is off.
#include "support/objecttree.h"

#include "startup.h"
#include "stream.h"
#include "videoclip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

class VideoClipFileTest : public ::testing::Test
{
  protected:
    std::string folder;
    std::string oldtmp;
    bool hadtmp = false;
    void SetUp() override
    {
        kxtest::openscripting();
        char name[] = "/tmp/kxclipfileXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        const char *env = getenv("TMPDIR");
        hadtmp = env != nullptr;
        if (hadtmp)
            oldtmp = env;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        KXnofiles = false;
        if (hadtmp)
            setenv("TMPDIR", oldtmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        kxtest::closeengine(true);
    }
    std::vector<std::string> entries()
    {
        std::vector<std::string> names;
        DIR *d = opendir(folder.c_str());
        for (dirent *e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        if (d != nullptr)
            closedir(d);
        return names;
    }
};

TEST_F(VideoClipFileTest, BytesGoToANewPrivateFileAndNoneWhileFileAccessIsOff)
{
    const std::string bytes = "scripted movie 60,600,16,16";
    KXVideoClip clip;
    IO_header *in = KXS_fakeopen(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(clip.import("clip", in));
    KXS_close(in);

    // Names a counter would give, taken by links to a file of the user's.
    std::string victim = folder + "/victim";
    std::ofstream(victim) << "keep";
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(symlink(victim.c_str(), (folder + "/tmp" + std::to_string(i)).c_str()), 0);

    mode_t mask = umask(022);
    char *first = clip.getfile();
    char *second = clip.getfile();
    umask(mask);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(std::string(first), std::string(second));
    for (const char *path : {first, second}) {
        struct stat st;
        ASSERT_EQ(lstat(path, &st), 0) << path;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        // Read and written by the user alone, whatever the mask.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str(), bytes);
        EXPECT_EQ(std::string(path).rfind(folder + "/", 0), 0u) << path;
    }
    std::ifstream kept(victim);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "keep");
    unlink(first);
    unlink(second);
    delete[] first;
    delete[] second;

    // While file access is off no file is made.
    size_t before = entries().size();
    KXnofiles = true;
    EXPECT_EQ(clip.getfile(), nullptr);
    EXPECT_EQ(entries().size(), before);
}

} // namespace
