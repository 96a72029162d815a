// Property expressions: the parse forms (adjectives, counts, custom and keyed properties, the
// settings of the engine), their parse errors with positions, the quiet trial reading in the
// expression parser, reading and setting object properties through references against a small
// stack built in memory, the set command's errors, and menu-item markers.

#include "card.h"
#include "chunk.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "factory.h"
#include "handler.h"
#include "property.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "set.h"
#include "stack.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The pointer is checked because a KXString may carry a null sptr, from which std::string must not
// be built. The length is passed on, so a value with zero bytes inside keeps them.
std::string str(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

using kxtest::codes;

// A button stand-in: a control of the button kind whose text is its menu.
class MenuButton : public KXControl
{
  public:
    // Holds the raw menu, one item per line. A test writes it directly before running a script and
    // compares it afterwards, so the markers "(" and "!" are seen exactly as the engine wrote
    // them.
    std::string text;
    Chunk_term gettype() const override { return CT_BUTTON; }
    // Answers for the text alone and hands every other property to KXControl, so the name and the
    // rectangle behave as on an ordinary control.
    Exec_stat getprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &index,
                      bool effective) override
    {
        if (which != P_TEXT)
            return KXControl::getprop(partid, which, ep, index, effective);
        ep.copysvalue(text.data(), uint32_t(text.size()));
        return ES_NORMAL;
    }
    // The counterpart of getprop: the new text replaces the member whole and nothing is parsed. A
    // change to one menu item therefore arrives here as the complete new menu.
    Exec_stat setprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &name,
                      const KXString &index, bool effective) override
    {
        if (which != P_TEXT)
            return KXControl::setprop(partid, which, ep, name, index, effective);
        text = str(ep.getsvalue());
        return ES_NORMAL;
    }
};

