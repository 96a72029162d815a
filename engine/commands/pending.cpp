// Commands whose own classes are not built yet: they read their statement and fail when run.

#include "pending.h"

#include "scriptpoint.h"

Parse_stat KXPendingCommand::parse(KXScriptPoint &sp)
{
    initpoint(sp);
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
