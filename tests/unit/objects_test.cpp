// Object base class, object properties, names and ids, and card entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audioclip.h"
#include "button.h"
#include "card.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "graphic.h"
#include "group.h"
#include "image.h"
#include "keywords.h"
#include "object.h"
#include "objptr.h"
#include "parentscript.h"
#include "player.h"
#include "proptable.h"
#include "scrollbar.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "uidc.h"
#include "videoclip.h"

namespace
{

// A control kind for the tests: answers the button type code and word.
class TestButton : public KXControl
{
  public:
    Chunk_term gettype() const override { return CT_BUTTON; }
    const char *gettypestring() override { return "button"; }
    // Raises the script depth by hand, so the object looks as if its script were running without
    // any script being run.
    void setdepth(uint8_t d) { scriptdepth = d; }
    // Does nothing, so that properties which cause a redraw can be set without a window.
    void redrawme(const KXRectangle &, bool) override {}
};

// Shared ground for the object tests: get and set go through the object's own getprop and setprop
// with an empty custom property name, and firsterror reads what a failed call left in the error
// list. The lists are made once if missing and then kept between tests, so they are emptied before
// and after each one.
class ObjectsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (KXeerror == nullptr)
            KXeerror = new KXError;
        if (KXperror == nullptr)
            KXperror = new KXError;
        KXeerror->clear();
    }
    void TearDown() override { KXeerror->clear(); }

    // Answers the property as text whatever type the getter left in the execution point. A failed
    // read is reported but does not end the test, so the caller's comparison runs as well.
    std::string get(KXObject *o, Properties p, bool effective = false)
    {
        KXExecPoint ep(o);
        EXPECT_EQ(o->getprop(0, p, ep, KXString("", 0), effective), ES_NORMAL) << "property " << p;
        ep.tos();
        const KXString &s = ep.getsvalue();
        return std::string(s.getstring(), s.getlength());
    }
    // Returns the status instead of checking it, since the tests use it both for values that must
    // be taken and for values that must be refused.
    Exec_stat set(KXObject *o, Properties p, const char *value)
    {
        KXExecPoint ep(o);
        ep.copysvalue(value, (uint32_t)strlen(value));
        return o->setprop(0, p, ep, KXString("", 0), KXString("", 0), false);
    }
    // The code of the first error line, or 0.
    int firsterror()
    {
        const KXString &s = KXeerror->getsvalue();
        // An error line starts with its code followed by a comma, and atoi stops there:
        // "361,0,0,x" gives 361. An empty list gives 0.
        return s.getlength() == 0 ? 0 : atoi(std::string(s.getstring(), s.getlength()).c_str());
    }
};

TEST_F(ObjectsTest, NewObjectDefaults)
{
    TestButton b;
    // The flags are compared as a plain number, so a change to any default bit is noticed even if
    // no property below reads it.
    EXPECT_EQ(b.getflags(), 0x960u);
    EXPECT_EQ(get(&b, P_VISIBLE), "true");
    EXPECT_EQ(get(&b, P_THREED), "true");
    EXPECT_EQ(get(&b, P_OPAQUE), "true");
    EXPECT_EQ(get(&b, P_SHOWBORDER), "true");
    EXPECT_EQ(get(&b, P_BORDERWIDTH), "2");
    EXPECT_EQ(get(&b, P_SHADOWOFFSET), "4");
    EXPECT_EQ(get(&b, P_INK), "srcCopy");
    EXPECT_EQ(get(&b, P_BLENDLEVEL), "0");
    EXPECT_EQ(get(&b, P_SCRIPT), "");
    EXPECT_EQ(b.getid(), 0u);
}

TEST_F(ObjectsTest, ColourSlotsStayInSlotOrder)
{
    TestButton b;
    // The slots are set out of order on purpose. The colours lie packed in one array without gaps,
    // and each must be inserted at the place its slot number gives it.
    ASSERT_TRUE(b.setcolor(5, KXString("5,5,5")));
    ASSERT_TRUE(b.setcolor(1, KXString("1,1,1")));
    ASSERT_TRUE(b.setcolor(3, KXString("3,3,3")));
    ASSERT_EQ(b.getncolors(), 3);
    // An 8-bit colour part becomes 16 bits by multiplying with 257, so 1 is stored as 0x0101 and
    // 255 would be 0xFFFF.
    EXPECT_EQ(b.getcolors()[0].red, 1 * 257);
    EXPECT_EQ(b.getcolors()[1].red, 3 * 257);
    EXPECT_EQ(b.getcolors()[2].red, 5 * 257);
    uint16_t i;
    // getcindex turns a slot number into a place in the packed array and returns false when the
    // slot is not set. Removing slot 3 moves the later colours down, so slot 5 is then found at
    // place 1; an index held from before a removal is stale.
    ASSERT_TRUE(b.getcindex(3, i));
    b.destroycindex(3, i);
    EXPECT_EQ(b.getncolors(), 2);
    EXPECT_FALSE(b.getcindex(3, i));
    ASSERT_TRUE(b.getcindex(5, i));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(get(&b, P_BACKGROUNDCOLOR), "1,1,1");
    EXPECT_EQ(get(&b, P_BOTTOMCOLOR), "5,5,5");
}

