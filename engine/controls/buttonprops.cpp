// The properties a button adds to those of every control: its style and looks, hilite, icons,
// menu settings, accelerator and mnemonic, label, family and menu text. Everything else goes to
// the control's properties.
#include <algorithm>
#include <cstring>
#include <string>

#include "button.h"
#include "card.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "fontlist.h"
#include "globalsettings.h"
#include "group.h"
#include "image.h"
#include "menuparse.h"
#include "numconv.h"
#include "proptable.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "theme.h"
#include "uidc.h"

namespace
{

// The state bit of a group whose buttons' menus changed.
const uint32_t GROUP_MENU_CHANGED = 0x2000;
// The button's state while the control sets its enablement or text attributes.
const uint32_t CS_SETTING_LOOKS = 0x20000000;

bool isnamed(const KXString &v, const char *word)
{
    return v.equalnocase(KXString(word));
}

// The menuMode words by the window mode a menu opens in (none for the others).
const char *const modewords[] = {"", "tabbed",   "",      "",       "",        "",
                                 "", "pulldown", "popup", "option", "cascade", "combobox"};
static_assert(WM_TOP_LEVEL == 1 && WM_PULLDOWN == 7 && WM_COMBO == 11, "the words' places are the modes");

// The hilite's words by its value for a card (any other value reads as the first).
const char *const hilitewords[] = {"false", "true", "mixed"};

// The modifier words of acceleratorModifiers, in the order they are read back.
struct ModifierWord {
    const char *word;
    uint8_t bit;
};
const ModifierWord modifierwords[] = {
    {"shift", MOD_SHIFT},
    {"command", MOD_COMMAND},
    {"control", MOD_CONTROL},
    {"alt", MOD_OPTION},
};

} // namespace

struct KXButtonProps {
    static KXButton &me(KXPropCall &c) { return c.as<KXButton>(); }

    static void redraw(KXButton &b, bool force)
    {
        if (force || b.opened != 0)
            b.redrawme(b.rect, force);
    }
    // A label width other than 0 is kept and saved.
    static Exec_stat newlabelwidth(KXPropCall &c)
    {
        KXButton &b = me(c);
        b.setflag(b.labelwidth != 0, F_LABEL_WIDTH);
        redraw(b, true);
        return ES_NORMAL;
    }

    // ---- style ----

    static Exec_stat get_style(KXPropCall &c)
    {
        KXButton &b = me(c);
        const char *s;
        switch (b.flags & F_BUTTON_STYLE) {
        case BS_ROUNDRECT:
            s = "roundrect";
            break;
        case BS_CHECKBOX:
            s = "checkbox";
            break;
        case BS_RADIO:
            s = "radiobutton";
            break;
        case BS_MENU: {
            KXStack *stack = b.getstack();
            s = stack != nullptr && stack->hcaddress() ? "popup" : "menu";
            break;
        }
        case BS_OVAL:
            s = "oval";
            break;
        case BS_RECTANGLE:
            s = "rectangle";
            break;
        default:
            if (!b.getflag(F_OPAQUE))
                s = "transparent";
            else if (b.getflag(F_SHADOW))
                s = "shadow";
            else if (b.getflag(F_SHOW_BORDER))
                s = "standard";
            else
                s = "opaque";
            break;
        }
        c.ep.copysvalue(s);
        return ES_NORMAL;
    }

