// The lexer: token streams, classes, lines and columns, comments, continuation, literals,
// numbers, operators, backing up, keyword and constant look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "error.h"
#include "execpoint.h"
#include "literal.h"
#include "scriptpoint.h"

namespace
{

// Checks how KXScriptPoint cuts script text into tokens and keeps its position. next() gives a
// status and a token class, and the token itself, line and column are then read from the script
// point; at a line end next() stops, and skip_eol() or nexttoken() has to carry the reading on.
// lex() drives that loop and records a Tok per call, which words() reduces to plain strings for
// comparison. Tests about the cursor, backup(), look-ups or skip_token() drive a script point
// directly. Scanning errors go to the global KXperror, which the LexerTest fixture clears before
// each test.
struct Tok {
    int stat;
    int type;
    std::string text;
    int line;
    int column; // column where the token starts (error-report rule)
};

// Reads tokens with next() (line ends included as stat 2, then skip_eol) until the end of the
// text or an error.
std::vector<Tok> lex(const char *script, bool escapes = false)
{
    std::vector<Tok> out;
    KXScriptPoint sp(nullptr, nullptr, script);
    sp.setallowescapes(escapes);
    // The bound keeps a lexer that stops advancing from hanging the test run.
    for (int guard = 0; guard < 1000; guard++) {
        Symbol_type t = ST_UNDEFINED;
        Parse_stat s = sp.next(t);
        // The token is a pointer with a length, not a terminated string, so it is copied by its
        // length; the copy also outlives the script point, which is gone when lex() returns.
        Tok k{(int)s, (int)t, std::string(sp.gettoken().sptr, sp.gettoken().length), sp.getline(),
              sp.gettokencolumn()};
        // The class means nothing unless a token was read, so it is set to a fixed value.
        if (s != PS_NORMAL)
            k.type = 0;
        out.push_back(k);
        // next() leaves the line end unread and would report it again, so skip_eol() has to step
        // over it. After a final line feed the loop goes on, and the list then ends in "<eol>",
        // "<eof>".
        if (s == PS_EOL) {
            if (sp.skip_eol() == PS_EOF)
                break;
            continue;
        }
        // The record is already stored at this point, so the last element tells whether the text
        // ended or an error stopped the reading.
        if (s != PS_NORMAL)
            break;
    }
    return out;
}

// Status values other than normal, end of line and end of text become "<err>". Class, line and
// column are dropped, so tests that care about them look at the Tok list itself.
std::vector<std::string> words(const std::vector<Tok> &v)
{
    std::vector<std::string> w;
    for (auto &t : v)
        w.push_back(t.stat == PS_NORMAL ? t.text
                                        : (t.stat == PS_EOL   ? "<eol>"
                                           : t.stat == PS_EOF ? "<eof>"
                                                              : "<err>"));
    return w;
}

class LexerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The error object is global and is kept for the tests that follow; clearing it makes
        // errors() show what the current test caused.
        if (KXperror == nullptr)
            KXperror = new KXError;
        KXperror->clear();
        KXerrorlock = 0;
    }
    // The text of an error begins with its number and a comma, as in "267,", which is what the
    // tests compare.
    std::string errors() { return std::string(KXperror->getsvalue().sptr, KXperror->getsvalue().length); }
};

} // namespace

TEST(LexerTable, CharacterClasses)
{
    // Some classes are easy to get wrong: carriage return and 0xCA are white space, 0xAC and 0xC2
    // continue a line just as the backslash does, square and curly brackets share a class, and
    // control characters such as 1, 11 and 12 count as word characters.
    struct {
        int byte;
        int cls;
    } cases[] = {
        {0, ST_EOF},    {10, ST_EOL},   {9, ST_SPC},   {13, ST_SPC},  {32, ST_SPC},   {0xCA, ST_SPC},
        {'#', ST_COM},  {'!', ST_OP},   {'%', ST_OP},  {'&', ST_OP},  {'*', ST_OP},   {'+', ST_OP},
        {'/', ST_OP},   {':', ST_OP},   {'<', ST_OP},  {'=', ST_OP},  {'>', ST_OP},   {'^', ST_OP},
        {'|', ST_OP},   {'~', ST_OP},   {0xAD, ST_OP}, {0xB2, ST_OP}, {0xB3, ST_OP},  {'-', ST_MIN},
        {'0', ST_NUM},  {'9', ST_NUM},  {'.', ST_NUM}, {'(', ST_LP},  {')', ST_RP},   {'[', ST_LB},
        {'{', ST_LB},   {']', ST_RB},   {'}', ST_RB},  {',', ST_SEP}, {';', ST_SEMI}, {'\\', ST_ESC},
        {0xAC, ST_ESC}, {0xC2, ST_ESC}, {'"', ST_LIT}, {'$', ST_ID},  {'\'', ST_ID},  {'?', ST_ID},
        {'@', ST_ID},   {'_', ST_ID},   {'`', ST_ID},  {'a', ST_ID},  {'Z', ST_ID},   {1, ST_ID},
        {11, ST_ID},    {12, ST_ID},    {31, ST_ID},   {127, ST_ID},  {0xFF, ST_ID},  {0x80, ST_ID},
    };
    for (auto &c : cases)
        EXPECT_EQ(type_table[c.byte], c.cls) << "byte " << c.byte;
    // The table is indexed by the raw byte, so all 256 values need an entry; one left at 0 would
    // have no class.
    for (int i = 0; i < 256; i++)
        EXPECT_NE(type_table[i], 0) << "byte " << i;
}

