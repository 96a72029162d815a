// The menu bar's model built from the menu-bar group: menus numbered from 2 by the button's place
// (31 at most, hidden buttons keeping their number), submenus titled with their path, picks
// delivered as "menuPick" to the button, tags and their standard commands, the closing item of
// the last menu after a separator as the application menu's first item, accelerators that reach
// the menu bar's button, and the rebuild only when the group or its menus changed.
#include "support/objecttree.h"

#include "button.h"
#include "globalsettings.h"
#include "group.h"
#include "menubar.h"
#include "objectcontext.h"
#include "scriptcontext.h"
#include "stacklist.h"

#include <string>

using namespace kxtest;

namespace
{

// Builds small groups of menu buttons on a one-card stack, lets a menu model read them through
// KXmenubar, and compares the resulting menus with the expected ones. SetUp points KXmenubar at an
// empty group, menu() adds a button to the group that bar holds, and model.update turns the
// buttons into menus looked up by id. Picks go the other way: domenu runs the button's script,
// which appends to gLog. The dock test uses a separate model that is filled straight from a text.
class MenubarTest : public World
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXGroup *bar = nullptr;
    KXMenubarModel model;

    void SetUp() override
    {
        World::SetUp();
        KXstacks = new KXStacklist;
        stack = newstack("Main");
        card = numberedcards(stack, 1)[0];
        bar = addgroup(stack, card, "bar", nullptr);
        KXmenubar = bar;
        // The scripts append to gLog, so text already in it would end up in the comparisons.
        clearglobal("gLog");
    }

    void TearDown() override
    {
        // The globals and the model let go of the group and its buttons before the base fixture
        // takes its turn.
        KXmenubar = KXdefaultmenubar = nullptr;
        model.clear();
        World::TearDown();
        // Created after World::SetUp and deleted after World::TearDown, so the list still exists
        // while the base fixture tears down.
        delete KXstacks;
        KXstacks = nullptr;
    }

    // Adds a pull-down button to the group bar points at, so a test that switches groups must set
    // bar first. The script logs the button's own name with the pick, as in "[View Fit]", which
    // shows both which button was reached and what it was sent.
    KXButton *menu(const char *name, const std::string &text, bool visible = true)
    {
        KXButton *b = new KXButton;
        b->setname_cstring(name);
        b->setflag(visible, F_VISIBLE);
        // The old style is cleared before BS_MENU is set, so that the two do not mix.
        b->setflag(false, F_BUTTON_STYLE);
        b->setflag(true, BS_MENU);
        b->menumode = WM_PULLDOWN;
        b->setmenustring(text);
        b->setid(stack->newid());
        bar->appendcontrol(b);
        setscript(b, "on menuPick p\nglobal gLog\nput \"[\" & the short name of me & \" \" & p & \"]\" after "
                     "gLog\nend menuPick\n");
        return b;
    }
};

TEST_F(MenubarTest, MenusAreNumberedByTheirPlaceInTheGroup)
{
    // Ids start at 2, so M0 gets 2 and M30 gets 30 + 2 = 32. M31 to M34 lie beyond the 31 menus
    // and get none, hence the null for 33.
    for (int i = 0; i < 35; i++)
        menu(("M" + std::to_string(i)).c_str(), "Item");
    model.update(true);
    EXPECT_EQ(model.getcount(), 31);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(model.getmenu(2), nullptr);
    EXPECT_EQ(model.getmenu(2)->title, "M0");
    ASSERT_NE(model.getmenu(32), nullptr);
    EXPECT_EQ(model.getmenu(32)->title, "M30");
    EXPECT_EQ(model.getmenu(33), nullptr);
}

TEST_F(MenubarTest, AHiddenButtonKeepsItsNumber)
{
    menu("File", "New");
    // Edit is second in the group and hidden: id 3 stays empty and View, the third, gets 4 and not
    // 3.
    KXButton *edit = menu("Edit", "Cut", false);
    KXButton *view = menu("View", "Zoom\nFit");
    model.update(true);
    EXPECT_NE(model.getmenu(2), nullptr);
    EXPECT_EQ(model.getmenu(3), nullptr);
    ASSERT_NE(model.getmenu(4), nullptr);
    model.domenu(4, 2);
    EXPECT_EQ(globaltext("gLog"), "[View Fit]");
    // The pick also sets the button's menuhistory to the item's position, counted from 1; the
    // untouched Edit button stays at 1.
    EXPECT_EQ(view->menuhistory, 2);
    EXPECT_EQ(edit->menuhistory, 1);
}

