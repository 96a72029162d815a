// Cards in memory: the ring of object pointers and layers, relayering, the background offer on
// the message path, background open and close messages between cards, and card deletion.
#include "card.h"
#include "chunk.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "handlercall.h"
#include "messagenames.h"
#include "object.h"
#include "objptr.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"
#include "variable.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

using kxtest::clearlog;
using kxtest::logger;
using kxtest::logtext;
using kxtest::newcard;
using kxtest::setscript;
using kxtest::text;
using kxtest::World;

// Builds a stack "S" holding one closed card "c1" for every test; a test whose behaviour needs an
// open card or stack opens it itself. Tests place controls and groups, act through the card's or a
// group's methods, and compare names, counts or pointers with worked-out values. Script tests
// share one log between handlers and steps, so they call clearlog() before the action whose
// messages they check. The counting fixture extends this one with a fixed tree of nested groups,
// and the lookup tests reuse that same tree, so a change to its order shifts the expected numbers
// in both.
class CardTest : public World
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;

    void SetUp() override
    {
        World::SetUp();
        stack = newstack("S");
        card = newcard(stack, "c1");
    }

    // The names of the controls on the card, bottom layer first.
    std::string layers(KXCard *c)
    {
        // Walks the ring once from the first entry. An entry without a control, or with an unnamed
        // one, prints as "?" and so still shows its place; every entry ends in a comma, as in
        // "a,b,c,".
        std::string s;
        for (KXObjptr *p : KXRing(c->getobjptrs())) {
            KXControl *ctl = p->getref();
            s += ctl != nullptr && ctl->getname() != nullptr ? ctl->getname() : "?";
            s += ",";
        }
        return s;
    }
};

TEST_F(CardTest, NewControlsStackUpAndComeOff)
{
    KXControl *a = newcontrol(stack, card, "a");
    KXControl *b = newcontrol(stack, card, "b");
    KXControl *c = newcontrol(stack, card, "c");
    EXPECT_EQ(layers(card), "a,b,c,");
    EXPECT_TRUE(card->checkid(b->getid()));
    EXPECT_EQ(card->countlayers(), 3);
    // Removal takes b's entry out of the ring but leaves the control itself alive: its id is still
    // read below, and a second removal finds no entry and returns false.
    EXPECT_TRUE(card->removecontrol(b, false, true));
    EXPECT_EQ(layers(card), "a,c,");
    EXPECT_FALSE(card->removecontrol(b, false, true));
    EXPECT_FALSE(card->checkid(b->getid()));
    // resetid renames an entry's id.
    card->resetid(c->getid(), 4711);
    EXPECT_TRUE(card->checkid(4711));
    (void)a;
}

TEST_F(CardTest, OpeningMakesTheCardTheOwnerAndClearsFocus)
{
    KXControl *a = newcontrol(stack, card, "a");
    // The parent is set to the stack by hand, so the check after open() shows that opening itself
    // makes the card the owner, whatever the placement did before.
    a->setparent(stack);
    card->open();
    EXPECT_EQ(a->getparent(), card);
    EXPECT_NE(a->getopened(), 0);
    EXPECT_EQ(card->getkfocusedptr(), nullptr);
    // A control placed on an open card is opened and owned by it; taken off, it goes back to
    // the stack and is closed.
    KXControl *b = new KXControl;
    stack->appendcontrol(b);
    card->newcontrol(b, false);
    EXPECT_EQ(b->getparent(), card);
    EXPECT_NE(b->getopened(), 0);
    // b holds the keyboard focus when it is taken off, so the null focus below shows that
    // removecontrol() drops a focus on the entry it removes instead of keeping a pointer to it.
    card->setkfocused(card->getobjptr(b));
    EXPECT_TRUE(card->removecontrol(b, false, true));
    EXPECT_EQ(card->getkfocusedptr(), nullptr);
    EXPECT_EQ(b->getparent(), stack);
    EXPECT_EQ(b->getopened(), 0);
    card->close();
    EXPECT_EQ(a->getopened(), 0);
}

TEST_F(CardTest, FocusFollowsAClearedEntry)
{
    KXControl *a = newcontrol(stack, card, "a");
    KXObjptr *pa = card->getobjptr(a);
    card->setkfocused(pa);
    card->setmfocused(pa);
    card->setmgrabbed(true);
    // Keyboard focus, mouse focus and grab all hang on the same entry here; one call with the
    // control, not its entry, has to clear the three together.
    card->erasefocus(a);
    EXPECT_EQ(card->getkfocusedptr(), nullptr);
    EXPECT_EQ(card->getmfocusedptr(), nullptr);
    EXPECT_FALSE(card->getmgrabbed());
}

TEST_F(CardTest, CountAndFind)
{
    KXGroup *bg = newgroup(stack, card, "bg", false);
    // Id 0 asks for no particular background, and the second argument asks for marked cards alone.
    // An unmarked card therefore counts for (0, false) but not for (0, true).
    EXPECT_TRUE(card->countme(0, false));
    EXPECT_FALSE(card->countme(0, true));
    card->setmark(true);
    EXPECT_TRUE(card->countme(0, true));
    EXPECT_TRUE(card->countme(bg->getid(), true));
    EXPECT_FALSE(card->countme(bg->getid() + 100, false));
    EXPECT_EQ(card->findid(CT_CARD, card->getid(), false), card);
    // Kind and id must both match: the card's own id asked for as a button finds nothing.
    EXPECT_EQ(card->findid(CT_BUTTON, card->getid(), false), nullptr);
    EXPECT_EQ(card->findname(CT_CARD, KXString("c1")), card);
    EXPECT_EQ(card->findname(CT_CARD, KXString("c2")), nullptr);
    card->resize(300, 200);
    EXPECT_EQ(card->getrect().width, 300);
    EXPECT_EQ(card->getrect().x, 0);
}