TEST_F(ObjectsTest, ColoursPatternsAndTheirLists)
{
    TestButton b;
    ASSERT_EQ(set(&b, P_BACKGROUNDPATTERN, "1"), ES_NORMAL);
    // The pattern number 1 is kept as the id 137, that is 1 + 136, and reads back as 1.
    EXPECT_EQ(b.getpatternids()[0], 137u);
    EXPECT_EQ(get(&b, P_BACKGROUNDPATTERN), "1");
    // Colour and pattern of one slot exclude each other: setting the background colour removes the
    // background pattern.
    ASSERT_EQ(set(&b, P_BACKGROUNDCOLOR, "10,20,30"), ES_NORMAL);
    EXPECT_EQ(b.getnpatterns(), 0);
    EXPECT_EQ(get(&b, P_BACKGROUNDPATTERN), "");
    // The list has a line for each of eight slots, unset ones being empty, so seven line feeds are
    // expected. The background is the second line.
    EXPECT_EQ(get(&b, P_COLORS), "\n10,20,30\n\n\n\n\n\n");
    ASSERT_EQ(set(&b, P_FOREGROUNDPATTERN, "136"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_FOREGROUNDPATTERN), "136");
    ASSERT_EQ(set(&b, P_TOPCOLOR, "#abc"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_TOPCOLOR), "#abc");
    // Setting the list replaces all of it. The empty second line clears the background, the lines
    // left out at the end clear their slots, so "#abc" is gone, and the colour in the first line
    // removes the foreground pattern.
    ASSERT_EQ(set(&b, P_COLORS, "1,2,3\n\n4,5,6"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_COLORS), "1,2,3\n\n4,5,6\n\n\n\n\n");
    EXPECT_EQ(b.getnpatterns(), 0);
}

TEST_F(ObjectsTest, EffectiveColoursComeFromTheOwner)
{
    TestButton owner, b;
    // The owner's colour answers only when the effective value is asked for. The plain property
    // stays empty, so that a script can tell an inherited colour from the object's own.
    b.setparent(&owner);
    ASSERT_TRUE(owner.setcolor(DI_FORE, KXString("9,9,9")));
    EXPECT_EQ(get(&b, P_FOREGROUNDCOLOR), "");
    EXPECT_EQ(get(&b, P_FOREGROUNDCOLOR, true), "9,9,9");
    EXPECT_EQ(get(&b, P_COLORS, true), "9,9,9\n\n\n\n\n\n\n");
}

TEST_F(ObjectsTest, SetErrors)
{
    // The code tells which kind of value was expected, so cases that look alike may differ: one
    // bad colour gives 343, a bad line in the colour list 344; a layer that is no number gives
    // 349, the well-formed layer 2 on a button without a card 345.
    struct Case {
        Properties p;
        const char *value;
        int code;
    } cases[] = {
        {P_VISIBLE, "maybe", 352},
        {P_LOCKLOC, "1", 352},
        {P_WIDTH, "-1", 354},
        {P_LEFT, "abc", 354},
        {P_ALTID, "x", 354},
        {P_BLENDLEVEL, "half", 354},
        {P_RECT, "1,2,3", 356},
        {P_LOC, "1", 355},
        {P_TOPLEFT, "a,b", 355},
        {P_FOREGROUNDPIXEL, "x", 358},
        {P_BACKGROUNDPATTERN, "x", 359},
        {P_LAYER, "middle", 349},
        {P_LAYER, "2", 345},
        {P_FOREGROUNDCOLOR, "1,2", 343},
        {P_COLORS, "1,2,3\nbad", 344},
        {P_MAINSTACK, "x", 361},
    };
    for (const Case &c : cases) {
        // A new button for each case, so that one failed set cannot hide or cause the next. After
        // a refused value its width and flags must be as they were.
        TestButton b;
        KXRectangle before = b.getrect();
        KXeerror->clear();
        EXPECT_EQ(set(&b, c.p, c.value), ES_ERROR) << c.p << " " << c.value;
        EXPECT_EQ(firsterror(), c.code) << c.p << " " << c.value;
        EXPECT_EQ(b.getrect().width, before.width);
        EXPECT_EQ(b.getflags(), 0x960u);
    }
    TestButton b;
    KXExecPoint ep(&b);
    KXeerror->clear();
    // Reading an unknown property gives 348, while setting it gives 361 in the table above.
    EXPECT_EQ(b.getprop(0, P_MAINSTACK, ep, KXString("", 0), false), ES_ERROR);
    EXPECT_EQ(firsterror(), 348);
}

// ---- the property tables ----

// A kind with properties of its own, as a control kind adds them in its own file: one new
// property ("hilite", a state bit), one the base has that this kind refuses ("layer"), one it
// reads itself and otherwise leaves to the base ("name" while it has none), and everything else
// from the base object.
class TableButton : public TestButton
{
  public:
    const KXPropTable &proptable() const override;
};

// ES_PASS sends the lookup on to the base table's row for the same property. Only a nameless
// object is answered here; with a name the base object's getter runs and gives forms such as
// button "Go".
Exec_stat get_tablename(KXPropCall &c)
{
    if (c.object.getname() != nullptr)
        return ES_PASS;
    c.ep.setsvalue(KXString("nameless"));
    return ES_NORMAL;
}

// The flag row needs no functions of its own: it names the state bit and the error for a value
// that is neither true nor false. The name row has a getter, while its setter is KXP_pass, so
// setting goes to the base object.
const KXPropRow tablebuttonrows[] = {
    KXP_flag("hilite", P_HILITE, PK_STATE, CS_HILITE_BACK, EE_OBJECT_NAB),
    KXP_refused("layer", P_LAYER, EE_OBJECT_NOTPROP),
    KXP_rules("name", P_NAME, get_tablename, KXP_pass),
};

const KXPropTable &TableButton::proptable() const
{
    // Built on the first call and shared by all objects of the kind. The table must outlive its
    // objects and keep its address, as must the row array. Its second argument is the table that
    // is asked when this one has no row or the row passes.
    static const KXPropTable table(tablebuttonrows, &KXObject::objectproperties());
    return table;
}

TEST_F(ObjectsTest, AKindsRowsComeBeforeTheBaseObjectsRows)
{
    TableButton b;
    // The kind's own property, set and read through the base table's flag setter.
    EXPECT_EQ(get(&b, P_HILITE), "false");
    ASSERT_EQ(set(&b, P_HILITE, "true"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_HILITE), "true");
    EXPECT_TRUE(b.getstate(CS_HILITE_BACK));
    EXPECT_EQ(set(&b, P_HILITE, "maybe"), ES_ERROR);
    EXPECT_EQ(firsterror(), 352);
    // Passed on to the base object's row.
    EXPECT_EQ(get(&b, P_NAME), "nameless");
    ASSERT_EQ(set(&b, P_NAME, "Go"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_NAME), "button \"Go\"");
    // Rows the kind does not name are the base object's.
    ASSERT_EQ(set(&b, P_RECT, "10,10,30,20"), ES_NORMAL);
    // The rectangle is given as left, top, right and bottom, so the width is 30 - 10 = 20.
    EXPECT_EQ(get(&b, P_WIDTH), "20");
    // The same property of the plain kind stays unknown.
    TestButton plain;
    KXExecPoint ep(&plain);
    KXeerror->clear();
    EXPECT_EQ(plain.getprop(0, P_HILITE, ep, KXString("", 0), false), ES_ERROR);
    EXPECT_EQ(firsterror(), 348);
}

