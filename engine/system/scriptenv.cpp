// The JavaScript environment over Duktape. The interpreter of an environment runs in a child
// process of its own, made when a script is run and served requests over a socket pair: Duktape
// cannot be interrupted from outside, so a script that loops forever is stopped by ending that
// process once the time limit has passed, and the engine goes on.

#include "scriptenv.h"

// Runs JavaScript for the engine by forking a child for each run and exchanging length-prefixed
// messages with it. Definitions gathered beforehand are copied into the child by the fork; Run
// waits for one status byte, and Call then sends a function name with its arguments and waits for
// one text back. Globals set by the script last from call to call, because the same child answers
// until the next Run, a failure or the last Release. Each wait for an answer is bounded by this
// limit in milliseconds, and an answer that does not come ends the child.
uint32_t KXscripttimelimit = 5000;

#if !defined(KX_HAVE_DUKTAPE)

// Built without Duktape there is no interpreter, so the result is null, just as when the library
// cannot be bound in the other build.
KXScriptEnvironment *KXS_newjavascriptenvironment()
{
    return nullptr;
}

#else

#include "sharedlibs.h"
#include "textencoding.h"

#include <duktape.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// The standard helper functions of proxy auto-configuration, in JavaScript, evaluated before
// the script.
const char pachelpers[] = R"JS(
function dnsResolve(host) {
  var a = typeof __dnsResolve == 'function' ? __dnsResolve(String(host)) : undefined;
  return typeof a == 'string' && a != '' ? a : null;
}
function myIpAddress() {
  var a = typeof __myIpAddress == 'function' ? __myIpAddress() : undefined;
  return typeof a == 'string' && a != '' ? a : '127.0.0.1';
}
function isPlainHostName(host) { return String(host).indexOf('.') < 0; }
function dnsDomainIs(host, domain) {
  host = String(host); domain = String(domain);
  return host.length >= domain.length && host.substring(host.length - domain.length) == domain;
}
function localHostOrDomainIs(host, hostdom) {
  host = String(host); hostdom = String(hostdom);
  return host == hostdom || (host.indexOf('.') < 0 && hostdom.indexOf(host + '.') == 0);
}
function isResolvable(host) { return dnsResolve(host) != null; }
function convert_addr(ip) {
  var b = String(ip).split('.');
  return (((b[0] & 255) << 24) | ((b[1] & 255) << 16) | ((b[2] & 255) << 8) | (b[3] & 255)) >>> 0;
}
function isInNet(host, pattern, mask) {
  var ip = /^\d+\.\d+\.\d+\.\d+$/.test(host) ? host : dnsResolve(host);
  if (ip == null) return false;
  var m = convert_addr(mask);
  return ((convert_addr(ip) & m) >>> 0) == ((convert_addr(pattern) & m) >>> 0);
}
function dnsDomainLevels(host) { return String(host).split('.').length - 1; }
function shExpMatch(str, pattern) {
  var re = String(pattern).replace(/[.+^${}()|[\]\\\/]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
  return new RegExp('^' + re + '$').test(String(str));
}
var __pacDays = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var __pacMonths = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
function __pacArgs(args) {
  var a = Array.prototype.slice.call(args), gmt = a.length > 0 && a[a.length - 1] == 'GMT';
  if (gmt) a.pop();
  return { list: a, gmt: gmt, now: new Date() };
}
function __pacWithin(value, low, high) { return low <= high ? value >= low && value <= high : value >= low || value <= high; }
function weekdayRange() {
  var p = __pacArgs(arguments), a = __pacDays.indexOf(p.list[0]);
  var b = p.list.length > 1 ? __pacDays.indexOf(p.list[1]) : a;
  if (a < 0 || b < 0) return false;
  return __pacWithin(p.gmt ? p.now.getUTCDay() : p.now.getDay(), a, b);
}
function dateRange() {
  var p = __pacArgs(arguments), n = p.list.length;
  if (n == 0 || n > 6 || (n > 1 && n % 2 == 1)) return false;
  var now = { d: p.gmt ? p.now.getUTCDate() : p.now.getDate(), m: p.gmt ? p.now.getUTCMonth() : p.now.getMonth(),
              y: p.gmt ? p.now.getUTCFullYear() : p.now.getFullYear() };
  function fields(list) {
    var f = {};
    for (var i = 0; i < list.length; i++) {
      var v = list[i], month = __pacMonths.indexOf(v);
      if (month >= 0) f.m = month;
      else if (typeof v == 'number' && v > 31) f.y = v;
      else if (typeof v == 'number') f.d = v;
      else return null;
    }
    return f;
  }
  var half = n == 1 ? 1 : n / 2, low = fields(p.list.slice(0, half)), high = fields(n == 1 ? p.list : p.list.slice(half));
  if (low == null || high == null) return false;
  function key(f, shape) { return (shape.y !== undefined ? f.y : 0) * 10000 + (shape.m !== undefined ? f.m : 0) * 100 + (shape.d !== undefined ? f.d : 0); }
  return __pacWithin(key(now, low), key(low, low), key(high, low));
}
function timeRange() {
  var p = __pacArgs(arguments), n = p.list.length;
  if (n != 1 && n != 2 && n != 4 && n != 6) return false;
  var d = p.now, h = p.gmt ? d.getUTCHours() : d.getHours(), mi = p.gmt ? d.getUTCMinutes() : d.getMinutes(),
      s = p.gmt ? d.getUTCSeconds() : d.getSeconds(), l = p.list;
  if (n == 1) return h == l[0];
  if (n == 2) return __pacWithin(h, l[0], l[1]);
  if (n == 4) return __pacWithin(h * 60 + mi, l[0] * 60 + l[1], l[2] * 60 + l[3]);
  return __pacWithin(h * 3600 + mi * 60 + s, l[0] * 3600 + l[1] * 60 + l[2], l[3] * 3600 + l[4] * 60 + l[5]);
}
function __FindProxyForURL(url, host) { return FindProxyForURL(url, host); }
)JS";

