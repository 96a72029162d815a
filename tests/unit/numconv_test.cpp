// Number and text conversion: reading numbers and integers, printing with the numberFormat,
// numberFormat texts, booleans, wrap, aggregate steps, fixed-point and extended floats, and
// independence from the process locale.

#include "execpoint.h"
#include "numconv.h"
#include "support/commalocale.h"
#include "util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The length comes from strlen, so the terminating NUL is not part of the KXString. S("")
// therefore gives a zero length with a pointer that is not null.
KXString S(const char *s)
{
    return KXString(s, (uint32_t)strlen(s));
}

// This overload points into the caller's string. A temporary such as S(std::string(400, '1'))
// lives only to the end of the full expression, so it must be used within the call it is passed
// to.
KXString S(const std::string &s)
{
    return KXString(s.data(), (uint32_t)s.size());
}

// Prints through KXU_r8tos starting from a null buffer of size 0, which makes the callee allocate.
// The text is copied out by the returned length before delete[] releases the block, so each call
// stands alone. The strlen check also catches a NUL inside the text, and the size check expects at
// least KX_R8L bytes even for short results.
std::string r8tos(double x, uint16_t w, uint16_t t, uint16_t f)
{
    char *b = nullptr;
    uint32_t size = 0;
    uint32_t l = KXU_r8tos(b, size, x, w, t, f);
    std::string r(b, l);
    EXPECT_EQ(strlen(b), l) << "text is NUL-terminated at its length";
    EXPECT_GE(size, KX_R8L);
    delete[] b;
    return r;
}

// One text for KXU_stor8 with its expected outcome. The value counts only where ok is true; the 0
// in the failing rows is a filler that is not compared.
struct RealCase {
    const char *text;
    bool octals;
    bool ok;
    double value;
};

const double kInf = std::numeric_limits<double>::infinity();

// Hexadecimal integers are taken as signed 32-bit values: 0xFFFFFFFF is 4294967295 - 4294967296 =
// -1. A hexadecimal fraction is read as a real: 0x1.8p1 is 1.5 x 2 = 3. The octals flag matters
// only for a leading zero, so 010 is 8 with it and 10 without. Out-of-range reals still succeed,
// as infinity or 0.
const RealCase kRealCases[] = {
    // Integers, blanks around them, signs.
    {"42", false, true, 42},
    {"  42  ", false, true, 42},
    {"\t12\r\n", false, true, 12},
    {"-5", false, true, -5},
    {"+5", false, true, 5},
    {"4 2", false, false, 0},
    {"12 34", false, false, 0},
    {"", false, false, 0},
    {"   ", false, false, 0},
    {"-", false, false, 0},
    {"+", false, false, 0},
    {"--5", false, false, 0},
    {"+-5", false, false, 0},
    {"-+5", false, false, 0},
    {"12abc", false, false, 0},
    {"abc", false, false, 0},
    // Hexadecimal.
    {"0x1F", false, true, 31},
    {"0X1f", false, true, 31},
    {"0x", false, false, 0},
    {"0xg", false, false, 0},
    {"0xFFFFFFFF", false, true, -1},
    {"0x80000000", false, true, -2147483648.0},
    {"-0x10", false, true, -16},
    {"0x1.8p1", false, true, 3},
    // Octals.
    {"010", true, true, 8},
    {"09", true, true, 9},
    {"010", false, true, 10},
    {"0x10", true, true, 16},
    {"0", true, true, 0},
    // Reals.
    {"2147483647", false, true, 2147483647.0},
    {"2147483648", false, true, 2147483648.0},
    {"-2147483648", false, true, -2147483648.0},
    {"1e3", false, true, 1000},
    {"1E+3", false, true, 1000},
    {"1.50", false, true, 1.5},
    {"1.000", false, true, 1},
    {"3.", false, true, 3},
    {".5", false, true, 0.5},
    {"-.5", false, true, -0.5},
    {" 2.5e-1 ", false, true, 0.25},
    {".", false, false, 0},
    {"1e", false, false, 0},
    {"1.5.2", false, false, 0},
    {"1,5", false, false, 0},
    {"1e999", false, true, kInf},
    {"-1e999", false, true, -kInf},
    {"1e-400", false, true, 0},
    {"inf", false, true, kInf},
    {"-Infinity", false, true, -kInf},
    {"12345678901234567890", false, true, 12345678901234567890.0},
};

} // namespace

