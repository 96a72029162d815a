// KXField: reading and replacing the text of a card, addressing it by character offsets, and the
// chunk texts of ranges. The text of a card is the ring of paragraphs its record holds.
#include "fieldtext.h"
#include "field.h"

#include "block.h"
#include "card.h"
#include "carddata.h"
#include "execpoint.h"
#include "paragraph.h"
#include "stack.h"
#include "undolist.h"
#include "variable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// ---- paragraph rings ----

namespace
{

void appendparagraph(KXField *field, KXParagraph *&ring, const char *bytes, uint32_t length, bool unicode)
{
    // A line longer than a paragraph may hold goes on in the following paragraphs (UTF-16 text
    // is cut between two units).
    uint32_t most = unicode ? KXF_MAX_PARAGRAPH & ~1u : KXF_MAX_PARAGRAPH;
    do {
        uint16_t n = uint16_t(std::min<uint32_t>(length, most));
        char *buffer = new char[n != 0 ? n : 1];
        if (n != 0)
            memcpy(buffer, bytes, n);
        KXParagraph *p = new KXParagraph;
        p->setparent(field);
        p->settext(buffer, n);
        if (unicode)
            p->getblocks()->setunicode(true);
        p->appendto(ring);
        bytes += n;
        length -= n;
    } while (length != 0);
}

// The offset snapped to the start (or, forward, the end) of the character it falls in.
int32_t snapindex(KXParagraph *p, int32_t i, bool forward)
{
    if (i <= 0 || i >= p->gettextsize())
        return i;
    KXBlock *b = p->indextoblock(uint16_t(i), false);
    return b != nullptr ? b->verifyindex(uint16_t(i), forward) : i;
}

} // namespace

KXParagraph *KXF_texttoparagraphs(KXField *field, const KXString &text, bool formatted, bool unicode)
{
    KXParagraph *ring = nullptr;
    const char *p = text.sptr;
    const char *end = p + text.length;
    if (unicode) {
        // Line feeds are whole UTF-16 units; an odd last byte is dropped.
        end = p + (text.length & ~1u);
        const char *line = p;
        for (; p < end; p += 2) {
            uint16_t unit;
            memcpy(&unit, p, 2);
            if (unit == '\n') {
                appendparagraph(field, ring, line, uint32_t(p - line), true);
                line = p + 2;
            }
        }
        appendparagraph(field, ring, line, uint32_t(end - line), true);
        return ring;
    }
    if (!formatted) {
        while (true) {
            const char *nl = p < end ? static_cast<const char *>(memchr(p, '\n', size_t(end - p))) : nullptr;
            const char *lineend = nl != nullptr ? nl : end;
            appendparagraph(field, ring, p, uint32_t(lineend - p), false);
            if (nl == nullptr)
                break;
            p = nl + 1;
        }
        return ring;
    }
    // Two line feeds end a paragraph; a single one stays as a space.
    std::string line;
    while (true) {
        if (p == end) {
            appendparagraph(field, ring, line.data(), uint32_t(line.size()), false);
            break;
        }
        if (*p == '\n' && p + 1 < end && p[1] == '\n') {
            appendparagraph(field, ring, line.data(), uint32_t(line.size()), false);
            line.clear();
            p += 2;
            continue;
        }
        line += *p == '\n' ? ' ' : *p;
        p++;
    }
    return ring;
}

void KXF_freeparagraphs(KXParagraph *&ring)
{
    while (ring != nullptr) {
        KXParagraph *p = ring;
        p->remove(ring);
        delete p;
    }
}

uint32_t KXF_pgsize(KXParagraph *ring)
{
    uint32_t n = 0;
    for (KXParagraph *p : KXRing(ring))
        n += uint32_t(p->gettextsize()) + 1;
    return n;
}

void KXF_paragraphstext(KXParagraph *ring, KXExecPoint &ep)
{
    uint32_t size = KXF_pgsize(ring);
    if (size <= 1) {
        ep.clear();
        return;
    }
    char *buffer = new char[size];
    uint32_t at = 0;
    for (KXParagraph *p : KXRing(ring)) {
        if (p != ring)
            buffer[at++] = '\n';
        uint16_t n = p->gettextsize();
        memcpy(buffer + at, p->gettext(), n);
        at += n;
    }
    ep.grabbuffer(buffer, at);
}

