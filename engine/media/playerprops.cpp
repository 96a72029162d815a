// The properties a player adds to those of every control: its movie, time, selection, rate,
// loudness, controller and tracks, the virtual-reality properties (which read 0 or empty: no
// engine has such movies), and what it does after the common borders, visibility and traversal.
#include "error.h"
#include "execpoint.h"
#include "moviecontroller.h"
#include "numconv.h"
#include "player.h"
#include "proptable.h"

#include <string>

namespace
{

// The value as a boolean; error 352 with the value when it is not one.
bool boolean(KXPropCall &c, bool &on)
{
    KXString v = KXP_valueof(c.ep);
    if (KXU_stob(v, on))
        return true;
    KXP_error(EE_OBJECT_NAB, v);
    return false;
}

// The value as an unsigned 32-bit integer; error 354 with the value when it is not one.
bool uint32value(KXPropCall &c, uint32_t &u)
{
    KXString v = KXP_valueof(c.ep);
    if (KXU_stoui4(v, u))
        return true;
    KXP_error(EE_OBJECT_NAN, v);
    return false;
}

const char *const pausedwords[] = {"false", "true"};

} // namespace

struct KXPlayerProps {
    static KXPlayer &me(KXPropCall &c) { return c.as<KXPlayer>(); }

    // A redraw asked by a setter happens while the player is open and visible.
    static void redraw(KXPlayer &p, const KXRectangle &r, bool force = true)
    {
        if (p.opened != 0 && p.getflag(F_VISIBLE))
            p.redrawme(r, force);
    }

    static Exec_stat set_filename(KXPropCall &c)
    {
        KXPlayer &p = me(c);
        KXString v = KXP_valueof(c.ep);
        if (v.equalnocase(KXString(p.filename.data(), uint32_t(p.filename.size()))))
            return ES_NORMAL;
        std::string name(v.getstring() != nullptr ? v.getstring() : "", v.getlength());
        KXRectangle old = p.rect;
        p.filename.clear();
        p.playstop();
        p.starttime = KX_PLAYER_UNSET;
        p.endtime = KX_PLAYER_UNSET;
        p.filename = name;
        p.hasfilename = !name.empty();
        p.prepare("");
        redraw(p, KXU_union_rect(old, p.rect));
        return ES_NORMAL;
    }

    // A boolean flag; changed tells whether it changed.
    static bool setflag(KXPropCall &c, uint32_t bit, bool &changed)
    {
        bool on;
        if (!boolean(c, on))
            return false;
        KXPlayer &p = me(c);
        changed = p.getflag(bit) != on;
        p.setflag(on, bit);
        return true;
    }

    static Exec_stat newbuffering(KXPropCall &c)
    {
        if (me(c).opened != 0)
            redraw(me(c), me(c).rect);
        return ES_NORMAL;
    }

    static Exec_stat set_callbacks(KXPropCall &c)
    {
        KXPlayer &p = me(c);
        KXString v = KXP_valueof(c.ep);
        p.deleteUserCallbacks();
        p.callbacks.assign(v.getstring() != nullptr ? v.getstring() : "", v.getlength());
        p.hascallbacks = !p.callbacks.empty();
        p.installUserCallbacks();
        return ES_NORMAL;
    }

    static Exec_stat set_currenttime(KXPropCall &c)
    {
        // A time before the movie's start is no time (read as an unsigned number it would
        // come back past 4 billion).
        KXString v = KXP_valueof(c.ep);
        double d;
        if (KXU_stor8(v, d) && d < 0)
            return KXP_error(EE_OBJECT_NAN, v);
        uint32_t t;
        if (!uint32value(c, t))
            return ES_ERROR;
        KXPlayer &p = me(c);
        p.setcurtime(t);
        if (p.buffer != nullptr)
            redraw(p, p.rect);
        return ES_NORMAL;
    }

    static Exec_stat set_showbadge(KXPropCall &c)
    {
        KXPlayer &p = me(c);
        if (p.getflag(F_PL_ALWAYS_BUFFER))
            return ES_NORMAL;
        bool changed;
        if (!setflag(c, F_PL_SHOW_BADGE, changed))
            return ES_ERROR;
        if (changed) {
            if (p.buffer == nullptr)
                p.showbadge(p.getflag(F_PL_SHOW_BADGE));
            redraw(p, p.rect);
        }
        return ES_NORMAL;
    }

    static Exec_stat newcontroller(KXPropCall &c)
    {
        KXPlayer &p = me(c);
        p.showcontroller(p.getflag(F_VISIBLE) && p.getflag(F_PL_SHOW_CONTROLLER));
        return ES_NORMAL;
    }

