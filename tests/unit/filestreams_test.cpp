// open, close, read, write and seek: the parse errors of each form. (What they do to files is
// shown by the script tests in tests/scripts/files.)

#include "error.h"
#include "handler.h"
#include "openclose.h"
#include "readwrite.h"
#include "scriptpoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Feeds single script lines to the statement parsers and compares the newest error code in
// KXperror with a table of expected codes. Each test calls compile with a statement class; compile
// empties the list, consumes the command word, parses the rest and on failure has lastcode cut the
// code out of the list. The fixture owns KXperror, so a list exists from before a test's first
// parse until after its last. Earlier entries in the list are not compared, so a row fixes just
// the final code.
std::string text(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

// The code of the last entry of an error list.
std::string lastcode(KXError *list)
{
    // Entries are separated by newlines and start with their code, so "124,1,2\n900,1,2" gives
    // "900". An empty list gives "", which matches no expected code.
    std::string all = text(list->getsvalue());
    size_t start = all.rfind('\n');
    start = start == std::string::npos ? 0 : start + 1;
    return all.substr(start, all.find(',', start) - start);
}

class FileStreamsTest : public ::testing::Test
{
  protected:
    void SetUp() override { KXperror = new KXError; }
    void TearDown() override
    {
        delete KXperror;
        KXperror = nullptr;
    }

    // Compiles one line: reads the command word, then lets the statement parse the rest; the
    // code of the last parse error, or "ok".
    template <class S> std::string compile(const char *line)
    {
        // Without this, a failing parse that added no entry would be credited with the code of an
        // earlier row.
        KXperror->clear();
        std::string script(line);
        KXHandler handler(HT_MESSAGE);
        KXScriptPoint sp(nullptr, nullptr, script.c_str());
        sp.sethandler(&handler);
        Symbol_type type;
        // The statement's parse starts behind its own command word, so the word has to be taken
        // off first; its type is not needed.
        sp.next(type);
        S s;
        if (s.parse(sp) == PS_NORMAL)
            return "ok";
        return lastcode(KXperror);
    }
};

struct Case {
    const char *line;
    const char *code;
};

TEST_F(FileStreamsTest, OpenAndCloseParseErrors)
{
    // The mode is optional, but once "for" is written one must follow: "for text" alone gives the
    // same 263 as a bare "for", while an unknown word in either place gives 260.
    const Case opens[] = {
        {"open", "264"},
        {"open file", "261"},
        {"open file f for", "263"},
        {"open file f for text", "263"},
        {"open file f for sideways", "260"},
        {"open file f for binary sideways", "260"},
        {"open file f", "ok"},
        {"open file f for binary append", "ok"},
        {"open driver f for text update", "ok"},
    };
    for (const Case &c : opens)
        EXPECT_EQ(compile<KXOpen>(c.line), c.code) << c.line;
    const Case closes[] = {
        {"close", "52"},
        {"close file", "51"},
        {"close file f", "ok"},
    };
    for (const Case &c : closes)
        EXPECT_EQ(compile<KXClose>(c.line), c.code) << c.line;
}

TEST_F(FileStreamsTest, ReadWriteAndSeekParseErrors)
{
    // A file needs a "for" or "until" part (310 without one), and each of those needs its operand
    // (306). With stdin no name follows, so "until" comes directly after it.
    const Case reads[] = {
        {"read file f for 1", "311"},
        {"read from", "313"},
        {"read from nowhere f for 1", "309"},
        {"read from file", "308"},
        {"read from file f at", "305"},
        {"read from file f", "310"},
        {"read from file f over 1", "312"},
        {"read from file f for", "306"},
        {"read from file f until", "306"},
        {"read from file f for 1 in", "449"},
        {"read from file f at 3 for 2 int2 in 5 seconds", "ok"},
        {"read from stdin until return", "ok"},
    };
    for (const Case &c : reads)
        EXPECT_EQ(compile<KXRead>(c.line), c.code) << c.line;
    const Case writes[] = {
        {"write", "454"},
        {"write 1 file f", "457"},
        {"write 1 to", "458"},
        {"write 1 to nowhere f", "456"},
        {"write 1 to file", "455"},
        {"write 1 to file f at", "453"},
        {"write \"1,2\" to file f at 4 as uint2", "ok"},
        {"write 1 to stdout", "ok"},
    };
    for (const Case &c : writes)
        EXPECT_EQ(compile<KXWrite>(c.line), c.code) << c.line;
    // Besides "to", the forms "relative" and "from" are accepted; all of them need "in", a known
    // object kind and a name.
    const Case seeks[] = {
        {"seek", "362"},
        {"seek over 1 in file f", "357"},
        {"seek to", "360"},
        {"seek to 1", "361"},
        {"seek to 1 in", "363"},
        {"seek to 1 in process f", "359"},
        {"seek to 1 in file", "358"},
        {"seek relative -1 in file f", "ok"},
        {"seek from 2 in file f", "ok"},
    };
    for (const Case &c : seeks)
        EXPECT_EQ(compile<KXSeek>(c.line), c.code) << c.line;
}

} // namespace
