// The convert command: rewrites a date, a time or both from one form into another.
#pragma once

#include "statement.h"

#include <cstdint>

class KXChunk;
class KXExpression;
class KXVarref;

// convert <container> | <expression> [from <format> [and <format>]] to <format> [and <format>]
// A container receives the converted value, an expression's goes into "it"; a value that is
// not a date leaves both alone and sets the result to "invalid date".
class KXConvert : public KXStatement
{
  public:
    KXConvert() = default;
    ~KXConvert() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    uint32_t getfrom() const { return fromform; }
    uint32_t getfrom2() const { return fromform2; }
    uint32_t getto() const { return toform; }
    uint32_t getto2() const { return toform2; }

  private:
    // Reads one format clause into its first and second form numbers (parse errors 58, 60, 61).
    Parse_stat parseclause(KXScriptPoint &sp, uint32_t &first, uint32_t &second);

    KXChunk *container = nullptr;   // owned; null with the expression form
    KXExpression *source = nullptr; // owned; null with the container form
    KXVarref *it = nullptr;         // owned; the expression form's destination
    uint32_t fromform = 0;          // from form (0: any)
    uint32_t fromform2 = 0;         // second from form
    uint32_t toform = 0;            // to form
    uint32_t toform2 = 0;           // second to form
};
