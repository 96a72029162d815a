// The windowed screen device over the backend in memory: window classes and attributes by mode
// and decorations, click counting with the double-click time and distance, the mouse and key
// path to the stack, key symbols, held-back events, modal windows, activation, and presenting
// from the back buffer after an expose.
#include "support/windowdevice.h"

#include "button.h"
#include "devicehooks.h"
#include "dispatch.h"
#include "field.h"
#include "globalprops.h"
#include "globalsettings.h"
#include "group.h"
#include "image.h"
#include "objectglobals.h"
#include "osservices.h"
#include "pixmap.h"
#include "sharedstring.h"
#include "stacklist.h"
#include "transferdata.h"
#include "uidc.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

using namespace kxtest;

namespace
{

// A button that records the keys sent to it.
class KeyButton : public KXButton
{
  public:
    std::vector<uint32_t> keys;
    bool kdown(const char *string, uint32_t key) override
    {
        keys.push_back(key);
        return KXButton::kdown(string, key);
    }
};

class WindowDeviceTest : public WindowWorld
{
  protected:
    RecordingStack *main = nullptr;
    KXWindowptr mainwindow = nullptr;

    void SetUp() override
    {
        WindowWorld::SetUp();
        KXstacks = new KXStacklist;
        KXcurtool = T_BROWSE;
        KXbuttonstate = 0;
        KXdoubletime = 250;
        KXdoubledelta = 4;
        KXdragdelta = 4;
        KXnoui = false;
        ASSERT_TRUE(device->open());
        main = new RecordingStack;
        main->setname_cstring("Main");
        main->setparent(home);
        KXdispatcher->appendstack(main);
        numberedcards(main, 1);
        main->setrect({100, 50, 400, 300});
        mainwindow = device->realizewindow(main, main->windowtitle());
        ASSERT_NE(mainwindow, nullptr);
        ASSERT_TRUE(main->setwindow(mainwindow));
        main->open();
        device->openwindow(mainwindow, false);
        KXdefaultstackptr = main;
        memory()->log.clear();
        // The window took the keyboard as it opened.
        main->calls.clear();
    }

    void TearDown() override
    {
        KXStacklist *stacks = KXstacks;
        WindowWorld::TearDown();
        delete stacks;
        KXstacks = nullptr;
        KXnoui = true;
    }

    KXMemoryBackend *memory() { return device->memory; }

