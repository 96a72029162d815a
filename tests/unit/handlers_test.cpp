// Compiled handlers and handler lists: compiling scripts into sorted handler arrays, compile
// errors with their lines and columns, name resolution, argument binding, running handlers
// against a test-only object, recursion and the stack-depth guard, do and value texts.

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "handlerlist.h"
#include "literal.h"
#include "object.h"
#include "parameter.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "variable.h"
#include "varref.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The test object: a plain engine object with no owners whose compiled script is the handler
// list the tests compile into. Message delivery looks handlers up in that list; a callback may
// decline a call (to end a recursion).

namespace
{

// Declared ahead because TestObject::handle calls it, while its body reads g_object, whose type
// has to be complete by then.
Exec_stat runhandler(KXHandler *h, KXParameter *params);

// Stands in for a scripted object. A statement in a running handler that calls another handler
// comes back through handle(), so nested and recursive calls can be counted and cut short here.
struct TestObject : public KXObject {
    KXHandlerlist &list;
    // Asked with the call's arguments before a nested call runs. Returning true makes handle()
    // report ES_NORMAL without running anything, so the caller carries on as if the call had
    // succeeded. Left empty, it lets every call through.
    std::function<bool(KXParameter *)> decline;
    // Counts the handlers actually started, whether by call() or by handle(). A declined call is
    // not counted, and a handler that fails is, because the count goes up before the handler runs.
    int calls = 0;

    // The inherited hlist and the reference list name the same KXHandlerlist, so what the tests
    // compile through list is also what the object itself holds as its script.
    TestObject() : list(*(hlist = new KXHandlerlist)) {}

    // Resolves the name afresh in the current list on every call and ignores the two flags. A name
    // without a handler of that type gives ES_NOT_HANDLED, which is distinct from an error inside
    // a handler that was found.
    Exec_stat handle(Handler_type type, const char *mess, KXParameter *params, bool, bool) override
    {
        KXHandler *h = nullptr;
        if (list.findhandler(type, KXString(mess), h) != ES_NORMAL)
            return ES_NOT_HANDLED;
        // The first test guards the second: calling an empty std::function throws
        // std::bad_function_call. The check comes after the look-up, so only calls that have a
        // handler can be declined.
        if (decline && decline(params))
            return ES_NORMAL;
        return runhandler(h, params);
    }
};

// Does not own the object; the fixture's unique_ptr does. It must be set again whenever that
// pointer is replaced, since objectptr() and runhandler() reach the list through it.
TestObject *g_object = nullptr;

KXObject *objectptr()
{
    return g_object;
}

// Runs one handler with an execution point bound to the test object, its handler list and the
// handler itself. Needs g_object to be set. The parameters still belong to the caller afterwards.
Exec_stat runhandler(KXHandler *h, KXParameter *params)
{
    KXExecPoint ep(objectptr(), &g_object->list, h);
    g_object->calls++;
    return h->exec(ep, params);
}

} // namespace

