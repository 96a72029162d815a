// Keys in a focused field: the caret moves of the key tables (characters, words, lines, the
// text's ends, with Shift extending and the emacs keys under Control), the deletions and their
// undo and redo, typing over a selection as one undo step, Tab and Return by the field's flags,
// and the keys a field refuses.
#include "support/objecttree.h"

#include "card.h"
#include "execpoint.h"
#include "field.h"
#include "paragraph.h"
#include "properties.h"
#include "stack.h"
#include "uidc.h"
#include "undolist.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

enum : uint32_t {
    K_HOME = 0xFF50,
    K_LEFT = 0xFF51,
    K_UP = 0xFF52,
    K_RIGHT = 0xFF53,
    K_DOWN = 0xFF54,
    K_PAGEUP = 0xFF55,
    K_PAGEDOWN = 0xFF56,
    K_END = 0xFF57,
    K_BACKSPACE = 0xFF08,
    K_DELETE = 0xFFFF,
    K_TAB = 0xFF09,
    K_RETURN = 0xFF0D,
};

enum : uint16_t {
    SHIFT = 1,
    COMMAND = 2,
    CONTROL = 8,
};

class FieldEdit : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kxtest::openengine(false);
        KXundos = new KXUndolist;
        stack = kxtest::liststack("Main");
        card = kxtest::numberedcards(stack, 1)[0];
        field = newfield();
        other = newfield();
        stack->open();
        ASSERT_NE(field->getopened(), 0);
        field->setrect({10, 10, 300, 200});
        other->setrect({10, 220, 300, 40});
        // o0 n1 e2 _3 t4 w5 o6 _7 _8 t9 h10 r11 e12 e13, line end 14, f15 o16 u17 r18 _19
        // f20 i21 v22 e23: 24 characters.
        field->settext(0, KXString("one two  three\nfour five"), false);
        KXmodifierstate = 0;
    }
    void TearDown() override
    {
        KXmodifierstate = 0;
        KXactivefield = nullptr;
        kxtest::closeengine(false);
        delete KXundos;
        KXundos = nullptr;
    }

    KXField *newfield()
    {
        KXField *f = new KXField;
        stack->appendcontrol(f);
        card->newcontrol(f, false);
        return f;
    }

    std::string text()
    {
        KXExecPoint ep;
        field->gettext(0, ep);
        const KXString &s = ep.getsvalue();
        return std::string(s.sptr, s.length);
    }

    void caretat(int32_t at) { field->seltext(at, at, true); }

    bool key(uint32_t k, uint16_t mods = 0, const char *string = "")
    {
        KXmodifierstate = mods;
        bool used = field->kdown(string, k);
        KXmodifierstate = 0;
        return used;
    }

    void type(const std::string &s)
    {
        for (char c : s) {
            char one[2] = {c, 0};
            key(uint32_t(uint8_t(c)), 0, one);
        }
    }

    std::pair<int32_t, int32_t> selection() { return {field->getselstart(), field->getselend()}; }

    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXField *field = nullptr;
    KXField *other = nullptr;
};

TEST_F(FieldEdit, CaretMovesByTheKeyTables)
{
    struct Case {
        int32_t from;
        uint32_t key;
        uint16_t mods;
        int32_t to;
        const char *what;
    };
    const Case cases[] = {
        {5, K_LEFT, 0, 4, "left one character"},
        {5, K_RIGHT, 0, 6, "right one character"},
        {0, K_LEFT, 0, 0, "left at the start of the text stays"},
        {24, K_RIGHT, 0, 24, "right at the end of the text stays"},
        {14, K_RIGHT, 0, 15, "right over a line end"},
        {15, K_LEFT, 0, 14, "left over a line end"},
        {5, K_RIGHT, COMMAND, 7, "word right from inside a word stops at the space after it"},
        {9, K_LEFT, COMMAND, 4, "word left from after spaces goes to the start of the word before"},
        {15, K_LEFT, COMMAND, 9, "word left at a line's start goes on in the line before"},
        {14, K_RIGHT, COMMAND, 19, "word right at a line's end goes on in the next line"},
        {17, K_HOME, 0, 15, "home: the line's start"},
        {17, K_END, 0, 24, "end: the line's end"},
        {17, K_UP, COMMAND, 0, "command up: the start of the text"},
        {3, K_DOWN, COMMAND, 24, "command down: the end of the text"},
        {0, K_DOWN, 0, 15, "down from a line's start: the next line's start"},
        {15, K_UP, 0, 0, "up from a line's start: the line before's start"},
        {17, 'a', CONTROL, 15, "control A: the line's start"},
        {17, 'e', CONTROL, 24, "control E: the line's end"},
        {17, 'b', CONTROL, 16, "control B: one character left"},
        {17, 'k', CONTROL, 17, "control K does nothing"},
    };
    for (const Case &c : cases) {
        caretat(c.from);
        EXPECT_TRUE(key(c.key, c.mods)) << c.what;
        EXPECT_EQ(selection(), std::make_pair(c.to, c.to)) << c.what;
        EXPECT_EQ(text(), "one two  three\nfour five") << c.what;
    }
}

