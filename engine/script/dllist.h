// KXDLlist: the intrusive circular doubly linked ring on which objects, object pointers,
// per-card data, card-list entries, paragraphs and most other engine lists are kept. A list is
// a plain head pointer owned by its holder (null when empty); the head's prev is the last node.
#pragma once

class KXObject;
class KXContext;

class KXDLlist
{
    KXDLlist *nptr;
    KXDLlist *pptr;

  public:
    // A node that belongs to no list is a ring of one.
    KXDLlist() : nptr(this), pptr(this) {}
    // Copies never take the links of their source.
    KXDLlist(const KXDLlist &) : nptr(this), pptr(this) {}
    KXDLlist &operator=(const KXDLlist &) { return *this; }
    virtual ~KXDLlist();

    virtual void drawframe(KXContext *) {}
    virtual void removelink(KXObject *) {}

    KXDLlist *next() const { return nptr; }
    KXDLlist *prev() const { return pptr; }

    void appendto(KXDLlist *&head);
    void insertto(KXDLlist *&head);
    KXDLlist *remove(KXDLlist *&head);
    void totop(KXDLlist *&head);
    // Links the ring of node in after this node (inline: runs are linked by the thousands).
    void append(KXDLlist *node)
    {
        KXDLlist *oldnext = nptr;
        KXDLlist *nodelast = node->pptr;
        nptr = node;
        node->pptr = this;
        nodelast->nptr = oldnext;
        oldnext->pptr = nodelast;
    }
    void splitat(KXDLlist *node);

  protected:
    // For rings made node by node in order (runs, by the thousands): a node made as the one
    // after prev, whose next link it becomes; its own next link is set by the node made after
    // it, or by closering.
    explicit KXDLlist(KXDLlist *prev) : nptr(this), pptr(prev) { prev->nptr = this; }
    // A node made already (a ring of one) put after prev in the same way.
    void follow(KXDLlist *prev)
    {
        pptr = prev;
        prev->nptr = this;
    }
    // Closes the ring of the nodes made from first to last.
    static void closering(KXDLlist *first, KXDLlist *last)
    {
        last->nptr = first;
        first->pptr = last;
    }

  public:
    // The same operations on a head typed as a derived class.
    template <class T> void appendto(T *&head)
    {
        KXDLlist *h = head;
        appendto(h);
        head = static_cast<T *>(h);
    }
    template <class T> void insertto(T *&head)
    {
        KXDLlist *h = head;
        insertto(h);
        head = static_cast<T *>(h);
    }
    template <class T> KXDLlist *remove(T *&head)
    {
        KXDLlist *h = head;
        KXDLlist *r = remove(h);
        head = static_cast<T *>(h);
        return r;
    }
    template <class T> void totop(T *&head)
    {
        KXDLlist *h = head;
        totop(h);
        head = static_cast<T *>(h);
    }
};

// The nodes of a ring from its head in ring order, for a range-based for:
//     for (KXCard *c : KXRing(cards)) ...
// The walk ends on coming back to the head as it is at that step: a head held in a variable or a
// member is read again after each node, as the owner's own loops always did, so a body may move
// the head. Each node's next is read after the body, so a body must not unlink or delete the
// node it is given (a body that does returns, or walks the ring by hand). A null head is an
// empty ring. The head given as a value (a getter's answer) is kept by the walk itself.
template <class T> class KXRing
{
    T *own;         // the head when it was given as a value
    T *const *head; // where the head is read

  public:
    class iterator
    {
        T *node; // null at the end
        T *const *head;

      public:
        iterator(T *n, T *const *h) : node(n), head(h) {}
        T *operator*() const { return node; }
        iterator &operator++()
        {
            node = static_cast<T *>(node->KXDLlist::next());
            if (node == *head)
                node = nullptr;
            return *this;
        }
        bool operator!=(const iterator &other) const { return node != other.node; }
    };

    explicit KXRing(T *const &h) : own(nullptr), head(&h) {}
    explicit KXRing(T *&&h) : own(h), head(&own) {}
    KXRing(const KXRing &) = delete;
    KXRing &operator=(const KXRing &) = delete;

    iterator begin() const { return iterator(*head, head); }
    iterator end() const { return iterator(nullptr, head); }
};

// The nodes of a ring from its head in ring order, for a walk whose body may unlink and delete
// the node it is given (and no other):
//     for (KXControl *c : KXRingRemoving(controls)) if (...) { removecontrol(c); delete c; }
// Each node's next is read before the body, and the walk ends after the node that was last
// when it began, so nodes added meanwhile are not reached. A null head is an empty ring.
template <class T> class KXRingRemoving
{
    T *first;
    T *last;

  public:
    class iterator
    {
        T *node; // null at the end
        T *after;
        T *last;

      public:
        iterator(T *n, T *l)
            : node(n), after(n != nullptr ? static_cast<T *>(n->KXDLlist::next()) : nullptr), last(l)
        {
        }
        T *operator*() const { return node; }
        iterator &operator++()
        {
            if (node == last) {
                node = nullptr;
            } else {
                node = after;
                after = static_cast<T *>(node->KXDLlist::next());
            }
            return *this;
        }
        bool operator!=(const iterator &other) const { return node != other.node; }
    };

    explicit KXRingRemoving(T *head)
        : first(head), last(head != nullptr ? static_cast<T *>(head->KXDLlist::prev()) : nullptr)
    {
    }

    iterator begin() const { return iterator(first, last); }
    iterator end() const { return iterator(nullptr, last); }
};
