// Groups in memory: children, lookup, deletion, geometry following the children, scrolling and
// the scrollbars' layout.

#include "button.h"
#include "messagenames.h"
#include "objptr.h"
#include "scrollbar.h"
#include "startup.h"
#include "support/objecttree.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace kxtest;

KXRectangle R(int x, int y, int w, int h)
{
    return KXRectangle{(int16_t)x, (int16_t)y, (uint16_t)w, (uint16_t)h};
}

std::string rectof(const KXRectangle &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// A group whose scrollbars a test can give it.
class ScrollGroup : public KXGroup
{
  public:
    void addscrollbars(bool h, bool v)
    {
        if (h) {
            hscrollbar = new KXScrollbar;
            hscrollbar->setparent(this);
            setflag(true, F_HSCROLLBAR);
        }
        if (v) {
            vscrollbar = new KXScrollbar;
            vscrollbar->setparent(this);
            setflag(true, F_VSCROLLBAR);
        }
    }
};

class GroupTest : public World
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;

    void SetUp() override
    {
        World::SetUp();
        stack = newstack("S");
        card = numberedcards(stack, 2)[0];
        card->setrect(R(0, 0, 400, 300));
        // An opening stack sizes its current card to itself.
        stack->setrect(R(0, 0, 400, 300));
    }

    // A card-only group on the card (unless owner is another group).
    template <class G = KXGroup> G *group(const char *name, KXGroup *owner = nullptr)
    {
        return addgroup<G>(stack, card, name, owner);
    }
    template <class C = KXButton> C *child(KXGroup *g, const char *name, KXRectangle r)
    {
        C *c = new C;
        c->setname_cstring(name);
        c->setid(stack->newid());
        c->setflag(true, F_VISIBLE);
        c->setrect(r);
        g->appendcontrol(c);
        return c;
    }
};

// ---- a new group and its copy ----

TEST_F(GroupTest, NewGroupIsACardGroupWithRadioBehaviourAndNoFrame)
{
    KXGroup g;
    EXPECT_TRUE(g.getflag(F_TRAVERSAL_ON));
    EXPECT_TRUE(g.getflag(F_RADIO_BEHAVIOR));
    EXPECT_FALSE(g.isbackground());
    EXPECT_FALSE(g.getflag(F_SHOW_BORDER));
    EXPECT_FALSE(g.getflag(F_OPAQUE));
    EXPECT_TRUE(g.getflag(F_VISIBLE));
    EXPECT_EQ(g.getscrollbarwidth(), 20);
    EXPECT_EQ(g.getnumber(), 0xFFFF);
    EXPECT_EQ(rectof(g.getminrect()), "0,0,0,0");
    EXPECT_EQ(g.getcontrols(), nullptr);
}

TEST_F(GroupTest, CopyKeepsTheRectangleAndCopiesChildrenButNoFocus)
{
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    child(g, "b", R(100, 50, 40, 20));
    KXRectangle odd = R(1, 2, 3, 4);
    g->KXObject::setrect(odd);
    KXGroup *copy = static_cast<KXGroup *>(g->clone());
    EXPECT_EQ(rectof(copy->getrect()), "1,2,3,4");
    ASSERT_NE(copy->getcontrols(), nullptr);
    EXPECT_EQ(copy->getcontrols()->getparent(), copy);
    EXPECT_STREQ(copy->getcontrols()->next()->getname(), "b");
    EXPECT_EQ(copy->getkfocused(), nullptr);
    EXPECT_EQ(copy->getnumber(), 0xFFFF);
    delete copy;
}

