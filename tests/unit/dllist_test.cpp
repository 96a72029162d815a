// Tests of the circular doubly linked ring: insertion, removal, splicing and walking.
#include "dllist.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

struct Node : KXDLlist {
    char tag;
    explicit Node(char t) : tag(t) {}
    Node *nxt() const { return static_cast<Node *>(next()); }
};

// The ring from head forwards as letters; also checks that walking backwards agrees.
std::string order(KXDLlist *head)
{
    std::string fwd, back;
    if (head == nullptr)
        return "";
    KXDLlist *n = head;
    do {
        fwd += static_cast<Node *>(n)->tag;
        n = n->next();
    } while (n != head);
    n = head->prev();
    do {
        back.insert(back.begin(), static_cast<Node *>(n)->tag);
        n = n->prev();
    } while (n != head->prev());
    EXPECT_EQ(fwd, back) << "links disagree";
    return fwd;
}

TEST(DLlist, NewNodeIsRingOfOne)
{
    Node a('a');
    EXPECT_EQ(a.next(), &a);
    EXPECT_EQ(a.prev(), &a);
    Node copy(a);
    EXPECT_EQ(copy.next(), &copy);
}

TEST(DLlist, AppendToEmptyAndTail)
{
    Node a('a'), b('b'), c('c');
    Node *head = nullptr;
    a.appendto(head);
    EXPECT_EQ(head, &a);
    EXPECT_EQ(a.next(), &a);
    b.appendto(head);
    c.appendto(head);
    EXPECT_EQ(order(head), "abc");
}

TEST(DLlist, RemoveOnlyAndHead)
{
    Node a('a');
    Node *head = nullptr;
    a.appendto(head);
    a.remove(head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(a.next(), &a);

    Node x('x'), y('y'), z('z');
    x.appendto(head);
    y.appendto(head);
    z.appendto(head);
    x.remove(head);
    EXPECT_EQ(head, &y);
    EXPECT_EQ(order(head), "yz");
    EXPECT_EQ(order(&x), "x");
}

TEST(DLlist, TotopHeadAndLast)
{
    Node a('a'), b('b'), c('c');
    Node *head = nullptr;
    a.appendto(head);
    b.appendto(head);
    c.appendto(head);
    a.totop(head);
    EXPECT_EQ(order(head), "abc");
    c.totop(head);
    EXPECT_EQ(order(head), "cab");
}

TEST(DLlist, InsertRingOfThreeAtFront)
{
    Node a('a'), b('b'), c('c'), x('x'), y('y');
    KXDLlist *ring = nullptr;
    a.appendto(ring);
    b.appendto(ring);
    c.appendto(ring);
    Node *head = nullptr;
    x.appendto(head);
    y.appendto(head);
    a.insertto(head);
    EXPECT_EQ(head, &a);
    EXPECT_EQ(order(head), "abcxy");
}

TEST(DLlist, AppendAndSplitAreInverse)
{
    Node a('a'), b('b'), x('x'), y('y');
    KXDLlist *ring = nullptr, *list = nullptr;
    a.appendto(ring);
    b.appendto(ring);
    x.appendto(list);
    y.appendto(list);
    x.append(&a);
    EXPECT_EQ(order(&x), "xaby");
    x.splitat(&b);
    EXPECT_EQ(order(&x), "xa");
    EXPECT_EQ(order(&b), "by");
}

TEST(DLlist, DeletingMiddleNodeKeepsRingClosed)
{
    Node a('a'), c('c');
    Node *head = nullptr;
    a.appendto(head);
    {
        Node b('b');
        b.appendto(head);
        c.appendto(head);
        EXPECT_EQ(order(head), "abc");
    }
    EXPECT_EQ(order(head), "ac");
}

// The walk helper: ring order from the head, nothing for a null head, and one node for a ring of
// one; a head given as a value (a getter's answer) is kept by the walk.
TEST(DLlist, RingWalkOrder)
{
    Node a('a'), b('b'), c('c');
    Node *head = nullptr;
    std::string seen;
    for (Node *n : KXRing(head))
        seen += n->tag;
    EXPECT_EQ(seen, "");
    a.appendto(head);
    for (Node *n : KXRing(head))
        seen += n->tag;
    EXPECT_EQ(seen, "a");
    b.appendto(head);
    c.appendto(head);
    seen.clear();
    for (Node *n : KXRing(head))
        seen += n->tag;
    EXPECT_EQ(seen, "abc");
    seen.clear();
    for (Node *n : KXRing(head->nxt()))
        seen += n->tag;
    EXPECT_EQ(seen, "bca");
}

// The head is read again after each node: a body that moves the head ends the walk where the
// moved head is, and a node appended behind the last one is still reached.
TEST(DLlist, RingWalkRereadsTheHead)
{
    Node a('a'), b('b'), c('c'), d('d');
    Node *head = nullptr;
    a.appendto(head);
    b.appendto(head);
    c.appendto(head);
    std::string seen;
    for (Node *n : KXRing(head)) {
        seen += n->tag;
        if (n == &a)
            head = &b;
    }
    EXPECT_EQ(seen, "a");

    head = &a;
    seen.clear();
    for (Node *n : KXRing(head)) {
        seen += n->tag;
        if (n == &c)
            d.appendto(head);
    }
    EXPECT_EQ(seen, "abcd");
}

// The removing walk reads each next before the body, so the body may unlink the node it is
// given, the head included; it ends after the node that was last when it began.
TEST(DLlist, RemovingWalk)
{
    struct Case {
        const char *drop; // the tags the body unlinks
        const char *seen;
        const char *left;
    };
    const Case cases[] = {
        {"", "abcd", "abcd"}, {"a", "abcd", "bcd"}, {"bd", "abcd", "ac"},
        {"abcd", "abcd", ""}, {"d", "abcd", "abc"},
    };
    for (const Case &c : cases) {
        Node a('a'), b('b'), cc('c'), d('d');
        Node *head = nullptr;
        for (Node *n : {&a, &b, &cc, &d})
            n->appendto(head);
        std::string seen;
        for (Node *n : KXRingRemoving(head)) {
            seen += n->tag;
            if (strchr(c.drop, n->tag) != nullptr)
                n->remove(head);
        }
        EXPECT_EQ(seen, c.seen) << c.drop;
        EXPECT_EQ(order(head), c.left) << c.drop;
    }

    // Nodes appended during the walk are not reached; a null head is an empty ring.
    Node a('a'), b('b'), x('x');
    Node *head = nullptr;
    std::string seen;
    for (Node *n : KXRingRemoving(head))
        seen += n->tag;
    EXPECT_EQ(seen, "");
    a.appendto(head);
    b.appendto(head);
    for (Node *n : KXRingRemoving(head)) {
        seen += n->tag;
        if (n == &a)
            x.appendto(head);
    }
    EXPECT_EQ(seen, "ab");
    EXPECT_EQ(order(head), "abx");
}

} // namespace