TEST_F(FieldEdit, ShiftExtendsFromTheAnchorAndArrowsCollapseARange)
{
    caretat(4);
    key(K_RIGHT, SHIFT);
    key(K_RIGHT, SHIFT);
    EXPECT_EQ(selection(), std::make_pair(4, 6));
    EXPECT_EQ(field->getcaret(), 6);
    // Left without Shift collapses the range to its start, right to its end.
    key(K_LEFT);
    EXPECT_EQ(selection(), std::make_pair(4, 4));
    key(K_LEFT, SHIFT);
    EXPECT_EQ(selection(), std::make_pair(3, 4));
    EXPECT_EQ(field->getcaret(), 3);
    key(K_RIGHT);
    EXPECT_EQ(selection(), std::make_pair(4, 4));
    // Shift with command: to the end of the word.
    key(K_RIGHT, SHIFT | COMMAND);
    EXPECT_EQ(selection(), std::make_pair(4, 7));
}

TEST_F(FieldEdit, DeletionsAndTheirUndo)
{
    struct Case {
        int32_t at;
        uint32_t key;
        uint16_t mods;
        const char *after;
        std::pair<int32_t, int32_t> undoneselection;
    };
    const Case cases[] = {
        {4, K_BACKSPACE, 0, "onetwo  three\nfour five", {3, 4}},
        {4, K_DELETE, 0, "one wo  three\nfour five", {4, 5}},
        {9, K_BACKSPACE, COMMAND, "one three\nfour five", {4, 9}},
        {15, K_BACKSPACE, 0, "one two  threefour five", {14, 15}},
        {14, K_DELETE, 0, "one two  threefour five", {14, 15}},
    };
    for (const Case &c : cases) {
        field->settext(0, KXString("one two  three\nfour five"), false);
        caretat(c.at);
        key(c.key, c.mods);
        EXPECT_EQ(text(), c.after) << c.at;
        ASSERT_TRUE(KXundos->undo()) << c.at;
        EXPECT_EQ(text(), "one two  three\nfour five") << c.at;
        EXPECT_EQ(selection(), c.undoneselection) << c.at;
        // Undo again deletes again (a joined line too).
        ASSERT_TRUE(KXundos->undo()) << c.at;
        EXPECT_EQ(text(), c.after) << c.at;
    }
    // Backspace at the start of the text does nothing and leaves no undo record.
    field->settext(0, KXString("one two  three\nfour five"), false);
    KXundos->freestate();
    caretat(0);
    key(K_BACKSPACE);
    EXPECT_EQ(text(), "one two  three\nfour five");
    EXPECT_TRUE(KXundos->isempty());
    // Shift with delete cuts the selection.
    field->seltext(4, 8, true);
    key(K_DELETE, SHIFT);
    EXPECT_EQ(text(), "one  three\nfour five");
}

// Runs read from htmlText share attribute records: a deletion's undo record keeps copies of the
// deleted runs, and a colour set afterwards on a run that shared their record leaves them as
// they were.
TEST_F(FieldEdit, UndoKeepsTheAttributesOfRunsThatSharedARecord)
{
    auto html = [](KXField *f) {
        KXExecPoint ep;
        f->gethtml(0, ep);
        const KXString &s = ep.getsvalue();
        return std::string(s.sptr, s.length);
    };
    field->sethtml(
        0, KXString("<p>aa <font color=\"#FF0000\">bb</font> cc <font color=\"#FF0000\">dd</font> ee</p>"));
    // a0 a1 _2 b3 b4 _5 c6 c7 _8 d9 d10 _11 e12 e13
    field->seltext(3, 5, true);
    key(K_BACKSPACE);
    EXPECT_EQ(text(), "aa  cc dd ee");
    ASSERT_EQ(field->settextatts(0, P_FORECOLOR, KXString("0,0,255"), 7, 9), ES_NORMAL);
    ASSERT_TRUE(KXundos->undo());
    EXPECT_EQ(text(), "aa bb cc dd ee");
    other->sethtml(
        0, KXString("<p>aa <font color=\"#FF0000\">bb</font> cc <font color=\"#0000FF\">dd</font> ee</p>"));
    EXPECT_EQ(html(field), html(other));
}