TEST_F(LexerTest, SimpleStatementTokensAndColumns)
{
    auto v = lex("put 1 into x");
    ASSERT_EQ(v.size(), 5u);
    // The columns count from 1: "put" fills 1 to 3, the blank is 4, "1" stands at 5, "into" fills
    // 7 to 10 and "x" stands at 12.
    std::vector<Tok> want = {{1, ST_ID, "put", 1, 1},
                             {1, ST_NUM, "1", 1, 5},
                             {1, ST_ID, "into", 1, 7},
                             {1, ST_ID, "x", 1, 12},
                             {3, 0, "", 1, 0}};
    // Only the four real tokens are compared in full. For the end of the text the status alone
    // counts, so the line and column in its row are not checked.
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].stat, want[i].stat) << i;
        EXPECT_EQ(v[i].type, want[i].type) << i;
        EXPECT_EQ(v[i].text, want[i].text) << i;
        EXPECT_EQ(v[i].line, want[i].line) << i;
        EXPECT_EQ(v[i].column, want[i].column) << i;
    }
    EXPECT_EQ(v[4].stat, PS_EOF);
}

TEST_F(LexerTest, ColumnCountsConsumedBytes)
{
    KXScriptPoint sp(nullptr, nullptr, "  ab   cd\n\tx");
    Symbol_type t;
    EXPECT_EQ(sp.getcolumn(), 1);
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(sp.getcolumn(), 5); // two blanks and "ab"
    // The call takes three blanks and "cd", five bytes, so the column goes from 5 to 10. The
    // token's own column is that minus its length, 10 - 2 = 8.
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(sp.getcolumn(), 10);
    EXPECT_EQ(sp.gettokencolumn(), 8);
    EXPECT_EQ(sp.next(t), PS_EOL);
    EXPECT_EQ(sp.getcolumn(), 10); // the line end is not consumed
    // Stepping over the line feed is what raises the line number and sets the column back to 1.
    EXPECT_EQ(sp.skip_eol(), PS_NORMAL);
    EXPECT_EQ(sp.getline(), 2);
    EXPECT_EQ(sp.getcolumn(), 1);
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(sp.getcolumn(), 3); // a tab counts one byte
    EXPECT_EQ(sp.gettokencolumn(), 2);
}

TEST_F(LexerTest, LineComments)
{
    // The two marks of a comment must touch: "x--y" ends after x, while "- -" and "/ /" are two
    // operators each. A line holding nothing but a comment still yields its line end.
    struct {
        const char *script;
        std::vector<std::string> want;
    } cases[] = {
        // A comment runs to the line feed (end of line) or to the end of the text.
        {"put x -- more text\ny", {"put", "x", "<eol>", "y", "<eof>"}},
        {"put x # more text\ny", {"put", "x", "<eol>", "y", "<eof>"}},
        {"put x // more text\ny", {"put", "x", "<eol>", "y", "<eof>"}},
        {"put x -- more text", {"put", "x", "<eof>"}},
        {"put x # more text", {"put", "x", "<eof>"}},
        {"put x // more text", {"put", "x", "<eof>"}},
        {"put x--y", {"put", "x", "<eof>"}},
        {"a - - b", {"a", "-", "-", "b", "<eof>"}},
        {"a / / b", {"a", "/", "/", "b", "<eof>"}},
        {"-- only a comment\nb", {"<eol>", "b", "<eof>"}},
        {"x#y", {"x", "<eof>"}},
    };
    for (auto &c : cases)
        EXPECT_EQ(words(lex(c.script)), c.want) << c.script;
}

TEST_F(LexerTest, CommentEndsAtLineFeedWithoutConsumingIt)
{
    KXScriptPoint sp(nullptr, nullptr, "a -- c\nb");
    Symbol_type t;
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(sp.next(t), PS_EOL);
    // The cursor has to rest on the line feed itself, because the line is counted when that byte
    // is passed over, here by nexttoken().
    EXPECT_EQ(*sp.getcursor(), '\n');
    EXPECT_EQ(sp.nexttoken(), PS_NORMAL);
    EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "b");
    EXPECT_EQ(sp.getline(), 2);
}

TEST_F(LexerTest, BlockComments)
{
    EXPECT_EQ(words(lex("/*/ x")), (std::vector<std::string>{"x", "<eof>"}));
    EXPECT_EQ(words(lex("a /* b */ c")), (std::vector<std::string>{"a", "c", "<eof>"}));
    EXPECT_EQ(words(lex("a /** b **/ c")), (std::vector<std::string>{"a", "c", "<eof>"}));
    EXPECT_EQ(words(lex("a /* b */ /* c */ d")), (std::vector<std::string>{"a", "d", "<eof>"}));
    EXPECT_EQ(errors(), "");
}

