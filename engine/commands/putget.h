// The statements that move values into places: put (into a container, or into the message
// box when none is named) and get (into the handler-local variable "it").
#pragma once

#include "keywords.h"
#include "operators.h"
#include "statement.h"

class KXChunk;
class KXVarref;

// put <value> [into | onto | after | before <container> | message [box]]
class KXPut : public KXStatement
{
  public:
    KXPut() = default;
    ~KXPut() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    Preposition_type getpreposition() const { return prep; }
    bool tomessagebox() const { return dest == nullptr; }
    bool getoverlap() const { return overlap; }

  private:
    // Replaces, or with after appends to, the message box and shows it.
    Exec_stat storemessagebox(KXExecPoint &ep);
    // exec when the value is not arithmetic's number stored whole: evaluated into the exec point.
    __attribute__((noinline)) Exec_stat execevaluated(KXExecPoint &ep);
    // The general path where the held store cannot store (KXArithmetic::storeheld).
    static Exec_stat generalpath(KXStatement *s, KXExecPoint &ep);

    KXExpression *source = nullptr;     // owned
    KXChunk *dest = nullptr;            // owned container reference; null: the message box
    KXVarref *wholevar = nullptr;       // dest's variable when dest is that variable whole (not owned)
    KXArithmetic *heldsource = nullptr; // arithmetic put into wholevar without subscripts (read as held)
    KXHeldStore heldstore;              // where heldsource stores: wholevar, else generalpath
    Preposition_type prep = PT_INTO;    // into, after or before
    bool overlap = false;               // source and container share their root variable
};

// get <value>: the value goes into "it".
class KXGet : public KXStatement
{
  public:
    KXGet() = default;
    ~KXGet() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr; // owned
    KXVarref *it = nullptr;         // owned
};
