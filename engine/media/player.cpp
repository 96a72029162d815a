// The player's life: opening its movie through the movie engine and a controller, laying the
// movie out, playing, pausing, stepping and stopping it, its selection, rate and loudness, the
// list of open players and the hidden player whose timer gives every open movie its time.
#include "player.h"

#include "card.h"
#include "eventloop.h"
#include "files.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "moviecontroller.h"
#include "movieengine.h"
#include "osservices.h"
#include "parameter.h"
#include "paths.h"
#include "pixmap.h"
#include "runflags.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "variable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

// Head of the singly linked list of players with an opened movie, joined through nextplayer.
// prepare pushes a player on at the front once its controller exists, and playstop takes it off
// through unlink; idleall and dropcard walk it.
KXPlayer *KXplayers = nullptr;
// The hidden player is created on demand by initqt and is not put on the list by that. It serves
// as the target of the KXM_internal2 timer that drives idleall.
KXPlayer *KXPlayer::s_ephemeral_player = nullptr;

namespace
{

// A name shorter than a prefix simply fails to match, since compare looks at the characters that
// are there. file: counts as a URL here, so prepare has to test for it separately when file access
// is off.
bool isurl(const std::string &name)
{
    return name.compare(0, 5, "http:") == 0 || name.compare(0, 4, "ftp:") == 0 ||
           name.compare(0, 5, "file:") == 0 || name.compare(0, 5, "rtsp:") == 0;
}

// Opens a movie through the engine. A URL may take a while to answer: it is opened on a thread
// of its own while the screen device goes on serving the windows (no message is dispatched
// meanwhile), and the user's abort or a termination request gives the open up.
std::unique_ptr<KXMovieSource> openmovie(const std::string &name, std::string &error)
{
    KXMovieEngine *engine = KXME_engine();
    engine->cancel = false;
    if (!isurl(name))
        return engine->open(name, error);
    std::unique_ptr<KXMovieSource> movie;
    std::string why;
    std::atomic<bool> done{false};
    // The thread writes movie and why through references to this frame, so the frame must outlive
    // it: the function reads them and returns after join. The atomic done is the one value both
    // threads touch while the open is running.
    std::thread opener([&] {
        movie = engine->open(name, why);
        done = true;
    });
    // A termination request gives the open up too, with or without windows.
    const bool windows = !KXnoui;
    while (!done) {
        bool stop = KXtermrequests > 0;
        if (windows)
            stop = KXeventloop->wait(0.02, false, true) || stop;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Setting cancel does not leave the loop. It asks the engine to give up, and the loop goes
        // on serving windows until open has returned on its thread and done is set.
        if (stop)
            engine->cancel = true;
    }
    opener.join();
    engine->cancel = false;
    error = why;
    return movie;
}

// The rate a movie plays at for a play rate: the nearest fraction m / n with n = 255 / rate
// taken as a 16-bit number, kept as 16.16 fixed point.
double fixedrate(double rate)
{
    if (rate == 0.0 || !std::isfinite(rate))
        return 0.0;
    // For rate 0.7, q is 364 and m is trunc(254.8) = 254, so the result is 254 / 364, about
    // 0.6978, rounded to 45731 / 65536. For rate 1.5, q is 170 and m is 255, which gives exactly
    // 1.5.
    double q = std::trunc(255.0 / rate);
    if (!std::isfinite(q))
        return 0.0;
    // The wrap to 16 bits can turn n negative for slow rates: 0.001 gives q = 255000, which wraps
    // to -7144. m then becomes -7, and the two signs cancel to a small positive rate.
    int16_t n = int16_t(int64_t(std::fmod(q, 65536.0)) & 0xFFFF);
    // A quotient that truncates to zero, as for rates beyond 255 either way, would divide by zero
    // below, so the largest rate of the same sign is returned.
    if (n == 0)
        return rate > 0 ? 32767.0 : -32768.0;
    double m = std::trunc(rate * n);
    return std::round(m / n * 65536.0) / 65536.0;
}

} // namespace

KXPlayer::KXPlayer() = default;

