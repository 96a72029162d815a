// Functions that show the message machinery: the queued messages (pendingMessages) and the
// objects inserted into the front and back scripts (frontScripts, backScripts).
#pragma once

#include "function.h"

// pendingMessages: one line per queued message: id, due time, name, long id of the target.
class KXPendingMessages : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// frontScripts and backScripts: the long ids of the objects in the list, from its head.
class KXInsertScripts : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    explicit KXInsertScripts(bool p_front) : front(p_front) {}

  private:
    const bool front;
};

class KXFrontScripts : public KXInsertScripts
{
  public:
    KXFrontScripts() : KXInsertScripts(true) {}
};

class KXBackScripts : public KXInsertScripts
{
  public:
    KXBackScripts() : KXInsertScripts(false) {}
};
