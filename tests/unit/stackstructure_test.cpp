// Stack structure and services: counting, card and background lookups by ordinal, id, name and
// number with the navigation restrictions, the first card of an empty stack, fonts, stackFiles,
// mnemonics, renumbering, id checks and scripts run as stacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "objptr.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "stack.h"
#include "variable.h"

namespace {

class Structure : public ::testing::Test
{
  protected:
    KXStack *home = nullptr;
    KXStack *stack = nullptr;
    std::vector<KXCard *> cards;

    void SetUp() override
    {
        KXU_initcasetables();
        KXperror = new KXError;
        KXeerror = new KXError;
        KXresult = new KXVariable(KXString("result"));
        KXlockmessages = false;
        KXerrorlock = 0;
        KXnoui = true;
        KXcurtool = T_BROWSE;
        KXdispatcher = new KXDispatch;
        home = new KXStack;
        home->setname_cstring("Home");
        home->setparent(KXdispatcher);
        KXdispatcher->appendstack(home);
        KXdefaultstackptr = home;
        stack = new KXStack;
        stack->setname_cstring("Main");
        stack->setparent(home);
        KXdispatcher->appendstack(stack);
    }

    void TearDown() override
    {
        delete KXdispatcher;
        KXdispatcher = nullptr;
        KXdefaultstackptr = nullptr;
        KXstaticdefaultstackptr = nullptr;
        delete KXresult;
        KXresult = nullptr;
        delete KXperror;
        delete KXeerror;
        KXperror = KXeerror = nullptr;
        KXtemplatecard = nullptr;
    }

