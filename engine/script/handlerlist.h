// KXHandlerlist: the compiled script of one object. Its handlers sit in four arrays sorted by
// name (one per Handler_type) for binary-search look-up by message delivery; it also holds the
// declarations made outside any handler: script-local variables with their initial values,
// script constants and the globals the script declares.
#pragma once

#include "handler.h"
#include "kxstring.h"
#include "kxtypes.h"

#include <cstdint>
#include <vector>

class KXVarref;

// Carries the script locals of a behaviour's users over to its newly compiled script: map gives
// each previous local's new number (0xFFFFFFFF: dropped), initials the new locals' initial
// values; a null map (the script failed to compile, or locals are not kept) drops them all.
// Interned names: one NUL-terminated copy of each distinct name (exact bytes), kept for the life
// of the process. Call sites intern the names they call, so that message delivery passes them on
// without a copy and handler lists remember their look-ups by the name's address.
const char *KXU_internname(const KXString &name);
// True for an address KXU_internname returned: that text never changes and is never freed, so
// no other text can ever lie at that address.
bool KXU_isinterned(const char *name);

// Renewed whenever the handlers of any compiled script change or go (a list compiled again, reset
// or freed): what a call site remembers of a handler list's answer holds while it is unchanged.
extern uint64_t KXhandlersgeneration;

typedef void (*KXLocalsCarrier)(KXObject *button, const uint32_t *map, const KXString *initials,
                                uint32_t count);

// The handlers of one type; sorted by name after a successful parse.
struct KXHandlerArray {
    uint32_t count = 0;
    uint32_t capacity = 0;          // slots allocated in handlers; grows geometrically
    KXHandler **handlers = nullptr; // owned array of owned handlers (freed by the list)

    // Binary search (the array must be sorted); null when absent.
    KXHandler *find(const KXString &name) const;
    // Case-insensitive order of handler names: lower-cased bytes over the shorter length, then
    // the shorter name first. For qsort over KXHandler* elements.
    static int compare_handler(const void *a, const void *b);
    // The same order for two names.
    static int compare_names(const KXString &a, const KXString &b);

    // Appends the handler; when there is no room for it, it is deleted and the answer is false.
    bool append(KXHandler *h);
    void sort();
    void clear(); // deletes the handlers and the array
};

class KXHandlerlist
{
  public:
    KXHandlerlist();
    ~KXHandlerlist();
    KXHandlerlist(const KXHandlerlist &) = delete;
    KXHandlerlist &operator=(const KXHandlerlist &) = delete;

    // Compiles the object's script (read in place; the caller keeps it alive): PS_NORMAL or
    // PS_ERROR with the errors in KXperror. A behaviour button passes the carrier of its users'
    // script locals, called once the script is compiled.
    Parse_stat parse(KXObject *object, const char *script, KXLocalsCarrier carrier = nullptr);
    // Deletes every handler, the script locals, their initial values, the globals array (not
    // the global variables) and the constants.
    void reset();

    // ES_NORMAL with the handler, or ES_NOT_FOUND.
    Exec_stat findhandler(Handler_type type, const KXString &name, KXHandler *&handler);
    // The handler of that type and NUL-terminated name, or null. The answer for an interned
    // name is remembered until the script is compiled again.
    KXHandler *findhandler(Handler_type type, const char *name)
    {
        const Lookup &l = lookups[lookupslot(type, name)];
        if (l.name == name && l.type == type)
            return l.handler;
        return lookup(type, name);
    }

    Parse_stat findvar(const KXString &name, KXVarref **ref);
    Parse_stat newvar(const KXString &name, const KXString &init, KXVarref **ref, bool initialise);
    void newglobal(const KXString &name);
    Parse_stat newconstant(const KXString &name, const KXString &value);
    Parse_stat findconstant(const KXString &name, KXExpression **lit);

    // The script-local names, comma-separated.
    void appendlocalnames(KXExecPoint &ep);
    // The declared global names, comma-separated (no leading comma when first is set).
    void appendglobalnames(KXExecPoint &ep, bool first);

    uint16_t getnglobals() const { return nglobals; }
    KXVariable *getglobal(uint16_t i) const { return i < nglobals ? globals[i] : nullptr; }
    KXObject *getparent() const { return object; }
    uint32_t linecount();

    // Script locals in declaration order.
    uint16_t getnvars() const { return nvars; }
    KXVariable *getvars() const { return vars; }
    const KXString &getvarinit(uint16_t i) const { return varinits[i]; }
    const KXHandlerArray &gethandlers(Handler_type type) const { return handlers[type - 1]; }

    // Used only while a script is recompiled with preserveVariables on.
    static KXVariable **s_old_variables;
    static uint32_t s_old_variable_count;
    static uint32_t *s_old_variable_map;

  private:
    // A remembered look-up: the interned name, its type and the answer (null: none).
    struct Lookup {
        const char *name = nullptr;
        KXHandler *handler = nullptr;
        Handler_type type = HT_UNDEFINED;
    };
    static constexpr uint32_t NLOOKUPS = 16;
    static uint32_t lookupslot(Handler_type type, const char *name)
    {
        return (uint32_t)(((uintptr_t)name >> 3) + (uint32_t)type) % NLOOKUPS;
    }
    // The search behind findhandler, remembering the answer for an interned name.
    KXHandler *lookup(Handler_type type, const char *name);
    void forgetlookups();

    KXHandlerArray handlers[4];
    Lookup lookups[NLOOKUPS]; // by the name's address and the type
    KXObject *object = nullptr;
    KXVariable *vars = nullptr;        // owned chain through next, in declaration order
    KXVariable *lastvar = nullptr;     // tail of vars, for appending
    std::vector<KXVariable *> globals; // not owned
    std::vector<KXNamedConstant> constants;
    std::vector<KXString> varinits;
    uint16_t nglobals = 0;
    uint16_t nconstants = 0;
    uint16_t nvars = 0;
};
