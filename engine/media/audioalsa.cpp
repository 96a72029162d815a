// The ALSA output: the sound plays on the "default" device from a thread of its own, in small
// blocks, so that stopping takes effect within a block. Volumes are applied to the samples.
// The ALSA input: recording reads the capture device on a thread of its own into a buffer that
// the recorder empties, so that nothing is lost while the engine is busy with a script.
#include "audioout.h"
#include "soundcapture.h"

#ifdef KX_HAVE_ALSA

#include "sharedlibs.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// The ALSA functions the output and the input call, bound when the first of them is made.
#define KX_ALSA_CALLS(X)                                                                                     \
    X(snd_lib_error_set_handler)                                                                             \
    X(snd_pcm_close)                                                                                         \
    X(snd_pcm_drain)                                                                                         \
    X(snd_pcm_drop)                                                                                          \
    X(snd_pcm_nonblock)                                                                                      \
    X(snd_pcm_open)                                                                                          \
    X(snd_pcm_readi)                                                                                         \
    X(snd_pcm_recover)                                                                                       \
    X(snd_pcm_set_params)                                                                                    \
    X(snd_pcm_start)                                                                                         \
    X(snd_pcm_wait)                                                                                          \
    X(snd_pcm_writei)

// The functions of the libraries, bound on first use; alsabound() is true once they all are.
KX_LAZY_TABLE(Calls, api, KX_ALSA_CALLS, KX_LIBS_ALSA, alsabound)

} // namespace

namespace
{

// The library's own complaints (no card, no device) stay off standard error: a failed open is
// answered by the fallback timing.
void quiet(const char *, int, const char *, int, const char *, ...) {}

class KXAlsaOutput : public KXAudioOutput
{
  public:
    ~KXAlsaOutput() override { stop(); }

    bool start(const uint8_t *data, size_t size, uint16_t channels, uint32_t rate, uint16_t samplebytes,
               uint16_t loudness) override
    {
        stop();
        if (channels == 0 || rate == 0 || (samplebytes != 1 && samplebytes != 2))
            return false;
        api.snd_lib_error_set_handler(quiet);
        snd_pcm_t *pcm = nullptr;
        // Opened without blocking, so that a busy device fails at once instead of waiting.
        if (api.snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            return false;
        api.snd_pcm_nonblock(pcm, 0);
        snd_pcm_format_t format = samplebytes == 2 ? SND_PCM_FORMAT_S16_BE : SND_PCM_FORMAT_U8;
        if (api.snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, 200000) <
            0) {
            api.snd_pcm_close(pcm);
            return false;
        }
        // The system volume (the mean of its halves) and the sound's own loudness.
        double gain = ((volume >> 16 & 0xFF) + (volume & 0xFF)) / 510.0 * loudness / 100.0;
        std::vector<uint8_t> samples(data,
                                     data + size / (size_t(channels) * samplebytes) * channels * samplebytes);
        if (gain < 1.0)
            scale(samples, samplebytes, gain);
        stopping = false;
        done = false;
        player = std::thread([this, pcm, samples = std::move(samples),
                              frame = size_t(channels) * samplebytes]() { run(pcm, samples, frame); });
        return true;
    }

    bool busy() override { return player.joinable() && !done; }

    void stop() override
    {
        if (player.joinable()) {
            stopping = true;
            player.join();
        }
    }

  private:
    static void scale(std::vector<uint8_t> &samples, uint16_t samplebytes, double gain)
    {
        if (samplebytes == 1) {
            for (uint8_t &s : samples)
                s = uint8_t(128 + int((int(s) - 128) * gain));
            return;
        }
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            int v = int16_t(uint16_t(samples[i] << 8 | samples[i + 1]));
            uint16_t w = uint16_t(int16_t(v * gain));
            samples[i] = uint8_t(w >> 8);
            samples[i + 1] = uint8_t(w);
        }
    }

