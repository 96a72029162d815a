// Regular expressions over PCRE2's POSIX-style interface, the pattern cache, and matchText,
// matchChunk and replaceText.

#include "regexfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "parameter.h"
#include "scriptpoint.h"
#include "sharedlibs.h"
#include "textbuffer.h"
#include "variable.h"

#include <pcre2posix.h>

#include <cstring>
#include <new>

struct KXRegex {
    regex_t re;
    regmatch_t slots[KXR_NSLOTS];
    KXRegex *next = nullptr; // in the list of evicted patterns still held
};

namespace
{

// The PCRE2 functions the wrapper calls, bound when the first pattern is compiled: a start that
// matches no pattern does not load the libraries.
#define KX_PCRE2_CALLS(X)                                                                                    \
    X(pcre2_regcomp)                                                                                         \
    X(pcre2_regerror)                                                                                        \
    X(pcre2_regexec)                                                                                         \
    X(pcre2_regfree)

KX_LAZY_TABLE(Calls, api, KX_PCRE2_CALLS, KX_LIBS_PCRE2, pcre2bound)

// The last error message of a compile or an execution.
char regexperror[100] = "";

// The cache: compiled patterns and the texts they came from, in step, entry 0 the newest. An
// entry may keep its text without a compiled pattern (the text did not compile).
constexpr int CACHE_SIZE = 20;
KXRegex *KXregexcache[CACHE_SIZE];
char *KXregexpatterns[CACHE_SIZE];
uint32_t patternlengths[CACHE_SIZE]; // strlen of each cached text
// Compiled patterns in use by a function while it evaluates other arguments: one evicted then is
// kept in a list and freed when no function holds a pattern any more.
int holds = 0;
KXRegex *evicted = nullptr;

void seterror(const char *message)
{
    strncpy(regexperror, message, sizeof(regexperror) - 1);
    regexperror[sizeof(regexperror) - 1] = '\0';
}

// PCRE's message for an error code; the wrapper pads the offset it appends with spaces, which
// are dropped.
void setpcreerror(int code, const regex_t *re)
{
    api.pcre2_regerror(code, re, regexperror, sizeof(regexperror));
    size_t n = strlen(regexperror);
    while (n > 0 && regexperror[n - 1] == ' ')
        regexperror[--n] = '\0';
}

const char kxempty[] = "";

// An argument of the list into the exec point; an empty argument is the empty value.
Exec_stat evalarg(KXParameter *p, KXExecPoint &ep)
{
    if (p->exp == nullptr) {
        ep.setempty();
        return ES_NORMAL;
    }
    return p->exp->eval(ep);
}

// A compiled pattern kept while the other arguments are evaluated. Those may run handlers whose
// own patterns push it out of the cache: while it is held, eviction does not free it.
class HeldPattern
{
  public:
    HeldPattern() { holds++; }
    HeldPattern(const HeldPattern &) = delete;
    HeldPattern &operator=(const HeldPattern &) = delete;
    ~HeldPattern()
    {
        if (--holds == 0) {
            while (evicted != nullptr) {
                KXRegex *next = evicted->next;
                KXR_free(evicted);
                evicted = next;
            }
        }
    }

    // False when the text does not compile (the error text says why).
    bool lookup(const KXString &pattern)
    {
        re = KXR_lookup(pattern);
        return re != nullptr;
    }
    KXRegex *get() const { return re; }

