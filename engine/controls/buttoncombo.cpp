// KXButton as a combo box: the entry field in which its text is typed (made while the button is
// open, placed left of the arrow) and the menu panel of one list field that opens below it.
#include "button.h"

#include "dispatch.h"
#include "execpoint.h"
#include "field.h"
#include "globalsettings.h"
#include "stack.h"
#include "startup.h"
#include "theme.h"

#include <algorithm>
#include <string>

namespace
{

// The vertical-scrollbar state of a combo box whose list holds more lines than it shows.
const uint32_t CS_LIST_SCROLLBAR = 0x40000;

} // namespace

bool KXButton::iscombo() const
{
    return (flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_COMBO;
}

bool KXButton::listmenu() const
{
    return (flags & F_BUTTON_STYLE) == BS_MENU &&
           (menumode == WM_COMBO || (menumode == WM_OPTION && KXlook == LF_WIN95));
}

std::string KXButton::entrytext() const
{
    KXExecPoint ep;
    entry->gettext(0, ep);
    ep.tos();
    const KXString &t = ep.getsvalue();
    return t.sptr != nullptr ? std::string(t.sptr, t.length) : std::string();
}

void KXButton::createentry()
{
    if (entry != nullptr || opened == 0)
        return;
    // The label is read before the entry exists: once it does, the label text is the entry's.
    std::string text = getlabeltext();
    entry = KXtemplatefield != nullptr ? new KXField(*KXtemplatefield) : new KXField;
    entry->setextraflag(getextraflag(EF_NO_FOCUS_BORDER), EF_NO_FOCUS_BORDER);
    entry->setupentry(this, KXString(text.data(), uint32_t(text.size())), false);
    entry->open();
    placeentry();
}

void KXButton::getentrytext()
{
    if (entry == nullptr)
        return;
    // The label holds what was typed; the entry already shows it.
    label = entrytext();
    setflag(!label.empty(), F_BUTTON_LABEL);
}

void KXButton::deleteentry()
{
    if (entry == nullptr)
        return;
    getentrytext();
    KXField *f = entry;
    entry = nullptr;
    if (f->getstate(CS_KFOCUSED))
        f->kunfocus();
    while (f->getopened() != 0)
        f->close();
    delete f;
}

void KXButton::placeentry()
{
    if (entry == nullptr)
        return;
    KXRectangle r = KXU_reduce_rect(rect, int16_t(borderwidth));
    // Room for the arrow at the right: a square as high as the field, and 5 more in the
    // Macintosh look.
    int32_t w = int32_t(r.width) - r.height;
    if (KXlook == LF_MAC && KXcurtheme == nullptr)
        w -= 5;
    r.width = uint16_t(std::max(w, 0));
    entry->setrect(r);
}

void KXButton::setrect(const KXRectangle &nrect)
{
    KXControl::setrect(nrect);
    placeentry();
    // A menu built from the text is built again at the new size.
    if (menu != nullptr && ownsmenu && getflag(F_MENU_STRING) && (state & CS_MENU_OPEN) == 0)
        freebuiltmenu(false);
}

bool KXButton::buildlist()
{
    if (menu != nullptr)
        return true;
    if (!getflag(F_MENU_STRING) || menustring.empty())
        return false;
    // A last line feed ends the last line: it is not a line of its own.
    std::string text = menustring;
    if (text.back() == '\n')
        text.pop_back();
    size_t lines = 1 + size_t(std::count(text.begin(), text.end(), '\n'));
    const char *fname = nullptr;
    uint16_t height = 0, size = 0, style = 0;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    const bool scroll = lines > menulines;
    setstate(scroll, CS_LIST_SCROLLBAR);
    size_t shown = scroll ? std::max<size_t>(menulines, 1) : lines;
    int32_t listheight = int32_t(std::min<size_t>(shown * std::max<uint16_t>(height, 1) + 4, 32000));
    int16_t inset = KXlook == LF_MOTIF ? 2 : 1;

    KXField *list = new KXField;
    list->setupmenu(KXString(text.data(), uint32_t(text.size())), height, scroll, false);
    KXStack *m = new KXStack;
    std::string title = getlabeltext();
    m->setname_cstring(title.c_str());
    m->setparent(this);
    KXControl *ring = nullptr;
    list->appendto(ring);
    m->createmenu(ring, rect.width, uint16_t(listheight));
    // The list takes the button's font and fills the panel inside its frame.
    if (fname != nullptr) {
        list->setsprop(P_TEXTFONT, KXString(fname));
        list->setsprop(P_TEXTSIZE, KXString(std::to_string(size).c_str()));
        list->setsprop(P_TEXTHEIGHT, KXString(std::to_string(height).c_str()));
    }
    list->setrect(KXRectangle{inset, inset, uint16_t(std::max(int32_t(rect.width) - 2 * inset, 1)),
                              uint16_t(std::max(listheight - 2 * inset, 1))});
    if (KXdispatcher != nullptr)
        KXdispatcher->appendpanel(m);
    menu = m;
    ownsmenu = true;
    return true;
}

KXField *KXButton::getlist() const
{
    if (menu == nullptr || !ownsmenu || (menumode != WM_COMBO && menumode != WM_OPTION) ||
        menu->getcontrols() == nullptr)
        return nullptr;
    KXControl *c = menu->getcontrols();
    return c->gettype() == CT_FIELD ? static_cast<KXField *>(c) : nullptr;
}
