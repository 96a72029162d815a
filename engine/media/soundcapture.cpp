// The sound inputs of recording: the choice of input, the tone input and the memory input.
#include "soundcapture.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{

// Keeps the one sound input the process records from, picked at first use or handed in, and
// supplies two inputs that need no device. Samples are collected by repeated take calls after
// start, and one more take after stop picks up the remainder. The tone input makes its samples
// inside take, from the clock, while the memory input passes on what its owner put in pending.
std::unique_ptr<KXSoundCapture> current;
bool chosen = false;

// A 440 Hz sine at half scale on every channel, as many frames as the clock says have passed
// since the start, so a recording of a known length holds a known number of frames.
class KXToneCapture : public KXSoundCapture
{
  public:
    int start(const std::string &, uint16_t nchannels, uint32_t nrate) override
    {
        if (nchannels == 0 || nrate == 0)
            return -1;
        channels = nchannels;
        rate = nrate;
        delivered = 0;
        began = std::chrono::steady_clock::now();
        running = true;
        return 0;
    }

    void take(std::vector<int16_t> &out) override
    {
        out.insert(out.end(), held.begin(), held.end());
        held.clear();
        if (!running)
            return;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // Counted from the start, not from the last take, so rounding down never adds up: at 44100
        // Hz, 0.5 s makes 22050 due, and with 22000 delivered 50 are added.
        uint64_t due = uint64_t(elapsed * rate);
        size_t first = out.size();
        for (; delivered < due; delivered++) {
            double phase = 2.0 * M_PI * 440.0 * double(delivered) / rate;
            int16_t v = int16_t(std::lrint(16384.0 * std::sin(phase)));
            out.insert(out.end(), channels, v);
        }
        if (out.size() > first)
            peak = KXRC_peak(out.data() + first, out.size() - first);
    }

    uint16_t level() override { return running ? peak : 0; }

    void stop() override
    {
        std::vector<int16_t> last;
        // Must run before running is cleared, as an idle take makes no tone. It also moves held
        // into last, so a second stop loses nothing.
        take(last);
        held = std::move(last);
        running = false;
    }

  private:
    std::chrono::steady_clock::time_point began;
    uint64_t delivered = 0;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t peak = 0;
    bool running = false;
    std::vector<int16_t> held; // what came in up to the stop, not taken yet
};

} // namespace

uint16_t KXRC_peak(const int16_t *samples, size_t count)
{
    int peak = 0;
    for (size_t i = 0; i < count; i++) {
        // Widened to int before negating, since 32768 does not fit an int16_t.
        int v = samples[i] < 0 ? -int(samples[i]) : int(samples[i]);
        if (v > peak)
            peak = v;
    }
    // A sample of -32768 gives 255, and half scale, 16384, gives 127.
    return uint16_t(peak * 255 / 32768);
}

int KXMemoryCapture::start(const std::string &name, uint16_t nchannels, uint32_t nrate)
{
    input = name;
    channels = nchannels;
    rate = nrate;
    running = status == 0;
    return status;
}

void KXMemoryCapture::take(std::vector<int16_t> &out)
{
    // An empty take leaves the level of the last block standing.
    if (!pending.empty())
        lastlevel = KXRC_peak(pending.data(), pending.size());
    out.insert(out.end(), pending.begin(), pending.end());
    pending.clear();
}

uint16_t KXMemoryCapture::level()
{
    return running ? lastlevel : 0;
}

std::unique_ptr<KXSoundCapture> KXRC_tone()
{
    return std::make_unique<KXToneCapture>();
}

std::unique_ptr<KXSoundCapture> KXRC_make(const std::string &name)
{
    if (name == "alsa")
        return KXRC_alsa();
    if (name == "tone")
        return KXRC_tone();
    return nullptr;
}

KXSoundCapture *KXRC_capture()
{
    if (!chosen) {
        // Set before the input is made, so a null result is remembered too and later calls do not
        // try again.
        chosen = true;
        const char *choice = getenv("KX_RECORD");
        if (choice != nullptr && *choice != '\0')
            current = KXRC_make(choice);
        else
            current = KXRC_alsa();
    }
    return current.get();
}

void KXRC_setcapture(std::unique_ptr<KXSoundCapture> capture)
{
    current = std::move(capture);
    // Null clears the flag, so the next KXRC_capture reads KX_RECORD afresh.
    chosen = current != nullptr;
}