TEST(NumconvRead, Stor8Cases)
{
    for (const RealCase &c : kRealCases) {
        // No row expects this value, so a reader that reports success without storing a number
        // fails the comparison below.
        double d = -12345.0;
        bool ok = KXU_stor8(S(c.text), d, c.octals);
        EXPECT_EQ(ok, c.ok) << "text [" << c.text << "] octals " << c.octals;
        // The value is compared only when success was both expected and reported, so a wrong
        // verdict gives one failure and not a second, misleading one.
        if (ok && c.ok) {
            EXPECT_EQ(d, c.value) << "text [" << c.text << "]";
        }
    }
}

// NaN equals nothing, itself included, so it can't be a row of the table above and needs isnan.
// The long texts are built here because they are hundreds of characters each.
TEST(NumconvRead, Stor8NaNAndLongTexts)
{
    double d;
    EXPECT_TRUE(KXU_stor8(S("nan"), d));
    EXPECT_TRUE(std::isnan(d));

    // A long number is read whole, not cut.
    std::string zeros = "0." + std::string(500, '0') + "1e500";
    // The digit 1 stands at decimal place 501, and the exponent 500 brings it back to 10^-501 x
    // 10^500 = 0.1. Dropping the end of the text would lose the 1 or its exponent. ASSERT stops
    // the test on failure, so the next line doesn't check a stale d.
    ASSERT_TRUE(KXU_stor8(S(zeros), d));
    EXPECT_NEAR(d, 0.1, 1e-15);
    // Text after many blanks is still text after the number.
    std::string junk = "5" + std::string(400, ' ') + "x";
    EXPECT_FALSE(KXU_stor8(S(junk), d));
    // Numbers too long for a scratch copy overflow or underflow like short ones.
    ASSERT_TRUE(KXU_stor8(S(std::string(400, '1')), d));
    // 400 ones are about 1.1e399, beyond the largest double of about 1.8e308.
    EXPECT_EQ(d, kInf);
    ASSERT_TRUE(KXU_stor8(S("-" + std::string(400, '9') + ".5"), d));
    EXPECT_EQ(d, -kInf);
    ASSERT_TRUE(KXU_stor8(S("0." + std::string(400, '0') + "1"), d));
    // The 1 stands at decimal place 401, far below the smallest positive double of about 4.9e-324,
    // so the result is 0 and the read still succeeds.
    EXPECT_EQ(d, 0.0);
    EXPECT_FALSE(KXU_stor8(S(std::string(400, '1') + "x"), d));
    std::string blanks = "5.5" + std::string(400, ' ');
    ASSERT_TRUE(KXU_stor8(S(blanks), d));
    EXPECT_EQ(d, 5.5);
}

// KXU_strtol moves p and l past what it read, so each call continues where the last one stopped
// and the order of the calls matters. A successful read also consumes the delimiter and the blanks
// around it: after 12 the cursor is at the 3 of 34. Failure shows in done, not in the returned
// number.
TEST(NumconvRead, StrtolCursorAndDelimiters)
{
    const char *text = "12 , 34,x";
    const char *p = text;
    uint32_t l = (uint32_t)strlen(text);
    bool done;
    EXPECT_EQ(KXU_strtol(p, l, ',', done), 12);
    EXPECT_TRUE(done);
    EXPECT_STREQ(p, "34,x");
    EXPECT_EQ(KXU_strtol(p, l, ',', done), 34);
    EXPECT_TRUE(done);
    EXPECT_STREQ(p, "x");
    KXU_strtol(p, l, ',', done);
    EXPECT_FALSE(done);

    // A fraction followed by the delimiter.
    text = "20.7,30";
    p = text;
    l = (uint32_t)strlen(text);
    // The fifth argument lets a fraction be read and dropped: 20.7 gives 20, not 21, and the
    // cursor still passes the comma.
    EXPECT_EQ(KXU_strtol(p, l, ',', done, true), 20);
    EXPECT_TRUE(done);
    EXPECT_STREQ(p, "30");

    // Nothing, or only a sign.
    text = "  -";
    p = text;
    l = 3;
    // The result 0 is also a valid number, so only done tells a missing number from a zero.
    EXPECT_EQ(KXU_strtol(p, l, 0, done), 0);
    EXPECT_FALSE(done);

    // Base 8 takes 8 and 9 at face value.
    text = "019";
    p = text;
    l = 3;
    // The sixth argument turns on base 8 for a leading zero. The 9 counts as nine units: 1 x 8 + 9
    // = 17.
    EXPECT_EQ(KXU_strtol(p, l, 0, done, false, true), 17);
    EXPECT_TRUE(done);
}

