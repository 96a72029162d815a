// Delivering messages from scripts: send and call (at once through the target's message path,
// or queued with a delay), send to another program, dispatch (with an explicit argument list,
// reporting in "it" whether anyone handled it), and cancel (a queued message, or printing).
#pragma once

#include "handlercall.h"
#include "keywords.h"
#include "kxstring.h"
#include "statement.h"

class KXChunk;
class KXHandler;
class KXParameter;
class KXVarref;

// The shared body of send and call; they differ only in whether the target's stack becomes the
// default stack while the message runs.
class KXMessage : public KXStatement
{
  public:
    ~KXMessage() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  protected:
    explicit KXMessage(bool p_send) : changedefault(p_send) {}

  private:
    Exec_stat execprogram(KXExecPoint &ep);
    // The name a message written as quoted text of one word sends, interned at the first run (so
    // that the handler lists remember their look-ups of it); null for any other message.
    const char *fixedname();

    KXHandler *handler = nullptr;      // the handler the statement was compiled in (borrowed)
    KXExpression *message = nullptr;   // owned
    KXChunk *target = nullptr;         // owned; null: the object whose script runs
    KXExpression *in = nullptr;        // owned: the delay, or the program's name
    KXExpression *eventtype = nullptr; // owned: the event class and id of a program target
    Functions units = F_TICKS;
    bool program = false;
    bool reply = true;
    bool changedefault;
    bool namefixed = false;         // whether fixedname has looked at the message
    const char *interned = nullptr; // what fixedname found
};

// send <message> [to <object> [in <time> [unit]]]; send <message> to program <name> ...
class KXSend : public KXMessage
{
  public:
    KXSend() : KXMessage(true) {}
};

// call <message> [to <object> [in <time> [unit]]]
class KXCall : public KXMessage
{
  public:
    KXCall() : KXMessage(false) {}
};

// dispatch <message> [to <object>] [with <argument>, ...]
class KXDispatchCmd : public KXStatement
{
  public:
    ~KXDispatchCmd() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *message = nullptr; // owned
    KXChunk *target = nullptr;       // owned
    KXParameter *params = nullptr;   // owned chain of the argument expressions
    KXArgchains chains;              // the arguments of the dispatches in progress
    KXVarref *it = nullptr;          // owned
    bool namefixed = false;          // whether the message was looked at for a fixed name
    const char *interned = nullptr;  // the name of a message written as quoted text, interned
};

// cancel <message id>; cancel printing
class KXCancel : public KXStatement
{
  public:
    ~KXCancel() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *id = nullptr; // owned; null for printing
};
