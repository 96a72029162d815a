// KXField: the caret and the selection the user makes: the text offset under a point, the mouse
// selection by characters, words (a double click) and lines (a triple click), extending it with
// Shift, the lines of list fields, and the caret shown (kept in view) and hidden.
#include "field.h"

#include "fieldcaret.h"

#include "block.h"
#include "card.h"
#include "dispatch.h"
#include "execpoint.h"
#include "fontlist.h"
#include "line.h"
#include "messagenames.h"
#include "paragraph.h"
#include "sharedstring.h"
#include "stack.h"
#include "transferdata.h"
#include "uidc.h"
#include "undolist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// Turns mouse points into text offsets and offsets back into rectangles, and builds the selection
// and the caret on these two mappings. Offsets run through the whole ring of paragraphs, with one
// extra place for each paragraph's end. A press enters at startselection, drags go through
// extendselection, both reach setfocus, and endselection closes the gesture. The statics below are
// shared by all fields, so the gesture flags set by a press must be cleared before the next one.
// Lists go another way: their selection is the hilite state of whole paragraphs, changed in
// listclick.
KXField *KXField::cursorfield = nullptr;
KXField *KXField::linkfield = nullptr;
int32_t KXField::linksi = 0;
int32_t KXField::linkei = 0;
bool KXField::linkhilited = false;
KXRectangle KXField::linkrect = {0, 0, 0, 0};
bool KXField::cursoron = false;
int16_t KXField::clickx = 0;
int16_t KXField::clicky = 0;
int32_t KXField::goalx = 0;
bool KXField::extend = false;
bool KXField::extendwords = false;
bool KXField::extendlines = false;
bool KXField::contiguous = true;

namespace
{

// Saturates instead of wrapping, so a position scrolled far away stays far away on the same side:
// 40000 becomes 32767, not a negative coordinate.
int16_t c16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// A character's class for words: -1 none, 0 space, 1 a word's character, 2 punctuation (each
// mark a word of its own).
int charclass(int32_t c)
{
    if (c < 0)
        return -1;
    if (c == ' ' || c == '\t' || c == 0xA0)
        return 0;
    // The test against 128 keeps ispunct to ASCII; characters above that count as a word's
    // characters, apart from 0xA0, which was taken as a space above.
    if (c < 128 && ispunct(c))
        return 2;
    return 1;
}

} // namespace

// ---- offsets and paragraphs ----

namespace kxfield
{

// The paragraph of the text shown that holds offset at, and the offset of its start.
KXParagraph *paragraphat(KXParagraph *ring, int32_t at, int32_t &start)
{
    // An offset at a paragraph's end still belongs to that paragraph. With "abc" and "de", offset
    // 3 gives the first paragraph, and offset 4 the second with start 4. An offset past the text
    // gives the last paragraph. The ring must not be null.
    start = 0;
    KXParagraph *p = ring;
    while (start + int32_t(p->gettextsize()) < at && p->next() != ring) {
        start += int32_t(p->gettextsize()) + 1;
        p = p->next();
    }
    return p;
}

// Steps by the character size of the run at i, and stops at the end of the paragraph's text.
uint16_t nextchar(KXParagraph *p, uint16_t i)
{
    if (i >= p->gettextsize())
        return p->gettextsize();
    KXBlock *b = p->indextoblock(i, false);
    return uint16_t(std::min<int32_t>(i + b->getcharsize(), p->gettextsize()));
}

uint16_t prevchar(KXParagraph *p, uint16_t i)
{
    if (i == 0)
        return 0;
    // The run is looked up at i - 1, since at a border between runs the character before i belongs
    // to the earlier run, whose character size may differ.
    KXBlock *b = p->indextoblock(uint16_t(i - 1), false);
    uint16_t step = b->getcharsize();
    return step > i ? 0 : uint16_t(i - step);
}

// The end of the paragraph has class -1, not 0, so callers can tell it from a space; a test for
// "<= 0" covers both.
int charclassat(KXParagraph *p, uint16_t i)
{
    if (i >= p->gettextsize())
        return -1;
    return charclass(p->indextoblock(i, false)->getcharatindex(i));
}

// A word move left: one character back, back over spaces, back to the start of the word.
uint16_t wordleft(KXParagraph *p, uint16_t i)
{
    i = prevchar(p, i);
    while (i > 0 && charclassat(p, i) == 0)
        i = prevchar(p, i);
    // Only spaces stop this loop, so punctuation is passed together with the word it touches. In
    // "ab cd", offset 5 goes to 3, and offset 3 goes to 0.
    while (i > 0 && charclassat(p, prevchar(p, i)) != 0)
        i = prevchar(p, i);
    return i;
}

// A word move right: one character forward, over spaces, then over the word to the next space.
uint16_t wordright(KXParagraph *p, uint16_t i)
{
    uint16_t size = p->gettextsize();
    // The first step is taken whatever the character is, so the caret moves unless it is at the
    // end already. In "ab cd", offset 2 goes to 5.
    i = nextchar(p, i);
    while (i < size && charclassat(p, i) == 0)
        i = nextchar(p, i);
    while (i < size && charclassat(p, i) != 0)
        i = nextchar(p, i);
    return i;
}

} // namespace kxfield

