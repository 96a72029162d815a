// Button mnemonics on the memory device: the label's character at the mnemonic position is
// registered with the button's stack while the button is open and enabled (again when the
// label, the name or the mnemonic changes), a key of that character clicks the button, and a
// menu button's mnemonic is also a menu-bar mnemonic that opens its menu with the option key
// from any window.
#include "support/menuworld.h"

#include <string>

using namespace kxtest;

namespace
{

const char *const LOGGER = "global gLog\n"
                           "on mouseDown n\nput \"[down \" & n & \"]\" after gLog\nend mouseDown\n"
                           "on mouseUp n\nput \"[up \" & n & \"]\" after gLog\nend mouseUp\n"
                           "on menuPick p\nput \"[pick \" & p & \"]\" after gLog\nend menuPick\n";

class MnemonicTest : public MenuWorld
{
  protected:
    // A push button with the name and mnemonic, open on the main card.
    KXButton *pushbutton(const char *name, uint8_t mnemonic)
    {
        KXButton *b = new KXButton;
        b->setname_cstring(name);
        b->setflag(true, F_VISIBLE);
        b->setflag(false, F_AUTO_HILITE);
        b->mnemonic = mnemonic;
        main->appendcontrol(b);
        main->getcurcard()->newcontrol(b, false);
        b->setrect(KXRectangle{10, 10, 80, 24});
        b->open();
        setscript(b, LOGGER);
        return b;
    }

    // The button registered with the main stack under the character, or null.
    KXButton *registered(char c) const { return static_cast<KXButton *>(main->findmnemonic(c)); }
};

TEST_F(MnemonicTest, TheLabelCharacterAtTheMnemonicIsRegisteredWhileOpenAndEnabled)
{
    KXButton *b = pushbutton("Help", 1);
    EXPECT_EQ(registered('h'), b);
    // Case does not matter.
    EXPECT_EQ(registered('H'), b);

    struct Case {
        Properties which;
        const char *value;
        char now;      // registered after the change
        char formerly; // no longer registered
    };
    const Case cases[] = {
        {P_LABEL, "Cancel", 'c', 'h'},   // the label's first character
        {P_MNEMONIC, "3", 'n', 'c'},     // the third character of the label
        {P_LABEL, "", 'l', 'n'},         // no label: the name "Help" again
        {P_NAME, "Quit", 'i', 'l'},      // the name's third character
        {P_MNEMONIC, "5", '\0', 'i'},    // beyond the four characters: nothing
        {P_MNEMONIC, "0", '\0', 'i'},    // none
        {P_MNEMONIC, "1", 'q', '\0'},    // the first character again
        {P_DISABLED, "true", '\0', 'q'}, // a disabled button registers nothing
        {P_ENABLED, "true", 'q', '\0'},  // and registers again when enabled
        {P_VISIBLE, "false", 'q', '\0'}, // a hidden one stays registered
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.which)) + " " + c.value);
        KXExecPoint ep;
        ep.setsvalue(KXString(c.value));
        ASSERT_EQ(b->setprop(0, c.which, ep, KXString(), KXString(), false), ES_NORMAL);
        if (c.now != '\0') {
            EXPECT_EQ(registered(c.now), b);
        }
        if (c.formerly != '\0') {
            EXPECT_EQ(registered(c.formerly), nullptr);
        }
    }
    // Closing drops it.
    while (b->getopened() != 0)
        b->close();
    EXPECT_EQ(registered('q'), nullptr);
}

TEST_F(MnemonicTest, TheKeyOfTheMnemonicClicksTheButton)
{
    KXButton *ok = pushbutton("OK", 1);
    KXButton *cancel = pushbutton("Cancel", 1);
    cancel->setrect(KXRectangle{100, 10, 80, 24});
    key('o', "o");
    EXPECT_EQ(globaltext("gLog"), "[up 1]");
    clearglobal("gLog");
    key('C', "C");
    EXPECT_EQ(globaltext("gLog"), "[up 1]");
    EXPECT_TRUE(cancel->getstate(CS_VISITED));
    EXPECT_TRUE(ok->getstate(CS_VISITED));
    clearglobal("gLog");
    key('x', "x");
    EXPECT_EQ(globaltext("gLog"), "");
}

TEST_F(MnemonicTest, OptionAndAMenuMnemonicOpenThatMenuFromAnotherWindow)
{
    KXButton *file = menubutton("File", WM_PULLDOWN, "Open\nQuit", KXRectangle{10, 10, 60, 20}, LOGGER);
    file->mnemonic = 1;
    file->setupmnemonic();
    ASSERT_NE(KXstacks->findmnemonic('F'), nullptr);

    // A second window has the keyboard focus and nothing of its own for the key.
    RecordingStack *other = new RecordingStack;
    KXWindowptr ow = windowptr(0x2002);
    adopt(other, "Other", ow, KXRectangle{600, 50, 200, 100});
    KXdefaultstackptr = other;

    // Without the option key the other window does not reach the menu bar.
    EXPECT_FALSE(KXdispatcher->wkdown(ow, "f", 'f'));
    EXPECT_EQ(globaltext("gLog"), "");
    EXPECT_FALSE(file->getstate(CS_MENU_OPEN));

    KXmodifierstate = MOD_OPTION;
    EXPECT_TRUE(KXdispatcher->wkdown(ow, "F", 'F'));
    EXPECT_EQ(globaltext("gLog"), "[down 1]");
    EXPECT_TRUE(file->getstate(CS_MENU_OPEN));
    // A letter that is no mnemonic is not taken.
    KXmodifierstate = MOD_OPTION;
    file->closemenu(true, true);
    EXPECT_FALSE(KXdispatcher->wkdown(ow, "z", 'z'));
    KXmodifierstate = 0;

    // A button without a menu registers with its stack only.
    while (file->getopened() != 0)
        file->close();
    EXPECT_EQ(KXstacks->findmnemonic('f'), nullptr);
}

} // namespace
