// Text chunks: reading, counting, marking, putting into and deleting lines, items, words,
// tokens and chars of texts and variables.

#include "card.h"
#include "chunk.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "literal.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{

// Texts that expressions borrow live as long as the test program.
const char *keep(const std::string &s)
{
    // A deque doesn't move its elements when one is added at the end, so pointers returned earlier
    // stay valid. A growing vector would move the strings, and with them the characters of short
    // ones.
    static std::deque<std::string> store;
    store.push_back(s);
    return store.back().c_str();
}

// An expression whose value is a fixed text (any bytes, line feeds and quotes included).
class TextSource : public KXExpression
{
  public:
    std::string text;
    explicit TextSource(std::string t) : text(std::move(t)) {}
    Exec_stat eval(KXExecPoint &ep) override
    {
        // The length is passed along, so a text may hold any byte, zero included.
        ep.copysvalue(text.data(), (uint32_t)text.size());
        return ES_NORMAL;
    }
};

// An expression whose value is a number.
class NumberSource : public KXExpression
{
  public:
    double n;
    explicit NumberSource(double v) : n(v) {}
    Exec_stat eval(KXExecPoint &ep) override
    {
        ep.setnvalue(n);
        return ES_NORMAL;
    }
};

// Builds the expression for a position word. A quoted word becomes a literal without a number, so
// 'x' fails when a number is wanted and '' is the empty text. Other words become constants holding
// both text and number; std::stod throws if such a word is not numeric.
KXExpression *position(const std::string &word)
{
    if (word.size() >= 2 && word.front() == '\'')
        return new KXLiteral(KXString(keep(word.substr(1, word.size() - 2))));
    return new KXConstant(KXString(keep(word)), std::stod(word));
}

Chunk_term ordinal(const std::string &w)
{
    static const char *const words[] = {"first", "second",  "third",  "fourth", "fifth",
                                        "sixth", "seventh", "eighth", "ninth",  "tenth"};
    // Relies on the terms from CT_FIRST to the tenth having consecutive values in the order of the
    // words, so "third" is CT_FIRST + 2.
    for (int i = 0; i < 10; i++)
        if (w == words[i])
            return Chunk_term(CT_FIRST + i);
    if (w == "last")
        return CT_LAST;
    if (w == "middle")
        return CT_MIDDLE;
    if (w == "any")
        return CT_ANY;
    if (w == "next")
        return CT_NEXT;
    // Tells addcomponents that the word is not an ordinal but already the kind of chunk.
    return CT_UNDEFINED;
}

// Adds the text components of a description such as "char 2 to 4 of word 1 of line 3" or
// "last item of line 2"; a position in single quotes is text that is not a number.
void addcomponents(KXChunk &ch, const std::string &desc)
{
    std::istringstream in(desc);
    std::vector<std::string> w;
    for (std::string t; in >> t;)
        w.push_back(t);
    size_t i = 0;
    // Each pass takes one component and the "of" after it. For "char 2 to 4 of word 1" the first
    // pass takes "char", 2, "to", 4 and "of", and the second starts at "word".
    while (i < w.size()) {
        auto *ref = new KXCRef;
        Chunk_term ord = ordinal(w[i]);
        if (ord != CT_UNDEFINED) {
            ref->ptype = ord;
            i++;
        }
        const std::string &kind = w[i++];
        // A kind that is not listed here falls through to characters, so a misspelt kind in a test
        // case is read as "char".
        ref->otype = kind == "line"    ? CT_LINE
                     : kind == "item"  ? CT_ITEM
                     : kind == "word"  ? CT_WORD
                     : kind == "token" ? CT_TOKEN
                                       : CT_CHARACTER;
        // An ordinal comes before the kind and needs no position expression; without one, the word
        // after the kind is the position, and a following "to" turns it into a range with a second
        // expression.
        if (ord == CT_UNDEFINED) {
            ref->ptype = CHUNK_EXPRESSION;
            ref->startpos = position(w[i++]);
            if (i < w.size() && w[i] == "to") {
                ref->ptype = CHUNK_RANGE;
                ref->endpos = position(w[i + 1]);
                i += 2;
            }
        }
        if (i < w.size() && w[i] == "of")
            i++;
        // The chunk has one slot for each kind, so the nesting comes from the slots and not from
        // the order of the description. A second component of the same kind replaces the first,
        // which is deleted here.
        KXCRef **slot = ref->otype == CT_LINE    ? &ch.cline
                        : ref->otype == CT_ITEM  ? &ch.item
                        : ref->otype == CT_WORD  ? &ch.word
                        : ref->otype == CT_TOKEN ? &ch.token
                                                 : &ch.character;
        delete *slot;
        *slot = ref;
    }
}

// Makes a reference into a fixed text, ready for eval or count. An empty description adds no
// component and leaves the reference naming the entire text.
std::unique_ptr<KXChunk> textchunk(const std::string &text, const std::string &desc)
{
    auto ch = std::make_unique<KXChunk>(0);
    ch->source = new TextSource(text);
    ch->desttype = CD_EXPRESSION;
    addcomponents(*ch, desc);
    return ch;
}