TEST_F(GroupTest, CloningWithAttachPlacesTheCopyAndAnnouncesTheBackground)
{
    stack->setcard(card);
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    g->KXObject::setrect(R(6, 6, 58, 28));
    setscript(g, logger("group:newGroup", "newGroup", false) +
                     logger("group:newBackground", "newBackground", false));
    setscript(card, logger("card:newBackground", "newBackground", false));
    clearlog();
    // Without attach the copy is only made.
    KXControl *loose = g->clone(false, KX_PLACE_OFFSET);
    EXPECT_EQ(loose->getid(), 0u);
    EXPECT_EQ(logtext(), "");
    delete loose;
    // Attached at the clone offset: on the card's top layer with an id of the stack, then the
    // copy's new messages and "newBackground" to the current card.
    KXControl *copy = g->clone(true, KX_PLACE_OFFSET);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gettype(), CT_GROUP);
    EXPECT_NE(copy->getid(), 0u);
    EXPECT_EQ(card->getobjptrs()->prev()->getref(), copy);
    EXPECT_EQ(rectof(copy->getrect()), "38,38,58,28");
    EXPECT_EQ(logtext(), "group:newGroup,group:newBackground,card:newBackground,");
    // A control that is not a group announces no background.
    KXButton *b = new KXButton;
    b->setparent(card);
    stack->appendcontrol(b);
    card->newcontrol(b, false);
    clearlog();
    KXControl *bcopy = static_cast<KXControl *>(b)->clone(true, KX_PLACE_KEEP);
    EXPECT_EQ(card->getobjptrs()->prev()->getref(), bcopy);
    EXPECT_EQ(logtext(), "");
}

TEST_F(GroupTest, AnEmptyNewGroupTakesTheTemplateSizeUntilItOpens)
{
    stack->setcard(card);
    // Attached centred to a card that is not open: the new group keeps its 128 by 32.
    KXGroup *closed = new KXGroup;
    closed->setparent(card);
    closed->attach(KX_PLACE_CENTRED);
    EXPECT_EQ(rectof(closed->getrect()), "136,134,128,32");
    // On an open card it opens with it and shrinks to its margins around no children.
    stack->open();
    KXGroup *opened = new KXGroup;
    opened->setparent(card);
    opened->attach(KX_PLACE_CENTRED);
    EXPECT_EQ(rectof(opened->getrect()), "136,134,8,8");
}

// ---- children ----

TEST_F(GroupTest, OpenGroupOpensAndClosesItsChildren)
{
    KXGroup *g = group("g");
    KXButton *a = child(g, "a", R(10, 10, 20, 20));
    g->open();
    g->open();
    EXPECT_EQ(a->getopened(), 2);
    // A child added to an open group is opened as often as the group.
    KXButton *b = child(g, "b", R(40, 10, 20, 20));
    EXPECT_EQ(b->getopened(), 2);
    // One taken off is closed and belongs to the stack.
    EXPECT_TRUE(g->removecontrol(b, true));
    EXPECT_EQ(b->getopened(), 0);
    EXPECT_EQ(b->getparent(), stack);
    EXPECT_FALSE(g->removecontrol(b, true));
    delete b;
    g->close();
    g->close();
    EXPECT_EQ(a->getopened(), 0);
}

TEST_F(GroupTest, OpenControlsReachesNestedGroupsInOrderAndStopsAtAnError)
{
    KXGroup *g = group("g");
    KXGroup *n1 = group("n1", g);
    KXGroup *n2 = group("n2", n1);
    KXGroup *n3 = group("n3", g);
    child(g, "plain", R(0, 0, 5, 5));
    for (KXGroup *x : {n1, n2, n3})
        setscript(x,
                  logger(x->getname(), "openControl", false) + logger(x->getname(), "closeControl", false));
    clearlog();
    EXPECT_TRUE(g->opencontrols(false));
    EXPECT_EQ(logtext(), "n1,n2,n3,");
    clearlog();
    EXPECT_TRUE(g->closecontrols());
    EXPECT_EQ(logtext(), "n2,n1,n3,");
    // A failing handler stops the walk.
    setscript(n1, "on openControl\nput 1 + \"x\" into y\nend openControl\n");
    clearlog();
    EXPECT_FALSE(g->opencontrols(false));
    EXPECT_EQ(logtext(), "");
}

// ---- lookup ----

