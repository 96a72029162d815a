// The request and reply commands: their parse errors, and reading an event when none is handled.
#include "appleevents.h"

#include "error.h"
#include "handlerlist.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using kxtest::text;

// Checks how scripts holding request and reply commands parse, by feeding small handlers to a
// fresh handler list and looking at the returned status and the global error list. It also asks
// for parts of an event while none is being handled. Each test runs between opening and closing
// the scripting engine.
class AppleEventsTest : public ::testing::Test
{
  protected:
    void SetUp() override { kxtest::openscripting(); }
    void TearDown() override
    {
        // Events are cleared while the engine is still open, so this comes before closeengine.
        KXS_clearappleevents();
        kxtest::closeengine(true);
    }
};

TEST_F(AppleEventsTest, ParseErrors)
{
    const struct {
        const char *body;
        const char *error; // code,line,column
    } cases[] = {
        {"request", "345,2,8"},
        {"request \"1\" from program", "346,2,25"},
        {"request ae", "347,2,11"},
        {"request appleEvent color", "348,2,20"},
        {"request ae data with keyword", "345,2,29"},
        {"reply", "343,2,6"},
        {"reply \"x\" with keyword", "344,2,23"},
    };
    for (const auto &c : cases) {
        // The error list is global, so a code left by an earlier case could otherwise satisfy the
        // search below.
        KXperror->clear();
        std::string source = std::string("on t\n") + c.body + "\nend t\n";
        KXHandlerlist hl;
        EXPECT_EQ(hl.parse(nullptr, source.c_str()), PS_ERROR) << c.body;
        // With a newline in front of every entry, "345," matches at the start of a line and not
        // inside a line or column number.
        std::string all = "\n" + text(KXperror->getsvalue()) + "\n";
        std::string code = std::string(c.error).substr(0, 4);
        EXPECT_NE(all.find("\n" + code), std::string::npos) << c.body << "\n" << all;
    }
    for (const char *good :
         {"request ae data", "request appleEvent id with keyword \"evid\"",
          "request \"1\" from program \"x\"", "request \"1\" of application \"x\"", "request \"1\" \"x\"",
          "reply error \"x\"", "reply dialog \"x\" with \"errs\""}) {
        KXperror->clear();
        std::string source = std::string("on t\n") + good + "\nend t\n";
        KXHandlerlist hl;
        EXPECT_EQ(hl.parse(nullptr, source.c_str()), PS_NORMAL) << good << "\n"
                                                                << text(KXperror->getsvalue());
    }
}

TEST_F(AppleEventsTest, NothingToReadOutsideAnEvent)
{
    for (uint16_t what : {2, 3, 4, 6, 7}) {
        char *answer = KXS_request_ae(KXString("", 0), what);
        EXPECT_STREQ(answer, "No current Apple event") << what;
        // The caller owns the answer, even when it is this fixed message.
        delete[] answer;
    }
    EXPECT_FALSE(KXS_appleeventspending());
    EXPECT_FALSE(KXS_handleappleevents());
}

} // namespace
