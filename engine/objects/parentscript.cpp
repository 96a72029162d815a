// The behaviour registry: hash table of behaviour references and the per-object uses with their
// script-local variables.
#include "parentscript.h"

#include "corehooks.h"
#include "handlerlist.h"
#include "object.h"
#include "variable.h"
#include "varref.h"

#include <cstdlib>
#include <cstring>
#include <new>

KXParentScript **KXParentScript::table = nullptr;
uint32_t KXParentScript::table_occupancy = 0;
uint32_t KXParentScript::table_capacity = 0;

static const uint32_t kInitialCapacity = 1024;

// One-at-a-time hash; each byte is taken as a signed 8-bit value.
static uint32_t hashbytes(uint32_t h, const void *bytes, uint32_t n)
{
    const signed char *p = static_cast<const signed char *>(bytes);
    for (uint32_t i = 0; i < n; i++) {
        h += (uint32_t)(int32_t)p[i];
        h += h << 10;
        h ^= h >> 6;
    }
    return h;
}

static uint32_t hashfinish(uint32_t h)
{
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

static uint32_t hashreference(uint32_t id, const char *stack, const char *mainstack)
{
    unsigned char idbytes[4] = {(unsigned char)(id & 0xFF), (unsigned char)((id >> 8) & 0xFF),
                                (unsigned char)((id >> 16) & 0xFF), (unsigned char)((id >> 24) & 0xFF)};
    uint32_t h = hashbytes(0, idbytes, 4);
    h = hashbytes(h, stack, (uint32_t)strlen(stack) + 1);
    if (mainstack != nullptr)
        h = hashbytes(h, mainstack, (uint32_t)strlen(mainstack) + 1);
    return hashfinish(h);
}

// Same pointer (two nulls match), or both present and equal without regard to case.
static bool samename(const char *a, const char *b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    while (*a != '\0' && *b != '\0') {
        if (KXlowercasingtable[(unsigned char)*a] != KXlowercasingtable[(unsigned char)*b])
            return false;
        a++;
        b++;
    }
    return *a == *b;
}

static char *copyname(const char *s)
{
    size_t n = strlen(s) + 1;
    char *c = new (std::nothrow) char[n];
    if (c != nullptr)
        memcpy(c, s, n);
    return c;
}

static void deletevariables(KXVariable **vars, uint32_t count)
{
    if (vars == nullptr)
        return;
    for (uint32_t i = 0; i < count; i++)
        delete vars[i];
    delete[] vars;
}

// A new unnamed variable holding the initial value as text (empty when there is none).
static KXVariable *newvariable(const KXString *init)
{
    KXVariable *v = new (std::nothrow) KXVariable(KXString());
    if (v != nullptr && init != nullptr && init->length != 0)
        v->value.assign_string(*init);
    return v;
}

// ---- KXParentScriptUse ----

KXParentScriptUse::KXParentScriptUse(KXParentScript *p_parent, KXObject *p_referrer)
    : parent(p_parent), referrer(p_referrer)
{
}

KXParentScriptUse::~KXParentScriptUse()
{
    deletevariables(locals, local_count);
}

KXVariable *KXParentScriptUse::GetVariable(uint32_t index)
{
    if (locals == nullptr) {
        KXObject *button = parent != nullptr ? parent->GetObject() : nullptr;
        KXHandlerlist *hlist = button != nullptr ? button->gethlist() : nullptr;
        if (hlist == nullptr)
            return nullptr;
        uint32_t count = hlist->getnvars();
        if (count == 0)
            return nullptr;
        KXVariable **vars = new (std::nothrow) KXVariable *[count];
        if (vars == nullptr)
            return nullptr;
        for (uint32_t i = 0; i < count; i++) {
            KXString init = hlist->getvarinit((uint16_t)i);
            vars[i] = newvariable(&init);
            if (vars[i] == nullptr) {
                deletevariables(vars, i);
                return nullptr;
            }
        }
        locals = vars;
        local_count = count;
    }
    if (index >= local_count)
        return nullptr;
    return locals[index];
}

void KXParentScriptUse::ClearVars()
{
    deletevariables(locals, local_count);
    locals = nullptr;
    local_count = 0;
}

void KXParentScriptUse::PreserveVars(const uint32_t *map, const KXString *initials, uint32_t count)
{
    if (locals == nullptr)
        return;
    KXVariable **vars = nullptr;
    if (count != 0) {
        vars = new (std::nothrow) KXVariable *[count]();
        if (vars == nullptr) {
            // No room to keep them: start again from the initial values on the next access.
            ClearVars();
            return;
        }
    }
    for (uint32_t i = 0; i < local_count; i++) {
        uint32_t to = map != nullptr ? map[i] : 0xFFFFFFFFu;
        if (to < count && vars[to] == nullptr)
            vars[to] = locals[i];
        else
            delete locals[i];
    }
    delete[] locals;
    locals = vars;
    local_count = count;
    for (uint32_t i = 0; i < count; i++) {
        if (vars[i] == nullptr) {
            vars[i] = newvariable(initials != nullptr ? &initials[i] : nullptr);
            if (vars[i] == nullptr) {
                ClearVars();
                return;
            }
        }
    }
}

void KXParentScriptUse::Release()
{
    KXParentScript *p = parent;
    parent = nullptr;
    if (p != nullptr)
        p->Detach(this);
    delete this;
}

KXParentScriptUse *KXParentScriptUse::Clone(KXObject *object)
{
    if (parent == nullptr)
        return nullptr;
    KXParentScriptUse *use = new (std::nothrow) KXParentScriptUse(parent, object);
    if (use == nullptr)
        return nullptr;
    parent->Attach(use);
    return use;
}

// ---- KXParentScript ----

// The stack that holds the object: the nearest owner (or the object itself) that is a stack.
static KXObject *stackof(KXObject *object)
{
    while (object != nullptr && object->gettype() != CT_STACK)
        object = object->getparent();
    return object;
}

KXParentScript::~KXParentScript()
{
    delete[] object_stack;
    delete[] object_mainstack;
}

void KXParentScript::Attach(KXParentScriptUse *use)
{
    use->previous = nullptr;
    use->next = first_use;
    if (first_use != nullptr)
        first_use->previous = use;
    else
        last_use = use;
    first_use = use;
}

void KXParentScript::Detach(KXParentScriptUse *use)
{
    if (use->previous != nullptr)
        use->previous->next = use->next;
    else
        first_use = use->next;
    if (use->next != nullptr)
        use->next->previous = use->previous;
    else
        last_use = use->previous;
    use->next = use->previous = nullptr;
    if (first_use == nullptr)
        Remove();
}

void KXParentScript::Remove()
{
    if (table != nullptr && table_capacity != 0) {
        KXParentScript **link = &table[hash & (table_capacity - 1)];
        while (*link != nullptr && *link != this)
            link = &(*link)->chain;
        if (*link == this) {
            *link = chain;
            chain = nullptr;
            table_occupancy--;
        }
        if (table_capacity > kInitialCapacity && table_occupancy * 16 / table_capacity <= 4)
            Shrink();
    }
    if (object != nullptr)
        object->setstate(false, CS_IS_PARENTSCRIPT);
    delete this;
}

bool KXParentScript::Grow()
{
    uint32_t newcapacity = table_capacity * 2;
    KXParentScript **newtable = new (std::nothrow) KXParentScript *[newcapacity]();
    if (newtable == nullptr)
        return false;
    for (uint32_t b = 0; b < table_capacity; b++)
        newtable[b] = table[b];
    for (uint32_t b = 0; b < table_capacity; b++) {
        KXParentScript **link = &newtable[b];
        while (*link != nullptr) {
            KXParentScript *e = *link;
            uint32_t to = e->hash & (newcapacity - 1);
            if (to == b) {
                link = &e->chain;
                continue;
            }
            *link = e->chain;
            e->chain = newtable[to];
            newtable[to] = e;
        }
    }
    delete[] table;
    table = newtable;
    table_capacity = newcapacity;
    return true;
}

void KXParentScript::Shrink()
{
    uint32_t newcapacity = table_capacity / 2;
    KXParentScript **newtable = new (std::nothrow) KXParentScript *[newcapacity]();
    if (newtable == nullptr)
        return; // keep the larger table; lookups stay correct
    for (uint32_t b = 0; b < newcapacity; b++)
        newtable[b] = table[b];
    for (uint32_t b = newcapacity; b < table_capacity; b++) {
        KXParentScript *e = table[b];
        while (e != nullptr) {
            KXParentScript *nextentry = e->chain;
            uint32_t to = e->hash & (newcapacity - 1);
            e->chain = newtable[to];
            newtable[to] = e;
            e = nextentry;
        }
    }
    delete[] table;
    table = newtable;
    table_capacity = newcapacity;
}

KXParentScriptUse *KXParentScript::Acquire(KXObject *referrer, uint32_t id, const char *stack,
                                           const char *mainstack)
{
    if (stack == nullptr)
        return nullptr;
    if (table == nullptr) {
        table = new (std::nothrow) KXParentScript *[kInitialCapacity]();
        if (table == nullptr)
            return nullptr;
        table_capacity = kInitialCapacity;
        table_occupancy = 0;
    }

    uint32_t h = hashreference(id, stack, mainstack);
    KXParentScript *entry = table[h & (table_capacity - 1)];
    while (entry != nullptr) {
        if (entry->hash == h && entry->object_id == id && samename(entry->object_stack, stack) &&
            samename(entry->object_mainstack, mainstack))
            break;
        entry = entry->chain;
    }

    bool isnew = false;
    if (entry == nullptr) {
        entry = new (std::nothrow) KXParentScript;
        if (entry == nullptr)
            return nullptr;
        entry->hash = h;
        entry->object_id = id;
        entry->object_stack = copyname(stack);
        if (mainstack != nullptr)
            entry->object_mainstack = copyname(mainstack);
        if (entry->object_stack == nullptr || (mainstack != nullptr && entry->object_mainstack == nullptr)) {
            delete entry;
            return nullptr;
        }
        isnew = true;
    }

    KXParentScriptUse *use = new (std::nothrow) KXParentScriptUse(entry, referrer);
    if (use == nullptr) {
        if (isnew)
            delete entry;
        return nullptr;
    }

    if (entry->first_use == nullptr) {
        if (table_occupancy == table_capacity)
            Grow();
        uint32_t b = entry->hash & (table_capacity - 1);
        entry->chain = table[b];
        table[b] = entry;
        table_occupancy++;
    }
    entry->Attach(use);
    return use;
}

void KXParentScript::Resolve(KXObject *button)
{
    if (object == button && button != nullptr)
        return;
    object = button;
    blocked = 0;
    if (button == nullptr)
        return;
    button->setstate(true, CS_IS_PARENTSCRIPT);
    KXObject *stack = stackof(button);
    if (stack == nullptr)
        return;
    bool had = stack->getflag(KX_F_HAS_PARENTSCRIPTS);
    stack->setflag(true, KX_F_HAS_PARENTSCRIPTS);
    // A substack's owner is its main stack.
    KXObject *owner = stack->getparent();
    if (!had && owner != nullptr && owner->gettype() == CT_STACK)
        owner->setflag(true, KX_F_HAS_PARENTSCRIPTS);
}

KXParentScript *KXParentScript::FindBound(KXObject *button)
{
    if (table == nullptr || button == nullptr)
        return nullptr;
    for (uint32_t b = 0; b < table_capacity; b++)
        for (KXParentScript *e = table[b]; e != nullptr; e = e->chain)
            if (e->object == button)
                return e;
    return nullptr;
}

void KXParentScript::FlushObject(KXObject *button)
{
    KXParentScript *e = FindBound(button);
    if (e == nullptr)
        return;
    e->object = nullptr;
    for (KXParentScriptUse *u = e->first_use; u != nullptr; u = u->next)
        u->ClearVars();
}

void KXParentScript::FlushStack(KXStack *stack)
{
    if (table == nullptr || stack == nullptr)
        return;
    for (uint32_t b = 0; b < table_capacity; b++)
        for (KXParentScript *e = table[b]; e != nullptr; e = e->chain) {
            if (e->object == nullptr || e->object->getstack() != stack)
                continue;
            e->object = nullptr;
            for (KXParentScriptUse *u = e->first_use; u != nullptr; u = u->next)
                u->ClearVars();
        }
}

void KXParentScript::ClearVars(KXObject *button)
{
    KXParentScript *e = FindBound(button);
    if (e == nullptr)
        return;
    for (KXParentScriptUse *u = e->first_use; u != nullptr; u = u->next)
        u->ClearVars();
}

void KXParentScript::PreserveVars(KXObject *button, const uint32_t *map, const KXString *initials,
                                  uint32_t count)
{
    KXParentScript *e = FindBound(button);
    if (e == nullptr)
        return;
    for (KXParentScriptUse *u = e->first_use; u != nullptr; u = u->next)
        u->PreserveVars(map, initials, count);
}

void KXParentScript::CarryVars(KXObject *button, const uint32_t *map, const KXString *initials,
                               uint32_t count)
{
    if (map != nullptr)
        PreserveVars(button, map, initials, count);
    else
        ClearVars(button);
}

// Script-local variables of a handler running from a behaviour: the use's own copies.
KXVariable *KXO_behaviourvariable(KXParentScriptUse *use, uint16_t p_index)
{
    return use != nullptr ? use->GetVariable(p_index) : nullptr;
}
