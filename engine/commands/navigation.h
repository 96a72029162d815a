// go, push and pop: moving to a card of this or another stack, and the pushed-cards list.
#pragma once

#include "chunk.h"
#include "keywords.h"
#include "statement.h"

class KXCard;
class KXStack;
class KXVisualEffect;

// go [invisible] <destination> [as <mode>] [in <window clause>] [without dialog]
//    [with [visual] [effect] <effect clause>]
class KXGo : public KXStatement
{
  public:
    KXGo() = default;
    ~KXGo() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    // The stack a text names: stack data (loaded), a stack by id (kind CHUNK_ID) or by name, or,
    // for kind CHUNK_EXPRESSION, a description of a stack or a card (the card is put in card).
    // Kind CT_STACK looks only for stacks and leaves the result alone when there is none. Null
    // when nothing is found, with "no such card" or "can't build stack from string" in an
    // empty result.
    static KXStack *findstack(KXExecPoint &ep, Chunk_term kind, KXCard *&card);

  private:
    // The "No such card" ending: the text goes into an empty result; the statement succeeds.
    static Exec_stat nosuchcard();
    // The destination and its clauses, up to a "with" that starts a visual effect.
    Parse_stat parsedestination(KXScriptPoint &sp);
    // Reads a component of kind otype after its object word, with the pending ordinal if any.
    Parse_stat parseref(KXScriptPoint &sp, Chunk_term otype, Chunk_term pending, KXCRef *&ref);

    KXCRef *background = nullptr;     // owned
    KXCRef *stack = nullptr;          // owned chain: the main stack first, then a substack
    KXCRef *card = nullptr;           // owned
    KXExpression *window = nullptr;   // owned: the value of "in window"
    KXVisualEffect *effect = nullptr; // owned: the "with visual effect" clause
    uint16_t mode = 16;               // Window_mode; 16: none given
    bool marked = false;
    bool visible = true;
    bool thisstack = false; // in the default stack's window
};

// push [recent] card | push <card reference>
class KXPush : public KXStatement
{
  public:
    KXPush() = default;
    ~KXPush() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *card = nullptr; // owned; null: the current card
    bool recent = false;
};

// pop card [into | after | before <container>]
class KXPop : public KXStatement
{
  public:
    KXPop() = default;
    ~KXPop() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Preposition_type prep = PT_UNDEFINED;
    KXChunk *dest = nullptr; // owned; null: go to the popped card
};
