// accept (listening sockets), request and reply (the engine's own Apple events).
#pragma once

#include "statement.h"

class KXVarref;

// accept [secure | datagram[s]] [connections] [on] [port] <port> [with] [message] <message>
//   [with verification | without verification]
class KXAccept : public KXStatement
{
  public:
    KXAccept() = default;
    ~KXAccept() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *port = nullptr;    // owned
    KXExpression *message = nullptr; // owned
    bool datagram = false;
    bool secure = false;
    bool verify = true;
};

// request <expression> [from] [of] [program | application | process] <program>
// request appleevent | ae class | data | id | returnid | sender [with [keyword] <keyword>]
class KXRequest : public KXStatement
{
  public:
    KXRequest() = default;
    ~KXRequest() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *expression = nullptr; // owned: the expression text to send
    KXExpression *program = nullptr;    // owned: the program, or the keyword of the event form
    KXVarref *it = nullptr;             // owned
    uint16_t part = 0;                  // the Apple event part asked for; 0 for the program form
};

// reply [error] <data> [with [keyword] <keyword>]
class KXReply : public KXStatement
{
  public:
    KXReply() = default;
    ~KXReply() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *data = nullptr;    // owned
    KXExpression *keyword = nullptr; // owned
    bool error = false;
};