    static Exec_stat set_style(KXPropCall &c)
    {
        KXButton &b = me(c);
        KXString v = KXP_valueof(c.ep);
        b.flags &= ~uint32_t(0x6E7); // style, showBorder, opaque, shadow, text alignment
        b.deleteentry();
        uint32_t add;
        if (isnamed(v, "popup") || isnamed(v, "menu"))
            add = BS_MENU | F_SHOW_BORDER | F_OPAQUE | F_ALIGN_CENTER | F_ARM_BORDER;
        else if (isnamed(v, "checkbox"))
            add = BS_CHECKBOX;
        else if (isnamed(v, "radiobutton")) {
            add = BS_RADIO;
            b.flags &= ~uint32_t(F_SHARED_HILITE);
        } else if (isnamed(v, "roundrect"))
            add = BS_ROUNDRECT | F_SHOW_BORDER | F_OPAQUE | F_ALIGN_CENTER | F_HILITE_FILL;
        else if (isnamed(v, "oval"))
            add = BS_OVAL | F_HILITE_FILL;
        else if (isnamed(v, "transparent"))
            add = BS_STANDARD | F_ALIGN_CENTER;
        else if (isnamed(v, "shadow"))
            add = BS_STANDARD | F_SHOW_BORDER | F_OPAQUE | F_SHADOW | F_ALIGN_CENTER | F_ARM_BORDER |
                  F_HILITE_FILL | F_HILITE_BORDER;
        else if (isnamed(v, "opaque"))
            add = BS_STANDARD | F_OPAQUE | F_ALIGN_CENTER | F_ARM_BORDER | F_HILITE_FILL;
        else if (isnamed(v, "rectangle"))
            add = BS_RECTANGLE | F_SHOW_BORDER | F_OPAQUE | F_ALIGN_CENTER | F_ARM_BORDER | F_HILITE_FILL |
                  F_HILITE_BORDER;
        else
            add = BS_STANDARD | F_SHOW_BORDER | F_OPAQUE | F_ALIGN_CENTER | F_ARM_BORDER | F_HILITE_FILL |
                  F_HILITE_BORDER;
        b.flags |= add;
        // A combo box has its entry field only while it is a menu.
        if (b.iscombo())
            b.createentry();
        redraw(b, true);
        return ES_NORMAL;
    }

    // ---- hilite ----

    static Exec_stat set_hilite(KXPropCall &c)
    {
        KXButton &b = me(c);
        KXString v = KXP_valueof(c.ep);
        uint8_t value;
        bool on;
        if (isnamed(v, "mixed"))
            value = 2;
        else if (KXU_stob(v, on))
            value = on ? 1 : 0;
        else
            return KXP_error(EE_OBJECT_NAB, v);
        if (!b.sethilite(c.partid, value))
            return ES_NORMAL;
        if (b.getstate(CS_HILITED)) {
            KXObject *owner = b.getparent();
            if ((b.flags & F_BUTTON_STYLE) == BS_RADIO && owner != nullptr && owner->gettype() == CT_GROUP)
                static_cast<KXGroup *>(owner)->radio(c.partid, &b);
            b.radio();
        }
        redraw(b, false);
        return ES_NORMAL;
    }

    // ---- icons ----
    // An icon row's bit is its slot.

    static constexpr KXPropRow iconrow(const char *name, Properties which, Button_icon slot)
    {
        return KXP_slotresult<&KXButton::geticonid>(name, which, slot, set_icon);
    }

    // An image id, or the name of an image of the button's stack (0 when it has none).
    static Exec_stat set_icon(KXPropCall &c)
    {
        KXButton &b = me(c);
        KXString v = KXP_valueof(c.ep);
        uint32_t id;
        if (!KXU_stoui4(v, id)) {
            id = 0;
            KXStack *stack = b.getstack();
            KXObject *image = stack != nullptr ? stack->getobjname(CT_IMAGE, v) : nullptr;
            if (image != nullptr)
                id = image->getid();
        }
        b.seticonid(Button_icon(c.row->bit), id);
        redraw(b, false);
        return ES_NORMAL;
    }

    // ---- numbers ----

    static Exec_stat set_number(KXPropCall &c)
    {
        KXButton &b = me(c);
        KXString v = KXP_valueof(c.ep);
        if (c.which == P_MENULINES && v.getlength() == 0) {
            b.menulines = 5;
            b.setflag(false, F_MENU_LINES);
            b.freemenu();
            return ES_NORMAL;
        }
        // menuHistory is limited to the menu's lines, so a number past the 16 bits of the others
        // selects the last line instead of wrapping round to another.
        if (c.which == P_MENUHISTORY) {
            int32_t line;
            if (!KXU_stoi4(v, line))
                return KXP_error(c.row->error, v);
            b.setmenuhistory(line);
            return ES_NORMAL;
        }
        int16_t n;
        if (!KXU_stoi2(v, n))
            return KXP_error(c.row->error, v);
        if (c.which == P_MENULINES) {
            b.menulines = uint16_t(n);
            b.setflag(true, F_MENU_LINES);
            // The list is built again with as many lines as it now shows.
            b.freemenu();
        } else {
            // The mnemonic's underline moves to the new letter.
            b.clearmnemonic();
            b.mnemonic = uint8_t(n);
            b.setupmnemonic();
            redraw(b, false);
        }
        return ES_NORMAL;
    }

