// The card lists: recording shown cards with its limit and repeats, moving through the list,
// pushing and popping, and entries leaving the lists with their cards and stacks.
#include "cardlist.h"

#include "card.h"
#include "dispatch.h"
#include "execpoint.h"
#include "object.h"
#include "scriptcontext.h"
#include "stack.h"

#include "support/windowdevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using kxtest::CardlistWorld;
using kxtest::newcard;
using kxtest::numberedcards;
using kxtest::text;

class CardlistTest : public CardlistWorld
{
  protected:
    // Window handles here are made-up numbers. Stepping the value before each use gives the stacks
    // of one test different windows: 0x1010 for the first, 0x1020 for the second.
    uintptr_t nextwindow = 0x1000;

    // A stack without a window shows no card and records none: the stacks that record have one.
    void givewindow(KXStack *s)
    {
        nextwindow += 0x10;
        // A failed ASSERT in a helper returns from the helper alone, so the calling test still
        // runs on and reports its own failures after this one.
        ASSERT_TRUE(s->setwindow(reinterpret_cast<KXWindowptr>(nextwindow)));
    }
    // Gives the card names as the list reports them, from the head towards older entries, one per
    // line. A null stack lists every entry; a given stack keeps just the entries for its own
    // cards. The value is turned into a string before it is read.
    static std::string names(KXCardlist *list, KXStack *stack = nullptr)
    {
        KXExecPoint ep;
        list->getnames(stack, ep);
        ep.tos();
        return text(ep.getsvalue());
    }
    // Adds the cards straight to the recent list, so the stacks need neither a window nor to be
    // open. The last card passed ends up at the head.
    static void visit(const std::vector<KXCard *> &cards)
    {
        for (KXCard *c : cards)
            KXrecent->addcard(c);
    }
};

// Forty visits against a limit of 32 push out the first eight, c1 to c8, leaving c40 down to c9.
TEST_F(CardlistTest, KeepsTheThirtyTwoMostRecentNewestFirst)
{
    KXStack *s = newstack("S");
    std::vector<KXCard *> cards = numberedcards(s, 40);
    visit(cards);
    EXPECT_EQ(KXrecent->getcount(), 32);
    std::string expected;
    // Runs from 40 down to 9 inclusive, which is 32 names, with a newline before each name but the
    // first.
    for (int i = 40; i >= 9; i--)
        expected += (i == 40 ? "" : "\n") + std::string("c") + std::to_string(i);
    EXPECT_EQ(names(KXrecent), expected);
    // The oldest entry went first: the one before the newest in ring order is now c9.
    EXPECT_EQ(KXrecent->getrel(1), cards[8]);
}

// A new card is compared with the head alone, not with the whole list. So A, B, A keeps both A
// entries, while A, B, B, A, A loses the second B and the last A and comes to three entries.
TEST_F(CardlistTest, OnlyAnImmediateRepeatIsRefused)
{
    KXStack *s = newstack("S");
    KXCard *a = newcard(s, "A");
    KXCard *b = newcard(s, "B");
    struct Case {
        std::vector<KXCard *> visits;
        const char *names;
        uint16_t count;
    } cases[] = {
        {{a, b, a}, "A\nB\nA", 3},
        {{a, a}, "A", 1},
        {{a, b, b, a, a}, "A\nB\nA", 3},
    };
    for (const Case &c : cases) {
        // Each case needs an empty list with its count at 0, and visit() adds through the global
        // pointer, so the replacement has to be stored there.
        delete KXrecent;
        KXrecent = new KXCardlist;
        visit(c.visits);
        EXPECT_EQ(names(KXrecent), c.names);
        EXPECT_EQ(KXrecent->getcount(), c.count);
    }
}

TEST_F(CardlistTest, LockRecentRecordsNothing)
{
    KXStack *s = newstack("S");
    KXCard *a = newcard(s, "A");
    // The lock is a global flag, not part of the list, so it is cleared again as soon as the
    // refused visit has been made.
    KXlockrecent = true;
    KXrecent->addcard(a);
    KXlockrecent = false;
    EXPECT_TRUE(KXrecent->isempty());
    EXPECT_EQ(KXrecent->getcount(), 0);
    EXPECT_EQ(names(KXrecent), "");
}

// With no entries, lookups give null and moves leave the default stack as it was, still home.
// Pushing a null card adds no entry either.
TEST_F(CardlistTest, EmptyListsGiveNothingAndDoNothing)
{
    EXPECT_EQ(KXrecent->getrel(0), nullptr);
    EXPECT_EQ(KXrecent->getrel(-1), nullptr);
    KXrecent->gorel(-1);
    KXrecent->godirect(true);
    KXrecent->godirect(false);
    KXrecent->pushcard(nullptr);
    EXPECT_TRUE(KXrecent->isempty());
    EXPECT_EQ(KXdefaultstackptr, home);
}