TEST_F(CardTest, RelayerMovesControlsBetweenLayers)
{
    newcontrol(stack, card, "a");
    newcontrol(stack, card, "b");
    KXControl *c = newcontrol(stack, card, "c");
    KXControl *d = newcontrol(stack, card, "d");
    // Closed cards cannot relayer.
    EXPECT_FALSE(card->relayer(c, 1));
    card->open();
    // The layer is the place the control ends up in, counted from 1 at the bottom: a moved to 3
    // gives b,c,a,d with a third. Layer 0 lands at the bottom just as 1 does, and 99 among four
    // controls lands at the top.
    struct Case {
        const char *control;
        uint16_t layer;
        const char *after;
    } cases[] = {
        {"c", 1, "c,a,b,d,"},                        // to the bottom
        {"c", 99, "a,b,d,c,"},                       // beyond the top: the top
        {"c", 2, "a,c,b,d,"},  {"a", 3, "b,c,a,d,"}, // after the control now on layer 2
        {"d", 0, "d,a,b,c,"},
    };
    // Indexed by the letter of the name, so "d" gives 'd' - 'a' = 3. The pointers of a and b were
    // not kept when they were made; the loop below finds them by name.
    KXControl *byname[4] = {nullptr, nullptr, c, d};
    // The stack's controls form a circular list with no null end. The loop looks at the head first
    // and stops when next() comes back to it, so it needs at least one control, and strcmp needs
    // each of them to have a name.
    for (KXControl *x = stack->getcontrols();;) {
        if (strcmp(x->getname(), "a") == 0)
            byname[0] = x;
        if (strcmp(x->getname(), "b") == 0)
            byname[1] = x;
        x = x->next();
        if (x == stack->getcontrols())
            break;
    }
    // Reset the order before each case to a, b, c, d.
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.control) + " to " + std::to_string(k.layer));
        // Placing a to d in turn on layers 1 to 4 sorts whatever order the last case left, since
        // each move keeps the lower layers already settled.
        for (uint16_t i = 0; i < 4; i++)
            ASSERT_TRUE(card->relayer(byname[i], (uint16_t)(i + 1)));
        ASSERT_EQ(layers(card), "a,b,c,d,");
        ASSERT_TRUE(card->relayer(byname[k.control[0] - 'a'], k.layer));
        EXPECT_EQ(layers(card), k.after);
    }
    // The relayered control keeps the keyboard focus through its new entry.
    card->setkfocused(card->getobjptr(c));
    ASSERT_TRUE(card->relayer(c, 1));
    // The entry is looked up again after the move, because relayering gives the control another
    // entry and a pointer taken earlier could be the old one.
    EXPECT_EQ(card->getkfocusedptr(), card->getobjptr(c));
    // Still four: the new entry replaces the old one and is not added beside it.
    EXPECT_EQ(card->countlayers(), 4);
    card->close();
}

TEST_F(CardTest, RelayerRefusesGroupedControlsUnlessAllowed)
{
    KXGroup *g = newgroup(stack, card, "g", true);
    KXControl *inner = new KXControl;
    inner->setname_cstring("inner");
    // inner joins the group alone and gets no entry of its own on the card, which is what makes it
    // a grouped control for relayer().
    g->appendcontrol(inner);
    newcontrol(stack, card, "top");
    card->open();
    KXrelayergrouped = false;
    EXPECT_FALSE(card->relayer(inner, 1));
    KXrelayergrouped = true;
    EXPECT_TRUE(card->relayer(inner, 1));
    // The flag is global, so it goes back to false before the checks; left on, it would change
    // what later tests in the same process see.
    KXrelayergrouped = false;
    // Once allowed, inner leaves g for an entry of its own at the bottom. The card becomes its
    // parent, and g, having lost its one child, has a null list head.
    EXPECT_EQ(layers(card), "inner,g,top,");
    EXPECT_EQ(inner->getparent(), card);
    EXPECT_EQ(g->getcontrols(), nullptr);
    card->close();
}

// ---- the message path ----

TEST_F(CardTest, CardOffersMessagesToBackgroundsTopLayerFirst)
{
    // The last argument of newgroup() makes a card-only group when true and a background when
    // false. local lies between the two backgrounds and has a handler too, so its absence from the
    // log shows that card-only groups are skipped.
    KXGroup *bg1 = newgroup(stack, card, "bg1", false);
    KXGroup *local = newgroup(stack, card, "local", true);
    KXGroup *bg2 = newgroup(stack, card, "bg2", false);
    KXControl *b = newcontrol(stack, card, "b");
    card->open();
    // The last argument of logger() lets the handler pass the message on after logging. The
    // stack's handler alone does not pass, so it ends the path and turns the result into
    // ES_NORMAL.
    setscript(card, logger("card", "hello", true));
    setscript(bg1, logger("bg1", "hello", true));
    setscript(bg2, logger("bg2", "hello", true));
    setscript(local, logger("local", "hello", true));
    setscript(stack, logger("stack", "hello", false));
    clearlog();
    EXPECT_EQ(card->message("hello"), ES_NORMAL);
    EXPECT_EQ(logtext(), "card,bg2,bg1,stack,");
    // A control directly on the card: the same path after its own script.
    setscript(b, logger("b", "hello", true));
    clearlog();
    EXPECT_EQ(b->message("hello"), ES_NORMAL);
    EXPECT_EQ(logtext(), "b,card,bg2,bg1,stack,");
    card->close();
}

