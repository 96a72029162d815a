// The convert command's parser: the container or expression, the format clauses and their form
// numbers, and parse errors 58 to 62.

#include "convert.h"
#include "error.h"
#include "handler.h"
#include "scriptpoint.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// A null pointer is replaced by "" because building a std::string from null is undefined; the
// length is expected to be 0 in that case. The explicit length means the text needs no terminator.
std::string text(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

// Gives each test its own error objects, a message handler and one declared global, so that parse
// can run without a script or an open stack.
class ConvertParse : public ::testing::Test
{
  protected:
    std::unique_ptr<KXHandler> handler;

    void SetUp() override
    {
        KXperror = new KXError;
        KXeerror = new KXError;
        handler = std::make_unique<KXHandler>(HT_MESSAGE);
        // The cases name x as their container, so it is declared before any line is compiled.
        handler->newglobal(KXString("x"));
    }

    void TearDown() override
    {
        // The handler goes first, while the global it was given by newglobal still exists; the
        // variables are freed after it.
        handler.reset();
        delete KXperror;
        delete KXeerror;
        KXperror = KXeerror = nullptr;
        while (KXglobals != nullptr) {
            KXVariable *v = KXglobals;
            // The head moves on before the delete, since v->next cannot be read afterwards. The
            // loop leaves KXglobals null for the next test.
            KXglobals = v->next;
            delete v;
        }
    }

    // Compiles one line after its command word; the forms as "from,from2,to,to2", or the codes
    // of the parse errors (the statement's last).
    std::string compile(const char *line)
    {
        // Several lines are compiled within one test, so errors left by the previous line must not
        // show up in this one's codes.
        KXperror->clear();
        KXScriptPoint sp(nullptr, nullptr, line);
        sp.sethandler(handler.get());
        Symbol_type type;
        // Takes the command word itself off the line; parse starts at what follows it.
        sp.next(type);
        KXConvert c;
        if (c.parse(sp) != PS_NORMAL) {
            // The error text holds one error per line with its code before the first comma. Two
            // lines starting "114," and "59," therefore come back as "error 114 59".
            std::string all = text(KXperror->getsvalue()), codes;
            for (size_t start = 0; start < all.size();) {
                size_t end = all.find('\n', start);
                if (end == std::string::npos)
                    end = all.size();
                std::string line = all.substr(start, end - start);
                codes += (codes.empty() ? "" : " ") + line.substr(0, line.find(','));
                // After the last line end equals all.size(), so start passes the size and the loop
                // stops.
                start = end + 1;
            }
            return "error " + codes;
        }
        return std::to_string(c.getfrom()) + "," + std::to_string(c.getfrom2()) + "," +
               std::to_string(c.getto()) + "," + std::to_string(c.getto2());
    }
};

TEST_F(ConvertParse, Forms)
{
    // A form is a base number plus an offset: date is 12, 13 or 14 for short, abbreviated and
    // long, time is 8, 9 or 10. The word english adds 1000 and system adds 2000, so long system
    // time is 10 + 2000 = 2010. A clause that is absent stays 0, and "long date and time" gives
    // 14,8 because long does not carry over to the second form.
    struct Case {
        const char *line;
        const char *expected;
    } cases[] = {
        {"convert x to seconds", "0,0,5,0"},
        {"convert x to secs", "0,0,5,0"},
        {"convert x relative seconds", "0,0,5,0"},
        {"convert x rel dateItems", "0,0,6,0"},
        {"convert x to date", "0,0,12,0"},
        {"convert x to short date", "0,0,12,0"},
        {"convert x to abbreviated date", "0,0,13,0"},
        {"convert x to abbr date", "0,0,13,0"},
        {"convert x to abbrev time", "0,0,9,0"},
        {"convert x to long date", "0,0,14,0"},
        {"convert x to detailed time", "0,0,10,0"},
        {"convert x to time", "0,0,8,0"},
        {"convert x to short time", "0,0,8,0"},
        {"convert x to internet date", "0,0,15,0"},
        {"convert x to internet time", "0,0,11,0"},
        {"convert x to long english date", "0,0,1014,0"},
        {"convert x to english long date", "0,0,1014,0"},
        {"convert x to system date", "0,0,2012,0"},
        {"convert x from internet date to long system date and long system time", "15,0,2014,2010"},
        {"convert x from date and time to seconds", "12,8,5,0"},
        {"convert x from english short date and long time to dateitems", "1012,1010,6,0"},
        {"convert x to long date and time", "0,0,14,8"},
        {"convert x to english date and system time", "0,0,1012,2008"},
        {"convert \"3/14/07\" to seconds", "0,0,5,0"},
        {"convert the date to long date", "0,0,14,0"},
        {"convert x to long date and", "0,0,14,0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compile(c.line), c.expected) << c.line;
}

TEST_F(ConvertParse, Errors)
{
    // A format that breaks off at the end of the line gives 60, while a word that is no format
    // gives 61. A line with a container but no target format gives 62, even with a from clause.
    // When the container itself fails, the expression's own code comes before the statement's 59.
    struct Case {
        const char *line;
        const char *expected;
    } cases[] = {
        {"convert x to short and date", "error 58"},
        {"convert x to english and date", "error 58"},
        {"convert x to", "error 60"},
        {"convert x from to seconds", "error 61"},
        {"convert x to blue", "error 61"},
        {"convert x to short", "error 60"},
        {"convert x seconds", "error 62"},
        {"convert x", "error 62"},
        {"convert x from date", "error 62"},
        {"convert", "error 114 59"},
        {"convert to seconds", "error 117 59"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compile(c.line), c.expected) << c.line;
}

} // namespace
