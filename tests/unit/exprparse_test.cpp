// The expression parser: tree shapes (precedence and associativity), evaluation of the trees,
// literals and constants, parse errors with their positions, the error lock, the argument-list
// helpers of built-in functions and the value comparison.

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "kxstring.h"
#include "literal.h"
#include "operators.h"
#include "scriptpoint.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

// Error lists, the error lock and the explicit-variables switch are globals that the parser and
// evaluator work with, so this fixture puts them into a known state before each test. Tests then
// compare the whole text of a list instead of searching it.
class ExprTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        KXU_initcasetables();
        // The lists are created only when none exist yet, so another suite in the same process can
        // have made them first; nothing here deletes them.
        if (KXperror == nullptr)
            KXperror = new KXError;
        if (KXeerror == nullptr)
            KXeerror = new KXError;
    }
    // The lock is forced back to 0 as well, because a test that stops between raising and lowering
    // it would leave later tests recording no errors.
    void SetUp() override
    {
        KXperror->clear();
        KXeerror->clear();
        KXerrorlock = 0;
        KXexplicitvariables = false;
    }
    // Some tests switch explicit variables on and never switch it off themselves. Doing it here
    // also covers a test that a failed ASSERT ends early.
    void TearDown() override { KXexplicitvariables = false; }

    static std::string perrors()
    {
        const KXString &s = KXperror->getsvalue();
        return std::string(s.sptr, s.length);
    }
    static std::string eerrors()
    {
        const KXString &s = KXeerror->getsvalue();
        return std::string(s.sptr, s.length);
    }
};

// Copies by length instead of relying on a terminator. The string may be a view into the middle of
// a script, or contain a zero byte as the "null" constant does.
std::string str(const KXString &s)
{
    return std::string(s.sptr, s.length);
}

// The tree as a prefix form: leaves by their text, operators by their symbol, with "_" for an
// empty operand.
std::string shape(KXExpression *e)
{
    // A null operand becomes "_", which keeps it apart from an empty literal, shown as two single
    // quotes.
    if (e == nullptr)
        return "_";
    if (auto *l = dynamic_cast<KXLiteral *>(e))
        return "'" + str(l->gettext()) + "'";
    if (auto *c = dynamic_cast<KXConstant *>(e))
        return str(c->gettext());
    const char *name = "?";
    // The first matching cast wins, so a class derived from another one in this chain has to be
    // tested before its base. An operator that is missing from the chain prints as "?".
    if (dynamic_cast<KXGrouping *>(e))
        name = "group";
    else if (dynamic_cast<KXPlus *>(e))
        name = "+";
    else if (dynamic_cast<KXMinus *>(e))
        name = "-";
    else if (dynamic_cast<KXTimes *>(e))
        name = "*";
    else if (dynamic_cast<KXOver *>(e))
        name = "/";
    else if (dynamic_cast<KXPow *>(e))
        name = "^";
    else if (dynamic_cast<KXItem *>(e))
        name = ",";
    else if (dynamic_cast<KXConcatSpace *>(e))
        name = "&&";
    else if (dynamic_cast<KXConcat *>(e))
        name = "&";
    else if (dynamic_cast<KXNot *>(e))
        name = "not";
    else if (dynamic_cast<KXAnd *>(e))
        name = "and";
    else if (dynamic_cast<KXOr *>(e))
        name = "or";
    else if (dynamic_cast<KXEqual *>(e))
        name = "=";
    else if (dynamic_cast<KXLessThan *>(e))
        name = "<";
    else if (dynamic_cast<KXIs *>(e))
        name = "is";
    std::string s = std::string("(") + name;
    // A missing left operand is simply left out, which is how a unary minus, "(- 1)", differs from
    // a binary one. The right side is printed even when null, so a half-built tree shows up as "(-
    // 1 _)".
    if (e->left != nullptr)
        s += " " + shape(e->left);
    s += " " + shape(e->right);
    return s + ")";
}

// Owns the tree through the smart pointer, whatever the status says: a failed parse may still hand
// back a partial tree that has to be freed.
struct Parsed {
    Parse_stat stat;
    std::unique_ptr<KXExpression> root;
};

// With items true a comma joins values into a list; with items false it ends the expression. The
// script point dies on return while the tree lives on, and quoted literals point into the text, so
// the text must outlive the result. The tests pass string literals, which do.
Parsed parse(const char *text, bool single = false, bool items = true)
{
    KXScriptPoint sp(nullptr, nullptr, text);
    KXExpression *root = nullptr;
    Parse_stat stat = sp.parseexp(single, items, &root);
    return {stat, std::unique_ptr<KXExpression>(root)};
}