using namespace kxfield;

int32_t KXField::indexatpoint(int32_t x, int32_t y, bool chunk, int8_t &where)
{
    where = 0;
    // where stays 0 here as well, so a result of 0 from a closed field looks like a hit at the
    // start of the text.
    if (opened == 0 || paras == nullptr)
        return 0;
    layout();
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    KXRectangle f = getfrect();
    // The shifts by 2 and 6 are the inverse of those in indexrect; lineatpoint and setfocus repeat
    // the vertical one. Change them together, or the caret appears away from the place clicked.
    int64_t px = int64_t(x) - f.x - getalignoffset() + scrollx + 2;
    int64_t py = int64_t(y) - f.y - topmargin + scrolly + 6;
    if (py < 0) {
        where = -1;
        return 0;
    }
    int32_t start = 0;
    int64_t top = 0;
    KXParagraph *p = paras;
    // Finds the paragraph by adding up heights. With heights 20 and 30, py 25 falls in the second
    // paragraph, 5 below its top. Below the last paragraph the answer is the text's end, with
    // where set to 1.
    while (true) {
        int64_t h = p->getheight(linestep);
        if (py < top + h)
            break;
        if (p->next() == paras) {
            where = 1;
            return start + int32_t(p->gettextsize());
        }
        top += h;
        start += int32_t(p->gettextsize()) + 1;
        p = p->next();
    }
    // px is clamped before it is narrowed to 32 bits, so an extreme scroll offset cannot wrap to
    // the other side of the line.
    uint16_t i = p->getindexat(int32_t(std::clamp<int64_t>(px, INT32_MIN / 2, INT32_MAX / 2)),
                               int32_t(py - top), uint16_t(flags & F_ALIGNMENT), linestep, chunk, font);
    return start + std::min<int32_t>(i, p->gettextsize());
}

// Gives the line counted from 0, or -1 above and below the lines. Each paragraph is one line here,
// and x is ignored, so the whole width of a row counts as its line.
int32_t KXField::lineatpoint(int32_t x, int32_t y)
{
    (void)x;
    if (opened == 0 || paras == nullptr)
        return -1;
    layout();
    KXRectangle f = getfrect();
    int64_t py = int64_t(y) - f.y - topmargin + scrolly + 6;
    if (py < 0)
        return -1;
    int64_t top = 0;
    int32_t line = 0;
    for (KXParagraph *p : KXRing(paras)) {
        top += p->getheight(linestep);
        if (py < top)
            return line;
        line++;
    }
    return -1;
}