class GroupLookup : public GroupTest
{
  protected:
    // g { f1, b1, n { b2, b3 }, b4 }
    KXGroup *g = nullptr, *n = nullptr;
    KXControl *f1 = nullptr, *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *b4 = nullptr;
    void SetUp() override
    {
        GroupTest::SetUp();
        g = group("g");
        f1 = child<KXControl>(g, "f1", R(0, 0, 5, 5));
        b1 = child(g, "b1", R(0, 0, 5, 5));
        n = group("n", g);
        b2 = child(n, "b2", R(0, 0, 5, 5));
        b3 = child(n, "b3", R(0, 0, 5, 5));
        b4 = child(g, "b4", R(0, 0, 5, 5));
    }
    KXControl *get(Chunk_term which, const char *name, Chunk_term kind)
    {
        return g->getchild(which, KXString(name), kind);
    }
};

TEST_F(GroupLookup, NumbersAreDepthFirstWithTheGroupCountingFirst)
{
    uint16_t k = 0;
    EXPECT_EQ(g->findnum(CT_LAYER, k), g);
    k = 3;
    EXPECT_EQ(g->findnum(CT_LAYER, k), n);
    k = 4;
    EXPECT_EQ(g->findnum(CT_LAYER, k), b2);
    k = 2;
    EXPECT_EQ(g->findnum(CT_BUTTON, k), b3);
    k = 1;
    EXPECT_EQ(g->findnum(CT_GROUP, k), n);
    uint32_t count = 0;
    EXPECT_FALSE(g->count(CT_BUTTON, nullptr, count));
    EXPECT_EQ(count, 4);
    count = 0;
    EXPECT_TRUE(g->count(CT_LAYER, b2, count));
    EXPECT_EQ(count, 5);
}

TEST_F(GroupLookup, ReferencesToChildren)
{
    struct Case {
        Chunk_term which;
        const char *name;
        Chunk_term kind;
        const char *found; // null: nothing
    } cases[] = {
        {CT_FIRST, "", CT_BUTTON, "b1"},
        {CT_SECOND, "", CT_BUTTON, "b2"}, // nested groups count, depth first
        {CT_LAST, "", CT_BUTTON, "b4"},
        {CT_MIDDLE, "", CT_BUTTON, "b3"}, // 4 buttons: number 4 / 2 from 0
        {CT_LAST, "", CT_GROUP, "n"},     // the group does not count itself
        {CT_FIRST, "", CT_GROUP, "n"},
        {CT_EXPRESSION, "3", CT_BUTTON, "b3"},
        {CT_EXPRESSION, "0", CT_BUTTON, nullptr},
        {CT_EXPRESSION, "9", CT_BUTTON, nullptr},
        {CT_EXPRESSION, "b3", CT_BUTTON, "b3"},
        {CT_EXPRESSION, "b3", CT_FIELD, nullptr},
        {CT_EXPRESSION, "f1", CT_LAYER, "f1"},
        {CT_FIRST, "", CT_CARD, nullptr}, // not a control kind
        {CT_NEXT, "", CT_BUTTON, nullptr},
    };
    for (const Case &c : cases) {
        KXControl *found = get(c.which, c.name, c.kind);
        std::string label = std::to_string(c.which) + " " + c.name + " " + std::to_string(c.kind);
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr) << label;
        } else {
            ASSERT_NE(found, nullptr) << label;
            EXPECT_STREQ(found->getname(), c.found) << label;
        }
    }
    std::string id = std::to_string(b3->getid());
    EXPECT_EQ(get(CT_ID, id.c_str(), CT_BUTTON), b3);
    EXPECT_EQ(get(CT_ID, "x", CT_BUTTON), nullptr);
    EXPECT_EQ(get(CT_ANY, "", CT_FIELD), nullptr); // no field (f1 is a plain control)
    KXGroup empty;
    EXPECT_EQ(empty.getchild(CT_FIRST, KXString(""), CT_BUTTON), nullptr);
}

