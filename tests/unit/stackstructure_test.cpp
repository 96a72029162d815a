// Stack structure and services: counting, card and background lookups by ordinal, id, name and
// number with the navigation restrictions, the first card of an empty stack, clips, editing a
// background, ungrouping, compacting and cloning, fonts, stackFiles, file names, mnemonics,
// renumbering, id checks and scripts run as stacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audioclip.h"
#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "objptr.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "variable.h"
#include "videoclip.h"

#include "support/objecttree.h"

namespace
{

// Gives each test a listed "Home" stack, which is also the default stack, and an empty "Main"
// stack parented to it. Tests fill "Main" through the helpers below, then look things up through
// card(), bg() and count(). The pointers they keep are for comparing: what stays appended to
// "Main" is not deleted by the tests.
class Structure : public ::testing::Test
{
  protected:
    KXStack *home = nullptr;
    KXStack *stack = nullptr;
    // In order of creation, not ring order: after renumber() cards[3] is still the card named c4.
    std::vector<KXCard *> cards;

    void SetUp() override
    {
        // These globals outlive a test, so they are set anew here and do not depend on what ran
        // before. The tool matters because stopedit() selects the edited group under the pointer
        // tool.
        KXlockmessages = false;
        KXnoui = true;
        KXcurtool = T_BROWSE;
        kxtest::openengine(true);
        home = kxtest::liststack("Home");
        // clone() centres its copy over the default stack, so the clone tests place Home to steer
        // the result.
        KXdefaultstackptr = home;
        stack = new KXStack;
        stack->setname_cstring("Main");
        stack->setparent(home);
        KXdispatcher->appendstack(stack);
    }

    void TearDown() override
    {
        // The selection goes before the objects it holds.
        delete KXselected;
        KXselected = nullptr;
        kxtest::closeengine(true);
        // A test may have pointed this at a card on its own stack frame, which is gone by now.
        KXtemplatecard = nullptr;
        freedeleted();
        // ungroup() keeps the emptied groups on this ring for undo. remove() takes the head by
        // reference and moves it on, which is what ends the loop; deleting first would leave the
        // head on freed memory.
        while (KXsavegroupptr != nullptr) {
            KXGroup *g = KXsavegroupptr;
            g->remove(KXsavegroupptr);
            delete g;
        }
        KXcurtool = T_BROWSE;
    }

    // What the main loop deletes after its turn.
    static void freedeleted()
    {
        // Unlinking comes before the delete, so the queue's head is never left on a freed object.
        // stopedit() puts its temporary card here.
        while (KXtodelete != nullptr) {
            KXObject *o = KXtodelete;
            o->remove(KXtodelete);
            delete o;
        }
    }
    // No parent or id is set here; the caller appends the control to a stack or a group.
    KXControl *newcontrol(const char *name, int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        KXControl *c = new KXControl;
        c->setname_cstring(name);
        c->setrect({x, y, w, h});
        return c;
    }
    // The names along a ring of controls.
    static std::string names(KXControl *ring)
    {
        std::string s;
        for (KXControl *c : KXRing(ring)) {
            // A space follows each name, the last one too, so a ring of b1 and b2 reads "b1 b2 ".
            s += c->getname() != nullptr ? c->getname() : "?";
            s += ' ';
        }
        return s;
    }
    // The names of a card's controls, bottom layer first.
    static std::string layers(KXCard *card)
    {
        std::string s;
        // A card keeps its own list of references, so its order can differ from that of the
        // stack's control ring: after the first ungroup below the ring is "x y z h w " and the
        // card "z h w x y ".
        for (KXObjptr *p : KXRing(card->getobjptrs())) {
            KXControl *c = p->getref();
            s += c != nullptr && c->getname() != nullptr ? c->getname() : "?";
            s += ' ';
        }
        return s;
    }

