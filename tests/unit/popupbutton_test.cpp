// popup of a button over a stack under the mouse (a window device in memory): the point becomes
// the last mouse position, the button becomes a popup menu and a press still held ends before
// its menu opens; without a stack under the mouse, or with another window mode, error 583.
#include "support/windowdevice.h"

#include "button.h"
#include "stacklist.h"

#include <string>

using namespace kxtest;

namespace
{

class PopupButtonTest : public WindowWorld
{
  protected:
    RecordingStack *main = nullptr;
    KXButton *button = nullptr;

    void SetUp() override
    {
        WindowWorld::SetUp();
        KXstacks = new KXStacklist;
        KXcurtool = T_BROWSE;
        KXbuttonstate = 0;
        main = new RecordingStack;
        adopt(main, "Main", windowptr(0x2001), KXRectangle{100, 50, 400, 300}, false);
        main->getcurcard()->resize(400, 300);
        main->open();
        KXdefaultstackptr = main;
        button = new KXButton;
        button->setname_cstring("b");
        button->setflag(true, F_VISIBLE);
        main->appendcontrol(button);
        main->getcurcard()->newcontrol(button, false);
        button->setrect(KXRectangle{10, 10, 80, 20});
        button->open();
    }

    void TearDown() override
    {
        KXStacklist *stacks = KXstacks;
        WindowWorld::TearDown();
        delete stacks;
        KXstacks = nullptr;
        KXmousestackptr = nullptr;
        KXbuttonstate = 0;
    }

    // The releases of no button the stack received.
    int releases() const
    {
        std::string log = main->log();
        int n = 0;
        for (size_t at = log.find("mup 0;"); at != std::string::npos; at = log.find("mup 0;", at + 1))
            n++;
        return n;
    }

    // Runs the statements in a handler of the stack; the first code of the error they stopped
    // with, or empty.
    std::string run(const std::string &statements)
    {
        clearglobal("gErr");
        setscript(main, "on probe\nglobal gErr\ntry\n" + statements +
                            "\ncatch e\nput item 1 of e into gErr\n" + "end try\nend probe\n");
        main->message("probe");
        return globaltext("gErr");
    }
};

TEST_F(PopupButtonTest, NeedsAStackUnderTheMouseAndThePopupMode)
{
    KXmousestackptr = nullptr;
    EXPECT_EQ(run("popup button \"b\""), "583");
    KXmousestackptr = main;
    EXPECT_EQ(run("pulldown button \"b\""), "583");
    EXPECT_EQ(run("option button \"b\""), "583");
    EXPECT_EQ(button->menumode, 0);
}

TEST_F(PopupButtonTest, ThePointBecomesTheMousePositionAndTheButtonAPopup)
{
    KXmousestackptr = main;
    KXmousex = 1;
    KXmousey = 2;
    EXPECT_EQ(run("popup button \"b\" at \"10,20\""), "");
    EXPECT_EQ(KXmousex, 10);
    EXPECT_EQ(KXmousey, 20);
    EXPECT_EQ(button->menumode, WM_POPUP);
    // Not a point: 582, and the position stays.
    EXPECT_EQ(run("popup button \"b\" at \"left\""), "582");
    EXPECT_EQ(KXmousex, 10);
    EXPECT_EQ(KXmousey, 20);
}

TEST_F(PopupButtonTest, APressStillHeldEndsOnlyForAButtonWithAMenu)
{
    KXmousestackptr = main;
    KXbuttonstate = 1;
    // No menu text: nothing to open, no release.
    EXPECT_EQ(run("popup button \"b\""), "");
    EXPECT_EQ(main->log().find("mup"), std::string::npos);
    button->setflag(false, F_BUTTON_STYLE);
    button->setflag(true, BS_MENU);
    button->setmenustring("One\nTwo");
    EXPECT_EQ(run("popup button \"b\""), "");
    EXPECT_EQ(releases(), 1);
    // With no button held there is no release.
    KXbuttonstate = 0;
    EXPECT_EQ(run("popup button \"b\""), "");
    EXPECT_EQ(releases(), 1);
}

} // namespace