    // n cards named c1..cn.
    void makecards(int n)
    {
        for (int i = 1; i <= n; i++) {
            KXCard *c = new KXCard;
            c->setname_cstring(("c" + std::to_string(i)).c_str());
            stack->appendcard(c);
            cards.push_back(c);
        }
    }
    KXGroup *newgroup(const char *name, bool cardonly)
    {
        KXGroup *g = new KXGroup;
        g->setname_cstring(name);
        g->setflag(cardonly, F_GROUP_ONLY);
        stack->appendcontrol(g);
        return g;
    }
    KXCard *card(Chunk_term ordinal, const char *text = "")
    {
        return stack->getchild(ordinal, KXString(text), CT_CARD);
    }
    KXGroup *bg(Chunk_term ordinal, const char *text = "")
    {
        return stack->getbackground(ordinal, KXString(text), CT_GROUP);
    }
    uint16_t count(Chunk_term kind, KXObject *stop = nullptr)
    {
        uint16_t n = 99;
        EXPECT_TRUE(stack->count(kind, CT_UNDEFINED, stop, n));
        return n;
    }
};

// ---- Cards ----

TEST_F(Structure, CardOrdinalsOverFiveCards)
{
    makecards(5);
    struct Case {
        Chunk_term ordinal;
        const char *text;
        int expected; // index into cards, -1 for none
    } cases[] = {
        {CT_FIRST, "", 0},       {CT_SECOND, "", 1},     {CT_FIFTH, "", 4},
        {CT_SIXTH, "", -1},      {CT_TENTH, "", -1},     {CT_LAST, "", 4},
        {CT_MIDDLE, "", 2},      {CT_EXPRESSION, "1", 0}, {CT_EXPRESSION, "3", 2},
        {CT_EXPRESSION, "0", -1}, {CT_EXPRESSION, "6", -1}, {CT_EXPRESSION, "c4", 3},
        {CT_EXPRESSION, "C4", 3}, {CT_EXPRESSION, "nothing", -1}, {CT_THIS, "", 0},
        {CT_NEXT, "", 1},        {CT_PREV, "", 4},
    };
    for (const Case &c : cases) {
        KXCard *expected = c.expected < 0 ? nullptr : cards[c.expected];
        EXPECT_EQ(card(c.ordinal, c.text), expected) << "ordinal " << c.ordinal << " text " << c.text;
    }
    // "window" names this card, whatever its case; a longer word is a name.
    stack->setcard(cards[3]);
    EXPECT_EQ(card(CT_EXPRESSION, "Window"), cards[3]);
    EXPECT_EQ(card(CT_EXPRESSION, "windows"), nullptr);
    EXPECT_EQ(card(CT_THIS), cards[3]);
    EXPECT_EQ(card(CT_NEXT), cards[4]);
    stack->setcard(cards[4]);
    EXPECT_EQ(card(CT_NEXT), cards[0]); // around the ring
    // Only cards go by this lookup.
    EXPECT_EQ(stack->getchild(CT_FIRST, KXString(""), CT_GROUP), nullptr);
}

TEST_F(Structure, AnyCardIsOneOfTheCards)
{
    makecards(3);
    for (int i = 0; i < 20; i++) {
        KXCard *c = card(CT_ANY);
        EXPECT_TRUE(c == cards[0] || c == cards[1] || c == cards[2]);
    }
}

TEST_F(Structure, CardsById)
{
    makecards(3);
    uint32_t id = cards[2]->getid();
    EXPECT_EQ(card(CT_ID, std::to_string(id).c_str()), cards[2]);
    EXPECT_EQ(card(CT_ID, "abc"), nullptr);
    EXPECT_EQ(card(CT_ID, ""), nullptr);
    EXPECT_EQ(card(CT_ID, "999999"), nullptr);
}

TEST_F(Structure, MarkedCardsRestrictNavigationAndCounting)
{
    makecards(5);
    cards[1]->setmark(true);
    cards[3]->setmark(true);
    stack->setmark();
    EXPECT_EQ(count(CT_CARD), 2);
    stack->setcard(cards[1]);
    EXPECT_EQ(card(CT_NEXT), cards[3]);
    EXPECT_EQ(card(CT_PREV), cards[3]);
    stack->setcard(cards[3]);
    EXPECT_EQ(card(CT_NEXT), cards[1]);
    EXPECT_EQ(card(CT_EXPRESSION, "2"), cards[3]);
    EXPECT_EQ(card(CT_EXPRESSION, "3"), nullptr);
    EXPECT_EQ(card(CT_FIRST), cards[1]);
    EXPECT_EQ(card(CT_LAST), cards[3]);
    // An unmarked card that is not current is not found by id; the current card always is.
    EXPECT_EQ(card(CT_ID, std::to_string(cards[0]->getid()).c_str()), nullptr);
    EXPECT_EQ(card(CT_EXPRESSION, "c1"), nullptr);
    stack->setcard(cards[0]);
    EXPECT_EQ(card(CT_ID, std::to_string(cards[0]->getid()).c_str()), cards[0]);
    stack->clearmark();
    EXPECT_EQ(count(CT_CARD), 5);
}

TEST_F(Structure, NextWithOneCountingCardGivesThatCard)
{
    makecards(3);
    cards[1]->setmark(true);
    stack->setmark();
    stack->setcard(cards[1]);
    EXPECT_EQ(card(CT_NEXT), cards[1]);
    EXPECT_EQ(card(CT_PREV), cards[1]);
    cards[1]->setmark(false);
    EXPECT_EQ(card(CT_NEXT), nullptr);
    EXPECT_EQ(card(CT_LAST), nullptr);
}

TEST_F(Structure, BackgroundRestriction)
{
    makecards(4);
    KXGroup *g = newgroup("bg", false);
    cards[1]->newcontrol(g, false);
    cards[2]->newcontrol(g, false);
    stack->setbackground(g);
    EXPECT_EQ(stack->getbackgroundid(), g->getid());
    EXPECT_EQ(count(CT_CARD), 2);
    EXPECT_EQ(card(CT_FIRST), cards[1]);
    EXPECT_EQ(count(CT_CARD, cards[2]), 2);
    stack->clearbackground();
    EXPECT_EQ(count(CT_CARD, cards[2]), 3);
}

TEST_F(Structure, EmptyStackGetsFirstCardFromTemplateWithNextId)
{
    KXCard templ;
    templ.setname_cstring("from template");
    templ.setid(5);
    KXtemplatecard = &templ;
    uint32_t before = stack->getid();
    KXCard *c = card(CT_THIS);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, &templ);
    EXPECT_EQ(c->getid(), before + 1);
    EXPECT_EQ(stack->getid(), before + 1);
    EXPECT_EQ(stack->getcards(), c);
    EXPECT_EQ(stack->getcurcard(), c);
    EXPECT_EQ(c->getparent(), stack);
    EXPECT_STREQ(c->getname(), "from template");
    // Asking again finds the card made the first time.
    EXPECT_EQ(card(CT_FIRST), c);
    EXPECT_EQ(count(CT_CARD), 1);
}

TEST_F(Structure, EmptyStackWithoutTemplateGetsPlainCard)
{
    uint32_t before = stack->getid();
    KXCard *c = card(CT_EXPRESSION, "2");
    EXPECT_EQ(c, nullptr); // only one card exists
    ASSERT_NE(stack->getcards(), nullptr);
    EXPECT_EQ(stack->getcards()->getid(), before + 1);
}

// ---- Backgrounds ----

