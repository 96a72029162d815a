// KXHandler: one compiled handler of an object's script (message, function, getprop or setprop).
// It compiles itself from the script text, resolves the variable names of the statements compiled
// inside it, binds the arguments of a call to its parameters, runs its statements and maps their
// statuses to the status of the call. The running call's slots lie in a frame of the frame stack
// (argframe.h) and the handler points at them; a nested call of the same handler saves the outer
// call's on the machine stack.
#pragma once

#include "hooks.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "runflags.h"

#include <cstdint>
#include <vector>

class KXArgframe;
class KXVarref;

// A declared constant: both texts are views into the script (or into text the handler owns).
struct KXNamedConstant {
    KXString name;
    KXString value;
};

class KXHandler
{
  public:
    KXHandler(Handler_type type, bool isprivate = false);
    ~KXHandler();
    KXHandler(const KXHandler &) = delete;
    KXHandler &operator=(const KXHandler &) = delete;

    // Compiles the handler from just after its handler word to just after its "end" line. prop
    // is true for getprop and setprop handlers. Errors go to KXperror; the caller deletes a
    // handler whose parse failed.
    Parse_stat parse(KXScriptPoint &sp, bool prop);
    // Runs the handler with a chain of arguments (null for none); execution error 2 instead when
    // the machine stack is used beyond the recursion limit (KXU_stacktoodeep).
    Exec_stat exec(KXExecPoint &ep, KXParameter *args);
    // The same without the guard, for a caller that applies it itself (message delivery). With
    // a frame, the arguments are the ones staged there (KXstageargs) and args is not read.
    // Inline, in handlerrun.h.
    inline Exec_stat run(KXExecPoint &ep, KXParameter *args, KXArgframe *staged = nullptr);

    // Arguments of the running call: paramCount, and param(n) into the exec point (0 gives the
    // handler's name).
    uint16_t getnparams() const { return cur.npassed; }
    void getparam(uint32_t n, KXExecPoint &ep);
    // Parameter names; line feed, local names; line feed, script-local names; with all, line
    // feed and the declared globals (handler's, then the script's others).
    void getvarnames(KXExecPoint &ep, bool all);

    // A reference to the variable the name denotes here (PS_NORMAL), or the handler list's
    // answer (PS_NO_MATCH when nobody knows it).
    Parse_stat findvar(const KXString &name, KXVarref **ref);
    // A new local (or, for a "$" name, a new global) and a reference to it; always PS_NORMAL.
    Parse_stat newvar(const KXString &name, const KXString &init, KXVarref **ref);
    // Declares a global in the handler; the number of globals the handler declares.
    uint16_t newglobal(const KXString &name);
    Parse_stat newconstant(const KXString &name, const KXString &value);
    // A new literal holding the constant's value (PS_NORMAL), else the handler list's answer.
    Parse_stat findconstant(const KXString &name, KXExpression **lit);

    // The exec point's text as an expression in this handler's context (the value function).
    Exec_stat eval(KXExecPoint &ep);
    // The exec point's text as statements run in this handler's context (do, merge). line and
    // column are those of the calling statement.
    Exec_stat doscript(KXExecPoint &ep, uint16_t line, uint16_t column);
    // The variable named by the exec point's text, its value into the exec point as text:
    // ES_NORMAL, or ES_ERROR for an unknown name or an array.
    Exec_stat getvar(KXExecPoint &ep);
    // The named variable takes the exec point's value: ES_NORMAL, or ES_ERROR when unknown.
    Exec_stat setvar(const KXString &name, KXExecPoint &ep);

    // Statement lines of the handler (for the debugger).
    uint32_t linecount();
    static void deletestatements(KXStatement *list);

    // The variable in a local or parameter slot of the running call, or null when no call runs
    // or the slot does not exist.
    KXVariable *getlocalvar(uint16_t i) const
    {
        return i < cur.nlocals && cur.localvars != nullptr ? cur.localvars[i] : nullptr;
    }
    KXVariable *getparamvar(uint16_t i) const
    {
        return i < cur.nparamvars && cur.paramvars != nullptr ? cur.paramvars[i] : nullptr;
    }
    // Where the running call's local or parameter slots are held (null while no call runs).
    KXVariable *const *const *slotarray(bool param) const { return param ? &cur.paramvars : &cur.localvars; }

