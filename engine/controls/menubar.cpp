// KXMenubarModel: the menu bar's numbered menus built from the menu-bar group's pulldown buttons,
// their submenus and accelerators, and the delivery of a choice.
#include "menubar.h"

#include "button.h"
#include "card.h"
#include "globalsettings.h"
#include "group.h"
#include "menuparse.h"
#include "messagenames.h"
#include "stack.h"
#include "stacklist.h"

#include <strings.h>

namespace
{

const uint16_t APPLICATION_MENU = 1;
const uint16_t FIRST_BAR_MENU = 2;
// With at most 31 bar menus their ids run from 2 to 32, so they end just below 33, where
// allocateid starts looking for other menus.
const size_t MOST_BAR_MENUS = 31;
const uint16_t LAST_ID = 20000;
const size_t LEVELS = 32;
// The group state bit that says a menu of the group changed since the last build.
const uint32_t CS_MENUS_CHANGED = 0x2000;

// The standard commands some tags stand for (the tag compared without regard to case).
const char *commandoftag(const std::string &tag)
{
    static const struct {
        const char *tag;
        const char *command;
    } table[] = {{"undo", "undo"},  {"redo", "redo"},  {"cut", "cut "},        {"copy", "copy"},
                 {"paste", "past"}, {"clear", "clea"}, {"select all", "sall"}, {"preferences", "pref"}};
    // The lengths are compared first because strcasecmp stops at a NUL, so a tag that goes on
    // after an embedded NUL cannot match.
    for (const auto &e : table)
        if (tag.size() == strlen(e.tag) && strcasecmp(tag.c_str(), e.tag) == 0)
            return e.command;
    return "";
}

} // namespace

// Fills a menu of the model from a button's menu text. Every item waits as its level's pending
// item until the next one shows whether it opens a submenu.
class KXMenuModelBuilder : public IParseMenuCallback
{
  public:
    KXMenuModelBuilder(KXMenubarModel &m, KXButton *b, uint16_t id, bool last)
        : model(m), button(b), topid(id), lastmenu(last)
    {
        levels[0].menu = id;
    }

    // Each call files the previous item and keeps the new one pending. For New (depth 0), Recent
    // (0), a (1), Quit (0): Recent files New; a opens a submenu and files Recent as its parent;
    // Quit files a in the submenu and returns to level 0; End files Quit.
    void ProcessItem(KXMenuItem *item) override
    {
        if (first) {
            first = false;
            levels[0].pending = *item;
            return;
        }
        Level &here = levels[level];
        // Depths are compared with the pending item, not with the level number, so a jump from
        // depth 0 to depth 2 opens just one level.
        if (item->depth > here.pending.depth) {
            // The pending item opens a submenu titled with the path of items down to it.
            uint16_t sub = level + 1 < LEVELS ? model.allocateid(true) : 0;
            // With no level or id left the new item is dropped. The pending item stays, so it can
            // still be filed as an ordinary item.
            if (sub == 0)
                return;
            KXMenuModelMenu &menu = model.menus[sub];
            // The bar menu's id lets domenu find the button from a choice made at any submenu
            // depth.
            menu.mainid = topid;
            for (size_t l = 0; l <= level; l++)
                menu.title +=
                    (levels[l].pending.hastag ? levels[l].pending.tag : levels[l].pending.label) + "|";
            insert(here, false, sub);
            level++;
            levels[level].menu = sub;
        } else {
            insert(here, true, 0);
            // Climb to the nearest level whose pending item is not deeper than the new one.
            while (level > 0 && item->depth < levels[level].pending.depth)
                level--;
            // The new depth may fall between two levels. With depths 0, 2, 1 the loop climbs to
            // level 0, but 1 is still below 0, so the item goes into the submenu just left.
            if (levels[level].pending.depth < item->depth && level + 1 < LEVELS &&
                levels[level + 1].menu != 0)
                level++;
        }
        levels[level].pending = *item;
    }

