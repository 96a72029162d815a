// KXField: the editing actions of the keys. Two key tables turn a key into an action (the
// standard table, read in its second column while Command is down, and the table used while
// Control is down); each action inserts, deletes, splits, moves the caret, scrolls or uses the
// clipboard, and the edits leave undo records that undo and redo them. Also typing text as keys
// and the input-method composition.
#include "field.h"

#include "fieldcaret.h"
#include "fieldtext.h"

#include "block.h"
#include "card.h"
#include "dispatch.h"
#include "line.h"
#include "messagenames.h"
#include "paragraph.h"
#include "stack.h"
#include "uidc.h"
#include "undolist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace kxfield;

// The composition's state is static: one composition is in progress at a time for all the fields
// together.
bool KXField::composing = false;
// Where the composed text starts in the field; it has a meaning only while composelength is not 0.
int32_t KXField::composeoffset = 0;
// In the field's offsets, not in the bytes handed in; 0 while nothing has been put in yet.
uint16_t KXField::composelength = 0;
// Counted from composeoffset; getcompositionrect uses it when asked for offset -1.
uint16_t KXField::composecursorindex = 0;
uint8_t KXField::composeconvertingsi = 0;
uint8_t KXField::composeconvertingei = 0;

namespace
{

// One row of a key table: a key and its action plain (or with Control) and with Command.
struct Keytranslation {
    // 0 ends a table, so no row can stand for a key numbered 0.
    uint32_t key;
    uint8_t plain;
    uint8_t command;
};

// The action numbers.
enum : uint8_t {
    // Also what trans_lookup gives for a key without a row, which is how ordinary characters come
    // to be typed.
    FT_INSERT = 0,
    FT_DELBCHAR = 1,
    FT_DELBWORD = 2,
    FT_DELFCHAR = 3,
    FT_DELFWORD = 4,
    FT_HELP = 5,
    FT_UNDO = 6,
    FT_CUT = 7,
    FT_CUTLINE = 8,
    FT_COPY = 9,
    FT_PASTE = 10,
    FT_TAB = 11,
    FT_FOCUSFIRST = 12,
    FT_FOCUSLAST = 13,
    FT_FOCUSNEXT = 14,
    FT_FOCUSPREV = 15,
    FT_PARAGRAPH = 16,
    FT_LEFTCHAR = 17,
    FT_LEFTWORD = 18,
    FT_RIGHTCHAR = 19,
    FT_RIGHTWORD = 20,
    FT_UP = 21,
    FT_DOWN = 22,
    FT_PAGEUP = 23,
    FT_PAGEDOWN = 24,
    // In text the same as FT_BOS, but a list treats the two differently: this one goes to a line
    // near the top of the view, while FT_BOS does nothing there.
    FT_BOL = 25,
    FT_EOL = 26,
    FT_BOS = 27,
    FT_BACKSENTENCE = 28,
    FT_BOP = 29,
    FT_BOF = 30,
    FT_EOS = 31,
    FT_FORWARDSENTENCE = 32,
    FT_EOP = 33,
    FT_EOF = 34,
    FT_CENTER = 35,
    FT_SCROLLUP = 36,
    FT_SCROLLDOWN = 37,
    FT_SCROLLRIGHT = 38,
    FT_SCROLLLEFT = 39,
};

// The standard keys: the action plain and with Command.
const Keytranslation std_keys[] = {
    {0xFF50, FT_BOS, FT_BOF},
    {0xFF51, FT_LEFTCHAR, FT_LEFTWORD},
    {0xFF52, FT_UP, FT_BOF},
    {0xFF53, FT_RIGHTCHAR, FT_RIGHTWORD},
    {0xFF54, FT_DOWN, FT_EOF},
    {0xFF55, FT_PAGEUP, FT_PAGEUP},
    {0xFF56, FT_PAGEDOWN, FT_PAGEDOWN},
    {0xFF60, FT_EOL, FT_FOCUSLAST},
    {0xFF57, FT_EOS, FT_EOF},
    {0xFF08, FT_DELBCHAR, FT_DELBWORD},
    {0xFFFF, FT_DELFCHAR, FT_DELFWORD},
    {0xFF63, FT_INSERT, FT_COPY},
    {0xFF09, FT_TAB, FT_TAB},
    {0xFF0D, FT_PARAGRAPH, FT_FOCUSNEXT},
    {0xFF8D, FT_PARAGRAPH, FT_FOCUSNEXT},
    {0x43, FT_INSERT, FT_COPY},
    {0x63, FT_INSERT, FT_COPY},
    {0x56, FT_INSERT, FT_PASTE},
    {0x76, FT_INSERT, FT_PASTE},
    {0x58, FT_INSERT, FT_CUT},
    {0x78, FT_INSERT, FT_CUT},
    {0x5A, FT_INSERT, FT_UNDO},
    {0x7A, FT_INSERT, FT_UNDO},
    {0x1004FF6A, FT_HELP, FT_HELP},
    {0x1004FF03, FT_CUT, FT_CUT},
    {0x1004FF02, FT_COPY, FT_COPY},
    {0x1004FF04, FT_PASTE, FT_PASTE},
    {0x1004FF65, FT_UNDO, FT_UNDO},
    {0xFF1D, FT_SCROLLUP, FT_INSERT},
    {0xFF1C, FT_SCROLLDOWN, FT_INSERT},
    {0xFF1E, FT_SCROLLRIGHT, FT_INSERT},
    {0xFF1F, FT_SCROLLLEFT, FT_INSERT},
    {0xFFBE, FT_UNDO, FT_UNDO},
    {0xFFBF, FT_CUT, FT_CUT},
    {0xFFC0, FT_COPY, FT_COPY},
    {0xFFC1, FT_PASTE, FT_PASTE},
    {0, 0, 0},
};

// The keys with Control held (only the first action is read).
const Keytranslation emacs_keys[] = {
    {0xFF50, FT_FOCUSFIRST, 0}, {0xFF51, FT_LEFTWORD, 0},
    {0xFF52, FT_FOCUSPREV, 0},  {0xFF53, FT_RIGHTWORD, 0},
    {0xFF54, FT_FOCUSNEXT, 0},  {0xFF55, FT_PAGEUP, 0},
    {0xFF56, FT_PAGEDOWN, 0},   {0xFF60, FT_FOCUSLAST, 0},
    {0xFF57, FT_FOCUSLAST, 0},  {0xFF08, FT_DELBWORD, 0},
    {0xFFFF, FT_DELBWORD, 0},   {0xFF63, FT_COPY, 0},
    {0xFF09, FT_TAB, 0},        {0xFF89, FT_TAB, 0},
    {0xFF0D, FT_FOCUSNEXT, 0},  {0xFF8D, FT_FOCUSNEXT, 0},
    {0x41, FT_BOS, 0},          {0x61, FT_BOS, 0},
    {0x42, FT_LEFTCHAR, 0},     {0x62, FT_LEFTCHAR, 0},
    {0x44, FT_DELFCHAR, 0},     {0x64, FT_DELFCHAR, 0},
    {0x45, FT_EOS, 0},          {0x65, FT_EOS, 0},
    {0x46, FT_RIGHTCHAR, 0},    {0x66, FT_RIGHTCHAR, 0},
    {0x48, FT_DELBCHAR, 0},     {0x68, FT_DELBCHAR, 0},
    {0x4B, FT_CUTLINE, 0},      {0x6B, FT_CUTLINE, 0},
    {0x4C, FT_CENTER, 0},       {0x6C, FT_CENTER, 0},
    {0x4E, FT_DOWN, 0},         {0x6E, FT_DOWN, 0},
    {0x50, FT_UP, 0},           {0x70, FT_UP, 0},
    {0x56, FT_PAGEDOWN, 0},     {0x76, FT_PAGEDOWN, 0},
    {0x59, FT_PASTE, 0},        {0x79, FT_PASTE, 0},
    {0x5B, FT_BOS, 0},          {0x5D, FT_EOS, 0},
    {0x1004FF6A, FT_HELP, 0},   {0x1004FF03, FT_CUT, 0},
    {0x1004FF02, FT_COPY, 0},   {0x1004FF04, FT_PASTE, 0},
    {0x1004FF65, FT_UNDO, 0},   {0xFF1D, FT_INSERT, 0},
    {0xFF1C, FT_INSERT, 0},     {0xFF1E, FT_INSERT, 0},
    {0xFF1F, FT_INSERT, 0},     {0xFFBE, FT_UNDO, 0},
    {0xFFBF, FT_CUT, 0},        {0xFFC0, FT_COPY, 0},
    {0xFFC1, FT_PASTE, 0},      {0, 0, 0},
};

// The first row with the key wins, so a second row for the same key would have no effect.
uint8_t trans_lookup(const Keytranslation *table, uint32_t key, bool second)
{
    for (const Keytranslation *row = table; row->key != 0; row++)
        if (row->key == key)
            return second ? row->command : row->plain;
    return FT_INSERT;
}

// The number of characters of a ring of paragraphs as text: the lengths plus the line ends
// between them.
uint32_t ringlength(KXDLlist *ring)
{
    if (ring == nullptr)
        return 0;
    KXParagraph *first = static_cast<KXParagraph *>(ring);
    uint32_t n = 0;
    for (KXParagraph *p : KXRing(first))
        n += uint32_t(p->gettextsize()) + 1;
    // The last paragraph has no line end after it: sizes of 2 and 1 give 3 + 2 - 1 = 4, and a
    // single empty paragraph gives 0.
    return n - 1;
}

// Copies the paragraphs in order into a new ring that belongs to the caller. Undo uses it to put
// text into the field while the record keeps its own ring.
KXParagraph *copyring(KXDLlist *ring)
{
    if (ring == nullptr)
        return nullptr;
    KXParagraph *first = static_cast<KXParagraph *>(ring);
    KXParagraph *copy = nullptr;
    for (KXParagraph *p : KXRing(first)) {
        KXParagraph *c = new KXParagraph(*p);
        c->appendto(copy);
    }
    return copy;
}

// Each item is unlinked before it is deleted, and remove moves ring on through the reference, so
// the caller's pointer ends up null.
void freering(KXDLlist *&ring)
{
    while (ring != nullptr) {
        KXDLlist *item = ring;
        item->remove(ring);
        delete item;
    }
}

} // namespace

