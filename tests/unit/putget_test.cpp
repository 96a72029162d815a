// put, get, do, return, quit and the misplaced handler word; param, paramCount, params and the
// result. Statements are compiled one line at a time in the context of a handler being compiled,
// with declared globals as containers, and run on an exec point. The message box output is
// captured and the object layer's message delivery is replaced by test stand-ins below.

#include "doreturn.h"
#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlercall.h"
#include "handlerlist.h"
#include "introspection.h"
#include "osservices.h"
#include "parameter.h"
#include "putget.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stream.h"
#include "variable.h"

#include "card.h"
#include "stack.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

// ---- stand-ins for the layers that come later --------------------------------------------

// The message box without a user interface writes each value shown as one line on standard
// output, captured here in a memory stream: what it last showed, and how often.
static std::string shownlines()
{
    // The buffer is read by its length rather than up to a terminator, and a missing or still
    // empty stream gives the empty text.
    return IO_stdout != nullptr && IO_stdout->len != 0 ? std::string(IO_stdout->buffer, IO_stdout->len) : "";
}
static std::string lastshown()
{
    // With "5\n56\n" captured, dropping the final line feed leaves "5\n56", and the text after the
    // last remaining line feed is "56". Without the drop, the search would find the closing line
    // feed and the answer would be empty. A shown value that itself holds line feeds gives only
    // its last line.
    std::string out = shownlines();
    if (!out.empty())
        out.pop_back();
    size_t lf = out.rfind('\n');
    return lf == std::string::npos ? out : out.substr(lf + 1);
}
// Counts line feeds since SetUp opened the stream, so one shown value adds one as long as it holds
// no line feed itself.
static int showcount()
{
    std::string out = shownlines();
    return (int)std::count(out.begin(), out.end(), '\n');
}

// The default stack's current card: records the messages and answers shutDownRequest with the
// status a test chooses.
static std::vector<std::string> g_sent;
static Exec_stat g_requeststatus = ES_NOT_HANDLED;
namespace
{
struct RecordingCard : public KXCard {
    Exec_stat handle(Handler_type, const char *mess, KXParameter *, bool, bool) override
    {
        // The name is recorded before the answer is chosen, so a refused request still appears in
        // g_sent. The comparison then uses the stored copy and compares text, not pointers.
        g_sent.emplace_back(mess);
        return g_sent.back() == "shutDownRequest" ? g_requeststatus : ES_NOT_HANDLED;
    }
};
} // namespace

// ---- helpers ---------------------------------------------------------------------------------