TEST_F(MenubarTest, SubmenusCarryTheirPathAndPickTheWholePath)
{
    // Tabs give the depth: Recent lies under Open and File A under Recent, which makes two
    // submenus. The File menu itself keeps just the two lines without tabs.
    menu("File", "Open\n\tRecent\n\t\tFile A\nSave");
    menu("Help", "Index");
    model.update(true);
    const KXMenuModelMenu *file = model.getmenu(2);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->items.size(), 2u);
    EXPECT_EQ(file->items[0].label, "Open");
    EXPECT_EQ(file->items[1].label, "Save");
    // An item refers to its submenu by id, and that id is looked up in the same model as the menus
    // of the bar.
    const KXMenuModelMenu *open = model.getmenu(file->items[0].submenu);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->title, "Open|");
    // mainid leads from a submenu back to the bar menu it hangs from, here File with id 2.
    EXPECT_EQ(open->mainid, 2);
    ASSERT_EQ(open->items.size(), 1u);
    uint16_t recentid = open->items[0].submenu;
    const KXMenuModelMenu *recent = model.getmenu(recentid);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->title, "Open|Recent|");
    ASSERT_EQ(recent->items.size(), 1u);
    EXPECT_EQ(recent->items[0].label, "File A");
    // The pick is the submenu's title followed by the label: "Open|Recent|" and "File A" give
    // "Open|Recent|File A". It reaches the File button although the id given is that of the
    // submenu.
    model.domenu(recentid, 1);
    EXPECT_EQ(globaltext("gLog"), "[File Open|Recent|File A]");
}

TEST_F(MenubarTest, TagsNameTheStandardCommandsAndThePick)
{
    // The three lines cover a tag after an accelerator, a tag after an empty accelerator, and no
    // tag.
    menu("Edit", "Copy it/C|copy\nPaste it/|Paste\nOther");
    menu("Help", "Index");
    model.update(true);
    const KXMenuModelMenu *edit = model.getmenu(2);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->tags);
    ASSERT_EQ(edit->items.size(), 3u);
    EXPECT_EQ(edit->items[0].command, "copy");
    // The command is the tag in lower case, cut to four characters: "Paste" becomes "past". An
    // item without a tag has an empty command.
    EXPECT_EQ(edit->items[1].command, "past");
    EXPECT_EQ(edit->items[2].command, "");
    model.domenu(2, 2);
    model.domenu(2, 3);
    // A tagged item sends its tag with its case kept, "Paste" and not "Paste it"; an untagged one
    // sends its label.
    EXPECT_EQ(globaltext("gLog"), "[Edit Paste][Edit Other]");
}

TEST_F(MenubarTest, TheLastMenusClosingItemAfterASeparatorIsTheAboutItem)
{
    menu("File", "Quit");
    menu("Help", "Help\n-\nAbout This Stack");
    model.update(true);
    const KXMenuModelMenu *help = model.getmenu(3);
    ASSERT_NE(help, nullptr);
    // Both the separator and the item after it have left the Help menu, so one of three lines
    // remains.
    ASSERT_EQ(help->items.size(), 1u);
    EXPECT_EQ(help->items[0].label, "Help");
    const KXMenuModelMenu *app = model.getmenu(1);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->items[0].label, "About This Stack");
    // Menu 1 has no button of its own; the pick goes to the Help button the item was taken from.
    model.domenu(1, 1);
    EXPECT_EQ(globaltext("gLog"), "[Help About This Stack]");

    // Without the separator the last menu keeps every item.
    KXmenubar = nullptr;
    model.clear();
    KXGroup *other = addgroup(stack, card, "other", nullptr);
    // menu() appends to bar, so it has to follow KXmenubar to the new group.
    bar = other;
    KXmenubar = other;
    menu("Tools", "Draw\nErase");
    model.update(true);
    ASSERT_NE(model.getmenu(2), nullptr);
    // Tools is the single menu here and therefore also the last one, yet both items stay.
    EXPECT_EQ(model.getmenu(2)->items.size(), 2u);
}

TEST_F(MenubarTest, AcceleratorsReachTheMenuBarButton)
{
    menu("File", "Open/O\nClose/W");
    stack->open();
    // The rebuild takes the button's accelerators over.
    model.update(true);
    KXmodifierstate = 2;
    // A lower-case key finds the accelerator written as a capital W.
    EXPECT_TRUE(KXstacks->doaccelerator('w'));
    KXmodifierstate = 0;
    EXPECT_EQ(globaltext("gLog"), "[File Close]");
}

TEST_F(MenubarTest, RebuildsOnlyWhenTheGroupOrItsMenusChanged)
{
    KXButton *file = menu("File", "New");
    model.update(true);
    file->setmenustring("New\nOpen");
    model.update(false);
    // The new text is not seen yet: setmenustring alone does not make an unforced update rebuild,
    // so the menu still has one item.
    EXPECT_EQ(model.getmenu(2)->items.size(), 1u);
    // With this state bit set on the group the same call rebuilds, and it clears the bit so that
    // the next unforced update has nothing to do.
    bar->setstate(true, 0x2000);
    model.update(false);
    EXPECT_EQ(model.getmenu(2)->items.size(), 2u);
    EXPECT_FALSE(bar->getstate(0x2000));
}

