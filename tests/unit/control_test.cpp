// Control structures and declarations: small handlers are compiled by the handler list and run
// without an object. Values are observed through declared globals; raw statuses by running a
// handler's statements one by one on an exec point.

#include "controlstruct.h"
#include "debugger.h"
#include "error.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "handler.h"
#include "handlerlist.h"
#include "memorybackend.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "startup.h"
#include "uidc.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

std::string text(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

std::string firstline(KXError *list)
{
    std::string all = text(list->getsvalue());
    return all.substr(0, all.find('\n'));
}

class ControlTest : public ::testing::Test
{
  protected:
    std::string source;
    KXHandlerlist *hl = nullptr;

    void SetUp() override
    {
        KXU_initcasetables();
        KXperror = new KXError;
        KXeerror = new KXError;
        KXexitall = false;
        KXtrace = false;
        KXnbreakpoints = 0;
        KXtrylock = 0;
        hl = new KXHandlerlist;
    }
    void TearDown() override
    {
        delete hl;
        delete KXperror;
        delete KXeerror;
        KXperror = KXeerror = nullptr;
        while (KXglobals != nullptr) {
            KXVariable *v = KXglobals;
            KXglobals = v->next;
            delete v;
        }
        KXexitall = false;
    }

    // Compiles "on t" with the given body, the globals g, out, i and x declared first.
    Parse_stat compile(const std::string &body)
    {
        source = "on t\nglobal g, out, i, x, a\n" + body + "\nend t\n";
        return hl->parse(nullptr, source.c_str());
    }

    KXHandler *handler()
    {
        KXHandler *h = nullptr;
        hl->findhandler(HT_MESSAGE, KXString("t"), h);
        return h;
    }

    // Runs the handler as message delivery would.
    Exec_stat run(const std::string &body)
    {
        EXPECT_EQ(compile(body), PS_NORMAL) << body << "\n" << text(KXperror->getsvalue());
        KXHandler *h = handler();
        if (h == nullptr)
            return ES_NOT_FOUND;
        KXExecPoint ep(nullptr, hl, h);
        return h->exec(ep, nullptr);
    }

    // Runs the statements after the global line directly; the first status other than 1.
    Exec_stat runraw(const std::string &body, bool casesensitive = false)
    {
        EXPECT_EQ(compile(body), PS_NORMAL) << body << "\n" << text(KXperror->getsvalue());
        KXHandler *h = handler();
        if (h == nullptr)
            return ES_NOT_FOUND;
        KXExecPoint ep(nullptr, hl, h);
        ep.setcasesensitive(casesensitive);
        for (KXStatement *s = h->getstatements(); s != nullptr; s = s->next) {
            Exec_stat stat = s->exec(ep);
            if (stat != ES_NORMAL || KXexitall)
                return stat;
        }
        return ES_NORMAL;
    }

    std::string global(const char *name)
    {
        KXVariable *v = KXVariable::lookupglobal(KXString(name));
        if (v == nullptr || v->value.format == VF_UNDEFINED || v->value.format == VF_ARRAY)
            return "";
        KXExecPoint ep;
        v->value.ensure_string(ep);
        return text(v->value.svalue);
    }
};

struct RunCase {
    const char *body;
    const char *out; // the value of the global "out" afterwards
};

[[maybe_unused]] void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.body;
}

// ---- if --------------------------------------------------------------------------------------

TEST_F(ControlTest, IfForms)
{
    const RunCase cases[] = {
        {"if true then put 1 into out", "1"},
        {"if TrUe then put 1 into out else put 2 into out", "1"},
        {"if \"yes\" then put 1 into out else put 2 into out", "2"},
        {"if 1 then put 1 into out else put 2 into out", "2"},
        {"if empty then put 1 into out else put 2 into out", "2"},
        {"if false then put 1 into out\nelse put 2 into out", "2"},
        {"if true then put 1 after out\nelse put 2 after out\nput 3 after out", "13"},
        // A statement after a one-line then belongs to the enclosing block.
        {"if false then put 1 after out\nput 2 after out", "2"},
        {"if true then\nput 1 after out\nput 2 after out\nend if", "12"},
        {"if false then\nput 1 after out\nelse\nput 2 after out\nput 3 after out\nend if\nput 4 after out",
         "234"},
        {"if true then\nput 1 after out\nelse put 2 after out\nput 3 after out", "13"},
        {"if false\nthen put 1 after out\nelse put 2 after out", "2"},
        {"if true\nthen\nput 1 after out\nend if", "1"},
        {"if 1 < 2 then put \"a\" into out else put \"b\" into out", "a"},
        {"if false then put 1 after out else if true then put 2 after out else put 3 after out", "2"},
    };
    for (const RunCase &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_NORMAL) << c.body;
        EXPECT_EQ(global("out"), c.out) << c.body;
    }
}