KXParagraph *KXF_indextoparagraph(KXParagraph *ring, int32_t &start, int32_t &end)
{
    KXParagraph *p = ring;
    if (start < 0)
        start = 0;
    while (start >= int32_t(p->gettextsize()) + 1) {
        if (p->next() == ring) {
            start = end = p->gettextsize();
            return p;
        }
        start -= int32_t(p->gettextsize()) + 1;
        end -= int32_t(p->gettextsize()) + 1;
        p = p->next();
    }
    return p;
}

bool KXTextPlace::holds(KXParagraph *r) const
{
    const KXParagraphChanges &c = KXparagraphchanges;
    return ring != nullptr && ring == r && structure == c.structure && edits == c.edits;
}

void KXTextPlace::take(KXParagraph *r, KXParagraph *p, int32_t o, int64_t l)
{
    ring = r;
    para = p;
    offset = o;
    line = l;
    kept();
}

void KXTextPlace::kept()
{
    structure = KXparagraphchanges.structure;
    edits = KXparagraphchanges.edits;
}

int64_t KXF_paragraphlines(KXParagraph *p)
{
    int64_t n = 1;
    uint16_t size = p->gettextsize();
    if (size == 0)
        return n;
    const char *t = p->gettext();
    const char *end = t + size;
    while (const char *lf = static_cast<const char *>(memchr(t, '\n', size_t(end - t)))) {
        n++;
        t = lf + 1;
    }
    return n;
}

namespace
{

// Where a lookup in ring starts: the remembered place when it holds, else the first paragraph
// (and the length is counted again).
void startplace(KXParagraph *ring, KXTextPlace &place)
{
    if (!place.holds(ring)) {
        place.take(ring, ring, 0, 0);
        place.length = -1;
    }
}

} // namespace

KXParagraph *KXF_indextoparagraph(KXParagraph *ring, int32_t &start, int32_t &end, KXTextPlace &place)
{
    if (start < 0)
        start = 0;
    startplace(ring, place);
    KXParagraph *p = place.para;
    int32_t at = place.offset;
    int64_t line = place.line;
    if (start < at) {
        // Back from the place, or from the first paragraph when that is nearer.
        if (start < at / 2) {
            p = ring;
            at = 0;
            line = 0;
        } else {
            while (at > start) {
                p = p->prev();
                at -= int32_t(p->gettextsize()) + 1;
                line -= KXF_paragraphlines(p);
            }
        }
    }
    while (start >= at + int32_t(p->gettextsize()) + 1) {
        if (p->next() == ring) {
            place.take(ring, p, at, line);
            start = end = p->gettextsize();
            return p;
        }
        at += int32_t(p->gettextsize()) + 1;
        line += KXF_paragraphlines(p);
        p = p->next();
    }
    place.take(ring, p, at, line);
    start -= at;
    end -= at;
    return p;
}

KXParagraph *KXF_linetoparagraph(KXParagraph *ring, int64_t line, int32_t &offset, int64_t &before,
                                 KXTextPlace &place)
{
    startplace(ring, place);
    KXParagraph *p = place.para;
    int32_t at = place.offset;
    int64_t l = place.line;
    if (line < l) {
        if (line < l / 2) {
            p = ring;
            at = 0;
            l = 0;
        } else {
            while (l > line) {
                p = p->prev();
                at -= int32_t(p->gettextsize()) + 1;
                l -= KXF_paragraphlines(p);
            }
        }
    }
    while (true) {
        int64_t n = KXF_paragraphlines(p);
        if (line < l + n)
            break;
        if (p->next() == ring) {
            place.take(ring, p, at, l);
            return nullptr;
        }
        at += int32_t(p->gettextsize()) + 1;
        l += n;
        p = p->next();
    }
    place.take(ring, p, at, l);
    offset = at;
    before = l;
    return p;
}

