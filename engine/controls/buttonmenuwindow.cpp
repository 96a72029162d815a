// KXButton's menu window: the menu stack built from the menu text (one item button per line,
// a submenu stack under every item that has deeper lines), opening it below, over or beside the
// button or at the pointer, the input while it is open, the delivery of the choice and closing.
#include "button.h"

#include "card.h"
#include "dispatch.h"
#include "field.h"
#include "globalsettings.h"
#include "group.h"
#include "menuparse.h"
#include "messagenames.h"
#include "objptr.h"
#include "osservices.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "theme.h"
#include "uidc.h"
#include "util.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// One value shared by all buttons: openmenu sets it when the pointer opens a menu, and menuup
// compares it with the time of the release.
double KXButton::clicktime = 0.0;

namespace
{

// These are X11 keysym values, the form in which menukdown gets its key.
const uint32_t KEY_SPACE = 0x20;
const uint32_t KEY_TAB = 0xFF09;
const uint32_t KEY_RETURN = 0xFF0D;
const uint32_t KEY_ESCAPE = 0xFF1B;
const uint32_t KEY_LEFT = 0xFF51;
const uint32_t KEY_UP = 0xFF52;
const uint32_t KEY_RIGHT = 0xFF53;
const uint32_t KEY_DOWN = 0xFF54;
const uint32_t KEY_ENTER = 0xFF8D;

// The flags of an item button: opaque, threeD, visible, traversalOn, autoArm, sharedHilite,
// showName, showHilite and armBorder, in the style given; a separator is a disabled rectangle
// with a three-D border.
const uint32_t ITEM_FLAGS = 0x20156940;
const uint32_t SEPARATOR_FLAGS = 0x1927;

KXString kxs(const std::string &s)
{
    return KXString(s.data(), uint32_t(s.size()));
}

// Tells whether a menuPick went unanswered, in which case the callers send a mouse-up message
// instead.
bool nothandled(Exec_stat stat)
{
    return stat == ES_NOT_HANDLED || stat == ES_PASS;
}

int32_t measure(KXFontStruct *font, const std::string &text)
{
    if (text.empty())
        return 0;
    // The text length is passed in 16 bits, so it is limited first; a plain cast would wrap a
    // longer text to a small length.
    return KXscreen->textwidth(font, text.data(), uint16_t(std::min<size_t>(text.size(), 65535)), false);
}

// The place of items in a menu stack: 1 in the Macintosh look without a theme, else 2.
int16_t menuoffset()
{
    return KXlook == LF_MAC && KXcurtheme == nullptr ? 1 : 2;
}

// The text a menu item stands for: its name when the menu has tags and the name differs from
// the label, else its label.
std::string itemtext(KXButton *item)
{
    std::string label = item->getlabeltext();
    if (item->itemsbyname && item->getname() != nullptr && label != item->getname())
        return item->getname();
    return label;
}

// The menu's items on its card, in order.
std::vector<KXButton *> menuitems(KXStack *menu)
{
    // Controls other than buttons are skipped, so a panel that holds only a list gives an empty
    // result, as does a null menu. The pointers are borrowed and last no longer than the menu.
    std::vector<KXButton *> out;
    KXCard *card = menu != nullptr ? menu->getcurcard() : nullptr;
    if (card == nullptr)
        return out;
    for (KXObjptr *p : KXRing(card->getobjptrs())) {
        KXControl *c = p->getref();
        if (c != nullptr && c->gettype() == CT_BUTTON)
            out.push_back(static_cast<KXButton *>(c));
    }
    return out;
}

} // namespace

// Makes the item buttons of a menu text level by level: an item deeper than the current level
// opens one new level under the last item (at most 30 levels deep), a shallower one finishes
// levels into menu stacks.
class KXButtonMenuBuilder : public IParseMenuCallback
{
  public:
    KXButtonMenuBuilder(KXButton *b, uint32_t flags, KXFontStruct *f, uint16_t height)
        : button(b), itemflags(flags), font(f), textheight(height)
    {
        // Level 0 belongs to the button itself, so levels.size() - 1 is the depth now being filled
        // and every deeper level has an item as its owner.
        levels.push_back(Level{button, {}});
    }

