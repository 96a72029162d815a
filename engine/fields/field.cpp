// KXField: construction and copying, the per-card records and their paragraphs, opening and
// closing on a card, replacing a card's paragraphs, and the find command's search.
#include "field.h"

#include "block.h"
#include "card.h"
#include "carddata.h"
#include "execpoint.h"
#include "fieldtext.h"
#include "group.h"
#include "paragraph.h"
#include "scrollbar.h"
#include "stack.h"
#include "util.h"

#include <cctype>
#include <cstring>
#include <string>

// The one field that holds the current found range, or null. A recorded match in search() sets it,
// and the stack's find goes on after that range while it is set.
KXField *KXfoundfield = nullptr;
int16_t KXField::narrowmargin = 8;
int16_t KXField::widemargin = 14;

namespace
{

// The 3D, opaque and disabled flags come from the owner, so the owner's flags must already be in
// place; in the copy constructor the KXControl base has set them by then.
KXControl *copyscrollbar(const KXControl *source, KXField *owner)
{
    if (source == nullptr)
        return nullptr;
    KXControl *copy = source->clone();
    copy->setparent(owner);
    copy->allowmessages(false);
    copy->setflag(owner->getflag(F_3D), F_3D);
    copy->setflag(owner->getflag(F_OPAQUE), F_OPAQUE);
    copy->setflag(owner->getflag(F_DISABLED), F_DISABLED);
    return copy;
}

} // namespace

KXField::KXField() : sbwidth(KXscrollbarwidth)
{
    flags |= F_FIXED_HEIGHT | F_TRAVERSAL_ON;
    leftmargin = rightmargin = topmargin = bottommargin = narrowmargin;
}

// Makes a deep copy: records, paragraphs, label and scrollbars are all duplicated, so either field
// can be deleted without touching the other.
KXField::KXField(const KXField &source)
    : KXControl(source), firstindent(source.firstindent), sbwidth(source.sbwidth), tabstops(source.tabstops)
{
    for (KXCdata *d : KXRing(source.carddata)) {
        KXCdata *copy = new KXCdata(*d);
        // The head record of an open field holds the paragraphs shown as they are now.
        if (d == source.carddata && source.paras != nullptr) {
            KXParagraph *ring = nullptr;
            for (KXParagraph *p : KXRing(source.paras))
                (new KXParagraph(*p))->appendto(ring);
            // The ring copied with the record has to be freed here, since the record's
            // setparagraphs only overwrites its pointer.
            KXParagraph *old = copy->peekparagraphs();
            KXF_freeparagraphs(old);
            copy->setparagraphs(ring);
        }
        for (KXParagraph *p : KXRing(copy->peekparagraphs()))
            p->setparent(this);
        copy->appendto(carddata);
    }
    if (source.labeltext != nullptr) {
        size_t n = strlen(source.labeltext);
        labeltext = new char[n + 1];
        memcpy(labeltext, source.labeltext, n + 1);
    }
    vbar = copyscrollbar(source.vbar, this);
    hbar = copyscrollbar(source.hbar, this);
}

// The open ring goes back to the head record before the records are deleted, so it is freed once,
// through its record, and from its current head.
KXField::~KXField()
{
    if (KXfoundfield == this)
        KXfoundfield = nullptr;
    if (linkfield == this)
        linkfield = nullptr;
    if (paras != nullptr) {
        closeparagraphs(paras);
        storeparagraphs();
        paras = nullptr;
    }
    while (carddata != nullptr) {
        KXCdata *d = carddata;
        d->remove(carddata);
        delete d;
    }
    delete vbar;
    delete hbar;
    delete[] labeltext;
}

bool KXField::visit(KXVisitStyle style, KXObjectVisitor *visitor)
{
    if (style == VS_CONTAINER_FIRST && !visitor->OnField(this))
        return false;
    // Only one ring is visited: the open one, or the head record's when the field is closed.
    // Paragraphs kept for other cards are not reached.
    KXParagraph *ring = paras != nullptr ? paras : carddata != nullptr ? carddata->peekparagraphs() : nullptr;
    for (KXParagraph *p : KXRing(ring))
        if (!p->visit(style, visitor))
            return false;
    if (style == VS_CHILDREN_FIRST)
        return visitor->OnField(this);
    return true;
}

// ---- per-card records ----

void KXField::appenddata(KXCdata *record)
{
    record->appendto(carddata);
    for (KXParagraph *p : KXRing(record->peekparagraphs()))
        p->setparent(this);
}

