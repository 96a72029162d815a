// Sound recording on the template player: starting and ending a recording from the sound input
// (soundcapture.h), the level meter, exporting what was captured as an AIFF, WAVE or u-law file
// with the record settings, the list of compressors, the recording-settings and effect dialogs,
// and the list of visual effects.
#include "player.h"

#include "eventloop.h"
#include "execpoint.h"
#include "files.h"
#include "messagenames.h"
#include "movieengine.h"
#include "paths.h"
#include "scriptcontext.h"
#include "soundcapture.h"
#include "soundfile.h"
#include "startup.h"
#include "stream.h"
#include "variable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// The rate sound is always captured at; the record settings apply when the file is written.
const uint32_t CAPTURE_RATE = 44100;

KXRecordSettings startsettings()
{
    return KXRecordSettings();
}

// The recording in progress.
struct Recording {
    bool running = false;
    uint16_t channels = 1; // as captured
    std::vector<int16_t> samples;
    std::string exportfile;
};

Recording recording;

void setresult(const char *text)
{
    if (KXresult == nullptr)
        return;
    if (text == nullptr)
        KXresult->value.assign_empty();
    else
        KXresult->value.assign_string(KXString(text, uint32_t(strlen(text))));
}

std::string fourcc(uint32_t code)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(char((code >> shift) & 0xFF));
    return s;
}

} // namespace

KXRecordSettings (*KXPlayer::recordsettings)() = startsettings;

bool KXPlayer::isrecording()
{
    return recording.running;
}

uint32_t KXPlayer::recordhertz(double rate)
{
    // The rate in kHz as the nearest fraction m / n with n = trunc(32767 / rate), in Hz.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return 0;
    double n = std::trunc(32767.0 / rate);
    if (n < 1.0)
        return 0;
    double hz = std::trunc(rate * n) / n * 1000.0;
    return hz < 1.0 || hz > 4294967295.0 ? 0 : uint32_t(std::lround(hz));
}

std::vector<int16_t> KXPlayer::recordconvert(const std::vector<int16_t> &in, uint16_t inchannels,
                                             uint32_t inrate, uint16_t outchannels, uint32_t outrate)
{
    std::vector<int16_t> out;
    if (inchannels == 0 || outchannels == 0 || inrate == 0 || outrate == 0)
        return out;
    size_t frames = in.size() / inchannels;
    if (frames == 0)
        return out;
    // One channel from several is their mean; several from fewer repeat them in turn.
    auto sample = [&](size_t frame, uint16_t channel) -> double {
        const int16_t *f = in.data() + frame * inchannels;
        if (outchannels == 1 && inchannels > 1) {
            double sum = 0.0;
            for (uint16_t c = 0; c < inchannels; c++)
                sum += f[c];
            return sum / inchannels;
        }
        return f[channel % inchannels];
    };
    size_t outframes = size_t(double(frames) * outrate / inrate);
    out.reserve(outframes * outchannels);
    for (size_t i = 0; i < outframes; i++) {
        // The point of the input this output frame falls on, between two input frames.
        double at = double(i) * inrate / outrate;
        size_t a = size_t(at);
        size_t b = a + 1 < frames ? a + 1 : a;
        double t = at - double(a);
        for (uint16_t c = 0; c < outchannels; c++) {
            double v = sample(a, c) * (1.0 - t) + sample(b, c) * t;
            out.push_back(int16_t(std::lrint(std::clamp(v, -32768.0, 32767.0))));
        }
    }
    return out;
}

int KXPlayer::recordexport(const std::vector<int16_t> &samples, uint16_t channels,
                           const KXRecordSettings &settings, const char *path)
{
    // No movie encoder: only the three sound formats are written.
    if (settings.format != SF_AIFF && settings.format != SF_WAVE && settings.format != SF_ULAW)
        return -1;
    uint32_t hz = recordhertz(settings.rate);
    uint16_t outchannels = settings.channels;
    std::vector<int16_t> converted = recordconvert(samples, channels, CAPTURE_RATE, outchannels, hz);
    if (hz == 0 || outchannels == 0)
        return -1;
    std::string bytes =
        KXSF_write(KXSoundFileFormat(settings.format), converted, outchannels, settings.samplesize, hz);
    if (bytes.empty())
        return -1;
    IO_header *stream = KXS_open(path, "wb", false, false, 0);
    if (stream == nullptr)
        return -1;
    IO_stat stat = KXS_write(bytes.data(), 1, uint32_t(bytes.size()), stream);
    if (KXS_close(stream) != IO_NORMAL)
        stat = IO_ERROR;
    if (stat != IO_NORMAL) {
        // A file cut short is no recording: it goes.
        KXS_unlink(path);
        return -1;
    }
    return 0;
}