// An evaluation failure comes back as "<error>", so it shows as a plain text mismatch. The value
// is copied out before the local exec point that may hold it goes away. The tree must not be null.
std::string evaltext(KXExpression *e)
{
    KXExecPoint ep;
    if (e->eval(ep) != ES_NORMAL)
        return "<error>";
    return str(ep.getsvalue());
}

// ---------------------------------------------------------------------------------------------
// Precedence and associativity

struct ShapeCase {
    const char *text;
    const char *shape;
    const char *value;
};

TEST_F(ExprTest, PrecedenceAndAssociativityShapeAndValue)
{
    // Each row fixes the grouping and the result it leads to. "2 ^ 3 ^ 2" groups to the right: 3 ^
    // 2 is 9 and 2 ^ 9 is 512, where left grouping would give 64. Unary minus binds tighter than
    // "^", so "-2 ^ 2" is 4. The comma binds tighter than "&", so "1, 2 & 3" appends 3 to "1,2"
    // and gives "1,23".
    const ShapeCase cases[] = {
        {"2 + 3 * 4", "(+ 2 (* 3 4))", "14"},
        {"2 * 3 + 4", "(+ (* 2 3) 4)", "10"},
        {"(2 + 3) * 4", "(* (group (+ 2 3)) 4)", "20"},
        {"2 ^ 3 ^ 2", "(^ 2 (^ 3 2))", "512"},
        {"-2 ^ 2", "(^ (- 2) 2)", "4"},
        {"2 * -3", "(* 2 (- 3))", "-6"},
        {"10 - 2 - 3", "(- (- 10 2) 3)", "5"},
        {"8 / 2 / 2", "(/ (/ 8 2) 2)", "2"},
        {"2 * 3 ^ 2 + 1", "(+ (* 2 (^ 3 2)) 1)", "19"},
        {"\"a\" & \"b\" && \"c\"", "(&& (& 'a' 'b') 'c')", "ab c"},
        {"not true and false", "(and (not true) false)", "false"},
        {"false or true and false", "(or false (and true false))", "false"},
        {"1 < 2 = true", "(= (< 1 2) true)", "true"},
        {"1 + 2, 3", "(, (+ 1 2) 3)", "3,3"},
        {"1, 2 & 3", "(& (, 1 2) 3)", "1,23"},
        {"((1 + 2)) * 3", "(* (group (group (+ 1 2))) 3)", "9"},
        {"2 ^ (1 + 1) ^ 2", "(^ 2 (^ (group (+ 1 1)) 2))", "16"},
        {"(-1)", "(group (- 1))", "-1"},
        {"1 - -1", "(- 1 (- 1))", "2"},
        {"0.1 + 0.2 = 0.3", "(= (+ 0.1 0.2) 0.3)", "true"},
    };
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p = parse(c.text);
        // Has to be an ASSERT, since the evaluation below dereferences the root. A failure here
        // ends the whole test, not just this row.
        ASSERT_EQ(p.stat, PS_NORMAL) << perrors();
        EXPECT_EQ(shape(p.root.get()), c.shape);
        EXPECT_EQ(evaltext(p.root.get()), c.value);
        EXPECT_EQ(perrors(), "");
    }
}

TEST_F(ExprTest, CommaRuleOutsideAndInsideParentheses)
{
    // Where commas end expressions the parse stops before the comma...
    KXScriptPoint sp(nullptr, nullptr, "1 + 2, 3");
    KXExpression *root = nullptr;
    ASSERT_EQ(sp.parseexp(false, false, &root), PS_NORMAL);
    std::unique_ptr<KXExpression> owned(root);
    EXPECT_EQ(shape(root), "(+ 1 2)");
    Symbol_type type;
    // Reading the next symbol from the same script point shows that the parse looked at the comma
    // but did not consume it.
    ASSERT_EQ(sp.next(type), PS_NORMAL);
    EXPECT_EQ(type, ST_SEP);

    // ... but inside parentheses a comma always joins items.
    Parsed p = parse("(1, 2) & 3", false, false);
    // Items is false here too, yet the comma is accepted: the open parenthesis overrides the flag
    // until it is closed.
    ASSERT_EQ(p.stat, PS_NORMAL);
    EXPECT_EQ(shape(p.root.get()), "(& (group (, 1 2)) 3)");
    EXPECT_EQ(evaltext(p.root.get()), "1,23");
}