TEST_F(LexerTest, BlockCommentColumnsAndLines)
{
    // The comment loop counts each byte of the comment, and the call then adds every byte it
    // consumed, comment included.
    {
        // The token x is the fifth byte, but the column comes to 9: the three comment bytes are
        // counted once by the comment loop and again among the five bytes that the call consumed.
        KXScriptPoint sp(nullptr, nullptr, "/*/ x");
        Symbol_type t;
        ASSERT_EQ(sp.next(t), PS_NORMAL);
        EXPECT_EQ(sp.getline(), 1);
        EXPECT_EQ(sp.getcolumn(), 1 + 3 + 5);
    }
    {
        // Crossing a line: column 1 at the new line, then the bytes after it in the comment
        // ("b */" = 4), then everything the call consumed (11).
        KXScriptPoint sp(nullptr, nullptr, "/* a\nb */ x");
        Symbol_type t;
        ASSERT_EQ(sp.next(t), PS_NORMAL);
        EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "x");
        EXPECT_EQ(sp.getline(), 2);
        // The 11 consumed bytes are 5 up to and including the line feed, 4 for the rest of the
        // comment, and 2 for the blank and x.
        EXPECT_EQ(sp.getcolumn(), 1 + 4 + 11);
    }
}

TEST_F(LexerTest, UnclosedBlockCommentIsError267AtItsSlash)
{
    const char *script = "put /* never closed\nmore";
    KXScriptPoint sp(nullptr, nullptr, script);
    Symbol_type t;
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(sp.next(t), PS_ERROR);
    // After the error the script point stands on the slash, 4 bytes into the text, and not at the
    // end of the text where the search for the closing mark gave up.
    EXPECT_EQ(sp.getcursor(), script + 4);
    EXPECT_EQ(sp.getline(), 1);
    // The column is still the one after "put", 1 + 3; the failed call adds nothing, not even for
    // the blank it passed. The line is likewise back at 1 although the comment runs over a line
    // feed.
    EXPECT_EQ(sp.getcolumn(), 4);
    EXPECT_EQ(sp.gettoken().length, 0u);
    EXPECT_EQ(errors().substr(0, 4), "267,");
    // An error text without a line feed is a single entry, so the failure was reported once.
    EXPECT_EQ(errors().find('\n'), std::string::npos);
}

TEST_F(LexerTest, UnclosedBlockCommentAfterAClosedOneRestoresItsOwnLine)
{
    const char *script = "/* one\n */ /* two\n";
    KXScriptPoint sp(nullptr, nullptr, script);
    Symbol_type t;
    EXPECT_EQ(sp.next(t), PS_ERROR);
    EXPECT_EQ(sp.getcursor(), script + 11);
    EXPECT_EQ(sp.getline(), 2);
}

TEST_F(LexerTest, Continuation)
{
    struct {
        // What follows the continuation mark on its line is dropped together with the line feed,
        // so no "<eol>" appears between a and b. If no line feed follows, the text simply ends,
        // without an error.
        const char *script;
        std::vector<std::string> want;
    } cases[] = {
        {"put a \\\nb", {"put", "a", "b", "<eof>"}},
        {"put a \\ the rest is ignored\nb", {"put", "a", "b", "<eof>"}},
        {"put a\\\nb", {"put", "a", "b", "<eof>"}},
        {"put a \xC2\nb", {"put", "a", "b", "<eof>"}},
        {"put a \xAC\nb", {"put", "a", "b", "<eof>"}},
        {"put a \\", {"put", "a", "<eof>"}},
        {"put a \\ no line feed", {"put", "a", "<eof>"}},
    };
    for (auto &c : cases)
        EXPECT_EQ(words(lex(c.script)), c.want) << c.script;

    // Line 2, column 1 at the new line, then everything consumed by the call (" \\\nb").
    KXScriptPoint sp(nullptr, nullptr, "put a \\\nb");
    Symbol_type t;
    // These two calls take "put" and "a", so that the third is the one that crosses the continued
    // line.
    sp.next(t);
    sp.next(t);
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(sp.getline(), 2);
    EXPECT_EQ(sp.getcolumn(), 1 + 4);
}

TEST_F(LexerTest, StatementSeparator)
{
    // A semicolon outside quotes is reported just like a line feed, as the end of a statement.
    EXPECT_EQ(words(lex("put 1; put 2")),
              (std::vector<std::string>{"put", "1", "<eol>", "put", "2", "<eof>"}));
    EXPECT_EQ(words(lex("put \"a;b\"")), (std::vector<std::string>{"put", "a;b", "<eof>"}));
    // skip_eol counts quotes from where it starts.
    KXScriptPoint sp(nullptr, nullptr, "x \"a;b\"; y");
    Symbol_type t;
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    // The call starts after x, passes over the quoted semicolon and goes on behind the one that
    // follows the closing quote, so y is next.
    EXPECT_EQ(sp.skip_eol(), PS_NORMAL);
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "y");
    // A semicolon ends a statement but not a line, so the line number stays.
    EXPECT_EQ(sp.getline(), 1);
}

