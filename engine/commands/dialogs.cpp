// answer and ask: parse and execution.

#include "dialogs.h"

#include "debugger.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "globalprops.h"
#include "keywords.h"
#include "object.h"
#include "player.h"
#include "scriptpoint.h"
#include "stack.h"
#include "startup.h"
#include "systemdialogs.h"
#include "uidc.h"
#include "variable.h"
#include "varref.h"

#include <cstring>
#include <string>

namespace
{

// The dialog-type names, by ask-table number: the kind word of the message and question forms.
const char *const dialogtypes[] = {
    "plain",    "clear",   "color",   "effect",   "error",  "file",   "folder",  "information",
    "password", "printer", "program", "question", "record", "titled", "warning",
};
// The table has 15 entries, so numbers 0 to 14 index it. Larger word numbers have no name here,
// which is why parsing and execution compare with this count before a number is stored as a type
// or used as an index.
constexpr uint16_t NUM_DIALOG_TYPES = uint16_t(sizeof dialogtypes / sizeof dialogtypes[0]);

// Put into the result when a dialog is cancelled; the reply itself still goes into "it".
const char cancelstring[] = "Cancel";

// answer page setup: a type of its own, beyond the ask table.
constexpr uint16_t ANSWER_PAGESETUP = 21;

// Looks only at the token already read and consumes nothing, so a caller can test one token
// against several words.
bool istoken(KXScriptPoint &sp, const char *word)
{
    return sp.gettoken().equalnocase(KXString(word));
}

// Consumes "with" only when it comes next; otherwise the script point stays where it was, and the
// caller can try another clause.
bool skipwith(KXScriptPoint &sp)
{
    return sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL;
}

// Reads one token and keeps it when it is the given word (an identifier, in any case).
bool skipword(KXScriptPoint &sp, const char *word)
{
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return false;
    if (type == ST_ID && istoken(sp, word))
        return true;
    // The token is put back so that the next test, or the next clause, starts from it.
    sp.backup();
    return false;
}

// A value that counts as no reply: empty text, or nothing at all.
bool isempty(KXExecPoint &ep)
{
    // The format is checked before the text is looked at: an array or a number counts as a reply
    // whatever it holds, so a numeric 0 is not empty.
    if (ep.getformat() == VF_ARRAY)
        return false;
    if (ep.getformat() == VF_UNDEFINED)
        return true;
    if (ep.getformat() == VF_NUMBER)
        return false;
    return ep.getsvalue().getlength() == 0;
}

// Puts a line break between items and none at the end: "a" and "b" give "a\nb", and an empty list
// gives empty text. The dialog stacks receive buttons and file types as one argument this way.
std::string joinlines(const std::vector<std::string> &lines)
{
    std::string joined;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i != 0)
            joined += '\n';
        joined += lines[i];
    }
    return joined;
}

