// KXParagraph: a paragraph's text and runs, editing, and the attributes of character ranges.
#include "paragraph.h"

#include "block.h"
#include "charset.h"
#include "field.h"
#include "properties.h"
#include "textatts.h"
#include "textencoding.h"
#include "unicodeprops.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Keeps a paragraph's bytes in one heap buffer and describes them with a ring of runs, each an
// offset and a size into it. An edit changes the bytes first, then moves the offsets of the runs
// behind it, and finally marks or drops the lines, which were laid out from the old offsets.
// Buffer and first run are made on demand, so methods call gettext() before touching either.
// Opening is counted, and runs added to an open paragraph have to be opened as well. An index of
// 0xFFFF stands for no caret or no selection.
KXParagraph::KXParagraph(const KXParagraph &source) : KXDLlist(source), parent(source.parent)
{
    KXparagraphchanges.structure++;
    if (source.text != nullptr) {
        // The copy gets no spare room, but an empty text still gets one byte, so that its pointer
        // is not null.
        buffersize = source.textsize != 0 ? source.textsize : 1;
        text = new char[buffersize];
        memcpy(text, source.text, source.textsize);
        textsize = source.textsize;
    }
    for (KXBlock *b : KXRing(source.blocks)) {
        KXBlock *copy = new KXBlock(*b);
        copy->setparent(this);
        copy->appendto(blocks);
    }
}

KXParagraph::~KXParagraph()
{
    // However often the paragraph was opened, its runs are closed before they are freed. close()
    // walks the runs, so this has to come before deleteblocks().
    while (opened != 0)
        close();
    deletelines();
    deleteblocks();
    delete[] text;
    KXparagraphchanges.structure++;
    // The shared record must not keep pointing at a paragraph that is gone.
    if (KXparagraphchanges.last == this)
        KXparagraphchanges.last = nullptr;
}

void KXParagraph::ensurecapacity(uint32_t needed)
{
    if (text != nullptr && needed <= buffersize)
        return;
    // Sizes are 16 bits wide, so a request above 0xFFFF gets only that much: callers check the
    // total length before they ask. A paragraph without a buffer gets one even when needed is 0.
    uint32_t capacity = std::min<uint32_t>(0xFFFF, std::max<uint32_t>(needed, 1));
    char *n = new char[capacity];
    if (text != nullptr)
        memcpy(n, text, textsize);
    delete[] text;
    text = n;
    buffersize = uint16_t(capacity);
}

// Takes over the buffer, which must come from new char[] since it is released with delete[]. The
// old runs and their attributes are dropped, and one new run covers the whole text.
void KXParagraph::settext(char *buffer, uint16_t length)
{
    delete[] text;
    text = buffer;
    buffersize = length;
    textsize = length;
    inittext();
}

// Takes over both the buffer and the ring. The runs are used as they come: their offsets must
// already match the buffer, and their parent is not set here. If the paragraph is open they are
// opened, so they should arrive closed.
void KXParagraph::setruns(char *buffer, uint16_t length, KXBlock *ring)
{
    delete[] text;
    text = buffer;
    buffersize = length;
    textsize = length;
    deleteblocks();
    blocks = ring;
    if (opened != 0)
        for (KXBlock *b : KXRing(blocks))
            b->open();
}

// Swaps the text but keeps the runs and their attributes. Only the last run is resized to reach
// the new end, so the new text must still cover the runs before it.
void KXParagraph::resettext(char *buffer, uint16_t length)
{
    delete[] text;
    text = buffer;
    buffersize = length;
    textsize = length;
    if (text == nullptr) {
        text = new char[1];
        buffersize = 1;
        textsize = 0;
    }
    if (blocks == nullptr) {
        inittext();
        return;
    }
    KXBlock *last = blocks->prev();
    uint16_t i, s;
    last->getindex(i, s);
    // With the last run at 10, a length of 25 gives it 15 bytes, and a length of 8 leaves it empty
    // instead of letting the subtraction wrap.
    last->setindex(i, length > i ? uint16_t(length - i) : 0);
    notestale();
}

// Afterwards the text pointer is not null and exactly one run covers the text, even when it is
// empty. Other methods rely on this to walk the ring without checking for an empty one.
void KXParagraph::inittext()
{
    if (text == nullptr) {
        text = new char[1];
        buffersize = 1;
        textsize = 0;
    }
    deletelines();
    deleteblocks();
    KXBlock *b = new KXBlock;
    b->setparent(this);
    b->appendto(blocks);
    b->setindex(0, textsize);
    if (opened != 0)
        b->open();
}