TEST_F(GroupLookup, AnIdFindsOnlyTheGroupUnlessAltOrImage)
{
    EXPECT_EQ(g->findid(CT_LAYER, g->getid(), false), g);
    EXPECT_EQ(g->findid(CT_LAYER, b2->getid(), false), nullptr);
    EXPECT_EQ(g->findid(CT_BUTTON, b2->getid(), true), b2);
    // Any control at any depth by the stack's search.
    EXPECT_EQ(g->findchildwithid(CT_BUTTON, b3->getid()), b3);
    EXPECT_EQ(g->findchildwithid(CT_LAYER, n->getid()), n);
    EXPECT_EQ(g->findchildwithid(CT_GROUP, g->getid()), g);
    EXPECT_EQ(g->findchildwithid(CT_FIELD, b3->getid()), nullptr);
    EXPECT_EQ(stack->getcontrolid(CT_BUTTON, b3->getid(), true), b3);
}

// ---- deletion ----

TEST_F(GroupTest, DeletionIsRefusedWithCantDeleteOrWhileAChildRuns)
{
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 20, 20));
    KXButton *b = child(g, "b", R(40, 10, 20, 20));
    stack->setcard(card);
    card->open();

    g->setflag(true, F_GROUP_CANT_DELETE);
    EXPECT_FALSE(g->del());
    EXPECT_EQ(codes(KXeerror), "347");
    KXeerror->clear();
    EXPECT_EQ(card->getobjptr(g) != nullptr, true);
    g->setflag(false, F_GROUP_CANT_DELETE);

    // A handler of a direct child deletes the group: refused, and the handler goes on.
    setscript(b,
              "on doit\nglobal gLog\ntry\ndelete the owner of me\ncatch e\nput item 1 of line 1 of e after "
              "gLog\nend try\nput \",on\" after gLog\nend doit\n");
    clearlog();
    b->message("doit");
    EXPECT_EQ(logtext(), "347,on");
    EXPECT_NE(card->getobjptr(g), nullptr);
    EXPECT_EQ(b->getparent(), g);

    // Otherwise the group goes as a control does.
    EXPECT_TRUE(g->del());
    EXPECT_EQ(card->getobjptr(g), nullptr);
    delete g;
}

// ---- geometry ----

TEST_F(GroupTest, RectangleFollowsTheChildrenWithMargins)
{
    KXGroup *g = group("g");
    g->KXObject::setrect(R(30, 40, 1, 1));
    g->computeminrect(false);
    // An empty group is margin-sized at its place.
    EXPECT_EQ(rectof(g->getrect()), "30,40,8,8");
    child(g, "a", R(10, 10, 50, 20));
    KXButton *b = child(g, "b", R(100, 50, 40, 20));
    EXPECT_EQ(rectof(g->getrect()), "6,6,138,68");
    // Moving the second button ten pixels right makes the group ten pixels wider.
    b->setrect(R(110, 50, 40, 20));
    EXPECT_TRUE(b->resizeparent());
    EXPECT_EQ(rectof(g->getrect()), "6,6,148,68");
    EXPECT_FALSE(g->computeminrect(false));
    // Hidden children do not count.
    b->setflag(false, F_VISIBLE);
    EXPECT_TRUE(g->computeminrect(false));
    EXPECT_EQ(rectof(g->getrect()), "6,6,58,28");
    // A border adds its width on every side.
    b->setflag(true, F_VISIBLE);
    g->setflag(true, F_SHOW_BORDER);
    EXPECT_TRUE(g->computeminrect(false));
    EXPECT_EQ(rectof(g->getrect()), "4,4,152,72");
}

TEST_F(GroupTest, NestedGroupsGrowTogether)
{
    KXGroup *outer = group("outer");
    KXGroup *inner = group("inner", outer);
    KXButton *b = child(inner, "b", R(20, 20, 10, 10));
    EXPECT_EQ(rectof(inner->getrect()), "16,16,18,18");
    EXPECT_EQ(rectof(outer->getrect()), "12,12,26,26");
    b->setrect(R(20, 20, 30, 10));
    b->resizeparent();
    EXPECT_EQ(rectof(inner->getrect()), "16,16,38,18");
    EXPECT_EQ(rectof(outer->getrect()), "12,12,46,26");
}

TEST_F(GroupTest, LockedGroupKeepsItsRectangle)
{
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    KXButton *b = child(g, "b", R(100, 50, 40, 20));
    g->setflag(true, F_LOCK_LOCATION);
    b->setrect(R(300, 200, 40, 20));
    EXPECT_FALSE(b->resizeparent());
    EXPECT_EQ(rectof(g->getrect()), "6,6,138,68");
    // The content reaches past the frame.
    EXPECT_EQ(rectof(g->getminrect()), "6,6,338,218");
}

