// Evaluation of the operators over trees built directly from leaf nodes: results, formats,
// short-circuits and the execution errors with their order.

#include "error.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "function.h"
#include "keywords.h"
#include "kxstring.h"
#include "operators.h"
#include "scriptpoint.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A leaf operand: text, number, both, a borrowed array, or a failure with its own error.
class Leaf : public KXExpression
{
  public:
    // The kind decides which setter eval() calls. ARRAY also needs the array field, which A()
    // fills in; FAIL sets no value at all.
    enum Kind { TEXT, NUMBER, BOTH, ARRAY, FAIL };

    Kind kind;
    std::string text;
    double number = 0.0;
    // Null until A() sets it. The tests hold the array in a unique_ptr that outlives the tree,
    // because deleting the leaf must leave the operand intact for later expectations.
    KXVariableValue *array = nullptr; // not owned
    // Address of an int in the test, raised by one per evaluation; null means the leaf is not
    // counted.
    int *counter = nullptr;

    Leaf(Kind k, std::string t, double n) : kind(k), text(std::move(t)), number(n) {}

    // Writes the value straight into ep, without going through any operator, so a wrong result in
    // a test points at the operator above the leaf.
    Exec_stat eval(KXExecPoint &ep) override
    {
        // Counted before the switch, so that a failing leaf is counted as well; AndOrShortCircuit
        // depends on this, since its counted leaves are FAIL leaves.
        if (counter != nullptr)
            (*counter)++;
        switch (kind) {
        case TEXT:
            ep.setsvalue(KXString(text.data(), (uint32_t)text.size()));
            break;
        case NUMBER:
            ep.setnvalue(number);
            break;
        case BOTH:
            ep.setboth(KXString(text.data(), (uint32_t)text.size()), number);
            break;
        case ARRAY:
            // Passed with false because the array is borrowed: the test's unique_ptr still has to
            // delete it.
            ep.setarray(array, false);
            break;
        case FAIL:
            // None of the tests expects 999 from an operator, so "999,0,0" in an error list always
            // marks the operand's own failure and shows where it stands relative to the operator's
            // line.
            KXeerror->add(999, 0, 0);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
};

KXExpression *T(const char *s)
{
    return new Leaf(Leaf::TEXT, s, 0.0);
}
KXExpression *N(double n)
{
    return new Leaf(Leaf::NUMBER, "", n);
}
// The value of a variable never given one: the empty text together with 0.
KXExpression *Undefined()
{
    return new Leaf(Leaf::BOTH, "", 0.0);
}
KXExpression *Fail()
{
    return new Leaf(Leaf::FAIL, "", 0.0);
}
KXExpression *A(KXVariableValue *v)
{
    Leaf *l = new Leaf(Leaf::ARRAY, "", 0.0);
    l->array = v;
    return l;
}
// Makes a leaf report its evaluations and returns the same pointer, so the call can stand inside
// Bin(). The cast is unchecked: e must come from one of the leaf makers above, not from Bin() or
// Un().
KXExpression *Counted(KXExpression *e, int *counter)
{
    static_cast<Leaf *>(e)->counter = counter;
    return e;
}

// A binary operator node at line 3, column 7.
KXExpression *Bin(int op, KXExpression *l, KXExpression *r)
{
    KXExpression *e = KXN_new_operator(op);
    e->left = l;
    e->right = r;
    // The ",3,7" at the end of the expected operator errors comes from these two fields. Nested
    // nodes share the position, so inner and outer errors differ by their code alone.
    e->line = 3;
    e->column = 7;
    return e;
}

// A unary or prefix operator node (the right operand only).
KXExpression *Un(int op, KXExpression *r)
{
    KXExpression *e = KXN_new_operator(op);
    // The factory receives only the operator code, which is the same for a sign and for a binary
    // plus or minus, so the rank of the prefix form has to be set here.
    if (op == O_PLUS || op == O_MINUS)
        e->rank = 13;
    // The left operand stays null, as the factory leaves it; that is what makes the node a prefix
    // operator.
    e->right = r;
    e->line = 3;
    e->column = 7;
    return e;
}

// An array value whose elements are keyed by text and hold text.
std::unique_ptr<KXVariableValue> MakeArray(const std::vector<std::pair<std::string, std::string>> &elements)
{
    std::unique_ptr<KXVariableValue> v(new KXVariableValue);
    v->assign_new_array(8);
    for (const auto &e : elements) {
        // The keys do not exist yet, so this lookup has to add them. ElementNumber() passes false
        // as the last argument instead and must be ready for a null entry.
        KXHashentry *h =
            v->getarray().lookuphash(KXString(e.first.data(), (uint32_t)e.first.size()), true, true);
        // Elements are stored as text even when they look like numbers, so arithmetic on them has
        // to convert, and a test can tell from the format whether an operand was changed in place.
        h->value.assign_string(KXString(e.second.data(), (uint32_t)e.second.size()));
    }
    return v;
}

// Looks up one element of a result array as a number. It uses EXPECT and an early return because
// the ASSERT macros work only in functions that return void. The NAN for an absent key equals
// nothing, so the caller's comparison fails too.
double ElementNumber(KXVariableValue *v, const char *key)
{
    KXHashentry *h = v->getarray().lookuphash(KXString(key), true, false);
    EXPECT_NE(h, nullptr) << key;
    if (h == nullptr)
        return NAN;
    // An element that arithmetic left as text fails here, even if it reads as a number. Elements
    // that are meant to stay text have to be compared through getsvalue().
    EXPECT_TRUE(h->value.getformat() == VF_NUMBER || h->value.getformat() == VF_BOTH) << key;
    return h->value.getnvalue();
}

// Shared ground for the operator tests. Text() and Number() expect success and return the value,
// Failure() expects ES_ERROR and returns the error list; the three of them run the tree through
// Eval(), which also deletes it.
class OperatorsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        KXU_initcasetables();
        // The error lists are globals: they are created by whichever test runs first and reused by
        // the later ones, so they must be cleared rather than replaced.
        if (KXeerror == nullptr)
            KXeerror = new KXError;
        if (KXperror == nullptr)
            KXperror = new KXError;
        // Only the execution errors are emptied here; the parse errors are emptied by Run() before
        // each script.
        KXeerror->clear();
        // Also a global, put back to 0 so that a value left by an earlier test does not carry
        // over.
        KXerrorlock = 0;
    }

    // Evaluates a tree (and deletes it); the status, with the value left in ep.
    Exec_stat Eval(KXExpression *e, KXExecPoint &ep)
    {
        // The tree is gone when this returns, so a tree serves for one evaluation only and no
        // pointer to its nodes may be used afterwards. This is why the tests build a new tree for
        // each expectation.
        std::unique_ptr<KXExpression> tree(e);
        return tree->eval(ep);
    }

