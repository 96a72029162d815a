// A stack's window as the input side sees it: adopting a window, finding the stack of a window,
// the mouse entering, keyboard focus, following the window's geometry, redraws, and the menu
// panels' choice of an item.
#include "stack.h"

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "execpoint.h"
#include "geometry.h"
#include "group.h"
#include "kindhooks.h"
#include "messagenames.h"
#include "numconv.h"
#include "objptr.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "stacklist.h"
#include "textencoding.h"
#include "tooltip.h"
#include "uidc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool KXStack::setwindow(KXWindowptr w)
{
    if (w == nullptr)
        return false;
    // The geometry is read before anything is changed, so a window that cannot be measured leaves
    // the stack as it was.
    KXRectangle r;
    if (!KXscreen->getwindowgeometry(w, r))
        return false;
    rect = r;
    setstate(true, CS_FOREIGN_WINDOW);
    window = w;
    return true;
}

KXStack *KXStack::findstackd(KXWindowptr w)
{
    if (w == nullptr)
        return nullptr;
    // The stack itself is asked before its direct substacks; null means the window belongs to none
    // of them.
    if (w == window)
        return this;
    if (substacks != nullptr) {
        for (KXStack *s : KXRing(substacks)) {
            if (s->window == w)
                return s;
        }
    }
    return nullptr;
}

// Finds the count-th open stack whose parent window is w. The count is passed by reference and
// goes down at each match, so a search can carry on through several stacks: with 2, the first
// match lowers it to 1 and the second returns. It has to start at 1 or more, as 0 would wrap
// around.
KXStack *KXStack::findchildstackd(KXWindowptr w, uint16_t &count)
{
    if (w == nullptr)
        return nullptr;
    if (parentwindow == w && opened != 0 && --count == 0)
        return this;
    if (substacks != nullptr) {
        for (KXStack *s : KXRing(substacks)) {
            if (s->parentwindow == w && s->opened != 0 && --count == 0)
                return s;
        }
    }
    return nullptr;
}

void KXStack::enter()
{
    // A stack that is closed or on its way out gets neither a cursor nor the message.
    if (opened == 0 || getstate(CS_CLOSING))
        return;
    resetcursor(true);
    if (curcard != nullptr)
        curcard->message(KXM_mouse_enter);
}

// The result tells whether the stack is open, not whether the focus moved. Window focus is
// requested just when the stack is visible, lacks the focus and is not opening, closing or iconic;
// the card's own focus moves in either case.
bool KXStack::kfocusset(KXControl *control)
{
    if (opened == 0)
        return false;
    if (isvisible() && !getstate(CS_KFOCUSED | CS_OPENING | CS_ICONIC | CS_CLOSING) && window != nullptr) {
        // The window system answers with a focus event, which reaches the stack's kfocus through
        // the dispatcher.
        KXscreen->setinputfocus(window);
        KXscreen->waitfocus();
    }
    // The current card moves its keyboard focus to the control.
    if (control != nullptr && curcard != nullptr)
        curcard->kfocusset(control);
    return true;
}

