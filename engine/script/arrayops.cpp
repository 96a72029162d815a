// Whole-array operations: split and combine (by element or by column), union and intersection
// of keys, matrix transpose and product, aggregate functions over the elements, and
// element-wise arithmetic.

#include "array.h"
#include "error.h"
#include "execpoint.h"
#include "keywords.h"
#include "numconv.h"
#include "util.h"
#include "variable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// An element read as a number: number or both give the number, undefined and empty text 0, an
// array 0, other text through the reader (false when it is not a number).
bool elementnumber(const KXExecPoint &ep, const KXVariableValue &value, double &r_number)
{
    // The element keeps its own format; the number goes to r_number alone. From ep only the
    // convert-octals setting is used, and just for text.
    switch (value.format) {
    case VF_NUMBER:
    case VF_BOTH:
        r_number = value.nvalue;
        return true;
    case VF_STRING:
        if (value.svalue.length == 0) {
            r_number = 0.0;
            return true;
        }
        return KXU_stor8(value.svalue, r_number, ep.getconvertoctals());
    default:
        r_number = 0.0;
        return true;
    }
}

// Takes the return value of snprintf as the length; a negative one, its error result, gives an
// empty key instead of a huge unsigned length.
KXString keytext(const char *buffer, int length)
{
    return KXString(buffer, length > 0 ? uint32_t(length) : 0);
}

// "%d,%d" of a matrix position.
KXString matrixkey(char (&buffer)[32], int64_t row, int64_t column)
{
    // Row 2, column 5 gives "2,5". Two 32-bit numbers take at most 11 characters each, so with the
    // comma and the NUL 24 bytes are enough. The parameters are 64-bit to suit the loop counters
    // of the callers.
    return keytext(buffer, snprintf(buffer, sizeof buffer, "%d,%d", int32_t(row), int32_t(column)));
}

// Elements in table order.
template <typename F> void foreachentry(const KXVariableArray &array, F f)
{
    if (array.table == nullptr)
        return;
    for (uint32_t i = 0; i < array.tablesize; i++)
        for (KXHashentry *e = array.table[i]; e != nullptr;) {
            // Because next is read before the call, f may free e itself, but it must not free the
            // element after e or move elements to other buckets.
            KXHashentry *next = e->next; // f may remove e
            f(e);
            e = next;
        }
}

// A complete matrix of exactly two dimensions.
bool iscompletematrix(KXVariableArray &array)
{
    // A removal leaves the extents stale (null), so they are recomputed before they are tested.
    // Keys "1,1", "1,2" and "2,1" span 2 by 2, and 4 positions against 3 elements means not
    // complete.
    array.calcextents();
    return array.extents != nullptr && array.dimensions == 2 && !array.ismissingelement();
}

// Makes this table a fresh one of n buckets, freeing one it already had.
void freshtable(KXVariableArray &array, uint32_t n)
{
    // presethash does not free an old table, so freehash has to come first. Look-ups that add need
    // a bucket, hence at least one.
    if (array.table != nullptr)
        array.freehash();
    array.presethash(n != 0 ? n : 1);
}

} // namespace

// ---- split and combine ----

void KXVariableArray::split(const KXString &text, char elementdel, char keydel)
{
    // An existing table is kept: new parts are added to it, and a part whose key is already there
    // replaces that element's value.
    if (table == nullptr)
        presethash(8);
    const char *p = text.sptr;
    const char *end = text.sptr + text.length;
    uint32_t n = 0;
    while (p < end) {
        const char *stop = static_cast<const char *>(memchr(p, elementdel, size_t(end - p)));
        if (stop == nullptr)
            stop = end;
        KXString part(p, uint32_t(stop - p));
        n++;
        // Without a key delimiter the parts are numbered from 1, and empty parts count too: "a,,b"
        // gives 1 = a, 2 = empty, 3 = b. Ten digits and the NUL fit the 16 bytes.
        if (keydel == 0) {
            char buffer[16];
            KXString key = keytext(buffer, snprintf(buffer, sizeof buffer, "%u", n));
            lookuphash(key, false, true)->value.assign_string(part);
        } else {
            KXString key, rest;
            part.split(keydel, key, rest);
            // Keys taken from the text are matched exactly, so "A" and "a" become two elements.
            // When a key occurs twice, the later part wins.
            lookuphash(key, true, true)->value.assign_string(rest);
        }
        // A delimiter at the very end starts no further element.
        p = stop + 1;
    }
}

