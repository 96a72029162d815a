// The numeric functions: argument reading, the maths-library calls with their domain test,
// rounding and random numbers.

#include "mathfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "osservices.h"
#include "scriptcontext.h"

#include <cmath>

// Reports no error itself: false covers a missing expression, a failed evaluation and a value that
// is no number, and each caller then raises its own error number. ep is overwritten on the way, so
// a caller must take r_number before evaluating its next argument.
bool KXF_evalnumber(KXExpression *exp, KXExecPoint &ep, double &r_number)
{
    if (exp == nullptr || exp->eval(ep) != ES_NORMAL)
        return false;
    return KXExecPoint_number(ep, r_number);
}

namespace
{

// The result of a maths-library call with a domain test: a pending error number or a result
// that is not a number fails (the error number is cleared either way).
bool indomain(double result)
{
    // Both tests are needed. An overflow such as exp(1000) gives infinity, which is not NaN and
    // shows only through the error number, while the NaN test covers a library that returns NaN
    // without setting one.
    if (KXS_geterrno() != 0 || std::isnan(result)) {
        KXS_seterrno(0);
        return false;
    }
    return true;
}

double mathabs(double x)
{
    return std::fabs(x);
}

double mathtrunc(double x)
{
    // Rounds toward zero: -2.7 goes up to -2 and 2.7 goes down to 2.
    return x < 0.0 ? std::ceil(x) : std::floor(x);
}

double mathsqrt(double x)
{
    return std::sqrt(x);
}

double mathsin(double x)
{
    return std::sin(x);
}

double mathcos(double x)
{
    return std::cos(x);
}

double mathtan(double x)
{
    return std::tan(x);
}

double mathasin(double x)
{
    return std::asin(x);
}

double mathacos(double x)
{
    return std::acos(x);
}

double mathatan(double x)
{
    return std::atan(x);
}

double mathexp(double x)
{
    return std::exp(x);
}

double mathexp1(double x)
{
    return std::exp(x) - 1.0;
}

double mathexp2(double x)
{
    return std::pow(2.0, x);
}

double mathexp10(double x)
{
    return std::pow(10.0, x);
}

double mathln(double x)
{
    return std::log(x);
}

double mathln1(double x)
{
    // The logarithm of x + 1, the inverse of mathexp1: 0 gives 0, and x has to be above -1 for a
    // finite result.
    return std::log(x + 1.0);
}

double mathlog2(double x)
{
    // Change of base by dividing natural logarithms: for 8 about 2.079 / 0.693, which is 3.
    return std::log(x) / std::log(2.0);
}

double mathlog10(double x)
{
    return std::log(x) / std::log(10.0);
}

double mathatan2(double y, double x)
{
    return std::atan2(y, x);
}

double mathannuity(double rate, double periods)
{
    // The present value of one unit paid at the end of each period: a rate of 0.1 over 2 periods
    // gives (1 - 0.8264) / 0.1, about 1.736.
    return (1.0 - std::pow(1.0 + rate, -periods)) / rate;
}

double mathcompound(double rate, double periods)
{
    // The growth of one unit: a rate of 0.1 over 2 periods gives 1.1 squared, 1.21.
    return std::pow(1.0 + rate, periods);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One and two numbers through the maths library

KXUnaryMath::~KXUnaryMath()
{
    delete arg;
}

// The single parse for the whole one-argument family; the subclass's constructor supplies the
// error number reported here.
Parse_stat KXUnaryMath::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &arg, the) != PS_NORMAL)
        return KXE_parseerror(parseerr, sp);
    return PS_NORMAL;
}

Exec_stat KXUnaryMath::eval(KXExecPoint &ep)
{
    double x;
    if (!KXF_evalnumber(arg, ep, x))
        return KXE_execerror(argerr, line, column);
    // A zero domainerr means the function has no domain test, so its result is stored as it comes.
    if (domainerr == 0) {
        ep.setnvalue(compute(x));
        return ES_NORMAL;
    }
    // Cleared just before the call, so that an error number left by earlier work is not blamed on
    // this function.
    KXS_seterrno(0);
    double result = compute(x);
    // The result is stored before the test, so ep holds it even when the domain error is returned.
    ep.setnvalue(result);
    if (!indomain(result))
        return KXE_execerror(domainerr, line, column);
    return ES_NORMAL;
}

