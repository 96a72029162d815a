// The engine and system functions.

#include "sysfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "osservices.h"
#include "scriptpoint.h"
#include "sslcrypt.h"
#include "startup.h"

#include <cmath>
#include <cstring>

namespace
{

// A constant text as the value.
void setconstant(KXExecPoint &ep, const char *text)
{
    // Meant for text that lasts as long as the program, such as literals and the engine's own
    // strings; texts obtained from the KXS_ calls go through copysvalue instead.
    ep.setsvalue(KXString(text, uint32_t(strlen(text))));
}

} // namespace

Exec_stat KXAlternateLanguages::eval(KXExecPoint &ep)
{
    KXS_alternatelanguages(ep);
    return ES_NORMAL;
}

Exec_stat KXBuildNumber::eval(KXExecPoint &ep)
{
    ep.setnvalue(KXbuildnumber);
    return ES_NORMAL;
}

Exec_stat KXCipherNames::eval(KXExecPoint &ep)
{
    SSL_ciphernames(ep);
    return ES_NORMAL;
}

Exec_stat KXEnvironment::eval(KXExecPoint &ep)
{
    // The first condition that holds wins, so an engine with both KXnoui and KXnofiles set answers
    // "command line", and the standalone test matters only when neither is set.
    if (KXnoui)
        setconstant(ep, "command line");
    else if (KXnofiles)
        setconstant(ep, "helper application");
    else if (KXisstandalone())
        setconstant(ep, "standalone application");
    else
        setconstant(ep, "player");
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Memory

KXHasMemory::~KXHasMemory()
{
    delete amount;
}

Parse_stat KXHasMemory::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &amount, the) != PS_NORMAL)
        return KXE_parseerror(PE_HASMEMORY_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXHasMemory::eval(KXExecPoint &ep)
{
    // An array is refused before ton is tried, and text that does not convert to a number ends in
    // the same error.
    if (amount->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.ton() != ES_NORMAL)
        return KXE_execerror(EE_HASMEMORY_BADAMOUNT, line, column);
    // A negative count asks for nothing; others are rounded half up and held to 32 bits.
    double n = ep.getnvalue();
    double bytes;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 0
    // bytes.
    if (!(n >= 0.0))
        bytes = 0.0;
    else {
        // A request of 1.5 becomes 2 and 1.4 becomes 1. Anything above 4294967295 is lowered to
        // that value, so asking for 5000000000 is answered as if 4294967295 had been asked.
        bytes = std::floor(n + 0.5);
        if (bytes > 4294967295.0)
            bytes = 4294967295.0;
    }
    // Both sides are compared as doubles, and having exactly the amount asked for counts as
    // enough.
    bool enough = double(KXS_getfreememory()) >= bytes;
    ep.setsvalue(enough ? KXtruemcstring : KXfalsemcstring);
    return ES_NORMAL;
}

Exec_stat KXHeapSpace::eval(KXExecPoint &ep)
{
    ep.setnvalue(double(KXS_getfreememory()));
    return ES_NORMAL;
}

Exec_stat KXStackSpace::eval(KXExecPoint &ep)
{
    // The value is set as text, unlike heapSpace, which sets a number.
    setconstant(ep, "1000000");
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The system

Exec_stat KXMachine::eval(KXExecPoint &ep)
{
    const char *machine = KXS_getmachine();
    ep.copysvalue(machine, uint32_t(strlen(machine)));
    return ES_NORMAL;
}

Exec_stat KXPlatform::eval(KXExecPoint &ep)
{
    setconstant(ep, KXplatformstring);
    return ES_NORMAL;
}

Exec_stat KXPid::eval(KXExecPoint &ep)
{
    ep.setnvalue(double(KXS_getpid()));
    return ES_NORMAL;
}

Exec_stat KXProcessor::eval(KXExecPoint &ep)
{
    const char *processor = KXS_getprocessor();
    ep.copysvalue(processor, uint32_t(strlen(processor)));
    return ES_NORMAL;
}

Exec_stat KXSystemVersion::eval(KXExecPoint &ep)
{
    const char *version = KXS_getsystemversion();
    // A system version that cannot be had arrives as null and gives the empty value, not an error;
    // strlen must not see it.
    if (version == nullptr)
        ep.clear();
    else
        ep.copysvalue(version, uint32_t(strlen(version)));
    return ES_NORMAL;
}

Exec_stat KXVersion::eval(KXExecPoint &ep)
{
    setconstant(ep, KXversionstring);
    return ES_NORMAL;
}