// Reading and setting what a kind does not have.
TEST_F(ObjectsTest, UnknownAndRefusedProperties)
{
    // Reading and setting fail differently: without any row a read gives 348 and a set 361, while
    // a refused row gives 361 both ways. The token shows how far the set came, since only the
    // refused row reports the value.
    struct Case {
        Properties p;
        int geterror;
        int seterror;
        const char *token; // the error line's token when setting to "x"
    } cases[] = {
        {P_LAYER, 361, 361, "x"},       // refused by the kind
        {P_MAINSTACK, 348, 361, ""},    // no row anywhere
        {P_TOOLTIPDELAY, 348, 361, ""}, // a global setting, not an object's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.p);
        TableButton b;
        KXExecPoint ep(&b);
        KXeerror->clear();
        EXPECT_EQ(b.getprop(0, c.p, ep, KXString("", 0), false), ES_ERROR);
        EXPECT_EQ(firsterror(), c.geterror);
        KXeerror->clear();
        EXPECT_EQ(set(&b, c.p, "x"), ES_ERROR);
        EXPECT_EQ(firsterror(), c.seterror);
        std::string line(KXeerror->getsvalue().getstring(), KXeerror->getsvalue().getlength());
        // The line is the code, ",0,0" and then the token with a comma before it. Skipping those 4
        // characters leaves ",x" for a refused value and nothing where no token was reported.
        std::string token = line.substr(line.find(",0,0") + 4);
        EXPECT_EQ(token, c.token[0] == '\0' ? "" : std::string(",") + c.token);
    }
    // A row the base object has without a setter: not settable.
    TableButton b;
    KXeerror->clear();
    EXPECT_EQ(set(&b, P_NUMBER, "2"), ES_ERROR);
    EXPECT_EQ(firsterror(), 361);
}

// Every table: a row per property number (a second row of one number would never answer) and
// a name for the not-built error.
TEST_F(ObjectsTest, EveryTableHasOneNamedRowPerNumber)
{
    KXStack stack;
    TableButton button;
    for (const KXPropTable *table :
         {&KXObject::objectproperties(), &stack.proptable(), &button.proptable()}) {
        // P_PARENTSCRIPT is taken as the highest property number. The check inside the loop has to
        // come before seen is indexed, because the vector does not check its range; a property
        // numbered above it means this bound must move.
        std::vector<bool> seen(P_PARENTSCRIPT + 1, false);
        for (const KXPropRow &row : *table) {
            SCOPED_TRACE(row.which);
            ASSERT_LE(uint32_t(row.which), uint32_t(P_PARENTSCRIPT));
            EXPECT_FALSE(seen[row.which]) << row.name;
            seen[row.which] = true;
            ASSERT_NE(row.name, nullptr);
            EXPECT_NE(row.name[0], '\0');
            // Compared by address: the table must find this very row for its number, not an equal
            // one elsewhere.
            EXPECT_EQ(table->own(row.which), &row);
            // The name is a property word of the row's number, unless the property parser forms
            // the number ("short name", "long id", "owner" and the like have no word of their
            // own).
            bool formed = (row.which >= P_SHORT_NAME && row.which <= P_LONG_NAME) ||
                          (row.which >= P_SHORT_ID && row.which <= P_LONG_ID) ||
                          (row.which >= P_OWNER && row.which <= P_CUSTOM_VAR);
            if (!formed) {
                // Looks the row's name up as a script would write it. The word must exist, be a
                // property and carry the same number, or scripts would reach another row than the
                // one that bears the name.
                const LT *e = KX_lookup_keyword(SP_FACTOR, row.name);
                ASSERT_NE(e, nullptr) << row.name;
                EXPECT_EQ(e->type, TT_PROPERTY) << row.name;
                EXPECT_EQ(uint32_t(e->which), uint32_t(row.which)) << row.name;
            }
        }
    }
    EXPECT_EQ(stack.proptable().getbase(), &KXObject::objectproperties());
    // own looks in the one table, find goes on to its base. The stack's table has no row for
    // altId, so find must end at the base object's row.
    EXPECT_EQ(stack.proptable().find(P_ALTID), KXObject::objectproperties().own(P_ALTID));
}