TEST_F(GroupTest, ScrollingStopsAtTheContentsEdge)
{
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    KXButton *b = child(g, "b", R(100, 50, 40, 20));
    g->setflag(true, F_LOCK_LOCATION);
    b->setrect(R(300, 50, 40, 20));
    b->resizeparent(); // content 338 wide in a frame 138 wide
    EXPECT_EQ(g->hscroll(50, false), ES_NORMAL);
    EXPECT_EQ(g->getscrollx(), 50);
    EXPECT_EQ(b->getrect().x, 250);
    EXPECT_EQ(g->getminrect().x, -44);
    g->hscroll(1000, false);
    EXPECT_EQ(g->getscrollx(), 200);
    EXPECT_EQ(b->getrect().x, 100);
    g->hscroll(-1000, false);
    EXPECT_EQ(g->getscrollx(), 0);
    EXPECT_EQ(b->getrect().x, 300);
    // Content narrower than the frame never scrolls.
    g->vscroll(30, false);
    EXPECT_EQ(g->getscrolly(), 0);
}

TEST_F(GroupTest, ScrollingAnOpenGroupSendsScrollbarDrag)
{
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    KXButton *b = child(g, "b", R(100, 50, 40, 20));
    g->setflag(true, F_LOCK_LOCATION);
    b->setrect(R(100, 250, 40, 20));
    b->resizeparent();
    g->open();
    setscript(g, "on scrollbarDrag n\nglobal gLog\nput n & \",\" after gLog\nend scrollbarDrag\n");
    clearlog();
    g->vscroll(15, true);
    g->vscroll(0, true);
    g->vscroll(-100, true);
    EXPECT_EQ(logtext(), "15,0,");
}

TEST_F(GroupTest, ScrollPropertiesScrollAnOpenGroupAndBringTheContentToTheCorner)
{
    KXGroup *g = group("g");
    KXButton *a = child(g, "a", R(10, 10, 50, 20));
    KXButton *b = child(g, "b", R(100, 50, 40, 20));
    g->setflag(true, F_LOCK_LOCATION);
    b->setrect(R(100, 250, 40, 20));
    b->resizeparent();
    auto set = [&](Properties which, const char *value) {
        KXExecPoint ep(g);
        ep.copysvalue(value, (uint32_t)strlen(value));
        return g->setprop(0, which, ep, KXString("", 0), KXString("", 0), false);
    };
    auto get = [&](Properties which) {
        KXExecPoint ep(g);
        EXPECT_EQ(g->getprop(0, which, ep, KXString("", 0), false), ES_NORMAL);
        ep.tos();
        return text(ep.getsvalue());
    };
    // A closed group does not scroll.
    EXPECT_EQ(set(P_VSCROLL, "50"), ES_NORMAL);
    EXPECT_EQ(get(P_VSCROLL), "0");
    g->open();
    // The content (268 high) scrolls in a 68 high frame: at most 200.
    struct Case {
        const char *value;
        const char *offset;
        int ay;
    } cases[] = {{"50", "50", -40}, {"1000", "200", -190}, {"-5", "0", 10}};
    for (const Case &c : cases) {
        EXPECT_EQ(set(P_VSCROLL, c.value), ES_NORMAL) << c.value;
        EXPECT_EQ(get(P_VSCROLL), c.offset) << c.value;
        EXPECT_EQ(a->getrect().y, c.ay) << c.value;
    }
    EXPECT_EQ(set(P_HSCROLL, "x"), ES_ERROR);
    // A scrollbar given to a group whose content starts right of and below its corner brings the
    // content to the corner.
    g->KXObject::setrect(R(0, 0, 138, 68));
    EXPECT_EQ(set(P_VSCROLLBAR, "true"), ES_NORMAL);
    ASSERT_NE(g->getvscrollbar(), nullptr);
    EXPECT_EQ(g->getvscrollbar()->getparent(), g);
    EXPECT_EQ(get(P_VSCROLLBAR), "true");
    EXPECT_EQ(rectof(a->getrect()), "4,4,50,20");
    EXPECT_EQ(set(P_SCROLLBARWIDTH, "16"), ES_NORMAL);
    EXPECT_EQ(get(P_SCROLLBARWIDTH), "16");
    EXPECT_EQ(set(P_VSCROLLBAR, "false"), ES_NORMAL);
    EXPECT_EQ(g->getvscrollbar(), nullptr);
}

