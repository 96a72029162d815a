// Chunks of text: finding a line, item, word, token or char range inside a text (marking),
// counting chunks, and reading a reference's chunk of the exec point's text.

#include "chunkmark.h"

#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "scriptcontext.h"
#include "scriptpoint.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace chunkmark;

const uint16_t chunkmark::positionerrors[B_COUNT] = {EE_CHUNK_BADLINE, EE_CHUNK_BADITEM, EE_CHUNK_BADWORD,
                                                     EE_CHUNK_BADTOKEN, EE_CHUNK_BADCHAR};

namespace
{

// White space as the C library sees it in the "C" locale, whatever the process locale is.
inline bool iswhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where the last search for lines, items or words of a variable's text stopped, so that a
// loop reading chunk i, i + 1, ... scans the text once instead of from its start every time.
// An entry holds only for the same state of the same value (its stamp), the same range of it
// and the same delimiter; a read with an earlier position starts from the range's start.
struct Resume {
    uint64_t stamp = 0; // 0: empty
    const char *text = nullptr;
    uint32_t s = 0, e = 0;
    char del = 0;
    int64_t skipped = 0; // chunks passed over ...
    uint32_t pos = 0;    // ... to reach this position
};
Resume resumes[B_TOKEN]; // one each for lines, items and words

// The position after passing over `first` chunks of [s, e) that the cache can give without
// scanning, as (skipped, pos); (0, s) when it knows nothing.
Resume *resumefor(int kind, uint64_t stamp, const char *text, uint32_t s, uint32_t e, char del)
{
    if (stamp == 0)
        return nullptr;
    Resume &r = resumes[kind];
    if (r.stamp != stamp || r.text != text || r.s != s || r.e != e || r.del != del) {
        r.stamp = stamp;
        r.text = text;
        r.s = s;
        r.e = e;
        r.del = del;
        r.skipped = 0;
        r.pos = s;
    }
    return &r;
}

// Evaluates a position in a copy of ep: false when it fails or is not a number.
bool evalposition(KXExpression *exp, KXExecPoint &ep, int64_t &value)
{
    if (exp == nullptr)
        return false;
    KXExecPoint ep2(ep);
    if (exp->eval(ep2) != ES_NORMAL)
        return false;
    Value_format f = ep2.getformat();
    if (f == VF_ARRAY || f == VF_UNDEFINED || ep2.ton() != ES_NORMAL)
        return false;
    double d = ep2.getnvalue();
    if (std::isnan(d))
        return false;
    // Far beyond any text length, and safe for 64-bit arithmetic.
    const double limit = 1e12;
    if (d > limit)
        d = limit;
    else if (d < -limit)
        d = -limit;
    value = d < 0 ? -(int64_t)std::floor(-d + 0.5) : (int64_t)std::floor(d + 0.5);
    return true;
}

// Evaluates the expressions of one component; the error code of the failing one, or 0.
uint16_t evalbounds(KXCRef *ref, KXExecPoint &ep, Bounds &b)
{
    b.ref = ref;
    if (ref->ptype == CHUNK_EXPRESSION) {
        if (!evalposition(ref->startpos, ep, b.first))
            return EE_CHUNK_BADEXPRESSION;
    } else if (ref->ptype == CHUNK_RANGE) {
        if (!evalposition(ref->startpos, ep, b.first))
            return EE_CHUNK_BADRANGESTART;
        if (!evalposition(ref->endpos, ep, b.last))
            return EE_CHUNK_BADRANGEEND;
    }
    return 0;
}

// Whether a component needs the number of chunks in its range to find its start and count.
bool needscount(const Bounds &b)
{
    switch ((int)b.ref->ptype) {
    case CT_LAST:
    case CT_MIDDLE:
    case CT_ANY:
        return true;
    case CHUNK_EXPRESSION:
        return b.first < 0;
    case CHUNK_RANGE:
        return b.first < 0 || b.last < 0;
    default:
        return false;
    }
}

// The 0-based first chunk and the number of chunks from a component's position, with n the
// number of chunks in the range (only read when needscount).
void computeextents(const Bounds &b, int64_t n, int64_t &start, int64_t &count)
{
    count = 1;
    switch ((int)b.ref->ptype) {
    case CT_FIRST:
    case CT_SECOND:
    case CT_THIRD:
    case CT_FOURTH:
    case CT_FIFTH:
    case CT_SIXTH:
    case CT_SEVENTH:
    case CT_EIGHTH:
    case CT_NINTH:
    case CT_TENTH:
        start = b.ref->ptype - CT_FIRST;
        break;
    case CT_LAST:
        start = n - 1;
        break;
    case CT_MIDDLE:
        start = n / 2;
        break;
    case CT_ANY:
        start = KXU_any((int32_t)(n > INT32_MAX ? INT32_MAX : n));
        break;
    case CHUNK_EXPRESSION:
        start = b.first < 0 ? b.first + n : b.first - 1;
        break;
    case CHUNK_RANGE: {
        start = b.first < 0 ? b.first + n : b.first - 1;
        int64_t e = b.last < 0 ? b.last + n + 1 : b.last;
        count = e - start;
        break;
    }
    default:
        // next, previous, this and recent mean nothing inside a text: an empty chunk.
        fprintf(stderr, "KXChunk: ERROR bad extents\n");
        start = 0;
        count = 0;
        break;
    }
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (count < 0)
        count = 0;
}

// Counts the chunks of a component's kind in [s, e) of text.
int64_t countkind(int kind, KXExecPoint &ep, const char *text, uint32_t s, uint32_t e)
{
    switch (kind) {
    case B_LINE:
        return KXChunk::countlines(ep, text + s, text + e);
    case B_ITEM:
        return KXChunk::countitems(ep, text + s, text + e);
    case B_WORD:
        return KXChunk::countwords(ep, text + s, text + e);
    case B_TOKEN:
        return KXChunk::counttokens(ep, text + s, text + e);
    default:
        return (int64_t)e - s;
    }
}

// Delimited chunks (lines or items) of [s, e): the rule shared by both kinds.
// Returns the number of delimiters that are missing before the chunk's start.
int64_t markdelimited(const char *text, char del, bool lines, int64_t first, int64_t count, uint32_t s,
                      uint32_t e, uint32_t &start, uint32_t &end, Resume *resume)
{
    int64_t missing = 0;
    uint32_t pos = s;
    if (lines && count == 0) {
        // An empty range of lines skips none.
        start = end = s;
        return 0;
    }
    int64_t i = 0;
    if (resume != nullptr && resume->skipped <= first) {
        i = resume->skipped;
        pos = resume->pos;
    }
    for (; i < first; i++) {
        const void *p = pos < e ? memchr(text + pos, del, e - pos) : nullptr;
        if (p == nullptr) {
            missing = first - i;
            pos = e;
            break;
        }
        pos = (uint32_t)((const char *)p - text) + 1;
    }
    if (resume != nullptr && missing == 0) {
        resume->skipped = first;
        resume->pos = pos;
    }
    start = pos;
    if (count == 0 || missing != 0) {
        end = pos;
        return missing;
    }
    uint32_t cend = pos;
    for (int64_t i = 0; i < count; i++) {
        const void *p = cend < e ? memchr(text + cend, del, e - cend) : nullptr;
        if (p == nullptr) {
            cend = e;
            break;
        }
        cend = (uint32_t)((const char *)p - text);
        if (i + 1 < count)
            cend++;
    }
    end = cend;
    return 0;
}

// Passes over white space in [pos, e).
inline void skipwhite(const char *text, uint32_t &pos, uint32_t e)
{
    while (pos < e && iswhite(text[pos]))
        pos++;
}

inline void skipword(const char *text, uint32_t &pos, uint32_t e)
{
    const char *p = text + pos;
    KXChunk::skip_word(p, text + e);
    pos = (uint32_t)(p - text);
}

// Words of [s, e).
void markwords(const char *text, int64_t first, int64_t count, uint32_t s, uint32_t e, bool whole,
               uint32_t &start, uint32_t &end, Resume *resume)
{
    uint32_t pos = s;
    int64_t i = 0;
    if (resume != nullptr && resume->skipped != 0 && resume->skipped <= first) {
        i = resume->skipped;
        pos = resume->pos;
    } else {
        skipwhite(text, pos, e);
    }
    for (; i < first && pos < e; i++) {
        skipword(text, pos, e);
        skipwhite(text, pos, e);
    }
    if (resume != nullptr) {
        resume->skipped = i;
        resume->pos = pos;
    }
    start = pos;
    if (count == 0) {
        end = pos;
        return;
    }
    uint32_t cend = pos;
    for (int64_t i = 0; i < count && cend < e; i++) {
        skipword(text, cend, e);
        if (i + 1 < count)
            skipwhite(text, cend, e);
    }
    // An unclosed quoted word leaves white space before a line feed: not part of the chunk.
    while (cend > start && iswhite(text[cend - 1]))
        cend--;
    end = cend;
    if (whole) {
        uint32_t w = cend;
        skipwhite(text, w, e);
        if (w < e) {
            end = w;
        } else {
            // The last words of the range: take the white space before them instead, keeping
            // the range's first byte.
            end = e;
            while (start > s + 1 && iswhite(text[start - 1]))
                start--;
        }
    }
}

// Tokens of [s, e) as the script lexer reads them.
void marktokens(const char *text, int64_t first, int64_t count, uint32_t s, uint32_t e, uint32_t &start,
                uint32_t &end)
{
    KXerrorlock++;
    KXScriptPoint sp(KXString(text + s, e - s));
    const char *base = sp.getcursor();
    int64_t read = 0;
    Parse_stat stat = PS_NORMAL;
    while (read <= first) {
        stat = sp.nexttoken();
        if (stat != PS_NORMAL)
            break;
        read++;
    }
    if (stat != PS_NORMAL) {
        // Fewer tokens than the position: an empty chunk where reading stopped.
        uint32_t at = stat == PS_ERROR ? (uint32_t)(sp.gettokenstart() - base) : e - s;
        if (at > e - s)
            at = e - s;
        start = end = s + at;
        KXerrorlock--;
        return;
    }
    start = s + (uint32_t)(sp.gettokenstart() - base);
    uint32_t last = s + (uint32_t)(sp.getcursor() - base);
    if (count == 0) {
        end = start;
    } else {
        for (int64_t i = 1; i < count; i++) {
            if (sp.nexttoken() != PS_NORMAL)
                break;
            last = s + (uint32_t)(sp.getcursor() - base);
        }
        end = last;
    }
    if (end > e)
        end = e;
    KXerrorlock--;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Counting

namespace
{

// The number of parts of a text split at a delimiter; a delimiter that is the last byte starts
// no further part, and an empty text is one part.
int32_t countdelimited(char del, const char *sptr, const char *eptr)
{
    int64_t n = 1;
    if (sptr == nullptr || sptr >= eptr)
        return 1;
    const char *limit = eptr - 1;
    while (sptr < limit) {
        const char *p = (const char *)memchr(sptr, del, limit - sptr);
        if (p == nullptr)
            break;
        n++;
        sptr = p + 1;
    }
    return n > INT32_MAX ? INT32_MAX : (int32_t)n;
}

} // namespace

int32_t KXChunk::countlines(KXExecPoint &ep, const char *sptr, const char *eptr)
{
    return countdelimited(ep.getlinedel(), sptr, eptr);
}

int32_t KXChunk::countitems(KXExecPoint &ep, const char *sptr, const char *eptr)
{
    return countdelimited(ep.getitemdel(), sptr, eptr);
}

int32_t KXChunk::countwords(KXExecPoint &, const char *sptr, const char *eptr)
{
    // The words that skipping finds, so that counts and positions agree.
    int32_t n = 0;
    while (sptr < eptr && iswhite(*sptr))
        sptr++;
    while (sptr < eptr) {
        skip_word(sptr, eptr);
        if (n < INT32_MAX)
            n++;
        while (sptr < eptr && iswhite(*sptr))
            sptr++;
    }
    return n;
}

int32_t KXChunk::counttokens(KXExecPoint &, const char *sptr, const char *eptr)
{
    if (sptr >= eptr)
        return 0;
    KXerrorlock++;
    KXScriptPoint sp(KXString(sptr, (uint32_t)(eptr - sptr)));
    int32_t n = 0;
    while (sp.nexttoken() == PS_NORMAL && n < INT32_MAX)
        n++;
    KXerrorlock--;
    return n;
}

int32_t KXChunk::countchars(KXExecPoint &, const char *sptr, const char *eptr)
{
    int64_t n = eptr > sptr ? eptr - sptr : 0;
    return n > INT32_MAX ? INT32_MAX : (int32_t)n;
}

void KXChunk::skip_word(const char *&sptr, const char *eptr)
{
    if (sptr >= eptr)
        return;
    if (*sptr == '"') {
        // A quoted word runs past its closing quote, or up to a line feed, or to the end.
        const char *p = sptr + 1;
        while (p < eptr && *p != '"' && *p != '\n')
            p++;
        if (p < eptr && *p == '"')
            p++;
        sptr = p;
        return;
    }
    while (sptr < eptr && !iswhite(*sptr))
        sptr++;
}

// ---------------------------------------------------------------------------------------------
// Extents and marking

bool KXChunk::extents(KXCRef *ref, int32_t &start, int32_t &number, KXExecPoint &ep, const char *sptr,
                      const char *eptr, Countfunction counter)
{
    Bounds b;
    uint16_t code = evalbounds(ref, ep, b);
    if (code != 0) {
        KXE_execerror(code, line, column);
        return false;
    }
    int64_t n = needscount(b) ? counter(ep, sptr, eptr) : 0;
    int64_t s, c;
    computeextents(b, n, s, c);
    start = s > INT32_MAX ? INT32_MAX : (int32_t)s;
    number = c > INT32_MAX ? INT32_MAX : (int32_t)c;
    return true;
}

namespace chunkmark
{

bool markbounds(KXExecPoint &ep, const Bounds *b, uint32_t &rstart, uint32_t &rend, bool force, bool whole,
                uint16_t &code, uint64_t stamp)
{
    // Filling in missing delimiters changes the text: nothing is remembered then.
    if (force)
        stamp = 0;
    code = 0;
    Value_format f = ep.getformat();
    if (f == VF_ARRAY || f == VF_UNDEFINED)
        ep.clear();
    else if (f == VF_NUMBER && ep.tos() != ES_NORMAL)
        ep.clear();
    uint32_t s = 0;
    uint32_t e = ep.getsvalue().length;

    for (int kind = B_LINE; kind <= B_ITEM; kind++) {
        if (b[kind].ref == nullptr)
            continue;
        const char *text = ep.getsvalue().sptr;
        int64_t n = needscount(b[kind]) ? countkind(kind, ep, text, s, e) : 0;
        int64_t first, count;
        computeextents(b[kind], n, first, count);
        bool lines = kind == B_LINE;
        char del = lines ? ep.getlinedel() : ep.getitemdel();
        uint32_t start, end;
        int64_t missing = markdelimited(text, del, lines, first, count, s, e, start, end,
                                        resumefor(kind, stamp, text, s, e, del));
        // Deleting takes one delimiter with the chunk unless a smaller component follows.
        bool finer = b[B_WORD].ref != nullptr || b[B_TOKEN].ref != nullptr || b[B_CHAR].ref != nullptr ||
                     (lines && b[B_ITEM].ref != nullptr);
        bool done = false;
        if (whole && !finer) {
            done = true;
            // An empty chunk (item 0) takes the delimiter that follows it, never the one
            // before: that one separates two chunks the reference does not name.
            if (end < e && text[end] == del)
                end++;
            else if (count > 0 && missing == 0 && start > s && text[start - 1] == del)
                start--;
        }
        if (force && missing > 0) {
            // The delimiters are bounded by the longest text a value may hold.
            if ((int64_t)ep.getsvalue().length + missing > (int64_t)KX_MAX_TEXT_LENGTH) {
                KXExecPoint::nomemory();
                code = positionerrors[kind];
                return false;
            }
            if (ep.fill(start, del, (uint32_t)missing) != ES_NORMAL) {
                code = positionerrors[kind];
                return false;
            }
            start += (uint32_t)missing;
            end += (uint32_t)missing;
        }
        s = start;
        e = end;
        if (done) {
            rstart = s;
            rend = e;
            return true;
        }
    }

    if (b[B_WORD].ref != nullptr) {
        const char *text = ep.getsvalue().sptr;
        int64_t n = needscount(b[B_WORD]) ? countkind(B_WORD, ep, text, s, e) : 0;
        int64_t first, count;
        computeextents(b[B_WORD], n, first, count);
        bool finer = b[B_TOKEN].ref != nullptr || b[B_CHAR].ref != nullptr;
        uint32_t start, end;
        markwords(text, first, count, s, e, whole && !finer && count > 0, start, end,
                  resumefor(B_WORD, stamp, text, s, e, 0));
        s = start;
        e = end;
    }

    if (b[B_TOKEN].ref != nullptr) {
        const char *text = ep.getsvalue().sptr;
        int64_t n = needscount(b[B_TOKEN]) ? countkind(B_TOKEN, ep, text, s, e) : 0;
        int64_t first, count;
        computeextents(b[B_TOKEN], n, first, count);
        uint32_t start, end;
        marktokens(text, first, count, s, e, start, end);
        s = start;
        e = end;
    }

    if (b[B_CHAR].ref != nullptr)
        markchars(b[B_CHAR], s, e, s, e);

    rstart = s;
    rend = e;
    return true;
}

void markchars(const Bounds &b, uint32_t s, uint32_t e, uint32_t &rstart, uint32_t &rend)
{
    int64_t n = (int64_t)e - s;
    int64_t first, count;
    computeextents(b, n, first, count);
    int64_t cs = (int64_t)s + first;
    if (cs > e)
        cs = e;
    int64_t ce = cs + count;
    if (ce > e)
        ce = e;
    rstart = (uint32_t)cs;
    rend = (uint32_t)ce;
}

int evalallbounds_quiet(KXChunk *ref, KXExecPoint &ep, Bounds *b, uint16_t &code)
{
    KXCRef *refs[B_COUNT] = {ref->cline, ref->item, ref->word, ref->token, ref->character};
    for (int kind = 0; kind < B_COUNT; kind++) {
        if (refs[kind] == nullptr)
            continue;
        code = evalbounds(refs[kind], ep, b[kind]);
        if (code != 0)
            return kind;
    }
    code = 0;
    return B_COUNT;
}

bool evalallbounds(KXChunk *ref, KXExecPoint &ep, Bounds *b)
{
    uint16_t code;
    int kind = evalallbounds_quiet(ref, ep, b, code);
    if (kind == B_COUNT)
        return true;
    KXE_execerror(code, ref->line, ref->column);
    KXE_execerror(positionerrors[kind], ref->line, ref->column);
    return false;
}

} // namespace chunkmark

bool KXChunk::mark(KXExecPoint &ep, uint32_t &start, uint32_t &end, bool force, bool wholechunk)
{
    Bounds b[B_COUNT];
    if (!evalallbounds(this, ep, b))
        return false;
    uint16_t code;
    if (!markbounds(ep, b, start, end, force, wholechunk, code)) {
        KXE_execerror(code, line, column);
        return false;
    }
    return true;
}

Exec_stat KXChunk::gets(KXExecPoint &ep)
{
    uint32_t start, end;
    if (!mark(ep, start, end, false, false)) {
        KXE_execerror(EE_CHUNK_BADMARK, line, column);
        return ES_ERROR;
    }
    ep.substring(start, end);
    return ES_NORMAL;
}
