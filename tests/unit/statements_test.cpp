// Statements, call arguments, handler calls and the statement/function/operator factories.

#include "card.h"
#include "debugger.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "factory.h"
#include "group.h"
#include "handler.h"
#include "handlercall.h"
#include "handlerlist.h"
#include "keywords.h"
#include "literal.h"
#include "object.h"
#include "operators.h"
#include "osservices.h"
#include "parameter.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "statement.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The objects calls reach: real engine objects whose handle (the entry of the message path)
// records what the call handed over before delivering it as the engine does. The handlers the
// tests compile log to the global gLog, so runs can be counted.

namespace
{

std::string logtext()
{
    KXVariable *v = KXVariable::lookupglobal(KXString("gLog"));
    if (v == nullptr || v->value.isundefined())
        return "";
    KXExecPoint ep;
    v->value.fetch(ep);
    ep.tos();
    const KXString &s = ep.getsvalue();
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

void clearlog()
{
    KXVariable *v = KXVariable::lookupglobal(KXString("gLog"));
    if (v != nullptr)
        v->value.clear();
}

// Handler runs so far: each logging handler appends one comma.
int runs()
{
    std::string log = logtext();
    return (int)std::count(log.begin(), log.end(), ',');
}

// An engine object of some kind that records each call reaching it along the message path.
// An answer, when set, stands for an object kind whose handle answers a status that no script
// produces; otherwise the object's own delivery runs.
template <class Base> class Recording : public Base
{
  public:
    int handlecalls = 0;
    int runsinhandle = 0;            // handler runs that happened while a call was being delivered here
    std::vector<Handler_type> types; // of every call, in order
    Handler_type lasttype = HT_UNDEFINED;
    bool lastpass = false;
    bool lastbackgrounds = false;
    uint16_t maxcontexts = 0;
    std::vector<std::string> lastargs; // the arguments as the called handler sees them
    std::vector<KXVariable *> lastvars;
    std::function<Exec_stat()> answer;

    Exec_stat handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                     bool background) override
    {
        handlecalls++;
        types.push_back(type);
        lasttype = type;
        lastpass = pass;
        lastbackgrounds = background;
        maxcontexts = std::max(maxcontexts, KXnexecutioncontexts);
        lastargs.clear();
        lastvars.clear();
        for (KXParameter *p = params; p != nullptr; p = p->next) {
            KXExecPoint ep;
            p->eval_argument(ep);
            ep.tos();
            const KXString &s = ep.getsvalue();
            lastargs.emplace_back(s.sptr != nullptr ? s.sptr : "", s.length);
            lastvars.push_back(p->eval_argument_var());
        }
        if (answer)
            return answer();
        int before = runs();
        Exec_stat stat = Base::handle(type, mess, params, pass, background);
        runsinhandle += runs() - before;
        return stat;
    }
};

// A plain object without owners whose compiled script is a handler list compiled here.
class TestObject : public Recording<KXObject>
{
  public:
    ~TestObject() override
    {
        delete hlist;
        hlist = nullptr;
    }

    // Compiles a new script for the object. The previous handler list stays alive: a call site
    // may still hold one of its handlers.
    Parse_stat setscript(const std::string &text)
    {
        texts.push_back(text);
        KXHandlerlist *list = new KXHandlerlist;
        Parse_stat stat = list->parse(this, texts.back().c_str());
        if (hlist != nullptr)
            retired.emplace_back(hlist);
        hlist = list;
        return stat;
    }

    // Handler runs that did not come through this object's handle (direct private calls).
    int directruns() const { return runs() - runsinhandle; }

  private:
    std::list<std::string> texts; // compiled texts, kept while their lists live
    std::vector<std::unique_ptr<KXHandlerlist>> retired;
};

// An argument expression that names a variable (what a plain variable reference answers).
class VarExpression : public KXExpression
{
  public:
    explicit VarExpression(KXVariable *v) : var(v) {}
    Exec_stat eval(KXExecPoint &ep) override
    {
        var->value.fetch(ep);
        return ES_NORMAL;
    }
    KXVariable *evalvar(KXExecPoint &) override { return var; }