    void ProcessItem(KXMenuItem *item) override
    {
        // With levels open down to depth 2, an item at depth 0 finishes two submenus here, the
        // deepest first, before it joins the outer menu.
        while (item->depth < int16_t(levels.size() - 1))
            makemenu();
        // A new level needs an item to hang under. A text whose first line is already indented has
        // none, so that line stays on level 0.
        if (item->depth > int16_t(levels.size() - 1) && levels.size() - 1 <= 29 &&
            !levels.back().items.empty())
            levels.push_back(Level{levels.back().items.back(), {}});
        // The reference is taken only after the push_back above, which may move the vector's
        // contents.
        Level &level = levels.back();

        KXButton *b = new KXButton;
        std::string label = item->label;
        for (char &c : label)
            if (c == '\t')
                c = ' ';
        std::string name = item->hastag ? item->tag : label;
        b->setname_cstring(name.c_str());
        b->menuitemkind = 1;
        b->menubutton = button->menubutton;
        // A label that starts with a dash is a separator. It also raises the family number, so
        // radio items before and after it belong to different groups.
        if (!label.empty() && label[0] == '-') {
            b->flags = SEPARATOR_FLAGS;
            b->rect = KXRectangle{0, 0, 0, 2};
            b->menuitemkind = 2;
            level.family++;
        } else {
            b->flags = itemflags;
            // Only the height is known here; makemenu sets position and width once the widest item
            // of the level has been measured.
            b->rect = KXRectangle{0, 0, 0, uint16_t(textheight + KXButton::menubuttonheight)};
            if (item->disabled)
                b->flags |= F_DISABLED;
            if (item->hilited)
                b->sethilite(0, 1);
            if (item->radio) {
                b->family = level.family;
                b->flags = (b->flags & ~uint32_t(F_BUTTON_STYLE)) | BS_RADIO;
            }
        }
        // The mnemonic is a position in the label counted from 1, and 0 means none. One that does
        // not fit in 8 bits is dropped rather than cut.
        if (button->menumode != WM_OPTION)
            b->mnemonic = uint8_t(item->mnemonic > 255 ? 0 : item->mnemonic);
        // A shortcut needs a named key or a modifier other than Shift, so a plain letter, or Shift
        // with a letter, gets none.
        if (button->menumode == WM_PULLDOWN && item->accelerator != 0 &&
            (!item->acceleratorname.empty() || (item->modifiers & ~MOD_SHIFT) != 0)) {
            // The stored key is lowercased while the shown text keeps the letter as given: S with
            // Control and Shift is stored as s and shown as "Ctrl+Shift+S".
            b->accelkey = uint16_t(item->accelerator <= 255 ? KXlowercasingtable[item->accelerator]
                                                            : item->accelerator);
            b->accelmods = item->modifiers;
            std::string text;
            if (item->modifiers & MOD_CONTROL)
                text += "Ctrl+";
            if (item->modifiers & MOD_COMMAND)
                text += "Cmd+";
            if (item->modifiers & MOD_OPTION)
                text += "Alt+";
            if (item->modifiers & MOD_SHIFT)
                text += "Shift+";
            if (!item->acceleratorname.empty())
                text += item->acceleratorname;
            else
                text += char(item->accelerator);
            b->acceltext = text;
        }
        level.widest = std::max(level.widest, measure(font, label));
        level.widestaccel = std::max(level.widestaccel, measure(font, b->acceltext));
        b->setlabel(label);
        level.items.push_back(b);
    }

    void End(bool hastags) override
    {
        button->menutags = hastags;
        // Levels are finished from the deepest to the button's own. The button's menu exists only
        // after the last of them, so the tag flags can be set only after this loop.
        while (!levels.empty())
            makemenu();
        settagflag(button->menu);
    }

  private:
    // One menu under construction. Its items are not yet in any stack; makemenu links them into a
    // ring and hands that to the new stack.
    struct Level {
        KXButton *owner;
        std::vector<KXButton *> items;
        uint16_t family = 1;
        int32_t widest = 0;
        int32_t widestaccel = 0;
    };

    // Every item of the menu and of its submenus takes its text from its name where it differs.
    void settagflag(KXStack *menu, int depth = 0)
    {
        // The builder goes no deeper than level 30, so this limit cuts off no menu built here.
        if (menu == nullptr || depth > 31)
            return;
        for (KXButton *item : menuitems(menu)) {
            item->itemsbyname = true;
            if (item->ownsmenu)
                settagflag(item->menu, depth + 1);
        }
    }

