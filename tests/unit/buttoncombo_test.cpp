// Combo boxes on the memory device: the entry field that holds the label and takes typing, the
// list panel below the button (as many lines as menuLines shows, a scrollbar when there are
// more), a line chosen with the mouse becoming the label, the entry's text and "menuPick", and
// the label kept when the button closes and is saved.
#include "support/menuworld.h"

#include "field.h"
#include "objptr.h"
#include "scrollbar.h"

#include <string>
#include <vector>

using namespace kxtest;

namespace
{

class ComboTest : public MenuWorld
{
  protected:
    // A combo box with the text at the rectangle, logging its messages in gLog.
    KXButton *combo(const std::string &text, const KXRectangle &r)
    {
        return menubutton("Combo", WM_COMBO, text, r,
                          std::string("global gLog\n") +
                              "on menuPick p\nput \"[pick \" & p & \"]\" after gLog\nend menuPick\n" +
                              "on mouseDown n\nput \"[down \" & n & \"]\" after gLog\nend mouseDown\n" +
                              "on mouseUp n\nput \"[up \" & n & \"]\" after gLog\nend mouseUp\n" +
                              "on mouseRelease n\nput \"[release \" & n & \"]\" after gLog\nend "
                              "mouseRelease\n");
    }

    static std::string text(KXField *f)
    {
        KXExecPoint ep;
        f->gettext(0, ep);
        ep.tos();
        return std::string(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
    }

    // The stack's window, brought up to date, as a PNG.
    void shot(const char *name, KXStack *stack)
    {
        KXscreen->flush(stack->getw());
        dump(name, stack);
    }
};

TEST_F(ComboTest, EntryHoldsTheLabelLeftOfTheArrow)
{
    KXButton *b = combo("Red\nGreen\nBlue\n", KXRectangle{10, 10, 120, 21});
    KXField *entry = b->getentry();
    ASSERT_NE(entry, nullptr);
    // Inside the border, narrowed by the button's height and, in the Macintosh look, 5 more.
    const int16_t bw = b->getborderwidth();
    EXPECT_EQ(entry->getrect().x, 10 + bw);
    EXPECT_EQ(entry->getrect().y, 10 + bw);
    EXPECT_EQ(entry->getrect().height, 21 - 2 * bw);
    EXPECT_EQ(entry->getrect().width, 120 - 2 * bw - (21 - 2 * bw) - 5);
    EXPECT_EQ(entry->getparent(), b);
    EXPECT_EQ(entry->getid(), b->getid());
    // The label shows in the entry, and the entry's text is the label.
    b->setlabel("Cyan");
    EXPECT_EQ(text(entry), "Cyan");
    entry->settext(0, KXString("Magenta"), false);
    EXPECT_EQ(b->getlabeltext(), "Magenta");
    // Moved, the entry follows.
    b->setrect(KXRectangle{20, 40, 150, 25});
    EXPECT_EQ(entry->getrect().x, 20 + bw);
    EXPECT_EQ(entry->getrect().y, 40 + bw);
    main->redraw(main->getcurcard()->getrect());
    shot("combo-closed", main);
    // Closing reads the entry back into the label and removes it.
    while (b->getopened() != 0)
        b->close();
    EXPECT_EQ(b->getentry(), nullptr);
    EXPECT_EQ(b->getlabeltext(), "Magenta");
    EXPECT_TRUE(b->getflag(F_BUTTON_LABEL));
}

TEST_F(ComboTest, ListShowsMenuLinesWithAScrollbarWhenThereAreMore)
{
    struct Case {
        const char *text;
        uint16_t menulines;
        size_t shown;
        bool scrollbar;
    } cases[] = {
        {"A\nB\nC\n", 5, 3, false},
        {"A\nB\nC", 5, 3, false},
        {"1\n2\n3\n4\n5\n6\n7", 5, 5, true},
        {"1\n2\n3\n4\n5", 5, 5, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        KXButton *b = combo(k.text, KXRectangle{10, 10, 120, 21});
        b->menulines = k.menulines;
        // A press on the arrow opens the list below the button.
        press(125, 20);
        ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
        KXStack *menu = b->getmenu();
        ASSERT_NE(menu, nullptr);
        KXField *list = b->getlist();
        ASSERT_NE(list, nullptr);
        const uint16_t h = textheight(b);
        EXPECT_EQ(menu->getrect().height, k.shown * h + 4);
        EXPECT_EQ(menu->getrect().width, 120);
        EXPECT_EQ(menu->getrect().x, 100 + 10);
        EXPECT_EQ(menu->getrect().y, 50 + 31);
        EXPECT_EQ(list->getvscrollbar() != nullptr, k.scrollbar);
        EXPECT_EQ(b->getstate(0x40000), k.scrollbar);
        EXPECT_TRUE(list->getflag(F_LIST_BEHAVIOR) && list->getflag(F_LOCK_TEXT));
        if (k.scrollbar) {
            // The scrollbar runs down the right edge of the list, framed in black.
            KXScrollbar *sb = list->getvscrollbar();
            const KXRectangle &lr = list->getrect(), &sr = sb->getrect();
            EXPECT_EQ(sr.x + sr.width, lr.x + lr.width);
            EXPECT_EQ(sr.y, lr.y);
            EXPECT_EQ(sr.height, lr.height);
            shot("combo-list-scrolling", menu);
            EXPECT_EQ(pixel(menu, sr.x, sr.y + sr.height / 2), 0u);
            EXPECT_NE(pixel(menu, sr.x - 4, sr.y + sr.height / 2), 0u);
        }
        release();
        key(KEY_ESCAPE);
        EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
        while (b->getopened() != 0)
            b->close();
        main->getcurcard()->removecontrol(b, false, true);
        main->removecontrol(b);
        delete b;
    }
}

TEST_F(ComboTest, ALineChosenWithTheMouseBecomesTheLabel)
{
    KXButton *b = combo("Red\nGreen\nBlue", KXRectangle{10, 10, 120, 21});
    press(125, 20);
    release();
    // Released at once: the list stays open.
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    KXStack *menu = b->getmenu();
    KXField *list = b->getlist();
    ASSERT_NE(list, nullptr);
    const uint16_t h = textheight(b);
    // The pointer over the second line hilites it.
    int16_t x = 40, y = int16_t(list->getrect().y + h + h / 2);
    menu->translatecoords(main, x, y);
    moveto(x, y);
    KXExecPoint lines(list);
    ASSERT_EQ(list->getprop(0, P_HILITEDLINES, lines, KXString(), false), ES_NORMAL);
    lines.tos();
    EXPECT_EQ(std::string(lines.getsvalue().sptr, lines.getsvalue().length), "2");
    shot("combo-list-open", menu);
    // A quarter of a second after the opening click, a click on the line chooses it.
    KXButton::clicktime -= 1.0;
    press(x, y);
    release();
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_EQ(globaltext("gLog"), "[down 1][pick Green]");
    EXPECT_EQ(b->menuhistory, 2);
    EXPECT_EQ(b->getlabeltext(), "Green");
    ASSERT_NE(b->getentry(), nullptr);
    EXPECT_EQ(text(b->getentry()), "Green");
    main->redraw(main->getcurcard()->getrect());
    shot("combo-chosen", main);
}

TEST_F(ComboTest, ClickInTheEntryFocusesItAndKeysTypeThere)
{
    KXButton *b = combo("Red\nGreen", KXRectangle{10, 10, 120, 21});
    KXField *entry = b->getentry();
    ASSERT_NE(entry, nullptr);
    // Without a label the entry shows the button's name; the typing goes into an empty entry.
    EXPECT_EQ(b->getlabeltext(), "Combo");
    entry->settext(0, KXString(""), false);
    press(30, 20);
    release();
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_TRUE(b->getstate(CS_KFOCUSED));
    EXPECT_TRUE(entry->getstate(CS_KFOCUSED));
    key('z', "z");
    key('q', "q");
    EXPECT_EQ(b->getlabeltext(), "zq");
    EXPECT_EQ(globaltext("gLog"), "");
}

TEST_F(ComboTest, ListKeysMoveTheHiliteAndChooseOrCancel)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> keys;
        const char *log;
        const char *label;
        uint16_t history;
        bool open;
    } cases[] = {
        // Opened by the mouse, no line has the focus: the first Up or Down gives it to the list,
        // the next moves the hilite from the line under the pointer (line 2).
        {"down, return", {KEY_DOWN, KEY_RETURN}, "[down 1][pick Green]", "Green", 2, false},
        {"down, down, return", {KEY_DOWN, KEY_DOWN, KEY_RETURN}, "[down 1][pick Blue]", "Blue", 3, false},
        {"up, up, return", {KEY_UP, KEY_UP, KEY_RETURN}, "[down 1][pick Red]", "Red", 1, false},
        {"down, space", {KEY_DOWN, ' '}, "[down 1][pick Green]", "Green", 2, false},
        // With no line focused nothing is chosen.
        {"space alone", {' '}, "[down 1][release 1]", "Cyan", 1, false},
        // Escape closes it and says nothing; the label stays.
        {"escape", {KEY_DOWN, KEY_ESCAPE}, "[down 1]", "Cyan", 1, false},
        // Typing while the list is open does not reach the entry.
        {"typing", {'x'}, "[down 1]", "Cyan", 1, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        clearglobal("gLog");
        KXButton *b = combo("Red\nGreen\nBlue", KXRectangle{10, 10, 120, 21});
        b->setlabel("Cyan");
        press(125, 20);
        release();
        ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
        KXField *list = b->getlist();
        ASSERT_NE(list, nullptr);
        // The pointer over the second line hilites it.
        int16_t x = 40, y = int16_t(list->getrect().y + textheight(b) + textheight(b) / 2);
        b->getmenu()->translatecoords(main, x, y);
        moveto(x, y);
        for (uint32_t c : k.keys) {
            char text[2] = {char(c < 128 ? c : 0), 0};
            key(c, c == KEY_RETURN ? "\r" : text);
        }
        settle();
        EXPECT_EQ(globaltext("gLog"), k.log);
        EXPECT_EQ(b->getstate(CS_MENU_OPEN), k.open);
        EXPECT_EQ(b->getlabeltext(), k.label);
        ASSERT_NE(b->getentry(), nullptr);
        EXPECT_EQ(text(b->getentry()), k.label);
        EXPECT_EQ(b->menuhistory, k.history);
        if (b->getstate(CS_MENU_OPEN))
            key(KEY_ESCAPE);
        while (b->getopened() != 0)
            b->close();
        main->getcurcard()->removecontrol(b, false, true);
        main->removecontrol(b);
        delete b;
    }
}

TEST_F(ComboTest, DragOutsideTheListScrollsItAndTheReleaseChooses)
{
    std::string lines;
    for (int i = 1; i <= 20; i++)
        lines += std::to_string(i) + "\n";
    KXButton *b = combo(lines, KXRectangle{10, 10, 120, 21});
    b->menulines = 5;
    const int16_t h = int16_t(textheight(b));
    press(125, 20);
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    KXStack *menu = b->getmenu();
    KXField *list = b->getlist();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getscrolly(), 0);
    // Held below the list: down a line per move; over the button: up a line per move.
    const int16_t below = int16_t(31 + menu->getrect().height + 10);
    moveto(40, below);
    EXPECT_EQ(list->getscrolly(), h);
    moveto(40, int16_t(below + 1));
    EXPECT_EQ(list->getscrolly(), 2 * h);
    moveto(40, 15);
    EXPECT_EQ(list->getscrolly(), h);
    // Released over the first line shown, a quarter of a second after the press: that line.
    KXButton::clicktime -= 1.0;
    int16_t x = 40, y = int16_t(list->getrect().y + h / 2 + 3);
    menu->translatecoords(main, x, y);
    moveto(x, y);
    release();
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_EQ(globaltext("gLog"), "[down 1][pick 2]");
    EXPECT_EQ(b->getlabeltext(), "2");
    EXPECT_EQ(b->menuhistory, 2);
}

} // namespace

