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

    // One number for all four margins, or left, top, right and bottom.
    static Exec_stat set_margins(KXPropCall &c)
    {
        KXControl &o = me(c);
        KXString v = KXP_valueof(c.ep);
        int16_t l, t, r, b;
        int16_t n;
        if (KXU_stoi2(v, n))
            l = t = r = b = n;
        else if (!KXU_stoi2x4(v, l, t, r, b))
            return KXP_error(EE_OBJECT_MARGINNAN, v);
        o.setmargins(l, t, r, b);
        return KXP_forceredraw(c);
    }

    static const KXPropTable &table();
};

const KXPropTable &KXControlProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_memberrules<&KXControl::tooltip>("tooltip", P_TOOLTIP, set_tooltip),
        KXP_rules("margins", P_MARGINS, get_margins, set_margins, EE_OBJECT_MARGINNAN),
        // A single margin is a 16-bit integer; an open control is redrawn after any set.
        KXP_member<&KXControl::leftmargin>("leftmargin", P_LEFTMARGIN, EE_OBJECT_MARGINNAN, 0, 0, KXP_forceredraw),
        KXP_member<&KXControl::rightmargin>("rightmargin", P_RIGHTMARGIN, EE_OBJECT_MARGINNAN, 0, 0, KXP_forceredraw),
        KXP_member<&KXControl::topmargin>("topmargin", P_TOPMARGIN, EE_OBJECT_MARGINNAN, 0, 0, KXP_forceredraw),
        KXP_member<&KXControl::bottommargin>("bottommargin", P_BOTTOMMARGIN, EE_OBJECT_MARGINNAN, 0, 0,
                                             KXP_forceredraw),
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
