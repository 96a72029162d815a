// The function base: the parse of functions without arguments, the call forms through the
// argument readers, evaluation conventions and ownership of the shared family bases.

#include "chunk.h"
#include "chunkterms.h"
#include "error.h"
#include "execpoint.h"
#include "function.h"
#include "kxstring.h"
#include "parameter.h"
#include "scriptpoint.h"
#include "support/errorlists.h"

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

// A function with an object operand (the selectedText family when not required, owner and
// textHeightSum when required).
class Targeted : public KXFunction
{
  public:
    explicit Targeted(bool needed) : required(needed) {}
    ~Targeted() override { delete object; }
    Parse_stat parse(KXScriptPoint &sp, bool the) override { return parsetarget(sp, the, required, object); }

    const bool required;
    KXChunk *object = nullptr;
};

// matchText's base with access to its argument list.
class MatchProbe : public KXMatch
{
  public:
    explicit MatchProbe(bool chunkform) : KXMatch(chunkform) {}
    Parse_stat parse(KXScriptPoint &sp, bool) override
    {
        initpoint(sp);
        return getparams(sp, &params);
    }
    KXParameter *&list() { return params; }
    bool chunkform() const { return chunk; }
};

class FunctionBaseTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        openerrorlists();
        clearerrorlists();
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
        EXPECT_EQ(errorlist(KXperror), "");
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
        EXPECT_EQ(errorcodes(KXperror), "141");
    }
    KXperror->clear();
    {
        // mouseH without parentheses: the list reader's 124, then 141.
        KXScriptPoint sp{KXString("+ 1")};
        NoArgs f;
        EXPECT_EQ(f.parse(sp, false), PS_ERROR);
        EXPECT_EQ(errorcodes(KXperror), "124 141");
    }
}

TEST_F(FunctionBaseTest, BaseEvaluationFailsSilently)
{
    KXFunction f;
    KXExecPoint ep;
    EXPECT_EQ(f.eval(ep), ES_ERROR);
    EXPECT_EQ(errorlist(KXeerror), "");
}

TEST_F(FunctionBaseTest, TheFormTakesOneFactor)
{
    // the F of "a" & "b": only "a" is the argument.
    KXScriptPoint sp{KXString("of \"a\" & \"b\"")};
    OneArg f;
    ASSERT_EQ(f.parse(sp, true), PS_NORMAL) << errorlist(KXperror);
    KXExecPoint ep;
    ASSERT_EQ(f.eval(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "[a]");
    EXPECT_EQ(NextToken(sp), "&");
}

TEST_F(FunctionBaseTest, ParenthesisedFormTakesAWholeExpression)
{
    KXScriptPoint sp{KXString("(\"a\" & \"b\")")};
    OneArg f;
    ASSERT_EQ(f.parse(sp, false), PS_NORMAL) << errorlist(KXperror);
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
        EXPECT_EQ(errorcodes(KXperror), c.codes);
    }
}