  private:
    KXRegex *re = nullptr;
};

Parse_stat parsematch(KXExpression &node, KXScriptPoint &sp, KXParameter *&params)
{
    node.initpoint(sp);
    // Quoted patterns may contain escaped quotes.
    sp.setallowescapes(true);
    Parse_stat stat = KXExpression::getparams(sp, &params);
    sp.setallowescapes(false);
    if (stat != PS_NORMAL || params == nullptr || params->next == nullptr)
        return KXE_parseerror(PE_MATCH_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat evalmatch(KXExecPoint &ep, KXParameter *params, bool chunk, uint16_t line, uint16_t column)
{
    KXParameter *textarg = params;
    KXParameter *patternarg = params->next;

    if (evalarg(patternarg, ep) != ES_NORMAL)
        return KXE_execerror(EE_MATCH_BADPATTERN, line, column);
    HeldPattern held;
    if (!held.lookup(ep.textvalue()))
        return KXE_execerror(EE_MATCH_BADPATTERN, line, column, KXR_geterror());

    if (evalarg(textarg, ep) != ES_NORMAL)
        return KXE_execerror(EE_MATCH_BADSOURCE, line, column);
    KXRegex *re = held.get();
    KXString text = ep.textvalue();
    bool matched = KXR_exec(re, text.sptr, text.length);

    KXParameter *var = patternarg->next;
    if (var != nullptr) {
        // The slots belong to the cached pattern, which a handler run while the containers are
        // evaluated could use again: read them now.
        int32_t starts[KXR_NSLOTS], ends[KXR_NSLOTS];
        for (int i = 0; i < KXR_NSLOTS; i++)
            KXR_slot(re, i, starts[i], ends[i]);
        // The text may lie in one of the variables about to be set.
        if (matched) {
            if (ep.grabsvalue() != ES_NORMAL)
                return KXE_execerror(EE_MATCH_BADSOURCE, line, column);
            text = ep.textvalue();
        }
        // Subscripts are evaluated in a nested exec point, leaving the text where it is.
        KXExecPoint sub(ep);
        int group = 1;
        while (var != nullptr) {
            bool took = matched && starts[group] >= 0 && ends[group] >= starts[group];
            if (!chunk) {
                KXVariable *v = var->evalvar(sub);
                if (v == nullptr)
                    return KXE_execerror(EE_MATCH_BADPARAM, line, column);
                bool ok = took ? v->value.assign_string(KXString(text.sptr + starts[group],
                                                                 uint32_t(ends[group] - starts[group])))
                               : (v->value.assign_empty(), true);
                if (!ok) {
                    KXExecPoint::nomemory();
                    return KXE_execerror(EE_MATCH_BADPARAM, line, column);
                }
                v->synchronize(sub, true);
                var = var->next;
            } else {
                KXParameter *endvar = var->next;
                if (endvar == nullptr)
                    break; // a last unpaired container is ignored
                // One container at a time: making the second may move the first (two elements
                // of one array).
                KXParameter *pair[2] = {var, endvar};
                for (int k = 0; k < 2; k++) {
                    KXVariable *v = nullptr;
                    KXVariableValue *value = nullptr;
                    if (pair[k]->evalcontainer(sub, v, value) != ES_NORMAL || v == nullptr ||
                        value == nullptr)
                        return KXE_execerror(EE_MATCH_BADPARAM, line, column);
                    value->clear();
                    if (!took)
                        value->assign_empty();
                    else if (k == 0)
                        value->assign_real(double(starts[group]) + 1.0);
                    else
                        value->assign_real(double(ends[group]));
                    v->synchronize(sub, true);
                }
                var = endvar->next;
            }
            group = (group + 1) % KXR_NSLOTS;
        }
    }
    ep.setsvalue(matched ? KXtruemcstring : KXfalsemcstring);
    return ES_NORMAL;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The wrapper

KXRegex *KXR_compile(const char *pattern)
{
    if (!pcre2bound()) {
        seterror("regular expressions are not available");
        return nullptr;
    }
    KXRegex *re = new (std::nothrow) KXRegex;
    if (re == nullptr) {
        seterror("failed to get memory");
        return nullptr;
    }
    int rc = api.pcre2_regcomp(&re->re, pattern, 0);
    if (rc != 0) {
        setpcreerror(rc, &re->re);
        delete re;
        return nullptr;
    }
    for (regmatch_t &slot : re->slots)
        slot.rm_so = slot.rm_eo = -1;
    return re;
}

bool KXR_exec(KXRegex *re, const char *subject, uint32_t length)
{
    // The subject runs from slot 0's start to its end, terminated or not.
    re->slots[0].rm_so = 0;
    re->slots[0].rm_eo = regoff_t(length);
    int rc = api.pcre2_regexec(&re->re, subject != nullptr ? subject : kxempty, KXR_NSLOTS, re->slots,
                               REG_STARTEND);
    if (rc == 0)
        return true;
    if (rc != REG_NOMATCH)
        setpcreerror(rc, &re->re);
    for (regmatch_t &slot : re->slots)
        slot.rm_so = slot.rm_eo = -1;
    return false;
}

void KXR_slot(const KXRegex *re, int i, int32_t &start, int32_t &end)
{
    start = re->slots[i].rm_so;
    end = re->slots[i].rm_eo;
}

void KXR_free(KXRegex *re)
{
    if (re == nullptr)
        return;
    api.pcre2_regfree(&re->re);
    delete re;
}

const char *KXR_geterror()
{
    return regexperror;
}

namespace
{

// The pattern as a terminated text: it ends at its first NUL.
const char *terminated(const KXString &pattern, uint32_t &length)
{
    const char *p = pattern.sptr != nullptr ? pattern.sptr : kxempty;
    length = pattern.length;
    if (const void *nul = memchr(p, '\0', length))
        length = uint32_t(static_cast<const char *>(nul) - p);
    return p;
}

int findentry(const char *p, uint32_t length)
{
    for (int i = 0; i < CACHE_SIZE; i++)
        if (KXregexpatterns[i] != nullptr && patternlengths[i] == length &&
            memcmp(KXregexpatterns[i], p, length) == 0)
            return i;
    return -1;
}

} // namespace

int KXR_cached(const KXString &pattern)
{
    uint32_t length;
    const char *p = terminated(pattern, length);
    return findentry(p, length);
}

KXRegex *KXR_lookup(const KXString &pattern)
{
    uint32_t length;
    const char *p = terminated(pattern, length);
    // A hit stays where it is; a text that did not compile last time is compiled anew.
    int i = findentry(p, length);
    if (i >= 0 && KXregexcache[i] != nullptr)
        return KXregexcache[i];

    char *copy = new (std::nothrow) char[size_t(length) + 1];
    if (copy == nullptr) {
        seterror("failed to get memory");
        return nullptr;
    }
    memcpy(copy, p, length);
    copy[length] = '\0';

    delete[] KXregexpatterns[CACHE_SIZE - 1];
    if (KXregexcache[CACHE_SIZE - 1] != nullptr && holds > 0) {
        KXregexcache[CACHE_SIZE - 1]->next = evicted;
        evicted = KXregexcache[CACHE_SIZE - 1];
    } else {
        KXR_free(KXregexcache[CACHE_SIZE - 1]);
    }
    for (int k = CACHE_SIZE - 1; k > 0; k--) {
        KXregexpatterns[k] = KXregexpatterns[k - 1];
        KXregexcache[k] = KXregexcache[k - 1];
        patternlengths[k] = patternlengths[k - 1];
    }
    KXregexpatterns[0] = copy;
    patternlengths[0] = length;
    KXregexcache[0] = KXR_compile(copy);
    return KXregexcache[0];
}

// ---------------------------------------------------------------------------------------------
// matchText and matchChunk

Parse_stat KXMatchText::parse(KXScriptPoint &sp, bool)
{
    return parsematch(*this, sp, params);
}

Exec_stat KXMatchText::eval(KXExecPoint &ep)
{
    return evalmatch(ep, params, chunk, line, column);
}

Parse_stat KXMatchChunk::parse(KXScriptPoint &sp, bool)
{
    return parsematch(*this, sp, params);
}

Exec_stat KXMatchChunk::eval(KXExecPoint &ep)
{
    return evalmatch(ep, params, chunk, line, column);
}

// ---------------------------------------------------------------------------------------------
// replaceText

KXReplaceText::~KXReplaceText()
{
    delete source;
    delete pattern;
    delete replacement;
}

Parse_stat KXReplaceText::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get3params(sp, &source, &pattern, &replacement) != PS_NORMAL)
        return KXE_parseerror(PE_REPLACETEXT_BADPATTERN, sp);
    return PS_NORMAL;
}

Exec_stat KXReplaceText::eval(KXExecPoint &ep)
{
    if (replacement->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_REPLACETEXT_BADSOURCE, line, column);
    // The replacement is a terminated text: it ends at its first NUL.
    KXString r = ep.textvalue();
    const void *nul = memchr(r.sptr, '\0', r.length);
    uint32_t rlength = nul != nullptr ? uint32_t(static_cast<const char *>(nul) - r.sptr) : r.length;
    char *with = new (std::nothrow) char[size_t(rlength) + 1];
    if (with == nullptr) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_REPLACETEXT_BADSOURCE, line, column);
    }
    memcpy(with, r.sptr, rlength);

