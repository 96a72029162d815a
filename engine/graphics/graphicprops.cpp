// The properties a graphic adds to those of every control: its shape (style, points, angles,
// sides, corner radius), its outline (line size, caps, joins, miter limit, dashes, arrows), its
// markers, its fill rule and gradients, its label and its edit mode.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "edittool.h"
#include "error.h"
#include "execpoint.h"
#include "gradientfill.h"
#include "graphic.h"
#include "numconv.h"
#include "proptable.h"
#include "vectormovie.h"

namespace
{

// The value as a 16-bit integer; error 233 with the value when it is not a number.
bool integer(KXPropCall &c, int16_t &v)
{
    KXString s = KXP_valueof(c.ep);
    if (KXU_stoi2(s, v))
        return true;
    KXP_error(EE_SETTING_DASHES, s);
    return false;
}

bool sameRect(const KXRectangle &a, const KXRectangle &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

const char *const stylenames[] = {"rectangle", "roundrect", "polygon", "curve",
                                  "oval",      "regular",   "line",    "vectormovie"};

// The words of the fill rule, cap style and join style, in the order of their numbers.
const char *const fillrules[] = {"none", "nonzero", "evenodd"};
const char *const capstyles[] = {"butt", "round", "square"};
const char *const joinstyles[] = {"round", "miter", "bevel"};

// Degrees brought into 0 .. 359.
uint16_t normalangle(int32_t a)
{
    while (a < 0)
        a += 360;
    return uint16_t(a % 360);
}

} // namespace

struct KXGraphicProps {
    static KXGraphic &me(KXPropCall &c) { return c.as<KXGraphic>(); }

    // After a set: a changed rectangle asks the owner group to resize, else an open graphic
    // redraws what it covered and covers now.
    static Exec_stat done(KXGraphic &g, const KXRectangle &old, bool changed)
    {
        if (!changed)
            return ES_NORMAL;
        if (!sameRect(old, g.rect) && g.resizeparent())
            return ES_NORMAL;
        if (g.opened != 0) {
            KXRectangle r = KXU_union_rect(old, g.rect);
            g.redrawme(r, true);
        }
        return ES_NORMAL;
    }

    // The follow-ups of a graphic's numbers and flags, before done(): the rectangle is what it
    // was until the hook runs. A change that is only shown redraws by KXP_forceredraw.

    // The graphic's functions run in turn after a change of its shape, then done() from the
    // rectangle it had before them.
    template <void (KXGraphic::*...F)()> static Exec_stat reshaped(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXRectangle old = g.rect;
        ((g.*F)(), ...);
        return done(g, old, c.changed);
    }
    // A new outline width changes the rectangle the graphic needs and its points; a new arrow
    // or marker size the rectangle; new sides or corners the points.
    static constexpr KXPropHook newoutline = reshaped<&KXGraphic::compute_minrect, &KXGraphic::delpoints>;
    static constexpr KXPropHook newminrect = reshaped<&KXGraphic::compute_minrect>;
    static constexpr KXPropHook newpoints = reshaped<&KXGraphic::delpoints>;

    // The angle of an oval is its start angle.
    static uint16_t &anglefor(KXGraphic &g, Properties which)
    {
        return which == P_STARTANGLE || g.getstyle() == GS_OVAL ? g.startangle : g.angle;
    }

    // angle and startAngle: degrees brought into 0 .. 359.
    static Exec_stat get_angle(KXPropCall &c)
    {
        c.ep.setnvalue(anglefor(me(c), c.which));
        return ES_NORMAL;
    }

    static Exec_stat set_angle(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        int16_t v;
        if (!integer(c, v))
            return ES_ERROR;
        KXRectangle old = g.rect;
        uint16_t &target = anglefor(g, c.which);
        uint16_t value = normalangle(v);
        bool changed = target != value;
        target = value;
        if (c.which == P_ANGLE)
            g.delpoints();
        return done(g, old, changed);
    }

    static Exec_stat get_style(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        if (g.getstyle() == GS_RECTANGLE && g.linesize == 0 && g.getflag(F_G_SHOW_NAME))
            c.ep.copysvalue("text");
        else
            c.ep.copysvalue(stylenames[g.getstyle()]);
        return ES_NORMAL;
    }

