// read, write and seek on the streams that open put into the tables, and on the engine's own
// standard streams.
#pragma once

#include "keywords.h"
#include "openfiles.h"
#include "statement.h"

#include <string>

class KXVarref;

// read from file | driver | process | socket <name> | stdin [at <pos>] (for <n> [unit] |
// until <stop>) [in <time> [unit]] [with message <m>]
class KXRead : public KXStatement
{
  public:
    KXRead() = default;
    ~KXRead() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    uint16_t kind = 0; // Open_word
    KXExpression *name = nullptr;
    uint16_t cond = 0;            // RF_FOR, RF_UNTIL or RF_WITH
    KXExpression *stop = nullptr; // the count or the stop text
    uint16_t unit = UNIT_CHARACTER;
    KXExpression *maxwait = nullptr;
    Functions timeunit = F_TICKS;
    KXExpression *at = nullptr; // the position (files), or the message (sockets)
    bool atmessage = false;     // at holds the message
    KXVarref *it = nullptr;
    KXFileCache filecache;

    // The socket form, after the name was evaluated.
    Exec_stat readsocket(KXExecPoint &ep, const std::string &socketname);
};

// write <data> to file | driver | process | socket <name> | stdout | stderr [at <pos>] [as unit]
class KXWrite : public KXStatement
{
  public:
    KXWrite() = default;
    ~KXWrite() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    // The process form, after the name was evaluated.
    Exec_stat writeprocess(KXExecPoint &ep, const std::string &command);
    // The socket form, after the name was evaluated.
    Exec_stat writesocket(KXExecPoint &ep, const std::string &socketname);

    KXExpression *source = nullptr;
    uint16_t kind = 0;
    KXExpression *name = nullptr;
    uint16_t unit = UNIT_CHARACTER;
    KXExpression *at = nullptr; // the position (files), or the message (sockets)
    bool atmessage = false;     // at holds the message
};

// seek to | rel | relative | from <pos> in file <name>
class KXSeek : public KXStatement
{
  public:
    KXSeek() = default;
    ~KXSeek() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    uint16_t how = PT_TO; // PT_TO, PT_RELATIVE or PT_FROM
    KXExpression *where = nullptr;
    KXExpression *name = nullptr;
};