TEST_F(ControlTest, IfConditionFailureReportsBothLines)
{
    EXPECT_EQ(runraw("if 1 + \"q\" then put 1 into out"), ES_ERROR);
    // The operator's own line comes first; the if adds 252 with its own position.
    std::string all = text(KXeerror->getsvalue());
    EXPECT_NE(all.find("252,3,1"), std::string::npos) << all;
}

// ---- repeat ------------------------------------------------------------------------------------

TEST_F(ControlTest, RepeatCountsAndConditions)
{
    const RunCase cases[] = {
        {"repeat 3 times\nput \"x\" after out\nend repeat", "xxx"},
        {"repeat 2.5 times\nput \"x\" after out\nend repeat", "xxx"},
        {"repeat 2.4\nput \"x\" after out\nend repeat", "xx"},
        {"repeat -2.5 times\nput \"x\" after out\nend repeat", ""},
        {"repeat 0 times\nput \"x\" after out\nend repeat", ""},
        {"repeat for 2 times\nput \"x\" after out\nend repeat", "xx"},
        // The count is fixed before the first iteration.
        {"put 2 into g\nrepeat g times\nput 5 into g\nput \"x\" after out\nend repeat", "xx"},
        {"put 0 into i\nrepeat while i < 3\nput i + 1 into i\nput i after out\nend repeat", "123"},
        {"put 0 into i\nrepeat until i is 3\nput i + 1 into i\nput i after out\nend repeat", "123"},
        {"put 0 into i\nrepeat\nput i + 1 into i\nif i > 4 then exit repeat\nput i after out\nend repeat",
         "1234"},
        {"put 0 into i\nrepeat forever\nput i + 1 into i\nif i is 2 then next repeat\nif i > 3 then exit "
         "repeat\nput i after out\nend repeat",
         "13"},
    };
    for (const RunCase &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_NORMAL) << c.body;
        EXPECT_EQ(global("out"), c.out) << c.body;
    }
}

TEST_F(ControlTest, RepeatWith)
{
    const RunCase cases[] = {
        {"repeat with i = 1 to 3\nput i after out\nend repeat", "123"},
        {"repeat with i = 3 down to 1\nput i after out\nend repeat", "321"},
        {"repeat with i = 1 to 4 step 2\nput i after out\nend repeat", "135"},
        {"repeat with i = 5 to 1\nput i after out\nend repeat", ""},
        {"repeat with i = 10 down to 4 step -3\nput i & \",\" after out\nend repeat", "10,7,4,"},
        // Changing the variable in the body changes where the loop goes on.
        {"repeat with i = 1 to 10\nput i after out\nput i + 3 into i\nend repeat", "159"},
        // Start, end and step are evaluated once.
        {"put 3 into g\nrepeat with i = 1 to g\nput 10 into g\nput i after out\nend repeat", "123"},
    };
    for (const RunCase &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_NORMAL) << c.body;
        EXPECT_EQ(global("out"), c.out) << c.body;
    }
}

TEST_F(ControlTest, RepeatWithErrors)
{
    struct {
        const char *body;
        const char *error;
    } cases[] = {
        {"repeat with i = 1 to 3 step 0\nend repeat", "495,3,1"},
        {"repeat with i = \"a\" to 3\nend repeat", "494,3,1"},
        {"repeat with i = 1 to \"b\"\nend repeat", "493,3,1"},
        {"repeat with i = 1 to 3 step \"c\"\nend repeat", "495,3,1"},
        {"repeat \"z\" times\nend repeat", "489,3,1"},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(runraw(c.body), ES_ERROR) << c.body;
        std::string all = text(KXeerror->getsvalue());
        EXPECT_NE(all.find(c.error), std::string::npos) << c.body << "\n" << all;
    }
}

