// Error lists: line format, the first error position, the error lock and thrown texts; the
// shared helpers that add to the lists; the not-built error of parts the engine lacks.

#include "card.h"
#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

namespace
{

std::string text(KXError &e)
{
    const KXString &s = e.getsvalue();
    return std::string(s.sptr, s.length);
}

struct ErrorTest : testing::Test {
    void SetUp() override { KXerrorlock = 0; }
    void TearDown() override { KXerrorlock = 0; }
};

} // namespace

TEST_F(ErrorTest, LinesAndTokens)
{
    struct {
        uint16_t code, line, column;
        const char *token; // null: no token
        const char *expected;
    } cases[] = {
        {241, 12, 5, nullptr, "241,12,5"},
        {573, 3, 1, "myHandler", "573,3,1,myHandler"},
        {1, 0, 0, "", "1,0,0"},
        {7, 1, 2, "ab\ncd", "7,1,2,ab"},
        {7, 1, 2, "\nab", "7,1,2,"},
        {65535, 65535, 65535, "x y", "65535,65535,65535,x y"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.expected);
        KXError e;
        if (c.token == nullptr)
            e.add(c.code, c.line, c.column);
        else
            e.add(c.code, c.line, c.column, KXString(c.token));
        EXPECT_EQ(text(e), c.expected);
    }
}

TEST_F(ErrorTest, LinesAreJoinedByLineFeeds)
{
    KXError e;
    EXPECT_TRUE(e.isempty());
    EXPECT_EQ(text(e), "");
    e.add(241, 12, 5);
    e.add(573, 3, 1, KXString("myHandler"));
    e.add(219, 4, 2, "f");
    EXPECT_EQ(text(e), "241,12,5\n573,3,1,myHandler\n219,4,2,f");
    EXPECT_FALSE(e.isempty());
}

TEST_F(ErrorTest, FirstNonZeroLineIsKept)
{
    KXError e;
    uint16_t line = 9, column = 9;
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    e.add(1, 0, 4);
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 0); // line 0 does not set it
    e.add(2, 7, 3);
    e.add(3, 8, 1);
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 7);
    EXPECT_EQ(column, 3);
    e.clear();
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(text(e), "");
}

TEST_F(ErrorTest, LockSuppressesLines)
{
    KXError e;
    KXerrorlock = 1;
    e.add(241, 12, 5);
    e.add(1, 1, 1, "x");
    EXPECT_EQ(text(e), "");
    uint16_t line, column;
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 0);
    KXerrorlock = 0;
    e.add(241, 12, 5);
    EXPECT_EQ(text(e), "241,12,5");
}

TEST_F(ErrorTest, ThrownTextTakesNoMoreLines)
{
    KXError e;
    e.add(1, 1, 1);
    e.copysvalue(KXString("my error"), true);
    EXPECT_TRUE(e.isthrown());
    EXPECT_EQ(text(e), "my error");
    e.add(241, 12, 5);
    EXPECT_EQ(text(e), "my error");
    e.clear();
    EXPECT_FALSE(e.isthrown());
    e.add(241, 12, 5);
    EXPECT_EQ(text(e), "241,12,5");
}

TEST_F(ErrorTest, ThrownTextIsLocated)
{
    uint16_t line = 9, column = 9;
    KXError e;
    // Where the text was thrown is its location; later lines neither change it nor are added.
    e.copysvalue(KXString("oops"), true);
    e.locate(3, 2);
    e.add(241, 7, 1, "t");
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(text(e), "oops");
    // Thrown where lines are 0 (the first line of a do text): the first level with a line gives
    // the location.
    e.clear();
    e.copysvalue(KXString("oops"), true);
    e.locate(0, 4);
    e.add(162, 0, 0);
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 0);
    e.add(162, 5, 3);
    e.add(241, 6, 1);
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(text(e), "oops");
}

TEST_F(ErrorTest, CopiedTextWithoutThrowTakesLines)
{
    KXError e;
    e.copysvalue(KXString("1,2,3"), false);
    EXPECT_EQ(text(e), "1,2,3");
    e.add(4, 5, 6);
    EXPECT_EQ(text(e), "1,2,3\n4,5,6");
    // A thrown text keeps its bytes even past a NUL.
    e.copysvalue(KXString("a\0b", 3), true);
    EXPECT_EQ(text(e), std::string("a\0b", 3));
}

