// A button's input on a card: the press, the tracking of autoHilite and the release inside or
// outside, check boxes in the Macintosh look, radio families, the cancelled click, the keys that
// click a button and the default button's ring.
#include "support/objecttree.h"

#include "button.h"
#include "card.h"
#include "image.h"
#include "stack.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace kxtest;

class ButtonInput : public CardWorld
{
  protected:
    void SetUp() override
    {
        CardWorld::SetUp();
        KXcurtool = T_BROWSE;
        KXlook = LF_MAC;
        b = add("B", {10, 10, 80, 20});
    }
    void TearDown() override
    {
        KXbuttonstate = 0;
        KXmodifierstate = 0;
        KXlook = LF_MAC;
        CardWorld::TearDown();
    }
    KXButton *add(const char *name, KXRectangle r)
    {
        KXButton *button = new KXButton;
        button->setname_cstring(name);
        button->setid(stack->newid());
        button->setparent(card);
        button->setflag(true, F_VISIBLE);
        stack->appendcontrol(button);
        card->newcontrol(button, false);
        button->setrect(r);
        button->open();
        logmessages(button);
        return button;
    }
    void logmessages(KXButton *button)
    {
        std::string script;
        for (const char *m : {"mouseDown", "mouseUp", "mouseRelease"})
            script += std::string("on ") + m + " p\nglobal gLog\nput \"" + m +
                      " \" & p & \",\" after gLog\nend " + m + "\n";
        setscript(button, script);
    }
    void setstyle(KXButton *button, uint16_t style)
    {
        button->setflag(false, F_BUTTON_STYLE);
        button->setflag(true, style);
    }
    void press(KXButton *button, int16_t x, int16_t y)
    {
        KXbuttonstate = 1;
        button->setmouse(x, y);
        button->mdown(1);
    }
    void move(KXButton *button, int16_t x, int16_t y) { button->mfocus(x, y); }
    void release(KXButton *button, uint16_t which = 1)
    {
        KXbuttonstate = 0;
        button->mup(which);
    }
    bool hilited(KXButton *button) { return button->getstate(CS_HILITED); }

    KXButton *b = nullptr;
};

} // namespace

// A standard push button with autoHilite: hilited while the pointer is inside, plain outside,
// plain at the end; released inside it gets "mouseUp" "1", outside "mouseRelease" "1".
TEST_F(ButtonInput, PushButtonHiliteFollowsThePointer)
{
    press(b, 20, 20);
    EXPECT_TRUE(hilited(b));
    move(b, 200, 200);
    EXPECT_FALSE(hilited(b));
    move(b, 30, 15);
    EXPECT_TRUE(hilited(b));
    release(b);
    EXPECT_FALSE(hilited(b));
    EXPECT_EQ(logtext(), "mouseDown 1,mouseUp 1,");
    EXPECT_TRUE(b->getstate(CS_VISITED));

    clearlog();
    press(b, 20, 20);
    move(b, 200, 200);
    release(b);
    EXPECT_FALSE(hilited(b));
    EXPECT_EQ(logtext(), "mouseDown 1,mouseRelease 1,");
}

// A check box in the Macintosh look: the press leaves the hilite alone; a release inside toggles
// it, one outside keeps it. The hilite is stored for the card.
TEST_F(ButtonInput, MacCheckBoxTogglesOnReleaseInside)
{
    setstyle(b, BS_CHECKBOX);
    press(b, 20, 20);
    EXPECT_FALSE(hilited(b));
    release(b);
    EXPECT_TRUE(hilited(b));
    EXPECT_EQ(b->gethilite(card->getid()), 1);
    press(b, 20, 20);
    move(b, 200, 200);
    release(b);
    EXPECT_TRUE(hilited(b));
    press(b, 20, 20);
    release(b);
    EXPECT_FALSE(hilited(b));
    EXPECT_EQ(logtext(), "mouseDown 1,mouseUp 1,mouseDown 1,mouseRelease 1,mouseDown 1,mouseUp 1,");
}

// Three radio buttons of one family, without sharedHilite: clicking one hilites it and
// unhilites the others on this card; the records of another card are left alone.
TEST_F(ButtonInput, RadioFamilyKeepsOneHilitedPerCard)
{
    KXButton *r[3] = {b, add("R2", {10, 40, 80, 20}), add("R3", {10, 70, 80, 20})};
    for (KXButton *x : r) {
        setstyle(x, BS_RADIO);
        x->family = 1;
        x->setflag(false, F_SHARED_HILITE);
    }
    const uint32_t other = card->getid() + 1000;
    r[2]->sethilite(other, 1);
    for (int pick : {0, 2, 1}) {
        press(r[pick], 20, r[pick]->getrect().y + 5);
        release(r[pick]);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(hilited(r[i]), i == pick) << pick << " " << i;
    }
    EXPECT_EQ(r[2]->gethilite(other), 1);
    EXPECT_EQ(r[1]->gethilite(other), 0);
}

// In the Motif look a radio button that is already hilited stays hilited whatever the drag,
// released inside or outside.
TEST_F(ButtonInput, MotifHilitedRadioStaysHilited)
{
    KXlook = LF_MOTIF;
    setstyle(b, BS_RADIO);
    b->resethilite(0, 1);
    press(b, 20, 20);
    EXPECT_TRUE(hilited(b));
    move(b, 200, 200);
    EXPECT_TRUE(hilited(b));
    move(b, 20, 20);
    release(b);
    EXPECT_TRUE(hilited(b));
    press(b, 20, 20);
    move(b, 200, 200);
    release(b);
    EXPECT_TRUE(hilited(b));
}

