// The statement base and the parse helpers shared by commands.

#include "statement.h"

#include "scriptpoint.h"

#include <cstdio>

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