KXPlayer::KXPlayer(const KXPlayer &source)
    : KXControl(source), filename(source.filename), hasfilename(source.hasfilename),
      playrate(source.playrate), starttime(source.starttime), endtime(source.endtime),
      callbacks(source.callbacks), hascallbacks(source.hascallbacks), playloudness(source.playloudness),
      currenttime(source.currenttime)
{
    // The state bits come over with the base class copy, but the controller does not. Leaving
    // CS_PL_PREPARED set would make prepare return early and the copy would never open its own
    // movie.
    state &= ~(uint32_t)(CS_PL_PREPARED | CS_PL_PAUSED | CS_PL_CLOSING);
}

KXPlayer::~KXPlayer()
{
    playstop();
    // The template player carries the recording: it ends with it (at shutdown too).
    if (this == KXtemplateplayer)
        stoprecording();
    unbufferdraw();
    // The static pointer is cleared so that a later initqt creates a new hidden player instead of
    // using a deleted one.
    if (this == s_ephemeral_player)
        s_ephemeral_player = nullptr;
}

// Tells whether movies can be played at all, and makes the hidden player on the first success. It
// is cheap to repeat, so methods call it as a guard; prepare relies on it having run before it
// starts the idle timer.
bool KXPlayer::initqt()
{
    if (KXdontuseQT)
        return false;
    KXMovieEngine *engine = KXME_engine();
    if (engine == nullptr || !engine->available())
        return false;
    if (s_ephemeral_player == nullptr)
        s_ephemeral_player = new KXPlayer;
    return true;
}

std::string KXPlayer::getversion()
{
    if (!initqt())
        return "0.0";
    return KXME_engine()->getversion();
}

void KXPlayer::open()
{
    // The base class opens first because prepare refuses a player whose opened count is zero.
    KXControl::open();
    if (getflag(F_PL_ALWAYS_BUFFER) && buffer == nullptr)
        prepare("");
}

void KXPlayer::close()
{
    KXControl::close();
    // A player that is still open elsewhere keeps its movie; the stop waits until the count has
    // come down to zero.
    if (opened != 0)
        return;
    state |= CS_PL_CLOSING;
    playstop();
    state &= ~(uint32_t)CS_PL_CLOSING;
}

// Lays the player out for a movie of the given natural size and returns the area inside the
// border, which callers pass to setMCposition. It also records the size in formattedwidth and
// formattedheight, where a height of zero marks a movie without a picture.
KXRectangle KXPlayer::resize(uint16_t width, uint16_t height)
{
    formattedwidth = width;
    formattedheight = height;
    uint16_t border = getflag(F_SHOW_BORDER) ? borderwidth : 0;
    // A locked player keeps its rectangle whatever the movie's size; the movie has to fit inside
    // the border.
    if (getflag(F_LOCK_LOCATION))
        return KXU_reduce_rect(rect, int16_t(border));
    // Without a picture the controller bar is all there is to show, so the height becomes that of
    // the bar while position and width stay.
    if (height == 0) {
        rect.height = KX_MC_BAR_HEIGHT;
        return rect;
    }
    double w = std::trunc(width * scale), h = std::trunc(height * scale);
    uint16_t nw = uint16_t(std::fmin(std::fmax(w, 0.0), 32767.0));
    // Room for the bar is kept back from the limit, so adding it below cannot push the height past
    // 32767.
    uint16_t nh = uint16_t(std::fmin(std::fmax(h, 0.0), 32767.0 - KX_MC_BAR_HEIGHT));
    if (getflag(F_PL_SHOW_CONTROLLER))
        nh = uint16_t(nh + KX_MC_BAR_HEIGHT);
    KXRectangle m;
    // The new area keeps the old centre. With x = 100 and width = 200 the centre is 200, so a
    // movie 320 wide starts at 200 - 160 = 40.
    m.x = int16_t(rect.x + rect.width / 2 - nw / 2);
    m.y = int16_t(rect.y + rect.height / 2 - nh / 2);
    m.width = nw;
    m.height = nh;
    // A negative inset grows the area: the player's own rectangle is the movie area plus the
    // border on every side.
    rect = KXU_reduce_rect(m, -int16_t(border));
    return m;
}