// A release numbered 0 (a cancelled click) turns an autoHilite button's hilite back and sends
// no "mouseUp".
TEST_F(ButtonInput, CancelledClickTurnsBackWithoutMouseUp)
{
    press(b, 20, 20);
    EXPECT_TRUE(hilited(b));
    release(b, 0);
    EXPECT_FALSE(hilited(b));
    EXPECT_FALSE(b->getstate(CS_MFOCUSED));
    EXPECT_EQ(logtext(), "mouseDown 1,");
}

// Keys on a focused button (Windows look, where any traversalOn button takes the focus): space
// activates it; Return only when it is the default button or armed.
TEST_F(ButtonInput, SpaceActivatesReturnOnlyTheDefault)
{
    KXlook = LF_WIN95;
    b->kfocus();
    ASSERT_TRUE(b->getstate(CS_KFOCUSED));
    b->setstate(false, CS_ARMED);
    EXPECT_FALSE(b->kdown("\r", 0xFF0D));
    EXPECT_EQ(logtext(), "");
    EXPECT_TRUE(b->kdown(" ", 0x20));
    EXPECT_EQ(logtext(), "mouseUp 1,");
    EXPECT_FALSE(hilited(b)); // the flash turned back
    clearlog();
    b->setstate(true, CS_SHOW_DEFAULT);
    EXPECT_TRUE(b->kdown("\r", 0xFF0D));
    EXPECT_EQ(logtext(), "mouseUp 1,");
    b->setstate(false, CS_SHOW_DEFAULT);
}

// The default button grows by 4 on each side when it opens (1 in the Windows 95 look) and
// shrinks back when it closes; its rectangle property leaves the ring out.
TEST_F(ButtonInput, DefaultButtonGrowsByItsRing)
{
    for (auto [look, ring] : {std::pair<uint16_t, int>{LF_MAC, 4}, {LF_WIN95, 1}}) {
        KXlook = look;
        KXButton *d = new KXButton;
        d->setname_cstring("D");
        d->setid(stack->newid());
        d->setparent(card);
        d->setflag(true, F_VISIBLE | F_DEFAULT);
        stack->appendcontrol(d);
        card->newcontrol(d, false);
        d->setrect({20, 20, 60, 20});
        d->open();
        EXPECT_TRUE(d->getstate(CS_SHOW_DEFAULT));
        EXPECT_EQ(d->getrect().x, 20 - ring);
        EXPECT_EQ(d->getrect().width, 60 + 2 * ring);
        EXPECT_EQ(d->gettransient(), ring);
        d->close();
        EXPECT_FALSE(d->getstate(CS_SHOW_DEFAULT));
        EXPECT_EQ(d->getrect().x, 20);
        EXPECT_EQ(d->getrect().height, 20);
    }
}

TEST_F(ButtonInput, IconFollowsTheStateAndTheHover)
{
    // Six images of the stack by id; the button's slots name them (hoverIcon 0 at first).
    uint32_t id[6];
    for (uint32_t &n : id) {
        KXImage *image = new KXImage;
        n = stack->newid();
        image->setid(n);
        image->setparent(card);
        stack->appendcontrol(image);
    }
    const Button_icon slots[] = {BI_ICON, BI_HILITE, BI_ARMED, BI_DISABLED, BI_VISITED};
    for (size_t i = 0; i < 5; i++)
        b->seticonid(slots[i], id[i]);
    ASSERT_TRUE(b->getflag(F_SHOW_ICON));
    auto shown = [&] {
        b->reseticon();
        return b->getshowniconid();
    };
    EXPECT_EQ(shown(), id[0]);
    EXPECT_NE(b->getshownicon(), nullptr);
    // A hoverIcon of 0 never switches on hover.
    move(b, 20, 15);
    EXPECT_FALSE(b->hovering);
    EXPECT_EQ(shown(), id[0]);

    // Hilited, armed (with and without a mouse button down), disabled, visited.
    b->sethilite(0, 1);
    EXPECT_EQ(shown(), id[1]);
    b->sethilite(0, 0);
    b->setstate(true, CS_ARMED);
    EXPECT_EQ(shown(), id[2]);
    KXbuttonstate = 1;
    EXPECT_EQ(shown(), id[1]);
    KXbuttonstate = 0;
    b->setstate(false, CS_ARMED);
    b->setflag(true, F_DISABLED);
    EXPECT_EQ(shown(), id[3]);
    b->setflag(false, F_DISABLED);
    b->setstate(true, CS_VISITED);
    EXPECT_EQ(shown(), id[4]);
    // A slot without an image shows the icon.
    b->seticonid(BI_VISITED, 0);
    EXPECT_EQ(shown(), id[0]);

    // With a hoverIcon the pointer over the button shows it, armed or not; leaving ends it.
    b->seticonid(BI_HOVER, id[5]);
    move(b, 300, 300);
    move(b, 20, 15);
    EXPECT_TRUE(b->hovering);
    EXPECT_EQ(shown(), id[5]);
    b->setstate(true, CS_ARMED);
    EXPECT_EQ(shown(), id[5]);
    b->setstate(false, CS_ARMED);
    b->munfocus();
    EXPECT_FALSE(b->hovering);
    EXPECT_EQ(shown(), id[0]);

    // An image deleted since it was chosen is not drawn.
    KXControl *gone = static_cast<KXControl *>(stack->getobjid(CT_IMAGE, id[0]));
    ASSERT_NE(gone, nullptr);
    stack->removecontrol(gone);
    delete gone;
    EXPECT_EQ(b->getshownicon(), nullptr);
}
