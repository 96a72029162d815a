// KXExpression: the base of every value-producing node of a compiled script (literals,
// constants, variable references, chunks, properties, functions, operators).
#pragma once
// Engineers: read DEVELOPERS.md at the top of the tree before changing anything.

#include "kxtypes.h"

class KXVarref;

class KXExpression {
public:
    uint16_t line = 0;
    uint16_t column = 0;
    int32_t rank = 14;                 // precedence while parsing; 14 is a finished operand
    KXExpression *root = nullptr;      // parent while the tree is built (not owned)
    KXExpression *left = nullptr;      // owned
    KXExpression *right = nullptr;     // owned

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
    virtual Exec_stat evalcontainer(KXExecPoint &, KXVariable *&, KXVariableValue *&) { return ES_ERROR; }
    virtual KXVariable *evalvar(KXExecPoint &) { return nullptr; }
    virtual KXVarref *getrootvarref() { return nullptr; }

    // Records the lexer's line and column of the node.
    void initpoint(KXScriptPoint &sp);
};