std::string str(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

// The error codes of a list, innermost first.
std::vector<int> codes(KXError *list)
{
    // The list has one error a line with its code first, and std::stoi stops at the comma after
    // the code, so line, position and text are dropped.
    std::vector<int> r;
    std::istringstream in(str(list->getsvalue()));
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            r.push_back(std::stoi(l));
    return r;
}

class TextChunk : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // TearDown deletes the list and sets the pointer to null, so a new list is made here for
        // the next test. Without the null, this test would see a dangling pointer as an existing
        // list.
        if (KXeerror == nullptr)
            KXeerror = new KXError;
        KXeerror->clear();
    }
    // The list goes with the test: the object tests make their own.
    void TearDown() override
    {
        delete KXeerror;
        KXeerror = nullptr;
    }

    // Evaluates a description over a text and returns the result. It expects success, so tests of
    // failing references call textchunk and eval themselves.
    std::string read(const std::string &text, const std::string &desc, char itemdel = ',',
                     char linedel = '\n')
    {
        auto ch = textchunk(text, desc);
        KXExecPoint ep;
        ep.setitemdel(itemdel);
        ep.setlinedel(linedel);
        EXPECT_EQ(ch->eval(ep), ES_NORMAL) << desc << " of " << text;
        // The text is copied out while the chunk and the execution point still live, because the
        // value may be a view of text that one of them holds.
        return str(ep.getsvalue());
    }

    // As a member of the fixture the variable outlives the references that tests build to it with
    // varchunk.
    KXVariable var{KXString("v")};

    std::unique_ptr<KXChunk> varchunk(const std::string &desc)
    {
        // Unlike textchunk, the reference names a variable instead of an expression, so it can be
        // put into and deleted from as well as read.
        auto ch = std::make_unique<KXChunk>(1);
        ch->destvar = new KXVarref(&var);
        ch->desttype = CD_VARIABLE;
        addcomponents(*ch, desc);
        return ch;
    }

    void setvar(const std::string &text)
    {
        var.value.assign_string(KXString(text.data(), (uint32_t)text.size()));
    }
    std::string getvar()
    {
        KXExecPoint ep;
        // The variable may hold a number or nothing after a test step; it is made a string before
        // its text is taken.
        var.value.ensure_string(ep);
        return str(var.value.getsvalue());
    }
};

struct ReadCase {
    const char *text;
    const char *chunk;
    const char *expected;
};

TEST_F(TextChunk, ReadsLinesAndItems)
{
    // Negative positions count from the end, and a range is clipped to what exists: "item -10 to
    // 2" of three items gives the first two. The middle of n chunks is number n / 2 + 1, so item 2
    // of three and item 3 of four. A position outside the text, or a range that runs backwards,
    // reads as empty without an error.
    const ReadCase cases[] = {
        {"a,b,c", "item 2", "b"},
        {"a,b,c", "item -1", "c"},
        {"a,b", "item 0", ""},
        {"a,b", "item 5", ""},
        {"a,b,c", "item 2.5", "c"},  // rounds half away from zero
        {"a,b,c", "item -1.5", "b"}, // -2 from the end
        {"a,b,c,d,e", "item 2 to 4", "b,c,d"},
        {"a,b,c,d,e", "item -3 to -2", "c,d"},
        {"a,b,c", "item 2 to 100", "b,c"},
        {"a,b,c", "item 3 to 2", ""},
        {"a,b,c", "item -10 to 2", "a,b"},
        {"a,b,c", "first item", "a"},
        {"a,b,c", "third item", "c"},
        {"a,b,c", "tenth item", ""},
        {"a,b,c", "last item", "c"},
        {"a,b,c", "middle item", "b"},
        {"a,b,c,d", "middle item", "c"},
        {"a,b,c,", "last item", "c"}, // a trailing delimiter starts no further item
        {"a,b,c,", "item 4", ""},
        {",a", "item 1", ""},
        {",a", "item 2", "a"},
        {"a,,c", "item 2", ""},
        {"a\nb\n", "line 3", ""},
        {"a\nb\n", "line 2 to -1", "b"},
        {"a\nb\n", "last line", "b"},
        {"a\nb\nc", "line 2 to 3", "b\nc"},
        {"", "line 1", ""},
        {"", "last line", ""},
        {"", "item -1", ""},
        {"a,b\nc,d", "item 2", "b\nc"}, // items do not stop at lines
        {"one\ntwo,three,four\nfive", "item 2 of line 2", "three"},
        {"one\ntwo,three,four\nfive", "last item of line 2", "four"},
        {"one\ntwo,three,four\nfive", "item 5 of line 2", ""},
        {"one\ntwo,three,four\nfive", "line 2 to 3", "two,three,four\nfive"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.text, c.chunk), c.expected) << c.chunk << " of \"" << c.text << "\"";
}

TEST_F(TextChunk, ReadsWithTheHandlersDelimiters)
{
    // With a delimiter replaced, the usual comma or line feed is an ordinary character, so "b,c"
    // is a single item here.
    EXPECT_EQ(read("a;b,c;d", "item 2", ';'), "b,c");
    EXPECT_EQ(read("a;b,c;d", "last item", ';'), "d");
    EXPECT_EQ(read("a|b|c|", "line -1", ',', '|'), "c");
    EXPECT_EQ(read("a|b\nc|d", "line 2", ',', '|'), "b\nc");
    EXPECT_EQ(read("x;y|z;w", "item 2 of line 2", ';', '|'), "w");
}

