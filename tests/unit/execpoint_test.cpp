// The exec point: construction and nested copies, lazy conversions, the checked readers with
// their error lines, delimiters, numberFormat, buffer growth and the text-building operations.

#include "error.h"
#include "execpoint.h"
#include "numconv.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

KXString S(const char *s)
{
    return KXString(s, (uint32_t)strlen(s));
}

std::string str(KXExecPoint &ep)
{
    const KXString &s = ep.getsvalue();
    return std::string(s.sptr ? s.sptr : "", s.length);
}

class ExecPointTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (KXeerror == nullptr)
            KXeerror = new KXError;
        KXeerror->clear();
    }
    std::string errors()
    {
        const KXString &s = KXeerror->getsvalue();
        return std::string(s.sptr ? s.sptr : "", s.length);
    }
};

} // namespace

TEST_F(ExecPointTest, ConstructionDefaults)
{
    KXObject *obj = reinterpret_cast<KXObject *>(0x10);
    KXHandler *h = reinterpret_cast<KXHandler *>(0x20);
    KXExecPoint ep(obj, nullptr, h);
    EXPECT_EQ(ep.getobject(), obj);
    EXPECT_EQ(ep.gethandler(), h);
    EXPECT_EQ(ep.gethandlerlist(), nullptr);
    EXPECT_EQ(ep.getparentuse(), nullptr);
    EXPECT_EQ(ep.getformat(), VF_UNDEFINED);
    EXPECT_EQ(ep.getnfwidth(), 8);
    EXPECT_EQ(ep.getnftrailing(), 6);
    EXPECT_EQ(ep.getnfforce(), 0);
    EXPECT_EQ(ep.getcutoff(), 35);
    EXPECT_EQ(ep.getline(), 0);
    EXPECT_EQ(ep.getitemdel(), ',');
    EXPECT_EQ(ep.getcolumndel(), '\t');
    EXPECT_EQ(ep.getlinedel(), '\n');
    EXPECT_EQ(ep.getrowdel(), '\n');
    EXPECT_FALSE(ep.getconvertoctals() || ep.getcasesensitive() || ep.getwholematches() ||
                 ep.getusesystemdate() || ep.getuseunicode() || ep.getownsarray());
    // Only its own bytes, no buffer made.
    EXPECT_EQ(ep.getbuffersize(), KX_EP_OWNBYTES);
    EXPECT_EQ(ep.getarray(), nullptr);
    EXPECT_TRUE(ep.checkinvariants());
    ep.clear();
    EXPECT_EQ(ep.getformat(), VF_STRING);
    EXPECT_EQ(str(ep), "");
}

TEST_F(ExecPointTest, NestedCopyTakesSettingsAndBorrowsValue)
{
    KXExecPoint ep;
    ep.setline(12);
    ep.setnumberformat(5, 2, 2);
    ep.setcutoff(50);
    ep.setconvertoctals(true);
    ep.setcasesensitive(true);
    ep.setwholematches(true);
    ep.setusesystemdate(true);
    ep.setuseunicode(true);
    ep.setitemdel(';');
    ep.setcolumndel('|');
    ep.setlinedel('\r');
    ep.setrowdel('/');
    ep.copysvalue("hello", 5);
    KXExecPoint nested(ep);
    EXPECT_EQ(nested.getline(), 12);
    EXPECT_EQ(nested.getnfwidth(), 5);
    EXPECT_EQ(nested.getnftrailing(), 2);
    EXPECT_EQ(nested.getnfforce(), 2);
    EXPECT_EQ(nested.getcutoff(), 50);
    EXPECT_TRUE(nested.getconvertoctals() && nested.getcasesensitive() && nested.getwholematches() &&
                nested.getusesystemdate() && nested.getuseunicode());
    EXPECT_EQ(nested.getitemdel(), ';');
    EXPECT_EQ(nested.getcolumndel(), '|');
    EXPECT_EQ(nested.getlinedel(), '\r');
    EXPECT_EQ(nested.getrowdel(), '/');
    EXPECT_NE(nested.getbufferptr(), ep.getbufferptr());
    EXPECT_EQ(nested.getbuffersize(), KX_EP_OWNBYTES);
    EXPECT_EQ(nested.getsvalue().sptr, ep.getsvalue().sptr) << "the value is lent, not copied";
    EXPECT_FALSE(nested.usingbuffer());
    // Keeping it makes it the copy's own.
    nested.grabsvalue();
    EXPECT_TRUE(nested.usingbuffer());
    EXPECT_EQ(str(nested), "hello");

    // An array value is not carried over.
    KXVariableValue v;
    v.assign_new_array(4);
    ep.setarray(&v, false);
    KXExecPoint nested2(ep);
    EXPECT_EQ(nested2.getarray(), nullptr);
    EXPECT_FALSE(nested2.getownsarray());
    EXPECT_NE(nested2.getformat(), VF_ARRAY);
}

