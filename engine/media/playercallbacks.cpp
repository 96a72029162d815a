// What happens to a player's movie, turned into the player's state and messages: the time check,
// the controller's action filter and the script's callbacks at chosen movie times.
#include "player.h"

#include "eventloop.h"
#include "messagenames.h"
#include "moviecontroller.h"
#include "movieengine.h"
#include "util.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A number as a time of the player's fields: whole, within 0 .. 2^32-1 (NaN is 0).
uint32_t fieldtime(double v)
{
    // NaN fails v > 0.0, so the negated test catches it together with zero and the negatives,
    // before it can reach the cast.
    if (!(v > 0.0))
        return 0;
    // The cast drops the fraction, so 12.9 becomes 12. The cap comes first because converting a
    // double outside the range of uint32_t is undefined.
    return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

// One script callback: its player (null when the slot is free), its message and parameter, the
// movie time and time scale it fires at, and whether it is armed and has fired since.
struct KXPlayerCallback {
    KXPlayer *player = nullptr;
    std::string message;
    std::string param;
    int32_t time = 0;
    int32_t scale = 0;
    bool armed = false;
    bool fired = false;
};

// The callbacks of every player; free slots are used again first.
std::vector<KXPlayerCallback> callbacktable;

} // namespace

// Polls the controller and compares its answers with the fields. Each field is stored before its
// message goes out, so a later check that finds the same values stays silent.
void KXPlayer::checktimes()
{
    if ((state & CS_NO_MESSAGES) || controller == nullptr)
        return;
    KXMCParam begin;
    controller->doaction(MC_GET_SELECTION_BEGIN, begin);
    if (begin.value != 0.0) {
        uint32_t b = fieldtime(begin.value);
        bool changed = b != starttime;
        starttime = b;
        KXMCParam duration;
        controller->doaction(MC_GET_SELECTION_DURATION, duration);
        // The controller reports a start and a length, while the fields hold a start and an end:
        // begin 600 with duration 300 gives an end of 900.
        uint32_t e = fieldtime(begin.value + duration.value);
        // One message covers both ends. The else branch is for a start that moved while the end
        // stayed put.
        if (e != endtime) {
            endtime = e;
            message(KXM_selection_changed);
        } else if (changed) {
            message(KXM_selection_changed);
        }
    }
    // Tested again because the controller is a member that may have gone while the selection
    // message was handled.
    if (controller == nullptr)
        return;
    int32_t t = controller->getmovie()->getcurrenttime();
    uint32_t now = t > 0 ? uint32_t(t) : 0;
    if (now != currenttime) {
        currenttime = now;
        std::string text = std::to_string(now);
        message(KXM_current_time_changed, KXString(text.c_str()));
    }
}

// Brings the fields, the paused bit and the armed callbacks in line with the action. Only the
// first group of cases can swallow one, and does so while the player is not interactive.
bool KXPlayer::filter(uint16_t action, KXMCParam &param)
{
    switch (action) {
    case MC_DEACTIVATE:
    case MC_MOVIE_CLICK:
    case MC_SUSPEND:
    case MC_RESUME:
        return !interactive;
    case MC_PLAY: {
        KXMovieSource *movie = controller != nullptr ? controller->getmovie() : nullptr;
        int32_t t = movie != nullptr ? movie->getcurrenttime() : 0;
        int32_t duration = movie != nullptr ? movie->getduration() : 0;
        // A nonzero value means the movie starts. At time 500 of 2000 the entries after 500 are
        // armed; at the end, from becomes 0 and arms them all.
        if (param.value != 0.0) {
            reloadcallbacks(false, t < duration ? t : 0);
            post(KXM_play_started);
            state &= ~(uint32_t)CS_PL_PAUSED;
        } else {
            state |= CS_PL_PAUSED;
            // Halting short of the end counts as paused, at the end as stopped. The paused bit is
            // set in both cases.
            post(t < duration ? KXM_play_paused : KXM_play_stopped);
        }
        return false;
    }
    case MC_GOTO_TIME: {
        double v = param.value;
        uint32_t t = fieldtime(v);
        if (t != currenttime) {
            currenttime = t;
            std::string text = std::to_string(t);
            message(KXM_current_time_changed, KXString(text.c_str()));
        }
        return false;
    }
    case MC_SET_SELECTION_BEGIN: {
        // While the player gives the controller its own selection the fields are the source.
        if (state & CS_NO_MESSAGES)
            return false;
        uint32_t b = fieldtime(param.value);
        if (b != starttime) {
            starttime = b;
            message(KXM_selection_changed);
        }
        return false;
    }
    case MC_SET_SELECTION_DURATION: {
        if (state & CS_NO_MESSAGES)
            return false;
        double v = param.value;
        // The duration may be negative, so it is clamped as a double and kept in a signed 64-bit
        // value; NaN becomes 0.
        int64_t d = !(v == v) ? 0 : int64_t(std::fmax(-4294967295.0, std::fmin(4294967295.0, v)));
        // An unchanged length sends no message. Both fields must be set first, as the unset marker
        // would give a meaningless difference.
        if (starttime != KX_PLAYER_UNSET && endtime != KX_PLAYER_UNSET &&
            d == int64_t(endtime) - int64_t(starttime))
            return false;
        uint32_t start = starttime == KX_PLAYER_UNSET ? 0 : starttime;
        if (d >= 0) {
            starttime = start;
            endtime = uint32_t(int64_t(start) + d);
        } else {
            // A negative duration selects backwards from the start: start 500 with -200 gives 300
            // to 500, and with -700 gives 0 to 500.
            endtime = start;
            int64_t s = int64_t(start) + d;
            starttime = s < 0 ? 0 : uint32_t(s);
        }
        message(KXM_selection_changed);
        return false;
    }
    case MC_SHOW_MESSAGE_STRING:
        post(KXM_qtdebugstr, param.text.c_str());
        return false;
    default:
        return false;
    }
}

