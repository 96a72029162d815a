// Sound recording on the template player: starting and ending a recording from the sound input
// (soundcapture.h), the level meter, exporting what was captured as an AIFF, WAVE or u-law file
// with the record settings, the list of compressors, the recording-settings and effect dialogs,
// and the list of visual effects.
#include "player.h"

#include "eventloop.h"
#include "execpoint.h"
#include "files.h"
#include "globalsettings.h"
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
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The compressors a recording can be written with, after "No compression": their names and
// four-character codes.
struct Compressor {
    const char *name;
    uint32_t code;
};
const Compressor compressors[] = {{"mu-Law 2:1", KXSF_ULAW}, {"A-Law 2:1", KXSF_ALAW}};

bool knowncompressor(uint32_t code)
{
    if (code == KXSF_RAW)
        return true;
    for (const Compressor &c : compressors)
        if (c.code == code)
            return true;
    return false;
}

// Writes the bytes to a new file of the path: first whole into a temporary file of its own,
// made beside it (never through a link a name of that folder may be), then renamed over the
// path, so that a failed write leaves an older file of the name as it was.
bool replacefile(const char *path, const std::string &bytes)
{
    char *fs = KXS_fspath(path);
    if (fs == nullptr)
        return false;
    std::string target = fs;
    delete[] fs;
    return KXS_replacefile(target, bytes);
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
    std::string bytes = KXSF_write(KXSoundFileFormat(settings.format), converted, outchannels,
                                   settings.samplesize, hz, settings.compression);
    if (bytes.empty())
        return -1;
    return replacefile(path, bytes) ? 0 : -1;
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
    // A compressor that is not offered cannot record.
    int status =
        knowncompressor(settings.compression) ? input->start(name, settings.channels, CAPTURE_RATE) : -1;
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
    // An existing file of the name is replaced once the new one is complete.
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
    std::string text = "No compression,raw ";
    for (const Compressor &c : compressors)
        text += "\n" + std::string(c.name) + "," + fourcc(c.code);
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

namespace
{

// One choice of the recording-settings dialog: the items offered and the one standing for the
// setting now (or none).
struct Choice {
    const char *title;
    std::vector<std::string> items;
    std::string preset;
};

// The sample rates offered, in Hz.
const uint32_t recordrates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

std::string ratename(uint32_t hz)
{
    char text[32];
    snprintf(text, sizeof text, "%g kHz", hz / 1000.0);
    return text;
}

} // namespace

void KXPlayer::stdrecorddlg(KXExecPoint &, const char *, bool, ListChooser chooser)
{
    if (!canrecord()) {
        setresult("could not initialize quicktime");
        return;
    }
    // The dialog is shown as four choices in turn, each preset with the setting now: the rate,
    // the sample size, the channels and the compressor. The settings change only when all four
    // were made.
    if (chooser == nullptr) {
        setresult("can't open dialog");
        return;
    }
    Choice choices[4];
    choices[0].title = "Sample rate:";
    uint32_t hz = recordhertz(KXrecordrate);
    for (uint32_t r : recordrates) {
        choices[0].items.push_back(ratename(r));
        if (r == hz)
            choices[0].preset = choices[0].items.back();
    }
    choices[1] = {"Sample size:", {"8 bit", "16 bit"}, KXrecordsamplesize == 16 ? "16 bit" : "8 bit"};
    choices[2] = {"Channels:", {"Mono", "Stereo"}, KXrecordchannels == 2 ? "Stereo" : "Mono"};
    choices[3].title = "Compressor:";
    choices[3].items.push_back("No compression");
    choices[3].preset = "No compression";
    for (const Compressor &c : compressors) {
        choices[3].items.push_back(c.name);
        if (c.code == KXrecordcompression)
            choices[3].preset = c.name;
    }
    size_t picked[4];
    for (int i = 0; i < 4; i++) {
        std::string chosen;
        int status = chooser(choices[i].title, choices[i].items, choices[i].preset, chosen);
        if (status < 0 && i == 0) {
            setresult("can't open dialog");
            return;
        }
        if (status == 0) {
            setresult("Cancel");
            return;
        }
        auto at = std::find(choices[i].items.begin(), choices[i].items.end(), chosen);
        if (status < 0 || at == choices[i].items.end()) {
            setresult("error -1 opening dialog");
            return;
        }
        picked[i] = size_t(at - choices[i].items.begin());
    }
    KXrecordrate = recordrates[picked[0]] / 1000.0;
    KXrecordsamplesize = picked[1] == 1 ? 16 : 8;
    KXrecordchannels = picked[2] == 1 ? 2 : 1;
    KXrecordcompression = picked[3] == 0 ? KXSF_RAW : compressors[picked[3] - 1].code;
    setresult(nullptr);
}

namespace
{

// The visual effects the effect list offers: a name and its four-character effect type.
struct EffectEntry {
    const char *name;
    const char *type;
};
const EffectEntry effectlist[] = {{"Cross Fade", "dslv"}};

// The built-in stepper that draws an effect type: dissolve, iris, push and wipe (the kinds of
// the visual effect words); 0 for none.
uint16_t kindoftype(const char *type)
{
    static const struct {
        const char *type;
        uint16_t kind;
    } kinds[] = {{"dslv", 17}, {"smp2", 18}, {"push", 20}, {"smpt", 27}};
    for (const auto &k : kinds)
        if (memcmp(k.type, type, 4) == 0)
            return k.kind;
    return 0;
}

void putbe32(std::string &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

uint32_t getbe32(const std::string &in, size_t at)
{
    return uint32_t(uint8_t(in[at])) << 24 | uint32_t(uint8_t(in[at + 1])) << 16 |
           uint32_t(uint8_t(in[at + 2])) << 8 | uint32_t(uint8_t(in[at + 3]));
}

// The description of a chosen effect: an atom container (a 12-byte header, then atoms of a
// 20-byte header - size, type, id, two reserved bytes, child count, four reserved bytes - and
// their data) holding the "what" atom with the effect's type, behind its length and "qtfx".
std::string effectblock(const char *type)
{
    std::string container(12, '\0');
    putbe32(container, 24);
    container.append("what", 4);
    putbe32(container, 1);
    container.append(8, '\0');
    container.append(type, 4);
    std::string block;
    putbe32(block, uint32_t(8 + container.size()));
    block.append("qtfx", 4);
    return block + container;
}

// The effect type in a description block, or empty. The bytes come from a script: every length
// is checked against what is there.
std::string typeinblock(const std::string &block)
{
    if (block.size() <= 8 || block.compare(4, 4, "qtfx") != 0)
        return std::string();
    uint32_t length = getbe32(block, 0);
    if (length < 8 || length > block.size())
        return std::string();
    std::string container = block.substr(8, length - 8);
    size_t at = 12;
    while (at + 20 <= container.size()) {
        uint32_t size = getbe32(container, at);
        if (size < 20 || size > container.size() - at)
            break;
        if (size >= 24 && container.compare(at + 4, 4, "what") == 0)
            return container.substr(at + 20, 4);
        at += size;
    }
    return std::string();
}

const char base64alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 text with a line end after every 72 characters.
std::string base64(const std::string &in)
{
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(in[i])) << 16;
        if (i + 1 < in.size())
            n |= uint32_t(uint8_t(in[i + 1])) << 8;
        if (i + 2 < in.size())
            n |= uint8_t(in[i + 2]);
        char quad[4] = {base64alphabet[(n >> 18) & 63], base64alphabet[(n >> 12) & 63],
                        i + 1 < in.size() ? base64alphabet[(n >> 6) & 63] : '=',
                        i + 2 < in.size() ? base64alphabet[n & 63] : '='};
        if (column == 72) {
            out.push_back('\n');
            column = 0;
        }
        out.append(quad, 4);
        column += 4;
    }
    return out;
}

// Base64 text decoded; characters outside the alphabet (line ends) are passed over.
std::string unbase64(const char *text)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char *p = text; *p != '\0' && *p != '='; p++) {
        const char *at = strchr(base64alphabet, *p);
        if (at == nullptr)
            continue;
        bits = (bits << 6) | uint32_t(at - base64alphabet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xFF));
        }
    }
    return out;
}

} // namespace

