// Text and list utilities: offsets, name matching, line splitting, list building, the stable
// merge sort, the memory-file buffer and the Base64 and URL encodings.

#include "util.h"

#include "charset.h"
#include "execpoint.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

// Works on byte ranges given as KXString, on C strings and on the value held by a KXExecPoint. The
// chunk search and the Base64 and URL functions read the exec point's value and leave their result
// in its place: the encoders build a new buffer and hand it over, while the decoders rewrite the
// value in place and then shorten it. Comparisons that ignore case in the search functions go
// through KXlowercasingtable, one byte at a time. Copies and lists come from new[], but
// KXU_malloccopy and KXU_dofakewrite use the malloc family, so the two kinds must be released
// differently. Between calls only KXU_strtok remembers a position.
void KXU_lower(char *dest, const KXString &s)
{
    // The bytes are read as unsigned because a plain char may be signed, and a byte above 0x7F
    // would then index before the start of the table.
    const unsigned char *src = (const unsigned char *)s.sptr;
    for (uint32_t i = 0; i < s.length; i++)
        dest[i] = (char)KXlowercasingtable[src[i]];
}

// Writes exactly s.length bytes and no terminating NUL, so dest needs that much room and the
// caller ends the text if it must. dest may be the memory of s itself, as each byte is read before
// the same position is written.
void KXU_upper(char *dest, const KXString &s)
{
    const unsigned char *src = (const unsigned char *)s.sptr;
    for (uint32_t i = 0; i < s.length; i++)
        dest[i] = (char)KXuppercasingtable[src[i]];
}

// Gives the 0-based byte position of the first occurrence. An empty part is never found, and
// offset is 0 whenever the result is false, so callers must look at the result and not at offset.
bool KXU_offset(const KXString &part, const KXString &whole, uint32_t &offset, bool casesensitive)
{
    offset = 0;
    if (part.length == 0 || whole.length == 0 || part.length > whole.length)
        return false;
    const unsigned char *p = (const unsigned char *)part.sptr;
    const unsigned char *w = (const unsigned char *)whole.sptr;
    // The last start at which part still fits: with 3 bytes in 10 it is 7. The length check above
    // keeps this unsigned subtraction from wrapping, and stopping here keeps the comparisons
    // inside whole.
    uint32_t last = whole.length - part.length;
    if (casesensitive) {
        const unsigned char first = p[0];
        uint32_t i = 0;
        while (i <= last) {
            // memchr jumps to the next possible first byte and looks no further than last, so the
            // memcmp below reads only bytes of whole.
            const void *hit = memchr(w + i, first, last - i + 1);
            if (hit == nullptr)
                return false;
            i = (uint32_t)((const unsigned char *)hit - w);
            if (memcmp(w + i, p, part.length) == 0) {
                offset = i;
                return true;
            }
            i++;
        }
        return false;
    }
    // The first byte of part is folded once, outside the loop, so most positions are rejected with
    // a single table lookup.
    const unsigned char first = KXlowercasingtable[p[0]];
    for (uint32_t i = 0; i <= last; i++) {
        if (KXlowercasingtable[w[i]] != first)
            continue;
        uint32_t j = 1;
        while (j < part.length && KXlowercasingtable[w[i + j]] == KXlowercasingtable[p[j]])
            j++;
        if (j == part.length) {
            offset = i;
            return true;
        }
    }
    return false;
}

