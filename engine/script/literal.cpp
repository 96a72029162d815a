// Literals and constants: evaluation lends the borrowed text (and number) to the exec point.

#include "literal.h"
#include "execpoint.h"

KXString KXtruemcstring("true", 4);
KXString KXfalsemcstring("false", 5);
KXString KXnullmcstring("", 0);

Parse_stat KXLiteral::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    return PS_NORMAL;
}

Exec_stat KXLiteral::eval(KXExecPoint &ep)
{
    ep.setsvalue(text);
    return ES_NORMAL;
}

Exec_stat KXConstant::eval(KXExecPoint &ep)
{
    if (number != NOVALUE)
        ep.setboth(text, number);
    else
        ep.setsvalue(text);
    return ES_NORMAL;
}