TEST_F(TextChunk, ReadsWords)
{
    // A quoted run is one word, keeps its quotes and ends at the closing quote even with no space
    // after it: "cd" in the fourth text is word 2. Blanks around words are dropped, but those
    // between the words of a range are kept, as in "two\nthree".
    const ReadCase cases[] = {
        {"one \"two three\" four", "word 2", "\"two three\""},
        {"one \"two three\" four", "word 3", "four"},
        {"one \"two three\" four", "word -1", "four"},
        {"  one   two  ", "word 1", "one"},
        {"  one   two  ", "word 2", "two"},
        {"  one   two  ", "word 3", ""},
        {"  one   two  ", "last word", "two"},
        {"one two three four", "word 2 to 3", "two three"},
        {"one two three four", "word 0", ""},
        {"a\tb\nc\rd", "word 3", "c"},
        {"a\tb\nc\rd", "word 4", "d"},
        // An unclosed quote runs to the line feed; the white space before it is not taken.
        {"\"abc  \ndef", "word 1", "\"abc"},
        {"\"abc  \ndef", "word 2", "def"},
        {"\"ab\"cd ef", "word 2", "cd"},
        {"", "word 1", ""},
        {"one two\nthree four", "word 2 of line 2", "four"},
        {"one two\nthree four", "word 2 to 3", "two\nthree"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.text, c.chunk), c.expected) << c.chunk << " of \"" << c.text << "\"";
}

