// Menu buttons and their menu windows on the memory device: the menu stack built from the menu
// text (item places and kinds, check and radio items, accelerator texts, submenus), the pick by
// mouse and by keys, submenu paths delivered as one pending "menuPick", a drag from one pulldown
// to its neighbour, Escape, and menu texts too deep or too long.
#include "globalsettings.h"
#include "support/menuworld.h"

#include "field.h"
#include "objptr.h"

#include <string>
#include <vector>

using namespace kxtest;

namespace
{

class ButtonMenuTest : public MenuWorld
{
  protected:
    // A menu button of the mode with the text at the rectangle, logging its messages in gLog.
    KXButton *menubutton(const char *name, uint8_t mode, const std::string &text, const KXRectangle &r)
    {
        return MenuWorld::menubutton(
            name, mode, text, r,
            std::string("global gLog\n") +
                "on menuPick p\nput \"[\" & the short name of me & \" pick \" & p & \"]\" after "
                "gLog\nend menuPick\n" +
                "on mouseDown n\nput \"[\" & the short name of me & \" down \" & n & \"]\" after "
                "gLog\nend mouseDown\n" +
                "on mouseUp n\nput \"[\" & the short name of me & \" up \" & n & \"]\" after "
                "gLog\nend mouseUp\n" +
                "on mouseRelease n\nput \"[\" & the short name of me & \" release \" & n & \"]\" "
                "after gLog\nend mouseRelease\n");
    }

    // The middle of an item's rectangle, in the main stack's coordinates.
    KXPoint middle(KXStack *menu, KXButton *item)
    {
        const KXRectangle &r = item->getrect();
        int16_t x = int16_t(r.x + r.width / 2), y = int16_t(r.y + r.height / 2);
        menu->translatecoords(main, x, y);
        return KXPoint{x, y};
    }
    static std::vector<KXButton *> items(KXStack *menu)
    {
        std::vector<KXButton *> out;
        for (KXObjptr *p : KXRing(menu->getcurcard()->getobjptrs()))
            out.push_back(static_cast<KXButton *>(p->getref()));
        return out;
    }

    // The item text height plus 4: the height of every item that is not a separator.
    static uint16_t itemheight(KXButton *b) { return uint16_t(textheight(b) + 4); }
};

TEST_F(ButtonMenuTest, ItemsFollowEachOtherWithSeparatorsAndDisabledLines)
{
    KXButton *b = menubutton("File", WM_PULLDOWN, "Open\nSave\n-\n(Paste\nQuit", KXRectangle{10, 10, 80, 21});
    press(50, 20);
    release();
    KXStack *menu = b->getmenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(b->getstate(CS_MENU_OPEN));
    dump("pulldown-open", menu);
    uint16_t h = itemheight(b);
    struct Want {
        const char *label;
        int16_t y;
        uint16_t height;
        uint8_t kind;
        bool disabled;
    } want[] = {
        {"Open", 1, h, 1, false},
        {"Save", int16_t(1 + h), h, 1, false},
        {"-", int16_t(1 + 2 * h + 2), 2, 2, true},
        {"(Paste", int16_t(1 + 2 * h + 6), h, 1, true},
        {"Quit", int16_t(1 + 3 * h + 6), h, 1, false},
    };
    std::vector<KXButton *> got = items(menu);
    ASSERT_EQ(got.size(), 5u);
    for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(want[i].label);
        EXPECT_EQ(got[i]->getrect().x, 1);
        EXPECT_EQ(got[i]->getrect().y, want[i].y);
        EXPECT_EQ(got[i]->getrect().height, want[i].height);
        EXPECT_EQ(got[i]->getrect().width, menu->getrect().width - 2);
        EXPECT_EQ(got[i]->menuitemkind, want[i].kind);
        EXPECT_EQ(got[i]->getflag(F_DISABLED), want[i].disabled);
    }
    EXPECT_EQ(got[3]->getlabeltext(), "Paste");
    // The panel: one pixel around the items, right below the button on the screen.
    EXPECT_EQ(menu->getrect().height, 1 + 4 * h + 6 + 1);
    EXPECT_EQ(menu->getrect().x, 100 + 10);
    EXPECT_EQ(menu->getrect().y, 50 + 31);

    // A click on Save chooses it; the line becomes menuHistory.
    KXPoint save = middle(menu, got[1]);
    press(save.x, save.y);
    release();
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_EQ(globaltext("gLog"), "[File down 1][File pick Save]");
    EXPECT_EQ(b->menuhistory, 2);
}

