// The selection of an open field: where seltext refuses, the range selectedmark reports with its
// whole-line and line-end flags, and the caret a replaced text leaves.
#include "support/objecttree.h"

#include "card.h"
#include "execpoint.h"
#include "field.h"
#include "paragraph.h"
#include "stack.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{

KXString S(const char *s)
{
    return KXString(s);
}

class FieldSelect : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        delete KXperror;
        KXperror = nullptr;
        delete KXeerror;
        KXeerror = nullptr;
        kxtest::openengine(false);
        stack = kxtest::liststack("Main");
        card = kxtest::numberedcards(stack, 1)[0];
        field = new KXField;
        stack->appendcontrol(field);
        card->newcontrol(field, false);
        // Opened without a window, as a script opens a stack: its card and controls open.
        stack->open();
        ASSERT_NE(field->getopened(), 0);
        // Offsets: "ab" 0-1, line end 2, "cd" 3-4, line end 5, "ef" 6-7.
        field->settext(0, S("ab\ncd\nef"), false);
    }
    void TearDown() override
    {
        KXactivefield = nullptr;
        kxtest::closeengine(false);
    }

    std::pair<int32_t, int32_t> mark(bool whole, bool lineend)
    {
        int32_t start = -1;
        int32_t end = -1;
        EXPECT_TRUE(field->selectedmark(whole, start, end, false, lineend));
        return {start, end};
    }

    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXField *field = nullptr;
};

TEST_F(FieldSelect, MarksOfRangesAndCarets)
{
    struct Case {
        int32_t start, end;
        bool whole, lineend;
        int32_t wantstart, wantend;
    };
    const Case cases[] = {
        {1, 4, false, false, 1, 4},  // a range across a line end
        {1, 4, true, false, 0, 6},   // its whole lines, with the line end of the last
        {3, 5, false, true, 3, 6},   // ends at a line's end: its line end is added
        {3, 4, false, true, 3, 4},   // ends inside the line: nothing added
        {6, 8, false, true, 6, 8},   // the last line has no line end
        {4, 4, false, false, 4, 4},  // only a caret
        {4, 4, true, false, 3, 6},   // the caret's line
        {7, 7, true, false, 6, 8},   // the last line, without a line end
        {5, 20, false, false, 5, 8}, // clamped to the text
    };
    for (const Case &c : cases) {
        field->seltext(c.start, c.end, false);
        EXPECT_EQ(KXactivefield, field);
        EXPECT_EQ(mark(c.whole, c.lineend), std::make_pair(c.wantstart, c.wantend))
            << c.start << "," << c.end << " whole " << c.whole << " line end " << c.lineend;
    }
}

TEST_F(FieldSelect, OnlyTheActiveOpenTraversableFieldReports)
{
    int32_t start, end;
    EXPECT_FALSE(field->selectedmark(false, start, end, false, false));
    field->seltext(1, 2, false);
    KXactivefield = nullptr;
    EXPECT_FALSE(field->selectedmark(false, start, end, false, false));
    EXPECT_TRUE(field->selectedmark(false, start, end, true, false));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 2));

    // traversalOn false: nothing is selected.
    field->setflag(false, F_TRAVERSAL_ON);
    field->seltext(0, 2, false);
    EXPECT_EQ(KXactivefield, nullptr);
    field->setflag(true, F_TRAVERSAL_ON);

    // Closing forgets the active field; a closed field selects nothing.
    field->seltext(0, 2, false);
    EXPECT_EQ(KXactivefield, field);
    field->close();
    EXPECT_EQ(KXactivefield, nullptr);
    field->seltext(0, 2, false);
    EXPECT_EQ(KXactivefield, nullptr);
    EXPECT_FALSE(field->selectedmark(false, start, end, true, false));
    field->open();
}