TEST_F(LexerTest, SkipEolAtEndOfText)
{
    KXScriptPoint sp(nullptr, nullptr, "abc");
    // With no line end left, the call runs to the terminating zero and reports the end of the
    // text; calling it again there must not move past it.
    EXPECT_EQ(sp.skip_eol(), PS_EOF);
    EXPECT_EQ(*sp.getcursor(), '\0');
    EXPECT_EQ(sp.skip_eol(), PS_EOF);
}

TEST_F(LexerTest, CarriageReturnIsWhiteSpace)
{
    EXPECT_EQ(words(lex("a\rb")), (std::vector<std::string>{"a", "b", "<eof>"}));
    auto v = lex("put 1\rput 2\rput 3\r");
    EXPECT_EQ(v.size(), 7u);
    for (auto &t : v)
        EXPECT_EQ(t.line, 1);
    // Of a CR LF pair the first byte is skipped as white space and the second ends the line, so
    // the pair gives one line end, not two.
    EXPECT_EQ(words(lex("a\r\nb")), (std::vector<std::string>{"a", "<eol>", "b", "<eof>"}));
    // The literal is split in two because b is a hexadecimal digit: written together, the escape
    // would take it in as part of the byte value.
    EXPECT_EQ(words(lex("a\xCA"
                        "b")),
              (std::vector<std::string>{"a", "b", "<eof>"}));
}

TEST_F(LexerTest, Numbers)
{
    // A number runs on over hexadecimal digits whether or not it begins with 0x, so "12ab" is one
    // token while "12g" splits before the g. A sign is taken in only after the exponent letter.
    // The lexer does not judge the form, which is why "1.2.3" is a single number token.
    auto v = lex("0x1F 1e+5 2.5e-3 12ab 12g .5 1.2.3 3E-2");
    std::vector<std::pair<std::string, int>> want = {{"0x1F", ST_NUM}, {"1e+5", ST_NUM},  {"2.5e-3", ST_NUM},
                                                     {"12ab", ST_NUM}, {"12", ST_NUM},    {"g", ST_ID},
                                                     {".5", ST_NUM},   {"1.2.3", ST_NUM}, {"3E-2", ST_NUM}};
    // The extra record is the end of the text.
    ASSERT_EQ(v.size(), want.size() + 1);
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(v[i].text, want[i].first) << i;
        EXPECT_EQ(v[i].type, want[i].second) << i;
    }
    // A minus sign before a number is a token of its own; "5-3" is three tokens.
    EXPECT_EQ(words(lex("5-3")), (std::vector<std::string>{"5", "-", "3", "<eof>"}));
    // The sign belongs to the token even when no digit follows it.
    EXPECT_EQ(words(lex("1e-")), (std::vector<std::string>{"1e-", "<eof>"}));
}

TEST_F(LexerTest, Words)
{
    // "$#" is a token by itself although # alone would begin a comment, and nothing is added to
    // it: "$#a" gives "$#" and "a". Dots and apostrophes inside a word belong to the word.
    auto v = lex("$# x.y a1 $HOME @value it's _x");
    std::vector<std::string> want = {"$#", "x.y", "a1", "$HOME", "@value", "it's", "_x"};
    ASSERT_EQ(v.size(), want.size() + 1);
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(v[i].text, want[i]);
        EXPECT_EQ(v[i].type, ST_ID);
    }
    EXPECT_EQ(words(lex("$#a")), (std::vector<std::string>{"$#", "a", "<eof>"}));
    KXScriptPoint sp(nullptr, nullptr, "HeLLo");
    Symbol_type t;
    sp.next(t);
    // Two forms of the word are kept: the lower-case buffer, which suits the lower-case keyword
    // tables, and the token as it was written, which still has its capitals.
    EXPECT_STREQ(sp.gettokenbuffer(), "hello");
    EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "HeLLo");
}

TEST_F(LexerTest, OperatorsAndPunctuation)
{
    // Two operator characters are joined in some pairs only: "=<" is one token, but "<-" is "<"
    // followed by a minus, which has a class of its own. Brackets are single tokens.
    auto v = lex("<> <= && =< <- a&&b ( ) [ ] { } , \xB2 \xAD");
    std::vector<std::pair<std::string, int>> want = {
        {"<>", ST_OP}, {"<=", ST_OP}, {"&&", ST_OP}, {"=<", ST_OP}, {"<", ST_OP},    {"-", ST_MIN},
        {"a", ST_ID},  {"&&", ST_OP}, {"b", ST_ID},  {"(", ST_LP},  {")", ST_RP},    {"[", ST_LB},
        {"]", ST_RB},  {"{", ST_LB},  {"}", ST_RB},  {",", ST_SEP}, {"\xB2", ST_OP}, {"\xAD", ST_OP}};
    ASSERT_EQ(v.size(), want.size() + 1);
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(v[i].text, want[i].first) << i;
        EXPECT_EQ(v[i].type, want[i].second) << i;
    }
}