TEST_F(ControlTest, RepeatForEachText)
{
    const RunCase cases[] = {
        {"repeat for each item x in \"a,b,\"\nput \"[\" & x & \"]\" after out\nend repeat", "[a][b]"},
        {"repeat for each item x in \",a\"\nput \"[\" & x & \"]\" after out\nend repeat", "[][a]"},
        {"repeat for each item x in empty\nput \"[\" & x & \"]\" after out\nend repeat", ""},
        {"repeat for each line x in \"one\" & return & \"two\" & return\nput \"[\" & x & \"]\" after "
         "out\nend "
         "repeat",
         "[one][two]"},
        {"repeat for each char x in \"abc\"\nput x & \".\" after out\nend repeat", "a.b.c."},
        {"repeat for each byte x in \"ab\"\nput x & \".\" after out\nend repeat", "a.b."},
        {"repeat for each word x in \"  one \" & quote & \"two three\" & quote & \"  four \"\nput \"[\" & x "
         "& "
         "\"]\" after out\nend repeat",
         "[one][\"two three\"][four]"},
        {"repeat for each token x in \"put 12 into y\"\nput \"[\" & x & \"]\" after out\nend repeat",
         "[put][12][into][y]"},
        // The container is walked as it was when the loop began.
        {"put \"a,b,c\" into g\nrepeat for each item x in g\nput \"z\" into g\nput x after out\nend repeat",
         "abc"},
        {"repeat for each item x in \"a,b,c\"\nif x is \"b\" then next repeat\nput x after out\nend repeat",
         "ac"},
        {"repeat for each item x in \"a,b,c\"\nif x is \"b\" then exit repeat\nput x after out\nend repeat",
         "a"},
    };
    for (const RunCase &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_NORMAL) << c.body;
        EXPECT_EQ(global("out"), c.out) << c.body;
    }
}

TEST_F(ControlTest, RepeatForEachLeavesLastChunkInVariable)
{
    const RunCase cases[] = {
        {"repeat for each item x in \"a,b,\"\nend repeat\nput x into out", "b"},
        {"repeat for each item x in \"a,b,c\"\nif x is \"b\" then exit repeat\nend repeat\nput x into out",
         "b"},
        {"put \"old\" into x\nrepeat for each item x in empty\nend repeat\nput x into out", ""},
        {"repeat for each word x in \"p q\"\nend repeat\nput x into out", "q"},
    };
    for (const RunCase &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_NORMAL) << c.body;
        EXPECT_EQ(global("out"), c.out) << c.body;
    }
}

TEST_F(ControlTest, RepeatForEachElementAndKey)
{
    const RunCase cases[] = {
        {"put \"b\" into a[2]\nput \"a\" into a[1]\nput \"c\" into a[3]\nrepeat for each element x in a\nput "
         "x "
         "after out\nend repeat",
         "abc"},
        {"put \"b\" into a[2]\nput \"a\" into a[1]\nrepeat for each key x in a\nput x after out\nend "
         "repeat\nif "
         "out is \"12\" or out is \"21\" then put \"ok\" into out",
         "ok"},
        {"put \"text\" into g\nrepeat for each element x in g\nput \"!\" after out\nend repeat", ""},
        {"put \"text\" into g\nrepeat for each key x in g\nput \"!\" after out\nend repeat", ""},
        // The body may change the array being walked.
        {"put 1 into a[1]\nput 2 into a[2]\nrepeat for each element x in a\nput empty into a\nput x after "
         "out\nend repeat",
         "12"},
    };
    for (const RunCase &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_NORMAL) << c.body;
        EXPECT_EQ(global("out"), c.out) << c.body;
    }
}

// ---- statuses ------------------------------------------------------------------------------------

TEST_F(ControlTest, RawStatuses)
{
    struct {
        const char *body;
        Exec_stat status;
    } cases[] = {
        {"next repeat", ES_NEXT_REPEAT},
        {"exit repeat", ES_EXIT_REPEAT},
        {"exit t", ES_EXIT_HANDLER},
        {"exit switch", ES_EXIT_SWITCH},
        {"break", ES_EXIT_SWITCH},
        {"pass t", ES_PASS},
        {"pass t to top", ES_PASS_ALL},
        {"throw \"x\"", ES_ERROR},
        {"global q", ES_NORMAL},
        {"local q = 1", ES_NORMAL},
        // A repeat consumes 2 and 3 and hands up 4 and above.
        {"repeat 3\nbreak\nend repeat", ES_EXIT_SWITCH},
        {"repeat 3\nexit t\nend repeat", ES_EXIT_HANDLER},
        {"repeat 3\npass t\nend repeat", ES_PASS},
        {"repeat 3\nexit repeat\nend repeat", ES_NORMAL},
        {"repeat 3\nnext repeat\nend repeat", ES_NORMAL},
        // A switch consumes 5 only.
        {"switch\ncase true\nbreak\nend switch", ES_NORMAL},
        {"switch\ncase true\nexit repeat\nend switch", ES_EXIT_REPEAT},
        {"if true then next repeat", ES_NEXT_REPEAT},
        {"if false then next repeat else exit t", ES_EXIT_HANDLER},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(runraw(c.body), c.status) << c.body;
    }
}