    // Finishes the current level into a menu stack owned by the level's owner.
    void makemenu()
    {
        // The level is taken off before its stack is made, so levels.back() below is the level
        // that holds the owner.
        Level level = std::move(levels.back());
        levels.pop_back();
        int32_t keep = levels.empty() ? 0 : measure(font, level.owner->getlabeltext()) + 16;
        // Without items the owner gets no menu, which buildmenu reports as false.
        if (level.items.empty())
            return;
        bool checks = (itemflags & F_BUTTON_STYLE) == BS_CHECKBOX;
        // With labels up to 80 wide, shortcuts up to 30 and margins of 4, the width is 80 + 30 + 4
        // + 4 + 12 = 130. Check marks add another 4 + 13, giving 147.
        int32_t width = level.widest + level.widestaccel + button->leftmargin + button->rightmargin + 12;
        if (checks)
            width += button->leftmargin + 13;
        if (KXlook == LF_MAC && KXcurtheme == nullptr && button->menumode == WM_OPTION)
            width = std::max(width, int32_t(button->rect.width) - int32_t(button->rect.height) - 12);
        // The upper limit keeps the width, like the y positions below, within the 16-bit fields of
        // a rectangle.
        width = std::min(std::max(width, 1), 32000);
        int16_t offset = menuoffset();
        int32_t y = offset;
        KXControl *ring = nullptr;
        for (KXButton *item : level.items) {
            // A separator takes 6 in height: itself 2, and 2 on each side. With an offset of 2 and
            // items 20 high, item, separator and item start at 2, 24 and 28.
            bool separator = item->menuitemkind == 2;
            if (separator)
                y += 2;
            item->rect = KXRectangle{offset, int16_t(std::min(y, 32000)), uint16_t(width), item->rect.height};
            y += item->rect.height;
            if (separator)
                y += 2;
            item->appendto(ring);
        }
        KXStack *menu = new KXStack;
        std::string title = level.owner->getlabeltext();
        menu->setname_cstring(title.c_str());
        // The owner as parent is what docascade follows from a submenu back up to the button whose
        // text made it.
        menu->setparent(level.owner);
        menu->createmenu(ring, uint16_t(width + 2 * offset), uint16_t(std::min(y + offset, 32000)));
        if (KXdispatcher != nullptr)
            KXdispatcher->appendpanel(menu);
        KXButton *owner = level.owner;
        owner->menu = menu;
        owner->ownsmenu = true;
        // An item with a submenu turns into a cascade menu button. It thereby loses the check box
        // style, so its left margin grows by the same amount that check marks added to the width.
        if (owner != button) {
            owner->menumode = WM_CASCADE;
            owner->flags = (owner->flags & ~uint32_t(F_BUTTON_STYLE)) | BS_MENU;
            if (checks)
                owner->leftmargin = int16_t(owner->leftmargin + button->leftmargin + 13);
        }
        if (!levels.empty())
            levels.back().widest = std::max(levels.back().widest, keep);
    }

    KXButton *button;
    uint32_t itemflags;
    KXFontStruct *font;
    uint16_t textheight;
    std::vector<Level> levels;
};

bool KXButton::buildmenu()
{
    if (menu != nullptr)
        return true;
    if (!getflag(F_MENU_STRING) || menustring.empty())
        return false;
    // Check marks anywhere make every item a check box; otherwise items are plain rectangles.
    bool checks = menustring[0] == '!' || menustring.compare(0, 2, "(!") == 0;
    // Each line is tested at its start for "!" or "(!". After a closing newline at + 1 equals the
    // size, which compare accepts as an empty piece, so it simply does not match.
    for (size_t at = menustring.find('\n'); !checks && at != std::string::npos;
         at = menustring.find('\n', at + 1))
        checks = menustring.compare(at + 1, 1, "!") == 0 || menustring.compare(at + 1, 2, "(!") == 0;
    uint32_t itemflags = ITEM_FLAGS | (checks ? BS_CHECKBOX : BS_RECTANGLE);
    if (getflag(F_DISABLED))
        itemflags |= F_DISABLED;
    const char *fname = nullptr;
    uint16_t height = 0, size = 0, style = 0;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    KXButtonMenuBuilder builder(this, itemflags, font, height);
    // The parser feeds the builder, whose End sets this button's menu. That is why success is read
    // from menu and not from a return value.
    KXParseMenuString(kxs(menustring), &builder, false, menumode);
    return menu != nullptr;
}

// Returns the menu to open, making or finding it on first use; null means nothing can be opened.
// Built menus are kept for the next opening, while named ones are looked up again because
// closemenu lets go of them.
KXStack *KXButton::menuforopen()
{
    // An option menu built in another look is built again: a panel list in the Windows 95
    // look, items elsewhere.
    if (menu != nullptr && ownsmenu && menumode == WM_OPTION && getflag(F_MENU_STRING) &&
        (getlist() != nullptr) != listmenu())
        freebuiltmenu(false);
    if (menu != nullptr)
        return menu;
    if (!menuname.empty()) {
        menu = menustack();
        ownsmenu = false;
        // Each addneed is paired with a removeneed when the borrowed menu is let go, in closemenu
        // or freebuiltmenu.
        if (menu != nullptr)
            menu->addneed(this);
        return menu;
    }
    if (menumode == WM_TOP_LEVEL || (flags & F_BUTTON_STYLE) != BS_MENU)
        return nullptr;
    if (listmenu())
        return buildlist() ? menu : nullptr;
    return buildmenu() ? menu : nullptr;
}

