// save, compact and revert: writing a stack's file, tidying a stack's storage, and reloading the
// front stack from its file.
#pragma once

#include "statement.h"

class KXChunk;
class KXExpression;

// save stack [as path]: the stack's whole file (its main stack's), to its own file or to path.
class KXSave : public KXStatement
{
  public:
    ~KXSave() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *target = nullptr;        // owned
    KXExpression *filename = nullptr; // owned; null without "as"
};

// compact stack: drops the per-card data and card-only groups that no card shows.
class KXCompact : public KXStatement
{
  public:
    ~KXCompact() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *target = nullptr; // owned
};

// revert: the front stack's main stack is deleted and loaded again from its file.
class KXRevert : public KXStatement
{
  public:
    Exec_stat exec(KXExecPoint &ep) override;
};