void KXField::wordaround(int32_t at, int32_t &start, int32_t &end)
{
    // The empty range at the offset is the answer whenever no word is found, so callers can use
    // the result without a check.
    start = end = at;
    if (paras == nullptr)
        return;
    int32_t ps;
    KXParagraph *p = paragraphat(paras, at, ps);
    uint16_t i = uint16_t(std::clamp<int32_t>(at - ps, 0, p->gettextsize()));
    // At the end of a word (before a space or the paragraph's end) the word before counts.
    if (i > 0 && charclassat(p, i) <= 0 && charclassat(p, prevchar(p, i)) > 0)
        i = prevchar(p, i);
    if (charclassat(p, i) <= 0)
        return;
    // The word by the word-break rules: "don't" and "3.14" are one word each.
    start = ps + p->findwordbreakbefore(i);
    // The index found after the word is stepped over by one character, since ranges exclude their
    // end.
    end = ps + nextchar(p, p->findwordbreakafter(i));
}

// The anchor may lie after the caret: setrange(9, 4) selects 4 to 9 and keeps 9 as the fixed end.
// Both are clamped to the text, so selstart <= selend holds on return.
void KXField::setrange(int32_t anchor, int32_t caret)
{
    int32_t length = textlength();
    anchor = std::clamp(anchor, 0, length);
    caret = std::clamp(caret, 0, length);
    selstart = std::min(anchor, caret);
    selend = std::max(anchor, caret);
    selanchor = anchor;
}

// ---- the mouse selection ----

namespace
{

// The line of the text that holds offset at: its start, and its end with its line end unless it
// is the last line.
void wholeline(KXParagraph *ring, int32_t at, int32_t &start, int32_t &end)
{
    // With "abc" and "de", offset 1 gives 0 to 4, line end included, and offset 5 gives 4 to 6, as
    // the last line has no line end to take.
    int32_t ps;
    KXParagraph *p = paragraphat(ring, at, ps);
    start = ps;
    end = ps + int32_t(p->gettextsize()) + (p->next() != ring ? 1 : 0);
}

bool ishilited(KXParagraph *p)
{
    return (p->getstate() & (PARA_FRONT | PARA_BACK)) != 0;
}

void sethilite(KXParagraph *p, bool on)
{
    p->setselectionindex(0xFFFF, 0xFFFF, on, on);
}

// Counts from 0 and gives null when the ring comes round before the line is reached.
KXParagraph *lineof(KXParagraph *ring, int32_t line)
{
    KXParagraph *p = ring;
    for (int32_t n = 0; n < line; n++) {
        p = p->next();
        if (p == ring)
            return nullptr;
    }
    return p;
}

} // namespace

// In a list selanchor holds a line number counted from 0, not a text offset as in other fields.
void KXField::listclick(int32_t line)
{
    KXParagraph *clicked = lineof(paras, line);
    if (clicked == nullptr)
        return;
    if (!contiguous && !extend) {
        // A toggling click: a hilited line goes out, another comes in beside the others.
        if (ishilited(clicked)) {
            sethilite(clicked, false);
            // With selecting off, endselection returns at once on the release, so the flags it
            // would have reset are reset here.
            selecting = false;
            if (getstate(CS_MFOCUSED))
                message(KXM_selection_changed);
            contiguous = true;
            extendlines = extendwords = false;
        } else {
            sethilite(clicked, true);
            selanchor = line;
        }
        redrawme(rect, false);
        return;
    }
    if (getflag(F_MULTIPLE_HILITES) && extend) {
        int32_t from = std::min(selanchor, line);
        int32_t to = std::max(selanchor, line);
        int32_t n = 0;
        for (KXParagraph *p : KXRing(paras)) {
            sethilite(p, n >= from && n <= to);
            n++;
        }
    } else {
        for (KXParagraph *p : KXRing(paras))
            sethilite(p, p == clicked);
        selanchor = line;
    }
    redrawme(rect, false);
}

// Line numbers count from 1 here, and lines not named go out, so an empty vector clears the list.
void KXField::sethilitedlines(const std::vector<uint16_t> &lines, bool show)
{
    if (!getflag(F_LIST_BEHAVIOR))
        return;
    KXParagraph *ring = paras != nullptr ? paras : getparagraphsof(0);
    if (ring == nullptr)
        return;
    int32_t n = 1;
    for (KXParagraph *p : KXRing(ring)) {
        sethilite(p, std::find(lines.begin(), lines.end(), uint16_t(n)) != lines.end());
        n++;
    }
    if (!lines.empty()) {
        selanchor = int32_t(lines.front()) - 1;
        // The loop leaves n one above the number of lines, so n - 1 is the last valid number; a
        // number outside the list does not scroll.
        if (show && lines.front() >= 1 && int32_t(lines.front()) <= n - 1)
            showline(selanchor);
    }
    redrawme(rect, false);
}

