// The statistics functions and the matrix functions.

#include "statfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "keywords.h"
#include "numconv.h"
#include "parameter.h"
#include "scriptpoint.h"
#include "util.h"
#include "variable.h"

#include <cmath>
#include <cstring>

namespace
{

// Aggregate steps that are not a function's own number.
const int AGGREGATE_COUNT = 0;

// The largest product matrixMultiply builds (rows of the first by columns of the second): far
// beyond any matrix a script computes with, and far below an allocation that cannot succeed.
const int64_t MAX_PRODUCT_ELEMENTS = int64_t(1) << 22;

// Compares with four fixed characters, so the locale plays no part and bytes above 127 never count
// as blank.
bool isblank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One number into the running state; median's numbers go into the nodes, which grow when an
// argument gave more numbers on this pass than on the counting one.
void step(int f, uint32_t &count, double &result, double x, double mean, std::vector<KXSortnode> *nodes)
{
    // Without nodes a median step does nothing and leaves count alone, which is why evalparams
    // counts with AGGREGATE_COUNT and not with F_MEDIAN.
    if (f == F_MEDIAN) {
        if (nodes == nullptr)
            return;
        // The slot at index count must exist before the step runs. The data pointer is fetched
        // after the resize because growing may move the nodes.
        if (count >= nodes->size())
            nodes->resize(size_t(count) + 1);
        KXU_dofunc(f, count, result, x, mean, nodes->data());
        return;
    }
    KXU_dofunc(f, count, result, x, mean, nullptr);
}

} // namespace

KXAggregate::~KXAggregate()
{
    KXParameter::deletelist(params);
}

Parse_stat KXAggregate::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    // The chain goes straight into params, so the destructor frees whatever it holds even when
    // parsing fails.
    if (getparams(sp, &params) != PS_NORMAL)
        return KXE_parseerror(parseerr, sp);
    return PS_NORMAL;
}

// Runs the shared evaluator for the function number given at construction. On failure the
// function's own code is reported after the more specific error from collect.
Exec_stat KXAggregate::eval(KXExecPoint &ep)
{
    double result;
    if (!evalparams(which, ep, result))
        return KXE_execerror(execerr, line, column);
    // A single array argument can leave that array in the exec point, so it is cleared before the
    // number goes in.
    if (ep.getformat() == VF_ARRAY)
        ep.clear();
    ep.setnvalue(result);
    return ES_NORMAL;
}

// Count and result belong to the caller and carry on from the values passed in. With no arguments
// they stay untouched and the pass succeeds. A lone argument may hold many numbers; with two or
// more, each must be one number.
bool KXAggregate::collect(int f, KXExecPoint &ep, uint32_t &count, double &result, double mean,
                          std::vector<KXSortnode> *nodes)
{
    if (params == nullptr)
        return true;

    if (params->next == nullptr) {
        // One argument: an array's elements, or a comma-separated list (always the comma).
        KXExpression *exp = params->exp;
        // A missing expression is treated as empty text, which holds no items and so adds nothing
        // to the count.
        if (exp == nullptr) {
            ep.setempty();
        } else if (exp->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_FUNCREF_BADPARAM, line, column);
            return false;
        }
        if (ep.getformat() == VF_ARRAY) {
            KXVariableArray &elements = ep.getarray()->getarray();
            // dofunc receives a bare pointer and cannot enlarge the vector, so room for all filled
            // elements is made first. The array may be larger now than on the counting pass, as
            // the argument has been evaluated again.
            if (f == F_MEDIAN && nodes != nullptr && size_t(count) + elements.getnfilled() > nodes->size())
                nodes->resize(size_t(count) + elements.getnfilled());
            if (!elements.dofunc(ep, f, count, result, mean,
                                 f == F_MEDIAN && nodes != nullptr ? nodes->data() : nullptr)) {
                KXE_execerror(EE_FUNCREF_BADPARAM, line, column);
                return false;
            }
            return true;
        }
        if (ep.getformat() == VF_UNDEFINED)
            ep.setempty();
        // The pointers below view the exec point's text, so nothing inside the loop may evaluate
        // into ep.
        const KXString &text = ep.getsvalue();
        const char *p = text.sptr;
        const char *end = p + text.length;
        while (p < end && isblank(*p))
            p++;
        // An empty item counts as 0, but a comma at the very end starts no further item: "1,,2"
        // gives 1, 0 and 2, while "1,2," gives just 1 and 2. Blanks before an item are skipped
        // here; those behind it go to KXU_stor8 with the number.
        while (p < end) {
            const char *comma = static_cast<const char *>(memchr(p, ',', size_t(end - p)));
            const char *itemend = comma != nullptr ? comma : end;
            KXString itemtext(p, uint32_t(itemend - p));
            double x = 0.0;
            // The length test comes first so that an empty item keeps x at 0 and is not refused as
            // a non-number. The error carries the item's own text, not the whole list.
            if (itemtext.length != 0 && !KXU_stor8(itemtext, x, ep.getconvertoctals())) {
                KXE_execerror(EE_FUNCTION_NAN, 0, 0, itemtext);
                return false;
            }
            step(f, count, result, x, mean, nodes);
            if (comma == nullptr)
                break;
            p = comma + 1;
            while (p < end && isblank(*p))
                p++;
        }
        return true;
    }

    // Several arguments: each one number.
    for (KXParameter *param = params; param != nullptr; param = param->next) {
        double x = 0.0;
        if (param->exp != nullptr) {
            // An array is refused here, since it stands for one number only when it is the sole
            // argument. A missing or undefined argument counts as 0.
            if (param->exp->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.ton() != ES_NORMAL) {
                KXE_execerror(EE_FUNCREF_BADPARAM, line, column);
                return false;
            }
            x = ep.getformat() == VF_UNDEFINED ? 0.0 : ep.getnvalue();
        }
        step(f, count, result, x, mean, nodes);
    }
    return true;
}

