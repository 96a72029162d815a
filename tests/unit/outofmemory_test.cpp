// Memory that runs out while a statement runs: under a lowered address-space limit, statements
// whose allocations a script sizes (replace in a large text, a long read, creating controls)
// fail with the out-of-memory error, which the script catches, and the engine goes on.

#include "button.h"
#include "error.h"
#include "execpoint.h"
#include "stack.h"
#include "startup.h"
#include "variable.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

using kxtest::globaltext;

// The process's address space now, in bytes.
uint64_t addressspace()
{
    unsigned long pages = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (f != nullptr) {
        if (fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

class OutOfMemory : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;
    rlimit saved{};

    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's allocator reserves its own address space";
#endif
        kxtest::openscripting();
        stack = kxtest::liststack("Memory");
        kxtest::numberedcards(stack, 1);
        KXdefaultstackptr = KXstaticdefaultstackptr = stack;
        KXtemplatebutton = new KXButton;
        ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    }
    void TearDown() override
    {
        if (stack == nullptr)
            return;
        setrlimit(RLIMIT_AS, &saved);
        kxtest::freeglobals();
        kxtest::closeengine(true);
        delete KXtemplatebutton;
        KXtemplatebutton = nullptr;
    }

    // Sends the message to the stack with the address space limited to what is in use now
    // and room more bytes; the limit is lifted again before the answer is looked at.
    void sendlimited(const char *message, uint64_t room)
    {
        rlimit low = saved;
        low.rlim_cur = rlim_t(addressspace() + room);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
        stack->message(message);
        setrlimit(RLIMIT_AS, &saved);
    }
};

// Each case runs its statement in a try and answers the first item of the innermost error line
// (1: out of memory), or "done" when the statement ran through.
const char *const kScript =
    "on build\n"
    "  global gBig\n"
    "  put \"x\" into gBig\n"
    "  repeat 26 times\n"
    "    put gBig after gBig\n"
    "  end repeat\n"
    "end build\n"
    "on replacing\n"
    "  global gBig, gOut\n"
    "  try\n"
    "    replace \"x\" with \"yy\" in gBig\n"
    "    put \"done\" into gOut\n"
    "  catch e\n"
    "    put item 1 of line 1 of e into gOut\n"
    "  end try\n"
    "end replacing\n"
    "on reading\n"
    "  global gOut\n"
    "  open file \"/dev/zero\" for binary read\n"
    "  try\n"
    "    read from file \"/dev/zero\" for 1500000000\n"
    "    put \"done\" into gOut\n"
    "  catch e\n"
    "    put item 1 of line 1 of e into gOut\n"
    "  end try\n"
    "  close file \"/dev/zero\"\n"
    "end reading\n"
    "on creating\n"
    "  global gOut\n"
    "  try\n"
    "    repeat 1000000 times\n"
    "      create button\n"
    "    end repeat\n"
    "    put \"done\" into gOut\n"
    "  catch e\n"
    "    put item 1 of line 1 of e into gOut\n"
    "  end try\n"
    "end creating\n"
    "on after\n"
    "  global gBig, gOut\n"
    "  put the number of chars of gBig & \",\" & (the number of buttons > 0) into gOut\n"
    "end after\n";

TEST_F(OutOfMemory, StatementsFailWithACatchableError)
{
    kxtest::setscript(stack, kScript);
    stack->message("build");
    ASSERT_EQ(globaltext("gBig").size(), size_t(1) << 26);

    struct Case {
        const char *message;
        uint64_t room;
    };
    for (const Case &c :
         {Case{"replacing", 48u << 20}, Case{"reading", 48u << 20}, Case{"creating", 8u << 20}}) {
        SCOPED_TRACE(c.message);
        kxtest::clearglobal("gOut");
        sendlimited(c.message, c.room);
        EXPECT_EQ(globaltext("gOut"), "1");
    }
    // The engine goes on: the text the failed replace worked on is as it was.
    KXeerror->clear();
    stack->message("after");
    EXPECT_EQ(globaltext("gOut"), std::to_string(1 << 26) + ",true");
}

} // namespace