// Applies a point to the selection according to extend, extendwords and extendlines, which the
// caller must have set before.
void KXField::setfocus(int32_t x, int32_t y)
{
    if (opened == 0 || paras == nullptr)
        return;
    if (getflag(F_LIST_BEHAVIOR)) {
        int32_t line = lineatpoint(x, y);
        if (line < 0) {
            // Above the lines the first one, below them the last.
            KXRectangle f = getfrect();
            int64_t py = int64_t(y) - f.y - topmargin + scrolly + 6;
            int32_t count = 0;
            for (KXParagraph *p : KXRing(paras)) {
                (void)p;
                count++;
            }
            line = py < 0 ? 0 : count - 1;
        }
        listclick(line);
        if (!getflag(F_LOCK_TEXT))
            synckeyboardtofont();
        return;
    }
    int8_t where;
    int32_t at = indexatpoint(x, y, false, where);
    int32_t s = at;
    int32_t e = at;
    if (extendlines)
        wholeline(paras, at, s, e);
    else if (extendwords)
        wordaround(at, s, e);
    if (!extend) {
        // The unit chosen first: the anchor of a drag by words or lines.
        unitstart = s;
        unitend = e;
        if (extendlines || extendwords)
            setrange(s, e);
        else
            setrange(at, at);
    } else if (extendlines || extendwords) {
        // The unit first chosen stays selected whichever way the drag goes. With a unit of 10 to
        // 15, a word at 4 to 8 gives 4 to 15, anchored at 15, and a word at 20 to 24 gives 10 to
        // 24, anchored at 10.
        if (s < unitstart)
            setrange(unitend, s);
        else
            setrange(unitstart, std::max(e, unitend));
    } else {
        // The selection grows or shrinks from the fixed end; setrange puts the two offsets in
        // order when the pointer crosses the anchor.
        setrange(selanchor, at);
    }
    // A caret moved out of an unconfirmed composition ends it.
    if (composing && !getflag(F_LOCK_TEXT) &&
        (selstart < composeoffset || selend > composeoffset + int32_t(composelength)))
        stopcomposition(false, true);
    if (!getflag(F_LOCK_TEXT))
        synckeyboardtofont();
    if (selecting)
        redrawme(rect, false);
}

// Makes the keyboard's character set follow the font of the run at selstart, or the field's own
// font when there is no run to ask.
void KXField::synckeyboardtofont()
{
    if (opened == 0 || paras == nullptr) {
        stopcomposition(false, true);
        KXscreen->setkeyboardcharset(255);
        return;
    }
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    int32_t start = 0;
    int64_t top = 0;
    KXParagraph *p = locate(selstart, start, top);
    if (p != nullptr) {
        // The offset is clamped so that the cast to 16 bits cannot wrap to another place in the
        // paragraph.
        KXBlock *b = p->indextoblock(uint16_t(std::clamp(selstart - start, 0, 0xFFFE)), false);
        if (b != nullptr)
            font = b->getfont(font);
    }
    uint8_t charset = font != nullptr ? font->charset : 0;
    if (charset != KXscreen->getkeyboardcharset()) {
        // The composition is ended before the character set changes, while the set it was typed in
        // still holds; an equal set leaves it alone.
        stopcomposition(false, true);
        KXscreen->setkeyboardcharset(charset);
    }
}

