// Card navigation of a stack: the close and open messages of a stack with a window, none for a
// stack without one, a handler's navigation winning, new and removed cards, and stepping
// through marked cards.
#include "card.h"
#include "cardlist.h"
#include "dispatch.h"
#include "messagenames.h"
#include "scriptcontext.h"
#include "stack.h"
#include "visualeffects.h"

#include "support/windowdevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using kxtest::CardlistWorld;

std::vector<std::string> g_log;

// A card that logs the messages it gets and may go to another card when it closes.
class LoggingCard : public KXCard
{
  public:
    KXCard *gotoonclose = nullptr;

    Exec_stat handle(Handler_type, const char *mess, KXParameter *, bool, bool) override
    {
        g_log.push_back(std::string(mess) + " " + getname());
        if (gotoonclose != nullptr && strcmp(mess, KXM_close_card) == 0) {
            KXCard *target = gotoonclose;
            gotoonclose = nullptr;
            getstack()->setcard(target);
        }
        return ES_NOT_HANDLED;
    }
};

class StackNavTest : public CardlistWorld
{
  protected:
    void SetUp() override
    {
        CardlistWorld::SetUp();
        g_log.clear();
    }
    std::vector<LoggingCard *> cards(KXStack *s, int n)
    {
        std::vector<LoggingCard *> made;
        for (int i = 1; i <= n; i++) {
            LoggingCard *c = new LoggingCard;
            c->setname_cstring(("c" + std::to_string(i)).c_str());
            s->appendcard(c);
            made.push_back(c);
        }
        return made;
    }
    static std::string log()
    {
        std::string all;
        for (const std::string &l : g_log)
            all += l + ",";
        g_log.clear();
        return all;
    }
};

TEST_F(StackNavTest, AStackWithAWindowClosesTheOldCardAndOpensTheNew)
{
    KXStack *s = newstack("S");
    std::vector<LoggingCard *> c = cards(s, 3);
    ASSERT_TRUE(s->setwindow(reinterpret_cast<KXWindowptr>(0x100)));
    s->open();
    g_log.clear();
    EXPECT_TRUE(s->setcard(c[1]));
    // The old card is closed (which takes its keyboard focus) between the pre-open and open
    // messages of the new one.
    EXPECT_EQ(log(), "closeCard c1,preOpenCard c2,focusOut c1,openCard c2,");
    EXPECT_EQ(s->getcurcard(), c[1]);
    // Going to the current card sends nothing.
    EXPECT_TRUE(s->setcard(c[1]));
    EXPECT_EQ(log(), "");
    // A card of another stack is refused.
    KXStack *t = newstack("T");
    std::vector<LoggingCard *> d = cards(t, 1);
    EXPECT_FALSE(s->setcard(d[0]));
    EXPECT_EQ(s->getcurcard(), c[1]);
    s->close();
}

TEST_F(StackNavTest, WithoutAWindowOrClosedNoCardMessagesAreSent)
{
    KXStack *s = newstack("S");
    std::vector<LoggingCard *> c = cards(s, 3);
    // Closed: the card is just taken.
    EXPECT_TRUE(s->setcard(c[2]));
    EXPECT_EQ(s->getcurcard(), c[2]);
    EXPECT_EQ(c[2]->getopened(), 0);
    s->open();
    g_log.clear();
    // Open without a window: the old card closes (losing the keyboard focus) and the new one
    // opens, with no close or open messages.
    EXPECT_TRUE(s->setcard(c[0]));
    EXPECT_EQ(log(), "focusOut c3,");
    EXPECT_EQ(s->getcurcard(), c[0]);
    EXPECT_NE(c[0]->getopened(), 0);
    EXPECT_EQ(c[2]->getopened(), 0);
    s->close();
}

