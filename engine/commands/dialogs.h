// answer and ask: a message with buttons, a question, a password, or a chooser for files,
// folders, colours, printers, page setup, visual effects and recording settings. The reply goes
// into "it"; a cancelled dialog puts "Cancel" into the result.
//
// Dialogs are stacks written in the language, found by name ("Answer Dialog", "Ask Dialog",
// "File Selector", "Color Chooser", "Print Dialog", "Page Setup Dialog"): the command writes its
// request into dialogData (the command word, a space, the kind word, then each argument after a
// NUL character), opens the dialog and reads the reply back from dialogData. Without such a
// stack nothing is shown and the reply is the request text itself. The system's own dialogs are
// used only when their switch is on and the screen device has them; the device without a user
// interface has none.
#pragma once

#include "statement.h"

#include <cstdint>
#include <string>
#include <vector>

class KXVarref;

// Fields and helpers shared by answer and ask.
class KXDialogStatement : public KXStatement
{
  public:
    ~KXDialogStatement() override;

  protected:
    uint16_t type = 0;                // the ask-table number; 21 for answer page setup
    KXVarref *it = nullptr;           // owned
    KXExpression *title = nullptr;    // owned, or null
    bool sheet = false;               // as sheet
    KXExpression *prompt = nullptr;   // owned: the prompt, or the initial colour of answer color
    KXExpression *reply = nullptr;    // owned: ask's default reply, or the default path of the file forms
    KXExpression *filter = nullptr;   // owned, or null
    std::vector<KXExpression *> list; // owned: answer's buttons, or the file types

    // The file form after the prompt: [with <default path>] then [with filter <filter> |
    // with type <type> [or type|types <type> ...] | of type <filter> (only when oftype)].
    // error is the parse error of a clause that does not parse.
    Parse_stat parsefileclauses(KXScriptPoint &sp, bool oftype, uint16_t error);
    // The closing clauses: [titled <title>] [as sheet].
    Parse_stat parsetail(KXScriptPoint &sp);
    // Evaluates the file form's prompt (EE 20), default path, filter and types (EE 21); the
    // types' texts are split at line feeds. False after reporting the error.
    bool evalfile(KXExecPoint &ep, std::string &p, std::string &path, std::string &f,
                  std::vector<std::string> &types);
    // Sends the request to the named dialog stack and puts the reply into the exec point.
    void request(KXExecPoint &ep, const char *dialog, const char *command, const char *kind,
                 const std::vector<std::string> &args);
};

// answer [type] <prompt> [with <button> [or|and <button> ...]] [titled <title>] [as sheet]
// answer file|files <prompt> [with <path>] [with filter <f> | with type <t> [or type <t> ...] |
//   of type <f>] ...; answer folder|directory <prompt> [with <path>] ...;
// answer color [with <colour>] ...; answer printer | page setup | effect | record ...
class KXAnswer : public KXDialogStatement
{
  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
};

// ask [question|information|warning|error|plain] <prompt> [with <default>] [titled <title>]
//   [as sheet]; ask password [clear] <prompt> ...; ask file <prompt> [with <path>]
//   [with filter <f> | with type <t> [or type <t> ...]] ...
class KXAsk : public KXDialogStatement
{
  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
};
