// The movie controller: its actions through the filter, the movie's time and its end, the
// selection a movie plays, the frame and the bar drawn into a context, and clicks and keys on
// the bar.
#include "moviecontroller.h"

#include "context.h"
#include "pixmap.h"

#include <algorithm>

namespace
{

void solid(KXContext *context, uint32_t rgb)
{
    KXColor c{};
    c.pixel = rgb;
    // Multiplying by 257 spreads an 8-bit channel over 16 bits: 0xDD becomes 0xDDDD, and 255
    // becomes 65535.
    c.red = uint16_t((rgb >> 16 & 0xFF) * 257);
    c.green = uint16_t((rgb >> 8 & 0xFF) * 257);
    c.blue = uint16_t((rgb & 0xFF) * 257);
    context->setforeground(c);
    context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
}

// A number as movie time: whole, within 0 .. 2^31-1 (NaN is 0).
int32_t movietime(double v)
{
    // The test is written as a negation because every ordered comparison with NaN is false, which
    // sends NaN here together with zero and the negatives.
    if (!(v > 0.0))
        return 0;
    // The limit is applied before the cast, since converting a double that does not fit an int32_t
    // is undefined.
    return v >= 2147483647.0 ? 2147483647 : int32_t(v);
}

// The bar's parts: the play button is its first square, the track runs from there to 4 pixels
// before its end.
const int16_t TRACK_LEFT = KX_MC_BAR_HEIGHT + 4;
const int16_t TRACK_RIGHT_GAP = 4;

} // namespace

KXMovieController::KXMovieController(std::unique_ptr<KXMovieSource> source) : movie(std::move(source))
{
    // The source has been moved from by now, so the time is read through movie, which must not be
    // null.
    lasttime = movie->getcurrenttime();
}

KXMovieController::~KXMovieController()
{
    if (pixmap != nullptr)
        KXG_pixmap_destroy(pixmap);
}

int32_t KXMovieController::frametime()
{
    // A movie that reports no frame time counts as having frames of 1, so that MC_STEP still has a
    // distance to move.
    int32_t t = movie->getframetime();
    return t > 0 ? t : 1;
}

