// Variable references: reading, assigning, appending to and deleting variables and array
// elements, and parsing the "[...]" subscripts after a variable name.

#include "varref.h"

#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlerlist.h"
#include "scriptpoint.h"
#include "variable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const uint8_t MAX_SUBSCRIPTS = 255;

KXVarref::KXVarref(KXVariable *var, uint16_t p_index, bool scriptlocal)
    : variable(var), subscript(nullptr), index(p_index), isscriptlocal(scriptlocal)
{
}

KXVarref::KXVarref(KXHandler *h, uint16_t p_index, bool param)
    : handler(h), slots(h != nullptr ? h->slotarray(param) : nullptr), subscript(nullptr), index(p_index),
      isparam(param)
{
}

KXVarref::~KXVarref()
{
    if (dimensions == 1) {
        delete subscript;
    } else if (dimensions > 1) {
        for (uint8_t i = 0; i < dimensions; i++)
            delete subscripts[i];
        free(subscripts);
    }
}

void KXVarref::addsubscript(KXExpression *e)
{
    if (dimensions == 0) {
        KXVarref *ref = dynamic_cast<KXVarref *>(e);
        plainkey = ref != nullptr && ref->dimensions == 0;
        subscript = e;
    } else {
        KXExpression **list;
        if (dimensions == 1) {
            list = (KXExpression **)malloc(sizeof(KXExpression *) * 2);
            list[0] = subscript;
        } else {
            list = (KXExpression **)realloc(subscripts, sizeof(KXExpression *) * (dimensions + 1));
        }
        list[dimensions] = e;
        subscripts = list;
    }
    dimensions++;
}

bool KXVarref::rootmatches(const KXVarref *other) const
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    if (variable != nullptr || other->variable != nullptr)
        return variable == other->variable && isscriptlocal == other->isscriptlocal;
    return handler == other->handler && index == other->index && isparam == other->isparam;
}

// The root variable without an exec point (no behaviour use applies).
static KXVariable *rootvariable(KXVarref *ref)
{
    if (ref->handler != nullptr)
        return ref->isparam ? ref->handler->getparamvar(ref->index) : ref->handler->getlocalvar(ref->index);
    return ref->variable;
}

Parse_stat KXVarref::parsearray(KXScriptPoint &sp)
{
    for (;;) {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            return PS_NORMAL; // end of line or text: nothing more after the name
        if (type != ST_LB || sp.gettoken().length == 0 || sp.gettoken().sptr[0] != '[') {
            sp.backup();
            return PS_NORMAL;
        }
        if (dimensions == MAX_SUBSCRIPTS) {
            return KXE_parseerror(PE_VARREF_SUBSCRIPT, sp);
        }
        KXExpression *e = nullptr;
        if (sp.parseexp(false, true, &e) != PS_NORMAL || e == nullptr) {
            delete e;
            return KXE_parseerror(PE_VARREF_SUBSCRIPT, sp);
        }
        addsubscript(e);
        if (sp.next(type) != PS_NORMAL || type != ST_RB || sp.gettoken().length == 0 ||
            sp.gettoken().sptr[0] != ']') {
            return KXE_parseerror(PE_VARREF_NORB, sp);
        }
    }
}

namespace
{

// The keys of a reference, copied one after the other into one text, each behind its length:
// keys that fit the buffer inside (the usual ones) cost no allocation and no clearing.
class Keys
{
  public:
    Keys() = default;
    Keys(const Keys &) = delete;
    Keys &operator=(const Keys &) = delete;

    void add(const KXString &k)
    {
        uint32_t length = k.length;
        size_t need = used + sizeof length + length;
        if (need > capacity)
            grow(need);
        memcpy(base + used, &length, sizeof length);
        if (length != 0)
            memcpy(base + used + sizeof length, k.sptr, length);
        used = need;
        count++;
    }
    uint32_t size() const { return count; }
    // The key at the cursor (a position in the text), which moves past it.
    KXString next(size_t &at) const
    {
        uint32_t length;
        memcpy(&length, base + at, sizeof length);
        KXString k(base + at + sizeof length, length);
        at += sizeof length + length;
        return k;
    }

  private:
    void grow(size_t need)
    {
        size_t grown = capacity * 2 > need ? capacity * 2 : need;
        bool inside = base == local;
        heap.resize(grown);
        if (inside)
            memcpy(heap.data(), local, used);
        base = heap.data();
        capacity = grown;
    }