TEST_F(ExprTest, MissingOperandBeforeCommaIsAnEmptyLiteral)
{
    KXScriptPoint sp(nullptr, nullptr, ", 2");
    KXExpression *root = nullptr;
    ASSERT_EQ(sp.parseexp(false, false, &root), PS_NORMAL);
    std::unique_ptr<KXExpression> owned(root);
    // Two quotes, not "_": a real literal node exists, so the caller can evaluate it without a
    // null check. The same missing operand with items true is an error, as the row ", 1" in the
    // parse error table shows.
    EXPECT_EQ(shape(root), "''");
    EXPECT_EQ(evaltext(root), "");
    Symbol_type type;
    ASSERT_EQ(sp.next(type), PS_NORMAL);
    EXPECT_EQ(type, ST_SEP); // the comma is left for the caller
}

TEST_F(ExprTest, SingleStopsAfterOneOperand)
{
    KXScriptPoint sp(nullptr, nullptr, "-1 + 2");
    KXExpression *root = nullptr;
    ASSERT_EQ(sp.parseexp(true, false, &root), PS_NORMAL);
    std::unique_ptr<KXExpression> owned(root);
    // The sign counts as part of the operand, so the parse takes "-1" and leaves "+ 2" unread.
    EXPECT_EQ(shape(root), "(- 1)");

    Parsed p = parse("(1 + 2) * 3", true);
    ASSERT_EQ(p.stat, PS_NORMAL);
    // A whole parenthesised group is one operand, whatever it contains; "* 3" is not read.
    EXPECT_EQ(shape(p.root.get()), "(group (+ 1 2))");
}

TEST_F(ExprTest, ExpressionEndsAtAWordThatCannotContinueIt)
{
    KXScriptPoint sp(nullptr, nullptr, "1 + 2 into");
    KXExpression *root = nullptr;
    ASSERT_EQ(sp.parseexp(false, true, &root), PS_NORMAL);
    std::unique_ptr<KXExpression> owned(root);
    EXPECT_EQ(shape(root), "(+ 1 2)");
    Symbol_type type;
    ASSERT_EQ(sp.next(type), PS_NORMAL);
    // The word is still there for the next read, so a statement parser can go on with it after the
    // expression.
    EXPECT_EQ(str(sp.gettoken()), "into");

    // A ")" with no group open belongs to the caller.
    KXScriptPoint sp2(nullptr, nullptr, "4 * 2) x");
    KXExpression *root2 = nullptr;
    ASSERT_EQ(sp2.parseexp(false, false, &root2), PS_NORMAL);
    std::unique_ptr<KXExpression> owned2(root2);
    EXPECT_EQ(shape(root2), "(* 4 2)");
    ASSERT_EQ(sp2.next(type), PS_NORMAL);
    EXPECT_EQ(type, ST_RP);
}

TEST_F(ExprTest, PlainIsComparesLikeEquals)
{
    Parsed p = parse("5 is 5.0");
    ASSERT_EQ(p.stat, PS_NORMAL) << perrors();
    // The operands keep their spelling in the tree, 5 and 5.0; they are equal only because
    // evaluation compares them as numbers.
    EXPECT_EQ(shape(p.root.get()), "(is 5 5.0)");
    EXPECT_EQ(evaltext(p.root.get()), "true");
    p = parse("\"abc\" is not \"ABC\"");
    ASSERT_EQ(p.stat, PS_NORMAL) << perrors();
    // Case is folded by default, so the two texts are equal and "is not" yields false.
    EXPECT_EQ(evaltext(p.root.get()), "false");
}

// ---------------------------------------------------------------------------------------------
// Literals and constants

TEST_F(ExprTest, NumberLiteralKeepsItsTextAndNumber)
{
    Parsed p = parse("1.50");
    ASSERT_EQ(p.stat, PS_NORMAL);
    KXExecPoint ep;
    ASSERT_EQ(p.root->eval(ep), ES_NORMAL);
    // Both forms are set at once: the text keeps the spelling of the script, trailing zero
    // included, while the number is ready for arithmetic.
    EXPECT_EQ(ep.getformat(), VF_BOTH);
    EXPECT_EQ(str(ep.getsvalue()), "1.50");
    EXPECT_EQ(ep.getnvalue(), 1.5);

    p = parse("007");
    ASSERT_EQ(p.stat, PS_NORMAL);
    ASSERT_EQ(p.root->eval(ep), ES_NORMAL);
    EXPECT_EQ(str(ep.getsvalue()), "007");
    EXPECT_EQ(ep.getnvalue(), 7); // never octal
}

TEST_F(ExprTest, QuotedLiteralIsLentWithoutCopying)
{
    const char *text = "\"abc\"";
    KXScriptPoint sp(nullptr, nullptr, text);
    KXExpression *root = nullptr;
    ASSERT_EQ(sp.parseexp(false, true, &root), PS_NORMAL);
    std::unique_ptr<KXExpression> owned(root);
    KXExecPoint ep;
    ASSERT_EQ(root->eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_STRING);
    EXPECT_EQ(str(ep.getsvalue()), "abc");
    // Compares addresses, not contents: the value starts one past the opening quote of the script
    // itself. The script text must therefore stay alive and unchanged for as long as such a value
    // is in use.
    EXPECT_EQ(ep.getsvalue().sptr, text + 1); // a view of the script text
}