namespace
{

std::string text(KXVariable *v)
{
    if (v == nullptr)
        return "<none>";
    KXExecPoint ep;
    v->value.fetch(ep);
    ep.tos();
    // The length is passed along because the text is a pointer and a count. A null pointer is
    // replaced by "" before it reaches std::string.
    return std::string(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
}

// Copies an error list out as text: one error per line, each as "code,line,column,token", the
// earliest error first. The tests compare this whole text or only the start of its lines.
std::string errors(KXError *list)
{
    const KXString &s = list->getsvalue();
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

KXVariable *global(const char *name)
{
    return KXVariable::lookupglobal(KXString(name));
}

// An argument: a value, or a caller's variable passed as itself.
struct Arg {
    // Used only when var is null, so {"1"} passes the text 1, while {nullptr, x} passes the
    // variable x.
    const char *value = nullptr;
    KXVariable *var = nullptr;
};

// Gives each test a fresh object with an empty handler list. A test first calls compile(), then
// looks handlers up with handler() or runs them with call(). Compiling again refills the same
// list, so handler pointers taken earlier must not be used afterwards.
class HandlersTest : public ::testing::Test
{
  protected:
    std::unique_ptr<TestObject> object;
    std::vector<std::string> scripts; // kept alive while compiled

    void SetUp() override
    {
        // These engine globals are created once and then shared by all tests in the program, so
        // only their contents and the flags are reset below. Script globals are not reset: a test
        // that appends to one, such as hr_log, clears it first.
        if (KXperror == nullptr)
            KXperror = new KXError;
        if (KXeerror == nullptr)
            KXeerror = new KXError;
        if (KXresult == nullptr)
            KXresult = new KXVariable(KXString("result"));
        if (KXmb == nullptr)
            KXmb = new KXVariable(KXString("msg"));
        if (KXeach == nullptr)
            KXeach = new KXVariable(KXString("each"));
        KXperror->clear();
        KXeerror->clear();
        KXexplicitvariables = false;
        KXexitall = false;
        KXHandler::gotpass = false;
        object = std::make_unique<TestObject>();
        // Has to follow the creation of the object, because compile() and runhandler() go through
        // this pointer.
        g_object = object.get();
    }

    void TearDown() override
    {
        // Cleared before the object is destroyed, so the global never points at a dead object.
        g_object = nullptr;
        object.reset();
        // Reset here as well, since a failed ASSERT leaves a test before its own reset and the
        // flag would stay on for whatever runs next.
        KXexplicitvariables = false;
    }

    Parse_stat compile(const std::string &script)
    {
        scripts.push_back(script);
        // Parses the copy held in scripts, not the argument, which is often a temporary built from
        // a literal and gone once this call returns.
        return object->list.parse(objectptr(), scripts.back().c_str());
    }

    // Returns null for any look-up result other than ES_NORMAL. The handler stays the property of
    // the list.
    KXHandler *handler(Handler_type type, const char *name)
    {
        KXHandler *h = nullptr;
        return object->list.findhandler(type, KXString(name), h) == ES_NORMAL ? h : nullptr;
    }

    // Runs a handler with a list of arguments, as message delivery would.
    Exec_stat call(Handler_type type, const char *name, std::vector<Arg> args = {})
    {
        // Starts the handler directly instead of through handle(), so the decline callback is not
        // asked about this outermost call, only about the calls the script makes itself.
        KXHandler *h = handler(type, name);
        if (h == nullptr)
            return ES_NOT_FOUND;
        KXParameter *first = nullptr;
        // Points at the link to fill next: first at the head, then at the next field of the latest
        // parameter. The arguments thus keep their order without a special case for the first one,
        // and an empty list leaves the head null.
        KXParameter **tail = &first;
        for (const Arg &a : args) {
            KXParameter *p = new KXParameter;
            if (a.var != nullptr) {
                // Hands over the variable itself, which is what lets an @ parameter write back to
                // it. A plain value takes the other branch, and an @ parameter refuses it with
                // error 242.
                p->set_argument_var(a.var);
            } else {
                KXExecPoint ep;
                ep.setsvalue(KXString(a.value));
                p->set_argument(ep);
            }
            *tail = p;
            tail = &p->next;
        }
        Exec_stat stat = runhandler(h, first);
        // The parameters are read while the handler runs, for instance by param(), so the list is
        // freed only after the run, with the status already saved.
        KXParameter::deletelist(first);
        return stat;
    }
};

// ---------------------------------------------------------------------------------------------
// Compiling scripts into handler lists

TEST_F(HandlersTest, HandlersLandInSortedArraysByType)
{
    const char *script = "this text before the first handler is ignored\n"
                         "on zeta\nend zeta\n"
                         "function Beta x\nreturn x\nend beta\n"
                         "some words between handlers\n"
                         "command alpha\nend alpha\n"
                         "getprop gamma\nend gamma\n"
                         "setprop delta v\nend delta\n"
                         "on Mid\nend mid\n"
                         "and after the last one\n";
    ASSERT_EQ(compile(script), PS_NORMAL) << errors(KXperror);

    const KXHandlerArray &messages = object->list.gethandlers(HT_MESSAGE);
    // An ASSERT, because the next lines index three entries. "on" and "command" both make message
    // handlers, so zeta, alpha and Mid share this array, sorted without regard to case although
    // Mid is spelt with a capital.
    ASSERT_EQ(messages.count, 3u);
    EXPECT_EQ(std::string(messages.handlers[0]->getname().sptr, messages.handlers[0]->getname().length),
              "alpha");
    EXPECT_EQ(std::string(messages.handlers[1]->getname().sptr, messages.handlers[1]->getname().length),
              "Mid");
    EXPECT_EQ(std::string(messages.handlers[2]->getname().sptr, messages.handlers[2]->getname().length),
              "zeta");
    EXPECT_EQ(object->list.gethandlers(HT_FUNCTION).count, 1u);
    EXPECT_EQ(object->list.gethandlers(HT_GETPROP).count, 1u);
    EXPECT_EQ(object->list.gethandlers(HT_SETPROP).count, 1u);

    KXHandler *beta = handler(HT_FUNCTION, "BETA");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->gettype(), HT_FUNCTION);
    EXPECT_EQ(beta->getfirstline(), 4);
    EXPECT_EQ(beta->getlastline(), 6);
    EXPECT_EQ(beta->getnparamnames(), 1);
    EXPECT_TRUE(handler(HT_GETPROP, "gamma")->isprophandler());
    EXPECT_EQ(handler(HT_MESSAGE, "beta"), nullptr);
    KXHandler *found = nullptr;
    EXPECT_EQ(object->list.findhandler(HT_MESSAGE, KXString("nosuch"), found), ES_NOT_FOUND);
}

TEST_F(HandlersTest, LookUpIgnoresCaseAndPrefixesAreDistinct)
{
    // The names share beginnings on purpose: a look-up that stopped at the end of the shorter name
    // would mix up g, grow, growl and growth.
    ASSERT_EQ(compile("on growth\nend growth\non GROW\nend grow\non growl\nend growl\non g\nend g\non "
                      "grob\nend grob\n"),
              PS_NORMAL);
    for (const char *name : {"grow", "Grow", "GROWL", "growth", "g", "grob"}) {
        KXHandler *h = handler(HT_MESSAGE, name);
        ASSERT_NE(h, nullptr) << name;
        EXPECT_TRUE(h->getname().equalnocase(KXString(name))) << name;
    }
    // "gro" begins several handler names but is not one itself, and "growths" runs one letter past
    // an existing name. Neither may match, nor may the empty name.
    EXPECT_EQ(handler(HT_MESSAGE, "gro"), nullptr);
    EXPECT_EQ(handler(HT_MESSAGE, "growths"), nullptr);
    EXPECT_EQ(handler(HT_MESSAGE, ""), nullptr);
}

TEST_F(HandlersTest, InternedNamesAreOneCopyPerExactText)
{
    // The length 3 cuts off the bracket, so this interns "fib". The result must end in a null
    // character, since EXPECT_STREQ reads it as a C string.
    const char *a = KXU_internname(KXString("fib(", 3));
    EXPECT_STREQ(a, "fib");
    // Compares addresses, not text: the same letters must give the very same pointer, while "FIB"
    // gets a copy of its own because interning respects case.
    EXPECT_EQ(KXU_internname(KXString("fib")), a);
    EXPECT_NE(KXU_internname(KXString("FIB")), a);
    EXPECT_STREQ(KXU_internname(KXString("", 0)), "");
    EXPECT_TRUE(KXU_isinterned(a));
    std::string copy = "fib";
    // Being interned is a matter of address. Both this string and the literal below spell "fib",
    // but neither lies in the interned storage.
    EXPECT_FALSE(KXU_isinterned(copy.c_str()));
    EXPECT_FALSE(KXU_isinterned("fib"));
    // A name too long to share a block has one of its own.
    std::string longname(100000, 'n');
    const char *l = KXU_internname(KXString(longname.data(), (uint32_t)longname.size()));
    EXPECT_EQ(std::string(l), longname);
    EXPECT_TRUE(KXU_isinterned(l));
    // The address of the closing null character still counts as part of the interned name.
    EXPECT_TRUE(KXU_isinterned(l + longname.size()));
    EXPECT_EQ(KXU_internname(KXString(longname.data(), (uint32_t)longname.size())), l);
}

// The look-ups remembered by interned name give the answer of the script compiled now: a
// recompiled list answers for its new handlers (found, gone or moved to another type), names
// differing in case find the same handler, and many names at once never get each other's
// handlers.
TEST_F(HandlersTest, LookUpsByInternedNameFollowTheScript)
{
    const char *f = KXU_internname(KXString("f"));
    const char *upper = KXU_internname(KXString("F"));
    const char *g = KXU_internname(KXString("g"));
    ASSERT_EQ(compile("function f\nend f\non g\nend g\n"), PS_NORMAL);
    // The second round repeats the same questions, so answers remembered from the first round,
    // "not found" ones included, have to agree with the fresh ones.
    for (int round = 0; round < 2; round++) {
        KXHandler *h = object->list.findhandler(HT_FUNCTION, f);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->gettype(), HT_FUNCTION);
        // upper and f are different pointers because interning respects case, yet both must lead
        // to the one handler.
        EXPECT_EQ(object->list.findhandler(HT_FUNCTION, upper), h);
        EXPECT_EQ(object->list.findhandler(HT_MESSAGE, f), nullptr);
        EXPECT_EQ(object->list.findhandler(HT_FUNCTION, g), nullptr);
        EXPECT_EQ(object->list.findhandler(HT_MESSAGE, g), handler(HT_MESSAGE, "g"));
    }
    // f becomes a command, g goes, and a name never found before comes.
    ASSERT_EQ(compile("on f\nend f\nfunction h\nend h\n"), PS_NORMAL);
    // Uses the pointer interned before the recompile. It was found as a function twice above, so
    // an answer kept from the old script would show up here.
    EXPECT_EQ(object->list.findhandler(HT_FUNCTION, f), nullptr);
    EXPECT_EQ(object->list.findhandler(HT_FUNCTION, upper), nullptr);
    ASSERT_NE(object->list.findhandler(HT_MESSAGE, f), nullptr);
    EXPECT_EQ(object->list.findhandler(HT_MESSAGE, f), handler(HT_MESSAGE, "f"));
    EXPECT_EQ(object->list.findhandler(HT_MESSAGE, g), nullptr);
    // A name that is not interned is looked up all the same.
    std::string h = "H";
    EXPECT_EQ(object->list.findhandler(HT_FUNCTION, h.c_str()), handler(HT_FUNCTION, "h"));
    EXPECT_NE(handler(HT_FUNCTION, "h"), nullptr);

    std::string script;
    for (int i = 0; i < 100; i++)
        script += "function n" + std::to_string(i) + "\nend n" + std::to_string(i) + "\n";
    ASSERT_EQ(compile(script), PS_NORMAL);
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 100; i++) {
            std::string name = "n" + std::to_string(i);
            KXHandler *found = object->list.findhandler(HT_FUNCTION, KXU_internname(KXString(name.c_str())));
            ASSERT_NE(found, nullptr) << name;
            EXPECT_TRUE(found->getname().equalexact(KXString(name.c_str()))) << name;
            // Asking for the other type under the same name pointer checks that the type is part
            // of what identifies a remembered answer.
            EXPECT_EQ(object->list.findhandler(HT_MESSAGE, KXU_internname(KXString(name.c_str()))), nullptr);
        }
    }
}