// A tool other than browse takes the stack's menu bar away for the default one; browse gives it
// back. Each change rebuilds the top stack's menu bar.
TEST_F(MenubarTest, ChoosingAToolRebuildsTheTopStacksMenuBar)
{
    menu("File", "New");
    KXGroup *fallback = addgroup(stack, card, "fallback", nullptr);
    stack->open();
    stack->setstate(true, CS_KFOCUSED);
    KXtopstackptr = stack;
    KXdefaultmenubar = fallback;
    KXExecPoint name;
    name.copysvalue("bar", 3);
    ASSERT_EQ(stack->setprop(0, P_MENUBAR, name, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    KXcurtool = T_BROWSE;
    stack->updatemenubar();
    // Confirms the starting point, since the loop below would prove nothing if the stack's own bar
    // had not been in place.
    ASSERT_EQ(KXmenubar, bar);
    // With the pointer and pencil tools KXmenubar is null, although KXdefaultmenubar points at
    // fallback. Browse comes last so that the change back from another tool is tested.
    struct {
        Tool tool;
        KXGroup *expected;
    } cases[] = {{T_POINTER, nullptr}, {T_PENCIL, nullptr}, {T_BROWSE, bar}};
    for (const auto &c : cases) {
        KXExecPoint ep;
        ASSERT_EQ(KXU_choose_tool(ep, c.tool, 1, 1), ES_NORMAL);
        EXPECT_EQ(KXmenubar, c.expected) << KXtoolnames[c.tool];
    }
    // KXtopstackptr is not among the globals the fixture's own TearDown resets.
    KXtopstackptr = nullptr;
}

// The dock menu is a model of the iconMenu text: a line an item, tabs for depth, "(" for disabled,
// "|" before a tag, "-" a separator, and the path of item texts (tags where given) as the pick.
TEST_F(MenubarTest, DockMenuItemsTheirCommandsAndPicks)
{
    KXDockMenuModel dock;
    dock.set("Open\n(Close|shut\n-\nMore\n\tSub");
    const std::vector<KXDockMenuItem> &items = dock.getitems();
    ASSERT_EQ(items.size(), 4u);
    // Commands count up from 0x10000 in the order of the lines. The separator uses up a number
    // too, and Sub, the fifth line, carries on with 0x10004 inside the submenu.
    struct {
        const char *label;
        bool disabled, separator;
        uint32_t command;
        size_t submenu;
    } expected[] = {{"Open", false, false, 0x10000, 0},
                    {"Close", true, false, 0x10001, 0},
                    {"-", false, true, 0x10002, 0},
                    {"More", false, false, 0x10003, 1}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(items[i].label, expected[i].label);
        EXPECT_EQ(items[i].disabled, expected[i].disabled) << expected[i].label;
        EXPECT_EQ(items[i].separator, expected[i].separator) << expected[i].label;
        EXPECT_EQ(items[i].command, expected[i].command) << expected[i].label;
        EXPECT_EQ(items[i].submenu.size(), expected[i].submenu) << expected[i].label;
    }
    EXPECT_EQ(items[3].submenu[0].label, "Sub");
    EXPECT_EQ(items[3].submenu[0].command, 0x10004u);

    // The tag replaces the label in the pick, so Close yields "shut". 0x10005 is one past the last
    // item and is not found.
    struct {
        uint32_t command;
        bool found;
        const char *pick;
    } picks[] = {
        {0x10000, true, "Open"}, {0x10001, true, "shut"}, {0x10004, true, "More|Sub"}, {0x10005, false, ""}};
    for (const auto &p : picks) {
        std::string text;
        EXPECT_EQ(dock.pickstring(p.command, text), p.found) << p.command;
        if (p.found) {
            EXPECT_EQ(text, p.pick);
        }
    }

    // A choice reaches the default stack's current card.
    setscript(card, "on iconMenuOpening\nglobal gLog\nput \"[opening]\" after gLog\nend iconMenuOpening\n"
                    "on iconMenuPick p\nglobal gLog\nput \"[\" & p & \"]\" after gLog\nend iconMenuPick\n");
    KXdefaultstackptr = stack;
    dock.opening();
    EXPECT_TRUE(dock.pick(0x10004));
    // An unknown command returns false and sends no message, so the log below holds one pick.
    EXPECT_FALSE(dock.pick(0x20000));
    EXPECT_EQ(globaltext("gLog"), "[opening][More|Sub]");

    // Nesting follows depth; no text leaves the menu empty.
    dock.set("A\n\tB\n\t\tC\n\tD\nE");
    ASSERT_EQ(dock.getitems().size(), 2u);
    ASSERT_EQ(dock.getitems()[0].submenu.size(), 2u);
    std::string text;
    // Numbering starts again with the new text: A to E are 0x10000 to 0x10004. C is the third
    // line, and E, back at depth 0, has a path of its label alone.
    EXPECT_TRUE(dock.pickstring(0x10002, text));
    EXPECT_EQ(text, "A|B|C");
    EXPECT_TRUE(dock.pickstring(0x10004, text));
    EXPECT_EQ(text, "E");
    dock.set(nullptr);
    EXPECT_TRUE(dock.getitems().empty());
}

} // namespace