TEST_F(CardlistTest, GetrelCountsAroundTheRingWithoutMoving)
{
    KXStack *s = newstack("S");
    std::vector<KXCard *> c = numberedcards(s, 3); // visited c1, c2, c3: head on c3
    visit(c);
    // Offset 0 is the head, negative offsets go to older entries and positive ones go the other
    // way, wrapping at the ends. With three entries, -3 comes full circle to c3, -4 equals -1 and
    // gives c2, and 1 wraps from the newest to the oldest, c1.
    struct {
        int16_t n;
        KXCard *card;
    } cases[] = {{0, c[2]}, {-1, c[1]}, {-2, c[0]}, {-3, c[2]}, {1, c[0]}, {2, c[1]}, {-4, c[1]}};
    for (auto &k : cases)
        EXPECT_EQ(KXrecent->getrel(k.n), k.card) << k.n;
    EXPECT_EQ(KXrecent->getrel(0), c[2]);
}

TEST_F(CardlistTest, GoingBackMovesTheHeadAndANewVisitGoesInFrontOfIt)
{
    KXStack *s = newstack("S");
    KXCard *a = newcard(s, "A");
    KXCard *b = newcard(s, "B");
    KXCard *c = newcard(s, "C");
    KXCard *d = newcard(s, "D");
    visit({a, b, c});
    // Moving the head reorders nothing. Read from the head towards older entries, the ring was C,
    // B, A and is now B, A, C, which is why C comes last once D is added in front of B.
    KXrecent->gorel(-1);
    EXPECT_EQ(s->getcurcard(), b);
    EXPECT_EQ(KXrecent->getrel(0), b);
    EXPECT_EQ(KXdefaultstackptr, s);
    EXPECT_NE(s->getmode(), WM_CLOSED);
    // Showing B again (as the stack does when it goes to a card) finds it at the head.
    KXrecent->addcard(b);
    EXPECT_EQ(KXrecent->getcount(), 3);
    KXrecent->addcard(d);
    EXPECT_EQ(names(KXrecent), "D\nB\nA\nC");
    KXrecent->gorel(1); // forth from the head D: around the ring to C
    EXPECT_EQ(s->getcurcard(), c);
    KXrecent->gorel(-3); // back three from C: D, B, A
    EXPECT_EQ(s->getcurcard(), a);
}

TEST_F(CardlistTest, StartAndFinish)
{
    KXStack *s = newstack("S");
    KXCard *a = newcard(s, "A");
    KXCard *b = newcard(s, "B");
    KXCard *c = newcard(s, "C");
    visit({a, b, c});
    // The start is remembered apart from the head, so it can still be found after the head has
    // moved. The finish is the entry one step past the start in the older direction, which wraps
    // from A round to C.
    KXrecent->godirect(true);
    EXPECT_EQ(s->getcurcard(), a);
    EXPECT_EQ(KXrecent->getrel(0), a);
    KXrecent->godirect(false);
    EXPECT_EQ(s->getcurcard(), c);
    // Removing the start entry makes the next one (older in ring order) the start.
    KXrecent->deletecard(a);
    KXrecent->godirect(true);
    EXPECT_EQ(s->getcurcard(), c);
    EXPECT_EQ(names(KXrecent), "C\nB");
}

TEST_F(CardlistTest, TrimmingTheStartEntryMakesTheHeadTheStart)
{
    KXStack *s = newstack("S");
    std::vector<KXCard *> c = numberedcards(s, 33);
    visit(c);
    EXPECT_EQ(KXrecent->getcount(), 32);
    // The 33rd visit drops c1, which was the start. The start is then c33, the head, and the
    // finish one step older is c32, not c2 and c33 as visiting order might suggest.
    KXrecent->godirect(true);
    EXPECT_EQ(s->getcurcard(), c[32]);
    KXrecent->godirect(false);
    EXPECT_EQ(s->getcurcard(), c[31]);
}

TEST_F(CardlistTest, PushAndPop)
{
    KXCard *homecard = newcard(home, "H");
    home->setcard(homecard);
    KXStack *s = newstack("S");
    KXCard *a = newcard(s, "A");
    KXCard *b = newcard(s, "B");
    // Popping an empty list gives the home stack's current card, not null, which is why home is
    // given one first.
    EXPECT_EQ(KXcstack->popcard(), homecard);
    KXcstack->pushcard(a);
    KXcstack->pushcard(nullptr);
    KXcstack->pushcard(b);
    // Unlike a visit, pushing the same card twice in a row makes two entries, and each needs its
    // own pop.
    KXcstack->pushcard(b);
    // Pushing leaves the count alone, so it reads 0 with three entries present; isempty() is the
    // test for a pushed list.
    EXPECT_EQ(KXcstack->getcount(), 0);
    EXPECT_EQ(names(KXcstack), "B\nB\nA");
    EXPECT_EQ(KXcstack->popcard(), b);
    EXPECT_EQ(KXcstack->popcard(), b);
    EXPECT_EQ(KXcstack->popcard(), a);
    EXPECT_EQ(KXcstack->popcard(), homecard);
    EXPECT_TRUE(KXcstack->isempty());
}

