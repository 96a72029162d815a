// Evaluating references that reach objects or containers: reading the value of a reference,
// counting objects, writing, deleting and selecting chunks of variables, fields and objects.
// Marking the chunks of a text is in chunkmark.cpp.

#include "button.h"
#include "card.h"
#include "chunk.h"
#include "chunkmark.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "group.h"
#include "handler.h"
#include "object.h"
#include "objectcontext.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "tooltip.h"
#include "variable.h"
#include "varref.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace chunkmark;

// ---------------------------------------------------------------------------------------------
// Reading a reference

namespace
{

// Objects whose text is their text property.
bool hastextproperty(Chunk_term type)
{
    return type == CT_BUTTON || type == CT_IMAGE || type == CT_AUDIO_CLIP || type == CT_VIDEO_CLIP;
}

// Marks the chunk to change in the text read into cep; false with the mark's error and the
// bad-mark error added.
bool markedit(KXChunk *ref, KXExecPoint &cep, const Bounds *b, bool force, bool whole, uint32_t &start,
              uint32_t &end)
{
    uint16_t code;
    if (!markbounds(cep, b, start, end, force, whole, code)) {
        KXE_execerror(code, ref->line, ref->column);
        KXE_execerror(EE_CHUNK_BADMARK, ref->line, ref->column);
        return false;
    }
    return true;
}

// Reads an object's text property into cep; false with the can't-read error added.
bool readobjecttext(KXChunk *ref, KXObject *optr, uint32_t parid, KXExecPoint &cep)
{
    if (optr->getprop(parid, P_TEXT, cep, KXString(), false) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_CANTREAD, ref->line, ref->column);
        return false;
    }
    return true;
}

