// KXSoundCapture: the sound input that sound recording reads, one for the whole process. It
// captures 16-bit signed samples, channels interleaved, at a given rate, keeps them until the
// recorder takes them, and reports the peak level of what came in last (the level meter). Inputs:
//   alsa      the system's capture device (built when ALSA is found), read on a thread of its own
//   tone      no device: a 440 Hz tone at half scale, arriving as the clock passes (tests, demos)
// The environment variable KX_RECORD chooses one at the first use (alsa when built); "none", or
// no ALSA, leaves recording unavailable. Tests hand in their own input with KXRC_setcapture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KXSoundCapture
{
  public:
    virtual ~KXSoundCapture() = default;
    // Starts capturing from the input named by input (empty: the default input) with the given
    // channel count at rate frames per second. 0, or a negative status (the input is then idle).
    virtual int start(const std::string &input, uint16_t channels, uint32_t rate) = 0;
    // Appends the samples captured since the last call to out.
    virtual void take(std::vector<int16_t> &out) = 0;
    // The peak of the samples that came in last, 0..255 (0 while idle).
    virtual uint16_t level() = 0;
    // Ends capturing; the samples not taken yet stay to be taken.
    virtual void stop() = 0;
};

// The input in use, made at the first call from KX_RECORD; null when there is none.
KXSoundCapture *KXRC_capture();
// Replaces the input in use (tests); null gives the choice back to KX_RECORD.
void KXRC_setcapture(std::unique_ptr<KXSoundCapture> capture);
// The inputs by name: "alsa" or "tone"; null for an unknown name or an input this machine cannot
// give.
std::unique_ptr<KXSoundCapture> KXRC_make(const std::string &name);
std::unique_ptr<KXSoundCapture> KXRC_alsa();
std::unique_ptr<KXSoundCapture> KXRC_tone();

// The peak of a block of samples on the meter's scale 0..255.
uint16_t KXRC_peak(const int16_t *samples, size_t count);

// An input fed by its owner (tests): start answers status (recording the input's name and the
// format asked for), take hands over what was put into pending.
class KXMemoryCapture : public KXSoundCapture
{
  public:
    int start(const std::string &input, uint16_t channels, uint32_t rate) override;
    void take(std::vector<int16_t> &out) override;
    uint16_t level() override;
    void stop() override { running = false; }

    int status = 0;               // what start answers
    std::vector<int16_t> pending; // handed over at the next take
    std::string input;            // as last started
    uint16_t channels = 0;
    uint32_t rate = 0;
    bool running = false;
    uint16_t lastlevel = 0;
};