TEST_F(FieldEdit, TypingIsOneUndoStepThatUndoesAndRedoes)
{
    field->seltext(4, 7, true);
    type("xyz");
    EXPECT_EQ(text(), "one xyz  three\nfour five");
    EXPECT_EQ(selection(), std::make_pair(7, 7));
    ASSERT_NE(KXundos->getstate(), nullptr);
    EXPECT_EQ(KXundos->getstate()->type, 6);
    EXPECT_EQ(KXundos->getstate()->ud.text.count, 3u);
    // The word typed over comes back selected; undoing again types the three letters again.
    KXundos->undo();
    EXPECT_EQ(text(), "one two  three\nfour five");
    EXPECT_EQ(selection(), std::make_pair(4, 7));
    KXundos->undo();
    EXPECT_EQ(text(), "one xyz  three\nfour five");
    // Return splits the line; typing after a move is a new undo step.
    caretat(3);
    key(K_RETURN);
    EXPECT_EQ(text(), "one\n xyz  three\nfour five");
    EXPECT_EQ(selection(), std::make_pair(4, 4));
    type("ab");
    KXundos->undo();
    EXPECT_EQ(text(), "one\n xyz  three\nfour five");
}

TEST_F(FieldEdit, TabReturnAndRefusedKeys)
{
    // Without tab stops of its own Tab moves the focus on; with them it types a tab.
    caretat(3);
    EXPECT_TRUE(key(K_TAB));
    EXPECT_TRUE(other->getstate(CS_KFOCUSED));
    EXPECT_FALSE(field->getstate(CS_KFOCUSED));
    field->settabstops({50});
    caretat(3);
    key(K_TAB);
    EXPECT_EQ(text(), "one\t two  three\nfour five");
    // A key without a row types its text, but not with Command or Control held.
    caretat(0);
    EXPECT_FALSE(key('q', COMMAND, "q"));
    EXPECT_FALSE(key('q', CONTROL, "q"));
    EXPECT_TRUE(key('q', 0, "q"));
    EXPECT_EQ(text(), "qone\t two  three\nfour five");
    // lockText: keys move the caret but never edit.
    field->setflag(true, F_LOCK_TEXT);
    caretat(1);
    key('z', 0, "z");
    key(K_BACKSPACE);
    EXPECT_EQ(text(), "qone\t two  three\nfour five");
    field->setflag(false, F_LOCK_TEXT);
    // Return in an autoTab field on its last line that shows whole moves the focus on.
    field->setflag(true, F_AUTO_TAB);
    field->setrect({10, 10, 300, 30});
    caretat(5);
    key(K_RETURN);
    EXPECT_TRUE(other->getstate(CS_KFOCUSED));
    EXPECT_EQ(text(), "qone\t two  three\nfour five");
}

// The field 10,10,300,200 in DejaVu Sans 12 with its border of 2 and margins of 8: the text
// area is 12,12,296,196 and the text height 16 (12 * 4 / 3). With fixed line heights line n
// (0-based) spans 16n to 16n + 16 in the text and its top stands at 12 + 8 - 6 + 16n - vScroll
// in the window.
class FieldKeysScroll : public FieldEdit
{
  protected:
    void SetUp() override
    {
        FieldEdit::SetUp();
        field->setfontindex(stack->loadfont("DejaVu Sans", 12, 0x55));
        field->setflag(true, F_FONT);
        std::string lines;
        for (int i = 1; i <= 40; i++)
            lines += "line " + std::to_string(i) + "\n";
        lines.pop_back();
        length = int32_t(lines.size());
        field->settext(0, KXString(lines.c_str()), false);
        field->recompute();
    }

    // The hilited lines (1-based).
    std::vector<int> hilited()
    {
        std::vector<int> v;
        int n = 1;
        for (KXParagraph *p : KXRing(field->getparagraphs())) {
            if ((p->getstate() & (PARA_FRONT | PARA_BACK)) != 0)
                v.push_back(n);
            n++;
        }
        return v;
    }

    int32_t length = 0;
};

