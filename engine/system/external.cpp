// Loading external libraries, their sorted handler index and the calls of their handlers.
#include "external.h"

#include "error.h"
#include "execpoint.h"
#include "hooks.h"
#include "osservices.h"
#include "parameter.h"
#include "variable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// Makes the handlers of a loaded library callable by name. Loading resolves the library's entry
// point, lets it fill in its name, handler table and free function, then builds an index sorted
// without regard to case. A call finds its record by binary search in that index, evaluates its
// parameters to C strings, runs the handler and turns the outcome into a result, an error or a
// pass. The table and its names belong to the library and are only pointed at, so the module has
// to stay loaded while an external is in use.
typedef void (*GetXtable)(KXXCallback *callbacks, void (*release)(void *), const char **name,
                          KXXHandlerRecord **table, void (**freefunc)(void *));

// Byte order of names without regard to case; a name that is a prefix of another sorts first.
int comparenames(const char *a, uint32_t alength, const char *b, uint32_t blength)
{
    uint32_t n = std::min(alength, blength);
    for (uint32_t i = 0; i < n; i++) {
        // The unsigned casts keep bytes above 127 from becoming negative table indexes.
        unsigned char ca = KXlowercasingtable[(unsigned char)a[i]];
        unsigned char cb = KXlowercasingtable[(unsigned char)b[i]];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (alength == blength)
        return 0;
    return alength < blength ? -1 : 1;
}

// Only the first letter of the type counts, and a record with a null type is neither function nor
// command, so Handle never runs it.
bool isfunction(const KXXHandlerRecord *r)
{
    return r->type != nullptr && r->type[0] == 'F';
}

bool iscommand(const KXXHandlerRecord *r)
{
    return r->type != nullptr && r->type[0] == 'C';
}

} // namespace

extern "C" void KXX_deleter(void *p)
{
    // Memory handed to this must come from malloc or its relatives, not from new.
    free(p);
}

KXExternal *KXExternal::Load(const char *path)
{
    if (path == nullptr)
        return nullptr;
    void *module = KXS_loadmodule(path);
    if (module == nullptr)
        return nullptr;
    GetXtable getxtable = reinterpret_cast<GetXtable>(KXS_resolvemodulesymbol(module, "getXtable"));
    if (getxtable == nullptr) {
        KXS_unloadmodule(module);
        return nullptr;
    }
    // These start as null, so whatever the library leaves unset stays null; a null table counts as
    // one without handlers.
    const char *name = nullptr;
    KXXHandlerRecord *table = nullptr;
    void (*freefunc)(void *) = nullptr;
    getxtable(KXhooks.callbacks, KXX_deleter, &name, &table, &freefunc);
    KXExternal *e = new (std::nothrow) KXExternal(module);
    if (e == nullptr) {
        KXS_unloadmodule(module);
        return nullptr;
    }
    e->name = name;
    e->table = table;
    e->freefunc = freefunc;
    if (!e->Prepare()) {
        delete e;
        // The module may go only after the object is deleted and nothing points into it any more.
        // The destructor does not release the module itself.
        KXS_unloadmodule(module);
        return nullptr;
    }
    return e;
}

void KXExternal::Unload(KXExternal *external)
{
    delete external;
}

KXExternal::~KXExternal()
{
    delete[] index;
}

bool KXExternal::Prepare()
{
    count = 0;
    // The table has no stored length: it ends at the first record with a null or empty name.
    if (table != nullptr)
        while (table[count].name != nullptr && table[count].name[0] != '\0')
            count++;
    delete[] index;
    index = nullptr;
    if (count == 0)
        return true;
    index = new (std::nothrow) const KXXHandlerRecord *[count];
    if (index == nullptr)
        return false;
    for (uint32_t i = 0; i < count; i++)
        index[i] = &table[i];
    // The order has to come from the same comparison that Find uses, or the binary search would
    // miss names. Only pointers are sorted, so the table keeps its own order for GetHandlers.
    std::stable_sort(index, index + count, [](const KXXHandlerRecord *a, const KXXHandlerRecord *b) {
        return comparenames(a->name, (uint32_t)strlen(a->name), b->name, (uint32_t)strlen(b->name)) < 0;
    });
    return true;
}