    const KXString &getname() const { return name; }
    Handler_type gettype() const { return type; }
    bool isprivatehandler() const { return isprivate; }
    bool isprophandler() const { return prop; }
    // The handler holds a pass statement: a call of it may go on along the message path.
    bool canpass() const { return passes; }
    void setpasses() { passes = true; }
    bool iskeyform() const { return keyform; }
    uint16_t getfirstline() const { return firstline; }
    uint16_t getlastline() const { return lastline; }
    uint16_t getexecuting() const { return executing; }
    // How many calls of handlers are running, one inside another (1: a call that no other
    // handler's statement made).
    static uint32_t running() { return s_running; }
    KXHandlerlist *gethandlerlist() const { return handlerlist; }
    KXStatement *getstatements() const { return statements; }
    uint16_t getnlocals() const { return cur.nlocals; }
    uint16_t getnparamnames() const { return nparams; }
    uint16_t getnglobals() const { return nglobals; }
    KXVariable *getglobal(uint16_t i) const { return i < nglobals ? globals[i] : nullptr; }
    uint16_t getnconstants() const { return cur.nconstants; }
    const KXString &getparamname(uint16_t i) const { return paramnames[i]; }
    const KXString &getlocalname(uint16_t i) const { return localnames[i]; }

    // Set whenever a handler ends with pass; message delivery clears it before a delivery.
    static bool gotpass;

  private:
    // The state of the running call: a nested call of the handler saves it whole (one copy)
    // and puts it back when it ends. nlocals and nconstants count the locals and constants a do
    // text added; nowned is the count of ownedtexts.
    struct Running {
        KXVariable **paramvars = nullptr;  // the running call's argument slots (nparamvars)
        KXVariable **localvars = nullptr;  // the running call's locals (nlocals)
        KXVariable **localblock = nullptr; // the block of its first nblocklocals (makelocals)
        uint32_t nowned = 0;
        uint16_t npassed = 0;
        uint16_t nparamvars = 0;
        uint16_t nlocals = 0;
        uint16_t nblocklocals = 0;
        uint16_t nconstants = 0;
    };

    // A block of n variable pointers followed by the n variables, kept for a later call.
    struct SpareBlock {
        KXVariable **block;
        uint16_t count;
    };
    // A block for n variables: the last one kept when it has that size, else a new one.
    static KXVariable **takeblock(std::vector<SpareBlock> &spares, uint16_t n);
    // Keeps the block (its variables already gone) for a later call, or frees it when enough
    // are kept: a recursive handler allocates only while it goes deeper than before.
    static void keepblock(std::vector<SpareBlock> &spares, KXVariable **block, uint16_t n);

    // Binds the call's arguments to its slots and gives the slots, their count and the count
    // of arguments passed: the arguments staged in a frame keep their slots (in a larger
    // frame, mine, when the handler names more parameters than were passed), those of a chain
    // get slots in mine. False when a by-reference parameter has no variable to refer to.
    inline bool bindstaged(KXExecPoint &ep, KXArgframe *staged, KXArgframe &mine, KXVariable **&r_slots,
                           uint16_t &r_nslots, uint16_t &r_passed);
    // bindstaged for every call (the inline part takes the commonest only).
    bool bindgeneral(KXExecPoint &ep, KXArgframe *staged, KXArgframe &mine, KXVariable **&r_slots,
                     uint16_t &r_nslots, uint16_t &r_passed);
    bool bindparams(KXExecPoint &ep, KXParameter *args, KXArgframe &mine, KXVariable **&r_slots,
                    uint16_t &r_nslots, uint16_t &r_passed);
    // The binding of one staged value (handlerrun.h), and the parts that go through an exec
    // point, out of line.
    static inline void settlestaged(KXVariableValue &value, KXExecPoint &ep);
    static inline void copyvariable(KXVariableValue &target, const KXVariableValue &given, KXExecPoint &ep);
    // Names the first n slot variables of a staged frame (own) and gives each the value of the
    // caller's variable staged in its slot, if any (handlerrun.h).
    static inline void bindplain(KXVariable *own, KXVariable **slots, const KXString *names, uint16_t n,
                                 KXExecPoint &ep);
    static void settleslow(KXVariableValue &value, KXExecPoint &ep);
    static void copyslow(KXVariableValue &target, const KXVariableValue &given, KXExecPoint &ep);
    // The error of arguments that cannot be bound (a by-reference parameter without a variable).
    void badparam();
    bool isrefslot(uint16_t i) const
    {
        return refparams && i < nparams && paramnames[i].length != 0 && paramnames[i].sptr[0] == '@';
    }
    // Forgets locals and constants beyond the given counts (added by do text during a call).
    void truncatelocals(uint16_t count)
    {
        if (localnames.size() > count) {
            localnames.resize(count);
            localinits.resize(count);
        }
    }
    void truncateconstants(uint16_t count)
    {
        if (constants.size() > count)
            constants.resize(count);
    }
    // The running call's locals made in one block (see bindparams), and their end. Without
    // locals the outer state has none either: no block, no pointers to store.
    void makelocals()
    {
        if (cur.nlocals != 0) {
            cur.nblocklocals = cur.nlocals;
            cur.localblock = newlocals();
            cur.localvars = cur.localblock;
        }
    }
    KXVariable **newlocals();
    void freelocals()
    {
        if (cur.localvars != nullptr)
            droplocals();
    }
    void droplocals();
    // Copies text the handler must own (names and values added while it runs).
    KXString ownedcopy(const KXString &s);
    // Forgets what a do text added during the call whose outer state is given, and the copies
    // of its texts.
    void dropadded(const Running &outer);
    // Runs the statements from s on, each after the debugger's look at it; after is true when
    // the statement before s has just ended normally (an exit to top then ends the call). The
    // status of the call, as the statement loop of run gives it.
    Exec_stat runwatched(KXExecPoint &ep, KXStatement *s, bool after);
    // The statements of a call that starts with a run flag set: the debugger sees the first line
    // first.
    Exec_stat runfirstwatched(KXExecPoint &ep);
    // The status of the call for a statement s that ended with sstat (not ES_NORMAL), after the
    // debugger had its chance to run it again; done tells whether the call ends.
    Exec_stat settle(KXExecPoint &ep, KXStatement *s, Exec_stat sstat, bool &done);

