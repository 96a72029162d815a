// The FFmpeg movie engine (built when the FFmpeg libraries are found): files and URLs opened with
// libavformat, video decoded with libavcodec on a thread of its own and converted with libswscale
// into 0xAARRGGBB frames at the movie's natural size, the sound decoded there too, resampled with
// libswresample into signed 16-bit big-endian samples and played through the process's sound
// channel. The movie's time runs on KXME_clock; frames are handed over only inside idle.
#include "movieengine.h"

#ifndef KX_HAVE_FFMPEG

// Plays real media by splitting the work between the engine's thread and two workers. One worker
// reads packets, decodes and converts pictures and queues a few ahead; idle and getframe take from
// that queue the picture that suits the current time. The other decodes the sound track into
// memory, from which startsound plays at the movie's position. A seek raises a counter under the
// mutex, and comparing that counter tells each side whether a picture belongs to the latest seek.
// Without the libraries the factory returns null and the caller chooses another engine.
std::unique_ptr<KXMovieEngine> KXME_ffmpeg()
{
    return nullptr;
}

#else

#include "audioout.h"
#include "sharedlibs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{

// The FFmpeg functions the engine calls, bound when the first movie engine is made.
#define KX_FFMPEG_CALLS(X)                                                                                   \
    X(av_channel_layout_default)                                                                             \
    X(av_channel_layout_uninit)                                                                              \
    X(av_dict_free)                                                                                          \
    X(av_dict_set)                                                                                           \
    X(av_find_best_stream)                                                                                   \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_guess_frame_rate)                                                                                   \
    X(av_log_set_level)                                                                                      \
    X(av_packet_alloc)                                                                                       \
    X(av_packet_free)                                                                                        \
    X(av_packet_unref)                                                                                       \
    X(av_read_frame)                                                                                         \
    X(av_rescale_q)                                                                                          \
    X(av_seek_frame)                                                                                         \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_find_decoder)                                                                                  \
    X(avcodec_flush_buffers)                                                                                 \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_open2)                                                                                         \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_receive_frame)                                                                                 \
    X(avcodec_send_packet)                                                                                   \
    X(avformat_alloc_context)                                                                                \
    X(avformat_close_input)                                                                                  \
    X(avformat_find_stream_info)                                                                             \
    X(avformat_free_context)                                                                                 \
    X(avformat_open_input)                                                                                   \
    X(avformat_version)                                                                                      \
    X(swr_alloc_set_opts2)                                                                                   \
    X(swr_convert)                                                                                           \
    X(swr_free)                                                                                              \
    X(swr_get_out_samples)                                                                                   \
    X(swr_init)                                                                                              \
    X(sws_freeContext)                                                                                       \
    X(sws_getCachedContext)                                                                                  \
    X(sws_scale)

// The functions of the libraries, bound on first use; ffmpegbound() is true once they all are.
KX_LAZY_TABLE(Calls, api, KX_FFMPEG_CALLS, KX_LIBS_FFMPEG, ffmpegbound)

} // namespace

