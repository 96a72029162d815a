// Behaviours: the registry of button scripts that objects use as their behaviour. One
// KXParentScript entry per distinct reference (button id, its stack's name, its main stack's
// name), kept in one hash table for the whole process; one KXParentScriptUse per object that uses
// it, carrying that object's own copies of the behaviour script's script-local variables.
#pragma once

#include "kxstring.h"
#include "kxtypes.h"

#include <cstdint>

// The stack flag of a stack that holds a bound behaviour button.
const uint32_t KX_F_HAS_PARENTSCRIPTS = 0x800000;

class KXParentScriptUse
{
  public:
    // The behaviour of this use.
    KXParentScript *GetParent() const { return parent; }
    // The object that uses the behaviour.
    KXObject *GetReferrer() const { return referrer; }

    // The use's script-local variable of that index, made on first access for every
    // script-local variable of the behaviour button's compiled script; null when the behaviour
    // is unbound, has no compiled script or the index is out of range.
    KXVariable *GetVariable(uint32_t index);

    // Detaches the use from its behaviour (freeing the behaviour entry with its last use) and
    // deletes it with its variables.
    void Release();
    // A new use of the same behaviour for another object (no variables yet); null on failure.
    KXParentScriptUse *Clone(KXObject *object);

    // Deletes the variables; they are made again on the next access.
    void ClearVars();
    // After the behaviour's script was compiled again: old variable i moves to position map[i]
    // unless map[i] is -1 (0xFFFFFFFF) or out of range (then it is deleted); new positions start
    // from their initial value (initials may be null: all empty).
    // Nothing happens while the use has no variables.
    void PreserveVars(const uint32_t *map, const KXString *initials, uint32_t count);

    uint32_t GetVariableCount() const { return local_count; }

  private:
    friend class KXParentScript;
    KXParentScriptUse(KXParentScript *parent, KXObject *referrer);
    ~KXParentScriptUse();
    KXParentScriptUse(const KXParentScriptUse &) = delete;
    KXParentScriptUse &operator=(const KXParentScriptUse &) = delete;

    KXParentScriptUse *next = nullptr;
    KXParentScriptUse *previous = nullptr;
    KXParentScript *parent;
    KXObject *referrer;
    uint32_t local_count = 0;
    KXVariable **locals = nullptr;
};

class KXParentScript
{
  public:
    // A new use of the behaviour named by (id, stack, main stack) for the object; the entry is
    // made when it is the first use of that reference. mainstack is null when the button's stack
    // is itself a main stack. Null on failure (no stack name, no memory).
    static KXParentScriptUse *Acquire(KXObject *object, uint32_t id, const char *stack,
                                      const char *mainstack);

    KXObject *GetObject() const { return object; }
    uint32_t GetObjectId() const { return object_id; }
    const char *GetObjectStack() const { return object_stack; }
    const char *GetObjectMainstack() const { return object_mainstack; }

    // Binds the behaviour to the button and clears the blocked mark.
    void Resolve(KXObject *button);
    // Marks the behaviour as not resolvable: no further search while the entry lives.
    void Block() { blocked = 1; }
    bool IsBlocked() const { return blocked != 0; }

    // Unbinds the first behaviour bound to the button and clears its uses' variables.
    static void FlushObject(KXObject *button);
    // Unbinds every behaviour whose button lies in the stack and clears their uses' variables.
    static void FlushStack(KXStack *stack);
    // Clears the variables of every use of the first behaviour bound to the button.
    static void ClearVars(KXObject *button);
    // PreserveVars on every use of the first behaviour bound to the button.
    static void PreserveVars(KXObject *button, const uint32_t *map, const KXString *initials, uint32_t count);
    // The carrier of script locals a behaviour button hands its handler list to compile with:
    // PreserveVars with a map, ClearVars without one.
    static void CarryVars(KXObject *button, const uint32_t *map, const KXString *initials, uint32_t count);

    // Table size (buckets, 0 before the first entry) and number of entries.
    static uint32_t GetTableCapacity() { return table_capacity; }
    static uint32_t GetTableOccupancy() { return table_occupancy; }

  private:
    friend class KXParentScriptUse;
    KXParentScript() = default;
    ~KXParentScript();
    KXParentScript(const KXParentScript &) = delete;
    KXParentScript &operator=(const KXParentScript &) = delete;

    void Attach(KXParentScriptUse *use);
    void Detach(KXParentScriptUse *use);
    void Remove();
    static KXParentScript *FindBound(KXObject *button);
    static bool Grow();
    static void Shrink();

    KXParentScript *chain = nullptr;
    uint32_t hash = 0;
    uint32_t object_id = 0;
    char *object_stack = nullptr;
    char *object_mainstack = nullptr;
    KXObject *object = nullptr;
    uint8_t blocked = 0;
    KXParentScriptUse *first_use = nullptr;
    KXParentScriptUse *last_use = nullptr;

    static KXParentScript **table;
    static uint32_t table_occupancy;
    static uint32_t table_capacity;
};