const char *KXParagraph::gettext()
{
    if (blocks == nullptr)
        inittext();
    return text;
}

// Gives the bytes gettextas() will write for the same form. Runs already in that form count as
// they are; the others are converted without an output buffer, just to learn their size.
uint32_t KXParagraph::gettextsizeas(bool unicode)
{
    gettext();
    uint32_t total = 0;
    for (KXBlock *b : KXRing(blocks)) {
        uint16_t i, s;
        b->getindex(i, s);
        if (b->getflag(BF_HAS_UNICODE) == unicode) {
            total += s;
        } else {
            uint32_t n = 0;
            if (unicode)
                KXU_multibytetounicode(text + i, s, nullptr, 0, n, 0);
            else
                KXU_unicodetomultibyte(text + i, s, nullptr, 0, n, 0);
            total += n;
        }
    }
    return total;
}

// The caller provides out with at least gettextsizeas() bytes for the same form. The runs are
// written one after another, and no terminator is added.
uint32_t KXParagraph::gettextas(char *out, bool unicode)
{
    gettext();
    uint32_t total = 0;
    for (KXBlock *b : KXRing(blocks)) {
        uint16_t i, s;
        b->getindex(i, s);
        if (b->getflag(BF_HAS_UNICODE) == unicode) {
            memcpy(out + total, text + i, s);
            total += s;
        } else {
            uint32_t n = 0;
            if (unicode) {
                // The first call only measures; the second is given that size as its room and
                // writes.
                KXU_multibytetounicode(text + i, s, nullptr, 0, n, 0);
                KXU_multibytetounicode(text + i, s, out + total, n, n, 0);
            } else {
                KXU_unicodetomultibyte(text + i, s, nullptr, 0, n, 0);
                KXU_unicodetomultibyte(text + i, s, out + total, n, n, 0);
            }
            total += n;
        }
    }
    return total;
}

uint16_t KXParagraph::gettextlength() const
{
    // This method is const and makes no runs, so without them the byte count is the answer.
    if (blocks == nullptr)
        return textsize;
    uint32_t n = 0;
    for (KXBlock *b : KXRing(blocks))
        n += b->getlength();
    return uint16_t(n);
}

bool KXParagraph::clearzeros()
{
    if (blocks == nullptr || blocks->next() == blocks)
        return false;
    bool removed = false;
    for (KXBlock *b : KXRingRemoving(blocks)) {
        uint16_t i, s;
        b->getindex(i, s);
        // The last run standing stays, empty or not.
        if (s == 0 && blocks->next() != blocks) {
            // remove() is given the ring's head, which has to move on when the head itself is the
            // run taken out.
            b->remove(blocks);
            delete b;
            removed = true;
        }
    }
    if (removed)
        notestale();
    return removed;
}

// Merges each run into the one before it when their attributes agree. The walk begins at the
// second run, so the head survives, and since the run before is looked up anew each time, three
// equal runs in a row end up as one.
void KXParagraph::defrag()
{
    if (blocks == nullptr)
        return;
    KXBlock *b = blocks->next();
    while (b != blocks) {
        // Taken now because b may be deleted below.
        KXBlock *after = b->next();
        KXBlock *before = b->prev();
        // Runs whose flags differ never have the same attributes: most neighbours differ so.
        if (before->getflags() == b->getflags() && before->sameatts(b)) {
            before->absorb(b);
            b->remove(blocks);
            delete b;
            notestale();
        }
        b = after;
    }
}

void KXParagraph::deleteblocks()
{
    deletelines();
    KXBlock *ring = blocks;
    // The paragraph lets go of the ring before it is freed, so it never points at freed runs.
    blocks = nullptr;
    KXBlock::freering(ring);
    notestale();
}

void KXParagraph::open()
{
    // Only the first of nested opens does any work; the others just raise the count.
    if (opened++ != 0)
        return;
    state = 0;
    // The count is already raised here, so inittext() opens the run it makes. Opening it again
    // would leave the run opened twice.
    if (blocks == nullptr)
        inittext();
    else
        for (KXBlock *b : KXRing(blocks))
            b->open();
}

