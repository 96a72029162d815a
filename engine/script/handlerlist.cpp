// The compiled script of an object: handlers in sorted arrays by type, script-local variables,
// script constants and declared globals, and the name resolution that handlers fall back to.

#include "handlerlist.h"
#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlercall.h"
#include "literal.h"
#include "scriptpoint.h"
#include "statement.h"
#include "variable.h"
#include "varref.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

// Compiles the text of an object's script into arrays of handlers, one array per handler type,
// plus lists of script locals, declared globals and constants, and answers lookups of all of
// these. Parsing empties the old contents, appends handlers in script order and sorts each array
// at the end, because finding a handler is a binary search. Declarations met on the way call back
// into newvar, newglobal and newconstant. When variables are preserved, parse parks the previous
// locals in the static s_old_ fields and newvar takes them from there by name. Looked-up handlers
// are also remembered by interned name address, so every change of the handlers has to be followed
// by forgetlookups.
KXVariable **KXHandlerlist::s_old_variables = nullptr;
uint32_t KXHandlerlist::s_old_variable_count = 0;
// Indexed by the old variable number; holds the new number, or 0xFFFFFFFF when no declaration took
// the variable over. It exists only while a script with a carrier is being compiled.
uint32_t *KXHandlerlist::s_old_variable_map = nullptr;
// Raised by forgetlookups. It starts at 1, so a remembered generation of 0 matches no real one.
uint64_t KXhandlersgeneration = 1;

namespace
{

// Handler names hashed and compared without regard to case, in the order's sense: two names are
// equal when compare_names finds no difference.
struct NameHash {
    // Must fold case through the same table as compare_names: names that compare equal have to
    // hash equal, or a repeated handler would slip past the set.
    size_t operator()(const KXString &name) const
    {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t i = 0; i < name.length; i++) {
            // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
            h ^= KXlowercasingtable[(uint8_t)name.sptr[i]];
            h *= 1099511628211ull;
        }
        return (size_t)h;
    }
};

struct NameEqual {
    bool operator()(const KXString &a, const KXString &b) const
    {
        return KXHandlerArray::compare_names(a, b) == 0;
    }
};

using HandlerNames = std::unordered_set<KXString, NameHash, NameEqual>;

// The interned names: views of copies kept in blocks that are never freed.
struct ExactHash {
    // Hashes the raw bytes, so "Foo" and "foo" are interned as two names with two addresses.
    size_t operator()(const KXString &name) const
    {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t i = 0; i < name.length; i++) {
            h ^= (uint8_t)name.sptr[i];
            h *= 1099511628211ull;
        }
        return (size_t)h;
    }
};

struct ExactEqual {
    bool operator()(const KXString &a, const KXString &b) const { return a.equalexact(b); }
};

struct InternBlock {
    const char *start;
    size_t size;
};

// The keys of names point into the blocks, so the text must never move. Growth of the blocks
// vector moves only the start and size records, not the characters.
struct InternTable {
    std::unordered_set<KXString, ExactHash, ExactEqual> names;
    std::vector<InternBlock> blocks;
    char *next = nullptr; // room left in the newest block
    size_t left = 0;
};

// Made once and never destroyed: interned names stay valid through the end of the process.
InternTable &interntable()
{
    static InternTable *table = new InternTable;
    return *table;
}

// Most scripts' names fit in one block, so that telling an interned address is one range test.
const size_t INTERN_BLOCK = 64 * 1024;

} // namespace

// Equal bytes give the same address on every call, so interned names can be compared as pointers.
// The result ends in a null byte and doesn't depend on the lifetime of the text passed in.
const char *KXU_internname(const KXString &name)
{
    InternTable &t = interntable();
    auto found = t.names.find(name);
    if (found != t.names.end())
        return found->sptr;
    size_t need = (size_t)name.length + 1;
    char *copy;
    // A long name gets a block of its own and leaves the room in the shared block untouched. The
    // limit is 65536 / 4 = 16384 bytes with the terminator: 16383 characters still go to the
    // shared block, 16384 do not.
    if (need > INTERN_BLOCK / 4) {
        copy = new char[need];
        t.blocks.push_back({copy, need});
    } else {
        // The rest of the old block is given up here, which is less than 16384 bytes, since a
        // larger need took the branch above.
        if (need > t.left) {
            t.next = new char[INTERN_BLOCK];
            t.left = INTERN_BLOCK;
            t.blocks.push_back({t.next, INTERN_BLOCK});
        }
        copy = t.next;
        t.next += need;
        t.left -= need;
    }
    // An empty name may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (name.length != 0)
        memcpy(copy, name.sptr, name.length);
    copy[name.length] = '\0';
    // The key has to view the copy, not name, whose characters may go away with the script they
    // came from.
    t.names.insert(KXString(copy, name.length));
    return copy;
}