void KXStack::configure(bool sendmessage)
{
    // A stack without a window keeps its own geometry.
    if (KXlockscreen != 0 || opened == 0 || window == nullptr)
        return;
    KXRectangle r;
    if (!KXscreen->getwindowgeometry(window, r))
        return;
    bool changed = false;
    // A zero width or height is not taken as a new size. The rectangle is updated before resize is
    // called, because resize compares it with the card's and passes on the old size only as
    // message parameters.
    if (r.width != 0 && r.height != 0 && (r.width != rect.width || r.height != rect.height)) {
        uint16_t oldwidth = rect.width;
        uint16_t oldheight = rect.height;
        rect.width = r.width;
        rect.height = r.height;
        changed = true;
        resize(oldwidth, oldheight);
    }
    // The position -1,-1 is ignored, so a stack keeps its last place when the window reports it.
    if (!(r.x == -1 && r.y == -1) && (r.x != rect.x || r.y != rect.y)) {
        rect.x = r.x;
        rect.y = r.y;
        changed = true;
        if (sendmessage) {
            // Position changes are always recorded in the rectangle, but the state flag and the
            // message to the card depend on sendmessage.
            setstate(true, CS_POSITION_CHANGED);
            if (curcard != nullptr) {
                char left[8], top[8];
                snprintf(left, sizeof left, "%d", r.x);
                snprintf(top, sizeof top, "%d", r.y);
                curcard->message(KXM_move_stack, KXString(left), KXString(top));
            }
        }
    }
    if (!changed || KXdispatcher == nullptr)
        return;
    // Sheets and drawers attached to this window follow it.
    for (uint16_t n = 1;; n++) {
        // Each child configures its own attached stacks in turn. Getting this stack back ends the
        // loop, which would otherwise recurse into itself.
        KXStack *child = KXdispatcher->findchildstackd(window, n);
        if (child == nullptr || child == this)
            break;
        child->configure(true);
    }
}

void KXStack::resize(uint16_t oldwidth, uint16_t oldheight)
{
    if (curcard == nullptr)
        return;
    // The stack's rectangle must already hold the new size. A card that has this size needs no
    // layout and gets no message, so a repeated call does nothing.
    const KXRectangle &crect = curcard->getrect();
    if (rect.width == crect.width && rect.height == crect.height)
        return;
    // Drawing is suspended while the card lays itself out and its handler runs, so that the result
    // is drawn once. If a caller had already suspended it, it stays so and the drawing is left to
    // that caller.
    bool wassuspended = getstate(CS_DRAW_SUSPENDED);
    setstate(true, CS_DRAW_SUSPENDED);
    curcard->resize(rect.width, rect.height);
    curcard->message(KXM_resize_stack, rect.width, rect.height, oldwidth, oldheight);
    if (!wassuspended) {
        // The whole card is drawn at its new size and shown.
        setstate(false, CS_DRAW_SUSPENDED);
        // Tested again because the resize handler may have changed the current card.
        if (curcard != nullptr)
            redraw(curcard->getrect());
        if (window != nullptr)
            KXscreen->flush(window);
    }
}

// The opposite direction to configure: the stack's rectangle is imposed on the window. The
// window's former size, read beforehand, serves as the old size for the card's resize.
void KXStack::setgeom()
{
    if (KXnoui || window == nullptr)
        return;
    KXRectangle now;
    if (!KXscreen->getwindowgeometry(window, now))
        return;
    KXRectangle want = rect;
    if (mode == WM_SHEET || mode == WM_DRAWER) {
        // Sheets and drawers stay where their parent window put them.
        want.x = now.x;
        want.y = now.y;
    }
    // The window is left alone when it already has the wanted rectangle.
    if (want.x != now.x || want.y != now.y || want.width != now.width || want.height != now.height)
        KXscreen->setwindowrect(window, want);
    if (opened != 0 && (want.width != now.width || want.height != now.height))
        resize(now.width, now.height);
    setstate(false, CS_NEED_REDRAW);
}

void KXStack::sethints()
{
    if (opened == 0 || KXnoui)
        return;
    if (getflag(F_RESIZABLE)) {
        uint32_t w = rect.width, h = rect.height;
        // The limits apply in order, so a later one wins: width 100 with minimum 200 and maximum
        // 150 ends as 150, and the screen size then caps that.
        w = std::min<uint32_t>(std::max<uint32_t>(w, minwidth), maxwidth);
        h = std::min<uint32_t>(std::max<uint32_t>(h, minheight), maxheight);
        w = std::min<uint32_t>(w, KXscreen->getwidth());
        h = std::min<uint32_t>(h, KXscreen->getheight());
        rect.width = uint16_t(w);
        rect.height = uint16_t(h);
    }
    if (window != nullptr) {
        // A maximum of 32768 or more means none.
        KXscreen->setwindowlimits(window, minwidth, minheight, maxwidth >= 32768 ? 32767 : maxwidth,
                                  maxheight >= 32768 ? 32767 : maxheight);
    }
}

