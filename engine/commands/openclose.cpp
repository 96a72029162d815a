// open and close: parse and execution.

#include "openclose.h"

#include "chunk.h"
#include "printer.h"
#include "stack.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "factory.h"
#include "openfiles.h"
#include "processes.h"
#include "scriptpoint.h"
#include "sockets.h"
#include "startup.h"
#include "stream.h"
#include "util.h"
#include "variable.h"

#include <cstring>
#include <string>

namespace
{

// Passes over the rest of the statement's line, up to an "else" on it (which belongs to an
// enclosing "if"), without looking at it: PS_NORMAL, or PS_ERROR when the lexer fails.
Parse_stat skiprest(KXScriptPoint &sp)
{
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        // The end of the script counts as the end of the line, so a last line without a line break
        // is accepted.
        if (stat == PS_EOL || stat == PS_EOF)
            return PS_NORMAL;
        if (stat != PS_NORMAL)
            return PS_ERROR;
        const LT *te;
        // The "else" is put back unread so that the enclosing "if" can find it, as in "if x then
        // open printing else beep".
        if (type == ST_ID && sp.lookup(SP_COMMAND, te) == PS_NORMAL && te->type == TT_ELSE) {
            sp.backup();
            return PS_NORMAL;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// open

KXOpen::~KXOpen()
{
    delete name;
    delete message;
    delete go;
}

// The first word decides everything: a stream word sets kind, a socket qualifier must be followed
// by the socket word, and any other word hands the whole statement to a nested go. Files, drivers
// and processes then share the name and "for" clause at the end.
Parse_stat KXOpen::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_OPEN_NOTYPE, sp);
    const LT *te = nullptr;
    const LT *qualifier = nullptr;
    // The stream table is tried first, so the qualifier table matters just for words that are not
    // stream words. A word found there that is neither secure nor datagram falls through to the go
    // form.
    if (sp.lookup(SP_OPEN, te) != PS_NORMAL && sp.lookup(SP_ACCEPT, qualifier) == PS_NORMAL &&
        (qualifier->which == ACCEPT_SECURE || qualifier->which == ACCEPT_DATAGRAM)) {
        // open secure socket, open datagram socket
        if (sp.next(type) != PS_NORMAL || sp.lookup(SP_OPEN, te) != PS_NORMAL || te->which != OPEN_SOCKET)
            return KXE_parseerror(PE_OPEN_BADTYPE, sp);
        secure = qualifier->which == ACCEPT_SECURE;
        datagram = qualifier->which == ACCEPT_DATAGRAM;
    } else if (sp.lookup(SP_OPEN, te) != PS_NORMAL) {
        // Not a stream word: open <object> is go <object>.
        sp.backup();
        // After the backup, go parses from the object word itself, so "open card 2" runs as "go
        // card 2". The nested statement is owned here and deleted with this one.
        go = KXN_new_statement(S_GO);
        if (go == nullptr || go->parse(sp) != PS_NORMAL)
            return KXE_parseerror(PE_OPEN_BADTYPE, sp);
        return PS_NORMAL;
    }
    kind = te->which;
    if (kind == OPEN_SOCKET)
        return parsesocket(sp);
    if (kind == OPEN_PRINTING) {
        // open printing [with dialog [as sheet]]
        if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL &&
            sp.skip_token(SP_LOCK, TT_UNDEFINED, LOCK_DIALOGS) == PS_NORMAL) {
            dialog = true;
            // sheet becomes true just when "as" is followed by the sheet word. With anything else
            // it ends up false, and skiprest passes over what remains.
            if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AS) == PS_NORMAL)
                sheet = sp.skip_token(SP_ASK, TT_UNDEFINED, ASK_SHEET) == PS_NORMAL;
        }
        return skiprest(sp);
    }
    if (sp.parseexp(false, true, &name) != PS_NORMAL)
        return KXE_parseerror(PE_OPEN_BADNAME, sp);
    // Without "for", mode and textmode keep their initial values.
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_FOR) != PS_NORMAL)
        return PS_NORMAL;
    for (;;) {
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_OPEN_NOMODE, sp);
        if (sp.lookup(SP_MODE, te) != PS_NORMAL)
            return KXE_parseerror(PE_OPEN_BADMODE, sp);
        // Text or binary can precede the access word but cannot end the clause: "for binary read"
        // clears textmode, loops, then stores the read mode and returns. "for binary" alone runs
        // out of tokens and is an error.
        if (te->which == MODE_TEXT || te->which == MODE_BINARY) {
            textmode = te->which == MODE_TEXT;
            continue;
        }
        mode = te->which;
        return PS_NORMAL;
    }
}

