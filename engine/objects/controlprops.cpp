// The properties every control has beyond those of every object: the tooltip and the four
// margins. Everything else goes to the object's properties.
#include <cstdio>
#include <cstring>

#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "numconv.h"
#include "proptable.h"
#include "tooltip.h"

namespace
{

} // namespace

struct KXControlProps {
    static KXControl &me(KXPropCall &c) { return c.as<KXControl>(); }

    // Empty text removes the tooltip. The tooltip window borrows the text: when it holds the old
    // one it is given the new one before the old is freed.
    static Exec_stat set_tooltip(KXPropCall &c)
    {
        KXControl &o = me(c);
        KXString v = KXP_valueof(c.ep);
        char *old = o.tooltip;
        o.tooltip = nullptr;
        if (v.getlength() != 0) {
            o.tooltip = new char[v.getlength() + 1];
            memcpy(o.tooltip, v.getstring(), v.getlength());
            o.tooltip[v.getlength()] = '\0';
        }
        if (old != nullptr && KXtooltip != nullptr && KXtooltip->gettip() == old)
            KXtooltip->settip(o.tooltip);
        delete[] old;
        return ES_NORMAL;
    }

    // One number when the four margins are equal, else left, top, right and bottom.
    static Exec_stat get_margins(KXPropCall &c)
    {
        KXControl &o = me(c);
        if (o.leftmargin == o.rightmargin && o.leftmargin == o.topmargin && o.leftmargin == o.bottommargin) {
            c.ep.setint(o.leftmargin);
            return ES_NORMAL;
        }
        char buffer[48];
        int n = snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", o.leftmargin, o.topmargin, o.rightmargin,
                         o.bottommargin);
        c.ep.copysvalue(buffer, (uint32_t)n);
        return ES_NORMAL;
    }

    static Exec_stat set_margins(KXPropCall &c)
    {
        KXControl &o = me(c);
        KXString v = KXP_valueof(c.ep);
        int16_t l = o.leftmargin, t = o.topmargin, r = o.rightmargin, b = o.bottommargin;
        int16_t n;
        switch (c.which) {
        case P_LEFTMARGIN:
        case P_RIGHTMARGIN:
        case P_TOPMARGIN:
        case P_BOTTOMMARGIN:
            if (!KXU_stoi2(v, n))
                return KXP_error(EE_OBJECT_MARGINNAN, v);
            (c.which == P_LEFTMARGIN ? l : c.which == P_RIGHTMARGIN ? r : c.which == P_TOPMARGIN ? t : b) = n;
            break;
        default:
            if (KXU_stoi2(v, n))
                l = t = r = b = n;
            else if (!KXU_stoi2x4(v, l, t, r, b))
                return KXP_error(EE_OBJECT_MARGINNAN, v);
            break;
        }
        o.setmargins(l, t, r, b);
        if (o.opened != 0)
            o.redrawme(o.rect, true);
        return ES_NORMAL;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXControlProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_memberrules<&KXControl::tooltip>("tooltip", P_TOOLTIP, set_tooltip),
        KXP_rules("margins", P_MARGINS, get_margins, set_margins, EE_OBJECT_MARGINNAN),
        KXP_memberrules<&KXControl::leftmargin>("leftmargin", P_LEFTMARGIN, set_margins, EE_OBJECT_MARGINNAN,
                                                PO_SIGNED),
        KXP_memberrules<&KXControl::rightmargin>("rightmargin", P_RIGHTMARGIN, set_margins, EE_OBJECT_MARGINNAN,
                                                 PO_SIGNED),
        KXP_memberrules<&KXControl::topmargin>("topmargin", P_TOPMARGIN, set_margins, EE_OBJECT_MARGINNAN,
                                               PO_SIGNED),
        KXP_memberrules<&KXControl::bottommargin>("bottommargin", P_BOTTOMMARGIN, set_margins,
                                                  EE_OBJECT_MARGINNAN, PO_SIGNED),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXObject::objectproperties());
    return table;
}

const KXPropTable &KXControl::controlproperties()
{
    return KXControlProps::table();
}

const KXPropTable &KXControl::proptable() const
{
    return KXControlProps::table();
}