    // ---- menus ----

    static Exec_stat set_menumode(KXPropCall &c)
    {
        KXButton &b = me(c);
        b.deleteentry();
        b.freemenu();
        // A word that names no mode gives none.
        int64_t mode;
        b.menumode = KXP_parseword(c, mode) ? uint8_t(mode) : 0;
        if (b.iscombo())
            b.createentry();
        redraw(b, false);
        return ES_NORMAL;
    }

    static Exec_stat set_menuname(KXPropCall &c)
    {
        KXButton &b = me(c);
        b.freemenu();
        b.menuname = c.ep.textcopy();
        // An open button lends its stack the accelerators of the new menu.
        if (b.getopened() != 0 && b.findmenu()) {
            KXStack *menu = b.menustack();
            if (menu != nullptr && b.getstack() != nullptr)
                menu->installaccels(b.getstack());
        }
        return ES_NORMAL;
    }

    static Exec_stat set_text(KXPropCall &c)
    {
        KXButton &b = me(c);
        std::string v = c.ep.textcopy();
        if (b.getflag(F_MENU_STRING) && v == b.menustring) {
            if (b.resetlabel())
                redraw(b, false);
            return ES_NORMAL;
        }
        b.freemenu();
        b.setmenustring(v);
        b.findmenu();
        b.menuhistory = 1;
        if (b.resetlabel() || b.menumode == WM_TOP_LEVEL)
            redraw(b, true);
        // The owning group learns that a menu of its buttons changed (a menu bar rebuilds then).
        menuchanged(b);
        return ES_NORMAL;
    }

    // ---- accelerator ----

    static Exec_stat get_accelkey(KXPropCall &c)
    {
        uint16_t key = me(c).accelkey;
        if (key == 0)
            c.ep.copysvalue("");
        else if (key <= 255) {
            char ch = char(key);
            c.ep.copysvalue(&ch, 1);
        } else {
            const char *name = KXLookupAcceleratorName(key);
            c.ep.copysvalue(name != nullptr ? name : "");
        }
        return ES_NORMAL;
    }

    static Exec_stat set_accelkey(KXPropCall &c)
    {
        KXButton &b = me(c);
        KXString v = KXP_valueof(c.ep);
        uint32_t key = 0;
        if (v.getlength() != 0) {
            key = uint8_t(v.getstring()[0]);
            if (v.getlength() > 1) {
                uint32_t named = KXLookupAcceleratorKeysym(v);
                if (named != 0)
                    key = named;
            }
        }
        b.accelkey = uint16_t(key);
        if (KXstacks != nullptr)
            KXstacks->changeaccelerator(&b, b.accelkey, b.accelmods);
        return ES_NORMAL;
    }

    static Exec_stat get_accelmods(KXPropCall &c)
    {
        std::string s;
        for (const ModifierWord &m : modifierwords)
            if (me(c).accelmods & m.bit) {
                if (!s.empty())
                    s += ',';
                s += m.word;
            }
        c.ep.copysvalue(s);
        return ES_NORMAL;
    }

    static Exec_stat set_accelmods(KXPropCall &c)
    {
        KXButton &b = me(c);
        KXString v = KXP_valueof(c.ep);
        uint8_t mods = 0;
        const char *s = v.getstring();
        uint32_t n = v.getlength(), i = 0;
        while (i < n) {
            while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
                i++;
            uint32_t start = i;
            while (i < n && s[i] != ',')
                i++;
            KXString item(s + start, i - start);
            if (isnamed(item, "shift"))
                mods |= MOD_SHIFT;
            else if (isnamed(item, "command"))
                mods |= MOD_COMMAND;
            else if (isnamed(item, "control"))
                mods |= MOD_CONTROL;
            else if (isnamed(item, "alt") || isnamed(item, "option"))
                mods |= MOD_OPTION;
            else
                return KXP_error(EE_BUTTON_BADMODIFIER, v);
            if (i < n)
                i++; // the comma
        }
        b.accelmods = mods;
        if (KXstacks != nullptr)
            KXstacks->changeaccelerator(&b, b.accelkey, b.accelmods);
        return ES_NORMAL;
    }

    // ---- formatted size ----