// Name first, then clauses in a loop, so message and verification may come in either order. If
// verification is given more than once, the last one wins.
Parse_stat KXOpen::parsesocket(KXScriptPoint &sp)
{
    sp.skip_token(SP_FACTOR, TT_TO, PT_TO);
    if (sp.parseexp(false, true, &name) != PS_NORMAL)
        return KXE_parseerror(PE_OPEN_BADNAME, sp);
    for (;;) {
        if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
            // Verification is tested before the message, because otherwise its word would be taken
            // as the start of the message expression.
            if (sp.skip_token(SP_SSL, TT_UNDEFINED, SSL_VERIFICATION) == PS_NORMAL) {
                verify = true;
                continue;
            }
            if (message != nullptr) {
                // A second with must name verification: noted, and the statement stands.
                KXE_parseerror(PE_OPEN_BADMESSAGE, sp);
                return PS_NORMAL;
            }
            sp.skip_token(SP_SUGAR, TT_CHUNK);
            if (sp.parseexp(false, true, &message) != PS_NORMAL)
                return KXE_parseerror(PE_OPEN_BADMESSAGE, sp);
            continue;
        }
        if (sp.skip_token(SP_SUGAR, TT_PREP, PT_WITHOUT) == PS_NORMAL) {
            // "without" has no other meaning here. As with a second "with", the error is recorded
            // but the parse still succeeds, leaving verify as it was.
            if (sp.skip_token(SP_SSL, TT_UNDEFINED, SSL_VERIFICATION) != PS_NORMAL) {
                KXE_parseerror(PE_OPEN_BADMESSAGE, sp);
                return PS_NORMAL;
            }
            verify = false;
            continue;
        }
        return PS_NORMAL;
    }
}

// Relies on exec having just evaluated name into ep. The name is copied out at once because
// evaluating the message overwrites ep.
Exec_stat KXOpen::execsocket(KXExecPoint &ep)
{
    char *socketname = KXU_newcopy(ep.getsvalue());
    uint16_t index;
    // The duplicate check runs before the message is evaluated, so opening a socket that is
    // already open has no side effects from that expression.
    if (IO_findsocket(socketname, index)) {
        delete[] socketname;
        KXU_setresult("socket is already open");
        return ES_NORMAL;
    }
    // callback stays null when no message was given, and that null is passed on as it is.
    char *callback = nullptr;
    if (message != nullptr) {
        if (message->eval(ep) != ES_NORMAL) {
            delete[] socketname;
            return KXE_execerror(EE_OPEN_BADMESSAGE, line, column);
        }
        callback = KXU_newcopy(ep.getsvalue());
    }
    KXSocket *s = KXS_open_socket(socketname, datagram, ep.getobject(), callback, secure, verify);
    // On failure both strings still belong to this method and are deleted, and the script carries
    // on. On success neither is deleted here.
    if (s == nullptr) {
        delete[] socketname;
        delete[] callback;
        return ES_NORMAL;
    }
    KXsockets.push_back(s);
    return ES_NORMAL;
}