// Control is tested first: with both keys down the Control table decides and Command is ignored.
uint8_t KXField::translatekey(uint32_t key, bool control, bool command)
{
    if (control)
        return trans_lookup(emacs_keys, key, false);
    return trans_lookup(std_keys, key, command);
}

// ---- edits and their undo records ----

void KXField::saveundo(uint8_t kind, int32_t index, uint32_t count, KXParagraph *text, bool newline)
{
    // The text belongs to this method from the call on: it goes into the record, or is freed here
    // when there is no undo list.
    if (KXundos == nullptr) {
        KXDLlist *ring = text;
        freering(ring);
        return;
    }
    // The record held so far is given up, so one edit can be undone at a time.
    KXundos->freestate();
    _Ustruct *us = new _Ustruct;
    // The kinds, as undo reads them: 4 is deleted text (in ptr, or a lone line break when newline
    // is set), 5 the same after it was put back, 6 typed text of count characters with what it
    // replaced in ptr, and 7 text moved to index from oldindex.
    us->type = kind;
    us->ud.text.index = uint32_t(std::max(index, 0));
    us->ud.text.oldindex = 0;
    us->ud.text.count = count;
    us->ud.text.newline = newline ? 1 : 0;
    us->ptr = text;
    KXundos->savestate(this, us);
}