void KXPlayer::setMCposition(const KXRectangle &r)
{
    if (controller == nullptr)
        return;
    // The test reads formattedheight, so resize has to run before this for a newly opened movie.
    // An area no taller than the bar takes the same branch as a movie without a picture.
    uint32_t f = getflag(F_PL_SHOW_CONTROLLER) && r.height > KX_MC_BAR_HEIGHT && formattedheight != 0 ? 2 : 3;
    controller->position(r, f);
}

// Opens the movie and builds the controller, leaving the player paused and on the list. An already
// prepared player, or one with no filename, returns true without doing anything, so true does not
// prove that a controller exists; playpause checks that again.
bool KXPlayer::prepare(const char *)
{
    if ((state & CS_PL_PREPARED) || filename.empty())
        return true;
    if (opened == 0)
        return false;
    uint16_t transient = gettransient();
    KXRectangle saved = rect;
    // Layout is done without the transient margin. The failure paths put back the saved rectangle,
    // but success must grow the current one through restore, because resize may have moved and
    // sized it meanwhile.
    rect = KXU_reduce_rect(rect, int16_t(transient));
    auto restore = [&] {
        if (transient != 0)
            rect = KXU_reduce_rect(rect, -int16_t(transient));
    };
    if (!initqt()) {
        rect = saved;
        return false;
    }
    std::string name = filename;
    // While file access is off a player opens no file the script names (a path or a file URL):
    // only a network URL, or the temporary file the play command made from a clip or data.
    bool network = isurl(name) && name.compare(0, 5, "file:") != 0;
    if (KXnofiles && !network && !tempfile) {
        if (KXresult != nullptr)
            KXresult->value.assign_string(KXString("could not create movie reference"));
        rect = saved;
        return false;
    }
    if (!isurl(name)) {
        KXStack *stack = getstack();
        char *resolved = stack != nullptr ? stack->resolve_filename(name.c_str()) : nullptr;
        // Both calls hand back arrays that are released here. resolved may be the input of the
        // second call, so it is freed after full has been made and copied into name.
        char *full = KXS_resolvepath(resolved != nullptr ? resolved : name.c_str());
        if (full != nullptr)
            name = full;
        delete[] full;
        delete[] resolved;
    }
    std::string error;
    std::unique_ptr<KXMovieSource> movie = openmovie(name, error);
    if (movie == nullptr) {
        // No controller was made, so playstop would return early and not reach its own cleanup. A
        // temporary file is therefore deleted here.
        freetmp();
        if (KXresult != nullptr)
            KXresult->value.assign_string(KXString("could not create movie reference"));
        rect = saved;
        return false;
    }
    uint32_t w = movie->getwidth(), h = movie->getheight();
    static uint32_t controllers = 0;
    controller = std::make_unique<KXMovieController>(std::move(movie));
    // The static counter gives a reopened movie a different id from its previous controller.
    controllerid = ++controllers;
    // Both callbacks capture this player, which owns the controller; playstop resets the
    // controller before the player goes away. They are in place before the first action, so the
    // setup below already passes through filter.
    controller->filter = [this](uint16_t action, KXMCParam &param) { return filter(action, param); };
    controller->passed = [this](int32_t from, int32_t to) { passed(from, to); };
    controller->setvisible(getflag(F_PL_SHOW_CONTROLLER));
    KXRectangle mrect = resize(uint16_t(w > 32767 ? 32767 : w), uint16_t(h > 32767 ? 32767 : h));
    setMCposition(mrect);
    KXMovieSource *source = controller->getmovie();
    // The stored time is unsigned and the source takes a signed one, so larger values are held at
    // 0x7FFFFFFF. This is how a time set before opening takes effect.
    source->setcurrenttime(int32_t(currenttime > 0x7FFFFFFF ? 0x7FFFFFFF : currenttime));
    controller->moviechanged();
    controller->doaction(MC_SET_DRAG_ENABLED, 0.0);
    controller->doaction(MC_SET_KEYS_ENABLED, getflag(F_TRAVERSAL_ON) ? 1.0 : 0.0);
    controller->doaction(MC_SET_USE_BADGE, getflag(F_PL_SHOW_BADGE) ? 1.0 : 0.0);
    controller->doaction(MC_SET_LOOPING, getflag(F_PL_LOOPING) ? 1.0 : 0.0);
    controller->setediting(getflag(F_PL_SHOW_SELECTION));
    setselection();
    controller->doaction(MC_SET_PLAY_SELECTION, getflag(F_PL_PLAY_SELECTION) ? 1.0 : 0.0);
    // The flag has to be up before setloudness below, which does nothing on an unprepared player.
    state |= CS_PL_PREPARED;
    interactive = false;
    for (const KXMovieTrack &t : source->gettracks())
        if (t.kind == "sprite" || t.kind == "flash" || t.kind == "qtvr")
            interactive = true;
    // Old callbacks are removed before the new ones go in, so that none is installed twice.
    deleteUserCallbacks();
    installUserCallbacks();
    if (getflag(F_PL_ALWAYS_BUFFER))
        bufferdraw();
    controller->setvisible(getflag(F_VISIBLE) && getflag(F_PL_SHOW_CONTROLLER));
    setloudness();
    if (KXresult != nullptr)
        KXresult->value.assign_empty();
    restore();
    // The paused flag matters to playstart: without it, playpause(false) would find the state
    // already as asked and return true without starting the movie.
    state |= CS_PL_PREPARED | CS_PL_PAUSED;
    // The timer is started when the list goes from empty to filled, so the test must come before
    // this player is linked. From then on timer renews it while players remain.
    if (KXplayers == nullptr && s_ephemeral_player != nullptr && KXeventloop != nullptr)
        KXeventloop->addtimer(s_ephemeral_player, KXM_internal2, 0);
    nextplayer = KXplayers;
    KXplayers = this;
    return true;
}

