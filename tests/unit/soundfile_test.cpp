// The sound-file writers of sound recording: each file read back by the audio clip's importer
// gives the recording's description and samples, and the mu-law encoder inverts the decoder.

#include "audioclip.h"
#include "soundfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

bool readback(const std::string &file, KXAudioClip &clip)
{
    return clip.importbytes("recording", file);
}

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(char(b));
    return s;
}

const std::vector<int16_t> recorded = {0x1234, -2, 0x7FFF, -0x8000, 0, 0x0100};

TEST(SoundFileTest, EachFormatReadsBackWithItsDescription)
{
    struct Case {
        const char *label;
        KXSoundFileFormat format;
        uint16_t channels, bits;
        uint32_t rate;
        uint16_t encoding, samplebytes;
        std::string samples;
    };
    const Case cases[] = {
        // AIFF: signed big-endian; 8 bits keep the high byte of each sample.
        {"AIFF 8-bit mono 22050", SF_AIFF, 1, 8, 22050, AC_SIGNED_LINEAR, 1,
         bytes({0x12, 0xFF, 0x7F, 0x80, 0x00, 0x01})},
        {"AIFF 16-bit stereo 44100", SF_AIFF, 2, 16, 44100, AC_SIGNED_LINEAR, 2,
         bytes({0x12, 0x34, 0xFF, 0xFE, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x01, 0x00})},
        {"AIFF 8-bit at 11025", SF_AIFF, 1, 8, 11025, AC_SIGNED_LINEAR, 1,
         bytes({0x12, 0xFF, 0x7F, 0x80, 0x00, 0x01})},
        // WAVE: 8 bits unsigned, 16 bits little-endian (the importer's encoding 2).
        {"WAVE 8-bit mono", SF_WAVE, 1, 8, 8000, AC_UNSIGNED_LINEAR, 1,
         bytes({0x92, 0x7F, 0xFF, 0x00, 0x80, 0x81})},
        {"WAVE 16-bit stereo", SF_WAVE, 2, 16, 22050, AC_UNSIGNED_LINEAR, 2,
         bytes({0x34, 0x12, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x00, 0x01})},
        // u-law: an AU file of mu-law bytes whatever the sample size asked for.
        {"u-law", SF_ULAW, 1, 16, 8000, AC_MULAW, 1,
         std::string{char(KXSF_mulaw(0x1234)), char(KXSF_mulaw(-2)), char(KXSF_mulaw(0x7FFF)),
                     char(KXSF_mulaw(-0x8000)), char(KXSF_mulaw(0)), char(KXSF_mulaw(0x0100))}},
    };
    for (const Case &c : cases) {
        KXAudioClip clip;
        ASSERT_TRUE(readback(KXSF_write(c.format, recorded, c.channels, c.bits, c.rate), clip)) << c.label;
        EXPECT_EQ(clip.channels, c.channels) << c.label;
        EXPECT_EQ(clip.samplebytes, c.samplebytes) << c.label;
        EXPECT_EQ(clip.samplerate, c.rate) << c.label;
        EXPECT_EQ(clip.encoding, c.encoding) << c.label;
        EXPECT_EQ(clip.data, c.samples) << c.label;
    }
}

TEST(SoundFileTest, MuLawEncodingInvertsTheDecoding)
{
    // Every byte decodes to a sample that encodes back to it; the two zeros (0x7F and 0xFF)
    // both encode as 0xFF.
    for (int b = 0; b < 256; b++) {
        KXAudioClip clip;
        clip.data = std::string(1, char(b));
        clip.encoding = AC_MULAW;
        clip.convert_mulawtolin16();
        int16_t sample = int16_t(uint16_t(uint8_t(clip.data[0]) << 8 | uint8_t(clip.data[1])));
        EXPECT_EQ(KXSF_mulaw(sample), b == 0x7F ? 0xFF : b) << b;
    }
    EXPECT_EQ(KXSF_mulaw(0), 0xFF);
    EXPECT_EQ(KXSF_mulaw(32767), 0x80);
    EXPECT_EQ(KXSF_mulaw(-32768), 0x00);
}

TEST(SoundFileTest, WhatCannotBeWrittenGivesNoFile)
{
    EXPECT_EQ(KXSF_write(SF_AIFF, recorded, 0, 16, 22050), "");
    EXPECT_EQ(KXSF_write(SF_WAVE, recorded, 1, 12, 22050), "");
    EXPECT_EQ(KXSF_write(SF_AIFF, recorded, 1, 16, 0), "");
    EXPECT_EQ(KXSF_write(KXSoundFileFormat(99), recorded, 1, 16, 8000), "");
    // An odd byte count is padded to an even chunk and still reads back whole.
    KXAudioClip clip;
    ASSERT_TRUE(readback(KXSF_write(SF_WAVE, {1, 2, 3}, 1, 8, 8000), clip));
    EXPECT_EQ(clip.data.size(), 3u);
}

} // namespace