// Drops a borrowed menu without calling anything on the stack, and undoes by hand the state,
// dispatcher entry and depth count that openmenu set. A menu this button owns is left alone.
void KXButton::forgetmenu(KXStack *stack)
{
    if (menu != stack || ownsmenu)
        return;
    menu = nullptr;
    if (state & CS_MENU_OPEN) {
        state &= ~uint32_t(CS_MENU_OPEN | CS_ARMED);
        if (KXdispatcher != nullptr && KXdispatcher->getmenuobject() == this)
            KXdispatcher->removemenu();
        if (menudepth > 0)
            menudepth--;
    }
}

void KXButton::freebuiltmenu(bool force)
{
    if (menu == nullptr)
        return;
    if (!ownsmenu) {
        // A named menu is only borrowed while it is open.
        if ((state & CS_MENU_OPEN) == 0 || force) {
            if (state & CS_MENU_OPEN)
                closemenu(false, true);
            menu->removeneed(this);
            menu = nullptr;
        }
        return;
    }
    // A submenu belongs to the menu built from the outer button's text.
    if (!force && !getflag(F_MENU_STRING))
        return;
    if (state & CS_MENU_OPEN) {
        if (!force)
            return;
        closemenu(false, true);
    }
    KXStack *m = menu;
    // The members are cleared before the delete, so anything that reaches this button meanwhile
    // finds no menu. The items' accelerators must also go first, while the item pointers still
    // hold.
    menu = nullptr;
    ownsmenu = false;
    if (KXdispatcher != nullptr)
        KXdispatcher->removepanel(m);
    if (KXstacks != nullptr)
        for (KXButton *item : menuitems(m))
            KXstacks->deleteaccelerator(item, nullptr);
    delete m;
}

bool KXButton::openmenu(bool grab)
{
    KXStack *stack = getstack();
    // A menu already open is refused, which keeps menudepth at one step for each open menu.
    if (opened == 0 || KXmousestackptr == nullptr || stack == nullptr || (state & CS_MENU_OPEN))
        return false;
    if (getflag(F_TRAVERSAL_ON) && (state & CS_KFOCUSED) == 0 && stack->getmode() <= WM_SHEET)
        stack->kfocusset(this);
    KXStack *m = menuforopen();
    if (m == nullptr || m == stack)
        return false;

    // The state is set before the stack opens, because the test after openrect uses it to notice
    // that the menu was closed again during opening.
    state |= CS_MENU_OPEN | CS_ARMED;
    menukeyfocus = false;
    if (KXmenuobjectptr == nullptr)
        KXmenuobjectptr = this;
    menudepth++;
    // Remembers how deep this menu lies: 1 for an outer menu, 2 for its submenu. While menudepth
    // is greater, a submenu is open further in, and menuup acts on that.
    menuopendepth = menudepth;
    if (state & CS_MFOCUSED)
        clicktime = KXS_time();
    KXStack *against = menumode == WM_POPUP ? KXmousestackptr : stack;
    // A submenu that opens by itself from its item takes neither the pointer grab nor the
    // dispatcher's input; both stay with the outer menu. closemenu makes the same test so that it
    // releases only what was taken.
    bool armeditem = menumode == WM_CASCADE && getflag(F_AUTO_ARM);
    if (!armeditem) {
        if (grab) {
            KXscreen->grabpointer(against->getw());
            if (KXraisemenus)
                KXscreen->raisewindow(against->getw());
        }
        // The menu's input comes here, also for a menu opened by dragging onto its button.
        if (KXdispatcher != nullptr)
            KXdispatcher->addmenu(this);
    }

    KXRectangle anchor = KXU_recttoroot(stack, rect);
    // The anchor shrinks to the part right of the label. In the Motif look, a width of 200 with an
    // optionrect width of 20 gives 160; a label 60 wide then moves x by 60 and leaves 100.
    if (menumode == WM_OPTION && KXlook != LF_WIN95) {
        if (KXlook == LF_MOTIF) {
            if (anchor.width > 2 * optionrect.width)
                anchor.width = uint16_t(anchor.width - 2 * optionrect.width);
        } else if (KXlook == LF_MAC && anchor.width > anchor.height) {
            anchor.width = uint16_t(anchor.width - anchor.height);
            anchor.x = int16_t(anchor.x + 2);
        }
        if (labelwidth < anchor.width) {
            anchor.x = int16_t(anchor.x + labelwidth);
            anchor.width = uint16_t(anchor.width - labelwidth);
        }
        m->menuset(menuhistory, uint16_t(rect.height / 2));
    }
    m->openrect(anchor, Window_mode(menumode), nullptr, WP_DEFAULT, OP_NONE);
    if ((state & CS_MENU_OPEN) == 0)
        return true;

    // mx and my are in the coordinates of the button's stack and must be translated before the
    // menu can use them. If the pointer did not open the menu, the keyboard focus goes to an item
    // instead.
    int16_t x = mx, y = my;
    stack->translatecoords(m, x, y);
    m->mfocus(x, y);
    stack->resetcursor(true);
    if ((state & CS_MFOCUSED) == 0)
        m->kfocusnext(true);
    redrawme(rect, false);
    // Where the pointer was at opening; menuup measures a popup's release against it.
    startx = KXmousex;
    starty = KXmousey;
    return true;
}

