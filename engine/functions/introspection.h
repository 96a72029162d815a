// Functions with which a script looks at its own run: the arguments of the running handler
// (param, paramCount, params) and the result of the last command (the result).
#pragma once

#include "function.h"

// paramCount: the number of arguments passed to the running call of the handler it stands in.
class KXParamCount : public KXFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXHandler *handler = nullptr; // borrowed: the handler being compiled
};

// params: the running call rebuilt as text: name "a","b" or name("a","b") for a function.
class KXParams : public KXFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXHandler *handler = nullptr; // borrowed
};

// param(n): argument n of the running call (0: the handler's name).
class KXParam : public KXFunction
{
  public:
    ~KXParam() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXHandler *handler = nullptr;  // borrowed
    KXExpression *index = nullptr; // owned
};

// the result: the value of the result variable, by its kind.
class KXTheResult : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};
