// Text dragged with the mouse within a field and from one field to another on the windowed
// device over the backend in memory: the styles travel with the text, a move within a field is
// one edit that undo puts back and redo moves again, a move to another field is undone in both
// fields at once, and a copy within a field is undone as a paste.
#include "support/fieldwindow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace kxtest;

class FieldTextDragTest : public FieldUndoWindowTest
{
  protected:
    // Presses on the character at offset `at` of `source` (inside its selection), moves by 10
    // pixels to start the drag, then to just after the left edge of the character at offset
    // `drop` of `target`, and releases there; mods are held throughout.
    void dragtext(KXField *source, int32_t at, KXField *target, int32_t drop, uint16_t mods = 0)
    {
        KXRectangle in = source->indexrect(at);
        KXRectangle there = target->indexrect(drop);
        post(KXEV_MOUSE_DOWN, in.x, int16_t(in.y + 4), 1, mods);
        post(KXEV_OS, int16_t(in.x + 10), int16_t(in.y + 4), 1, mods);
        post(KXEV_OS, int16_t(there.x + 1), int16_t(there.y + 4), 1, mods);
        post(KXEV_MOUSE_UP, int16_t(there.x + 1), int16_t(there.y + 4), 1, mods);
        run();
    }
    std::string html(KXField *f)
    {
        KXExecPoint ep;
        f->gethtml(0, ep);
        return text(ep.getsvalue());
    }
    std::string selection(KXField *f)
    {
        return std::to_string(f->getselstart()) + "-" + std::to_string(f->getselend());
    }
};

TEST_F(FieldTextDragTest, AMoveWithinAFieldIsOneEditThatUndoPutsBack)
{
    // "hello " moved to the end of "hello world".
    from->seltext(0, 6, true);
    dragtext(from, 2, from, 11);
    EXPECT_EQ(fieldtext(from), "worldhello ");
    EXPECT_EQ(selection(from), "5-11");
    ASSERT_NE(KXundos->getstate(), nullptr);
    EXPECT_EQ(KXundos->getstate()->type, 7);

    // Undo: the text goes back where it came from, selected; undo again moves it again.
    KXundos->undo();
    EXPECT_EQ(fieldtext(from), "hello world");
    EXPECT_EQ(selection(from), "0-6");
    KXundos->undo();
    EXPECT_EQ(fieldtext(from), "worldhello ");
    EXPECT_EQ(selection(from), "5-11");

    // Moved backwards: "world" to the start, then undone.
    from->settext(0, KXString("hello world"), false);
    from->seltext(6, 11, true);
    dragtext(from, 8, from, 0);
    EXPECT_EQ(fieldtext(from), "worldhello ");
    EXPECT_EQ(selection(from), "0-5");
    KXundos->undo();
    EXPECT_EQ(fieldtext(from), "hello world");
    EXPECT_EQ(selection(from), "6-11");
}

TEST_F(FieldTextDragTest, StylesTravelWithTheTextAndAMoveUndoesInBothFields)
{
    from->sethtml(0, KXString("hello <b>wor</b><i>ld</i>"));
    to->settext(0, KXString("ab"), false);
    from->seltext(6, 11, true);
    dragtext(from, 8, to, 1);
    EXPECT_EQ(fieldtext(to), "aworldb");
    EXPECT_EQ(fieldtext(from), "hello ");
    std::string moved = html(to);
    EXPECT_NE(moved.find("a<b>wor</b><i>ld</i>b"), std::string::npos) << moved;

    // One undo takes the text out of the second field and back into the first, styled.
    KXundos->undo();
    EXPECT_EQ(fieldtext(to), "ab");
    EXPECT_EQ(fieldtext(from), "hello world");
    std::string back = html(from);
    EXPECT_NE(back.find("hello <b>wor</b><i>ld</i>"), std::string::npos) << back;
}

TEST_F(FieldTextDragTest, ACopyWithinAFieldIsUndoneAsAPaste)
{
    // The option key makes the drop a copy.
    from->seltext(0, 5, true);
    dragtext(from, 2, from, 11, 4);
    EXPECT_EQ(fieldtext(from), "hello worldhello");
    EXPECT_EQ(selection(from), "11-16");
    ASSERT_NE(KXundos->getstate(), nullptr);
    EXPECT_EQ(KXundos->getstate()->type, 6);
    KXundos->undo();
    EXPECT_EQ(fieldtext(from), "hello world");
}

TEST_F(FieldTextDragTest, ScriptsThatChangeTheTextDropTheUndoRecords)
{
    // After a move, a script puts text before the field's text: the record's offsets no longer
    // name the moved text, so undo has nothing to do.
    from->seltext(0, 6, true);
    dragtext(from, 2, from, 11);
    ASSERT_EQ(fieldtext(from), "worldhello ");
    ASSERT_TRUE(main->domess("put \"Z\" before field 1"));
    EXPECT_EQ(KXundos->getstate(), nullptr);
    KXundos->undo();
    EXPECT_EQ(fieldtext(from), "Zworldhello ");

    // The same after a drag and a new text for the whole field.
    from->seltext(0, 6, true);
    dragtext(from, 2, from, 12);
    ASSERT_EQ(fieldtext(from), "hello Zworld");
    ASSERT_TRUE(main->domess("put \"new\" into field 1"));
    EXPECT_EQ(KXundos->getstate(), nullptr);
}

TEST_F(FieldTextDragTest, AHandledDragStartOrALockedTargetLeavesTheTextAlone)
{
    // "dragStart" handled: the engine starts no drag of its own.
    setscript(from, logger("start", "dragStart", false));
    clearlog();
    from->seltext(6, 11, true);
    dragtext(from, 8, to, 0);
    EXPECT_EQ(logtext(), "start,");
    EXPECT_EQ(memory()->takelog().find("dodrag"), std::string::npos);
    EXPECT_EQ(fieldtext(from), "hello world");
    EXPECT_EQ(fieldtext(to), "");

    // A locked field takes no dropped text; the source keeps its text.
    setscript(from, "");
    to->settext(0, KXString("locked"), false);
    to->setflag(true, F_LOCK_TEXT);
    from->seltext(6, 11, true);
    dragtext(from, 8, to, 2);
    EXPECT_NE(memory()->takelog().find("dodrag"), std::string::npos);
    EXPECT_EQ(fieldtext(to), "locked");
    EXPECT_EQ(fieldtext(from), "hello world");
}

} // namespace