TEST_F(ObjectsTest, Geometry)
{
    TestButton b;
    ASSERT_EQ(set(&b, P_RECT, "100,100,110,120"), ES_NORMAL);
    // The width grows around the middle: the difference of 10 moves the left edge from 100 to 95
    // and the right edge from 110 to 115.
    ASSERT_EQ(set(&b, P_WIDTH, "20"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_RECT), "95,100,115,120");
    ASSERT_EQ(set(&b, P_LOCKLOC, "true"), ES_NORMAL);
    // With the location locked the left edge stays at 95 and only the right edge moves.
    ASSERT_EQ(set(&b, P_WIDTH, "30"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_LEFT), "95");
    EXPECT_EQ(get(&b, P_WIDTH), "30");
    // A height of 0 is taken without an error but stored as 1; the empty rectangle at the end
    // likewise becomes one pixel each way.
    ASSERT_EQ(set(&b, P_HEIGHT, "0"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_HEIGHT), "1");
    ASSERT_EQ(set(&b, P_LOCKLOC, "false"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_RECT, "0,0,10,10"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_WIDTH, "13"), ES_NORMAL); // difference 3: the left edge moves by 1
    EXPECT_EQ(get(&b, P_LEFT), "-1");
    ASSERT_EQ(set(&b, P_RECT, "0,0,10,10"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_WIDTH, "7"), ES_NORMAL); // difference -3: rounded toward minus infinity
    EXPECT_EQ(get(&b, P_LEFT), "2");
    ASSERT_EQ(set(&b, P_RECT, "0,0,10,20"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_LOC), "5,10");
    // Setting the location centres the object on the point: a size of 10 by 20 around 50,50 runs
    // from 45,40 to 55,60.
    ASSERT_EQ(set(&b, P_LOC, "50,50"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_RECT), "45,40,55,60");
    // A corner or a side moves the object and keeps its size. The bottom right at 100,100 puts the
    // top left at 90,80, and a right edge of 20 then brings the left to 10 with the height
    // untouched.
    ASSERT_EQ(set(&b, P_BOTTOMRIGHT, "100,100"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_TOPLEFT), "90,80");
    ASSERT_EQ(set(&b, P_RIGHT, "20"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_RECT), "10,80,20,100");
    ASSERT_EQ(set(&b, P_RECT, "5,5,5,5"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_RECT), "5,5,6,6");
}

TEST_F(ObjectsTest, FlagsInkBlendAndFocus)
{
    TestButton b;
    // An unknown ink name is not an error and reads back as srcCopy. Known names match in any case
    // and are answered in their usual spelling.
    ASSERT_EQ(set(&b, P_INK, "srcCopie"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_INK), "srcCopy");
    ASSERT_EQ(set(&b, P_INK, "BLENDMULTIPLY"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_INK), "blendMultiply");
    // The blend level is the opposite of the opacity and is limited to 100, so 150 gives opacity 0
    // and reads back as 100.
    ASSERT_EQ(set(&b, P_BLENDLEVEL, "150"), ES_NORMAL);
    EXPECT_EQ(b.getopacity(), 0);
    EXPECT_EQ(get(&b, P_BLENDLEVEL), "100");
    ASSERT_EQ(set(&b, P_ENABLED, "false"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_DISABLED), "true");
    ASSERT_EQ(set(&b, P_INVISIBLE, "TRUE"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_VISIBLE), "false");
    // A number in place of true or false sets two things: the shadow is switched on and the number
    // becomes its offset.
    ASSERT_EQ(set(&b, P_SHADOW, "7"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_SHADOW), "true");
    EXPECT_EQ(get(&b, P_SHADOWOFFSET), "7");
    // The extra flag has the opposite sense of the property, so false sets the bit.
    ASSERT_EQ(set(&b, P_SHOWFOCUSBORDER, "false"), ES_NORMAL);
    EXPECT_TRUE(b.getextraflag(EF_NO_FOCUS_BORDER));
    // Focus is given by setting the state bit directly. An object that may no longer take the
    // focus must also lose it.
    b.setstate(true, CS_KFOCUSED);
    ASSERT_EQ(set(&b, P_TRAVERSALON, "false"), ES_NORMAL);
    EXPECT_FALSE(b.getstate(CS_KFOCUSED));
    ASSERT_EQ(set(&b, P_SELECTED, "true"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_SELECTED), "true");
}

TEST_F(ObjectsTest, ScriptProperty)
{
    TestButton b;
    // The script is stored with a line feed at its end, added when the text has none.
    ASSERT_EQ(set(&b, P_SCRIPT, "on mouseUp\nend mouseUp"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_SCRIPT), "on mouseUp\nend mouseUp\n");
    EXPECT_TRUE(b.getflag(F_SCRIPT));
    // While the script is running it cannot be replaced: the set fails with 360 and the old text
    // stays. The depth is put back to 0 so that the next set is accepted.
    b.setdepth(1);
    KXeerror->clear();
    EXPECT_EQ(set(&b, P_SCRIPT, "on x\nend x\n"), ES_ERROR);
    EXPECT_EQ(firsterror(), 360);
    EXPECT_EQ(get(&b, P_SCRIPT), "on mouseUp\nend mouseUp\n");
    b.setdepth(0);
    // Empty text removes the script altogether: the pointer is null and F_SCRIPT goes with it,
    // which keeps an empty script out of saved records.
    ASSERT_EQ(set(&b, P_SCRIPT, ""), ES_NORMAL);
    EXPECT_EQ(b.getscript(), nullptr);
    EXPECT_FALSE(b.getflag(F_SCRIPT));
}

// A stack with a card named Main, a button named OK on it, a group on the card holding a button.
class NamesTest : public ObjectsTest
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    TestButton *ok = nullptr;

    void SetUp() override
    {
        ObjectsTest::SetUp();
        stack = new KXStack;
        stack->setname_cstring("Home");
        card = new KXCard;
        card->setname_cstring("Main");
        stack->appendcard(card);
        ok = new TestButton;
        ok->setname_cstring("OK");
        // The button is handed to the stack first, then given the card as owner, and last entered
        // on the card. Other tests place their controls in the same order. By the end it has an
        // id, which the name and id tests rely on.
        stack->appendcontrol(ok);
        ok->setparent(card);
        card->newcontrol(ok, false);
    }
    void TearDown() override
    {
        // Deletes the card and the controls with the stack. A test that takes a control out of the
        // stack has to delete it itself, as EntriesResolveLazily does.
        delete stack;
        ObjectsTest::TearDown();
    }
};