// Most failures to open are reported in the result while the statement succeeds; missing
// permission and failed evaluations are script errors. Printing leaves the switch early because it
// has no name to evaluate.
Exec_stat KXOpen::exec(KXExecPoint &ep)
{
    // The go form comes before the result is emptied and before the permission check, so neither
    // applies to it here.
    if (go != nullptr)
        return go->exec(ep);
    KXU_setresult(nullptr);
    if (KXnofiles)
        return KXE_execerror(EE_OPEN_NOPERM, line, column);
    switch (kind) {
    case OPEN_PRINTING: {
        KXPrinter *printer = KXP_printer();
        if (dialog) {
            // A text from the chooser ends here; the job opens only when it was confirmed.
            const char *answer = printer->ChoosePrinter(sheet);
            if (answer != nullptr) {
                // An empty text from the chooser also ends the statement without opening a job,
                // and leaves the result empty.
                KXU_setresult(*answer != '\0' ? answer : nullptr);
                return ES_NORMAL;
            }
        }
        printer->Open(false);
        return ES_NORMAL;
    }
    default:
        break;
    }
    if (name->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_OPEN_BADNAME, line, column);
    if (kind == OPEN_SOCKET)
        return execsocket(ep);
    if (kind == OPEN_PROCESS) {
        char *command = KXU_newcopy(ep.getsvalue());
        uint16_t index;
        if (IO_findprocess(command, index)) {
            delete[] command;
            KXU_setresult("process is already open");
            return ES_NORMAL;
        }
        // command is handed to KXS_startprocess and not used afterwards, so a separate copy is
        // kept for finding the new entry.
        std::string key(command);
        KXS_startprocess(command, nullptr, mode);
        // The process is looked up again because it may not be in the list after the start;
        // textmode is set only if it is found.
        if (IO_findprocess(key.c_str(), index))
            IO_process(index).textmode = textmode;
        return ES_NORMAL;
    }
    // Other stream words that reach this point, such as OPEN_FOLDER, have had their name evaluated
    // and do nothing more.
    if (kind != OPEN_FILE && kind != OPEN_DRIVER)
        return ES_NORMAL;

    // A name with a NUL inside would open the file named by its first part.
    const KXString &name = ep.getsvalue();
    // Here name is the evaluated text, hiding the member of the same name. The length test keeps
    // memchr away from an empty text.
    if (name.getlength() != 0 && memchr(name.getstring(), '\0', name.getlength()) != nullptr) {
        KXU_setresult("can't open that file");
        return ES_NORMAL;
    }
    char *path = KXU_newcopy(ep.getsvalue());
    // Opening a file again replaces the earlier opening, unlike a process or socket, which reports
    // that it is already open. The old one is closed even if the new open then fails.
    IO_closefile(path);
    const char *fmode = nullptr;
    // These are fopen-style modes, all binary; text or binary handling is passed separately to
    // IO_addfile through textmode. A mode outside the four leaves fmode null and ends in the same
    // result as a failed open.
    switch (mode) {
    case MODE_APPEND:
        fmode = "ab";
        break;
    case MODE_READ:
        fmode = "rb";
        break;
    case MODE_WRITE:
        fmode = "wb";
        break;
    case MODE_UPDATE:
        fmode = "r+b";
        break;
    default:
        break;
    }
    IO_header *stream = nullptr;
    if (fmode != nullptr)
        stream = KXS_open(path, fmode, false, kind == OPEN_DRIVER, 0);
    if (stream == nullptr) {
        delete[] path;
        KXU_setresult("can't open that file");
        return ES_NORMAL;
    }
    // Read fills in alone, write and append fill out alone, and update puts the same stream in
    // both.
    IO_header *in = mode == MODE_READ || mode == MODE_UPDATE ? stream : nullptr;
    IO_header *out = mode == MODE_READ ? nullptr : stream;
    // path is not deleted after this call, in contrast to the failure branch above.
    IO_addfile(path, mode, in, out, textmode);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// close

KXClose::~KXClose()
{
    delete name;
    delete object;
}

// A first word from the stream table sets kind and returns from its case. Anything else is put
// back and read as a stack form, which leaves kind untouched so that exec reaches its default
// case.
Parse_stat KXClose::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_CLOSE_NOTYPE, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_OPEN, te) == PS_NORMAL) {
        switch (te->which) {
        case OPEN_FILE:
        case OPEN_DRIVER:
        case OPEN_PROCESS:
        case OPEN_SOCKET:
            kind = te->which;
            if (sp.parseexp(false, true, &name) != PS_NORMAL)
                return KXE_parseerror(PE_CLOSE_BADNAME, sp);
            return PS_NORMAL;
        case OPEN_PRINTING:
            kind = OPEN_PRINTING;
            return PS_NORMAL;
        case OPEN_FOLDER:
        case OPEN_STDIN:
        case OPEN_STDOUT:
        case OPEN_STDERR: {
            // The other stream words take an optional name and close the default stack, as
            // the stack form without a reference does.
            kind = te->which;
            // The name is optional here, so the end of the line and an "else" are ruled out before
            // parseexp, which would fail on them. Exec never evaluates a name given with these
            // words.
            Parse_stat stat = sp.next(type);
            if (stat == PS_EOL || stat == PS_EOF)
                return PS_NORMAL;
            const LT *word = nullptr;
            bool iselse = type == ST_ID && sp.lookup(SP_COMMAND, word) == PS_NORMAL && word->type == TT_ELSE;
            sp.backup();
            if (iselse)
                return PS_NORMAL;
            if (sp.parseexp(false, true, &name) != PS_NORMAL)
                return KXE_parseerror(PE_CLOSE_BADNAME, sp);
            return PS_NORMAL;
        }
        default:
            break;
        }
    }
    // The stack form: a stack reference, or a word of the visual-effect table (as in "close
    // card window") for the default stack.
    sp.backup();
    if (sp.next(type) == PS_NORMAL) {
        if (sp.lookup(SP_VISUAL, te) == PS_NORMAL) {
            // object stays null on this path, and exec takes that to mean the default stack.
            sp.skip_token(SP_FACTOR, TT_CHUNK, CT_STACK);
            return PS_NORMAL;
        }
        sp.backup();
    }
    // The chunk is owned from here on, so the destructor frees it even when its parse fails.
    object = new KXChunk(0);
    if (object->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_CLOSE_BADEXP, sp);
    return PS_NORMAL;
}

