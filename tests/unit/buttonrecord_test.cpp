// The button's record written by hand from its layout: the optional fields present and absent,
// the menu-mode byte, the version rules of older files, the hoverIcon in the extended block,
// the per-card hilite records; and stacks of buttons round-tripped through memory.

#include "support/objectrecords.h"
#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "button.h"
#include "carddata.h"
#include "controlrecord.h"
#include "iofile.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace kxtest;

// The fields that every button writes after its optional ones: no menu name, the family and
// menuMouseButton byte, the menu mode byte.
std::string menubytes(uint8_t familybyte, uint8_t modebyte)
{
    return s2(nullptr) + char(familybyte) + char(modebyte);
}

// No accelerator text, key, modifiers or mnemonic.
const std::string NO_ACCELERATOR = u16(0) + u16(0) + '\0' + '\0';

class ButtonRecordTest : public World
{
  protected:
    void SetUp() override
    {
        World::SetUp();
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
    }
    void TearDown() override
    {
        KXstackfileversion = 2700;
        World::TearDown();
    }
};

TEST_F(ButtonRecordTest, PlainButtonWritesOnlyTheFieldsThatAlwaysComeAndReadsBack)
{
    KXButton b;
    b.setid(1003);
    b.setname_cstring("OK");
    std::string bytes = saved(b);
    // Default margins are not stored; no icons, label, menu text, menuLines or per-card records.
    EXPECT_TRUE(b.getflag(F_NO_MARGINS));
    EXPECT_FALSE(b.getflag(F_HAS_ICONS));
    EXPECT_EQ(bytes, std::string(1, '\10') + objectrecord(b) + menubytes(0x01, 0) + NO_ACCELERATOR);

    KXButton back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + '\4', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u); // a following tag other than 9 is left unread
    EXPECT_STREQ(back.getname(), "OK");
    EXPECT_EQ(back.menubutton, 1);
    EXPECT_EQ(back.getcarddata(), nullptr);
    EXPECT_EQ(saved(back), bytes);
}

TEST_F(ButtonRecordTest, EveryOptionalFieldInItsPlace)
{
    KXButton b;
    b.setid(1004);
    b.setflag(false, F_SHARED_HILITE);
    b.seticonid(BI_HILITE, 5);
    b.seticonid(BI_ICON, 7);
    b.seticonid(BI_VISITED, 9);
    b.setlabel("Go");
    b.labelwidth = 30;
    b.setflag(true, F_LABEL_WIDTH);
    b.setmargins(4, 4, 4, 5); // left, top, right, bottom
    b.setmenustring("a\nb");
    b.menumode = WM_PULLDOWN;
    b.menulines = 8;
    b.setflag(true, F_MENU_LINES);
    b.family = 3;
    b.menubutton = 2;
    b.acceltext = "^S";
    b.accelkey = 's';
    b.accelmods = MOD_COMMAND;
    b.mnemonic = 1;
    KXCdata *d = new KXCdata(12);
    d->setset(true);
    b.appenddata(d);

    std::string bytes = saved(b);
    EXPECT_TRUE(b.getflag(F_HAS_ICONS));
    EXPECT_FALSE(b.getflag(F_NO_MARGINS));
    std::string own = u32(0) + u32(0) + u32(5) + u32(7) + u32(9) // armed, disabled, hilite, icon, visited
                      + s2("Go") + u16(30)                       // label, labelWidth
                      + u16(4) + u16(4) + u16(4) + u16(5)        // left, right, top, bottom
                      + s2(nullptr) + s2("a\nb")                 // menuName, menu text
                      + '\x32' + '\x06'                          // family 3 and button 2; pulldown 7 as 6
                      + u16(8)                                   // menuLines (no menuHistory)
                      + s2("^S") + u16('s') + '\x02' + '\x01'    // accelerator, mnemonic
                      + '\x09' + u32(12) + '\x01';               // the hilite on card 12
    EXPECT_EQ(bytes, std::string(1, '\10') + objectrecord(b) + own);

    KXButton back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + '\4', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(back.geticonid(BI_ICON), 7u);
    EXPECT_EQ(back.geticonid(BI_VISITED), 9u);
    EXPECT_EQ(back.label, "Go");
    EXPECT_EQ(back.labelwidth, 30);
    EXPECT_EQ(back.getbottommargin(), 5);
    EXPECT_EQ(back.menustring, "a\nb");
    EXPECT_EQ(back.menumode, WM_PULLDOWN);
    EXPECT_EQ(back.menulines, 8);
    EXPECT_EQ(back.family, 3);
    EXPECT_EQ(back.menubutton, 2);
    EXPECT_EQ(back.acceltext, "^S");
    EXPECT_EQ(back.accelkey, 's');
    EXPECT_EQ(back.accelmods, MOD_COMMAND);
    EXPECT_EQ(back.mnemonic, 1);
    ASSERT_NE(back.finddata(12), nullptr);
    EXPECT_TRUE(back.finddata(12)->getset());
    EXPECT_EQ(saved(back), bytes);
}

