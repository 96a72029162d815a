// The operators of the script language: one expression node class per operator number, the
// comma item operator, and the operator factory used by the expression parser.
#pragma once

#include "errorcodes.h"
#include "expression.h"
#include "keywords.h"
#include "kxstring.h"

class KXChunk;
class KXConstant;
class KXStatement;
class KXVariable;
class KXVarref;

// Precedence ranks of the operators (higher binds tighter; 14 is a finished operand).
enum Operator_rank {
    OR_GROUP_OPEN = 1,
    OR_OR = 2,
    OR_AND = 3,
    OR_BITOR = 4,
    OR_BITXOR = 5,
    OR_BITAND = 6,
    OR_EQUALITY = 7,
    OR_RELATION = 8,
    OR_CONCAT = 9,
    OR_ADDITIVE = 10,
    OR_MULTIPLICATIVE = 11,
    OR_POW = 12,
    OR_UNARY = 13,
    OR_FACTOR = 14,
};

// Makes the node of an operator number (1..29) with its precedence rank; any other number
// gives a plain expression node of rank 14 whose evaluation fails. Never fails.
KXExpression *KXN_new_operator(int number);

// Base of the operator nodes: keeps the constructors in one place.
class KXOperator : public KXExpression
{
  public:
    explicit KXOperator(int32_t r) { rank = r; }
};