TEST_F(HandlersTest, SortOrderIsCaseInsensitiveShorterFirst)
{
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"go", "goal", -1}, {"GOAL", "go", 1}, {"Alpha", "alpha", 0},
        {"abc", "ABD", -1}, {"", "a", -1},     {"b", "A", 1},
    };
    for (const Case &c : cases) {
        int r = KXHandlerArray::compare_names(KXString(c.a), KXString(c.b));
        // Reduces the result to -1, 0 or 1, since only its sign matters. "go" against "goal" must
        // come out negative: the shared letters are equal and the shorter name sorts first.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(HandlersTest, FirstHandlerOfANameAndTypeWins)
{
    ASSERT_EQ(compile("on mouseUp\nend mouseUp\n\non MOUSEUP\nend mouseup\nfunction mouseUp\nend mouseUp\n"),
              PS_NORMAL);
    EXPECT_EQ(object->list.gethandlers(HT_MESSAGE).count, 1u);
    EXPECT_EQ(handler(HT_MESSAGE, "mouseup")->getfirstline(), 1);
    // A function handler of the same name lives in its own array.
    ASSERT_NE(handler(HT_FUNCTION, "mouseUp"), nullptr);
    EXPECT_EQ(handler(HT_FUNCTION, "mouseUp")->getfirstline(), 6);
    EXPECT_TRUE(KXperror->isempty());
}

TEST_F(HandlersTest, ManyHandlersKeepTheFirstOfEachNameAndType)
{
    // Every name twice, the second time in other case and later in the script, and once more as a
    // function: the first message handler of each name wins, the arrays come out sorted.
    const int n = 20000;
    std::string script;
    for (int i = 0; i < n; i++)
        script += "on h" + std::to_string(i) + "\nend h" + std::to_string(i) + "\n";
    // The repeats run backwards and with a capital H, so neither their order in the script nor
    // their spelling matches the first pass. Each must still be recognised as a duplicate.
    for (int i = n - 1; i >= 0; i--)
        script += "on H" + std::to_string(i) + "\nend h" + std::to_string(i) + "\n";
    for (int i = 0; i < n; i += 2)
        script += "function h" + std::to_string(i) + "\nend h" + std::to_string(i) + "\n";
    ASSERT_EQ(compile(script), PS_NORMAL) << errors(KXperror).substr(0, 200);
    const KXHandlerArray &messages = object->list.gethandlers(HT_MESSAGE);
    ASSERT_EQ(messages.count, (uint32_t)n);
    // Strictly less, not less or equal: this proves the order and also that no name is in the
    // array twice.
    for (uint32_t k = 1; k < messages.count; k++)
        ASSERT_LT(KXHandlerArray::compare_names(messages.handlers[k - 1]->getname(),
                                                messages.handlers[k]->getname()),
                  0);
    for (int i : {0, 1, 777, n - 1}) {
        KXHandler *h = handler(HT_MESSAGE, ("h" + std::to_string(i)).c_str());
        ASSERT_NE(h, nullptr) << i;
        EXPECT_EQ(h->getfirstline(), 2 * i + 1) << i;
    }
    EXPECT_EQ(object->list.gethandlers(HT_FUNCTION).count, (uint32_t)n / 2);
}

TEST_F(HandlersTest, PrivateHandlers)
{
    ASSERT_EQ(compile("private function secret\nend secret\nprivate on hidden\nend hidden\n"
                      "private command cmd\nend cmd\non opened\nend opened\n"),
              PS_NORMAL);
    // Private handlers are still found by a look-up in their own list; being private is only a
    // mark on the handler. "private" is accepted before "function", "on" and "command" alike.
    EXPECT_TRUE(handler(HT_FUNCTION, "secret")->isprivatehandler());
    EXPECT_TRUE(handler(HT_MESSAGE, "hidden")->isprivatehandler());
    EXPECT_TRUE(handler(HT_MESSAGE, "cmd")->isprivatehandler());
    EXPECT_FALSE(handler(HT_MESSAGE, "opened")->isprivatehandler());
}

TEST_F(HandlersTest, GetpropKeyForm)
{
    ASSERT_EQ(compile("getprop size[which] a, b\nend size\nsetprop color v\nend color\n"), PS_NORMAL);
    KXHandler *size = handler(HT_GETPROP, "size");
    EXPECT_TRUE(size->iskeyform());
    // The key in brackets counts as the first parameter, so which, a and b make three, with which
    // at index 0.
    ASSERT_EQ(size->getnparamnames(), 3);
    EXPECT_TRUE(size->getparamname(0).equalexact(KXString("which")));
    EXPECT_FALSE(handler(HT_SETPROP, "color")->iskeyform());
}

// Each bad script gives its handler error (code, line, column, token) and then 165. Where the
// error is found at a line end only the code and line are compared (the column is the lexer's).
TEST_F(HandlersTest, CompileErrorsWithPositions)
{
    struct Case {
        const char *script;
        const char *expected; // the whole error list, or with atend its codes and lines
        bool atend;
    } cases[] = {
        // No name at all.
        {"on\nend x\n", "175,1,\n165,1,", true},
        // A command word as the name.
        {"on put\nend put\n", "169,1,4,put\n165,1,4,put", false},
        // Parameters: a number, a function word, a constant name.
        {"on foo a, 1\nend foo\n", "170,1,11,1\n165,1,11,1", false},
        {"on foo a, date\nend foo\n", "170,1,11,date\n165,1,11,date", false},
        {"on foo empty\nend foo\n", "170,1,8,empty\n165,1,8,empty", false},
        // The text ends after the header.
        {"on foo", "171,1,\n165,1,", true},
        // "end" with another name, without a name, and no "end" at all.
        {"on foo\nend bar\n", "167,2,5,bar\n165,2,5,bar", false},
        {"on foo\n\nend\n", "174,3,\n165,3,", true},
        {"on foo\n", "173,2,\n165,2,", true},
        // A control word out of place; a line that does not start with a word.
        {"on foo\n  then\nend foo\n", "176,2,3,then\n165,2,3,then", false},
        {"on foo\n  1 + 2\nend foo\n", "173,2,3,1\n165,2,3,1", false},
        // A key that is not a word; "private" before a property handler or a declaration.
        {"getprop foo [1]\nend foo\n", "170,1,14,1\n165,1,14,1", false},
        {"\nprivate getprop x\nend x\n", "165,2,9,getprop", false},
        {"private local\n", "165,1,9,local", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        // A new object per case, so no handlers are left from the case before. g_object has to
        // follow at once, because compile() hands objectptr() to the parser.
        object = std::make_unique<TestObject>();
        g_object = object.get();
        EXPECT_EQ(compile(c.script), PS_ERROR);
        std::string e = errors(KXperror);
        if (c.atend) {
            // Keep "code,line," of each line.
            std::string brief;
            size_t start = 0;
            // The test is "less or equal" so that an empty error list, or an empty last line,
            // still passes through once. The loop ends by the break, when no further line end is
            // found.
            while (start <= e.size()) {
                size_t end = e.find('\n', start);
                std::string lineText =
                    e.substr(start, end == std::string::npos ? std::string::npos : end - start);
                // Finds the second comma, so that the cut below keeps the code and line:
                // "169,1,4,put" would become "169,1,". With fewer than two commas find gives npos,
                // npos + 1 is 0, and the line becomes empty, which fails the comparison.
                size_t second = lineText.find(',', lineText.find(',') + 1);
                if (!brief.empty())
                    brief += '\n';
                brief += lineText.substr(0, second + 1);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            e = brief;
        }
        EXPECT_EQ(e, c.expected);
    }
}

TEST_F(HandlersTest, EndMatchesNameWithoutRegardToCase)
{
    ASSERT_EQ(compile("on MouseUp\nEND mouseup\n"), PS_NORMAL) << errors(KXperror);
    EXPECT_NE(handler(HT_MESSAGE, "mouseUp"), nullptr);
}

TEST_F(HandlersTest, NewCompileClearsOldErrors)
{
    EXPECT_EQ(compile("on foo\n"), PS_ERROR);
    EXPECT_FALSE(KXperror->isempty());
    EXPECT_EQ(compile("on foo\nend foo\n"), PS_NORMAL);
    EXPECT_TRUE(KXperror->isempty());
    // The list was refilled: the earlier handlers are gone.
    EXPECT_EQ(object->list.gethandlers(HT_MESSAGE).count, 1u);
}

TEST_F(HandlersTest, FailedDeclarationFailsParseButLaterHandlersCompile)
{
    // Parsing goes on after the bad declaration: the result is PS_ERROR, but the handler that
    // follows is in the list all the same. A failed compile therefore does not mean an empty list.
    EXPECT_EQ(compile("local 5\non later\nend later\n"), PS_ERROR);
    EXPECT_NE(errors(KXperror).find("172,1,"), std::string::npos) << errors(KXperror);
    EXPECT_EQ(object->list.gethandlers(HT_MESSAGE).count, 1u);
}

// ---------------------------------------------------------------------------------------------
// Names: locals, parameters, globals, script locals, constants

TEST_F(HandlersTest, FindvarOrderAndReferences)
{
    // Assigning to loc, which is declared nowhere, makes it the handler's local 0. Parameters are
    // numbered separately, so a is also index 0, and isparam tells the two apart.
    ASSERT_EQ(
        compile("local sl\nglobal hg_shared\non foo a, @b\n  global hg_mine\n  put 1 into loc\nend foo\n"),
        PS_NORMAL)
        << errors(KXperror);
    KXHandler *h = handler(HT_MESSAGE, "foo");
    ASSERT_NE(h, nullptr);

    struct Case {
        const char *name;
        bool handlerslot, isparam, scriptlocal;
        uint16_t index;
    } cases[] = {
        {"LOC", true, false, false, 0}, {"a", true, true, false, 0},   {"b", true, true, false, 1},
        {"@b", true, true, false, 1},   {"sl", false, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KXVarref *ref = nullptr;
        ASSERT_EQ(h->findvar(KXString(c.name), &ref), PS_NORMAL);
        // findvar hands back a new reference that the caller must delete; the variable it points
        // to is not the caller's.
        std::unique_ptr<KXVarref> owner(ref);
        EXPECT_EQ(ref->handler == h, c.handlerslot);
        EXPECT_EQ(ref->isparam, c.isparam);
        EXPECT_EQ(ref->isscriptlocal, c.scriptlocal);
        EXPECT_EQ(ref->index, c.index);
    }
    for (const char *g : {"hg_mine", "HG_SHARED"}) {
        KXVarref *ref = nullptr;
        ASSERT_EQ(h->findvar(KXString(g), &ref), PS_NORMAL) << g;
        EXPECT_EQ(ref->variable, global(g));
        delete ref;
    }
    // msg and each resolve to the engine's variables; "$" names to environment globals.
    KXVarref *ref = nullptr;
    ASSERT_EQ(h->findvar(KXString("Msg"), &ref), PS_NORMAL);
    EXPECT_EQ(ref->variable, KXmb);
    delete ref;
    ASSERT_EQ(h->findvar(KXString("each"), &ref), PS_NORMAL);
    EXPECT_EQ(ref->variable, KXeach);
    delete ref;
    ASSERT_EQ(h->findvar(KXString("$KX_HANDLER_TEST"), &ref), PS_NORMAL);
    EXPECT_EQ(ref->variable, global("$KX_HANDLER_TEST"));
    // Needed beside the comparison above, which would also hold if both sides were null.
    EXPECT_NE(ref->variable, nullptr);
    delete ref;
    // A look-up does not create variables: an unknown name is PS_NO_MATCH. ref still holds the
    // pointer deleted above, so it must not be used after this.
    EXPECT_EQ(h->findvar(KXString("unknown"), &ref), PS_NO_MATCH);
}

TEST_F(HandlersTest, ScriptVariablesShadowMsgAndEach)
{
    ASSERT_EQ(compile("on foo\nend foo\n"), PS_NORMAL);
    KXVarref *ref = nullptr;
    // Adds a script local named "each" after the compile. findvar looks at script locals before
    // the engine's own variables, so "each" now means this one, while msg, which nobody declared,
    // still resolves to KXmb.
    ASSERT_EQ(object->list.newvar(KXString("each"), KXString(), &ref, false), PS_NORMAL);
    delete ref;
    KXHandler *h = handler(HT_MESSAGE, "foo");
    ASSERT_EQ(h->findvar(KXString("EACH"), &ref), PS_NORMAL);
    EXPECT_TRUE(ref->isscriptlocal);
    EXPECT_NE(ref->variable, KXeach);
    delete ref;
    ASSERT_EQ(h->findvar(KXString("msg"), &ref), PS_NORMAL);
    EXPECT_EQ(ref->variable, KXmb);
    delete ref;
}

TEST_F(HandlersTest, NewglobalCountsOnce)
{
    KXHandler h(HT_MESSAGE);
    // The return value is the number of globals the handler has declared so far. The same name in
    // other case adds nothing, so the calls give 1, 1 and 2, and getglobal counts from 0.
    EXPECT_EQ(h.newglobal(KXString("hg_count_a")), 1);
    EXPECT_EQ(h.newglobal(KXString("HG_COUNT_A")), 1);
    EXPECT_EQ(h.newglobal(KXString("hg_count_b")), 2);
    EXPECT_EQ(h.getglobal(1), global("hg_count_b"));
}

TEST_F(HandlersTest, ConstantsOfHandlerThenScript)
{
    ASSERT_EQ(compile("constant scriptk = \"sv\"\non foo\nend foo\n"), PS_NORMAL) << errors(KXperror);
    KXHandler *h = handler(HT_MESSAGE, "foo");
    ASSERT_EQ(h->newconstant(KXString("mine"), KXString("mv")), PS_NORMAL);
    KXExpression *lit = nullptr;
    ASSERT_EQ(h->findconstant(KXString("MINE"), &lit), PS_NORMAL);
    // Each look-up yields a new literal expression that the caller deletes. The cast relies on
    // constants always being returned as KXLiteral here.
    EXPECT_TRUE(static_cast<KXLiteral *>(lit)->gettext().equalexact(KXString("mv")));
    delete lit;
    ASSERT_EQ(h->findconstant(KXString("scriptK"), &lit), PS_NORMAL);
    EXPECT_TRUE(static_cast<KXLiteral *>(lit)->gettext().equalexact(KXString("sv")));
    delete lit;
    EXPECT_EQ(h->findconstant(KXString("none"), &lit), PS_NO_MATCH);
}

TEST_F(HandlersTest, VariableNames)
{
    ASSERT_EQ(compile("local s1, s2\nglobal hv_script, hv_both\non foo a, @b\n  global hv_both, hv_own\n"
                      "  put 1 into x\n  put 2 into y\nend foo\n"),
              PS_NORMAL)
        << errors(KXperror);
    KXHandler *h = handler(HT_MESSAGE, "foo");
    KXExecPoint ep;
    h->getvarnames(ep, false);
    // One line per kind: parameters with their @ mark, then locals, then script locals. With true
    // a fourth line lists the globals, the handler's before the script's, and hv_both appears once
    // although both declare it.
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "a,@b\nx,y\ns1,s2");
    h->getvarnames(ep, true);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length),
              "a,@b\nx,y\ns1,s2\nhv_both,hv_own,hv_script");
}

// ---------------------------------------------------------------------------------------------
// Running handlers

TEST_F(HandlersTest, ParametersByValueAndByReference)
{
    ASSERT_EQ(compile("on foo a, @b\n  put a + 1 into a\n  put \"changed\" into b\nend foo\n"), PS_NORMAL)
        << errors(KXperror);
    KXVariable *x = KXVariable::ensureglobal(KXString("hp_x"));
    KXVariable *one = KXVariable::ensureglobal(KXString("hp_one"));
    x->value.assign_string(KXString("orig"));
    one->value.assign_string(KXString("1"));
    // Both arguments are variables, so the difference lies in the declaration alone: a is a copy
    // and hp_one keeps 1, while @b writes through to hp_x.
    EXPECT_EQ(call(HT_MESSAGE, "foo", {{nullptr, one}, {nullptr, x}}), ES_NORMAL) << errors(KXeerror);
    EXPECT_EQ(text(x), "changed");
    EXPECT_EQ(text(one), "1"); // a by-value parameter is a copy

    // A literal where the reference is wanted: error 242 on the line before the handler.
    KXeerror->clear();
    EXPECT_EQ(call(HT_MESSAGE, "foo", {{"1"}, {"literal"}}), ES_ERROR);
    EXPECT_EQ(errors(KXeerror), "242,0,1,foo");
    // No argument at all for the reference.
    KXeerror->clear();
    EXPECT_EQ(call(HT_MESSAGE, "foo", {{"1"}}), ES_ERROR);
    EXPECT_EQ(errors(KXeerror), "242,0,1,foo");
}

TEST_F(HandlersTest, ExtraArgumentsAndParamCount)
{
    ASSERT_EQ(
        compile(
            "on foo a\n  global hx_out\n  put paramCount() & \"|\" & param(3) & \"|\" & param(5) & \"|\" & "
            "param(0) & \"|\" & a into hx_out\nend foo\n"),
        PS_NORMAL)
        << errors(KXperror);
    EXPECT_EQ(call(HT_MESSAGE, "foo", {{"first"}, {"second"}, {"third"}}), ES_NORMAL) << errors(KXeerror);
    // The fields in order: three arguments were passed, param(3) is the third although only one is
    // named, param(5) is past the end and empty, param(0) is the handler's name, and a is the
    // first argument.
    EXPECT_EQ(text(global("hx_out")), "3|third||foo|first");
    // Fewer arguments than parameters: the parameter is empty.
    EXPECT_EQ(call(HT_MESSAGE, "foo"), ES_NORMAL);
    EXPECT_EQ(text(global("hx_out")), "0|||foo|");
}

TEST_F(HandlersTest, PropertyHandlersBindFromSecondArgument)
{
    ASSERT_EQ(
        compile(
            "getprop plain a\n  global hq_plain\n  put paramCount() & \":\" & a into hq_plain\nend plain\n"
            "getprop keyed[k] a\n  global hq_keyed\n  put k & \":\" & a into hq_keyed\nend keyed\n"),
        PS_NORMAL)
        << errors(KXperror);
    EXPECT_EQ(call(HT_GETPROP, "plain", {{"thekey"}, {"value"}}), ES_NORMAL) << errors(KXeerror);
    // The first argument of a property handler is the key. Without the bracket form it is not
    // bound to a name, so a gets the second argument, yet paramCount() still counts both.
    EXPECT_EQ(text(global("hq_plain")), "2:value");
    EXPECT_EQ(call(HT_GETPROP, "keyed", {{"thekey"}, {"value"}}), ES_NORMAL) << errors(KXeerror);
    EXPECT_EQ(text(global("hq_keyed")), "thekey:value");
}

TEST_F(HandlersTest, LocalsStartFreshInEveryCall)
{
    ASSERT_EQ(compile("on foo\n  global hl_out\n  put x into hl_out\n  put 5 into x\nend foo\n"), PS_NORMAL)
        << errors(KXperror);
    // An unquoted word is a local holding its own name until assigned.
    EXPECT_EQ(call(HT_MESSAGE, "foo"), ES_NORMAL);
    EXPECT_EQ(text(global("hl_out")), "x");
    // The first call left 5 in x. Reading "x" again rather than 5 shows that the local did not
    // survive it.
    EXPECT_EQ(call(HT_MESSAGE, "foo"), ES_NORMAL);
    EXPECT_EQ(text(global("hl_out")), "x");
}

TEST_F(HandlersTest, RecursionKeepsLocalsOfEachCall)
{
    ASSERT_EQ(
        compile("on rec n\n  global hr_log\n  put n into mine\n  rec n + 1\n  put mine & \",\" after hr_log\n"
                "end rec\n"),
        PS_NORMAL)
        << errors(KXperror);
    KXVariable *log = KXVariable::ensureglobal(KXString("hr_log"));
    log->value.clear();
    object->decline = [](KXParameter *p) {
        KXExecPoint ep;
        p->eval_argument(ep);
        ep.ton();
        // Ends the recursion at the call with n = 5. The calls with 1 to 4 run, and as they
        // return, each appends its own value of mine, which gives 4,3,2,1.
        return ep.getnvalue() > 4;
    };
    EXPECT_EQ(call(HT_MESSAGE, "rec", {{"1"}}), ES_NORMAL) << errors(KXeerror);
    EXPECT_EQ(text(log), "4,3,2,1,");
    EXPECT_EQ(object->calls, 4);
    // Every exit must lower the count of running calls again; the tests that end in an error check
    // the same thing.
    EXPECT_EQ(handler(HT_MESSAGE, "rec")->getexecuting(), 0);
}

TEST_F(HandlersTest, RunawayRecursionIsAnErrorNotACrash)
{
    ASSERT_EQ(compile("on down\n  down\nend down\n"), PS_NORMAL) << errors(KXperror);
    EXPECT_EQ(call(HT_MESSAGE, "down"), ES_ERROR);
    std::string e = errors(KXeerror);
    // The guard's error 2 comes first; every level then adds its call and handler errors.
    EXPECT_EQ(e.rfind("2,", 0), 0u) << e.substr(0, 200);
    EXPECT_NE(e.find("\n241,2,"), std::string::npos);
    // Shows that the handler really recursed for a while before the guard stopped it, instead of
    // failing at the first call.
    EXPECT_GT(object->calls, 10);
    EXPECT_EQ(handler(HT_MESSAGE, "down")->getexecuting(), 0);
}

TEST_F(HandlersTest, RecursionLimitBeyondTheMachineStackIsCapped)
{
    ASSERT_EQ(compile("on down\n  down\nend down\n"), PS_NORMAL) << errors(KXperror);
    uint32_t oldlimit = KXrecursionlimit;
    // With the configured limit out of reach, only the cap derived from the machine stack can stop
    // the recursion. The old limit and the error lock are put back before the last check, since
    // SetUp resets neither.
    KXrecursionlimit = 0xFFFFFFFF;
    KXerrorlock++; // thousands of levels: keep the error list out of the way
    EXPECT_EQ(call(HT_MESSAGE, "down"), ES_ERROR);
    KXerrorlock--;
    KXrecursionlimit = oldlimit;
    EXPECT_EQ(handler(HT_MESSAGE, "down")->getexecuting(), 0);
}

TEST_F(HandlersTest, FailingStatementAddsHandlerError)
{
    ASSERT_EQ(compile("on foo\n  nosuchcommand 1, 2\n  global hf_after\n  put 1 into hf_after\nend foo\n"),
              PS_NORMAL)
        << errors(KXperror);
    KXVariable *after = KXVariable::ensureglobal(KXString("hf_after"));
    after->value.clear();
    EXPECT_EQ(call(HT_MESSAGE, "foo"), ES_ERROR);
    std::string e = errors(KXeerror);
    // The call's own error, then the handler's, both on line 2.
    EXPECT_EQ(e.rfind("573,2,", 0), 0u) << e;
    size_t second = e.find('\n');
    ASSERT_NE(second, std::string::npos) << e;
    EXPECT_EQ(e.substr(second + 1, 6), "241,2,") << e;
    EXPECT_EQ(e.substr(e.size() - 4), ",foo") << e;
    EXPECT_EQ(text(after), "");
}

TEST_F(HandlersTest, StatusesMapToCallStatus)
{
    ASSERT_EQ(compile("on passes\n  pass passes\nend passes\non returns\n  return 5\n  put 1 into "
                      "hs_never\nend returns\n"
                      "on exits\n  exit exits\nend exits\non toTop\n  exit to top\nend toTop\n"
                      "on empty\nend empty\non badrepeat\n  exit repeat\nend badrepeat\n"
                      "on badswitch\n  exit switch\nend badswitch\n"),
              PS_NORMAL)
        << errors(KXperror);
    EXPECT_EQ(call(HT_MESSAGE, "passes"), ES_PASS);
    EXPECT_TRUE(KXHandler::gotpass);
    // Cleared by hand so that the check after "returns" speaks for that call alone.
    KXHandler::gotpass = false;
    EXPECT_EQ(call(HT_MESSAGE, "returns"), ES_NORMAL);
    EXPECT_EQ(text(KXresult), "5");
    EXPECT_FALSE(KXHandler::gotpass);
    EXPECT_EQ(call(HT_MESSAGE, "exits"), ES_NORMAL);
    // Exit to top ends the handler at once, without an error.
    EXPECT_NE(call(HT_MESSAGE, "toTop"), ES_ERROR);
    EXPECT_TRUE(KXexitall);
    // The flag outlives the handler that set it, so it has to be cleared before the next handler
    // is run.
    KXexitall = false;
    EXPECT_EQ(call(HT_MESSAGE, "empty"), ES_NORMAL);
    EXPECT_EQ(call(HT_MESSAGE, "badswitch"), ES_NORMAL);
    KXeerror->clear();
    EXPECT_EQ(call(HT_MESSAGE, "badrepeat"), ES_ERROR);
    std::string e = errors(KXeerror);
    EXPECT_EQ(e.rfind("241,17,", 0), 0u) << e;
    EXPECT_EQ(e.substr(e.size() - 10), ",badrepeat") << e;
}

// ---------------------------------------------------------------------------------------------
// Text compiled on the fly

TEST_F(HandlersTest, DoTextReturnEndsOnlyTheDoText)
{
    ASSERT_EQ(
        compile("on foo\n  global hd_after\n  do \"return 5\"\n  put \"went on\" into hd_after\nend foo\n"),
        PS_NORMAL)
        << errors(KXperror);
    EXPECT_EQ(call(HT_MESSAGE, "foo"), ES_NORMAL) << errors(KXeerror);
    EXPECT_EQ(text(global("hd_after")), "went on");
}

TEST_F(HandlersTest, DoTextMayUseUndeclaredVariablesWithExplicitVariables)
{
    ASSERT_EQ(compile("on foo\n  global hd_out\n  local known = 7\n  do \"put known + 1 into fresh\" & "
                      "return & \"put fresh into hd_out\"\nend foo\n"),
              PS_NORMAL)
        << errors(KXperror);
    // Set only after the compile, so it bears on the do text alone. That text reads the handler's
    // known, 7, and puts 8 into fresh without declaring it.
    KXexplicitvariables = true;
    EXPECT_EQ(call(HT_MESSAGE, "foo"), ES_NORMAL) << errors(KXeerror);
    EXPECT_TRUE(KXexplicitvariables); // restored after the do text
    KXexplicitvariables = false;
    EXPECT_EQ(text(global("hd_out")), "8");
    // The local the do text made is gone after the call.
    EXPECT_EQ(handler(HT_MESSAGE, "foo")->getnlocals(), 1);
}

// A do text that does itself again recurses without a handler call in between; it meets the same
// guard as handler calls instead of overflowing the machine stack.
TEST_F(HandlersTest, DoTextRecursionIsAnErrorNotACrash)
{
    ASSERT_EQ(
        compile("on foo\n  global hd_caught\n  put \"do x\" into x\n  try\n    do x\n  catch e\n    put "
                "item 1 of line 1 of e into hd_caught\n  end try\n  do x\nend foo\n"),
        PS_NORMAL)
        << errors(KXperror);
    EXPECT_EQ(call(HT_MESSAGE, "foo"), ES_ERROR);
    EXPECT_EQ(text(global("hd_caught")), "2");
    std::string e = errors(KXeerror);
    EXPECT_EQ(e.rfind("2,", 0), 0u) << e.substr(0, 200);
    // The outermost do is the first level with a line of the script.
    uint16_t line = 0, column = 0;
    KXeerror->geterrorloc(line, column);
    EXPECT_EQ(line, 9);
    EXPECT_EQ(handler(HT_MESSAGE, "foo")->getexecuting(), 0);
}

TEST_F(HandlersTest, DoTextErrors)
{
    struct Case {
        const char *dotext;
        const char *expected;
    } cases[] = {
        {"then", "167,1,1,then"},
        {"1 + 1", "166,1,1,1"},
        {"put 1 into", "161,1,1,put 1 into"},
    };
    ASSERT_EQ(compile("on foo\nend foo\n"), PS_NORMAL);
    KXHandler *h = handler(HT_MESSAGE, "foo");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dotext);
        KXeerror->clear();
        KXExecPoint ep(objectptr(), &object->list, h);
        ep.setsvalue(KXString(c.dotext));
        // Called directly instead of through a running handler. The text goes in through ep, and
        // the expected error is searched for anywhere in the list because other errors may stand
        // around it.
        EXPECT_EQ(h->doscript(ep, 1, 1), ES_ERROR);
        std::string e = errors(KXeerror);
        EXPECT_NE(e.find(c.expected), std::string::npos) << e;
    }
}

