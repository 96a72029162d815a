// The stack list (window order, top stack, lookups, accelerators, mnemonics, reshuffling,
// destruction), the selection (adding, removing, clearing, layer order, drags, deletion) and
// the undo list (records, replay order, freeing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card.h"
#include "control.h"
#include "devicehooks.h"
#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "group.h"
#include "messagenames.h"
#include "objptr.h"
#include "osservices.h"
#include "pendingmessages.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "stacklist.h"
#include "uidc.h"
#include "undolist.h"
#include "variable.h"

#include "support/objecttree.h"

namespace
{

// A stack whose window mode the test sets.
class ModeStack : public KXStack
{
  public:
    explicit ModeStack(const char *n, Window_mode m = WM_TOP_LEVEL)
    {
        setname_cstring(n);
        mode = m;
    }
    void setmode(Window_mode m) { mode = m; }
};

// A control that logs its undo calls and destruction, and agrees to be deleted.
std::vector<std::string> gEvents;
class UndoControl : public KXControl
{
  public:
    explicit UndoControl(const char *n) { setname_cstring(n); }
    ~UndoControl() override { gEvents.push_back(std::string("destroy ") + getname()); }
    void undo(_Ustruct *us) override
    {
        gEvents.push_back(std::string("undo ") + getname() + " " + std::to_string(us->type));
        if (us->type == UT_MOVE) {
            KXRectangle r = rect;
            r.x = (int16_t)(r.x - us->ud.deltas.dx);
            r.y = (int16_t)(r.y - us->ud.deltas.dy);
            rect = r;
            us->ud.deltas.dx = (int16_t)-us->ud.deltas.dx;
            us->ud.deltas.dy = (int16_t)-us->ud.deltas.dy;
        }
    }
    void freeundo(_Ustruct *) override { gEvents.push_back(std::string("free ") + getname()); }
    bool del() override
    {
        KXCard *card = getcard();
        if (card != nullptr)
            card->removecontrol(this, false, true);
        getstack()->removecontrol(this);
        return true;
    }
    void moveto(int16_t x, int16_t y)
    {
        rect.x = x;
        rect.y = y;
    }
};

class World : public ::testing::Test
{
  protected:
    KXStack *home = nullptr;

    void SetUp() override
    {
        KXlockmessages = false;
        KXnoui = true;
        KXcurtool = T_BROWSE;
        kxtest::openengine(true);
        home = kxtest::liststack("Home");
        KXdefaultstackptr = home;
        KXstacks = new KXStacklist;
        KXtodestroy = new KXStacklist;
        KXundos = new KXUndolist;
        KXselected = new KXSellist;
        KXtopstackptr = nullptr;
        gEvents.clear();
    }

    void TearDown() override
    {
        delete KXselected;
        KXselected = nullptr;
        delete KXundos;
        KXundos = nullptr;
        delete KXstacks;
        delete KXtodestroy;
        KXstacks = KXtodestroy = nullptr;
        kxtest::closeengine(true);
        KXtopstackptr = nullptr;
    }