// Stores cep as an object's text property; an error (can't set) when the object refuses it.
Exec_stat storeobjecttext(KXChunk *ref, KXObject *optr, uint32_t parid, KXExecPoint &cep)
{
    if (optr->setprop(parid, P_TEXT, cep, KXString(), KXString(), false) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_CANTSETDEST, ref->line, ref->column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

// Whether a chunk of a field's text starts with lines counted from the first (line n, line n to
// m with n <= m) that are the field's lines as its paragraphs hold them: the line delimiter is
// the line feed, and no item delimiter of the chunk is one. first (from 0) and count give them.
bool paragraphlines(const Bounds *b, KXExecPoint &ep, int64_t &first, int64_t &count)
{
    const Bounds &l = b[B_LINE];
    if (l.ref == nullptr || ep.getlinedel() != '\n' || (b[B_ITEM].ref != nullptr && ep.getitemdel() == '\n'))
        return false;
    if (l.ref->ptype == CHUNK_EXPRESSION && l.first >= 1) {
        first = l.first - 1;
        count = 1;
        return true;
    }
    if (l.ref->ptype == CHUNK_RANGE && l.first >= 1 && l.last >= l.first) {
        first = l.first - 1;
        count = l.last - l.first + 1;
        return true;
    }
    return false;
}

// Whether the chunk is chars alone.
bool charsonly(const Bounds *b)
{
    return b[B_CHAR].ref != nullptr && b[B_LINE].ref == nullptr && b[B_ITEM].ref == nullptr &&
           b[B_WORD].ref == nullptr && b[B_TOKEN].ref == nullptr;
}

// The most of a field's text read in part for a chunk near its start or end; a chunk further in
// is read from the text the field keeps joined (KXField::getheldtext).
const uint64_t HELD_TEXT_AFTER = 1024;

// The number of chunks a part of a field's text must hold for the chunk of b to lie in it as
// it lies in the whole text, with the kind of chunk counted and whether the part ends the text:
// the outermost component counts words, items or tokens from the start, or lines (of line
// feeds) from the end. 0 when the chunk needs the whole text.
int64_t partchunks(const Bounds *b, KXExecPoint &ep, int &kind, bool &fromend)
{
    kind = B_LINE;
    while (kind < B_CHAR && b[kind].ref == nullptr)
        kind++;
    if (kind == B_CHAR)
        return 0;
    const Bounds &o = b[kind];
    int ptype = int(o.ref->ptype);
    fromend = kind == B_LINE;
    if (fromend) {
        if (ep.getlinedel() != '\n')
            return 0;
        if (ptype == CT_LAST)
            return 2;
        if (ptype == CHUNK_EXPRESSION && o.first < 0)
            return 1 - o.first;
        if (ptype == CHUNK_RANGE && o.first < 0 && o.last < 0)
            return 1 - std::min(o.first, o.last);
        return 0;
    }
    if (ptype >= CT_FIRST && ptype <= CT_TENTH)
        return ptype - CT_FIRST + 2;
    if (ptype == CHUNK_EXPRESSION && o.first >= 1)
        return o.first + 1;
    if (ptype == CHUNK_RANGE && o.first >= 1 && o.last >= o.first)
        return o.last + 1;
    return 0;
}

// Reads into cep the whole paragraphs of the field's text that the chunk of b lies in, from the
// start or up to the end, taking more of them until they hold the chunk after it (or before
// it, from the end): the chunk is then marked in them as in the whole text. offset, when
// asked, gets their start. False when the chunk needs the whole text, or (cep then changed)
// more than limit bytes of it.
bool readtextpart(const Bounds *b, KXExecPoint &cep, KXField *fptr, uint32_t parid, int32_t *offset,
                  uint64_t limit = UINT64_MAX)
{
    int kind;
    bool fromend;
    int64_t need = partchunks(b, cep, kind, fromend);
    if (need <= 0)
        return false;
    for (uint64_t bytes = 256;; bytes *= 4) {
        if (bytes > limit)
            return false;
        bool whole = fptr->gettextpart(parid, fromend, uint32_t(std::min<uint64_t>(bytes, UINT32_MAX)), cep);
        if (offset != nullptr)
            *offset = 0;
        if (whole)
            return true;
        const KXString &t = cep.getsvalue();
        const char *s = t.sptr != nullptr ? t.sptr : "";
        const char *e = s + t.length;
        int64_t n = kind == B_LINE   ? KXChunk::countlines(cep, s, e)
                    : kind == B_ITEM ? KXChunk::countitems(cep, s, e)
                    : kind == B_WORD ? KXChunk::countwords(cep, s, e)
                                     : KXChunk::counttokens(cep, s, e);
        if (n >= need) {
            if (offset != nullptr && fromend)
                *offset = fptr->gettextlength(parid) - int32_t(t.length);
            return true;
        }
    }
}

// The chunk's character range [start, end) in the field's text on the card parid (a chunk
// function: in the function's range). With force, the delimiters that marking creates are
// written into the field. False with the mark's error and error 73 added.
bool fieldrange(KXChunk *ref, KXExecPoint &ep, const Bounds *b, KXField *fptr, uint32_t parid, bool whole,
                bool force, int32_t &rstart, int32_t &rend)
{
    KXExecPoint cep(ep);
    int32_t offset = 0;
    Bounds local[B_COUNT];
    int64_t first, count;
    bool wholelines = false;
    bool toend = true;
    if (ref->desttype == CD_FUNCTION) {
        int32_t fend;
        ref->fmark(fptr, offset, fend);
        fptr->returntext(cep, offset, fend);
    } else if (b[B_LINE].ref == nullptr && b[B_ITEM].ref == nullptr && b[B_WORD].ref == nullptr &&
               b[B_TOKEN].ref == nullptr && b[B_CHAR].ref == nullptr) {
        // The whole text: its length is all that is needed.
        rstart = 0;
        rend = fptr->gettextlength(parid);
        return true;
    } else if (charsonly(b)) {
        // Only the text's length matters.
        uint32_t start, end;
        markchars(b[B_CHAR], 0, uint32_t(fptr->gettextlength(parid)), start, end);
        rstart = int32_t(start);
        rend = int32_t(end);
        return true;
    } else if (paragraphlines(b, cep, first, count)) {
        // The lines are marked in the paragraphs that hold them, found without reading the text
        // before them; the lines before those paragraphs are taken off the positions. A line past
        // the end is marked in the whole text, where force makes it.
        int64_t before;
        if (fptr->getlinestext(parid, first, count, cep, offset, before, toend)) {
            std::copy(b, b + B_COUNT, local);
            local[B_LINE].first -= before;
            if (local[B_LINE].ref->ptype == CHUNK_RANGE)
                local[B_LINE].last -= before;
            b = local;
            // Whole lines alone take a line end that may lie outside these paragraphs.
            wholelines = whole && b[B_ITEM].ref == nullptr && b[B_WORD].ref == nullptr &&
                         b[B_TOKEN].ref == nullptr && b[B_CHAR].ref == nullptr;
        } else
            fptr->gettext(parid, cep);
    } else if (!readtextpart(b, cep, fptr, parid, &offset))
        fptr->gettext(parid, cep);
    std::string before;
    if (force) {
        const KXString &t = cep.getsvalue();
        before.assign(t.sptr != nullptr ? t.sptr : "", t.length);
    }
    uint32_t start, end;
    uint16_t code;
    if (!markbounds(cep, b, start, end, force, whole && !wholelines, code)) {
        KXE_execerror(code, ref->line, ref->column);
        KXE_execerror(EE_CHUNK_BADFIELDMARK, ref->line, ref->column);
        return false;
    }
    const KXString &after = cep.getsvalue();
    int32_t widen = 0;
    if (wholelines) {
        // As marking the whole text does: the line end after the lines, else the one before them
        // (the line feed before these paragraphs when they start the lines).
        if (end < after.length ? after.sptr[end] == '\n' : !toend)
            end++;
        else if (start > 0 ? after.sptr[start - 1] == '\n' : offset > 0)
            widen = 1;
    }
    if (force && after.length > before.size()) {
        // The delimiters that force inserted: the bytes between the common head and tail.
        uint32_t head = 0;
        while (head < before.size() && before[head] == after.sptr[head])
            head++;
        uint32_t tail = 0;
        while (tail < before.size() - head &&
               before[before.size() - 1 - tail] == after.sptr[after.length - 1 - tail])
            tail++;
        KXString inserted(after.sptr + head, after.length - head - tail);
        fptr->settextindex(parid, offset + int32_t(head), offset + int32_t(before.size() - tail), inserted,
                           false);
    }
    rstart = offset + int32_t(start) - widen;
    rend = offset + int32_t(end);
    return true;
}

// Replaces [start, end) of ep's text by value, or inserts it before or after that range; fails
// when the text would be longer than a value may hold or memory runs out.
Exec_stat changetext(KXExecPoint &ep, const KXString &value, Preposition_type ptype, uint32_t start,
                     uint32_t end)
{
    switch (ptype) {
    case PT_BEFORE:
        return ep.insert(value, start, start);
    case PT_INTO:
        return ep.insert(value, start, end);
    case PT_AFTER:
        return ep.insert(value, end, end);
    default:
        fprintf(stderr, "KXChunk: ERROR bad prep in gets\n");
        return ES_NORMAL;
    }
}

// The stamp of the variable value whose own text ep holds, or 0 when ep holds other text (a
// copy, a number turned into text, no value).
uint64_t textstamp(const KXVariableValue *held, KXExecPoint &ep)
{
    if (held == nullptr || (held->format != VF_STRING && held->format != VF_BOTH))
        return 0;
    const KXString &text = ep.getsvalue();
    if (text.sptr != held->svalue.sptr || text.length != held->svalue.length)
        return 0;
    return held->stamp;
}

} // namespace

Exec_stat KXChunk::evaluate(KXExecPoint &ep)
{
    // The positions are evaluated first: they may call handlers that change the container.
    Bounds b[B_COUNT];
    uint16_t boundscode = 0;
    int badkind = evalallbounds_quiet(this, ep, b, boundscode);
    const KXVariableValue *held = nullptr; // the variable value whose text is read, if any
    uint64_t fieldstamp = 0;               // the stamp of a field's kept text that is read, if any

    if (source != nullptr && url == nullptr && !hasobjectpart()) {
        if (desttype == CD_OWNER) {
            KXObject *optr = nullptr;
            uint32_t parid = 0;
            if (static_cast<KXChunk *>(source)->getobj(ep, optr, parid, true) != ES_NORMAL ||
                optr == nullptr) {
                KXE_execerror(EE_CHUNK_BADOBJECTEXP, line, column);
                return ES_ERROR;
            }
            if (optr->gettype() == CT_STACK && static_cast<KXStack *>(optr)->ismainstack())
                ep.clear();
            else if (optr->getprop(parid, P_OWNER, ep, KXString(), false) != ES_NORMAL)
                return ES_ERROR;
        } else if (source->evalheld(ep, held) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_BADSOURCE, line, column);
            return ES_ERROR;
        }
    } else if (destvar != nullptr) {
        if (destvar->evalheld(ep, held) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_BADCONTAINER, line, column);
            return ES_ERROR;
        }
    } else if (url != nullptr && !hasobjectpart()) {
        if (url->startpos == nullptr || url->startpos->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_BADCONTAINER, line, column);
            return ES_ERROR;
        }
        KXU_geturl(ep);
    } else {
        // A url component besides objects: the fetched contents hold the stack that the
        // objects are found in.
        if (url != nullptr) {
            if (url->startpos == nullptr || url->startpos->eval(ep) != ES_NORMAL) {
                KXE_execerror(EE_CHUNK_BADCONTAINER, line, column);
                return ES_ERROR;
            }
            KXU_geturl(ep);
        }
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        if (getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
            KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
            return ES_ERROR;
        }
        Chunk_term type = optr->gettype();
        if (hastextproperty(type)) {
            if (optr->getprop(parid, P_TEXT, ep, KXString(), false) != ES_NORMAL)
                return ES_ERROR;
        } else if (type == CT_FIELD) {
            KXField *fptr = static_cast<KXField *>(optr);
            int64_t first, count;
            if (desttype == CD_FUNCTION) {
                int32_t fstart, fend;
                fmark(fptr, fstart, fend);
                fptr->returntext(ep, fstart, fend);
            } else if (badkind == B_COUNT && paragraphlines(b, ep, first, count)) {
                // Lines are read from the paragraphs that hold them; the lines before those
                // are taken off the positions.
                int32_t offset;
                int64_t before;
                bool toend;
                if (fptr->getlinestext(parid, first, count, ep, offset, before, toend)) {
                    b[B_LINE].first -= before;
                    if (b[B_LINE].ref->ptype == CHUNK_RANGE)
                        b[B_LINE].last -= before;
                } else
                    fptr->gettext(parid, ep);
            } else if (badkind != B_COUNT || !hastextpart()) {
                fptr->gettext(parid, ep);
            } else if (fptr->holdstext(parid) ||
                       !readtextpart(b, ep, fptr, parid, nullptr, HELD_TEXT_AFTER)) {
                // A chunk beyond the first few kilobytes, or of a text the field still keeps
                // joined, is read from that text under its stamp: a loop reading chunk after
                // chunk then neither joins the text nor counts from its start at each step.
                ep.setsvalue(fptr->getheldtext(parid, fieldstamp));
            }
        } else {
            KXE_execerror(EE_CHUNK_NOTEXTOBJECT, line, column);
            return ES_ERROR;
        }
    }

    if (!hastextpart())
        return ES_NORMAL;
    if (!ep.maketext())
        ep.clear();
    uint32_t start = 0, end = 0;
    uint16_t code = 0;
    bool ok = badkind == B_COUNT;
    if (!ok) {
        KXE_execerror(boundscode, line, column);
        KXE_execerror(positionerrors[badkind], line, column);
    } else if (!markbounds(ep, b, start, end, false, false, code,
                           fieldstamp != 0 ? fieldstamp : textstamp(held, ep))) {
        KXE_execerror(code, line, column);
        ok = false;
    }
    if (!ok) {
        KXE_execerror(EE_CHUNK_BADMARK, line, column);
        KXE_execerror(EE_CHUNK_BADTEXT, line, column, ep.getsvalue());
        return ES_ERROR;
    }
    ep.substring(start, end);
    // The field's kept text goes with the field's next change: the chunk is copied out of it.
    if (fieldstamp != 0 && ep.grabsvalue() != ES_NORMAL)
        return ES_ERROR;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Counting chunks and objects

