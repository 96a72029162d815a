// The sort of lines and items: the keys of the elements (text, international, numeric or
// dateTime, optionally computed by a key expression with the element in "each") and their
// stable order in either direction. The sort command sorts text outside fields with
// KXTextSort::sorttext; a field sorts its paragraphs with KXSortKeys and applies the order itself.
#pragma once

#include "kxstring.h"
#include "kxtypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Direction and key type of a sort (the numbers of the sort words that choose them).
enum Sort_type {
    SRT_UNDEFINED = 0,
    SRT_TEXT = 7,
    SRT_NUMERIC = 8,
    SRT_INTERNATIONAL = 9,
    SRT_DATETIME = 10,
    SRT_ASCENDING = 11,
    SRT_DESCENDING = 12,
};

// The key a numeric or dateTime sort gives an element that is not a number or not a date: the
// most negative finite double, so such elements come before every number.
constexpr double KX_SORT_LOWEST = -1.7976931348623157e308;

// The keys of the elements of one sort, added in element order, and their sorted order.
class KXSortKeys
{
  public:
    // form: any key type (an unknown one sorts as text). by: the key expression or null (not
    // owned); it is evaluated in a copy of ep, which must outlive this object.
    KXSortKeys(KXExecPoint &ep, Sort_type form, KXExpression *by);
    KXSortKeys(const KXSortKeys &) = delete;
    KXSortKeys &operator=(const KXSortKeys &) = delete;
    ~KXSortKeys();

    // Room for n elements whose texts add up to about textbytes.
    void reserve(uint32_t n, size_t textbytes);
    // The key of the next element, whose text is given. With a key expression the text goes into
    // "each" and the expression is evaluated with errors suppressed; a failing key is empty.
    // False when memory runs out (the sort cannot be done).
    bool add(const KXString &text);
    uint32_t count() const { return nadded; }

    // The element numbers (0-based, in adding order) in sorted order: ascending unless direction
    // is SRT_DESCENDING; equal keys keep their adding order in both directions. False when
    // memory runs out.
    bool sort(Sort_type direction, std::vector<uint32_t> &order);

    // The key of a text without a key expression (exposed for tests): text keys are the text,
    // lower-cased through the case table unless casesensitive; numeric keys the leading run of
    // digits, ".", "+" and "-" read as a number, else KX_SORT_LOWEST.
    static double numerickey(const KXString &text);

    // Reads the exec point's value as a date or time in any form and gives it as seconds; false
    // when it is not one. dateTime keys are read with it. The date conversions are reached
    // through the hooks (hooks.h).
    static bool readdate(KXExecPoint &ep, double &r_seconds);

  private:
    struct TextKey {
        uint64_t prefix; // the first 8 bytes, big-endian, zero-padded: most comparisons end here
        size_t offset;   // in keytext
        uint32_t length;
        uint32_t index;
    };
    struct NumberKey {
        double key;
        uint32_t index;
    };

    bool addkey(const KXString &key);
    double datekey(const KXString &key);

    KXExecPoint &ep;
    KXExecPoint *keypoint = nullptr;  // owned: where the key expression is evaluated
    KXExecPoint *datepoint = nullptr; // owned: where dateTime keys are read
    KXExpression *by;
    Sort_type form;
    bool casesensitive;
    uint32_t nadded = 0;
    std::vector<char> keytext; // text keys, one after another
    std::vector<TextKey> textkeys;
    std::vector<NumberKey> numberkeys;
};

class KXTextSort
{
  public:
    // Sorts the lines (items false) or the items of text as a field sorts its text, and puts the
    // new text into ep as its value. Lines are cut at line feeds; a last line that is empty takes
    // no part and stays last. Items are cut at every item delimiter of ep and joined with it
    // again; with the NUL delimiter the text stays as it is. The text may be ep's own value.
    // ES_ERROR (with the out-of-memory error) when memory runs out; ep is then unchanged.
    static Exec_stat sorttext(KXExecPoint &ep, const KXString &text, bool items, Sort_type direction,
                              Sort_type form, KXExpression *by);
};
