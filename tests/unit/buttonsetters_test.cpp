// What setting a button's properties does besides storing them, on the memory device: default
// makes an open button the card's default button at once, style makes or removes a combo box's
// entry field, the settings a combo box shares with its entry field reach it, and a built menu
// is built again in the new font.
#include "support/menuworld.h"

#include "field.h"
#include "objptr.h"

#include <string>

using namespace kxtest;

namespace
{

const char *const LOGGER = "global gLog\n"
                           "on mouseUp n\nput \"[up \" & n & \"]\" after gLog\nend mouseUp\n";

class ButtonSetterTest : public MenuWorld
{
  protected:
    static Exec_stat set(KXObject *o, Properties which, const char *value)
    {
        KXExecPoint ep;
        ep.setsvalue(KXString(value));
        return o->setprop(0, which, ep, KXString(), KXString(), false);
    }
    static std::string get(KXObject *o, Properties which)
    {
        KXExecPoint ep;
        if (o->getprop(0, which, ep, KXString(), false) != ES_NORMAL)
            return "(error)";
        ep.tos();
        return std::string(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
    }
};

TEST_F(ButtonSetterTest, DefaultTakesEffectAtOnceOnAnOpenButton)
{
    KXButton *b = new KXButton;
    b->setname_cstring("OK");
    b->setflag(true, F_VISIBLE);
    b->setflag(false, F_AUTO_HILITE);
    main->appendcontrol(b);
    main->getcurcard()->newcontrol(b, false);
    b->setrect(KXRectangle{50, 50, 80, 24});
    b->open();
    setscript(b, LOGGER);
    KXCard *card = main->getcurcard();

    // Return reaches no button yet.
    key(KEY_RETURN);
    EXPECT_EQ(globaltext("gLog"), "");

    ASSERT_EQ(set(b, P_DEFAULT, "true"), ES_NORMAL);
    EXPECT_EQ(card->getdefbutton(), b);
    EXPECT_TRUE(b->getstate(CS_SHOW_DEFAULT));
    // Grown by the default ring of the Macintosh look on every side.
    EXPECT_EQ(b->getrect().x, 46);
    EXPECT_EQ(b->getrect().y, 46);
    EXPECT_EQ(b->getrect().width, 88);
    EXPECT_EQ(b->getrect().height, 32);
    key(KEY_RETURN);
    EXPECT_EQ(globaltext("gLog"), "[up 1]");

    // The same value again changes nothing.
    ASSERT_EQ(set(b, P_DEFAULT, "true"), ES_NORMAL);
    EXPECT_EQ(b->getrect().width, 88);

    clearglobal("gLog");
    ASSERT_EQ(set(b, P_DEFAULT, "false"), ES_NORMAL);
    EXPECT_EQ(card->getdefbutton(), nullptr);
    EXPECT_FALSE(b->getstate(CS_SHOW_DEFAULT));
    EXPECT_EQ(b->getrect().x, 50);
    EXPECT_EQ(b->getrect().width, 80);
    key(KEY_RETURN);
    EXPECT_EQ(globaltext("gLog"), "");
}

TEST_F(ButtonSetterTest, StyleMakesOrRemovesTheEntryOfACombobox)
{
    KXButton *b = menubutton("Combo", WM_COMBO, "Red\nGreen", KXRectangle{10, 10, 120, 21}, LOGGER);
    ASSERT_EQ(set(b, P_LABEL, "Cyan"), ES_NORMAL);
    ASSERT_NE(b->getentry(), nullptr);
    ASSERT_EQ(set(b, P_STYLE, "standard"), ES_NORMAL);
    EXPECT_EQ(b->getentry(), nullptr);
    EXPECT_EQ(get(b, P_LABEL), "Cyan");
    // The menu mode stays: made a menu again, it is a combo box with its entry.
    ASSERT_EQ(set(b, P_STYLE, "menu"), ES_NORMAL);
    ASSERT_NE(b->getentry(), nullptr);
    EXPECT_EQ(get(b->getentry(), P_TEXT), "Cyan");
    EXPECT_EQ(get(b, P_LABEL), "Cyan");
}

TEST_F(ButtonSetterTest, TheEntryOfAComboboxTakesTheSettingsItShares)
{
    KXButton *b = menubutton("Combo", WM_COMBO, "Red\nGreen", KXRectangle{10, 10, 160, 24}, LOGGER);
    KXField *entry = b->getentry();
    ASSERT_NE(entry, nullptr);
    struct Case {
        Properties which;
        const char *value;
    };
    const Case cases[] = {
        {P_MARGINS, "7"},     {P_TEXTSIZE, "18"},           {P_TEXTSTYLE, "bold"},
        {P_TEXTHEIGHT, "22"}, {P_TEXTFONT, "DejaVu Serif"}, {P_DISABLED, "true"},
        {P_ENABLED, "true"},  {P_CANTSELECT, "true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.value));
        ASSERT_EQ(set(b, c.which, c.value), ES_NORMAL);
        EXPECT_EQ(get(b, c.which), c.value);
        EXPECT_EQ(get(entry, c.which), c.value);
    }
    // A value the button refuses reaches the entry neither.
    EXPECT_NE(set(b, P_MARGINS, "wide"), ES_NORMAL);
    EXPECT_EQ(get(entry, P_MARGINS), "7");
}

TEST_F(ButtonSetterTest, ABuiltMenuIsBuiltAgainInTheNewFont)
{
    KXButton *b = menubutton("File", WM_PULLDOWN, "Open\nQuit", KXRectangle{10, 10, 80, 21}, LOGGER);
    press(50, 20);
    release();
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    KXStack *menu = b->getmenu();
    ASSERT_NE(menu, nullptr);
    KXControl *first = menu->getcurcard()->getobjptrs()->getref();
    const uint16_t before = first->getrect().height;
    b->closemenu(true, true);

    ASSERT_EQ(set(b, P_TEXTSIZE, "24"), ES_NORMAL);
    // The old menu is gone; the next opening builds one whose items are as high as the new text.
    EXPECT_NE(b->getmenu(), menu);
    press(50, 20);
    release();
    ASSERT_TRUE(b->getstate(CS_MENU_OPEN));
    ASSERT_NE(b->getmenu(), nullptr);
    first = b->getmenu()->getcurcard()->getobjptrs()->getref();
    EXPECT_GT(first->getrect().height, before);
    EXPECT_EQ(first->getrect().height, textheight(b) + KXButton::menubuttonheight);
    b->closemenu(true, true);
}

} // namespace
