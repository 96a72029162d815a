// Styling a range of a shown field's text draws again only what of it is in view: a change
// above or below the view draws nothing unless it moves the text below it, a change in view
// draws the band of its lines, and the field's sizes stay those of a whole layout.
#include "support/objecttree.h"

#include "card.h"
#include "field.h"
#include "keywords.h"
#include "stack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

class FieldStyleRedraw : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kxtest::openengine(false);
        stack = kxtest::liststack("Main");
        card = kxtest::numberedcards(stack, 1)[0];
        field = new KXField;
        stack->appendcontrol(field);
        card->newcontrol(field, false);
        field->setfontindex(stack->loadfont("DejaVu Sans", 12, 0x55));
        field->setflag(true, F_FONT);
        field->setrect(KXRectangle{0, 0, 300, 200});
        stack->open();
        ASSERT_NE(field->getopened(), 0);
        // 1,000 lines of 9 characters: line n (from 1) starts at offset (n - 1) * 10.
        std::string text;
        for (int i = 1; i <= LINES; i++) {
            char line[16];
            snprintf(line, sizeof line, "line %04d", i);
            text += line;
            if (i < LINES)
                text += '\n';
        }
        // The fonts the cases use are loaded first, through another field: a font's first use
        // is not what is measured.
        KXField *other = new KXField;
        stack->appendcontrol(other);
        card->newcontrol(other, false);
        other->setrect(KXRectangle{0, 220, 100, 40});
        other->settext(0, KXString("warm"), false);
        other->settextatts(0, P_TEXTSTYLE, KXString("bold"), 0, 1);
        other->settextatts(0, P_TEXTSTYLE, KXString("italic"), 1, 2);
        other->settextatts(0, P_TEXTSIZE, KXString("36"), 2, 3);
        field->settext(0, KXString(text.data(), uint32_t(text.size())), false);
        field->getformattedheight();
        // The view shows the lines about the 500th.
        field->vscroll(int32_t(field->getcontentheight() / 2), false);
        field->getformattedheight();
    }
    void TearDown() override { kxtest::closeengine(false); }

    // Sets an attribute of line n; the area drawn again since the call began (width 0: none).
    KXRectangle style(Properties which, const char *value, int n)
    {
        stack->clearredraw();
        EXPECT_EQ(field->settextatts(0, which, KXString(value), (n - 1) * 10, (n - 1) * 10 + 9), ES_NORMAL);
        KXRectangle r{0, 0, 0, 0};
        if (!stack->getredraw(r))
            r = {0, 0, 0, 0};
        return r;
    }

    static const int LINES = 1000;
    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXField *field = nullptr;
};

TEST_F(FieldStyleRedraw, OnlyWhatIsInViewIsDrawnAgain)
{
    const int32_t lineheight = int32_t(field->getcontentheight() / LINES);
    ASSERT_GT(lineheight, 0);
    const int first = field->getscrolly() / lineheight + 1; // about the first line in view
    struct {
        Properties which;
        const char *value;
        int line;
        bool drawn;
    } cases[] = {
        // Below the view and above it: nothing moves in view.
        {P_TEXTSTYLE, "bold", LINES - 5, false},
        {P_FORECOLOR, "255,0,0", LINES - 5, false},
        {P_TEXTSTYLE, "italic", 3, false},
        {P_FORECOLOR, "0,0,255", first - 20, false},
        // In view: the band of the line.
        {P_TEXTSTYLE, "bold", first + 3, true},
        {P_FORECOLOR, "255,0,0", first + 5, true},
    };
    for (const auto &c : cases) {
        KXRectangle r = style(c.which, c.value, c.line);
        if (!c.drawn) {
            EXPECT_EQ(int(r.width) * int(r.height), 0) << "line " << c.line << " is not in view";
            continue;
        }
        EXPECT_GT(int(r.width) * int(r.height), 0) << "line " << c.line;
        EXPECT_LE(int(r.height), 2 * lineheight + 8) << "line " << c.line << " alone is drawn again";
    }
}

TEST_F(FieldStyleRedraw, ATallerLineAboveTheViewRedrawsTheView)
{
    // Lines as tall as their text.
    field->setflag(false, F_FIXED_HEIGHT);
    field->recompute();
    field->getformattedheight();
    uint32_t before = field->getcontentheight();
    KXRectangle r = style(P_TEXTSIZE, "36", 2);
    // The text in view moved down: the whole text area is drawn again.
    KXRectangle f = field->getfrect();
    EXPECT_LE(r.y, f.y);
    EXPECT_GE(int(r.y) + r.height, int(f.y) + f.height);
    uint32_t followed = field->getcontentheight();
    EXPECT_GT(followed, before);
    // The sums followed paragraph by paragraph are those of a whole layout.
    field->recompute();
    EXPECT_EQ(field->getcontentheight(), followed);
}

} // namespace