void KXButton::closemenu(bool kill, bool disarm)
{
    if (state & CS_MENU_ATTACHED) {
        KXObject::closemenu(kill, disarm);
        return;
    }
    // A second close ends here, so menudepth is not lowered twice for one opening.
    if ((state & CS_MENU_OPEN) == 0 || menu == nullptr) {
        state &= ~uint32_t(CS_MENU_OPEN);
        return;
    }
    KXStack *m = menu;
    bool armeditem = menumode == WM_CASCADE && getflag(F_AUTO_ARM);
    if (!armeditem) {
        KXscreen->ungrabpointer();
        if (KXdispatcher != nullptr && KXdispatcher->getmenuobject() == this)
            KXdispatcher->removemenu();
    }
    if (disarm) {
        state &= ~uint32_t(CS_ARMED);
        hovering = false;
    }
    redrawme(rect, false);
    if (kill && (state & CS_MFOCUSED) == 0) {
        m->setstate(true, CS_KFOCUSED);
        m->kunfocus();
    }
    // A submenu still open inside this menu closes first.
    for (KXButton *item : menuitems(m))
        if (item->state & CS_MENU_OPEN)
            item->closemenu(kill, disarm);
    m->close();
    KXscreen->expose();
    state &= ~uint32_t(CS_MENU_OPEN);
    menukeyfocus = false;
    if (menudepth > 0)
        menudepth--;
    // After this a named menu is gone from the member, so callers that still need the stack must
    // copy the pointer before closing, as menuup and menukdown do.
    if (!ownsmenu) {
        // A named menu is only borrowed while it is open.
        m->removeneed(this);
        menu = nullptr;
    }
}

bool KXButton::menudown(uint16_t which)
{
    // Another mouse button is swallowed without effect. A menubutton of 0 accepts any button.
    if (menubutton != 0 && which != menubutton)
        return true;
    // A press in the scrollbar of a combo box's list goes to the list, and so does its release.
    KXField *list = getlist();
    if (list != nullptr && (state & 0x40000) && menu != nullptr && KXmousestackptr != nullptr) {
        int16_t tx = KXmousex, ty = KXmousey;
        KXmousestackptr->translatecoords(menu, tx, ty);
        const KXRectangle &mr = menu->getrect();
        // The strip is as wide as a scrollbar at the right edge of the button's width: for a
        // button 150 wide and a scrollbar of 16 it starts at 134.
        if (tx >= int32_t(rect.width) - KXscrollbarwidth && tx < mr.width && ty >= 0 && ty < mr.height) {
            // menuup looks for this flag and sends the release to the list, so that letting go of
            // the scrollbar neither chooses a line nor closes the menu.
            state |= CS_MENU_LIST_PRESS;
            menu->mfocus(tx, ty);
            const bool taken = menu->mdown(which);
            showmenu();
            return taken;
        }
    }
    // A press elsewhere than in the menu is a move: the item under the pointer arms.
    if (menu != nullptr)
        menu->kunfocus();
    if (KXmousestackptr != nullptr)
        menufocus(KXmousex, KXmousey);
    return true;
}

