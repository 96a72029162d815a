// The file-system functions and the registry functions.

#include "filefuncs.h"

#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "files.h"
#include "folders.h"
#include "literal.h"
#include "openfiles.h"
#include "osservices.h"
#include "specialfolders.h"
#include "startup.h"
#include "variable.h"

#include <cstring>
#include <initializer_list>

// ---------------------------------------------------------------------------------------------
// Without arguments

Exec_stat KXTheFiles::eval(KXExecPoint &ep)
{
    // With file access switched off the script gets an error at this function's position, not an
    // empty list that could pass for an empty folder.
    if (KXnofiles)
        return KXE_execerror(EE_FILES_NOPERM, line, column);
    // The first flag picks the kind of entry: true lists files here, while KXDirectories passes
    // false for folders.
    KXS_getentries(ep, true, false);
    return ES_NORMAL;
}

Exec_stat KXDirectories::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_FILES_NOPERM, line, column);
    KXS_getentries(ep, false, false);
    return ES_NORMAL;
}

Exec_stat KXDiskSpace::eval(KXExecPoint &ep)
{
    ep.setnvalue(KXS_getfreediskspace());
    return ES_NORMAL;
}

Exec_stat KXTempName::eval(KXExecPoint &ep)
{
    const char *name = KXS_tmpnam();
    // The name's buffer is not freed here, unlike the list in KXOpenFiles.
    return ep.copysvalue(name, uint32_t(strlen(name)));
}

Exec_stat KXSysError::eval(KXExecPoint &ep)
{
    ep.setnvalue(KXS_geterrno());
    return ES_NORMAL;
}

KXExists::~KXExists()
{
    delete object;
}

Parse_stat KXExists::parse(KXScriptPoint &sp, bool the)
{
    return parsetarget(sp, the, true, object);
}

// Resolves the reference and turns the outcome into a boolean text. It returns ES_NORMAL whether
// or not the object is found, so a script can test for an object without handling an error.
Exec_stat KXExists::eval(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    // A failed lookup is an ordinary answer here, so the error lock is held around it. It is a
    // count, not a flag, so an outer holder's lock survives; each raise needs its matching
    // decrement, and nothing may return between the two.
    KXerrorlock++;
    // Both tests matter: a lookup that succeeds but leaves optr null still counts as not found.
    bool found = object->getobj(ep, optr, parid, true) == ES_NORMAL && optr != nullptr;
    KXerrorlock--;
    ep.setsvalue(found ? KXtruemcstring : KXfalsemcstring);
    return ES_NORMAL;
}

Exec_stat KXOpenFiles::eval(KXExecPoint &ep)
{
    // The array belongs to this function. It is freed only after ep has taken the text, and the
    // status is kept so that a failed copy is still reported after the release.
    char *names = IO_openfilenames();
    Exec_stat stat = ep.copysvalue(names, uint32_t(strlen(names)));
    delete[] names;
    return stat;
}

// ---------------------------------------------------------------------------------------------
// One argument

KXFileArgFunction::~KXFileArgFunction()
{
    delete source;
}

// Shared by the one-argument functions, each passing its own error code. With optional set, a call
// without an argument is accepted and source stays null, which evalarg and KXMCISendString::eval
// both rely on.
Parse_stat KXFileArgFunction::parsearg(KXScriptPoint &sp, bool the, uint16_t code, bool optional)
{
    initpoint(sp);
    Parse_stat stat = optional ? get0or1param(sp, &source, the) : get1param(sp, &source, the);
    if (stat != PS_NORMAL)
        return KXE_parseerror(code, sp);
    return PS_NORMAL;
}

Exec_stat KXFileArgFunction::evalarg(KXExecPoint &ep, uint16_t code)
{
    // A null source counts as success and leaves ep untouched, so a caller whose result could be
    // whatever ep held before must deal with that case itself.
    if (source != nullptr && source->eval(ep) != ES_NORMAL)
        return KXE_execerror(code, line, column);
    return ES_NORMAL;
}

Parse_stat KXDrives::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_DRIVES_BADPARAM, true);
}

Exec_stat KXDrives::eval(KXExecPoint &ep)
{
    // Tested before the argument is evaluated, so a refused call has none of the argument's side
    // effects.
    if (KXnofiles)
        return KXE_execerror(EE_FILES_NOPERM, line, column);
    // evalarg has already recorded the error, so only the status is passed on; adding another
    // entry here would report it twice.
    if (evalarg(ep, EE_DRIVES_BADTYPE) != ES_NORMAL)
        return ES_ERROR;
    // A list that cannot be read fails without an entry of its own.
    return KXS_getdrives(ep) ? ES_NORMAL : ES_ERROR;
}

Parse_stat KXDriverNames::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_DRIVERNAMES_BADPARAM, true);
}

Exec_stat KXDriverNames::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_FILES_NOPERM, line, column);
    if (evalarg(ep, EE_DRIVERNAMES_BADTYPE) != ES_NORMAL)
        return ES_ERROR;
    return KXS_getdevices(ep) ? ES_NORMAL : ES_ERROR;
}

Parse_stat KXSpecialFolderPath::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_SPECIALFOLDERPATH_BADPARAM, false);
}

