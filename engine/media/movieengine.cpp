// The choice of movie engine, the engine without movies and the scripted engine.
#include "movieengine.h"

#include "osservices.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Picks the movie engine in use and supplies two engines that need no media library. KXME_engine
// makes an engine when none is set and keeps it in current, trying the environment's choice, then
// FFmpeg, then the engine without movies, so its callers get a non-null pointer. The scripted
// engine parses a name or a small file into duration, scale, size and tracks and builds a movie
// from them. That movie counts no ticks: idle works the time out from KXME_clock and the point
// where the movie was last started or moved.
std::function<double()> KXME_clock = [] { return KXS_time(); };

namespace
{

// Owns the engine; a pointer handed out by KXME_engine is good only until KXME_setengine replaces
// it.
std::unique_ptr<KXMovieEngine> current;

class KXNoMovies : public KXMovieEngine
{
  public:
    bool available() override { return false; }
    std::string getversion() override { return "0.0"; }
    std::unique_ptr<KXMovieSource> open(const std::string &, std::string &error) override
    {
        error = "not available";
        return nullptr;
    }
};

// A synthetic movie: time advances with the clock at the rate while playing; each frame is one
// colour that changes with the time, so that drawing can be checked.
class KXScriptedMovie : public KXMovieSource
{
  public:
    KXScriptedMovie(int32_t duration, int32_t scale, uint32_t width, uint32_t height,
                    std::vector<KXMovieTrack> tracks)
        : duration(duration), scale(scale), width(width), height(height), tracks(std::move(tracks))
    {
    }
    uint32_t getwidth() override { return hasvideo() ? width : 0; }
    uint32_t getheight() override { return hasvideo() ? height : 0; }
    int32_t gettimescale() override { return scale; }
    int32_t getduration() override { return duration; }
    int32_t getcurrenttime() override { return time; }
    void setcurrenttime(int32_t t) override
    {
        time = t < 0 ? 0 : t > duration ? duration : t;
        // since and from belong together: the movie stood at from when the clock read since.
        // Setting one without the other would make the next idle jump.
        since = KXME_clock();
        from = time;
    }
    double getrate() override { return rate; }
    void setrate(double r) override
    {
        // Brings the time up to now at the old rate; without it the stretch played since the last
        // idle would be lost when from is set below.
        idle();
        rate = r;
        since = KXME_clock();
        from = time;
    }
    void setlooping(bool on) override { looping = on; }
    void idle() override
    {
        if (rate == 0.0)
            return;
        double now = KXME_clock();
        // With scale 600, from 0 and rate 2, half a second on the clock gives 600 units.
        double t = from + (now - since) * rate * scale;
        bool forward = rate > 0.0;
        if (forward ? t >= duration : t <= 0.0) {
            if (looping && duration > 0) {
                double span = double(duration);
                // With a duration of 100, 230 wraps to 30, and -30 stays -30 in fmod and becomes
                // 70 below. from and since are left alone, so later calls wrap the same running
                // total and no rounding piles up.
                t = std::fmod(t, span);
                if (t < 0.0)
                    t += span;
                time = int32_t(t);
                return;
            }
            time = forward ? duration : 0;
            rate = 0.0;
            from = time;
            since = now;
            return;
        }
        time = int32_t(t);
    }
    std::vector<KXMovieTrack> gettracks() override { return tracks; }
    bool settrackenabled(uint32_t id, bool on) override
    {
        for (KXMovieTrack &t : tracks)
            if (t.id == id) {
                t.enabled = on;
                return true;
            }
        return false;
    }
    void setvolume(uint16_t v) override { volume = v; }
    uint16_t getvolume() override { return volume; }
    const KXMovieFrame *getframe() override
    {
        // Disabling the last enabled video track makes the size 0 and the frame null together, as
        // all three ask hasvideo.
        if (!hasvideo())
            return nullptr;
        frame.width = width;
        frame.height = height;
        // Widened to 64 bits because time * 255 can pass the 32-bit range; a duration of 0 gives
        // shade 0 instead of a division by zero.
        uint32_t shade = duration > 0 ? uint32_t(int64_t(time) * 255 / duration) : 0;
        // Red rises and blue falls with the time: at 300 of 600 the shade is 127 and each pixel is
        // 0xFF7F0080.
        frame.pixels.assign(size_t(width) * height, 0xFF000000u | shade << 16 | (255 - shade));
        return &frame;
    }

  private:
    bool hasvideo() const
    {
        for (const KXMovieTrack &t : tracks)
            if (t.kind == "video" && t.enabled)
                return true;
        return false;
    }