    // A main stack owned by home with one card.
    ModeStack *newstack(const char *name, Window_mode m = WM_TOP_LEVEL)
    {
        ModeStack *s = new ModeStack(name, m);
        s->setparent(home);
        KXdispatcher->appendstack(s);
        s->appendcard(new KXCard);
        return s;
    }
    UndoControl *newcontrol(KXStack *stack, const char *name, int16_t x = 0, int16_t y = 0)
    {
        UndoControl *c = new UndoControl(name);
        c->moveto(x, y);
        stack->appendcontrol(c);
        stack->getcurcard()->newcontrol(c, false);
        return c;
    }
    std::string order(KXStacklist *list)
    {
        std::string s;
        for (uint16_t i = 1; KXStack *st = list->getstack(i); i++)
            s += std::string(st->getname()) + ",";
        return s;
    }
};

// ---- Stack list ----

TEST_F(World, AddBringsToFrontAndTopStackTakesLowestMode)
{
    ModeStack *edit = newstack("edit", WM_TOP_LEVEL);
    ModeStack *pal = newstack("pal", WM_PALETTE);
    KXstacks->add(edit);
    KXstacks->add(pal);
    EXPECT_EQ(order(KXstacks), "pal,edit,");
    // The palette is in front, yet the editable stack is the top stack.
    EXPECT_EQ(KXtopstackptr, edit);

    ModeStack *modeless = newstack("modeless", WM_MODELESS);
    ModeStack *dialog = newstack("dialog", WM_MODAL);
    KXstacks->remove(edit);
    KXstacks->remove(pal);
    EXPECT_TRUE(KXstacks->getrestacked());
    KXstacks->add(modeless);
    KXstacks->add(dialog);
    EXPECT_EQ(KXtopstackptr, modeless);

    // Iconified stacks come after every open window mode below 12; closed stacks never count.
    ModeStack *icon = newstack("icon", WM_ICONIC);
    ModeStack *closed = newstack("closed", WM_CLOSED);
    KXstacks->add(icon);
    KXstacks->add(closed);
    EXPECT_EQ(KXtopstackptr, modeless);
    KXstacks->remove(modeless);
    KXstacks->remove(dialog);
    EXPECT_EQ(KXtopstackptr, icon);
    KXstacks->remove(icon);
    EXPECT_EQ(KXtopstackptr, nullptr);
    KXstacks->remove(closed);
    EXPECT_TRUE(KXstacks->isempty());
    EXPECT_EQ(KXtopstackptr, nullptr);
}

TEST_F(World, RemovingFrontStackPicksNextOfLowestMode)
{
    ModeStack *a = newstack("a");
    ModeStack *b = newstack("b", WM_PALETTE);
    ModeStack *c = newstack("c");
    KXstacks->add(a);
    KXstacks->add(b);
    KXstacks->add(c);
    EXPECT_EQ(order(KXstacks), "c,b,a,");
    EXPECT_EQ(KXtopstackptr, c);
    KXstacks->remove(c);
    EXPECT_EQ(KXtopstackptr, a);
    // Raising brings a stack to the front; a locked top changes nothing.
    KXstacks->setlocktop(true);
    KXstacks->top(a);
    EXPECT_EQ(order(KXstacks), "b,a,");
    KXstacks->setlocktop(false);
    KXstacks->top(a);
    EXPECT_EQ(order(KXstacks), "a,b,");
}

TEST_F(World, GetStackByNumberSkipsMenuPanels)
{
    ModeStack *a = newstack("a");
    ModeStack *b = newstack("b");
    KXstacks->add(a);
    KXstacks->add(b);
    EXPECT_EQ(KXstacks->getstack(0), b);
    EXPECT_EQ(KXstacks->getstack(1), b);
    EXPECT_EQ(KXstacks->getstack(2), a);
    EXPECT_EQ(KXstacks->getstack(3), nullptr);
    KXStacklist empty;
    EXPECT_EQ(empty.getstack(1), nullptr);

    // A button's menu panel and the tooltip are not listed for scripts.
    class Button : public KXControl
    {
      public:
        Chunk_term gettype() const override { return CT_BUTTON; }
    } button;
    ModeStack panel("panel", WM_PULLDOWN);
    panel.setparent(&button);
    ModeStack tip("tip", WM_TOOLTIP);
    tip.setparent(home);
    KXstacks->add(&panel);
    EXPECT_EQ(KXstacks->getstack(1), nullptr);
    KXstacks->add(&tip);
    EXPECT_EQ(KXstacks->getstack(1), nullptr);

    KXExecPoint ep;
    EXPECT_EQ(KXstacks->stackprops(ep, P_SHORT_NAME), ES_NORMAL);
    const KXString &v = ep.getsvalue();
    EXPECT_EQ(std::string(v.getstring(), v.getlength()), "b\na");
    KXstacks->remove(&panel);
    KXstacks->remove(&tip);
}

// The screen device follows the window order of the open stacks' list, KXstacks, and of no other
// list: a raised window finds the palettes it must stay behind; with no list no stack is open.
TEST_F(World, TheScreenDeviceFollowsTheOpenStacksList)
{
    ModeStack *a = newstack("a");
    ModeStack *pal = newstack("pal", WM_PALETTE);
    ModeStack *b = newstack("b");
    ModeStack *gone = newstack("gone");
    KXstacks->add(a);
    KXstacks->add(pal);
    KXstacks->add(b);
    KXtodestroy->add(gone);
    EXPECT_EQ(KXwindoworderhooks.order(), (std::vector<KXStack *>{b, pal, a}));
    EXPECT_EQ(KXwindoworderhooks.getstack(1), b);
    EXPECT_EQ(KXwindoworderhooks.getstack(2), pal);
    EXPECT_EQ(KXwindoworderhooks.getstack(4), nullptr);
    // b's window raised: the palette comes back to the front, and b goes behind it.
    EXPECT_EQ(KXwindoworderhooks.restack(b), pal);
    EXPECT_EQ(order(KXstacks), "pal,b,a,");

    KXStacklist *open = KXstacks;
    KXstacks = nullptr;
    EXPECT_TRUE(KXwindoworderhooks.order().empty());
    EXPECT_EQ(KXwindoworderhooks.getstack(1), nullptr);
    EXPECT_EQ(KXwindoworderhooks.restack(a), nullptr);
    KXstacks = open;
    KXtodestroy->remove(gone);
}

TEST_F(World, AcceleratorsAndMnemonics)
{
    ModeStack *a = newstack("a");
    ModeStack *b = newstack("b");
    KXControl *ba = newcontrol(a, "ba");
    KXControl *bb = newcontrol(b, "bb");

    KXstacks->addaccelerator(ba, a, 'x', 2);
    KXstacks->addaccelerator(ba, b, 'y', 2);
    KXstacks->addaccelerator(bb, b, 'z', 2);
    EXPECT_EQ(KXstacks->getnaccels(), 3);
    KXstacks->deleteaccelerator(ba, b);
    ASSERT_EQ(KXstacks->getnaccels(), 2);
    EXPECT_EQ(KXstacks->getaccel(0)->key, 'x');
    EXPECT_EQ(KXstacks->getaccel(1)->key, 'z');
    KXstacks->changeaccelerator(bb, 'q', 6);
    EXPECT_EQ(KXstacks->getaccel(1)->key, 'q');
    EXPECT_EQ(KXstacks->getaccel(1)->mods, 6);
    KXstacks->deleteaccelerator(bb, nullptr);
    KXstacks->changeaccelerator(bb, 'w', 2); // no entry: one for the button's stack
    ASSERT_EQ(KXstacks->getnaccels(), 2);
    EXPECT_EQ(KXstacks->getaccel(1)->stack, b);
    KXstacks->addaccelerator(ba, a, 'v', 2);
    KXstacks->deleteaccelerator(ba, nullptr); // every entry of the button
    ASSERT_EQ(KXstacks->getnaccels(), 1);
    EXPECT_EQ(KXstacks->getaccel(0)->button, bb);
    EXPECT_EQ(KXstacks->getaccel(5), nullptr);

    // Mnemonics: no open stack finds nothing; then the front stack's button first.
    KXstacks->addmenu(ba, 'F');
    KXstacks->addmenu(bb, 'f');
    EXPECT_EQ(KXstacks->findmnemonic('f'), nullptr);
    KXstacks->add(a);
    KXstacks->add(b);
    EXPECT_EQ(KXstacks->findmnemonic('F'), bb);
    KXstacks->top(a);
    EXPECT_EQ(KXstacks->findmnemonic('f'), ba);
    KXstacks->deletemenu(ba);
    EXPECT_EQ(KXstacks->findmnemonic('f'), bb);
    EXPECT_EQ(KXstacks->findmnemonic('g'), nullptr);
    EXPECT_EQ(KXstacks->getnmenus(), 1);
}

TEST_F(World, Reshuffle)
{
    KXStacklist list;
    EXPECT_EQ(list.reshuffle(nullptr), nullptr);
    ModeStack *front = newstack("front", WM_PALETTE);
    list.add(front);
    EXPECT_EQ(list.reshuffle(nullptr), front);
    ModeStack *mid = newstack("mid", WM_MODELESS);
    ModeStack *back = newstack("back", WM_TOP_LEVEL);
    list.add(mid);
    list.add(back); // front, mid, back (front first)
    // The front stack: the back stack at once.
    EXPECT_EQ(list.reshuffle(front), back);
    // From the back stack the walk starts at mid (mode 3 > 1).
    EXPECT_EQ(list.reshuffle(back), mid);
    // From mid the walk starts at front (mode 4 > 3).
    EXPECT_EQ(list.reshuffle(mid), front);
    // Nothing higher than a modal mode: the back stack.
    mid->setmode(WM_MODAL);
    EXPECT_EQ(list.reshuffle(mid), back);
}

TEST_F(World, HidePalettesAndDestroy)
{
    ModeStack *a = newstack("a");
    KXstacks->add(a);
    KXstacks->remove(a);
    EXPECT_TRUE(KXstacks->getrestacked());
    KXstacks->hidepalettes(true);
    EXPECT_FALSE(KXstacks->getactive());
    EXPECT_TRUE(KXstacks->getrestacked()); // an empty list keeps the flag
    KXstacks->add(a);
    KXstacks->hidepalettes(false);
    EXPECT_TRUE(KXstacks->getactive());
    EXPECT_FALSE(KXstacks->getrestacked());
    KXstacks->remove(a);

    // A closed main stack with destroyStack set is queued once and destroyed.
    a->setflag(true, F_DESTROY_STACK);
    a->checkdestroy();
    a->checkdestroy();
    EXPECT_EQ(KXtodestroy->getstack(1), a);
    EXPECT_EQ(KXtodestroy->getstack(2), nullptr);
    KXtodestroy->destroy();
    EXPECT_TRUE(KXtodestroy->isempty());
    EXPECT_FALSE(KXdispatcher->ismainstack(a));

    // The home stack and open stacks are never queued.
    home->setflag(true, F_DESTROY_STACK);
    home->checkdestroy();
    EXPECT_TRUE(KXtodestroy->isempty());
}

TEST_F(World, CloseAllEmptiesTheList)
{
    ModeStack *a = newstack("a");
    ModeStack *b = newstack("b");
    a->open();
    b->open();
    KXstacks->add(a);
    KXstacks->add(b);
    KXstacks->closeall();
    EXPECT_TRUE(KXstacks->isempty());
    EXPECT_EQ(a->getopened(), 0);
    EXPECT_EQ(b->getopened(), 0);
}

// ---- Selection ----

TEST_F(World, SelectionAddRemoveClear)
{
    ModeStack *a = newstack("a");
    ModeStack *b = newstack("b");
    UndoControl *c1 = newcontrol(a, "c1");
    UndoControl *c2 = newcontrol(a, "c2");
    UndoControl *c3 = newcontrol(b, "c3");

    KXselected->add(c1);
    KXselected->add(c2);
    EXPECT_TRUE(c1->getstate(CS_SELECTED));
    EXPECT_TRUE(c2->getstate(CS_SELECTED));
    EXPECT_EQ(KXselected->getfirst(), c1);
    // Another stack's control clears the selection first.
    KXselected->add(c3);
    EXPECT_FALSE(c1->getstate(CS_SELECTED));
    EXPECT_FALSE(c2->getstate(CS_SELECTED));
    EXPECT_EQ(KXselected->getfirst(), c3);
    // A control after a card replaces the card.
    KXselected->replace(a->getcurcard());
    EXPECT_FALSE(c3->getstate(CS_SELECTED));
    KXselected->add(c1);
    EXPECT_FALSE(a->getcurcard()->getstate(CS_SELECTED));
    EXPECT_EQ(KXselected->getfirst(), c1);
    KXselected->add(c2);
    KXselected->top(c2);
    EXPECT_EQ(KXselected->getfirst(), c2);
    KXselected->remove(c2);
    EXPECT_FALSE(c2->getstate(CS_SELECTED));
    EXPECT_EQ(KXselected->getfirst(), c1);
    KXselected->remove(c3); // not selected: nothing
    EXPECT_EQ(KXselected->getfirst(), c1);

    // Locked, clear does nothing.
    KXselected->setlocked(true);
    EXPECT_FALSE(KXselected->clear(true));
    EXPECT_TRUE(c1->getstate(CS_SELECTED));
    KXselected->setlocked(false);
    EXPECT_TRUE(KXselected->clear(true));
    EXPECT_TRUE(KXselected->isempty());
    EXPECT_FALSE(c1->getstate(CS_SELECTED));
    EXPECT_EQ(KXselected->getfirst(), nullptr);
}

TEST_F(World, SelectionSortAndIds)
{
    ModeStack *a = newstack("a");
    UndoControl *c1 = newcontrol(a, "c1");
    UndoControl *c2 = newcontrol(a, "c2");
    UndoControl *c3 = newcontrol(a, "c3");
    KXselected->add(c3);
    KXselected->add(c1);
    KXselected->add(c2);
    KXselected->sort();
    EXPECT_EQ(KXselected->getfirst(), c1);
    KXselected->remove(c1);
    EXPECT_EQ(KXselected->getfirst(), c2);
    KXExecPoint ep;
    KXselected->getids(ep);
    const KXString &v = ep.getsvalue();
    std::string ids(v.getstring(), v.getlength());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), '\n'), 1) << ids;
    EXPECT_NE(ids.find(std::to_string(c2->getid())), std::string::npos) << ids;
    EXPECT_NE(ids.find(std::to_string(c3->getid())), std::string::npos) << ids;
    EXPECT_LT(ids.find(std::to_string(c2->getid())), ids.find(std::to_string(c3->getid())));
}

