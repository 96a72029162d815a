// KXLiteral and KXConstant: the leaves of an expression tree that carry fixed values. Both lend
// their text to the exec point without copying; the text belongs to the script (or to a
// constant table) and outlives the compiled tree.
#pragma once

#include "expression.h"
#include "kxstring.h"

// Views of "true", "false" and the empty text: boolean and empty results point at them.
extern KXString KXtruemcstring;
extern KXString KXfalsemcstring;
extern KXString KXnullmcstring;

// Quoted text, an unquoted word used as a value, or the empty factor.
class KXLiteral : public KXExpression
{
  public:
    explicit KXLiteral(const KXString &s) : text(s) {}
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

    const KXString &gettext() const { return text; }

  private:
    KXString text; // borrowed
};

// A number written in the script, a built-in constant or a declared constant: its text as
// written together with its number, or text alone when number is NOVALUE (the largest finite double).
class KXConstant : public KXExpression
{
  public:
    static constexpr double NOVALUE = 1.7976931348623157e308;

    KXConstant(const KXString &s, double n) : text(s), number(n) {}
    Exec_stat eval(KXExecPoint &ep) override;

    const KXString &gettext() const { return text; }
    double getnumber() const { return number; }

  private:
    KXString text; // borrowed
    double number;
};