// Builds the text of each column in memory, row by row, and stores the columns under the keys 1,
// 2, ... only at the end. With LF and comma, the rows "a,b", "c" and "d,e,f" give column 1 = a, c,
// d; column 2 = b, empty, e; column 3 = empty, empty, f, with LF between the cells.
void KXVariableArray::split_column(const KXString &text, char rowdel, char columndel)
{
    if (table == nullptr)
        presethash(8);
    std::vector<std::string> columns;
    const char *p = text.sptr;
    const char *end = text.sptr + text.length;
    uint32_t row = 0;
    while (p < end) {
        const char *rowend = static_cast<const char *>(memchr(p, rowdel, size_t(end - p)));
        bool terminated = rowend != nullptr;
        if (!terminated)
            rowend = end;
        row++;
        size_t cell = 0;
        const char *c = p;
        for (;;) {
            const char *cellend = static_cast<const char *>(memchr(c, columndel, size_t(rowend - c)));
            bool last = cellend == nullptr;
            if (last)
                cellend = rowend;
            // The empty rest of a row opens no new column.
            if (last && cellend == c && cell >= columns.size())
                break;
            // A column first seen in row 3 starts with two row delimiters, the empty cells of rows
            // 1 and 2, so that its cells line up with the other columns.
            if (cell >= columns.size())
                columns.emplace_back(size_t(row - 1), rowdel);
            columns[cell].append(c, size_t(cellend - c));
            // Only a row that ended in a delimiter passes one on, so the columns end with a row
            // delimiter exactly when the text did.
            if (terminated)
                columns[cell].push_back(rowdel);
            cell++;
            if (last)
                break;
            c = cellend + 1;
        }
        // Columns this row has no cell for get an empty one.
        if (terminated)
            for (size_t j = cell; j < columns.size(); j++)
                columns[j].push_back(rowdel);
        p = rowend + 1;
    }
    for (size_t j = 0; j < columns.size(); j++) {
        char buffer[16];
        KXString key = keytext(buffer, snprintf(buffer, sizeof buffer, "%u", uint32_t(j + 1)));
        lookuphash(key, false, true)
            ->value.assign_string(KXString(columns[j].data(), uint32_t(columns[j].size())));
    }
}

// Collects the elements in nodes, sorts them by key and writes them into one buffer whose size is
// worked out beforehand. Keys a and b with values 1 and 2 give "a:1,b:2", or "1,2" when keydel is
// 0. The result has no NUL, and an empty array gives length 0 with a buffer that is still to be
// freed.
void KXVariableArray::combine(KXExecPoint &ep, char elementdel, char keydel, char *&r_text,
                              uint32_t &r_length)
{
    // Elements get their text form in place.
    unshare();
    uint32_t count = table != nullptr ? nfilled : 0;
    std::vector<KXSortnode> nodes(count);
    uint64_t size = 0;
    uint32_t n = 0;
    foreachentry(*this, [&](KXHashentry *e) {
        // Keeps the writes inside nodes, which was sized from nfilled and not from the chains.
        if (n >= count)
            return;
        e->value.ensure_string(ep);
        // An upper bound: an element needs its key, its text and at most two delimiters, and this
        // allows three bytes for the latter. The sum is 64-bit because the lengths are 32-bit.
        size += e->value.svalue.length + 2 + e->keylength + 1;
        nodes[n].svalue = e->key;
        nodes[n].data = e;
        n++;
    });
    KXU_sort(nodes.data(), n, 0, 7);

    char *text = new char[size != 0 ? size : 1];
    char *out = text;
    for (uint32_t i = 0; i < n; i++) {
        KXHashentry *e = static_cast<KXHashentry *>(nodes[i].data);
        if (keydel != 0) {
            memcpy(out, e->key, e->keylength);
            out += e->keylength;
            *out++ = keydel;
        }
        if (e->value.svalue.length != 0) {
            memcpy(out, e->value.svalue.sptr, e->value.svalue.length);
            out += e->value.svalue.length;
        }
        if (i + 1 < n)
            *out++ = elementdel;
    }
    r_text = text;
    r_length = uint32_t(out - text);
}

