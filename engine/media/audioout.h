// KXAudioOutput: the sound channel the audio clips play through, one for the whole process. It
// plays interleaved samples, 8-bit unsigned or 16-bit signed big-endian, at a given rate, says
// whether it is still sounding, and keeps the process-wide output volume. Three outputs:
//   alsa      the system's sound device (built when ALSA is found)
//   null      no sound: no channel ever opens, so clips end after their computed time
//   wav:PATH  writes each sound it plays to a WAV file and sounds for the sound's duration
// The environment variable KX_AUDIO chooses one at the first use (alsa when built, else null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class KXAudioOutput
{
  public:
    virtual ~KXAudioOutput() = default;

    // Starts playing the samples (copied): channels interleaved, samplebytes 1 (unsigned) or 2
    // (signed big-endian), rate samples per second, loudness 0..100 for this sound alone. False
    // when no channel can be opened for them; what was sounding before is stopped either way.
    virtual bool start(const uint8_t *samples, size_t size, uint16_t channels, uint32_t rate,
                       uint16_t samplebytes, uint16_t loudness) = 0;
    // True while the last sound started is still sounding.
    virtual bool busy() = 0;
    // Silences the channel at once.
    virtual void stop() = 0;

    // The output volume as two 16-bit halves, left in the high half and right in the low half,
    // each 0..255 (the system volume); it scales what a real device plays.
    uint32_t getvolume() const { return volume; }
    void setvolume(uint32_t v) { volume = v; }

  protected:
    uint32_t volume = 255u * 65536u + 255u;
};

// The output in use, made at the first call from KX_AUDIO.
KXAudioOutput *KXAO_output();
// Replaces the output in use (tests); null gives the choice back to KX_AUDIO.
void KXAO_setoutput(std::unique_ptr<KXAudioOutput> output);
// The outputs by name: "null", "alsa", or "wav:" and a file path; null for an unknown name or an
// output this machine cannot give.
std::unique_ptr<KXAudioOutput> KXAO_make(const std::string &name);
std::unique_ptr<KXAudioOutput> KXAO_null();
std::unique_ptr<KXAudioOutput> KXAO_alsa();

// The WAV-file output: each started sound is written to the file (16-bit samples in the WAV's
// own little-endian order) and kept, as handed over, for tests to look at.
class KXWavFileOutput : public KXAudioOutput
{
  public:
    explicit KXWavFileOutput(std::string path) : path(std::move(path)) {}
    bool start(const uint8_t *samples, size_t size, uint16_t channels, uint32_t rate, uint16_t samplebytes,
               uint16_t loudness) override;
    bool busy() override;
    void stop() override;

    // The last sound started, as handed over, and its description.
    std::string samples;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t samplebytes = 0;
    uint16_t loudness = 0;
    uint32_t starts = 0; // sounds started
    uint32_t stops = 0;  // stops while sounding

  private:
    std::string path;
    double endtime = 0.0;
};

// The bytes of a WAV file of the samples (8-bit unsigned or 16-bit signed big-endian as played).
std::string KXAO_wavbytes(const uint8_t *samples, size_t size, uint16_t channels, uint32_t rate,
                          uint16_t samplebytes);
