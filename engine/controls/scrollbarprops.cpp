// The properties a scrollbar adds to those of every control: its kind, the value range, the
// thumb, the increments, the number format, the orientation and showValue.
#include <cmath>
#include <cstring>
#include <string>

#include "error.h"
#include "execpoint.h"
#include "messagenames.h"
#include "numconv.h"
#include "osservices.h"
#include "proptable.h"
#include "scrollbar.h"

namespace
{

// The value as a number; error 354 with the value when it is not one, or is NaN or an
// infinity (no value the scrollbar's range and record can hold, nor draw).
bool number(KXPropCall &c, double &d)
{
    KXString v = KXP_valueof(c.ep);
    if (KXU_stor8(v, d) && std::isfinite(d))
        return true;
    KXP_error(EE_OBJECT_NAN, v);
    return false;
}

const char *const orientations[] = {"vertical", "horizontal"};

} // namespace

struct KXScrollbarProps {
    static KXScrollbar &me(KXPropCall &c) { return c.as<KXScrollbar>(); }

    // After a successful set: the thumb values are saved from now on, and a change is drawn.
    static Exec_stat done(KXScrollbar &sb, bool changed, bool force = true)
    {
        sb.flags |= F_SB_SAVE_VALUES;
        if (changed && sb.opened != 0) {
            sb.compute_barsize();
            sb.redrawme(sb.rect, force);
        }
        return ES_NORMAL;
    }

    static Exec_stat get_numberformat(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        KXU_getnumberformat(c.ep, sb.nffw, sb.nftrailing, sb.nfforce);
        return ES_NORMAL;
    }

    static Exec_stat set_numberformat(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        uint16_t fw, trailing, force;
        KXU_setnumberformat(KXP_valueof(c.ep), fw, trailing, force);
        bool changed = fw != sb.nffw || trailing != sb.nftrailing || force != sb.nfforce;
        if (changed) {
            sb.nffw = fw;
            sb.nftrailing = trailing;
            sb.nfforce = force;
            sb.flags |= F_SB_HAS_VALUES;
        }
        return done(sb, changed);
    }

    static Exec_stat get_style(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        c.ep.copysvalue(sb.getflag(F_SB_SCALE)      ? "scale"
                        : sb.getflag(F_SB_PROGRESS) ? "progress"
                                                    : "scrollbar");
        return ES_NORMAL;
    }

    // Only a scale keeps showValue.
    static void keepshowvalue(KXScrollbar &sb)
    {
        if (!sb.getflag(F_SB_SCALE))
            sb.flags &= ~(uint32_t)F_SB_SHOW_VALUE;
    }

    static Exec_stat set_style(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        KXString v = KXP_valueof(c.ep);
        uint32_t old = sb.flags;
        sb.flags &= ~(uint32_t)(F_SB_SCALE | F_SB_PROGRESS);
        if (v.equalnocase(KXString("scale")))
            sb.flags |= F_SB_SCALE;
        else if (v.equalnocase(KXString("progress")))
            sb.flags |= F_SB_PROGRESS;
        keepshowvalue(sb);
        return done(sb, sb.flags != old);
    }

    // thumbSize, thumbPosition, lineIncrement and pageIncrement read in the scrollbar's own
    // number format.
    template <auto M>
    static constexpr KXPropFunction value =
        KXP_getinformat<M, &KXScrollbar::nffw, &KXScrollbar::nftrailing, &KXScrollbar::nfforce>;

    static Exec_stat set_thumbsize(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        double d;
        if (!number(c, d))
            return ES_ERROR;
        // The record keeps the thumb's size as a part of the range: no size below nothing.
        if (d < 0)
            return KXP_error(EE_OBJECT_NAN, KXP_valueof(c.ep));
        bool changed = d != sb.thumbsize;
        if (changed) {
            sb.thumbsize = d;
            sb.update(sb.thumbpos, KXM_scrollbar_drag);
            sb.pageinc = sb.thumbsize;
            sb.lineinc = sb.thumbsize / 16;
        }
        return done(sb, changed);
    }