// The common ground of the tests: a stack "Main" with three cards, two controls on the first card
// and one handler to hold local variables. Tests go through parse for a bare property, value for
// an expression that is also run, or runset for a whole set statement; all three take their script
// point from lexer.
class PropertyTest : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;
    std::vector<KXCard *> cards;
    KXControl *one = nullptr;
    MenuButton *menu = nullptr;
    // Every script point of a test shares this handler, so a local variable created by one parse
    // is known to the next. It is made anew for each test.
    std::unique_ptr<KXHandler> handler;
    // The script points are given the characters of these strings, not the strings themselves.
    // Each string has its own allocation because a short std::string may keep its characters
    // inside the object, and growth of the vector would then move them.
    std::vector<std::unique_ptr<std::string>> scripts;
    // Allocated one by one so that references handed out by lexer stay valid when more are added;
    // HiliteMarkers holds three at once. Declared after handler and scripts, so the points are
    // destroyed before what they refer to.
    std::vector<std::unique_ptr<KXScriptPoint>> points;

    void SetUp() override
    {
        // With this off, an undeclared word may serve as a variable or as its own text, which the
        // tests of "name" and "the name" depend on.
        KXexplicitvariables = false;
        KXlockmessages = true;
        kxtest::openengine(false);
        stack = kxtest::liststack("Main");
        KXdefaultstackptr = stack;
        cards = kxtest::numberedcards(stack, 3);
        one = new KXControl;
        // Both controls are named first, then put into the stack's list, then placed on the first
        // card. The fixture keeps plain pointers and does not delete them itself.
        one->setname_cstring("one");
        stack->appendcontrol(one);
        cards[0]->newcontrol(one, false);
        menu = new MenuButton;
        menu->setname_cstring("Menu");
        stack->appendcontrol(menu);
        cards[0]->newcontrol(menu, false);
        handler = std::make_unique<KXHandler>(HT_MESSAGE);
    }
    void TearDown() override
    {
        kxtest::closeengine(false);
        // These are globals, and a failing ASSERT leaves a test early, so they are put back here
        // and not at the end of the tests that touch them.
        KXexplicitvariables = false;
        KXerrorlock = 0;
    }

    // Returns a script point over its own kept copy of the text, positioned before the first word.
    // The reference is good until the end of the test.
    KXScriptPoint &lexer(const char *text)
    {
        scripts.push_back(std::make_unique<std::string>(text));
        points.push_back(std::make_unique<KXScriptPoint>(stack, nullptr, scripts.back()->c_str()));
        points.back()->sethandler(handler.get());
        return *points.back();
    }
    // Parses a property from text that begins with "the" (the word is read first).
    std::unique_ptr<KXProperty> parse(const char *text, Parse_stat *stat)
    {
        KXScriptPoint &sp = lexer(text);
        Symbol_type st;
        EXPECT_EQ(sp.next(st), PS_NORMAL);
        auto p = std::make_unique<KXProperty>();
        *stat = p->parse(sp, true);
        // The property comes back even when parsing failed, so the caller must look at stat before
        // relying on its fields.
        return p;
    }
    // Parses a whole expression and evaluates it: the value's text, or "ERROR".
    std::string value(const char *text)
    {
        KXExpression *e = nullptr;
        KXScriptPoint &sp = lexer(text);
        if (sp.parseexp(false, true, &e) != PS_NORMAL) {
            // A failed parse may have left part of an expression behind; deleting a null pointer
            // does no harm.
            delete e;
            // The prefix keeps a parse failure, such as "PARSE 118", apart from "ERROR", which
            // means that the text parsed and failed when run.
            return "PARSE " + codes(KXperror);
        }
        std::unique_ptr<KXExpression> owned(e);
        KXExecPoint ep(stack);
        if (e->eval(ep) != ES_NORMAL)
            return "ERROR";
        return str(ep.getsvalue());
    }
    // Parses and runs a set statement: true when it ran.
    bool runset(const char *text, Parse_stat *pstat = nullptr)
    {
        KXScriptPoint &sp = lexer(text);
        Symbol_type st;
        EXPECT_EQ(sp.next(st), PS_NORMAL); // "set"
        KXSet set;
        Parse_stat ps = set.parse(sp);
        if (pstat != nullptr)
            *pstat = ps;
        if (ps != PS_NORMAL)
            return false;
        KXExecPoint ep(stack);
        return set.exec(ep) == ES_NORMAL;
    }
};

// ---- 1. parse forms -------------------------------------------------------------------------

struct FormCase {
    const char *text;
    // For an object property this is the property's number, with the adjective already worked in:
    // short, abbreviated and long name give 195, 196 and 197. For a function it carries the form
    // asked for: long is 3, and the long english date is 1003, the long system time 2003.
    uint32_t which;
    uint32_t function;
    // The kind of thing counted by "the number of". It is zero in "the number of card 2", which
    // asks for that card's own number and counts nothing.
    int ptype;
    // The layer a count is limited to, in the same numbering as ptype: 45 is the kind in "the
    // number of cards" and the layer in "the number of card buttons".
    int pscope;
    // Tells a setting of the engine from a property of an object: "the textfont" and "the textfont
    // of card 1" share the number 275 and differ only here.
    bool hastarget;
};

