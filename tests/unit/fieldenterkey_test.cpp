// The Enter key of the keypad in an editable field, through the dispatcher's key entry point on
// the windowed device over the backend in memory: "rawKeyDown" with the keysym, then
// "enterInField", then, when neither was handled, the line is split at the caret as Return
// splits it; a handled "enterInField" or "rawKeyDown" leaves the text alone.
#include "support/fieldwindow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace kxtest;

class FieldEnterKeyTest : public FieldUndoWindowTest
{
  protected:
    // Enter with the caret after "hello" of "hello world".
    void enter()
    {
        from->settext(0, KXString("hello world"), false);
        from->seltext(5, 5, true);
        clearlog();
        KXdispatcher->wkdown(mainwindow, "\r", 0xFF8D);
        KXdispatcher->wkup(mainwindow, "\r", 0xFF8D);
    }
};

TEST_F(FieldEnterKeyTest, EnterSendsItsMessagesThenSplitsTheLineUnlessHandled)
{
    struct Case {
        bool rawhandled, enterhandled;
        const char *log;
        const char *text;
    } cases[] = {
        {false, false, "raw 65421,enter,", "hello\n world"},
        {false, true, "raw 65421,enter,", "hello world"},
        {true, false, "raw 65421,", "hello world"},
    };
    for (const Case &c : cases) {
        setscript(from, "on rawKeyDown k\nglobal gLog\nput \"raw \" & k & \",\" after gLog\n" +
                            std::string(c.rawhandled ? "" : "pass rawKeyDown\n") + "end rawKeyDown\n" +
                            logger("enter", "enterInField", !c.enterhandled));
        enter();
        EXPECT_EQ(logtext(), c.log) << c.rawhandled << c.enterhandled;
        EXPECT_EQ(fieldtext(from), c.text) << c.rawhandled << c.enterhandled;
    }
}

} // namespace