struct ConstantCase {
    const char *text;
    Value_format format;
    // A std::string and not a char pointer, because the value of "null" is a single zero byte,
    // which a C string would turn into an empty one.
    std::string value;
    // Checked only for rows with VF_BOTH; in the others the 0 is just a filler.
    double number;
};

TEST_F(ExprTest, BuiltInConstants)
{
    const ConstantCase cases[] = {
        {"empty", VF_STRING, "", 0},
        {"EMPTY", VF_STRING, "", 0},
        {"quote", VF_STRING, "\"", 0},
        {"return", VF_STRING, "\n", 0},
        {"true", VF_STRING, "true", 0},
        {"pi", VF_BOTH, "3.14159265358979323846", M_PI},
        {"colon", VF_BOTH, ":", 58},
        {"comma", VF_BOTH, ",", 44},
        {"null", VF_STRING, std::string(1, '\0'), 0},
    };
    for (const ConstantCase &c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p = parse(c.text);
        ASSERT_EQ(p.stat, PS_NORMAL);
        KXExecPoint ep;
        ASSERT_EQ(p.root->eval(ep), ES_NORMAL);
        EXPECT_EQ(ep.getformat(), c.format);
        EXPECT_EQ(str(ep.getsvalue()), c.value);
        if (c.format == VF_BOTH) {
            EXPECT_EQ(ep.getnvalue(), c.number);
        }
    }
    Parsed p = parse("colon + 1");
    ASSERT_EQ(p.stat, PS_NORMAL);
    // The text of the constant is ":", which is no number, so the sum must use the number stored
    // beside it: 58 + 1 = 59.
    EXPECT_EQ(evaltext(p.root.get()), "59");
}

TEST_F(ExprTest, ConstantWithoutNumberIsTextOnly)
{
    // NOVALUE marks a constant that has no numeric side, so evaluation gives VF_STRING. Any real
    // number, like the 2 below, gives VF_BOTH.
    KXConstant c(KXString("x", 1), KXConstant::NOVALUE);
    KXExecPoint ep;
    ASSERT_EQ(c.eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_STRING);
    KXConstant d(KXString("2", 1), 2);
    ASSERT_EQ(d.eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_BOTH);
}

// ---------------------------------------------------------------------------------------------
// Parse errors

struct ErrorCase {
    const char *text;
    bool items;
    const char *errors;
};