namespace
{
// The number of objects of an object kind (41 to 60) that the resolved object (or, when
// nothing resolved, the default stack) holds; false when there is nothing to count in.
bool countobjects(KXObject *optr, Chunk_term otype, Chunk_term scope, uint32_t &n)
{
    n = 0;
    KXStack *sptr = optr != nullptr ? optr->getstack() : KXdefaultstackptr;
    if (sptr == nullptr)
        return false;
    Chunk_term type = optr != nullptr ? optr->gettype() : CT_STACK;
    if (otype == CT_MARKED) {
        sptr->setmark();
        if (type == CT_GROUP)
            static_cast<KXGroup *>(optr)->count(CT_CARD, nullptr, n);
        else
            sptr->count(CT_CARD, CT_UNDEFINED, nullptr, n);
        sptr->clearmark();
        return true;
    }
    if (type == CT_CARD)
        static_cast<KXCard *>(optr)->count(otype, scope, nullptr, n, true);
    else if (type == CT_GROUP) {
        static_cast<KXGroup *>(optr)->count(otype, nullptr, n);
        // The group counted itself.
        if ((otype == CT_GROUP || otype == CT_LAYER) && n > 0)
            n--;
    } else if (type == CT_STACK)
        static_cast<KXStack *>(optr != nullptr ? optr : sptr)->count(otype, scope, nullptr, n);
    else
        // Any other object counts in its stack.
        sptr->count(otype, scope, nullptr, n);
    return true;
}
} // namespace