TEST_F(ExecPointTest, NumberAskedAsTextUsesNumberFormat)
{
    struct {
        double n;
        const char *text;
    } cases[] = {{3, "3"}, {3.25, "3.25"}, {1.0 / 3.0, "0.333333"}, {-0.0000001, "0"}, {1e6, "1000000"}};
    for (auto &c : cases) {
        KXExecPoint ep;
        ep.setnvalue(c.n);
        EXPECT_EQ(ep.getformat(), VF_NUMBER);
        EXPECT_EQ(str(ep), c.text);
        EXPECT_EQ(ep.getformat(), VF_BOTH);
        EXPECT_EQ(ep.getnvalue(), c.n) << "the number is kept beside its text";
        EXPECT_TRUE(ep.usingbuffer());
    }
    KXExecPoint ep;
    ep.setnumberformat(5, 2, 2);
    ep.setnvalue(3);
    EXPECT_EQ(ep.tos(), ES_NORMAL);
    EXPECT_EQ(str(ep), "03.00");
    // Nothing to do gives 1 as well.
    EXPECT_EQ(ep.tos(), ES_NORMAL);
    EXPECT_EQ(ep.ton(), ES_NORMAL);
}

TEST_F(ExecPointTest, LargestDoubleIsNeverText)
{
    KXExecPoint ep;
    ep.setnvalue(KX_MAXDOUBLE);
    EXPECT_EQ(ep.ntos(), ES_ERROR);
    EXPECT_EQ(ep.getformat(), VF_NUMBER);
    EXPECT_EQ(ep.getnvalue(), KX_MAXDOUBLE);
    EXPECT_EQ(ep.tos(), ES_ERROR);
    EXPECT_EQ(ep.getformat(), VF_NUMBER);
    // Asked for as text anyway, it gives no text left over from an earlier value.
    {
        std::string earlier = "earlier text";
        KXExecPoint e2;
        e2.setsvalue(S(earlier.c_str()));
        e2.setnvalue(KX_MAXDOUBLE);
        EXPECT_EQ(str(e2), "");
        EXPECT_EQ(e2.getformat(), VF_NUMBER);
        EXPECT_EQ(e2.getnvalue(), KX_MAXDOUBLE);
    }
    // The next double down is an ordinary number.
    ep.setnvalue(1.7976931348623155e308);
    EXPECT_EQ(ep.ntos(), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_BOTH);
}

TEST_F(ExecPointTest, TextAskedAsNumber)
{
    struct {
        const char *text;
        bool octals;
        Exec_stat stat;
        double n;
    } cases[] = {
        {"", false, ES_NORMAL, 0},       {" 12 ", false, ES_NORMAL, 12}, {"12abc", false, ES_ERROR, 0},
        {"0x1F", false, ES_NORMAL, 31},  {"010", true, ES_NORMAL, 8},    {"010", false, ES_NORMAL, 10},
        {"1e3", false, ES_NORMAL, 1000}, {"4 2", false, ES_ERROR, 0},
    };
    for (auto &c : cases) {
        KXExecPoint ep;
        ep.setconvertoctals(c.octals);
        ep.setsvalue(S(c.text));
        EXPECT_EQ(ep.ton(), c.stat) << c.text;
        if (c.stat == ES_NORMAL) {
            EXPECT_EQ(ep.getformat(), VF_BOTH) << c.text;
            EXPECT_EQ(ep.getnvalue(), c.n) << c.text;
            EXPECT_EQ(str(ep), c.text) << "the text stays as it was";
        } else {
            EXPECT_EQ(ep.getformat(), VF_STRING) << c.text;
        }
    }
    EXPECT_EQ(errors(), "") << "conversions never report by themselves";
}

