// click, drag and type with a window device in memory, and the functions that report the pointer,
// the keyboard and the objects under them: the statements run as scripts of the open stack, a
// recording stack notes the input state each operation sees.
#include "support/windowdevice.h"

#include "button.h"
#include "field.h"
#include "globalprops.h"
#include "objectglobals.h"
#include "pendingmessages.h"
#include "sellist.h"
#include "stacklist.h"
#include "uidc.h"

#include <map>
#include <string>
#include <vector>

using namespace kxtest;

namespace
{

class SyntheticInputTest : public WindowWorld
{
  protected:
    RecordingStack *main = nullptr;
    KXCard *card = nullptr;
    KXWindowptr mainwindow = windowptr(0x2001);

    void SetUp() override
    {
        WindowWorld::SetUp();
        KXstacks = new KXStacklist;
        KXselected = new KXSellist;
        KXcurtool = T_BROWSE;
        KXbuttonstate = 0;
        KXtyperate = 0;
        KXdragspeed = 0;
        main = new RecordingStack;
        main->withstate = true;
        adopt(main, "Main", mainwindow, KXRectangle{100, 50, 400, 300}, false);
        card = main->getcurcard();
        card->resize(400, 300);
        main->open();
        KXdefaultstackptr = main;
    }

    void TearDown() override
    {
        // The world's tear-down forgets the global lists without freeing them.
        KXStacklist *stacks = KXstacks;
        KXSellist *selected = KXselected;
        WindowWorld::TearDown();
        delete stacks;
        KXstacks = nullptr;
        delete selected;
        KXselected = nullptr;
    }

    template <class C> C *place(const char *name, const KXRectangle &r)
    {
        C *c = new C;
        c->setname_cstring(name);
        c->setflag(true, F_VISIBLE | F_TRAVERSAL_ON);
        main->appendcontrol(c);
        card->newcontrol(c, false);
        c->setrect(r);
        c->open();
        return c;
    }

