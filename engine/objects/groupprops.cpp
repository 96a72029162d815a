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
#include "scrollprops.h"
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

    // textHeight: the group then has a font of its own, and its scrollbars take the new line
    // step.
    static Exec_stat after_textheight(KXPropCall &c)
    {
        me(c).setflag(true, F_FONT);
        me(c).resetscrollbars(false);
        return ES_NORMAL;
    }

    // radioBehavior: turning it on turns on tabGroupBehavior too; then the focused child and the
    // child under the mouse follow the radio rule.
    static Exec_stat after_radio(KXPropCall &c)
    {
        KXGroup &g = me(c);
        if (g.getflag(F_RADIO_BEHAVIOR))
            g.setflag(true, F_TAB_GROUP_BEHAVIOR);
        g.radio(0, g.kfocused);
        g.radio(0, g.mfocused);
        return ES_NORMAL;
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

    // hilitedButton and hilitedButtonId on the card of the part (0: the current card): a number
    // past 16 bits is no button.
    static Exec_stat set_hilited(KXPropCall &c)
    {
        KXGroup &g = me(c);
        KXString v = KXP_valueof(c.ep);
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

    // The margins: the record keeps them only when one differs from the default margin.
    static Exec_stat after_margins(KXPropCall &c)
    {
        KXGroup &g = me(c);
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

    // hScroll, vScroll, hScrollbar, vScrollbar and scrollbarWidth: the setter groups share with
    // fields, then the content starts at the group's top-left corner again.
    static constexpr KXPropFunction set_scroll =
        KXP_setscrollprop<&KXGroup::scrollx, &KXGroup::scrolly, &KXGroup::scrollbarwidth,
                          &KXGroup::hscrollbar, &KXGroup::vscrollbar>;
    static constexpr KXPropRow scrollrow(KXPropRow row)
    {
        row.changed = KXP_then<&KXGroup::boundcontrols>;
        return row;
    }
    // A scrollbar set on or off, or its width, shows at once.
    static constexpr KXPropRow barrow(KXPropRow row)
    {
        row.changed = KXP_hooks<KXP_then<&KXGroup::boundcontrols>, KXP_redrawn>;
        return row;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXGroupProps::table()
{
    // clang-format off
    // The group's rectangle follows its border, text size and name.
    constexpr KXPropHook newminrect = KXP_then<&KXGroup::computeminrect, false>;
    static const KXPropRow rows[] = {
        KXP_flag("selectgroupedcontrols", P_SELECTGROUPEDCONTROLS, PK_NOTFLAG, F_SELECT_GROUP, EE_OBJECT_NAB),
        KXP_after("showborder", P_SHOWBORDER, newminrect),
        KXP_after("borderwidth", P_BORDERWIDTH, newminrect),
        KXP_after("textsize", P_TEXTSIZE, newminrect),
        KXP_after("textheight", P_TEXTHEIGHT, after_textheight),
        // disabled and enabled: a change reaches every child and the scrollbars.
        KXP_after("disabled", P_DISABLED, KXP_hooks<KXP_then<&KXGroup::setchildprops>, KXP_redrawn>, PO_CHANGED),
        KXP_after("enabled", P_ENABLED, KXP_hooks<KXP_then<&KXGroup::setchildprops>, KXP_redrawn>, PO_CHANGED),
        KXP_flag("cantdelete", P_CANTDELETE, PK_FLAG, F_GROUP_CANT_DELETE, EE_OBJECT_NAB),
        KXP_rules("cardnames", P_CARDNAMES, get_cardnames, nullptr),
        KXP_flag("tabgroupbehavior", P_TABGROUPBEHAVIOR, PK_FLAG, F_TAB_GROUP_BEHAVIOR, EE_OBJECT_NAB),
        KXP_flagrow("radiobehavior", P_RADIOBEHAVIOR, PK_FLAG, F_RADIO_BEHAVIOR, EE_OBJECT_NAB, after_radio),
        // The hilited button child on the card of the part: its number, id or name.
        KXP_result<&KXGroup::gethilited>("hilitedbutton", P_HILITEDBUTTON, set_hilited, EE_GROUP_HILITEDNAN),
        KXP_result<&KXGroup::gethilitedid>("hilitedbuttonid", P_HILITEDBUTTONID, set_hilited, EE_GROUP_HILITEDNAN),
        KXP_accessors<&KXGroup::gethilitedname, &KXGroup::sethilitedname>("hilitedbuttonname", P_HILITEDBUTTONNAME),
        KXP_rules("showpict", P_SHOWPICT, KXP_true, KXP_ignore),
        KXP_rules("backsize", P_BACKSIZE, get_backsize, set_backsize, EE_GROUP_BADBACKSIZE),
        KXP_flag("backgroundbehavior", P_BACKGROUNDBEHAVIOR, PK_NOTFLAG, F_GROUP_ONLY, EE_OBJECT_NAB),
        KXP_rules("boundingrect", P_BOUNDINGRECT, get_boundingrect, set_boundingrect, EE_OBJECT_NAR),
        KXP_flagrow("showname", P_SHOWNAME, PK_FLAG, F_SHOW_NAME, EE_OBJECT_NAB, KXP_hooks<newminrect, KXP_redrawn>,
                    PO_CHANGED),
        KXP_after("margins", P_MARGINS, after_margins),
        KXP_after("leftmargin", P_LEFTMARGIN, after_margins),
        KXP_after("rightmargin", P_RIGHTMARGIN, after_margins),
        KXP_after("topmargin", P_TOPMARGIN, after_margins),
        KXP_after("bottommargin", P_BOTTOMMARGIN, after_margins),
        KXP_rules("label", P_LABEL, get_label, set_label),
        KXP_flag("dontsearch", P_DONTSEARCH, PK_FLAG, F_GROUP_DONT_SEARCH, EE_OBJECT_NAB),
        KXP_formattedrect<&KXGroup::minrect>("formattedleft", P_FORMATTEDLEFT),
        KXP_formattedrect<&KXGroup::minrect>("formattedtop", P_FORMATTEDTOP),
        KXP_formattedrect<&KXGroup::minrect>("formattedwidth", P_FORMATTEDWIDTH),
        KXP_formattedrect<&KXGroup::minrect>("formattedheight", P_FORMATTEDHEIGHT),
        KXP_formattedrect<&KXGroup::minrect>("formattedrect", P_FORMATTEDRECT),
        scrollrow(KXP_memberrules<&KXGroup::scrollx>("hscroll", P_HSCROLL, set_scroll, 0, PO_SIGNED)),
        scrollrow(KXP_memberrules<&KXGroup::scrolly>("vscroll", P_VSCROLL, set_scroll, 0, PO_SIGNED)),
        barrow(KXP_flag("hscrollbar", P_HSCROLLBAR, PK_FLAG, F_HSCROLLBAR, 0, set_scroll)),
        barrow(KXP_flag("vscrollbar", P_VSCROLLBAR, PK_FLAG, F_VSCROLLBAR, 0, set_scroll)),
        barrow(KXP_result<&KXGroup::getscrollbarwidth>("scrollbarwidth", P_SCROLLBARWIDTH, set_scroll)),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXGroup::proptable() const
{
    return KXGroupProps::table();
}
