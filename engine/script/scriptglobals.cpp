// The script core's process-wide globals with their initial values, and their reset.
#include "scriptglobals.h"

#include "error.h"
#include "expression.h"
#include "geometry.h"
#include "globaltable.h"
#include "handler.h"
#include "handlercall.h"
#include "scriptcontext.h"
#include "tracing.h"
#include "variable.h"

// Keeps the script core's global variables in one list of rows, each giving a type, a name and
// mostly an initial value, and expands that list twice: once to define the variables, once inside
// KXresetscriptglobals() to set them back. A row added here therefore gets its definition and its
// reset together. The reset first frees the strings of the watched variables, while their count
// still holds, then runs the rows, then reseeds the random generator. KXtrace, KXexitall and the
// other reference names of runflags.h have no row, since they refer to fields of KXrunflags and
// follow its row.
#define KX_SCRIPT_GLOBALS(VALUE, TEXT, ARRAY, CHARS)                                                         \
    /* error lists */                                                                                        \
    VALUE(KXError *, KXperror, nullptr)                                                                      \
    VALUE(KXError *, KXeerror, nullptr)                                                                      \
    VALUE(uint16_t, KXerrorlock, 0)                                                                          \
    VALUE(KXObject *, KXerrorptr, nullptr)                                                                   \
    /* handlers and handler calls */                                                                         \
    VALUE(uint16_t, KXtrylock, 0)                                                                            \
    VALUE(uint16_t, KXdebugcontext, 0xFFFF)                                                                  \
    VALUE(bool, KXpreservevariables, false)                                                                  \
    VALUE(bool, KXresultowed, false)                                                                         \
    VALUE(bool, KXcheckstack, true)                                                                          \
    VALUE(uint32_t, KXrecursionlimit, 400000)                                                                \
    VALUE(uint64_t, KXsteps, 0)                                                                              \
    VALUE(KXExecPoint *, KXEPptr, nullptr)                                                                   \
    ARRAY(KXExecPoint *, KXexecutioncontexts, KX_MAX_EXEC_CONTEXTS)                                          \
    VALUE(uint16_t, KXnexecutioncontexts, 0)                                                                 \
    VALUE(bool, KXdynamicpath, false)                                                                        \
    /* debugger */                                                                                           \
    VALUE(KXRunFlags, KXrunflags, {})                                                                        \
    VALUE(KXStack *, KXtracestackptr, nullptr)                                                               \
    VALUE(bool, KXtracereturn, true)                                                                         \
    VALUE(bool, KXtraceabort, false)                                                                         \
    VALUE(uint32_t, KXtraceuntil, 0xFFFF)                                                                    \
    VALUE(KXWindowptr, KXtracewindow, nullptr)                                                               \
    VALUE(KXObject *, KXtracedobject, nullptr)                                                               \
    ARRAY(KXBreakpoint, KXbreakpoints, KX_MAX_BREAKPOINTS)                                                   \
    TEXT(KXWatchedVariable *, KXwatchedvars)                                                                 \
    VALUE(KXStack *, KXmbstackptr, nullptr)                                                                  \
    /* variables */                                                                                          \
    VALUE(KXVariable *, KXglobals, nullptr)                                                                  \
    VALUE(KXVariable *, KXresult, nullptr)                                                                   \
    VALUE(KXVariable *, KXurlresult, nullptr)                                                                \
    VALUE(KXVariable *, KXdialogdata, nullptr)                                                               \
    VALUE(KXVariable *, KXmb, nullptr)                                                                       \
    VALUE(KXVariable *, KXeach, nullptr)                                                                     \
    VALUE(bool, KXexplicitvariables, false)                                                                  \
    /* geometry */                                                                                           \
    VALUE(bool, KXgrid, true)                                                                                \
    VALUE(uint16_t, KXgridsize, 4)                                                                           \
    /* script context */                                                                                     \
    VALUE(Tool, KXcurtool, T_BROWSE)                                                                         \
    VALUE(Tool, KXoldtool, T_BROWSE)                                                                         \
    VALUE(uint16_t, KXlockscreen, 0)                                                                         \
    VALUE(bool, KXwatchcursor, false)                                                                        \
    VALUE(bool, KXlockerrors, false)                                                                         \
    VALUE(bool, KXlockmessages, false)                                                                       \
    VALUE(bool, KXlockmoves, false)                                                                          \
    VALUE(bool, KXlockrecent, false)                                                                         \
    VALUE(bool, KXinterrupt, false)                                                                          \
    VALUE(uint16_t, KXdragspeed, 0)                                                                          \
    VALUE(KXCard *, KXdynamiccard, nullptr)                                                                  \
    VALUE(KXObject *, KXerrorlockptr, nullptr)                                                               \
    VALUE(KXCursor *, KXcursor, nullptr)                                                                     \
    VALUE(bool, KXlockcursor, false)                                                                         \
    VALUE(bool, KXlockmenus, false)                                                                          \
    VALUE(bool, KXdragging, false)                                                                           \
    VALUE(KXObjectList *, KXfrontscripts, nullptr)                                                           \
    VALUE(KXObjectList *, KXbackscripts, nullptr)                                                            \
    VALUE(int32_t, KXrandomseed, 0)                                                                          \
    ARRAY(KXPoint, qa_points, 10)                                                                            \
    VALUE(KXAudioClip *, KXacptr, nullptr)

// A row's type has to agree with the extern declaration in its header. An initial value must not
// hold a comma outside parentheses: braces do not protect it, and the preprocessor would take {1,
// 2} as two arguments. The {} of KXrunflags leaves the work to the default member initialisers.
// The headings between the rows are block comments because a // comment would run on through the
// backslash at the line's end and swallow the next row.
KX_EXPAND_GLOBALS(KX_SCRIPT_GLOBALS, KX_DEFINE_GLOBALS)

void KXresetscriptglobals()
{
    // Has to run before the rows are expanded: KXnwatchedvars is a field of KXrunflags, and the
    // row of KXrunflags sets it to 0. After that the loop would make no pass and the strings would
    // stay allocated. With two watched variables, i takes 0 and 1 and six arrays are released;
    // with none, KXwatchedvars is not read here.
    for (uint16_t i = 0; i < KXnwatchedvars; i++) {
        // Each entry owns its three strings, which must come from new[] to match this delete[]; a
        // null one is allowed.
        delete[] KXwatchedvars[i].handlername;
        delete[] KXwatchedvars[i].varname;
        delete[] KXwatchedvars[i].expression;
    }
    // Pointer rows such as KXglobals lose their value here, so an owner that still has to free the
    // objects must hold its own pointer. The row of KXrunflags also drops the step budget and the
    // termination requests not yet served. KXrandomseed becomes 0, and the call after this line is
    // needed because the generator's state is private to scriptcontext.cpp and has no row: (0 <<
    // 16) | 0x330E puts it back to 0x330E, its value at program start.
    KX_EXPAND_GLOBALS(KX_SCRIPT_GLOBALS, KX_RESET_GLOBALS)
    KXU_srand();
}
