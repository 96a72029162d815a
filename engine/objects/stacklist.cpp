// The stack lists: window order, the top stack, menu accelerators and mnemonics.
#include "stacklist.h"

#include <vector>

#include <string>

#include "card.h"
#include "dispatch.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "group.h"
#include "kxstring.h"
#include "messagenames.h"
#include "scriptcontext.h"
#include "stack.h"

namespace
{

uint8_t fold(char c)
{
    // The cast to an unsigned byte keeps a character above 127 from indexing the table with a
    // negative number where char is signed.
    return KXlowercasingtable[(uint8_t)c];
}

// A button's menu panel (owned by a button) or the tooltip window is not a listed stack for
// scripts.
bool hiddenstack(KXStack *stack)
{
    KXObject *owner = stack->getparent();
    if (owner != nullptr && owner->gettype() == CT_BUTTON)
        return true;
    return stack->getmode() == WM_TOOLTIP;
}

} // namespace

KXStacklist::~KXStacklist()
{
    while (stacks != nullptr) {
        KXStacknode *n = stacks;
        // Unlinking moves the head on to the next node, which is what ends the loop; the node must
        // be out of the ring before it is deleted.
        n->remove(stacks);
        delete n;
    }
}

KXStacknode *KXStacklist::findnode(KXStack *stack) const
{
    // Null is never found, so contains(nullptr) is false and top(nullptr) moves nothing.
    if (stack == nullptr)
        return nullptr;
    for (KXStacknode *n : KXRing(stacks))
        if (n->getstack() == stack)
            return n;
    return nullptr;
}

void KXStacklist::restartidle()
{
    for (KXStacknode *n : KXRing(stacks)) {
        KXStack *stack = n->getstack();
        KXObject *targets[2] = {stack, stack != nullptr ? stack->getcurcard() : nullptr};
        for (KXObject *o : targets)
            if (o != nullptr) {
                // Cancelling first leaves one pending idle timer per object; arming alone would
                // add another at each call.
                KXscreen_cancelmessageobject(o, KXM_idle);
                KXscreen_addtimer(o, KXM_idle, KXidleRate);
            }
    }
}

void KXStacklist::add(KXStack *stack)
{
    if (stack == nullptr)
        return;
    // A stack is listed once: a second add only raises it.
    if (findnode(stack) == nullptr) {
        KXStacknode *n = new KXStacknode(stack);
        n->appendto(stacks);
    }
    // Only the open-stack list decides KXtopstackptr; adding to another list, such as KXtodestroy,
    // must leave it alone.
    if (this == KXstacks)
        top(stack);
}

void KXStacklist::remove(KXStack *stack)
{
    KXStacknode *n = findnode(stack);
    if (n != nullptr) {
        n->remove(stacks);
        delete n;
    }
    // top() returns at once for an empty list, so the pointer to the last stack has to be cleared
    // here.
    if (this == KXstacks) {
        // A stack that is no longer open is never left as the top stack.
        if (stacks == nullptr && KXtopstackptr == stack)
            KXtopstackptr = nullptr;
        top(nullptr);
    }
    // Set on every call, even when the stack was not listed.
    restacked = true;
}

void KXStacklist::top(KXStack *stack)
{
    // While locked, neither the ring order nor KXtopstackptr changes.
    if (stacks == nullptr || locktop)
        return;
    KXStacknode *n = findnode(stack);
    if (n != nullptr)
        n->totop(stacks);
    // The lowest open mode present wins; the first stack of that mode in ring order.
    KXStack *found = nullptr;
    // WM_CLOSED stands for "none found yet", so closed stacks are skipped and, if no other stack
    // is present, KXtopstackptr becomes null.
    Window_mode lowest = WM_CLOSED;
    for (KXStacknode *s : KXRing(stacks)) {
        Window_mode m = s->getstack()->getmode();
        // The strict comparison keeps the earlier stack among equals: with modes 4, 1, 1 from the
        // front, the second stack becomes the top one.
        if (m != WM_CLOSED && (lowest == WM_CLOSED || m < lowest)) {
            lowest = m;
            found = s->getstack();
        }
    }
    KXtopstackptr = found;
}

void KXStacklist::redrawall(bool force)
{
    if (stacks == nullptr)
        return;
    // The ring runs from the front; drawing goes from the back.
    std::vector<KXStack *> order;
    // The order is copied before drawing, so a redraw that closes or raises a stack cannot upset
    // the walk.
    for (KXStacknode *n : KXRing(stacks))
        order.push_back(n->getstack());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        KXStack *s = *it;
        // contains() compares addresses only and must stay the first test: a stack that left the
        // list during an earlier redraw may be gone and must not be called.
        if (!contains(s) || s->getwindow() == nullptr || s->getcurcard() == nullptr)
            continue;
        KXRectangle r;
        // An owed full update goes before force, since the geometry has to be set and the
        // suspension lifted before the card is drawn.
        if (s->getstate(CS_NEED_REDRAW)) {
            s->setgeom();
            s->setstate(false, CS_DRAW_SUSPENDED);
            s->redraw(s->getcurcard()->getrect());
        } else if (force) {
            s->redraw(s->getcurcard()->getrect());
        } else if (s->getredraw(r)) {
            s->redraw(r);
        }
    }
}

