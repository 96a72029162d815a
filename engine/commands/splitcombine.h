// The statements that turn a variable between text and an array (split, combine) and merge
// arrays in place (union, intersect). The array work is the array table's own.
#pragma once

#include "statement.h"

#include <cstdint>

class KXExpression;
class KXVarref;

// split | combine <variable> with | by | using <element delimiter> [and <key delimiter>]
// split | combine <variable> with | by | using row | column
class KXArrayOp : public KXStatement
{
  public:
    ~KXArrayOp() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    // The form in the low bits of the flag word.
    enum Form : uint32_t { FORM_DELIMITERS = 0, FORM_ROW = 1, FORM_COLUMN = 2 };
    static constexpr uint32_t FORM_MASK = 0xF;
    static constexpr uint32_t COMBINE = 0x80000000; // top bit: combine, else split

    uint32_t getflags() const { return flags; }

  protected:
    explicit KXArrayOp(uint32_t p_flags) : flags(p_flags) {}

  private:
    KXVarref *destvar = nullptr;     // owned
    KXExpression *element = nullptr; // owned
    KXExpression *key = nullptr;     // owned, or null
    uint32_t flags;
};

class KXSplit : public KXArrayOp
{
  public:
    KXSplit() : KXArrayOp(0) {}
};

class KXCombine : public KXArrayOp
{
  public:
    KXCombine() : KXArrayOp(COMBINE) {}
};

// union | intersect <variable> with | by <array>
class KXSetOp : public KXStatement
{
  public:
    ~KXSetOp() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    static constexpr uint32_t INTERSECT = 1; // else union
    static constexpr uint32_t OVERLAP = 2;   // the source's root variable is the destination's

    uint32_t getflags() const { return flags; }

  protected:
    explicit KXSetOp(uint32_t p_flags) : flags(p_flags) {}

  private:
    KXVarref *destvar = nullptr;    // owned
    KXExpression *source = nullptr; // owned
    uint32_t flags;
};

class KXArrayUnion : public KXSetOp
{
  public:
    KXArrayUnion() : KXSetOp(0) {}
};

class KXArrayIntersect : public KXSetOp
{
  public:
    KXArrayIntersect() : KXSetOp(INTERSECT) {}
};