    // n cards named c1..cn.
    void makecards(int n)
    {
        // The first card made is the current one until a test calls setcard(). Call this once per
        // test, as a second call would name its cards from c1 again.
        for (int i = 1; i <= n; i++) {
            KXCard *c = new KXCard;
            c->setname_cstring(("c" + std::to_string(i)).c_str());
            stack->appendcard(c);
            cards.push_back(c);
        }
    }
    // With cardonly false the group counts as a background. Either way it joins the stack's
    // control ring but is on no card until a card's newcontrol() puts it there.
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
    // Counts up to and including stop, or to the end when stop is null: with c1, c2 and c3,
    // stopping at c2 gives 2.
    uint16_t count(Chunk_term kind, KXObject *stop = nullptr)
    {
        // A start value that no test expects, so a count() that leaves it unset shows up.
        uint32_t n = 99;
        EXPECT_TRUE(stack->count(kind, CT_UNDEFINED, stop, n));
        return n;
    }
};

// ---- Cards ----

TEST_F(Structure, CardOrdinalsOverFiveCards)
{
    makecards(5);
    // Number text is a position from 1: "3" is index 2, while "0" and "6" fall outside the five
    // cards. Other text is a name, compared without case. The first card is current, so the
    // previous one is index 4, round the ring.
    struct Case {
        Chunk_term ordinal;
        const char *text;
        int expected; // index into cards, -1 for none
    } cases[] = {
        {CT_FIRST, "", 0},        {CT_SECOND, "", 1},
        {CT_FIFTH, "", 4},        {CT_SIXTH, "", -1},
        {CT_TENTH, "", -1},       {CT_LAST, "", 4},
        {CT_MIDDLE, "", 2},       {CT_EXPRESSION, "1", 0},
        {CT_EXPRESSION, "3", 2},  {CT_EXPRESSION, "0", -1},
        {CT_EXPRESSION, "6", -1}, {CT_EXPRESSION, "c4", 3},
        {CT_EXPRESSION, "C4", 3}, {CT_EXPRESSION, "nothing", -1},
        {CT_THIS, "", 0},         {CT_NEXT, "", 1},
        {CT_PREV, "", 4},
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
        // The pick may differ from call to call, so the loop checks membership over 20 tries and
        // not that each card turns up.
        KXCard *c = card(CT_ANY);
        EXPECT_TRUE(c == cards[0] || c == cards[1] || c == cards[2]);
    }
}

TEST_F(Structure, CardsById)
{
    makecards(3);
    uint32_t id = cards[2]->getid();
    // Ids are given as decimal text; text that is no number, or a number no card has, finds
    // nothing.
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
    // From here the stack counts just c2 and c4. From c2, next passes c3 and previous passes c1
    // and c5, so both reach c4. The number "2" is the second marked card and "3" is past the end.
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
    // setcard() still goes to an unmarked card; the restriction is on lookups and counts.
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
    // The search goes all the way round and comes back to the card it started from, which counts.
    EXPECT_EQ(card(CT_NEXT), cards[1]);
    EXPECT_EQ(card(CT_PREV), cards[1]);
    cards[1]->setmark(false);
    // With no counting card left, the round must end with null instead of going on.
    EXPECT_EQ(card(CT_NEXT), nullptr);
    EXPECT_EQ(card(CT_LAST), nullptr);
}

TEST_F(Structure, BackgroundRestriction)
{
    makecards(4);
    KXGroup *g = newgroup("bg", false);
    cards[1]->newcontrol(g, false);
    cards[2]->newcontrol(g, false);
    // g is on c2 and c3, so these two are the cards that count. Stopping at c3 gives 2 here, and 3
    // once the restriction is cleared and c1 counts again.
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
    // The template is a local object with id 5. The stack must take a copy with an id of its own,
    // or it would hold a card that dies with this test.
    KXCard templ;
    templ.setname_cstring("from template");
    templ.setid(5);
    KXtemplatecard = &templ;
    // The stack's own id is also its counter: a new object gets the next number and the stack's id
    // moves up to it, so both end at before + 1.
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
    // The lookup fills the empty stack before it searches, so even a number that finds nothing
    // leaves one card behind.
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
    // The layers on c1, bottom first, are local, one, two, while the control ring is one, local,
    // two. Because the orders differ, the checks below tell which of them a lookup follows. "This"
    // passes over local, the bottom layer, because it is card-only.
    cards[0]->newcontrol(local, false);
    cards[0]->newcontrol(b1, false);
    cards[0]->newcontrol(b2, false);
    stack->setcard(cards[0]);

    EXPECT_EQ(bg(CT_FIRST), b1);
    // Ordinals count along the stack's control ring and take in card-only groups.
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
    // The card supplies the number, three groups, but the place is counted along the stack's ring:
    // the second group there is local, whereas the card's second layer is one.
    EXPECT_EQ(bg(CT_MIDDLE), local);
    // This background: the current card's first background group (bottom layer first).
    EXPECT_EQ(bg(CT_THIS), b1);
    // Next and previous: the neighbouring groups of that background in the stack's control ring.
    EXPECT_EQ(bg(CT_NEXT), local);
    // Going back from one, the first group of the ring, wraps round to two.
    EXPECT_EQ(bg(CT_PREV), b2);
    EXPECT_EQ(stack->getbackground(CT_FIRST, KXString(""), CT_CARD), nullptr);

    // A card with no groups has no current background and no last one.
    stack->setcard(cards[1]);
    EXPECT_EQ(bg(CT_THIS), nullptr);
    EXPECT_EQ(bg(CT_LAST), nullptr);
    // Counting from the front of the ring does not need the group to be on the current card.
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
    // This group stays off the cards: it counts as a background of the stack but not as a group of
    // the current card, which gives 2 backgrounds and 1 group below.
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
    // The child is counted right after its group: the group is 1, the child 2 and the other
    // control 3.
    EXPECT_EQ(count(CT_LAYER, child), 2);
    EXPECT_EQ(count(CT_GROUP), 1);
    EXPECT_EQ(count(CT_AUDIO_CLIP), 0);
    (void)b2;

    // Stacks are counted among the substacks, so the main stack does not count itself.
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
    // With no control ring at all, count() still returns true and sets 0.
    EXPECT_EQ(count(CT_LAYER), 0);
    EXPECT_EQ(count(CT_BUTTON), 0);
}

// ---- Services ----

TEST_F(Structure, FontTable)
{
    // loadfont() returns the entry's index, and the same name, size and style give the entry
    // already there. The five calls leave four entries.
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
    // Index 40 is past the four entries and gives fixed fallback values instead of failing.
    stack->lookupfontcache(40, name, size, style);
    EXPECT_STREQ(name, "helvetica");
    EXPECT_EQ(size, 14);
    EXPECT_EQ(style, 85);
}

TEST_F(Structure, StackFiles)
{
    // A line splits at its first comma, so "Win,c:stack,2" keeps "c:stack,2" as the file. The
    // blank line and the one without a comma are dropped.
    const char *text = "Lib,lib.stack\n\nnocomma\nOther,/x/other.stack\nWin,c:stack,2";
    stack->setstackfiles(KXString(text));
    KXExecPoint ep;
    stack->getstackfiles(ep);
    const KXString &v = ep.getsvalue();
    EXPECT_EQ(std::string(v.getstring(), v.getlength()),
              "Lib,lib.stack\nOther,/x/other.stack\nWin,c:stack,2");

    // A bare file name is taken from the folder of the stack's own file: "/a/b/" + "lib.stack".
    // The other two files come back as given. Entry names match whole and without case, so "li"
    // finds nothing.
    stack->setfilename("/a/b/main.stack");
    struct Case {
        const char *name;
        const char *file; // null for none
    } cases[] = {
        {"lib", "/a/b/lib.stack"}, {"LIB", "/a/b/lib.stack"}, {"Other", "/x/other.stack"},
        {"win", "c:stack,2"},      {"li", nullptr},           {"", nullptr},
    };
    for (const Case &c : cases) {
        // The caller owns the returned string and frees it with delete[], which does nothing on
        // null.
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
    // Made-up addresses: the test just compares them, so the mnemonic calls must never look inside
    // the control they are given.
    KXControl *b1 = reinterpret_cast<KXControl *>(0x1000);
    KXControl *b2 = reinterpret_cast<KXControl *>(0x2000);
    stack->addmnemonic(b1, 'F');
    stack->addmnemonic(b2, 'f');
    // Both controls have the same letter, as case is ignored. The one added first is found, and
    // deleting it uncovers the second.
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
        for (KXCard *c : KXRing(stack->getcards()))
            s += c->getname();
        return s;
    };
    // Positions count from 1 in the ring without the moved card. Moving c4 to 3 in c4c1c2c3 leaves
    // c1c2c3 and puts c4 in third place, c1c2c4c3. A position past the end means last, and 0 means
    // first.
    stack->renumber(cards[3], 1);
    EXPECT_EQ(order(), "c4c1c2c3");
    stack->renumber(cards[3], 3);
    EXPECT_EQ(order(), "c1c2c4c3");
    stack->renumber(cards[0], 99);
    EXPECT_EQ(order(), "c2c4c3c1");
    stack->renumber(cards[2], 0);
    EXPECT_EQ(order(), "c3c2c4c1");
    // Lives on the test's own frame and is on no ring, so inserting it would leave the stack with
    // a dead card.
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
    // Asks whether the card with the first id shows the control with the second; c is on the
    // second card alone.
    EXPECT_TRUE(stack->checkid(cards[1]->getid(), c->getid()));
    EXPECT_FALSE(stack->checkid(cards[0]->getid(), c->getid()));
    // No card with that id: the current card (the first) is asked.
    EXPECT_FALSE(stack->checkid(999999, c->getid()));
    stack->setcard(cards[1]);
    // The same call as before now gives true, because the card it falls back to has changed.
    EXPECT_TRUE(stack->checkid(999999, c->getid()));

    // The name matches without case, but the stack answers to it when asked for a stack and not
    // for a card.
    EXPECT_EQ(stack->findname(CT_STACK, KXString("main")), stack);
    EXPECT_EQ(stack->findname(CT_CARD, KXString("Main")), nullptr);
    EXPECT_EQ(stack->findid(CT_STACK, stack->getid(), false), stack);
    EXPECT_EQ(stack->findid(CT_STACK, stack->getid() + 1, true), nullptr);
}

TEST_F(Structure, ScriptRunAsStack)
{
    // KXcmd begins the error text, so a known name is set for the checks and cleared at the end.
    // The cast drops const from a literal, so nothing may write through it.
    KXcmd = const_cast<char *>("kinetrix");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack->setscript("-- nothing but a comment\n"));
    // Reading the captured text also ends the capture. GoogleTest allows one capture of stderr at
    // a time, so each start is paired with a read.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kinetrix: Script has no handlers\n");

