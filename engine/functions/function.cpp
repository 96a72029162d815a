// The function base: the parse of functions without arguments and the shared family bases.

#include "function.h"

#include "chunk.h"
#include "error.h"
#include "keywords.h"
#include "parameter.h"
#include "scriptpoint.h"

namespace
{

// Reads an object reference into a new reference stored in target; on failure the reference
// is deleted and error 142 follows the reference's own errors.
Parse_stat parsereference(KXScriptPoint &sp, KXChunk *&target)
{
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL) {
        delete target;
        target = nullptr;
        return KXE_parseerror(PE_FACTOR_BADTARGET, sp);
    }
    return PS_NORMAL;
}

} // namespace

Parse_stat KXFunction::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    // "the mouseH" needs nothing more; "mouseH" must be followed by "()".
    if (the)
        return PS_NORMAL;
    if (get0params(sp) != PS_NORMAL)
        return KXE_parseerror(PE_FACTOR_NOTFUNCTION, sp);
    return PS_NORMAL;
}

Parse_stat KXFunction::parsetarget(KXScriptPoint &sp, bool the, bool required, KXChunk *&target)
{
    initpoint(sp);
    target = nullptr;
    // "the F of reference", or "F of reference".
    if (sp.skip_token(SP_FACTOR, TT_OF, PT_OF) == PS_NORMAL)
        return parsereference(sp, target);
    // "the F" alone when the operand may be left out.
    if (!required && the)
        return PS_NORMAL;
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL || type != ST_LP)
        return KXE_parseerror(PE_FACTOR_NOLPAREN, sp);
    // "F()" when the operand may be left out.
    if (!required) {
        Parse_stat stat = sp.next(type);
        if (stat == PS_NORMAL && type == ST_RP)
            return PS_NORMAL;
        if (stat == PS_NORMAL)
            sp.backup();
    }
    if (parsereference(sp, target) != PS_NORMAL)
        return PS_ERROR;
    if (sp.next(type) != PS_NORMAL || type != ST_RP) {
        delete target;
        target = nullptr;
        return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
    }
    return PS_NORMAL;
}

KXMatch::~KXMatch()
{
    KXParameter::deletelist(params);
}

KXChunkOffset::~KXChunkOffset()
{
    delete part;
    delete whole;
    delete offset;
}