int32_t KXMovieController::doaction(uint16_t action, KXMCParam &param)
{
    // The filter sees the action first and can swallow it by returning true. It gets the parameter
    // by reference, so it can also change the value that the code below uses or supply the answer
    // to a getter.
    if (filter && filter(action, param))
        return 0;
    switch (action) {
    // These have no effect of their own here; they pass through so that the filter can react to
    // them.
    case MC_DRAW:
    case MC_ACTIVATE:
    case MC_DEACTIVATE:
    case MC_MOVIE_CLICK:
    case MC_SUSPEND:
    case MC_RESUME:
    case MC_SHOW_MESSAGE_STRING:
        return 0;
    case MC_PLAY: {
        double rate = param.value;
        if (rate != 0.0) {
            int32_t t = movie->getcurrenttime();
            int32_t duration = movie->getduration();
            // A selection being played takes precedence over the movie's own ends. With begin 100
            // and duration 50, forward play from 30 or from 150 starts at 100, and backward play
            // from 30 starts at 150.
            if (playselection && selduration > 0) {
                // Playing the selection starts inside it.
                if (t < selbegin || t >= selbegin + selduration)
                    movie->setcurrenttime(rate > 0 ? selbegin : selbegin + selduration);
            } else if (rate > 0 && t >= duration) {
                // Forward play at the end starts over, as there would be nothing left to play.
                movie->setcurrenttime(0);
            } else if (rate < 0 && t <= 0) {
                movie->setcurrenttime(duration);
            }
        }
        movie->setrate(rate);
        playing = rate != 0.0;
        // The next idle must count the start time itself as passed, and lasttime is read only
        // after any jump above so that the jump is not reported as played.
        started = playing;
        lasttime = movie->getcurrenttime();
        return 0;
    }
    case MC_GOTO_TIME: {
        double d = param.value;
        int32_t duration = movie->getduration();
        // Times past the end stop at the duration, while negative times become 0 in movietime.
        int32_t t = std::min(movietime(d), duration);
        movie->setcurrenttime(t);
        lasttime = movie->getcurrenttime();
        return 0;
    }
    case MC_SET_VOLUME:
        movie->setvolume(uint16_t(std::clamp(param.value, 0.0, 255.0)));
        return 0;
    case MC_GET_VOLUME:
        param.value = movie->getvolume();
        return 0;
    case MC_STEP: {
        // Stepping stops the movie first, so that the time read below no longer runs on under it.
        if (playing)
            doaction(MC_PLAY, 0.0);
        int32_t t = movie->getcurrenttime();
        // Only the sign of the value matters: below zero goes back one frame, zero or more goes
        // forward one. At time 100 with frames of 20 that gives 80 or 120.
        doaction(MC_GOTO_TIME, param.value < 0 ? double(t) - frametime() : double(t) + frametime());
        return 0;
    }
    case MC_SET_LOOPING:
        looping = param.value != 0.0;
        // While a selection plays, the movie's own looping stays off because selectionend does the
        // looping between the selection's ends. The result depends on looping, playselection and
        // selduration, so each action that changes one of them sets it again.
        movie->setlooping(looping && !(playselection && selduration > 0));
        return 0;
    case MC_SET_SELECTION_BEGIN:
        // The duration is left alone, so setting the begin moves the whole selection.
        selbegin = movietime(param.value);
        return 0;
    case MC_SET_SELECTION_DURATION:
        // A negative duration selects backwards: with begin 100, -30 gives begin 70 and duration
        // 30, and -150 gives begin 0 and duration 100.
        if (param.value < 0) {
            // Back from the begin, no further than the movie's start.
            int32_t back = std::min(movietime(-param.value), selbegin);
            selbegin -= back;
            selduration = back;
        } else
            selduration = movietime(param.value);
        movie->setlooping(looping && !(playselection && selduration > 0));
        return 0;
    case MC_SET_KEYS_ENABLED:
        keysenabled = param.value != 0.0;
        return 0;
    case MC_SET_PLAY_SELECTION:
        playselection = param.value != 0.0;
        movie->setlooping(looping && !(playselection && selduration > 0));
        return 0;
    case MC_SET_USE_BADGE:
        badge = param.value != 0.0;
        return 0;
    case MC_SET_DRAG_ENABLED:
        dragenabled = param.value != 0.0;
        return 0;
    case MC_GET_SELECTION_BEGIN:
        param.value = selbegin;
        return 0;
    case MC_GET_SELECTION_DURATION:
        param.value = selduration;
        return 0;
    case MC_PREROLL_AND_PLAY:
        return doaction(MC_PLAY, param.value);
    default:
        return -50;
    }
}

// Returns true only when it has stopped the movie at an end of the selection; a loop back to the
// other end returns false because play goes on.
bool KXMovieController::selectionend(int32_t time, double rate)
{
    if (!playselection || selduration <= 0 || rate == 0.0)
        return false;
    int32_t end = selbegin + selduration;
    bool past = rate > 0 ? time >= end : time <= selbegin;
    if (!past)
        return false;
    if (looping) {
        // The time past the end goes on from the other end.
        int32_t over = rate > 0 ? time - end : selbegin - time;
        // With begin 100 and duration 50, forward play that reached 165 is 15 over and goes on at
        // 115; backward play at 90 goes on at 140. The remainder covers an overrun longer than the
        // selection itself.
        movie->setcurrenttime(rate > 0 ? selbegin + over % selduration : end - over % selduration);
        // The movie may have stopped by itself when the selection reaches to its end, so the rate
        // is given back to keep the loop going.
        if (movie->getrate() == 0.0)
            movie->setrate(rate);
        return false;
    }
    movie->setrate(0.0);
    // Play usually overshoots between two idle calls, so the time is put back exactly on the
    // selection's edge.
    movie->setcurrenttime(rate > 0 ? end : selbegin);
    return true;
}