TEST_F(ExecPointTest, GetReal8ReportsNotANumberThenCallersCode)
{
    KXExecPoint ep;
    double d = 0;
    ep.setsvalue(S("12abc"));
    EXPECT_EQ(ep.getreal8(d, 3, 4, 100), ES_ERROR);
    EXPECT_EQ(errors(), "622,3,4,12abc\n100,3,4,12abc");
    KXeerror->clear();
    ep.setsvalue(S(""));
    EXPECT_EQ(ep.getreal8(d, 3, 4, 100), ES_NORMAL);
    EXPECT_EQ(d, 0);
    ep.setsvalue(S(" 2.5 "));
    EXPECT_EQ(ep.getreal8(d, 3, 4, 100), ES_NORMAL);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(errors(), "");
    // An array is not a number either.
    KXVariableValue v;
    v.assign_new_array(4);
    ep.setarray(&v, false);
    EXPECT_EQ(ep.getreal8(d, 1, 2, 7), ES_ERROR);
    EXPECT_EQ(errors(), "622,1,2\n7,1,2");
}

TEST_F(ExecPointTest, IntegersRoundHalfAwayFromZero)
{
    struct {
        double x;
        int32_t i4;
        uint16_t u2;
        uint32_t u4;
    } cases[] = {
        {2.5, 3, 3, 3},
        {-2.5, -3, 65533, 0},
        {2.4, 2, 2, 2},
        {-2.4, -2, 65534, 0},
        {0.5, 1, 1, 1},
        {-0.5, -1, 65535, 0},
        {-0.4, 0, 0, 0},
        {70000, 70000, 4464, 70000},
        {-1, -1, 65535, 0},
        {-5, -5, 65531, 0},
        {5e10, INT32_MIN, 0, 4294967295u},
        {4294967295.4, INT32_MIN, 0, 4294967295u},
        {2147483647.4, 2147483647, 65535, 2147483647u},
    };
    for (auto &c : cases) {
        KXExecPoint ep;
        int32_t i4;
        uint16_t u2;
        uint32_t u4;
        ep.setnvalue(c.x);
        ASSERT_EQ(ep.getint4(i4, 0, 0, 1), ES_NORMAL);
        EXPECT_EQ(i4, c.i4) << c.x;
        ASSERT_EQ(ep.getuint2(u2, 0, 0, 1), ES_NORMAL);
        EXPECT_EQ(u2, c.u2) << c.x;
        ASSERT_EQ(ep.getuint4(u4, 0, 0, 1), ES_NORMAL);
        EXPECT_EQ(u4, c.u4) << c.x;
    }
    KXExecPoint ep;
    int32_t i4;
    ep.setsvalue(S("x"));
    EXPECT_EQ(ep.getint4(i4, 5, 6, 42), ES_ERROR);
    EXPECT_EQ(errors(), "622,5,6,x\n42,5,6,x");
}

TEST_F(ExecPointTest, Booleans)
{
    KXExecPoint ep;
    bool b = false;
    ep.setsvalue(S("TRUE"));
    EXPECT_EQ(ep.getboolean(b, 1, 1, 9), ES_NORMAL);
    EXPECT_TRUE(b);
    ep.setboth(S("false"), KX_MAXDOUBLE); // a constant without a number
    EXPECT_EQ(ep.getboolean(b, 1, 1, 9), ES_NORMAL);
    EXPECT_FALSE(b);
    EXPECT_EQ(errors(), "");
    // Anything else reports only the caller's code; a number with its text form.
    ep.setnvalue(1);
    EXPECT_EQ(ep.getboolean(b, 2, 3, 9), ES_ERROR);
    EXPECT_EQ(errors(), "9,2,3,1");
    KXeerror->clear();
    ep.setsvalue(S("yes"));
    EXPECT_EQ(ep.getboolean(b, 2, 3, 9), ES_ERROR);
    EXPECT_EQ(errors(), "9,2,3,yes");
}

TEST_F(ExecPointTest, Delimiters)
{
    KXExecPoint ep;
    ep.setsvalue(S("ab"));
    EXPECT_EQ(ep.setitemdel(4, 5), ES_ERROR);
    EXPECT_EQ(errors(), "621,4,5,ab");
    KXeerror->clear();
    ep.setsvalue(S(""));
    EXPECT_EQ(ep.setitemdel(4, 5), ES_ERROR);
    EXPECT_EQ(errors(), "621,4,5");
    EXPECT_EQ(ep.getitemdel(), ',');
    KXeerror->clear();
    ep.setnvalue(5);
    EXPECT_EQ(ep.setitemdel(4, 5), ES_NORMAL);
    EXPECT_EQ(ep.getitemdel(), '5');
    ep.setsvalue(S(";"));
    EXPECT_EQ(ep.setcolumndel(0, 0), ES_NORMAL);
    ep.setsvalue(S("\r"));
    EXPECT_EQ(ep.setlinedel(0, 0), ES_NORMAL);
    ep.setsvalue(S("/"));
    EXPECT_EQ(ep.setrowdel(0, 0), ES_NORMAL);
    EXPECT_EQ(ep.getcolumndel(), ';');
    EXPECT_EQ(ep.getlinedel(), '\r');
    EXPECT_EQ(ep.getrowdel(), '/');
    EXPECT_EQ(errors(), "");
    KXVariableValue v;
    v.assign_new_array(4);
    ep.setarray(&v, false);
    EXPECT_EQ(ep.setrowdel(1, 1), ES_ERROR);
    EXPECT_EQ(errors(), "621,1,1");
    EXPECT_EQ(ep.getrowdel(), '/');
}