    EXPECT_TRUE(stack->setscript("on startUp\nput 1 into x\nend startUp"));
    EXPECT_TRUE(stack->getflag(F_SCRIPT));
    // The stored script gains a line end after its last line.
    EXPECT_STREQ(stack->getscript(), "on startUp\nput 1 into x\nend startUp\n");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack->setscript("on startUp\nput 1 into x\n"));
    std::string err = testing::internal::GetCapturedStderr();
    // Without its "end" the handler does not parse. Comparing just the start of the text leaves
    // the reported line number open.
    EXPECT_EQ(err.rfind("kinetrix: Script parsing error at line ", 0), 0u) << err;
    KXcmd = nullptr;
}

// ---- Clips ----

// A stack whose clip rings the test fills directly.
class ClipStack : public KXStack
{
  public:
    // Works on the ring itself, past appendaclip() and appendvclip(), so it must set the id and
    // the parent here. The ring is passed by reference because the first clip becomes its head.
    template <class T> T *add(KXObject *&ring, const char *name)
    {
        T *clip = new T;
        clip->setname_cstring(name);
        clip->setid(newid());
        clip->setparent(this);
        clip->appendto(ring);
        return clip;
    }
    KXAudioClip *addaudio(const char *name) { return add<KXAudioClip>(aclips, name); }
    KXVideoClip *addvideo(const char *name) { return add<KXVideoClip>(vclips, name); }
    // Runs before the KXStack destructor, which then finds both rings empty. The remove calls
    // unlink the clip and move the head on; freeing it is left to the caller.
    ~ClipStack() override
    {
        while (aclips != nullptr) {
            KXObject *c = aclips;
            removeaclip(c);
            delete c;
        }
        while (vclips != nullptr) {
            KXObject *c = vclips;
            removevclip(c);
            delete c;
        }
    }
};