TEST_F(PropertyTest, ParseForms)
{
    const FormCase cases[] = {
        {"the long name of button 1", 197, 0, 0, 0, true},
        {"the short name of card 1", 195, 0, 0, 0, true},
        {"the abbreviated id of card 1", 200, 0, 0, 0, true},
        {"the abbr name of card 1", 196, 0, 0, 0, true},
        {"the short owner of card 1", 329, 0, 0, 0, true},
        {"the long owner of card 1", 331, 0, 0, 0, true},
        {"the long date", 3, F_DATE, 0, 0, false},
        {"the english date", 1006, F_DATE, 0, 0, false},
        {"the long english date", 1003, F_DATE, 0, 0, false},
        {"the system date", 2007, F_DATE, 0, 0, false},
        {"the long system time", 2003, F_TIME, 0, 0, false},
        {"the internet date", 4, F_DATE, 0, 0, false},
        {"the long internet date", 4, F_DATE, 0, 0, false},
        {"the long seconds", 3, F_SECONDS, 0, 0, false},
        {"the working screenrect", 1008, F_SCREENRECT, 0, 0, false},
        {"the working screenrects", 1003, F_SCREENRECT, 0, 0, false},
        {"the number of card buttons", 203, 0, 49, 45, true},
        {"the number of bg fields", 203, 0, 58, 44, true},
        {"the number of cards", 203, 0, 45, 0, true},
        {"the number of marked cards", 203, 0, 46, 0, true},
        {"the number of cards of stack \"Main\"", 203, 0, 45, 0, true},
        {"the number of lines of x", 203, 0, 61, 0, true},
        {"the number of card 2", 203, 0, 0, 0, true},
        {"the itemdelimiter", 12, 0, 0, 0, false},
        {"the textfont", 275, 0, 0, 0, false},
        {"the textfont of card 1", 275, 0, 0, 0, true},
        {"the lockscreen", 34, 0, 0, 0, false},
        {"the grid", 261, 0, 0, 0, false},
        {"the rect of control 1", 241, 0, 0, 0, true},
        {"the rect (control 1)", 241, 0, 0, 0, true},
        {"the ucolor of me", 332, 0, 0, 0, true},
        {"the customkeys of card 1", 334, 0, 0, 0, true},
        {"the dragdata", 115, 0, 0, 0, false},
        {"the tool", 143, 0, 0, 0, false},
        {"the tool()", 143, 0, 0, 0, false},
        {"the marked of card 1", 363, 0, 0, 0, true},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so the codes printed on a failure belong to that case alone.
        KXperror->clear();
        Parse_stat stat;
        auto p = parse(c.text, &stat);
        EXPECT_EQ(stat, PS_NORMAL) << codes(KXperror);
        EXPECT_EQ(p->which, c.which);
        EXPECT_EQ(p->function, c.function);
        EXPECT_EQ(int(p->ptype), c.ptype);
        EXPECT_EQ(int(p->pscope), c.pscope);
        EXPECT_EQ(p->target != nullptr, c.hastarget);
    }
}

TEST_F(PropertyTest, ParseKeysEffectiveAndCustomNames)
{
    Parse_stat stat;
    auto p = parse("the effective textfont of card 1", &stat);
    ASSERT_EQ(stat, PS_NORMAL);
    // The word "effective" sets a flag of its own and leaves the property number unchanged.
    EXPECT_EQ(p->effective, 1);
    EXPECT_EQ(p->which, uint32_t(P_TEXTFONT));

    p = parse("the uColor[\"dark\"] of me", &stat);
    ASSERT_EQ(stat, PS_NORMAL);
    EXPECT_EQ(p->which, uint32_t(P_CUSTOM));
    // The name keeps the capitals it was written with.
    EXPECT_EQ(str(p->customprop), "uColor");
    ASSERT_NE(p->customindex, nullptr);

    p = parse("the dragdata[\"text\"]", &stat);
    ASSERT_EQ(stat, PS_NORMAL);
    // A built-in property can take a key too, and needs no "of" after it.
    ASSERT_NE(p->customindex, nullptr);

    // A variable the handler knows names the custom property.
    KXVarref *ref = nullptr;
    // The variable must exist before the parse: the parser then takes the word as a variable
    // holding the property's name, where "ucolor" above is itself the name. The reference handed
    // back is not needed and is the caller's to delete.
    ASSERT_EQ(handler->newvar(KXString("pname"), KXString(), &ref), PS_NORMAL);
    delete ref;
    p = parse("the pname of me", &stat);
    ASSERT_EQ(stat, PS_NORMAL);
    EXPECT_EQ(p->which, uint32_t(P_CUSTOM_VAR));
    EXPECT_NE(p->customvar, nullptr);
}

