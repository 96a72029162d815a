// add, subtract, multiply and divide: parse and execution.

#include "arith.h"

#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "handlerlist.h"
#include "numconv.h"
#include "operators.h"
#include "osservices.h"
#include "property.h"
#include "scriptpoint.h"
#include "variable.h"
#include "varref.h"

#include <cmath>

namespace
{

// A stored value as the destination's number: empty (or undefined) is 0, text is read with the
// octal setting. False for text that is not a number and for an array.
bool destnumber(const KXExecPoint &ep, const KXVariableValue &value, double &r_number)
{
    switch (value.getformat()) {
    case VF_NUMBER:
    case VF_BOTH:
        r_number = value.getnvalue();
        return true;
    case VF_STRING:
        if (value.getsvalue().length == 0) {
            r_number = 0.0;
            return true;
        }
        return KXU_stor8(value.getsvalue(), r_number, ep.getconvertoctals());
    case VF_UNDEFINED:
        r_number = 0.0;
        return true;
    default:
        return false;
    }
}

} // namespace

KXArithCommand::~KXArithCommand()
{
    delete source;
    delete dest;
    delete destvar;
}

// A single identifier naming a variable in scope becomes a variable reference with its
// subscripts; anything else is a container. A container that turns out to be just a variable
// (one the handler had not seen yet) is kept as a variable reference too, so that the variable
// can later hold an array.
Parse_stat KXArithCommand::parsedestination(KXScriptPoint &sp)
{
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return PS_ERROR;
    if (type == ST_ID) {
        KXHandler *h = sp.gethandler();
        KXHandlerlist *hl = sp.gethandlerlist();
        KXVarref *ref = nullptr;
        Parse_stat found = PS_NO_MATCH;
        if (h != nullptr)
            found = h->findvar(sp.gettoken(), &ref);
        else if (hl != nullptr)
            found = hl->findvar(sp.gettoken(), &ref);
        if (found == PS_NORMAL && ref != nullptr) {
            ref->parse(sp, false);
            destvar = ref;
            return ref->parsearray(sp);
        }
        delete ref;
    }
    sp.backup();
    dest = new KXChunk(1);
    if (dest->parse(sp, false) != PS_NORMAL)
        return PS_ERROR;
    if (dest->wholevariable() != nullptr) {
        destvar = dest->destvar;
        dest->destvar = nullptr;
        delete dest;
        dest = nullptr;
    } else if (dest->desttype == CD_EXPRESSION && !dest->istextchunk()) {
        // "the idleRate", "the width of button 1": a property is a container that is read and
        // set through the property itself (the reference keeps owning it).
        destprop = dynamic_cast<KXProperty *>(dest->source);
    }
    return PS_NORMAL;
}

Parse_stat KXArithCommand::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sourcefirst) {
        if (sp.parseexp(false, true, &source) != PS_NORMAL)
            return KXE_parseerror(errs.parseexp, sp);
        if (sp.skip_token(SP_FACTOR, preptype) == PS_ERROR)
            return KXE_parseerror(errs.parseprep, sp);
        if (parsedestination(sp) != PS_NORMAL)
            return KXE_parseerror(errs.parsedest, sp);
    } else {
        if (parsedestination(sp) != PS_NORMAL)
            return KXE_parseerror(errs.parsedest, sp);
        if (sp.skip_token(SP_FACTOR, preptype) == PS_ERROR)
            return KXE_parseerror(errs.parseprep, sp);
        if (sp.parseexp(false, true, &source) != PS_NORMAL)
            return KXE_parseerror(errs.parseexp, sp);
    }
    sourcevar = dynamic_cast<KXVarref *>(source);
    sourcearith = dynamic_cast<KXArithmetic *>(source);
    plainvars = sourcevar != nullptr && sourcevar->getdimensions() == 0 && destvar != nullptr &&
                destvar->getdimensions() == 0 && (which == O_PLUS || which == O_MINUS);
    KXVarref *sourceroot = source->getrootvarref();
    KXVarref *destroot = destvar != nullptr ? destvar : dest->getrootvarref();
    overlap = sourceroot != nullptr && destroot != nullptr && sourceroot->rootmatches(destroot);
    return PS_NORMAL;
}

