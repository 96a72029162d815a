// KXMenubarModel: the menu bar as a model of numbered menus, built from the menu-bar group's
// pulldown buttons. There is no system menu bar on this system (the group's buttons stay in the
// stack's window and open their own menus), but the model keeps what one would hold: a menu per
// button numbered from 2 (the button's place in the group), submenus numbered from 257 with
// the path of their items as title, the application menu (1) whose first item the last menu's
// closing item becomes, the tags and the accelerators registered for each button. A choice in
// the model (domenu) is delivered as "menuPick" to the button, as a menu bar would.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class KXButton;
class KXGroup;

struct KXMenuModelItem {
    std::string label;
    std::string tag;
    bool hastag = false;
    bool disabled = false;
    uint8_t mark = 0;      // 0 none, 18 a check, 19 a diamond (a checked radio item)
    uint32_t key = 0;      // the accelerator (a character or a key symbol), 0 none
    uint8_t modifiers = 0; // MOD_ bits
    uint16_t submenu = 0;  // the id of the submenu the item opens, 0 none
    std::string command;   // the standard command of a tag such as "Paste" ("past"), or empty
};

struct KXMenuModelMenu {
    std::string title;
    uint16_t mainid = 0; // a submenu: the id of the menu of the bar it belongs to
    bool tags = false;   // a menu of the bar: an item of its text had a tag
    bool disabled = false;
    std::vector<KXMenuModelItem> items;
};

class KXMenubarModel
{
  public:
    KXMenubarModel();
    ~KXMenubarModel();
    // Rebuilds the model from KXmenubar (else KXdefaultmenubar) when the group changed, its
    // menus changed, or force is set.
    void update(bool force);
    // A choice of item (1-based) in the menu of that id: "menuPick" to the button it belongs to.
    void domenu(uint16_t id, uint16_t item);
    // The menu of an id, or null.
    const KXMenuModelMenu *getmenu(uint16_t id) const;
    // The number of buttons the last build walked.
    uint16_t getcount() const { return count; }
    // A free id (257-19999 for submenus, 33-254 otherwise), marked used; 0 when none is left.
    uint16_t allocateid(bool submenu);
    // Frees an id with its menu and its submenus; with a button, its accelerators go too.
    void freeid(uint16_t id, KXButton *button);
    // Drops every menu (the group is deleted or the device closes).
    void clear();

  private:
    friend class KXMenuModelBuilder;
    // The menu-bar buttons of a group in order: buttons of the menu style in the pulldown mode.
    static std::vector<KXButton *> menubuttons(KXGroup *group);

    std::map<uint16_t, KXMenuModelMenu> menus;
    std::vector<bool> used;
    KXGroup *group = nullptr;
    uint16_t count = 0;
};

// The application's dock menu, from the iconMenu text. There is no dock on this system, so
// nothing shows it, but the model holds what a dock would: one item a line, nested by the line's
// leading tabs, "(" after them disabling the item, the label up to a "|" and the tag after it,
// a label of "-" a separator; item n (the line number from 0) has the command 0x10000 + n. A
// choice sends "iconMenuPick" with the path of item texts (the tag where an item has one) to the
// default stack's current card.
struct KXDockMenuItem {
    std::string label;
    std::string tag;
    bool hastag = false;
    bool disabled = false;
    bool separator = false;
    uint32_t command = 0;
    std::vector<KXDockMenuItem> submenu;
};

class KXDockMenuModel
{
  public:
    static const uint32_t FIRST_COMMAND = 0x10000;
    // Rebuilds the menu from the text; null or empty text leaves it empty.
    void set(const char *text);
    const std::vector<KXDockMenuItem> &getitems() const { return items; }
    // The pick text of a command: false when no item has it.
    bool pickstring(uint32_t command, std::string &pick) const;
    // The dock is about to show the menu: "iconMenuOpening" to the default stack's current card.
    void opening();
    // A choice: "iconMenuPick" with the pick text; false when no item has the command or there
    // is no default stack.
    bool pick(uint32_t command);

  private:
    std::vector<KXDockMenuItem> items;
};