TEST_F(NamesTest, NameAndIdForms)
{
    ASSERT_NE(ok->getid(), 0u);
    std::string id = std::to_string(ok->getid());
    std::string cid = std::to_string(card->getid());
    EXPECT_EQ(get(ok, P_NAME), "button \"OK\"");
    EXPECT_EQ(get(ok, P_ABBREV_NAME), "button \"OK\"");
    EXPECT_EQ(get(ok, P_SHORT_NAME), "OK");
    // The long forms are the short description followed by that of each owner. The stack's part is
    // asked from the stack itself, so the expectation does not depend on how a stack words its own
    // name.
    EXPECT_EQ(get(ok, P_LONG_NAME), "button \"OK\" of card \"Main\" of " + get(stack, P_LONG_NAME));
    EXPECT_EQ(get(ok, P_ID), id);
    EXPECT_EQ(get(ok, P_SHORT_ID), id);
    EXPECT_EQ(get(ok, P_ABBREV_ID), "button id " + id);
    EXPECT_EQ(get(ok, P_LONG_ID), "button id " + id + " of card id " + cid + " of " + get(stack, P_LONG_ID));
    EXPECT_EQ(get(ok, P_OWNER), "card \"Main\"");
    EXPECT_EQ(get(ok, P_SHORT_OWNER), "Main");
    EXPECT_EQ(get(ok, P_LONG_OWNER), get(card, P_LONG_NAME));
}

TEST_F(NamesTest, NamelessObjectsAnswerTheirIds)
{
    ASSERT_EQ(set(ok, P_NAME, ""), ES_NORMAL);
    EXPECT_EQ(ok->getname(), nullptr);
    std::string abbrev = "button id " + std::to_string(ok->getid());
    EXPECT_EQ(get(ok, P_NAME), abbrev);
    EXPECT_EQ(get(ok, P_SHORT_NAME), abbrev);
    // Without a name even the long name is built from ids, for the card as well, although the card
    // has a name.
    EXPECT_EQ(get(ok, P_LONG_NAME), get(ok, P_LONG_ID));
}

TEST_F(NamesTest, LineFeedsInNamesBecomeUnderscores)
{
    ASSERT_EQ(set(ok, P_NAME, "a\nb\nc"), ES_NORMAL);
    EXPECT_STREQ(ok->getname(), "a_b_c");
    ASSERT_EQ(set(ok, P_NAME, "a_b_c"), ES_NORMAL);
    EXPECT_STREQ(ok->getname(), "a_b_c");
}

TEST_F(NamesTest, HyperCardAddressingPrefixes)
{
    KXGroup *g = new KXGroup;
    g->setname_cstring("G");
    TestButton *inner = new TestButton;
    inner->setname_cstring("In");
    inner->setparent(g);
    g->setcontrols(inner);
    stack->appendcontrol(g);
    g->setparent(card);
    card->newcontrol(g, false);

    stack->setflag(true, F_HC_ADDRESSING);
    // The prefix follows from the owner: a button directly on a card is a card button, one inside
    // a group a bkgnd button, and the group itself gets none. It is worked out at each read, so it
    // vanishes as soon as the stack's flag is cleared.
    EXPECT_EQ(get(ok, P_NAME), "card button \"OK\"");
    EXPECT_EQ(get(ok, P_ABBREV_ID), "card button id " + std::to_string(ok->getid()));
    EXPECT_EQ(get(inner, P_NAME), "bkgnd button \"In\"");
    EXPECT_EQ(get(g, P_NAME), "group \"G\"");
    stack->setflag(false, F_HC_ADDRESSING);
    EXPECT_EQ(get(inner, P_NAME), "button \"In\"");

    // A group owned by the stack is a background in the long forms.
    g->setparent(stack);
    EXPECT_EQ(get(g, P_ABBREV_NAME), "group \"G\"");
    // rfind with position 0 finds only a match at the very start, so this checks the beginning and
    // leaves the stack's own part open.
    EXPECT_EQ(get(g, P_LONG_NAME).rfind("bkgnd \"G\" of ", 0), 0u);
    EXPECT_EQ(get(g, P_LONG_ID).rfind("bkgnd id ", 0), 0u);
    // The card becomes the owner again, as it was when the group was placed, before TearDown
    // deletes the stack.
    g->setparent(card);
}

TEST_F(ObjectsTest, TemplateObjectsNameThemselves)
{
    TestButton b;
    // An object without an owner has no place to describe, so the long id names the template of
    // its kind and the owner is empty.
    EXPECT_EQ(get(&b, P_LONG_ID), "the templateButton");
    EXPECT_EQ(get(&b, P_OWNER), "");
}

TEST_F(NamesTest, VisibilityAndSelectability)
{
    KXGroup *g = new KXGroup;
    TestButton *inner = new TestButton;
    inner->setparent(g);
    g->setcontrols(inner);
    stack->appendcontrol(g);
    g->setparent(card);
    card->newcontrol(g, false);

    g->setflag(false, F_VISIBLE);
    // The button's own flag stays set when its group is hidden. isvisible asks the owners too, so
    // use it, not the flag, to learn whether an object shows.
    EXPECT_TRUE(inner->getflag(F_VISIBLE));
    EXPECT_FALSE(inner->isvisible());
    EXPECT_TRUE(ok->isvisible());
    ok->setflag(false, F_VISIBLE);
    EXPECT_FALSE(ok->isvisible());

    // The stack's flag does not reach the button but the card's does. Passing true leaves the
    // owners out, as reading the property without effective does.
    stack->setextraflag(true, EF_CANT_SELECT);
    EXPECT_TRUE(ok->isselectable(false));
    card->setextraflag(true, EF_CANT_SELECT);
    EXPECT_FALSE(ok->isselectable(false));
    EXPECT_TRUE(ok->isselectable(true));
    EXPECT_EQ(get(ok, P_CANTSELECT, true), "true");
    EXPECT_EQ(get(ok, P_CANTSELECT), "false");
}

TEST_F(NamesTest, NumberAndLayerOnTheCard)
{
    TestButton *second = new TestButton;
    stack->appendcontrol(second);
    second->setparent(card);
    card->newcontrol(second, false);
    EXPECT_EQ(get(ok, P_NUMBER), "1");
    EXPECT_EQ(get(second, P_NUMBER), "2");
    EXPECT_EQ(get(second, P_LAYER), "2");
}