// The step that the editing actions share: replaces start..end, leaves the caret after the new
// text and makes the field the active one. It records no undo, so a caller that wants one must
// copy the old text before the call.
void KXField::replaceedit(int32_t start, int32_t end, const KXString &text)
{
    if (paras == nullptr)
        return;
    changed = true;
    // The found box is kept as offsets, which need not fit the text after the edit.
    if (KXfoundfield == this)
        clearfound();
    int32_t length = textlength();
    // An end before start is raised to it, so such a call inserts without deleting.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (opentext(0) == paras) {
        // An edit inside one paragraph that makes no new one (typing, deleting in a line) lays
        // out and draws only that paragraph's changed lines.
        layout();
        int32_t ps;
        int64_t top;
        KXParagraph *p = locate(start, ps, top);
        // The end may lie at the paragraph's last offset but not past it. For a paragraph at 10 of
        // size 5, an end of 15 stays here, while 16 takes in the line break, joins two paragraphs
        // and needs the slower way below.
        if (end - ps <= int32_t(p->gettextsize()) &&
            (text.length == 0 || memchr(text.sptr, '\n', text.length) == nullptr)) {
            int32_t caret = replaceinparagraph(p, ps, top, start, end, text);
            setrange(caret, caret);
            KXactivefield = this;
            return;
        }
    }
    // The general way: the edit may join or split paragraphs, so the text is closed again as a
    // whole and all of the field is redrawn.
    KXParagraph *ring = opentext(0);
    int32_t caret = KXF_replacetext(ring, start, end, text);
    closetext(0, ring, true);
    setrange(caret, caret);
    KXactivefield = this;
    redrawme(rect, false);
}

// Edits within p and redraws as little as it can. It relies on the caller having laid the text
// out, on ps and top being p's own start and top, on start..end lying within p and on text holding
// no line break. Returns the caret as an offset in the field.
int32_t KXField::replaceinparagraph(KXParagraph *p, int32_t ps, int64_t top, int32_t start, int32_t end,
                                    const KXString &text)
{
    const KXParagraphChanges &c = KXparagraphchanges;
    int32_t length = textlength();
    // Height, ascent and descent from before the edit are compared with the new ones further down,
    // to tell whether more than the changed lines has to be drawn.
    uint32_t oldheight = p->getheight(linestep);
    uint16_t oldascent = maxascent, olddescent = maxdescent;
    int32_t oldsize = p->gettextsize();
    // The lines' dirty marks say what this edit changed.
    p->clean();
    KXParagraph *one = p;
    // The paragraph is edited as if it were a whole text, so offsets lose ps on the way in and the
    // result gets it back: 12 in a paragraph starting at 10 goes in as 2.
    int32_t caret = ps + KXF_replacetext(one, start - ps, end - ps, text);
    // The paragraph keeps its start and its top: the look-ups stay valid with the new length.
    spotpara = p;
    spotring = lengthring = paras;
    spotstart = ps;
    spottop = top;
    spotstructure = lengthstructure = c.structure;
    spotedits = lengthedits = c.edits;
    spotstep = linestep;
    // length was taken before the edit: a text of 100 whose paragraph grows from 20 to 23 is now
    // 103.
    spotlength = length + int32_t(p->gettextsize()) - oldsize;
    // Laying the paragraph out again changes neither its start nor the heights above it.
    layout();
    // Laying out may itself raise the edit count and change linestep, so both stamps are taken
    // again; with the earlier ones the look-ups would seem out of date.
    spotedits = lengthedits = c.edits;
    spotstep = linestep;
    // The lines that hold the edited text are drawn again even where their breaks stayed.
    p->marklines(uint16_t(std::clamp<int32_t>(start - ps, 0, p->gettextsize())),
                 uint16_t(std::clamp<int32_t>(caret - ps, 0, p->gettextsize())));
    KXRectangle f = getfrect();
    // The paragraph's top on the screen, by the same sum that drawrect uses; the two have to agree
    // or the wrong strip is redrawn.
    int64_t y = int64_t(f.y) + topmargin - scrolly - 6 + top;
    int64_t bottom = int64_t(f.y) + f.height;
    bool fixed = linestep != 0;
    int64_t from = INT64_MAX, to = INT64_MIN;
    int64_t lt = y;
    KXLine *lines = p->getlines();
    // Gathers one strip from the first dirty line to the last, with any clean lines between them.
    // Four lines of 20 from y = 100 with the second and fourth dirty give 120..180.
    for (uint32_t k = 0; k < p->getlinecount(); k++) {
        int64_t h = fixed ? int64_t(maxascent) + maxdescent : lines[k].getheight();
        if (lines[k].getdirtywidth() != 0) {
            from = std::min(from, lt);
            to = std::max(to, lt + h);
        }
        lt += h;
    }
    p->clean();
    if (fixed && (maxascent != oldascent || maxdescent != olddescent)) {
        // Every line of a field of fixed line heights is placed by the tallest.
        from = f.y;
        to = bottom;
    } else if (p->getheight(linestep) != oldheight) {
        // The paragraphs below move: from the first changed line down.
        if (from == INT64_MAX)
            from = y;
        to = bottom;
    }
    // With no dirty line and no change of height, from is still the largest value and to the
    // smallest, so nothing is redrawn.
    if (from >= to)
        return caret;
    // Two pixels more above and below for glyphs that reach past their line.
    from = std::max<int64_t>(from - 2, int64_t(f.y) - 2);
    to = std::min<int64_t>(to + 2, bottom + 2);
    // True after the clamping when the change lies wholly above or below the visible text.
    if (from >= to)
        return caret;
    KXRectangle r = {int16_t(std::clamp<int64_t>(int64_t(f.x) - 2, INT16_MIN, INT16_MAX)),
                     int16_t(std::clamp<int64_t>(from, INT16_MIN, INT16_MAX)),
                     uint16_t(std::clamp<int64_t>(int64_t(f.width) + 4, 0, UINT16_MAX)),
                     uint16_t(std::clamp<int64_t>(to - from, 0, UINT16_MAX))};
    r = KXU_intersect_rect(r, rect);
    if (r.width != 0 && r.height != 0)
        redrawme(r, false);
    return caret;
}