namespace
{

// KXString carries its length, so the copy may hold any bytes. A null pointer is replaced by ""
// because a std::string must not be built from null; such a string is expected to have length 0.
std::string text(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

// Undefined values and arrays both give the empty text, so tests that must tell them apart look at
// value.format. ensure_string works on the variable's own value and not on a copy, which is why
// tests of a number's format read the fields directly instead of calling this first.
std::string valuetext(KXVariable *v)
{
    if (v->value.format == VF_UNDEFINED || v->value.format == VF_ARRAY)
        return "";
    KXExecPoint ep;
    v->value.ensure_string(ep);
    return text(v->value.svalue);
}

// The lines of an error list.
std::vector<std::string> lines(KXError *list)
{
    std::vector<std::string> out;
    std::string all = text(list->getsvalue());
    size_t start = 0;
    // Each pass takes the text up to the next line feed, or to the end when there is none. A
    // closing line feed adds no empty entry, and an empty list gives an empty vector.
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A failing statement adds its own entry after those of the expressions inside it, so the last
// line is the one that names the statement under test.
std::string lastline(KXError *list)
{
    std::vector<std::string> l = lines(list);
    return l.empty() ? std::string() : l.back();
}

// Statements work on process-wide variables, so the fixture builds all of them anew before a test
// and takes them down afterwards. One handler serves as the compile context for all lines of a
// test, which means a name declared by one line is known to the next.
class PutGetTest : public ::testing::Test
{
  protected:
    KXStack *defaultstack = nullptr;
    void SetUp() override
    {
        KXperror = new KXError;
        KXeerror = new KXError;
        KXmb = KXVariable::createwithname(KXString("msg"));
        KXresult = KXVariable::createwithname(KXString("result"));
        KXurlresult = KXVariable::createwithname(KXString("urlresult"));
        // Must exist before the global() calls below, which declare their names in it.
        handler = std::make_unique<KXHandler>(HT_MESSAGE);
        x = global("x");
        it = global("it");
        KXnoui = true;
        // Replaces standard output with a memory stream. Together with KXnoui this is what lets
        // shownlines() read back what the message box showed.
        IO_stdout = KXS_fakeopenwrite();
        defaultstack = new KXStack;
        // The card is handed to the stack. TearDown deletes the stack alone and does not touch the
        // card separately.
        defaultstack->appendcard(new RecordingCard);
        KXdefaultstackptr = defaultstack;
        g_sent.clear();
        g_requeststatus = ES_NOT_HANDLED;
        // The statements under test set these flags, quit above all, and a value left over from an
        // earlier test would change what the next one sees.
        KXquit = 0;
        KXretcode = 0;
        KXexitall = false;
        KXtraceabort = false;
        KXtracereturn = false;
        KXexplicitvariables = false;
    }

    void TearDown() override
    {
        // The pointer is cleared before the stack goes, so the default stack never refers to a
        // deleted object.
        KXdefaultstackptr = nullptr;
        delete defaultstack;
        scripts.clear();
        handler.reset();
        delete KXperror;
        delete KXeerror;
        KXperror = KXeerror = nullptr;
        KXS_close(IO_stdout);
        delete KXmb;
        delete KXresult;
        delete KXurlresult;
        KXmb = KXresult = KXurlresult = nullptr;
        // The head moves on to the next variable before the old one is deleted, since next can't
        // be read afterwards. The pointers x and it refer to members of this list and are invalid
        // from here on.
        while (KXglobals != nullptr) {
            KXVariable *v = KXglobals;
            KXglobals = v->next;
            delete v;
        }
        KXexitall = false;
        KXexplicitvariables = false;
    }

    // A global declared in the handler, emptied.
    KXVariable *global(const char *name)
    {
        // Declaring the name in the handler makes compiled lines refer to the global; an
        // undeclared name would become a local instead, and the test would look at the wrong
        // variable. The lookup relies on the declaration having created the variable.
        handler->newglobal(KXString(name));
        KXVariable *v = KXVariable::lookupglobal(KXString(name));
        v->value.clear();
        return v;
    }

    // Compiles one line: reads the command word, then lets the statement parse the rest.
    template <class S> std::unique_ptr<S> compile(const char *line, Parse_stat &stat)
    {
        // The script point gets a bare character pointer. Each text sits in its own heap string,
        // so the pointer stays valid when the vector grows and rest() can go on reading after the
        // statement was parsed.
        scripts.push_back(std::make_unique<std::string>(line));
        sp = std::make_unique<KXScriptPoint>(nullptr, nullptr, scripts.back()->c_str());
        sp->sethandler(handler.get());
        Symbol_type type;
        // The command word is read and dropped without a check. The template argument alone
        // decides which statement parses the rest, so line and class must agree.
        sp->next(type);
        auto s = std::make_unique<S>();
        // The statement is returned even when parsing failed; the caller has to look at stat
        // before running it.
        stat = s->parse(*sp);
        return s;
    }

    template <class S> std::unique_ptr<S> compileok(const char *line)
    {
        Parse_stat stat;
        auto s = compile<S>(line, stat);
        // An EXPECT and not an ASSERT, because the ASSERT macros can't be used in a function that
        // returns a value. A failed parse is therefore reported and the test goes on.
        EXPECT_EQ(stat, PS_NORMAL) << line << "\n" << text(KXperror->getsvalue());
        return s;
    }

    // The next token after a statement: empty at the end of the line.
    std::string rest()
    {
        // Reads from the script point of the latest compile and uses up the token, so it has to be
        // called before another line is compiled and gives the next token on each call.
        Symbol_type type;
        if (sp->next(type) != PS_NORMAL)
            return "";
        return text(sp->gettoken());
    }

    std::unique_ptr<KXHandler> handler;
    // Replaced by each compile; kept after it so that rest() can see where the statement stopped.
    std::unique_ptr<KXScriptPoint> sp;
    std::vector<std::unique_ptr<std::string>> scripts;
    // Owned by the KXglobals list, not by the fixture.
    KXVariable *x = nullptr;
    KXVariable *it = nullptr;
    KXExecPoint ep;
};

// ---- put: parse --------------------------------------------------------------------------

struct PutForm {
    const char *line;
    Preposition_type prep;
    // Whether the value goes to the message box, either by name or because no container was given.
    bool messagebox;
    const char *rest; // what is left for the handler parser
};

TEST_F(PutGetTest, PutFormsParse)
{
    // A put without a container counts as into the message box, and onto gives the same
    // preposition as into. The last two lines check that a word put doesn't know is left unread
    // and ends the statement, not that it is an error.
    const PutForm forms[] = {
        {"put 5", PT_INTO, true, ""},
        {"put 5 into msg", PT_INTO, true, ""},
        {"put 5 into message box", PT_INTO, true, ""},
        {"put 5 into box", PT_INTO, true, ""},
        {"put 5 before msg", PT_BEFORE, true, ""},
        {"put 5 after message", PT_AFTER, true, ""},
        {"put 5 into x", PT_INTO, false, ""},
        {"put 1 onto x", PT_INTO, false, ""},
        {"put 5 after x", PT_AFTER, false, ""},
        {"put 5 before x", PT_BEFORE, false, ""},
        {"put 5 into x[1]", PT_INTO, false, ""},
        {"put 1 to x", PT_INTO, true, "to"}, // "to" is no preposition: the statement ends at 1
        {"put 1 then", PT_INTO, true, "then"},
    };
    for (const PutForm &f : forms) {
        auto put = compileok<KXPut>(f.line);
        EXPECT_EQ(put->getpreposition(), f.prep) << f.line;
        EXPECT_EQ(put->tomessagebox(), f.messagebox) << f.line;
        EXPECT_EQ(rest(), f.rest) << f.line;
    }
}

TEST_F(PutGetTest, PutRecordsItsPosition)
{
    auto put = compileok<KXPut>("put 5 into x");
    EXPECT_EQ(put->line, 1);
    EXPECT_EQ(put->column, 1);
}

struct ParseErrorCase {
    const char *line;
    const char *lasterror; // code,line,column of the statement's own entry
};

TEST_F(PutGetTest, PutParseErrors)
{
    // Columns count from 1. In the line put 5 at x the word at starts at column 7, and in the last
    // case the literal starts at column 12, after into at 7 to 10 and a space.
    const ParseErrorCase cases[] = {
        {"put", "301,1,1"},        // no value: the error names the last token read
        {"put 5 at x", "302,1,7"}, // "at" is a preposition, but not one of put's
        {"put 5 into", "300,1,7"},
        {"put 5 into \"x\"", "300,1,12"}, // a literal is no container
    };
    for (const ParseErrorCase &c : cases) {
        KXperror->clear();
        Parse_stat stat;
        compile<KXPut>(c.line, stat);
        EXPECT_EQ(stat, PS_ERROR) << c.line;
        // Only as many characters as the expected text has are compared, so whatever follows the
        // column in the entry doesn't matter.
        EXPECT_EQ(lastline(KXperror).substr(0, std::string(c.lasterror).size()), c.lasterror)
            << c.line << "\n"
            << text(KXperror->getsvalue());
    }
}

TEST_F(PutGetTest, PutWithExplicitVariablesRefusesAnUndeclaredContainer)
{
    KXexplicitvariables = true;
    Parse_stat stat;
    compile<KXPut>("put 5 into y", stat);
    EXPECT_EQ(stat, PS_ERROR);
    std::vector<std::string> l = lines(KXperror);
    // The name itself is refused first with 44, then put adds 300 for the missing container. The
    // ASSERT guards the two index accesses below.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].substr(0, 3), "44,");
    EXPECT_EQ(l[1].substr(0, 4), "300,");
}

TEST_F(PutGetTest, PutIntoAnUndeclaredNameMakesALocal)
{
    // Locals are numbered from 0 in order of creation, so the count before the line is also the
    // index of the local it creates.
    uint16_t before = handler->getnlocals();
    compileok<KXPut>("put 5 into newname");
    ASSERT_EQ(handler->getnlocals(), before + 1);
    EXPECT_EQ(text(handler->getlocalname(before)), "newname");
}

// ---- put: execution ----------------------------------------------------------------------

TEST_F(PutGetTest, PutIntoAfterBeforeAVariable)
{
    // The steps build on each other: "ab", then "abcd", then "zzabcd". With 12 in x, putting 3
    // after it joins the digits to "123" and does not add; onto then replaces the whole value.
    struct Step {
        const char *line;
        const char *value;
    } steps[] = {
        {"put \"ab\" into x", "ab"}, {"put \"cd\" after x", "abcd"}, {"put \"zz\" before x", "zzabcd"},
        {"put 12 into x", "12"},     {"put 3 after x", "123"},       {"put 1 onto x", "1"},
        {"put empty before x", "1"},
    };
    for (const Step &s : steps) {
        auto put = compileok<KXPut>(s.line);
        EXPECT_EQ(put->exec(ep), ES_NORMAL) << s.line;
        EXPECT_EQ(valuetext(x), s.value) << s.line;
    }
    EXPECT_EQ(showcount(), 0);
}

TEST_F(PutGetTest, PutWithTheSameRootVariableUsesTheOldValue)
{
    // The value is the expected text of x after each step, also for the two steps that write to y.
    // x grows from 3 characters to 6 and then 12, because each put has to read the old text
    // completely before it changes the container.
    struct Step {
        const char *line;
        bool overlap;
        const char *value;
    } steps[] = {
        {"put \"ab\" into x", false, "ab"},
        // The root of x & 1 is the operator, not x: its value is a new text anyway.
        {"put x & 1 into x", false, "ab1"},
        {"put x after x", true, "ab1ab1"},
        {"put x before x", true, "ab1ab1ab1ab1"},
        {"put x into y", false, "ab1ab1ab1ab1"},
        {"put y[1] into y[2]", true, "ab1ab1ab1ab1"},
    };
    // Declares y before any line is compiled, so that the last two steps work on a global and not
    // on a new local.
    global("y");
    for (const Step &s : steps) {
        auto put = compileok<KXPut>(s.line);
        // The overlap is already settled by the parse, before the statement runs. It compares
        // variables and not elements: y[1] and y[2] differ, yet both have the root y.
        EXPECT_EQ(put->getoverlap(), s.overlap) << s.line;
        EXPECT_EQ(put->exec(ep), ES_NORMAL) << s.line;
        EXPECT_EQ(valuetext(x), s.value) << s.line;
    }
}

TEST_F(PutGetTest, PutIntoAndBeforeAnArrayElement)
{
    // The first put turns the empty x into an array. The element then goes from "v" to "wv" to
    // "wvu", so before and after work on the element alone.
    auto put = compileok<KXPut>("put \"v\" into x[\"k\"]");
    ASSERT_EQ(put->exec(ep), ES_NORMAL);
    ASSERT_EQ(x->value.format, VF_ARRAY);
    auto before = compileok<KXPut>("put \"w\" before x[\"k\"]");
    ASSERT_EQ(before->exec(ep), ES_NORMAL);
    auto after = compileok<KXPut>("put \"u\" after x[\"k\"]");
    ASSERT_EQ(after->exec(ep), ES_NORMAL);
    KXHashentry *e = x->value.array.lookuphash(KXString("k"), false, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(text(e->value.svalue), "wvu");
}

TEST_F(PutGetTest, PutWithoutContainerShowsTheMessageBox)
{
    struct Step {
        const char *line;
        const char *msg;
    } steps[] = {
        {"put 5", "5"},
        {"put 6 after msg", "56"},
        {"put 7 before msg", "7"}, // before the message box replaces, like into
        {"put 8 into box", "8"},
        {"put \"a\" after message box", "8a"},
    };
    // Counts along with the steps: every put must show the box exactly once, so the count rises by
    // one per step.
    int shows = 0;
    for (const Step &s : steps) {
        auto put = compileok<KXPut>(s.line);
        EXPECT_EQ(put->exec(ep), ES_NORMAL) << s.line;
        EXPECT_EQ(valuetext(KXmb), s.msg) << s.line;
        // The whole content is shown and not just the added part: after 5, putting 6 after msg
        // shows 56.
        EXPECT_EQ(lastshown(), s.msg) << s.line;
        EXPECT_EQ(showcount(), ++shows) << s.line;
    }
}

TEST_F(PutGetTest, PutIntoTheMessageBoxKeepsTheValueKind)
{
    auto put = compileok<KXPut>("put 5");
    ASSERT_EQ(put->exec(ep), ES_NORMAL);
    // The constant 5 is text and number at once.
    EXPECT_EQ(KXmb->value.format, VF_BOTH);
    // The number survives beside the text, so a later calculation need not convert it back. The
    // fields are read directly because valuetext() could alter the value.
    EXPECT_EQ(KXmb->value.nvalue, 5.0);
}

TEST_F(PutGetTest, PutExecutionErrors)
{
    // The value fails: "a" + 1 is no number.
    auto bad = compileok<KXPut>("put \"a\" + 1 into x");
    EXPECT_EQ(bad->exec(ep), ES_ERROR);
    EXPECT_EQ(lastline(KXeerror), "465,1,1");
    // The value is evaluated before the container is touched, so a failure leaves x as SetUp left
    // it.
    EXPECT_EQ(x->value.format, VF_UNDEFINED);

    // Without a message box variable the store fails.
    KXeerror->clear();
    auto msg = compileok<KXPut>("put 5 after msg");
    KXVariable *saved = KXmb;
    // Taken away only after the line was compiled and only for the run, so the failure is one of
    // storing. It is put back because TearDown deletes the variable through this pointer.
    KXmb = nullptr;
    EXPECT_EQ(msg->exec(ep), ES_ERROR);
    KXmb = saved;
    // The code differs from the 465 above, which tells a failed store from a failed value.
    EXPECT_EQ(lastline(KXeerror), "467,1,1");
}

// ---- get ----------------------------------------------------------------------------------

TEST_F(PutGetTest, GetPutsTheValueIntoIt)
{
    // The fixture has declared it as a global, so get stores there and the test can read the value
    // back through the pointer.
    auto get = compileok<KXGet>("get \"hello\" & 1");
    ASSERT_EQ(get->exec(ep), ES_NORMAL);
    EXPECT_EQ(valuetext(it), "hello1");
    auto again = compileok<KXGet>("get 2 * 3");
    ASSERT_EQ(again->exec(ep), ES_NORMAL);
    EXPECT_EQ(valuetext(it), "6");
}

TEST_F(PutGetTest, GetMakesItALocalWhenTheHandlerHasNone)
{
    // The fixture's handler already knows the name, and compile() always uses that handler, so
    // this test sets up a script point of its own around an empty one.
    KXHandler fresh(HT_MESSAGE);
    scripts.push_back(std::make_unique<std::string>("get 1"));
    KXScriptPoint p(nullptr, nullptr, scripts.back()->c_str());
    p.sethandler(&fresh);
    Symbol_type type;
    p.next(type);
    KXGet get;
    ASSERT_EQ(get.parse(p), PS_NORMAL);
    ASSERT_EQ(fresh.getnlocals(), 1);
    EXPECT_EQ(text(fresh.getlocalname(0)), "it");
}

TEST_F(PutGetTest, GetErrors)
{
    Parse_stat stat;
    compile<KXGet>("get", stat);
    EXPECT_EQ(stat, PS_ERROR);
    EXPECT_EQ(lastline(KXperror).substr(0, 4), "147,");

    // A missing expression is found by the parse and lands in KXperror; one that can't be
    // evaluated parses well and fails only when run, in KXeerror.
    auto bad = compileok<KXGet>("get \"a\" + 1");
    EXPECT_EQ(bad->exec(ep), ES_ERROR);
    EXPECT_EQ(lastline(KXeerror), "223,1,1");
}

// ---- return -------------------------------------------------------------------------------

TEST_F(PutGetTest, ReturnSetsTheResult)
{
    auto ret = compileok<KXReturn>("return 5 & \"x\"");
    // The status is not an error: it tells the running handler to stop. Handler execution turns it
    // into ES_NORMAL for its caller, as the tests with whole handlers below show.
    EXPECT_EQ(ret->exec(ep), ES_RETURN_HANDLER);
    EXPECT_EQ(valuetext(KXresult), "5x");
    EXPECT_EQ(KXurlresult->value.format, VF_UNDEFINED);
    EXPECT_EQ(ret->linecount(), 0);

    auto num = compileok<KXReturn>("return 7");
    EXPECT_EQ(num->exec(ep), ES_RETURN_HANDLER);
    // As with the message box, a returned constant keeps its number and is not reduced to text.
    EXPECT_EQ(KXresult->value.format, VF_BOTH);
    EXPECT_EQ(KXresult->value.nvalue, 7.0);
}

TEST_F(PutGetTest, ReturnWithAVariableMovesItIntoTheUrlResult)
{
    const char *forms[] = {"return 5 with url x", "return 5 with x"};
    for (const char *f : forms) {
        // Set again in each round because the previous return emptied the variable.
        x->value.assign_string(KXString("data"));
        auto ret = compileok<KXReturn>(f);
        EXPECT_EQ(rest(), "") << f;
        EXPECT_EQ(ret->exec(ep), ES_RETURN_HANDLER) << f;
        EXPECT_EQ(valuetext(KXresult), "5") << f;
        EXPECT_EQ(valuetext(KXurlresult), "data") << f;
        EXPECT_EQ(x->value.format, VF_UNDEFINED) << f; // the variable was freed
    }
}

TEST_F(PutGetTest, ReturnWithAnElementRemovesIt)
{
    auto put = compileok<KXPut>("put \"v\" into x[\"k\"]");
    ASSERT_EQ(put->exec(ep), ES_NORMAL);
    auto ret = compileok<KXReturn>("return 1 with x[\"k\"]");
    EXPECT_EQ(ret->exec(ep), ES_RETURN_HANDLER);
    // The element's value ends up in the URL result and leaves the array, just as a plain variable
    // is emptied above.
    EXPECT_EQ(valuetext(KXurlresult), "v");
    // The array lost its only element and became empty text.
    EXPECT_EQ(x->value.format, VF_STRING);
    EXPECT_EQ(x->value.svalue.length, 0u);
}

TEST_F(PutGetTest, ReturnWithAnExpression)
{
    const char *forms[] = {"return 5 with \"page\"", "return 5 with cachedurls \"page\"",
                           "return 5 with url \"page\""};
    for (const char *f : forms) {
        // Without this the "page" stored by the previous form would let a return that stores
        // nothing pass.
        KXurlresult->value.clear();
        auto ret = compileok<KXReturn>(f);
        EXPECT_EQ(ret->exec(ep), ES_RETURN_HANDLER) << f;
        EXPECT_EQ(valuetext(KXurlresult), "page") << f;
    }
}

TEST_F(PutGetTest, ReturnErrors)
{
    const char *bad[] = {"return", "return 5 with", "return 5 with url"};
    for (const char *b : bad) {
        KXperror->clear();
        Parse_stat stat;
        compile<KXReturn>(b, stat);
        EXPECT_EQ(stat, PS_ERROR) << b;
        EXPECT_EQ(lastline(KXperror).substr(0, 4), "351,") << b;
    }

    auto badvalue = compileok<KXReturn>("return \"a\" + 1");
    EXPECT_EQ(badvalue->exec(ep), ES_ERROR);
    EXPECT_EQ(lastline(KXeerror), "511,1,1");

    // The URL part fails after the value was stored.
    KXeerror->clear();
    auto badurl = compileok<KXReturn>("return 4 with \"a\" + 1");
    EXPECT_EQ(badurl->exec(ep), ES_ERROR);
    // The result keeps the 4 although the statement failed. Both parts report 511, so this value
    // is what shows that the URL part was the one that failed.
    EXPECT_EQ(valuetext(KXresult), "4");
    EXPECT_EQ(lastline(KXeerror), "511,1,1");
}

// ---- quit ---------------------------------------------------------------------------------

TEST_F(PutGetTest, QuitExitCodes)
{
    // Codes are rounded to the nearest whole number with halves going away from zero: 2.5 gives 3,
    // -2.5 gives -3, -0.4 gives 0. A missing, malformed or non-numeric code leaves KXretcode at
    // the 9 set below, which none of the other lines produces, so "left alone" can be told from
    // "set to 0".
    struct Case {
        const char *line;
        int code;
    } cases[] = {
        {"quit 2.5", 3},     {"quit -2.5", -3}, {"quit 2.4", 2},  {"quit 0", 0},
        {"quit \"abc\"", 9}, {"quit", 9},       {"quit 1 +", 9},  {"quit \"7\"", 7},
        {"quit 1 + 1", 2},   {"quit (1", 9},    {"quit -0.4", 0},
    };
    for (const Case &c : cases) {
        // Everything quit changes is set back to the opposite of what is expected, so each line
        // has to make all the changes itself.
        KXretcode = 9;
        KXquit = 0;
        KXexitall = false;
        KXtracestackptr = reinterpret_cast<KXStack *>(&g_sent); // any non-null stack
        KXtraceabort = KXtracereturn = false;
        g_sent.clear();
        KXperror->clear();
        auto quit = compileok<KXQuit>(c.line);
        EXPECT_TRUE(KXperror->isempty()) << c.line; // quit never reports a parse error
        // Also holds for the malformed lines: a broken expression leaves nothing over that the
        // handler parser would take for a new statement.
        EXPECT_EQ(rest(), "") << c.line;
        EXPECT_EQ(quit->exec(ep), ES_NORMAL) << c.line;
        EXPECT_EQ(KXretcode, c.code) << c.line;
        EXPECT_NE(KXquit, 0) << c.line;
        EXPECT_TRUE(KXexitall) << c.line;
        EXPECT_EQ(KXtracestackptr, nullptr) << c.line;
        EXPECT_TRUE(KXtraceabort) << c.line;
        EXPECT_TRUE(KXtracereturn) << c.line;
        ASSERT_EQ(g_sent.size(), 2u) << c.line;
        EXPECT_EQ(g_sent[0], "shutDownRequest");
        EXPECT_EQ(g_sent[1], "shutDown");
    }
}

TEST_F(PutGetTest, QuitAsksTheDefaultCardFirst)
{
    // Only an unhandled or passed request lets quit go on. A handler that deals with the message
    // and ends normally has refused, and so has one that fails or exits.
    struct Case {
        Exec_stat answer;
        bool quits;
    } cases[] = {
        {ES_NOT_HANDLED, true}, {ES_PASS, true},          {ES_NORMAL, false},
        {ES_ERROR, false},      {ES_EXIT_HANDLER, false},
    };
    for (const Case &c : cases) {
        g_requeststatus = c.answer;
        g_sent.clear();
        KXquit = 0;
        KXretcode = 0;
        KXexitall = false;
        auto quit = compileok<KXQuit>("quit 4");
        // A refused quit is still a statement that ran normally, so the status says nothing about
        // whether the program will end; KXquit does.
        EXPECT_EQ(quit->exec(ep), ES_NORMAL);
        EXPECT_EQ(KXquit != 0, c.quits) << c.answer;
        // A failing shutDownRequest handler reports its error at the top, which without a user
        // interface makes the exit code 1; a refused quit sets no code of its own.
        EXPECT_EQ(KXretcode, c.quits ? 4 : (c.answer == ES_ERROR ? 1 : 0)) << c.answer;
        // After a refusal the request is the only message: shutDown goes out only once quitting is
        // certain.
        EXPECT_EQ(g_sent.size(), c.quits ? 2u : 1u) << c.answer;
    }
}

// ---- do and the misplaced handler word -----------------------------------------------------

TEST_F(PutGetTest, DoParseErrors)
{
    Parse_stat stat;
    compile<KXDo>("do", stat);
    EXPECT_EQ(stat, PS_ERROR);
    EXPECT_EQ(lastline(KXperror).substr(0, 3), "83,");

    // The word as was read, so a language must follow; its absence has a code of its own, 84
    // rather than the 83 for missing text.
    KXperror->clear();
    compile<KXDo>("do \"put 1\" as", stat);
    EXPECT_EQ(stat, PS_ERROR);
    EXPECT_EQ(lastline(KXperror).substr(0, 3), "84,");

    auto debugdo = compileok<KXDebugDo>("debugdo \"put 1\"");
    EXPECT_TRUE(debugdo->isdebug());
    auto plain = compileok<KXDo>("do \"put 1\"");
    EXPECT_FALSE(plain->isdebug());
}

TEST_F(PutGetTest, DoPopsItsContextWhenTheScriptFails)
{
    uint16_t before = KXnexecutioncontexts;
    // Here evaluating the text itself fails, so there is nothing to compile. The context count
    // must be back at its old value even on this early way out.
    auto d = compileok<KXDo>("do \"a\" + 1");
    EXPECT_EQ(d->exec(ep), ES_ERROR);
    EXPECT_EQ(KXnexecutioncontexts, before);
    EXPECT_EQ(lastline(KXeerror), "163,1,1");
}

TEST_F(PutGetTest, DoAsAnotherLanguage)
{
    auto d = compileok<KXDo>("do \"return 1\" as \"applescript\"");
    // An unknown language is reported through the result and not as an execution error. The text
    // was not run as a script either, or the result would hold 1.
    EXPECT_EQ(d->exec(ep), ES_NORMAL);
    // No other scripting language exists on this system.
    EXPECT_EQ(valuetext(KXresult), "alternate language not found");

    auto badlang = compileok<KXDo>("do \"x\" as \"a\" + 1");
    EXPECT_EQ(badlang->exec(ep), ES_ERROR);
    EXPECT_EQ(lastline(KXeerror), "164,1,1");
}

TEST_F(PutGetTest, HandlerWordStatementAlwaysFailsSilently)
{
    Parse_stat stat;
    compile<KXScriptError>("on mouseUp", stat);
    EXPECT_EQ(stat, PS_ERROR);
    // The parse fails without an entry of its own. When do meets such a text, the entry to look
    // for is do's 161, as tested further down.
    EXPECT_TRUE(KXperror->isempty());
}

// ---- param, paramCount, params, the result ---------------------------------------------

// Parses a function node from the text after its keyword.
template <class F>
std::unique_ptr<F> parsefunction(const char *after, bool the, Parse_stat &stat, KXHandler *h,
                                 std::string &storage)
{
    // The text lives in the caller's string, so it outlasts this call, but the next call with the
    // same string overwrites it.
    storage = after;
    KXScriptPoint p(nullptr, nullptr, storage.c_str());
    // The handler may be null, which stands for a function used outside any handler.
    p.sethandler(h);
    auto f = std::make_unique<F>();
    // The flag tells the two spellings apart: true for a form such as the param of 2, false for
    // param(2).
    stat = f->parse(p, the);
    return f;
}

TEST_F(PutGetTest, FunctionParseForms)
{
    std::string s;
    Parse_stat stat;
    parsefunction<KXParam>("(1)", false, stat, handler.get(), s);
    EXPECT_EQ(stat, PS_NORMAL);
    parsefunction<KXParam>(" of 2", true, stat, handler.get(), s);
    EXPECT_EQ(stat, PS_NORMAL);

    KXperror->clear();
    // param needs an index, so empty parentheses are an error, while paramCount and params take no
    // argument and reject one.
    parsefunction<KXParam>("()", false, stat, handler.get(), s);
    EXPECT_EQ(stat, PS_ERROR);
    EXPECT_EQ(lastline(KXperror).substr(0, 4), "266,");

    parsefunction<KXParamCount>("()", false, stat, handler.get(), s);
    EXPECT_EQ(stat, PS_NORMAL);
    parsefunction<KXParamCount>("", true, stat, handler.get(), s);
    EXPECT_EQ(stat, PS_NORMAL);
    KXperror->clear();
    parsefunction<KXParams>("(1)", false, stat, handler.get(), s);
    EXPECT_EQ(stat, PS_ERROR);
    EXPECT_EQ(lastline(KXperror).substr(0, 4), "141,");
}

TEST_F(PutGetTest, ParamIndexErrors)
{
    std::string s;
    Parse_stat stat;
    // The index is an expression, so a text that is no number passes the parse and is refused only
    // by eval.
    auto p = parsefunction<KXParam>("(\"abc\")", false, stat, handler.get(), s);
    ASSERT_EQ(stat, PS_NORMAL);
    EXPECT_EQ(p->eval(ep), ES_ERROR);
    EXPECT_EQ(lastline(KXeerror).substr(0, 4), "382,");
}

TEST_F(PutGetTest, TheResultByKind)
{
    KXTheResult r;
    // Undefined: the empty text with the number 0.
    ASSERT_EQ(r.eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_BOTH);
    EXPECT_EQ(ep.getsvalue().length, 0u);
    EXPECT_EQ(ep.getnvalue(), 0.0);

    KXresult->value.assign_string(KXString("done"));
    ASSERT_EQ(r.eval(ep), ES_NORMAL);
    EXPECT_EQ(text(ep.getsvalue()), "done");

    KXresult->value.assign_real(2.5);
    ASSERT_EQ(r.eval(ep), ES_NORMAL);
    // A stored real number is handed over as a number only, with no text made for it.
    EXPECT_EQ(ep.getformat(), VF_NUMBER);
    EXPECT_EQ(ep.getnvalue(), 2.5);

    // An array is handed over as it is: no copy, not owned.
    KXresult->value.assign_new_array(8);
    KXExecPoint arr;
    ASSERT_EQ(r.eval(arr), ES_NORMAL);
    EXPECT_EQ(arr.getformat(), VF_ARRAY);
    EXPECT_EQ(arr.getarray(), &KXresult->value);
    // KXresult remains the owner and is deleted in TearDown, so an exec point that also claimed
    // the array would free it a second time.
    EXPECT_FALSE(arr.getownsarray());
}

// Functions compiled outside any handler report nothing.
TEST_F(PutGetTest, ArgumentFunctionsOutsideAHandler)
{
    std::string s;
    Parse_stat stat;
    auto count = parsefunction<KXParamCount>("()", false, stat, nullptr, s);
    ASSERT_EQ(count->eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getnvalue(), 0.0);
    auto params = parsefunction<KXParams>("()", false, stat, nullptr, s);
    ASSERT_EQ(params->eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getsvalue().length, 0u);
    // The index is valid, but with no handler there are no arguments: the answer is the empty text
    // and not an error.
    auto param = parsefunction<KXParam>("(1)", false, stat, nullptr, s);
    ASSERT_EQ(param->eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getsvalue().length, 0u);
}

// ---- whole handlers: the statements and functions inside a running call ---------------------

class RunningHandlerTest : public PutGetTest
{
  protected:
    // Compiles the script, runs the named handler with text arguments and answers its status.
    Exec_stat run(const char *script, Handler_type type, const char *name, std::vector<std::string> args)
    {
        scripts.push_back(std::make_unique<std::string>(script));
        // Replaces the list of the previous run, together with the handlers in it. The globals are
        // not touched, which is why g() can still read them after the run.
        list = std::make_unique<KXHandlerlist>();
        EXPECT_EQ(list->parse(nullptr, scripts.back()->c_str()), PS_NORMAL) << text(KXperror->getsvalue());
        KXHandler *h = nullptr;
        // A missing handler gives a status that no test expects, so the test fails there instead
        // of calling through a null pointer.
        if (list->findhandler(type, KXString(name), h) != ES_NORMAL || h == nullptr)
            return ES_NOT_FOUND;
        KXParameter *first = nullptr;
        // tail points at the link to fill next, so arguments are appended in order without a
        // special case for the first one. With no arguments, first stays null.
        KXParameter **tail = &first;
        for (const std::string &a : args) {
            KXParameter *p = new KXParameter;
            KXExecPoint v;
            // Copied with its length, so an empty argument is still passed and counted as one.
            v.copysvalue(a.data(), uint32_t(a.size()));
            p->set_argument(v);
            *tail = p;
            tail = &p->next;
        }
        KXExecPoint callep(nullptr, list.get(), h);
        Exec_stat stat = h->exec(callep, first);
        // The argument list belongs to the caller and is released whatever status the handler
        // gave.
        KXParameter::deletelist(first);
        return stat;
    }

    std::string g(const char *name)
    {
        KXVariable *v = KXVariable::lookupglobal(KXString(name));
        return v == nullptr ? std::string("<none>") : valuetext(v);
    }

    std::unique_ptr<KXHandlerlist> list;
};

TEST_F(RunningHandlerTest, ArgumentFunctionsSeeTheRunningCall)
{
    const char *script = "on test a, b\n"
                         "global gcount, gp0, gp1, gp2, gp3, gneg, gwrap, gparams, gafter, gnames\n"
                         "local x\n"
                         "put the paramCount into gcount\n"
                         "put param(0) into gp0\n"
                         "put param(1) into gp1\n"
                         "put param(2) into gp2\n"
                         "put param(3) into gp3\n"
                         "put param(-3) into gneg\n"
                         "put param(65537) into gwrap\n"
                         "put the params into gparams\n"
                         "put 5 into a\n"
                         "put param(1) into gafter\n"
                         "end test\n";
    ASSERT_EQ(run(script, HT_MESSAGE, "test", {"1"}), ES_NORMAL) << text(KXeerror->getsvalue());
    // Counts what was passed, not what was declared: the handler names a and b but gets one
    // argument.
    EXPECT_EQ(g("gcount"), "1");
    EXPECT_EQ(g("gp0"), "test");
    EXPECT_EQ(g("gp1"), "1");
    EXPECT_EQ(g("gp2"), ""); // a named parameter that was not passed
    EXPECT_EQ(g("gp3"), ""); // beyond both counts
    // A negative index answers with the handler's name like 0. Cut to its low 16 bits, -3 would be
    // 65533, which lies beyond both counts and would give the empty text.
    EXPECT_EQ(g("gneg"), "test");
    EXPECT_EQ(g("gwrap"), "1"); // only the low 16 bits of the index count
    // Only passed arguments are listed, so b is absent. The text was taken before the script
    // changed a, hence the 1 and not the 5.
    EXPECT_EQ(g("gparams"), "test \"1\"");
    EXPECT_EQ(g("gafter"), "5"); // a changed parameter is seen
}

TEST_F(RunningHandlerTest, ParamsOfFunctionsAndMessages)
{
    // Functions and messages are written differently: a function puts its arguments in
    // parentheses, which appear even when there are none, while a message has a space before the
    // first argument and nothing after the name without one.
    const char *script = "function f\n"
                         "global gf\n"
                         "put the params into gf\n"
                         "return \"r\"\n"
                         "end f\n"
                         "on m\n"
                         "global gm\n"
                         "put the params into gm\n"
                         "end m\n";
    struct Case {
        Handler_type type;
        const char *name;
        std::vector<std::string> args;
        const char *global;
        const char *expected;
    } cases[] = {
        {HT_FUNCTION, "f", {"a", "b"}, "gf", "f(\"a\",\"b\")"},
        {HT_FUNCTION, "f", {}, "gf", "f()"},
        {HT_FUNCTION, "f", {"x\"y", ""}, "gf", "f(\"x\"y\",\"\")"}, // nothing is escaped
        {HT_MESSAGE, "m", {}, "gm", "m"},
        {HT_MESSAGE, "m", {"1", "2"}, "gm", "m \"1\",\"2\""},
    };
    for (const Case &c : cases) {
        // The function ends through its return statement, yet the call reports ES_NORMAL.
        ASSERT_EQ(run(script, c.type, c.name, c.args), ES_NORMAL) << c.expected;
        EXPECT_EQ(g(c.global), c.expected);
        // A function's return leaves its value in the result; a call empties it first.
        EXPECT_EQ(valuetext(KXresult), c.type == HT_FUNCTION ? "r" : "");
    }
}

TEST_F(RunningHandlerTest, GetAndDoInsideAHandler)
{
    // In the second do, the return inside the quotes is the statement, while the one between the
    // two & operators is the line feed constant that makes the text two lines long. The variable a
    // goes from 0 to 7 and must keep the 7.
    const char *script = "on test a\n"
                         "global git, gdo, gret, gend\n"
                         "get \"x\" & 1\n"
                         "put it into git\n"
                         "do \"put 7 into a\"\n"
                         "put a into gdo\n"
                         "do \"return 5\" & return & \"put 1 into a\"\n"
                         "put the result into gret\n"
                         "put a into gend\n"
                         "end test\n";
    ASSERT_EQ(run(script, HT_MESSAGE, "test", {"0"}), ES_NORMAL) << text(KXeerror->getsvalue());
    EXPECT_EQ(g("git"), "x1");
    EXPECT_EQ(g("gdo"), "7");  // the text sees the handler's variables
    EXPECT_EQ(g("gret"), "5"); // return ended the text only, leaving its value in the result
    EXPECT_EQ(g("gend"), "7"); // the line after the return did not run
    EXPECT_EQ(KXnexecutioncontexts, 0);
}

TEST_F(RunningHandlerTest, DoTextWithAHandlerWordFailsToCompile)
{
    const char *script = "on test\n"
                         "do \"on other\"\n"
                         "end test\n";
    EXPECT_EQ(run(script, HT_MESSAGE, "test", {}), ES_ERROR);
    std::vector<std::string> l = lines(KXeerror);
    bool has161 = false;
    for (const std::string &e : l)
        has161 = has161 || e.rfind("161,2,", 0) == 0;
    EXPECT_TRUE(has161) << text(KXeerror->getsvalue());
    // The context pushed for the text must be gone even though the text never ran.
    EXPECT_EQ(KXnexecutioncontexts, 0);
}

TEST_F(RunningHandlerTest, DebugdoRunsInTheLastContext)
{
    const char *script = "on test\n"
                         "global gd\n"
                         "debugdo \"put 3 into gd\"\n"
                         "end test\n";
    // Set here because SetUp leaves this variable alone; it is put back at the end so that later
    // tests don't start with the index debugdo stored.
    KXdebugcontext = 0xFFFF;
    ASSERT_EQ(run(script, HT_MESSAGE, "test", {}), ES_NORMAL) << text(KXeerror->getsvalue());
    EXPECT_EQ(g("gd"), "3");
    // The handler's own call is the only context, so the last one has the index 0.
    EXPECT_EQ(KXdebugcontext, 0); // the last context in use when it ran
    KXdebugcontext = 0xFFFF;
}

} // namespace