TEST_F(LexerTest, OperatorTokensAreLookedUpInTheFactorTable)
{
    // "=<" shows that being one token does not make an operator: the lexer joins it, but the
    // factor table has no such entry, so the look-up fails.
    struct {
        const char *text;
        int found;
        int type;
        int which;
    } cases[] = {
        {"<>", 1, TT_BINOP, O_NE},           {"<=", 1, TT_BINOP, O_LE},
        {"&&", 1, TT_BINOP, O_CONCAT_SPACE}, {"=<", 0, 0, 0},
        {"-", 1, TT_BIN_OR_UNOP, O_MINUS},   {"(", 1, TT_LPAREN, 1},
        {"\xB3", 1, TT_BINOP, O_GE},         {"^", 1, TT_BINOP, O_POW},
    };
    for (auto &c : cases) {
        KXScriptPoint sp(nullptr, nullptr, c.text);
        Symbol_type t;
        ASSERT_EQ(sp.next(t), PS_NORMAL);
        const LT *e = nullptr;
        Parse_stat s = sp.lookup(SP_FACTOR, e);
        EXPECT_EQ(s, c.found ? PS_NORMAL : PS_NO_MATCH) << c.text;
        // Without a match there is no entry to read, so type and number are compared only for the
        // rows that expect one.
        if (c.found && e) {
            EXPECT_EQ(e->type, c.type) << c.text;
            EXPECT_EQ(e->which, c.which) << c.text;
        }
    }
}

TEST_F(LexerTest, QuotedLiterals)
{
    auto v = lex("put \"AbC\" & \"\"");
    // The tokens are put, the literal, the ampersand and the empty literal, so index 3 must exist
    // before it is read. An empty pair of quotes is a literal of length 0, not a missing token.
    ASSERT_GE(v.size(), 4u);
    EXPECT_EQ(v[1].type, ST_LIT);
    EXPECT_EQ(v[1].text, "AbC");
    EXPECT_EQ(v[1].column, 5); // the opening quote
    EXPECT_EQ(v[3].type, ST_LIT);
    EXPECT_EQ(v[3].text, "");
    EXPECT_EQ(errors(), "");
}

TEST_F(LexerTest, UnclosedLiteralIsError268)
{
    auto v = lex("put \"abc\nx");
    // A literal may not run over a line feed. The list holds "put" and the error record, and x is
    // not reached because lex() stops at an error.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].stat, PS_ERROR);
    EXPECT_EQ(errors().substr(0, 4), "268,");
    // Without this the text of the first error would still be there and would satisfy the check
    // for the second script.
    KXperror->clear();
    v = lex("put \"abc");
    EXPECT_EQ(v.back().stat, PS_ERROR);
    EXPECT_EQ(errors().substr(0, 4), "268,");
}

TEST_F(LexerTest, EscapesInLiterals)
{
    const char *script = "\"a\\\"b\"";
    // With escapes allowed, a backslash keeps the quote after it from closing the literal. The
    // backslash itself stays in the token, which is why its length is 4.
    auto on = lex(script, true);
    EXPECT_EQ(on[0].text, "a\\\"b");
    EXPECT_EQ(on[0].text.size(), 4u);
    EXPECT_EQ(on[1].stat, PS_EOF);
    // Without escapes the quote after the backslash closes the literal, b becomes a word, and the
    // last quote opens a literal that never closes. That leaves an error behind, so the error
    // object is cleared before the next case.
    auto off = lex(script, false);
    EXPECT_EQ(off[0].text, "a\\");
    EXPECT_EQ(off[1].text, "b");
    // An escape does not pass over the end of the text.
    KXperror->clear();
    auto end = lex("\"a\\", true);
    EXPECT_EQ(end[0].stat, PS_ERROR);
    // An escaped line feed is still inside the literal.
    auto lf = lex("\"a\\\nb\"", true);
    EXPECT_EQ(lf[0].text, "a\\\nb");
}

TEST_F(LexerTest, BackupStepsBackOneOrTwoTokens)
{
    KXScriptPoint sp(nullptr, nullptr, "alpha beta gamma");
    Symbol_type t;
    sp.next(t);
    sp.next(t);
    EXPECT_EQ(sp.getcolumn(), 11);
    // Stepping back puts the column at the start of "beta", 7, and empties the current token, so
    // nothing can be read or looked up until next() is called again.
    EXPECT_EQ(sp.backup(), PS_NORMAL);
    EXPECT_EQ(sp.gettoken().length, 0u);
    EXPECT_EQ(sp.getcolumn(), 7);
    sp.next(t);
    EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "beta");
    EXPECT_EQ(sp.getcolumn(), 11);
    // Two steps in a row are possible because the start of the token before the last one is
    // remembered as well.
    sp.backup();
    sp.backup();
    EXPECT_EQ(sp.getcolumn(), 1);
    sp.next(t);
    EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "alpha");
    sp.next(t);
    sp.next(t);
    EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "gamma");
    EXPECT_EQ(sp.gettokencolumn(), 12);
}