// A record saved for a single card is written under id 0, so after a paste it has to be given the
// id of the card it now belongs to. Shared text keeps id 0.
void KXField::setpasteddataid(uint32_t cardid)
{
    if (getflag(F_FIELD_SHARED_TEXT))
        return;
    KXCdata *d = finddata(0);
    if (d != nullptr)
        d->setid(cardid);
}

KXCdata *KXField::finddata(uint32_t cardid) const
{
    for (KXCdata *d : KXRing(carddata))
        if (d->getid() == cardid)
            return d;
    return nullptr;
}

// Shared text lives in a single record under id 0, whatever card is asked for. A new record is
// appended at the end of the ring, so an existing head, which may be the open one, stays first.
KXCdata *KXField::getcarddata(uint32_t cardid, bool create)
{
    if (getflag(F_FIELD_SHARED_TEXT))
        cardid = 0;
    KXCdata *d = finddata(cardid);
    if (d == nullptr && create) {
        d = new KXCdata(cardid);
        d->appendto(carddata);
    }
    return d;
}

// Gives 0 for shared text, and also when there is no stack or no current card.
uint32_t KXField::shownid()
{
    if (getflag(F_FIELD_SHARED_TEXT))
        return 0;
    KXStack *stack = getstack();
    KXCard *card = stack != nullptr ? stack->getcurcard() : nullptr;
    return card != nullptr ? card->getid() : 0;
}

// While the field is open, paras is the current head of the text and the record's own pointer may
// lag behind it. This brings the record up to date, and is right only while the shown card's
// record is first in carddata.
void KXField::storeparagraphs()
{
    if (paras != nullptr && carddata != nullptr)
        carddata->setparagraphs(paras);
}

// An id of 0 means the card shown. For the open record the live ring is returned; for any other
// card the record is created if needed and its plain text converted. The ring stays owned by the
// field.
KXParagraph *KXField::getparagraphsof(uint32_t cardid)
{
    if (getflag(F_FIELD_SHARED_TEXT))
        cardid = 0;
    else if (cardid == 0)
        cardid = shownid();
    if (paras != nullptr && carddata != nullptr && carddata->getid() == cardid)
        return paras;
    KXCdata *d = getcarddata(cardid, true);
    KXParagraph *ring = d->getparagraphs();
    // Setting the parent on each paragraph is skipped when the same ring was done last time and
    // the structure count has not moved since.
    if (ring != parentedring || KXparagraphchanges.structure != parentedstructure) {
        for (KXParagraph *p : KXRing(ring))
            p->setparent(this);
        parentedring = ring;
        parentedstructure = KXparagraphchanges.structure;
    }
    return ring;
}

// The caller owns the result in every case: a fresh empty record if none is found, a copy if clone
// is set, or the record itself taken out of the ring.
KXCdata *KXField::getdata(uint32_t cardid, bool clone)
{
    if (getflag(F_FIELD_SHARED_TEXT))
        cardid = 0;
    storeparagraphs();
    KXCdata *d = finddata(cardid);
    if (d == nullptr)
        return new KXCdata(cardid);
    if (clone)
        return new KXCdata(*d);
    // The record under id 0 is not given away: without clone the caller gets an empty one and the
    // field keeps its text.
    if (cardid == 0)
        return new KXCdata(0);
    // The head record is about to leave with its paragraphs, so they are closed and paras is
    // dropped; storeparagraphs above has already handed it the current ring.
    if (d == carddata && paras != nullptr) {
        closeparagraphs(paras);
        paras = nullptr;
    }
    d->remove(carddata);
    return d;
}

// Renames the record under id 0 to cardid, unless a record for that card exists; two records with
// one id would leave the later one out of finddata's reach.
void KXField::bindcopieddata(uint32_t cardid)
{
    if (getflag(F_FIELD_SHARED_TEXT) || cardid == 0)
        return;
    KXCdata *copied = finddata(0);
    if (copied != nullptr && finddata(cardid) == nullptr)
        copied->setid(cardid);
}