TEST_F(HandlersTest, EvalTextInHandlerContext)
{
    ASSERT_EQ(compile("local sv = \"script\"\non foo\nend foo\n"), PS_NORMAL) << errors(KXperror);
    KXHandler *h = handler(HT_MESSAGE, "foo");
    KXExecPoint ep(objectptr(), &object->list, h);
    ep.setsvalue(KXString("sv && (2 + 3)"));
    // ep carries the text in and the result out. && joins with a space, so the script local and
    // the sum 5 give "script 5".
    ASSERT_EQ(h->eval(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "script 5");
    // Text after the expression is not allowed.
    ep.setsvalue(KXString("1 + 2 )"));
    EXPECT_EQ(h->eval(ep), ES_ERROR);
}

TEST_F(HandlersTest, GetvarAndSetvarByName)
{
    ASSERT_EQ(compile("local named = \"start\"\non foo\nend foo\n"), PS_NORMAL) << errors(KXperror);
    KXHandler *h = handler(HT_MESSAGE, "foo");
    KXExecPoint ep(objectptr(), &object->list, h);
    ep.setsvalue(KXString("named"));
    // ep holds the variable's name before the call and its value after it. setvar below takes the
    // name separately and reads the new value from ep. Neither creates a variable: an absent name
    // is an error for both.
    ASSERT_EQ(h->getvar(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "start");
    ep.setsvalue(KXString("new value"));
    ASSERT_EQ(h->setvar(KXString("NAMED"), ep), ES_NORMAL);
    // named is the only script local, so getvars() leads straight to it.
    EXPECT_EQ(text(object->list.getvars()), "new value");
    ep.setsvalue(KXString("absent"));
    EXPECT_EQ(h->getvar(ep), ES_ERROR);
    EXPECT_EQ(h->setvar(KXString("absent"), ep), ES_ERROR);
}

// ---------------------------------------------------------------------------------------------
// Script locals across recompilation

TEST_F(HandlersTest, PreserveVariablesKeepsUninitialisedScriptLocals)
{
    ASSERT_EQ(compile("local kept\nlocal reset = \"init\"\non foo\nend foo\n"), PS_NORMAL)
        << errors(KXperror);
    KXVarref *ref = nullptr;
    ASSERT_EQ(object->list.findvar(KXString("kept"), &ref), PS_NORMAL);
    ref->variable->value.assign_string(KXString("survives"));
    delete ref;
    ASSERT_EQ(object->list.findvar(KXString("reset"), &ref), PS_NORMAL);
    ref->variable->value.assign_string(KXString("changed"));
    delete ref;

    bool old = KXpreservevariables;
    KXpreservevariables = true;
    // The two declarations have changed places, so kept moves from index 0 to 1. Its value must
    // follow the name, not the position. reset has an initial value, which is applied again and
    // replaces "changed".
    ASSERT_EQ(compile("local reset = \"init\"\nlocal kept\non foo\nend foo\n"), PS_NORMAL)
        << errors(KXperror);
    KXpreservevariables = old;
    ASSERT_EQ(object->list.findvar(KXString("kept"), &ref), PS_NORMAL);
    EXPECT_EQ(text(ref->variable), "survives");
    EXPECT_EQ(ref->index, 1);
    delete ref;
    ASSERT_EQ(object->list.findvar(KXString("reset"), &ref), PS_NORMAL);
    EXPECT_EQ(text(ref->variable), "init");
    delete ref;

    // Without preserveVariables the value starts over.
    ASSERT_EQ(compile("local kept\n"), PS_NORMAL);
    ASSERT_EQ(object->list.findvar(KXString("kept"), &ref), PS_NORMAL);
    EXPECT_EQ(text(ref->variable), "");
    delete ref;
}

} // namespace