// An open stack named "Main" on its third of five cards shows "Main (3) *" in mode WM_TOP_LEVEL
// and "Main (3)" in WM_TOP_LEVEL_LOCKED; with a single card the number is left out. A title
// property replaces the name and drops these additions, while editing a background adds the
// group's name to either.
std::string KXStack::windowtitle()
{
    if (name == nullptr)
        return std::string();
    // The window system takes UTF-8: the title property is kept so, names are native text.
    auto utf8 = [](const char *native) {
        uint32_t length = uint32_t(strlen(native));
        // Three bytes for each native byte plus one is the room offered to the conversion; the
        // string is then cut to the size it reports.
        std::string out(size_t(length) * 3 + 1, '\0');
        uint32_t size = uint32_t(out.size());
        KXS_nativetoutf8(native, length, &out[0], size);
        out.resize(size);
        return out;
    };
    const std::string base = title != nullptr ? std::string(title) : utf8(name);
    std::string text;
    if (editing != nullptr) {
        const char *group = editing->getname() != nullptr ? editing->getname() : "";
        text = base + " (background \"" + utf8(group) + "\")";
    } else if (title != nullptr) {
        text = base;
    } else if (mode == WM_TOP_LEVEL || mode == WM_TOP_LEVEL_LOCKED) {
        uint32_t total = 0, number = 0;
        // Without a stop the count is the total; stopping at the current card gives its number.
        // Both go by the same background and marked restrictions, so they agree with navigation.
        count(CT_CARD, CT_UNDEFINED, nullptr, total);
        count(CT_CARD, CT_UNDEFINED, curcard, number);
        text = base;
        if (total > 1)
            text += " (" + std::to_string(number) + ")";
        if (mode == WM_TOP_LEVEL)
            text += " *";
    } else {
        text = base;
    }
    return text;
}

void KXStack::loadwindowshape()
{
    if (window == nullptr)
        return;
    std::vector<uint8_t> shape;
    uint16_t width = 0, height = 0;
    // With id 0 or an image that cannot be found, the shape stays empty and setwindowmask drops
    // the present mask.
    KXControl *image = windowshapeid != 0 ? resolveimage(windowshapeid) : nullptr;
    if (image != nullptr)
        image->getwindowshape(shape, width, height);
    setwindowmask(width, height, std::move(shape));
}

void KXStack::setwindowmask(uint16_t width, uint16_t height, std::vector<uint8_t> mask)
{
    // A mask whose length is not width times height is treated as no mask, so the stored sizes and
    // the data always agree: 10 by 4 needs exactly 40 bytes. The size_t cast keeps the product
    // from being computed in int.
    if (width == 0 || height == 0 || mask.size() != size_t(width) * height) {
        mask.clear();
        width = height = 0;
    }
    // The window is given 1 where it is; the effects keep 255 there, an alpha to mask with.
    std::vector<uint8_t> shape(mask.size());
    for (size_t i = 0; i < mask.size(); i++) {
        shape[i] = mask[i] != 0 ? 1 : 0;
        mask[i] = mask[i] != 0 ? 255 : 0;
    }
    windowmask = std::move(mask);
    windowmaskwidth = width;
    windowmaskheight = height;
    // An empty shape is passed on too, so that the window hears of a removed mask. A stack without
    // a window just keeps the mask.
    if (window != nullptr)
        KXscreen->setwindowshape(window, width, height, shape);
}

void KXStack::setwindowname()
{
    if (opened == 0 || name == nullptr || window == nullptr)
        return;
    const std::string text = windowtitle();
    // titlestring holds the title last given to the window, so an unchanged title costs no call to
    // the window system.
    if (titlestring != nullptr && text == titlestring)
        return;
    delete[] titlestring;
    titlestring = new char[text.size() + 1];
    memcpy(titlestring, text.c_str(), text.size() + 1);
    KXscreen->setname(window, titlestring);
}