    char local[96];
    std::vector<char> heap;
    char *base = local;
    size_t used = 0;
    size_t capacity = sizeof local;
    uint32_t count = 0;
};

// A subscript's value into nep, evaluated in a nested exec point so the running handler's
// settings apply. False after error code.
bool evalsubscript(KXVarref *ref, uint8_t i, KXExecPoint &nep)
{
    KXExpression *e = ref->getsubscript(i);
    if (e == nullptr || e->eval(nep) != ES_NORMAL) {
        KXE_execerror(EE_VARREF_SUBSCRIPT, ref->line, ref->column);
        return false;
    }
    return true;
}

// The keys a subscript whose value is an array gives: it must be a list 1..n, whose elements
// are the keys in turn.
Exec_stat addlist(KXVarref *ref, KXExecPoint &ep, KXExecPoint &nep, Keys &keys)
{
    KXVariableValue *list = nep.getarray();
    KXVariableArray *a = list != nullptr ? &list->array : nullptr;
    if (a == nullptr || !a->isnumeric() || a->getdimensions() != 1 || a->extents[0].minimum != 1) {
        KXE_execerror(EE_VARREF_SUBSCRIPT, ref->line, ref->column);
        return ES_ERROR;
    }
    int32_t last = a->extents[0].maximum;
    for (int32_t k = 1; k <= last; k++) {
        char keytext[16];
        int l = snprintf(keytext, sizeof(keytext), "%d", k);
        KXHashentry *entry = a->lookuphash(KXString(keytext, (uint32_t)l), true, false);
        if (entry == nullptr || entry->value.format == VF_ARRAY || keys.size() >= 65535) {
            KXE_execerror(EE_VARREF_SUBSCRIPT, ref->line, ref->column);
            return ES_ERROR;
        }
        KXExecPoint kep(ep);
        entry->value.fetch(kep);
        keys.add(kep.getsvalue());
    }
    return ES_NORMAL;
}

// The keys named by the subscripts, as owned texts, in order.
Exec_stat evalkeys(KXVarref *ref, KXExecPoint &ep, Keys &keys)
{
    uint8_t n = ref->getdimensions();
    for (uint8_t i = 0; i < n; i++) {
        KXExecPoint nep(ep);
        if (!evalsubscript(ref, i, nep))
            return ES_ERROR;
        if (nep.getformat() != VF_ARRAY)
            keys.add(nep.getsvalue()); // a number prints with the numberFormat
        else if (addlist(ref, ep, nep, keys) != ES_NORMAL)
            return ES_ERROR;
    }
    return ES_NORMAL;
}

// The value of the element that keys name below root into ep (empty when there is none);
// held is the element's value, or null. Nothing changes on the way.
void fetchelement(KXExecPoint &ep, KXVariableValue *root, Keys &keys, const KXVariableValue *&held)
{
    KXVariableValue *current = root;
    const bool casesensitive = ep.getcasesensitive();
    size_t at = 0;
    for (uint32_t i = 0; i < keys.size() && current != nullptr; i++) {
        KXString k = keys.next(at);
        if (current->format != VF_ARRAY) {
            current = nullptr;
            break;
        }
        KXHashentry *entry = current->array.findhash(k, casesensitive);
        current = entry != nullptr ? &entry->value : nullptr;
    }
    if (current != nullptr) {
        current->fetch(ep);
        held = current;
    } else {
        ep.setsvalue(KXString(KXnull, 0));
    }
}

} // namespace

Exec_stat KXVarref::resolve(KXExecPoint &ep, KXVariable *&var, KXVariableValue *&value, KXHashentry *&entry,
                            bool add, bool change, const KXVariableValue *source, bool *r_above)
{
    if (r_above != nullptr)
        *r_above = false;
    var = fetchvar(ep);
    value = var != nullptr ? &var->value : nullptr;
    entry = nullptr;
    if (var == nullptr)
        return ES_ERROR;
    if (dimensions == 0)
        return ES_NORMAL;
    // All keys are evaluated (and copied) before the walk changes anything, so that a key
    // taken from the variable survives the variable turning into an array.
    Keys keys;
    if (evalkeys(this, ep, keys) != ES_NORMAL)
        return ES_ERROR;
    KXVariableValue *current = &var->value;
    KXVariableValue *container = nullptr;
    bool casesensitive = ep.getcasesensitive();
    size_t at = 0;
    for (uint32_t i = 0; i < keys.size(); i++) {
        KXString k = keys.next(at);
        container = current;
        entry = nullptr;
        if (current == nullptr)
            continue;
        if (current->format != VF_ARRAY) {
            if (!add) {
                current = nullptr;
                container = nullptr;
                continue;
            }
            current->assign_new_array(8);
        }
        if (current == source && r_above != nullptr)
            *r_above = true;
        if (change)
            current->array.unshare();
        entry = current->array.lookuphash(k, casesensitive, add);
        if (entry == nullptr) {
            current = nullptr;
            continue;
        }
        current = &entry->value;
    }
    value = container;
    return ES_NORMAL;
}