KXStack *KXStacklist::getstack(uint16_t which) const
{
    if (stacks == nullptr)
        return nullptr;
    if (which == 0)
        which = 1;
    KXStacknode *n = stacks;
    // For 3 the counter goes to 2, 1 and 0, which makes two steps from the front. Coming back to
    // the head means the list is shorter than the number asked for.
    while (--which > 0) {
        n = n->next();
        if (n == stacks)
            return nullptr;
    }
    // A hidden stack still takes up a position here, whereas stackprops leaves it out; the two do
    // not number stacks alike.
    return hiddenstack(n->getstack()) ? nullptr : n->getstack();
}

void KXStacklist::closeall()
{
    while (stacks != nullptr) {
        KXStacknode *front = stacks;
        KXStack *stack = front->getstack();
        // Closing may remove and delete the front node, so after this call only the saved stack
        // pointer is used, and only for comparison.
        stack->close();
        // A close that leaves the stack listed must not keep the loop going for ever.
        if (stacks != nullptr && stacks->getstack() == stack)
            remove(stack);
    }
}

void KXStacklist::destroy()
{
    // The earlier lock is saved and put back, so a caller that had already locked messages keeps
    // its lock.
    bool oldlock = KXlockmessages;
    KXlockmessages = true;
    while (stacks != nullptr) {
        KXStacknode *n = stacks;
        // The stack leaves the list before it is destroyed, so the loop always advances and
        // nothing run by the destruction finds the dying stack here.
        n->remove(stacks);
        KXStack *stack = n->getstack();
        delete n;
        if (KXdispatcher != nullptr)
            KXdispatcher->destroystack(stack, true);
        else
            delete stack;
    }
    KXlockmessages = oldlock;
}

Exec_stat KXStacklist::stackprops(KXExecPoint &ep, Properties which)
{
    std::string text;
    bool first = true;
    for (KXStacknode *n : KXRing(stacks)) {
        KXStack *stack = n->getstack();
        if (!hiddenstack(stack)) {
            // The caller's ep is the scratch value for each stack. The first failure ends the
            // walk, and the text gathered so far is dropped.
            if (stack->getprop(0, which, ep, KXString(), true) != ES_NORMAL)
                return ES_ERROR;
            const KXString &v = ep.getsvalue();
            // The flag, not the length of the text, decides on the separator, so an empty value
            // keeps its line: "", "a" gives a line break followed by "a".
            if (!first)
                text += '\n';
            text.append(v.getstring() != nullptr ? v.getstring() : "", v.getlength());
            first = false;
        }
    }
    ep.copysvalue(text.data(), (uint32_t)text.size());
    return ES_NORMAL;
}

void KXStacklist::addaccelerator(KXObject *button, KXStack *stack, uint16_t key, uint16_t mods)
{
    accels.push_back({key, mods, button, stack});
}

void KXStacklist::deleteaccelerator(KXObject *button, KXStack *stack)
{
    // With a stack given, the first entry of that button and stack goes; with null, every entry of
    // the button does. The index stays put after an erase because the next entry has moved into
    // that slot.
    for (size_t i = 0; i < accels.size();) {
        if (accels[i].button == button && (stack == nullptr || accels[i].stack == stack)) {
            accels.erase(accels.begin() + (ptrdiff_t)i);
            if (stack != nullptr)
                return;
        } else {
            i++;
        }
    }
}

void KXStacklist::changeaccelerator(KXObject *button, uint16_t key, uint16_t mods)
{
    // Only the button's first entry is changed. A button without one is registered under its own
    // stack.
    for (Accelentry &a : accels) {
        if (a.button == button) {
            a.key = key;
            a.mods = mods;
            return;
        }
    }
    addaccelerator(button, button != nullptr ? button->getstack() : nullptr, key, mods);
}

namespace
{

// Whether the object lies inside the group.
bool ingroup(KXObject *object, KXGroup *group)
{
    // The walk starts at the parent, so a group does not count as lying inside itself.
    for (KXObject *o = object != nullptr ? object->getparent() : nullptr; o != nullptr; o = o->getparent())
        if (o == group)
            return true;
    return false;
}

} // namespace

