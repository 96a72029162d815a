// KXButton: opening and closing (the menu and the accelerators it registers), the menu item of an
// accelerator key and keyboard activation, and the search of a menu panel's accelerators.
#include "button.h"

#include "card.h"
#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "group.h"
#include "menuparse.h"
#include "messagenames.h"
#include "objptr.h"
#include "stack.h"
#include "stacklist.h"
#include "uidc.h"

#include <string>
#include <vector>

namespace
{

// One item of a menu text as the menu's levels place it: its text (with the path of the cascade
// items above it) and its accelerator.
struct MenuEntry {
    std::string text; // the cascade path and the item's own text, joined by "|"
    uint32_t key = 0; // the accelerator key (a character lower-cased), 0 none
    uint8_t mods = 0;
    bool disabled = false;
};

// Collects the items of a menu text level by level, as the menu's item buttons would be made: an
// item deeper than the current level opens one new level under the last item (when that level
// has items and is above 30 levels); a shallower one finishes levels.
class MenuEntries : public IParseMenuCallback
{
  public:
    explicit MenuEntries(bool pulldown) : accelerators(pulldown) {}

    void ProcessItem(KXMenuItem *item) override
    {
        while (item->depth < level) {
            level--;
            owners.pop_back();
        }
        if (item->depth > level && level <= 29 && counts[size_t(level)] > 0) {
            owners.push_back(size_t(entries.size() - 1));
            level++;
            // A new level under the last item starts empty.
            counts.resize(size_t(level) + 1, 0);
            counts[size_t(level)] = 0;
        }
        counts[size_t(level)]++;

        std::string label = item->label;
        for (char &c : label)
            if (c == '\t')
                c = ' ';
        Item one;
        one.label = label;
        one.name = item->hastag ? item->tag : label;
        one.owner = owners.empty() ? SIZE_MAX : owners.back();
        one.disabled = item->disabled != 0;
        // Only pulldown items keep an accelerator, and only with a key name or a modifier
        // other than shift.
        if (accelerators && item->accelerator != 0 &&
            (!item->acceleratorname.empty() || (item->modifiers & ~MOD_SHIFT) != 0)) {
            one.key = item->accelerator <= 255 ? KXlowercasingtable[item->accelerator] : item->accelerator;
            one.mods = item->modifiers;
        }
        entries.push_back(one);
    }

    void End(bool hastags) override { tags = hastags; }

    // The items in text order with their texts: names when the menu has tags, else labels.
    std::vector<MenuEntry> result() const
    {
        std::vector<MenuEntry> out;
        for (const Item &one : entries) {
            MenuEntry e;
            e.text = tags ? one.name : one.label;
            for (size_t o = one.owner; o != SIZE_MAX; o = entries[o].owner)
                e.text = (tags ? entries[o].name : entries[o].label) + "|" + e.text;
            e.key = one.key;
            e.mods = one.mods;
            e.disabled = one.disabled;
            out.push_back(e);
        }
        return out;
    }

  private:
    struct Item {
        std::string label;
        std::string name;
        size_t owner = SIZE_MAX; // the cascade item above, SIZE_MAX at the top level
        uint32_t key = 0;
        uint8_t mods = 0;
        bool disabled = false;
    };
    bool accelerators;
    bool tags = false;
    int16_t level = 0;
    std::vector<size_t> counts = {0};
    std::vector<size_t> owners;
    std::vector<Item> entries;
};

std::vector<MenuEntry> menuentries(const std::string &text, uint8_t menumode)
{
    MenuEntries entries(menumode == WM_PULLDOWN);
    KXParseMenuString(KXString(text.data(), uint32_t(text.size())), &entries, false, menumode);
    return entries.result();
}

} // namespace

KXStack *KXButton::menustack()
{
    if (menuname.empty())
        return nullptr;
    KXStack *from = getstack();
    KXString name(menuname.data(), uint32_t(menuname.size()));
    KXerrorlock++;
    KXStack *found = from != nullptr
                         ? from->findstackname(name)
                         : (KXdispatcher != nullptr ? KXdispatcher->findstackname(name) : nullptr);
    KXerrorlock--;
    return found;
}