// Deletes the selection as an undoable edit. The result says whether the field was ready for an
// edit, not whether text went: with force an empty selection gives true and deletes nothing.
bool KXField::deleteselectionedit(bool force)
{
    if (opened == 0 || paras == nullptr)
        return false;
    if (selstart == selend && !force)
        return false;
    if (selecting)
        endselection();
    if (selstart != selend) {
        // Copied because replaceedit moves selstart and selend to the caret.
        int32_t s = selstart;
        int32_t e = selend;
        saveundo(4, s, 0, copyparagraphs(0, s, e), false);
        replaceedit(s, e, KXString("", 0));
    }
    return true;
}

// Puts text in place of the selection, for typing as well as for composing. Typed text gets an
// undo record or lengthens the last one; composed text gets none and has its place remembered
// instead, so that the next composition can replace it.
void KXField::finsert(const KXString &text)
{
    if (text.length == 0 || opened == 0 || paras == nullptr)
        return;
    removecursor();
    // The earlier composition goes first, since taking it out moves the caret back to where it
    // began and the selection is read just after.
    if (composing)
        deletecomposition();
    int32_t s = selstart;
    int32_t e = selend;
    // The copy must be made before replaceedit, which destroys the selected text.
    KXParagraph *replaced = nullptr;
    if (s != e && !composing)
        replaced = copyparagraphs(0, s, e);
    replaceedit(s, e, text);
    // What went in, in the field's offsets (native text in a Unicode run takes two a character).
    uint32_t count = uint32_t(std::max(selend - s, 0));
    if (composing) {
        // deletecomposition finds the text by these two values alone, so they are set after each
        // insertion.
        composeoffset = s;
        composelength = uint16_t(std::min<uint32_t>(count, UINT16_MAX));
        KXDLlist *ring = replaced;
        freering(ring);
        replacecursor(true, true);
        return;
    }
    // Typing on from where the last typing of this field ended is one undo step with it.
    _Ustruct *us = KXundos != nullptr ? KXundos->getstate() : nullptr;
    // Typing at 5 leaves a record with index 5 and count 1; the next character goes in at 6 = 5 +
    // 1, so the count becomes 2. Typing over a selection starts a new record, as that has its own
    // replaced text to hold.
    if (replaced == nullptr && us != nullptr && KXundos->getobject() == this && us->type == 6 &&
        int64_t(us->ud.text.index) + us->ud.text.count == s)
        us->ud.text.count += count;
    else
        saveundo(6, s, count, replaced, false);
    replacecursor(true, true);
}

// Deletes the selection if there is one, otherwise a character or word beside the caret. Both
// directions end up as a range s..e, with the text copied for undo before it goes.
void KXField::fdel(uint8_t action)
{
    // With this modifier, which fmove calls shift, the delete keys cut instead.
    if (KXmodifierstate & 1) {
        cuttext();
        return;
    }
    removecursor();
    if (selstart != selend) {
        deleteselectionedit(false);
        replacecursor(true, true);
        return;
    }
    // From here on positions are split into the paragraph's start ps and the offset i within it:
    // at 14 in a paragraph starting at 10, i is 4.
    int32_t at = selstart;
    int32_t ps;
    KXParagraph *p = paragraphat(paras, at, ps);
    uint16_t i = uint16_t(std::clamp<int32_t>(at - ps, 0, p->gettextsize()));
    bool backward = action == FT_DELBCHAR || action == FT_DELBWORD;
    if (backward && i == 0) {
        // At a paragraph's start the line break before it goes.
        if (p != paras) {
            // A line break has no text to copy, so the record says newline with a null ptr, and
            // undo puts a "\n" back. At the start of the first paragraph there is nothing to
            // delete.
            saveundo(4, at - 1, 0, nullptr, true);
            replaceedit(at - 1, at, KXString("", 0));
        }
    } else if (!backward && i == p->gettextsize()) {
        if (p->next() != paras) {
            saveundo(4, at, 0, nullptr, true);
            replaceedit(at, at + 1, KXString("", 0));
        }
    } else {
        uint16_t to = action == FT_DELBCHAR   ? prevchar(p, i)
                      : action == FT_DELBWORD ? wordleft(p, i)
                      : action == FT_DELFCHAR ? nextchar(p, i)
                                              : wordright(p, i);
        // to lies before i when deleting backwards and after it when deleting forwards. With ps
        // 10, i 5 and a word starting at 2, the range is 12..15.
        int32_t s = ps + std::min(i, to);
        int32_t e = ps + std::max(i, to);
        if (s != e) {
            saveundo(4, s, 0, copyparagraphs(0, s, e), false);
            replaceedit(s, e, KXString("", 0));
        }
    }
    replacecursor(true, true);
}