    int32_t duration, scale;
    uint32_t width, height;
    std::vector<KXMovieTrack> tracks;
    int32_t time = 0;
    double rate = 0.0;
    double since = 0.0;
    double from = 0.0;
    bool looping = false;
    uint16_t volume = 255;
    KXMovieFrame frame;
};

class KXScriptedMovies : public KXMovieEngine
{
  public:
    bool available() override { return true; }
    std::string getversion() override { return "1.0.0"; }
    std::unique_ptr<KXMovieSource> open(const std::string &name, std::string &error) override
    {
        // A path's last part describes the movie (players resolve names as paths), or a small
        // file whose first line is "scripted movie " and the description (movies the play
        // command writes to temporary files).
        size_t slash = name.rfind('/');
        std::string description = slash == std::string::npos ? name : name.substr(slash + 1);
        if (description.find(',') == std::string::npos) {
            // Opened by the whole name, not its last part. A file that cannot be read leaves text
            // empty, so the description stays without a comma and is refused below as a single
            // part.
            std::ifstream file(name, std::ios::binary);
            char head[256];
            file.read(head, sizeof head);
            std::string text(head, size_t(file.gcount()));
            static const std::string mark = "scripted movie ";
            if (text.compare(0, mark.size(), mark) == 0)
                description = text.substr(mark.size(), text.find('\n') == std::string::npos
                                                           ? std::string::npos
                                                           : text.find('\n') - mark.size());
        }
        std::vector<std::string> parts;
        std::stringstream in(description);
        std::string part;
        while (std::getline(in, part, ','))
            parts.push_back(part);
        long duration = 0, scale = 0, width = 320, height = 240;
        std::string kinds = "video";
        char *end = nullptr;
        // Three parts are refused, since a width needs its height.
        bool ok = parts.size() == 2 || parts.size() == 4 || parts.size() == 5;
        if (ok) {
            duration = strtol(parts[0].c_str(), &end, 10);
            // The strict upper bound also refuses a number too large for strtol where long has 32
            // bits, as it then returns 0x7FFFFFFF.
            ok = *end == '\0' && duration >= 0 && duration < 0x7FFFFFFF;
            scale = strtol(parts[1].c_str(), &end, 10);
            ok = ok && *end == '\0' && scale > 0 && scale < 0x7FFFFFFF;
        }
        if (ok && parts.size() >= 4) {
            width = strtol(parts[2].c_str(), &end, 10);
            ok = *end == '\0' && width >= 0 && width <= 4096;
            height = strtol(parts[3].c_str(), &end, 10);
            ok = ok && *end == '\0' && height >= 0 && height <= 4096;
        }
        if (ok && parts.size() == 5)
            kinds = parts[4];
        if (!ok) {
            error = "not a movie";
            return nullptr;
        }
        std::vector<KXMovieTrack> tracks;
        std::stringstream list(kinds);
        while (std::getline(list, part, '+')) {
            KXMovieTrack t;
            // Ids count from 1 in list order: "video+audio" gives video 1 and audio 2.
            t.id = uint32_t(tracks.size() + 1);
            t.kind = part;
            t.handler = part == "video"   ? "Video Media Handler"
                        : part == "audio" ? "Sound Media Handler"
                                          : "Text Media Handler";
            t.duration = uint32_t(duration);
            tracks.push_back(t);
        }
        return std::make_unique<KXScriptedMovie>(int32_t(duration), int32_t(scale), uint32_t(width),
                                                 uint32_t(height), std::move(tracks));
    }
};

} // namespace

std::unique_ptr<KXMovieEngine> KXME_none()
{
    return std::make_unique<KXNoMovies>();
}

std::unique_ptr<KXMovieEngine> KXME_scripted()
{
    return std::make_unique<KXScriptedMovies>();
}

// Null for an unknown name, and also for "ffmpeg" when that engine cannot be made.
std::unique_ptr<KXMovieEngine> KXME_make(const std::string &name)
{
    if (name == "none")
        return KXME_none();
    if (name == "scripted")
        return KXME_scripted();
    if (name == "ffmpeg")
        return KXME_ffmpeg();
    return nullptr;
}

KXMovieEngine *KXME_engine()
{
    if (current == nullptr) {
        const char *choice = getenv("KX_MOVIE");
        if (choice != nullptr && *choice != '\0')
            current = KXME_make(choice);
        // Reached with no choice, an unknown one or one that could not be made, so a mistyped
        // KX_MOVIE still ends with a working engine.
        if (current == nullptr)
            current = KXME_ffmpeg();
        if (current == nullptr)
            current = KXME_none();
    }
    return current.get();
}

void KXME_setengine(std::unique_ptr<KXMovieEngine> engine)
{
    // With null, the next KXME_engine call reads KX_MOVIE again.
    current = std::move(engine);
}