TEST_F(ExecPointTest, NumberFormatFromValue)
{
    KXExecPoint ep;
    ep.setsvalue(S("0.00"));
    ep.setnumberformat();
    EXPECT_EQ(ep.getnfwidth(), 4);
    EXPECT_EQ(ep.getnftrailing(), 2);
    EXPECT_EQ(ep.getnfforce(), 2);
    ep.setnvalue(3);
    EXPECT_EQ(str(ep), "3.00");
    ep.setsvalue(S("#.##"));
    ep.setnumberformat();
    ep.setnvalue(3.256);
    EXPECT_EQ(str(ep), "3.26");
    ep.setnvalue(3);
    EXPECT_EQ(str(ep), "3");
}

TEST_F(ExecPointTest, BufferGrowsToNextMultipleOf256)
{
    KXExecPoint ep;
    // Up to its own bytes nothing is made.
    struct {
        uint32_t ask, size;
    } steps[] = {{0, KX_EP_OWNBYTES}, {1, KX_EP_OWNBYTES}, {KX_EP_OWNBYTES, KX_EP_OWNBYTES},
                 {100, 256},          {256, 256},          {257, 512},
                 {512, 512},          {513, 768},          {10, 768},
                 {1000, 1024}};
    for (auto &s : steps) {
        ep.getbuffer(s.ask);
        EXPECT_EQ(ep.getbuffersize(), s.size) << s.ask;
    }
    // A first buffer for exactly 256 bytes is the next multiple above: 512.
    KXExecPoint fresh;
    fresh.getbuffer(256);
    EXPECT_EQ(fresh.getbuffersize(), 512u);
    // setint and a whole number's text fit the own bytes; setr8 of a fraction needs at least
    // 384.
    KXExecPoint ep2;
    ep2.setint(-42);
    EXPECT_EQ(ep2.getbuffersize(), KX_EP_OWNBYTES);
    EXPECT_EQ(str(ep2), "-42");
    EXPECT_EQ(ep2.getformat(), VF_BOTH);
    EXPECT_EQ(ep2.getnvalue(), -42);
    ep2.setuint(4294967295u);
    EXPECT_EQ(str(ep2), "4294967295");
    EXPECT_EQ(ep2.getnvalue(), 4294967295.0);
    ep2.setr8(3.14159, 0, 3, 0);
    EXPECT_GE(ep2.getbuffersize(), KX_R8L);
    EXPECT_EQ(str(ep2), "3.142");
    EXPECT_EQ(ep2.getnvalue(), 3.14159);
    EXPECT_EQ(ep2.getformat(), VF_BOTH);
    ep2.setr8(2, 0, 3, 1);
    EXPECT_EQ(str(ep2), "2.0");
}