TEST_F(ExprTest, ParseErrorsWithPositions)
{
    const ErrorCase cases[] = {
        {"2 + * 3", true, "112,1,5,*"},
        {"2 +\n", true, "114,1,3"},
        {"", true, "114,1,1"},
        {"(1 + 2", true, "116,1,6"},
        {"(1 + 2 \"x\")", true, "119,1,8,x"},
        {"1 not 2", true, "113,1,3,not"},
        {"not -1", true, "112,1,5,-"},
        {"- -1", true, "112,1,3,-"},
        {"()", true, "114,1,2,)"},
        {"(1 +)", true, "114,1,5,)"},
        {")", true, "114,1,1,)"},
        {", 1", true, "112,1,1,,"},
        {"1 + 12ab", true, "118,1,5,12ab"},
        {"1 + of", true, "117,1,5"},
        {"1 + [", true, "117,1,5,["},
        {"the mouse of", true, "114,1,11\n122,1,11\n246,1,11\n110,1,5,mouse"},
        {"line 1 of x", true, "117,1,11,x\n36,1,11,x\n109,1,11,x"},
        {"1 +\n  * 2", true, "114,1,3"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        // The fixture clears the list only once per test, so each row has to do it again or it
        // would see the errors of the rows before.
        KXperror->clear();
        Parsed p = parse(c.text, false, c.items);
        EXPECT_EQ(p.stat, PS_ERROR);
        EXPECT_EQ(perrors(), c.errors);
    }
}

TEST_F(ExprTest, ErrorOnALaterLineCarriesThatLine)
{
    KXScriptPoint sp(nullptr, nullptr, "1\n2 + * 3");
    KXExpression *root = nullptr;
    ASSERT_EQ(sp.parseexp(false, true, &root), PS_NORMAL);
    delete root;
    sp.skip_eol();
    // Reset after the delete above, so that the second delete is harmless if the failing parse
    // stores no tree.
    root = nullptr;
    EXPECT_EQ(sp.parseexp(false, true, &root), PS_ERROR);
    delete root; // the caller owns the partial tree
    EXPECT_EQ(perrors(), "112,2,5,*");
}

TEST_F(ExprTest, UndeclaredNamesWithoutAHandler)
{
    // With no handler being compiled a name can become no variable.
    Parsed p = parse("1 + x");
    EXPECT_EQ(p.stat, PS_ERROR);
    EXPECT_EQ(perrors(), "117,1,5,x");

    KXperror->clear();
    // The same text now fails with 118 where it gave 117 before, so the switch changes which error
    // an unknown name produces.
    KXexplicitvariables = true;
    p = parse("1 + x");
    EXPECT_EQ(p.stat, PS_ERROR);
    EXPECT_EQ(perrors(), "118,1,5,x");
}

TEST_F(ExprTest, WordsThatServeAsValues)
{
    // A function word without "the" and without a reading of its own is the word itself; so is
    // a property word without "the".
    // The function's own errors from trying it stay in the list.
    Parsed p = parse("date && width");
    ASSERT_EQ(p.stat, PS_NORMAL) << perrors();
    EXPECT_EQ(shape(p.root.get()), "(&& 'date' 'width')");
    EXPECT_EQ(evaltext(p.root.get()), "date width");
    // The parse succeeded and yet the list is not empty, so callers must judge by the returned
    // status and not by whether errors were recorded.
    EXPECT_EQ(perrors(), "124,1,6,&&\n141,1,6,&&");

    KXperror->clear();
    KXexplicitvariables = true;
    p = parse("date");
    EXPECT_EQ(p.stat, PS_ERROR);
    // With explicit variables the fallback to the plain word is refused, so the errors of the
    // function attempt are followed by a third one for the word itself.
    EXPECT_EQ(perrors(), "124,1,1\n141,1,1\n118,1,1,date");
}

TEST_F(ExprTest, ErrorLockKeepsTheListEmpty)
{
    // A trial reading under the error lock fails without recording anything.
    KXerrorlock++;
    // The lock is a counter, raised and lowered in pairs. It silences only the recording: the
    // status is still PS_ERROR, which is all a trial reading needs.
    Parsed p = parse("2 + * 3");
    EXPECT_EQ(p.stat, PS_ERROR);
    p = parse("the mouse of");
    EXPECT_EQ(p.stat, PS_ERROR);
    KXerrorlock--;
    EXPECT_EQ(perrors(), "");
    // Once the lock is down errors are recorded again.
    p = parse("2 + * 3");
    EXPECT_EQ(perrors(), "112,1,5,*");
}

TEST_F(ExprTest, NodesRecordTheirPosition)
{
    Parsed p = parse("1 + \\\n   \"abc\"");
    ASSERT_EQ(p.stat, PS_NORMAL);
    ASSERT_NE(p.root->right, nullptr);
    EXPECT_EQ(p.root->right->line, 2u);
    EXPECT_EQ(p.root->left->line, 1u);
}

// ---------------------------------------------------------------------------------------------
// Argument lists

class ArgNode : public KXExpression
{
};

TEST_F(ExprTest, GetexpsReadsUpToSixArguments)
{
    // The class adds nothing to its base; it merely supplies a node on which the argument helpers
    // can be called.
    ArgNode n;
    KXExpression *exps[KXExpression::MAX_EXP] = {};
    // Starts at a wrong value so that the "()" case proves the call writes 0 itself.
    uint16_t count = 99;
    {
        KXScriptPoint sp(nullptr, nullptr, "()");
        ASSERT_EQ(n.getexps(sp, exps, count), PS_NORMAL);
        EXPECT_EQ(count, 0);
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(1 + 2, \"a\", (3, 4))");
        ASSERT_EQ(n.getexps(sp, exps, count), PS_NORMAL);
        // The comma in "(3, 4)" is inside its own parentheses and joins items, so this is three
        // arguments and not four.
        ASSERT_EQ(count, 3);
        EXPECT_EQ(evaltext(exps[0]), "3");
        EXPECT_EQ(evaltext(exps[1]), "a");
        EXPECT_EQ(evaltext(exps[2]), "3,4");
        // On success the expressions belong to the caller. They must be freed before the next
        // block reuses the array, or the old trees would leak.
        KXExpression::freeexps(exps, count);
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(, 1)");
        ASSERT_EQ(n.getexps(sp, exps, count), PS_NORMAL);
        ASSERT_EQ(count, 2);
        // An omitted first argument still takes a slot and evaluates to empty, so the count is 2
        // and the positions of later arguments do not shift.
        EXPECT_EQ(evaltext(exps[0]), "");
        KXExpression::freeexps(exps, count);
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(1,2,3,4,5,6)");
        ASSERT_EQ(n.getexps(sp, exps, count), PS_NORMAL);
        EXPECT_EQ(count, 6);
        KXExpression::freeexps(exps, count);
    }
    EXPECT_EQ(perrors(), "");
}

TEST_F(ExprTest, GetexpsErrors)
{
    // Reuses the row type of the parse error test; the items flag has no effect here. Six is the
    // limit: in the row with seven arguments the error falls on column 13, the comma after the 6.
    const ErrorCase cases[] = {
        {"1", true, "124,1,1,1"},
        {"(1", true, "125,1,2"},
        {"(1 2)", true, "126,1,4,2"},
        {"(1,2,3,4,5,6,7)", true, "125,1,13,,"},
        {"(1 +)", true, "114,1,5,)\n122,1,5,)"},
    };
    ArgNode n;
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        KXperror->clear();
        KXExpression *exps[KXExpression::MAX_EXP] = {};
        uint16_t count = 0;
        KXScriptPoint sp(nullptr, nullptr, c.text);
        EXPECT_EQ(n.getexps(sp, exps, count), PS_ERROR);
        // The count stays 0 even when arguments were read before the failure, as in "(1 2)".
        EXPECT_EQ(count, 0);
        EXPECT_EQ(perrors(), c.errors);
    }
}