TEST_F(ObjectsTest, CopiesAreIndependent)
{
    TestButton src;
    src.setid(12);
    src.setname_cstring("Src");
    ASSERT_TRUE(src.setcolor(2, KXString("1,2,3")));
    ASSERT_EQ(set(&src, P_SCRIPT, "on a\nend a"), ES_NORMAL);
    // Gives the source the selected state, so the check below shows that the copy does not take it
    // over.
    src.select();
    TestButton copy(src);
    EXPECT_EQ(copy.getid(), 0u);
    EXPECT_STREQ(copy.getname(), "Src");
    // Compares the two addresses, not the text: each object frees its own name, so the copy needs
    // its own memory. The id is 0, and the handler list is null even though the script's text is
    // copied.
    EXPECT_NE(copy.getname(), src.getname());
    EXPECT_EQ(copy.gethlist(), nullptr);
    EXPECT_EQ(copy.getopened(), 0);
    EXPECT_FALSE(copy.getstate(CS_SELECTED));
    EXPECT_EQ(get(&copy, P_THIRDCOLOR), "1,2,3");
    EXPECT_EQ(get(&copy, P_SCRIPT), "on a\nend a\n");
}

// The kind of every control in a group and its nested groups, as "id:type" words in ring order.
std::string kinds(KXControl *first)
{
    std::string out;
    for (KXControl *c : KXRing(first)) {
        // A group puts the list of its own controls in parentheses behind its entry, so both the
        // nesting and the order show in one string.
        out += (out.empty() ? "" : " ") + std::to_string(c->getid()) + ":" + c->gettypestring();
        if (c->gettype() == CT_GROUP)
            out += "(" + kinds(static_cast<KXGroup *>(c)->getcontrols()) + ")";
    }
    return out;
}

TEST_F(ObjectsTest, CopiesKeepTheKindOfEveryControl)
{
    // A stack whose controls are a button and a group of a field, a nested group of an image and
    // a player, and a scrollbar; the copy of the stack and of the group keep every kind and id.
    KXStack stack;
    KXButton *button = new KXButton;
    button->setid(2);
    stack.appendcontrol(button);
    KXGroup *group = new KXGroup;
    group->setid(3);
    stack.appendcontrol(group);
    struct Child {
        KXControl *control;
        uint32_t id;
    };
    KXGroup *inner = new KXGroup;
    // The inner group joins its owner while still empty and gets the image and the player
    // afterwards. Ids are set before a control is appended, and the expected string shows that
    // they are kept.
    for (Child child : {Child{new KXField, 4}, Child{inner, 5}, Child{new KXScrollbar, 8}}) {
        child.control->setid(child.id);
        group->appendcontrol(child.control);
    }
    KXImage *image = new KXImage;
    image->setid(6);
    inner->appendcontrol(image);
    KXPlayer *player = new KXPlayer;
    player->setid(7);
    inner->appendcontrol(player);
    const std::string expected = "2:button 3:group(4:field 5:group(6:image 7:player) 8:scrollbar)";
    ASSERT_EQ(kinds(stack.getcontrols()), expected);

    KXStack copy(stack);
    EXPECT_EQ(kinds(copy.getcontrols()), expected);
    // The same text from another ring: the copy must not share controls with the source, as each
    // stack deletes its own.
    EXPECT_NE(copy.getcontrols(), stack.getcontrols());

    // A clone of the group alone: a group of the same kinds, the copy's children its own.
    KXControl *clone = group->clone();
    ASSERT_EQ(clone->gettype(), CT_GROUP);
    EXPECT_EQ(kinds(static_cast<KXGroup *>(clone)->getcontrols()),
              "4:field 5:group(6:image 7:player) 8:scrollbar");
    KXControl *first = static_cast<KXGroup *>(clone)->getcontrols();
    EXPECT_NE(first, group->getcontrols());
    // The children of the clone must name the clone as their owner. Left pointing to the source
    // group, they would resolve owners, colours and visibility through the wrong one.
    EXPECT_EQ(first->getparent(), clone);
    delete clone;

    // A lone control's clone is of its kind, with id 0 until its owner gives one.
    KXGraphic graphic;
    graphic.setid(9);
    KXControl *g = graphic.clone();
    EXPECT_EQ(g->gettype(), CT_GRAPHIC);
    EXPECT_EQ(g->getid(), 0u);
    delete g;
}

TEST_F(ObjectsTest, ADestroyedObjectLeavesNothingBehindThatPointsToIt)
{
    // Pending messages and timers, the selection and the users of a behaviour all let go of an
    // object when it is destroyed; the other objects' entries stay.
    KXUIDC *oldscreen = KXscreen;
    KXSellist *oldselected = KXselected;
    KXEventLoop *oldloop = KXeventloop;
    KXscreen = KXU_newnouidevice();
    KXeventloop = new KXEventLoop;
    KXselected = new KXSellist;
    KXStack stack;
    stack.setname_cstring("S");
    TestButton *gone = new TestButton;
    TestButton *stays = new TestButton;
    stack.appendcontrol(gone);
    stack.appendcontrol(stays);
    KXeventloop->addtimer(gone, "idle", 1000);
    KXeventloop->addtimer(stays, "idle", 1000);
    KXeventloop->addtimer(gone, "later", 2000);
    // Two of the three entries belong to the object about to go, so 1 must be left afterwards; 0
    // would mean that the other object's timer was lost too.
    ASSERT_EQ(KXeventloop->getnmessages(), 3);
    KXselected->add(gone);
    ASSERT_TRUE(KXselected->isselected(gone));

    // stays uses gone as its behaviour.
    KXParentScriptUse *use = KXParentScript::Acquire(stays, gone->getid(), "S", nullptr);
    ASSERT_NE(use, nullptr);
    // Ties the reference to the object itself. Deleting the object must undo this, and the
    // reference then stays usable but has no object.
    use->GetParent()->Resolve(gone);
    ASSERT_EQ(use->GetParent()->GetObject(), static_cast<KXObject *>(gone));

    // Taken out of the stack first, since the stack would otherwise still hold it and delete it
    // again at the end of the test.
    stack.removecontrol(gone);
    delete gone;
    EXPECT_EQ(KXeventloop->getnmessages(), 1);
    EXPECT_FALSE(KXselected->isselected(gone));
    EXPECT_TRUE(KXselected->isempty());
    EXPECT_EQ(use->GetParent()->GetObject(), nullptr);
    use->Release();

    delete KXselected;
    delete KXscreen;
    delete KXeventloop;
    // The stack and the button left in it are destroyed only when the test returns, so the old
    // globals have to be in place by then.
    KXselected = oldselected;
    KXscreen = oldscreen;
    KXeventloop = oldloop;
}