TEST_F(FunctionBaseTest, ArgumentFailureIsReportedUnderTheFunction)
{
    // An argument that fails (1/0) gives its own entries, then the function's.
    KXScriptPoint sp{KXString("(1/0)")};
    OneArg f;
    ASSERT_EQ(f.parse(sp, false), PS_NORMAL) << errorlist(KXperror);
    KXExecPoint ep;
    EXPECT_EQ(f.eval(ep), ES_ERROR);
    EXPECT_EQ(errorcodes(KXeerror), "379 901");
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

TEST_F(FunctionBaseTest, ObjectOperandForms)
{
    const struct {
        const char *script;
        bool the, required;
        bool ok;
        int32_t desttype;  // of the reference read; -1 for none
        const char *codes; // the parse errors (ok) or the last of them (failure)
        const char *rest;  // the next token after a successful parse
    } cases[] = {
        // "of" and a reference, with and without "the", required or not.
        {"of me & 1", true, false, true, CD_ME, "", "&"},
        {"of me", false, true, true, CD_ME, "", ""},
        {"of the target", true, true, true, CD_TARGET, "", ""},
        // "the F" alone when the operand is optional.
        {"", true, false, true, -1, "", ""},
        {"& 1", true, false, true, -1, "", "&"},
        // "F()" when the operand is optional.
        {"() & 1", false, false, true, -1, "", "&"},
        // After "the" an optional operand is only read with "of".
        {"()", true, false, true, -1, "", "("},
        // "(reference)"
        {"(me) & 1", false, false, true, CD_ME, "", "&"},
        {"(me)", false, true, true, CD_ME, "", ""},
        {"(the target)", true, true, true, CD_TARGET, "", ""},
        // Errors: no "(" (also "the owner" alone), no ")", a missing reference.
        {"", true, true, false, -1, "124", ""},
        {"me", false, false, false, -1, "124", ""},
        {"me", false, true, false, -1, "124", ""},
        {"(me", false, false, false, -1, "125", ""},
        {"(me, 1)", false, true, false, -1, "125", ""},
        {"()", false, true, false, -1, "142", ""},
        {"of", true, false, false, -1, "142", ""},
        {"(", false, false, false, -1, "142", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.script << (c.the ? " the" : "") << (c.required ? " required" : ""));
        KXperror->clear();
        KXScriptPoint sp{KXString(c.script)};
        Targeted f(c.required);
        Parse_stat stat = f.parse(sp, c.the);
        if (c.ok) {
            ASSERT_EQ(stat, PS_NORMAL) << errorlist(KXperror);
            EXPECT_EQ(errorlist(KXperror), "");
            if (c.desttype < 0)
                EXPECT_EQ(f.object, nullptr);
            else {
                ASSERT_NE(f.object, nullptr);
                EXPECT_EQ(f.object->desttype, c.desttype);
            }
            EXPECT_EQ(NextToken(sp), c.rest);
        } else {
            EXPECT_EQ(stat, PS_ERROR);
            // A failed parse leaves no reference behind.
            EXPECT_EQ(f.object, nullptr);
            std::string codes = errorcodes(KXperror);
            std::string last = codes.substr(codes.rfind(' ') == std::string::npos ? 0 : codes.rfind(' ') + 1);
            EXPECT_EQ(last, c.codes) << codes;
        }
    }
}

TEST_F(FunctionBaseTest, ObjectOperandErrorPosition)
{
    // The missing ")" is reported at the token that stands in its place.
    KXScriptPoint sp{KXString("(me x")};
    Targeted f(false);
    EXPECT_EQ(f.parse(sp, false), PS_ERROR);
    EXPECT_EQ(errorlist(KXperror).substr(0, 4), "125,");
    EXPECT_NE(errorlist(KXperror).find(",x"), std::string::npos) << errorlist(KXperror);
}

TEST_F(FunctionBaseTest, MatchOwnsItsArgumentList)
{
    int deleted = 0;
    {
        MatchProbe m(true);
        EXPECT_TRUE(m.chunkform());
        KXParameter **tail = &m.list();
        for (int i = 0; i < 3; i++) {
            *tail = new KXParameter;
            (*tail)->exp = new Tracked(deleted);
            tail = &(*tail)->next;
        }
        *tail = new KXParameter; // an empty argument
    }
    EXPECT_EQ(deleted, 3);
    {
        MatchProbe m(false);
        EXPECT_FALSE(m.chunkform());
    }
}

TEST_F(FunctionBaseTest, MatchArgumentLists)
{
    {
        // A comma just before ")" adds one empty argument.
        KXScriptPoint sp{KXString("(\"abc\", \"b\",)")};
        MatchProbe m(false);
        ASSERT_EQ(m.parse(sp, false), PS_NORMAL) << errorlist(KXperror);
        int count = 0, empty = 0;
        for (KXParameter *p = m.list(); p != nullptr; p = p->next) {
            count++;
            if (p->exp == nullptr)
                empty++;
        }
        EXPECT_EQ(count, 3);
        EXPECT_EQ(empty, 1);
    }
    {
        // A list that breaks off after some arguments were read: the partial chain goes with
        // the node.
        KXScriptPoint sp{KXString("(\"abc\", \"b\" \"c\")")};
        MatchProbe m(false);
        EXPECT_EQ(m.parse(sp, false), PS_ERROR);
        EXPECT_EQ(errorcodes(KXperror), "126");
        EXPECT_NE(m.list(), nullptr);
    }
}

TEST_F(FunctionBaseTest, SharedBooleanAndEmptyViews)
{
    EXPECT_EQ(std::string(KXtruemcstring.sptr, KXtruemcstring.length), "true");
    EXPECT_EQ(std::string(KXfalsemcstring.sptr, KXfalsemcstring.length), "false");
    EXPECT_EQ(KXnullmcstring.length, 0u);
}

} // namespace
