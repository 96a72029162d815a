// Window hooks: the mouse wheel as key-downs to the control under the mouse, the answers of the
// window event handler for windows of no stack, and the definition procedures of borderless and
// shaped windows.
#include "windowhooks.h"

#include "card.h"
#include "control.h"
#include "objptr.h"
#include "stack.h"
#include "uidc.h"

#include "support/objecttree.h"
#include "support/screendevice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t code(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// A control that records the keys it receives.
class KeyControl : public KXControl
{
  public:
    std::vector<uint32_t> keys;
    bool kdown(const char *, uint32_t key) override
    {
        keys.push_back(key);
        return true;
    }
};

class WindowHooksTest : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;

    void SetUp() override
    {
        kxtest::openscripting();
        stack = kxtest::liststack("Wheel");
        card = kxtest::numberedcards(stack, 1)[0];
    }
    void TearDown() override
    {
        KXmousestackptr = nullptr;
        kxtest::closeengine(true);
    }
};

KXWindowEvent wheelevent(uint16_t axis, int32_t delta)
{
    return KXWindowEvent{code("mous"), 10, axis, delta, 0};
}

TEST_F(WindowHooksTest, TheWheelSendsItsKeysToTheControlUnderTheMouse)
{
    KeyControl *field = new KeyControl;
    field->setid(5);
    stack->appendcontrol(field);
    card->setmfocused(card->newcontrol(field, false));

    KXWindowEvent e = wheelevent(1, -1);
    EXPECT_EQ(WinEvtHndlr(e, nullptr), KX_EVENT_NOT_HANDLED); // no stack under the mouse
    EXPECT_TRUE(field->keys.empty());

    KXmousestackptr = stack;
    const struct {
        uint16_t axis;
        int32_t delta;
        uint32_t key;
    } cases[] = {{1, -3, 0xFF1C}, {1, 2, 0xFF1D}, {1, 0, 0xFF1D}, {0, -1, 0xFF1E}, {0, 1, 0xFF1F}};
    for (const auto &c : cases) {
        e = wheelevent(c.axis, c.delta);
        EXPECT_EQ(WinEvtHndlr(e, nullptr), 0);
        ASSERT_FALSE(field->keys.empty());
        EXPECT_EQ(field->keys.back(), c.key) << c.axis << " " << c.delta;
    }
    size_t sent = field->keys.size();
    e = wheelevent(2, 1); // another axis
    EXPECT_EQ(WinEvtHndlr(e, nullptr), KX_EVENT_NOT_HANDLED);
    EXPECT_EQ(field->keys.size(), sent);
    card->setmfocused(nullptr);
}

TEST_F(WindowHooksTest, WindowEventsOfNoStack)
{
    const struct {
        uint32_t eventclass;
        uint32_t kind;
        int32_t answer;
    } cases[] = {
        {code("wind"), 1, 0},                      // update: drawn
        {code("wind"), 2, 0},                      // draw content: drawn
        {code("wind"), 72, 0},                     // close box
        {code("wind"), 83, KX_EVENT_NOT_HANDLED},  // displays changed, not the home stack
        {code("wind"), 27, KX_EVENT_NOT_HANDLED},  // bounds changed
        {code("wind"), 201, KX_EVENT_NOT_HANDLED}, // focus relinquished
        {code("mous"), 1, KX_EVENT_NOT_HANDLED},   // not the wheel
        {code("keyb"), 1, KX_EVENT_NOT_HANDLED},
    };
    for (const auto &c : cases) {
        KXWindowEvent e{c.eventclass, c.kind, 0, 0, 7};
        EXPECT_EQ(WinEvtHndlr(e, nullptr), c.answer) << c.kind;
    }
    KXWindowEvent features{code("wind"), 1004, 0, 0, 7};
    WinEvtHndlr(features, nullptr);
    EXPECT_EQ(features.features, 7u); // only a stack's window has its features cleared
    EXPECT_FALSE(WindowIsInControlGroup(nullptr));
}