TEST_F(ButtonRecordTest, MenuModeByteAndMenuHistory)
{
    // mode, whether it has menu text, the mode byte, whether menuHistory follows.
    struct Case {
        uint8_t mode;
        bool text;
        uint8_t byte;
        bool history;
    } cases[] = {
        {0, true, 0, false},           {WM_TOP_LEVEL, true, 1, true}, {WM_TOP_LEVEL, false, 1, false},
        {WM_PULLDOWN, true, 6, false}, {WM_POPUP, true, 7, false},    {WM_OPTION, true, 8, true},
        {WM_OPTION, false, 8, false},  {WM_CASCADE, true, 9, false},  {WM_COMBO, true, 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode) * 10 + c.text);
        KXButton b;
        b.menumode = c.mode;
        b.menuhistory = 2;
        if (c.text)
            b.setmenustring("x\ny");
        std::string bytes = saved(b);
        std::string tail = s2(nullptr) + (c.text ? s2("x\ny") : std::string()) + '\x01' + char(c.byte) +
                           (c.history ? u16(2) : std::string()) + NO_ACCELERATOR;
        ASSERT_GE(bytes.size(), tail.size());
        EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
        KXButton back;
        uint32_t left;
        ASSERT_EQ(loaded(back, bytes.substr(1) + '\4', "2.7", left), IO_NORMAL);
        EXPECT_EQ(back.menumode, c.mode);
        EXPECT_EQ(back.menuhistory, c.history ? 2 : 1);
    }
    // A menu name alone also brings menuHistory for an option menu.
    KXButton named;
    named.menumode = WM_OPTION;
    named.menuname = "Sizes";
    named.menuhistory = 3;
    std::string bytes = saved(named);
    std::string tail = s2("Sizes") + '\x01' + '\x08' + u16(3) + NO_ACCELERATOR;
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST_F(ButtonRecordTest, MarginsAreStoredOnlyWhenOneDiffersFromTheDefault)
{
    KXButton b;
    b.setmargins(4, 4, 4, 4);
    std::string plain = saved(b);
    b.setmargins(4, 4, 4, 5);
    std::string wide = saved(b);
    EXPECT_EQ(wide.size(), plain.size() + 8);
    // Four default margins read from a record are dropped again.
    b.setmargins(4, 4, 4, 4);
    b.setflag(false, F_NO_MARGINS);
    std::string bytes = std::string(1, '\10') + objectrecord(b) + u16(4) + u16(4) + u16(4) + u16(4) +
                        menubytes(0x01, 0) + NO_ACCELERATOR;
    KXButton back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + '\4', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_TRUE(back.getflag(F_NO_MARGINS));
    EXPECT_EQ(saved(back), plain);
}

TEST_F(ButtonRecordTest, HoverIconAloneTravelsInTheExtendedBlock)
{
    KXButton b;
    b.seticonid(BI_HOVER, 1234);
    std::string bytes = saved(b);
    // The extended block (flag 0x10 of the optional-fields word) holds 1234 before the
    // object's part.
    EXPECT_NE(bytes.find(u32(1234)), std::string::npos);
    KXButton back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + '\4', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    ASSERT_NE(back.geticons(), nullptr);
    EXPECT_EQ(back.geticonid(BI_HOVER), 1234u);
    EXPECT_EQ(back.geticonid(BI_ICON), 0u);
    EXPECT_EQ(saved(back), bytes);

    // A button written with an extended block for another reason gets no icon record from it.
    KXButton plain;
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(plain.save(s, 0, true), IO_NORMAL);
    std::string extended = bytesof(s);
    KXButton back2;
    ASSERT_EQ(loaded(back2, extended.substr(1) + '\4', "2.7", left), IO_NORMAL);
    EXPECT_EQ(back2.geticons(), nullptr);
    EXPECT_FALSE(back2.getflag(F_HAS_ICONS));
}