// Opens the dialog stack as a modal dialog (or a sheet) centred on the default stack, or on the
// top stack while the default stack is closed; the opening returns when the dialog has closed.
// A dialog left open without a window (an invisible one) has nobody to close it later: it is
// closed here, and its handlers (closeStack among them) can still write the reply.
void rundialog(KXStack *dialog, bool sheet)
{
    KXStack *on = KXdefaultstackptr;
    if ((on == nullptr || on->getopened() == 0) && KXtopstackptr != nullptr)
        on = KXtopstackptr;
    // With neither a default nor a top stack to centre on, the dialog's own rectangle is used.
    const KXRectangle rect = on != nullptr ? on->getrect() : dialog->getrect();
    // Only a sheet is given the stack it belongs to; a modal dialog gets the stack's rectangle for
    // its position but no parent.
    dialog->openrect(rect, sheet ? WM_SHEET : WM_MODAL, sheet ? on : nullptr, WP_DEFAULT, OP_NONE);
    if (dialog->getmode() != WM_CLOSED && dialog->getwindow() == nullptr)
        dialog->close();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared by answer and ask

KXDialogStatement::~KXDialogStatement()
{
    // The statement owns its parsed expressions. Clauses that were absent are still null, which
    // delete accepts, so a statement whose parse stopped half way is cleaned up here too.
    delete it;
    delete title;
    delete prompt;
    delete reply;
    delete filter;
    for (KXExpression *e : list)
        delete e;
}

// Reads up to two "with" clauses, in this order: a default path into reply, then either a filter
// or a list of types. In "with x with type a or type b", x becomes the path and a and b go into
// the list. Either clause may stand alone. The caller passes its own parse error and says whether
// "of type" is accepted.
Parse_stat KXDialogStatement::parsefileclauses(KXScriptPoint &sp, bool oftype, uint16_t error)
{
    Symbol_type stype;
    // "with" and a default path, unless "filter" or "type" follows (then both words are left for
    // the next clause).
    if (skipwith(sp)) {
        // Looks one token past "with" to tell a clause word from a path expression.
        bool clause =
            sp.next(stype) == PS_NORMAL && stype == ST_ID && (istoken(sp, "filter") || istoken(sp, "type"));
        // Undoes the look-ahead, so that a path expression is parsed from its first token.
        sp.backup();
        if (clause) {
            // A second step back returns "with" itself; the test below has to find it again to
            // read the filter or type clause.
            sp.backup();
        } else if (sp.parseexp(false, true, &reply) != PS_NORMAL) {
            return KXE_parseerror(error, sp);
        }
    }
    if (skipwith(sp)) {
        if (skipword(sp, "filter")) {
            if (sp.parseexp(false, true, &filter) != PS_NORMAL)
                return KXE_parseerror(error, sp);
        } else if (skipword(sp, "type")) {
            // Each type is parsed as a single operand, so that "or" is left to separate the types
            // instead of becoming part of an expression.
            for (;;) {
                KXExpression *t = nullptr;
                if (sp.parseexp(true, false, &t) != PS_NORMAL) {
                    // This operand is not in the list yet, so the destructor would not free it.
                    delete t;
                    return KXE_parseerror(error, sp);
                }
                list.push_back(t);
                if (sp.skip_token(SP_FACTOR, TT_BINOP, O_OR) != PS_NORMAL)
                    break;
                // After "or" the word "type" or "types" must be repeated before the next operand.
                if (!skipword(sp, "type") && sp.skip_token(SP_ASK, TT_UNDEFINED, ASK_TYPES) != PS_NORMAL)
                    return KXE_parseerror(error, sp);
            }
        } else {
            // A "with" at this point has already been consumed, so it must introduce a filter or a
            // type.
            return KXE_parseerror(error, sp);
        }
    } else if (oftype && sp.skip_token(SP_FACTOR, TT_OF) == PS_NORMAL) {
        // The "of type" expression is stored as the filter and not in the type list, so execution
        // takes the filter route for it.
        if (!skipword(sp, "type") || sp.parseexp(false, true, &filter) != PS_NORMAL)
            return KXE_parseerror(error, sp);
    }
    return PS_NORMAL;
}

// Reads the endings shared by both statements in a fixed order: "titled" and its expression, "as
// sheet", then the destination of the reply. It must run after the clauses of the particular form.
Parse_stat KXDialogStatement::parsetail(KXScriptPoint &sp)
{
    if (sp.skip_token(SP_ASK, TT_UNDEFINED, ASK_TITLED) == PS_NORMAL)
        if (sp.parseexp(false, true, &title) != PS_NORMAL)
            return KXE_parseerror(PE_ANSWER_BADTITLE, sp);
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AS) == PS_NORMAL) {
        if (sp.skip_token(SP_ASK, TT_UNDEFINED, ASK_SHEET) != PS_NORMAL)
            return KXE_parseerror(PE_ANSWER_BADRESPONSE, sp);
        sheet = true;
    }
    return getit(sp, it);
}