// A window system in memory whose interrupt key is found down from the given asking on.
class AbortKeys : public KXMemoryBackend
{
  public:
    int checks = 0;
    int downat = 0;
    std::function<void()> asked;
    bool cancelkey() override
    {
        asked();
        return ++checks >= downat;
    }
};

// The screen device over it, open; it looks at the window system at every asking, not only
// twice a second.
class AbortScreen : public KXUIDC
{
  public:
    AbortKeys *keys;
    int &checks;
    int &downat;

    AbortScreen() : AbortScreen(new AbortKeys) {}
    explicit AbortScreen(AbortKeys *backend)
        : KXUIDC(backend), keys(backend), checks(backend->checks), downat(backend->downat)
    {
        // Opening notes the screen's facts in the process-wide settings: they stay as they were.
        bool hashiview = KXhashiview;
        KXRectangle wbr = KXwbr;
        open();
        KXhashiview = hashiview;
        KXwbr = wbr;
        keys->asked = [this] { abortlook = 0; };
    }
};

// The screen device is asked at every KX_ABORTKEY_EVERY-th check; the key found down at the
// second asking ends each form of loop after that many iterations, with error 488.
TEST_F(ControlTest, InterruptKeyEndsRepeatWith488AfterTheIteration)
{
    std::string items(999, ',');
    const std::string cases[] = {
        "repeat 1000 times\nadd 1 to out\nend repeat",
        "repeat with i = 1 to 1000\nadd 1 to out\nend repeat",
        "repeat for each item x in \"" + items + "x\"\nadd 1 to out\nend repeat",
        "repeat forever\nadd 1 to out\nend repeat",
    };
    for (const std::string &body : cases) {
        TearDown();
        SetUp();
        AbortScreen screen;
        screen.downat = 2;
        KXscreen = &screen;
        KXabortkeychecks = 0;
        Exec_stat stat = runraw(body.c_str());
        KXscreen = KXU_idledevice();
        EXPECT_EQ(stat, ES_ERROR) << body;
        EXPECT_EQ(screen.checks, 2) << body;
        EXPECT_EQ(global("out"), std::to_string(2 * KX_ABORTKEY_EVERY)) << body;
        // The repeat is on line 3 of the handler.
        EXPECT_EQ(firstline(KXeerror), "488,3,1") << body;
    }
}

// Breakpoints set but tracing off: a failing part is reported to the debugger once and then
// stands, instead of being evaluated again for ever.
TEST_F(ControlTest, FailingPartWithBreakpointsButNoTracingStands)
{
    KXnbreakpoints = 1;
    Exec_stat stat = runraw("repeat 1 + \"q\" times\nput 1 into out\nend repeat");
    KXnbreakpoints = 0;
    KXerrorlock = 0;
    EXPECT_EQ(stat, ES_ERROR);
    EXPECT_EQ(global("out"), "");
}

TEST_F(ControlTest, ExitToTopUnwindsEveryLoop)
{
    EXPECT_EQ(runraw("repeat 5\nrepeat with i = 1 to 5\nput \"x\" after out\nexit to top\nend repeat\nend "
                     "repeat\nput \"after\" after out"),
              ES_NORMAL);
    EXPECT_TRUE(KXexitall);
    EXPECT_EQ(global("out"), "x");
    EXPECT_TRUE(KXeerror->isempty());
}

TEST_F(ControlTest, NextRepeatOutsideLoopFailsTheHandler)
{
    EXPECT_EQ(run("next repeat"), ES_ERROR);
    EXPECT_EQ(firstline(KXeerror).substr(0, 4), "241,");
}

TEST_F(ControlTest, BreakInRepeatEndsTheHandlerNormally)
{
    EXPECT_EQ(run("repeat 3\nput \"x\" after out\nbreak\nend repeat\nput \"y\" after out"), ES_NORMAL);
    EXPECT_EQ(global("out"), "x");
}

// ---- switch --------------------------------------------------------------------------------------