TEST_F(CardlistTest, PushingHasNoLimit)
{
    KXStack *s = newstack("S");
    KXCard *a = newcard(s, "A");
    // Forty is above the recent list's limit of 32, so a shared limit would show up as a pop
    // giving the wrong card.
    for (int i = 0; i < 40; i++)
        KXcstack->pushcard(a);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(KXcstack->popcard(), a);
    EXPECT_TRUE(KXcstack->isempty());
}

TEST_F(CardlistTest, RemovingACardTakesEveryEntryOfItOutOfBothLists)
{
    KXStack *s = newstack("S");
    KXCard *a = newcard(s, "A");
    KXCard *b = newcard(s, "B");
    KXCard *c = newcard(s, "C");
    visit({a, b, a, c, a});
    KXcstack->pushcard(a);
    KXcstack->pushcard(b);
    KXcstack->pushcard(a);
    EXPECT_EQ(KXrecent->getcount(), 5);
    // From the head the entries are A, C, A, B, A. All three A entries must go, including the
    // head, or the list would keep pointers to a card that is deleted below.
    s->removecard(a);
    EXPECT_EQ(KXrecent->getcount(), 2);
    EXPECT_EQ(names(KXrecent), "C\nB");
    EXPECT_EQ(KXrecent->getrel(0), c); // the head was A: it moved to the next older entry
    EXPECT_EQ(names(KXcstack), "B");
    EXPECT_EQ(KXcstack->getcount(), 0); // the pushed list's count stays 0
    // Removing the card from its stack does not destroy it, so the test has to.
    delete a;
    KXrecent->deletecard(b);
    KXrecent->deletecard(c);
    EXPECT_TRUE(KXrecent->isempty());
    EXPECT_EQ(KXrecent->getcount(), 0);
    // A list that emptied starts afresh.
    KXrecent->addcard(b);
    KXrecent->godirect(true);
    EXPECT_EQ(s->getcurcard(), b);
}

TEST_F(CardlistTest, DestroyingAStackTakesItsCardsOutOfBothLists)
{
    KXStack *s = newstack("S");
    KXStack *t = new KXStack; // a stack of its own, destroyed by the test
    t->setname_cstring("T");
    t->setparent(KXdispatcher);
    KXCard *a = newcard(s, "A");
    KXCard *x = newcard(t, "X");
    KXCard *y = newcard(t, "Y");
    visit({x, a, y, a, x});
    KXcstack->pushcard(x);
    KXcstack->pushcard(a);
    EXPECT_EQ(names(KXrecent, t), "X\nY\nX");
    EXPECT_EQ(names(KXrecent, s), "A\nA");
    // The two A entries, once separated by Y, now stand side by side. Repeats are refused when a
    // card is added, not merged when entries between them leave.
    delete t;
    EXPECT_EQ(KXrecent->getcount(), 2);
    EXPECT_EQ(names(KXrecent), "A\nA");
    EXPECT_EQ(names(KXcstack), "A");
}

TEST_F(CardlistTest, LongIdsAreListedPerEntry)
{
    KXStack *s = newstack("S");
    KXCard *a = newcard(s, "A");
    KXCard *b = newcard(s, "B");
    visit({a, b});
    std::string ids[2];
    // Newest first, to match the order in which the list gives its ids.
    KXCard *cards[2] = {b, a};
    for (int i = 0; i < 2; i++) {
        KXExecPoint ep;
        ASSERT_EQ(cards[i]->getprop(0, P_LONG_ID, ep, KXString("", 0), false), ES_NORMAL);
        ep.tos();
        ids[i] = text(ep.getsvalue());
    }
    KXExecPoint ep;
    KXrecent->getlongids(nullptr, ep);
    ep.tos();
    EXPECT_EQ(text(ep.getsvalue()), ids[0] + "\n" + ids[1]);
    // Without this check, two empty ids would let the comparison above pass.
    EXPECT_FALSE(ids[0].empty());
}

// ---- what feeds the recent-cards list ----

