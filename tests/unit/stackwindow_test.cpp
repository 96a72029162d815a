// Stack windows over the memory backend: the card drawn into the window's back buffer by the
// stack's own update and presented, the window following the stack's rectangle, title, size
// limits, opacity and decorations, iconifying both ways, and the user moving or sizing the
// window.
#include "support/windowdevice.h"

#include "card.h"
#include "execpoint.h"
#include "field.h"
#include "globalprops.h"
#include "image.h"
#include "messagenames.h"
#include "objectglobals.h"
#include "osservices.h"
#include "stacklist.h"
#include "startup.h"
#include "tooltip.h"
#include "uidc.h"

#include <string>

using namespace kxtest;

namespace
{

const uint32_t RED = 0xFFFF0000u, BLUE = 0xFF0000FFu;

class StackWindowTest : public WindowWorld
{
  protected:
    KXStack *stack = nullptr;
    KXWindowId w = 0;

    void SetUp() override
    {
        WindowWorld::SetUp();
        KXstacks = new KXStacklist;
        KXcurtool = T_BROWSE;
        KXnoui = false;
        ASSERT_TRUE(device->open());
        // A red card of 200 by 150 in a stack at 100,120 of the screen.
        stack = newstack("Pic");
        numberedcards(stack, 1);
        stack->setrect({100, 120, 200, 150});
        ASSERT_TRUE(run(stack, "set the backgroundColor of card 1 of me to \"255,0,0\""));
        ASSERT_TRUE(run(home, "go stack \"Pic\""));
        ASSERT_NE(stack->getw(), nullptr);
        w = KXWindowDevice::id(stack->getw());
        setscript(stack,
                  "on iconifyStack\nglobal gLog\nput \"iconify \" after gLog\nend iconifyStack\n"
                  "on uniconifyStack\nglobal gLog\nput \"uniconify \" after gLog\nend uniconifyStack\n"
                  "on resizeStack a,b,c,d\nglobal gLog\nput \"resize\" && a,b,c,d & \" \" after gLog\n"
                  "end resizeStack\n"
                  "on moveStack a,b\nglobal gLog\nput \"move\" && a,b & \" \" after gLog\nend moveStack\n");
        clearlog();
    }

    void TearDown() override
    {
        // The field template a script's "create field" makes goes with the test (the engine's
        // globals are reset below without it).
        delete KXtemplatefield;
        KXtemplatefield = nullptr;
        KXStacklist *stacks = KXstacks;
        WindowWorld::TearDown();
        delete stacks;
        KXstacks = nullptr;
        KXnoui = true;
    }