    // The width the tabs of a tabbed button take: each tab's text (a disabled tab's "(" is not
    // shown) and its edges; the tabs are the lines of the menu text, a last empty line none.
    static int32_t formattedtabwidth(KXButton &b, KXFontStruct *font, uint16_t lineheight)
    {
        if (!b.getflag(F_MENU_STRING))
            return 0;
        const std::string &text = b.menustring;
        int64_t w = 0;
        bool any = false;
        size_t start = 0;
        while (start < text.size()) {
            size_t lf = text.find('\n', start);
            size_t end = lf == std::string::npos ? text.size() : lf;
            size_t from = start < end && text[start] == '(' ? start + 1 : start;
            uint16_t n = uint16_t(std::min<size_t>(end - from, 65535));
            if (font != nullptr)
                w += KXscreen->textwidth(font, text.data() + from, n, false);
            if (KXcurtheme != nullptr)
                w += KXcurtheme->getmetric(1) + KXcurtheme->getmetric(2) - KXcurtheme->getmetric(0);
            else if (KXlook == LF_WIN95)
                w += 12 + (2 * (int32_t(lineheight) + 10)) / 3 - 5;
            else
                w += 12;
            any = true;
            if (lf == std::string::npos)
                break;
            start = lf + 1;
        }
        if (any && KXcurtheme != nullptr)
            w += KXcurtheme->getmetric(1) + KXcurtheme->getmetric(0);
        return int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
    }

    static Exec_stat get_formatted(KXPropCall &c)
    {
        KXButton &b = me(c);
        const char *fname;
        uint16_t height, size, style;
        KXFontStruct *font = nullptr;
        b.getfontatts(fname, height, size, style, font);
        uint8_t kind = uint8_t(b.flags & F_BUTTON_STYLE);
        bool box = kind == BS_CHECKBOX || kind == BS_RADIO;
        b.reseticon();
        KXImage *icon = b.getflag(F_SHOW_ICON) ? b.getshownicon() : nullptr;
        bool hasicon = b.getflag(F_SHOW_ICON) && b.icons != nullptr;
        if (c.which == P_FORMATTEDWIDTH) {
            // A tabbed menu measures its tabs.
            if (b.menumode == 1 /* tabbed */) {
                c.ep.setint(formattedtabwidth(b, font, height));
                return ES_NORMAL;
            }
            std::string text = b.getlabeltext();
            int32_t w = int32_t(b.leftmargin) + b.rightmargin;
            if (!text.empty() && font != nullptr) {
                uint32_t n = uint32_t(std::min<size_t>(text.size(), 65535));
                w += KXscreen->textwidth(font, text.data(), uint16_t(n), false);
            }
            if (hasicon) {
                if (icon != nullptr)
                    w = std::max<int32_t>(w, icon->getrect().width);
            } else if (box) {
                w += b.leftmargin + 13;
            }
            if (b.menumode == WM_OPTION)
                w += 18;
            else if (b.menumode == WM_CASCADE)
                w += b.rect.height;
            c.ep.setint(w);
            return ES_NORMAL;
        }
        int32_t h = int32_t(b.topmargin) + b.bottommargin;
        if (font != nullptr)
            h += font->ascent + font->descent;
        if (hasicon) {
            if (icon != nullptr)
                h = std::max<int32_t>(h, icon->getrect().height);
        } else if (box) {
            h = std::max(h, 13);
        } else if (b.menumode == 1 /* tabbed */) {
            h += 8;
        }
        c.ep.setint(h);
        return ES_NORMAL;
    }

    // ---- label ----

    static Exec_stat get_label(KXPropCall &c)
    {
        KXButton &b = me(c);
        if (c.effective || b.menumode == WM_COMBO)
            c.ep.copysvalue(b.getlabeltext());
        else
            c.ep.copysvalue(b.getflag(F_BUTTON_LABEL) ? b.label : std::string());
        return ES_NORMAL;
    }

    static Exec_stat set_label(KXPropCall &c)
    {
        KXButton &b = me(c);
        std::string v = c.ep.textcopy();
        b.getentrytext();
        if (b.getflag(F_BUTTON_LABEL) && v == b.label)
            return ES_NORMAL;
        b.setlabel(v);
        b.setupmnemonic();
        redraw(b, false);
        return ES_NORMAL;
    }

    // ---- default ----

