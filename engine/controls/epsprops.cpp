// The properties an EPS object adds to those of every control: the document, its bounding box
// and pages, the scale, angle and offsets, and what it keeps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "eps.h"
#include "error.h"
#include "execpoint.h"
#include "numconv.h"
#include "proptable.h"

struct KXEPSProps {
    static KXEPS &me(KXPropCall &c) { return c.as<KXEPS>(); }

    // An open EPS shows a change.
    static Exec_stat done(KXEPS &eps)
    {
        if (eps.opened != 0)
            eps.redrawme(eps.rect, false);
        return ES_NORMAL;
    }
    // A new extent, or scales that become independent or not, change the scale that fits the
    // rectangle, which an open EPS shows.
    static constexpr KXPropHook rescaled = KXP_hooks<KXP_then<&KXEPS::resetscale>, KXP_redrawn>;

    static bool number(KXPropCall &c, double &d)
    {
        KXString v = KXP_valueof(c.ep);
        if (KXU_stor8(v, d))
            return true;
        KXP_error(EE_OBJECT_NAN, v);
        return false;
    }

    // A scale: a number the record's 32 bits of 65535ths hold (error 354 otherwise, NaN and
    // the infinities too).
    static bool scalevalue(KXPropCall &c, double &d)
    {
        if (!number(c, d))
            return false;
        if (d >= -32768.0 && d <= 32768.0)
            return true;
        KXP_error(EE_OBJECT_NAN, KXP_valueof(c.ep));
        return false;
    }

    static bool integer(KXPropCall &c, int32_t &i)
    {
        KXString v = KXP_valueof(c.ep);
        if (KXU_stoi4(v, i))
            return true;
        KXP_error(EE_OBJECT_NAN, v);
        return false;
    }

    // An extent is at least one point, so that the scale never divides by zero.
    static uint16_t toextent(double d)
    {
        if (!(d >= 1.0))
            return 1;
        return d >= 65535.0 ? 65535 : uint16_t(d);
    }

    // The bounding box: its corner at the offsets, its size the extents.
    static Exec_stat get_boundingbox(KXPropCall &c)
    {
        KXEPS &e = me(c);
        return KXP_formatted(c, KXRectangle{e.tx, e.ty, e.ex, e.ey});
    }

    static Exec_stat set_boundingbox(KXPropCall &c)
    {
        KXEPS &e = me(c);
        KXString v = KXP_valueof(c.ep);
        int16_t left, top, right, bottom;
        if (!KXU_stoi2x4(v, left, top, right, bottom))
            return KXP_error(EE_OBJECT_NAR, v);
        uint16_t w = toextent(double(right) - left), h = toextent(double(bottom) - top);
        if (left == e.tx && top == e.ty && w == e.ex && h == e.ey)
            return ES_NORMAL;
        e.tx = left;
        e.ty = top;
        e.ex = w;
        e.ey = h;
        e.resetscale();
        return done(e);
    }

    static Exec_stat set_postscript(KXPropCall &c)
    {
        KXEPS &e = me(c);
        KXString v = KXP_valueof(c.ep);
        // The text is kept with its NUL counted in the size.
        std::string text(v.getstring(), v.getlength());
        text.push_back('\0');
        e.setpostscript(text.data(), uint32_t(text.size()));
        e.setextents();
        e.resetscale();
        return done(e);
    }

    static Exec_stat set_scale(KXPropCall &c)
    {
        KXEPS &e = me(c);
        double d;
        if (!scalevalue(c, d))
            return ES_ERROR;
        e.xscale = e.yscale = d;
        return done(e);
    }

    // One axis's scale: the scales become independent and the extent follows the rectangle.
    static Exec_stat set_axisscale(KXPropCall &c)
    {
        KXEPS &e = me(c);
        double d;
        if (!scalevalue(c, d))
            return ES_ERROR;
        e.setflag(true, F_SCALE_INDEPENDENTLY);
        if (c.which == P_XSCALE) {
            e.xscale = d;
            e.ex = toextent(e.rect.width * KXEPS::xf / d + 0.5);
        } else {
            e.yscale = d;
            e.ey = toextent(e.rect.height * KXEPS::yf / d + 0.5);
        }
        return done(e);
    }

