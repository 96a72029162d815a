// split, combine, union and intersect: parse and execution.

#include "splitcombine.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "handlerlist.h"
#include "scriptpoint.h"
#include "variable.h"
#include "varref.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

// The first operand: a variable of the handler (made when it is new), with its subscripts.
// PE_ARRAYOP_BADARRAY when the word is not one; the subscripts' own errors when they are bad.
Parse_stat parsedestination(KXScriptPoint &sp, KXVarref *&ref)
{
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL || type != ST_ID)
        return KXE_parseerror(PE_ARRAYOP_BADARRAY, sp);
    return KXVarref::parsenamed(sp, PE_ARRAYOP_BADARRAY, ref);
}

// Reads one of the given words (any case): true when the next token is one of them.
bool skipword(KXScriptPoint &sp, const char *const *words)
{
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return false;
    if (type == ST_ID)
        for (; *words != nullptr; words++)
            if (sp.gettoken().equalnocase(KXString(*words)))
                return true;
    sp.backup();
    return false;
}

// The value of a delimiter expression as one character; false when it fails or is not exactly
// one character long.
bool evaldelimiter(KXExpression *exp, KXExecPoint &ep, char &r_delimiter)
{
    KXExecPoint dep(ep);
    if (exp->eval(dep) != ES_NORMAL || dep.getformat() == VF_ARRAY || dep.tos() != ES_NORMAL)
        return false;
    const KXString &s = dep.getsvalue();
    if (s.length != 1)
        return false;
    r_delimiter = s.sptr[0];
    return true;
}

// The value becomes the text of length bytes at a new[] text (freed here); a null text is empty.
void assigntext(KXVariableValue &value, char *text, uint32_t length)
{
    std::unique_ptr<char[]> owned(text);
    if (text == nullptr || length == 0)
        value.assign_empty();
    else if (!value.assign_string(KXString(text, length)))
        KXExecPoint::nomemory();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// split and combine

KXArrayOp::~KXArrayOp()
{
    delete destvar;
    delete element;
    delete key;
}

Parse_stat KXArrayOp::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (parsedestination(sp, destvar) != PS_NORMAL)
        return PS_ERROR;
    static const char *const prepositions[] = {"with", "by", "using", nullptr};
    if (!skipword(sp, prepositions))
        return KXE_parseerror(PE_ARRAYOP_NOWITH, sp);
    static const char *const row[] = {"row", nullptr};
    static const char *const column[] = {"column", nullptr};
    if (skipword(sp, row)) {
        flags |= FORM_ROW;
        return PS_NORMAL;
    }
    if (skipword(sp, column)) {
        flags |= FORM_COLUMN;
        return PS_NORMAL;
    }
    // The element delimiter is one factor, so that "and" can follow it.
    if (sp.parseexp(true, false, &element) != PS_NORMAL)
        return KXE_parseerror(PE_ARRAYOP_BADEXP, sp);
    static const char *const andword[] = {"and", nullptr};
    if (skipword(sp, andword) && sp.parseexp(false, true, &key) != PS_NORMAL)
        return KXE_parseerror(PE_ARRAYOP_BADEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXArrayOp::exec(KXExecPoint &ep)
{
    uint32_t form = flags & FORM_MASK;
    char elementdel = 0;
    char keydel = 0;
    char columndel = 0;
    if (form == FORM_DELIMITERS) {
        if (!evaldelimiter(element, ep, elementdel))
            return KXE_execerror(EE_ARRAYOP_BADEXP, line, column);
        if (key != nullptr && !evaldelimiter(key, ep, keydel))
            return KXE_execerror(EE_ARRAYOP_BADEXP, line, column);
    } else {
        elementdel = ep.getrowdel();
        columndel = ep.getcolumndel();
    }

    KXVariable *var = nullptr;
    KXVariableValue *value = nullptr;
    if (destvar->evalcontainer(ep, var, value) != ES_NORMAL || value == nullptr)
        return KXE_execerror(EE_ARRAYOP_BADEXP, line, column);

    if ((flags & COMBINE) != 0) {
        if (!value->isarray()) {
            value->assign_empty();
        } else {
            char *text = nullptr;
            uint32_t length = 0;
            if (form == FORM_COLUMN)
                value->array.combine_column(ep, elementdel, columndel, text, length);
            else
                value->array.combine(ep, elementdel, keydel, text, length);
            assigntext(*value, text, length);
        }
    } else if (!value->isarray()) {
        // A number is split as its text; an empty value stays as it is.
        value->ensure_string(ep);
        if (value->svalue.length != 0) {
            KXVariableValue result;
            result.assign_new_array(8);
            if (form == FORM_COLUMN)
                result.array.split_column(value->svalue, elementdel, columndel);
            else
                result.array.split(value->svalue, elementdel, keydel);
            value->exchange(result);
        }
    }
    var->synchronize(ep, true);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// union and intersect

KXSetOp::~KXSetOp()
{
    delete destvar;
    delete source;
}

Parse_stat KXSetOp::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (parsedestination(sp, destvar) != PS_NORMAL)
        return PS_ERROR;
    static const char *const prepositions[] = {"with", "by", nullptr};
    if (!skipword(sp, prepositions))
        return KXE_parseerror(PE_ARRAYOP_NOWITH, sp);
    if (sp.parseexp(false, true, &source) != PS_NORMAL)
        return KXE_parseerror(PE_ARRAYOP_BADEXP, sp);
    KXVarref *sourceroot = source->getrootvarref();
    if (sourceroot != nullptr && sourceroot->rootmatches(destvar))
        flags |= OVERLAP;
    return PS_NORMAL;
}

Exec_stat KXSetOp::exec(KXExecPoint &ep)
{
    KXExecPoint sep(ep);
    if (source->eval(sep) != ES_NORMAL)
        return KXE_execerror(EE_ARRAYOP_BADEXP, line, column);
    // The source may be a part of the variable that is about to change.
    if ((flags & OVERLAP) != 0)
        sep.grabarray();
    KXVariableValue *from = sep.getformat() == VF_ARRAY ? sep.getarray() : nullptr;

    KXVariable *var = nullptr;
    KXVariableValue *value = nullptr;
    if (destvar->evalcontainer(ep, var, value) != ES_NORMAL || value == nullptr)
        return KXE_execerror(EE_ARRAYOP_BADEXP, line, column);
    if (value == from)
        return ES_NORMAL;

    if ((flags & INTERSECT) != 0) {
        if (from != nullptr && value->isarray())
            value->array.intersectarray(from->array);
        else
            value->assign_empty();
    } else {
        if (from == nullptr)
            return ES_NORMAL;
        if (!value->isarray()) {
            value->clear();
            value->copy(*from);
        } else {
            value->array.unionarray(from->array);
        }
    }
    var->synchronize(ep, true);
    return ES_NORMAL;
}
