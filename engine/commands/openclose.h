// open and close of named streams: files and drivers (the open-files table), processes,
// sockets and the print job; open of anything else is the go command.
#pragma once

#include "keywords.h"
#include "statement.h"

class KXChunk;

// open file | driver | process | socket | printing ...
class KXOpen : public KXStatement
{
  public:
    KXOpen() = default;
    ~KXOpen() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    // The socket form after the stream word: the name, the message and verification.
    Parse_stat parsesocket(KXScriptPoint &sp);
    Exec_stat execsocket(KXExecPoint &ep);

    KXExpression *name = nullptr;    // owned
    KXExpression *message = nullptr; // owned: the socket's callback message
    KXStatement *go = nullptr;       // owned: the words after open were a go statement
    uint16_t kind = 0;               // Open_word
    uint16_t mode = MODE_UPDATE;     // Mode_word
    bool textmode = true;
    bool datagram = false;
    bool secure = false;
    bool verify = true;
    bool dialog = false; // open printing with dialog
    bool sheet = false;  // ... as sheet
};

// close file | driver | process | socket <name>, close printing, close <stack>
class KXClose : public KXStatement
{
  public:
    KXClose() = default;
    ~KXClose() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *name = nullptr; // owned
    KXChunk *object = nullptr;    // owned: the stack of the stack form, or null for the default
    uint16_t kind = 4;            // no stream word: the stack form
};
