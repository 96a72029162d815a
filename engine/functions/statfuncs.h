// The statistics functions average, max, median, min, standardDeviation and sum over numbers
// given as separate arguments, as one comma-separated list or as one array; and the matrix
// functions matrixMultiply and transpose over arrays keyed "row,column".
#pragma once

#include "function.h"

class KXParameter;
struct KXSortnode;

#include <vector>

// The aggregate functions: an argument list and one shared evaluator.
class KXAggregate : public KXFunction
{
  public:
    KXAggregate(int function, uint16_t parseerror, uint16_t execerror)
        : which(function), parseerr(parseerror), execerr(execerror)
    {
    }
    ~KXAggregate() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

    // The aggregate f (a Functions number: 9 average, 111 max, 115 median, 120 min, 194
    // stdDev, 196 sum, 0 only counts) of the numbers of the arguments; false after error 220
    // (an argument fails or is not a number) or 222 (a list item is not a number).
    bool evalparams(int f, KXExecPoint &ep, double &r_result);

  private:
    // One pass over the arguments feeding every number to the aggregate step of f: count and
    // running result; mean for stdDev; nodes collects the numbers for median.
    bool collect(int f, KXExecPoint &ep, uint32_t &count, double &result, double mean,
                 std::vector<KXSortnode> *nodes);

    KXParameter *params = nullptr; // owned chain
    const int which;
    const uint16_t parseerr;
    const uint16_t execerr;
};

class KXAverage : public KXAggregate
{
  public:
    KXAverage();
};

class KXMax : public KXAggregate
{
  public:
    KXMax();
};

class KXMedian : public KXAggregate
{
  public:
    KXMedian();
};

class KXMin : public KXAggregate
{
  public:
    KXMin();
};

// The sample deviation (divisor count - 1).
class KXStdDev : public KXAggregate
{
  public:
    KXStdDev();
};

class KXSum : public KXAggregate
{
  public:
    KXSum();
};

// matrixMultiply(a, b): the product of two complete two-dimensional arrays; empty when either
// value is not an array.
class KXMatrixMultiply : public KXFunction
{
  public:
    ~KXMatrixMultiply() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *first = nullptr;  // owned
    KXExpression *second = nullptr; // owned
};

// transpose(a): element r,c of a at key c,r; empty when a is not an array.
class KXTranspose : public KXFunction
{
  public:
    ~KXTranspose() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr; // owned
};
