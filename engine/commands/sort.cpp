// sort: parse and execution. Text outside fields is sorted by the text sort (textsort.h) and
// stored back into its container; fields and cards are sorted by their own objects.

#include "sort.h"

#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "field.h"
#include "numconv.h"
#include "object.h"
#include "scriptpoint.h"
#include "stack.h"

KXSort::~KXSort()
{
    delete of;
    delete by;
}

Parse_stat KXSort::parsecontainer(KXScriptPoint &sp)
{
    delete of;
    of = new KXChunk(1);
    if (of->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_SORT_BADTARGET, sp);
    return PS_NORMAL;
}

Parse_stat KXSort::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    for (;;) {
        Symbol_type type;
        Parse_stat stat = sp.next(type);
        if (stat == PS_EOL || stat == PS_EOF)
            break;
        if (stat != PS_NORMAL)
            return PS_ERROR;
        const LT *te = nullptr;
        if (type != ST_ID || sp.lookup(SP_SORT, te) != PS_NORMAL) {
            sp.backup();
            if (of != nullptr)
                break;
            if (parsecontainer(sp) != PS_NORMAL)
                return PS_ERROR;
            continue;
        }
        switch (Sort_word(te->which)) {
        case SORT_OF:
            if (parsecontainer(sp) != PS_NORMAL)
                return PS_ERROR;
            break;
        case SORT_BY:
            // Nothing named yet: the key is for cards.
            if (of == nullptr && chunktype == CT_FIELD)
                chunktype = CT_CARD;
            if (sp.parseexp(false, true, &by) != PS_NORMAL)
                return KXE_parseerror(PE_SORT_BADEXPRESSION, sp);
            return PS_NORMAL;
        case SORT_LINES:
            chunktype = CT_LINE;
            break;
        case SORT_ITEMS:
            chunktype = CT_ITEM;
            break;
        case SORT_MARKED:
            chunktype = CT_MARKED;
            break;
        case SORT_CARDS:
            if (chunktype != CT_MARKED)
                chunktype = CT_CARD;
            break;
        case SORT_TEXT:
        case SORT_NUMERIC:
        case SORT_INTERNATIONAL:
        case SORT_DATETIME:
            form = Sort_type(te->which);
            break;
        case SORT_ASCENDING:
        case SORT_DESCENDING:
            direction = Sort_type(te->which);
            break;
        }
    }
    if (of == nullptr && chunktype == CT_FIELD)
        return KXE_parseerror(PE_SORT_NOTARGET, sp);
    return PS_NORMAL;
}

Exec_stat KXSort::exec(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    bool isvalue = false;
    if (of != nullptr) {
        // A variable stays a value here: only a reference that names an object is one.
        KXerrorlock++;
        if (of->getobj(ep, optr, parid, false) != ES_NORMAL)
            optr = nullptr;
        KXerrorlock--;
        if (optr == nullptr || optr->gettype() == CT_BUTTON) {
            if (of->eval(ep) != ES_NORMAL)
                return KXE_execerror(EE_SORT_BADTARGET, line, column);
            isvalue = true;
        }
        // A control cannot hold cards: its lines are meant.
        if (optr != nullptr && optr->gettype() > CT_GROUP && (chunktype == CT_CARD || chunktype == CT_MARKED))
            chunktype = CT_LINE;
    } else {
        optr = KXdefaultstackptr;
    }

    if (chunktype == CT_CARD || chunktype == CT_MARKED) {
        if (optr == nullptr || isvalue || optr->gettype() != CT_STACK ||
            !static_cast<KXStack *>(optr)->sort(ep, direction, form, by, chunktype == CT_MARKED))
            return KXE_execerror(EE_SORT_CANTSORT, line, column);
        return ES_NORMAL;
    }

    if (!isvalue) {
        if (optr == nullptr || optr->gettype() != CT_FIELD || of->istextchunk())
            return KXE_execerror(EE_SORT_CANTSORT, line, column);
        if (!static_cast<KXField *>(optr)->sort(ep, parid, chunktype, direction, form, by))
            return KXE_execerror(EE_SORT_CANTSORT, line, column);
        return ES_NORMAL;
    }

    if (ep.getformat() == VF_ARRAY || ep.getformat() == VF_UNDEFINED)
        ep.clear();
    else if (ep.tos() != ES_NORMAL)
        return KXE_execerror(EE_SORT_CANTSORT, line, column);
    // The text may borrow the container's own text, which the store replaces: sorttext reads
    // it into a copy first and gives ep its own buffer.
    KXString text = ep.getsvalue();
    if (KXTextSort::sorttext(ep, text, chunktype == CT_ITEM, direction, form, by) != ES_NORMAL)
        return KXE_execerror(EE_SORT_CANTSORT, line, column);
    if (of->set(ep, PT_INTO) != ES_NORMAL)
        return KXE_execerror(EE_SORT_CANTSORT, line, column);
    return ES_NORMAL;
}