Exec_stat KXChunk::count(Chunk_term otype, Chunk_term scope, KXExecPoint &ep)
{
    if (otype < CT_LINE || otype > CT_CHARACTER) {
        if (otype < CT_STACK || otype > CT_ELEMENT) {
            KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
            return ES_ERROR;
        }
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        if (getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
            if (stack != nullptr) {
                KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
                return ES_ERROR;
            }
            optr = nullptr;
        }
        uint32_t n = 0;
        if (!countobjects(optr, otype, scope, n)) {
            KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
            return ES_ERROR;
        }
        ep.setint(n);
        return ES_NORMAL;
    }
    if (otype == CT_LINE && object != nullptr && object->otype == CT_FIELD && !hastextpart() &&
        source == nullptr && destvar == nullptr && url == nullptr && desttype != CD_FUNCTION &&
        ep.getlinedel() == '\n') {
        // The lines of a whole field are counted in its paragraphs, without reading its text.
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        if (getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
            KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
            return ES_ERROR;
        }
        if (optr->gettype() == CT_FIELD) {
            int64_t n = static_cast<KXField *>(optr)->getlinecount(parid);
            ep.setint(int32_t(std::min<int64_t>(n, INT32_MAX)));
            return ES_NORMAL;
        }
    }
    if (eval(ep) != ES_NORMAL)
        return ES_ERROR;
    if (!ep.maketext())
        ep.clear();
    const KXString &text = ep.getsvalue();
    int32_t n = 0;
    if (text.length != 0) {
        const char *s = text.sptr;
        const char *e = s + text.length;
        switch (otype) {
        case CT_LINE:
            n = countlines(ep, s, e);
            break;
        case CT_ITEM:
            n = countitems(ep, s, e);
            break;
        case CT_WORD:
            n = countwords(ep, s, e);
            break;
        case CT_TOKEN:
            n = counttokens(ep, s, e);
            break;
        default:
            n = countchars(ep, s, e);
            break;
        }
    }
    ep.setint(n);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Putting into and deleting chunks

namespace
{
Exec_stat setobject(KXChunk *ref, KXExecPoint &ep, Preposition_type ptype);
Exec_stat seturl(KXChunk *ref, KXExecPoint &ep, Preposition_type ptype);
} // namespace

Exec_stat KXChunk::set(KXExecPoint &ep, Preposition_type ptype)
{
    if (destvar == nullptr)
        return url != nullptr ? seturl(this, ep, ptype) : setobject(this, ep, ptype);
    // A put into the whole variable replaces its value; the edits that keep a part of the old
    // value first forget a value that is only the variable's own name.
    if (ptype == PT_INTO && !hastextpart() && desttype != CD_FUNCTION) {
        if (destvar->set(ep) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_CANTSETDEST, line, column);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
    if (ptype == PT_AFTER && !hastextpart()) {
        if (destvar->append(ep) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_CANTSETDEST, line, column);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
    destvar->clearuql();
    return setvariabletext(ep, ptype);
}

// Put before a variable, or before, into or after a chunk of one.
Exec_stat KXChunk::setvariabletext(KXExecPoint &ep, Preposition_type ptype)
{
    if (!ep.maketext()) {
        KXE_execerror(EE_CHUNK_CANTSETDEST, line, column);
        return ES_ERROR;
    }
    Bounds b[B_COUNT];
    if (!evalallbounds(this, ep, b)) {
        KXE_execerror(EE_CHUNK_BADMARK, line, column);
        return ES_ERROR;
    }
    KXExecPoint cep(ep);
    KXVariable *var = nullptr;
    KXVariableValue *value = nullptr;
    if (destvar->evalcontainer(cep, var, value) != ES_NORMAL || var == nullptr || value == nullptr) {
        KXE_execerror(EE_CHUNK_CANTREAD, line, column);
        return ES_ERROR;
    }
    value->fetch(cep);
    if (!cep.maketext())
        cep.clear();
    const char *before = cep.getsvalue().sptr;
    uint32_t oldlength = cep.getsvalue().length;
    uint32_t start, end;
    if (!markedit(this, cep, b, true, false, start, end))
        return ES_ERROR;
    const KXString &v = ep.getsvalue();
    bool unchanged = cep.getsvalue().sptr == before && cep.getsvalue().length == oldlength;
    if (ptype == PT_INTO && unchanged && end - start == v.length && value->format == VF_STRING &&
        value->buffer != nullptr && value->svalue.sptr == value->buffer && before == value->buffer) {
        // Same length: the bytes are written over the chunk in the variable's own storage.
        if (v.length != 0)
            memmove(value->buffer + start, v.sptr, v.length);
        value->touch();
        KXExecPoint sep(ep);
        var->synchronize(sep, true);
        return ES_NORMAL;
    }
    if (changetext(cep, v, ptype, start, end) != ES_NORMAL || destvar->set(cep) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_CANTSETDEST, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

namespace
{

bool hastextcomponent(const KXChunk *ref)
{
    return ref->cline != nullptr || ref->item != nullptr || ref->word != nullptr || ref->token != nullptr ||
           ref->character != nullptr;
}

// Puts into the text of the object that ref names.
Exec_stat setobject(KXChunk *ref, KXExecPoint &ep, Preposition_type ptype)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (ref->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
        KXE_execerror(EE_CHUNK_NODESTINATION, ref->line, ref->column);
        return ES_ERROR;
    }
    Chunk_term type = optr->gettype();
    if (type != CT_FIELD && !hastextproperty(type)) {
        KXE_execerror(EE_CHUNK_CANTSETOBJECT, ref->line, ref->column);
        return ES_ERROR;
    }
    if (ptype == PT_INTO && !hastextcomponent(ref) && ref->desttype != CD_FUNCTION) {
        if (ep.getformat() == VF_ARRAY || (ep.getformat() == VF_NUMBER && ep.tos() != ES_NORMAL) ||
            optr->setprop(parid, P_TEXT, ep, KXString(), KXString(), false) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_CANTSETDEST, ref->line, ref->column);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
    if (!ep.maketext()) {
        KXE_execerror(EE_CHUNK_CANTSETDEST, ref->line, ref->column);
        return ES_ERROR;
    }
    Bounds b[B_COUNT];
    if (!evalallbounds(ref, ep, b)) {
        KXE_execerror(EE_CHUNK_BADMARK, ref->line, ref->column);
        return ES_ERROR;
    }
    if (type == CT_FIELD) {
        int32_t start, end;
        KXField *fptr = static_cast<KXField *>(optr);
        if (!fieldrange(ref, ep, b, fptr, parid, false, true, start, end))
            return ES_ERROR;
        switch (ptype) {
        case PT_BEFORE:
            end = start;
            break;
        case PT_AFTER:
            start = end;
            break;
        case PT_INTO:
            break;
        default:
            fprintf(stderr, "KXChunk: ERROR bad prep in gets\n");
            return ES_NORMAL;
        }
        fptr->settextindex(parid, start, end, ep.getsvalue(), false);
        return ES_NORMAL;
    }
    KXExecPoint cep(ep);
    if (!readobjecttext(ref, optr, parid, cep))
        return ES_ERROR;
    if (!cep.maketext())
        cep.clear();
    uint32_t start, end;
    if (!markedit(ref, cep, b, true, false, start, end))
        return ES_ERROR;
    if (changetext(cep, ep.getsvalue(), ptype, start, end) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_CANTSETDEST, ref->line, ref->column);
        return ES_ERROR;
    }
    return storeobjecttext(ref, optr, parid, cep);
}

// Puts into the URL that ref names: the whole of it, or a chunk of its fetched contents that
// is then written back whole.
Exec_stat seturl(KXChunk *ref, KXExecPoint &ep, Preposition_type ptype)
{
    KXExecPoint uep(ep);
    if (ref->url->startpos == nullptr || ref->url->startpos->eval(uep) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_BADEXPRESSION, ref->line, ref->column);
        return ES_ERROR;
    }
    if (ptype == PT_INTO && !hastextcomponent(ref) && ref->desttype != CD_FUNCTION) {
        KXU_puturl(uep, ep);
        return ES_NORMAL;
    }
    // The URL's text is kept: fetching replaces it with the contents.
    std::string urltext = uep.textcopy();
    if (!ep.maketext()) {
        KXE_execerror(EE_CHUNK_CANTSETDEST, ref->line, ref->column);
        return ES_ERROR;
    }
    Bounds b[B_COUNT];
    if (!evalallbounds(ref, ep, b)) {
        KXE_execerror(EE_CHUNK_BADMARK, ref->line, ref->column);
        return ES_ERROR;
    }
    KXExecPoint cep(ep);
    cep.setsvalue(KXString(urltext.data(), uint32_t(urltext.size())));
    KXU_geturl(cep);
    if (!cep.maketext())
        cep.clear();
    uint32_t start, end;
    if (!markedit(ref, cep, b, true, false, start, end))
        return ES_ERROR;
    if (changetext(cep, ep.getsvalue(), ptype, start, end) != ES_NORMAL) {
        KXE_execerror(EE_CHUNK_CANTSETDEST, ref->line, ref->column);
        return ES_ERROR;
    }
    KXExecPoint dest(ep);
    dest.setsvalue(KXString(urltext.data(), uint32_t(urltext.size())));
    KXU_puturl(dest, cep);
    return ES_NORMAL;
}

} // namespace

Exec_stat KXChunk::del(KXExecPoint &ep)
{
    if (destvar != nullptr && hastextpart()) {
        Bounds b[B_COUNT];
        if (!evalallbounds(this, ep, b)) {
            KXE_execerror(EE_CHUNK_BADMARK, line, column);
            return ES_ERROR;
        }
        KXExecPoint cep(ep);
        if (destvar->eval(cep) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_CANTREAD, line, column);
            return ES_ERROR;
        }
        if (!cep.maketext())
            cep.clear();
        // Marked without force: a chunk that does not exist has nothing to delete, and
        // creating its delimiters would add text to the variable.
        uint32_t start, end;
        if (!markedit(this, cep, b, false, true, start, end))
            return ES_ERROR;
        if (start == end)
            return ES_NORMAL;
        if (cep.insert(KXString("", 0), start, end) != ES_NORMAL || destvar->set(cep) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_CANTSETDEST, line, column);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
        KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
        return ES_ERROR;
    }
    Chunk_term type = optr->gettype();
    if (istextchunk()) {
        if (type == CT_FIELD) {
            int32_t start, end;
            if (!fieldmark(ep, static_cast<KXField *>(optr), parid, start, end, true, false))
                return ES_ERROR;
            static_cast<KXField *>(optr)->settextindex(parid, start, end, KXString("", 0), false);
            return ES_NORMAL;
        }
        if (type != CT_BUTTON) {
            KXE_execerror(EE_CHUNK_NOTEXT, line, column);
            return ES_ERROR;
        }
        Bounds b[B_COUNT];
        if (!evalallbounds(this, ep, b)) {
            KXE_execerror(EE_CHUNK_BADMARK, line, column);
            return ES_ERROR;
        }
        KXExecPoint cep(ep);
        if (!readobjecttext(this, optr, parid, cep))
            return ES_ERROR;
        if (!cep.maketext())
            cep.clear();
        // Without force, as for variables: a missing chunk deletes nothing.
        uint32_t start, end;
        if (!markedit(this, cep, b, false, true, start, end))
            return ES_ERROR;
        if (start == end)
            return ES_NORMAL;
        if (cep.insert(KXString("", 0), start, end) != ES_NORMAL) {
            KXE_execerror(EE_CHUNK_CANTSETDEST, line, column);
            return ES_ERROR;
        }
        return storeobjecttext(this, optr, parid, cep);
    }
    // The object itself: detached now, freed by the main loop.
    if (!optr->del()) {
        KXE_execerror(EE_CHUNK_CANTDELETE, line, column);
        return ES_ERROR;
    }
    if (type == CT_STACK && KXtodestroy != nullptr)
        KXtodestroy->remove(static_cast<KXStack *>(optr));
    // A stack deleted by a handler that no other handler called, when nothing uses it, goes at
    // once: a script that opens and deletes stacks in one long handler would otherwise keep
    // every one of them until the turn ends. Below that handler only the delivery of its
    // message runs, which holds the target (checked), never another stack.
    if (type == CT_STACK && KXHandler::running() == 1 && static_cast<KXStack *>(optr)->unusedafterdelete()) {
        if (KXtooltip != nullptr)
            KXtooltip->settip(nullptr);
        delete optr;
        return ES_NORMAL;
    }
    optr->appendto(KXtodelete);
    return ES_NORMAL;
}

bool KXChunk::select(KXExecPoint &ep, Preposition_type ptype, bool text, bool first)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
        KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
        return false;
    }
    if (optr->getopened() == 0 && optr->getid() != 0) {
        KXE_execerror(EE_CHUNK_NOTOPEN, line, column);
        return false;
    }
    if (ptype == PT_AT && !istextchunk() && !text) {
        if (KXselected == nullptr)
            return false;
        if (first)
            KXselected->clear(false);
        KXselected->add(optr);
        return true;
    }
    Chunk_term type = optr->gettype();
    if (type == CT_FIELD) {
        // The whole text or the chunk's range: the caret before or after it, or the range.
        KXField *field = static_cast<KXField *>(optr);
        int32_t start = 0;
        int32_t end = 0;
        if (text)
            end = std::max<int32_t>(field->getpgsize() - 1, 0);
        else if (!fieldmark(ep, field, 0, start, end, false, false))
            return false;
        if (ptype == PT_AFTER)
            start = end;
        else if (ptype == PT_BEFORE)
            end = start;
        field->seltext(start, end, true);
        return true;
    }
    if (type == CT_BUTTON) {
        // A chunk of a menu button chooses the menu item its first character lies on.
        Bounds b[B_COUNT];
        if (!evalallbounds(this, ep, b)) {
            KXE_execerror(EE_CHUNK_BADMARK, line, column);
            return false;
        }
        KXExecPoint cep(ep);
        if (!readobjecttext(this, optr, parid, cep))
            return false;
        if (!cep.maketext())
            cep.clear();
        uint32_t start, end;
        if (!markedit(this, cep, b, true, true, start, end))
            return false;
        const KXString &t = cep.getsvalue();
        uint32_t upto = std::min<uint32_t>(start + 1, t.length);
        int32_t item = 1;
        if (t.sptr != nullptr)
            item += int32_t(std::count(t.sptr, t.sptr + upto, '\n'));
        static_cast<KXButton *>(optr)->setmenuhistory(item);
        return true;
    }
    KXE_execerror(EE_CHUNK_NOTEXT, line, column);
    return false;
}

