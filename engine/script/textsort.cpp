// Sort keys and the stable sort of lines and items.
//
// Every key is made once, before sorting: numbers for numeric and dateTime sorts, and for text
// sorts one buffer holding the (lower-cased) key texts with an 8-byte prefix of each kept beside
// it, so that most comparisons compare two integers. The order is a comparison sort on (key,
// element number): ties go to the earlier element in both directions, which is the order a
// stable merge sort gives, in O(n log n) without a scratch copy of the elements.

#include "textsort.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "hooks.h"
#include "numconv.h"
#include "util.h"
#include "variable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace
{

bool isnumericbyte(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
}

uint64_t prefixof(const char *p, uint32_t length)
{
    uint64_t prefix = 0;
    uint32_t n = length < 8 ? length : 8;
    for (uint32_t i = 0; i < n; i++)
        prefix |= uint64_t((unsigned char)p[i]) << (56 - 8 * i);
    return prefix;
}

} // namespace

KXSortKeys::KXSortKeys(KXExecPoint &p_ep, Sort_type p_form, KXExpression *p_by)
    : ep(p_ep), by(p_by), form(p_form), casesensitive(p_ep.getcasesensitive())
{
    if (form != SRT_NUMERIC && form != SRT_DATETIME && form != SRT_INTERNATIONAL)
        form = SRT_TEXT;
    if (by != nullptr)
        keypoint = new KXExecPoint(ep);
}

KXSortKeys::~KXSortKeys()
{
    delete keypoint;
    delete datepoint;
}

void KXSortKeys::reserve(uint32_t n, size_t textbytes)
{
    try {
        if (form == SRT_TEXT || form == SRT_INTERNATIONAL) {
            textkeys.reserve(n);
            // Keys made by an expression may be any size; the elements' own texts are a guess.
            keytext.reserve(textbytes);
        } else {
            numberkeys.reserve(n);
        }
    } catch (const std::bad_alloc &) {
        // Growing as the keys come will report the failure.
    }
}

double KXSortKeys::numerickey(const KXString &text)
{
    uint32_t n = 0;
    while (n < text.length && isnumericbyte(text.sptr[n]))
        n++;
    double d;
    if (n == 0 || !KXU_stor8(KXString(text.sptr, n), d, false) || std::isnan(d))
        return KX_SORT_LOWEST;
    return d;
}

bool KXSortKeys::readdate(KXExecPoint &ep, double &r_seconds)
{
    // Any date or time form, to seconds (form 5).
    if (!KXhooks.convertdate(ep))
        return false;
    if (ep.getformat() == VF_NUMBER || ep.getformat() == VF_BOTH) {
        r_seconds = ep.getnvalue();
        return true;
    }
    return ep.getformat() == VF_STRING && KXU_stor8(ep.getsvalue(), r_seconds, false);
}

double KXSortKeys::datekey(const KXString &key)
{
    if (datepoint == nullptr)
        datepoint = new KXExecPoint(ep);
    datepoint->setsvalue(key);
    double seconds;
    if (!readdate(*datepoint, seconds) || std::isnan(seconds))
        return KX_SORT_LOWEST;
    return seconds;
}

bool KXSortKeys::add(const KXString &text)
{
    if (by == nullptr || KXeach == nullptr)
        return addkey(text);
    if (!KXeach->value.assign_string(text))
        return false;
    KXeach->synchronize(*keypoint, true);
    // A failing key is only an empty key: what its evaluation left in the error list (a thrown
    // text takes the list whatever the lock) must not stand for a later error.
    bool clean = KXeerror == nullptr || KXeerror->isempty();
    KXerrorlock++;
    Exec_stat stat = by->eval(*keypoint);
    KXerrorlock--;
    if (stat != ES_NORMAL && clean && KXeerror != nullptr && !KXeerror->isempty())
        KXeerror->clear();
    KXString key;
    Value_format f = keypoint->getformat();
    if (stat == ES_NORMAL && f != VF_ARRAY && f != VF_UNDEFINED && keypoint->tos() == ES_NORMAL)
        key = keypoint->getsvalue();
    return addkey(key);
}