bool KXPlayer::playstart(const char *options)
{
    if (!prepare(options))
        return false;
    return playpause(false);
}

bool KXPlayer::playpause(bool pause)
{
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return false;
    // The flag is compared, not the controller's own state, so every path that stops or starts the
    // movie has to keep CS_PL_PAUSED in step.
    if (getstate(CS_PL_PAUSED) == pause)
        return true;
    if (pause) {
        controller->getmovie()->setrate(0.0);
        controller->moviechanged();
    } else if (controller->doaction(MC_PREROLL_AND_PLAY, fixedrate(playrate)) != 0) {
        return false;
    }
    setstate(pause, CS_PL_PAUSED);
    return true;
}

void KXPlayer::playstepforward()
{
    // The step action is sent 0 for forward and -1 for back.
    if ((state & CS_PL_PREPARED) && controller != nullptr)
        controller->doaction(MC_STEP, 0.0);
}

void KXPlayer::playstepback()
{
    if ((state & CS_PL_PREPARED) && controller != nullptr)
        controller->doaction(MC_STEP, -1.0);
}

// Acts on an open controller without touching the player's flag. With no movie open nothing
// happens here, and prepare applies the flag when the movie opens; showbadge, editmovie and
// setlooping work the same way.
void KXPlayer::playselection(bool on)
{
    if (controller != nullptr)
        controller->doaction(MC_SET_PLAY_SELECTION, on ? 1.0 : 0.0);
}

void KXPlayer::showbadge(bool on)
{
    if (controller != nullptr)
        controller->doaction(MC_SET_USE_BADGE, on ? 1.0 : 0.0);
}

void KXPlayer::editmovie(bool on)
{
    if (controller != nullptr)
        controller->setediting(on);
}

void KXPlayer::setlooping(bool on)
{
    if (controller == nullptr)
        return;
    controller->doaction(MC_SET_LOOPING, on ? 1.0 : 0.0);
    // The rate is put back to zero after the looping action, so that a paused movie stays still.
    if (state & CS_PL_PAUSED)
        controller->getmovie()->setrate(0.0);
}

