// Sound recording over an input fed by the test: the file each record format writes with the
// record settings (read back by the audio clip's importer), the rate a setting in kHz becomes,
// channel and rate conversion, the level meter, the input named by the input code, the
// compressors, the settings dialog, and the failures: an input that does not start, the movie
// format, and ending when nothing records.

#include "support/objecttree.h"

#include "audioclip.h"
#include "execpoint.h"
#include "files.h"
#include "folders.h"
#include "globalsettings.h"
#include "movieengine.h"
#include "paths.h"
#include "player.h"
#include "soundcapture.h"
#include "soundfile.h"
#include "stream.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace kxtest;

KXRecordSettings settings;

KXRecordSettings testsettings()
{
    return settings;
}

std::string readfile(const std::string &path)
{
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

std::string resulttext()
{
    return text(KXresult->value.getsvalue());
}

class RecordingTest : public World
{
  protected:
    KXMemoryCapture *input = nullptr;
    std::string path;

    void SetUp() override
    {
        World::SetUp();
        settings = KXRecordSettings();
        KXPlayer::recordsettings = testsettings;
        auto capture = std::make_unique<KXMemoryCapture>();
        input = capture.get();
        KXRC_setcapture(std::move(capture));
        // The process id keeps the name apart from the same test's in another process run at
        // the same time: temporary names are counted per process.
        path = std::string(KXS_tmpnam()) + "-" + std::to_string(getpid());
    }

    void TearDown() override
    {
        KXPlayer::stoprecording();
        KXRC_setcapture(nullptr);
        remove(path.c_str());
        World::TearDown();
    }

    // One second of a constant sample on every channel at the capture rate.
    static std::vector<int16_t> second(uint16_t channels, int16_t value)
    {
        return std::vector<int16_t>(size_t(44100) * channels, value);
    }
};

TEST_F(RecordingTest, EachFormatWritesTheSettingsItWasGiven)
{
    struct Case {
        const char *label;
        uint16_t format, samplesize, channels;
        double rate;
        uint16_t encoding, samplebytes;
        uint16_t hertz;
        std::string firstbytes; // the first frame as the file holds it
    };
    const Case cases[] = {
        // The start values: 8-bit mono AIFF at 22.05 kHz, signed samples keep their high byte.
        {"aiff start values", 13, 8, 1, 22.05, AC_SIGNED_LINEAR, 1, 22050, std::string{char(0x12)}},
        {"aiff 16-bit stereo", 13, 16, 2, 44.1, AC_SIGNED_LINEAR, 2, 44100,
         std::string{char(0x12), char(0x34), char(0x12), char(0x34)}},
        // WAVE: 8 bits unsigned, 16 bits little-endian.
        {"wave 8-bit", 14, 8, 1, 11.025, AC_UNSIGNED_LINEAR, 1, 11025, std::string{char(0x92)}},
        {"wave 16-bit", 14, 16, 1, 8, AC_UNSIGNED_LINEAR, 2, 8000, std::string{char(0x34), char(0x12)}},
        // u-law whatever the sample size: 0x1234 is segment 5, step 2 (0x52 inverted).
        {"ulaw", 15, 16, 1, 8, AC_MULAW, 1, 8000, std::string{char(0xAD)}},
    };
    for (const Case &c : cases) {
        settings.format = c.format;
        settings.samplesize = c.samplesize;
        settings.channels = c.channels;
        settings.rate = c.rate;
        KXPlayer::recordsound(path.c_str());
        ASSERT_TRUE(KXPlayer::isrecording()) << c.label;
        EXPECT_EQ(input->channels, c.channels) << c.label;
        EXPECT_EQ(input->rate, 44100u) << c.label;
        input->pending = second(c.channels, 0x1234);
        KXPlayer::stoprecording();
        EXPECT_FALSE(KXPlayer::isrecording()) << c.label;
        EXPECT_EQ(resulttext(), "") << c.label;
        KXAudioClip clip;
        ASSERT_TRUE(clip.importbytes("recording", readfile(path))) << c.label;
        EXPECT_EQ(clip.encoding, c.encoding) << c.label;
        EXPECT_EQ(clip.samplebytes, c.samplebytes) << c.label;
        EXPECT_EQ(clip.channels, c.channels) << c.label;
        EXPECT_EQ(clip.samplerate, c.hertz) << c.label;
        // One second of sound at the file's rate.
        EXPECT_EQ(clip.data.size(), size_t(c.hertz) * c.channels * c.samplebytes) << c.label;
        EXPECT_EQ(clip.data.substr(0, c.firstbytes.size()), c.firstbytes) << c.label;
    }
}

TEST_F(RecordingTest, RatesInKilohertzBecomeWholeHertz)
{
    const struct {
        double khz;
        uint32_t hz;
    } cases[] = {{22.05, 22050}, {44.1, 44100}, {11.025, 11025}, {8, 8000},
                 {48, 48000},    {0, 0},        {-5, 0},         {40000, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(KXPlayer::recordhertz(c.khz), c.hz) << c.khz;
}

TEST_F(RecordingTest, ConversionMixesAndRepeatsChannelsAndInterpolatesTheRate)
{
    // Stereo to mono is the mean of the two channels.
    std::vector<int16_t> stereo = {100, 300, -200, 0, 32767, 32767};
    EXPECT_EQ(KXPlayer::recordconvert(stereo, 2, 100, 1, 100), (std::vector<int16_t>{200, -100, 32767}));
    // Mono to stereo repeats the channel.
    EXPECT_EQ(KXPlayer::recordconvert({5, -5}, 1, 100, 2, 100), (std::vector<int16_t>{5, 5, -5, -5}));
    // Twice the rate falls halfway between neighbours (the last frame holds).
    EXPECT_EQ(KXPlayer::recordconvert({0, 100, 200}, 1, 100, 1, 200),
              (std::vector<int16_t>{0, 50, 100, 150, 200, 200}));
    // Half the rate keeps every second frame.
    EXPECT_EQ(KXPlayer::recordconvert({0, 1, 2, 3}, 1, 100, 1, 50), (std::vector<int16_t>{0, 2}));
    EXPECT_TRUE(KXPlayer::recordconvert({1, 2}, 0, 100, 1, 50).empty());
}

TEST_F(RecordingTest, TheMeterFollowsTheInputOnlyWhileRecording)
{
    input->pending = {16384, -32768, 0};
    EXPECT_EQ(KXPlayer::getrecordloudness(), 0);
    KXPlayer::recordsound(path.c_str());
    KXPlayer::handlerecord();
    // A full-scale peak is 255 on the meter, 100 as loudness.
    EXPECT_EQ(KXPlayer::getrecordloudness(), 100);
    input->pending = {16384};
    KXPlayer::handlerecord();
    EXPECT_EQ(KXPlayer::getrecordloudness(), 127 * 100 / 255);
    KXPlayer::stoprecording();
    EXPECT_EQ(KXPlayer::getrecordloudness(), 0);
}

TEST_F(RecordingTest, TheInputCodeNamesTheDeviceAndDefaultIsNone)
{
    KXPlayer::recordsound(path.c_str());
    EXPECT_EQ(input->input, "");
    settings.input = 0x68773A31; // "hw:1"
    KXPlayer::recordsound(path.c_str());
    EXPECT_EQ(input->input, "hw:1");
    settings.input = 0x696D6320; // "imc ": the padding is not part of the name
    KXPlayer::recordsound(path.c_str());
    EXPECT_EQ(input->input, "imc");
}

TEST_F(RecordingTest, FailuresAreReportedInTheResult)
{
    // An input that does not start: its status, and no recording.
    input->status = -19;
    KXPlayer::recordsound(path.c_str());
    EXPECT_EQ(resulttext(), "error -19 starting recording");
    EXPECT_FALSE(KXPlayer::isrecording());

    // Ending when nothing records leaves the result alone.
    KXPlayer::stoprecording();
    EXPECT_EQ(resulttext(), "error -19 starting recording");

    // The movie format has no encoder: nothing is written, and an existing file of the name
    // stays as it was.
    input->status = 0;
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("old contents", f);
    fclose(f);
    settings.format = 16;
    KXPlayer::recordsound(path.c_str());
    EXPECT_EQ(resulttext(), "");
    input->pending = second(1, 1);
    KXPlayer::stoprecording();
    EXPECT_EQ(resulttext(), "error -1 exporting recording");
    f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char kept[32] = {};
    size_t n = fread(kept, 1, sizeof kept - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(kept, n), "old contents");

    // A sample size the writers do not have.
    settings.format = 13;
    settings.samplesize = 12;
    KXPlayer::recordsound(path.c_str());
    KXPlayer::stoprecording();
    EXPECT_EQ(resulttext(), "error -1 exporting recording");

    // A folder that does not exist.
    settings.samplesize = 8;
    std::string nowhere = path + "/none/file.aiff";
    KXPlayer::recordsound(nowhere.c_str());
    KXPlayer::stoprecording();
    EXPECT_EQ(resulttext(), "error -1 exporting recording");
}

TEST_F(RecordingTest, AStartEndsTheRecordingBeforeIt)
{
    std::string first = path + ".first";
    KXPlayer::recordsound(first.c_str());
    input->pending = second(1, 100);
    KXPlayer::recordsound(path.c_str());
    // The first file is complete; the second recording starts empty.
    KXAudioClip clip;
    EXPECT_TRUE(clip.importbytes("first", readfile(first)));
    EXPECT_EQ(clip.data.size(), 22050u);
    KXPlayer::stoprecording();
    KXAudioClip empty;
    EXPECT_TRUE(empty.importbytes("second", readfile(path)));
    EXPECT_EQ(empty.data.size(), 0u);
    remove(first.c_str());
}

TEST_F(RecordingTest, WithoutAnInputNothingRecords)
{
    KXRC_setcapture(nullptr);
    setenv("KX_RECORD", "none", 1);
    KXExecPoint ep;
    KXPlayer::getrecordcompressionlist(ep);
    EXPECT_EQ(resulttext(), "could not initialize quicktime");
    EXPECT_EQ(text(ep.getsvalue()), "");
    KXresult->value.assign_empty();
    KXPlayer::recordsound(path.c_str());
    EXPECT_EQ(resulttext(), "could not initialize quicktime");
    EXPECT_FALSE(KXPlayer::isrecording());
    unsetenv("KX_RECORD");
}

TEST_F(RecordingTest, TheCompressorListBeginsWithNoCompression)
{
    KXExecPoint ep;
    KXPlayer::getrecordcompressionlist(ep);
    EXPECT_EQ(text(ep.getsvalue()), "No compression,raw \nmu-Law 2:1,ulaw\nA-Law 2:1,alaw");
}

TEST_F(RecordingTest, ACompressorWritesItsCodes)
{
    // G.711: silence, the smallest step below it and both ends of the scale.
    const struct {
        int16_t sample;
        uint8_t mu, a;
    } codes[] = {{0, 0xFF, 0xD5}, {-1, 0x7F, 0x55}, {32767, 0x80, 0xAA}, {-32768, 0x00, 0x2A}};
    for (const auto &c : codes) {
        EXPECT_EQ(KXSF_mulaw(c.sample), c.mu) << c.sample;
        EXPECT_EQ(KXSF_alaw(c.sample), c.a) << c.sample;
    }

    // AIFF with mu-law is AIFF-C: the version chunk, the common chunk with 16-bit samples, the
    // compressor's code and name, then one code a sample.
    settings.compression = KXSF_ULAW;
    settings.channels = 2;
    settings.rate = 8;
    KXPlayer::recordsound(path.c_str());
    ASSERT_TRUE(KXPlayer::isrecording());
    input->pending = second(2, 0);
    KXPlayer::stoprecording();
    EXPECT_EQ(resulttext(), "");
    std::string aifc = readfile(path);
    ASSERT_EQ(aifc.size(), 82u + 16000u);
    EXPECT_EQ(aifc.substr(0, 4), "FORM");
    EXPECT_EQ(aifc.substr(4, 4), std::string("\0\0\x3E\xCA", 4)); // 16074
    EXPECT_EQ(aifc.substr(8, 20), std::string("AIFCFVER\0\0\0\x04\xA2\x80\x51\x40"
                                              "COMM",
                                              20));
    EXPECT_EQ(aifc.substr(28, 12), std::string("\0\0\0\x22\0\x02\0\0\x1F\x40\0\x10", 12));
    EXPECT_EQ(aifc.substr(50, 16), std::string("ulaw\x0Amu-Law 2:1\0", 16));
    EXPECT_EQ(aifc.substr(66, 8), std::string("SSND\0\0\x3E\x88", 8));
    EXPECT_EQ(uint8_t(aifc[82]), 0xFF);

    // WAVE with A-law: format 6, 8 bits, the frame count in a fact chunk.
    settings.format = 14;
    settings.compression = KXSF_ALAW;
    settings.channels = 1;
    KXPlayer::recordsound(path.c_str());
    input->pending = second(1, 32767);
    KXPlayer::stoprecording();
    std::string wave = readfile(path);
    ASSERT_EQ(wave.size(), 58u + 8000u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(4, 4), std::string("\x72\x1F\0\0", 4)); // 8050
    EXPECT_EQ(wave.substr(8, 30),
              std::string("WAVEfmt \x12\0\0\0\x06\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0\0\0", 30));
    EXPECT_EQ(wave.substr(38, 20), std::string("fact\x04\0\0\0\x40\x1F\0\0data\x40\x1F\0\0", 20));
    EXPECT_EQ(uint8_t(wave[58]), 0xAA);

    // A compressor that is not offered does not record.
    settings.compression = 0x696D6134; // "ima4"
    KXPlayer::recordsound(path.c_str());
    EXPECT_EQ(resulttext(), "error -1 starting recording");
    EXPECT_FALSE(KXPlayer::isrecording());
}

// ---- the recording-settings dialog ----

// A chooser that notes what it was shown and answers from a list (an empty answer cancels,
// "-" says no chooser could be shown).
struct Shown {
    std::string title;
    std::vector<std::string> items;
    std::string preset;
};
std::vector<Shown> shown;
std::vector<std::string> answers;
int scriptedchooser(const std::string &title, const std::vector<std::string> &items,
                    const std::string &preset, std::string &chosen)
{
    shown.push_back({title, items, preset});
    std::string answer = answers.empty() ? std::string() : answers.front();
    if (!answers.empty())
        answers.erase(answers.begin());
    if (answer == "-")
        return -1;
    chosen = answer;
    return answer.empty() ? 0 : 1;
}

TEST_F(RecordingTest, TheSettingsDialogChangesTheSettingsOnlyWhenAllAreChosen)
{
    KXrecordrate = 22.05;
    KXrecordsamplesize = 8;
    KXrecordchannels = 1;
    KXrecordcompression = KXSF_RAW;
    KXExecPoint ep;
    shown.clear();
    answers = {"44.1 kHz", "16 bit", "Stereo", "A-Law 2:1"};
    KXPlayer::stdrecorddlg(ep, "", false, scriptedchooser);
    EXPECT_EQ(resulttext(), "");
    ASSERT_EQ(shown.size(), 4u);
    // Each choice is shown with the setting it had.
    EXPECT_EQ(shown[0].title, "Sample rate:");
    EXPECT_EQ(shown[0].items, (std::vector<std::string>{"8 kHz", "11.025 kHz", "16 kHz", "22.05 kHz",
                                                        "32 kHz", "44.1 kHz", "48 kHz"}));
    EXPECT_EQ(shown[0].preset, "22.05 kHz");
    EXPECT_EQ(shown[1].preset, "8 bit");
    EXPECT_EQ(shown[2].preset, "Mono");
    EXPECT_EQ(shown[3].items, (std::vector<std::string>{"No compression", "mu-Law 2:1", "A-Law 2:1"}));
    EXPECT_EQ(shown[3].preset, "No compression");
    EXPECT_DOUBLE_EQ(KXrecordrate, 44.1);
    EXPECT_EQ(KXrecordsamplesize, 16);
    EXPECT_EQ(KXrecordchannels, 2);
    EXPECT_EQ(KXrecordcompression, KXSF_ALAW);

    // Shown again, the choices start from those; a cancel at any step, an answer that was not
    // offered, or no chooser leave the settings alone.
    const struct {
        std::vector<std::string> answers;
        const char *result;
    } stops[] = {
        {{"8 kHz", "8 bit", ""}, "Cancel"},
        {{"8 kHz", "12 bit"}, "error -1 opening dialog"},
        {{"-"}, "can't open dialog"},
    };
    for (const auto &c : stops) {
        shown.clear();
        answers = c.answers;
        KXPlayer::stdrecorddlg(ep, "", false, scriptedchooser);
        EXPECT_EQ(resulttext(), c.result);
        EXPECT_EQ(shown[0].preset, "44.1 kHz");
        EXPECT_DOUBLE_EQ(KXrecordrate, 44.1);
        EXPECT_EQ(KXrecordsamplesize, 16);
        EXPECT_EQ(KXrecordcompression, KXSF_ALAW);
    }
    KXPlayer::stdrecorddlg(ep, "", false, nullptr);
    EXPECT_EQ(resulttext(), "can't open dialog");
    KXrecordrate = 22.05;
    KXrecordsamplesize = 8;
    KXrecordchannels = 1;
    KXrecordcompression = KXSF_RAW;
}

// ---- the effect chooser and the effects known by name ----

std::vector<std::string> offered;
int choosecrossfade(const std::string &, const std::vector<std::string> &items, const std::string &,
                    std::string &chosen)
{
    offered = items;
    chosen = "Cross Fade";
    return 1;
}
int cancelchooser(const std::string &, const std::vector<std::string> &, const std::string &, std::string &)
{
    return 0;
}
int nochooser(const std::string &, const std::vector<std::string> &, const std::string &, std::string &)
{
    return -1;
}

class EffectChooser : public World
{
  protected:
    void SetUp() override
    {
        World::SetUp();
        KXME_setengine(KXME_scripted());
    }
    void TearDown() override
    {
        KXME_setengine(nullptr);
        World::TearDown();
    }
};

TEST_F(EffectChooser, TheChosenEffectIsAnAnswerThatPlaysAsItsType)
{
    KXExecPoint ep;
    KXPlayer::geteffectlist(ep);
    EXPECT_EQ(text(ep.getsvalue()), "Cross Fade");

    KXresult->value.assign_empty();
    ASSERT_TRUE(KXPlayer::stdeffectdlg(ep, "", false, choosecrossfade));
    EXPECT_EQ(offered, std::vector<std::string>{"Cross Fade"});
    std::string answer = text(ep.getsvalue());
    // Base64 of: the length 44, "qtfx", a 12-byte header and the 24-byte "what" atom (size 24,
    // id 1, no children) holding "dslv".
    std::string block("\0\0\0\x2cqtfx", 8);
    block +=
        std::string(12, '\0') + std::string("\0\0\0\x18what\0\0\0\x01", 12) + std::string(8, '\0') + "dslv";
    ep.copysvalue(block.data(), uint32_t(block.size()));
    KXU_base64encode(ep);
    EXPECT_EQ(answer, text(ep.getsvalue()));
    EXPECT_EQ(KXPlayer::effectkind(answer.c_str()), 17u);

    // The names of the list without regard to case and the four-character types.
    EXPECT_EQ(KXPlayer::effectkind("cross fade"), 17u);
    EXPECT_EQ(KXPlayer::effectkind("smp2"), 18u);
    EXPECT_EQ(KXPlayer::effectkind("push"), 20u);
    EXPECT_EQ(KXPlayer::effectkind("smpt"), 27u);
    EXPECT_EQ(KXPlayer::effectkind("Fade"), 0u);
    EXPECT_EQ(KXPlayer::effectkind(""), 0u);

    // Cancelled, and no chooser to show.
    ep.copysvalue("x", 1);
    EXPECT_FALSE(KXPlayer::stdeffectdlg(ep, "", false, cancelchooser));
    EXPECT_EQ(text(ep.getsvalue()), "");
    EXPECT_EQ(resulttext(), "Cancel");
    EXPECT_FALSE(KXPlayer::stdeffectdlg(ep, "", false, nochooser));
    EXPECT_EQ(resulttext(), "can't open dialog");
}

TEST_F(EffectChooser, DescriptionsThatLieAboutTheirSizesNameNoEffect)
{
    // Blocks cut short or with lengths that point past their end: no effect, nothing read outside.
    const std::string atom = std::string("\0\0\0\x18what\0\0\0\x01", 12) + std::string(8, '\0') + "dslv";
    std::vector<std::string> blocks = {
        std::string("\0\0\0\x2cqtfx", 8),                                              // no container
        std::string("\0\0\x10\0qtfx", 8) + std::string(12, '\0') + atom,               // length too large
        std::string("\0\0\0\x2cqtfx", 8) + std::string(12, '\0') + atom.substr(0, 22), // atom cut short
        std::string("\0\0\0\x2cqtfx", 8) + std::string(12, '\0') + std::string("\xff\xff\xff\xffwhat", 8) +
            atom.substr(8),                                              // atom size past the end
        std::string("\0\0\0\x2cqtfy", 8) + std::string(12, '\0') + atom, // not a description
    };
    KXExecPoint ep;
    for (const std::string &b : blocks) {
        ep.copysvalue(b.data(), uint32_t(b.size()));
        KXU_base64encode(ep);
        std::string encoded = text(ep.getsvalue());
        EXPECT_EQ(KXPlayer::effectkind(encoded.c_str()), 0u) << encoded;
    }
}

} // namespace
