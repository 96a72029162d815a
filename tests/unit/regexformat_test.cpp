// Regular expressions, format, merge and filter: the layers with rules of their own (the
// regular-expression wrapper and its cache of 20 compiled patterns, the wildcard matcher of
// filter) and the parse errors, which scripts cannot see by number.

#include "error.h"
#include "execpoint.h"
#include "filter.h"
#include "formatfuncs.h"
#include "handler.h"
#include "kxstring.h"
#include "regexfuncs.h"
#include "scriptpoint.h"
#include "support/commalocale.h"
#include "support/errorlists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

KXString kx(const std::string &s)
{
    return KXString(s.data(), uint32_t(s.size()));
}

class RegexFormatTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { openerrorlists(); }
    static void TearDownTestSuite()
    {
        delete KXperror;
        delete KXeerror;
        KXperror = KXeerror = nullptr;
    }
    void SetUp() override
    {
        clearerrorlists();
        handler = std::make_unique<KXHandler>(HT_MESSAGE);
    }

    // A lexer over text inside a handler being compiled.
    KXScriptPoint &lexer(const char *text)
    {
        scripts.push_back(std::make_unique<std::string>(text));
        points.push_back(std::make_unique<KXScriptPoint>(nullptr, nullptr, scripts.back()->c_str()));
        points.back()->sethandler(handler.get());
        return *points.back();
    }

    // The codes of the parse-error list, space-separated.
    static std::string parsecodes() { return errorcodes(KXperror); }

    std::vector<std::unique_ptr<std::string>> scripts;
    std::vector<std::unique_ptr<KXScriptPoint>> points;
    std::unique_ptr<KXHandler> handler;
};

// ---------------------------------------------------------------------------------------------
// The wrapper