void KXPlayer::showcontroller(bool on)
{
    if (!initqt())
        return;
    KXRectangle r = rect;
    if ((state & CS_PL_PREPARED) && formattedheight == 0)
        r.height = KX_MC_BAR_HEIGHT;
    else if (on)
        r.height = uint16_t(r.height + KX_MC_BAR_HEIGHT);
    else
        r.height = r.height > KX_MC_BAR_HEIGHT ? uint16_t(r.height - KX_MC_BAR_HEIGHT) : 0;
    if ((state & CS_PL_PREPARED) && controller != nullptr)
        controller->setvisible(on);
    // setrect overwrites rect, so the old one is kept: when the player shrinks, the strip it gave
    // up has to be repainted too.
    KXRectangle old = rect;
    setrect(r);
    redrawme(KXU_union_rect(old, rect), !on);
}

void KXPlayer::unlink()
{
    // Walking by the address of the link lets the head be removed like any other entry. A player
    // that is not on the list leaves it unchanged.
    KXPlayer **p = &KXplayers;
    while (*p != nullptr) {
        if (*p == this) {
            *p = nextplayer;
            break;
        }
        p = &(*p)->nextplayer;
    }
    nextplayer = nullptr;
}

// Closes the movie and returns the player to its unprepared state. The result is false when there
// was nothing open, though the formatted size is cleared even then.
bool KXPlayer::playstop()
{
    formattedwidth = 0;
    formattedheight = 0;
    if (!(state & CS_PL_PREPARED))
        return false;
    // The flags go down before any message is sent, so a handler that stops this player again gets
    // an immediate false instead of a second teardown.
    state &= ~(uint32_t)(CS_PL_PREPARED | CS_PL_PAUSED);
    currenttime = 0;
    bool early = true;
    if (controller != nullptr) {
        unbufferdraw();
        deleteUserCallbacks();
        if (controller->isplaying())
            controller->doaction(MC_PLAY, 0.0);
        KXMovieSource *movie = controller->getmovie();
        // Read before the controller goes, since it owns the movie. A movie stopped at time 300 of
        // 900 counts as early and play_stopped is sent from here; one that stands at its end sends
        // none from here.
        early = movie->getcurrenttime() < movie->getduration();
        controller.reset();
    }
    freetmp();
    unlink();
    bool refresh = !getflag(F_PL_DONT_REFRESH);
    const char *mine = getname() != nullptr ? getname() : "";
    KXString name(mine, uint32_t(strlen(mine)));
    // A disposable player is about to be deleted, so its card receives the message instead.
    // Messages still queued for the player are cancelled before it joins KXtodelete, because they
    // would reach a deleted object.
    if (disposable) {
        KXCard *card = getcard();
        if (early && card != nullptr)
            card->message(KXM_play_stopped, name);
        if (KXeventloop != nullptr)
            KXeventloop->cancelmessageobject(this, nullptr);
        appendto(KXtodelete);
        return true;
    }
    if (early)
        message(KXM_play_stopped, name);
    if (refresh)
        redrawme(rect, true);
    return true;
}

void KXPlayer::setcurtime(uint32_t t)
{
    // The time is stored even with no movie open, and prepare starts the movie there; playstop
    // sets it back to zero.
    currenttime = t;
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return;
    controller->getmovie()->setcurrenttime(int32_t(t > 0x7FFFFFFF ? 0x7FFFFFFF : t));
    controller->moviechanged();
    redrawme(rect, true);
}

void KXPlayer::setselection()
{
    if (controller == nullptr)
        return;
    double begin = 0.0, duration = 0.0;
    // Both ends must be set, otherwise the selection is cleared to 0 and 0. A start of 600 and an
    // end of 1500 give begin 600 and duration 900.
    if (starttime != KX_PLAYER_UNSET && endtime != KX_PLAYER_UNSET) {
        begin = starttime;
        duration = double(endtime) - double(starttime);
    }
    // The controller's selection actions come back through filter, so messages are held off while
    // the player sets its own selection. The earlier value of the bit is restored, which lets a
    // caller that already held messages off keep them so.
    uint32_t old = state & CS_NO_MESSAGES;
    state |= CS_NO_MESSAGES;
    controller->doaction(MC_SET_SELECTION_BEGIN, begin);
    controller->doaction(MC_SET_SELECTION_DURATION, duration);
    state = (state & ~(uint32_t)CS_NO_MESSAGES) | old;
}