Exec_stat KXVarref::evalelement(KXExecPoint &ep)
{
    const KXVariableValue *held;
    return KXVarref::evalheld(ep, held);
}

namespace
{

// The value of root's element of key into ep (empty when there is none); held is the
// element's value, or null.
inline Exec_stat fetchonekey(KXExecPoint &ep, KXVariableValue &root, const KXString &key,
                             const KXVariableValue *&held)
{
    KXHashentry *entry = root.format == VF_ARRAY ? root.array.findhash(key, ep.getcasesensitive()) : nullptr;
    if (entry != nullptr) {
        entry->value.fetch(ep);
        held = &entry->value;
    } else {
        ep.setsvalue(KXString(KXnull, 0));
    }
    return ES_NORMAL;
}

// evalheld of an element whose keys are not all the text of a variable: each subscript is
// evaluated in a nested exec point. Out of line, so the common read needs no frame for them.
__attribute__((noinline)) Exec_stat evalheldkeys(KXVarref *ref, KXExecPoint &ep, KXVariable *var,
                                                 const KXVariableValue *&held)
{
    if (ref->getdimensions() == 1) {
        KXExecPoint nep(ep);
        if (!evalsubscript(ref, 0, nep))
            return ES_ERROR;
        if (nep.getformat() != VF_ARRAY)
            return fetchonekey(ep, var->value, nep.getsvalue(), held);
        Keys keys;
        if (addlist(ref, ep, nep, keys) != ES_NORMAL)
            return ES_ERROR;
        fetchelement(ep, &var->value, keys, held);
        return ES_NORMAL;
    }
    // All keys are evaluated (and copied) before the walk, as a store walks.
    Keys keys;
    if (evalkeys(ref, ep, keys) != ES_NORMAL)
        return ES_ERROR;
    fetchelement(ep, &var->value, keys, held);
    return ES_NORMAL;
}

} // namespace

Exec_stat KXVarref::evalheld(KXExecPoint &ep, const KXVariableValue *&held)
{
    held = nullptr;
    KXVariable *var = fetchvar(ep);
    if (var == nullptr)
        return ES_ERROR;
    if (dimensions == 0) {
        var->value.fetch(ep);
        held = &var->value;
        return ES_NORMAL;
    }
    if (dimensions == 1 && plainkey) {
        // A read changes nothing, so a key that a variable holds as text is looked up where it
        // lies, without a copy.
        KXVariable *keyvar = static_cast<KXVarref *>(subscript)->fetchvar(ep);
        if (keyvar != nullptr) {
            const KXVariableValue &k = keyvar->value;
            if (k.format == VF_STRING || k.format == VF_BOTH)
                return fetchonekey(ep, var->value, k.svalue, held);
            if (k.format == VF_UNDEFINED)
                return fetchonekey(ep, var->value, KXString(KXnull, 0), held);
        }
    }
    return evalheldkeys(this, ep, var, held);
}

KXVariable *KXVarref::evalvar(KXExecPoint &ep)
{
    return dimensions == 0 ? fetchvar(ep) : nullptr;
}

Exec_stat KXVarref::evalcontainer(KXExecPoint &ep, KXVariable *&var, KXVariableValue *&value)
{
    if (dimensions == 0) {
        var = fetchvar(ep);
        value = var != nullptr ? &var->value : nullptr;
        return var != nullptr ? ES_NORMAL : ES_ERROR;
    }
    KXVariableValue *container;
    KXHashentry *entry;
    if (resolve(ep, var, container, entry, true) != ES_NORMAL || entry == nullptr)
        return ES_ERROR;
    value = &entry->value;
    return ES_NORMAL;
}

