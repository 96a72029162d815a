// The AIFF, WAVE and u-law writers of sound recording.
#include "soundfile.h"

namespace
{

void be(std::string &out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void le(std::string &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// An integer rate as an 80-bit IEEE extended number: sign and exponent (bias 16383), then the
// 64-bit mantissa with its explicit leading bit.
void extended(std::string &out, uint32_t rate)
{
    if (rate == 0) {
        out.append(10, '\0');
        return;
    }
    int e = 31;
    while (!(rate & (1u << e)))
        e--;
    be(out, uint32_t(16383 + e), 2);
    uint64_t mantissa = uint64_t(rate) << (63 - e);
    be(out, uint32_t(mantissa >> 32), 4);
    be(out, uint32_t(mantissa), 4);
}

} // namespace

uint8_t KXSF_mulaw(int16_t sample)
{
    const int bias = 0x84, clip = 32635;
    int s = sample;
    int sign = s < 0 ? 0x80 : 0;
    if (s < 0)
        s = -s;
    if (s > clip)
        s = clip;
    s += bias;
    int exponent = 7;
    for (int mask = 0x4000; !(s & mask) && exponent > 0; mask >>= 1)
        exponent--;
    int mantissa = (s >> (exponent + 3)) & 0x0F;
    return uint8_t(~(sign | exponent << 4 | mantissa));
}

std::string KXSF_write(KXSoundFileFormat format, const std::vector<int16_t> &samples, uint16_t channels,
                       uint16_t bits, uint32_t rate)
{
    if (channels == 0 || rate == 0 || (format != SF_ULAW && bits != 8 && bits != 16))
        return {};
    if (format == SF_ULAW)
        bits = 8;
    uint32_t frames = uint32_t(samples.size() / channels);
    uint32_t width = bits / 8;
    uint32_t datasize = frames * channels * width;
    std::string out;
    switch (format) {
    case SF_AIFF: {
        out += "FORM";
        be(out, 4 + 26 + 16 + datasize + (datasize & 1), 4);
        out += "AIFFCOMM";
        be(out, 18, 4);
        be(out, channels, 2);
        be(out, frames, 4);
        be(out, bits, 2);
        extended(out, rate);
        out += "SSND";
        be(out, 8 + datasize, 4);
        be(out, 0, 4);
        be(out, 0, 4);
        for (uint32_t i = 0; i < frames * channels; i++) {
            uint16_t v = uint16_t(samples[i]);
            if (width == 2)
                be(out, v, 2);
            else
                out.push_back(char(v >> 8));
        }
        if (datasize & 1)
            out.push_back('\0');
        return out;
    }
    case SF_WAVE:
        out += "RIFF";
        le(out, 36 + datasize + (datasize & 1), 4);
        out += "WAVEfmt ";
        le(out, 16, 4);
        le(out, 1, 2);
        le(out, channels, 2);
        le(out, rate, 4);
        le(out, rate * channels * width, 4);
        le(out, channels * width, 2);
        le(out, bits, 2);
        out += "data";
        le(out, datasize, 4);
        for (uint32_t i = 0; i < frames * channels; i++) {
            uint16_t v = uint16_t(samples[i]);
            if (width == 2)
                le(out, v, 2);
            else
                out.push_back(char(uint8_t((v >> 8) + 128)));
        }
        if (datasize & 1)
            out.push_back('\0');
        return out;
    case SF_ULAW:
        out += ".snd";
        be(out, 24, 4);
        be(out, datasize, 4);
        be(out, 1, 4);
        be(out, rate, 4);
        be(out, channels, 4);
        for (uint32_t i = 0; i < frames * channels; i++)
            out.push_back(char(KXSF_mulaw(samples[i])));
        return out;
    }
    return {};
}
