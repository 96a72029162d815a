// KXVarref: the expression node that names a variable, optionally with up to 255 subscripts
// ("[index]"); how scripts read, write, append to and delete variables and array elements.
#pragma once

#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "hooks.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "variable.h"

#include <cstdint>

class KXVarref final : public KXExpression
{
  public:
    KXVariable *variable = nullptr; // globals and script-local variables
    KXHandler *handler = nullptr;   // handler locals and parameters: the handler of the slot
    // The handler's array of the running call's slots (its locals' or its parameters'), read
    // at every use: no bounds test is needed, as every call makes at least as many slots as
    // the handler had when the reference was compiled, and a local that a do text adds lives
    // until the call that ran the text ends, longer than the text's references.
    KXVariable *const *const *slots = nullptr;
    union {
        KXExpression *subscript;   // one subscript
        KXExpression **subscripts; // two or more (malloc'd array)
    };
    uint16_t index = 0;         // slot number, or position of a script-local variable
    uint8_t dimensions = 0;     // number of subscripts
    bool isparam = false;       // the slot is a parameter (else a local)
    bool isscriptlocal = false; // a script-local: a behaviour use has its own copy
    bool plainkey = false;      // the first subscript is a variable without subscripts

    // A global or script-local variable (index: its position in the handler list).
    explicit KXVarref(KXVariable *var, uint16_t p_index = 0, bool scriptlocal = false);
    // A handler local or parameter slot.
    KXVarref(KXHandler *h, uint16_t p_index, bool param);
    ~KXVarref() override;

    // Inline for a variable without subscripts: every read of a plain variable comes here.
    Exec_stat eval(KXExecPoint &ep) override
    {
        if (dimensions != 0)
            return evalelement(ep);
        KXVariable *var = fetchvar(ep);
        if (var == nullptr)
            return ES_ERROR;
        var->value.fetch(ep);
        return ES_NORMAL;
    }
    // The number a variable without subscripts holds (a number, or a number with its text),
    // read where it lies: the operands of arithmetic and comparisons need no exec point for it.
    // False for anything else (no number held, subscripts, no variable): the caller then takes
    // the general path, which reads the same number from the same value.
    bool heldnumber(KXExecPoint &ep, double &r_number)
    {
        if (dimensions != 0)
            return false;
        KXVariable *var = fetchvar(ep);
        if (var == nullptr)
            return false;
        const KXVariableValue &v = var->value;
        if (v.format != VF_NUMBER && v.format != VF_BOTH)
            return false;
        r_number = v.nvalue;
        return true;
    }
    Exec_stat evalheld(KXExecPoint &ep, const KXVariableValue *&held) override;
    Exec_stat evalcontainer(KXExecPoint &ep, KXVariable *&var, KXVariableValue *&value) override;
    KXVariable *evalvar(KXExecPoint &ep) override;
    KXVarref *getrootvarref() override { return this; }

    bool rootmatches(const KXVarref *other) const;
    // The "[...]" subscripts after the name: 442 too many or bad expression, 443 no "]".
    Parse_stat parsearray(KXScriptPoint &sp);
    // The variable named by the word just read, with its subscripts: found in the handler being
    // compiled (or, outside any handler, in the script), else made a new empty one unless
    // explicitVariables is on or the word is a constant. The parse error code when there is no
    // such variable. r_ref is the reference made (null when none), also when the subscripts fail.
    static Parse_stat parsenamed(KXScriptPoint &sp, uint16_t code, KXVarref *&r_ref);
    // The variable named, in the running call or the behaviour use of ep (null when none).
    // Inline: every read and store of a variable starts here.
    KXVariable *fetchvar(KXExecPoint &ep)
    {
        if (slots == nullptr && isscriptlocal && ep.getparentuse() != nullptr)
            return KXhooks.behaviourvariable(ep.getparentuse(), index);
        return quickvar(ep);
    }
    // The variable of slot index of the running call whose slots lie at slots: null while no
    // call runs.
    static KXVariable *slotvariable(KXVariable *const *const *slots, uint16_t index)
    {
        KXVariable *const *running = *slots;
        return running != nullptr ? running[index] : nullptr;
    }
    // fetchvar without a call: null also for a script-local of a behaviour use, which fetchvar
    // finds through the hooks. Code that then takes its general path needs no stack frame.
    KXVariable *quickvar(const KXExecPoint &ep) const
    {
        if (slots != nullptr)
            return slotvariable(slots, index);
        if (isscriptlocal && ep.getparentuse() != nullptr)
            return nullptr;
        return variable;
    }
    // Walks the subscripts; with add the path is created. entry is null when there is none.
    // With change (implied by add) the arrays on the path are made their own before the walk
    // goes through them, as something below is about to change. With source, r_above tells
    // whether that value is one the walk went through (the variable or an array above the
    // element).
    Exec_stat resolve(KXExecPoint &ep, KXVariable *&var, KXVariableValue *&value, KXHashentry *&entry,
                      bool add, bool change = false, const KXVariableValue *source = nullptr,
                      bool *r_above = nullptr);
    // Put into, or with after put after. Inline for a put into a variable without subscripts.
    Exec_stat set(KXExecPoint &ep, bool after = false)
    {
        if (dimensions != 0 || after)
            return setpart(ep, after);
        KXVariable *var = fetchvar(ep);
        if (var == nullptr)
            return ES_ERROR;
        if (!var->value.assign(ep)) {
            KXExecPoint::nomemory();
            return ES_ERROR;
        }
        var->synchronize(ep, true);
        return ES_NORMAL;
    }
    // Put after the whole variable or element: a root variable still holding its own name is
    // emptied first; an array or no value adds nothing. ES_ERROR when a number has no text or
    // memory ran out.
    Exec_stat append(KXExecPoint &ep);
    // Delete variable, or delete one element.
    Exec_stat dofree(KXExecPoint &ep);
    // The root variable becomes undefined.
    void clear();
    // The root variable refers to the text without copying; empty text makes it undefined.
    void sets(const KXString &text);
    // A root variable still holding its own name (an unquoted literal) becomes undefined.
    void clearuql();

    uint8_t getdimensions() const { return dimensions; }
    KXExpression *getsubscript(uint8_t i) const { return dimensions == 1 ? subscript : subscripts[i]; }

    // Slot variables of a running handler (the script-local copies of a behaviour use come
    // through the hooks).
    static KXVariable *handlerslot(KXHandler *h, uint16_t p_index, bool param);

  private:
    void addsubscript(KXExpression *e);
    // The value of an element (the reference has subscripts).
    Exec_stat evalelement(KXExecPoint &ep);
    // Put after a variable, or into or after an element.
    Exec_stat setpart(KXExecPoint &ep, bool after);
};