TEST_F(Structure, ClipsByOrdinalIdNameAndNumber)
{
    ClipStack s;
    KXAudioClip *a[3] = {s.addaudio("a1"), s.addaudio("a2"), s.addaudio("a3")};
    KXVideoClip *v = s.addvideo("v1");
    // Kept in a variable because the table holds a pointer into it through c_str(); a temporary
    // string would be gone before the loop.
    std::string a2id = std::to_string(a[1]->getid());
    // Positions and names work as they do for cards, but this, next and previous find nothing.
    struct Case {
        Chunk_term ordinal;
        const char *text;
        int expected; // index into a, -1 for none
    } cases[] = {
        {CT_FIRST, "", 0},        {CT_THIRD, "", 2},        {CT_FOURTH, "", -1},
        {CT_TENTH, "", -1},       {CT_LAST, "", 2},         {CT_MIDDLE, "", 1},
        {CT_EXPRESSION, "1", 0},  {CT_EXPRESSION, "3", 2},  {CT_EXPRESSION, "0", -1},
        {CT_EXPRESSION, "4", -1}, {CT_EXPRESSION, "A2", 1}, {CT_EXPRESSION, "a4", -1},
        {CT_ID, a2id.c_str(), 1}, {CT_ID, "abc", -1},       {CT_ID, "999999", -1},
        {CT_THIS, "", -1},        {CT_NEXT, "", -1},        {CT_PREV, "", -1},
    };
    for (const Case &c : cases) {
        KXObject *expected = c.expected < 0 ? nullptr : a[c.expected];
        EXPECT_EQ(s.getAV(c.ordinal, KXString(c.text), CT_AUDIO_CLIP), expected)
            << "ordinal " << c.ordinal << " text " << c.text;
    }
    for (int i = 0; i < 20; i++) {
        KXObject *any = s.getAV(CT_ANY, KXString(""), CT_AUDIO_CLIP);
        EXPECT_TRUE(any == a[0] || any == a[1] || any == a[2]);
    }
    // Video clips are a ring of their own; other kinds find no clip.
    EXPECT_EQ(s.getAV(CT_FIRST, KXString(""), CT_VIDEO_CLIP), v);
    EXPECT_EQ(s.getAV(CT_LAST, KXString(""), CT_VIDEO_CLIP), v);
    EXPECT_EQ(s.getAV(CT_SECOND, KXString(""), CT_VIDEO_CLIP), nullptr);
    EXPECT_EQ(s.getAV(CT_EXPRESSION, KXString("a1"), CT_VIDEO_CLIP), nullptr);
    EXPECT_EQ(s.getAV(CT_FIRST, KXString(""), CT_CARD), nullptr);

    uint32_t n = 99;
    s.count(CT_AUDIO_CLIP, CT_UNDEFINED, nullptr, n);
    EXPECT_EQ(n, 3);
    s.count(CT_VIDEO_CLIP, CT_UNDEFINED, nullptr, n);
    EXPECT_EQ(n, 1);
}