// A custom property word without "of" fails quietly, leaving the words to the caller.
TEST_F(PropertyTest, CustomWithoutOfFailsWithoutError)
{
    Parse_stat stat;
    auto p = parse("the ucolor + 1", &stat);
    // With nothing recorded, the returned status is the only sign of the failure.
    EXPECT_EQ(stat, PS_ERROR);
    EXPECT_EQ(codes(KXperror), "");
}

// ---- 2. parse errors --------------------------------------------------------------------------

struct ErrorCase {
    const char *text;
    const char *error; // "code,line,column"
};

// The position is that of the word at fault: in "the long random" it is column 10, where "random"
// starts. When the text ends too soon it is the last word read, so "the long" reports column 5.
TEST_F(PropertyTest, ParseErrorsWithPositions)
{
    const ErrorCase cases[] = {
        {"the", "295,1,1"},
        {"the of", "296,1,5"},
        {"the internet time", "122,1,14"},
        {"the english screenrect", "122,1,13"},
        {"the long random", "144,1,10"},
        {"the long zzz", "145,1,10"},
        {"the long", "146,1,5"},
        {"the long rect", "292,1,10"},
        {"the long name of", "294,1,15"},
        {"the name", "297,1,5"},
        {"the number of lines", "293,1,15"},
        {"the number of lines foo", "298,1,21"},
        {"the dragdata[", "442,1,13"},
        {"the dragdata[1 +", "442,1,16"},
        {"the dragdata[1 x", "443,1,16"},
        {"the tool(x", "125,1,10"},
        {"the customkeys[1 x of card 1", "291,1,18"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        KXperror->clear();
        Parse_stat stat;
        auto p = parse(c.text, &stat);
        EXPECT_EQ(stat, PS_ERROR);
        // The list holds one error per line. The search for the last line starts two characters
        // from the end, to step over a closing newline: from "a\nb\n" it takes "b\n", and a list
        // of one line is taken whole.
        std::string all = str(KXperror->getsvalue());
        // The property's own line comes last, after those of a failing key expression.
        std::string first = all.substr(
            all.rfind('\n', all.size() - 2) == std::string::npos ? 0 : all.rfind('\n', all.size() - 2) + 1);
        if (!first.empty() && first.back() == '\n')
            first.pop_back();
        // Compare code, line and column; the token that follows is the lexer's.
        size_t c1 = first.find(','), c2 = first.find(',', c1 + 1), c3 = first.find(',', c2 + 1);
        // Cuts before the third comma, so "144,1,10,random" becomes "144,1,10". With fewer commas
        // the whole line is compared.
        std::string head = first.substr(0, c3);
        EXPECT_EQ(head, c.error) << all;
    }
}

// ---- 3. the expression parser's quiet trial ---------------------------------------------------

TEST_F(PropertyTest, PropertyWordsReadAnotherWayRecordNoErrors)
{
    // "name" alone is an ordinary variable (a new local holding its own name).
    {
        KXExpression *e = nullptr;
        ASSERT_EQ(lexer("name").parseexp(false, true, &e), PS_NORMAL);
        std::unique_ptr<KXExpression> owned(e);
        // Even a lone word comes back as a KXProperty; it has a variable and no target.
        KXProperty *p = dynamic_cast<KXProperty *>(e);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p->customvar, nullptr);
        EXPECT_EQ(p->target, nullptr);
        KXVarref *ref = nullptr;
        // Shows that parsing alone created the local, since the expression has not been evaluated.
        // The handler keeps it for the rest of this test.
        EXPECT_EQ(handler->findvar(KXString("name"), &ref), PS_NORMAL);
        delete ref;
    }
    EXPECT_EQ(codes(KXperror), "");
    // "the name" without "of" fails as a property; the word serves as a value, no error kept.
    EXPECT_EQ(value("the name"), "name");
    EXPECT_EQ(codes(KXperror), "");
    // The lock is a global count, so a trial that did not release it would affect later parses as
    // well.
    EXPECT_EQ(KXerrorlock, 0);
    // With explicitVariables the word cannot serve as a value.
    KXexplicitvariables = true;
    EXPECT_EQ(value("the name"), "PARSE 118");
    EXPECT_EQ(KXerrorlock, 0);
}