    // Evaluates and deletes the tree and returns its value as text. A failure is reported together
    // with the error list, and "<error>" is returned so that the caller's comparison fails as
    // well.
    std::string Text(KXExpression *e, bool casesensitive = false)
    {
        KXExecPoint ep;
        ep.setcasesensitive(casesensitive);
        Exec_stat stat = Eval(e, ep);
        EXPECT_EQ(stat, ES_NORMAL) << Errors();
        if (stat != ES_NORMAL)
            return "<error>";
        // Copied by pointer and length while ep still exists, since ep is local to this call.
        KXString s = ep.getsvalue();
        return std::string(s.sptr, s.length);
    }

    // The format must be exactly VF_NUMBER: an operator that left its result as text would fail
    // here even if the text read as the right number.
    double Number(KXExpression *e)
    {
        KXExecPoint ep;
        Exec_stat stat = Eval(e, ep);
        EXPECT_EQ(stat, ES_NORMAL) << Errors();
        EXPECT_EQ(ep.getformat(), VF_NUMBER);
        return ep.getnvalue();
    }

    // The execution error list after a failing evaluation.
    std::string Failure(KXExpression *e)
    {
        KXExecPoint ep;
        // The list is returned as it stands, including lines from earlier evaluations. A test with
        // several failures therefore has to call KXeerror->clear() between them.
        EXPECT_EQ(Eval(e, ep), ES_ERROR);
        return Errors();
    }

    std::string Errors()
    {
        KXString s = KXeerror->getsvalue();
        return std::string(s.sptr, s.length);
    }
};

// ---- arithmetic ----

struct NumCase {
    int op;
    double l, r, expected;
};

TEST_F(OperatorsTest, ArithmeticOnScalars)
{
    // The signs are the point of many rows. div drops the fraction towards zero: -5 div 2 is -2.5,
    // so -2, and -7 div -2 is 3.5, so 3. mod takes the sign of the left operand: -5 mod 3 is -2, 5
    // mod -3 is 2. wrap counts from 1 up to the divisor instead of from 0: 3 wrap 3 is 3 and 4
    // wrap 3 is 1, while 0 stays 0 and a negative left operand mirrors the result, so -4 wrap 3 is
    // -1.
    const NumCase cases[] = {
        {O_PLUS, 2, 3, 5},   {O_MINUS, 10, 4, 6},  {O_TIMES, 2.5, 4, 10}, {O_OVER, 7, 2, 3.5},
        {O_DIV, 5, 2, 2},    {O_DIV, -5, 2, -2},   {O_DIV, 5, -2, -2},    {O_DIV, -7, -2, 3},
        {O_MOD, -5, 3, -2},  {O_MOD, 5, -3, 2},    {O_MOD, 7.5, 2, 1.5},  {O_WRAP, 3, 3, 3},
        {O_WRAP, 4, 3, 1},   {O_WRAP, 0, 3, 0},    {O_WRAP, -1, 3, -1},   {O_WRAP, 5, -3, 2},
        {O_WRAP, -4, 3, -1}, {O_POW, 2, 10, 1024}, {O_POW, 2, -1, 0.5},   {O_POW, -2, 2, 4},
    };
    for (const NumCase &c : cases) {
        // The rows share one expectation, so the trace is what identifies the failing row.
        SCOPED_TRACE(testing::Message() << "op " << c.op << " " << c.l << ", " << c.r);
        EXPECT_DOUBLE_EQ(Number(Bin(c.op, N(c.l), N(c.r))), c.expected);
    }
}

TEST_F(OperatorsTest, TextOperandsAreConverted)
{
    // Blanks around a number are ignored, so " 3 " converts to 3.
    EXPECT_DOUBLE_EQ(Number(Bin(O_PLUS, T("2"), T(" 3 "))), 5);
    // The text is read as hexadecimal, 16, and 16 * 2 is 32.
    EXPECT_DOUBLE_EQ(Number(Bin(O_TIMES, T("0x10"), N(2))), 32);
    // The empty text is 0 in arithmetic.
    EXPECT_DOUBLE_EQ(Number(Bin(O_PLUS, T(""), N(4))), 4);
    // The leaf carries the number 0 beside its empty text, so the result is 0 - 4.
    EXPECT_DOUBLE_EQ(Number(Bin(O_MINUS, Undefined(), N(4))), -4);
}

TEST_F(OperatorsTest, PrefixSigns)
{
    EXPECT_DOUBLE_EQ(Number(Un(O_MINUS, N(3))), -3);
    EXPECT_DOUBLE_EQ(Number(Un(O_PLUS, T("3"))), 3);
    // -2 ^ 2 is (-2) ^ 2.
    EXPECT_DOUBLE_EQ(Number(Bin(O_POW, Un(O_MINUS, N(2)), N(2))), 4);
    // 2 * -3
    EXPECT_DOUBLE_EQ(Number(Bin(O_TIMES, N(2), Un(O_MINUS, N(3)))), -6);
    // A sign has only a right operand, so it reports the code of a binary minus with a bad right
    // operand, 313. The leaf itself evaluates without error, so no 999 line comes first.
    EXPECT_EQ(Failure(Un(O_MINUS, T("x"))), "313,3,7");
}

// The nesting is fixed by hand here, so neither ranks nor the parser can affect the results;
// PrecedenceAndEvaluation expects the same values from script text. Grouping matters in the values
// chosen: 2 ^ (3 ^ 2) is 512, while (2 ^ 3) ^ 2 would be 64.
TEST_F(OperatorsTest, TreesAsTheParserBuildsThem)
{
    // 2 + 3 * 4
    EXPECT_DOUBLE_EQ(Number(Bin(O_PLUS, N(2), Bin(O_TIMES, N(3), N(4)))), 14);
    // 2 ^ (3 ^ 2)
    EXPECT_DOUBLE_EQ(Number(Bin(O_POW, N(2), Bin(O_POW, N(3), N(2)))), 512);
    // (10 - 4) - 3
    EXPECT_DOUBLE_EQ(Number(Bin(O_MINUS, Bin(O_MINUS, N(10), N(4)), N(3))), 3);
    // (not true) and false
    EXPECT_EQ(Text(Bin(O_AND, Un(O_NOT, T("true")), T("false"))), "false");
    // a grouping evaluates its contents
    EXPECT_DOUBLE_EQ(Number(Bin(O_TIMES, Un(O_GROUPING, Bin(O_PLUS, N(2), N(3))), N(4))), 20);
}

struct ErrCase {
    const char *name;
    int op;
    // Operands are functions rather than nodes, so a leaf is created only when its row runs and is
    // deleted with that row's tree. Lambdas without captures fit as well.
    KXExpression *(*left)();
    KXExpression *(*right)();
    const char *errors;
};

KXExpression *NotNumber()
{
    return T("abc");
}
KXExpression *Zero()
{
    return N(0);
}
KXExpression *One()
{
    return N(1);
}
// Close to the largest double, about 1.8e308: one value is finite, but the sum of two, 2e308, is
// not.
KXExpression *Huge()
{
    return N(1e308);
}
KXExpression *NegHuge()
{
    return N(-1e308);
}
// Not zero, so dividing by it is no division by zero, yet 1e308 / 1e-308 would be 1e616 and
// overflows.
KXExpression *Tiny()
{
    return N(1e-308);
}
KXExpression *Bad()
{
    return Fail();
}