// The reverse of split_column: each element is a column, and its text is read one cell at a time.
// An array that does not qualify leaves r_text null and r_length 0.
void KXVariableArray::combine_column(KXExecPoint &ep, char rowdel, char columndel, char *&r_text,
                                     uint32_t &r_length)
{
    r_text = nullptr;
    r_length = 0;
    // Elements get their text form in place.
    unshare();
    calcextents();
    // Gaps between the keys are accepted: keys 2 and 5 give two neighbouring columns, with nothing
    // for 3 and 4.
    if (table == nullptr || extents == nullptr || dimensions != 1 || extents[0].minimum == 0 ||
        extents[0].maximum > 32767)
        return;

    // The columns in key order, each with its text and read position.
    struct Column {
        uint32_t number;
        const char *next;
        const char *end;
        bool done;
    };
    std::vector<std::pair<uint32_t, KXHashentry *>> keyed;
    foreachentry(*this, [&](KXHashentry *e) {
        uint32_t number;
        // An undefined element gives no column at all, whereas one with empty text gives a column
        // of empty cells.
        if (e->value.isundefined() || !KXU_stoui4(e->getkey(), number))
            return;
        keyed.emplace_back(number, e);
    });
    // Sorts by number, so 10 follows 9, which a text sort would not do. Keys that read as the same
    // number stay in table order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<uint32_t, KXHashentry *> &a,
                        const std::pair<uint32_t, KXHashentry *> &b) { return a.first < b.first; });
    std::vector<Column> columns;
    uint64_t size = 0;
    for (auto &k : keyed) {
        KXVariableValue &value = k.second->value;
        value.ensure_string(ep);
        // The columns point into the elements' own text, so the elements must stay unchanged until
        // the rows are written.
        columns.push_back({k.first, value.svalue.sptr, value.svalue.sptr + value.svalue.length, false});
        size += value.svalue.length;
    }

    std::string out;
    out.reserve(size_t(size + columns.size() + 1));
    size_t remaining = columns.size();
    // Each pass writes one row. Columns "a LF b" and "c" give "a,c" in the first pass, where the
    // second column finishes, and "b," in the next.
    while (remaining != 0) {
        for (size_t j = 0; j < columns.size(); j++) {
            Column &c = columns[j];
            if (!c.done) {
                const char *stop = static_cast<const char *>(memchr(c.next, rowdel, size_t(c.end - c.next)));
                if (stop == nullptr) {
                    out.append(c.next, size_t(c.end - c.next));
                    c.done = true;
                    remaining--;
                } else {
                    out.append(c.next, size_t(stop - c.next));
                    c.next = stop + 1;
                }
            }
            // Written for finished columns too, so a short column leaves empty cells and the later
            // ones keep their place.
            out.push_back(j + 1 < columns.size() ? columndel : rowdel);
        }
        // The row in which the last column finished ends the text without a delimiter.
        if (remaining == 0)
            out.pop_back();
    }

    // At least one byte is allocated, so a valid but empty result differs from the null of a
    // refused array.
    char *text = new char[out.size() != 0 ? out.size() : 1];
    if (!out.empty())
        memcpy(text, out.data(), out.size());
    r_text = text;
    r_length = uint32_t(out.size());
}

// ---- keys of two arrays ----