TEST_F(RegexFormatTest, ExecMatchesExactlyTheGivenLength)
{
    KXRegex *re = KXR_compile("b(c)?$");
    ASSERT_NE(re, nullptr);
    // "abcX": only the first three bytes are the subject, so the match ends before the X.
    ASSERT_TRUE(KXR_exec(re, "abcX", 3));
    int32_t s, e;
    KXR_slot(re, 0, s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    KXR_slot(re, 1, s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 3);
    // A NUL inside the subject is a byte like any other.
    ASSERT_TRUE(KXR_exec(re, std::string("a\0b", 3).data(), 3));
    KXR_slot(re, 1, s, e);
    EXPECT_EQ(s, -1); // the group did not take part
    KXR_slot(re, 2, s, e);
    EXPECT_EQ(s, -1); // no such group
    EXPECT_FALSE(KXR_exec(re, "abcX", 4));
    KXR_free(re);
    KXR_free(nullptr);
}

TEST_F(RegexFormatTest, CompileFailureKeepsTheMessageUntilTheNextFailure)
{
    EXPECT_EQ(KXR_compile("a(b"), nullptr);
    std::string message = KXR_geterror();
    EXPECT_EQ(message.rfind("unbalanced ()", 0), 0u) << message;
    KXRegex *re = KXR_compile("ab");
    ASSERT_NE(re, nullptr);
    EXPECT_TRUE(KXR_exec(re, "xab", 3));
    EXPECT_EQ(KXR_geterror(), message); // a success does not clear it
    KXR_free(re);
}

TEST_F(RegexFormatTest, MatchingIsCaseSensitive)
{
    KXRegex *re = KXR_compile("abc");
    ASSERT_NE(re, nullptr);
    EXPECT_FALSE(KXR_exec(re, "ABC", 3));
    KXR_free(re);
}

// ---------------------------------------------------------------------------------------------
// The cache

TEST_F(RegexFormatTest, CacheEvictsTheOldestEntryAfterTwentyOthers)
{
    // The cache lives as long as the process: texts of their own in every run of this test
    // (the suite may run twice in one process) make the first look-up a miss.
    static int run = 0;
    const std::string tag = "run" + std::to_string(++run) + "-";
    const std::string first = tag + "cache-first-[0-9]";
    KXRegex *re = KXR_lookup(kx(first));
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(KXR_cached(kx(first)), 0);
    // A hit gives the same compiled pattern and does not move the entry.
    for (int i = 1; i <= 5; i++)
        ASSERT_NE(KXR_lookup(kx(tag + "cache-other-" + std::to_string(i))), nullptr);
    EXPECT_EQ(KXR_cached(kx(first)), 5);
    EXPECT_EQ(KXR_lookup(kx(first)), re);
    EXPECT_EQ(KXR_cached(kx(first)), 5);
    // Fourteen more distinct patterns push it to the last entry, one more evicts it.
    for (int i = 6; i <= 19; i++)
        ASSERT_NE(KXR_lookup(kx(tag + "cache-other-" + std::to_string(i))), nullptr);
    EXPECT_EQ(KXR_cached(kx(first)), 19);
    ASSERT_NE(KXR_lookup(kx(tag + "cache-other-20")), nullptr);
    EXPECT_EQ(KXR_cached(kx(first)), -1);
    ASSERT_NE(KXR_lookup(kx(first)), nullptr);
    EXPECT_EQ(KXR_cached(kx(first)), 0);
}

TEST_F(RegexFormatTest, CacheKeepsAFailedTextAndCompilesItAgainAsANewEntry)
{
    static int run = 0; // texts of their own in every run, as above
    const std::string tag = "run" + std::to_string(++run) + "-";
    const std::string good = tag + "cache-good";
    const std::string bad = tag + "cache-bad(";
    ASSERT_NE(KXR_lookup(kx(good)), nullptr);
    EXPECT_EQ(KXR_lookup(kx(bad)), nullptr);
    EXPECT_EQ(KXR_cached(kx(bad)), 0);
    EXPECT_EQ(KXR_cached(kx(good)), 1);
    // The failed text is no hit: it is compiled again into a new entry.
    EXPECT_EQ(KXR_lookup(kx(bad)), nullptr);
    EXPECT_EQ(KXR_cached(kx(bad)), 0);
    EXPECT_EQ(KXR_cached(kx(good)), 2);
}

TEST_F(RegexFormatTest, CacheComparesThePatternUpToItsFirstNul)
{
    const std::string plain = "cache-nul";
    KXRegex *re = KXR_lookup(kx(plain));
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(KXR_lookup(kx(plain + std::string("\0tail", 5))), re);
}

// ---------------------------------------------------------------------------------------------
// The wildcard matcher of filter

TEST_F(RegexFormatTest, WildcardMatcher)
{
    struct Case {
        const char *pattern;
        const char *line;
        bool casesensitive;
        bool match;
    } cases[] = {
        {"b*", "Banana", false, true},
        {"b*", "Banana", true, false},
        {"*a*", "xyz", false, false},
        {"*a*", "abc", false, true},
        {"*", "x", false, true},
        {"***", "x", false, true},
        {"a*", "a", false, true},   // a star matches the empty run
        {"a**", "a", false, true},  // a line that ends before a run of stars
        {"a*?", "a", false, false}, // "?" needs a byte
        {"?", "", false, false},
        {"a?c", "abc", false, true},
        {"a?c", "ac", false, false},
        {"*c", "abcbc", false, true}, // the star must retry after its first try fails
        {"*bc*d", "abcbcd", false, true},
        {"abc", "abcd", false, false},
        {"abcd", "abc", false, false},
        {"[a-c]*", "banana", false, true},
        {"[a-c]*", "Banana", false, false}, // set members are exact bytes
        {"[a-c]*", "dog", false, false},
        {"[!a-c]*", "dog", false, true},
        {"[!a-c]*", "cat", false, false},
        {"[]x]", "]", false, true}, // "]" first in a set is a member
        {"[!]x]", "]", false, false},
        {"[!]x]", "y", false, true},
        {"[a-]", "-", false, true}, // "-" before "]" is a member
        {"[a-]", "b", false, false},
        {"[ab", "a", false, false}, // a set without "]" matches nothing
        {"x[0-9][0-9]", "x42", false, true},
        {"X", "x", false, true},
        {"X", "x", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.line);
        EXPECT_EQ(KXfiltermatch(c.pattern, c.line, strlen(c.line), c.casesensitive), c.match);
    }
}

TEST_F(RegexFormatTest, WildcardMatcherIsNotExponential)
{
    // Many stars against a long line that almost matches: each star retries only the rest.
    std::string line(70000, 'a');
    EXPECT_FALSE(KXfiltermatch("*a*a*a*a*a*a*a*a*a*a*b", line.data(), line.size(), false));
    line += 'b';
    EXPECT_TRUE(KXfiltermatch("*a*a*a*a*a*a*a*a*a*a*b", line.data(), line.size(), false));
}

// ---------------------------------------------------------------------------------------------
// Parse errors

TEST_F(RegexFormatTest, FunctionParseErrors)
{
    struct Case {
        const char *word;
        const char *args;
        const char *codes; // "" when the call parses
    } cases[] = {
        {"format", "()", "140"},
        {"format", "(\"%d\")", ""},
        {"format", "", "124 140"},
        {"matchText", "(\"a\")", "237"},
        {"matchText", "()", "237"},
        {"matchText", "(\"a\", \"b\")", ""},
        {"matchChunk", "(\"a\")", "237"},
        {"matchChunk", "(\"a\", \"b\", s, e)", ""},
        {"replaceText", "(\"a\", \"b\")", "342"},
        {"replaceText", "(\"a\", \"b\", \"c\", \"d\")", "342"},
        {"replaceText", "(\"a\", \"b\", \"c\")", ""},
        {"merge", "()", "244"},
        {"merge", "(\"a\")", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.word) + c.args);
        KXperror->clear();
        std::unique_ptr<KXExpression> f;
        std::string w = c.word;
        if (w == "format")
            f = std::make_unique<KXFormat>();
        else if (w == "matchText")
            f = std::make_unique<KXMatchText>();
        else if (w == "matchChunk")
            f = std::make_unique<KXMatchChunk>();
        else if (w == "replaceText")
            f = std::make_unique<KXReplaceText>();
        else
            f = std::make_unique<KXMerge>();
        KXScriptPoint &sp = lexer(c.args);
        Parse_stat stat = f->parse(sp, false);
        EXPECT_EQ(stat == PS_NORMAL, *c.codes == '\0');
        EXPECT_EQ(parsecodes(), c.codes);
        // The escapes of quoted arguments end with the argument list.
        EXPECT_FALSE(sp.getallowescapes());
    }
}