void KXParagraph::close()
{
    // A close without a matching open is ignored, and only the last one goes on. It drops the
    // lines and the selection but leaves focusedindex, so the caret's place outlasts closing.
    if (opened == 0 || --opened != 0)
        return;
    defrag();
    deletelines();
    startindex = endindex = originalindex = 0xFFFF;
    for (KXBlock *b : KXRing(blocks))
        b->close();
}

// The paragraph is reported before or after its runs, depending on the style. The first false from
// the visitor ends the walk and is passed up.
bool KXParagraph::visit(KXVisitStyle style, KXObjectVisitor *visitor)
{
    if (style == VS_CONTAINER_FIRST && !visitor->OnParagraph(this))
        return false;
    for (KXBlock *b : KXRing(blocks))
        if (!b->visit(style, visitor))
            return false;
    if (style == VS_CHILDREN_FIRST)
        return visitor->OnParagraph(this);
    return true;
}

void KXParagraph::resetfontindex(KXStack *oldstack)
{
    for (KXBlock *b : KXRing(blocks))
        b->resetfontindex(oldstack);
}

void KXParagraph::setselectionindex(uint16_t si, uint16_t ei, bool front, bool back)
{
    startindex = si;
    endindex = ei;
    state &= ~(PARA_FRONT | PARA_BACK);
    if (front)
        state |= PARA_FRONT;
    if (back)
        state |= PARA_BACK;
}

// Finds the run for an index in one of two ways. A plain lookup wants the run holding the byte at
// i and falls back to the last run. With forinsert it wants the run that typed text should join,
// and may add an empty run to the ring to provide one.
KXBlock *KXParagraph::indextoblock(uint16_t i, bool forinsert)
{
    if (i == 0xFFFF)
        i = 0;
    if (blocks == nullptr)
        inittext();
    if (!forinsert) {
        for (KXBlock *b : KXRing(blocks)) {
            uint16_t bi, bs;
            b->getindex(bi, bs);
            // The end is exclusive: with runs 0..5 and 5..9, index 5 belongs to the second. An
            // empty run never matches.
            if (bi <= i && i < bi + bs)
                return b;
        }
        return blocks->prev();
    }
    KXBlock *found = nullptr;
    for (KXBlock *b : KXRing(blocks)) {
        uint16_t bi, bs;
        b->getindex(bi, bs);
        if (bi > i)
            continue;
        if (i < bi + bs) {
            found = b;
            break;
        }
        // For inserting, a border belongs to the run that ends there: with runs 0..5 and 5..9,
        // index 5 gives the first. If an empty run sits at 5 between them, the search passes on to
        // that one.
        if (i == bi + bs) {
            KXBlock *n = b->next();
            uint16_t ni, ns;
            n->getindex(ni, ns);
            // An empty run that follows carries the style to type with.
            if (n == blocks || ns != 0) {
                found = b;
                break;
            }
        }
    }
    if (found == nullptr)
        return blocks->prev();
    if (found->getimagesource() == nullptr)
        return found;
    // Text never goes into an image's run.
    uint16_t bi, bs;
    found->getindex(bi, bs);
    // The caret is behind the image: the next run takes the text, or a new empty run does when the
    // image is last. The new run starts as a copy, which gives it the image run's style.
    if (i > bi) {
        if (found->next() != blocks)
            return found->next();
        KXBlock *e = new KXBlock(*found);
        e->freerefs();
        e->setindex(uint16_t(bi + bs), 0);
        found->append(e);
        if (opened != 0)
            e->open();
        return e;
    }
    // The caret is before an image that starts the paragraph, so an empty run is put in front of
    // it.
    if (found == blocks) {
        KXBlock *e = new KXBlock(*found);
        e->freerefs();
        e->setindex(0, 0);
        e->insertto(blocks);
        if (opened != 0)
            e->open();
        return e;
    }
    return found->prev();
}