TEST_F(World, DragRecordsMoveUndoOnlyWhenMoved)
{
    ModeStack *a = newstack("a");
    UndoControl *c1 = newcontrol(a, "c1", 10, 20);
    UndoControl *c2 = newcontrol(a, "c2", 50, 60);
    UndoControl *c3 = newcontrol(a, "c3", 0, 0);
    KXselected->add(c1);
    KXselected->add(c2);
    KXselected->add(c3);
    KXselected->startmove(15, 25, false);
    EXPECT_FALSE(KXselected->endmove()); // nothing moved
    EXPECT_TRUE(KXundos->isempty());

    KXselected->startmove(15, 25, false);
    c1->moveto(13, 24);
    c2->moveto(53, 64);
    c3->moveto(3, 4);
    EXPECT_TRUE(KXselected->endmove());
    ASSERT_EQ(KXundos->getobject(), c1);
    EXPECT_EQ(KXundos->getstate()->type, UT_MOVE);
    EXPECT_EQ(KXundos->getstate()->ud.deltas.dx, 3);
    EXPECT_EQ(KXundos->getstate()->ud.deltas.dy, 4);
    // Undo moves all three back; undoing again moves them forward.
    gEvents.clear();
    EXPECT_TRUE(KXundos->undo());
    EXPECT_EQ(c1->getrect().x, 10);
    EXPECT_EQ(c2->getrect().y, 60);
    EXPECT_EQ(c3->getrect().x, 0);
    EXPECT_EQ(KXundos->getobject(), c3); // the list is now reversed
    EXPECT_TRUE(KXundos->undo());
    EXPECT_EQ(c1->getrect().x, 13);
    EXPECT_EQ(c3->getrect().y, 4);
    EXPECT_EQ(KXundos->getobject(), c1);
    std::vector<std::string> expected = {"undo c1 0", "undo c2 0", "undo c3 0",
                                         "undo c3 0", "undo c2 0", "undo c1 0"};
    EXPECT_EQ(gEvents, expected);
}