  private:
    KXVariable *var;
};

// An argument expression whose evaluation fails.
class FailingExpression : public KXExpression
{
  public:
    Exec_stat eval(KXExecPoint &) override { return ES_ERROR; }
};

class StatementsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (KXperror == nullptr)
            KXperror = new KXError();
        if (KXeerror == nullptr)
            KXeerror = new KXError();
        if (KXresult == nullptr)
            KXresult = new KXVariable(KXString("result", 6));
        KXU_initcasetables();
        KXperror->clear();
        KXeerror->clear();
        KXerrorptr = nullptr;
        KXexitall = false;
        KXresult->value.clear();
        clearlog();
        object = std::make_unique<TestObject>();
    }
    void TearDown() override
    {
        object.reset();
        clearlog();
    }

    static std::string perrors() { return text(*KXperror); }
    static std::string eerrors() { return text(*KXeerror); }
    // The last execution error reported (the outermost).
    static std::string lasterror()
    {
        std::string e = eerrors();
        size_t nl = e.rfind('\n');
        return nl == std::string::npos ? e : e.substr(nl + 1);
    }
    static std::string text(KXError &e)
    {
        const KXString &s = e.getsvalue();
        return std::string(s.sptr, s.length);
    }

    // Reads the first word of the script and parses a command call of it.
    static KXComref *parsecomref(KXScriptPoint &sp, Parse_stat &stat)
    {
        Symbol_type type;
        sp.next(type);
        KXComref *c = new KXComref(sp.gettoken());
        stat = c->parse(sp);
        return c;
    }

    static std::vector<std::string> values(KXParameter *list)
    {
        std::vector<std::string> out;
        for (KXParameter *p = list; p != nullptr; p = p->next) {
            KXExecPoint ep;
            if (p->eval(ep) != ES_NORMAL) {
                out.push_back("<error>");
                continue;
            }
            ep.tos();
            const KXString &s = ep.getsvalue();
            out.emplace_back(s.sptr, s.length);
        }
        return out;
    }

    static size_t count(KXParameter *list)
    {
        size_t n = 0;
        for (; list != nullptr; list = list->next)
            n++;
        return n;
    }

    std::unique_ptr<TestObject> object; // the object whose script holds the calls
};

// ---------------------------------------------------------------------------------------------
// Statement base

TEST_F(StatementsTest, BaseStatementRecordsPositionAndFailsToRun)
{
    KXScriptPoint sp(nullptr, nullptr, "beep\n");
    KXStatement s;
    EXPECT_EQ(s.line, 0);
    EXPECT_EQ(s.next, nullptr);
    EXPECT_EQ(s.parse(sp), PS_NORMAL);
    EXPECT_EQ(s.line, 1);
    EXPECT_EQ(s.linecount(), 1);
    KXExecPoint ep;
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.exec(ep), ES_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: tried to exec a statement\n");
}

TEST_F(StatementsTest, ListHelpersCountAndDelete)
{
    KXStatement *a = new KXStatement;
    a->next = new KXStatement;
    a->next->next = KXN_new_statement(S_GLOBAL); // a declaration counts no line
    EXPECT_EQ(KXStatement::countlines(a), 2u);
    EXPECT_EQ(KXStatement::countlines(nullptr), 0u);
    KXStatement::deletestatements(a);
}

// ---------------------------------------------------------------------------------------------
// Command argument lists