void KXPlayer::setplayrate()
{
    // The paused flag follows the rate even when no movie is open: zero sets it and anything else
    // clears it. prepare sets it again on opening.
    setstate(playrate == 0.0, CS_PL_PAUSED);
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return;
    controller->getmovie()->setrate(fixedrate(playrate));
    controller->moviechanged();
    redrawme(rect, true);
}

void KXPlayer::setloudness()
{
    // Loudness of 0 to 100 becomes a volume of 0 to 255 by whole-number division: 100 gives 255
    // and 50 gives 127.
    if ((state & CS_PL_PREPARED) && controller != nullptr)
        controller->doaction(MC_SET_VOLUME, double(playloudness * 255 / 100));
}

uint16_t KXPlayer::getloudness()
{
    if ((state & CS_PL_PREPARED) && controller != nullptr) {
        KXMCParam p;
        controller->doaction(MC_GET_VOLUME, p);
        // The value read from the controller replaces the stored one, and the division drops the
        // fraction: a volume of 127 gives 12700 / 255 = 49.
        playloudness = uint16_t(uint32_t(p.value) * 100 / 255);
    }
    return playloudness;
}

uint32_t KXPlayer::gettimescale()
{
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return 0;
    int32_t s = controller->getmovie()->gettimescale();
    return s > 0 ? uint32_t(s) : 0;
}

uint32_t KXPlayer::getduration()
{
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return 0;
    int32_t d = controller->getmovie()->getduration();
    return d > 0 ? uint32_t(d) : 0;
}

uint32_t KXPlayer::getmoviecurtime()
{
    // With no movie open the answer is the time waiting for the next opening, or 0 when no movie
    // engine can be used.
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return KXPlayer::initqt() ? currenttime : 0;
    int32_t t = controller->getmovie()->getcurrenttime();
    return t > 0 ? uint32_t(t) : 0;
}

// Asks the controller instead of the paused flag, so a movie that has stopped by itself counts as
// paused. A player without a movie is paused too, but without a usable engine the answer is false.
bool KXPlayer::ispaused()
{
    if (!initqt())
        return false;
    return !(state & CS_PL_PREPARED) || controller == nullptr || !controller->isplaying();
}

KXRectangle KXPlayer::getpreferredrect()
{
    if ((state & CS_PL_PREPARED) && controller != nullptr) {
        KXMovieSource *m = controller->getmovie();
        return KXRectangle{0, 0, uint16_t(m->getwidth() > 32767 ? 32767 : m->getwidth()),
                           uint16_t(m->getheight() > 32767 ? 32767 : m->getheight())};
    }
    // After playstop this is an empty rectangle, since the formatted size was cleared there.
    return KXRectangle{0, 0, formattedwidth, formattedheight};
}

KXRectangle KXPlayer::getactiverect()
{
    return getflag(F_SHOW_BORDER) ? KXU_reduce_rect(rect, int16_t(borderwidth)) : rect;
}

uint32_t KXPlayer::gettrackcount()
{
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return 0;
    return uint32_t(controller->getmovie()->gettracks().size());
}

// Gives one line per track: id, handler, offset and duration, such as 2,handler,0,900. The handler
// is appended outside the fixed buffer, so its length is not limited by it.
std::string KXPlayer::gettracks()
{
    std::string out;
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return out;
    for (const KXMovieTrack &t : controller->getmovie()->gettracks()) {
        if (!out.empty())
            out += '\n';
        char line[64];
        snprintf(line, sizeof line, "%u,", t.id);
        out += line;
        out += t.handler;
        snprintf(line, sizeof line, ",%u,%u", t.offset, t.duration);
        out += line;
    }
    return out;
}