int32_t KXF_textlength(KXParagraph *ring, KXTextPlace &place)
{
    startplace(ring, place);
    if (place.length < 0) {
        KXParagraph *p = place.para;
        int32_t at = place.offset;
        while (p->next() != ring) {
            at += int32_t(p->gettextsize()) + 1;
            p = p->next();
        }
        place.length = at + int32_t(p->gettextsize());
    }
    return place.length;
}

int32_t KXF_replacetext(KXParagraph *&ring, int32_t start, int32_t end, const KXString &text,
                        KXTextPlace *place)
{
    if (end < start)
        end = start;
    int32_t offset = std::max(start, 0);
    KXParagraph *first = place != nullptr ? KXF_indextoparagraph(ring, start, end, *place)
                                          : KXF_indextoparagraph(ring, start, end);
    offset -= start; // where the paragraph begins
    // With the length known: the first paragraph after the ones the edit changes, and the length
    // of the text from its start, which the edit leaves as it is.
    bool known = place != nullptr && place->length >= 0;
    KXParagraph *after = nullptr;
    int32_t suffix = 0;
    if (known) {
        KXParagraph *e = first;
        int32_t at = place->offset;
        int32_t rel = end;
        while (rel > int32_t(e->gettextsize()) && e->next() != ring) {
            rel -= int32_t(e->gettextsize()) + 1;
            at += int32_t(e->gettextsize()) + 1;
            e = e->next();
        }
        if (e->next() != ring) {
            after = e->next();
            suffix = place->length - (at + int32_t(e->gettextsize()) + 1);
        }
    }
    start = snapindex(first, start, false);
    if (end <= first->gettextsize())
        end = snapindex(first, end, true);
    if (start != end) {
        int32_t length = first->gettextsize();
        if (end <= length)
            first->deletestring(uint16_t(start), uint16_t(end));
        else {
            // To the end of this paragraph, whole paragraphs after it, and the head of the
            // paragraph where the range ends, which then joins this one.
            first->deletestring(uint16_t(start), uint16_t(length));
            int32_t remaining = end - length - 1;
            KXParagraph *next = first->next();
            while (next != ring && remaining >= int32_t(next->gettextsize()) + 1) {
                remaining -= int32_t(next->gettextsize()) + 1;
                next->remove(ring);
                delete next;
                next = first->next();
            }
            if (next != ring) {
                int32_t cut = snapindex(next, std::min<int32_t>(remaining, next->gettextsize()), true);
                next->deletestring(0, uint16_t(cut));
                first->join();
            }
        }
    }
    first->setfocusedindex(uint16_t(start));
    int32_t inserted = int32_t(text.length);
    if (text.length != 0) {
        int32_t before = first->gettextsize();
        if (!first->finsert(text, false))
            inserted = int32_t(first->gettextsize()) - before;
    }
    if (place != nullptr) {
        // The paragraph keeps its start and the lines before it; the length is that of the
        // paragraphs up to the ones the edit left, and theirs.
        int32_t length = -1;
        if (known) {
            KXParagraph *q = first;
            int32_t at = place->offset;
            while (q->next() != ring && q->next() != after) {
                at += int32_t(q->gettextsize()) + 1;
                q = q->next();
            }
            length = at + int32_t(q->gettextsize()) + (after != nullptr ? 1 + suffix : 0);
        }
        place->take(ring, first, place->offset, place->line);
        place->length = length;
    }
    return offset + start + inserted;
}

// ---- the field's text ----

namespace
{

// The id of the record that holds the card's text.
uint32_t recordid(KXField *field, uint32_t cardid)
{
    if (field->getflag(F_FIELD_SHARED_TEXT))
        return 0;
    if (cardid == 0) {
        KXStack *stack = field->getstack();
        if (stack != nullptr && stack->getcurcard() != nullptr)
            return stack->getcurcard()->getid();
    }
    return cardid;
}

// The field's number as its property gives it, rounded half up; 0 when negative.
int32_t fieldnumber(KXField *field)
{
    KXExecPoint ep;
    if (field->getprop(0, P_NUMBER, ep, KXString(), false) != ES_NORMAL || ep.ton() != ES_NORMAL)
        return 0;
    double n = floor(ep.getnvalue() + 0.5);
    return n < 0 ? 0 : int32_t(n);
}

// Whether the chunk texts name the field as a card field.
bool cardfieldform(KXField *field)
{
    KXStack *stack = field->getstack();
    return field->getparent() != nullptr && field->getparent()->gettype() == CT_CARD && stack != nullptr &&
           stack->hcaddress();
}

} // namespace