TEST_F(OperatorsTest, ArithmeticErrors)
{
    // Left operand, right operand, zero divisor and overflow have separate codes for each
    // operator. mod and wrap report overflow for 1e308 and 1e-308 although a remainder would be
    // small, because the quotient is out of range. For "^", -8 to the power 1/3 has no real result
    // and gives the domain code 402.
    const ErrCase cases[] = {
        {"times left", O_TIMES, NotNumber, One, "594,3,7"},
        {"times right", O_TIMES, One, NotNumber, "595,3,7"},
        {"times overflow", O_TIMES, Huge, Huge, "596,3,7"},
        {"over left", O_OVER, NotNumber, One, "375,3,7"},
        {"over right", O_OVER, One, NotNumber, "376,3,7"},
        {"over zero", O_OVER, One, Zero, "379,3,7"},
        {"over overflow", O_OVER, Huge, Tiny, "378,3,7"},
        {"div left", O_DIV, NotNumber, One, "155,3,7"},
        {"div right", O_DIV, One, NotNumber, "156,3,7"},
        {"div zero", O_DIV, One, Zero, "159,3,7"},
        {"div overflow", O_DIV, Huge, Tiny, "158,3,7"},
        {"mod left", O_MOD, NotNumber, One, "318,3,7"},
        {"mod right", O_MOD, One, NotNumber, "319,3,7"},
        {"mod zero", O_MOD, One, Zero, "322,3,7"},
        {"mod overflow", O_MOD, Huge, Tiny, "321,3,7"},
        {"wrap left", O_WRAP, NotNumber, One, "643,3,7"},
        {"wrap right", O_WRAP, One, NotNumber, "644,3,7"},
        {"wrap zero", O_WRAP, One, Zero, "647,3,7"},
        {"wrap overflow", O_WRAP, Huge, Tiny, "646,3,7"},
        {"plus left", O_PLUS, NotNumber, One, "394,3,7"},
        {"plus right", O_PLUS, One, NotNumber, "395,3,7"},
        {"minus left", O_MINUS, NotNumber, One, "312,3,7"},
        {"minus right", O_MINUS, One, NotNumber, "313,3,7"},
        // Results beyond the largest double overflow in either direction.
        {"plus overflow", O_PLUS, Huge, Huge, "396,3,7"},
        {"minus overflow", O_MINUS, NegHuge, Huge, "315,3,7"},
        {"times negative overflow", O_TIMES, NegHuge, Huge, "596,3,7"},
        {"over negative overflow", O_OVER, NegHuge, Tiny, "378,3,7"},
        {"div negative overflow", O_DIV, NegHuge, Tiny, "158,3,7"},
        {"pow left", O_POW, NotNumber, One, "400,3,7"},
        {"pow right", O_POW, One, NotNumber, "401,3,7"},
        {"pow domain", O_POW, [] { return N(-8); }, [] { return N(1.0 / 3); }, "402,3,7"},
        // An operand that fails reports first, then the operator.
        {"failing left", O_PLUS, Bad, One, "999,0,0\n394,3,7"},
        {"failing right", O_OVER, One, Bad, "999,0,0\n376,3,7"},
        {"failing pow", O_POW, One, Bad, "999,0,0\n401,3,7"},
    };
    for (const ErrCase &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp() runs once per test, not per row, so the list has to be emptied here or the lines
        // of earlier rows would be returned too.
        KXeerror->clear();
        // What the libraries loaded with the engine left in errno is not the operator's.
        errno = 0;
        EXPECT_EQ(Failure(Bin(c.op, c.left(), c.right())), c.errors);
        // Math functions such as pow() can set errno on a domain or range error; the operators
        // must not leave that behind for the caller.
        EXPECT_EQ(errno, 0);
    }
}

// Every execution error of the operators is a row of the error registry, from which the user
// guide's table of codes is written: left and right operands, overflow, division by zero, a
// right array, array arithmetic, and the failed comparisons.
TEST_F(OperatorsTest, ErrorsAreInTheRegistry)
{
// KX_EXEC_ERRORS applies the macro to each of its rows. Keeping just the number and a comma turns
// the rows into the initializer list of the set.
#define KX_REGISTERED(name, number) number,
    const std::set<int> registered = {KX_EXEC_ERRORS(KX_REGISTERED)};
#undef KX_REGISTERED
    // The op text only labels a failure. The check is by number alone: a code passes when any row
    // of the registry has it, whatever that row's name. An operator that gains an error code needs
    // it added here by hand.
    const struct {
        const char *op;
        std::vector<int> codes;
    } operators[] = {
        {"not", {339}},
        {"bitnot", {340}},
        {"^", {400, 401, 402}},
        {"*", {594, 595, 596, 593}},
        {"/", {375, 376, 379, 377, 378, 374}},
        {"div", {155, 156, 159, 157, 158, 154}},
        {"mod", {318, 319, 322, 320, 321, 317}},
        {"wrap", {643, 644, 647, 645, 646, 642}},
        {"+", {394, 395, 396, 8}},
        {"-", {312, 313, 315, 314, 311}},
        {"&", {118, 119}},
        {"&&", {116, 117}},
        {",", {275, 276}},
        {"< <= > >=", {283, 282, 235, 234}},
        {"= <>", {181, 338}},
        {"contains", {120, 121}},
        {"begins with, ends with", {649, 648}},
        {"is", {270}},
        {"bitand", {16, 17}},
        {"bitor", {372, 373}},
        {"bitxor", {630, 631}},
        {"and", {14, 15}},
        {"or", {370, 371}},
        {"the operands of a comparison", {198, 199}},
    };
    for (const auto &o : operators)
        for (int code : o.codes)
            EXPECT_EQ(registered.count(code), 1u) << o.op << ": " << code;
}

// ---- arrays ----

TEST_F(OperatorsTest, ArrayWithNumber)
{
    auto a = MakeArray({{"1", "1"}, {"2", "2"}});
    // e1 and e2 are the results for keys "1" and "2", whose elements are 1 and 2. With 4 as
    // divisor they become 0.25 and 0.5; with wrap 2 they are 1 and 2, since 2 wrap 2 stays 2. Only
    // times and plus appear with the number on the left, as the other operators reject that order
    // (see ArrayErrors).
    struct {
        int op;
        bool arrayleft;
        double n, e1, e2;
    } cases[] = {
        {O_TIMES, true, 2, 2, 4}, {O_TIMES, false, 2, 2, 4},    {O_PLUS, false, 10, 11, 12},
        {O_MINUS, true, 1, 0, 1}, {O_OVER, true, 4, 0.25, 0.5}, {O_DIV, true, 2, 0, 1},
        {O_MOD, true, 2, 1, 0},   {O_WRAP, true, 2, 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op);
        KXExecPoint ep;
        KXExpression *tree = c.arrayleft ? Bin(c.op, A(a.get()), N(c.n)) : Bin(c.op, N(c.n), A(a.get()));
        // Stops the test on failure, because the checks below read an array out of ep.
        ASSERT_EQ(Eval(tree, ep), ES_NORMAL) << Errors();
        ASSERT_EQ(ep.getformat(), VF_ARRAY);
        // The result must be a new array that ep owns; the operand is still owned by the test and
        // is used again by the next row.
        EXPECT_TRUE(ep.getownsarray());
        EXPECT_NE(ep.getarray(), a.get());
        EXPECT_DOUBLE_EQ(ElementNumber(ep.getarray(), "1"), c.e1);
        EXPECT_DOUBLE_EQ(ElementNumber(ep.getarray(), "2"), c.e2);
    }
    // The operand itself is untouched (a deep copy was combined).
    KXHashentry *h = a->getarray().lookuphash(KXString("2"), true, false);
    ASSERT_NE(h, nullptr);
    // MakeArray() stored text, so a number here would mean that an operator had converted the
    // operand's own element.
    EXPECT_EQ(h->value.getformat(), VF_STRING);
}