namespace
{

inline bool iswhite(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

uint32_t countdelims(const char *from, const char *to, char delim)
{
    uint32_t n = 0;
    for (const char *p = from; p < to; p++)
        if (*p == delim)
            n++;
    return n;
}

// Both texts must hold at least l bytes; the caller compares the lengths first.
bool equalbytes(const char *a, const char *b, uint32_t l, bool casesensitive)
{
    if (casesensitive)
        return memcmp(a, b, l) == 0;
    for (uint32_t i = 0; i < l; i++)
        if (KXlowercasingtable[(unsigned char)a[i]] != KXlowercasingtable[(unsigned char)b[i]])
            return false;
    return true;
}

} // namespace

// Looks for ep's value in haystack and replaces that value with the 1-based number of the chunk
// that holds it, or 0 when there is none. With whole the value must fill the chunk, otherwise it
// may be anywhere inside. ctype 63 means words, 61 lines, and any other number items. haystack is
// changed as the search moves on.
void KXU_chunk_offset(KXExecPoint &ep, KXString &haystack, bool whole, int ctype)
{
    const KXString part = ep.getsvalue();
    const bool cs = ep.getcasesensitive();
    const char *wstart = haystack.sptr;
    const char *wend = haystack.sptr + haystack.length;
    uint32_t result = 0;

    if (ctype == 63) { // words
        const char *p = wstart;
        uint32_t wordnum = 0;
        while (p < wend) {
            while (p < wend && iswhite((unsigned char)*p))
                p++;
            if (p >= wend)
                break;
            const char *ws = p;
            // A word that starts with a quote runs to the closing quote or the line end, spaces
            // and quotes included, so "a b" c is two words. The quotes count in a whole match. A
            // quote further inside a word has no such effect.
            if (*p == '"') {
                p++;
                while (p < wend && *p != '"' && *p != '\n')
                    p++;
                if (p < wend && *p == '"')
                    p++;
            } else {
                while (p < wend && !iswhite((unsigned char)*p))
                    p++;
            }
            wordnum++;
            KXString word(ws, (uint32_t)(p - ws));
            bool match;
            if (whole)
                match = word.length == part.length && equalbytes(word.sptr, part.sptr, part.length, cs);
            else {
                uint32_t off;
                match = KXU_offset(part, word, off, cs);
            }
            if (match) {
                result = wordnum;
                break;
            }
        }
        // After a hit haystack starts just behind the matched word, and after a failed search it
        // is empty.
        haystack.set(p, (uint32_t)(wend - p));
        ep.setnvalue((double)result);
        return;
    }

    const char delim = ctype == 61 ? ep.getlinedel() : ep.getitemdel();
    // Searching for the whole item b in ab,b first hits offset 1, which is rejected because an a
    // stands before it. haystack then starts at the comma, the next hit is a full item, and one
    // delimiter before it gives 2.
    for (;;) {
        uint32_t off;
        if (!KXU_offset(part, haystack, off, cs))
            break;
        const char *mstart = haystack.sptr + off;
        const char *mend = mstart + part.length;
        if (!whole) {
            result = 1 + countdelims(wstart, mstart, delim);
            break;
        }
        // The borders are tested against the original start and end, not against the shortened
        // haystack, so looking one byte back stays inside the text.
        bool startok = mstart == wstart || mstart[-1] == delim;
        bool endok = mend == wend || *mend == delim;
        if (startok && endok) {
            result = 1 + countdelims(wstart, mstart, delim);
            break;
        }
        // Move on to the next delimiter at or after the rejected match.
        const char *next = (const char *)memchr(mstart, delim, (size_t)(wend - mstart));
        // Without a further delimiter no later chunk exists. A match that itself begins with the
        // delimiter would leave the search at the same place, so the loop ends there too.
        if (next == nullptr || next == mstart)
            break;
        haystack.set(next, (uint32_t)(wend - next));
    }
    ep.setnvalue((double)result);
}

namespace
{

// The type word of each object kind by Chunk_term; an empty word lets the quoted name alone
// match.
const char *typeword(int ctype)
{
    switch (ctype) {
    case 41:
        return "stack";
    case 42:
        return "audioclip";
    case 43:
        return "videoclip";
    case 44:
        return "background";
    case 45:
        return "card";
    case 47:
        return "group";
    case 49:
        return "button";
    case 51:
        return "scrollbar";
    case 52:
        return "player";
    case 53:
        return "image";
    case 54:
        return "graphic";
    case 55:
        return "EPS";
    case 56:
        return "magnifier";
    case 57:
        return "colorPalette";
    case 58:
        return "field";
    default:
        return "";
    }
}

} // namespace

// Accepts the bare name or a type word followed by the quoted name, ignoring case. For button "OK"
// and the name OK, before is 7 and rest is 3, which is the name and its closing quote, and the
// text starts with the type word for 49.
bool KXU_matchname(const KXString &written, int ctype, const KXString &objectname)
{
    if (written.length == 0 || objectname.sptr == nullptr)
        return false;
    if (written.equalnocase(objectname))
        return true;
    const char *q = (const char *)memchr(written.sptr, '"', written.length);
    if (q == nullptr)
        return false;
    uint32_t before = (uint32_t)(q - written.sptr);
    uint32_t rest = written.length - before - 1; // bytes after the opening quote
    // The closing quote is found from the length of the name and not by searching, so a name may
    // contain quotes. The length test must come first, as it proves that the byte read next is the
    // last one of written.
    if (rest != objectname.length + 1 || q[1 + objectname.length] != '"')
        return false;
    if (!KXString(q + 1, objectname.length).equalnocase(objectname))
        return false;
    KXString tw(typeword(ctype));
    // Only the start of the text before the quote is compared, which leaves room for the space
    // after the type word.
    return tw.length <= before && KXString(written.sptr, tw.length).equalnocase(tw);
}

bool KXU_matchname(const KXString &written, int ctype, const char *objectname)
{
    // The test comes before a KXString is made from the pointer.
    if (objectname == nullptr)
        return false;
    return KXU_matchname(written, ctype, KXString(objectname));
}

// Replaces the array in lines, which must be null or come from new[], and the caller owns the new
// one. Null text gives no array and a count of 0, while empty text gives one empty line. A single
// line feed at the end closes the last line and does not start another: a, line feed, b, line feed
// gives two lines.
void KXU_break_string(const KXString &s, KXString *&lines, uint16_t &count, bool isunicode)
{
    delete[] lines;
    lines = nullptr;
    count = 0;
    if (s.sptr == nullptr)
        return;
    const uint32_t unit = isunicode ? 2 : 1;
    // An odd byte at the end of UTF-16 text is half a unit and is left out.
    const uint32_t length = isunicode ? (s.length & ~1u) : s.length;
    auto islf = [&](uint32_t i) {
        if (!isunicode)
            return s.sptr[i] == '\n';
        // The unit is copied out because the text need not be aligned for 16-bit reads.
        uint16_t u;
        memcpy(&u, s.sptr + i, 2);
        return u == 10;
    };
    // Lines: one more than the line feeds that are not the last unit; at most 65535, the last
    // then keeping the rest of the text.
    const uint32_t units = length / unit;
    uint32_t n = 1;
    for (uint32_t i = 0; i + 1 < units && n < 65535; i++)
        if (islf(i * unit))
            n++;
    lines = new KXString[n];
    uint32_t start = 0;
    uint32_t made = 0;
    for (uint32_t i = 0; i < units && made + 1 < n; i++) {
        if (islf(i * unit)) {
            lines[made++].set(s.sptr + start, i * unit - start);
            start = (i + 1) * unit;
        }
    }
    uint32_t end = length;
    // The test against start keeps an empty last line, or an empty text, from looking at a byte
    // before it.
    if (end > start && islf(end - unit))
        end -= unit;
    lines[made++].set(s.sptr + start, end - start);
    count = (uint16_t)made;
}

namespace
{

// Builds a new string from dest, the separator and src, then frees dest, which must be null or
// from new[]. src may point into dest, since it is copied before the old string goes. A null src
// adds an empty entry. Each call copies the whole list, so long lists get slower with every
// addition.
void addwith(char *&dest, const char *src, bool first, char sep)
{
    size_t ol = dest != nullptr ? strlen(dest) : 0;
    size_t al = src != nullptr ? strlen(src) : 0;
    // The two extra bytes are for the separator and the terminating NUL.
    char *n = new char[ol + al + 2];
    if (ol)
        memcpy(n, dest, ol);
    size_t l = ol;
    if (!first)
        n[l++] = sep;
    if (al)
        memcpy(n + l, src, al);
    n[l + al] = '\0';
    delete[] dest;
    dest = n;
}

} // namespace

void KXU_addline(char *&dest, const char *src, bool first)
{
    addwith(dest, src, first, '\n');
}

void KXU_additem(char *&dest, const char *src, bool first)
{
    addwith(dest, src, first, ',');
}

// Moves an array of csize-byte elements into a new block by plain byte copy, so the elements must
// allow that. The old block must be null or from new char[] and is always freed. Elements beyond
// osize are not initialised.
void KXU_realloc(void **data, uint32_t osize, uint32_t nsize, uint32_t csize)
{
    char *n = new char[(size_t)nsize * csize];
    uint32_t keep = osize < nsize ? osize : nsize;
    if (keep != 0 && *data != nullptr)
        memcpy(n, *data, (size_t)keep * csize);
    delete[](char *) * data;
    *data = n;
}

// Null stays null here, whereas the versions that take a length or a KXString return an allocated,
// NUL-ended string even for empty text.
char *KXU_newcopy(const char *s)
{
    return s != nullptr ? KXU_newcopy(s, strlen(s)) : nullptr;
}

char *KXU_newcopy(const char *s, size_t n)
{
    char *copy = new char[n + 1];
    // The guard lets s be null when n is 0.
    if (n != 0)
        memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}

char *KXU_newcopy(const KXString &s)
{
    return KXU_newcopy(s.sptr, s.length);
}

char *KXU_newcopy(const std::string &s)
{
    return KXU_newcopy(s.data(), s.size());
}

// A null result can mean either a null s or no memory; the caller tells them apart by s.
char *KXU_newcopy(const char *s, const std::nothrow_t &)
{
    if (s == nullptr)
        return nullptr;
    size_t n = strlen(s);
    char *copy = new (std::nothrow) char[n + 1];
    if (copy != nullptr)
        memcpy(copy, s, n + 1);
    return copy;
}

char *KXU_newcopy(const KXString &s, const std::nothrow_t &)
{
    char *copy = new (std::nothrow) char[size_t(s.length) + 1];
    if (copy != nullptr) {
        if (s.length != 0)
            memcpy(copy, s.sptr, s.length);
        copy[s.length] = '\0';
    }
    return copy;
}

// The copy must be released with free, not delete[]. Null means that memory ran out.
char *KXU_malloccopy(const char *s, size_t n)
{
    char *copy = static_cast<char *>(malloc(n + 1));
    if (copy == nullptr)
        return nullptr;
    if (n != 0)
        memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}

// Cuts s in place by writing NULs over the delimiters; pass null to go on with the same text.
// Unlike strtok it returns the empty pieces between adjacent delimiters: a,,b gives a, an empty
// piece and b. The position is shared by all callers, so two texts cannot be cut in turns.
char *KXU_strtok(char *s, const char *delims)
{
    static char *kept = nullptr;
    if (s == nullptr) {
        if (kept == nullptr) {
            errno = EINVAL;
            return nullptr;
        }
        s = kept;
    }
    // An empty remainder ends the sequence, so a delimiter at the very end yields no extra empty
    // piece. A further call with null then sets EINVAL.
    if (*s == '\0') {
        kept = nullptr;
        return nullptr;
    }
    char *p = strpbrk(s, delims);
    if (p != nullptr) {
        *p = '\0';
        kept = p + 1;
    } else
        kept = s + strlen(s);
    return s;
}

namespace
{

// Primary letter of each Mac Roman byte for the international comparison: accents and case
// are secondary.
unsigned char basechar(unsigned char c)
{
    static const struct {
        unsigned char c, base;
    } accented[] = {
        {0x80, 'a'}, {0x81, 'a'}, {0x82, 'c'}, {0x83, 'e'}, {0x84, 'n'}, {0x85, 'o'}, {0x86, 'u'},
        {0x87, 'a'}, {0x88, 'a'}, {0x89, 'a'}, {0x8A, 'a'}, {0x8B, 'a'}, {0x8C, 'a'}, {0x8D, 'c'},
        {0x8E, 'e'}, {0x8F, 'e'}, {0x90, 'e'}, {0x91, 'e'}, {0x92, 'i'}, {0x93, 'i'}, {0x94, 'i'},
        {0x95, 'i'}, {0x96, 'n'}, {0x97, 'o'}, {0x98, 'o'}, {0x99, 'o'}, {0x9A, 'o'}, {0x9B, 'o'},
        {0x9C, 'u'}, {0x9D, 'u'}, {0x9E, 'u'}, {0x9F, 'u'}, {0xA7, 's'}, {0xAE, 'a'}, {0xAF, 'o'},
        {0xBE, 'a'}, {0xBF, 'o'}, {0xCB, 'a'}, {0xCC, 'a'}, {0xCD, 'o'}, {0xCE, 'o'}, {0xCF, 'o'},
        {0xD8, 'y'}, {0xD9, 'y'}, {0xE5, 'a'}, {0xE6, 'e'}, {0xE7, 'a'}, {0xE8, 'e'}, {0xE9, 'e'},
        {0xEA, 'i'}, {0xEB, 'i'}, {0xEC, 'i'}, {0xED, 'i'}, {0xEE, 'o'}, {0xEF, 'o'}, {0xF1, 'o'},
        {0xF2, 'u'}, {0xF3, 'u'}, {0xF4, 'u'}, {0xF5, 'i'},
    };
    // ASCII is settled without the table. A higher byte that the table does not list is its own
    // primary letter and sorts by its value.
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + 32) : c;
    for (const auto &a : accented)
        if (a.c == c)
            return a.base;
    return c;
}

} // namespace