TEST_F(FieldKeysScroll, ListKeysMoveTheHiliteAndScrollItIntoView)
{
    field->setflag(true, F_LIST_BEHAVIOR);
    field->setflag(true, F_LOCK_TEXT);
    field->sethilitedlines({1});
    // A line's row is its caret rectangle (the line less a pixel at each end) grown by 2 above
    // and below: from 1 above the line to 1 below it. A row must lie in 13 to 208: line 12 is
    // the last to fit unscrolled. Select finds the line 196 - 16 below the field's top, the
    // first-line move the one 16 below it; Home and End do nothing in a list.
    const uint32_t FIRSTINVIEW = 0, K_SELECT = 0xFF60;
    struct Step {
        uint32_t key;
        int line;
        int32_t scrolly;
        const char *what;
    };
    const Step steps[] = {
        {K_UP, 1, 0, "up on the first line stays"},
        {K_DOWN, 2, 0, "down: the next line"},
        {K_SELECT, 12, 0, "select: the last line in view"},
        {K_DOWN, 13, 15, "down past the view scrolls the line's row in"},
        {K_PAGEDOWN, 24, 191, "page down: 196 - 16 below line 13 lies in line 24"},
        {K_HOME, 24, 191, "home does nothing"},
        {K_END, 24, 191, "end does nothing"},
        {K_SELECT, 23, 191, "select: line 24 starts just below the point"},
        {FIRSTINVIEW, 13, 191, "the first line in view"},
        {K_UP, 12, 176, "up above the view scrolls up"},
        {K_PAGEUP, 1, 0, "page up: 196 - 16 above line 12 lies in line 1"},
    };
    for (const Step &s : steps) {
        if (s.key == FIRSTINVIEW)
            field->fmove(25);
        else
            EXPECT_TRUE(key(s.key)) << s.what;
        EXPECT_EQ(hilited(), std::vector<int>{s.line}) << s.what;
        EXPECT_EQ(field->getscrolly(), s.scrolly) << s.what;
    }
    // At the end of the text down stays on the last line, which is in view.
    for (int i = 0; i < 45; i++)
        key(K_DOWN);
    EXPECT_EQ(hilited(), std::vector<int>{40});
    KXRectangle last = field->indexrect(length);
    KXRectangle area = field->getfrect();
    EXPECT_LE(last.y + last.height, area.y + area.height);
}

TEST_F(FieldKeysScroll, WheelKeysScrollAFieldWithoutTheFocus)
{
    // A wheel step moves the text by 15 % of the text area's height (196): 29 pixels, down for
    // the negative step's key, up for the positive one's; the field need not have the focus.
    ASSERT_EQ(KXactivefield, nullptr);
    ASSERT_FALSE(field->getstate(CS_KFOCUSED));
    const uint32_t WHEEL_UP = 0xFF1D, WHEEL_DOWN = 0xFF1C;
    EXPECT_TRUE(key(WHEEL_DOWN));
    EXPECT_EQ(field->getscrolly(), 29);
    EXPECT_TRUE(key(WHEEL_DOWN));
    EXPECT_EQ(field->getscrolly(), 58);
    EXPECT_TRUE(key(WHEEL_UP));
    EXPECT_EQ(field->getscrolly(), 29);
    // With Control held the wheel keys find no action and are not used.
    EXPECT_FALSE(key(WHEEL_DOWN, CONTROL));
    EXPECT_EQ(field->getscrolly(), 29);
    EXPECT_EQ(field->getselstart(), field->getselend());
}

TEST_F(FieldKeysScroll, PageKeysMoveTheCaretByTheAreaLessTheTextHeight)
{
    // Lines by their font (fixedLineHeight off) with a text height of 40: a page is 196 - 40 =
    // 156 pixels, whatever the height of the lines.
    field->setflag(false, F_FIXED_HEIGHT);
    field->setfontheight(40);
    field->recompute();
    caretat(0);
    KXRectangle before = field->getcaretrect();
    KXRectangle next = field->indexrect(7); // "line 2" starts at 7
    int32_t step = next.y - before.y;
    ASSERT_GT(step, 0);
    ASSERT_NE(step, 40);
    key(K_PAGEDOWN);
    int32_t moved = field->getcaretrect().y + field->getscrolly() - before.y;
    // The caret lands on the line holding the point 156 pixels below it.
    EXPECT_GT(moved, 156 - step);
    EXPECT_LT(moved, 156 + step);
    EXPECT_EQ(moved % step, 0);
    key(K_PAGEUP);
    EXPECT_EQ(field->getcaret(), 0);
}

} // namespace

