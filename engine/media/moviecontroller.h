// KXMovieController: the movie controller a player runs its movie through. It owns the open movie
// (a KXMovieSource), keeps the selection, looping, play-selection, badge and key settings, draws
// the movie's frame and its controller bar (a play button and a time track with the selection)
// into a context, and answers clicks and keys on the bar. Every action, whether a caller asks
// for it or the controller does it by itself (the movie reaching its end, a click on the bar),
// goes first to the filter, which may swallow it.
#pragma once

#include "geometry.h"
#include "movieengine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class KXContext;
struct drawable;

// The controller's actions, by number.
enum MC_action : uint16_t {
    MC_DRAW = 2,
    MC_ACTIVATE = 3,
    MC_DEACTIVATE = 4,
    MC_PLAY = 8,                    // value: the rate (0 stops)
    MC_GOTO_TIME = 12,              // value: the time
    MC_SET_VOLUME = 14,             // value: 0..255
    MC_GET_VOLUME = 15,             // answers the volume
    MC_STEP = 18,                   // value: 0 one frame forward, -1 one frame back
    MC_SET_LOOPING = 21,            // value: 0 or 1
    MC_SET_SELECTION_BEGIN = 29,    // value: the time
    MC_SET_SELECTION_DURATION = 30, // value: the duration (negative: back from the begin)
    MC_SET_KEYS_ENABLED = 32,
    MC_SET_PLAY_SELECTION = 34,
    MC_SET_USE_BADGE = 36,
    MC_MOVIE_CLICK = 45,
    MC_SUSPEND = 46,
    MC_RESUME = 47,
    MC_SET_DRAG_ENABLED = 52,
    MC_GET_SELECTION_BEGIN = 53,    // answers the begin
    MC_GET_SELECTION_DURATION = 54, // answers the duration
    MC_PREROLL_AND_PLAY = 55,       // value: the rate
    MC_SHOW_MESSAGE_STRING = 68,    // text: the message
};

// An action's argument: a number, or a text for MC_SHOW_MESSAGE_STRING. Actions that answer put
// the answer into value.
struct KXMCParam {
    double value = 0.0;
    std::string text;
};

// The height of the controller bar.
const uint16_t KX_MC_BAR_HEIGHT = 16;

class KXMovieController
{
  public:
    explicit KXMovieController(std::unique_ptr<KXMovieSource> movie);
    ~KXMovieController();
    KXMovieController(const KXMovieController &) = delete;
    KXMovieController &operator=(const KXMovieController &) = delete;

    KXMovieSource *getmovie() { return movie.get(); }

    // Called for every action before it is done; true swallows it.
    std::function<bool(uint16_t action, KXMCParam &param)> filter;
    // Called while the movie plays, for every span of movie time it went through: from (not
    // included) to to (included), forward or backward.
    std::function<void(int32_t from, int32_t to)> passed;

    // Runs the action through the filter, then does it. 0, or -50 for an action unknown or not
    // allowed.
    int32_t doaction(uint16_t action, KXMCParam &param);
    int32_t doaction(uint16_t action, double value = 0.0)
    {
        KXMCParam p;
        p.value = value;
        return doaction(action, p);
    }

    // Gives the movie its time: the time moves on, the callbacks' spans are reported, a movie
    // that stopped by itself (its end, or the end of the selection) is announced as a play
    // action with rate 0.
    void idle();
    // After the movie was changed directly (stopped, moved): a movie that stopped is announced
    // as idle does.
    void moviechanged();
    bool isplaying() const { return playing; }

    // Where the controller lies: the movie's box and the bar below it when the bar is visible.
    // flags 2 scales the movie to fit what the bar leaves, 3 puts it top-left.
    void position(const KXRectangle &rect, uint32_t flags);
    const KXRectangle &getrect() const { return rect; }
    // The bar's rectangle (empty when it is hidden).
    KXRectangle getbarrect() const;
    KXRectangle getmovierect() const;
    void setvisible(bool on) { visible = on; }
    bool getvisible() const { return visible; }
    void setediting(bool on) { editing = on; }
    bool getbadge() const { return badge; }
    bool getlooping() const { return looping; }
    bool getplayselection() const { return playselection; }
    int32_t getselectionbegin() const { return selbegin; }
    int32_t getselectionduration() const { return selduration; }

    // Draws the frame at the current time and the bar (or the badge) into the context, with
    // (x, y) the top-left of the controller's rectangle.
    void draw(KXContext *context, int16_t x, int16_t y);
    // A mouse press or release at (x, y) in the controller's coordinates (its rectangle's
    // top-left is 0, 0); true when the controller used it.
    bool click(bool down, int16_t x, int16_t y, uint16_t modifiers);
    // A key: Space and Return play or pause, the Left and Right arrows (28, 29) step; true when
    // the controller used it.
    bool key(uint8_t character, uint16_t modifiers);

    // The movie time the bar's track shows at x (controller coordinates).
    int32_t timeat(int16_t x) const;

  private:
    // One frame's length in movie time.
    int32_t frametime();
    // The movie stopped by itself or was stopped: the filter hears a play action with rate 0.
    void noticestop();
    // Stops a movie that plays past the end of the selection it plays.
    bool selectionend(int32_t time, double rate);

    std::unique_ptr<KXMovieSource> movie;
    KXRectangle rect{0, 0, 0, 0};
    uint32_t posflags = 3;
    bool visible = true;
    bool editing = false;
    bool badge = false;
    bool looping = false;
    bool playselection = false;
    bool keysenabled = false;
    bool dragenabled = true;
    bool playing = false; // the movie played at the last look
    bool started = false; // no idle since the movie started
    bool pressed = false; // the bar's play button is held down
    int32_t lasttime = 0;
    int32_t selbegin = 0;
    int32_t selduration = 0;
    drawable *pixmap = nullptr; // the frame at the movie box's size
};