TEST_F(CardTest, ControlInsideABackgroundReachesItThroughItsOwner)
{
    KXGroup *bg = newgroup(stack, card, "bg", false);
    KXControl *inner = new KXControl;
    bg->appendcontrol(inner);
    card->open();
    setscript(inner, logger("inner", "hello", true));
    setscript(bg, logger("bg", "hello", true));
    setscript(card, logger("card", "hello", true));
    clearlog();
    // The stack is given no handler in this test, so the message is still a pass after the card's
    // handler and comes back as ES_PASS.
    EXPECT_EQ(inner->message("hello"), ES_PASS);
    // The group runs once, as the owner; the card does not offer the message again.
    EXPECT_EQ(logtext(), "inner,bg,card,");
    card->close();
}

TEST_F(CardTest, BackgroundStatuses)
{
    KXGroup *bg1 = newgroup(stack, card, "bg1", false);
    KXGroup *bg2 = newgroup(stack, card, "bg2", false);
    card->open();
    // The top background passes, the other does not handle it: passed.
    setscript(bg2, logger("bg2", "hello", true));
    clearlog();
    // The card has no script yet, so bg2 is the first to run. bg1 is asked after it and has no
    // handler, which must not wipe out the pass already seen.
    EXPECT_EQ(card->handle(HT_MESSAGE, "hello", nullptr, true, true), ES_PASS);
    EXPECT_EQ(logtext(), "bg2,");
    // The card passes, the backgrounds do not handle it, nor does the stack: not handled.
    setscript(bg2, "");
    setscript(card, logger("card", "hello", true));
    clearlog();
    // The card's handler ran and passed, yet the result is ES_NOT_HANDLED: once the backgrounds
    // are offered the message, the outcome of that offer replaces the card's own. The call below
    // without the offer returns the card's ES_PASS.
    EXPECT_EQ(card->handle(HT_MESSAGE, "hello", nullptr, true, true), ES_NOT_HANDLED);
    EXPECT_EQ(logtext(), "card,");
    // Without the background flag the groups are not asked.
    setscript(bg1, logger("bg1", "hello", false));
    clearlog();
    EXPECT_EQ(card->handle(HT_MESSAGE, "hello", nullptr, true, false), ES_PASS);
    EXPECT_EQ(logtext(), "card,");
    // A background that handles it ends the path.
    clearlog();
    // bg2 lies higher and is asked before bg1, but its script was emptied above and leaves no
    // trace in the log. bg1 handles the message without passing, hence ES_NORMAL.
    EXPECT_EQ(card->handle(HT_MESSAGE, "hello", nullptr, true, true), ES_NORMAL);
    EXPECT_EQ(logtext(), "card,bg1,");
    card->close();
}

TEST_F(CardTest, ABackgroundErrorIsNotTurnedIntoAPass)
{
    KXGroup *bg1 = newgroup(stack, card, "bg1", false);
    KXGroup *bg2 = newgroup(stack, card, "bg2", false);
    card->open();
    setscript(bg2, logger("bg2", "hello", true));
    // bg2 has already passed when bg1 throws, so the offer holds both a pass and an error, and the
    // error has to win. The log with bg2 alone also shows that the stack's handler did not run
    // after the throw.
    setscript(bg1, "on hello\nthrow \"x\"\nend hello\n");
    setscript(stack, logger("stack", "hello", false));
    clearlog();
    KXerrorptr = nullptr;
    EXPECT_EQ(card->handle(HT_MESSAGE, "hello", nullptr, true, true), ES_ERROR);
    EXPECT_EQ(logtext(), "bg2,");
    card->close();
}

TEST_F(CardTest, SharedBackgroundsGetNoOpenOrCloseMessages)
{
    KXCard *card2 = newcard(stack, "c2");
    KXGroup *shared = newgroup(stack, card, "shared", false);
    // The same group object gets an entry on both cards, which is what makes it shared; own and
    // other each lie on one card.
    card2->newcontrol(shared, false);
    KXGroup *own = newgroup(stack, card, "own", false);
    KXGroup *other = newgroup(stack, card2, "other", false);
    // The handlers sit on the cards, not on the groups, and log the id passed as the parameter, so
    // the log tells which background each message was about.
    std::string script = "on closeBackground pId\nglobal gLog\nput \"close \" & pId & \",\" after gLog\n"
                         "end closeBackground\n"
                         "on openBackground pId\nglobal gLog\nput \"open \" & pId & \",\" after gLog\n"
                         "end openBackground\n";
    setscript(card, script);
    setscript(card2, script);
    clearlog();
    // The pair plays a move from card to card2. Each call is given the other card and skips the
    // groups that lie on it too, so shared appears in neither half of the log.
    EXPECT_TRUE(card->closebackgrounds(card2));
    EXPECT_TRUE(card2->openbackgrounds(false, card));
    EXPECT_EQ(logtext(),
              "close " + std::to_string(own->getid()) + ",open " + std::to_string(other->getid()) + ",");
    // Without another card every background is told.
    clearlog();
    // Closing runs from the bottom layer up: shared was placed before own and is logged first.
    EXPECT_TRUE(card->closebackgrounds(nullptr));
    EXPECT_EQ(logtext(),
              "close " + std::to_string(shared->getid()) + ",close " + std::to_string(own->getid()) + ",");
}

TEST_F(CardTest, ControlMessagesGoToCardOnlyGroups)
{
    KXGroup *local = newgroup(stack, card, "local", true);
    newgroup(stack, card, "bg", false);
    card->open();
    // The script is set and the log cleared after card->open(), so the two entries checked come
    // from the explicit opencontrols() and closecontrols() calls and not from opening.
    setscript(local,
              logger("local open", "openControl", false) + logger("local close", "closeControl", false));
    clearlog();
    EXPECT_TRUE(card->opencontrols(false));
    EXPECT_TRUE(card->closecontrols());
    EXPECT_EQ(logtext(), "local open,local close,");
    card->close();
}