// Takes one record from the front of data and makes it the field's record for cardid, deleting the
// one it replaces. Since data is advanced, controls must be called in the order in which the
// records were stored.
void KXField::replacedata(KXCdata *&data, uint32_t cardid)
{
    if (data == nullptr)
        return;
    // Each control of a card takes its own record from the front of the card's ring.
    KXCdata *record = data;
    record->remove(data);
    if (getflag(F_FIELD_SHARED_TEXT)) {
        // With shared text an incoming record under id 0 is discarded and the field keeps its own;
        // one with another id replaces the shared text under id 0.
        if (record->getid() == 0) {
            delete record;
            return;
        }
        cardid = 0;
    }
    bool wasopen = paras != nullptr;
    // The old record may be the open one, so its paragraphs are closed and stored before anything
    // is deleted.
    if (wasopen) {
        closeparagraphs(paras);
        storeparagraphs();
        paras = nullptr;
    }
    KXCdata *old = finddata(cardid);
    if (old != nullptr) {
        old->remove(carddata);
        delete old;
    }
    record->setid(cardid);
    record->insertto(carddata);
    for (KXParagraph *p : KXRing(record->peekparagraphs()))
        p->setparent(this);
    if (opened != 0) {
        // The record of the card shown comes first; its paragraphs are the ones open.
        KXCdata *shown = getcarddata(shownid(), true);
        shown->totop(carddata);
        paras = shown->getparagraphs();
        openparagraphs();
    }
}

// Drops records of cards that no longer hold this field. With shared text, each record with a
// nonzero id is dropped, except the head while it is open.
void KXField::compactdata()
{
    KXStack *stack = getstack();
    uint32_t objectid = obj_id;
    // The check uses the outermost enclosing group: a field in group 5, itself inside group 9, is
    // looked up as 9.
    for (KXObject *o = parent; o != nullptr && o->gettype() == CT_GROUP; o = o->getparent())
        objectid = o->getid();
    for (KXCdata *d : KXRingRemoving(carddata)) {
        if (d->getid() == 0)
            continue;
        if (getflag(F_FIELD_SHARED_TEXT) || stack == nullptr || !stack->checkid(d->getid(), objectid)) {
            if (d == carddata && paras != nullptr)
                continue; // the text shown stays while it is shown
            d->remove(carddata);
            delete d;
        }
    }
}

// Only the head record survives: its paragraphs get their fonts reset against the old stack, it
// takes the id of the card shown, and the other records are deleted.
void KXField::resetfontindex(KXStack *oldstack)
{
    storeparagraphs();
    if (carddata != nullptr) {
        KXCdata *head = carddata;
        for (KXParagraph *p : KXRing(head->getparagraphs())) {
            p->setparent(this);
            p->resetfontindex(oldstack);
        }
        if (!getflag(F_FIELD_SHARED_TEXT))
            head->setid(shownid());
        while (head->next() != head) {
            KXCdata *d = head->next();
            d->remove(carddata);
            delete d;
        }
        if (paras != nullptr)
            paras = head->getparagraphs();
    }
    KXControl::resetfontindex(oldstack);
}

// ---- opening and closing ----

void KXField::closeparagraphs(KXParagraph *ring)
{
    for (KXParagraph *p : KXRing(ring))
        p->close();
}

void KXField::openparagraphs()
{
    // The parent is set before open, so a paragraph knows its field when it opens.
    for (KXParagraph *p : KXRing(paras)) {
        p->setparent(this);
        p->open();
    }
}

// When a field stays on screen across a card change, open for the new card comes before close for
// the old one. The count then goes from 1 to 2 and back to 1, and prevparas and prevcardtext carry
// the old text until that close.
void KXField::open()
{
    // A menu list stays one when it opens.
    const bool menulist = (state & CS_FIELD_MENU) != 0;
    KXControl::open();
    if (menulist)
        state |= CS_FIELD_MENU;
    if (hbar != nullptr)
        hbar->open();
    if (vbar != nullptr)
        vbar->open();
    if (opened == 1) {
        prevparas = nullptr;
        // Scrollbars given before the first opening (a menu list's) take their places now.
        setsbrects();
    } else {
        // Still open across a card change: the paragraphs of the card left stay until the
        // closing for it.
        prevparas = paras;
        prevcardtext = carddata;
        // The scroll is saved under the old card's id now, before the new card's text and scroll
        // take over.
        if (vbar != nullptr && prevcardtext != nullptr)
            storescroll(prevcardtext->getid());
        if (KXfoundfield == this)
            clearfound();
    }
    paras = nullptr;
    KXCdata *d = getcarddata(shownid(), true);
    // Puts the shown card's record first, which storeparagraphs, getparagraphsof and close depend
    // on.
    d->totop(carddata);
    paras = d->getparagraphs();
    if (paras != prevparas)
        textreplaced(0, 0);
    // Same ring as before, as with shared text: its paragraphs are already open, and clearing
    // prevparas stops close() from closing them. A first opening never ends here, because
    // prevparas is null and paras is not.
    if (paras == prevparas) {
        prevparas = nullptr;
        prevcardtext = nullptr;
        return;
    }
    openparagraphs();
    // The card's own vertical scroll comes back with its text.
    auto kept = vbar != nullptr ? cardscrolls.find(d->getid()) : cardscrolls.end();
    if (kept != cardscrolls.end()) {
        scrolly = kept->second;
        resetscrollbars(true);
    }
}