TEST_F(Structure, RemovingClips)
{
    ClipStack s;
    KXAudioClip *a1 = s.addaudio("a1");
    KXAudioClip *a2 = s.addaudio("a2");
    KXAudioClip *a3 = s.addaudio("a3");
    // Removing unlinks the clip without freeing it, so the test deletes it. a2 comes from the
    // middle of the ring and a1 from its head, which must move on to a3.
    s.removeaclip(a2);
    delete a2;
    EXPECT_EQ(s.getAV(CT_SECOND, KXString(""), CT_AUDIO_CLIP), a3);
    EXPECT_EQ(s.getAV(CT_LAST, KXString(""), CT_AUDIO_CLIP), a3);
    s.removeaclip(a1);
    delete a1;
    EXPECT_EQ(s.getAV(CT_FIRST, KXString(""), CT_AUDIO_CLIP), a3);
    // A clip that is not on the ring leaves it as it is.
    KXAudioClip stray;
    s.removeaclip(&stray);
    KXVideoClip vstray;
    s.removevclip(&vstray);
    uint32_t n = 0;
    s.count(CT_AUDIO_CLIP, CT_UNDEFINED, nullptr, n);
    EXPECT_EQ(n, 1);
    KXVideoClip *v = s.addvideo("v");
    // Taking off the last clip must leave the ring null, or the lookup below would reach a deleted
    // object.
    s.removevclip(v);
    delete v;
    EXPECT_EQ(s.getAV(CT_FIRST, KXString(""), CT_VIDEO_CLIP), nullptr);
}

// ---- Editing a background ----

TEST_F(Structure, EditingABackgroundShowsOnlyItsControlsOnATemporaryCard)
{
    makecards(2);
    // The temporary card made for editing takes its size, 300 by 200, from this rectangle.
    stack->setrect({0, 0, 300, 200});
    KXGroup *g = newgroup("bg", false);
    KXControl *b1 = newcontrol("b1", 10, 10, 20, 20);
    KXControl *b2 = newcontrol("b2", 50, 40, 30, 30);
    g->appendcontrol(b1);
    g->appendcontrol(b2);
    g->computeminrect(false);
    KXControl *other = newcontrol("other", 0, 0, 5, 5);
    stack->appendcontrol(other);
    cards[0]->newcontrol(g, false);
    // This control is on the card and on the ring but outside the group, so editing has something
    // that it must hide.
    cards[0]->newcontrol(other, false);
    cards[1]->newcontrol(g, false);
    // stopedit() selects the group at the end of this test, so a selection has to exist; TearDown
    // frees it.
    KXselected = new KXSellist;

    // A closed stack is not edited.
    stack->startedit(g);
    EXPECT_FALSE(stack->isediting());

    stack->open();
    stack->startedit(g);
    ASSERT_TRUE(stack->isediting());
    // A separate object that borrows the id of the current card, so the id does not tell the two
    // apart; the checks compare pointers.
    KXCard *temp = stack->getcurcard();
    ASSERT_NE(temp, nullptr);
    EXPECT_NE(temp, cards[0]);
    EXPECT_EQ(temp->getid(), cards[0]->getid());
    EXPECT_EQ(stack->getcards(), temp);
    EXPECT_EQ(temp->next(), temp); // the only card
    EXPECT_STREQ(temp->getscript(), "This is not the card script, and all changes to this script\n"
                                    "will be discarded when you stop editing this background.\n");
    EXPECT_NE(temp->getopened(), 0);
    EXPECT_EQ(cards[0]->getopened(), 0);
    EXPECT_EQ(temp->getrect().width, 300);
    EXPECT_EQ(temp->getrect().height, 200);
    // Only the group's controls are the stack's controls and on the card.
    EXPECT_EQ(names(stack->getcontrols()), "b1 b2 ");
    EXPECT_EQ(layers(temp), "b1 b2 ");
    EXPECT_EQ(g->getcontrols(), nullptr);
    EXPECT_EQ(count(CT_LAYER), 2);
    // The group being edited is this background; cards are looked up among the real ones.
    EXPECT_EQ(bg(CT_THIS), g);
    // getcards() gives the temporary ring at this point, yet card lookups still go to the real
    // one.
    EXPECT_EQ(card(CT_FIRST), cards[0]);
    EXPECT_EQ(card(CT_SECOND), cards[1]);

    // On the temporary card b1 goes to the top and moves.
    temp->removecontrol(b1, false, true);
    temp->newcontrol(b1, false);
    b1->setrect({100, 100, 10, 10});

    KXcurtool = T_POINTER;
    stack->stopedit();
    EXPECT_FALSE(stack->isediting());
    EXPECT_EQ(stack->getcurcard(), cards[0]);
    EXPECT_NE(cards[0]->getopened(), 0);
    EXPECT_EQ(stack->getcards(), cards[0]);
    EXPECT_EQ(count(CT_CARD), 2);
    EXPECT_EQ(names(stack->getcontrols()), "bg other ");
    // The children come back in the card's layer order and the rectangle follows them, with the
    // default margins of 4 around them.
    EXPECT_EQ(names(g->getcontrols()), "b2 b1 ");
    EXPECT_EQ(b1->getparent(), g);
    EXPECT_EQ(b2->getparent(), g);
    // b1 now spans 100 to 110 both ways; b2 spans 50 to 80 across and 40 to 70 down. Together they
    // cover 50,40 to 110,110, which is 60 by 70. With 4 more on each side that makes x 46, y 36,
    // width 68 and height 78.
    const KXRectangle &r = g->getrect();
    EXPECT_EQ(r.x, 46);
    EXPECT_EQ(r.y, 36);
    EXPECT_EQ(r.width, 68);
    EXPECT_EQ(r.height, 78);
    // The temporary card and its script go after the turn; the real card's script is untouched.
    EXPECT_EQ(KXtodelete, temp);
    EXPECT_EQ(cards[0]->getscript(), nullptr);
    // With the pointer tool the edited group is selected.
    EXPECT_TRUE(KXselected->isselected(g));
    // Emptying the queue now lets the last check show that a second stopedit() adds nothing to it.
    freedeleted();

    // Stopping again does nothing.
    stack->stopedit();
    EXPECT_EQ(stack->getcurcard(), cards[0]);
    EXPECT_EQ(KXtodelete, nullptr);
}

