// The JavaScript environment of proxy auto-configuration: runs, calls, defined native
// functions, the soft failures, the standard helper functions and scripts that never end.

#include "scriptenv.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Owns a text the environment returned (null stays null).
struct Text {
    // Takes over the pointer: the destructor gives it to free(), so it must come from malloc or
    // strdup, and nothing else may free it.
    explicit Text(char *t) : text(t) {}
    ~Text() { free(text); }
    // Two copies would free the same text twice.
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    bool null() const { return text == nullptr; }
    // Null becomes the text "(null)", since building a std::string from a null pointer is
    // undefined; the tests compare against that text.
    std::string str() const { return text != nullptr ? text : "(null)"; }
    char *text;
};

// Joins its arguments with "+" between brackets.
char *joiner(char **arguments, uint32_t count)
{
    // No arguments give "[]", and "x", "y" give "[x+y]".
    std::string s = "[";
    for (uint32_t i = 0; i < count; i++)
        s += (i > 0 ? "+" : "") + std::string(arguments[i]);
    s += "]";
    // The result is a heap copy because s is gone once the function returns.
    return strdup(s.c_str());
}

// A name resolver for one argument: example hosts resolve into 10.1.0.0/16, others to nothing.
char *resolver(char **arguments, uint32_t count)
{
    if (count != 1)
        return nullptr;
    std::string host = arguments[0];
    // The suffix is 12 characters long. Asking for more than 12 keeps the subtraction from
    // wrapping below zero and refuses a host that is the bare suffix.
    if (host.size() > 12 && host.compare(host.size() - 12, 12, ".example.org") == 0)
        return strdup("10.1.2.3");
    return nullptr;
}

char *myaddress(char **, uint32_t count)
{
    return count == 0 ? strdup("192.168.7.9") : nullptr;
}

class ScriptEnvironment : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        env = KXS_newjavascriptenvironment();
        // The skip leaves SetUp before the limit is saved, but TearDown still runs.
        if (env == nullptr)
            GTEST_SKIP() << "built without a JavaScript interpreter";
        // The limit is wall time: a loaded machine or a sanitizer build can take more than a
        // second for a plain run, so only the test of endless scripts sets a short one.
        savedlimit = KXscripttimelimit;
        KXscripttimelimit = 60000;
    }
    void TearDown() override
    {
        // After a skip there is nothing to release, and savedlimit is still 0, so restoring it
        // would overwrite the real limit.
        if (env != nullptr) {
            env->Release();
            KXscripttimelimit = savedlimit;
        }
    }
    // Calls a function of the current run and copies the answer into a std::string, so the
    // returned text is freed here. Null arrives as "(null)".
    std::string call(const char *name, std::initializer_list<const char *> args)
    {
        std::vector<const char *> v(args);
        Text t(env->Call(name, v.data(), uint32_t(v.size())));
        return t.str();
    }
    KXScriptEnvironment *env = nullptr;
    uint32_t savedlimit = 0;
};

} // namespace

TEST_F(ScriptEnvironment, RunThenCall)
{
    ASSERT_TRUE(env->Define("join", joiner));
    Text run(env->Run("var n = 0; function f(a, b) { n++; return join(a, b) + n; }"
                      "function number() { return 42; } function nothing() {}"));
    ASSERT_FALSE(run.null());
    // Success is an empty text and failure is null, so the two must be told apart by pointer.
    EXPECT_STREQ(run.text, "");
    EXPECT_EQ(call("f", {"x", "y"}), "[x+y]1");
    // The run keeps its state from call to call.
    EXPECT_EQ(call("f", {"p", "q"}), "[p+q]2");
    // A number is not converted to "42": a result that is not a string gives null, just as no
    // result and an unknown function do.
    EXPECT_EQ(call("number", {}), "(null)");
    EXPECT_EQ(call("nothing", {}), "(null)");
    EXPECT_EQ(call("nosuchfunction", {}), "(null)");
    // Texts cross in Mac Roman: 0x8E is e acute.
    EXPECT_EQ(call("f", {"\x8E", "\xA5"}), "[\x8E+\xA5]3");
}

TEST_F(ScriptEnvironment, CallbacksTakeOnlyStrings)
{
    ASSERT_TRUE(env->Define("join", joiner));
    Text run(env->Run("function withnumber() { return typeof join('a', 1); }"
                      "function withstrings() { return join('a', 'b', 'c'); }"
                      "function empty() { return join(); }"));
    ASSERT_FALSE(run.null());
    // The number makes join yield undefined without ending the script; typeof turns that into a
    // string, which can cross back.
    EXPECT_EQ(call("withnumber", {}), "undefined");
    EXPECT_EQ(call("withstrings", {}), "[a+b+c]");
    EXPECT_EQ(call("empty", {}), "[]");
}

TEST_F(ScriptEnvironment, FailedRunsLeaveNoRun)
{
    Text first(env->Run("function f() { return 'one'; }"));
    ASSERT_FALSE(first.null());
    EXPECT_EQ(call("f", {}), "one");
    Text bad(env->Run("function f( { return 'two'; }"));
    EXPECT_TRUE(bad.null());
    // The failed run also discards the earlier one, so f no longer answers "one".
    EXPECT_EQ(call("f", {}), "(null)");
    // An exception while evaluating does not fail the run.
    Text thrown(env->Run("function g() { return 'g'; } throw new Error('x');"));
    ASSERT_FALSE(thrown.null());
    EXPECT_EQ(call("g", {}), "g");
    // Without any run a call gives null.
    KXScriptEnvironment *fresh = KXS_newjavascriptenvironment();
    const char *none[] = {nullptr};
    EXPECT_EQ(fresh->Call("g", none, 0), nullptr);
    // Retain adds a reference and returns the same object, hence the two releases that follow.
    EXPECT_EQ(fresh->Retain(), fresh);
    fresh->Release();
    fresh->Release();
}