    static Exec_stat set_default(KXPropCall &c)
    {
        KXButton &b = me(c);
        KXString v = KXP_valueof(c.ep);
        bool on;
        if (!KXU_stob(v, on))
            return KXP_error(EE_OBJECT_NAB, v);
        bool was = b.getflag(F_DEFAULT);
        b.setflag(on, F_DEFAULT);
        if (was == on || b.opened == 0)
            return ES_NORMAL;
        if (on == b.getstate(CS_SHOW_DEFAULT)) {
            redraw(b, false);
            return ES_NORMAL;
        }
        // An open button becomes (or stops being) the card's default button at once: Return
        // reaches it, and it grows by the default ring.
        KXCard *card = b.getcard();
        KXRectangle old = b.rect;
        int16_t g = KXlook == LF_WIN95 ? 1 : 4;
        if (on) {
            if (card != nullptr)
                card->setdefbutton(&b);
            b.setstate(true, CS_SHOW_DEFAULT);
            b.rect = KXU_reduce_rect(b.rect, int16_t(-g));
            redraw(b, false);
        } else {
            if (card != nullptr)
                card->freedefbutton(&b);
            b.setstate(false, CS_SHOW_DEFAULT);
            b.rect = KXU_reduce_rect(b.rect, g);
            b.redrawme(old, true);
        }
        return ES_NORMAL;
    }

    // ---- settings the base kinds hold, with the button's follow-ups ----

    // The owning group learns that a menu of its buttons changed; the menu bar is rebuilt.
    static void menuchanged(KXButton &b)
    {
        KXObject *owner = b.getparent();
        if (owner == nullptr || owner->gettype() != CT_GROUP)
            return;
        owner->setstate(true, GROUP_MENU_CHANGED);
        if ((owner == KXmenubar || owner == KXdefaultmenubar) && !KXlockmenus)
            KXscreen->updatemenubar(true);
    }

    // The same setting given to a combo box's entry field.
    static void toentry(KXButton &b, Properties which, const std::string &value)
    {
        KXField *entry = b.getentry();
        if (entry == nullptr)
            return;
        KXExecPoint ep;
        ep.copysvalue(value);
        entry->setprop(0, which, ep, KXString(), KXString(), false);
    }

    // The entry field is given the value being set, before or after the control sets it.
    static Exec_stat entryfollows(KXPropCall &c)
    {
        toentry(me(c), c.which, c.ep.textcopy());
        return ES_NORMAL;
    }

    // disabled, enabled and the text attributes, which the control sets while the button's state
    // says so: the entry field follows, and the menu is built again in the new font or state.
    static Exec_stat set_looks(KXPropCall &c)
    {
        KXButton &b = me(c);
        std::string v = c.ep.textcopy();
        b.setstate(true, CS_SETTING_LOOKS);
        Exec_stat stat = KXControl::controlproperties().set(c);
        b.setstate(false, CS_SETTING_LOOKS);
        if (stat != ES_NORMAL)
            return stat;
        toentry(b, c.which, v);
        b.reseticon();
        b.freemenu();
        if (b.opened != 0)
            b.findmenu();
        if (c.which == P_DISABLED || c.which == P_ENABLED)
            b.setupmnemonic();
        menuchanged(b);
        redraw(b, false);
        return ES_NORMAL;
    }

