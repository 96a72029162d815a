// Input through the dispatcher's window entry points and the objects' keyboard, mouse and
// attached-menu defaults, driven headless the way a windowed screen device drives them: the test
// device answers window geometry, the test sets the mouse position and modifiers, and handlers
// record the messages they receive.
#include "support/windowdevice.h"

#include "globalsettings.h"
#include "messagenames.h"
#include "objectglobals.h"
#include "uidc.h"

#include <map>
#include <string>
#include <vector>

using namespace kxtest;

namespace
{

// Handlers that append "name p1 p2 ...," to gLog; with pass false they handle the message.
std::string recorder(std::initializer_list<const char *> names, bool pass = true)
{
    // Each parameter is written after a space and each message ends with a comma, so a message
    // with one empty parameter logs as "help ," while one without parameters logs as "help,". The
    // expected strings below depend on that difference.
    std::string script;
    for (const char *n : names) {
        std::string name(n);
        // Leaving out the "pass" line is what makes a handler end the message. With it, the
        // message goes on as if nobody had handled it, and the objects' defaults still run.
        script += "on " + name + "\nglobal gLog\nput \"" + name +
                  "\" after gLog\nrepeat with i = 1 to the paramcount\nput \" \" & param(i) after gLog\nend "
                  "repeat\nput \",\" after gLog\n" +
                  (pass ? "pass " + name + "\n" : "") + "end " + name + "\n";
    }
    return script;
}

// Every message a key press or release can lead to in these tests. "mouseUp" is among them because
// choosing from an attached menu with a key ends in one, which the menu tests expect in the same
// log.
const std::initializer_list<const char *> kKeyMessages = {
    "rawKeyDown", "rawKeyUp", "keyDown",   "keyUp",          "functionKey",   "help",           "arrowKey",
    "escapeKey",  "tabKey",   "returnKey", "enterKey",       "backspaceKey",  "deleteKey",      "undoKey",
    "cutKey",     "copyKey",  "pasteKey",  "commandKeyDown", "optionKeyDown", "controlKeyDown", "mouseUp"};

// Fixture with one open stack, "Main", in a window placed at (100, 50) and 400 x 300 in size. Two
// records are kept: the stack's own log() of the entry points that reached it, and the text log
// that the script handlers append to.
class InputTest : public WindowWorld
{
  protected:
    RecordingStack *main = nullptr;
    KXCard *card = nullptr;
    KXWindowptr mainwindow = windowptr(0x1001);

    void SetUp() override
    {
        WindowWorld::SetUp();
        // These are globals that outlive a test. The Emacs key test turns this one on and does not
        // turn it off again, so each test starts by setting it.
        KXemacskeys = false;
        // The attached menu tests count on this distance: a release 3 pixels from the press keeps
        // the menu open, one 4 pixels away closes it.
        KXdoubledelta = 4;
        main = adopt(new RecordingStack, "Main", mainwindow, KXRectangle{100, 50, 400, 300});
        card = main->getcurcard();
    }

    KXControl *control(KXStack *stack, const char *name, const KXRectangle &r)
    {
        KXControl *c = newcontrol(stack, stack->getcurcard(), name);
        c->setrect(r);
        c->open();
        return c;
    }

