// The properties only groups have: behaviours, the label and the title, margins, the bounding
// and formatted rectangles, the scroll state, and the properties a group hands to its children.
// Everything else goes to the control's properties.
#include <cstdio>
#include <cstring>
#include <string>

#include "card.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "numconv.h"
#include "proptable.h"
#include "stack.h"

namespace
{

void setrect(KXExecPoint &ep, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", left, top, right, bottom);
    ep.copysvalue(buffer);
}

} // namespace

struct KXGroupProps {
    static KXGroup &me(KXPropCall &c) { return c.as<KXGroup>(); }

    // The control's (or the object's) handling of the property.
    static Exec_stat asforcontrols(KXPropCall &c) { return me(c).KXControl::proptable().set(c); }

    // A flag row of the group's own: "true" or "false", else error 352 with the value.
    static Exec_stat setownflag(KXPropCall &c)
    {
        KXString v = KXP_valueof(c.ep);
        bool on;
        if (v.equalnocase(KXString("true")))
            on = true;
        else if (v.equalnocase(KXString("false")))
            on = false;
        else
            return KXP_error(EE_OBJECT_NAB, v);
        me(c).setflag(c.row->kind == PK_NOTFLAG ? !on : on, c.row->bit);
        return ES_NORMAL;
    }

    // showBorder and borderWidth: as for objects, then the group's rectangle follows.
    static Exec_stat set_thenminrect(KXPropCall &c)
    {
        Exec_stat stat = asforcontrols(c);
        if (stat == ES_NORMAL)
            me(c).computeminrect(false);
        return stat;
    }

    // textHeight: as for objects; the group then has a font of its own, and its scrollbars take
    // the new line step.
    static Exec_stat set_textheight(KXPropCall &c)
    {
        Exec_stat stat = asforcontrols(c);
        if (stat == ES_NORMAL) {
            me(c).setflag(true, F_FONT);
            me(c).resetscrollbars(false);
        }
        return stat;
    }

    // disabled and enabled: a change reaches every child and the scrollbars.
    static Exec_stat set_disabled(KXPropCall &c)
    {
        KXGroup &g = me(c);
        bool was = g.getflag(F_DISABLED);
        KXExecPoint value(c.ep);
        Exec_stat stat = asforcontrols(c);
        if (stat == ES_NORMAL && g.getflag(F_DISABLED) != was)
            g.setchildprops(c.partid, c.which, value);
        return stat;
    }

    // radioBehavior: turning it on turns on tabGroupBehavior too; then the focused child and the
    // child under the mouse follow the radio rule.
    static Exec_stat set_radio(KXPropCall &c)
    {
        KXGroup &g = me(c);
        Exec_stat stat = setownflag(c);
        if (stat != ES_NORMAL)
            return stat;
        if (g.getflag(F_RADIO_BEHAVIOR))
            g.setflag(true, F_TAB_GROUP_BEHAVIOR);
        g.radio(0, g.kfocused);
        g.radio(0, g.mfocused);
        return stat;
    }

    static Exec_stat set_showname(KXPropCall &c)
    {
        KXGroup &g = me(c);
        bool was = g.getflag(F_SHOW_NAME);
        Exec_stat stat = setownflag(c);
        if (stat == ES_NORMAL && g.getflag(F_SHOW_NAME) != was)
            g.computeminrect(false);
        return stat;
    }

    // The short names of the cards of the stack that show the group, in card order.
    static Exec_stat get_cardnames(KXPropCall &c)
    {
        KXGroup &g = me(c);
        std::string s;
        KXStack *stack = g.getstack();
        if (stack != nullptr) {
            bool first = true;
            for (KXCard *card : KXRing(stack->getcards())) {
                if (!card->countme(g.getid(), false))
                    continue;
                if (!first)
                    s += "\n";
                first = false;
                KXExecPoint e;
                if (card->getprop(0, P_SHORT_NAME, e, KXString("", 0), false) == ES_NORMAL) {
                    KXString v = KXP_valueof(e);
                    s.append(v.getstring() != nullptr ? v.getstring() : "", v.getlength());
                }
            }
        }
        c.ep.copysvalue(s.data(), (uint32_t)s.size());
        return ES_NORMAL;
    }

    // The hilited button child on the card of the part (0: the current card): its number, id or
    // name.
    static Exec_stat get_hilited(KXPropCall &c)
    {
        KXGroup &g = me(c);
        switch (c.which) {
        case P_HILITEDBUTTON:
            c.ep.setuint(g.gethilited(c.partid));
            break;
        case P_HILITEDBUTTONID:
            c.ep.setuint(g.gethilitedid(c.partid));
            break;
        default: {
            KXString name = g.gethilitedname(c.partid);
            c.ep.copysvalue(name.getstring(), name.getlength());
            break;
        }
        }
        return ES_NORMAL;
    }

