// KXCardlist: the recent-cards and pushed-cards lists.
#include "cardlist.h"

#include "card.h"
#include "dispatch.h"
#include "execpoint.h"
#include "object.h"
#include "scriptcontext.h"
#include "stack.h"

// Keeps card pointers in a ring whose head is the current entry, for stepping among shown cards
// and for push and pop. Both addcard and pushcard insert at the head, but only addcard raises the
// count, so trim leaves a list of pushed cards alone. Navigation moves the head without reordering
// the ring, then showhead displays its card. The list owns its nodes but not the cards, so a
// card's entries must go before the card does.
KXCardlist *KXrecent = nullptr;
KXCardlist *KXcstack = nullptr;

KXCardlist::~KXCardlist()
{
    while (head != nullptr)
        delete static_cast<KXCardnode *>(head->remove(head));
    startnode = nullptr;
    count = 0;
}

void KXCardlist::addcard(KXCard *card)
{
    if (KXlockrecent || card == nullptr)
        return;
    if (head != nullptr && head->getcard() == card)
        return;
    KXCardnode *node = new KXCardnode(card);
    if (head == nullptr)
        startnode = node;
    node->insertto(head);
    count++;
    if (count > MAX_RECENT)
        trim();
}

void KXCardlist::trim()
{
    // The last entry is never dropped; a count of 33 loses one entry, the head's prev.
    while (count > MAX_RECENT && head != nullptr && head->prev() != head) {
        KXCardnode *oldest = head->prev();
        if (oldest == startnode)
            startnode = head;
        oldest->remove(head);
        delete oldest;
        count--;
    }
}

KXCard *KXCardlist::getrel(int16_t n) const
{
    if (head == nullptr)
        return nullptr;
    KXCardnode *node = head;
    // Steps wrap round the ring: with C, B, A from the head C, -1 gives B and so does -4.
    for (int32_t i = n; i > 0; i--)
        node = node->prev();
    for (int32_t i = n; i < 0; i++)
        node = node->next();
    return node->getcard();
}

void KXCardlist::gorel(int16_t n)
{
    if (head == nullptr)
        return;
    // The head moves first, so an addcard of the card being shown finds it at the head and adds
    // nothing.
    for (int32_t i = n; i > 0; i--)
        head = head->prev();
    for (int32_t i = n; i < 0; i++)
        head = head->next();
    showhead();
}

void KXCardlist::godirect(bool start)
{
    if (head == nullptr)
        return;
    // After A, B and C are added, A is the start and its next wraps to C, the latest.
    head = start ? startnode : startnode->next();
    showhead();
}

void KXCardlist::pushcard(KXCard *card)
{
    if (card == nullptr)
        return;
    KXCardnode *node = new KXCardnode(card);
    if (head == nullptr)
        startnode = node;
    node->insertto(head);
}

KXCard *KXCardlist::popcard()
{
    if (head == nullptr) {
        KXStack *home = KXdispatcher != nullptr ? KXdispatcher->gethome() : nullptr;
        return home != nullptr ? home->getcurcard() : nullptr;
    }
    KXCardnode *node = head;
    KXCard *card = node->getcard();
    // The count stays as it is, matching pushcard, which did not raise it.
    removenode(node);
    return card;
}

void KXCardlist::removenode(KXCardnode *node)
{
    // Done while the node is still linked, since its next is needed; a lone entry is its own next
    // and leaves no start.
    if (node == startnode)
        startnode = node->next() != node ? node->next() : nullptr;
    node->remove(head); // moves the head to the next entry when it was the head
    delete node;
}

void KXCardlist::deletecard(KXCard *card)
{
    while (head != nullptr) {
        KXCardnode *found = nullptr;
        KXCardnode *node = head;
        do {
            if (node->getcard() == card) {
                found = node;
                break;
            }
            node = node->next();
        } while (node != head);
        if (found == nullptr)
            return;
        // The search starts over from the head after each removal, because the node is gone and
        // the head may have moved.
        removenode(found);
        // The pushed-cards list keeps its count at 0.
        if (count > 0)
            count--;
    }
}

void KXCardlist::deletestack(KXStack *stack)
{
    while (head != nullptr) {
        KXCardnode *found = nullptr;
        KXCardnode *node = head;
        do {
            // Reads through the card pointer, unlike deletecard, so the listed cards must still
            // exist.
            if (node->getcard()->getstack() == stack) {
                found = node;
                break;
            }
            node = node->next();
        } while (node != head);
        if (found == nullptr)
            return;
        removenode(found);
        if (count > 0)
            count--;
    }
}

void KXCardlist::getprop(Properties which, KXStack *stack, KXExecPoint &ep)
{
    trim();
    ep.clear();
    if (head == nullptr)
        return;
    bool first = true;
    KXCardnode *node = head;
    do {
        KXCard *card = node->getcard();
        if (stack == nullptr || card->getstack() == stack) {
            KXExecPoint scratch(ep);
            // A card whose property fails is skipped, and first stays true until a line has been
            // added.
            if (card->getprop(0, which, scratch, KXString("", 0), false) == ES_NORMAL &&
                scratch.tos() == ES_NORMAL) {
                if (ep.concat(scratch.getsvalue(), EC_RETURN, first) != ES_NORMAL)
                    return;
                first = false;
            }
        }
        node = node->next();
    } while (node != head);
}

void KXCardlist::getlongids(KXStack *stack, KXExecPoint &ep)
{
    getprop(P_LONG_ID, stack, ep);
}

void KXCardlist::getnames(KXStack *stack, KXExecPoint &ep)
{
    getprop(P_SHORT_NAME, stack, ep);
}

void KXCardlist::showhead()
{
    // Callers must have checked that the head is not null.
    KXCard *card = head->getcard();
    KXStack *stack = card->getstack();
    if (stack == nullptr)
        return;
    if (stack != KXdefaultstackptr && KXdefaultstackptr != nullptr && KXdefaultstackptr->hcstack())
        KXdefaultstackptr->close();
    stack->setcard(card, false);
    // In its own mode (its current one when open): an open stack comes to the front.
    stack->openrect(stack->getrect(), WM_OWN_MODE, nullptr, WP_DEFAULT, OP_NONE);
    KXdefaultstackptr = stack;
}