    // Presses a key through the main window with the modifiers given.
    bool press(const char *text, uint32_t key, uint16_t mods = 0)
    {
        // Modifiers are not an argument of wkdown but a global the key code reads, so they must be
        // set before the call. The value stays set afterwards, until the next press or assignment.
        KXmodifierstate = mods;
        return KXdispatcher->wkdown(mainwindow, text, key);
    }
};

// ---- keys become messages ----

struct KeyCase {
    // Printed when a case fails, since the cases share one loop.
    const char *label;
    // The characters the key types, empty for keys that type none.
    const char *text;
    // The key code: the character itself for letters and space, a larger number for special keys.
    // The messages rawKeyDown and rawKeyUp carry it in decimal, so 0xFF0D appears as 65293.
    uint32_t key;
    // A sum of bits: 1 is shift, 2 command, 4 option and 8 control. Command with shift is
    // therefore 3.
    uint16_t mods;
    // The whole text log expected, so an extra message fails the case just as a missing one does.
    const char *log;
};

// Every handler here passes its message on, so each row shows the longest chain a key can cause at
// the card: rawKeyDown first, then the specific message, then any editing message such as copyKey
// that follows from it.
TEST_F(InputTest, KeysBecomeTheirMessages)
{
    setscript(card, recorder(kKeyMessages));
    // Function keys are numbered from 0xFFBE: F5 is 0xFFC2 - 0xFFBE + 1 = 5, and F35 is 0xFFE0 -
    // 0xFFBE + 1 = 35. The control letter row types "\x01" but expects "a", so the parameter must
    // come from the key code and not from the typed text. With command held, a function key adds
    // commandKeyDown with its code.
    const KeyCase cases[] = {
        {"return", "\r", 0xFF0D, 0, "rawKeyDown 65293,returnKey,"},
        {"letter", "a", 'a', 0, "rawKeyDown 97,keyDown a,"},
        {"command letter", "a", 'a', 2, "rawKeyDown 97,commandKeyDown a,"},
        {"command C", "c", 'c', 2, "rawKeyDown 99,commandKeyDown c,copyKey,"},
        {"command shift V", "V", 'V', 3, "rawKeyDown 86,commandKeyDown V,pasteKey,"},
        {"command X", "x", 'x', 2, "rawKeyDown 120,commandKeyDown x,cutKey,"},
        {"command Z", "z", 'z', 2, "rawKeyDown 122,commandKeyDown z,undoKey,"},
        {"control letter", "\x01", 'a', 8, "rawKeyDown 97,controlKeyDown a,"},
        {"option letter", "b", 'b', 4, "rawKeyDown 98,optionKeyDown b,"},
        {"F5", "", 0xFFC2, 0, "rawKeyDown 65474,functionKey 5,"},
        {"F1", "", 0xFFBE, 0, "rawKeyDown 65470,functionKey 1,help ,"},
        {"F35", "", 0xFFE0, 0, "rawKeyDown 65504,functionKey 35,"},
        {"command F2", "", 0xFFBF, 2, "rawKeyDown 65471,functionKey 2,commandKeyDown 65471,"},
        {"left", "", 0xFF51, 0, "rawKeyDown 65361,arrowKey left,"},
        {"up", "", 0xFF52, 0, "rawKeyDown 65362,arrowKey up,"},
        {"right", "", 0xFF53, 0, "rawKeyDown 65363,arrowKey right,"},
        {"down", "", 0xFF54, 0, "rawKeyDown 65364,arrowKey down,"},
        {"escape", "\x1b", 0xFF1B, 0, "rawKeyDown 65307,escapeKey,"},
        {"keypad enter", "\r", 0xFF8D, 0, "rawKeyDown 65421,enterKey,"},
        {"backspace", "\b", 0xFF08, 0, "rawKeyDown 65288,backspaceKey,"},
        {"option backspace", "\b", 0xFF08, 4, "rawKeyDown 65288,undoKey,"},
        {"delete", "\x7f", 0xFFFF, 0, "rawKeyDown 65535,deleteKey,"},
        {"shift delete", "\x7f", 0xFFFF, 1, "rawKeyDown 65535,cutKey,"},
        {"insert", "", 0xFF63, 0, "rawKeyDown 65379,"},
        {"command insert", "", 0xFF63, 2, "rawKeyDown 65379,copyKey,"},
        {"shift insert", "", 0xFF63, 1, "rawKeyDown 65379,pasteKey,"},
        {"vendor copy", "", 0x1004FF02, 0, "rawKeyDown 268762882,copyKey,"},
        {"vendor cut", "", 0x1004FF03, 0, "rawKeyDown 268762883,cutKey,"},
        {"vendor paste", "", 0x1004FF04, 0, "rawKeyDown 268762884,pasteKey,"},
        {"vendor undo", "", 0x1004FF65, 0, "rawKeyDown 268762981,undoKey,"},
        {"vendor help", "", 0x1004FF6A, 0, "rawKeyDown 268762986,help,"},
        {"other special key", "", 0xFF50, 0, "rawKeyDown 65360,"},
        {"option space", " ", ' ', 4, "rawKeyDown 32,optionKeyDown  ,"},
    };
    // Straight to the card: the stack itself acts on some keys the card leaves (arrows).
    for (const KeyCase &c : cases) {
        // The log grows until it is cleared, so without this a case would be compared with the
        // messages of those before it.
        clearlog();
        KXmodifierstate = c.mods;
        // False means the card left the key alone: all the handlers passed.
        EXPECT_FALSE(card->kdown(c.text, c.key)) << c.label;
        EXPECT_EQ(logtext(), c.log) << c.label;
    }
}

TEST_F(InputTest, EmacsKeysTurnOffTheCommandEditingKeys)
{
    setscript(card, recorder(kKeyMessages));
    // The same key as "command C" in the table above, which there adds copyKey after
    // commandKeyDown. With this setting on, the chain ends at commandKeyDown.
    KXemacskeys = true;
    EXPECT_FALSE(press("c", 'c', 2));
    EXPECT_EQ(logtext(), "rawKeyDown 99,commandKeyDown c,");
}

// A handler that does not pass must both make the key count as taken and cut off what would
// follow. For F1, functionKey is handled and so "help" is not sent; for command C, commandKeyDown
// is handled and so copyKey is not sent.
TEST_F(InputTest, AHandledMessageEndsTheKey)
{
    // Each case: the message handled without passing, and what was sent before it stopped.
    const struct {
        const char *handled;
        const char *text;
        uint32_t key;
        uint16_t mods;
        const char *log;
    } cases[] = {
        {"rawKeyDown", "a", 'a', 0, "rawKeyDown 97,"},
        {"keyDown", "a", 'a', 0, "rawKeyDown 97,keyDown a,"},
        {"functionKey", "", 0xFFBE, 0, "rawKeyDown 65470,functionKey 1,"},
        {"commandKeyDown", "c", 'c', 2, "rawKeyDown 99,commandKeyDown c,"},
        {"returnKey", "\r", 0xFF0D, 0, "rawKeyDown 65293,returnKey,"},
    };
    for (const auto &c : cases) {
        // The tested message must be left out of the passing handlers, or the script would hold
        // two handlers of the same name.
        std::vector<const char *> passing;
        for (const char *m : kKeyMessages)
            if (std::string(m) != c.handled)
                passing.push_back(m);
        std::string script;
        for (const char *m : passing)
            script += recorder({m});
        script += recorder({c.handled}, false);
        setscript(card, script);
        clearlog();
        // Sent through the dispatcher this time, so the answer also shows that the card's
        // "handled" travels back up to the window's entry point.
        EXPECT_TRUE(press(c.text, c.key, c.mods)) << c.handled;
        EXPECT_EQ(logtext(), c.log) << c.handled;
    }
}

// A release sends rawKeyUp for every key tried here, but keyUp only for the letter. Return and
// delete do carry text ("\r" and "\x7f"), so having text is not enough to get a keyUp.
TEST_F(InputTest, KeyReleases)
{
    setscript(card, recorder(kKeyMessages));
    KXdispatcher->wkup(mainwindow, "\r", 0xFF0D);
    EXPECT_EQ(logtext(), "rawKeyUp 65293,");
    clearlog();
    KXdispatcher->wkup(mainwindow, "a", 'a');
    EXPECT_EQ(logtext(), "rawKeyUp 97,keyUp a,");
    clearlog();
    KXdispatcher->wkup(mainwindow, "\x7f", 0xFFFF);
    EXPECT_EQ(logtext(), "rawKeyUp 65535,");
    clearlog();
    KXdispatcher->wkup(mainwindow, "", 0xFFC2);
    EXPECT_EQ(logtext(), "rawKeyUp 65474,");

    // Handled releases answer true.
    setscript(card, recorder({"keyUp"}, false));
    // Calls go straight to the card here because the test needs kup's answer. Handling either of
    // the two messages is enough for true.
    EXPECT_TRUE(card->kup("a", 'a'));
    setscript(card, recorder({"rawKeyUp"}, false));
    EXPECT_TRUE(card->kup("\r", 0xFF0D));
    setscript(card, recorder({"rawKeyUp", "keyUp"}));
    EXPECT_FALSE(card->kup("a", 'a'));
}

TEST_F(InputTest, UnhandledTabKeySendsTabKeyAndTakesTheKey)
{
    setscript(card, recorder(kKeyMessages));
    // True although all the handlers passed, unlike the keys in the table above: the default for
    // tab takes the key. Shift changes neither the messages nor the answer.
    EXPECT_TRUE(press("\t", 0xFF09));
    EXPECT_EQ(logtext(), "rawKeyDown 65289,tabKey,");
    clearlog();
    EXPECT_TRUE(press("\t", 0xFF09, 1));
    EXPECT_EQ(logtext(), "rawKeyDown 65289,tabKey,");
}

TEST_F(InputTest, KeysGoToTheFocusedStackOfTheWindowOnly)
{
    KXWindowptr otherwindow = windowptr(0x2002);
    RecordingStack *other = adopt(new RecordingStack, "Other", otherwindow, KXRectangle{0, 0, 200, 100});
    setscript(card, recorder({"rawKeyDown"}));
    // Both cards would log a rawKeyDown, but under different words, so the text log shows which
    // stack got the key.
    setscript(other->getcurcard(), logger("other", "rawKeyDown", true));
    KXdispatcher->wkdown(otherwindow, "a", 'a');
    EXPECT_EQ(logtext(), "other,");
    EXPECT_EQ(main->log(), "");
    EXPECT_EQ(other->log(), "kdown 97;");
    // A window of no stack: nothing.
    clearlog();
    // An entry point called for an unknown window must return quietly, and the key press must
    // answer false.
    EXPECT_FALSE(KXdispatcher->wkdown(windowptr(0x9999), "a", 'a'));
    KXdispatcher->wmdown(windowptr(0x9999), 1);
    KXdispatcher->wmfocus(windowptr(0x9999), 1, 1);
    KXdispatcher->wclose(windowptr(0x9999));
    KXdispatcher->wmdrag(windowptr(0x9999));
    EXPECT_EQ(logtext(), "");
    // Reading log() does not empty it: the one kdown from before is still there, and nothing has
    // been added to either stack.
    EXPECT_EQ(main->log() + other->log(), "kdown 97;");
}

// ---- finding the stack of a window ----

TEST_F(InputTest, WindowsFindTheirStacks)
{
    KXStack *sub = newstack("Sub", main);
    main->appendsubstack(sub);
    numberedcards(sub, 1);
    KXWindowptr subwindow = windowptr(0x3003);
    // The window must be placed on the device before setwindow, which takes the stack's rectangle
    // from the window's geometry and refuses a window the device does not know.
    device->place(subwindow, KXRectangle{10, 10, 50, 50});
    ASSERT_TRUE(sub->setwindow(subwindow));

    // Made with new and not by the fixture's helper, so this test has to take it off the
    // dispatcher and delete it.
    KXStack *panel = new KXStack;
    panel->setname_cstring("Panel");
    KXdispatcher->appendpanel(panel);
    KXWindowptr panelwindow = windowptr(0x4004);
    device->place(panelwindow, KXRectangle{0, 0, 20, 20});
    ASSERT_TRUE(panel->setwindow(panelwindow));

    EXPECT_EQ(KXdispatcher->findstackd(mainwindow), main);
    EXPECT_EQ(KXdispatcher->findstackd(subwindow), sub);
    EXPECT_EQ(KXdispatcher->findstackd(panelwindow), panel);
    EXPECT_EQ(KXdispatcher->findstackd(windowptr(0x5005)), nullptr);
    EXPECT_EQ(KXdispatcher->findstackd(nullptr), nullptr);
    EXPECT_EQ(KXdispatcher->findstackicond(mainwindow), nullptr);

    // The window's geometry became the stack's rectangle.
    EXPECT_EQ(sub->getrect().x, 10);
    EXPECT_EQ(sub->getrect().width, 50);
    // A window the device does not know is not adopted.
    KXStack *none = newstack("None");
    EXPECT_FALSE(none->setwindow(windowptr(0x6006)));
    EXPECT_EQ(KXdispatcher->findstackd(windowptr(0x6006)), nullptr);

    // Removal comes before the delete, so that the dispatcher is not left holding a pointer to a
    // stack that is gone.
    KXdispatcher->removepanel(panel);
    delete panel;
}

TEST_F(InputTest, ChildStacksOfAWindowAreCountedAcrossStacks)
{
    KXStack *sheet1 = newstack("Sheet1");
    KXStack *sheet2 = newstack("Sheet2");
    numberedcards(sheet1, 1);
    numberedcards(sheet2, 1);
    sheet1->setparentwindow(mainwindow);
    sheet2->setparentwindow(mainwindow);
    EXPECT_EQ(KXdispatcher->findchildstackd(mainwindow, 1), nullptr); // closed stacks do not count
    sheet1->open();
    sheet2->open();
    // Children are numbered from 1, and one count runs on through the separate stacks: 1 finds the
    // first sheet, 2 the second, and 3 is past the end and gives null.
    EXPECT_EQ(KXdispatcher->findchildstackd(mainwindow, 1), sheet1);
    EXPECT_EQ(KXdispatcher->findchildstackd(mainwindow, 2), sheet2);
    EXPECT_EQ(KXdispatcher->findchildstackd(mainwindow, 3), nullptr);
}

// ---- the forwarding table ----

TEST_F(InputTest, EntryPointsForwardToTheWindowsStack)
{
    // Each entry point is called once, and the recording stack notes what arrives. The single
    // expected string checks the target, the arguments and the order together; 97 is the code of
    // "a".
    KXdispatcher->wmfocus(mainwindow, 12, 34);
    KXdispatcher->wmdown(mainwindow, 1);
    KXdispatcher->wmup(mainwindow, 1);
    KXdispatcher->wdoubledown(mainwindow, 3);
    KXdispatcher->wdoubleup(mainwindow, 3);
    KXdispatcher->wmunfocus(mainwindow);
    KXdispatcher->wkdown(mainwindow, "a", 'a');
    KXdispatcher->wkup(mainwindow, "a", 'a');
    KXdispatcher->wkfocus(mainwindow);
    KXdispatcher->wkunfocus(mainwindow);
    EXPECT_EQ(main->log(),
              "mfocus 12,34;mdown 1;mup 1;doubledown 3;doubleup 3;munfocus;kdown 97;kup 97;kfocus;kunfocus;");
}

TEST_F(InputTest, FocusEnterAndConfigureReachTheCard)
{
    setscript(card, recorder({"suspendStack", "resumeStack", "mouseEnter", "resizeStack", "moveStack"}));
    // This first focus leaves nothing in the text log. The resumeStack expected below comes from
    // the focus regained after the unfocus.
    KXdispatcher->wkfocus(mainwindow);
    EXPECT_EQ(KXfocusedstackptr, main);
    KXdispatcher->wkunfocus(mainwindow);
    KXdispatcher->wkfocus(mainwindow);
    KXdispatcher->enter(mainwindow);
    EXPECT_EQ(logtext(), "suspendStack,resumeStack,mouseEnter,");

    // The user resizes and moves the window.
    clearlog();
    device->place(mainwindow, KXRectangle{120, 70, 500, 350});
    KXdispatcher->configure(mainwindow);
    // resizeStack carries the new size and then the old one, 500 350 and 400 300, and is sent
    // before moveStack, which carries only the new position.
    EXPECT_EQ(logtext(), "resizeStack 500 350 400 300,moveStack 120 70,");
    EXPECT_EQ(card->getrect().width, 500);
    EXPECT_EQ(card->getrect().height, 350);
    // Unchanged geometry: nothing; an unknown position (-1, -1) is not taken.
    clearlog();
    KXdispatcher->configure(mainwindow);
    device->place(mainwindow, KXRectangle{-1, -1, 500, 350});
    KXdispatcher->configure(mainwindow);
    EXPECT_EQ(logtext(), "");
    // The earlier position has to survive: had the -1 been taken, x would no longer be 120.
    EXPECT_EQ(main->getrect().x, 120);
}

TEST_F(InputTest, KfocussetGivesAnUnfocusedOpenWindowTheKeyboard)
{
    KXdispatcher->kfocusset(mainwindow);
    EXPECT_EQ(device->inputfocus(), mainwindow);
    // A focused stack does not ask again; a closed one does nothing.
    device->memory->focus = 0;
    // The device's focus was cleared just before and the stack is now marked as focused. If
    // kfocusset asked again, the device would show the main window here instead of null.
    main->kfocus();
    KXdispatcher->kfocusset(mainwindow);
    EXPECT_EQ(device->inputfocus(), nullptr);
    main->close();
    EXPECT_FALSE(main->kfocusset(nullptr));
}

TEST_F(InputTest, CloseRequestHandledKeepsTheStackOpen)
{
    // The handler does not pass, which is what stops the close. The same handler with "pass",
    // further down, lets the request continue to closeStack and the stack closes.
    setscript(card, recorder({"closeStackRequest"}, false));
    KXdispatcher->wclose(mainwindow);
    EXPECT_EQ(logtext(), "closeStackRequest,");
    EXPECT_NE(main->getopened(), 0);

    clearlog();
    setscript(card, recorder({"closeStackRequest", "closeStack"}));
    KXdispatcher->wclose(mainwindow);
    EXPECT_EQ(logtext(), "closeStackRequest,closeStack,");
    EXPECT_EQ(main->getopened(), 0);
}

TEST_F(InputTest, CloseRequestWithoutHandlerCloses)
{
    KXdispatcher->wclose(mainwindow);
    EXPECT_EQ(main->getopened(), 0);
    // With no script handlers, the stack's own log still shows that closing an open stack takes
    // the keyboard focus from it.
    EXPECT_EQ(main->log(), "kunfocus;");
}

// ---- drag and drop ----

TEST_F(InputTest, PressResetsTheDragState)
{
    // All four globals get values other than their reset values, so the checks below can tell a
    // reset from a value never touched. The allowable actions go back to 2, not to 0.
    KXdragaction = 1;
    KXallowabledragactions = 1;
    KXdragimageid = 7;
    KXdragimageoffset = KXPoint{3, 4};
    KXdispatcher->wmdown(mainwindow, 1);
    EXPECT_EQ(KXdragaction, 0u);
    EXPECT_EQ(KXallowabledragactions, 2u);
    EXPECT_EQ(KXdragimageid, 0u);
    EXPECT_EQ(KXdragimageoffset.x, 0);
    EXPECT_EQ(KXdragimageoffset.y, 0);
}

TEST_F(InputTest, IncomingDragMovesTheMouseFocus)
{
    KXWindowptr otherwindow = windowptr(0x2002);
    RecordingStack *other = adopt(new RecordingStack, "Other", otherwindow, KXRectangle{0, 0, 200, 100});
    // The mouse is taken to be over the other stack, so the drag entering the main window has to
    // tell that stack it lost the mouse before moving the focus.
    KXmousestackptr = other;

    KXdispatcher->wmdragenter(mainwindow, nullptr);
    EXPECT_TRUE(KXdispatcher->isdragtarget());
    EXPECT_EQ(KXmousestackptr, main);
    EXPECT_EQ(other->log(), "munfocus;");

    // A move answers with the current drag action, which the test sets itself because no script
    // does so here.
    KXdragaction = 2;
    EXPECT_EQ(KXdispatcher->wmdragmove(mainwindow, 5, 6), 2u);
    EXPECT_EQ(KXmousex, 5);
    EXPECT_EQ(KXmousey, 6);
    // The same position and modifiers again: nothing reaches the stack.
    EXPECT_EQ(KXdispatcher->wmdragmove(mainwindow, 5, 6), 2u);
    // Other modifiers at the same position count as a move.
    KXmodifierstate = 1;
    KXdispatcher->wmdragmove(mainwindow, 5, 6);
    // Three moves but two entries: the repeated one was dropped, and the one with changed
    // modifiers got through.
    EXPECT_EQ(main->log(), "mfocus 5,6;mfocus 5,6;");

    // A move over a window of no stack records the position only.
    KXdispatcher->wmdragmove(windowptr(0x9999), 8, 9);
    EXPECT_EQ(KXmousex, 8);
    EXPECT_EQ(main->log(), "mfocus 5,6;mfocus 5,6;");

    // The main stack still had the mouse focus despite the move over the unknown window, so
    // leaving sends it munfocus and clears both the focus and the target mark.
    KXdispatcher->wmdragleave(mainwindow);
    EXPECT_EQ(KXmousestackptr, nullptr);
    EXPECT_FALSE(KXdispatcher->isdragtarget());
    EXPECT_EQ(main->log(), "mfocus 5,6;mfocus 5,6;munfocus;");
}

TEST_F(InputTest, DropSendsDragDropToTheTargetAndDragEndToTheSource)
{
    KXControl *source = control(main, "source", KXRectangle{0, 0, 10, 10});
    KXControl *target = control(main, "target", KXRectangle{20, 0, 10, 10});
    setscript(source, logger("source dragEnd", "dragEnd", true));
    setscript(target, logger("target dragDrop", "dragDrop", true));
    KXdispatcher->wmdragenter(mainwindow, nullptr);
    // Source, destination and action are set by hand, standing for what a drag over the two
    // controls would have left behind.
    KXdragsource = source;
    KXdragdest = target;
    KXdragaction = 1;
    // The drop answers with the action carried out. The target hears dragDrop before the source
    // hears dragEnd, and the drop also ends the dispatcher's drag state.
    EXPECT_EQ(KXdispatcher->wmdragdrop(mainwindow), 1u);
    EXPECT_EQ(logtext(), "target dragDrop,source dragEnd,");
    EXPECT_EQ(KXmousestackptr, nullptr);
    EXPECT_FALSE(KXdispatcher->isdragtarget());

    // No drag action: nothing is dropped.
    clearlog();
    KXdragaction = 0;
    EXPECT_EQ(KXdispatcher->wmdragdrop(mainwindow), 0u);
    EXPECT_EQ(logtext(), "");
}

TEST_F(InputTest, DropFromAnotherProgramSendsDragDropOnly)
{
    KXControl *target = control(main, "target", KXRectangle{20, 0, 10, 10});
    setscript(target, logger("target dragDrop", "dragDrop", true));
    // No drag source is set, as when the data comes from another program, so there is no object to
    // send dragEnd to.
    KXdragdest = target;
    KXdragaction = 2;
    KXdispatcher->wmdragdrop(mainwindow);
    EXPECT_EQ(logtext(), "target dragDrop,");
}

TEST_F(InputTest, DragStartsWithDragStart)
{
    setscript(card, recorder({"dragStart"}));
    // A drag starts from a press: the card starts one only while the mouse button is held.
    KXbuttonstate = 1;
    KXdispatcher->wmdown(mainwindow, 1);
    KXdispatcher->wmdrag(mainwindow);
    KXbuttonstate = 0;
    EXPECT_EQ(logtext(), "dragStart,");
    EXPECT_EQ(KXdragtargetptr, card);
    // The target forgets an object that goes away.
    KXControl *c = control(main, "c", KXRectangle{0, 0, 5, 5});
    // Called directly on the control, without a press through the window: this part is only about
    // which object is remembered as the drag target.
    c->mdrag();
    EXPECT_EQ(KXdragtargetptr, c);
    // The control is taken off the card and then off the stack before it is deleted, so neither
    // keeps a pointer to it.
    card->removecontrol(c, false, true);
    main->removecontrol(c);
    delete c;
    EXPECT_EQ(KXdragtargetptr, nullptr);
}

// ---- attached menus ----

class MenuTest : public InputTest
{
  protected:
    KXStack *menu = nullptr;
    // Set to null by the test that deletes the button, which TearDown checks before touching it.
    KXControl *button = nullptr;

