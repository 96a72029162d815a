// KXCardlist: a list of card references that is not itself an object. Two process-wide lists:
// KXrecent, the cards stacks have shown (go back/forth/recent/start/finish, the recent card,
// recentCards and recentNames), and KXcstack, the cards of push and pop. Both are made at
// start-up and freed at shutdown; removing a card or destroying a stack takes its entries out.
#pragma once

#include "dllist.h"
#include "properties.h"

#include <cstdint>

class KXCard;
class KXExecPoint;
class KXStack;

// One entry: a card pointer, not owned.
class KXCardnode : public KXDLlist
{
    KXCard *card;

  public:
    explicit KXCardnode(KXCard *c) : card(c) {}
    KXCard *getcard() const { return card; }
    KXCardnode *next() const { return static_cast<KXCardnode *>(KXDLlist::next()); }
    KXCardnode *prev() const { return static_cast<KXCardnode *>(KXDLlist::prev()); }
};

// A ring of entries. New entries go in front of the head and become it: next goes toward older
// entries, prev toward newer ones. The head is a movable position (go back/forth move it).
class KXCardlist
{
    KXCardnode *head = nullptr;      // the current entry, null when empty
    KXCardnode *startnode = nullptr; // the entry made when the list was empty
    uint16_t count = 0;              // entries added by addcard and not yet removed

  public:
    // The recent-cards list keeps at most this many entries after an addition.
    static const uint16_t MAX_RECENT = 32;

    KXCardlist() = default;
    KXCardlist(const KXCardlist &) = delete;
    KXCardlist &operator=(const KXCardlist &) = delete;
    ~KXCardlist();

    // Records a shown card: nothing while lockRecent is set or when the head already holds it.
    void addcard(KXCard *card);
    // Drops the oldest entries (before the head in ring order) while the count is above 32.
    void trim();
    // The card n entries from the head (n > 0 newer, n < 0 older); null when empty.
    KXCard *getrel(int16_t n) const;
    // Moves the head by n entries as getrel counts and shows that card.
    void gorel(int16_t n);
    // Moves the head to the start entry (start) or the entry after it, and shows that card.
    void godirect(bool start);
    // Pushes a card (null: nothing); the count is not changed.
    void pushcard(KXCard *card);
    // Takes the head entry off and returns its card; empty: the home stack's current card.
    KXCard *popcard();
    // Removes every entry holding the card, or a card of the stack.
    void deletecard(KXCard *card);
    void deletestack(KXStack *stack);
    // One line per entry from the head toward older ones, of the cards of the stack (every card
    // when null): a card property, their long ids or their short names.
    void getprop(Properties which, KXStack *stack, KXExecPoint &ep);
    void getlongids(KXStack *stack, KXExecPoint &ep);
    void getnames(KXStack *stack, KXExecPoint &ep);

    uint16_t getcount() const { return count; }
    bool isempty() const { return head == nullptr; }

  private:
    // Removes and deletes one entry, moving the start entry and the head past it.
    void removenode(KXCardnode *node);
    // Shows the card of the head in its stack, which becomes the default stack.
    void showhead();
};

extern KXCardlist *KXrecent; // the recent-cards list
extern KXCardlist *KXcstack; // the pushed-cards list