TEST_F(LexerTest, BackupOverQuotedLiteralReturnsToTheQuote)
{
    KXScriptPoint sp(nullptr, nullptr, "x \"lit\" y");
    Symbol_type t;
    sp.next(t);
    sp.next(t);
    // The step back must include the opening quote. Otherwise the next call would read lit as a
    // plain word instead of a literal.
    sp.backup();
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(t, ST_LIT);
    EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "lit");
}

TEST_F(LexerTest, NexttokenPassesOverLineEnds)
{
    KXScriptPoint sp(nullptr, nullptr, "a\n\n  -- c\n  b");
    EXPECT_EQ(sp.nexttoken(), PS_NORMAL);
    // One call crosses the empty line, the comment line and the line feeds around them, and each
    // of those still counts towards the line number.
    EXPECT_EQ(sp.nexttoken(), PS_NORMAL);
    EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "b");
    EXPECT_EQ(sp.getline(), 4);
    EXPECT_EQ(sp.gettokencolumn(), 3);
    EXPECT_EQ(sp.nexttoken(), PS_EOF);
}

TEST_F(LexerTest, LookupIsCaseInsensitiveAndByTable)
{
    const char *script = "PUT Put put back";
    KXScriptPoint sp(nullptr, nullptr, script);
    Symbol_type t;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(sp.next(t), PS_NORMAL);
        const LT *e = nullptr;
        ASSERT_EQ(sp.lookup(SP_COMMAND, e), PS_NORMAL);
        EXPECT_EQ(e->type, TT_STATEMENT);
        EXPECT_EQ(e->which, S_PUT);
    }
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    const LT *e = nullptr;
    // A look-up does not use up the token: after the miss in one table the same word can be tried
    // in another.
    EXPECT_EQ(sp.lookup(SP_FACTOR, e), PS_NO_MATCH);
    ASSERT_EQ(sp.lookup(SP_GO, e), PS_NORMAL);
    EXPECT_EQ(e->type, TT_CHUNK);
    EXPECT_EQ(e->which, CT_BACK);
}

TEST_F(LexerTest, LookupAfterNumberOrLiteralFindsNothing)
{
    KXScriptPoint sp(nullptr, nullptr, "put 12 \"put\"");
    Symbol_type t;
    const LT *e = nullptr;
    sp.next(t);
    sp.next(t);
    // Neither the digits nor the quoted text may match a keyword, even though the literal spells a
    // command word.
    EXPECT_EQ(sp.lookup(SP_COMMAND, e), PS_NO_MATCH);
    sp.next(t);
    EXPECT_EQ(sp.lookup(SP_COMMAND, e), PS_NO_MATCH);
    sp.backup();
    EXPECT_EQ(sp.lookup(SP_COMMAND, e), PS_NO_MATCH); // empty token after a backup
}

TEST_F(LexerTest, SkipToken)
{
    {
        KXScriptPoint sp(nullptr, nullptr, "for x");
        // The arguments are the table, the type and the number that must match; "for" is number 2
        // in SP_REPEAT. On a match the word is consumed, and x comes next.
        EXPECT_EQ(sp.skip_token(SP_REPEAT, TT_UNDEFINED, 2), PS_NORMAL);
        Symbol_type t;
        sp.next(t);
        EXPECT_EQ(std::string(sp.gettoken().sptr, sp.gettoken().length), "x");
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "WITH x");
        // A mismatch leaves the word unread, so the call below can try the same word again.
        // Parsers can therefore test for optional words one after another.
        EXPECT_EQ(sp.skip_token(SP_REPEAT, TT_UNDEFINED, 2), PS_NO_MATCH); // with is 7
        EXPECT_EQ(sp.skip_token(SP_REPEAT, TT_UNDEFINED, 0), PS_NORMAL);   // any number
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "of x");
        EXPECT_EQ(sp.skip_token(SP_FACTOR, TT_IN), PS_NO_MATCH); // wrong type
        EXPECT_EQ(sp.skip_token(SP_FACTOR, TT_OF), PS_NORMAL);
    }
    {
        // Only words, operators, "-" and parentheses can match; a literal never does.
        KXScriptPoint sp(nullptr, nullptr, "\"of\"");
        // The quoted word is not taken as a keyword, and it is still there for next() to return as
        // a literal.
        EXPECT_EQ(sp.skip_token(SP_FACTOR, TT_OF), PS_NO_MATCH);
        Symbol_type t;
        EXPECT_EQ(sp.next(t), PS_NORMAL);
        EXPECT_EQ(t, ST_LIT);
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(");
        EXPECT_EQ(sp.skip_token(SP_FACTOR, TT_LPAREN), PS_NORMAL);
        // Running out of text has a status of its own and is not reported as a mismatch; the case
        // below shows the same for a line end.
        EXPECT_EQ(sp.skip_token(SP_FACTOR, TT_RPAREN), PS_EOF);
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "\nx");
        EXPECT_EQ(sp.skip_token(SP_FACTOR, TT_OF), PS_EOL);
    }
}

