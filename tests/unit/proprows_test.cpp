// The typed rows of the property tables: every member and constant row of every kind, read,
// set to legal values and to a value of the wrong form, and read back; and the rows' limits,
// errors and hooks on small kinds made for the test.
#include "error.h"
#include "execpoint.h"
#include "globalprops.h"
#include "kinds.h"
#include "numconv.h"
#include "object.h"
#include "property.h"
#include "proptable.h"
#include "stack.h"
#include "support/objecttree.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

class PropRowsTest : public ::testing::Test
{
  protected:
    void SetUp() override { kxtest::openscripting(); }
    void TearDown() override { kxtest::closeengine(true); }

    static std::string get(KXObject *o, Properties p)
    {
        KXExecPoint ep(o);
        EXPECT_EQ(o->getprop(0, p, ep, KXString("", 0), false), ES_NORMAL) << "property " << p;
        ep.tos();
        return kxtest::text(ep.getsvalue());
    }
    static Exec_stat set(KXObject *o, Properties p, const std::string &value)
    {
        KXExecPoint ep(o);
        ep.copysvalue(value.data(), uint32_t(value.size()));
        return o->setprop(0, p, ep, KXString("", 0), KXString("", 0), false);
    }
    // A new object of the kind of that type, as the kinds table makes it; null when none.
    static std::unique_ptr<KXObject> makekind(Chunk_term type)
    {
        for (size_t k = 0; k < KXnkinds; k++)
            if (KXkinds[k].make != nullptr && KXkinds[k].type == type)
                return std::unique_ptr<KXObject>(KXkinds[k].make());
        return nullptr;
    }
    // The code of the first error line and the token it reports, then the list is cleared.
    static std::string lasterror()
    {
        std::string line = kxtest::text(KXeerror->getsvalue());
        KXeerror->clear();
        line = line.substr(0, line.find('\n'));
        std::string code = line.substr(0, line.find(','));
        size_t at = line.find(",0,0");
        return code + (at == std::string::npos ? "" : line.substr(at + 4));
    }
};

// A row that holds a value of its kind: a member, or a packed value read through the kind's
// accessors (a row that only checks the value's form reads a constant).
bool memberkind(const KXPropRow &row)
{
    return row.kind >= PK_INT16 && row.kind <= PK_ENUM && row.get != KXP_getconstant;
}

// The rows that answer for an object: its kind's and every base kind's not hidden by a nearer row.
std::vector<const KXPropRow *> answering(const KXPropTable &table)
{
    std::vector<const KXPropRow *> rows;
    for (const KXPropTable *t = &table; t != nullptr; t = t->getbase())
        for (const KXPropRow &row : *t)
            if (table.find(row.which) == &row)
                rows.push_back(&row);
    return rows;
}

// A row whose value the object does not hold but hands on to what it drives: a player's paused
// state is its movie's, and the players made here open none.
bool handedon(const KXObject &object, const KXPropRow &row)
{
    return object.gettype() == CT_PLAYER && row.which == P_PAUSED;
}

// Two values of the row's kind that read back as written, different from each other (small
// and positive without limits: a row may keep a 32-bit number in a byte).
std::vector<std::string> legalvalues(const KXPropRow &row)
{
    switch (row.kind) {
    case PK_TEXT:
        return {"first text", ""};
    case PK_REAL:
        // A row with real limits: its lower limit and one and a half above it.
        if (row.low != row.high) {
            char low[32], above[32];
            snprintf(low, sizeof low, "%g", row.low);
            snprintf(above, sizeof above, "%g", row.low + 1.5);
            return {above, low};
        }
        return {"2.5", "-7.25"};
    case PK_ENUM:
        return {row.words[row.max - 1], row.words[0]};
    default:
        if (row.min != row.max)
            return {std::to_string(row.min), std::to_string(row.max)};
        return {"7", "12"};
    }
}

// Every member row of every kind: what is set reads back, a value of the wrong form is the
// row's error with the value and changes nothing, a number beyond a limit is brought to it, and
// no other row's value moves unless it reads the same (a synonym of the same member).
TEST_F(PropRowsTest, EveryMemberRowReadsBackWhatItSets)
{
    for (size_t k = 0; k < KXnkinds; k++) {
        const KXKind &kind = KXkinds[k];
        if (kind.make == nullptr)
            continue;
        SCOPED_TRACE(kind.word);
        std::unique_ptr<KXObject> object(kind.make());
        std::vector<const KXPropRow *> rows = answering(object->proptable());
        for (const KXPropRow *row : rows) {
            if (!memberkind(*row) || row->set == nullptr || handedon(*object, *row))
                continue;
            SCOPED_TRACE(row->name);
            for (const std::string &value : legalvalues(*row)) {
                std::vector<std::string> before;
                for (const KXPropRow *other : rows)
                    before.push_back(memberkind(*other) ? get(object.get(), other->which) : "");
                ASSERT_EQ(set(object.get(), row->which, value), ES_NORMAL) << lasterror();
                EXPECT_EQ(get(object.get(), row->which), value);
                for (size_t i = 0; i < rows.size(); i++) {
                    if (!memberkind(*rows[i]) || rows[i] == row)
                        continue;
                    std::string now = get(object.get(), rows[i]->which);
                    if (now != before[i]) {
                        EXPECT_EQ(now, value) << rows[i]->name << " moved with " << row->name;
                    }
                }
            }
            std::string kept = get(object.get(), row->which);
            if (row->kind == PK_ENUM && row->error == 0) {
                // A word that is none of the row's changes nothing.
                EXPECT_EQ(set(object.get(), row->which, "x1"), ES_NORMAL);
                EXPECT_EQ(get(object.get(), row->which), kept);
            } else if (row->kind != PK_TEXT) {
                EXPECT_NE(row->error, 0) << "a number row names the error of a bad value";
                EXPECT_EQ(set(object.get(), row->which, "x1"), ES_ERROR);
                EXPECT_EQ(lasterror(), std::to_string(row->error) + ",x1");
                EXPECT_EQ(get(object.get(), row->which), kept);
            }
            // Beyond a limit, where the kind can still say the number: brought to the limit, or
            // with PO_WITHIN the row's error with the value, nothing changed.
            int64_t lowest = row->kind == PK_INT16 ? INT16_MIN : row->kind == PK_INT32 ? INT32_MIN : 0;
            int64_t highest = row->kind == PK_INT16    ? INT16_MAX
                              : row->kind == PK_UINT16 ? UINT16_MAX
                                                       : INT32_MAX;
            if (row->min != row->max && row->kind != PK_ENUM && (row->options & PO_WITHIN) != 0) {
                const std::string kept = get(object.get(), row->which);
                for (int64_t past : {int64_t(row->min) - 1, int64_t(row->max) + 1}) {
                    if (past < lowest || past > highest)
                        continue;
                    EXPECT_EQ(set(object.get(), row->which, std::to_string(past)), ES_ERROR) << past;
                    EXPECT_EQ(lasterror(), std::to_string(row->error) + "," + std::to_string(past));
                    EXPECT_EQ(get(object.get(), row->which), kept);
                }
            } else if (row->min != row->max && row->kind != PK_ENUM) {
                if (row->min > lowest) {
                    ASSERT_EQ(set(object.get(), row->which, std::to_string(int64_t(row->min) - 1)),
                              ES_NORMAL);
                    EXPECT_EQ(get(object.get(), row->which), std::to_string(row->min));
                }
                if (row->max < highest) {
                    ASSERT_EQ(set(object.get(), row->which, std::to_string(int64_t(row->max) + 1)),
                              ES_NORMAL);
                    EXPECT_EQ(get(object.get(), row->which), std::to_string(row->max));
                }
            }
        }
    }
}

// The word a flag row's bit lives in: rows over the same word and bit read the same value
// (or its opposite).
int flagword(Prop_kind k)
{
    return k == PK_STATE ? 1 : k == PK_EXTRAFLAG || k == PK_NOTEXTRAFLAG ? 2 : 0;
}

bool sharebit(const KXPropRow &a, const KXPropRow &b)
{
    return flagword(a.kind) == flagword(b.kind) && (a.bit & b.bit) != 0;
}

// Every flag row the table sets itself, of every kind: "true" and "false" (in any case) read
// back, any other value is the row's error with the value and changes nothing, and no flag
// over another bit moves.
TEST_F(PropRowsTest, EveryFlagRowReadsBackWhatItSets)
{
    for (size_t k = 0; k < KXnkinds; k++) {
        const KXKind &kind = KXkinds[k];
        if (kind.make == nullptr)
            continue;
        SCOPED_TRACE(kind.word);
        std::unique_ptr<KXObject> object(kind.make());
        std::vector<const KXPropRow *> flags;
        for (const KXPropRow *row : answering(object->proptable()))
            if (KXP_isflag(row->kind) && row->get == nullptr)
                flags.push_back(row);
        for (const KXPropRow *row : flags) {
            if (row->set != KXP_setflagbit)
                continue;
            SCOPED_TRACE(row->name);
            for (const char *value : {"TRUE", "false", "True", "FALSE"}) {
                std::vector<std::string> before;
                for (const KXPropRow *other : flags)
                    before.push_back(get(object.get(), other->which));
                ASSERT_EQ(set(object.get(), row->which, value), ES_NORMAL) << lasterror();
                std::string expected = value[0] == 'T' ? "true" : "false";
                EXPECT_EQ(get(object.get(), row->which), expected);
                // A hook of the kind's own may move another flag by its rules (radioBehavior
                // turns tabGroupBehavior on); the others move none.
                for (size_t i = 0; i < flags.size(); i++)
                    if (!sharebit(*flags[i], *row) &&
                        (row->changed == nullptr || row->changed == KXP_forceredraw ||
                         row->changed == KXP_redrawn)) {
                        EXPECT_EQ(get(object.get(), flags[i]->which), before[i])
                            << flags[i]->name << " moved with " << row->name;
                    }
            }
            std::string kept = get(object.get(), row->which);
            EXPECT_EQ(set(object.get(), row->which, "yes"), ES_ERROR);
            EXPECT_EQ(lasterror(), std::to_string(row->error) + ",yes");
            EXPECT_EQ(get(object.get(), row->which), kept);
        }
    }
}

// Constant rows read their value; setting one is refused (361) unless it is ignored or only
// checked (a value of the row's kind accepted, another its error), and leaves the value.
TEST_F(PropRowsTest, ConstantRowsReadTheirValue)
{
    for (size_t k = 0; k < KXnkinds; k++) {
        const KXKind &kind = KXkinds[k];
        if (kind.make == nullptr)
            continue;
        SCOPED_TRACE(kind.word);
        std::unique_ptr<KXObject> object(kind.make());
        for (const KXPropRow *row : answering(object->proptable())) {
            if (row->get != KXP_getconstant)
                continue;
            SCOPED_TRACE(row->name);
            std::string value = row->text != nullptr ? row->text : std::to_string(row->min);
            EXPECT_EQ(get(object.get(), row->which), value);
            if (row->set == nullptr) {
                EXPECT_EQ(set(object.get(), row->which, "5"), ES_ERROR);
                EXPECT_EQ(lasterror(), "361");
            } else if (row->set == KXP_setconstant || row->set == KXP_setchecked) {
                EXPECT_EQ(set(object.get(), row->which, "5"), ES_NORMAL);
            }
            if (row->set == KXP_setchecked) {
                EXPECT_EQ(set(object.get(), row->which, "five"), ES_ERROR);
                EXPECT_EQ(lasterror(), std::to_string(row->error) + ",five");
            }
            EXPECT_EQ(get(object.get(), row->which), value);
        }
    }
}

// ---- the global settings' rows ----

std::string getsetting(const KXSetting &row)
{
    KXProperty p;
    p.which = row.which;
    KXExecPoint ep;
    EXPECT_EQ(p.evalglobal(ep), ES_NORMAL) << row.name;
    ep.tos();
    return kxtest::text(ep.getsvalue());
}

Exec_stat setsetting(const KXSetting &row, const std::string &value)
{
    KXProperty p;
    p.which = row.which;
    KXExecPoint ep;
    ep.copysvalue(value.data(), uint32_t(value.size()));
    return p.setglobal(ep);
}

// Every setting a row holds by its kind: what is set reads back, a value of the wrong form is
// the row's error (with nothing changed), and no other such setting moves unless it reads the
// same (two words over one global).
TEST_F(PropRowsTest, EverySettingRowReadsBackWhatItSets)
{
    // Scaled, wrapped, stepped and one-way settings do not read back what they are set to: the
    // tests of the row forms below cover them.
    auto held = [](const KXSetting &row) {
        return row.set == nullptr && (row.flags & (SF_READONLY | SF_IGNORED | SF_WRAP | SF_ONEWAY)) == 0 &&
               row.per == row.of && row.nsteps == 0 &&
               (row.kind == SK_FLAG || row.kind == SK_NUMBER || row.kind == SK_REAL ||
                row.kind == SK_UINT32 || row.kind == SK_INT32 || row.kind == SK_TEXT ||
                row.kind == SK_TEXTORNULL);
    };
    for (const KXSetting *row = KXSetting::begin(); row != KXSetting::end(); row++) {
        if (!held(*row))
            continue;
        SCOPED_TRACE(row->name);
        std::string initial = getsetting(*row);
        std::vector<std::string> values;
        if (row->kind == SK_FLAG)
            values = {"true", "false"};
        else if (row->kind == SK_TEXT || row->kind == SK_TEXTORNULL)
            values = {"some text", ""};
        else
            values = {"7", "12"};
        for (const std::string &value : values) {
            std::vector<std::string> before;
            for (const KXSetting *other = KXSetting::begin(); other != KXSetting::end(); other++)
                before.push_back(held(*other) ? getsetting(*other) : "");
            ASSERT_EQ(setsetting(*row, value), ES_NORMAL) << lasterror();
            EXPECT_EQ(getsetting(*row), value);
            size_t i = 0;
            for (const KXSetting *other = KXSetting::begin(); other != KXSetting::end(); other++, i++) {
                if (other == row || !held(*other))
                    continue;
                std::string now = getsetting(*other);
                if (now != before[i]) {
                    EXPECT_EQ(now, value) << other->name << " moved with " << row->name;
                }
            }
        }
        if (row->kind != SK_TEXT && row->kind != SK_TEXTORNULL) {
            std::string kept = getsetting(*row);
            EXPECT_NE(row->error, 0);
            EXPECT_EQ(setsetting(*row, "x1"), ES_ERROR);
            // The row's error, behind the conversion's own.
            std::string errors = " " + kxtest::codes(KXeerror) + " ";
            KXeerror->clear();
            EXPECT_NE(errors.find(" " + std::to_string(row->error) + " "), std::string::npos) << errors;
            EXPECT_EQ(getsetting(*row), kept);
        }
        // The setting as it was, for the tests that follow.
        EXPECT_EQ(setsetting(*row, initial), ES_NORMAL);
    }
}