    void SetUp() override
    {
        // The base fixture comes first, since the button is put on the card of the stack it
        // creates.
        InputTest::SetUp();
        // The menu panel lies at (150, 100) on the screen, 80 x 60.
        menu = newstack("Menu");
        numberedcards(menu, 1);
        menu->setrect(KXRectangle{150, 100, 80, 60});
        menu->getcurcard()->setrect(KXRectangle{0, 0, 80, 60});
        menu->open();
        button = control(main, "button", KXRectangle{40, 40, 60, 20});
        setscript(button, recorder(kKeyMessages));
        // The mouse is placed inside the button, which spans 40 to 100 across and 40 to 60 down.
        // attachmenu takes this point as the place of the press, and the release tests measure
        // from it.
        KXmousex = 50;
        KXmousey = 50;
    }

    void TearDown() override
    {
        // The attached menu is kept in globals and static members, so one left open would carry
        // over into the next test. It is closed while the button and the stacks still exist.
        if (button != nullptr && button->getstate(CS_MENU_ATTACHED))
            button->closemenu(false, true);
        InputTest::TearDown();
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // even without a menu.
    void attach()
    {
        ASSERT_TRUE(button->attachmenu(menu));
        ASSERT_EQ(KXmenuobjectptr, button);
        ASSERT_EQ(KXdispatcher->getmenuobject(), button);
    }

    void expectclosed()
    {
        EXPECT_FALSE(button->getstate(CS_MENU_ATTACHED));
        EXPECT_EQ(KXmenuobjectptr, nullptr);
        EXPECT_EQ(KXdispatcher->getmenuobject(), nullptr);
        EXPECT_EQ(KXObject::attachedmenu, nullptr);
        EXPECT_EQ(menu->getopened(), 0);
        // Exactly one release of the grab is expected, counted since the device was made or the
        // counter was last zeroed. A test that closes menus repeatedly has to reset it.
        EXPECT_EQ(device->memory->ungrabs, 1);
    }
};

TEST_F(MenuTest, AttachingRecordsTheMenuAndThePress)
{
    attach();
    EXPECT_TRUE(button->getstate(CS_MENU_ATTACHED));
    EXPECT_EQ(KXObject::attachedmenu, menu);
    EXPECT_EQ(KXObject::menudepth, 1);
    EXPECT_EQ(KXObject::startx, 50);
    EXPECT_EQ(KXObject::starty, 50);
    EXPECT_EQ(device->memory->grabs, 1);
    // A second menu anywhere is refused.
    KXControl *other = control(main, "other", KXRectangle{0, 0, 5, 5});
    // Both are refused, another object and the button that already has the menu, and the first
    // attachment stays as it was.
    EXPECT_FALSE(other->attachmenu(menu));
    EXPECT_FALSE(button->attachmenu(menu));
    EXPECT_EQ(KXmenuobjectptr, button);
    button->closemenu(false, true);
    expectclosed();
    EXPECT_EQ(KXObject::menudepth, 0);
}

TEST_F(MenuTest, ReleaseNearThePressKeepsTheMenuOpen)
{
    attach();
    // The press was at (50, 50), so (53, 47) is 3 pixels off in each direction, below the limit of
    // 4 set in SetUp. Moving x to 54 makes the distance 4, and that alone is enough to close the
    // menu.
    KXmousex = 53;
    KXmousey = 47;
    KXdispatcher->wmup(mainwindow, 1);
    EXPECT_TRUE(button->getstate(CS_MENU_ATTACHED));
    EXPECT_NE(menu->getopened(), 0);
    // Released farther away: the menu closes and chooses.
    KXmousex = 54;
    KXdispatcher->wmup(mainwindow, 1);
    expectclosed();
    EXPECT_EQ(main->log(), ""); // the events went to the menu's object, not the stack
}

TEST_F(MenuTest, EscapeClosesTheMenuWithoutMouseUp)
{
    attach();
    // Escape is taken even though its handlers pass, because the attached menu uses it. The lack
    // of mouseUp in the log is what tells a cancelled menu from a chosen one.
    EXPECT_TRUE(KXdispatcher->wkdown(mainwindow, "\x1b", 0xFF1B));
    EXPECT_EQ(logtext(), "rawKeyDown 65307,escapeKey,");
    expectclosed();
}

// The key's own messages come first and mouseUp last, as if button 1 had been released over the
// button.
TEST_F(MenuTest, ReturnAndSpaceChooseAndSendMouseUp)
{
    const struct {
        const char *text;
        uint32_t key;
        const char *log;
    } cases[] = {
        {"\r", 0xFF0D, "rawKeyDown 65293,returnKey,mouseUp 1,"},
        {"\r", 0xFF8D, "rawKeyDown 65421,enterKey,mouseUp 1,"},
        {" ", ' ', "rawKeyDown 32,keyDown  ,mouseUp 1,"},
    };
    for (const auto &c : cases) {
        // SetUp opened the menu for the first round; each round closes it, so later ones must open
        // it again before attaching.
        if (menu->getopened() == 0)
            menu->open();
        // expectclosed wants a count of exactly 1, so the previous round's release of the grab
        // must not be carried over.
        device->memory->ungrabs = 0;
        clearlog();
        attach();
        EXPECT_TRUE(KXdispatcher->wkdown(mainwindow, c.text, c.key));
        EXPECT_EQ(logtext(), c.log);
        expectclosed();
    }
}

TEST_F(MenuTest, KeyWithoutMnemonicIsNotHandled)
{
    attach();
    // No item answers to "q", so the key is reported as not handled and, unlike escape or return,
    // leaves the menu attached.
    EXPECT_FALSE(KXdispatcher->wkdown(mainwindow, "q", 'q'));
    EXPECT_EQ(logtext(), "rawKeyDown 113,keyDown q,");
    EXPECT_TRUE(button->getstate(CS_MENU_ATTACHED));
}

TEST_F(MenuTest, PressesInsideTheMenuAreRecordedOutsideTheyClose)
{
    attach();
    // The button's stack window is at (100, 50): (110, 60) in it is (210, 110) on the screen,
    // which is (60, 10) in the menu panel.
    KXmousex = 110;
    KXmousey = 60;
    KXdispatcher->wmdown(windowptr(0x7777), 1); // any window: the menu's object takes it
    EXPECT_TRUE(button->getstate(CS_MENU_ATTACHED_PRESS));
    EXPECT_TRUE(button->getstate(CS_MENU_ATTACHED));
    // The point one pixel up and left of the mouse must lie in the panel: (51, 51) in the window
    // is (1, 1) in the panel, (51, 50) is (1, 0).
    KXmousex = 51;
    // Taking the one pixel off, (1, 1) becomes (0, 0), the panel's first pixel, and the press is
    // taken. With y at 50 it becomes (0, -1), above the panel, so the press is refused and closes
    // the menu.
    KXmousey = 51;
    EXPECT_TRUE(button->mdown(1));
    KXmousex = 51;
    KXmousey = 50;
    EXPECT_FALSE(button->mdown(1));
    // The press recorded inside the menu earlier is forgotten when the menu closes.
    EXPECT_FALSE(button->getstate(CS_MENU_ATTACHED_PRESS));
    expectclosed();
    EXPECT_EQ(main->log(), "");
}

TEST_F(MenuTest, MouseMovesGoToTheMenu)
{
    // The same call before and after attaching: only the open menu makes the button take mouse
    // moves.
    EXPECT_FALSE(button->mfocus(1, 1));
    attach();
    EXPECT_TRUE(button->mfocus(1, 1));
    KXdispatcher->wmfocus(mainwindow, 3, 3);
    // The dispatcher hands the move to the menu's object first, so the stack whose window was
    // named does not see it.
    EXPECT_EQ(main->log(), "");
}

TEST_F(MenuTest, WithoutAMenuTheMouseDefaultsTakeNothing)
{
    EXPECT_FALSE(button->mdown(1));
    EXPECT_FALSE(button->mup(1));
    EXPECT_FALSE(button->mfocus(0, 0));
    EXPECT_EQ(logtext(), "");
}

TEST_F(MenuTest, AnObjectThatGoesAwayTakesItsMenuWithIt)
{
    attach();
    card->removecontrol(button, false, true);
    main->removecontrol(button);
    delete button;
    // Keeps TearDown from asking a deleted object for its state.
    button = nullptr;
    // Deleting the button has to clear every reference to it and to its menu, including the depth
    // count, or later events would be sent to an object that no longer exists.
    EXPECT_EQ(KXmenuobjectptr, nullptr);
    EXPECT_EQ(KXdispatcher->getmenuobject(), nullptr);
    EXPECT_EQ(KXObject::attachedmenu, nullptr);
    EXPECT_EQ(KXObject::menudepth, 0);
}

TEST_F(MenuTest, HelpSendsHelpAndReturnsToTheOldTool)
{
    setscript(button, recorder({"help"}));
    // Two different tools are set so that the return to the old one shows. The handler passes
    // "help", so the tool changes back even when the script does not keep the message.
    KXoldtool = T_BROWSE;
    KXcurtool = T_HELP;
    button->help();
    EXPECT_EQ(logtext(), "help,");
    EXPECT_EQ(KXcurtool, T_BROWSE);
}

} // namespace