// Inserts at the caret and, unless nosplit is set, starts a new paragraph at each newline. Returns
// false when the text went into this paragraph in one pass, with the caret behind it, and true
// when newlines split it or it had to go in by pieces.
bool KXParagraph::finsert(const KXString &given, bool nosplit)
{
    // The text is native. A Unicode run at the caret takes it as UTF-16 units: its bytes as they
    // are would pair up into other characters.
    KXString what = given;
    // Declared outside the if so that the converted bytes are still there when they are copied
    // into the text.
    std::vector<uint16_t> units;
    if (given.length != 0 && given.length < PARAGRAPH_MAX_JOIN &&
        indextoblock(focusedindex == 0xFFFF ? 0 : std::min(focusedindex, textsize), true)->getcharsize() ==
            2) {
        units.resize(given.length);
        for (uint32_t i = 0; i < given.length; i++)
            units[i] = KXmacromantounicode[uint8_t(given.sptr[i])];
        what = KXString(reinterpret_cast<const char *>(units.data()), uint32_t(units.size() * 2));
    }
    uint32_t n = what.length;
    if (uint32_t(textsize) + n >= PARAGRAPH_MAX_JOIN) {
        // In pieces from the end of the text, each in front of the last, while there is room.
        uint16_t caret = focusedindex;
        uint32_t remaining = n;
        while (remaining != 0) {
            // Worked out anew for each piece: a newline in the piece just inserted moves the text
            // behind it to another paragraph and so makes room here.
            uint32_t room = textsize >= PARAGRAPH_MAX_INSERT ? 0 : PARAGRAPH_MAX_INSERT - textsize;
            uint32_t m = std::min(room, remaining);
            if (m == 0)
                break;
            // With room for 100 of 250 bytes, the last 100 go in first. The caret is then put
            // back, so the next piece lands in front of them and the order is kept.
            finsert(KXString(what.sptr + remaining - m, m), nosplit);
            remaining -= m;
            focusedindex = caret;
        }
        return true;
    }
    gettext();
    uint16_t caret = focusedindex == 0xFFFF ? 0 : std::min(focusedindex, textsize);
    KXBlock *b = indextoblock(caret, true);
    // Grows in steps of 32 bytes: 10 bytes of text plus 5 new ones give 48, rounded down to 32.
    if (uint32_t(textsize) + n + 1 > buffersize)
        ensurecapacity((uint32_t(textsize) + n + 33) & ~31u);
    memmove(text + caret + n, text + caret, textsize - caret);
    if (n != 0)
        memcpy(text + caret, what.sptr, n);
    textsize = uint16_t(textsize + n);
    // The lines hold offsets of the text: they are laid out again.
    if (n != 0)
        notestale();
    // The run at the caret grows by n and the ones behind it move up by n, so the runs still cover
    // the text without gaps.
    b->moveindex(0, int32_t(n));
    for (KXBlock *r = b->next(); r != blocks; r = r->next())
        r->moveindex(int32_t(n), 0);

    if (!nosplit) {
        KXParagraph *current = this;
        // The end of the inserted text, counted in the current paragraph; newlines behind it were
        // there before and are left alone. Inserting "a\nb" at 2 in "xxyy" gives limit 5 and a
        // newline at 3. The split leaves "xxa" and "byy", and limit becomes 5 - 4 = 1, right
        // behind the "b".
        uint32_t limit = caret + n;
        bool splitdone = false;
        while (true) {
            uint16_t charsize = current->blocks != nullptr ? current->blocks->getcharsize() : 1;
            const char *lf = current->blocks->textstrchr(current->text, limit, '\n');
            if (lf == nullptr || charsize == 0)
                break;
            uint32_t at = uint32_t(lf - current->text);
            current->focusedindex = uint16_t(at);
            current->split();
            limit -= at + charsize;
            current = current->next();
            splitdone = true;
        }
        if (splitdone) {
            // The caret moves to the last paragraph made, behind the inserted text, and this one
            // gives up its selection.
            current->focusedindex = current->startindex = current->endindex = current->originalindex =
                uint16_t(limit);
            current->state &= ~(PARA_FRONT | PARA_BACK);
            startindex = endindex = originalindex = 0xFFFF;
            focusedindex = 0;
            state &= ~(PARA_FRONT | PARA_BACK);
            return true;
        }
    }
    focusedindex = startindex = endindex = originalindex = uint16_t(caret + n);
    state &= ~(PARA_FRONT | PARA_BACK);
    return false;
}