bool KXVariableArray::intersectarray(KXVariableArray &other)
{
    // Must come before the walk: removehash needs a table of this array's own, and the walk has to
    // run over that table rather than the shared one.
    unshare();
    foreachentry(*this, [&](KXHashentry *e) {
        // Keys match without regard to case, and the values kept are those of this array. If other
        // has no table, the result is empty.
        if (other.table == nullptr || other.lookuphash(e->getkey(), false, false) == nullptr)
            removehash(e);
    });
    return true;
}

bool KXVariableArray::unionarray(KXVariableArray &other)
{
    if (&other == this)
        return true;
    if (table == nullptr)
        presethash(8);
    foreachentry(other, [&](KXHashentry *e) {
        // The plain look-up comes first because the adding one also returns an existing element,
        // whose value the copy would then overwrite. Keys present in both arrays keep the value
        // they have here.
        if (lookuphash(e->getkey(), false, false) == nullptr)
            lookuphash(e->getkey(), false, true)->value.copy(e->value);
    });
    return true;
}

// ---- matrices ----

bool KXVariableArray::transpose(KXVariableArray &source)
{
    // Tested before freshtable, so a refused source leaves this array as it was. The source must
    // be another array, since freshtable frees the table here.
    if (&source == this || !iscompletematrix(source))
        return false;
    freshtable(*this, source.nfilled);
    const KXExtent rows = source.extents[0];
    const KXExtent cols = source.extents[1];
    // The counters are 64-bit so that they can step past a maximum of 2147483647 and end the loop.
    for (int64_t c = cols.minimum; c <= cols.maximum; c++)
        for (int64_t r = rows.minimum; r <= rows.maximum; r++) {
            char from[32], to[32];
            KXHashentry *e = source.lookuphash(matrixkey(from, r, c), false, false);
            if (e == nullptr)
                return false;
            // The value at "2,5" in the source is stored at "5,2" here.
            lookuphash(matrixkey(to, c, r), false, true)->value.copy(e->value);
        }
    return true;
}

bool KXVariableArray::matrixmultiply(KXExecPoint &ep, KXVariableArray &a, KXVariableArray &b)
{
    if (&a == this || &b == this)
        return false;
    // The number of columns in a must equal the number of rows in b. Up to this point the array is
    // unchanged; a failure further down leaves a partly filled result.
    if (!iscompletematrix(a) || !iscompletematrix(b) || a.getextent(1) != b.getextent(0))
        return false;
    // One bucket per cell of the result: 2 by 3 times 3 by 4 asks for 8. The cast matters because
    // two 16-bit values would multiply as signed int, which 65535 * 65535 overflows.
    freshtable(*this, uint32_t(a.getextent(0)) * b.getextent(1));
    const KXExtent arows = a.extents[0];
    const KXExtent inner = a.extents[1];
    const KXExtent bcols = b.extents[1];
    for (int64_t i = arows.minimum; i <= arows.maximum; i++)
        for (int64_t j = bcols.minimum; j <= bcols.maximum; j++) {
            double sum = 0.0;
            // k runs over the column numbers of a and serves as the row number in b, so the ranges
            // must agree, not just their sizes. With columns 1 to 3 and rows 0 to 2, the look-up
            // of row 3 finds nothing and the product fails.
            for (int64_t k = inner.minimum; k <= inner.maximum; k++) {
                char akey[32], bkey[32];
                KXHashentry *ea = a.lookuphash(matrixkey(akey, i, k), false, false);
                KXHashentry *eb = b.lookuphash(matrixkey(bkey, k, j), false, false);
                double x, y;
                if (ea == nullptr || eb == nullptr || !elementnumber(ep, ea->value, x) ||
                    !elementnumber(ep, eb->value, y))
                    return false;
                sum += x * y;
            }
            char key[32];
            lookuphash(matrixkey(key, i, j), false, true)->value.assign_real(sum);
        }
    return true;
}

// ---- aggregates and arithmetic ----

