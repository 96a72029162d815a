// What the htmlText and rtfText writers share: the output buffer, the search for stretches of
// bytes written as they are, the numbered font names and the runs of a paragraph as they take
// them.
#include "textout.h"

#include "field.h"
#include "fieldconvert.h"
#include "paragraph.h"
#include "stack.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

size_t KXPlainBytes::span(const char *p, size_t n) const
{
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time. As signed bytes, the plain ones are those from 32 up (the bytes
    // from 128 up are negative) and not above high.
    const __m128i low = _mm_set1_epi8(32);
    const __m128i top = _mm_set1_epi8(char(high));
    const __m128i o0 = _mm_set1_epi8(others[0]), o1 = _mm_set1_epi8(others[1]);
    const __m128i o2 = _mm_set1_epi8(others[2]), o3 = _mm_set1_epi8(others[3]);
    // The bytes of v that are not plain.
    auto bad = [&](__m128i v) {
        __m128i out = _mm_or_si128(_mm_cmpgt_epi8(v, top), _mm_cmpgt_epi8(low, v));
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
}

KXWriterRuns::~KXWriterRuns()
{
    delete copy;
}

void KXWriterRuns::read(KXParagraph *p)
{
    if (copy != nullptr) {
        delete copy;
        copy = nullptr;
        // The copy's font names may have been its own.
        names.forgetpointers();
    }
    if (p->getparent() != field)
        p->setparent(field);
    ptext = p->gettext();
    ptextsize = p->gettextsize();
    if (collect(p, p->getopened() == 0))
        return;
    // Opened, a copy shows the runs as the paragraph would have them open.
    copy = new KXParagraph(*p);
    copy->setparent(field);
    copy->open();
    ptext = copy->gettext();
    collect(copy, false);
}

bool KXWriterRuns::collect(KXParagraph *p, bool asopen)
{
    list.clear();
    views.resize(1);
    views[0] = KXRunView();
    views[0].size = dsize;
    views[0].style = dstyle;
    views[0].charset = names.get(0).charset;
    seencount = nextseen = 0;
    for (KXBlock *b : KXRing(p->getblocks())) {
        uint16_t i, s;
        b->getindex(i, s);
        // A run is taken into the one before when closing would merge them (as defrag does).
        if (!list.empty()) {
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
            size_t k = 0;
            while (k < seencount && !(seen[k].record == record && seen[k].flags == flags))
                k++;
            if (k < seencount) {
                v = seen[k].view;
            } else {
                v = makeview(b, asopen);
                if (v == OPEN_COPY)
                    return false;
                Seen &n = seen[seencount < MOST_SEEN ? seencount++ : nextseen++ % MOST_SEEN];
                n = {record, flags, v};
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