// Evaluates the clauses of the file forms into plain strings. Outputs for absent clauses are left
// as they came. On failure the error has already been raised here, so callers just return
// ES_ERROR.
bool KXDialogStatement::evalfile(KXExecPoint &ep, std::string &p, std::string &path, std::string &f,
                                 std::vector<std::string> &types)
{
    if (prompt != nullptr) {
        if (prompt->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_ANSWER_BADQUESTION, line, column);
            return false;
        }
        p = ep.textcopy();
    }
    if (reply != nullptr) {
        if (reply->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_ANSWER_BADRESPONSE, line, column);
            return false;
        }
        path = ep.textcopy();
    }
    if (filter != nullptr) {
        if (filter->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_ANSWER_BADRESPONSE, line, column);
            return false;
        }
        f = ep.textcopy();
    }
    for (KXExpression *t : list) {
        if (t->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_ANSWER_BADRESPONSE, line, column);
            return false;
        }
        // A type's text may hold several types, one a line.
        std::string text = ep.textcopy();
        // Splits at line breaks: for "a\nb" the break is at 1, "a" is stored, start becomes 2 and
        // the rest, "b", ends the loop. Empty text still adds one empty type, so the types list is
        // never empty once a type clause was given.
        size_t start = 0;
        for (;;) {
            size_t end = text.find('\n', start);
            types.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return true;
}

// Runs a dialog made as a stack. The request goes out through KXdialogdata, the dialog runs until
// it closes, and the same variable is then read back into ep as the reply.
void KXDialogStatement::request(KXExecPoint &ep, const char *dialog, const char *command, const char *kind,
                                const std::vector<std::string> &args)
{
    std::string text = std::string(command) + ' ' + kind;
    for (const std::string &arg : args) {
        // A NUL goes before each argument, so arguments may contain spaces and line breaks, and an
        // empty one keeps its place. A colour request with title T and colour C is "answer color",
        // NUL, "T", NUL, "C".
        text += '\0';
        text += arg;
    }
    // The length is passed explicitly because the text contains NULs; measured as a C string it
    // would end before the first argument.
    const KXString request(text.data(), uint32_t(text.size()));
    if (KXdialogdata != nullptr) {
        KXdialogdata->value.assign_string(request);
        KXdialogdata->synchronize(ep, true);
    }

    // The dialog is looked up by name from the stack of the object running the script. Without
    // such an object, or without a match, no dialog opens.
    KXObject *me = ep.getobject();
    KXStack *from = me != nullptr ? me->getstack() : nullptr;
    KXStack *stack = from != nullptr ? from->findstackname(KXString(dialog)) : nullptr;
    // Tracing is off while the dialog's handlers run and gets its former value back afterwards.
    bool oldtrace = KXtrace;
    KXtrace = false;
    if (stack != nullptr) {
        // For ask, the variable is set to the request once more just before the dialog opens, so
        // later changes to it do not reach the dialog.
        if (KXdialogdata != nullptr && strcmp(command, "ask") == 0)
            KXdialogdata->value.assign_string(request);
        rundialog(stack, sheet);
    }
    KXtrace = oldtrace;

    // Whatever the variable holds after the run is the reply. With no dialog stack or no variable,
    // ep receives the request text itself.
    if (stack != nullptr && KXdialogdata != nullptr)
        KXdialogdata->value.fetch(ep);
    else
        ep.copysvalue(text.data(), uint32_t(text.size()));
}

// ---------------------------------------------------------------------------------------------
// answer