void KXMovieController::idle()
{
    if (!playing)
        return;
    // The rate is taken before the movie advances, because a movie that reaches its end may have a
    // rate of 0 afterwards and the direction would be lost.
    double rate = movie->getrate();
    movie->idle();
    int32_t t = movie->getcurrenttime();
    // A span given to passed leaves out its first time and includes its last. A forward start at 0
    // is therefore widened to begin at -1, so that time 0 is reported too.
    int32_t from = lasttime;
    // The first span after a start includes the time the movie started at.
    if (started)
        from = rate > 0 ? from - 1 : from + 1;
    started = false;
    if (t != from && passed) {
        // A looping movie that started over went through the rest of the movie and the part
        // from its other end.
        if (rate > 0 && t < from) {
            // With duration 1000, going from 990 round to 20 reports 990 to 1000 and then -1 to
            // 20, where the -1 makes time 0 count. Backwards, duration + 1 does the same for the
            // last time.
            passed(from, movie->getduration());
            passed(-1, t);
        } else if (rate < 0 && t > from) {
            passed(from, 0);
            passed(movie->getduration() + 1, t);
        } else
            passed(from, t);
    }
    lasttime = t;
    if (selectionend(t, rate))
        lasttime = movie->getcurrenttime();
    // This catches both a movie that ran out by itself and one that selectionend has just stopped.
    if (movie->getrate() == 0.0)
        noticestop();
}

void KXMovieController::moviechanged()
{
    // Brings the controller in line with a movie whose time or rate was changed without doaction.
    // Taking over the time keeps a jump from being reported by idle as time played through.
    lasttime = movie->getcurrenttime();
    if (playing && movie->getrate() == 0.0)
        noticestop();
    else if (!playing && movie->getrate() != 0.0)
        playing = started = true;
}

void KXMovieController::noticestop()
{
    // The state changes before the filter is told, so a filter that looks at the controller finds
    // it stopped. The filter is called directly and its answer ignored, since the movie has
    // already stopped and cannot be kept playing by refusing.
    playing = false;
    KXMCParam p;
    p.value = 0.0;
    if (filter)
        filter(MC_PLAY, p);
}

void KXMovieController::position(const KXRectangle &r, uint32_t flags)
{
    rect = r;
    posflags = flags;
}

KXRectangle KXMovieController::getbarrect() const
{
    if (!visible)
        return KXRectangle{rect.x, rect.y, 0, 0};
    // A box lower than the bar goes to the bar entirely, and getmovierect then leaves the movie a
    // height of 0.
    uint16_t h = std::min<uint16_t>(rect.height, KX_MC_BAR_HEIGHT);
    return KXRectangle{rect.x, int16_t(rect.y + rect.height - h), rect.width, h};
}

KXRectangle KXMovieController::getmovierect() const
{
    KXRectangle m = rect;
    if (visible)
        m.height = rect.height > KX_MC_BAR_HEIGHT ? uint16_t(rect.height - KX_MC_BAR_HEIGHT) : 0;
    return m;
}

int32_t KXMovieController::timeat(int16_t x) const
{
    // Here x counts from the controller's left edge. On a track 200 wide with duration 1000, a
    // point 50 into the track is time 250; points off either end give 0 or the duration.
    int32_t track = int32_t(rect.width) - TRACK_LEFT - TRACK_RIGHT_GAP;
    int32_t duration = movie->getduration();
    if (track <= 0 || duration <= 0)
        return 0;
    int32_t at = std::clamp(int32_t(x) - TRACK_LEFT, 0, track);
    // The product is formed in 64 bits because a long movie's duration times a pixel position can
    // exceed 32.
    return int32_t(int64_t(at) * duration / track);
}

