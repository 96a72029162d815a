// Calls of script handlers: KXComref, the statement that calls a command handler (a line that
// starts with a word that is not a command), and KXFuncref, the expression that calls a function
// handler (a word followed by "("). A call goes straight to a private handler of the calling
// script when there is one, else to the front scripts and along the message path.
#pragma once

#include "expression.h"
#include "handlerlist.h"
#include "hooks.h"
#include "kxstring.h"
#include "statement.h"

#include <cstdint>
#include <vector>

// How a call site finds its handler; decided once, at the first run.
enum Call_resolution {
    CR_UNRESOLVED = 0,
    CR_PRIVATE = 1,     // a private handler of the calling script (or its behaviour)
    CR_MESSAGEPATH = 2, // front scripts, then the message path
};

// The argument chains of a call site. Every call in progress holds a chain of its own from
// take until give, so that a call of the same site that starts meanwhile (a recursive call) never
// changes the arguments an earlier one hands on when its handler passes the call. Chains given
// back are kept for the next calls.
class KXArgchains
{
  public:
    KXArgchains() = default;
    ~KXArgchains();
    KXArgchains(const KXArgchains &) = delete;
    KXArgchains &operator=(const KXArgchains &) = delete;

    // A chain of empty arguments as long as exprs (null when exprs is); null when memory ran out.
    KXParameter *take(const KXParameter *exprs);
    // The call has ended: values holding text or a table are freed, and the chain is kept.
    void give(KXParameter *chain);

  private:
    std::vector<KXParameter *> spares;
};

// Evaluates a call site's argument expressions exprs into args, a chain as long as exprs: plain
// variables are handed over as themselves, any other argument as a copy of its value. A failing
// argument is offered to the debugger and tried again while tracing goes on; otherwise it is
// error code.
bool KXevalargs(KXExecPoint &ep, KXParameter *exprs, KXParameter *args, uint16_t code, uint16_t line,
                uint16_t column);

class KXComref : public KXStatement
{
  public:
    explicit KXComref(const KXString &n) : name(n), message(KXU_internname(n)) {}
    ~KXComref() override;

    // Reads the arguments up to the end of the line; error 395 when they fail.
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    const KXString &getname() const { return name; }
    Call_resolution getresolution() const { return resolution; }
    KXParameter *getargs() const { return params; }
    // The count of getargs() (UINT16_MAX when there are more) and the chains of the calls.
    uint16_t argcount() const { return nargs; }
    uint32_t frameroom() const { return framebytes; }
    KXArgchains &argchains() { return args; }

  private:
    KXString name;                 // view into the script
    const char *message;           // the name interned: what the call sends
    KXHandler *handler = nullptr;  // the private handler once resolved to one
    KXParameter *params = nullptr; // owned chain of the argument expressions
    KXArgchains args;              // the arguments of the calls in progress
    KXOwncall owncall;             // the own handler that ended the last call on the path
    uint32_t framebytes = 0;       // the room of a frame of nargs slots (KXArgframe::roomfor)
    uint16_t nargs = 0;            // the count of params (UINT16_MAX when there are more)
    Call_resolution resolution = CR_UNRESOLVED;
};

class KXFuncref : public KXExpression
{
  public:
    explicit KXFuncref(const KXString &n) : name(n), message(KXU_internname(n)) {}
    ~KXFuncref() override;

    // Records the object whose script holds the call and reads the parenthesised arguments;
    // error 143 when they fail.
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    // The function's value (the result variable after the handler ran) into the exec point.
    Exec_stat eval(KXExecPoint &ep) override;

    const KXString &getname() const { return name; }
    Call_resolution getresolution() const { return resolution; }
    KXParameter *getargs() const { return params; }
    // The count of getargs() (UINT16_MAX when there are more) and the chains of the calls.
    uint16_t argcount() const { return nargs; }
    uint32_t frameroom() const { return framebytes; }
    KXArgchains &argchains() { return args; }

  private:
    KXString name;
    const char *message;           // the name interned: what the call sends
    KXObject *parent = nullptr;    // the object whose script contained the call
    KXHandler *handler = nullptr;  // the private handler once resolved to one
    KXParameter *params = nullptr; // owned chain of the argument expressions
    KXArgchains args;              // the arguments of the calls in progress
    KXOwncall owncall;             // the own handler that ended the last call on the path
    uint32_t framebytes = 0;       // the room of a frame of nargs slots (KXArgframe::roomfor)
    uint16_t nargs = 0;            // the count of params (UINT16_MAX when there are more)
    Call_resolution resolution = CR_UNRESOLVED;
};

// The most execution contexts recorded; deeper calls run but are not recorded.
const uint16_t KX_MAX_EXEC_CONTEXTS = 100;

// The exec point of the handler that is making a call (null outside calls).
extern KXExecPoint *KXEPptr;
// The exec points of the calls in progress, outermost first, and their count.
extern KXExecPoint *KXexecutioncontexts[KX_MAX_EXEC_CONTEXTS];
extern uint16_t KXnexecutioncontexts;
// Set while a call goes along the dynamic path (a stack with the dynamic-path flag is shown).
extern bool KXdynamicpath;
