// The stack record and the stack file around it: the stack's own fields written by hand from the
// record's layout, round trips through memory of stacks with cards, controls, substacks and
// passwords, the version rules of older files, and damaged files that must fail whole.

#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "controlrecord.h"
#include "iofile.h"
#include "scrambler.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace kxtest;

// A stack whose password fields and window fields a test sets directly.
class RecordStack : public KXStack
{
  public:
    void setpassword(const char *s, const char *k)
    {
        delete[] salt;
        delete[] key;
        salt = s != nullptr ? strcpy(new char[strlen(s) + 1], s) : nullptr;
        key = k != nullptr ? strcpy(new char[strlen(k) + 1], k) : nullptr;
    }
    const char *getsalt() const { return salt; }
    void setlimits(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
    {
        minwidth = a;
        minheight = b;
        maxwidth = c;
        maxheight = d;
    }
    void setrectangle(KXRectangle r) { rect = r; }
    void settitle(const char *t)
    {
        delete[] title;
        title = strcpy(new char[strlen(t) + 1], t);
        flags |= F_TITLE;
    }
    void setmenubar(const char *m)
    {
        delete[] menubar;
        menubar = strcpy(new char[strlen(m) + 1], m);
        flags |= F_MENU_BAR;
    }
    void setdecorations(uint16_t d, uint32_t shape)
    {
        decorations = d;
        windowshapeid = shape;
        flags |= F_DECORATIONS;
    }
    void seticon(uint32_t id) { iconid = id; }
};

std::string saved(KXStack &stack)
{
    IO_header *s = KXS_fakeopenwrite();
    EXPECT_EQ(stack.save(s, 0, false), IO_NORMAL);
    return bytesof(s);
}

// Reads a stack record (tag first) and its substacks; the status, and the bytes left.
IO_stat loaded(KXStack &stack, const std::string &bytes, const char *version, uint32_t &left)
{
    IO_header *r = KXS_fakeopen(bytes.data(), uint32_t(bytes.size()));
    uint8_t tag = 0;
    IO_stat stat = IO_read_uint1(&tag, r);
    if (stat == IO_NORMAL)
        stat = stack.load(r, version, tag);
    if (stat == IO_NORMAL)
        stat = stack.load_substacks(r, version);
    left = uint32_t(bytes.size() - uint64_t(KXS_tell(r)));
    KXS_close(r);
    return stat;
}

// The object record of a stack with nothing but an id, name and default flags.
std::string plainobject(uint32_t id, const char *name, uint32_t flags, KXRectangle r)
{
    return u32(id) + s2(name) + u32(flags) + u16(0) + u16(0) + u16(0) + u16(uint16_t(r.x)) +
           u16(uint16_t(r.y)) + u16(r.width) + u16(r.height) + '\0';
}

class StackRecordTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        KXresetglobals();
        openscripting();
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
        KXtranslatechars = false;
    }
    void TearDown() override
    {
        KXencryptstring = nullptr;
        closeengine(true);
        freeglobals();
    }
};