TEST_F(ControlTest, SwitchForms)
{
    const RunCase cases[] = {
        {"switch \"b\"\ncase \"a\"\nput 1 after out\nbreak\ncase \"b\"\nput 2 after out\nbreak\ndefault\nput "
         "3 "
         "after out\nend switch",
         "2"},
        {"switch \"z\"\ncase \"a\"\nput 1 after out\nbreak\ndefault\nput 3 after out\nend switch", "3"},
        {"switch \"z\"\ncase \"a\"\nput 1 after out\nend switch", ""},
        // Fall-through across later cases.
        {"switch 1\ncase 1\nput 1 after out\ncase 2\nput 2 after out\nbreak\ncase 3\nput 3 after out\nend "
         "switch",
         "12"},
        // Without an expression the first true case runs.
        {"put 5 into g\nswitch\ncase g < 3\nput \"small\" into out\nbreak\ncase g < 10\nput \"medium\" into "
         "out\nbreak\ndefault\nput \"large\" into out\nend switch",
         "medium"},
        {"switch \"ABC\"\ncase \"abc\"\nput \"hit\" into out\nend switch", "hit"},
        // Numbers compare as their text.
        {"switch 2 + 3\ncase \"5\"\nput \"five\" into out\nend switch", "five"},
        {"switch \"5.0\"\ncase 5\nput \"five\" into out\nend switch", ""},
        // A default before the cases.
        {"switch \"q\"\ndefault\nput \"d\" after out\ncase \"a\"\nput \"a\" after out\nend switch", "da"},
    };
    for (const RunCase &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_NORMAL) << c.body;
        EXPECT_EQ(global("out"), c.out) << c.body;
    }
}

TEST_F(ControlTest, SwitchRespectsCaseSensitive)
{
    EXPECT_EQ(runraw("switch \"ABC\"\ncase \"abc\"\nput \"hit\" into out\nend switch", true), ES_NORMAL);
    EXPECT_EQ(global("out"), "");
    TearDown();
    SetUp();
    EXPECT_EQ(runraw("switch \"abc\"\ncase \"abc\"\nput \"hit\" into out\nend switch", true), ES_NORMAL);
    EXPECT_EQ(global("out"), "hit");
}

// ---- try, throw ---------------------------------------------------------------------------------

TEST_F(ControlTest, ThrowArrivesUnchangedInCatch)
{
    EXPECT_EQ(
        run("try\nif true then\nthrow \"my error\"\nend if\ncatch g\nput g into out\nfinally\nput \"f\" "
            "after out\nend try"),
        ES_NORMAL);
    EXPECT_EQ(global("out"), "my errorf");
    EXPECT_TRUE(KXeerror->isempty());
    EXPECT_EQ(KXtrylock, 0);
}

TEST_F(ControlTest, FailingStatementIsCaught)
{
    EXPECT_EQ(run("try\nput 1 + \"q\" into x\nput \"not reached\" into out\ncatch g\nput \"caught\" into "
                  "out\nend try\nput \"on\" after out"),
              ES_NORMAL);
    EXPECT_EQ(global("out"), "caughton");
    EXPECT_FALSE(global("g").empty());
    EXPECT_TRUE(KXeerror->isempty());
}

TEST_F(ControlTest, TryWithoutCatchSwallowsAndRunsFinally)
{
    EXPECT_EQ(run("try\nthrow \"e\"\nfinally\nput \"f\" into out\nend try"), ES_NORMAL);
    EXPECT_EQ(global("out"), "f");
    EXPECT_TRUE(KXeerror->isempty());
}

TEST_F(ControlTest, PassInCatchRethrowsAndRunsFinally)
{
    EXPECT_EQ(runraw("try\nthrow \"boom\"\ncatch g\npass t\nfinally\nput \"f\" into out\nend try"), ES_ERROR);
    EXPECT_EQ(global("out"), "f");
    // The try statement is on line 3, column 1.
    EXPECT_EQ(text(KXeerror->getsvalue()), "boom\n603,3,1");
}

TEST_F(ControlTest, ExitRepeatInsideTryRunsFinallyThenLeavesLoop)
{
    EXPECT_EQ(
        run("repeat 3\ntry\nput \"t\" after out\nexit repeat\nfinally\nput \"f\" after out\nend try\nend "
            "repeat"),
        ES_NORMAL);
    EXPECT_EQ(global("out"), "tf");
}

