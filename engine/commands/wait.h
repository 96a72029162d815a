// wait: pause the running handler for a time, until or while a condition holds, or until the
// next event, letting messages run meanwhile when asked to.
#pragma once

#include "keywords.h"
#include "statement.h"

// wait [for] <time> [unit] [with messages]; wait until|while <condition> [with messages];
// wait with messages
class KXWait : public KXStatement
{
  public:
    ~KXWait() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    uint16_t form = RF_FOR;           // a repeat-table number: for, until or while
    KXExpression *duration = nullptr; // owned: the time or the condition; null for an event wait
    Functions units = F_TICKS;
    bool messages = false;
};