TEST_F(CardlistTest, AnOpenTopLevelStackRecordsTheCardsItShows)
{
    KXStack *s = newstack("S");
    givewindow(s);
    std::vector<KXCard *> c = numberedcards(s, 3);
    // A closed stack only takes the card as current.
    s->setcard(c[1]);
    EXPECT_TRUE(KXrecent->isempty());
    s->setcard(c[0]);
    // Opening records the card that is current at that moment, c1, and not c2, which was set
    // earlier while the stack was closed.
    s->open();
    EXPECT_EQ(names(KXrecent), "c1");
    s->setcard(c[1]);
    s->setcard(c[2]);
    s->setcard(c[2]);
    EXPECT_EQ(names(KXrecent), "c3\nc2\nc1");
    // Going to a card without recording it.
    s->setcard(c[0], false);
    EXPECT_EQ(s->getcurcard(), c[0]);
    EXPECT_EQ(names(KXrecent), "c3\nc2\nc1");
    // Taking the keyboard focus records the current card.
    s->kfocus();
    EXPECT_EQ(names(KXrecent), "c1\nc3\nc2\nc1");
    s->close();
}

TEST_F(CardlistTest, OtherWindowsAndLockRecentRecordNothing)
{
    KXStack *s = newstack("S");
    givewindow(s);
    std::vector<KXCard *> c = numberedcards(s, 2);
    // Set before opening, as the mode checked below is that of the opened window.
    s->setflag(true, WM_PALETTE_STYLE);
    s->open();
    EXPECT_EQ(s->getmode(), WM_PALETTE);
    s->setcard(c[1]);
    s->kfocus();
    EXPECT_TRUE(KXrecent->isempty());
    s->close();

    KXStack *t = newstack("T");
    givewindow(t);
    std::vector<KXCard *> d = numberedcards(t, 2);
    KXlockrecent = true;
    // Both opening and changing cards would record here but for the lock. Once it is cleared, the
    // next card shown is recorded and the earlier ones are not made up for.
    t->open();
    t->setcard(d[1]);
    EXPECT_TRUE(KXrecent->isempty());
    KXlockrecent = false;
    t->setcard(d[0]);
    EXPECT_EQ(names(KXrecent), "c1");
    t->close();
}

TEST_F(CardlistTest, ACantModifyStackRecordsToo)
{
    KXStack *s = newstack("S");
    givewindow(s);
    std::vector<KXCard *> c = numberedcards(s, 2);
    s->setflag(true, F_CANT_MODIFY);
    s->open();
    // A locked top-level window has a mode of its own, so recording must accept this mode as well
    // as the ordinary one.
    EXPECT_EQ(s->getmode(), WM_TOP_LEVEL_LOCKED);
    s->setcard(c[1]);
    EXPECT_EQ(names(KXrecent), "c2\nc1");
    s->close();
}

TEST_F(CardlistTest, GoingThroughTheListRecordsNoNewEntries)
{
    KXStack *s = newstack("S");
    givewindow(s);
    std::vector<KXCard *> c = numberedcards(s, 3);
    s->open();
    s->setcard(c[1]);
    s->setcard(c[2]);
    // The stack is open with a window, so plain setcard calls to c2 and then c1 would bring the
    // list to five entries. Moving through the list must leave it at three.
    KXrecent->gorel(-1);
    EXPECT_EQ(s->getcurcard(), c[1]);
    EXPECT_EQ(KXrecent->getcount(), 3);
    KXrecent->godirect(true);
    EXPECT_EQ(s->getcurcard(), c[0]);
    EXPECT_EQ(KXrecent->getcount(), 3);
    s->close();
}

TEST_F(CardlistTest, RecentCardsAndNamesAsProperties)
{
    KXStack *s = newstack("S");
    givewindow(s);
    std::vector<KXCard *> c = numberedcards(s, 2);
    KXStack *t = newstack("T");
    givewindow(t);
    std::vector<KXCard *> d = numberedcards(t, 1);
    s->open();
    t->open();
    // The visits are S's c1, T's c1, then S's c2. Each property lists just the entries of the
    // stack it is asked of.
    s->setcard(c[1]);
    KXExecPoint ep;
    ASSERT_EQ(s->getprop(0, P_RECENTNAMES, ep, KXString("", 0), false), ES_NORMAL);
    ep.tos();
    EXPECT_EQ(text(ep.getsvalue()), "c2\nc1");
    ASSERT_EQ(t->getprop(0, P_RECENTCARDS, ep, KXString("", 0), false), ES_NORMAL);
    ep.tos();
    // A second value holder, so that the list read above is still there to compare with.
    KXExecPoint id;
    ASSERT_EQ(d[0]->getprop(0, P_LONG_ID, id, KXString("", 0), false), ES_NORMAL);
    id.tos();
    EXPECT_EQ(text(ep.getsvalue()), text(id.getsvalue()));
    // The two c1 entries are different cards with the same name, T's and then S's, so neither is a
    // repeat.
    EXPECT_EQ(names(KXrecent), "c2\nc1\nc1");
    t->close();
    s->close();
}

} // namespace