void KXStack::iconify()
{
    // This test keeps KXiconicstacks right: a second call must not count the same stack again.
    if (getstate(CS_ICONIC))
        return;
    if (KXtooltip != nullptr)
        KXtooltip->settip(nullptr);
    KXiconicstacks++;
    setstate(true, CS_ICONIC);
    if (KXstacks != nullptr)
        KXstacks->top(nullptr);
    redrawicon();
    if (curcard != nullptr)
        curcard->message(KXM_iconify_stack);
}

void KXStack::uniconify()
{
    if (!getstate(CS_ICONIC))
        return;
    // Never counts below zero, even if the state was set without iconify.
    if (KXiconicstacks > 0)
        KXiconicstacks--;
    setstate(false, CS_ICONIC);
    if (KXstacks != nullptr)
        KXstacks->top(this);
    if (curcard != nullptr) {
        curcard->message(KXM_uniconify_stack);
        // The handler just run may have left the stack without a current card.
        if (curcard != nullptr)
            redraw(curcard->getrect());
    }
    resetcursor(true);
    setwindowname();
}

void KXStack::raise()
{
    if (window == nullptr)
        return;
    KXscreen->raisewindow(window);
    // Waits for the window system to process the change before returning.
    KXscreen->waitconfigure(window);
}

// Moves the other stack's window here, along with the geometry, limits, mode and style that belong
// to it. False means nothing was transferred, although some close messages may already have been
// sent.
bool KXStack::takewindow(KXStack *other)
{
    if (other == nullptr || other == this)
        return false;
    // The other stack's card closes as its stack does; a failing handler keeps the window there.
    KXCard *ocard = other->curcard;
    if (ocard != nullptr) {
        // The order is controls, card, backgrounds, stack, and the first failure skips the rest.
        if (!ocard->closecontrols() || ocard->message(KXM_close_card) == ES_ERROR ||
            !ocard->closebackgrounds(nullptr) || ocard->message(KXM_close_stack) == ES_ERROR)
            return false;
    }
    if (window != nullptr) {
        // The externals go while their window still exists; the same order is kept for the other
        // stack below.
        unloadexternals();
        KXscreen->destroywindow(window);
        if (iconwindow != nullptr)
            KXscreen->destroywindow(iconwindow);
        window = nullptr;
        iconwindow = nullptr;
        // Forgetting the cursor makes the next setcursor reach the new window instead of finding
        // it already shown.
        cursor = nullptr;
    }
    delete[] titlestring;
    // With no remembered title, the next setwindowname sends this stack's own title to the window
    // it took over.
    titlestring = nullptr;
    window = other->window;
    iconwindow = other->iconwindow;
    iconid = other->iconid;
    other->unloadexternals();
    // From here this stack alone holds the windows, so closing the other one cannot destroy them.
    other->window = nullptr;
    other->iconwindow = nullptr;

    const uint32_t notkept = CS_DELETE_STACK | CS_CLOSING | CS_SENDING_OPEN | CS_KEYED;
    // The state follows the window, except that deletion, closing and opening in progress are not
    // inherited and CS_KEYED stays this stack's own.
    state = (other->state & ~notkept) | (state & CS_KEYED);
    const uint32_t taken = F_STYLE | F_ALWAYS_BUFFER | F_CANT_MODIFY | F_DECORATIONS | F_RESIZABLE;
    // Of the flags, just those in taken are replaced; the rest of this stack's flags are
    // untouched.
    flags = (flags & ~taken) | (other->flags & taken);
    decorations = other->decorations;
    rect = other->rect;
    minwidth = other->minwidth;
    minheight = other->minheight;
    maxwidth = other->maxwidth;
    maxheight = other->maxheight;
    mode = other->mode;
    other->mode = WM_CLOSED;
    if (KXmousestackptr == other)
        KXmousestackptr = this;
    // Started last, when window, state and geometry are in place.
    start_externals();
    return true;
}