// A card never scrolled gets no entry, but an existing entry is overwritten even with 0: a card
// kept at 40 and scrolled back to the top must not return to 40.
void KXField::storescroll(uint32_t cardid)
{
    auto it = cardscrolls.find(cardid);
    if (it != cardscrolls.end())
        it->second = scrolly;
    else if (scrolly != 0)
        cardscrolls[cardid] = scrolly;
}

void KXField::close()
{
    if (opened == 0)
        return;
    KXControl::close();
    // Still open after this close, so only the text of the card left is finished. Its ring goes
    // back to prevcardtext, not to the head, which by now is the new card's record.
    if (opened != 0) {
        if (prevparas != nullptr) {
            closeparagraphs(prevparas);
            if (prevcardtext != nullptr)
                prevcardtext->setparagraphs(prevparas);
            prevparas = nullptr;
            prevcardtext = nullptr;
        }
    } else {
        if (ibeam)
            showibeam(false);
        if (linkfield == this)
            linkfield = nullptr;
        if (KXfoundfield == this)
            clearfound();
        if (KXactivefield == this)
            KXactivefield = nullptr;
        if (KXclickfield == this)
            KXclickfield = nullptr;
        if (paras != nullptr) {
            closeparagraphs(paras);
            storeparagraphs();
            paras = nullptr;
        }
        if (vbar != nullptr && carddata != nullptr)
            storescroll(carddata->getid());
    }
    // A bar is closed only while its open count is above the field's: with the bar at 2 and the
    // field at 1 it closes once, keeping the two in step.
    if (hbar != nullptr && hbar->getopened() > opened)
        hbar->close();
    if (vbar != nullptr && vbar->getopened() > opened)
        vbar->close();
}

// ---- the text ----

void KXField::setparagraphs(KXParagraph *ring, uint32_t cardid)
{
    if (getflag(F_FIELD_SHARED_TEXT))
        cardid = 0;
    else if (cardid == 0)
        cardid = shownid();
    KXCdata *d = getcarddata(cardid, true);
    // Current means the record being replaced is the one open, so its paragraphs must be closed
    // first and the new ones opened afterwards.
    bool current = paras != nullptr && d == carddata;
    if (current) {
        // The record holds the open paragraphs as they are now: they are freed once, below.
        closeparagraphs(paras);
        storeparagraphs();
        paras = nullptr;
    }
    KXParagraph *old = d->peekparagraphs();
    // If the old ring is also the one waiting for close(), it is forgotten here, or close() would
    // use freed paragraphs.
    if (prevparas != nullptr && prevparas == old)
        prevparas = nullptr;
    KXF_freeparagraphs(old);
    d->setparagraphs(ring);
    for (KXParagraph *p : KXRing(ring))
        p->setparent(this);
    if (current) {
        // Asking the record again, rather than using ring, matters for a null ring: getparagraphs
        // then supplies one empty paragraph.
        paras = d->getparagraphs();
        openparagraphs();
        textreplaced(0, 0);
    }
}

// F_TABS follows the list: set when there are stops, cleared when it is empty.
void KXField::settabstops(const std::vector<uint16_t> &stops)
{
    tabstops = stops;
    setflag(!tabstops.empty(), F_TABS);
}

KXScrollbar *KXField::getvscrollbar() const
{
    return static_cast<KXScrollbar *>(vbar);
}

KXScrollbar *KXField::gethscrollbar() const
{
    return static_cast<KXScrollbar *>(hbar);
}

// The field owns the bar and deletes the one it had; passing null just removes it. The new bar
// must not be the present one, which is deleted first.
void KXField::setvscrollbar(KXScrollbar *sb)
{
    delete vbar;
    vbar = sb;
    if (sb != nullptr) {
        sb->setparent(this);
        sb->allowmessages(false);
    }
}

// Stores a terminated copy: a label of 3 bytes takes 4, and an empty label becomes an empty
// string, not null.
void KXField::setlabel(const KXString &label)
{
    delete[] labeltext;
    labeltext = new char[label.length + 1];
    if (label.length != 0)
        memcpy(labeltext, label.sptr, label.length);
    labeltext[label.length] = '\0';
}