void KXField::startselection(int32_t x, int32_t y, bool words)
{
    if (getflag(F_NO_AUTO_HILITE) || opened == 0 || paras == nullptr)
        return;
    // The caret's rectangle is worked out from the current offset, so the caret must be taken away
    // before the selection moves.
    removecursor();
    extendwords = words;
    extendlines = KXscreen->istripleclick();
    if (KXactivefield != nullptr && KXactivefield != this)
        KXactivefield->unselect(true, true);
    bool list = getflag(F_LIST_BEHAVIOR);
    bool shift = (KXmodifierstate & 1) != 0;
    bool command = (KXmodifierstate & 2) != 0;
    if (shift && (!list || getflag(F_MULTIPLE_HILITES))) {
        extend = true;
        if (!list) {
            if (KXactivefield == this && selstart != selend) {
                // A click before the selection or after it makes the far end the anchor.
                int8_t where;
                int32_t at = indexatpoint(x, y, false, where);
                // With 5 to 10 selected, a Shift click at 2 anchors at 10 and selects 2 to 10, and
                // a click at 14 anchors at 5 and selects 5 to 14. A click between the ends keeps
                // the anchor there was.
                if (at < selstart)
                    selanchor = selend;
                else if (at > selend)
                    selanchor = selstart;
            } else if (KXactivefield != this) {
                // A field that was not active has no selection to extend, so the range starts from
                // its caret.
                selanchor = selstart = selend = getcaret();
            }
            // setfocus records the unit only when extend is off, so here the present selection is
            // made the unit that word and line drags keep.
            unitstart = selstart;
            unitend = selend;
        }
        selecting = true;
        setfocus(x, y);
    } else {
        if (!list) {
            int8_t where;
            int32_t at = indexatpoint(x, y, true, where);
            // The end is excluded, so a press at selend itself starts a new selection. A triple
            // click skips this test and selects the line.
            if (!extendlines && KXactivefield == this && !getflag(F_LOCK_TEXT) && selstart != selend &&
                where == 0 && at >= selstart && at < selend) {
                // A press inside the selection: a drag may follow; the release places the caret.
                dragclick = true;
                return;
            }
            unselect(true, true);
        } else if ((command && getflag(F_NONCONTIGUOUS_HILITES)) || getflag(F_TOGGLE_HILITES)) {
            // Makes listclick toggle the clicked line and leave the others as they are.
            contiguous = false;
        } else {
            bool several = false;
            int32_t count = 0;
            for (KXParagraph *p : KXRing(paras))
                if (ishilited(p))
                    count++;
            several = count > 1;
            for (KXParagraph *p : KXRing(paras))
                sethilite(p, false);
            if (several)
                redrawme(rect, false);
        }
        selecting = true;
        setfocus(x, y);
    }
    KXactivefield = this;
    // The selection made above was drawn before the field became active, which draws none: a
    // word or line chosen at once (a double or triple click) is drawn now.
    if (selstart != selend)
        redrawme(rect, false);
    // An editable field shows its caret and remembers its column. A locked list scrolls the caret
    // into view but leaves goalx alone. Other locked fields return without a caret, and so without
    // the timer.
    if (!getflag(F_LOCK_TEXT))
        replacecursor(true, true);
    else if (list)
        replacecursor(true, false);
    else
        return;
    KXscreen_addtimer(this, KXM_internal2, KXsyncrate);
}

void KXField::extendselection(int32_t x, int32_t y)
{
    if (getflag(F_NO_AUTO_HILITE))
        return;
    removecursor();
    // Must be set before setfocus, which would otherwise drop the anchor and begin a new selection
    // at the pointer. A list without F_MULTIPLE_HILITES keeps to single lines.
    extend = !getflag(F_LIST_BEHAVIOR) || getflag(F_MULTIPLE_HILITES);
    setfocus(x, y);
    replacecursor(true, true);
}

void KXField::endselection()
{
    if (getflag(F_NO_AUTO_HILITE) || opened == 0 || !selecting)
        return;
    selecting = false;
    // These flags belong to all fields: left on, they would make the next plain click, here or in
    // another field, extend or select by words.
    extendlines = extendwords = extend = false;
    contiguous = true;
    // Where the window system has a primary selection, the selected text becomes it.
    int32_t start, end;
    // An empty selection is not stored, so a plain click leaves the earlier primary selection in
    // place.
    if (KXselectiondata != nullptr && KXscreen->hasfeature(PLATFORM_FEATURE_TRANSIENT_SELECTION) &&
        selectedmark(false, start, end, true, false) && start != end) {
        KXExecPoint ep;
        selectedtext(ep);
        const KXString &text = ep.getsvalue();
        KXSharedString *data = KXSharedString::Create(text.sptr, text.length);
        if (data != nullptr) {
            if (KXselectiondata->Store(TRANSFER_TYPE_TEXT, data))
                KXactivefield = this;
            data->Release();
        }
    }
}

