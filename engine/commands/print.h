// print: puts cards on the pages of the print job (one card, a number of cards, all or the
// marked cards of a stack, an area of a card, or a card scaled into a rectangle of the page);
// print break starts a new page. The layout and the job belong to the printer.
#pragma once

#include "statement.h"

#include <cstdint>

class KXChunk;
class KXExpression;

class KXPrint : public KXStatement
{
  public:
    enum Mode : uint8_t {
        PRINT_ALL = 1,
        PRINT_BREAK = 2,
        PRINT_CARD = 3,
        PRINT_MARKED = 4,
        PRINT_COUNT = 5,
    };

    KXPrint() = default;
    ~KXPrint() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Parse_stat parsearea(KXScriptPoint &sp);

    uint8_t mode = PRINT_CARD;
    KXChunk *target = nullptr;     // the card or stack, or null
    KXExpression *count = nullptr; // the number of cards
    KXExpression *from = nullptr;
    KXExpression *to = nullptr;
    KXExpression *rect = nullptr; // into this rectangle of the page
};