TEST_F(LexerTest, Constants)
{
    // A constant has a text and perhaps a number, NOVALUE marking those without one. For colon,
    // comma and slash the number is the character code, as in 58 for ":". The text of "null" is a
    // single zero byte, which has to be built by count because a string literal would end there.
    struct {
        const char *word;
        std::string text;
        double number;
    } cases[] = {
        {"null", std::string(1, '\0'), KXConstant::NOVALUE},
        {"EMPTY", "", KXConstant::NOVALUE},
        {"cr", "\n", KXConstant::NOVALUE},
        {"Return", "\n", KXConstant::NOVALUE},
        {"crlf", "\r\n", KXConstant::NOVALUE},
        {"eof", "\x04", KXConstant::NOVALUE},
        {"formfeed", "\x0c", KXConstant::NOVALUE},
        {"quote", "\"", KXConstant::NOVALUE},
        {"backslash", "\\", KXConstant::NOVALUE},
        {"pi", "3.14159265358979323846", 3.141592653589793},
        {"colon", ":", 58},
        {"comma", ",", 44},
        {"slash", "/", 47},
        {"arrow", "29", 29},
        {"none", "0", 0},
        {"scrollbarfactor", "65535", 65535},
        {"watch", "14", 14},
        {"true", "true", KXConstant::NOVALUE},
        {"zero", "0", 0},
    };
    for (auto &c : cases) {
        KXScriptPoint sp(nullptr, nullptr, c.word);
        Symbol_type t;
        ASSERT_EQ(sp.next(t), PS_NORMAL);
        KXExpression *e = nullptr;
        // On a match the call hands over a new expression, which the caller must delete.
        ASSERT_EQ(sp.lookupconstant(&e), PS_NORMAL) << c.word;
        auto *k = dynamic_cast<KXConstant *>(e);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(std::string(k->gettext().sptr, k->gettext().length), c.text) << c.word;
        EXPECT_EQ(k->getnumber(), c.number) << c.word;
        delete e;
    }
    KXScriptPoint sp(nullptr, nullptr, "nothing");
    Symbol_type t;
    sp.next(t);
    KXExpression *e = nullptr;
    // When no constant matches, the pointer is left as it was, so there is nothing to delete.
    EXPECT_EQ(sp.lookupconstant(&e), PS_NO_MATCH);
    EXPECT_EQ(e, nullptr);
}

TEST(LexerConstantTable, SortedAndComplete)
{
    ASSERT_EQ(constant_table_size, 48);
    // The strict order also rules out a name entered twice.
    for (int i = 1; i < constant_table_size; i++)
        EXPECT_LT(strcmp(constant_table[i - 1].token, constant_table[i].token), 0) << constant_table[i].token;
    for (int i = 0; i < constant_table_size; i++) {
        // The text of a numeric constant must be its number written as an integer, as with 29 and
        // "29". Exempt are pi, whose text has more digits, and the punctuation characters, whose
        // number is a character code.
        if (constant_table[i].nvalue != KXCONSTANT_NONUMBER && strcmp(constant_table[i].token, "pi") != 0 &&
            strchr(":,/", constant_table[i].svalue[0]) == nullptr) {
            EXPECT_EQ(std::to_string((long)constant_table[i].nvalue),
                      std::string(constant_table[i].svalue, constant_table[i].svaluelength))
                << constant_table[i].token;
        }
    }
}

TEST_F(LexerTest, Constructors)
{
    const char buf[] = "abc def";
    // Only the first three bytes are given, so "def" must not be seen. Unlike the constructor that
    // takes a whole script, this one starts line and column at 0.
    KXScriptPoint fromtext(KXString(buf, 3));
    EXPECT_EQ(fromtext.getline(), 0);
    EXPECT_EQ(fromtext.getcolumn(), 0);
    EXPECT_EQ(fromtext.nexttoken(), PS_NORMAL);
    EXPECT_EQ(std::string(fromtext.gettoken().sptr, fromtext.gettoken().length), "abc");
    EXPECT_EQ(fromtext.nexttoken(), PS_EOF); // the copy ends after its length

    KXScriptPoint a(nullptr, nullptr, "one two three");
    Symbol_type t;
    a.next(t);
    // The copy keeps its own position: reading on with the original does not move it, so assigning
    // it back returns to just after "one", column 1 + 3 = 4. That is how a caller can try a
    // reading and undo it.
    KXScriptPoint saved(a);
    a.next(t);
    a.next(t);
    EXPECT_EQ(std::string(a.gettoken().sptr, a.gettoken().length), "three");
    a = saved;
    EXPECT_EQ(a.getcolumn(), 4);
    const LT *e = nullptr;
    EXPECT_EQ(a.lookup(SP_FACTOR, e), PS_NO_MATCH);
    a.next(t);
    EXPECT_EQ(std::string(a.gettoken().sptr, a.gettoken().length), "two");

    KXExecPoint ep;
    ep.copysvalue("put x", 5);
    KXScriptPoint fromep(ep);
    ep.copysvalue("gone", 4); // the lexer reads its own copy
    EXPECT_EQ(fromep.nexttoken(), PS_NORMAL);
    EXPECT_EQ(std::string(fromep.gettoken().sptr, fromep.gettoken().length), "put");
    EXPECT_EQ(fromep.getline(), 0);
}

