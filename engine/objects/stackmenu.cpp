// Stacks as menu panels (building a panel from its item controls, the item to place under the
// mouse) and the substacks list of a main stack.

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "globalsettings.h"
#include "group.h"
#include "messagenames.h"
#include "objptr.h"
#include "pendingmessages.h"
#include "stack.h"
#include "stacklist.h"
#include "uidc.h"

namespace
{

// Turns stacks into menu panels and rebuilds a stack's substack list from text. A panel gets its
// controls and single card in createmenu, and menuset records which item openrect lays over the
// button of an option menu. When openrect has to cut a panel shorter than its items, it keeps the
// full height in menuheight. From then on menuscrollfocus picks a scroll mode from the pointer,
// menuscrollstep moves the items and rearms its own timer, and restoremenuheight undoes the cut.
// These three share menuy, menuheight and scrollmode.
std::string nameof(const KXObject *o)
{
    return o->getname() != nullptr ? o->getname() : "";
}

// Two names alike: the same length, compared without regard to case.
bool samename(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

} // namespace

// The ring passed in becomes the stack's own control list, not a copy. Returns the last item of
// that ring.
KXControl *KXStack::createmenu(KXControl *items, uint16_t width, uint16_t height)
{
    // The panel cannot be resized: its least, greatest and current sizes are the same.
    allowmessages(false);
    setflag(false, F_RESIZABLE);
    minwidth = maxwidth = rect.width = width;
    minheight = maxheight = rect.height = height;

    // The items become the panel's controls, on one card made from the template card.
    controls = items;
    dropcontrolids();
    KXCard *card = nullptr;
    if (KXtemplatecard != nullptr) {
        // The default stack is this one only while the template card is cloned, and is put back
        // straight after.
        KXStack *olddefault = KXdefaultstackptr;
        KXdefaultstackptr = this;
        card = KXtemplatecard->clone(false, false);
        KXdefaultstackptr = olddefault;
    }
    if (card == nullptr)
        card = new KXCard;
    card->setparent(this);
    card->allowmessages(false);
    card->setflag(true, F_SHOW_BORDER);
    // The list is emptied first so that the new card forms a ring of its own.
    cards = curcard = nullptr;
    card->appendto(cards);
    curcard = card;
    setcolors(KXString(""));

    // This system has no native menu themes: panels take the plain look, a one-pixel border
    // without relief.
    card->setsprop(P_BORDERWIDTH, KXString("1"));
    card->setflag(false, F_3D);

    card->resize(width, height);

    KXControl *last = nullptr;
    for (KXControl *item : KXRing(items)) {
        item->setid(newid());
        item->setparent(this);
        item->allowmessages(false);
        card->newcontrol(item, false);
        last = item;
    }
    return last;
}

// Records the vertical middle of the numbered button. With y 40 and height 20 that is 50; for a
// menu button at y 300, height 20, openrect then takes 300 + 10 - 50 = 260 as the panel's top.
void KXStack::menuset(uint16_t item, uint16_t defaultposition)
{
    KXControl *button = nullptr;
    if (curcard != nullptr)
        button =
            curcard->getchild(CT_EXPRESSION, KXString(std::to_string(item).c_str()), CT_BUTTON, CT_UNDEFINED);
    if (button == nullptr)
        menuitemposition = defaultposition;
    else
        menuitemposition = (uint16_t)(button->getrect().y + button->getrect().height / 2);
}

void KXStack::installaccels(KXStack *stack)
{
    if (curcard == nullptr)
        return;
    for (KXObjptr *p : KXRing(curcard->getobjptrs())) {
        KXControl *c = p->getref();
        if (c != nullptr)
            c->installaccels(stack);
    }
}

// Walks the card that is current now, so accelerators installed through another card are not
// reached.
void KXStack::removeaccels(KXStack *stack)
{
    if (curcard == nullptr)
        return;
    for (KXObjptr *p : KXRing(curcard->getobjptrs())) {
        KXControl *c = p->getref();
        if (c != nullptr)
            c->removeaccels(stack);
    }
}

void KXStack::updatemenubar()
{
    if (opened == 0 || !getstate(CS_KFOCUSED) || KXlockmenus)
        return;
    KXGroup *bar = nullptr;
    // No group is used when no name is set, when menus are being edited in a mode up to WM_SHEET
    // other than a palette, or when a tool other than browse is chosen and a default menu bar
    // exists.
    bool none = menubar == nullptr || *menubar == '\0' ||
                (getstate(CS_EDIT_MENUS) && mode <= WM_SHEET && mode != WM_PALETTE) ||
                (KXcurtool != T_BROWSE && KXdefaultmenubar != nullptr);
    if (!none) {
        KXObject *group = getobjname(CT_GROUP, KXString(menubar));
        if (group != nullptr && group->gettype() == CT_GROUP)
            bar = static_cast<KXGroup *>(group);
    }
    // A null bar is stored too, also when the name finds no group.
    KXmenubar = bar;
    KXscreen->updatemenubar(false);
}

// Takes one stack name per line and skips blank lines. Returns false if a name was not found,
// though the other names are still handled.
bool KXStack::resubstack(const KXString &text, std::string &missing)
{
    // The current substacks are set aside; the stack has none for now.
    std::vector<KXStack *> aside;
    while (substacks != nullptr) {
        KXStack *s = substacks;
        s->remove(substacks);
        aside.push_back(s);
    }

    missing.clear();
    std::string all(text.getstring(), text.getlength());
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            if (end == all.size())
                break;
            continue;
        }
        KXStack *taken = nullptr;
        std::string oldmain;
        for (size_t i = 0; i < aside.size(); i++) {
            if (samename(nameof(aside[i]), line)) {
                taken = aside[i];
                // Taking the stack out of the set-aside list saves it from deletion below. A
                // repeated name no longer matches here and goes to the dispatcher lookup.
                aside.erase(aside.begin() + (ptrdiff_t)i);
                oldmain = nameof(this);
                break;
            }
        }
        if (taken == nullptr) {
            KXStack *found =
                KXdispatcher != nullptr ? KXdispatcher->findstackname(KXString(line.c_str())) : nullptr;
            if (found != nullptr) {
                oldmain = nameof(found->getmainstack());
                // A stack found elsewhere is copied, so the original stays where it is.
                taken = new KXStack(*found);
            } else {
                // A later missing name replaces an earlier one, so the caller sees the last.
                missing = line;
            }
        }
        if (taken != nullptr) {
            appendsubstack(taken);
            taken->message(KXM_main_stack_changed, KXString(oldmain.c_str()), KXString(nameof(this).c_str()));
        }
        if (end == all.size())
            break;
    }

    // Substacks not named again are deleted.
    for (KXStack *s : aside)
        delete s;

    if (KXstacks != nullptr) {
        for (uint16_t i = 1;; i++) {
            KXStack *s = KXstacks->getstack(i);
            if (s == nullptr)
                break;
            if (s->getwindow() != nullptr && s->getcurcard() != nullptr)
                s->redraw(s->getcurcard()->getrect());
        }
    }
    return missing.empty();
}