TEST_F(TextChunk, ReadsTokensAsTheLexerMakesThem)
{
    // Tokens need no blanks between them: "f(1,2)" splits into f, (, 1, the comma, 2 and ), so
    // token 3 is 1. A quoted string is one token and keeps its quotes.
    const ReadCase cases[] = {
        {"put x into y", "token 2", "x"},
        {"put x into y", "token -1", "y"},
        {"put x into y", "token 2 to 3", "x into"},
        {"put \"a b\" into y", "token 2", "\"a b\""},
        {"a+b", "token 2", "+"},
        {"f(1,2)", "token 3", "1"},
        {"x", "token 5", ""},
        {"a\nb", "token 2", "b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.text, c.chunk), c.expected) << c.chunk << " of \"" << c.text << "\"";
}

TEST_F(TextChunk, ReadsChars)
{
    // A single position before the start, such as "char -10", names nothing, while a range that
    // begins there is cut to the start: "char -5 to 2" gives "ab".
    const ReadCase cases[] = {
        {"abc", "char 2 to 100", "bc"}, {"abc", "char -1", "c"},
        {"abc", "char -10", ""},        {"abc", "char 0", ""},
        {"abc", "char 4", ""},          {"abc", "char 2 to 1", ""},
        {"abc", "char -2 to -1", "bc"}, {"abc", "char -5 to 2", "ab"},
        {"abc", "last char", "c"},      {"", "char 1", ""},
        {"abcd", "middle char", "c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.text, c.chunk), c.expected) << c.chunk << " of \"" << c.text << "\"";
}

TEST_F(TextChunk, ReadsNestedChunks)
{
    const char *text = "l1\nx,y w1 w2,z\nl3";
    EXPECT_EQ(read(text, "char 2 of word 3 of item 2 of line 2"), "2");
    EXPECT_EQ(read(text, "word -1 of item 2 of line 2"), "w2");
    EXPECT_EQ(read(text, "char 1 to 3 of line -1"), "l3");
    EXPECT_EQ(read(text, "token 2 of item 2 of line 2"), "w1");
    // Once an outer chunk is empty, the chunks inside it are empty too and no error is raised.
    EXPECT_EQ(read(text, "char 1 of item 9 of line 2"), "");
}

TEST_F(TextChunk, NumbersAreCutAsText)
{
    auto ch = std::make_unique<KXChunk>(0);
    // The number is turned into the text "12.5" before it is cut, so chars 2 to 3 are "2.".
    ch->source = new NumberSource(12.5);
    ch->desttype = CD_EXPRESSION;
    addcomponents(*ch, "char 2 to 3");
    KXExecPoint ep;
    ASSERT_EQ(ch->eval(ep), ES_NORMAL);
    EXPECT_EQ(str(ep.getsvalue()), "2.");
}

TEST_F(TextChunk, ReferenceWithoutTextComponentsIsTheWholeValue)
{
    EXPECT_EQ(read("a,b", ""), "a,b");
}

struct CountCase {
    const char *text;
    Chunk_term kind;
    int expected;
};

TEST_F(TextChunk, CountsChunks)
{
    // A delimiter ends a chunk rather than starting one, so a trailing one adds nothing: "a,b,,"
    // has the items a, b and an empty one, and "," has a single empty item. Empty text has no
    // chunks of any kind.
    const CountCase cases[] = {
        {"", CT_LINE, 0},
        {"", CT_ITEM, 0},
        {"", CT_WORD, 0},
        {"", CT_CHARACTER, 0},
        {"a", CT_LINE, 1},
        {"a\nb", CT_LINE, 2},
        {"a\nb\n", CT_LINE, 2},
        {"\n", CT_LINE, 1},
        {"\n\n", CT_LINE, 2},
        {"a,b,,", CT_ITEM, 3},
        {",", CT_ITEM, 1},
        {"one \"two three\" four", CT_WORD, 3},
        {"  ", CT_WORD, 0},
        {" a  b\tc\n", CT_WORD, 3},
        {"put x into y", CT_TOKEN, 4},
        {"put \"a b\" into y", CT_TOKEN, 4},
        {"abc", CT_CHARACTER, 3},
    };
    for (const auto &c : cases) {
        auto ch = textchunk(c.text, "");
        KXExecPoint ep;
        ASSERT_EQ(ch->count(c.kind, CT_UNDEFINED, ep), ES_NORMAL);
        ASSERT_EQ(ep.ton(), ES_NORMAL);
        EXPECT_EQ(ep.getnvalue(), c.expected) << c.kind << " of \"" << c.text << "\"";
    }
}

TEST_F(TextChunk, CountsTheChunkOfAReference)
{
    auto ch = textchunk("a,b\nc,d,e", "line 2");
    KXExecPoint ep;
    ASSERT_EQ(ch->count(CT_ITEM, CT_UNDEFINED, ep), ES_NORMAL);
    EXPECT_EQ(str(ep.getsvalue()), "3");
}

// These functions work on a bare range and give 1 for an empty one, where count above gives 0 for
// empty text. Code that calls them directly has to handle empty text itself.
TEST_F(TextChunk, CountingFunctionsOverEmptyRangesCountOneLineOrItem)
{
    KXExecPoint ep;
    const char *t = "";
    EXPECT_EQ(KXChunk::countlines(ep, t, t), 1);
    EXPECT_EQ(KXChunk::countitems(ep, t, t), 1);
    EXPECT_EQ(KXChunk::countwords(ep, t, t), 0);
    EXPECT_EQ(KXChunk::countchars(ep, t, t), 0);
}

TEST_F(TextChunk, SkipWord)
{
    // The pointer stops right after the word, before any blank. A closing quote is passed, which
    // gives 5 for the quoted "a b"; an unclosed quote stops at the line feed or at the end of the
    // text.
    struct {
        const char *text;
        size_t after;
    } cases[] = {
        {"abc def", 3}, {"\"a b\" c", 5}, {"\"a b\nc", 4}, {"\"abc", 4}, {"", 0}, {"x\ty", 1},
    };
    for (const auto &c : cases) {
        const char *p = c.text;
        KXChunk::skip_word(p, c.text + strlen(c.text));
        EXPECT_EQ((size_t)(p - c.text), c.after) << c.text;
    }
}

TEST_F(TextChunk, Extents)
{
    KXChunk ch(0);
    addcomponents(ch, "item -2 to -1");
    KXExecPoint ep;
    const char *t = "a,b,c,d";
    int32_t start = -1, number = -1;
    // The start is counted from zero and the number is how many chunks follow from there. With
    // four items, -2 to -1 is items 3 to 4, so start 2 and number 2. The counting function passed
    // in decides what a position from the end refers to.
    ASSERT_TRUE(ch.extents(ch.item, start, number, ep, t, t + 7, KXChunk::countitems));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(number, 2);
    ASSERT_TRUE(ch.extents(ch.item, start, number, ep, t, t + 7, KXChunk::countlines));
    EXPECT_EQ(start, 0); // one line: from -1 to 1, the part before the start dropped
    EXPECT_EQ(number, 1);
}

// ---- marking ----

struct MarkCase {
    const char *text;
    const char *chunk;
    // With force, missing delimiters are added until the position exists. With whole, the marked
    // range also takes a delimiter, as a deletion needs it.
    bool force;
    bool whole;
    const char *after; // the text after marking
    uint32_t start;
    uint32_t end;
};

TEST_F(TextChunk, Marks)
{
    const MarkCase cases[] = {
        {"a,b", "item 5", true, false, "a,b,,,", 6, 6},
        {"a,b", "item 5", false, false, "a,b", 3, 3},
        {"a\nb", "line 4", true, false, "a\nb\n\n", 5, 5},
        {"a\nb\n", "line 3", true, false, "a\nb\n", 4, 4},
        {"a\nb\n", "line 4", true, false, "a\nb\n\n", 5, 5},
        {"a", "item 3 of line 3", true, false, "a\n\n,,", 5, 5},
        {"a\nb\nc", "line 5 to 2", false, false, "a\nb\nc", 0, 0},
        {"a,b,c", "item 3 to 2", false, false, "a,b,c", 4, 4},
        {"a\nb\nc", "line 5 to 2", true, false, "a\nb\nc", 0, 0},
        // whole chunk: the delimiter after, or for the last one the delimiter before
        {"a\nb\nc", "line 2", false, true, "a\nb\nc", 2, 4},
        {"a\nb\nc", "line 3", false, true, "a\nb\nc", 3, 5},
        {"a\nb\nc", "line 1", false, true, "a\nb\nc", 0, 2},
        {"a", "line 1", false, true, "a", 0, 1},
        {"a\nb\n", "line 3", false, true, "a\nb\n", 3, 4},
        {"a,b\nc", "item 2 of line 1", false, true, "a,b\nc", 1, 3},
        {"a,b\nc", "item 1 of line 1", false, true, "a,b\nc", 0, 2},
        {"a,b\nc", "char 1 of line 1", false, true, "a,b\nc", 0, 1},
        {"one two three", "word 2", false, true, "one two three", 4, 8},
        {"one two three", "word 3", false, true, "one two three", 7, 13},
        {"one two three", "word 1", false, true, "one two three", 0, 4},
        {"one", "word 1", false, true, "one", 0, 3},
        {"one two \nx", "word 2 of line 1", false, true, "one two \nx", 3, 8},
    };
    for (const auto &c : cases) {
        KXChunk ch(0);
        addcomponents(ch, c.chunk);
        KXExecPoint ep;
        ep.copysvalue(c.text, (uint32_t)strlen(c.text));
        // Each case has to write both ends; no expected offset is 99.
        uint32_t start = 99, end = 99;
        ASSERT_TRUE(ch.mark(ep, start, end, c.force, c.whole)) << c.chunk;
        EXPECT_EQ(str(ep.getsvalue()), c.after) << c.chunk << " of \"" << c.text << "\"";
        EXPECT_EQ(start, c.start) << c.chunk << " of \"" << c.text << "\"";
        EXPECT_EQ(end, c.end) << c.chunk << " of \"" << c.text << "\"";
    }
}

TEST_F(TextChunk, MarkingWithoutForceLeavesTheTextAlone)
{
    KXChunk ch(0);
    addcomponents(ch, "item 3 of line 7");
    KXExecPoint ep;
    ep.copysvalue("abc", 3);
    const char *before = ep.getsvalue().sptr;
    uint32_t s, e;
    ASSERT_TRUE(ch.mark(ep, s, e, false, false));
    // An equal pointer shows that the text was neither copied nor rebuilt. The chunk that doesn't
    // exist is marked as an empty range at the end, offset 3.
    EXPECT_EQ(ep.getsvalue().sptr, before);
    EXPECT_EQ(str(ep.getsvalue()), "abc");
    EXPECT_EQ(s, 3u);
    EXPECT_EQ(e, 3u);
}

TEST_F(TextChunk, OrdinalsWithoutMeaningInTextGiveAnEmptyChunk)
{
    // The message goes to stderr, so it is captured before the evaluation. The read still
    // succeeds: "next" leaves no error in the list and gives an empty result.
    testing::internal::CaptureStderr();
    std::string r = read("a,b", "next item");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "KXChunk: ERROR bad extents\n");
    EXPECT_EQ(r, "");
}

TEST_F(TextChunk, AnyPicksAnExistingChunk)
{
    // The choice may differ from one read to the next, so it is repeated and each result is
    // checked against the set, not against a fixed item.
    for (int i = 0; i < 20; i++) {
        std::string r = read("a,b,c", "any item");
        EXPECT_TRUE(r == "a" || r == "b" || r == "c") << r;
    }
}

// ---- errors ----

struct ErrorCase {
    const char *chunk;
    std::vector<int> expected;
};

TEST_F(TextChunk, PositionErrors)
{
    // The innermost code tells which position failed: 66 for a single one, 71 for the start of a
    // range, 70 for its end. Next comes the kind of chunk, 64 for char, 67 item, 68 line, 74 token
    // and 75 word, and then 83 and 82 from the calls around it.
    const ErrorCase cases[] = {
        {"item 'x'", {66, 67, 83, 82}},      {"line 'x'", {66, 68, 83, 82}},
        {"word 'x'", {66, 75, 83, 82}},      {"token 'x'", {66, 74, 83, 82}},
        {"char 'x'", {66, 64, 83, 82}},      {"char 'x' to 2", {71, 64, 83, 82}},
        {"char 1 to 'y'", {70, 64, 83, 82}},
    };
    for (const auto &c : cases) {
        KXeerror->clear();
        auto ch = textchunk("abc", c.chunk);
        KXExecPoint ep;
        EXPECT_EQ(ch->eval(ep), ES_ERROR) << c.chunk;
        EXPECT_EQ(codes(KXeerror), c.expected) << c.chunk;
    }
}

TEST_F(TextChunk, EmptyTextIsPositionZero)
{
    // Empty text converts to the number 0, and item 0 is an empty chunk, so this succeeds where
    // 'x' is an error.
    EXPECT_EQ(read("a,b", "item ''"), "");
}

TEST_F(TextChunk, GetsReportsMarkingFailures)
{
    KXChunk ch(0);
    addcomponents(ch, "item 'x'");
    KXExecPoint ep;
    ep.copysvalue("a,b", 3);
    // gets cuts the value already in the execution point, so this chunk has no source. Its errors
    // end at 83; the 82 seen above is added when eval is the caller.
    EXPECT_EQ(ch.gets(ep), ES_ERROR);
    EXPECT_EQ(codes(KXeerror), (std::vector<int>{66, 67, 83}));
}

// ---- putting ----

struct PutCase {
    const char *text;
    const char *chunk;
    Preposition_type prep;
    const char *value;
    const char *expected;
};

TEST_F(TextChunk, PutsIntoChunksOfVariables)
{
    // Missing lines and items are filled in with delimiters: item 5 of "a,b" needs three more
    // commas. Words and chars have no delimiter to add, so a put past the end just appends, as in
    // "threex" and "abcx". Char 0 inserts at the start, and putting empty text into a chunk
    // removes its characters but no delimiter.
    const PutCase cases[] = {
        {"a\nb", "line 5", PT_AFTER, "x", "a\nb\n\n\nx"},
        {"a\nb", "line 5", PT_INTO, "x", "a\nb\n\n\nx"},
        {"a\nb\n", "line 3", PT_INTO, "x", "a\nb\nx"},
        {"a,b,c", "item 2", PT_INTO, "XYZ", "a,XYZ,c"},
        {"a,b,c", "item 2", PT_BEFORE, "x", "a,xb,c"},
        {"a,b,c", "item 2", PT_AFTER, "x", "a,bx,c"},
        {"a,b,c", "item 2 to 3", PT_INTO, "x", "a,x"},
        {"a,b", "item 5", PT_INTO, "x", "a,b,,,x"},
        {"", "item 3", PT_INTO, "x", ",,x"},
        {"", "line 2", PT_INTO, "x", "\nx"},
        {"a,b,c", "char 0", PT_INTO, "x", "xa,b,c"},
        {"abc", "char 10", PT_INTO, "x", "abcx"},
        {"abc", "char -1", PT_INTO, "", "ab"},
        {"one two three", "word 2", PT_INTO, "2", "one 2 three"},
        {"one two three", "word 5", PT_INTO, "x", "one two threex"},
        {"a\nb", "item 2 of line 3", PT_INTO, "x", "a\nb\n,x"},
        {"p,q\nr", "char 1 of item 2 of line 1", PT_INTO, "Q", "p,Q\nr"},
        {"x", "", PT_BEFORE, "a", "ax"},
        {"x", "", PT_AFTER, "a", "xa"},
        {"x", "", PT_INTO, "a", "a"},
    };
    for (const auto &c : cases) {
        setvar(c.text);
        auto ch = varchunk(c.chunk);
        KXExecPoint ep;
        ep.copysvalue(c.value, (uint32_t)strlen(c.value));
        ASSERT_EQ(ch->set(ep, c.prep), ES_NORMAL) << c.chunk;
        EXPECT_EQ(getvar(), c.expected) << c.chunk << " of \"" << c.text << "\" prep " << c.prep;
    }
}

TEST_F(TextChunk, PutsWithTheHandlersItemDelimiter)
{
    setvar("a;b");
    auto ch = varchunk("item 4");
    KXExecPoint ep;
    // The delimiter of the execution point is also the one used for filling: item 4 of "a;b" needs
    // two more semicolons.
    ep.setitemdel(';');
    ep.copysvalue("x", 1);
    ASSERT_EQ(ch->set(ep, PT_INTO), ES_NORMAL);
    EXPECT_EQ(getvar(), "a;b;;x");
}

TEST_F(TextChunk, PutsIntoAnUndefinedVariable)
{
    // A variable without a value is treated as empty text, so one comma is added to reach item 2.
    var.value.clear();
    auto ch = varchunk("item 2");
    KXExecPoint ep;
    ep.copysvalue("x", 1);
    ASSERT_EQ(ch->set(ep, PT_INTO), ES_NORMAL);
    EXPECT_EQ(getvar(), ",x");
}

TEST_F(TextChunk, PutsANumberAsText)
{
    setvar("a,b");
    auto ch = varchunk("item 2");
    KXExecPoint ep;
    ep.setnvalue(7);
    ASSERT_EQ(ch->set(ep, PT_INTO), ES_NORMAL);
    EXPECT_EQ(getvar(), "a,7");
}

TEST_F(TextChunk, SameLengthPutWritesInPlace)
{
    setvar("abcdef");
    // The address of the variable's text is noted before the put. Two characters replace two, so
    // the text must be overwritten where it is, and the address stays the same.
    const char *storage = var.value.svalue.sptr;
    auto ch = varchunk("char 2 to 3");
    KXExecPoint ep;
    ep.copysvalue("XY", 2);
    ASSERT_EQ(ch->set(ep, PT_INTO), ES_NORMAL);
    EXPECT_EQ(getvar(), "aXYdef");
    EXPECT_EQ(var.value.svalue.sptr, storage);
}

TEST_F(TextChunk, PutOfAChunkOfTheSameVariable)
{
    setvar("abc,def");
    // The value borrows the variable's own text.
    auto ch = varchunk("item 2");
    KXExecPoint ep;
    // The value points into the text that the put is about to change, so the put must not lose
    // those characters while it rebuilds or overwrites the text.
    ep.setsvalue(KXString(var.value.svalue.sptr, 3));
    ASSERT_EQ(ch->set(ep, PT_INTO), ES_NORMAL);
    EXPECT_EQ(getvar(), "abc,abc");
    setvar("abc,def");
    // The pointer is taken again after setvar, as the earlier put may have changed the storage.
    // Offset 4 is "def", which goes before item 2 and gives "defdef".
    ep.setsvalue(KXString(var.value.svalue.sptr + 4, 3));
    ASSERT_EQ(ch->set(ep, PT_BEFORE), ES_NORMAL);
    EXPECT_EQ(getvar(), "abc,defdef");
}

TEST_F(TextChunk, BadPrepositionWritesADiagnostic)
{
    setvar("a,b");
    auto ch = varchunk("item 2");
    KXExecPoint ep;
    ep.copysvalue("x", 1);
    testing::internal::CaptureStderr();
    // PT_AT is not one of the three ways to put. The call writes its message and reports success,
    // and the variable keeps its text.
    EXPECT_EQ(ch->set(ep, PT_AT), ES_NORMAL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "KXChunk: ERROR bad prep in gets\n");
    EXPECT_EQ(getvar(), "a,b");
}

TEST_F(TextChunk, FailedPutLeavesTheVariable)
{
    setvar("a,b");
    auto ch = varchunk("item 'x'");
    KXExecPoint ep;
    ep.copysvalue("x", 1);
    EXPECT_EQ(ch->set(ep, PT_INTO), ES_ERROR);
    EXPECT_EQ(getvar(), "a,b");
    // A failed put reports the position, the kind of chunk and 83, as gets does, without the 82 of
    // an evaluation.
    EXPECT_EQ(codes(KXeerror), (std::vector<int>{66, 67, 83}));
}

TEST_F(TextChunk, ForcedPositionPastTheLongestTextFails)
{
    // The delimiters that item 3000000000 would need make a text longer than a value may hold.
    setvar("a,b");
    auto ch = varchunk("item 3000000000");
    KXExecPoint ep;
    ep.copysvalue("1", 1);
    EXPECT_EQ(ch->set(ep, PT_INTO), ES_ERROR);
    EXPECT_EQ(getvar(), "a,b");
    std::vector<int> got = codes(KXeerror);
    // Guards the slice below, which needs three codes. Just the innermost three are compared, so
    // outer codes may follow them.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 3), (std::vector<int>{1, 67, 83}));
}

#include "kxsanitizer.h"

// The check runs in a child process because the address space limit holds for a process as a
// whole, and lowering the hard limit can't normally be undone. The limit is the child's present
// size in pages, the first number of statm, plus 256 MB. Exit codes 90 and 91 mean the limit could
// not be set up, 1 that the put behaved wrongly, and 0 that all conditions held.
TEST_F(TextChunk, ForcedPositionFarPastTheTextFailsWhenMemoryRunsOut)
{
#ifdef KX_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // item 2000000000 needs 2 GB of delimiters; under a memory limit that is an execution error
    // (it once threw out of the engine) and the variable keeps its text.
    EXPECT_EXIT(
        {
            long pages = 0;
            FILE *f = fopen("/proc/self/statm", "r");
            if (f == nullptr || fscanf(f, "%ld", &pages) != 1)
                _exit(90);
            fclose(f);
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (256u << 20);
            if (setrlimit(RLIMIT_AS, &rl) != 0)
                _exit(91);
            setvar("a,b");
            auto ch = varchunk("item 2000000000");
            KXExecPoint ep;
            ep.copysvalue("1", 1);
            bool failed = ch->set(ep, PT_INTO) == ES_ERROR && getvar() == "a,b";
            std::vector<int> got = codes(KXeerror);
            _exit(failed && got.size() >= 3 && got[0] == 1 && got[1] == 67 && got[2] == 83 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(TextChunk, PutIntoAnObjectThatCannotBeFound)
{
    // The reference has an item but no source, variable or object behind it, so the put fails with
    // 95 alone before any text is cut.
    KXChunk ch(1);
    addcomponents(ch, "item 2");
    KXExecPoint ep;
    ep.copysvalue("x", 1);
    EXPECT_EQ(ch.set(ep, PT_INTO), ES_ERROR);
    EXPECT_EQ(codes(KXeerror), (std::vector<int>{95}));
}

// ---- deleting ----

struct DeleteCase {
    const char *text;
    const char *chunk;
    const char *expected;
};

TEST_F(TextChunk, DeletesChunksOfVariables)
{
    const DeleteCase cases[] = {
        {"a\nb\nc", "line 2", "a\nc"},
        {"a\nb\nc", "line 3", "a\nb"},
        {"a\nb\nc", "line 1", "b\nc"},
        {"a\nb\nc", "line -1", "a\nb"},
        {"a\n\nb", "line 2", "a\nb"},
        {"a\nb\n", "line 2", "a\n"},
        {"a", "line 1", ""},
        {"a,b,c", "item 2", "a,c"},
        {"a,b,c", "item 3", "a,b"},
        {"a,b,c", "item 2 to 3", "a"},
        {"one two three", "word 2", "one three"},
        {"one two three", "word 3", "one two"},
        {"one two three", "word 1", "two three"},
        {"one two\nthree", "word 2 of line 1", "one\nthree"},
        {"abc", "char 2", "ac"},
        {"abc", "char 2 to 100", "a"},
        {"a,b\nc,d", "item 1 of line 2", "a,b\nd"},
        {"a,b\nc,d", "item 2 of line 2", "a,b\nc"},
        {"a,b\nc,d", "char 1 of item 2 of line 1", "a,\nc,d"},
        // Chunks that do not exist delete nothing and add nothing.
        {"a\nb\nc", "line 5", "a\nb\nc"},
        {"a,b", "item 4 of line 3", "a,b"},
        {"a\nb\nc", "line 3 to 2", "a\nb\nc"},
        {"a,b,c", "item 0", "a,b,c"},
        // A token inside a line removes only the token.
        {"put x into y", "token 2 of line 1", "put  into y"},
    };
    for (const auto &c : cases) {
        setvar(c.text);
        auto ch = varchunk(c.chunk);
        KXExecPoint ep;
        ASSERT_EQ(ch->del(ep), ES_NORMAL) << c.chunk;
        EXPECT_EQ(getvar(), c.expected) << c.chunk << " of \"" << c.text << "\"";
    }
}

TEST_F(TextChunk, DeleteWithABadPositionFails)
{
    setvar("a,b");
    auto ch = varchunk("line 'q'");
    KXExecPoint ep;
    EXPECT_EQ(ch->del(ep), ES_ERROR);
    EXPECT_EQ(getvar(), "a,b");
    // Deletion reports the same chain as a put, here with 68 for a line, and the variable is
    // unchanged.
    EXPECT_EQ(codes(KXeerror), (std::vector<int>{66, 68, 83}));
}

// ---- scale ----

TEST_F(TextChunk, ReadingItemsOfLinesOfALargeTextIsLinearInThePosition)
{
    // The second item of each line is the line's own number, so a read from a wrong line would
    // show in the answer.
    std::string big;
    for (int i = 1; i <= 100000; i++)
        big += "a," + std::to_string(i) + ",c\n";
    setvar(big);
    auto ch = std::make_unique<KXChunk>(0);
    ch->destvar = new KXVarref(&var);
    ch->desttype = CD_VARIABLE;
    addcomponents(*ch, "item 2 of line 99999");
    KXExecPoint ep;
    ASSERT_EQ(ch->eval(ep), ES_NORMAL);
    EXPECT_EQ(str(ep.getsvalue()), "99999");
    // The value is a view of the variable's text: nothing was copied.
    EXPECT_GE(ep.getsvalue().sptr, var.value.svalue.sptr);
    // Together with the check above this places the result inside the variable's own storage, so a
    // caller must take the text before the variable changes.
    EXPECT_LT(ep.getsvalue().sptr, var.value.svalue.sptr + var.value.svalue.length);
}

// ---- references to objects ----

class TextChunkObjects : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;
    std::vector<KXCard *> cards;
    // Holds the script texts at fixed addresses until the fixture goes, because a parsed reference
    // is used after parse has returned.
    std::deque<std::string> scripts;

    void SetUp() override
    {
        KXlockmessages = true;
        kxtest::openengine(false);
        stack = kxtest::liststack("Main");
        // Descriptions such as "card 2" name no stack, so the default stack is set before a test
        // parses one.
        KXdefaultstackptr = stack;
        cards = kxtest::numberedcards(stack, 2);
    }
    void TearDown() override { kxtest::closeengine(false); }

    std::unique_ptr<KXChunk> parse(const char *text)
    {
        scripts.emplace_back(text);
        KXScriptPoint sp(stack, nullptr, scripts.back().c_str());
        auto ref = std::make_unique<KXChunk>(0);
        EXPECT_EQ(ref->parse(sp, false), PS_NORMAL) << text;
        // Leaves the list empty, so the codes a test reads afterwards come from using the
        // reference and not from parsing it.
        KXeerror->clear();
        return ref;
    }
};

TEST_F(TextChunkObjects, TheOwnerOfAMainStackIsEmpty)
{
    auto ref = parse("the owner of stack \"Main\"");
    KXExecPoint ep(stack);
    // An old value shows that the evaluation really stores an empty result instead of leaving the
    // execution point as it was.
    ep.copysvalue("junk", 4);
    ASSERT_EQ(ref->eval(ep), ES_NORMAL);
    EXPECT_EQ(str(ep.getsvalue()), "");
}

TEST_F(TextChunkObjects, ObjectsWithoutTextAndMissingObjects)
{
    struct {
        const char *text;
        int expected;
    } cases[] = {
        {"card 2", 94},  // a card has no text to read
        {"field 1", 77}, // no such object
        {"item 2 of card 9", 77},
    };
    for (const auto &c : cases) {
        auto ref = parse(c.text);
        KXExecPoint ep(stack);
        EXPECT_EQ(ref->eval(ep), ES_ERROR) << c.text;
        std::vector<int> list = codes(KXeerror);
        ASSERT_FALSE(list.empty()) << c.text;
        // The last code is the outermost error. Comparing that one alone leaves the inner errors
        // free to differ: 94 means the object was found but has no text, 77 that it was not found.
        EXPECT_EQ(list.back(), c.expected) << c.text;
    }
}

TEST_F(TextChunkObjects, PutIntoAnObjectThatTakesNoText)
{
    auto ref = parse("card 2");
    KXExecPoint ep(stack);
    ep.copysvalue("x", 1);
    EXPECT_EQ(ref->set(ep, PT_INTO), ES_ERROR);
    // The outermost code tells the two failures apart: 97 for an object that exists but takes no
    // text, and 95 below for one that can't be found.
    EXPECT_EQ(codes(KXeerror).back(), 97);
    KXeerror->clear();
    auto missing = parse("field 3");
    EXPECT_EQ(missing->set(ep, PT_INTO), ES_ERROR);
    EXPECT_EQ(codes(KXeerror).back(), 95);
}

TEST_F(TextChunkObjects, DeletingTextOfAnObjectWithoutText)
{
    auto ref = parse("item 1 of card 2");
    KXExecPoint ep(stack);
    EXPECT_EQ(ref->del(ep), ES_ERROR);
    // Deletion has an outermost code of its own, 65, even though the card itself was found.
    EXPECT_EQ(codes(KXeerror).back(), 65);
}

TEST_F(TextChunkObjects, SelectingAnObjectThatIsNotOpen)
{
    auto ref = parse("card 2");
    KXExecPoint ep(stack);
    // select reports failure through a false return value and not an Exec_stat, with the reason in
    // the error list.
    EXPECT_FALSE(ref->select(ep, PT_AT, false, true));
    EXPECT_EQ(codes(KXeerror).back(), 93);
}

} // namespace