// The icon is drawn through the drawing context; the base device has none.
void KXStack::redrawicon()
{
    if (iconid == 0 || window == nullptr)
        return;
    // The image has to be open as well as found, otherwise the window keeps its present icon.
    KXControl *icon = resolveimage(iconid);
    if (icon == nullptr || icon->getopened() == 0)
        return;
    KXscreen->setwindowicon(window, KXkindhooks.findimage(this, iconid));
}

namespace
{
// Fields over which the pointer shows the text cursor (the mouse is over one window at a time).
uint16_t ibeams = 0;
} // namespace

void KXStack::setibeam()
{
    if (opened == 0)
        return;
    // A count rather than a flag: entering a second field before leaving the first gives 2, and
    // the text cursor stays until both have been left. It stops at the type's maximum and, in
    // clearibeam, at 0, so it cannot wrap.
    if (ibeams < UINT16_MAX)
        ibeams++;
    resetcursor(true);
}

void KXStack::clearibeam()
{
    if (opened == 0)
        return;
    if (ibeams > 0)
        ibeams--;
    resetcursor(true);
}

KXCursor *KXStack::getcursor()
{
    auto entry = [](int n) { return KXcursors[n]; };
    // The tool decides first, so fields under the pointer matter only with the browse tools. This
    // just picks a cursor; setcursor may still override it.
    switch (gettool(this)) {
    case T_UNDEFINED:
    case T_BROWSE:
    case T_BROWSER:
        // The text cursor over editable text; else the default cursor: the one a script chose,
        // else entry 8.
        if (ibeams > 0)
            return entry(9);
        return KXdefaultcursor != nullptr ? KXdefaultcursor : entry(8);
    case T_BRUSH:
        return entry(2);
    case T_BUCKET:
        return entry(5);
    case T_DROPPER:
        return entry(12);
    case T_ERASER:
        return entry(4);
    case T_HELP:
        return entry(15);
    case T_PENCIL:
        return entry(11);
    case T_POINTER:
        return entry(1);
    case T_SPRAY:
        return entry(3);
    default:
        return entry(13);
    }
}

void KXStack::setcursor(KXCursor *c, bool force)
{
    if (window == nullptr)
        return;
    // The watch cursor comes before KXcursor, and both come before the cursor asked for.
    KXCursor *shown = KXwatchcursor ? KXcursors[14] : KXcursor != nullptr ? KXcursor : c;
    // Skips a cursor that is already shown; force sends it again, for when the window may be
    // showing something else.
    if (!force && shown == cursor)
        return;
    cursor = shown;
    if (shown != nullptr)
        KXscreen->setcursor(window, shown);
}

void KXStack::resetcursor(bool force)
{
    setcursor(getcursor(), force);
}

void KXStack::hidecursor()
{
    if (this != KXmousestackptr || window == nullptr || KXcursors[0] == nullptr)
        return;
    // The cursor field is left as it was, so an unforced setcursor with that same cursor returns
    // early; bringing it back takes a forced call.
    KXscreen->setcursor(window, KXcursors[0]);
}

void KXStack::translatecoords(KXStack *other, int16_t &x, int16_t &y) const
{
    if (other == nullptr)
        return;
    // Goes by way of screen coordinates: with this stack at x 100 and the other at 40, x 10
    // becomes 70.
    x = (int16_t)(x + rect.x - other->rect.x);
    y = (int16_t)(y + rect.y - other->rect.y);
}