bool KXButton::menufocus(int16_t x, int16_t y)
{
    KXStack *m = menu;
    KXStack *stack = getstack();
    if (m == nullptr || stack == nullptr)
        return false;
    // The point arrives in the coordinates of this stack. It is translated twice, into the menu
    // for its items (tx, ty) and into the button's stack for tests against rect (bx, by).
    KXStack *from = menumode == WM_CASCADE || KXmousestackptr == nullptr ? stack : KXmousestackptr;
    int16_t tx = x, ty = y;
    from->translatecoords(m, tx, ty);
    int16_t bx = x, by = y;
    if (from != stack)
        from->translatecoords(stack, bx, by);
    // Kept in the button's stack coordinates, because menuup tests them against rect and openmenu
    // translates them from that stack.
    mx = bx;
    my = by;
    const bool taken = m->mfocus(tx, ty);
    showmenu();
    if (taken)
        return true;
    const KXRectangle &mr = m->getrect();
    bool overmenu = tx >= 0 && ty >= 0 && tx < mr.width && ty < mr.height;
    switch (menumode) {
    case WM_PULLDOWN: {
        if (overmenu)
            return true;
        // Another pulldown of the same owner under the pointer takes over the open menu.
        KXCard *card = getcard();
        if (card == nullptr || KXU_point_in_rect(rect, bx, by))
            return true;
        for (KXObjptr *p : KXRing(card->getobjptrs())) {
            KXControl *c = p->getref();
            if (c == nullptr || c == this || c->gettype() != CT_BUTTON || c->getparent() != getparent())
                continue;
            KXButton *other = static_cast<KXButton *>(c);
            if ((other->flags & F_BUTTON_STYLE) != BS_MENU || other->menumode != WM_PULLDOWN ||
                !other->isvisible() || other->getflag(F_DISABLED) || other->menubutton != menubutton ||
                !KXU_point_in_rect(other->rect, bx, by) || !other->findmenu())
                continue;
            // The open menu closes first, so the grab and the dispatcher are free for the other
            // button. That button gets mouse-down before it opens, so its handler runs ahead of
            // the menu.
            closemenu(true, true);
            other->state |= CS_MFOCUSED;
            other->mx = bx;
            other->my = by;
            other->message(KXM_mouse_down, uint16_t(menubutton));
            other->openmenu(false);
            return true;
        }
        return true;
    }
    case WM_OPTION:
    case WM_COMBO: {
        // Pressed outside the list, the list scrolls a line per move toward the pointer.
        KXField *list = menuname.empty() ? getlist() : nullptr;
        if (overmenu || list == nullptr || (state & CS_MFOCUSED) == 0)
            break;
        const char *fname = nullptr;
        uint16_t height = 0, size = 0, style = 0;
        KXFontStruct *font = nullptr;
        getfontatts(fname, height, size, style, font);
        // The button's lower edge decides the direction. With the button at y 100 and 20 high, a
        // pointer at 110 scrolls back by one line height and one at 300 scrolls forward.
        list->vscroll(by < rect.y + rect.height ? -int32_t(height) : int32_t(height), true);
        showmenu();
        return true;
    }
    case WM_CASCADE:
        if (KXU_point_in_rect(rect, bx, by))
            return true;
        // The pointer has moved from the submenu's item to another place in the outer menu: the
        // submenu closes, and false tells the caller that the move was not used here.
        if (getflag(F_AUTO_ARM)) {
            const KXRectangle &sr = stack->getrect();
            if (bx >= 0 && by >= 0 && bx < sr.width && by < sr.height) {
                closemenu(true, true);
                state &= ~uint32_t(CS_MFOCUSED | CS_ARMED);
                return false;
            }
        }
        break;
    default:
        break;
    }
    messagexy(KXM_mouse_move, x, y);
    return true;
}

