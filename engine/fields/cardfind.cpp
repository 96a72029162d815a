// Find through the text of the fields of a stack's cards: the card asks its fields in layer
// order (groups searched into), the stack goes once through its card ring from the current card
// until every piece of the text is found on one, and mark by a find marks each card where it is.
#include "card.h"
#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "group.h"
#include "hooks.h"
#include "objptr.h"
#include "scriptcontext.h"
#include "stack.h"
#include "variable.h"

#include <cctype>
#include <vector>

namespace
{

// One find over the fields of a card, in layer order with groups searched into.
struct CardFind {
    KXExecPoint &ep;
    uint32_t cardid;
    Find_word mode;
    const KXString &text;
    bool record;
    bool skipping; // before the field that holds the found range

    bool control(KXControl *c)
    {
        if (c->gettype() == CT_GROUP) {
            KXGroup *group = static_cast<KXGroup *>(c);
            bool searched = !group->getflag(F_GROUP_DONT_SEARCH);
            for (KXControl *child : KXRing(group->getcontrols()))
                if (searched ? control(child) : pass(child))
                    return true;
            return false;
        }
        if (c->gettype() != CT_FIELD)
            return false;
        if (skipping) {
            if (c != KXfoundfield)
                return false;
            skipping = false;
        }
        return static_cast<KXField *>(c)->find(ep, cardid, mode, text, record);
    }

    // A control that is not searched still ends the skipping when it holds the found range.
    bool pass(KXControl *c)
    {
        if (c->gettype() == CT_GROUP) {
            for (KXControl *child : KXRing(static_cast<KXGroup *>(c)->getcontrols()))
                pass(child);
        } else if (c == KXfoundfield) {
            skipping = false;
        }
        return false;
    }
};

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

bool KXCard::find(KXExecPoint &ep, Find_word mode, const KXString &text, bool fromfound, bool record)
{
    if (objptrs == nullptr || getflag(F_DONT_SEARCH))
        return false;
    if (opened == 0)
        clean();
    CardFind search{ep, getid(), mode, text, record, fromfound};
    bool found = false;
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c != nullptr && search.control(c)) {
            found = true;
            break;
        }
    }
    if (opened == 0)
        clear();
    return found;
}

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