// The expected "ERROR", as opposed to "PARSE" with codes, shows that the line is accepted by the
// parser and fails only when run.
TEST_F(PropertyTest, UnknownWordAfterTheThatIsNoPropertyCallsAUserFunction)
{
    // Not a property: the word names a user-defined function called without arguments; no
    // handler of that name exists, so running it fails.
    EXPECT_EQ(value("the zork"), "ERROR");
    EXPECT_EQ(KXerrorlock, 0);
}

// ---- 4. reading object properties ----------------------------------------------------------------

TEST_F(PropertyTest, ReadsObjectPropertiesThroughReferences)
{
    EXPECT_EQ(value("the short name of card 2"), "c2");
    // Without an adjective the name comes with its kind and in quotes, as opposed to the bare name
    // of the short form.
    EXPECT_EQ(value("the name of card 2"), "card \"c2\"");
    EXPECT_EQ(value("the short name of control \"one\""), "one");
    EXPECT_EQ(value("the short name of stack \"Main\""), "Main");
    // The count is a factor: what follows it is not part of the counted text.
    EXPECT_EQ(value("the number of lines of (\"a\" & return & \"b\")"), "2");
    // "a,b" has two items and "x" is then joined to the count. Had the count taken in the whole
    // rest, it would have seen "a,bx", also two items, and given "2".
    EXPECT_EQ(value("the number of items of \"a,b\" & \"x\""), "2x");
}

TEST_F(PropertyTest, ReadFailuresAddTheirLines)
{
    // No such card: the reference's error, then the chunk's 77 and the property's 456.
    KXeerror->clear();
    EXPECT_EQ(value("the short name of card 9"), "ERROR");
    // Searched and not compared whole, because the codes of the failing card reference come before
    // these two.
    std::string c = codes(KXeerror);
    EXPECT_NE(c.find("77 456"), std::string::npos) << c;
}

TEST_F(PropertyTest, AdjectiveTimesWholeExceptInTheLongForm)
{
    std::string l = value("the long seconds");
    EXPECT_NE(l.find('.'), std::string::npos) << l;
    std::string s = value("the short seconds");
    EXPECT_EQ(s.find('.'), std::string::npos) << s;
    // The number also catches a failed read: "ERROR" has no point in it either, but stod throws on
    // it.
    EXPECT_GT(std::stod(s), 1e9);
    std::string t = value("the abbreviated ticks");
    EXPECT_EQ(t.find('.'), std::string::npos) << t;
    // A tick is a sixtieth of a second, hence sixty times the bound used for the seconds.
    EXPECT_GT(std::stod(t), 60 * 1e9);
    std::string m = value("the short milliseconds");
    EXPECT_EQ(m.find('.'), std::string::npos) << m;
}

// ---- 5. set -----------------------------------------------------------------------------------

TEST_F(PropertyTest, SetAndReadBackGeometryAndName)
{
    EXPECT_TRUE(runset("set the rect of control \"one\" to \"10,20,110,70\"")) << codes(KXeerror);
    EXPECT_EQ(value("the rect of control \"one\""), "10,20,110,70");
    // The rectangle is left, top, right, bottom, so the width is 110 - 10 = 100.
    EXPECT_EQ(value("the width of control \"one\""), "100");
    EXPECT_TRUE(runset("set name of card 3 to \"third\"")) << codes(KXeerror);
    EXPECT_EQ(value("the short name of card 3"), "third");
}

