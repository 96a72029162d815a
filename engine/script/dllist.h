// KXDLlist: the intrusive circular doubly linked ring on which objects, object pointers,
// per-card data, card-list entries, paragraphs and most other engine lists are kept. A list is
// a plain head pointer owned by its holder (null when empty); the head's prev is the last node.
#pragma once

class KXObject;
class KXContext;

class KXDLlist {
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
    void append(KXDLlist *node);
    void splitat(KXDLlist *node);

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