TEST_F(ExecPointTest, CopyGrabAndOwnership)
{
    KXExecPoint ep;
    const char *lent = "borrowed";
    ep.setsvalue(S(lent));
    EXPECT_FALSE(ep.usingbuffer());
    EXPECT_EQ(ep.getsvalue().sptr, lent);
    ep.grab();
    EXPECT_TRUE(ep.usingbuffer());
    EXPECT_EQ(ep.getsvalue().sptr, ep.getbufferptr());
    EXPECT_EQ(str(ep), "borrowed");

    // A narrowed view into the own buffer is moved to its start.
    ep.substring(2, 5);
    EXPECT_EQ(str(ep), "rro");
    EXPECT_TRUE(ep.usingbuffer());
    EXPECT_NE(ep.getsvalue().sptr, ep.getbufferptr());
    ep.grabsvalue();
    EXPECT_EQ(ep.getsvalue().sptr, ep.getbufferptr());
    EXPECT_EQ(str(ep), "rro");

    // copysvalue of the exec point's own text.
    ep.copysvalue("abcdef", 6);
    ep.copysvalue(ep.getsvalue().sptr + 2, 3);
    EXPECT_EQ(str(ep), "cde");

    // A number grabs nothing.
    ep.setnvalue(5);
    ep.grab();
    EXPECT_EQ(ep.getformat(), VF_NUMBER);

    char *b = new char[10];
    memcpy(b, "0123456789", 10);
    ep.grabbuffer(b, 10);
    EXPECT_EQ(ep.getbufferptr(), b);
    EXPECT_EQ(ep.getbuffersize(), 10u);
    EXPECT_EQ(str(ep), "0123456789");
    EXPECT_EQ(ep.getformat(), VF_STRING);
    {
        // An empty grabbed buffer leaves the empty string and a consistent exec point.
        KXExecPoint e0;
        e0.grabbuffer(new char[1], 0);
        EXPECT_EQ(str(e0), "");
        EXPECT_EQ(e0.getformat(), VF_STRING);
        EXPECT_TRUE(e0.checkinvariants());
        e0.concat(S("ab"), EC_NONE, false);
        EXPECT_EQ(str(e0), "ab");
    }

    ep.tail(7);
    EXPECT_EQ(str(ep), "789");
    ep.tail(100);
    EXPECT_EQ(str(ep), "");
    ep.setsvalue(S("abc"));
    ep.substring(1, 100);
    EXPECT_EQ(str(ep), "bc");
}

TEST_F(ExecPointTest, Arrays)
{
    KXVariableValue v;
    v.assign_new_array(4);
    KXHashentry *e = v.getarray().lookuphash(S("k"), false, true);
    ASSERT_NE(e, nullptr);
    e->value.assign_string(S("one"));

    KXExecPoint ep;
    ep.setarray(&v, false);
    EXPECT_EQ(ep.getformat(), VF_ARRAY);
    EXPECT_EQ(ep.getarray(), &v);
    EXPECT_FALSE(ep.getownsarray());
    ep.grab();
    EXPECT_TRUE(ep.getownsarray());
    ASSERT_NE(ep.getarray(), &v);
    ASSERT_NE(ep.getarray()->getarray().lookuphash(S("k"), false, false), nullptr);
    // A change (made through a lookup that adds, as every change is) is not seen by the copy.
    v.getarray().lookuphash(S("k"), false, true)->value.assign_string(S("changed"));
    KXHashentry *copy = ep.getarray()->getarray().lookuphash(S("k"), false, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->value.getsvalue().sptr, copy->value.getsvalue().length), "one");
    // Grabbing again keeps the same copy.
    KXVariableValue *owned = ep.getarray();
    ep.grabarray();
    EXPECT_EQ(ep.getarray(), owned);
    // Clearing frees the owned copy (the sanitizers see a leak or a double free otherwise).
    ep.clear();
    EXPECT_EQ(ep.getarray(), nullptr);
    EXPECT_FALSE(ep.getownsarray());
    EXPECT_EQ(ep.getformat(), VF_STRING);

    // An owned array goes with grabbuffer, setarray and the destructor.
    KXVariableValue *mine = new KXVariableValue;
    mine->assign_new_array(2);
    ep.setarray(mine, true);
    ep.grabbuffer(new char[3], 3);
    EXPECT_EQ(ep.getarray(), nullptr);
    mine = new KXVariableValue;
    mine->assign_new_array(2);
    ep.setarray(mine, true);
    ep.setarray(mine, true); // the same array again is kept, not freed
    EXPECT_EQ(ep.getarray(), mine);
    KXVariableValue *other = new KXVariableValue;
    other->assign_new_array(2);
    ep.setarray(other, true);
    {
        KXExecPoint scoped;
        KXVariableValue *last = new KXVariableValue;
        last->assign_new_array(2);
        scoped.setarray(last, true);
    }
}

