// The save and revert commands run from a script: saving through the stack's saveStackRequest,
// reverting the front stack from its file, and the home stack that cannot be reverted.

#include "support/objecttree.h"

#include "stackfile.h"
#include "stacklist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

using namespace kxtest;

class SaveCommandsTest : public World
{
  protected:
    std::string folder;
    void SetUp() override
    {
        World::SetUp();
        char name[] = "/tmp/kxsavecmdXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override
    {
        KXtopstackptr = nullptr;
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        World::TearDown();
    }
};

TEST_F(SaveCommandsTest, RevertReloadsTheFrontStackFromItsFile)
{
    KXStack *doc = newstack("Doc");
    KXCard *card = newcard(doc, "One");
    doc->setcard(card);
    std::string path = folder + "/doc.kx";
    ASSERT_EQ(KXdispatcher->savestack(doc, path.c_str()), IO_NORMAL);
    doc->setname_cstring("Doc");
    newcard(doc, "Two"); // a change made after saving

    KXtopstackptr = doc;
    ASSERT_TRUE(home->domess("revert"));
    KXStack *again = KXdispatcher->findmainstackname(KXString("Doc"));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, doc);
    uint32_t n = 0;
    again->count(CT_CARD, CT_UNDEFINED, nullptr, n);
    EXPECT_EQ(n, 1);
    // The old stack is off the dispatcher's list; the test frees it.
    delete doc;

    // The home stack's family cannot be reverted.
    KXtopstackptr = home;
    setscript(home, "on doit\nglobal gResult\ntry\nrevert\ncatch e\nput item 1 of line 1 of e into gResult\n"
                    "end try\nend doit\n");
    home->message("doit");
    EXPECT_EQ(globaltext("gResult"), "512");
}

} // namespace
