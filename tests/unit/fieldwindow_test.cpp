// A field in a stack's window (a window device in memory): what the window shows after the mouse
// selects in the field is what drawing the field afresh gives.
#include "support/pngdump.h"
#include "support/windowdevice.h"

#include "card.h"
#include "field.h"
#include "stack.h"
#include "stacklist.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kxtest;

namespace
{

class FieldWindowTest : public WindowWorld
{
  protected:
    KXStack *stack = nullptr;
    KXField *field = nullptr;
    KXWindowptr window = nullptr;

    void SetUp() override
    {
        WindowWorld::SetUp();
        KXstacks = new KXStacklist;
        KXcurtool = T_BROWSE;
        KXbuttonstate = 0;
        KXnoui = false;
        ASSERT_TRUE(device->open());
        stack = newstack("Main");
        KXCard *card = numberedcards(stack, 1)[0];
        stack->setrect({100, 50, 400, 300});
        field = new KXField;
        stack->appendcontrol(field);
        card->newcontrol(field, false);
        field->setrect({10, 10, 300, 100});
        window = device->realizewindow(stack, stack->windowtitle());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(stack->setwindow(window));
        stack->open();
        device->openwindow(window, false);
        KXdefaultstackptr = stack;
        ASSERT_NE(field->getopened(), 0);
        // o0 n1 e2 _3 t4 w5 o6 _7 t8 h9 r10 e11 e12
        field->settext(0, KXString("one two three"), false);
    }
    void TearDown() override
    {
        KXactivefield = nullptr;
        KXStacklist *stacks = KXstacks;
        WindowWorld::TearDown();
        delete stacks;
        KXstacks = nullptr;
        KXnoui = true;
    }

    // The pixels of the window over the characters [from, to) of the field's first line.
    std::vector<uint32_t> shown(int32_t from, int32_t to)
    {
        KXRectangle a = field->indexrect(from);
        KXRectangle b = field->indexrect(to);
        uint16_t width = 0, height = 0;
        const std::vector<uint32_t> *buffer = device->backbuffer(window, width, height);
        std::vector<uint32_t> out;
        if (buffer == nullptr)
            return out;
        for (int32_t y = a.y; y < a.y + a.height && y < height; y++)
            for (int32_t x = a.x; x < b.x && x < width; x++)
                out.push_back((*buffer)[size_t(y) * width + size_t(x)]);
        return out;
    }
};

TEST_F(FieldWindowTest, ADoubleClickedWordIsDrawnSelected)
{
    KXRectangle a = field->indexrect(5);
    KXRectangle b = field->indexrect(6);
    int16_t x = int16_t((a.x + b.x) / 2), y = int16_t(a.y + a.height / 2);
    std::vector<uint32_t> plain = shown(4, 7);
    ASSERT_FALSE(plain.empty());
    field->mfocus(x, y);
    field->mdown(1);
    field->mup(1);
    field->doubledown(1);
    field->doubleup(1);
    ASSERT_EQ(field->getselstart(), 4);
    ASSERT_EQ(field->getselend(), 7);
    std::vector<uint32_t> after = shown(4, 7);
    uint16_t width = 0, height = 0;
    const std::vector<uint32_t> *buffer = device->backbuffer(window, width, height);
    if (buffer != nullptr)
        pngdump::write("fieldwindow-doubleclick", buffer->data(), width, 120, uint32_t(width) * 4, 2, true);
    // The word is drawn as selected: as a fresh drawing of the field has it, and not as before.
    stack->redraw(field->getrect());
    EXPECT_NE(shown(4, 7), plain);
    EXPECT_EQ(after, shown(4, 7));
}

} // namespace
