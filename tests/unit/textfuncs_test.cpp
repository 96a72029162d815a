// The call forms of the text, value and chunk offset functions: each malformed call records
// the function's own parse error after the argument reader's.

#include "error.h"
#include "expression.h"
#include "kxstring.h"
#include "scriptpoint.h"
#include "support/errorlists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

class TextFunctionParse : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { openerrorlists(); }
    void SetUp() override { clearerrorlists(); }
};

struct BadCall {
    const char *text;
    const char *code; // the function's own code, which must be among the recorded ones
};

// Parses text as an expression and answers whether the parse error list holds code.
bool recorded(const char *text, const std::string &code, std::string &all)
{
    KXperror->clear();
    KXScriptPoint sp(nullptr, nullptr, text);
    KXExpression *root = nullptr;
    sp.parseexp(false, false, &root);
    delete root;
    all = errorcodes(KXperror);
    std::string spaced = " " + all + " ";
    return spaced.find(" " + code + " ") != std::string::npos;
}

TEST_F(TextFunctionParse, EachFunctionReportsItsOwnCode)
{
    const BadCall cases[] = {
        {"length()", "213"},         {"the length", "213"},    {"toLower(1,2)", "420"},
        {"toUpper()", "422"},        {"charToNum()", "31"},    {"numToChar()", "257"},
        {"byteToNum()", "475"},      {"numToByte()", "474"},   {"isNumber()", "207"},
        {"baseConvert(1,2)", "27"},  {"isoToMac()", "208"},    {"macToIso()", "227"},
        {"uniEncode(1,2,3)", "432"}, {"uniDecode()", "432"},   {"base64Encode()", "26"},
        {"base64Decode()", "25"},    {"urlEncode()", "438"},   {"urlDecode()", "437"},
        {"kxencrypt()", "96"},       {"offset(1)", "258"},     {"itemOffset(1,2,3,4)", "258"},
        {"lineOffset()", "258"},     {"wordOffset(1)", "258"},
    };
    for (const BadCall &c : cases) {
        std::string all;
        EXPECT_TRUE(recorded(c.text, c.code, all)) << c.text << ": " << all;
    }
}

TEST_F(TextFunctionParse, ValueReadsItsOwnArguments)
{
    const BadCall cases[] = {
        {"value", "124"},              // no "(" and no "the"
        {"value(", "440"},             // no expression
        {"value(1", "125"},            // neither ")" nor ","
        {"value(1 2)", "125"},         // anything else after the expression
        {"value(1, +)", "441"},        // not an object reference
        {"value(1, this card", "125"}, // no ")" after the reference
        {"the value of", "440"},       // no factor after "of"
    };
    for (const BadCall &c : cases) {
        std::string all;
        EXPECT_TRUE(recorded(c.text, c.code, all)) << c.text << ": " << all;
    }
    for (const char *good : {"value(1)", "value(1, this card)", "the value of 1", "value(1 & 2)"}) {
        std::string all;
        recorded(good, "0", all);
        EXPECT_EQ(all, "") << good;
    }
}

} // namespace
