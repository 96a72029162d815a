// click, drag and type: mouse and keyboard input made by a script, fed to the default stack as if
// it came from the window system, with the global input state showing the simulated buttons,
// modifier keys and position while they run.
#pragma once

#include "statement.h"

class KXExpression;

// click [button <n>] at <point> [with <keys>]
class KXClickCmd : public KXStatement
{
  public:
    KXClickCmd() = default;
    ~KXClickCmd() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *button = nullptr;   // owned; null without "button"
    KXExpression *location = nullptr; // owned
    uint16_t mods = 0;                // modifier bits of the "with" clause
    uint16_t which = 1;               // the button pressed, from the button expression when given
};

// drag [button <n>] from <point> to <point> [with <keys>]
class KXDrag : public KXStatement
{
  public:
    KXDrag() = default;
    ~KXDrag() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *button = nullptr;   // owned; null without "button"
    KXExpression *startloc = nullptr; // owned
    KXExpression *endloc = nullptr;   // owned
    uint16_t mods = 0;
    uint16_t which = 1;
};

// type <text> [with <keys>]
class KXType : public KXStatement
{
  public:
    KXType() = default;
    ~KXType() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *text = nullptr; // owned
    uint16_t mods = 0;
};
