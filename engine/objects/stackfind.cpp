// The stack's halves of mark and sort over its cards: marking by a condition and reordering the
// ring by a key (the find through the fields' text is in engine/fields/cardfind.cpp).
//
// The loops make each card current directly (no messages), evaluate on it, and put the card
// they started from back. They walk a list of the cards taken before the first evaluation, so
// that a handler run by a condition or key that deletes or adds cards cannot lead them astray: a
// card deleted meanwhile is passed over (deleted objects are freed only after the main-loop turn).
#include "stack.h"

#include "card.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "textsort.h"
#include "util.h"
#include "variable.h"

#include <cstring>
#include <new>

namespace
{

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

} // namespace

bool KXStack::oncards(KXStack *stack, KXCard *card)
{
    return card != nullptr && card->getparent() == stack && !card->getstate(CS_OWN_CONTROLS);
}

bool KXStack::ringfrom(KXCard *first, std::vector<KXCard *> &out)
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
