// Statement and function factories: one switch each on the keyword's number. The factory only
// constructs; the node then parses itself.

#include "factory.h"

#include "controlstruct.h"
#include "doreturn.h"
#include "function.h"
#include "introspection.h"
#include "pending.h"
#include "property.h"
#include "putget.h"
#include "set.h"

KXStatement *KXN_new_statement(int number)
{
    switch (number) {
    case S_BREAK:
        return new KXBreak;
    case S_CONSTANT:
        return new KXLocalConstant;
    case S_DEBUGDO:
        return new KXDebugDo;
    case S_DO:
        return new KXDo;
    case S_EXIT:
        return new KXExit;
    case S_GET:
        return new KXGet;
    case S_GLOBAL:
        return new KXGlobal;
    case S_IF:
        return new KXIf;
    case S_LOCAL:
        return new KXLocalVariable;
    case S_NEXT:
        return new KXNext;
    case S_PASS:
        return new KXPass;
    case S_PUT:
        return new KXPut;
    case S_QUIT:
        return new KXQuit;
    case S_REPEAT:
        return new KXRepeat;
    case S_RETURN:
        return new KXReturn;
    case S_ON: // a handler word inside a handler
        return new KXScriptError;
    case S_SET:
        return new KXSet;
    case S_SWITCH:
        return new KXSwitch;
    case S_THROW:
        return new KXThrow;
    case S_TRY:
        return new KXTry;
#define KX_PENDING_CASE(cls, num)                                                                            \
    case num:                                                                                                \
        return new cls;
        KX_PENDING_COMMANDS(KX_PENDING_CASE)
#undef KX_PENDING_CASE
    default: // 0, 84, 115 and numbers outside the table
        return new KXStatement;
    }
}

KXExpression *KXN_new_function(int number)
{
    switch (number) {
    case F_PARAM:
        return new KXParam;
    case F_PARAMS:
        return new KXParams;
    case F_PARAMCOUNT:
        return new KXParamCount;
    case F_RESULT:
        return new KXTheResult;
    case F_SCREENRECT:
        return new KXScreenRect(false);
    case F_SCREENRECTS:
        return new KXScreenRect(true);
#define KX_PENDING_CASE(cls, num)                                                                            \
    case num:                                                                                                \
        return new cls;
        KX_PENDING_FUNCTIONS(KX_PENDING_CASE)
#undef KX_PENDING_CASE
    default: // the template names, 233 and numbers outside the table
        return new KXExpression;
    }
}

KXExpression *KXN_new_property()
{
    return new KXProperty;
}
