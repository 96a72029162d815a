// KXParameter: one argument of a command or function call. It holds the argument expression and,
// once evaluated for a call, either the value to pass or the caller's variable (a plain variable
// argument), so that the called handler can bind a parameter by value or by reference ("@").
#pragma once

#include "kxtypes.h"
#include "variable.h"

#include <cstdint>

class KXParameter
{
  public:
    uint16_t line = 0;
    uint16_t column = 0;
    KXExpression *exp = nullptr;  // owned; null for an empty argument
    KXParameter *next = nullptr;  // not owned here: the owner of the list deletes the chain
    KXVariable *argvar = nullptr; // the caller's variable for a plain variable argument
    KXVariableValue value;        // the value stored for the call (set_argument)
    // The expression is a literal or constant, whose text outlives the compiled script: its
    // value is referred to, not copied, by the argument and by the parameter it binds.
    bool constant = false;
    // How a call site stages the argument for a handler (handlercall.cpp), set when the call
    // first runs: one of the call site's shortcuts, or 0 for the general evaluation.
    uint8_t staging = 0;

    KXParameter() = default;
    KXParameter(const KXParameter &) = delete;
    KXParameter &operator=(const KXParameter &) = delete;
    ~KXParameter();

    // Deletes a chain of arguments.
    static void deletelist(KXParameter *list);
    // A new argument holding a copy of the text, or the number, as the value to pass (the
    // arguments of messages the engine sends); null when memory ran out.
    static KXParameter *newtext(const KXString &text);
    static KXParameter *newnumber(double n);

    // Records the position and parses one expression, a comma ending it: PS_NORMAL, or PS_ERROR
    // after parse error 265.
    Parse_stat parse(KXScriptPoint &sp);
    // The value of the caller's variable passed as itself, else the stored value when there is
    // one, else the expression's value (execution error 380 at the argument's position when it
    // fails); no value and no expression give the empty value.
    Exec_stat eval(KXExecPoint &ep);
    // The variable a plain variable argument names, else null.
    KXVariable *evalvar(KXExecPoint &ep);
    // The argument's container (variable and value), else ES_ERROR.
    Exec_stat evalcontainer(KXExecPoint &ep, KXVariable *&var, KXVariableValue *&val);

    // Stores a copy of the exec point's value for the call and forgets any variable; the value
    // of a constant expression is referred to instead.
    void set_argument(KXExecPoint &ep, bool isconstant = false);
    // The same store into any value (an argument's, or a slot's staged for a call).
    static void storeargument(KXVariableValue &target, KXExecPoint &ep, bool isconstant);
    // Empties the stored value (before the argument is evaluated again).
    void clear_argument();
    void set_argument_var(KXVariable *var) { argvar = var; }
    KXVariable *eval_argument_var() const { return argvar; }
    // The argument as the called handler sees it: the variable's value when one was passed,
    // else the stored value; empty as the empty text with the number 0, an array borrowed.
    // Always ES_NORMAL.
    Exec_stat eval_argument(KXExecPoint &ep);
    // The argument's value into a parameter's variable: a constant's text referred to, any
    // other value copied (through an exec point nested in context). False when memory ran out.
    bool bind_argument(KXVariableValue &target, KXExecPoint &context);
};