bool KXButton::menuup(uint16_t which)
{
    if (menubutton != 0 && which != 0 && which != menubutton)
        return true;
    state &= ~uint32_t(CS_MFOCUSED);
    KXStack *m = menu;
    if (m == nullptr) {
        state &= ~uint32_t(CS_MENU_OPEN);
        return false;
    }
    if (state & CS_MENU_LIST_PRESS) {
        state &= ~uint32_t(CS_MENU_LIST_PRESS);
        m->mup(which);
        showmenu();
        return true;
    }
    // The release goes to the open submenu first. If that closes, menudepth drops back to this
    // menu's own depth, for instance from 2 to 1, and the code below closes this menu too;
    // otherwise this one stays open.
    if (menuopendepth < menudepth) {
        m->mup(which);
        if (menuopendepth < menudepth)
            return true;
    }
    // The release that ends the opening click comes soon after clicktime and must not count as a
    // choice, or the list would vanish at once.
    if ((menumode == WM_OPTION || menumode == WM_COMBO) && KXS_time() - clicktime < 0.25)
        return true;
    // The first release over the button leaves the menu open for further clicks or keys; the
    // second one closes it.
    if (menumode == WM_PULLDOWN && KXU_point_in_rect(rect, mx, my)) {
        if (!menukeyfocus) {
            menukeyfocus = true;
            return true;
        }
        closemenu(true, true);
        message(KXM_mouse_up, which);
        return true;
    }
    // A popup released about where it was opened stays open, so it can be used by clicking as well
    // as by dragging.
    if (menumode == WM_POPUP && abs(KXmousex - startx) < KXdoubledelta &&
        abs(KXmousey - starty) < KXdoubledelta)
        return true;

    std::string pick;
    uint16_t line = 0;
    KXmenupoppedup = true;
    // The choice is read before closing, while the menu still has its armed item.
    m->menumup(which, pick, line);
    KXmenupoppedup = false;
    closemenu(true, true);
    // When a submenu has already sent the choice through docascade, this button's flag is set and
    // nothing more is sent. The flag is cleared below so that the next choice is not lost.
    if ((state & CS_MENU_DELIVERED) == 0) {
        if (!pick.empty()) {
            // menuhistory counts lines of this button's own text, so a line from a named menu must
            // not be stored in it.
            if (line != 0 && menuname.empty())
                menuhistory = line;
            if (menumode == WM_OPTION || menumode == WM_COMBO)
                setlabel(pick);
            docascade(pick);
        } else {
            message(KXM_mouse_release, which);
        }
    }
    state &= ~uint32_t(CS_MENU_DELIVERED);
    if (KXmenuobjectptr == this)
        KXmenuobjectptr = nullptr;
    if (opened != 0)
        redrawme(rect, false);
    else
        freemenu();
    return true;
}

bool KXButton::menukdown(const char *string, uint32_t key)
{
    KXStack *m = menu;
    if (m == nullptr)
        return false;
    if (string == nullptr)
        string = "";
    switch (key) {
    case KEY_SPACE:
    case KEY_RETURN:
    case KEY_ENTER: {
        std::string pick;
        uint16_t line = 0;
        m->menukdown(string, key, pick, line);
        closemenu(false, true);
        if ((state & CS_MENU_DELIVERED) == 0) {
            if (pick.empty()) {
                message(KXM_mouse_release, uint16_t(menubutton));
            } else {
                if (line != 0 && menuname.empty())
                    menuhistory = line;
                // The label is set before the message, so a handler already sees the new choice.
                if (menumode == WM_OPTION || menumode == WM_COMBO) {
                    setlabel(pick);
                    if (nothandled(message(KXM_menu_pick, kxs(pick))))
                        message(KXM_mouse_up, uint16_t(menubutton));
                } else {
                    docascade(pick);
                }
            }
        }
        state &= ~uint32_t(CS_MENU_DELIVERED);
        if (KXmenuobjectptr == this)
            KXmenuobjectptr = nullptr;
        if (opened != 0)
            redrawme(rect, false);
        return true;
    }
    case KEY_ESCAPE:
        closemenu(true, true);
        if (KXmenuobjectptr == this)
            KXmenuobjectptr = nullptr;
        return true;
    case KEY_UP:
    case KEY_DOWN:
        // The menu gets the arrow key first, and the focus moves between items only when nothing
        // in the menu used it.
        if (!m->kdown(string, key)) {
            if (key == KEY_UP)
                m->kfocusprev(false);
            else
                m->kfocusnext(false);
        }
        showmenu();
        return true;
    case KEY_TAB:
    case KEY_LEFT:
    case KEY_RIGHT: {
        if (m->kdown(string, key)) {
            showmenu();
            return true;
        }
        if (menumode == WM_CASCADE) {
            // Left goes back to the item of this submenu; Right leaves the decision above.
            closemenu(true, key != KEY_LEFT);
            return key == KEY_LEFT;
        }
        if (menumode != WM_PULLDOWN || key == KEY_TAB)
            return true;
        KXCard *card = getcard();
        if (card == nullptr)
            return true;
        std::vector<KXButton *> bar;
        for (KXObjptr *p : KXRing(card->getobjptrs())) {
            KXControl *c = p->getref();
            if (c == nullptr || c->gettype() != CT_BUTTON)
                continue;
            KXButton *b = static_cast<KXButton *>(c);
            if (b == this || ((b->flags & F_BUTTON_STYLE) == BS_MENU && b->menumode == WM_PULLDOWN &&
                              b->isvisible() && !b->getflag(F_DISABLED) && b->menubutton == menubutton))
                bar.push_back(b);
        }
        size_t at = 0;
        while (at < bar.size() && bar[at] != this)
            at++;
        if (bar.size() < 2 || at == bar.size())
            return true;
        // Wraps around both ends. With 3 menus, Left from 0 gives (0 + 2) % 3 = 2 and Right from 2
        // gives 3 % 3 = 0; adding size - 1 avoids an unsigned value below zero.
        KXButton *next = bar[(at + (key == KEY_LEFT ? bar.size() - 1 : 1)) % bar.size()];
        closemenu(true, true);
        next->message(KXM_mouse_down, uint16_t(menubutton));
        if (next->findmenu())
            next->openmenu(true);
        return true;
    }
    default:
        break;
    }
    if (string[0] == '\0')
        return false;
    uint8_t want = KXlowercasingtable[uint8_t(string[0])];
    for (KXButton *item : menuitems(m)) {
        std::string label = item->getlabeltext();
        // Positions count from 1, so a mnemonic of 1 on "Open" matches a typed o or O. A position
        // beyond the label is ignored, which also keeps the index below in range.
        if (item->mnemonic == 0 || item->mnemonic > label.size() ||
            KXlowercasingtable[uint8_t(label[item->mnemonic - 1])] != want || item->getflag(F_DISABLED))
            continue;
        closemenu(false, true);
        if (KXmenuobjectptr == this)
            KXmenuobjectptr = nullptr;
        // The items of a named menu are buttons in their own right, so the item is activated
        // itself and neither this button's current line nor its label changes.
        if (!menuname.empty()) {
            item->activate(true, key);
            return true;
        }
        uint16_t line = 0;
        for (KXButton *each : menuitems(m)) {
            line++;
            if (each == item)
                break;
        }
        menuhistory = line;
        std::string text = menutags ? itemtext(item) : item->getlabeltext();
        if (menumode == WM_OPTION || menumode == WM_COMBO)
            setlabel(text);
        if (nothandled(message(KXM_menu_pick, kxs(text))))
            message(KXM_mouse_up, uint16_t(menubutton));
        if (opened != 0)
            redrawme(rect, false);
        return true;
    }
    // With the Option key held, a letter that fits no item here may belong to another button; this
    // menu then closes and that button's menu opens in its place.
    if ((KXmodifierstate & MOD_OPTION) && KXstacks != nullptr) {
        KXObject *o = KXstacks->findmnemonic(string[0]);
        if (o != nullptr && o != this && o->gettype() == CT_BUTTON && o->isvisible() &&
            !o->getflag(F_DISABLED)) {
            KXButton *b = static_cast<KXButton *>(o);
            closemenu(true, true);
            b->message(KXM_mouse_down, uint16_t(b->menubutton));
            if (b->findmenu())
                b->openmenu(true);
            return true;
        }
    }
    return false;
}

