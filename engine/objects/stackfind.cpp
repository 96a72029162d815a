// The stack's halves of find, mark and sort over its cards: the search through the card ring,
// marking by a condition or by a find, and reordering the ring by a key.
//
// The loops make each card current directly (no messages), evaluate on it, and put the card
// they started from back. They walk a list of the cards taken before the first evaluation, so
// that a handler run by a condition or key that deletes or adds cards cannot lead them astray: a
// card deleted meanwhile is passed over (deleted objects are freed only after the main-loop turn).
#include "stack.h"

#include "card.h"
#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "field.h"
#include "hooks.h"
#include "textsort.h"
#include "util.h"
#include "variable.h"

#include <cctype>
#include <cstring>
#include <new>

namespace
{

// Whether a card is still one of the stack's cards (a deleted card owns its controls).
bool oncards(KXStack *stack, KXCard *card)
{
    return card != nullptr && card->getparent() == stack && !card->getstate(CS_OWN_CONTROLS);
}

// The stack's cards in ring order from the given card.
bool ringfrom(KXCard *first, std::vector<KXCard *> &out)
{
    try {
        for (KXCard *c = first; c != nullptr;) {
            out.push_back(c);
            c = c->next();
            if (c == first)
                break;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Evaluates an expression with errors suppressed. An evaluation that fails leaves nothing in the
// error list that was empty before it (a thrown text takes the list whatever the lock).
bool evalquietly(KXExpression *exp, KXExecPoint &ep)
{
    bool clean = KXeerror == nullptr || KXeerror->isempty();
    KXerrorlock++;
    Exec_stat stat = exp->eval(ep);
    KXerrorlock--;
    if (stat != ES_NORMAL && clean && KXeerror != nullptr && !KXeerror->isempty())
        KXeerror->clear();
    return stat == ES_NORMAL;
}

void setresult(const char *text)
{
    if (KXresult == nullptr)
        return;
    if (text == nullptr)
        KXresult->value.clear();
    else
        KXresult->value.assign_string(KXString(text));
}

} // namespace

void KXStack::breakstring(const KXString &text, std::vector<KXString> &pieces, Find_word mode)
{
    pieces.clear();
    if (mode == FIND_NORMAL || mode == FIND_WORD || mode == FIND_CHARACTERS) {
        uint32_t i = 0;
        while (i < text.length) {
            while (i < text.length && isspace((unsigned char)text.sptr[i]))
                i++;
            uint32_t start = i;
            while (i < text.length && !isspace((unsigned char)text.sptr[i]))
                i++;
            if (i > start)
                pieces.push_back(KXString(text.sptr + start, i - start));
        }
    }
    if (pieces.empty())
        pieces.push_back(text);
}

bool KXStack::findone(KXExecPoint &ep, Find_word mode, const std::vector<KXString> &pieces, KXChunk *field,
                      bool fromfound)
{
    if (curcard == nullptr)
        return false;
    if (field == nullptr) {
        for (size_t i = 0; i < pieces.size(); i++)
            if (!curcard->find(ep, mode, pieces[i], fromfound, i == 0))
                return false;
        return true;
    }
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    KXExecPoint ep2(ep);
    bool clean = KXeerror == nullptr || KXeerror->isempty();
    KXerrorlock++;
    Exec_stat stat = KXhooks.chunkgetobj(*field, ep2, optr, parid, true);
    KXerrorlock--;
    if (stat != ES_NORMAL && clean && KXeerror != nullptr && !KXeerror->isempty())
        KXeerror->clear();
    if (stat != ES_NORMAL || optr == nullptr || optr->gettype() != CT_FIELD || curcard == nullptr)
        return false;
    KXField *f = static_cast<KXField *>(optr);
    for (size_t i = 0; i < pieces.size(); i++)
        if (!f->find(ep, curcard->getid(), mode, pieces[i], i == 0))
            return false;
    return true;
}

void KXStack::find(KXExecPoint &ep, Find_word mode, const KXString &text, KXChunk *field)
{
    std::vector<KXString> pieces;
    breakstring(text, pieces, mode);
    KXCard *start = curcard;
    if (start == nullptr) {
        setresult("not found");
        return;
    }
    // A find result still shown: the search goes on after it.
    bool fromfound = KXfoundfield != nullptr;
    for (;;) {
        KXCard *here = curcard;
        if (findone(ep, mode, pieces, field, fromfound)) {
            if (here != start && oncards(this, start) && oncards(this, here)) {
                // Go to the card the way go does; the found range survives the change of card.
                curcard = start;
                KXField *found = KXfoundfield;
                KXfoundfield = nullptr;
                setcard(here, true);
                if (KXfoundfield == nullptr)
                    KXfoundfield = found;
            }
            // The found text is scrolled into view (a stack without a window shows nothing).
            if (opened != 0 && KXfoundfield != nullptr)
                KXfoundfield->centerfound();
            setresult(nullptr);
            return;
        }
        if (KXfoundfield != nullptr)
            KXfoundfield->clearfound();
        fromfound = false;
        KXCard *next = oncards(this, here) ? here->next() : start;
        if (next == start || !oncards(this, start)) {
            if (oncards(this, start))
                curcard = start;
            setresult("not found");
            return;
        }
        curcard = next;
    }
}

void KXStack::markfind(KXExecPoint &ep, Find_word mode, const KXString &text, KXChunk *field, bool on)
{
    if (KXfoundfield != nullptr)
        KXfoundfield->clearfound();
    std::vector<KXString> pieces;
    breakstring(text, pieces, mode);
    KXCard *start = curcard;
    std::vector<KXCard *> ring;
    if (!ringfrom(start, ring))
        return;
    for (KXCard *c : ring) {
        if (!oncards(this, c))
            continue;
        curcard = c;
        if (findone(ep, mode, pieces, field, false)) {
            if (KXfoundfield != nullptr)
                KXfoundfield->clearfound();
            c->setmark(on);
        }
    }
    if (oncards(this, start))
        curcard = start;
}

void KXStack::mark(KXExecPoint &ep, KXExpression *where, bool on)
{
    if (where == nullptr) {
        for (KXCard *c : KXRing(cards))
            c->setmark(on);
        return;
    }
    KXCard *start = curcard;
    std::vector<KXCard *> ring;
    if (!ringfrom(start, ring))
        return;
    KXExecPoint point(ep);
    for (KXCard *c : ring) {
        if (!oncards(this, c))
            continue;
        curcard = c;
        if (!evalquietly(where, point))
            continue;
        Value_format f = point.getformat();
        if (f == VF_ARRAY || f == VF_UNDEFINED || point.tos() != ES_NORMAL)
            continue;
        if (point.getsvalue().equalnocase(KXString("true")))
            c->setmark(on);
    }
    if (oncards(this, start))
        curcard = start;
}

bool KXStack::sort(KXExecPoint &ep, Sort_type direction, Sort_type form, KXExpression *by, bool markedonly)
{
    if (by == nullptr)
        return false;
    if (editing != nullptr)
        stopedit();
    KXCard *start = curcard;
    std::vector<KXCard *> ring;
    if (start == nullptr || !ringfrom(start, ring))
        return start == nullptr;

    bool textkeys = form != SRT_NUMERIC && form != SRT_DATETIME;
    uint32_t n = uint32_t(ring.size());
    KXSortnode *nodes = new (std::nothrow) KXSortnode[n];
    if (nodes == nullptr)
        return false;

    KXStack *olddefault = KXdefaultstackptr;
    KXdefaultstackptr = this;
    KXExecPoint point(ep);
    bool casesensitive = ep.getcasesensitive();
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; i++) {
        KXCard *c = ring[i];
        nodes[i].data = c;
        nodes[i].nvalue = KX_SORT_LOWEST;
        bool keyed = oncards(this, c) && (!markedonly || c->getflag(F_MARKED));
        if (keyed) {
            curcard = c;
            keyed =
                evalquietly(by, point) && point.getformat() != VF_ARRAY && point.getformat() != VF_UNDEFINED;
        }
        if (textkeys) {
            KXString key;
            if (keyed && point.tos() == ES_NORMAL)
                key = point.getsvalue();
            char *s = new (std::nothrow) char[key.length + 1];
            if (s == nullptr) {
                ok = false;
                break;
            }
            if (casesensitive) {
                if (key.length != 0)
                    memcpy(s, key.sptr, key.length);
            } else {
                KXU_lower(s, key);
            }
            s[key.length] = '\0';
            nodes[i].svalue = s;
        } else if (keyed) {
            double d;
            if (form == SRT_DATETIME) {
                if (KXSortKeys::readdate(point, d))
                    nodes[i].nvalue = d;
            } else {
                // Empty text is not a number (arithmetic would read it as 0).
                bool empty = point.getformat() == VF_STRING && point.getsvalue().length == 0;
                if (!empty && point.ton() == ES_NORMAL)
                    nodes[i].nvalue = point.getnvalue();
            }
            if (nodes[i].nvalue != nodes[i].nvalue) // not a number
                nodes[i].nvalue = KX_SORT_LOWEST;
        }
    }
    KXdefaultstackptr = olddefault;
    if (oncards(this, start))
        curcard = start;

    if (ok) {
        if (n > 1)
            KXU_sort(nodes, n, direction,
                     form == SRT_INTERNATIONAL ? SRT_INTERNATIONAL : (textkeys ? SRT_TEXT : SRT_NUMERIC));
        // The ring is rebuilt in the sorted order; cards a key's handler added keep their order
        // after the sorted ones.
        KXCard *sorted = nullptr;
        for (uint32_t i = 0; i < n; i++) {
            KXCard *c = static_cast<KXCard *>(nodes[i].data);
            if (!oncards(this, c))
                continue;
            c->remove(cards);
            c->appendto(sorted);
        }
        while (cards != nullptr) {
            KXCard *c = cards;
            c->remove(cards);
            c->appendto(sorted);
        }
        cards = sorted;
    }
    for (uint32_t i = 0; i < n; i++)
        delete[] nodes[i].svalue;
    delete[] nodes;
    if (!ok) {
        KXExecPoint::nomemory();
        return false;
    }
    if (cards != nullptr && !oncards(this, curcard))
        curcard = cards;
    if (cards != nullptr)
        setcard(cards, true);
    return true;
}
