// KXButton's input: the mouse (press, tracking with autoHilite and the radio family rules,
// release inside or outside, the pressed tab of a tabbed button), keyboard focus with the
// default look of a focused push button, the keys that click a button, and the default button's
// growth.
#include "button.h"

#include "card.h"
#include "carddata.h"
#include "dispatch.h"
#include "field.h"
#include "globalsettings.h"
#include "group.h"
#include "messagenames.h"
#include "osservices.h"
#include "stack.h"
#include "startup.h"
#include "theme.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

const uint32_t KEY_SPACE = 0x20;
const uint32_t KEY_RETURN = 0xFF0D;
const uint32_t KEY_RIGHT = 0xFF53;
const uint32_t KEY_DOWN = 0xFF54;
const uint32_t KEY_ENTER = 0xFF8D;

bool macfamily()
{
    return KXlook == LF_MAC || (KXcurtheme != nullptr && KXcurtheme->getthemefamilyid() == LF_MAC);
}

bool shown(const KXObject *object)
{
    return object->getflag(F_VISIBLE) || KXshowinvisibles;
}

// How far a default button's drawing reaches outside its rectangle.
int16_t defaultgrowth()
{
    return KXlook == LF_WIN95 ? 1 : 4;
}

} // namespace

bool KXButton::themedrawshover()
{
    return KXcurtheme != nullptr && KXcurtheme->getthemepropbool(WTHEME_PROP_SUPPORTHOVERING);
}

void KXButton::timer(const char *mess, KXParameter *params)
{
    // The pulse of a default button: its drawing arms the next one.
    if (mess == KXM_internal || (mess != nullptr && strcmp(mess, KXM_internal) == 0)) {
        if ((state & CS_SHOW_DEFAULT) && opened != 0)
            redrawme(rect, false);
        return;
    }
    KXControl::timer(mess, params);
}

bool KXButton::ismenubutton() const
{
    return !menuname.empty() || (flags & F_BUTTON_STYLE) == BS_MENU;
}

