// offset, lineOffset, itemOffset and wordOffset: where a text occurs in another, after skipping
// a number of leading characters, lines, items or words. Every search is one pass over the text.

#include "offsetfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "util.h"

#include <cstring>

namespace
{

inline bool iswhite(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text after the first skip occurrences of delim; empty when there are fewer.
KXString afterdelimiters(const KXString &whole, char delim, uint32_t skip)
{
    const char *p = whole.sptr;
    const char *end = whole.sptr + whole.length;
    for (uint32_t i = 0; i < skip; i++) {
        const char *d = p < end ? (const char *)memchr(p, delim, (size_t)(end - p)) : nullptr;
        if (d == nullptr)
            return KXString(end, 0);
        p = d + 1;
    }
    return KXString(p, (uint32_t)(end - p));
}

// The text after the first skip words: white space separates words, and a word that begins
// with a double quote runs to the next double quote (included), or to a line feed or the end.
KXString afterwords(const KXString &whole, uint32_t skip)
{
    const char *p = whole.sptr;
    const char *end = whole.sptr + whole.length;
    for (uint32_t i = 0; i < skip; i++) {
        while (p < end && iswhite((unsigned char)*p))
            p++;
        if (p >= end)
            break;
        if (*p == '"') {
            p++;
            while (p < end && *p != '"' && *p != '\n')
                p++;
            if (p < end && *p == '"')
                p++;
        } else {
            while (p < end && !iswhite((unsigned char)*p))
                p++;
        }
    }
    return KXString(p, (uint32_t)(end - p));
}

} // namespace

Parse_stat KXChunkOffset::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get2or3params(sp, &part, &whole, &offset) != PS_NORMAL)
        return KXE_parseerror(PE_OFFSET_BADPARAMS, sp);
    return PS_NORMAL;
}

Exec_stat KXChunkOffset::eval(KXExecPoint &ep)
{
    uint32_t skip = 0;
    if (offset != nullptr) {
        if (offset->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_OFFSET_BADOFFSET, line, column);
        if (ep.getuint4(skip, line, column, EE_OFFSET_BADOFFSET) != ES_NORMAL)
            return ES_ERROR;
    }
    if (part->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_OFFSET_BADPART, line, column);
    if (ep.getformat() == VF_ARRAY)
        ep.clear();
    // The part must survive the evaluation of the whole, which may change the variable that
    // lends it its text.
    if (ep.grabsvalue() != ES_NORMAL)
        return KXE_execerror(EE_OFFSET_BADPART, line, column);
    KXExecPoint ep2(ep);
    if (whole->eval(ep2) != ES_NORMAL)
        return KXE_execerror(EE_OFFSET_BADWHOLE, line, column);
    const KXString w = ep2.textvalue();

    if (delimiter == 65) {
        uint32_t found = 0;
        if (w.length >= skip) {
            KXString rest(w.sptr + skip, w.length - skip);
            uint32_t at;
            if (KXU_offset(ep.getsvalue(), rest, at, ep.getcasesensitive()))
                found = at + 1;
        }
        ep.setnvalue((double)found);
        return ES_NORMAL;
    }

    KXString haystack;
    if (delimiter == 63)
        haystack = afterwords(w, skip);
    else
        haystack = afterdelimiters(w, delimiter == 61 ? ep.getlinedel() : ep.getitemdel(), skip);
    KXU_chunk_offset(ep, haystack, ep.getwholematches(), delimiter);
    return ES_NORMAL;
}