TEST_F(FieldSelect, ReplacedTextLeavesTheCaret)
{
    // With the keyboard focus the field stays active.
    field->seltext(3, 5, true);
    ASSERT_TRUE(field->getstate(CS_KFOCUSED));
    field->settextindex(0, 0, 2, S("wxyz"), false);
    EXPECT_EQ(KXactivefield, field);
    EXPECT_EQ(mark(false, false), std::make_pair(4, 4));
    field->seltext(1, 6, true);
    field->settext(0, S("new"), false);
    EXPECT_EQ(mark(false, false), std::make_pair(0, 0));

    // Cut and paste edit the selection and keep it active, the caret after the edit.
    field->seltext(1, 2, true);
    field->cuttext();
    EXPECT_EQ(mark(false, false), std::make_pair(1, 1));
    EXPECT_TRUE(field->pastetext(S("EE")));
    EXPECT_EQ(mark(false, false), std::make_pair(3, 3));
    KXExecPoint ep;
    field->gettext(0, ep);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "nEEw");
}

// Lines 1 and 3 hilited: the text gives both, the chunk only the first run.
TEST_F(FieldSelect, ListFieldsReportTheirHilitedLines)
{
    field->setflag(true, F_LIST_BEHAVIOR);
    int32_t start, end;
    EXPECT_FALSE(field->selectedmark(false, start, end, false, false));
    KXParagraph *first = field->getparagraphs();
    first->setselectionindex(0xFFFF, 0xFFFF, true, true);
    first->next()->next()->setselectionindex(0xFFFF, 0xFFFF, true, true);
    KXExecPoint ep;
    field->selectedtext(ep);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "ab\nef");
    field->selectedchunk(ep);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "char 1 to 2 of field 1");

    // Selecting a range hilites exactly the lines it touches.
    field->seltext(4, 6, false);
    field->selectedtext(ep);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "cd");
}

TEST_F(FieldSelect, WordsAroundAnOffsetFollowTheWordBreakRules)
{
    // The word a double click selects. Offsets: "don't" 0-4, space 5, "stop" 6-9, line end 10,
    // "3.14" 11-14, "," 15, space 16, "x" 17, the end 18.
    field->settext(0, S("don't stop\n3.14, x"), false);
    struct Case {
        int32_t at, start, end;
    } cases[] = {
        {0, 0, 5},    {3, 0, 5},    {4, 0, 5}, // the apostrophe between letters stays inside
        {5, 0, 5},                             // at a word's end the word before counts
        {12, 11, 15}, {14, 11, 15},            // a point between digits stays inside
        {15, 15, 16}, {16, 15, 16},            // a comma before a space is a word of its own
        {17, 17, 18}, {18, 17, 18},            // the last word, and the text's end after it
    };
    for (const Case &c : cases) {
        int32_t start = -1, end = -1;
        field->wordaround(c.at, start, end);
        EXPECT_EQ(start, c.start) << c.at;
        EXPECT_EQ(end, c.end) << c.at;
    }
}

TEST_F(FieldSelect, FocusMovingToAnotherControlEndsTheRangeButAListKeepsItsLines)
{
    KXField *other = new KXField;
    other->setflag(true, F_TRAVERSAL_ON | F_VISIBLE);
    stack->appendcontrol(other);
    card->newcontrol(other, false);
    other->open();
    int32_t start, end;
    // The active field with a range: Tab takes the focus to the other field and leaves a caret.
    field->seltext(1, 4, true);
    ASSERT_TRUE(field->getstate(CS_KFOCUSED));
    card->kfocusnext(false);
    EXPECT_TRUE(other->getstate(CS_KFOCUSED));
    EXPECT_FALSE(field->getstate(CS_KFOCUSED));
    ASSERT_TRUE(field->selectedmark(false, start, end, true, false));
    EXPECT_EQ(start, end);
    // A list field keeps its hilited lines.
    field->setflag(true, F_LIST_BEHAVIOR);
    card->kfocusset(field);
    ASSERT_TRUE(field->getstate(CS_KFOCUSED));
    KXParagraph *first = field->getparagraphs();
    first->setselectionindex(0xFFFF, 0xFFFF, true, true);
    first->next()->next()->setselectionindex(0xFFFF, 0xFFFF, true, true);
    card->kfocusnext(false);
    EXPECT_TRUE(other->getstate(CS_KFOCUSED));
    KXExecPoint ep;
    field->selectedtext(ep);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "ab\nef");
}

} // namespace