// ---- Long menu panels ----

namespace
{

enum {
    MS_IDLE = 0,
    MS_SLOW_UP = 3,
    MS_SLOW_DOWN = 4,
    MS_FAST_UP = 5,
    MS_FAST_DOWN = 6,
};

} // namespace

void KXStack::menuscrollfocus(int16_t &x, int16_t &y)
{
    const int32_t h = rect.height, m = menuheight;
    // Over an open submenu beside the panel the pointer scrolls nothing.
    KXControl *focused = curcard != nullptr ? curcard->getkfocused() : nullptr;
    bool beside = x >= int32_t(rect.width) && focused != nullptr && focused->ismenuopen();
    uint8_t want = MS_IDLE;
    if (!beside) {
        // menuy is zero or negative, the distance scrolled. With h 200, m 500 and menuy -100, y 5
        // scrolls up slowly and y -3 fast, while y 190 scrolls down slowly and y 200 fast. An
        // uncut panel has m 0 and stays idle.
        if (menuy < 0 && y < 8)
            want = y < 0 ? MS_FAST_UP : MS_SLOW_UP;
        else if (h < m + menuy && y > h - 16)
            want = y >= h ? MS_FAST_DOWN : MS_SLOW_DOWN;
    }
    if (want == MS_IDLE) {
        if (scrollmode != MS_IDLE) {
            KXscreen_cancelmessageobject(this, KXM_internal);
            scrollmode = MS_IDLE;
        }
        return;
    }
    // Only the change from idle takes a step at once. Later pointer moves just change the mode for
    // the pending timer, so they don't speed up scrolling.
    bool wasidle = scrollmode == MS_IDLE;
    scrollmode = want;
    if (wasidle)
        menuscrollstep();
    // No item stays armed while the panel scrolls under the pointer.
    x = -32767;
    y = -32767;
}

void KXStack::menuscrollstep()
{
    if (scrollmode == MS_IDLE || opened == 0 || controls == nullptr)
        return;
    KXscreen_cancelmessageobject(this, KXM_internal);
    // One step is the height of the panel's first item.
    const int32_t step = std::max<int32_t>(controls->getrect().height, 1);
    const int32_t h = rect.height, m = menuheight;
    bool up = scrollmode == MS_SLOW_UP || scrollmode == MS_FAST_UP;
    // The distance left to scroll: with h 200, m 500 and menuy -100 it is 100 up or 200 down.
    int32_t room = up ? -int32_t(menuy) : m + menuy - h;
    if (room <= 0) {
        scrollmode = MS_IDLE;
        return;
    }
    // The last step is shortened to land exactly on the end: step 18 with room 10 moves 10.
    int32_t delta = std::min(step, room);
    scrollmenu(int16_t(up ? delta : -delta), true);
    // A panel sends no messages, whose ends would show what was drawn: show it now.
    if (window != nullptr)
        KXscreen->flush(window);
    if (delta == room) {
        scrollmode = MS_IDLE;
        return;
    }
    bool fast = scrollmode == MS_FAST_UP || scrollmode == MS_FAST_DOWN;
    KXscreen_addtimer(this, KXM_internal, fast ? KXsyncrate : KXrepeatrate);
}

// A menuheight of zero means the panel was not cut, so a second call does nothing.
void KXStack::restoremenuheight()
{
    if (menuheight == 0)
        return;
    if (scrollmode != MS_IDLE) {
        KXscreen_cancelmessageobject(this, KXM_internal);
        scrollmode = MS_IDLE;
    }
    // Moving by -menuy brings the items back to offset zero.
    if (menuy < 0)
        scrollmenu(int16_t(-menuy), false);
    if (rect.height != menuheight) {
        rect.height = menuheight;
        // Both limits follow the height, keeping the panel at a fixed size.
        minheight = maxheight = menuheight;
        if (curcard != nullptr && curcard->getrect().height != menuheight)
            curcard->resize(rect.width, menuheight);
    }
    menuheight = 0;
}