TEST_F(Structure, EditingAnotherBackgroundStopsTheFirst)
{
    makecards(1);
    KXGroup *g1 = newgroup("g1", false);
    KXGroup *g2 = newgroup("g2", false);
    g1->appendcontrol(newcontrol("x", 0, 0, 10, 10));
    g2->appendcontrol(newcontrol("y", 0, 0, 10, 10));
    cards[0]->newcontrol(g1, false);
    cards[0]->newcontrol(g2, false);
    stack->open();
    stack->startedit(g1);
    KXCard *first = stack->getcurcard();
    // Starting on g2 first ends the edit of g1, whose control x goes back into it. The first
    // temporary card waits in KXtodelete, so its address is not reused and the comparison of the
    // two cards means something.
    stack->startedit(g2);
    EXPECT_EQ(bg(CT_THIS), g2);
    EXPECT_NE(stack->getcurcard(), first);
    EXPECT_EQ(names(stack->getcontrols()), "y ");
    EXPECT_EQ(names(g1->getcontrols()), "x ");
    stack->stopedit();
    EXPECT_EQ(names(g2->getcontrols()), "y ");
    EXPECT_EQ(names(stack->getcontrols()), "g1 g2 ");
    EXPECT_EQ(stack->getcurcard(), cards[0]);
}

// ---- Ungrouping ----