TEST_F(World, DeleteRecordsLayersAndNewEditDestroysDeleted)
{
    ModeStack *a = newstack("a");
    KXCard *card = a->getcurcard();
    newcontrol(a, "c1");
    UndoControl *c2 = newcontrol(a, "c2");
    UndoControl *c3 = newcontrol(a, "c3");
    UndoControl *c4 = newcontrol(a, "c4");
    KXselected->add(c4);
    KXselected->add(c2);
    KXselected->add(c3);
    EXPECT_TRUE(KXselected->del());
    EXPECT_TRUE(KXselected->isempty());
    EXPECT_EQ(card->getobjptr(c2), nullptr);
    // Three records of kind 2, in selection order, each with the layer its control had when it
    // was deleted (c4 fourth; then c2 second; then c3, second once c2 was gone).
    // Walk the records by undoing them into the log (the objects' undo only logs for kind 2).
    gEvents.clear();
    EXPECT_TRUE(KXundos->undo());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"undo c4 2", "undo c2 2", "undo c3 2"}));
    EXPECT_TRUE(KXundos->undo()); // back to selection order
    EXPECT_EQ(KXundos->getobject(), c4);
    EXPECT_EQ(KXundos->getstate()->ud.layer, 4);
    EXPECT_TRUE(c4->getstate(CS_SELECTED)); // kept as it was for undo
    KXundos->freeobject(c4);
    EXPECT_EQ(KXundos->getobject(), c2);
    EXPECT_EQ(KXundos->getstate()->ud.layer, 2);
    // A new edit frees the old records: the deleted controls are destroyed for good.
    gEvents.clear();
    KXundos->freestate();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"free c2", "destroy c2", "free c3", "destroy c3"}));
    EXPECT_TRUE(KXselected->del() == false);
}

