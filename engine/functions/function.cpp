// The function base: the parse of functions without arguments and the shared family bases.

#include "function.h"

#include "error.h"
#include "scriptpoint.h"

Parse_stat KXFunction::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    // "the mouseH" needs nothing more; "mouseH" must be followed by "()".
    if (the)
        return PS_NORMAL;
    if (get0params(sp) != PS_NORMAL) {
        if (KXperror != nullptr)
            KXperror->add(141, sp);
        return PS_ERROR;
    }
    return PS_NORMAL;
}

KXChunkOffset::~KXChunkOffset()
{
    delete part;
    delete whole;
    delete offset;
}