TEST_F(Structure, BackgroundsByOrdinalIdNameAndNumber)
{
    makecards(2);
    KXGroup *b1 = newgroup("one", false);
    KXGroup *local = newgroup("local", true);
    KXGroup *b2 = newgroup("two", false);
    cards[0]->newcontrol(local, false);
    cards[0]->newcontrol(b1, false);
    cards[0]->newcontrol(b2, false);
    stack->setcard(cards[0]);

    EXPECT_EQ(bg(CT_FIRST), b1);
    EXPECT_EQ(bg(CT_SECOND), local);
    EXPECT_EQ(bg(CT_THIRD), b2);
    EXPECT_EQ(bg(CT_FOURTH), nullptr);
    EXPECT_EQ(bg(CT_EXPRESSION, "3"), b2);
    EXPECT_EQ(bg(CT_EXPRESSION, "0"), nullptr);
    EXPECT_EQ(bg(CT_EXPRESSION, "two"), b2);
    EXPECT_EQ(bg(CT_EXPRESSION, "none"), nullptr);
    EXPECT_EQ(bg(CT_ID, std::to_string(b2->getid()).c_str()), b2);
    EXPECT_EQ(bg(CT_ID, "x"), nullptr);
    // The current card holds three groups: last is the third, middle the second.
    EXPECT_EQ(bg(CT_LAST), b2);
    EXPECT_EQ(bg(CT_MIDDLE), local);
    // This background: the current card's first background group (bottom layer first).
    EXPECT_EQ(bg(CT_THIS), b1);
    // Next and previous: the neighbouring groups of that background in the stack's control ring.
    EXPECT_EQ(bg(CT_NEXT), local);
    EXPECT_EQ(bg(CT_PREV), b2);
    EXPECT_EQ(stack->getbackground(CT_FIRST, KXString(""), CT_CARD), nullptr);

    // A card with no groups has no current background and no last one.
    stack->setcard(cards[1]);
    EXPECT_EQ(bg(CT_THIS), nullptr);
    EXPECT_EQ(bg(CT_LAST), nullptr);
    EXPECT_EQ(bg(CT_FIRST), b1);
}

TEST_F(Structure, NoControlsNoBackgrounds)
{
    makecards(1);
    EXPECT_EQ(bg(CT_FIRST), nullptr);
    EXPECT_EQ(bg(CT_THIS), nullptr);
}

// ---- Counting ----

TEST_F(Structure, Counts)
{
    makecards(3);
    KXGroup *b1 = newgroup("one", false);
    KXControl *c1 = new KXControl;
    stack->appendcontrol(c1);
    KXGroup *b2 = newgroup("two", false);
    cards[0]->newcontrol(b1, false);
    cards[0]->newcontrol(c1, false);
    KXControl *child = new KXControl;
    b1->appendcontrol(child);

    EXPECT_EQ(count(CT_CARD), 3);
    EXPECT_EQ(count(CT_CARD, cards[1]), 2);
    EXPECT_EQ(count(CT_BACKGROUND), 2);
    EXPECT_EQ(count(CT_BACKGROUND, b1), 1);
    // The current card's controls: the group, its child and the other control.
    EXPECT_EQ(count(CT_LAYER), 3);
    EXPECT_EQ(count(CT_LAYER, child), 2);
    EXPECT_EQ(count(CT_GROUP), 1);
    EXPECT_EQ(count(CT_AUDIO_CLIP), 0);
    (void)b2;

    EXPECT_EQ(count(CT_STACK), 0);
    KXStack *s1 = new KXStack;
    KXStack *s2 = new KXStack;
    stack->appendsubstack(s1);
    stack->appendsubstack(s2);
    EXPECT_EQ(count(CT_STACK), 2);
    EXPECT_EQ(count(CT_STACK, s1), 1);
}

TEST_F(Structure, StackWithoutControlsCountsNoControls)
{
    makecards(2);
    EXPECT_EQ(count(CT_LAYER), 0);
    EXPECT_EQ(count(CT_BUTTON), 0);
}

// ---- Services ----

TEST_F(Structure, FontTable)
{
    uint16_t a = stack->loadfont("Times", 12, 0);
    EXPECT_EQ(stack->loadfont("Times", 12, 0), a);
    uint16_t b = stack->loadfont("Times", 12, 1);
    uint16_t c = stack->loadfont("Times", 14, 0);
    uint16_t d = stack->loadfont("times", 12, 0); // names compare exactly
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    EXPECT_EQ(stack->getnfonts(), 4);
    const char *name;
    uint16_t size, style;
    stack->lookupfontcache(b, name, size, style);
    EXPECT_STREQ(name, "Times");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, 1);
    stack->lookupfontcache(40, name, size, style);
    EXPECT_STREQ(name, "helvetica");
    EXPECT_EQ(size, 14);
    EXPECT_EQ(style, 85);
}