// The same moving cursor as KXU_strtol, for reals. Blanks on either side of a number belong to its
// element, and an exponent is read with it, so 1e2 gives 100.
TEST(NumconvRead, Strtor8Lists)
{
    const char *text = "1, 2.5 ,1e2,x";
    const char *p = text;
    uint32_t l = (uint32_t)strlen(text);
    bool done;
    EXPECT_EQ(KXU_strtor8(p, l, ',', done), 1.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(KXU_strtor8(p, l, ',', done), 2.5);
    EXPECT_TRUE(done);
    EXPECT_EQ(KXU_strtor8(p, l, ',', done), 100.0);
    EXPECT_TRUE(done);
    EXPECT_STREQ(p, "x");
    KXU_strtor8(p, l, ',', done);
    EXPECT_FALSE(done);
}

// The readers differ in strictness. The 32-bit ones accept a fraction only if it is all zeros and
// refuse exponents and values out of range. The 16-bit ones drop the fraction towards zero and
// keep the low 16 bits of a larger value.
TEST(NumconvRead, IntegerReaders)
{
    int32_t i;
    uint32_t u;
    int16_t s;
    uint16_t us;
    EXPECT_TRUE(KXU_stoi4(S("7.000"), i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(KXU_stoi4(S("7.5"), i));
    EXPECT_FALSE(KXU_stoi4(S("1.5"), i));
    EXPECT_FALSE(KXU_stoi4(S("1e3"), i));
    EXPECT_FALSE(KXU_stoi4(S(""), i));
    EXPECT_TRUE(KXU_stoi4(S(" -12 "), i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(KXU_stoi4(S("2147483647"), i));
    EXPECT_EQ(i, 2147483647);
    EXPECT_TRUE(KXU_stoi4(S("2147483605"), i));
    EXPECT_EQ(i, 2147483605);
    // 2147483648 is 2^31, one past the largest int32_t, and is refused rather than wrapped to a
    // negative number.
    EXPECT_FALSE(KXU_stoi4(S("2147483648"), i));
    EXPECT_TRUE(KXU_stoi4(S("0x10"), i));
    EXPECT_EQ(i, 16);
    EXPECT_TRUE(KXU_stoi4(S("010"), i)) << "no octals in the integer readers";
    EXPECT_EQ(i, 10);
    // The unsigned reader keeps the full bit pattern as 4294967295, where KXU_stor8 turns the same
    // text into -1.
    EXPECT_TRUE(KXU_stoui4(S("0xFFFFFFFF"), u));
    EXPECT_EQ(u, 4294967295u);

    EXPECT_TRUE(KXU_stoi2(S("7.5"), s));
    EXPECT_EQ(s, 7);
    EXPECT_TRUE(KXU_stoi2(S("-7.9"), s));
    EXPECT_EQ(s, -7);
    EXPECT_TRUE(KXU_stoui2(S("70000"), us));
    // 70000 - 65536 = 4464. In the same way -1 becomes 65535 below.
    EXPECT_EQ(us, 4464);
    EXPECT_TRUE(KXU_stoui2(S("-1"), us));
    EXPECT_EQ(us, 65535);
    EXPECT_FALSE(KXU_stoi2(S("7x"), s));
}

TEST(NumconvRead, UnsignedFromPlainDigitsAndOtherForms)
{
    // Plain digits, as object numbers and ids are written, read as the general reader reads them.
    struct Case {
        const char *text;
        bool ok;
        uint32_t value;
    };
    // The limit is exact: 4294967295 is 2^32 - 1 and reads, while one more fails. The row "1/"
    // uses the character just before '0' in ASCII, which a digit test with a loose lower bound
    // would let through.
    const Case cases[] = {{"1", true, 1},
                          {"0", true, 0},
                          {"007", true, 7},
                          {"999999999", true, 999999999},
                          {"1234567890", true, 1234567890u},
                          // Every unsigned 32-bit value reads (an id from a stack file may be
                          // that large); past it nothing does.
                          {"2147483648", true, 2147483648u},
                          {"4294967295", true, 4294967295u},
                          {"4294967296", false, 0},
                          {"9999999999", false, 0},
                          {" 12 ", true, 12},
                          {"12a", false, 0},
                          {"1 2", false, 0},
                          {"a1", false, 0},
                          {"", false, 0},
                          {"1/", false, 0},
                          {"0x1F", true, 31}};
    for (const Case &c : cases) {
        // The start value is one no row expects, so success without a stored number is noticed.
        // After a failure u is not checked.
        uint32_t u = 4242;
        EXPECT_EQ(KXU_stoui4(S(c.text), u), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(u, c.value) << c.text;
        }
    }
}

// The count of items must be exact: too few, too many or an empty last item fails the whole read.
// Fractions are dropped towards zero, so 4.9 gives 4 and 20.7 gives 20.
TEST(NumconvRead, PointsAndRectangles)
{
    int16_t a, b, c, d;
    EXPECT_TRUE(KXU_stoi2x2(S("10,20"), a, b));
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    EXPECT_TRUE(KXU_stoi2x2(S(" -3 , 4.9 "), a, b));
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 4);
    EXPECT_FALSE(KXU_stoi2x2(S("10"), a, b));
    EXPECT_FALSE(KXU_stoi2x2(S("10,"), a, b));
    EXPECT_FALSE(KXU_stoi2x2(S("1,2,3"), a, b));

    EXPECT_TRUE(KXU_stoi2x4(S("10,20.7,30,40"), a, b, c, d));
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(c, 30);
    EXPECT_EQ(d, 40);
    EXPECT_TRUE(KXU_stoi2x4(S("1 , 2 , 3 , 4"), a, b, c, d));
    EXPECT_EQ(a + b + c + d, 10);
    EXPECT_FALSE(KXU_stoi2x4(S("1,2,3"), a, b, c, d));
    EXPECT_FALSE(KXU_stoi2x4(S("1,2,3,4,5"), a, b, c, d));
    EXPECT_FALSE(KXU_stoi2x4(S("1,2,x,4"), a, b, c, d));
}

// Coordinates beyond the 16-bit range hold at its ends instead of wrapping to the other sign.
TEST(NumconvRead, PointAndRectangleCoordinatesHoldToSixteenBits)
{
    int16_t a, b, c, d;
    // Wrapping would give other numbers here: -40000 would become 25536, 40000 would become -25536
    // and 70000 would become 4464. This differs from KXU_stoui2, which does wrap.
    EXPECT_TRUE(KXU_stoi2x4(S("0,-40000,40000,70000"), a, b, c, d));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, -32768);
    EXPECT_EQ(c, 32767);
    EXPECT_EQ(d, 32767);
    EXPECT_TRUE(KXU_stoi2x4(S("32767,-32768,32768,-32769"), a, b, c, d));
    EXPECT_EQ(a, 32767);
    EXPECT_EQ(b, -32768);
    EXPECT_EQ(c, 32767);
    EXPECT_EQ(d, -32768);
    // 65536 would wrap to 0, so this catches a conversion that keeps only the low 16 bits.
    EXPECT_TRUE(KXU_stoi2x2(S("65536,-99999"), a, b));
    EXPECT_EQ(a, 32767);
    EXPECT_EQ(b, -32768);
}

// The three formats go to KXU_r8tos in this order: the least total width, the digits printed after
// the point, and how many of those stay even when they are zeros.
struct PrintCase {
    double x;
    uint16_t w, t, f;
    const char *text;
};

TEST(NumconvPrint, R8tosCases)
{
    // The number is printed with t decimals, padded to w, then trailing zeros beyond f go. So 3
    // with 5/2/2 is 3.00, then 03.00. Padding comes before stripping: 42 with 8/2/0 is 00042.00,
    // then 00042. A negative zero loses its sign only after padding, so -0000.000000 gives four
    // zeros where 0 gives five. Infinity is padded with blanks. Ties round to even: 3.5 gives 4
    // and 2.5 gives 2.
    const PrintCase cases[] = {
        {3, 8, 6, 0, "3"},
        {3.25, 8, 6, 0, "3.25"},
        {1.0 / 3.0, 8, 6, 0, "0.333333"},
        {2.0 / 3.0, 8, 6, 0, "0.666667"},
        {3.5, 8, 6, 0, "3.5"},
        {100, 8, 6, 0, "100"},
        {0, 8, 6, 0, "0"},
        {-0.0, 8, 6, 0, "0"},
        {-2.5, 8, 6, 0, "-2.5"},
        {-0.0000000000000001, 8, 6, 0, "0"},
        {-0.0000001, 8, 6, 0, "0"},
        {0.0000001, 8, 6, 0, "0"},
        {1e20, 8, 6, 0, "100000000000000000000"},
        {3, 5, 2, 2, "03.00"},
        {3, 8, 6, 2, "3.00"},
        {3.1, 8, 6, 2, "3.10"},
        {3.125, 8, 6, 2, "3.125"},
        {-3, 5, 2, 2, "-3.00"},
        {-3, 6, 2, 2, "-03.00"},
        {3.25, 8, 2, 0, "00003.25"},
        {3.5, 1, 0, 0, "4"},
        {2.5, 1, 0, 0, "2"},
        {42, 0, 0, 0, "42"},
        {1.0 / 3.0, 0, 20, 0, "0.33333333333333331483"},
        {kInf, 8, 6, 0, "     inf"},
        {-kInf, 0, 6, 0, "-inf"},
        // Whole numbers: padded as their fixed text with the fraction, which then goes.
        {42, 5, 2, 0, "42"},
        {42, 8, 2, 0, "00042"},
        {-42, 8, 2, 0, "-0042"},
        {7, 3, 0, 0, "007"},
        {-7, 3, 0, 0, "-07"},
        {0, 12, 6, 0, "00000"},
        {-0.0, 12, 6, 0, "0000"},
        {123456789, 8, 6, 0, "123456789"},
        {-1e15, 0, 6, 0, "-1000000000000000"},
        {9007199254740991.0, 0, 6, 0, "9007199254740991"},
        {9007199254740992.0, 0, 6, 0, "9007199254740992"},
        {18014398509481984.0, 0, 6, 0, "18014398509481984"},
    };
    for (const PrintCase &c : cases)
        EXPECT_EQ(r8tos(c.x, c.w, c.t, c.f), c.text) << c.x << " " << c.w << "/" << c.t << "/" << c.f;
}

// Whole numbers at every change of their digit count, and at every power of two below 2^53, give
// their plain decimal text (signed, and padded as their fixed text would be).
TEST(NumconvPrint, WholeNumbersAtDigitAndBitBoundaries)
{
    // Every value stays below 2^53, so the conversion to double is exact and the integer's own
    // decimal text is the right answer. The largest ones are 10^15 + 1 and 2^52.
    std::vector<uint64_t> values;
    uint64_t power = 1;
    for (int k = 0; k <= 15; k++, power *= 10) {
        values.push_back(power);
        // For k = 0 this adds 0, which is why the negative check below leaves zero out: -0.0
        // prints as "0", not "-0".
        values.push_back(power - 1);
        values.push_back(power + 1);
    }
    for (int k = 1; k < 53; k++) {
        values.push_back((uint64_t)1 << k);
        values.push_back(((uint64_t)1 << k) - 1);
    }
    for (uint64_t v : values) {
        std::string text = std::to_string(v);
        // Width 8 with 6 decimals adds no padding to a whole number, since even "0.000000" is 8
        // long.
        EXPECT_EQ(r8tos((double)v, 8, 6, 0), text) << v;
        if (v != 0) {
            EXPECT_EQ(r8tos(-(double)v, 8, 6, 0), "-" + text) << v;
        }
        // Padded to 20 with "0.00": the 17 places before the point are filled with zeros.
        std::string padded = text.size() < 17 ? std::string(17 - text.size(), '0') + text : text;
        EXPECT_EQ(r8tos((double)v, 20, 2, 0), padded) << v;
    }
}

TEST(NumconvPrint, WideFormatsDoNotOverflow)
{
    // Padded to 1000, then the trailing zeros of the fraction go.
    std::string s = r8tos(1.5, 1000, 6, 0);
    // 1.500000 loses its last five zeros after padding, so 1000 - 5 = 995 characters remain.
    EXPECT_EQ(s.size(), 995u);
    EXPECT_EQ(s.substr(s.size() - 4), "01.5");
    s = r8tos(1e308, 8, 2000, 0);
    // 1e308 has 309 digits before the point. All 2000 decimals are zeros and none is kept, so they
    // go together with the point.
    EXPECT_EQ(s.size(), 309u);
    s = r8tos(-1e308, 8, 60000, 60000);
    // Here all 60000 decimals are kept: sign, 309 digits, point and 60000 zeros.
    EXPECT_EQ(s.size(), 1u + 309u + 1u + 60000u);
}

// The measured size is enough: each text written into exactly that many bytes (a fresh block,
// so the sanitizers see a byte too many) is the text KXU_r8tos prints.
TEST(NumconvPrint, MeasuredSizeHoldsTheText)
{
    // The rows cover the different paths to a text: whole numbers on both sides of 2^53, values
    // whose sign is dropped, very long numbers, padding with zeros and with blanks, and plain
    // fractions.
    struct {
        double n;
        uint16_t w, t, f;
    } cases[] = {
        {0, 8, 6, 0},
        {-9007199254740991.0, 8, 6, 0},
        {9007199254740991.0, 0, 0, 0},
        {-42, 40, 6, 0},
        {-42, 40, 0, 0},
        {-1e-16, 8, 6, 0},
        {-0.0, 8, 6, 0},
        {9007199254740992.0, 8, 6, 0},
        {1e308, 8, 20, 0},
        {-1e308, 400, 3, 3},
        {3.14159, 0, 3, 0},
        {2, 0, 3, 1},
        {1.0 / 0.0, 30, 6, 0},
        {0.5, 17, 6, 0},
    };
    for (auto &c : cases) {
        uint32_t need = KXU_r8tosneed(c.n, c.w, c.t, c.f);
        char *b = new char[need];
        uint32_t l = KXU_r8towrite(b, need, c.n, c.w, c.t, c.f);
        // Strictly less, because the measured size includes room for the terminating NUL.
        EXPECT_LT(l, need) << c.n;
        EXPECT_EQ(std::string(b, l), r8tos(c.n, c.w, c.t, c.f)) << c.n;
        delete[] b;
    }
}

// The buffer and its size are in-out arguments: a block that is large enough is reused, a smaller
// one is replaced and the new size reported. The caller must hold memory from new[] and afterwards
// free whatever b points to, since the old pointer may no longer be valid.
TEST(NumconvPrint, BufferReusedOrReplaced)
{
    char *b = new char[1000];
    char *orig = b;
    uint32_t size = 1000;
    KXU_r8tos(b, size, 1, 8, 6, 0);
    EXPECT_EQ(b, orig) << "a large enough buffer is kept";
    EXPECT_EQ(size, 1000u);
    delete[] b;
    b = new char[10];
    size = 10;
    KXU_r8tos(b, size, 1, 8, 6, 0);
    // The text "1" would fit into 10 bytes, yet the block is replaced, by one of KX_R8L bytes.
    EXPECT_EQ(size, KX_R8L);
    EXPECT_STREQ(b, "1");
    delete[] b;
}

// KXU_strip works in place on a text with t decimals and keeps at least f of them. With t of 0
// nothing is touched, so the zeros of "100" and even those of "10.000" stay. When no decimal is
// left the point goes too, and stripping stops there: "300.00" gives "300". The sign is not its
// concern: "-0.0" gives "-0".
TEST(NumconvPrint, Strip)
{
    struct {
        const char *in;
        uint16_t t, f;
        const char *out;
    } cases[] = {
        {"3.500000", 6, 0, "3.5"}, {"3.000000", 6, 0, "3"},    {"3.000000", 6, 2, "3.00"},
        {"100", 0, 0, "100"},      {"10.000", 0, 0, "10.000"}, {"3.10", 2, 0, "3.1"},
        {"300.00", 2, 0, "300"},   {"0.000", 3, 3, "0.000"},   {"-0.0", 1, 0, "-0"},
    };
    for (auto &c : cases) {
        // A writable copy is needed because the function edits the text and string literals must
        // not be changed.
        char buf[32];
        strcpy(buf, c.in);
        KXU_strip(buf, c.t, c.f);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(NumconvFormat, SetNumberFormat)
{
    // The width is the length of the whole text, even past the character that ends the decimals:
    // "0.0#x" gives 5 with 2 decimals. A point with nothing after it is not counted, so "0." has
    // width 1. A 0 after a # ends the decimals: "0.#0" has one, and none that must stay.
    struct {
        const char *text;
        uint16_t w, t, f;
    } cases[] = {
        {"0.00", 4, 2, 2}, {"#.##", 4, 2, 0}, {"0.######", 8, 6, 0}, {"00", 2, 0, 0},    {"", 0, 0, 0},
        {"0", 1, 0, 0},    {"0.", 1, 0, 0},   {"00.00", 5, 2, 2},    {"0.0#x", 5, 2, 1}, {"0.#0", 4, 1, 0},
    };
    for (auto &c : cases) {
        // Starting from 99 shows that all three are written even for an empty text, which must
        // give zeros.
        uint16_t w = 99, t = 99, f = 99;
        KXU_setnumberformat(S(c.text), w, t, f);
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(t, c.t) << c.text;
        EXPECT_EQ(f, c.f) << c.text;
    }
}

// The zeros before the point are what the width leaves after the decimals and the point: 5 - 2 - 1
// = 2 gives "00.00". When nothing is left, as with 2/6/0, the text starts at the point. Kept
// decimals are written as 0 and the others as #.
TEST(NumconvFormat, GetNumberFormat)
{
    struct {
        uint16_t w, t, f;
        const char *text;
    } cases[] = {
        {8, 6, 0, "0.######"}, {1, 0, 0, "0"}, {4, 2, 2, "0.00"}, {5, 2, 2, "00.00"},
        {2, 6, 0, ".######"},  {0, 0, 0, ""},  {4, 2, 0, "0.##"},
    };
    for (auto &c : cases) {
        KXExecPoint ep;
        KXU_getnumberformat(ep, c.w, c.t, c.f);
        EXPECT_EQ(ep.getformat(), VF_STRING);
        KXString s = ep.getsvalue();
        // An empty value may carry a null pointer, which must not be passed to std::string.
        EXPECT_EQ(std::string(s.sptr ? s.sptr : "", s.length), c.text);
    }
    // A format given back reads as itself.
    uint16_t w, t, f;
    // "00.0##" reads as width 6, 3 decimals and 1 kept; writing it back gives 6 - 3 - 1 = 2
    // leading zeros.
    KXU_setnumberformat(S("00.0##"), w, t, f);
    KXExecPoint ep;
    KXU_getnumberformat(ep, w, t, f);
    KXString s = ep.getsvalue();
    EXPECT_EQ(std::string(s.sptr, s.length), "00.0##");
}

// Case is ignored, but the whole text must match: blanks, prefixes and extra letters fail. The
// flag checks build on one another, as each call starts from the flags the last one left.
TEST(NumconvBoolean, StobAndMatchflags)
{
    bool b = false;
    EXPECT_TRUE(KXU_stob(S("true"), b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(KXU_stob(S("FaLsE"), b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(KXU_stob(S("TRUE"), b));
    EXPECT_TRUE(b);
    for (const char *bad : {"", "tru", "truex", " true", "1", "yes", "fals"})
        EXPECT_FALSE(KXU_stob(S(bad), b)) << bad;

    uint32_t flags = 0x10;
    bool changed = false;
    EXPECT_TRUE(KXU_matchflags(S("true"), flags, 0x3, changed));
    // "true" sets every bit of the mask and leaves the others: 0x10 with 0x3 gives 0x13. "false"
    // clears only the mask's bits. The changed flag is false when the bits already had the wanted
    // state.
    EXPECT_EQ(flags, 0x13u);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(KXU_matchflags(S("true"), flags, 0x3, changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(KXU_matchflags(S("false"), flags, 0x1, changed));
    EXPECT_EQ(flags, 0x12u);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(KXU_matchflags(S("false"), flags, 0x1, changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(KXU_matchflags(S("maybe"), flags, 0xFF, changed));
    EXPECT_EQ(flags, 0x12u);
}

// Wrapping counts from 1, so 5 in 5 stays 5 rather than becoming 0, and 7 gives (7 - 1) % 5 + 1 =
// 2. Negative numbers mirror this: -7 gives -2. Zero stays zero, and the sign of the second
// argument has no effect.
TEST(NumconvArith, Wrap)
{
    EXPECT_EQ(KXU_fwrap(7, 5), 2);
    EXPECT_EQ(KXU_fwrap(5, 5), 5);
    EXPECT_EQ(KXU_fwrap(-3, 5), -3);
    EXPECT_EQ(KXU_fwrap(-7, 5), -2);
    EXPECT_EQ(KXU_fwrap(0, 5), 0);
    EXPECT_EQ(KXU_fwrap(7, -5), 2);
    EXPECT_EQ(KXU_fwrap(1, 5), 1);
}

TEST(NumconvArith, AggregateSteps)
{
    const double xs[] = {4, -2, 9, 1};
    // Feeds the four numbers one at a time, carrying count and r from step to step as a caller
    // must, and returns both. Some functions leave the count at 0, so it is checked along with the
    // result.
    auto run = [&](int func, double mean, KXSortnode *nodes) {
        uint32_t count = 0;
        double r = 0;
        for (double x : xs)
            KXU_dofunc(func, count, r, x, mean, nodes);
        return std::make_pair(count, r);
    };
    EXPECT_EQ(run(0, 0, nullptr), std::make_pair(4u, 0.0));
    EXPECT_EQ(run(9, 0, nullptr), std::make_pair(4u, 12.0));
    EXPECT_EQ(run(111, 0, nullptr), std::make_pair(4u, 9.0));
    EXPECT_EQ(run(120, 0, nullptr), std::make_pair(4u, -2.0));
    EXPECT_EQ(run(196, 0, nullptr), std::make_pair(0u, 12.0));
    // The squared distances from the mean 3: 4, -2, 9 and 1 are 1, -5, 6 and -2 away.
    EXPECT_EQ(run(194, 3, nullptr), std::make_pair(4u, 1.0 + 25.0 + 36.0 + 4.0));
    // An unknown function number changes neither the count nor the result.
    EXPECT_EQ(run(77, 0, nullptr), std::make_pair(0u, 0.0));
    // This function collects the values in the order they arrive, so the array needs room for
    // every element passed.
    KXSortnode nodes[4];
    EXPECT_EQ(run(115, 0, nodes).first, 4u);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(nodes[k].nvalue, xs[k]);
    // max and min take the first element even when it is below (above) the running result.
    uint32_t count = 0;
    // With a count of 0 the starting result is ignored; otherwise the maximum would stay at 100.
    double r = 100;
    KXU_dofunc(111, count, r, -5, 0, nullptr);
    EXPECT_EQ(r, -5);
}

TEST(NumconvArith, FixedPointAndExtended)
{
    EXPECT_EQ(KXU_i4tor8(65535), 1.0);
    EXPECT_EQ(KXU_i4tor8(0), 0.0);
    // The scale is 65535, not 65536, and the product is cut towards zero: 0.5 x 65535 = 32767.5
    // gives 32767, and -0.5 gives -32767.
    EXPECT_EQ(KXU_r8toi4(0.5), 32767);
    EXPECT_EQ(KXU_r8toi4(-0.5), -32767);
    EXPECT_EQ(KXU_r8toi4(1.0), 65535);

    // The arrays are unsigned because bytes above 0x7F don't fit a signed char in a braced list,
    // hence the casts in the calls.
    const unsigned char rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(KXU_stoIEEE((const char *)rate), 44100.0);
    const unsigned char negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(KXU_stoIEEE((const char *)negative), -44100.0);
    const unsigned char one[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(KXU_stoIEEE((const char *)one), 1.0);
    const unsigned char zero[10] = {0};
    EXPECT_EQ(KXU_stoIEEE((const char *)zero), 0.0);
    const unsigned char inf[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(KXU_stoIEEE((const char *)inf), kInf);
}

// The locale belongs to the whole process, so it is set back to "C" on both ways out. The checks
// in between are EXPECTs, which let the test run on to that last line after a failure.
TEST(NumconvLocale, DecimalCommaChangesNothing)
{
    std::string name;
    if (!usecommalocale(name)) {
        setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no decimal-comma locale available";
    }
    double d;
    EXPECT_TRUE(KXU_stor8(S("1.5"), d));
    EXPECT_EQ(d, 1.5);
    // The comma must not become a decimal point just because the locale uses it as one.
    EXPECT_FALSE(KXU_stor8(S("1,5"), d));
    EXPECT_TRUE(KXU_stor8(S("2.5e-1"), d));
    EXPECT_EQ(d, 0.25);
    EXPECT_TRUE(KXU_stor8(S("1e999"), d)); // the C library fallback
    EXPECT_EQ(d, kInf);
    EXPECT_EQ(r8tos(3.25, 8, 6, 0), "3.25");
    EXPECT_EQ(r8tos(1.0 / 3.0, 8, 6, 0), "0.333333");
    EXPECT_EQ(r8tos(3, 5, 2, 2), "03.00");
    const char *list = "1.5,2.25";
    const char *p = list;
    uint32_t l = (uint32_t)strlen(list);
    bool done;
    // In a list the comma has to stay the delimiter; read as a decimal sign it would run the two
    // numbers together.
    EXPECT_EQ(KXU_strtor8(p, l, ',', done), 1.5);
    EXPECT_EQ(KXU_strtor8(p, l, ',', done), 2.25);

    // The same independence is checked through KXExecPoint: number to text, text to number, and a
    // formatted number, where 2.50 is padded to 8 as 00002.50.
    KXExecPoint ep;
    ep.setnvalue(0.5);
    KXString s = ep.getsvalue();
    EXPECT_EQ(std::string(s.sptr, s.length), "0.5");
    ep.setsvalue(S("7.75"));
    EXPECT_EQ(ep.ton(), ES_NORMAL);
    EXPECT_EQ(ep.getnvalue(), 7.75);
    ep.setr8(2.5, 8, 2, 2);
    s = ep.getsvalue();
    EXPECT_EQ(std::string(s.sptr, s.length), "00002.50");
    setlocale(LC_NUMERIC, "C");
}