TEST_F(ExprTest, FixedCountHelpers)
{
    ArgNode n;
    KXExpression *a = nullptr, *b = nullptr, *c = nullptr;
    {
        KXScriptPoint sp(nullptr, nullptr, "()");
        EXPECT_EQ(n.get0params(sp), PS_NORMAL);
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(1)");
        EXPECT_EQ(n.get0params(sp), PS_ERROR);
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(1, 2)");
        // Each output pointer receives a tree that the caller has to delete.
        ASSERT_EQ(n.get2params(sp, &a, &b), PS_NORMAL);
        EXPECT_EQ(evaltext(a), "1");
        EXPECT_EQ(evaltext(b), "2");
        delete a;
        delete b;
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(1, 2)");
        EXPECT_EQ(n.get3params(sp, &a, &b, &c), PS_ERROR);
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(1, 2)");
        ASSERT_EQ(n.get2or3params(sp, &a, &b, &c), PS_NORMAL);
        // The optional third argument is reported as null, which is how a caller tells two
        // arguments from three.
        EXPECT_EQ(c, nullptr);
        delete a;
        delete b;
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(1)");
        // The last parameter chooses the syntax: false expects a parenthesised list, true expects
        // the form introduced by "of".
        ASSERT_EQ(n.get1or2params(sp, &a, &b, false), PS_NORMAL);
        EXPECT_EQ(b, nullptr);
        delete a;
    }
    {
        KXScriptPoint sp(nullptr, nullptr, "(1, 2)");
        EXPECT_EQ(n.get1param(sp, &a, false), PS_ERROR);
    }
    // A wrong count fails without a message of its own.
    EXPECT_EQ(perrors(), "");
}

TEST_F(ExprTest, TheFormArguments)
{
    ArgNode n;
    KXExpression *a = nullptr, *b = nullptr;
    {
        // get1param reads a single operand after "of": -1 only, "+ 2" stays.
        KXScriptPoint sp(nullptr, nullptr, "of -1 + 2");
        ASSERT_EQ(n.get1param(sp, &a, true), PS_NORMAL);
        EXPECT_EQ(shape(a), "(- 1)");
        delete a;
        Symbol_type type;
        ASSERT_EQ(sp.next(type), PS_NORMAL);
        EXPECT_EQ(str(sp.gettoken()), "+");
    }
    {
        // get0or1param reads a whole expression.
        KXScriptPoint sp(nullptr, nullptr, "of -1 + 2");
        ASSERT_EQ(n.get0or1param(sp, &a, true), PS_NORMAL);
        // The same text as above gives 1 here, because the whole "-1 + 2" is the argument and not
        // only the "-1".
        EXPECT_EQ(evaltext(a), "1");
        delete a;
    }
    {
        // Without "of" get0or1param succeeds with no argument...
        KXScriptPoint sp(nullptr, nullptr, "into x");
        ASSERT_EQ(n.get0or1param(sp, &a, true), PS_NORMAL);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(perrors(), "");
    }
    {
        // ... while get1param and get1or2params require it.
        KXScriptPoint sp(nullptr, nullptr, "into x");
        EXPECT_EQ(n.get1param(sp, &a, true), PS_ERROR);
        KXScriptPoint sp2(nullptr, nullptr, "");
        EXPECT_EQ(n.get1or2params(sp2, &a, &b, true), PS_ERROR);
        // One entry from each of the two calls; the successful get0or1param before them added
        // none.
        EXPECT_EQ(perrors(), "123,1,1\n123,1,1");
    }
    {
        KXperror->clear();
        KXScriptPoint sp(nullptr, nullptr, "of *");
        EXPECT_EQ(n.get1param(sp, &a, true), PS_ERROR);
        EXPECT_EQ(a, nullptr);
        // The operand's own error comes first, then the helper adds its own at the same position.
        // The output pointer is null, so there is nothing to delete.
        EXPECT_EQ(perrors(), "112,1,4,*\n122,1,4,*");
    }
}