TEST_F(Structure, UngroupPlacesChildrenAtTheGroupsPlaceWithFreshDuplicateIds)
{
    makecards(1);
    // The ungrouped children become the selection, so one has to exist before the call.
    KXselected = new KXSellist;
    // Control ring: g (first), z, h, w.
    KXGroup *g = newgroup("g", true);
    KXControl *z = newcontrol("z", 0, 0, 5, 5);
    stack->appendcontrol(z);
    KXGroup *h = newgroup("h", true);
    KXControl *w = newcontrol("w", 0, 0, 5, 5);
    stack->appendcontrol(w);
    KXControl *x = newcontrol("x", 0, 0, 5, 5);
    // An id of its own, so x causes no report; the expected error text below names the clash of y
    // with z and nothing else.
    x->setid(stack->newid());
    g->appendcontrol(x);
    KXControl *y = newcontrol("y", 0, 0, 5, 5);
    y->setid(z->getid()); // an id the stack already uses
    g->appendcontrol(y);
    h->appendcontrol(newcontrol("p", 0, 0, 5, 5));
    h->appendcontrol(newcontrol("q", 0, 0, 5, 5));
    for (KXControl *c : std::vector<KXControl *>{g, z, h, w})
        cards[0]->newcontrol(c, false);

    uint32_t dupid = z->getid();
    // Read before the call, because ungroup() draws this id from the stack for y.
    uint32_t nextid = stack->getid() + 1;
    testing::internal::CaptureStderr();
    stack->ungroup(g);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: found duplicate id " + std::to_string(dupid) + "\n");
    EXPECT_EQ(y->getid(), nextid);
    EXPECT_EQ(stack->getcontrolid(CT_LAYER, nextid, false), y);
    // In the ring the children take the place of g, here the head. On the card they go above the
    // other layers instead.
    EXPECT_EQ(names(stack->getcontrols()), "x y z h w ");
    EXPECT_EQ(layers(cards[0]), "z h w x y ");
    EXPECT_EQ(x->getparent(), stack);
    EXPECT_TRUE(KXselected->isselected(x));
    EXPECT_TRUE(KXselected->isselected(y));
    // The group is kept for undo, empty and still owned by the stack.
    EXPECT_EQ(KXsavegroupptr, g);
    EXPECT_EQ(g->getcontrols(), nullptr);
    EXPECT_EQ(g->getparent(), stack);

    // A group in the middle of the ring; the selection is the new children only.
    testing::internal::CaptureStderr();
    stack->ungroup(h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // p and q stand where h was, between z and w.
    EXPECT_EQ(names(stack->getcontrols()), "x y z p q w ");
    EXPECT_FALSE(KXselected->isselected(x));
    // Ungrouped groups collect here in the order of the calls, and TearDown frees them.
    EXPECT_EQ(names(KXsavegroupptr), "g h ");
}

TEST_F(Structure, UngroupOfAGroupNotOnTheCurrentCardChangesNothing)
{
    makecards(2);
    KXGroup *g = newgroup("g", true);
    g->appendcontrol(newcontrol("x", 0, 0, 5, 5));
    cards[1]->newcontrol(g, false);
    // g is on the second card while the first is current, so the call must return with the group,
    // the ring and the undo list as they were.
    stack->ungroup(g);
    EXPECT_EQ(names(g->getcontrols()), "x ");
    EXPECT_EQ(names(stack->getcontrols()), "g ");
    EXPECT_EQ(KXsavegroupptr, nullptr);
    // A null group is accepted; the check is just that the call returns.
    stack->ungroup(nullptr);
}

// ---- Compacting ----

TEST_F(Structure, CompactDeletesCardOnlyGroupsNoCardShows)
{
    makecards(2);
    // First on the ring, so deleting it moves the head, while the group named last tests the other
    // end. A group goes when it is card-only and on no card. So background stays although no card
    // shows it, and so does plain, which is no group.
    KXGroup *orphan = newgroup("orphan", true);
    orphan->appendcontrol(newcontrol("inside", 0, 0, 5, 5));
    KXGroup *shown = newgroup("shown", true);
    KXGroup *background = newgroup("background", false);
    KXControl *plain = newcontrol("plain", 0, 0, 5, 5);
    stack->appendcontrol(plain);
    KXGroup *last = newgroup("last", true); // the last of the ring, on no card
    // The first card is current, so the search for users of a group must go past the current card
    // to find this one.
    cards[1]->newcontrol(shown, false);
    // Taken now because compact() deletes the group.
    uint32_t orphanid = orphan->getid();
    (void)background;
    (void)last;

    // The same call compacts substacks too: suborphan goes and subbg stays.
    KXStack *sub = new KXStack;
    sub->setname_cstring("Sub");
    stack->appendsubstack(sub);
    KXCard *subcard = new KXCard;
    sub->appendcard(subcard);
    KXGroup *suborphan = new KXGroup;
    suborphan->setname_cstring("suborphan");
    suborphan->setflag(true, F_GROUP_ONLY);
    sub->appendcontrol(suborphan);
    KXGroup *subbg = new KXGroup;
    subbg->setname_cstring("subbg");
    subbg->setflag(false, F_GROUP_ONLY);
    sub->appendcontrol(subbg);

    // Compacting stops editing first.
    stack->open();
    // During an edit the control ring holds the children of the edited group in place of the real
    // controls, so compact() has to end the edit before it looks for groups.
    stack->startedit(background);
    stack->compact();
    EXPECT_FALSE(stack->isediting());
    EXPECT_EQ(names(stack->getcontrols()), "shown background plain ");
    EXPECT_EQ(stack->getcontrolid(CT_GROUP, orphanid, false), nullptr);
    EXPECT_EQ(names(sub->getcontrols()), "subbg ");
}

// ---- Cloning ----

TEST_F(Structure, CloneIsCentredOnTheDefaultStackAndOffset)
{
    makecards(3);
    home->setrect({100, 100, 400, 300});
    // Both differences are odd, which shows the rounding: -199 / 2 cut toward zero is -99 and
    // would give 231, not 232.
    stack->setrect({0, 0, 201, 101});
    // The handler leaves a mark in the altId of the stack that gets the message.
    stack->setscript("on newStack\nset the altId of me to 7\nend newStack");
    KXStack *copy = stack->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, stack);
    EXPECT_EQ(copy->getparent(), home);
    // The copy is listed with the dispatcher as a main stack, and the test does not delete it.
    EXPECT_TRUE(KXdispatcher->ismainstack(copy));
    EXPECT_STREQ(copy->getname(), "Main");
    uint32_t n = 0;
    copy->count(CT_CARD, CT_UNDEFINED, nullptr, n);
    EXPECT_EQ(n, 3);
    // Centred: left = 100 - floor((201 - 400) / 2) = 200, top = 100 - floor((101 - 300) / 2) =
    // 200; then 32 right and down.
    EXPECT_EQ(copy->getrect().x, 232);
    EXPECT_EQ(copy->getrect().y, 232);
    EXPECT_EQ(copy->getrect().width, 201);
    EXPECT_EQ(copy->getrect().height, 101);
    // "newStack" went to the copy only.
    EXPECT_EQ(copy->getaltid(), 7);
    EXPECT_EQ(stack->getaltid(), 0);
}

