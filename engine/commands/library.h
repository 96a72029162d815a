// The lists that extend the message path: insert and remove (front and back scripts, and a
// shared group taken off a card), start using / stop using / library (the library stacks), and
// the other forms of start and stop that share their statements (editing a background, playing,
// moving, recording, dragging).
#pragma once

#include "keywords.h"
#include "statement.h"

class KXChunk;
class KXStack;

// insert [the] script of <object> into front|back
class KXInsert : public KXStatement
{
  public:
    ~KXInsert() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *target = nullptr; // owned
    uint16_t where = INSERT_BACK;
};

// remove [the] script [of] <object> from front|back; remove all <word> from front|back;
// remove <group> from <card>
class KXRemove : public KXStatement
{
  public:
    ~KXRemove() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Exec_stat removegroup(KXExecPoint &ep);

    KXChunk *target = nullptr; // owned
    KXChunk *card = nullptr;   // owned: the group form's card
    bool script = false;
    bool all = false;
    uint16_t where = INSERT_BACK;
};

// start using|library|editing|playing|player|me|moving|recording|drag ...
class KXStart : public KXStatement
{
  public:
    KXStart() = default;
    ~KXStart() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  protected:
    explicit KXStart(uint16_t p_mode) : mode(p_mode) {}

  private:
    uint16_t mode = 0;                 // a start-table number; 0 until parsed
    KXChunk *target = nullptr;         // owned: the object, or the stack named by reference
    KXExpression *stackname = nullptr; // owned: the stack named by an expression
};

// library <stack>: start using.
class KXLibrary : public KXStart
{
  public:
    KXLibrary() : KXStart(START_USING) {}
};

// stop (release) using|library|editing|moving|playing|player|recording|drag ...
class KXStop : public KXStatement
{
  public:
    ~KXStop() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    uint16_t mode = 0;
    KXChunk *target = nullptr;         // owned
    KXExpression *stackname = nullptr; // owned
};