    void End(bool anytag) override
    {
        if (!first) {
            std::vector<KXMenuModelItem> &top = model.menus[topid].items;
            // The closing item of the last menu, after a separator, becomes the application
            // menu's first item and the separator goes. (Without the separator the item is an
            // ordinary item: the one before it is kept.)
            if (lastmenu && toplevelinserts > 0 && lastlevel0 < top.size() &&
                !top[lastlevel0].label.empty() && top[lastlevel0].label[0] == '-') {
                // The closing item is still pending and was never filed here, so only the
                // separator has to be removed. From Copy, "-", About the bar menu keeps Copy
                // alone.
                top.erase(top.begin() + ptrdiff_t(lastlevel0));
                KXMenuModelMenu &app = model.menus[APPLICATION_MENU];
                if (app.items.empty())
                    app.items.emplace_back();
                app.items[0].label = levels[level].pending.label;
                app.items[0].tag = levels[level].pending.tag;
                app.items[0].hastag = levels[level].pending.hastag;
            } else {
                insert(levels[level], true, 0);
            }
        }
        model.menus[topid].tags = anytag;
    }

  private:
    struct Level {
        // 0 until a submenu has been opened at this level. The id stays after the level is left,
        // which ProcessItem needs to step back into it.
        uint16_t menu = 0;
        KXMenuItem pending;
    };

    // Files the level's pending item at the end of that level's menu. An item that opens a submenu
    // is passed withmark false and so shows no mark.
    void insert(Level &at, bool withmark, uint16_t submenu)
    {
        const KXMenuItem &p = at.pending;
        KXMenuModelItem item;
        item.label = p.label;
        item.tag = p.tag;
        item.hastag = p.hastag;
        item.disabled = p.disabled != 0;
        item.submenu = submenu;
        if (withmark && p.hilited)
            item.mark = p.radio ? 19 : 18;
        if (p.accelerator != 0) {
            // The model keeps the key as parsed, while the accelerator list gets it in lower case.
            // Only keys below 256 go through the table.
            item.key = p.accelerator;
            item.modifiers = p.modifiers;
            if (KXstacks != nullptr)
                KXstacks->addaccelerator(
                    button, button->getstack(),
                    uint16_t(p.accelerator < 256 ? KXlowercasingtable[p.accelerator] : p.accelerator),
                    p.modifiers);
        }
        if (p.hastag)
            item.command = commandoftag(p.tag);
        std::vector<KXMenuModelItem> &items = model.menus[at.menu].items;
        // The level is recognised by its address. The index is taken before the push, so it is the
        // place the item is about to get.
        if (&at == &levels[0]) {
            toplevelinserts++;
            lastlevel0 = items.size();
        }
        items.push_back(item);
    }

    KXMenubarModel &model;
    KXButton *button;
    uint16_t topid;
    bool lastmenu;
    bool first = true;
    size_t level = 0;
    size_t toplevelinserts = 0;
    // Meaningful only once toplevelinserts is above 0; End tests that first.
    size_t lastlevel0 = 0;
    Level levels[LEVELS];
};

KXMenubarModel::KXMenubarModel() : used(LAST_ID, false)
{
    // Id 0 must never be handed out: allocateid returns it for failure, and in an item's submenu
    // field it means there is none.
    used[0] = used[18] = used[19] = true;
    used[APPLICATION_MENU] = true;
    menus[APPLICATION_MENU].title = "\x14";
    // The application menu keeps this one item as a fixed slot, whose label and tag End may
    // overwrite.
    menus[APPLICATION_MENU].items.push_back(KXMenuModelItem{});
    menus[APPLICATION_MENU].items[0].label = "About...";
}

KXMenubarModel::~KXMenubarModel() = default;

// The order of the group's controls decides the menu numbers. update and domenu both use this
// list, so a position means the same button in both as long as the group's pulldown buttons have
// not changed in between.
std::vector<KXButton *> KXMenubarModel::menubuttons(KXGroup *g)
{
    std::vector<KXButton *> out;
    if (g == nullptr)
        return out;
    for (KXControl *c : KXRing(g->getcontrols())) {
        if (c->gettype() != CT_BUTTON)
            continue;
        KXButton *b = static_cast<KXButton *>(c);
        if (b->getstyle() == BS_MENU && b->menumode == WM_PULLDOWN)
            out.push_back(b);
    }
    return out;
}

// Takes the lowest free id, 257 to 19999 for a submenu and 33 to 254 otherwise, or returns 0 when
// the range is full. domenu relies on submenu ids being above 256.
uint16_t KXMenubarModel::allocateid(bool submenu)
{
    uint16_t from = submenu ? 257 : 33;
    uint16_t to = submenu ? LAST_ID : 255;
    for (uint16_t id = from; id < to; id++)
        if (!used[id]) {
            used[id] = true;
            return id;
        }
    return 0;
}