    static Exec_stat set_selectiontime(KXPropCall &c)
    {
        KXPlayer &p = me(c);
        KXString v = KXP_valueof(c.ep);
        if (v.getlength() == 0) {
            p.starttime = KX_PLAYER_UNSET;
            p.endtime = KX_PLAYER_UNSET;
        } else {
            uint32_t t;
            if (!uint32value(c, t))
                return ES_ERROR;
            if (c.which == P_STARTTIME) {
                p.starttime = t;
                if (p.endtime == KX_PLAYER_UNSET)
                    p.endtime = p.getduration();
                if (p.endtime < p.starttime)
                    p.endtime = p.starttime;
            } else {
                p.endtime = t;
                if (p.starttime == KX_PLAYER_UNSET)
                    p.starttime = 0;
                if (p.starttime > p.endtime)
                    p.starttime = p.endtime;
            }
        }
        p.setselection();
        return ES_NORMAL;
    }

    static Exec_stat get_moviecontrollerid(KXPropCall &c)
    {
        c.ep.setuint(me(c).controller != nullptr ? me(c).controllerid : 0);
        return ES_NORMAL;
    }

    // A controller belongs to the player that opened it: a number given by a script is never
    // taken as one, so after the movie is stopped every value is refused.
    static Exec_stat set_moviecontrollerid(KXPropCall &c)
    {
        me(c).playstop();
        return KXP_error(EE_OBJECT_NAN, KXP_valueof(c.ep));
    }

    static Exec_stat set_enabledtracks(KXPropCall &c)
    {
        KXPlayer &p = me(c);
        KXString v = KXP_valueof(c.ep);
        KXRectangle old = p.rect;
        std::string list(v.getstring() != nullptr ? v.getstring() : "", v.getlength());
        bool ok = p.setenabledtracks(list);
        redraw(p, KXU_union_rect(old, p.rect));
        return ok ? ES_NORMAL : KXP_error(EE_OBJECT_NAN, v);
    }

    static Exec_stat set_traversalon(KXPropCall &c)
    {
        Exec_stat stat = KXControl::controlproperties().set(c);
        KXPlayer &p = me(c);
        if (stat == ES_NORMAL && (p.state & CS_PL_PREPARED) && p.controller != nullptr)
            p.controller->doaction(MC_SET_KEYS_ENABLED, p.getflag(F_TRAVERSAL_ON) ? 1.0 : 0.0);
        return stat;
    }

    static Exec_stat set_border(KXPropCall &c)
    {
        KXPlayer &p = me(c);
        p.state |= CS_PL_BORDER_CHANGE;
        Exec_stat stat = KXControl::controlproperties().set(c);
        p.state &= ~(uint32_t)CS_PL_BORDER_CHANGE;
        if (stat == ES_NORMAL) {
            KXRectangle r = p.rect;
            p.setrect(r);
            redraw(p, p.rect);
        }
        return stat;
    }