bool KXVariableArray::dofunc(KXExecPoint &ep, int32_t function, uint32_t &count, double &result, double mean,
                             KXSortnode *nodes)
{
    // foreachentry cannot be stopped, so once ok is false the remaining calls return at once.
    // count and result are not set here: the caller supplies their starting values, and after a
    // failure they reflect the elements handled before it.
    bool ok = true;
    foreachentry(*this, [&](KXHashentry *e) {
        double x;
        if (!ok)
            return;
        if (!elementnumber(ep, e->value, x)) {
            ok = false;
            return;
        }
        KXU_dofunc(function, count, result, x, mean, nodes);
    });
    return ok;
}

namespace
{

// left op right; for div, mod and wrap the quotient comes first and the remainder or wrap is
// taken only when it is finite and no math error is pending.
double arithmetic(int32_t op, double left, double right)
{
    // With 7 and 2, div gives 3 and mod gives 1; with -7 and 2, trunc and fmod give -3 and -1. For
    // a zero divisor the infinite or not-a-number quotient is returned as it is, so that
    // checkresult detects it.
    switch (op) {
    case O_TIMES:
        return left * right;
    case O_PLUS:
        return left + right;
    case O_MINUS:
        return left - right;
    case O_DIV: {
        double q = left / right;
        return (std::isfinite(q) && errno == 0) ? std::trunc(q) : q;
    }
    case O_MOD: {
        double q = left / right;
        return (std::isfinite(q) && errno == 0) ? std::fmod(left, right) : q;
    }
    case O_WRAP: {
        double q = left / right;
        return (std::isfinite(q) && errno == 0) ? KXU_fwrap(left, right) : q;
    }
    default:
        return left / right;
    }
}

// A result that is not a finite number (infinite either way, or not a number) or a pending math
// error fails the operation with 153 for a zero divisor, else 303.
bool checkresult(double result, double right)
{
    if (std::isfinite(result) && errno == 0)
        return true;
    // Cleared so that this error does not also fail a later operation.
    errno = 0;
    KXE_execerror(right == 0.0 ? EE_ARRAYOP_DIVZERO : EE_ARRAYOP_BADNUMBER, 0, 0);
    return false;
}

} // namespace

// Applies op in place, with the element as the left operand. An array operand supplies the right
// operand key by key, and elements without a partner in it stay as they are; any other operand is
// one number used for the whole array.
bool KXVariableArray::factorarray(KXExecPoint &ep, int32_t op)
{
    // checkresult treats a set errno as a failure, so a value left by earlier work would fail the
    // first element.
    errno = 0;
    unshare();
    if (ep.getformat() == VF_ARRAY) {
        KXVariableValue *operand = ep.getarray();
        if (operand == nullptr || !operand->isarray())
            return false;
        KXVariableArray &other = operand->array;
        // Every element there needs a partner here; checked before anything changes.
        bool paired = true;
        // A separate first pass, so that a missing key fails the operation with no value changed.
        // Later failures, such as text that is not a number, do not undo the elements already
        // computed.
        foreachentry(other, [&](KXHashentry *e) {
            if (paired && (table == nullptr || lookuphash(e->getkey(), false, false) == nullptr))
                paired = false;
        });
        if (!paired)
            return false;
        bool ok = true;
        foreachentry(other, [&](KXHashentry *e) {
            if (!ok)
                return;
            KXHashentry *mine = lookuphash(e->getkey(), false, false);
            double left, right;
            if (mine == nullptr || !elementnumber(ep, mine->value, left) ||
                !elementnumber(ep, e->value, right)) {
                ok = false;
                return;
            }
            double result = arithmetic(op, left, right);
            mine->value.assign_real(result);
            ok = checkresult(result, right);
        });
        return ok;
    }

    double right;
    // Read once before the walk, so an operand that is not a number fails with the elements
    // untouched.
    if (!KXExecPoint_operandnumber(ep, right))
        return false;
    bool ok = true;
    foreachentry(*this, [&](KXHashentry *e) {
        if (!ok)
            return;
        double left;
        if (!elementnumber(ep, e->value, left)) {
            ok = false;
            return;
        }
        // Undefined and empty elements were read as 0, so adding 5 turns them into the number 5.
        double result = arithmetic(op, left, right);
        e->value.assign_real(result);
        ok = checkresult(result, right);
    });
    return ok;
}