// "(" ... ")": rank 1 while open, 14 once closed; evaluates its contents (the right operand).
class KXGrouping : public KXOperator
{
  public:
    KXGrouping() : KXOperator(OR_GROUP_OPEN) {}
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXNot : public KXOperator
{
  public:
    KXNot() : KXOperator(OR_UNARY) {}
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXNotBits : public KXOperator
{
  public:
    KXNotBits() : KXOperator(OR_UNARY) {}
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXPow : public KXOperator
{
  public:
    KXPow() : KXOperator(OR_POW) {}
    Exec_stat eval(KXExecPoint &ep) override;
};

// Where a statement stores arithmetic's held number (KXArithmetic::storeheld): a variable without
// subscripts, and the statement's general path, which it takes where the number cannot be stored.
struct KXHeldStore {
    KXVarref *dest = nullptr;
    KXStatement *statement = nullptr;
    Exec_stat (*general)(KXStatement *s, KXExecPoint &ep) = nullptr;
    // dest names the same variable as the arithmetic's left operand, a variable without
    // subscripts: the store takes the variable found for the operand.
    bool destisleft = false;
};

// The arithmetic operators that can combine arrays through KXVariableArray::factorarray.
// The error numbers of each operator are kept in a table selected by its operator number.
class KXArithmetic : public KXOperator
{
  public:
    KXArithmetic(int32_t r, int opnumber) : KXOperator(r), which(opnumber) {}
    Exec_stat eval(KXExecPoint &ep) override;
    // The result, a finite number, when both operands are numbers read where they lie (a
    // variable holding a number, a number constant, or such an operation of its own) and the
    // operation succeeds: no exec point is touched. Not finite otherwise, with nothing changed
    // or reported; eval then takes the general path, which reads the same numbers.
    // Inline: one call to the form chosen for the operation at its first run.
    double heldvalue(KXExecPoint &ep) { return shape(this, ep); }
    // heldvalue can give a number: false once the first run found an operand that is read
    // through the exec point.
    bool mayhold() const { return !generalonly; }
    // heldvalue as a number and whether there is one.
    bool heldnumber(KXExecPoint &ep, double &r_number)
    {
        double number = shape(this, ep);
        if (!__builtin_isfinite(number))
            return false;
        r_number = number;
        return true;
    }
    // heldvalue stored into the variable to.dest names, found without a call (KXVarref::quickvar):
    // ES_NORMAL. Without a held number or such a variable nothing is changed and the answer is
    // to.general's for to.statement. Inline: one jump to the form chosen at the first run, which
    // reads the operands, works and stores in one function.
    Exec_stat storeheld(KXExecPoint &ep, const KXHeldStore &to) { return store(this, ep, to); }

  protected:
    Exec_stat evalarrays(KXExecPoint &ep, bool leftarray, double l);
    // eval when heldnumber cannot give the result: operands through the exec point, arrays,
    // errors.
    Exec_stat evalgeneral(KXExecPoint &ep);

    // How an operand is read by heldnumber (found at the first run).
    enum Operand_kind : uint8_t {
        OK_OTHER,    // evaluated through the exec point
        OK_ZERO,     // no left operand (a prefix sign): 0
        OK_VARIABLE, // a variable reference, read in place
        OK_CONSTANT, // a number constant
        OK_NESTED,   // an arithmetic operation, itself read by heldnumber
    };
    struct Operand {
        Operand_kind kind = OK_OTHER;
        KXVarref *variable = nullptr;
        KXArithmetic *nested = nullptr;
        double constant = 0.0;
    };
    static Operand classify(KXExpression *e, bool isleft);
    static bool operandnumber(const Operand &op, KXExecPoint &ep, double &r_number);
    // An operand of evalgeneral into r_number: ES_ERROR when it fails or is no number (the
    // caller records the error), ES_NOT_HANDLED for an array, which ep then holds.
    static Exec_stat generaloperand(KXExecPoint &ep, KXExpression *e, const Operand &op, double &r_number);
    void knowoperands();

    // The forms of heldvalue: the first run (finds the operands and chooses the form), none
    // (an operand is read through the exec point), any kinds of operands and operation, and
    // one made for each pair of operand kinds (variable, constant, nested) with + - * or mod.
    // Each answers the result, or a value that is not finite when there is none: a nested
    // operation's result that is not finite is none, and + - * pass it on as not finite.
    using Heldform = double (*)(KXArithmetic *, KXExecPoint &);
    // The forms of storeheld: the first run, any held form followed by the store, none, and
    // one made for each form of heldas, ending in storenumber.
    using Storeform = Exec_stat (*)(KXArithmetic *, KXExecPoint &, const KXHeldStore &);
    static Exec_stat storefirst(KXArithmetic *a, KXExecPoint &ep, const KXHeldStore &to);
    static Exec_stat storeany(KXArithmetic *a, KXExecPoint &ep, const KXHeldStore &to);
    static Exec_stat storenone(KXArithmetic *a, KXExecPoint &ep, const KXHeldStore &to);
    template <int L, int R, int OP>
    static Exec_stat storeas(KXArithmetic *a, KXExecPoint &ep, const KXHeldStore &to);
    static inline Exec_stat storenumber(double number, KXExecPoint &ep, const KXHeldStore &to,
                                        KXVariable *var);
    // Chooses shape and store for the operands found at the first run.
    void chooseforms();
    static double heldfirst(KXArithmetic *a, KXExecPoint &ep);
    static double heldnone(KXArithmetic *a, KXExecPoint &ep);
    static double heldany(KXArithmetic *a, KXExecPoint &ep);
    template <int L, int R, int OP> static double heldas(KXArithmetic *a, KXExecPoint &ep);
    // The operation of heldas on its operands' numbers.
    template <int L, int R, int OP> static double combine(const KXArithmetic *a, double l, double r);
    template <int L>
    static bool operandas(const Operand &op, KXExecPoint &ep, double &r_number, KXVariable **r_var = nullptr);
    struct Forms {
        Heldform held;
        Storeform store;
    };
    template <int L, int R> static Forms formfor(int op);
    template <int L> static Forms formfor(int rightkind, int op);
    Heldform shape = &heldfirst;
    Storeform store = &storefirst;

    const int which; // the Operators number
    Operand leftop;
    Operand rightop;
    // The right operand is a number constant that is a whole number from 1 to 2^32 - 1: mod
    // takes the remainder of a left operand that is such a number in 32-bit integers, by two
    // multiplications with divisormagic (2^64 / wholedivisor rounded up, modulo 2^64) in place
    // of a division, exact for every 32-bit dividend and divisor.
    uint32_t wholedivisor = 0;
    uint64_t divisormagic = 0;
    bool operandsknown = false;
    bool bothheld = false;    // neither operand is of the kind evaluated through the exec point
    bool generalonly = false; // the operands are known and not both held
};

class KXTimes : public KXArithmetic
{
  public:
    KXTimes() : KXArithmetic(OR_MULTIPLICATIVE, 6) {}
};

class KXOver : public KXArithmetic
{
  public:
    KXOver() : KXArithmetic(OR_MULTIPLICATIVE, 7) {}
};

class KXDiv : public KXArithmetic
{
  public:
    KXDiv() : KXArithmetic(OR_MULTIPLICATIVE, 8) {}
};

class KXMod : public KXArithmetic
{
  public:
    KXMod() : KXArithmetic(OR_MULTIPLICATIVE, 9) {}
};

// "+" and "-": binary at rank 10; the parser sets rank 13 for a prefix sign, whose empty left
// operand counts as 0.
class KXPlus : public KXArithmetic
{
  public:
    KXPlus() : KXArithmetic(OR_ADDITIVE, 10) {}
};

class KXMinus : public KXArithmetic
{
  public:
    KXMinus() : KXArithmetic(OR_ADDITIVE, 11) {}
};

class KXWrap : public KXArithmetic
{
  public:
    KXWrap() : KXArithmetic(OR_MULTIPLICATIVE, 27) {}
};

// Text joins: "&" (no separator), "&&" (a space) and the comma item operator (a comma).
class KXJoin : public KXOperator
{
  public:
    KXJoin(char separator, uint16_t lefterror, uint16_t righterror)
        : KXOperator(OR_CONCAT), sep(separator), lefterr(lefterror), righterr(righterror)
    {
    }
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    const char sep; // 0 for none
    const uint16_t lefterr;
    const uint16_t righterr;
};

class KXConcat : public KXJoin
{
  public:
    KXConcat() : KXJoin(0, EE_CONCAT_BADLEFT, EE_CONCAT_BADRIGHT) {}
};

class KXConcatSpace : public KXJoin
{
  public:
    KXConcatSpace() : KXJoin(' ', EE_CONCATSPACE_BADLEFT, EE_CONCATSPACE_BADRIGHT) {}
};

// The comma where commas join items; the expression parser makes it directly.
class KXItem : public KXJoin
{
  public:
    KXItem() : KXJoin(',', EE_ITEM_BADLEFT, EE_ITEM_BADRIGHT) {}
};

// "=", "<>", "<", "<=", ">", ">=": KXExpression::compare and a test of its result.
class KXComparison : public KXOperator
{
  public:
    KXComparison(int32_t r, bool lessok, bool equalok, bool greaterok, bool deep, uint16_t error)
        : KXOperator(r), lt(lessok), eq(equalok), gt(greaterok), arrays(deep), err(error)
    {
    }
    // eval is truth, given as "true" or "false".
    Exec_stat eval(KXExecPoint &ep) override;
    // The comparison's answer, 1 (true) or 0 (false), without setting it in ep, which holds
    // whatever the operands left there; -1 after a failure, recorded as eval records it. The
    // condition of a structure asks this directly. Inline (comparetruth.h): a variable holding
    // a number against a number written in the script is answered where it is asked.
    inline int truth(KXExecPoint &ep);

  private:
    const bool lt, eq, gt; // the comparison results that give "true"
    const bool arrays;     // arrays compare element by element
    const uint16_t err;
    // The right operand when it is a number written in the script (looked for at the first run):
    // a number on the left is compared with it without a second exec point.
    KXConstant *numberright = nullptr;
    KXVarref *leftvar = nullptr; // the left operand when it is a variable reference
    // Both of these: the variable's number is compared with rightnumber at once.
    KXVarref *heldleft = nullptr;
    double rightnumber = 0.0;
    bool rightchecked = false;
    // truth when heldleft holds no number at hand: the first run, other operands, text.
    int truthgeneral(KXExecPoint &ep);
    // compare_numbers, with the common case inline (comparetruth.h).
    static inline int ordernumbers(double n1, double n2);
    int answer(int order) const { return order < 0 ? lt : (order == 0 ? eq : gt); }
};

class KXLessThan : public KXComparison
{
  public:
    KXLessThan() : KXComparison(OR_RELATION, true, false, false, false, EE_LESSTHAN_BADCOMPARE) {}
};

class KXLessThanEqual : public KXComparison
{
  public:
    KXLessThanEqual() : KXComparison(OR_RELATION, true, true, false, false, EE_LESSTHANEQUAL_BADCOMPARE) {}
};

class KXGreaterThanEqual : public KXComparison
{
  public:
    KXGreaterThanEqual() : KXComparison(OR_RELATION, false, true, true, false, EE_GREATERTHANEQUAL_BADCOMPARE)
    {
    }
};

class KXGreaterThan : public KXComparison
{
  public:
    KXGreaterThan() : KXComparison(OR_RELATION, false, false, true, false, EE_GREATERTHAN_BADCOMPARE) {}
};

class KXNotEqual : public KXComparison
{
  public:
    KXNotEqual() : KXComparison(OR_EQUALITY, true, false, true, true, EE_NOTEQUAL_BADCOMPARE) {}
};

class KXEqual : public KXComparison
{
  public:
    KXEqual() : KXComparison(OR_EQUALITY, false, true, false, true, EE_EQUAL_BADCOMPARE) {}
};

class KXContains : public KXOperator
{
  public:
    KXContains() : KXOperator(OR_RELATION) {}
    Exec_stat eval(KXExecPoint &ep) override;
};

// The forms of "is".
enum Is_form {
    IS_AMONG = 1,
    IS_NOT_AMONG = 2,
    IS_IS = 3,
    IS_IN = 4,
    IS_NOT = 5,
    IS_NOT_IN = 6,
    IS_WITHIN = 7,
    IS_NOT_WITHIN = 8,
    IS_AMONG_DRAGDATA = 9,
    IS_NOT_AMONG_DRAGDATA = 10,
    IS_AMONG_CLIPBOARDDATA = 11,
    IS_NOT_AMONG_CLIPBOARDDATA = 12,
};

// The chunk type of "is among the keys of": no Chunk_term names keys.
constexpr int IS_AMONG_KEYS = -1;

// "is" and its family of tests; the plain "is" and "is not" compare like "=" and "<>". "is a"
// and the dragData and clipboardData forms read their own operand (parse status 5).
class KXIs : public KXOperator
{
  public:
    KXIs() : KXOperator(OR_EQUALITY) {}
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

    Is_form form = IS_IS;
    int valid = 0;     // the type of "is a" (validation table number; 0 none)
    int chunktype = 0; // the Chunk_term of "is among", or IS_AMONG_KEYS

  private:
    Parse_stat parseamong(KXScriptPoint &sp);
    Exec_stat evaltype(KXExecPoint &ep);
    bool among(KXExecPoint &ep, KXExecPoint &ep2);
};

// "there is [not] [a|an] ...": existence of a file, folder, process or object. The name of a
// named kind is the right operand; for an object reference the right operand is a placeholder
// that is never evaluated.
class KXThere : public KXOperator
{
  public:
    KXThere() : KXOperator(OR_UNARY) {}
    ~KXThere() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

    Is_form form = IS_IS;
    KXChunk *object = nullptr; // owned
    There_kind kind = TM_UNDEFINED;
};

// Bitwise operators on unsigned 32-bit integers.
class KXBits : public KXOperator
{
  public:
    KXBits(int32_t r, int opnumber, uint16_t lefterror, uint16_t righterror)
        : KXOperator(r), which(opnumber), lefterr(lefterror), righterr(righterror)
    {
    }
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    const int which;
    const uint16_t lefterr;
    const uint16_t righterr;
};

class KXAndBits : public KXBits
{
  public:
    KXAndBits() : KXBits(OR_BITAND, 22, EE_BITAND_BADLEFT, EE_BITAND_BADRIGHT) {}
};

class KXXorBits : public KXBits
{
  public:
    KXXorBits() : KXBits(OR_BITXOR, 23, EE_BITXOR_BADLEFT, EE_BITXOR_BADRIGHT) {}
};

class KXOrBits : public KXBits
{
  public:
    KXOrBits() : KXBits(OR_BITOR, 24, EE_BITOR_BADLEFT, EE_BITOR_BADRIGHT) {}
};

class KXAnd : public KXOperator
{
  public:
    KXAnd() : KXOperator(OR_AND) {}
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXOr : public KXOperator
{
  public:
    KXOr() : KXOperator(OR_OR) {}
    Exec_stat eval(KXExecPoint &ep) override;
};

// "begins with" and "ends with": their parse reads the word "with".
class KXBeginsEndsWith : public KXOperator
{
  public:
    explicit KXBeginsEndsWith(bool atstart) : KXOperator(OR_RELATION), begins(atstart) {}
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    const bool begins;
};

class KXBeginsWith : public KXBeginsEndsWith
{
  public:
    KXBeginsWith() : KXBeginsEndsWith(true) {}
};

class KXEndsWith : public KXBeginsEndsWith
{
  public:
    KXEndsWith() : KXBeginsEndsWith(false) {}
};
