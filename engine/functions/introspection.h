// Functions with which a script looks at the language and at its own run: the lists of command,
// function, property and constant names, the globals, the variables in scope, the arguments of
// the running handler (param, paramCount, params) and the result of the last command.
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

// commandNames, functionNames, propertyNames and constantNames: the words of the keyword tables,
// one a line, in table order.
class KXCommandNames : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXFunctionNames : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXPropertyNames : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXConstantNames : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// globals (globalNames): the names of the globals that hold a value, separated by commas.
class KXGlobals : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// localNames and variableNames: the handler's parameters, its locals and the script locals,
// one group a line; variableNames adds a line of the globals the handler can see.
class KXLocals : public KXFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    bool withglobals = false;

  private:
    KXHandler *handler = nullptr; // borrowed
};

class KXVariables : public KXLocals
{
  public:
    KXVariables() { withglobals = true; }
};
