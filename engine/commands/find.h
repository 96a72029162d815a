// find, mark and unmark: searching the cards of the default stack for text, and marking cards
// one at a time, all at once, by a condition or by a find. The card loops are the stack's.
#pragma once

#include "keywords.h"
#include "statement.h"

class KXChunk;
class KXExpression;

// find [normal | whole | string | word | words | chars | characters] <text> [in <field>]
class KXFind : public KXStatement
{
  public:
    KXFind() = default;
    ~KXFind() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Find_word mode = FIND_NORMAL;
    KXExpression *text = nullptr; // owned
    KXChunk *field = nullptr;     // owned; null when no field is named
};

// mark | unmark <card>
// mark | unmark all cards
// mark | unmark cards where <condition>
// mark | unmark cards by finding [<mode>] <text> [in <field>]
class KXMarking : public KXStatement
{
  public:
    ~KXMarking() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  protected:
    explicit KXMarking(bool on) : mark(on) {}

  private:
    KXExpression *where = nullptr;  // owned condition of "where"
    KXExpression *tofind = nullptr; // owned text of "by finding"
    KXChunk *field = nullptr;       // owned field of "by finding ... in"
    KXChunk *card = nullptr;        // owned reference of the single-card form
    Find_word mode = FIND_NORMAL;
    bool mark; // mark (true) or unmark
};

class KXMarkCommand : public KXMarking
{
  public:
    KXMarkCommand() : KXMarking(true) {}
};

class KXUnmark : public KXMarking
{
  public:
    KXUnmark() : KXMarking(false) {}
};
