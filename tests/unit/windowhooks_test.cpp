// Window hooks: the mouse wheel as key-downs to the control under the mouse, the answers of the
// window event handler for windows of no stack, and the definition procedures of borderless and
// shaped windows.
#include "windowhooks.h"

#include "card.h"
#include "control.h"
#include "objptr.h"
#include "stack.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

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

} // namespace