// One function offered to scripts. The callback is a plain code address, which stays valid in the
// child because fork copies the engine's address space.
struct Definition {
    std::string name;
    KXScriptCallback callback;
};

// UTF-8 to Mac Roman, in a buffer of malloc's.
char *tonative(const char *text, size_t length)
{
    // One byte more than the UTF-8 length is enough: a Mac Roman character takes one byte, a UTF-8
    // character at least one, and the extra byte holds the NUL.
    char *out = static_cast<char *>(malloc(length + 1));
    if (out == nullptr)
        return nullptr;
    // Goes in as the room available and comes back as the bytes used, which is where the NUL is
    // put.
    uint32_t written = uint32_t(length);
    KXS_utf8tonative(text, uint32_t(length), out, written);
    out[written] = '\0';
    return out;
}

// ---------------------------------------------------------------------------------------------
// Messages over the socket pair: a 32-bit length and the bytes; the length 0xFFFFFFFF is "no
// text".

const uint32_t NOTEXT = 0xFFFFFFFF;

// A stream socket may take only part of the bytes, so the loop goes on from where the last send
// stopped. A length of 0 succeeds without touching the socket.
bool sendall(int fd, const void *bytes, size_t length)
{
    const char *p = static_cast<const char *>(bytes);
    while (length > 0) {
        // Without MSG_NOSIGNAL, writing to a child that has ended would raise SIGPIPE, which by
        // default ends the engine; this way it is an ordinary failure.
        ssize_t n = send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool sendtext(int fd, const char *text, size_t length)
{
    // A null text is sent as the marker alone, while an empty text is the length 0, so the two
    // stay distinct at the other end. The text "GET" takes 7 bytes: 4 of length and 3 of text. The
    // length is in the machine's own byte order, since both ends run on the same machine.
    uint32_t n = text == nullptr ? NOTEXT : uint32_t(length);
    return sendall(fd, &n, sizeof n) && (text == nullptr || sendall(fd, text, length));
}

using Clock = std::chrono::steady_clock;

// Reads exactly length bytes; with a deadline (the parent) it gives up when that passes.
bool receiveall(int fd, void *bytes, size_t length, const Clock::time_point *deadline)
{
    char *p = static_cast<char *>(bytes);
    while (length > 0) {
        if (deadline != nullptr) {
            // The deadline is a fixed point in time, so the remainder is worked out anew in each
            // round and a message trickling in cannot stretch the wait. With a limit of 5000 and
            // 1200 ms gone, poll waits at most 3800 ms. Fractions are cut, so less than one
            // millisecond left counts as passed.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            struct pollfd pfd = {fd, POLLIN, 0};
            int r = poll(&pfd, 1, int(left));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
        }
        ssize_t n = recv(fd, p, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 means that the other end is closed. The engine learns this way that the
        // child has died, and the child that the engine has dropped it.
        if (n <= 0)
            return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

// A text, or none (ok, with present false).
bool receivetext(int fd, std::string &text, bool &present, const Clock::time_point *deadline)
{
    uint32_t n = 0;
    if (!receiveall(fd, &n, sizeof n, deadline))
        return false;
    // The marker must be tested before the length is used, as no bytes follow it.
    present = n != NOTEXT;
    if (!present) {
        text.clear();
        return true;
    }
    text.resize(n);
    return n == 0 || receiveall(fd, &text[0], n, deadline);
}

// ---------------------------------------------------------------------------------------------
// The interpreter's side (the child process)

// The Duktape functions the environment calls, bound when the first environment is made: a
// start that runs no JavaScript does not load the library.
#define KX_DUKTAPE_CALLS(X)                                                                                  \
    X(duk_compile_raw)                                                                                       \
    X(duk_create_heap)                                                                                       \
    X(duk_dup)                                                                                               \
    X(duk_eval_raw)                                                                                          \
    X(duk_get_lstring)                                                                                       \
    X(duk_get_pointer)                                                                                       \
    X(duk_get_prop_lstring)                                                                                  \
    X(duk_get_prop_string)                                                                                   \
    X(duk_get_top)                                                                                           \
    X(duk_is_string)                                                                                         \
    X(duk_pcall)                                                                                             \
    X(duk_pcall_method)                                                                                      \
    X(duk_pop)                                                                                               \
    X(duk_pop_2)                                                                                             \
    X(duk_push_c_function)                                                                                   \
    X(duk_push_current_function)                                                                             \
    X(duk_push_global_object)                                                                                \
    X(duk_push_lstring)                                                                                      \
    X(duk_push_pointer)                                                                                      \
    X(duk_put_prop_lstring)                                                                                  \
    X(duk_put_prop_string)

// The code below reaches the library through duk, so a further Duktape function has to be entered
// in the list above before it can be called there.
KX_LAZY_TABLE(DuktapeCalls, duk, KX_DUKTAPE_CALLS, KX_LIBS_DUKTAPE, duktapebound)

const char CALLBACK_KEY[] = DUK_HIDDEN_SYMBOL("callback");

// Duktape requires that a fatal error handler never return. _exit ends only the child and skips
// the exit handlers and buffered output it inherited from the engine; the engine sees the socket
// close and ends the run.
void fatal(void *, const char *)
{
    _exit(3);
}

// The call entry of the defined functions: the callback is called only when every argument is
// a string; its text becomes a string value, no text gives undefined.
duk_ret_t dispatch(duk_context *ctx)
{
    // Taken before anything is pushed, since the function object pushed next would be counted as
    // an argument.
    duk_idx_t count = duk.duk_get_top(ctx);
    duk.duk_push_current_function(ctx);
    // Every defined name shares this one entry, so the callback to use is read from the function
    // object being called, where runscript stored it under a hidden key that scripts cannot reach
    // by an ordinary property name.
    duk.duk_get_prop_string(ctx, -1, CALLBACK_KEY);
    KXScriptCallback callback = reinterpret_cast<KXScriptCallback>(duk.duk_get_pointer(ctx, -1));
    duk.duk_pop_2(ctx);
    if (callback == nullptr)
        return 0;
    for (duk_idx_t i = 0; i < count; i++)
        if (!duk.duk_is_string(ctx, i))
            return 0;
    // The additional null entry ends the list and gives the callback a valid array even when there
    // are no arguments.
    std::vector<char *> arguments(size_t(count) + 1, nullptr);
    bool complete = true;
    for (duk_idx_t i = 0; i < count; i++) {
        duk_size_t length = 0;
        const char *s = duk.duk_get_lstring(ctx, i, &length);
        arguments[size_t(i)] = tonative(s, length);
        // A failed conversion does not leave the loop; it only keeps the callback from being
        // called, and the entries made so far are freed below with the rest.
        complete = complete && arguments[size_t(i)] != nullptr;
    }
    // This runs in the child, on its copy of the engine's memory: whatever the callback changes in
    // variables there is not seen by the engine. Only the returned text goes back to the script.
    char *result = complete ? callback(arguments.data(), uint32_t(count)) : nullptr;
    for (char *a : arguments)
        free(a);
    if (result == nullptr)
        return 0;
    std::string utf8 = KXS_toutf8(result, strlen(result));
    // The callback hands over its result, which therefore has to come from malloc.
    free(result);
    duk.duk_push_lstring(ctx, utf8.data(), utf8.size());
    return 1;
}

// Compiles the script, defines the functions and evaluates it; false for a syntax error or a
// definition that fails.
bool runscript(duk_context *ctx, const std::string &script, const std::vector<Definition> &definitions)
{
    // The helpers are evaluated first, so a definition or the script itself can replace one of
    // them by using its name. They look up __dnsResolve and __myIpAddress only when called, which
    // is why those may be defined afterwards. The length 0 is not used, as DUK_COMPILE_STRLEN has
    // it measured.
    if (duk.duk_eval_raw(ctx, pachelpers, 0,
                         DUK_COMPILE_EVAL | DUK_COMPILE_SAFE | DUK_COMPILE_NOSOURCE | DUK_COMPILE_STRLEN |
                             DUK_COMPILE_NORESULT | DUK_COMPILE_NOFILENAME) != 0)
        return false;
    std::string source = KXS_toutf8(script.data(), script.size());
    // Compiling only leaves the script on the stack as a function. A syntax error is thus found
    // before any of its code runs, and the definitions can still be put in place before it is
    // called.
    if (duk.duk_compile_raw(ctx, source.data(), source.size(),
                            DUK_COMPILE_SAFE | DUK_COMPILE_NOSOURCE | DUK_COMPILE_NOFILENAME) != 0)
        return false;
    duk.duk_push_global_object(ctx);
    for (const Definition &d : definitions) {
        // The stack now holds the script, the global object and the new function. Storing the
        // pointer at -2 sets it on the function and pops it; the second store at -2 sets the
        // function on the global object and pops that. Each round thus ends with the stack as it
        // began.
        duk.duk_push_c_function(ctx, dispatch, DUK_VARARGS);
        duk.duk_push_pointer(ctx, reinterpret_cast<void *>(d.callback));
        duk.duk_put_prop_string(ctx, -2, CALLBACK_KEY);
        std::string name = KXS_toutf8(d.name.data(), d.name.size());
        if (!duk.duk_put_prop_lstring(ctx, -2, name.data(), name.size()))
            return false;
    }
    duk.duk_pop(ctx);
    // The script's own outcome, an exception included, does not fail the run.
    duk.duk_pcall(ctx, 0);
    // A protected call leaves exactly one value, the result or the error, so one pop is right in
    // both cases.
    duk.duk_pop(ctx);
    return true;
}

// Calls the global function name with the arguments, the global object as its receiver; its
// value when it is a string.
bool callfunction(duk_context *ctx, const std::string &name, const std::vector<std::string> &arguments,
                  std::string &value)
{
    std::string utf8name = KXS_toutf8(name.data(), name.size());
    duk.duk_push_global_object(ctx);
    // A name that does not exist gives undefined here; calling it raises an error that the
    // protected call catches, so it ends as no value.
    duk.duk_get_prop_lstring(ctx, -1, utf8name.data(), utf8name.size());
    // The global object is at -2 because the function was just pushed over it. Duktape expects the
    // function, then the receiver, then the arguments.
    duk.duk_dup(ctx, -2);
    for (const std::string &a : arguments) {
        std::string utf8 = KXS_toutf8(a.data(), a.size());
        duk.duk_push_lstring(ctx, utf8.data(), utf8.size());
    }
    // The outcome must be tested before the type, since a script may throw a string and that must
    // not pass for a result. A number or undefined gives no value either.
    bool ok = duk.duk_pcall_method(ctx, duk_idx_t(arguments.size())) == 0 && duk.duk_is_string(ctx, -1);
    if (ok) {
        duk_size_t length = 0;
        const char *s = duk.duk_get_lstring(ctx, -1, &length);
        char *native = tonative(s, length);
        ok = native != nullptr;
        if (ok)
            value = native;
        free(native);
    }
    // With two arguments the stack held five values: the global object, function, receiver and
    // arguments. The call turned the last four into one, so two pops clear it for the next
    // request.
    duk.duk_pop_2(ctx);
    return ok;
}

// The child: runs the script, reports whether that worked, then answers calls until the
// engine closes its end.
[[noreturn]] void serve(int fd, const std::string &script, const std::vector<Definition> &definitions)
{
    duk_context *ctx = duk.duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal);
    bool ok = ctx != nullptr && runscript(ctx, script, definitions);
    char status = ok ? 1 : 0;
    // The status is sent even when the run failed, so the engine gets its answer at once instead
    // of waiting for the deadline.
    if (!sendall(fd, &status, 1) || !ok)
        _exit(0);
    // A request is the argument count, the name and that many texts, and gets exactly one text or
    // the no-text marker in reply. Call writes in the same order; a change on one side needs the
    // same change on the other.
    for (;;) {
        uint32_t count = 0;
        std::string name;
        bool present = false;
        if (!receiveall(fd, &count, sizeof count, nullptr) || !receivetext(fd, name, present, nullptr))
            _exit(0);
        std::vector<std::string> arguments(count);
        for (std::string &a : arguments)
            if (!receivetext(fd, a, present, nullptr))
                _exit(0);
        std::string value;
        bool have = callfunction(ctx, name, arguments, value);
        if (!sendtext(fd, have ? value.data() : nullptr, value.size()))
            _exit(0);
    }
}

// Leaves the child only the descriptors it uses: an inherited socket or file must close when
// the engine closes it.
void closeinherited(int &fd)
{
    // The socket is moved to 3 so that everything from 4 up can be closed in one sweep, with
    // standard input, output and error kept. If the pair is 3 and 4, dup2 also replaces the
    // child's copy of the engine's end, which must not stay open: while it did, the child would
    // never see the engine close its own.
    if (fd != 3) {
        if (dup2(fd, 3) < 0)
            _exit(0);
        fd = 3;
    }
#if defined(SYS_close_range)
    // The system call number may be known to the headers but not to the running kernel; the call
    // then fails and the loop below closes the descriptors one by one.
    if (syscall(SYS_close_range, 4u, ~0u, 0u) == 0)
        return;
#endif
    long last = sysconf(_SC_OPEN_MAX);
    for (long i = 4; i < (last > 0 ? last : 1024); i++)
        close(int(i));
}

// ---------------------------------------------------------------------------------------------
// The engine's side

class DuktapeEnvironment : public KXScriptEnvironment
{
  public:
    KXScriptEnvironment *Retain() override
    {
        // The count starts at 1 for whoever made the environment, so each Retain needs one Release
        // of its own besides the first.
        references++;
        return this;
    }

    void Release() override
    {
        if (--references == 0)
            delete this;
    }

    bool Define(const char *name, KXScriptCallback callback) override
    {
        if (name == nullptr)
            return false;
        // Only recorded here: a run already going has its own copy and does not learn of it, so
        // functions must be defined before Run. For a name defined twice the later callback wins,
        // as runscript stores them in order.
        definitions.push_back({name, callback});
        return true;
    }

    char *Run(const char *script) override
    {
        // An environment has at most one run, so the former one ends first, even when the script
        // is null or the new run then fails.
        stop();
        if (script == nullptr)
            return nullptr;
        int pair[2];
        // Close-on-exec keeps both ends out of programs the engine starts, where a stray copy
        // would hold the connection open.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return nullptr;
        std::string text(script);
        pid_t pid = fork();
        if (pid < 0) {
            close(pair[0]);
            close(pair[1]);
            return nullptr;
        }
        if (pid == 0) {
            int fd = pair[1];
            closeinherited(fd);
            serve(fd, text, definitions);
        }
        // The engine must drop its copy of the child's end; otherwise the child's death would not
        // close the connection and the wait below would last until the deadline.
        close(pair[1]);
        child = pid;
        channel = pair[0];
        // Covers setting up the heap, the helpers, compiling and the script's own top-level code
        // together.
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(KXscripttimelimit);
        char status = 0;
        if (!receiveall(channel, &status, 1, &deadline) || status != 1) {
            stop();
            return nullptr;
        }
        // Success is an empty string, failure null; the script's own value is not passed on.
        return static_cast<char *>(calloc(1, 1));
    }

    char *Call(const char *name, const char *const *arguments, uint32_t count) override
    {
        if (child <= 0 || name == nullptr)
            return nullptr;
        bool sent = sendall(channel, &count, sizeof count) && sendtext(channel, name, strlen(name));
        for (uint32_t i = 0; sent && i < count; i++) {
            // A null argument is sent as an empty text, so the function receives an empty string
            // for it.
            const char *a = arguments[i] != nullptr ? arguments[i] : "";
            sent = sendtext(channel, a, strlen(a));
        }
        // Each call gets the full limit anew: ten calls may together wait up to 50 seconds with
        // the limit of 5000.
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(KXscripttimelimit);
        std::string value;
        bool present = false;
        if (!sent || !receivetext(channel, value, present, &deadline)) {
            // The interpreter is stuck or gone: the run ends.
            stop();
            // The child cannot be kept after a missed answer, since a late reply would be taken
            // for that of the next call. Further calls give null until Run is called again.
            return nullptr;
        }
        // The function is missing, threw or gave something other than a string; the run stays
        // usable.
        if (!present)
            return nullptr;
        char *out = static_cast<char *>(malloc(value.size() + 1));
        if (out != nullptr)
            memcpy(out, value.c_str(), value.size() + 1);
        return out;
    }

  private:
    ~DuktapeEnvironment() override { stop(); }

    // Ends the current run and its process.
    void stop()
    {
        // Both members go back to -1, so stopping twice is harmless. The test of child matters as
        // well: kill with -1 would signal every process the engine may signal.
        if (channel >= 0)
            close(channel);
        channel = -1;
        if (child > 0) {
            kill(child, SIGKILL);
            // SIGKILL cannot be caught, so even an endless loop ends and the wait is short.
            // Collecting the child keeps it from remaining as a zombie, and the loop repeats a
            // wait that a signal interrupted.
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        child = -1;
    }

    uint32_t references = 1;
    std::vector<Definition> definitions;
    pid_t child = -1; // the process of the current run, or none
    int channel = -1; // its socket
};

} // namespace

KXScriptEnvironment *KXS_newjavascriptenvironment()
{
    // Bound here, before a child is made: the child only calls.
    return duktapebound() ? new DuktapeEnvironment : nullptr;
}

#endif