// Frees the id, its menu and, by recursion, all submenus below it. Accelerators are removed only
// when a button is given.
void KXMenubarModel::freeid(uint16_t id, KXButton *button)
{
    if (id >= LAST_ID)
        return;
    used[id] = false;
    auto it = menus.find(id);
    if (it == menus.end())
        return;
    if (button != nullptr && KXstacks != nullptr)
        KXstacks->deleteaccelerator(button, nullptr);
    // The submenu ids are collected before the erase, because the items that hold them go with the
    // menu.
    std::vector<uint16_t> subs;
    for (const KXMenuModelItem &item : it->second.items)
        if (item.submenu != 0 && item.submenu != id)
            subs.push_back(item.submenu);
    menus.erase(it);
    for (uint16_t sub : subs)
        freeid(sub, nullptr);
}

void KXMenubarModel::clear()
{
    for (uint16_t i = 0; i < count; i++)
        freeid(uint16_t(FIRST_BAR_MENU + i), nullptr);
    // The application menu is left alone. With no group remembered, the next update that finds one
    // rebuilds even without force.
    count = 0;
    group = nullptr;
}

void KXMenubarModel::update(bool force)
{
    if (KXdefaultmenubar == nullptr)
        KXdefaultmenubar = KXmenubar;
    KXGroup *g = KXmenubar != nullptr ? KXmenubar : KXdefaultmenubar;
    if (g == nullptr)
        return;
    if (g == group && !force && !g->getstate(CS_MENUS_CHANGED))
        return;
    // The old menus must go first: the builder appends to item lists and would otherwise add to
    // the old contents.
    for (uint16_t i = 0; i < count; i++)
        freeid(uint16_t(FIRST_BAR_MENU + i), nullptr);
    std::vector<KXButton *> buttons = menubuttons(g);
    if (buttons.size() > MOST_BAR_MENUS)
        buttons.resize(MOST_BAR_MENUS);
    for (size_t i = 0; i < buttons.size(); i++) {
        KXButton *b = buttons[i];
        // Done before the visibility test, so a button that has been hidden loses its accelerators
        // too.
        if (KXstacks != nullptr)
            KXstacks->deleteaccelerator(b, b->getstack());
        // A hidden button keeps its place in the numbering but makes no menu.
        if (!b->getflag(F_VISIBLE))
            continue;
        uint16_t id = uint16_t(FIRST_BAR_MENU + i);
        used[id] = true;
        KXMenuModelMenu &menu = menus[id];
        menu.title = b->getlabeltext();
        KXMenuModelBuilder builder(*this, b, id, i + 1 == buttons.size());
        if (b->getflag(F_MENU_STRING))
            KXParseMenuString(KXString(b->menustring.data(), uint32_t(b->menustring.size())), &builder, false,
                              WM_PULLDOWN);
        menus[id].disabled = b->getflag(F_DISABLED);
    }
    // Hidden buttons are counted as well, since ids follow positions. Freeing an id that has no
    // menu only clears its used mark.
    count = uint16_t(buttons.size());
    group = g;
    g->setstate(false, CS_MENUS_CHANGED);
}

// The pointer leads into the model and is good only until the menu is freed by clear or a rebuild.
const KXMenuModelMenu *KXMenubarModel::getmenu(uint16_t id) const
{
    auto it = menus.find(id);
    return it != menus.end() ? &it->second : nullptr;
}

// item counts from 1 within the menu id, which may be a submenu; 0 or a number past the end is
// ignored.
void KXMenubarModel::domenu(uint16_t id, uint16_t item)
{
    auto it = menus.find(id);
    KXGroup *g = KXmenubar != nullptr ? KXmenubar : KXdefaultmenubar;
    if (it == menus.end() || g == nullptr || item == 0 || item > it->second.items.size())
        return;
    uint16_t topid = id > 256 ? it->second.mainid : id;
    std::vector<KXButton *> buttons = menubuttons(g);
    KXButton *button = nullptr;
    // The application menu has no button of its own, so the group's last pulldown button gets the
    // message, if there is one.
    if (topid == APPLICATION_MENU)
        button = buttons.empty() ? nullptr : buttons.back();
    else if (topid >= FIRST_BAR_MENU && size_t(topid - FIRST_BAR_MENU) < buttons.size())
        button = buttons[topid - FIRST_BAR_MENU];
    const KXMenuModelMenu *top = getmenu(topid);
    const KXMenuModelItem &chosen = it->second.items[item - 1];
    std::string text = top != nullptr && top->tags && chosen.hastag ? chosen.tag : chosen.label;
    // A submenu's title is the path of its parents, each ending in a bar: "Recent|" and the item
    // "a" give "Recent|a".
    if (id > 256)
        text = it->second.title + text;
    if (button == nullptr)
        return;
    button->menuhistory = item;
    button->message(KXM_menu_pick, KXString(text.data(), uint32_t(text.size())));
}