Parse_stat KXAnswer::parse(KXScriptPoint &sp)
{
    // The first word may name a dialog type. Any other token is put back to start the prompt, and
    // type keeps its initial value.
    initpoint(sp);
    Symbol_type stype;
    const LT *te = nullptr;
    if (sp.next(stype) == PS_NORMAL) {
        if (stype == ST_ID && sp.lookup(SP_ASK, te) == PS_NORMAL) {
            if (te->which == ASK_PAGE) {
                // "page" has meaning only as "page setup"; the pair gets a number outside the name
                // table.
                if (sp.skip_token(SP_ASK, TT_UNDEFINED, ASK_SETUP) != PS_NORMAL)
                    return KXE_parseerror(PE_ANSWER_NOSETUP, sp);
                type = ANSWER_PAGESETUP;
            } else if (te->which >= NUM_DIALOG_TYPES && te->which != ASK_FILES) {
                // sheet, types, setup: no dialog type; the word starts the prompt.
                sp.backup();
            } else {
                type = te->which;
            }
        } else {
            sp.backup();
        }
    }
    switch (type) {
    case ASK_COLOR:
        // The optional starting colour is kept in prompt, as this form has no question.
        if (skipwith(sp) && sp.parseexp(false, true, &prompt) != PS_NORMAL)
            return KXE_parseerror(PE_ANSWER_BADRESPONSE, sp);
        break;
    case ASK_FILE:
    case ASK_FILES:
        if (sp.parseexp(false, true, &prompt) != PS_NORMAL)
            return KXE_parseerror(PE_ANSWER_BADRESPONSE, sp);
        if (parsefileclauses(sp, true, PE_ANSWER_BADRESPONSE) != PS_NORMAL)
            return PS_ERROR;
        break;
    case ASK_FOLDER:
        if (sp.parseexp(false, true, &prompt) != PS_NORMAL)
            return KXE_parseerror(PE_ANSWER_BADRESPONSE, sp);
        // For a folder, reply holds the default path.
        if (skipwith(sp) && sp.parseexp(false, true, &reply) != PS_NORMAL)
            return KXE_parseerror(PE_ANSWER_BADRESPONSE, sp);
        break;
    case ASK_EFFECT:
    case ASK_PRINTER:
    case ASK_RECORD:
    case ANSWER_PAGESETUP:
        // These forms take no operands of their own; only the shared endings can follow.
        break;
    default:
        // The message forms: the prompt and the buttons, each button a single operand so that
        // "or" and "and" separate them.
        if (sp.parseexp(false, true, &prompt) != PS_NORMAL)
            return KXE_parseerror(PE_ANSWER_BADRESPONSE, sp);
        if (skipwith(sp)) {
            do {
                KXExpression *button = nullptr;
                if (sp.parseexp(true, false, &button) != PS_NORMAL) {
                    // The failed operand has not joined the list, so it is freed here.
                    delete button;
                    return KXE_parseerror(PE_ANSWER_BADRESPONSE, sp);
                }
                list.push_back(button);
            } while (sp.skip_token(SP_FACTOR, TT_BINOP, O_OR) == PS_NORMAL ||
                     sp.skip_token(SP_FACTOR, TT_BINOP, O_AND) == PS_NORMAL);
        }
        break;
    }
    return parsetail(sp);
}