    static Exec_stat set_thumbpos(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        double d;
        if (!number(c, d))
            return ES_ERROR;
        double old = sb.thumbpos;
        sb.update(d, KXM_scrollbar_drag);
        return done(sb, sb.thumbpos != old, KXaqua);
    }

    // Stored with the sign of the range's direction.
    static Exec_stat set_increment(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        double d;
        if (!number(c, d))
            return ES_ERROR;
        // The record keeps an increment as a part of the range: none larger than the range.
        if (std::fabs(d) > std::fabs(sb.endvalue - sb.startvalue))
            return KXP_error(EE_OBJECT_NAN, KXP_valueof(c.ep));
        d = sb.endvalue <= sb.startvalue ? -std::fabs(d) : std::fabs(d);
        double &slot = c.which == P_LINEINC ? sb.lineinc : sb.pageinc;
        bool changed = slot != d;
        slot = d;
        return done(sb, changed);
    }

    static Exec_stat set_range(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        KXString v = KXP_valueof(c.ep);
        bool start = c.which == P_STARTVALUE;
        double oldstart = sb.startvalue, oldend = sb.endvalue;
        if (v.getlength() == 0) {
            sb.reset();
        } else {
            double d;
            if (!number(c, d))
                return ES_ERROR;
            (start ? sb.startvalue : sb.endvalue) = d;
            if (sb.startvalue == 0.0 && sb.endvalue == 65535.0) {
                sb.reset();
            } else {
                sb.flags |= F_SB_HAS_VALUES;
                char *&slot = start ? sb.startstring : sb.endstring;
                delete[] slot;
                slot = new char[v.getlength() + 1];
                memcpy(slot, v.getstring(), v.getlength());
                slot[v.getlength()] = '\0';
            }
        }
        sb.update(sb.thumbpos, KXM_scrollbar_drag);
        return done(sb, sb.startvalue != oldstart || sb.endvalue != oldend);
    }

    static Exec_stat set_showvalue(KXPropCall &c)
    {
        KXScrollbar &sb = me(c);
        KXString v = KXP_valueof(c.ep);
        bool on;
        if (!KXU_stob(v, on))
            return KXP_error(EE_OBJECT_NAB, v);
        uint32_t old = sb.flags;
        sb.setflag(on, F_SB_SHOW_VALUE);
        keepshowvalue(sb);
        return done(sb, sb.flags != old);
    }

    static const KXPropTable &table();
};

const KXPropTable &KXScrollbarProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_rules("numberformat", P_NUMBERFORMAT, get_numberformat, set_numberformat),
        KXP_rules("style", P_STYLE, get_style, set_style),
        KXP_rules("thumbsize", P_THUMBSIZE, value<&KXScrollbar::thumbsize>, set_thumbsize, EE_OBJECT_NAN),
        KXP_rules("thumbposition", P_THUMBPOS, value<&KXScrollbar::thumbpos>, set_thumbpos, EE_OBJECT_NAN),
        KXP_rules("lineincrement", P_LINEINC, value<&KXScrollbar::lineinc>, set_increment, EE_OBJECT_NAN),
        KXP_rules("pageincrement", P_PAGEINC, value<&KXScrollbar::pageinc>, set_increment, EE_OBJECT_NAN),
        KXP_wordresult<&KXScrollbar::ishorizontal>("orientation", P_ORIENTATION, orientations),
        // The range's texts as they were given; the default range holds none.
        KXP_nulltext(KXP_memberrules<&KXScrollbar::startstring>("startvalue", P_STARTVALUE, set_range, EE_OBJECT_NAN),
                     "0"),
        KXP_nulltext(KXP_memberrules<&KXScrollbar::endstring>("endvalue", P_ENDVALUE, set_range, EE_OBJECT_NAN),
                     "65535"),
        KXP_flag("showvalue", P_SHOWVALUE, PK_FLAG, F_SB_SHOW_VALUE, EE_OBJECT_NAB, set_showvalue),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXScrollbar::proptable() const
{
    return KXScrollbarProps::table();
}
