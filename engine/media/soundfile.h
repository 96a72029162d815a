// The sound-file writers of sound recording: recorded samples (16-bit signed, channels
// interleaved) written as an AIFF file (signed big-endian), a WAVE file (8-bit unsigned or 16-bit
// little-endian) or a u-law file (an AU file of G.711 mu-law bytes), at the recording's rate,
// sample size (8 or 16 bits; u-law is always 8) and channel count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum KXSoundFileFormat {
    SF_AIFF = 13,
    SF_WAVE = 14,
    SF_ULAW = 15,
};

// The bytes of the file; empty for a format, size or channel count it cannot write.
std::string KXSF_write(KXSoundFileFormat format, const std::vector<int16_t> &samples, uint16_t channels,
                       uint16_t bits, uint32_t rate);
// G.711 mu-law encoding of a 16-bit sample.
uint8_t KXSF_mulaw(int16_t sample);