bool KXStacklist::doaccelerator(uint32_t key)
{
    if (stacks == nullptr)
        return false;
    if (key < 256)
        key = KXlowercasingtable[key];
    // Shift counts for letters and special keys only.
    uint16_t mask = (key >= 'a' && key <= 'z') || (key >= 0xFF00 && key <= 0xFFFF) ? 15 : 14;
    // Shift is bit 1, so 14 drops it and 15 keeps it. Shift and command (3) with "+" becomes 2 and
    // matches an entry for command alone; with "a" it stays 3 and needs an entry with both.
    uint16_t mods = KXmodifierstate & mask;
    // A button's key keeps the case it was given; it answers to the folded key.
    auto find = [&](KXGroup *group) -> KXControl * {
        // The first matching entry in order of registration wins. Without a group, its stack must
        // be open and have the focus; with one, only the button's place inside the group counts.
        for (const Accelentry &a : accels)
            if ((a.key < 256 ? KXlowercasingtable[a.key] : a.key) == key && (a.mods & mask) == mods &&
                a.button != nullptr && a.button->gettype() == CT_BUTTON &&
                (group == nullptr
                     ? a.stack != nullptr && a.stack == KXfocusedstackptr && a.stack->getopened() != 0
                     : ingroup(a.button, group)))
                return static_cast<KXControl *>(a.button);
        return nullptr;
    };

    KXGroup *bar = KXmenubar != nullptr ? KXmenubar : KXdefaultmenubar;
    // This first search only decides whether the bar gets the message; its result is not kept.
    if (bar != nullptr && find(bar) != nullptr) {
        // The menu bar may update its menus first.
        bar->message(KXM_mouse_down, KXString(""));
        // The handler may have deleted or changed the button, so it is looked up again. If nothing
        // matches any more, the focused stack gets its turn below.
        KXControl *button = find(bar);
        if (button != nullptr) {
            // The button is activated with the masked modifiers, so a shift that was ignored in
            // matching is not seen by it either.
            KXmodifierstate = mods;
            button->activate(true, key);
            return true;
        }
    }
    KXControl *button = find(nullptr);
    if (button == nullptr)
        return false;
    KXmodifierstate = mods;
    button->activate(true, key);
    return true;
}

void KXStacklist::addmenu(KXObject *button, char which)
{
    menus.push_back({fold(which), button});
}

void KXStacklist::deletemenu(KXObject *button)
{
    for (size_t i = 0; i < menus.size(); i++) {
        if (menus[i].button == button) {
            menus.erase(menus.begin() + (ptrdiff_t)i);
            return;
        }
    }
}

KXObject *KXStacklist::findmnemonic(char which) const
{
    uint8_t key = fold(which);
    // Stacks form the outer loop, so window order goes before the order in which the buttons were
    // added.
    for (KXStacknode *n : KXRing(stacks)) {
        for (const Menuentry &m : menus)
            if (m.key == key && m.button != nullptr && m.button->getstack() == n->getstack())
                return m.button;
    }
    return nullptr;
}

void KXStacklist::hidepalettes(bool hide)
{
    // Hiding and showing palette windows is the platform device's part; without windows there
    // is none to hide.
    active = !hide;
    if (stacks != nullptr)
        restacked = false;
}

KXStack *KXStacklist::restack(KXStack *stack)
{
    if (stacks == nullptr)
        return nullptr;
    // No stack counts as a top-level one. A stack that is itself a palette or above moves nothing.
    Window_mode mode = stack != nullptr ? stack->getmode() : WM_TOP_LEVEL;
    if (mode >= WM_PALETTE)
        return nullptr;
    KXStacknode *front = stacks;
    std::vector<KXStacknode *> moving;
    // Walks from the back and stops before the front node, which is dealt with separately. The
    // nodes are collected first because totop relinks the ring being walked.
    for (KXStacknode *n = front->prev(); n != front; n = n->prev())
        if (n->getstack()->isvisible() && n->getstack()->getmode() >= WM_PALETTE)
            moving.push_back(n);
    // With T, P1, P2 from the front, P2 is raised and then P1, giving P1, P2, T; the result is P2,
    // the back-most palette.
    for (KXStacknode *n : moving)
        n->totop(stacks);
    bool frontpalette = front->getstack()->isvisible() && front->getstack()->getmode() == WM_PALETTE;
    // The palettes just raised now cover the old front one, so it is raised last: F, A, P becomes
    // P, F, A and then F, P, A.
    if (frontpalette && !moving.empty())
        front->totop(stacks);
    if (!moving.empty())
        return moving.front()->getstack();
    return frontpalette ? front->getstack() : nullptr;
}

std::vector<KXStack *> KXStacklist::order() const
{
    std::vector<KXStack *> all;
    for (KXStacknode *n : KXRing(stacks))
        all.push_back(n->getstack());
    return all;
}

KXStack *KXStacklist::reshuffle(KXStack *stack) const
{
    if (stacks == nullptr)
        return nullptr;
    // The ring is circular, so the node before the head is the back one; if that is the head
    // itself, there is a single stack.
    KXStacknode *back = stacks->prev();
    if (back == stacks)
        return stacks->getstack();
    KXStacknode *given = findnode(stack);
    if (given == stacks)
        return back->getstack();
    // A stack that is not listed is treated like the back one: the search starts just in front of
    // the back.
    KXStacknode *start = (given == nullptr || given == back) ? back->prev() : given->prev();
    Window_mode mode = stack != nullptr ? stack->getmode() : WM_TOP_LEVEL;
    // Towards the front, the front stack included.
    KXStacknode *n = start;
    // With modes 4, 1, 1 from the front and the back stack given, the middle one is not higher
    // than 1 and the front one is returned. If none is higher, the answer is the back stack.
    while (true) {
        if (n->getstack()->getmode() > mode)
            return n->getstack();
        if (n == stacks)
            break;
        n = n->prev();
    }
    return back->getstack();
}
