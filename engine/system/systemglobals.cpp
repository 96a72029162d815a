// The operating-system layer's process-wide globals with their initial values, and their reset.
#include "systemglobals.h"

#include "globaltable.h"
#include "iofile.h"
#include "osservices.h"
#include "processes.h"
#include "serial.h"
#include "sockets.h"
#include "stream.h"

#include <cmath>

// Keeps one list of the layer's global variables and expands it twice, so that a variable's
// definition and its reset come from the same row and cannot drift apart. A VALUE row gives type,
// name and starting value; a TEXT row gives only type and name, as its texts are released on
// reset. ARRAY and CHARS are parameters that no row here uses. A new global needs one new row,
// with its backslash kept in the last column. A comment opened with two slashes inside the list
// would swallow the rows below it, because the lines are joined before comments are removed.
#define KX_SYSTEM_GLOBALS(VALUE, TEXT, ARRAY, CHARS)                                                         \
    VALUE(double, KXinfinity, HUGE_VAL)                                                                      \
    VALUE(uint32_t, KXmajorosversion, 0)                                                                     \
    VALUE(bool, KXaqua, false)                                                                               \
    VALUE(bool, KXSsystem7, true)                                                                            \
    VALUE(bool, KXhashiview, false)                                                                          \
    VALUE(bool, hasPPCToolbox, false)                                                                        \
    VALUE(bool, hasAppleEvents, false)                                                                       \
    TEXT(char *, KXhttpproxy)                                                                                \
    VALUE(volatile sig_atomic_t, KXalarm, 0)                                                                 \
    VALUE(volatile uint16_t, KXsiguser1, 0)                                                                  \
    VALUE(volatile uint16_t, KXsiguser2, 0)                                                                  \
    VALUE(double, curtime, 0.0)                                                                              \
    VALUE(bool, KXnoui, false)                                                                               \
    TEXT(char *, KXcmd)                                                                                      \
    VALUE(IO_header *, IO_stdin, nullptr)                                                                    \
    VALUE(IO_header *, IO_stdout, nullptr)                                                                   \
    VALUE(IO_header *, IO_stderr, nullptr)                                                                   \
    VALUE(bool, KXabortscript, false)                                                                        \
    TEXT(char *, KXshellcmd)                                                                                 \
    VALUE(int, KXshellfd, -1)                                                                                \
    VALUE(int, KXreadfd, -1)                                                                                 \
    VALUE(uint32_t, curpid, 0x20000000)                                                                      \
    VALUE(volatile sig_atomic_t, KXchildended, 0)                                                            \
    VALUE(double, KXsockettimeout, 10.0)                                                                     \
    VALUE(double, KXmaxwait, 60.0)                                                                           \
    TEXT(char *, KXserialcontrolstring)                                                                      \
    TEXT(char *, KXsslcertificates)                                                                          \
    VALUE(char *, KXencryptstring, nullptr)                                                                  \
    VALUE(bool, KXtranslatechars, false)

// The first expansion stands at file scope and turns the rows into definitions. The descriptors
// KXshellfd and KXreadfd start at -1 because 0 is a valid descriptor, and the variables of type
// sig_atomic_t are of the kind that a signal handler may set.
KX_EXPAND_GLOBALS(KX_SYSTEM_GLOBALS, KX_DEFINE_GLOBALS)

void KXresetsystemglobals()
{
    // The second expansion runs the same rows as statements, so a value changed in the list
    // changes here too. Pointers and texts obtained from these globals before the call should not
    // be used after it.
    KX_EXPAND_GLOBALS(KX_SYSTEM_GLOBALS, KX_RESET_GLOBALS)
}