TEST_F(ButtonRecordTest, FilesAtOrBeforeTwoThreeHoldTheIconAndHiliteIconOnly)
{
    KXstackfileversion = 2300;
    struct Case {
        bool flag;
        uint32_t icon, hilite;
        bool record;
    } cases[] = {
        {false, 0, 0, false}, {true, 0, 0, false}, {false, 7, 0, true},
        {true, 0, 8, true},   {true, 7, 8, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.icon * 10 + c.hilite + (c.flag ? 100 : 0));
        KXButton source;
        source.setflag(c.flag, F_HAS_ICONS);
        std::string bytes = objectrecord(source) + u32(c.icon) + (c.flag ? u32(c.hilite) : std::string()) +
                            menubytes(0x01, 0) + NO_ACCELERATOR + '\4';
        KXButton back;
        uint32_t left;
        ASSERT_EQ(loaded(back, bytes, "2.3", left), IO_NORMAL);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(back.getflag(F_HAS_ICONS), c.record);
        EXPECT_EQ(back.geticons() != nullptr, c.record);
        EXPECT_EQ(back.geticonid(BI_ICON), c.icon);
        EXPECT_EQ(back.geticonid(BI_HILITE), c.flag ? c.hilite : 0);
    }
}

TEST_F(ButtonRecordTest, FilesAtOrBeforeTwoZeroAreConverted)
{
    KXstackfileversion = 2000;
    KXButton menu;
    menu.setrect({10, 10, 100, 20});
    menu.setflag(true, F_AUTO_ARM);
    menu.setflag(false, F_OPAQUE | F_TRAVERSAL_ON);
    std::string bytes = objectrecord(menu) + u32(0) + s2("Fonts") + '\x01' + '\x06' + NO_ACCELERATOR + '\4';
    KXButton back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes, "2.0", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    // A named menu becomes a menu-style button without autoArm (not a cascade), opaque.
    EXPECT_EQ(back.getflags() & F_BUTTON_STYLE, uint32_t(BS_MENU));
    EXPECT_FALSE(back.getflag(F_AUTO_ARM));
    EXPECT_TRUE(back.getflag(F_OPAQUE));
    EXPECT_EQ(back.menumode, WM_PULLDOWN);
    EXPECT_EQ(back.getrect().x, 10);

    // A default button shrinks by 4; a traversalOn button without autoArm by the focus width.
    KXButton def;
    def.setrect({10, 10, 100, 20});
    def.setflag(true, F_DEFAULT);
    std::string d = objectrecord(def) + u32(0) + menubytes(0x01, 0) + NO_ACCELERATOR + '\4';
    KXButton back2;
    ASSERT_EQ(loaded(back2, d, "2.0", left), IO_NORMAL);
    EXPECT_EQ(back2.getrect().x, 14);
    EXPECT_EQ(back2.getrect().width, 92);
    def.setflag(false, F_DEFAULT);
    std::string t = objectrecord(def) + u32(0) + menubytes(0x01, 0) + NO_ACCELERATOR + '\4';
    KXButton back3;
    ASSERT_EQ(loaded(back3, t, "2.0", left), IO_NORMAL);
    EXPECT_EQ(back3.getrect().x, 12);
    EXPECT_EQ(back3.getrect().height, 16);
    // The same record in a newer file keeps its rectangle.
    KXButton back4;
    ASSERT_EQ(loaded(back4, t, "2.1", left), IO_NORMAL);
    EXPECT_EQ(back4.getrect().x, 10);
}

TEST_F(ButtonRecordTest, PartOfOneCardWritesTheSharedHilite)
{
    KXButton shared;
    KXCdata *d = new KXCdata(0);
    d->setset(true);
    shared.appenddata(d);
    std::string whole = saved(shared);
    EXPECT_EQ(whole.substr(whole.size() - 6), std::string(1, '\11') + u32(0) + '\1');
    // One card's copy (a copy on the clipboard) carries the shared hilite too.
    std::string part = saved(shared, 77);
    EXPECT_EQ(part, whole);
    KXButton none;
    std::string empty = saved(none, 77);
    EXPECT_EQ(empty.substr(empty.size() - NO_ACCELERATOR.size()), NO_ACCELERATOR);

    KXButton own;
    own.setflag(false, F_SHARED_HILITE);
    for (uint32_t card : {77u, 78u}) {
        KXCdata *h = new KXCdata(card);
        h->setset(card == 77);
        own.appenddata(h);
    }
    std::string one = saved(own, 77);
    // Only card 77's record, under id 0.
    EXPECT_EQ(one.substr(one.size() - 6), std::string(1, '\11') + u32(0) + '\1');
    EXPECT_EQ(one.substr(one.size() - 6 - NO_ACCELERATOR.size(), NO_ACCELERATOR.size()), NO_ACCELERATOR);
}

