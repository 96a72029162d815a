// KXDLlist: the intrusive circular doubly linked ring most engine lists are kept on.
#include "dllist.h"

KXDLlist::~KXDLlist()
{
    pptr->nptr = nptr;
    nptr->pptr = pptr;
}

void KXDLlist::appendto(KXDLlist *&head)
{
    if (head == nullptr) {
        head = this;
        return;
    }
    KXDLlist *oldlast = head->pptr;
    KXDLlist *ringlast = pptr;
    oldlast->nptr = this;
    ringlast->nptr = head;
    head->pptr = ringlast;
    pptr = oldlast;
}

void KXDLlist::insertto(KXDLlist *&head)
{
    appendto(head);
    head = this;
}

KXDLlist *KXDLlist::remove(KXDLlist *&head)
{
    if (head == this)
        head = (nptr == this) ? nullptr : nptr;
    pptr->nptr = nptr;
    nptr->pptr = pptr;
    nptr = pptr = this;
    return this;
}

void KXDLlist::totop(KXDLlist *&head)
{
    if (head != this) {
        remove(head);
        insertto(head);
    }
}

void KXDLlist::splitat(KXDLlist *node)
{
    KXDLlist *thislast = pptr;       // last node of the whole ring
    KXDLlist *nodeprev = node->pptr; // last node of the first half
    nodeprev->nptr = this;
    pptr = nodeprev;
    thislast->nptr = node;
    node->pptr = thislast;
}