// Removes the bytes from si up to but not including ei. A range that is reversed or runs past the
// text is ignored, not clamped, and an empty one still collapses the selection to the caret.
void KXParagraph::deletestring(uint16_t si, uint16_t ei)
{
    if (ei > textsize || si > ei)
        return;
    uint16_t n = uint16_t(ei - si);
    // Deleting 2..5 moves a caret at 8 to 5 and one at 4 to 2. A caret of 0xFFFF is no position
    // and must not be shifted.
    if (focusedindex != 0xFFFF) {
        if (focusedindex >= ei)
            focusedindex = uint16_t(focusedindex - n);
        else if (focusedindex > si)
            focusedindex = si;
    }
    startindex = endindex = originalindex = focusedindex;
    if (n == 0)
        return;
    gettext();
    memmove(text + si, text + ei, textsize - ei);
    textsize = uint16_t(textsize - n);
    // Each run's ends map: before si unchanged, inside the range to si, after it down by n.
    auto mapped = [&](uint16_t x) { return x <= si ? x : (x >= ei ? uint16_t(x - n) : si); };
    for (KXBlock *b : KXRing(blocks)) {
        uint16_t bi, bs;
        b->getindex(bi, bs);
        // Deleting 2..5 turns a run of 3..9 into 2..6, which is the 4 bytes it had behind the
        // range. A run wholly inside becomes empty, and clearzeros() takes it out.
        uint16_t ni = mapped(bi), ne = mapped(uint16_t(bi + bs));
        b->setindex(ni, uint16_t(ne - ni));
    }
    clearzeros();
    notestale();
}

void KXParagraph::deleteselection()
{
    if (startindex != endindex && startindex != 0xFFFF && endindex != 0xFFFF) {
        // The caret goes to the start first, so deletestring() leaves it there. That call also
        // overwrites the selection members, but it works on its own copies of the two indexes.
        focusedindex = startindex;
        deletestring(startindex, endindex);
    }
    state &= ~(PARA_FRONT | PARA_BACK);
    startindex = endindex = originalindex = 0xFFFF;
}

// Cuts the paragraph at the caret and links the rest in as the next one. A newline right at the
// caret separates the two and is dropped: "ab\ncd" cut at 2 gives "ab" and "cd".
void KXParagraph::split()
{
    gettext();
    uint16_t caret = focusedindex == 0xFFFF ? 0 : std::min(focusedindex, textsize);
    KXBlock *b = indextoblock(caret, false);
    uint16_t skip = 0;
    if (caret < textsize) {
        KXBlock *at = indextoblock(caret, false);
        if (at->textcomparechar(text + caret, '\n'))
            skip = at->getcharsize();
    }
    uint16_t tailstart = uint16_t(std::min<uint32_t>(caret + skip, textsize));
    uint16_t tail = uint16_t(textsize - tailstart);

    KXParagraph *np = new KXParagraph;
    np->parent = parent;
    char *head = new char[std::max<uint16_t>(caret, 1)];
    // The head is copied out before the tail is moved down over it. The new paragraph keeps the
    // old buffer with its spare room, and this one gets a buffer just large enough.
    memcpy(head, text, caret);
    memmove(text, text + tailstart, tail);
    np->text = text;
    np->buffersize = buffersize;
    np->textsize = tail;
    text = head;
    buffersize = std::max<uint16_t>(caret, 1);
    textsize = caret;

    uint16_t bi, bs;
    b->getindex(bi, bs);
    uint16_t bend = uint16_t(bi + bs);
    KXBlock *copy = new KXBlock(*b);
    copy->setparent(np);
    // Goes in before the later runs so that it heads the new ring. It may end up empty, but it
    // ensures that the new paragraph has a run.
    copy->appendto(np->blocks);
    // The later runs go to the new paragraph.
    while (b->next() != blocks) {
        KXBlock *r = b->next();
        r->remove(blocks);
        r->setparent(np);
        uint16_t ri, rs;
        r->getindex(ri, rs);
        r->appendto(np->blocks);
        // Offsets now count from the tail's start. With runs 0..6 and 6..9 and a newline at 3, the
        // tail starts at 4: the first run keeps 0..3, its copy gets 0..2 and the second becomes
        // 2..5.
        r->setindex(ri >= tailstart ? uint16_t(ri - tailstart) : 0, rs);
    }
    copy->setindex(0, bend > tailstart ? uint16_t(bend - tailstart) : 0);
    b->setindex(bi, caret > bi ? uint16_t(caret - bi) : 0);
    if (opened != 0) {
        // The runs moved over are open already; the new copy is opened here.
        np->opened = 1;
        copy->open();
    }
    np->focusedindex = 0;
    append(np);
    deletelines();
}