    static Exec_stat newshowborder(KXPropCall &c)
    {
        KXButton &b = me(c);
        if (KXaqua && b.menumode == WM_PULLDOWN) {
            b.freemenu();
            if (b.opened != 0)
                b.findmenu();
        }
        redraw(b, false);
        return ES_NORMAL;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXButtonProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_rules("style", P_STYLE, get_style, set_style),
        KXP_flagrow("autoarm", P_AUTOARM, PK_FLAG, F_AUTO_ARM, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("autohilite", P_AUTOHILITE, PK_FLAG, F_AUTO_HILITE, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("armborder", P_ARMBORDER, PK_FLAG, F_ARM_BORDER, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("armfill", P_ARMFILL, PK_FLAG, F_ARM_FILL, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("hiliteborder", P_HILITEBORDER, PK_FLAG, F_HILITE_BORDER, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("hilitefill", P_HILITEFILL, PK_FLAG, F_HILITE_FILL, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("armed", P_ARMED, PK_STATE, CS_ARMED, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_wordresult<&KXButton::gethilite>("hilite", P_HILITE, hilitewords, set_hilite),
        iconrow("armedicon", P_ARMEDICON, BI_ARMED),
        iconrow("disabledicon", P_DISABLEDICON, BI_DISABLED),
        iconrow("hiliteicon", P_HILITEICON, BI_HILITE),
        iconrow("icon", P_ICON, BI_ICON),
        iconrow("visitedicon", P_VISITEDICON, BI_VISITED),
        iconrow("hovericon", P_HOVERICON, BI_HOVER),
        KXP_flagrow("sharedhilite", P_SHAREDHILITE, PK_FLAG, F_SHARED_HILITE, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("showhilite", P_SHOWHILITE, PK_FLAG, F_SHOW_HILITE, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("showicon", P_SHOWICON, PK_FLAG, F_SHOW_ICON, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("showname", P_SHOWNAME, PK_FLAG, F_BUTTON_SHOW_NAME, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        // The record keeps the menu's mouse button and the family in 4 bits each: a number it
        // cannot hold is refused.
        KXP_member<&KXButton::menubutton>("menumousebutton", P_MENUMOUSEBUTTON, EE_BUTTON_MENUBUTTONNAN, 0, 15,
                                          nullptr, PO_WITHIN, PK_INT16),
        KXP_memberrules<&KXButton::menuhistory>("menuhistory", P_MENUHISTORY, set_number, EE_BUTTON_MENUHISTORYNAN),
        KXP_memberrules<&KXButton::menulines>("menulines", P_MENULINES, set_number, EE_BUTTON_MENULINESNAN),
        KXP_setby(KXP_enum<&KXButton::menumode>("menumode", P_MENUMODE, modewords, 0, nullptr, PO_EMPTYPAST),
                  set_menumode),
        KXP_rules("menuname", P_MENUNAME, KXP_getmember<&KXButton::menuname>, set_menuname),
        KXP_member<&KXButton::acceltext>("acceleratortext", P_ACCELERATORTEXT, 0, 0, 0, KXP_redrawn),
        KXP_rules("acceleratorkey", P_ACCELERATORKEY, get_accelkey, set_accelkey),
        KXP_rules("acceleratormodifiers", P_ACCELERATORMODIFIERS, get_accelmods, set_accelmods,
                  EE_BUTTON_BADMODIFIER),
        KXP_memberrules<&KXButton::mnemonic>("mnemonic", P_MNEMONIC, set_number, EE_BUTTON_MNEMONICNAN),
        KXP_flag("default", P_DEFAULT, PK_FLAG, F_DEFAULT, EE_OBJECT_NAB, set_default),
        KXP_rules("label", P_LABEL, get_label, set_label),
        KXP_rules("formattedwidth", P_FORMATTEDWIDTH, get_formatted, nullptr),
        KXP_rules("formattedheight", P_FORMATTEDHEIGHT, get_formatted, nullptr),
        KXP_member<&KXButton::labelwidth>("labelwidth", P_LABELWIDTH, EE_OBJECT_MARGINNAN, 0, 0, newlabelwidth, 0,
                                          PK_INT16),
        KXP_member<&KXButton::family>("family", P_FAMILY, EE_BUTTON_FAMILYNAN, 0, 15, nullptr, PO_WITHIN,
                                      PK_INT16),
        KXP_flagrow("visited", P_VISITED, PK_STATE, CS_VISITED, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_rules("text", P_TEXT, KXP_getmember<&KXButton::menustring>, set_text),
        // Settings the control holds, with the button's follow-ups.
        // The mnemonic's underline follows the new name.
        KXP_after("name", P_NAME, KXP_then<&KXButton::setupmnemonic>),
        KXP_after("margins", P_MARGINS, KXP_hooks<entryfollows, KXP_redrawn>),
        KXP_rules("disabled", P_DISABLED, KXP_pass, set_looks),
        KXP_rules("enabled", P_ENABLED, KXP_pass, set_looks),
        KXP_rules("textfont", P_TEXTFONT, KXP_pass, set_looks),
        KXP_rules("textheight", P_TEXTHEIGHT, KXP_pass, set_looks),
        KXP_rules("textsize", P_TEXTSIZE, KXP_pass, set_looks),
        KXP_rules("textstyle", P_TEXTSTYLE, KXP_pass, set_looks),
        // The entry field is given the value first; then the control sets it.
        KXP_rules("cantselect", P_CANTSELECT, KXP_pass, KXP_hooks<entryfollows, KXP_pass>),
        KXP_after("showborder", P_SHOWBORDER, newshowborder),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXButton::proptable() const
{
    return KXButtonProps::table();
}