TEST_F(RegexFormatTest, ArgumentsOfFormatAndMatchReadEscapedQuotes)
{
    // format("a\"b%s", 1): the escaped quote does not end the literal.
    KXFormat f;
    KXScriptPoint &sp = lexer("(\"a\\\"b%s\", 1) + 1");
    ASSERT_EQ(f.parse(sp, false), PS_NORMAL) << parsecodes();
    KXExecPoint ep;
    ASSERT_EQ(f.eval(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "a\"b1");
}

TEST_F(RegexFormatTest, FormatIgnoresADecimalCommaLocale)
{
    std::string name;
    if (!usecommalocale(name)) {
        setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no decimal-comma locale available";
    }
    KXFormat f;
    KXScriptPoint &sp = lexer("(\"%.2f %e %g\", 1.5, 0.25, 2.5)");
    ASSERT_EQ(f.parse(sp, false), PS_NORMAL) << parsecodes();
    KXExecPoint ep;
    Exec_stat stat = f.eval(ep);
    std::string out = stat == ES_NORMAL ? std::string(ep.getsvalue().sptr, ep.getsvalue().length) : "";
    setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(stat, ES_NORMAL);
    EXPECT_EQ(out, "1.50 2.500000e-01 2.5");
}

TEST_F(RegexFormatTest, FilterParseErrors)
{
    struct Case {
        const char *text;
        const char *codes;
    } cases[] = {
        {"t with \"a*\"", ""},
        {"t without \"a*\"", ""},
        {"t \"a*\"", ""},
        {"t", "129"},
        {"t with", "128"},
        {"t without )", "128"},
        {"\"lit\" with \"a\"", "127"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        KXperror->clear();
        KXFilter f;
        Parse_stat stat = f.parse(lexer(c.text));
        EXPECT_EQ(stat == PS_NORMAL, *c.codes == '\0');
        std::string codes = parsecodes();
        // The reader's own entries may come first; the command's code is the last.
        std::string last = codes.substr(codes.rfind(' ') == std::string::npos ? 0 : codes.rfind(' ') + 1);
        EXPECT_EQ(last, c.codes) << codes;
    }
}

} // namespace