bool KXChunk::marktextchunk(KXExecPoint &ep, KXField *&fptr, uint32_t &parid, uint32_t &start, uint32_t &end)
{
    KXObject *optr = nullptr;
    parid = 0;
    fptr = nullptr;
    start = end = 0;
    if (getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr) {
        KXE_execerror(EE_CHUNK_NOOBJECT, line, column);
        return false;
    }
    if (optr->gettype() != CT_FIELD) {
        KXE_execerror(EE_CHUNK_NOTEXT, line, column);
        return false;
    }
    int32_t s, e;
    if (!fieldmark(ep, static_cast<KXField *>(optr), parid, s, e, true, false))
        return false;
    fptr = static_cast<KXField *>(optr);
    start = uint32_t(s);
    end = uint32_t(e);
    return true;
}

bool KXChunk::fieldmark(KXExecPoint &ep, KXField *fptr, uint32_t parid, int32_t &start, int32_t &end,
                        bool wholechunk, bool force)
{
    start = end = 0;
    Bounds b[B_COUNT];
    if (!evalallbounds(this, ep, b)) {
        KXE_execerror(EE_CHUNK_BADFIELDMARK, line, column);
        return false;
    }
    return fieldrange(this, ep, b, fptr, parid, wholechunk, force, start, end);
}

