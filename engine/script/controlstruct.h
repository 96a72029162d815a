// The control structures of the script language (if, repeat, switch, try, throw, exit, next
// repeat, pass, break) and the declarations (global, local, constant). Each is a statement;
// flow between nested structures runs only through the Exec_stat that exec returns: a
// structure consumes the statuses that belong to it and hands every other one up unchanged.
#pragma once

#include "kxstring.h"
#include "kxtypes.h"
#include "statement.h"

#include <cstdint>

class KXComparison;
class KXVarref;

// if <condition> then ... [else ...] [end if], in its one-line and block forms.
// An "else if" chain (an if whose else branch is just another if) is parsed, run and freed in a
// loop over its links rather than by recursion, so a long chain needs no machine stack.
class KXIf : public KXStatement
{
    KXExpression *cond = nullptr;
    KXStatement *thenstatements = nullptr;
    KXStatement *elsestatements = nullptr;
    KXIf *chainparent = nullptr;      // the link whose else branch this is, while parsing or running
    KXComparison *condtest = nullptr; // the condition when it is a comparison (asked directly)
    bool chained = false;             // the else branch is the next link of a chain
    // A branch holds a structure: running this one checks the machine stack first. Without
    // one, deeper recursion passes through handler calls or another structure, which check.
    bool guarded = true;

    // The if statement that is the whole else branch, or null.
    KXIf *elselink() const;
    // Parses this link; link receives the next link of an "else if" chain, not yet parsed.
    Parse_stat parseclauses(KXScriptPoint &sp, KXIf *&link);
    // Sets condtest, chained and guarded of each link once the chain is parsed.
    void knowparts();
    // The condition: 1 true, 0 false, -1 failed (offered to the debugger, else recorded).
    // Inline in exec, with a comparison's common case.
    int condition(KXExecPoint &ep);
    // exec after a false condition of a link whose else branch is the next link.
    Exec_stat execchain(KXExecPoint &ep);

  public:
    KXIf() = default;
    ~KXIf() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override;
};

// Chunk kinds of "repeat for each": the number of the word in the unit table.
enum Repeat_unit {
    RU_CHARACTER = 1, // also byte; 2 to 5, 8, 9 and 12 to 15 are the binary units (one byte each)
    RU_ITEM = 6,
    RU_LINE = 7,
    RU_TOKEN = 10,
    RU_WORD = 11,
    RU_ELEMENT = 16,
    RU_KEY = 17,
};

class KXRepeat : public KXStatement
{
    int32_t form = RF_FOREVER;
    KXExpression *startcond = nullptr; // start of "with"
    KXExpression *endcond = nullptr;   // end of "with"; else the count, condition or container
    KXVarref *loopvar = nullptr;
    double step = 0.0;
    KXExpression *stepexp = nullptr;
    KXStatement *statements = nullptr;
    int32_t each = 0; // chunk kind of "for each"

    Parse_stat parsevariable(KXScriptPoint &sp, uint16_t missingcode);
    Parse_stat parsebody(KXScriptPoint &sp);
    Exec_stat execforeach(KXExecPoint &ep);
    // The body and the end-of-iteration step: true when the loop goes on, else false with the
    // status the loop ends with.
    bool iterate(KXExecPoint &ep, Exec_stat &r_stat);
    // The end-of-iteration checks when one of them may end the loop (normal: the body ended
    // normally, not by next repeat): -1 when it goes on, else the status it ends with.
    int endchecks(KXExecPoint &ep, bool normal);
    // The iterations of "repeat with", counting up (UP) or down to endvalue.
    template <bool UP> Exec_stat withloop(KXExecPoint &ep, double stepvalue, double endvalue);
    // The loop variable is missing or holds no number: its error recorded, and the failure.
    Exec_stat badwithvariable();

  public:
    KXRepeat() = default;
    ~KXRepeat() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override;
};

// switch [<expression>] ... case <expression> ... default ... end switch.
class KXSwitch : public KXStatement
{
    KXExpression *cond = nullptr;
    KXExpression **cases = nullptr; // new[], ncases entries
    KXStatement *statements = nullptr;
    uint16_t *caseoffsets = nullptr; // new[]: index of the statement each case begins at
    int16_t defaultcase = -1;        // index of the statement "default" begins at, or -1
    uint16_t ncases = 0;

  public:
    KXSwitch() = default;
    ~KXSwitch() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override;
};

// try ... [catch <variable> ...] [finally ...] end try.
class KXTry : public KXStatement
{
    KXStatement *trystatements = nullptr;
    KXStatement *catchstatements = nullptr;
    KXStatement *finallystatements = nullptr;
    KXVarref *errorvar = nullptr;

  public:
    KXTry() = default;
    ~KXTry() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override;
};

// throw <expression>: replaces the execution error list by the thrown text and locks it.
class KXThrow : public KXStatement
{
    KXExpression *error = nullptr;

  public:
    KXThrow() = default;
    ~KXThrow() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override { return 0; }
};

// exit repeat | switch | <handler name> | to top.
class KXExit : public KXStatement
{
    Exec_stat exit_stat = ES_ERROR;

  public:
    KXExit() = default;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override { return 0; }
};

// next repeat.
class KXNext : public KXStatement
{
  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override { return 0; }
};

// pass <handler name> [to <word>].
class KXPass : public KXStatement
{
    bool all = false;

  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override { return 0; }
};

// break: ends the enclosing switch (status 5).
class KXBreak : public KXStatement
{
  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override { return 0; }
};

// global <name> {, <name>}: declares while it is parsed.
class KXGlobal : public KXStatement
{
  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override { return 0; }
};

// local / constant <name> [= <value>] {, ...}: declares while it is parsed.
class KXLocaltoken : public KXStatement
{
    bool constant;

  protected:
    explicit KXLocaltoken(bool isconstant) : constant(isconstant) {}

  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    uint16_t linecount() override { return 0; }
};

// "local", "var" and "variable".
class KXLocalVariable : public KXLocaltoken
{
  public:
    KXLocalVariable() : KXLocaltoken(false) {}
};

// "constant".
class KXLocalConstant : public KXLocaltoken
{
  public:
    KXLocalConstant() : KXLocaltoken(true) {}
};