TEST_F(World, DeleteLayersInSelectionOrder)
{
    ModeStack *a = newstack("a");
    newcontrol(a, "c1");
    UndoControl *c2 = newcontrol(a, "c2");
    UndoControl *c3 = newcontrol(a, "c3");
    KXselected->add(c3);
    KXselected->add(c2);
    EXPECT_TRUE(KXselected->del());
    // c3 was third; once it is gone c2 is still second.
    std::vector<uint16_t> layers;
    std::vector<KXObject *> objects;
    while (!KXundos->isempty()) {
        layers.push_back(KXundos->getstate()->ud.layer);
        objects.push_back(KXundos->getobject());
        KXundos->freeobject(KXundos->getobject());
    }
    EXPECT_EQ(layers, (std::vector<uint16_t>{3, 2}));
    EXPECT_EQ(objects, (std::vector<KXObject *>{c3, c2}));
}

TEST_F(World, UndoListFreeObjectDropsOnlyFirstRecord)
{
    ModeStack *a = newstack("a");
    UndoControl *c1 = newcontrol(a, "c1");
    UndoControl *c2 = newcontrol(a, "c2");
    EXPECT_FALSE(KXundos->undo());
    EXPECT_EQ(KXundos->getobject(), nullptr);
    EXPECT_EQ(KXundos->getstate(), nullptr);
    for (KXObject *o : {(KXObject *)c1, (KXObject *)c2, (KXObject *)c1}) {
        _Ustruct *us = new _Ustruct;
        us->type = UT_SIZE;
        KXundos->savestate(o, us);
    }
    gEvents.clear();
    KXundos->freeobject(c1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"free c1"}));
    EXPECT_EQ(KXundos->getobject(), c2);
    gEvents.clear();
    KXundos->freestate();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"free c2", "free c1"}));
    EXPECT_TRUE(KXundos->isempty());
}

