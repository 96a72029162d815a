// The statement base and the parse helpers shared by commands.

#include "statement.h"

#include "chunk.h"
#include "error.h"
#include "handler.h"
#include "parameter.h"
#include "scriptpoint.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{

// The chunk-table number of the ordinal "second".
const int32_t CT_ORDINAL_SECOND = 11;

// True when the word just read is "else" of the command table.
bool iselse(KXScriptPoint &sp, Symbol_type type)
{
    const LT *te;
    return type == ST_ID && sp.lookup(SP_COMMAND, te) == PS_NORMAL && te->type == TT_ELSE;
}

} // namespace

Parse_stat KXStatement::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    return PS_NORMAL;
}

Exec_stat KXStatement::exec(KXExecPoint &)
{
    fputs("ERROR: tried to exec a statement\n", stderr);
    return ES_ERROR;
}

// Memory held back for the moment memory runs out: a statement that fails for want of memory
// gives it back, so that its error can be recorded and the script's catch can run (when the
// memory went into objects the script made, nothing else would be free). It is taken again when
// the outermost running statement has ended, not while the failure is still being handled.
namespace
{
const size_t MEMORY_RESERVE = size_t(4) << 20;
} // namespace

void *KXStatement::s_memoryreserve = nullptr;
uint32_t KXStatement::s_rundepth = 0;

void KXStatement::takereserve()
{
    s_memoryreserve = malloc(MEMORY_RESERVE);
}

Exec_stat KXStatement::outofmemory()
{
    free(s_memoryreserve);
    s_memoryreserve = nullptr;
    KXE_execerror(EE_NOMEMORY, line, column);
    return ES_ERROR;
}

uint16_t KXStatement::linecount()
{
    return 1;
}

void KXStatement::initpoint(KXScriptPoint &sp)
{
    line = sp.getline();
    column = sp.getprevioustokencolumn();
}

void KXStatement::deletestatements(KXStatement *list)
{
    while (list != nullptr) {
        KXStatement *tmp = list;
        list = list->next;
        delete tmp;
    }
}

uint32_t KXStatement::countlines(KXStatement *list)
{
    uint32_t count = 0;
    while (list != nullptr) {
        count += list->linecount();
        list = list->next;
    }
    return count;
}

void KXStatement::deletetargets(KXChunk **list)
{
    while (*list != nullptr) {
        KXChunk *next = (*list)->next;
        delete *list;
        *list = next;
    }
}

Parse_stat KXStatement::gettargets(KXScriptPoint &sp, KXChunk **list, bool container)
{
    KXChunk **tail = list;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    bool afterand = false;
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF) {
            if (afterand)
                return KXE_parseerror(PE_STATEMENT_BADCHUNKS, sp);
            return PS_NORMAL;
        }
        if (stat != PS_NORMAL)
            return PS_ERROR;
        if (iselse(sp, type)) {
            sp.backup();
            return PS_NORMAL;
        }
        sp.backup();
        KXChunk *target = new KXChunk(container ? 1 : 0);
        if (target->parse(sp, false) != PS_NORMAL) {
            delete target;
            return KXE_parseerror(PE_STATEMENT_BADCHUNKS, sp);
        }
        *tail = target;
        tail = &target->next;

        // What follows a reference: "and" goes on, "else" or "to" (the destination of cut and
        // copy) and the end of the line end the list; any other word is not part of it.
        stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL)
            return PS_ERROR;
        const LT *te;
        if (iselse(sp, type) || (type == ST_ID && sp.lookup(SP_FACTOR, te) == PS_NORMAL &&
                                 te->type == TT_TO && te->which == PT_TO)) {
            sp.backup();
            return PS_NORMAL;
        }
        if (type == ST_ID && sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_BINOP &&
            te->which == O_AND) {
            afterand = true;
            continue;
        }
        return KXE_parseerror(PE_STATEMENT_BADTARGET, sp);
    }
}