TEST_F(PropertyTest, SetClearsTheResult)
{
    // The test puts its own variable in place of the global result. It must be put back before the
    // local one goes out of scope, so the checks between are EXPECT, which do not leave the test.
    KXVariable *saved = KXresult;
    KXVariable result{KXString("result")};
    KXresult = &result;
    result.value.assign_string(KXString("old"));
    EXPECT_TRUE(runset("set the rect of control 1 to \"0,0,10,10\""));
    EXPECT_TRUE(result.value.isundefined());
    KXresult = saved;
}

TEST_F(PropertyTest, SetRefusedValueCarriesTheValue)
{
    KXeerror->clear();
    EXPECT_FALSE(runset("set the rect of control 1 to \"abc\""));
    // The object's refusal, the chunk's 90, the property's 449 and the statement's 535.
    EXPECT_EQ(codes(KXeerror), "356 90 449 535");
    std::string all = str(KXeerror->getsvalue());
    // Column 5 is the word "the", where the property starts, and column 1 is "set". Both lines
    // carry the refused value as their last field.
    EXPECT_NE(all.find("449,1,5,abc"), std::string::npos) << all;
    EXPECT_NE(all.find("535,1,1,abc"), std::string::npos) << all;
}

TEST_F(PropertyTest, SetOnMissingObject)
{
    KXeerror->clear();
    EXPECT_FALSE(runset("set the rect of control 9 to \"1,1,2,2\""));
    std::string c = codes(KXeerror);
    // The same 77 as when reading, followed by the property's code for setting, 449 in place of
    // 456, and then the statement's.
    EXPECT_NE(c.find("77 449 535"), std::string::npos) << c;
}

