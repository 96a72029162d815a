// The process functions: shell, openProcesses and openProcessIDs.
#pragma once

#include "function.h"

// shell(command): the command's output; a non-zero exit status in the result.
class KXShell : public KXFunction
{
  public:
    ~KXShell() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr; // owned
};

// the openProcesses: the names of the open processes, one a line.
class KXOpenProcesses : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// the openProcessIDs: their process ids, one a line.
class KXOpenProcessIds : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};