    static Exec_stat set_style(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXString v = KXP_valueof(c.ep);
        KXRectangle old = g.rect;
        uint32_t oldflags = g.flags;
        uint16_t oldarc = g.arcangle, oldline = g.linesize;
        uint32_t style = GS_RECTANGLE;
        for (uint32_t i = 0; i < 8; i++)
            if (v.equalnocase(KXString(stylenames[i])))
                style = i;
        if (v.equalnocase(KXString("arc"))) {
            style = GS_OVAL;
            g.arcangle = 90;
        } else if (v.equalnocase(KXString("text"))) {
            g.flags |= F_G_SHOW_NAME;
            g.linesize = 0;
        }
        g.flags = (g.flags & ~(uint32_t)F_G_STYLE) | style;
        if (g.haspoints())
            g.compute_minrect();
        g.delpoints();
        return done(g, old, g.flags != oldflags || g.arcangle != oldarc || g.linesize != oldline);
    }

    // A fill bit (the row's) turned on closes the open sub-paths it fills: the points', which
    // then make the rectangle again, or the markers'.
    static Exec_stat closed(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXRectangle old = g.rect;
        if (c.changed && g.getflag(c.row->bit)) {
            if (c.row->bit == F_G_FILLED) {
                g.closepolygon(g.points, g.npoints);
                g.compute_minrect();
            } else {
                g.closepolygon(g.markerpoints, g.nmarkerpoints);
            }
        }
        return done(g, old, c.changed);
    }

    static Exec_stat get_label(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        if (c.effective) {
            KXString t = g.getlabeltext();
            c.ep.copysvalue(t.getstring() != nullptr ? t.getstring() : "", t.getlength());
        } else {
            c.ep.copysvalue(g.label != nullptr ? g.label : "", g.label != nullptr ? g.labelsize : 0);
        }
        return ES_NORMAL;
    }

    static Exec_stat set_label(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXString v = KXP_valueof(c.ep);
        KXRectangle old = g.rect;
        if (c.which == P_TEXT && g.getstyle() == GS_VECTORMOVIE)
            return set_movie(g, v, old);
        uint32_t length = std::min<uint32_t>(v.getlength(), UINT16_MAX);
        if (length == g.labelsize && (length == 0 || memcmp(v.getstring(), g.label, length) == 0))
            return ES_NORMAL;
        if (length == 0) {
            delete[] g.label;
            g.label = nullptr;
            g.labelsize = 0;
            g.flags &= ~(uint32_t)F_G_LABEL;
        } else {
            char *text = new (std::nothrow) char[length];
            if (text == nullptr)
                return KXE_execerror(EE_NOMEMORY, 0, 0);
            memcpy(text, v.getstring(), length);
            delete[] g.label;
            g.label = text;
            g.labelsize = uint16_t(length);
            g.flags |= F_G_LABEL;
        }
        return done(g, old, true);
    }

    // The text of a vector movie is its blob: the old movie goes and a new one takes a copy of
    // the bytes (with a NUL after them), checked when it is first opened.
    static Exec_stat set_movie(KXGraphic &g, const KXString &v, const KXRectangle &old)
    {
        const uint32_t length = v.getlength();
        uint8_t *blob = new (std::nothrow) uint8_t[size_t(length) + 1];
        if (blob == nullptr)
            return KXE_execerror(EE_NOMEMORY, 0, 0);
        if (length != 0)
            memcpy(blob, v.getstring(), length);
        blob[length] = 0;
        KXVectorMovie *movie = new (std::nothrow) KXVectorMovie(blob, length);
        if (movie == nullptr) {
            delete[] blob;
            return KXE_execerror(EE_NOMEMORY, 0, 0);
        }
        g.movie.reset(movie);
        return done(g, old, true);
    }

    static Exec_stat get_framecount(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        c.ep.setnvalue(g.getstyle() == GS_VECTORMOVIE && g.movie ? g.movie->getframecount() : 0);
        return ES_NORMAL;
    }

    // The frame a vector movie shows, counted from 1; other graphics leave it to the control.
    static Exec_stat get_currentframe(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        if (g.getstyle() != GS_VECTORMOVIE || !g.movie)
            return ES_PASS;
        c.ep.setnvalue(double(g.movie->getcurrentframe()) + 1);
        return ES_NORMAL;
    }

    // currentFrame selects a frame of the movie.
    static Exec_stat set_currentframe(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXString s = KXP_valueof(c.ep);
        int32_t v;
        if (!KXU_stoi4(s, v))
            return KXP_error(EE_SETTING_DASHES, s);
        KXRectangle old = g.rect;
        if (!g.movie)
            return ES_NORMAL;
        g.movie->setcurrentframe(uint32_t(v));
        return done(g, old, true);
    }

