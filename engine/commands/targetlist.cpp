// Lists of references joined by "and".
#include "targetlist.h"

#include "chunk.h"
#include "error.h"
#include "keywords.h"
#include "scriptpoint.h"

void KXT_freetargets(KXChunk *&list)
{
    while (list != nullptr) {
        KXChunk *next = list->next;
        delete list;
        list = next;
    }
}

bool KXT_readtargets(KXScriptPoint &sp, KXChunk *&list, uint8_t container)
{
    KXChunk *last = nullptr;
    for (;;) {
        KXChunk *target = new KXChunk(container);
        if (target->parse(sp, false) != PS_NORMAL) {
            delete target;
            KXT_freetargets(list);
            return false;
        }
        if (last == nullptr)
            list = target;
        else
            last->next = target;
        last = target;
        if (sp.skip_token(SP_FACTOR, TT_BINOP, O_AND) != PS_NORMAL)
            return true;
    }
}

void KXT_readoptionaltargets(KXScriptPoint &sp, KXChunk *&list, uint8_t container)
{
    KXScriptPoint saved(sp);
    KXerrorlock++;
    if (!KXT_readtargets(sp, list, container))
        sp = saved;
    KXerrorlock--;
}