const KXXHandlerRecord *KXExternal::Find(const KXString &wanted) const
{
    // The name, if present, lies in the half-open range from low to high. With a count of 0 the
    // loop never runs and the null index is not touched.
    uint32_t low = 0, high = count;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        const char *n = index[mid]->name;
        int c = comparenames(wanted.sptr, wanted.length, n, (uint32_t)strlen(n));
        if (c == 0)
            return index[mid];
        if (c < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return nullptr;
}

Exec_stat KXExternal::Handle(KXObject *object, Handler_type type, const KXString &mess, KXParameter *params)
{
    const KXXHandlerRecord *r = Find(mess);
    if (r == nullptr || r->handler == nullptr)
        return ES_NOT_HANDLED;
    // Any call type other than a function call needs a command record.
    if (type == HT_FUNCTION ? !isfunction(r) : !iscommand(r))
        return ES_NOT_HANDLED;

    int nargs = 0;
    for (KXParameter *p = params; p != nullptr; p = p->next)
        nargs++;
    // One extra slot holds the closing null pointer, so a call without parameters still passes a
    // valid array.
    char **args = new (std::nothrow) char *[nargs + 1];
    if (args == nullptr)
        return ES_ERROR;
    // Counts the copies really made, so that after a failure the clean-up frees those and no more.
    int made = 0;
    Exec_stat stat = ES_NORMAL;
    KXExecPoint ep(object);
    for (KXParameter *p = params; p != nullptr; p = p->next) {
        if (p->eval(ep) != ES_NORMAL) {
            stat = ES_ERROR;
            break;
        }
        // An array, or a value that does not convert to a string, is passed as empty text, so the
        // arguments after it keep their positions.
        KXString text("", 0);
        if (ep.getformat() != VF_ARRAY && ep.tos() == ES_NORMAL)
            text = ep.getsvalue();
        // The library sees the text up to its first NUL byte.
        const void *nul = text.length != 0 ? memchr(text.sptr, '\0', text.length) : nullptr;
        size_t l = nul != nullptr ? (size_t)((const char *)nul - text.sptr) : text.length;
        // The handler takes plain char pointers that must outlive this loop pass, so each text
        // gets its own NUL-terminated copy.
        char *arg = new (std::nothrow) char[l + 1];
        if (arg == nullptr) {
            stat = ES_ERROR;
            break;
        }
        if (l != 0)
            memcpy(arg, text.sptr, l);
        arg[l] = '\0';
        args[made++] = arg;
    }
    args[made] = nullptr;

    if (stat == ES_NORMAL) {
        char *result = nullptr;
        int pass = 0, error = 0;
        r->handler(args, nargs, &result, &pass, &error);
        // An error outranks a pass: the pass flag is then ignored, and the result text becomes the
        // detail of the error.
        if (error != 0) {
            if (KXeerror != nullptr)
                KXeerror->add(EE_EXTERNAL_EXCEPTION, 0, 0, result != nullptr ? result : "");
            stat = ES_ERROR;
        } else {
            if (KXresult != nullptr) {
                if (result != nullptr)
                    KXresult->value.assign_string(KXString(result));
                else
                    KXresult->value.clear();
                KXresult->synchronize(ep, true);
            }
            stat = pass != 0 ? ES_PASS : ES_NORMAL;
        }
        // The library made the result, so its own free function releases it, and only after the
        // text has been handed on above.
        if (result != nullptr && freefunc != nullptr)
            freefunc(result);
    }
    for (int i = 0; i < made; i++)
        delete[] args[i];
    delete[] args;
    return stat;
}

// Walks the table and not the index, which gives table order. Since first belongs to the caller
// and a newline precedes every name but the first, several externals can append to one list
// without blank lines.
void KXExternal::GetHandlers(Handler_type type, std::string &out, bool &first) const
{
    for (uint32_t i = 0; i < count; i++) {
        const KXXHandlerRecord *r = &table[i];
        if (type == HT_FUNCTION ? !isfunction(r) : !iscommand(r))
            continue;
        if (!first)
            out += '\n';
        out += r->name;
        first = false;
    }
}