TEST_F(ErrorTest, ClearingTheExecutionListForgetsTheFailedObject)
{
    KXError *saved = KXeerror;
    KXError list;
    KXeerror = &list;
    KXerrorptr = reinterpret_cast<KXObject *>(&list);
    KXError other;
    other.clear();
    EXPECT_NE(KXerrorptr, nullptr);
    list.clear();
    EXPECT_EQ(KXerrorptr, nullptr);
    KXeerror = saved;
}

TEST_F(ErrorTest, ScriptPointPosition)
{
    // After reading "abcde" the lexer stands past it; the error takes the column where the
    // token starts and the token itself.
    KXScriptPoint sp(nullptr, nullptr, "put abcde");
    Symbol_type type;
    ASSERT_EQ(sp.next(type), PS_NORMAL);
    ASSERT_EQ(sp.next(type), PS_NORMAL);
    KXError e;
    e.add(99, sp);
    EXPECT_EQ(text(e), "99,1,5,abcde");
}

TEST_F(ErrorTest, DeepFailureKeepsEveryLineInOrder)
{
    // One line per level of a deep failure, innermost first; the text handed out between
    // additions stays the list's text.
    KXError e;
    std::string expected;
    for (int i = 1; i <= 20000; i++) {
        e.add((uint16_t)(i % 1000), (uint16_t)i, 1, i % 2 ? "h" : nullptr);
        if (i > 1)
            expected += '\n';
        expected += std::to_string(i % 1000) + "," + std::to_string(i) + ",1";
        if (i % 2)
            expected += ",h";
        if (i % 5000 == 0) {
            SCOPED_TRACE(i);
            EXPECT_EQ(text(e), expected);
        }
    }
    EXPECT_EQ(text(e), expected);
    uint16_t line, column;
    e.geterrorloc(line, column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
}

TEST_F(ErrorTest, TextGivenOutStaysValidWhileLinesAreAdded)
{
    KXError e;
    e.add(1, 1, 1);
    const KXString &s = e.getsvalue();
    for (int i = 0; i < 1000; i++)
        e.add(2, 2, 2, "token");
    // The view still reads the first line (it is renewed by the next getsvalue).
    EXPECT_EQ(std::string(s.sptr, s.length), "1,1,1");
    EXPECT_EQ(text(e).substr(0, 20), "1,1,1\n2,2,2,token\n2,");
}

TEST_F(ErrorTest, CopiedTextEndsAtItsFirstNulUnlessThrown)
{
    // Without throw the list is the NUL-terminated text, and lines go after that.
    KXError e;
    e.copysvalue(KXString("a\0b", 3), false);
    EXPECT_EQ(text(e), "a");
    e.add(4, 5, 6);
    EXPECT_EQ(text(e), "a\n4,5,6");
    // A copied text that starts with NUL is an empty list: no line feed before the first line.
    e.copysvalue(KXString("\0x", 2), false);
    EXPECT_TRUE(e.isempty());
    e.add(7, 8, 9);
    EXPECT_EQ(text(e), "7,8,9");
}

TEST_F(ErrorTest, TokenAtTheStartOfAFreshLexer)
{
    // A lexer that starts at column 0 stands at column 5 after the 5-character token: the
    // distance back to the token's start leaves nothing above 0, so the column is 1.
    KXScriptPoint sp(KXString("abcde"));
    Symbol_type type;
    ASSERT_EQ(sp.next(type), PS_NORMAL);
    KXError e;
    e.add(99, sp);
    EXPECT_EQ(text(e), "99,0,1,abcde");
}

// The helpers add one line to their list and give the failure status; without a list they add
// nothing and still fail.
TEST_F(ErrorTest, HelpersAddOneLineAndFail)
{
    KXError perror, eerror;
    KXError *oldp = KXperror, *olde = KXeerror;
    KXperror = &perror;
    KXeerror = &eerror;

    KXScriptPoint sp(nullptr, nullptr, "put x");
    Symbol_type type;
    ASSERT_EQ(sp.next(type), PS_NORMAL);
    EXPECT_EQ(KXE_parseerror(PE_PUT_BADEXP, sp), PS_ERROR);
    EXPECT_EQ(text(perror), "301,1,1,put");

    EXPECT_EQ(KXE_execerror(EE_PUT_BADEXP, 4, 2), ES_ERROR);
    EXPECT_EQ(KXE_execerror(EE_HANDLER_BADSTATEMENT, 5, 3, KXString("go", 2)), ES_ERROR);
    EXPECT_EQ(KXE_execerror(EE_CHUNK_BADOBJECTEXP, 6, 1, "url"), ES_ERROR);
    EXPECT_EQ(text(eerror), "465,4,2\n241,5,3,go\n69,6,1,url");

    // A value as the token: text as it is, a number formatted first, no token for an array or
    // no value.
    eerror.clear();
    KXExecPoint ep;
    ep.copysvalue("abc", 3);
    KXE_execerror(EE_SET_BADEXP, 1, 1, ep);
    ep.setnvalue(2.5);
    KXE_execerror(EE_SET_BADEXP, 2, 1, ep);
    ep.clear();
    KXE_execerror(EE_SET_BADEXP, 3, 1, ep);
    EXPECT_EQ(text(eerror), "534,1,1,abc\n534,2,1,2.5\n534,3,1");

    KXperror = nullptr;
    KXeerror = nullptr;
    EXPECT_EQ(KXE_parseerror(PE_PUT_BADEXP, sp), PS_ERROR);
    EXPECT_EQ(KXE_execerror(EE_PUT_BADEXP, 1, 1), ES_ERROR);
    EXPECT_EQ(KXE_execerror(EE_PUT_BADEXP, 1, 1, ep), ES_ERROR);
    KXperror = oldp;
    KXeerror = olde;
}

namespace
{

// A stack whose current card holds one field.
class FieldText : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;
    std::deque<std::string> scripts;

    void SetUp() override
    {
        KXlockmessages = true;
        kxtest::openengine(false);
        stack = kxtest::liststack("Main");
        KXdefaultstackptr = stack;
        KXCard *card = kxtest::numberedcards(stack, 1)[0];
        KXField *field = new KXField;
        field->setname_cstring("notes");
        stack->appendcontrol(field);
        card->newcontrol(field, false);
    }
    void TearDown() override { kxtest::closeengine(false); }

    std::unique_ptr<KXChunk> parse(const char *text)
    {
        scripts.emplace_back(text);
        KXScriptPoint sp(stack, nullptr, scripts.back().c_str());
        auto ref = std::make_unique<KXChunk>(0);
        EXPECT_EQ(ref->parse(sp, false), PS_NORMAL) << text;
        KXeerror->clear();
        return ref;
    }

    // The first line of the execution error list: its code and its token.
    std::string first()
    {
        std::string all = text(*KXeerror);
        std::string line = all.substr(0, all.find('\n'));
        return line.substr(0, line.find(',')) + " " + line.substr(line.rfind(',') + 1);
    }
};

} // namespace

// The text of a field that exists is read, put into, deleted from and marked for commands.
TEST_F(FieldText, FieldTextIsRead)
{
    KXExecPoint ep(stack);
    ep.copysvalue("ab\ncd", 5);
    EXPECT_EQ(parse("field \"notes\"")->set(ep, PT_INTO), ES_NORMAL);
    EXPECT_EQ(parse("line 2 of field 1")->eval(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "cd");

    EXPECT_EQ(parse("line 1 of field 1")->del(ep), ES_NORMAL);
    EXPECT_EQ(parse("field 1")->eval(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "cd");

    KXField *fptr = nullptr;
    uint32_t parid = 0, start = 0, end = 0;
    EXPECT_TRUE(parse("char 2 of field 1")->marktextchunk(ep, fptr, parid, start, end));
    EXPECT_NE(fptr, nullptr);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 2u);

    // A field that does not exist is still a missing control (89), then no such object (77).
    KXeerror->clear();
    EXPECT_EQ(parse("field 2")->eval(ep), ES_ERROR);
    EXPECT_EQ(kxtest::codes(KXeerror), "89 77");
}