void KXChunk::fmark(KXField *fptr, int32_t &start, int32_t &end)
{
    start = end = 0;
    switch (function) {
    case F_FOUNDCHUNK:
    case F_FOUNDTEXT:
        fptr->foundmark(false, start, end);
        break;
    case F_FOUNDLINE:
        fptr->foundmark(true, start, end);
        break;
    case F_CLICKCHARCHUNK:
    case F_MOUSECHARCHUNK:
        // The character under the last click or the pointer.
        if (!fptr->locmark(false, false, function == F_CLICKCHARCHUNK, true, start, end))
            start = end = 0;
        break;
    case F_CLICKCHUNK:
    case F_CLICKTEXT:
    case F_MOUSECHUNK:
    case F_MOUSETEXT:
        // The word (or link) under it.
        if (!fptr->locmark(false, true, function == F_CLICKCHUNK || function == F_CLICKTEXT, true, start,
                           end))
            start = end = 0;
        break;
    case F_CLICKLINE:
    case F_MOUSELINE:
        // The whole line under it.
        if (!fptr->locmark(true, true, function == F_CLICKLINE, true, start, end))
            start = end = 0;
        break;
    case F_SELECTEDCHUNK:
    case F_SELECTEDTEXT:
        fptr->selectedmark(false, start, end, false, false);
        break;
    case F_SELECTEDLINE:
        fptr->selectedmark(true, start, end, false, false);
        break;
    default:
        end = fptr->getpgsize();
        break;
    }
}