// Each line reads "time,message parameter". Before the movie is prepared the lines are only
// checked, not stored. Entries are added without removing the player's earlier ones, so a
// reinstall needs deleteUserCallbacks first.
bool KXPlayer::installUserCallbacks()
{
    if (callbacks.empty())
        return true;
    const std::string text = callbacks;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lineend = text.find('\n', pos);
        if (lineend == std::string::npos)
            lineend = text.size();
        size_t comma = text.find(',', pos);
        // A comma past the line's end belongs to a later line, so a line without its own comma,
        // even a blank one, is malformed.
        if (comma == std::string::npos || comma > lineend)
            return false;
        std::string timetext = text.substr(pos, comma - pos);
        std::string rest = text.substr(comma + 1, lineend - comma - 1);
        size_t i = 0;
        while (i < rest.size() && isspace(uint8_t(rest[i])))
            i++;
        size_t j = i;
        while (j < rest.size() && !isspace(uint8_t(rest[j])))
            j++;
        std::string name = rest.substr(i, j - i);
        // "600,cue two words" gives the parameter "two words"; plain "600,cue" passes the time
        // text "600" instead.
        std::string param = j < rest.size() ? rest.substr(j + 1) : timetext;
        if ((state & CS_PL_PREPARED) && controller != nullptr) {
            KXPlayerCallback *slot = nullptr;
            for (KXPlayerCallback &c : callbacktable)
                if (c.player == nullptr) {
                    slot = &c;
                    break;
                }
            if (slot == nullptr) {
                callbacktable.emplace_back();
                slot = &callbacktable.back();
            }
            long t = strtol(timetext.c_str(), nullptr, 10);
            slot->player = this;
            slot->message = name;
            slot->param = param;
            slot->time = int32_t(t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : t);
            slot->scale = controller->getmovie()->gettimescale();
            slot->armed = false;
            slot->fired = false;
        }
        pos = lineend + 1;
    }
    // New entries go in unarmed; a from of 0 arms them all, whatever their time.
    reloadcallbacks(false, 0);
    return true;
}

void KXPlayer::reloadcallbacks(bool end, int32_t from)
{
    // The end of the movie needs no arming: the controller reports it whenever it comes.
    if (end)
        return;
    for (KXPlayerCallback &c : callbacktable) {
        if (c.player != this)
            continue;
        // The sign of from gives the direction: 500 arms times above 500, -500 arms times below
        // 500.
        c.armed = from == 0 || (from > 0 ? c.time > from : c.time < -from);
        c.fired = false;
    }
}

void KXPlayer::deleteUserCallbacks()
{
    for (KXPlayerCallback &c : callbacktable)
        if (c.player == this) {
            // Resetting the slot clears its player, which marks it free for reuse. The table does
            // not shrink, so the other entries keep their positions.
            c = KXPlayerCallback();
        }
}

void KXPlayer::passed(int32_t from, int32_t to)
{
    if (KXeventloop == nullptr)
        return;
    bool forward = to >= from;
    for (size_t i = 0; i < callbacktable.size(); i++) {
        KXPlayerCallback &c = callbacktable[i];
        if (c.player != this || !c.armed || c.fired)
            continue;
        // Leaving out from and including to makes adjoining spans fire an entry once: 100 belongs
        // to (0, 100], not to (100, 200]. Backwards the span is [to, from), and equal times match
        // nothing.
        bool inside = forward ? c.time > from && c.time <= to : c.time < from && c.time >= to;
        if (!inside)
            continue;
        // Disarmed before the message is queued, the entry stays quiet until reloadcallbacks arms
        // it again.
        c.fired = true;
        c.armed = false;
        KXeventloop->delaymessage(this, KXU_newcopy(c.message), KXU_newcopy(c.param));
    }
}