KXBinaryMath::~KXBinaryMath()
{
    delete first;
    delete second;
}

// The "the" flag is ignored: two arguments are read whichever way the function was written.
Parse_stat KXBinaryMath::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get2params(sp, &first, &second) != PS_NORMAL)
        return KXE_parseerror(parseerr, sp);
    return PS_NORMAL;
}

Exec_stat KXBinaryMath::eval(KXExecPoint &ep)
{
    double a, b;
    // The arguments are evaluated in order through the same ep, the first being saved in a before
    // the second overwrites it. Each has its own error number, so a script can tell which one was
    // bad.
    if (!KXF_evalnumber(first, ep, a))
        return KXE_execerror(firsterr, line, column);
    if (!KXF_evalnumber(second, ep, b))
        return KXE_execerror(seconderr, line, column);
    if (domainerr == 0) {
        ep.setnvalue(compute(a, b));
        return ES_NORMAL;
    }
    KXS_seterrno(0);
    double result = compute(a, b);
    ep.setnvalue(result);
    if (!indomain(result))
        return KXE_execerror(domainerr, line, column);
    return ES_NORMAL;
}

// The constructor arguments are the function to call, then the parse, argument and domain error
// numbers. The 0 in last place switches the domain test off, as for trunc below.
KXAbs::KXAbs() : KXUnaryMath(mathabs, PE_ABS_BADPARAM, EE_ABS_BADSOURCE, 0) {}
KXTrunc::KXTrunc() : KXUnaryMath(mathtrunc, PE_TRUNC_BADPARAM, EE_TRUNC_BADSOURCE, 0) {}
KXSqrt::KXSqrt() : KXUnaryMath(mathsqrt, PE_SQRT_BADPARAM, EE_SQRT_BADSOURCE, EE_SQRT_DOMAIN) {}
KXSin::KXSin() : KXUnaryMath(mathsin, PE_SIN_BADPARAM, EE_SIN_BADSOURCE, EE_SIN_DOMAIN) {}
KXCos::KXCos() : KXUnaryMath(mathcos, PE_COS_BADPARAM, EE_COS_BADSOURCE, EE_COS_DOMAIN) {}
KXTan::KXTan() : KXUnaryMath(mathtan, PE_TAN_BADPARAM, EE_TAN_BADSOURCE, EE_TAN_DOMAIN) {}
KXAsin::KXAsin() : KXUnaryMath(mathasin, PE_ASIN_BADPARAM, EE_ASIN_BADSOURCE, EE_ASIN_DOMAIN) {}
KXAcos::KXAcos() : KXUnaryMath(mathacos, PE_ACOS_BADPARAM, EE_ACOS_BADSOURCE, EE_ACOS_DOMAIN) {}
KXAtan::KXAtan() : KXUnaryMath(mathatan, PE_ATAN_BADPARAM, EE_ATAN_BADSOURCE, EE_ATAN_DOMAIN) {}
KXExp::KXExp() : KXUnaryMath(mathexp, PE_EXP_BADPARAM, EE_EXP_BADSOURCE, EE_EXP_DOMAIN) {}
KXExp1::KXExp1() : KXUnaryMath(mathexp1, PE_EXP1_BADPARAM, EE_EXP1_BADSOURCE, EE_EXP1_DOMAIN) {}
KXExp2::KXExp2() : KXUnaryMath(mathexp2, PE_EXP2_BADPARAM, EE_EXP2_BADSOURCE, EE_EXP2_DOMAIN) {}
KXExp10::KXExp10() : KXUnaryMath(mathexp10, PE_EXP10_BADPARAM, EE_EXP10_BADSOURCE, EE_EXP10_DOMAIN) {}
KXLn::KXLn() : KXUnaryMath(mathln, PE_LN_BADPARAM, EE_LN_BADSOURCE, EE_LN_DOMAIN) {}
KXLn1::KXLn1() : KXUnaryMath(mathln1, PE_LN1_BADPARAM, EE_LN1_BADSOURCE, EE_LN1_DOMAIN) {}
KXLog2::KXLog2() : KXUnaryMath(mathlog2, PE_LOG2_BADPARAM, EE_LOG2_BADSOURCE, EE_LOG2_DOMAIN) {}
KXLog10::KXLog10() : KXUnaryMath(mathlog10, PE_LOG10_BADPARAM, EE_LOG10_BADSOURCE, EE_LOG10_DOMAIN) {}
// The first script argument is y and the second x, matching std::atan2, and the two argument
// errors follow the same order.
KXAtan2::KXAtan2() : KXBinaryMath(mathatan2, PE_ATAN2_BADPARAM, EE_ATAN2_BADY, EE_ATAN2_BADX, EE_ATAN2_DOMAIN)
{
}
KXAnnuity::KXAnnuity()
    : KXBinaryMath(mathannuity, PE_ANNUITY_BADPARAM, EE_ANNUITY_BADRATE, EE_ANNUITY_BADPERIODS, 0)
{
}
KXCompound::KXCompound()
    : KXBinaryMath(mathcompound, PE_COMPOUND_BADPARAM, EE_COMPOUND_BADRATE, EE_COMPOUND_BADPERIODS, 0)
{
}