std::string KXPlayer::getenabledtracks()
{
    std::string out;
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return out;
    for (const KXMovieTrack &t : controller->getmovie()->gettracks())
        if (t.enabled) {
            if (!out.empty())
                out += '\n';
            out += std::to_string(t.id);
        }
    return out;
}

std::string KXPlayer::getmediatypes()
{
    std::string out;
    if (!(state & CS_PL_PREPARED) || controller == nullptr)
        return out;
    std::vector<KXMovieTrack> tracks = controller->getmovie()->gettracks();
    // The outer loop fixes the order and the break names a kind once. Tracks of audio, video and
    // audio give video,audio.
    for (const char *kind : {"video", "audio", "text", "qtvr", "sprite", "flash"})
        for (const KXMovieTrack &t : tracks)
            if (t.kind == kind) {
                if (!out.empty())
                    out += ',';
                out += kind;
                break;
            }
    return out;
}

// Switches every track off, then on again those listed one id to a line. With three tracks, a list
// of 1 and 3 leaves track 2 off. Without an open movie it returns true and changes nothing.
bool KXPlayer::setenabledtracks(const std::string &list)
{
    if (!(state & CS_PL_PREPARED) || controller == nullptr || !initqt())
        return true;
    KXMovieSource *movie = controller->getmovie();
    std::vector<KXMovieTrack> tracks = movie->gettracks();
    for (const KXMovieTrack &t : tracks)
        movie->settrackenabled(t.id, false);
    size_t start = 0, lines = 0;
    bool ok = true;
    // At most as many lines are read as there are tracks, and empty lines count towards that
    // limit.
    while (lines < tracks.size() && start <= list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        lines++;
        if (!line.empty()) {
            char *stop = nullptr;
            unsigned long id = strtoul(line.c_str(), &stop, 10);
            // A bad or unknown id ends the reading with false. Tracks enabled by earlier lines
            // stay on, and the others stay off.
            if (stop == line.c_str() || id > 0xFFFFFFFFul || !movie->settrackenabled(uint32_t(id), true)) {
                ok = false;
                break;
            }
        }
        if (end == list.size())
            break;
        start = end + 1;
    }
    controller->moviechanged();
    // The enabled tracks can change the movie's size, so the player is laid out again as it is on
    // opening.
    if (ok) {
        uint32_t w = movie->getwidth(), h = movie->getheight();
        KXRectangle m = resize(uint16_t(w > 32767 ? 32767 : w), uint16_t(h > 32767 ? 32767 : h));
        setMCposition(m);
        setrect(rect);
    }
    return ok;
}

// Takes over file, which must come from new[] or be null: its text is copied and the array freed
// here. The player becomes disposable, so playstop will queue it for deletion.
void KXPlayer::setfilename(const char *name, char *file, bool istemp)
{
    setname_cstring(name);
    filename = file != nullptr ? file : "";
    hasfilename = !filename.empty();
    delete[] file;
    disposable = true;
    tempfile = istemp;
}

void KXPlayer::dropcard(KXCard *card)
{
    for (bool again = true; again;) {
        again = false;
        for (KXPlayer *p = KXplayers; p != nullptr; p = p->nextplayer)
            if (p->disposable && p->getparent() == card) {
                // Clearing the parent first keeps this player from matching again. playstop also
                // unlinks it and clears nextplayer, so the walk starts over from the head instead
                // of following a lost link.
                p->setparent(nullptr);
                p->playstop();
                again = true;
                break;
            }
    }
}

void KXPlayer::freetmp()
{
    if (!tempfile)
        return;
    // The name is cleared along with the file, so prepare does not try to open a file that is
    // gone.
    if (!filename.empty())
        KXS_unlink(filename.c_str());
    filename.clear();
    hasfilename = false;
    tempfile = false;
}