TEST_F(OperatorsTest, ArrayWithArrayOfTheSameKeys)
{
    // Each key of b also exists in a, as the operator requires; the reverse is not needed. x gives
    // 10 - 1 = 9 and z gives 0 - 5 = -5.
    auto a = MakeArray({{"x", "10"}, {"y", "20"}, {"z", ""}});
    auto b = MakeArray({{"x", "1"}, {"z", "5"}});
    KXExecPoint ep;
    ASSERT_EQ(Eval(Bin(O_MINUS, A(a.get()), A(b.get())), ep), ES_NORMAL) << Errors();
    ASSERT_EQ(ep.getformat(), VF_ARRAY);
    EXPECT_DOUBLE_EQ(ElementNumber(ep.getarray(), "x"), 9);
    // An element without a partner stays as it was.
    KXHashentry *y = ep.getarray()->getarray().lookuphash(KXString("y"), true, false);
    ASSERT_NE(y, nullptr);
    // Compared as text because y was never combined and still has the format it was stored in.
    EXPECT_EQ(std::string(y->value.getsvalue().sptr, y->value.getsvalue().length), "20");
    // An empty element counts as 0.
    EXPECT_DOUBLE_EQ(ElementNumber(ep.getarray(), "z"), -5);
}

TEST_F(OperatorsTest, ArrayErrors)
{
    auto a = MakeArray({{"1", "1"}, {"2", "2"}});
    // Shares key "1" with a, but has "3" where a has "2", so combining a with b meets a key that a
    // lacks.
    auto b = MakeArray({{"1", "1"}, {"3", "3"}});
    auto t = MakeArray({{"1", "abc"}});
    // A number minus an array, and the other operators that need the array on the left.
    EXPECT_EQ(Failure(Bin(O_MINUS, N(1), A(a.get()))), "314,3,7");
    // Needed after each failure, since Failure() returns the whole accumulated list.
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_OVER, N(1), A(a.get()))), "377,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_DIV, N(1), A(a.get()))), "157,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_MOD, N(1), A(a.get()))), "320,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_WRAP, N(1), A(a.get()))), "645,3,7");
    KXeerror->clear();
    // Division of an array by 0: factorarray's 153 first.
    EXPECT_EQ(Failure(Bin(O_OVER, A(a.get()), N(0))), "153,0,0\n374,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_DIV, A(a.get()), N(0))), "153,0,0\n154,3,7");
    KXeerror->clear();
    // A key of the right array missing on the left.
    EXPECT_EQ(Failure(Bin(O_PLUS, A(a.get()), A(b.get()))), "8,3,7");
    KXeerror->clear();
    // A text element that is not a number.
    EXPECT_EQ(Failure(Bin(O_TIMES, A(t.get()), N(2))), "593,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_MINUS, A(t.get()), N(2))), "311,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_MOD, A(t.get()), N(2))), "317,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_WRAP, A(t.get()), N(2))), "642,3,7");
    KXeerror->clear();
    // "^" takes no arrays.
    EXPECT_EQ(Failure(Bin(O_POW, A(a.get()), N(2))), "400,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_POW, N(2), A(a.get()))), "401,3,7");
    EXPECT_EQ(errno, 0);
}

// ---- comparison ----

struct CmpCase {
    int op;
    KXExpression *(*left)();
    KXExpression *(*right)();
    bool casesensitive;
    const char *expected;
};

// Two operands that both read as numbers are compared as numbers, otherwise as text, with case
// ignored unless the exec point says it counts. So "10" < "9" is false, but "a10" < "a9" is true,
// because the character 1 sorts before 9.
TEST_F(OperatorsTest, Comparisons)
{
    // The empty text is not a number in a comparison, although arithmetic takes it as 0, so it
    // differs from 0; an undefined variable carries a real 0 and equals it. 0.1 + 0.2 is not
    // exactly 0.3 in doubles, so that row needs a comparison with some tolerance. A text that is
    // the start of a longer one sorts first.
    const CmpCase cases[] = {
        {O_EQ, [] { return N(1); }, [] { return T("1.0"); }, false, "true"},
        {O_EQ, [] { return T(" 1"); }, [] { return N(1); }, false, "true"},
        {O_EQ, [] { return T("abc"); }, [] { return T("ABC"); }, false, "true"},
        {O_EQ, [] { return T("abc"); }, [] { return T("ABC"); }, true, "false"},
        {O_NE, [] { return T("abc"); }, [] { return T("ABC"); }, true, "true"},
        {O_EQ, [] { return T(""); }, [] { return N(0); }, false, "false"},
        {O_EQ, Undefined, [] { return N(0); }, false, "true"},
        {O_EQ, [] { return N(0.1 + 0.2); }, [] { return N(0.3); }, false, "true"},
        {O_LT, [] { return T("10"); }, [] { return T("9"); }, false, "false"},
        {O_GT, [] { return T("10"); }, [] { return T("9"); }, false, "true"},
        {O_LT, [] { return T("a10"); }, [] { return T("a9"); }, false, "true"},
        {O_LT, [] { return T("ab"); }, [] { return T("abc"); }, false, "true"},
        {O_LE, [] { return N(2); }, [] { return N(2); }, false, "true"},
        {O_LE, [] { return N(3); }, [] { return N(2); }, false, "false"},
        {O_GE, [] { return N(2); }, [] { return N(2); }, false, "true"},
        {O_GE, [] { return N(1); }, [] { return N(2); }, false, "false"},
        {O_GT, [] { return N(2); }, [] { return N(2); }, false, "false"},
        // "B" sorts before "a" only when case counts.
        {O_LT, [] { return T("B"); }, [] { return T("a"); }, true, "true"},
        {O_LT, [] { return T("B"); }, [] { return T("a"); }, false, "false"},
        {O_GE, [] { return T("b"); }, [] { return T("A"); }, false, "true"},
        {O_IS, [] { return T("abc"); }, [] { return T("ABC"); }, false, "true"},
        {O_IS, [] { return T("abc"); }, [] { return T("ABC"); }, true, "false"},
        {O_IS, [] { return N(5); }, [] { return T("5.000"); }, false, "true"},
    };
    for (const CmpCase &c : cases) {
        // The row index is added because the same operator code occurs in many rows.
        SCOPED_TRACE(testing::Message() << "op " << c.op << " case " << (&c - cases));
        EXPECT_EQ(Text(Bin(c.op, c.left(), c.right()), c.casesensitive), c.expected);
    }
}

