// KXMovieEngine and KXMovieSource (an open movie): how players open and run movies. A movie has a natural
// size, a time scale (units per second), a duration and a current time in those units, a rate (1 normal
// speed, 0 stopped, negative backwards), tracks that can be enabled, a volume, and the frame at
// its current time. Three engines:
//   none      no movies: every open fails as "not available" (players take their neutral answers)
//   scripted  tests: a synthetic movie described by its file name, run on an injectable clock
//   ffmpeg    real files and URLs (built when the FFmpeg libraries are found)
// The environment variable KX_MOVIE chooses one at the first use (ffmpeg when built, else none).
// A movie only changes inside its idle call, on the engine's thread: decoding threads of an
// engine hand their frames over there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct KXMovieTrack {
    uint32_t id = 0;
    std::string kind;    // "video", "audio", "text"
    std::string handler; // the name of the track's media handler
    uint32_t offset = 0;
    uint32_t duration = 0;
    bool enabled = true;
};

// A frame: width x height pixels, 32-bit 0xAARRGGBB, row after row.
struct KXMovieFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};

class KXMovieSource
{
  public:
    virtual ~KXMovieSource() = default;
    virtual uint32_t getwidth() = 0;
    virtual uint32_t getheight() = 0;
    virtual int32_t gettimescale() = 0;
    virtual int32_t getduration() = 0;
    virtual int32_t getcurrenttime() = 0;
    virtual void setcurrenttime(int32_t t) = 0;
    virtual double getrate() = 0;
    // Starts (non-zero) or stops (0) the movie at its current time.
    virtual void setrate(double rate) = 0;
    // A playing movie that reached an end stops there, or with looping starts over.
    virtual void setlooping(bool on) = 0;
    // Advances the movie to the present: its time, its frame, and the end.
    virtual void idle() = 0;
    virtual std::vector<KXMovieTrack> gettracks() = 0;
    // False when no track has the id.
    virtual bool settrackenabled(uint32_t id, bool on) = 0;
    // 0..255.
    virtual void setvolume(uint16_t v) = 0;
    virtual uint16_t getvolume() = 0;
    // The frame at the current time, null when the movie shows nothing.
    virtual const KXMovieFrame *getframe() = 0;
    // The frames decoded but passed over unseen (a movie that could not keep up).
    virtual uint64_t getdropped() { return 0; }
    // One frame's length in movie time (a step); a thirtieth of a second unless the movie says.
    virtual int32_t getframetime()
    {
        int32_t scale = gettimescale();
        return scale >= 30 ? scale / 30 : 1;
    }
};

class KXMovieEngine
{
  public:
    virtual ~KXMovieEngine() = default;
    // False for the engine without movies.
    virtual bool available() = 0;
    // The version as "major.minor.patch"; "0.0" without movies.
    virtual std::string getversion() = 0;
    // Opens a file path or a URL; null when it cannot (error says why). A URL may be opened on
    // a thread of its own: setting cancel ends that open at its next check (it then fails).
    virtual std::unique_ptr<KXMovieSource> open(const std::string &name, std::string &error) = 0;
    std::atomic<bool> cancel{false};
};

KXMovieEngine *KXME_engine();
// Replaces the engine in use (tests); null gives the choice back to KX_MOVIE.
void KXME_setengine(std::unique_ptr<KXMovieEngine> engine);
std::unique_ptr<KXMovieEngine> KXME_make(const std::string &name);
std::unique_ptr<KXMovieEngine> KXME_none();
std::unique_ptr<KXMovieEngine> KXME_ffmpeg();

// The scripted engine. A movie's name (the last part of a path) describes it:
// "duration,timescale[,width,height[,tracks]]" with tracks a list of kinds separated by "+" ("video+audio");
// without size and tracks it is 320 x 240 with one video track. Its clock is the seconds of KXME_clock, which
// tests replace.
std::unique_ptr<KXMovieEngine> KXME_scripted();
extern std::function<double()> KXME_clock;