    // points, relativePoints and markerPoints: relative ones are taken from the shape's corner.
    static Exec_stat get_points(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        if (c.which == P_MARKERPOINTS) {
            KXU_unparsepoints(g.markerpoints, g.nmarkerpoints, c.ep);
            return ES_NORMAL;
        }
        if (c.which != P_RELATIVEPOINTS || g.npoints == 0) {
            KXU_unparsepoints(g.points, g.npoints, c.ep);
            return ES_NORMAL;
        }
        KXPoint *copy = KXG_copypoints(g.points, g.npoints);
        if (copy == nullptr)
            return KXE_execerror(EE_NOMEMORY, 0, 0);
        KXRectangle r = g.reduce_minrect(g.rect);
        for (uint16_t i = 0; i < g.npoints; i++)
            if (!KXU_isbreak(copy[i])) {
                copy[i].x = int16_t(copy[i].x - r.x);
                copy[i].y = int16_t(copy[i].y - r.y);
            }
        KXU_unparsepoints(copy, g.npoints, c.ep);
        free(copy);
        return ES_NORMAL;
    }

    static Exec_stat set_points(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXString v = KXP_valueof(c.ep);
        KXRectangle old = g.rect;
        KXRectangle corner = g.reduce_minrect(g.rect);
        KXPoint *list = nullptr;
        uint16_t count = 0;
        // A list longer than a graphic holds keeps its first 65535 points.
        KXU_parsepoints(list, count, v);
        if (c.which == P_RELATIVEPOINTS)
            for (uint16_t i = 0; i < count; i++)
                if (!KXU_isbreak(list[i])) {
                    list[i].x = int16_t(list[i].x + corner.x);
                    list[i].y = int16_t(list[i].y + corner.y);
                }
        g.droprefpoints();
        free(g.points);
        g.points = count != 0 ? list : nullptr;
        g.npoints = count;
        if (count == 0)
            free(list);
        if (g.getflag(F_G_FILLED))
            g.closepolygon(g.points, g.npoints);
        g.compute_minrect();
        return done(g, old, true);
    }

    static Exec_stat set_markerpoints(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXString v = KXP_valueof(c.ep);
        KXRectangle old = g.rect;
        if (v.empty()) {
            g.flags &= ~(uint32_t)F_G_MARKER_DRAWN;
        } else {
            KXPoint *list = nullptr;
            uint16_t count = 0;
            KXU_parsepoints(list, count, v);
            free(g.markerpoints);
            g.markerpoints = list;
            g.nmarkerpoints = count;
            g.flags |= F_G_MARKER_DRAWN;
            if (g.getflag(F_G_MARKER_FILLED))
                g.closepolygon(g.markerpoints, g.nmarkerpoints);
        }
        g.compute_minrect();
        return done(g, old, true);
    }

    static Exec_stat set_dashes(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXString v = KXP_valueof(c.ep);
        const char *s = v.getstring();
        uint32_t l = v.getlength();
        std::vector<uint8_t> list;
        bool usable = true, nonzero = false;
        // The list has room for 65535 lengths; items after them are not read.
        while (l != 0 && list.size() < UINT16_MAX) {
            bool ok;
            int32_t n = KXU_strtol(s, l, ',', ok);
            if (!ok)
                return KXP_error(EE_SETTING_DASHES, v);
            if (n < 0 || n > 255)
                usable = false;
            if (n != 0)
                nonzero = true;
            list.push_back(uint8_t(n));
        }
        KXRectangle old = g.rect;
        free(g.dashes);
        g.dashes = nullptr;
        g.ndashes = 0;
        if (usable && nonzero && !list.empty()) {
            g.dashes = static_cast<uint8_t *>(malloc(list.size()));
            if (g.dashes == nullptr)
                return KXE_execerror(EE_NOMEMORY, 0, 0);
            memcpy(g.dashes, list.data(), list.size());
            g.ndashes = uint16_t(list.size());
        }
        g.setflag(g.ndashes != 0, F_G_DASHES);
        return done(g, old, true);
    }

    static Exec_stat get_gradient(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXGradientFill *fill = c.which == P_FILLGRADIENT ? g.fillgradient : g.strokegradient;
        return KXGradientFillGetProperty(fill, c.ep, c.index) ? ES_NORMAL : ES_ERROR;
    }

    static Exec_stat set_gradient(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        bool isfill = c.which == P_FILLGRADIENT;
        KXGradientFill *&fill = isfill ? g.fillgradient : g.strokegradient;
        KXRectangle old = g.rect;
        uint8_t dirty = 0;
        if (!KXGradientFillSetProperty(fill, c.ep, c.index, dirty, g.rect))
            return ES_ERROR;
        if (fill != nullptr) {
            // A gradient takes the place of the colour and pattern it replaces.
            KXString none("", 0);
            g.setcolor(isfill ? DI_BACK : DI_FORE, none);
            g.setpattern(isfill ? DI_BACK : DI_FORE, none);
        }
        return done(g, old, dirty != 0);
    }