TEST_F(PropertyTest, SetParseErrors)
{
    // An empty list of codes marks a line that must parse: "relative" is accepted in place of
    // "to", and "the" may be left out. Where two codes are given, the inner parser's comes first.
    const struct {
        const char *text;
        const char *codes;
    } cases[] = {
        {"set the rect of control 1 \"abc\"", "375"},
        {"set the rect of control 1 to", "114 372"},
        {"set the of to 1", "296 373"},
        {"set the rect of control 1 relative \"1,2,3,4\"", ""},
        {"set rect of control 1 to \"1,2,3,4\"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        KXperror->clear();
        Parse_stat ps;
        // Lines that parse are also run, but the outcome of the run is not checked here.
        runset(c.text, &ps);
        EXPECT_EQ(codes(KXperror), c.codes);
        EXPECT_EQ(ps, c.codes[0] == '\0' ? PS_NORMAL : PS_ERROR);
    }
}

TEST_F(PropertyTest, SetValueFailureIs534)
{
    KXeerror->clear();
    EXPECT_FALSE(runset("set the rect of control 1 to the short name of card 9"));
    std::string c = codes(KXeerror);
    // The outermost code is the last one recorded, so the final three characters are enough. An
    // empty list would make substr throw and fail the test.
    EXPECT_EQ(c.substr(c.size() - 3), "534") << c;
}

// ---- 6. menu items ------------------------------------------------------------------------------

TEST_F(PropertyTest, DisableAndEnableMenuItems)
{
    menu->text = "Cut\nCopy\nPaste";
    EXPECT_TRUE(runset("set the enabled of line 2 of button \"Menu\" to false")) << codes(KXeerror);
    // A disabled item is marked by "(" in front of its text; the other lines must come through
    // unchanged.
    EXPECT_EQ(menu->text, "Cut\n(Copy\nPaste");
    // Twice leaves one "(".
    EXPECT_TRUE(runset("set the disabled of line 2 of button \"Menu\" to true"));
    EXPECT_EQ(menu->text, "Cut\n(Copy\nPaste");
    // The value is read without regard to capitals, and enabling takes the marker away again.
    EXPECT_TRUE(runset("set the enabled of line 2 of button \"Menu\" to TRUE"));
    EXPECT_EQ(menu->text, "Cut\nCopy\nPaste");
}

TEST_F(PropertyTest, HiliteMarkers)
{
    menu->text = "!nBold\n!uItalic\nPlain";
    // Calls changeprop on a parsed chunk directly, without a set statement, so the change of
    // marker is tested alone.
    KXChunk ref(0);
    KXScriptPoint &sp = lexer("line 1 of button \"Menu\"");
    ASSERT_EQ(ref.parse(sp, false), PS_NORMAL);
    KXExecPoint ep(stack);
    EXPECT_EQ(ref.changeprop(ep, P_HILITE, true), ES_NORMAL);
    EXPECT_EQ(menu->text, "!cBold\n!uItalic\nPlain");
    EXPECT_EQ(ref.changeprop(ep, P_HILITE, false), ES_NORMAL);
    EXPECT_EQ(menu->text, "!nBold\n!uItalic\nPlain");

    KXChunk ref2(0);
    KXScriptPoint &sp2 = lexer("line 2 of button \"Menu\"");
    ASSERT_EQ(ref2.parse(sp2, false), PS_NORMAL);
    EXPECT_EQ(ref2.changeprop(ep, P_HILITE, true), ES_NORMAL);
    EXPECT_EQ(menu->text, "!nBold\n!rItalic\nPlain");

    // An item without a marker is unchanged.
    KXChunk ref3(0);
    KXScriptPoint &sp3 = lexer("line 3 of button \"Menu\"");
    ASSERT_EQ(ref3.parse(sp3, false), PS_NORMAL);
    // Having no marker to change still counts as success.
    EXPECT_EQ(ref3.changeprop(ep, P_HILITE, true), ES_NORMAL);
    EXPECT_EQ(menu->text, "!nBold\n!rItalic\nPlain");
}

TEST_F(PropertyTest, MenuItemErrors)
{
    menu->text = "Cut\nCopy";
    KXeerror->clear();
    EXPECT_FALSE(runset("set the enabled of line 1 of button \"Menu\" to \"maybe\""));
    std::string all = str(KXeerror->getsvalue());
    // Only the first line is compared, since the outer levels add theirs after it. Line and column
    // are both 0 here, and the refused value follows them.
    EXPECT_EQ(all.substr(0, all.find('\n')), "352,0,0,maybe");
    // The value is refused before the menu is written, so no half-made change remains.
    EXPECT_EQ(menu->text, "Cut\nCopy");
    // A text chunk of an object that is neither a field nor a button.
    KXeerror->clear();
    EXPECT_EQ(value("the textfont of line 1 of card 1"), "ERROR");
    EXPECT_EQ(codes(KXeerror).substr(0, 2), "65");
}

// ---- 7. quiet resolution --------------------------------------------------------------------------

TEST_F(PropertyTest, GetObjResolvesQuietly)
{
    KXExecPoint ep(stack);
    ep.setsvalue(KXString("card 2"));
    // The text is taken from the exec point and resolved to the object; the vector counts from 0,
    // so card 2 is cards[1].
    EXPECT_EQ(KXProperty::getobj(ep), cards[1]);
    KXeerror->clear();
    KXperror->clear();
    ep.setsvalue(KXString("card 99"));
    // The two failures differ: "card 99" is well formed but names no card, while "of of of" cannot
    // be parsed. Both give null, and neither the run-time nor the parse error list may gain an
    // entry.
    EXPECT_EQ(KXProperty::getobj(ep), nullptr);
    ep.setsvalue(KXString("of of of"));
    EXPECT_EQ(KXProperty::getobj(ep), nullptr);
    EXPECT_EQ(codes(KXeerror), "");
    EXPECT_EQ(codes(KXperror), "");
    EXPECT_EQ(KXerrorlock, 0);
}

} // namespace