TEST_F(ButtonMenuTest, TrackedMenuShowsItsNewHiliteAtOnce)
{
    // What the window shows, without any flush but the one the input itself makes: the item
    // under the pointer is drawn armed, and the one it left plain again.
    KXButton *b = menubutton("File", WM_PULLDOWN, "Open\nSave\nQuit", KXRectangle{10, 10, 80, 21});
    press(50, 20);
    release();
    KXStack *menu = b->getmenu();
    ASSERT_NE(menu, nullptr);
    std::vector<KXButton *> got = items(menu);
    ASSERT_EQ(got.size(), 3u);
    KXscreen->flush(menu->getw());
    // A point of each item left of its label.
    auto spot = [&](KXButton *item) {
        return pixel(menu, item->getrect().x + 3, item->getrect().y + item->getrect().height / 2);
    };
    const uint32_t plain = spot(got[1]);
    EXPECT_EQ(spot(got[0]), plain);
    for (int i : {1, 0, 2}) {
        SCOPED_TRACE(i);
        KXPoint at = middle(menu, got[size_t(i)]);
        moveto(at.x, at.y);
        ASSERT_TRUE(got[size_t(i)]->getstate(CS_ARMED));
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(spot(got[size_t(j)]) != plain, j == i) << j;
    }
    // Keys move the hilite the same way.
    key(KEY_UP);
    EXPECT_NE(spot(got[1]), plain);
    EXPECT_EQ(spot(got[2]), plain);
    key(KEY_ESCAPE);
}

TEST_F(ButtonMenuTest, CheckRadioAndAcceleratorItems)
{
    KXButton *b = menubutton("Style", WM_PULLDOWN, "!cBold/B\nItalic\n!rLeft\nRight\n-\n!rUp\nDown",
                             KXRectangle{10, 10, 80, 21});
    press(50, 20);
    release();
    ASSERT_NE(b->getmenu(), nullptr);
    std::vector<KXButton *> got = items(b->getmenu());
    ASSERT_EQ(got.size(), 7u);
    // A check mark anywhere makes the items check boxes; radio items take the family of their side
    // of the separator.
    for (KXButton *item : {got[1], got[3], got[6]})
        EXPECT_TRUE(item->getflag(0x1) && item->getflag(0x2) && !item->getflag(0x4)); // style 3
    EXPECT_TRUE(got[0]->getstate(CS_HILITED));
    EXPECT_FALSE(got[1]->getstate(CS_HILITED));
    EXPECT_EQ(got[2]->family, 1);
    EXPECT_EQ(got[5]->family, 2);
    EXPECT_EQ(got[0]->acceltext, "Cmd+B");
    EXPECT_EQ(got[0]->accelkey, 'b');
    EXPECT_EQ(got[1]->acceltext, "");
    key(KEY_ESCAPE);
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_EQ(globaltext("gLog"), "[Style down 1]");
}

TEST_F(ButtonMenuTest, OptionMenuIsAtLeastTheButtonLessItsHeight)
{
    // In the Macintosh look an option menu is at least the button's width less its height less
    // 12, with one pixel around the items.
    KXButton *b = menubutton("Size", WM_OPTION, "S\nM", KXRectangle{10, 100, 200, 20});
    press(100, 110);
    ASSERT_NE(b->getmenu(), nullptr);
    EXPECT_EQ(b->getmenu()->getrect().width, 200 - 20 - 12 + 2);
    release();
    // Released at once: still open.
    EXPECT_TRUE(b->getstate(CS_MENU_OPEN));
}

TEST_F(ButtonMenuTest, OptionMenuInTheWindows95LookIsAPanelList)
{
    KXlook = LF_WIN95;
    KXButton *b = menubutton("Size", WM_OPTION, "S\nM\nL", KXRectangle{10, 100, 200, 20});
    press(100, 110);
    release();
    // Released at once: still open, a list of every line below the button, as wide as it.
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    KXStack *menu = b->getmenu();
    KXField *list = b->getlist();
    ASSERT_NE(list, nullptr);
    const uint16_t h = textheight(b);
    EXPECT_EQ(menu->getrect().x, 100 + 10);
    EXPECT_EQ(menu->getrect().y, 50 + 120);
    EXPECT_EQ(menu->getrect().width, 200);
    EXPECT_EQ(menu->getrect().height, 3 * h + 4);
    EXPECT_FALSE(b->getstate(0x40000));
    dump("option-win95-open", menu);
    // The list shows on white inside the panel's one-pixel black frame; the first line is
    // its text on white too.
    EXPECT_EQ(pixel(menu, 100, h + h / 2), 0xFFFFFFu);
    EXPECT_EQ(pixel(menu, 190, 2), 0xFFFFFFu);
    EXPECT_EQ(pixel(menu, 0, h), 0u);
    EXPECT_EQ(pixel(menu, 100, 0), 0u);
    EXPECT_EQ(pixel(menu, 199, h), 0u);
    EXPECT_EQ(pixel(menu, 100, 3 * h + 3), 0u);
    // A click on the third line a quarter of a second later chooses it as the label.
    int16_t x = 40, y = int16_t(list->getrect().y + 2 * h + h / 2);
    menu->translatecoords(main, x, y);
    moveto(x, y);
    KXButton::clicktime -= 1.0;
    press(x, y);
    release();
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_EQ(globaltext("gLog"), "[Size down 1][Size pick L]");
    EXPECT_EQ(b->getlabeltext(), "L");
    EXPECT_EQ(b->menuhistory, 3);

    // In the Macintosh look the same button opens items again.
    KXlook = LF_MAC;
    press(100, 110);
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    EXPECT_EQ(b->getlist(), nullptr);
    EXPECT_EQ(items(b->getmenu()).size(), 3u);
    release();
    key(KEY_ESCAPE);
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
}