// ---- the caret ----

KXRectangle KXField::getcaretrect()
{
    return indexrect(getcaret());
}

// The inverse of indexatpoint. A closed field gives a rectangle of height 0, which callers test to
// skip drawing and scrolling.
KXRectangle KXField::indexrect(int32_t caret)
{
    KXRectangle none = {0, 0, 0, 0};
    if (opened == 0 || paras == nullptr)
        return none;
    layout();
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    KXRectangle f = getfrect();
    int32_t start;
    int64_t top;
    KXParagraph *p = locate(caret, start, top);
    int64_t y = f.y + int64_t(topmargin) - scrolly - 6 + top;
    uint16_t i = uint16_t(std::clamp<int32_t>(caret - start, 0, p->gettextsize()));
    KXRectangle r = p->getcursorrect(i, uint16_t(flags & F_ALIGNMENT), linestep, font);
    int64_t x = int64_t(f.x) + getalignoffset() - scrollx - 2 + r.x;
    // A width of 0 is raised to 1, so the rectangle still covers something when it is redrawn.
    return {c16(x), c16(y + r.y), r.width == 0 ? uint16_t(1) : r.width, r.height};
}

void KXField::removecursor()
{
    // Does nothing unless this field holds the caret and it is showing, so calling it twice is
    // harmless. The area redrawn is two pixels larger on each side than the caret.
    if (cursorfield == this && cursoron) {
        cursoron = false;
        KXRectangle r = getcaretrect();
        if (r.height != 0)
            redrawme(KXU_reduce_rect(r, -2), false);
    }
}

// Scrolls by just enough to bring r inside and tells whether it did; after true, rectangles
// computed earlier are out of date. With the area at y 100 and 50 high, the bottom is 150, so a
// rectangle at 145 that is 12 high scrolls by 7.
bool KXField::scrollintoview(const KXRectangle &r, bool horizontal)
{
    if (r.height == 0)
        return false;
    KXRectangle f = getfrect();
    int32_t top = int32_t(f.y) + 1;
    int32_t bottom = int32_t(f.y) + f.height;
    int32_t dy = 0;
    if (r.y < top && scrolly > 0)
        dy = r.y - top;
    else if (int32_t(r.y) + r.height > bottom)
        dy = int32_t(r.y) + r.height - bottom;
    int32_t dx = 0;
    if (horizontal) {
        if (r.x < int32_t(f.x) + 2 && scrollx > 0)
            dx = r.x - (int32_t(f.x) + 2);
        else if (r.x > int32_t(f.x) + f.width - 1)
            dx = r.x - (int32_t(f.x) + f.width - 1);
    }
    if (dy != 0)
        vscroll(dy, true);
    if (dx != 0)
        hscroll(dx, true);
    if (dx == 0 && dy == 0)
        return false;
    resetscrollbars(true);
    return true;
}

void KXField::showline(int32_t line)
{
    // line counts from 0. A line past the last one leaves the scroll position as it is.
    if (opened == 0 || paras == nullptr || line < 0)
        return;
    int32_t start = 0;
    KXParagraph *p = paras;
    for (int32_t n = 0; n < line; n++) {
        start += p->gettextsize() + 1;
        p = p->next();
        if (p == paras)
            return;
    }
    // The line's row: its caret rectangle with two pixels more above and below.
    KXRectangle r = indexrect(start);
    scrollintoview({r.x, c16(int32_t(r.y) - 2), r.width, uint16_t(std::min(r.height + 4, 65535))}, false);
}