    static Exec_stat set_visible(KXPropCall &c)
    {
        KXPlayer &p = me(c);
        uint32_t old = p.flags;
        Exec_stat stat = KXControl::controlproperties().set(c);
        if (stat != ES_NORMAL)
            return stat;
        if (p.flags != old && !p.getflag(F_VISIBLE))
            p.playstop();
        if (p.controller != nullptr)
            p.controller->setvisible(p.getflag(F_VISIBLE) && p.getflag(F_PL_SHOW_CONTROLLER));
        return stat;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXPlayerProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_readby(KXP_member<&KXPlayer::playloudness>("playloudness", P_PLAYLOUDNESS, EE_OBJECT_NAN, 0, 100,
                                                       KXP_then<&KXPlayer::setloudness>),
                   KXP_getresult<&KXPlayer::getloudness>),
        KXP_rules("filename", P_FILENAME, KXP_getmember<&KXPlayer::filename>, set_filename),
        KXP_flagrow("alwaysbuffer", P_ALWAYSBUFFER, PK_FLAG, F_PL_ALWAYS_BUFFER, EE_OBJECT_NAB, newbuffering),
        KXP_flagrow("dontrefresh", P_DONTREFRESH, PK_FLAG, F_PL_DONT_REFRESH, EE_OBJECT_NAB),
        KXP_rules("callbacks", P_CALLBACKS, KXP_getmember<&KXPlayer::callbacks>, set_callbacks),
        KXP_rules("currenttime", P_CURRENTTIME, KXP_getresult<&KXPlayer::getmoviecurtime>, set_currenttime, EE_OBJECT_NAN),
        KXP_flagrow("looping", P_LOOPING, PK_FLAG, F_PL_LOOPING, EE_OBJECT_NAB, KXP_then<&KXPlayer::setlooping>,
                    PO_CHANGED),
        // The record keeps the rate as a 32-bit fraction of 10: a rate past -10 .. 10 (or no
        // number, or an infinity) is refused.
        KXP_within(KXP_member<&KXPlayer::playrate>("playrate", P_PLAYRATE, EE_OBJECT_NAN, 0, 0,
                                                   KXP_then<&KXPlayer::setplayrate>),
                   -10.0, 10.0),
        KXP_flag("showbadge", P_SHOWBADGE, PK_FLAG, F_PL_SHOW_BADGE, EE_OBJECT_NAB, set_showbadge),
        KXP_flagrow("showcontroller", P_SHOWCONTROLLER, PK_FLAG, F_PL_SHOW_CONTROLLER, EE_OBJECT_NAB, newcontroller,
                    PO_CHANGED),
        // The selection's ends read empty while unset.
        KXP_memberrules<&KXPlayer::starttime>("starttime", P_STARTTIME, set_selectiontime, EE_OBJECT_NAN,
                                              PO_UNSETEMPTY),
        KXP_memberrules<&KXPlayer::endtime>("endtime", P_ENDTIME, set_selectiontime, EE_OBJECT_NAN, PO_UNSETEMPTY),
        KXP_flagrow("playselection", P_PLAYSELECTION, PK_FLAG, F_PL_PLAY_SELECTION, EE_OBJECT_NAB,
                    KXP_then<&KXPlayer::playselection>, PO_CHANGED),
        KXP_flagrow("showselection", P_SHOWSELECTION, PK_FLAG, F_PL_SHOW_SELECTION, EE_OBJECT_NAB,
                    KXP_then<&KXPlayer::editmovie>, PO_CHANGED),
        // "true" in any case pauses the movie, any other value resumes it.
        KXP_wordpair<&KXPlayer::ispaused, &KXPlayer::playpause>("paused", P_PAUSED, pausedwords, 0, nullptr,
                                                                 PO_OTHERFIRST),
        KXP_rules("moviecontrollerid", P_MOVIECONTROLLERID, get_moviecontrollerid, set_moviecontrollerid, EE_OBJECT_NAN),
        KXP_rules("enabledtracks", P_ENABLEDTRACKS, KXP_getresult<&KXPlayer::getenabledtracks>, set_enabledtracks,
                  EE_OBJECT_NAN),
        // Without a virtual-reality movie the node and the view read 0; a value of the right form
        // is accepted and changes nothing.
        KXP_checked("currentnode", P_CURRENTNODE, PK_UINT16, EE_OBJECT_NAN),
        KXP_checked("zoom", P_ZOOM, PK_REAL, EE_OBJECT_NAN),
        KXP_checked("tilt", P_TILT, PK_REAL, EE_OBJECT_NAN),
        KXP_checked("pan", P_PAN, PK_REAL, EE_OBJECT_NAN),
        KXP_result<&KXPlayer::getduration>("duration", P_DURATION),
        KXP_result<&KXPlayer::gettimescale>("timescale", P_TIMESCALE),
        KXP_result<&KXPlayer::gettrackcount>("trackcount", P_TRACKCOUNT),
        KXP_result<&KXPlayer::gettracks>("tracks", P_TRACKS),
        KXP_result<&KXPlayer::getmediatypes>("mediatypes", P_MEDIATYPES),
        KXP_constant("nodes", P_NODES, ""),
        KXP_constant("hotspots", P_HOTSPOTS, ""),
        KXP_constant("constraints", P_CONSTRAINTS, ""),
        KXP_formattedrect<&KXPlayer::getpreferredrect>("formattedwidth", P_FORMATTEDWIDTH),
        KXP_formattedrect<&KXPlayer::getpreferredrect>("formattedheight", P_FORMATTEDHEIGHT),
        KXP_flag("traversalon", P_TRAVERSALON, PK_FLAG, F_TRAVERSAL_ON, EE_OBJECT_NAB, set_traversalon),
        KXP_flag("showborder", P_SHOWBORDER, PK_FLAG, F_SHOW_BORDER, EE_OBJECT_NAB, set_border),
        KXP_rules("borderwidth", P_BORDERWIDTH, KXP_pass, set_border, EE_OBJECT_NAN),
        KXP_flag("visible", P_VISIBLE, PK_FLAG, F_VISIBLE, EE_OBJECT_NAB, set_visible),
        KXP_flag("invisible", P_INVISIBLE, PK_NOTFLAG, F_VISIBLE, EE_OBJECT_NAB, set_visible),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXPlayer::proptable() const
{
    return KXPlayerProps::table();
}