    static Exec_stat get_editmode(KXPropCall &c)
    {
        KXEditTool *t = me(c).edittool.get();
        c.ep.copysvalue(t == nullptr ? "none" : t->type() == ET_POLYGON ? "polygon" : "gradient");
        return ES_NORMAL;
    }

    static Exec_stat set_editmode(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        KXString v = KXP_valueof(c.ep);
        KXEditTool *tool;
        if (v.equalnocase(KXString("none")))
            tool = nullptr;
        else if (v.equalnocase(KXString("fillgradient")))
            tool = new (std::nothrow) KXGradientEditTool(&g, false);
        else if (v.equalnocase(KXString("strokegradient")))
            tool = new (std::nothrow) KXGradientEditTool(&g, true);
        else if (v.equalnocase(KXString("polygon")))
            tool = new (std::nothrow) KXPolygonEditTool(&g);
        else
            return ES_NORMAL;
        KXRectangle old = g.rect;
        // The handles of the old tool are drawn over too.
        if (g.edittool != nullptr)
            old = KXU_union_rect(old, g.edittool->drawrect());
        g.setedittool(tool);
        g.droprefpoints();
        if (g.fillgradient != nullptr)
            g.fillgradient->old_origin = {INT16_MIN, INT16_MIN};
        g.compute_minrect();
        return done(g, old, true);
    }