TEST_F(Structure, CloneOfAPlacedStackTemplateKeepsItsPlace)
{
    // An x other than 0 is enough for the template to count as placed, even with y at 0.
    stack->setrect({10, 0, 200, 100});
    KXtemplatestack = stack;
    KXStack *copy = stack->clone();
    // Cleared before the ASSERT, which leaves the function on failure and would otherwise pass the
    // pointer on to later tests.
    KXtemplatestack = nullptr;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getrect().x, 10);
    EXPECT_EQ(copy->getrect().y, 0);

    // The template at 0,0 is placed like any stack.
    home->setrect({0, 0, 200, 100});
    // Same size and place as Home, so centring gives 0,0 and the offset makes it 32,32.
    stack->setrect({0, 0, 200, 100});
    KXtemplatestack = stack;
    copy = stack->clone();
    KXtemplatestack = nullptr;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getrect().x, 32);
    EXPECT_EQ(copy->getrect().y, 32);
}

TEST_F(Structure, CloneStopsEditing)
{
    makecards(1);
    KXGroup *g = newgroup("g", false);
    g->appendcontrol(newcontrol("x", 0, 0, 5, 5));
    cards[0]->newcontrol(g, false);
    stack->open();
    stack->startedit(g);
    KXStack *copy = stack->clone();
    EXPECT_FALSE(stack->isediting());
    ASSERT_NE(copy, nullptr);
    // The copy has the group itself, not the loose x, and a single card, so it was made from the
    // real rings once the edit had ended.
    EXPECT_EQ(names(copy->getcontrols()), "g ");
    EXPECT_EQ(copy->getcards()->next(), copy->getcards());
}

// The copy holds copies of the clips, with their ids and names, in their order; the source keeps
// its own.
TEST_F(Structure, CloneCopiesTheClips)
{
    makecards(1);
    KXAudioClip *boing = new KXAudioClip;
    boing->setname_cstring("boing");
    // Gives one clip some content, so the copy can be checked for more than its name and id.
    boing->data = "samples";
    stack->appendaclip(boing);
    KXAudioClip *bell = new KXAudioClip;
    bell->setname_cstring("bell");
    stack->appendaclip(bell);
    KXVideoClip *movie = new KXVideoClip;
    movie->setname_cstring("movie");
    stack->appendvclip(movie);
    KXStack *copy = stack->clone();
    ASSERT_NE(copy, nullptr);
    struct Case {
        Chunk_term kind;
        const char *name;
        KXObject *source;
    } cases[] = {
        {CT_AUDIO_CLIP, "1", boing},
        {CT_AUDIO_CLIP, "2", bell},
        {CT_VIDEO_CLIP, "1", movie},
    };
    // The same position is looked up in both stacks. Ids match across the two, so it is the
    // pointer and the parent that show the copies to be separate objects.
    for (const Case &c : cases) {
        KXObject *copied = copy->getAV(CT_EXPRESSION, KXString(c.name), c.kind);
        ASSERT_NE(copied, nullptr) << c.source->getname();
        EXPECT_NE(copied, c.source);
        EXPECT_EQ(copied->gettype(), c.kind);
        EXPECT_STREQ(copied->getname(), c.source->getname());
        EXPECT_EQ(copied->getid(), c.source->getid());
        EXPECT_EQ(copied->getparent(), copy);
        EXPECT_EQ(stack->getAV(CT_EXPRESSION, KXString(c.name), c.kind), c.source);
    }
    // Two audio clips went in, so a clip in third place would mean that one was copied twice.
    EXPECT_EQ(copy->getAV(CT_EXPRESSION, KXString("3"), CT_AUDIO_CLIP), nullptr);
    EXPECT_EQ(static_cast<KXAudioClip *>(copy->getAV(CT_EXPRESSION, KXString("1"), CT_AUDIO_CLIP))->data,
              "samples");
}

// ---- File names ----

TEST_F(Structure, FileNamesAreNormalisedAsPaths)
{
    // Doubled slashes become one, "." goes, and ".." takes away the folder before it:
    // "//a//b/./c/../d" loses "c/.." and becomes "/a/b/d". At the root ".." has nothing to take
    // and is dropped.
    struct Case {
        const char *given;
        const char *kept;
    } cases[] = {
        {"//a//b/./c/../d", "/a/b/d"}, {"/a/b/../c//main.stack", "/a/c/main.stack"},
        {"/../a.stack", "/a.stack"},   {"/a/b/main.stack", "/a/b/main.stack"},
        {"main.stack", "main.stack"},
    };
    for (const Case &c : cases) {
        stack->setfilename(c.given);
        EXPECT_STREQ(stack->getfilename(), c.kept) << c.given;
    }
    // Setting the name it already has keeps it.
    stack->setfilename(stack->getfilename());
    EXPECT_STREQ(stack->getfilename(), "main.stack");
    stack->setfilename("");
    EXPECT_EQ(stack->getfilename(), nullptr);
}

} // namespace