TEST_F(ButtonRecordTest, DamagedRecordsFailWithoutHarm)
{
    KXButton b;
    b.setlabel("label");
    b.setmenustring("one\ntwo");
    b.menumode = WM_OPTION;
    b.setflag(false, F_SHARED_HILITE);
    b.appenddata(new KXCdata(5));
    std::string bytes = saved(b).substr(1);
    // Every cut of the record fails (or reads what it holds) without reading past its end.
    for (size_t n = 0; n < bytes.size(); n++) {
        KXButton back;
        uint32_t left;
        EXPECT_NE(loaded(back, bytes.substr(0, n), "2.7", left), IO_NORMAL) << n;
    }
}

// ---- stacks of buttons through memory ----

TEST_F(ButtonRecordTest, StackOfButtonsRoundTrips)
{
    KXStack *stack = newstack("Buttons");
    stack->setid(1000);
    KXCard *c1 = newcard(stack, "c1");
    KXCard *c2 = newcard(stack, "c2");
    c1->setid(1001);
    c2->setid(1002);
    stack->setcard(c1);
    auto add = [&](const char *name, uint32_t id) {
        KXButton *b = new KXButton;
        b->setname_cstring(name);
        b->setid(id);
        b->setrect({10, int16_t(id % 100 * 30), 80, 22});
        stack->appendcontrol(b);
        c1->newcontrol(b, false);
        return b;
    };
    KXButton *labelled = add("labelled", 1003);
    labelled->setlabel("Press me");
    labelled->seticonid(BI_ICON, 201);
    labelled->seticonid(BI_HOVER, 202);
    KXButton *option = add("option", 1004);
    option->setmenustring("Small\nMedium\nLarge\n");
    option->menumode = WM_OPTION;
    option->menuhistory = 2;
    option->resetlabel();
    KXButton *check = add("check", 1005);
    check->setflag(false, F_SHARED_HILITE);
    check->sethilite(1001, 1);
    check->sethilite(1002, 2); // mixed
    check->family = 2;
    check->acceltext = "Ctrl+K";
    check->accelkey = 0xFFBE; // f1

    std::string bytes = saved(*stack);
    // A file goes on after the stack's records.
    std::string file = bytes + '\0';
    IO_header *r = KXS_fakeopen(file.data(), uint32_t(file.size()));
    uint8_t tag = 0;
    ASSERT_EQ(IO_read_uint1(&tag, r), IO_NORMAL);
    KXStack back;
    ASSERT_EQ(back.load(r, "2.7", tag), IO_NORMAL);
    ASSERT_EQ(back.load_substacks(r, "2.7"), IO_NORMAL);
    EXPECT_EQ(KXS_tell(r), int64_t(bytes.size()));
    KXS_close(r);
    EXPECT_EQ(saved(back), bytes);

    std::vector<KXButton *> buttons;
    for (KXControl *c : KXRing(back.getcontrols()))
        if (c->gettype() == CT_BUTTON)
            buttons.push_back(static_cast<KXButton *>(c));
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->label, "Press me");
    EXPECT_TRUE(buttons[0]->getflag(F_BUTTON_LABEL));
    EXPECT_EQ(buttons[0]->geticonid(BI_ICON), 201u);
    EXPECT_EQ(buttons[0]->geticonid(BI_HOVER), 202u);
    EXPECT_EQ(buttons[1]->menustring, "Small\nMedium\nLarge\n");
    EXPECT_EQ(buttons[1]->menuhistory, 2);
    EXPECT_EQ(buttons[1]->label, "Medium");
    EXPECT_EQ(buttons[2]->gethilite(1001), 1);
    EXPECT_EQ(buttons[2]->gethilite(1002), 2);
    EXPECT_EQ(buttons[2]->family, 2);
    EXPECT_EQ(buttons[2]->acceltext, "Ctrl+K");
    EXPECT_EQ(buttons[2]->accelkey, 0xFFBE);
}

} // namespace