    void run(snd_pcm_t *pcm, const std::vector<uint8_t> &samples, size_t frame)
    {
        const size_t block = 1024;
        size_t frames = samples.size() / frame;
        size_t at = 0;
        while (at < frames && !stopping) {
            size_t n = frames - at < block ? frames - at : block;
            snd_pcm_sframes_t written = api.snd_pcm_writei(pcm, samples.data() + at * frame, n);
            if (written < 0)
                written = api.snd_pcm_recover(pcm, int(written), 1) < 0 ? -1 : 0;
            if (written < 0)
                break;
            at += size_t(written);
        }
        if (stopping)
            api.snd_pcm_drop(pcm);
        else
            api.snd_pcm_drain(pcm);
        api.snd_pcm_close(pcm);
        done = true;
    }

    std::thread player;
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{true};
};

class KXAlsaCapture : public KXSoundCapture
{
  public:
    ~KXAlsaCapture() override { stop(); }

    int start(const std::string &input, uint16_t channels, uint32_t rate) override
    {
        stop();
        if (channels == 0 || rate == 0)
            return -EINVAL;
        api.snd_lib_error_set_handler(quiet);
        snd_pcm_t *pcm = nullptr;
        const std::string name = input.empty() ? std::string("default") : input;
        int status = api.snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
        if (status < 0)
            return status;
        // The device stays non-blocking: the reader waits at most 50 ms at a time, so a device
        // that stalls never keeps stopping waiting.
        status = api.snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                                        rate, 1, 500000);
        if (status < 0) {
            api.snd_pcm_close(pcm);
            return status;
        }
        status = api.snd_pcm_start(pcm);
        if (status < 0) {
            api.snd_pcm_close(pcm);
            return status;
        }
        stopping = false;
        peak = 0;
        reader = std::thread([this, pcm, channels]() { run(pcm, channels); });
        return 0;
    }

    void take(std::vector<int16_t> &out) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        out.insert(out.end(), captured.begin(), captured.end());
        captured.clear();
    }

    uint16_t level() override { return reader.joinable() ? uint16_t(peak) : 0; }

    void stop() override
    {
        if (reader.joinable()) {
            stopping = true;
            reader.join();
        }
        peak = 0;
    }

  private:
    void run(snd_pcm_t *pcm, uint16_t channels)
    {
        // Reads of about 20 ms, so that stopping takes effect at once and the meter follows.
        const snd_pcm_uframes_t block = 1024;
        std::vector<int16_t> buffer(block * channels);
        // A device that keeps failing after recovery is given up; what came in stays.
        int failures = 0;
        while (!stopping && failures < 100) {
            int ready = api.snd_pcm_wait(pcm, 50);
            if (ready == 0)
                continue;
            snd_pcm_sframes_t got = ready < 0 ? ready : api.snd_pcm_readi(pcm, buffer.data(), block);
            if (got == -EAGAIN)
                continue;
            if (got < 0) {
                failures++;
                if (api.snd_pcm_recover(pcm, int(got), 1) < 0)
                    break;
                continue;
            }
            failures = 0;
            size_t n = size_t(got) * channels;
            peak = KXRC_peak(buffer.data(), n);
            std::lock_guard<std::mutex> lock(mutex);
            captured.insert(captured.end(), buffer.begin(), buffer.begin() + ptrdiff_t(n));
        }
        api.snd_pcm_drop(pcm);
        api.snd_pcm_close(pcm);
    }

    std::thread reader;
    std::mutex mutex;
    std::vector<int16_t> captured;
    std::atomic<bool> stopping{false};
    std::atomic<uint16_t> peak{0};
};

} // namespace

std::unique_ptr<KXAudioOutput> KXAO_alsa()
{
    // The library is loaded here, not when the program starts; without it there is no output.
    if (!alsabound())
        return nullptr;
    return std::make_unique<KXAlsaOutput>();
}

std::unique_ptr<KXSoundCapture> KXRC_alsa()
{
    if (!alsabound())
        return nullptr;
    return std::make_unique<KXAlsaCapture>();
}

#else

std::unique_ptr<KXAudioOutput> KXAO_alsa()
{
    return nullptr;
}

std::unique_ptr<KXSoundCapture> KXRC_alsa()
{
    return nullptr;
}

#endif
