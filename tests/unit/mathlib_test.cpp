// The math family's parse errors, which a script cannot see (a script that fails to compile only
// reports the position): every numeric, statistics and geometry function and every arithmetic
// command adds its own code when its arguments or its destination cannot be read. Also the
// arithmetic commands' choice between a variable and a container destination.

#include "arith.h"
#include "error.h"
#include "expression.h"
#include "handlerlist.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "util.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class MathParseTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        KXU_initcasetables();
        if (KXperror == nullptr)
            KXperror = new KXError;
        if (KXeerror == nullptr)
            KXeerror = new KXError;
        KXperror->clear();
        KXeerror->clear();
        KXerrorlock = 0;
        KXexplicitvariables = false;
    }

    // The codes of the parse error list, innermost first.
    static std::vector<int> codes()
    {
        const KXString &s = KXperror->getsvalue();
        std::string all(s.sptr != nullptr ? s.sptr : "", s.length);
        std::vector<int> out;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            out.push_back(std::stoi(all.substr(start, all.find(',', start) - start)));
            start = end + 1;
        }
        return out;
    }

    static std::string show(const std::vector<int> &list)
    {
        std::string s;
        for (int c : list)
            s += std::to_string(c) + " ";
        return s;
    }

    // Compiles one statement inside a handler; the parse status.
    Parse_stat compile(const std::string &statement)
    {
        KXperror->clear();
        script = "on test\n" + statement + "\nend test\n";
        list = std::make_unique<KXHandlerlist>();
        return list->parse(nullptr, script.c_str());
    }

    std::string script;
    std::unique_ptr<KXHandlerlist> list;
};

struct ParseCase {
    const char *statement;
    int code; // the code the function or command adds
};

TEST_F(MathParseTest, EachFunctionAndCommandAddsItsOwnParseError)
{
    // (The connecting word's own errors, 8, 406, 254 and 82, come only from a lexer failure on
    // that word, which the expression or the destination before it always meets first.)
    // clang-format off
    const ParseCase cases[] = {
        {"get abs()", 3},
        {"get acos(1, 2)", 5},
        {"get annuity(1)", 10},
        {"get asin()", 18},
        {"get atan2(1)", 22},
        {"get the atan2 of 1", 22},
        {"get atan()", 23},
        {"get compound(1)", 55},
        {"get cos()", 64},
        {"get exp10()", 99},
        {"get exp1()", 100},
        {"get exp2()", 101},
        {"get exp()", 120},
        {"get ln1()", 214},
        {"get ln()", 215},
        {"get log10()", 224},
        {"get log2()", 225},
        {"get random()", 304},
        {"get round()", 354},
        {"get round(1, 2, 3)", 354},
        {"get statRound()", 354},
        {"get sin()", 382},
        {"get sqrt(1, 2)", 387},
        {"get tan()", 415},
        {"get trunc()", 424},
        {"add to x", 7},
        {"add 1 to", 6},
        {"subtract from x", 405},
        {"subtract 1 from", 404},
        {"multiply by 2", 252},
        {"multiply x by", 253},
        {"divide by 2", 80},
        {"divide x by", 81},
        {"get average(1 2)", 24},
        {"get avg(1,", 24},
        {"get matrixMultiply(a)", 238},
        {"get max(1 2)", 239},
        {"get median(1 2)", 243},
        {"get min(1 2)", 245},
        {"get stdDev(1 2)", 400},
        {"get standardDeviation(1 2)", 400},
        {"get sum(1 2)", 408},
        {"get transpose(a, b)", 423},
        {"get the intersect of card 1", 124},
        {"get intersect(card 1 card 2)", 202},
        {"get intersect(card 1, )", 202},
        {"get intersect(card 1, card 2", 125},
        {"get within(card of, \"1,1\")", 451},
        {"get within(card 1 \"1,1\")", 452},
        {"get within(card 1, 1 & 2)", 125},
        {"get globalLoc()", 149},
        {"get localLoc()", 221},
    };
    // clang-format on
    for (const ParseCase &c : cases) {
        EXPECT_EQ(compile(c.statement), PS_ERROR) << c.statement;
        std::vector<int> got = codes();
        bool found = false;
        for (int code : got)
            found = found || code == c.code;
        EXPECT_TRUE(found) << c.statement << ": " << show(got);
    }
}

TEST_F(MathParseTest, CallFormsThatParse)
{
    const char *good[] = {
        "get the sqrt of 4",
        "get sqrt(4)",
        "get the round of 2.5",
        "get round(2.5, 1)",
        "get atan2(1, 2)",
        "get annuity(1, 2)",
        "add 1 x",
        "add 1 rel x",
        "subtract 1 x",
        "multiply x 2",
        "multiply x into 2",
        "divide x by 2",
        "add 1 to item 2 of x",
        "add 1 to x[\"a\"]",
        "divide x[1][2] by 3",
        "get sum()",
        "get sum(1, , 3)",
        "get max(1,)",
        "get the transpose of x",
        "get matrixMultiply(x, y)",
        "get intersect(card 1, this card)",
        "get within(card 1, (1 & \",\" & 2))",
        "get the globalLoc of \"1,2\"",
        "get localLoc(\"1,2\")",
    };
    for (const char *s : good) {
        EXPECT_EQ(compile(s), PS_NORMAL) << s;
        EXPECT_TRUE(codes().empty()) << s << ": " << show(codes());
    }
}

TEST_F(MathParseTest, ArithmeticDestinationAndOverlap)
{
    struct Case {
        const char *text;
        bool variable; // a variable destination (else a container)
        bool overlap;  // the number reads the destination's variable
    } cases[] = {
        {"1 to x", true, false},           {"1 to x[2]", true, false}, {"x to x", true, true},
        {"x[1] to x[2]", true, true},      {"y to x", true, false},    {"1 to item 2 of x", false, false},
        {"x to word 1 of x", false, true},
    };
    for (const Case &c : cases) {
        // x and y are known to the handler before the command is read.
        std::string s = "on test\nput 1 into x\nput 2 into y\nend test\n";
        auto hl = std::make_unique<KXHandlerlist>();
        ASSERT_EQ(hl->parse(nullptr, s.c_str()), PS_NORMAL);
        KXHandler *h = nullptr;
        ASSERT_EQ(hl->findhandler(HT_MESSAGE, KXString("test"), h), ES_NORMAL);
        KXScriptPoint sp(nullptr, hl.get(), c.text);
        sp.sethandler(h);
        KXAdd add;
        EXPECT_EQ(add.parse(sp), PS_NORMAL) << c.text;
        EXPECT_EQ(add.hasvariabledest(), c.variable) << c.text;
        EXPECT_EQ(add.getoverlap(), c.overlap) << c.text;
    }
}

} // namespace
