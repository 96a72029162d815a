// The sound-file writers of sound recording: recorded samples (16-bit signed, channels
// interleaved) written as an AIFF file (signed big-endian), a WAVE file (8-bit unsigned or 16-bit
// little-endian) or a u-law file (an AU file of G.711 mu-law bytes), at the recording's rate,
// sample size (8 or 16 bits; u-law is always 8) and channel count. With a compressor (mu-law or
// A-law, G.711) an AIFF file becomes AIFF-C and a WAVE file holds the codes of that compressor,
// one byte a sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum KXSoundFileFormat {
    SF_AIFF = 13,
    SF_WAVE = 14,
    SF_ULAW = 15,
};

// The compressors, by four-character code.
const uint32_t KXSF_RAW = 0x72617720;  // "raw ": none
const uint32_t KXSF_ULAW = 0x756C6177; // "ulaw": G.711 mu-law
const uint32_t KXSF_ALAW = 0x616C6177; // "alaw": G.711 A-law

// The bytes of the file; empty for a format, size, channel count or compressor it cannot write.
std::string KXSF_write(KXSoundFileFormat format, const std::vector<int16_t> &samples, uint16_t channels,
                       uint16_t bits, uint32_t rate, uint32_t compression = KXSF_RAW);
// G.711 mu-law and A-law encodings of a 16-bit sample.
uint8_t KXSF_mulaw(int16_t sample);
uint8_t KXSF_alaw(int16_t sample);