TEST_F(World, UndoRecordOfSavedItemsFreesItsRing)
{
    // The destructor can count only through a static; it starts from 0 in every run of the test.
    static int freed;
    freed = 0;
    struct Item : KXDLlist {
        ~Item() override { freed++; }
    };
    ModeStack *a = newstack("a");
    UndoControl *c1 = newcontrol(a, "c1");
    _Ustruct *us = new _Ustruct;
    us->type = 5;
    for (int i = 0; i < 3; i++)
        (new Item)->appendto(us->ptr);
    KXundos->savestate(c1, us);
    KXundos->freestate();
    EXPECT_EQ(freed, 3);
}

} // namespace

TEST_F(World, RestartIdleArmsOneIdleTimerForEachStackAndItsCard)
{
    KXEventLoop *oldloop = KXeventloop;
    KXeventloop = new KXEventLoop;
    ModeStack *a = newstack("A");
    ModeStack *b = newstack("B");
    KXstacks->add(a);
    KXstacks->add(b);
    // An idle timer armed before is replaced, not doubled.
    KXscreen_addtimer(a, KXM_idle, 5000);
    KXstacks->restartidle();
    auto idles = [](KXObject *o) {
        int n = 0;
        const KXPendingMessage *m = KXeventloop->getmessages();
        for (uint16_t i = 0; i < KXeventloop->getnmessages(); i++)
            if (m[i].object == o && m[i].message == KXM_idle)
                n++;
        return n;
    };
    for (KXObject *o : {static_cast<KXObject *>(a), static_cast<KXObject *>(a->getcurcard()),
                        static_cast<KXObject *>(b), static_cast<KXObject *>(b->getcurcard())})
        EXPECT_EQ(idles(o), 1);
    KXstacks->remove(a);
    KXstacks->remove(b);
    delete KXeventloop;
    KXeventloop = oldloop;
}