Exec_stat KXAnswer::exec(KXExecPoint &ep)
{
    std::string t;
    if (title != nullptr) {
        if (title->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_ANSWER_BADTITLE, line, column);
        t = ep.textcopy();
    }
    // Whether an empty reply means that the dialog was cancelled.
    bool cancellable = true;
    switch (type) {
    case ASK_COLOR: {
        std::string colour;
        if (prompt != nullptr) {
            if (prompt->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_ANSWER_BADQUESTION, line, column);
            colour = ep.textcopy();
        }
        // Reset only after the starting colour has been evaluated, so a failing expression leaves
        // the result alone.
        KXU_setresult(nullptr);
        // The system chooser needs both the setting and support from the screen; otherwise the
        // dialog stack is used.
        if (KXsystemCS && KXscreen->hasfeature(PLATFORM_FEATURE_2))
            KXA_color(ep, t, colour, sheet);
        else
            request(ep, "Color Chooser", "answer", "color", {t, colour});
        break;
    }
    case ASK_FILE:
    case ASK_FILES: {
        std::string p, path, f;
        std::vector<std::string> types;
        if (!evalfile(ep, p, path, f, types))
            return ES_ERROR;
        KXU_setresult(nullptr);
        if (KXsystemFS && KXscreen->hasfeature(PLATFORM_FEATURE_1)) {
            unsigned options = (sheet ? KXA_SHEET : 0) | (type == ASK_FILES ? KXA_MULTIPLE : 0);
            // Cleared first so that ep does not carry the last evaluated clause into the chooser
            // as if it were a reply.
            ep.setsvalue(KXString("", 0));
            if (!types.empty())
                KXA_file_with_types(ep, t, p, types, path, options);
            else
                KXA_file(ep, t, p, f, path, options);
        } else
            request(ep, "File Selector", "answer", type == ASK_FILES ? "files" : "file",
                    {t, p, f, path, joinlines(types)});
        // When types were given, an empty reply does not set the result here; it stays as the
        // dialog left it.
        cancellable = types.empty();
        break;
    }
    case ASK_FOLDER: {
        std::string p, path;
        if (prompt->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_ANSWER_BADQUESTION, line, column);
        p = ep.textcopy();
        if (reply != nullptr) {
            if (reply->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_ANSWER_BADRESPONSE, line, column);
            path = ep.textcopy();
        }
        KXU_setresult(nullptr);
        // The stack version passes an empty string as its third argument, so the path stays
        // fourth, where the file request has it after the filter.
        if (KXsystemFS && !KXdontuseNS)
            KXA_folder(ep, t, p, path, sheet ? KXA_SHEET : 0);
        else
            request(ep, "File Selector", "answer", "folder", {t, p, std::string(), path});
        break;
    }
    case ASK_PRINTER:
        KXU_setresult(nullptr);
        request(ep, "Print Dialog", "answer", "printer", {});
        break;
    case ANSWER_PAGESETUP:
        KXU_setresult(nullptr);
        request(ep, "Page Setup Dialog", "answer", "pagesetup", {});
        break;
    case ASK_EFFECT:
        // The template player's effect chooser puts the chosen effect into "it".
        KXU_setresult(nullptr);
        KXPlayer::stdeffectdlg(ep, t.c_str(), sheet, KXA_list);
        // An empty value is not taken as a cancel for this form.
        cancellable = false;
        break;
    case ASK_RECORD:
        // The recording-settings dialog stores the choice in the record settings; "it" keeps
        // the title.
        KXU_setresult(nullptr);
        ep.copysvalue(t.data(), uint32_t(t.size()));
        KXPlayer::stdrecorddlg(ep, t.c_str(), sheet, KXA_list);
        cancellable = false;
        break;
    default: {
        if (prompt->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_ANSWER_BADRESPONSE, line, column);
        std::string p = ep.textcopy();
        KXU_setresult(nullptr);
        std::vector<std::string> buttons;
        for (KXExpression *button : list) {
            // Buttons are evaluated in a copy, so ep itself is not overwritten by their values.
            KXExecPoint copy(ep);
            if (button->eval(copy) != ES_NORMAL)
                return KXE_execerror(EE_ANSWER_BADRESPONSE, line, column);
            buttons.push_back(copy.textcopy());
        }
        // A type number outside the table is sent as "plain", which keeps the index in range.
        request(ep, "Answer Dialog", "answer",
                dialogtypes[type < NUM_DIALOG_TYPES ? type : uint16_t(ASK_PLAIN)],
                {t, p, joinlines(buttons)});
        break;
    }
    }
    if (cancellable && isempty(ep))
        KXU_setresult(cancelstring);
    // Runs for a cancelled dialog as well, so "it" does not keep a value from an earlier
    // statement.
    if (it->set(ep) != ES_NORMAL)
        return KXE_execerror(EE_ANSWER_BADRESPONSE, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// ask

Parse_stat KXAsk::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type stype;
    const LT *te = nullptr;
    bool fileform = false;
    if (sp.next(stype) == PS_NORMAL) {
        if (stype == ST_ID && sp.lookup(SP_ASK, te) == PS_NORMAL) {
            switch (te->which) {
            case ASK_PLAIN:
            case ASK_ERROR:
            case ASK_INFORMATION:
            case ASK_QUESTION:
            case ASK_WARNING:
                type = te->which;
                break;
            case ASK_FILE:
                type = ASK_FILE;
                fileform = true;
                break;
            case ASK_PASSWORD:
                type = ASK_PASSWORD;
                // "password clear" is a separate type, so the dialog is sent the kind "clear"
                // instead of "password".
                if (sp.skip_token(SP_ASK, TT_UNDEFINED, ASK_CLEAR) == PS_NORMAL)
                    type = ASK_CLEAR;
                break;
            default:
                // Any other word starts the prompt; one of the dialog types keeps its number.
                if (te->which < NUM_DIALOG_TYPES)
                    type = te->which;
                sp.backup();
                break;
            }
        } else {
            sp.backup();
        }
    }
    // Unlike answer, where some forms have no prompt, every form of ask needs one; execution
    // evaluates it without a null check in the question forms.
    if (sp.parseexp(false, true, &prompt) != PS_NORMAL)
        return KXE_parseerror(PE_ASK_BADQUESTION, sp);
    if (fileform) {
        // Passing false leaves out "of type", which only answer accepts.
        if (parsefileclauses(sp, false, PE_ASK_BADREPLY) != PS_NORMAL)
            return PS_ERROR;
    } else if (skipwith(sp) && sp.parseexp(false, true, &reply) != PS_NORMAL) {
        return KXE_parseerror(PE_ASK_BADREPLY, sp);
    }
    return parsetail(sp);
}

Exec_stat KXAsk::exec(KXExecPoint &ep)
{
    KXU_setresult(nullptr);
    std::string t;
    if (title != nullptr) {
        if (title->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_ANSWER_BADTITLE, line, column);
        t = ep.textcopy();
    }
    // Outside the file form an empty reply is a valid answer, so it does not count as a cancel.
    bool emptycancels = false;
    if (type == ASK_FILE) {
        std::string p, path, f;
        std::vector<std::string> types;
        if (!evalfile(ep, p, path, f, types))
            return ES_ERROR;
        if (KXsystemFS) {
            // No multiple-choice option here: ask names one file.
            unsigned options = sheet ? KXA_SHEET : 0;
            ep.setsvalue(KXString("", 0));
            if (!types.empty())
                KXA_ask_file_with_types(ep, t, p, types, path, options);
            else
                KXA_ask_file(ep, t, p, f, path, options);
        } else
            request(ep, "File Selector", "ask", "file", {t, p, f, path, joinlines(types)});
        // As in answer, an empty reply means a cancel only when no type list was given.
        emptycancels = types.empty();
    } else {
        if (prompt->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_ASK_BADREPLY, line, column);
        std::string p = ep.textcopy();
        // Stays empty without a "with" clause, so the dialog is sent the same request as for an
        // empty default.
        std::string d;
        if (reply != nullptr) {
            if (reply->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_ASK_BADREPLY, line, column);
            d = ep.textcopy();
        }
        request(ep, "Ask Dialog", "ask", dialogtypes[type < NUM_DIALOG_TYPES ? type : uint16_t(ASK_PLAIN)],
                {t, p, d});
    }
    // A reply of one NUL character is the dialog's cancel.
    bool cancelled = false;
    // The format is tested first so that only values held as text are inspected. A single NUL is a
    // cancel, while empty text goes on to the next test.
    if ((ep.getformat() == VF_STRING || ep.getformat() == VF_BOTH) && ep.getsvalue().getlength() == 1 &&
        ep.getsvalue().getstring()[0] == '\0') {
        // The marker is replaced by empty text so that the NUL does not reach "it".
        ep.setsvalue(KXString("", 0));
        cancelled = true;
    } else if (emptycancels && isempty(ep)) {
        cancelled = true;
    }
    if (cancelled)
        KXU_setresult(cancelstring);
    if (it->set(ep) != ES_NORMAL)
        return KXE_execerror(EE_ASK_BADREPLY, line, column);
    return ES_NORMAL;
}