// ---------------------------------------------------------------------------------------------
// Comparison

int comparetexts(const char *a, const char *b, bool cs = false)
{
    KXExecPoint e1, e2;
    // Must come before the context is built from e1 below, so that the copy is made with the case
    // setting already in place.
    e1.setcasesensitive(cs);
    e1.setsvalue(KXString(a));
    e2.setsvalue(KXString(b));
    KXExecPoint ctx(e1);
    return KXExpression::compare_values(e1, e2, ctx, true);
}

// Reduces a result to -1, 0 or 1, so that the table depends on the order only and not on the size
// of the difference.
int sign(int x)
{
    return (x > 0) - (x < 0);
}

TEST_F(ExprTest, CompareValues)
{
    // Two values compare as numbers only if both read as numbers. "10" is above "9" as a number,
    // but "10a" is below "9" because the text comparison sees "1" before "9". With case
    // sensitivity "abc" is above "ABC", as lower-case letters have higher codes.
    struct {
        const char *a, *b;
        bool cs;
        int expected;
    } cases[] = {
        {"10", "9", false, 1},      // numeric
        {"10a", "9", false, -1},    // textual
        {" 5", "5", false, 0},      // leading blank
        {"", "0", false, -1},       // empty is not a number
        {"   ", "0", false, -1},    // nor is white space
        {"abc", "ABC", false, 0},   // case folded
        {"abc", "ABC", true, 1},    // caseSensitive
        {"a10", "a9", false, -1},   // text
        {"abc", "abcd", false, -1}, // shorter prefix is smaller
        {"1e400", "1", false, 1},   // out of range: compared as text ("1e400" > "1")
        {"-0", "0", false, 0},      {"+3", "3.0", false, 0}, {".5", "0.5", false, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(comparetexts(c.a, c.b, c.cs)), c.expected);
    }
}

TEST_F(ExprTest, CompareNumbersWithRelativeBound)
{
    KXExecPoint e1, e2;
    // In binary floating point this sum is slightly above 0.3, by about 5.6e-17, so an exact
    // comparison would call the two different.
    e1.setnvalue(0.1 + 0.2);
    e2.setnvalue(0.3);
    KXExecPoint ctx(e1);
    EXPECT_EQ(KXExpression::compare_values(e1, e2, ctx, false), 0);
    e1.setnvalue(0);
    e2.setnvalue(1e-20);
    // Measured against the larger operand this difference is total, yet the values must count as
    // equal; so tiny differences around zero are accepted too.
    EXPECT_EQ(KXExpression::compare_values(e1, e2, ctx, false), 0);
    e1.setnvalue(1.0);
    e2.setnvalue(1.0 + 1e-12);
    // Shows the other side of the bound: a difference of 1e-12 at 1.0 is large enough to count.
    EXPECT_EQ(KXExpression::compare_values(e1, e2, ctx, false), -1);
}

// The entry is used at once without a null check, so this relies on the lookup adding a key that
// the array does not have yet.
void setelement(KXVariableValue &v, const char *key, const char *value)
{
    KXHashentry *e = v.getarray().lookuphash(KXString(key), false, true);
    e->getvalue().assign_string(KXString(value));
}

TEST_F(ExprTest, CompareArrays)
{
    KXVariableValue a, b, c, d;
    a.assign_new_array(8);
    b.assign_new_array(8);
    c.assign_new_array(8);
    d.assign_new_array(8);
    setelement(a, "x", "1");
    setelement(a, "y", "two");
    setelement(b, "Y", "TWO");
    setelement(b, "x", "1.0");
    setelement(c, "x", "1");
    setelement(c, "z", "two");
    setelement(d, "x", "1");

    auto cmp = [](KXVariableValue &l, KXVariableValue &r) {
        KXExecPoint e1, e2;
        // The variables are locals of the test and some take part in several comparisons, so the
        // exec points must only refer to them and not take them over.
        e1.setarray(&l, false);
        e2.setarray(&r, false);
        KXExecPoint ctx(e1);
        return KXExpression::compare_values(e1, e2, ctx, true);
    };
    // The keys were added in a different order and case, and the elements differ in spelling: "1"
    // equals "1.0" as a number and "two" equals "TWO" with case folded.
    EXPECT_EQ(cmp(a, b), 0);     // same keys (case folded), equal elements
    // Both arrays have two elements, so size cannot decide; "y" has no partner in c, and that
    // gives this fixed value instead of an order.
    EXPECT_EQ(cmp(a, c), 32767); // a key missing from the other
    EXPECT_GT(cmp(a, d), 0);     // more elements is greater
    EXPECT_LT(cmp(d, a), 0);
}

