// Properties through a reference: reading and writing a property of the object a reference
// names, of a chunk of a field's text (text attributes) or of a button's menu item (enabled and
// hilited markers in the menu text).

#include "chunk.h"

#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "numconv.h"
#include "object.h"
#include "objectcontext.h"
#include "proptable.h"

#include <string>

namespace
{

const KXString kxtrue("true", 4);
const KXString kxfalse("false", 5);

// A url component is evaluated and fetched before the object is resolved (error 79).
Exec_stat fetchurl(KXChunk *ref, KXExecPoint &ep)
{
    if (ref->url->startpos == nullptr || ref->url->startpos->eval(ep) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_BADCONTAINER, ref->line, ref->column);
        return ES_ERROR;
    }
    KXU_geturl(ep);
    return ES_NORMAL;
}

} // namespace

Exec_stat KXChunk::getprop(Properties which, KXExecPoint &ep, const KXString &index, bool effective)
{
    // The object is resolved in a copy that holds the fetched URL, so that the stack data in it
    // is found; the exec point keeps the value.
    KXExecPoint uep(ep);
    if (url != nullptr && fetchurl(this, uep) != ES_NORMAL)
        return ES_ERROR;
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (getobj(uep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
        KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
        return ES_ERROR;
    }
    if (istextchunk()) {
        if (optr->gettype() != CT_FIELD) {
            KXE_execerror(EE_CHUNK_NOTEXT, line, column);
            return ES_ERROR;
        }
        KXField *fptr = static_cast<KXField *>(optr);
        int32_t start, end;
        if (!fieldmark(ep, fptr, parid, start, end, false, false) ||
            fptr->gettextatts(parid, which, ep, effective, start, end) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_CANTGETATTS, line, column);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
    if (optr->getprop(parid, which, ep, index, effective) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_NOPROP, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

Exec_stat KXChunk::setprop(Properties which, KXExecPoint &ep, const KXString &name, const KXString &index,
                           bool effective)
{
    // The object is resolved in a copy that holds the fetched URL, so that the stack data in it
    // is found; the exec point keeps the value.
    KXExecPoint uep(ep);
    if (url != nullptr && fetchurl(this, uep) != ES_NORMAL)
        return ES_ERROR;
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (getobj(uep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
        KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
        return ES_ERROR;
    }
    if (istextchunk()) {
        Chunk_term type = optr->gettype();
        if (type == CT_BUTTON) {
            // A menu item: enabled and hilited states are markers in the menu text.
            bool value = false;
            if (ep.getformat() == VF_ARRAY || !KXU_stob(ep.getsvalue(), value)) {
                if (KXeerror != nullptr) {
                    if (ep.getformat() == VF_ARRAY)
                        KXeerror->add(EE_OBJECT_NAB, 0, 0);
                    else
                        KXeerror->add(EE_OBJECT_NAB, 0, 0, ep.getsvalue());
                }
                return ES_ERROR;
            }
            if (which == P_ENABLED) {
                which = P_DISABLED;
                value = !value;
            }
            return changeprop(ep, which, value);
        }
        if (type == CT_FIELD) {
            // Missing lines and items of the range are made in the field.
            KXField *fptr = static_cast<KXField *>(optr);
            KXExecPoint mep(ep);
            int32_t start, end;
            if (!fieldmark(mep, fptr, parid, start, end, false, true) ||
                fptr->settextatts(parid, which, KXP_valueof(ep), start, end) != ES_NORMAL) {
                KXE_execerror(EE_CHUNK_CANTSETATTS, line, column);
                return ES_ERROR;
            }
            return ES_NORMAL;
        }
        KXE_execerror(EE_CHUNK_NOTEXT, line, column);
        return ES_ERROR;
    }
    if (optr->setprop(parid, which, ep, name, index, effective) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_NOPROP, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

Exec_stat KXChunk::changeprop(KXExecPoint &ep, Properties prop, bool value)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
        KXE_execerror(EE_CHUNK_BADEXP, line, column);
        return ES_ERROR;
    }
    if (!hastextpart()) {
        // The whole object: its own property takes "true" or "false" in default settings.
        KXExecPoint nep(optr);
        nep.setsvalue(value ? kxtrue : kxfalse);
        return optr->setprop(parid, prop, nep, KXString(), KXString(), false);
    }
    if (optr->gettype() != CT_BUTTON) {
        KXE_execerror(EE_CHUNK_BADEXP, line, column);
        return ES_ERROR;
    }
    // The menu text, with the chunk's item located in it (missing lines are added).
    KXExecPoint tep(ep);
    if (optr->getprop(parid, P_TEXT, tep, KXString(), false) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_BADMARK, line, column);
        return ES_ERROR;
    }
    tep.grabsvalue();
    uint32_t start = 0;
    uint32_t end = 0;
    if (!mark(tep, start, end, true, false)) {
        KXE_execerror(EE_CHUNK_BADMARK, line, column);
        return ES_ERROR;
    }
    const KXString &marked = tep.getsvalue();
    std::string text(marked.sptr != nullptr ? marked.sptr : "", marked.length);
    size_t s = start;
    bool changed = false;
    if (prop == P_DISABLED) {
        bool paren = s < text.size() && text[s] == '(';
        if (value && !paren) {
            text.insert(s, 1, '(');
            changed = true;
        } else if (!value && paren) {
            text.erase(s, 1);
            changed = true;
        }
    } else {
        // The hilite marker: "!n" / "!u" (off) and "!c" / "!r" (on) after an optional "(".
        if (s < text.size() && text[s] == '(')
            s++;
        if (s + 1 < text.size()) {
            char &c = text[s + 1];
            char from1 = value ? 'n' : 'c', to1 = value ? 'c' : 'n';
            char from2 = value ? 'u' : 'r', to2 = value ? 'r' : 'u';
            if (c == from1) {
                c = to1;
                changed = true;
            } else if (c == from2) {
                c = to2;
                changed = true;
            }
        }
    }
    (void)changed;
    KXExecPoint wep(ep);
    wep.copysvalue(text.data(), uint32_t(text.size()));
    if (optr->setprop(parid, P_TEXT, wep, KXString(), KXString(), false) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_CANTSETDEST, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}