    // Runs statements in a handler of the stack; the codes of the error they stopped with, the
    // innermost first.
    std::string run(const std::string &statements)
    {
        clearglobal("gErr");
        setscript(main, "on probe\nglobal gLog, gOut, gErr\ntry\n" + statements +
                            "\ncatch e\nput e into gErr\nend try\nend probe\n");
        main->message("probe");
        std::string error = globaltext("gErr");
        std::string out;
        size_t start = 0;
        while (start < error.size()) {
            size_t end = error.find('\n', start);
            std::string line =
                error.substr(start, end == std::string::npos ? std::string::npos : end - start);
            out += (out.empty() ? "" : " ") + line.substr(0, line.find(','));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return out;
    }

    std::string out() { return globaltext("gOut"); }
};

// ---- click ----

TEST_F(SyntheticInputTest, ClickPressesTheButtonWithItsBitAndTheKeysThenRestoresThem)
{
    KXmodifierstate = 8;
    KXbuttonstate = 0x10;
    EXPECT_EQ(run("click button 3 at 20,30 with shiftKey, optionKey"), "");
    // Button 3 is the bit of value 4, added to the buttons held; the keys are shift and option.
    EXPECT_EQ(main->log(), "mfocus 20,30;mdown 3 b20 m5;mup 3 b16 m5;");
    // Afterwards the real state is back, and the click location is the point.
    EXPECT_EQ(KXmodifierstate, 8);
    EXPECT_EQ(KXbuttonstate, 0x10);
    EXPECT_EQ(KXclicklocx, 20);
    EXPECT_EQ(KXclicklocy, 30);
    EXPECT_EQ(run("put the clickLoc && the clickH && the clickV into gOut"), "");
    EXPECT_EQ(out(), "20,30 20 30");
}

TEST_F(SyntheticInputTest, ClickPutsThePointerBackOverTheStackItWasOver)
{
    KXmousestackptr = main;
    KXmousex = 5;
    KXmousey = 6;
    EXPECT_EQ(run("click at 200,100"), "");
    EXPECT_EQ(main->log(), "mfocus 200,100;mdown 1 b1 m0;mup 1 b0 m0;mfocus 5,6;");
    EXPECT_EQ(KXmousestackptr, main);
    EXPECT_EQ(KXmousex, 5);
    EXPECT_EQ(KXmousey, 6);
}

TEST_F(SyntheticInputTest, ClickNeedsTheDefaultStacksWindow)
{
    KXStack *plain = newstack("Plain");
    numberedcards(plain, 1);
    plain->open();
    // Open, but without a window: the location is the error's token.
    EXPECT_EQ(run("set the defaultStack to \"Plain\"\nclick at 1,2"), "102");
    EXPECT_NE(globaltext("gErr").find(",1,2"), std::string::npos);
}

// ---- drag ----

TEST_F(SyntheticInputTest, DragAtSpeedZeroPressesAtTheStartAndReleasesAtTheEnd)
{
    // A control without a kind of its own leaves the press to its card.
    place<KXControl>("target", KXRectangle{0, 0, 300, 300});
    // While the drag runs, the modifier query answers the simulated keys.
    setscript(
        card,
        "on mouseDown\nglobal gLog\nput the shiftKey && the optionKey & \",\" after gLog\nend mouseDown\n");
    KXbuttonstate = 0x10;
    KXmodifierstate = 2;
    EXPECT_EQ(run("drag button 2 from 10,20 to 110,70 with shiftKey"), "");
    // The button's bit alone is held.
    EXPECT_EQ(main->log(), "mfocus 10,20;mdown 2 b2 m1;mfocus 110,70;mup 2 b2 m1;");
    EXPECT_EQ(logtext(), "down up,");
    EXPECT_EQ(KXbuttonstate, 0x10);
    EXPECT_EQ(KXmodifierstate, 2);
    EXPECT_EQ(device->lockmods, 0);
    EXPECT_TRUE(KXdragging);
}

TEST_F(SyntheticInputTest, DragAtASpeedMovesAlongTheLineAndEndsExactlyAtTheEnd)
{
    // 100 pixels at 2000 pixels a second, in steps of the sync rate.
    KXdragspeed = 2000;
    KXsyncrate = 1;
    EXPECT_EQ(run("drag from 10,100 to 110,50"), "");
    ASSERT_GE(main->calls.size(), 4u);
    EXPECT_EQ(main->calls[0], "mfocus 10,100");
    EXPECT_EQ(main->calls[1], "mdown 1 b1 m0");
    EXPECT_EQ(main->calls[main->calls.size() - 2], "mfocus 110,50");
    EXPECT_EQ(main->calls.back(), "mup 1 b1 m0");
    // Every step lies on the way: x grows, y falls, each by no more than the whole distance.
    int lastx = 10, lasty = 100;
    for (size_t i = 2; i + 1 < main->calls.size(); i++) {
        int x = 0, y = 0;
        ASSERT_EQ(sscanf(main->calls[i].c_str(), "mfocus %d,%d", &x, &y), 2) << main->calls[i];
        EXPECT_GE(x, lastx);
        EXPECT_LE(y, lasty);
        EXPECT_LE(x, 110);
        EXPECT_GE(y, 50);
        lastx = x;
        lasty = y;
    }
}

// ---- type ----

TEST_F(SyntheticInputTest, TypeSendsEachCharacterWithItsKeyCode)
{
    KXmodifierstate = 8;
    EXPECT_EQ(run("type \"a\" & linefeed & tab & numToChar(8) & \"Z\" with commandKey"), "");
    EXPECT_EQ(main->log(), "kdown 97 [a] b0 m2;kup 97;"
                           "kdown 65293 [] b0 m2;kup 65293;"
                           "kdown 65289 [] b0 m2;kup 65289;"
                           "kdown 65288 [] b0 m2;kup 65288;"
                           "kdown 90 [Z] b0 m2;kup 90;");
    EXPECT_EQ(KXmodifierstate, 8);
}

TEST_F(SyntheticInputTest, TypeKeepsTheCountOfCharactersInSixteenBits)
{
    EXPECT_EQ(run("put empty into t\nrepeat 70000\nput \"x\" after t\nend repeat\ntype t"), "");
    size_t downs = 0;
    for (const std::string &c : main->calls)
        downs += c.compare(0, 6, "kdown ") == 0;
    EXPECT_EQ(downs, 4464u);
}

// ---- functions over the objects under the pointer ----

TEST_F(SyntheticInputTest, MouseControlIsTheLayerOfTheControlUnderThePointer)
{
    place<KXControl>("one", KXRectangle{0, 0, 10, 10});
    place<KXControl>("two", KXRectangle{20, 0, 10, 10});
    place<KXControl>("three", KXRectangle{40, 0, 10, 10});
    KXmousestackptr = main;
    main->mfocus(45, 5);
    EXPECT_EQ(run("put the mouseControl & \"|\" & the mouseStack into gOut"), "");
    EXPECT_EQ(out(), "control 3|Main");
    main->mfocus(100, 100);
    EXPECT_EQ(run("put \"[\" & the mouseControl & \"]\" into gOut"), "");
    EXPECT_EQ(out(), "[]");
}

TEST_F(SyntheticInputTest, ClickFieldNamesACardFieldOnlyWithHyperCardAddressing)
{
    place<KXField>("first", KXRectangle{0, 0, 10, 10});
    KXField *second = place<KXField>("second", KXRectangle{20, 0, 10, 10});
    KXclickfield = second;
    KXclickstackptr = main;
    EXPECT_EQ(run("put the clickField & \"|\" & the clickStack into gOut"), "");
    EXPECT_EQ(out(), "field 2|stack \"Main\"");
    main->setflag(true, F_HC_ADDRESSING);
    EXPECT_EQ(run("put the clickField into gOut"), "");
    EXPECT_EQ(out(), "card field 2");
    // The text under the click: the field has none.
    EXPECT_EQ(run("put \"[\" & the clickText & \"]\" into gOut"), "");
    EXPECT_EQ(out(), "[]");
}

TEST_F(SyntheticInputTest, DropChunkIsTheInsertionPointOfTheDrop)
{
    KXField *field = place<KXField>("f", KXRectangle{0, 0, 10, 10});
    KXdropfield = field;
    KXdropchar = 0;
    EXPECT_EQ(run("put the dropChunk into gOut"), "");
    EXPECT_EQ(out(), "char 1 to 0 of field 1");
    KXdropchar = 7;
    EXPECT_EQ(run("put the dropChunk into gOut"), "");
    EXPECT_EQ(out(), "char 8 to 7 of field 1");
}

TEST_F(SyntheticInputTest, DragSourceAndDestinationAreLongIds)
{
    KXControl *from = place<KXControl>("from", KXRectangle{0, 0, 10, 10});
    KXControl *to = place<KXControl>("to", KXRectangle{20, 0, 10, 10});
    KXdragsource = from;
    KXdragdest = to;
    EXPECT_EQ(run("put (the dragSource is the long id of control \"from\") && "
                  "(the dragDestination is the long id of control \"to\") into gOut"),
              "");
    EXPECT_EQ(out(), "true true");
}

// ---- object and stack functions ----

TEST_F(SyntheticInputTest, SelectedButtonIsTheFirstHilitedButtonOfTheFamily)
{
    KXButton *a = place<KXButton>("a", KXRectangle{0, 0, 10, 10});
    KXButton *b = place<KXButton>("b", KXRectangle{20, 0, 10, 10});
    KXButton *c = place<KXButton>("c", KXRectangle{40, 0, 10, 10});
    a->family = 1;
    b->family = 2;
    c->family = 2;
    EXPECT_EQ(run("put \"[\" & the selectedButton of family 2 & \"]\" into gOut"), "");
    EXPECT_EQ(out(), "[]");
    c->sethilite(0, 1);
    a->sethilite(0, 1);
    EXPECT_EQ(run("put the selectedButton of family 2 & \"|\" & the selectedButton of card family 1.4 of "
                  "stack \"Main\" & \"|\" & the selectedButton of family 2 of this card into gOut"),
              "");
    EXPECT_EQ(out(), "card button 3|card button 1|card button 3");
}

TEST_F(SyntheticInputTest, TopStackAndOpenStacksFollowTheWindowOrder)
{
    RecordingStack *second = new RecordingStack;
    second->setname_cstring("Second");
    second->setparent(home);
    KXdispatcher->appendstack(second);
    numberedcards(second, 1);
    second->open();
    KXstacks->add(main);
    KXstacks->add(second);
    KXstacks->top(main);
    // The topStack is the top stack the list decided; a number counts from the front.
    KXtopstackptr = second;
    EXPECT_EQ(run("put the topStack & \"|\" & topStack(1) & \"|\" & topStack(2) & \"|\" & topStack(0) & "
                  "\"|\" & topStack(3) & \"|\" & the openStacks into gOut"),
              "");
    EXPECT_EQ(out(), "stack \"Second\"|stack \"Main\"|stack \"Second\"|stack \"Main\"||Main\nSecond");
}

TEST_F(SyntheticInputTest, FocusedObjectIsTheFocusedControlOrTheCard)
{
    KXControl *c = place<KXControl>("focus", KXRectangle{0, 0, 10, 10});
    KXfocusedstackptr = main;
    EXPECT_EQ(run("put the focusedObject is the long id of this card into gOut"), "");
    EXPECT_EQ(out(), "true");
    card->kfocusset(c);
    EXPECT_EQ(run("put the focusedObject is the long id of control \"focus\" into gOut"), "");
    EXPECT_EQ(out(), "true");
}

} // namespace