inline bool KXArithCommand::compute(double left, double right, double &result)
{
    switch (which) {
    case O_PLUS:
        result = left + right;
        return true;
    case O_MINUS:
        result = left - right;
        return true;
    default:
        break;
    }
    // multiply and divide fail on an overflow (or a result that is no number at all) and on a
    // maths-library error; a zero divisor has its own error.
    KXS_seterrno(0);
    result = which == O_TIMES ? left * right : left / right;
    if (std::isfinite(result) && KXS_geterrno() == 0)
        return true;
    KXS_seterrno(0);
    if (which == O_OVER && right == 0.0)
        KXE_execerror(EE_ARRAYOP_DIVZERO, line, column);
    else
        KXE_execerror(errs.range, line, column);
    return false;
}

Exec_stat KXArithCommand::exec(KXExecPoint &ep)
{
    // add or subtract a plain variable holding a number to or from another holding a number
    // that nothing mirrors or watches: done in place, with everything else out of line (so
    // that this path needs no stack frame).
    if (plainvars) {
        KXVariable *from = sourcevar->quickvar(ep);
        KXVariable *to = destvar->quickvar(ep);
        if (from != nullptr && to != nullptr &&
            (from->value.format == VF_NUMBER || from->value.format == VF_BOTH) &&
            to->value.format == VF_NUMBER && !to->synchronizes(true)) {
            double held = from->value.nvalue;
            to->value.assign_real(which == O_PLUS ? to->value.nvalue + held : to->value.nvalue - held);
            return ES_NORMAL;
        }
    }
    return execheld(ep);
}

Exec_stat KXArithCommand::execheld(KXExecPoint &ep)
{
    // A number held in place (a variable holding one, or arithmetic on such numbers) is read
    // where it lies; add and subtract with a plain variable holding a number are done here.
    double held;
    if (sourcevar != nullptr ? sourcevar->heldnumber(ep, held)
                             : sourcearith != nullptr && sourcearith->heldnumber(ep, held)) {
        ep.setnvalue(held);
        if (destvar == nullptr)
            return execcontainer(ep);
        if (destvar->getdimensions() == 0 && (which == O_PLUS || which == O_MINUS)) {
            KXVariable *var = destvar->fetchvar(ep);
            if (var != nullptr && (var->value.format == VF_NUMBER || var->value.format == VF_BOTH)) {
                var->value.assign_real(which == O_PLUS ? var->value.nvalue + held : var->value.nvalue - held);
                var->synchronize(ep, true);
                return ES_NORMAL;
            }
        }
        return execvariable(ep);
    }
    return execevaluated(ep);
}

Exec_stat KXArithCommand::execevaluated(KXExecPoint &ep)
{
    if ((sourcevar != nullptr ? sourcevar->eval(ep) : source->eval(ep)) != ES_NORMAL)
        return KXE_execerror(errs.badexp, line, column);
    if (ep.getformat() == VF_ARRAY) {
        // The destination may be the array the number borrows.
        if (overlap)
            ep.grabarray();
    } else if (ep.getformat() != VF_NUMBER) {
        double n;
        if (!KXExecPoint_number(ep, n))
            return KXE_execerror(errs.badexp, line, column);
        ep.setnvalue(n);
    }
    if (destvar != nullptr)
        return execvariable(ep);
    return execcontainer(ep);
}