// Starts each aggregate from count 0 and result 0, so a call without arguments yields 0 for all of
// them. Standard deviation and median need two passes; the rest need one.
bool KXAggregate::evalparams(int f, KXExecPoint &ep, double &r_result)
{
    uint32_t count = 0;
    double result = 0.0;
    switch (f) {
    case F_STDDEV: {
        // The mean first: every argument is evaluated twice.
        double mean;
        // The recursive call keeps its own count and result, so the second pass starts from zero.
        // For 2, 4 and 6 the mean is 4, the squared deviations add up to 8, and the root of 8 / 2
        // is 2.
        if (!evalparams(F_AVERAGE, ep, mean) || !collect(f, ep, count, result, mean, nullptr))
            return false;
        // One number has no deviation (the formula would divide 0 by 0).
        r_result = count > 1 ? std::sqrt(result / double(count - 1)) : 0.0;
        return true;
    }
    case F_MEDIAN: {
        // Counted first, then collected: every argument is evaluated twice.
        uint32_t n = 0;
        double unused = 0.0;
        if (!collect(AGGREGATE_COUNT, ep, n, unused, 0.0, nullptr))
            return false;
        // Sized by the counting pass, yet an argument may give a different number of values when
        // evaluated again. More values make the vector grow; fewer leave spare nodes, so the code
        // below goes by count and not by nodes.size().
        std::vector<KXSortnode> nodes(n);
        if (!collect(f, ep, count, result, 0.0, &nodes))
            return false;
        // Must come before the middle is picked: with count 0 the even branch would index count /
        // 2 - 1, which wraps around.
        if (count == 0) {
            r_result = 0.0;
            return true;
        }
        KXU_sort(nodes.data(), count, 0, SORT_NUMERIC);
        // Of three sorted values index 1 is taken; of four, the mean of indexes 1 and 2, so 1, 3,
        // 5, 9 gives 4.
        if (count % 2 != 0)
            r_result = nodes[count / 2].nvalue;
        else
            r_result = (nodes[count / 2 - 1].nvalue + nodes[count / 2].nvalue) / 2.0;
        return true;
    }
    default:
        if (!collect(f, ep, count, result, 0.0, nullptr))
            return false;
        // The count test keeps an average over no numbers at 0 instead of dividing by zero.
        r_result = (f == F_AVERAGE && count != 0) ? result / count : result;
        return true;
    }
}