TEST_F(WindowHooksTest, DefinitionProceduresOfBorderlessAndShapedWindows)
{
    for (bool masked : {false, true}) {
        auto proc = masked ? WindowMaskProc : BorderlessWindowProc;
        uint32_t features = 0;
        EXPECT_EQ(proc(0, nullptr, 7, reinterpret_cast<intptr_t>(&features)), 1);
        EXPECT_EQ(features, 0x40000012u);

        const struct {
            uint16_t code;
            int32_t answer;
            bool emptied;
        } regions[] = {
            {0, 0, true},
            {1, 0, true},
            {2, 0, true},
            {3, 0, true},
            {5, 0, true},
            {6, 0, true},
            {7, 0, true},
            {32, 0, true}, // no window: empty content
            {33, 0, true},
            {34, 0, false},
            {4, KX_REGION_CODE_UNKNOWN, false},
            {99, KX_REGION_CODE_UNKNOWN, false},
        };
        for (const auto &r : regions) {
            KXWindowRegionRequest request{r.code, KXRectangle{1, 2, 3, 4}};
            EXPECT_EQ(proc(0, nullptr, 8, reinterpret_cast<intptr_t>(&request)), r.answer) << r.code;
            EXPECT_EQ(request.region.width == 0 && request.region.x == 0, r.emptied) << r.code;
        }
        KXWindowRegionRequest opaque{35, KXRectangle{1, 2, 3, 4}};
        EXPECT_EQ(proc(0, nullptr, 8, reinterpret_cast<intptr_t>(&opaque)),
                  masked ? 0 : KX_REGION_CODE_UNKNOWN);
        EXPECT_EQ(opaque.region.width, masked ? 0 : 3);

        EXPECT_EQ(proc(0, nullptr, 1, (10 << 16) | 10), 0); // no window: nothing is inside
        EXPECT_EQ(proc(0, nullptr, 5, 0), 0);
    }
}

// A screen device with windows and displays in memory.
class DesktopDevice : public kxtest::ScreenDevice
{
  public:
    std::vector<KXDisplay> displays;

    // A window of the backend's at the rectangle.
    void setwindow(KXWindowptr window, const KXRectangle &rect) { memory->place(id(window), rect); }
    // The screen as displays now describes it is the one the device reads.
    void update()
    {
        memory->facts.viewports.clear();
        memory->facts.workareas.clear();
        for (const KXDisplay &d : displays) {
            memory->facts.viewports.push_back(d.viewport);
            memory->facts.workareas.push_back(d.workarea);
        }
        readscreen();
    }
};

// An event loop that records the messages queued to it instead of sending them.
class RecordingLoop : public KXEventLoop
{
  public:
    std::vector<std::pair<KXObject *, std::string>> queued;

    void delaymessage(KXObject *object, char *message, char *param1, char *param2) override
    {
        queued.emplace_back(object, message);
        delete[] message;
        delete[] param1;
        delete[] param2;
    }
};

class WindowHooksDesktop : public WindowHooksTest
{
  protected:
    DesktopDevice device;
    RecordingLoop loop;
    KXUIDC *saved = nullptr;
    KXEventLoop *savedloop = nullptr;
    KXWindowptr homewindow = reinterpret_cast<KXWindowptr>(uintptr_t(0x100));
    KXWindowptr otherwindow = reinterpret_cast<KXWindowptr>(uintptr_t(0x200));

    void SetUp() override
    {
        WindowHooksTest::SetUp();
        saved = KXscreen;
        KXscreen = &device;
        savedloop = KXeventloop;
        KXeventloop = &loop;
    }
    void TearDown() override
    {
        // The engine's own loop goes back before the engine is closed, which deletes it.
        KXeventloop = savedloop;
        WindowHooksTest::TearDown();
        KXscreen = saved;
    }
    // A display reconfiguration reported to the window; the messages it queued, emptied.
    std::vector<std::pair<KXObject *, std::string>> constrain(KXWindowptr window)
    {
        device.update();
        KXWindowEvent e{code("wind"), 83, 0, 0, 0};
        EXPECT_EQ(WinEvtHndlr(e, window), KX_EVENT_NOT_HANDLED);
        std::vector<std::pair<KXObject *, std::string>> out;
        out.swap(loop.queued);
        return out;
    }
};