Exec_stat KXVarref::setpart(KXExecPoint &ep, bool after)
{
    KXVariable *var;
    KXVariableValue *target;
    if (dimensions == 0) {
        var = fetchvar(ep);
        if (var == nullptr)
            return ES_ERROR;
        target = &var->value;
    } else {
        // A borrowed text may lie in the path that the walk turns into arrays: own it first.
        if ((ep.getformat() == VF_STRING || ep.getformat() == VF_BOTH) && !ep.usingbuffer())
            ep.grabsvalue();
        // An array put into an element of itself is copied whole, sharing nothing: a shared
        // table would come to hold itself.
        const KXVariableValue *source =
            ep.getformat() == VF_ARRAY && !ep.getownsarray() ? ep.getarray() : nullptr;
        bool above = false;
        KXVariableValue *container;
        KXHashentry *entry;
        if (resolve(ep, var, container, entry, true, true, source, &above) != ES_NORMAL || entry == nullptr)
            return ES_ERROR;
        target = &entry->value;
        if (above && !after) {
            KXVariableValue copy;
            copy.copydeep(*source);
            target->exchange(copy);
            var->synchronize(ep, true);
            return ES_NORMAL;
        }
    }
    if (after) {
        if (target->append(ep) != ES_NORMAL)
            return ES_ERROR;
    } else if (!target->assign(ep)) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    var->synchronize(ep, true);
    return ES_NORMAL;
}

Exec_stat KXVarref::append(KXExecPoint &ep)
{
    clearuql();
    if (ep.getformat() == VF_ARRAY || ep.getformat() == VF_UNDEFINED)
        ep.clear();
    else if (ep.tos() != ES_NORMAL)
        return ES_ERROR;
    return setpart(ep, true);
}

Exec_stat KXVarref::dofree(KXExecPoint &ep)
{
    if (dimensions == 0) {
        KXVariable *var = fetchvar(ep);
        if (var == nullptr)
            return ES_ERROR;
        return var->remove(ep, false);
    }
    KXVariable *var;
    KXVariableValue *container;
    KXHashentry *entry;
    if (resolve(ep, var, container, entry, false, true) != ES_NORMAL)
        return ES_ERROR;
    if (entry == nullptr || container == nullptr || container->format != VF_ARRAY)
        return ES_NORMAL;
    container->array.removehash(entry);
    // An array left without elements becomes the empty string.
    if (container->array.nfilled == 0)
        container->assign_empty();
    var->synchronize(ep, true);
    return ES_NORMAL;
}

void KXVarref::clear()
{
    KXVariable *var = rootvariable(this);
    if (var != nullptr)
        var->value.clear();
}

void KXVarref::sets(const KXString &text)
{
    KXVariable *var = rootvariable(this);
    if (var != nullptr)
        var->value.assign_constant_string(text);
}

void KXVarref::clearuql()
{
    KXVariable *var = rootvariable(this);
    if (var == nullptr)
        return;
    KXVariableValue &v = var->value;
    if ((v.format == VF_STRING || v.format == VF_BOTH) && v.svalue.length == var->name.length &&
        (v.svalue.length == 0 || memcmp(v.svalue.sptr, var->name.sptr, v.svalue.length) == 0))
        v.clear();
}

Parse_stat KXVarref::parsenamed(KXScriptPoint &sp, uint16_t code, KXVarref *&r_ref)
{
    KXString name = sp.gettoken();
    KXHandler *h = sp.gethandler();
    KXHandlerlist *hl = sp.gethandlerlist();
    KXVarref *ref = nullptr;
    r_ref = nullptr;
    Parse_stat found = PS_NO_MATCH;
    if (h != nullptr)
        found = h->findvar(name, &ref);
    else if (hl != nullptr)
        found = hl->findvar(name, &ref);
    if (found != PS_NORMAL || ref == nullptr) {
        delete ref;
        ref = nullptr;
        if (KXexplicitvariables || (h == nullptr && hl == nullptr))
            return KXE_parseerror(code, sp);
        KXExpression *constant = nullptr;
        if (sp.lookupconstant(&constant) == PS_NORMAL) {
            delete constant;
            return KXE_parseerror(code, sp);
        }
        if (h != nullptr)
            h->newvar(name, KXString(), &ref);
        else
            hl->newvar(name, KXString(), &ref, false);
        if (ref == nullptr)
            return KXE_parseerror(code, sp);
    }
    ref->parse(sp, false);
    r_ref = ref;
    return ref->parsearray(sp);
}