// Returns -1, 0 or 1. Each later pass runs only when the earlier ones found no difference, so an
// accent or case difference early in the text cannot outweigh a different letter further on.
int KXU_compare_international(const char *a, uint32_t alength, const char *b, uint32_t blength)
{
    // The whole of both texts takes part: a length cut to 16 bits would compare a long text as
    // a short or empty one.
    uint32_t al = alength;
    uint32_t bl = blength;
    const unsigned char *ua = (const unsigned char *)a;
    const unsigned char *ub = (const unsigned char *)b;
    uint32_t n = al < bl ? al : bl;
    // Primary: letters without accents or case.
    for (uint32_t i = 0; i < n; i++) {
        unsigned char pa = basechar(ua[i]);
        unsigned char pb = basechar(ub[i]);
        if (pa != pb)
            return pa < pb ? -1 : 1;
    }
    // Length decides before accents and case: an accented e sorts before ea. Past this point both
    // texts are equally long, so n covers each of them fully.
    if (al != bl)
        return al < bl ? -1 : 1;
    // Secondary: unaccented before accented.
    for (uint32_t i = 0; i < n; i++) {
        unsigned char la = KXlowercasingtable[ua[i]];
        unsigned char lb = KXlowercasingtable[ub[i]];
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    // Tertiary: upper case before lower case.
    for (uint32_t i = 0; i < n; i++)
        if (ua[i] != ub[i])
            return ua[i] < ub[i] ? -1 : 1;
    return 0;
}

namespace
{

// <0, 0, >0 as a sorts before, with, or after b.
inline int comparenodes(const KXSortnode &a, const KXSortnode &b, int form)
{
    // Form 7 compares bytes and form 9 uses the international order, both with a null text
    // counting as empty. Any other form compares nvalue.
    if (form == 7) {
        int r = strcmp(a.svalue ? a.svalue : "", b.svalue ? b.svalue : "");
        return r;
    }
    if (form == 9) {
        const char *sa = a.svalue ? a.svalue : "";
        const char *sb = b.svalue ? b.svalue : "";
        return KXU_compare_international(sa, (uint32_t)strlen(sa), sb, (uint32_t)strlen(sb));
    }
    if (a.nvalue > b.nvalue)
        return 1;
    if (a.nvalue < b.nvalue)
        return -1;
    return 0;
}

// Sorts each half, merges them into scratch and copies the result back. scratch needs room for n
// nodes, and the recursive calls can share it because each is finished before the merge here
// begins.
void mergesort(KXSortnode *items, uint32_t n, KXSortnode *scratch, bool descending, int form)
{
    if (n < 2)
        return;
    uint32_t nl = n / 2;
    uint32_t nr = n - nl;
    KXSortnode *left = items;
    KXSortnode *right = items + nl;
    mergesort(left, nl, scratch, descending, form);
    mergesort(right, nr, scratch, descending, form);
    uint32_t i = 0, j = 0, k = 0;
    while (i < nl && j < nr) {
        int c = comparenodes(left[i], right[j], form);
        // A tie takes the left node in both directions, which keeps equal nodes in their original
        // order. Sorting upwards and reversing the result would turn them round.
        bool takeleft = descending ? c >= 0 : c <= 0;
        if (takeleft)
            scratch[k++] = left[i++];
        else
            scratch[k++] = right[j++];
    }
    while (i < nl)
        scratch[k++] = left[i++];
    while (j < nr)
        scratch[k++] = right[j++];
    for (k = 0; k < n; k++)
        items[k] = scratch[k];
}

} // namespace

// dir 12 sorts downwards and any other value upwards. form is passed on to comparenodes.
void KXU_sort(KXSortnode *items, uint32_t nitems, int dir, int form)
{
    if (nitems < 2 || items == nullptr)
        return;
    KXSortnode *scratch = new KXSortnode[nitems];
    mergesort(items, nitems, scratch, dir == 12, form);
    delete[] scratch;
}

namespace
{

// UTF-16 to the native encoding in a new[] buffer.
char *tonative(const KXString &s, uint32_t &length)
{
    // The first call has no output buffer and only asks for the size; the second one converts. The
    // result is not NUL-ended, so the length must travel with it, and the caller frees it with
    // delete[].
    uint32_t need = 0;
    KXU_unicodetomultibyte(s.sptr, s.length, nullptr, 0, need, 1);
    char *out = new char[need + 1];
    length = 0;
    if (need != 0)
        KXU_unicodetomultibyte(s.sptr, s.length, out, need, length, 1);
    if (length > need)
        length = need;
    return out;
}

} // namespace

// Ignores case. Text marked as Unicode is converted first, and the converted buffers must stay
// alive until the comparison is done.
bool KXU_compare_strings_native(const KXString &a, bool a_isunicode, const KXString &b, bool b_isunicode)
{
    KXString sa = a, sb = b;
    char *ba = nullptr, *bb = nullptr;
    uint32_t l;
    if (a_isunicode) {
        ba = tonative(a, l);
        sa.set(ba, l);
    }
    if (b_isunicode) {
        bb = tonative(b, l);
        sb.set(bb, l);
    }
    bool equal = sa.equalnocase(sb);
    delete[] ba;
    delete[] bb;
    return equal;
}

const char *KXU_ktos(bool down)
{
    return down ? "down" : "up";
}

// Rounds up to a multiple of 4096 below 65536 bytes and to a multiple of 65536 from there on: 5000
// gives 8192 and 70000 gives 131072. The capacity is stored nowhere but worked out again from the
// length, so a buffer must have been allocated by this same rule.
uint64_t KXU_fakecapacity(uint64_t length)
{
    if (length < 65536)
        return (length + 4095) & ~(uint64_t)4095;
    return (length + 65535) & ~(uint64_t)65535;
}

// Appends size times count bytes. buffer must be null or from malloc or realloc, and data must not
// point into it, as growing may move it. On IO_ERROR both buffer and length are as before.
IO_stat KXU_dofakewrite(char *&buffer, uint32_t &length, const void *data, uint32_t size, uint32_t count)
{
    uint64_t add = (uint64_t)size * count;
    uint64_t newlength = (uint64_t)length + add;
    if (newlength > KX_MAX_TEXT_LENGTH)
        return IO_ERROR;
    if (add == 0)
        return IO_NORMAL;
    uint64_t newcap = KXU_fakecapacity(newlength);
    // Reallocates only when the rounded capacity changes: from 4000 bytes, adding 90 stays within
    // 4096, while adding 200 needs 8192.
    if (newcap > KXU_fakecapacity(length) || buffer == nullptr) {
        char *n = (char *)realloc(buffer, (size_t)newcap);
        if (n == nullptr)
            return IO_ERROR;
        buffer = n;
    }
    memcpy(buffer + length, data, (size_t)add);
    length = (uint32_t)newlength;
    return IO_NORMAL;
}

namespace
{

const char b64chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline int b64value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// Writes lines of 72 characters, each followed by a line feed, even when the text ends exactly
// there. On failure the value of ep is untouched.
Exec_stat KXU_base64encode(KXExecPoint &ep)
{
    const KXString s = ep.getsvalue();
    const unsigned char *in = (const unsigned char *)s.sptr;
    const uint32_t n = s.length;
    // Four characters for three bytes, a line feed for every 54 bytes and 5 spare for rounding and
    // padding. For 55 bytes this gives 79, and 77 are used.
    uint64_t size = (uint64_t)n * 4 / 3 + n / 54 + 5;
    char *out = size <= KX_MAX_TEXT_LENGTH ? new (std::nothrow) char[size] : nullptr;
    if (out == nullptr) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    uint64_t o = 0;
    uint32_t linechars = 0;
    for (uint32_t i = 0; i < n; i += 3) {
        uint32_t rest = n - i;
        // Bytes missing from the last group count as zero bits and are marked with =. A lone M
        // gives 0x4D0000 and so TQ==.
        uint32_t v = (uint32_t)in[i] << 16;
        if (rest > 1)
            v |= (uint32_t)in[i + 1] << 8;
        if (rest > 2)
            v |= in[i + 2];
        out[o++] = b64chars[(v >> 18) & 63];
        out[o++] = b64chars[(v >> 12) & 63];
        out[o++] = rest > 1 ? b64chars[(v >> 6) & 63] : '=';
        out[o++] = rest > 2 ? b64chars[v & 63] : '=';
        linechars += 4;
        if (linechars == 72) {
            out[o++] = '\n';
            linechars = 0;
        }
    }
    if (o == 0) {
        // An empty result: the exec point keeps its own (possibly absent) buffer.
        delete[] out;
        ep.clear();
    } else
        ep.grabbuffer(out, (uint32_t)o);
    return ES_NORMAL;
}

// Decodes in place, which works because up to three bytes are written only after at least four
// have been read. Decoding ends at the first = or NUL, and whatever follows is dropped.
void KXU_base64decode(KXExecPoint &ep)
{
    ep.grabsvalue();
    const KXString s = ep.getsvalue();
    if (s.length == 0)
        return;
    char *buf = (char *)s.sptr; // the exec point's own buffer after grabsvalue
    const unsigned char *p = (const unsigned char *)buf;
    const unsigned char *end = p + s.length;
    char *d = buf;
    for (;;) {
        int v[4];
        int got = 0;
        bool padded = false;
        while (got < 4) {
            if (p >= end) {
                padded = true;
                break;
            }
            unsigned char c = *p++;
            if (c == '=' || c == '\0') {
                padded = true;
                break;
            }
            int x = b64value(c);
            // Characters outside the alphabet, such as the encoder's line feeds, are skipped and
            // do not count towards the group.
            if (x >= 0)
                v[got++] = x;
        }
        // A short last group still gives its complete bytes: two characters make one byte and
        // three make two, so TWE= becomes Ma. A single left-over character adds nothing.
        if (got >= 2)
            *d++ = (char)((v[0] << 2) | (v[1] >> 4));
        if (got >= 3)
            *d++ = (char)(((v[1] & 15) << 4) | (v[2] >> 2));
        if (got >= 4)
            *d++ = (char)(((v[2] & 3) << 6) | v[3]);
        if (padded)
            break;
    }
    ep.substring(0, (uint32_t)(d - buf));
}

namespace
{

// The URL form of every byte.
struct UrlTable {
    // Seven bytes hold the longest form, the six characters %0D%0A for a line feed, and its NUL.
    char codes[256][7];
    UrlTable()
    {
        static const char hex[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; i++) {
            char *c = codes[i];
            if ((i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || (i >= '0' && i <= '9') || i == '*' ||
                i == '-' || i == '.' || i == '_') {
                c[0] = (char)i;
                c[1] = '\0';
            } else if (i == ' ') {
                strcpy(c, "+");
            } else if (i == '\n') {
                strcpy(c, "%0D%0A");
            } else {
                c[0] = '%';
                c[1] = hex[i >> 4];
                c[2] = hex[i & 15];
                c[3] = '\0';
            }
        }
    }
};

// The table is built on the first call and shared from then on.
const UrlTable &url_table()
{
    static const UrlTable t;
    return t;
}

inline int hexvalue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // A character that is not a hex digit counts as 0, so the decoder has no error result.
    return 0;
}

} // namespace

Exec_stat KXU_urlencode(KXExecPoint &ep)
{
    const UrlTable &table = url_table();
    const KXString s = ep.getsvalue();
    const unsigned char *in = (const unsigned char *)s.sptr;
    // A first guess that a quarter of extra room is enough; the loop enlarges the buffer when more
    // bytes need escaping.
    uint64_t size = (uint64_t)s.length + (s.length + 1) / 4 + 1;
    char *out = new (std::nothrow) char[size];
    if (out == nullptr) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    uint64_t o = 0;
    for (uint32_t i = 0; i < s.length; i++) {
        // Makes sure before each byte that its longest form fits, so the copy loop below needs no
        // check of its own.
        if (size - o < 7) {
            uint64_t nsize = size + size / 4 + 7;
            // The encoded text is no longer than a value may hold.
            char *n = o + 7 <= KX_MAX_TEXT_LENGTH ? new (std::nothrow) char[nsize] : nullptr;
            if (n == nullptr) {
                delete[] out;
                KXExecPoint::nomemory();
                return ES_ERROR;
            }
            memcpy(n, out, (size_t)o);
            delete[] out;
            out = n;
            size = nsize;
        }
        for (const char *c = table.codes[in[i]]; *c; c++)
            out[o++] = *c;
    }
    // The limit inside the loop is tested only when the buffer grows, so the final length is
    // checked here as well.
    if (o > KX_MAX_TEXT_LENGTH) {
        delete[] out;
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    if (o == 0) {
        // An empty result: the exec point keeps its own (possibly absent) buffer.
        delete[] out;
        ep.clear();
    } else
        ep.grabbuffer(out, (uint32_t)o);
    return ES_NORMAL;
}

// Works in place, as no sequence becomes longer. Line ends come out as single line feeds: a%0D%0Ab
// gives a, line feed, b, which undoes what KXU_urlencode writes.
void KXU_urldecode(KXExecPoint &ep)
{
    ep.grabsvalue();
    const KXString s = ep.getsvalue();
    if (s.length == 0)
        return;
    char *buf = (char *)s.sptr; // the exec point's own buffer after grabsvalue
    const char *p = buf;
    const char *end = buf + s.length;
    char *d = buf;
    while (p < end) {
        char c = *p++;
        // A % with fewer than two characters after it is kept as it stands, so 50% is unchanged.
        if (c == '%' && end - p >= 2) {
            char v = (char)((hexvalue((unsigned char)p[0]) << 4) | hexvalue((unsigned char)p[1]));
            p += 2;
            // An escaped carriage return is dropped even when no line feed follows. An unescaped
            // one becomes a line feed further down, together with a line feed right after it.
            if (v != '\r')
                *d++ = v;
        } else if (c == '+')
            *d++ = ' ';
        else if (c == '\r') {
            if (p < end && *p == '\n')
                p++;
            *d++ = '\n';
        } else
            *d++ = c;
    }
    ep.substring(0, (uint32_t)(d - buf));
}