__attribute__((always_inline)) inline Exec_stat KXArithCommand::execvariable(KXExecPoint &ep)
{
    // Subscripts are evaluated in their own exec point: ep keeps the number. A plain variable
    // has none, and finding it leaves ep as it is.
    KXVariable *var = nullptr;
    KXVariableValue *value = nullptr;
    if (destvar->getdimensions() == 0) {
        var = destvar->fetchvar(ep);
        if (var != nullptr)
            value = &var->value;
    } else {
        KXExecPoint ep2(ep);
        if (destvar->evalcontainer(ep2, var, value) != ES_NORMAL)
            var = nullptr;
    }
    if (var == nullptr || value == nullptr)
        return KXE_execerror(errs.baddest, line, column);

    if (value->isarray()) {
        // Every element (or, for an array number, every element of the same key) combined with
        // the number. The work is done on a copy, so that a failure leaves the array as it was.
        KXVariableValue result;
        result.copy(*value);
        if (!result.getarray().factorarray(ep, which)) {
            KXE_execerror(errs.badarray, line, column);
            return ES_ERROR;
        }
        value->exchange(result);
        var->synchronize(ep, true);
        return ES_NORMAL;
    }
    if (ep.getformat() == VF_ARRAY)
        return KXE_execerror(errs.mismatch, line, column);

    double left;
    if (!destnumber(ep, *value, left))
        return KXE_execerror(errs.baddest, line, column);
    double result;
    if (!compute(left, ep.getnvalue(), result))
        return ES_ERROR;
    value->assign_real(result);
    var->synchronize(ep, true);
    return ES_NORMAL;
}

Exec_stat KXArithCommand::execcontainer(KXExecPoint &ep)
{
    KXExecPoint ep2(ep);
    double left;
    Exec_stat read = destprop != nullptr ? destprop->eval(ep2) : dest->eval(ep2);
    if (read != ES_NORMAL || !KXExecPoint_operandnumber(ep2, left))
        return KXE_execerror(errs.baddest, line, column);
    if (ep.getformat() == VF_ARRAY)
        return KXE_execerror(errs.mismatch, line, column);
    double result;
    if (!compute(left, ep.getnvalue(), result))
        return ES_ERROR;
    ep2.setnvalue(result);
    Exec_stat stored = destprop != nullptr ? destprop->set(ep2) : dest->set(ep2, PT_INTO);
    if (stored != ES_NORMAL)
        return KXE_execerror(errs.cantset, line, column);
    return ES_NORMAL;
}

KXAdd::KXAdd()
    : KXArithCommand(O_PLUS, true, TT_TO,
                     {PE_ADD_BADEXP, PE_ADD_NOTO, PE_ADD_BADDEST, EE_ADD_BADEXP, EE_ADD_BADDEST,
                      EE_ADD_BADARRAY, EE_ADD_MISMATCH, EE_ADD_CANTSET, 0})
{
}

KXSubtract::KXSubtract()
    : KXArithCommand(O_MINUS, true, TT_FROM,
                     {PE_SUBTRACT_BADEXP, PE_SUBTRACT_NOFROM, PE_SUBTRACT_BADDEST, EE_SUBTRACT_BADEXP,
                      EE_SUBTRACT_BADDEST, EE_SUBTRACT_BADARRAY, EE_SUBTRACT_MISMATCH, EE_SUBTRACT_CANTSET,
                      0})
{
}

KXMultiply::KXMultiply()
    : KXArithCommand(O_TIMES, false, TT_PREP,
                     {PE_MULTIPLY_BADEXP, PE_MULTIPLY_NOBY, PE_MULTIPLY_BADDEST, EE_MULTIPLY_BADEXP,
                      EE_MULTIPLY_BADDEST, EE_MULTIPLY_BADARRAY, EE_MULTIPLY_MISMATCH, EE_MULTIPLY_CANTSET,
                      EE_MULTIPLY_RANGE})
{
}

KXDivide::KXDivide()
    : KXArithCommand(O_OVER, false, TT_PREP,
                     {PE_DIVIDE_BADEXP, PE_DIVIDE_NOBY, PE_DIVIDE_BADDEST, EE_DIVIDE_BADEXP,
                      EE_DIVIDE_BADDEST, EE_DIVIDE_BADARRAY, EE_DIVIDE_MISMATCH, EE_DIVIDE_CANTSET,
                      EE_DIVIDE_RANGE})
{
}