// Every command, function and property reads a value as text by one rule: a number in the
// numberFormat, a string as it is, an array or no value as the empty text.
TEST_F(ExecPointTest, ValueAsTextOneRule)
{
    KXVariableValue v;
    v.assign_new_array(4);
    ASSERT_NE(v.getarray().lookuphash(S("k"), false, true), nullptr);

    KXExecPoint none;
    EXPECT_EQ(none.textcopy(), "");
    EXPECT_NE(none.textvalue().sptr, nullptr);

    KXExecPoint array;
    array.setarray(&v, false);
    EXPECT_EQ(array.textcopy(), "");
    EXPECT_EQ(array.getformat(), VF_ARRAY) << "reading as text leaves the array";

    KXExecPoint number;
    number.setnumberformat(0, 2, 2);
    number.setnvalue(1.5);
    EXPECT_EQ(number.textcopy(), "1.50");

    KXExecPoint text;
    text.setsvalue(KXString("a\0b", 3));
    EXPECT_EQ(text.textvalue().length, 3u);
    EXPECT_EQ(text.textcopy(), std::string("a\0b", 3));

    // Made text in place, by the same rule: the array is let go and the exec point holds the
    // empty text; a number holds its numberFormat text beside the number; text stays as it is.
    KXVariableValue kept;
    kept.assign_new_array(4);
    ASSERT_NE(kept.getarray().lookuphash(S("k"), false, true), nullptr);
    array.setarray(&kept, false);
    EXPECT_TRUE(array.maketext());
    EXPECT_EQ(array.getformat(), VF_STRING);
    EXPECT_EQ(str(array), "");
    EXPECT_TRUE(kept.isarray()) << "a borrowed array is not freed";

    KXExecPoint owned;
    KXVariableValue *mine = new KXVariableValue;
    mine->assign_new_array(4);
    owned.setarray(mine, true); // freed by maketext (the leak check of the sanitizer build)
    EXPECT_TRUE(owned.maketext());
    EXPECT_EQ(owned.getformat(), VF_STRING);
    EXPECT_EQ(str(owned), "");

    number.setnvalue(2.25);
    EXPECT_TRUE(number.maketext());
    EXPECT_EQ(number.getformat(), VF_BOTH);
    EXPECT_EQ(str(number), "2.25");
    EXPECT_EQ(number.getnvalue(), 2.25);

    EXPECT_TRUE(text.maketext());
    EXPECT_EQ(text.getformat(), VF_STRING);
    EXPECT_EQ(text.textcopy(), std::string("a\0b", 3));

    // The largest double has no text: it stays a number and the caller reports it.
    KXExecPoint largest;
    largest.setnvalue(KX_MAXDOUBLE);
    EXPECT_FALSE(largest.maketext());
    EXPECT_EQ(largest.getformat(), VF_NUMBER);
}

TEST_F(ExecPointTest, ConcatBuildsLists)
{
    KXExecPoint ep;
    ep.clear();
    ep.concat(S("one"), EC_RETURN, true);
    EXPECT_EQ(str(ep), "one") << "no leading line feed";
    ep.concat(S("two"), EC_RETURN, false);
    ep.concat(S("x"), EC_SPACE, false);
    ep.concat(S("y"), EC_COMMA, false);
    ep.concat(S("z"), EC_NONE, false);
    EXPECT_EQ(str(ep), "one\ntwo x,yz");
    ep.concat(S("n"), EC_NULL, false);
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), std::string("one\ntwo x,yz\0n", 14));
    EXPECT_EQ(ep.getformat(), VF_STRING);

    ep.setsvalue(S("a"));
    ep.concat((int32_t)-12, EC_COMMA, false);
    ep.concat((uint32_t)4000000000u, EC_COMMA, false);
    EXPECT_EQ(str(ep), "a,-12,4000000000");

    // A number is made text first.
    ep.setnvalue(2.5);
    ep.concat(S("x"), EC_SPACE, false);
    EXPECT_EQ(str(ep), "2.5 x");

    // Growing past the capacity keeps the text; appending the own text to itself works.
    ep.clear();
    std::string expect;
    for (int i = 0; i < 100; i++) {
        ep.concat(S("abcdefgh"), EC_RETURN, i == 0);
        expect += (i == 0 ? "" : "\n") + std::string("abcdefgh");
    }
    EXPECT_EQ(str(ep), expect);
    EXPECT_EQ(ep.getbuffersize() % 256, 0u);
    EXPECT_GT(ep.getbuffersize(), expect.size());
    KXString self = ep.getsvalue();
    ep.concat(self, EC_NONE, false);
    EXPECT_EQ(str(ep), expect + expect);
}