    // Posts an event at a position in the main window (local coordinates) and lets the device
    // take every waiting event, dispatching.
    void post(uint16_t what, int16_t x, int16_t y, uint32_t when, uint16_t button = 1, uint16_t mods = 0,
              KXWindowptr window = nullptr)
    {
        KXPlatformEvent e;
        e.what = what;
        e.window = KXWindowDevice::id(window != nullptr ? window : mainwindow);
        KXRectangle r = {0, 0, 0, 0};
        memory()->getgeometry(e.window, r);
        e.where = {int16_t(r.x + x), int16_t(r.y + y)};
        e.when = when;
        e.button = button;
        e.modifiers = mods;
        if (what == KXEV_OS)
            e.message = 0xFA000000u;
        memory()->post(e);
    }
    void key(uint16_t what, uint8_t c, uint8_t code, uint16_t mods = 0)
    {
        KXPlatformEvent e;
        e.what = what;
        e.window = KXWindowDevice::id(mainwindow);
        e.message = uint32_t(c) | (uint32_t(code) << 8);
        e.modifiers = mods;
        if (c != 0)
            e.text.assign(1, char(c));
        memory()->post(e);
    }
    void run(bool dispatch = true)
    {
        bool abort = false;
        for (int i = 0; i < 100 && (!memory()->events.empty()); i++)
            device->handle(0.0, dispatch, false, abort);
    }
    std::string calls()
    {
        std::string all = main->log();
        main->calls.clear();
        return all;
    }
};

TEST_F(WindowDeviceTest, WindowClassAndAttributesFollowModeAndDecorations)
{
    struct Case {
        Window_mode mode;
        bool decset;
        uint16_t decorations;
        bool resizable;
        uint8_t wclass;
        uint32_t attributes;
    } cases[] = {
        {WM_TOP_LEVEL, false, 0, true, 6, 0x1F},
        {WM_TOP_LEVEL, false, 0, false, 6, 0x0F},
        {WM_MODELESS, false, 0, false, 6, 0x0F},
        {WM_PALETTE, false, 0, true, 5, 0x19},
        {WM_MODAL, true, 0, false, 3, 0},                         // decorations emptied: no title bar
        {WM_MODAL, false, 0, false, 4, 0},                        // default decorations: movable
        {WM_SHEET, false, 0, true, 11, 0x10},                     // resizable sheets stay resizable
        {WM_DRAWER, false, 0, false, 20, 0},                      // drawers need the view system, which is on
        {WM_PULLDOWN, false, 0, true, 13, 0},                     // a menu is never resizable
        {WM_MODAL, true, WD_UTILITY | WD_TITLE, false, 8, 0},     // utility whatever the mode
        {WM_TOP_LEVEL, true, WD_TITLE | WD_CLOSE, false, 6, 0x1}, // close box alone
        {WM_TOP_LEVEL, true, WD_TITLE | WD_MINIMIZE, false, 6, 0x8},
        {WM_PALETTE, true, WD_TITLE | WD_MINIMIZE, false, 5, 0x8}, // not Aqua: palettes too
        {WM_TOP_LEVEL, true, WD_TITLE | WD_MAXIMIZE | WD_NOSHADOW, false, 6, 0x200006},
    };
    for (const Case &c : cases) {
        KXStack s;
        s.setflag(c.decset, F_DECORATIONS);
        s.setflag(c.resizable, F_RESIZABLE);
        KXExecPoint ep;
        std::string words;
        // The stack's own fields, as its properties set them.
        struct Setter : KXStack {
            static void set(KXStack &st, Window_mode m, uint16_t d)
            {
                st.*(&Setter::mode) = m;
                st.*(&Setter::decorations) = d;
            }
        };
        Setter::set(s, c.mode, c.decorations);
        uint8_t wclass = 0;
        uint32_t attributes = 0;
        KXU_windowstyle(&s, wclass, attributes);
        EXPECT_EQ(wclass, c.wclass) << "mode " << c.mode << " decorations " << c.decorations;
        EXPECT_EQ(attributes, c.attributes) << "mode " << c.mode << " decorations " << c.decorations;
    }
}

TEST_F(WindowDeviceTest, RealizedWindowIsRecordedWithTitleRectangleAndLimits)
{
    const KXMemoryWindow &w = memory()->windows[KXWindowDevice::id(mainwindow)];
    // Made with the stack's name; open, an editable top-level stack of one card adds " *".
    EXPECT_EQ(w.desc.title, "Main *");
    EXPECT_EQ(w.desc.rect.x, 100);
    EXPECT_EQ(w.desc.rect.width, 400);
    EXPECT_TRUE(w.visible);
    // A maximum of 32768 or more is none: the window system is told 32767.
    EXPECT_LE(w.desc.maxwidth, 32767);
    // A title reaches the window system as the UTF-8 it is given in.
    device->setname(mainwindow, "Caf\xC3\xA9");
    EXPECT_EQ(memory()->windows[KXWindowDevice::id(mainwindow)].desc.title, "Caf\xC3\xA9");
}

TEST_F(WindowDeviceTest, ClicksAreCountedWithTheDoubleClickTimeAndDistance)
{
    // A press 200 ms after the release and 3 pixels away is a double click; the third is a
    // triple click delivered as a press; the fourth starts a new run.
    post(KXEV_MOUSE_DOWN, 10, 10, 1000);
    post(KXEV_MOUSE_UP, 10, 10, 1050);
    post(KXEV_MOUSE_DOWN, 13, 13, 1250);
    post(KXEV_MOUSE_UP, 13, 13, 1300);
    run();
    EXPECT_EQ(calls(), "mfocus 10,10;mfocus 10,10;mdown 1;mup 1;mfocus 13,13;doubledown 1;doubleup 1;");
    post(KXEV_MOUSE_DOWN, 13, 13, 1400);
    run();
    EXPECT_TRUE(device->istripleclick());
    EXPECT_EQ(calls(), "mfocus 13,13;mdown 1;");
    post(KXEV_MOUSE_UP, 13, 13, 1450);
    post(KXEV_MOUSE_DOWN, 13, 13, 1500);
    run();
    EXPECT_FALSE(device->istripleclick());
    EXPECT_EQ(calls(), "mup 1;mfocus 13,13;mfocus 13,13;mdown 1;");

    // Too late, or exactly the double-click distance away: single presses.
    struct Case {
        uint32_t gap;
        int16_t dx;
    } singles[] = {{250, 0}, {100, 4}};
    uint32_t t = 5000;
    for (const Case &c : singles) {
        post(KXEV_MOUSE_UP, 13, 13, t);
        post(KXEV_MOUSE_DOWN, int16_t(20 + c.dx), 20, t + c.gap);
        post(KXEV_MOUSE_UP, int16_t(20 + c.dx), 20, t + c.gap + 10);
        post(KXEV_MOUSE_DOWN, 20, 20, t + c.gap + 10 + c.gap);
        run();
        std::string log = calls();
        EXPECT_EQ(log.find("doubledown"), std::string::npos) << log;
        post(KXEV_MOUSE_UP, 20, 20, t + 3 * c.gap);
        run();
        calls();
        t += 10000;
    }
}

TEST_F(WindowDeviceTest, ControlClickIsButtonThreeAndAReleaseWithoutPressIsIgnored)
{
    post(KXEV_MOUSE_UP, 5, 5, 100);
    run();
    EXPECT_EQ(calls(), "");
    post(KXEV_MOUSE_DOWN, 5, 5, 1000, 1, KXMOD_CONTROL);
    run();
    EXPECT_EQ(KXbuttonstate, 4);
    post(KXEV_MOUSE_UP, 5, 5, 1100, 1, KXMOD_CONTROL);
    run();
    EXPECT_EQ(calls(), "mfocus 5,5;mfocus 5,5;mdown 3;mup 3;");
    EXPECT_EQ(KXbuttonstate, 0);
}

TEST_F(WindowDeviceTest, KeysReachTheStackWithTheirSymbolsAndModifiers)
{
    main->withstate = true;
    struct Case {
        uint8_t c;
        uint8_t code;
        uint16_t mods;
        uint32_t symbol;
    } cases[] = {
        {'a', 0, 0, 'a'},
        {1, 0, KXMOD_COMMAND, 0x41},                  // a control character gives its letter
        {27, 53, 0, 0xFF1B},                          // Escape
        {0, 114, 0, 0x1004FF6A},                      // Help
        {0, 91, KXMOD_SHIFT, 0xFFB8},                 // shift-keypad-8
        {0, 91, 0, 0xFF97},                           // keypad 8: a navigation key
        {'2', 19, KXMOD_COMMAND | KXMOD_SHIFT, 0x40}, // command-shift-2: the shifted character
        {0, 123, KXMOD_CAPSLOCK, 0xFF51},             // caps lock picks the shifted table as shift does
    };
    for (const Case &c : cases) {
        key(KXEV_KEY_DOWN, c.c, c.code, c.mods);
        run();
        std::string log = calls();
        EXPECT_EQ(log.substr(0, log.find(' ', 6)), "kdown " + std::to_string(c.symbol)) << log;
        EXPECT_NE(log.find(" m" + std::to_string(c.mods)), std::string::npos) << log;
    }
    key(KXEV_KEY_UP, 'a', 0);
    run();
    EXPECT_EQ(calls(), "kup 97;");
}

TEST_F(WindowDeviceTest, EventsHeldBackWithoutDispatchingComeFirstInOrder)
{
    post(KXEV_MOUSE_DOWN, 30, 30, 1000);
    post(KXEV_MOUSE_UP, 30, 30, 1050);
    key(KXEV_KEY_DOWN, 'x', 7);
    run(false);
    EXPECT_EQ(calls(), "");
    // A click waits for getmouseclick, which takes the press and release and leaves the key.
    bool abort = false;
    EXPECT_TRUE(device->getmouseclick(1, abort));
    EXPECT_FALSE(abort);
    EXPECT_FALSE(device->getmouseclick(1, abort));
    device->handle(0.0, true, false, abort);
    EXPECT_EQ(calls(), "kdown 120;");
    // flushEvents of key downs drops the held-back keys, nothing else.
    key(KXEV_KEY_DOWN, 'y', 16);
    post(KXEV_MOUSE_DOWN, 30, 30, 3000);
    device->flushevents(3);
    run();
    device->handle(0.0, true, false, abort);
    EXPECT_EQ(calls().find("kdown"), std::string::npos);
}

// Command-period or Escape waiting at the window system stops a running script when interrupts
// are allowed, else only notes the interrupt; the key's press is taken, every other event waiting
// stays in its place.
TEST_F(WindowDeviceTest, ACancelKeyWaitingStopsARunningScript)
{
    bool allowed = KXallowinterrupts;
    KXinterrupt = false;
    struct Case {
        uint8_t c, code;
        uint16_t mods;
        bool allow;
        bool abort;
    } cases[] = {
        {'.', 47, KXMOD_COMMAND, true, true},
        {27, 53, 0, true, true},
        {'.', 47, KXMOD_COMMAND, false, false},
        {'.', 47, 0, true, false}, // a plain period is typed, not a cancel
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        KXallowinterrupts = c.allow;
        KXinterrupt = false;
        key(KXEV_KEY_DOWN, c.c, c.code, c.mods);
        key(KXEV_KEY_UP, c.c, c.code, c.mods);
        post(KXEV_MOUSE_DOWN, 30, 30, 1000);
        post(KXEV_MOUSE_UP, 30, 30, 1050);
        device->lookagain();
        EXPECT_EQ(device->abortkey(), c.abort);
        EXPECT_EQ(KXinterrupt, c.mods != 0 && !c.allow);
        // The click comes at the next dispatching turns; the cancel key's press never reaches the
        // stack.
        bool cancel = c.mods != 0 || c.code == 53;
        EXPECT_EQ(memory()->events.size(), cancel ? 3u : 4u);
        run();
        std::string log = calls();
        EXPECT_NE(log.find("mdown 1;mup 1;"), std::string::npos) << log;
        EXPECT_EQ(log.find("kdown") == std::string::npos, cancel) << log;
    }
    // The window system is looked at twice a second at most: a cancel key arriving just after a
    // look waits for the next one.
    KXallowinterrupts = true;
    device->lookagain();
    EXPECT_FALSE(device->abortkey());
    key(KXEV_KEY_DOWN, '.', 47, KXMOD_COMMAND);
    EXPECT_FALSE(device->abortkey());
    device->lookagain();
    EXPECT_TRUE(device->abortkey());
    EXPECT_TRUE(memory()->events.empty());
    KXallowinterrupts = allowed;
    KXinterrupt = false;
}

// The screen's answers with windows, and windows kept on the screen as they open: within the
// window bounding rect (the first screen's work area) for documents and palettes, within the
// nearest screen's work area for dialogs, with room for a title bar and margins when titled.
TEST_F(WindowDeviceTest, TheScreenIsTrueColourAndKeepsWindowsOnIt)
{
    EXPECT_EQ(device->getvclass(), 5);
    EXPECT_EQ(device->getmaxpoints(), 32767);
    EXPECT_EQ(device->getdepth(), 32);
    // The root's pixel properties: the standard colours' pixels, white for the top and the
    // background, black for the rest.
    struct Pixel {
        Properties which;
        uint32_t pixel;
    } pixels[] = {{P_FOREGROUNDPIXEL, 0},
                  {P_BACKGROUNDPIXEL, 0xFFFFFF},
                  {P_TOPPIXEL, 0xFFFFFF},
                  {P_BOTTOMPIXEL, 0},
                  {P_FOCUSPIXEL, 0}};
    for (const Pixel &p : pixels) {
        KXExecPoint ep;
        ASSERT_EQ(KXdispatcher->getprop(0, p.which, ep, KXString(), false), ES_NORMAL) << p.which;
        EXPECT_EQ(uint32_t(ep.getnvalue()), p.pixel) << p.which;
    }
    // The memory screen's work area lies below a 22-pixel bar.
    EXPECT_EQ(KXwbr.x, 0);
    EXPECT_EQ(KXwbr.y, 22);
    EXPECT_EQ(KXwbr.width, 1024);
    EXPECT_EQ(KXwbr.height, 746);
    KXRectangle wbr = KXwbr;
    struct Case {
        const char *what;
        KXRectangle bounds; // the window bounding rect
        KXRectangle rect;
        bool titled;
        Window_mode mode;
        KXRectangle result;
    } cases[] = {
        {"too large", {0, 22, 1280, 778}, {0, 0, 2000, 1500}, true, WM_TOP_LEVEL, {10, 46, 1260, 744}},
        {"a palette above the top",
         {0, 22, 1280, 778},
         {100, 0, 200, 100},
         true,
         WM_PALETTE,
         {100, 35, 200, 100}},
        {"untitled: no margins",
         {0, 22, 1280, 778},
         {0, 0, 2000, 1500},
         false,
         WM_TOP_LEVEL,
         {0, 22, 1280, 778}},
        {"on the screen already",
         {0, 22, 1280, 778},
         {100, 50, 400, 300},
         true,
         WM_TOP_LEVEL,
         {100, 50, 400, 300}},
        // A dialog is kept in the memory screen's work area, whatever the bounding rect; a menu
        // is placed by its own rules.
        {"a dialog off the corner",
         {0, 0, 100, 100},
         {900, 700, 300, 200},
         true,
         WM_MODAL,
         {714, 558, 300, 200}},
        {"a popup", {0, 0, 100, 100}, {-50, 0, 300, 2000}, true, WM_POPUP, {-50, 0, 300, 2000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KXwbr = c.bounds;
        KXRectangle r = c.rect;
        device->boundrect(r, c.titled, c.mode);
        EXPECT_EQ(r.x, c.result.x);
        EXPECT_EQ(r.y, c.result.y);
        EXPECT_EQ(r.width, c.result.width);
        EXPECT_EQ(r.height, c.result.height);
    }
    KXwbr = wbr;
}

TEST_F(WindowDeviceTest, AModalWindowBlocksTheOthers)
{
    KXStack *dialog = new KXStack;
    dialog->setname_cstring("Dialog");
    dialog->setparent(home);
    KXdispatcher->appendstack(dialog);
    numberedcards(dialog, 1);
    dialog->setrect({300, 300, 200, 100});
    struct Setter : KXStack {
        static void modal(KXStack *st) { st->*(&Setter::mode) = WM_MODAL; }
    };
    Setter::modal(dialog);
    KXWindowptr dw = device->realizewindow(dialog, dialog->windowtitle());
    ASSERT_NE(dw, nullptr);
    std::string made = memory()->takelog();
    EXPECT_NE(made.find("class 4 0x10 modal"), std::string::npos) << made;
    // The press behind it reaches nothing and sounds the bell; keys and closing are refused too.
    post(KXEV_MOUSE_DOWN, 10, 10, 1000);
    key(KXEV_KEY_DOWN, 'a', 0);
    KXPlatformEvent close;
    close.what = KXEV_CLOSE;
    close.window = KXWindowDevice::id(mainwindow);
    memory()->post(close);
    run();
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(memory()->beeps, 1);
    // Once it is gone the window takes input again.
    device->destroywindow(dw);
    post(KXEV_MOUSE_DOWN, 10, 10, 5000);
    run();
    EXPECT_EQ(calls(), "mfocus 10,10;mfocus 10,10;mdown 1;");
}

TEST_F(WindowDeviceTest, ADialogEndsTheHeldPressAndGivesTheFocusBackWhenItCloses)
{
    // The main window has the keyboard and a press held in it.
    KXPlatformEvent e;
    e.what = KXEV_ACTIVATE;
    e.window = KXWindowDevice::id(mainwindow);
    e.message = 1;
    memory()->post(e);
    post(KXEV_MOUSE_DOWN, 10, 10, 1000);
    run();
    calls();
    ASSERT_EQ(KXbuttonstate, 1);

    // A modal dialog opens: its window takes the keyboard, the press ends in the window it
    // began in, and the dialog waits until the close request queued for it closes it.
    KXStack *dialog = new KXStack;
    dialog->setname_cstring("Dialog");
    dialog->setparent(home);
    KXdispatcher->appendstack(dialog);
    numberedcards(dialog, 1);
    dialog->setrect({300, 300, 200, 100});
    dialog->setflag(true, WM_MODAL_STYLE);
    // The stack makes its own window as it opens: the next one the backend hands out.
    KXWindowptr dw = KXWindowDevice::windowptr(memory()->nextid);
    KXPlatformEvent close;
    close.what = KXEV_CLOSE;
    close.window = KXWindowDevice::id(dw);
    memory()->post(close);
    dialog->open();
    ASSERT_EQ(memory()->windows.count(KXWindowDevice::id(dw)), 1u);
    std::string log = calls();
    EXPECT_NE(log.find("kunfocus;"), std::string::npos) << log;
    EXPECT_NE(log.find("mup 1;"), std::string::npos) << log;
    EXPECT_EQ(KXbuttonstate, 0);

    // Closed, the dialog's window is hidden, it no longer blocks the others, and the main
    // window has the keyboard again; the waits in progress were told to end.
    EXPECT_EQ(dialog->getmode(), WM_CLOSED);
    EXPECT_FALSE(memory()->windows[KXWindowDevice::id(dw)].visible);
    EXPECT_TRUE(device->modalclosed);
    EXPECT_EQ(device->getactivewindow(), mainwindow);
    EXPECT_NE(log.find("kfocus;", log.find("mup 1;")), std::string::npos) << log;
    post(KXEV_MOUSE_DOWN, 10, 10, 5000);
    run();
    EXPECT_NE(calls().find("mdown 1;"), std::string::npos);
}

TEST_F(WindowDeviceTest, ActivationMovesTheKeyboardFocus)
{
    // Opening gave the window the keyboard; the window system takes it away and gives it back.
    EXPECT_EQ(device->getactivewindow(), mainwindow);
    KXPlatformEvent e;
    e.what = KXEV_ACTIVATE;
    e.window = KXWindowDevice::id(mainwindow);
    e.message = 0;
    memory()->post(e);
    run();
    EXPECT_EQ(device->getactivewindow(), nullptr);
    EXPECT_EQ(calls(), "kunfocus;");
    e.message = 1;
    memory()->post(e);
    run();
    EXPECT_EQ(device->getactivewindow(), mainwindow);
    EXPECT_EQ(calls(), "kfocus;");
}

// The dispatcher is the client of the device's windows from its making to its deletion. With
// none, the window of a listed stack opens under the pointer, is raised and closed, and the
// engine's own drag over it is refused, with nothing told to the stack and nothing broken.
TEST_F(WindowDeviceTest, WithoutADispatcherTheWindowsEventsReachNoOne)
{
    post(KXEV_OS, 10, 10, 0);
    run();
    EXPECT_EQ(KXmousestackptr, main);
    main->calls.clear();

    // The main stack outlives the dispatcher and stays listed in the open stacks.
    KXdispatcher->removestack(main);
    main->setparent(nullptr);
    delete KXdispatcher;
    KXdispatcher = nullptr;
    EXPECT_EQ(KXwindowclient, nullptr);
    KXraisepalettes = true;
    device->closewindow(mainwindow);
    device->openwindow(mainwindow, false);
    device->raisewindow(mainwindow);
    EXPECT_EQ(KXmousestackptr, nullptr);
    EXPECT_EQ(device->getactivewindow(), nullptr);
    KXLocalPasteboard *text = new KXLocalPasteboard;
    KXSharedString *bytes = KXSharedString::Create("dragged", 7);
    ASSERT_TRUE(text->Store(TRANSFER_TYPE_TEXT, bytes));
    bytes->Release();
    post(KXEV_OS, 20, 20, 0);
    post(KXEV_MOUSE_UP, 20, 20, 0);
    memory()->log.clear();
    EXPECT_EQ(device->dodragdrop(text, KXDRAG_COPY, nullptr, nullptr), KXDragAction(KXDRAG_NONE));
    EXPECT_NE(memory()->takelog().find("dropped " + std::to_string(KXWindowDevice::id(mainwindow)) + " 0;"),
              std::string::npos);
    text->Release();
    EXPECT_EQ(calls(), "");

    // A new dispatcher is the client again: the window reopened gives its stack the pointer and
    // the keyboard.
    KXdispatcher = new KXDispatch;
    EXPECT_EQ(KXwindowclient, KXdispatcher);
    main->setparent(KXdispatcher);
    KXdispatcher->appendstack(main);
    device->closewindow(mainwindow);
    device->openwindow(mainwindow, false);
    EXPECT_EQ(KXmousestackptr, main);
    EXPECT_EQ(device->getactivewindow(), mainwindow);
    EXPECT_EQ(calls(), "kfocus;mfocus 10,10;");
}

TEST_F(WindowDeviceTest, SuspendEndsThePressAndTakesTheFocusResumeGivesItBack)
{
    setscript(main->getcurcard(), "on suspend\nglobal gLog\nput \"suspend \" after gLog\nend suspend\n"
                                  "on resume\nglobal gLog\nput \"resume \" after gLog\nend resume\n");
    clearlog();
    KXPlatformEvent e;
    e.what = KXEV_ACTIVATE;
    e.window = KXWindowDevice::id(mainwindow);
    e.message = 1;
    memory()->post(e);
    post(KXEV_MOUSE_DOWN, 10, 10, 1000, 1, KXMOD_CONTROL);
    run();
    calls();
    // Another program becomes active with the button still held: the release owed is
    // delivered (still a control-click), the keyboard focus goes and the card hears "suspend".
    e.what = KXEV_OS;
    e.message = 0x01000000u;
    e.modifiers = KXMOD_CONTROL;
    memory()->post(e);
    run();
    EXPECT_EQ(calls(), "mup 3;kunfocus;");
    EXPECT_EQ(KXbuttonstate, 0);
    EXPECT_EQ(device->getactivewindow(), nullptr);
    EXPECT_EQ(logtext(), "suspend ");
    // A release arriving afterwards is owed nothing.
    post(KXEV_MOUSE_UP, 10, 10, 1100);
    e.message = 0x01000001u;
    e.modifiers = 0;
    memory()->post(e);
    run();
    EXPECT_EQ(calls(), "kfocus;");
    EXPECT_EQ(device->getactivewindow(), mainwindow);
    EXPECT_EQ(logtext(), "suspend resume ");
}

TEST_F(WindowDeviceTest, AnExposePresentsFromTheBackBuffer)
{
    uint16_t width = 0, height = 0;
    const std::vector<uint32_t> *buffer = device->backbuffer(mainwindow, width, height);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    // What the buffer holds is what an expose presents.
    const_cast<std::vector<uint32_t> &>(*buffer)[size_t(20) * width + 10] = 0xFF123456u;
    KXPlatformEvent e;
    e.what = KXEV_UPDATE;
    e.window = KXWindowDevice::id(mainwindow);
    e.rect = {0, 0, 50, 50};
    memory()->post(e);
    run();
    EXPECT_EQ(memory()->takelog(), "present " + std::to_string(e.window) + " 0,0,50,50;");
    EXPECT_EQ(memory()->pixel(e.window, 10, 20), 0xFF123456u);
}

TEST_F(WindowDeviceTest, AFlushPresentsOnlyWhatWasDrawnSinceTheLastPresent)
{
    // Every message flushes its stack's window: with nothing drawn nothing is presented.
    std::string w = std::to_string(KXWindowDevice::id(mainwindow));
    memory()->takelog();
    device->flush(mainwindow);
    EXPECT_EQ(memory()->takelog(), "");
    // Two drawn parts go as their union, once; a part beyond the window is cut to it.
    device->invalidate(mainwindow, {10, 10, 5, 5});
    device->invalidate(mainwindow, {30, 30, 5, 5});
    device->flush(mainwindow);
    device->flush(mainwindow);
    EXPECT_EQ(memory()->takelog(), "present " + w + " 10,10,25,25;");
    device->invalidate(mainwindow, {390, 290, 50, 50});
    device->flush(mainwindow);
    EXPECT_EQ(memory()->takelog(), "present " + w + " 390,290,10,10;");
}

TEST_F(WindowDeviceTest, APixmapAtALowAddressIsAPixmapNotAWindowNumber)
{
    // A heap may hand out addresses below 2^32: a pixmap's record placed there is still copied
    // as a pixmap, and the stack's window is numbered whatever its number's size.
    void *low = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(low, MAP_FAILED);
    ASSERT_LE(reinterpret_cast<uintptr_t>(low), 0xFFFFFFFFu);
    drawable *pixmap = KXG_pixmap_create(4, 3);
    ASSERT_NE(pixmap, nullptr);
    KXSurface *surface = KXG_pixmap_surface(pixmap);
    for (uint32_t i = 0; i < 4 * 3; i++)
        surface->pixels[i] = 0x00ABCDEFu;
    drawable *lowpixmap = new (low) drawable(*pixmap);
    memory()->takelog();
    device->copyarea(lowpixmap, mainwindow, 0, 0, 4, 3, 10, 20);
    device->flush(mainwindow);
    std::string w = std::to_string(KXWindowDevice::id(mainwindow));
    EXPECT_EQ(memory()->takelog(), "present " + w + " 10,20,4,3;");
    uint16_t width = 0, height = 0;
    const std::vector<uint32_t> *buffer = device->backbuffer(mainwindow, width, height);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ((*buffer)[size_t(20) * width + 10], 0xFFABCDEFu);
    EXPECT_EQ((*buffer)[size_t(22) * width + 13], 0xFFABCDEFu);
    EXPECT_NE((*buffer)[size_t(20) * width + 14], 0xFFABCDEFu);
    EXPECT_EQ(KXscreen->dtouint4(mainwindow), KXWindowDevice::id(mainwindow));
    EXPECT_EQ(KXscreen->dtouint4(nullptr), 0u);
    lowpixmap->~drawable();
    munmap(low, 4096);
    KXG_pixmap_destroy(pixmap);
}

TEST_F(WindowDeviceTest, AHugeWindowKeepsABoundedBackingStoreAndPresentsWithinIt)
{
    // A stack of 20,000 x 30,000, as any stack file can carry: the back buffer keeps the window's
    // width and as many of its top rows as the bound allows.
    KXStack *huge = new KXStack;
    huge->setname_cstring("Huge");
    huge->setparent(home);
    KXdispatcher->appendstack(huge);
    numberedcards(huge, 1);
    huge->setrect({0, 0, 20000, 30000});
    KXWindowptr hw = device->realizewindow(huge, huge->windowtitle());
    ASSERT_NE(hw, nullptr);
    KXWindowId id = KXWindowDevice::id(hw);
    uint16_t width = 0, height = 0;
    const std::vector<uint32_t> *buffer = device->backbuffer(hw, width, height);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(width, 20000);
    EXPECT_EQ(height, KX_MAX_BACKING_PIXELS / 20000);
    EXPECT_EQ(buffer->size(), size_t(width) * height);
    // What is drawn at its top is presented; a flush of the whole window presents the rows kept.
    const_cast<std::vector<uint32_t> &>(*buffer)[size_t(20) * width + 10] = 0xFF123456u;
    memory()->takelog();
    device->invalidate(hw, {0, 0, 20000, 30000});
    device->flush(hw);
    EXPECT_EQ(memory()->takelog(),
              "present " + std::to_string(id) + " 0,0,20000," + std::to_string(height) + ";");
    EXPECT_EQ(memory()->pixel(id, 10, 20), 0xFF123456u);
    // Another program sizes the window to 32,000 x 32,000: the buffer follows within the bound.
    KXPlatformEvent e;
    e.what = KXEV_CONFIGURE;
    e.window = id;
    e.rect = {0, 0, 32000, 32000};
    memory()->post(e);
    run(false);
    buffer = device->backbuffer(hw, width, height);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(width, 32000);
    EXPECT_EQ(height, KX_MAX_BACKING_PIXELS / 32000);
    EXPECT_EQ(buffer->size(), size_t(width) * height);
    device->destroywindow(hw);
}

TEST_F(WindowDeviceTest, ColoursAreTrueColourPixels)
{
    KXColor c;
    c.red = 0x0A0A;
    c.green = 0x1414;
    c.blue = 0x1E1E;
    device->alloccolor(c, false);
    EXPECT_EQ(c.pixel & 0xFFFFFFu, 0x0A141Eu);
    KXColor back;
    back.pixel = 0xC80040;
    device->querycolor(back, false);
    EXPECT_EQ(back.red, 0xC8C8);
    EXPECT_EQ(back.green, 0);
    EXPECT_EQ(back.blue, 0x4040);
}

TEST_F(WindowDeviceTest, EventsForDestroyedWindowsAndFloodsAreHarmless)
{
    KXPlatformEvent e;
    e.what = KXEV_MOUSE_DOWN;
    e.window = 999;
    e.button = 1;
    memory()->post(e);
    e.what = KXEV_CLOSE;
    memory()->post(e);
    e.what = KXEV_CONFIGURE;
    memory()->post(e);
    run();
    EXPECT_EQ(calls(), "");
    // A flood of moves is taken without growing anything held back.
    for (int i = 0; i < 100000; i++)
        post(KXEV_OS, int16_t(i % 300), int16_t(i % 200), uint32_t(i));
    bool abort = false;
    while (!memory()->events.empty())
        device->handle(0.0, true, false, abort);
    EXPECT_EQ(KXmousex, int16_t(99999 % 300));
    main->calls.clear();
}

TEST_F(WindowDeviceTest, PointerEventsThroughTheEventLoopFindTheControlUnderThem)
{
    // The whole road of the window system's events: the backend queues them, the event loop's
    // wait hands them to the device, the device to the dispatcher, the stack and its card, which
    // finds the control at the window position (the window stands at 100,50 on the screen).
    KXCard *card = main->getcurcard();
    card->resize(400, 300);
    KXButton *b = new KXButton;
    b->setname_cstring("Press");
    b->setflag(true, F_VISIBLE);
    main->appendcontrol(b);
    card->newcontrol(b, false);
    b->setrect({20, 20, 100, 40});
    b->open();
    setscript(b, "on mouseEnter\nglobal gLog\nput \"enter \" after gLog\nend mouseEnter\n"
                 "on mouseLeave\nglobal gLog\nput \"leave \" after gLog\nend mouseLeave\n");
    setscript(card, "on mouseDown b\nglobal gLog\nput \"down\" && b && the clickLoc && "
                    "the short name of the mouseControl & \" \" after gLog\nend mouseDown\n");
    clearlog();
    auto turn = [this]() {
        for (int i = 0; i < 20 && !memory()->events.empty(); i++)
            KXeventloop->wait(0.0, true, false);
    };
    post(KXEV_OS, 5, 5, 900);
    post(KXEV_OS, 60, 30, 950);
    turn();
    EXPECT_EQ(logtext(), "enter ");
    post(KXEV_MOUSE_DOWN, 61, 31, 1000);
    post(KXEV_MOUSE_UP, 61, 31, 1050);
    turn();
    EXPECT_EQ(logtext(), "enter down 1 61,31 Press ");
    EXPECT_EQ(KXclicklocx, 61);
    EXPECT_EQ(KXclicklocy, 31);
    // Off the button, and out of the window.
    post(KXEV_OS, 300, 200, 2000);
    turn();
    EXPECT_EQ(logtext(), "enter down 1 61,31 Press leave ");
    main->calls.clear();
}

TEST_F(WindowDeviceTest, TheWheelGoesToTheControlUnderThePointer)
{
    KXCard *card = main->getcurcard();
    card->resize(300, 250);
    KeyButton *buttons[2];
    for (int i = 0; i < 2; i++) {
        KeyButton *b = buttons[i] = new KeyButton;
        b->setflag(true, F_VISIBLE);
        main->appendcontrol(b);
        card->newcontrol(b, false);
        b->setrect({20, int16_t(20 + 80 * i), 100, 40});
        b->open();
    }
    auto turn = [this]() {
        for (int i = 0; i < 20 && !memory()->events.empty(); i++)
            KXeventloop->wait(0.0, true, false);
    };
    auto wheel = [this](uint32_t message) {
        KXPlatformEvent e;
        e.what = KXEV_WHEEL;
        e.window = KXWindowDevice::id(mainwindow);
        e.message = message;
        memory()->post(e);
    };
    // The keyboard focus is on the second button; the pointer stands on the first.
    card->kfocusset(buttons[1]);
    buttons[1]->keys.clear();
    post(KXEV_OS, 60, 30, 900);
    turn();
    main->calls.clear();
    // Up, down, left and right: the keys that scroll a field up, down, left and right.
    for (uint32_t m = 0; m < 4; m++)
        wheel(m);
    turn();
    EXPECT_EQ(buttons[0]->keys, (std::vector<uint32_t>{0xFF1D, 0xFF1C, 0xFF1F, 0xFF1E}));
    EXPECT_TRUE(buttons[1]->keys.empty());
    EXPECT_EQ(main->log().find("kdown"), std::string::npos) << main->log();
    // The pointer moves onto the second button: the wheel follows it.
    post(KXEV_OS, 60, 110, 1000);
    wheel(1);
    turn();
    EXPECT_EQ(buttons[0]->keys.size(), 4u);
    EXPECT_EQ(buttons[1]->keys, (std::vector<uint32_t>{0xFF1C}));
    main->calls.clear();
}

TEST_F(WindowDeviceTest, TheWheelScrollsAFieldInsideAGroup)
{
    // A background group holding a field of long unwrapped lines, wider and taller than the
    // field: the field under the pointer is the control the wheel turns, not the group.
    KXCard *card = main->getcurcard();
    card->resize(300, 250);
    KXGroup *group = new KXGroup;
    group->setflag(true, F_VISIBLE);
    main->appendcontrol(group);
    card->newcontrol(group, false);
    KXField *field = new KXField;
    field->setflag(true, F_VISIBLE);
    field->setflag(true, F_DONT_WRAP);
    field->setfontindex(main->loadfont("DejaVu Sans", 12, 0x55));
    field->setflag(true, F_FONT);
    field->setid(main->newid());
    group->appendcontrol(field);
    group->open();
    field->setrect({20, 20, 200, 150});
    group->setrect({20, 20, 200, 150});
    std::string lines;
    for (int i = 1; i <= 40; i++)
        lines += "line " + std::to_string(i) + std::string(60, 'x') + "\n";
    field->settext(0, KXString(lines.c_str()), false);
    field->recompute();
    ASSERT_EQ(field->getscrolly(), 0);
    ASSERT_EQ(field->getscrollx(), 0);

    auto turn = [this]() {
        for (int i = 0; i < 20 && !memory()->events.empty(); i++)
            KXeventloop->wait(0.0, true, false);
    };
    auto wheel = [this](uint32_t message) {
        KXPlatformEvent e;
        e.what = KXEV_WHEEL;
        e.window = KXWindowDevice::id(mainwindow);
        e.message = message;
        memory()->post(e);
    };
    post(KXEV_OS, 80, 80, 900);
    turn();
    // Down scrolls the text up (vScroll grows), up brings it back.
    wheel(1);
    turn();
    int32_t down = field->getscrolly();
    EXPECT_GT(down, 0);
    wheel(0);
    turn();
    EXPECT_EQ(field->getscrolly(), 0);
    // Right shows more of the lines' ends (hScroll grows), left brings them back.
    wheel(3);
    turn();
    EXPECT_GT(field->getscrollx(), 0);
    EXPECT_EQ(field->getscrolly(), 0);
    wheel(2);
    turn();
    EXPECT_EQ(field->getscrollx(), 0);
    // The pointer leaves the field, so the field's cursor stays with this test.
    post(KXEV_OS, 290, 240, 1000);
    turn();
    main->calls.clear();
}

} // namespace

// The screen of the backend in memory: the desktop with the shown windows laid over it back to
// front, each inside its shape and at its opacity; hidden and iconified windows show nothing.
TEST(MemoryScreenTest, WindowsAreLaidOverTheDesktopInStackingOrder)
{
    KXMemoryBackend m;
    auto make = [&](const KXRectangle &r, uint32_t colour) {
        KXWindowDesc d;
        d.rect = r;
        KXWindowId w = m.createwindow(d);
        std::vector<uint32_t> px(size_t(r.width) * r.height, colour);
        m.present(w, px.data(), uint32_t(r.width) * 4, r.width, r.height, {0, 0, r.width, r.height});
        m.showwindow(w, true);
        return w;
    };
    KXWindowId a = make({0, 0, 4, 1}, 0xFFFF0000u); // red, x 0 to 3
    KXWindowId b = make({2, 0, 4, 1}, 0xFF0000FFu); // blue, x 2 to 5, in front of a
    KXWindowId c = make({8, 0, 2, 1}, 0xFF00FF00u); // green, x 8 and 9
    auto row = [&]() {
        std::vector<uint32_t> px;
        EXPECT_TRUE(m.grabscreen({0, 0, 11, 1}, px));
        return px;
    };
    const uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu, G = 0xFF00FF00u, D = 0xFF000000u;
    std::vector<KXWindowId> order;
    m.stacking(order);
    EXPECT_EQ(order, (std::vector<KXWindowId>{a, b, c}));
    EXPECT_EQ(row(), (std::vector<uint32_t>{R, R, B, B, B, B, D, D, G, G, D}));
    // Raised, the red window covers the blue one where they overlap.
    m.raisewindow(a);
    m.stacking(order);
    EXPECT_EQ(order, (std::vector<KXWindowId>{b, c, a}));
    EXPECT_EQ(row(), (std::vector<uint32_t>{R, R, R, R, B, B, D, D, G, G, D}));
    // A shape leaves a hole where the window behind shows; half opacity mixes with what is behind.
    m.setshape(a, 4, 1, {1, 1, 1, 0});
    m.setopacity(c, 128);
    const uint32_t halfgreen = 0xFF008000u;
    EXPECT_EQ(row(), (std::vector<uint32_t>{R, R, R, B, B, B, D, D, halfgreen, halfgreen, D}));
    // Hidden and iconified windows are not on the screen.
    m.showwindow(b, false);
    m.iconifywindow(c, true);
    m.stacking(order);
    EXPECT_EQ(order, (std::vector<KXWindowId>{a}));
    EXPECT_EQ(row(), (std::vector<uint32_t>{R, R, R, D, D, D, D, D, D, D, D}));
    // A rectangle in the middle of the screen counts from its own top left.
    std::vector<uint32_t> px;
    EXPECT_TRUE(m.grabscreen({1, 0, 2, 1}, px));
    EXPECT_EQ(px, (std::vector<uint32_t>{R, R}));
}

// With neither a rectangle nor a window the user drags the area out: a drag of at least 4 by 4
// pixels takes that rectangle of the screen, a click takes the whole window under it, a key
// ends the choice with none.
TEST_F(WindowDeviceTest, ASnapshotAreaIsDraggedOutOrClicked)
{
    uint16_t width = 0, height = 0;
    auto &buffer = const_cast<std::vector<uint32_t> &>(*device->backbuffer(mainwindow, width, height));
    std::fill(buffer.begin(), buffer.end(), 0xFF00FF00u);
    device->invalidate(mainwindow, {0, 0, width, height});
    const KXRectangle none = {-32768, -32768, 0, 0};
    auto at = [&](uint16_t what, int16_t x, int16_t y) {
        KXPlatformEvent e;
        e.what = what;
        e.where = {x, y};
        e.button = 1;
        if (what == KXEV_OS)
            e.message = 0xFA000000u;
        memory()->post(e);
    };
    // Dragged from the desktop into the window (which is at 100,50): 10 by 5 pixels, the pointer
    // grabbed for the drag and given back.
    int grabs = memory()->grabs, ungrabs = memory()->ungrabs;
    at(KXEV_MOUSE_DOWN, 95, 60);
    at(KXEV_OS, 100, 62);
    at(KXEV_MOUSE_UP, 105, 65);
    KXImage *image = new KXImage;
    ASSERT_EQ(device->snapshot(none, 0, nullptr, image), image);
    EXPECT_EQ(image->getrect().width, 10);
    EXPECT_EQ(image->getrect().height, 5);
    EXPECT_EQ(memory()->grabs, grabs + 1);
    EXPECT_EQ(memory()->ungrabs, ungrabs + 1);
    delete image;
    // A click in the window: all of it, from its back buffer.
    at(KXEV_MOUSE_DOWN, 200, 100);
    at(KXEV_MOUSE_UP, 201, 101);
    image = new KXImage;
    ASSERT_EQ(device->snapshot(none, 0, nullptr, image), image);
    EXPECT_EQ(image->getrect().width, 400);
    EXPECT_EQ(image->getrect().height, 300);
    delete image;
    // A click on the desktop: the whole screen.
    at(KXEV_MOUSE_DOWN, 10, 700);
    at(KXEV_MOUSE_UP, 10, 700);
    image = new KXImage;
    ASSERT_EQ(device->snapshot(none, 0, nullptr, image), image);
    EXPECT_EQ(image->getrect().width, 1024);
    EXPECT_EQ(image->getrect().height, 768);
    // A key, or no more input, chooses nothing.
    key(KXEV_KEY_DOWN, 'a', 0);
    EXPECT_EQ(device->snapshot(none, 0, nullptr, image), nullptr);
    EXPECT_EQ(device->snapshot(none, 0, nullptr, image), nullptr);
    delete image;
}

// An image of the stacks whose id is a cursor's number (1 to 28) replaces that cursor when the
// cursors are reset: 16 by 16 pixels, the hot spot scaled; without it the built-in shape is back.
TEST_F(WindowDeviceTest, StackImagesWithACursorsIdReplaceIt)
{
    KXImage *image = new KXImage;
    image->setid(9);
    KXPixels p;
    p.width = 32;
    p.height = 32;
    p.pixels.assign(32 * 32, 0x000000);
    p.mask.assign(32 * 32, 1);
    for (size_t i = 0; i < 64; i++)
        p.mask[i] = 0; // the top two rows are not part of the cursor
    image->storepixels(p, KXCompression());
    image->setrect({0, 0, 32, 32});
    image->sethotspot(17, 9);
    main->appendcontrol(image);
    main->getcurcard()->newcontrol(image, false);
    device->resetcursors();
    KXWindowId w = KXWindowDevice::id(mainwindow);
    device->setcursor(mainwindow, KXcursors[9]);
    KXCursorShape made = memory()->windows[w].cursor;
    ASSERT_GE(made, KXCS_MADE);
    const KXMemoryBackend::MadeCursor &c = memory()->madecursors[made];
    EXPECT_EQ(c.width, 16);
    EXPECT_EQ(c.height, 16);
    // Hot spot 17,9 of 32 by 32 (counted from 1): 8,4 of 16 by 16.
    EXPECT_EQ(c.hot.x, 8);
    EXPECT_EQ(c.hot.y, 4);
    EXPECT_EQ(c.argb[0] >> 24, 0u);
    EXPECT_EQ(c.argb[16 * 8], 0xFF000000u);
    // The other cursors keep their shapes.
    device->setcursor(mainwindow, KXcursors[7]);
    EXPECT_EQ(memory()->windows[w].cursor, KXCS_CROSS);
    // Gone from the stack: the text cursor again, the made one given back.
    main->getcurcard()->removecontrol(image, false, false);
    main->removecontrol(image);
    delete image;
    device->resetcursors();
    EXPECT_EQ(memory()->madecursors.count(made), 0u);
    device->setcursor(mainwindow, KXcursors[9]);
    EXPECT_EQ(memory()->windows[w].cursor, KXCS_IBEAM);
}

// The cursor properties: a number above 28 names an image of the stacks, whose cursor is made
// and shown (and given back when the property changes again); 29 without such an image is the
// arrow; another number names nothing and is refused. Busy (6) steps through the frames 16 to 23.
TEST_F(WindowDeviceTest, CursorPropertiesTakeImagesAndStepTheBusyFrames)
{
    auto addimage = [&](uint32_t id) {
        KXImage *image = new KXImage;
        image->setid(id);
        KXPixels p;
        p.width = 16;
        p.height = 16;
        p.pixels.assign(16 * 16, 0x000000);
        p.mask.assign(16 * 16, 1);
        image->storepixels(p, KXCompression());
        image->setrect({0, 0, 16, 16});
        main->appendcontrol(image);
        main->getcurcard()->newcontrol(image, false);
    };
    addimage(1001);
    addimage(20);
    device->resetcursors();
    KXWindowId w = KXWindowDevice::id(mainwindow);
    KXObject *card = main->getcurcard();
    auto shown = [&]() { return memory()->windows[w].cursor; };

    ASSERT_TRUE(card->domess("set the cursor to 1001"));
    KXCursorShape made = shown();
    ASSERT_GE(made, KXCS_MADE);
    EXPECT_EQ(memory()->madecursors[made].width, 16);
    EXPECT_EQ(KXcursorid, 1001u);
    EXPECT_FALSE(card->domess("set the cursor to 1002"));
    EXPECT_EQ(shown(), made);
    ASSERT_TRUE(card->domess("set the cursor to 29"));
    EXPECT_EQ(shown(), KXCS_ARROW);
    EXPECT_EQ(memory()->madecursors.count(made), 0u);

    // Eight busy steps: each frame once, the image with id 20 among them.
    int frames = 0, watches = 0;
    for (int i = 0; i < 8; i++) {
        ASSERT_TRUE(card->domess("set the cursor to busy"));
        frames += shown() >= KXCS_MADE;
        watches += shown() == KXCS_WATCH;
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(watches, 7);

    // The default cursor is browsing's while no script cursor is set.
    KXcursor = nullptr;
    KXcursorid = 0;
    ASSERT_TRUE(card->domess("set the defaultCursor to 1001"));
    EXPECT_GE(shown(), KXCS_MADE);
    ASSERT_TRUE(card->domess("set the defaultCursor to 7"));
    EXPECT_EQ(shown(), KXCS_CROSS);
    KXdefaultcursor = nullptr;
    KXdefaultcursorid = 0;
}

// The bell sounds with the loudness, pitch and duration the beep properties hold; -1 gives the
// pitch and the duration back their first values, 1440 and 500.
TEST_F(WindowDeviceTest, TheBellTakesItsLoudnessPitchAndDuration)
{
    KXObject *card = main->getcurcard();
    ASSERT_TRUE(card->domess("set the beepPitch to 880"));
    ASSERT_TRUE(card->domess("set the beepDuration to 200"));
    ASSERT_TRUE(card->domess("set the beepLoudness to 40"));
    memory()->log.clear();
    device->beep();
    EXPECT_EQ(memory()->takelog(), "beep 40 880 200;");
    ASSERT_TRUE(card->domess("set the beepPitch to -1"));
    ASSERT_TRUE(card->domess("set the beepDuration to -1"));
    device->beep();
    EXPECT_EQ(memory()->takelog(), "beep 40 1440 500;");
}

// The stacks' image with the brush's id makes the brush shape at start-up and the brush tool's
// cursor (slot 2) from its picture at its stored size, the hot spot counted from 1; the eraser,
// whose image is missing, keeps its built-in shape and cursor. Resetting the cursors gives the
// made one back.
TEST_F(WindowDeviceTest, TheBrushImageMakesTheBrushAndItsCursor)
{
    KXImage *image = new KXImage;
    image->setid(108);
    KXPixels p;
    p.width = 4;
    p.height = 3;
    p.pixels.assign(12, 0x000000);
    p.mask.assign(12, 1);
    p.mask[0] = 0; // the top-left pixel is not part of the brush
    image->storepixels(p, KXCompression());
    image->setrect({0, 0, 4, 3});
    image->sethotspot(2, 3);
    main->appendcontrol(image);
    main->getcurcard()->newcontrol(image, false);
    const uint32_t brushid = KXbrush, eraserid = KXeraser;
    KXbrush = 108;
    KXeraser = 99999;
    KXCursor *builtineraser = KXcursors[4];
    KXImage::init();

    EXPECT_EQ(KXImage::brush.width, 4);
    EXPECT_EQ(KXImage::brush.height, 3);
    EXPECT_EQ(KXImage::brush.hotx, 2);
    EXPECT_EQ(KXImage::brush.hoty, 3);
    EXPECT_EQ(KXImage::brush.bits[0], 0x70); // row 0: the last three of four
    EXPECT_EQ(KXImage::brush.bits[KXImage::brush.bytesperrow], 0xF0);
    EXPECT_EQ(KXImage::eraser.width, 16); // the built-in square
    EXPECT_EQ(KXcursors[4], builtineraser);

    KXWindowId w = KXWindowDevice::id(mainwindow);
    device->setcursor(mainwindow, KXcursors[2]);
    KXCursorShape made = memory()->windows[w].cursor;
    ASSERT_GE(made, KXCS_MADE);
    const KXMemoryBackend::MadeCursor &c = memory()->madecursors[made];
    EXPECT_EQ(c.width, 4);
    EXPECT_EQ(c.height, 3);
    EXPECT_EQ(c.hot.x, 1);
    EXPECT_EQ(c.hot.y, 2);
    EXPECT_EQ(c.argb[0] >> 24, 0u);
    EXPECT_EQ(c.argb[1], 0xFF000000u);

    device->resetcursors();
    EXPECT_EQ(memory()->madecursors.count(made), 0u);
    device->setcursor(mainwindow, KXcursors[2]);
    EXPECT_LT(memory()->windows[w].cursor, KXCS_MADE);

    KXbrush = brushid;
    KXeraser = eraserid;
    KXImage::resetbrushes();
    main->getcurcard()->removecontrol(image, false, false);
    main->removecontrol(image);
    delete image;
}