    if (pattern->eval(ep) != ES_NORMAL) {
        delete[] with;
        return KXE_execerror(EE_REPLACETEXT_BADPATTERN, line, column);
    }
    KXString p = ep.textvalue();
    if (p.length == 0) {
        delete[] with;
        ep.clear();
        return ES_NORMAL;
    }
    // A pattern anchored at the start replaces once: every later match would be anchored at the
    // start of the rest of the text.
    bool once = p.sptr[0] == '^';
    HeldPattern held;
    if (!held.lookup(p)) {
        delete[] with;
        return KXE_execerror(EE_REPLACETEXT_BADPATTERN, line, column, KXR_geterror());
    }

    if (source->eval(ep) != ES_NORMAL) {
        delete[] with;
        return KXE_execerror(EE_REPLACETEXT_BADSOURCE, line, column);
    }
    KXRegex *re = held.get();
    KXString text = ep.textvalue();
    if (text.length == 0) {
        delete[] with;
        ep.clear();
        return ES_NORMAL;
    }

    // The output starts as large as the text (at least 512 bytes) and doubles as needed.
    KXTextBuffer out(text.length > 512 ? (text.length + 3) & ~3u : 512);
    bool replaced = false;
    bool ok = true;
    uint32_t pos = 0;
    while (pos < text.length && KXR_exec(re, text.sptr + pos, text.length - pos)) {
        int32_t start, end;
        KXR_slot(re, 0, start, end);
        if (start < 0 || end <= start)
            break; // an empty match ends the replacing
        ok = out.append(text.sptr + pos, uint32_t(start)) && out.append(with, rlength);
        if (!ok)
            break;
        replaced = true;
        pos += uint32_t(end);
        if (once)
            break;
    }
    delete[] with;
    if (ok && replaced)
        ok = out.append(text.sptr + pos, text.length - pos);
    if (!ok) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_REPLACETEXT_BADSOURCE, line, column);
    }
    // Nothing replaced: the text is the result as it stands.
    if (replaced) {
        uint32_t n = out.size();
        ep.grabbuffer(out.release(), n);
    }
    return ES_NORMAL;
}