Exec_stat KXSpecialFolderPath::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_FILES_NOPERM, line, column);
    if (evalarg(ep, EE_SPECIALFOLDERPATH_BADPARAM) != ES_NORMAL)
        return ES_ERROR;
    // The folder is looked up by name, so the argument is put into string form first; the call
    // below then works on ep in place.
    ep.tos();
    KXS_getspecialfolder(ep);
    return ES_NORMAL;
}

Parse_stat KXLongFilePath::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_LONGFILEPATH_BADPARAM, false);
}

Exec_stat KXLongFilePath::eval(KXExecPoint &ep)
{
    if (evalarg(ep, EE_LONGFILEPATH_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    KXS_longfilepath(ep);
    return ES_NORMAL;
}

Parse_stat KXShortFilePath::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_SHORTFILEPATH_BADPARAM, false);
}

Exec_stat KXShortFilePath::eval(KXExecPoint &ep)
{
    if (evalarg(ep, EE_SHORTFILEPATH_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    KXS_shortfilepath(ep);
    return ES_NORMAL;
}

Parse_stat KXAliasReference::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_ALIASREFERENCE_BADPARAM, false);
}

Exec_stat KXAliasReference::eval(KXExecPoint &ep)
{
    if (evalarg(ep, EE_ALIASREFERENCE_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    ep.tos();
    KXS_resolvealias(ep);
    return ES_NORMAL;
}

Parse_stat KXMCISendString::parse(KXScriptPoint &sp, bool the)
{
    // After "the" the argument may be left out.
    return parsearg(sp, the, PE_MCISENDSTRING_BADPARAM, the);
}

Exec_stat KXMCISendString::eval(KXExecPoint &ep)
{
    // Needed because evalarg would succeed without writing to ep, and the old content of ep would
    // come back as the result.
    if (source == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    return evalarg(ep, EE_MCISENDSTRING_BADSOURCE);
}

// ---------------------------------------------------------------------------------------------
// The registry

KXQueryRegistry::~KXQueryRegistry()
{
    // The type is optional and a failed parse may leave either pointer null; delete accepts null.
    delete key;
    delete type;
}

Parse_stat KXQueryRegistry::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1or2params(sp, &key, &type, the) != PS_NORMAL)
        return KXE_parseerror(PE_QUERYREGISTRY_BADPARAM, sp);
    return PS_NORMAL;
}

// Leaves the query's result in ep and, when a second argument was given, stores the type text in
// that container. The container is resolved only after the query has run, so a bad destination is
// reported after the key was evaluated.
Exec_stat KXQueryRegistry::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_REGISTRY_NOPERM, line, column);
    if (key->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_QUERYREGISTRY_BADEXP, line, column);
    // Starts null and may stay so after the query. This function owns the array, so every path out
    // from here must free it, including the error return below.
    char *typetext = nullptr;
    KXS_query_registry(ep, typetext);
    if (type != nullptr) {
        // The container receives the type: none here, so it is emptied.
        KXExecPoint tep(ep);
        KXVariable *var = nullptr;
        KXVariableValue *value = nullptr;
        // The argument must name something that can be assigned to. An expression that yields only
        // a value, such as a sum, ends in the destination error.
        if (type->evalcontainer(tep, var, value) != ES_NORMAL || var == nullptr || value == nullptr) {
            delete[] typetext;
            return KXE_execerror(EE_QUERYREGISTRY_BADDEST, line, column);
        }
        if (typetext != nullptr)
            value->assign_string(KXString(typetext));
        else
            value->assign_empty();
        var->synchronize(tep, true);
    }
    delete[] typetext;
    return ES_NORMAL;
}

KXSetRegistry::~KXSetRegistry()
{
    delete key;
    delete value;
    delete type;
}

Parse_stat KXSetRegistry::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    (void)the;
    if (get2or3params(sp, &key, &value, &type) != PS_NORMAL)
        return KXE_parseerror(PE_SETREGISTRY_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXSetRegistry::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_REGISTRY_NOPERM, line, column);
    // The arguments are evaluated left to right, stopping at the first failure; the null test
    // covers an omitted type. All share ep, so each result replaces the one before: after
    // setRegistry(k, v) ep holds v, and with a type it holds the type.
    for (KXExpression *arg : {key, value, type})
        if (arg != nullptr && arg->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_SETREGISTRY_BADEXP, line, column);
    KXS_set_registry(ep);
    return ES_NORMAL;
}

Parse_stat KXDeleteRegistry::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_SHELL_BADPARAM, false);
}

Exec_stat KXDeleteRegistry::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_REGISTRY_NOPERM, line, column);
    // The error code is shared with setRegistry and listRegistry, so the code alone does not tell
    // which of the three failed.
    if (evalarg(ep, EE_SETREGISTRY_BADEXP) != ES_NORMAL)
        return ES_ERROR;
    KXS_delete_registry(ep);
    return ES_NORMAL;
}

Parse_stat KXListRegistry::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_SHELL_BADPARAM, false);
}

Exec_stat KXListRegistry::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_REGISTRY_NOPERM, line, column);
    // The argument is required at parse time, so source is set here and ep holds the key when the
    // listing call gets it.
    if (evalarg(ep, EE_SETREGISTRY_BADEXP) != ES_NORMAL)
        return ES_ERROR;
    KXS_list_registry(ep);
    return ES_NORMAL;
}