    // A colour or pattern other than empty replaces the gradient of the same part (the fore
    // colour and pattern the stroke's, the back ones the fill's); the control then sets it.
    static Exec_stat set_colour(KXPropCall &c)
    {
        KXGraphic &g = me(c);
        if (!KXP_valueof(c.ep).empty()) {
            const bool stroke = c.which == P_FORECOLOR || c.which == P_FOREPATTERN;
            KXGradientFill *&gradient = stroke ? g.strokegradient : g.fillgradient;
            KXGradientFillFree(gradient);
            gradient = nullptr;
        }
        return ES_PASS;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXGraphicProps::table()
{
    using P = KXGraphicProps;
    // clang-format off
    static const KXPropRow rows[] = {
        // The graphic's 16-bit numbers: set from a 16-bit integer, read in the number format.
        KXP_member<&KXGraphic::linesize>("linesize", P_LINESIZE, EE_SETTING_DASHES, 0, 0, P::newoutline, PO_NUMBER,
                                         PK_INT16),
        KXP_member<&KXGraphic::linesize>("penwidth", P_PENWIDTH, EE_SETTING_DASHES, 0, 0, P::newoutline, PO_NUMBER,
                                         PK_INT16),
        KXP_member<&KXGraphic::linesize>("penheight", P_PENHEIGHT, EE_SETTING_DASHES, 0, 0, P::newoutline,
                                         PO_NUMBER, PK_INT16),
        KXP_member<&KXGraphic::nsides>("polysides", P_POLYSIDES, EE_SETTING_DASHES, 3, INT16_MAX, P::newpoints,
                                       PO_NUMBER, PK_INT16),
        // Flags: a change is shown; arrows and markers change the room the shape needs; a fill
        // turned on closes what it fills.
        KXP_flagrow("roundends", P_ROUNDENDS, PK_FLAG, F_G_CAP_ROUND, EE_OBJECT_NAB, KXP_forceredraw, PO_CHANGED),
        KXP_rules("angle", P_ANGLE, P::get_angle, P::set_angle, EE_SETTING_DASHES),
        KXP_rules("style", P_STYLE, P::get_style, P::set_style),
        KXP_flagrow("showname", P_SHOWNAME, PK_FLAG, F_G_SHOW_NAME, EE_OBJECT_NAB, KXP_forceredraw, PO_CHANGED),
        KXP_rules("label", P_LABEL, P::get_label, P::set_label),
        KXP_rules("text", P_TEXT, P::get_label, P::set_label),
        KXP_rules("framecount", P_FRAMECOUNT, P::get_framecount, nullptr),
        KXP_rules("currentframe", P_CURRENTFRAME, P::get_currentframe, P::set_currentframe, EE_SETTING_DASHES),
        KXP_flagrow("dontresize", P_DONTRESIZE, PK_FLAG, F_G_DONT_RESIZE, EE_OBJECT_NAB, KXP_forceredraw,
                    PO_CHANGED),
        KXP_rules("points", P_POINTS, P::get_points, P::set_points),
        KXP_rules("relativepoints", P_RELATIVEPOINTS, P::get_points, P::set_points),
        KXP_rules("startangle", P_STARTANGLE, P::get_angle, P::set_angle, EE_SETTING_DASHES),
        KXP_member<&KXGraphic::arcangle>("arcangle", P_ARCANGLE, EE_SETTING_DASHES, 0, 360, KXP_forceredraw,
                                         PO_NUMBER | PO_CHANGED, PK_INT16),
        KXP_member<&KXGraphic::roundradius>("roundradius", P_ROUNDRADIUS, EE_SETTING_DASHES, 0, 0, P::newpoints,
                                            PO_NUMBER, PK_INT16),
        KXP_member<&KXGraphic::arrowsize>("arrowsize", P_ARROWSIZE, EE_SETTING_DASHES, 0, 0, P::newminrect,
                                          PO_NUMBER, PK_INT16),
        KXP_flagrow("markerdrawn", P_MARKERDRAWN, PK_FLAG, F_G_MARKER_DRAWN, EE_OBJECT_NAB, P::newminrect),
        KXP_flagrow("markerfilled", P_MARKERFILLED, PK_FLAG, F_G_MARKER_FILLED, EE_OBJECT_NAB, P::closed),
        KXP_member<&KXGraphic::markerlsize>("markerlinesize", P_MARKERLINESIZE, EE_SETTING_DASHES, 0, 0,
                                            P::newminrect, PO_NUMBER, PK_INT16),
        KXP_rules("markerpoints", P_MARKERPOINTS, P::get_points, P::set_markerpoints),
        KXP_list<&KXGraphic::dashes, &KXGraphic::ndashes>("dashes", P_DASHES, P::set_dashes, EE_SETTING_DASHES),
        KXP_flagrow("startarrow", P_STARTARROW, PK_FLAG, F_G_START_ARROW, EE_OBJECT_NAB, P::newminrect),
        KXP_flagrow("endarrow", P_ENDARROW, PK_FLAG, F_G_END_ARROW, EE_OBJECT_NAB, P::newminrect),
        KXP_flagrow("antialiased", P_ANTIALIASED, PK_FLAG, F_G_ANTI_ALIASED, EE_OBJECT_NAB, KXP_forceredraw,
                    PO_CHANGED),
        // Empty is "none"; a change of cap or join changes the room the outline needs.
        KXP_wordpair<&KXGraphic::getfillrule, &KXGraphic::setfillrule>("fillrule", P_FILLRULE, fillrules,
                                                                       EE_GRAPHIC_BADFILLRULE, KXP_forceredraw,
                                                                       PO_EMPTYFIRST | PO_CHANGED),
        KXP_rules("fillgradient", P_FILLGRADIENT, P::get_gradient, P::set_gradient),
        KXP_rules("strokegradient", P_STROKEGRADIENT, P::get_gradient, P::set_gradient),
        KXP_rules("editmode", P_EDITMODE, P::get_editmode, P::set_editmode),
        KXP_wordpair<&KXGraphic::getcapstyle, &KXGraphic::setcapstyle>("capstyle", P_CAPSTYLE, capstyles,
                                                                       EE_GRAPHIC_BADCAPSTYLE, P::newminrect,
                                                                       PO_CHANGED),
        KXP_wordpair<&KXGraphic::getjoinstyle, &KXGraphic::setjoinstyle>("joinstyle", P_JOINSTYLE, joinstyles,
                                                                         EE_GRAPHIC_BADJOINSTYLE, P::newminrect,
                                                                         PO_CHANGED),
        // At least 1, and within what a float holds; read in the number format at once.
        KXP_readby(KXP_real<&KXGraphic::miterlimit>("miterlimit", P_MITERLIMIT, EE_SETTING_DASHES, 1.0, 3.0e38,
                                                    P::newminrect, PO_CHANGED),
                   KXP_getinformat<&KXGraphic::miterlimit>),
        KXP_rules("forecolor", P_FORECOLOR, KXP_pass, P::set_colour),
        KXP_rules("forepattern", P_FOREPATTERN, KXP_pass, P::set_colour),
        KXP_rules("backcolor", P_BACKCOLOR, KXP_pass, P::set_colour),
        KXP_rules("backpattern", P_BACKPATTERN, KXP_pass, P::set_colour),
        KXP_flagrow("opaque", P_OPAQUE, PK_FLAG, F_G_FILLED, EE_OBJECT_NAB, P::closed),
        KXP_flagrow("filled", P_FILLED, PK_FLAG, F_G_FILLED, EE_OBJECT_NAB, P::closed),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXGraphic::proptable() const
{
    return KXGraphicProps::table();
}
