// The process's sound channel: the choice of output, the null output and the WAV-file output.
#include "audioout.h"

#include "osservices.h"

#include <cstdio>
#include <cstdlib>

namespace
{

// The process's one output, owned here. KXAO_output fills it at first use and hands out borrowed
// pointers, which end with the output when KXAO_setoutput replaces it.
std::unique_ptr<KXAudioOutput> current;

// No device: no sound ever starts, so a clip ends after its computed time.
class KXNullOutput : public KXAudioOutput
{
  public:
    bool start(const uint8_t *, size_t, uint16_t, uint32_t, uint16_t, uint16_t) override { return false; }
    bool busy() override { return false; }
    void stop() override {}
};

// Only the low 16 bits are written, low byte first: 0x1234 becomes 34 12. put32le relies on this
// and sends its low half first.
void put16le(std::string &out, uint32_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void put32le(std::string &out, uint32_t v)
{
    put16le(out, v & 0xFFFF);
    put16le(out, v >> 16);
}

} // namespace

std::unique_ptr<KXAudioOutput> KXAO_null()
{
    return std::make_unique<KXNullOutput>();
}

std::unique_ptr<KXAudioOutput> KXAO_make(const std::string &name)
{
    if (name == "null")
        return KXAO_null();
    if (name == "alsa")
        return KXAO_alsa();
    // A bare "wav:" has no path to write to and counts as an unknown name.
    if (name.compare(0, 4, "wav:") == 0 && name.size() > 4)
        return std::make_unique<KXWavFileOutput>(name.substr(4));
    return nullptr;
}

KXAudioOutput *KXAO_output()
{
    if (current == nullptr) {
        const char *choice = getenv("KX_AUDIO");
        if (choice != nullptr && *choice != '\0')
            current = KXAO_make(choice);
        // An unknown name or an output that cannot be made also lands here, so a bad KX_AUDIO
        // still ends with a usable output, at worst the null one.
        if (current == nullptr)
            current = KXAO_alsa();
        if (current == nullptr)
            current = KXAO_null();
    }
    return current.get();
}

void KXAO_setoutput(std::unique_ptr<KXAudioOutput> output)
{
    // The old output is silenced while it still exists, since the assignment below destroys it.
    if (current != nullptr)
        current->stop();
    current = std::move(output);
}

std::string KXAO_wavbytes(const uint8_t *samples, size_t size, uint16_t channels, uint32_t rate,
                          uint16_t samplebytes)
{
    uint32_t frame = uint32_t(channels) * samplebytes;
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo, 4 bytes a frame, give 8.
    uint32_t datasize = frame == 0 ? 0 : uint32_t(size / frame * frame);
    std::string out;
    out.reserve(44 + datasize);
    out += "RIFF";
    // The size in the RIFF header leaves out its own first 8 bytes, so the 44-byte header counts
    // as 36.
    put32le(out, 36 + datasize);
    out += "WAVEfmt ";
    put32le(out, 16);
    put16le(out, 1); // integer samples
    put16le(out, channels);
    put32le(out, rate);
    put32le(out, rate * frame);
    put16le(out, frame);
    put16le(out, samplebytes * 8u);
    out += "data";
    put32le(out, datasize);
    if (samplebytes == 2) {
        for (uint32_t i = 0; i + 1 < datasize; i += 2) {
            out.push_back(char(samples[i + 1]));
            out.push_back(char(samples[i]));
        }
    } else {
        out.append(reinterpret_cast<const char *>(samples), datasize);
    }
    return out;
}

bool KXWavFileOutput::start(const uint8_t *data, size_t size, uint16_t nchannels, uint32_t nrate,
                            uint16_t nsamplebytes, uint16_t nloudness)
{
    stop();
    if (nchannels == 0 || nrate == 0 || (nsamplebytes != 1 && nsamplebytes != 2))
        return false;
    // The sound and its description are recorded, and starts is raised, before the file is opened,
    // so they change even when writing fails.
    samples.assign(reinterpret_cast<const char *>(data), size);
    channels = nchannels;
    rate = nrate;
    samplebytes = nsamplebytes;
    loudness = nloudness;
    starts++;
    std::string bytes = KXAO_wavbytes(data, size, nchannels, nrate, nsamplebytes);
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failing close counts as a failed write
    // because buffered bytes may go out only then.
    written = fclose(file) == 0 && written;
    if (!written)
        return false;
    // The duration is bytes over bytes per second: 16000 bytes of 16-bit mono at 8000 give 1
    // second.
    endtime = KXS_time() + double(size) / (double(nchannels) * nrate * nsamplebytes);
    return true;
}

bool KXWavFileOutput::busy()
{
    return endtime != 0.0 && KXS_time() < endtime;
}

void KXWavFileOutput::stop()
{
    if (busy())
        stops++;
    // Zero means nothing is sounding, and busy tests for it before it looks at the clock.
    endtime = 0.0;
}
