// Command and function words whose classes are not built yet: they read their statement or call
// and fail when run, naming the word.

#include "pending.h"

#include "error.h"
#include "parameter.h"
#include "scriptpoint.h"

Parse_stat KXPendingCommand::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    word = sp.gettoken();
    return skiprest(sp);
}

Parse_stat KXPendingCommand::skiprest(KXScriptPoint &sp)
{
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL)
            return PS_ERROR;
        const LT *te;
        if (type == ST_ID && sp.lookup(SP_COMMAND, te) == PS_NORMAL && te->type == TT_ELSE) {
            // "if c then cmd ... else ...": the else belongs to the if.
            sp.backup();
            return PS_NORMAL;
        }
    }
}

Exec_stat KXPendingCommand::exec(KXExecPoint &)
{
    return KXE_execerror(EE_NOT_BUILT, line, column, word);
}

KXPendingFunction::~KXPendingFunction()
{
    KXParameter::deletelist(params);
}

Parse_stat KXPendingFunction::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    word = sp.gettoken();
    Symbol_type type;
    Parse_stat stat = sp.next(type);
    if (stat == PS_NORMAL && type == ST_LP) {
        sp.backup();
        return getparams(sp, &params);
    }
    if (stat == PS_NORMAL)
        sp.backup();
    if (!the)
        return PS_ERROR;
    if (sp.skip_token(SP_FACTOR, TT_OF, PT_OF) == PS_NORMAL) {
        KXParameter *param = new KXParameter;
        param->line = sp.getline();
        param->column = sp.getprevioustokencolumn();
        params = param;
        if (sp.parseexp(true, false, &param->exp) != PS_NORMAL)
            return PS_ERROR;
    }
    return PS_NORMAL;
}

Exec_stat KXPendingFunction::eval(KXExecPoint &)
{
    return KXE_execerror(EE_NOT_BUILT, line, column, word);
}
