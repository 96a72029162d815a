// Typing into a field of a window over the backend in memory: each key through the dispatcher's
// entry point draws again only what it changed, and the window then shows exactly what drawing
// the whole card again shows (no stale pixels): in a line that fits, at a paragraph's end, when
// a wrapped paragraph grows or shrinks by a line and moves the paragraphs below, with fixed and
// with free line heights, past the right edge of a field that does not wrap (the text scrolls
// sideways); undoing the typing afterwards gives the text back.
#include "support/fieldwindow.h"
#include "support/pngdump.h"

#include "card.h"
#include "dispatch.h"
#include "execpoint.h"
#include "field.h"
#include "objectglobals.h"
#include "stack.h"
#include "uidc.h"
#include "undolist.h"

#include <string>
#include <vector>

using namespace kxtest;

namespace
{

const uint16_t WIDTH = 400, HEIGHT = 300; // the main window
const uint32_t K_BACKSPACE = 0xFF08;

// The first field of the world, 200 by 130, is the one typed into; the other stays empty below it.
class FieldTyping : public FieldUndoWindowTest
{
  protected:
    KXStack *stack = nullptr;
    KXField *field = nullptr;

    void SetUp() override
    {
        FieldUndoWindowTest::SetUp();
        stack = main;
        field = from;
        field->setrect({10, 10, 200, 130});
        to->setrect({10, 200, 300, 40});
        stack->redraw({0, 0, WIDTH, HEIGHT});
    }

    std::string text()
    {
        KXExecPoint ep;
        field->gettext(0, ep);
        return std::string(ep.getsvalue().sptr, ep.getsvalue().length);
    }

    void key(const char *string, uint32_t code)
    {
        KXdispatcher->wkdown(stack->getw(), string, code);
        KXdispatcher->wkup(stack->getw(), string, code);
        device->flush(stack->getw());
    }

    std::vector<uint32_t> pixels()
    {
        uint16_t w = 0, h = 0;
        const std::vector<uint32_t> *buffer = device->backbuffer(stack->getw(), w, h);
        return buffer != nullptr ? *buffer : std::vector<uint32_t>();
    }

    // The window as the keys left it against the whole card drawn again: the count of pixels
    // that differ (the first PNG is the window after typing, the second the card redrawn).
    int stale(const std::string &name)
    {
        std::vector<uint32_t> typed = pixels();
        stack->redraw({0, 0, WIDTH, HEIGHT});
        device->flush(stack->getw());
        std::vector<uint32_t> whole = pixels();
        pngdump::write((name + "-typed").c_str(), typed.data(), WIDTH, HEIGHT, WIDTH * 4, 3);
        pngdump::write((name + "-whole").c_str(), whole.data(), WIDTH, HEIGHT, WIDTH * 4, 3);
        if (typed.size() != whole.size() || typed.empty())
            return -1;
        int n = 0;
        for (size_t i = 0; i < typed.size(); i++)
            n += typed[i] != whole[i];
        return n;
    }
};

TEST_F(FieldTyping, KeysLeaveTheWindowAsAWholeRedrawWouldAndUndoGivesTheTextBack)
{
    // "wrapped" is one paragraph wrapped over lines of the text area (184 pixels wide); the
    // lines after it move when it grows or shrinks by a line.
    const std::string wrapped = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    const std::string lines = "first line\n" + wrapped + "\nthird line\nfourth line\nfifth line";
    const int32_t wrappedstart = 11;
    const int32_t wrappedend = wrappedstart + int32_t(wrapped.size());
    struct Case {
        const char *name;
        bool fixed;
        int32_t caret;
        const char *typed; // then backspaces
        int backspaces;
        std::string after;
        bool nowrap = false; // dontWrap: the lines run on past the right edge
    };
    // Typed at the end of the first line of a field that does not wrap: from about the 25th
    // key on the caret is past the right edge, and each key scrolls the text sideways.
    const std::string pastedge = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::vector<Case> cases = {
        {"inside-a-line", true, 5, "xyz", 0,
         "firstxyz line\n" + wrapped + "\nthird line\nfourth line\nfifth line"},
        {"at-a-paragraph-end", true, 10, "s!", 0,
         "first lines!\n" + wrapped + "\nthird line\nfourth line\nfifth line"},
        {"wrapped-grows-a-line", true, wrappedend, " lambda mu nu xi omicron pi rho sigma", 0,
         "first line\n" + wrapped +
             " lambda mu nu xi omicron pi rho sigma\nthird line\nfourth line\nfifth line"},
        {"wrapped-grows-free-heights", false, wrappedend, " lambda mu nu xi omicron pi rho sigma", 0,
         "first line\n" + wrapped +
             " lambda mu nu xi omicron pi rho sigma\nthird line\nfourth line\nfifth line"},
        {"wrapped-shrinks-a-line", true, wrappedend, "", 27,
         "first line\n" + wrapped.substr(0, wrapped.size() - 27) + "\nthird line\nfourth line\nfifth line"},
        {"backspace-at-a-paragraph-start", false, wrappedstart, "", 1,
         "first line" + wrapped + "\nthird line\nfourth line\nfifth line"},
        {"past-the-right-edge", true, 10, pastedge.c_str(), 0,
         "first line" + pastedge + "\n" + wrapped + "\nthird line\nfourth line\nfifth line", true},
        {"past-the-right-edge-and-back", true, 10, pastedge.c_str(), 30,
         "first line" + pastedge.substr(0, 6) + "\n" + wrapped + "\nthird line\nfourth line\nfifth line",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field->setflag(c.fixed, F_FIXED_HEIGHT);
        field->setflag(c.nowrap, F_DONT_WRAP);
        field->settext(0, KXString(lines.c_str()), false);
        stack->redraw({0, 0, WIDTH, HEIGHT});
        stack->kfocusset(field);
        field->seltext(c.caret, c.caret, true);
        device->flush(stack->getw());
        for (const char *t = c.typed; *t != '\0'; t++) {
            char one[2] = {*t, 0};
            key(one, uint8_t(*t));
        }
        for (int i = 0; i < c.backspaces; i++)
            key("", K_BACKSPACE);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(stale(c.name), 0);
        // Undo takes back the keys of the field's last edit: the text before them.
        if (c.backspaces == 0) {
            KXundos->undo();
            device->flush(stack->getw());
            EXPECT_EQ(text(), lines);
            EXPECT_EQ(stale(std::string(c.name) + "-undone"), 0);
        }
        KXundos->freestate();
    }
}

} // namespace