TEST_F(GroupTest, ResizingByTheLeftEdgeKeepsTheChildrenAndScrolls)
{
    ScrollGroup *g = group<ScrollGroup>("g");
    g->addscrollbars(true, false);
    g->setflag(true, F_LOCK_LOCATION);
    g->KXObject::setrect(R(90, 90, 200, 100));
    // The content of a scrolling group starts at its top-left corner.
    KXButton *a = child(g, "a", R(100, 100, 50, 20));
    EXPECT_EQ(rectof(a->getrect()), "94,94,50,20");
    EXPECT_EQ(g->getscrollx(), 0);
    g->setstate(true, CS_SIZEL);
    g->setrect(R(110, 90, 180, 100));
    g->setstate(false, CS_SIZEL);
    EXPECT_EQ(rectof(a->getrect()), "94,94,50,20");
    EXPECT_EQ(g->getscrollx(), 20);
    EXPECT_EQ(rectof(g->getrect()), "110,90,180,100");
}

TEST_F(GroupTest, MovingAScrolledGroupMovesItsChildrenAndKeepsTheOffsets)
{
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    KXButton *b = child(g, "b", R(100, 50, 40, 20));
    g->setflag(true, F_LOCK_LOCATION);
    b->setrect(R(300, 50, 40, 20));
    b->resizeparent();
    g->hscroll(60, false);
    ASSERT_EQ(b->getrect().x, 240);
    g->setrect(R(26, 16, 138, 68));
    EXPECT_EQ(g->getscrollx(), 60);
    EXPECT_EQ(b->getrect().x, 260);
    EXPECT_EQ(b->getrect().y, 60);
    EXPECT_EQ(rectof(g->getrect()), "26,16,138,68");
}

TEST_F(GroupTest, ScrollbarsAreLaidOutInsideTheFrame)
{
    ScrollGroup *g = group<ScrollGroup>("g");
    g->addscrollbars(true, true);
    g->setflag(true, F_SHOW_BORDER);
    g->setflag(true, F_LOCK_LOCATION);
    child(g, "a", R(10, 10, 50, 20));
    g->KXObject::setrect(R(0, 0, 200, 100));
    g->setsbrects();
    uint16_t w = g->getscrollbarwidth();
    uint8_t bw = g->getborderwidth();
    int inner = 200 - 2 * bw, innerh = 100 - 2 * bw;
    EXPECT_EQ(rectof(g->gethscrollbar()->getrect()), rectof(R(bw, bw + innerh - w, inner - w + 1, w)));
    EXPECT_EQ(rectof(g->getvscrollbar()->getrect()), rectof(R(bw + inner - w, bw, w, innerh - w + 1)));
    // The content area leaves them out.
    EXPECT_EQ(rectof(g->getgrect()), rectof(R(bw, bw, 200 - w - 2 * bw, 100 - w - 2 * bw)));
}

