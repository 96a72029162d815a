// Script environments: another language's interpreter driven by the engine. The JavaScript
// environment runs proxy auto-configuration scripts; it is made by the screen device
// (KXUIDC::createscriptenvironment).
#pragma once

#include <cstdint>

// A native function offered to scripts: its arguments as NUL-terminated texts and their count;
// it returns a new text (malloc'd; the environment frees it) or null for no value. It runs in
// the interpreter's process (see scriptenv.cpp), so it answers from its arguments and what the
// system tells it, and changes nothing the engine would see.
using KXScriptCallback = char *(*)(char **arguments, uint32_t count);

// Texts cross in the engine's character set (Mac Roman). Every failure is soft: null (false
// for Define), nothing reported.
class KXScriptEnvironment
{
  public:
    KXScriptEnvironment() = default;
    KXScriptEnvironment(const KXScriptEnvironment &) = delete;
    KXScriptEnvironment &operator=(const KXScriptEnvironment &) = delete;

    // One more reference; returns the environment.
    virtual KXScriptEnvironment *Retain() = 0;
    // One reference less; the last one destroys the environment.
    virtual void Release() = 0;
    // Offers callback to the scripts run from now on as the global function name (copied).
    virtual bool Define(const char *name, KXScriptCallback callback) = 0;
    // Compiles the script, defines the functions and evaluates it; it becomes the current run.
    // A new empty text (malloc'd) on success; null on any failure, which leaves no current run.
    virtual char *Run(const char *script) = 0;
    // Calls the current run's global function name with the texts as its arguments: its value
    // as a new text (malloc'd) when it is a string; null without a current run, when the call
    // fails or when the value is not a string.
    virtual char *Call(const char *name, const char *const *arguments, uint32_t count) = 0;

  protected:
    virtual ~KXScriptEnvironment() = default;
};

// A new JavaScript environment with one reference, or null when the engine was built without
// a JavaScript interpreter. Besides the defined functions, its scripts see the standard helper
// functions of proxy auto-configuration (dnsResolve, myIpAddress, isPlainHostName, dnsDomainIs,
// localHostOrDomainIs, isResolvable, isInNet, dnsDomainLevels, shExpMatch, weekdayRange,
// dateRange, timeRange, over the defined "__dnsResolve" and "__myIpAddress"), and
// "__FindProxyForURL" calls the script's FindProxyForURL unless the script defines its own.
KXScriptEnvironment *KXS_newjavascriptenvironment();

// How long, in milliseconds, running a script or calling a function may take before the
// interpreter is stopped and the run fails (a script that loops forever).
extern uint32_t KXscripttimelimit;