void KXField::replacecursor(bool scroll, bool remember)
{
    if (opened == 0 || paras == nullptr)
        return;
    KXRectangle r = getcaretrect();
    // A field keeps its caret inside the text area; a list scrolls only up and down.
    if (scroll && scrollintoview(r, !getflag(F_LIST_BEHAVIOR)))
        r = getcaretrect();
    // goalx takes the x after any scrolling. Callers that pass false for remember keep the column
    // stored before.
    if (remember)
        goalx = r.x;
    cursorfield = this;
    cursoron = true;
    if (r.height != 0)
        redrawme(KXU_reduce_rect(r, -2), false);
}

// ---- the text under the mouse or the last click ----

bool KXField::locmark(bool wholeline, bool word, bool click, bool inside, int32_t &start, int32_t &end)
{
    start = end = 0;
    if (opened == 0 || paras == nullptr)
        return false;
    int32_t x = click ? clickx : KXmousex;
    int32_t y = click ? clicky : KXmousey;
    int8_t where;
    int32_t at = indexatpoint(x, y, true, where);
    if (inside && where != 0)
        return false;
    int32_t ps;
    KXParagraph *p = paragraphat(paras, at, ps);
    if (where < 0)
        p = paras, ps = 0;
    bool list = getflag(F_LIST_BEHAVIOR);
    if (wholeline || (word && list)) {
        start = ps;
        // The line end is counted in first and taken off again in lists and on the last line. With
        // "abc" and "de", the first line is 0 to 4, or 0 to 3 in a list.
        end = ps + int32_t(p->gettextsize()) + 1;
        if (list || p->next() == paras)
            end--;
        return true;
    }
    // The point must lie on a character: between the caret places before and after it, on
    // the same line.
    uint16_t i = uint16_t(std::clamp<int32_t>(at - ps, 0, p->gettextsize()));
    if (i >= p->gettextsize())
        return false;
    uint16_t next = nextchar(p, i);
    KXRectangle r = indexrect(ps + i);
    KXRectangle after = indexrect(ps + next);
    // When the next character has wrapped to another row, its x says nothing about where this one
    // ends, so the right edge is tested only on the same row.
    if (x < r.x || (after.y == r.y && x >= after.x))
        return false;
    if (!word) {
        start = ps + i;
        end = ps + next;
    } else if (!linkgroup(ps + i, start, end)) {
        // A word, unless the character is in a link: then the whole link.
        wordaround(ps + i, start, end);
        // On the space after a word, wordaround answers with the word before; the range is emptied
        // again, so a point on a space finds nothing.
        if (charclassat(p, i) == 0)
            start = end = ps + i;
    }
    return start < end;
}

void KXField::locfunction(KXExecPoint &ep, Loc_kind kind, bool click)
{
    int32_t start, end;
    bool line = kind == LOC_LINE;
    bool word = kind == LOC_TEXT || kind == LOC_CHUNK || kind == LOC_LINE;
    // The point must be inside the text, so a click above or below it gives an empty value rather
    // than the first or last word.
    if (!locmark(line, word, click, true, start, end)) {
        ep.clear();
        return;
    }
    switch (kind) {
    case LOC_TEXT:
    case LOC_CHAR:
        returntext(ep, start, end);
        break;
    case LOC_CHUNK:
    case LOC_CHARCHUNK:
        returnchunk(ep, start, end);
        break;
    case LOC_LINE:
        returnline(ep, start, end);
        break;
    }
}

// ---- the formatted sizes of a range ----