    // The current page and the page count read at least 1: a document without pages is one.
    template <auto M> static Exec_stat get_page(KXPropCall &c)
    {
        c.ep.setuint(std::max<uint16_t>(1, me(c).*M));
        return ES_NORMAL;
    }

    static Exec_stat set_currentpage(KXPropCall &c)
    {
        KXEPS &e = me(c);
        int32_t i;
        if (!integer(c, i))
            return ES_ERROR;
        e.curpage = uint16_t(std::clamp<int32_t>(i, 0, e.pagecount));
        return done(e);
    }

    static const KXPropTable &table();
};

const KXPropTable &KXEPSProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_readmember<&KXEPS::size>("size", P_SIZE),
        KXP_rules("boundingbox", P_BOUNDINGBOX, get_boundingbox, set_boundingbox, EE_OBJECT_NAR),
        // The text up to its first NUL.
        KXP_memberrules<&KXEPS::postscript>("postscript", P_POSTSCRIPT, set_postscript),
        KXP_member<&KXEPS::angle>("angle", P_ANGLE, EE_OBJECT_NAN, INT16_MIN, INT16_MAX, KXP_redrawn, 0, PK_INT32),
        KXP_member<&KXEPS::prolog>("prolog", P_PROLOG, 0, 0, 0, KXP_redrawn),
        KXP_flag("retainimage", P_RETAINIMAGE, PK_FLAG, F_RETAIN_IMAGE, EE_OBJECT_NAB),
        KXP_flag("retainpostscript", P_RETAINPOSTSCRIPT, PK_FLAG, F_RETAIN_POSTSCRIPT, EE_OBJECT_NAB),
        KXP_memberrules<&KXEPS::xscale>("scale", P_SCALE, set_scale, EE_OBJECT_NAN),
        KXP_flagrow("scaleindependently", P_SCALEINDEPENDENTLY, PK_FLAG, F_SCALE_INDEPENDENTLY, EE_OBJECT_NAB,
                    rescaled, PO_CHANGED),
        KXP_memberrules<&KXEPS::xscale>("xscale", P_XSCALE, set_axisscale, EE_OBJECT_NAN),
        KXP_memberrules<&KXEPS::yscale>("yscale", P_YSCALE, set_axisscale, EE_OBJECT_NAN),
        KXP_member<&KXEPS::tx>("xoffset", P_XOFFSET, EE_OBJECT_NAN, INT16_MIN, INT16_MAX, KXP_redrawn, 0, PK_INT32),
        KXP_member<&KXEPS::ty>("yoffset", P_YOFFSET, EE_OBJECT_NAN, INT16_MIN, INT16_MAX, KXP_redrawn, 0, PK_INT32),
        // An extent is at least one point, so that the scale never divides by zero.
        KXP_member<&KXEPS::ex>("xextent", P_XEXTENT, EE_OBJECT_NAN, 1, 65535, rescaled, 0, PK_INT32),
        KXP_member<&KXEPS::ey>("yextent", P_YEXTENT, EE_OBJECT_NAN, 1, 65535, rescaled, 0, PK_INT32),
        KXP_rules("currentpage", P_CURRENTPAGE, get_page<&KXEPS::curpage>, set_currentpage, EE_OBJECT_NAN),
        KXP_rules("pagecount", P_PAGECOUNT, get_page<&KXEPS::pagecount>, nullptr),
        // showBorder and traversalOn as for every control; the scale then fits the new inner
        // rectangle.
        KXP_after("showborder", P_SHOWBORDER, rescaled),
        KXP_after("traversalon", P_TRAVERSALON, rescaled),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXEPS::proptable() const
{
    return KXEPSProps::table();
}