bool KXPlayer::canrecord()
{
    return !KXdontuseQT && KXRC_capture() != nullptr;
}

void KXPlayer::recordsound(const char *file)
{
    if (!canrecord()) {
        setresult("could not initialize quicktime");
        return;
    }
    stoprecording();
    KXRecordSettings settings = recordsettings();
    KXSoundCapture *input = KXRC_capture();
    // The input code names the capture device; "dflt" is the default input.
    std::string name;
    if (settings.input != 0x64666C74) {
        name = fourcc(settings.input);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
            name.pop_back();
    }
    int status = input->start(name, settings.channels, CAPTURE_RATE);
    if (status != 0) {
        char text[64];
        snprintf(text, sizeof text, "error %d starting recording", status);
        setresult(text);
        return;
    }
    recording.running = true;
    recording.channels = settings.channels;
    recording.samples.clear();
    recording.exportfile = file != nullptr ? file : "";
    // The template player's timer gathers the samples every second while the recording runs.
    if (KXtemplateplayer != nullptr && KXeventloop != nullptr)
        KXeventloop->addtimer(KXtemplateplayer, KXM_internal, 1000);
    setresult(nullptr);
}

void KXPlayer::handlerecord()
{
    if (recording.running && KXRC_capture() != nullptr)
        KXRC_capture()->take(recording.samples);
}

void KXPlayer::stoprecording()
{
    if (!recording.running)
        return;
    setresult(nullptr);
    recording.running = false;
    KXSoundCapture *input = KXRC_capture();
    if (input != nullptr) {
        input->stop();
        input->take(recording.samples);
    }
    if (KXtemplateplayer != nullptr && KXeventloop != nullptr)
        KXeventloop->cancelmessageobject(KXtemplateplayer, KXM_internal);
    std::vector<int16_t> samples;
    samples.swap(recording.samples);
    std::string path;
    path.swap(recording.exportfile);
    // An existing file of the name is replaced.
    if (!path.empty() && KXS_exists(path.c_str(), true))
        KXS_unlink(path.c_str());
    int status =
        path.empty() ? -1 : recordexport(samples, recording.channels, recordsettings(), path.c_str());
    if (status != 0) {
        char text[64];
        snprintf(text, sizeof text, "error %d exporting recording", status);
        setresult(text);
    }
}

uint16_t KXPlayer::getrecordloudness()
{
    if (!recording.running || KXRC_capture() == nullptr)
        return 0;
    // The meter reads what came in up to now.
    handlerecord();
    return uint16_t(KXRC_capture()->level() * 100 / 255);
}

void KXPlayer::getrecordcompressionlist(KXExecPoint &ep)
{
    ep.clear();
    if (!canrecord()) {
        setresult("could not initialize quicktime");
        return;
    }
    // The sound is written as it was captured: no compressor is offered.
    static const char text[] = "No compression,raw ";
    ep.copysvalue(text, sizeof text - 1);
}

void KXPlayer::stdrecorddlg(KXExecPoint &, const char *, bool)
{
    if (!canrecord()) {
        setresult("could not initialize quicktime");
        return;
    }
    // There is no sound-settings dialog on this system.
    setresult("can't open dialog");
}

bool KXPlayer::stdeffectdlg(KXExecPoint &ep, const char *, bool)
{
    // No effect parameter dialog and no effect engine to describe: nothing is chosen and
    // nothing is reported.
    ep.clear();
    return false;
}

void KXPlayer::geteffectlist(KXExecPoint &ep)
{
    ep.clear();
    if (!initqt())
        return;
    // The movie engine has no effects of its own; the list holds the one every list is given.
    static const char text[] = "Cross Fade";
    ep.copysvalue(text, sizeof text - 1);
}