void KXMovieController::draw(KXContext *context, int16_t x, int16_t y)
{
    // Only the sizes come from the controller's rectangle; x and y say where its top-left corner
    // lies in this context.
    KXRectangle m = getmovierect();
    m.x = x;
    m.y = y;
    const KXMovieFrame *frame = movie->getframe();
    if (frame != nullptr && m.width > 0 && m.height > 0 && frame->width > 0 && frame->height > 0 &&
        frame->pixels.size() >= size_t(frame->width) * frame->height) {
        // The frame scaled to the movie's box (nearest pixel), through a pixmap kept while the
        // box keeps its size.
        KXSurface *surface = KXG_pixmap_surface(pixmap);
        if (surface == nullptr || surface->width != m.width || surface->height != m.height) {
            if (pixmap != nullptr)
                KXG_pixmap_destroy(pixmap);
            pixmap = KXG_pixmap_create(m.width, m.height, 32);
            surface = KXG_pixmap_surface(pixmap);
        }
        // If no pixmap could be made, the frame is skipped and the bar is still drawn.
        if (surface != nullptr && surface->pixels != nullptr) {
            // The source column of each target column is worked out once for all rows: a frame 8
            // wide in a box 4 wide uses columns 0, 2, 4 and 6.
            std::vector<uint32_t> columns(m.width);
            for (uint32_t c = 0; c < m.width; c++)
                columns[c] = uint32_t(uint64_t(c) * frame->width / m.width);
            for (uint32_t r = 0; r < m.height; r++) {
                const uint32_t *src =
                    frame->pixels.data() + size_t(uint64_t(r) * frame->height / m.height) * frame->width;
                uint32_t *dst = surface->row(r);
                for (uint32_t c = 0; c < m.width; c++)
                    dst[c] = src[columns[c]] | 0xFF000000u;
            }
            context->copyarea(pixmap, uint32_t(m.x), uint32_t(m.y), 0, 0, m.width, m.height);
        }
    }
    if (!visible) {
        // The badge: a small box at the movie's bottom-left that opens the bar.
        if (badge && rect.width >= 12 && rect.height >= 12) {
            KXRectangle b{int16_t(x + 2), int16_t(y + rect.height - 12), 10, 10};
            solid(context, 0xDDDDDD);
            context->fillrect(b);
            solid(context, 0x404040);
            context->drawrect(b);
        }
        return;
    }
    KXRectangle bar = getbarrect();
    bar.x = x;
    bar.y = int16_t(y + rect.height - bar.height);
    if (bar.width == 0 || bar.height == 0)
        return;
    solid(context, 0xDDDDDD);
    context->fillrect(bar);
    solid(context, 0x808080);
    context->drawrect(bar);
    // The play button: a triangle while stopped, two bars while playing.
    int16_t bx = bar.x, by = bar.y;
    uint16_t side = std::min<uint16_t>(bar.height, KX_MC_BAR_HEIGHT);
    solid(context, pressed ? 0x808080 : 0xBBBBBB);
    context->fillrect(KXRectangle{int16_t(bx + 1), int16_t(by + 1), uint16_t(side - 2), uint16_t(side - 2)});
    solid(context, 0x000000);
    // Smaller buttons stay blank, since the symbols are sized by subtraction and side - 8 would
    // wrap round as an unsigned height below 8.
    if (side >= 12) {
        if (playing) {
            context->fillrect(KXRectangle{int16_t(bx + 4), int16_t(by + 4), 3, uint16_t(side - 8)});
            context->fillrect(KXRectangle{int16_t(bx + side - 7), int16_t(by + 4), 3, uint16_t(side - 8)});
        } else {
            KXPoint tri[3] = {{int16_t(bx + 5), int16_t(by + 3)},
                              {int16_t(bx + 5), int16_t(by + side - 3)},
                              {int16_t(bx + side - 3), int16_t(by + side / 2)}};
            context->fillpolygon(tri, 3);
        }
    }
    // The track, the selection on it while editing, and the thumb at the current time.
    int32_t track = int32_t(bar.width) - TRACK_LEFT - TRACK_RIGHT_GAP;
    int32_t duration = movie->getduration();
    if (track <= 0)
        return;
    int16_t mid = int16_t(by + bar.height / 2);
    solid(context, 0x808080);
    context->fillrect(KXRectangle{int16_t(bx + TRACK_LEFT), int16_t(mid - 1), uint16_t(track), 2});
    // The reverse of timeat, from a time to a position on the track. Times outside the movie are
    // held at the track's ends, and a movie without duration puts everything at the left.
    auto xat = [&](int64_t t) {
        if (duration <= 0)
            return int16_t(bx + TRACK_LEFT);
        return int16_t(bx + TRACK_LEFT + std::clamp<int64_t>(t, 0, duration) * track / duration);
    };
    if (editing && selduration > 0) {
        int16_t s0 = xat(selbegin), s1 = xat(int64_t(selbegin) + selduration);
        solid(context, 0x3060C0);
        // A selection shorter than one pixel is still drawn 1 wide so that it can be seen.
        context->fillrect(KXRectangle{s0, int16_t(mid - 3), uint16_t(std::max(1, s1 - s0)), 6});
    }
    int16_t tx = xat(movie->getcurrenttime());
    solid(context, 0x000000);
    context->fillrect(
        KXRectangle{int16_t(tx - 2), int16_t(by + 3), 5, uint16_t(bar.height > 6 ? bar.height - 6 : 1)});
}