// ---- deletion ----

TEST_F(CardTest, DeletingRefusedOnACantModifyStack)
{
    KXCard *card2 = newcard(stack, "c2");
    stack->setflag(true, F_CANT_MODIFY);
    // The error text is emptied first so that the number read below comes from this del(). atoi
    // takes the leading digits and stops at the first other character.
    KXeerror->clear();
    EXPECT_FALSE(card2->del());
    EXPECT_EQ(atoi(text(KXeerror->getsvalue()).c_str()), 347);
    EXPECT_EQ(stack->getcardid(card2->getid()), card2);
    // The stack's flag is lifted before the card's own is set, so the second refusal can come from
    // F_CARD_CANT_DELETE alone.
    stack->setflag(false, F_CANT_MODIFY);
    card2->setflag(true, F_CARD_CANT_DELETE);
    EXPECT_FALSE(card2->del());
}

TEST_F(CardTest, DeletingTakesTheCardAndItsControlsOut)
{
    KXCard *card2 = newcard(stack, "c2");
    KXControl *b = newcontrol(stack, card2, "b");
    KXGroup *bg = newgroup(stack, card2, "bg", false);
    // The background now lies on both cards, while b lies on card2 alone; the two are treated
    // differently when card2 goes.
    card->newcontrol(bg, false);
    setscript(card2, logger("closeCard", "closeCard", false) + logger("deleteCard", "deleteCard", false));
    clearlog();
    EXPECT_TRUE(card2->del());
    EXPECT_EQ(logtext(), "closeCard,deleteCard,");
    EXPECT_EQ(stack->getcardid(card2->getid()), nullptr);
    // The card keeps its own control; the background stays with the stack.
    EXPECT_EQ(stack->getcontrolid(CT_LAYER, b->getid(), false), nullptr);
    EXPECT_EQ(stack->getcontrolid(CT_LAYER, bg->getid(), false), bg);
    // CS_OWN_CONTROLS marks that the removed card now holds b, which the stack no longer finds.
    // CS_NO_MESSAGES must be off again, or the card would stay silent if it were used further.
    EXPECT_TRUE(card2->getstate(CS_OWN_CONTROLS));
    EXPECT_FALSE(card2->getstate(CS_NO_MESSAGES));
    // del() takes the card out of the stack but does not free it, so the caller still holds the
    // object and deletes it. The last check shows that the entry of the shared background on the
    // other card outlives this.
    delete card2; // deletes b with it
    EXPECT_TRUE(card->checkid(bg->getid()));
}

} // namespace