void KXButton::showmenu() const
{
    // The window is tested as well, since the open state is set before the menu has been opened.
    if (menu != nullptr && (state & CS_MENU_OPEN) && menu->getw() != nullptr)
        KXscreen->flush(menu->getw());
}

// Sends a choice to the button whose text holds the whole menu, with the path of items leading to
// it. Picking Blue in the submenu of Color, itself under Format, arrives there as
// "Format|Color|Blue".
void KXButton::docascade(const std::string &text)
{
    KXButton *b = this;
    std::string path = text;
    bool moved = false;
    for (int guard = 0; guard < 64; guard++) {
        // The climb ends at a button with its own text or a named menu, or at one that is not a
        // cascade; that button gets the message.
        if (!b->menuname.empty() || b->getflag(F_MENU_STRING) || b->menumode != WM_CASCADE)
            break;
        KXStack *holder = b->getstack();
        KXObject *owner = holder != nullptr ? holder->getparent() : nullptr;
        if (owner == nullptr || owner->gettype() != CT_BUTTON)
            break;
        path = (b->itemsbyname ? itemtext(b) : b->getlabeltext()) + "|" + path;
        KXButton *up = static_cast<KXButton *>(owner);
        // Every button passed on the way up is marked, so its own menuup or menukdown does not
        // report the choice a second time.
        up->state |= CS_MENU_DELIVERED;
        b = up;
        moved = true;
    }
    if (moved) {
        // The message is only queued, as the outer menus are still handling the same event. It
        // gets copies because path ends with this method.
        KXscreen->delaymessage(b, KXU_newcopy(KXM_menu_pick), KXU_newcopy(path));
        return;
    }
    if (nothandled(message(KXM_menu_pick, kxs(text))))
        message(KXM_mouse_up, uint16_t(menubutton));
}