TEST_F(OperatorsTest, IsNot)
{
    KXExpression *e = Bin(O_IS, T("abc"), T("ABC"));
    // The factory always starts with IS_IS, so other forms are set by hand. The cast holds because
    // the factory makes a KXIs for O_IS, which FactoryRanks checks.
    static_cast<KXIs *>(e)->form = IS_NOT;
    EXPECT_EQ(Text(e), "false");
    e = Bin(O_IS, T("abc"), T("ABD"));
    static_cast<KXIs *>(e)->form = IS_NOT;
    EXPECT_EQ(Text(e), "true");
}

TEST_F(OperatorsTest, IsIn)
{
    // "is in" searches text, so the number 3 is found as a character of "1234".
    KXExpression *e = Bin(O_IS, N(3), T("1234"));
    static_cast<KXIs *>(e)->form = IS_IN;
    EXPECT_EQ(Text(e), "true");
    // The empty text is in nothing, the same rule as for contains.
    e = Bin(O_IS, T(""), T("1234"));
    static_cast<KXIs *>(e)->form = IS_IN;
    EXPECT_EQ(Text(e), "false");
    e = Bin(O_IS, T("B"), T("abc"));
    static_cast<KXIs *>(e)->form = IS_NOT_IN;
    // With case counting, "B" does not occur in "abc", so the negated form is true; with case
    // ignored it would be found.
    EXPECT_EQ(Text(e, true), "true");
    e = Bin(O_IS, Fail(), T("x"));
    static_cast<KXIs *>(e)->form = IS_IN;
    // The membership forms report 268 for the left and 269 for the right operand, in place of the
    // pair of lines that a plain comparison adds.
    EXPECT_EQ(Failure(e), "999,0,0\n268,3,7");
    KXeerror->clear();
    e = Bin(O_IS, T("x"), Fail());
    static_cast<KXIs *>(e)->form = IS_NOT_IN;
    EXPECT_EQ(Failure(e), "999,0,0\n269,3,7");
}

TEST_F(OperatorsTest, ArraysCompareElementByElement)
{
    // a and b differ only in the case of keys and text and in "1" against "1.0", so they are equal
    // until case counts. c has another key, and d holds one element of a but not the other.
    auto a = MakeArray({{"x", "1"}, {"y", "two"}});
    auto b = MakeArray({{"X", "1.0"}, {"Y", "TWO"}});
    auto c = MakeArray({{"x", "1"}, {"z", "two"}});
    auto d = MakeArray({{"x", "1"}});
    EXPECT_EQ(Text(Bin(O_EQ, A(a.get()), A(b.get()))), "true");
    EXPECT_EQ(Text(Bin(O_EQ, A(a.get()), A(b.get())), true), "false");
    EXPECT_EQ(Text(Bin(O_NE, A(a.get()), A(c.get()))), "true");
    EXPECT_EQ(Text(Bin(O_EQ, A(a.get()), A(d.get()))), "false");
    EXPECT_EQ(Text(Bin(O_IS, A(a.get()), A(b.get()))), "true");
}

TEST_F(OperatorsTest, ComparisonErrors)
{
    // A failing operand leaves three lines, from the inside out: its own error, 198 or 199 for the
    // left or right side, then the code of the comparison operator.
    const struct {
        int op;
        const char *leftfail, *rightfail;
    } cases[] = {
        {O_LT, "999,0,0\n198,3,7\n283,3,7", "999,0,0\n199,3,7\n283,3,7"},
        {O_LE, "999,0,0\n198,3,7\n282,3,7", "999,0,0\n199,3,7\n282,3,7"},
        {O_GT, "999,0,0\n198,3,7\n235,3,7", "999,0,0\n199,3,7\n235,3,7"},
        {O_GE, "999,0,0\n198,3,7\n234,3,7", "999,0,0\n199,3,7\n234,3,7"},
        {O_EQ, "999,0,0\n198,3,7\n181,3,7", "999,0,0\n199,3,7\n181,3,7"},
        {O_NE, "999,0,0\n198,3,7\n338,3,7", "999,0,0\n199,3,7\n338,3,7"},
        {O_IS, "999,0,0\n198,3,7\n270,3,7", "999,0,0\n199,3,7\n270,3,7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op);
        KXeerror->clear();
        EXPECT_EQ(Failure(Bin(c.op, Fail(), N(1))), c.leftfail);
        KXeerror->clear();
        EXPECT_EQ(Failure(Bin(c.op, N(1), Fail())), c.rightfail);
    }
}

// ---- logical ----

TEST_F(OperatorsTest, AndOrShortCircuit)
{
    // Both short-circuit cases share this counter, so 0 at the end means that neither right
    // operand was evaluated.
    int evaluated = 0;
    // false and (1/0): the right operand is not evaluated, no error.
    EXPECT_EQ(Text(Bin(O_AND, T("false"), Counted(Fail(), &evaluated))), "false");
    EXPECT_EQ(Text(Bin(O_OR, T("TRUE"), Counted(Fail(), &evaluated))), "true");
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(Errors(), "");

    // Only the text "true", in any case, counts as true. "yes", the number 1 and "true " with its
    // trailing blank count as false, without an error.
    EXPECT_EQ(Text(Bin(O_AND, T("True"), T("true"))), "true");
    EXPECT_EQ(Text(Bin(O_AND, T("true"), T("yes"))), "false");
    EXPECT_EQ(Text(Bin(O_OR, T("yes"), T("false"))), "false");
    EXPECT_EQ(Text(Bin(O_OR, N(1), T("tRUE"))), "true");
    EXPECT_EQ(Text(Bin(O_AND, T("true "), T("true"))), "false");

    EXPECT_EQ(Failure(Bin(O_AND, Fail(), T("true"))), "999,0,0\n14,3,7");
    KXeerror->clear();
    // The left operand has to be true here, and false for "or" below; otherwise the short-circuit
    // would skip the failing right operand and there would be no error.
    EXPECT_EQ(Failure(Bin(O_AND, T("true"), Fail())), "999,0,0\n15,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_OR, Fail(), T("true"))), "999,0,0\n370,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_OR, T("false"), Fail())), "999,0,0\n371,3,7");
}

TEST_F(OperatorsTest, Not)
{
    EXPECT_EQ(Text(Un(O_NOT, T("true"))), "false");
    EXPECT_EQ(Text(Un(O_NOT, T("TRUE"))), "false");
    EXPECT_EQ(Text(Un(O_NOT, T("false"))), "true");
    // Whatever is not the text "true" counts as false, so its negation is true and no error is
    // raised.
    EXPECT_EQ(Text(Un(O_NOT, T("banana"))), "true");
    // not (-1)
    EXPECT_EQ(Text(Un(O_NOT, Un(O_GROUPING, Un(O_MINUS, N(1))))), "true");
    EXPECT_EQ(Failure(Un(O_NOT, Fail())), "999,0,0\n339,3,7");
}