TEST_F(StatementsTest, CommandArgumentLists)
{
    struct Case {
        const char *script;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"foo\n", {}},
        {"foo \"a\"\n", {"a"}},
        {"foo \"a\", 1 + 2\n", {"a", "3"}},
        {"foo \"a\", , \"c\"\n", {"a", "", "c"}},
        {"foo , \"b\"\n", {"", "b"}},
        {"foo \"a\" else beep\n", {"a"}},
        {"foo \"x\" & \"y\", 4 * 2", {"xy", "8"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        KXScriptPoint sp(nullptr, nullptr, c.script);
        Parse_stat stat;
        KXComref *call = parsecomref(sp, stat);
        EXPECT_EQ(stat, PS_NORMAL);
        EXPECT_EQ(perrors(), "");
        EXPECT_EQ(values(call->getargs()), c.args);
        delete call;
    }
}

TEST_F(StatementsTest, ElseEndsAnArgumentListAndIsLeftForTheCaller)
{
    KXScriptPoint sp(nullptr, nullptr, "foo 1, 2 else beep\n");
    Parse_stat stat;
    KXComref *call = parsecomref(sp, stat);
    ASSERT_EQ(stat, PS_NORMAL);
    Symbol_type type;
    ASSERT_EQ(sp.next(type), PS_NORMAL);
    EXPECT_STREQ(sp.gettokenbuffer(), "else");
    delete call;
}

TEST_F(StatementsTest, CommandArgumentListErrors)
{
    struct Case {
        const char *script;
        const char *errors; // innermost first; the whole list, or its start
    };
    const Case cases[] = {
        // A comma at the end of the line: the list fails, then the call.
        {"foo 1,\n", "394,1,"},
        // Two arguments without a comma between them: reported at the second.
        {"foo 1 2\n", "396,1,7,2\n395,1,7,2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        KXScriptPoint sp(nullptr, nullptr, c.script);
        Parse_stat stat;
        delete parsecomref(sp, stat);
        EXPECT_EQ(stat, PS_ERROR);
        std::string e = perrors();
        EXPECT_EQ(e.substr(0, strlen(c.errors)), c.errors);
        EXPECT_NE(e.find("\n395,1,"), std::string::npos) << e;
        KXperror->clear();
    }
}

TEST_F(StatementsTest, BadArgumentExpressionReports265Then394)
{
    KXScriptPoint sp(nullptr, nullptr, "foo 1 +\n");
    Parse_stat stat;
    delete parsecomref(sp, stat);
    EXPECT_EQ(stat, PS_ERROR);
    std::string e = perrors();
    EXPECT_NE(e.find("265,1,"), std::string::npos) << e;
    EXPECT_NE(e.find("394,1,"), std::string::npos) << e;
    EXPECT_NE(e.find("395,1,"), std::string::npos) << e;
    EXPECT_LT(e.find("265,"), e.find("394,"));
}

// ---------------------------------------------------------------------------------------------
// Function call argument lists

TEST_F(StatementsTest, FunctionArgumentLists)
{
    struct Case {
        const char *script;
        size_t count;
        bool lastempty;
    };
    const Case cases[] = {
        {"f()", 0, false},         {"f(1)", 1, false},
        {"f(1, \"b\")", 2, false}, {"f(1,)", 2, true}, // a comma before ")" passes one more, empty argument
        {"f(1, , 3)", 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        KXScriptPoint sp(object.get(), nullptr, c.script);
        Symbol_type type;
        sp.next(type);
        KXFuncref f(sp.gettoken());
        ASSERT_EQ(f.parse(sp, false), PS_NORMAL);
        EXPECT_EQ(count(f.getargs()), c.count);
        if (c.count > 0) {
            KXParameter *last = f.getargs();
            while (last->next != nullptr)
                last = last->next;
            EXPECT_EQ(last->exp == nullptr, c.lastempty);
            if (c.lastempty) {
                EXPECT_EQ(values(last), std::vector<std::string>{""});
            }
        }
    }
}

TEST_F(StatementsTest, FunctionArgumentListErrors)
{
    struct Case {
        const char *script;
        uint16_t first;
    };
    const Case cases[] = {
        {"f 1", 124},    // no "("
        {"f(1 2)", 126}, // separator other than ","
        {"f(1", 125},    // neither ")" nor a further token
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        KXScriptPoint sp(object.get(), nullptr, c.script);
        Symbol_type type;
        sp.next(type);
        KXFuncref f(sp.gettoken());
        EXPECT_EQ(f.parse(sp, false), PS_ERROR);
        std::string e = perrors();
        EXPECT_EQ(e.substr(0, 4), std::to_string(c.first) + ",") << e;
        EXPECT_NE(e.find("\n143,1,"), std::string::npos) << e;
        KXperror->clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Arguments by value and by reference

TEST_F(StatementsTest, StoredValueIsAnIndependentCopy)
{
    KXParameter p;
    KXExecPoint ep;
    char text[] = "hello";
    ep.setsvalue(KXString(text, 5)); // borrowed text
    p.set_argument_var(reinterpret_cast<KXVariable *>(0x10));
    p.set_argument(ep);
    EXPECT_EQ(p.eval_argument_var(), nullptr);
    text[0] = 'j'; // the lender changes its text: the argument keeps its own copy
    KXExecPoint out;
    EXPECT_EQ(p.eval_argument(out), ES_NORMAL);
    EXPECT_EQ(std::string(out.getsvalue().sptr, out.getsvalue().length), "hello");
}

TEST_F(StatementsTest, EvalArgumentForms)
{
    // Nothing stored: empty text with the number 0.
    KXParameter empty;
    KXExecPoint ep;
    empty.eval_argument(ep);
    EXPECT_EQ(ep.getformat(), VF_BOTH);
    EXPECT_EQ(ep.getsvalue().length, 0u);
    EXPECT_EQ(ep.getnvalue(), 0.0);

    // A number stays a number.
    KXParameter num;
    KXExecPoint n;
    n.setnvalue(42.5);
    num.set_argument(n);
    KXExecPoint out;
    num.eval_argument(out);
    EXPECT_EQ(out.getformat(), VF_NUMBER);
    EXPECT_EQ(out.getnvalue(), 42.5);

    // A variable passed by reference: its current value is what the handler sees.
    KXVariable v(KXString("x", 1));
    v.value.assign_string(KXString("one", 3));
    KXParameter ref;
    ref.set_argument(n);
    ref.set_argument_var(&v);
    v.value.assign_string(KXString("two", 3));
    KXExecPoint r;
    ref.eval_argument(r);
    EXPECT_EQ(std::string(r.getsvalue().sptr, r.getsvalue().length), "two");
}

TEST_F(StatementsTest, ParameterEvalFailureIs380AtItsPosition)
{
    KXParameter p;
    p.line = 3;
    p.column = 9;
    p.exp = new FailingExpression;
    KXExecPoint ep;
    EXPECT_EQ(p.eval(ep), ES_ERROR);
    EXPECT_EQ(eerrors(), "380,3,9");
}

// ---------------------------------------------------------------------------------------------
// Command calls

class CallTest : public StatementsTest
{
  protected:
    // Parses "name args" as a command call in the script of the object.
    KXComref *command(const char *script, KXObject *where = nullptr)
    {
        sp = std::make_unique<KXScriptPoint>(where != nullptr ? where : object.get(), nullptr, script);
        Parse_stat stat;
        KXComref *c = parsecomref(*sp, stat);
        EXPECT_EQ(stat, PS_NORMAL);
        return c;
    }
    KXFuncref *function(const char *script)
    {
        sp = std::make_unique<KXScriptPoint>(object.get(), nullptr, script);
        Symbol_type type;
        sp->next(type);
        KXFuncref *f = new KXFuncref(sp->gettoken());
        EXPECT_EQ(f->parse(*sp, false), PS_NORMAL);
        return f;
    }
    // Compiles the object's script.
    void script(const std::string &text) { ASSERT_EQ(object->setscript(text), PS_NORMAL) << perrors(); }

    std::unique_ptr<KXScriptPoint> sp;
};

TEST_F(CallTest, UnansweredCommandIs573WithItsName)
{
    std::unique_ptr<KXComref> c(command("mycommand 1, \"two\"\n"));
    KXExecPoint ep(object.get());
    EXPECT_EQ(c->exec(ep), ES_ERROR);
    EXPECT_EQ(eerrors(), "573,1,1,mycommand");
    EXPECT_EQ(object->handlecalls, 1);
    EXPECT_EQ(object->lastargs, (std::vector<std::string>{"1", "two"}));
    EXPECT_EQ(c->getresolution(), CR_MESSAGEPATH);
}

TEST_F(CallTest, MessagePathStatuses)
{
    // The object's own handler gives the status (normal end, exit, pass, a failing statement);
    // the last rows stand for object kinds whose handle answers a status no script produces.
    struct Case {
        const char *label;
        const char *script;
        Exec_stat answer; // used when there is no script
        Exec_stat expected;
        bool error;
    };
    const Case cases[] = {
        {"normal", "on doit\nend doit\n", ES_NORMAL, ES_NORMAL, false},
        {"exit", "on doit\nexit doit\nend doit\n", ES_NORMAL, ES_NORMAL, false},
        {"pass", "on doit\npass doit\nend doit\n", ES_NORMAL, ES_ERROR, true},
        {"error", "on doit\nput 1 + \"x\" into y\nend doit\n", ES_NORMAL, ES_ERROR, true},
        {"exit answer", nullptr, ES_EXIT_HANDLER, ES_NORMAL, false},
        {"not found", nullptr, ES_NOT_FOUND, ES_ERROR, true},
        {"exit all", nullptr, ES_EXIT_ALL, ES_EXIT_ALL, false},
        {"return", nullptr, ES_RETURN_HANDLER, ES_RETURN_HANDLER, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        KXeerror->clear();
        object = std::make_unique<TestObject>();
        if (k.script != nullptr) {
            script(k.script);
        } else {
            Exec_stat answer = k.answer;
            object->answer = [answer] { return answer; };
        }
        std::unique_ptr<KXComref> c(command("doit\n"));
        KXExecPoint ep(object.get());
        EXPECT_EQ(c->exec(ep), k.expected);
        EXPECT_EQ(!KXeerror->isempty(), k.error) << eerrors();
        EXPECT_EQ(object->handlecalls, 1);
        EXPECT_EQ(object->lasttype, HT_MESSAGE);
        EXPECT_TRUE(object->lastpass);
    }
}

TEST_F(CallTest, PublicHandlerOfSameScriptGoesAlongTheMessagePath)
{
    script("on doit\nglobal gLog\nput \"doit,\" after gLog\nend doit\n");
    std::unique_ptr<KXComref> c(command("doit\n"));
    KXExecPoint ep(object.get());
    EXPECT_EQ(c->exec(ep), ES_NORMAL);
    EXPECT_EQ(object->directruns(), 0);
    EXPECT_EQ(object->handlecalls, 1);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(c->getresolution(), CR_MESSAGEPATH);
}

TEST_F(CallTest, PrivateHandlerIsFoundOnceAndCalledDirectly)
{
    script("private command helper p\nglobal gLog\nput p & \",\" after gLog\nend helper\n");
    std::unique_ptr<KXComref> c(command("helper \"a\"\n"));
    KXExecPoint ep(object.get());
    EXPECT_EQ(c->exec(ep), ES_NORMAL);
    // The object's script loses the handler: a call that looked it up again would go along the
    // message path and fail, one that keeps what it found still runs it.
    script("on other\nend other\n");
    EXPECT_EQ(c->exec(ep), ES_NORMAL);
    EXPECT_EQ(object->directruns(), 2);
    EXPECT_EQ(object->handlecalls, 0);
    EXPECT_EQ(c->getresolution(), CR_PRIVATE);
    EXPECT_EQ(logtext(), "a,a,"); // the handler saw the argument "a" each time
}

TEST_F(CallTest, FailureInPrivateHandlerIs573WithoutName)
{
    // A private handler cannot pass (its script does not compile), so it ends abnormally by a
    // failing statement; the call adds 573 without the name after the handler's own report.
    script("private command helper\nput 1 + \"x\" into y\nend helper\n");
    std::unique_ptr<KXComref> c(command("helper\n"));
    KXExecPoint ep(object.get());
    EXPECT_EQ(c->exec(ep), ES_ERROR);
    EXPECT_EQ(lasterror(), "573,1,1") << eerrors();
    EXPECT_EQ(KXerrorptr, object.get());
}

TEST_F(CallTest, ExitInPrivateHandlerIsNormal)
{
    script("private command helper\nexit helper\nput 1 + \"x\" into y\nend helper\n");
    std::unique_ptr<KXComref> c(command("helper\n"));
    KXExecPoint ep(object.get());
    EXPECT_EQ(c->exec(ep), ES_NORMAL);
    EXPECT_EQ(eerrors(), "");
}

TEST_F(CallTest, PlainVariableArgumentIsPassedAsTheVariable)
{
    // The called handler changes the caller's variable through the reference; the second
    // argument is a value.
    script("on change @v, w\nput \"after\" into v\nend change\n");
    KXVariable x(KXString("x", 1));
    x.value.assign_string(KXString("before", 6));
    std::unique_ptr<KXComref> c(command("change 1, 2\n"));
    delete c->getargs()->exp;
    c->getargs()->exp = new VarExpression(&x);
    KXExecPoint ep(object.get());
    EXPECT_EQ(c->exec(ep), ES_NORMAL);
    EXPECT_EQ(object->lastvars, (std::vector<KXVariable *>{&x, nullptr}));
    EXPECT_EQ(object->lastargs, (std::vector<std::string>{"before", "2"}));
    EXPECT_EQ(std::string(x.value.getsvalue().sptr, x.value.getsvalue().length), "after");
}

TEST_F(CallTest, FailingArgumentIs572AtTheStatement)
{
    std::unique_ptr<KXComref> c(command("doit 1\n"));
    delete c->getargs()->exp;
    c->getargs()->exp = new FailingExpression;
    KXExecPoint ep(object.get());
    EXPECT_EQ(c->exec(ep), ES_ERROR);
    std::string e = eerrors();
    EXPECT_NE(e.find("572,1,1"), std::string::npos) << e;
    EXPECT_EQ(object->handlecalls, 0);
}

// With breakpoints set but tracing off the debugger is told once and the failure stands: the
// argument is not evaluated again for ever.
TEST_F(CallTest, FailingArgumentWithBreakpointsButNoTracingStands)
{
    for (bool function : {false, true}) {
        KXExecPoint ep(object.get());
        object->handlecalls = 0;
        KXnbreakpoints = 1;
        KXtrace = false;
        Exec_stat stat;
        if (function) {
            std::unique_ptr<KXFuncref> f(this->function("doit(1)"));
            delete f->getargs()->exp;
            f->getargs()->exp = new FailingExpression;
            stat = f->eval(ep);
        } else {
            std::unique_ptr<KXComref> c(command("doit 1\n"));
            delete c->getargs()->exp;
            c->getargs()->exp = new FailingExpression;
            stat = c->exec(ep);
        }
        KXnbreakpoints = 0;
        KXerrorlock = 0;
        EXPECT_EQ(stat, ES_ERROR) << function;
        // The one delivery is the debugger's error message; the call itself never went out.
        EXPECT_EQ(object->handlecalls, 1) << function;
        EXPECT_EQ(object->lasttype, HT_MESSAGE) << function;
    }
}

TEST_F(CallTest, DeepCallsRunButOnlyHundredContextsAreRecorded)
{
    script("on recurse\nglobal gDepth\nput gDepth + 1 into gDepth\nif gDepth < 120 then recurse\n"
           "end recurse\n");
    KXVariable *depth = KXVariable::lookupglobal(KXString("gDepth"));
    ASSERT_NE(depth, nullptr);
    depth->value.assign_real(0);
    std::unique_ptr<KXComref> c(command("recurse\n"));
    KXExecPoint ep(object.get());
    // 120 calls, more than the contexts recorded, must fit under the stack-depth guard in every
    // build: a sanitizer build's frames are about 50 KB a call, so 150 came within a few calls
    // of the 8 MB stack in some test orders.
    const uint32_t oldlimit = KXrecursionlimit;
    KXrecursionlimit = 4000000;
    Exec_stat stat = c->exec(ep);
    KXrecursionlimit = oldlimit;
    EXPECT_EQ(stat, ES_NORMAL) << eerrors();
    EXPECT_EQ(object->handlecalls, 120);
    EXPECT_EQ(object->maxcontexts, KX_MAX_EXEC_CONTEXTS);
    EXPECT_EQ(KXnexecutioncontexts, 0);
    EXPECT_EQ(KXEPptr, nullptr);
}

// Calls that start at a card or a stack of a small stack tree: a card's background groups hear
// the call, a stack's do not.
class BackgroundCallTest : public CallTest
{
  protected:
    void SetUp() override
    {
        CallTest::SetUp();
        KXlockmessages = false;
        KXtrylock = 0;
        KXerrorlock = 0;
        KXmessagemessages = false;
        KXnoui = true;
        KXcurtool = T_BROWSE;
        KXstackbottom = nullptr;
        KXdispatcher = new KXDispatch;
        stack = new Recording<KXStack>;
        stack->setname_cstring("Home");
        stack->setparent(KXdispatcher);
        stack->setid(1);
        KXdispatcher->appendstack(stack);
        card = new Recording<KXCard>;
        card->setname_cstring("c1");
        stack->appendcard(card);
        KXGroup *group = new KXGroup;
        group->setname_cstring("bg");
        group->setflag(false, F_GROUP_ONLY);
        stack->appendcontrol(group);
        card->newcontrol(group, false);
        group->setparent(card);
        setscript(group, "on doit\nglobal gLog\nput \"group,\" after gLog\npass doit\nend doit\n");
        setscript(stack, "on doit\nend doit\n");
        KXdefaultstackptr = stack;
    }
    void TearDown() override
    {
        delete KXdispatcher;
        KXdispatcher = nullptr;
        KXdefaultstackptr = nullptr;
        KXstaticdefaultstackptr = nullptr;
        CallTest::TearDown();
    }
    // Sets an object's script through the script property.
    static void setscript(KXObject *o, const std::string &text)
    {
        KXExecPoint ep(o);
        ep.copysvalue(text.data(), (uint32_t)text.size());
        ASSERT_EQ(o->setprop(0, P_SCRIPT, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    }

    Recording<KXStack> *stack = nullptr;
    Recording<KXCard> *card = nullptr;
};

TEST_F(BackgroundCallTest, BackgroundsWhenTheCallStartsAtACard)
{
    std::unique_ptr<KXComref> atcard(command("doit\n", card));
    KXExecPoint cardep(card);
    EXPECT_EQ(atcard->exec(cardep), ES_NORMAL) << eerrors();
    EXPECT_EQ(card->handlecalls, 1);
    EXPECT_TRUE(card->lastbackgrounds);
    EXPECT_EQ(logtext(), "group,");

    clearlog();
    std::unique_ptr<KXComref> atstack(command("doit\n", stack));
    KXExecPoint stackep(stack);
    EXPECT_EQ(atstack->exec(stackep), ES_NORMAL) << eerrors();
    // The stack's own script answers at once: its handle ran only when the card passed it on.
    EXPECT_EQ(stack->handlecalls, 1);
    EXPECT_FALSE(stack->lastbackgrounds);
    EXPECT_EQ(logtext(), "");

    // A call its own script does not answer goes through its handle, without backgrounds.
    stack->lastbackgrounds = true;
    std::unique_ptr<KXComref> unknown(command("nobodyhasit\n", stack));
    EXPECT_EQ(unknown->exec(stackep), ES_ERROR);
    EXPECT_EQ(stack->handlecalls, 2);
    EXPECT_FALSE(stack->lastbackgrounds);
    EXPECT_EQ(logtext(), "");
}

// ---------------------------------------------------------------------------------------------
// Function calls

TEST_F(CallTest, FunctionValueIsTheResultVariableEvenAfterPass)
{
    // The function leaves "answer" in the result (through a command's return) and passes.
    script("function f x\nsetanswer\npass f\nend f\non setanswer\nreturn \"answer\"\nend setanswer\n");
    std::unique_ptr<KXFuncref> f(function("f(1)"));
    KXExecPoint ep(object.get());
    ASSERT_EQ(f->eval(ep), ES_NORMAL) << eerrors();
    ASSERT_FALSE(object->types.empty());
    EXPECT_EQ(object->types.front(), HT_FUNCTION);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "answer");
    EXPECT_TRUE(ep.usingbuffer()); // the exec point's own copy
}

TEST_F(CallTest, FunctionResultEmptyAndNumber)
{
    script("function f\nend f\n");
    std::unique_ptr<KXFuncref> f(function("f()"));
    KXExecPoint ep(object.get());
    ASSERT_EQ(f->eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_BOTH);
    EXPECT_EQ(ep.getsvalue().length, 0u);
    // The handler now leaves the number 7 in the result.
    script("function f\nreturn 3 + 4\nend f\n");
    ASSERT_EQ(f->eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_NUMBER);
    EXPECT_EQ(ep.getnvalue(), 7.0);
}

TEST_F(CallTest, UnansweredFunctionIs219WithName)
{
    std::unique_ptr<KXFuncref> f(function("nosuch(1)"));
    KXExecPoint ep(object.get());
    EXPECT_EQ(f->eval(ep), ES_ERROR);
    EXPECT_EQ(eerrors(), "219,1,1,nosuch");
}

TEST_F(CallTest, PrivateFunctionFailureIs219)
{
    // As with commands: a failing private function gives 219 without the name.
    script("private function g\nput 1 + \"x\" into y\nend g\n");
    std::unique_ptr<KXFuncref> f(function("g()"));
    KXExecPoint ep(object.get());
    EXPECT_EQ(f->eval(ep), ES_ERROR);
    EXPECT_EQ(lasterror(), "219,1,1") << eerrors();
    EXPECT_EQ(KXerrorptr, object.get());
}

TEST_F(CallTest, FailingFunctionArgumentIs220)
{
    std::unique_ptr<KXFuncref> f(function("g(1)"));
    delete f->getargs()->exp;
    f->getargs()->exp = new FailingExpression;
    KXExecPoint ep(object.get());
    EXPECT_EQ(f->eval(ep), ES_ERROR);
    EXPECT_NE(eerrors().find("220,1,1"), std::string::npos) << eerrors();
}

// ---------------------------------------------------------------------------------------------
// Modifier keys and time clauses

TEST_F(StatementsTest, ModifierKeys)
{
    struct Case {
        const char *script;
        Parse_stat stat;
        uint16_t mods;
        uint16_t error;
    };
    const Case cases[] = {
        {"shiftkey\n", PS_NORMAL, 1, 0},
        {"cmdkey, optionkey\n", PS_NORMAL, 6, 0},
        {"commandkey,controlkey,altkey,shiftkey", PS_NORMAL, 15, 0},
        {"ctrlkey else beep\n", PS_NORMAL, 2, 0},
        {"shiftkey, shiftkey\n", PS_NORMAL, 1, 0},
        {"\n", PS_ERROR, 0, 397},
        {"shiftkey,\n", PS_ERROR, 1, 397},
        {"abs\n", PS_ERROR, 0, 393},
        {"beep\n", PS_ERROR, 0, 393},
        {"shiftkey beep\n", PS_ERROR, 1, 396},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        KXperror->clear();
        KXScriptPoint sp(nullptr, nullptr, c.script);
        KXStatement s;
        uint16_t mods = 0;
        EXPECT_EQ(s.getmods(sp, mods), c.stat);
        EXPECT_EQ(mods, c.mods);
        if (c.error != 0)
            EXPECT_EQ(perrors().substr(0, 4), std::to_string(c.error) + ",");
        else
            EXPECT_EQ(perrors(), "");
    }
}

TEST_F(StatementsTest, TimeClauses)
{
    struct Case {
        const char *script;
        bool parsed;
        Functions unit;
    };
    const Case cases[] = {
        {"\n", false, F_UNDEFINED},
        {"with 3\n", false, F_UNDEFINED},
        {"in 3\n", true, F_TICKS},
        {"in 3 ticks\n", true, F_TICKS},
        {"in 3 seconds\n", true, F_SECONDS},
        {"in 3 secs\n", true, F_SECONDS},
        {"in 2 second\n", true, F_SECONDS}, // the ordinal counts as the unit
        {"in 5 milliseconds\n", true, F_MILLISECS},
        {"in 5 millisecs\n", true, F_MILLISECS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        KXScriptPoint sp(nullptr, nullptr, c.script);
        KXStatement s;
        KXExpression *time = nullptr;
        Functions unit = F_UNDEFINED;
        EXPECT_EQ(s.gettime(sp, &time, unit), PS_NORMAL);
        EXPECT_EQ(time != nullptr, c.parsed);
        EXPECT_EQ(unit, c.unit);
        if (c.parsed) {
            // the unit word was consumed: nothing but the end of the line follows
            Symbol_type type;
            EXPECT_EQ(sp.next(type), PS_EOL);
        }
        delete time;
    }
}

TEST_F(StatementsTest, TimeClauseWithoutExpressionIs392)
{
    KXScriptPoint sp(nullptr, nullptr, "in\n");
    KXStatement s;
    KXExpression *time = nullptr;
    Functions unit = F_UNDEFINED;
    EXPECT_EQ(s.gettime(sp, &time, unit), PS_ERROR);
    delete time;
    EXPECT_NE(perrors().find("392,1,"), std::string::npos) << perrors();
}

// ---------------------------------------------------------------------------------------------
// Factories

TEST_F(StatementsTest, EveryCommandWordGetsAStatementClass)
{
    const LT *table = table_pointers[SP_COMMAND];
    int statements = 0;
    for (uint16_t i = 0; i < table_sizes[SP_COMMAND]; i++) {
        if (table[i].type != TT_STATEMENT)
            continue;
        statements++;
        SCOPED_TRACE(table[i].token);
        KXStatement *s = KXN_new_statement(table[i].which);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(typeid(*s), typeid(KXStatement)) << table[i].token;
        delete s;
    }
    EXPECT_GT(statements, 100);
    // Numbers without a word give the plain base statement.
    for (int n : {0, 84, 115, 129, -1, 30000}) {
        KXStatement *s = KXN_new_statement(n);
        EXPECT_EQ(typeid(*s), typeid(KXStatement)) << n;
        delete s;
    }
}

TEST_F(StatementsTest, SynonymsShareAClass)
{
    const char *pairs[][2] = {
        {"new", "create"}, {"clear", "delete"}, {"release", "stop"}, {"dehilite", "unhilite"}};
    for (auto &p : pairs) {
        const LT *a = KX_lookup_keyword(SP_COMMAND, p[0]);
        const LT *b = KX_lookup_keyword(SP_COMMAND, p[1]);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        KXStatement *sa = KXN_new_statement(a->which);
        KXStatement *sb = KXN_new_statement(b->which);
        EXPECT_EQ(typeid(*sa), typeid(*sb)) << p[0];
        delete sa;
        delete sb;
    }
}

TEST_F(StatementsTest, HandlerWordInsideAHandlerFailsToParseSilently)
{
    KXStatement *s = KXN_new_statement(S_ON);
    KXScriptPoint sp(nullptr, nullptr, "foo\n");
    EXPECT_EQ(s->parse(sp), PS_ERROR);
    EXPECT_EQ(perrors(), "");
    delete s;
}

TEST_F(StatementsTest, OperatorFactoryRanks)
{
    // Every operator word of the factor table gets a node of its rank.
    const int ranks[30] = {14, 1, 13, 13, 12, 13, 11, 11, 11, 11, 10, 10, 9,  9, 8,
                           8,  8, 8,  8,  7,  7,  7,  6,  5,  4,  3,  2,  11, 8, 8};
    const LT *table = table_pointers[SP_FACTOR];
    for (uint16_t i = 0; i < table_sizes[SP_FACTOR]; i++) {
        if (table[i].type < TT_UNOP || table[i].type > TT_RPAREN)
            continue;
        SCOPED_TRACE(table[i].token);
        int n = table[i].which;
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 30);
        KXExpression *e = KXN_new_operator(n);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->rank, ranks[n]);
        if (n >= 1) {
            EXPECT_NE(typeid(*e), typeid(KXExpression));
        }
        delete e;
    }
    KXExpression *plain = KXN_new_operator(99);
    EXPECT_EQ(plain->rank, 14);
    KXExecPoint ep;
    EXPECT_EQ(plain->eval(ep), ES_ERROR);
    delete plain;
}

} // namespace

namespace
{

TEST_F(StatementsTest, EveryFunctionWordGetsANode)
{
    const LT *table = table_pointers[SP_FACTOR];
    for (uint16_t i = 0; i < table_sizes[SP_FACTOR]; i++) {
        if (table[i].type != TT_FUNCTION)
            continue;
        SCOPED_TRACE(table[i].token);
        KXExpression *e = KXN_new_function(table[i].which);
        ASSERT_NE(e, nullptr);
        bool templ = table[i].which >= 202 && table[i].which <= 214;
        EXPECT_EQ(typeid(*e) == typeid(KXExpression), templ);
        delete e;
    }
    // A template name on its own parses without complaint and fails when evaluated.
    KXExpression *t = KXN_new_function(203);
    KXScriptPoint sp(nullptr, nullptr, "\n");
    EXPECT_EQ(t->parse(sp, false), PS_NORMAL);
    KXExecPoint ep;
    EXPECT_EQ(t->eval(ep), ES_ERROR);
    EXPECT_EQ(perrors(), "");
    delete t;
}

} // namespace
