// The numeric functions: absolute value and truncation, square root, trigonometry, exponentials
// and logarithms, rounding (half away from zero and half to even), random integers, and the
// finance functions annuity and compound. All computation is in doubles through the C maths
// library; results are numbers.
#pragma once

#include "function.h"

// A function of one number computed by a maths-library call. With a domain test, a result that
// is not a number, or an error number the library set, fails with the domain error.
class KXUnaryMath : public KXFunction
{
  public:
    using Compute = double (*)(double);

    KXUnaryMath(Compute f, uint16_t parseerror, uint16_t argerror, uint16_t domainerror)
        : compute(f), parseerr(parseerror), argerr(argerror), domainerr(domainerror)
    {
    }
    ~KXUnaryMath() override;

    // "the F of x" or "F(x)"; the function's parse error when the argument cannot be read.
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *arg = nullptr; // owned
    const Compute compute;
    const uint16_t parseerr;
    const uint16_t argerr;
    const uint16_t domainerr; // 0: no domain test
};

// A function of two numbers, read first then second ("F(a, b)" only).
class KXBinaryMath : public KXFunction
{
  public:
    using Compute = double (*)(double, double);

    KXBinaryMath(Compute f, uint16_t parseerror, uint16_t firsterror, uint16_t seconderror,
                 uint16_t domainerror)
        : compute(f), parseerr(parseerror), firsterr(firsterror), seconderr(seconderror),
          domainerr(domainerror)
    {
    }
    ~KXBinaryMath() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *first = nullptr;  // owned
    KXExpression *second = nullptr; // owned
    const Compute compute;
    const uint16_t parseerr;
    const uint16_t firsterr;
    const uint16_t seconderr;
    const uint16_t domainerr; // 0: no domain test
};

class KXAbs : public KXUnaryMath
{
  public:
    KXAbs();
};

class KXTrunc : public KXUnaryMath
{
  public:
    KXTrunc();
};

class KXSqrt : public KXUnaryMath
{
  public:
    KXSqrt();
};

class KXSin : public KXUnaryMath
{
  public:
    KXSin();
};

class KXCos : public KXUnaryMath
{
  public:
    KXCos();
};

class KXTan : public KXUnaryMath
{
  public:
    KXTan();
};

class KXAsin : public KXUnaryMath
{
  public:
    KXAsin();
};

class KXAcos : public KXUnaryMath
{
  public:
    KXAcos();
};

class KXAtan : public KXUnaryMath
{
  public:
    KXAtan();
};

class KXExp : public KXUnaryMath
{
  public:
    KXExp();
};

// exp(x) - 1
class KXExp1 : public KXUnaryMath
{
  public:
    KXExp1();
};

class KXExp2 : public KXUnaryMath
{
  public:
    KXExp2();
};

class KXExp10 : public KXUnaryMath
{
  public:
    KXExp10();
};

class KXLn : public KXUnaryMath
{
  public:
    KXLn();
};

// log(x + 1)
class KXLn1 : public KXUnaryMath
{
  public:
    KXLn1();
};

class KXLog2 : public KXUnaryMath
{
  public:
    KXLog2();
};

class KXLog10 : public KXUnaryMath
{
  public:
    KXLog10();
};

class KXAtan2 : public KXBinaryMath
{
  public:
    KXAtan2();
};

// (1 - (1 + rate) ^ -periods) / rate
class KXAnnuity : public KXBinaryMath
{
  public:
    KXAnnuity();
};

// (1 + rate) ^ periods
class KXCompound : public KXBinaryMath
{
  public:
    KXCompound();
};

// round(x [, digits]) half away from zero, statRound(x [, digits]) half to even, at a decimal
// place: the scale is a power of the double just above 10.
class KXRounding : public KXFunction
{
  public:
    explicit KXRounding(bool toeven) : even(toeven) {}
    ~KXRounding() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *number = nullptr; // owned
    KXExpression *digits = nullptr; // owned, or null
    const bool even;
};

class KXRound : public KXRounding
{
  public:
    KXRound() : KXRounding(false) {}
};

class KXStatRound : public KXRounding
{
  public:
    KXStatRound() : KXRounding(true) {}
};

// random(n): an integer from 1 to n rounded, drawn from the engine's generator.
class KXRandom : public KXFunction
{
  public:
    ~KXRandom() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *limit = nullptr; // owned
};

// The number in a numeric argument: a number as it is, text read whole as a number (the empty
// text is 0). False for a failed evaluation, an array or text that is not a number.
bool KXF_evalnumber(KXExpression *exp, KXExecPoint &ep, double &r_number);