void KXButton::open()
{
    KXControl::open();
    setuphilite();
    if (opened != 1)
        return;
    setupmnemonic();
    // A combo box shows its text in an entry field.
    if (iscombo())
        createentry();
    // A menu button prepares its menu; a stack named as the menu lends its accelerators.
    if ((flags & F_BUTTON_STYLE) == BS_MENU && menumode != WM_TOP_LEVEL && menumode != WM_COMBO &&
        findmenu()) {
        KXStack *menu = menustack();
        if (menu != nullptr && getstack() != nullptr)
            menu->installaccels(getstack());
    }
    installaccels(getstack());
}

void KXButton::close()
{
    if (opened == 1) {
        if (state & CS_MENU_OPEN)
            closemenu(false, true);
        releaseicon();
        cleardefault();
        clearmnemonic();
        freemenu();
        deleteentry();
        if (KXstacks != nullptr)
            KXstacks->deleteaccelerator(this, nullptr);
    }
    KXControl::close();
}

void KXButton::setupmnemonic()
{
    clearmnemonic();
    if (opened == 0 || mnemonic == 0 || getflag(F_DISABLED))
        return;
    std::string text = getlabeltext();
    if (mnemonic > text.size())
        return;
    char key = text[size_t(mnemonic - 1)];
    KXStack *stack = getstack();
    if (stack != nullptr)
        stack->addmnemonic(this, uint8_t(key));
    if ((getflag(F_MENU_STRING) || !menuname.empty()) && KXstacks != nullptr)
        KXstacks->addmenu(this, key);
}

void KXButton::clearmnemonic()
{
    KXStack *stack = getstack();
    if (stack != nullptr)
        stack->deletemnemonic(this);
    if (KXstacks != nullptr)
        KXstacks->deletemenu(this);
}

void KXButton::installaccels(KXStack *stack)
{
    if (accelkey != 0 && KXstacks != nullptr)
        KXstacks->addaccelerator(this, stack, accelkey, accelmods);
}

void KXButton::removeaccels(KXStack *stack)
{
    if (KXstacks != nullptr)
        KXstacks->deleteaccelerator(this, stack);
}

bool KXButton::findmenu()
{
    // An item that opens a submenu holds the menu its outer menu built.
    if (menu != nullptr && ownsmenu && !getflag(F_MENU_STRING))
        return true;
    if (!menuname.empty()) {
        menubuilt = menustack() != nullptr;
        return menubuilt;
    }
    if (!getflag(F_MENU_STRING) || menustring.empty() || (flags & F_BUTTON_STYLE) != BS_MENU ||
        menumode == 0 || menumode == WM_TOP_LEVEL)
        return false;
    if (!menubuilt) {
        menubuilt = true;
        // A pulldown's items register their accelerators for this button in its stack.
        if (menumode == WM_PULLDOWN && KXstacks != nullptr)
            for (const MenuEntry &e : menuentries(menustring, menumode))
                if (e.key != 0)
                    KXstacks->addaccelerator(this, getstack(), uint16_t(e.key), e.mods);
    }
    return true;
}

void KXButton::freemenu()
{
    freebuiltmenu(false);
    if (!menubuilt)
        return;
    menubuilt = false;
    KXStack *stack = getstack();
    if (!menuname.empty()) {
        // A named menu only loses the accelerators it lent this button's stack.
        KXStack *menu = menustack();
        if (menu != nullptr && stack != nullptr)
            menu->removeaccels(stack);
        return;
    }
    if (KXstacks == nullptr)
        return;
    KXstacks->deleteaccelerator(this, nullptr);
    // The button's own accelerator stays while it is open.
    if (opened != 0)
        installaccels(stack);
}