bool KXButton::showsfocusborder() const
{
    return KXlook == LF_MOTIF && (getflag(F_SHOW_BORDER) || !getflag(F_AUTO_ARM)) &&
           !getextraflag(EF_NO_FOCUS_BORDER) &&
           !((flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_TOP_LEVEL);
}

uint16_t KXButton::gettransient() const
{
    uint16_t t = (state & CS_SHOW_DEFAULT) ? uint16_t(defaultgrowth()) : 0;
    if ((state & CS_KFOCUSED) && showsfocusborder())
        t = uint16_t(t + KXfocuswidth);
    return t;
}

void KXButton::setdefault(bool on)
{
    if (on == ((state & CS_SHOW_DEFAULT) != 0))
        return;
    KXRectangle old = rect;
    int16_t g = defaultgrowth();
    setstate(on, CS_SHOW_DEFAULT);
    rect = KXU_reduce_rect(rect, int16_t(on ? -g : g));
    if (opened != 0)
        redrawme(KXU_union_rect(old, rect), false);
}

void KXButton::setuphilite()
{
    if (opened == 0)
        return;
    // The state mirrors the current card's record; no record means not hilited. A background
    // button opens again with every card it is on, and shows that card's hilite.
    KXCdata *d = finddata(hilitekey(0));
    uint8_t value = d != nullptr ? d->gethilite() : 0;
    state &= ~(uint32_t)(CS_HILITED | CS_MIXED);
    if (value == 1)
        state |= CS_HILITED;
    else if (value == 2)
        state |= CS_MIXED;
    if (opened == 1 && getflag(F_DEFAULT) && (state & CS_SHOW_DEFAULT) == 0) {
        KXCard *card = getcard();
        if (card != nullptr)
            card->setdefbutton(this);
        setstate(true, CS_SHOW_DEFAULT);
        rect = KXU_reduce_rect(rect, int16_t(-defaultgrowth()));
    }
}

void KXButton::cleardefault()
{
    if (state & CS_SHOW_DEFAULT) {
        rect = KXU_reduce_rect(rect, defaultgrowth());
        setstate(false, CS_SHOW_DEFAULT);
    }
    KXCard *card = getcard();
    if (card != nullptr)
        card->freedefbutton(this);
    hovering = false;
}

bool KXButton::maytakefocus() const
{
    if (macfamily() && !getflag(F_DEFAULT) && !getflag(F_AUTO_ARM) &&
        !((flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_COMBO))
        return false;
    return shown(this) && getflag(F_TRAVERSAL_ON) && !getflag(F_DISABLED);
}

bool KXButton::kfocusnext(bool)
{
    return maytakefocus() && (state & CS_KFOCUSED) == 0;
}

bool KXButton::kfocusprev(bool)
{
    return maytakefocus() && (state & CS_KFOCUSED) == 0;
}

void KXButton::kfocus()
{
    if (!maytakefocus() || (state & CS_KFOCUSED))
        return;
    state |= CS_KFOCUSED | CS_ARMED;
    if (showsfocusborder())
        rect = KXU_reduce_rect(rect, int16_t(-int16_t(KXfocuswidth)));
    bool tabbed = (flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_TOP_LEVEL;
    if (entry != nullptr) {
        // A combo box's typing goes to its entry.
        entry->kfocus();
        redrawme(rect, false);
    } else if (!tabbed) {
        KXCard *card = getcard();
        if ((flags & F_BUTTON_STYLE) == BS_STANDARD && getflag(F_SHOW_BORDER) && card != nullptr) {
            // A focused push button shows the default look while it has the focus.
            if ((state & CS_SHOW_DEFAULT) == 0 && card->getodefbutton() != nullptr)
                setdefault(true);
            else
                redrawme(rect, false);
            card->setdefbutton(this);
        } else {
            redrawme(rect, false);
        }
    }
    message(KXM_focus_in);
}

void KXButton::kunfocus()
{
    if ((state & CS_KFOCUSED) == 0)
        return;
    KXRectangle old = rect;
    if (showsfocusborder())
        rect = KXU_reduce_rect(rect, int16_t(KXfocuswidth));
    state &= ~(uint32_t)(CS_KFOCUSED | CS_ARMED);
    if (entry != nullptr) {
        entry->setstate(true, CS_KFOCUSED);
        entry->kunfocus();
        entry->unselect(true, true);
    }
    // A push button that took the default look gives it back.
    if (!getflag(F_DEFAULT))
        setdefault(false);
    bool tabbed = (flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_TOP_LEVEL;
    if (!tabbed && opened != 0)
        redrawme(KXU_union_rect(old, rect), false);
    message(KXM_focus_out);
}

bool KXButton::kdown(const char *string, uint32_t key)
{
    // A combo box's keys are typed into its entry while its list is closed.
    if (entry != nullptr && (state & CS_MENU_OPEN) == 0)
        return entry->kdown(string, key);
    if (KXObject::kdown(string, key))
        return true;
    if (state & CS_MENU_OPEN)
        return menukdown(string, key);
    if ((state & CS_KFOCUSED) == 0)
        return false;
    bool menu = (flags & F_BUTTON_STYLE) == BS_MENU;
    bool cascadeish = menu && (menumode == WM_OPTION || menumode == WM_CASCADE);
    if (menu && menumode != WM_TOP_LEVEL &&
        ((cascadeish && (key == KEY_RIGHT || key == KEY_SPACE || key == KEY_RETURN || key == KEY_ENTER)) ||
         (menumode != WM_CASCADE && key == KEY_DOWN)) &&
        findmenu()) {
        openmenu(true);
        return true;
    }
    if (KXmodifierstate & MOD_OPTION)
        return false;
    if (key == KEY_SPACE ||
        ((key == KEY_RETURN || key == KEY_ENTER) && (state & (CS_SHOW_DEFAULT | CS_ARMED)) != 0)) {
        activate(false, key);
        return true;
    }
    return false;
}

bool KXButton::kup(const char *string, uint32_t key)
{
    if (entry != nullptr)
        return entry->kup(string, key);
    if (KXObject::kup(string, key))
        return true;
    if ((state & CS_MENU_OPEN) && menu != nullptr)
        return menu->kup(string, key);
    return false;
}

bool KXButton::doubledown(uint16_t which)
{
    if (gettool() == T_BROWSE) {
        if (entry != nullptr && KXU_point_in_rect(entry->getrect(), mx, my)) {
            state |= CS_MENU_LIST_PRESS;
            entry->setmouse(mx, my);
            return entry->doubledown(which);
        }
        if ((state & CS_MENU_OPEN) && menu != nullptr && KXmousestackptr != nullptr) {
            // The pointer in the menu window's coordinates.
            int16_t tx = KXmousex, ty = KXmousey;
            KXmousestackptr->translatecoords(menu, tx, ty);
            const KXRectangle &mr = menu->getrect();
            if (tx >= 0 && ty >= 0 && tx < mr.width && ty < mr.height) {
                state |= CS_MENU_LIST_PRESS;
                menu->mfocus(tx, ty);
                return menu->doubledown(which);
            }
        }
    }
    return KXControl::doubledown(which);
}

bool KXButton::doubleup(uint16_t which)
{
    if (gettool() == T_BROWSE && (state & CS_MENU_LIST_PRESS)) {
        state &= ~uint32_t(CS_MENU_LIST_PRESS);
        if (entry != nullptr)
            return entry->doubleup(which);
        if (menu != nullptr)
            return menu->doubleup(which);
    }
    return KXControl::doubleup(which);
}

bool KXButton::maskrect(const KXRectangle &r)
{
    if (!shown(this))
        return false;
    KXRectangle hit = rect;
    if ((flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_TOP_LEVEL && gettool() != T_POINTER) {
        // Under Aqua the native theme (id 7) draws the tabs 8 pixels inside.
        if (KXaqua && KXcurtheme != nullptr && KXcurtheme->getthemeid() == 7)
            hit = KXU_reduce_rect(hit, 8);
        const char *fname = nullptr;
        uint16_t height = 0, size = 0, style = 0;
        KXFontStruct *font = nullptr;
        getfontatts(fname, height, size, style, font);
        hit.height = uint16_t(std::min<int32_t>(hit.height, int32_t(height) + 8));
    }
    KXRectangle both = KXU_intersect_rect(hit, r);
    return both.width != 0 && both.height != 0;
}

void KXButton::storehilite(uint8_t value)
{
    KXCard *card = getcard();
    resethilite(card != nullptr ? card->getid() : 0, value);
}

void KXButton::clearfamily()
{
    KXCard *card = getcard();
    KXObject *owner = getparent();
    if (card != nullptr && owner != nullptr && owner->gettype() == CT_GROUP)
        static_cast<KXGroup *>(owner)->radio(card->getid(), this);
    radio();
}

bool KXButton::mdown(uint16_t which)
{
    if (state & CS_MENU_ATTACHED)
        return KXObject::mdown(which);
    if (state & CS_MFOCUSED) {
        if (opened != 0)
            redrawme(rect, false);
        if (getflag(F_AUTO_ARM))
            message(KXM_mouse_down, which);
        return false;
    }
    state |= CS_MFOCUSED;
    Tool tool = gettool();
    if (state & CS_MENU_OPEN) {
        if (menubutton == 0 || which == menubutton)
            return menudown(which);
    }
    if (entry != nullptr && which == 1 && tool == T_BROWSE && KXU_point_in_rect(entry->getrect(), mx, my)) {
        // A press in a combo box's entry is the entry's, and so is its release.
        state |= CS_MENU_LIST_PRESS;
        KXStack *stack = getstack();
        if ((state & CS_KFOCUSED) == 0 && stack != nullptr)
            stack->kfocusset(this);
        entry->setmouse(mx, my);
        return entry->mdown(which);
    }
    if (ismenubutton() && (menubutton == 0 || which == menubutton)) {
        if (tool == T_BROWSE || tool == T_HELP)
            message(KXM_mouse_down, which);
        if (tool != T_BROWSE)
            return true;
        if ((flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_TOP_LEVEL) {
            // The tab pressed: selected at once, or in the Macintosh look on the release.
            starttab = int16_t(getmousetab());
            if (macfamily())
                redrawme(rect, false);
            else
                picktab(starttab);
        } else if (findmenu()) {
            openmenu(true);
        }
        return true;
    }
    if (which != 1) {
        message(KXM_mouse_down, which);
        return true;
    }
    switch (tool) {
    case T_BROWSE: {
        uint16_t style = flags & F_BUTTON_STYLE;
        bool checkradio = style == BS_CHECKBOX || style == BS_RADIO;
        if (getflag(F_AUTO_HILITE) || family != 0) {
            bool hilited = (state & CS_HILITED) != 0;
            if (checkradio && !getflag(F_SHOW_ICON) && (KXlook == LF_MAC || KXlook == LF_WIN95)) {
                // Drawn pressed; the release decides.
                starthilite = 1;
            } else if (style == BS_RADIO && hilited) {
                starthilite = 0;
            } else {
                uint8_t now = hilited ? 0 : 1;
                storehilite(now);
                starthilite = now;
            }
            if (opened != 0)
                redrawme(rect, false);
        }
        bool mactakes = !macfamily() || ((flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_COMBO);
        if (getflag(F_TRAVERSAL_ON) && (state & CS_KFOCUSED) == 0 && mactakes) {
            KXStack *stack = getstack();
            if (stack != nullptr)
                stack->kfocusset(this);
        }
        message(KXM_mouse_down, KXString("1"));
        return true;
    }
    case T_POINTER:
    case T_BUTTON:
        start(true);
        return true;
    case T_HELP:
        return true;
    default:
        return false;
    }
}

bool KXButton::mfocus(int16_t x, int16_t y)
{
    if (state & CS_MENU_ATTACHED)
        return KXControl::mfocus(x, y);
    if (state & CS_MENU_OPEN)
        return menufocus(x, y);
    Tool tool = gettool();
    if (!shown(this) || (getflag(F_DISABLED) && tool == T_BROWSE))
        return false;
    if (tool != T_BROWSE && tool != T_HELP)
        return KXControl::mfocus(x, y);
    bool wasinside = KXU_point_in_rect(rect, mx, my);
    mx = x;
    my = y;
    if (entry != nullptr)
        entry->mfocus(x, y);
    bool inside = KXU_point_in_rect(rect, x, y);
    uint16_t style = flags & F_BUTTON_STYLE;
    bool tabbed = style == BS_MENU && menumode == WM_TOP_LEVEL;
    if (tabbed && macfamily() && (state & CS_MFOCUSED)) {
        redrawme(rect, false);
        return KXControl::mfocus(x, y);
    }
    if (getflag(F_AUTO_ARM)) {
        KXCard *card = getcard();
        bool oncard = card == nullptr || KXU_point_in_rect(card->getrect(), x, y);
        if (inside && oncard && (state & CS_ARMED) == 0) {
            state |= CS_ARMED;
            if (style == BS_MENU && menumode == WM_CASCADE && findmenu())
                mdown(menubutton);
            if (card != nullptr)
                card->kfocusset(this);
            if (opened != 0)
                redrawme(rect, false);
            messagexy(KXM_mouse_move, x, y);
            return true;
        }
        if (!inside && (state & CS_ARMED)) {
            if ((state & CS_KFOCUSED) && showsfocusborder())
                rect = KXU_reduce_rect(rect, int16_t(KXfocuswidth));
            state &= ~(uint32_t)(CS_ARMED | CS_MFOCUSED | CS_KFOCUSED);
            hovering = false;
            if (card != nullptr)
                card->kfocusset(nullptr);
            if (opened != 0)
                redrawme(rect, false);
            return false;
        }
    }
    bool tracking = (KXbuttonstate & 1) && getflag(F_AUTO_HILITE) && !tabbed && (state & CS_MFOCUSED) &&
                    (state & CS_SELECTED) == 0;
    if (!tracking && (KXbuttonstate & 1) == 0 && (geticonid(BI_HOVER) != 0 || themedrawshover()) &&
        (!hovering || tabbed) && inside) {
        // Hover: a hoverIcon (or a theme's hover look) shows while the pointer is over the button.
        hovering = true;
        reseticon();
        if (opened != 0)
            redrawme(rect, KXaqua);
    }
    if (tracking) {
        bool checkradio = style == BS_CHECKBOX || style == BS_RADIO;
        if (KXlook == LF_MOTIF || getflag(F_SHOW_ICON) || !checkradio) {
            // The hilite follows the pointer: the press's value inside, the opposite outside; a
            // radio button that was hilited before the press keeps it.
            uint8_t want = inside ? starthilite : uint8_t(starthilite ? 0 : 1);
            uint8_t now = (state & CS_HILITED) ? 1 : 0;
            if (style == BS_RADIO && starthilite == 0)
                want = now;
            if (want != now)
                storehilite(want);
        } else if (inside != wasinside) {
            starthilite = inside ? 1 : 0;
            if (opened != 0)
                redrawme(rect, false);
        }
    }
    return KXControl::mfocus(x, y);
}

void KXButton::munfocus()
{
    if (entry != nullptr)
        entry->munfocus();
    if (getflag(F_AUTO_ARM) && (state & CS_ARMED)) {
        state &= ~(uint32_t)CS_ARMED;
        hovering = false;
        if (opened != 0)
            redrawme(rect, false);
    } else if (hovering) {
        hovering = false;
        reseticon();
        focusedtab = -1;
        if (opened != 0)
            redrawme(rect, false);
    }
    if (state & CS_MFOCUSED) {
        state &= ~(uint32_t)CS_MFOCUSED;
        if (getflag(F_AUTO_HILITE) && (state & CS_HILITED))
            storehilite(0);
        starthilite = 0;
        // The release still belongs to this button.
        state |= CS_MFOCUSED;
    }
    KXControl::munfocus();
}

bool KXButton::mup(uint16_t which)
{
    if (state & CS_MENU_ATTACHED)
        return KXObject::mup(which);
    if (state & CS_MENU_OPEN)
        return menuup(which);
    if (entry != nullptr && (state & CS_MENU_LIST_PRESS)) {
        state &= ~uint32_t(CS_MENU_LIST_PRESS | CS_MFOCUSED);
        return entry->mup(which);
    }
    if ((state & CS_MFOCUSED) == 0 && !KXmenupoppedup) {
        if (getflag(F_AUTO_HILITE) && (state & CS_HILITED))
            storehilite(0);
        return false;
    }
    if (KXmenupoppedup && (state & (CS_MFOCUSED | CS_ARMED)) == 0) {
        if (getflag(F_AUTO_HILITE) && (state & CS_HILITED))
            storehilite(0);
        message(KXM_mouse_up, which);
        return false;
    }
    uint16_t style = flags & F_BUTTON_STYLE;
    bool checkradio = style == BS_CHECKBOX || style == BS_RADIO;
    if (KXbuttonstate == 0 || which == 0) {
        state &= ~(uint32_t)CS_MFOCUSED;
        if (which == 0) {
            // A cancelled click: an autoHilite button turns back.
            if (getflag(F_AUTO_HILITE) && !(checkradio && !getflag(F_SHOW_ICON) && KXlook != LF_MOTIF))
                storehilite((state & CS_HILITED) ? 0 : 1);
            starthilite = 0;
            if (opened != 0)
                redrawme(rect, false);
            return true;
        }
        if (opened != 0)
            redrawme(rect, false);
    }
    if (state & CS_GRAB) {
        storehilite(starthilite ? 0 : 1);
        ungrab(which);
        return true;
    }
    bool inside = KXU_point_in_rect(rect, mx, my);
    Tool tool = gettool();
    if (which == 1 && tool == T_BROWSE) {
        bool tabbed = style == BS_MENU && menumode == WM_TOP_LEVEL;
        bool autohilite = getflag(F_AUTO_HILITE);
        bool autoarm = getflag(F_AUTO_ARM);
        bool armed = (state & CS_ARMED) != 0;
        bool hilited = (state & CS_HILITED) != 0;
        uint8_t hilite = hilited ? 1 : 0;
        if (tabbed) {
            bool onrelease = (macfamily() && KXcurtheme == nullptr) ||
                             (KXT_supports(WTHEME_TYPE_TAB) &&
                              KXcurtheme->getthemepropbool(WTHEME_PROP_TABSELECTONMOUSEUP));
            if (onrelease && getmousetab() == starttab)
                picktab(starttab);
            starttab = -1;
            if (opened != 0)
                redrawme(rect, false);
        } else {
            if (KXlook == LF_MOTIF || !autohilite || getflag(F_SHOW_ICON) || autoarm || !checkradio) {
                if ((hilited && (autohilite || family != 0)) || (armed && autoarm)) {
                    if (style == BS_CHECKBOX) {
                        if (autoarm && armed && autohilite)
                            hilite = hilited ? 0 : 1;
                    } else if (style == BS_RADIO) {
                        if (autoarm && autohilite)
                            hilite = armed ? 1 : 0;
                    } else {
                        hilite = 0;
                    }
                    state &= ~(uint32_t)CS_ARMED;
                }
            } else if (inside) {
                hilite = style == BS_CHECKBOX ? (hilited ? 0 : 1) : 1;
            }
            starthilite = 0;
            storehilite(hilite);
            if (opened != 0)
                redrawme(rect, false);
            if (hilite != 0)
                clearfamily();
        }
        if (inside) {
            setstate(true, CS_VISITED);
            message(KXM_mouse_up, KXString("1"));
        } else {
            message(KXM_mouse_release, KXString("1"));
        }
    } else {
        switch (tool) {
        case T_BROWSE:
            message(inside ? KXM_mouse_up : KXM_mouse_release, which);
            break;
        case T_POINTER:
        case T_BUTTON:
            end();
            break;
        case T_HELP:
            help();
            break;
        default:
            return false;
        }
    }
    if (state & CS_ARMED) {
        state &= ~(uint32_t)CS_ARMED;
        if (opened != 0)
            redrawme(rect, false);
    }
    return true;
}

void KXButton::picktab(int32_t tab)
{
    int32_t count = countmenulines();
    if (tab < 0 || tab >= count)
        return;
    std::string name = getmenuline(uint16_t(tab + 1));
    // A tab whose name starts with "(" is disabled.
    if (!name.empty() && name[0] == '(')
        return;
    setmenuhistory(tab + 1);
}
