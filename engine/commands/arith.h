// The arithmetic commands add, subtract, multiply and divide: the in-place forms of the
// operators "+", "-", "*" and "/" on a variable, an array element, every element of an array,
// or any other container (a chunk, a field, a property).
#pragma once

#include "statement.h"

class KXArithmetic;
class KXChunk;
class KXExpression;
class KXProperty;
class KXVarref;

// The shared parse and execution; the commands differ in word order, operator and error
// numbers.
class KXArithCommand : public KXStatement
{
  public:
    // The error numbers of one command (0: the command has no such check).
    struct Errors {
        uint16_t parseexp;  // the number expression does not parse
        uint16_t parseprep; // the connecting word cannot be read
        uint16_t parsedest; // the destination does not parse
        uint16_t badexp;    // the number fails or is text that is not a number
        uint16_t baddest;   // the destination fails or holds text that is not a number
        uint16_t badarray;  // the operation on an array destination failed
        uint16_t mismatch;  // the number is an array, the destination is not
        uint16_t cantset;   // the result cannot be stored
        uint16_t range;     // an infinite result or a maths-library error
    };

    // op: the Operators number (+ 10, - 11, * 6, / 7). numberfirst: "add n to d" rather than
    // "multiply d by n". prep: the token type of the connecting word.
    KXArithCommand(int op, bool numberfirst, Token_type prep, const Errors &errors)
        : which(op), sourcefirst(numberfirst), preptype(prep), errs(errors)
    {
    }
    ~KXArithCommand() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    bool hasvariabledest() const { return destvar != nullptr; }
    bool getoverlap() const { return overlap; }

  private:
    Parse_stat parsedestination(KXScriptPoint &sp);
    // destination op number, or false with the error added (nothing stored).
    bool compute(double left, double right, double &result);
    Exec_stat execvariable(KXExecPoint &ep);
    Exec_stat execcontainer(KXExecPoint &ep);
    // exec when the number is not one held in place: evaluated through the exec point.
    Exec_stat execevaluated(KXExecPoint &ep);
    // exec but for the plain variables of plainvars.
    __attribute__((noinline)) Exec_stat execheld(KXExecPoint &ep);

    KXExpression *source = nullptr;      // owned: the number
    KXVarref *sourcevar = nullptr;       // source when it is a variable reference (read directly)
    KXArithmetic *sourcearith = nullptr; // source when it is an arithmetic operation (read as held)
    KXChunk *dest = nullptr;             // owned: a destination that is not a plain variable
    KXVarref *destvar = nullptr;         // owned: a variable destination, with its subscripts
    KXProperty *destprop = nullptr;      // the property dest names (owned by dest), or null
    bool overlap = false;                // the number and the destination share their root variable
    bool plainvars = false;              // add or subtract, number and destination plain variables
    const int which;
    const bool sourcefirst;
    const Token_type preptype;
    const Errors errs;
};

// add number [to | rel | relative] destination
class KXAdd : public KXArithCommand
{
  public:
    KXAdd();
};

// subtract number [from] destination
class KXSubtract : public KXArithCommand
{
  public:
    KXSubtract();
};

// multiply destination [by] number
class KXMultiply : public KXArithCommand
{
  public:
    KXMultiply();
};

// divide destination [by] number
class KXDivide : public KXArithCommand
{
  public:
    KXDivide();
};