// ---- bitwise ----

TEST_F(OperatorsTest, Bitwise)
{
    // Operands become unsigned 32-bit integers first. Values out of range are clamped: -7 becomes
    // 0, whose complement is 4294967295, and 1e12 becomes 4294967295. Fractions are rounded: 2.5
    // becomes 3, and 3 bitand 3 is 3, where cutting it to 2 would give 2. In binary 12 is 1100 and
    // 10 is 1010, hence 8 for "and" and 6 for "xor".
    EXPECT_DOUBLE_EQ(Number(Un(O_NOT_BITS, N(0))), 4294967295.0);
    EXPECT_DOUBLE_EQ(Number(Un(O_NOT_BITS, N(-7))), 4294967295.0);
    EXPECT_DOUBLE_EQ(Number(Un(O_NOT_BITS, N(4294967295.0))), 0);
    EXPECT_DOUBLE_EQ(Number(Bin(O_AND_BITS, N(2.5), N(3))), 3);
    EXPECT_DOUBLE_EQ(Number(Bin(O_AND_BITS, N(12), N(10))), 8);
    EXPECT_DOUBLE_EQ(Number(Bin(O_OR_BITS, N(-1), N(1))), 1);
    EXPECT_DOUBLE_EQ(Number(Bin(O_OR_BITS, T("12"), N(3))), 15);
    EXPECT_DOUBLE_EQ(Number(Bin(O_XOR_BITS, N(12), N(10))), 6);
    EXPECT_DOUBLE_EQ(Number(Bin(O_OR_BITS, N(1e12), N(0))), 4294967295.0);

    auto a = MakeArray({{"1", "1"}});
    // The trees are built with the table, so each can be used once only: Failure() deletes it. The
    // array must outlive the loop because the leaves merely borrow it.
    const struct {
        KXExpression *tree;
        const char *errors;
    } cases[] = {
        {Un(O_NOT_BITS, T("x")), "340,3,7"},
        {Bin(O_AND_BITS, T("x"), N(1)), "16,3,7"},
        {Bin(O_AND_BITS, N(1), A(a.get())), "17,3,7"},
        {Bin(O_OR_BITS, A(a.get()), N(1)), "372,3,7"},
        {Bin(O_OR_BITS, N(1), T("x")), "373,3,7"},
        {Bin(O_XOR_BITS, T("x"), N(1)), "630,3,7"},
        {Bin(O_XOR_BITS, N(1), Fail()), "999,0,0\n631,3,7"},
    };
    for (const auto &c : cases) {
        KXeerror->clear();
        EXPECT_EQ(Failure(c.tree), c.errors);
    }
}

// ---- text ----

TEST_F(OperatorsTest, Concatenation)
{
    EXPECT_EQ(Text(Bin(O_CONCAT, T("ab"), T("cd"))), "abcd");
    EXPECT_EQ(Text(Bin(O_CONCAT_SPACE, T("ab"), T("cd"))), "ab cd");
    // The space is added even when the left text is empty.
    EXPECT_EQ(Text(Bin(O_CONCAT_SPACE, T(""), T("cd"))), " cd");
    // Numbers are joined by their text: "0.5" and "2" give "0.52".
    EXPECT_EQ(Text(Bin(O_CONCAT, N(0.5), N(2))), "0.52");
    // a & b && c joins left to right.
    EXPECT_EQ(Text(Bin(O_CONCAT_SPACE, Bin(O_CONCAT, T("a"), T("b")), T("c"))), "ab c");
    // The comma item operator.
    KXItem *item = new KXItem;
    // The node is created directly instead of by the factory, so the rank that its own constructor
    // sets is checked here.
    EXPECT_EQ(item->rank, 9);
    item->left = N(3);
    item->right = T("x");
    EXPECT_EQ(Text(item), "3,x");

    const struct {
        KXExpression *tree;
        const char *errors;
    } cases[] = {
        {Bin(O_CONCAT, Fail(), T("x")), "999,0,0\n118,3,7"},
        {Bin(O_CONCAT, T("x"), Fail()), "999,0,0\n119,3,7"},
        {Bin(O_CONCAT_SPACE, Fail(), T("x")), "999,0,0\n116,3,7"},
        {Bin(O_CONCAT_SPACE, T("x"), Fail()), "999,0,0\n117,3,7"},
    };
    for (const auto &c : cases) {
        KXeerror->clear();
        EXPECT_EQ(Failure(c.tree), c.errors);
    }
    // Built without Bin(), so no position is set and the operator's errors read "275,0,0" and
    // "276,0,0".
    KXItem *bad = new KXItem;
    bad->left = Fail();
    bad->right = T("x");
    KXeerror->clear();
    EXPECT_EQ(Failure(bad), "999,0,0\n275,0,0");
    bad = new KXItem;
    bad->left = T("x");
    bad->right = Fail();
    KXeerror->clear();
    EXPECT_EQ(Failure(bad), "999,0,0\n276,0,0");
}

TEST_F(OperatorsTest, ConcatenationKeepsALongLeftText)
{
    // The left text must survive while the right operand is evaluated into another exec point.
    std::string longtext(1000, 'a');
    // The right operand is a concatenation too, so it builds a text of its own while the left
    // result of 1001 characters is waiting. A left text kept in a buffer that the right side
    // reuses would come out damaged.
    KXExpression *e =
        Bin(O_CONCAT, Bin(O_CONCAT, T(longtext.c_str()), T("b")), Bin(O_CONCAT, T("c"), T("d")));
    EXPECT_EQ(Text(e), longtext + "bcd");
}