// Something that is not open is reported in the result and the script continues. Errors are kept
// for names that fail to evaluate and for references that are not stacks.
Exec_stat KXClose::exec(KXExecPoint &ep)
{
    switch (kind) {
    case OPEN_FILE:
    case OPEN_DRIVER: {
        if (name->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_CLOSE_BADNAME, line, column);
        // A name with a NUL inside names no open file (not the one named by its first part).
        const KXString &text = ep.getsvalue();
        bool nul = text.getlength() != 0 && memchr(text.getstring(), '\0', text.getlength()) != nullptr;
        char *path = KXU_newcopy(ep.getsvalue());
        // The NUL test has to come first: path ends at its first NUL as a C string, so a name like
        // "a", NUL, "b" would otherwise close the file "a".
        bool closed = !nul && IO_closefile(path);
        delete[] path;
        KXU_setresult(closed ? nullptr : "file is not open");
        return ES_NORMAL;
    }
    case OPEN_PROCESS: {
        if (name->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_CLOSE_BADNAME, line, column);
        char *command = KXU_newcopy(ep.getsvalue());
        uint16_t index;
        // The index is used straight after the lookup, while it still matches the process list.
        if (IO_findprocess(command, index))
            KXS_closeprocess(index);
        else
            KXU_setresult("process is not open");
        delete[] command;
        return ES_NORMAL;
    }
    case OPEN_SOCKET: {
        if (name->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_CLOSE_BADNAME, line, column);
        char *socketname = KXU_newcopy(ep.getsvalue());
        uint16_t index;
        if (IO_findsocket(socketname, index)) {
            KXS_close_socket(KXsockets[index]);
            // The result is emptied after the socket is closed, so it ends up empty whatever the
            // close left in it.
            KXU_setresult(nullptr);
        } else
            KXU_setresult("socket is not open");
        delete[] socketname;
        return ES_NORMAL;
    }
    case OPEN_PRINTING:
        KXP_printer()->Close();
        return ES_NORMAL;
    default: {
        // The stack form (the other stream words share it).
        KXStack *stack = KXdefaultstackptr;
        if (object != nullptr) {
            KXObject *o = nullptr;
            uint32_t parid = 0;
            // The type has to be checked before the cast below, since a reference can also resolve
            // to another kind of object, such as a card.
            if (object->getobj(ep, o, parid, true) != ES_NORMAL || o == nullptr || o->gettype() != CT_STACK)
                return KXE_execerror(EE_CLOSE_NOTASTACK, line, column);
            stack = static_cast<KXStack *>(o);
        }
        // With no reference and no default stack there is nothing to close, and the statement
        // still succeeds.
        if (stack != nullptr) {
            stack->close();
            // checkdestroy comes after close and is the last use of the pointer; nothing should
            // touch stack beyond it.
            stack->checkdestroy();
        }
        return ES_NORMAL;
    }
    }
}