void KXField::freturn()
{
    if (getflag(F_AUTO_TAB)) {
        // On the last line that shows whole, Return goes on to the next control.
        KXRectangle r = getcaretrect();
        // True when another line of the caret line's height would not fit. With a field at 0, a
        // height of 100 and lines of 20, a caret line at 80 gives 100 < 120 and moves on, while
        // one at 60 gives 100 < 100 and still gets a line break.
        if (int32_t(rect.y) + getfheight() < int32_t(r.y) + 2 * int32_t(r.height)) {
            KXCard *card = getcard();
            if (card != nullptr)
                card->kfocusnext(false);
            return;
        }
    }
    removecursor();
    deleteselectionedit(false);
    // Read after the deletion, which leaves the caret at the start of what was selected.
    int32_t at = selstart;
    replaceedit(at, at, KXString("\n", 1));
    replacecursor(true, true);
}

void KXField::ftab(const char *string)
{
    // A handler that returns ES_NORMAL has dealt with the key, and neither the focus nor the text
    // changes.
    if (message(KXM_tab_key, KXString(string != nullptr ? string : "")) == ES_NORMAL)
        return;
    // A tab character goes in only where F_TABS is set and the text is not locked; elsewhere the
    // key moves the focus, backwards with shift.
    if (!getflag(F_TABS) || getflag(F_LOCK_TEXT)) {
        KXCard *card = getcard();
        if (card != nullptr) {
            if (KXmodifierstate & 1)
                card->kfocusprev(false);
            else
                card->kfocusnext(false);
        }
        return;
    }
    finsert(KXString("\t", 1));
}

void KXField::fscroll(uint8_t action)
{
    int32_t direction = action == FT_SCROLLDOWN || action == FT_SCROLLRIGHT ? 1 : -1;
    // Shift swaps the axis: FT_SCROLLDOWN with it scrolls sideways by a share of the width, and
    // FT_SCROLLRIGHT scrolls down.
    bool horizontal = ((KXmodifierstate & 1) != 0) != (action == FT_SCROLLRIGHT || action == FT_SCROLLLEFT);
    if (horizontal) {
        // A step is 15 percent of the size, cut towards zero so that both directions move alike:
        // 130 gives 19 or -19.
        hscroll(int32_t(std::trunc(direction * double(getfwidth()) * 15 / 100)), true);
        resetscrollbars(true);
        scrolled(scrollx);
    } else {
        vscroll(int32_t(std::trunc(direction * double(getfheight()) * 15 / 100)), true);
        resetscrollbars(true);
        scrolled(scrolly);
    }
}

