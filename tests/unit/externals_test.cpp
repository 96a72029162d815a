// External libraries: loading, the handler index and its look-up, the calls of handlers and
// their statuses, the stack's externals list, and the callbacks without a running handler.
#include "external.h"

#include "corehooks.h"
#include "error.h"
#include "execpoint.h"
#include "parameter.h"
#include "stack.h"
#include "variable.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <string>

// Drives external libraries from loading to unloading against a real stack. The fixture opens the
// scripting engine and a one-card stack for each test. The tests then load modules through
// KXExternal or through the stack's list of files, call handlers by type and name with a linked
// list of parameters, and read the answer back from the shared KXresult. Errors are read from the
// shared KXeerror, which has to be cleared first. The last test calls the callback table and the
// exported C functions directly, with no handler running.
extern "C" char *GetKXStatus(void);
extern "C" char *GetGlobal(char *name, int *status);
extern "C" void SetGlobal(char *name, char *value, int *status);
extern "C" int GetArray(char *name, int *count, KXXBytes *values, char **keys, int *status);

namespace
{

using kxtest::text;

class ExternalsTest : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;

    void SetUp() override
    {
        kxtest::openscripting();
        stack = kxtest::liststack("Externals");
        kxtest::numberedcards(stack, 1);
    }
    // Globals go first, while the engine is still open; a global left by one test would otherwise
    // be found by the next.
    void TearDown() override
    {
        kxtest::freeglobals();
        kxtest::closeengine(true);
    }

    // Converts whatever the last handler left in KXresult to a string and hands back a copy, so
    // the text outlives the local ep.
    static std::string resulttext()
    {
        KXExecPoint ep;
        KXresult->value.fetch(ep);
        ep.tos();
        return text(ep.getsvalue());
    }
};

// Builds the list in argument order: tail points at the slot to fill next, first head and then the
// next field of the newest node. An empty list gives null. The caller owns the nodes and frees
// them with KXParameter::deletelist.
KXParameter *textparams(std::initializer_list<const char *> values)
{
    KXParameter *head = nullptr, **tail = &head;
    for (const char *v : values) {
        KXParameter *p = new KXParameter;
        p->value.assign_string(KXString(v));
        *tail = p;
        tail = &p->next;
    }
    return head;
}

TEST_F(ExternalsTest, LoadingFailsWithoutALibraryOrItsEntry)
{
    EXPECT_EQ(KXExternal::Load("/nonexistent/kx-external.so"), nullptr);
    EXPECT_EQ(KXExternal::Load(KX_NOENTRIES), nullptr);
    EXPECT_EQ(KXExternal::Load(nullptr), nullptr);
    KXExternal::Unload(nullptr);

    // A library with its entry but no handlers does load; look-ups in it find nothing and calls go
    // unhandled.
    KXExternal *empty = KXExternal::Load(KX_EXTERNAL_EMPTY);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getcount(), 0u);
    EXPECT_STREQ(empty->getname(), "kxemptyexternal");
    EXPECT_EQ(empty->Find(KXString("xjoin")), nullptr);
    EXPECT_EQ(empty->Handle(stack, HT_MESSAGE, KXString("xjoin"), nullptr), ES_NOT_HANDLED);
    KXExternal::Unload(empty);
}

TEST_F(ExternalsTest, LookUpIgnoresCaseAndNamesAreListedInTableOrder)
{
    KXExternal *e = KXExternal::Load(KX_EXTERNAL);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->getname(), "kxtestexternal");
    EXPECT_EQ(e->getcount(), 8u);
    // Besides names in other cases, the table holds one a letter short and one a letter long,
    // which a prefix match would accept, and "a" and "zzz", which sort before and after every
    // handler name.
    const struct {
        const char *wanted;
        const char *found; // null: none
    } cases[] = {
        {"xjoin", "xjoin"}, {"XJOIN", "xjoin"},  {"xupper", "XUpper"},
        {"xJoi", nullptr},  {"xjoinx", nullptr}, {"xfunction", "xfunction"},
        {"a", nullptr},     {"zzz", nullptr},    {"xnulls", "xnulls"},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        const KXXHandlerRecord *r = e->Find(KXString(c.wanted));
        if (c.found == nullptr)
            EXPECT_EQ(r, nullptr) << c.wanted;
        else if (r == nullptr)
            ADD_FAILURE() << c.wanted << " not found";
        else
            EXPECT_STREQ(r->name, c.found) << c.wanted;
    }

    // Both calls append to the same string and share the flag, which suppresses the newline before
    // the very first name only. The second call therefore continues the list: 5 commands and 3
    // functions make the 8 of getcount.
    std::string names;
    bool first = true;
    e->GetHandlers(HT_MESSAGE, names, first);
    EXPECT_EQ(names, "xjoin\nxpass\nxfail\nxcall\nxnulls");
    EXPECT_FALSE(first);
    e->GetHandlers(HT_FUNCTION, names, first);
    EXPECT_EQ(names, "xjoin\nxpass\nxfail\nxcall\nxnulls\nXUpper\nxexported\nxfunction");
    KXExternal::Unload(e);
}