TEST_F(ControlTest, ExitRepeatInsideFinallyIsSwallowed)
{
    EXPECT_EQ(
        run("repeat 2\ntry\nput \"t\" after out\nfinally\nexit repeat\nput \"no\" after out\nend try\nput "
            "\"a\" after out\nend repeat"),
        ES_NORMAL);
    EXPECT_EQ(global("out"), "tata");
}

TEST_F(ControlTest, FailureInCatchStandsWithCode603)
{
    EXPECT_EQ(
        runraw("try\nthrow \"x\"\ncatch g\nput 1 + \"q\" into out\nfinally\nput \"f\" into out\nend try"),
        ES_ERROR);
    EXPECT_EQ(global("out"), "");
    std::string all = text(KXeerror->getsvalue());
    EXPECT_EQ(all.substr(all.rfind('\n') + 1), "603,3,1") << all;
    EXPECT_EQ(KXtrylock, 0);
}

TEST_F(ControlTest, ThrowTextIsNotExtendedByOuterLevels)
{
    EXPECT_EQ(run("repeat 2\nif true then\nthrow \"bare\"\nend if\nend repeat"), ES_ERROR);
    EXPECT_EQ(text(KXeerror->getsvalue()), "bare");
}

TEST_F(ControlTest, ThrowLocatesTheError)
{
    struct {
        const char *body;
        uint16_t line, column;
    } cases[] = {
        // The throw statement's own position, however deep it stands.
        {"repeat 2\nif true then\n  throw \"oops\"\nend if\nend repeat", 5, 1},
        {"throw \"oops\"", 3, 1},
        // A do text's first line is line 0: the do statement's position.
        {"put 1 into x\n  do \"throw\" && quote & \"oops\" & quote", 4, 1},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_ERROR) << c.body;
        EXPECT_EQ(text(KXeerror->getsvalue()), "oops") << c.body;
        uint16_t line = 0, column = 0;
        KXeerror->geterrorloc(line, column);
        EXPECT_EQ(line, c.line) << c.body;
        EXPECT_EQ(column, c.column) << c.body;
    }
}

// ---- declarations ---------------------------------------------------------------------------------

TEST_F(ControlTest, LocalsAndConstants)
{
    const RunCase cases[] = {
        {"local v = 5\nput v into out", "5"},
        {"local v = -5, w = \"q r\"\nput v & w into out", "-5q r"},
        {"local v\nput v into out", ""},
        {"constant k = 7\nput k * 2 into out", "14"},
        {"constant k = \"txt\"\nput k into out", "txt"},
    };
    for (const RunCase &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.body), ES_NORMAL) << c.body;
        EXPECT_EQ(global("out"), c.out) << c.body;
    }
}

TEST_F(ControlTest, ScriptLevelDeclarations)
{
    source = "global sg\nlocal sl = 3\nconstant sk = 4\non t\nglobal out\nput sl + sk into out\nput 9 into "
             "sg\nend t\n";
    ASSERT_EQ(hl->parse(nullptr, source.c_str()), PS_NORMAL) << text(KXperror->getsvalue());
    KXHandler *h = handler();
    ASSERT_NE(h, nullptr);
    KXExecPoint ep(nullptr, hl, h);
    EXPECT_EQ(h->exec(ep, nullptr), ES_NORMAL);
    EXPECT_EQ(global("out"), "7");
    EXPECT_EQ(global("sg"), "9");
}

// ---- parse errors -----------------------------------------------------------------------------------