TEST_F(LexerTest, LongWordsGrowTheBuffer)
{
    // The word is long enough to show that no small fixed buffer cuts it short; the word after it
    // must still be read and found.
    std::string w(300, 'Q');
    std::string s = w + " put";
    KXScriptPoint sp(nullptr, nullptr, s.c_str());
    Symbol_type t;
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    EXPECT_EQ(sp.gettoken().length, 300u);
    EXPECT_EQ(std::string(sp.gettokenbuffer()), std::string(300, 'q'));
    ASSERT_EQ(sp.next(t), PS_NORMAL);
    const LT *e = nullptr;
    EXPECT_EQ(sp.lookup(SP_COMMAND, e), PS_NORMAL);
}

TEST_F(LexerTest, WordLists)
{
    // Splits the list at its line feeds. The last word has no line feed after it and is added
    // separately, so the number of words is one more than the number of separators.
    auto lines = [](KXExecPoint &ep) {
        const KXString &s = ep.getsvalue();
        std::vector<std::string> v;
        std::string cur;
        for (uint32_t i = 0; i < s.length; i++) {
            if (s.sptr[i] == '\n') {
                v.push_back(cur);
                cur.clear();
            } else {
                cur += s.sptr[i];
            }
        }
        v.push_back(cur);
        return v;
    };
    KXScriptPoint sp(nullptr, nullptr, "");
    KXExecPoint ep;
    sp.getcommands(ep);
    auto c = lines(ep);
    EXPECT_EQ(c.size(), 135u);
    EXPECT_EQ(c.front(), "accept");
    for (const char *w : {"command", "function", "getprop", "on", "private", "setprop", "new", "dehilite"})
        EXPECT_NE(std::find(c.begin(), c.end(), w), c.end()) << w;
    // The control words stand in the command table too, but the list of commands leaves these out.
    for (const char *w : {"case", "else", "end", "then"})
        EXPECT_EQ(std::find(c.begin(), c.end(), w), c.end()) << w;

    // Each call replaces the value in ep, since the counts are those of one list alone. 267 words
    // serve 236 function numbers and 624 words serve 530 property numbers, the surplus being
    // synonyms.
    sp.getfactors(ep, TT_FUNCTION);
    EXPECT_EQ(lines(ep).size(), 267u);
    sp.getfactors(ep, TT_PROPERTY);
    EXPECT_EQ(lines(ep).size(), 624u);

    sp.getconstants(ep);
    auto k = lines(ep);
    // The same number as the constant table has entries.
    EXPECT_EQ(k.size(), 48u);
    EXPECT_EQ(k.front(), "arrow");
    EXPECT_EQ(k.back(), "zero");
    EXPECT_NE(std::find(k.begin(), k.end(), "null"), k.end());
}

TEST_F(LexerTest, RepresentativeScript)
{
    // Brings the rules together: both comment marks, a semicolon inside and outside quotes, an
    // exponent with a sign, a two-character operator and a continued line.
    const char *script = "on mouseUp -- a handler\n"
                         "  put \"Hello; world\" into fld 1 # greet\n"
                         "  add 1.5e+2 to x; subtract 3 from y\n"
                         "  if a <> b then \\\n"
                         "    beep\n"
                         "end mouseUp\n";
    auto v = lex(script);
    // "then" is followed directly by "beep", since the continuation hides that line end. The
    // semicolon on the third line gives an "<eol>", while the one in the greeting stays part of
    // the literal.
    std::vector<std::string> want = {
        "on",     "mouseUp", "<eol>", "put",   "Hello; world", "into",  "fld",  "1",       "<eol>", "add",
        "1.5e+2", "to",      "x",     "<eol>", "subtract",     "3",     "from", "y",       "<eol>", "if",
        "a",      "<>",      "b",     "then",  "beep",         "<eol>", "end",  "mouseUp", "<eol>", "<eof>"};
    EXPECT_EQ(words(v), want);
    // Columns and lines of a few tokens by the counting rule.
    EXPECT_EQ(v[3].line, 2);
    EXPECT_EQ(v[3].column, 3);  // put
    EXPECT_EQ(v[4].column, 7);  // the quote of the literal
    // The literal begins at 7 and takes 14 bytes with its quotes, up to column 20; a blank follows
    // at 21.
    EXPECT_EQ(v[5].column, 22); // into
    EXPECT_EQ(v[9].line, 3);
    EXPECT_EQ(v[10].column, 7); // 1.5e+2
    EXPECT_EQ(v[24].line, 5);   // beep, joined to line 4's statement
}
