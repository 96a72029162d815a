// The function base: the parse of functions without arguments, the call forms through the
// argument readers, evaluation conventions and ownership of the shared family bases.

#include "error.h"
#include "execpoint.h"
#include "function.h"
#include "kxstring.h"
#include "scriptpoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// A function without arguments that gives the text "done".
class NoArgs : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override
    {
        ep.setsvalue(KXString("done", 4));
        return ES_NORMAL;
    }
};

// A one-argument function (the get1param form) that gives its argument's text in brackets;
// its own parse error is 900 and its execution error 901.
class OneArg : public KXFunction
{
  public:
    KXExpression *source = nullptr;
    ~OneArg() override { delete source; }

    Parse_stat parse(KXScriptPoint &sp, bool the) override
    {
        initpoint(sp);
        if (get1param(sp, &source, the) != PS_NORMAL) {
            KXperror->add(900, sp);
            return PS_ERROR;
        }
        return PS_NORMAL;
    }
    Exec_stat eval(KXExecPoint &ep) override
    {
        if (source->eval(ep) != ES_NORMAL) {
            KXeerror->add(901, line, column);
            return ES_ERROR;
        }
        ep.grabsvalue();
        std::string s = "[" + std::string(ep.getsvalue().sptr, ep.getsvalue().length) + "]";
        ep.copysvalue(s.data(), (uint32_t)s.size());
        return ES_NORMAL;
    }
};

// A node that counts its deletion.
class Tracked : public KXExpression
{
  public:
    explicit Tracked(int &c) : count(c) {}
    ~Tracked() override { count++; }
    int &count;
};

class Offsets : public KXChunkOffset
{
  public:
    Offsets(int &c, bool withskip) : KXChunkOffset(61)
    {
        part = new Tracked(c);
        whole = new Tracked(c);
        if (withskip)
            offset = new Tracked(c);
    }
    int kind() const { return delimiter; }
};

class FunctionBaseTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        KXU_initcasetables();
        if (KXeerror == nullptr)
            KXeerror = new KXError;
        if (KXperror == nullptr)
            KXperror = new KXError;
        KXeerror->clear();
        KXperror->clear();
        KXerrorlock = 0;
    }

    static std::string List(KXError *e)
    {
        KXString s = e->getsvalue();
        return std::string(s.sptr, s.length);
    }

    // The codes of an error list, one per line, without positions.
    static std::string Codes(KXError *e)
    {
        std::string all = List(e), codes;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            if (!codes.empty())
                codes += ' ';
            codes += all.substr(start, all.find(',', start) - start);
            start = end + 1;
        }
        return codes;
    }

    // The rest of the script after the parse, as the next token's text ("" at the end).
    static std::string NextToken(KXScriptPoint &sp)
    {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            return "";
        return std::string(sp.gettoken().sptr, sp.gettoken().length);
    }
};

TEST_F(FunctionBaseTest, NoArgumentForms)
{
    {
        // the mouseH: nothing is read.
        KXScriptPoint sp{KXString("+ 1")};
        NoArgs f;
        EXPECT_EQ(f.parse(sp, true), PS_NORMAL);
        EXPECT_EQ(NextToken(sp), "+");
    }
    {
        // mouseH()
        KXScriptPoint sp{KXString("() + 1")};
        NoArgs f;
        EXPECT_EQ(f.parse(sp, false), PS_NORMAL);
        EXPECT_EQ(List(KXperror), "");
        EXPECT_EQ(NextToken(sp), "+");
        KXExecPoint ep;
        EXPECT_EQ(f.eval(ep), ES_NORMAL);
        EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "done");
    }
    {
        // mouseH(1)
        KXScriptPoint sp{KXString("(1)")};
        NoArgs f;
        EXPECT_EQ(f.parse(sp, false), PS_ERROR);
        EXPECT_EQ(Codes(KXperror), "141");
    }
    KXperror->clear();
    {
        // mouseH without parentheses: the list reader's 124, then 141.
        KXScriptPoint sp{KXString("+ 1")};
        NoArgs f;
        EXPECT_EQ(f.parse(sp, false), PS_ERROR);
        EXPECT_EQ(Codes(KXperror), "124 141");
    }
}

TEST_F(FunctionBaseTest, BaseEvaluationFailsSilently)
{
    KXFunction f;
    KXExecPoint ep;
    EXPECT_EQ(f.eval(ep), ES_ERROR);
    EXPECT_EQ(List(KXeerror), "");
}

TEST_F(FunctionBaseTest, TheFormTakesOneFactor)
{
    // the F of "a" & "b": only "a" is the argument.
    KXScriptPoint sp{KXString("of \"a\" & \"b\"")};
    OneArg f;
    ASSERT_EQ(f.parse(sp, true), PS_NORMAL) << List(KXperror);
    KXExecPoint ep;
    ASSERT_EQ(f.eval(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "[a]");
    EXPECT_EQ(NextToken(sp), "&");
}

TEST_F(FunctionBaseTest, ParenthesisedFormTakesAWholeExpression)
{
    KXScriptPoint sp{KXString("(\"a\" & \"b\")")};
    OneArg f;
    ASSERT_EQ(f.parse(sp, false), PS_NORMAL) << List(KXperror);
    KXExecPoint ep;
    ASSERT_EQ(f.eval(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "[ab]");
}

TEST_F(FunctionBaseTest, CallFormErrors)
{
    const struct {
        const char *script;
        bool the;
        const char *codes;
    } cases[] = {
        {"\"a\"", true, "123 900"},            // the F without "of"
        {"(\"a\", \"b\")", false, "900"},      // two arguments where one is taken
        {"()", false, "900"},                  // none
        {"\"a\"", false, "124 900"},           // no parenthesis
        {"(1,2,3,4,5,6,7)", false, "125 900"}, // a seventh argument
        {"(1 2)", false, "126 900"},           // no separator
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        KXperror->clear();
        KXScriptPoint sp{KXString(c.script)};
        OneArg f;
        EXPECT_EQ(f.parse(sp, c.the), PS_ERROR);
        EXPECT_EQ(Codes(KXperror), c.codes);
    }
}

TEST_F(FunctionBaseTest, ArgumentFailureIsReportedUnderTheFunction)
{
    // An argument that fails (1/0) gives its own entries, then the function's.
    KXScriptPoint sp{KXString("(1/0)")};
    OneArg f;
    ASSERT_EQ(f.parse(sp, false), PS_NORMAL) << List(KXperror);
    KXExecPoint ep;
    EXPECT_EQ(f.eval(ep), ES_ERROR);
    EXPECT_EQ(Codes(KXeerror), "379 901");
}

TEST_F(FunctionBaseTest, ChunkOffsetOwnsItsOperands)
{
    int deleted = 0;
    {
        Offsets o(deleted, true);
        EXPECT_EQ(o.kind(), 61);
    }
    EXPECT_EQ(deleted, 3);
    deleted = 0;
    {
        Offsets o(deleted, false);
    }
    EXPECT_EQ(deleted, 2);
}

} // namespace