TEST_F(ButtonMenuTest, PopupCommandOpensTheMenuAtThePoint)
{
    // "popup button" from a script over the stack under the mouse: the button becomes a popup
    // whose menu opens at the point given; a click on its second item chooses it.
    KXButton *b = menubutton("Pop", WM_PULLDOWN, "One\nTwo\nThree", KXRectangle{200, 200, 80, 21});
    setscript(main, "on probe\npopup button \"Pop\" at \"30,40\"\nend probe\n");
    main->message("probe");
    EXPECT_EQ(b->menumode, WM_POPUP);
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    KXStack *menu = b->getmenu();
    ASSERT_NE(menu, nullptr);
    // Its window's top-left lies at the point, in screen coordinates (the stack is at 100, 50).
    EXPECT_NEAR(menu->getrect().x, 100 + 30, 1);
    EXPECT_NEAR(menu->getrect().y, 50 + 40, 1);
    std::vector<KXButton *> got = items(menu);
    ASSERT_EQ(got.size(), 3u);
    KXPoint p = middle(menu, got[1]);
    press(p.x, p.y);
    release();
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_EQ(globaltext("gLog"), "[Pop pick Two]");
    EXPECT_EQ(b->menuhistory, 2);
}

TEST_F(ButtonMenuTest, SubmenuChoiceIsOnePendingPathPick)
{
    KXButton *b =
        menubutton("File", WM_PULLDOWN, "Open\n\tRecent\n\t\tFile A\nSave", KXRectangle{10, 10, 80, 21});
    // Down focuses the first item; Right opens each submenu with its first item focused.
    press(50, 20);
    release();
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    key(KEY_DOWN);
    KXButton *open = items(b->getmenu())[0];
    EXPECT_EQ(open->menumode, WM_CASCADE);
    key(KEY_RIGHT);
    ASSERT_TRUE(open->getstate(CS_MENU_OPEN));
    KXButton *recent = items(open->getmenu())[0];
    key(KEY_RIGHT);
    ASSERT_TRUE(recent->getstate(CS_MENU_OPEN));
    EXPECT_EQ(items(recent->getmenu())[0]->getlabeltext(), "File A");
    key(KEY_RETURN, "\r");
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_FALSE(open->getstate(CS_MENU_OPEN));
    EXPECT_EQ(globaltext("gLog"), "[File down 1]");
    settle();
    EXPECT_EQ(globaltext("gLog"), "[File down 1][File pick Open|Recent|File A]");

    // The same by the mouse: over Open its submenu opens beside it.
    clearglobal("gLog");
    press(50, 20);
    release();
    KXPoint at = middle(b->getmenu(), open);
    moveto(at.x, at.y);
    ASSERT_TRUE(open->getstate(CS_MENU_OPEN));
    KXStack *sub = open->getmenu();
    KXPoint r = middle(sub, items(sub)[0]);
    moveto(r.x, r.y);
    ASSERT_TRUE(recent->getstate(CS_MENU_OPEN));
    KXPoint f = middle(recent->getmenu(), items(recent->getmenu())[0]);
    press(f.x, f.y);
    release();
    settle();
    EXPECT_EQ(globaltext("gLog"), "[File down 1][File pick Open|Recent|File A]");
    EXPECT_EQ(KXObject::menudepth, 0);
}