// ---- the machinery on a kind made for the test ----

class RowButton : public KXControl
{
  public:
    Chunk_term gettype() const override { return CT_BUTTON; }
    const char *gettypestring() override { return "button"; }
    void redrawme(const KXRectangle &, bool) override { redraws++; }
    void setopened(uint8_t n) { opened = n; }
    int redraws = 0;
    uint16_t rate = 0;
    std::string path;
    const KXPropTable &proptable() const override;

    uint8_t small = 0;
    int16_t signedsmall = 0;
    int32_t offset = 0;
    uint16_t count = 0;
    // A value of 0 .. 3 packed in bits 4 and 5 of a word, as a kind keeps its styles.
    uint32_t packed = 0;
    int getpacked() const { return int((packed >> 4) & 3); }
    void setpacked(int n)
    {
        packed = (packed & ~uint32_t(0x30)) | (uint32_t(n & 3) << 4);
        setcalls++;
    }
    bool isodd() const { return (count & 1) != 0; }
    int setcalls = 0;
    // What the rules of the rows with their own setters were given.
    std::string ruled;
    double level = 0;
    char *note = nullptr;
    uint8_t opacity = 100; // 100 minus the blend level
    uint8_t style = 0;     // an index of the style words
    KXRectangle content{};
    int hooks = 0;
    ~RowButton() override { delete[] note; }
};

Exec_stat counthook(KXPropCall &c)
{
    c.as<RowButton>().hooks++;
    return ES_NORMAL;
}

// The rule of a row that the table reads: keeps the value it was given.
Exec_stat keepvalue(KXPropCall &c)
{
    c.as<RowButton>().ruled = c.ep.textcopy();
    return ES_NORMAL;
}

const char *const fourwords[] = {"none", "one", "two", "three"};
const char *const twowords[] = {"even", "odd"};
const char *const stylewords[] = {"plain", "raised", "sunken"};
const char *const charsetwords[2] = {"off", "on"};