    KXMemoryBackend *memory() { return device->memory; }
    const KXMemoryWindow &window() { return memory()->windows[w]; }
    static bool run(KXObject *o, const char *script) { return o->domess(script); }
    // Runs a script that creates images: they are made from a template image of the test's own
    // (none is loaded without a stack file), which goes when the script has run.
    bool createimages(const char *script)
    {
        KXtemplateimage = new KXImage;
        bool made = run(stack, script);
        delete KXtemplateimage;
        KXtemplateimage = nullptr;
        return made;
    }
    // Lets the device take every event waiting, dispatching.
    void events()
    {
        bool abort = false;
        for (int i = 0; i < 100 && !memory()->events.empty(); i++)
            device->handle(0.0, true, false, abort);
    }
};

TEST_F(StackWindowTest, TheCardIsDrawnIntoTheWindowAndPresented)
{
    // Opening drew the card through the stack's update into the back buffer, and the window
    // shows it.
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(memory()->pixel(w, 0, 0), RED);
    EXPECT_EQ(memory()->pixel(w, 199, 149), RED);
    uint16_t bw = 0, bh = 0;
    const std::vector<uint32_t> *buffer = device->backbuffer(stack->getw(), bw, bh);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ((*buffer)[size_t(75) * bw + 100], RED);

    // A change redraws the card into the buffer; the window sees it at the next flush, and only
    // the part drawn is presented.
    memory()->takelog();
    ASSERT_TRUE(run(stack, "set the backgroundColor of this card to \"0,0,255\""));
    device->flush(stack->getw());
    EXPECT_EQ(memory()->pixel(w, 10, 10), BLUE);
    EXPECT_EQ(memory()->takelog(), "present " + std::to_string(w) + " 0,0,200,150;");

    // While the screen is locked nothing reaches the window; unlocking draws it.
    ASSERT_TRUE(run(stack, "lock screen\nset the backgroundColor of this card to \"255,0,0\""));
    device->flush(stack->getw());
    EXPECT_EQ(memory()->pixel(w, 10, 10), BLUE);
    ASSERT_TRUE(run(stack, "unlock screen"));
    device->flush(stack->getw());
    EXPECT_EQ(memory()->pixel(w, 10, 10), RED);
    // A lock left on when the handlers end is lifted, and what it held back is drawn.
    ASSERT_TRUE(run(stack, "lock screen\nset the backgroundColor of this card to \"0,0,255\""));
    KXU_resetprops(true);
    device->flush(stack->getw());
    EXPECT_EQ(memory()->pixel(w, 10, 10), BLUE);

    // An expose presents from the buffer alone: the stack draws nothing for it.
    memory()->windows[w].pixels.assign(memory()->windows[w].pixels.size(), 0);
    KXPlatformEvent e;
    e.what = KXEV_UPDATE;
    e.window = w;
    e.rect = {0, 0, 200, 150};
    memory()->post(e);
    events();
    EXPECT_EQ(memory()->pixel(w, 150, 100), BLUE);
}

TEST_F(StackWindowTest, EachStepOfAHandlerReachesTheWindowWithTheScreenUnlocked)
{
    // One handler changes the card five times: every change is presented as it is drawn, and
    // the last one is in the window when the handler ends, with no message or flush after it.
    uint32_t before = window().presents;
    ASSERT_TRUE(run(stack, "repeat with i = 1 to 5\n"
                           "set the backgroundColor of this card to (i * 50) & \",0,0\"\n"
                           "end repeat"));
    EXPECT_GE(window().presents - before, 5u);
    EXPECT_EQ(memory()->pixel(w, 10, 10), 0xFFFA0000u);
    // Under the lock the steps are held back and none is presented.
    before = window().presents;
    ASSERT_TRUE(run(stack, "lock screen\n"
                           "repeat with i = 1 to 5\n"
                           "set the backgroundColor of this card to 0,0,(i * 50)\n"
                           "end repeat"));
    EXPECT_EQ(window().presents, before);
    EXPECT_EQ(memory()->pixel(w, 10, 10), 0xFFFA0000u);
    KXU_resetprops(true);
    EXPECT_EQ(memory()->pixel(w, 10, 10), 0xFF0000FAu);
}

TEST_F(StackWindowTest, TheWindowFollowsTheStacksRectangleTitleLimitsAndOpacity)
{
    // A new rectangle moves and sizes the window; the card follows with "resizeStack" (new
    // width and height, then the old) and is drawn whole at its new size.
    ASSERT_TRUE(run(stack, "set the rect of me to 50,60,350,300"));
    EXPECT_EQ(window().desc.rect.x, 50);
    EXPECT_EQ(window().desc.rect.y, 60);
    EXPECT_EQ(window().desc.rect.width, 300);
    EXPECT_EQ(window().desc.rect.height, 240);
    EXPECT_EQ(logtext(), "resize 300,240,200,150 ");
    EXPECT_EQ(memory()->pixel(w, 290, 230), RED);

    // Titles, as UTF-8: an editable top-level stack of one card adds " *", of more cards the
    // card number too; a title property stands alone.
    EXPECT_EQ(window().desc.title, "Pic *");
    ASSERT_TRUE(run(stack, "create card\ncreate card\ngo card 2"));
    EXPECT_EQ(window().desc.title, "Pic (2) *");
    ASSERT_TRUE(run(stack, "set the title of me to \"Caf\x8E\"")); // native text in the script
    EXPECT_EQ(window().desc.title, "Caf\xC3\xA9");

    // Size limits reach the window, and a stack bigger than its new maximum shrinks to it.
    ASSERT_TRUE(run(stack, "set the minWidth of me to 100\nset the maxHeight of me to 200"));
    EXPECT_EQ(window().desc.minwidth, 100);
    EXPECT_EQ(window().desc.maxheight, 200);
    EXPECT_EQ(window().desc.rect.height, 200);

    // The blend level is the window's opacity.
    ASSERT_TRUE(run(stack, "set the blendLevel of me to 50"));
    EXPECT_EQ(window().opacity, 127);
}

TEST_F(StackWindowTest, CursorsFollowTheScriptAndTheTool)
{
    struct Case {
        const char *script;
        KXCursorShape shape;
    } cases[] = {
        {"set the cursor to cross", KXCS_CROSS}, {"set the cursor to watch", KXCS_WATCH},
        {"set the cursor to busy", KXCS_WATCH},  {"set the cursor to ibeam", KXCS_IBEAM},
        {"set the cursor to none", KXCS_NONE},   {"set the cursor to arrow", KXCS_ARROW},
        {"set the cursor to plus", KXCS_CROSS},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(run(stack, c.script)) << c.script;
        EXPECT_EQ(window().cursor, c.shape) << c.script;
    }
    // When the handlers end the script's cursor goes and browsing's shows again; a default
    // cursor set by the script takes browsing's place.
    KXU_resetprops(true);
    EXPECT_EQ(window().cursor, KXCS_ARROW);
    ASSERT_TRUE(run(stack, "set the defaultCursor to ibeam"));
    EXPECT_EQ(window().cursor, KXCS_IBEAM);
    ASSERT_TRUE(run(stack, "set the defaultCursor to 0"));
    EXPECT_EQ(window().cursor, KXCS_ARROW);
}

TEST_F(StackWindowTest, NewDecorationsMakeTheWindowAgain)
{
    memory()->takelog();
    ASSERT_TRUE(run(stack, "set the decorations of me to \"title,close\""));
    std::string log = memory()->takelog();
    EXPECT_NE(log.find("destroy " + std::to_string(w)), std::string::npos) << log;
    EXPECT_NE(log.find("class 6 0x11"), std::string::npos) << log; // close box, resizable
    ASSERT_NE(stack->getw(), nullptr);
    w = KXWindowDevice::id(stack->getw());
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(window().desc.rect.x, 100);
    EXPECT_EQ(memory()->pixel(w, 5, 5), RED);
}

TEST_F(StackWindowTest, TheWindowTakesTheShapeOfTheWindowShapeImage)
{
    // A 4 by 2 image whose alpha is opaque, clear, mostly and partly opaque: the window keeps
    // the pixels at least half opaque.
    ASSERT_TRUE(createimages("create image \"S\""));
    ASSERT_TRUE(run(stack, "set the rect of image \"S\" to 0,0,4,2\n"
                           "put empty into d\n"
                           "repeat 8 times\n"
                           "put numToChar(0) & numToChar(255) & numToChar(0) & numToChar(0) after d\n"
                           "end repeat\n"
                           "set the imageData of image \"S\" to d\n"
                           "set the alphaData of image \"S\" to numToChar(255) & numToChar(0) & "
                           "numToChar(200) & numToChar(100) & numToChar(0) & numToChar(128) & "
                           "numToChar(127) & numToChar(255)\n"
                           "set the windowShape of me to the id of image \"S\""));
    ASSERT_NE(stack->getw(), nullptr);
    w = KXWindowDevice::id(stack->getw());
    EXPECT_EQ(window().shape, std::vector<uint8_t>({1, 0, 1, 0, 0, 1, 0, 1}));
    EXPECT_TRUE(window().visible);

    // No shape image: the window is its whole rectangle again.
    ASSERT_TRUE(run(stack, "set the windowShape of me to 0"));
    w = KXWindowDevice::id(stack->getw());
    EXPECT_TRUE(window().shape.empty());
    // An id that names no image shapes nothing.
    ASSERT_TRUE(run(stack, "set the windowShape of me to 4242"));
    w = KXWindowDevice::id(stack->getw());
    EXPECT_TRUE(window().shape.empty());
}

TEST_F(StackWindowTest, TheIconPropertySetsTheWindowsIconAt128By128)
{
    // A 2 by 2 image: red opaque, green clear, blue half opaque, white opaque. The icon scales
    // it up 64-fold, the alpha with the colours.
    ASSERT_TRUE(createimages("create image \"I\""));
    ASSERT_TRUE(run(stack,
                    "set the rect of image \"I\" to 0,0,2,2\n"
                    "set the imageData of image \"I\" to numToChar(0) & numToChar(255) & numToChar(0) & "
                    "numToChar(0) & numToChar(0) & numToChar(0) & numToChar(255) & numToChar(0) & "
                    "numToChar(0) & numToChar(0) & numToChar(0) & numToChar(255) & numToChar(0) & "
                    "numToChar(255) & numToChar(255) & numToChar(255)\n"
                    "set the alphaData of image \"I\" to numToChar(255) & numToChar(0) & "
                    "numToChar(128) & numToChar(255)\n"
                    "set the icon to the id of image \"I\""));
    ASSERT_EQ(memory()->iconwidth, 128);
    ASSERT_EQ(memory()->iconheight, 128);
    ASSERT_EQ(memory()->icon.size(), 128u * 128u);
    struct Case {
        int x, y;
        uint32_t argb;
    } cases[] = {
        {0, 0, 0xFFFF0000},   {63, 63, 0xFFFF0000},  {64, 0, 0x0000FF00},  {127, 63, 0x0000FF00},
        {0, 64, 0x800000FFu}, {63, 127, 0x800000FF}, {64, 64, 0xFFFFFFFF}, {127, 127, 0xFFFFFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(memory()->icon[size_t(c.y) * 128 + size_t(c.x)], c.argb) << c.x << "," << c.y;
    // 0, or an id that names no image: the window system's own icon again.
    ASSERT_TRUE(run(stack, "set the icon to 0"));
    EXPECT_EQ(memory()->iconwidth, 0);
    EXPECT_TRUE(memory()->icon.empty());
    ASSERT_TRUE(run(stack, "set the icon to the id of image \"I\""));
    ASSERT_TRUE(run(stack, "set the icon to 4242"));
    EXPECT_TRUE(memory()->icon.empty());
}

TEST_F(StackWindowTest, TheBackdropCoversTheScreenBehindTheStacks)
{
    // The backdrop property shows a frameless window over the whole screen, black, and raises
    // the stack's window over it.
    memory()->log.clear();
    ASSERT_TRUE(run(stack, "set the backdrop to \"black\""));
    KXWindowId b = device->getbackdrop();
    ASSERT_NE(b, 0u);
    const KXMemoryWindow &back = memory()->windows[b];
    EXPECT_TRUE(back.visible);
    EXPECT_TRUE(back.desc.borderless);
    EXPECT_EQ(back.desc.rect.x, 0);
    EXPECT_EQ(back.desc.rect.width, 1024);
    EXPECT_EQ(back.desc.rect.height, 768);
    EXPECT_EQ(memory()->pixel(b, 700, 600), 0xFF000000u);
    std::string log = memory()->takelog();
    std::string raises = "raise " + std::to_string(b) + ";raise " + std::to_string(w) + ";";
    EXPECT_NE(log.find(raises), std::string::npos) << log;
    // A click on it brings it forward: the stack goes over it again.
    KXPlatformEvent e;
    e.what = KXEV_MOUSE_DOWN;
    e.window = b;
    e.where = {700, 600};
    e.button = 1;
    memory()->post(e);
    events();
    log = memory()->takelog();
    EXPECT_NE(log.find(raises), std::string::npos) << log;
    // Its colour changes: drawn again at once.
    device->configurebackdrop({0, 0x1200, 0x3400, 0x5600}, nullptr, nullptr);
    EXPECT_EQ(memory()->pixel(b, 10, 10), 0xFF123456u);

    // Cleared, it is hidden; a forced backdrop stays up whatever the property says.
    ASSERT_TRUE(run(stack, "set the backdrop to none"));
    EXPECT_FALSE(memory()->windows[b].visible);
    device->enablebackdrop(true);
    EXPECT_TRUE(memory()->windows[b].visible);
    ASSERT_TRUE(run(stack, "set the backdrop to \"black\""));
    ASSERT_TRUE(run(stack, "set the backdrop to none"));
    EXPECT_TRUE(memory()->windows[b].visible);
    EXPECT_EQ(memory()->pixel(b, 10, 10), 0xFF000000u);
    device->disablebackdrop(true);
    EXPECT_FALSE(memory()->windows[b].visible);
}

// A click on the backdrop of the backdrop property tells the default stack's card, with the
// button (a control-click is button 3); a forced backdrop alone tells nothing. With hideBackdrop
// set, the backdrop hides while another program is active.
TEST_F(StackWindowTest, ClicksOnTheBackdropReachTheCardAndItHidesWhileSuspended)
{
    setscript(stack->getcurcard(),
              "on mouseDownInBackdrop b\nglobal gLog\nput \"down\" && b & \" \" after gLog\n"
              "end mouseDownInBackdrop\n"
              "on mouseUpInBackdrop b\nglobal gLog\nput \"up\" && b & \" \" after gLog\n"
              "end mouseUpInBackdrop\n");
    KXdefaultstackptr = stack;
    ASSERT_TRUE(run(stack, "set the backdrop to \"black\""));
    KXWindowId b = device->getbackdrop();
    ASSERT_NE(b, 0u);
    auto click = [&](uint16_t button, uint16_t mods) {
        KXPlatformEvent e;
        e.window = b;
        e.where = {700, 600};
        e.button = button;
        e.modifiers = mods;
        e.what = KXEV_MOUSE_DOWN;
        memory()->post(e);
        e.what = KXEV_MOUSE_UP;
        memory()->post(e);
        events();
    };
    clearlog();
    click(1, 0);
    click(3, 0);
    click(1, KXMOD_CONTROL);
    EXPECT_EQ(logtext(), "down 1 up 1 down 3 up 3 down 3 up 3 ");
    // A release with no press on the backdrop owed tells nothing.
    KXPlatformEvent up;
    up.what = KXEV_MOUSE_UP;
    up.window = b;
    up.button = 1;
    memory()->post(up);
    events();
    EXPECT_EQ(logtext(), "down 1 up 1 down 3 up 3 down 3 up 3 ");

    clearlog();
    ASSERT_TRUE(run(stack, "set the backdrop to none"));
    device->enablebackdrop(true);
    click(1, 0);
    EXPECT_EQ(logtext(), "");

    bool hide = KXhidebackdrop;
    KXhidebackdrop = true;
    KXPlatformEvent e;
    e.what = KXEV_OS;
    e.message = 0x01000000u;
    memory()->post(e);
    events();
    EXPECT_FALSE(memory()->windows[b].visible);
    e.message = 0x01000001u;
    memory()->post(e);
    events();
    EXPECT_TRUE(memory()->windows[b].visible);
    KXhidebackdrop = hide;
    device->disablebackdrop(true);
}

// The screens changing (a screen added, a work area moved) are read again: the displays, the
// window bounding rect while it was the first work area, the backdrop's size; the default stack's
// card hears "desktopChanged" when the displays differ, and nothing when they do not.
TEST_F(StackWindowTest, AChangeOfTheScreensIsReadAgainAndToldToTheScripts)
{
    // The window hooks hear of the screens through the home stack's window.
    KXWindowptr homewindow = device->realizewindow(home, home->windowtitle());
    ASSERT_NE(homewindow, nullptr);
    ASSERT_TRUE(home->setwindow(homewindow));
    KXdefaultstackptr = stack;
    setscript(stack->getcurcard(), "on desktopChanged\nglobal gLog\nput \"desktopChanged \" after gLog\n"
                                   "end desktopChanged\n");
    ASSERT_TRUE(run(stack, "set the backdrop to \"black\""));
    KXWindowId b = device->getbackdrop();
    auto changed = [&]() {
        clearlog();
        KXPlatformEvent e;
        e.what = KXEV_SCREEN;
        memory()->post(e);
        events();
        EXPECT_TRUE(run(stack, "wait 0 with messages"));
        return logtext();
    };
    EXPECT_EQ(changed(), "") << "nothing changed";

    // A second screen at the right of the first.
    memory()->facts.width = 1824;
    memory()->facts.viewports.push_back({1024, 0, 800, 600});
    memory()->facts.workareas.push_back({1024, 0, 800, 600});
    EXPECT_EQ(changed(), "desktopChanged ");
    const KXDisplay *d = nullptr;
    ASSERT_EQ(device->getdisplays(d), 2);
    EXPECT_EQ(d[1].viewport.x, 1024);
    EXPECT_EQ(d[1].workarea.height, 600);
    EXPECT_EQ(device->getwidth(), 1824);
    EXPECT_EQ(memory()->windows[b].desc.rect.width, 1824);

    // The first work area moves down: the window bounding rect goes with it, unless a script
    // had set it to another rectangle.
    memory()->facts.workareas[0] = {0, 30, 1024, 738};
    EXPECT_EQ(changed(), "desktopChanged ");
    EXPECT_EQ(KXwbr.y, 30);
    EXPECT_EQ(KXwbr.height, 738);
    KXwbr = {10, 40, 500, 500};
    memory()->facts.workareas[0] = {0, 22, 1024, 746};
    EXPECT_EQ(changed(), "desktopChanged ");
    EXPECT_EQ(KXwbr.y, 40);
    EXPECT_EQ(KXwbr.width, 500);
    ASSERT_TRUE(run(stack, "set the backdrop to none"));
}

TEST_F(StackWindowTest, AForcedBackdropShowsItsBadgeAboveTheBottomLeftCorner)
{
    // A 2 by 2 white badge, its left edge at 32 and its bottom 32 above the screen's bottom.
    ASSERT_TRUE(createimages("create image \"B\""));
    ASSERT_TRUE(run(stack, "set the rect of image \"B\" to 0,0,2,2\n"
                           "put empty into d\n"
                           "repeat 4 times\n"
                           "put numToChar(0) & numToChar(255) & numToChar(255) & numToChar(255) after d\n"
                           "end repeat\n"
                           "set the imageData of image \"B\" to d"));
    ASSERT_TRUE(run(stack, "global gBadge\nput the id of image \"B\" into gBadge"));
    KXImage *badge = stack->resolveimageid(uint32_t(std::stoul(globaltext("gBadge"))));
    ASSERT_NE(badge, nullptr);
    device->configurebackdrop({0, 0, 0, 0xFFFF}, nullptr, badge);
    device->enablebackdrop(false);
    KXWindowId b = device->getbackdrop();
    // Not forced: no badge.
    EXPECT_EQ(memory()->pixel(b, 32, 734), 0xFF0000FFu);
    device->enablebackdrop(true);
    struct Case {
        int x, y;
        uint32_t pixel;
    } cases[] = {{32, 734, 0xFFFFFFFF}, {33, 735, 0xFFFFFFFF}, {31, 734, 0xFF0000FF},
                 {34, 735, 0xFF0000FF}, {32, 733, 0xFF0000FF}, {32, 736, 0xFF0000FF}};
    for (const Case &c : cases)
        EXPECT_EQ(memory()->pixel(b, c.x, c.y), c.pixel) << c.x << "," << c.y;
    // Exposed, it is presented again from what was drawn.
    memory()->windows[b].pixels.assign(memory()->windows[b].pixels.size(), 0);
    KXPlatformEvent e;
    e.what = KXEV_UPDATE;
    e.window = b;
    e.rect = {0, 700, 100, 68};
    memory()->post(e);
    events();
    for (const Case &c : cases)
        EXPECT_EQ(memory()->pixel(b, c.x, c.y), c.pixel) << "exposed " << c.x << "," << c.y;
    EXPECT_EQ(memory()->pixel(b, 500, 10), 0u);
    device->disablebackdrop(true);
    device->disablebackdrop(false);
    device->configurebackdrop({0, 0, 0, 0}, nullptr, nullptr);
}

TEST_F(StackWindowTest, IconifyingFromTheScriptAndFromTheWindowManager)
{
    ASSERT_TRUE(run(stack, "set the iconic of me to true"));
    events();
    EXPECT_TRUE(window().iconic);
    EXPECT_TRUE(stack->getstate(CS_ICONIC));
    EXPECT_EQ(logtext(), "iconify ");
    // The window manager restores it: the stack hears it once and draws its card again.
    memory()->windows[w].pixels.assign(memory()->windows[w].pixels.size(), 0);
    KXPlatformEvent e;
    e.what = KXEV_ICONIFY;
    e.window = w;
    e.message = 0;
    memory()->post(e);
    memory()->post(e);
    events();
    device->flush(stack->getw());
    EXPECT_FALSE(stack->getstate(CS_ICONIC));
    EXPECT_EQ(logtext(), "iconify uniconify ");
    EXPECT_EQ(memory()->pixel(w, 20, 20), RED);
}

TEST_F(StackWindowTest, AnIconifiedStackIsInMode12AndCountedAndTheTopStackMovesOn)
{
    KXStack *other = newstack("Other");
    numberedcards(other, 1);
    other->setrect({150, 150, 100, 100});
    ASSERT_TRUE(run(home, "go stack \"Other\""));
    ASSERT_EQ(KXtopstackptr, other);
    KXtooltip = new KXTooltip;
    static const char tip[] = "a tip";
    KXtooltip->settip(tip);
    auto mode = [](KXStack *s) {
        KXExecPoint ep;
        s->getprop(0, P_MODE, ep, KXString(), false);
        return uint32_t(ep.getnvalue());
    };
    EXPECT_EQ(mode(other), 1u);
    // Each way of iconifying and restoring keeps the count; a closed stack counts no more.
    const struct {
        const char *how; // restores the stack
        uint32_t mode;   // after it
    } ways[] = {{"set the iconic of stack \"Other\" to false", 1},
                {"go stack \"Other\"", 1},
                {"close stack \"Other\"", 0}};
    for (const auto &way : ways) {
        ASSERT_TRUE(run(home, "set the iconic of stack \"Other\" to true")) << way.how;
        EXPECT_EQ(mode(other), 12u) << way.how;
        EXPECT_EQ(KXiconicstacks, 1u) << way.how;
        EXPECT_EQ(KXtopstackptr, stack) << way.how;
        EXPECT_EQ(KXtooltip->gettip(), nullptr) << way.how;
        ASSERT_TRUE(run(home, way.how));
        EXPECT_EQ(mode(other), way.mode) << way.how;
        EXPECT_EQ(KXiconicstacks, 0u) << way.how;
        KXtooltip->settip(tip);
    }
    delete KXtooltip;
    KXtooltip = nullptr;
}

TEST_F(StackWindowTest, ThePointerHidesWhileTypingInAFieldAndShowsAsItMoves)
{
    ASSERT_TRUE(run(stack, "create field \"Entry\"\nset the rect of field \"Entry\" to 10,10,150,60\n"
                           "select after text of field \"Entry\""));
    auto move = [&](int16_t x, int16_t y) {
        KXPlatformEvent e;
        e.what = KXEV_OS;
        e.message = 0xFA000000u;
        e.window = w;
        e.where = {int16_t(100 + x), int16_t(120 + y)};
        e.local = {x, y};
        memory()->post(e);
        events();
    };
    auto type = [&](char c) {
        KXPlatformEvent e;
        e.what = KXEV_KEY_DOWN;
        e.window = w;
        e.message = uint8_t(c);
        e.text.assign(1, c);
        memory()->post(e);
        e.what = KXEV_KEY_UP;
        memory()->post(e);
        events();
    };
    move(20, 20);
    EXPECT_EQ(window().cursor, KXCS_IBEAM);
    type('a');
    EXPECT_EQ(window().cursor, KXCS_NONE);
    type('b');
    EXPECT_EQ(window().cursor, KXCS_NONE);
    move(21, 20);
    EXPECT_EQ(window().cursor, KXCS_IBEAM);
    // Off the field the pointer shows the arrow; typing hides it there too.
    move(180, 100);
    EXPECT_EQ(window().cursor, KXCS_ARROW);
    type('c');
    EXPECT_EQ(window().cursor, KXCS_NONE);
    move(181, 100);
    EXPECT_EQ(window().cursor, KXCS_ARROW);
    ASSERT_TRUE(run(stack, "global gText\nput field \"Entry\" into gText"));
    EXPECT_EQ(globaltext("gText"), "abc");
}

TEST_F(StackWindowTest, TheStacksIconIsThePictureOfItsMinimisedWindow)
{
    // A 2 by 2 image, red above and blue below, as the stack's icon.
    ASSERT_TRUE(createimages("create image \"Icon\""));
    ASSERT_TRUE(run(stack,
                    "set the rect of image \"Icon\" to 0,0,2,2\n"
                    "set the imageData of image \"Icon\" to numToChar(0) & numToChar(255) & numToChar(0) & "
                    "numToChar(0) & numToChar(0) & numToChar(255) & numToChar(0) & numToChar(0) & "
                    "numToChar(0) & numToChar(0) & numToChar(0) & numToChar(255) & numToChar(0) & "
                    "numToChar(0) & numToChar(0) & numToChar(255)\n"
                    "set the icon of this stack to the id of image \"Icon\""));
    EXPECT_TRUE(window().icon.empty());
    ASSERT_TRUE(run(stack, "set the iconic of this stack to true"));
    ASSERT_EQ(window().iconwidth, 128);
    ASSERT_EQ(window().iconheight, 128);
    ASSERT_EQ(window().icon.size(), 128u * 128u);
    EXPECT_EQ(window().icon[0], RED);
    EXPECT_EQ(window().icon[127 * 128 + 127], BLUE);
    // The program's own icon is left alone.
    EXPECT_TRUE(memory()->icon.empty());
}

TEST_F(StackWindowTest, RaisingWaitsForTheWindowSystem)
{
    KXStack *other = newstack("Other");
    numberedcards(other, 1);
    other->setrect({150, 150, 100, 100});
    ASSERT_TRUE(run(home, "go stack \"Other\""));
    std::vector<KXWindowId> order;
    memory()->stacking(order);
    ASSERT_FALSE(order.empty());
    EXPECT_NE(order.back(), w);
    uint32_t syncs = memory()->syncs;
    memory()->takelog();
    stack->raise();
    memory()->stacking(order);
    EXPECT_EQ(order.back(), w);
    EXPECT_NE(memory()->takelog().find("raise " + std::to_string(w)), std::string::npos);
    EXPECT_EQ(memory()->syncs, syncs + 1);
}

TEST_F(StackWindowTest, TheUserMovingOrSizingTheWindowReachesTheStack)
{
    KXPlatformEvent e;
    e.what = KXEV_CONFIGURE;
    e.window = w;
    e.rect = {30, 40, 200, 150};
    memory()->post(e);
    events();
    EXPECT_EQ(logtext(), "move 30,40 ");
    EXPECT_EQ(stack->getrect().x, 30);
    e.rect = {30, 40, 260, 180};
    memory()->post(e);
    events();
    EXPECT_EQ(logtext(), "move 30,40 resize 260,180,200,150 ");
    // The new part of the window shows the card, presented with the rest.
    EXPECT_EQ(memory()->pixel(w, 250, 170), RED);
    uint16_t bw = 0, bh = 0;
    ASSERT_NE(device->backbuffer(stack->getw(), bw, bh), nullptr);
    EXPECT_EQ(bw, 260);
    EXPECT_EQ(bh, 180);
}

} // namespace

// The screen of a stack counts the desktop's screens from 1: the one its rectangle mostly lies on.
TEST_F(StackWindowTest, TheScreenIsTheOneTheStackMostlyLiesOn)
{
    memory()->facts.width = 1824;
    memory()->facts.viewports.push_back({1024, 0, 800, 600});
    memory()->facts.workareas.push_back({1024, 0, 800, 600});
    KXPlatformEvent e;
    e.what = KXEV_SCREEN;
    memory()->post(e);
    events();
    const KXDisplay *d = nullptr;
    ASSERT_EQ(device->getdisplays(d), 2);
    struct Case {
        KXRectangle rect;
        const char *screen;
    } cases[] = {
        {{100, 120, 200, 150}, "1"}, {{1100, 120, 200, 150}, "2"},
        {{900, 120, 200, 150}, "1"}, // 124 pixels wide on the first, 76 on the second
        {{950, 120, 200, 150}, "2"}, // 74 on the first, 126 on the second
        {{874, 120, 200, 150}, "1"},
    };
    for (const Case &c : cases) {
        stack->setrect(c.rect);
        KXExecPoint ep;
        ASSERT_EQ(stack->getprop(0, P_SCREEN, ep, KXString(), false), ES_NORMAL);
        EXPECT_EQ(ep.textcopy(), c.screen) << c.rect.x;
    }
}

// A change of cantModify switches an open top-level stack between modes 1 and 2, shows it in the
// title (" *" only while it may be changed), sets the cursor again and brings the stack to the
// front.
TEST_F(StackWindowTest, CantModifySwitchesTheModeTitleAndCursorAndBringsTheStackForward)
{
    KXStack *other = newstack("Other");
    numberedcards(other, 1);
    other->setrect({400, 120, 100, 100});
    ASSERT_TRUE(run(home, "go stack \"Other\""));
    ASSERT_EQ(KXstacks->getstack(1), other);
    EXPECT_EQ(stack->getmode(), WM_TOP_LEVEL);
    EXPECT_EQ(window().desc.title, "Pic *");

    struct Step {
        const char *value;
        Window_mode mode;
        const char *title;
    } steps[] = {{"true", WM_TOP_LEVEL_LOCKED, "Pic"}, {"false", WM_TOP_LEVEL, "Pic *"}};
    for (const Step &s : steps) {
        // A cursor the window was left with that browsing does not show.
        memory()->windows[w].cursor = KXCS_CROSS;
        ASSERT_TRUE(run(other, "go stack \"Other\""));
        ASSERT_EQ(KXstacks->getstack(1), other) << s.value;
        ASSERT_TRUE(run(stack, (std::string("set the cantModify of me to ") + s.value).c_str()));
        EXPECT_EQ(stack->getmode(), s.mode) << s.value;
        EXPECT_EQ(window().desc.title, s.title) << s.value;
        EXPECT_EQ(window().cursor, KXCS_ARROW) << s.value;
        EXPECT_EQ(KXstacks->getstack(1), stack) << s.value;
    }
}

// Changing startUpIconic tells the window its size limits again; editMenus takes the menu-bar
// group out of the menu bar while it is set.
TEST_F(StackWindowTest, StartUpIconicAndEditMenusReachTheWindowAndTheMenuBar)
{
    ASSERT_TRUE(run(stack, "set the minWidth of me to 120"));
    memory()->takelog();
    ASSERT_TRUE(run(stack, "set the startUpIconic of me to true"));
    std::string log = memory()->takelog();
    EXPECT_NE(log.find("limits " + std::to_string(w) + " 120,"), std::string::npos) << log;

    KXtemplategroup = new KXGroup;
    bool made = run(stack, "create group \"Bar\"");
    delete KXtemplategroup;
    KXtemplategroup = nullptr;
    ASSERT_TRUE(made);
    stack->setstate(true, CS_KFOCUSED);
    ASSERT_TRUE(run(stack, "set the menubar of me to \"Bar\""));
    KXGroup *bar = KXmenubar;
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(run(stack, "set the editMenus of me to true"));
    EXPECT_EQ(KXmenubar, nullptr);
    ASSERT_TRUE(run(stack, "set the editMenus of me to false"));
    EXPECT_EQ(KXmenubar, bar);
}

// A new icon on a minimised stack is drawn at once; no icon makes the window again, minimised,
// with the window system's own icon.
TEST_F(StackWindowTest, ANewIconIsDrawnOnTheMinimisedWindowAtOnce)
{
    ASSERT_TRUE(createimages("create image \"Red\"\ncreate image \"Blue\""));
    auto plain = [](int r, int g, int b) {
        std::string one = "numToChar(0) & numToChar(" + std::to_string(r) + ") & numToChar(" +
                          std::to_string(g) + ") & numToChar(" + std::to_string(b) + ")";
        return one + " & " + one + " & " + one + " & " + one;
    };
    ASSERT_TRUE(run(stack, ("set the rect of image \"Red\" to 0,0,2,2\n"
                            "set the imageData of image \"Red\" to " +
                            plain(255, 0, 0) +
                            "\n"
                            "set the rect of image \"Blue\" to 10,0,12,2\n"
                            "set the imageData of image \"Blue\" to " +
                            plain(0, 0, 255) +
                            "\n"
                            "set the icon of this stack to the id of image \"Red\"\n"
                            "set the iconic of this stack to true")
                               .c_str()));
    ASSERT_EQ(window().icon.size(), 128u * 128u);
    EXPECT_EQ(window().icon[0], RED);
    ASSERT_TRUE(run(stack, "set the icon of this stack to the id of image \"Blue\""));
    ASSERT_EQ(window().icon.size(), 128u * 128u);
    EXPECT_EQ(window().icon[0], BLUE);
    EXPECT_EQ(window().icon[127 * 128 + 127], BLUE);

    ASSERT_TRUE(run(stack, "set the icon of this stack to 0"));
    ASSERT_NE(stack->getw(), nullptr);
    w = KXWindowDevice::id(stack->getw());
    EXPECT_TRUE(window().icon.empty());
    EXPECT_TRUE(window().iconic);
    EXPECT_TRUE(stack->getstate(CS_ICONIC));
}

// A window shape of 0 leaves the stack without a mask, not only its window: visual effects clip
// to the stack's mask.
TEST_F(StackWindowTest, AWindowShapeOfZeroForgetsTheStacksMask)
{
    ASSERT_TRUE(createimages("create image \"S\""));
    ASSERT_TRUE(run(stack,
                    "set the rect of image \"S\" to 0,0,2,1\n"
                    "set the imageData of image \"S\" to numToChar(0) & numToChar(255) & numToChar(0) & "
                    "numToChar(0) & numToChar(0) & numToChar(255) & numToChar(0) & numToChar(0)\n"
                    "set the alphaData of image \"S\" to numToChar(255) & numToChar(0)\n"
                    "set the windowShape of me to the id of image \"S\""));
    EXPECT_TRUE(stack->isshaped());
    ASSERT_TRUE(run(stack, "set the windowShape of me to 0"));
    EXPECT_FALSE(stack->isshaped());
    w = KXWindowDevice::id(stack->getw());
    EXPECT_TRUE(window().shape.empty());
}

// A substack without colours of its own shows its main stack's: setting a colour, pattern or
// text attribute of the main stack draws every open stack again, the substack's window too.
TEST_F(StackWindowTest, AMainStacksColourRedrawsItsOpenSubstacks)
{
    KXStack *sub = newstack("Sub", stack);
    stack->appendsubstack(sub);
    numberedcards(sub, 1);
    sub->setrect({320, 120, 80, 60});
    ASSERT_TRUE(run(home, "go stack \"Sub\""));
    ASSERT_NE(sub->getw(), nullptr);
    KXWindowId sw = KXWindowDevice::id(sub->getw());
    device->flush(sub->getw());
    EXPECT_NE(memory()->pixel(sw, 40, 30), BLUE);
    ASSERT_TRUE(run(home, "set the backgroundColor of stack \"Pic\" to \"0,0,255\""));
    device->flush(sub->getw());
    EXPECT_EQ(memory()->pixel(sw, 40, 30), BLUE);
    // The main stack's own card keeps the red it sets itself.
    device->flush(stack->getw());
    EXPECT_EQ(memory()->pixel(w, 10, 10), RED);
}
