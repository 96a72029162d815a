// The AIFF, WAVE and u-law writers of sound recording.
#include "soundfile.h"

namespace
{

// Turns 16-bit samples into the bytes of a complete sound file, built in memory as one string.
// KXSF_write checks the request, counts the whole frames, and either lays out the plain formats
// itself or hands compressed AIFF and WAVE to their own builders. Sizes are worked out before any
// data is appended, because the headers come first and carry them. AIFF and AU fields go out high
// byte first, WAVE fields low byte first, and the G.711 encoders give one byte for each sample.
void be(std::string &out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Low byte first: 44100 (0xAC44) in 2 bytes goes out as 44 AC.
void le(std::string &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// An integer rate as an 80-bit IEEE extended number: sign and exponent (bias 16383), then the
// 64-bit mantissa with its explicit leading bit.
void extended(std::string &out, uint32_t rate)
{
    // Zero has no set bit for the search below to stop at, and its extended form is ten zero
    // bytes.
    if (rate == 0) {
        out.append(10, '\0');
        return;
    }
    // Finds the highest set bit. For 44100 that is bit 15, so the exponent is 16383 + 15 = 16398
    // (0x400E) and the mantissa is 0xAC44 moved up 48 bits.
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
    // Clipping at 32635 leaves room for the bias: 32635 + 132 = 32767, still within 15 bits.
    if (s > clip)
        s = clip;
    // The bias puts a set bit at 7 or above even for silence, so the search below finds a segment
    // for each value. A sample of 1000 becomes 1132, whose top bit is 10: exponent 3, mantissa 1,
    // code 0x31, sent inverted as 0xCE.
    s += bias;
    int exponent = 7;
    for (int mask = 0x4000; !(s & mask) && exponent > 0; mask >>= 1)
        exponent--;
    int mantissa = (s >> (exponent + 3)) & 0x0F;
    return uint8_t(~(sign | exponent << 4 | mantissa));
}

uint8_t KXSF_alaw(int16_t sample)
{
    // Seven segments of doubling size above a linear first one, on the top 13 bits; the even
    // bits of the code are inverted.
    int v = sample >> 3;
    int mask = 0xD5;
    if (v < 0) {
        mask = 0x55;
        // Folds negatives onto 0 and up: -1 becomes 0 and -4096 becomes 4095, the end of the last
        // segment.
        v = -v - 1;
    }
    static const int segend[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    int segment = 0;
    while (segment < 8 && v > segend[segment])
        segment++;
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    int code = segment << 4;
    // The first two segments share a step of 2, and from there the step doubles. A sample of 1000
    // is 125 here, in segment 2: 125 >> 2 keeps 15 in its low four bits, the code is 0x2F, and the
    // mask makes it 0xFA.
    code |= segment < 2 ? (v >> 1) & 0x0F : (v >> segment) & 0x0F;
    return uint8_t(code ^ mask);
}

namespace
{

// An AIFF-C file of one-byte compressed codes: the format version, the common chunk naming the
// compressor, and the sound data.
std::string aifc(const std::vector<int16_t> &samples, uint16_t channels, uint32_t frames, uint32_t rate,
                 uint32_t compression)
{
    const bool mu = compression == KXSF_ULAW;
    const std::string name = mu ? "mu-Law 2:1" : "A-Law 2:1";
    // The name is stored with a leading count byte and padded to an even length: "mu-Law 2:1"
    // takes 1 + 10 + 1 = 12 bytes, so commsize is 34.
    std::string pname(1, char(name.size()));
    pname += name;
    if (pname.size() & 1)
        pname.push_back('\0');
    uint32_t datasize = frames * channels;
    uint32_t commsize = uint32_t(18 + 4 + pname.size());
    std::string out = "FORM";
    // Adds up the form type (4), the version chunk (12), the common chunk with its 8-byte header,
    // and 16 for the sound chunk's header and two zero fields. The pad byte counts here but not in
    // the sound chunk's own size.
    be(out, 4 + 12 + 8 + commsize + 16 + datasize + (datasize & 1), 4);
    out += "AIFCFVER";
    be(out, 4, 4);
    be(out, 0xA2805140u, 4);
    out += "COMM";
    be(out, commsize, 4);
    be(out, channels, 2);
    be(out, frames, 4);
    be(out, 16, 2); // the size of the samples the codes stand for
    extended(out, rate);
    be(out, compression, 4);
    out += pname;
    out += "SSND";
    be(out, 8 + datasize, 4);
    be(out, 0, 4);
    be(out, 0, 4);
    for (uint32_t i = 0; i < datasize; i++)
        out.push_back(char(mu ? KXSF_mulaw(samples[i]) : KXSF_alaw(samples[i])));
    if (datasize & 1)
        out.push_back('\0');
    return out;
}

// A WAVE file of one-byte compressed codes: format 7 (mu-law) or 6 (A-law), with the frame count
// in a fact chunk as the format asks of compressed data.
std::string compressedwave(const std::vector<int16_t> &samples, uint16_t channels, uint32_t frames,
                           uint32_t rate, uint32_t compression)
{
    const bool mu = compression == KXSF_ULAW;
    uint32_t datasize = frames * channels;
    std::string out = "RIFF";
    // The parts are "WAVE" (4), the format chunk (8 + 18), the fact chunk (12) and the data header
    // (8), then the data and its pad.
    le(out, 4 + 26 + 12 + 8 + datasize + (datasize & 1), 4);
    out += "WAVEfmt ";
    le(out, 18, 4);
    le(out, mu ? 7 : 6, 2);
    le(out, channels, 2);
    le(out, rate, 4);
    le(out, rate * channels, 4);
    le(out, channels, 2);
    le(out, 8, 2);
    le(out, 0, 2);
    out += "fact";
    le(out, 4, 4);
    le(out, frames, 4);
    out += "data";
    le(out, datasize, 4);
    for (uint32_t i = 0; i < datasize; i++)
        out.push_back(char(mu ? KXSF_mulaw(samples[i]) : KXSF_alaw(samples[i])));
    if (datasize & 1)
        out.push_back('\0');
    return out;
}

} // namespace

std::string KXSF_write(KXSoundFileFormat format, const std::vector<int16_t> &samples, uint16_t channels,
                       uint16_t bits, uint32_t rate, uint32_t compression)
{
    if (compression != KXSF_RAW && compression != KXSF_ULAW && compression != KXSF_ALAW)
        return {};
    // The u-law format encodes its samples anyway, so a valid compressor changes nothing there.
    const bool compressed = compression != KXSF_RAW && format != SF_ULAW;
    // The sample size matters only to plain AIFF and WAVE. Refusing zero channels here also
    // protects the division below.
    if (channels == 0 || rate == 0 || (format != SF_ULAW && !compressed && bits != 8 && bits != 16))
        return {};
    if (format == SF_ULAW)
        bits = 8;
    // An incomplete last frame is dropped: 5 samples in 2 channels make 2 frames, and 4 samples
    // are written.
    uint32_t frames = uint32_t(samples.size() / channels);
    if (compressed && format == SF_AIFF)
        return aifc(samples, channels, frames, rate, compression);
    if (compressed && format == SF_WAVE)
        return compressedwave(samples, channels, frames, rate, compression);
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
            // For 8 bits the high byte is kept as it is, still signed, as AIFF wants it.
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
        // 36 is "WAVE" (4), the format chunk (8 + 16) and the data header (8).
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
            // WAVE's 8-bit samples are unsigned, so the high byte is shifted by 128: silence
            // becomes 128, -32768 becomes 0 and 32767 becomes 255.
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
        // The header's own length, six 4-byte fields, which is where the sound data begins.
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