const KXPropTable &RowButton::proptable() const
{
    static const KXPropRow rows[] = {
        // A byte set from a 32-bit integer, limited to 1 .. 200, its hook on every set.
        KXP_member<&RowButton::small>("borderwidth", P_BORDERWIDTH, EE_OBJECT_NAN, 1, 200, counthook, 0,
                                      PK_INT32),
        // A 16-bit integer without limits, its hook only on a change.
        KXP_member<&RowButton::signedsmall>("altid", P_ALTID, EE_OBJECT_BADLAYER, 0, 0, counthook,
                                            PO_CHANGED),
        KXP_member<&RowButton::level>("blendlevel", P_BLENDLEVEL, EE_OBJECT_NAN, 0, 100),
        KXP_member<&RowButton::note>("tooltip", P_TOOLTIP, 0, 0, 0, counthook, PO_CHANGED),
        KXP_constant("name", P_NAME, "fixed", PO_IGNORED, counthook),
        KXP_constnumber("number", P_NUMBER, 42),
        // Flag rows the table sets, with a hook on a change.
        KXP_flagrow("autoarm", P_AUTOARM, PK_FLAG, 0x100, EE_OBJECT_NAB, counthook, PO_CHANGED),
        KXP_flagrow("autohilite", P_AUTOHILITE, PK_NOTFLAG, 0x200, EE_OBJECT_NAB, counthook, PO_CHANGED),
        KXP_flagrow("armed", P_ARMED, PK_STATE, 0x400, EE_BUTTON_MENUBUTTONNAN),
        // Members the table reads, set by a rule.
        KXP_memberrules<&RowButton::offset>("hscroll", P_HSCROLL, keepvalue, 0, PO_SIGNED),
        KXP_memberrules<&RowButton::offset>("vscroll", P_VSCROLL, keepvalue),
        KXP_memberrules<&RowButton::path>("filename", P_FILENAME, keepvalue, 0, PO_OPTIONAL, 0x2000),
        // A packed value's words: empty is the first, a change runs the hook.
        KXP_wordpair<&RowButton::getpacked, &RowButton::setpacked>(
            "capstyle", P_CAPSTYLE, fourwords, EE_GRAPHIC_BADCAPSTYLE, counthook, PO_CHANGED | PO_EMPTYFIRST),
        // Without an error a word that is none of them changes nothing; the hook runs on every set.
        KXP_wordpair<&RowButton::getpacked, &RowButton::setpacked>("joinstyle", P_JOINSTYLE, fourwords, 0,
                                                                   counthook),
        KXP_wordresult<&RowButton::isodd>("orientation", P_ORIENTATION, twowords),
        KXP_result<&RowButton::isodd>("paused", P_PAUSED),
        KXP_checked("currentnode", P_CURRENTNODE, PK_UINT16, EE_OBJECT_NAN),
        KXP_checked("zoom", P_ZOOM, PK_REAL, EE_OBJECT_BADLAYER),
        // A flag whose change is only shown.
        KXP_flagrow("hilitefill", P_HILITEFILL, PK_FLAG, 0x800, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        // The object's own visibility, with a follow-up here.
        KXP_after("visible", P_VISIBLE, counthook),
        // A number kept only while bit 0x1000 is set.
        KXP_optional<&RowButton::rate>("framerate", P_FRAMERATE, 0x1000, EE_OBJECT_NAN, counthook,
                                       PO_CHANGED),
        // A level kept as its complement to 100, its hook only on a change.
        KXP_member<&RowButton::opacity>("shadowoffset", P_SHADOWOFFSET, EE_OBJECT_NAN, 0, 100, counthook,
                                        PO_CHANGED | PO_COMPLEMENT, PK_UINT16),
        // Words: an unknown one is ignored; an index past them reads empty.
        KXP_enum<&RowButton::style>("ink", P_INK, stylewords, 0, counthook, PO_CHANGED | PO_EMPTYPAST),
        // The opposite of a bit of the extra flags, its hook only on a change.
        KXP_flagrow("showfocusborder", P_SHOWFOCUSBORDER, PK_NOTEXTRAFLAG, EF_NO_FOCUS_BORDER, EE_OBJECT_NAB,
                    counthook, PO_CHANGED),
        // A bit of the state word, its hook on every set.
        KXP_flagrow("hilite", P_HILITE, PK_STATE, CS_SELECTED, EE_OBJECT_BADLAYER, counthook),
        KXP_ignored("fillback", P_FILLBACK, counthook),
        KXP_formattedrect<&RowButton::content>("formattedrect", P_FORMATTEDRECT),
        KXP_formattedrect<&RowButton::content>("formattedwidth", P_FORMATTEDWIDTH),
        KXP_flagwords("charset", P_CHARSET, PK_STATE, CS_TRANSLATED, charsetwords),
        KXP_owner("owner", P_OWNER, P_SHORT_NAME),
    };
    static const KXPropTable table(rows, &KXObject::objectproperties());
    return table;
}

TEST_F(PropRowsTest, LimitsErrorsAndHooks)
{
    RowButton b;
    // Limits bring a number to the nearer one; the stored width is the member's.
    ASSERT_EQ(set(&b, P_BORDERWIDTH, "500"), ES_NORMAL);
    EXPECT_EQ(b.small, 200);
    ASSERT_EQ(set(&b, P_BORDERWIDTH, "-3"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_BORDERWIDTH), "1");
    EXPECT_EQ(b.hooks, 2);
    // Not a number: the row's error with the value, no hook, the value kept.
    EXPECT_EQ(set(&b, P_BORDERWIDTH, "wide"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",wide");
    EXPECT_EQ(b.hooks, 2);
    EXPECT_EQ(b.small, 1);

    // A 16-bit integer is read signed; its hook runs only when the value changes.
    ASSERT_EQ(set(&b, P_ALTID, "-12"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_ALTID, "-12"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_ALTID), "-12");
    EXPECT_EQ(b.hooks, 3);
    EXPECT_EQ(set(&b, P_ALTID, "1.5.2"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_BADLAYER) + ",1.5.2");

    // A real within limits.
    ASSERT_EQ(set(&b, P_BLENDLEVEL, "33.5"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_BLENDLEVEL), "33.5");
    ASSERT_EQ(set(&b, P_BLENDLEVEL, "250"), ES_NORMAL);
    EXPECT_EQ(b.level, 100.0);

    // A text: empty while null, a copy of the value after a set.
    EXPECT_EQ(get(&b, P_TOOLTIP), "");
    ASSERT_EQ(set(&b, P_TOOLTIP, "Hello"), ES_NORMAL);
    EXPECT_STREQ(b.note, "Hello");
    ASSERT_EQ(set(&b, P_TOOLTIP, "Hello"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 4);

    // Constants: an ignored setting still runs the hook; a refused one is error 361.
    EXPECT_EQ(get(&b, P_NAME), "fixed");
    ASSERT_EQ(set(&b, P_NAME, "other"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_NAME), "fixed");
    EXPECT_EQ(b.hooks, 5);
    EXPECT_EQ(get(&b, P_NUMBER), "42");
    EXPECT_EQ(set(&b, P_NUMBER, "3"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");
}

// Flag rows the table sets: "true" and "false" in any case move only the row's bit (of the
// flags word, the opposite of it, or of the state word); the hook runs when the bit changed;
// any other value is the row's error with the value and leaves the bit.
TEST_F(PropRowsTest, FlagRowsSetTheirBit)
{
    RowButton b;
    b.setflag(false, 0x300);
    b.setstate(false, 0x400);
    const uint32_t flags = b.getflags(), state = b.getstate();
    ASSERT_EQ(set(&b, P_AUTOARM, "TRUE"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), flags | 0x100);
    EXPECT_EQ(get(&b, P_AUTOARM), "true");
    ASSERT_EQ(set(&b, P_AUTOARM, "true"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 1);
    ASSERT_EQ(set(&b, P_AUTOARM, "False"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), flags & ~uint32_t(0x100));
    EXPECT_EQ(b.hooks, 2);

    ASSERT_EQ(set(&b, P_AUTOHILITE, "false"), ES_NORMAL);
    EXPECT_TRUE(b.getflag(0x200));
    EXPECT_EQ(get(&b, P_AUTOHILITE), "false");
    EXPECT_EQ(b.hooks, 3);

    ASSERT_EQ(set(&b, P_ARMED, "true"), ES_NORMAL);
    EXPECT_EQ(b.getstate(), state | 0x400);
    EXPECT_EQ(get(&b, P_ARMED), "true");
    EXPECT_EQ(b.hooks, 3);

    const struct {
        Properties which;
        uint16_t error;
    } refused[] = {{P_AUTOARM, EE_OBJECT_NAB}, {P_ARMED, EE_BUTTON_MENUBUTTONNAN}};
    for (const std::string bad : {"yes", "1", "", "true "})
        for (const auto &r : refused) {
            SCOPED_TRACE(bad);
            EXPECT_EQ(set(&b, r.which, bad), ES_ERROR);
            // An empty value is reported without a token.
            EXPECT_EQ(lasterror(), std::to_string(r.error) + (bad.empty() ? "" : "," + bad));
        }
    EXPECT_EQ(b.getflags(), (flags & ~uint32_t(0x100)) | 0x200);
    EXPECT_EQ(b.getstate(), state | 0x400);
    EXPECT_EQ(b.hooks, 3);
}

// A member the table reads and a rule sets: the rule is given the value, and the member reads
// signed with PO_SIGNED, else unsigned.
TEST_F(PropRowsTest, MemberRowsWithRulesOfTheirOwn)
{
    RowButton b;
    ASSERT_EQ(set(&b, P_HSCROLL, "anything"), ES_NORMAL);
    EXPECT_EQ(b.ruled, "anything");
    b.offset = -5;
    EXPECT_EQ(get(&b, P_HSCROLL), "-5");
    EXPECT_EQ(get(&b, P_VSCROLL), "4294967291");
    b.offset = 70000;
    EXPECT_EQ(get(&b, P_HSCROLL), "70000");
    EXPECT_EQ(get(&b, P_VSCROLL), "70000");

    // An optional text reads empty while its bit is clear, whatever the member holds; its rule
    // is given every value, empty too.
    b.path = "a/b";
    b.setflag(false, 0x2000);
    EXPECT_EQ(get(&b, P_FILENAME), "");
    b.setflag(true, 0x2000);
    EXPECT_EQ(get(&b, P_FILENAME), "a/b");
    ASSERT_EQ(set(&b, P_FILENAME, ""), ES_NORMAL);
    EXPECT_EQ(b.ruled, "");
    EXPECT_TRUE(b.getflag(0x2000));
}

// Word rows over a packed value: each word sets its number and reads back, in any case; a word
// that is none of them is the row's error with the value (without an error: nothing changes);
// the setter always runs, the hook on a change (PO_CHANGED) or on every set.
TEST_F(PropRowsTest, WordRowsOverAccessors)
{
    RowButton b;
    b.packed = 0x0F; // the bits around the value stay
    for (int i = 3; i >= 0; i--) {
        ASSERT_EQ(set(&b, P_CAPSTYLE, fourwords[i]), ES_NORMAL);
        EXPECT_EQ(b.getpacked(), i);
        EXPECT_EQ(get(&b, P_CAPSTYLE), fourwords[i]);
    }
    EXPECT_EQ(b.packed, 0x0Fu);
    EXPECT_EQ(b.hooks, 4);
    // The same word again: the setter runs, the hook does not.
    ASSERT_EQ(set(&b, P_CAPSTYLE, "NONE"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 4);
    EXPECT_EQ(b.setcalls, 5);
    ASSERT_EQ(set(&b, P_CAPSTYLE, "TWO"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_CAPSTYLE), "two");
    ASSERT_EQ(set(&b, P_CAPSTYLE, ""), ES_NORMAL);
    EXPECT_EQ(get(&b, P_CAPSTYLE), "none");
    EXPECT_EQ(b.hooks, 6);
    for (const std::string bad : {"four", "tw", "two "}) {
        EXPECT_EQ(set(&b, P_CAPSTYLE, bad), ES_ERROR);
        EXPECT_EQ(lasterror(), std::to_string(EE_GRAPHIC_BADCAPSTYLE) + "," + bad);
    }
    EXPECT_EQ(b.setcalls, 7);

    // The second row: its hook runs on every set; empty is not a word, and a value that names
    // none gives no error and changes nothing.
    ASSERT_EQ(set(&b, P_JOINSTYLE, "three"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_JOINSTYLE, "three"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 8);
    for (const std::string bad : {"", "four"}) {
        EXPECT_EQ(set(&b, P_JOINSTYLE, bad), ES_NORMAL);
        EXPECT_EQ(get(&b, P_JOINSTYLE), "three");
    }
    EXPECT_EQ(b.hooks, 8);
    EXPECT_EQ(b.setcalls, 9);

    // A number past the words reads as the first.
    b.packed = 0;
    EXPECT_EQ(get(&b, P_CAPSTYLE), "none");

    // A word read from a result, and a boolean result: no setting (361).
    b.count = 3;
    EXPECT_EQ(get(&b, P_ORIENTATION), "odd");
    EXPECT_EQ(get(&b, P_PAUSED), "true");
    b.count = 4;
    EXPECT_EQ(get(&b, P_ORIENTATION), "even");
    EXPECT_EQ(get(&b, P_PAUSED), "false");
    for (Properties p : {P_ORIENTATION, P_PAUSED}) {
        EXPECT_EQ(set(&b, p, "odd"), ES_ERROR);
        EXPECT_EQ(lasterror(), "361");
    }
}

// Checked rows read 0 and accept a value of their kind without keeping it; a value of another
// form is the row's error with the value.
TEST_F(PropRowsTest, CheckedRowsKeepNothing)
{
    RowButton b;
    const struct {
        Properties which;
        const char *value;
        uint16_t error; // 0: accepted
    } cases[] = {
        {P_CURRENTNODE, "65535", 0}, {P_CURRENTNODE, "x5", EE_OBJECT_NAN}, {P_ZOOM, "-2.5", 0},
        {P_ZOOM, "0.125", 0},        {P_ZOOM, "wide", EE_OBJECT_BADLAYER}, {P_ZOOM, "", EE_OBJECT_BADLAYER},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.value);
        if (t.error == 0) {
            EXPECT_EQ(set(&b, t.which, t.value), ES_NORMAL);
        } else {
            EXPECT_EQ(set(&b, t.which, t.value), ES_ERROR);
            EXPECT_EQ(lasterror(),
                      std::to_string(t.error) + (*t.value == 0 ? "" : std::string(",") + t.value));
        }
        EXPECT_EQ(get(&b, t.which), "0");
    }
}

// A flag whose change is only shown redraws an open object, and only on a change; a closed one
// is not drawn.
TEST_F(PropRowsTest, RedrawnHookDrawsAnOpenObject)
{
    RowButton b;
    b.setflag(false, 0x800);
    ASSERT_EQ(set(&b, P_HILITEFILL, "true"), ES_NORMAL);
    EXPECT_EQ(b.redraws, 0);
    b.setopened(1);
    ASSERT_EQ(set(&b, P_HILITEFILL, "false"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_HILITEFILL, "false"), ES_NORMAL);
    EXPECT_EQ(b.redraws, 1);
    b.setopened(0);
}

// A row over the base kind's property: reading and setting are the base's, errors included;
// the follow-up runs only after a successful set.
TEST_F(PropRowsTest, AfterRowsFollowTheBaseKind)
{
    RowButton b;
    ASSERT_EQ(set(&b, P_VISIBLE, "false"), ES_NORMAL);
    EXPECT_FALSE(b.getflag(F_VISIBLE));
    EXPECT_EQ(get(&b, P_VISIBLE), "false");
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(set(&b, P_VISIBLE, "seen"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",seen");
    EXPECT_EQ(b.hooks, 1);
    ASSERT_EQ(set(&b, P_VISIBLE, "true"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_VISIBLE), "true");
    EXPECT_EQ(b.hooks, 2);
}

// An optional member reads empty while its bit is clear; a number sets it and the bit, empty
// clears the bit; a value of the wrong form is the row's error and changes neither.
TEST_F(PropRowsTest, OptionalMemberRows)
{
    RowButton b;
    b.setflag(false, 0x1000);
    b.rate = 9;
    EXPECT_EQ(get(&b, P_FRAMERATE), "");
    ASSERT_EQ(set(&b, P_FRAMERATE, "9"), ES_NORMAL); // the same number, but the bit was clear
    EXPECT_TRUE(b.getflag(0x1000));
    EXPECT_EQ(get(&b, P_FRAMERATE), "9");
    EXPECT_EQ(b.hooks, 1);
    ASSERT_EQ(set(&b, P_FRAMERATE, "9"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(set(&b, P_FRAMERATE, "fast"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",fast");
    EXPECT_EQ(get(&b, P_FRAMERATE), "9");
    ASSERT_EQ(set(&b, P_FRAMERATE, ""), ES_NORMAL);
    EXPECT_FALSE(b.getflag(0x1000));
    EXPECT_EQ(get(&b, P_FRAMERATE), "");
    EXPECT_EQ(b.hooks, 2);
    ASSERT_EQ(set(&b, P_FRAMERATE, ""), ES_NORMAL);
    EXPECT_EQ(b.hooks, 2);
    EXPECT_EQ(set(&b, P_FRAMERATE, "fast"), ES_ERROR);
    KXeerror->clear();
    EXPECT_FALSE(b.getflag(0x1000));
}

TEST_F(PropRowsTest, ComplementWordsFlagsAndFormattedRows)
{
    RowButton b;
    // A complement: the member holds 100 minus the value, within 0 .. 100.
    EXPECT_EQ(get(&b, P_SHADOWOFFSET), "0");
    ASSERT_EQ(set(&b, P_SHADOWOFFSET, "30"), ES_NORMAL);
    EXPECT_EQ(b.opacity, 70);
    EXPECT_EQ(get(&b, P_SHADOWOFFSET), "30");
    ASSERT_EQ(set(&b, P_SHADOWOFFSET, "250"), ES_NORMAL);
    EXPECT_EQ(b.opacity, 0);
    EXPECT_EQ(get(&b, P_SHADOWOFFSET), "100");
    ASSERT_EQ(set(&b, P_SHADOWOFFSET, "100"), ES_NORMAL); // unchanged: no hook
    EXPECT_EQ(b.hooks, 2);
    EXPECT_EQ(set(&b, P_SHADOWOFFSET, "half"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",half");
    EXPECT_EQ(b.opacity, 0);

    // Words: any case; an unknown word changes nothing and runs no hook.
    b.hooks = 0;
    ASSERT_EQ(set(&b, P_INK, "SUNKEN"), ES_NORMAL);
    EXPECT_EQ(b.style, 2);
    EXPECT_EQ(get(&b, P_INK), "sunken");
    ASSERT_EQ(set(&b, P_INK, "bevelled"), ES_NORMAL);
    EXPECT_EQ(b.style, 2);
    ASSERT_EQ(set(&b, P_INK, "sunken"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 1);
    b.style = 60;
    EXPECT_EQ(get(&b, P_INK), "");

    // An inverted extra flag: reads true while the bit is clear.
    b.hooks = 0;
    EXPECT_EQ(get(&b, P_SHOWFOCUSBORDER), "true");
    ASSERT_EQ(set(&b, P_SHOWFOCUSBORDER, "False"), ES_NORMAL);
    EXPECT_TRUE(b.getextraflag(EF_NO_FOCUS_BORDER));
    EXPECT_EQ(get(&b, P_SHOWFOCUSBORDER), "false");
    ASSERT_EQ(set(&b, P_SHOWFOCUSBORDER, "false"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(set(&b, P_SHOWFOCUSBORDER, "1"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",1");
    EXPECT_FALSE(b.getextraflag(EF_CANT_SELECT));

    // A state bit: the row's own error; the hook on every set.
    ASSERT_EQ(set(&b, P_HILITE, "true"), ES_NORMAL);
    EXPECT_TRUE(b.getstate(CS_SELECTED));
    ASSERT_EQ(set(&b, P_HILITE, "true"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 3);
    EXPECT_EQ(set(&b, P_HILITE, "maybe"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_BADLAYER) + ",maybe");
    EXPECT_EQ(get(&b, P_HILITE), "true");

    // An ignored setting reads empty and still runs its hook.
    EXPECT_EQ(get(&b, P_FILLBACK), "");
    ASSERT_EQ(set(&b, P_FILLBACK, "true"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 4);

    // The formatted rectangle of a member: left, top, right, bottom; the width alone.
    b.content = KXRectangle{-5, 10, 40, 20};
    EXPECT_EQ(get(&b, P_FORMATTEDRECT), "-5,10,35,30");
    EXPECT_EQ(get(&b, P_FORMATTEDWIDTH), "40");
    EXPECT_EQ(set(&b, P_FORMATTEDWIDTH, "3"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");

    // A flag read as its words; setting it is refused.
    EXPECT_EQ(get(&b, P_CHARSET), "off");
    b.setstate(true, CS_TRANSLATED);
    EXPECT_EQ(get(&b, P_CHARSET), "on");
    EXPECT_EQ(set(&b, P_CHARSET, "off"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");
    EXPECT_TRUE(b.getstate(CS_TRANSLATED));

    // Without an owner the owner's name is empty.
    EXPECT_EQ(get(&b, P_OWNER), "");
}

// A kind with a float and a double held within real limits, and number lists.
class RealListButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    float limit = 10.0f;
    double scale = 0.5;
    std::vector<uint16_t> stops;
    uint8_t *lengths = nullptr;
    uint16_t nlengths = 0;
};

const KXPropTable &RealListButton::proptable() const
{
    static const KXPropRow rows[] = {
        // At least 1, at most a float's reach; the hook only on a change of the stored float.
        KXP_real<&RealListButton::limit>("miterlimit", P_MITERLIMIT, EE_SETTING_DASHES, 1.0, 3.0e38,
                                         counthook, PO_CHANGED),
        // Negative and positive limits, the hook on every set.
        KXP_real<&RealListButton::scale>("scale", P_SCALE, EE_OBJECT_NAN, -2.5, 0.75, counthook),
        KXP_list<&RealListButton::stops>("tabstops", P_TABSTOPS, keepvalue),
        KXP_list<&RealListButton::lengths, &RealListButton::nlengths>("dashes", P_DASHES, keepvalue),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

// Real rows: a number is brought within the limits, infinities to the nearer one; a NaN or a
// value that is no number is the row's error with the value, runs no hook and keeps the value;
// the other members stay.
TEST_F(PropRowsTest, RealRowsWithinTheirLimits)
{
    RealListButton b;
    struct Case {
        Properties which;
        const char *value;
        double stored; // what the member holds after the set
    };
    const Case cases[] = {
        {P_MITERLIMIT, "2.5", 2.5},      {P_MITERLIMIT, "0.25", 1.0},   {P_MITERLIMIT, "-7", 1.0},
        {P_MITERLIMIT, "1e300", 3.0e38}, {P_MITERLIMIT, "inf", 3.0e38}, {P_MITERLIMIT, "-inf", 1.0},
        {P_MITERLIMIT, "1e39", 3.0e38},  {P_SCALE, "0.5", 0.5},         {P_SCALE, "-3", -2.5},
        {P_SCALE, "0.76", 0.75},         {P_SCALE, "-inf", -2.5},       {P_SCALE, "-1.25", -1.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(set(&b, c.which, c.value), ES_NORMAL) << lasterror();
        if (c.which == P_MITERLIMIT)
            EXPECT_EQ(b.limit, float(c.stored));
        else
            EXPECT_EQ(b.scale, c.stored);
    }
    EXPECT_EQ(get(&b, P_SCALE), "-1.25");

    b.hooks = 0;
    struct Refused {
        Properties which;
        std::string value;
        uint16_t error;
    };
    const Refused refused[] = {
        {P_MITERLIMIT, "nan", EE_SETTING_DASHES},  {P_MITERLIMIT, "-NaN", EE_SETTING_DASHES},
        {P_MITERLIMIT, "high", EE_SETTING_DASHES}, {P_MITERLIMIT, "", EE_SETTING_DASHES},
        {P_SCALE, "nan", EE_OBJECT_NAN},           {P_SCALE, "1,5", EE_OBJECT_NAN},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(set(&b, c.which, c.value), ES_ERROR);
        // An empty value is reported without a token.
        EXPECT_EQ(lasterror(), std::to_string(c.error) + (c.value.empty() ? "" : "," + c.value));
    }
    EXPECT_EQ(b.limit, 3.0e38f);
    EXPECT_EQ(b.scale, -1.25);
    EXPECT_EQ(b.hooks, 0);

    // The float's change is what it stores: 1.1 twice is one change.
    ASSERT_EQ(set(&b, P_MITERLIMIT, "1.1"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_MITERLIMIT, "1.1"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(b.small, 0);
    EXPECT_EQ(b.level, 0);
}

// Number lists read as their numbers with commas between (as many as the count says), empty
// for none; the row's rule is given the value.
TEST_F(PropRowsTest, ListRowsReadTheirNumbers)
{
    RealListButton b;
    EXPECT_EQ(get(&b, P_TABSTOPS), "");
    EXPECT_EQ(get(&b, P_DASHES), "");
    b.stops = {0, 12, 65535};
    EXPECT_EQ(get(&b, P_TABSTOPS), "0,12,65535");
    uint8_t lengths[] = {255, 0, 7, 9};
    b.lengths = lengths;
    b.nlengths = 3; // the count, not the array, says how many
    EXPECT_EQ(get(&b, P_DASHES), "255,0,7");
    b.nlengths = 1;
    EXPECT_EQ(get(&b, P_DASHES), "255");
    ASSERT_EQ(set(&b, P_DASHES, "4,x"), ES_NORMAL);
    EXPECT_EQ(b.ruled, "4,x");
    b.lengths = nullptr;
    b.nlengths = 0;
}

// A kind whose rows follow its base kind's (the test's button) with hooks of their own.
class AfterButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    int after = 0;
};

Exec_stat afterhook(KXPropCall &c)
{
    c.as<AfterButton>().after++;
    return ES_NORMAL;
}

const KXPropTable &AfterButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_after("borderwidth", P_BORDERWIDTH, afterhook),
        KXP_after("altid", P_ALTID, afterhook, PO_CHANGED),
        KXP_after("showfocusborder", P_SHOWFOCUSBORDER, afterhook, PO_CHANGED),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

TEST_F(PropRowsTest, AfterRowsFollowTheBaseKindsRow)
{
    AfterButton b;
    // The base row reads and sets, its limits and hook included; then this row's hook.
    ASSERT_EQ(set(&b, P_BORDERWIDTH, "500"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_BORDERWIDTH), "200");
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(b.after, 1);
    // The base row's error, and no hook of either.
    EXPECT_EQ(set(&b, P_BORDERWIDTH, "wide"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",wide");
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(b.after, 1);
    // Only on a change, as the base row tells it.
    ASSERT_EQ(set(&b, P_ALTID, "4"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_ALTID, "4"), ES_NORMAL);
    EXPECT_EQ(b.after, 2);
    ASSERT_EQ(set(&b, P_SHOWFOCUSBORDER, "true"), ES_NORMAL);
    EXPECT_EQ(b.after, 2);
    ASSERT_EQ(set(&b, P_SHOWFOCUSBORDER, "false"), ES_NORMAL);
    EXPECT_EQ(b.after, 3);
    EXPECT_EQ(get(&b, P_SHOWFOCUSBORDER), "false");
}

// The colour and pattern slots of a real object: a colour reads as it was given, the painting
// words share the background and foreground slots, a bad value is the slot's error; then the
// blend level, ink and extra flags every object has.
TEST_F(PropRowsTest, ObjectSlotAndLookRows)
{
    std::unique_ptr<KXObject> o = makekind(CT_BUTTON);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(get(o.get(), P_BACKGROUNDCOLOR), "");
    ASSERT_EQ(set(o.get(), P_BACKGROUNDCOLOR, "10,20,30"), ES_NORMAL);
    EXPECT_EQ(get(o.get(), P_BACKGROUNDCOLOR), "10,20,30");
    EXPECT_EQ(get(o.get(), P_BRUSHCOLOR), "10,20,30");
    ASSERT_EQ(set(o.get(), P_PENCOLOR, "1,2,3"), ES_NORMAL);
    EXPECT_EQ(get(o.get(), P_FOREGROUNDCOLOR), "1,2,3");
    EXPECT_EQ(get(o.get(), P_COLORS), "1,2,3\n10,20,30\n\n\n\n\n\n");
    // A pattern takes the slot from its colour; the painting pattern reads empty.
    ASSERT_EQ(set(o.get(), P_BRUSHPATTERN, "12"), ES_NORMAL);
    EXPECT_EQ(get(o.get(), P_BACKGROUNDPATTERN), "12");
    EXPECT_EQ(get(o.get(), P_BACKGROUNDCOLOR), "");
    EXPECT_EQ(get(o.get(), P_BRUSHPATTERN), "");
    ASSERT_EQ(set(o.get(), P_HILITEPATTERN, ""), ES_NORMAL);
    EXPECT_EQ(get(o.get(), P_HILITEPATTERN), "");

    struct Bad {
        Properties which;
        const char *value;
        uint16_t error;
    };
    const Bad bad[] = {
        {P_BORDERCOLOR, "notacolour", EE_OBJECT_BADCOLOR}, {P_BRUSHCOLOR, "notacolour", EE_OBJECT_BADCOLOR},
        {P_FOCUSPIXEL, "x1", EE_OBJECT_BADPIXEL},          {P_SHADOWPATTERN, "x1", EE_OBJECT_BADPATTERN},
        {P_PENPATTERN, "x1", EE_OBJECT_BADPATTERN},
    };
    for (const Bad &c : bad) {
        EXPECT_EQ(set(o.get(), c.which, c.value), ES_ERROR) << c.which;
        EXPECT_EQ(lasterror(), std::to_string(c.error) + "," + c.value) << c.which;
    }
    EXPECT_EQ(get(o.get(), P_FOREGROUNDCOLOR), "1,2,3");
    EXPECT_EQ(get(o.get(), P_BACKGROUNDPATTERN), "12");

    // Blend level, ink and the extra flags of every object.
    ASSERT_EQ(set(o.get(), P_BLENDLEVEL, "150"), ES_NORMAL);
    EXPECT_EQ(get(o.get(), P_BLENDLEVEL), "100");
    ASSERT_EQ(set(o.get(), P_INK, "NOTSRCXOR"), ES_NORMAL);
    EXPECT_EQ(get(o.get(), P_INK), "notSrcXor");
    ASSERT_EQ(set(o.get(), P_INK, "srcCopyy"), ES_NORMAL);
    EXPECT_EQ(get(o.get(), P_INK), "notSrcXor");
    ASSERT_EQ(set(o.get(), P_SHOWFOCUSBORDER, "false"), ES_NORMAL);
    EXPECT_TRUE(o->getextraflag(EF_NO_FOCUS_BORDER));
    EXPECT_FALSE(o->getextraflag(EF_CANT_SELECT));
    ASSERT_EQ(set(o.get(), P_CANTSELECT, "true"), ES_NORMAL);
    EXPECT_TRUE(o->getextraflag(EF_CANT_SELECT));
    EXPECT_EQ(get(o.get(), P_SHOWFOCUSBORDER), "false");
}

// ---- word rows over a field of the flags word ----

class FieldButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
};

const KXPropTable &FieldButton::proptable() const
{
    static const KXPropRow rows[] = {
        // Bits 16 and 17: empty is the first word, a bad word the error; the hook on every set.
        KXP_flagfield("textalign", P_TEXTALIGN, 0x30000, fourwords, EE_OBJECT_BADALIGN, counthook,
                      PO_EMPTYFIRST),
        // Bits 18 to 20 for three words: without an error an unknown word changes nothing; the
        // hook only on a change.
        KXP_flagfield("ink", P_INK, 0x1C0000, stylewords, 0, counthook, PO_CHANGED),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

TEST_F(PropRowsTest, FlagFieldRows)
{
    FieldButton b;
    const uint32_t around = 0x100 | 0x8000 | 0x200000 | 0x400000;
    b.setflag(true, around);
    for (int i = 3; i >= 0; i--) {
        ASSERT_EQ(set(&b, P_TEXTALIGN, fourwords[i]), ES_NORMAL);
        EXPECT_EQ(b.getflags() & 0x30000, uint32_t(i) << 16);
        EXPECT_EQ(get(&b, P_TEXTALIGN), fourwords[i]);
    }
    EXPECT_EQ(b.hooks, 4);
    const struct {
        const char *value;
        Exec_stat stat;
        const char *reads; // after the set
        int hooks;         // counted so far
    } cases[] = {
        {"THREE", ES_NORMAL, "three", 5}, {"three", ES_NORMAL, "three", 6}, // every set runs the hook
        {"", ES_NORMAL, "none", 7},       {"Two", ES_NORMAL, "two", 8},     {"four", ES_ERROR, "two", 8},
        {"tw", ES_ERROR, "two", 8},       {"two ", ES_ERROR, "two", 8},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.value);
        EXPECT_EQ(set(&b, P_TEXTALIGN, t.value), t.stat);
        if (t.stat == ES_ERROR) {
            EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_BADALIGN) + "," + t.value);
        }
        EXPECT_EQ(get(&b, P_TEXTALIGN), t.reads);
        EXPECT_EQ(b.hooks, t.hooks);
    }
    EXPECT_EQ(b.getflags() & around, around);

    // The three-bit field: a number past the words reads as the first; an unknown word (or
    // empty, which is not a word here) changes nothing without an error; the hook on a change.
    b.hooks = 0;
    b.setflag(true, 0x140000);
    EXPECT_EQ(get(&b, P_INK), "plain");
    ASSERT_EQ(set(&b, P_INK, "sunken"), ES_NORMAL);
    EXPECT_EQ(b.getflags() & 0x1C0000, 0x80000u);
    ASSERT_EQ(set(&b, P_INK, "SUNKEN"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 1);
    for (const std::string bad : {"", "flat"}) {
        EXPECT_EQ(set(&b, P_INK, bad), ES_NORMAL);
        EXPECT_EQ(get(&b, P_INK), "sunken");
    }
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(KXeerror->isempty(), true);
    // Neither field moved the other, nor the bits around them.
    EXPECT_EQ(get(&b, P_TEXTALIGN), "two");
    EXPECT_EQ(b.getflags() & around, around);
}

// ---- the kind's own functions as follow-ups, marked and unset members, words where any other
// value is the first ----

// A kind that hands its settings on to functions of its own, as a player does to its movie:
// what they were given is kept in order.
class PassButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    std::vector<std::string> calls;
    void tell(bool on) { calls.push_back(on ? "on" : "off"); }
    void ratechanged() { calls.push_back("rate " + std::to_string(playrate)); }
    bool ispaused() const { return paused; }
    // Its answer (whether the movie took it) is not used.
    bool pause(bool on)
    {
        calls.push_back(on ? "pause" : "resume");
        paused = on;
        return true;
    }
    bool paused = false;
    double playrate = 1;
    double zoom = 1;
    uint16_t lines = 5;
    uint32_t start = UINT32_MAX;
    uint16_t node = UINT16_MAX;
    uint8_t mode = 1; // an index of the mode words
};

const char *const pausewords[] = {"false", "true"};
const char *const modewords[] = {"internal", "external", "both"};

const KXPropTable &PassButton::proptable() const
{
    static const KXPropRow rows[] = {
        // A flag (and the opposite of one) handed on: on a change only, or on every set.
        KXP_flagrow("looping", P_LOOPING, PK_FLAG, 0x100, EE_OBJECT_NAB, KXP_then<&PassButton::tell>,
                    PO_CHANGED),
        KXP_flagrow("autohilite", P_AUTOHILITE, PK_NOTFLAG, 0x200, EE_OBJECT_NAB,
                    KXP_then<&PassButton::tell>),
        // A number whose set is followed by a function without arguments.
        KXP_member<&PassButton::playrate>("playrate", P_PLAYRATE, EE_OBJECT_NAN, 0, 0,
                                          KXP_then<&PassButton::ratechanged>),
        // A state read and set through the kind's functions: "true" in any case, anything else
        // the first word.
        KXP_wordpair<&PassButton::ispaused, &PassButton::pause>("paused", P_PAUSED, pausewords, 0, nullptr,
                                                                PO_OTHERFIRST),
        // Words with an error of their own, which a value naming none still does not give.
        KXP_enum<&PassButton::mode>("playdestination", P_PLAYDESTINATION, modewords, EE_OBJECT_NAN, counthook,
                                    PO_CHANGED | PO_OTHERFIRST),
        // Members that mark a bit of the flags word once set: a real, and a limited integer whose
        // hook runs on a change (of the value or of the bit).
        KXP_marked<&PassButton::zoom>("scale", P_SCALE, 0x4000, EE_OBJECT_NAN),
        KXP_marked<&PassButton::lines>("menulines", P_MENULINES, 0x8000, EE_OBJECT_BADLAYER, 1, 50, counthook,
                                       PO_CHANGED),
        // Unsigned members whose largest value means not set.
        KXP_memberrules<&PassButton::start>("starttime", P_STARTTIME, keepvalue, 0, PO_UNSETEMPTY),
        KXP_memberrules<&PassButton::node>("currentnode", P_CURRENTNODE, keepvalue, 0, PO_UNSETEMPTY),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

// The kind's own functions run after a set: given the flag's value in force (the row's opposite
// bit included), or without arguments after the member is stored; not after a refused value.
TEST_F(PropRowsTest, KindFunctionsFollowASet)
{
    PassButton b;
    b.setflag(false, 0x300);
    const uint32_t flags = b.getflags();
    ASSERT_EQ(set(&b, P_LOOPING, "true"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_LOOPING, "TRUE"), ES_NORMAL); // no change: not handed on
    ASSERT_EQ(set(&b, P_LOOPING, "false"), ES_NORMAL);
    EXPECT_EQ(set(&b, P_LOOPING, "on"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",on");
    ASSERT_EQ(set(&b, P_AUTOHILITE, "true"), ES_NORMAL);
    EXPECT_FALSE(b.getflag(0x200));
    ASSERT_EQ(set(&b, P_AUTOHILITE, "true"), ES_NORMAL); // every set
    ASSERT_EQ(set(&b, P_AUTOHILITE, "false"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), flags | 0x200);
    EXPECT_EQ(b.calls, (std::vector<std::string>{"on", "off", "on", "on", "off"}));

    b.calls.clear();
    ASSERT_EQ(set(&b, P_PLAYRATE, "2.5"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_PLAYRATE, "2.5"), ES_NORMAL);
    EXPECT_EQ(set(&b, P_PLAYRATE, "fast"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",fast");
    EXPECT_EQ(get(&b, P_PLAYRATE), "2.5");
    EXPECT_EQ(b.calls, (std::vector<std::string>{"rate 2.500000", "rate 2.500000"}));
    EXPECT_EQ(b.getflags(), flags | 0x200);
}

// A word row where a value that names none of the words is the first: never an error, even
// with an error of its own, and the setter runs with it; the hook runs on a change.
TEST_F(PropRowsTest, WordRowsWhereAnyOtherValueIsTheFirst)
{
    PassButton b;
    const struct {
        const char *value;
        const char *call;
        const char *reads;
    } paused[] = {
        {"TRUE", "pause", "true"},    {"yes", "resume", "false"},   {"True", "pause", "true"},
        {"", "resume", "false"},      {"true ", "resume", "false"}, {"TRUE", "pause", "true"},
        {"FALSE", "resume", "false"},
    };
    for (const auto &t : paused) {
        SCOPED_TRACE(t.value);
        b.calls.clear();
        ASSERT_EQ(set(&b, P_PAUSED, t.value), ES_NORMAL);
        EXPECT_EQ(b.calls, std::vector<std::string>{t.call});
        EXPECT_EQ(get(&b, P_PAUSED), t.reads);
    }
    EXPECT_EQ(kxtest::text(KXeerror->getsvalue()), "");

    const struct {
        const char *value;
        const char *reads;
        int hooks;
    } modes[] = {
        {"BOTH", "both", 1}, {"external", "external", 2}, {"speakers", "internal", 3},
        {"", "internal", 3}, {"Both", "both", 4},         {"internal ", "internal", 5},
    };
    for (const auto &t : modes) {
        SCOPED_TRACE(t.value);
        ASSERT_EQ(set(&b, P_PLAYDESTINATION, t.value), ES_NORMAL);
        EXPECT_EQ(get(&b, P_PLAYDESTINATION), t.reads);
        EXPECT_EQ(b.hooks, t.hooks);
    }
    EXPECT_EQ(kxtest::text(KXeerror->getsvalue()), "");
}

// A marked member: a set stores the value (within the limits) and sets its bit, and only that
// bit; a refused value changes neither; a hook on a change also runs when only the bit was
// clear.
TEST_F(PropRowsTest, MarkedMemberRows)
{
    PassButton b;
    b.setflag(false, 0xC000);
    const uint32_t flags = b.getflags();
    EXPECT_EQ(get(&b, P_SCALE), "1");
    EXPECT_EQ(set(&b, P_SCALE, "half"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",half");
    EXPECT_EQ(b.getflags(), flags);
    ASSERT_EQ(set(&b, P_SCALE, "0.5"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_SCALE), "0.5");
    EXPECT_EQ(b.getflags(), flags | 0x4000);
    // The same value as before: the bit is set all the same.
    b.setflag(false, 0x4000);
    ASSERT_EQ(set(&b, P_SCALE, "0.5"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), flags | 0x4000);

    ASSERT_EQ(set(&b, P_MENULINES, "5"), ES_NORMAL); // the value it had: only the bit changed
    EXPECT_EQ(b.hooks, 1);
    ASSERT_EQ(set(&b, P_MENULINES, "5"), ES_NORMAL);
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(b.getflags(), flags | 0xC000);
    const struct {
        const char *value;
        const char *reads;
    } limits[] = {{"0", "1"}, {"51", "50"}, {"50", "50"}, {"7", "7"}};
    for (const auto &t : limits) {
        SCOPED_TRACE(t.value);
        ASSERT_EQ(set(&b, P_MENULINES, t.value), ES_NORMAL);
        EXPECT_EQ(get(&b, P_MENULINES), t.reads);
    }
    EXPECT_EQ(b.hooks, 4);
    b.setflag(false, 0x8000);
    EXPECT_EQ(set(&b, P_MENULINES, "many"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_BADLAYER) + ",many");
    EXPECT_EQ(set(&b, P_MENULINES, "7x"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_BADLAYER) + ",7x");
    EXPECT_FALSE(b.getflag(0x8000));
    EXPECT_EQ(get(&b, P_MENULINES), "7");
    EXPECT_EQ(get(&b, P_SCALE), "0.5");
}

// An unsigned member whose largest value means unset reads empty then, and its number below.
TEST_F(PropRowsTest, UnsetMembersReadEmpty)
{
    PassButton b;
    EXPECT_EQ(get(&b, P_STARTTIME), "");
    EXPECT_EQ(get(&b, P_CURRENTNODE), "");
    b.start = UINT32_MAX - 1;
    b.node = 0;
    EXPECT_EQ(get(&b, P_STARTTIME), "4294967294");
    EXPECT_EQ(get(&b, P_CURRENTNODE), "0");
    b.start = 0;
    b.node = UINT16_MAX - 1;
    EXPECT_EQ(get(&b, P_STARTTIME), "0");
    EXPECT_EQ(get(&b, P_CURRENTNODE), "65534");
    // The rule sets it.
    ASSERT_EQ(set(&b, P_STARTTIME, "12"), ES_NORMAL);
    EXPECT_EQ(b.ruled, "12");
}

// ---- the kind's own functions given the row's argument ----

class ArgButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    std::string calls; // what relayout was given, in order
    bool relayout(bool scrolling)
    {
        calls += scrolling ? "s" : "f";
        return false;
    }
};

const KXPropTable &ArgButton::proptable() const
{
    static const KXPropRow rows[] = {
        // A flag row whose function is given the row's argument, not the flag's value.
        KXP_flagrow("armborder", P_ARMBORDER, PK_FLAG, 0x4000, EE_OBJECT_NAB,
                    KXP_then<&ArgButton::relayout, true>),
        KXP_flagrow("armfill", P_ARMFILL, PK_NOTFLAG, 0x8000, EE_OBJECT_NAB,
                    KXP_then<&ArgButton::relayout, false>, PO_CHANGED),
        // After the base kind's row (its own hook runs first).
        KXP_after("borderwidth", P_BORDERWIDTH, KXP_then<&ArgButton::relayout, false>),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

TEST_F(PropRowsTest, KindFunctionsGivenTheRowsArgument)
{
    ArgButton b;
    b.setflag(false, 0xC000);
    const struct {
        Properties which;
        const char *value;
        Exec_stat stat;
        const char *calls; // all so far
    } cases[] = {
        {P_ARMBORDER, "false", ES_NORMAL, "s"},     {P_ARMBORDER, "true", ES_NORMAL, "ss"},
        {P_ARMBORDER, "yes", ES_ERROR, "ss"},       {P_ARMFILL, "false", ES_NORMAL, "ssf"},
        {P_ARMFILL, "false", ES_NORMAL, "ssf"}, // only on a change
        {P_ARMFILL, "true", ES_NORMAL, "ssff"},     {P_BORDERWIDTH, "12", ES_NORMAL, "ssfff"},
        {P_BORDERWIDTH, "12", ES_NORMAL, "ssffff"}, {P_BORDERWIDTH, "wide", ES_ERROR, "ssffff"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.which) + " " + t.value);
        EXPECT_EQ(set(&b, t.which, t.value), t.stat);
        EXPECT_EQ(b.calls, t.calls);
        KXeerror->clear();
    }
    EXPECT_EQ(get(&b, P_ARMBORDER), "true");
    EXPECT_EQ(get(&b, P_ARMFILL), "true");
    EXPECT_EQ(b.getflags() & 0xC000, 0x4000u);
    EXPECT_EQ(get(&b, P_BORDERWIDTH), "12");
    EXPECT_EQ(b.hooks, 2); // the base kind's own hook ran before each
}

// ---- rows over a kind's accessors and a related object ----

// A kind that keeps its values behind accessors, as the stack keeps its stack files, its
// externals, its style bits and its current card.
class AccessorButton : public KXControl
{
  public:
    Chunk_term gettype() const override { return CT_BUTTON; }
    const char *gettypestring() override { return "button"; }
    const KXPropTable &proptable() const override;

    std::string text; // set with its length, read through the exec point
    void settext(const KXString &t) { text.assign(t.getstring(), t.getlength()); }
    void gettext(KXExecPoint &ep) const { ep.copysvalue("<" + text + ">"); }
    char *cstring = nullptr; // set as a C string, null when empty
    void setcstring(const char *t)
    {
        delete[] cstring;
        cstring = *t != '\0' ? KXU_newcopy(t) : nullptr;
    }
    const char *getcstring() const { return cstring; }
    uint16_t level = 0; // an index of the level words; past them reads as the first
    uint16_t getlevel() const { return level; }
    bool lit = false;
    bool islit() const { return lit; }
    KXObject *partner = nullptr;
    KXObject *getpartner() const { return partner; }
    int hooks = 0;
    std::string ruled; // what a row's own setter was given
    ~AccessorButton() override { delete[] cstring; }
};

Exec_stat accessorhook(KXPropCall &c)
{
    c.as<AccessorButton>().hooks++;
    return ES_NORMAL;
}

// Words with aliases: "high" and "top" are 2, "low" 1, any other word 0; the row's error for a
// number.
Exec_stat setlevelwords(KXPropCall &c)
{
    AccessorButton &b = c.as<AccessorButton>();
    KXString v = KXP_valueof(c.ep);
    uint16_t n;
    if (KXU_stoui2(v, n))
        return KXP_error(c.row->error, v);
    b.level = v.equalnocase(KXString("high")) || v.equalnocase(KXString("top")) ? 2
              : v.equalnocase(KXString("low"))                                  ? 1
                                                                                : 0;
    return ES_NORMAL;
}

// A boolean of the row's error.
Exec_stat setlit(KXPropCall &c)
{
    bool on;
    if (c.ep.getboolean(on, 0, 0, c.row->error) != ES_NORMAL)
        return ES_ERROR;
    c.as<AccessorButton>().lit = on;
    return ES_NORMAL;
}

Exec_stat keepruled(KXPropCall &c)
{
    c.as<AccessorButton>().ruled = c.ep.textcopy();
    return ES_NORMAL;
}

const char *const levelwords[] = {"none", "low", "high"};

const KXPropTable &AccessorButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_accessors<&AccessorButton::gettext, &AccessorButton::settext>("label", P_LABEL, accessorhook),
        KXP_accessors<&AccessorButton::getcstring, &AccessorButton::setcstring>("menuname", P_MENUNAME),
        KXP_wordresult<&AccessorButton::getlevel>("style", P_STYLE, levelwords, setlevelwords,
                                                  EE_OBJECT_BADSTYLE),
        KXP_result<&AccessorButton::islit>("hilite", P_HILITE, setlit, EE_OBJECT_NAB),
        KXP_related<&AccessorButton::getpartner>("defaultbutton", P_DEFAULTBUTTON, P_SHORT_NAME),
        KXP_related<&AccessorButton::getpartner>("currentcard", P_CURRENTCARD, P_SHORT_ID, keepruled),
    };
    static const KXPropTable table(rows, &KXObject::objectproperties());
    return table;
}

// A pair of accessors: the text setter keeps every character, the C-string setter ends at a
// null character; the getter that fills the exec point is read as it fills it; the hook runs
// after every set, changed or not.
TEST_F(PropRowsTest, AccessorPairRows)
{
    AccessorButton b;
    EXPECT_EQ(get(&b, P_LABEL), "<>");
    const std::string nul("a\0b", 3);
    ASSERT_EQ(set(&b, P_LABEL, nul), ES_NORMAL);
    EXPECT_EQ(b.text, nul);
    EXPECT_EQ(get(&b, P_LABEL), "<" + nul + ">");
    ASSERT_EQ(set(&b, P_LABEL, nul), ES_NORMAL);
    ASSERT_EQ(set(&b, P_LABEL, ""), ES_NORMAL);
    EXPECT_EQ(get(&b, P_LABEL), "<>");
    EXPECT_EQ(b.hooks, 3);

    EXPECT_EQ(get(&b, P_MENUNAME), "");
    ASSERT_EQ(set(&b, P_MENUNAME, nul), ES_NORMAL);
    EXPECT_STREQ(b.cstring, "a");
    EXPECT_EQ(get(&b, P_MENUNAME), "a");
    ASSERT_EQ(set(&b, P_MENUNAME, ""), ES_NORMAL);
    EXPECT_EQ(b.cstring, nullptr);
    EXPECT_EQ(get(&b, P_MENUNAME), "");
    // No hook on that row, and no other row moved.
    EXPECT_EQ(b.hooks, 3);
    EXPECT_EQ(b.text, "");
}

// Rows read through an accessor and set by a rule of their own: the rule is given the row's
// error; words read by the getter's number (past them as the first word) whatever the rule's
// aliases set; a value the rule refuses leaves the value read.
TEST_F(PropRowsTest, ResultRowsWithRulesOfTheirOwn)
{
    AccessorButton b;
    const struct {
        const char *value;
        const char *reads;
    } words[] = {{"HIGH", "high"}, {"top", "high"},      {"Low", "low"}, {"none", "none"},
                 {"high", "high"}, {"anything", "none"}, {"", "none"}};
    for (const auto &w : words) {
        SCOPED_TRACE(w.value);
        ASSERT_EQ(set(&b, P_STYLE, w.value), ES_NORMAL);
        EXPECT_EQ(get(&b, P_STYLE), w.reads);
    }
    ASSERT_EQ(set(&b, P_STYLE, "low"), ES_NORMAL);
    EXPECT_EQ(set(&b, P_STYLE, "2"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_BADSTYLE) + ",2");
    EXPECT_EQ(get(&b, P_STYLE), "low");
    b.level = 3;
    EXPECT_EQ(get(&b, P_STYLE), "none");

    EXPECT_EQ(get(&b, P_HILITE), "false");
    ASSERT_EQ(set(&b, P_HILITE, "TRUE"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_HILITE), "true");
    EXPECT_EQ(set(&b, P_HILITE, "on"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",on");
    EXPECT_EQ(get(&b, P_HILITE), "true");
    EXPECT_EQ(b.hooks, 0);
}

// The property of a related object: the one asked of the object the accessor returns, empty
// text (not a number) without one; a row without a setter is refused (361), one with a setter
// gives the value to it.
TEST_F(PropRowsTest, RelatedObjectRows)
{
    AccessorButton b;
    KXExecPoint ep(&b);
    ASSERT_EQ(b.getprop(0, P_DEFAULTBUTTON, ep, KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_STRING);
    EXPECT_EQ(kxtest::text(ep.getsvalue()), "");
    EXPECT_EQ(get(&b, P_CURRENTCARD), "");

    AccessorButton partner;
    partner.setname_cstring("Partner");
    b.partner = &partner;
    EXPECT_EQ(get(&b, P_DEFAULTBUTTON), "Partner");
    EXPECT_EQ(get(&b, P_CURRENTCARD), std::to_string(partner.getid()));
    partner.setname_cstring(nullptr);
    EXPECT_EQ(get(&b, P_DEFAULTBUTTON), "button id " + std::to_string(partner.getid()));

    EXPECT_EQ(set(&b, P_DEFAULTBUTTON, "x"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");
    ASSERT_EQ(set(&b, P_CURRENTCARD, "next"), ES_NORMAL);
    EXPECT_EQ(b.ruled, "next");
    EXPECT_EQ(partner.getname(), nullptr);
}

// ---- accessors given the card, and flags that go with others ----

// A kind whose rows read and set through its own functions given the card, and whose flags
// bring others.
class ValueButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    // A value per card: reads "card N: text", remembers the card it was set for.
    void getcardtext(uint32_t card, KXExecPoint &ep)
    {
        std::string v = "card " + std::to_string(card) + ": " + cardtext;
        ep.copysvalue(v.data(), uint32_t(v.size()));
    }
    bool setcardtext(uint32_t card, const KXString &v)
    {
        setcard = card;
        cardtext = kxtest::text(v);
        return false; // what it answers is not the set's status
    }
    // A reader that puts the value into the exec point (not a const function).
    void getlist(KXExecPoint &ep)
    {
        reads++;
        ep.copysvalue(list.data(), uint32_t(list.size()));
    }
    int reads = 0;
    std::string cardtext;
    uint32_t setcard = 99;
    std::string list;
};

const KXPropTable &ValueButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_accessors<&ValueButton::getcardtext, &ValueButton::setcardtext>("text", P_TEXT, counthook),
        KXP_result<&ValueButton::getlist>("label", P_LABEL),
        // 0x100 brings 0x6000 on every set that leaves it on; 0x200 only when it changed.
        KXP_flagbrings("autoarm", P_AUTOARM, 0x100, 0x6000, EE_OBJECT_NAB),
        KXP_flagbrings("autohilite", P_AUTOHILITE, 0x200, 0x8000, EE_OBJECT_NAB, PO_CHANGED),
        // 0x4000 stays on while 0x100 or 0x400 is.
        KXP_flagkeptby("hilitefill", P_HILITEFILL, 0x4000, 0x100 | 0x400, EE_BUTTON_MENUBUTTONNAN),
        // A text that reads "none" while the member is null.
        KXP_nulltext(KXP_member<&RowButton::note>("menuname", P_MENUNAME), "none"),
        // Words read by the table, set by a rule of the kind's.
        KXP_setby(KXP_enum<&RowButton::style>("menumode", P_MENUMODE, stylewords), keepvalue),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

TEST_F(PropRowsTest, RowsThroughTheKindsFunctions)
{
    ValueButton b;
    // Per card: the card the call means is given to both functions; what the setter answers is
    // not the set's status; the hook runs after it.
    KXExecPoint ep(&b);
    ep.copysvalue("one", 3);
    ASSERT_EQ(b.setprop(7, P_TEXT, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(b.setcard, 7u);
    EXPECT_EQ(b.cardtext, "one");
    KXExecPoint read(&b);
    ASSERT_EQ(b.getprop(4, P_TEXT, read, KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(kxtest::text(read.getsvalue()), "card 4: one");
    // A number is given as its text.
    KXExecPoint number(&b);
    number.setnvalue(2.5);
    ASSERT_EQ(b.setprop(0, P_TEXT, number, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(get(&b, P_TEXT), "card 0: 2.5");
    EXPECT_EQ(b.hooks, 2);

    // A reader of the exec point without the card; no setter: 361.
    b.list = "a,b";
    EXPECT_EQ(get(&b, P_LABEL), "a,b");
    EXPECT_EQ(b.reads, 1);
    EXPECT_EQ(set(&b, P_LABEL, "c"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");
    EXPECT_EQ(b.list, "a,b");
    // The rows of the base kind answer what this kind has no row for.
    EXPECT_EQ(get(&b, P_NUMBER), "42");

    // A text member with a text of its own while null.
    EXPECT_EQ(get(&b, P_MENUNAME), "none");
    ASSERT_EQ(set(&b, P_MENUNAME, "File"), ES_NORMAL);
    EXPECT_STREQ(b.note, "File");
    EXPECT_EQ(get(&b, P_MENUNAME), "File");
    delete[] b.note;
    b.note = nullptr;
    EXPECT_EQ(get(&b, P_MENUNAME), "none");

    // Words the table reads; the rule is given every value and keeps the member.
    b.style = 2;
    EXPECT_EQ(get(&b, P_MENUMODE), "sunken");
    ASSERT_EQ(set(&b, P_MENUMODE, "plain"), ES_NORMAL);
    EXPECT_EQ(b.ruled, "plain");
    EXPECT_EQ(b.style, 2);
    b.style = 7;
    EXPECT_EQ(get(&b, P_MENUMODE), "plain");
}

TEST_F(PropRowsTest, FlagsThatGoWithOthers)
{
    ValueButton b;
    b.setflag(false, 0xFF00);
    const uint32_t others = b.getflags();
    // Bringing: on brings the bits, off leaves them.
    ASSERT_EQ(set(&b, P_AUTOARM, "true"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), others | 0x6100);
    ASSERT_EQ(set(&b, P_AUTOARM, "false"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), others | 0x6000);
    // Without PO_CHANGED a set that leaves the bit on brings them again.
    b.setflag(true, 0x100);
    b.setflag(false, 0x6000);
    ASSERT_EQ(set(&b, P_AUTOARM, "true"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), others | 0x6100);
    // With PO_CHANGED only a change brings them.
    b.setflag(false, 0xFF00);
    ASSERT_EQ(set(&b, P_AUTOHILITE, "true"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), others | 0x8200);
    b.setflag(false, 0x8000);
    ASSERT_EQ(set(&b, P_AUTOHILITE, "true"), ES_NORMAL);
    EXPECT_EQ(b.getflags(), others | 0x200);
    // A bad value is the row's error and changes no bit.
    b.setflag(false, 0xFF00);
    EXPECT_EQ(set(&b, P_AUTOARM, "on"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",on");
    EXPECT_EQ(b.getflags(), others);

    // Kept: the bit can be cleared only while none of the others is on.
    const struct {
        uint32_t keepers; // the bits on besides
        const char *value;
        bool on; // the kept bit after the set
    } kept[] = {
        {0, "true", true},      {0, "false", false},    {0x100, "false", true},
        {0x400, "false", true}, {0x500, "FALSE", true}, {0x800, "false", false},
    };
    for (const auto &k : kept) {
        SCOPED_TRACE(k.keepers);
        b.setflag(false, 0xFF00);
        b.setflag(true, k.keepers | 0x4000);
        ASSERT_EQ(set(&b, P_HILITEFILL, k.value), ES_NORMAL);
        EXPECT_EQ(b.getflag(0x4000), k.on);
        EXPECT_EQ(get(&b, P_HILITEFILL), k.on ? "true" : "false");
        EXPECT_EQ(b.getflags() & ~uint32_t(0x4000), others | k.keepers);
    }
    b.setflag(true, 0x100);
    EXPECT_EQ(set(&b, P_HILITEFILL, "no"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_BUTTON_MENUBUTTONNAN) + ",no");
}

// ---- the stack's rows ----

// A stack's decorations: "default" until set; a list of words adds their bits (menu, minimize,
// maximize and close bring the title) and reads back in the fixed order; a number is kept as
// given; an unknown word is error 556 with the value and leaves the decorations as they were.
TEST_F(PropRowsTest, StackDecorationsReadAndSet)
{
    std::unique_ptr<KXObject> s = makekind(CT_STACK);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(get(s.get(), P_DECORATIONS), "default");
    const struct {
        const char *value;
        const char *reads;
    } cases[] = {
        {"close, minimize", "title,minimize,close"},
        {"NoShadow,system,metal", "metal,system,noshadow"},
        {"menu", "title,menu"},
        {"5", "5"},
        {"Default", "default"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(set(s.get(), P_DECORATIONS, c.value), ES_NORMAL) << lasterror();
        EXPECT_EQ(get(s.get(), P_DECORATIONS), c.reads);
    }
    ASSERT_EQ(set(s.get(), P_DECORATIONS, "title,close"), ES_NORMAL);
    EXPECT_EQ(set(s.get(), P_DECORATIONS, "title,hat"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_STACK_BADDECOR) + ",title,hat");
    EXPECT_EQ(get(s.get(), P_DECORATIONS), "title,close");
    EXPECT_EQ(get(s.get(), P_CLOSEBOX), "true");
    EXPECT_EQ(get(s.get(), P_MINIMIZEBOX), "false");
}

// ---- lock counts ----

uint16_t lockcount = 0;
int unlocks = 0;
void countunlocked()
{
    unlocks++;
}

class LockButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
};

const KXPropTable &LockButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_counter<&lockcount, &countunlocked>("lockscreen", P_LOCKSCREEN, EE_OBJECT_NAB),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

// A lock count: true takes a lock and false gives one back; only the last going runs the
// function; a count at its largest stays locked, one at 0 stays at 0; a value that is not a
// boolean is the row's error and leaves the count.
TEST_F(PropRowsTest, LockCountRows)
{
    LockButton b;
    lockcount = 0;
    unlocks = 0;
    EXPECT_EQ(get(&b, P_LOCKSCREEN), "false");
    const struct {
        uint16_t before;
        const char *value;
        uint16_t after;
        int unlocks;
    } cases[] = {
        {0, "true", 1, 0},  {1, "TRUE", 2, 0},         {2, "false", 1, 0},         {1, "false", 0, 1},
        {0, "false", 0, 0}, {65535, "true", 65535, 0}, {65535, "false", 65534, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + c.value);
        lockcount = c.before;
        unlocks = 0;
        ASSERT_EQ(set(&b, P_LOCKSCREEN, c.value), ES_NORMAL);
        EXPECT_EQ(lockcount, c.after);
        EXPECT_EQ(unlocks, c.unlocks);
        EXPECT_EQ(get(&b, P_LOCKSCREEN), c.after > 0 ? "true" : "false");
    }
    lockcount = 1;
    EXPECT_EQ(set(&b, P_LOCKSCREEN, "yes"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",yes");
    EXPECT_EQ(lockcount, 1);
    EXPECT_EQ(unlocks, 0);
    // The base kind's rows are untouched.
    EXPECT_EQ(get(&b, P_NUMBER), "42");
    lockcount = 0;
}

// A stack's lockScreen and the global setting are one count: a lock taken through either is seen
// by both, and a stack's value that is not a boolean is error 352.
TEST_F(PropRowsTest, StackLockScreenIsTheGlobalCount)
{
    std::unique_ptr<KXObject> s = makekind(CT_STACK);
    ASSERT_NE(s, nullptr);
    const KXSetting *global = KXSetting::find(P_LOCKSCREEN);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(get(s.get(), P_LOCKSCREEN), "false");
    ASSERT_EQ(set(s.get(), P_LOCKSCREEN, "true"), ES_NORMAL);
    EXPECT_EQ(getsetting(*global), "true");
    ASSERT_EQ(setsetting(*global, "true"), ES_NORMAL);
    ASSERT_EQ(set(s.get(), P_LOCKSCREEN, "false"), ES_NORMAL);
    EXPECT_EQ(get(s.get(), P_LOCKSCREEN), "true");
    ASSERT_EQ(setsetting(*global, "false"), ES_NORMAL);
    EXPECT_EQ(get(s.get(), P_LOCKSCREEN), "false");
    EXPECT_EQ(set(s.get(), P_LOCKSCREEN, "2"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",2");
    EXPECT_EQ(KXlockscreen, 0);
}

// ---- setters that run only while a test of the kind holds ----

class GuardButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    bool isallowed() const { return allowed; }
    bool allowed = false;
};

// Keeps a text that is not "bad" in the path; "bad" is the not-a-number error.
Exec_stat setpath(KXPropCall &c)
{
    std::string v = c.ep.textcopy();
    if (v == "bad")
        return KXP_error(EE_OBJECT_NAN, KXString(v.c_str()));
    c.as<RowButton>().path = v;
    return ES_NORMAL;
}

const KXPropTable &GuardButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_memberrules<&RowButton::path>("label", P_LABEL,
                                          KXP_only<&GuardButton::isallowed, EE_STACK_NOTMAIN, setpath>),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

// While the test fails every value is refused with the row's error and the value (a number, not
// a text, without it), before the setter could look at it; once it holds the setter runs, its
// own errors and all.
TEST_F(PropRowsTest, SettersOnlyWhileTheKindAllows)
{
    GuardButton b;
    b.path = "kept";
    for (const char *value : {"x", "bad", ""}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(set(&b, P_LABEL, value), ES_ERROR);
        EXPECT_EQ(lasterror(),
                  std::to_string(EE_STACK_NOTMAIN) + (*value != '\0' ? std::string(",") + value : ""));
    }
    KXExecPoint number(&b);
    number.setnvalue(5);
    EXPECT_EQ(b.setprop(0, P_LABEL, number, KXString("", 0), KXString("", 0), false), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_STACK_NOTMAIN));
    EXPECT_EQ(get(&b, P_LABEL), "kept");

    b.allowed = true;
    ASSERT_EQ(set(&b, P_LABEL, "x"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_LABEL), "x");
    EXPECT_EQ(set(&b, P_LABEL, "bad"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",bad");
    EXPECT_EQ(get(&b, P_LABEL), "x");
    // The base kind's rows are untouched.
    EXPECT_EQ(get(&b, P_NUMBER), "42");
}

// Only a main stack takes a file name or substacks: a substack refuses both with error 566 and
// keeps what it had; a main stack's file name reads back, and empty leaves it without one.
TEST_F(PropRowsTest, StackFileNameAndSubstacksOfMainStacksOnly)
{
    std::unique_ptr<KXObject> made = makekind(CT_STACK);
    ASSERT_NE(made, nullptr);
    KXStack *mainstack = static_cast<KXStack *>(made.get());
    mainstack->setname_cstring("Main");
    KXStack *sub = new KXStack;
    sub->setname_cstring("Sub");
    mainstack->appendsubstack(sub);

    EXPECT_EQ(set(sub, P_FILENAME, "sub.kx"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_STACK_NOTMAIN) + ",sub.kx");
    EXPECT_EQ(set(sub, P_SUBSTACKS, "Main"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_STACK_NOTMAIN) + ",Main");
    EXPECT_EQ(sub->getfilename(), nullptr);
    EXPECT_EQ(get(mainstack, P_SUBSTACKS), "Sub");

    ASSERT_EQ(set(mainstack, P_FILENAME, "main.kx"), ES_NORMAL);
    EXPECT_EQ(get(mainstack, P_FILENAME), "main.kx");
    ASSERT_EQ(set(mainstack, P_FILENAME, ""), ES_NORMAL);
    EXPECT_EQ(get(mainstack, P_FILENAME), "");
    EXPECT_EQ(mainstack->getfilename(), nullptr);
}

// The field's flags that go with others: vGrid and listBehavior bring dontWrap (a list also
// lockText, only when it becomes one); either keeps dontWrap set.
TEST_F(PropRowsTest, FieldFlagsThatGoWithOthers)
{
    std::unique_ptr<KXObject> f = makekind(CT_FIELD);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(get(f.get(), P_DONTWRAP), "false");
    ASSERT_EQ(set(f.get(), P_VGRID, "true"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_DONTWRAP), "true");
    ASSERT_EQ(set(f.get(), P_DONTWRAP, "false"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_DONTWRAP), "true");
    ASSERT_EQ(set(f.get(), P_VGRID, "false"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_DONTWRAP), "true");
    ASSERT_EQ(set(f.get(), P_DONTWRAP, "false"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_DONTWRAP), "false");

    ASSERT_EQ(get(f.get(), P_LOCKTEXT), "false");
    ASSERT_EQ(set(f.get(), P_LISTBEHAVIOR, "true"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_LOCKTEXT), "true");
    EXPECT_EQ(get(f.get(), P_DONTWRAP), "true");
    ASSERT_EQ(set(f.get(), P_DONTWRAP, "false"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_DONTWRAP), "true");
    ASSERT_EQ(set(f.get(), P_LOCKTEXT, "false"), ES_NORMAL);
    ASSERT_EQ(set(f.get(), P_LISTBEHAVIOR, "true"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_LOCKTEXT), "false");
    ASSERT_EQ(set(f.get(), P_LISTBEHAVIOR, "false"), ES_NORMAL);
    ASSERT_EQ(set(f.get(), P_DONTWRAP, "false"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_DONTWRAP), "false");
    EXPECT_EQ(set(f.get(), P_VGRID, "maybe"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",maybe");
    EXPECT_EQ(get(f.get(), P_DONTWRAP), "false");

    // text and formattedText: a single line feed of a formatted text becomes a space.
    ASSERT_EQ(set(f.get(), P_FORMATTEDTEXT, "a\nb\n\nc"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_TEXT), "a b\nc");
    ASSERT_EQ(set(f.get(), P_TEXT, "a\nb"), ES_NORMAL);
    EXPECT_EQ(get(f.get(), P_TEXT), "a\nb");
}

// ---- the kind's functions that read and set a property themselves ----

// A kind whose functions read and set properties themselves and answer a status, each given
// the parts of the call its parameters name; getters given the card alone; a follow-up given
// the card, the property and the value.
class StatusButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    std::string seen; // what the last function was given
    std::string value;
    Exec_stat readvalue(KXExecPoint &ep)
    {
        ep.copysvalue("<" + value + ">");
        return ES_NORMAL;
    }
    // "bad" is refused with its error; "pass" is left to the base kind's row.
    Exec_stat setvalue(KXExecPoint &ep)
    {
        std::string v = ep.textcopy();
        if (v == "bad")
            return KXP_error(EE_OBJECT_NAN, KXString("bad"));
        if (v == "pass")
            return ES_PASS;
        value = v;
        return ES_NORMAL;
    }
    Exec_stat readnumbered(Properties which, KXExecPoint &ep)
    {
        ep.setuint(uint32_t(which));
        return ES_NORMAL;
    }
    Exec_stat readkeyed(Properties which, KXExecPoint &ep, const KXString &index)
    {
        seen = std::to_string(which) + " " + kxtest::text(index);
        ep.copysvalue(seen);
        return ES_NORMAL;
    }
    Exec_stat setkeyed(uint32_t card, Properties which, KXExecPoint &ep, const KXString &index)
    {
        seen = std::to_string(card) + " " + std::to_string(which) + " " + ep.textcopy() + " " +
               kxtest::text(index);
        return ES_NORMAL;
    }
    Exec_stat readall(uint32_t card, Properties which, KXExecPoint &ep, const KXString &index, bool effective)
    {
        seen = std::to_string(card) + " " + std::to_string(which) + " " + kxtest::text(index) +
               (effective ? " effective" : "");
        ep.copysvalue(seen);
        return ES_NORMAL;
    }
    Exec_stat setall(uint32_t card, Properties which, KXExecPoint &ep, const KXString &name,
                     const KXString &index, bool effective)
    {
        seen = std::to_string(card) + " " + std::to_string(which) + " " + ep.textcopy() + " " +
               kxtest::text(name) + " " + kxtest::text(index) + (effective ? " effective" : "");
        return ES_ERROR;
    }
    uint16_t cardnumber(uint32_t card) { return uint16_t(card * 2); }
    KXString cardword(uint32_t card) { return card == 3 ? KXString("th\0ree", 6) : KXString("", 0); }
    void handon(uint32_t card, Properties which, KXExecPoint &ep)
    {
        seen = std::to_string(card) + " " + std::to_string(which) + " " + ep.textcopy();
    }
    // A text setter of a card that takes more: what the row names after it.
    void settagged(uint32_t card, const KXString &text, bool formatted, int level = 0)
    {
        seen = std::to_string(card) + " " + kxtest::text(text) + (formatted ? " formatted " : " plain ") +
               std::to_string(level);
    }
};

// A function of every object that takes the object first.
Exec_stat readwhole(KXObject &o, uint32_t card, KXExecPoint &ep)
{
    ep.copysvalue(std::string(o.gettypestring()) + " on " + std::to_string(card));
    return ES_NORMAL;
}

const KXPropTable &StatusButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_accessors<&StatusButton::readvalue, &StatusButton::setvalue>("tooltip", P_TOOLTIP, counthook),
        KXP_result<&StatusButton::readnumbered>("short name", P_SHORT_NAME),
        KXP_result<&StatusButton::readnumbered>("long name", P_LONG_NAME),
        KXP_accessors<&StatusButton::readkeyed, &StatusButton::setkeyed>("customkeys", P_CUSTOMKEYS),
        KXP_accessors<&StatusButton::readall, &StatusButton::setall>("custom properties", P_CUSTOM_VAR,
                                                                     counthook),
        KXP_accessors<&readwhole, &StatusButton::setkeyed>("properties", P_PROPERTIES),
        KXP_rules("script", P_SCRIPT, nullptr, KXP_setcall<&StatusButton::setvalue>),
        KXP_result<&StatusButton::cardnumber>("hilitedbutton", P_HILITEDBUTTON),
        KXP_result<&StatusButton::cardword>("hilitedbuttonname", P_HILITEDBUTTONNAME),
        KXP_flagrow("autoarm", P_AUTOARM, PK_FLAG, 0x100, EE_OBJECT_NAB, KXP_then<&StatusButton::handon>),
        KXP_rules("text", P_TEXT, nullptr, KXP_settext<&StatusButton::settagged, false, 0>),
        KXP_rules("formattedtext", P_FORMATTEDTEXT, nullptr, KXP_settext<&StatusButton::settagged, true, 2>,
                  0),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

TEST_F(PropRowsTest, RowsThroughFunctionsThatAnswerAStatus)
{
    StatusButton b;
    // The exec point alone: the setter's value reads back; its error is the set's and runs no
    // hook; ES_PASS leaves the set to the base kind's row (the member there).
    EXPECT_EQ(get(&b, P_TOOLTIP), "<>");
    ASSERT_EQ(set(&b, P_TOOLTIP, "tip"), ES_NORMAL);
    EXPECT_EQ(get(&b, P_TOOLTIP), "<tip>");
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(set(&b, P_TOOLTIP, "bad"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",bad");
    EXPECT_EQ(get(&b, P_TOOLTIP), "<tip>");
    EXPECT_EQ(b.hooks, 1);
    ASSERT_EQ(set(&b, P_TOOLTIP, "pass"), ES_NORMAL);
    EXPECT_STREQ(b.note, "pass");
    EXPECT_EQ(b.value, "tip");
    EXPECT_EQ(b.hooks, 2); // the base kind's member row's own hook
    // A setter without a getter: reading is error 348, setting as before.
    KXExecPoint script(&b);
    EXPECT_EQ(b.getprop(0, P_SCRIPT, script, KXString("", 0), false), ES_ERROR);
    EXPECT_EQ(lasterror(), "348");
    ASSERT_EQ(set(&b, P_SCRIPT, "on mouseUp"), ES_NORMAL);
    EXPECT_EQ(b.value, "on mouseUp");
    EXPECT_EQ(set(&b, P_SCRIPT, "bad"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",bad");
    EXPECT_EQ(b.hooks, 2);

    // The property number: two rows of one function read their own numbers; without a setter
    // 361.
    EXPECT_EQ(get(&b, P_SHORT_NAME), std::to_string(P_SHORT_NAME));
    EXPECT_EQ(get(&b, P_LONG_NAME), std::to_string(P_LONG_NAME));
    EXPECT_EQ(set(&b, P_LONG_NAME, "x"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");

    // The card, the number, the key, the name and the effective value, each where the function
    // takes it.
    KXExecPoint keyed(&b);
    ASSERT_EQ(b.getprop(5, P_CUSTOMKEYS, keyed, KXString("set"), true), ES_NORMAL);
    EXPECT_EQ(kxtest::text(keyed.getsvalue()), std::to_string(P_CUSTOMKEYS) + " set");
    keyed.copysvalue("v");
    ASSERT_EQ(b.setprop(5, P_CUSTOMKEYS, keyed, KXString("name"), KXString("key"), true), ES_NORMAL);
    EXPECT_EQ(b.seen, "5 " + std::to_string(P_CUSTOMKEYS) + " v key");
    KXExecPoint all(&b);
    ASSERT_EQ(b.getprop(6, P_CUSTOM_VAR, all, KXString("key"), true), ES_NORMAL);
    EXPECT_EQ(kxtest::text(all.getsvalue()), "6 " + std::to_string(P_CUSTOM_VAR) + " key effective");
    all.copysvalue("w");
    // The setter's error is the set's: the hook does not run.
    EXPECT_EQ(b.setprop(8, P_CUSTOM_VAR, all, KXString("name"), KXString("key"), false), ES_ERROR);
    EXPECT_EQ(b.seen, "8 " + std::to_string(P_CUSTOM_VAR) + " w name key");
    EXPECT_EQ(b.hooks, 2);
    KXExecPoint whole(&b);
    ASSERT_EQ(b.getprop(9, P_PROPERTIES, whole, KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(kxtest::text(whole.getsvalue()), "button on 9");

    // A getter given the card alone: an unsigned number, a text with every character.
    KXExecPoint number(&b);
    ASSERT_EQ(b.getprop(7, P_HILITEDBUTTON, number, KXString("", 0), false), ES_NORMAL);
    number.tos();
    EXPECT_EQ(kxtest::text(number.getsvalue()), "14");
    KXExecPoint word(&b);
    ASSERT_EQ(b.getprop(3, P_HILITEDBUTTONNAME, word, KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(kxtest::text(word.getsvalue()), std::string("th\0ree", 6));
    EXPECT_EQ(get(&b, P_HILITEDBUTTONNAME), "");

    // A follow-up given the call's card, property and value, after the set only.
    KXExecPoint flag(&b);
    flag.copysvalue("true");
    ASSERT_EQ(b.setprop(4, P_AUTOARM, flag, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(b.seen, "4 " + std::to_string(P_AUTOARM) + " true");
    EXPECT_TRUE(b.getflag(0x100));
    b.seen.clear();
    EXPECT_EQ(set(&b, P_AUTOARM, "on"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAB) + ",on");
    EXPECT_EQ(b.seen, "");
}

// Two rows of one text setter that differ by the arguments they name after the card and the
// text; each is given the call's card and its own arguments.
TEST_F(PropRowsTest, TextSettersGivenTheRowsArguments)
{
    StatusButton b;
    const struct {
        Properties which;
        uint32_t card;
        const char *value;
        const char *seen;
    } cases[] = {
        {P_TEXT, 0, "a\nb", "0 a\nb plain 0"},
        {P_FORMATTEDTEXT, 0, "a\nb", "0 a\nb formatted 2"},
        {P_TEXT, 12, "", "12  plain 0"},
        {P_FORMATTEDTEXT, 5, "x", "5 x formatted 2"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.seen);
        KXExecPoint ep(&b);
        ep.copysvalue(k.value);
        ASSERT_EQ(b.setprop(k.card, k.which, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
        EXPECT_EQ(b.seen, k.seen);
    }
    EXPECT_EQ(b.hooks, 0);
}

// ---- numbers read through several accessors ----

// A kind with a point behind two accessors of different types, and a third number.
class PointButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    int16_t x = 0;
    uint16_t y = 0;
    int32_t depth = 0;
    int16_t getx() const { return x; }
    uint16_t gety() const { return y; }
    int32_t getdepth() const { return depth; }
};

const KXPropTable &PointButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_numbers<&PointButton::getx, &PointButton::gety>("hotspot", P_HOTSPOT, keepvalue, EE_IMAGE_HOTNAP),
        KXP_numbers<&PointButton::getdepth, &PointButton::getx, &PointButton::gety>("margins", P_MARGINS,
                                                                                    nullptr),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

// The numbers in the accessors' order, each as its type reads (signed or unsigned, at the
// limits of their types), a comma between each two; the row's setter is given the value, and a
// row without one is refused (361) without moving a number.
TEST_F(PropRowsTest, NumbersReadThroughAccessors)
{
    PointButton b;
    const struct {
        int16_t x;
        uint16_t y;
        int32_t depth;
        const char *point;
        const char *all;
    } cases[] = {
        {0, 0, 0, "0,0", "0,0,0"},
        {-3, 7, -1, "-3,7", "-1,-3,7"},
        {-32768, 65535, INT32_MIN, "-32768,65535", "-2147483648,-32768,65535"},
        {32767, 1, INT32_MAX, "32767,1", "2147483647,32767,1"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.point);
        b.x = k.x;
        b.y = k.y;
        b.depth = k.depth;
        EXPECT_EQ(get(&b, P_HOTSPOT), k.point);
        EXPECT_EQ(get(&b, P_MARGINS), k.all);
    }
    ASSERT_EQ(set(&b, P_HOTSPOT, "4,five"), ES_NORMAL);
    EXPECT_EQ(b.ruled, "4,five");
    EXPECT_EQ(set(&b, P_MARGINS, "1,2,3"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");
    EXPECT_EQ(get(&b, P_MARGINS), "2147483647,32767,1");
    // The base kind's rows still answer.
    EXPECT_EQ(get(&b, P_NUMBER), "42");
}

// ---- rows given the row's slot or the call's card, reals read in a number format, and
// follow-ups that run one after another ----

// The slots a kind keeps values in by number, as a button keeps its icons.
enum Tone { TONE_LOW, TONE_MID, TONE_HIGH };

class SlotButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    uint32_t tones[3] = {0, 0, 0};
    uint32_t gettone(Tone t) const { return tones[t]; }
    // A value per card, as a button's hilite: 0 false, 1 true, 2 mixed.
    std::map<uint32_t, uint8_t> marks;
    uint8_t getmark(uint32_t card) { return marks[card]; }
    double position = 0;
    float limit = 1;
    // The kind's own number format.
    uint16_t width = 0, trailing = 0, forced = 0;
    std::string steps; // the follow-ups run, in order
    void step() { steps += "s"; }
};

// A rule that finds the slot in the row's bit.
Exec_stat settone(KXPropCall &c)
{
    KXString v = KXP_valueof(c.ep);
    uint32_t n;
    if (!KXU_stoui4(v, n))
        return KXP_error(c.row->error, v);
    c.as<SlotButton>().tones[c.row->bit] = n;
    return ES_NORMAL;
}

Exec_stat marksteps(KXPropCall &c)
{
    c.as<SlotButton>().steps += "h";
    return ES_NORMAL;
}

Exec_stat failstep(KXPropCall &c)
{
    c.as<SlotButton>().steps += "x";
    return KXE_execerror(EE_OBJECT_BADLAYER, 0, 0);
}

const char *const markwords[] = {"false", "true", "mixed"};

const KXPropTable &SlotButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_slotresult<&SlotButton::gettone>("icon", P_ICON, TONE_LOW),
        KXP_slotresult<&SlotButton::gettone>("hovericon", P_HOVERICON, TONE_HIGH, settone,
                                             EE_BUTTON_FAMILYNAN),
        KXP_wordresult<&SlotButton::getmark>("hilite", P_HILITE, markwords),
        KXP_result<&SlotButton::getmark>("family", P_FAMILY),
        KXP_rules("thumbposition", P_THUMBPOS,
                  KXP_getinformat<&SlotButton::position, &SlotButton::width, &SlotButton::trailing,
                                  &SlotButton::forced>,
                  nullptr),
        KXP_readby(KXP_real<&SlotButton::limit>("miterlimit", P_MITERLIMIT, EE_SETTING_DASHES, 1.0, 100.0),
                   KXP_getinformat<&SlotButton::limit>),
        KXP_member<&RowButton::count>("polysides", P_POLYSIDES, EE_OBJECT_NAN, 0, 0,
                                      KXP_hooks<KXP_then<&SlotButton::step>, marksteps>),
        KXP_member<&RowButton::count>("arrowsize", P_ARROWSIZE, EE_OBJECT_NAN, 0, 0,
                                      KXP_hooks<failstep, marksteps>),
        // A step before the base kind's row sets it.
        KXP_rules("borderwidth", P_BORDERWIDTH, KXP_pass, KXP_hooks<marksteps, KXP_pass>),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

std::string getforcard(KXObject *o, uint32_t card, Properties p)
{
    KXExecPoint ep(o);
    EXPECT_EQ(o->getprop(card, p, ep, KXString("", 0), false), ES_NORMAL);
    ep.tos();
    return kxtest::text(ep.getsvalue());
}

// A slot row reads its own slot; only a row with a setter of its own sets, and into its slot.
// A getter that takes a card's id reads the card the call means, a number past the words as the
// first word.
TEST_F(PropRowsTest, RowsGivenTheSlotOrTheCard)
{
    SlotButton b;
    b.tones[TONE_LOW] = 11;
    b.tones[TONE_MID] = 22;
    b.tones[TONE_HIGH] = 33;
    EXPECT_EQ(get(&b, P_ICON), "11");
    EXPECT_EQ(get(&b, P_HOVERICON), "33");
    EXPECT_EQ(set(&b, P_ICON, "5"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");
    ASSERT_EQ(set(&b, P_HOVERICON, "44"), ES_NORMAL);
    EXPECT_EQ(set(&b, P_HOVERICON, "big"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_BUTTON_FAMILYNAN) + ",big");
    EXPECT_EQ(get(&b, P_HOVERICON), "44");
    EXPECT_EQ(b.tones[TONE_LOW], 11u);
    EXPECT_EQ(b.tones[TONE_MID], 22u);
    EXPECT_EQ(get(&b, P_ICON), "11");

    b.marks = {{0, 1}, {7, 2}, {9, 5}};
    const struct {
        uint32_t card;
        const char *word;
        const char *number;
    } cards[] = {{0, "true", "1"}, {7, "mixed", "2"}, {9, "false", "5"}, {3, "false", "0"}};
    for (const auto &t : cards) {
        SCOPED_TRACE(t.card);
        EXPECT_EQ(getforcard(&b, t.card, P_HILITE), t.word);
        EXPECT_EQ(getforcard(&b, t.card, P_FAMILY), t.number);
    }
}

// A real read in a number format is text made at once: the kind's own format, or the exec
// point's; the row's setter stays the member row's.
TEST_F(PropRowsTest, RealsReadInANumberFormat)
{
    SlotButton b;
    const struct {
        const char *format;
        double value;
        const char *reads;
    } kinds[] = {{"", 7, "7"}, {"0.00", 2.5, "2.50"}, {"0.0##", 1.25, "1.25"}, {"000", 12, "012"}};
    for (const auto &t : kinds) {
        SCOPED_TRACE(t.format);
        KXU_setnumberformat(KXString(t.format), b.width, b.trailing, b.forced);
        b.position = t.value;
        KXExecPoint ep(&b);
        // The exec point's own format is not the one read in.
        ep.setnumberformat(0, 5, 5);
        ASSERT_EQ(b.getprop(0, P_THUMBPOS, ep, KXString("", 0), false), ES_NORMAL);
        EXPECT_EQ(ep.getformat(), VF_BOTH);
        EXPECT_EQ(kxtest::text(ep.getsvalue()), t.reads);
    }

    ASSERT_EQ(set(&b, P_MITERLIMIT, "2.625"), ES_NORMAL);
    const struct {
        const char *format;
        const char *reads;
    } formats[] = {{"0.0000", "2.6250"}, {"0", "3"}, {"00.0", "02.6"}};
    for (const auto &t : formats) {
        SCOPED_TRACE(t.format);
        KXExecPoint ep(&b);
        ep.copysvalue(t.format);
        ep.setnumberformat();
        ASSERT_EQ(b.getprop(0, P_MITERLIMIT, ep, KXString("", 0), false), ES_NORMAL);
        EXPECT_EQ(ep.getformat(), VF_BOTH);
        EXPECT_EQ(kxtest::text(ep.getsvalue()), t.reads);
    }
    EXPECT_EQ(set(&b, P_MITERLIMIT, "0.5"), ES_NORMAL);
    EXPECT_EQ(b.limit, 1.0f);
    EXPECT_EQ(set(&b, P_MITERLIMIT, "sharp"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_SETTING_DASHES) + ",sharp");
    EXPECT_EQ(b.limit, 1.0f);
    EXPECT_EQ(set(&b, P_THUMBPOS, "3"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");
}

// Follow-ups in turn after every set; the first that fails ends the set with its status and
// those after it do not run; a value of the wrong form runs none.
TEST_F(PropRowsTest, FollowUpsOneAfterAnother)
{
    SlotButton b;
    ASSERT_EQ(set(&b, P_POLYSIDES, "4"), ES_NORMAL);
    ASSERT_EQ(set(&b, P_POLYSIDES, "4"), ES_NORMAL);
    EXPECT_EQ(b.steps, "shsh");
    EXPECT_EQ(set(&b, P_POLYSIDES, "many"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",many");
    EXPECT_EQ(b.steps, "shsh");
    EXPECT_EQ(set(&b, P_ARROWSIZE, "5"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_BADLAYER));
    EXPECT_EQ(b.steps, "shshx");
    EXPECT_EQ(b.count, 5);

    // As a setter ending in passing on: the step, then the base kind's row with its limits and
    // its hook; a value it refuses is its error, after the step.
    ASSERT_EQ(set(&b, P_BORDERWIDTH, "250"), ES_NORMAL);
    EXPECT_EQ(b.steps, "shshxh");
    EXPECT_EQ(b.small, 200);
    EXPECT_EQ(b.hooks, 1);
    EXPECT_EQ(get(&b, P_BORDERWIDTH), "200");
    EXPECT_EQ(set(&b, P_BORDERWIDTH, "wide"), ES_ERROR);
    EXPECT_EQ(lasterror(), std::to_string(EE_OBJECT_NAN) + ",wide");
    EXPECT_EQ(b.steps, "shshxhh");
    EXPECT_EQ(b.small, 200);
}

// ---- results given the row's slot: bytes, and none read as empty ----

// A kind that keeps blobs of bytes by number and two numbers by a flag, 0 for none.
class BlobButton : public RowButton
{
  public:
    const KXPropTable &proptable() const override;
    std::vector<std::vector<uint8_t>> blobs;
    const std::vector<uint8_t> &getblob(uint16_t i) const
    {
        static const std::vector<uint8_t> none;
        return i < blobs.size() ? blobs[i] : none;
    }
    uint32_t numbers[2] = {0, 0};
    uint32_t getnumber(bool second) { return numbers[second ? 1 : 0]; }
};

const KXPropTable &BlobButton::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_slotresult<&BlobButton::getblob>("text", P_TEXT, 0),
        KXP_slotresult<&BlobButton::getblob>("label", P_LABEL, 1, keepvalue),
        KXP_zeroempty(
            KXP_slotresult<&BlobButton::getnumber>("imagepixmapid", P_IMAGEPIXMAPID, false, keepvalue)),
        KXP_zeroempty(KXP_slotresult<&BlobButton::getnumber>("maskpixmapid", P_MASKPIXMAPID, true)),
        // The same number without the option reads 0.
        KXP_slotresult<&BlobButton::getnumber>("alphadata", P_ALPHADATA, false),
    };
    static const KXPropTable table(rows, &RowButton::proptable());
    return table;
}

// Bytes read as a text of their length, a null byte and bytes above 127 kept, none as empty;
// an unsigned 0 of a row with PO_ZEROEMPTY reads as an empty text (not the number 0), any other
// number (the largest too) as itself, and the same number without the option as 0; a setter of
// the row's own is given the value and moves nothing the rows read.
TEST_F(PropRowsTest, SlotResultsOfBytesAndOfNone)
{
    BlobButton b;
    EXPECT_EQ(get(&b, P_TEXT), "");
    const std::string gif("GIF8\0\xFF\x80z", 8);
    b.blobs = {std::vector<uint8_t>(gif.begin(), gif.end()), {'b'}};
    EXPECT_EQ(get(&b, P_TEXT), gif);
    EXPECT_EQ(get(&b, P_LABEL), "b");
    ASSERT_EQ(set(&b, P_LABEL, "new"), ES_NORMAL);
    EXPECT_EQ(b.ruled, "new");
    EXPECT_EQ(get(&b, P_LABEL), "b");
    EXPECT_EQ(set(&b, P_TEXT, "x"), ES_ERROR);
    EXPECT_EQ(lasterror(), "361");
    EXPECT_EQ(get(&b, P_TEXT), gif);

    const struct {
        uint32_t first, second;
        const char *image, *mask, *plain;
    } cases[] = {
        {0, 0, "", "", "0"},
        {1, 0, "1", "", "1"},
        {0, 7, "", "7", "0"},
        {UINT32_MAX, 2, "4294967295", "2", "4294967295"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.image);
        b.numbers[0] = k.first;
        b.numbers[1] = k.second;
        EXPECT_EQ(get(&b, P_IMAGEPIXMAPID), k.image);
        EXPECT_EQ(get(&b, P_MASKPIXMAPID), k.mask);
        EXPECT_EQ(get(&b, P_ALPHADATA), k.plain);
    }
    b.numbers[0] = 0;
    KXExecPoint ep(&b);
    ep.setuint(5);
    ASSERT_EQ(b.getprop(0, P_IMAGEPIXMAPID, ep, KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(ep.getformat(), VF_STRING);
    EXPECT_EQ(kxtest::text(ep.getsvalue()), "");
    ASSERT_EQ(set(&b, P_IMAGEPIXMAPID, "12"), ES_NORMAL);
    EXPECT_EQ(b.ruled, "12");
    EXPECT_EQ(b.numbers[0], 0u);
}

} // namespace
