// What the htmlText and rtfText writers share: the output buffer, the search for stretches of
// bytes written as they are, the numbered font names and the runs of a paragraph as they take
// them.
#include "textout.h"

#include "field.h"
#include "fieldconvert.h"
#include "paragraph.h"
#include "stack.h"
#include "widescan.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

KXTextOut::KXTextOut(size_t reserve)
{
    start = at = new char[reserve != 0 ? reserve : 1];
    end = start + (reserve != 0 ? reserve : 1);
}

void KXTextOut::grow(size_t n)
{
    size_t used = size();
    size_t capacity = size_t(end - start) * 2;
    if (capacity < used + n)
        capacity = used + n;
    char *bigger = new char[capacity];
    memcpy(bigger, start, used);
    delete[] start;
    start = bigger;
    at = start + used;
    end = start + capacity;
}

char *KXTextOut::release()
{
    char *b = start;
    start = at = end = nullptr;
    return b;
}

KXPlainBytes::KXPlainBytes(uint8_t h, const char *o) : high(h)
{
    for (size_t i = 0; i < 4 && o[i] != '\0'; i++)
        others[i] = o[i];
    for (int b = 32; b <= high; b++)
        table[b] = true;
    // Slots not given hold 0, which is not plain anyway.
    for (char c : others)
        table[uint8_t(c)] = false;
}

#if defined(__SSE2__)
namespace
{

#if defined(KX_WIDE_SCAN)
// The bytes of v that are not plain: above top after the bias, or one of the others.
__attribute__((target("avx2"))) inline __m256i widebad(__m256i v, __m256i bias, __m256i top, const __m256i *o)
{
    __m256i out = _mm256_cmpgt_epi8(_mm256_add_epi8(v, bias), top);
    __m256i other = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, o[0]), _mm256_cmpeq_epi8(v, o[1])),
                                    _mm256_or_si256(_mm256_cmpeq_epi8(v, o[2]), _mm256_cmpeq_epi8(v, o[3])));
    return _mm256_or_si256(out, other);
}

// The plain bytes at the start of p, sixty-four at a time while none is found; where it stops,
// the caller goes on sixteen at a time.
__attribute__((target("avx2"))) size_t widespan(const char *p, size_t n, uint8_t high, const char *others)
{
    // Less 160, the plain bytes (32 to high) are the signed bytes up to high - 160.
    const __m256i bias = _mm256_set1_epi8(char(96));
    const __m256i top = _mm256_set1_epi8(char(uint8_t(high - 160)));
    const __m256i o[4] = {_mm256_set1_epi8(others[0]), _mm256_set1_epi8(others[1]),
                          _mm256_set1_epi8(others[2]), _mm256_set1_epi8(others[3])};
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m256i a = widebad(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)), bias, top, o);
        __m256i b = widebad(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 32)), bias, top, o);
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0)
            break;
    }
    return i;
}
#endif

} // namespace
#endif

size_t KXPlainBytes::span(const char *p, size_t n) const
{
    size_t i = 0;
#if defined(__SSE2__)
#if defined(KX_WIDE_SCAN)
    if (KXF_wide)
        i = widespan(p, n, high, others);
#endif
    // Sixteen bytes at a time. Less 160, the plain bytes (32 to high) are the signed bytes up to
    // high - 160; the others are compared one by one.
    const __m128i bias = _mm_set1_epi8(char(96));
    const __m128i top = _mm_set1_epi8(char(uint8_t(high - 160)));
    const __m128i o0 = _mm_set1_epi8(others[0]), o1 = _mm_set1_epi8(others[1]);
    const __m128i o2 = _mm_set1_epi8(others[2]), o3 = _mm_set1_epi8(others[3]);
    // The bytes of v that are not plain.
    auto bad = [&](__m128i v) {
        __m128i out = _mm_cmpgt_epi8(_mm_add_epi8(v, bias), top);
        __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, o0), _mm_cmpeq_epi8(v, o1)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, o2), _mm_cmpeq_epi8(v, o3)));
        return _mm_or_si128(out, other);
    };
    // Thirty-two bytes a step while none is found, then the block of sixteen that holds it.
    for (; i + 32 <= n; i += 32) {
        __m128i a = bad(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        __m128i b = bad(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16)));
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0)
            break;
    }
    for (; i + 16 <= n; i += 16) {
        int mask = _mm_movemask_epi8(bad(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))));
        if (mask != 0)
            return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    while (i < n && table[uint8_t(p[i])])
        i++;
    return i;
}

KXFontNames::KXFontNames(const char *fieldfont)
{
    const char *n = fieldfont != nullptr ? fieldfont : "";
    entries.push_back({n, KXF_fontcharset(n)});
}

uint32_t KXFontNames::add(const char *name)
{
    const size_t length = strlen(name);
    uint32_t e = 0;
    while (e < entries.size() &&
           !(entries[e].name.size() == length && memcmp(entries[e].name.data(), name, length) == 0))
        e++;
    if (e == entries.size())
        entries.push_back({name, KXF_fontcharset(name)});
    if (keys.size() < MOST_KEYS) {
        keys.push_back({name, e});
    } else {
        keys[nextkey] = {name, e};
        nextkey = (nextkey + 1) % MOST_KEYS;
    }
    return e;
}