TEST_F(WindowHooksDesktop, ADisplayChangeOnTheHomeStackQueuesDesktopChanged)
{
    // The fixture's stack heads the dispatcher's list: it is the home stack.
    ASSERT_EQ(KXdispatcher->gethome(), stack);
    KXStack *other = kxtest::liststack("Other");
    kxtest::numberedcards(other, 1);
    device.setwindow(homewindow, {0, 22, 400, 300});
    device.setwindow(otherwindow, {500, 22, 300, 200});
    ASSERT_TRUE(stack->setwindow(homewindow));
    ASSERT_TRUE(other->setwindow(otherwindow));
    KXdefaultstackptr = other;
    device.displays = {{0, {0, 0, 1280, 800}, {0, 22, 1280, 778}}};

    constrain(homewindow); // the displays as they are now become the known ones
    EXPECT_TRUE(constrain(homewindow).empty()) << "nothing changed";

    device.displays.push_back({1, {1280, 0, 1024, 768}, {1280, 0, 1024, 768}});
    EXPECT_TRUE(constrain(otherwindow).empty()) << "not the home stack";
    EXPECT_TRUE(constrain(nullptr).empty()) << "a window of no stack";
    auto sent = constrain(homewindow);
    ASSERT_EQ(sent.size(), 1u) << "a display added";
    EXPECT_EQ(sent[0].first, other->getcurcard()); // the default stack's current card
    EXPECT_EQ(sent[0].second, "desktopChanged");
    EXPECT_TRUE(constrain(homewindow).empty());

    // A changed record of the same number of displays counts, the working area as the rest.
    device.displays[1].workarea.height = 740;
    EXPECT_EQ(constrain(homewindow).size(), 1u) << "working area";
    device.displays[0].viewport.x = -10;
    EXPECT_EQ(constrain(homewindow).size(), 1u) << "viewport";
    device.displays.pop_back();
    EXPECT_EQ(constrain(homewindow).size(), 1u) << "a display removed";
    EXPECT_TRUE(constrain(homewindow).empty());
}

// point as a hit-test parameter: vertical in the high 16 bits, horizontal in the low 16.
intptr_t hitpoint(int16_t x, int16_t y)
{
    return intptr_t((uint32_t(uint16_t(y)) << 16) | uint32_t(uint16_t(x)));
}

TEST_F(WindowHooksDesktop, AHitAnywhereInsideABorderlessWindowIsInItsContent)
{
    const KXRectangle placed[] = {{100, 50, 200, 80}, {-300, -40, 120, 60}};
    for (bool masked : {false, true}) {
        auto proc = masked ? WindowMaskProc : BorderlessWindowProc;
        for (const KXRectangle &r : placed) {
            device.setwindow(homewindow, r);
            SCOPED_TRACE(std::to_string(masked) + " at " + std::to_string(r.x) + "," + std::to_string(r.y));
            int16_t right = int16_t(r.x + r.width), bottom = int16_t(r.y + r.height);
            const struct {
                int16_t x, y;
                int32_t answer;
            } hits[] = {
                {r.x, r.y, 1},                                // the top left corner
                {int16_t(right - 1), int16_t(bottom - 1), 1}, // the last pixel
                {int16_t(r.x + 10), int16_t(r.y + 1), 1},     // where a title bar would be
                {int16_t(right - 1), int16_t(r.y + 30), 1},   // where a grow box would be
                {right, int16_t(r.y + 10), 0},                // just right of it
                {int16_t(r.x - 1), int16_t(r.y + 10), 0},     // just left
                {int16_t(r.x + 10), bottom, 0},               // just below
                {int16_t(r.x + 10), int16_t(r.y - 1), 0},     // just above
            };
            for (const auto &h : hits)
                EXPECT_EQ(proc(0, homewindow, 1, hitpoint(h.x, h.y)), h.answer) << h.x << "," << h.y;
            // Structure and content are the window's rectangle; its frame parts are empty.
            for (uint16_t c : {uint16_t(32), uint16_t(33), uint16_t(0), uint16_t(6)}) {
                KXWindowRegionRequest request{c, KXRectangle{1, 2, 3, 4}};
                EXPECT_EQ(proc(0, homewindow, 8, reinterpret_cast<intptr_t>(&request)), 0);
                KXRectangle want = c >= 32 ? r : KXRectangle{0, 0, 0, 0};
                EXPECT_TRUE(request.region.x == want.x && request.region.y == want.y &&
                            request.region.width == want.width && request.region.height == want.height)
                    << c;
            }
        }
        // A window the device does not know has no content.
        EXPECT_EQ(proc(0, otherwindow, 1, hitpoint(0, 0)), 0);
    }
}

} // namespace