TEST_F(OperatorsTest, ContainsBeginsEnds)
{
    // The empty text splits the operators: nothing contains it, but each text begins and ends with
    // it, even the empty one. A second operand longer than the first is simply false, not an
    // error.
    const struct {
        int op;
        const char *a, *b;
        bool casesensitive;
        const char *expected;
    } cases[] = {
        {O_CONTAINS, "hello world", "o w", false, "true"},
        {O_CONTAINS, "hello", "LL", false, "true"},
        {O_CONTAINS, "hello", "LL", true, "false"},
        {O_CONTAINS, "hello", "", false, "false"},
        {O_CONTAINS, "", "a", false, "false"},
        {O_CONTAINS, "ab", "abc", false, "false"},
        {O_BEGINS_WITH, "hello", "he", false, "true"},
        {O_BEGINS_WITH, "hello", "HE", false, "true"},
        {O_BEGINS_WITH, "hello", "HE", true, "false"},
        {O_BEGINS_WITH, "hello", "", false, "true"},
        {O_BEGINS_WITH, "", "", false, "true"},
        {O_BEGINS_WITH, "he", "hello", false, "false"},
        {O_BEGINS_WITH, "hello", "lo", false, "false"},
        {O_ENDS_WITH, "hello", "LO", false, "true"},
        {O_ENDS_WITH, "hello", "LO", true, "false"},
        {O_ENDS_WITH, "hello", "he", false, "false"},
        {O_ENDS_WITH, "hello", "", false, "true"},
        {O_ENDS_WITH, "lo", "hello", false, "false"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " op " << c.op << " " << c.b);
        EXPECT_EQ(Text(Bin(c.op, T(c.a), T(c.b)), c.casesensitive), c.expected);
    }
    // Numbers are searched as text, so "23" is found inside "1234".
    EXPECT_EQ(Text(Bin(O_CONTAINS, N(1234), N(23))), "true");

    // The right operand is evaluated first.
    EXPECT_EQ(Failure(Bin(O_CONTAINS, Fail(), Fail())), "999,0,0\n121,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_CONTAINS, Fail(), T("x"))), "999,0,0\n120,3,7");
    KXeerror->clear();
    // For both begins and ends, 648 is the right operand and 649 the left.
    EXPECT_EQ(Failure(Bin(O_BEGINS_WITH, T("x"), Fail())), "999,0,0\n648,3,7");
    KXeerror->clear();
    EXPECT_EQ(Failure(Bin(O_ENDS_WITH, Fail(), T("x"))), "999,0,0\n649,3,7");
}

// ---- factory ----

TEST_F(OperatorsTest, FactoryRanks)
{
    // Indexed by the numeric operator code, 0 to 29, so renumbering or adding an operator constant
    // means changing this table and the loop bound together.
    const int ranks[30] = {14, 1, 13, 13, 12, 13, 11, 11, 11, 11, 10, 10, 9,  9, 8,
                           8,  8, 8,  8,  7,  7,  7,  6,  5,  4,  3,  2,  11, 8, 8};
    for (int op = 0; op <= 29; op++) {
        std::unique_ptr<KXExpression> e(KXN_new_operator(op));
        EXPECT_EQ(e->rank, ranks[op]) << op;
        EXPECT_EQ(e->left, nullptr);
        EXPECT_EQ(e->right, nullptr);
    }
    // A code past the last operator still gives a node, not null. Its evaluation fails without
    // adding an error, so a caller sees ES_ERROR with an empty list.
    std::unique_ptr<KXExpression> e(KXN_new_operator(30));
    EXPECT_EQ(e->rank, 14);
    KXExecPoint ep;
    EXPECT_EQ(e->eval(ep), ES_ERROR);
    EXPECT_EQ(Errors(), "");

    std::unique_ptr<KXExpression> is(KXN_new_operator(O_IS));
    // dynamic_cast gives null for another type, and the assertion then ends the test before the
    // static_cast below could misread the node.
    ASSERT_NE(dynamic_cast<KXIs *>(is.get()), nullptr);
    EXPECT_EQ(static_cast<KXIs *>(is.get())->form, IS_IS);
    std::unique_ptr<KXExpression> there(KXN_new_operator(O_THERE));
    ASSERT_NE(dynamic_cast<KXThere *>(there.get()), nullptr);
    EXPECT_EQ(static_cast<KXThere *>(there.get())->form, IS_IS);
    EXPECT_EQ(static_cast<KXThere *>(there.get())->object, nullptr);
}

} // namespace

// ---- through the expression parser ----

namespace
{

// Takes the operators through script text, so ranks, associativity and the parser's own errors
// count as well. The inherited SetUp() still prepares the error lists.
class ParsedOperatorsTest : public OperatorsTest
{
  protected:
    // Parses one expression (commas end it) and evaluates it; "<parse>" when it does not parse.
    std::string Run(const char *script, bool casesensitive = false)
    {
        // Emptied per run, so ParseErrors() speaks of the latest script only. The execution errors
        // are not emptied here, which is why the tests clear them after an "<error>".
        KXperror->clear();
        KXScriptPoint sp{KXString(script)};
        KXExpression *root = nullptr;
        Parse_stat ps = sp.parseexp(false, false, &root);
        // Takes ownership before the status is checked, so that a tree left in root by a failed
        // parse is deleted too.
        std::unique_ptr<KXExpression> tree(root);
        if (ps != PS_NORMAL || root == nullptr)
            return "<parse>";
        KXExecPoint ep;
        ep.setcasesensitive(casesensitive);
        if (root->eval(ep) != ES_NORMAL)
            return "<error>";
        KXString s = ep.getsvalue();
        return std::string(s.sptr, s.length);
    }