TEST_F(ScriptEnvironment, ScriptsThatNeverEndAreStopped)
{
    auto start = std::chrono::steady_clock::now();
    KXscripttimelimit = 1000;
    Text loop(env->Run("while (true) {}"));
    EXPECT_TRUE(loop.null());
    KXscripttimelimit = 60000;
    // Loading only defines spin; its loop starts when it is called, so this checks the limit on
    // Call as well as on Run.
    Text run(env->Run("function spin() { for (;;) {} } function ok() { return 'ok'; }"));
    ASSERT_FALSE(run.null());
    EXPECT_EQ(call("ok", {}), "ok");
    KXscripttimelimit = 1000;
    EXPECT_EQ(call("spin", {}), "(null)");
    // The stopped run is gone.
    KXscripttimelimit = 60000;
    // With the long limit back in place, null here means that the run was dropped, not that ok ran
    // out of time.
    EXPECT_EQ(call("ok", {}), "(null)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(ScriptEnvironment, ProxyAutoConfiguration)
{
    // The script helpers dnsResolve and myIpAddress get their answers from these two native
    // functions.
    ASSERT_TRUE(env->Define("__dnsResolve", resolver));
    ASSERT_TRUE(env->Define("__myIpAddress", myaddress));
    Text run(env->Run(R"JS(
        function FindProxyForURL(url, host) {
          if (isPlainHostName(host)) return 'DIRECT';
          if (dnsDomainIs(host, '.intranet.test')) return 'PROXY inner:1';
          if (shExpMatch(url, 'http://*.files.test/*.zip')) return 'PROXY files:2';
          if (isInNet(host, '10.1.0.0', '255.255.0.0')) return 'PROXY ten:3';
          if (isInNet(myIpAddress(), '192.168.7.0', '255.255.255.0') && !isResolvable(host))
            return 'PROXY lan:4; DIRECT';
          return 'PROXY default:5';
        }
        function helpers() {
          return [dnsDomainLevels('a.b.c'), localHostOrDomainIs('www', 'www.x.org'),
                  localHostOrDomainIs('www.y.org', 'www.x.org'), dnsResolve('h.example.org'),
                  dnsResolve('nowhere'), shExpMatch('a.b', 'a?b'), shExpMatch('axb', 'a.b'),
                  weekdayRange('SUN', 'SAT'), dateRange(1, 31), dateRange('JAN', 'DEC'),
                  timeRange(0, 23), timeRange(0, 0, 0, 23, 59, 59), weekdayRange('XYZ')].join(',');
        })JS"));
    ASSERT_FALSE(run.null());
    struct Case {
        const char *url, *host, *proxy;
    };
    const Case cases[] = {
        {"http://wiki/", "wiki", "DIRECT"},
        {"http://a.intranet.test/", "a.intranet.test", "PROXY inner:1"},
        {"http://dl.files.test/x/y.zip", "dl.files.test", "PROXY files:2"},
        {"http://h.example.org/", "h.example.org", "PROXY ten:3"},
        {"http://unknown.test/", "unknown.test", "PROXY lan:4; DIRECT"},
    };
    // The script defines only FindProxyForURL; the environment supplies the underscored entry
    // point that leads to it.
    for (const Case &c : cases)
        EXPECT_EQ(call("__FindProxyForURL", {c.url, c.host}), c.proxy) << c.url;
    // a.b.c has two dots. The unresolved name joins as an empty field, "?" matches one character,
    // and "." matches only itself. The date and time ranges span everything, so they hold whenever
    // the test runs.
    EXPECT_EQ(call("helpers", {}), "2,true,false,10.1.2.3,,true,false,true,true,true,true,true,false");
}

TEST_F(ScriptEnvironment, OwnFindProxyForURLWins)
{
    // The script's own underscored function must not be replaced by the supplied one, even with
    // the standard name defined too.
    Text run(env->Run("function __FindProxyForURL(u, h) { return 'own ' + h; }"
                      "function FindProxyForURL(u, h) { return 'standard'; }"));
    ASSERT_FALSE(run.null());
    EXPECT_EQ(call("__FindProxyForURL", {"http://x/", "x"}), "own x");
}

TEST(ScriptDevice, TheBaseDeviceMakesJavaScriptEnvironments)
{
    KXUIDC device;
    KXScriptEnvironment *env = device.createscriptenvironment("javascript");
    // Tells whether an interpreter is built in; without one the device must return null as well.
    KXScriptEnvironment *probe = KXS_newjavascriptenvironment();
    if (probe == nullptr) {
        EXPECT_EQ(env, nullptr);
        return;
    }
    probe->Release();
    ASSERT_NE(env, nullptr);
    Text run(env->Run("function f() { return 'made'; }"));
    const char *none[] = {nullptr};
    Text value(env->Call("f", none, 0));
    EXPECT_EQ(value.str(), "made");
    // run and value are freed after this, at the end of the scope: returned texts belong to the
    // caller and outlive the environment.
    env->Release();
}
