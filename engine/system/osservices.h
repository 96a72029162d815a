// The operating-system side of the engine: start-up and release of the services, the one
// signal handler, the environment, the clock, the last system error, system information and
// the loading of code modules.
#pragma once

#include "runflags.h"

#include <csignal>
#include <cstdint>

class KXExecPoint;

extern double KXinfinity;
extern uint32_t KXmajorosversion;
extern bool KXaqua;
extern bool KXSsystem7;
extern bool KXhashiview;
extern bool hasPPCToolbox;
extern bool hasAppleEvents;
extern char *KXhttpproxy;
extern volatile sig_atomic_t KXalarm;
extern volatile uint16_t KXsiguser1;
extern volatile uint16_t KXsiguser2;
// KXtermrequests, the termination requests not yet served, is one of the run flags.
extern double curtime;

// No user interface (-ui, or a script run as a program).
extern bool KXnoui;
// The program path as started, in the native encoding after start-up.
extern char *KXcmd;

void KXS_init();
void KXS_shutdown();
void handle_signal(int sig);

const char *KXS_getenv(const char *name);
void KXS_setenv(const char *name, const char *value);
void KXS_unsetenv(const char *name);

void KXS_seterrno(int value);
int KXS_geterrno();

double KXS_time();
void KXS_sleep(double seconds);
void KXS_alarm(double seconds);
void KXS_reset_time();
uint32_t KXS_getpid();

// "node:program path", in a buffer owned here and valid until the next call.
const char *KXS_getaddress();
const char *KXS_getaddress_wrap();
const char *KXS_getmachine();
// "x86" on x86 machines, otherwise the machine name of the kernel.
const char *KXS_getprocessor();
// The bytes of memory that could be given to the engine now.
uint64_t KXS_getfreememory();
// The other scripting languages installed, one a line: there are none.
void KXS_alternatelanguages(KXExecPoint &ep);
// "major.minor.bugfix" of the running system in a static buffer, or null.
const char *KXS_getsystemversion();

// The registry does not exist on this system: each reports "not supported".
void KXS_query_registry(KXExecPoint &ep, char *&type);
void KXS_set_registry(KXExecPoint &ep);
void KXS_delete_registry(KXExecPoint &ep);
void KXS_list_registry(KXExecPoint &ep);

void *KXS_loadmodule(const char *path);
void KXS_unloadmodule(void *module);
void *KXS_resolvemodulesymbol(void *module, const char *name);