KXParagraph *KXField::opentext(uint32_t cardid)
{
    return getparagraphsof(cardid);
}

void KXField::closetext(uint32_t cardid, KXParagraph *&ring, bool changed)
{
    if (changed) {
        KXCdata *data = getcarddata(recordid(this, cardid), true);
        // The record may still point at a head the edit removed: it takes the ring back as it is
        // now (the paragraphs left out were freed by the edit).
        data->setparagraphs(ring);
        for (KXParagraph *p : KXRing(ring))
            p->setparent(this);
        if (data == carddata && paras != nullptr) {
            // The text shown: its new paragraphs are opened like the others.
            paras = data->getparagraphs();
            for (KXParagraph *p : KXRing(paras))
                if (p->getopened() == 0)
                    p->open();
        } else if (data == prevcardtext && prevparas != nullptr) {
            prevparas = data->getparagraphs();
        }
    }
    ring = nullptr;
}

void KXField::gettext(uint32_t cardid, KXExecPoint &ep)
{
    KXF_paragraphstext(getparagraphsof(cardid), ep);
}

bool KXField::settext(uint32_t cardid, const KXString &text, bool formatted, bool unicode)
{
    // The field's undo records name offsets of the text replaced here: they would undo the
    // wrong characters.
    if (opened != 0 && KXundos != nullptr && KXundos->getobject() == this)
        KXundos->freestate();
    if (KXfoundfield == this)
        clearfound();
    setparagraphs(KXF_texttoparagraphs(this, text, formatted && !unicode, unicode), cardid);
    return true;
}

bool KXField::settextindex(uint32_t cardid, int32_t start, int32_t end, const KXString &text, bool keepundo)
{
    // A change from outside the editing actions moves the text under the undo records' offsets.
    if (!keepundo && KXundos != nullptr)
        KXundos->freestate();
    if (KXfoundfield == this)
        clearfound();
    KXParagraph *ring = opentext(cardid);
    KXParagraph *head = ring;
    bool parented =
        ring == paras || (ring == parentedring && parentedstructure == KXparagraphchanges.structure);
    // The text shown is laid out again only where the edit changed it.
    KXShownEdit edit;
    bool follow = ring != nullptr && ring == paras && beginedit(start, end, edit);
    int32_t caret = KXF_replacetext(ring, start, end, text, &textplace);
    if (parented && ring == head) {
        // The edit kept the first paragraph, and the paragraphs it made took their field and
        // open state from the one they were split from: the ring is the card's text as it is.
        if (ring != paras) {
            parentedring = ring;
            parentedstructure = KXparagraphchanges.structure;
        }
        closetext(cardid, ring, false);
    } else {
        closetext(cardid, ring, true);
    }
    // Giving the paragraphs their field changed no text.
    textplace.kept();
    if (follow)
        endedit(edit);
    textreplaced(cardid, caret);
    return true;
}

// Puts the text of the paragraphs first .. last, joined by line ends, into ep (size: their
// lengths, each with its line end); empty for no text.
namespace
{

void jointext(KXParagraph *first, KXParagraph *last, uint64_t size, KXExecPoint &ep)
{
    if (size <= 1) {
        ep.clear();
        return;
    }
    char *buffer = new char[size];
    uint32_t at = 0;
    for (KXParagraph *p = first;; p = p->next()) {
        if (p != first)
            buffer[at++] = '\n';
        uint16_t n = p->gettextsize();
        memcpy(buffer + at, p->gettext(), n);
        at += n;
        if (p == last)
            break;
    }
    ep.grabbuffer(buffer, at);
}

} // namespace