namespace
{

// The item a menu panel's card chooses: its label (its name when its text is its name and
// differs) and its number among the card's controls. An item that opens a submenu is no choice
// of the mouse.
void menuitem(KXCard *card, KXObjptr *entry, std::string &text, uint16_t &line, bool bymouse)
{
    text.clear();
    line = 0;
    if (card == nullptr || entry == nullptr)
        return;
    KXControl *item = entry->getref();
    if (item == nullptr || (item->gettype() != CT_FIELD && item->gettype() != CT_BUTTON))
        return;
    bool button = item->gettype() == CT_BUTTON;
    if (bymouse && item->iscascadeitem())
        return;
    if (!button) {
        // A list: its hilited line and that line's text.
        KXExecPoint lines(item);
        if (item->getprop(0, P_HILITEDLINES, lines, KXString(), false) != ES_NORMAL)
            return;
        lines.tos();
        uint32_t n = 0;
        // Text that is not a single number from 1 to 65535 is tried as a list: "3,5" gives 3.
        if (!KXU_stoui4(lines.getsvalue(), n) || n == 0 || n > 65535) {
            // Several lines: the first one counts.
            std::string all(lines.getsvalue().sptr != nullptr ? lines.getsvalue().sptr : "",
                            lines.getsvalue().length);
            size_t comma = all.find(',');
            if (comma == std::string::npos)
                return;
            n = uint32_t(std::strtoul(all.substr(0, comma).c_str(), nullptr, 10));
            if (n == 0 || n > 65535)
                return;
        }
        KXExecPoint ep(item);
        if (item->getprop(0, P_TEXT, ep, KXString(), false) != ES_NORMAL)
            return;
        ep.tos();
        std::string all(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
        size_t start = 0;
        for (uint32_t i = 1; i < n && start != std::string::npos; i++) {
            start = all.find('\n', start);
            if (start != std::string::npos)
                start++;
        }
        if (start == std::string::npos)
            return;
        size_t end = all.find('\n', start);
        text = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        line = uint16_t(n);
        return;
    }
    KXExecPoint ep(item);
    if (item->getprop(0, P_LABEL, ep, KXString(), true) == ES_NORMAL) {
        ep.tos();
        const KXString &label = ep.getsvalue();
        if (label.sptr != nullptr)
            text.assign(label.sptr, label.length);
    }
    if (item->isitembyname() && item->getname() != nullptr && text != item->getname())
        text = item->getname();
    uint16_t n = 0;
    // The number counts each entry on the card up to this one, whatever its kind.
    for (KXObjptr *p : KXRing(card->getobjptrs())) {
        n++;
        if (p == entry) {
            line = n;
            break;
        }
    }
}

} // namespace

bool KXStack::menumup(uint16_t which, std::string &text, uint16_t &line)
{
    text.clear();
    line = 0;
    if (curcard == nullptr)
        return false;
    // The entry under the mouse comes first, then the one with the keyboard focus.
    KXObjptr *entry =
        curcard->getmfocusedptr() != nullptr ? curcard->getmfocusedptr() : curcard->getkfocusedptr();
    // The choice is read before the card handles the release, which may change the focus or the
    // item.
    menuitem(curcard, entry, text, line, true);
    return curcard->mup(which);
}

void KXStack::menukdown(const char *string, uint32_t key, std::string &text, uint16_t &line)
{
    text.clear();
    line = 0;
    if (curcard == nullptr)
        return;
    // Passing false lets an item that opens a submenu count as chosen from the keyboard. It is
    // read before the key is handled and the focus is taken away.
    menuitem(curcard, curcard->getkfocusedptr(), text, line, false);
    curcard->kdown(string, key);
    curcard->kunfocus();
}

uint16_t KXStack::getscroll() const
{
    // There is no global menu bar here: a stack's menubar group stays visible inside its window
    // as ordinary pulldown buttons, so nothing scrolls the card to hide it.
    return 0;
}

KXRectangle KXU_recttoroot(KXStack *stack, const KXRectangle &r)
{
    if (stack == nullptr)
        return r;
    // The stack's rectangle is its window's place on the screen.
    const KXRectangle &w = stack->getrect();
    // Only the position changes: a rectangle at 10,20 in a stack at 100,50 comes out at 110,70
    // with its size kept.
    KXRectangle out = r;
    out.x = int16_t(r.x + w.x);
    out.y = int16_t(r.y + w.y - stack->getscroll());
    return out;
}
