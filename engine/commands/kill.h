// kill: sends a signal to a process that open process started, or to a process id.
#pragma once

#include "statement.h"

// kill [<signal>] process <name or id>
class KXKill : public KXStatement
{
  public:
    KXKill() = default;
    ~KXKill() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *sig = nullptr;  // owned; absent: 15
    KXExpression *name = nullptr; // owned
};