// ---- find ----

namespace
{

// Find's word separators: white space and punctuation of the C library's classes.
bool isseparator(char c)
{
    // The character classes need a value in unsigned char range; a negative char would be
    // undefined behaviour.
    unsigned char u = (unsigned char)c;
    return isspace(u) || ispunct(u);
}

} // namespace

// Zeroing foundlen makes the next recorded search start from the top of the text. KXfoundfield is
// left alone when another field holds the range.
void KXField::clearfound()
{
    if (KXfoundfield == this)
        KXfoundfield = nullptr;
    foundstart = 0;
    foundlen = 0;
}

bool KXField::find(KXExecPoint &ep, uint32_t cardid, Find_word mode, const KXString &text, bool record)
{
    if (carddata == nullptr || getflag(F_FIELD_DONT_SEARCH) || text.length == 0)
        return false;
    // finddata is used because it never creates a record, so searching does not leave empty
    // records behind for cards without text.
    if (finddata(getflag(F_FIELD_SHARED_TEXT) ? 0 : cardid) == nullptr)
        return false;
    KXParagraph *ring = opentext(cardid);
    bool found = search(ep, ring, mode, text, record);
    // Runs whether or not there was a match, so each opentext is paired with a closetext on the
    // same ring.
    closetext(cardid, ring, false);
    return found;
}

bool KXField::search(KXExecPoint &ep, KXParagraph *ring, Find_word mode, const KXString &text, bool record)
{
    // A recorded search goes on after the last range: start 10 and length 5 give 15. An unrecorded
    // one, used for the later words of a find, starts at 0 and may match anywhere in the field.
    uint32_t from = record && foundlen != 0 ? foundstart + foundlen : 0;
    bool casesensitive = ep.getcasesensitive();

    // Paragraph by paragraph from the one holding the start.
    uint32_t parastart = 0;
    for (KXParagraph *pgptr : KXRing(ring)) {
        uint32_t paralength = pgptr->gettextsize();
        uint32_t paraend = parastart + paralength;
        if (paraend >= from) {
            const char *para = pgptr->gettext();
            uint32_t p = from > parastart ? from - parastart : 0;
            uint32_t offset;
            while (p < paralength &&
                   KXU_offset(text, KXString(para + p, paralength - p), offset, casesensitive)) {
                // The offset counts from para + p, not from the start of the paragraph, so it is
                // added to p.
                p += offset;
                bool startsword = p == 0 || isseparator(para[p - 1]);
                uint32_t end = p + text.length;
                // The length test comes first, so para[end] is not read past the end of the
                // paragraph.
                bool endsword = end >= paralength || isseparator(para[end]);
                uint32_t found = 0;
                bool accepted;
                switch (mode) {
                // The text need only begin a word, but the range covers the whole word: "card" in
                // "cardinal rule" is accepted with length 8.
                case FIND_NORMAL:
                    accepted = startsword;
                    if (accepted) {
                        uint32_t e = p + 1;
                        while (e < paralength && !isseparator(para[e]))
                            e++;
                        found = e - p;
                    }
                    break;
                case FIND_WHOLE:
                // Both ends must be word limits. For "cat" in "concat cat" the match at 3 is
                // refused, the scan resumes at 4, and the match at 7 is accepted.
                case FIND_WORD:
                    accepted = startsword && endsword;
                    found = text.length;
                    break;
                case FIND_CHARACTERS:
                case FIND_STRING:
                    accepted = true;
                    found = text.length;
                    break;
                default:
                    // Any other mode accepts the match without recording it.
                    return true;
                }
                if (accepted) {
                    if (record) {
                        // Another field's range is cleared first, so that one found range exists
                        // at a time.
                        if (KXfoundfield != nullptr && KXfoundfield != this)
                            KXfoundfield->clearfound();
                        foundstart = parastart + p;
                        // foundlen has 16 bits, so a longer match is cut to 65535 rather than
                        // wrapping round.
                        foundlen = uint16_t(found > UINT16_MAX ? UINT16_MAX : found);
                        KXfoundfield = this;
                    }
                    return true;
                }
                // Moves on by one character, not by the length of the text, so overlapping matches
                // are tried too.
                p++;
            }
        }
        // Each paragraph break counts as one character: after "abc" at 0, the next paragraph
        // starts at 4.
        parastart = paraend + 1;
    }
    return false;
}
