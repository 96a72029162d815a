// Target lists that may be left out.
#include "targetlist.h"

#include "error.h"
#include "scriptpoint.h"
#include "statement.h"

void KXT_readoptionaltargets(KXStatement &statement, KXScriptPoint &sp, KXChunk *&list, bool container)
{
    KXScriptPoint saved(sp);
    KXerrorlock++;
    if (statement.gettargets(sp, &list, container) != PS_NORMAL) {
        KXStatement::deletetargets(&list);
        sp = saved;
    }
    KXerrorlock--;
}