    static Exec_stat set_hilited(KXPropCall &c)
    {
        KXGroup &g = me(c);
        KXString v = KXP_valueof(c.ep);
        if (c.which == P_HILITEDBUTTONNAME) {
            g.sethilitedname(c.partid, v);
            return ES_NORMAL;
        }
        uint32_t n;
        if (!KXU_stoui4(v, n))
            return KXP_error(EE_GROUP_HILITEDNAN, v);
        if (c.which == P_HILITEDBUTTON)
            g.sethilited(c.partid, n > UINT16_MAX ? 0 : (uint16_t)n);
        else
            g.sethilitedid(c.partid, n);
        return ES_NORMAL;
    }

    static Exec_stat get_backsize(KXPropCall &c)
    {
        const KXRectangle &r = me(c).rect;
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%d,%d", r.width, r.height);
        c.ep.copysvalue(buffer);
        return ES_NORMAL;
    }

    static Exec_stat set_backsize(KXPropCall &c)
    {
        KXGroup &g = me(c);
        KXString v = KXP_valueof(c.ep);
        int16_t w, h;
        if (!KXU_stoi2x2(v, w, h))
            return KXP_error(EE_GROUP_BADBACKSIZE, v);
        KXRectangle r = g.rect;
        r.width = (uint16_t)w;
        r.height = (uint16_t)h;
        g.setrect(r);
        return ES_NORMAL;
    }

    static Exec_stat get_boundingrect(KXPropCall &c)
    {
        KXGroup &g = me(c);
        if (!g.getflag(F_BOUNDING_RECT)) {
            c.ep.setempty();
            return ES_NORMAL;
        }
        const KXRectangle &m = g.minrect;
        setrect(c.ep, m.x, m.y, m.x + m.width, m.y + m.height);
        return ES_NORMAL;
    }

    static Exec_stat set_boundingrect(KXPropCall &c)
    {
        KXGroup &g = me(c);
        KXString v = KXP_valueof(c.ep);
        if (v.getlength() == 0) {
            g.setflag(false, F_BOUNDING_RECT);
            g.computeminrect(false);
            return ES_NORMAL;
        }
        int16_t l, t, r, b;
        if (!KXU_stoi2x4(v, l, t, r, b))
            return KXP_error(EE_OBJECT_NAR, v);
        KXRectangle &m = g.minrect;
        if (l == m.x && t == m.y && r == m.x + m.width && b == m.y + m.height) {
            g.setflag(true, F_BOUNDING_RECT);
            return ES_NORMAL;
        }
        // A width or height below 2 gives 1.
        int32_t w = (int32_t)r - l, h = (int32_t)b - t;
        m.x = l;
        m.y = t;
        m.width = (uint16_t)(w < 2 ? 1 : w);
        m.height = (uint16_t)(h < 2 ? 1 : h);
        g.setflag(true, F_BOUNDING_RECT);
        return ES_NORMAL;
    }

    // The margins: as for controls, then the record keeps them only when one differs from the
    // default margin.
    static Exec_stat set_margins(KXPropCall &c)
    {
        KXGroup &g = me(c);
        Exec_stat stat = asforcontrols(c);
        if (stat != ES_NORMAL)
            return stat;
        g.setflag(!g.hasdefaultmargins(), F_MARGINS);
        g.computeminrect(false);
        return ES_NORMAL;
    }

    static Exec_stat get_label(KXPropCall &c)
    {
        KXGroup &g = me(c);
        if (g.label == nullptr)
            c.ep.setempty();
        else
            c.ep.copysvalue(g.label, g.labelsize);
        return ES_NORMAL;
    }

    static Exec_stat set_label(KXPropCall &c)
    {
        KXGroup &g = me(c);
        KXString v = KXP_valueof(c.ep);
        uint16_t n = v.getlength() > UINT16_MAX ? UINT16_MAX : (uint16_t)v.getlength();
        if (g.label != nullptr && n == g.labelsize && memcmp(g.label, v.getstring(), n) == 0)
            return ES_NORMAL;
        g.setlabel(v.getstring(), n);
        return ES_NORMAL;
    }

    static Exec_stat get_formatted(KXPropCall &c) { return KXP_formatted(c, me(c).minrect); }

    static Exec_stat get_scroll(KXPropCall &c)
    {
        KXGroup &g = me(c);
        c.ep.setint(c.which == P_HSCROLL ? g.scrollx : g.scrolly);
        return ES_NORMAL;
    }

    // hScroll, vScroll, hScrollbar, vScrollbar and scrollbarWidth: the setter groups share with
    // fields, then the content starts at the group's top-left corner again.
    static Exec_stat set_scrollprop(KXPropCall &c)
    {
        KXGroup &g = me(c);
        bool dirty = false;
        // A scroll answers with the status of its "scrollbarDrag" message; only an error fails.
        if (g.setsbprop(c.which, c.ep, g.scrollx, g.scrolly, g.scrollbarwidth, g.hscrollbar, g.vscrollbar,
                        dirty) == ES_ERROR)
            return ES_ERROR;
        g.boundcontrols();
        return ES_NORMAL;
    }

