// kill: parse and execution.

#include "kill.h"

#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "keywords.h"
#include "numconv.h"
#include "osservices.h"
#include "processes.h"
#include "scriptpoint.h"
#include "startup.h"
#include "uidc.h"
#include "variable.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>

namespace
{

// The signal names scripts may give instead of a number. The number is the engine's own, not
// the system's number for that name.
struct SignalName {
    const char *name;
    int number;
};
const SignalName signalnames[] = {{"xfsz", 1}};

// How long a terminated process has to end before it is given up on.
const int KILL_ROUNDS = 19;
const double KILL_ROUND = 0.1;

bool isprocessword(KXScriptPoint &sp)
{
    const LT *te = nullptr;
    return sp.lookup(SP_OPEN, te) == PS_NORMAL && te->which == OPEN_PROCESS;
}

// The entry whose streams were these, or of this pid (closed streams): its index, or -1.
int32_t findentry(int32_t pid)
{
    for (uint16_t i = IO_nprocesses(); i-- > 0;)
        if (IO_process(i).pid == pid)
            return i;
    return -1;
}

} // namespace

KXKill::~KXKill()
{
    delete sig;
    delete name;
}

Parse_stat KXKill::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_KILL_NOPROCESS, sp);
    if (!isprocessword(sp)) {
        sp.backup();
        if (sp.parseexp(false, true, &sig) != PS_NORMAL)
            return KXE_parseerror(PE_KILL_NOPROCESS, sp);
        if (sp.next(type) != PS_NORMAL || !isprocessword(sp))
            return KXE_parseerror(PE_KILL_NOPROCESS, sp);
    }
    if (sp.parseexp(false, true, &name) != PS_NORMAL)
        return KXE_parseerror(PE_KILL_BADNAME, sp);
    return PS_NORMAL;
}

Exec_stat KXKill::exec(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_KILL_BADNAME, line, column);
    int signal = 15;
    if (sig != nullptr) {
        if (sig->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_KILL_BADNUMBER, line, column);
        const KXString &text = ep.getsvalue();
        double n;
        if (KXU_stor8(text, n)) {
            n = std::fabs(n);
            n = std::floor(n + 0.5);
            signal = n > 2147483647.0 ? 2147483647 : int(n);
        } else {
            // A name: looked up without regard to case; any other name is 15. (Not a number,
            // but the statement goes on: nothing is left in the error list.)
            for (const SignalName &entry : signalnames)
                if (text.equalnocase(KXString(entry.name)))
                    signal = entry.number;
        }
    }
    if (name->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_KILL_BADNAME, line, column);
    std::string process(ep.getsvalue().getstring() != nullptr ? ep.getsvalue().getstring() : "",
                        ep.getsvalue().getlength());
    uint16_t index;
    if (IO_findprocess(process.c_str(), index)) {
        bool terminate = signal == 15 || signal == 9;
        int32_t pid = IO_process(index).pid;
        if (terminate)
            KXS_closeprocess(index);
        KXS_kill(pid, signal);
        if (terminate && pid != 0) {
            // Wait for it to end: it is reaped as soon as it does (the child-exit signal ends
            // the event wait early), or given up after the rounds.
            double deadline = KXS_time() + KILL_ROUNDS * KILL_ROUND;
            for (;;) {
                KXS_checkprocesses();
                if (findentry(pid) < 0)
                    break;
                double left = deadline - KXS_time();
                if (left <= 0) {
                    if (KXresult != nullptr)
                        KXresult->getvalue().assign_string(KXString("process didn't die"));
                    IO_forgetprocess(uint16_t(findentry(pid)));
                    break;
                }
                if (KXeventloop->wait(left < KILL_ROUND ? left : KILL_ROUND, false, true))
                    return KXE_execerror(EE_SHELL_ABORT, line, column);
            }
            IO_cleanprocesses();
        }
        return ES_NORMAL;
    }
    // Not an open process: a process id other than 0 and the engine's own.
    uint32_t id;
    if (KXU_stoui4(KXString(process.data(), uint32_t(process.size())), id) && id != 0 && id != KXS_getpid() &&
        id <= 2147483647u)
        kill(pid_t(id), signal);
    return ES_NORMAL;
}
