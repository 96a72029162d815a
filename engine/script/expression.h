// KXExpression: the base of every value-producing node of a compiled script (literals,
// constants, variable references, chunks, properties, functions, operators).
#pragma once

#include "kxtypes.h"

class KXVarref;

class KXExpression
{
  public:
    uint16_t line = 0;
    uint16_t column = 0;
    int32_t rank = 14;             // precedence while parsing; 14 is a finished operand
    KXExpression *root = nullptr;  // parent while the tree is built (not owned)
    KXExpression *left = nullptr;  // owned
    KXExpression *right = nullptr; // owned

    KXExpression() = default;
    KXExpression(const KXExpression &) = delete;
    KXExpression &operator=(const KXExpression &) = delete;
    virtual ~KXExpression()
    {
        delete left;
        delete right;
    }

    virtual Parse_stat parse(KXScriptPoint &sp, bool the);
    virtual Exec_stat eval(KXExecPoint &) { return ES_ERROR; }
    // eval, also giving the variable value whose own contents ep then holds without a copy
    // (null when it holds anything else).
    virtual Exec_stat evalheld(KXExecPoint &ep, const KXVariableValue *&held)
    {
        held = nullptr;
        return eval(ep);
    }
    virtual Exec_stat evalcontainer(KXExecPoint &, KXVariable *&, KXVariableValue *&) { return ES_ERROR; }
    virtual KXVariable *evalvar(KXExecPoint &) { return nullptr; }
    virtual KXVarref *getrootvarref() { return nullptr; }

    // Records the lexer's line and column of the node.
    void initpoint(KXScriptPoint &sp);

    // Argument-list helpers for the parsers of built-in functions. Each answers PS_NORMAL on
    // success and PS_ERROR on failure; on failure nothing parsed is left behind.
    static const int MAX_EXP = 6;
    Parse_stat getexps(KXScriptPoint &sp, KXExpression *exps[], uint16_t &count);
    static void freeexps(KXExpression *exps[], uint16_t count);
    Parse_stat get0params(KXScriptPoint &sp);
    Parse_stat get0or1param(KXScriptPoint &sp, KXExpression **exp, bool the);
    Parse_stat get1param(KXScriptPoint &sp, KXExpression **exp, bool the);
    Parse_stat get1or2params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2, bool the);
    Parse_stat get2params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2);
    Parse_stat get2or3params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2, KXExpression **e3);
    Parse_stat get3params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2, KXExpression **e3);
    Parse_stat get4or5params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2, KXExpression **e3,
                             KXExpression **e4, KXExpression **e5);
    Parse_stat get6params(KXScriptPoint &sp, KXExpression **e1, KXExpression **e2, KXExpression **e3,
                          KXExpression **e4, KXExpression **e5, KXExpression **e6);

    // A parenthesised call argument list "(" [argument {"," argument}] ")" appended to *list
    // (no limit on the count; a comma just before ")" adds an empty argument). Errors 124, 122,
    // 125, 126. Defined with the argument class.
    static Parse_stat getparams(KXScriptPoint &sp, KXParameter **list);

    // Comparison shared by the comparison operators: evaluates left and right and orders them
    // (negative, 0, positive). Fails with execution error 198 (left) or 199 (right).
    bool compare(KXExecPoint &ep, int16_t &result, bool deep);
    // Orders two numbers: those within a relative 2.2e-15 of each other (or both that near 0)
    // are equal.
    static int compare_numbers(double n1, double n2);
    // Orders two values: numerically when both count as numbers, else as text.
    static int compare_values(KXExecPoint &a, KXExecPoint &b, KXExecPoint &context, bool deep);
    // Orders two array values; 32767 when a key of a is missing from b.
    static int compare_arrays(KXExecPoint &a, KXExecPoint &b, KXExecPoint &context);
};

// The setting explicitVariables: undeclared names are errors instead of new locals.
extern bool KXexplicitvariables;