namespace
{

// How long opening a file may take before it is given up, and opening a URL: the engine waits
// for the opening, so a server that does not answer holds its event loop that long at most.
const double OPEN_SECONDS = 10.0;
const double URL_SECONDS = 3.0;

// Where a movie is read from: the name FFmpeg is given and the protocols it may use for it and
// for anything the movie names in turn (a playlist's parts). A local path is always a file, so
// that no part of a file name (a "pipe:", "concat:" or "tcp:" prefix) can choose another
// protocol, and a movie fetched over the network can never reach into local files.
struct Source {
    // The protocols are string literals, so the movie can keep the bare pointer for its second
    // opening.
    std::string url;
    const char *protocols;
    bool remote;
};

// A name that matches no prefix is passed on with "file:" in front: "clip.mov" becomes
// "file:clip.mov".
Source sourceof(const std::string &name)
{
    static const struct {
        const char *prefix;
        const char *protocols;
        bool remote;
    } schemes[] = {
        {"http:", "http,https,tcp,tls,crypto", true},
        {"ftp:", "ftp,tcp", true},
        {"rtsp:", "rtsp,rtp,srtp,udp,tcp,http,https,tls", true},
        {"file:", "file", false},
    };
    for (const auto &s : schemes)
        if (name.compare(0, strlen(s.prefix), s.prefix) == 0)
            return {name, s.protocols, s.remote};
    return {"file:" + name, "file", false};
}
// Decoded frames kept ahead of the movie's time.
const size_t FRAMES_AHEAD = 6;
// The most sound kept for a movie (bytes of 16-bit samples).
const size_t SOUND_LIMIT = size_t(64) << 20;
// The largest picture decoded.
const int MAX_SIDE = 8192;

// Limits for blocking FFmpeg calls, read by interrupted. until is a reading of seconds(), and 0
// means no time limit; a null pointer means that flag is not looked at.
struct Deadline {
    double until = 0.0;
    std::atomic<bool> *stop = nullptr;
    std::atomic<bool> *cancel = nullptr; // the engine's: an open given up by its caller
};

// Real time from a steady clock, kept apart from KXME_clock: a test that replaces the movie clock
// does not change how long an opening may take.
double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// FFmpeg calls this while it waits on input; 1 makes the blocked call give up with an error.
int interrupted(void *opaque)
{
    Deadline *d = static_cast<Deadline *>(opaque);
    return (d->stop != nullptr && d->stop->load()) || (d->cancel != nullptr && d->cancel->load()) ||
                   (d->until != 0.0 && seconds() > d->until)
               ? 1
               : 0;
}

struct Frame {
    int64_t time; // in movie units
    std::vector<uint32_t> pixels;
};

class KXFFmpegMovie : public KXMovieSource
{
  public:
    KXFFmpegMovie() = default;
    ~KXFFmpegMovie() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex: otherwise the worker could test quit, miss the notification and
            // then sleep, and the join below would never return.
            quit = true;
        }
        // Ends what quit cannot reach: a read blocked inside FFmpeg and the loop that decodes the
        // sound.
        stopflag = true;
        wake.notify_all();
        // Both threads use this object's members, so they must be done before anything is freed.
        // They are not joinable when the opening failed before starting them.
        if (worker.joinable())
            worker.join();
        if (soundworker.joinable())
            soundworker.join();
        // The output was given a pointer into sound, so it is stopped before that buffer goes
        // away.
        if (sounding)
            KXAO_output()->stop();
        api.avcodec_free_context(&video);
        api.avcodec_free_context(&audio);
        if (format != nullptr)
            api.avformat_close_input(&format);
        api.sws_freeContext(scaler);
    }

    // Opens the movie; false with the reason in error. cancel, when set, gives the open up.
    bool open(const std::string &name, std::atomic<bool> *cancel, std::string &error)
    {
        // The context is made by hand so that the interrupt callback is in place before the
        // opening does its first input or output.
        format = api.avformat_alloc_context();
        if (format == nullptr) {
            error = "no memory";
            return false;
        }
        Source source = sourceof(name);
        double bound = source.remote ? URL_SECONDS : OPEN_SECONDS;
        deadline.until = seconds() + bound;
        deadline.stop = &stopflag;
        deadline.cancel = cancel;
        format->interrupt_callback.callback = interrupted;
        format->interrupt_callback.opaque = &deadline;
        url = source.url;
        protocols = source.protocols;
        AVDictionary *options = openoptions(bound);
        int rc = api.avformat_open_input(&format, url.c_str(), nullptr, &options);
        api.av_dict_free(&options);
        if (rc < 0) {
            // avformat_open_input has already freed the context on failure, so the destructor must
            // not close it.
            format = nullptr;
            error = "could not open movie";
            return false;
        }
        if (api.avformat_find_stream_info(format, nullptr) < 0) {
            // This and the later failures leave the contexts to the destructor.
            error = "not a movie";
            return false;
        }
        // The limits were for the opening only. From here just stopflag can break off a read, and
        // the movie keeps no pointer to the engine's flag, so cancelling another open does not
        // disturb this one.
        deadline.until = 0.0;
        deadline.cancel = nullptr;
        const AVCodec *vcodec = nullptr, *acodec = nullptr;
        vstream = api.av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &vcodec, 0);
        astream = api.av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &acodec, 0);
        // A stream whose decoder cannot be opened counts as missing, so a movie with unusable
        // sound still shows its picture, and the reverse.
        if (vstream >= 0 && !opencodec(vstream, vcodec, video))
            vstream = -1;
        if (astream >= 0 && !opencodec(astream, acodec, audio))
            astream = -1;
        if (vstream < 0 && astream < 0) {
            error = "not a movie";
            return false;
        }
        if (vstream >= 0) {
            width = uint32_t(video->width);
            height = uint32_t(video->height);
            if (video->width <= 0 || video->height <= 0 || video->width > MAX_SIDE ||
                video->height > MAX_SIDE) {
                error = "not a movie";
                return false;
            }
        }
        // The time scale is the main stream's own; 600 when it has none.
        AVStream *main = format->streams[vstream >= 0 ? vstream : astream];
        // A time base of 1/90000 gives scale 90000 and is kept. One of 1001/30000 has no whole
        // number of units per second, so the movie counts in 1/600 instead and timestamps are
        // converted.
        base = main->time_base;
        scale = base.num == 1 && base.den > 0 ? base.den : 600;
        if (scale != base.den || base.num != 1)
            base = AVRational{1, scale};
        // The main stream's duration comes first, then the container's, which FFmpeg gives in
        // microseconds, then 0. A container value of 10000000 is 6000 at scale 600.
        int64_t d = main->duration;
        if (d == AV_NOPTS_VALUE || d <= 0) {
            d = format->duration != AV_NOPTS_VALUE && format->duration > 0
                    ? api.av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, base)
                    : 0;
        } else {
            d = api.av_rescale_q(d, main->time_base, base);
        }
        // Movie times are 32-bit: at scale 90000 the cap lies at a little over six and a half
        // hours.
        duration = int32_t(std::clamp<int64_t>(d, 0, 0x7FFFFFFF));
        framestep = 1;
        if (vstream >= 0) {
            AVRational rate = api.av_guess_frame_rate(format, format->streams[vstream], nullptr);
            if (rate.num > 0 && rate.den > 0)
                framestep = int32_t(std::max<int64_t>(1, api.av_rescale_q(1, av_inv_q(rate), base)));
        }
        uint32_t id = 1;
        // Video comes first, so it has id 1 when present; in a movie with sound alone the sound
        // has id 1.
        for (int i : {vstream, astream})
            if (i >= 0) {
                KXMovieTrack t;
                t.id = id++;
                t.kind = i == vstream ? "video" : "audio";
                t.handler = i == vstream ? "Video Media Handler" : "Sound Media Handler";
                t.duration = uint32_t(duration);
                tracks.push_back(t);
            }
        // requested is still 0 here while run starts from a different generation, so the thread's
        // first act is a seek to this time.
        seekto = 0;
        // Started last, because the threads read the streams, base, url and protocols without a
        // lock. With no video stream run ends at once.
        worker = std::thread([this] { run(); });
        if (astream >= 0)
            soundworker = std::thread([this] { decodesound(); });
        return true;
    }

    uint32_t getwidth() override { return videoenabled() ? width : 0; }
    uint32_t getheight() override { return videoenabled() ? height : 0; }
    int32_t gettimescale() override { return scale; }
    int32_t getduration() override { return duration; }
    int32_t getcurrenttime() override { return time; }
    int32_t getframetime() override { return framestep; }

    void setcurrenttime(int32_t t) override
    {
        // Clamped first, so the time never leaves 0..duration and the seek goes to the same place
        // as the clock.
        time = std::clamp(t, 0, duration);
        from = time;
        since = KXME_clock();
        // The queued frames belong to the old place; this drops them and sends the decoder to the
        // new one.
        requestseek(time);
        if (sounding)
            startsound();
    }

    double getrate() override { return rate; }

    void setrate(double r) override
    {
        // Settles the time at the old rate before from and since are set anew.
        idle();
        rate = r;
        from = time;
        since = KXME_clock();
        // The samples are played at their own speed, so sound goes only with rate 1; at other
        // speeds and backwards the movie is silent. rate is set before this because startsound
        // checks it.
        if (rate == 1.0)
            startsound();
        else
            stopsound();
    }

    void setlooping(bool on) override { looping = on; }

    void idle() override
    {
        if (rate != 0.0) {
            double now = KXME_clock();
            double t = from + (now - since) * rate * scale;
            bool forward = rate > 0.0;
            // The end depends on the direction: the duration going forward, 0 going backward.
            if (forward ? t >= duration : t <= 0.0) {
                if (looping && duration > 0) {
                    // With a duration of 1000, 1030 wraps to 30, and -30 becomes 970 after the
                    // addition.
                    t = std::fmod(t, double(duration));
                    if (t < 0.0)
                        t += duration;
                    time = int32_t(t);
                    from = time;
                    since = now;
                    // The decoder is at or near the old end, so it has to be sent to where the
                    // time wrapped to.
                    requestseek(time);
                    if (sounding)
                        startsound();
                } else {
                    time = forward ? duration : 0;
                    rate = 0.0;
                    stopsound();
                }
            } else {
                time = int32_t(t);
                // The decoder only runs forward through the file, so each move backwards is a seek
                // of its own.
                if (!forward)
                    requestseek(time);
            }
        }
        // Done for a stopped movie too, so a frame that arrives after a seek is still picked up.
        takeframe();
    }

    std::vector<KXMovieTrack> gettracks() override { return tracks; }

    bool settrackenabled(uint32_t id, bool on) override
    {
        for (KXMovieTrack &t : tracks)
            if (t.id == id) {
                // Turning the sound off silences it at once; turning it on only sets the flag,
                // which startsound reads.
                t.enabled = on;
                if (t.kind == "audio" && !on)
                    stopsound();
                return true;
            }
        return false;
    }

    void setvolume(uint16_t v) override { volume = v; }
    uint16_t getvolume() override { return volume; }

    const KXMovieFrame *getframe() override
    {
        if (!videoenabled())
            return nullptr;
        // A paused movie that was moved waits a little for its frame.
        if (rate == 0.0 && shownseek != requested) {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait_for(lock, std::chrono::milliseconds(300), [this] { return frameready(); });
        }
        takeframe();
        // The pointer is to a member whose pixels change when takeframe next takes a frame, so a
        // caller should not keep it across idle.
        return frame.pixels.empty() ? nullptr : &frame;
    }

    uint64_t getdropped() override { return dropped; }

  private:
    // On failure context is null again, as avcodec_free_context clears it, so the destructor may
    // free it once more.
    bool opencodec(int index, const AVCodec *codec, AVCodecContext *&context)
    {
        if (codec == nullptr)
            return false;
        context = api.avcodec_alloc_context3(codec);
        if (context == nullptr ||
            api.avcodec_parameters_to_context(context, format->streams[index]->codecpar) < 0) {
            api.avcodec_free_context(&context);
            return false;
        }
        // Decoding stays on the worker thread; the codec starts no threads of its own.
        context->thread_count = 1;
        if (api.avcodec_open2(context, codec, nullptr) < 0) {
            api.avcodec_free_context(&context);
            return false;
        }
        return true;
    }

    bool videoenabled() const
    {
        for (const KXMovieTrack &t : tracks)
            if (t.kind == "video")
                return t.enabled;
        return false;
    }

    bool audioenabled() const
    {
        for (const KXMovieTrack &t : tracks)
            if (t.kind == "audio")
                return t.enabled;
        return false;
    }

    // Several calls before the worker wakes cost one seek: it reads only the last seekto. Raising
    // requested also makes a frame being decoded at this moment stale, and decodeone then throws
    // it away.
    void requestseek(int32_t t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        seekto = t;
        requested++;
        queue.clear();
        wake.notify_all();
    }

    // Under the lock: the frame for the current time is there.
    bool frameready() const
    {
        // With nothing queued there is only something to wait for while the stream has not ended.
        if (queue.empty())
            return atend;
        // A full queue counts as ready even if its first frame lies after the time, because the
        // worker adds nothing more until a frame is taken.
        return queue.front().time <= time || queue.size() >= FRAMES_AHEAD;
    }

    // The newest decoded frame not after the movie's time becomes the frame shown.
    void takeframe()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The worker has not yet carried out the latest seek, so there is nothing valid to take.
        if (decodedseek != requested)
            return;
        bool took = false;
        // At time 100 with frames at 40, 80 and 120 queued, 80 is shown, 40 counts as dropped and
        // 120 stays. The second condition lets the first frame after a seek through even when it
        // is later than the time, so a movie whose first picture starts after 0 shows something.
        while (!queue.empty() && (queue.front().time <= time || (!took && shownseek != requested))) {
            if (took)
                dropped++;
            // Swapping hands the pixels over without copying a whole picture under the lock.
            frame.pixels.swap(queue.front().pixels);
            frame.width = width;
            frame.height = height;
            queue.pop_front();
            took = true;
            shownseek = requested;
        }
        // Room in the queue lets the worker decode on.
        if (took)
            wake.notify_all();
    }

    void startsound()
    {
        // A restart begins from silence, so an early return below leaves sounding false.
        stopsound();
        if (astream < 0 || !audioenabled() || rate != 1.0)
            return;
        // decodesound publishes the samples and their format under this mutex.
        std::lock_guard<std::mutex> lock(mutex);
        if (!soundready || sound.empty())
            return;
        // A frame here is one 16-bit sample per channel. sound is non-empty only when a decoder
        // was found, and channels is then 1 or 2, so this never divides by 0.
        size_t frames = sound.size() / (2 * size_t(soundchannels));
        // Time 1200 at scale 600 is two seconds, or frame 88200 at 44100 a second; in stereo that
        // starts 352800 bytes in.
        size_t at = size_t(std::max(0.0, double(time) / scale * soundrate));
        // The sound track may be shorter than the movie, and past its end there is nothing to
        // play.
        if (at >= frames)
            return;
        size_t offset = at * 2 * soundchannels;
        // sound is not changed again once soundready is set, so the pointer stays good while the
        // movie lives. The volume goes over as a percentage: 255 gives 100 and 128 gives 50.
        sounding = KXAO_output()->start(sound.data() + offset, sound.size() - offset, uint16_t(soundchannels),
                                        uint32_t(soundrate), 2, uint16_t(volume * 100 / 255));
    }

    void stopsound()
    {
        if (sounding)
            KXAO_output()->stop();
        sounding = false;
    }

    // ---- the decoding thread ----

    void run()
    {
        AVPacket *packet = api.av_packet_alloc();
        AVFrame *decoded = api.av_frame_alloc();
        // Differs from the initial requested of 0, so the first pass seeks before it decodes.
        uint64_t generation = ~uint64_t(0);
        bool eof = false;
        while (packet != nullptr && decoded != nullptr && vstream >= 0) {
            int64_t target = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The thread sleeps while the queue is full, and after the end of the stream until
                // a seek or quit comes.
                wake.wait(lock, [&] {
                    return quit || requested != generation || (!eof && queue.size() < FRAMES_AHEAD);
                });
                if (quit)
                    break;
                if (requested != generation) {
                    generation = requested;
                    target = seekto;
                    // The seek may block on the source, so it runs unlocked; otherwise idle and
                    // getframe would stall with it. format, video and scaler are used by this
                    // thread alone while it runs.
                    lock.unlock();
                    // Lands on a key frame at or before the target, since decoding cannot start in
                    // between; decodeone thins out the frames on the way to the target.
                    api.av_seek_frame(format, vstream,
                                      api.av_rescale_q(target, base, format->streams[vstream]->time_base),
                                      AVSEEK_FLAG_BACKWARD);
                    // Drops what the decoder holds from the old place and lets it take packets
                    // again after it was drained at the end.
                    api.avcodec_flush_buffers(video);
                    eof = false;
                    lock.lock();
                    atend = false;
                    // Published only after the seek is done. If another seek came while the lock
                    // was off, requested is already ahead, takeframe goes on waiting and the next
                    // pass seeks again.
                    decodedseek = generation;
                    pending = target;
                }
            }
            // Called without the lock, so decoding and converting do not hold up the engine's
            // thread.
            if (!decodeone(packet, decoded, generation))
                eof = true;
            if (eof) {
                std::lock_guard<std::mutex> lock(mutex);
                // Set under the lock and announced, so a getframe waiting for a frame that will
                // not come returns before its time is up.
                atend = true;
                ready.notify_all();
            }
        }
        api.av_frame_free(&decoded);
        api.av_packet_free(&packet);
    }

    // Decodes the next video frame; frames before the time sought are passed over, except the
    // last of them. False at the end of the stream.
    bool decodeone(AVPacket *packet, AVFrame *decoded, uint64_t generation)
    {
        for (;;) {
            // The decoder is asked for a picture first and fed only when it says it needs input,
            // because one packet may give no picture or several.
            int rc = api.avcodec_receive_frame(video, decoded);
            if (rc == 0) {
                int64_t pts = decoded->best_effort_timestamp;
                // A picture without a timestamp is taken to lie at the time sought. Stamps are in
                // the stream's units: 30 at 1001/30000 is 1.001 seconds, or 601 at scale 600.
                int64_t t = pts == AV_NOPTS_VALUE
                                ? pending
                                : api.av_rescale_q(pts, format->streams[vstream]->time_base, base);
                Frame f;
                f.time = t;
                // A picture that cannot be converted is passed over and the next one is tried.
                if (!convert(decoded, f.pixels))
                    continue;
                std::lock_guard<std::mutex> lock(mutex);
                // A seek came while this picture was decoded. The queue was cleared for the new
                // place, so the picture is thrown away; true, because this is not the end of the
                // stream.
                if (generation != requested)
                    return true;
                // Before the time sought only the last frame is kept.
                if (t < pending && !queue.empty() && queue.back().time < pending)
                    queue.pop_back();
                // After a seek to 100 with frames at 40, 70 and 110, 70 has replaced 40 unless 40
                // was already taken, and 110 is added behind it. A movie stopped at 100 therefore
                // has the picture that covers that time.
                queue.push_back(std::move(f));
                ready.notify_all();
                return true;
            }
            if (rc == AVERROR_EOF)
                return false;
            // Any other decoder error is handled like the end: the thread rests until the next
            // seek.
            if (rc != AVERROR(EAGAIN))
                return false;
            // More input.
            for (;;) {
                rc = api.av_read_frame(format, packet);
                if (rc < 0) {
                    // A null packet tells the decoder that no input follows. It gives out the
                    // pictures it still holds, and after them AVERROR_EOF ends the outer loop.
                    api.avcodec_send_packet(video, nullptr);
                    break;
                }
                if (packet->stream_index == vstream) {
                    rc = api.avcodec_send_packet(video, packet);
                    // The decoder keeps its own reference to the data, so the packet can be reused
                    // at once.
                    api.av_packet_unref(packet);
                    break;
                }
                // Packets of other streams are let go here; the sound is read through its own
                // opening.
                api.av_packet_unref(packet);
            }
            // quit is set before stopflag, so run finds it on its next pass and leaves.
            if (stopflag)
                return false;
        }
    }

    bool convert(AVFrame *decoded, std::vector<uint32_t> &pixels)
    {
        // The shown frame always has the movie's width and height, so a picture that changes size
        // in mid-stream is not converted.
        if (decoded->width != int(width) || decoded->height != int(height))
            return false;
        // Returns the same scaler while the format stays as it was and makes a new one when it
        // changes.
        scaler = api.sws_getCachedContext(scaler, decoded->width, decoded->height,
                                          AVPixelFormat(decoded->format), int(width), int(height),
                                          AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return false;
        pixels.resize(size_t(width) * height);
        // BGRA bytes read as a little-endian 32-bit number are 0xAARRGGBB, so the scaler can write
        // straight into the pixels.
        uint8_t *planes[4] = {reinterpret_cast<uint8_t *>(pixels.data()), nullptr, nullptr, nullptr};
        int strides[4] = {int(width * 4), 0, 0, 0};
        api.sws_scale(scaler, decoded->data, decoded->linesize, 0, decoded->height, planes, strides);
        // Forces each pixel opaque, whatever alpha the source carried.
        for (uint32_t &p : pixels)
            p |= 0xFF000000u;
        return true;
    }

    // The whole sound track (up to the limit), as 16-bit big-endian samples, read with a second
    // opening of the movie so that the video's reading is left alone.
    void decodesound()
    {
        AVFormatContext *own = api.avformat_alloc_context();
        AVPacket *packet = api.av_packet_alloc();
        AVFrame *decoded = api.av_frame_alloc();
        SwrContext *resampler = nullptr;
        Deadline d;
        d.stop = &stopflag;
        // Limits the opening only; it is lifted below, as decoding a long track may take longer.
        d.until = seconds() + OPEN_SECONDS;
        if (own == nullptr || packet == nullptr || decoded == nullptr) {
            api.avformat_free_context(own);
            api.av_frame_free(&decoded);
            api.av_packet_free(&packet);
            return;
        }
        own->interrupt_callback.callback = interrupted;
        own->interrupt_callback.opaque = &d;
        AVDictionary *options = openoptions(OPEN_SECONDS);
        int rc = api.avformat_open_input(&own, url.c_str(), nullptr, &options);
        api.av_dict_free(&options);
        // The failed opening has freed own. soundready stays false and the movie plays silently.
        if (rc < 0) {
            api.av_frame_free(&decoded);
            api.av_packet_free(&packet);
            return;
        }
        d.until = 0.0;
        AVCodecContext *codec = nullptr;
        const AVCodec *c = nullptr;
        // The second opening may list fewer streams than the first, so the index is checked before
        // it is used.
        if (api.avformat_find_stream_info(own, nullptr) >= 0 && astream < int(own->nb_streams))
            c = api.avcodec_find_decoder(own->streams[astream]->codecpar->codec_id);
        if (c != nullptr) {
            codec = api.avcodec_alloc_context3(c);
            if (codec != nullptr &&
                (api.avcodec_parameters_to_context(codec, own->streams[astream]->codecpar) < 0 ||
                 api.avcodec_open2(codec, c, nullptr) < 0))
                api.avcodec_free_context(&codec);
        }
        // More than two channels are mixed down to two by the resampler: six become 2, one stays
        // 1. Without a decoder the 0 goes with an empty sound buffer.
        int channels = codec != nullptr ? std::clamp(codec->ch_layout.nb_channels, 1, 2) : 0;
        int rate = codec != nullptr ? codec->sample_rate : 0;
        if (codec != nullptr && rate > 0 && rate <= 384000) {
            AVChannelLayout out;
            api.av_channel_layout_default(&out, channels);
            // Input and output rate are the same, so only the layout and the sample format change.
            // On failure resampler is null and the loop below does not run.
            if (api.swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout,
                                        codec->sample_fmt, rate, 0, nullptr) < 0 ||
                api.swr_init(resampler) < 0)
                api.swr_free(&resampler);
            api.av_channel_layout_uninit(&out);
        }
        std::vector<uint8_t> bytes;
        bool eof = false;
        // 64 MiB hold about 380 seconds of stereo at 44100 a second. The limit is tested between
        // decoded frames, so the last one may go a little over it.
        while (resampler != nullptr && !stopflag && bytes.size() < SOUND_LIMIT) {
            int rc = api.avcodec_receive_frame(codec, decoded);
            if (rc == 0) {
                // An upper bound used to size the buffer; swr_convert returns how many samples per
                // channel it really wrote.
                int most = api.swr_get_out_samples(resampler, decoded->nb_samples);
                if (most <= 0)
                    continue;
                std::vector<int16_t> out(size_t(most) * channels);
                uint8_t *outp = reinterpret_cast<uint8_t *>(out.data());
                int n = api.swr_convert(resampler, &outp, most,
                                        const_cast<const uint8_t **>(decoded->extended_data),
                                        decoded->nb_samples);
                // A negative n, the resampler's error, makes the loop do nothing.
                for (int i = 0; i < n * channels; i++) {
                    uint16_t v = uint16_t(out[size_t(i)]);
                    // High byte first: the sample -2 is 0xFFFE and is stored as FF, FE.
                    bytes.push_back(uint8_t(v >> 8));
                    bytes.push_back(uint8_t(v));
                }
                continue;
            }
            // Asking for more input after the end was signalled would loop forever, so eof stops
            // it, as does any other error or the decoder's own end.
            if (rc != AVERROR(EAGAIN) || eof)
                break;
            for (;;) {
                if (api.av_read_frame(own, packet) < 0) {
                    // Drains the decoder: the outer loop goes on until it has given out its last
                    // samples.
                    api.avcodec_send_packet(codec, nullptr);
                    eof = true;
                    break;
                }
                // Remembered because av_packet_unref resets the packet, its stream index included.
                bool mine = packet->stream_index == astream;
                if (mine)
                    api.avcodec_send_packet(codec, packet);
                api.av_packet_unref(packet);
                if (mine)
                    break;
            }
        }
        api.swr_free(&resampler);
        api.av_frame_free(&decoded);
        api.av_packet_free(&packet);
        api.avcodec_free_context(&codec);
        api.avformat_close_input(&own);
        // The samples and their format appear together under the lock, so startsound never sees
        // one without the other. With no usable decoder the buffer is empty, which startsound
        // checks as well.
        std::lock_guard<std::mutex> lock(mutex);
        sound.swap(bytes);
        soundchannels = channels;
        soundrate = rate;
        soundready = true;
    }

    uint64_t dropped = 0; // frames decoded but never shown
    AVFormatContext *format = nullptr;
    AVCodecContext *video = nullptr;
    // Opened only to learn whether the sound can be decoded; decodesound uses a decoder of its
    // own.
    AVCodecContext *audio = nullptr;
    SwsContext *scaler = nullptr;
    int vstream = -1, astream = -1;
    // The length of one movie unit in seconds, kept equal to 1/scale.
    AVRational base{1, 600};
    // format holds this member's address for its interrupt callback, so it has to stay in place as
    // long as format is open.
    Deadline deadline;
    // Atomic because the interrupt callback and the decoding loops read it without the mutex,
    // while quit is read under it.
    std::atomic<bool> stopflag{false};

    uint32_t width = 0, height = 0;
    int32_t scale = 600, duration = 0, framestep = 1;
    std::vector<KXMovieTrack> tracks;
    int32_t time = 0;
    double rate = 0.0, since = 0.0, from = 0.0;
    bool looping = false;
    uint16_t volume = 255;
    bool sounding = false;
    KXMovieFrame frame;

    // Shared with the decoding thread, under the mutex.
    std::mutex mutex;
    std::condition_variable wake;  // the thread has work
    std::condition_variable ready; // a frame came
    std::thread worker;
    std::thread soundworker;
    std::string url;
    const char *protocols = "file";

    // The options of an opening: the protocols allowed and the time a read may wait.
    AVDictionary *openoptions(double bound)
    {
        AVDictionary *options = nullptr;
        // In microseconds: 3 seconds become "3000000". av_dict_set copies the text, so the local
        // string may go.
        std::string micro = std::to_string(int64_t(bound * 1e6));
        api.av_dict_set(&options, "rw_timeout", micro.c_str(), 0);
        api.av_dict_set(&options, "timeout", micro.c_str(), 0);
        // Applies also to whatever the movie opens in turn. The dictionary belongs to the caller,
        // who frees it after the opening with any options left unused.
        api.av_dict_set(&options, "protocol_whitelist", protocols, 0);
        return options;
    }
    bool quit = false;
    std::deque<Frame> queue;
    // seekto is where the latest request wants to go; pending is the target of the seek the worker
    // last carried out, which decodeone compares frames with.
    int64_t seekto = 0, pending = 0;
    uint64_t requested = 0;              // seeks asked for
    // Starts unlike requested, so takeframe touches nothing before the first seek is done.
    uint64_t decodedseek = ~uint64_t(0); // the seek the queue's frames follow
    // Starts unlike requested, so the first frame decoded is shown whatever its time.
    uint64_t shownseek = ~uint64_t(0);   // the seek the shown frame follows
    bool atend = false;
    std::vector<uint8_t> sound;
    int soundchannels = 0, soundrate = 0;
    bool soundready = false;
};