// Moves the hilite of a list or the caret of a text. For text it works out a target offset first
// and applies it at the end, as a plain caret or, with shift, as the moving end of a selection.
void KXField::fmove(uint8_t action)
{
    if (opened == 0 || paras == nullptr)
        return;
    bool shift = (KXmodifierstate & 1) != 0;
    const char *fname;
    uint16_t textheight, fsize, fstyle;
    KXFontStruct *font = nullptr;
    getfontatts(fname, textheight, fsize, fstyle, font);
    // A page is one line less than the text area, so that a line of the old view stays in sight.
    int32_t pageheight = int32_t(getfheight()) - textheight;
    if (getflag(F_LIST_BEHAVIOR)) {
        // A list moves its hilite: to the line next to the focused one, to the line a page of
        // the text area (less a line) away, or to the first or last line in view; then the
        // line scrolls into view.
        layout();
        int32_t count = 0;
        int32_t current = -1;
        int64_t currenttop = 0;
        int64_t top = 0;
        for (KXParagraph *p : KXRing(paras)) {
            bool hilited = (p->getstate() & (PARA_FRONT | PARA_BACK)) != 0;
            // With several lines hilited the one at selanchor counts as focused, and failing that
            // the first; current stays -1 when none is.
            if (hilited && (current < 0 || count == selanchor)) {
                current = count;
                currenttop = top;
            }
            top += p->getheight(linestep);
            count++;
        }
        int32_t line = std::max(current, 0);
        KXRectangle f = getfrect();
        // Points are taken in the text's own coordinates (0: the top of the first line): the
        // focused line's top is topmargin - scrolly + its offset in the text, and a point y of
        // the field lies at y - border - focus border + 6 - topmargin + scrolly.
        int64_t inset = int64_t(f.y) - rect.y;
        int64_t y = 0;
        bool bypoint = true;
        switch (action) {
        case FT_LEFTCHAR:
        case FT_UP:
            // With nothing hilited, up and down both begin at the first line.
            line = current < 0 ? 0 : line - 1;
            bypoint = false;
            break;
        case FT_RIGHTCHAR:
        case FT_DOWN:
            line = current < 0 ? 0 : line + 1;
            bypoint = false;
            break;
        case FT_PAGEUP:
            y = currenttop - pageheight + 6 - inset;
            break;
        case FT_PAGEDOWN:
            y = currenttop + pageheight + 6 - inset;
            break;
        case FT_BOL:
            y = int64_t(textheight) - inset - topmargin + scrolly + 6;
            break;
        case FT_EOL:
            y = int64_t(getfheight()) - textheight - inset - topmargin + scrolly + 6;
            break;
        default:
            // The remaining actions leave a list as it is.
            return;
        }
        if (bypoint) {
            // The line at that point; above the text the first, below it the last.
            line = 0;
            int64_t bottom = 0;
            for (KXParagraph *p : KXRing(paras)) {
                bottom += p->getheight(linestep);
                if (y < bottom)
                    break;
                line++;
            }
        }
        // Keeps the first and last lines as stops; a point below the text has left line equal to
        // count.
        line = std::clamp(line, 0, count - 1);
        int32_t n = 0;
        for (KXParagraph *p : KXRing(paras)) {
            // Goes over every line, so that a hilite of several lines shrinks to the one chosen.
            p->setselectionindex(0xFFFF, 0xFFFF, n == line, n == line);
            n++;
        }
        // In a list the anchor is a line number, not a text offset.
        selanchor = line;
        KXactivefield = this;
        extendlines = extendwords = extend = false;
        contiguous = true;
        showline(line);
        redrawme(rect, false);
        message(KXM_selection_changed);
        return;
    }
    removecursor();
    if (shift) {
        // Set for this call only: at the end it leads to dropping the undo record and sending the
        // selection message, and is then cleared.
        selecting = true;
        extend = true;
    } else if ((action == FT_LEFTCHAR || action == FT_RIGHTCHAR) && selstart != selend) {
        // Without shift, left and right just close the selection at their side: 5..9 gives 5 or 9,
        // with no further step.
        int32_t i = action == FT_LEFTCHAR ? selstart : selend;
        setrange(i, i);
        redrawme(rect, false);
        replacecursor(true, true);
        return;
    } else if (selstart != selend) {
        // Any other move first closes the selection at the caret and then goes on from there.
        int32_t c = getcaret();
        setrange(c, c);
        redrawme(rect, false);
    }
    int32_t caret = getcaret();
    int32_t ps;
    KXParagraph *p = paragraphat(paras, caret, ps);
    uint16_t i = uint16_t(std::clamp<int32_t>(caret - ps, 0, p->gettextsize()));
    uint16_t size = p->gettextsize();
    KXRectangle r = getcaretrect();
    int32_t to = caret;
    int8_t where;
    switch (action) {
    case FT_LEFTCHAR:
        // At a paragraph's start one offset back crosses the line break to the end of the
        // paragraph before; at the start of the text the caret stays.
        to = i > 0 ? ps + prevchar(p, i) : std::max(caret - 1, 0);
        break;
    case FT_RIGHTCHAR:
        to = i < size ? ps + nextchar(p, i) : std::min(caret + 1, textlength());
        break;
    case FT_LEFTWORD:
        if (i == 0 && p != paras) {
            // On into the paragraph before, from its end.
            KXParagraph *q = p->prev();
            // Back over the line break and the paragraph's text: with ps 10 and a size of 4, q
            // starts at 5.
            int32_t qs = ps - 1 - int32_t(q->gettextsize());
            to = q->gettextsize() > 0 ? qs + wordleft(q, q->gettextsize()) : qs;
        } else {
            to = ps + wordleft(p, i);
        }
        break;
    case FT_RIGHTWORD:
        // From a paragraph's end the search goes on at the start of the next one.
        if (i == size && p->next() != paras)
            to = ps + size + 1 + wordright(p->next(), 0);
        else
            to = ps + wordright(p, i);
        break;
    case FT_UP:
        // Vertical moves take their x from goalx rather than from the caret, and look 4 pixels
        // past the caret's line to land in the neighbouring one.
        to = indexatpoint(goalx, int32_t(r.y) - 4, false, where);
        break;
    case FT_DOWN:
        to = indexatpoint(goalx, int32_t(r.y) + r.height + 4, false, where);
        break;
    case FT_PAGEUP:
        to = indexatpoint(goalx, int32_t(r.y) - pageheight, false, where);
        break;
    case FT_PAGEDOWN:
        to = indexatpoint(goalx, int32_t(r.y) + pageheight, false, where);
        break;
    case FT_BOL:
    case FT_BOS:
    case FT_EOL:
    case FT_EOS: {
        // The start or the end of the caret's line (the end before a wrapped line's break).
        KXLine *line = p->indextoline(i);
        uint16_t s, n;
        line->getindex(s, n);
        bool end = action == FT_EOL || action == FT_EOS;
        uint16_t e = uint16_t(s + n);
        // The offset after a wrapped line's last space is also where the next line starts, so the
        // caret would show there. For a line "hello " at 0, the end is taken as 5, not 6.
        if (!p->islastline(line) && e > s &&
            (p->indextoblock(prevchar(p, e), false)->getcharatindex(prevchar(p, e)) == ' '))
            e = prevchar(p, e);
        to = ps + (end ? e : s);
        break;
    }
    case FT_BACKSENTENCE: {
        // Back to just after the full stop before the caret (over the spaces after it).
        const char *t = p->gettext();
        // In "One. Two." a caret at 7 runs back to 4, just after the full stop, then over the
        // space to 5. From 5 it first passes that space and the stop, and so reaches 0 instead of
        // staying put.
        int32_t j = int32_t(i);
        while (j > 0 && t[j - 1] == ' ')
            j--;
        if (j > 0 && t[j - 1] == '.')
            j--;
        while (j > 0 && t[j - 1] != '.')
            j--;
        while (j < int32_t(i) && t[j] == ' ')
            j++;
        // From the very start of a paragraph the move goes to the end of the one before.
        to = j == int32_t(i) && i == 0 && p != paras ? ps - 1 : ps + j;
        break;
    }
    case FT_FORWARDSENTENCE: {
        const char *t = p->gettext();
        int32_t j = int32_t(i);
        while (j < size && t[j] != '.')
            j++;
        if (j < size)
            j++;
        // j has not moved only at the paragraph's end; the caret then goes to the start of the
        // next paragraph. Without another full stop it stops at the paragraph's end.
        to = j == int32_t(i) && p->next() != paras ? ps + size + 1 : ps + j;
        break;
    }
    case FT_BOP:
        // A caret already at the start goes on to the start of the paragraph before, so that
        // repeated keys keep moving.
        to = i == 0 && p != paras ? ps - 1 - int32_t(p->prev()->gettextsize()) : ps;
        break;
    case FT_EOP:
        // Likewise at the end: with ps 10, size 5 and a next paragraph of 3, the target is 19.
        to = i == size && p->next() != paras ? ps + size + 1 + int32_t(p->next()->gettextsize()) : ps + size;
        break;
    case FT_BOF:
        to = 0;
        break;
    case FT_EOF:
        to = textlength();
        break;
    default:
        break;
    }
    // selanchor stays as the fixed end, so going back past it turns the selection round.
    if (extend)
        setrange(selanchor, to);
    else
        setrange(to, to);
    // Only a selection changes how the text looks; a plain move is shown by taking the caret away
    // and putting it back.
    if (shift)
        redrawme(rect, false);
    replacecursor(true, action != FT_UP && action != FT_DOWN && action != FT_PAGEUP && action != FT_PAGEDOWN);
    if (selecting) {
        selecting = false;
        if (KXundos != nullptr)
            KXundos->freestate();
        message(KXM_selection_changed);
    }
    extendlines = extendwords = extend = false;
    contiguous = true;
}

