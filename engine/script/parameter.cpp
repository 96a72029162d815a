// Arguments of command and function calls, and the parenthesised argument list of function calls.

#include "parameter.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "scriptpoint.h"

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

Parse_stat KXParameter::parse(KXScriptPoint &sp)
{
    line = sp.getline();
    column = sp.getprevioustokencolumn();
    if (sp.parseexp(false, false, &exp) != PS_NORMAL) {
        if (KXperror != nullptr)
            KXperror->add(PE_PARAM_BADEXP, line, column);
        return PS_ERROR;
    }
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

// The value is always copied, also when the exec point only borrows its text: a borrowed text
// may lie in a variable that the called handler changes or deletes while the argument is alive.
void KXParameter::set_argument(KXExecPoint &ep)
{
    value.assign(ep);
    argvar = nullptr;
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