TEST_F(ExecPointTest, InsertFillPad)
{
    KXExecPoint ep;
    ep.setsvalue(S("hello world"));
    ep.insert(S("there"), 6, 11);
    EXPECT_EQ(str(ep), "hello there");
    ep.insert(S(""), 0, 6);
    EXPECT_EQ(str(ep), "there");
    ep.insert(S(">>"), 0, 0);
    EXPECT_EQ(str(ep), ">>there");
    ep.insert(S("!"), 7, 7);
    EXPECT_EQ(str(ep), ">>there!");
    // Inserting a part of the own text.
    KXString part(ep.getsvalue().sptr + 2, 5);
    ep.insert(part, 0, 2);
    EXPECT_EQ(str(ep), "therethere!");
    // Borrowed text with room in the buffer: built in place.
    const char *lent = "0123456789";
    ep.setsvalue(S(lent));
    ep.insert(S("ab"), 3, 5);
    EXPECT_EQ(str(ep), "012ab56789");
    EXPECT_TRUE(ep.usingbuffer());
    // Out-of-range positions are clamped.
    ep.insert(S("Z"), 50, 60);
    EXPECT_EQ(str(ep), "012ab56789Z");

    ep.setsvalue(S("abc"));
    ep.fill(1, '-', 3);
    EXPECT_EQ(str(ep), "a---bc");
    ep.fill(6, '+', 2);
    EXPECT_EQ(str(ep), "a---bc++");
    char *p = ep.pad('.', 2);
    EXPECT_EQ(p, ep.getbufferptr() + 8);
    EXPECT_EQ(str(ep), "a---bc++..");

    ep.setsvalue(S("text"));
    char *c = ep.getcstring();
    EXPECT_EQ(ep.getsvalue().length, 4u);
    EXPECT_STREQ(c, "text");
    EXPECT_EQ(c, ep.getsvalue().sptr);
    ep.setboth(S("12"), 12);
    ep.getcstring();
    EXPECT_EQ(ep.getformat(), VF_BOTH);
    EXPECT_EQ(ep.getnvalue(), 12);
}

TEST_F(ExecPointTest, LineEndingsAndCase)
{
    KXExecPoint ep;
    const char in[] = {'a', '\r', '\n', 'b', '\r', 'c', '\0'};
    ep.setsvalue(KXString(in, sizeof(in)));
    ep.texttobinary();
    EXPECT_EQ(std::string(ep.getsvalue().sptr, ep.getsvalue().length), "a\nb\nc ");
    EXPECT_EQ(in[1], '\r') << "the lender's text is not touched";
    ep.setsvalue(S("x\ny\r\n"));
    ep.texttobinary();
    EXPECT_EQ(str(ep), "x\ny\n");
    ep.binarytotext();
    EXPECT_EQ(str(ep), "x\ry\r");

    ep.setsvalue(S("MiXeD 12"));
    ep.lower();
    EXPECT_EQ(str(ep), "mixed 12");
    ep.upper();
    EXPECT_EQ(str(ep), "MIXED 12");
    EXPECT_EQ(ep.getformat(), VF_STRING);
}

TEST_F(ExecPointTest, Utf16Conversion)
{
    KXExecPoint ep;
    const char utf8[] = "A\xC3\xA9";
    ep.setsvalue(S(utf8));
    ep.dounicodetomultibyte(false, true);
    ASSERT_EQ(ep.getsvalue().length, 4u);
    uint16_t units[2];
    memcpy(units, ep.getsvalue().sptr, 4);
    EXPECT_EQ(units[0], 0x41);
    EXPECT_EQ(units[1], 0xE9);
    ep.dounicodetomultibyte(false, false);
    EXPECT_EQ(str(ep), utf8);
    ep.setsvalue(S(""));
    ep.dounicodetomultibyte(false, true);
    EXPECT_EQ(str(ep), "");
}

TEST_F(ExecPointTest, InvariantsHoldThroughOperations)
{
    KXExecPoint ep;
    EXPECT_TRUE(ep.checkinvariants());
    ep.setnvalue(1.0 / 3.0);
    ep.tos();
    EXPECT_TRUE(ep.checkinvariants()) << "0.333333 stands for one third";
    ep.setsvalue(S("0x10"));
    ep.ton();
    EXPECT_TRUE(ep.checkinvariants());
    ep.setboth(S("pi"), KX_MAXDOUBLE);
    EXPECT_TRUE(ep.checkinvariants()) << "a constant with no number";
    ep.setempty();
    EXPECT_TRUE(ep.checkinvariants());
#ifdef KX_CHECK_INVARIANTS
    ep.setboth(S("5"), 7);
    EXPECT_FALSE(ep.checkinvariants());
    EXPECT_DEATH(ep.ntos(), "invariant");
    ep.setboth(S("3.5"), 3.5);
    EXPECT_TRUE(ep.checkinvariants());
#endif
}