namespace
{

// A control of a given kind (button, field ...).
// ---- properties and geometry ----

TEST_F(CardTest, RenamingAnOpenCardReportsNothing)
{
    stack->open();
    // The capture starts after the stack is open, so output from opening is not counted against
    // the rename. GetCapturedStderr() ends the capture and must follow each start.
    testing::internal::CaptureStderr();
    card->setsprop(P_NAME, KXString("renamed"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(card->getname(), "renamed");
    stack->close();
}

TEST_F(CardTest, NumberCountsTheCardsUpToThisOne)
{
    KXCard *c2 = newcard(stack, "c2");
    KXCard *c3 = newcard(stack, "c3");
    // getprop() leaves the number in the execution point, and tos() turns it into a string before
    // its text is read.
    auto number = [](KXCard *c) {
        KXExecPoint ep;
        EXPECT_EQ(c->getprop(0, P_NUMBER, ep, KXString("", 0), false), ES_NORMAL);
        ep.tos();
        return text(ep.getsvalue());
    };
    EXPECT_EQ(number(card), "1");
    EXPECT_EQ(number(c3), "3");
    // Moving c3 to the bottom makes the order c3, c1, c2: c3 becomes 1, and c2, though not touched
    // itself, goes from 2 to 3.
    c3->setsprop(P_LAYER, KXString("bottom"));
    EXPECT_EQ(number(c3), "1");
    EXPECT_EQ(number(c2), "3");
    // A card of no stack has no number.
    KXCard loose;
    EXPECT_EQ(number(&loose), "0");
}

TEST_F(CardTest, FormattedRectOfAnEmptyCardIsItsCentre)
{
    card->resize(400, 300);
    // Half of 400 by 300 gives the point 200,150 with no size. The property lists left, top, right
    // and bottom instead of a size, so the same point appears twice in its text.
    KXRectangle r = card->computecrect();
    EXPECT_EQ(r.x, 200);
    EXPECT_EQ(r.y, 150);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    KXExecPoint ep;
    ASSERT_EQ(card->getprop(0, P_FORMATTEDRECT, ep, KXString("", 0), false), ES_NORMAL);
    ep.tos();
    EXPECT_EQ(text(ep.getsvalue()), "200,150,200,150");
}

TEST_F(CardTest, BorderWidthFollowsShowBorderAndMenuStacks)
{
    KXExecPoint ep;
    ep.setuint(5);
    ASSERT_EQ(card->setprop(0, P_BORDERWIDTH, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    // The width of 5 is stored but reads as 0 until the show border flag is set; setting the flag
    // afterwards brings the stored value back.
    EXPECT_EQ(card->getborderwidth(), 0);
    card->setflag(true, F_CARD_SHOW_BORDER);
    EXPECT_EQ(card->getborderwidth(), 5);
    // A menu stack in the Macintosh look draws its own frame of 3.
    struct MenuStack : public KXStack {
        // Sets the inherited mode directly, so a case can pretend to be any kind of menu without
        // opening a window.
        void setmode(Window_mode m) { mode = m; }
    };
    MenuStack *menu = new MenuStack;
    menu->setparent(KXdispatcher);
    KXCard *mc = newcard(menu, "m");
    mc->setflag(true, F_CARD_SHOW_BORDER);
    // The width 3 needs both look 4 and one of the modes popup, pulldown, option or cascade. A
    // combo or top-level stack in look 4, or a popup in look 5 or 2, falls back to the card's own
    // 2.
    struct Case {
        uint16_t look;
        Window_mode mode;
        uint16_t width;
    } cases[] = {
        {4, WM_POPUP, 3}, {4, WM_PULLDOWN, 3},  {4, WM_OPTION, 3}, {4, WM_CASCADE, 3},
        {4, WM_COMBO, 2}, {4, WM_TOP_LEVEL, 2}, {5, WM_POPUP, 2},  {2, WM_POPUP, 2},
    };
    // The qualified call goes past the card's own getborderwidth() and its menu rule, which pins
    // down the 2 that the cases fall back to.
    ASSERT_EQ(mc->KXObject::getborderwidth(), 2); // a card's own width, as for any object
    for (const Case &c : cases) {
        KXlook = c.look;
        menu->setmode(c.mode);
        EXPECT_EQ(mc->getborderwidth(), c.width) << c.look << " " << c.mode;
    }
    // KXlook is global and the cases leave it at 2, so it is set to 4 again. The mode goes back to
    // closed before the stack is deleted, because no window was ever opened for it.
    KXlook = 4;
    menu->setmode(WM_CLOSED);
    delete menu;
}

TEST_F(CardTest, ClearAboveLooksAtBorderAndHigherControls)
{
    card->resize(100, 100);
    KXControl *a = newcontrol(stack, card, "a");
    KXControl *b = newcontrol(stack, card, "b");
    KXRectangle ra = {10, 10, 20, 20};
    KXRectangle rb = {50, 50, 20, 20};
    a->setrect(ra);
    b->setrect(rb);
    b->setflag(true, F_VISIBLE);
    // ra covers 10 to 30 and stays clear of b, which starts at 50. The rectangle at 40 of size 20
    // reaches 60 and overlaps it. b itself has nothing above, so even the whole card is clear for
    // it.
    EXPECT_TRUE(card->clearabove(a, ra));
    EXPECT_TRUE(card->clearabove(b, KXRectangle{0, 0, 100, 100}));
    EXPECT_FALSE(card->clearabove(a, KXRectangle{40, 40, 20, 20}));
    b->setflag(false, F_VISIBLE);
    EXPECT_TRUE(card->clearabove(a, KXRectangle{40, 40, 20, 20}));
    // With showBorder the rectangle must keep clear of the border.
    card->setflag(true, F_CARD_SHOW_BORDER);
    KXExecPoint ep;
    ep.setuint(2);
    ASSERT_EQ(card->setprop(0, P_BORDERWIDTH, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    // b is hidden by now, so the border alone decides. Width 2 on a card of 100 leaves 2 to 98: a
    // right edge of 2 + 95 = 97 passes, while 2 + 96 = 98 already counts as touching, as does a
    // left edge of 1.
    EXPECT_TRUE(card->clearabove(a, KXRectangle{2, 2, 95, 95}));
    EXPECT_FALSE(card->clearabove(a, KXRectangle{1, 2, 20, 20}));
    EXPECT_FALSE(card->clearabove(a, KXRectangle{2, 2, 96, 20}));
}

// A plain control that reports whatever kind it was built with, so counting and lookup, which go
// by gettype(), can be tested without real buttons or fields.
class KindControl : public KXControl
{
    Chunk_term kind;

  public:
    explicit KindControl(Chunk_term k) : kind(k) {}
    Chunk_term gettype() const override { return kind; }
};

// Holds nine controls that are visited depth first, each group before its children: b1, f1, bg,
// b2, f2, cg, b3, ng, f3. The expected counts, stop positions and ordinals in the tests below
// follow from this order.
class CardCountTest : public CardTest
{
  protected:
    KXControl *b1 = nullptr, *f1 = nullptr, *b2 = nullptr, *f2 = nullptr, *b3 = nullptr, *f3 = nullptr;
    KXGroup *bg = nullptr, *cg = nullptr, *ng = nullptr;

    KXControl *oncard(Chunk_term kind)
    {
        KXControl *c = new KindControl(kind);
        stack->appendcontrol(c);
        card->newcontrol(c, false);
        return c;
    }
    KXControl *ingroup(KXGroup *g, Chunk_term kind)
    {
        KXControl *c = new KindControl(kind);
        // A child joins its group directly and not the stack's list, so its id is drawn from the
        // stack here; lookups by id need each one to be distinct.
        c->setid(stack->newid());
        g->appendcontrol(c);
        return c;
    }

    // Bottom to top: button b1, field f1, background bg {b2, f2}, card group cg {b3, ng {f3}}.
    void SetUp() override
    {
        CardTest::SetUp();
        // Counts made through the stack look at its current card, so the card with the tree has to
        // be that one.
        stack->setcard(card);
        b1 = oncard(CT_BUTTON);
        f1 = oncard(CT_FIELD);
        bg = newgroup(stack, card, "bg", false);
        b2 = ingroup(bg, CT_BUTTON);
        f2 = ingroup(bg, CT_FIELD);
        cg = newgroup(stack, card, "cg", true);
        b3 = ingroup(cg, CT_BUTTON);
        ng = new KXGroup;
        ng->setid(stack->newid());
        // Built by hand instead of through newgroup(), ng needs its card-only flag set here to
        // belong to the card scope.
        ng->setflag(true, F_GROUP_ONLY);
        cg->appendcontrol(ng);
        f3 = ingroup(ng, CT_FIELD);
    }

    // Returns the number counted; reached, when given, receives count()'s own result, which is
    // true if the stop object was met.
    int count(Chunk_term kind, Chunk_term scope, KXObject *stop = nullptr, bool hc = false,
              bool *reached = nullptr)
    {
        // Starts at 99 so that a right answer also proves that the card's count() sets n afresh. A
        // group's count() differs: it adds to what n holds.
        uint32_t n = 99;
        bool r = card->count(kind, scope, stop, n, hc);
        if (reached != nullptr)
            *reached = r;
        return n;
    }
};

TEST_F(CardCountTest, CardCountsControlsOfAKindInAScope)
{
    EXPECT_EQ(count(CT_BUTTON, CT_UNDEFINED), 3);
    EXPECT_EQ(count(CT_FIELD, CT_UNDEFINED), 3);
    // Six plain controls and three groups. In the background scope the three are bg, b2 and f2;
    // the card scope holds the other six.
    EXPECT_EQ(count(CT_LAYER, CT_UNDEFINED), 9);
    EXPECT_EQ(count(CT_GROUP, CT_UNDEFINED), 3);
    EXPECT_EQ(count(CT_SCROLLBAR, CT_UNDEFINED), 0);
    // Background scope: only background groups and what they hold.
    EXPECT_EQ(count(CT_BUTTON, CT_BACKGROUND), 1);
    EXPECT_EQ(count(CT_FIELD, CT_BACKGROUND), 1);
    EXPECT_EQ(count(CT_LAYER, CT_BACKGROUND), 3);
    // Card scope: the controls on the card and card-only groups at any depth.
    EXPECT_EQ(count(CT_BUTTON, CT_CARD), 2);
    EXPECT_EQ(count(CT_FIELD, CT_CARD), 2);
    EXPECT_EQ(count(CT_LAYER, CT_CARD), 6);
    // Counting groups asks every group, whatever the scope.
    EXPECT_EQ(count(CT_GROUP, CT_CARD), 3);
    EXPECT_EQ(count(CT_GROUP, CT_BACKGROUND), 3);
}

TEST_F(CardCountTest, CardCountsUpToTheStopObject)
{
    bool reached = false;
    // The stop object is counted too: b1, f1, bg, b2 and f2 make 5, and stopping at cg makes 6.
    EXPECT_EQ(count(CT_LAYER, CT_UNDEFINED, f2, false, &reached), 5);
    EXPECT_TRUE(reached);
    EXPECT_EQ(count(CT_BUTTON, CT_UNDEFINED, b1, false, &reached), 1);
    EXPECT_TRUE(reached);
    // f2 lies in a background and is left out of the card scope, so f3 is the second field, after
    // f1.
    EXPECT_EQ(count(CT_FIELD, CT_CARD, f3, false, &reached), 2);
    EXPECT_TRUE(reached);
    EXPECT_EQ(count(CT_LAYER, CT_UNDEFINED, cg, false, &reached), 6);
    EXPECT_TRUE(reached);
    // A stop outside the scope is never reached.
    EXPECT_EQ(count(CT_BUTTON, CT_CARD, b2, false, &reached), 2);
    EXPECT_FALSE(reached);
    EXPECT_EQ(count(CT_BUTTON, CT_UNDEFINED, nullptr, false, &reached), 3);
    EXPECT_FALSE(reached);
}

TEST_F(CardCountTest, HyperCardAddressingGivesFieldsTheBackgroundScope)
{
    // Without HyperCard addressing the rule changes nothing.
    EXPECT_EQ(count(CT_FIELD, CT_UNDEFINED, nullptr, true), 3);
    stack->setflag(true, F_HC_ADDRESSING);
    // An unscoped field now means a background field, which leaves f2 alone. An unscoped button
    // means a card button, which leaves b1 and b3 and drops b2.
    EXPECT_EQ(count(CT_FIELD, CT_UNDEFINED, nullptr, true), 1);
    EXPECT_EQ(count(CT_BUTTON, CT_UNDEFINED, nullptr, true), 2);
    // Controls and menus keep no scope; an explicit scope is kept.
    EXPECT_EQ(count(CT_LAYER, CT_UNDEFINED, nullptr, true), 9);
    EXPECT_EQ(count(CT_FIELD, CT_CARD, nullptr, true), 2);
    // Not asked for, the rule is not applied.
    EXPECT_EQ(count(CT_FIELD, CT_UNDEFINED, nullptr, false), 3);
}

TEST_F(CardCountTest, CardWithoutControlsCountsNothing)
{
    KXCard *empty = newcard(stack, "c2");
    // A non-zero start shows that n is written even when there is nothing to count.
    uint32_t n = 7;
    EXPECT_FALSE(empty->count(CT_BUTTON, CT_UNDEFINED, nullptr, n, true));
    EXPECT_EQ(n, 0);
}

TEST_F(CardCountTest, GroupCountsItselfAndItsChildren)
{
    uint32_t n = 0;
    EXPECT_FALSE(bg->count(CT_BUTTON, nullptr, n));
    EXPECT_EQ(n, 1);
    n = 0;
    EXPECT_FALSE(bg->count(CT_LAYER, nullptr, n));
    EXPECT_EQ(n, 3);
    n = 0;
    EXPECT_FALSE(cg->count(CT_FIELD, nullptr, n));
    EXPECT_EQ(n, 1);
    n = 0;
    // The group counts itself as well: cg and the nested ng make 2.
    EXPECT_FALSE(cg->count(CT_GROUP, nullptr, n));
    EXPECT_EQ(n, 2);
    // The count adds to n and stops at the stop object, the group itself included.
    n = 10;
    // Starting from 10, cg makes 11 and b3 makes 12, where the count stops before ng and f3.
    EXPECT_TRUE(cg->count(CT_LAYER, b3, n));
    EXPECT_EQ(n, 12);
    n = 0;
    EXPECT_TRUE(cg->count(CT_LAYER, cg, n));
    EXPECT_EQ(n, 1);
    n = 0;
    EXPECT_TRUE(cg->count(CT_FIELD, f3, n));
    EXPECT_EQ(n, 1);
}

TEST_F(CardCountTest, GroupCountsTheCardsThatHaveIt)
{
    KXCard *c2 = newcard(stack, "c2");
    uint32_t n = 0;
    EXPECT_TRUE(bg->count(CT_CARD, nullptr, n));
    EXPECT_EQ(n, 1);
    c2->newcontrol(bg, false);
    // n still holds 1 from the call before and ends at 2, not 3: counting cards sets n, unlike
    // counting controls, which adds to it.
    EXPECT_TRUE(bg->count(CT_CARD, nullptr, n));
    EXPECT_EQ(n, 2);
    // The restriction is lifted afterwards.
    EXPECT_TRUE(stack->count(CT_CARD, CT_UNDEFINED, nullptr, n));
    EXPECT_EQ(n, 2);
    // c3 does not have bg. The count of 2 above could not tell a lifted restriction from one still
    // in force, since both cards had the group; 3 can.
    newcard(stack, "c3");
    EXPECT_TRUE(stack->count(CT_CARD, CT_UNDEFINED, nullptr, n));
    EXPECT_EQ(n, 3);
}

TEST_F(CardCountTest, ReferencesCountObjects)
{
    KXdefaultstackptr = stack;
    newcard(stack, "c2");
    auto counted = [](KXChunk &ch, Chunk_term kind, Chunk_term scope) {
        KXExecPoint ep;
        EXPECT_EQ(ch.count(kind, scope, ep), ES_NORMAL);
        // Copies by pointer and length, so the value need not end in a zero byte.
        return std::string(ep.getsvalue().sptr, ep.getsvalue().length);
    };
    // Nothing named: the default stack counts, its controls on its current card.
    KXChunk none(0);
    EXPECT_EQ(counted(none, CT_CARD, CT_UNDEFINED), "2");
    EXPECT_EQ(counted(none, CT_BACKGROUND, CT_UNDEFINED), "2");
    EXPECT_EQ(counted(none, CT_BUTTON, CT_UNDEFINED), "3");
    EXPECT_EQ(counted(none, CT_MARKED, CT_UNDEFINED), "0");
    card->setmark(true);
    EXPECT_EQ(counted(none, CT_MARKED, CT_UNDEFINED), "1");
    // Counting marked cards narrows the stack to them for the time of the count; left on, that
    // would hide unmarked cards from later counts.
    EXPECT_FALSE(stack->getmarkedonly());
    // A card counts its controls of the kind and scope.
    KXChunk thiscard(0);
    thiscard.card = new KXCRef;
    thiscard.card->ptype = CT_THIS;
    thiscard.card->otype = CT_CARD;
    EXPECT_EQ(counted(thiscard, CT_BUTTON, CT_CARD), "2");
    EXPECT_EQ(counted(thiscard, CT_FIELD, CT_BACKGROUND), "1");
    EXPECT_EQ(counted(thiscard, CT_LAYER, CT_UNDEFINED), "9");
    EXPECT_EQ(counted(thiscard, CT_MARKED, CT_UNDEFINED), "1");
}

} // namespace

namespace
{

// Controls looked up on the card: the tree of CardCountTest, bottom to top: button b1, field f1,
// background bg {b2, f2}, card group cg {b3, ng {f3}}.
using CardLookupTest = CardCountTest;

TEST_F(CardLookupTest, ByOrdinalInAScope)
{
    // Ordinals run on from CT_FIRST, so CT_FIRST + 2 is the third: b3 among the buttons. The
    // middle of f1, f2, f3 is f2. The last group is ng even in the background scope, because
    // groups are looked up whatever the scope.
    struct Case {
        Chunk_term position;
        Chunk_term kind;
        Chunk_term scope;
        int expected; // index into the controls below, -1 for none
    } cases[] = {
        {CT_FIRST, CT_BUTTON, CT_UNDEFINED, 0},
        {Chunk_term(CT_FIRST + 1), CT_BUTTON, CT_UNDEFINED, 2},
        {Chunk_term(CT_FIRST + 2), CT_BUTTON, CT_UNDEFINED, 4},
        {Chunk_term(CT_FIRST + 3), CT_BUTTON, CT_UNDEFINED, -1},
        {CT_LAST, CT_FIELD, CT_UNDEFINED, 5},
        {CT_MIDDLE, CT_FIELD, CT_UNDEFINED, 3},
        {CT_FIRST, CT_BUTTON, CT_BACKGROUND, 2},
        {CT_LAST, CT_BUTTON, CT_CARD, 4},
        {Chunk_term(CT_FIRST + 1), CT_FIELD, CT_CARD, 5},
        {CT_FIRST, CT_SCROLLBAR, CT_UNDEFINED, -1},
        {CT_LAST, CT_SCROLLBAR, CT_UNDEFINED, -1},
        {CT_ANY, CT_SCROLLBAR, CT_UNDEFINED, -1},
        {CT_FIRST, CT_GROUP, CT_UNDEFINED, 6},
        {CT_LAST, CT_GROUP, CT_BACKGROUND, 8},
        {Chunk_term(CT_FIRST + 4), CT_LAYER, CT_UNDEFINED, 3},
        {CT_THIS, CT_BUTTON, CT_UNDEFINED, -1},
        {CT_FIRST, CT_CARD, CT_UNDEFINED, -1},
    };
    // Plain controls first, then the groups, so an expected index is not a layer: 3 is f2 and 8 is
    // ng.
    KXControl *controls[] = {b1, f1, b2, f2, b3, f3, bg, cg, ng};
    for (const Case &c : cases) {
        KXControl *found = card->getchild(c.position, KXString(""), c.kind, c.scope);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : controls[c.expected])
            << c.position << " " << c.kind << " " << c.scope;
    }
}

TEST_F(CardLookupTest, AnyPicksOneOfTheKind)
{
    // The pick is random, so each draw is checked for being one of the three buttons; the test
    // does not ask that all of them turn up.
    for (int i = 0; i < 20; i++) {
        KXControl *found = card->getchild(CT_ANY, KXString(""), CT_BUTTON, CT_UNDEFINED);
        EXPECT_TRUE(found == b1 || found == b2 || found == b3);
    }
}

TEST_F(CardLookupTest, ByIdByNameAndByNumber)
{
    b3->setname_cstring("three");
    char id[16];
    snprintf(id, sizeof id, "%u", f3->getid());
    // Id, kind and scope must all agree. f3 lies in a card-only group, so the background scope
    // misses it, and asking for a button with its id misses it as well.
    EXPECT_EQ(card->getchild(CT_ID, KXString(id), CT_FIELD, CT_UNDEFINED), f3);
    EXPECT_EQ(card->getchild(CT_ID, KXString(id), CT_FIELD, CT_BACKGROUND), nullptr);
    EXPECT_EQ(card->getchild(CT_ID, KXString(id), CT_BUTTON, CT_UNDEFINED), nullptr);
    EXPECT_EQ(card->getchild(CT_ID, KXString("x"), CT_FIELD, CT_UNDEFINED), nullptr);
    EXPECT_EQ(card->getchild(CT_EXPRESSION, KXString("three"), CT_BUTTON, CT_UNDEFINED), b3);
    EXPECT_EQ(card->getchild(CT_EXPRESSION, KXString("three"), CT_BUTTON, CT_BACKGROUND), nullptr);
    // Text that is a number is taken as a position from 1, so "2" is b2. With three buttons, "0"
    // and "4" fall outside the range and find nothing.
    EXPECT_EQ(card->getchild(CT_EXPRESSION, KXString("2"), CT_BUTTON, CT_UNDEFINED), b2);
    EXPECT_EQ(card->getchild(CT_EXPRESSION, KXString("0"), CT_BUTTON, CT_UNDEFINED), nullptr);
    EXPECT_EQ(card->getchild(CT_EXPRESSION, KXString("4"), CT_BUTTON, CT_UNDEFINED), nullptr);
    // A card without controls has none.
    KXCard *empty = newcard(stack, "e");
    EXPECT_EQ(empty->getchild(CT_FIRST, KXString(""), CT_BUTTON, CT_UNDEFINED), nullptr);
}

TEST_F(CardLookupTest, ByIdReachesTheControlsOfItsBackgroundBeingEdited)
{
    // Both cards get ids of their own, since the temporary card used in editing is matched to its
    // card by id; equal ids would make the last check on other meaningless.
    card->setid(stack->newid());
    KXCard *other = newcard(stack, "c2");
    other->setid(stack->newid());
    other->newcontrol(bg, false);
    char id[16];
    snprintf(id, sizeof id, "%u", b2->getid());
    stack->open();
    stack->startedit(bg);
    ASSERT_TRUE(stack->isediting());
    // The background's children lie on the temporary card that carries this card's id.
    EXPECT_EQ(card->getchild(CT_ID, KXString(id), CT_BUTTON, CT_UNDEFINED), b2);
    EXPECT_EQ(card->getchild(CT_ID, KXString(id), CT_FIELD, CT_UNDEFINED), nullptr);
    // Another card showing the same background is not the one being edited.
    EXPECT_EQ(other->getchild(CT_ID, KXString(id), CT_BUTTON, CT_UNDEFINED), nullptr);
    stack->stopedit();
    // After editing the background is found through its own entry again.
    EXPECT_EQ(card->getchild(CT_ID, KXString(id), CT_BUTTON, CT_UNDEFINED), b2);
    // b1 and f1 have no names and print as "?". bg is back between them and cg, on the layer it
    // had before editing.
    EXPECT_EQ(layers(card), "?,?,bg,cg,");
    // The temporary card waits for the main loop's turn to be freed: free it here.
    while (KXtodelete != nullptr) {
        // The head is kept in o because remove() takes it off the list and moves KXtodelete on.
        // Deleting it first would leave the list pointing at freed memory.
        KXObject *o = KXtodelete;
        o->remove(KXtodelete);
        delete o;
    }
}

TEST_F(CardLookupTest, HyperCardAddressingScopesFieldsToBackgroundsAndButtonsToTheCard)
{
    stack->setflag(true, F_HC_ADDRESSING);
    // f1 lies lower but is on the card itself, so the first unscoped field is f2. In the same way
    // the last button is b3, with b2 passed over.
    EXPECT_EQ(card->getchild(CT_FIRST, KXString(""), CT_FIELD, CT_UNDEFINED), f2);
    EXPECT_EQ(card->getchild(CT_EXPRESSION, KXString("1"), CT_BUTTON, CT_UNDEFINED), b1);
    EXPECT_EQ(card->getchild(CT_LAST, KXString(""), CT_BUTTON, CT_UNDEFINED), b3);
    // A scope given, or the control kind, keeps its meaning.
    EXPECT_EQ(card->getchild(CT_FIRST, KXString(""), CT_FIELD, CT_CARD), f1);
    // The second layer is f1, straight after b1, just as without HyperCard addressing.
    EXPECT_EQ(card->getchild(Chunk_term(CT_FIRST + 1), KXString(""), CT_LAYER, CT_UNDEFINED), f1);
}

} // namespace