    Running cur;
    KXHandlerlist *handlerlist = nullptr; // not owned
    KXStatement *statements = nullptr;    // owned chain
    std::vector<SpareBlock> sparelocals;  // local blocks kept for later calls
    std::vector<KXVariable *> globals;    // declared globals (variables not owned)
    std::vector<KXString> localnames;
    std::vector<KXString> localinits;
    std::vector<KXString> paramnames;
    std::vector<uint8_t> parammirrors; // KXVariable::mirrors of each parameter name
    std::vector<KXNamedConstant> constants;
    std::vector<char *> ownedtexts; // copies made while running, freed with the handler
    uint16_t nglobals = 0;
    uint16_t nparams = 0;
    uint16_t executing = 0;
    static uint32_t s_running;
    uint16_t firstline = 0;
    uint16_t lastline = 0;
    KXString name;
    bool prop = false;
    bool refparams = false;      // a parameter name starts with "@"
    bool mirroredparams = false; // a parameter name may be mirrored (parammirrors)
    bool plainparams = true;     // neither of the two
    bool passes = false;         // a pass statement names the handler (KXPass::parse)
    bool keyform = false;
    bool isprivate = false;
    Handler_type type;
};

// Debugger state read by the statement loops (with KXtrace and KXnbreakpoints of debugger.h): a
// try block is active, and the execution context the debugger has chosen (0xFFFF: none).
extern uint16_t KXtrylock;
extern uint16_t KXdebugcontext;
// The running call has left emptying the result to its first statement, a return that runs no
// script before it stores the result (KXStatement::returnsheld): set as the call starts, while
// no run flag is set, and cleared by that return, which stores a number or empties the result
// before anything else runs.
extern bool KXresultowed;
// preserveVariables: script locals keep their values when a script is recompiled.
extern bool KXpreservevariables;
// Stack-depth guard of handler calls: when set, a call whose machine-stack depth exceeds
// KXrecursionlimit bytes fails with execution error 2 instead of overflowing.
extern bool KXcheckstack;
extern uint32_t KXrecursionlimit;
// The steps counted against the step budget (KXsteplimit, runflags.h).
extern uint64_t KXsteps;
// The interrupt check of a loop's iteration and of a call: true when the user has pressed the
// interrupt key (or the step budget is spent). Inline, as most checks end at the count.
inline bool KXU_abortkey()
{
    if (++KXabortkeychecks % KX_ABORTKEY_EVERY != 0 && KXsteplimit == 0)
        return false;
    return KXhooks.abortkey();
}
// The state of that guard: where the outermost running handler call's stack starts (0 while no
// handler runs), and the usable stack once KXU_stackcapacity has read it (0 before).
extern uintptr_t KXstackbase;
extern uintptr_t KXstackusable;
// The guard's answer past its inline test: true when the stack used at here exceeds the limit.
bool KXU_stackpastlimit(uintptr_t here);
// The same guard for everything else that recurses while a handler runs (nested control
// structures, do texts): true when the machine stack used since the outermost running handler
// call exceeds the limit. Inline: every control structure runs it, and it ends at the first
// test while the stack is well within the limit (whether the guard is on or not). The stack
// grows down from the outermost call: the difference of a position above it, or of no
// outermost call (0), is too large and is decided by KXU_stackpastlimit.
inline bool KXU_stacktoodeep()
{
    char marker = 0;
    uintptr_t here = (uintptr_t)&marker;
    uintptr_t used = KXstackbase - here;
    if (used <= KXrecursionlimit && used <= KXstackusable)
        return false;
    return KXU_stackpastlimit(here);
}
// The machine stack the process may use, less a safety margin: no recursion guard may allow
// more, so that a large recursionLimit cannot turn runaway recursion into a crash.
uintptr_t KXU_stackcapacity();