TEST_F(ButtonMenuTest, DraggingOntoTheNeighbourSwitchesTheOpenMenu)
{
    KXButton *file = menubutton("File", WM_PULLDOWN, "Open\nSave", KXRectangle{10, 10, 60, 21});
    KXButton *edit = menubutton("Edit", WM_PULLDOWN, "Cut\nCopy", KXRectangle{70, 10, 60, 21});
    press(40, 20);
    ASSERT_TRUE(file->getstate(CS_MENU_OPEN));
    moveto(100, 20);
    EXPECT_FALSE(file->getstate(CS_MENU_OPEN));
    EXPECT_TRUE(edit->getstate(CS_MENU_OPEN));
    EXPECT_EQ(KXdispatcher->getmenuobject(), edit);
    release();
    EXPECT_EQ(globaltext("gLog"), "[File down 1][Edit down 1]");
    // Escape closes it and says nothing.
    key(KEY_ESCAPE);
    EXPECT_FALSE(edit->getstate(CS_MENU_OPEN));
    EXPECT_EQ(KXdispatcher->getmenuobject(), nullptr);
    EXPECT_EQ(globaltext("gLog"), "[File down 1][Edit down 1]");
    EXPECT_EQ(KXObject::menudepth, 0);
}

TEST_F(ButtonMenuTest, DeepAndLongMenuTextsStayBounded)
{
    // A thousand lines each a tab deeper: no more than 31 menus, one inside the other.
    std::string deep;
    for (int i = 0; i < 1000; i++)
        deep += std::string(size_t(i), '\t') + "L" + std::to_string(i) + "\n";
    KXButton *b = menubutton("Deep", WM_PULLDOWN, deep, KXRectangle{10, 10, 80, 21});
    press(50, 20);
    release();
    ASSERT_NE(b->getmenu(), nullptr);
    int levels = 0;
    for (KXStack *m = b->getmenu(); m != nullptr; levels++) {
        std::vector<KXButton *> got = items(m);
        ASSERT_FALSE(got.empty());
        m = got[0]->menumode == WM_CASCADE ? got[0]->getmenu() : nullptr;
    }
    EXPECT_EQ(levels, 31);
    key(KEY_ESCAPE);

    // A long text builds every item and keeps the places within the coordinates.
    std::string lines;
    for (int i = 0; i < 5000; i++)
        lines += "Item " + std::to_string(i) + "\n";
    KXButton *c = menubutton("Long", WM_POPUP, lines, KXRectangle{100, 10, 80, 21});
    press(110, 20);
    ASSERT_NE(c->getmenu(), nullptr);
    EXPECT_EQ(items(c->getmenu()).size(), 5000u);
    release();
    key(KEY_ESCAPE);
    EXPECT_FALSE(c->getstate(CS_MENU_OPEN));
}

TEST_F(ButtonMenuTest, MenuTallerThanTheScreenScrollsNearItsEdges)
{
    // Sixty items do not fit below the button: the panel is cut to the work area (the memory
    // screen's work area is 22 .. 768) and keeps its full height for scrolling.
    std::string lines;
    for (int i = 1; i <= 60; i++)
        lines += "Item " + std::to_string(i) + "\n";
    KXButton *b = menubutton("Long", WM_PULLDOWN, lines, KXRectangle{10, 10, 80, 21});
    press(50, 20);
    release();
    KXStack *menu = b->getmenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    const uint16_t h = itemheight(b);
    const int32_t full = 1 + 60 * h + 1;
    const KXRectangle mr = menu->getrect();
    EXPECT_EQ(menu->getmenuheight(), full);
    EXPECT_EQ(mr.y, 50 + 31);
    EXPECT_EQ(mr.y + mr.height, 768 - 8);
    EXPECT_EQ(menu->getmenuscroll(), 0);
    dump("long-menu-top", menu);

    // The pointer at a place of the panel, given in the main stack's window.
    auto over = [&](int16_t x, int16_t y) {
        int16_t mx = x, my = y;
        menu->translatecoords(main, mx, my);
        moveto(mx, my);
    };
    std::vector<KXButton *> got = items(menu);
    ASSERT_EQ(got.size(), 60u);

    // In the middle nothing scrolls and the item under the pointer arms.
    over(40, int16_t(mr.height / 2));
    EXPECT_EQ(menu->getmenuscrollstate(), 0);
    // Within 16 pixels of the bottom edge: slow downward scrolling, the first step at once, no
    // item armed meanwhile.
    over(40, int16_t(mr.height - 5));
    EXPECT_EQ(menu->getmenuscrollstate(), 4);
    EXPECT_EQ(menu->getmenuscroll(), -h);
    for (KXButton *item : got)
        EXPECT_FALSE(item->getstate(CS_ARMED)) << item->getlabeltext();
    // Below the panel: fast.
    over(40, int16_t(mr.height + 10));
    EXPECT_EQ(menu->getmenuscrollstate(), 6);
    EXPECT_EQ(menu->getmenuscroll(), -h);
    // Back in the middle: stopped, no further step comes.
    over(40, int16_t(mr.height / 2));
    EXPECT_EQ(menu->getmenuscrollstate(), 0);
    settle();
    EXPECT_EQ(menu->getmenuscroll(), -h);

    // Near the top of the scrolled panel: slow up, back to the top at once (one step).
    over(40, 3);
    EXPECT_EQ(menu->getmenuscroll(), 0);
    EXPECT_EQ(menu->getmenuscrollstate(), 0);
    EXPECT_EQ(got[0]->getrect().y, 1);

    // Held below the panel the steps go on until the last item is in view, then stop.
    over(40, int16_t(mr.height + 10));
    for (int i = 0; i < 200 && menu->getmenuscrollstate() != 0; i++)
        KXeventloop->wait(0.02, true, false);
    EXPECT_EQ(menu->getmenuscrollstate(), 0);
    EXPECT_EQ(menu->getmenuscroll(), int32_t(mr.height) - full);
    dump("long-menu-bottom", menu);
    // The up arrow strip shows at the top (its triangle in black), the down strip is gone.
    EXPECT_EQ(pixel(menu, mr.width / 2, 7), 0u);
    EXPECT_NE(pixel(menu, mr.width / 2, mr.height - 7), 0u);

    // Closing gives the panel its full height back, scrolled to the top.
    key(KEY_ESCAPE);
    EXPECT_FALSE(b->getstate(CS_MENU_OPEN));
    EXPECT_EQ(menu->getmenuscroll(), 0);
    EXPECT_EQ(menu->getrect().height, full);
    EXPECT_EQ(got[0]->getrect().y, 1);
}