// Appends the text and runs of the next paragraph, deletes it and leaves the caret at the seam.
// Returns false when the paragraph is alone in its ring or the sum would be too long. In a ring
// the last paragraph's next is the first, so callers must not ask to join the last one.
bool KXParagraph::join()
{
    KXParagraph *np = next();
    if (np == this)
        return false;
    if (uint32_t(textsize) + 1 + np->textsize > PARAGRAPH_MAX_JOIN)
        return false;
    gettext();
    np->gettext();
    uint16_t oldlength = textsize;
    if (uint32_t(textsize) + np->textsize > buffersize)
        ensurecapacity((uint32_t(buffersize) + np->textsize + 33) & ~31u);
    memcpy(text + textsize, np->text, np->textsize);
    textsize = uint16_t(textsize + np->textsize);
    focusedindex = oldlength;
    while (np->blocks != nullptr) {
        KXBlock *r = np->blocks;
        r->remove(np->blocks);
        r->setparent(this);
        uint16_t ri, rs;
        r->getindex(ri, rs);
        r->appendto(blocks);
        r->setindex(uint16_t(ri + oldlength), rs);
        // The moved runs must match this paragraph's state, not that of the one they came from.
        if (opened != 0 && np->opened == 0)
            r->open();
        else if (opened == 0 && np->opened != 0)
            r->close();
    }
    // Its runs are gone, so its destructor must find nothing left to close.
    np->opened = 0;
    delete np;
    clearzeros();
    deletelines();
    return true;
}

// Returns the range as a new paragraph that belongs to the caller, cut from a private copy so that
// this one's text and runs stay as they are. Indexes past the end are clamped.
KXParagraph *KXParagraph::copystring(uint16_t si, uint16_t ei)
{
    gettext();
    if (ei > textsize)
        ei = textsize;
    if (si > ei)
        si = ei;
    KXParagraph *c = new KXParagraph(*this);
    c->gettext();
    KXDLlist *ring = c;
    // The end is cut first because that leaves si valid: for 2..4 of "abcdef" the cuts give "abcd"
    // and "ef", then "ab" and "cd".
    c->focusedindex = ei;
    c->split();
    KXDLlist *after = c->next();
    after->remove(ring);
    delete after;
    c->focusedindex = si;
    c->split();
    KXParagraph *result = c->next();
    result->remove(ring);
    delete c;
    result->focusedindex = 0;
    return result;
}

KXParagraph *KXParagraph::cutline()
{
    gettext();
    // A missing caret, 0xFFFF, also counts as past the end, so there is nothing to cut. Otherwise
    // the text from the caret on leaves the ring as a paragraph the caller owns.
    if (focusedindex >= textsize)
        return nullptr;
    split();
    KXParagraph *np = next();
    KXDLlist *ring = this;
    np->remove(ring);
    return np;
}

// Applies one attribute to the bytes si..ei, cutting runs at both ends so that text outside keeps
// its own. For 3..6 in a run of 0..10 the run becomes 0..3, 3..6 and 6..10, and the middle one is
// changed. Attributes that runs do not hold are ignored.
void KXParagraph::setatts(uint16_t si, uint16_t ei, Properties which, const KXString &value, uint16_t fsize,
                          uint16_t fstyle, const KXColor *color, const char *colorname, int16_t shift,
                          bool imageplaceholder)
{
    const KXTextAttRow *row = KXF_textatt(which);
    if (row == nullptr || (row->holders & TA_RUN) == 0)
        return;
    Textatt_kind kind = row->kind;
    // Merging deletes runs, so it has to happen before b is looked up.
    defrag();
    gettext();
    if (ei > textsize)
        ei = textsize;
    if (si > ei)
        si = ei;
    bool didsplit = false;
    KXBlock *b = indextoblock(si, false);
    while (true) {
        uint16_t bi, bs;
        b->getindex(bi, bs);
        bool reopen = false;
        if (bi < si) {
            // The part from si on keeps the link (dropping it would lose the link of the rest
            // of the run) but not an image, which stands for one character.
            KXBlock *c = b->split(si);
            if (c->getflag(BF_HAS_IMAGE))
                c->setatts(P_IMAGESOURCE, KXString(), 0, 0);
            b = c;
            didsplit = true;
        } else if (b->getopened() != 0) {
            // Its colours and image are taken again after the change.
            b->close();
            reopen = true;
        }
        // Read again because b may now be the part split off at si.
        b->getindex(bi, bs);
        if (bi + bs > ei) {
            b->split(ei);
            didsplit = true;
        }
        switch (kind) {
        case TA_FORECOLOR:
            b->setcolor(color, colorname);
            break;
        case TA_BACKCOLOR:
            b->setbackcolor(color, colorname);
            break;
        case TA_SHIFT:
            b->setshift(shift);
            break;
        case TA_IMAGE:
            b->setatts(which, value, fsize, fstyle);
            if (imageplaceholder) {
                // An empty run behind the image gives text typed there a place of its own.
                KXBlock *e = new KXBlock(*b);
                e->freerefs();
                e->setindex(ei, 0);
                b->append(e);
                if (opened != 0)
                    e->open();
            }
            break;
        case TA_FONT:
        case TA_SIZE:
        case TA_STYLE:
        case TA_LINK:
            b->setatts(which, value, fsize, fstyle);
            break;
        default:
            break;
        }
        if (reopen)
            b->open();
        b->getindex(bi, bs);
        if (bi + bs >= ei)
            break;
        b = b->next();
        if (b == blocks)
            break;
    }
    if (didsplit)
        notestale();
}