// ---------------------------------------------------------------------------------------------
// round and statRound

KXRounding::~KXRounding()
{
    delete number;
    delete digits;
}

Parse_stat KXRounding::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    // digits stays null when the second argument is left out, and eval then rounds to a whole
    // number.
    if (get1or2params(sp, &number, &digits, the) != PS_NORMAL)
        return KXE_parseerror(PE_ROUND_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXRounding::eval(KXExecPoint &ep)
{
    // The digits come first. Their scale is a power of the double just above 10, so that a
    // decimal written to that place (1.005 at 2) scales to its half rather than just below it.
    double scale = 1.0;
    if (digits != nullptr) {
        double d;
        if (!KXF_evalnumber(digits, ep, d))
            return KXE_execerror(EE_ROUND_BADSOURCE, line, column);
        // 1.005 at 2 digits scales to just over 100.5, rounds to 101 and divides back to about
        // 1.01. Negative digits round to the left of the point: 1234 at -2 scales to about 12.34,
        // rounds to 12 and comes back as about 1200.
        scale = std::pow(std::nextafter(10.0, 11.0), d);
    }
    double x;
    if (!KXF_evalnumber(number, ep, x))
        return KXE_execerror(EE_ROUND_BADSOURCE, line, column);
    double y = x * scale;
    double r;
    if (!even) {
        // Halves move away from zero here: 2.5 gives 3 and -2.5 gives -3. NaN fails y >= 0.0, so
        // it is sent to this branch by name and stays NaN.
        r = (y >= 0.0 || std::isnan(y)) ? std::floor(y + 0.5) : std::ceil(y - 0.5);
    } else if (y >= 0.0 || std::isnan(y)) {
        // An exact half lands on an odd whole number: step back to the even one.
        y += 0.5;
        // 2.5 becomes 3.0, whose remainder is exactly 1, so the answer is 2; 3.5 becomes 4.0 and
        // stays 4; 2.7 becomes 3.2, is no exact half, and floors to 3.
        r = std::fmod(y, 2.0) == 1.0 ? y - 1.0 : std::floor(y);
    } else {
        y -= 0.5;
        // The mirror image for negatives: fmod keeps the sign of y, hence the comparison with -1.
        // -2.5 becomes -3.0 and steps back to -2, while -2.7 becomes -3.2 and gives -3.
        r = std::fmod(y, 2.0) == -1.0 ? y + 1.0 : std::ceil(y);
    }
    ep.setnvalue(r / scale);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// random

KXRandom::~KXRandom()
{
    delete limit;
}

Parse_stat KXRandom::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &limit, the) != PS_NORMAL)
        return KXE_parseerror(PE_RANDOM_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXRandom::eval(KXExecPoint &ep)
{
    double n;
    if (!KXF_evalnumber(limit, ep, n))
        return KXE_execerror(EE_RANDOM_BADSOURCE, line, column);
    // The limit is rounded half up before its range is checked: 6.4 counts as 6, 0.5 is accepted
    // as 1, and 0.4 becomes 0 and is refused.
    double m = std::floor(n + 0.5);
    // Also refuses a limit that is not a number.
    if (!(m >= 1.0 && m < 4294967296.0))
        return KXE_execerror(EE_RANDOM_BADSOURCE, line, column);
    // A draw from 0 up to but not including 1 gives a whole number from 1 to m: with m = 6, a draw
    // of 0.5 gives floor(3.0) + 1 = 4.
    ep.setnvalue(std::floor(KXU_drand() * m) + 1.0);
    return ES_NORMAL;
}