TEST_F(ButtonMenuTest, KeysScrollTheFocusedItemIntoView)
{
    std::string lines;
    for (int i = 1; i <= 60; i++)
        lines += "Item " + std::to_string(i) + "\n";
    KXButton *b = menubutton("Long", WM_PULLDOWN, lines, KXRectangle{10, 10, 80, 21});
    press(50, 20);
    release();
    KXStack *menu = b->getmenu();
    ASSERT_NE(menu, nullptr);
    const KXRectangle mr = menu->getrect();
    // Down through every item: the focused one stays above the bottom strip.
    for (int i = 0; i < 60; i++)
        key(KEY_DOWN);
    KXControl *focus = menu->getcurcard()->getkfocused();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(static_cast<KXButton *>(focus)->getlabeltext(), "Item 60");
    EXPECT_LE(focus->getrect().y + focus->getrect().height, mr.height);
    EXPECT_LT(menu->getmenuscroll(), 0);
    key(KEY_RETURN, "\r");
    settle();
    EXPECT_EQ(globaltext("gLog"), "[Long down 1][Long pick Item 60]");
}

TEST_F(ButtonMenuTest, RaiseMenusRaisesTheButtonsWindowWhenAMenuOpens)
{
    KXButton *b = menubutton("File", WM_PULLDOWN, "Open\nSave", KXRectangle{10, 10, 80, 21});
    const std::string raise = "raise " + std::to_string(0x2001) + ";";
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "raiseMenus true" : "raiseMenus false");
        KXraisemenus = on;
        device->memory->takelog();
        press(50, 20);
        ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
        EXPECT_EQ(device->memory->takelog().find(raise) != std::string::npos, on);
        release();
        key(KEY_ESCAPE);
    }
    KXraisemenus = false;
}

} // namespace

TEST_F(ButtonMenuTest, ATabbedButtonIsHitOnlyOnItsRowOfTabs)
{
    KXButton *b = menubutton("Tabs", WM_TOP_LEVEL, "One\nTwo\nThree", KXRectangle{10, 10, 300, 200});
    const int16_t row = int16_t(textheight(b) + 8);
    // The row of tabs is the font's line plus 8 high; below it the pane lets the pointer through
    // to the card.
    struct Case {
        int16_t y;
        bool hit;
    };
    const Case cases[] = {
        {10, true}, {int16_t(10 + row - 1), true}, {int16_t(10 + row), false}, {150, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(b->maskrect(KXRectangle{40, c.y, 1, 1}), c.hit);
        clearglobal("gLog");
        press(40, c.y);
        release();
        EXPECT_EQ(globaltext("gLog").find("[Tabs down 1]") != std::string::npos, c.hit);
    }
    // The pointer tool selects the whole button.
    KXcurtool = T_POINTER;
    EXPECT_TRUE(b->maskrect(KXRectangle{40, 150, 1, 1}));
    KXcurtool = T_BROWSE;
}
