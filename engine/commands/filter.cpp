// filter: parse, execution and the wildcard matcher.

#include "filter.h"

#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "keywords.h"
#include "kxstring.h"
#include "scriptpoint.h"
#include "textbuffer.h"

#include <cstring>
#include <new>

namespace
{

// Whether byte c is in the set that starts at p (just after "["). next is set to the byte after
// the closing "]"; a set without "]" matches nothing.
bool inset(const unsigned char *p, unsigned char c, const unsigned char *&next)
{
    bool negate = *p == '!';
    if (negate)
        p++;
    bool found = false;
    bool first = true; // a "]" first in the set is a member
    while (*p != '\0' && (*p != ']' || first)) {
        first = false;
        unsigned char low = *p++;
        if (*p == '-' && p[1] != ']' && p[1] != '\0') {
            unsigned char high = p[1];
            p += 2;
            if (c >= low && c <= high)
                found = true;
        } else if (c == low) {
            found = true;
        }
    }
    if (*p != ']')
        return false;
    next = p + 1;
    return found != negate;
}

} // namespace

bool KXfiltermatch(const char *pattern, const char *line, size_t n, bool casesensitive)
{
    // Every token but "*" matches exactly one byte, so when a token fails only the latest "*"
    // needs to take one more byte: the match is O(line x pattern), never exponential.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pattern);
    const unsigned char *s = reinterpret_cast<const unsigned char *>(line);
    const unsigned char *afterstar = nullptr; // the pattern just after the latest "*"
    size_t starfrom = 0;                      // where the line resumes after that "*"
    size_t i = 0;
    while (i < n) {
        if (*p == '*') {
            while (*p == '*')
                p++;
            if (*p == '\0')
                return true; // a final "*" takes the rest of the line
            afterstar = p;
            starfrom = i;
            continue;
        }
        const unsigned char *next = p + 1;
        bool ok;
        if (*p == '\0')
            ok = false;
        else if (*p == '?')
            ok = true;
        else if (*p == '[')
            ok = inset(p + 1, s[i], next);
        else if (casesensitive)
            ok = *p == s[i];
        else
            ok = KXlowercasingtable[*p] == KXlowercasingtable[s[i]];
        if (ok) {
            p = next;
            i++;
            continue;
        }
        if (afterstar == nullptr)
            return false;
        p = afterstar;
        i = ++starfrom;
    }
    while (*p == '*')
        p++;
    return *p == '\0';
}

KXFilter::~KXFilter()
{
    delete container;
    delete pattern;
}

Parse_stat KXFilter::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    container = new KXChunk(1);
    if (container->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_FILTER_BADDEST, sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_FILTER_NOWITH, sp);
    const LT *te = nullptr;
    if (type == ST_ID && sp.lookup(SP_SUGAR, te) == PS_NORMAL && te->type == TT_PREP &&
        (te->which & 0xFFFF) == PT_WITHOUT)
        without = true;
    else if (!(type == ST_ID && sp.lookup(SP_REPEAT, te) == PS_NORMAL && te->which == RF_WITH))
        sp.backup(); // neither: the pattern follows the container at once
    if (sp.parseexp(false, true, &pattern) != PS_NORMAL)
        return KXE_parseerror(PE_FILTER_BADEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXFilter::exec(KXExecPoint &ep)
{
    if (container->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_FILTER_CANTGET, line, column);
    // The container's text is kept aside while the pattern is evaluated.
    if (ep.getformat() == VF_ARRAY || ep.getformat() == VF_UNDEFINED)
        ep.clear();
    KXString s = ep.getsvalue();
    size_t length = s.length;
    char *text = new (std::nothrow) char[length + 1];
    if (text == nullptr) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_FILTER_CANTGET, line, column);
    }
    if (length != 0)
        memcpy(text, s.sptr, length);

    if (pattern->eval(ep) != ES_NORMAL) {
        delete[] text;
        return KXE_execerror(EE_FILTER_CANTGETPATTERN, line, column);
    }
    if (ep.getformat() == VF_ARRAY || ep.getformat() == VF_UNDEFINED)
        ep.clear();
    // The pattern is a terminated text: it ends at its first NUL.
    KXString ps = ep.getsvalue();
    const void *nul = ps.length != 0 ? memchr(ps.sptr, '\0', ps.length) : nullptr;
    size_t plength = nul != nullptr ? size_t(static_cast<const char *>(nul) - ps.sptr) : ps.length;
    char *pat = new (std::nothrow) char[plength + 1];
    if (pat == nullptr) {
        delete[] text;
        KXExecPoint::nomemory();
        return KXE_execerror(EE_FILTER_CANTGETPATTERN, line, column);
    }
    if (plength != 0)
        memcpy(pat, ps.sptr, plength);
    pat[plength] = '\0';

    bool casesensitive = ep.getcasesensitive();
    KXTextBuffer out(length > 256 ? uint32_t(length) : 256);
    bool ok = true;
    bool first = true;
    size_t start = 0;
    while (ok && start < length) {
        const void *lf = memchr(text + start, '\n', length - start);
        size_t end = lf != nullptr ? size_t(static_cast<const char *>(lf) - text) : length;
        // Empty lines are dropped, kept or not.
        if (end > start && KXfiltermatch(pat, text + start, end - start, casesensitive) != without) {
            ok = (first || out.append('\n')) && out.append(text + start, uint32_t(end - start));
            first = false;
        }
        start = end + 1;
    }
    delete[] text;
    delete[] pat;
    if (!ok) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_FILTER_CANTSET, line, column);
    }
    uint32_t n = out.size();
    ep.grabbuffer(out.release(), n);
    if (container->set(ep, PT_INTO) != ES_NORMAL)
        return KXE_execerror(EE_FILTER_CANTSET, line, column);
    return ES_NORMAL;
}
