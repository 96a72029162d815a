// choose, edit, doMenu and reset: statements that act on the environment rather than on data.
#pragma once

#include "statement.h"

#include <cstdint>

class KXChunk;

// choose [the] <tool word> [<tool word> ...] [tool] | choose <expression>
class KXChoose : public KXStatement
{
  public:
    KXChoose() = default;
    ~KXChoose() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    uint16_t tool = 0;                  // the tool number of a tool word; 0 with an expression
    KXExpression *expression = nullptr; // owned, or null
};

// edit [the] script of <object>: any property word stands for "script".
class KXEdit : public KXStatement
{
  public:
    KXEdit() = default;
    ~KXEdit() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *target = nullptr; // owned
};

// doMenu <item>: runs the line of script that stands for one of the classic menu items.
class KXDoMenu : public KXStatement
{
  public:
    KXDoMenu() = default;
    ~KXDoMenu() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *item = nullptr; // owned
};

// reset [the] cursors | paint | printing | template<kind>
class KXReset : public KXStatement
{
  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    uint16_t which = 0; // the reset-table number
};
