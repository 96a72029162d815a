// KXStatement: the base of every command and control structure of a compiled script. It holds
// the statement's position and the link to the next statement, and the parse helpers that many
// commands share (reference lists, modifier keys, time clauses, argument lists, "it").
#pragma once

#include "keywords.h"
#include "kxtypes.h"

#include <new>

class KXChunk;
class KXVarref;

class KXStatement
{
  public:
    uint16_t line = 0;
    uint16_t column = 0;
    // The statement is a return whose value may be read where it lies, which runs no script
    // before it stores the result (see KXresultowed).
    bool returnsheld = false;
    KXStatement *next = nullptr; // not owned here: the owner of a statement list deletes the chain

    KXStatement() = default;
    KXStatement(const KXStatement &) = delete;
    KXStatement &operator=(const KXStatement &) = delete;
    virtual ~KXStatement() = default;

    // The base records the position and answers PS_NORMAL.
    virtual Parse_stat parse(KXScriptPoint &sp);
    // The base reports "ERROR: tried to exec a statement" on standard error and answers 0.
    virtual Exec_stat exec(KXExecPoint &ep);
    // Runs the statement (exec) where a statement list runs it: memory that runs out meanwhile
    // (an allocation of a size that a script or a file chose) fails the statement with the
    // out-of-memory error, which a script can catch, instead of ending the process. Inline:
    // every statement of every list starts here.
    Exec_stat run(KXExecPoint &ep)
    {
        RunDepth depth;
        try {
            return exec(ep);
        } catch (const std::bad_alloc &) {
            return outofmemory();
        }
    }
    // run for a statement of a control structure's list: the structure is itself running, so
    // its run already counts the depth at which the memory reserve is taken again.
    Exec_stat runinner(KXExecPoint &ep)
    {
        try {
            return exec(ep);
        } catch (const std::bad_alloc &) {
            return outofmemory();
        }
    }
    // True while a statement runs (a handler called from a statement): the statements of the
    // call may then use runinner, as the outer statement takes the reserve again.
    static bool running() { return s_rundepth != 0; }
    // Statement lines for the debugger; declarations answer 0.
    virtual uint16_t linecount();

    // Position of the statement: the lexer's line, and the column of the token before the
    // current one (1 when that is not positive).
    void initpoint(KXScriptPoint &sp);

    // Shared parse helpers: PS_NORMAL on success, PS_ERROR after reporting a parse error.
    // One or more object or chunk references separated by "and" (the chain is appended to
    // *list); "else", the destination word "to" or the end of the line ends the list, so it may
    // be empty. What else follows a reference is an error.
    Parse_stat gettargets(KXScriptPoint &sp, KXChunk **list, bool container);
    // A comma-separated list of modifier keys: shift 1, command 2, option 4, control 8.
    Parse_stat getmods(KXScriptPoint &sp, uint16_t &mods);
    // An optional "in <time> [ticks|seconds|milliseconds]" clause; the unit defaults to ticks.
    Parse_stat gettime(KXScriptPoint &sp, KXExpression **time, Functions &unit);
    // A comma-separated argument list up to the end of the line.
    Parse_stat getparams(KXScriptPoint &sp, KXParameter **list);
    // A reference to the variable "it" of the handler being compiled (made a local if need be).
    Parse_stat getit(KXScriptPoint &sp, KXVarref *&it);

    // Deletes a statement chain, a reference chain (and sets *list to null); sums the line
    // counts of a statement chain.
    static void deletestatements(KXStatement *list);
    static void deletetargets(KXChunk **list);
    static uint32_t countlines(KXStatement *list);

  private:
    // The memory given back when memory runs out (statement.cpp), and how many statements are
    // running one inside another: the reserve is taken again when the outermost has ended.
    static void *s_memoryreserve;
    static uint32_t s_rundepth;
    static void takereserve();
    struct RunDepth {
        RunDepth() { s_rundepth++; }
        ~RunDepth()
        {
            if (--s_rundepth == 0 && s_memoryreserve == nullptr)
                takereserve();
        }
        RunDepth(const RunDepth &) = delete;
        RunDepth &operator=(const RunDepth &) = delete;
    };
    // Gives the reserve back and records the out-of-memory error at the statement.
    Exec_stat outofmemory();
};