TEST_F(ExecPointTest, InsertRearrangesATextAlreadyInTheBuffer)
{
    // A chunk put into a long text: the text is grown once and the insertion is made where it
    // lies, not in a second buffer of the same size.
    KXExecPoint ep;
    ep.copysvalue("a,b", 3);
    ASSERT_EQ(ep.fill(3, ',', 100), ES_NORMAL);
    const char *grown = ep.getbufferptr();
    ASSERT_EQ(ep.insert(S("xy"), 50, 51), ES_NORMAL);
    EXPECT_EQ(ep.getbufferptr(), grown);
    EXPECT_EQ(str(ep), "a,b" + std::string(47, ',') + "xy" + std::string(52, ','));
    ep.tail(3);
    ASSERT_EQ(ep.insert(S("<"), 0, 0), ES_NORMAL);
    EXPECT_EQ(ep.getbufferptr(), grown);
    EXPECT_EQ(str(ep), "<" + std::string(47, ',') + "xy" + std::string(52, ','));
}

TEST_F(ExecPointTest, TextsPastTheLimitFailWithoutWrapping)
{
    // Lengths only: the long texts are never read, the check comes first. A length near 2^32
    // once wrapped to a small buffer and the copy ran past it.
    static const char bytes[4] = "xyz";
    const uint32_t over = KX_MAX_TEXT_LENGTH - 2; // with "abc": one past the limit
    const uint32_t wraps = UINT32_MAX - 1;        // with "abc": wraps to 1 in 32 bits
    struct Case {
        const char *name;
        bool (*op)(KXExecPoint &, uint32_t);
    } cases[] = {
        {"concat", [](KXExecPoint &ep,
                      uint32_t n) { return ep.concat(KXString(bytes, n), EC_NONE, false) == ES_NORMAL; }},
        {"concat with separator",
         [](KXExecPoint &ep, uint32_t n) {
             return ep.concat(KXString(bytes, n - 1), EC_RETURN, false) == ES_NORMAL;
         }},
        {"insert",
         [](KXExecPoint &ep, uint32_t n) { return ep.insert(KXString(bytes, n), 1, 1) == ES_NORMAL; }},
        {"fill", [](KXExecPoint &ep, uint32_t n) { return ep.fill(1, ',', n) == ES_NORMAL; }},
        {"pad", [](KXExecPoint &ep, uint32_t n) { return ep.pad('.', n) != nullptr; }},
        {"getbuffer",
         [](KXExecPoint &ep, uint32_t n) {
             return ep.getbuffer(n == KX_MAX_TEXT_LENGTH - 2 ? KX_MAX_TEXT_LENGTH + 1 : UINT32_MAX) !=
                    nullptr;
         }},
    };
    for (const Case &c : cases) {
        for (uint32_t n : {over, wraps}) {
            KXeerror->clear();
            KXExecPoint ep;
            ep.copysvalue("abc", 3);
            EXPECT_FALSE(c.op(ep, n)) << c.name << " " << n;
            // The value is left as it was and the failure is the out-of-memory error.
            EXPECT_EQ(str(ep), "abc") << c.name << " " << n;
            EXPECT_EQ(errors(), "1,0,0") << c.name << " " << n;
        }
    }
}

#include "kxsanitizer.h"

#ifndef KX_ADDRESS_SANITIZER
// Limits this process's address space to what it uses now and a little more, as a memory limit
// set by the user would.
static void limitmemory(size_t extra)
{
    long pages = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (f == nullptr || fscanf(f, "%ld", &pages) != 1)
        _exit(90);
    fclose(f);
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + extra;
    if (setrlimit(RLIMIT_AS, &rl) != 0)
        _exit(91);
}
#endif

TEST_F(ExecPointTest, AllocationFailureIsAnExecutionError)
{
#ifdef KX_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // Under a memory limit a text of 1 GB cannot be made: an error, not an exception.
    EXPECT_EXIT(
        {
            limitmemory(64u << 20);
            KXExecPoint ep;
            ep.copysvalue("abc", 3);
            bool failed = ep.fill(1, ',', 1u << 30) == ES_ERROR && ep.pad('.', 1u << 30) == nullptr &&
                          ep.concat(KXString("x", 1), EC_NONE, false) == ES_NORMAL && str(ep) == "abcx";
            const KXString &e = KXeerror->getsvalue();
            _exit(failed && std::string(e.sptr, e.length) == "1,0,0\n1,0,0" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}