    std::string ParseErrors()
    {
        KXString s = KXperror->getsvalue();
        return std::string(s.sptr, s.length);
    }
};

TEST_F(ParsedOperatorsTest, PrecedenceAndEvaluation)
{
    // "-2 ^ 2" is 4 because the sign binds tighter than "^", and "2 ^ 3 ^ 2" is 512 because "^"
    // groups from the right. "not true and false" is false only if "not" binds tighter than "and".
    // "1 + 1 & 2 * 2" joins the results 2 and 4 into "24", and "1 < 2 = true" compares the result
    // of 1 < 2 with "true".
    const struct {
        const char *script, *expected;
    } cases[] = {
        {"2 + 3 * 4", "14"},
        {"2 * 3 + 4", "10"},
        {"(2 + 3) * 4", "20"},
        {"2 ^ 3 ^ 2", "512"},
        {"-2 ^ 2", "4"},
        {"2 * -3", "-6"},
        {"10 - 4 - 3", "3"},
        {"not true and false", "false"},
        {"not (-1)", "true"},
        {"5 div 2", "2"},
        {"-5 div 2", "-2"},
        {"-5 mod 3", "-2"},
        {"4 wrap 3", "1"},
        {"1 = 1.0", "true"},
        {"\"10\" < \"9\"", "false"},
        {"\"a10\" < \"a9\"", "true"},
        {"\"abc\" = \"ABC\"", "true"},
        {"\"abc\" is not \"ABC\"", "false"},
        {"\"abc\" is not \"abd\"", "true"},
        {"3 is in 1234", "true"},
        {"3 is not in 1234", "false"},
        {"\"hello\" begins with \"HE\"", "true"},
        {"\"hello\" ends with \"lo\"", "true"},
        {"\"hello\" contains \"\"", "false"},
        {"false and (1/0)", "false"},
        {"true or (1/0)", "true"},
        {"bitnot 0", "4294967295"},
        {"2.5 bitand 3", "3"},
        {"-1 bitor 1", "1"},
        {"1 + 1 & 2 * 2", "24"},
        {"1 < 2 = true", "true"},
        {"\"a\" && \"b\" & \"c\"", "a bc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.expected) << ParseErrors() << " " << Errors();
    }
    // The list stays empty over all the rows, so the 1/0 behind "false and" and "true or" was
    // never evaluated.
    EXPECT_EQ(Errors(), "");
}

TEST_F(ParsedOperatorsTest, ParseErrors)
{
    EXPECT_EQ(Run("\"abc\" begins \"a\""), "<parse>");
    // Four characters cover the three digits and the comma, so a longer code starting with the
    // same digits would not match. The position is left out of the comparison.
    EXPECT_EQ(ParseErrors().substr(0, 4), "473,");
    EXPECT_EQ(Run("\"abc\" ends"), "<parse>");
    EXPECT_EQ(ParseErrors().substr(0, 4), "473,");
    EXPECT_EQ(Run("1 is"), "<parse>");
    EXPECT_EQ(ParseErrors().substr(0, 4), "205,");
    EXPECT_EQ(Run("1 is not"), "<parse>");
    EXPECT_EQ(ParseErrors().substr(0, 4), "205,");
    // A sign directly after "not" or after another sign is refused with 112; in parentheses it
    // parses, as "not (-1)" above shows.
    EXPECT_EQ(Run("not -1"), "<parse>");
    EXPECT_EQ(ParseErrors().substr(0, 4), "112,");
    EXPECT_EQ(Run("- -1"), "<parse>");
    EXPECT_EQ(ParseErrors().substr(0, 4), "112,");
}

TEST_F(ParsedOperatorsTest, TypeMembershipAndExistenceParseErrors)
{
    // The code tells how far the parser got. After "is a", an unknown type word gives 204 and the
    // end of the script 206. A wrong word after "among" gives 203. For "there", 417 means that
    // "is" did not follow, 418 that nothing usable came after it, and 416 that the object's
    // expression is absent or bad.
    const struct {
        const char *script, *code;
    } cases[] = {
        {"1 is a 2", "204"},
        {"1 is an among", "204"},
        {"1 is a foo", "204"},
        {"1 is a", "206"},
        {"1 is not an", "206"},
        {"1 is array", "206"},
        {"1 is not array", "206"},
        {"1 is among", "206"},
        {"1 is among the", "206"},
        {"1 is among 2", "203"},
        {"1 is among the line", "203"},
        {"there \"x\"", "417"},
        {"there", "417"},
        {"there is", "418"},
        {"there is not", "418"},
        {"there is a", "418"},
        {"there is a file", "416"},
        {"there is a file +", "416"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), "<parse>");
        // The operator's own error is the last line, after those of a part it parsed.
        std::string errors = ParseErrors();
        // Trailing line breaks are removed first; otherwise the last line found below would be
        // empty.
        while (!errors.empty() && errors.back() == '\n')
            errors.pop_back();
        // With a single line rfind() gives npos, and npos + 1 wraps to 0, so the whole text is
        // taken.
        const std::string last = errors.substr(errors.rfind('\n') + 1);
        EXPECT_EQ(last.substr(0, last.find(',')), c.code) << errors;
    }
}

TEST_F(ParsedOperatorsTest, TypeMembershipAndWithinWithoutObjects)
{
    // "among" compares whole chunks: "b" is a char of "abc" but not a word of it, and "pu" is only
    // part of a token. Empty chunks count, both between two commas and after a final line break.
    // "within" includes the left and top edges but not the right and bottom ones, so "0,0" is
    // inside "0,0,10,10" and "10,10" is outside.
    const struct {
        const char *script, *expected;
    } cases[] = {
        {"1 is a number", "true"},
        {"\"  1\" is a number", "true"},
        {"\"\" is a number", "false"},
        {"\"1x\" is not a number", "true"},
        {"1.0 is an integer", "true"},
        {"1.5 is an integer", "false"},
        {"\"TRUE\" is a boolean", "true"},
        {"\"yes\" is a logical", "false"},
        {"\"10,20\" is a point", "true"},
        {"\"10,20\" is a rect", "false"},
        {"\"1,2,3,4\" is a rectangle", "true"},
        {"1 is an array", "false"},
        {"\"b\" is among the items of \"a,b,c\"", "true"},
        {"\"b\" is among the words of \"abc\"", "false"},
        {"\"b\" is among the chars of \"abc\"", "true"},
        {"\"b\" is not among the characters of \"abc\"", "false"},
        {"\"\" is among the lines of (\"a\" & numToChar(10))", "true"},
        {"\"\" is among the items of \"a,,b\"", "true"},
        {"\"\" is among the items of \"a,b\"", "false"},
        {"\"PUT\" is among the tokens of \"put x into y\"", "true"},
        {"\"pu\" is among the tokens of \"put x into y\"", "false"},
        {"\"a\" is among the keys of \"a\"", "false"},
        {"\"10,10\" is within \"0,0,10,10\"", "false"},
        {"\"0,0\" is within \"0,0,10,10\"", "true"},
        {"\"9,9\" is not within \"0,0,10,10\"", "false"},
        {"\"1,1\" is within \"0,0,5,5\" and 2 is a number", "true"},
        {"not 1 is a number", "false"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.expected) << ParseErrors() << " " << Errors();
    }
    // 271 reports a left operand that is not a point, and 272 a right operand that is not a
    // rectangle, here for having three numbers instead of four.
    EXPECT_EQ(Run("\"abc\" is within \"0,0,1,1\""), "<error>");
    EXPECT_EQ(Errors().substr(0, 4), "271,");
    KXeerror->clear();
    EXPECT_EQ(Run("\"1,1\" is within \"0,0,1\""), "<error>");
    EXPECT_EQ(Errors().substr(0, 4), "272,");
}

TEST_F(ParsedOperatorsTest, BooleansPointAtTheSharedViews)
{
    // Evaluated through root rather than Eval(), so the tree is still alive while the result is
    // inspected.
    KXScriptPoint sp{KXString("1 < 2 and \"x\" is \"X\"")};
    KXExpression *root = nullptr;
    ASSERT_EQ(sp.parseexp(false, false, &root), PS_NORMAL) << ParseErrors();
    std::unique_ptr<KXExpression> tree(root);
    KXExecPoint ep;
    ASSERT_EQ(root->eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_STRING);
    // Compares addresses, not characters: a boolean result has to refer to the shared constant, so
    // an equal text stored elsewhere would fail.
    EXPECT_EQ(ep.getsvalue().sptr, KXtruemcstring.sptr);
    EXPECT_EQ(ep.getsvalue().length, 4u);

    // The same ep is used again, so this evaluation must replace the "true" left by the one
    // before.
    std::unique_ptr<KXExpression> no(Bin(O_EQ, N(1), N(2)));
    ASSERT_EQ(no->eval(ep), ES_NORMAL);
    EXPECT_EQ(ep.getsvalue().sptr, KXfalsemcstring.sptr);
}

TEST_F(ParsedOperatorsTest, RuntimeErrorsCarryThePosition)
{
    EXPECT_EQ(Run("1 / 0"), "<error>");
    // The same codes as for the hand-built trees in ArithmeticErrors, 379 for "/" and 322 for mod,
    // now reached from script text.
    EXPECT_EQ(Errors().substr(0, 4), "379,");
    KXeerror->clear();
    EXPECT_EQ(Run("5 mod 0"), "<error>");
    EXPECT_EQ(Errors().substr(0, 4), "322,");
}

} // namespace