Parse_stat KXStatement::getparams(KXScriptPoint &sp, KXParameter **list)
{
    KXParameter **tail = list;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    bool aftercomma = false;
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF) {
            if (aftercomma)
                return KXE_parseerror(PE_STATEMENT_BADPARAMS, sp);
            return PS_NORMAL;
        }
        if (stat != PS_NORMAL)
            return KXE_parseerror(PE_STATEMENT_BADLIST, sp);
        if (iselse(sp, type)) {
            sp.backup();
            return PS_NORMAL;
        }
        sp.backup();
        KXParameter *param = new KXParameter;
        if (param->parse(sp) != PS_NORMAL) {
            delete param;
            return KXE_parseerror(PE_STATEMENT_BADPARAMS, sp);
        }
        *tail = param;
        tail = &param->next;
        aftercomma = false;

        stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL)
            return KXE_parseerror(PE_STATEMENT_BADLIST, sp);
        if (type == ST_SEP) {
            aftercomma = true;
            continue;
        }
        if (iselse(sp, type)) {
            sp.backup();
            return PS_NORMAL;
        }
        return KXE_parseerror(PE_STATEMENT_BADSEP, sp);
    }
}

Parse_stat KXStatement::getmods(KXScriptPoint &sp, uint16_t &mods)
{
    for (;;) {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_STATEMENT_NOMOD, sp);
        const LT *te;
        if (sp.lookup(SP_FACTOR, te) != PS_NORMAL || te->type != TT_FUNCTION)
            return KXE_parseerror(PE_STATEMENT_BADMOD, sp);
        // Each key is one bit, so naming a key twice does not change the set.
        switch (te->which) {
        case F_SHIFTKEY:
            mods |= 1;
            break;
        case F_COMMANDKEY:
            mods |= 2;
            break;
        case F_OPTIONKEY:
            mods |= 4;
            break;
        case F_CONTROLKEY:
            mods |= 8;
            break;
        default:
            return KXE_parseerror(PE_STATEMENT_BADMOD, sp);
        }
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF)
            return PS_NORMAL;
        if (stat == PS_NORMAL && type == ST_SEP)
            continue;
        // The synthetic-input commands write their keys joined with "and" as well.
        if (stat == PS_NORMAL && type == ST_ID) {
            const LT *joiner;
            if (sp.lookup(SP_FACTOR, joiner) == PS_NORMAL && joiner->type == TT_BINOP &&
                joiner->which == O_AND)
                continue;
        }
        if (stat == PS_NORMAL && iselse(sp, type)) {
            sp.backup();
            return PS_NORMAL;
        }
        return KXE_parseerror(PE_STATEMENT_BADSEP, sp);
    }
}

Parse_stat KXStatement::gettime(KXScriptPoint &sp, KXExpression **time, Functions &unit)
{
    Parse_stat stat = sp.skip_token(SP_FACTOR, TT_IN);
    if (stat == PS_ERROR)
        return PS_ERROR;
    if (stat != PS_NORMAL)
        return PS_NORMAL;
    if (sp.parseexp(false, true, time) != PS_NORMAL)
        return KXE_parseerror(PE_STATEMENT_BADTIME, sp);
    unit = F_TICKS;
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return PS_NORMAL;
    const LT *te;
    if (sp.lookup(SP_FACTOR, te) == PS_NORMAL) {
        if (te->type == TT_FUNCTION && te->which == F_MILLISECS) {
            unit = F_MILLISECS;
            return PS_NORMAL;
        }
        if ((te->type == TT_FUNCTION && te->which == F_SECONDS) ||
            (te->type == TT_CHUNK && te->which == CT_ORDINAL_SECOND)) {
            unit = F_SECONDS;
            return PS_NORMAL;
        }
        if (te->type == TT_FUNCTION && te->which == F_TICKS)
            return PS_NORMAL;
    }
    sp.backup();
    return PS_NORMAL;
}

Parse_stat KXStatement::getit(KXScriptPoint &sp, KXVarref *&it)
{
    static const KXString itname("it", 2);
    it = nullptr;
    KXHandler *h = sp.gethandler();
    if (h == nullptr)
        return PS_ERROR;
    if (h->findvar(itname, &it) == PS_NORMAL && it != nullptr)
        return PS_NORMAL;
    it = nullptr;
    return h->newvar(itname, KXString("", 0), &it);
}