// Tests the address, not the text: an equal string stored elsewhere gives false, and an address
// anywhere inside a block gives true.
bool KXU_isinterned(const char *name)
{
    // Compared as integers, because ordering pointers into unrelated allocations is not defined by
    // the language. Subtracting start before the size test also avoids an overflow of start +
    // size.
    uintptr_t p = (uintptr_t)name;
    for (const InternBlock &b : interntable().blocks)
        if (p >= (uintptr_t)b.start && p - (uintptr_t)b.start < b.size)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Handler arrays

int KXHandlerArray::compare_names(const KXString &a, const KXString &b)
{
    // Only the common length is compared character by character; on a tie the shorter name sorts
    // first. For "go" and "GoHome" n is 2, both characters match without case, and the result is
    // -1.
    uint32_t n = a.length < b.length ? a.length : b.length;
    for (uint32_t i = 0; i < n; i++) {
        int d = (int)KXlowercasingtable[(uint8_t)a.sptr[i]] - (int)KXlowercasingtable[(uint8_t)b.sptr[i]];
        if (d != 0)
            return d;
    }
    if (a.length == b.length)
        return 0;
    return a.length < b.length ? -1 : 1;
}

int KXHandlerArray::compare_handler(const void *a, const void *b)
{
    // qsort passes the addresses of array elements, and the elements are themselves pointers,
    // hence the double indirection.
    const KXHandler *ha = *(const KXHandler *const *)a;
    const KXHandler *hb = *(const KXHandler *const *)b;
    return compare_names(ha->getname(), hb->getname());
}

KXHandler *KXHandlerArray::find(const KXString &name) const
{
    // Needs the array sorted by compare_names. The range searched is low up to but not including
    // high, so an empty array falls straight through to null. Among a, b, c, d, e, looking for d
    // tries index 2 (c), sets low to 3, tries 4 (e), sets high to 4, then finds index 3.
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        int cond = compare_names(name, handlers[mid]->getname());
        if (cond == 0)
            return handlers[mid];
        if (cond < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return nullptr;
}

// Takes ownership of h in either case: on false it has already been deleted and the caller must
// not touch it. The new handler goes at the end, so sort has to run before the next find.
bool KXHandlerArray::append(KXHandler *h)
{
    if (count == capacity) {
        // Doubling keeps compiling a script with many handlers linear in their number.
        uint32_t grown = capacity < 8 ? 8 : (capacity > UINT32_MAX / 2 ? UINT32_MAX : capacity * 2);
        // Capacity goes 0, 8, 16 and so on, and is held at UINT32_MAX instead of wrapping; no
        // growth means that ceiling was reached.
        if (grown == capacity) {
            delete h;
            return false;
        }
        // The result goes to a separate pointer so that the old array, which realloc leaves alone
        // on failure, is not lost.
        KXHandler **bigger = (KXHandler **)realloc(handlers, sizeof(KXHandler *) * (size_t)grown);
        if (bigger == nullptr) {
            delete h;
            return false;
        }
        handlers = bigger;
        capacity = grown;
    }
    handlers[count++] = h;
    return true;
}

void KXHandlerArray::sort()
{
    // The order qsort gives to equal names is unspecified; it doesn't matter here because parse
    // keeps just one handler per name and type.
    if (count > 1)
        qsort(handlers, count, sizeof(KXHandler *), compare_handler);
}

// Deletes the handlers as well as the array, and returns to the null, zero-capacity state from
// which append can start again.
void KXHandlerArray::clear()
{
    for (uint32_t i = 0; i < count; i++)
        delete handlers[i];
    free(handlers);
    handlers = nullptr;
    count = 0;
    capacity = 0;
}

// ---------------------------------------------------------------------------------------------
// The list

KXHandlerlist::KXHandlerlist() = default;

KXHandlerlist::~KXHandlerlist()
{
    reset();
}

// Remembered entries hold bare handler pointers, which would dangle once the handlers are deleted,
// and remembered misses, which would hide handlers compiled later.
void KXHandlerlist::forgetlookups()
{
    KXhandlersgeneration++;
    for (Lookup &l : lookups)
        l = Lookup();
}

// Handlers and script locals are owned and deleted here. Globals are merely dropped from the list,
// since they come from KXVariable::ensureglobal and outlive this script.
void KXHandlerlist::reset()
{
    forgetlookups();
    for (KXHandlerArray &a : handlers)
        a.clear();
    while (vars != nullptr) {
        KXVariable *next = vars->next;
        delete vars;
        vars = next;
    }
    lastvar = nullptr;
    nvars = 0;
    varinits.clear();
    globals.clear();
    nglobals = 0;
    constants.clear();
    nconstants = 0;
}

uint32_t KXHandlerlist::linecount()
{
    uint32_t count = 0;
    for (const KXHandlerArray &a : handlers)
        for (uint32_t i = 0; i < a.count; i++)
            count += a.handlers[i]->linecount();
    return count;
}

Parse_stat KXHandlerlist::parse(KXObject *p_object, const char *script, KXLocalsCarrier carrier)
{
    if (KXperror != nullptr && !KXperror->isempty())
        KXperror->clear();
    // A null script is compiled as an empty one, which leaves the list without handlers or
    // variables.
    KXScriptPoint sp(p_object, this, script != nullptr ? script : "");

    // A button serving as a behaviour keeps script locals for each object that uses it; they
    // are carried over to the new variable numbers (or dropped) once the script is compiled.
    const bool behaviour = carrier != nullptr;

    // Keep the script locals of the previous compilation so that declarations without a value
    // can take them over.
    if (KXpreservevariables) {
        // The variables are unlinked from vars and moved to the array, so the reset below finds an
        // empty list and doesn't delete them. The array index is the old variable number.
        s_old_variable_count = nvars;
        s_old_variables = new KXVariable *[nvars != 0 ? nvars : 1];
        uint32_t i = 0;
        while (vars != nullptr) {
            KXVariable *v = vars;
            vars = v->next;
            v->next = nullptr;
            s_old_variables[i++] = v;
        }
        lastvar = nullptr;
        nvars = 0;
        if (behaviour) {
            s_old_variable_map =
                (uint32_t *)malloc(sizeof(uint32_t) * (s_old_variable_count != 0 ? s_old_variable_count : 1));
            if (s_old_variable_map != nullptr)
                for (uint32_t j = 0; j < s_old_variable_count; j++)
                    s_old_variable_map[j] = 0xFFFFFFFFu;
        }
    }

    // Has to come after the previous locals were set aside; without KXpreservevariables they are
    // deleted here.
    reset();
    object = p_object;

    // The names compiled so far, one set per handler type, to find a repeated name in constant
    // time (a scan of the array for every handler would make compiling quadratic).
    HandlerNames seen[4];

    Parse_stat result = PS_NORMAL;
    for (;;) {
        Symbol_type stype;
        Parse_stat stat = sp.next(stype);
        if (stat == PS_EOL) {
            if (sp.skip_eol() != PS_NORMAL)
                break;
            continue;
        }
        if (stat == PS_EOF)
            break;
        if (stat == PS_ERROR) {
            result = KXE_parseerror(PE_SCRIPT_BADCHAR, sp);
            break;
        }
        const LT *entry = nullptr;
        if (stype != ST_ID || sp.lookup(SP_HANDLER, entry) != PS_NORMAL) {
            // Text outside handlers is ignored.
            if (sp.skip_eol() != PS_NORMAL)
                break;
            continue;
        }
        if (entry->type == TT_HANDLER) {
            int which = entry->which;
            bool isprivate = false;
            // The private prefix: the handler type is read from the next word, and only message
            // and function handlers may be private.
            if (which == 5) {
                isprivate = true;
                if (sp.next(stype) != PS_NORMAL || stype != ST_ID ||
                    sp.lookup(SP_HANDLER, entry) != PS_NORMAL || entry->type != TT_HANDLER ||
                    (entry->which != HT_MESSAGE && entry->which != HT_FUNCTION)) {
                    result = KXE_parseerror(PE_SCRIPT_BADHANDLER, sp);
                    break;
                }
                which = entry->which;
            }
            // The four types run from HT_MESSAGE to HT_SETPROP and index seen and handlers as type
            // minus one, so anything outside must stop here.
            if (which < HT_MESSAGE || which > HT_SETPROP) {
                result = KXE_parseerror(PE_SCRIPT_BADHANDLER, sp);
                break;
            }
            Handler_type htype = (Handler_type)which;
            KXHandler *h = new KXHandler(htype, isprivate);
            Parse_stat hstat = h->parse(sp, htype == HT_GETPROP || htype == HT_SETPROP);
            sp.sethandler(nullptr); // declarations after it are the script's own
            if (hstat != PS_NORMAL) {
                KXE_parseerror(PE_SCRIPT_BADHANDLER, sp);
                delete h;
                result = PS_ERROR;
                break;
            }
            // The first handler of a name and type wins; later ones are dropped.
            KXString hname = h->getname();
            if (!seen[htype - 1].insert(hname).second)
                delete h;
            else if (!handlers[htype - 1].append(h))
                seen[htype - 1].erase(hname);
        } else if (entry->type == TT_VARIABLE) {
            // global, local or constant outside a handler: the statement declares its names in
            // this list while it parses and is not kept.
            KXStatement *declaration = KXhooks.newstatement((Statements)entry->which);
            if (declaration == nullptr || declaration->parse(sp) != PS_NORMAL) {
                // Unlike a bad handler, a bad declaration doesn't end the compilation: the rest of
                // its line is skipped and parsing goes on, but the result stays PS_ERROR.
                KXE_parseerror(PE_SCRIPT_BADDECLARATION, sp);
                result = PS_ERROR;
                delete declaration;
                if (sp.skip_eol() != PS_NORMAL)
                    break;
                continue;
            }
            delete declaration;
        } else if (sp.skip_eol() != PS_NORMAL) {
            break;
        }
    }

    // Previous variables that no declaration took over are gone.
    if (s_old_variables != nullptr) {
        // Entries that newvar took over were set to null, so deleting them here does nothing.
        for (uint32_t i = 0; i < s_old_variable_count; i++)
            delete s_old_variables[i];
        delete[] s_old_variables;
        s_old_variables = nullptr;
        s_old_variable_count = 0;
    }

    if (result == PS_NORMAL)
        for (KXHandlerArray &a : handlers)
            a.sort();
    // Declarations compiled above may have looked handlers up in the unsorted arrays.
    forgetlookups();

    // Must run before the map is freed. If the old locals were x, y and the new script declares y,
    // z without values, the map holds 0xFFFFFFFF for x and 0 for y. A null map comes with a failed
    // compilation, or when no map was made.
    if (behaviour)
        carrier(p_object, result == PS_NORMAL ? s_old_variable_map : nullptr, varinits.data(), nvars);

    free(s_old_variable_map);
    s_old_variable_map = nullptr;
    return result;
}

// Leaves handler unchanged unless it returns ES_NORMAL.
Exec_stat KXHandlerlist::findhandler(Handler_type type, const KXString &name, KXHandler *&handler)
{
    if (type < HT_MESSAGE || type > HT_SETPROP)
        return ES_NOT_FOUND;
    KXHandler *h = handlers[type - 1].find(name);
    if (h == nullptr)
        return ES_NOT_FOUND;
    handler = h;
    return ES_NORMAL;
}

KXHandler *KXHandlerlist::lookup(Handler_type type, const char *name)
{
    KXHandler *h = nullptr;
    if (type >= HT_MESSAGE && type <= HT_SETPROP)
        h = handlers[type - 1].find(KXString(name));
    // The address serves as the key, so only interned names can be remembered; another buffer
    // could later hold a different name at the same address. A miss is stored too, as a null
    // handler, and whatever was in the slot is replaced.
    if (KXU_isinterned(name)) {
        Lookup &l = lookups[lookupslot(type, name)];
        l.name = name;
        l.handler = h;
        l.type = type;
    }
    return h;
}

// ---------------------------------------------------------------------------------------------
// Names

Parse_stat KXHandlerlist::newvar(const KXString &name, const KXString &init, KXVarref **ref, bool initialise)
{
    // Variables are numbered from 0 in order of declaration with a 16-bit count, so 65535 is the
    // most a script can hold.
    if (nvars == UINT16_MAX)
        return PS_ERROR;
    KXVariable *v = nullptr;
    if (!initialise && s_old_variables != nullptr) {
        for (uint32_t i = 0; i < s_old_variable_count; i++) {
            KXVariable *old = s_old_variables[i];
            if (old == nullptr || !old->getname().equalnocase(name))
                continue;
            // Clearing the entry passes ownership to this list: parse will not delete the
            // variable, and a second declaration of the same name can't take it again.
            s_old_variables[i] = nullptr;
            if (s_old_variable_map != nullptr)
                s_old_variable_map[i] = nvars;
            v = old;
            v->name = name;
            // A value that still refers to the previous script text must survive that text.
            KXVariableValue &val = v->value;
            if ((val.format == VF_STRING || val.format == VF_BOTH) && val.buffer == nullptr &&
                val.svalue.length != 0 && val.svalue.sptr != KXnull) {
                // The view is copied first so that the assignment doesn't read its argument from
                // the very value it is overwriting.
                KXString text = val.svalue;
                if (val.format == VF_BOTH)
                    val.assign_both(text, val.nvalue);
                else
                    val.assign_string(text);
            }
            break;
        }
    }
    if (v == nullptr)
        v = new KXVariable(name);
    v->next = nullptr;
    if (lastvar == nullptr)
        vars = v;
    else
        lastvar->next = v;
    lastvar = v;
    if (initialise && !init.empty())
        v->value.assign_constant_string(init);
    // Pushed even when init is empty, so that varinits stays indexed by variable number.
    varinits.push_back(init);
    if (ref != nullptr)
        *ref = new KXVarref(v, nvars, true);
    nvars++;
    return PS_NORMAL;
}

void KXHandlerlist::newglobal(const KXString &name)
{
    // A repeated declaration is recognised by the variable's address and adds nothing. No failure
    // is reported: without a variable, or with 65535 globals already listed, the name is simply
    // not added.
    KXVariable *g = KXVariable::ensureglobal(name);
    if (g == nullptr)
        return;
    for (uint16_t i = 0; i < nglobals; i++)
        if (globals[i] == g)
            return;
    if (nglobals == UINT16_MAX)
        return;
    globals.push_back(g);
    nglobals++;
}

Parse_stat KXHandlerlist::newconstant(const KXString &name, const KXString &value)
{
    if (nconstants == UINT16_MAX)
        return PS_ERROR;
    constants.push_back(KXNamedConstant{name, value});
    nconstants++;
    return PS_NORMAL;
}

Parse_stat KXHandlerlist::findconstant(const KXString &name, KXExpression **lit)
{
    // The first constant of a name wins, as newconstant doesn't check for repeats. Each match
    // makes a new literal.
    for (uint16_t i = 0; i < nconstants; i++)
        if (constants[i].name.equalnocase(name)) {
            *lit = new KXLiteral(constants[i].value);
            return PS_NORMAL;
        }
    return PS_NO_MATCH;
}

Parse_stat KXHandlerlist::findvar(const KXString &name, KXVarref **ref)
{
    // i advances in step with the list, so it equals the number newvar gave the variable. Locals
    // are tried before globals, so a local hides a global of the same name.
    uint16_t i = 0;
    for (KXVariable *v = vars; v != nullptr; v = v->next, i++)
        if (v->getname().equalnocase(name)) {
            *ref = new KXVarref(v, i, true);
            return PS_NORMAL;
        }
    for (uint16_t g = 0; g < nglobals; g++)
        if (globals[g]->getname().equalnocase(name)) {
            *ref = new KXVarref(globals[g]);
            return PS_NORMAL;
        }
    // Reached only after the script's own names, so a script that declares its own msg gets that
    // variable rather than KXmb.
    if (KXmb != nullptr && name.equalnocase(KXString("msg", 3))) {
        *ref = new KXVarref(KXmb);
        return PS_NORMAL;
    }
    if (KXeach != nullptr && name.equalnocase(KXString("each", 4))) {
        *ref = new KXVarref(KXeach);
        return PS_NORMAL;
    }
    // The debugger's chosen execution context resolves names in its own handler and script.
    if (KXdebugcontext != 0xFFFF && KXdebugcontext < KXnexecutioncontexts) {
        KXExecPoint *context = KXexecutioncontexts[KXdebugcontext];
        // The test against this list stops the search from going round: when the context's own
        // list is asked and has no match either, it ends with PS_NO_MATCH.
        if (context != nullptr && context->gethandlerlist() != this) {
            if (context->gethandler() != nullptr)
                return context->gethandler()->findvar(name, ref);
            if (context->gethandlerlist() != nullptr)
                return context->gethandlerlist()->findvar(name, ref);
        }
    }
    return PS_NO_MATCH;
}

void KXHandlerlist::appendlocalnames(KXExecPoint &ep)
{
    uint16_t i = 0;
    for (KXVariable *v = vars; v != nullptr; v = v->next, i++)
        ep.concat(v->getname(), EC_COMMA, i == 0);
}

void KXHandlerlist::appendglobalnames(KXExecPoint &ep, bool first)
{
    // With first false no name is flagged as the first, so the globals can continue a list already
    // begun in ep.
    for (uint16_t i = 0; i < nglobals; i++)
        ep.concat(globals[i]->getname(), EC_COMMA, first && i == 0);
}