TEST_F(Structure, StackFiles)
{
    const char *text = "Lib,lib.stack\n\nnocomma\nOther,/x/other.stack\nWin,c:stack,2";
    stack->setstackfiles(KXString(text));
    KXExecPoint ep;
    stack->getstackfiles(ep);
    const KXString &v = ep.getsvalue();
    EXPECT_EQ(std::string(v.getstring(), v.getlength()),
              "Lib,lib.stack\nOther,/x/other.stack\nWin,c:stack,2");

    stack->setfilename("/a/b/main.stack");
    struct Case {
        const char *name;
        const char *file; // null for none
    } cases[] = {
        {"lib", "/a/b/lib.stack"},  {"LIB", "/a/b/lib.stack"}, {"Other", "/x/other.stack"},
        {"win", "c:stack,2"},       {"li", nullptr},           {"", nullptr},
    };
    for (const Case &c : cases) {
        char *f = stack->getstackfile(KXString(c.name));
        if (c.file == nullptr)
            EXPECT_EQ(f, nullptr) << c.name;
        else
            EXPECT_STREQ(f, c.file) << c.name;
        delete[] f;
    }
    // A file name without a folder leaves the entry's name as it is.
    stack->setfilename("main.stack");
    char *f = stack->getstackfile(KXString("lib"));
    EXPECT_STREQ(f, "lib.stack");
    delete[] f;
    stack->setfilename(nullptr);
    f = stack->getstackfile(KXString("lib"));
    EXPECT_STREQ(f, "lib.stack");
    delete[] f;
    // Setting again replaces every entry.
    stack->setstackfiles(KXString(",empty"));
    f = stack->getstackfile(KXString(""));
    EXPECT_STREQ(f, "empty");
    delete[] f;
    EXPECT_EQ(stack->getstackfile(KXString("lib")), nullptr);
}

TEST_F(Structure, Mnemonics)
{
    KXButton *b1 = reinterpret_cast<KXButton *>(0x1000);
    KXButton *b2 = reinterpret_cast<KXButton *>(0x2000);
    stack->addmnemonic(b1, 'F');
    stack->addmnemonic(b2, 'f');
    EXPECT_EQ(stack->findmnemonic('f'), b1);
    EXPECT_EQ(stack->findmnemonic('F'), b1);
    EXPECT_EQ(stack->findmnemonic('e'), nullptr);
    stack->deletemnemonic(b1);
    EXPECT_EQ(stack->findmnemonic('f'), b2);
    stack->deletemnemonic(b2);
    EXPECT_EQ(stack->findmnemonic('f'), nullptr);
}

TEST_F(Structure, RenumberMovesCard)
{
    makecards(4);
    auto order = [this]() {
        std::string s;
        KXCard *c = stack->getcards();
        do {
            s += c->getname();
            c = c->next();
        } while (c != stack->getcards());
        return s;
    };
    stack->renumber(cards[3], 1);
    EXPECT_EQ(order(), "c4c1c2c3");
    stack->renumber(cards[3], 3);
    EXPECT_EQ(order(), "c1c2c4c3");
    stack->renumber(cards[0], 99);
    EXPECT_EQ(order(), "c2c4c3c1");
    stack->renumber(cards[2], 0);
    EXPECT_EQ(order(), "c3c2c4c1");
    KXCard stray;
    stack->renumber(&stray, 1); // not a card of this stack
    EXPECT_EQ(order(), "c3c2c4c1");
}

TEST_F(Structure, CheckIdAndStackLookups)
{
    makecards(2);
    KXControl *c = new KXControl;
    stack->appendcontrol(c);
    cards[1]->newcontrol(c, false);
    EXPECT_TRUE(stack->checkid(cards[1]->getid(), c->getid()));
    EXPECT_FALSE(stack->checkid(cards[0]->getid(), c->getid()));
    // No card with that id: the current card (the first) is asked.
    EXPECT_FALSE(stack->checkid(999999, c->getid()));
    stack->setcard(cards[1]);
    EXPECT_TRUE(stack->checkid(999999, c->getid()));

    EXPECT_EQ(stack->findname(CT_STACK, KXString("main")), stack);
    EXPECT_EQ(stack->findname(CT_CARD, KXString("Main")), nullptr);
    EXPECT_EQ(stack->findid(CT_STACK, stack->getid(), false), stack);
    EXPECT_EQ(stack->findid(CT_STACK, stack->getid() + 1, true), nullptr);
}

TEST_F(Structure, ScriptRunAsStack)
{
    KXcmd = const_cast<char *>("kinetrix");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack->setscript("-- nothing but a comment\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kinetrix: Script has no handlers\n");

    EXPECT_TRUE(stack->setscript("on startUp\nput 1 into x\nend startUp"));
    EXPECT_TRUE(stack->getflag(F_SCRIPT));
    EXPECT_STREQ(stack->getscript(), "on startUp\nput 1 into x\nend startUp\n");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack->setscript("on startUp\nput 1 into x\n"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("kinetrix: Script parsing error at line ", 0), 0u) << err;
    KXcmd = nullptr;
}

} // namespace
