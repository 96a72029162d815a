// shell, openProcesses, openProcessIDs.

#include "processfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "processes.h"
#include "startup.h"

#include <cstring>

namespace
{

// Hands a new[] text to the exec point.
Exec_stat givetext(KXExecPoint &ep, char *text)
{
    // The text must be terminated and not null, since strlen reads it before the exec point takes
    // it over.
    ep.grabbuffer(text, uint32_t(strlen(text)));
    return ES_NORMAL;
}

} // namespace

KXShell::~KXShell()
{
    // Still null when parse never filled it, and deleting null does nothing.
    delete source;
}

Parse_stat KXShell::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &source, the) != PS_NORMAL)
        return KXE_parseerror(PE_SHELL_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXShell::eval(KXExecPoint &ep)
{
    // Tested first, so with file access off the command expression is not evaluated and has no
    // side effects.
    if (KXnofiles)
        return KXE_execerror(EE_SHELL_NOPERM, line, column);
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_SHELL_BADSOURCE, line, column);
    // The command travels in the exec point, where evaluating source has just left it.
    if (KXS_runcmd(ep, line, column) != 0)
        return KXE_execerror(EE_SHELL_CANTRUN, line, column);
    return ES_NORMAL;
}

Exec_stat KXOpenProcesses::eval(KXExecPoint &ep)
{
    // Comes before the list is built, so that the list reflects the cleaned process table.
    IO_cleanprocesses();
    return givetext(ep, IO_openprocessnames());
}

Exec_stat KXOpenProcessIds::eval(KXExecPoint &ep)
{
    IO_cleanprocesses();
    return givetext(ep, IO_openprocessids());
}