TEST_F(ControlTest, ParseErrors)
{
    // The body starts on line 3. The structure's own line is in the list (an inner cause, such as
    // the expression parser's, may come first); at a line end the column is that of the last token.
    struct {
        const char *body;
        const char *error; // code,line,column of the first line
    } cases[] = {
        {"if true put 1 into out", "189,3,9"},
        {"if true then\nput 1 into out\nend repeat", "190,5,5"},
        {"if true then\ncase", "190,4,1"},
        {"if true then 12", "188,3,14"},
        {"repeat with 1 = 1 to 3\nend repeat", "338,3,13"},
        {"repeat with pi = 1 to 3\nend repeat", "330,3,13"},
        {"repeat with i 1 to 3\nend repeat", "335,3,15"},
        {"repeat with i =", "328,3,15"},
        {"repeat with i = 1 from 3\nend repeat", "337,3,19"},
        {"repeat with i = 1 down 3\nend repeat", "331,3,24"},
        {"repeat for each foo x in \"a\"\nend repeat", "320,3,17"},
        {"repeat for each item x of \"a\"\nend repeat", "333,3,24"},
        {"repeat 3\nput 1 into out\nend if", "339,5,5"},
        {"repeat 3\nthen", "325,4,1"},
        {"repeat 3\n12", "334,4,1"},
        {"switch 1\ncase 1\nend if", "414,5,5"},
        {"switch 1\nthen", "409,4,1"},
        // A case expression that fails part way is freed (the sanitizer build sees a leak).
        {"switch\ncase (", "409,4,6"},
        {"try\nelse", "425,4,1"},
        {"try\nend if", "428,4,5"},
        {"try\ncatch 12", "219,4,7"},
        {"throw", "419,3,1"},
        {"exit foo", "97,3,6"},
        {"exit", "97,3,1"},
        {"exit to", "98,3,6"},
        {"exit to foo", "97,3,9"},
        {"next", "255,3,1"},
        {"next foo", "256,3,6"},
        {"pass foo", "269,3,6"},
        {"pass t to", "269,3,8"},
        {"global 12", "148,3,8"},
        {"global q r", "399,3,10"},
        {"constant c", "57,3,10"},
        {"constant c =", "56,3,12"},
        {"local v =", "218,3,9"},
        {"local v, v", "220,3,10"},
        {"local pi", "219,3,7"},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(compile(c.body), PS_ERROR) << c.body;
        std::string all = "\n" + text(KXperror->getsvalue()) + "\n";
        bool found = all.find("\n" + std::string(c.error) + "\n") != std::string::npos ||
                     all.find("\n" + std::string(c.error) + ",") != std::string::npos;
        EXPECT_TRUE(found) << c.body << "\n" << all;
    }
}

TEST_F(ControlTest, BadControlFormWritesToStandardError)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(compile("repeat step 3\nend repeat"), PS_ERROR);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Repeat: ERROR bad control form\n");
}

TEST_F(ControlTest, LineCounts)
{
    ASSERT_EQ(
        compile("if true then\nput 1 into out\nput 2 into out\nelse\nput 3 into out\nend if\nrepeat 2\nput 1 "
                "into out\nend repeat\nexit t"),
        PS_NORMAL);
    KXStatement *s = handler()->getstatements(); // global
    EXPECT_EQ(s->linecount(), 0);
    EXPECT_EQ(s->next->linecount(), 3);       // if
    EXPECT_EQ(s->next->next->linecount(), 1); // repeat
    EXPECT_EQ(s->next->next->next->linecount(), 0);
}

// ---- deep nesting ----------------------------------------------------------------------------

// n structures of one kind nested in one another around "put 1 into out".
std::string nested(const std::string &open, const std::string &close, int n)
{
    std::string body;
    for (int i = 0; i < n; i++)
        body += open + "\n";
    body += "put 1 into out\n";
    for (int i = 0; i < n; i++)
        body += close + "\n";
    return body;
}

struct NestingCase {
    const char *open;  // the lines that open one level
    const char *close; // the line that closes it
    int linesperlevel;
    const char *code; // the parse error of the structure one level too deep
};

const NestingCase nestingcases[] = {
    {"if true then", "end if", 1, "186"},
    {"repeat 1", "end repeat", 1, "319"},
    {"try", "end try", 1, "425"},
    {"switch\ncase true", "end switch", 2, "411"},
};

TEST_F(ControlTest, NestingBeyondTheLimitIsAParseErrorNotACrash)
{
    for (const NestingCase &c : nestingcases) {
        SCOPED_TRACE(c.open);
        TearDown();
        SetUp();
        EXPECT_EQ(run(nested(c.open, c.close, 500)), ES_NORMAL) << firstline(KXeerror);
        EXPECT_EQ(global("out"), "1");
        // The structure that opens level 501 is refused where it stands (the body starts on
        // line 3); each enclosing level then reports its failed statement.
        const std::string where =
            std::string(c.code) + "," + std::to_string(3 + 500 * c.linesperlevel) + ",1,";
        for (int depth : {501, 70000}) {
            TearDown();
            SetUp();
            EXPECT_EQ(compile(nested(c.open, c.close, depth)), PS_ERROR) << depth;
            EXPECT_EQ(firstline(KXperror).rfind(where, 0), 0u) << depth << ": " << firstline(KXperror);
        }
    }
}

