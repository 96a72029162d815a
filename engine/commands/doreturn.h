// The statements that steer execution: do and debugdo (compile and run text in the running
// handler), return (end a handler with a value), quit (end the engine's run), and the statement
// that a handler word standing where a command is expected becomes (its parse always fails).
#pragma once

#include "debugger.h"
#include "kxstring.h"
#include "statement.h"

class KXArithmetic;
class KXVarref;

// do <script> [as <language>]; debugdo <script> (the debug flag set).
class KXDo : public KXStatement
{
  public:
    KXDo() = default;
    ~KXDo() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    bool isdebug() const { return debug; }

  protected:
    explicit KXDo(bool p_debug) : debug(p_debug) {}

  private:
    // Runs the script text through the system's scripting-language interface.
    Exec_stat execlanguage(KXExecPoint &ep);

    KXHandler *handler = nullptr;     // the handler the statement was compiled in (borrowed)
    KXExpression *script = nullptr;   // owned
    KXExpression *language = nullptr; // owned; present for "as <language>"
    bool debug = false;
};

// debugdo: do run in the execution context the debugger has chosen.
class KXDebugDo : public KXDo
{
  public:
    KXDebugDo() : KXDo(true) {}
};

// return <value> [with [url] <variable> | with [cachedurls] <expression>]
class KXReturn : public KXStatement
{
  public:
    KXReturn() = default;
    ~KXReturn() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    // A return does not count as a statement line.
    uint16_t linecount() override { return 0; }

  private:
    KXExpression *source = nullptr; // owned
    KXExpression *url = nullptr;    // owned: the URL result as an expression
    KXVarref *urlvar = nullptr;     // owned: the URL result from a variable, which is then freed
    // The source when no URL result follows and it is arithmetic, or a variable without
    // subscripts: a number it gives from numbers held where they lie (for a variable, a number
    // without a text of its own) goes straight into the result.
    KXArithmetic *heldsource = nullptr;
    KXVarref *heldvar = nullptr;
};

// quit [<exit code>]
class KXQuit : public KXStatement
{
  public:
    KXQuit() = default;
    ~KXQuit() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *code = nullptr; // owned; absent when none was written or it did not parse
};

// A handler word (on, command, function, getprop, setprop, private) where a command belongs.
class KXScriptError : public KXStatement
{
  public:
    // Always fails, adding no error of its own: the handler reports the statement.
    Parse_stat parse(KXScriptPoint &) override { return PS_ERROR; }
};

// Runs a script in another scripting language of the system and puts its value, or one of
// "alternate language not found", "compiler error" and "execution error", into the result.
// No other scripting language is present on this system.
void KXS_doalternatelanguage(const KXString &script, const char *language);