TEST_F(ComboTest, DoubleClicksAndKeyReleasesReachTheEntry)
{
    KXButton *b = combo("Red\nGreen", KXRectangle{10, 10, 200, 24});
    setscript(
        b, "global gLog\non keyUp k\nput \"[up \" & k & \" in \" & word 1 of the name of the target & \"]\" "
           "after gLog\nend keyUp\non mouseDoubleDown\nput \"[double]\" after gLog\nend mouseDoubleDown\n");
    KXField *entry = b->getentry();
    ASSERT_NE(entry, nullptr);
    b->setlabel("alpha beta");
    // A click in the entry, then a double click on the second word selects that word.
    const int16_t x = int16_t(entry->getrect().x + entry->getrect().width - 20);
    press(x, 20);
    release();
    KXdispatcher->wdoubledown(w, 1);
    KXdispatcher->wdoubleup(w, 1);
    KXExecPoint ep;
    entry->selectedtext(ep);
    ep.tos();
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "beta");
    EXPECT_FALSE(b->getstate(CS_MENU_LIST_PRESS));
    EXPECT_EQ(globaltext("gLog"), "");
    // The release of a key is the entry's: the field is the target of "keyUp".
    KXdispatcher->wkup(w, "q", 'q');
    EXPECT_EQ(globaltext("gLog"), "[up q in field]");
}

TEST_F(ComboTest, ANewMenuLinesBuildsTheListAgain)
{
    KXButton *b = combo("1\n2\n3\n4\n5\n6\n7", KXRectangle{10, 10, 120, 21});
    const uint16_t h = textheight(b);
    struct Case {
        const char *menulines;
        size_t shown;
    } cases[] = {{"3", 3}, {"", 5}, {"10", 7}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.menulines);
        KXExecPoint ep;
        ep.setsvalue(KXString(k.menulines));
        ASSERT_EQ(b->setprop(0, P_MENULINES, ep, KXString(), KXString(), false), ES_NORMAL);
        press(125, 20);
        ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
        ASSERT_NE(b->getmenu(), nullptr);
        EXPECT_EQ(b->getmenu()->getrect().height, k.shown * h + 4);
        release();
        key(KEY_ESCAPE);
        ASSERT_FALSE(b->getstate(CS_MENU_OPEN));
    }
}