namespace
{

// A screen device that reports the next press as a triple click when asked to.
class TripleClickScreen : public KXUIDC
{
  public:
    void settriple(bool triple) { tripleclick = triple; }
};

class FieldMouse : public FieldEdit
{
  protected:
    void SetUp() override
    {
        FieldEdit::SetUp();
        saved = KXscreen;
        KXscreen = &screen;
    }
    void TearDown() override
    {
        KXscreen = saved;
        FieldEdit::TearDown();
    }

    // The middle of the character at an offset (window coordinates, from the field's layout).
    std::pair<int16_t, int16_t> at(int32_t offset)
    {
        KXRectangle a = field->indexrect(offset);
        KXRectangle b = field->indexrect(offset + 1);
        return {int16_t((a.x + b.x) / 2), int16_t(a.y + a.height / 2)};
    }
    void press(std::pair<int16_t, int16_t> p)
    {
        field->mfocus(p.first, p.second);
        field->mdown(1);
    }
    void click(std::pair<int16_t, int16_t> p)
    {
        press(p);
        field->mup(1);
    }

    TripleClickScreen screen;
    KXUIDC *saved = nullptr;
};

TEST_F(FieldMouse, ClicksSelectCharactersWordsAndLines)
{
    // A click in "two" (offsets 4 to 7) puts the caret inside it; the double click selects the
    // word, the triple click the line with its line end (the last line has none).
    click(at(5));
    int32_t caret = field->getcaret();
    EXPECT_TRUE(caret == 5 || caret == 6) << caret;
    EXPECT_EQ(field->getselstart(), field->getselend());
    EXPECT_EQ(KXactivefield, field);
    field->doubledown(1);
    field->doubleup(1);
    EXPECT_EQ(selection(), std::make_pair(4, 7));
    screen.settriple(true);
    click(at(5));
    EXPECT_EQ(selection(), std::make_pair(0, 15));
    click(at(17));
    EXPECT_EQ(selection(), std::make_pair(15, 24));
    screen.settriple(false);

    // A double click on the last letter of a word, just before a space, selects that word.
    click(at(2));
    field->doubledown(1);
    field->doubleup(1);
    EXPECT_EQ(selection(), std::make_pair(0, 3));

    // A press inside the selection keeps it until the release, which puts the caret there.
    field->seltext(0, 14, true);
    press(at(5));
    EXPECT_EQ(selection(), std::make_pair(0, 14));
    field->mup(1);
    caret = field->getcaret();
    EXPECT_TRUE(caret == 5 || caret == 6) << caret;
    EXPECT_EQ(field->getselstart(), field->getselend());

    // Shift with a click before the selection makes its far end the anchor.
    field->seltext(9, 14, true);
    KXmodifierstate = SHIFT;
    click(at(4));
    KXmodifierstate = 0;
    caret = field->getcaret();
    EXPECT_TRUE(caret == 4 || caret == 5) << caret;
    EXPECT_EQ(field->getselend(), 14);
}

TEST_F(FieldMouse, CompositionReplacesItsTextThenCommitsLikeTyping)
{
    caretat(4);
    // Marked text goes in and is replaced by the next update; no undo record is made for it.
    KXundos->freestate();
    field->setcomposition(KXString("k"));
    field->setcomposition(KXString("ka"));
    EXPECT_EQ(text(), "one katwo  three\nfour five");
    EXPECT_TRUE(KXundos->isempty());
    KXRectangle r;
    EXPECT_TRUE(field->getcompositionrect(r, -1));
    EXPECT_FALSE(field->getcompositionrect(r, 3));
    // Cancelled, the marked text goes; committed, the text is typed as keys would type it.
    field->stopcomposition(true, false);
    EXPECT_EQ(text(), "one two  three\nfour five");
    field->setcomposition(KXString("xy"));
    field->deletecomposition();
    field->stopcomposition(false, false);
    field->finsert(KXString("xy"));
    EXPECT_EQ(text(), "one xytwo  three\nfour five");
    EXPECT_EQ(KXundos->getstate()->type, 6);
    // A caret moved out of the composition ends it.
    field->setcomposition(KXString("q"));
    EXPECT_TRUE(KXField::iscomposing());
    click(at(17));
    EXPECT_FALSE(KXField::iscomposing());
    EXPECT_EQ(text(), "one xyqtwo  three\nfour five");
}

} // namespace
