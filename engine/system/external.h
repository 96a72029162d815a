// KXExternal: one loaded external library, which adds commands and functions to the stack that
// names it in its externals property. The library's handler table is looked up by name (without
// regard to case) and its handlers are called with their arguments as text.
#pragma once

#include "externalabi.h"
#include "kxstring.h"
#include "kxtypes.h"

#include <cstdint>
#include <string>

class KXObject;
class KXParameter;

// The release function handed to libraries: frees what the engine allocated for them.
extern "C" void KXX_deleter(void *p);

class KXExternal
{
  public:
    // The library loaded from path, or null when it cannot be loaded, has no "getXtable" entry
    // or its index cannot be built. The library module is never released.
    static KXExternal *Load(const char *path);
    // Forgets the external (may be null); nothing in the library is called.
    static void Unload(KXExternal *external);

    // Builds the index of the table's records sorted by name; false when it cannot be made.
    bool Prepare();
    // The record of that name, or null.
    const KXXHandlerRecord *Find(const KXString &name) const;
    // Runs the handler for a call: ES_NOT_HANDLED when the library has none of that name and
    // kind, ES_ERROR on a failing argument or an error reported by the library (error 634),
    // ES_PASS when the library passes, else ES_NORMAL. object is the stack that called.
    Exec_stat Handle(KXObject *object, Handler_type type, const KXString &name, KXParameter *params);
    // Appends the names of the functions (type 2) or commands (any other type), in table
    // order, one a line; first tells whether nothing has been written before them.
    void GetHandlers(Handler_type type, std::string &out, bool &first) const;

    // The library's own name (empty when it gave none).
    const char *getname() const { return name != nullptr ? name : ""; }
    uint32_t getcount() const { return count; }

    ~KXExternal();
    KXExternal(const KXExternal &) = delete;
    KXExternal &operator=(const KXExternal &) = delete;

  private:
    explicit KXExternal(void *p_module) : module(p_module) {}

    void *module;
    KXXHandlerRecord *table = nullptr;
    const char *name = nullptr;
    void (*freefunc)(void *) = nullptr;
    const KXXHandlerRecord **index = nullptr;
    uint32_t count = 0;
};