bool KXButton::findaccel(uint32_t key, std::string &text, bool &disabled)
{
    text.clear();
    disabled = false;
    if (!menuname.empty()) {
        KXStack *menu = menustack();
        return menu != nullptr && menu->findaccel(key, text, disabled);
    }
    if (!getflag(F_MENU_STRING) || menumode != WM_PULLDOWN)
        return false;
    for (const MenuEntry &e : menuentries(menustring, menumode)) {
        if (e.key != 0 && e.key == key && e.mods == KXmodifierstate) {
            text = e.text;
            disabled = e.disabled;
            return true;
        }
    }
    return false;
}

void KXButton::setupmenu()
{
    flags = 0x20142947;
}

void KXButton::activate(bool, uint32_t key)
{
    if (getflag(F_DISABLED))
        return;
    if (findmenu()) {
        std::string text;
        bool disabled = false;
        if (findaccel(key, text, disabled)) {
            if (!disabled)
                message(KXM_menu_pick, KXString(text.data(), uint32_t(text.size())));
        } else if (KXmodifierstate & MOD_OPTION) {
            // Option with a key that is no item's accelerator (the menu's mnemonic) opens it.
            message(KXM_mouse_down, uint16_t(menubutton));
            if (opened != 0 && (state & CS_MENU_OPEN) == 0 && findmenu())
                openmenu(true);
        }
        return;
    }
    KXCard *card = getcard();
    uint32_t cardid = card != nullptr ? card->getid() : 0;
    if (getflag(F_AUTO_HILITE)) {
        uint16_t style = flags & F_BUTTON_STYLE;
        if (style == BS_RADIO) {
            resethilite(cardid, 1);
            KXObject *owner = getparent();
            if (owner != nullptr && owner->gettype() == CT_GROUP)
                static_cast<KXGroup *>(owner)->radio(cardid, this);
            radio();
        } else {
            // A flash: the hilite inverted; a check box keeps it, the others turn back.
            uint8_t was = gethilite(cardid);
            resethilite(cardid, was != 0 ? 0 : 1);
            if (style != BS_CHECKBOX) {
                KXeventloop->wait(0.2, false, false);
                resethilite(cardid, was);
            }
        }
    }
    setstate(true, CS_VISITED);
    if (opened != 0)
        redrawme(rect, false);
    message(KXM_mouse_up, uint16_t(1));
    if (KXdispatcher != nullptr)
        KXdispatcher->closemenus();
}

bool KXButton::iscascadeitem() const
{
    return menumode == WM_CASCADE;
}

// A menu panel's accelerators are its buttons'.
namespace
{

// The accelerator search of a menu panel and of the cascade menus below it (at most 31 levels,
// so that a menu that names itself ends).
bool findaccelin(KXStack *menu, uint32_t key, std::string &text, bool &disabled, int depth)
{
    KXCard *card = menu->getcurcard();
    if (card == nullptr || depth > 30)
        return false;
    for (KXObjptr *p : KXRing(card->getobjptrs())) {
        KXControl *c = p->getref();
        if (c == nullptr || c->gettype() != CT_BUTTON)
            continue;
        KXButton *item = static_cast<KXButton *>(c);
        if (item->accelkey != 0 && item->accelkey == key && item->accelmods == KXmodifierstate) {
            text = item->getlabeltext();
            disabled = item->getflag(F_DISABLED);
            return true;
        }
        if (item->menumode == WM_CASCADE && !item->menuname.empty()) {
            KXerrorlock++;
            KXStack *sub = menu->findstackname(KXString(item->menuname.c_str()));
            KXerrorlock--;
            std::string subtext;
            if (sub != nullptr && sub != menu && findaccelin(sub, key, subtext, disabled, depth + 1)) {
                text = item->getlabeltext() + "|" + subtext;
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool KXStack::findaccel(uint32_t key, std::string &text, bool &disabled)
{
    text.clear();
    disabled = false;
    return findaccelin(this, key, text, disabled, 0);
}