class KXFFmpegMovies : public KXMovieEngine
{
  public:
    bool available() override { return true; }
    std::string getversion() override
    {
        // The number packs three parts: 0x010203 gives "1.2.3".
        unsigned v = api.avformat_version();
        return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." +
               std::to_string(v & 0xFF);
    }
    std::unique_ptr<KXMovieSource> open(const std::string &name, std::string &error) override
    {
        // FFmpeg gets the name as a C string, which a zero byte inside would cut short, so another
        // file than the one named could be opened.
        if (name.empty() || name.find('\0') != std::string::npos) {
            error = "not a movie";
            return nullptr;
        }
        api.av_log_set_level(AV_LOG_QUIET);
        auto movie = std::make_unique<KXFFmpegMovie>();
        // On failure the movie is destroyed here, and its destructor frees whatever the opening
        // had obtained.
        if (!movie->open(name, &cancel, error))
            return nullptr;
        return movie;
    }
};

} // namespace

// Null makes KXME_engine fall back to the engine without movies.
std::unique_ptr<KXMovieEngine> KXME_ffmpeg()
{
    // The libraries are loaded here, not when the program starts; without them there is no
    // FFmpeg engine.
    if (!ffmpegbound())
        return nullptr;
    return std::make_unique<KXFFmpegMovies>();
}

#endif