namespace
{

// One colour of a run (read by get) against the colour of the range so far: the first run that
// has one gives it; TA_DIFF_COLOR of mixed is set when a run lacks it while another has it, or when two
// differ. True when the run has the colour.
bool mixcolor(const KXBlock *b, bool (KXBlock::*get)(KXColor &) const, bool first, bool &seen, KXColor &kept,
              uint16_t &mixed)
{
    KXColor c;
    if (!(b->*get)(c)) {
        if (seen)
            mixed |= TA_DIFF_COLOR;
        return false;
    }
    if (!seen) {
        if (!first)
            mixed |= TA_DIFF_COLOR;
        kept = c;
        seen = true;
    } else if (c.red != kept.red || c.green != kept.green || c.blue != kept.blue) {
        mixed |= TA_DIFF_COLOR;
    }
    return true;
}

} // namespace

// On entry fname, fsize and fstyle hold the defaults, used for runs without a font of their own;
// on return they hold the first run's values. The colours and the shift are written only if some
// run has them. Returns whether a run in the range sets anything itself, and mixed tells which
// attributes differ.
bool KXParagraph::getatts(uint16_t si, uint16_t ei, const char *&fname, uint16_t &fsize, uint16_t &fstyle,
                          KXColor &color, KXColor &backcolor, int16_t &shift, uint16_t &mixed)
{
    gettext();
    mixed = 0;
    uint16_t last = std::min(ei, textsize);
    KXBlock *b = indextoblock(si, false);
    uint16_t bi, bs;
    b->getindex(bi, bs);
    // An empty range at the start of a run: the style typed text would take.
    if (si == last && b != blocks && bi == si && bs != 0)
        b = b->prev();
    // The first run overwrites the parameters, while later runs may still need the defaults.
    const char *dname = fname;
    uint16_t dsize = fsize, dstyle = fstyle;
    bool have = false, first = true;
    bool colorseen = false, backseen = false, shiftseen = false;
    while (true) {
        const char *n;
        uint16_t s, st;
        if (b->getatts(n, s, st)) {
            have = true;
        } else {
            n = dname;
            s = dsize;
            st = dstyle;
        }
        if (first) {
            fname = n;
            fsize = s;
            fstyle = st;
        } else {
            // Equal pointers, two nulls included, settle it without strcmp, which must not be
            // given a null.
            if (n != fname && (n == nullptr || fname == nullptr || strcmp(n, fname) != 0))
                mixed |= TA_DIFF_FONT;
            if (s != fsize)
                mixed |= TA_DIFF_SIZE;
            if (st != fstyle)
                mixed |= TA_DIFF_STYLE;
        }
        // Both colours report through the same flag, so a caller cannot tell from mixed which of
        // them differs.
        have |= mixcolor(b, &KXBlock::getcolor, first, colorseen, color, mixed);
        have |= mixcolor(b, &KXBlock::getbackcolor, first, backseen, backcolor, mixed);
        int16_t sh;
        if (b->getshift(sh)) {
            have = true;
            if (!shiftseen) {
                // An earlier run had no shift, so the range is mixed even though this is the first
                // value seen.
                if (!first)
                    mixed |= TA_DIFF_SHIFT;
                shift = sh;
                shiftseen = true;
            } else if (sh != shift) {
                mixed |= TA_DIFF_SHIFT;
            }
        } else if (shiftseen) {
            mixed |= TA_DIFF_SHIFT;
        }
        first = false;
        b->getindex(bi, bs);
        if (bi + bs >= last)
            break;
        b = b->next();
        if (b == blocks)
            break;
    }
    return have;
}

