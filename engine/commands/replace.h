// replace, and the small commands: enable, disable, hilite, unhilite (dehilite), define,
// undefine, undo, redo, beep and breakpoint.
#pragma once

#include "properties.h"
#include "statement.h"

class KXChunk;
class KXExpression;

// replace pattern [with] replacement [in] container: every occurrence, left to right.
class KXReplace : public KXStatement
{
  public:
    ~KXReplace() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *pattern = nullptr;     // owned
    KXExpression *replacement = nullptr; // owned
    KXChunk *container = nullptr;        // owned
};

// enable, disable, hilite and unhilite: one Boolean property of the first target (an object,
// or a menu item of a button).
class KXChangeProp : public KXStatement
{
  public:
    KXChangeProp(Properties p, bool v) : prop(p), value(v) {}
    ~KXChangeProp() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *targets = nullptr; // owned chain
    const Properties prop;
    const bool value;
};

class KXEnable : public KXChangeProp
{
  public:
    KXEnable() : KXChangeProp(P_DISABLED, false) {}
};

class KXDisable : public KXChangeProp
{
  public:
    KXDisable() : KXChangeProp(P_DISABLED, true) {}
};

class KXHilite : public KXChangeProp
{
  public:
    KXHilite() : KXChangeProp(P_HILITE, true) {}
};

class KXUnhilite : public KXChangeProp
{
  public:
    KXUnhilite() : KXChangeProp(P_HILITE, false) {}
};

// define and undefine name [of] object: accepted, and they do nothing.
class KXCustomProp : public KXStatement
{
  public:
    ~KXCustomProp() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *target = nullptr; // owned
};

class KXDefine : public KXCustomProp
{
};

class KXUndefine : public KXCustomProp
{
};

// undo: undoes the last recorded edit, if any.
class KXUndoCmd : public KXStatement
{
  public:
    Exec_stat exec(KXExecPoint &ep) override;
};

// redo: does nothing.
class KXRedo : public KXStatement
{
  public:
    Exec_stat exec(KXExecPoint &ep) override;
};

// beep [count]: the count's beeps, half a second apart.
class KXBeep : public KXStatement
{
  public:
    ~KXBeep() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *times = nullptr; // owned; null for one beep
};

// breakpoint: hands control to the debugger.
class KXBreakPoint : public KXStatement
{
  public:
    Exec_stat exec(KXExecPoint &ep) override;
};
