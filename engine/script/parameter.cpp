// Arguments of command and function calls, and the parenthesised argument list of function calls.

#include "parameter.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "literal.h"
#include "scriptpoint.h"

#include <new>

KXParameter::~KXParameter()
{
    delete exp;
}

void KXParameter::deletelist(KXParameter *list)
{
    while (list != nullptr) {
        KXParameter *tmp = list;
        list = list->next;
        delete tmp;
    }
}

KXParameter *KXParameter::newtext(const KXString &text)
{
    KXParameter *p = new (std::nothrow) KXParameter;
    if (p != nullptr)
        p->value.assign_string(text);
    return p;
}

KXParameter *KXParameter::newnumber(double n)
{
    KXParameter *p = new (std::nothrow) KXParameter;
    if (p != nullptr)
        p->value.assign_real(n);
    return p;
}

Parse_stat KXParameter::parse(KXScriptPoint &sp)
{
    line = sp.getline();
    column = sp.getprevioustokencolumn();
    if (sp.parseexp(false, false, &exp) != PS_NORMAL) {
        if (KXperror != nullptr)
            KXperror->add(PE_PARAM_BADEXP, line, column);
        return PS_ERROR;
    }
    constant = dynamic_cast<KXLiteral *>(exp) != nullptr || dynamic_cast<KXConstant *>(exp) != nullptr;
    return PS_NORMAL;
}

Exec_stat KXParameter::eval(KXExecPoint &ep)
{
    if (argvar != nullptr) {
        argvar->value.fetch(ep);
        return ES_NORMAL;
    }
    if (!value.isundefined()) {
        value.fetch(ep);
        return ES_NORMAL;
    }
    if (exp == nullptr) {
        ep.setempty();
        return ES_NORMAL;
    }
    if (exp->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_PARAM_BADEXP, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

KXVariable *KXParameter::evalvar(KXExecPoint &ep)
{
    return exp != nullptr ? exp->evalvar(ep) : nullptr;
}

Exec_stat KXParameter::evalcontainer(KXExecPoint &ep, KXVariable *&var, KXVariableValue *&val)
{
    if (exp == nullptr)
        return ES_ERROR;
    return exp->evalcontainer(ep, var, val);
}

// The value is copied, also when the exec point only borrows its text: a borrowed text may lie
// in a variable that the called handler changes or deletes while the argument is alive. Only the
// text of a literal or constant, which lives as long as the script, is referred to.
void KXParameter::set_argument(KXExecPoint &ep, bool isconstant)
{
    argvar = nullptr;
    storeargument(value, ep, isconstant);
}

void KXParameter::storeargument(KXVariableValue &target, KXExecPoint &ep, bool isconstant)
{
    // The chain of a call site keeps a constant's value from the last call (see
    // KXArgchains::give): the same text at the same place, and the same number, need no store.
    if (isconstant && target.buffer == nullptr && target.format == ep.getformat() &&
        (target.format == VF_STRING || target.format == VF_BOTH)) {
        const KXString &text = ep.getsvalue();
        if (text.sptr == target.svalue.sptr && text.length == target.svalue.length && text.length != 0 &&
            (target.format == VF_STRING || target.nvalue == ep.getnvalue()))
            return;
    }
    if (isconstant && ep.getformat() == VF_STRING && ep.getsvalue().length != 0)
        target.assign_constant_string(ep.getsvalue());
    else if (isconstant && ep.getformat() == VF_BOTH && ep.getsvalue().sptr != nullptr)
        target.assign_constant_both(ep.getsvalue(), ep.getnvalue());
    else
        target.assign(ep);
}

void KXParameter::clear_argument()
{
    value.clear();
}

Exec_stat KXParameter::eval_argument(KXExecPoint &ep)
{
    if (argvar != nullptr)
        argvar->value.fetch(ep);
    else
        value.fetch(ep);
    return ES_NORMAL;
}

// A value holding text without a buffer of its own holds a constant's text (set_argument): the
// parameter, which ends with the call before the argument does, refers to it as well.
bool KXParameter::bind_argument(KXVariableValue &target, KXExecPoint &context)
{
    // A number (a variable's or the stored value) is stored as it is.
    const KXVariableValue &passed = argvar != nullptr ? argvar->value : value;
    if (passed.format == VF_NUMBER) {
        target.assign_real(passed.nvalue);
        return true;
    }
    if (argvar == nullptr && value.buffer == nullptr && value.svalue.length != 0) {
        if (value.format == VF_STRING) {
            target.assign_constant_string(value.svalue);
            return true;
        }
        if (value.format == VF_BOTH) {
            target.assign_constant_both(value.svalue, value.nvalue);
            return true;
        }
    }
    KXExecPoint ep(context);
    eval_argument(ep);
    return target.assign(ep);
}

// "(" [argument {"," argument}] ")" appended to *list; a comma just before ")" adds an argument
// without an expression.
Parse_stat KXExpression::getparams(KXScriptPoint &sp, KXParameter **list)
{
    KXParameter **tail = list;
    while (*tail != nullptr)
        tail = &(*tail)->next;

    Symbol_type type;
    if (sp.next(type) != PS_NORMAL || type != ST_LP)
        return KXE_parseerror(PE_FACTOR_NOLPAREN, sp);
    if (sp.next(type) == PS_NORMAL && type == ST_RP)
        return PS_NORMAL;
    sp.backup();
    for (;;) {
        KXParameter *param = new KXParameter;
        if (param->parse(sp) != PS_NORMAL) {
            delete param;
            return KXE_parseerror(PE_FACTOR_BADPARAM, sp);
        }
        *tail = param;
        tail = &param->next;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
        if (type == ST_RP)
            return PS_NORMAL;
        if (type != ST_SEP)
            return KXE_parseerror(PE_FACTOR_NOTSEP, sp);
        if (sp.next(type) == PS_NORMAL && type == ST_RP) {
            // "f(a,)": one more argument, empty.
            KXParameter *empty = new KXParameter;
            empty->line = sp.getline();
            empty->column = sp.gettokencolumn();
            *tail = empty;
            return PS_NORMAL;
        }
        sp.backup();
    }
}