TEST_F(StackNavTest, ACloseCardHandlerThatGoesElsewhereWins)
{
    KXStack *s = newstack("S");
    std::vector<LoggingCard *> c = cards(s, 3);
    ASSERT_TRUE(s->setwindow(reinterpret_cast<KXWindowptr>(0x100)));
    s->open();
    c[0]->gotoonclose = c[2];
    g_log.clear();
    EXPECT_TRUE(s->setcard(c[1]));
    EXPECT_EQ(s->getcurcard(), c[2]);
    // The second card was never opened.
    EXPECT_EQ(c[1]->getopened(), 0);
    std::string sent = log();
    EXPECT_EQ(sent.find("c2"), std::string::npos) << sent;
    EXPECT_NE(sent.find("openCard c3"), std::string::npos) << sent;
    s->close();
}

TEST_F(StackNavTest, NewCardsGoAfterTheCurrentCardAndRemovedCardsLeaveAReplacement)
{
    KXStack *s = newstack("S");
    std::vector<LoggingCard *> c = cards(s, 3);
    s->setcard(c[0]);
    LoggingCard *added = new LoggingCard;
    added->setname_cstring("new");
    g_log.clear();
    s->appendnewcard(added);
    EXPECT_EQ(s->getcurcard(), added);
    EXPECT_EQ(c[0]->next(), added);
    EXPECT_EQ(added->next(), c[1]);
    EXPECT_EQ(log(), "newCard new,");

    // Removing the current card goes to the next one.
    s->removecard(added);
    EXPECT_EQ(s->getcurcard(), c[1]);
    delete added;

    // The only card of a stack is replaced by a new card.
    KXStack *t = newstack("T");
    std::vector<LoggingCard *> d = cards(t, 1);
    KXrecent->addcard(d[0]);
    KXcstack->pushcard(d[0]);
    t->removecard(d[0]);
    ASSERT_NE(t->getcurcard(), nullptr);
    EXPECT_NE(t->getcurcard(), d[0]);
    EXPECT_EQ(t->getcards(), t->getcurcard());
    EXPECT_EQ(t->getcards()->next(), t->getcards());
    EXPECT_TRUE(KXrecent->isempty());
    EXPECT_TRUE(KXcstack->isempty());
    delete d[0];
}

TEST_F(StackNavTest, FlipStepsThroughMarkedCardsWithWrapAround)
{
    KXStack *s = newstack("S");
    std::vector<LoggingCard *> c = cards(s, 5);
    c[2]->setmark(true);
    c[4]->setmark(true);
    ASSERT_TRUE(s->setwindow(reinterpret_cast<KXWindowptr>(0x100)));
    s->open();
    s->setcard(c[0]);
    g_log.clear();
    s->setmark();
    s->flip(3);
    std::vector<std::string> opened;
    for (const std::string &l : g_log)
        if (l.compare(0, 8, "openCard") == 0)
            opened.push_back(l);
    EXPECT_EQ(opened, (std::vector<std::string>{"openCard c3", "openCard c5", "openCard c3"}));
    EXPECT_TRUE(s->getmarkedonly()); // the marked state is back as it was
    s->clearmark();
    // No card counts: the stepping ends instead of going round for ever.
    c[2]->setmark(false);
    c[4]->setmark(false);
    s->setmark();
    s->flip(2);
    EXPECT_EQ(s->getcurcard(), c[2]);
    s->clearmark();
    s->close();
}

TEST_F(StackNavTest, FlipWithoutStepsPlaysTheQueuedEffectsAndGoesNowhere)
{
    KXStack *s = newstack("S");
    std::vector<LoggingCard *> c = cards(s, 3);
    ASSERT_TRUE(s->setwindow(reinterpret_cast<KXWindowptr>(0x100)));
    s->open();
    s->setcard(c[1]);
    KXU_queueeffect(new KXEffectList);
    KXU_queueeffect(new KXEffectList);
    g_log.clear();
    s->flip(0);
    EXPECT_EQ(KXcur_effects, nullptr); // played (and freed) once
    EXPECT_EQ(s->getcurcard(), c[1]);
    EXPECT_TRUE(g_log.empty());
    s->close();
}

} // namespace
