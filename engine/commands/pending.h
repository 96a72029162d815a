// The classes of the command and function words that are not built yet (the rows of the
// vocabulary lists whose class is one of these two). A pending word parses as far as its
// statement or call goes, so that scripts using it compile, and fails when it runs with the
// execution error EE_NOT_BUILT (1000, outside the numbers the language gives its own errors, so a
// script can tell it from every real failure), whose line names the word as the script wrote it.
#pragma once

#include "errorcodes.h"
#include "expression.h"
#include "keywords.h"
#include "kxstring.h"
#include "statement.h"

// A command not built yet. It reads its statement up to the end of the line (or up to an "else"
// on the same line); running it fails.
class KXPendingCommand : public KXStatement
{
  public:
    explicit KXPendingCommand(Statements n) : number(n) {}

    // Records the position and the command word, and passes over the rest of the statement:
    // PS_NORMAL, or PS_ERROR when the lexer fails.
    Parse_stat parse(KXScriptPoint &sp) override;
    // Execution error EE_NOT_BUILT at the statement's position with the command word; ES_ERROR.
    Exec_stat exec(KXExecPoint &ep) override;
    Statements getnumber() const { return number; }
    const KXString &getword() const { return word; }
    // Passes over the rest of the statement's line, up to an "else" on it (which belongs to an
    // enclosing "if"), without looking at it: PS_NORMAL, or PS_ERROR when the lexer fails.
    static Parse_stat skiprest(KXScriptPoint &sp);

  private:
    const Statements number;
    KXString word; // view into the script
};

// A function not built yet. It reads "F(arguments)", "the F" or "the F of <operand>"; without
// "(" and without "the" it does not parse (the word then serves as a name, and nothing is
// reported). Evaluating it fails.
class KXPendingFunction : public KXExpression
{
  public:
    explicit KXPendingFunction(Functions n) : number(n) {}
    ~KXPendingFunction() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    // Execution error EE_NOT_BUILT at the call's position with the function word; ES_ERROR.
    Exec_stat eval(KXExecPoint &ep) override;
    Functions getnumber() const { return number; }
    const KXString &getword() const { return word; }
    KXParameter *getargs() const { return params; }

  private:
    const Functions number;
    KXString word;                 // view into the script
    KXParameter *params = nullptr; // owned chain
};