TEST_F(StackRecordTest, PlainStackLayout)
{
    RecordStack stack;
    stack.setname_cstring("S");
    stack.setid(1000);
    stack.setrectangle({10, 20, 300, 200});
    stack.setlimits(32, 32, 65535, 65535);
    uint32_t flags = stack.getflags();
    ASSERT_TRUE(flags & F_RESIZABLE);
    std::string expected = std::string(1, '\3') + plainobject(1000, "S", flags, {10, 20, 300, 200}) + u32(0) +
                           u32(0) + u16(32) + u16(32) + u16(65535) + u16(65535) + s2(nullptr) + u16(0);
    EXPECT_EQ(saved(stack), expected);

    // Reading stops at the first byte that is not one of the stack's objects and leaves it.
    RecordStack back;
    uint32_t left;
    ASSERT_EQ(loaded(back, expected + '\0', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_STREQ(back.getname(), "S");
    EXPECT_EQ(back.getid(), 1000u);
    EXPECT_EQ(back.getrect().width, 300);
    EXPECT_TRUE(back.iskeyed());
    EXPECT_EQ(back.getcards(), nullptr);
    EXPECT_EQ(saved(back), expected);
}

TEST_F(StackRecordTest, OwnFieldsRoundTrip)
{
    RecordStack stack;
    stack.setname_cstring("Fields");
    stack.setid(1010);
    stack.setrectangle({0, 0, 400, 300});
    stack.settitle("Caf\xC3\xA9"); // UTF-8 in memory, Mac Roman in the file
    stack.setdecorations(WD_TITLE | WD_SHAPE, 77);
    stack.seticon(5);
    stack.setlimits(10, 11, 1280, 1000);
    stack.setexternalfiles("libx.so");
    stack.loadfont("Geneva", 12, 0);
    stack.loadfont("Geneva", 12, 1);
    stack.setstackfiles(KXString("Lib,lib.kx"));
    stack.setmenubar("Menu");

    std::string bytes = saved(stack);
    EXPECT_NE(bytes.find(std::string("Caf\x8E", 4)), std::string::npos);
    RecordStack back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes + '\0', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_STREQ(back.gettitle(), "Caf\xC3\xA9");
    EXPECT_EQ(back.getdecorations(), WD_TITLE | WD_SHAPE);
    EXPECT_EQ(back.getminheight(), 11);
    EXPECT_EQ(back.getmaxwidth(), 1280);
    EXPECT_EQ(back.getmaxheight(), 1000);
    EXPECT_STREQ(back.getexternalfiles(), "libx.so");
    ASSERT_EQ(back.getnfonts(), 2);
    const char *fname;
    uint16_t size, style;
    back.lookupfontcache(1, fname, size, style);
    EXPECT_STREQ(fname, "Geneva");
    EXPECT_EQ(style, 1);
    char *file = back.getstackfile(KXString("lib"));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "lib.kx");
    delete[] file;
    EXPECT_EQ(saved(back), bytes);

    // The old default maximum of 1280 x 1024 reads as no limit.
    stack.setlimits(10, 11, 1280, 1024);
    RecordStack old;
    ASSERT_EQ(loaded(old, saved(stack) + '\0', "2.7", left), IO_NORMAL);
    EXPECT_EQ(old.getmaxwidth(), 65535);
    EXPECT_EQ(old.getmaxheight(), 65535);
}

TEST_F(StackRecordTest, OlderVersionsDropFlags)
{
    RecordStack stack;
    stack.setname_cstring("Old");
    stack.setflag(true, F_FORMAT_FOR_PRINTING);
    stack.settitle("T");
    KXstackfileversion = 2400;
    std::string bytes = saved(stack);

    RecordStack back22;
    uint32_t left;
    ASSERT_EQ(loaded(back22, bytes + '\0', "2.2", left), IO_NORMAL);
    EXPECT_FALSE(back22.getflag(F_FORMAT_FOR_PRINTING));
    EXPECT_FALSE(back22.getflag(F_LINK_ATTS));
    EXPECT_STREQ(back22.gettitle(), "T");

    // A 1.0 file has neither title nor decorations: the title bytes are not read as such.
    std::string ten = std::string(1, '\3') + plainobject(1, "Ten", F_STACK_DEFAULT | F_TITLE, {0, 0, 8, 8}) +
                      u32(0) + u32(0) + u16(1) + u16(2) + u16(3) + u16(4) + s2(nullptr) + '\0';
    // 1.0 files also lack the trailing byte of the object record.
    ten.erase(1 + 4 + 6 + 4 + 6 + 8, 1);
    RecordStack back10;
    ASSERT_EQ(loaded(back10, ten, "1.0", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_FALSE(back10.getflag(F_TITLE));
    EXPECT_EQ(back10.gettitle(), nullptr);
    EXPECT_EQ(back10.getmaxheight(), 4);
}

TEST_F(StackRecordTest, PasswordStackScramblesItsObjects)
{
    RecordStack stack;
    stack.setname_cstring("Locked");
    stack.setid(1003);
    stack.setpassword("abcdefghi", "qwertyui");
    KXCard *card = newcard(&stack, "Secret card");
    (void)card;
    std::string bytes = saved(stack);
    EXPECT_EQ(bytes[0], 22);
    // The salt of nine characters is stored as ten, the last "0"; the key follows as it is.
    EXPECT_EQ(bytes.substr(1, 2), u16(11));
    EXPECT_EQ(bytes[12], '0');
    EXPECT_EQ(bytes.substr(14, 2), u16(9));
    EXPECT_EQ(bytes.substr(16, 9), std::string("qwertyui") + '\0');
    EXPECT_EQ(bytes.find("Locked"), std::string::npos);
    EXPECT_EQ(bytes.find("Secret"), std::string::npos);
    EXPECT_EQ(KXencryptstring, nullptr);

    RecordStack back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes + '\0', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(KXencryptstring, nullptr);
    EXPECT_STREQ(back.getname(), "Locked");
    EXPECT_STREQ(back.getsalt(), "abcdefghi");
    EXPECT_STREQ(back.getkey(), "qwertyui");
    EXPECT_FALSE(back.iskeyed());
    ASSERT_NE(back.getcards(), nullptr);
    EXPECT_STREQ(back.getcards()->getname(), "Secret card");
    EXPECT_EQ(saved(back), bytes);
}

TEST_F(StackRecordTest, KeyOfTheWrongLengthIsADamagedRecord)
{
    // The stored key is mixed into every later string 8 bytes at a time: a shorter (or longer)
    // key is refused before any string is read with it.
    RecordStack stack;
    stack.setname_cstring("Locked");
    stack.setpassword("abcdefghi", "qwertyui");
    newcard(&stack, "c");
    std::string bytes = saved(stack) + '\0';
    ASSERT_EQ(bytes.substr(14, 11), u16(9) + "qwertyui" + '\0');
    for (const std::string &key : {std::string("qw") + '\0', std::string("qwertyuiop") + '\0'}) {
        std::string bad = bytes.substr(0, 14) + u16(uint16_t(key.size())) + key + bytes.substr(25);
        RecordStack back;
        uint32_t left;
        EXPECT_NE(loaded(back, bad, "2.7", left), IO_NORMAL) << key;
        KXencryptstring = nullptr;
    }

    // A stack without a password stores a null key after its object record; a damaged one that
    // stores a short key there would scramble its substacks with it.
    RecordStack plain;
    plain.setname_cstring("Open");
    plain.setrectangle({0, 0, 100, 100});
    std::string object = plainobject(plain.getid(), "Open", plain.getflags(), plain.getrect());
    std::string open = saved(plain) + '\0';
    ASSERT_EQ(open.substr(1, object.size() + 4), object + u16(0) + u16(0));
    std::string shortkey = open.substr(0, 1 + object.size()) + u16(0) + u16(3) + "qw" + '\0' +
                           open.substr(1 + object.size() + 4);
    RecordStack back;
    uint32_t left;
    EXPECT_EQ(loaded(back, shortkey, "2.7", left), IO_ERROR);
    KXencryptstring = nullptr;
}

TEST_F(StackRecordTest, SubstacksFollowTheirMainStack)
{
    RecordStack main;
    main.setname_cstring("Main");
    main.setpassword("salt", "mainkeyx");
    newcard(&main, "m1");
    RecordStack *plain = new RecordStack;
    plain->setname_cstring("Plain");
    newcard(plain, "p1");
    main.appendsubstack(plain);
    RecordStack *own = new RecordStack;
    own->setname_cstring("Own");
    own->setpassword("salt2", "ownkeyxx");
    newcard(own, "o1");
    main.appendsubstack(own);

    std::string bytes = saved(main);
    EXPECT_EQ(bytes.find("Plain"), std::string::npos);
    RecordStack back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes + '\0', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    KXStack *subs = back.getsubstacks();
    ASSERT_NE(subs, nullptr);
    EXPECT_STREQ(subs->getname(), "Plain");
    EXPECT_STREQ(subs->getcards()->getname(), "p1");
    EXPECT_TRUE(subs->iskeyed());
    KXStack *second = static_cast<KXStack *>(subs->next());
    ASSERT_NE(second, subs);
    EXPECT_STREQ(second->getname(), "Own");
    EXPECT_STREQ(second->getcards()->getname(), "o1");
    EXPECT_FALSE(second->iskeyed());
    EXPECT_EQ(second->getparent(), &back);
    EXPECT_EQ(saved(back), bytes);
}

TEST_F(StackRecordTest, ControlsOfEveryKindKeepTheirPropertySets)
{
    for (uint8_t tag : {OT_BUTTON, OT_FIELD, OT_IMAGE, OT_SCROLLBAR, OT_GRAPHIC, OT_EPS, OT_PLAYER}) {
        SCOPED_TRACE(int(tag));
        KXControl *control = KXR_newcontrol(tag);
        ASSERT_NE(control, nullptr);
        control->setid(1004);
        KXExecPoint ep(control);
        ep.setsvalue(KXString("mine"));
        ASSERT_EQ(control->setprop(0, P_CUSTOMPROPERTYSET, ep, KXString(), KXString(""), false), ES_NORMAL);
        ep.setsvalue(KXString("blue"));
        ASSERT_EQ(control->setprop(0, P_CUSTOM, ep, KXString("colour"), KXString(""), false), ES_NORMAL);
        IO_header *w = KXS_fakeopenwrite();
        ASSERT_EQ(control->save(w, 0, false), IO_NORMAL);
        std::string bytes = bytesof(w);
        // The set record follows the control's record: tag 24, the set's name, its key list.
        EXPECT_EQ(uint8_t(bytes[0]), tag);
        EXPECT_NE(bytes.find(std::string(1, '\x18') + s2("mine")), std::string::npos);

        std::string file = bytes + '\0';
        IO_header *r = KXS_fakeopen(file.data() + 1, uint32_t(file.size() - 1));
        KXControl *back = KXR_newcontrol(tag);
        ASSERT_EQ(back->load(r, "2.7"), IO_NORMAL);
        EXPECT_EQ(uint64_t(KXS_tell(r)), file.size() - 2); // the end byte is left
        KXS_close(r);
        KXExecPoint get(back);
        get.setsvalue(KXString("mine"));
        ASSERT_EQ(back->setprop(0, P_CUSTOMPROPERTYSET, get, KXString(), KXString(""), false), ES_NORMAL);
        get.setsvalue(KXString("colour"));
        ASSERT_EQ(back->getprop(0, P_CUSTOM, get, KXString(""), false), ES_NORMAL);
        EXPECT_EQ(text(get.getsvalue()), "blue");
        delete control;
        delete back;
    }
}

TEST_F(StackRecordTest, DamagedRecordsFailWithoutHarm)
{
    RecordStack stack;
    stack.setname_cstring("D");
    stack.setpassword("abcdefghi", "qwertyui");
    newcard(&stack, "c");
    RecordStack *sub = new RecordStack;
    sub->setname_cstring("Sub");
    newcard(sub, "s");
    stack.appendsubstack(sub);
    std::string whole = saved(stack) + '\0';
    for (size_t cut = 0; cut < whole.size(); cut++) {
        RecordStack back;
        uint32_t left;
        EXPECT_NE(loaded(back, whole.substr(0, cut), "2.7", left), IO_NORMAL) << cut;
        KXencryptstring = nullptr;
    }
    // Flipped bytes never crash; whatever they give, the stack can be freed.
    for (size_t at = 0; at < whole.size(); at++) {
        std::string bad = whole;
        bad[at] = char(bad[at] ^ 0x5A);
        RecordStack back;
        uint32_t left;
        (void)loaded(back, bad, "2.7", left);
        KXencryptstring = nullptr;
    }
}

} // namespace