TEST_F(ExprTest, CompareEvaluatesOperandsAndReportsFailures)
{
    // A node whose operands evaluate: 2 against 10.
    KXExpression n;
    // This node was not built by the parser, so its position is set by hand; the errors below must
    // carry it as "3,7".
    n.line = 3;
    n.column = 7;
    n.left = new KXConstant(KXString("2", 1), 2);
    n.right = new KXConstant(KXString("10", 2), 10);
    KXExecPoint ep;
    int16_t result = 0;
    ASSERT_TRUE(n.compare(ep, result, false));
    // As numbers 2 is below 10, but as text "2" would be above "10", so the sign shows that the
    // numbers were compared.
    EXPECT_LT(result, 0);

    delete n.right;
    // A plain KXExpression fails to evaluate, which makes it a handy broken operand. The old
    // operand is deleted first because overwriting the pointer would lose it.
    n.right = new KXExpression; // evaluation fails
    EXPECT_FALSE(n.compare(ep, result, false));
    EXPECT_EQ(eerrors(), "199,3,7");

    KXeerror->clear();
    delete n.left;
    n.left = new KXExpression;
    EXPECT_FALSE(n.compare(ep, result, false));
    // The right operand is still the broken one, but only the error for the left appears: the left
    // is evaluated first and its failure ends the comparison.
    EXPECT_EQ(eerrors(), "198,3,7");
}

} // namespace

namespace
{

// ---------------------------------------------------------------------------------------------
// The tree-building steps on their own

TEST_F(ExprTest, InsertBinopPlacesByRank)
{
    KXScriptPoint sp(nullptr, nullptr, "");
    KXExpression *root = nullptr;
    KXExpression *top = nullptr;

    // No left operand: the operator is deleted and the step fails with 115.
    EXPECT_EQ(sp.insertbinop(new KXPlus, top, &root), PS_ERROR);
    EXPECT_EQ(perrors(), "115,1,1");

    // 1 - 2 - 3 ^ 4 ^ 5 * 6, built step by step.
    auto num = [](const char *t) { return new KXConstant(KXString(t), 0); };
    // The number is 0 for all of them because this tree is only printed, never evaluated. The
    // steps alternate operand and operator, and each one updates top, which the next step starts
    // from.
    sp.insertfactor(num("1"), top, &root);
    EXPECT_EQ(top, root);
    ASSERT_EQ(sp.insertbinop(new KXMinus, top, &root), PS_NORMAL);
    sp.insertfactor(num("2"), top, &root);
    ASSERT_EQ(sp.insertbinop(new KXMinus, top, &root), PS_NORMAL);
    // The second "-" has the same rank as the first, so it goes above it and takes "1 - 2" as its
    // left operand. Its right side stays empty until the next operand arrives.
    EXPECT_EQ(shape(root), "(- (- 1 2) _)");
    sp.insertfactor(num("3"), top, &root);
    ASSERT_EQ(sp.insertbinop(new KXPow, top, &root), PS_NORMAL);
    sp.insertfactor(num("4"), top, &root);
    ASSERT_EQ(sp.insertbinop(new KXPow, top, &root), PS_NORMAL);
    sp.insertfactor(num("5"), top, &root);
    EXPECT_EQ(shape(root), "(- (- 1 2) (^ 3 (^ 4 5)))");
    // Each node's own root member points to its parent, and that link is what this checks after
    // the two "^" were nested to the right.
    EXPECT_EQ(top->root, root->right); // the inner "^" hangs below the outer one
    ASSERT_EQ(sp.insertbinop(new KXTimes, top, &root), PS_NORMAL);
    sp.insertfactor(num("6"), top, &root);
    // "*" ranks below "^" but above "-". It therefore climbs past both "^" nodes, takes "3 ^ 4 ^
    // 5" as its left operand and stays under the "-" as its right one.
    EXPECT_EQ(shape(root), "(- (- 1 2) (* (^ 3 (^ 4 5)) 6))");
    delete root;
}

} // namespace