KXWriterRuns::KXWriterRuns(KXField *f, const char *fontname, uint16_t size, uint16_t style)
    : field(f), stack(f->getstack()), fieldfont(fontname), dsize(size), dstyle(style), names(fontname)
{
    views.resize(1);
    views[0].size = dsize;
    views[0].style = dstyle;
    views[0].charset = names.get(0).charset;
}

KXWriterRuns::~KXWriterRuns()
{
    for (KXParagraph *c : copies)
        delete c;
}

void KXWriterRuns::read(KXParagraph *first, KXParagraph *last)
{
    // Room for every run at once: the list grown step by step would be copied over and over.
    size_t count = 0, blocks = 0;
    for (KXParagraph *p = first; p != nullptr; p = p == last ? nullptr : p->next()) {
        count++;
        if (KXBlock *head = p->getblocks()) {
            const KXDLlist *b = head;
            do {
                blocks++;
                b = b->KXDLlist::next();
            } while (b != head);
        }
    }
    paras.reserve(count);
    list.reserve(blocks + 1);
    for (KXParagraph *p = first; p != nullptr; p = p == last ? nullptr : p->next()) {
        Paragraph e{nullptr, 0, list.size(), list.size()};
        if (p->gettextsize() != 0) {
            if (p->getparent() != field)
                p->setparent(field);
            e.text = p->gettext();
            e.textsize = p->gettextsize();
            if (!collect(p, p->getopened() == 0)) {
                // Opened, a copy shows the runs as the paragraph would have them open.
                list.resize(e.first);
                KXParagraph *copy = new KXParagraph(*p);
                copies.push_back(copy);
                copy->setparent(field);
                copy->open();
                e.text = copy->gettext();
                collect(copy, false);
            }
            e.end = list.size();
        }
        paras.push_back(e);
    }
}

bool KXWriterRuns::collect(KXParagraph *p, bool asopen)
{
    const size_t start = list.size();
    for (KXBlock *b : KXRing(p->getblocks())) {
        uint16_t i, s;
        b->getindex(i, s);
        // A run is taken into the one before when closing would merge them (as defrag does).
        if (list.size() > start) {
            Run &last = list.back();
            if (last.block->getflags() == b->getflags() && last.block->sameatts(b)) {
                last.size = uint16_t(last.size + s);
                continue;
            }
        }
        // Runs that share their record and flags have one view.
        const uint32_t flags = b->getflags();
        uint32_t v = 0;
        if ((flags & BF_ATTRIBUTES) != 0) {
            const KXTextRunAttributes *record = b->getattributes();
            // Two slots a set, the set picked by a hash of the record and flags.
            const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(record) >> 3) ^ flags;
            Seen *set = &seen[2 * size_t((key * 0x9E3779B97F4A7C15ull) >> 59)];
            auto holds = [&](const Seen &e) {
                return e.view != 0 && e.record == record && e.flags == flags && e.asopen == asopen;
            };
            if (holds(set[0])) {
                v = set[0].view;
            } else if (holds(set[1])) {
                v = set[1].view;
            } else {
                v = makeview(b, asopen);
                if (v == OPEN_COPY)
                    return false;
                set[1] = set[0];
                set[0] = {record, flags, asopen, v};
            }
        }
        list.push_back({b, v, i, s});
    }
    return true;
}

uint32_t KXWriterRuns::makeview(const KXBlock *b, bool asopen)
{
    const uint32_t flags = b->getflags();
    const KXTextRunAttributes *record = b->getattributes();
    KXRunView v = views[0];
    if ((flags & BF_FONT) != 0 && record != nullptr) {
        const char *n = nullptr;
        uint16_t size = 0, style = 0;
        // The name opening would read for the UTF-16 bit.
        const char *encoding;
        if (asopen && stack != nullptr) {
            // Opening takes the font from the stack's table; a record's own copy of a name is
            // then compared by the table's name when runs are merged.
            if (record->ownfontname != nullptr)
                return OPEN_COPY;
            stack->lookupfontcache(record->fontindex, n, size, style);
            encoding = n;
        } else {
            b->getatts(n, size, style);
            encoding = record->fontname != nullptr ? record->fontname : fieldfont;
        }
        if (asopen && (flags & BF_HAS_UNICODE) == 0 && KXBlock::isunicodefont(encoding))
            return OPEN_COPY;
        v.font = names.find(n);
        v.size = size;
        v.style = style;
        v.charset = names.get(v.font).charset;
    }
    // Each accessor answers "none" without its flag: the flags say which to ask.
    if ((flags & BF_HAS_COLOR) != 0)
        v.hascolor = b->getcolor(v.color);
    if ((flags & BF_HAS_BACK_COLOR) != 0)
        v.hasback = b->getbackcolor(v.back);
    if ((flags & BF_HAS_SHIFT) != 0)
        b->getshift(v.shift);
    if ((flags & BF_HAS_LINK) != 0)
        v.link = b->getlinktext();
    if ((flags & BF_HAS_IMAGE) != 0)
        v.image = b->getimagesource();
    views.push_back(v);
    return uint32_t(views.size() - 1);
}