TEST_F(GroupTest, ScrollbarsAreCopiesOfTheTemplateAndACopyOfTheGroupGetsItsOwn)
{
    // The template's thickness shows the scrollbars are copied from it: the group's
    // scrollbarWidth takes the new vertical scrollbar's width and the horizontal one's height.
    KXScrollbar *templ = new KXScrollbar;
    templ->KXObject::setrect(R(0, 0, 25, 25));
    KXtemplatescrollbar = templ;
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    g->open();
    auto set = [&](Properties which, const char *value) {
        KXExecPoint ep(g);
        ep.copysvalue(value, (uint32_t)strlen(value));
        return g->setprop(0, which, ep, KXString("", 0), KXString("", 0), false);
    };
    ASSERT_EQ(set(P_SCROLLBARWIDTH, "16"), ES_NORMAL);
    ASSERT_EQ(set(P_VSCROLLBAR, "true"), ES_NORMAL);
    EXPECT_EQ(g->getscrollbarwidth(), 25);
    ASSERT_EQ(set(P_SCROLLBARWIDTH, "16"), ES_NORMAL);
    ASSERT_EQ(set(P_HSCROLLBAR, "true"), ES_NORMAL);
    EXPECT_EQ(g->getscrollbarwidth(), 25);
    KXtemplatescrollbar = nullptr;
    delete templ;
    for (KXScrollbar *sb : {g->getvscrollbar(), g->gethscrollbar()}) {
        ASSERT_NE(sb, nullptr);
        EXPECT_EQ(sb->gettype(), CT_SCROLLBAR);
        EXPECT_EQ(sb->getparent(), g);
        EXPECT_FALSE(sb->getflag(F_TRAVERSAL_ON));
    }
    // A copy of the group has scrollbars of its own that belong to the copy.
    KXGroup *copy = static_cast<KXGroup *>(g->clone());
    KXScrollbar *pairs[2][2] = {{g->getvscrollbar(), copy->getvscrollbar()},
                                {g->gethscrollbar(), copy->gethscrollbar()}};
    for (auto &pair : pairs) {
        ASSERT_NE(pair[1], nullptr);
        EXPECT_NE(pair[1], pair[0]);
        EXPECT_EQ(pair[1]->gettype(), CT_SCROLLBAR);
        EXPECT_EQ(pair[1]->getparent(), copy);
        EXPECT_EQ(rectof(pair[1]->getrect()), rectof(pair[0]->getrect()));
    }
    delete copy;
}

TEST_F(GroupTest, ResizeControlIsNotSentAgainFromItsOwnHandler)
{
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    setscript(
        g, "on resizeControl\nglobal gLog\nput \"r,\" after gLog\nset the width of me to the width of me + "
           "10\nend resizeControl\n");
    clearlog();
    g->setrect(R(6, 6, 200, 100));
    EXPECT_EQ(logtext(), "r,");
    // A move alone is no resize.
    clearlog();
    g->setrect(R(16, 6, g->getrect().width, g->getrect().height));
    EXPECT_EQ(logtext(), "");
}

// ---- hit tests ----

TEST_F(GroupTest, HitTestsLookAtTheChildren)
{
    KXGroup *g = group("g");
    child(g, "a", R(10, 10, 50, 20));
    child(g, "b", R(100, 50, 40, 20));
    EXPECT_TRUE(g->maskrect(R(20, 20, 1, 1)));
    EXPECT_FALSE(g->maskrect(R(80, 20, 1, 1))); // inside the group, between the buttons
    EXPECT_FALSE(g->covers(R(80, 20, 5, 5)));
    EXPECT_TRUE(g->covers(R(20, 20, 5, 5)));
    g->setflag(true, F_OPAQUE);
    EXPECT_TRUE(g->covers(R(80, 20, 5, 5)));
    g->setflag(false, F_VISIBLE);
    EXPECT_FALSE(g->maskrect(R(20, 20, 1, 1)));
    EXPECT_FALSE(g->covers(R(20, 20, 5, 5)));
    // An empty group is not hit in the browse tool.
    KXGroup *e = group("e");
    e->KXObject::setrect(R(200, 200, 50, 50));
    EXPECT_FALSE(e->maskrect(R(210, 210, 1, 1)));
}

TEST_F(GroupTest, ClearAboveSeesTheChildrenAboveOnly)
{
    KXGroup *g = group("g");
    KXButton *a = child(g, "a", R(10, 10, 50, 20));
    KXButton *b = child(g, "b", R(40, 20, 40, 20));
    EXPECT_FALSE(g->clearabove(a, R(45, 25, 2, 2))); // b lies above a there
    EXPECT_TRUE(g->clearabove(b, R(45, 25, 2, 2)));
    EXPECT_FALSE(g->clearabove(b, R(0, 0, 300, 300))); // not inside the content area
}

} // namespace