bool KXField::getlinestext(uint32_t cardid, int64_t line, int64_t count, KXExecPoint &ep, int32_t &offset,
                           int64_t &before, bool &toend)
{
    KXParagraph *ring = opentext(cardid);
    KXParagraph *first = KXF_linetoparagraph(ring, line, offset, before, textplace);
    if (first == nullptr) {
        closetext(cardid, ring, false);
        return false;
    }
    // The paragraphs up to the one in which the last line asked for ends.
    int64_t wanted = line - before + count;
    int64_t lines = 0;
    uint32_t size = 0;
    KXParagraph *last = first;
    for (KXParagraph *p = first;;) {
        lines += KXF_paragraphlines(p);
        size += uint32_t(p->gettextsize()) + 1;
        last = p;
        p = p->next();
        if (lines >= wanted || p == ring)
            break;
    }
    toend = last->next() == ring;
    jointext(first, last, size, ep);
    closetext(cardid, ring, false);
    return true;
}

bool KXField::gettextpart(uint32_t cardid, bool fromend, uint32_t atleast, KXExecPoint &ep)
{
    KXParagraph *ring = opentext(cardid);
    KXParagraph *first = ring;
    KXParagraph *last = ring->prev();
    uint64_t size = 0;
    if (fromend) {
        for (first = last;; first = first->prev()) {
            size += uint32_t(first->gettextsize()) + 1;
            if (first == ring || size >= atleast)
                break;
        }
    } else {
        for (last = ring;; last = last->next()) {
            size += uint32_t(last->gettextsize()) + 1;
            if (last->next() == ring || size >= atleast)
                break;
        }
    }
    bool whole = first == ring && last->next() == ring;
    jointext(first, last, size, ep);
    closetext(cardid, ring, false);
    return whole;
}

int64_t KXField::getlinecount(uint32_t cardid)
{
    KXParagraph *ring = opentext(cardid);
    const KXParagraphChanges &c = KXparagraphchanges;
    if (ring == linecountring && linecountstructure == c.structure && linecountedits == c.edits) {
        closetext(cardid, ring, false);
        return linecount;
    }
    int64_t lines = 0;
    for (KXParagraph *p : KXRing(ring))
        lines += KXF_paragraphlines(p);
    // The last paragraph starts a line only when it holds text; a line feed it ends with does not.
    KXParagraph *last = ring->prev();
    uint16_t size = last->gettextsize();
    if (size == 0 || last->gettext()[size - 1] == '\n')
        lines--;
    linecount = lines;
    linecountring = ring;
    linecountstructure = c.structure;
    linecountedits = c.edits;
    closetext(cardid, ring, false);
    return lines;
}

bool KXField::holdstext(uint32_t cardid)
{
    if (heldstamp == 0)
        return false;
    const KXParagraphChanges &c = KXparagraphchanges;
    KXParagraph *ring = opentext(cardid);
    bool held = ring == heldring && heldstructure == c.structure && heldedits == c.edits;
    closetext(cardid, ring, false);
    return held;
}

KXString KXField::getheldtext(uint32_t cardid, uint64_t &stamp)
{
    if (!holdstext(cardid)) {
        KXParagraph *ring = opentext(cardid);
        const KXParagraphChanges &c = KXparagraphchanges;
        uint64_t size = 0;
        for (KXParagraph *p : KXRing(ring))
            size += uint64_t(p->gettextsize()) + 1;
        heldtext.clear();
        heldtext.reserve(size);
        for (KXParagraph *p : KXRing(ring)) {
            if (p != ring)
                heldtext.push_back('\n');
            heldtext.append(p->gettext(), p->gettextsize());
        }
        heldring = ring;
        heldstructure = c.structure;
        heldedits = c.edits;
        heldstamp = KXVariableValue::takestamps(1);
        closetext(cardid, ring, false);
    }
    stamp = heldstamp;
    return KXString(heldtext.data(), uint32_t(heldtext.size()));
}

int32_t KXField::gettextlength(uint32_t cardid)
{
    KXParagraph *ring = opentext(cardid);
    int32_t length = KXF_textlength(ring, textplace);
    closetext(cardid, ring, false);
    return length;
}

