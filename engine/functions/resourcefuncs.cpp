// copyResource, deleteResource, getResource, getResources and setResource. Failures of the
// fork itself are results (texts in the result); a bad argument is error 509, and with file
// access off every one fails with 510 before evaluating anything.

#include "resourcefuncs.h"

#include "error.h"
#include "execpoint.h"
#include "resources.h"
#include "startup.h"
#include "variable.h"

#include <string>

KXResourceFunction::~KXResourceFunction()
{
    // Slots that a function's parse did not fill are null, which delete ignores.
    for (KXExpression *e : args)
        delete e;
}

// Evaluates the six slots in order, whatever number the function takes, and stops at the first
// failure. The error is raised here, so callers just return ES_ERROR.
bool KXResourceFunction::evalargs(KXExecPoint &ep, std::string texts[6], bool given[6])
{
    for (int i = 0; i < 6; i++) {
        // Records that the argument was written, even if its text turns out empty; getResources
        // relies on the difference.
        given[i] = args[i] != nullptr;
        texts[i].clear();
        if (args[i] == nullptr)
            continue;
        if (args[i]->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_RESOURCES_BADPARAM, line, column);
            return false;
        }
        // An array or undefined value leaves the text empty and is no error at this point. The
        // text is copied because the next argument reuses the exec point.
        if (ep.getformat() != VF_ARRAY && ep.getformat() != VF_UNDEFINED) {
            const KXString &s = ep.getsvalue();
            texts[i].assign(s.sptr != nullptr ? s.sptr : "", s.length);
        }
    }
    return true;
}

namespace
{

// The type argument names a type only when it is exactly four characters long.
bool gettype(const std::string &text, uint32_t &type)
{
    // The size is in bytes: "TEXT" passes, while "TXT" and an empty text fail and leave type
    // untouched.
    if (text.size() != 4)
        return false;
    type = KXS_restype(text);
    return true;
}

} // namespace

// ---- copyResource ----

Parse_stat KXCopyResource::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    // The fifth argument is optional and its slot stays null when left out; the sixth is not used
    // by this function.
    if (get4or5params(sp, &args[0], &args[1], &args[2], &args[3], &args[4]) != PS_NORMAL)
        return KXE_parseerror(PE_RESOURCES_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXCopyResource::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_RESOURCES_NOPERM, line, column);
    std::string t[6];
    bool given[6];
    uint32_t type = 0;
    if (!evalargs(ep, t, given))
        return ES_ERROR;
    // The type is the third argument here, but the second in the other functions.
    if (!gettype(t[2], type))
        return KXE_execerror(EE_RESOURCES_BADPARAM, line, column);
    // An empty fifth argument is treated like an omitted one: both pass null.
    const char *error =
        KXS_copyresource(t[0], t[1], &type, t[3], given[4] && !t[4].empty() ? &t[4] : nullptr);
    // Only a failure writes the result; after a success it keeps whatever it held before.
    if (error != nullptr)
        KXU_setresult(error);
    // Drops the last evaluated argument, which would otherwise be left as the function's value.
    ep.clear();
    return ES_NORMAL;
}

// ---- deleteResource ----

Parse_stat KXDeleteResource::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get3params(sp, &args[0], &args[1], &args[2]) != PS_NORMAL)
        return KXE_parseerror(PE_RESOURCES_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXDeleteResource::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_RESOURCES_NOPERM, line, column);
    std::string t[6];
    bool given[6];
    uint32_t type = 0;
    if (!evalargs(ep, t, given))
        return ES_ERROR;
    if (!gettype(t[1], type))
        return KXE_execerror(EE_RESOURCES_BADPARAM, line, column);
    // The third argument goes on as plain text, with no check here, so an empty one reaches the
    // call too.
    const char *error = KXS_deleteresource(t[0], type, t[2]);
    if (error != nullptr)
        KXU_setresult(error);
    ep.clear();
    return ES_NORMAL;
}

// ---- getResource ----

Parse_stat KXGetResource::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get3params(sp, &args[0], &args[1], &args[2]) != PS_NORMAL)
        return KXE_parseerror(PE_RESOURCES_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXGetResource::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_RESOURCES_NOPERM, line, column);
    std::string t[6];
    bool given[6];
    uint32_t type = 0;
    if (!evalargs(ep, t, given))
        return ES_ERROR;
    if (!gettype(t[1], type))
        return KXE_execerror(EE_RESOURCES_BADPARAM, line, column);
    std::string data;
    const char *error = KXS_getresource(t[0], type, t[2], data);
    // Unlike in copyResource and deleteResource, the result is set on success as well, with a null
    // error.
    KXU_setresult(error);
    if (error != nullptr)
        ep.clear();
    else
        return ep.copysvalue(data.data(), uint32_t(data.size()));
    return ES_NORMAL;
}

// ---- getResources ----

Parse_stat KXGetResources::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1or2params(sp, &args[0], &args[1], the) != PS_NORMAL)
        return KXE_parseerror(PE_RESOURCES_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXGetResources::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_RESOURCES_NOPERM, line, column);
    std::string t[6];
    bool given[6];
    uint32_t type = 0;
    if (!evalargs(ep, t, given))
        return ES_ERROR;
    // The type may be left out, but one that is given must be valid: an empty second argument has
    // given[1] true and a size of 0, and so raises the error.
    if (given[1] && !gettype(t[1], type))
        return KXE_execerror(EE_RESOURCES_BADPARAM, line, column);
    std::string list;
    bool listed = false;
    // A null type pointer stands for no type argument; passing the zero in type instead would look
    // like a real type.
    const char *error = KXS_getresources(t[0], given[1] ? &type : nullptr, list, listed);
    // The result is also written, with a null error, when the call reports through listed that it
    // got as far as listing. With neither an error nor listed, the earlier result stays.
    if (error != nullptr || listed)
        KXU_setresult(error);
    // Reached after a failure that produced no list as well as for a list with no entries; the
    // result is what can tell them apart.
    if (list.empty()) {
        ep.clear();
        return ES_NORMAL;
    }
    return ep.copysvalue(list.data(), uint32_t(list.size()));
}

// ---- setResource ----

Parse_stat KXSetResource::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get6params(sp, &args[0], &args[1], &args[2], &args[3], &args[4], &args[5]) != PS_NORMAL)
        return KXE_parseerror(PE_RESOURCES_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXSetResource::eval(KXExecPoint &ep)
{
    if (KXnofiles)
        return KXE_execerror(EE_RESOURCES_NOPERM, line, column);
    std::string t[6];
    bool given[6];
    uint32_t type = 0;
    if (!evalargs(ep, t, given))
        return ES_ERROR;
    // At least one of the third and fourth arguments must have text. Either may be empty alone,
    // and both are handed on as they are.
    if (!gettype(t[1], type) || (t[2].empty() && t[3].empty()))
        return KXE_execerror(EE_RESOURCES_BADPARAM, line, column);
    const char *error = KXS_setresource(t[0], type, t[2], t[3], t[4], t[5]);
    if (error != nullptr)
        KXU_setresult(error);
    ep.clear();
    return ES_NORMAL;
}
