// md5Digest.

#include "digestfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "md5.h"

KXMD5::~KXMD5()
{
    delete source;
}

Parse_stat KXMD5::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &source, the) != PS_NORMAL)
        return KXE_parseerror(PE_MD5DIGEST_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXMD5::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_MD5DIGEST_BADSOURCE, line, column);
    // The text form: a computed number is formatted with the numberFormat first; an array has
    // no text.
    KXString text("", 0);
    if (ep.getformat() != VF_ARRAY && ep.getformat() != VF_UNDEFINED)
        text = ep.getsvalue();
    uint8_t digest[16];
    md5_compute((const uint8_t *)text.sptr, text.length, digest);
    return ep.copysvalue((const char *)digest, sizeof(digest));
}