// Running nested structures uses the machine stack like handler calls do, and is guarded the same
// way: a structure that would start beyond the recursion limit fails with error 2.
TEST_F(ControlTest, RunningDeepStructuresIsGuardedLikeHandlerCalls)
{
    const uint32_t oldlimit = KXrecursionlimit;
    for (const NestingCase &c : nestingcases) {
        SCOPED_TRACE(c.open);
        TearDown();
        SetUp();
        ASSERT_EQ(compile(nested(c.open, c.close, 200)), PS_NORMAL) << firstline(KXperror);
        KXrecursionlimit = 4000;
        KXExecPoint ep(nullptr, hl, handler());
        Exec_stat stat = handler()->exec(ep, nullptr);
        KXrecursionlimit = oldlimit;
        if (std::string(c.open) == "try") {
            // The try around it catches the failure.
            EXPECT_EQ(stat, ES_NORMAL);
        } else {
            EXPECT_EQ(stat, ES_ERROR);
            EXPECT_EQ(firstline(KXeerror).rfind("2,", 0), 0u) << firstline(KXeerror);
        }
        EXPECT_EQ(global("out"), "");
        EXPECT_EQ(KXtrylock, 0);
    }
}

// An "else if" chain is not nesting: any length compiles, runs, counts its lines and is freed.
TEST_F(ControlTest, ElseIfChainsOfAnyLength)
{
    // Longer than a recursion per link could take on the machine stack.
    const int links = 70000;
    struct {
        bool oneline;
        int chosen; // the link whose condition is true, or -1 for none
        const char *out;
    } cases[] = {
        {false, links - 1, "69999"},
        {true, -1, "none"},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        const std::string then = c.oneline ? " then " : " then\n";
        const std::string sep = c.oneline ? " " : "\n";
        std::string body = "if false" + then + "put 0 into out\n";
        for (int i = 1; i < links; i++)
            body += "else if " + std::to_string(i) + " = " + std::to_string(c.chosen) + then + "put " +
                    std::to_string(i) + " into out\n";
        body += "else" + sep + "put \"none\" into out\n";
        if (!c.oneline)
            body += "end if\n";
        body += "put \"!\" after out";
        EXPECT_EQ(run(body), ES_NORMAL) << firstline(KXeerror);
        EXPECT_EQ(global("out"), std::string(c.out) + "!");
        // One line for each branch's statement.
        EXPECT_EQ(handler()->getstatements()->next->linecount(), (uint16_t)(links + 1));
    }
}

TEST_F(ControlTest, ElseIfChainsReportAndPassStatusesLikeNestedIfs)
{
    // A failing condition in the third link: that link's 252, then 253 from each link before.
    EXPECT_EQ(runraw("if false then\nput 1 into out\nelse if false then\nput 2 into out\nelse if 1 + \"q\" "
                     "then\nput 3 into out\nend if"),
              ES_ERROR);
    std::string all = text(KXeerror->getsvalue());
    EXPECT_EQ(all.substr(all.find("\n252,") + 1), "252,7,1\n253,5,1\n253,3,1") << all;

    // A failing statement in the chosen link.
    TearDown();
    SetUp();
    EXPECT_EQ(runraw("if false then\nput 1 into out\nelse if true then\nput 1 + \"q\" into out\nend if"),
              ES_ERROR);
    all = text(KXeerror->getsvalue());
    EXPECT_EQ(all.substr(all.find("\n253,") + 1), "253,5,1\n253,3,1") << all;

    // Statuses travel back through the links to the loop.
    TearDown();
    SetUp();
    EXPECT_EQ(
        run("repeat with i = 1 to 4\nif i = 1 then\nput \"a\" after out\nelse if i = 2 then\nnext "
            "repeat\nelse if i = 3 then\nput \"c\" after out\nelse if true then\nexit repeat\nend if\nput "
            "i after out\nend repeat"),
        ES_NORMAL);
    EXPECT_EQ(global("out"), "a1c3");

    // A statement that fails to parse in a link: each link before reports its failed statement.
    TearDown();
    SetUp();
    EXPECT_EQ(compile("if false then\nput 1 into out\nelse if false then\nput 2 into out\nelse if true "
                      "then\nput 3 into\nend if"),
              PS_ERROR);
    all = "\n" + text(KXperror->getsvalue());
    size_t count = 0;
    for (size_t at = all.find("\n186,"); at != std::string::npos; at = all.find("\n186,", at + 1))
        count++;
    EXPECT_EQ(count, 3u) << all;
}

} // namespace