// The subclasses differ just in these three values: the function number that picks the branch in
// evalparams, and the codes that parse and eval report.
KXAverage::KXAverage() : KXAggregate(F_AVERAGE, PE_AVERAGE_BADPARAM, EE_AVERAGE_BADPARAM) {}
KXMax::KXMax() : KXAggregate(F_MAX, PE_MAX_BADPARAM, EE_MAX_BADPARAM) {}
KXMedian::KXMedian() : KXAggregate(F_MEDIAN, PE_MEDIAN_BADPARAM, EE_MEDIAN_BADPARAM) {}
KXMin::KXMin() : KXAggregate(F_MIN, PE_MIN_BADPARAM, EE_MIN_BADPARAM) {}
KXStdDev::KXStdDev() : KXAggregate(F_STDDEV, PE_STDDEV_BADPARAM, EE_STDDEV_BADPARAM) {}
KXSum::KXSum() : KXAggregate(F_SUM, PE_SUM_BADPARAM, EE_SUM_BADPARAM) {}

// ---------------------------------------------------------------------------------------------
// matrixMultiply

KXMatrixMultiply::~KXMatrixMultiply()
{
    delete first;
    delete second;
}

Parse_stat KXMatrixMultiply::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get2params(sp, &first, &second) != PS_NORMAL)
        return KXE_parseerror(PE_MATRIXMULT_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXMatrixMultiply::eval(KXExecPoint &ep)
{
    if (first->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_MATRIXMULT_BADSOURCE, line, column);
    // The first array is taken out of the exec point as a private copy: evaluating the second
    // argument may change the variable it came from.
    KXVariableValue *a = nullptr;
    if (ep.getformat() == VF_ARRAY) {
        ep.grabarray();
        a = ep.getarray();
        // Passing false leaves ownership with this method, so the clear below does not free the
        // array, and each exit from here on has to delete a.
        ep.setarray(a, false);
    }
    ep.clear();
    // The second argument gets an exec point of its own, so ep stays empty and can be returned as
    // it is when either value is not an array.
    KXExecPoint ep2(ep);
    if (second->eval(ep2) != ES_NORMAL) {
        delete a;
        return KXE_execerror(EE_MATRIXMULT_BADSOURCE, line, column);
    }
    if (a == nullptr || ep2.getformat() != VF_ARRAY) {
        delete a;
        return ES_NORMAL; // the empty value
    }
    KXVariableArray &left = a->getarray();
    KXVariableArray &right = ep2.getarray()->getarray();
    // The extents have to be calculated before the lists and dimensions are read.
    left.calcextents();
    right.calcextents();
    const KXExtent *le = left.getextentlist();
    const KXExtent *re = right.getextentlist();
    // Only a pair of two-dimensional arrays is measured here; other shapes go on to
    // matrixmultiply, whose refusal becomes the mismatch error.
    if (le != nullptr && re != nullptr && left.getdimensions() == 2 && right.getdimensions() == 2) {
        // Extents include both ends, hence the + 1: keys 1 to 3 make 3 rows. Widening comes before
        // the subtraction so that far-apart keys do not overflow. A 2048 by 2048 product just
        // meets the limit of 4194304 elements.
        int64_t rows = int64_t(le[0].maximum) - le[0].minimum + 1;
        int64_t columns = int64_t(re[1].maximum) - re[1].minimum + 1;
        if (rows * columns > MAX_PRODUCT_ELEMENTS) {
            delete a;
            return KXE_execerror(EE_MATRIXMULT_MISMATCH, line, column);
        }
    }
    KXVariableValue *product = new KXVariableValue;
    product->assign_new_array(8);
    bool ok = product->getarray().matrixmultiply(ep, left, right);
    // left refers into a, so a can go only after the multiplication.
    delete a;
    if (!ok) {
        delete product;
        return KXE_execerror(EE_MATRIXMULT_MISMATCH, line, column);
    }
    // Passing true hands the product to the exec point, so it must not be deleted here.
    ep.setarray(product, true);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// transpose

KXTranspose::~KXTranspose()
{
    delete source;
}

Parse_stat KXTranspose::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &source, the) != PS_NORMAL)
        return KXE_parseerror(PE_TRANSPOSE_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXTranspose::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_TRANSPOSE_BADSOURCE, line, column);
    if (ep.getformat() != VF_ARRAY) {
        ep.clear();
        return ES_NORMAL;
    }
    // The result is built apart because the source still sits in the exec point while it is read;
    // setarray replaces it once the transposition has succeeded.
    KXVariableValue *result = new KXVariableValue;
    result->assign_new_array(8);
    if (!result->getarray().transpose(ep.getarray()->getarray())) {
        delete result;
        return KXE_execerror(EE_TRANSPOSE_MISMATCH, line, column);
    }
    ep.setarray(result, true);
    return ES_NORMAL;
}