bool KXPlayer::stdeffectdlg(KXExecPoint &ep, const char *title, bool, ListChooser chooser)
{
    ep.clear();
    if (!initqt())
        return false;
    std::vector<std::string> names;
    for (const EffectEntry &e : effectlist)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        setresult("can't get effect list");
        return false;
    }
    std::string chosen;
    std::string heading = title != nullptr && *title != '\0' ? title : "Choose an effect:";
    int status = chooser != nullptr ? chooser(heading, names, std::string(), chosen) : -1;
    if (status < 0) {
        setresult("can't open dialog");
        return false;
    }
    const EffectEntry *entry = nullptr;
    for (const EffectEntry &e : effectlist)
        if (status > 0 && chosen == e.name)
            entry = &e;
    if (entry == nullptr) {
        setresult("Cancel");
        return false;
    }
    std::string text = base64(effectblock(entry->type));
    ep.copysvalue(text.data(), uint32_t(text.size()));
    return true;
}

void KXPlayer::geteffectlist(KXExecPoint &ep)
{
    ep.clear();
    if (!initqt())
        return;
    // The effects with a built-in stepper to play them, sorted by name, one a line.
    std::vector<std::string> names;
    for (const EffectEntry &e : effectlist)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string &n : names)
        text += (text.empty() ? "" : "\n") + n;
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

uint16_t KXPlayer::effectkind(const char *name)
{
    if (name == nullptr)
        return 0;
    for (const EffectEntry &e : effectlist)
        if (strcasecmp(e.name, name) == 0)
            return kindoftype(e.type);
    if (strlen(name) == 4)
        return kindoftype(name);
    std::string type = typeinblock(unbase64(name));
    return type.size() == 4 ? kindoftype(type.c_str()) : 0;
}