bool KXField::getformattedrange(Properties which, KXExecPoint &ep, int32_t start, int32_t end)
{
    if (opened == 0 || paras == nullptr) {
        if (which == P_FORMATTEDRECT)
            ep.copysvalue("0,0,0,0", 7);
        else
            ep.setnvalue(0);
        return true;
    }
    layout();
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    uint16_t align = uint16_t(flags & F_ALIGNMENT);
    int32_t allowance = gettransient();
    int32_t textwidth = int32_t(getfwidth()) - getmarginwidth();
    int32_t ps;
    KXParagraph *p = paragraphat(paras, start, ps);
    // The paragraph's top from the field's top.
    int64_t py = int64_t(borderwidth) + topmargin - scrolly;
    for (KXParagraph *q = paras; q != p; q = q->next())
        py += q->getheight(linestep);
    // si and ei are relative to the paragraph at hand and move down by its size plus one at each
    // step. For paragraphs of 3 and 2 characters, the range 1 to 5 is first 1 to 5, then -3 to 1;
    // a negative si means the range began earlier.
    int32_t si = start - ps;
    int32_t ei = std::max(end, start) - ps;
    int32_t sx, sy;
    p->indextoloc(uint16_t(std::clamp<int32_t>(si, 0, p->gettextsize())), align, linestep, sx, sy, font);
    // The bounds start out crossed, so the first x found replaces both. If no line is met, as for
    // an empty range at offset 0, they stay crossed and are set to 0 after the loop.
    int64_t minx = INT32_MAX;
    int64_t maxx = INT32_MIN;
    int64_t sumy = 0;
    for (KXParagraph *q = p;; q = q->next()) {
        int32_t qsize = q->gettextsize();
        q->layout();
        KXLine *lines = q->getlines();
        if (lines != nullptr) {
            for (KXLine *l = lines; l != lines + q->getlinecount(); l++) {
                uint16_t ls, ln;
                l->getindex(ls, ln);
                int32_t lineend = int32_t(ls) + ln;
                if (int32_t(ls) >= ei)
                    break;
                if (si >= lineend)
                    continue;
                if (si >= int32_t(ls)) {
                    int64_t x = q->getx(uint16_t(si), l, textwidth, font, align);
                    minx = std::min(minx, x);
                    maxx = std::max(maxx, x);
                } else {
                    minx = std::min<int64_t>(minx, q->getx(ls, l, textwidth, font, align));
                }
                int32_t right = ei;
                // Where the range runs on past this line, spaces at the line's end do not widen
                // the result: for a wrapped "one two " ending at 8, the right edge is taken at 7.
                if (ei > lineend) {
                    right = lineend;
                    while (right > int32_t(ls) && charclassat(q, uint16_t(right - 1)) == 0)
                        right--;
                }
                maxx = std::max<int64_t>(maxx, q->getx(uint16_t(right), l, textwidth, font, align));
            }
        }
        sumy += q->getyextent(uint16_t(std::clamp<int32_t>(ei, 0, qsize)), linestep) - 1;
        si -= qsize + 1;
        ei -= qsize + 1;
        // A range that ends just after a paragraph's line end leaves ei at 0 and stops here, so
        // the next paragraph adds no height.
        if (ei <= 0 || q->next() == paras)
            break;
    }
    if (maxx < minx)
        minx = maxx = 0;
    // x values from the lines become card positions here; the width is a difference, so it needs
    // no such offset.
    int64_t hoffset = int64_t(rect.x) + getalignoffset() - scrollx + allowance;
    int64_t top = int64_t(rect.y) + py + sy - 6 + allowance;
    switch (which) {
    case P_FORMATTEDLEFT:
        ep.setnvalue(double(minx + hoffset));
        break;
    case P_FORMATTEDWIDTH:
        ep.setnvalue(double(maxx - minx));
        break;
    case P_FORMATTEDTOP:
        ep.setnvalue(double(top));
        break;
    case P_FORMATTEDHEIGHT:
        // sumy runs from the first paragraph's top, so sy, the place of the range's first line in
        // it, is taken off.
        ep.setnvalue(double(sumy - sy + 1));
        break;
    default: {
        char buffer[96];
        // The order is left, top, right, bottom, where bottom equals the top plus the height given
        // above. Four 64-bit numbers of up to 20 characters, three commas and the final zero take
        // 84 bytes, so the buffer holds them and n is the true length.
        int n = snprintf(buffer, sizeof buffer, "%lld,%lld,%lld,%lld", (long long)(minx + hoffset),
                         (long long)top, (long long)(maxx + hoffset),
                         (long long)(int64_t(rect.y) + py - 6 + sumy + 1 + allowance));
        ep.copysvalue(buffer, uint32_t(n));
        break;
    }
    }
    return true;
}