void KXPlayer::setrect(const KXRectangle &nrect)
{
    bool resized = nrect.width != rect.width || nrect.height != rect.height;
    rect = nrect;
    if (controller == nullptr)
        return;
    // getactiverect works from rect, so the new value must be stored before this call. A plain
    // move repositions the controller but does not redraw the buffer.
    setMCposition(getactiverect());
    if (buffer != nullptr && resized)
        bufferdraw();
}

// Queues a message to this player for the event loop to deliver later through timer. A null param
// sends it without parameters.
void KXPlayer::post(const char *name, const char *param)
{
    if (KXeventloop == nullptr)
        return;
    char *message = new char[strlen(name) + 1];
    strcpy(message, name);
    KXParameter *params = nullptr;
    if (param != nullptr) {
        params = new KXParameter;
        params->value.assign_string(KXString(param, uint32_t(strlen(param))));
    }
    // Queueing leaves the message's id in the result; the player's own messages do not.
    KXVariableValue keep;
    if (KXresult != nullptr)
        keep.exchange(KXresult->value);
    KXeventloop->addmessage(this, message, KXS_time(), params);
    if (KXresult != nullptr)
        KXresult->value.exchange(keep);
}

uint16_t KXPlayer::idleall()
{
    // The result is the delay to the next round. With a movie rate of 50 and KXidleRate of 200, it
    // is 50 while something plays and 200 otherwise; a KXidleRate of 20 would still give 50.
    uint16_t rate = KXqtidlerate != 0 ? KXqtidlerate : 1;
    if (KXlockscreen != 0)
        return rate;
    bool anyplaying = false;
    // A movie's messages may stop or delete players: the list is walked again from its start
    // after every idle until each open player had its turn.
    std::vector<KXPlayer *> done;
    for (;;) {
        KXPlayer *p = KXplayers;
        while (p != nullptr && std::find(done.begin(), done.end(), p) != done.end())
            p = p->nextplayer;
        if (p == nullptr)
            break;
        done.push_back(p);
        if (p->controller != nullptr) {
            p->controller->idle();
            // The controller is tested again because idle may have run something that stopped this
            // player and released it.
            if (p->controller != nullptr && p->controller->isplaying()) {
                anyplaying = true;
                p->redrawme(p->rect, false);
            }
        }
    }
    if (anyplaying)
        return rate;
    uint16_t idle = KXidleRate;
    return idle < rate ? rate : idle;
}

void KXPlayer::timer(const char *mess, KXParameter *params)
{
    if (this == s_ephemeral_player) {
        // Internal timers are recognised by the pointer itself, so they must be set with the same
        // KXM constant.
        if (mess == KXM_internal2) {
            if (KXplayers != nullptr && initqt()) {
                uint16_t delay = idleall();
                // The list is checked again, since idleall may have closed the last player. The
                // timer then lapses, and prepare starts it with the next opened movie.
                if (KXplayers != nullptr && KXeventloop != nullptr)
                    KXeventloop->addtimer(this, KXM_internal2, delay);
            }
            return;
        }
        KXControl::timer(mess, params);
        return;
    }
    if (mess == KXM_internal) {
        // The template player while recording: the input's samples are gathered every second.
        if (this == KXtemplateplayer && isrecording()) {
            handlerecord();
            if (KXeventloop != nullptr)
                KXeventloop->addtimer(this, KXM_internal, 1000);
            return;
        }
        if (state & CS_PL_PREPARED)
            checktimes();
        return;
    }
    // The text is compared here, not the pointer, because post queues a copy of the message name.
    if (mess != nullptr && strcmp(mess, KXM_play_stopped) == 0) {
        state |= CS_PL_PAUSED;
        if (buffer != nullptr)
            redrawme(rect, false);
        // playstop puts a disposable player on the deletion list, so the message is not passed on
        // to the base class.
        if (disposable) {
            playstop();
            return;
        }
        KXControl::timer(mess, params);
        return;
    }
    if (mess != nullptr && strcmp(mess, KXM_play_paused) == 0) {
        state |= CS_PL_PAUSED;
        if (buffer != nullptr)
            redrawme(rect, false);
    }
    KXControl::timer(mess, params);
}