// Marks whole runs and splits none: a run that only partly lies in the range is marked from end to
// end.
void KXParagraph::setvisited(uint16_t si, uint16_t ei, bool visited)
{
    KXBlock *b = indextoblock(si, false);
    while (true) {
        b->setvisited(visited);
        uint16_t bi, bs;
        b->getindex(bi, bs);
        if (bi + bs >= ei)
            break;
        b = b->next();
        if (b == blocks)
            break;
    }
}

bool KXParagraph::getvisited(uint16_t i)
{
    // At or past the end of the text the last run answers, here and in the two lookups below.
    return indextoblock(i, false)->getflag(BF_VISITED);
}

const char *KXParagraph::getlinktext(uint16_t i)
{
    return indextoblock(i, false)->getlinktext();
}

const char *KXParagraph::getimagesource(uint16_t i)
{
    return indextoblock(i, false)->getimagesource();
}

// ---- word boundaries ----

namespace
{

// The character at index i as a code point; -1 outside the text.
int32_t wordcharat(KXParagraph *p, int32_t i)
{
    // Tested before the cast, which would turn -1 into 65535.
    if (i < 0 || i >= int32_t(p->gettextsize()))
        return -1;
    return p->indextoblock(uint16_t(i), false)->getcharatindex(uint16_t(i));
}

// The index of the character after (or before) the one at i: past the text's end (or -1) when
// there is none.
int32_t wordnext(KXParagraph *p, int32_t i)
{
    if (i < 0)
        return 0;
    // One past the size, which wordcharat() answers with -1, so the text's edges need no special
    // case in the searches below.
    if (i >= int32_t(p->gettextsize()))
        return int32_t(p->gettextsize()) + 1;
    return i + p->indextoblock(uint16_t(i), false)->getcharsize();
}

int32_t wordprev(KXParagraph *p, int32_t i)
{
    if (i <= 0)
        return -1;
    // The step comes from the run holding the byte before i, since character sizes can differ at a
    // border. With one-byte text in 0..3 and two-byte text behind it, 5 steps to 3 and 3 steps to
    // 2.
    int32_t step = p->indextoblock(uint16_t(i - 1), false)->getcharsize();
    return i - step < 0 ? 0 : i - step;
}

} // namespace

// Walks back from i until a word boundary lies between the character before and the one at the
// position, looking at one more character on either side. An i already on a boundary comes back
// unchanged, and the start of the text ends the search. In "one two", 6 leads to 4.
uint16_t KXParagraph::findwordbreakbefore(uint16_t i)
{
    gettext();
    int32_t at = std::min<int32_t>(i, textsize);
    while (at > 0) {
        int32_t before = wordprev(this, at);
        if (KXUnicodeCanBreakWordBetween(wordcharat(this, wordprev(this, before)), wordcharat(this, before),
                                         wordcharat(this, at), wordcharat(this, wordnext(this, at))))
            break;
        at = before;
    }
    return uint16_t(at);
}

// Walks forward until a boundary follows the character at the position. The result is the index of
// that character, not of the boundary behind it: from 0 in "one two" it is 2, the "e". An i at or
// past the end gives the text's size.
uint16_t KXParagraph::findwordbreakafter(uint16_t i)
{
    gettext();
    int32_t at = std::min<int32_t>(i, textsize);
    while (at < int32_t(textsize)) {
        int32_t after = wordnext(this, at);
        if (after >= int32_t(textsize) ||
            KXUnicodeCanBreakWordBetween(wordcharat(this, wordprev(this, at)), wordcharat(this, at),
                                         wordcharat(this, after), wordcharat(this, wordnext(this, after))))
            break;
        at = after;
    }
    return uint16_t(at);
}