TEST_F(ObjectsTest, OpenAndCloseAreCounted)
{
    TestButton b;
    b.open();
    b.open();
    EXPECT_EQ(b.getopened(), 2);
    b.close();
    b.close();
    // The count must stop at 0: one close too many may not take it below, or the next open would
    // not be seen as the first.
    b.close(); // not open: nothing happens
    EXPECT_EQ(b.getopened(), 0);
}

TEST_F(NamesTest, EntriesResolveLazily)
{
    KXObjptr p;
    // An entry stores only an id and looks the control up when first asked, through its parent
    // card, so the parent has to be set before getref.
    p.setparent(card);
    p.setid(ok->getid());
    EXPECT_EQ(p.getref(), static_cast<KXControl *>(ok));
    p.setid(0xFFFF);
    // Asked twice, because a lookup that failed must not leave anything behind that the second
    // call would return.
    EXPECT_EQ(p.getref(), nullptr);
    EXPECT_EQ(p.getref(), nullptr);
    p.setref(ok);
    EXPECT_EQ(p.getid(), ok->getid());
    // Once the control leaves the stack and the cache is cleared, the entry finds nothing.
    KXObjptr q;
    q.setparent(card);
    q.setid(ok->getid());
    ASSERT_EQ(q.getref(), static_cast<KXControl *>(ok));
    // Off the card first, then out of the stack. The entry keeps the control it found, so clearref
    // is needed before it looks again; without it the entry would go on pointing to the removed
    // control.
    card->removecontrol(ok, false, true);
    stack->removecontrol(ok);
    q.clearref();
    EXPECT_EQ(q.getref(), nullptr);
    delete ok;
}

TEST_F(ObjectsTest, EntryRecord)
{
    KXObjptr p;
    p.setid(0x0102);
    IO_header *out = KXS_fakeopenwrite();
    ASSERT_EQ(p.save(out, 0), IO_NORMAL);
    char *bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(KXS_fakeclosewrite(out, bytes, length), IO_NORMAL);
    ASSERT_EQ(length, 5u);
    // The tag 7 and the id as 32 bits with the high byte first: 0x0102 is stored as 0, 0, 1, 2.
    const uint8_t expected[5] = {7, 0, 0, 1, 2};
    EXPECT_EQ(memcmp(bytes, expected, 5), 0);
    // Loading starts behind the tag, which the caller has already read to choose the kind of
    // record; hence bytes + 1 and a length of 4. With only 2 of those bytes the load has to fail.
    IO_header *in = KXS_fakeopen(bytes + 1, 4);
    KXObjptr q;
    ASSERT_EQ(q.load(in), IO_NORMAL);
    EXPECT_EQ(q.getid(), 0x0102u);
    KXS_close(in);
    IO_header *shortin = KXS_fakeopen(bytes + 1, 2);
    EXPECT_NE(q.load(shortin), IO_NORMAL);
    KXS_close(shortin);
    // The closed write stream handed its buffer over to the caller. Both read streams use that
    // memory, so it is freed after they are closed.
    delete[] bytes;
}

// ---- visitors ----

// Records the general hook each kind-specific hook reaches: "control" or "object".
class GeneralHooks : public KXObjectVisitor
{
  public:
    std::string reached;
    // Neither hook passes the call on, so the text shows the first general hook reached. A second
    // one would appear behind a space and fail the comparison.
    bool OnObject(KXObject *) override
    {
        reached += reached.empty() ? "object" : " object";
        return true;
    }
    bool OnControl(KXControl *) override
    {
        reached += reached.empty() ? "control" : " control";
        return true;
    }
};

TEST(Visitor, EveryKindHookPassesToTheGeneralOne)
{
    KXStack stack;
    KXCard card;
    KXGroup group;
    KXField field;
    KXButton button;
    KXImage image;
    KXScrollbar scrollbar;
    KXPlayer player;
    KXAudioClip aclip;
    KXVideoClip vclip;
    // The object is kept as void * so that a single table can hold all the kinds. Each lambda
    // casts it back to the kind its hook takes, so hook and object in a row must match; the
    // compiler cannot check this.
    struct Case {
        const char *hook;
        bool (*call)(KXObjectVisitor &, void *);
        void *object;
        const char *reaches;
    };
    const Case cases[] = {
        {"OnStack", [](KXObjectVisitor &v, void *o) { return v.OnStack((KXStack *)o); }, &stack, "object"},
        {"OnCard", [](KXObjectVisitor &v, void *o) { return v.OnCard((KXCard *)o); }, &card, "object"},
        {"OnAudioClip", [](KXObjectVisitor &v, void *o) { return v.OnAudioClip((KXAudioClip *)o); }, &aclip,
         "object"},
        {"OnVideoClip", [](KXObjectVisitor &v, void *o) { return v.OnVideoClip((KXVideoClip *)o); }, &vclip,
         "object"},
        {"OnGroup", [](KXObjectVisitor &v, void *o) { return v.OnGroup((KXGroup *)o); }, &group, "control"},
        {"OnField", [](KXObjectVisitor &v, void *o) { return v.OnField((KXField *)o); }, &field, "control"},
        {"OnButton", [](KXObjectVisitor &v, void *o) { return v.OnButton((KXButton *)o); }, &button,
         "control"},
        {"OnImage", [](KXObjectVisitor &v, void *o) { return v.OnImage((KXImage *)o); }, &image, "control"},
        {"OnScrollbar", [](KXObjectVisitor &v, void *o) { return v.OnScrollbar((KXScrollbar *)o); },
         &scrollbar, "control"},
        {"OnPlayer", [](KXObjectVisitor &v, void *o) { return v.OnPlayer((KXPlayer *)o); }, &player,
         "control"},
    };
    for (const Case &c : cases) {
        GeneralHooks v;
        EXPECT_TRUE(c.call(v, c.object)) << c.hook;
        EXPECT_EQ(v.reached, c.reaches) << c.hook;
    }
    // A visitor that overrides nothing lets every walk go on; OnControl reaches OnObject.
    KXObjectVisitor plain;
    EXPECT_TRUE(plain.OnField(&field));
    // The hooks for paragraphs and blocks are called with null: the default ones must answer true
    // without looking at what they are given.
    EXPECT_TRUE(plain.OnParagraph(nullptr));
    EXPECT_TRUE(plain.OnBlock(nullptr));
    class ObjectsOnly : public KXObjectVisitor
    {
      public:
        int n = 0;
        // Counts the call and answers true. A count of 1 shows that OnButton passes through
        // OnControl to OnObject once and does not reach it by a second way.
        bool OnObject(KXObject *) override { return ++n, true; }
    } objects;
    EXPECT_TRUE(objects.OnButton(&button));
    EXPECT_EQ(objects.n, 1);
}