// Carries out an action from translatekey. What has no case of its own goes to fmove as a
// movement, so a new action that is not one needs a case here.
void KXField::doaction(uint8_t action, const char *string, uint32_t key)
{
    (void)key;
    KXCard *card = getcard();
    switch (action) {
    case FT_INSERT:
        if (KXStack *stack = getstack())
            stack->hidecursor();
        // A null string becomes an empty one, for which finsert does nothing.
        finsert(KXString(string != nullptr ? string : ""));
        break;
    case FT_DELBCHAR:
    case FT_DELBWORD:
    case FT_DELFCHAR:
    case FT_DELFWORD:
        fdel(action);
        break;
    case FT_HELP:
        message(KXM_help);
        break;
    case FT_UNDO:
        if (KXundos != nullptr)
            KXundos->undo();
        break;
    case FT_CUT:
        cuttext();
        break;
    case FT_CUTLINE:
        break;
    case FT_COPY:
        copytext();
        break;
    case FT_PASTE:
        if (KXdispatcher != nullptr) {
            KXObject *pasted = nullptr;
            KXdispatcher->dopaste(pasted, true);
        }
        break;
    case FT_TAB:
        ftab(string);
        break;
    case FT_FOCUSFIRST:
    case FT_FOCUSNEXT:
        if (card != nullptr)
            card->kfocusnext(action == FT_FOCUSFIRST);
        break;
    case FT_FOCUSLAST:
    case FT_FOCUSPREV:
        if (card != nullptr)
            card->kfocusprev(action == FT_FOCUSLAST);
        break;
    case FT_PARAGRAPH:
        freturn();
        break;
    case FT_CENTER: {
        KXRectangle r = getcaretrect();
        KXRectangle f = getfrect();
        // Scrolls by the distance from the middle: a caret at 180 in an area starting at 20 and
        // 200 high gives 180 - 20 - 100 = 60 down; a negative result scrolls up.
        vscroll(int32_t(r.y) - f.y - getfheight() / 2, true);
        resetscrollbars(true);
        break;
    }
    case FT_SCROLLUP:
    case FT_SCROLLDOWN:
    case FT_SCROLLRIGHT:
    case FT_SCROLLLEFT:
        fscroll(action);
        break;
    default:
        fmove(action);
        break;
    }
}

// Types text as if by keys, at the caret. A selection is given up rather than replaced, and unlike
// finsert this adds no undo record for the text.
void KXField::typetext(const KXString &text)
{
    if (text.length == 0 || opened == 0 || paras == nullptr)
        return;
    if (KXactivefield == this && selstart != selend)
        unselect(false, true);
    std::string remaining(text.sptr, text.length);
    if (text.length < 32) {
        // Short text goes key by key: a key whose "keyDown" is handled is not typed.
        std::string kept;
        for (char c : remaining) {
            char one[2] = {c, 0};
            // The keys are asked about one by one but go in together afterwards: "abc" with the
            // "b" handled inserts "ac". The key-up message follows even for a key that was
            // dropped.
            if (message(KXM_key_down, KXString(one, 1)) != ES_NORMAL)
                kept += c;
            message(KXM_key_up, KXString(one, 1));
        }
        remaining = kept;
    }
    if (remaining.empty())
        return;
    // Read after the messages, whose handlers may have moved the caret.
    int32_t at = getcaret();
    replaceedit(at, at, KXString(remaining.data(), uint32_t(remaining.size())));
    replacecursor(true, true);
}

// ---- undo ----