    static Exec_stat get_scrollbar(KXPropCall &c)
    {
        KXGroup &g = me(c);
        c.ep.copysvalue(g.getflag(c.which == P_HSCROLLBAR ? F_HSCROLLBAR : F_VSCROLLBAR) ? "true" : "false");
        return ES_NORMAL;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXGroupProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_flag("selectgroupedcontrols", P_SELECTGROUPEDCONTROLS, PK_NOTFLAG, F_SELECT_GROUP, EE_OBJECT_NAB),
        KXP_rules("showborder", P_SHOWBORDER, KXP_pass, set_thenminrect),
        KXP_rules("borderwidth", P_BORDERWIDTH, KXP_pass, set_thenminrect),
        KXP_rules("textsize", P_TEXTSIZE, KXP_pass, set_thenminrect),
        KXP_rules("textheight", P_TEXTHEIGHT, KXP_pass, set_textheight),
        KXP_rules("disabled", P_DISABLED, KXP_pass, set_disabled),
        KXP_rules("enabled", P_ENABLED, KXP_pass, set_disabled),
        KXP_flag("cantdelete", P_CANTDELETE, PK_FLAG, F_GROUP_CANT_DELETE, EE_OBJECT_NAB),
        KXP_rules("cardnames", P_CARDNAMES, get_cardnames, nullptr),
        KXP_flag("tabgroupbehavior", P_TABGROUPBEHAVIOR, PK_FLAG, F_TAB_GROUP_BEHAVIOR, EE_OBJECT_NAB),
        KXP_flag("radiobehavior", P_RADIOBEHAVIOR, PK_FLAG, F_RADIO_BEHAVIOR, EE_OBJECT_NAB, set_radio),
        KXP_rules("hilitedbutton", P_HILITEDBUTTON, get_hilited, set_hilited, EE_GROUP_HILITEDNAN),
        KXP_rules("hilitedbuttonid", P_HILITEDBUTTONID, get_hilited, set_hilited, EE_GROUP_HILITEDNAN),
        KXP_rules("hilitedbuttonname", P_HILITEDBUTTONNAME, get_hilited, set_hilited),
        KXP_rules("showpict", P_SHOWPICT, KXP_true, KXP_ignore),
        KXP_rules("backsize", P_BACKSIZE, get_backsize, set_backsize, EE_GROUP_BADBACKSIZE),
        KXP_flag("backgroundbehavior", P_BACKGROUNDBEHAVIOR, PK_NOTFLAG, F_GROUP_ONLY, EE_OBJECT_NAB),
        KXP_rules("boundingrect", P_BOUNDINGRECT, get_boundingrect, set_boundingrect, EE_OBJECT_NAR),
        KXP_flag("showname", P_SHOWNAME, PK_FLAG, F_SHOW_NAME, EE_OBJECT_NAB, set_showname),
        KXP_rules("margins", P_MARGINS, KXP_pass, set_margins),
        KXP_rules("leftmargin", P_LEFTMARGIN, KXP_pass, set_margins),
        KXP_rules("rightmargin", P_RIGHTMARGIN, KXP_pass, set_margins),
        KXP_rules("topmargin", P_TOPMARGIN, KXP_pass, set_margins),
        KXP_rules("bottommargin", P_BOTTOMMARGIN, KXP_pass, set_margins),
        KXP_rules("label", P_LABEL, get_label, set_label),
        KXP_flag("dontsearch", P_DONTSEARCH, PK_FLAG, F_GROUP_DONT_SEARCH, EE_OBJECT_NAB),
        KXP_rules("formattedleft", P_FORMATTEDLEFT, get_formatted, nullptr),
        KXP_rules("formattedtop", P_FORMATTEDTOP, get_formatted, nullptr),
        KXP_rules("formattedwidth", P_FORMATTEDWIDTH, get_formatted, nullptr),
        KXP_rules("formattedheight", P_FORMATTEDHEIGHT, get_formatted, nullptr),
        KXP_rules("formattedrect", P_FORMATTEDRECT, get_formatted, nullptr),
        KXP_rules("hscroll", P_HSCROLL, get_scroll, set_scrollprop),
        KXP_rules("vscroll", P_VSCROLL, get_scroll, set_scrollprop),
        KXP_rules("hscrollbar", P_HSCROLLBAR, get_scrollbar, set_scrollprop),
        KXP_rules("vscrollbar", P_VSCROLLBAR, get_scrollbar, set_scrollprop),
        KXP_rules("scrollbarwidth", P_SCROLLBARWIDTH, KXP_getresult<&KXGroup::getscrollbarwidth>, set_scrollprop),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXGroup::proptable() const
{
    return KXGroupProps::table();
}
