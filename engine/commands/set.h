// The set command: assigns a value to a property of an object, a chunk or the engine.
#pragma once

#include "statement.h"

class KXExpression;
class KXProperty;

// set [the] <property> [of <object or chunk>] to <value>
class KXSet : public KXStatement
{
  public:
    KXSet() = default;
    ~KXSet() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    KXProperty *getproperty() const { return target; }
    KXExpression *getvalue() const { return value; }

  private:
    KXProperty *target = nullptr;  // owned
    KXExpression *value = nullptr; // owned
};