bool KXSortKeys::addkey(const KXString &key)
{
    try {
        uint32_t index = nadded;
        if (form == SRT_NUMERIC || form == SRT_DATETIME) {
            double d = form == SRT_NUMERIC ? numerickey(key) : datekey(key);
            numberkeys.push_back({d, index});
        } else {
            size_t offset = keytext.size();
            keytext.resize(offset + key.length);
            char *dest = keytext.data() + offset;
            if (casesensitive) {
                if (key.length != 0)
                    memcpy(dest, key.sptr, key.length);
            } else {
                for (uint32_t i = 0; i < key.length; i++)
                    dest[i] = char(KXlowercasingtable[(unsigned char)key.sptr[i]]);
            }
            textkeys.push_back({prefixof(dest, key.length), offset, key.length, index});
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    nadded++;
    return true;
}

bool KXSortKeys::sort(Sort_type direction, std::vector<uint32_t> &order)
{
    bool descending = direction == SRT_DESCENDING;
    try {
        order.resize(nadded);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (form == SRT_NUMERIC || form == SRT_DATETIME) {
        auto ascending = [](const NumberKey &a, const NumberKey &b) {
            return a.key < b.key || (a.key == b.key && a.index < b.index);
        };
        auto descend = [](const NumberKey &a, const NumberKey &b) {
            return a.key > b.key || (a.key == b.key && a.index < b.index);
        };
        if (descending)
            std::sort(numberkeys.begin(), numberkeys.end(), descend);
        else
            std::sort(numberkeys.begin(), numberkeys.end(), ascending);
        for (uint32_t i = 0; i < nadded; i++)
            order[i] = numberkeys[i].index;
        return true;
    }

    const char *base = keytext.data();
    if (form == SRT_INTERNATIONAL) {
        auto compare = [base](const TextKey &a, const TextKey &b) {
            return KXU_compare_international(base + a.offset, a.length, base + b.offset, b.length);
        };
        auto ascending = [&](const TextKey &a, const TextKey &b) {
            int c = compare(a, b);
            return c < 0 || (c == 0 && a.index < b.index);
        };
        auto descend = [&](const TextKey &a, const TextKey &b) {
            int c = compare(a, b);
            return c > 0 || (c == 0 && a.index < b.index);
        };
        if (descending)
            std::sort(textkeys.begin(), textkeys.end(), descend);
        else
            std::sort(textkeys.begin(), textkeys.end(), ascending);
    } else {
        // Bytes over the keys' own lengths; a key that is the start of another comes first.
        auto compare = [base](const TextKey &a, const TextKey &b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix ? -1 : 1;
            uint32_t n = a.length < b.length ? a.length : b.length;
            if (n > 8) {
                int c = memcmp(base + a.offset + 8, base + b.offset + 8, n - 8);
                if (c != 0)
                    return c;
            }
            return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
        };
        auto ascending = [&](const TextKey &a, const TextKey &b) {
            int c = compare(a, b);
            return c < 0 || (c == 0 && a.index < b.index);
        };
        auto descend = [&](const TextKey &a, const TextKey &b) {
            int c = compare(a, b);
            return c > 0 || (c == 0 && a.index < b.index);
        };
        if (descending)
            std::sort(textkeys.begin(), textkeys.end(), descend);
        else
            std::sort(textkeys.begin(), textkeys.end(), ascending);
    }
    for (uint32_t i = 0; i < nadded; i++)
        order[i] = textkeys[i].index;
    return true;
}

// ---------------------------------------------------------------------------------------------

Exec_stat KXTextSort::sorttext(KXExecPoint &ep, const KXString &text, bool items, Sort_type direction,
                               Sort_type form, KXExpression *by)
{
    uint32_t length = text.length;
    // The elements are read from a copy: a key expression may change the text's owner.
    std::unique_ptr<char[]> source(new (std::nothrow) char[length != 0 ? length : 1]);
    if (source == nullptr) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    if (length != 0)
        memcpy(source.get(), text.sptr, length);
    const char *s = source.get();

    char delimiter = items ? ep.getitemdel() : '\n';
    if (items && delimiter == '\0') {
        ep.grabbuffer(source.release(), length);
        return ES_NORMAL;
    }

    struct Span {
        uint32_t start;
        uint32_t length;
    };
    std::vector<Span> spans;
    std::vector<uint32_t> order;
    std::unique_ptr<char[]> result;
    bool held = false; // lines: a last empty line takes no part and stays last
    {
        KXSortKeys keys(ep, form, by);
        try {
            uint32_t start = 0;
            for (;;) {
                const void *found = length > start ? memchr(s + start, delimiter, length - start) : nullptr;
                if (found == nullptr) {
                    spans.push_back({start, length - start});
                    break;
                }
                uint32_t stop = uint32_t(static_cast<const char *>(found) - s);
                spans.push_back({start, stop - start});
                start = stop + 1;
            }
        } catch (const std::bad_alloc &) {
            KXExecPoint::nomemory();
            return ES_ERROR;
        }
        if (!items && spans.back().length == 0) {
            spans.pop_back();
            held = true;
        }
        keys.reserve(uint32_t(spans.size()), length);
        for (const Span &p : spans)
            if (!keys.add(KXString(s + p.start, p.length))) {
                KXExecPoint::nomemory();
                return ES_ERROR;
            }
        if (!keys.sort(direction, order)) {
            KXExecPoint::nomemory();
            return ES_ERROR;
        }
    }

    result.reset(new (std::nothrow) char[length != 0 ? length : 1]);
    if (result == nullptr) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    char *out = result.get();
    for (size_t i = 0; i < order.size(); i++) {
        const Span &p = spans[order[i]];
        if (i != 0)
            *out++ = delimiter;
        memcpy(out, s + p.start, p.length);
        out += p.length;
    }
    if (held && !order.empty())
        *out++ = '\n';
    uint32_t resultlength = uint32_t(out - result.get());
    ep.grabbuffer(result.release(), resultlength);
    return ES_NORMAL;
}