bool KXMovieController::click(bool down, int16_t x, int16_t y, uint16_t modifiers)
{
    KXRectangle bar = getbarrect();
    // The click is relative to the controller's corner, but getbarrect includes the controller's
    // position, so that is taken out.
    int16_t bartop = int16_t(bar.y - rect.y);
    if (!visible || bar.height == 0 || y < bartop || y >= bartop + bar.height || x < 0 || x >= rect.width) {
        // Letting go outside the bar cancels a press on the play button without playing or
        // stopping.
        if (!down)
            pressed = false;
        KXMCParam p;
        if (down)
            doaction(MC_MOVIE_CLICK, p);
        return false;
    }
    if (x < KX_MC_BAR_HEIGHT) {
        if (down) {
            // The button acts on release: the press is only noted, and play toggles if the release
            // is over the button as well.
            pressed = true;
        } else if (pressed) {
            pressed = false;
            doaction(MC_PLAY, playing ? 0.0 : 1.0);
        }
        return true;
    }
    pressed = false;
    // The track acts on the press, so its release is taken without doing anything.
    if (!down)
        return true;
    int32_t t = timeat(x);
    if (editing && (modifiers & 0x200) != 0) {
        // Shift extends the selection from the current time to the click.
        int32_t now = movie->getcurrenttime();
        // The current time was saved first because the jump below changes it. The begin is set
        // before the duration: from 300 with a click at 120, the selection becomes begin 120 and
        // duration 180.
        doaction(MC_SET_SELECTION_BEGIN, double(std::min(now, t)));
        doaction(MC_SET_SELECTION_DURATION, double(std::abs(t - now)));
    }
    if (playing)
        doaction(MC_PLAY, 0.0);
    doaction(MC_GOTO_TIME, double(t));
    return true;
}

// Returns false for a key it does not use, or while keys are disabled, so the caller can pass it
// on.
bool KXMovieController::key(uint8_t character, uint16_t)
{
    if (!keysenabled)
        return false;
    switch (character) {
    case ' ':
    case 13:
    case 3:
        doaction(MC_PLAY, playing ? 0.0 : 1.0);
        return true;
    case 28:
        doaction(MC_STEP, -1.0);
        return true;
    case 29:
        // Zero steps forward, because MC_STEP goes back only for values below zero.
        doaction(MC_STEP, 0.0);
        return true;
    default:
        return false;
    }
}