// ---------------------------------------------------------------------------------------------
// The dock menu

void KXDockMenuModel::set(const char *text)
{
    items.clear();
    if (text == nullptr)
        return;
    // The flat list of lines with their depths, then nested: an item takes the deeper items
    // after it, up to the next item of its own depth or shallower.
    struct Line {
        size_t depth;
        KXDockMenuItem item;
    };
    std::vector<Line> lines;
    std::string all(text);
    size_t start = 0;
    uint32_t n = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        // A line feed at the very end adds no item, but an empty line in between becomes an item
        // with an empty label.
        start = end + 1;
        Line l;
        l.depth = 0;
        while (l.depth < line.size() && line[l.depth] == '\t')
            l.depth++;
        size_t at = l.depth;
        if (at < line.size() && line[at] == '(') {
            l.item.disabled = true;
            at++;
        }
        // Only the first bar splits the line: a tab followed by "(Open|x|y" gives depth 1,
        // disabled, label "Open" and tag "x|y".
        size_t bar = line.find('|', at);
        l.item.label = line.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        if (bar != std::string::npos) {
            l.item.hastag = true;
            l.item.tag = line.substr(bar + 1);
        }
        l.item.separator = l.item.label == "-";
        // Every line uses up a number, separators and submenu parents included, so the third line
        // has FIRST_COMMAND + 2.
        l.item.command = FIRST_COMMAND + n++;
        lines.push_back(std::move(l));
    }
    // Each level's list is the submenu of the last item one level up.
    std::vector<std::pair<size_t, std::vector<KXDockMenuItem> *>> path = {{0, &items}};
    for (Line &l : lines) {
        while (path.size() > 1 && l.depth < path.back().first)
            path.pop_back();
        // An indented first line has no item to belong to and stays at the top level.
        if (l.depth > path.back().first && !path.back().second->empty()) {
            KXDockMenuItem &parent = path.back().second->back();
            // The pointer into the parent's list holds because deeper entries are popped before
            // anything is added to that list, which could move its items.
            path.push_back({l.depth, &parent.submenu});
        }
        path.back().second->push_back(std::move(l.item));
    }
}

namespace
{

// Searches depth first and joins the path on the way back, so Open under File gives "File|Open".
// Each part is cut to 255 bytes, and pick is left as it was when nothing matches.
bool findpick(const std::vector<KXDockMenuItem> &menu, uint32_t command, std::string &pick)
{
    for (const KXDockMenuItem &item : menu) {
        const std::string &text = item.hastag ? item.tag : item.label;
        std::string below;
        if (item.command == command) {
            pick = text.substr(0, 255);
            return true;
        }
        if (!item.submenu.empty() && findpick(item.submenu, command, below)) {
            pick = text.substr(0, 255) + "|" + below;
            return true;
        }
    }
    return false;
}

} // namespace

bool KXDockMenuModel::pickstring(uint32_t command, std::string &pick) const
{
    return findpick(items, command, pick);
}

void KXDockMenuModel::opening()
{
    if (KXdefaultstackptr != nullptr && KXdefaultstackptr->getcurcard() != nullptr)
        KXdefaultstackptr->getcurcard()->message(KXM_icon_menu_opening);
}

// True only when the message was sent: an unknown command, no default stack or no current card
// gives false.
bool KXDockMenuModel::pick(uint32_t command)
{
    std::string text;
    if (!pickstring(command, text) || KXdefaultstackptr == nullptr ||
        KXdefaultstackptr->getcurcard() == nullptr)
        return false;
    KXdefaultstackptr->getcurcard()->message(KXM_icon_menu_pick,
                                             KXString(text.data(), uint32_t(text.size())));
    return true;
}