TEST_F(ExternalsTest, HandlersGiveTheirStatuses)
{
    KXExternal *e = KXExternal::Load(KX_EXTERNAL);
    ASSERT_NE(e, nullptr);

    // A function record does not answer a command call, nor a command record a function call.
    EXPECT_EQ(e->Handle(stack, HT_MESSAGE, KXString("xfunction"), nullptr), ES_NOT_HANDLED);
    EXPECT_EQ(e->Handle(stack, HT_FUNCTION, KXString("xjoin"), nullptr), ES_NOT_HANDLED);
    EXPECT_EQ(e->Handle(stack, HT_MESSAGE, KXString("nosuch"), nullptr), ES_NOT_HANDLED);

    // The empty middle parameter must still arrive as one of its own: the result counts 3 and
    // shows nothing between the two bars.
    KXParameter *params = textparams({"a", "", "c"});
    EXPECT_EQ(e->Handle(stack, HT_MESSAGE, KXString("XJoin"), params), ES_NORMAL);
    EXPECT_EQ(resulttext(), "3:a||c");
    KXParameter::deletelist(params);

    // Text after a NUL byte does not reach the library.
    params = new KXParameter;
    // The length 5 is given explicitly, since measuring the literal as a C string would stop at
    // the NUL after "ab".
    params->value.assign_string(KXString("ab\0cd", 5));
    EXPECT_EQ(e->Handle(stack, HT_FUNCTION, KXString("xupper"), params), ES_NORMAL);
    EXPECT_EQ(resulttext(), "AB");
    KXParameter::deletelist(params);

    // A handler that gives no text empties the result; a pass lets the message go on.
    EXPECT_EQ(e->Handle(stack, HT_MESSAGE, KXString("xpass"), nullptr), ES_PASS);
    EXPECT_EQ(resulttext(), "");

    params = textparams({"bad"});
    // Emptied so that the text compared below comes from this call alone.
    KXeerror->clear();
    EXPECT_EQ(e->Handle(stack, HT_MESSAGE, KXString("xfail"), params), ES_ERROR);
    EXPECT_EQ(text(KXeerror->getsvalue()), "634,0,0,bad");
    KXParameter::deletelist(params);
    KXExternal::Unload(e);
}

TEST_F(ExternalsTest, TheStackStopsLoadingAtTheFirstFailingLine)
{
    // The bad path stands between two good ones, so a count of 1 shows that the third line was not
    // tried; skipping the bad line would give 2.
    std::string lines = std::string(KX_EXTERNAL) + "\n/nonexistent/kx-external.so\n" + KX_EXTERNAL_EMPTY;
    stack->setexternalfiles(lines.c_str());
    stack->loadexternals();
    EXPECT_EQ(stack->getnexternals(), 1);
    stack->loadexternals(); // once per stack
    EXPECT_EQ(stack->getnexternals(), 1);

    // The stack's step of the message path offers calls to its externals.
    KXParameter *params = textparams({"x"});
    EXPECT_EQ(stack->handle(HT_FUNCTION, "xupper", params, true, true), ES_NORMAL);
    EXPECT_EQ(resulttext(), "X");
    KXParameter::deletelist(params);

    stack->unloadexternals();
    EXPECT_EQ(stack->getnexternals(), 0);
}

TEST_F(ExternalsTest, CallbacksWithoutARunningHandlerFail)
{
    char name[] = "tVar";
    char value[] = "v";
    for (int slot : {KXX_EVAL_EXPR, KXX_GET_VARIABLE, KXX_SET_VARIABLE, KXX_GET_VARIABLE_EX,
                     KXX_SET_VARIABLE_EX, KXX_GET_ARRAY, KXX_SET_ARRAY}) {
        // Reset for each slot to a value no check expects, so the 1 must have been written by that
        // very callback.
        int status = -1;
        KXXBytes bytes = {value, 1};
        KXXArray array = {0, nullptr, nullptr};
        // The callbacks share one signature, so the third argument is passed as char *: a KXXArray
        // for the two array slots, a KXXBytes for the others.
        char *third = slot == KXX_GET_ARRAY || slot == KXX_SET_ARRAY ? reinterpret_cast<char *>(&array)
                                                                     : reinterpret_cast<char *>(&bytes);
        EXPECT_EQ(KXcbs[slot](name, value, third, &status), nullptr) << slot;
        EXPECT_EQ(status, 1) << slot;
    }
    EXPECT_EQ(KXcbs[1], nullptr);

    char *ready = GetKXStatus();
    EXPECT_STREQ(ready, "ready");
    // The returned text belongs to the caller and is released with the library interface's own
    // deleter, as is the global's value below.
    KXX_deleter(ready);

    // Globals need no handler: found without regard to case, made when missing.
    int status = -1;
    char gname[] = "gExternalValue";
    char gupper[] = "GEXTERNALVALUE";
    char gvalue[] = "42";
    // Reading does not create the global: it fails with status 1 until SetGlobal has made it.
    EXPECT_EQ(GetGlobal(gname, &status), nullptr);
    EXPECT_EQ(status, 1);
    SetGlobal(gname, gvalue, &status);
    EXPECT_EQ(status, 0);
    char *got = GetGlobal(gupper, &status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(got, "42");
    KXX_deleter(got);

    // Status still holds 0 from the look-up above, so the 1 has to come from GetArray, which fails
    // here although values and keys are null and count asks for 3.
    int count = 3;
    EXPECT_EQ(GetArray(name, &count, nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 1);
}

} // namespace
