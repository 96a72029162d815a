// KXStacklist: stacks in window order, front first. KXstacks holds the open stacks, decides
// the top stack and keeps the menu accelerators and menu-bar mnemonics of all open stacks;
// KXtodestroy holds the stacks that closed with destroyStack set, destroyed after each turn of
// the main loop.
#pragma once

#include <cstdint>
#include <vector>

#include "dllist.h"
#include "kxtypes.h"
#include "properties.h"

class KXStack;
class KXObject;
class KXExecPoint;

// One stack of a list; the node does not own the stack.
class KXStacknode : public KXDLlist
{
    KXStack *stack;

  public:
    explicit KXStacknode(KXStack *s) : stack(s) {}
    KXStack *getstack() const { return stack; }
    KXStacknode *next() const { return static_cast<KXStacknode *>(KXDLlist::next()); }
    KXStacknode *prev() const { return static_cast<KXStacknode *>(KXDLlist::prev()); }
};

class KXStacklist
{
  public:
    // A menu-bar button under its mnemonic key (lower case).
    struct Menuentry {
        uint8_t key;
        KXObject *button;
    };
    // A menu accelerator: key, modifier bits (1 shift, 2 command, 4 option, 8 control), the
    // button it activates and the stack that registered it.
    struct Accelentry {
        uint16_t key;
        uint16_t mods;
        KXObject *button;
        KXStack *stack;
    };

  private:
    KXStacknode *stacks = nullptr; // the head is the front stack
    std::vector<Menuentry> menus;
    std::vector<Accelentry> accels;
    bool locktop = false;
    bool restacked = false;
    bool active = true;

    KXStacknode *findnode(KXStack *stack) const;

  public:
    KXStacklist() = default;
    KXStacklist(const KXStacklist &) = delete;
    KXStacklist &operator=(const KXStacklist &) = delete;
    // Deletes the nodes, not the stacks.
    ~KXStacklist();

    // Appends the stack at the back (once); the open-stack list then brings it to the front.
    void add(KXStack *stack);
    // Takes the stack out and recomputes the top stack.
    void remove(KXStack *stack);
    // Brings the stack (when given and listed) to the front, then makes KXtopstackptr the
    // first stack of the lowest open window mode present. Nothing while locked or empty.
    void top(KXStack *stack);
    bool isempty() const { return stacks == nullptr; }
    bool contains(KXStack *stack) const { return findnode(stack) != nullptr; }
    // The n-th stack from the front (0 and 1: the first); none past the end or when that stack
    // is a button's menu panel or the tooltip.
    KXStack *getstack(uint16_t n) const;
    // Closes the front stack until the list is empty.
    void closeall();
    // From the back stack to the front one, draws what each stack owes its window (every
    // stack's whole card with force); a stack owing a full update gets its geometry first.
    void redrawall(bool force);
    // Destroys every listed stack, with messages locked.
    void destroy();
    // One line per listed stack, front first, with the stack's value of the property.
    Exec_stat stackprops(KXExecPoint &ep, Properties which);

    void addaccelerator(KXObject *button, KXStack *stack, uint16_t key, uint16_t mods);
    void deleteaccelerator(KXObject *button, KXStack *stack);
    void changeaccelerator(KXObject *button, uint16_t key, uint16_t mods);
    // A key with the current modifiers as a menu accelerator: a menu-bar button's first (the
    // menu bar gets "mouseDown" first), else a button of a stack with the keyboard focus; the
    // button found is activated. True when one was.
    bool doaccelerator(uint32_t key);
    uint16_t getnaccels() const { return (uint16_t)accels.size(); }
    const Accelentry *getaccel(uint16_t i) const { return i < accels.size() ? &accels[i] : nullptr; }

    void addmenu(KXObject *button, char which);
    void deletemenu(KXObject *button);
    uint16_t getnmenus() const { return (uint16_t)menus.size(); }
    // The first menu-bar button under that key that belongs to a listed stack, front first.
    KXObject *findmnemonic(char which) const;

    // Cancels every stack's and its current card's "idle" timers and arms them again at the idle
    // rate (the tool changed).
    void restartidle();

    // The application becomes active (palettes shown) or inactive.
    void hidepalettes(bool hide);
    bool getactive() const { return active; }
    bool getrestacked() const { return restacked; }
    void setlocktop(bool lock) { locktop = lock; }
    // The stack that a newly activated window goes behind: the first stack from the one in
    // front of the given stack towards the front whose mode is higher (Algorithms of the window
    // order); none for an empty list.
    KXStack *reshuffle(KXStack *stack) const;
    // Palettes float over the window of the stack about to be raised (one of a mode below 4;
    // none counts as 1): from the back towards the front stack, every visible stack of mode 4
    // or above comes to the front in turn, keeping their order; a visible palette that was in
    // front comes to the front again. The stack the raised window goes behind: the back-most
    // one moved, else the front stack when it is a visible palette, else none.
    KXStack *restack(KXStack *stack);
    // The listed stacks, front first.
    std::vector<KXStack *> order() const;
};

// The open stacks and the stacks waiting to be destroyed (made at start-up; null before).
extern KXStacklist *KXstacks;
extern KXStacklist *KXtodestroy;