// Records every object the walk offers as "kind:name" through the most general hook, and stops
// the walk at the object named in stopat.
class Walk : public KXObjectVisitor
{
  public:
    std::string seen;
    std::string stopat;
    // The object is recorded before the answer is given, so the one that stops the walk is the
    // last in seen. An empty stopat equals the name of a nameless object and would stop there,
    // which is why every object in the tree below has a name.
    bool OnObject(KXObject *o) override
    {
        std::string name = o->getname() != nullptr ? o->getname() : "";
        seen += (seen.empty() ? "" : " ") + std::string(o->gettypestring()) + ":" + name;
        return name != stopat;
    }
};

// A stack "S" with cards c1 (button b, group g of field f and image i, scrollbar sb) and c2
// (the group g again, player p), and a substack "T" with one card t1.
class VisitTree : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;
    KXCard *c1 = nullptr;

    template <class Kind> Kind *control(const char *name)
    {
        Kind *k = new Kind;
        k->setname_cstring(name);
        return k;
    }
    // Hands the control to the stack, makes the card its owner and enters it on the card. The
    // order of the calls in SetUp is the order in which the walks meet the controls.
    KXControl *place(KXCard *card, KXControl *c)
    {
        stack->appendcontrol(c);
        c->setparent(card);
        card->newcontrol(c, false);
        return c;
    }
    void SetUp() override
    {
        stack = new KXStack;
        stack->setname_cstring("S");
        c1 = control<KXCard>("c1");
        KXCard *c2 = control<KXCard>("c2");
        stack->appendcard(c1);
        stack->appendcard(c2);
        place(c1, control<KXButton>("b"));
        KXGroup *g = control<KXGroup>("g");
        g->appendcontrol(control<KXField>("f"));
        g->appendcontrol(control<KXImage>("i"));
        place(c1, g);
        place(c1, control<KXScrollbar>("sb"));
        // The second card only gets an entry for the group. The stack already holds it and its
        // owner stays the first card, so one group is shown on two cards.
        c2->newcontrol(g, false);
        place(c2, control<KXPlayer>("p"));
        KXStack *sub = new KXStack;
        sub->setname_cstring("T");
        sub->appendcard(control<KXCard>("t1"));
        stack->appendsubstack(sub);
    }
    void TearDown() override { delete stack; }
};

TEST_F(VisitTree, AStackOffersItsCardsTheirControlsAndItsSubstacks)
{
    Walk first;
    EXPECT_TRUE(stack->visit(VS_CONTAINER_FIRST, &first));
    // The group and its children come up twice, once for each card that shows them. A visitor that
    // collects or counts objects has to expect repeats.
    EXPECT_EQ(first.seen, "stack:S card:c1 button:b group:g field:f image:i scrollbar:sb "
                          "card:c2 group:g field:f image:i player:p stack:T card:t1");
    Walk last;
    EXPECT_TRUE(stack->visit(VS_CHILDREN_FIRST, &last));
    // Here an object follows everything inside it, so the stack comes last. The second card still
    // comes before the substack.
    EXPECT_EQ(last.seen, "button:b field:f image:i group:g scrollbar:sb card:c1 "
                         "field:f image:i group:g player:p card:c2 card:t1 stack:T stack:S");
}

TEST_F(VisitTree, AFalseAnswerStopsTheWholeWalk)
{
    // The stops cover every depth: the stack, a card, a field inside a group, the last control of
    // a card, and the substack with its card. A false answer has to travel up through each level
    // that called the visit.
    for (const char *stop : {"S", "c1", "f", "sb", "p", "T", "t1"}) {
        Walk w;
        w.stopat = stop;
        EXPECT_FALSE(stack->visit(VS_CONTAINER_FIRST, &w)) << stop;
        // The name behind the last colon is the last object offered. For "f" the walk ends with
        // "group:g field:f", so the tail is "f".
        std::string tail = w.seen.substr(w.seen.rfind(':') + 1);
        EXPECT_EQ(tail, stop) << "the walk went on after " << stop << ": " << w.seen;
    }
}

// Buttons and fields reach their own hooks, as the per-card data visitors need; a visitor
// overriding them sees each button and field the card shows.
TEST_F(VisitTree, ButtonsAndFieldsReachTheirOwnHooks)
{
    class Data : public KXObjectVisitor
    {
      public:
        std::string seen;
        bool OnButton(KXButton *b) override { return seen += std::string("B") + b->getname(), true; }
        bool OnField(KXField *f) override { return seen += std::string("F") + f->getname(), true; }
    } data;
    EXPECT_TRUE(c1->visit(VS_CONTAINER_FIRST, &data));
    // The field is found although it lies inside the group. The card, the group, the image and the
    // scrollbar go to the default hooks, which answer true and leave no mark.
    EXPECT_EQ(data.seen, "BbFf");
}

} // namespace
