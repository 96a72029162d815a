// The process-wide objects a benchmark of stacks needs (error lists, the result variable and
// the dispatcher), made and freed the same way by each benchmark that builds stacks in memory.
#pragma once

#include "dispatch.h"
#include "error.h"
#include "kxstring.h"
#include "objectglobals.h"
#include "variable.h"

inline void KXbench_makeworld()
{
    KXresetobjectglobals();
    KXU_initcasetables();
    KXperror = new KXError;
    KXeerror = new KXError;
    KXresult = new KXVariable(KXString("result"));
    KXdispatcher = new KXDispatch;
}

inline void KXbench_freeworld()
{
    delete KXdispatcher;
    KXdispatcher = nullptr;
    KXdefaultstackptr = nullptr;
    delete KXresult;
    delete KXperror;
    delete KXeerror;
    KXresult = nullptr;
    KXperror = KXeerror = nullptr;
}