void KXField::returntext(KXExecPoint &ep, int32_t start, int32_t end)
{
    if (start >= end) {
        ep.clear();
        return;
    }
    // Copied from the paragraphs that hold the range, found from the last look-up's place.
    KXParagraph *ring = opentext(0);
    uint32_t length = uint32_t(KXF_textlength(ring, textplace));
    uint32_t s = std::min<uint32_t>(uint32_t(std::max(start, 0)), length);
    uint32_t e = std::min<uint32_t>(uint32_t(end), length);
    if (s >= e) {
        closetext(0, ring, false);
        ep.clear();
        return;
    }
    int32_t at = int32_t(s), to = int32_t(e);
    KXParagraph *p = KXF_indextoparagraph(ring, at, to, textplace);
    uint32_t n = e - s;
    char *buffer = new char[n];
    uint32_t done = 0;
    while (true) {
        uint16_t size = p->gettextsize();
        if (at < size) {
            uint32_t part = std::min<uint32_t>(uint32_t(size - at), n - done);
            memcpy(buffer + done, p->gettext() + at, part);
            done += part;
        }
        if (done == n)
            break;
        buffer[done++] = '\n';
        if (done == n || p->next() == ring)
            break;
        p = p->next();
        at = 0;
    }
    closetext(0, ring, false);
    ep.grabbuffer(buffer, done);
}

void KXField::returnchunk(KXExecPoint &ep, int32_t start, int32_t end)
{
    char buffer[80];
    snprintf(buffer, sizeof buffer,
             cardfieldform(this) ? "char %d to %d of card field %d" : "char %d to %d of field %d", start + 1,
             end, fieldnumber(this));
    ep.copysvalue(buffer, uint32_t(strlen(buffer)));
}

void KXField::returnline(KXExecPoint &ep, int32_t start, int32_t end)
{
    KXParagraph *ring = opentext(0);
    // The running sum of (length + 1): the first line is the one whose sum passes start.
    KXParagraph *p = ring;
    int32_t sum = int32_t(p->gettextsize()) + 1;
    int32_t first = 1;
    while (sum <= start && p->next() != ring) {
        p = p->next();
        sum += int32_t(p->gettextsize()) + 1;
        first++;
    }
    int32_t last = first;
    while (end > sum && p->next() != ring) {
        p = p->next();
        sum += int32_t(p->gettextsize()) + 1;
        last++;
    }
    closetext(0, ring, false);
    bool card = cardfieldform(this);
    char buffer[96];
    if (last != first)
        snprintf(buffer, sizeof buffer, card ? "line %d to %d of card field %d" : "line %d to %d of field %d",
                 first, last, fieldnumber(this));
    else
        snprintf(buffer, sizeof buffer, card ? "line %d of card field %d" : "line %d of field %d", first,
                 fieldnumber(this));
    ep.copysvalue(buffer, uint32_t(strlen(buffer)));
}

bool KXField::foundmark(bool wholelines, int32_t &start, int32_t &end)
{
    start = end = 0;
    if (KXfoundfield != this || foundlen == 0)
        return false;
    start = int32_t(foundstart);
    end = start + foundlen;
    if (wholelines) {
        // From the start of the found text's first line to the end of its last.
        KXParagraph *ring = opentext(0);
        int32_t at = 0;
        KXParagraph *p = ring;
        while (at + int32_t(p->gettextsize()) + 1 <= start && p->next() != ring) {
            at += int32_t(p->gettextsize()) + 1;
            p = p->next();
        }
        start = at;
        while (at + int32_t(p->gettextsize()) < end && p->next() != ring) {
            at += int32_t(p->gettextsize()) + 1;
            p = p->next();
        }
        end = at + int32_t(p->gettextsize());
        closetext(0, ring, false);
    }
    return true;
}

int32_t KXField::getpgsize()
{
    KXParagraph *ring = opentext(0);
    int32_t size = int32_t(KXF_pgsize(ring));
    closetext(0, ring, false);
    return size;
}