void KXField::undo(_Ustruct *us)
{
    // Other kinds belong to the base class. The ones handled here are turned round in place, so
    // undoing a second time does the edit again: 4 and 5 change into each other, while 6 and 7
    // swap the text they hold with the text in the field.
    if (us == nullptr || us->type < 4 || us->type > 7) {
        KXControl::undo(us);
        return;
    }
    if (opened == 0 || paras == nullptr)
        return;
    if (!getstate(CS_KFOCUSED)) {
        KXStack *stack = getstack();
        if (stack != nullptr)
            stack->kfocusset(this);
    }
    removecursor();
    int32_t index = int32_t(us->ud.text.index);
    switch (us->type) {
    case 4:
        if (us->ptr == nullptr && us->ud.text.newline) {
            // A deleted line break comes back; as two empty paragraphs the record can take it
            // away again.
            replaceedit(index, index, KXString("\n", 1));
            setrange(index, index + 1);
            // Two empty paragraphs have a ringlength of 1, the line break between them, which is
            // exactly what kind 5 removes.
            KXParagraph *ring = nullptr;
            (new KXParagraph)->appendto(ring);
            (new KXParagraph)->appendto(ring);
            us->ptr = ring;
            us->type = 5;
        } else if (us->ptr != nullptr) {
            uint32_t length = ringlength(us->ptr);
            // A copy goes in because the record still needs its own ring: kind 5 measures the text
            // by it, and a later undo inserts it again.
            insertparagraphs(0, copyring(us->ptr), index, index);
            changed = true;
            setrange(index, index + int32_t(length));
            us->type = 5;
        }
        break;
    case 5: {
        // The ring stays in the record, ready to be put back when this becomes kind 4 again.
        uint32_t length = ringlength(us->ptr);
        replaceedit(index, index + int32_t(length), KXString("", 0));
        us->type = 4;
        break;
    }
    case 6: {
        // The typed text goes, what it replaced comes back; the record then holds the typed
        // text, so that undoing again types it again.
        int32_t end = index + int32_t(us->ud.text.count);
        // Copied before it is removed, as it becomes the record's text.
        KXParagraph *typed = us->ud.text.count != 0 ? copyparagraphs(0, index, end) : nullptr;
        replaceedit(index, end, KXString("", 0));
        uint32_t length = 0;
        if (us->ptr != nullptr) {
            length = ringlength(us->ptr);
            KXDLlist *ring = us->ptr;
            // insertparagraphs takes the ring over, so the record lets go of it first.
            us->ptr = nullptr;
            insertparagraphs(0, static_cast<KXParagraph *>(ring), index, index);
        }
        setrange(index, index + int32_t(length));
        // The count now covers what came back. "abc" typed over "xy" at 5: 5..8 goes, "xy" returns
        // with count 2 and the record holds "abc"; the next undo removes 5..7 and puts "abc" in.
        us->ud.text.count = length;
        us->ptr = typed;
        break;
    }
    case 7: {
        // Both places are counted with the moved text taken out, so it is removed before it is
        // inserted. "ab" moved in "abcdef" to give "cdabef" has index 2 and oldindex 0: removing
        // 2..4 leaves "cdef", and inserting at 0 restores the text. Swapping the two indexes lets
        // the next undo move it again.
        int32_t count = int32_t(us->ud.text.count);
        KXParagraph *moved = copyparagraphs(0, index, index + count);
        replaceedit(index, index + count, KXString("", 0));
        int32_t old = int32_t(us->ud.text.oldindex);
        uint32_t length = 0;
        if (us->ptr != nullptr) {
            length = ringlength(us->ptr);
            KXDLlist *ring = us->ptr;
            us->ptr = nullptr;
            insertparagraphs(0, static_cast<KXParagraph *>(ring), old, old);
        }
        setrange(old, old + int32_t(length));
        us->ud.text.count = length;
        us->ud.text.index = uint32_t(old);
        us->ud.text.oldindex = uint32_t(index);
        us->ptr = moved;
        break;
    }
    default:
        break;
    }
    KXactivefield = this;
    changed = true;
    redrawme(rect, false);
    replacecursor(true, true);
}

// ---- the input-method composition ----

void KXField::startcomposition()
{
    // Calling it during a composition changes nothing; clearing the length then would lose track
    // of text already put in.
    if (!composing) {
        composing = true;
        composelength = 0;
    }
}

// Each call brings the whole composition, not an addition: finsert takes the former text out
// first. Empty text removes it but leaves the composition going on.
void KXField::setcomposition(const KXString &text)
{
    startcomposition();
    if (text.length == 0) {
        deletecomposition();
        replacecursor(true, true);
        return;
    }
    finsert(text);
    composecursorindex = uint16_t(std::min<uint32_t>(text.length, UINT16_MAX));
}

// Removes the composed text and leaves the composition itself active, with no undo record. Does
// nothing when no text is in.
void KXField::deletecomposition()
{
    if (!composing || composelength == 0)
        return;
    int32_t s = composeoffset;
    int32_t e = composeoffset + composelength;
    // Cleared before the edit, so that the composition already counts as empty while the text
    // changes.
    composelength = 0;
    replaceedit(s, e, KXString("", 0));
}

// With del the composed text is removed; without it the text stays in the field as ordinary text.
void KXField::stopcomposition(bool del, bool notify)
{
    if (!composing)
        return;
    if (notify) {
        KXStack *stack = getstack();
        KXscreen->clearIME(stack != nullptr ? stack->getw() : nullptr);
        // Clearing the input method may have ended the composition already, and then nothing is
        // left to do.
        if (!composing)
            return;
    }
    if (del) {
        removecursor();
        deletecomposition();
        replacecursor(true, true);
    }
    composing = false;
    composelength = 0;
}

// Gives the caret's rectangle at an offset into the composition, or at its own caret for -1;
// before any text is in, the field's caret serves whatever the offset. False when the offset lies
// past the composed text or the rectangle has no height.
bool KXField::getcompositionrect(KXRectangle &r, int32_t offset)
{
    if (!composing || opened == 0 || paras == nullptr)
        return false;
    int32_t at = getcaret();
    if (composelength != 0) {
        if (offset > int32_t(composelength))
            return false;
        if (offset == -1)
            offset = composecursorindex;
        at = composeoffset + offset;
    }
    // getcaretrect measures at the caret, so the selection is moved there for the moment and its
    // three values are put back directly afterwards.
    int32_t s = selstart, e = selend, a = selanchor;
    setrange(at, at);
    r = getcaretrect();
    selstart = s;
    selend = e;
    selanchor = a;
    return r.height != 0;
}
